// Record locks of the back end, through the data sets and the provider: two
// connections, two data sets on one connection, another process, a killed
// holder, stale holder rows, the lock message, and hostile holder values and
// lock names.
#include "core/utClock.h"
#include "core/utDateFormat.h"
#include "core/utErrors.h"
#include "db/VhMSAccess.h"
#include "db/VhRecordLockProviders.h"
#include "db/VhSQLDatabase.h"
#include "support/tsBackend.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {
// Ordering by UNIQUEKEY makes K1 the first record and K2 the next one, which the tests rely on
// when they call Edit, Next and First.
const QString kPersonSql = QStringLiteral("SELECT * FROM PERSON ORDER BY UNIQUEKEY");

// Installs a provider of the back end with a chosen identity for the life of
// the scope (locks taken in the scope must be released in it).
class TLockIdentityScope {
public:
    // SetVhLockProvider returns the provider it replaces, and that provider is kept so it can be
    // put back later.
    TLockIdentityScope(TVhBackend backend, const TVhLockIdentity& identity)
        : FBackend(backend), FPrevious(SetVhLockProvider(backend, VhNewLockProvider(backend, identity))) {}
    // Tests declare the scope before their data sets, so the data sets are destroyed first and
    // release their locks through this provider before it is replaced.
    ~TLockIdentityScope() { SetVhLockProvider(FBackend, FPrevious); }

private:
    TVhBackend FBackend;
    std::shared_ptr<IVhLockProvider> FPrevious;
};

// The order is computer, user and program, which the expected message in
// editIsRefusedWhileAnotherConnectionEdits shows as WS-A, alice and FIA.
TVhLockIdentity Alice() {
    return {QStringLiteral("WS-A"), QStringLiteral("alice"), QStringLiteral("FIA")};
}

// Returns an empty string when the user id has no passwd entry.
QString RealUserName() {
    const passwd* pw = getpwuid(getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// The buffer starts zeroed and gethostname gets one byte less, so the name stays terminated even
// if it is cut.
QString RealHostName() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return QString::fromLocal8Bit(host);
}

// Polls `condition` until it holds or `ms` have passed.
bool WaitFor(const std::function<bool()>& condition, int ms = 10000) {
    // The condition is checked before the first sleep, so a condition that already holds returns
    // at once. After that, it is polled every 10 ms.
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(10);
    }
    return true;
}
} // namespace

// Runs the record-lock tests against a live back end, PostgreSQL or SQLite. The connections raw
// and probe set up and check the state, and dbA and dbB act as two users. init reloads three
// PERSON and three ADDRESS records before each case, and cleanup fails the case if any lock or
// holder row remains.
class TestRecordLocks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void editIsRefusedWhileAnotherConnectionEdits();
    void twoDataSetsOnOneConnectionExcludeEachOther();
    void endingTheEditReleases_data();
    void endingTheEditReleases();
    void failedPostKeepsTheLockAndCancelReleasesIt();
    void insertNeverLocks();
    void deleteLocksOnlyForItsDuration();
    void lockNames_data();
    void lockNames();
    void hostileHolderValues_data();
    void hostileHolderValues();
    void holderRowNotWrittenKeepsNoLock();
    void closedSessionLosesItsLocks();
    void staleHolderRowIsReplaced_data();
    void staleHolderRowIsReplaced();
    void anotherProcessHoldsTheLock();
    void killedHolderLosesItsLock();

private:
    // Only PostgreSQL is named; every other back end is handled through the SQLite lock file.
    bool IsPostgres() const { return dbs->Backend() == TVhBackend::PostgreSQL; }
    // Returns an unopened data set over kPersonSql on the given connection, owned by the caller.
    std::unique_ptr<TVhMSQuery> Query(TVhSQLDatabase& db, const QString& name);
    // Whether a third session can take the lock of a record now (it gives it
    // back at once).
    bool CanLock(const QString& table, const QString& key);
    // Nothing is locked and no holder row is left.
    bool NoLocks();
    // Counts through the raw connection, so it sees committed rows from any session.
    int PersonCount() { return raw->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM PERSON")).toInt(); }
    // A holder row written straight into the lock store, as a program that is
    // gone would have left it.
    void PlantHolderRow(const QString& key, const QString& user, const QString& host, qint64 pid,
                        const QString& processStart);
    // Removes only the rows that PlantHolderRow marked with the program name 'gone'.
    void RemovePlantedRows();
    // Starts the helper program holding the lock of one PERSON record.
    bool StartHolder(QProcess& holder, const QString& key);
    // Waits for the helper's next line and reports whether it is exactly the expected one.
    bool ReadLine(QProcess& process, const QByteArray& expected);

    // Holds the test databases and gives their back end, connection strings and folder.
    std::unique_ptr<TTestDatabases> dbs;
    std::unique_ptr<TVhConnection> raw;   // set-up and checks
    std::unique_ptr<TVhConnection> probe; // a third session that tries locks
    std::unique_ptr<TVhSQLDatabase> dbA;  // the first user's connection
    std::unique_ptr<TVhSQLDatabase> dbB;  // the second user's connection
};

