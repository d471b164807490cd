// The login dialog, driven with keys: upper-case input, masking, Enter and
// Escape, the change-password option, the main window while it is open, and
// what it hands back (and does not keep).
#include "app/uiFIUserPrompts.h"
#include "support/tsModalDriver.h"
#include "support/tsNamedChild.h"
#include "ui/access/fmLoginDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QtTest>

namespace {

// Result of one ShowLoginForm run: its return value plus the answer's fields, copied out so the
// tests can check them after the call.
struct TLoginOutcome {
    bool ok = false;
    QString userName;
    QString password;
    // True when the change-password box was ticked and the answer reported it.
    bool request = false;
};

// The controls of the login dialog, found by object name.
struct TLoginUi {
    // Each control is looked up once by object name. The pointers are not owned and are valid only
    // while form lives.
    explicit TLoginUi(const QObject* form)
        : pnlLogin(NamedChild<QFrame>(form, "pnlLogin")),
          pnlNameAndPassword(NamedChild<QWidget>(form, "pnlNameAndPassword")),
          lblUserName(NamedChild<QLabel>(form, "lblUserName")),
          edtUserName(NamedChild<QLineEdit>(form, "edtUserName")),
          lblPassword(NamedChild<QLabel>(form, "lblPassword")),
          edtPassword(NamedChild<QLineEdit>(form, "edtPassword")),
          imgLogo(NamedChild<QLabel>(form, "imgLogo")),
          pnlRequestChangePassword(NamedChild<QWidget>(form, "pnlRequestChangePassword")),
          ckRequestChangePassword(NamedChild<QCheckBox>(form, "ckRequestChangePassword")),
          btnLogin(NamedChild<QPushButton>(form, "btnLogin")),
          btnCancel(NamedChild<QPushButton>(form, "btnCancel")) {}

    // The frame that holds the name-and-password panel and the optional change-password panel.
    // allowChangePassword checks that its height is exactly their sum plus its border.
    QFrame* pnlLogin;
    QWidget* pnlNameAndPassword;
    QLabel* lblUserName;
    QLineEdit* edtUserName;
    QLabel* lblPassword;
    QLineEdit* edtPassword;
    QLabel* imgLogo;
    QWidget* pnlRequestChangePassword;
    QCheckBox* ckRequestChangePassword;
    QPushButton* btnLogin;
    QPushButton* btnCancel;
};

} // namespace

// Qt Test class. Each private slot is a test function, and a _data slot supplies rows for its
// partner slot.
class TestLoginDialog : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function. It clears any main window registered during the test, such
    // as the local one in mainWindowIsDisabledWhileOpen, so the next test starts with none.
    void cleanup();
    void designAndControls();
    void typedTextIsUpperCaseAndPasswordMasked();
    void keys_data();
    void keys();
    void allowChangePassword();
    void mainWindowIsDisabledWhileOpen();
    void passwordIsNotKeptByTheDialog();
    void throughThePromptInterface_data();
    void throughThePromptInterface();
    void shownBeforeTheMainWindowItHasItsOwnTaskbarButton();

private:
    TLoginOutcome Run(const QString& caption, bool allowChange, const TModalDriver::TAction& action,
                      TModalDriver& driver);
};

void TestLoginDialog::cleanup() {
    SetKorMainWindow(nullptr);
}

// The action must close the dialog, or ShowLoginForm does not return. The answer's fields are
// copied afterwards whatever the result.
TLoginOutcome TestLoginDialog::Run(const QString& caption, bool allowChange,
                                   const TModalDriver::TAction& action, TModalDriver& driver) {
    // Queued before the call, because the driver acts on the window that ShowLoginForm opens.
    driver.Then(action);
    TLoginOutcome out;
    TLoginDialogRequest request;
    request.Caption = caption;
    request.AllowChangePassword = allowChange;
    TLoginDialogAnswer answer;
    out.ok = ShowLoginForm(request, answer);
    out.userName = answer.UserName;
    out.request = answer.RequestChangePassword;
    out.password = answer.Password;
    return out;
}

