/*
 * Walks the misspelt words of a plain-text editor one at a time in a modal "Spelling" dialog.
 * TVhSpellCheckSession keeps FPos, where the next search starts, along with the current word, its
 * start and a map of Change All replacements. Each action moves FPos past the current word and
 * then calls Next. Next applies any Change All replacement it meets and stops at the next word the
 * checker rejects, selecting it in the editor. TfrmSpellCheck feeds each action's result into
 * ShowWord, which either fills the dialog or accepts it once no misspelt word remains.
 */
#include "ui/fi/fmSpellCheck.h"

#include "core/utUserPrompts.h"
#include "ui/fi/uiSpelling.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------
// TVhSpellCheckSession

TVhSpellCheckSession::TVhSpellCheckSession(TVhSpellChecker& checker, QPlainTextEdit& memo)
    : FChecker(checker), FMemo(&memo) {}

bool TVhSpellCheckSession::CanChange() const {
    // Changes need an editor that still exists and is not read-only.
    return FMemo && !FMemo->isReadOnly();
}

QStringList TVhSpellCheckSession::Suggestions() const {
    return FWord.isEmpty() ? QStringList() : FChecker.Suggestions(FWord);
}

bool TVhSpellCheckSession::Next() {
    FWord.clear();
    // FStart of -1 together with an empty FWord means there is no current word.
    FStart = -1;
    if (!FMemo) {
        FAtEnd = true;
        return false;
    }
    // The words are found in the whole text so that positions are document positions.
    while (true) {
        // The text is read again on every pass because a replacement shifts the positions of all
        // later words.
        const QString text = FMemo->toPlainText();
        bool replaced = false;
        for (const TSpellWord& w : SpellWords(text)) {
            // Words before FPos are already handled. For example, after "teh" at position 10 is
            // changed to "the", FPos is 13 and the search resumes after the new word.
            if (w.Start < FPos)
                continue;
            const auto it = FChangeAll.constFind(w.Text);
            // Change All words are replaced before the spelling test, so they are never offered
            // again. This happens only while the editor can be changed.
            if (it != FChangeAll.constEnd() && CanChange()) {
                Replace(w.Start, w.Length, *it);
                // FPos moves just past the replacement. For example, "recieve" at 20 replaced by
                // "receive" gives FPos 27.
                FPos = w.Start + int(it->size());
                replaced = true;
                break; // the text changed: find the words again
            }
            if (FChecker.IsMisspelt(w.Text)) {
                FStart = w.Start;
                FWord = w.Text;
                // FPos stays at the word's start, so calling Next again without an action finds
                // the same word.
                FPos = w.Start;
                // Show where the word is.
                QTextCursor c = FMemo->textCursor();
                c.setPosition(w.Start);
                c.setPosition(w.Start + w.Length, QTextCursor::KeepAnchor);
                FMemo->setTextCursor(c);
                return true;
            }
        }
        // The search is repeated only while a pass made a replacement; a pass with none has
        // reached the end of the text.
        if (!replaced)
            break;
    }
    FAtEnd = true;
    return false;
}

void TVhSpellCheckSession::Replace(int start, int length, const QString& replacement) {
    // Uses a separate cursor on the document, so the editor's selection is not set to the replaced
    // text.
    QTextCursor c(FMemo->document());
    c.setPosition(start);
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    c.insertText(replacement);
}

bool TVhSpellCheckSession::Change(const QString& replacement) {
    // With no current word there is nothing to replace, so the search simply continues.
    if (FWord.isEmpty())
        return Next();
    // When the editor cannot be changed, or the replacement equals the word, the text is left
    // alone and the search only skips the word.
    if (CanChange() && replacement != FWord) {
        Replace(FStart, int(FWord.size()), replacement);
        FPos = FStart + int(replacement.size());
    } else {
        FPos = FStart + int(FWord.size());
    }
    return Next();
}

bool TVhSpellCheckSession::ChangeAll(const QString& replacement) {
    if (FWord.isEmpty())
        return Next();
    // The pair is remembered only when it would change the text; Change then handles the current
    // occurrence.
    if (CanChange() && replacement != FWord)
        FChangeAll.insert(FWord, replacement);
    return Change(replacement);
}

bool TVhSpellCheckSession::Ignore() {
    if (!FWord.isEmpty())
        FPos = FStart + int(FWord.size());
    return Next();
}

bool TVhSpellCheckSession::IgnoreAll() {
    if (!FWord.isEmpty()) {
        // The word goes into the checker's ignore list, so it is skipped for the rest of this
        // session as well.
        FChecker.IgnoreAll(FWord);
        FPos = FStart + int(FWord.size());
    }
    return Next();
}

bool TVhSpellCheckSession::Add() {
    if (!FWord.isEmpty()) {
        const QString word = FWord;
        // When saving fails, the error is shown but the session still moves past the word.
        if (!FChecker.AddToDictionary(word))
            ShowError(QStringLiteral("The word \"%1\" could not be saved in the file %2.")
                          .arg(word, FChecker.UserWordsPath()));
        FPos = FStart + int(word.size());
    }
    return Next();
}

