// The master configuration module on a real workspace (SQLite and
// PostgreSQL) holding the master-configuration demo: agency items and their
// fall-backs (primary agency, the signed-in user's agency, the mobile unit's
// agency, quotes in abbreviations), next numbers with their agency prefixes
// and the failure message, server keys, SHAREDINI reading and writing with
// its conversions, juvenile ages, area-level captions, divisions, the
// officer query, the code tables with their national codes, the unique-key
// and court-type rules, the logo and the alternative constructor's login.

#include "admin/adDemoData.h"
#include "admin/adDemoMastCfg.h"
#include "core/utClock.h"
#include "core/utErrors.h"
#include "core/utReportNumbers.h"
#include "core/utScriptedPrompts.h"
#include "core/utUniqueKey.h"
#include "db/VhBackend.h"
#include "db/VhConfigInfo.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "logic/access/dmAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "support/tsWorkspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Fixed instant for the clock made in initTestCase. The next-number checks expect the two-digit
// year 24 and NUMBERYEAR 2024, which match this date.
const QDateTime Now(QDate(2024, 6, 15), QTime(10, 30, 0));
// What GetAgencyInfo answers when no agency row is found, the item is not known, or the lookup
// itself fails.
const QString XXXX = QStringLiteral("XXXX");
// What GetNextNumber answers whenever no number can be produced, whether or not a message is
// shown.
const QString Sentinel = QStringLiteral("ERRORERRORERROR");

// The data module of a fresh context (the access module too, when asked).
struct TModules {
    // Builds a context on the given program path and creates only the master configuration module.
    // The access module is added only when asked, so only the signed-in-user tests get one.
    explicit TModules(const QString& programPath, bool withAccess = false) : ctx(programPath) {
        ctx.Create(ctx.dtmMastCfg);
        if (withAccess)
            ctx.Create(ctx.dtmAccess);
    }
    // Dereferences without a check. It is valid because the constructor always creates dtmMastCfg.
    TdtmMastCfg& m() { return *ctx.dtmMastCfg; }
    // The context whose dtmMastCfg member, and dtmAccess when asked, the constructor fills. Tests
    // reach it directly for the free GetAgencyInfo routine and for sign-in calls.
    TFIContext ctx;
};

// Fills the CFG, EMPMAST and CAD databases of a workspace with the master-configuration demo,
// dated by Clock().Today(). initTestCase creates the fixed clock before calling this.
void LoadDemo(const TTestWorkspace& ws) {
    auto cfg = ws.Connect(QStringLiteral("CFG"));
    auto emp = ws.Connect(QStringLiteral("EMPMAST"));
    auto cad = ws.Connect(QStringLiteral("CAD"));
    LoadDemoMastCfg(*cfg, *emp, *cad, Clock().Today());
}

// Keeps only the message records of the scripted prompts, so counts and texts ignore any other
// kind of prompt the module may raise.
QList<TScriptedPrompts::Record> Messages(const TScriptedPrompts& p) {
    QList<TScriptedPrompts::Record> out;
    for (const auto& r : p.Records())
        if (r.kind == TScriptedPrompts::Kind::Message)
            out << r;
    return out;
}

// Appends a section with keys to a configuration file.
void AppendIni(const QString& path, const QString& text) {
    QFile f(path);
    // QVERIFY returns only from this helper on failure. The caller keeps running, but the test is
    // already marked failed.
    QVERIFY(f.open(QIODevice::Append | QIODevice::Text));
    f.write(text.toUtf8());
}

} // namespace

// Each private slot is one QtTest case. QtTest runs them in declaration order, sharing the
// workspace, clock and prompts set up in initTestCase. Some cases leave rows behind, such as
// users, SHAREDINI keys and next-number counters, so later cases rely on that order.
class TestDmMastCfg : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void agencyItems_data();
    void agencyItems();
    void agencyItemsWithoutPrimaryAgency();
    void agencyOfTheSignedInUser_data();
    void agencyOfTheSignedInUser();
    void agencyOfTheMobileUnit_data();
    void agencyOfTheMobileUnit();
    void agencyInfoNeverRaises();

    void nextNumbersCarryTheAgencyPrefix();
    void nextNumberOfAnUnknownAgency();
    void nextNumberWithoutAnyAgency();
    void nextNumberWhenTheCallFails();

    void serverKeys();

    void sharedIniStrings();
    void sharedIniIntegers_data();
    void sharedIniIntegers();
    void sharedIniBooleans_data();
    void sharedIniBooleans();
    void sharedIniWriteErrorIsShown();
    void juvenileAges_data();
    void juvenileAges();

    void areaCaptions();
    void employeeDivisions_data();
    void employeeDivisions();
    void officerQuery();
    void codeTablesWithNationalCodes();
    void newRowsGetAUniqueKey();
    void courtTypes_data();
    void courtTypes();
    void logo();
    void loginOfTheAlternativeConstructor_data();
    void loginOfTheAlternativeConstructor();

private:
    // Opens a CFG connection per call and returns the first column of the first row, with the
    // named parameters bound.
    QVariant CfgScalar(const QString& sql, const QVariantMap& params = {}) {
        return ws->Connect(QStringLiteral("CFG"))->ExecScalar(sql, params);
    }
    void CfgExec(const QString& sql, const QVariantMap& params = {}) {
        ws->Connect(QStringLiteral("CFG"))->Exec(sql, params);
    }
    void EmpExec(const QString& sql, const QVariantMap& params = {}) {
        ws->Connect(QStringLiteral("EMPMAST"))->Exec(sql, params);
    }
    // Deletes the group/id row, then inserts it again only for a non-null value. A null QVariant
    // in a data row therefore means "no row", while an empty string still stores a row with an
    // empty value.
    void SetSharedIni(const QString& group, const QString& id, const QVariant& value) {
        CfgExec(QStringLiteral("DELETE FROM SHAREDINI WHERE VariableGroup = :G AND VariableId = :I"),
                {{QStringLiteral("G"), group}, {QStringLiteral("I"), id}});
        if (!value.isNull())
            CfgExec(
                QStringLiteral("INSERT INTO SHAREDINI (VariableGroup, VariableId, VariableValue, UniqueKey) "
                               "VALUES (:G, :I, :V, :K)"),
                {{QStringLiteral("G"), group},
                 {QStringLiteral("I"), id},
                 {QStringLiteral("V"), value},
                 {QStringLiteral("K"), NewUniqueKey()}});
    }
    // A user of the EMPMAST database whose employee row names a primary agency.
    void AddUser(const QString& userName, const QString& perNo, const QString& primaryAgency) {
        // Always inserts a Users row with no failed logins. The EMPMAST row is added only for a
        // non-null agency, with both PrimaryAgency and AGENCY set from it. An empty agency gives
        // an employee row without an agency. Rows are not removed, so every data row uses its own
        // user name and personnel number.
        EmpExec(QStringLiteral("INSERT INTO Users (UserName, PerNo, FailedLogins, UNIQUEKEY) "
                               "VALUES (:U, :P, 0, :K)"),
                {{QStringLiteral("U"), userName},
                 {QStringLiteral("P"), perNo},
                 {QStringLiteral("K"), NewUniqueKey()}});
        if (!primaryAgency.isNull())
            EmpExec(
                QStringLiteral("INSERT INTO EMPMAST (NAME, PERNO, PrimaryAgency, AGENCY, HIDE, UNIQUEKEY) "
                               "VALUES (:N, :P, :A, :A, 0, :K)"),
                {{QStringLiteral("N"), userName},
                 {QStringLiteral("P"), perNo},
                 {QStringLiteral("A"), primaryAgency},
                 {QStringLiteral("K"), NewUniqueKey()}});
    }

    // Shared by every case. cleanupTestCase releases the workspace first and the clock last.
    std::unique_ptr<TFixedClock> clock;
    std::unique_ptr<TTestWorkspace> ws;
    std::unique_ptr<TScriptedPrompts> prompts;
};

