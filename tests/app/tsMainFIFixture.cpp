/*
 * Sets up and tears down state for the main-window tests. Two demo workspaces are built once per
 * test case. Each test gets scripted prompts, a fixed clock, reset access and mobile configuration
 * rows, and a fresh window. Open makes a new context and TfrmMainFI on the chosen workspace,
 * replaces the record window with a recorder that appends to FRecordWindowCalls, and runs the
 * first search. Widgets are reached by object name through Get, which throws when one is missing;
 * seeding and counting run SQL on new workspace connections. InitTestCase must run before Init.
 */
#include "tsMainFIFixture.h"

#include "admin/adDemoAccess.h"
#include "admin/adDemoData.h"
#include "app/utCrashReport.h"
#include "app/utStartup.h"
#include "core/utUniqueKey.h"
#include "db/VhBackend.h"
#include "db/VhDataSetModel.h"
#include "db/VhMSAccess.h"
#include "logic/access/dmAccess.h"
#include "logic/fi/dmFI.h"
#include "logic/help/VhHtmlHelp.h"
#include "support/tsFIRows.h"
#include "ui/search/faFISearch.h"
#include "ui/search/uiVhGridSortLib.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QtTest>

// InitTestCase skips the whole test case when this is empty.
QString AccountUser() {
    return DemoAccountUserName(TdtmAccess::CurrentAccountName());
}

QStringList ColumnTitles(QTableView* grid) {
    QStringList titles;
    QHeaderView* h = grid->horizontalHeader();
    // Walks visual positions and maps each to its logical column, so the titles follow any moved
    // columns; hidden columns are left out.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!grid->isColumnHidden(logical))
            titles << grid->model()->headerData(logical, Qt::Horizontal).toString();
    }
    return titles;
}

void TMainFIFixture::InitTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    // Qt's test mode points the standard locations at test folders.
    QStandardPaths::setTestModeEnabled(true);
    if (AccountUser().isEmpty())
        QSKIP("The operating-system account cannot sign in without the dialog.");
    // Both workspaces are built once here and shared by every test in the case.
    FOfficeWs = std::make_unique<TTestWorkspace>(TTestWorkspaceOptions{.demo = true});
    FMobileWs = std::make_unique<TTestWorkspace>(TTestWorkspaceOptions{.demo = true, .mobile = true});
    // Crash reports go into a subfolder of FReports, the fixture's temporary folder.
    CrashReporter().SetReportFolder(FReports.filePath(QStringLiteral("crash-reports")));
}

void TMainFIFixture::CleanupTestCase() {
    // Workspaces are released in reverse order of creation, then the report folder setting is
    // cleared.
    FMobileWs.reset();
    FOfficeWs.reset();
    CrashReporter().SetReportFolder(QString());
}

void TMainFIFixture::Init() {
    // Each test starts with new prompts and a clock fixed at one moment.
    FPrompts = std::make_unique<TScriptedPrompts>();
    FClock = std::make_unique<TFixedClock>(QDateTime(QDate(2024, 5, 14), QTime(10, 20, 30)));
    FTerminations = 0;
    FRecordWindowCalls.clear();
    FRecordWindowSaves = true;
    // Restored before every test, so a change one test makes to access level, sign-in mode or
    // mobile configuration does not carry into the next.
    SetAccountLevel(QStringLiteral("FA"));
    Exec(false, QStringLiteral("EMPMAST"),
         QStringLiteral("UPDATE Users SET UseWindowsAuthentication = 1 WHERE PerNo = :P"),
         {{QStringLiteral("P"), QString::fromLatin1(DemoAccountPerNo)}});
    ResetMobileConfig();
}

void TMainFIFixture::Cleanup() {
    // Closes the window first, while the prompts and clock it was opened with still exist.
    CloseWindow();
    FClock.reset();
    FPrompts.reset();
    SetApplicationHelpFile(QString());
}

