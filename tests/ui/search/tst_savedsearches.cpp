// The saved-searches panel on a demo workspace (SQLite and PostgreSQL): the
// rows it writes to SavedSearches and reads back, the names "Search N",
// renaming in place with the duplicate check, delete (also of a row another
// workstation deleted first), opening, the list of whoever signs in, the
// separation of programs, the fixed-width hint, showing and hiding with the
// menu caption, the colours, and the mobile workstation's own database.

#include "app/utStartup.h"
#include "core/utScriptedPrompts.h"
#include "core/utUniqueKey.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "logic/access/dmAccess.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/search/utSavedSearches.h"
#include "support/tsNamedChild.h"
#include "support/tsWorkspace.h"
#include "tsSearchFixture.h"
#include "ui/search/faSavedSearches.h"

#include <QAction>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>

namespace {

// A QtTest suite drives one TfraSavedSearches panel, hosted in a TFrameHost, against a demo
// workspace, and checks each result twice: through the panel's own accessors and straight from the
// SavedSearches table over the empMast connection. initTestCase builds the workspace, the
// connection, the context and its data modules once, and looks up two users' PerNo values. init
// then signs in MHARLAN, makes a fresh host and panel, and gives the panel a program name never
// used before, so rows left by earlier tests stay out of view. InsertRow and StoredRows write and
// read rows as another workstation would, and TypeNewName drives the in-place rename with the menu
// action and the keyboard. TScriptedPrompts records every message dialog, and cleanup fails a test
// whose Unanswered() count is not zero.
struct TStoredSearch {
    QString Name;
    QString State;
    QString Summary;
    // All three fields take part, so a QCOMPARE of two lists checks name, state and summary of
    // every row together.
    friend bool operator==(const TStoredSearch& a, const TStoredSearch& b) {
        return a.Name == b.Name && a.State == b.State && a.Summary == b.Summary;
    }
};

// These control characters frame the strings built by State(): STX opens the block, US separates
// its key=value fields and ETX closes it.
const QChar STX(0x0002);
const QChar ETX(0x0003);
const QChar US(0x001F);

// The controls of the saved-searches panel, found by object name.
struct TSavedSearchesUi {
    TSavedSearchesUi() = default;
    // The default constructor leaves every pointer null; cleanup assigns such an empty value so
    // that no pointer outlives the destroyed panel.
    explicit TSavedSearchesUi(const QObject* form)
        : gbSavedSearches(NamedChild<QGroupBox>(form, "gbSavedSearches")),
          lvSavedSearches(NamedChild<QListWidget>(form, "lvSavedSearches")),
          pmSavedSearches(NamedChild<QMenu>(form, "pmSavedSearches")),
          miOpen(NamedChild<QAction>(form, "miOpen")), miDelete(NamedChild<QAction>(form, "miDelete")),
          miRename(NamedChild<QAction>(form, "miRename")), miRefresh(NamedChild<QAction>(form, "miRefresh")) {
    }

    QGroupBox* gbSavedSearches = nullptr;
    QListWidget* lvSavedSearches = nullptr;
    QMenu* pmSavedSearches = nullptr;
    QAction* miOpen = nullptr;
    QAction* miDelete = nullptr;
    QAction* miRename = nullptr;
    QAction* miRefresh = nullptr;
};

} // namespace

class TestSavedSearches : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void panelLooks();
    void saveNamesTheSearchAndStoresIt();
    void saveFillsTheFirstFreeNumber();
    void renameInPlace_data();
    void renameInPlace();
    void renameOfARowDeletedElsewhere();
    void deleteRemovesRowAndEntry();
    void deleteOfARowDeletedElsewhere();
    void openHandsTheSearchStringOver();
    void refreshKeepsThePosition();
    void listFollowsTheSignedInUser();
    void programsDoNotSeeEachOther();
    void hintShowsTheSummaryInAFixedFont();
    void showAndHideWithTheMenuItem();
    void colours();
    void mobileWorkstationUsesItsOwnDatabase();