// Runs once before all cases. The shared workspace and demo data built here are reused by every
// case that does not create its own.
void TestDmMastCfg::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    // The next-number failure text checked later names "Field Interview", which matches this
    // application name.
    QCoreApplication::setApplicationName(QStringLiteral("Field Interview"));
    clock = std::make_unique<TFixedClock>(Now);
    prompts = std::make_unique<TScriptedPrompts>();
    ws = std::make_unique<TTestWorkspace>();
    // The demo must be loaded before the extra agency is inserted, because that row goes into the
    // demo's CFGAGNCY table.
    LoadDemo(*ws);
    // An agency whose abbreviation holds a quote, and its user.
    CfgExec(QStringLiteral("INSERT INTO CFGAGNCY (ORG, ORG_ABBREV, ORG_STATEA, [PRIMARY], UNIQUEKEY) "
                           "VALUES ('QUOTE''S AGENCY', 'O''K', 'PA', 0, :K)"),
            {{QStringLiteral("K"), NewUniqueKey()}});
}

// Releases the workspace before the prompts and the clock it may still use while closing.
void TestDmMastCfg::cleanupTestCase() {
    ws.reset();
    prompts.reset();
    clock.reset();
}

void TestDmMastCfg::init() {
    // Runs before every case and every data row, so each prompt check sees only what that row
    // produced.
    prompts->Clear();
}

// --- agency items ---------------------------------------------------------------

void TestDmMastCfg::agencyItems_data() {
    // Items are matched case-insensitively ("name"), and some are aliases: ORGSTATE reads
    // ORG_STATE, and STATE reads ORG_STATEA. ORG is a column but not an accepted item, so it gets
    // the sentinel, as does an empty item.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("expected");
    QTest::newRow("NAME") << "NAME" << DemoAgencyName();
    QTest::newRow("name in lower case") << "name" << DemoAgencyName();
    QTest::newRow("ABBREV") << "ABBREV"
                            << "DPD";
    QTest::newRow("ORGCOUNTY") << "ORGCOUNTY"
                               << "MARLOW";
    QTest::newRow("ORGSTATE is ORG_STATE") << "ORGSTATE"
                                           << "OHIO";
    QTest::newRow("ORG_STATEA") << "ORG_STATEA"
                                << "OH";
    QTest::newRow("STATE is ORG_STATEA") << "State"
                                         << "OH";
    QTest::newRow("BOSS") << "BOSS"
                          << "RAYMOND T. CASTELLANO";
    QTest::newRow("BOSS_TITLE") << "BOSS_TITLE"
                                << "CHIEF OF POLICE";
    QTest::newRow("STREET") << "STREET"
                            << "200 W MAIN ST";
    QTest::newRow("CITY") << "CITY"
                          << "BROOKFIELD";
    QTest::newRow("ZIP") << "ZIP"
                         << "44403";
    QTest::newRow("MSTREET") << "MSTREET"
                             << "PO BOX 1180";
    QTest::newRow("MCITY") << "MCITY"
                           << "BROOKFIELD";
    QTest::newRow("MSTATE") << "MSTATE"
                            << "OH";
    QTest::newRow("MZIP") << "MZIP"
                          << "44403-1180";
    QTest::newRow("PHONE") << "PHONE"
                           << "(330) 555-0140";
    QTest::newRow("ORI") << "ORI"
                         << "OH0780100";
    // POPULATION comes back as bare digits, "23417", with no grouping separators.
    QTest::newRow("POPULATION in plain digits") << "POPULATION"
                                                << "23417";
    QTest::newRow("an unknown item") << "ORG"
                                     << "XXXX";
    QTest::newRow("an empty item") << ""
                                   << "XXXX";
}

// Each row asks both the module method and the free GetAgencyInfo routine on the same context, and
// both must agree.
void TestDmMastCfg::agencyItems() {
    QFETCH(QString, item);
    QFETCH(QString, expected);
    TModules mods(ws->ProgramPath());
    QCOMPARE(mods.m().GetAgencyInfo(item), expected);
    // The table stays open, unfiltered, for the next call.
    QVERIFY(mods.m().tblCFGAGNCY->Active());
    QVERIFY(!mods.m().tblCFGAGNCY->Filtered());
    QCOMPARE(mods.m().tblCFGAGNCY->Filter(), QString());
    QCOMPARE(mods.m().tblCFGAGNCY->RecordCount(), 3);
    // The UNIQUEKEY item must be the DPD row's key, which shows DPD is the agency taken as
    // primary.
    QCOMPARE(mods.m().GetAgencyInfo(QStringLiteral("UNIQUEKEY")),
             CfgScalar(QStringLiteral("SELECT UNIQUEKEY FROM CFGAGNCY WHERE ORG_ABBREV = 'DPD'")).toString());
    QCOMPARE(GetAgencyInfo(mods.ctx, item), expected);
    // A normal lookup never raises a prompt.
    QVERIFY(prompts->Records().isEmpty());
}

// Clearing every PRIMARY flag must make each item answer the sentinel at once, with no new module.
// The flag is restored afterwards so later cases again find DPD as primary.
void TestDmMastCfg::agencyItemsWithoutPrimaryAgency() {
    TModules mods(ws->ProgramPath());
    QCOMPARE(mods.m().GetAgencyName(), DemoAgencyName());
    CfgExec(QStringLiteral("UPDATE CFGAGNCY SET [PRIMARY] = 0"));
    // The table is refreshed at every call: the change is seen at once.
    for (const char* item : {"NAME", "ABBREV", "STATE", "POPULATION", "UNIQUEKEY"})
        QCOMPARE(mods.m().GetAgencyInfo(QString::fromLatin1(item)), XXXX);
    // Restores DPD as primary. The next lookup confirms the restore is also seen without
    // reopening.
    CfgExec(QStringLiteral("UPDATE CFGAGNCY SET [PRIMARY] = 1 WHERE ORG_ABBREV = 'DPD'"));
    QCOMPARE(mods.m().GetAgencyInfo(QStringLiteral("ABBREV")), QStringLiteral("DPD"));
    // Without a context module the free routine answers the sentinel.
    TFIContext empty(ws->ProgramPath());
    QCOMPARE(GetAgencyInfo(empty, QStringLiteral("NAME")), XXXX);
}

