/*
 * Implements the prompt interface with Qt widgets: message boxes, text input boxes, a timed
 * notice, and a busy cursor kept as a nesting count. A TQtUserPrompts built with install set
 * becomes the current handler through SetUserPrompts and keeps the previous one. Its destructor
 * closes any busy levels still open and then puts the previous handler back. CreateMessageDialog
 * tags each button with its modal result as a dynamic property, and MessageDialogResult reads that
 * tag after exec. While the wait cursor is up, MessageDlg, InputQuery and RunModal push an arrow
 * cursor for as long as they run.
 */
#include "widgets/uiUserPrompts.h"

#include "core/utErrors.h"
#include "widgets/uiThemeSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHash>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// Caption used when a prompt is given none: the display name, or the application name when no
// display name is set.
QString ProgramTitle() {
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

// The window a prompt belongs to: the modal dialog on top, or the active window.
QWidget* PromptParent() {
    // Falls back to the active window; when none is active the result is null and the prompt has
    // no parent.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// While the hourglass is up, a prompt shows the ordinary arrow.
class TArrowWhileBusy {
public:
    // FActive records whether this guard pushed a cursor, so the destructor pops only the one it
    // pushed; with no QApplication nothing is pushed.
    explicit TArrowWhileBusy(int busyDepth) : FActive(busyDepth > 0 && qApp) {
        if (FActive)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~TArrowWhileBusy() {
        if (FActive)
            QApplication::restoreOverrideCursor();
    }
    // A copy would let two destructors restore a single pushed cursor.
    TArrowWhileBusy(const TArrowWhileBusy&) = delete;
    TArrowWhileBusy& operator=(const TArrowWhileBusy&) = delete;

private:
    bool FActive;
};

// One row of the button table: the flag the caller passes, the Qt standard button that shows it,
// and the result reported when it is clicked.
struct TButtonInfo {
    TMsgDlgBtn button;
    QMessageBox::StandardButton standard; // NoButton: a button of our own
    TModalResult result;
};

// The buttons in the order they are offered.
const TButtonInfo Buttons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbAll, QMessageBox::NoButton, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrNone},
};

// Name of the dynamic property on each created button that holds its TModalResult as an int.
const char* const ResultProperty = "fiModalResult";

} // namespace

// ---------------------------------------------------------------------------
// TQtUserPrompts

TQtUserPrompts::TQtUserPrompts(bool install) {
    if (install) {
        // The handler installed before is kept so the destructor can put it back.
        FPrevious = SetUserPrompts(this);
        FInstalled = true;
    }
}

TQtUserPrompts::~TQtUserPrompts() {
    // Closes every outstanding BeginBusy level, so the wait cursor pushed by the first of them is
    // popped.
    while (FBusy > 0)
        EndBusy();
    if (FInstalled)
        SetUserPrompts(FPrevious);
}

// The caller owns the returned box; MessageDlg deletes it after reading the result.
QMessageBox* TQtUserPrompts::CreateMessageDialog(const QString& text, TMsgDlgType type,
                                                 TMsgDlgButtons buttons, const QString& caption,
                                                 QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(caption.isEmpty() ? ProgramTitle() : caption);
    box->setText(text);
    // Plain text, so markup-like characters in the message appear as typed.
    box->setTextFormat(Qt::PlainText);
    switch (type) {
    case TMsgDlgType::mtWarning:
        box->setIcon(QMessageBox::Warning);
        break;
    case TMsgDlgType::mtError:
        box->setIcon(QMessageBox::Critical);
        break;
    case TMsgDlgType::mtInformation:
        box->setIcon(QMessageBox::Information);
        break;
    case TMsgDlgType::mtConfirmation:
        box->setIcon(QMessageBox::Question);
        break;
    case TMsgDlgType::mtCustom:
        box->setIcon(QMessageBox::NoIcon);
        break;
    }
    // An empty button set falls back to OK alone, which the default and escape lookups below then
    // find.
    if (!buttons)
        buttons = mbOK;

    QHash<int, QAbstractButton*> made;
    // Adds one button per requested flag, in table order; mbAll has no standard counterpart, so it
    // gets a custom accept-role button labelled &All.
    for (const TButtonInfo& info : Buttons) {
        if (!buttons.testFlag(info.button))
            continue;
        QAbstractButton* b = nullptr;
        if (info.standard != QMessageBox::NoButton)
            b = box->addButton(info.standard);
        else
            b = box->addButton(QMessageBox::tr("&All"), QMessageBox::AcceptRole);
        // The result is stored on the button itself; mbHelp carries mrNone.
        b->setProperty(ResultProperty, int(info.result));
        made.insert(info.button, b);
    }
    // Default: OK, else Yes, else Retry.  Escape: Cancel, else No, else OK.
    for (TMsgDlgBtn d : {mbOK, mbYes, mbRetry}) {
        if (made.contains(d)) {
            // If the button is not a QPushButton, no default is set, but the search still stops at
            // this first match.
            if (auto* push = qobject_cast<QPushButton*>(made.value(d)))
                box->setDefaultButton(push);
            break;
        }
    }
    for (TMsgDlgBtn e : {mbCancel, mbNo, mbOK}) {
        if (made.contains(e)) {
            box->setEscapeButton(made.value(e));
            break;
        }
    }
    return box;
}

