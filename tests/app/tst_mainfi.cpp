// The main FI list window on office and mobile demo workspaces: the first
// showing (sign-in through the operating-system account, access levels, the
// mobile set-up and its configuration message), Add with numbers from the
// server and from the workstation, Delete (persons, locks held elsewhere,
// reports deleted elsewhere), View, Update Flags, Transmit All Reports, User
// Settings, sorting, grid colours, the bar toggles, the parked Del and Space
// keys, the legend, help and the closing question.
#include "admin/adDemoAccess.h"
#include "admin/adDemoData.h"
#include "app/fmMainFI.h"
#include "app/fmMobileConfig.h"
#include "app/utCrashReport.h"
#include "app/utStartup.h"
#include "core/utClock.h"
#include "core/utDateFormat.h"
#include "core/utErrors.h"
#include "core/utScriptedPrompts.h"
#include "core/utUniqueKey.h"
#include "db/VhBackend.h"
#include "db/VhDataSet.h"
#include "db/VhDataSetModel.h"
#include "db/VhLocalRoutines.h"
#include "db/VhMSAccess.h"
#include "db/VhRecordLock.h"
#include "fiVersion.h"
#include "logic/access/dmAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/utMobileConfig.h"
#include "logic/help/VhHtmlHelp.h"
#include "logic/search/VhGridSortLib.h"
#include "support/tsWorkspace.h"
#include "ui/fi/fmViewFI.h"
#include "ui/search/faFISearch.h"
#include "ui/search/faSavedSearches.h"
#include "ui/search/fmColorLegend.h"
#include "ui/search/uiVhGridSortLib.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Message expected when the chosen report has gone from the database; deletedElsewhere expects it
// alone, with no confirmation question before it, for both View and Delete.
const QString kGone = QStringLiteral("The requested record is no longer available.");
// Refusal shown when a report still has FI_PER rows; deleteRefusedWithPersons expects it as an
// information message before any delete question.
const QString kPersons = QStringLiteral("Persons must be removed before record can be deleted.");
// Heading of the mobile configuration message; each missing item is appended as its own "name\r\n"
// line, e.g. clearing both fields gives the heading plus "Call Number\r\nUsername\r\n".
const QString kConfigMessage = QStringLiteral(
    "The following user configuration item(s) must be corrected for module to function correctly:\r\n");

// One report to seed.
struct TSeed {
    // No default: every test fills it from NewNo, so the number starts with the TST prefix the
    // list in Open searches for.
    QString fiNo;
    // Field order matters for brace initialisation: {no, true, false, false, true} in updateFlags
    // sets fiNo, inter, intel, swarrant and noLink, and leaves transmitted false.
    bool inter = true;
    bool intel = false;
    bool swarrant = false;
    bool noLink = false;
    bool transmitted = false;
    // Officer and date are the same for every seeded row unless a test changes them; the date lies
    // before the fixed clock's day.
    QString offName = QStringLiteral("SEED OFFICER");
    // Converted to midnight of the day by Seed, since the DATE column takes a date-time.
    QDate date = QDate(2024, 3, 1);
};

// The demo user name that belongs to the current operating-system account; initTestCase skips the
// whole test case when it is empty.
QString AccountUser() {
    return DemoAccountUserName(TdtmAccess::CurrentAccountName());
}

// Walks the header in visual order and leaves out hidden columns, so an index into the result
// counts shown columns as the user sees them, not model columns.
QStringList ColumnTitles(QTableView* grid) {
    QStringList titles;
    QHeaderView* h = grid->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!grid->isColumnHidden(logical))
            titles << grid->model()->headerData(logical, Qt::Horizontal).toString();
    }
    return titles;
}

} // namespace

// Each test slot runs between init and cleanup, which rebuild the prompts and clock and reset the
// access level, sign-in mode and mobile configuration, so no test relies on another having run
// first.
class TestMainFI : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Each _data slot supplies rows for the slot of the same name, and QtTest runs that slot once
    // per row.
    void officeFirstShowing_data();
    void officeFirstShowing();
    void cancelledSignInEndsTheProgram();
    void mobileFirstShowing_data();
    void mobileFirstShowing();
    void gridColumnsAndSortMenu();
    void gridColours_data();
    void gridColours();
    void addOffice();
    void addRefusedOrFailing();
    void addMobileNumbersAreUnique();
    void deleteReport();
    void deleteRefusedWithPersons();
    void deleteWhileLockedElsewhere();
    void deletedElsewhere_data();
    void deletedElsewhere();
    void viewOpensTheRecordWindow_data();
    void viewOpensTheRecordWindow();
    void viewWithTheProgramsRecordWindow();
    void updateFlags();
    void updateFlagsNeedsFullAccess();
    void transmitAllReports();
    void userSettings();
    void mobileConfigDialog();
    void layoutMenusAndToolbar();
    void barToggles();
    void searchAreaParksDelAndSpace();
    void legend();
    void helpNotFound();
    void closingAsksFirst();

private:
    // A window on a fresh context of the workspace, shown (first showing done).
    TfrmMainFI* Open(bool mobile, const QStringList& args = {});
    // Destroys the window before its context; safe to call when no window is open.
    void CloseWindow();
    // Both workspaces exist only between initTestCase and cleanupTestCase.
    TTestWorkspace& Ws(bool mobile) { return mobile ? *FMobileWs : *FOfficeWs; }
    void Seed(bool mobile, const TSeed& s);
    void SeedPerson(bool mobile, const QString& fiNo, const QString& keldid);
    void SeedComment(bool mobile, const QString& fiNo);
    // Opens a new connection for each call and returns the scalar result as an int, which is 0
    // when the query yields null.
    int Count(bool mobile, const QString& db, const QString& sql, const QVariantMap& params = {});
    void Exec(bool mobile, const QString& db, const QString& sql, const QVariantMap& params = {});
    // Numbers come from FSeq, which is never reset, so no two calls in one run return the same
    // number even though seeded rows stay in the workspaces.
    QString NewNo();
    // An empty level leaves the account with no access row at all.
    void SetAccountLevel(const QString& level);
    void ResetMobileConfig();

    std::unique_ptr<TTestWorkspace> FOfficeWs;
    std::unique_ptr<TTestWorkspace> FMobileWs;
    // Queued answers and recorded messages for every prompt the window shows; recreated in init,
    // so each test starts with no answers and no records.
    std::unique_ptr<TScriptedPrompts> FPrompts;
    // Time fixed at 10:20:30 on 2024-05-14; addOffice expects the stored time to be "10:20", and
    // addMobileNumbersAreUnique relies on the clock not moving between adds.
    std::unique_ptr<TFixedClock> FClock;
    // Declared before FWindow, so FWindow is destroyed first when the test object goes; the window
    // holds a reference to this context.
    std::unique_ptr<TFIContext> FCtx;
    std::unique_ptr<TfrmMainFI> FWindow;
    // Temporary folder the crash reporter writes into for the duration of the run.
    QTemporaryDir FReports;
    // Counts calls of the terminate handler that Open installs in place of ending the program.
    int FTerminations = 0;
    int FSeq = 0;
    // The record window as the tests run it: each call, and whether closing
    // it saves a new report (as the record window does) or leaves it unsaved.
    struct TRecordWindowCall {
        // Number passed to the record window by the main window.
        QString fiNo;
        TFIViewMode mode = TFIViewMode::View;
        TFIViewUser user;
        QString heldFINo;        // FINO of the FI data set while the window runs
        bool heldInsert = false; // the FI data set was in insert
        int logRowsAtRun = -1;   // FI_LOG rows of the report when the window ran
    };
    // One entry per run of the record window that Open installs; cleared in init.
    QList<TRecordWindowCall> FRecordWindowCalls;
    // When false, the record window installed in Open closes an Add without posting, so the new
    // report and its comment row are never written.
    bool FRecordWindowSaves = true;
};

void TestMainFI::initTestCase() {
    // The rest of the setup needs a test database backend.
    FI_REQUIRE_TEST_BACKEND();
    // Points QStandardPaths at test locations so the run does not touch the user's own settings
    // and data folders.
    QStandardPaths::setTestModeEnabled(true);
    // Sign-in through the operating-system account is the only path these tests script without the
    // login dialog.
    if (AccountUser().isEmpty())
        QSKIP("The operating-system account cannot sign in without the dialog.");
    // Office workspace with demo data; Ws(false) returns it.
    FOfficeWs = std::make_unique<TTestWorkspace>(TTestWorkspaceOptions{.demo = true});
    // Mobile workspace with demo data; Ws(true) returns it.
    FMobileWs = std::make_unique<TTestWorkspace>(TTestWorkspaceOptions{.demo = true, .mobile = true});
    // Crash reports go into the temporary folder instead of the reporter's usual folder.
    CrashReporter().SetReportFolder(FReports.filePath(QStringLiteral("crash-reports")));
}

// Releases the workspaces in reverse order of creation.
void TestMainFI::cleanupTestCase() {
    FMobileWs.reset();
    FOfficeWs.reset();
    // Clears the folder so the reporter no longer points into FReports, which is deleted with the
    // test object.
    CrashReporter().SetReportFolder(QString());
}

void TestMainFI::init() {
    FPrompts = std::make_unique<TScriptedPrompts>();
    // Fixed date and time for this test; the add tests derive report times and mobile numbers from
    // it.
    FClock = std::make_unique<TFixedClock>(QDateTime(QDate(2024, 5, 14), QTime(10, 20, 30)));
    FTerminations = 0;
    FRecordWindowCalls.clear();
    FRecordWindowSaves = true;
    // Full access is the default; tests that need another level call SetAccountLevel again before
    // Open.
    SetAccountLevel(QStringLiteral("FA"));
    // Turns sign-in through the operating-system account back on, because
    // cancelledSignInEndsTheProgram switches it off.
    Exec(false, QStringLiteral("EMPMAST"),
         QStringLiteral("UPDATE Users SET UseWindowsAuthentication = 1 WHERE PerNo = :P"),
         {{QStringLiteral("P"), QString::fromLatin1(DemoAccountPerNo)}});
    // Restores the configuration row that mobileFirstShowing and userSettings change.
    ResetMobileConfig();
}

