#pragma once
// Spelling of a plain-text memo (the FI comments): misspelt words marked in
// red as they are typed, common typing mistakes corrected as the word ends,
// and a spelling dialog that steps through the misspelt words.
//
//   auto* speller = new TVhSpellChecker(this);
//   speller->SetUserName(ctx.dtmAccess->UserName());   // the user's learned words
//   speller->Attach(memComments);
//   QAction* act = speller->CreateSpellCheckAction(this);  // "&Spell Check Comments", Ctrl+S
//   menuEdit->addAction(act);                               // or connect your own to CheckSpelling()
//
// The dictionary is Hunspell's American English one (en_US.aff / en_US.dic),
// found in the program's "dict" folder or the system's Hunspell folders.
// Without it the memo works as before, nothing is marked, auto-correction
// still runs and the spelling dialog says that spelling is not available.
//
// Accepted without the dictionary: the police words of PoliceVocabulary(),
// the words the user added (kept in the user's word file, see
// utSpellWords.h) and the words ignored with "Ignore All" in this run.
// Auto-correction and the dialog's changes only touch a memo that is not
// read-only.

#include "logic/fi/utSpellWords.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <memory>

class Hunspell;
class QAction;
class QPlainTextEdit;
class QTextDocument;
class TVhSpellChecker;

// The dictionary engine: Hunspell with one dictionary.
class TVhSpeller {
public:
    // `dictionaryBase`: the dictionary's files without their extension
    // (".../en_US"); empty: DefaultDictionaryBase().
    explicit TVhSpeller(const QString& dictionaryBase = QString());
    ~TVhSpeller();
    TVhSpeller(const TVhSpeller&) = delete;
    TVhSpeller& operator=(const TVhSpeller&) = delete;

    // Both files were found and loaded.
    bool Available() const { return FHunspell != nullptr; }
    QString DictionaryBase() const { return FBase; }
    // A word the dictionary knows (always true while not available).
    bool Spell(const QString& word) const;
    QStringList Suggest(const QString& word) const;
    // Known for the rest of the run (the dictionary files are not changed).
    void Add(const QString& word);

    // The first of <program folder>/dict/en_US, /usr/share/hunspell/en_US,
    // /usr/share/myspell/en_US and /usr/share/myspell/dicts/en_US whose .aff
    // and .dic files exist; /usr/share/hunspell/en_US (where the package
    // hunspell-en-us puts it) when none does.
    static QString DefaultDictionaryBase();

private:
    std::string Encode(const QString& word) const;
    QString Decode(const std::string& word) const;

    QString FBase;
    std::unique_ptr<Hunspell> FHunspell;
    bool FUtf8 = true;
};

// Marks the misspelt words of a document with a red wavy underline.
class TVhSpellHighlighter final : public QSyntaxHighlighter {
    Q_OBJECT
public:
    TVhSpellHighlighter(QTextDocument* document, TVhSpellChecker* checker);
    // The format of a misspelt word.
    static QTextCharFormat MisspeltFormat();

protected:
    void highlightBlock(const QString& text) override;

private:
    QPointer<TVhSpellChecker> FChecker;
};

class TVhSpellChecker : public QObject {
    Q_OBJECT

public:
    // `dictionaryBase`: see TVhSpeller (empty: the default dictionary).
    explicit TVhSpellChecker(QObject* parent = nullptr, const QString& dictionaryBase = QString());
    ~TVhSpellChecker() override;

    // The signed-in user whose learned words are used and added to; the
    // word file lies in `configFolder` (empty: SpellConfigFolder()).
    void SetUserName(const QString& userName, const QString& configFolder = QString());
    QString UserName() const { return FUserName; }
    QString UserWordsPath() const { return FUserWords.FilePath(); }
    const TVhUserWordList& UserWords() const { return FUserWords; }

    // Puts live spelling and auto-correction on the memo (one memo at a time;
    // attaching another one leaves the first).
    void Attach(QPlainTextEdit* memo);
    void Detach();
    QPlainTextEdit* Memo() const { return FMemo; }
    TVhSpellHighlighter* Highlighter() const { return FHighlighter; }

    // The dictionary was found.
    bool SpellingAvailable() const { return FSpeller->Available(); }
    QString DictionaryBase() const { return FSpeller->DictionaryBase(); }
    // The message of the spelling dialog when there is no dictionary.
    QString UnavailableMessage() const;

    bool LiveSpelling() const { return FLiveSpelling; }
    void SetLiveSpelling(bool on);
    bool AutoCorrect() const { return FAutoCorrect; }
    void SetAutoCorrect(bool on) { FAutoCorrect = on; }

    // A word to mark: not in the dictionary, not a police word, not learned,
    // not ignored.  False for every word while spelling is not available.
    bool IsMisspelt(const QString& word) const;
    QStringList Suggestions(const QString& word) const;
    // "Ignore All": the word is accepted for the rest of the run.
    void IgnoreAll(const QString& word);
    // "Add": the word is accepted and kept in the user's word file.  False
    // when the file could not be written.
    bool AddToDictionary(const QString& word);
    // Marks the memo again (after the accepted words changed).
    void Rehighlight();

    // An action "&Spell Check Comments" with the key Ctrl+S that runs
    // CheckSpelling(); the caller adds it to a menu or a window.
    QAction* CreateSpellCheckAction(QObject* parent);

public slots:
    // The spelling dialog over the attached memo (from its start).  Without a
    // dictionary: the message UnavailableMessage() instead.  Ends with "The
    // spelling check is complete." when the dialog went through the text.
    void CheckSpelling();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The key about to be typed ends a word: correct that word first.
    void AutoCorrectBeforeCursor();
    // A word the user added (also capitalised or in capitals, as the
    // dictionary takes its own words).
    bool IsLearned(const QString& word) const;

    std::shared_ptr<const TVhSpeller> FSpeller; // shared by every checker of the run
    QPointer<QPlainTextEdit> FMemo;
    QPointer<TVhSpellHighlighter> FHighlighter;
    QString FUserName;
    TVhUserWordList FUserWords;
    QSet<QString> FIgnored;
    bool FLiveSpelling = true;
    bool FAutoCorrect = true;
};
