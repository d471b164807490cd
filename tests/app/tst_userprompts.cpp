// The program's prompt interface: message boxes, input boxes, the timed
// notice, every dialog the logic can ask for, and the hourglass.
#include "app/uiFIUserPrompts.h"
#include "core/utErrors.h"
#include "support/tsModalDriver.h"
#include "support/tsNamedChild.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// Registers these types with Qt's meta-type system so that QTest data columns and QFETCH can hold
// them; without this, addColumn and QFETCH of these types do not compile.
Q_DECLARE_METATYPE(TMsgDlgType)
Q_DECLARE_METATYPE(TModalResult)
Q_DECLARE_METATYPE(QMessageBox::Icon)
Q_DECLARE_METATYPE(QMessageBox::StandardButtons)

namespace {

// Matches a button by the exact text it displays, mnemonic ampersands included, so "&Yes" matches
// and "Yes" does not. Returns nullptr when no button matches, and the caller reports that through
// QVERIFY2 with the text it looked for.
QAbstractButton* ButtonByText(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

// Qt Test fixture: each private slot runs as one test, and a slot ending in _data supplies the
// rows for the slot of the same name without that suffix.
class TestUserPrompts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void installsItselfAndRestoresThePrevious();
    void messageDlg_data();
    void messageDlg();
    void messageDlgCaption_data();
    void messageDlgCaption();
    void showMessageHasOkOnlyAndNoIcon();
    void inputQuery_data();
    void inputQuery();
    void timedMessageClosesByItselfAndKeepsTheLoopRunning();
    void timedMessageGeometry_data();
    void timedMessageGeometry();
    void timedMessageWithZeroSecondsClosesAtOnce();
    void everyDialogOfTheLogicIsAWindow_data();
    void everyDialogOfTheLogicIsAWindow();
    void dialogWhileBusyShowsTheArrow();
    void busyCursorNests();
    void promptWhileBusyShowsTheArrow();
};

// Both the application name and the display name are set so that a prompt given no caption has a
// known title to compare; messageDlgCaption and showMessageHasOkOnlyAndNoIcon expect exactly this
// string.
void TestUserPrompts::initTestCase() {
    QApplication::setApplicationName(QStringLiteral("Field Interview"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Field Interview"));
}

// The test expects constructing a TFIUserPrompts to make it what UserPrompts() returns, nested
// instances to behave like a stack, and each destruction to bring back the one that was current
// before it.
void TestUserPrompts::installsItselfAndRestoresThePrevious() {
    IUserPrompts* before = &UserPrompts();
    {
        TFIUserPrompts prompts;
        QCOMPARE(&UserPrompts(), static_cast<IUserPrompts*>(&prompts));
        {
            TFIUserPrompts inner;
            QCOMPARE(&UserPrompts(), static_cast<IUserPrompts*>(&inner));
        }
        QCOMPARE(&UserPrompts(), static_cast<IUserPrompts*>(&prompts));
        // Constructed with false, this instance is expected to leave the current prompts as they
        // were, both while it lives and when it is destroyed at the end of the block.
        TFIUserPrompts notInstalled(false);
        QCOMPARE(&UserPrompts(), static_cast<IUserPrompts*>(&prompts));
    }
    // Once both instances are gone, whatever was current before the test must be current again.
    QCOMPARE(&UserPrompts(), before);
}

// Each row gives the button flags, the dialog type, what to press, the result the logic must get,
// and what the box must show: its standard buttons, the text of its default button and its icon.
void TestUserPrompts::messageDlg_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<TMsgDlgType>("type");
    QTest::addColumn<QString>("press"); // a button's text, or <Escape> / <Close>
    QTest::addColumn<TModalResult>("expected");
    QTest::addColumn<QMessageBox::StandardButtons>("standardButtons");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<QMessageBox::Icon>("icon");

    using SB = QMessageBox::StandardButtons;
    QTest::newRow("warning OK") << int(mbOK) << TMsgDlgType::mtWarning << "OK" << mrOk << SB(QMessageBox::Ok)
                                << "OK" << QMessageBox::Warning;
    QTest::newRow("warning OK, Escape") << int(mbOK) << TMsgDlgType::mtWarning << "<Escape>" << mrOk
                                        << SB(QMessageBox::Ok) << "OK" << QMessageBox::Warning;
    QTest::newRow("error OK") << int(mbOK) << TMsgDlgType::mtError << "OK" << mrOk << SB(QMessageBox::Ok)
                              << "OK" << QMessageBox::Critical;
    QTest::newRow("information OK") << int(mbOK) << TMsgDlgType::mtInformation << "OK" << mrOk
                                    << SB(QMessageBox::Ok) << "OK" << QMessageBox::Information;
    QTest::newRow("custom OK") << int(mbOK) << TMsgDlgType::mtCustom << "OK" << mrOk << SB(QMessageBox::Ok)
                               << "OK" << QMessageBox::NoIcon;
    // For a Yes/No confirmation, the default button must be Yes, whichever button is then pressed.
    QTest::newRow("confirm Yes") << int(mbYesNo) << TMsgDlgType::mtConfirmation << "&Yes" << mrYes
                                 << SB(QMessageBox::Yes | QMessageBox::No) << "&Yes" << QMessageBox::Question;
    QTest::newRow("confirm No") << int(mbYesNo) << TMsgDlgType::mtConfirmation << "&No" << mrNo
                                << SB(QMessageBox::Yes | QMessageBox::No) << "&Yes" << QMessageBox::Question;
    // With no Cancel button, Escape must give mrNo. In the next two rows a Cancel button is
    // present, and both Escape and closing the window must give mrCancel.
    QTest::newRow("confirm Escape is No")
        << int(mbYesNo) << TMsgDlgType::mtConfirmation << "<Escape>" << mrNo
        << SB(QMessageBox::Yes | QMessageBox::No) << "&Yes" << QMessageBox::Question;
    QTest::newRow("yes/no/cancel Escape")
        << int(mbYesNoCancel) << TMsgDlgType::mtConfirmation << "<Escape>" << mrCancel
        << SB(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) << "&Yes" << QMessageBox::Question;
    QTest::newRow("yes/no/cancel close key")
        << int(mbYesNoCancel) << TMsgDlgType::mtConfirmation << "<Close>" << mrCancel
        << SB(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) << "&Yes" << QMessageBox::Question;
    QTest::newRow("OK/Cancel Cancel")
        << int(mbOKCancel) << TMsgDlgType::mtWarning << "Cancel" << mrCancel
        << SB(QMessageBox::Ok | QMessageBox::Cancel) << "OK" << QMessageBox::Warning;
    // The three buttons are or-ed into one flag set. Retry must be the default here, not the first
    // button.
    QTest::newRow("abort/retry/ignore")
        << int(mbAbort | mbRetry | mbIgnore) << TMsgDlgType::mtError << "Ignore" << mrIgnore
        << SB(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore) << "Retry"
        << QMessageBox::Critical;
    // mbAll adds nothing to the standard buttons, which stay Yes|No. The "&All" button is still
    // found, because ButtonByText searches every button of the box, custom ones included.
    QTest::newRow("all") << int(mbYes | mbNo | mbAll) << TMsgDlgType::mtConfirmation << "&All" << mrAll
                         << SB(QMessageBox::Yes | QMessageBox::No) << "&Yes" << QMessageBox::Question;
    // Yes to All and No to All map onto Qt standard buttons. The press texts are the exact labels
    // the box shows, mnemonics included.
    QTest::newRow("yes to all") << int(mbYes | mbNo | mbYesToAll | mbNoToAll) << TMsgDlgType::mtConfirmation
                                << "Yes to &All" << mrYesToAll
                                << SB(QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll |
                                      QMessageBox::NoToAll)
                                << "&Yes" << QMessageBox::Question;
    QTest::newRow("no to all") << int(mbYes | mbNo | mbYesToAll | mbNoToAll) << TMsgDlgType::mtConfirmation
                               << "N&o to All" << mrNoToAll
                               << SB(QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll |
                                     QMessageBox::NoToAll)
                               << "&Yes" << QMessageBox::Question;
}

// MessageDlg blocks in its own modal loop. The callback given to driver.Then runs on the window
// that appears, checks it, answers it, and so lets the call return with the result.
void TestUserPrompts::messageDlg() {
    QFETCH(int, buttons);
    QFETCH(TMsgDlgType, type);
    QFETCH(QString, press);
    QFETCH(TModalResult, expected);
    QFETCH(QMessageBox::StandardButtons, standardButtons);
    QFETCH(QString, defaultButton);
    QFETCH(QMessageBox::Icon, icon);

    TFIUserPrompts prompts;
    const QString text = QStringLiteral("Delete this record?");
    TModalDriver driver;
    // A failing check inside the lambda only leaves the lambda. Whether the callback ran to the
    // end is read back afterwards through driver.Finished() and Failure().
    driver.Then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        QCOMPARE(box->text(), text);
        QCOMPARE(box->icon(), icon);
        QCOMPARE(box->standardButtons(), standardButtons);
        QVERIFY(box->defaultButton());
        QCOMPARE(box->defaultButton()->text(), defaultButton);
        if (press == QLatin1String("<Escape>")) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (press == QLatin1String("<Close>")) {
            // close() stands in for the title bar's close key, as opposed to a key press.
            box->close();
        } else {
            QAbstractButton* b = ButtonByText(box, press);
            QVERIFY2(b, qPrintable(press));
            b->click();
        }
    });
    // The int from the data row is turned back into the flag type that MessageDlg takes.
    const TModalResult result = prompts.MessageDlg(text, type, TMsgDlgButtons(buttons));
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QCOMPARE(result, expected);
    // No modal widget may be left once the answer is back; the box must be gone, not merely hidden
    // behind others.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestUserPrompts::messageDlgCaption_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");
    // An empty caption must fall back to the application display name set in initTestCase.
    QTest::newRow("empty: program title") << QString() << "Field Interview";
    QTest::newRow("given") << "Invalid Login Attempt"
                           << "Invalid Login Attempt";
}

