// The transaction log on a real FI_LOG table: writing through an open handle,
// through closed queries and tables, the one moment of a row, failures that
// are reported and swallowed, and the pending-event record.
#include "core/utClock.h"
#include "core/utScriptedPrompts.h"
#include "core/utUniqueKey.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "db/VhSchema.h"
#include "db/utTransLog.h"
#include "support/tsBackend.h"

#include <QtTest>

namespace {
// The one message any failed write shows; tests compare the prompt text to it exactly, so
// rewording the message in WriteTransLog makes these comparisons fail.
const QString kLogError =
    QStringLiteral("Error updating transaction log, please contact your system administrator.");
// Shown first, before kLogError, when the data set handed to WriteTransLog is neither a query nor
// a table; unexpectedDataSetType expects exactly these two texts in that order.
const QString kUnexpected =
    QStringLiteral("Fatal error.  WriteTransLog() called with an unexpected data set type.");

// Fills every field so each column of a written row can be compared: KEY3 holds a single and a
// double quote, NOTE1 a carriage return inside quoted comma-separated text, and NOTE2 the output
// of TransLogQuote. A write that altered quotes or line breaks on the way to the table would show
// in the compared values.
TvhTransEvent SampleEvent() {
    TvhTransEvent e;
    e.sKEY1 = QStringLiteral("ABC24FIR000123");
    e.sKEY2 = QStringLiteral("MNI-77");
    e.sKEY3 = QStringLiteral("K3'\"");
    // Code 1, which writeThroughAnOpenHandle reads back from the EVENT column.
    e.vhEVENT = etUpdate;
    e.sEVENT_TABLE = QStringLiteral("FI");
    // The user and table fields are the ones Reset keeps, as resetClearsTheRecordValues checks.
    e.sUSER_ID = QStringLiteral("jdoe");
    e.sUSER_KEY = QStringLiteral("P1001");
    e.sNOTE1 = QStringLiteral("Lname,Fname,Mname\r\"Last Name\",\"First Name\",\"Middle Name\"");
    e.sNOTE2 = TransLogQuote(QStringLiteral("O'Brien")) + QLatin1Char(',') +
               TransLogQuote(QStringLiteral("Pat \"P\""));
    e.sNOTE3 = QStringLiteral("note three");
    return e;
}
} // namespace

// Two paths to the FI database: db is the TVhSQLDatabase every query and table under test is bound
// to, and raw is a separate connection used only to seed rows and count them.
class TestTransLog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void eventCodes();
    void resetClearsTheRecordValues();
    void transLogQuote_data();
    void transLogQuote();

    void writeThroughAnOpenHandle();
    void writeThroughAClosedQuery();
    void writeThroughAClosedTable();
    void theCopyFetchesNoRows();
    void rowsOfOneSecondShareTheMomentNotTheKey();
    void eventNoneIsWrittenAsIs();
    void failuresAreReportedAndSwallowed_data();
    void failuresAreReportedAndSwallowed();
    void unexpectedDataSetType();

private:
    // Builds the query on db without opening it, so each test chooses whether WriteTransLog gets
    // an open or a closed data set.
    std::unique_ptr<TVhMSQuery> Query(const QString& sql, const QString& name = QStringLiteral("qryLog"));
    // The rows of FI_LOG in the order written (by KEY1, then NOTE3).
    std::unique_ptr<TVhMSQuery> LogRows();
    // Counts through raw rather than db, so the count does not depend on the handle under test.
    int LogCount() { return raw->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI_LOG")).toInt(); }

    std::unique_ptr<TTestDatabases> dbs;
    std::unique_ptr<TVhConnection> raw;
    std::unique_ptr<TVhSQLDatabase> db;
};

