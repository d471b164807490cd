/*
 * Spell checking for a plain-text memo. TVhSpeller wraps one Hunspell dictionary, and
 * SharedSpeller loads it once per dictionary base, adds the police vocabulary and shares it with
 * every checker. TVhSpellChecker keeps its own ignored words and the user's learned words on top
 * of that speller, and IsMisspelt is the one question the highlighter asks for each word of a
 * block. Attach installs the checker as the memo's event filter and creates a highlighter over the
 * memo's document; Detach undoes both, and the destructor calls it. Changes to the accepted words
 * or to live spelling show through Rehighlight, and keys that end a word correct the word just
 * before the cursor.
 */
#include "ui/fi/uiSpelling.h"

#include "core/utUserPrompts.h"
#include "ui/fi/fmSpellCheck.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QMutex>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <hunspell/hunspell.hxx>

// ---------------------------------------------------------------------------
// TVhSpeller

QString TVhSpeller::DefaultDictionaryBase() {
    // Order matters: the program's own dict folder is tried before the system folders, so a
    // bundled dictionary wins over an installed one.
    const QStringList candidates{
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("dict/en_US")),
        QStringLiteral("/usr/share/hunspell/en_US"),
        QStringLiteral("/usr/share/myspell/en_US"),
        QStringLiteral("/usr/share/myspell/dicts/en_US"),
    };
    for (const QString& base : candidates) {
        // Both files must exist; a folder holding only one of them is skipped.
        if (QFileInfo::exists(base + QStringLiteral(".aff")) &&
            QFileInfo::exists(base + QStringLiteral(".dic")))
            return base;
    }
    // Where the system package puts it, so the message names the usual place.
    return candidates.at(1);
}

// When either file is missing FHunspell stays null, so Available() is false and Spell accepts
// every word; the base is still kept for UnavailableMessage.
TVhSpeller::TVhSpeller(const QString& dictionaryBase)
    : FBase(dictionaryBase.isEmpty() ? DefaultDictionaryBase() : dictionaryBase) {
    const QString aff = FBase + QStringLiteral(".aff");
    const QString dic = FBase + QStringLiteral(".dic");
    if (!QFileInfo(aff).isFile() || !QFileInfo(dic).isFile())
        return;
    // QFile::encodeName gives the paths as 8-bit strings for the file system, the form Hunspell's
    // constructor takes.
    FHunspell =
        std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
    // An empty encoding counts as UTF-8; any name other than UTF-8 or UTF8 switches Encode and
    // Decode to Latin-1.
    const QString encoding = QString::fromStdString(FHunspell->get_dict_encoding()).toUpper();
    FUtf8 = encoding.isEmpty() || encoding == QLatin1String("UTF-8") || encoding == QLatin1String("UTF8");
}

// Defined here, where Hunspell is a complete type, as destroying the unique_ptr requires.
TVhSpeller::~TVhSpeller() = default;

std::string TVhSpeller::Encode(const QString& word) const {
    if (FUtf8)
        return word.toStdString();
    // The other dictionaries of this kind are Latin-1.
    return word.toLatin1().toStdString();
}

QString TVhSpeller::Decode(const std::string& word) const {
    return FUtf8 ? QString::fromStdString(word) : QString::fromLatin1(word.data(), qsizetype(word.size()));
}

bool TVhSpeller::Spell(const QString& word) const {
    if (!FHunspell)
        return true;
    // A straight apostrophe and a typographic one are the same to the reader.
    QString w = word;
    // U+2019 becomes the ASCII apostrophe before the lookup, so "don’t" is checked as "don't".
    w.replace(QChar(0x2019), QLatin1Char('\''));
    return FHunspell->spell(Encode(w));
}

QStringList TVhSpeller::Suggest(const QString& word) const {
    QStringList out;
    if (!FHunspell)
        return out;
    // Suggestions come back in the dictionary's encoding and are decoded the same way; without a
    // dictionary the list is empty.
    for (const std::string& s : FHunspell->suggest(Encode(word)))
        out << Decode(s);
    return out;
}

void TVhSpeller::Add(const QString& word) {
    // Empty words are dropped; the word is added only to the dictionary held in memory.
    if (FHunspell && !word.isEmpty())
        FHunspell->add(Encode(word));
}

// ---------------------------------------------------------------------------
// TVhSpellHighlighter

TVhSpellHighlighter::TVhSpellHighlighter(QTextDocument* document, TVhSpellChecker* checker)
    : QSyntaxHighlighter(document), FChecker(checker) {}