TfrmMainFI* TMainFIFixture::Open(bool mobile, const QStringList& args) {
    // Any earlier window and context are destroyed first, so each Open starts from a new
    // TFIContext.
    CloseWindow();
    FCtx = std::make_unique<TFIContext>(Ws(mobile).ProgramPath());
    CreateDataModules(*FCtx);
    FWindow = std::make_unique<TfrmMainFI>(*FCtx);
    FWindow->SetCommandLineArguments(args);
    // Termination requests only increase FTerminations; they do not close the window.
    FWindow->SetTerminateHandler([this] { ++FTerminations; });
    FWindow->SetRecordWindow([this, mobile](TFIContext& ctx, const QString& fiNo, TFIViewMode mode,
                                            const TFIViewUser& user, QWidget*,
                                            const std::function<void()>& created) {
        // The callback runs at once and no window is shown.
        if (created)
            created();
        TVhMSQuery& report = *ctx.dtmFI->tblFI;
        TRecordWindowCall call;
        call.fiNo = fiNo;
        call.mode = mode;
        call.user = user;
        // heldFINo stays empty when the FI data set is closed or empty; log rows are counted on
        // the window's own workspace.
        if (report.Active() && !report.IsEmpty())
            call.heldFINo = report.FieldByName(QStringLiteral("FINO")).AsString();
        call.heldInsert = report.State() == TVhDataSetState::Insert;
        call.logRowsAtRun =
            Count(mobile, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI_LOG WHERE KEY1 = :F"),
                  {{QStringLiteral("F"), fiNo}});
        FRecordWindowCalls.append(call);
        // Closing the record window posts the new report and its comments.
        if (mode == TFIViewMode::Add && FRecordWindowSaves) {
            report.Post();
            ctx.dtmFI->tblFICom->Post();
        }
    });
    FWindow->show();
    // The list shows this test's reports (the search bar opens it empty).
    if (!FWindow->TerminationRequested())
        Search()->SearchForFINumber(QStringLiteral("TST"));
    return FWindow.get();
}

void TMainFIFixture::CloseWindow() {
    if (FWindow) {
        // Closing without the question.
        FWindow->SetTerminateHandler([] {});
        FWindow.reset();
    }
    FCtx.reset();
}

QString TMainFIFixture::StatusPanel(int i) const {
    // Names run StatusPanel0, StatusPanel1 and so on; an index with no such label throws from Get.
    return Get<QLabel>(QStringLiteral("StatusPanel%1").arg(i))->text();
}

QTableView* TMainFIFixture::Grid() const {
    return Get<QTableView>(QStringLiteral("DBGridFI"));
}

TVhDataSetModel* TMainFIFixture::ListModel() const {
    return Get<TVhDataSetModel>(QStringLiteral("FIListModel"));
}

TVhGridSorter* TMainFIFixture::Sorter() const {
    return Get<TVhGridSorter>(QStringLiteral("GridSorter"));
}

TfraFISearch* TMainFIFixture::Search() const {
    return Get<TfraFISearch>(QStringLiteral("fraFISearch1"));
}

QAction* TMainFIFixture::SortItem(int i) const {
    // Object names are one-based: SortItem(0) is miSort1.
    return Act(QStringLiteral("miSort%1").arg(i + 1));
}

QList<QAction*> TMainFIFixture::SortItems() const {
    QList<QAction*> items;
    // One action per entry of SortMenuFieldNames; Get throws if the menu has fewer.
    for (int i = 0; i < TfrmMainFI::SortMenuFieldNames().size(); ++i)
        items << SortItem(i);
    return items;
}

void TMainFIFixture::Exec(bool mobile, const QString& db, const QString& sql, const QVariantMap& params) {
    // Each call opens its own connection to the named database of the chosen workspace.
    auto c = Ws(mobile).Connect(db);
    c->Exec(sql, params);
}

int TMainFIFixture::Count(bool mobile, const QString& db, const QString& sql, const QVariantMap& params) {
    auto c = Ws(mobile).Connect(db);
    // A null or non-numeric scalar converts to 0.
    return c->ExecScalar(sql, params).toInt();
}