// Runs once: schema, the extra table and the database component are shared by every test, and init
// only empties the two tables.
void TestTransLog::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    dbs = std::make_unique<TTestDatabases>(QStringList{QStringLiteral("FI")});
    raw = dbs->Connect(QStringLiteral("FI"));
    TVhSchema::Instance().CreateOrUpgrade(*raw, QStringLiteral("FI"));
    // A log table without NOTE3.
    raw->ExecNative(
        QStringLiteral("CREATE TABLE BAD_LOG (KEY1 VARCHAR(30), KEY2 VARCHAR(30), KEY3 VARCHAR(30), "
                       "EVENT_DATE TIMESTAMP, EVENT_TIME TIMESTAMP, EVENT_STAMP TIMESTAMP, EVENT SMALLINT, "
                       "EVENT_TABLE VARCHAR(30), USER_ID VARCHAR(30), USER_KEY VARCHAR(15), NOTE1 TEXT, "
                       "NOTE2 TEXT, UNIQUEKEY VARCHAR(22))"));
    // Only configured here, never opened; each query bound to it opens it as needed.
    db = std::make_unique<TVhSQLDatabase>();
    db->setObjectName(QStringLiteral("dbFI"));
    db->SetConnectString(dbs->ConnectionString(QStringLiteral("FI")));
}

// Released in reverse order of creation, so no connection outlives the TTestDatabases it came
// from.
void TestTransLog::cleanupTestCase() {
    db.reset();
    raw.reset();
    dbs.reset();
}

// Runs before each test and each data row, so LogCount and the BAD_LOG count start at 0 every
// time.
void TestTransLog::init() {
    raw->Exec(QStringLiteral("DELETE FROM FI_LOG"));
    raw->Exec(QStringLiteral("DELETE FROM BAD_LOG"));
}

// The name is set before the connection; tests that exercise WriteTransLog pass "qryTransLog",
// LogRows passes "qryCheck".
std::unique_ptr<TVhMSQuery> TestTransLog::Query(const QString& sql, const QString& name) {
    auto q = std::make_unique<TVhMSQuery>();
    q->setObjectName(name);
    q->SetConnection(db.get());
    q->SetSQLText(sql);
    return q;
}

// Ordered by KEY1 and then NOTE3, so two rows with equal KEY1
// (rowsOfOneSecondShareTheMomentNotTheKey) come back in the order their NOTE3 values "1" and "2"
// give.
std::unique_ptr<TVhMSQuery> TestTransLog::LogRows() {
    auto q = Query(QStringLiteral("SELECT * FROM FI_LOG ORDER BY KEY1, NOTE3"), QStringLiteral("qryCheck"));
    q->Open();
    return q;
}

// --- the event record -------------------------------------------------------------

void TestTransLog::eventCodes() {
    // The codes are what the log keeps.
    struct TCode {
        TvhTransEventType type;
        int code;
        const char* name;
    };
    // Every event type with the number the log stores for it and its name; the codes run without
    // gaps from 0 to 37.
    const TCode codes[] = {
        {etAdd, 0, "etAdd"},
        {etUpdate, 1, "etUpdate"},
        {etDelete, 2, "etDelete"},
        {etImport, 3, "etImport"},
        {etReimport, 4, "etReimport"},
        {etSent, 5, "etSent"},
        {etKeyChange, 6, "etKeyChange"},
        {etCheckOut, 7, "etCheckOut"},
        {etCheckIn, 8, "etCheckIn"},
        {etApprove, 9, "etApprove"},
        {etUnapprove, 10, "etUnapprove"},
        {etUcrOverride, 11, "etUcrOverride"},
        {etUcrReview, 12, "etUcrReview"},
        {etFinish, 13, "etFinish"},
        {etUnfinish, 14, "etUnfinish"},
        {etAssign, 15, "etAssign"},
        {etStatusChange, 16, "etStatusChange"},
        {etPrint, 17, "etPrint"},
        {etPrintPreview, 18, "etPrintPreview"},
        {etView, 19, "etView"},
        {etSeal, 20, "etSeal"},
        {etExpunge, 21, "etExpunge"},
        {etMerge, 22, "etMerge"},
        {etExport, 23, "etExport"},
        {etLogIn, 24, "etLogIn"},
        {etLogOut, 25, "etLogOut"},
        {etReActivateCall, 26, "etReActivateCall"},
        {etEditCallTimes, 27, "etEditCallTimes"},
        {etEditCallNote, 28, "etEditCallNote"},
        {etDeleteCallNote, 29, "etDeleteCallNote"},
        {etEditTsdr, 30, "etEditTsdr"},
        {etDeleteTsdr, 31, "etDeleteTsdr"},
        {etDispositionChange, 32, "etDispositionChange"},
        {etUndoCheckOut, 33, "etUndoCheckOut"},
        {etCancel, 34, "etCancel"},
        {etReassign, 35, "etReassign"},
        {etArchive, 36, "etArchive"},
        {etUnarchive, 37, "etUnarchive"},
    };
    // Pins the table at 38 rows, so an event type added to the enum without a row here is caught.
    QCOMPARE(std::size(codes), size_t(38));
    for (const TCode& c : codes) {
        QCOMPARE(int(c.type), c.code);
        QCOMPARE(TransEventTypeName(c.type), QLatin1String(c.name));
    }
    // The "no event" value sits apart from the run at 255 and has no name.
    QCOMPARE(int(vhEventNone), 255);
    QCOMPARE(TransEventTypeName(vhEventNone), QString());
    // 38, one past the last code, is not an error for the name look-up: it gives an empty name
    // like vhEventNone.
    QCOMPARE(TransEventTypeName(TvhTransEventType(38)), QString());
    // One byte is enough for every code above, 255 included.
    QCOMPARE(sizeof(TvhTransEventType), size_t(1));
}