// raw and probe are separate sessions, so a lock that probe can take is free to every other
// session. The CHECK on AGE is what failedPostKeepsTheLockAndCancelReleasesIt breaks.
void TestRecordLocks::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    // The date format makes lock times appear as "3/5/2024" in the expected messages.
    SetShortDateFormat(QStringLiteral("M/d/yyyy"));
    dbs = std::make_unique<TTestDatabases>(QStringList{QStringLiteral("FI")});
    raw = dbs->Connect(QStringLiteral("FI"));
    probe = dbs->Connect(QStringLiteral("FI"));
    raw->ExecNative(QStringLiteral("CREATE TABLE PERSON (UNIQUEKEY VARCHAR(22) NOT NULL, NAME VARCHAR(20), "
                                   "AGE INTEGER CHECK (AGE IS NULL OR AGE >= 0))"));
    raw->ExecNative(
        QStringLiteral("CREATE TABLE ADDRESS (UNIQUEKEY VARCHAR(22) NOT NULL, STREET VARCHAR(30))"));
    // dbA and dbB connect through the connection string, each with its own session separate from
    // raw and probe.
    dbA = std::make_unique<TVhSQLDatabase>();
    dbA->setObjectName(QStringLiteral("dbA"));
    dbA->SetConnectString(dbs->ConnectionString(QStringLiteral("FI")));
    dbB = std::make_unique<TVhSQLDatabase>();
    dbB->setObjectName(QStringLiteral("dbB"));
    dbB->SetConnectString(dbs->ConnectionString(QStringLiteral("FI")));
}

void TestRecordLocks::cleanupTestCase() {
    // The user connections go first and the factory that made the connections goes last.
    dbA.reset();
    dbB.reset();
    probe.reset();
    raw.reset();
    dbs.reset();
}

void TestRecordLocks::init() {
    // Both tables are emptied and refilled, so every case starts with K1, K2 and K3 present in
    // PERSON and ADDRESS.
    raw->Exec(QStringLiteral("DELETE FROM PERSON"));
    raw->Exec(QStringLiteral("DELETE FROM ADDRESS"));
    for (const char* k : {"K1", "K2", "K3"}) {
        raw->Exec(QStringLiteral("INSERT INTO PERSON (UNIQUEKEY, NAME, AGE) VALUES (:K, :N, 30)"),
                  {{"K", k}, {"N", QStringLiteral("Name %1").arg(QLatin1String(k))}});
        raw->Exec(QStringLiteral("INSERT INTO ADDRESS (UNIQUEKEY, STREET) VALUES (:K, 'Main St')"),
                  {{"K", k}});
    }
}

void TestRecordLocks::cleanup() {
    // Every case gives back what it took.
    QVERIFY2(NoLocks(), "a lock or holder row was left behind");
}

// The name given to the data set is set as its object name.
std::unique_ptr<TVhMSQuery> TestRecordLocks::Query(TVhSQLDatabase& db, const QString& name) {
    auto q = std::make_unique<TVhMSQuery>();
    q->setObjectName(name);
    q->SetConnection(&db);
    q->SetSQLText(kPersonSql);
    return q;
}

// probe takes the lock and gives it back at once. A lock refusal means false; any other error
// propagates to the caller.
bool TestRecordLocks::CanLock(const QString& table, const QString& key) {
    IVhLockProvider& p = VhLockProvider(dbs->Backend());
    try {
        // The table and key are passed as given, so letter case and unusual characters reach the
        // provider unchanged.
        const QString name = p.Take(*probe, probe->DatabaseName(), table, key);
        p.Release(*probe, name);
        return true;
    } catch (const EVhDBLockError&) {
        return false;
    }
}

bool TestRecordLocks::NoLocks() {
    // On PostgreSQL, "no locks" means no granted advisory lock in this database and no row in the
    // holder table. to_regclass is null while that table has not been created yet.
    if (IsPostgres()) {
        const int advisory =
            raw
                ->ExecScalar(QStringLiteral(
                    "SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND granted AND "
                    "database = (SELECT oid FROM pg_database WHERE datname = current_database())"))
                .toInt();
        const bool table =
            raw->ExecScalar(QStringLiteral("SELECT to_regclass('public.vh_record_locks') IS NOT NULL"))
                .toBool();
        const int rows =
            table ? raw->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM public.vh_record_locks")).toInt()
                  : 0;
        return advisory == 0 && rows == 0;
    }
    // On SQLite, the locks live in a separate file in the databases' folder. A missing file means
    // no lock was ever taken.
    const QString file = VhSqliteLockFileName(dbs->Folder());
    if (!QFileInfo::exists(file))
        return true;
    auto locks = TVhConnection::Open(QStringLiteral("Provider=SQLite;Data Source=") + file);
    return locks->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM RecordLocks")).toInt() == 0;
}