void TestMainFI::cleanup() {
    // The window and its context go before the clock and prompts that were made for this test.
    CloseWindow();
    FClock.reset();
    FPrompts.reset();
    // Clears the help file that the window sets while it is open (helpNotFound checks it).
    SetApplicationHelpFile(QString());
}

TfrmMainFI* TestMainFI::Open(bool mobile, const QStringList& args) {
    // Only one window is open at a time; a second Open drops the first.
    CloseWindow();
    // A fresh context per window, so no data module state carries over from an earlier Open in the
    // same test.
    FCtx = std::make_unique<TFIContext>(Ws(mobile).ProgramPath());
    CreateDataModules(*FCtx);
    FWindow = std::make_unique<TfrmMainFI>(*FCtx);
    // Set before show, because the first showing reads the arguments (mobile call number and
    // personnel number).
    FWindow->SetCommandLineArguments(args);
    // Counts termination requests instead of ending the test program.
    FWindow->SetTerminateHandler([this] { ++FTerminations; });
    // Replaces the record window with a function that records its arguments and the state of the
    // FI data set at the moment the main window runs it.
    FWindow->SetRecordWindow([this, mobile](TFIContext& ctx, const QString& fiNo, TFIViewMode mode,
                                            const TFIViewUser& user, QWidget*,
                                            const std::function<void()>& created) {
        // The caller's created callback runs before anything is recorded, so whatever it sets up
        // is captured below.
        if (created)
            created();
        TVhMSQuery& report = *ctx.dtmFI->tblFI;
        TRecordWindowCall call;
        call.fiNo = fiNo;
        call.mode = mode;
        call.user = user;
        // heldFINo stays empty when the FI data set is closed or has no row.
        if (report.Active() && !report.IsEmpty())
            call.heldFINo = report.FieldByName(QStringLiteral("FINO")).AsString();
        call.heldInsert = report.State() == TVhDataSetState::Insert;
        // Counted through a separate connection, so it shows what the main window had already
        // written to FI_LOG before running the record window.
        call.logRowsAtRun =
            Count(mobile, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI_LOG WHERE KEY1 = :F"),
                  {{QStringLiteral("F"), fiNo}});
        FRecordWindowCalls.append(call);
        // Closing the record window posts the new report and its comments.
        if (mode == TFIViewMode::Add && FRecordWindowSaves) {
            // Posting FI and then FI_COM gives addOffice its two log rows, one per table.
            report.Post();
            ctx.dtmFI->tblFICom->Post();
        }
    });
    // Showing the window performs the first showing: sign-in, access check and mobile set-up.
    FWindow->show();
    // The list shows this test's reports (the search bar opens it empty).
    if (!FWindow->TerminationRequested())
        FWindow->fraFISearch1->SearchForFINumber(QStringLiteral("TST"));
    return FWindow.get();
}

void TestMainFI::CloseWindow() {
    if (FWindow) {
        // Closing without the question.
        FWindow->SetTerminateHandler([] {});
        // Destroying the window after the empty handler is set keeps the closing question from
        // being asked.
        FWindow.reset();
    }
    // The context goes after the window that refers to it.
    FCtx.reset();
}

// Runs one statement on the named database of the chosen workspace through a connection that is
// dropped on return.
void TestMainFI::Exec(bool mobile, const QString& db, const QString& sql, const QVariantMap& params) {
    auto c = Ws(mobile).Connect(db);
    c->Exec(sql, params);
}

int TestMainFI::Count(bool mobile, const QString& db, const QString& sql, const QVariantMap& params) {
    auto c = Ws(mobile).Connect(db);
    return c->ExecScalar(sql, params).toInt();
}

// The counter is padded to six digits, e.g. the sixth call gives "TST24FIR000006".
QString TestMainFI::NewNo() {
    return QStringLiteral("TST24FIR%1").arg(++FSeq, 6, 10, QLatin1Char('0'));
}

// Every seeded row has the same time, street and reason and a new unique key; only the fields of
// TSeed vary.
void TestMainFI::Seed(bool mobile, const TSeed& s) {
    Exec(mobile, QStringLiteral("FI"),
         QStringLiteral(
             "INSERT INTO FI (FINO, [DATE], [TIME], INTER, INTEL, SWARRANT, TRANSMITTED, MNINOLINK, "
             "OFFNAME, STREET, REASON, UNIQUEKEY) VALUES (:FINo, :D, '09:15', :Inter, :Intel, :Sw, "
             ":Tr, :NoLink, :Off, 'MAIN ST', '007', :Key)"),
         {{QStringLiteral("FINo"), s.fiNo},
          {QStringLiteral("D"), s.date.startOfDay()},
          {QStringLiteral("Inter"), s.inter},
          {QStringLiteral("Intel"), s.intel},
          {QStringLiteral("Sw"), s.swarrant},
          {QStringLiteral("Tr"), s.transmitted},
          {QStringLiteral("NoLink"), s.noLink},
          {QStringLiteral("Off"), s.offName},
          {QStringLiteral("Key"), NewUniqueKey()}});
}

// KELDID is the person's link value; updateFlags seeds values that start with "NOLINK" in
// different letter cases.
void TestMainFI::SeedPerson(bool mobile, const QString& fiNo, const QString& keldid) {
    Exec(mobile, QStringLiteral("FI"),
         QStringLiteral("INSERT INTO FI_PER (FINO, KELDID, LNAME, UNIQUEKEY) VALUES (:F, :K, 'DOE', :U)"),
         {{QStringLiteral("F"), fiNo}, {QStringLiteral("K"), keldid}, {QStringLiteral("U"), NewUniqueKey()}});
}

// Each call adds one more FI_COM row for the report, so deleteReport can seed two.
void TestMainFI::SeedComment(bool mobile, const QString& fiNo) {
    Exec(mobile, QStringLiteral("FI"),
         QStringLiteral("INSERT INTO FI_COM (FINO, COMMENTS, UNIQUEKEY) VALUES (:F, 'note', :U)"),
         {{QStringLiteral("F"), fiNo}, {QStringLiteral("U"), NewUniqueKey()}});
}

// Deletes any access row of the demo account for the FI suite, module and section, then inserts
// the given level, so at most one row remains.
void TestMainFI::SetAccountLevel(const QString& level) {
    const QVariantMap place{{QStringLiteral("P"), QString::fromLatin1(DemoAccountPerNo)},
                            {QStringLiteral("S"), QString::fromLatin1(DemoFiSuite)},
                            {QStringLiteral("M"), QString::fromLatin1(DemoFiModule)},
                            {QStringLiteral("C"), QString::fromLatin1(DemoFiSection)}};
    Exec(false, QStringLiteral("EMPMAST"),
         QStringLiteral(
             "DELETE FROM AccessV4 WHERE PERNO = :P AND SUITE = :S AND MODULE = :M AND SECTION = :C"),
         place);
    // An empty level stops after the delete; officeFirstShowing uses this for its "no level at
    // all" row.
    if (level.isEmpty())
        return;
    QVariantMap values = place;
    values.insert(QStringLiteral("L"), level);
    values.insert(QStringLiteral("U"), NewUniqueKey());
    Exec(false, QStringLiteral("EMPMAST"),
         QStringLiteral("INSERT INTO AccessV4 (PERNO, SUITE, MODULE, SECTION, LEVEL, UNIQUEKEY) "
                        "VALUES (:P, :S, :M, :C, :L, :U)"),
         values);
}

void TestMainFI::ResetMobileConfig() {
    // No WHERE clause: every CFGMobile row gets the call number, user name, agency and area titles
    // the mobile tests expect.
    Exec(true, QStringLiteral("MOBILE"),
         QStringLiteral("UPDATE CFGMobile SET USERNAME = 'MHARLAN', CALLNO = '101', AGENCYNAME = :N, "
                        "AGENCYABBREV = 'DPD', AREA = 'ZONE', SUB1 = 'DISTRICT'"),
         {{QStringLiteral("N"), DemoAgencyName()}});
}

// --- first showing ---------------------------------------------------------------

void TestMainFI::officeFirstShowing_data() {
    // Access level given to the account before the window opens.
    QTest::addColumn<QString>("level");
    // Whether the window stays open after the first showing.
    QTest::addColumn<bool>("usable");
    // Whether Add, Delete and Update Flags are enabled.
    QTest::addColumn<bool>("canChange");
    QTest::newRow("FA: full access") << "FA" << true << true;
    QTest::newRow("LA: view only") << "LA" << true << false;
    // A level row exists but does not grant access, which behaves the same as having no row.
    QTest::newRow("XX: no access") << "XX" << false << false;
    QTest::newRow("no level at all") << "" << false << false;
}

