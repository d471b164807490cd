// Spelling of the comments memo: misspelt words marked in red as they are
// typed, auto-correction as a word ends, the spelling dialog (suggestions,
// Change, Ignore, Ignore All, Add), the learned words of a user kept in a
// file whose name is made safe from the user name and read again in the next
// run, and a missing dictionary.
#include "core/utScriptedPrompts.h"
#include "logic/fi/utSpellWords.h"
#include "support/tsModalDriver.h"
#include "ui/fi/fmSpellCheck.h"
#include "ui/fi/tsFIWidgets.h"
#include "ui/fi/uiSpelling.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

namespace {

// The words of the memo's text that the highlighter marks now.
QStringList MarkedWords(QPlainTextEdit& memo) {
    // Collects, block by block in document order, the text covered by each format range that is
    // both pure red and wave-underlined, so the result lists marked words in the order they
    // appear. For example, "Subjct stopped.\nHe was nervus." gives "Subjct" from the first block
    // and "nervus" from the second.
    QStringList out;
    for (QTextBlock b = memo.document()->begin(); b.isValid(); b = b.next()) {
        // The layout's format ranges are where highlighter formats live; their start and length
        // count from the start of the block, not from the start of the document, hence the mid on
        // the block's own text.
        for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
            // The colour must equal Qt::red exactly, and the underline must be wavy; a range with
            // another shade or a straight underline is not counted as a marked word.
            if (r.format.foreground().color() == QColor(Qt::red) &&
                r.format.underlineStyle() == QTextCharFormat::WaveUnderline)
                out << b.text().mid(r.start, r.length);
        }
    }
    // Empty when nothing is marked, which is what the tests compare against QStringList{}.
    return out;
}

} // namespace

// Each test gets a fresh temporary folder, memo and checker from init, and cleanup tears them
// down, so no learned words or marks carry over from one test to the next.
class TestSpelling : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dictionaryIsFound();
    void marksMisspeltWordsInRed_data();
    void marksMisspeltWordsInRed();
    void marksAsYouType();
    void autoCorrection_data();
    void autoCorrection();
    void noAutoCorrectionInAReadOnlyMemo();
    void dialogChangeIgnoreAndAdd();
    void dialogIgnoreAllAndChangeAll();
    void dialogOnAReadOnlyMemoOnlySteps();
    void dialogWithNothingMisspelt();
    void userFileNameIsCleaned_data();
    void userFileNameIsCleaned();
    void learnedWordsAreKeptAcrossRuns();
    void learnedWordsBelongToTheirUser();
    void learnedWordsInOtherLetterCases_data();
    void learnedWordsInOtherLetterCases();
    void unwritableWordFileIsReported();
    void missingDictionary();

private:
    // The folder that holds the default user's learned-words file; it is deleted with the object,
    // so each test starts with no file.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TScriptedPrompts> prompts;
    std::unique_ptr<QPlainTextEdit> memo;
    // Attached to memo in init; several tests also build checkers of their own to play the part of
    // a second window or a later run.
    std::unique_ptr<TVhSpellChecker> speller;
};

void TestSpelling::initTestCase() {
    // Qt's test mode makes QStandardPaths return test locations for the whole run, keeping the
    // real user's standard folders out of the tests.
    QStandardPaths::setTestModeEnabled(true);
}

void TestSpelling::init() {
    // A new temporary folder per test, so a word added in one test cannot make a word pass in
    // another.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    prompts = std::make_unique<TScriptedPrompts>();
    memo = std::make_unique<QPlainTextEdit>();
    speller = std::make_unique<TVhSpellChecker>();
    // The user name and folder are set before Attach, so the memo is checked with that user's
    // words from the start.
    speller->SetUserName(QStringLiteral("jdoe"), dir->path());
    speller->Attach(memo.get());
    // Shown so that setFocus and the simulated key presses in the typing tests reach the memo.
    memo->show();
}

void TestSpelling::cleanup() {
    // The checker is destroyed first, while the memo it is attached to still exists.
    speller.reset();
    memo.reset();
    // Fails the test if prompts->Unanswered() is not zero.
    QCOMPARE(prompts->Unanswered(), 0);
    prompts.reset();
    dir.reset();
}

