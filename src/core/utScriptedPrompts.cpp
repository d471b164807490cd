#include "core/utScriptedPrompts.h"

// Without install the object only records calls made on it directly and does not touch the
// registered prompts.
TScriptedPrompts::TScriptedPrompts(bool install) {
    if (install) {
        FPrevious = SetUserPrompts(this);
        FInstalled = true;
    }
}

TScriptedPrompts::~TScriptedPrompts() {
    if (FInstalled)
        SetUserPrompts(FPrevious);
}

void TScriptedPrompts::Answer(TModalResult result) {
    Scripted s;
    s.result = result;
    FAnswers.append(s);
}

void TScriptedPrompts::AnswerInput(bool ok, const QString& value) {
    Scripted s;
    s.isInput = true;
    s.ok = ok;
    s.value = value;
    FAnswers.append(s);
}

QStringList TScriptedPrompts::Texts() const {
    QStringList out;
    for (const Record& r : FRecords)
        out << r.text;
    return out;
}

QString TScriptedPrompts::LastText() const {
    return FRecords.isEmpty() ? QString() : FRecords.last().text;
}

// Also resets the unanswered count, so a test can reuse one object for several steps.
void TScriptedPrompts::Clear() {
    FRecords.clear();
    FAnswers.clear();
    FUnanswered = 0;
}

// A queued input answer at the front is not consumed here. A dialog whose buttons are exactly mbOK
// gets mrOk without a queued answer and is not counted as unanswered; any other prompt without an
// answer yields mrCancel and increments FUnanswered.
TModalResult TScriptedPrompts::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                          const QString& caption) {
    Record r;
    r.kind = Kind::Message;
    r.caption = caption;
    r.text = text;
    r.type = type;
    r.buttons = buttons;
    if (!FAnswers.isEmpty() && !FAnswers.first().isInput) {
        r.result = FAnswers.takeFirst().result;
    } else if (buttons == TMsgDlgButtons(mbOK)) {
        r.result = mrOk;
    } else {
        ++FUnanswered;
        r.result = mrCancel;
    }
    FRecords.append(r);
    return r.result;
}

// Consumes no queued answer and never counts as unanswered.
void TScriptedPrompts::ShowMessage(const QString& text) {
    Record r;
    r.kind = Kind::ShowMessage;
    r.text = text;
    r.type = TMsgDlgType::mtInformation;
    r.buttons = mbOK;
    r.result = mrOk;
    FRecords.append(r);
}

// value changes only for an accepted queued answer. A refused answer or a missing one returns
// false and leaves value as the caller passed it.
bool TScriptedPrompts::InputQuery(const QString& caption, const QString& prompt, QString& value, bool) {
    Record r;
    r.kind = Kind::Input;
    r.caption = caption;
    r.text = prompt;
    bool ok = false;
    if (!FAnswers.isEmpty() && FAnswers.first().isInput) {
        const Scripted s = FAnswers.takeFirst();
        ok = s.ok;
        if (ok)
            value = s.value;
    } else {
        ++FUnanswered;
    }
    r.result = ok ? mrOk : mrCancel;
    FRecords.append(r);
    return ok;
}

void TScriptedPrompts::ShowTimedMessage(const QString& caption, const QString& text, int seconds) {
    Record r;
    r.kind = Kind::Timed;
    r.caption = caption;
    r.text = text;
    r.seconds = seconds;
    FRecords.append(r);
}

// A handler takes priority and leaves the queue alone. Otherwise a queued non-input answer is
// used, and only mrOk counts as success. With neither, the dialog is cancelled and counted as
// unanswered. The request map is recorded for tests to inspect.
bool TScriptedPrompts::AnswerDialog(const QString& name, const QString& caption, const QVariantMap& request,
                                    const std::function<bool()>& handler) {
    Record r;
    r.kind = Kind::Dialog;
    r.text = name;
    r.caption = caption;
    r.values = request;
    bool ok = false;
    if (handler) {
        ok = handler();
        r.result = ok ? mrOk : mrCancel;
    } else if (!FAnswers.isEmpty() && !FAnswers.first().isInput) {
        r.result = FAnswers.takeFirst().result;
        ok = r.result == mrOk;
    } else {
        ++FUnanswered;
        r.result = mrCancel;
    }
    FRecords.append(r);
    return ok;
}

// The lambda captures request and answer by reference, which is valid because AnswerDialog calls
// it before returning.
bool TScriptedPrompts::ShowLoginDialog(const TLoginDialogRequest& request, TLoginDialogAnswer& answer) {
    return AnswerDialog(QStringLiteral("Login"), request.Caption,
                        {{QStringLiteral("Caption"), request.Caption},
                         {QStringLiteral("AllowChangePassword"), request.AllowChangePassword}},
                        FLogin ? std::function<bool()>([&] { return FLogin(request, answer); }) : nullptr);
}

bool TScriptedPrompts::ShowChangePasswordDialog(const TChangePasswordRequest& request) {
    return AnswerDialog(QStringLiteral("ChangePassword"), QString(),
                        {{QStringLiteral("UserName"), request.UserName},
                         {QStringLiteral("RequireOldPassword"), request.RequireOldPassword},
                         {QStringLiteral("Message"), request.Message}},
                        FChangePassword ? std::function<bool()>([&] { return FChangePassword(request); })
                                        : nullptr);
}

bool TScriptedPrompts::ShowVerifyModuleUserDialog(QString& userName) {
    return AnswerDialog(QStringLiteral("VerifyModuleUser"), QStringLiteral("Login"), {},
                        FVerifyModuleUser ? std::function<bool()>([&] { return FVerifyModuleUser(userName); })
                                          : nullptr);
}

// The fields' columns and values are recorded before the handler runs, so the record holds the
// values as they were on entry even if the handler changes them.
bool TScriptedPrompts::ShowMobileConfigDialog(QList<TMobileConfigField>& fields) {
    QVariantMap request;
    for (const TMobileConfigField& f : fields)
        request.insert(f.Column, f.Value);
    return AnswerDialog(QStringLiteral("MobileConfiguration"), QString(), request,
                        FMobileConfig ? std::function<bool()>([&] { return FMobileConfig(fields); })
                                      : nullptr);
}