private:
    // Destroyed last in cleanupTestCase, after everything that may raise a prompt.
    std::unique_ptr<TScriptedPrompts> prompts;
    std::unique_ptr<TTestWorkspace> ws;
    std::unique_ptr<TVhConnection> empMast;
    // The panels are built on *ctx, so ctx must outlive every host and panel.
    std::unique_ptr<TFIContext> ctx;
    std::unique_ptr<TFrameHost> host;
    // The panel's parent is the host window, so it is destroyed together with host; cleanup clears
    // this pointer right after host.reset().
    TfraSavedSearches* panel = nullptr;
    TSavedSearchesUi ui; // the controls of panel
    // PerNo values of MHARLAN and DOKAFOR, looked up once in initTestCase and required to be
    // distinct.
    QString harlanPerNo;
    QString okaforPerNo;
    // Raised in each init, giving TSTPROGRAM1, TSTPROGRAM2, and so on.
    int programCount = 0;

    // The rows of the panel's program and user, by name.
    QList<TStoredSearch> StoredRows(const QString& perNo) const;
    // The same query for the user the panel currently lists.
    QList<TStoredSearch> StoredRows() const { return StoredRows(panel->PerNo()); }
    // A row written as another workstation would.
    void InsertRow(const QString& name, const QString& perNo, const QString& program = QString());
    // Renames the entry in place as the user does: the editor, typed text, Enter.
    void TypeNewName(QListWidgetItem* item, const QString& name);
    // The in-place editor of a name, while one is open (it has the focus).
    QLineEdit* NameEditor() const {
        // Only a focused QLineEdit inside the list counts as the editor, so once focus leaves the
        // list this returns null, which TypeNewName waits for.
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return edit && ui.lvSavedSearches->isAncestorOf(edit) ? edit : nullptr;
    }
    // For example State("ABC") gives "00", STX, "FINO", US, "Enabled=1", US, "FieldString=ABC",
    // US, "UseSoundex=0", ETX; a row written by InsertRow(name) holds State(name), which the open
    // and rename tests compare against.
    QString State(const QString& value) const {
        return QStringLiteral("00") + STX + "FINO" + US + "Enabled=1" + US + "FieldString=" + value + US +
               "UseSoundex=0" + ETX;
    }
};

void TestSavedSearches::initTestCase() {
    // Checked before anything is created, so the suite stops without building a workspace.
    FI_REQUIRE_TEST_BACKEND();
    prompts = std::make_unique<TScriptedPrompts>();
    ws = std::make_unique<TTestWorkspace>(TTestWorkspaceOptions{.demo = true});
    empMast = ws->Connect(QStringLiteral("EMPMAST"));
    ctx = std::make_unique<TFIContext>(ws->ProgramPath());
    // The data modules must exist before dtmAccess is used for the login lookups below.
    CreateDataModules(*ctx);
    harlanPerNo = ctx->dtmAccess->GetLoginPERNO(QStringLiteral("MHARLAN"));
    okaforPerNo = ctx->dtmAccess->GetLoginPERNO(QStringLiteral("DOKAFOR"));
    // listFollowsTheSignedInUser relies on the two users having different, non-empty PerNo values.
    QVERIFY(!harlanPerNo.isEmpty() && !okaforPerNo.isEmpty() && harlanPerNo != okaforPerNo);
}

void TestSavedSearches::cleanupTestCase() {
    // Teardown runs in reverse order of creation: the host, and with it any panel built on ctx,
    // goes first, then the context, then the connection and the workspace it belongs to.
    host.reset();
    ctx.reset();
    empMast.reset();
    ws.reset();
    prompts.reset();
}