void TestRecordLocks::PlantHolderRow(const QString& key, const QString& user, const QString& host, qint64 pid,
                                     const QString& processStart) {
    // Taking and releasing a lock creates the lock store, so the insert below has a table to write
    // to.
    QVERIFY(CanLock(QStringLiteral("PERSON"), key)); // makes the lock store
    // Uses the same name the provider computes, so the planted row sits exactly where a real lock
    // of this record would.
    const QString name = VhRecordLockName(QStringLiteral("FI"), QStringLiteral("PERSON"), key);
    // A fixed past time for the planted row.
    const QDateTime when(QDate(2020, 1, 2), QTime(3, 4, 5));
    if (IsPostgres()) {
        // The row has no advisory lock behind it. The program name 'gone' marks it so that
        // RemovePlantedRows can find it.
        raw->Exec(
            QStringLiteral("INSERT INTO public.vh_record_locks (lock_name, database_name, table_name, "
                           "unique_key, computer_name, user_name, program_name, time_locked, backend_pid) "
                           "VALUES (:N, 'FI', 'PERSON', :K, :H, :U, 'gone', :T, :P)"),
            {{"N", name}, {"K", key}, {"H", host}, {"U", user}, {"T", when}, {"P", pid}});
        return;
    }
    auto locks = TVhConnection::Open(QStringLiteral("Provider=SQLite;Data Source=") +
                                     VhSqliteLockFileName(dbs->Folder()));
    // SQLite stores the time as ISO text with milliseconds, and the host in both ComputerName and
    // HostName. The process id and start time decide whether the row is still live.
    locks->Exec(
        QStringLiteral("INSERT INTO RecordLocks (LockName, DatabaseName, TableName, UniqueKey, ComputerName, "
                       "UserName, ProgramName, TimeLocked, HostName, ProcessId, ProcessStart, Session) "
                       "VALUES (:N, 'FI', 'PERSON', :K, :H, :U, 'gone', :T, :H, :P, :S, 'vh_0')"),
        {{"N", name},
         {"K", key},
         {"H", host},
         {"U", user},
         {"T", when.toString(Qt::ISODateWithMs)},
         {"P", pid},
         {"S", processStart}});
}

void TestRecordLocks::RemovePlantedRows() {
    if (IsPostgres()) {
        // Only the planted rows are removed; rows that belong to real locks stay.
        raw->Exec(QStringLiteral("DELETE FROM public.vh_record_locks WHERE program_name = 'gone'"));
        return;
    }
    auto locks = TVhConnection::Open(QStringLiteral("Provider=SQLite;Data Source=") +
                                     VhSqliteLockFileName(dbs->Folder()));
    locks->Exec(QStringLiteral("DELETE FROM RecordLocks WHERE ProgramName = 'gone'"));
}

// The first complete line decides the result. Any other line is logged and counts as failure, as
// does the process ending, and the wait gives up after 30 seconds.
bool TestRecordLocks::ReadLine(QProcess& process, const QByteArray& expected) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000) {
        if (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line == expected)
                return true;
            qWarning("tst_lockholder: %s", line.constData());
            return false;
        }
        if (process.state() == QProcess::NotRunning)
            return false;
        // Waits at most 100 ms at a time, so the loop can check the process state between waits.
        process.waitForReadyRead(100);
    }
    return false;
}

bool TestRecordLocks::StartHolder(QProcess& holder, const QString& key) {
    // The helper's error output goes to the test's own output; only its standard output is read,
    // one line at a time.
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QStringLiteral(FI_LOCKHOLDER_PATH),
                 {dbs->ConnectionString(QStringLiteral("FI")), QStringLiteral("PERSON"), key});
    // Succeeds only once the helper has printed "LOCKED"; an "ERROR" line or an early exit makes
    // it fail.
    return holder.waitForStarted(10000) && ReadLine(holder, "LOCKED");
}

// --- two users ------------------------------------------------------------------

