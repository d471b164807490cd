// The change-password dialog: its checks and messages, Enter handling,
// panels, the user-name rule, and its use through the prompt interface.
#include "app/uiFIUserPrompts.h"
#include "core/utErrors.h"
#include "core/utScriptedPrompts.h"
#include "support/tsModalDriver.h"
#include "support/tsNamedChild.h"
#include "ui/access/fmChangePasswordDlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {

const QString MsgOldIncorrect = QStringLiteral("The old password is incorrect.");
// The embedded \r\n is part of the expected text. okButton and throughThePromptInterface compare
// warnings exactly, so the dialog's line break must match character for character.
const QString MsgMismatch =
    QStringLiteral("The passwords you typed do not match. Type the same \r\npassword in both text boxes.");

// Stands in for the access data module: one user, JSMITH, with password OLDPASS.
struct TFakeAccess {
    // This is the stored password. A successful UpdateUserPassword overwrites it, so tests read it
    // afterwards to see whether a change reached the store.
    QString password = QStringLiteral("OLDPASS");
    // When false, UpdateUserPassword refuses. It hands back updateMessage through its
    // out-parameter and leaves password as it was.
    bool updateSucceeds = true;
    QString updateMessage;
    // When true, CheckUserPassWord throws EDatabaseError before comparing anything. This stands
    // for a lost connection during the old-password check.
    bool checkThrows = false;
    // Each callback appends one entry here, in call order, in the form "exists U", "check U P" or
    // "update U P". The okButton rows compare against this log exactly, including a trailing space
    // when the password is empty.
    QStringList calls;

    // The three callbacks capture this by pointer. The fake must therefore outlive every dialog or
    // request that is given the returned TPasswordChecks.
    TPasswordChecks Checks() {
        TPasswordChecks c;
        c.CheckUserExists = [this](const QString& user) {
            calls << QStringLiteral("exists ") + user;
            // Existence ignores case and surrounding spaces, so "jsmith" passes here. The password
            // check below compares exactly, so the dialog must already have upper-cased the name
            // before calling it.
            return user.trimmed().toUpper() == QLatin1String("JSMITH");
        };
        c.CheckUserPassWord = [this](const QString& user, const QString& pw) {
            calls << QStringLiteral("check %1 %2").arg(user, pw);
            if (checkThrows)
                throw EDatabaseError(QStringLiteral("Connection lost."));
            // Both name and password must match exactly. A typed "oldpass" only succeeds because
            // the edit upper-cases it to the stored "OLDPASS".
            return user == QLatin1String("JSMITH") && pw == password;
        };
        // On failure the reason goes into message and false is returned. The "not updated" and
        // strength-check rows expect that message to come back as the dialog's warning.
        c.UpdateUserPassword = [this](const QString& user, const QString& pw, QString& message) {
            calls << QStringLiteral("update %1 %2").arg(user, pw);
            if (!updateSucceeds) {
                message = updateMessage;
                return false;
            }
            // Only a successful update changes the stored password. Every refusal or failure
            // leaves "OLDPASS" in place, which okButton checks at its end.
            password = pw;
            return true;
        };
        return c;
    }
};

// The controls of the change-password dialog, found by object name.
struct TChangePasswordUi {
    // Each control is looked up once by object name. The pointers are not owned and point into the
    // form's child tree, so they are valid only while form lives.
    explicit TChangePasswordUi(const QObject* form)
        : pnlMessage(NamedChild<QWidget>(form, "pnlMessage")),
          lblMessage(NamedChild<QLabel>(form, "lblMessage")),
          edtUserName(NamedChild<QLineEdit>(form, "edtUserName")),
          pnlOldPassword(NamedChild<QWidget>(form, "pnlOldPassword")),
          edtOldPassword(NamedChild<QLineEdit>(form, "edtOldPassword")),
          edtNewPassword(NamedChild<QLineEdit>(form, "edtNewPassword")),
          edtConfirmNewPassword(NamedChild<QLineEdit>(form, "edtConfirmNewPassword")),
          btnOK(NamedChild<QPushButton>(form, "btnOK")),
          btnCancel(NamedChild<QPushButton>(form, "btnCancel")) {}