// Checks the static design of a dialog that is never shown: texts, accelerators, buddies, the logo
// and the window flags.
void TestLoginDialog::designAndControls() {
    TfrmLoginDialog dlg;
    const TLoginUi ui(&dlg);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Korvane Login"));
    QCOMPARE(ui.lblUserName->text(), QStringLiteral("&User Name:"));
    QCOMPARE(ui.lblUserName->buddy(), ui.edtUserName);
    QCOMPARE(ui.lblPassword->text(), QStringLiteral("&Password:"));
    QCOMPARE(ui.lblPassword->buddy(), ui.edtPassword);
    QCOMPARE(ui.ckRequestChangePassword->text(), QStringLiteral("&Change password after login"));
    QCOMPARE(ui.btnLogin->text(), QStringLiteral("&Login"));
    QCOMPARE(ui.btnCancel->text(), QStringLiteral("Cancel"));
    QVERIFY(!ui.imgLogo->pixmap().isNull());
    QCOMPARE(ui.imgLogo->palette().color(QPalette::Window), QColor(Qt::black));
    QVERIFY(ui.imgLogo->frameShape() != QFrame::NoFrame);
    // Single border without border icons.
    QVERIFY(dlg.windowFlags().testFlag(Qt::CustomizeWindowHint));
    QVERIFY(dlg.windowFlags().testFlag(Qt::WindowTitleHint));
    QVERIFY(!dlg.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!dlg.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!dlg.windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
    // Created without the change-password option.
    QVERIFY(!dlg.AllowChangePassword());
    QVERIFY(ui.pnlRequestChangePassword->isHidden());
    QVERIFY(!dlg.xbModalResult);
}

// Typed text is upper-cased, the password is masked, and the caption is appended to the base title
// after ": ".
void TestLoginDialog::typedTextIsUpperCaseAndPasswordMasked() {
    TModalDriver driver;
    QString shownUser;
    QString shownPassword;
    // These start at values the later checks reject, so an action that never ran fails the test.
    QLineEdit::EchoMode userEcho = QLineEdit::NoEcho;
    QLineEdit::EchoMode passwordEcho = QLineEdit::Normal;
    QString title;
    const TLoginOutcome out = Run(
        QStringLiteral("Field Interview"), false,
        [&](QWidget* w) {
            auto* dlg = qobject_cast<TfrmLoginDialog*>(w);
            QVERIFY(dlg);
            const TLoginUi ui(dlg);
            title = dlg->windowTitle();
            // Focus starts on the user name.
            QCOMPARE(dlg->focusWidget(), ui.edtUserName);
            QTest::keyClicks(ui.edtUserName, QStringLiteral("jSmith 1"));
            QTest::keyClicks(ui.edtPassword, QStringLiteral("s3cret Pw"));
            shownUser = ui.edtUserName->displayText();
            shownPassword = ui.edtPassword->displayText();
            userEcho = ui.edtUserName->echoMode();
            passwordEcho = ui.edtPassword->echoMode();
            ui.btnLogin->click();
        },
        driver);
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QCOMPARE(title, QStringLiteral("Korvane Login: Field Interview"));
    QCOMPARE(userEcho, QLineEdit::Normal);
    QCOMPARE(passwordEcho, QLineEdit::Password);
    QCOMPARE(shownUser, QStringLiteral("JSMITH 1"));
    // "s3cret Pw" has 9 characters including the space, so 9 mask glyphs are expected.
    QCOMPARE(shownPassword.size(), 9);
    QVERIFY(!shownPassword.contains(QLatin1Char('S')));
    QCOMPARE(shownPassword, QString(9, shownPassword.at(0))); // one mask glyph for every character
    QVERIFY(out.ok);
    QCOMPARE(out.userName, QStringLiteral("JSMITH 1")); // not trimmed
    // The password is upper-cased too, and its inner space is kept.
    QCOMPARE(out.password, QStringLiteral("S3CRET PW"));
    QVERIFY(!out.request);
}

// Each script is played one character at a time against whatever control has focus at that moment.
void TestLoginDialog::keys_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("expectedOk");
    QTest::addColumn<bool>("expectedRequest");
    // Steps: u = type user name, p = type password, E = Enter on the focused
    // control, T = Tab, X = Escape on the focused control, K = tick the check
    // box, C = Cancel button, L = Login button, Q = close key.
    QTest::newRow("Enter, Enter signs in") << "uEpE" << true << false;
    // Tab from the password reaches the check box. It is ticked, and Enter on the box signs in
    // with the request set.
    QTest::newRow("Enter on the check box signs in") << "uEpTKE" << true << true;
    QTest::newRow("ticked, Login button") << "uEpKL" << true << true;
    // Escape cancels from either field. In the user-name row the password is never typed.
    QTest::newRow("Escape in the password") << "uEpX" << false << false;
    QTest::newRow("Escape in the user name") << "uX" << false << false;
    QTest::newRow("Cancel button") << "uEpC" << false << false;
    // close() stands for the close key and must count as a cancel.
    QTest::newRow("close key") << "uEpQ" << false << false;
}

