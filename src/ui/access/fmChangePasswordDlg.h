#pragma once
// The change-password dialog: sets a new password for a named user.
//
// The dialog checks the old password and stores the new one through three
// operations of the access data module, handed to it as functions, so that it
// stays free of the data module itself.  The sign-in logic reaches it through
// IUserPrompts::ShowChangePasswordDialog, which the program answers with
// ShowChangePasswordForm: the user, whether the old password is asked for and
// checked, a message shown above the fields, and the three checks.  Nothing
// is handed back; no password is kept once the dialog has closed.  True when
// the password was changed.  A user name that CheckUserExists does not find
// raises Exception "User 'NAME' does not exist." before the dialog is shown.

#include "core/utUserPrompts.h"
#include "widgets/uiThemeSupport.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmChangePasswordDlg final : public TKorThemeForm {
    Q_OBJECT
public:
    explicit TfrmChangePasswordDlg(const TPasswordChecks& checks, QWidget* parent = nullptr);
    ~TfrmChangePasswordDlg() override;

    const QString& UserName() const { return FUserName; }
    // Raises Exception "User 'NAME' does not exist." for an unknown user.
    void SetUserName(const QString& value);
    bool RequireOldPassword() const { return FRequireOldPassword; }
    void SetRequireOldPassword(bool value);
    const QString& PasswordMessage() const { return FPasswordMessage; }
    void SetPasswordMessage(const QString& value);

    // Shows the dialog modally; the password edits are emptied afterwards.
    // True when the password was changed.
    bool Execute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* pnlMessage = nullptr;
    QLabel* lblMessage = nullptr;
    QWidget* pnlUserName = nullptr;
    QLineEdit* edtUserName = nullptr;
    QWidget* pnlOldPassword = nullptr;
    QLineEdit* edtOldPassword = nullptr;
    QWidget* pnlNewPassword = nullptr;
    QLineEdit* edtNewPassword = nullptr;
    QLineEdit* edtConfirmNewPassword = nullptr;
    QWidget* pnlButtons = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void AlignLabelColumns();
    void btnOKClick();
    void FocusFirstPassword();
    void WipePasswords();

    TPasswordChecks FChecks;
    QString FUserName;
    bool FRequireOldPassword = true;
    QString FPasswordMessage;
};

// Creates the dialog, sets the message, whether the old password is asked
// for and the user (which may raise), shows it and frees it.  True when the
// password was changed.
bool ShowChangePasswordForm(const TChangePasswordRequest& request);