void TestUserPrompts::messageDlgCaption() {
    QFETCH(QString, caption);
    QFETCH(QString, expected);
    TFIUserPrompts prompts;
    QString title;
    TModalDriver driver;
    driver.Then([&](QWidget* w) {
        title = w->windowTitle();
        // OK is pressed only so that MessageDlg returns; the title was captured first.
        static_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
    });
    prompts.MessageDlg(QStringLiteral("x"), TMsgDlgType::mtWarning, mbOK, caption);
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QCOMPARE(title, expected);
}

// ShowMessage must give a plain box with the program title and OK as its only button. Return
// presses the default button, which is that OK.
void TestUserPrompts::showMessageHasOkOnlyAndNoIcon() {
    TFIUserPrompts prompts;
    TModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Saved."));
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QCOMPARE(box->windowTitle(), QStringLiteral("Field Interview"));
        QTest::keyClick(box, Qt::Key_Return);
    });
    prompts.ShowMessage(QStringLiteral("Saved."));
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
}

// The four rows cover masked or plain echo, each answered with OK or Cancel.
void TestUserPrompts::inputQuery_data() {
    QTest::addColumn<bool>("masked");
    QTest::addColumn<bool>("accept");
    QTest::newRow("plain, OK") << false << true;
    QTest::newRow("plain, Cancel") << false << false;
    QTest::newRow("masked, OK") << true << true;
    QTest::newRow("masked, Cancel") << true << false;
}

