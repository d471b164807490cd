#pragma once
// A prompt interface for tests: answers from a script, records every text.
//
//   TScriptedPrompts prompts;            // installs itself, restores on destruction
//   prompts.Answer(mrYes);               // next question is answered Yes
//   prompts.OnDialog("Login", [](QVariantMap& v) { v["UserName"] = "ADMIN"; return mrOk; });
//   ... run the logic ...
//   QCOMPARE(prompts.Texts(), QStringList{"Delete this record?"});
//
// A message box that offers only OK needs no scripted answer.  A question
// (any other button set) or an input box without a scripted answer is
// answered with Cancel / false and counted in Unanswered(), so a test that
// forgot a question fails instead of hanging.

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
        QString text;  // message text, input prompt, or the dialog name
        TMsgDlgType type = TMsgDlgType::mtCustom;
        TMsgDlgButtons buttons;
        int seconds = 0;
        QVariantMap values;  // dialog values as handed in
        TModalResult result = mrNone;
    };

    using DialogHandler = std::function<TModalResult(QVariantMap&)>;

    explicit TScriptedPrompts(bool install = true);
    ~TScriptedPrompts() override;

    // Script: answers are used in order, by whichever question comes next.
    void Answer(TModalResult result);
    void AnswerInput(bool ok, const QString& value = QString());
    // Named dialogs are answered by a handler (used every time the dialog is
    // shown) or, when none is set, from the answer queue like a question.
    void OnDialog(const QString& dialogName, DialogHandler handler);

    const QList<Record>& Records() const { return FRecords; }
    QStringList Texts() const;          // every text shown, in order
    QString LastText() const;
    int Unanswered() const { return FUnanswered; }
    int BusyDepth() const { return FBusy; }
    void Clear();

    TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                            const QString& caption = QString()) override;
    void ShowMessage(const QString& text) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool masked = false) override;
    void ShowTimedMessage(const QString& caption, const QString& text, int seconds) override;
    TModalResult ShowDialog(const QString& dialogName, QVariantMap& values) override;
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
    QHash<QString, DialogHandler> FDialogs;
    QList<Record> FRecords;
    int FUnanswered = 0;
    int FBusy = 0;
    IUserPrompts* FPrevious = nullptr;
    bool FInstalled = false;
};
