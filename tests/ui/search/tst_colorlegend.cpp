// The colour legend window: its lines (square, colour, description, font
// style), its size as lines are added, and how it shows, closes and places
// itself.

#include "support/tsNamedChild.h"
#include "ui/search/fmColorLegend.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QtTest>

namespace {

// The controls of the legend window, found by object name.
struct TLegendUi {
    explicit TLegendUi(const QObject* form)
        : pnlLegend(NamedChild<QWidget>(form, "pnlLegend")),
          pnlButtons(NamedChild<QWidget>(form, "pnlButtons")),
          btnClose(NamedChild<QPushButton>(form, "btnClose")) {}

    QWidget* pnlLegend;
    QWidget* pnlButtons;
    QPushButton* btnClose;
};

// The coloured square and the description of one line of the legend.
QFrame* ColorBox(const TVhLegendPanel* panel) {
    return NamedChild<QFrame>(panel, "shpColorBox");
}
QLabel* Description(const TVhLegendPanel* panel) {
    return NamedChild<QLabel>(panel, "lblDescription");
}

// The colour drawn in the middle of a line's square.
QColor SquareColor(TVhLegendPanel* panel) {
    const QImage image = panel->grab().toImage();
    const QRect box = ColorBox(panel)->geometry();
    return image.pixelColor(box.center());
}

} // namespace

class TestColorLegend : public QObject {
    Q_OBJECT
private slots:
    void emptyWindow();
    void mainWindowLegend();
    void line_data();
    void line();
    void propertiesWriteThrough();
    void widensForLongDescriptions();
    void followsFontChanges();
    void closeAndShowAgain();
    void centredOnTheMainWindow();
};

void TestColorLegend::emptyWindow() {
    TfrmColorLegend legend;
    const TLegendUi ui(&legend);
    QCOMPARE(legend.windowTitle(), QStringLiteral("Legend"));
    QCOMPARE(legend.size(), QSize(242, 296));
    QVERIFY(legend.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!legend.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // A dialog border: the user cannot resize it.
    QCOMPARE(legend.minimumSize(), legend.maximumSize());
    QCOMPARE(legend.ItemCount(), 0);
    QCOMPARE(ui.pnlButtons->height(), 41);
    QCOMPARE(ui.btnClose->text(), QStringLiteral("&OK"));
    QVERIFY(ui.btnClose->isDefault());
    QVERIFY(ui.pnlLegend->autoFillBackground());
    QCOMPARE(ui.pnlLegend->backgroundRole(), QPalette::Base);
}

// The legend of the FI list: three lines, top down in the order added.
void TestColorLegend::mainWindowLegend() {
    TfrmColorLegend legend;
    const TLegendUi ui(&legend);
    const QList<QPair<QString, QColor>> items{{QStringLiteral("Field Interview"), QColor(0, 255, 0)},
                                              {QStringLiteral("Search Warrant"), QColor(255, 0, 255)},
                                              {QStringLiteral("Intelligence"), QColor(255, 255, 0)}};
    QList<TVhLegendPanel*> panels;
    for (const auto& item : items)
        panels << legend.AddItem(item.first, item.second, {});
    QCOMPARE(legend.ItemCount(), 3);
    QCOMPARE(legend.height() - ui.pnlButtons->height(), 32 * 3 + 8);
    QCOMPARE(legend.width(), 242); // every description fits the designed width

    legend.show();
    QVERIFY(QTest::qWaitForWindowExposed(&legend));
    QCOMPARE(ui.pnlLegend->geometry(), QRect(0, 0, legend.width(), legend.height() - 41));
    QCOMPARE(ui.pnlButtons->geometry(), QRect(0, legend.height() - 41, legend.width(), 41));
    for (int i = 0; i < panels.size(); ++i) {
        TVhLegendPanel* p = panels[i];
        QCOMPARE(p->parentWidget(), ui.pnlLegend);
        QCOMPARE(p->geometry(), QRect(0, 32 * i, ui.pnlLegend->width(), 32));
        QCOMPARE(Description(p)->text(), items[i].first);
        QCOMPARE(SquareColor(p), items[i].second);
        QVERIFY(!Description(p)->font().bold());
    }
    // The button sits at the right of its panel.
    const QRect button = ui.btnClose->geometry();
    QVERIFY(button.right() > legend.width() - 20);
    QVERIFY(button.top() >= 0 && button.bottom() < 41);
}

void TestColorLegend::line_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<int>("style");
    QTest::newRow("plain") << "Field Interview" << QColor(0, 255, 0) << 0;
    QTest::newRow("bold") << "Transmitted" << QColor(255, 0, 0) << int(fsBold);
    QTest::newRow("struck through and italic") << "Sent" << QColor(0, 0, 128) << int(fsStrikeOut | fsItalic);
    QTest::newRow("underlined, ampersand") << "Fish & Chips" << QColor(10, 20, 30) << int(fsUnderline);
    QTest::newRow("no colour") << "Other" << QColor() << int(fsBold);
}

