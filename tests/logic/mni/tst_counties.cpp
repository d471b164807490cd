// The county list on SQLite and PostgreSQL workspaces holding the
// master-configuration demo: empty at first, narrowed to a state (with quotes
// and hostile text kept inside the filter's literal), the primary agency's
// state when no state is entered (a state name translated through CfgState,
// a two-letter state as it is, no primary agency: every county), and the
// county of the record cleared when it is not one of the state's.

#include "admin/adDemoMastCfg.h"
#include "core/utClock.h"
#include "core/utScriptedPrompts.h"
#include "core/utUniqueKey.h"
#include "db/VhBackend.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "logic/context/utFIContext.h"
#include "logic/mni/dmCounties.h"
#include "support/tsWorkspace.h"

#include <QtTest>

// TdtmCounties keeps its county query filtered. FilterByState narrows it to one state, falling
// back to the primary agency's state, and ChangeState clears a county field that is not one of the
// state's counties.
class TestCounties : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void emptyAfterCreation();
    void filterByState_data();
    void filterByState();
    void primaryAgencyState_data();
    void primaryAgencyState();
    void changeState_data();
    void changeState();

private:
    // Counts straight from CfgStateCounty with a bound parameter, apart from the module's filter,
    // to give the expected counts. It opens a new CFG connection on every call.
    int CountOf(const QString& state) {
        return ws->Connect(QStringLiteral("CFG"))
            ->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM CfgStateCounty WHERE State = :S"),
                         {{QStringLiteral("S"), state}})
            .toInt();
    }
    std::unique_ptr<TTestWorkspace> ws;
    std::unique_ptr<TScriptedPrompts> prompts;
    // The demo loader's county count plus the O'BRIEN row added in initTestCase.
    int allCounties = 0;
};

void TestCounties::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    prompts = std::make_unique<TScriptedPrompts>();
    ws = std::make_unique<TTestWorkspace>();
    auto cfg = ws->Connect(QStringLiteral("CFG"));
    auto emp = ws->Connect(QStringLiteral("EMPMAST"));
    auto cad = ws->Connect(QStringLiteral("CAD"));
    // The count returned by the demo loader becomes the size of the unfiltered list.
    allCounties = LoadDemoMastCfg(*cfg, *emp, *cad, Clock().Today()).counties;
    // A county whose name holds a quote.
    cfg->Exec(
        QStringLiteral("INSERT INTO CfgStateCounty (County, State, UNIQUEKEY) VALUES ('O''BRIEN', 'IA', :K)"),
        {{QStringLiteral("K"), NewUniqueKey()}});
    ++allCounties;
}

void TestCounties::cleanupTestCase() {
    ws.reset();
    prompts.reset();
}

// A new module must have its query open but showing nothing: "2 = 1" matches no row. ClearFilter
// then shows every county.
void TestCounties::emptyAfterCreation() {
    TFIContext ctx(ws->ProgramPath());
    TdtmCounties c(ctx);
    QVERIFY(c.qryCfgCounties->Active());
    QVERIFY(c.qryCfgCounties->Filtered());
    QCOMPARE(c.qryCfgCounties->Filter(), QStringLiteral("2 = 1"));
    QCOMPARE(c.qryCfgCounties->RecordCount(), 0);
    c.ClearFilter();
    QCOMPARE(c.qryCfgCounties->RecordCount(), allCounties);
    // Ordered by county, then state.
    const QStringList names = c.ListedCounties();
    // Sorting a copy and comparing it checks the order without listing the names.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(names, sorted);
    QCOMPARE(c.dbCfg->ProgramName(), QStringLiteral("CFG"));
}

