// TVhSQLDatabase: the connection string from the connection registry, opening
// and closing, the session's lock wait, statements and errors.
#include "core/utErrors.h"
#include "db/VhConfigInfo.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "support/tsBackend.h"

#include <QtTest>

class TestSqlDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void defaults();
    void connectionStringComesFromTheRegistry();
    void registryIsReadAgainAtEveryConnect();
    void emptyProgramNameClearsTheConnectionString();
    void configInfoSetClearedAndDestroyed();
    void missingRegistryEntryNamesTheProgram();
    void connectErrorsNeverShowThePassword();
    void lockTimeoutReachesTheSession_data();
    void lockTimeoutReachesTheSession();
    void execSqlAndCreateDataSet();
    void closingTheConnectionClosesItsDataSets();
    void databaseNameWhileClosed();

private:
    void SetRow(const QString& program, const QString& connString);
    QString BadConnectionString() const;

    std::unique_ptr<TTestDatabases> dbs;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TVhConfigInfo> info;
};

void TestSqlDatabase::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    dbs = std::make_unique<TTestDatabases>(QStringList{QStringLiteral("CFG"), QStringLiteral("FI")});
    auto cfg = dbs->Connect(QStringLiteral("CFG"));
    // The ConnectLib table is the connection registry: one row per program ID, whose ConnString,
    // HelpFile and LogFile columns the database under test reads once it has both a configuration
    // component and a program name.
    cfg->ExecNative(QStringLiteral("CREATE TABLE ConnectLib (ProgramID VARCHAR(30) NOT NULL PRIMARY KEY, "
                                   "ConnString VARCHAR(500), HelpFile VARCHAR(255), LogFile VARCHAR(255), "
                                   "UseInitial INTEGER NOT NULL DEFAULT 0)"));
    // This session is only needed to create the table; init and SetRow open their own CFG sessions
    // each time.
    cfg.reset();
    // A configuration file beside a program in a temporary folder names the registry database.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(dir->path() + "/bin/Varnholt.Cfg"));
    QFile ini(dir->path() + "/bin/Varnholt.Cfg/Varnholt.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The DataProvider section's ConnStr key points at the CFG test database, so the configuration
    // component reads ConnectLib from there; lines end in CR LF.
    ini.write("[DataProvider]\r\nConnStr=" + dbs->ConnectionString("CFG").toUtf8() + "\r\n");
    ini.close();
    // An empty file gives the program path that the configuration component is built from; the
    // configuration file sits in the Cfg folder beside it.
    QFile program(dir->path() + "/bin/fi");
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.close();
    // The extra configuration folders are emptied before the component is built, so the file
    // beside the program is the one the tests rely on; cleanupTestCase restores the default
    // folders.
    TVarnholtIni::SetConfigFolders({});
    info = std::make_unique<TVhConfigInfo>(nullptr, program.fileName());
}

// The configuration component goes before the test databases it reads from.
void TestSqlDatabase::cleanupTestCase() {
    info.reset();
    TVarnholtIni::SetConfigFolders(TVarnholtIni::DefaultConfigFolders());
    dbs.reset();
}

// Every test starts from exactly one registry row, FI, which has a connection string, a help path
// and a log path.
void TestSqlDatabase::init() {
    auto cfg = dbs->Connect(QStringLiteral("CFG"));
    cfg->Exec(QStringLiteral("DELETE FROM ConnectLib"));
    // The connection string is bound to :C rather than spliced into the statement text.
    cfg->Exec(QStringLiteral("INSERT INTO ConnectLib (ProgramID, ConnString, HelpFile, LogFile) "
                             "VALUES ('FI', :C, '/help/fi/', '/log/fi/')"),
              {{QStringLiteral("C"), dbs->ConnectionString("FI")}});
}

