#pragma once
// The login dialog: collects a user name and a password.
//
// The sign-in logic reaches it through the prompt interface under the name
// "Login" (see RegisterLoginDialog):
//
//   QVariantMap v{{"Caption", caption}, {"AllowChangePassword", true}};
//   if (UserPrompts().ShowDialog("Login", v) == mrOk) ... v["UserName"], v["Password"] ...
//
// Values handed in:
//   Caption              (string) shown after "Korvane Login: " in the title bar
//   AllowChangePassword  (bool, default false) offers "Change password after login"
// Values handed back:
//   UserName             (string) as typed, in upper case, not trimmed
//   Password             (string) as typed, in upper case; only when Login was
//                        chosen.  The dialog keeps no copy: the caller wipes it
//                        from the map as soon as it has used it.
//   RequestChangePassword (bool) the check box; false when it was not offered
// Result: mrOk when the user chose Login, otherwise mrCancel (Cancel, Escape in
// the password, the system close key).

#include "app/utThemeSupport.h"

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

    // True only when Login was chosen.
    bool xbModalResult = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void btnLoginClick();
    void btnCancelClick();
    void EnableMainWindow();

    bool FAllowChangePassword = false;
    QPointer<QWidget> FDisabledMainWindow;
};

// Creates the dialog with the title "Korvane Login: " + caption, shows it
// and frees it.  True when the user chose Login.
bool ShowLoginDialog(const QString& caption, bool allowChangePassword, QString& userName,
                     bool& requestChangePassword, QString& password);

// Registers the dialog with the prompt interface under the name "Login".
void RegisterLoginDialog();