// Red text as well as a red wavy underline, so the mark shows even where underlines are hard to
// see.
QTextCharFormat TVhSpellHighlighter::MisspeltFormat() {
    QTextCharFormat f;
    f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    f.setUnderlineColor(Qt::red);
    f.setForeground(Qt::red);
    return f;
}

void TVhSpellHighlighter::highlightBlock(const QString& text) {
    // FChecker is a QPointer, so a destroyed checker reads null here; with live spelling off or no
    // dictionary the block is left unmarked.
    if (!FChecker || !FChecker->LiveSpelling() || !FChecker->SpellingAvailable())
        return;
    const QTextCharFormat format = MisspeltFormat();
    // SpellWords gives block-relative starts and lengths, the positions setFormat takes.
    for (const TSpellWord& w : SpellWords(text)) {
        if (FChecker->IsMisspelt(w.Text))
            setFormat(w.Start, w.Length, format);
    }
}

// ---------------------------------------------------------------------------
// TVhSpellChecker

namespace {

// The dictionary with the police words, loaded once per run for each
// dictionary: loading takes tens of milliseconds and every record window
// has a checker.  It is not changed afterwards; learned and ignored words
// are each checker's own.
std::shared_ptr<const TVhSpeller> SharedSpeller(const QString& dictionaryBase) {
    // Function-local statics, built on first use; the lock makes the lookup and the loading of a
    // new base one step.
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const TVhSpeller>> spellers;
    // The key is the resolved base, so an empty base and the default path share one speller.
    const QString base = dictionaryBase.isEmpty() ? TVhSpeller::DefaultDictionaryBase() : dictionaryBase;
    const QMutexLocker lock(&mutex);
    // operator[] inserts a null entry for a new base, filled below under the same lock, so each
    // base is loaded at most once.
    std::shared_ptr<const TVhSpeller>& speller = spellers[base];
    if (!speller) {
        auto loaded = std::make_shared<TVhSpeller>(base);
        // The police words are added before the speller is stored as const; nothing changes it
        // afterwards.
        for (const QString& w : PoliceVocabulary())
            loaded->Add(w);
        speller = std::move(loaded);
    }
    return speller;
}

} // namespace

TVhSpellChecker::TVhSpellChecker(QObject* parent, const QString& dictionaryBase)
    : QObject(parent), FSpeller(SharedSpeller(dictionaryBase)) {}

TVhSpellChecker::~TVhSpellChecker() {
    // Takes the filter and the highlighter off the memo, which may outlive the checker.
    Detach();
}

void TVhSpellChecker::SetUserName(const QString& userName, const QString& configFolder) {
    // Only this user's learned words are known from now on.
    FUserName = userName;
    const QString folder = configFolder.isEmpty() ? SpellConfigFolder() : configFolder;
    // The folder is made sure of before the word list is built on it.
    EnsureSpellConfigFolder(folder);
    FUserWords = TVhUserWordList(folder, userName);
    // The marks depend on the learned words, so the memo is marked again.
    Rehighlight();
}

bool TVhSpellChecker::IsLearned(const QString& word) const {
    if (FUserWords.Contains(word))
        return true;
    // As the dictionary takes its own words: a learned word also at the
    // start of a sentence (capitalised) and written in capitals.
    const QString lower = word.toLower();
    // A capitalised word matches its learned lower-case form: "Taser" is accepted when "taser" was
    // learned. Single letters are left out.
    if (word.size() > 1 && word == word.left(1).toUpper() + lower.mid(1) && FUserWords.Contains(lower))
        return true;
    // All capitals, and not a caseless word (word != lower): "TASER" matches any learned word
    // whose capitals equal it, such as "Taser" or "taser".
    if (word == word.toUpper() && word != lower) {
        for (const QString& w : FUserWords.Words())
            if (w.toUpper() == word)
                return true;
    }
    return false;
}

QString TVhSpellChecker::UnavailableMessage() const {
    const QString base = FSpeller->DictionaryBase();
    return QStringLiteral("Spell checking is not available: the American English dictionary was not found "
                          "(%1.aff and %1.dic). Install the package hunspell-en-us.")
        .arg(QDir::toNativeSeparators(base));
}

void TVhSpellChecker::Attach(QPlainTextEdit* memo) {
    // Attaching the same memo again keeps the existing highlighter instead of building a new one.
    if (memo == FMemo)
        return;
    // The previous memo is left first, so only one memo is watched.
    Detach();
    FMemo = memo;
    if (!memo)
        return;
    memo->installEventFilter(this);
    // QSyntaxHighlighter's constructor makes the document its parent, so the document's
    // destruction deletes it and the QPointer then reads null.
    FHighlighter = new TVhSpellHighlighter(memo->document(), this);
}