// Replaces any row for the program with one that has only a connection string, so HelpFile and
// LogFile are NULL for it.
void TestSqlDatabase::SetRow(const QString& program, const QString& connString) {
    auto cfg = dbs->Connect(QStringLiteral("CFG"));
    cfg->Exec(QStringLiteral("DELETE FROM ConnectLib WHERE ProgramID = :P"),
              {{QStringLiteral("P"), program}});
    cfg->Exec(QStringLiteral("INSERT INTO ConnectLib (ProgramID, ConnString) VALUES (:P, :C)"),
              {{QStringLiteral("P"), program}, {QStringLiteral("C"), connString}});
}

// Builds a string that can never connect but carries the password s3cret, so tests can check that
// error messages hide it: for SQLite a file in a folder that does not exist, otherwise a
// PostgreSQL database and user that do not exist on the local port named by FI_TEST_PG_PORT.
QString TestSqlDatabase::BadConnectionString() const {
    if (dbs->Backend() == TVhBackend::SQLite)
        return QStringLiteral("Provider=SQLite;Data Source=%1/nowhere/NOPE.db;Password=s3cret")
            .arg(dbs->Folder());
    return QStringLiteral("Provider=PostgreSQL;Host=127.0.0.1;Port=%1;Database=no_such_db;User "
                          "ID=nobody;Password=s3cret")
        .arg(qEnvironmentVariable("FI_TEST_PG_PORT"));
}

// A new database has a lock timeout of -1, no login prompt, no connection string and no
// configuration component, and opening it throws EDatabaseError.
void TestSqlDatabase::defaults() {
    TVhSQLDatabase db;
    QCOMPARE(db.VhVersion(), QStringLiteral("2.1"));
    QCOMPARE(db.Options().DefaultLockTimeout, -1);
    QVERIFY(!db.Options().KeepDesignConnected);
    QVERIFY(!db.LoginPrompt());
    QVERIFY(db.ConnectString().isEmpty());
    QVERIFY(db.VhConfigInfo() == nullptr);
    QVERIFY(!db.Connected());
    QVERIFY(db.HelpFilePath().isEmpty());
    // Options() returns the options themselves, so an assignment through it sticks.
    db.Options().Provider = QStringLiteral("SQLOLEDB.1");
    QCOMPARE(db.Options().Provider, QStringLiteral("SQLOLEDB.1"));
    try {
        db.Open();
        QFAIL("opened without a connection string");
    } catch (const EDatabaseError& e) {
        QVERIFY2(e.Message().contains("No connection string"), qPrintable(e.Message()));
    }
}

// The connection string, help path and log path all come from the registry row once both the
// component and the program name are set.
void TestSqlDatabase::connectionStringComesFromTheRegistry() {
    TVhSQLDatabase db;
    db.SetVhConfigInfo(info.get());
    QVERIFY(db.ConnectString().isEmpty()); // no program name yet
    db.SetProgramName(QStringLiteral("FI"));
    QCOMPARE(db.ConnectString(), dbs->ConnectionString("FI"));
    QCOMPARE(db.HelpFilePath(), QStringLiteral("/help/fi/"));
    QCOMPARE(db.LogFilePath(), QStringLiteral("/log/fi/"));
    int before = 0, after = 0;
    // BeforeConnect runs while still closed and AfterConnect once connected, each exactly once for
    // a real connect.
    db.BeforeConnect = [&](TVhSQLDatabase& d) {
        ++before;
        QVERIFY(!d.Connected());
    };
    db.AfterConnect = [&](TVhSQLDatabase& d) {
        ++after;
        QVERIFY(d.Connected());
    };
    db.Open();
    QVERIFY(db.Connected());
    // DatabaseName reports the database the connection string points to.
    QCOMPARE(db.DatabaseName(), QStringLiteral("FI"));
    QCOMPARE(before, 1);
    QCOMPARE(after, 1);
    db.Open(); // already open: nothing happens
    QCOMPARE(after, 1);
}