// Agency resolution after sign-in. The user's employee row names an agency, and its row is used,
// even with a quote in it. An empty agency or a missing employee row falls back to the primary
// agency. An agency with no CFGAGNCY row gives the sentinel, not the primary.
void TestDmMastCfg::agencyOfTheSignedInUser_data() {
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("perNo");
    QTest::addColumn<QString>("primaryAgency"); // null: no employee row
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("abbrev");
    QTest::newRow("user of the second agency") << "MCSODEP"
                                               << "9101"
                                               << "MCSO" << DemoSecondAgencyName() << "MCSO";
    QTest::newRow("agency with a quote") << "QUOTEUSER"
                                         << "9102"
                                         << "O'K"
                                         << "QUOTE'S AGENCY"
                                         << "O'K";
    QTest::newRow("user without an agency") << "NOAGENCY"
                                            << "9103"
                                            << "" << DemoAgencyName() << "DPD";
    QTest::newRow("user without an employee row") << "NOEMP"
                                                  << "9104" << QString() << DemoAgencyName() << "DPD";
    QTest::newRow("agency that does not exist") << "LOSTUSER"
                                                << "9105"
                                                << "ZZZ" << XXXX << XXXX;
}

// Each row adds its user to the shared EMPMAST database before creating the modules with the
// access module, so the sign-in can find the user.
void TestDmMastCfg::agencyOfTheSignedInUser() {
    QFETCH(QString, userName);
    QFETCH(QString, perNo);
    QFETCH(QString, primaryAgency);
    QFETCH(QString, name);
    QFETCH(QString, abbrev);
    AddUser(userName, perNo, primaryAgency);
    TModules mods(ws->ProgramPath(), true);
    // Before the sign-in: the primary agency.
    QCOMPARE(mods.m().GetAgencyInfo(QStringLiteral("ABBREV")), QStringLiteral("DPD"));
    // The signed-in user's agency now replaces the primary agency for both NAME and ABBREV.
    mods.ctx.dtmAccess->SetUserName(userName, false);
    QCOMPARE(mods.m().GetAgencyInfo(QStringLiteral("NAME")), name);
    QCOMPARE(mods.m().GetAgencyInfo(QStringLiteral("ABBREV")), abbrev);
    // After logout the lookup must fall back to the primary agency again, so the user's agency is
    // not kept in the module.
    mods.ctx.dtmAccess->Logout();
    QCOMPARE(mods.m().GetAgencyInfo(QStringLiteral("ABBREV")), QStringLiteral("DPD"));
}

// Rows replace the unit's Agency line. An empty line removes the setting, so the primary agency
// applies.
void TestDmMastCfg::agencyOfTheMobileUnit_data() {
    QTest::addColumn<QString>("agencyLine"); // the [USER_DATA] Agency line of ZeltoMCT.ini, or empty
    QTest::addColumn<QString>("abbrev");
    QTest::newRow("the unit's agency") << "Agency=MCSO"
                                       << "MCSO";
    QTest::newRow("an agency with a quote") << "Agency=O'K"
                                            << "O'K";
    QTest::newRow("no agency: the primary one") << ""
                                                << "DPD";
}

// Uses its own mobile workspace, leaving the shared one unchanged. The quoted agency from
// initTestCase exists only in the shared CFG, so it is inserted here too.
void TestDmMastCfg::agencyOfTheMobileUnit() {
    QFETCH(QString, agencyLine);
    QFETCH(QString, abbrev);
    TTestWorkspace mobile(TTestWorkspaceOptions{.mobile = true});
    LoadDemo(mobile);
    mobile.Connect(QStringLiteral("CFG"))
        ->Exec(QStringLiteral("INSERT INTO CFGAGNCY (ORG, ORG_ABBREV, [PRIMARY], UNIQUEKEY) "
                              "VALUES ('QUOTE''S AGENCY', 'O''K', 0, :K)"),
               {{QStringLiteral("K"), NewUniqueKey()}});
    // The workspace names the demo agency; put the case's line in its place.
    QFile f(mobile.MobileIniPath());
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    f.close();
    // The mobile workspace's ini is expected to hold exactly the line "Agency=DPD". Replacing that
    // list entry keeps every other line and its order, and the join restores the newlines removed
    // by the split.
    const qsizetype at = lines.indexOf(QStringLiteral("Agency=DPD"));
    QVERIFY(at >= 0);
    lines[at] = agencyLine;
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
    f.write(lines.join(QLatin1Char('\n')).toUtf8());
    f.close();

    // The module is created only after the ini is rewritten, because the mobile agency is taken
    // from that file.
    TModules mods(mobile.ProgramPath());
    QVERIFY(mods.m().VhConfigInfo->IsMobile());
    QCOMPARE(mods.m().GetAgencyInfo(QStringLiteral("ABBREV")), abbrev);
    // In mobile mode the area-level captions are not read.
    QCOMPARE(mods.m().GeoPrimaryName, QString());
    QCOMPARE(mods.m().GeoLawSub3Name, QString());
}

// Pointing the table at a missing name makes the lookup fail inside the module. The failure must
// turn into the sentinel without a prompt or an exception.
void TestDmMastCfg::agencyInfoNeverRaises() {
    TModules mods(ws->ProgramPath());
    mods.m().tblCFGAGNCY->SetTableName(QStringLiteral("NO_SUCH_TABLE"));
    QCOMPARE(mods.m().GetAgencyInfo(QStringLiteral("NAME")), XXXX);
    QVERIFY(prompts->Records().isEmpty());
}

// --- next numbers ---------------------------------------------------------------------

void TestDmMastCfg::nextNumbersCarryTheAgencyPrefix() {
    // Numbers are built as agency prefix, two-digit year, type, then a six-digit counter. For
    // example, the first FIR of DPD in 2024 is "DPD24FIR000001". Counters are kept per agency and
    // year: DPD goes 1, 2, then 3, while MCSO starts its own at 1. An empty agency means the
    // primary one, DPD.
    TModules mods(ws->ProgramPath());
    // The demo's FIR rows of the year start at 0.
    QCOMPARE(mods.m().GetNextNumber(QStringLiteral("FIR"), QString()), QStringLiteral("DPD24FIR000001"));
    QCOMPARE(mods.m().GetNextNumber(QStringLiteral("FIR"), QString()), QStringLiteral("DPD24FIR000002"));
    const QString second = mods.m().GetNextNumber(QStringLiteral("FIR"), QStringLiteral("MCSO"));
    QCOMPARE(second, QStringLiteral("MCSO24FIR000001"));
    // The helpers of utReportNumbers must read the agency prefix back from a generated number and
    // accept it as a report number.
    QCOMPARE(ReportNumberPrefix(second), QStringLiteral("MCSO"));
    QVERIFY(IsReportNumber(second));
    QCOMPARE(mods.m().GetNextNumber(QStringLiteral("FIR"), QStringLiteral("DPD")),
             QStringLiteral("DPD24FIR000003"));
    // The stored counter must equal the last number handed out for DPD in 2024. These increments
    // stay in the shared workspace.
    QCOMPARE(CfgScalar(QStringLiteral("SELECT LASTNUMBER FROM CfgNextNumber WHERE AGENCY = 'DPD' AND "
                                      "NUMBERYEAR = 2024"))
                 .toInt(),
             3);
    QVERIFY(prompts->Records().isEmpty());
}