QString TMainFIFixture::NewNo() {
    // Counts up per fixture object, zero-padded to six digits: the first number is TST24FIR000001,
    // which Open's search for TST lists.
    return QStringLiteral("TST24FIR%1").arg(++FSeq, 6, 10, QLatin1Char('0'));
}

void TMainFIFixture::Seed(bool mobile, const TSeed& s) {
    auto c = Ws(mobile).Connect(QStringLiteral("FI"));
    // One FI row with fixed time, street and reason; the date is stored as the start of s.date.
    TFIRows(*c)
        .Report(s.fiNo)
        .Set({{QStringLiteral("DATE"), s.date.startOfDay()},
              {QStringLiteral("TIME"), QStringLiteral("09:15")},
              {QStringLiteral("INTER"), s.inter},
              {QStringLiteral("INTEL"), s.intel},
              {QStringLiteral("SWARRANT"), s.swarrant},
              {QStringLiteral("TRANSMITTED"), s.transmitted},
              {QStringLiteral("MNINOLINK"), s.noLink},
              {QStringLiteral("OFFNAME"), s.offName},
              {QStringLiteral("STREET"), QStringLiteral("MAIN ST")},
              {QStringLiteral("REASON"), QStringLiteral("007")}})
        .Insert();
}

void TMainFIFixture::SeedPerson(bool mobile, const QString& fiNo, const QString& keldid) {
    auto c = Ws(mobile).Connect(QStringLiteral("FI"));
    // A person row with no FNAME or HISPANIC value.
    TFIRows(*c).Person(fiNo, keldid).Omit(QStringLiteral("FNAME")).Omit(QStringLiteral("HISPANIC")).Insert();
}

void TMainFIFixture::SeedComment(bool mobile, const QString& fiNo) {
    auto c = Ws(mobile).Connect(QStringLiteral("FI"));
    TFIRows(*c).Comment(fiNo, QStringLiteral("note")).Insert();
}

void TMainFIFixture::SetAccountLevel(const QString& level) {
    // The demo account's access row is keyed by person, suite, module and section.
    const QVariantMap place{{QStringLiteral("P"), QString::fromLatin1(DemoAccountPerNo)},
                            {QStringLiteral("S"), QString::fromLatin1(DemoFiSuite)},
                            {QStringLiteral("M"), QString::fromLatin1(DemoFiModule)},
                            {QStringLiteral("C"), QString::fromLatin1(DemoFiSection)}};
    // The delete runs first, so at most one row remains; an empty level leaves the account with
    // none.
    Exec(false, QStringLiteral("EMPMAST"),
         QStringLiteral(
             "DELETE FROM AccessV4 WHERE PERNO = :P AND SUITE = :S AND MODULE = :M AND SECTION = :C"),
         place);
    if (level.isEmpty())
        return;
    QVariantMap values = place;
    values.insert(QStringLiteral("L"), level);
    // Each inserted row gets a fresh unique key.
    values.insert(QStringLiteral("U"), NewUniqueKey());
    Exec(false, QStringLiteral("EMPMAST"),
         QStringLiteral("INSERT INTO AccessV4 (PERNO, SUITE, MODULE, SECTION, LEVEL, UNIQUEKEY) "
                        "VALUES (:P, :S, :M, :C, :L, :U)"),
         values);
}

void TMainFIFixture::ResetMobileConfig() {
    // There is no WHERE clause, so fixed user, call number, agency and area values are written to
    // every CFGMobile row.
    Exec(true, QStringLiteral("MOBILE"),
         QStringLiteral("UPDATE CFGMobile SET USERNAME = 'MHARLAN', CALLNO = '101', AGENCYNAME = :N, "
                        "AGENCYABBREV = 'DPD', AREA = 'ZONE', SUB1 = 'DISTRICT'"),
         {{QStringLiteral("N"), DemoAgencyName()}});
}