// value is both the text shown at first and the place the answer goes. The test expects it to
// change only when the dialog is accepted.
void TestUserPrompts::inputQuery() {
    QFETCH(bool, masked);
    QFETCH(bool, accept);
    TFIUserPrompts prompts;
    QString value = QStringLiteral("initial");
    TModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* dlg = qobject_cast<QInputDialog*>(w);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Saved Search"));
        QCOMPARE(dlg->labelText(), QStringLiteral("Name of the search:"));
        QCOMPARE(dlg->textValue(), QStringLiteral("initial"));
        QCOMPARE(dlg->textEchoMode(), masked ? QLineEdit::Password : QLineEdit::Normal);
        auto* edit = dlg->findChild<QLineEdit*>();
        QVERIFY(edit);
        // Selecting everything first makes the typed text replace "initial" instead of being added
        // to it.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Typed value"));
        if (accept)
            QTest::keyClick(edit, Qt::Key_Return);
        else
            QTest::keyClick(edit, Qt::Key_Escape);
    });
    const bool ok = prompts.InputQuery(QStringLiteral("Saved Search"), QStringLiteral("Name of the search:"),
                                       value, masked);
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QCOMPARE(ok, accept);
    QCOMPARE(value, accept ? QStringLiteral("Typed value") : QStringLiteral("initial"));
}