// An agency that does not exist gives the sentinel and exactly one error message with only an OK
// button. Each detail sits on its own "\r\n" line: the procedure name, the code and description it
// returned, the number type, the agency, and an empty server key.
void TestDmMastCfg::nextNumberOfAnUnknownAgency() {
    TModules mods(ws->ProgramPath());
    QCOMPARE(mods.m().GetNextNumber(QStringLiteral("FIR"), QStringLiteral("ZZZ")), Sentinel);
    const auto messages = Messages(*prompts);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].type, TMsgDlgType::mtError);
    QCOMPARE(messages[0].buttons, TMsgDlgButtons(mbOK));
    QCOMPARE(messages[0].text,
             QStringLiteral("Could not obtain next number for Field Interview.  \r\n"
                            "Please contact your administrator with the following information:  \r\n"
                            "Error returned by vhsp_GetNextNumber.  \r\n"
                            "Code: 1\r\n"
                            "Description: Unknown agency\r\n"
                            "Number Type: FIR\r\n"
                            "Agency: ZZZ\r\n"
                            "Server Key: "));
    // An unknown number type is told with its own code.
    prompts->Clear();
    QCOMPARE(mods.m().GetNextNumber(QStringLiteral("ABC"), QStringLiteral("DPD")), Sentinel);
    QVERIFY(prompts->LastText().contains(QStringLiteral("\r\nCode: 2\r\n")));
    QVERIFY(prompts->LastText().contains(QStringLiteral("\r\nNumber Type: ABC\r\nAgency: DPD\r\n")));
}

// With no primary agency the empty agency resolves to the sentinel "XXXX", and that string is what
// the procedure receives, as the message shows.
void TestDmMastCfg::nextNumberWithoutAnyAgency() {
    TModules mods(ws->ProgramPath());
    CfgExec(QStringLiteral("UPDATE CFGAGNCY SET [PRIMARY] = 0"));
    const QString number = mods.m().GetNextNumber(QStringLiteral("FIR"), QString());
    // The primary flag is restored before the comparison, so a failed QCOMPARE, which returns at
    // once, cannot leave the shared table without a primary agency.
    CfgExec(QStringLiteral("UPDATE CFGAGNCY SET [PRIMARY] = 1 WHERE ORG_ABBREV = 'DPD'"));
    QCOMPARE(number, Sentinel);
    // The routine was asked for the agency "XXXX".
    QVERIFY(prompts->LastText().contains(QStringLiteral("\r\nAgency: XXXX\r\n")));
}

// Closing the connection and naming a program with no connection string makes the reopen fail.
// Unlike a failure reported by the procedure, this gives the sentinel with no message at all.
void TestDmMastCfg::nextNumberWhenTheCallFails() {
    TModules mods(ws->ProgramPath());
    // A connection that cannot open: no number, and no message.
    mods.m().dbCFG->Close();
    mods.m().dbCFG->SetProgramName(QStringLiteral("NO_SUCH_PROGRAM"));
    QCOMPARE(mods.m().GetNextNumber(QStringLiteral("FIR"), QStringLiteral("DPD")), Sentinel);
    QVERIFY(prompts->Records().isEmpty());
}

// --- server keys ---------------------------------------------------------------------

void TestDmMastCfg::serverKeys() {
    // Known agencies give their stored key, and an empty agency gives the primary agency's key.
    TModules mods(ws->ProgramPath());
    QCOMPARE(mods.m().GetServerKey(QStringLiteral("MCSO")), QStringLiteral("MCSOSERVERKEY000000002"));
    QCOMPARE(mods.m().GetServerKey(QString()), QStringLiteral("DPDSERVERKEY0000000001"));
    // An unknown abbreviation, and one built from quotes and an OR clause, must both raise the
    // plain "does not exist" message. The database-error handler comes first, so a database error
    // fails the test instead of reaching the message check.
    for (const QString& unknown : {QStringLiteral("ZZZ"), QStringLiteral("A' OR '1'='1")}) {
        try {
            mods.m().GetServerKey(unknown);
            // Reached only if no exception is thrown. QFAIL ends the case.
            QFAIL("an unknown agency must raise");
        } catch (const EDatabaseError&) {
            QFAIL("the abbreviation must be bound, not pasted into the statement");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(),
                     QStringLiteral("Agency '%1' does not exist in table CfgAgncy.").arg(unknown));
        }
    }
    // With no primary agency, an empty agency yields an empty key and no exception. The flag is
    // restored before the comparison so a failure cannot leave the table without a primary.
    CfgExec(QStringLiteral("UPDATE CFGAGNCY SET [PRIMARY] = 0"));
    const QString none = mods.m().GetServerKey(QString());
    CfgExec(QStringLiteral("UPDATE CFGAGNCY SET [PRIMARY] = 1 WHERE ORG_ABBREV = 'DPD'"));
    QCOMPARE(none, QString());
}

// --- SHAREDINI ---------------------------------------------------------------------

void TestDmMastCfg::sharedIniStrings() {
    // A missing key returns the caller's default. A written value with single and double quotes
    // must come back unchanged.
    TModules mods(ws->ProgramPath());
    TdtmMastCfg& m = mods.m();
    const QString group = QStringLiteral("FI_Test");
    QCOMPARE(m.SharedIniReadString(group, QStringLiteral("Missing"), QStringLiteral("dflt")),
             QStringLiteral("dflt"));
    QVERIFY(!m.SharedIniCheckIfExist(group, QStringLiteral("Colour")));
    // A new key is inserted with a unique key from the server function.
    m.SharedIniWriteString(group, QStringLiteral("Colour"), QStringLiteral("O'Brien \"green\""));
    QVERIFY(m.SharedIniCheckIfExist(group, QStringLiteral("Colour")));
    QCOMPARE(m.SharedIniReadString(group, QStringLiteral("Colour"), QString()),
             QStringLiteral("O'Brien \"green\""));
    const QString key =
        CfgScalar(QStringLiteral("SELECT UniqueKey FROM SHAREDINI WHERE VariableGroup = :G AND "
                                 "VariableId = 'Colour'"),
                  {{QStringLiteral("G"), group}})
            .toString();
    // A new row gets a 22-character UniqueKey, the same length checked for keys of new table rows.
    QCOMPARE(key.size(), 22);
    // An existing key is updated in place.
    m.SharedIniWriteString(group, QStringLiteral("Colour"), QStringLiteral("blue"));
    QCOMPARE(m.SharedIniReadString(group, QStringLiteral("Colour"), QString()), QStringLiteral("blue"));
    QCOMPARE(CfgScalar(QStringLiteral("SELECT COUNT(*) FROM SHAREDINI WHERE VariableGroup = :G"),
                       {{QStringLiteral("G"), group}})
                 .toInt(),
             1);
    QCOMPARE(CfgScalar(QStringLiteral("SELECT UniqueKey FROM SHAREDINI WHERE VariableGroup = :G"),
                       {{QStringLiteral("G"), group}})
                 .toString(),
             key);
    // Other keys of the group and other groups are separate rows.
    m.SharedIniWriteString(group, QStringLiteral("Size"), QStringLiteral("10"));
    m.SharedIniWriteString(QStringLiteral("FI_Other"), QStringLiteral("Colour"), QStringLiteral("red"));
    QCOMPARE(m.SharedIniReadString(group, QStringLiteral("Colour"), QString()), QStringLiteral("blue"));
    QCOMPARE(m.SharedIniReadInteger(group, QStringLiteral("Size"), 0), 10);
    // Reading and writing open the shared query only for the call. It must be closed afterwards,
    // with no prompts raised.
    QVERIFY(!m.qrySharedIni->Active());
    QVERIFY(prompts->Records().isEmpty());
}