    // pnlMessage and pnlOldPassword are container panels whose visibility the tests check. The
    // remaining members are the inputs and buttons the tests type into or click.
    QWidget* pnlMessage;
    QLabel* lblMessage;
    QLineEdit* edtUserName;
    QWidget* pnlOldPassword;
    QLineEdit* edtOldPassword;
    QLineEdit* edtNewPassword;
    QLineEdit* edtConfirmNewPassword;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

} // namespace

// Qt Test runs each private slot as a test function. A slot ending in _data supplies rows for the
// slot of the same name, which then runs once per row.
class TestChangePasswordDlg : public QObject {
    Q_OBJECT
private slots:
    void designAndControls();
    void userName();
    void messagePanel();
    void oldPasswordPanel();
    void showEmptiesThePasswordsAndFocuses_data();
    void showEmptiesThePasswordsAndFocuses();
    void okButton_data();
    void okButton();
    void enterKeyMovesThroughTheFields();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void passwordsAreNotKept();
    void throughThePromptInterface();
    void unknownUserThroughThePromptInterfaceShowsNoDialog();
};

// Checks the static design without showing the dialog: captions with their & accelerators,
// buddies, masking, and the property values right after construction.
void TestChangePasswordDlg::designAndControls() {
    TFakeAccess access;
    TfrmChangePasswordDlg dlg(access.Checks());
    const TChangePasswordUi ui(&dlg);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Change Password"));
    QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("lblUserName"))->text(), QStringLiteral("User Name"));
    QCOMPARE(NamedChild<QLabel>(&dlg, "lblOldPassword")->text(), QStringLiteral("&Old Password"));
    QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("lblNewPassword"))->text(),
             QStringLiteral("&New Password"));
    QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("lblConfirmNewPassword"))->text(),
             QStringLiteral("&Confirm New Password"));
    // The buddy is what makes the &O accelerator on the label move focus to the old-password edit.
    QCOMPARE(NamedChild<QLabel>(&dlg, "lblOldPassword")->buddy(), ui.edtOldPassword);
    QCOMPARE(ui.btnOK->text(), QStringLiteral("OK"));
    QCOMPARE(ui.btnCancel->text(), QStringLiteral("Cancel"));
    QVERIFY(ui.lblMessage->wordWrap());
    // Defaults at creation.
    QVERIFY(dlg.UserName().isEmpty());
    QVERIFY(dlg.RequireOldPassword());
    QVERIFY(dlg.PasswordMessage().isEmpty());
    // Read-only user name, not a tab stop.
    QVERIFY(ui.edtUserName->isReadOnly());
    // Only the TabFocus bit is checked, so the read-only edit may still take focus from a click.
    QVERIFY(!(ui.edtUserName->focusPolicy() & Qt::TabFocus));
    // The three password edits mask and upper-case what is typed.
    for (QLineEdit* e : {ui.edtOldPassword, ui.edtNewPassword, ui.edtConfirmNewPassword}) {
        QCOMPARE(e->echoMode(), QLineEdit::Password);
        QTest::keyClicks(e, QStringLiteral("abc1"));
        QCOMPARE(e->text(), QStringLiteral("ABC1"));
        QVERIFY(!e->displayText().contains(QLatin1Char('A')));
    }
}

void TestChangePasswordDlg::userName() {
    TFakeAccess access;
    TfrmChangePasswordDlg dlg(access.Checks());
    const TChangePasswordUi ui(&dlg);
    // SetUserName upper-cases the name before storing it and showing it in the read-only edit.
    dlg.SetUserName(QStringLiteral("jsmith"));
    QCOMPARE(dlg.UserName(), QStringLiteral("JSMITH"));
    QCOMPARE(ui.edtUserName->text(), QStringLiteral("JSMITH"));

    try {
        // An unknown name is checked through CheckUserExists and must throw. The message quotes
        // the name already upper-cased.
        dlg.SetUserName(QStringLiteral("nobody"));
        QFAIL("an unknown user was accepted");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), QStringLiteral("User 'NOBODY' does not exist."));
    }
    // The failed call must not overwrite the name that was accepted earlier.
    QCOMPARE(dlg.UserName(), QStringLiteral("JSMITH"));

    // The routine raises before anything is shown.
    TModalDriver driver(2000);
    // ShowChangePasswordForm must throw before opening any window. The empty Seen() list
    // afterwards is the evidence that no modal window came up.
    TChangePasswordRequest request;
    request.UserName = QStringLiteral("nobody");
    request.Checks = access.Checks();
    QVERIFY_THROWS_EXCEPTION(Exception, ShowChangePasswordForm(request));
    QCOMPARE(driver.Seen().size(), 0);
}