void TestMainFI::officeFirstShowing() {
    QFETCH(QString, level);
    QFETCH(bool, usable);
    QFETCH(bool, canChange);
    // Set before Open, because the access check runs during the first showing.
    SetAccountLevel(level);
    TfrmMainFI* w = Open(false);
    const QString user = AccountUser();
    QVERIFY(w->FirstShowingDone());
    QCOMPARE(w->UserName(), user);
    // An unusable window asks to end once through the terminate handler set in Open.
    QCOMPARE(w->TerminationRequested(), !usable);
    QCOMPARE(FTerminations, usable ? 0 : 1);
    // The commands that change data are enabled only with full access; view-only access keeps them
    // off.
    QCOMPARE(w->actNew->isEnabled(), canChange);
    QCOMPARE(w->actDelete->isEnabled(), canChange);
    QCOMPARE(w->miUpdateFlags->isEnabled(), canChange);
    QCOMPARE(w->miNew->isEnabled(), canChange);
    // User Settings and Transmit All Reports are hidden in office mode; mobileFirstShowing expects
    // them visible.
    QVERIFY(!w->miUserSettings->isVisible());
    QVERIFY(!w->miTransmitAll->isVisible());
    if (!usable) {
        // Refusal text with the account user name in brackets, shown as an error.
        QCOMPARE(FPrompts->Texts(), QStringList{QStringLiteral("USER: [") + user +
                                                QStringLiteral("] Has No Access Rights for FI REPORTS...")});
        QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtError);
        // Nothing stays usable.
        QVERIFY(!w->actOpen->isEnabled());
        QVERIFY(!w->actFind->isEnabled());
        QVERIFY(!w->centralWidget()->isEnabled());
        return;
    }
    // A usable window shows no message at all during the first showing.
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
    QCOMPARE(w->UserAccess(), level);
    QCOMPARE(w->StatusPanels[0]->text(), QStringLiteral("Username: ") + user);
    QCOMPARE(w->StatusPanels[1]->text(), QStringLiteral("Access: ") + level);
    QCOMPARE(w->StatusPanels[2]->text(), DemoAgencyName());
    // The version panel uses the build's file version string.
    QCOMPARE(w->StatusPanels[3]->text(), QStringLiteral("Version: " FI_FILE_VERSION));
    QCOMPARE(w->windowTitle(), QStringLiteral("Varnholt Records Management System : Field Interview "));
    // The pending log events carry the signed-in user.
    const TFIPendingEvents& ev = FCtx->dtmFI->PendingEvents();
    // The log events prepared for later saves carry the signed-in user name and the account's
    // personnel number.
    QCOMPARE(ev.evTransFI.sUSER_ID, user);
    QCOMPARE(ev.evTransFiCom.sUSER_KEY, QString::fromLatin1(DemoAccountPerNo));
    // Compared as an int; the event value is what the first showing leaves in the person event.
    QCOMPARE(int(ev.evTransFiPer.vhEVENT), 255);
    QVERIFY(w->actOpen->isEnabled());
}

void TestMainFI::cancelledSignInEndsTheProgram() {
    // The account signs in through the dialog now; the user cancels it.
    Exec(false, QStringLiteral("EMPMAST"),
         QStringLiteral("UPDATE Users SET UseWindowsAuthentication = 0 WHERE PerNo = :P"),
         {{QStringLiteral("P"), QString::fromLatin1(DemoAccountPerNo)}});
    int dialogs = 0;
    // Returning false answers the login dialog as cancelled.
    FPrompts->OnLogin([&](const TLoginDialogRequest&, TLoginDialogAnswer&) {
        ++dialogs;
        return false;
    });
    TfrmMainFI* w = Open(false);
    QCOMPARE(dialogs, 1);
    QVERIFY(w->TerminationRequested());
    QCOMPARE(FTerminations, 1);
    QVERIFY(w->UserName().isEmpty());
    QVERIFY(!w->actNew->isEnabled());
    QVERIFY(!w->actOpen->isEnabled());
    // No later step ran: no access code, no user in the status bar.
    QCOMPARE(w->StatusPanels[0]->text(), QStringLiteral("Username:"));
    QVERIFY(w->UserAccess().isEmpty());
    // The window closes without the question.
    QVERIFY(w->close());
}

void TestMainFI::mobileFirstShowing_data() {
    // Command-line arguments: call number first, then personnel number.
    QTest::addColumn<QStringList>("args");
    // Clears CALLNO and USERNAME in CFGMobile before the window opens.
    QTest::addColumn<bool>("clearCallNoAndUser");
    QTest::addColumn<QString>("dialogUser"); // answer of VerifyModuleUser; empty: cancelled
    QTest::addColumn<QString>("callNo");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("perNo");
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("ends");
    // Without arguments the call number and user name come from CFGMobile as ResetMobileConfig
    // left it, and no personnel number is set.
    QTest::newRow("no arguments: the configuration record") << QStringList{} << false << ""
                                                            << "101"
                                                            << "MHARLAN"
                                                            << ""
                                                            << "FA"
                                                            << "" << false;
    // Both arguments are taken as given: the call number replaces the configured one and the
    // personnel number is used directly.
    QTest::newRow("call number and a personnel number") << QStringList{"123", "1001"} << false << ""
                                                        << "123"
                                                        << "MHARLAN"
                                                        << "1001"
                                                        << "FA"
                                                        << "" << false;
    // The placeholder personnel number makes the window ask VerifyModuleUser; the answered name,
    // the account upper-cased, becomes the user, and the personnel number 1001 comes from the
    // workstation's users file.
    QTest::newRow("placeholder personnel number: who runs the module")
        << QStringList{"123", "XXXXXXXXXXXXXXX"} << false << "ACCOUNT"
        << "123"
        << "ACCOUNT"
        << "1001"
        << "FA"
        << "" << false;
    // An empty answer counts as cancelled, so the window asks to end and the other columns are not
    // checked.
    QTest::newRow("refused user ends the program") << QStringList{"123", "XXXXXXXXXXXXXXX"} << false << ""
                                                   << "123"
                                                   << ""
                                                   << ""
                                                   << ""
                                                   << "" << true;
    // With both items missing the window shows "ERR" and "Error", drops to view-only access and
    // lists both items in the message.
    QTest::newRow("no call number and no user name")
        << QStringList{} << true << ""
        << "ERR"
        << "Error"
        << ""
        << "LA" << (kConfigMessage + QStringLiteral("Call Number\r\nUsername\r\n")) << false;
}

void TestMainFI::mobileFirstShowing() {
    QFETCH(QStringList, args);
    QFETCH(bool, clearCallNoAndUser);
    QFETCH(QString, dialogUser);
    QFETCH(QString, callNo);
    QFETCH(QString, user);
    QFETCH(QString, perNo);
    QFETCH(QString, access);
    QFETCH(QString, message);
    QFETCH(bool, ends);
    // Affects only the row that asks for it; init restores both fields for the next test.
    if (clearCallNoAndUser)
        Exec(true, QStringLiteral("MOBILE"),
             QStringLiteral("UPDATE CFGMobile SET CALLNO = NULL, USERNAME = NULL"));
    // The account's personnel number is 1001 in the workstation's users file.
    const QString account = TdtmAccess::CurrentAccountName();
    // The account name is known only at run time, so the "ACCOUNT" marker in the rows is replaced
    // here by the upper-cased name.
    if (dialogUser == QLatin1String("ACCOUNT"))
        dialogUser = account.toUpper();
    if (user == QLatin1String("ACCOUNT"))
        user = account.toUpper();
    int dialogs = 0;
    // Writes the row's answer into the dialog's name and reports a cancel when that answer is
    // empty.
    FPrompts->OnVerifyModuleUser([&](QString& userName) {
        ++dialogs;
        userName = dialogUser;
        return !dialogUser.isEmpty();
    });
    TfrmMainFI* w = Open(true, args);
    // args.value(1) gives an empty string when there are fewer than two arguments, so only the
    // placeholder rows expect one dialog.
    QCOMPARE(dialogs, args.value(1) == QLatin1String("XXXXXXXXXXXXXXX") ? 1 : 0);
    QCOMPARE(w->TerminationRequested(), ends);
    QCOMPARE(FTerminations, ends ? 1 : 0);
    if (ends) {
        QVERIFY(!w->actOpen->isEnabled());
        QVERIFY(!w->centralWidget()->isEnabled());
        return;
    }
    QCOMPARE(w->CallNo(), callNo);
    QCOMPARE(w->UserName(), user);
    QCOMPARE(w->UserPerNo(), perNo);
    QCOMPARE(w->UserAccess(), access);
    QCOMPARE(w->AgencyAbbrev(), QStringLiteral("DPD"));
    QCOMPARE(w->AgencyName(), DemoAgencyName());
    QCOMPARE(w->actNew->isEnabled(), access == QLatin1String("FA"));
    QCOMPARE(w->actDelete->isEnabled(), access == QLatin1String("FA"));
    // The messages shown (the VerifyModuleUser dialog is recorded too).
    QStringList messages;
    QList<TMsgDlgType> types;
    // VerifyModuleUser is recorded as a Dialog; skipping those records leaves only the messages
    // for comparison.
    for (const TScriptedPrompts::Record& r : FPrompts->Records()) {
        if (r.kind != TScriptedPrompts::Kind::Dialog) {
            messages << r.text;
            types << r.type;
        }
    }
    if (message.isEmpty()) {
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    } else {
        QCOMPARE(messages, QStringList{message});
        QCOMPARE(types.first(), TMsgDlgType::mtError);
    }
    QVERIFY(w->miUserSettings->isVisible());
    QVERIFY(w->miTransmitAll->isVisible()); // RemoteRpt=1
    // The area titles come from the unit's record.
    const QStringList titles = ColumnTitles(w->DBGridFI);
    // Shown columns 12 and 13 take their titles from the AREA and SUB1 values that
    // ResetMobileConfig writes.
    QCOMPARE(titles.at(12), QStringLiteral("ZONE"));
    QCOMPARE(titles.at(13), QStringLiteral("DISTRICT"));
    QCOMPARE(w->StatusPanels[0]->text(), QStringLiteral("Username: ") + user);
}

// --- grid ---------------------------------------------------------------------------

