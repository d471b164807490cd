#pragma once
// Spelling support that needs neither widgets nor the dictionary engine:
// the words of a text, the auto-correct table, the words of police reports
// accepted from the start, and the per-user list of learned words.
//
// The learned words of a user are kept in the user's configuration folder,
// in a file named by the user name followed by "_sp.adl".  The file name keeps
// only the letters, digits, '.', '_' and '-' of the user name, so a name can
// never lead outside that folder.  The folder is made with mode 0700, the file
// is written with mode 0600, one word a line (UTF-8).

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// One word of a text: position and length in the text.
struct TSpellWord {
    int Start = 0;
    int Length = 0;
    QString Text;
};

// The words of a text: runs of letters, with apostrophes inside a word kept
// ("don't"); a run that touches a digit ("4th", "A12B") is not a word to
// check and is left out.  Leading and trailing apostrophes are not part of
// the word.
QList<TSpellWord> SpellWords(const QString& text);
// The word that ends exactly at `pos` (the character before `pos` is its
// last letter), or an empty word.
TSpellWord SpellWordBefore(const QString& text, int pos);

// The correction of a word often mistyped ("teh" -> "the"), or empty.  The
// look-up ignores letter case; the correction follows the word's case
// ("Teh" -> "The", "TEH" -> "THE").
QString AutoCorrection(const QString& word);
// The auto-correct table (mistyped word in lower case, correction).
const QList<QPair<QString, QString>>& AutoCorrectEntries();

// Words of police reports accepted without the dictionary ("DOB", "FI",
// "perp", ...).
const QStringList& PoliceVocabulary();

// The user-name part of a file name: the letters, digits, '.', '_' and '-'
// of the name (ASCII), other characters dropped, at most kSpellUserNameMax of
// them kept; "user" when nothing is left.  When anything was dropped or cut,
// '-' and the first 8 hex digits of the name's SHA-256 follow, so that
// "a/b" and "ab" (or two long names alike at the start) keep apart.
inline constexpr int kSpellUserNameMax = 64;
QString SpellUserFileBaseName(const QString& userName);
// "<cleaned user name>_sp.adl".
QString SpellUserWordsFileName(const QString& userName);
// The folder of the spelling files: the user's configuration folder.
QString SpellConfigFolder();
// Makes the folder (mode 0700) when it does not exist; false when it cannot.
bool EnsureSpellConfigFolder(const QString& folder);

// The learned words of one user.
class TVhUserWordList {
public:
    TVhUserWordList() = default;
    // The list kept in `folder` for `userName`; reads the file when it exists.
    TVhUserWordList(const QString& folder, const QString& userName);

    QString FilePath() const { return FFilePath; }
    const QStringList& Words() const { return FWords; }
    bool Contains(const QString& word) const { return FIndex.contains(word); }
    // Adds a word (not yet there) and writes the file; false when the file
    // could not be written (the word stays known for this run).
    bool Add(const QString& word);
    // Reads the file again (missing file: no words).
    void Load();
    // Writes the file (folder 0700, file 0600).  False on failure.
    bool Save() const;

private:
    QString FFilePath;
    QStringList FWords;
    QSet<QString> FIndex;
};