// The notice is shown for one second. A 20 ms ticker counts its timeouts meanwhile, to show that
// the blocking call keeps processing events rather than stalling the loop.
void TestUserPrompts::timedMessageClosesByItselfAndKeepsTheLoopRunning() {
    TFIUserPrompts prompts;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(20);
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });

    bool sawWindow = false;
    bool stillOpenAfterEscapeAndClose = false;
    bool painted = false;
    TModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* notice = qobject_cast<TTimedMessageWindow*>(w);
        QVERIFY(notice);
        sawWindow = true;
        QCOMPARE(notice->windowTitle(), QStringLiteral("Invalid Login Attempt"));
        QCOMPARE(NamedChild<QLabel>(notice, "lblText")->text(),
                 QStringLiteral("Invalid user name or password."));
        QVERIFY(notice->isModal());
        // It takes no input: Escape, Enter and the close key leave it open.
        QTest::keyClick(notice, Qt::Key_Escape);
        QTest::keyClick(notice, Qt::Key_Return);
        notice->close();
        notice->reject();
        // The pending close, reject and key events are handled here, before visibility is read, so
        // the check sees their effect.
        QCoreApplication::processEvents();
        stillOpenAfterEscapeAndClose = notice->isVisible() && QApplication::activeModalWidget() == notice;
        // It paints: the label's text is in the window's image.
        const QImage image = notice->grab().toImage();
        // Scans the label's area, starting at its (10, 10) origin, for any pixel unlike the one at
        // (5, 5). That pixel lies in the margin and is taken as the background, so any pixel that
        // differs means text was drawn.
        for (int y = 10; y < 10 + NamedChild<QLabel>(notice, "lblText")->height() && !painted; ++y) {
            for (int x = 10; x < 200 && !painted; ++x)
                painted = image.pixelColor(x, y) != image.pixelColor(5, 5);
        }
    });
    ticker.start();
    QElapsedTimer clock;
    clock.start();
    prompts.ShowTimedMessage(QStringLiteral("Invalid Login Attempt"),
                             QStringLiteral("Invalid user name or password."), 1);
    const qint64 elapsed = clock.elapsed();
    ticker.stop();

    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QVERIFY(sawWindow);
    QVERIFY(stillOpenAfterEscapeAndClose);
    QVERIFY(painted);
    // One second was asked for, so the notice should take about 1000 ms: 995 allows a few
    // milliseconds of timer slack, and 2500 allows for a slow machine. At 20 ms a tick, 1000 ms
    // gives about 50 ticks, and the bound of 25 below allows half of them to be lost.
    QVERIFY2(elapsed >= 995, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < 2500, qPrintable(QString::number(elapsed)));
    // The 20 ms timer kept firing while the notice was up.
    QVERIFY2(ticks >= 25, qPrintable(QString::number(ticks)));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestUserPrompts::timedMessageGeometry_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("short text") << "Invalid user name or password.";
    // The short text fits within 450 pixels. The long one repeats its sentence 12 times, so it is
    // far wider than that and must wrap.
    QTest::newRow("long text") << QString(QStringLiteral("The user account is locked. ")).repeated(12);
}

void TestUserPrompts::timedMessageGeometry() {
    QFETCH(QString, text);
    // The notice is built directly and never shown, so its five seconds never run; only its layout
    // is checked.
    TTimedMessageWindow notice(QStringLiteral("Invalid Login Attempt"), text, 5);
    QLabel* lblText = NamedChild<QLabel>(&notice, "lblText");
    const Qt::WindowFlags flags = notice.windowFlags();
    // Stays on top, with custom decorations and no close button, system menu or minimise and
    // maximise buttons, so the title bar gives no way to dismiss it.
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinMaxButtonsHint));

    const QFontMetrics fm(notice.font());
    const int h = fm.height();
    QCOMPARE(notice.LineHeight(), h);
    const int textWidth = fm.horizontalAdvance(text);
    // Text wider than 450 pixels gets textWidth / 450 + 3 lines, and other text gets 3 lines. For
    // example, with h = 16 and textWidth = 1000: 1000 / 450 = 2, plus 3 makes 5 lines, or 80 px,
    // and the window is 80 + 64 + 22 = 166 px tall. Short text gives 48 + 64 + 22 = 134.
    const int labelHeight = textWidth > 450 ? (textWidth / 450 + 3) * h : 3 * h;
    QCOMPARE(notice.width(), 450);
    QCOMPARE(notice.height(), labelHeight + 4 * h + 22);
    // The label is 430 pixels wide: the 450-pixel window less a 10-pixel margin on each side.
    QCOMPARE(lblText->geometry(), QRect(10, 10, 430, labelHeight));
    QVERIFY(lblText->wordWrap());
    // The label is tall enough for the wrapped text.
    QVERIFY(lblText->heightForWidth(430) <= labelHeight);
    // Centred on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A tolerance of one pixel allows for rounding when the window or the screen has an odd size.
    QVERIFY(qAbs(notice.geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(notice.geometry().center().y() - screen.center().y()) <= 1);
}