void TestSpelling::dictionaryIsFound() {
    // The program's dictionary is the system's American English one.
    QVERIFY2(speller->SpellingAvailable(), qPrintable(speller->UnavailableMessage()));
    // DictionaryBase has no extension; fileName() drops the folder, so only the base name en_US is
    // compared.
    QCOMPARE(QFileInfo(speller->DictionaryBase()).fileName(), QStringLiteral("en_US"));
}

void TestSpelling::marksMisspeltWordsInRed_data() {
    // The memo text to set, and the words expected to be marked, in document order.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("marked");
    // Proper names and ordinary words in the dictionary give an empty list.
    QTest::newRow("all correct") << "The suspect walked north on Main Street." << QStringList{};
    QTest::newRow("one misspelt") << "The suspect walkd north." << QStringList{"walkd"};
    QTest::newRow("two, on two lines")
        << "Subjct stopped.\nHe was nervus." << QStringList{"Subjct", "nervus"};
    // Common abbreviations and slang are expected to pass unmarked.
    QTest::newRow("police words") << "DOB and SSN checked, NCIC clear, perp left." << QStringList{};
    // Tokens that contain digits, such as 4th, A12B and 10:45, are not checked at all.
    QTest::newRow("numbers are not words") << "Stopped at 4th and A12B, 10:45." << QStringList{};
    // A contraction is checked as one word, and the quote marks around 'no' are not part of it, so
    // only the word missing its apostrophe is marked.
    QTest::newRow("apostrophes") << "He didn't say, 'no' and he wasnt there." << QStringList{"wasnt"};
}

void TestSpelling::marksMisspeltWordsInRed() {
    QFETCH(QString, text);
    QFETCH(QStringList, marked);
    // setPlainText alone must trigger the marks; nothing is typed.
    memo->setPlainText(text);
    QCOMPARE(MarkedWords(*memo), marked);
}

void TestSpelling::marksAsYouType() {
    memo->setFocus();
    // No space follows "parkd", so the word still being typed is already checked.
    QTest::keyClicks(memo.get(), QStringLiteral("Vehicle was parkd"));
    // The word being typed is marked as soon as it is misspelt.
    QCOMPARE(MarkedWords(*memo), QStringList{QStringLiteral("parkd")});
    // Backspace removes the final "d", leaving "park", and typing "ed" gives "parked", which the
    // next checks expect to be unmarked.
    QTest::keyClick(memo.get(), Qt::Key_Backspace);
    QTest::keyClicks(memo.get(), QStringLiteral("ed"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("Vehicle was parked"));
    QCOMPARE(MarkedWords(*memo), QStringList{});
    // Switched off: nothing marked; on again: marked again.
    memo->setPlainText(QStringLiteral("a misspeld word"));
    // Turning live spelling off clears the marks already shown; turning it on marks the existing
    // text again without any new typing.
    speller->SetLiveSpelling(false);
    QCOMPARE(MarkedWords(*memo), QStringList{});
    speller->SetLiveSpelling(true);
    QCOMPARE(MarkedWords(*memo), QStringList{QStringLiteral("misspeld")});
}

void TestSpelling::autoCorrection_data() {
    // The keys typed into an empty memo, and the whole text expected afterwards.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    // The space after "teh" corrects it; the space after "car" changes nothing.
    QTest::newRow("space ends the word") << "teh car "
                                         << "the car ";
    QTest::newRow("capital first letter") << "Teh car"
                                          << "The car";
    // A word typed all in capitals is corrected in capitals.
    QTest::newRow("all capitals") << "TEH "
                                  << "THE ";
    // A full stop ends a word just as a space does.
    QTest::newRow("punctuation ends the word") << "a vehical."
                                               << "a vehicle.";
    // One entry can turn into two words.
    QTest::newRow("two words") << "alot "
                               << "a lot ";
    QTest::newRow("apostrophe added") << "dont, "
                                      << "don't, ";
    // Without a following space or punctuation the word is not yet ended, so it stays as typed.
    QTest::newRow("word not ended: unchanged") << "teh"
                                               << "teh";
    // Only a whole word is corrected; a correction word at the start of a longer word is left
    // alone.
    QTest::newRow("inside a longer word: unchanged") << "tehran "
                                                     << "tehran ";
    // A misspelt word with no entry on the correction list stays as typed, even though the
    // dictionary marks it.
    QTest::newRow("not on the list: unchanged") << "walkd "
                                                << "walkd ";
}

void TestSpelling::autoCorrection() {
    QFETCH(QString, typed);
    QFETCH(QString, result);
    // Focus is needed for the typed keys to reach the memo.
    memo->setFocus();
    // "Teh car": the second word's space corrects the first.
    QTest::keyClicks(memo.get(), typed);
    QCOMPARE(memo->toPlainText(), result);
}

void TestSpelling::noAutoCorrectionInAReadOnlyMemo() {
    // The cursor is put at the end, so the space key would land after "teh".
    memo->setPlainText(QStringLiteral("teh"));
    memo->moveCursor(QTextCursor::End);
    memo->setReadOnly(true);
    // A read-only memo takes no typing, so the space neither appears nor corrects the word.
    QTest::keyClick(memo.get(), Qt::Key_Space);
    QCOMPARE(memo->toPlainText(), QStringLiteral("teh"));
    // Switched off: the word stays as typed.
    memo->setReadOnly(false);
    // With editing allowed but auto-correction off, the space is inserted and the word is kept.
    speller->SetAutoCorrect(false);
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo.get(), Qt::Key_Space);
    QCOMPARE(memo->toPlainText(), QStringLiteral("teh "));
}