void TestRecordLocks::editIsRefusedWhileAnotherConnectionEdits() {
    // The fixed clock makes the holder's time known exactly, shown in the message as "2:07:09 PM".
    const QDateTime lockTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    TFixedClock clock(lockTime);
    // Both data sets use the scoped provider, so the holder that a's lock records is alice on
    // WS-A.
    TLockIdentityScope identity(dbs->Backend(), Alice());
    auto a = Query(*dbA, QStringLiteral("qryA"));
    auto b = Query(*dbB, QStringLiteral("qryB"));
    a->Open();
    b->Open();
    a->Edit(); // K1
    // A non-empty lock table name marks a data set that holds a lock.
    QVERIFY(!a->LockTableName().isEmpty());

    try {
        b->Edit();
        QFAIL("the second connection entered edit mode on a locked record");
    } catch (const EVhDBLockError& e) {
        QCOMPARE(e.Message(), QStringLiteral("The requested lock could not be granted.\r\n\r\n"
                                             "The record is already being edited.\r\n"
                                             "     User Name: alice\r\n"
                                             "     Computer Name: WS-A\r\n"
                                             "     Program Name: FIA\r\n"
                                             "     Time Locked: 3/5/2024 2:07:09 PM\r\n"
                                             "     Table Name: PERSON"));
        QCOMPARE(e.DatabaseName(), QStringLiteral("FI"));
        QCOMPARE(e.TableName(), QStringLiteral("PERSON"));
        QCOMPARE(e.UniqueKey(), QStringLiteral("K1"));
        QCOMPARE(e.ComputerName(), QStringLiteral("WS-A"));
        QCOMPARE(e.UserName(), QStringLiteral("alice"));
        QCOMPARE(e.ProgramName(), QStringLiteral("FIA"));
        QCOMPARE(e.TimeLocked(), lockTime);
        QVERIFY(e.IsExpected());
    }
    // The refused data set must stay in Browse and hold no lock name.
    QCOMPARE(b->State(), TVhDataSetState::Browse);
    QVERIFY(b->LockTableName().isEmpty());
    // Nor may the second one delete it.
    QVERIFY_THROWS_EXCEPTION(EVhDBLockError, b->Delete());
    // The refused delete left all three records in place.
    QCOMPARE(PersonCount(), 3);

    // Another record is free.
    b->Next();
    // Moves b to K2, which nobody holds.
    b->Edit();
    b->Cancel();

    // Once the first posts, the second edits - and sees the posted value.
    a->FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("Changed"));
    // Posting ends the edit and releases K1.
    a->Post();
    QVERIFY(a->LockTableName().isEmpty());
    b->First();
    // b was opened before the post, so the next line checks that entering edit shows the posted
    // value.
    b->Edit();
    QCOMPARE(b->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Changed"));
    // Now b holds K1, so a is refused in the same way.
    QVERIFY_THROWS_EXCEPTION(EVhDBLockError, a->Edit());
    b->Cancel();
    // b's cancel released K1, so a can take it again.
    a->Edit();
    a->Cancel();
}

// Locks belong to data sets and not to sessions: two data sets on one connection still exclude
// each other.
void TestRecordLocks::twoDataSetsOnOneConnectionExcludeEachOther() {
    auto a1 = Query(*dbA, QStringLiteral("qryA1"));
    auto a2 = Query(*dbA, QStringLiteral("qryA2"));
    a1->Open();
    a2->Open();
    a1->Edit();
    QVERIFY_THROWS_EXCEPTION(EVhDBLockError, a2->Edit());
    QCOMPARE(a2->State(), TVhDataSetState::Browse);
    // The refused data set holds nothing, so the first one's lock is intact.
    QVERIFY(!CanLock(QStringLiteral("PERSON"), QStringLiteral("K1")));
    a1->Cancel();
    a2->Edit();
    // The exclusion works in both directions.
    QVERIFY_THROWS_EXCEPTION(EVhDBLockError, a1->Edit());
    a2->Cancel();
    // After both cancels, K1 is free again.
    QVERIFY(CanLock(QStringLiteral("PERSON"), QStringLiteral("K1")));
}

void TestRecordLocks::endingTheEditReleases_data() {
    // Each row names one way of ending the edit of K1.
    QTest::addColumn<QString>("ending");
    QTest::newRow("post") << "post";
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("close") << "close";
    QTest::newRow("moving off an unmodified edit") << "next";
    QTest::newRow("moving off a modified edit posts it") << "modify, next";
    QTest::newRow("destroying the data set") << "destroy";
}

// Whatever the way the edit ends, K1 must afterwards be lockable from probe.
void TestRecordLocks::endingTheEditReleases() {
    QFETCH(QString, ending);
    auto a = Query(*dbA, QStringLiteral("qryA"));
    a->Open();
    a->Edit();
    QVERIFY(!CanLock(QStringLiteral("PERSON"), QStringLiteral("K1")));
    if (ending == QLatin1String("post")) {
        a->FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("Posted"));
        a->Post();
    } else if (ending == QLatin1String("cancel")) {
        a->Cancel();
    } else if (ending == QLatin1String("close")) {
        a->Close();
    } else if (ending == QLatin1String("next")) {
        a->Next();
    } else if (ending == QLatin1String("modify, next")) {
        a->FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("Posted"));
        a->Next();
    } else {
        // Destroying the data set while it is in edit mode must release the lock too.
        a.reset();
    }
    QVERIFY(CanLock(QStringLiteral("PERSON"), QStringLiteral("K1")));
}