// ---------------------------------------------------------------------------
// TfrmSpellCheck

TfrmSpellCheck::TfrmSpellCheck(TVhSpellChecker& checker, QPlainTextEdit& memo, QWidget* parent)
    : TKorThemeForm(parent), FSession(checker, memo) {
    setObjectName(QStringLiteral("frmSpellCheck"));
    setWindowTitle(QStringLiteral("Spelling"));
    // Removes the context-help button from the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* grid = new QGridLayout(this);
    auto* lblNot = new QLabel(QStringLiteral("Not in dictionary:"), this);
    edtNotInDictionary = new QLineEdit(this);
    edtNotInDictionary->setObjectName(QStringLiteral("edtNotInDictionary"));
    edtNotInDictionary->setReadOnly(true);
    auto* lblChange = new QLabel(QStringLiteral("Change to:"), this);
    edtChangeTo = new QLineEdit(this);
    edtChangeTo->setObjectName(QStringLiteral("edtChangeTo"));
    lblChange->setBuddy(edtChangeTo);
    auto* lblSuggestions = new QLabel(QStringLiteral("Suggestions:"), this);
    lstSuggestions = new QListWidget(this);
    lstSuggestions->setObjectName(QStringLiteral("lstSuggestions"));
    lblSuggestions->setBuddy(lstSuggestions);

    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    btnIgnore = button(QStringLiteral("&Ignore"), "btnIgnore");
    btnIgnoreAll = button(QStringLiteral("I&gnore All"), "btnIgnoreAll");
    btnAdd = button(QStringLiteral("&Add"), "btnAdd");
    btnChange = button(QStringLiteral("&Change"), "btnChange");
    btnChangeAll = button(QStringLiteral("Change A&ll"), "btnChangeAll");
    btnCancel = button(QStringLiteral("Cancel"), "btnCancel");
    // Change is the default button and every other button has auto-default off, so Enter means
    // Change.
    btnChange->setDefault(true);

    grid->addWidget(lblNot, 0, 0);
    grid->addWidget(edtNotInDictionary, 0, 1);
    grid->addWidget(lblChange, 1, 0);
    grid->addWidget(edtChangeTo, 1, 1);
    grid->addWidget(lblSuggestions, 2, 0, Qt::AlignTop);
    grid->addWidget(lstSuggestions, 2, 1);
    auto* col = new QVBoxLayout();
    for (QPushButton* b : {btnIgnore, btnIgnoreAll, btnAdd, btnChange, btnChangeAll, btnCancel})
        col->addWidget(b);
    col->addStretch(1);
    grid->addLayout(col, 0, 2, 3, 1);

    // A read-only editor disables only the change controls; Ignore, Ignore All and Add still work.
    const bool canChange = FSession.CanChange();
    btnChange->setEnabled(canChange);
    btnChangeAll->setEnabled(canChange);
    edtChangeTo->setEnabled(canChange);

    connect(lstSuggestions, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        // Empty text, as when the list is cleared, leaves the Change to edit as it is.
        if (!text.isEmpty())
            edtChangeTo->setText(text);
    });
    connect(lstSuggestions, &QListWidget::itemDoubleClicked, this, [this] {
        // A double-click replaces the word only when Change is enabled.
        if (btnChange->isEnabled())
            btnChange->click();
    });
    connect(btnChange, &QPushButton::clicked, this,
            [this] { ShowWord(FSession.Change(edtChangeTo->text())); });
    connect(btnChangeAll, &QPushButton::clicked, this,
            [this] { ShowWord(FSession.ChangeAll(edtChangeTo->text())); });
    connect(btnIgnore, &QPushButton::clicked, this, [this] { ShowWord(FSession.Ignore()); });
    connect(btnIgnoreAll, &QPushButton::clicked, this, [this] { ShowWord(FSession.IgnoreAll()); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { ShowWord(FSession.Add()); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSpellCheck::~TfrmSpellCheck() = default;

void TfrmSpellCheck::ShowWord(bool found) {
    if (!found) {
        // When no misspelt word is left, the dialog closes as accepted, so Execute returns true.
        accept();
        return;
    }
    edtNotInDictionary->setText(FSession.Word());
    const QStringList suggestions = FSession.Suggestions();
    lstSuggestions->clear();
    lstSuggestions->addItems(suggestions);
    // Selecting row 0 fires currentTextChanged, which copies the first suggestion into Change to;
    // with no suggestions the word itself is offered.
    if (!suggestions.isEmpty())
        lstSuggestions->setCurrentRow(0);
    else
        edtChangeTo->setText(FSession.Word());
    if (edtChangeTo->isEnabled())
        edtChangeTo->setFocus();
    else
        btnIgnore->setFocus();
}

bool TfrmSpellCheck::Execute(TVhSpellChecker& checker, QPlainTextEdit& memo, QWidget* parent) {
    TfrmSpellCheck frm(checker, memo, parent);
    // When nothing is misspelt the dialog is never shown and the result is true; false comes only
    // from Cancel, Esc or the close box.
    if (!frm.FSession.Next())
        return true; // nothing misspelt
    frm.ShowWord(true);
    return frm.exec() == QDialog::Accepted;
}
