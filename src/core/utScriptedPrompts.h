#pragma once
// A prompt interface for tests: answers from a script, records every text.
//
//   TScriptedPrompts prompts;            // installs itself, restores on destruction
//   prompts.Answer(mrYes);               // next question is answered Yes
//   prompts.OnLogin([](const TLoginDialogRequest&, TLoginDialogAnswer& a) { a.UserName = "ADMIN"; return
//   true; });
//   ... run the logic ...
//   QCOMPARE(prompts.Texts(), QStringList{"Delete this record?"});
//
// A message box that offers only OK needs no scripted answer.  A question
// (any other button set) or an input box without a scripted answer is
// answered with Cancel / false and counted in Unanswered(), so a test that
// forgot a question fails instead of hanging.  A dialog is answered by its
// handler (On...), or else from the answer queue like a question (mrOk: OK
// with nothing typed), or else it counts as unanswered and is cancelled.
// Each dialog is recorded as Kind::Dialog with its name as text ("Login",
// "ChangePassword", "VerifyModuleUser", "MobileConfiguration") and what the
// logic handed in as values.

#include "core/utUserPrompts.h"

#include <QList>
#include <QVariantMap>
#include <functional>

class TScriptedPrompts final : public IUserPrompts {
public:
    enum class Kind { Message, ShowMessage, Input, Timed, Dialog };

    struct Record {
        Kind kind = Kind::Message;
        QString caption;
        QString text; // message text, input prompt, or the dialog name
        TMsgDlgType type = TMsgDlgType::mtCustom;
        TMsgDlgButtons buttons;
        int seconds = 0;
        QVariantMap values; // a dialog's request as handed in
        TModalResult result = mrNone;
    };

    using LoginHandler = std::function<bool(const TLoginDialogRequest&, TLoginDialogAnswer&)>;
    using ChangePasswordHandler = std::function<bool(const TChangePasswordRequest&)>;
    using VerifyModuleUserHandler = std::function<bool(QString& userName)>;
    using MobileConfigHandler = std::function<bool(QList<TMobileConfigField>&)>;

    explicit TScriptedPrompts(bool install = true);
    ~TScriptedPrompts() override;

    // Script: answers are used in order, by whichever question comes next.
    void Answer(TModalResult result);
    void AnswerInput(bool ok, const QString& value = QString());
    // Dialogs are answered by a handler (used every time the dialog is
    // shown) or, when none is set, from the answer queue like a question.
    void OnLogin(LoginHandler handler) { FLogin = std::move(handler); }
    void OnChangePassword(ChangePasswordHandler handler) { FChangePassword = std::move(handler); }
    void OnVerifyModuleUser(VerifyModuleUserHandler handler) { FVerifyModuleUser = std::move(handler); }
    void OnMobileConfig(MobileConfigHandler handler) { FMobileConfig = std::move(handler); }

    const QList<Record>& Records() const { return FRecords; }
    QStringList Texts() const; // every text shown, in order
    QString LastText() const;
    int Unanswered() const { return FUnanswered; }
    int BusyDepth() const { return FBusy; }
    void Clear();

    TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                            const QString& caption = QString()) override;
    void ShowMessage(const QString& text) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value,
                    bool masked = false) override;
    void ShowTimedMessage(const QString& caption, const QString& text, int seconds) override;
    bool ShowLoginDialog(const TLoginDialogRequest& request, TLoginDialogAnswer& answer) override;
    bool ShowChangePasswordDialog(const TChangePasswordRequest& request) override;
    bool ShowVerifyModuleUserDialog(QString& userName) override;
    bool ShowMobileConfigDialog(QList<TMobileConfigField>& fields) override;
    void BeginBusy() override { ++FBusy; }
    void EndBusy() override { --FBusy; }

private:
    struct Scripted {
        bool isInput = false;
        TModalResult result = mrNone;
        bool ok = false;
        QString value;
    };
    QList<Scripted> FAnswers;
    LoginHandler FLogin;
    ChangePasswordHandler FChangePassword;
    VerifyModuleUserHandler FVerifyModuleUser;
    MobileConfigHandler FMobileConfig;
    // Records a dialog and answers it through `handler` or the queue.
    bool AnswerDialog(const QString& name, const QString& caption, const QVariantMap& request,
                      const std::function<bool()>& handler);
    QList<Record> FRecords;
    int FUnanswered = 0;
    int FBusy = 0;
    IUserPrompts* FPrevious = nullptr;
    bool FInstalled = false;
};