void TestMainFI::gridColumnsAndSortMenu() {
    TfrmMainFI* w = Open(false);
    QStringList expected;
    // The expected titles follow the window's own column table in order.
    for (const TfrmMainFI::TGridColumn& c : TfrmMainFI::GridColumns())
        expected << QString::fromLatin1(c.Title);
    // Columns 12 and 13 show the configured geography names upper-cased instead of their fixed
    // titles.
    expected[12] = FCtx->dtmMastCfg->GeoPrimaryName.toUpper();
    expected[13] = FCtx->dtmMastCfg->GeoLawSub1Name.toUpper();
    // Guards against a blank configured name, which would make the replaced titles meaningless.
    QVERIFY(!expected.at(12).isEmpty());
    QCOMPARE(ColumnTitles(w->DBGridFI), expected);
    // The column order survives the list being opened again, and so does a
    // width the user gave a column (the others keep theirs).
    QHeaderView* header = w->DBGridFI->horizontalHeader();
    // Model column numbers of two fields, independent of where the user has moved them.
    const int street = w->FListModel->FieldColumn(QStringLiteral("STREET"));
    const int time = w->FListModel->FieldColumn(QStringLiteral("TIME"));
    const int timeWidth = header->sectionSize(time);
    // Widens STREET by an arbitrary amount, so a reset to the default width would be noticed.
    const int streetWidth = header->sectionSize(street) + 57;
    header->resizeSection(street, streetWidth);
    // Closing and reopening the list data set rebuilds the grid's columns; the order and both
    // widths must survive that.
    FCtx->dtmFI->dsFIMainGrid->Close();
    FCtx->dtmFI->dsFIMainGrid->Open();
    QCOMPARE(ColumnTitles(w->DBGridFI), expected);
    QCOMPARE(header->sectionSize(street), streetWidth);
    QCOMPARE(header->sectionSize(time), timeWidth);

    // The first order, then each menu order ticks its item alone.
    QCOMPARE(w->GridSorter->SortFieldName(), QStringLiteral("FINO"));
    QVERIFY(w->miSortItems.at(0)->isChecked());
    w->miSortItems.at(2)->trigger();
    // Item 2 sorts by date and time, with FINO and UNIQUEKEY after them to break ties; DATE is
    // quoted in the expression.
    QCOMPARE(w->GridSorter->SortExpression(), QStringLiteral("\"DATE\",TIME,FINO,UNIQUEKEY"));
    for (int i = 0; i < w->miSortItems.size(); ++i)
        QCOMPARE(w->miSortItems.at(i)->isChecked(), i == 2);
    w->miSortItems.at(1)->trigger();
    QCOMPARE(w->GridSorter->SortFieldName(), QStringLiteral("MNINOLINK"));
    QVERIFY(w->miSortItems.at(1)->isChecked());
    // A title click: the item of the same name (letter case included) is ticked.
    w->GridSorter->TitleClick(QStringLiteral("OFFNAME"));
    QVERIFY(w->miSortItems.at(3)->isChecked());
    // A title click whose name no menu item carries in exactly the same letters leaves every item
    // unticked.
    w->GridSorter->TitleClick(QStringLiteral("DATE"));
    for (QAction* a : w->miSortItems)
        QVERIFY(!a->isChecked());
    // Cancel Sort only closes the menu.
    const QString order = w->GridSorter->SortExpression();
    w->miCancelSort->trigger();
    QCOMPARE(w->GridSorter->SortExpression(), order);
    // Cancel Sort is also the default item of the sort menu, which F4 opens.
    QCOMPARE(w->pmSort->defaultAction(), w->miCancelSort);
    QCOMPARE(w->miSort->shortcut(), QKeySequence(Qt::Key_F4));
}

void TestMainFI::gridColours_data() {
    // Seeds into and opens the mobile workspace.
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<bool>("inter");
    QTest::addColumn<bool>("intel");
    QTest::addColumn<bool>("swarrant");
    QTest::addColumn<bool>("transmitted");
    // Expected State background; an invalid QColor means no background at all.
    QTest::addColumn<QColor>("colour");
    // With several type flags set, Inter wins, then Intel, then Search Warrant.
    QTest::newRow("field interview") << false << true << true << true << false << QColor(0, 255, 0);
    QTest::newRow("intelligence") << false << false << true << true << false << QColor(255, 255, 0);
    QTest::newRow("search warrant") << false << false << false << true << false << QColor(255, 0, 255);
    QTest::newRow("no type") << false << false << false << false << false << QColor();
    // In mobile mode the colour still comes from the type flags; transmitted shows in the font
    // instead.
    QTest::newRow("mobile, not transmitted") << true << true << false << false << false << QColor(0, 255, 0);
    QTest::newRow("mobile, transmitted") << true << false << true << false << true << QColor(255, 255, 0);
}