// The registry row is read again at every Open: changing it leaves an open session alone, but the
// next connect uses the new string and overrides one set by hand with SetConnectString.
void TestSqlDatabase::registryIsReadAgainAtEveryConnect() {
    TVhSQLDatabase db;
    db.SetVhConfigInfo(info.get());
    db.SetProgramName(QStringLiteral("FI"));
    db.Open();
    QCOMPARE(db.DatabaseName(), QStringLiteral("FI"));
    // Points the FI row at the CFG database, so DatabaseName shows which row was used.
    SetRow(QStringLiteral("FI"), dbs->ConnectionString("CFG"));
    QCOMPARE(db.DatabaseName(), QStringLiteral("FI")); // the open session stays
    db.Close();
    db.Open();
    QCOMPARE(db.DatabaseName(), QStringLiteral("CFG"));
    QCOMPARE(db.ConnectString(), dbs->ConnectionString("CFG"));
    // A string set by hand is replaced by the registry's at the connect.
    db.Close();
    db.SetConnectString(dbs->ConnectionString("FI"));
    db.Open();
    QCOMPARE(db.DatabaseName(), QStringLiteral("CFG"));
}

// Clearing the program name clears the connection string and the login prompt, but only when the
// name changes from non-empty to empty; without a configuration component, setting a name leaves a
// hand-set string alone.
void TestSqlDatabase::emptyProgramNameClearsTheConnectionString() {
    TVhSQLDatabase db;
    db.SetVhConfigInfo(info.get());
    db.SetProgramName(QStringLiteral("FI"));
    QVERIFY(!db.ConnectString().isEmpty());
    db.SetLoginPrompt(true);
    db.SetProgramName(QString());
    QVERIFY(db.ConnectString().isEmpty());
    QVERIFY(!db.LoginPrompt());
    // Without a configuration component too; an empty name that was empty changes nothing.
    TVhSQLDatabase plain;
    plain.SetConnectString(dbs->ConnectionString("FI"));
    plain.SetProgramName(QString());
    QCOMPARE(plain.ConnectString(), dbs->ConnectionString("FI"));
    plain.SetProgramName(QStringLiteral("FI")); // nothing to read it from: unchanged
    QCOMPARE(plain.ConnectString(), dbs->ConnectionString("FI"));
    plain.SetProgramName(QString());
    QVERIFY(plain.ConnectString().isEmpty());
}

// The order of SetProgramName and SetVhConfigInfo does not matter: whichever completes the pair
// triggers the read, and detaching the component with nullptr clears the string and the help path.
void TestSqlDatabase::configInfoSetClearedAndDestroyed() {
    TVhSQLDatabase db;
    db.SetProgramName(QStringLiteral("FI"));
    QVERIFY(db.ConnectString().isEmpty());
    db.SetVhConfigInfo(info.get()); // the program name is set: the string is read now
    QCOMPARE(db.ConnectString(), dbs->ConnectionString("FI"));
    db.SetVhConfigInfo(nullptr);
    QVERIFY(db.ConnectString().isEmpty());
    QVERIFY(db.HelpFilePath().isEmpty());

    TVarnholtIni::SetConfigFolders({});
    // A second component for the same program path, built after emptying the folders again, to
    // show that destroying an attached component detaches it.
    auto second = std::make_unique<TVhConfigInfo>(nullptr, info->ProgramPath());
    db.SetVhConfigInfo(second.get());
    QCOMPARE(db.ConnectString(), dbs->ConnectionString("FI"));
    second.reset(); // destroyed: the reference and the string go
    QVERIFY(db.VhConfigInfo() == nullptr);
    QVERIFY(db.ConnectString().isEmpty());
}

