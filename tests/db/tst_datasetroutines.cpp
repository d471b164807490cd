// The data-set helper routines on a real database: opening groups of data
// sets with parameters, sort orders, reopening on the same record, and the
// hourglass and timed notice that go through the prompt interface.
#include "core/utErrors.h"
#include "core/utScriptedPrompts.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "db/utDataSetRoutines.h"
#include "support/tsBackend.h"

#include <QtTest>

namespace {
// Counts the opens and closes of a data set and the hourglass depth seen
// while it opens.
struct TOpenLog {
    // opens and closes count the data set's AfterOpen and AfterClose events from the moment Attach
    // is called.
    int opens = 0;
    int closes = 0;
    // -1 means no open was seen with a prompts object to read.
    int busyDuringOpen = -1;
    // Replaces any AfterOpen and AfterClose handlers the data set already has. The lambdas capture
    // this and prompts, so both must outlive any open or close of the data set.
    void Attach(TVhCustomDataSet& ds, const TScriptedPrompts* prompts = nullptr) {
        ds.AfterOpen = [this, prompts](TVhCustomDataSet&) {
            ++opens;
            if (prompts)
                busyDuringOpen = prompts->BusyDepth();
        };
        ds.AfterClose = [this](TVhCustomDataSet&) { ++closes; };
    }
};

// Walks from First to Eof and leaves the cursor at Eof.
QStringList Column(TVhCustomDataSet& ds, const QString& field) {
    QStringList values;
    for (ds.First(); !ds.Eof(); ds.Next())
        values << ds.FieldByName(field).AsString();
    return values;
}
} // namespace

class TestDataSetRoutines : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void openDataSets_data();
    void openDataSets();
    void openDataSetsNamesTheFailingDataSet_data();
    void openDataSetsNamesTheFailingDataSet();
    void openDataSetWithTooFewValues();
    void setQueryOrderBy_data();
    void setQueryOrderBy();
    void setDataSetsOrderByLeavesClosedQueriesClosed();
    void setTableOrderFields();
    void reopenDataSet_data();
    void reopenDataSet();
    void reopenWithAStatementNeedsAQuery();
    void showTimedMessage();

private:
    std::unique_ptr<TVhMSQuery> Query(const QString& sql, const QString& name);

    // dbs owns the test databases, raw is a direct connection for setup and checks, and db is the
    // connection the data sets use.
    std::unique_ptr<TTestDatabases> dbs;
    std::unique_ptr<TVhConnection> raw;
    std::unique_ptr<TVhSQLDatabase> db;
};

void TestDataSetRoutines::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    // Only the FI database is created here, and REPORT and CODES are created in it directly.
    dbs = std::make_unique<TTestDatabases>(QStringList{QStringLiteral("FI")});
    raw = dbs->Connect(QStringLiteral("FI"));
    raw->ExecNative(QStringLiteral("CREATE TABLE REPORT (FINO VARCHAR(20), CITY VARCHAR(20), AGE INTEGER, "
                                   "UNIQUEKEY VARCHAR(22))"));
    raw->ExecNative(QStringLiteral("CREATE TABLE CODES (CODE VARCHAR(5), DESCR VARCHAR(20))"));
    // db is named dbFI and takes its connect string from the test databases. The data sets made by
    // Query use it.
    db = std::make_unique<TVhSQLDatabase>();
    db->setObjectName(QStringLiteral("dbFI"));
    db->SetConnectString(dbs->ConnectionString(QStringLiteral("FI")));
}

void TestDataSetRoutines::cleanupTestCase() {
    // The objects are released in reverse order of creation: first the data sets' connection, then
    // the raw one, then the databases.
    db.reset();
    raw.reset();
    dbs.reset();
}

// Each test starts with four REPORT rows, K1 to K4, with FINO ending 001 to 004 and ages 30, 40,
// 50 and 20. All are Springfield except K2, which is Shelbyville. CODES holds two rows.
void TestDataSetRoutines::init() {
    raw->Exec(QStringLiteral("DELETE FROM REPORT"));
    raw->Exec(QStringLiteral("DELETE FROM CODES"));
    // The named parameters :F, :C, :A and :K are bound from the map given with each Exec.
    const QString ins =
        QStringLiteral("INSERT INTO REPORT (FINO, CITY, AGE, UNIQUEKEY) VALUES (:F, :C, :A, :K)");
    raw->Exec(ins, {{"F", "ABC24FIR000001"}, {"C", "Springfield"}, {"A", 30}, {"K", "K1"}});
    raw->Exec(ins, {{"F", "ABC24FIR000002"}, {"C", "Shelbyville"}, {"A", 40}, {"K", "K2"}});
    raw->Exec(ins, {{"F", "ABC24FIR000003"}, {"C", "Springfield"}, {"A", 50}, {"K", "K3"}});
    raw->Exec(ins, {{"F", "ABC24FIR000004"}, {"C", "Springfield"}, {"A", 20}, {"K", "K4"}});
    raw->Exec(QStringLiteral("INSERT INTO CODES (CODE, DESCR) VALUES ('A', 'Alpha')"));
    raw->Exec(QStringLiteral("INSERT INTO CODES (CODE, DESCR) VALUES ('B', 'Beta')"));
}