void TestColorLegend::line() {
    QFETCH(QString, description);
    QFETCH(QColor, color);
    QFETCH(int, style);
    const TFontStyles styles = TFontStyles::fromInt(style);

    QWidget owner;
    owner.resize(300, 40);
    auto* panel = new TVhLegendPanel(&owner, description, color, styles);
    panel->resize(300, 32);
    QCOMPARE(panel->height(), 32);
    QCOMPARE(panel->ItemDescription(), description);
    QCOMPARE(panel->ItemColor(), color);
    QCOMPARE(panel->ItemFontStyle(), styles);

    QCOMPARE(ColorBox(panel)->geometry(), QRect(16, 8, 16, 16));
    QCOMPARE(ColorBox(panel)->isHidden(), !color.isValid());
    if (color.isValid())
        QCOMPARE(SquareColor(panel), color);
    else // no square: the panel's own background shows there
        QCOMPARE(SquareColor(panel), panel->palette().color(QPalette::Window));

    QLabel* label = Description(panel);
    QCOMPARE(label->pos(), QPoint(39, 9));
    QCOMPARE(label->text(), description);
    QCOMPARE(label->textFormat(), Qt::PlainText); // an ampersand is not a shortcut
    const QFont f = label->font();
    QCOMPARE(f.bold(), styles.testFlag(fsBold));
    QCOMPARE(f.italic(), styles.testFlag(fsItalic));
    QCOMPARE(f.underline(), styles.testFlag(fsUnderline));
    QCOMPARE(f.strikeOut(), styles.testFlag(fsStrikeOut));
    // Face and size come from the owner.
    QCOMPARE(f.family(), owner.font().family());
    QCOMPARE(f.pointSizeF(), owner.font().pointSizeF());

    // Sized to its text; the right margin equals the left one.
    QVERIFY(label->width() >= QFontMetrics(f).horizontalAdvance(description));
    QCOMPARE(label->size(), label->sizeHint());
    QCOMPARE(panel->ItemDescriptionWidth(), 39 + label->width() + 39);
}

void TestColorLegend::propertiesWriteThrough() {
    QWidget owner;
    TVhLegendPanel panel(&owner, QStringLiteral("A"), QColor(0, 255, 0), {});
    panel.resize(300, 32);
    const int narrow = panel.ItemDescriptionWidth();

    panel.SetItemDescription(QStringLiteral("A much longer description than before"));
    QCOMPARE(Description(&panel)->text(), QStringLiteral("A much longer description than before"));
    QVERIFY(panel.ItemDescriptionWidth() > narrow);

    panel.SetItemColor(QColor());
    QVERIFY(ColorBox(&panel)->isHidden());
    panel.SetItemColor(QColor(255, 0, 255));
    QVERIFY(!ColorBox(&panel)->isHidden());
    QCOMPARE(SquareColor(&panel), QColor(255, 0, 255));

    const int regular = panel.ItemDescriptionWidth();
    panel.SetItemFontStyle(fsBold);
    QVERIFY(Description(&panel)->font().bold());
    QVERIFY(panel.ItemDescriptionWidth() > regular); // bold text is wider and the label follows
    panel.SetItemFontStyle({});
    QVERIFY(!Description(&panel)->font().bold());
    QCOMPARE(panel.ItemDescriptionWidth(), regular);
}