// The option is allowed here so that the check box exists for the K step.
void TestLoginDialog::keys() {
    QFETCH(QString, script);
    QFETCH(bool, expectedOk);
    QFETCH(bool, expectedRequest);
    TModalDriver driver;
    bool focusMovedToPassword = false;
    bool stillOpenAfterUserEnter = false;
    const TLoginOutcome out = Run(
        QStringLiteral("FI"), true,
        [&](QWidget* w) {
            auto* dlg = qobject_cast<TfrmLoginDialog*>(w);
            QVERIFY(dlg);
            const TLoginUi ui(dlg);
            for (const QChar step : script) {
                // Taken fresh for every step, so the script also tests how focus moves after each
                // key.
                QWidget* focus = dlg->focusWidget();
                QVERIFY(focus);
                switch (step.toLatin1()) {
                case 'u':
                    QTest::keyClicks(focus, QStringLiteral("admin"));
                    break;
                case 'p':
                    QTest::keyClicks(focus, QStringLiteral("pass"));
                    break;
                case 'E':
                    QTest::keyClick(focus, Qt::Key_Return);
                    // Only Enter on the user name is checked for moving focus rather than signing
                    // in.
                    if (focus == ui.edtUserName) {
                        focusMovedToPassword = dlg->focusWidget() == ui.edtPassword;
                        stillOpenAfterUserEnter = dlg->isVisible();
                    }
                    break;
                case 'T':
                    QTest::keyClick(focus, Qt::Key_Tab);
                    break;
                case 'X':
                    QTest::keyClick(focus, Qt::Key_Escape);
                    break;
                case 'K':
                    ui.ckRequestChangePassword->setChecked(true);
                    break;
                case 'C':
                    ui.btnCancel->click();
                    break;
                case 'L':
                    ui.btnLogin->click();
                    break;
                case 'Q':
                    dlg->close();
                    break;
                }
            }
        },
        driver);
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    // Every script that starts with Enter in the user name must show that Enter moved focus and
    // kept the dialog open.
    if (script.startsWith(QLatin1String("uE"))) {
        QVERIFY(focusMovedToPassword);
        QVERIFY(stillOpenAfterUserEnter);
    }
    QCOMPARE(out.ok, expectedOk);
    // The user name comes back even on cancel. The password comes back only on sign-in and is
    // empty otherwise.
    QCOMPARE(out.userName, QStringLiteral("ADMIN"));
    QCOMPARE(out.request, expectedRequest);
    QCOMPARE(out.password, expectedOk ? QStringLiteral("PASS") : QString());
}

// Shows the dialog so that panel visibility and heights reflect the real layout.
void TestLoginDialog::allowChangePassword() {
    TfrmLoginDialog dlg;
    const TLoginUi ui(&dlg);
    dlg.SetAllowChangePassword(true);
    dlg.show();
    QVERIFY(ui.pnlRequestChangePassword->isVisible());
    const int tall = dlg.height();
    const int panel = ui.pnlRequestChangePassword->height();
    QVERIFY(panel > 0);
    // For example, a 60-pixel name panel, a 20-pixel option panel and a 1-pixel frame give 60 + 20
    // + 2 = 82.
    QCOMPARE(ui.pnlLogin->height(), ui.pnlNameAndPassword->height() + panel + 2 * ui.pnlLogin->frameWidth());
    ui.ckRequestChangePassword->setChecked(true);
    QVERIFY(dlg.RequestChangePassword());

    dlg.SetAllowChangePassword(false);
    QVERIFY(!ui.pnlRequestChangePassword->isVisible());
    // Hiding the option shrinks the dialog by exactly the panel's height.
    QCOMPARE(dlg.height(), tall - panel);
    QCOMPARE(ui.pnlLogin->height(), ui.pnlNameAndPassword->height() + 2 * ui.pnlLogin->frameWidth());
    // Turning the option off also clears the request, although the box was ticked.
    QVERIFY(!dlg.RequestChangePassword());

    // Through the routine: no option, nothing requested.
    TModalDriver driver;
    bool panelHidden = false;
    const TLoginOutcome out = Run(
        QStringLiteral("FI"), false,
        [&](QWidget* w) {
            auto* d = static_cast<TfrmLoginDialog*>(w);
            const TLoginUi ui(d);
            // With the option off, the panel must be hidden when the dialog comes up.
            panelHidden = !ui.pnlRequestChangePassword->isVisible();
            QTest::keyClicks(ui.edtUserName, QStringLiteral("a"));
            // Return in the password edit signs in, even though only a one-letter user name was
            // typed.
            QTest::keyClick(ui.edtPassword, Qt::Key_Return);
        },
        driver);
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QVERIFY(panelHidden);
    QVERIFY(out.ok);
    QVERIFY(!out.request);
}