// A fresh record starts at vhEventNone and is not pending; after SampleEvent sets etUpdate it is,
// and Reset makes it not pending again.
void TestTransLog::resetClearsTheRecordValues() {
    TvhTransEvent e;
    QCOMPARE(e.vhEVENT, vhEventNone);
    QVERIFY(!e.IsPending());
    e = SampleEvent();
    QVERIFY(e.IsPending());
    e.Reset();
    QVERIFY(!e.IsPending());
    QCOMPARE(int(e.vhEVENT), 255);
    QVERIFY(e.sKEY2.isEmpty() && e.sKEY3.isEmpty());
    QVERIFY(e.sNOTE1.isEmpty() && e.sNOTE2.isEmpty() && e.sNOTE3.isEmpty());
    // What belongs to the table and the user stays.
    QCOMPARE(e.sKEY1, QStringLiteral("ABC24FIR000123"));
    QCOMPARE(e.sEVENT_TABLE, QStringLiteral("FI"));
    QCOMPARE(e.sUSER_ID, QStringLiteral("jdoe"));
    QCOMPARE(e.sUSER_KEY, QStringLiteral("P1001"));
}

// Each value is wrapped in double quotes and each double quote inside is doubled; single quotes
// and commas pass unchanged.
void TestTransLog::transLogQuote_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "Smith"
                           << "\"Smith\"";
    QTest::newRow("empty") << ""
                           << "\"\"";
    QTest::newRow("a quote inside") << "Pat \"P\" Smith"
                                    << "\"Pat \"\"P\"\" Smith\"";
    // Two quotes in: each doubles to two (4), plus the outer pair, gives 6 quotes.
    QTest::newRow("only quotes") << "\"\""
                                 << "\"\"\"\"\"\"";
    QTest::newRow("commas and single quotes stay") << "O'Brien, Jr."
                                                   << "\"O'Brien, Jr.\"";
}

void TestTransLog::transLogQuote() {
    QFETCH(QString, value);
    QFETCH(QString, quoted);
    QCOMPARE(TransLogQuote(value), quoted);
}

// --- writing ------------------------------------------------------------------------