// The window widens to the widest line, and never narrows again.
void TestColorLegend::widensForLongDescriptions() {
    TfrmColorLegend legend;
    legend.AddItem(QStringLiteral("Short"), Qt::green);
    QCOMPARE(legend.width(), 242);
    TVhLegendPanel* wide = legend.AddItem(
        QStringLiteral("A description far too long for the width the window was designed with"), Qt::yellow,
        fsBold);
    QVERIFY(wide->ItemDescriptionWidth() > 242);
    QCOMPARE(legend.width(), wide->ItemDescriptionWidth());
    const int widest = legend.width();
    legend.AddItem(QStringLiteral("Tiny"), Qt::red);
    QCOMPARE(legend.width(), widest);
    QCOMPARE(legend.height(), 41 + 32 * 3 + 8);

    legend.show();
    QVERIFY(QTest::qWaitForWindowExposed(&legend));
    // The whole description is inside the window with the same margin on the right.
    QCOMPARE(wide->mapTo(&legend, Description(wide)->geometry().topRight()).x() + 1 + 39, legend.width());
}

// A larger window font makes the descriptions wider; the lines measure
// themselves again and the window follows.
void TestColorLegend::followsFontChanges() {
    TfrmColorLegend legend;
    TVhLegendPanel* p =
        legend.AddItem(QStringLiteral("Description of a moderately long line"), Qt::green, fsItalic);
    const int before = p->ItemDescriptionWidth();
    QFont big = legend.font();
    big.setPointSizeF(big.pointSizeF() * 2);
    legend.setFont(big);
    QVERIFY(Description(p)->font().italic());
    QVERIFY(p->ItemDescriptionWidth() > before);
    QCOMPARE(Description(p)->size(), Description(p)->sizeHint());
    QVERIFY(legend.width() >= p->ItemDescriptionWidth());
}

// OK and Esc hide the window; showing it again shows the same window,
// without making it modal.
void TestColorLegend::closeAndShowAgain() {
    QPointer<TfrmColorLegend> legend = new TfrmColorLegend();
    legend->AddItem(QStringLiteral("Field Interview"), QColor(0, 255, 0));
    const TLegendUi ui(legend);
    legend->show();
    QVERIFY(QTest::qWaitForWindowExposed(legend));
    QVERIFY(!legend->isModal());
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    ui.btnClose->click();
    QVERIFY(legend);
    QVERIFY(!legend->isVisible());

    legend->show();
    QVERIFY(QTest::qWaitForWindowExposed(legend));
    legend->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(legend));
    QTest::keyClick(legend, Qt::Key_Escape);
    QVERIFY(legend);
    QVERIFY(!legend->isVisible());

    legend->show();
    QVERIFY(QTest::qWaitForWindowExposed(legend));
    QTest::keyClick(ui.btnClose, Qt::Key_Return); // the default button
    QVERIFY(!legend->isVisible());
    QCOMPARE(legend->ItemCount(), 1);
    delete legend;
}

// The first showing centres the legend on the program's main window (also
// when the legend is not its child); later showings leave it where it was
// moved to.
void TestColorLegend::centredOnTheMainWindow() {
    QMainWindow main;
    main.setGeometry(20, 30, 500, 350); // away from the middle of the screen
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    std::unique_ptr<TfrmColorLegend> legend(new TfrmColorLegend());
    legend->AddItem(QStringLiteral("Field Interview"), QColor(0, 255, 0));
    legend->AddItem(QStringLiteral("Search Warrant"), QColor(255, 0, 255));
    legend->show();
    QVERIFY(QTest::qWaitForWindowExposed(legend.get()));
    const QRect outer = main.frameGeometry();
    const QRect inner = legend->frameGeometry();
    // Equal margins on both sides (one pixel of rounding allowed).
    QVERIFY(qAbs((inner.left() - outer.left()) - (outer.right() - inner.right())) <= 1);
    QVERIFY(qAbs((inner.top() - outer.top()) - (outer.bottom() - inner.bottom())) <= 1);

    legend->hide();
    legend->move(20, 30);
    legend->show();
    QVERIFY(QTest::qWaitForWindowExposed(legend.get()));
    QCOMPARE(legend->pos(), QPoint(20, 30));
}

QTEST_MAIN(TestColorLegend)
#include "tst_colorlegend.moc"