// The dialog is shown first because isVisible() is false for any child of a hidden window. Only
// then can the panel's hidden and shown states be told apart.
void TestChangePasswordDlg::messagePanel() {
    TFakeAccess access;
    TfrmChangePasswordDlg dlg(access.Checks());
    const TChangePasswordUi ui(&dlg);
    dlg.show();
    QVERIFY(!ui.pnlMessage->isVisible());
    // The height with the panel hidden is the baseline for checking that a message grows the
    // dialog.
    const int without = dlg.height();
    dlg.SetPasswordMessage(QStringLiteral("Your password has expired and must be changed."));
    QVERIFY(ui.pnlMessage->isVisible());
    QCOMPARE(ui.lblMessage->text(), QStringLiteral("Your password has expired and must be changed."));
    QCOMPARE(dlg.PasswordMessage(), QStringLiteral("Your password has expired and must be changed."));
    QVERIFY(dlg.height() > without);
    // An empty message counts as no message and must hide the panel again.
    dlg.SetPasswordMessage(QString());
    QVERIFY(!ui.pnlMessage->isVisible());
}

// The old-password panel starts visible because RequireOldPassword defaults to true. It follows
// every later change of that property.
void TestChangePasswordDlg::oldPasswordPanel() {
    TFakeAccess access;
    TfrmChangePasswordDlg dlg(access.Checks());
    const TChangePasswordUi ui(&dlg);
    dlg.show();
    QVERIFY(ui.pnlOldPassword->isVisible());
    dlg.SetRequireOldPassword(false);
    QVERIFY(!ui.pnlOldPassword->isVisible());
    QVERIFY(!dlg.RequireOldPassword());
    dlg.SetRequireOldPassword(true);
    QVERIFY(ui.pnlOldPassword->isVisible());
}

// Two rows, so the focus rule is checked in both layouts.
void TestChangePasswordDlg::showEmptiesThePasswordsAndFocuses_data() {
    QTest::addColumn<bool>("requireOld");
    QTest::newRow("old password required") << true;
    QTest::newRow("old password not required") << false;
}

// Leftover texts are placed in the edits before Execute. The action runs once the modal loop is
// up, records focus and texts, then cancels.
void TestChangePasswordDlg::showEmptiesThePasswordsAndFocuses() {
    QFETCH(bool, requireOld);
    TFakeAccess access;
    TfrmChangePasswordDlg dlg(access.Checks());
    const TChangePasswordUi ui(&dlg);
    dlg.SetRequireOldPassword(requireOld);
    dlg.SetUserName(QStringLiteral("JSMITH"));
    // Execute must clear all three edits, including this one, even when its panel is hidden.
    ui.edtOldPassword->setText(QStringLiteral("LEFTOVER"));
    ui.edtNewPassword->setText(QStringLiteral("LEFTOVER"));
    ui.edtConfirmNewPassword->setText(QStringLiteral("LEFTOVER"));
    QWidget* focus = nullptr;
    QStringList texts;
    TModalDriver driver;
    driver.Then([&](QWidget*) {
        focus = dlg.focusWidget();
        texts << ui.edtOldPassword->text() << ui.edtNewPassword->text() << ui.edtConfirmNewPassword->text();
        // Cancelling is what ends the modal loop. Without it the dialog stays open and Execute
        // does not return.
        ui.btnCancel->click();
    });
    QVERIFY(!dlg.Execute());
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QCOMPARE(texts, (QStringList{QString(), QString(), QString()}));
    // The first edit that can be typed into gets focus: the old password when it is required,
    // otherwise the new password.
    QCOMPARE(focus, requireOld ? ui.edtOldPassword : ui.edtNewPassword);
}