void TVhSpellChecker::Detach() {
    if (FHighlighter) {
        // Taken off the document before it is deleted.
        FHighlighter->setDocument(nullptr);
        delete FHighlighter.data();
    }
    FHighlighter = nullptr;
    // FMemo is a QPointer and is already null when the memo was destroyed.
    if (FMemo)
        FMemo->removeEventFilter(this);
    FMemo = nullptr;
}

void TVhSpellChecker::SetLiveSpelling(bool on) {
    // No rehighlight when the setting does not change.
    if (FLiveSpelling == on)
        return;
    FLiveSpelling = on;
    Rehighlight();
}

bool TVhSpellChecker::IsMisspelt(const QString& word) const {
    // Ignored and learned words are looked up before Hunspell is asked.
    if (!FSpeller->Available() || word.isEmpty())
        return false;
    if (FIgnored.contains(word) || IsLearned(word))
        return false;
    return !FSpeller->Spell(word);
}

QStringList TVhSpellChecker::Suggestions(const QString& word) const {
    return FSpeller->Suggest(word);
}

void TVhSpellChecker::IgnoreAll(const QString& word) {
    FIgnored.insert(word);
    Rehighlight();
}

bool TVhSpellChecker::AddToDictionary(const QString& word) {
    const bool saved = FUserWords.Add(word);
    // The memo is marked again whether or not the word file was written.
    Rehighlight();
    return saved;
}

void TVhSpellChecker::Rehighlight() {
    if (FHighlighter)
        FHighlighter->rehighlight();
}

QAction* TVhSpellChecker::CreateSpellCheckAction(QObject* parent) {
    auto* act = new QAction(QStringLiteral("&Spell Check Comments"), parent);
    act->setObjectName(QStringLiteral("actSpellCheck"));
    act->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(act, &QAction::triggered, this, &TVhSpellChecker::CheckSpelling);
    return act;
}

void TVhSpellChecker::CheckSpelling() {
    if (!FMemo)
        return;
    if (!SpellingAvailable()) {
        UserPrompts().MessageDlg(UnavailableMessage(), TMsgDlgType::mtInformation, mbOK);
        return;
    }
    // The dialog is parented to the memo's window; a true result means it went through the text.
    if (TfrmSpellCheck::Execute(*this, *FMemo, FMemo->window()))
        UserPrompts().MessageDlg(QStringLiteral("The spelling check is complete."),
                                 TMsgDlgType::mtInformation, mbOK);
}

bool TVhSpellChecker::eventFilter(QObject* watched, QEvent* event) {
    // The type first: FMemo is also asked about while it is being destroyed
    // (no longer a QPlainTextEdit then), never with a key press.
    if (event->type() == QEvent::KeyPress && watched == FMemo && FAutoCorrect) {
        // Safe cast: the event type was checked as a key press.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        // A word ends on Return, Enter, Tab, or one typed space or punctuation character other
        // than an apostrophe (straight or typographic) or a hyphen, so "don't" and "well-known"
        // are corrected only when whole.
        const bool endsWord =
            key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab ||
            (typed.size() == 1 && (typed[0].isSpace() || typed[0].isPunct()) &&
             typed[0] != QLatin1Char('\'') && typed[0] != QChar(0x2019) && typed[0] != QLatin1Char('-'));
        // Shortcuts with Ctrl, Alt or Meta correct nothing.
        if (endsWord && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            AutoCorrectBeforeCursor();
    }
    // The key is never consumed: the correction runs before the memo inserts the typed character.
    return QObject::eventFilter(watched, event);
}

void TVhSpellChecker::AutoCorrectBeforeCursor() {
    if (!FMemo || FMemo->isReadOnly())
        return;
    QTextCursor cursor = FMemo->textCursor();
    // With a selection the key replaces the selected text, so nothing is corrected.
    if (cursor.hasSelection())
        return;
    const QTextBlock block = cursor.block();
    // Block-relative, as SpellWordBefore works on the block's own text.
    const int posInBlock = cursor.position() - block.position();
    const TSpellWord word = SpellWordBefore(block.text(), posInBlock);
    // No word right before the cursor.
    if (word.Length == 0)
        return;
    const QString fix = AutoCorrection(word.Text);
    // An empty result means the word has no correction.
    if (fix.isEmpty())
        return;
    // A separate cursor on the document selects and replaces the word: with "teh" at block offsets
    // 4 to 7 and the cursor at 7, offsets 4 to 7 are replaced by the fix.
    QTextCursor c(FMemo->document());
    c.setPosition(block.position() + word.Start);
    c.setPosition(block.position() + word.Start + word.Length, QTextCursor::KeepAnchor);
    c.insertText(fix);
}