void TestSavedSearches::init() {
    // Records() then reflects only the prompts of the current test.
    prompts->Clear();
    // The user signs in before the panel exists, so the new panel starts out with MHARLAN's PerNo
    // and list.
    ctx->dtmAccess->SetUserName(QStringLiteral("MHARLAN"), true);
    host = std::make_unique<TFrameHost>(300, 400);
    panel = new TfraSavedSearches(*ctx, &host->Window());
    ui = TSavedSearchesUi(panel);
    host->Add(panel);
    // Each test works on a program name of its own.
    panel->SetProgramName(QStringLiteral("TSTPROGRAM%1").arg(++programCount));
    // The window must be shown and active, because NameEditor finds the editor through the
    // application's focus widget.
    QVERIFY(host->ShowActive());
}

void TestSavedSearches::cleanup() {
    // Destroying the host destroys the panel, so the raw pointers are cleared next.
    host.reset();
    panel = nullptr;
    ui = TSavedSearchesUi();
    // Checked after teardown, so prompts raised while the panel closes count as well.
    QCOMPARE(prompts->Unanswered(), 0);
}

// Reads only this test's rows, because the query is bound to the panel's program name.
QList<TStoredSearch> TestSavedSearches::StoredRows(const QString& perNo) const {
    QList<TStoredSearch> out;
    QSqlQuery q =
        empMast->Exec(QStringLiteral("SELECT SearchName, SearchState, SearchSummary FROM SavedSearches "
                                     "WHERE ProgramName = :P AND PerNo = :N ORDER BY SearchName"),
                      {{QStringLiteral("P"), panel->ProgramName()}, {QStringLiteral("N"), perNo}});
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

// An empty program means the panel's program; programsDoNotSeeEachOther passes another one to
// write a row the panel must not list.
void TestSavedSearches::InsertRow(const QString& name, const QString& perNo, const QString& program) {
    empMast->Exec(QStringLiteral("INSERT INTO SavedSearches (UniqueKey, ProgramName, PerNo, SearchName, "
                                 "SearchState, SearchSummary) VALUES (:K, :P, :N, :S, :T, :U)"),
                  {{QStringLiteral("K"), NewUniqueKey()},
                   {QStringLiteral("P"), program.isEmpty() ? panel->ProgramName() : program},
                   {QStringLiteral("N"), perNo},
                   {QStringLiteral("S"), name},
                   {QStringLiteral("T"), State(name)},
                   {QStringLiteral("U"), QStringLiteral("FI SEARCH\r\n===\r\n") + name}});
}

void TestSavedSearches::TypeNewName(QListWidgetItem* item, const QString& name) {
    QListWidget* list = ui.lvSavedSearches;
    // miRename acts on the current item, so the item is made current first.
    list->setCurrentItem(item);
    ui.miRename->trigger();
    QLineEdit* editor = NameEditor();
    QVERIFY(editor);
    // Selecting all makes the typed text replace the old name; with empty text the name is simply
    // erased before Return.
    editor->selectAll();
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor closes only after Return has been processed, hence the retrying wait.
    QTRY_VERIFY(!NameEditor());
}

// ---------------------------------------------------------------------------

void TestSavedSearches::panelLooks() {
    QCOMPARE(ui.gbSavedSearches->title(), QStringLiteral("Saved Searches"));
    QStringList captions;
    for (QAction* a : ui.pmSavedSearches->actions())
        captions << a->text();
    // The menu order is fixed; the fourth caption ends in an ellipsis because it opens the editor.
    QCOMPARE(captions, (QStringList{"Open", "Delete", "Rename...", "Refresh"}));
    // The default action makes Open the bold item that a double click or Enter also runs.
    QCOMPARE(ui.pmSavedSearches->defaultAction(), ui.miOpen);
    QVERIFY(ui.lvSavedSearches->isSortingEnabled());
    // The office list lives beside the users, for the signed-in user.
    QCOMPARE(panel->Connection(), ctx->dtmAccess->dbEmpMast);
    QCOMPARE(panel->PerNo(), harlanPerNo);
    QCOMPARE(SavedSearchProgramName(ws->ProgramPath()), QStringLiteral("FI"));
}

// On an empty list a save is named "Search 1", selected, and put straight into the rename editor
// with that name.
void TestSavedSearches::saveNamesTheSearchAndStoresIt() {
    const QString summary = QStringLiteral("FI SEARCH\r\n===================\r\nFI Number      : ABC");
    panel->SaveSearch(State("ABC"), summary);
    QListWidget* list = ui.lvSavedSearches;
    QCOMPARE(list->count(), 1);
    QListWidgetItem* item = list->item(0);
    QCOMPARE(item->text(), QStringLiteral("Search 1"));
    QCOMPARE(list->currentItem(), item);
    // The in-place rename has started.
    QVERIFY(NameEditor());
    QCOMPARE(NameEditor()->text(), QStringLiteral("Search 1"));
    // Escape ends the rename and keeps the generated name.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(StoredRows(), (QList<TStoredSearch>{{"Search 1", State("ABC"), summary}}));
    const TVhSavedSearch* search = TfraSavedSearches::EntrySearch(item);
    QCOMPARE(search->StateStr(), State("ABC"));
    QCOMPARE(search->Summary(), summary);
    // The stored key is 22 characters long and is the one the list entry keeps; there is a single
    // row in this program, so the scalar query reads that row.
    QCOMPARE(search->UniqueKey().size(), 22);
    const QString key =
        empMast
            ->ExecScalar(QStringLiteral("SELECT UniqueKey FROM SavedSearches WHERE ProgramName = :P"),
                         {{QStringLiteral("P"), panel->ProgramName()}})
            .toString();
    QCOMPARE(key, search->UniqueKey());
    // A hidden panel is shown by saving.
    panel->setVisible(false);
    panel->SaveSearch(State("DEF"), summary);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!panel->isHidden());
    QCOMPARE(panel->SearchNames(), (QStringList{"Search 1", "Search 2"}));
}

