/*
 * A non-modal dialog that stays on top and shows a legend of lines, each with a coloured square
 * and a description drawn in a chosen font style. AddItem stacks each new line above a stretch and
 * gives the window a fixed size that fits all lines plus the button row. When the font changes,
 * each line re-measures its label and the window widens to fit the widest line. The dialog is
 * centred on the main window the first time it is shown.
 */
#include "ui/search/fmColorLegend.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Height of one line; it sets each panel's height and the window height that AddItem computes.
constexpr int LegendLineHeight = 32;
constexpr int LegendBottomMargin = 8;
// The client size used before any line is added.
constexpr int DesignClientWidth = 242;
constexpr int DesignClientHeight = 296;
// Fixed height of the button row, read back through its height() in AddItem.
constexpr int ButtonPanelHeight = 41;
} // namespace

// ---------------------------------------------------------------------------
// TVhLegendPanel

TVhLegendPanel::TVhLegendPanel(QWidget* owner, const QString& ADescription, const QColor& AColor,
                               TFontStyles AFontStyle)
    : QFrame(owner) {
    setFrameShape(QFrame::NoFrame);
    setFixedHeight(LegendLineHeight);

    shpColorBox = new QFrame(this);
    shpColorBox->setObjectName(QStringLiteral("shpColorBox"));
    shpColorBox->setFrameShape(QFrame::Box);
    shpColorBox->setFrameShadow(QFrame::Plain);
    shpColorBox->setLineWidth(1);
    shpColorBox->setAutoFillBackground(true);
    // Filled from its own palette, whatever background its parents draw with.
    shpColorBox->setBackgroundRole(QPalette::Window);
    // A 16 px square at y = 8 leaves 8 px above and below it in the 32 px line.
    shpColorBox->setGeometry(16, 8, 16, 16);

    lblDescription = new QLabel(this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setTextFormat(Qt::PlainText);
    lblDescription->move(39, 9);

    SetItemColor(AColor);
    SetItemFontStyle(AFontStyle);
    SetItemDescription(ADescription);
}

void TVhLegendPanel::SetItemColor(const QColor& color) {
    FItemColor = color;
    // An invalid colour hides the square; a valid one fills it and gives it a black outline.
    if (color.isValid()) {
        QPalette p = shpColorBox->palette();
        p.setColor(QPalette::Window, color);
        p.setColor(QPalette::WindowText, Qt::black); // the square's outline
        shpColorBox->setPalette(p);
    }
    shpColorBox->setHidden(!color.isValid());
}

QString TVhLegendPanel::ItemDescription() const {
    return lblDescription->text();
}

void TVhLegendPanel::SetItemDescription(const QString& description) {
    lblDescription->setText(description);
    FitDescription();
}

void TVhLegendPanel::SetItemFontStyle(TFontStyles style) {
    FItemFontStyle = style;
    // Only the style is the label's own; face and size come from the window.
    QFont f;
    // Bold, italic, underline and strike-out each follow their flag.
    f.setBold(style.testFlag(fsBold));
    f.setItalic(style.testFlag(fsItalic));
    f.setUnderline(style.testFlag(fsUnderline));
    f.setStrikeOut(style.testFlag(fsStrikeOut));
    // The first call, from the constructor, sets a font on the label, so every later call takes
    // this branch and keeps the label's face and size.
    if (lblDescription->testAttribute(Qt::WA_SetFont)) {
        // The label may have been given a whole font (by the theme): keep its face and size.
        QFont own = lblDescription->font();
        own.setBold(f.bold());
        own.setItalic(f.italic());
        own.setUnderline(f.underline());
        own.setStrikeOut(f.strikeOut());
        f = own;
    }
    lblDescription->setFont(f);
    FitDescription();
}

int TVhLegendPanel::ItemDescriptionWidth() const {
    // The label's left offset is counted again as the right margin. Example: x 39 and label width
    // 150 give 39 + 150 + 39 = 228.
    return lblDescription->x() + lblDescription->width() + lblDescription->x();
}

void TVhLegendPanel::FitDescription() {
    // Sizes the label to its current text and font.
    lblDescription->adjustSize();
}

void TVhLegendPanel::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // A new font changes the text's size, so the label is fitted again.
    if (event->type() == QEvent::FontChange)
        FitDescription();
}