TModalResult TQtUserPrompts::MessageDialogResult(QMessageBox* box) {
    // Escape reports the escape button as clicked; a null box, or a box with no clicked button,
    // yields mrCancel.
    QAbstractButton* clicked = box ? box->clickedButton() : nullptr;
    if (!clicked)
        return mrCancel;
    const QVariant r = clicked->property(ResultProperty);
    // A clicked button without the property, one not made by CreateMessageDialog, also maps to
    // mrCancel.
    return r.isValid() ? TModalResult(r.toInt()) : mrCancel;
}

TModalResult TQtUserPrompts::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                        const QString& caption) {
    // The guard lives for the whole call, so the arrow is popped only after the box has closed.
    TArrowWhileBusy arrow(FBusy);
    QMessageBox* box = CreateMessageDialog(text, type, buttons, caption, PromptParent());
    box->exec();
    const TModalResult result = MessageDialogResult(box);
    // The result is read before deletion because the clicked button belongs to the box.
    delete box;
    return result;
}

void TQtUserPrompts::ShowMessage(const QString& text) {
    // mtCustom gives no icon, and the empty caption becomes the program title.
    MessageDlg(text, TMsgDlgType::mtCustom, mbOK, QString());
}

bool TQtUserPrompts::InputQuery(const QString& caption, const QString& prompt, QString& value, bool masked) {
    TArrowWhileBusy arrow(FBusy);
    QInputDialog dlg(PromptParent());
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setWindowTitle(caption.isEmpty() ? ProgramTitle() : caption);
    dlg.setLabelText(prompt);
    dlg.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    dlg.setTextValue(value);
    // On cancel, value is left unchanged and false is returned.
    if (dlg.exec() != QDialog::Accepted) {
        // The dialog's copy of the text is cleared on both paths before the dialog is destroyed.
        dlg.setTextValue(QString());
        return false;
    }
    value = dlg.textValue();
    dlg.setTextValue(QString());
    return true;
}

void TQtUserPrompts::ShowTimedMessage(const QString& caption, const QString& text, int seconds) {
    // No arrow guard here: the notice keeps whatever cursor is current.
    TTimedMessageWindow window(caption, text, seconds);
    window.Execute();
}

bool TQtUserPrompts::RunModal(const std::function<bool()>& show) {
    TArrowWhileBusy arrow(FBusy);
    return show();
}

void TQtUserPrompts::BeginBusy() {
    // Only the outermost call pushes the wait cursor: after Begin, Begin, End, FBusy is 1 and the
    // cursor is still up.
    if (FBusy++ == 0 && qApp)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TQtUserPrompts::EndBusy() {
    // Surplus EndBusy calls are ignored, so FBusy never goes below zero.
    if (FBusy <= 0)
        return;
    if (--FBusy == 0 && qApp)
        QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------
// TTimedMessageWindow

TTimedMessageWindow::TTimedMessageWindow(const QString& caption, const QString& text, int seconds,
                                         QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      FSeconds(qMax(0, seconds)) {
    setObjectName(QStringLiteral("frmTimedMessage"));
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    setFont(TKorTheme::SystemMessageFont());

    const QFontMetrics fm(font());
    // The font's line height is the unit of the whole layout.
    FLineHeight = fm.height();
    const int clientWidth = 450;
    // The label gets three lines, or one line per full 450 pixels of text width plus three; text
    // 1000 pixels wide gives 1000/450 = 2, so 5 lines.
    int labelHeight = 3 * FLineHeight;
    const int textWidth = fm.horizontalAdvance(text);
    if (textWidth > clientWidth)
        labelHeight = (textWidth / clientWidth + 3) * FLineHeight;
    // Adds four line heights and 22 pixels to the label; with a line height of 16 and a 3-line
    // label: 48 + 64 + 22 = 134.
    setFixedSize(clientWidth, labelHeight + 4 * FLineHeight + 22);

    lblText = new QLabel(text, this);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setWordWrap(true);
    lblText->setTextFormat(Qt::PlainText);
    lblText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblText->setGeometry(10, 10, clientWidth - 20, labelHeight);

    // Centred on the primary screen's available area; with no screen, the window keeps the
    // position Qt gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TTimedMessageWindow::Execute() {
    // Reset so that a second Execute again refuses to close early.
    FTimeUp = false;
    // The timer is local, but exec blocks until accept, so the timer outlives its only timeout.
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, [this] {
        FTimeUp = true;
        accept();
    });
    // Zero seconds gives a zero-interval timer, so the window closes as soon as the event loop
    // runs.
    timer.start(FSeconds * 1000);
    exec();
}

// The timeout sets FTimeUp before calling accept, so that path is the only one that reaches
// QDialog::done.
void TTimedMessageWindow::done(int result) {
    // Escape, the close key and everything else wait for the time to run out.
    if (FTimeUp)
        QDialog::done(result);
}

void TTimedMessageWindow::keyPressEvent(QKeyEvent* event) {
    // Accepting every key keeps QDialog's own Escape and Enter handling from running.
    event->accept();
}

void TTimedMessageWindow::closeEvent(QCloseEvent* event) {
    // A close request before the time is up is ignored and the window stays shown.
    if (FTimeUp)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