void TestTransLog::writeThroughAnOpenHandle() {
    // Two rows already in the log; the handle's query selects none of them, which RecordCount 1
    // below shows against LogCount 3.
    raw->Exec(QStringLiteral("INSERT INTO FI_LOG (KEY1, EVENT, UNIQUEKEY) VALUES ('OLD1', 19, 'U1')"));
    raw->Exec(QStringLiteral("INSERT INTO FI_LOG (KEY1, EVENT, UNIQUEKEY) VALUES ('OLD2', 19, 'U2')"));
    // The fixed clock makes the written date, time and stamp columns equal to this moment exactly.
    const QDateTime now(QDate(2024, 5, 6), QTime(7, 8, 9));
    TFixedClock clock(now);
    // Records every prompt shown while it lives; an empty list means WriteTransLog reported
    // nothing.
    TScriptedPrompts prompts;
    // TOP 0 opens the handle with no rows, so the only row it ever holds is the one it appends.
    auto handle = Query(QStringLiteral("SELECT TOP 0 * FROM FI_LOG"), QStringLiteral("qryTransLog"));
    handle->Open();
    QVERIFY(handle->IsEmpty());
    const TvhTransEvent event = SampleEvent();
    WriteTransLog(*handle, event);
    QCOMPARE(prompts.Texts(), QStringList());
    // The handle stays open, in browse mode, holding only the row it wrote.
    QVERIFY(handle->Active());
    QCOMPARE(handle->State(), TVhDataSetState::Browse);
    // Only the appended row; OLD1 and OLD2 were never fetched into the handle.
    QCOMPARE(handle->RecordCount(), 1);
    QCOMPARE(LogCount(), 3);

    auto rows = LogRows();
    // Located by key because the two older rows are also in the result.
    QVERIFY(rows->Locate(QStringLiteral("KEY1"), event.sKEY1));
    QCOMPARE(rows->FieldByName("KEY2").AsString(), event.sKEY2);
    QCOMPARE(rows->FieldByName("KEY3").AsString(), event.sKEY3);
    QCOMPARE(rows->FieldByName("EVENT").AsInteger(), 1);
    QCOMPARE(rows->FieldByName("EVENT_TABLE").AsString(), QStringLiteral("FI"));
    QCOMPARE(rows->FieldByName("USER_ID").AsString(), QStringLiteral("jdoe"));
    QCOMPARE(rows->FieldByName("USER_KEY").AsString(), QStringLiteral("P1001"));
    QCOMPARE(rows->FieldByName("NOTE1").AsString(), event.sNOTE1);
    // NOTE2 is stored exactly as given, the quotes TransLogQuote doubled included.
    QCOMPARE(rows->FieldByName("NOTE2").AsString(), QStringLiteral("\"O'Brien\",\"Pat \"\"P\"\"\""));
    QCOMPARE(rows->FieldByName("NOTE3").AsString(), QStringLiteral("note three"));
    // All three time columns hold the full moment, date and time of day alike.
    QCOMPARE(rows->FieldByName("EVENT_DATE").AsDateTime(), now);
    QCOMPARE(rows->FieldByName("EVENT_TIME").AsDateTime(), now);
    QCOMPARE(rows->FieldByName("EVENT_STAMP").AsDateTime(), now);
    const QString key = rows->FieldByName("UNIQUEKEY").AsString();
    // Each of the 22 characters must come from UniqueKeyAlphabet.
    QCOMPARE(key.size(), 22);
    for (QChar c : key)
        QVERIFY(QByteArray(UniqueKeyAlphabet).contains(char(c.unicode())));
    // The event is not changed.
    QCOMPARE(event.sKEY1, SampleEvent().sKEY1);
    QCOMPARE(event.vhEVENT, etUpdate);

    // The handle serves the next write as well.
    TvhTransEvent view = event;
    view.vhEVENT = etView;
    view.sKEY1 = QStringLiteral("ABC24FIR000124");
    WriteTransLog(*handle, view);
    QCOMPARE(prompts.Texts(), QStringList());
    QCOMPARE(LogCount(), 4);
}