// Expected -1 stands for the state's count in the table, and -2 for the count of the trimmed
// state.
void TestCounties::filterByState_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("expected"); // -1: the count of the state in the table
    QTest::newRow("Ohio") << "OH"
                          << "State = 'OH'" << -1;
    QTest::newRow("Pennsylvania") << "PA"
                                  << "State = 'PA'" << -1;
    QTest::newRow("a state with a quote") << "I'A"
                                          << "State = 'I''A'" << 0;
    // The single quotes are doubled, so the whole text stays inside one literal and matches no
    // state, instead of widening the filter.
    QTest::newRow("text that tries to widen the filter") << "OH' OR State <> '"
                                                         << "State = 'OH'' OR State <> '''" << 0;
    QTest::newRow("not trimmed") << "OH "
                                 << "State = 'OH '" << -2;
    QTest::newRow("lower case does not match") << "oh"
                                               << "State = 'oh'" << 0;
}

void TestCounties::filterByState() {
    QFETCH(QString, state);
    QFETCH(QString, filter);
    QFETCH(int, expected);
    TFIContext ctx(ws->ProgramPath());
    TdtmCounties c(ctx);
    c.FilterByState(state);
    QCOMPARE(c.qryCfgCounties->Filter(), filter);
    QVERIFY(c.qryCfgCounties->Filtered());
    if (expected == -1)
        expected = CountOf(state);
    // The filter keeps the trailing blank, yet the comparison of texts ignores it, so "OH "
    // matches the rows of "OH".
    if (expected == -2) // trailing blanks are ignored by the comparison of texts
        expected = CountOf(state.trimmed());
    QCOMPARE(c.qryCfgCounties->RecordCount(), expected);
    if (state == QLatin1String("OH")) {
        QVERIFY(c.ListedCounties().contains(QStringLiteral("MARLOW")));
        QVERIFY(!c.ListedCounties().contains(QStringLiteral("ALLEGHENY")));
    }
}

// The primary agency's state is used only when the state entered is empty or blank.
void TestCounties::primaryAgencyState_data() {
    QTest::addColumn<QString>("orgState"); // CFGAGNCY.ORG_STATE of the primary agency
    QTest::addColumn<bool>("primary");     // whether any agency is flagged primary
    QTest::addColumn<QString>("filter");
    QTest::newRow("a state name is translated") << "OHIO" << true << "State = 'OH'";
    QTest::newRow("a two-letter state as it is") << "PA" << true << "State = 'PA'";
    // A name that CfgState does not know gives an empty literal, so no county is shown.
    QTest::newRow("an unknown name: no county") << "ATLANTIS" << true << "State = ''";
    // With no primary agency the filter text is empty, yet Filtered stays true, and every county
    // is shown.
    QTest::newRow("no primary agency: every county") << "OHIO" << false << "";
}

void TestCounties::primaryAgencyState() {
    QFETCH(QString, orgState);
    QFETCH(bool, primary);
    QFETCH(QString, filter);
    // The DPD agency's ORG_STATE is changed for this row; the last statement of the test resets it
    // to OHIO and primary, the values the other tests expect.
    auto cfg = ws->Connect(QStringLiteral("CFG"));
    cfg->Exec(QStringLiteral("UPDATE CFGAGNCY SET ORG_STATE = :S WHERE ORG_ABBREV = 'DPD'"),
              {{QStringLiteral("S"), orgState}});
    if (!primary)
        cfg->Exec(QStringLiteral("UPDATE CFGAGNCY SET [PRIMARY] = 0"));
    TFIContext ctx(ws->ProgramPath());
    TdtmCounties c(ctx);
    // A null state and a blank state must both take the primary agency's path.
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        c.FilterByState(blank);
        QCOMPARE(c.qryCfgCounties->Filter(), filter);
        QVERIFY(c.qryCfgCounties->Filtered());
        if (filter.isEmpty())
            QCOMPARE(c.qryCfgCounties->RecordCount(), allCounties);
        else if (filter.endsWith(QLatin1String("''")))
            QCOMPARE(c.qryCfgCounties->RecordCount(), 0);
        else
            QCOMPARE(c.qryCfgCounties->RecordCount(), CountOf(filter.mid(9, 2)));
    }
    cfg->Exec(
        QStringLiteral("UPDATE CFGAGNCY SET ORG_STATE = 'OHIO', [PRIMARY] = 1 WHERE ORG_ABBREV = 'DPD'"));
}