// The query is returned closed, with its connection and statement set.
std::unique_ptr<TVhMSQuery> TestDataSetRoutines::Query(const QString& sql, const QString& name) {
    auto q = std::make_unique<TVhMSQuery>();
    q->setObjectName(name);
    q->SetConnection(db.get());
    q->SetSQLText(sql);
    return q;
}

// --- OpenDataSets -------------------------------------------------------------------

void TestDataSetRoutines::openDataSets_data() {
    // names lists the parameter names given to OpenDataSets and values their values. fino1 and
    // count2 are the rows expected in the two data sets.
    QTest::addColumn<QString>("names");
    QTest::addColumn<QVariant>("values");
    QTest::addColumn<QStringList>("fino1"); // FINO of the first data set's rows
    QTest::addColumn<int>("count2");        // rows of the second
    // A single value needs no list when there is one name.
    QTest::newRow("one name, one value")
        << "City" << QVariant(QStringLiteral("Shelbyville")) << QStringList{"ABC24FIR000002"} << 1;
    QTest::newRow("one name, a list of one value")
        << "City" << QVariant(QVariantList{QStringLiteral("Shelbyville")}) << QStringList{"ABC24FIR000002"}
        << 1;
    // Springfield and AGE > 25 match K1 (30) and K3 (50), so both queries see two rows.
    QTest::newRow("names split at ;")
        << "City;MinAge" << QVariant(QVariantList{QStringLiteral("Springfield"), 25})
        << QStringList{"ABC24FIR000001", "ABC24FIR000003"} << 2;
    // Blanks around ',' are ignored, and AGE > 45 leaves only K3.
    QTest::newRow("names split at , with blanks")
        << "City , MinAge" << QVariant(QVariantList{QStringLiteral("Springfield"), 45})
        << QStringList{"ABC24FIR000003"} << 1;
}

void TestDataSetRoutines::openDataSets() {
    QFETCH(QString, names);
    QFETCH(QVariant, values);
    QFETCH(QStringList, fino1);
    QFETCH(int, count2);
    // The statement takes one or two parameters, matching the number of names in the row.
    const bool twoNames = names.contains(QLatin1Char(';')) || names.contains(QLatin1Char(','));
    const QString where = twoNames ? QStringLiteral(" WHERE CITY = :City AND AGE > :MinAge")
                                   : QStringLiteral(" WHERE CITY = :City");
    auto q1 =
        Query(QStringLiteral("SELECT * FROM REPORT") + where + QStringLiteral(" ORDER BY FINO"), "qry1");
    // Only the row count of the second query is compared, so it needs no ORDER BY.
    auto q2 = Query(QStringLiteral("SELECT UNIQUEKEY FROM REPORT") + where, "qry2");
    // An open data set is closed and opened again with the new values.
    q1->ParamByName(QStringLiteral("City")).SetAsString(QStringLiteral("Nowhere"));
    q1->Open();
    QVERIFY(q1->IsEmpty());
    TScriptedPrompts prompts;
    TOpenLog log1;
    // The log is attached after that first open, so it counts only the close and the open made by
    // OpenDataSets.
    log1.Attach(*q1, &prompts);
    OpenDataSets({q1.get(), q2.get()}, names, values);
    QCOMPARE(log1.closes, 1);
    QCOMPARE(log1.opens, 1);
    // The hourglass is one level deep during the open and back to zero afterwards.
    QCOMPARE(log1.busyDuringOpen, 1);
    QCOMPARE(prompts.BusyDepth(), 0);
    QVERIFY(q1->Active() && q2->Active());
    QCOMPARE(Column(*q1, QStringLiteral("FINO")), fino1);
    QCOMPARE(q2->RecordCount(), count2);
}