// An unknown program leaves the string empty and Open fails with a message naming the program;
// that message carries no "dbNope: " prefix, unlike the statement errors in
// execSqlAndCreateDataSet.
void TestSqlDatabase::missingRegistryEntryNamesTheProgram() {
    TVhSQLDatabase db;
    db.setObjectName("dbNope");
    db.SetVhConfigInfo(info.get());
    db.SetProgramName(QStringLiteral("NOPE"));
    QVERIFY(db.ConnectString().isEmpty());
    try {
        db.Open();
        QFAIL("connected without a registry entry");
    } catch (const EDatabaseError& e) {
        QCOMPARE(e.Message(), QStringLiteral("No connection string for program 'NOPE'."));
    }
    QVERIFY(!db.Connected());
    TVhMSQuery q;
    q.setObjectName("qryNope");
    // Opening the query opens its database first, so the registry error surfaces through the
    // query, prefixed with the query's object name.
    q.SetConnection(&db);
    q.SetSQLText("SELECT 1");
    try {
        q.Open();
        QFAIL("opened a query without a registry entry");
    } catch (const EDatabaseError& e) {
        QCOMPARE(e.Message(), QStringLiteral("qryNope: No connection string for program 'NOPE'."));
    }
    // The entry appears: the next open finds it.
    SetRow(QStringLiteral("NOPE"), dbs->ConnectionString("FI"));
    // Succeeds because the registry is read again at this connect.
    q.Open();
    QVERIFY(q.Active());
}

// Connection failures must produce a non-empty message without the password, both from the
// database and, prefixed with "qryBad: ", from a query on it.
void TestSqlDatabase::connectErrorsNeverShowThePassword() {
    SetRow(QStringLiteral("BAD"), BadConnectionString());
    TVhSQLDatabase db;
    db.SetVhConfigInfo(info.get());
    db.SetProgramName(QStringLiteral("BAD"));
    // The password really is in the string, so its absence from the message means something.
    QVERIFY(db.ConnectString().contains("s3cret"));
    try {
        db.Open();
        QFAIL("connected to a database that does not exist");
    } catch (const EDatabaseError& e) {
        QVERIFY2(!e.Message().contains("s3cret"), qPrintable(e.Message()));
        QVERIFY(!e.Message().isEmpty());
    }
    TVhMSQuery q;
    q.setObjectName("qryBad");
    q.SetConnection(&db);
    q.SetSQLText("SELECT 1");
    try {
        q.Open();
        QFAIL("opened on a database that does not exist");
    } catch (const EDatabaseError& e) {
        QVERIFY2(e.Message().startsWith("qryBad: ") && !e.Message().contains("s3cret"),
                 qPrintable(e.Message()));
    }
}

// -1 is the default wait; 1500 is a finite wait in milliseconds.
void TestSqlDatabase::lockTimeoutReachesTheSession_data() {
    QTest::addColumn<int>("timeout");
    QTest::newRow("default waits indefinitely") << -1;
    QTest::newRow("1.5 seconds") << 1500;
}

// DefaultLockTimeout set before Open reaches the session: SQLite's busy_timeout becomes INT_MAX
// for a negative value and the value itself otherwise, while PostgreSQL's lock_timeout becomes "0"
// for a negative value and, for example, "1500ms" for 1500.
void TestSqlDatabase::lockTimeoutReachesTheSession() {
    QFETCH(int, timeout);
    TVhSQLDatabase db;
    db.SetConnectString(dbs->ConnectionString("FI"));
    db.Options().DefaultLockTimeout = timeout;
    db.Open();
    if (dbs->Backend() == TVhBackend::SQLite) {
        const qint64 busy = db.Connection().ExecScalar("PRAGMA busy_timeout").toLongLong();
        QCOMPARE(busy, timeout < 0 ? qint64(std::numeric_limits<int>::max()) : qint64(timeout));
    } else {
        const QString lock = db.Connection().ExecScalar("SELECT current_setting('lock_timeout')").toString();
        QCOMPARE(lock, timeout < 0 ? QStringLiteral("0") : QStringLiteral("%1ms").arg(timeout));
    }
}