void TestUserPrompts::timedMessageWithZeroSecondsClosesAtOnce() {
    TFIUserPrompts prompts;
    QElapsedTimer clock;
    clock.start();
    prompts.ShowTimedMessage(QStringLiteral("Notice"), QStringLiteral("Gone."), 0);
    // With zero seconds the call must return well under a second, with no modal window left
    // behind.
    QVERIFY(clock.elapsed() < 900);
    QVERIFY(!QApplication::activeModalWidget());
}

namespace {

// Calls one dialog of the prompt interface; true when it answered OK.  What
// it hands back is checked by `check`.
using TAskDialog = std::function<bool(QString& handedBack)>;

} // namespace

// Registers the std::function type so that it can be a data column and fetched with QFETCH.
Q_DECLARE_METATYPE(TAskDialog)

void TestUserPrompts::everyDialogOfTheLogicIsAWindow_data() {
    // Each dialog the logic can ask for, shown by the program's own prompt
    // implementation: the window that appears, what the user types, and what
    // reaches the logic.
    QTest::addColumn<TAskDialog>("ask");
    // The window: its object name, caption, a label it shows, the edit the
    // user types into ("" for none), what is typed, the object name and text
    // of the button pressed.
    QTest::addColumn<QStringList>("window");
    // result is what the dialog call returns to the logic, and handedBack is what the TAskDialog
    // wrote into its argument.
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("handedBack");

    const TAskDialog login = [](QString& back) {
        TLoginDialogRequest request;
        request.Caption = QStringLiteral("Field Interview");
        TLoginDialogAnswer answer;
        const bool ok = UserPrompts().ShowLoginDialog(request, answer);
        back = answer.UserName;
        return ok;
    };
    // The row types "mharlan" and then presses Cancel. The call must still return false, yet the
    // answer must carry the name, upper-cased, as "MHARLAN".
    QTest::newRow("sign-in") << login << QStringList{"frmLoginDialog", "Korvane Login: Field Interview",
                                                     "&User Name:",    "edtUserName",
                                                     "mharlan",        "btnCancel",
                                                     "Cancel"}
                             << false << "MHARLAN";

    // The stub accepts any user name. No edit is named in the row, so nothing is typed; back is
    // set before the call, and this row only checks which window appears and that Cancel gives
    // false.
    const TAskDialog changePassword = [](QString& back) {
        TChangePasswordRequest request;
        request.UserName = QStringLiteral("MHARLAN");
        request.Checks.CheckUserExists = [](const QString&) { return true; };
        back = QStringLiteral("shown");
        return UserPrompts().ShowChangePasswordDialog(request);
    };
    QTest::newRow("change password") << changePassword << QStringList{"frmChangePasswordDlg",
                                                                      "Change Password",
                                                                      "&New Password",
                                                                      "",
                                                                      "",
                                                                      "btnCancel",
                                                                      "Cancel"}
                                     << false << "shown";

    const TAskDialog moduleUser = [](QString& back) {
        return UserPrompts().ShowVerifyModuleUserDialog(back);
    };
    // "jdoe" is typed and OK is pressed, and the logic must get true along with the name
    // upper-cased. In the next row OK is pressed with the edit left empty, and the result must be
    // false with an empty name.
    QTest::newRow("mobile user check")
        << moduleUser
        << QStringList{"frmReadUtcIni", "Login", "Username:", "edtUsername", "jdoe", "btnOK", "&OK"} << true
        << "JDOE";
    QTest::newRow("mobile user check, no name")
        << moduleUser << QStringList{"frmReadUtcIni", "Login", "Username:", "edtUsername", "", "btnOK", "&OK"}
        << false << "";

    // Only the CALLNO edit is typed into. The test expects the typed "a12" to come back
    // upper-cased, and the AREA field to keep its initial value, giving "A12|NORTH".
    const TAskDialog mobileConfig = [](QString& back) {
        QList<TMobileConfigField> fields{{QStringLiteral("CALLNO"), 5, QStringLiteral("CALL NUM"), QString()},
                                         {QStringLiteral("AREA"), 10, QStringLiteral("GEO AREA"), "NORTH"}};
        const bool ok = UserPrompts().ShowMobileConfigDialog(fields);
        back = fields[0].Value + QLatin1Char('|') + fields[1].Value;
        return ok;
    };
    QTest::newRow("mobile configuration")
        << mobileConfig
        << QStringList{"rvdConfig", "Mobile FI Configuration", "CALL NUM", "CALLNO", "a12", "btnOK", "OK"}
        << true << "A12|NORTH";
}