// cause is text the error must contain. An empty cause always matches, so those rows check only
// the data set's name.
void TestDataSetRoutines::openDataSetsNamesTheFailingDataSet_data() {
    QTest::addColumn<QString>("failingSql");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("cause");
    QTest::newRow("a parameter the data set does not have") << "SELECT * FROM REPORT WHERE AGE > :MinAge"
                                                            << "City"
                                                            << "Parameter 'City' not found.";
    QTest::newRow("a statement that fails") << "SELECT * FROM NO_SUCH_TABLE WHERE CITY = :City"
                                            << "City"
                                            << "";
    QTest::newRow("two names") << "SELECT * FROM NO_SUCH_TABLE WHERE CITY = :City AND AGE > :MinAge"
                               << "City;MinAge"
                               << "";
}

void TestDataSetRoutines::openDataSetsNamesTheFailingDataSet() {
    QFETCH(QString, failingSql);
    QFETCH(QString, names);
    QFETCH(QString, cause);
    // A row with two names gets a list of two values, and a row with one name gets a single value.
    const QVariant values = names.contains(QLatin1Char(';'))
                                ? QVariant(QVariantList{QStringLiteral("Springfield"), 1})
                                : QVariant(QStringLiteral("Springfield"));
    const QString goodSql = names.contains(QLatin1Char(';'))
                                ? QStringLiteral("SELECT * FROM REPORT WHERE CITY = :City AND AGE > :MinAge")
                                : QStringLiteral("SELECT * FROM REPORT WHERE CITY = :City");
    auto first = Query(goodSql, "qryFirst");
    auto failing = Query(failingSql, "qryFailing");
    auto last = Query(goodSql, "qryLast");
    TScriptedPrompts prompts;
    try {
        OpenDataSets({first.get(), failing.get(), last.get()}, names, values);
        QFAIL("no error");
    } catch (const EDatabaseError& e) {
        // The message ends with one "DataSet:" line naming the data set that failed.
        QVERIFY2(e.Message().endsWith(QStringLiteral("\nDataSet: qryFailing")), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(cause), qPrintable(e.Message()));
        QCOMPARE(e.Message().count(QStringLiteral("DataSet: ")), 1);
    }
    // The data set before the failing one stays open, and the one after it is never opened, so
    // OpenDataSets stops at the first failure.
    QVERIFY(first->Active());
    QVERIFY(!failing->Active());
    QVERIFY(!last->Active());
    // The hourglass is back to zero even though the call failed.
    QCOMPARE(prompts.BusyDepth(), 0);
}

// OpenDataSet checks the number of values against the number of names before it opens anything.
// With too few values it raises and leaves the query closed.
void TestDataSetRoutines::openDataSetWithTooFewValues() {
    auto q =
        Query(QStringLiteral("SELECT * FROM REPORT WHERE CITY = :City AND AGE > :MinAge AND FINO = :Fino"),
              "qryThree");
    try {
        OpenDataSet(*q, QStringLiteral("City;MinAge;Fino"), QVariantList{QStringLiteral("Springfield"), 1});
        QFAIL("no error");
    } catch (const EDatabaseError& e) {
        // The count message is prefixed with the object name and followed by the same "DataSet:"
        // line as the other failures.
        QCOMPARE(e.Message(), QStringLiteral("qryThree: 3 parameters, 2 values.\nDataSet: qryThree"));
    }
    QVERIFY(!q->Active());
    // With all three values it opens: Springfield, AGE > 1 and FINO 003 match K3 only.
    OpenDataSet(*q, QStringLiteral("City;MinAge;Fino"),
                QVariantList{QStringLiteral("Springfield"), 1, QStringLiteral("ABC24FIR000003")});
    QCOMPARE(q->RecordCount(), 1);
}

// --- sort orders ----------------------------------------------------------------------

void TestDataSetRoutines::setQueryOrderBy_data() {
    // The current and the new order are compared without regard to case or blanks. The query is
    // reopened only when they differ.
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("reopened");
    QTest::addColumn<QString>("firstFino");
    QTest::newRow("the same order in other letters and blanks") << "  fino "
                                                                << "FINO" << false << "ABC24FIR000001";
    QTest::newRow("blanks inside the list") << "FINO , AGE"
                                            << "fino,age" << false << "ABC24FIR000001";
    QTest::newRow("another direction") << "fino"
                                       << "FINO DESC" << true << "ABC24FIR000004";
    QTest::newRow("another field") << "FINO"
                                   << "AGE" << true << "ABC24FIR000004";
}