// Only whole integers are taken, including negatives. Text, decimals and an empty value fall back
// to the default, as does a missing row.
void TestDmMastCfg::sharedIniIntegers_data() {
    QTest::addColumn<QVariant>("stored"); // null: no row
    QTest::addColumn<int>("defaultValue");
    QTest::addColumn<int>("expected");
    QTest::newRow("no row") << QVariant() << 42 << 42;
    QTest::newRow("number") << QVariant(QStringLiteral("17")) << 42 << 17;
    QTest::newRow("negative") << QVariant(QStringLiteral("-3")) << 42 << -3;
    QTest::newRow("not a number") << QVariant(QStringLiteral("twelve")) << 42 << 42;
    QTest::newRow("decimal") << QVariant(QStringLiteral("1.5")) << 42 << 42;
    QTest::newRow("empty value") << QVariant(QStringLiteral("")) << 7 << 7;
}

// Each row stores its value through SetSharedIni before creating a fresh module, so nothing read
// by an earlier row can be reused.
void TestDmMastCfg::sharedIniIntegers() {
    QFETCH(QVariant, stored);
    QFETCH(int, defaultValue);
    QFETCH(int, expected);
    SetSharedIni(QStringLiteral("FI_Int"), QStringLiteral("Value"), stored);
    TModules mods(ws->ProgramPath());
    QCOMPARE(mods.m().SharedIniReadInteger(QStringLiteral("FI_Int"), QStringLiteral("Value"), defaultValue),
             expected);
}

// Rules checked: a missing row gives the default. A number is false only when zero, so "-1", "5"
// and "0.5" read as true. "True" and "FALSE" are matched in any case. Any other text, including an
// empty value, raises a conversion error.
void TestDmMastCfg::sharedIniBooleans_data() {
    QTest::addColumn<QVariant>("stored"); // null: no row
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<int>("expected"); // 0, 1, or -1 for a conversion error
    QTest::newRow("no row, default true") << QVariant() << true << 1;
    QTest::newRow("no row, default false") << QVariant() << false << 0;
    QTest::newRow("-1") << QVariant(QStringLiteral("-1")) << false << 1;
    QTest::newRow("0") << QVariant(QStringLiteral("0")) << true << 0;
    QTest::newRow("any other number") << QVariant(QStringLiteral("5")) << false << 1;
    QTest::newRow("a fraction") << QVariant(QStringLiteral("0.5")) << false << 1;
    QTest::newRow("True") << QVariant(QStringLiteral("True")) << false << 1;
    QTest::newRow("FALSE") << QVariant(QStringLiteral("FALSE")) << true << 0;
    QTest::newRow("true in lower case") << QVariant(QStringLiteral("true")) << false << 1;
    QTest::newRow("yes is not a Boolean") << QVariant(QStringLiteral("yes")) << true << -1;
    QTest::newRow("empty is not a Boolean") << QVariant(QStringLiteral("")) << true << -1;
}

void TestDmMastCfg::sharedIniBooleans() {
    QFETCH(QVariant, stored);
    QFETCH(bool, defaultValue);
    QFETCH(int, expected);
    SetSharedIni(QStringLiteral("FI_Bool"), QStringLiteral("Value"), stored);
    TModules mods(ws->ProgramPath());
    // -1 in the expected column selects the conversion-error path, since a bool column cannot
    // carry a third state.
    if (expected < 0) {
        try {
            mods.m().SharedIniReadBool(QStringLiteral("FI_Bool"), QStringLiteral("Value"), defaultValue);
            QFAIL("a value that is not a Boolean must raise a conversion error");
        } catch (const EConvertError& e) {
            // The message quotes the stored text, and the shared query must still be closed after
            // the exception.
            QCOMPARE(e.Message(), QStringLiteral("'%1' is not a valid boolean value").arg(stored.toString()));
        }
        QVERIFY(!mods.m().qrySharedIni->Active());
    } else {
        QCOMPARE(mods.m().SharedIniReadBool(QStringLiteral("FI_Bool"), QStringLiteral("Value"), defaultValue),
                 expected == 1);
    }
}

// A write whose connection cannot open must not throw. It shows one error message built from the
// data set's name, the error text, " / Procedure : " and the routine's name.
void TestDmMastCfg::sharedIniWriteErrorIsShown() {
    TModules mods(ws->ProgramPath());
    mods.m().dbCFG->Close();
    mods.m().dbCFG->SetProgramName(QStringLiteral("NO_SUCH_PROGRAM"));
    mods.m().SharedIniWriteString(QStringLiteral("FI_Test"), QStringLiteral("Lost"), QStringLiteral("x"));
    const auto messages = Messages(*prompts);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].type, TMsgDlgType::mtError);
    // The error's own text (the data set's name in front), then the procedure.
    QCOMPARE(messages[0].text,
             QStringLiteral("qrySharedIni: No connection string for program 'NO_SUCH_PROGRAM'. / "
                            "Procedure : "
                            "TdtmMastCfg.SharedIniWriteString"));
    // Reading lets the error reach the caller.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, mods.m().SharedIniReadString(QStringLiteral("FI_Test"),
                                                                          QStringLiteral("Lost"), QString()));
}

// The three ages are SHAREDINI rows of group JuvenileAges with ids General, S and V. A missing row
// or a value that is not a number gives 18, each age independently.
void TestDmMastCfg::juvenileAges_data() {
    QTest::addColumn<QVariant>("general");
    QTest::addColumn<QVariant>("suspect");
    QTest::addColumn<QVariant>("victim");
    QTest::addColumn<int>("expectedGeneral");
    QTest::addColumn<int>("expectedSuspect");
    QTest::addColumn<int>("expectedVictim");
    QTest::newRow("each its own") << QVariant("18") << QVariant("16") << QVariant("17") << 18 << 16 << 17;
    QTest::newRow("missing rows default to 18")
        << QVariant() << QVariant("15") << QVariant() << 18 << 15 << 18;
    QTest::newRow("a value that is not a number")
        << QVariant("21") << QVariant("ADULT") << QVariant("19") << 21 << 18 << 19;
}