// Each row gives the typed input, then how the fake behaves, then the expected outcome. oldAfter,
// newAfter, confirmAfter and focusAfter are only checked in rows that expect a warning.
void TestChangePasswordDlg::okButton_data() {
    QTest::addColumn<bool>("requireOld");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<bool>("updateSucceeds");
    QTest::addColumn<QString>("updateMessage");
    QTest::addColumn<bool>("checkThrows");
    // What follows a press of OK:
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("oldAfter"); // the edits' texts when the dialog stays open
    QTest::addColumn<QString>("newAfter");
    QTest::addColumn<QString>("confirmAfter");
    QTest::addColumn<QString>("focusAfter");
    QTest::addColumn<QStringList>("calls");

    // Lower-case input reaches the callbacks upper-cased. A full change checks the old password
    // first and then updates.
    QTest::newRow("changed") << true << "oldpass"
                             << "newpass1"
                             << "newpass1" << true << "" << false << true << ""
                             << ""
                             << ""
                             << ""
                             << "" << QStringList{"check JSMITH OLDPASS", "update JSMITH NEWPASS1"};
    // When the old password is not required, no check call is made at all, only the update.
    QTest::newRow("changed, old not required") << false << ""
                                               << "newpass1"
                                               << "newpass1" << true << "" << false << true << ""
                                               << ""
                                               << ""
                                               << ""
                                               << "" << QStringList{"update JSMITH NEWPASS1"};
    // A wrong old password stops before any update. All three edits are cleared and focus returns
    // to the old-password edit.
    QTest::newRow("old password wrong") << true << "guess"
                                        << "newpass1"
                                        << "newpass1" << true << "" << false << false << MsgOldIncorrect << ""
                                        << ""
                                        << ""
                                        << "edtOldPassword" << QStringList{"check JSMITH GUESS"};
    // An empty old password is still sent to the check, which logs "check JSMITH " with its
    // trailing space, and it is refused in the same way as a wrong one.
    QTest::newRow("old password empty") << true << ""
                                        << "newpass1"
                                        << "newpass1" << true << "" << false << false << MsgOldIncorrect << ""
                                        << ""
                                        << ""
                                        << "edtOldPassword" << QStringList{"check JSMITH "};
    // The old password is checked before the new ones are compared. The check appears in the log,
    // but no update does. The verified old password stays, both new edits are cleared, and focus
    // goes to the new password.
    QTest::newRow("mismatch keeps the old password")
        << true << "oldpass"
        << "newpass1"
        << "newpass2" << true << "" << false << false << MsgMismatch << "OLDPASS"
        << ""
        << ""
        << "edtNewPassword" << QStringList{"check JSMITH OLDPASS"};
    // "NEWPASS" and "newpass1" differ by more than case, so this is a real mismatch. No callback
    // runs because no old-password check is due.
    QTest::newRow("mismatch, old not required")
        << false << ""
        << "newpass1"
        << "NEWPASS" << true << "" << false << false << MsgMismatch << ""
        << ""
        << ""
        << "edtNewPassword" << QStringList{};
    // The two new passwords are compared after upper-casing, so "NewPass1" and "newpass1" count as
    // equal and the change goes through.
    QTest::newRow("case does not make a mismatch") << false << ""
                                                   << "NewPass1"
                                                   << "newpass1" << true << "" << false << true << ""
                                                   << ""
                                                   << ""
                                                   << ""
                                                   << "" << QStringList{"update JSMITH NEWPASS1"};
    // The fake's refusal message is shown unchanged as the warning. As with a mismatch, the old
    // password stays and the new edits are cleared.
    QTest::newRow("refused by the strength check")
        << true << "oldpass"
        << "abc"
        << "abc" << false << "The password must be at least 8 characters long." << false << false
        << "The password must be at least 8 characters long."
        << "OLDPASS"
        << ""
        << ""
        << "edtNewPassword" << QStringList{"check JSMITH OLDPASS", "update JSMITH ABC"};
    // A refused update with the old password not required. The fake's message becomes the warning
    // and focus goes to the new password.
    QTest::newRow("not updated") << false << ""
                                 << "newpass1"
                                 << "newpass1" << false << "Unable to update password." << false << false
                                 << "Unable to update password."
                                 << ""
                                 << ""
                                 << ""
                                 << "edtNewPassword" << QStringList{"update JSMITH NEWPASS1"};
    // An exception from the check callback does not escape Execute. Its message becomes the
    // warning, the dialog stays open, and no update is attempted.
    QTest::newRow("database error while checking")
        << true << "oldpass"
        << "newpass1"
        << "newpass1" << true << "" << true << false << "Connection lost."
        << "OLDPASS"
        << ""
        << ""
        << "edtNewPassword" << QStringList{"check JSMITH OLDPASS"};
}