void TestMainFI::gridColours() {
    QFETCH(bool, mobile);
    QFETCH(bool, inter);
    QFETCH(bool, intel);
    QFETCH(bool, swarrant);
    QFETCH(bool, transmitted);
    QFETCH(QColor, colour);
    TSeed s;
    s.fiNo = NewNo();
    s.inter = inter;
    s.intel = intel;
    s.swarrant = swarrant;
    s.transmitted = transmitted;
    // Every row seeds the flag set; the MNINoLinkBMP column is checked against that value.
    s.noLink = true;
    Seed(mobile, s);
    TfrmMainFI* w = Open(mobile);
    TVhCustomDataSet* ds = FCtx->dtmFI->dsFIMainGrid;
    // Locate moves the list data set onto the seeded report.
    QVERIFY(ds->Locate(QStringLiteral("FINO"), s.fiNo));
    // RecNo counts from 1; model rows count from 0.
    const int row = ds->RecNo() - 1;
    QAbstractItemModel* m = w->DBGridFI->model();
    // Finds a model column through the sorter's field name for it, ignoring letter case; returns
    // -1 when no column has that field.
    auto column = [&](const char* field) {
        for (int c = 0; c < m->columnCount(); ++c)
            if (w->GridSorter->ColumnFieldName(c).compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    const QVariant bg = m->index(row, column("State")).data(Qt::BackgroundRole);
    // An invalid background is turned into a default QColor so it compares with the "no type" row.
    QCOMPARE(bg.isValid() ? bg.value<QColor>() : QColor(), colour);
    // Only the State column is coloured.
    QVERIFY(!m->index(row, column("FINO")).data(Qt::BackgroundRole).isValid());
    // The reason shows as text, the MNI column as a picture.
    QCOMPARE(m->index(row, column("REASON")).data().toString(), QStringLiteral("Suspicious Activity"));
    QVERIFY(m->index(row, column("MNINoLinkBMP")).data(Qt::DecorationRole).isValid());
    QVERIFY(m->index(row, column("MNINoLinkBMP")).data().toString().isEmpty());
    // Only mobile mode sets a font: always bold, and struck out once the report is transmitted.
    const QVariant font = m->index(row, column("FINO")).data(Qt::FontRole);
    QCOMPARE(font.isValid(), mobile);
    if (mobile) {
        QVERIFY(font.value<QFont>().bold());
        QCOMPARE(font.value<QFont>().strikeOut(), transmitted);
    }
}

// --- Add ------------------------------------------------------------------------------

void TestMainFI::addOffice() {
    TfrmMainFI* w = Open(false);
    QVERIFY(w->actNew->isEnabled());
    const QString user = AccountUser();
    QStringList numbers;
    // Two adds in a row, so the two server numbers can be compared.
    for (int i = 0; i < 2; ++i) {
        // Cleared each pass so the prompt records hold only this add's question.
        FPrompts->Clear();
        // The answer is queued before the question is asked.
        FPrompts->Answer(mrYes);
        w->actNew->trigger();
        QCOMPARE(FPrompts->Texts(), QStringList{QStringLiteral("Add a New FI Record?")});
        QCOMPARE(FPrompts->Records().at(0).type, TMsgDlgType::mtWarning);
        // The record window ran on the new report, then the list shows it.
        QCOMPARE(FRecordWindowCalls.size(), i + 1);
        const TRecordWindowCall& call = FRecordWindowCalls.last();
        QCOMPARE(int(call.mode), int(TFIViewMode::Add));
        // While the record window runs, the FI data set is in insert on the number the window was
        // given.
        QCOMPARE(call.heldFINo, call.fiNo);
        QVERIFY(call.heldInsert);
        QCOMPARE(call.user.UserName, user);
        QCOMPARE(call.user.UserKey, QString::fromLatin1(DemoAccountPerNo));
        QCOMPARE(call.user.Access, QStringLiteral("FA"));
        numbers << w->CurrentFINo();
        QCOMPARE(numbers.last(), call.fiNo);
    }
    // Numbers from the server: the agency's FIR sequence, one apart.
    static const QRegularExpression format(QStringLiteral("^DPD24FIR(\\d{6})$"));
    const QRegularExpressionMatch first = format.match(numbers.at(0));
    const QRegularExpressionMatch second = format.match(numbers.at(1));
    QVERIFY2(first.hasMatch() && second.hasMatch(), qPrintable(numbers.join(' ')));
    QCOMPARE(second.captured(1).toInt(), first.captured(1).toInt() + 1);

    // The report, its comment row and their log rows.
    auto fi = Ws(false).Connect(QStringLiteral("FI"));
    QSqlQuery q = fi->Exec(QStringLiteral("SELECT [TIME], INTER, REPTAKER, REPTAKERT, OFFNO, OFFPERNO, "
                                          "MOBILEFINO, UNIQUEKEY FROM FI WHERE FINO = :F"),
                           {{QStringLiteral("F"), numbers.at(0)}});
    QVERIFY(q.next());
    // The fixed clock's 10:20:30 is stored in minutes as "10:20", both as report time and
    // report-taker time.
    QCOMPARE(q.value(0).toString(), QStringLiteral("10:20"));
    QCOMPARE(q.value(1).toInt(), 1);
    QCOMPARE(q.value(2).toString(), user);
    QCOMPARE(q.value(3).toString(), QStringLiteral("10:20"));
    // Office adds leave OFFNO, OFFPERNO and MOBILEFINO empty; the mobile add fills them.
    QVERIFY(q.value(4).isNull());
    QVERIFY(q.value(5).isNull());
    QVERIFY(q.value(6).isNull());
    // The new unique key is 22 characters long.
    QCOMPARE(q.value(7).toString().size(), 22);
    QCOMPARE(Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"),
                   {{QStringLiteral("F"), numbers.at(0)}}),
             1);
    QSqlQuery log = fi->Exec(
        QStringLiteral("SELECT EVENT_TABLE, EVENT, USER_ID FROM FI_LOG WHERE KEY1 = :F ORDER BY EVENT_TABLE"),
        {{QStringLiteral("F"), numbers.at(0)}});
    QStringList rows;
    while (log.next())
        rows << QStringLiteral("%1 %2 %3")
                    .arg(log.value(0).toString(), log.value(1).toString(), log.value(2).toString());
    // One log row per inserted table, both with event 0 and the account user, ordered by table
    // name.
    QCOMPARE(rows, (QStringList{QStringLiteral("FI 0 ") + user, QStringLiteral("FI_COM 0 ") + user}));
}

void TestMainFI::addRefusedOrFailing() {
    TfrmMainFI* w = Open(false);
    // Row count to compare after each refused or failed add.
    const int before = Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI"));
    // No at the question: no number is taken, nothing is added.
    FPrompts->Answer(mrNo);
    // Calls AddRecord directly instead of through the action.
    w->AddRecord();
    QCOMPARE(FPrompts->Texts(), QStringList{QStringLiteral("Add a New FI Record?")});
    QCOMPARE(Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI")), before);
    // The server cannot give a number (the year's sequence is at its end):
    // its message, then ours, and no row.
    auto cfg = Ws(false).Connect(QStringLiteral("CFG"));
    const QString where = QStringLiteral(" WHERE AGENCY = 'DPD' AND TYPE = 'FIR' AND NUMBERYEAR = 2024");
    // The old LASTNUMBER is kept for restoring; it is null when no row existed.
    const QVariant last = cfg->ExecScalar(QStringLiteral("SELECT LASTNUMBER FROM CfgNextNumber") + where);
    cfg->Exec(QStringLiteral("DELETE FROM CfgNextNumber") + where);
    cfg->Exec(QStringLiteral("INSERT INTO CfgNextNumber (AGENCY, TYPE, NUMBERYEAR, LASTNUMBER, UNIQUEKEY) "
                             "VALUES ('DPD', 'FIR', 2024, :Max, :U)"),
              {{QStringLiteral("Max"), VhMaxSequence}, {QStringLiteral("U"), NewUniqueKey()}});
    FPrompts->Clear();
    FPrompts->Answer(mrYes);
    w->AddRecord();
    // Checked with contains, because the server's own message is recorded before this one.
    QVERIFY2(FPrompts->Texts().contains(QStringLiteral(
                 "Error Getting Next FI Number\r\nIf problem persists, see your administrator.")),
             qPrintable(FPrompts->Texts().join('\n')));
    QCOMPARE(Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI")), before);
    // No row was appended.
    QVERIFY(FCtx->dtmFI->tblFI->State() != TVhDataSetState::Insert);
    QVERIFY(FCtx->dtmFI->tblFICom->State() != TVhDataSetState::Insert);
    // Restores the sequence: removes the row when none existed before, otherwise puts the old last
    // number back.
    if (last.isNull())
        cfg->Exec(QStringLiteral("DELETE FROM CfgNextNumber") + where);
    else
        cfg->Exec(QStringLiteral("UPDATE CfgNextNumber SET LASTNUMBER = :L") + where,
                  {{QStringLiteral("L"), last}});
    // The record window never ran, not for the refusal and not for the failure.
    QVERIFY(FRecordWindowCalls.isEmpty());

    // The record window closes without saving the new report: nothing stays.
    FRecordWindowSaves = false;
    // The report the list was on before this add.
    const QString listed = w->CurrentFINo();
    FPrompts->Clear();
    FPrompts->Answer(mrYes);
    w->AddRecord();
    QCOMPARE(FPrompts->Texts(), QStringList{QStringLiteral("Add a New FI Record?")});
    // Exactly one record-window run: the refused and failed adds never reached it.
    QCOMPARE(FRecordWindowCalls.size(), 1);
    QCOMPARE(Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI")), before);
    // Checks the number the record window was given, since that report was never saved.
    QCOMPARE(Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"),
                   {{QStringLiteral("F"), FRecordWindowCalls.first().fiNo}}),
             0);
    QVERIFY(FCtx->dtmFI->tblFI->State() != TVhDataSetState::Insert);
    QVERIFY(FCtx->dtmFI->tblFICom->State() != TVhDataSetState::Insert);
    // The list goes back to the report it showed before the add.
    QCOMPARE(w->CurrentFINo(), listed);
}

void TestMainFI::addMobileNumbersAreUnique() {
    // Call number 202 and personnel number 1001 become the report's OFFNO and OFFPERNO.
    TfrmMainFI* w = Open(true, {QStringLiteral("202"), QStringLiteral("1001")});
    QVERIFY(w->actNew->isEnabled());
    const QString head = QStringLiteral("DPD24FIR");
    // Mobile numbers are made on the workstation from the clock; with the clock fixed, both adds
    // fall in the same span.
    const QString code = TdtmFI::MobileTimeCode(Clock().Now());
    QStringList numbers;
    for (int i = 0; i < 2; ++i) {
        FPrompts->Answer(mrYes);
        w->AddRecord();
        numbers << w->CurrentFINo();
    }
    // Within one three-second span: the second number steps on.
    QCOMPARE(numbers, (QStringList{head + code, head + TdtmFI::NextMobileTimeCode(code)}));
    auto fi = Ws(true).Connect(QStringLiteral("FI"));
    QSqlQuery q =
        fi->Exec(QStringLiteral("SELECT MOBILEFINO, OFFNO, OFFPERNO, REPTAKER FROM FI WHERE FINO = :F"),
                 {{QStringLiteral("F"), numbers.at(1)}});
    QVERIFY(q.next());
    // In mobile mode MOBILEFINO holds the same number as FINO.
    QCOMPARE(q.value(0).toString(), numbers.at(1));
    QCOMPARE(q.value(1).toString(), QStringLiteral("202"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("1001"));
    // The report taker is the configured mobile user name.
    QCOMPARE(q.value(3).toString(), QStringLiteral("MHARLAN"));
    // Mobile mode logs nothing.
    QCOMPARE(Count(true, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI_LOG WHERE KEY1 = :F"),
                   {{QStringLiteral("F"), numbers.at(0)}}),
             0);
}

// --- Delete ---------------------------------------------------------------------------

void TestMainFI::deleteReport() {
    const QString a = NewNo();
    const QString b = NewNo();
    // Brace initialisation fills only fiNo; the other TSeed fields keep their defaults.
    Seed(false, {a});
    Seed(false, {b});
    // Two comment rows, so the delete must remove both and log each one.
    SeedComment(false, a);
    SeedComment(false, a);
    TfrmMainFI* w = Open(false);
    TVhCustomDataSet* ds = FCtx->dtmFI->dsFIMainGrid;
    QVERIFY(ds->Locate(QStringLiteral("FINO"), a));
    // No at the second question keeps the report.
    FPrompts->Answer(mrYes);
    FPrompts->Answer(mrNo);
    w->DeleteRecord();
    QCOMPARE(FPrompts->Texts(),
             (QStringList{QStringLiteral("ARE YOU SURE YOU WANT TO DELETE RECORD ") + a,
                          QStringLiteral("RECORD ") + a + QStringLiteral(" WILL BE DELETED")}));
    QCOMPARE(Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F"),
                   {{QStringLiteral("F"), a}}),
             1);
    FPrompts->Clear();
    FPrompts->Answer(mrYes);
    FPrompts->Answer(mrYes);
    // The same delete run through the action, with Yes to both questions.
    w->actDelete->trigger();
    QCOMPARE(FPrompts->Records().size(), 2);
    QCOMPARE(Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F"),
                   {{QStringLiteral("F"), a}}),
             0);
    QCOMPARE(Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"),
                   {{QStringLiteral("F"), a}}),
             0);
    // Logged: two comments and the report.
    QCOMPARE(Count(false, QStringLiteral("FI"),
                   QStringLiteral("SELECT COUNT(*) FROM FI_LOG WHERE KEY1 = :F AND EVENT = 2"),
                   {{QStringLiteral("F"), a}}),
             3);
    // The list is on the next report.
    QCOMPARE(w->CurrentFINo(), b);
    QVERIFY(!ds->Locate(QStringLiteral("FINO"), a));
}

void TestMainFI::deleteRefusedWithPersons() {
    const QString a = NewNo();
    Seed(false, {a});
    SeedPerson(false, a, QStringLiteral("12345"));
    TfrmMainFI* w = Open(false);
    QVERIFY(FCtx->dtmFI->dsFIMainGrid->Locate(QStringLiteral("FINO"), a));
    // No answers are queued; the refusal comes before any question.
    w->DeleteRecord();
    // Refused before any question.
    QCOMPARE(FPrompts->Texts(), QStringList{kPersons});
    QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtInformation);
    QCOMPARE(Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F"),
                   {{QStringLiteral("F"), a}}),
             1);
}