void TestDmMastCfg::juvenileAges() {
    QFETCH(QVariant, general);
    QFETCH(QVariant, suspect);
    QFETCH(QVariant, victim);
    QFETCH(int, expectedGeneral);
    QFETCH(int, expectedSuspect);
    QFETCH(int, expectedVictim);
    SetSharedIni(QStringLiteral("JuvenileAges"), QStringLiteral("General"), general);
    SetSharedIni(QStringLiteral("JuvenileAges"), QStringLiteral("S"), suspect);
    SetSharedIni(QStringLiteral("JuvenileAges"), QStringLiteral("V"), victim);
    {
        TModules mods(ws->ProgramPath());
        QCOMPARE(mods.m().JuvenileAge(), expectedGeneral);
        QCOMPARE(mods.m().JuvenileSuspectAge(), expectedSuspect);
        QCOMPARE(mods.m().JuvenileVictimAge(), expectedVictim);
        // Read once: a later change is not seen by this module.
        SetSharedIni(QStringLiteral("JuvenileAges"), QStringLiteral("General"), QVariant("30"));
        QCOMPARE(mods.m().JuvenileAge(), expectedGeneral);
    }
    // Puts all three ages back to "18", so every later row and case starts from the same stored
    // values.
    for (const char* id : {"General", "S", "V"})
        SetSharedIni(QStringLiteral("JuvenileAges"), QString::fromLatin1(id), QVariant("18"));
}

// --- creation values, employees, code tables ------------------------------------------------

void TestDmMastCfg::areaCaptions() {
    // The captions of the four area levels come from the shared demo configuration when the module
    // is not mobile, alongside the employee table name.
    TModules mods(ws->ProgramPath());
    TdtmMastCfg& m = mods.m();
    QCOMPARE(m.GeoPrimaryName, QStringLiteral("ZONE"));
    QCOMPARE(m.GeoLawSub1Name, QStringLiteral("DISTRICT"));
    QCOMPARE(m.GeoLawSub2Name, QStringLiteral("GRID"));
    QCOMPARE(m.GeoLawSub3Name, QStringLiteral("SECTOR"));
    QCOMPARE(m.tblEMPMAST_TableName, QStringLiteral("EMPMAST"));
    // Creation leaves no data set open.
    for (TVhCustomDataSet* ds : m.findChildren<TVhCustomDataSet*>())
        QVERIFY2(!ds->Active(), qPrintable(ds->Name()));
}

// The division is looked up by personnel number across agencies. An unknown number, or one
// carrying quotes and an OR clause, gives an empty string.
void TestDmMastCfg::employeeDivisions_data() {
    QTest::addColumn<QString>("perNo");
    QTest::addColumn<QString>("division");
    QTest::newRow("patrol officer") << "1001"
                                    << "PATROL DIVISION";
    QTest::newRow("detective") << "1207"
                               << "INVESTIGATIONS DIVISION";
    QTest::newRow("records supervisor") << "1000"
                                        << "SUPPORT SERVICES DIVISION";
    QTest::newRow("second agency") << "2002"
                                   << "ENFORCEMENT DIVISION";
    QTest::newRow("unknown employee") << "9999"
                                      << "";
    QTest::newRow("hostile personnel number") << "1001' OR '1'='1"
                                              << "";
}

void TestDmMastCfg::employeeDivisions() {
    QFETCH(QString, perNo);
    QFETCH(QString, division);
    TModules mods(ws->ProgramPath());
    QCOMPARE(mods.m().GetEmployeeDivision(perNo), division);
}

// The officer query is ordered by CALLNO and returns every EMPMAST row, hidden ones included, so
// its count must equal the table's live count. Rows added by earlier cases keep that count at or
// above the demo's employee list.
void TestDmMastCfg::officerQuery() {
    TModules mods(ws->ProgramPath());
    TVhMSQuery& q = *mods.m().qryEmpMast;
    QCOMPARE(q.GetOrderBy(), QStringLiteral("CALLNO"));
    q.Open();
    QCOMPARE(q.RecordCount(), ws->Connect(QStringLiteral("EMPMAST"))
                                  ->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM EMPMAST"))
                                  .toInt());
    QVERIFY(q.RecordCount() >= DemoEmployees().size());
    // The query exposes a trimmed call-number column labelled "CALL NO", a Boolean HIDE field and
    // a 72-character NAME.
    QCOMPARE(q.FieldByName(QStringLiteral("CALLNOTRIM")).DisplayLabel(), QStringLiteral("CALL NO"));
    QCOMPARE(q.FieldByName(QStringLiteral("HIDE")).DataType(), TVhFieldType::Boolean);
    QCOMPARE(q.FieldByName(QStringLiteral("NAME")).Size(), 72);
    // A call number with blanks around it is matched trimmed.
    EmpExec(QStringLiteral("INSERT INTO EMPMAST (NAME, PERNO, CALLNO, HIDE, UNIQUEKEY) VALUES "
                           "('PADDED, PAT', '9201', ' 77 ', 0, :K)"),
            {{QStringLiteral("K"), NewUniqueKey()}});
    q.Refresh();
    QVERIFY(q.Locate(QStringLiteral("PERNO"), QStringLiteral("9201")));
    QVERIFY(q.FieldByName(QStringLiteral("CALLNO")).AsString().startsWith(QLatin1Char(' ')));
    QCOMPARE(q.FieldByName(QStringLiteral("CALLNOTRIM")).AsString(), QStringLiteral("77"));
    QVERIFY(q.Locate(QStringLiteral("PERNO"), QStringLiteral("1001")));
    QCOMPARE(q.FieldByName(QStringLiteral("CALLNOTRIM")).AsString(), QStringLiteral("101"));
    QCOMPARE(q.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("HARLAN, MARGARET A"));
    QVERIFY(q.Locate(QStringLiteral("PERNO"), QStringLiteral("1011")));
    QVERIFY(q.FieldByName(QStringLiteral("HIDE")).AsBoolean());
    // Removes the padded employee so the shared EMPMAST table keeps its earlier rows only.
    EmpExec(QStringLiteral("DELETE FROM EMPMAST WHERE PERNO = '9201'"));
}