void TestChangePasswordDlg::okButton() {
    QFETCH(bool, requireOld);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirm);
    QFETCH(bool, updateSucceeds);
    QFETCH(QString, updateMessage);
    QFETCH(bool, checkThrows);
    QFETCH(bool, closed);
    QFETCH(QString, warning);
    QFETCH(QString, oldAfter);
    QFETCH(QString, newAfter);
    QFETCH(QString, confirmAfter);
    QFETCH(QString, focusAfter);
    QFETCH(QStringList, calls);

    TScriptedPrompts prompts; // records the warnings
    TFakeAccess access;
    access.updateSucceeds = updateSucceeds;
    access.updateMessage = updateMessage;
    access.checkThrows = checkThrows;
    TfrmChangePasswordDlg dlg(access.Checks());
    const TChangePasswordUi ui(&dlg);
    dlg.SetRequireOldPassword(requireOld);
    dlg.SetUserName(QStringLiteral("jsmith"));
    // Drops the "exists" entry logged by SetUserName, so calls holds only what the press of OK
    // triggers.
    access.calls.clear();

    bool openAfterOk = false;
    QStringList after;
    QString focus;
    TModalDriver driver;
    // Runs inside the modal loop. It types the row's input and presses OK, and if the dialog stays
    // open it records the edit texts and focus.
    driver.Then([&](QWidget*) {
        if (requireOld)
            QTest::keyClicks(ui.edtOldPassword, oldPassword);
        QTest::keyClicks(ui.edtNewPassword, newPassword);
        QTest::keyClicks(ui.edtConfirmNewPassword, confirm);
        QTest::mouseClick(ui.btnOK, Qt::LeftButton);
        // Not visible after OK means OK accepted the input and closed the dialog.
        openAfterOk = dlg.isVisible();
        if (!openAfterOk)
            return;
        after << ui.edtOldPassword->text() << ui.edtNewPassword->text() << ui.edtConfirmNewPassword->text();
        focus = dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString();
        // Only reached when OK left the dialog open. Cancelling lets Execute return false.
        ui.btnCancel->click();
    });
    const bool changed = dlg.Execute();
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));

    QCOMPARE(changed, closed);
    // The row's closed flag must agree both with Execute's result and with what was seen straight
    // after OK.
    QCOMPARE(openAfterOk, !closed);
    QCOMPARE(access.calls, calls);
    // With no expected warning, nothing may be recorded. Otherwise there must be exactly one
    // warning-type message with only an OK button.
    if (warning.isEmpty()) {
        QCOMPARE(prompts.Records().size(), 0);
    } else {
        QCOMPARE(prompts.Records().size(), 1);
        QCOMPARE(prompts.Records().first().text, warning);
        QCOMPARE(prompts.Records().first().type, TMsgDlgType::mtWarning);
        QCOMPARE(prompts.Records().first().buttons, TMsgDlgButtons(mbOK));
        QCOMPARE(after, (QStringList{oldAfter, newAfter, confirmAfter}));
        QCOMPARE(focus, focusAfter);
    }
    // For example, "newpass1" is stored as "NEWPASS1" when the dialog closed. In every other row
    // the stored password must still be "OLDPASS".
    QCOMPARE(access.password, closed ? newPassword.toUpper() : QStringLiteral("OLDPASS"));
}

