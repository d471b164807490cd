#pragma once
// The change-password dialog: sets a new password for a named user.
//
// The dialog checks the old password and stores the new one through three
// operations of the access data module, handed to it as functions, so that it
// stays free of the data module itself.  The sign-in logic reaches it through
// the prompt interface under the name "ChangePassword" (see
// RegisterChangePasswordDialog):
//
//   QVariantMap v;
//   v["UserName"] = name;
//   v["RequireOldPassword"] = false;
//   v["Message"] = "Your password has expired and must be changed.";
//   v["CheckUserExists"] = QVariant::fromValue(TCheckUserExistsFunc([&](const QString& u) { ... }));
//   v["CheckUserPassWord"] = QVariant::fromValue(TCheckUserPassWordFunc(...));
//   v["UpdateUserPassword"] = QVariant::fromValue(TUpdateUserPasswordFunc(...));
//   bool changed = UserPrompts().ShowDialog("ChangePassword", v) == mrOk;
//
// Values handed in:
//   UserName            (string) the user whose password changes
//   RequireOldPassword  (bool, default true) asks for and checks the old password
//   Message             (string, may be empty) shown above the fields
//   CheckUserExists     std::function<bool(const QString& userName)>
//   CheckUserPassWord   std::function<bool(const QString& userName, const QString& password)>
//   UpdateUserPassword  std::function<bool(const QString& userName, const QString& newPassword,
//                                          QString& errorMessage)>
// Nothing is handed back; no password is kept once the dialog has closed.
// Result: mrOk when the password was changed, otherwise mrCancel.  A user
// name that CheckUserExists does not find raises Exception
// "User 'NAME' does not exist." before the dialog is shown.

#include "app/utThemeSupport.h"

#include <QMetaType>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

using TCheckUserExistsFunc = std::function<bool(const QString& userName)>;
using TCheckUserPassWordFunc = std::function<bool(const QString& userName, const QString& password)>;
using TUpdateUserPasswordFunc =
    std::function<bool(const QString& userName, const QString& newPassword, QString& errorMessage)>;

struct TPasswordChecks {
    TCheckUserExistsFunc CheckUserExists;
    TCheckUserPassWordFunc CheckUserPassWord;
    TUpdateUserPasswordFunc UpdateUserPassword;
};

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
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
bool ShowChangePasswordDialog(const QString& userName, bool requireOldPassword, const QString& message,
                              const TPasswordChecks& checks);

// Registers the dialog with the prompt interface under the name "ChangePassword".
void RegisterChangePasswordDialog();