// Opening the race table must also open its national-code table, because its lookup fields read
// from it. The lookup shows code and description under the "FBI CODE" label, and the link field
// stays hidden.
void TestDmMastCfg::codeTablesWithNationalCodes() {
    TModules mods(ws->ProgramPath());
    TdtmMastCfg& m = mods.m();
    m.tblCFGRACE->Open();
    QVERIFY(m.tblCFGRACE_FBI->Active()); // opened with it for the lookup fields
    QVERIFY(m.tblCFGRACE->Locate(QStringLiteral("RACE"), QStringLiteral("I")));
    QCOMPARE(m.tblCFGRACE->FieldByName(QStringLiteral("lkpFBI_CODE")).AsString(), QStringLiteral("I"));
    QCOMPARE(m.tblCFGRACE->FieldByName(QStringLiteral("lkpFBI_DESCRIPT")).AsString(),
             QStringLiteral("AMERICAN INDIAN/ALASKAN NATIVE"));
    QCOMPARE(m.tblCFGRACE->FieldByName(QStringLiteral("lkpFBI_CODE")).DisplayLabel(),
             QStringLiteral("FBI CODE"));
    QVERIFY(!m.tblCFGRACE->FieldByName(QStringLiteral("FBI_KEYLINK")).Visible());

    // Gender rows also resolve a national description. CHOICEID is read-only and UNIQUEKEY is
    // hidden.
    m.tblCFGGEND->Open();
    QVERIFY(m.tblCFGGEND->Locate(QStringLiteral("GENDER"), QStringLiteral("F")));
    QCOMPARE(m.tblCFGGEND->FieldByName(QStringLiteral("lkpFBI_GENDERDESCRIPT")).AsString(),
             QStringLiteral("FEMALE"));
    QVERIFY(m.tblCFGGEND->FieldByName(QStringLiteral("CHOICEID")).ReadOnly());
    QVERIFY(!m.tblCFGGEND->FieldByName(QStringLiteral("UNIQUEKEY")).Visible());

    // Sorted by code.
    for (TVhMSTable* t : {m.tblCFGHAIR, m.tblCFGEYES, m.tblCFGSTATE}) {
        t->Open();
        QStringList codes;
        for (t->First(); !t->Eof(); t->Next())
            codes << t->FieldByName(QStringLiteral("CODE")).AsString();
        QStringList sorted = codes;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(codes, sorted);
        QVERIFY(!codes.isEmpty());
    }
    // Locate leaves the cursor on the found row, so the field reads that follow belong to it.
    QVERIFY(m.tblCFGEYES->Locate(QStringLiteral("CODE"), QStringLiteral("HAZ")));
    QCOMPARE(m.tblCFGEYES->FieldByName(QStringLiteral("lkpFBI_DESCRIPT")).AsString(),
             QStringLiteral("HAZEL"));
    QCOMPARE(m.tblCFGEYES->FieldByName(QStringLiteral("DESCRIPT")).DisplayLabel(),
             QStringLiteral("DESCRIPTION"));
    QVERIFY(m.tblCFGHAIR->Locate(QStringLiteral("CODE"), QStringLiteral("BRO")));
    QCOMPARE(m.tblCFGHAIR->FieldByName(QStringLiteral("lkpFBI_CODE")).AsString(), QStringLiteral("BRO"));

    // Choices by group, then priority.
    m.tblCfgChoices->Open();
    QStringList order;
    for (m.tblCfgChoices->First(); !m.tblCfgChoices->Eof(); m.tblCfgChoices->Next())
        order << m.tblCfgChoices->FieldByName(QStringLiteral("ChoiceID")).AsString();
    QCOMPARE(order.first(), QStringLiteral("3901"));
    QCOMPARE(order.mid(3, 2), (QStringList{"5301", "5302"}));
}

// Append must give a new row a fresh 22-character UNIQUEKEY before any field is set. Posting must
// store that same key, and a second Append must get a different one.
void TestDmMastCfg::newRowsGetAUniqueKey() {
    TModules mods(ws->ProgramPath());
    TVhMSTable& t = *mods.m().tblCFGSTATE;
    t.Open();
    t.Append();
    const QString key = t.FieldByName(QStringLiteral("UNIQUEKEY")).AsString();
    QCOMPARE(key.size(), 22);
    t.FieldByName(QStringLiteral("Code")).SetAsString(QStringLiteral("ZZ"));
    t.FieldByName(QStringLiteral("Descript")).SetAsString(QStringLiteral("TEST STATE"));
    t.Post();
    QCOMPARE(CfgScalar(QStringLiteral("SELECT UNIQUEKEY FROM CFGSTATE WHERE Code = 'ZZ'")).toString(), key);
    t.Append();
    QVERIFY(t.FieldByName(QStringLiteral("UNIQUEKEY")).AsString() != key);
    t.Cancel();
    // Removes the test state so the shared CFGSTATE table keeps only its earlier rows.
    CfgExec(QStringLiteral("DELETE FROM CFGSTATE WHERE Code = 'ZZ'"));

    // The logo list query takes a CurrentAgency parameter, which is set before Open. Its new rows
    // must also get a 22-character key, and the append is cancelled so nothing is stored.
    mods.m().qryCFGLOGOList->ParamByName(QStringLiteral("CurrentAgency")).SetAsString(QStringLiteral("X"));
    mods.m().qryCFGLOGOList->Open();
    mods.m().qryCFGLOGOList->Append();
    QCOMPARE(mods.m().qryCFGLOGOList->FieldByName(QStringLiteral("UniqueKey")).AsString().size(), 22);
    mods.m().qryCFGLOGOList->Cancel();
}

// Code and name are checked after trimming blanks, so "  " and "   " count as blank. Both blank
// gives one combined message, not two.
void TestDmMastCfg::courtTypes_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // empty: posted
    QTest::newRow("both blank") << "  "
                                << ""
                                << "Court Code and Court Name cannot be blank";
    QTest::newRow("code blank") << ""
                                << "MAYOR'S COURT"
                                << "Court Code cannot be blank";
    QTest::newRow("name blank") << "MAY"
                                << "   "
                                << "Court Name cannot be blank";
    QTest::newRow("complete") << "MAY"
                              << "MAYOR'S COURT"
                              << "";
}

// A valid row posts with no prompt and adds one row, which is then deleted. An invalid row makes
// Post raise EAbort after one information message, leaves the query in Insert state, and stores
// nothing once cancelled.
void TestDmMastCfg::courtTypes() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);
    TModules mods(ws->ProgramPath());
    TVhMSQuery& q = *mods.m().qryCfgCourt;
    q.Open();
    const int before = q.RecordCount();
    q.Append();
    q.FieldByName(QStringLiteral("UniqueKey")).SetAsString(NewUniqueKey());
    q.FieldByName(QStringLiteral("CourtCode")).SetAsString(code);
    q.FieldByName(QStringLiteral("CourtDesc")).SetAsString(name);
    if (message.isEmpty()) {
        q.Post();
        QVERIFY(prompts->Records().isEmpty());
        QCOMPARE(CfgScalar(QStringLiteral("SELECT COUNT(*) FROM CfgCourtTypes")).toInt(), before + 1);
        CfgExec(QStringLiteral("DELETE FROM CfgCourtTypes WHERE CourtCode = 'MAY'"));
        return;
    }
    QVERIFY_THROWS_EXCEPTION(EAbort, q.Post());
    QCOMPARE(q.State(), TVhDataSetState::Insert);
    const auto messages = Messages(*prompts);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, message);
    QCOMPARE(messages[0].type, TMsgDlgType::mtInformation);
    q.Cancel();
    QCOMPARE(CfgScalar(QStringLiteral("SELECT COUNT(*) FROM CfgCourtTypes")).toInt(), before);
}

