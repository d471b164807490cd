/*
 * Provides the text-side parts of spell checking: splitting text into words, finding the word
 * before a position, applying case-aware auto-correction, the police vocabulary, and the per-user
 * learned-word file. SpellUserFileBaseName cleans a user name into a file name. TVhUserWordList
 * keeps the words in a list that preserves order and in a set for look-up. Load reads the file,
 * and Add appends a word and rewrites the whole file through Save.
 */
#include "logic/fi/utSpellWords.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

namespace {

bool IsWordLetter(QChar c) {
    // Non-spacing marks count as letters, so a letter followed by a combining accent stays one
    // word.
    return c.isLetter() || c.category() == QChar::Mark_NonSpacing;
}

bool IsApostrophe(QChar c) {
    // Both the ASCII apostrophe and the typographic right single quotation mark (U+2019) are
    // accepted.
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

} // namespace

QList<TSpellWord> SpellWords(const QString& text) {
    QList<TSpellWord> out;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        // A run starts only at a letter or digit, never at an apostrophe, so a leading apostrophe
        // is never part of a word.
        if (!IsWordLetter(text[i]) && !text[i].isDigit()) {
            ++i;
            continue;
        }
        // A run of letters, digits and inner apostrophes.
        const int start = i;
        bool hasDigit = false;
        while (i < n) {
            const QChar c = text[i];
            if (IsWordLetter(c)) {
                ++i;
            } else if (c.isDigit()) {
                hasDigit = true;
                ++i;
            } else if (IsApostrophe(c) && i + 1 < n && IsWordLetter(text[i + 1]) && i > start) {
                ++i;
            } else {
                break;
            }
        }
        // A digit anywhere drops the whole run: "4th" and "A12B" give no word, but the scan still
        // moves past them.
        if (!hasDigit)
            out.append({start, i - start, text.mid(start, i - start)});
    }
    return out;
}

TSpellWord SpellWordBefore(const QString& text, int pos) {
    // A pos out of range, or one that does not follow a letter (a space, digit or apostrophe),
    // gives the empty word.
    if (pos <= 0 || pos > text.size() || !IsWordLetter(text[pos - 1]))
        return {};
    // Only text.left(pos) is split, so letters after pos are ignored: in "hello" at pos 3 the
    // result is "hel". A run containing a digit gives no word and therefore an empty result.
    for (const TSpellWord& w : SpellWords(text.left(pos))) {
        if (w.Start + w.Length == pos)
            return w;
    }
    return {};
}

const QList<QPair<QString, QString>>& AutoCorrectEntries() {
    static const QList<QPair<QString, QString>> entries{
        {"accross", "across"},
        {"adn", "and"},
        {"agressive", "aggressive"},
        {"alot", "a lot"},
        {"arguement", "argument"},
        {"becuase", "because"},
        {"beleive", "believe"},
        {"comming", "coming"},
        {"definately", "definitely"},
        {"dont", "don't"},
        {"enviroment", "environment"},
        {"fo", "of"},
        {"freind", "friend"},
        {"hte", "the"},
        {"inforamtion", "information"},
        {"liscense", "license"},
        {"nieghbor", "neighbor"},
        {"occured", "occurred"},
        {"offcier", "officer"},
        {"passanger", "passenger"},
        {"recieve", "receive"},
        {"recieved", "received"},
        {"seperate", "separate"},
        {"stoped", "stopped"},
        {"susepct", "suspect"},
        {"suspcet", "suspect"},
        {"suspicous", "suspicious"},
        {"taht", "that"},
        {"teh", "the"},
        {"thier", "their"},
        {"untill", "until"},
        {"vehical", "vehicle"},
        {"vehicel", "vehicle"},
        {"vehilce", "vehicle"},
        {"waht", "what"},
        {"wich", "which"},
        {"wiht", "with"},
        {"witnes", "witness"},
    };
    return entries;
}

QString AutoCorrection(const QString& word) {
    // Built once. Pairs whose two sides are equal are skipped, and a repeated key would keep the
    // later correction because insert replaces.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> h;
        for (const auto& e : AutoCorrectEntries())
            if (e.first != e.second)
                h.insert(e.first, e.second);
        return h;
    }();
    // The table's keys are lower case, so the look-up ignores the word's case. An empty word finds
    // nothing and returns before at(0) is read.
    const QString lower = word.toLower();
    const auto it = table.constFind(lower);
    if (it == table.constEnd())
        return {};
    const QString& fix = *it;
    // Follow the word's letter case: all upper, first upper, or as listed.
    if (word.size() > 1 && word == word.toUpper())
        return fix.toUpper();
    if (word.at(0).isUpper())
        return fix.left(1).toUpper() + fix.mid(1);
    return fix;
}

