#pragma once
// The login dialog: collects a user name and a password.
//
// The sign-in logic reaches it through IUserPrompts::ShowLoginDialog, which
// the program answers with ShowLoginForm:
//   in:  Caption              shown after "Korvane Login: " in the title bar
//        AllowChangePassword  offers "Change password after login"
//   out: UserName             as typed, in upper case, not trimmed
//        Password             as typed, in upper case; only when Login was
//                             chosen.  The dialog keeps no copy: the caller
//                             wipes it as soon as it has used it.
//        RequestChangePassword the check box; false when it was not offered
// True when the user chose Login, false otherwise (Cancel, Escape in the
// password, the system close key).

#include "core/utUserPrompts.h"
#include "widgets/uiThemeSupport.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmLoginDialog final : public TKorStartupForm {
    Q_OBJECT
public:
    explicit TfrmLoginDialog(QWidget* parent = nullptr);
    ~TfrmLoginDialog() override;

    bool AllowChangePassword() const { return FAllowChangePassword; }
    void SetAllowChangePassword(bool value);
    bool RequestChangePassword() const;

    // Shows the dialog modally and hands back what was typed; the edits are
    // emptied afterwards.  True when Login was chosen.
    bool Execute(QString& userName, bool& requestChangePassword, QString& password);

    // True only when Login was chosen.
    bool xbModalResult = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFrame* pnlLogin = nullptr;
    QWidget* pnlNameAndPassword = nullptr;
    QLabel* lblUserName = nullptr;
    QLineEdit* edtUserName = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLabel* imgLogo = nullptr;
    QWidget* pnlRequestChangePassword = nullptr;
    QCheckBox* ckRequestChangePassword = nullptr;
    QWidget* pnlButtons = nullptr;
    QPushButton* btnLogin = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnLoginClick();
    void btnCancelClick();
    void EnableMainWindow();

    bool FAllowChangePassword = false;
    QPointer<QWidget> FDisabledMainWindow;
};

// Creates the dialog with the title "Korvane Login: " + caption, shows it
// and frees it.  True when the user chose Login.
bool ShowLoginForm(const TLoginDialogRequest& request, TLoginDialogAnswer& answer);