// With no logo row, the call returns null and leaves the logo table closed.
void TestDmMastCfg::logo() {
    TModules mods(ws->ProgramPath());
    QVERIFY(!mods.m().GetLogoAsJpeg());
    QVERIFY(!mods.m().tblCFGLOGO->Active());
    // The logo of another agency is not the primary agency's.
    const QString dpd =
        CfgScalar(QStringLiteral("SELECT UNIQUEKEY FROM CFGAGNCY WHERE ORG_ABBREV = 'DPD'")).toString();
    const QString mcso =
        CfgScalar(QStringLiteral("SELECT UNIQUEKEY FROM CFGAGNCY WHERE ORG_ABBREV = 'MCSO'")).toString();
    // A short byte sequence with a zero byte appended. It must come back exactly, trailing zero
    // included.
    const QByteArray bytes =
        QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000ffd9") + QByteArray(1, '\0');
    // The logo is matched by the primary agency's UniqueKey, so a row keyed to MCSO's key is not
    // found.
    CfgExec(QStringLiteral("INSERT INTO CFGLOGO (AGENCY, AgencyLogo, UniqueKey) VALUES (:A, :L, :K)"),
            {{QStringLiteral("A"), mcso},
             {QStringLiteral("L"), QByteArray("other")},
             {QStringLiteral("K"), NewUniqueKey()}});
    // A null result is not cached, so the next call reads the table again and finds the DPD row
    // inserted below.
    QVERIFY(!mods.m().GetLogoAsJpeg());
    // Without a logo the next call asks again.
    CfgExec(
        QStringLiteral("INSERT INTO CFGLOGO (AGENCY, AgencyLogo, UniqueKey) VALUES (:A, :L, :K)"),
        {{QStringLiteral("A"), dpd}, {QStringLiteral("L"), bytes}, {QStringLiteral("K"), NewUniqueKey()}});
    TJPEGImage* logo = mods.m().GetLogoAsJpeg();
    QVERIFY(logo);
    QCOMPARE(logo->Data(), bytes);
    QVERIFY(!mods.m().tblCFGLOGO->Active());
    // Read once: the cached image stays.
    CfgExec(QStringLiteral("DELETE FROM CFGLOGO"));
    // Once found, the image is kept. Deleting every logo row does not change what this module
    // returns, and the provider interface returns the same pointer.
    QCOMPARE(mods.m().GetLogoAsJpeg(), logo);
    IPrimaryAgencyInfoProvider& provider = mods.m();
    QCOMPARE(provider.GetLogoAsJpeg(), logo);
    QCOMPARE(provider.GetAgencyName(), DemoAgencyName());

    // An empty image column gives an empty image that stays cached.
    CfgExec(QStringLiteral("INSERT INTO CFGLOGO (AGENCY, AgencyLogo, UniqueKey) VALUES (:A, :L, :K)"),
            {{QStringLiteral("A"), dpd},
             {QStringLiteral("L"), QByteArray("")},
             {QStringLiteral("K"), NewUniqueKey()}});
    TModules fresh(ws->ProgramPath());
    TJPEGImage* empty = fresh.m().GetLogoAsJpeg();
    QVERIFY(empty);
    QVERIFY(empty->Empty());
    CfgExec(QStringLiteral("DELETE FROM CFGLOGO"));
}

// The login file is used when it has a user and a password. Without a password, or without a file,
// the user named by the main configuration's DefaultSqlUser is used. With neither, the built-in
// default user is expected.
void TestDmMastCfg::loginOfTheAlternativeConstructor_data() {
    QTest::addColumn<QString>("fileText");     // the login file; empty: no file
    QTest::addColumn<bool>("defaultInConfig"); // the main configuration names the default login
    QTest::addColumn<QString>("expectedUser"); // "<test>": the test server's user
    QTest::newRow("login of the file") << "[SQL]\nUsername=<test>\nPassword=p;w=d\n" << false << "<test>";
    QTest::newRow("no password: the configured default") << "[SQL]\nUsername=someone\n" << true << "<test>";
    QTest::newRow("no file: the configured default") << "" << true << "<test>";
    QTest::newRow("no file and no setting: the built-in default") << "" << false << "buknsqqpdx";
}

void TestDmMastCfg::loginOfTheAlternativeConstructor() {
    QFETCH(QString, fileText);
    QFETCH(bool, defaultInConfig);
    QFETCH(QString, expectedUser);
    // The test server's user (any name will do for SQLite, which has no logins).
    const QString testUser = ws->Backend() == TVhBackend::PostgreSQL
                                 ? TVhConnectionString(ws->ConnectionString(QStringLiteral("CFG")))
                                       .FirstValue({"User ID", "UID", "User"})
                                 : QStringLiteral("sqliteuser");
    if (expectedUser == QLatin1String("<test>"))
        expectedUser = testUser;
    // The file's placeholder is replaced with the same user, so the "login of the file" row
    // connects on PostgreSQL.
    fileText.replace(QStringLiteral("<test>"), testUser);

    // Its own workspace, so appending settings to the ini never touches the shared configuration.
    TTestWorkspace own;
    LoadDemo(own);
    if (defaultInConfig)
        AppendIni(own.IniPath(),
                  QStringLiteral("\n[UserAccess]\nDefaultSqlUser=%1\nDefaultSqlPassword=pw\n").arg(testUser));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("login.ini"));
    // An empty text means no file is written. The constructor is still given the path inside the
    // temporary directory.
    if (!fileText.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(fileText.toUtf8());
    }
    TFIContext ctx(own.ProgramPath());
    // On PostgreSQL a login the server does not know cannot connect, so creation must throw
    // EDatabaseError. Its message must not contain the fixed text checked below.
    if (ws->Backend() == TVhBackend::PostgreSQL && expectedUser != testUser) {
        // A login the server does not know cannot connect; the creation fails
        // with a message that names no password.
        try {
            TdtmMastCfg m(ctx, nullptr, file);
            QFAIL("the creation should not connect with an unknown login");
        } catch (const EDatabaseError& e) {
            QVERIFY(!e.Message().contains(QStringLiteral("brakw1ld")));
        }
        return;
    }
    // The alternative constructor takes the login file path as its third argument.
    TdtmMastCfg m(ctx, nullptr, file);
    QCOMPARE(m.VhConfigInfo->LoginCredentials().UserName, expectedUser);
    // The login is handed to the driver, never written into a string.
    QVERIFY(!m.dbCFG->ConnectString().contains(QStringLiteral("Password"), Qt::CaseInsensitive));
    // After connecting with this login the module must read the demo normally: DPD as the primary
    // agency and the default juvenile age of 18.
    QCOMPARE(m.GetAgencyInfo(QStringLiteral("ABBREV")), QStringLiteral("DPD"));
    QCOMPARE(m.JuvenileAge(), 18);
}

// Runs the cases with a QCoreApplication only, so nothing needs a display.
QTEST_GUILESS_MAIN(TestDmMastCfg)
#include "tst_dmmastcfg.moc"