// The query stands on record 4 before SetQueryOrderBy is called. If it is left alone it must still
// be there, and if it is reopened it must be on the first record of the new order.
void TestDataSetRoutines::setQueryOrderBy() {
    QFETCH(QString, current);
    QFETCH(QString, order);
    QFETCH(bool, reopened);
    QFETCH(QString, firstFino);
    auto q = Query(QStringLiteral("SELECT *\nFROM REPORT\nORDER BY ") + current, "qryList");
    q->Open();
    q->Last();
    TScriptedPrompts prompts;
    TOpenLog log;
    log.Attach(*q, &prompts);
    SetQueryOrderBy(*q, order);
    QVERIFY(q->Active());
    // An unchanged order causes no close or open at all.
    QCOMPARE(log.opens, reopened ? 1 : 0);
    QCOMPARE(log.closes, reopened ? 1 : 0);
    QCOMPARE(prompts.BusyDepth(), 0);
    if (reopened) {
        QCOMPARE(log.busyDuringOpen, 1);
        QCOMPARE(q->GetOrderBy(), order);
        // FINO DESC and AGE both put FINO 004 first: K4 is the last FINO and also the youngest at
        // 20.
        QCOMPARE(q->FieldByName(QStringLiteral("FINO")).AsString(), firstFino);
    } else {
        // Left alone: the text and the position are unchanged.
        QCOMPARE(q->GetOrderBy(), current.trimmed());
        QCOMPARE(q->RecNo(), 4);
    }
}

// SetDataSetsOrderBy rewrites the order of every query it is given but reopens only those already
// open. A closed query keeps the new text for its next open.
void TestDataSetRoutines::setDataSetsOrderByLeavesClosedQueriesClosed() {
    auto open = Query(QStringLiteral("SELECT * FROM REPORT ORDER BY FINO"), "qryOpen");
    auto closed = Query(QStringLiteral("SELECT * FROM REPORT ORDER BY FINO"), "qryClosed");
    open->Open();
    SetDataSetsOrderBy({open.get(), closed.get()}, QStringLiteral("AGE DESC"));
    QVERIFY(open->Active());
    QVERIFY(!closed->Active());
    QCOMPARE(closed->GetOrderBy(), QStringLiteral("AGE DESC"));
    QCOMPARE(Column(*open, QStringLiteral("AGE")), (QStringList{"50", "40", "30", "20"}));
}

// SetTableOrderFields stores the new order on the table and reopens it once, under the hourglass.
void TestDataSetRoutines::setTableOrderFields() {
    TVhMSTable table;
    table.setObjectName(QStringLiteral("tblReport"));
    table.SetConnection(db.get());
    table.SetTableName(QStringLiteral("REPORT"));
    table.SetOrderFields(QStringLiteral("AGE"));
    table.Open();
    QCOMPARE(Column(table, QStringLiteral("AGE")), (QStringList{"20", "30", "40", "50"}));
    TScriptedPrompts prompts;
    TOpenLog log;
    log.Attach(table, &prompts);
    SetTableOrderFields(table, QStringLiteral("CITY, AGE DESC"));
    QCOMPARE(table.OrderFields(), QStringLiteral("CITY, AGE DESC"));
    QCOMPARE(log.opens, 1);
    QCOMPARE(log.busyDuringOpen, 1);
    // CITY then AGE DESC gives Shelbyville K2 first, then the Springfield rows aged 50, 30 and 20.
    QCOMPARE(Column(table, QStringLiteral("FINO")),
             (QStringList{"ABC24FIR000002", "ABC24FIR000003", "ABC24FIR000001", "ABC24FIR000004"}));
}

// --- ReopenDataSet ----------------------------------------------------------------------

void TestDataSetRoutines::reopenDataSet_data() {
    // Before ReopenDataSet every row inserts K0, FINO 000, which sorts first by FINO.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("onKey");     // record to stand on before
    QTest::addColumn<QString>("deleteKey"); // deleted on the server meanwhile
    QTest::addColumn<QString>("statement"); // new statement, or empty
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("expectedFino"); // FINO of the record afterwards; empty when closed
    const QString all = QStringLiteral("SELECT * FROM REPORT ORDER BY FINO");
    QTest::newRow("returns to the record") << all << "K3"
                                           << ""
                                           << "" << true << "ABC24FIR000003";
    QTest::newRow("sees rows added meanwhile, stays on the record") << all << "K2"
                                                                    << ""
                                                                    << "" << true << "ABC24FIR000002";
    // The record it stood on is gone, so the data set lands on the first record, the new K0.
    QTest::newRow("the record is gone: the first record") << all << "K3"
                                                          << "K3"
                                                          << "" << true << "ABC24FIR000000";
    QTest::newRow("a new statement, the record still in it")
        << all << "K3"
        << ""
        << "SELECT * FROM REPORT WHERE CITY = 'Springfield' ORDER BY FINO DESC" << true << "ABC24FIR000003";
    // K2 is not a Springfield row, so it lands on the first row of the new descending order, FINO
    // 004.
    QTest::newRow("a new statement without the record")
        << all << "K2"
        << ""
        << "SELECT * FROM REPORT WHERE CITY = 'Springfield' ORDER BY FINO DESC" << true << "ABC24FIR000004";
    // The new statement is still stored on a closed data set, but the data set is not opened.
    QTest::newRow("a closed data set stays closed") << all << ""
                                                    << ""
                                                    << "SELECT * FROM REPORT WHERE AGE > 100" << false << "";
    // Without a UNIQUEKEY column the record can't be found again, so the data set lands on the
    // first record.
    QTest::newRow("without UNIQUEKEY: the first record") << "SELECT FINO, CITY FROM REPORT ORDER BY FINO"
                                                         << "K3"
                                                         << ""
                                                         << "" << true << "ABC24FIR000000";
}