// A null value for after means the county field must be cleared.
void TestCounties::changeState_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("county");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("after"); // null: cleared
    QTest::newRow("county of another state is cleared") << "OH"
                                                        << "ALLEGHENY" << true << QString();
    QTest::newRow("county of that state stays") << "OH"
                                                << "MARLOW" << true << "MARLOW";
    QTest::newRow("county of both states stays") << "PA"
                                                 << "ERIE" << true << "ERIE";
    QTest::newRow("letter case counts") << "OH"
                                        << "Marlow" << true << QString();
    QTest::newRow("a county with a quote stays") << "IA"
                                                 << "O'BRIEN" << true << "O'BRIEN";
    QTest::newRow("not editing: nothing changes") << "OH"
                                                  << "ALLEGHENY" << false << "ALLEGHENY";
    // With no state entered the primary agency's state (OHIO, that is OH) is used, so ALLEGHENY is
    // cleared and MARLOW stays.
    QTest::newRow("no state: the primary agency's") << ""
                                                    << "ALLEGHENY" << true << QString();
    QTest::newRow("no state: a county of the primary agency's state") << ""
                                                                      << "MARLOW" << true << "MARLOW";
}

void TestCounties::changeState() {
    QFETCH(QString, state);
    QFETCH(QString, county);
    QFETCH(bool, editing);
    QFETCH(QString, after);
    // One FI row with the row's state and county is written before each data row.
    auto fi = ws->Connect(QStringLiteral("FI"));
    fi->Exec(QStringLiteral("DELETE FROM FI"));
    fi->Exec(
        QStringLiteral(
            "INSERT INTO FI (FINO, STATE, COUNTY, UNIQUEKEY) VALUES ('DPD24FIR000001', :S, :C, :K)"),
        {{QStringLiteral("S"), state}, {QStringLiteral("C"), county}, {QStringLiteral("K"), NewUniqueKey()}});

    TFIContext ctx(ws->ProgramPath());
    TdtmCounties c(ctx);
    // The report query has its own database connection with record locks off, so it can be edited
    // and posted apart from the module.
    TVhSQLDatabase db;
    db.SetConnectString(ws->ConnectionString(QStringLiteral("FI")));
    TVhMSQuery report;
    report.SetConnection(&db);
    report.SetRecordLocksMake(false);
    report.SetSQLText(QStringLiteral("SELECT FINO, STATE, COUNTY, UNIQUEKEY FROM FI WHERE FINO = :FINo"));
    report.ParamByName(QStringLiteral("FINo")).SetAsString(QStringLiteral("DPD24FIR000001"));
    report.Open();
    if (editing)
        report.Edit();
    TVhField& countyField = report.FieldByName(QStringLiteral("COUNTY"));
    // ChangeState compares the field's county with the state's counties and clears the field only
    // when the data set is being edited.
    c.ChangeState(state, &countyField);
    QCOMPARE(countyField.IsNull(), after.isNull());
    if (!after.isNull())
        QCOMPARE(countyField.AsString(), after);
    // Afterwards the list is not narrowed.
    QVERIFY(!c.qryCfgCounties->Filtered());
    QCOMPARE(c.qryCfgCounties->RecordCount(), allCounties);
    // Posting checks that the cleared county is stored as NULL and not as empty text.
    if (editing) {
        report.Post();
        const QVariant stored = fi->ExecScalar(QStringLiteral("SELECT COUNTY FROM FI"));
        QCOMPARE(stored.isNull(), after.isNull());
    }
    // The text the drop-down shows counts, not the stored value.
    report.Edit();
    countyField.SetAsString(QStringLiteral("MARLOW"));
    c.ChangeState(QStringLiteral("OH"), &countyField, QStringLiteral("MARLOW COUNTY"));
    QVERIFY(countyField.IsNull());
    report.Cancel();
}

QTEST_GUILESS_MAIN(TestCounties)
#include "tst_counties.moc"