void TestSpelling::dialogChangeIgnoreAndAdd() {
    // The memo holds five misspelt words in order: the suspect misspelling twice, the
    // abbreviation, the name and the tattoo misspelling; each step of the script below answers one
    // of them.
    memo->setPlainText(QStringLiteral("The sospect ran. Ofc Zelkowitz and a tatoo. sospect again."));
    QStringList seenWords;
    QStringList firstSuggestions;
    TModalDriver driver;
    // Runs inside the modal dialog; a failed QVERIFY here returns only from the lambda, so the
    // test checks driver.Finished() and reports driver.Failure() afterwards.
    driver.Then([&](QWidget* w) {
        auto* dlg = qobject_cast<TfrmSpellCheck*>(w);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Spelling"));
        // 1st: "sospect", with suggestions; the first one is offered to change to.
        seenWords << Child<QLineEdit>(dlg, "edtNotInDictionary")->text();
        auto* suggestions = Child<QListWidget>(dlg, "lstSuggestions");
        for (int i = 0; i < suggestions->count(); ++i)
            firstSuggestions << suggestions->item(i)->text();
        // The expected correction must be among the suggestions; choosing it in the list fills the
        // change-to field, which the next check confirms.
        const auto found = suggestions->findItems(QStringLiteral("suspect"), Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        suggestions->setCurrentItem(found.first());
        QCOMPARE(Child<QLineEdit>(dlg, "edtChangeTo")->text(), QStringLiteral("suspect"));
        // Run by hand under Xvfb with FI_SCREENSHOT_DIR set: a picture of the dialog.
        const QString shots = qEnvironmentVariable("FI_SCREENSHOT_DIR");
        // With the variable unset the grab is skipped and the test does not depend on a display
        // for saving files.
        if (!shots.isEmpty())
            QVERIFY(dlg->grab().save(QDir(shots).filePath(QStringLiteral("spelling-dialog.png"))));
        // Each click moves the dialog on to the next misspelt word, so edtNotInDictionary is read
        // again after every button.
        Child<QPushButton>(dlg, "btnChange")->click();
        // 2nd: "Ofc" ignored once.
        seenWords << Child<QLineEdit>(dlg, "edtNotInDictionary")->text();
        Child<QPushButton>(dlg, "btnIgnore")->click();
        // 3rd: the name, added to the user's words.
        seenWords << Child<QLineEdit>(dlg, "edtNotInDictionary")->text();
        Child<QPushButton>(dlg, "btnAdd")->click();
        // 4th: "tatoo", changed to a typed word.
        seenWords << Child<QLineEdit>(dlg, "edtNotInDictionary")->text();
        // The change-to field may be typed over; Change then uses the typed text rather than a
        // suggestion.
        Child<QLineEdit>(dlg, "edtChangeTo")->setText(QStringLiteral("tattoo"));
        Child<QPushButton>(dlg, "btnChange")->click();
        // 5th: the second "sospect" (Change changed only the first).
        seenWords << Child<QLineEdit>(dlg, "edtNotInDictionary")->text();
        Child<QPushButton>(dlg, "btnIgnore")->click();
    });
    // Returns once the dialog has closed after the last word.
    speller->CheckSpelling();
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    // The word list shows that Ignore and Add each advanced by exactly one word and that the
    // second occurrence was still asked about.
    QCOMPARE(seenWords, (QStringList{"sospect", "Ofc", "Zelkowitz", "tatoo", "sospect"}));
    QVERIFY(firstSuggestions.contains(QStringLiteral("suspect")));
    QCOMPARE(memo->toPlainText(),
             QStringLiteral("The suspect ran. Ofc Zelkowitz and a tattoo. sospect again."));
    // The completion message appears once, after the last word is answered.
    QCOMPARE(prompts->Texts(), QStringList{QStringLiteral("The spelling check is complete.")});
    // The added word is no longer marked, and it is in the user's file.
    QCOMPARE(MarkedWords(*memo), (QStringList{"Ofc", "sospect"}));
    QFile f(speller->UserWordsPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file holds the added word followed by a newline, one word per line.
    QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("Zelkowitz\n"));
    // One undo step per change.
    memo->undo();
    QCOMPARE(memo->toPlainText(),
             QStringLiteral("The suspect ran. Ofc Zelkowitz and a tatoo. sospect again."));
}

void TestSpelling::dialogIgnoreAllAndChangeAll() {
    // Each misspelt word appears twice, so Change All and Ignore All must each cover a second
    // occurrence that is never asked about.
    memo->setPlainText(QStringLiteral("recieved a call, recieved a tip; Ofc went, Ofc came."));
    QStringList seenWords;
    TModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* dlg = qobject_cast<TfrmSpellCheck*>(w);
        QVERIFY(dlg);
        seenWords << Child<QLineEdit>(dlg, "edtNotInDictionary")->text();
        Child<QLineEdit>(dlg, "edtChangeTo")->setText(QStringLiteral("received"));
        Child<QPushButton>(dlg, "btnChangeAll")->click();
        seenWords << Child<QLineEdit>(dlg, "edtNotInDictionary")->text();
        // Ignore All on the abbreviation leaves no more misspelt words, so the dialog closes after
        // this click.
        Child<QPushButton>(dlg, "btnIgnoreAll")->click(); // the last word: the dialog closes
    });
    speller->CheckSpelling();
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    // Each word was asked once; Change All changed both, Ignore All passed both.
    QCOMPARE(seenWords, (QStringList{"recieved", "Ofc"}));
    QCOMPARE(memo->toPlainText(), QStringLiteral("received a call, received a tip; Ofc went, Ofc came."));
    // Ignore All also lifts the marks from every occurrence in the memo, not only in the dialog.
    QCOMPARE(MarkedWords(*memo), QStringList{});
    QCOMPARE(prompts->Texts(), QStringList{QStringLiteral("The spelling check is complete.")});
    // Ignore All lasts for the run only: nothing was written for the user.
    QVERIFY(!QFileInfo::exists(speller->UserWordsPath()));
    // A new checker for the same user and folder reads only what was saved, and nothing was, so
    // the ignored word counts as misspelt again.
    TVhSpellChecker next;
    next.SetUserName(QStringLiteral("jdoe"), dir->path());
    QVERIFY(next.IsMisspelt(QStringLiteral("Ofc")));
}

