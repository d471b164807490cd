/*
 * Holds the process-wide prompt pointer and the console fallback behind it. UserPrompts returns
 * the installed object, or g_console while g_prompts is null. SetUserPrompts swaps the pointer and
 * hands back the old one so the caller can restore it. The shorthand message functions all go
 * through UserPrompts, so they use whatever is installed at the time of the call.
 */
#include "core/utUserPrompts.h"

#include <QTextStream>
#include <cstdio>

QString ModalResultName(TModalResult r) {
    switch (r) {
    case mrNone:
        return QStringLiteral("mrNone");
    case mrOk:
        return QStringLiteral("mrOk");
    case mrCancel:
        return QStringLiteral("mrCancel");
    case mrAbort:
        return QStringLiteral("mrAbort");
    case mrRetry:
        return QStringLiteral("mrRetry");
    case mrIgnore:
        return QStringLiteral("mrIgnore");
    case mrYes:
        return QStringLiteral("mrYes");
    case mrNo:
        return QStringLiteral("mrNo");
    case mrAll:
        return QStringLiteral("mrAll");
    case mrNoToAll:
        return QStringLiteral("mrNoToAll");
    case mrYesToAll:
        return QStringLiteral("mrYesToAll");
    }
    // Values outside the enumeration are shown as their number.
    return QString::number(int(r));
}

QString MsgDlgTypeName(TMsgDlgType t) {
    switch (t) {
    case TMsgDlgType::mtWarning:
        return QStringLiteral("Warning");
    case TMsgDlgType::mtError:
        return QStringLiteral("Error");
    case TMsgDlgType::mtInformation:
        return QStringLiteral("Information");
    case TMsgDlgType::mtConfirmation:
        return QStringLiteral("Confirm");
    case TMsgDlgType::mtCustom:
        return QString();
    }
    return QString();
}

namespace {

// Answers every question with its default and writes the texts to stderr.
class TConsolePrompts final : public IUserPrompts {
public:
    TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                            const QString& caption) override {
        print(caption.isEmpty() ? MsgDlgTypeName(type) : caption, text);
        // OK is preferred over Yes, so mbOKCancel gives mrOk and mbYesNo gives mrYes, which makes
        // Confirm return true on the console. A set with neither, such as Retry and Cancel, gives
        // mrCancel.
        if (buttons.testFlag(mbOK))
            return mrOk;
        if (buttons.testFlag(mbYes))
            return mrYes;
        return mrCancel;
    }
    void ShowMessage(const QString& text) override { print(QString(), text); }
    bool InputQuery(const QString& caption, const QString& prompt, QString&, bool) override {
        print(caption, prompt);
        // This never confirms, so value keeps its initial text and callers take their cancel path.
        return false;
    }
    void ShowTimedMessage(const QString& caption, const QString& text, int) override { print(caption, text); }
    // No dialog can be shown here: each is refused as if cancelled.
    bool ShowLoginDialog(const TLoginDialogRequest& request, TLoginDialogAnswer&) override {
        return refuse(QStringLiteral("Login ") + request.Caption);
    }
    bool ShowChangePasswordDialog(const TChangePasswordRequest&) override {
        return refuse(QStringLiteral("Change Password"));
    }
    bool ShowVerifyModuleUserDialog(QString&) override { return refuse(QStringLiteral("Login")); }
    bool ShowMobileConfigDialog(QList<TMobileConfigField>&) override {
        return refuse(QStringLiteral("Mobile FI Configuration"));
    }

private:
    static bool refuse(const QString& dialog) {
        print(dialog, QStringLiteral("(dialog not available here)"));
        return false;
    }
    static void print(const QString& caption, const QString& text) {
        QTextStream err(stderr);
        if (!caption.isEmpty())
            err << caption << ": ";
        // Qt::endl also flushes, so each line reaches stderr at once.
        err << text << Qt::endl;
    }
};

TConsolePrompts g_console;
IUserPrompts* g_prompts = nullptr;

} // namespace

IUserPrompts& UserPrompts() {
    // Never null: the console object is used while nothing is installed and after
    // SetUserPrompts(nullptr).
    return g_prompts ? *g_prompts : g_console;
}

IUserPrompts* SetUserPrompts(IUserPrompts* prompts) {
    IUserPrompts* old = g_prompts;
    g_prompts = prompts;
    return old;
}

void ShowError(const QString& text) {
    // No caption is passed, so the console fallback prints the type name, as in "Error: text".
    UserPrompts().MessageDlg(text, TMsgDlgType::mtError, mbOK);
}
void ShowWarning(const QString& text) {
    UserPrompts().MessageDlg(text, TMsgDlgType::mtWarning, mbOK);
}
void ShowInformation(const QString& text) {
    UserPrompts().MessageDlg(text, TMsgDlgType::mtInformation, mbOK);
}
bool Confirm(const QString& text) {
    // Only mrYes counts; every other result gives false.
    return UserPrompts().MessageDlg(text, TMsgDlgType::mtConfirmation, mbYesNo) == mrYes;
}