// A closed query is not opened itself: the row goes through a copy that carries the query's SQL,
// macro value and parameter, and the handle keeps its state and text.
void TestTransLog::writeThroughAClosedQuery() {
    TScriptedPrompts prompts;
    // Parameters and macros of the query are those of the copy too.
    auto handle =
        Query(QStringLiteral("SELECT *\nFROM &LogTable\nWHERE KEY1 = :Key"), QStringLiteral("qryTransLog"));
    // The macro names the log table and the parameter matches no row, so the copy can only insert.
    handle->MacroByName(QStringLiteral("LogTable")).Value = QStringLiteral("FI_LOG");
    handle->ParamByName(QStringLiteral("Key")).SetAsString(QStringLiteral("nothing"));
    int opens = 0;
    // Counts opens of the handle itself; 0 below shows WriteTransLog never opened it.
    handle->BeforeOpen = [&](TVhCustomDataSet&) { ++opens; };
    WriteTransLog(*handle, SampleEvent());
    QCOMPARE(prompts.Texts(), QStringList());
    QVERIFY(!handle->Active());
    QCOMPARE(opens, 0);
    // The copy's work does not leak back into the handle's SQL text.
    QCOMPARE(handle->SQLText(), QStringLiteral("SELECT *\nFROM &LogTable\nWHERE KEY1 = :Key"));
    QCOMPARE(LogCount(), 1);
    auto rows = LogRows();
    QCOMPARE(rows->FieldByName("KEY1").AsString(), QStringLiteral("ABC24FIR000123"));
    QCOMPARE(rows->FieldByName("NOTE3").AsString(), QStringLiteral("note three"));
}

// A closed table component gets the same treatment: the row is written, the table stays closed and
// the existing OLD1 row is untouched.
void TestTransLog::writeThroughAClosedTable() {
    TScriptedPrompts prompts;
    raw->Exec(QStringLiteral("INSERT INTO FI_LOG (KEY1, EVENT, UNIQUEKEY) VALUES ('OLD1', 19, 'U1')"));
    TVhMSTable table;
    table.setObjectName(QStringLiteral("tblLog"));
    table.SetConnection(db.get());
    table.SetTableName(QStringLiteral("FI_LOG"));
    table.SetOrderFields(QStringLiteral("KEY1"));
    WriteTransLog(table, SampleEvent());
    QCOMPARE(prompts.Texts(), QStringList());
    QVERIFY(!table.Active());
    QCOMPARE(LogCount(), 2);
    auto rows = LogRows();
    QVERIFY(rows->Locate(QStringLiteral("KEY1"), QStringLiteral("ABC24FIR000123")));
    QCOMPARE(rows->FieldByName("USER_ID").AsString(), QStringLiteral("jdoe"));
}

// Opening this handle fails on the OLD1 row, yet WriteTransLog writes without a prompt: the copy
// it writes through must fetch no existing row. In PostgreSQL EVENT - EVENT divides by zero; in
// SQLite abs of the smallest 64-bit integer raises an integer overflow.
void TestTransLog::theCopyFetchesNoRows() {
    // A column that fails for every row it is computed for: reading a row of
    // FI_LOG through this statement is an error.
    const QString boom = dbs->Backend() == TVhBackend::PostgreSQL
                             ? QStringLiteral("1 / (EVENT - EVENT)")
                             : QStringLiteral("abs(EVENT - EVENT - 9223372036854775807 - 1)");
    raw->Exec(QStringLiteral("INSERT INTO FI_LOG (KEY1, EVENT, UNIQUEKEY) VALUES ('OLD1', 19, 'U1')"));
    auto handle =
        Query(QStringLiteral("SELECT *, %1 AS BOOM\nFROM FI_LOG").arg(boom), QStringLiteral("qryTransLog"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, handle->Open());
    TScriptedPrompts prompts;
    WriteTransLog(*handle, SampleEvent());
    QCOMPARE(prompts.Texts(), QStringList());
    QVERIFY(!handle->Active());
    // OLD1 plus the newly written row.
    QCOMPARE(LogCount(), 2);
}

// Two writes in the same fixed second: the three time columns match, the unique keys do not. NOTE3
// tells the rows apart for LogRows' order.
void TestTransLog::rowsOfOneSecondShareTheMomentNotTheKey() {
    TScriptedPrompts prompts;
    const QDateTime now(QDate(2024, 12, 31), QTime(23, 59, 59));
    TFixedClock clock(now);
    auto handle = Query(QStringLiteral("SELECT TOP 0 * FROM FI_LOG"), QStringLiteral("qryTransLog"));
    handle->Open();
    TvhTransEvent e = SampleEvent();
    e.sNOTE3 = QStringLiteral("1");
    WriteTransLog(*handle, e);
    e.sNOTE3 = QStringLiteral("2");
    WriteTransLog(*handle, e);
    QCOMPARE(prompts.Texts(), QStringList());
    auto rows = LogRows();
    QCOMPARE(rows->RecordCount(), 2);
    QStringList keys;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        for (const char* column : {"EVENT_DATE", "EVENT_TIME", "EVENT_STAMP"})
            QCOMPARE(rows->FieldByName(QLatin1String(column)).AsDateTime(), now);
        keys << rows->FieldByName("UNIQUEKEY").AsString();
    }
    QCOMPARE(keys.size(), 2);
    QVERIFY(keys[0] != keys[1]);
}