void TestRecordLocks::failedPostKeepsTheLockAndCancelReleasesIt() {
    auto a = Query(*dbA, QStringLiteral("qryA"));
    a->Open();
    a->Edit();
    a->FieldByName(QStringLiteral("AGE")).SetAsInteger(-5); // breaks the CHECK constraint
    // The server rejects the post, and the data set stays in edit mode.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, a->Post());
    QCOMPARE(a->State(), TVhDataSetState::Edit);
    // A failed post keeps the lock, so the user can correct the value and post again.
    QVERIFY(!CanLock(QStringLiteral("PERSON"), QStringLiteral("K1")));
    auto b = Query(*dbB, QStringLiteral("qryB"));
    b->Open();
    QVERIFY_THROWS_EXCEPTION(EVhDBLockError, b->Edit());
    // Cancel is what gives back a lock that a failed post kept.
    a->Cancel();
    QVERIFY(CanLock(QStringLiteral("PERSON"), QStringLiteral("K1")));
    b->Edit();
    b->Cancel();
}

void TestRecordLocks::insertNeverLocks() {
    auto a = Query(*dbA, QStringLiteral("qryA"));
    a->Open();
    // Appending a new record takes no lock, either before or after the post.
    a->Append();
    a->FieldByName(QStringLiteral("UNIQUEKEY")).SetAsString(QStringLiteral("K9"));
    a->FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("New"));
    QVERIFY(NoLocks());
    a->Post();
    QVERIFY(NoLocks());
    QVERIFY(CanLock(QStringLiteral("PERSON"), QStringLiteral("K9")));
    // An insert that is cancelled leaves no trace: the count of 4 is K1 to K3 plus K9.
    a->Insert();
    a->Cancel();
    QVERIFY(NoLocks());
    QCOMPARE(PersonCount(), 4);
}

void TestRecordLocks::deleteLocksOnlyForItsDuration() {
    auto a = Query(*dbA, QStringLiteral("qryA"));
    a->Open();
    int deletes = 0;
    bool freeDuringDelete = true;
    // The handler runs while the delete holds the record's lock, so the probe inside it is
    // refused. The counter proves the handler ran once.
    a->BeforeDelete = [&](TVhCustomDataSet&) {
        ++deletes;
        freeDuringDelete = CanLock(QStringLiteral("PERSON"), QStringLiteral("K1"));
    };
    QVERIFY(NoLocks());
    a->Delete();
    QCOMPARE(deletes, 1);
    QVERIFY(!freeDuringDelete);
    QCOMPARE(PersonCount(), 2);
    QVERIFY(NoLocks());

    // A delete that fails gives its lock back as well.
    a->BeforeDelete = [](TVhCustomDataSet&) { throw Exception(QStringLiteral("refused")); };
    QVERIFY_THROWS_EXCEPTION(Exception, a->Delete());
    QCOMPARE(PersonCount(), 2);
    QVERIFY(NoLocks());
}

// --- lock names and holder values -----------------------------------------------

void TestRecordLocks::lockNames_data() {
    // Locks on (tableA, keyA) and (tableB, keyB) must exclude each other exactly when "excluded"
    // is set.
    QTest::addColumn<QString>("tableA");
    QTest::addColumn<QString>("keyA");
    QTest::addColumn<QString>("tableB");
    QTest::addColumn<QString>("keyB");
    QTest::addColumn<bool>("excluded");
    const QString p = QStringLiteral("PERSON");
    // Keys of 23 characters that differ only in the last one. They would clash if the names were
    // cut to 22 characters.
    const QString long22 = QString(22, QLatin1Char('A'));
    QTest::newRow("the same record") << p << "K1" << p << "K1" << true;
    QTest::newRow("the same key in two tables") << p << "K1"
                                                << "ADDRESS"
                                                << "K1" << false;
    // Table names that differ only in letter case share one lock, while keys that differ in case
    // do not.
    QTest::newRow("table names ignore letter case") << p << "K1"
                                                    << "person"
                                                    << "K1" << true;
    QTest::newRow("unique keys keep letter case") << p << "k1" << p << "K1" << false;
    QTest::newRow("long keys are kept whole") << p << long22 + "1" << p << long22 + "2" << false;
    QTest::newRow("the same long key") << p << long22 + "1" << p << long22 + "1" << true;
    // Each key is checked against itself, which must exclude, and against K1, which must not.
    const QStringList hostile = {"K'1",
                                 "K''1",
                                 "K]1",
                                 "K]]1",
                                 "K[1",
                                 "K\"1",
                                 "K1'; DROP TABLE PERSON; --",
                                 "K1\"); DELETE FROM PERSON; --",
                                 "K:Key",
                                 "K?1",
                                 "K%_*1",
                                 "K\\1",
                                 "K\u00e41",
                                 "K\t1",
                                 "K 1 "};
    for (const QString& key : hostile) {
        QTest::addRow("hostile key %s", qPrintable(key)) << p << key << p << key << true;
        QTest::addRow("hostile key %s against K1", qPrintable(key)) << p << key << p << "K1" << false;
    }
    // Table names with quotes and ']' that differ only in case still share one lock.
    QTest::newRow("hostile table name") << "PER]SON'\""
                                        << "K1"
                                        << "per]son'\""
                                        << "K1" << true;
    QTest::newRow("hostile table name against the plain one") << "PER]SON'\""
                                                              << "K1" << p << "K1" << false;
}