void TestMainFI::deleteWhileLockedElsewhere() {
    const QString a = NewNo();
    Seed(false, {a});
    SeedComment(false, a);
    TfrmMainFI* w = Open(false);
    TVhCustomDataSet* ds = FCtx->dtmFI->dsFIMainGrid;
    QVERIFY(ds->Locate(QStringLiteral("FINO"), a));
    // The report's unique key, which the other session locks.
    const QString key = ds->FieldByName(QStringLiteral("UNIQUEKEY")).AsString();
    // Another session edits the report.
    auto other = Ws(false).Connect(QStringLiteral("FI"));
    IVhLockProvider& locks = VhLockProvider(other->Backend());
    // Take returns the lock's id, which Release needs later.
    const QString lock = locks.Take(*other, QStringLiteral("FI"), QStringLiteral("FI"), key);
    FPrompts->Answer(mrYes);
    FPrompts->Answer(mrYes);
    w->DeleteRecord();
    // Two questions, then the lock error as the third record.
    QCOMPARE(FPrompts->Records().size(), 3);
    const TScriptedPrompts::Record& shown = FPrompts->Records().at(2);
    QCOMPARE(shown.type, TMsgDlgType::mtError);
    QVERIFY2(shown.text.contains(QStringLiteral("The record is already being edited.")),
             qPrintable(shown.text));
    // Nothing deleted, nothing logged, and no error report for an expected error.
    QCOMPARE(Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F"),
                   {{QStringLiteral("F"), a}}),
             1);
    QCOMPARE(Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"),
                   {{QStringLiteral("F"), a}}),
             1);
    QCOMPARE(Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI_LOG WHERE KEY1 = :F"),
                   {{QStringLiteral("F"), a}}),
             0);
    // The list stays on the locked report.
    QCOMPARE(w->CurrentFINo(), a);
    // Once the other session lets go, the delete goes through.
    locks.Release(*other, lock);
    FPrompts->Clear();
    FPrompts->Answer(mrYes);
    FPrompts->Answer(mrYes);
    w->DeleteRecord();
    QCOMPARE(FPrompts->Records().size(), 2);
    QCOMPARE(Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F"),
                   {{QStringLiteral("F"), a}}),
             0);
}

void TestMainFI::deletedElsewhere_data() {
    QTest::addColumn<bool>("view");
    QTest::newRow("View") << true;
    QTest::newRow("Delete") << false;
}

void TestMainFI::deletedElsewhere() {
    QFETCH(bool, view);
    const QString a = NewNo();
    Seed(false, {a});
    TfrmMainFI* w = Open(false);
    TVhCustomDataSet* ds = FCtx->dtmFI->dsFIMainGrid;
    QVERIFY(ds->Locate(QStringLiteral("FINO"), a));
    // Number of listed rows before the report disappears.
    const int rows = ds->RecordCount();
    // Deleted through another connection, so the open list still shows the report.
    Exec(false, QStringLiteral("FI"), QStringLiteral("DELETE FROM FI WHERE FINO = :F"),
         {{QStringLiteral("F"), a}});
    if (view)
        w->ViewRecord();
    else
        w->DeleteRecord();
    // The message alone (no question), and the list no longer shows the report.
    QCOMPARE(FPrompts->Texts(), QStringList{kGone});
    // The list data set drops the missing report, and the grid has one row fewer as well.
    QCOMPARE(ds->RecordCount(), rows - 1);
    QVERIFY(!ds->Locate(QStringLiteral("FINO"), a));
    QCOMPARE(w->DBGridFI->model()->rowCount(), rows - 1);
}

void TestMainFI::viewOpensTheRecordWindow_data() {
    QTest::addColumn<bool>("mobile");
    QTest::newRow("office: the view is logged") << false;
    QTest::newRow("mobile: nothing is logged") << true;
}

void TestMainFI::viewOpensTheRecordWindow() {
    QFETCH(bool, mobile);
    const QString a = NewNo();
    const QString b = NewNo();
    Seed(mobile, {a});
    Seed(mobile, {b});
    // Mobile mode gets a call number and personnel number, which become the user key the record
    // window is given.
    TfrmMainFI* w =
        Open(mobile, mobile ? QStringList{QStringLiteral("202"), QStringLiteral("1001")} : QStringList{});
    QVERIFY(FCtx->dtmFI->dsFIMainGrid->Locate(QStringLiteral("FINO"), b));
    w->actOpen->trigger();
    // View asks nothing.
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
    QCOMPARE(FRecordWindowCalls.size(), 1);
    const TRecordWindowCall& call = FRecordWindowCalls.first();
    QCOMPARE(call.fiNo, b);
    QCOMPARE(int(call.mode), int(TFIViewMode::View));
    // The report's detail data sets are open when the window runs.
    QCOMPARE(call.heldFINo, b);
    QVERIFY(!call.heldInsert);
    QCOMPARE(call.user.UserName, mobile ? QStringLiteral("MHARLAN") : AccountUser());
    QCOMPARE(call.user.UserKey, mobile ? QStringLiteral("1001") : QString::fromLatin1(DemoAccountPerNo));
    QCOMPARE(call.user.Access, QStringLiteral("FA"));
    // Office mode logs the view before the window runs; mobile mode logs nothing.
    QCOMPARE(call.logRowsAtRun, mobile ? 0 : 1);
    auto fi = Ws(mobile).Connect(QStringLiteral("FI"));
    QSqlQuery log =
        fi->Exec(QStringLiteral("SELECT EVENT, EVENT_TABLE, USER_ID, USER_KEY FROM FI_LOG WHERE KEY1 = :F"),
                 {{QStringLiteral("F"), b}});
    if (mobile) {
        QVERIFY(!log.next());
    } else {
        QVERIFY(log.next());
        // The single row written for the view, under the FI table, with the account user name and
        // personnel number.
        QCOMPARE(log.value(0).toInt(), 19);
        QCOMPARE(log.value(1).toString(), QStringLiteral("FI"));
        QCOMPARE(log.value(2).toString(), AccountUser());
        QCOMPARE(log.value(3).toString(), QString::fromLatin1(DemoAccountPerNo));
        QVERIFY(!log.next());
    }
    // The list stays on the report.
    QCOMPARE(w->CurrentFINo(), b);
    // The grid's current row matches the list data set's position.
    QCOMPARE(w->DBGridFI->currentIndex().row(), FCtx->dtmFI->dsFIMainGrid->RecNo() - 1);
}

void TestMainFI::viewWithTheProgramsRecordWindow() {
    const QString a = NewNo();
    Seed(false, {a});
    SeedComment(false, a);
    TfrmMainFI* w = Open(false);
    // An empty function puts the program's own record window back in place of the one Open
    // installs.
    w->SetRecordWindow({}); // the program's own record window
    QVERIFY(FCtx->dtmFI->dsFIMainGrid->Locate(QStringLiteral("FINO"), a));
    // The record window is modal: look at it, then close it unchanged.
    QString shownFINo;
    QString shownTitle;
    // The record window is modal, so trigger blocks; this timer fires inside the dialog's event
    // loop, reads the dialog and rejects it.
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->objectName() == QStringLiteral("frmViewFI")) {
            if (auto* view = qobject_cast<TfrmViewFI*>(dialog)) {
                shownFINo = view->FiNo();
                shownTitle = view->windowTitle();
            }
            dialog->reject();
        } else if (dialog && clock.elapsed() > 20000) {
            dialog->reject(); // not the record window: fail rather than hang
        }
    });
    // Polls every 20 ms.
    poll.start(20);
    w->actOpen->trigger();
    // Reached only after the dialog has closed.
    poll.stop();
    QCOMPARE(shownFINo, a);
    QVERIFY(!shownTitle.isEmpty());
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
    // Viewed and logged; nothing changed.
    QCOMPARE(Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI_LOG WHERE KEY1 = :F"),
                   {{QStringLiteral("F"), a}}),
             1);
    QCOMPARE(w->CurrentFINo(), a);
}

// --- Update Flags, Transmit, User Settings -----------------------------------------------

void TestMainFI::updateFlags() {
    const QString linked = NewNo();     // flagged, every person linked: cleared
    const QString empty = NewNo();      // flagged, no person: cleared
    const QString unlinked = NewNo();   // flagged, a NOLINK person: stays
    const QString lowerCase = NewNo();  // flagged, "nolink" is a linked number: cleared
    const QString notFlagged = NewNo(); // not flagged, a NOLINK person: not opened, stays false
    for (const QString& no : {linked, empty, unlinked, lowerCase})
        Seed(false, {no, true, false, false, true});
    // Default TSeed: MNINOLINK is not set.
    Seed(false, {notFlagged});
    SeedPerson(false, linked, QStringLiteral("12345"));
    SeedPerson(false, unlinked, QStringLiteral("77"));
    SeedPerson(false, unlinked, QStringLiteral("NOLINK0001"));
    // A lower-case "nolink" value does not count as unlinked.
    SeedPerson(false, lowerCase, QStringLiteral("nolink0002"));
    SeedPerson(false, notFlagged, QStringLiteral("NOLINK0003"));
    TfrmMainFI* w = Open(false);
    TVhCustomDataSet* ds = FCtx->dtmFI->dsFIMainGrid;
    // The list is put on a report that gets cleared, to check both position and shown flag
    // afterwards.
    QVERIFY(ds->Locate(QStringLiteral("FINO"), empty));
    w->miUpdateFlags->trigger();
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
    // 1 while the report's MNINOLINK is still set, otherwise 0.
    auto flag = [this](const QString& no) {
        return Count(false, QStringLiteral("FI"),
                     QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F AND MNINOLINK = 1"),
                     {{QStringLiteral("F"), no}});
    };
    QCOMPARE(flag(linked), 0);
    QCOMPARE(flag(empty), 0);
    QCOMPARE(flag(unlinked), 1);
    QCOMPARE(flag(lowerCase), 0);
    QCOMPARE(flag(notFlagged), 0);
    // The list shows the new flags and stays where it was; the progress is gone.
    QCOMPARE(w->CurrentFINo(), empty);
    QVERIFY(!ds->FieldByName(QStringLiteral("MNINoLink")).AsBoolean());
    // The list's controls are enabled again after the run.
    QVERIFY(!ds->ControlsDisabled());
    QVERIFY(!w->pbProgress->isVisible());
    // The cleared reports were posted as edits (logged); the others were not touched.
    QCOMPARE(
        Count(false, QStringLiteral("FI"),
              QStringLiteral("SELECT COUNT(*) FROM FI_LOG WHERE KEY1 IN (:A, :B, :C, :D, :E) AND EVENT = 1"),
              {{QStringLiteral("A"), linked},
               {QStringLiteral("B"), empty},
               {QStringLiteral("C"), unlinked},
               {QStringLiteral("D"), lowerCase},
               {QStringLiteral("E"), notFlagged}}),
        3);
}

