#include "core/utScriptedPrompts.h"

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

void TScriptedPrompts::OnDialog(const QString& dialogName, DialogHandler handler) {
    FDialogs.insert(dialogName.toUpper(), std::move(handler));
}

QStringList TScriptedPrompts::Texts() const {
    QStringList out;
    for (const Record& r : FRecords)
        out << r.text;
    return out;
}

QString TScriptedPrompts::LastText() const { return FRecords.isEmpty() ? QString() : FRecords.last().text; }

void TScriptedPrompts::Clear() {
    FRecords.clear();
    FAnswers.clear();
    FUnanswered = 0;
}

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

void TScriptedPrompts::ShowMessage(const QString& text) {
    Record r;
    r.kind = Kind::ShowMessage;
    r.text = text;
    r.type = TMsgDlgType::mtInformation;
    r.buttons = mbOK;
    r.result = mrOk;
    FRecords.append(r);
}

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

TModalResult TScriptedPrompts::ShowDialog(const QString& dialogName, QVariantMap& values) {
    Record r;
    r.kind = Kind::Dialog;
    r.text = dialogName;
    r.values = values;
    auto it = FDialogs.find(dialogName.toUpper());
    if (it != FDialogs.end()) {
        r.result = (*it)(values);
    } else if (!FAnswers.isEmpty() && !FAnswers.first().isInput) {
        r.result = FAnswers.takeFirst().result;
    } else {
        ++FUnanswered;
        r.result = mrCancel;
    }
    FRecords.append(r);
    return r.result;
}