// The lock is taken straight through the provider on dbA's session, and probe, a third session,
// tests the other name.
void TestRecordLocks::lockNames() {
    QFETCH(QString, tableA);
    QFETCH(QString, keyA);
    QFETCH(QString, tableB);
    QFETCH(QString, keyB);
    QFETCH(bool, excluded);
    IVhLockProvider& provider = VhLockProvider(dbs->Backend());
    TVhConnection& a = dbA->Connection();
    const QString name = provider.Take(a, a.DatabaseName(), tableA, keyA);
    QCOMPARE(CanLock(tableB, keyB), !excluded);
    // The holder's own lock is still held.
    QVERIFY(!CanLock(tableA, keyA));
    provider.Release(a, name);
    QVERIFY(CanLock(tableA, keyA));
    // None of the table or key text reached the PERSON table as a statement.
    QCOMPARE(PersonCount(), 3);
}

void TestRecordLocks::hostileHolderValues_data() {
    QTest::addColumn<QString>("computer");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("shownComputer");
    QTest::addColumn<QString>("shownUser");
    QTest::addColumn<QString>("shownProgram");
    // l40 is 40 characters long.
    const QString longName = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD"); // 40 characters
    QTest::newRow("single quotes") << "WS'1"
                                   << "o'brien"
                                   << "F'I''"
                                   << "WS'1"
                                   << "o'brien"
                                   << "F'I''";
    QTest::newRow("double quotes and brackets") << "WS\"1]"
                                                << "[user]]"
                                                << "\"FI\"["
                                                << "WS\"1]"
                                                << "[user]]"
                                                << "\"FI\"[";
    QTest::newRow("statement text") << "x'); DROP TABLE PERSON; --"
                                    << "x\"); DELETE FROM PERSON; --"
                                    << "x]); DROP TABLE PERSON; --"
                                    << "x'); DROP TABLE PERSON; --"
                                    << "x\"); DELETE FROM PERSON; --"
                                    << "x]); DROP TABLE PERSON; --";
    // The user name is 41 characters long, and the cut to 30 drops its trailing quote.
    QTest::newRow("cut to 30 characters") << longName << longName + "'" << longName << longName.left(30)
                                          << longName.left(30) << longName.left(30);
    QTest::newRow("placeholders and escapes") << "WS:Key"
                                              << "u?s%e_r\\"
                                              << "?"
                                              << "WS:Key"
                                              << "u?s%e_r\\"
                                              << "?";
    QTest::newRow("letters beyond ASCII") << "W\u00f6rk"
                                          << "J\u00fcrgen"
                                          << "FI\u2014\u03a9"
                                          << "W\u00f6rk"
                                          << "J\u00fcrgen"
                                          << "FI\u2014\u03a9";
}

void TestRecordLocks::hostileHolderValues() {
    QFETCH(QString, computer);
    QFETCH(QString, user);
    QFETCH(QString, program);
    QFETCH(QString, shownComputer);
    QFETCH(QString, shownUser);
    QFETCH(QString, shownProgram);
    // The identity applies to both data sets, so the refusal reports the values that a's lock
    // stored.
    TLockIdentityScope identity(dbs->Backend(), {computer, user, program});
    auto a = Query(*dbA, QStringLiteral("qryA"));
    auto b = Query(*dbB, QStringLiteral("qryB"));
    a->Open();
    b->Open();
    a->Edit();
    try {
        b->Edit();
        QFAIL("not refused");
    } catch (const EVhDBLockError& e) {
        QCOMPARE(e.ComputerName(), shownComputer);
        QCOMPARE(e.UserName(), shownUser);
        QCOMPARE(e.ProgramName(), shownProgram);
        // The "\r\n" on both sides checks that each value fills its whole line in the message.
        QVERIFY(e.Message().contains(QStringLiteral("\r\n     User Name: ") + shownUser +
                                     QStringLiteral("\r\n")));
        QVERIFY(e.Message().contains(QStringLiteral("\r\n     Computer Name: ") + shownComputer +
                                     QStringLiteral("\r\n")));
    }
    a->Cancel();
    QCOMPARE(PersonCount(), 3);
}