void TestMainFI::updateFlagsNeedsFullAccess() {
    const QString a = NewNo();
    Seed(false, {a, true, false, false, true});
    // Set after init's full access and before Open, so the first showing grants view-only access.
    SetAccountLevel(QStringLiteral("LA"));
    TfrmMainFI* w = Open(false);
    QVERIFY(!w->miUpdateFlags->isEnabled());
    // Called directly, bypassing the disabled menu item; the report must keep its flag.
    w->UpdateFlags();
    QCOMPARE(Count(false, QStringLiteral("FI"),
                   QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F AND MNINOLINK = 1"),
                   {{QStringLiteral("F"), a}}),
             1);
}

void TestMainFI::transmitAllReports() {
    // Only this test's reports are waiting.
    Exec(true, QStringLiteral("FI"), QStringLiteral("UPDATE FI SET TRANSMITTED = 1"));
    // Opened without arguments; the call number and user come from CFGMobile.
    TfrmMainFI* w = Open(true);
    w->TransmitAllReports();
    QCOMPARE(FPrompts->Texts(), QStringList{QStringLiteral("There are no reports to transmit.")});
    QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtWarning);

    const QString a = NewNo();
    const QString b = NewNo();
    const QString c = NewNo();
    for (const QString& no : {a, b, c})
        Seed(true, {no});
    // One question per report; %1 is filled with the report number and the date uses the short
    // date format.
    const QString question =
        QStringLiteral("Transmit report \"%1 ") + FormatShortDate(QDate(2024, 5, 7)) + QStringLiteral("\"?");
    // The date is set after seeding, replacing the TSeed default.
    for (const QString& no : {a, b, c})
        Exec(true, QStringLiteral("FI"), QStringLiteral("UPDATE FI SET [DATE] = :D WHERE FINO = :F"),
             {{QStringLiteral("D"), QDate(2024, 5, 7).startOfDay()}, {QStringLiteral("F"), no}});
    // Cancel at the first question: no count message.
    FPrompts->Clear();
    // Cancel at the first question ends the run at once.
    FPrompts->Answer(mrCancel);
    w->TransmitAllReports();
    QCOMPARE(FPrompts->Texts(), QStringList{question.arg(a)});
    // The question offers Yes, No, Cancel and Yes to All.
    QCOMPARE(FPrompts->Records().first().buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel | mbYesToAll));
    // No, then Yes to All: no more questions, and nothing is sent.
    FPrompts->Clear();
    // No for report a, then Yes to All at report b.
    FPrompts->Answer(mrNo);
    FPrompts->Answer(mrYesToAll);
    w->TransmitAllReports();
    const QStringList texts = FPrompts->Texts();
    // Two questions and one closing message; report c is not asked about.
    QCOMPARE(texts.size(), 3);
    QCOMPARE(texts.mid(0, 2), (QStringList{question.arg(a), question.arg(b)}));
    QVERIFY2(texts.at(2).contains(QStringLiteral("No report was transmitted")), qPrintable(texts.at(2)));
    QVERIFY(texts.at(2).contains(QStringLiteral("2 report(s)")));
    // None of the three reports is marked transmitted or given a transmit time.
    QCOMPARE(Count(true, QStringLiteral("FI"),
                   QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO IN (:A, :B, :C) AND TRANSMITTED = 0 "
                                  "AND XMITTED_ON IS NULL"),
                   {{QStringLiteral("A"), a}, {QStringLiteral("B"), b}, {QStringLiteral("C"), c}}),
             3);
}

void TestMainFI::userSettings() {
    TfrmMainFI* w = Open(true);
    QVERIFY(w->miUserSettings->isVisible());
    QMap<QString, QString> shown;
    // Sets the value of the field with the given column name; other fields are left as they are.
    const auto setValue = [](QList<TMobileConfigField>& fields, const QString& column, const QString& value) {
        for (TMobileConfigField& f : fields)
            if (f.Column == column)
                f.Value = value;
    };
    // Records every value the dialog is shown, changes CALLNO and AREA, and returns true to
    // accept.
    FPrompts->OnMobileConfig([&](QList<TMobileConfigField>& fields) {
        for (const TMobileConfigField& f : fields)
            shown.insert(f.Column, f.Value);
        setValue(fields, QStringLiteral("CALLNO"), QStringLiteral("202"));
        setValue(fields, QStringLiteral("AREA"), QStringLiteral("beat"));
        return true;
    });
    w->miUserSettings->trigger();
    // The dialog offers eight fields.
    QCOMPARE(shown.keys().size(), 8);
    QCOMPARE(shown.value(QStringLiteral("CALLNO")), QStringLiteral("101"));
    QCOMPARE(shown.value(QStringLiteral("USERNAME")), QStringLiteral("MHARLAN"));
    QCOMPARE(w->CallNo(), QStringLiteral("202"));
    // AREA is stored upper-cased and becomes the primary geography name.
    QCOMPARE(FCtx->dtmMastCfg->GeoPrimaryName, QStringLiteral("BEAT"));
    QCOMPARE(Count(true, QStringLiteral("MOBILE"),
                   QStringLiteral("SELECT COUNT(*) FROM CFGMobile WHERE CALLNO = '202' AND AREA = 'BEAT'")),
             1);
    // With the call number and user name both set, full access stays.
    QVERIFY(w->actNew->isEnabled());
    // The user name taken out: the configuration message and view-only access.
    FPrompts->OnMobileConfig([&](QList<TMobileConfigField>& fields) {
        // Clearing the user name on save brings back the configuration message.
        setValue(fields, QStringLiteral("USERNAME"), QString());
        return true;
    });
    FPrompts->Clear();
    w->miUserSettings->trigger();
    // The configuration message is the last record, with Username as its only item.
    QCOMPARE(FPrompts->Texts().last(), kConfigMessage + QStringLiteral("Username\r\n"));
    QCOMPARE(w->UserAccess(), QStringLiteral("LA"));
    QVERIFY(!w->actNew->isEnabled());
    QVERIFY(!w->actDelete->isEnabled());
    QCOMPARE(w->StatusPanels[1]->text(), QStringLiteral("Access: LA"));
    // Cancelled: nothing is written.
    FPrompts->OnMobileConfig([&](QList<TMobileConfigField>& fields) {
        setValue(fields, QStringLiteral("CALLNO"), QStringLiteral("999"));
        return false;
    });
    w->miUserSettings->trigger();
    QCOMPARE(Count(true, QStringLiteral("MOBILE"),
                   QStringLiteral("SELECT COUNT(*) FROM CFGMobile WHERE CALLNO = '999'")),
             0);
}

void TestMainFI::mobileConfigDialog() {
    // Field 6 is the call number: the CALLNO edit shows the value set here.
    QList<TMobileConfigField> fields = MobileConfigFields();
    fields[6].Value = QStringLiteral("101");
    TfrmMobileConfig dialog(fields);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Mobile FI Configuration"));
    // One line edit per field, each named after its column.
    QCOMPARE(dialog.findChildren<QLineEdit*>().size(), 8);
    QLineEdit* callNo = dialog.findChild<QLineEdit*>(QStringLiteral("CALLNO"));
    QCOMPARE(callNo->maxLength(), 5);
    QCOMPARE(callNo->text(), QStringLiteral("101"));
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("AGENCYNAME"))->maxLength(), 40);
    dialog.show();
    QLineEdit* user = dialog.findChild<QLineEdit*>(QStringLiteral("USERNAME"));
    user->setFocus();
    // Typed text appears upper-cased, and the dialog counts as modified.
    QTest::keyClicks(user, QStringLiteral("jdoe"));
    QCOMPARE(user->text(), QStringLiteral("JDOE"));
    QVERIFY(dialog.Modified());
    // Closing with changes asks first; No keeps the dialog.
    FPrompts->Answer(mrNo);
    // With changes pending, reject asks the cancel question first.
    dialog.reject();
    QVERIFY(dialog.isVisible());
    QCOMPARE(FPrompts->Texts(), QStringList{TfrmMobileConfig::CancelChangesText()});
    // Yes to the question lets the dialog close as rejected.
    FPrompts->Answer(mrYes);
    dialog.reject();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// --- window -----------------------------------------------------------------------------

