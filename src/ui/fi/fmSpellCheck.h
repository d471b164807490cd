#pragma once
// The spelling dialog: steps through the misspelt words of a memo, from its
// start, and offers Change, Change All, Ignore, Ignore All, Add and Cancel.
//
// TVhSpellCheckSession is the stepping itself (no widgets): it finds the
// next misspelt word after the position reached and applies the choices to
// the memo's document (each change one undo step).  TfrmSpellCheck shows it.
// A read-only memo is gone through all the same, but Change and Change All
// are not offered.

#include "widgets/uiThemeSupport.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TVhSpellChecker;

class TVhSpellCheckSession {
public:
    TVhSpellCheckSession(TVhSpellChecker& checker, QPlainTextEdit& memo);

    // Moves to the next misspelt word (a word changed with Change All before
    // is changed on the way); false at the end of the text.
    bool Next();
    bool AtEnd() const { return FAtEnd; }
    // The misspelt word found by Next and where it is.
    QString Word() const { return FWord; }
    int WordStart() const { return FStart; }
    QStringList Suggestions() const;
    bool CanChange() const;

    // The choices; each moves on to the next misspelt word (its result).
    bool Change(const QString& replacement);
    bool ChangeAll(const QString& replacement);
    bool Ignore();
    bool IgnoreAll();
    bool Add();

private:
    void Replace(int start, int length, const QString& replacement);

    TVhSpellChecker& FChecker;
    QPointer<QPlainTextEdit> FMemo;
    int FPos = 0; // where the search goes on
    int FStart = -1;
    QString FWord;
    bool FAtEnd = false;
    QHash<QString, QString> FChangeAll; // word -> replacement
};

class TfrmSpellCheck : public TKorThemeForm {
    Q_OBJECT

public:
    TfrmSpellCheck(TVhSpellChecker& checker, QPlainTextEdit& memo, QWidget* parent = nullptr);
    ~TfrmSpellCheck() override;

    // Runs the dialog when there is a misspelt word; true when the check went
    // through to the end of the text (false: cancelled).
    static bool Execute(TVhSpellChecker& checker, QPlainTextEdit& memo, QWidget* parent = nullptr);

private:
    // Shows the session's word, or closes the dialog at the end.
    void ShowWord(bool found);

    TVhSpellCheckSession FSession;

    // Controls, each named like its member (the tests find them by name).
    QLineEdit* edtNotInDictionary = nullptr;
    QLineEdit* edtChangeTo = nullptr;
    QListWidget* lstSuggestions = nullptr;
    QPushButton* btnChange = nullptr;
    QPushButton* btnChangeAll = nullptr;
    QPushButton* btnIgnore = nullptr;
    QPushButton* btnIgnoreAll = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnCancel = nullptr;
};