// The holder row cannot be written (a trigger refuses it): the edit fails
// with the database's error and nothing stays locked - on PostgreSQL the
// advisory lock, taken in the same statement, is given back.
void TestRecordLocks::holderRowNotWrittenKeepsNoLock() {
    auto a = Query(*dbA, QStringLiteral("qryA"));
    a->Open();
    a->Edit(); // the lock store and the session's statements are ready
    a->Cancel();
    std::unique_ptr<TVhConnection> locks;
    // The trigger function lives in raw's temporary schema, while the trigger is on the shared
    // holder table, so every session's insert is refused.
    if (IsPostgres()) {
        raw->ExecNative(QStringLiteral(
            "CREATE FUNCTION pg_temp.no_holder() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE "
            "EXCEPTION 'no holder rows today'; END $$"));
        raw->ExecNative(QStringLiteral("CREATE TRIGGER no_holder BEFORE INSERT ON public.vh_record_locks FOR "
                                       "EACH ROW EXECUTE FUNCTION pg_temp.no_holder()"));
    } else {
        // SQLite keeps the lock store in its own file, so the trigger is created on a separate
        // connection that stays open until the trigger is dropped.
        locks = TVhConnection::Open(QStringLiteral("Provider=SQLite;Data Source=") +
                                    VhSqliteLockFileName(dbs->Folder()));
        locks->ExecNative(QStringLiteral("CREATE TRIGGER no_holder BEFORE INSERT ON RecordLocks BEGIN SELECT "
                                         "RAISE(ABORT, 'no holder rows today'); END"));
    }
    bool refused = false;
    // The lock-error clause comes first, so that a lock refusal fails the test instead of being
    // counted as the database's error.
    try {
        a->Edit();
    } catch (const EVhDBLockError&) {
        QFAIL("a lock error, where the database's error was expected");
    } catch (const EDatabaseError&) {
        refused = true;
    }
    // The trigger is dropped before the checks, so a failing check cannot leave it refusing later
    // cases.
    if (IsPostgres())
        raw->ExecNative(QStringLiteral("DROP TRIGGER no_holder ON public.vh_record_locks"));
    else
        locks->ExecNative(QStringLiteral("DROP TRIGGER no_holder"));
    QVERIFY(refused);
    QCOMPARE(a->State(), TVhDataSetState::Browse);
    QVERIFY(NoLocks());
    // The refused edit left the record free, and it can be locked once the trigger is gone.
    QVERIFY(CanLock(QStringLiteral("PERSON"), a->FieldByName(QStringLiteral("UNIQUEKEY")).AsString()));
    a->Edit();
    QVERIFY(!CanLock(QStringLiteral("PERSON"), a->FieldByName(QStringLiteral("UNIQUEKEY")).AsString()));
    a->Cancel();
}

// --- sessions that end ------------------------------------------------------------

void TestRecordLocks::closedSessionLosesItsLocks() {
    // A session of its own, so that closing it ends only that session's locks.
    auto c = dbs->Connect(QStringLiteral("FI"));
    VhLockProvider(dbs->Backend())
        .Take(*c, c->DatabaseName(), QStringLiteral("PERSON"), QStringLiteral("K2"));
    QVERIFY(!CanLock(QStringLiteral("PERSON"), QStringLiteral("K2")));
    c.reset(); // the session ends without a release
    // The server may need a moment to notice that the session has ended, so probe retries until
    // the lock is free.
    QVERIFY(WaitFor([&] { return CanLock(QStringLiteral("PERSON"), QStringLiteral("K2")); }));
}

void TestRecordLocks::staleHolderRowIsReplaced_data() {
    // The pid, host and recorded process start of a planted holder row, and whether it should
    // count as stale.
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("processStart");
    QTest::addColumn<bool>("stale");
    // On PostgreSQL, a row counts as stale when no session holds its advisory lock; the planted
    // row has none.
    if (TestBackend() == TVhBackend::PostgreSQL) {
        // No session holds the advisory lock of the row.
        QTest::newRow("holder row of a closed session")
            << qint64(999999) << RealHostName() << QStringLiteral("") << true;
        return;
    }
    QProcess done;
    done.start(QStringLiteral("/bin/true"));
    done.waitForFinished();
    const qint64 gonePid = done.processId();
    QTest::newRow("its process has ended") << gonePid << RealHostName() << QStringLiteral("x/1") << true;
    // The parent process is running, but its recorded start time differs, so the id now names
    // another process and the row is stale.
    QTest::newRow("its process id now names another process")
        << qint64(getppid()) << RealHostName() << QStringLiteral("another-boot/1") << true;
    // Without a recorded start time only the process id counts.
    QTest::newRow("its process is running")
        << qint64(getppid()) << RealHostName() << QStringLiteral("") << false;
    // Rows left by another host are never judged, because its processes cannot be seen from here.
    QTest::newRow("another computer's lock is kept")
        << gonePid << QStringLiteral("other-host") << QStringLiteral("x/1") << false;
}