// Showing the main window registers it, as KorMainWindow() confirms. It must be disabled while the
// login dialog is open and enabled again afterwards.
void TestLoginDialog::mainWindowIsDisabledWhileOpen() {
    QMainWindow main;
    main.show();
    QCOMPARE(KorMainWindow(), &main);
    bool enabledDuring = true;
    TModalDriver driver;
    Run(
        QStringLiteral("FI"), false,
        [&](QWidget* w) {
            // Read from inside the modal loop, while the login dialog is open.
            enabledDuring = main.isEnabled();
            TLoginUi(w).btnCancel->click();
        },
        driver);
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QVERIFY(!enabledDuring);
    QVERIFY(main.isEnabled());

    // Also after Login.
    Run(
        QStringLiteral("FI"), false,
        [&](QWidget* w) {
            enabledDuring = main.isEnabled();
            TLoginUi(w).btnLogin->click();
        },
        driver);
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QVERIFY(!enabledDuring);
    QVERIFY(main.isEnabled());
}

// Calls Execute directly. The password must come back through the out-parameter, while the edit
// keeps neither the text nor its undo history.
void TestLoginDialog::passwordIsNotKeptByTheDialog() {
    TfrmLoginDialog dlg;
    const TLoginUi ui(&dlg);
    TModalDriver driver;
    driver.Then([&](QWidget*) {
        QTest::keyClicks(ui.edtUserName, QStringLiteral("admin"));
        QTest::keyClicks(ui.edtPassword, QStringLiteral("topsecret"));
        QTest::keyClick(ui.edtPassword, Qt::Key_Return);
    });
    QString user;
    QString password;
    bool request = false;
    QVERIFY(dlg.Execute(user, request, password));
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QCOMPARE(password, QStringLiteral("TOPSECRET"));
    QVERIFY(ui.edtPassword->text().isEmpty());
    // No undo available shows the history was dropped, not just the visible text cleared.
    QVERIFY(!ui.edtPassword->isUndoAvailable());
    ui.edtPassword->undo();
    QVERIFY(ui.edtPassword->text().isEmpty());
}

void TestLoginDialog::throughThePromptInterface_data() {
    QTest::addColumn<bool>("login");
    QTest::newRow("Login") << true;
    QTest::newRow("Cancel") << false;
}

// The box is ticked in both rows. Return signs in and Escape cancels.
void TestLoginDialog::throughThePromptInterface() {
    QFETCH(bool, login);
    TFIUserPrompts prompts;
    TLoginDialogRequest request;
    request.Caption = QStringLiteral("Field Interview");
    request.AllowChangePassword = true;
    TLoginDialogAnswer answer;
    QString title;
    bool panelShown = false;
    TModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* dlg = qobject_cast<TfrmLoginDialog*>(w);
        QVERIFY(dlg);
        const TLoginUi ui(dlg);
        title = dlg->windowTitle();
        panelShown = ui.pnlRequestChangePassword->isVisible();
        QTest::keyClicks(ui.edtUserName, QStringLiteral("officer"));
        QTest::keyClick(ui.edtUserName, Qt::Key_Return);
        QTest::keyClicks(ui.edtPassword, QStringLiteral("hunter22"));
        ui.ckRequestChangePassword->setChecked(true);
        QTest::keyClick(ui.edtPassword, login ? Qt::Key_Return : Qt::Key_Escape);
    });
    const bool ok = UserPrompts().ShowLoginDialog(request, answer);
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QCOMPARE(title, QStringLiteral("Korvane Login: Field Interview"));
    QVERIFY(panelShown);
    QCOMPARE(ok, login);
    QCOMPARE(answer.UserName, QStringLiteral("OFFICER"));
    // The tick is reported even when the dialog is cancelled.
    QCOMPARE(answer.RequestChangePassword, true);
    // The password comes back only on sign-in.
    QCOMPARE(answer.Password, login ? QStringLiteral("HUNTER22") : QString());
}

// With no main window registered, the dialog must be a top-level Window with no transient parent,
// which is what gives it a taskbar entry of its own.
void TestLoginDialog::shownBeforeTheMainWindowItHasItsOwnTaskbarButton() {
    TModalDriver driver;
    bool own = false;
    // Starts at the opposite of the expected values, so an action that never ran fails the checks.
    Qt::WindowType type = Qt::Dialog;
    bool transient = true;
    Run(
        QStringLiteral("FI"), false,
        [&](QWidget* w) {
            auto* dlg = static_cast<TfrmLoginDialog*>(w);
            const TLoginUi ui(dlg);
            own = dlg->HasOwnTaskbarButton();
            type = dlg->windowType();
            transient = dlg->windowHandle()->transientParent() != nullptr;
            ui.btnCancel->click();
        },
        driver);
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QVERIFY(own);
    QCOMPARE(type, Qt::Window);
    QVERIFY(!transient);
}

QTEST_MAIN(TestLoginDialog)
#include "tst_logindialog.moc"