// Return in the old password moves focus to the new password. Enter (the keypad key) in the new
// password moves to the confirmation. Return in the confirmation acts as OK.
void TestChangePasswordDlg::enterKeyMovesThroughTheFields() {
    TScriptedPrompts prompts;
    TFakeAccess access;
    TfrmChangePasswordDlg dlg(access.Checks());
    const TChangePasswordUi ui(&dlg);
    dlg.SetUserName(QStringLiteral("JSMITH"));
    QStringList focusSteps;
    bool openBeforeLastEnter = false;
    TModalDriver driver;
    driver.Then([&](QWidget*) {
        // Focus at the start must be on the old password, because it is required by default.
        focusSteps << dlg.focusWidget()->objectName();
        QTest::keyClicks(ui.edtOldPassword, QStringLiteral("oldpass"));
        QTest::keyClick(ui.edtOldPassword, Qt::Key_Return);
        focusSteps << dlg.focusWidget()->objectName();
        QTest::keyClicks(ui.edtNewPassword, QStringLiteral("brandnew"));
        QTest::keyClick(ui.edtNewPassword, Qt::Key_Enter);
        focusSteps << dlg.focusWidget()->objectName();
        QTest::keyClicks(ui.edtConfirmNewPassword, QStringLiteral("brandnew"));
        // Recorded just before the last key, to show that neither earlier Enter closed the dialog.
        openBeforeLastEnter = dlg.isVisible();
        QTest::keyClick(ui.edtConfirmNewPassword, Qt::Key_Return);
    });
    QVERIFY(dlg.Execute());
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QVERIFY(openBeforeLastEnter);
    QCOMPARE(focusSteps, (QStringList{QStringLiteral("edtOldPassword"), QStringLiteral("edtNewPassword"),
                                      QStringLiteral("edtConfirmNewPassword")}));
    QCOMPARE(access.password, QStringLiteral("BRANDNEW"));
    QCOMPARE(prompts.Records().size(), 0);
}

// Three ways of dismissing the dialog, each run with valid and matching input typed in.
void TestChangePasswordDlg::cancelChangesNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close key") << "close";
}

// None of the three may call any callback, change the stored password or raise a warning, even
// though pressing OK would have succeeded.
void TestChangePasswordDlg::cancelChangesNothing() {
    QFETCH(QString, how);
    TScriptedPrompts prompts;
    TFakeAccess access;
    TfrmChangePasswordDlg dlg(access.Checks());
    const TChangePasswordUi ui(&dlg);
    dlg.SetUserName(QStringLiteral("JSMITH"));
    access.calls.clear();
    TModalDriver driver;
    driver.Then([&](QWidget*) {
        QTest::keyClicks(ui.edtOldPassword, QStringLiteral("oldpass"));
        QTest::keyClicks(ui.edtNewPassword, QStringLiteral("newpass1"));
        QTest::keyClicks(ui.edtConfirmNewPassword, QStringLiteral("newpass1"));
        if (how == QLatin1String("button"))
            ui.btnCancel->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(ui.edtConfirmNewPassword, Qt::Key_Escape);
        else
            dlg.close();
    });
    QVERIFY(!dlg.Execute());
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QCOMPARE(access.calls, QStringList());
    QCOMPARE(access.password, QStringLiteral("OLDPASS"));
    QCOMPARE(prompts.Records().size(), 0);
}

// After a successful OK, every edit must be empty, and undo() must not bring back what was typed.
void TestChangePasswordDlg::passwordsAreNotKept() {
    TScriptedPrompts prompts;
    TFakeAccess access;
    TfrmChangePasswordDlg dlg(access.Checks());
    const TChangePasswordUi ui(&dlg);
    dlg.SetUserName(QStringLiteral("JSMITH"));
    TModalDriver driver;
    driver.Then([&](QWidget*) {
        QTest::keyClicks(ui.edtOldPassword, QStringLiteral("oldpass"));
        QTest::keyClicks(ui.edtNewPassword, QStringLiteral("newpass1"));
        QTest::keyClicks(ui.edtConfirmNewPassword, QStringLiteral("newpass1"));
        ui.btnOK->click();
    });
    QVERIFY(dlg.Execute());
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    for (QLineEdit* e : {ui.edtOldPassword, ui.edtNewPassword, ui.edtConfirmNewPassword}) {
        QVERIFY(e->text().isEmpty());
        // If undo restored text, the password would still be held in the edit's undo history.
        e->undo();
        QVERIFY(e->text().isEmpty());
    }
}