// No Open precedes these calls: Connection() and ExecSQL are used on a database that has only its
// connection string.
void TestSqlDatabase::execSqlAndCreateDataSet() {
    TVhSQLDatabase db;
    db.setObjectName("dbFI");
    db.SetConnectString(dbs->ConnectionString("FI"));
    db.Connection().ExecNative("CREATE TABLE T1 (A INTEGER, UNIQUEKEY VARCHAR(22))");
    db.ExecSQL("INSERT INTO T1 (A, UNIQUEKEY) VALUES (1, 'K1')");
    db.ExecSQL("INSERT INTO T1 (A, UNIQUEKEY) VALUES (2, 'K2')");
    try {
        db.ExecSQL("INSERT INTO NO_SUCH_TABLE (A) VALUES (1)");
        QFAIL("ran a bad statement");
    } catch (const EDatabaseError& e) {
        // Statement errors are prefixed with the database's object name.
        QVERIFY2(e.Message().startsWith("dbFI: "), qPrintable(e.Message()));
    }
    QObject owner;
    // CreateDataSet gives a query parented to the given owner and bound to this database; owner is
    // declared after db, so its destruction deletes both queries before the database goes.
    TVhMSQuery* q = db.CreateDataSet(&owner);
    QCOMPARE(q->parent(), &owner);
    QCOMPARE(q->Connection(), &db);
    q->SetSQLText("SELECT * FROM T1 ORDER BY A");
    q->Open();
    QCOMPARE(q->RecordCount(), 2);
    // ORDER BY A makes the current row the K1 row, so posting 5 is checked by reading K1 directly.
    q->Edit();
    q->FieldByName("A").SetAsInteger(5);
    q->Post();
    QCOMPARE(db.Connection().ExecScalar("SELECT A FROM T1 WHERE UNIQUEKEY = 'K1'").toInt(), 5);
    db.ExecSQL("DROP TABLE T1");
    // A query without parameters runs DDL too.
    TVhMSQuery* ddl = db.CreateDataSet(&owner);
    ddl->SetSQLText("CREATE TABLE T2 (A INTEGER)");
    ddl->ExecSQL();
    ddl->SetSQLText("INSERT INTO T2 (A) VALUES (:A)");
    ddl->ParamByName("A").SetAsInteger(7);
    ddl->ExecSQL();
    // RowsAffected counts the one row inserted with the bound :A.
    QCOMPARE(ddl->RowsAffected(), 1);
    ddl->SetSQLText("DROP TABLE T2");
    ddl->ExecSQL();
    // The DROP ran through the query, so T2 no longer exists.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.ExecSQL("SELECT * FROM T2"));
}

// Closing the database closes every open query on it and fires AfterClose once; reopening the
// query reconnects, and SetConnected(false) closes queries the same way Close does.
void TestSqlDatabase::closingTheConnectionClosesItsDataSets() {
    TVhSQLDatabase db;
    db.SetConnectString(dbs->ConnectionString("FI"));
    TVhMSQuery q;
    q.SetConnection(&db);
    q.SetSQLText("SELECT 1 AS ONE");
    q.Open(); // opens the connection on first use
    QVERIFY(db.Connected());
    int afterClose = 0;
    q.AfterClose = [&](TVhCustomDataSet&) { ++afterClose; };
    db.Close();
    QVERIFY(!db.Connected());
    QVERIFY(!q.Active());
    QCOMPARE(afterClose, 1);
    q.Open();
    QVERIFY(db.Connected());
    QCOMPARE(q.FieldByName("ONE").AsInteger(), 1);
    db.SetConnected(false);
    QVERIFY(!q.Active());
}

// DatabaseName is read from the connection string without connecting; an Initial Catalog value
// comes back upper-cased, "Mni" giving "MNI".
void TestSqlDatabase::databaseNameWhileClosed() {
    TVhSQLDatabase db;
    db.SetConnectString(dbs->ConnectionString("FI"));
    QCOMPARE(db.DatabaseName(), QStringLiteral("FI"));
    db.SetConnectString("Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=Mni;Integrated Security=SSPI");
    QCOMPARE(db.DatabaseName(), QStringLiteral("MNI"));
}

QTEST_GUILESS_MAIN(TestSqlDatabase)
#include "tst_sqldatabase.moc"