void TestMainFI::layoutMenusAndToolbar() {
    TfrmMainFI* w = Open(false);
    // Search bar on top, saved searches at the left of the grid with the
    // splitter between them, the toolbar below.
    QCOMPARE(w->pnlSearches->height(), 129);
    QCOMPARE(w->gbSearch->title(), QStringLiteral("Search"));
    QCOMPARE(w->splSavedSearches->widget(0), static_cast<QWidget*>(w->fraSavedSearches));
    QCOMPARE(w->splSavedSearches->widget(1), static_cast<QWidget*>(w->DBGridFI));
    QVERIFY(w->fraSavedSearches->SavedSearchesSplitter());
    // Handle 1 of the splitter lies between the saved searches and the grid; the saved searches
    // frame holds it as its own splitter.
    QCOMPARE(w->fraSavedSearches->SavedSearchesSplitter(),
             static_cast<QWidget*>(w->splSavedSearches->handle(1)));
    QVERIFY(w->pnlSearches->geometry().bottom() < w->pnlGrid->geometry().top());
    QVERIFY(w->pnlGrid->geometry().bottom() < w->pnlFooter->geometry().top());
    QCOMPARE(w->pnlFooter->height(), 40);
    QList<QAction*> buttons;
    // Every toolbar button has the same width, and the buttons run View, Add, Delete, Find, Exit
    // from left to right.
    for (QToolButton* b : {w->btnView, w->btnAdd, w->btnDelete, w->btnFind, w->btnExit}) {
        QCOMPARE(b->width(), 121);
        QVERIFY(b->isVisible());
        buttons << b->defaultAction();
    }
    QCOMPARE(buttons, (QList<QAction*>{w->actOpen, w->actNew, w->actDelete, w->actFind, w->actExit}));
    QVERIFY(w->btnView->x() < w->btnAdd->x() && w->btnFind->x() < w->btnExit->x());

    // Menus: captions and keys in order (separators as "-").
    auto items = [](QMenu* menu) {
        QStringList list;
        for (QAction* a : menu->actions())
            list << (a->isSeparator() ? QStringLiteral("-")
                                      : a->text() + (a->shortcut().isEmpty()
                                                         ? QString()
                                                         : QLatin1Char(' ') + a->shortcut().toString()));
        return list;
    };
    QCOMPARE(items(w->mnuFile), (QStringList{"New", "Open", "&Delete Del", "E&xit"}));
    QCOMPARE(items(w->mnuView), (QStringList{"Hide &Search Bar", "Hide Saved Sea&rches", "Hide &Toolbar"}));
    // The Options menu begins with a separator.
    QCOMPARE(items(w->mnuOptions), (QStringList{"-", "&Sort F4", "&Find Space", "-", "Transmit All Reports",
                                                "-", "Update Flags", "&User Settings Alt+U"}));
    QCOMPARE(items(w->mnuHelp), (QStringList{"&Help F1", "&Legend", "About"}));
    QCOMPARE(items(w->pmSort),
             (QStringList{"1) FI Number", "2) MNI Not Linked", "3) Date", "4) Reporting Officer",
                          "5) Location", "6) FI Reason", "X) Cancel Sort"}));
    // Actions with their captions and keys.
    QCOMPARE(w->actOpen->text(), QStringLiteral("&View Record"));
    QCOMPARE(w->actOpen->shortcut(), QKeySequence(Qt::ALT | Qt::Key_V));
    QCOMPARE(w->actNew->text(), QStringLiteral("&Add Record"));
    QCOMPARE(w->actNew->shortcut(), QKeySequence(Qt::Key_Insert));
    QCOMPARE(w->actDelete->text(), QStringLiteral("&Delete Record"));
    QCOMPARE(w->actDelete->shortcut(), QKeySequence(Qt::ALT | Qt::Key_D));
    QCOMPARE(w->actFind->text(), QStringLiteral("&Find"));
    QCOMPARE(w->actFind->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F));
    // The menu items follow their actions' enabled state.
    w->actDelete->setEnabled(false);
    QVERIFY(!w->miDelete->isEnabled());
    w->actDelete->setEnabled(true);
    QVERIFY(w->miDelete->isEnabled());
}

void TestMainFI::barToggles() {
    TfrmMainFI* w = Open(false);
    QVERIFY(w->SearchVisible());
    QVERIFY(w->ToolbarVisible());
    QCOMPARE(w->miShowHideToolbar->text(), QStringLiteral("Hide &Toolbar"));
    // Hiding the toolbar hides the footer panel and switches the item's caption to Show.
    w->miShowHideToolbar->trigger();
    QVERIFY(!w->ToolbarVisible());
    QVERIFY(!w->pnlFooter->isVisible());
    QCOMPARE(w->miShowHideToolbar->text(), QStringLiteral("Show &Toolbar"));
    // The commands keep their keys without the toolbar.
    QVERIFY(w->actNew->shortcuts().contains(QKeySequence(Qt::Key_Insert)));
    w->miShowHideToolbar->trigger();
    QVERIFY(w->pnlFooter->isVisible());
    QCOMPARE(w->miShowHideToolbar->text(), QStringLiteral("Hide &Toolbar"));

    QCOMPARE(w->miShowHideSearchBar->text(), QStringLiteral("Hide &Search Bar"));
    w->miShowHideSearchBar->trigger();
    QVERIFY(!w->pnlSearches->isVisible());
    QCOMPARE(w->miShowHideSearchBar->text(), QStringLiteral("Show &Search Bar"));
    // Find shows the search bar again.
    w->actFind->trigger();
    QVERIFY(w->SearchVisible());
    QVERIFY(w->pnlSearches->isVisible());
    QCOMPARE(w->miShowHideSearchBar->text(), QStringLiteral("Hide &Search Bar"));
}

void TestMainFI::searchAreaParksDelAndSpace() {
    const QString a = NewNo();
    Seed(false, {a});
    TfrmMainFI* w = Open(false);
    // The window must be active for focus changes and key clicks to reach its widgets.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(FCtx->dtmFI->dsFIMainGrid->Locate(QStringLiteral("FINO"), a));
    // The user picks the Location page: its criteria become enterable.
    w->fraFISearch1->SetActivePage(w->fraFISearch1->tsLocation);
    w->fraFISearch1->PageChange();
    QLineEdit* field = w->fraFISearch1->edtStreet;
    field->setFocus();
    // Focus arrives through the event loop, so QTRY waits for it.
    QTRY_VERIFY(field->hasFocus());
    // While a search field has focus, the Delete and Find items give up their keys.
    QVERIFY(w->miDelete->shortcuts().isEmpty());
    QVERIFY(w->miFind->shortcuts().isEmpty());
    w->SetSearchVisible(false); // Space would show it again
    w->SetSearchVisible(true);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("A B"));
    // Home, then Delete removes the "A" before the cursor position, which shows the key reached
    // the field.
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Delete);
    QCOMPARE(field->text(), QStringLiteral(" B"));
    // No delete question was asked.
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
    // Back in the grid the keys are the commands' again.
    w->DBGridFI->setFocus();
    // With focus back in the grid, the items get their keys again.
    QTRY_VERIFY(w->DBGridFI->hasFocus());
    QCOMPARE(w->miDelete->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::Key_Delete)});
    QCOMPARE(w->miFind->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::Key_Space)});
    // No to the delete question, so the report stays.
    FPrompts->Answer(mrNo);
    // Delete in the grid now starts the delete, and its first question is recorded.
    QTest::keyClick(w->DBGridFI, Qt::Key_Delete);
    QCOMPARE(FPrompts->Texts(), QStringList{QStringLiteral("ARE YOU SURE YOU WANT TO DELETE RECORD ") + a});
}

void TestMainFI::legend() {
    TfrmMainFI* w = Open(false);
    // No legend exists before the first use.
    QVERIFY(!w->frmColorLegend);
    w->miLegend->trigger();
    TfrmColorLegend* legend = w->frmColorLegend;
    QVERIFY(legend);
    QVERIFY(legend->isVisible());
    QVERIFY(!legend->isModal());
    // Three legend lines, one of them Search Warrant.
    QCOMPARE(legend->ItemCount(), 3);
    const QList<TVhLegendPanel*> lines = legend->findChildren<TVhLegendPanel*>();
    QStringList texts;
    for (TVhLegendPanel* p : lines)
        texts << p->ItemDescription();
    QVERIFY(texts.contains(QStringLiteral("Search Warrant")));
    legend->hide();
    w->miLegend->trigger();
    // Showing it again reuses the same legend window instead of making a new one.
    QCOMPARE(w->frmColorLegend, legend);
    QCOMPARE(legend->ItemCount(), 3);
    QVERIFY(legend->isVisible());
}

void TestMainFI::helpNotFound() {
    // Installs the help handler, whose missing-file message this test checks.
    InstallVhHtmlHelp();
    TfrmMainFI* w = Open(false);
    // The window set the application's help file when it opened.
    QVERIFY(ApplicationHelpFile().endsWith(QStringLiteral("ZeltoRMS_FieldInterview.chm")));
    w->miHelp->trigger();
    // A missing help file gives exactly one message, naming the file.
    QCOMPARE(FPrompts->Records().size(), 1);
    const QString text = FPrompts->LastText();
    QVERIFY2(text.startsWith(QStringLiteral("Help file '")) &&
                 text.endsWith(QStringLiteral("ZeltoRMS_FieldInterview.chm' not found.")),
             qPrintable(text));
    QCOMPARE(w->miHelp->shortcut(), QKeySequence(Qt::Key_F1));
    UninstallVhHtmlHelp();
}

void TestMainFI::closingAsksFirst() {
    TfrmMainFI* w = Open(false);
    // No to the exit question: close returns false and the window stays visible.
    FPrompts->Answer(mrNo);
    QVERIFY(!w->close());
    QVERIFY(w->isVisible());
    QCOMPARE(FPrompts->Texts(), QStringList{QStringLiteral("Are you sure you want to exit?")});
    QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtConfirmation);
    FPrompts->Answer(mrYes);
    // Exit with Yes closes the window.
    w->actExit->trigger();
    QVERIFY(!w->isVisible());
    // Exit has two keys, Alt+X and Escape.
    QCOMPARE(w->actExit->shortcuts(),
             (QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_X), QKeySequence(Qt::Key_Escape)}));
}

// Creates the application object and runs every test slot of TestMainFI.
QTEST_MAIN(TestMainFI)
#include "tst_mainfi.moc"