const QStringList& PoliceVocabulary() {
    static const QStringList words{
        "AKA", "APB",  "BOLO",  "CAD", "DL",   "DOA",  "DOB",   "DUI",        "DWI",       "FI",
        "FTA", "GOA",  "LKA",   "MNI", "NCIC", "NFD",  "OCA",   "POI",        "SSN",       "UTL",
        "VIN", "perp", "perps", "vic", "vics", "susp", "unsub", "Mirandized", "Mirandize",
    };
    return words;
}

QString SpellUserFileBaseName(const QString& userName) {
    QString out;
    out.reserve(userName.size());
    bool dropped = false;
    // Only ASCII letters, digits, '.', '_' and '-' survive: "a/b" gives "ab" and marks the name as
    // changed.
    for (const QChar c : userName) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                          u == '.' || u == '_' || u == '-';
        if (keep)
            out.append(c);
        else
            dropped = true;
    }
    // Cutting counts as dropping, so two names that share their first 64 characters still get
    // different hash suffixes.
    if (out.size() > kSpellUserNameMax) {
        out.truncate(kSpellUserNameMax);
        dropped = true;
    }
    // A name with no kept characters gives "user", followed by the hash suffix whenever anything
    // was dropped.
    if (out.isEmpty())
        out = QStringLiteral("user");
    // Two names that differ only in what was dropped get files of their own.
    if (dropped) {
        // The hash is taken over the whole original UTF-8 name, not the cleaned one; the first 8
        // hex digits form the suffix.
        const QByteArray digest =
            QCryptographicHash::hash(userName.toUtf8(), QCryptographicHash::Sha256).toHex().left(8);
        out += QLatin1Char('-') + QString::fromLatin1(digest);
    }
    return out;
}

QString SpellUserWordsFileName(const QString& userName) {
    return SpellUserFileBaseName(userName) + QStringLiteral("_sp.adl");
}

QString SpellConfigFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

bool EnsureSpellConfigFolder(const QString& folder) {
    // An empty folder is refused. Save always passes a non-empty absolute path.
    if (folder.isEmpty())
        return false;
    QDir dir(folder);
    // An existing folder is accepted as it is; its permissions are not changed.
    if (dir.exists())
        return true;
    // mkpath also makes missing parent folders, but owner-only permissions are set only on the
    // last folder.
    if (!dir.mkpath(QStringLiteral(".")))
        return false;
    return QFile::setPermissions(dir.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// ---------------------------------------------------------------------------

TVhUserWordList::TVhUserWordList(const QString& folder, const QString& userName)
    : FFilePath(QDir(folder).filePath(SpellUserWordsFileName(userName))) {
    // A default-constructed list has an empty path, so Load does nothing and Save returns false.
    Load();
}

void TVhUserWordList::Load() {
    // Cleared first, so a missing or unreadable file leaves an empty list rather than the old
    // words.
    FWords.clear();
    FIndex.clear();
    if (FFilePath.isEmpty())
        return;
    QFile f(FFilePath);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString word = in.readLine().trimmed();
        // Blank lines and repeats are skipped; the first occurrence keeps its place in the order.
        if (!word.isEmpty() && !FIndex.contains(word)) {
            FWords.append(word);
            FIndex.insert(word);
        }
    }
}

bool TVhUserWordList::Add(const QString& word) {
    const QString w = word.trimmed();
    // A blank word counts as success and writes nothing.
    if (w.isEmpty())
        return true;
    if (!FIndex.contains(w)) {
        FWords.append(w);
        FIndex.insert(w);
    }
    // The file is rewritten even when the word was already known. On failure the word stays in
    // memory for this run.
    return Save();
}

bool TVhUserWordList::Save() const {
    if (FFilePath.isEmpty())
        return false;
    if (!EnsureSpellConfigFolder(QFileInfo(FFilePath).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile f(FFilePath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // Private from the first byte: the new file is made 0600 before it is filled.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QTextStream out(&f);
    out.setEncoding(QStringConverter::Utf8);
    for (const QString& w : FWords)
        out << w << '\n';
    out.flush();
    if (!f.commit())
        return false;
    // Set again on the final path after commit, since the committed file is what remains.
    return QFile::setPermissions(FFilePath, QFile::ReadOwner | QFile::WriteOwner);
}