// Uses the real TFIUserPrompts, so the mismatch warning is a real QMessageBox. The driver hands
// that box to the second action.
void TestChangePasswordDlg::throughThePromptInterface() {
    // The way the sign-in uses it: an expired password, no old password, and
    // the real warning box for a mismatch before the change succeeds.
    TFIUserPrompts prompts;
    TFakeAccess access;
    TChangePasswordRequest request;
    request.UserName = QStringLiteral("jsmith");
    request.RequireOldPassword = false;
    request.Message = QStringLiteral("Your password has expired and must be changed.");
    request.Checks = access.Checks();

    QString shownUser;
    QString shownMessage;
    bool oldPanelHidden = false;
    QString warningText;
    QMessageBox::Icon warningIcon = QMessageBox::NoIcon;
    QStringList afterWarning;
    TModalDriver driver;
    driver
        .Then([&](QWidget* w) {
            auto* dlg = qobject_cast<TfrmChangePasswordDlg*>(w);
            QVERIFY(dlg);
            const TChangePasswordUi ui(dlg);
            shownUser = ui.edtUserName->text();
            // The label is only visible while its message panel is shown, so an empty result here
            // means no message was displayed.
            shownMessage = ui.lblMessage->isVisible() ? ui.lblMessage->text() : QString();
            oldPanelHidden = !ui.pnlOldPassword->isVisible();
            QTest::keyClicks(ui.edtNewPassword, QStringLiteral("first"));
            QTest::keyClicks(ui.edtConfirmNewPassword, QStringLiteral("second"));
            QTest::keyClick(ui.edtConfirmNewPassword, Qt::Key_Return); // the warning box is handled below
            // Reached only after the second action has closed the warning box. Both new edits must
            // be empty and the dialog still open.
            afterWarning << ui.edtNewPassword->text() << ui.edtConfirmNewPassword->text()
                         << (dlg->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
            // Matching values this time, so the next Return accepts and closes the dialog, ending
            // ShowChangePasswordDialog.
            QTest::keyClicks(ui.edtNewPassword, QStringLiteral("second1"));
            QTest::keyClicks(ui.edtConfirmNewPassword, QStringLiteral("second1"));
            QTest::keyClick(ui.edtConfirmNewPassword, Qt::Key_Return);
        })
        .Then([&](QWidget* w) {
            // The second action receives the warning box raised by the first Return.
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            warningText = box->text();
            warningIcon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
    // Goes through the prompt interface rather than the dialog directly. It returns true once the
    // change has been stored.
    const bool changed = UserPrompts().ShowChangePasswordDialog(request);
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QVERIFY(changed);
    QCOMPARE(shownUser, QStringLiteral("JSMITH"));
    QCOMPARE(shownMessage, QStringLiteral("Your password has expired and must be changed."));
    QVERIFY(oldPanelHidden);
    QCOMPARE(warningText, MsgMismatch);
    QCOMPARE(warningIcon, QMessageBox::Warning);
    QCOMPARE(afterWarning, (QStringList{QString(), QString(), QStringLiteral("open")}));
    QCOMPARE(access.password, QStringLiteral("SECOND1"));
    // Only the last entry is checked, because earlier ones include the existence lookup and no
    // update came before it.
    QCOMPARE(access.calls.last(), QStringLiteral("update JSMITH SECOND1"));
}

// An unknown user through the prompt interface throws the same error as the dialog, and no window
// ever opens.
void TestChangePasswordDlg::unknownUserThroughThePromptInterfaceShowsNoDialog() {
    TFIUserPrompts prompts;
    TFakeAccess access;
    TChangePasswordRequest request;
    request.UserName = QStringLiteral("ghost");
    request.Checks = access.Checks();
    TModalDriver driver(2000);
    try {
        UserPrompts().ShowChangePasswordDialog(request);
        QFAIL("no error for an unknown user");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), QStringLiteral("User 'GHOST' does not exist."));
    }
    QCOMPARE(driver.Seen().size(), 0);
    // Confirms that no modal widget was left active after the exception.
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestChangePasswordDlg)
#include "tst_changepassworddlg.moc"