// The numbering finds the first unused N: with "Search 1" and "search 3" stored, 2 is free, and a
// lower-case name still takes its number.
void TestSavedSearches::saveFillsTheFirstFreeNumber() {
    InsertRow(QStringLiteral("Search 1"), harlanPerNo);
    InsertRow(QStringLiteral("search 3"), harlanPerNo);
    panel->LoadSearchList();
    panel->SaveSearch(State("X"), QStringLiteral("S"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(panel->SearchNames(), (QStringList{"Search 1", "Search 2", "search 3"}));
    // Rows added by another workstation meanwhile count as well (save refreshes first).
    InsertRow(QStringLiteral("Search 4"), harlanPerNo);
    panel->SaveSearch(State("Y"), QStringLiteral("S"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The list sorts case-insensitively, so "search 3" sits between "Search 2" and "Search 4".
    QCOMPARE(panel->SearchNames(), (QStringList{"Search 1", "Search 2", "search 3", "Search 4", "Search 5"}));
    QCOMPARE(StoredRows().size(), 5);
}

void TestSavedSearches::renameInPlace_data() {
    // name is the text typed, refused says whether the duplicate error is expected, and stored is
    // the name the entry and the row should hold afterwards.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("stored");
    QTest::newRow("new name") << "Burglaries" << false << "Burglaries";
    QTest::newRow("another's name") << "Thefts" << true << "Search 1";
    // The duplicate check ignores case, so "tHEFTS" collides with "Thefts".
    QTest::newRow("another's name in other case") << "tHEFTS" << true << "Search 1";
    QTest::newRow("its own name") << "Search 1" << false << "Search 1";
    // An entry may take its own name in another case, and the new spelling is stored.
    QTest::newRow("its own name in other case") << "SEARCH 1" << false << "SEARCH 1";
    // Quotes and SQL wildcard characters must be stored literally.
    QTest::newRow("quotes and wildcards") << "it's 100%_[x]" << false << "it's 100%_[x]";
    // An empty name is dropped without a prompt, and the old name stays.
    QTest::newRow("empty") << "" << false << "Search 1";
}

void TestSavedSearches::renameInPlace() {
    QFETCH(QString, name);
    QFETCH(bool, refused);
    QFETCH(QString, stored);
    InsertRow(QStringLiteral("Search 1"), harlanPerNo);
    InsertRow(QStringLiteral("Thefts"), harlanPerNo);
    panel->LoadSearchList();
    QListWidgetItem* item = panel->FindEntry(QStringLiteral("Search 1"));
    TypeNewName(item, name);
    if (refused) {
        QCOMPARE(prompts->Records().size(), 1);
        const TScriptedPrompts::Record& r = prompts->Records().first();
        // The prompt text, including its CRLF break, the error type and the single OK button must
        // all match.
        QCOMPARE(
            r.text,
            QStringLiteral(
                "A search with the name you specified already exists.\r\nSpecify a different search name."));
        QCOMPARE(r.type, TMsgDlgType::mtError);
        QCOMPARE(r.buttons, TMsgDlgButtons(mbOK));
    } else {
        QVERIFY(prompts->Records().isEmpty());
    }
    QCOMPARE(item->text(), stored);
    // The expected list is stored plus "Thefts", sorted as the list sorts; for example
    // "Burglaries" comes before "Thefts".
    QStringList names{stored, QStringLiteral("Thefts")};
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QCOMPARE(panel->SearchNames(), names);
    QStringList storedNames;
    for (const TStoredSearch& s : StoredRows())
        storedNames << s.Name;
    storedNames.sort(Qt::CaseInsensitive);
    QCOMPARE(storedNames, names);
    // The state of the row is untouched.
    for (const TStoredSearch& s : StoredRows())
        if (s.Name == stored)
            QCOMPARE(s.State, State("Search 1"));
    // The entry stays selected and in view after the list re-sorted.
    QTRY_VERIFY(ui.lvSavedSearches->currentItem() == item);
}

// The row vanishes before the rename; the rename then neither prompts nor writes the row back.
void TestSavedSearches::renameOfARowDeletedElsewhere() {
    InsertRow(QStringLiteral("Search 1"), harlanPerNo);
    panel->LoadSearchList();
    empMast->Exec(QStringLiteral("DELETE FROM SavedSearches WHERE ProgramName = :P"),
                  {{QStringLiteral("P"), panel->ProgramName()}});
    TypeNewName(ui.lvSavedSearches->item(0), QStringLiteral("Burglaries"));
    QVERIFY(prompts->Records().isEmpty());
    QVERIFY(StoredRows().isEmpty());
}

void TestSavedSearches::deleteRemovesRowAndEntry() {
    for (const char* name : {"Alpha", "Bravo", "Charlie"})
        InsertRow(QString::fromLatin1(name), harlanPerNo);
    panel->LoadSearchList();
    ui.lvSavedSearches->setCurrentItem(panel->FindEntry(QStringLiteral("Bravo")));
    ui.miDelete->trigger();
    // Deleting asks nothing, so no prompt is recorded.
    QVERIFY(prompts->Records().isEmpty()); // no confirmation
    QCOMPARE(panel->SearchNames(), (QStringList{"Alpha", "Charlie"}));
    QCOMPARE(StoredRows().size(), 2);
    // StoredRows is ordered by name, so index 1 holds "Charlie" once "Bravo" is gone.
    QCOMPARE(StoredRows().at(1).Name, QStringLiteral("Charlie"));
    // Nothing selected: nothing deleted.
    ui.lvSavedSearches->setCurrentItem(nullptr);
    // With no current item DeleteSelected leaves the table as it was.
    panel->DeleteSelected();
    QCOMPARE(StoredRows().size(), 2);
}

// "Bravo" is deleted elsewhere while it is selected. The delete must remove only that entry, not
// whatever row now holds its place, so "Charlie" survives.
void TestSavedSearches::deleteOfARowDeletedElsewhere() {
    for (const char* name : {"Alpha", "Bravo", "Charlie"})
        InsertRow(QString::fromLatin1(name), harlanPerNo);
    panel->LoadSearchList();
    ui.lvSavedSearches->setCurrentItem(panel->FindEntry(QStringLiteral("Bravo")));
    empMast->Exec(QStringLiteral("DELETE FROM SavedSearches WHERE ProgramName = :P AND SearchName = 'Bravo'"),
                  {{QStringLiteral("P"), panel->ProgramName()}});
    panel->DeleteSelected();
    QVERIFY(prompts->Records().isEmpty());
    // The entry is gone, and the search that took its place is kept.
    QCOMPARE(panel->SearchNames(), (QStringList{"Alpha", "Charlie"}));
    QCOMPARE(StoredRows().size(), 2);
}

void TestSavedSearches::openHandsTheSearchStringOver() {
    InsertRow(QStringLiteral("Alpha"), harlanPerNo);
    InsertRow(QStringLiteral("Bravo"), harlanPerNo);
    panel->LoadSearchList();
    QStringList opened;
    // The panel hands the chosen row's state string to OnOpenSearch; the lambda collects them in
    // the order they arrive.
    panel->OnOpenSearch = [&](const QString& state) { opened << state; };
    QListWidget* list = ui.lvSavedSearches;
    // Menu, double click, Enter.
    list->setCurrentItem(panel->FindEntry(QStringLiteral("Alpha")));
    ui.miOpen->trigger();
    const QRect bravo = list->visualItemRect(panel->FindEntry(QStringLiteral("Bravo")));
    // A double click as the window system delivers it: press and release,
    // then the double click (QTest's double click alone lacks the first press).
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, bravo.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, bravo.center());
    list->setFocus();
    list->setCurrentItem(panel->FindEntry(QStringLiteral("Alpha")));
    // Return on the focused list opens the current entry, making the third route.
    QTest::keyClick(list, Qt::Key_Return);
    // Menu, double click and Enter open Alpha, Bravo and Alpha, so the states arrive in that
    // order.
    QCOMPARE(opened, (QStringList{State("Alpha"), State("Bravo"), State("Alpha")}));
    // Nothing selected: nothing opened.
    list->setCurrentItem(nullptr);
    // With no current item OpenSelected does not call OnOpenSearch.
    panel->OpenSelected();
    QCOMPARE(opened.size(), 3);
}

void TestSavedSearches::refreshKeepsThePosition() {
    for (const char* name : {"Alpha", "Bravo", "Charlie"})
        InsertRow(QString::fromLatin1(name), harlanPerNo);
    panel->LoadSearchList();
    // Row 1 is Bravo; after Delta appears and Refresh runs, the same row index stays current.
    ui.lvSavedSearches->setCurrentRow(1);
    InsertRow(QStringLiteral("Delta"), harlanPerNo);
    ui.miRefresh->trigger();
    QCOMPARE(panel->SearchNames(), (QStringList{"Alpha", "Bravo", "Charlie", "Delta"}));
    QCOMPARE(ui.lvSavedSearches->currentRow(), 1);
    // The position no longer exists: the last entry.
    ui.lvSavedSearches->setCurrentRow(3);
    empMast->Exec(
        QStringLiteral("DELETE FROM SavedSearches WHERE ProgramName = :P AND SearchName IN ('Charlie', "
                       "'Delta')"),
        {{QStringLiteral("P"), panel->ProgramName()}});
    panel->RefreshSavedList();
    QCOMPARE(panel->SearchNames(), (QStringList{"Alpha", "Bravo"}));
    QCOMPARE(ui.lvSavedSearches->currentRow(), 1);
}

void TestSavedSearches::listFollowsTheSignedInUser() {
    InsertRow(QStringLiteral("Harlan's"), harlanPerNo);
    InsertRow(QStringLiteral("Okafor's 1"), okaforPerNo);
    InsertRow(QStringLiteral("Okafor's 2"), okaforPerNo);
    panel->LoadSearchList();
    QCOMPARE(panel->SearchNames(), QStringList{"Harlan's"});
    // Signing in another user switches the panel's PerNo and reloads its list without an explicit
    // LoadSearchList.
    ctx->dtmAccess->SetUserName(QStringLiteral("DOKAFOR"), true);
    QCOMPARE(panel->PerNo(), okaforPerNo);
    QCOMPARE(panel->SearchNames(), (QStringList{"Okafor's 1", "Okafor's 2"}));
    // A search saved now is the signed-in user's.
    panel->SaveSearch(State("Z"), QStringLiteral("S"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The new save is stored under DOKAFOR: two inserted rows plus one saved gives 3, while
    // MHARLAN keeps his single row.
    QCOMPARE(StoredRows(okaforPerNo).size(), 3);
    QCOMPARE(StoredRows(harlanPerNo).size(), 1);
    ctx->dtmAccess->SetUserName(QStringLiteral("MHARLAN"), true);
    QCOMPARE(panel->SearchNames(), QStringList{"Harlan's"});
    // A panel made while somebody is signed in shows that user's list at once.
    TfraSavedSearches other(*ctx);
    other.SetProgramName(panel->ProgramName());
    QCOMPARE(other.SearchNames(), QStringList{"Harlan's"});
}

void TestSavedSearches::programsDoNotSeeEachOther() {
    InsertRow(QStringLiteral("Mine"), harlanPerNo);
    // Same user, other program: this row must not appear in the panel's list.
    InsertRow(QStringLiteral("Theirs"), harlanPerNo, QStringLiteral("OTHERPROGRAM"));
    panel->LoadSearchList();
    QCOMPARE(panel->SearchNames(), QStringList{"Mine"});
    panel->SaveSearch(State("X"), QStringLiteral("S"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // "Search 1" is free in this program whatever the other holds.
    QCOMPARE(panel->SearchNames(), (QStringList{"Mine", "Search 1"}));
    const int other =
        empMast
            ->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM SavedSearches WHERE ProgramName = "
                                        "'OTHERPROGRAM'"))
            .toInt();
    // The save touched only its own program; the other program still holds exactly one row.
    QCOMPARE(other, 1);
}

void TestSavedSearches::hintShowsTheSummaryInAFixedFont() {
    InsertRow(QStringLiteral("Alpha"), harlanPerNo);
    panel->LoadSearchList();
    QListWidget* list = ui.lvSavedSearches;
    const QPoint at = list->visualItemRect(list->item(0)).center();
    // A tooltip event at the centre of the only entry, as the window system would send it.
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    TMyHintWindow* hint = panel->HintWindow();
    QVERIFY(hint->isVisible());
    // The hint shows the summary with CRLF turned into LF, in a fixed-width font and as plain
    // text.
    QCOMPARE(hint->text(), QStringLiteral("FI SEARCH\n===\nAlpha"));
    QCOMPARE(hint->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(hint->textFormat(), Qt::PlainText);
    // Away from the entries: no hint.
    QHelpEvent away(QEvent::ToolTip, QPoint(5, list->viewport()->height() - 2),
                    list->viewport()->mapToGlobal(QPoint(5, list->viewport()->height() - 2)));
    QApplication::sendEvent(list->viewport(), &away);
    QVERIFY(!hint->isVisible());
}

void TestSavedSearches::showAndHideWithTheMenuItem() {
    QAction item(QStringLiteral("Hide Saved Sea&rches"));
    QSplitter splitter;
    QWidget a, b;
    splitter.addWidget(&a);
    splitter.addWidget(&b);
    // Handle 1 is the one between a and b; it is hidden and shown together with the panel.
    QSplitterHandle* handle = splitter.handle(1);
    panel->SetShowHideSavedSearchesMenuItem(&item);
    panel->SetSavedSearchesSplitter(handle);
    QCOMPARE(item.text(), QStringLiteral("Hide Saved Sea&rches"));
    item.trigger();
    // Triggering the item hides both the panel and the splitter handle, and the caption turns to
    // "Show".
    QVERIFY(panel->isHidden());
    QVERIFY(handle->isHidden());
    QCOMPARE(item.text(), QStringLiteral("Show Saved Sea&rches"));
    item.trigger();
    QVERIFY(!panel->isHidden());
    QVERIFY(!ui.gbSavedSearches->isHidden());
    QVERIFY(!handle->isHidden());
    QCOMPARE(item.text(), QStringLiteral("Hide Saved Sea&rches"));
    // Hiding the panel directly updates the caption as well, not only the menu item.
    panel->setVisible(false);
    QCOMPARE(item.text(), QStringLiteral("Show Saved Sea&rches"));
    // The item and the splitter are locals that die before cleanup destroys the panel, so the
    // panel is given null instead of keeping them.
    panel->SetShowHideSavedSearchesMenuItem(nullptr);
    panel->SetSavedSearchesSplitter(nullptr);
}

void TestSavedSearches::colours() {
    QListWidget* list = ui.lvSavedSearches;
    // By default the list is white text on black.
    QCOMPARE(list->palette().color(QPalette::Base), QColor(Qt::black));
    QCOMPARE(list->palette().color(QPalette::Text), QColor(Qt::white));
    panel->SetUseWindowsFontsAndColors(true);
    QCOMPARE(list->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    QCOMPARE(list->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Text));
    // With system colours the list takes the application palette and keeps no font of its own.
    QVERIFY(!list->testAttribute(Qt::WA_SetFont));
}

void TestSavedSearches::mobileWorkstationUsesItsOwnDatabase() {
    // The shared panel is destroyed first; this test builds a separate workspace, context and
    // panel.
    host.reset();
    TTestWorkspace mobileWs(TTestWorkspaceOptions{.demo = true, .mobile = true});
    TFIContext mobile(mobileWs.ProgramPath());
    CreateDataModules(mobile);
    QVERIFY(mobile.dtmFI->IsMobile());
    // The panel must not add an after-login handler on a mobile workstation, so the count before
    // and after its construction is compared.
    const int handlers = mobile.dtmAccess->AfterLoginEventCount();
    {
        TfraSavedSearches mobilePanel(mobile);
        // No connection and no list until the main window sets them.
        QCOMPARE(mobilePanel.Connection(), nullptr);
        QCOMPARE(mobile.dtmAccess->AfterLoginEventCount(), handlers);
        // The connection and the PerNo are set by hand here, as the main window would do.
        mobilePanel.SetConnection(mobile.dtmFI->dbMobile);
        mobilePanel.SetPerNo(QStringLiteral("M100"));
        mobilePanel.SaveSearch(State("M"), QStringLiteral("S"));
        // The panel lives only in this block, so it is gone before the databases are checked.
        QCOMPARE(mobilePanel.SearchNames(), QStringList{"Search 1"});
    }
    auto mobileDb = mobileWs.Connect(QStringLiteral("MOBILE"));
    // The saved search lands in the mobile database under the PerNo that was set.
    QCOMPARE(mobileDb->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM SavedSearches WHERE PerNo = 'M100'"))
                 .toInt(),
             1);
    auto mobileEmp = mobileWs.Connect(QStringLiteral("EMPMAST"));
    // The mobile workspace's EMPMAST table gets no saved searches.
    QCOMPARE(mobileEmp->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM SavedSearches")).toInt(), 0);
}

// QTEST_MAIN supplies main(), which creates the application and runs the private slots; the moc
// include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestSavedSearches)
#include "tst_savedsearches.moc"