// ReopenDataSet is expected to show rows added meanwhile, go back to the record it stood on by its
// UNIQUEKEY, and fall back to the first record.
void TestDataSetRoutines::reopenDataSet() {
    QFETCH(QString, sql);
    QFETCH(QString, onKey);
    QFETCH(QString, deleteKey);
    QFETCH(QString, statement);
    QFETCH(bool, open);
    QFETCH(QString, expectedFino);
    auto q = Query(sql, "qryList");
    if (open) {
        q->Open();
        // FindField returns nullptr when the column is absent. The data set then stands on its
        // last record, so landing on the first is a real change.
        if (q->FindField(QStringLiteral("UNIQUEKEY")))
            QVERIFY(q->Locate(QStringLiteral("UNIQUEKEY"), onKey));
        else
            q->Last();
    }
    if (!deleteKey.isEmpty())
        raw->Exec(QStringLiteral("DELETE FROM REPORT WHERE UNIQUEKEY = :K"), {{"K", deleteKey}});
    raw->Exec(QStringLiteral("INSERT INTO REPORT (FINO, CITY, AGE, UNIQUEKEY) "
                             "VALUES ('ABC24FIR000000', 'Springfield', 60, 'K0')"));
    TScriptedPrompts prompts;
    TOpenLog log;
    log.Attach(*q, &prompts);
    // An empty statement keeps the current SQL text.
    ReopenDataSet(*q, statement);
    QCOMPARE(prompts.BusyDepth(), 0);
    if (!statement.isEmpty())
        QCOMPARE(q->SQLText(), statement);
    QCOMPARE(q->Active(), open);
    // A closed data set isn't opened, so the log sees no open.
    QCOMPARE(log.opens, open ? 1 : 0);
    if (!open)
        return;
    QCOMPARE(log.busyDuringOpen, 1);
    QCOMPARE(q->FieldByName(QStringLiteral("FINO")).AsString(), expectedFino);
    // Reopened: the row added meanwhile is there.
    QVERIFY(q->Locate(QStringLiteral("FINO"), QStringLiteral("ABC24FIR000000")));
}

void TestDataSetRoutines::reopenWithAStatementNeedsAQuery() {
    TVhMSTable table;
    table.setObjectName(QStringLiteral("tblCodes"));
    table.SetConnection(db.get());
    table.SetTableName(QStringLiteral("CODES"));
    table.Open();
    table.Last();
    // Without a statement a table is reopened on its record.
    ReopenDataSet(table);
    QVERIFY(table.Active());
    // CODES has no UNIQUEKEY column, so the reopened table stands on record 1, not on the last
    // one.
    QCOMPARE(table.RecNo(), 1); // no UNIQUEKEY column: the first record
    // Passing a statement to a table raises, since only a query takes SQL text.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ReopenDataSet(table, QStringLiteral("SELECT * FROM REPORT")));
}

void TestDataSetRoutines::showTimedMessage() {
    TScriptedPrompts prompts;
    // ShowTimedMessage takes no prompts argument. The call is expected to reach the
    // TScriptedPrompts created above, which records it as one timed notice.
    ShowTimedMessage(QStringLiteral("Login"), QStringLiteral("Your account is disabled."), 5);
    QCOMPARE(prompts.Records().size(), 1);
    const TScriptedPrompts::Record& r = prompts.Records().first();
    QCOMPARE(r.kind, TScriptedPrompts::Kind::Timed);
    QCOMPARE(r.caption, QStringLiteral("Login"));
    QCOMPARE(r.text, QStringLiteral("Your account is disabled."));
    QCOMPARE(r.seconds, 5);
}

QTEST_GUILESS_MAIN(TestDataSetRoutines)
#include "tst_datasetroutines.moc"