// vhEventNone is not turned away or replaced: 255 lands in the EVENT column, here through a query
// that was never opened.
void TestTransLog::eventNoneIsWrittenAsIs() {
    TScriptedPrompts prompts;
    auto handle = Query(QStringLiteral("SELECT TOP 0 * FROM FI_LOG"), QStringLiteral("qryTransLog"));
    TvhTransEvent e = SampleEvent();
    e.vhEVENT = vhEventNone;
    WriteTransLog(*handle, e);
    QCOMPARE(prompts.Texts(), QStringList());
    QCOMPARE(LogRows()->FieldByName("EVENT").AsInteger(), 255);
}

// Each row makes the write fail in another way: a table without the NOTE3 column the event fills,
// a table that does not exist, or a macro left without a value. open says whether the handle is
// opened before the write.
void TestTransLog::failuresAreReportedAndSwallowed_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("open");
    QTest::newRow("open handle on a table without NOTE3") << "SELECT TOP 0 * FROM BAD_LOG" << true;
    QTest::newRow("closed query on a table without NOTE3") << "SELECT * FROM BAD_LOG" << false;
    QTest::newRow("closed query on a missing table") << "SELECT * FROM NO_SUCH_LOG" << false;
    QTest::newRow("closed query with a missing macro value") << "SELECT * FROM &Missing" << false;
}

// Whatever fails, WriteTransLog returns normally after exactly one prompt: kLogError as an error
// message with only an OK button.
void TestTransLog::failuresAreReportedAndSwallowed() {
    QFETCH(QString, sql);
    QFETCH(bool, open);
    TScriptedPrompts prompts;
    auto handle = Query(sql, QStringLiteral("qryTransLog"));
    if (open)
        handle->Open();
    WriteTransLog(*handle, SampleEvent()); // returns normally
    QCOMPARE(prompts.Records().size(), 1);
    const TScriptedPrompts::Record& r = prompts.Records().first();
    QCOMPARE(r.kind, TScriptedPrompts::Kind::Message);
    QCOMPARE(r.text, kLogError);
    QCOMPARE(r.type, TMsgDlgType::mtError);
    QCOMPARE(r.buttons, TMsgDlgButtons(mbOK));
    // The handle keeps the state it came in: open stays open, closed stays closed.
    QCOMPARE(handle->Active(), open);
    if (open) {
        // The row that failed is dropped; the handle is ready for the next one.
        QCOMPARE(handle->State(), TVhDataSetState::Browse);
        QVERIFY(handle->IsEmpty());
    }
    // Neither table gets a partial row: the columns BAD_LOG has are not written on their own.
    QCOMPARE(raw->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM BAD_LOG")).toInt(), 0);
    QCOMPARE(LogCount(), 0);
}

// A stored procedure is neither a query nor a table: two prompts, the second an error message, and
// nothing written.
void TestTransLog::unexpectedDataSetType() {
    TScriptedPrompts prompts;
    TVhMSStoredProc proc;
    proc.setObjectName(QStringLiteral("spLog"));
    proc.SetConnection(db.get());
    proc.SetStoredProcName(QStringLiteral("vhsp_WriteLog"));
    WriteTransLog(proc, SampleEvent());
    QCOMPARE(prompts.Texts(), (QStringList{kUnexpected, kLogError}));
    QCOMPARE(prompts.Records()[1].type, TMsgDlgType::mtError);
    QCOMPARE(LogCount(), 0);
}

QTEST_GUILESS_MAIN(TestTransLog)
#include "tst_translog.moc"