void TestUserPrompts::everyDialogOfTheLogicIsAWindow() {
    QFETCH(TAskDialog, ask);
    QFETCH(QStringList, window);
    // The window list is unpacked by position, so its order must match the column comment in the
    // _data slot.
    const QString windowName = window[0], caption = window[1], label = window[2], editName = window[3],
                  typed = window[4], okButton = window[5], okText = window[6];
    QFETCH(bool, result);
    QFETCH(QString, handedBack);

    TFIUserPrompts prompts;
    QString seenName, seenCaption;
    QStringList seenLabels;
    TModalDriver driver;
    // The callback records the window's name, caption and the text of every label it has, types
    // into the named edit when the row names one, and then presses the named button after checking
    // its text.
    driver.Then([&](QWidget* w) {
        seenName = w->objectName();
        seenCaption = w->windowTitle();
        for (const QLabel* l : w->findChildren<QLabel*>())
            seenLabels << l->text();
        if (!editName.isEmpty()) {
            auto* edit = w->findChild<QLineEdit*>(editName);
            QVERIFY2(edit, qPrintable(editName));
            QTest::keyClicks(edit, typed);
        }
        auto* confirm = NamedChild<QAbstractButton>(w, qPrintable(okButton));
        QCOMPARE(confirm->text(), okText);
        // The button must be shown, not merely present among the children.
        QVERIFY(confirm->isVisible());
        confirm->click();
    });
    QString back;
    const bool ok = ask(back);
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QCOMPARE(seenName, windowName);
    QCOMPARE(seenCaption, caption);
    QVERIFY2(seenLabels.contains(label), qPrintable(seenLabels.join(QLatin1Char('|'))));
    QCOMPARE(ok, result);
    QCOMPARE(back, handedBack);
}

// A busy cursor is up when the dialog opens. The user must see the arrow while the dialog is up,
// and the wait cursor must be back once the dialog is dismissed.
void TestUserPrompts::dialogWhileBusyShowsTheArrow() {
    TFIUserPrompts prompts;
    TBusyCursor busy;
    // BlankCursor is the placeholder for "no override cursor seen": it stays if the callback finds
    // none or never runs.
    Qt::CursorShape during = Qt::BlankCursor;
    TModalDriver driver;
    driver.Then([&](QWidget* w) {
        during = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BlankCursor;
        static_cast<QDialog*>(w)->reject();
    });
    QString name;
    QVERIFY(!UserPrompts().ShowVerifyModuleUserDialog(name));
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QCOMPARE(during, Qt::ArrowCursor);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

void TestUserPrompts::busyCursorNests() {
    // This test needs no override cursor left over from the tests before it.
    QVERIFY(!QApplication::overrideCursor());
    {
        TFIUserPrompts prompts;
        {
            TBusyCursor outer;
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            {
                TBusyCursor inner;
                // Two live TBusyCursor objects give a depth of 2 on the installed prompts, which
                // were created before either of them.
                QCOMPARE(prompts.BusyDepth(), 2);
                QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            }
            // The inner end leaves the hourglass up.
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // Ending the outer one, the last, must take the hourglass away.
        QVERIFY(!QApplication::overrideCursor());
        // An unmatched end does not take away someone else's cursor.
        QApplication::setOverrideCursor(Qt::CrossCursor);
        prompts.EndBusy();
        QCOMPARE(prompts.BusyDepth(), 0);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
        // Takes the cross cursor back off, so that no override cursor remains before the last
        // step.
        QApplication::restoreOverrideCursor();
        // Prompts that go away while busy give the cursor back.
        prompts.BeginBusy();
        prompts.BeginBusy();
    }
    QVERIFY(!QApplication::overrideCursor());
}

// ShowWarning is a free function. Its box must reach the driver as a QMessageBox, with the arrow
// shown over the busy cursor while it is up and the wait cursor back afterwards.
void TestUserPrompts::promptWhileBusyShowsTheArrow() {
    TFIUserPrompts prompts;
    TBusyCursor busy;
    Qt::CursorShape during = Qt::BlankCursor;
    TModalDriver driver;
    driver.Then([&](QWidget* w) {
        during = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BlankCursor;
        static_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
    });
    ShowWarning(QStringLiteral("Careful."));
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QCOMPARE(during, Qt::ArrowCursor);
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

// Generates main, which creates the application object and runs each private slot of the fixture
// in turn.
QTEST_MAIN(TestUserPrompts)
#include "tst_userprompts.moc"