void TestRecordLocks::staleHolderRowIsReplaced() {
    QFETCH(qint64, pid);
    QFETCH(QString, host);
    QFETCH(QString, processStart);
    QFETCH(bool, stale);
    // The planted holder is named "ghost", so a refusal shows whether the planted row or a real
    // lock answered.
    PlantHolderRow(QStringLiteral("K3"), QStringLiteral("ghost"), host, pid, processStart);
    TLockIdentityScope identity(dbs->Backend(), Alice());
    auto a = Query(*dbA, QStringLiteral("qryA"));
    a->Open();
    QVERIFY(a->Locate(QStringLiteral("UNIQUEKEY"), QStringLiteral("K3")));
    if (!stale) {
        try {
            a->Edit();
            QFAIL("a live holder's lock was taken over");
        } catch (const EVhDBLockError& e) {
            QCOMPARE(e.UserName(), QStringLiteral("ghost"));
        }
        // A live planted row would otherwise fail cleanup's check for leftover holder rows.
        RemovePlantedRows();
        return;
    }
    // A stale row is replaced, so the edit takes the lock.
    a->Edit();
    auto b = Query(*dbB, QStringLiteral("qryB"));
    b->Open();
    QVERIFY(b->Locate(QStringLiteral("UNIQUEKEY"), QStringLiteral("K3")));
    try {
        b->Edit();
        QFAIL("not refused");
    } catch (const EVhDBLockError& e) {
        // The message names the holder, not the stale row.
        QCOMPARE(e.UserName(), QStringLiteral("alice"));
    }
    a->Cancel();
}

// --- another process ----------------------------------------------------------------

void TestRecordLocks::anotherProcessHoldsTheLock() {
    QProcess holder;
    // The one-second window on each side brackets the helper's lock time.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(StartHolder(holder, QStringLiteral("K2")));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    auto b = Query(*dbB, QStringLiteral("qryB"));
    b->Open();
    QVERIFY(b->Locate(QStringLiteral("UNIQUEKEY"), QStringLiteral("K2")));
    try {
        b->Edit();
        QFAIL("the other program's lock was not honoured");
    } catch (const EVhDBLockError& e) {
        QCOMPARE(e.ProgramName(), QStringLiteral("tst_lockholder"));
        // The helper's names are cut to 30 characters, the same as in every holder.
        QCOMPARE(e.UserName(), RealUserName().left(30));
        QCOMPARE(e.ComputerName(), RealHostName().left(30));
        QCOMPARE(e.TableName(), QStringLiteral("PERSON"));
        QCOMPARE(e.UniqueKey(), QStringLiteral("K2"));
        // The lower bound is rounded down to a whole second, so a lock time stored without
        // milliseconds still passes.
        QVERIFY2(e.TimeLocked() >= before.addMSecs(-before.time().msec()) && e.TimeLocked() <= after,
                 qPrintable(e.TimeLocked().toString(Qt::ISODateWithMs)));
        QVERIFY(e.Message().contains(QStringLiteral("     Program Name: tst_lockholder\r\n")));
    }
    QVERIFY(!CanLock(QStringLiteral("PERSON"), QStringLiteral("K2")));
    // The helper cancels its edit on this command and then prints "RELEASED".
    holder.write("RELEASE\n");
    QVERIFY(ReadLine(holder, "RELEASED"));
    b->Edit();
    b->Cancel();
    // The end of its input ends the helper's loop, so it closes its connection and exits with code
    // 0.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
    QCOMPARE(holder.exitCode(), 0);
}

void TestRecordLocks::killedHolderLosesItsLock() {
    QProcess holder;
    QVERIFY(StartHolder(holder, QStringLiteral("K3")));
    QVERIFY(!CanLock(QStringLiteral("PERSON"), QStringLiteral("K3")));
    // SIGKILL gives the helper no chance to cancel its edit, so only the back end can free the
    // record.
    QVERIFY(::kill(pid_t(holder.processId()), SIGKILL) == 0);
    QVERIFY(holder.waitForFinished(10000));
    // The server notices the closed session (PostgreSQL) or the ended process
    // is seen (SQLite); then the record is free.
    QVERIFY(WaitFor([&] { return CanLock(QStringLiteral("PERSON"), QStringLiteral("K3")); }));
    auto b = Query(*dbB, QStringLiteral("qryB"));
    b->Open();
    QVERIFY(b->Locate(QStringLiteral("UNIQUEKEY"), QStringLiteral("K3")));
    b->Edit();
    b->Cancel();
}

// Runs the test object under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRecordLocks)
#include "tst_recordlocks.moc"