// ---------------------------------------------------------------------------
// TfrmColorLegend

TfrmColorLegend::TfrmColorLegend(QWidget* parent)
    : TKorThemeForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmColorLegend"));
    setWindowTitle(QStringLiteral("Legend"));
    // Non-modal: the user can keep working in other windows while the legend is open.
    setModal(false);
    setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlLegend = new QWidget(this);
    pnlLegend->setObjectName(QStringLiteral("pnlLegend"));
    pnlLegend->setAutoFillBackground(true);
    pnlLegend->setBackgroundRole(QPalette::Base);
    auto* lines = new QVBoxLayout(pnlLegend);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    // The stretch stays below the lines and keeps them at the top.
    lines->addStretch(1);

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedHeight(ButtonPanelHeight);
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addStretch(1);
    btnClose = new QPushButton(QStringLiteral("&OK"), pnlButtons);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    buttons->addWidget(btnClose);
    // The default button; Esc (the dialog's cancel key) hides the window as well.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    layout->addWidget(pnlLegend, 1);
    layout->addWidget(pnlButtons);

    // The window's font is settled before any line measures its text.
    AfterConstruction();
    // The design size holds until the first AddItem computes a fixed size.
    SetClientSize(DesignClientWidth, DesignClientHeight);
}

TfrmColorLegend::~TfrmColorLegend() = default;

TVhLegendPanel* TfrmColorLegend::AddItem(const QString& ADescription, const QColor& AColor,
                                         TFontStyles AFontStyle) {
    auto* panel = new TVhLegendPanel(pnlLegend, ADescription, AColor, AFontStyle);
    // Panels are named LegendPanel1, LegendPanel2 and so on, in the order they were added.
    panel->setObjectName(QStringLiteral("LegendPanel%1").arg(iItemCount + 1));
    // Below the lines added before, above the stretch that keeps them at the top.
    static_cast<QVBoxLayout*>(pnlLegend->layout())->insertWidget(iItemCount, panel);
    ++iItemCount;
    // Example: with 3 lines the height is 41 + 32 × 3 + 8 = 145.
    const int clientHeight = pnlButtons->height() + LegendLineHeight * iItemCount + LegendBottomMargin;
    // The width only grows: it becomes the larger of the current width and what the new line
    // needs.
    SetClientSize(qMax(width(), panel->ItemDescriptionWidth()), clientHeight);
    return panel;
}

void TfrmColorLegend::SetClientSize(int width, int height) {
    // A dialog border: the user does not resize the window.
    setFixedSize(width, height);
}

void TfrmColorLegend::changeEvent(QEvent* event) {
    TKorThemeForm::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    // The lines measured their text again; the window stays wide enough.
    int wanted = width();
    // Only direct children of the legend panel are checked, and the width again only grows.
    for (const TVhLegendPanel* panel : pnlLegend->findChildren<TVhLegendPanel*>(Qt::FindDirectChildrenOnly))
        wanted = qMax(wanted, panel->ItemDescriptionWidth());
    if (wanted != width())
        SetClientSize(wanted, height());
}

void TfrmColorLegend::setVisible(bool visible) {
    // The window is centred only the first time it is shown; later shows keep the position the
    // user left.
    if (visible && !FPlaced) {
        CenterOnMainWindow();
        FPlaced = true;
    }
    TKorThemeForm::setVisible(visible);
}

void TfrmColorLegend::CenterOnMainWindow() {
    QWidget* main = KorMainWindow();
    // Without a main window, the parent's top-level window is used.
    if (!main && parentWidget())
        main = parentWidget()->window();
    QRect area;
    // A visible main window supplies the area; otherwise the primary screen's available area is
    // used.
    if (main && main->isVisible())
        area = main->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With no area to centre on, the window stays where it is.
    if (area.isEmpty())
        return;
    // The window system knows the frame around the window once it exists.
    if (!testAttribute(Qt::WA_WState_Created))
        create();
    const QRect frame = frameGeometry();
    // Example: an area at (100, 50) of 1000 × 800 and a frame of 260 × 330 give x = 100 + 370 =
    // 470 and y = 50 + 235 = 285.
    move(area.left() + (area.width() - frame.width()) / 2, area.top() + (area.height() - frame.height()) / 2);
}
