#pragma once
// The one way logic talks to the user.
//
// Every message box, confirmation, input box, timed notice and modal dialog
// that a data module or routine needs goes through IUserPrompts.  The program
// installs the Qt implementation (fi_ui); tests install TScriptedPrompts, which
// answers from a script and records every text, so that the exact texts can be
// asserted.  Logic code never includes a widget header.

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn {
    mbYes = 0x0001,
    mbNo = 0x0002,
    mbOK = 0x0004,
    mbCancel = 0x0008,
    mbAbort = 0x0010,
    mbRetry = 0x0020,
    mbIgnore = 0x0040,
    mbAll = 0x0080,
    mbNoToAll = 0x0100,
    mbYesToAll = 0x0200,
    mbHelp = 0x0400,
};
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

inline constexpr TMsgDlgButtons mbYesNo = TMsgDlgButtons(mbYes | mbNo);
inline constexpr TMsgDlgButtons mbYesNoCancel = TMsgDlgButtons(mbYes | mbNo | mbCancel);
inline constexpr TMsgDlgButtons mbOKCancel = TMsgDlgButtons(mbOK | mbCancel);

enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

QString ModalResultName(TModalResult r);
QString MsgDlgTypeName(TMsgDlgType t);

// ---------------------------------------------------------------------------
// The program's modal dialogs, one typed method each (below).

// The sign-in dialog: what the logic hands in and what the user typed.
struct TLoginDialogRequest {
    QString Caption;                 // shown after "Korvane Login: "
    bool AllowChangePassword = true; // offers "Change Password"
};
struct TLoginDialogAnswer {
    QString UserName;
    QString Password; // the caller wipes it once used
    bool RequestChangePassword = false;
};

// The change-password dialog checks the old password and stores the new one
// through the access module's operations, handed to it as functions.
using TCheckUserExistsFunc = std::function<bool(const QString& userName)>;
using TCheckUserPassWordFunc = std::function<bool(const QString& userName, const QString& password)>;
using TUpdateUserPasswordFunc =
    std::function<bool(const QString& userName, const QString& newPassword, QString& errorMessage)>;
struct TPasswordChecks {
    TCheckUserExistsFunc CheckUserExists;
    TCheckUserPassWordFunc CheckUserPassWord;
    TUpdateUserPasswordFunc UpdateUserPassword;
};
struct TChangePasswordRequest {
    QString UserName;               // the user whose password changes
    bool RequireOldPassword = true; // asks for and checks the old password
    QString Message;                // shown above the fields (may be empty)
    TPasswordChecks Checks;
};

// One setting of the mobile configuration dialog: the column it is stored
// in, its length, its label, and its value (in: the stored one; out: typed).
struct TMobileConfigField {
    QString Column;
    int Size = 0;
    QString Label;
    QString Value;
};

class IUserPrompts {
public:
    virtual ~IUserPrompts() = default;

    // A message box with an icon and buttons; returns the button chosen.
    // An empty caption means the program's title (or the type's standard caption).
    virtual TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                    const QString& caption = QString()) = 0;

    // A plain information box with an OK button.
    virtual void ShowMessage(const QString& text) = 0;

    // An input box: returns true when the user confirmed; `value` holds the
    // initial text on entry and the typed text on return.
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value,
                            bool masked = false) = 0;

    // A notice shown for a number of seconds; the user cannot interact with
    // the program meanwhile, but the window keeps painting.
    virtual void ShowTimedMessage(const QString& caption, const QString& text, int seconds) = 0;

    // The sign-in dialog.  True when the user chose OK; `answer` holds what
    // was typed (also on Cancel, without the password).
    virtual bool ShowLoginDialog(const TLoginDialogRequest& request, TLoginDialogAnswer& answer) = 0;
    // The change-password dialog.  True when the password was changed.  A
    // user name that CheckUserExists does not find raises Exception
    // "User 'NAME' does not exist." before the dialog is shown.
    virtual bool ShowChangePasswordDialog(const TChangePasswordRequest& request) = 0;
    // The mobile user check (caption "Login", "Username:", "&OK").  True with
    // the typed user name (upper case) when the user chose OK with a name.
    virtual bool ShowVerifyModuleUserDialog(QString& userName) = 0;
    // The mobile configuration dialog.  True when the user chose OK; the
    // values are then the typed ones (upper case, blanks trimmed).
    virtual bool ShowMobileConfigDialog(QList<TMobileConfigField>& fields) = 0;

    // Hourglass cursor for long operations.  Calls nest; see TBusyCursor.
    virtual void BeginBusy() {}
    virtual void EndBusy() {}
};

// The prompt interface installed for the process.  Never null: until one is
// installed, a fallback that writes the texts to standard error and answers
// with the default button is used (useful for command-line tools).
IUserPrompts& UserPrompts();
// Installs `prompts` (not owned) and returns the previous one.  nullptr
// restores the fallback.
IUserPrompts* SetUserPrompts(IUserPrompts* prompts);

// Shows the hourglass cursor for the life of the object, restoring the
// previous cursor on every exit.
class TBusyCursor {
public:
    TBusyCursor() { UserPrompts().BeginBusy(); }
    ~TBusyCursor() { UserPrompts().EndBusy(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Shorthand used throughout the logic for the common message boxes.
void ShowError(const QString& text);
void ShowWarning(const QString& text);
void ShowInformation(const QString& text);
bool Confirm(const QString& text); // Yes/No confirmation; true for Yes.