void TestSpelling::dialogOnAReadOnlyMemoOnlySteps() {
    memo->setPlainText(QStringLiteral("A sospect and a tatoo."));
    memo->setReadOnly(true);
    // Starts true, so the check below fails if the lambda never runs or stops before setting it.
    bool changeOffered = true;
    TModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* dlg = qobject_cast<TfrmSpellCheck*>(w);
        QVERIFY(dlg);
        // Neither change button may be enabled while the memo is read-only; only the ignore and
        // cancel paths remain.
        changeOffered = Child<QPushButton>(dlg, "btnChange")->isEnabled() ||
                        Child<QPushButton>(dlg, "btnChangeAll")->isEnabled();
        Child<QPushButton>(dlg, "btnIgnore")->click();
        // After ignoring the first word the dialog shows the second one, and Cancel ends the check
        // there.
        Child<QPushButton>(dlg, "btnCancel")->click();
    });
    speller->CheckSpelling();
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QVERIFY(!changeOffered);
    // Nothing in the text is changed on a read-only memo.
    QCOMPARE(memo->toPlainText(), QStringLiteral("A sospect and a tatoo."));
    // Cancelled: no completion message.
    QCOMPARE(prompts->Texts(), QStringList{});
}

void TestSpelling::dialogWithNothingMisspelt() {
    memo->setPlainText(QStringLiteral("The suspect ran north."));
    // With nothing misspelt no dialog opens, so no driver is set up and only the completion
    // message appears.
    speller->CheckSpelling();
    QCOMPARE(prompts->Texts(), QStringList{QStringLiteral("The spelling check is complete.")});
    // The action of the menu: "&Spell Check Comments" on Ctrl+S.
    QAction* act = speller->CreateSpellCheckAction(memo.get());
    QCOMPARE(act->text(), QStringLiteral("&Spell Check Comments"));
    QCOMPARE(act->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    // Triggering the action runs the check again, adding a second completion message.
    act->trigger();
    QCOMPARE(prompts->Texts().size(), 2);
}

void TestSpelling::userFileNameIsCleaned_data() {
    // The user name given, the start the file name must have, and whether an eight-digit hex part
    // must follow it.
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("start"); // the cleaned name before any "-<hash>"
    QTest::addColumn<bool>("hashed");
    // A name made only of letters, digits, dots, underscores and hyphens is kept as it is, with no
    // hex part.
    QTest::newRow("plain") << "jdoe"
                           << "jdoe" << false;
    QTest::newRow("allowed signs") << "J.Doe_2-x"
                                   << "J.Doe_2-x" << false;
    // Any other character is dropped and a hex part is added; the hex part keeps a cleaned name
    // such as "ab" for "a/b" apart from the real user "ab".
    QTest::newRow("parent folder") << "../x"
                                   << "..x" << true;
    QTest::newRow("absolute path") << "/etc/passwd"
                                   << "etcpasswd" << true;
    QTest::newRow("slash") << "a/b"
                           << "ab" << true;
    QTest::newRow("backslash") << "DOMAIN\\jdoe"
                               << "DOMAINjdoe" << true;
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "ab" << true;
    QTest::newRow("spaces and quotes") << "j 'doe'"
                                       << "jdoe" << true;
    QTest::newRow("non-ASCII letters") << QStringLiteral("Jos\u00e9") << "Jos" << true;
    // When every character is dropped the name becomes "user" with a hex part, whereas an empty
    // name becomes "user" without one.
    QTest::newRow("nothing left") << "///"
                                  << "user" << true;
    QTest::newRow("empty") << ""
                           << "user" << false;
    // Two dots alone are kept, since the file name built from them is a plain file name and not a
    // parent folder.
    QTest::newRow("dots only") << ".."
                               << ".." << false;
    // The name is cut to kSpellUserNameMax characters, and the cut counts as a change, so a hex
    // part is added.
    QTest::newRow("very long") << QString(5000, QLatin1Char('a'))
                               << QString(kSpellUserNameMax, QLatin1Char('a')) << true;
}

void TestSpelling::userFileNameIsCleaned() {
    QFETCH(QString, userName);
    QFETCH(QString, start);
    QFETCH(bool, hashed);
    const QString name = SpellUserWordsFileName(userName);
    // Builds a full-match pattern: the escaped start, the hex part when expected, then the fixed
    // ending "_sp.adl". For "a/b" it matches "ab-" followed by eight hex digits and that ending.
    const QRegularExpression expected(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(start) + (hashed ? QStringLiteral("-[0-9a-f]{8}") : QString()) +
        QStringLiteral("_sp\\.adl")));
    QVERIFY2(expected.match(name).hasMatch(), qPrintable(name));
    // Even a 5000-character user name gives a short file name.
    QVERIFY(name.size() < 100);
    // The file lies in the folder itself, whatever the name, and can be written there.
    TVhSpellChecker checker;
    checker.SetUserName(userName, dir->path());
    // Whatever the name held, the file's folder is the given folder, never a parent or a
    // subfolder.
    QCOMPARE(QFileInfo(checker.UserWordsPath()).absolutePath(), QDir(dir->path()).absolutePath());
    QCOMPARE(QFileInfo(checker.UserWordsPath()).fileName(), name);
    QVERIFY(checker.AddToDictionary(QStringLiteral("Zelkowitz")));
    // Hidden files are listed too, so this proves that adding a word leaves exactly the one file
    // in the folder.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    // The 0x7777 mask keeps the owner, user, group and other permission bits; only read and write
    // for the owner may be set, nothing for group or others.
    QCOMPARE(QFileInfo(checker.UserWordsPath()).permissions() & 0x7777,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

void TestSpelling::learnedWordsAreKeptAcrossRuns() {
    // A configuration folder that does not exist yet is made, private to the user.
    const QString folder = dir->filePath(QStringLiteral("cfg/spelling"));
    {
        // Scoped so that this checker is gone before the next one reads the file, as in a later
        // run.
        TVhSpellChecker first;
        first.SetUserName(QStringLiteral("a/b"), folder);
        QVERIFY(QFileInfo(folder).isDir());
        // The created folder must be readable, writable and enterable by its owner only.
        QCOMPARE(QFileInfo(folder).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                               QFile::ExeOwner | QFile::ReadUser |
                                                               QFile::WriteUser | QFile::ExeUser);
        QVERIFY(first.IsMisspelt(QStringLiteral("Zelkowitz")));
        QVERIFY(first.AddToDictionary(QStringLiteral("Zelkowitz")));
        QVERIFY(first.AddToDictionary(QStringLiteral("Brightwater")));
        // Adding a word already learned still succeeds, yet the file keeps one copy, as the list
        // read back below shows.
        QVERIFY(first.AddToDictionary(QStringLiteral("Zelkowitz"))); // once in the file
        QVERIFY(!first.IsMisspelt(QStringLiteral("Zelkowitz")));
    }
    TVhSpellChecker next;
    next.SetUserName(QStringLiteral("a/b"), folder);
    // The learned words come back in the order they were added.
    QCOMPARE(next.UserWords().Words(), (QStringList{"Zelkowitz", "Brightwater"}));
    QPlainTextEdit other;
    next.Attach(&other);
    other.setPlainText(QStringLiteral("Zelkowitz of Brightwater was nervus."));
    // Both learned words pass in another memo; only the misspelling is marked.
    QCOMPARE(MarkedWords(other), QStringList{QStringLiteral("nervus")});
    // The default folder is the user's configuration folder.
    TVhSpellChecker byDefault;
    // Without a folder argument the file goes to SpellConfigFolder.
    byDefault.SetUserName(QStringLiteral("jdoe"));
    QCOMPARE(QFileInfo(byDefault.UserWordsPath()).absolutePath(), QDir(SpellConfigFolder()).absolutePath());
}

void TestSpelling::learnedWordsBelongToTheirUser() {
    QVERIFY(speller->AddToDictionary(QStringLiteral("Zelkowitz")));
    // Same checker, another user signed in: the first user's words are not his.
    speller->SetUserName(QStringLiteral("ab"), dir->path());
    QVERIFY(speller->IsMisspelt(QStringLiteral("Zelkowitz")));
    // "a/b" and "ab" have files of their own.
    speller->SetUserName(QStringLiteral("a/b"), dir->path());
    QVERIFY(speller->IsMisspelt(QStringLiteral("Zelkowitz")));
    // Switching back reads the first user's file again, and the word passes once more.
    speller->SetUserName(QStringLiteral("jdoe"), dir->path());
    QVERIFY(!speller->IsMisspelt(QStringLiteral("Zelkowitz")));
}

void TestSpelling::learnedWordsInOtherLetterCases_data() {
    // The case in which a word is learned, the case in which it is typed, and whether it is then
    // accepted.
    QTest::addColumn<QString>("learned");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("as learned") << "zelkowitz"
                                << "zelkowitz" << true;
    // A word learned in small letters also passes with a capital first letter or in all capitals.
    QTest::newRow("capitalised") << "zelkowitz"
                                 << "Zelkowitz" << true;
    QTest::newRow("in capitals") << "zelkowitz"
                                 << "ZELKOWITZ" << true;
    // A mixed-case word passes in all capitals, but other mixtures are rejected.
    QTest::newRow("mixed case learned, in capitals") << "McZelkowitz"
                                                     << "MCZELKOWITZ" << true;
    // A word learned with a capital is not accepted in small letters.
    QTest::newRow("capital learned, small typed") << "Zelkowitz"
                                                  << "zelkowitz" << false;
    QTest::newRow("other mixture") << "zelkowitz"
                                   << "zElkowitz" << false;
}

void TestSpelling::learnedWordsInOtherLetterCases() {
    QFETCH(QString, learned);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    // Each typed form starts out misspelt, so any acceptance below comes from the learned word.
    QVERIFY(speller->IsMisspelt(typed));
    QVERIFY(speller->AddToDictionary(learned));
    QCOMPARE(!speller->IsMisspelt(typed), accepted);
    // A second checker (as the next record window has) sees the same words
    // of the same user, and none of another user.
    TVhSpellChecker next;
    next.SetUserName(QStringLiteral("jdoe"), dir->path());
    // A new checker for the same user reads the saved word and applies the same case rules.
    QCOMPARE(!next.IsMisspelt(typed), accepted);
    next.SetUserName(QStringLiteral("someone"), dir->path());
    QVERIFY(next.IsMisspelt(typed));
}

void TestSpelling::unwritableWordFileIsReported() {
    // The folder is a file: the word cannot be kept.
    const QString blocker = dir->filePath(QStringLiteral("blocker"));
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    speller->SetUserName(QStringLiteral("jdoe"), blocker + QStringLiteral("/sub"));
    memo->setPlainText(QStringLiteral("Zelkowitz"));
    TModalDriver driver;
    driver.Then([](QWidget* w) {
        auto* dlg = qobject_cast<TfrmSpellCheck*>(w);
        QVERIFY(dlg);
        // The only misspelt word is the name; adding it is the last step, so the dialog closes.
        Child<QPushButton>(dlg, "btnAdd")->click();
    });
    speller->CheckSpelling();
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    // Two messages: the failure to save comes first, then the completion message.
    QCOMPARE(prompts->Texts().size(), 2);
    QVERIFY(prompts->Texts().first().startsWith(QStringLiteral("The word \"Zelkowitz\" could not be saved")));
    // Known for this run all the same.
    QVERIFY(!speller->IsMisspelt(QStringLiteral("Zelkowitz")));
}

void TestSpelling::missingDictionary() {
    const QString base = dir->filePath(QStringLiteral("nowhere/en_US"));
    // The second argument is the dictionary base, here a path with no files behind it.
    TVhSpellChecker none(nullptr, base);
    QVERIFY(!none.SpellingAvailable());
    QPlainTextEdit text;
    none.Attach(&text);
    text.setPlainText(QStringLiteral("A sospect wiht a tatoo"));
    // Nothing is marked and the memo works.
    QCOMPARE(MarkedWords(text), QStringList{});
    // Without a dictionary no word counts as misspelt and there are no suggestions.
    QVERIFY(!none.IsMisspelt(QStringLiteral("sospect")));
    QVERIFY(none.Suggestions(QStringLiteral("sospect")).isEmpty());
    // Auto-correction does not need the dictionary.
    text.show();
    text.setFocus();
    text.moveCursor(QTextCursor::End);
    // The typed text starts with a space, so "teh" is a word of its own; the space that follows
    // corrects it.
    QTest::keyClicks(&text, QStringLiteral(" teh"));
    QTest::keyClick(&text, Qt::Key_Space);
    QCOMPARE(text.toPlainText(), QStringLiteral("A sospect wiht a tatoo the "));
    // The dialog says plainly why there is no spelling check.
    none.CheckSpelling();
    // The message names the base path given to the constructor, filled in for %1 in both file
    // names.
    QCOMPARE(
        prompts->Texts(),
        QStringList{QStringLiteral("Spell checking is not available: the American English dictionary was "
                                   "not found (%1.aff and %1.dic). Install the package hunspell-en-us.")
                        .arg(base)});
    // A dictionary file that is there but empty does not crash the program.
    QDir().mkpath(dir->filePath(QStringLiteral("broken")));
    // Empty .aff and .dic files are created; each QFile is closed when it goes out of scope at the
    // end of the loop body.
    for (const char* ext : {".aff", ".dic"}) {
        QFile f(dir->filePath(QStringLiteral("broken/en_US")) + QLatin1String(ext));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    TVhSpellChecker broken(nullptr, dir->filePath(QStringLiteral("broken/en_US")));
    broken.Attach(&text);
    text.setPlainText(QStringLiteral("A sospect"));
    // It knows no word at all.
    QVERIFY(broken.IsMisspelt(QStringLiteral("sospect")));
}

QTEST_MAIN(TestSpelling)
#include "tst_spelling.moc"
