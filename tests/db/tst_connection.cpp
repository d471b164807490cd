/*
 * Exercises TVhConnection on the back end chosen for the run. It covers named and positional
 * parameter binding, values that look like SQL, three-part names into CFG, date binding, TOP
 * rewriting and SOUNDEX. It also checks that connect errors never show a password, plus lock-wait
 * timeouts and their error codes, rollback, SQLite journal modes and backslashes in quoted
 * literals. initTestCase makes the FI table T and a CFG row that the tests share, and each test
 * that writes to T clears it first.
 */
#include "config/tsSecretCorpus.h"
#include "core/utErrors.h"
#include "support/tsBackend.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <limits>

class TestConnection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void namedParametersIgnoreCase();
    void missingParameterIsAnError();
    void hostileValuesAreBound_data();
    void hostileValuesAreBound();
    void threePartNamesReachOtherDatabases();
    void datesRoundTrip();
    void topBecomesLimit();
    void soundexOnEveryBackend();
    void failedConnectHidesPassword();
    void connectErrorsNeverShowSecrets();
    void providerNamedOnlyWhenPlain_data();
    void providerNamedOnlyWhenPlain();
    void missingDatabaseFileNamesTheKey();
    void lockWaitsReachTheSession_data();
    void lockWaitsReachTheSession();
    void lockWaitTimeoutIsRecognised();
    void lockWaitCodes_data();
    void lockWaitCodes();
    void transactionsRollBack();
    void sqliteJournalModes();
    void quotedBackslashesRoundTrip_data();
    void quotedBackslashesRoundTrip();

private:
    std::unique_ptr<TTestDatabases> dbs;
    std::unique_ptr<TVhConnection> fi;
};

// T holds ID, NAME and a TIMESTAMP column D; CfgChoices in CFG gets ChoiceID 7 with 'Witness' for
// the three-part-name test.
void TestConnection::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    dbs = std::make_unique<TTestDatabases>();
    fi = dbs->Connect(QStringLiteral("FI"));
    fi->ExecNative(QStringLiteral("CREATE TABLE T (ID INTEGER, NAME VARCHAR(40), D TIMESTAMP)"));
    auto cfg = dbs->Connect(QStringLiteral("CFG"));
    cfg->ExecNative(QStringLiteral("CREATE TABLE CfgChoices (ChoiceID INTEGER, LongDescr VARCHAR(75))"));
    cfg->Exec(QStringLiteral("INSERT INTO CfgChoices (ChoiceID, LongDescr) VALUES (:Id, :D)"),
              {{QStringLiteral("Id"), 7}, {QStringLiteral("D"), QStringLiteral("Witness")}});
}

void TestConnection::cleanupTestCase() {
    fi.reset();
    dbs.reset();
}

// Parameter names match in any case and with or without the leading colon. A positional ? takes
// its value from the third argument, and a query that finds no row gives a null scalar.
void TestConnection::namedParametersIgnoreCase() {
    fi->Exec(QStringLiteral("DELETE FROM T"));
    fi->Exec(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (:Id, :Name)"),
             {{QStringLiteral("ID"), 1}, {QStringLiteral(":name"), QStringLiteral("ONE")}});
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT NAME FROM T WHERE ID = :id"), {{QStringLiteral("Id"), 1}})
                 .toString(),
             QStringLiteral("ONE"));
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT NAME FROM T WHERE ID = ?"), {}, {1}).toString(),
             QStringLiteral("ONE"));
    QVERIFY(fi->ExecScalar(QStringLiteral("SELECT NAME FROM T WHERE ID = :id"), {{QStringLiteral("id"), 99}})
                .isNull());
}

// A named parameter with no entry in the map raises EDatabaseError instead of running the
// statement.
void TestConnection::missingParameterIsAnError() {
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, fi->Exec(QStringLiteral("SELECT * FROM T WHERE ID = :Missing"),
                                                      {{QStringLiteral("Other"), 1}}));
}

// Values holding quotes, SQL comment syntax, LIKE wildcards, brackets, backslashes, non-ASCII text
// and a parameter-like name; each must be stored and matched literally.
void TestConnection::hostileValuesAreBound_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("quote") << "O'Brien";
    QTest::newRow("injection") << "x'; DROP TABLE T; --";
    QTest::newRow("percent underscore") << "50%_off";
    QTest::newRow("brackets backslash") << "[a]\\b\"c";
    QTest::newRow("non-ascii") << "Müller-Ñandú 東京";
    QTest::newRow("colon param lookalike") << ":Name";
}

// Both directions are checked: the bound value finds exactly one row by equality, and reading it
// back yields the same string.
void TestConnection::hostileValuesAreBound() {
    QFETCH(QString, value);
    fi->Exec(QStringLiteral("DELETE FROM T"));
    fi->Exec(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (:Id, :Name)"),
             {{QStringLiteral("Id"), 2}, {QStringLiteral("Name"), value}});
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE NAME = :N"),
                            {{QStringLiteral("N"), value}})
                 .toInt(),
             1);
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT NAME FROM T WHERE ID = 2")).toString(), value);
}

// CFG.dbo.Table names reach the CFG database from the FI session, and the (readuncommitted) table
// hint is accepted. An unknown database name raises EDatabaseError.
void TestConnection::threePartNamesReachOtherDatabases() {
    const QString d =
        fi->ExecScalar(
              QStringLiteral("SELECT c.LongDescr FROM CFG.dbo.CfgChoices AS c WHERE c.ChoiceID = :Id"),
              {{QStringLiteral("Id"), 7}})
            .toString();
    QCOMPARE(d, QStringLiteral("Witness"));
    // Once more: the second use must not attach again.
    QCOMPARE(
        fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM CFG.dbo.CfgChoices (readuncommitted)")).toInt(),
        1);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, fi->Exec(QStringLiteral("SELECT * FROM NOSUCHDB.dbo.X")));
}

// The 13:45:10 timestamp on 29 February falls in the half-open range up to 1 March. The 1 March
// QDate matches the row stored at midnight, so each count is exactly 1.
void TestConnection::datesRoundTrip() {
    fi->Exec(QStringLiteral("DELETE FROM T"));
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 10));
    fi->Exec(QStringLiteral("INSERT INTO T (ID, D) VALUES (1, :D)"), {{QStringLiteral("D"), when}});
    fi->Exec(QStringLiteral("INSERT INTO T (ID, D) VALUES (2, :D)"),
             {{QStringLiteral("D"), QDate(2024, 3, 1)}});
    // Bound dates compare as dates on every back end.
    QCOMPARE(fi->ExecScalar(
                   QStringLiteral("SELECT COUNT(*) FROM T WHERE D >= :From AND D < :To"),
                   {{QStringLiteral("From"), QDate(2024, 2, 29)}, {QStringLiteral("To"), QDate(2024, 3, 1)}})
                 .toInt(),
             1);
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE D = :D"),
                            {{QStringLiteral("D"), QDate(2024, 3, 1)}})
                 .toInt(),
             1);
    const QVariant back = fi->ExecScalar(QStringLiteral("SELECT D FROM T WHERE ID = 1"));
    // When the driver returns the value as text, toDateTime gives an invalid result, and the text
    // is parsed in the yyyy-MM-dd HH:mm:ss form instead.
    QDateTime read = back.toDateTime();
    if (!read.isValid())
        read = QDateTime::fromString(back.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QCOMPARE(read, when);
}

// TOP n still limits rows. With IDs 0 to 4 sorted descending, TOP 2 gives 4 and 3; TOP 0 gives no
// rows but still reports T's three columns.
void TestConnection::topBecomesLimit() {
    fi->Exec(QStringLiteral("DELETE FROM T"));
    for (int i = 0; i < 5; ++i)
        fi->Exec(QStringLiteral("INSERT INTO T (ID) VALUES (:I)"), {{QStringLiteral("I"), i}});
    QSqlQuery q = fi->Exec(QStringLiteral("SELECT TOP 2 ID FROM T ORDER BY ID DESC"));
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    QCOMPARE(ids, (QList<int>{4, 3}));
    q = fi->Exec(QStringLiteral("SELECT TOP 0 * FROM T"));
    QVERIFY(!q.next());
    QCOMPARE(q.record().count(), 3);
}

// SOUNDEX must give R163 for Robert whichever back end runs it.
void TestConnection::soundexOnEveryBackend() {
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT SOUNDEX(:N)"),
                            {{QStringLiteral("N"), QStringLiteral("Robert")}})
                 .toString(),
             QStringLiteral("R163"));
}

// The string names a database that cannot be reached and carries a password. The error must be
// non-empty and must not contain the password.
void TestConnection::failedConnectHidesPassword() {
    QString bad;
    if (dbs->Backend() == TVhBackend::SQLite)
        bad = QStringLiteral("Provider=SQLite;Data Source=%1/missing/NOPE.db;Password=s3cret")
                  .arg(dbs->Folder());
    else
        bad =
            QStringLiteral(
                "Provider=PostgreSQL;Host=127.0.0.1;Port=%1;Database=nope_db;User ID=nobody;Password=s3cret")
                .arg(qEnvironmentVariable("FI_TEST_PG_PORT"));
    try {
        TVhConnection::Open(bad);
        QFAIL("connected to a database that does not exist");
    } catch (const EDatabaseError& e) {
        QVERIFY2(!e.Message().contains(QLatin1String("s3cret")), qPrintable(e.Message()));
        QVERIFY(!e.Message().isEmpty());
    }
}

void TestConnection::connectErrorsNeverShowSecrets() {
    // Every shape of password item, at every place: a connection either
    // opens (its description shows no secret) or fails with a message that
    // shows none and names the source of the string.
    int failed = 0;
    // Each TSecretCase gives a name and a connection string built from FI's; options.source is
    // what a failure message names as the string's origin.
    for (const TSecretCase& c : SecretConnectionStrings(dbs->ConnectionString(QStringLiteral("FI")))) {
        TVhOpenOptions options;
        options.source = QStringLiteral("the test's corpus");
        try {
            auto connection = TVhConnection::Open(c.text, options);
            QVERIFY2(!connection->Description().contains(kSecretMarker, Qt::CaseInsensitive),
                     qPrintable(c.name));
        } catch (const EDatabaseError& e) {
            ++failed;
            QVERIFY2(!e.Message().contains(kSecretMarker, Qt::CaseInsensitive),
                     qPrintable(c.name + QStringLiteral(": ") + e.Message()));
            QVERIFY2(e.Message().endsWith(QStringLiteral("\nConnection string: the test's corpus")),
                     qPrintable(c.name + QStringLiteral(": ") + e.Message()));
        }
    }
    // At least one corpus string must fail, or the message checks above never ran.
    QVERIFY(failed > 0);
}

// A provider name is quoted in the message only when it is a short plain token. When it runs into
// another item, is quoted, or is 41 characters long, the message names only the Provider key.
void TestConnection::providerNamedOnlyWhenPlain_data() {
    QTest::addColumn<QString>("connStr");
    QTest::addColumn<QString>("message");
    const QString unnamed =
        QStringLiteral("The connection string names an unknown database provider (Provider).");
    QTest::newRow("plain name") << "Provider=Nope;Password=s3cret"
                                << "Unknown database provider 'Nope' in the connection string.";
    QTest::newRow("dotted name") << "Provider=Nope_Two.19;Pwd=s3cret"
                                 << "Unknown database provider 'Nope_Two.19' in the connection string.";
    QTest::newRow("run on into the password")
        << "Provider=SQLite Password=s3cret;Data Source=/x.db" << unnamed;
    QTest::newRow("run on, no blank") << "Provider=SQLitePwd=s3cret" << unnamed;
    QTest::newRow("quoted") << "Provider='s3cret'" << unnamed;
    QTest::newRow("very long") << "Provider=" + QString(41, QLatin1Char('x')) << unnamed;
}

void TestConnection::providerNamedOnlyWhenPlain() {
    QFETCH(QString, connStr);
    QFETCH(QString, message);
    try {
        TVhConnection::Open(connStr);
        QFAIL("connected with an unknown provider");
    } catch (const EDatabaseError& e) {
        QCOMPARE(e.Message(), message);
    }
}

void TestConnection::missingDatabaseFileNamesTheKey() {
    // The value of Data Source runs on into the password item: the message
    // names the key, not the value.
    const QString connStr =
        QStringLiteral("Provider=SQLite;Data Source=%1/missing/NOPE.db Password=s3cret").arg(dbs->Folder());
    // options.source becomes the message's last line, after the file error.
    TVhOpenOptions options;
    options.source = QStringLiteral("program 'FI' of the connection registry");
    try {
        TVhConnection::Open(connStr, options);
        QFAIL("connected to a file that does not exist");
    } catch (const EDatabaseError& e) {
        QCOMPARE(e.Message(),
                 QStringLiteral("Cannot connect: the database file that the connection string names "
                                "(Data Source) does not exist.\nConnection string: program 'FI' of "
                                "the connection registry"));
    }
}

// Lock-wait timeouts in milliseconds: -1 waits without limit, 0 asks for no wait.
void TestConnection::lockWaitsReachTheSession_data() {
    QTest::addColumn<int>("timeout");
    QTest::newRow("indefinitely") << -1;
    QTest::newRow("no wait") << 0;
    QTest::newRow("1.5 seconds") << 1500;
}

// SQLite's busy_timeout must be the largest int for -1 and the value itself otherwise.
// PostgreSQL's lock_timeout must be 0 for -1 and otherwise the value in ms, at least 1, so 0 gives
// 1ms and 1500 gives 1500ms.
void TestConnection::lockWaitsReachTheSession() {
    QFETCH(int, timeout);
    auto c = dbs->Connect(QStringLiteral("FI"), timeout);
    if (dbs->Backend() == TVhBackend::SQLite) {
        QCOMPARE(c->ExecScalar(QStringLiteral("PRAGMA busy_timeout")).toLongLong(),
                 timeout < 0 ? qint64(std::numeric_limits<int>::max()) : qint64(timeout));
    } else {
        // PostgreSQL's 0 is "indefinitely": "no wait" is its shortest wait.
        const QString expected =
            timeout < 0 ? QStringLiteral("0") : QStringLiteral("%1ms").arg(std::max(timeout, 1));
        QCOMPARE(c->ExecScalar(QStringLiteral("SELECT current_setting('lock_timeout')")).toString(),
                 expected);
    }
}

void TestConnection::lockWaitTimeoutIsRecognised() {
    // Another session holds a lock the statement needs; the statement gives
    // up after the session's lock wait with an error the back end's test
    // recognises.
    auto holder = dbs->Connect(QStringLiteral("FI"));
    auto waiter = dbs->Connect(QStringLiteral("FI"), 300);
    const bool sqlite = dbs->Backend() == TVhBackend::SQLite;
    // On SQLite the waiter's BeginTransaction must wait on the holder's open transaction; on
    // PostgreSQL an ACCESS EXCLUSIVE lock on T blocks even a SELECT.
    if (sqlite) {
        holder->BeginTransaction();
    } else {
        holder->ExecNative(QStringLiteral("BEGIN"));
        holder->ExecNative(QStringLiteral("LOCK TABLE T IN ACCESS EXCLUSIVE MODE"));
    }
    // The guard rolls the holder back on every exit, including a failed QVERIFY, so the lock never
    // outlives the test.
    const auto release = qScopeGuard([&] { holder->ExecNative(QStringLiteral("ROLLBACK")); });
    QElapsedTimer timer;
    timer.start();
    try {
        if (sqlite)
            waiter->BeginTransaction();
        else
            waiter->Exec(QStringLiteral("SELECT COUNT(*) FROM T"));
        QFAIL("the lock was not held");
    } catch (const EDatabaseError& e) {
        QVERIFY2(IsLockWaitTimeout(waiter->Backend(), e),
                 qPrintable(e.NativeCode() + QLatin1Char(' ') + e.Message()));
    }
    // The waiter was opened with a 300 ms wait. At least 250 ms allows for timer slack, and under
    // 5000 ms shows it did not wait without limit.
    QVERIFY2(timer.elapsed() >= 250 && timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    // Any other error is not a lock wait.
    try {
        waiter->Exec(QStringLiteral("SELECT * FROM NO_SUCH_TABLE_X"));
        QFAIL("a missing table was found");
    } catch (const EDatabaseError& e) {
        QVERIFY2(!IsLockWaitTimeout(waiter->Backend(), e),
                 qPrintable(e.NativeCode() + QLatin1Char(' ') + e.Message()));
    }
}

// Rows for IsLockWaitTimeout without a database. SQLite's code 5 means nothing to PostgreSQL, and
// with no code the SQLite text 'database is locked' is enough. A SQL Server list of codes
// separated by semicolons matches when one entry is 1222, but 11222 does not.
void TestConnection::lockWaitCodes_data() {
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("lockWait");
    const int sqlite = int(TVhBackend::SQLite);
    const int postgres = int(TVhBackend::PostgreSQL);
    const int sqlServer = int(TVhBackend::SQLServer);
    QTest::newRow("SQLite busy") << sqlite << "database is locked"
                                 << "5" << true;
    QTest::newRow("SQLite busy, extended code") << sqlite << "x"
                                                << "261" << true;
    QTest::newRow("SQLite table locked") << sqlite << "x"
                                         << "6" << true;
    QTest::newRow("SQLite busy, no code") << sqlite << "Unable to fetch row: database is locked"
                                          << "" << true;
    QTest::newRow("SQLite other error") << sqlite << "no such table: X"
                                        << "1" << false;
    QTest::newRow("PostgreSQL lock timeout") << postgres << "canceling statement due to lock timeout"
                                             << "55P03" << true;
    QTest::newRow("PostgreSQL other error") << postgres << "relation does not exist"
                                            << "42P01" << false;
    QTest::newRow("PostgreSQL, SQLite's code") << postgres << "x"
                                               << "5" << false;
    QTest::newRow("SQL Server lock time-out") << sqlServer << "Lock request time out period exceeded."
                                              << "1222" << true;
    QTest::newRow("SQL Server, several records") << sqlServer << "x"
                                                 << "3621;1222" << true;
    QTest::newRow("SQL Server other error") << sqlServer << "Invalid object name"
                                            << "208" << false;
    QTest::newRow("SQL Server, a code that ends alike") << sqlServer << "x"
                                                        << "11222" << false;
}

void TestConnection::lockWaitCodes() {
    QFETCH(int, backend);
    QFETCH(QString, message);
    QFETCH(QString, code);
    QFETCH(bool, lockWait);
    QCOMPARE(IsLockWaitTimeout(TVhBackend(backend), EDatabaseError(message, code)), lockWait);
}

// A row inserted inside a rolled-back transaction must leave T empty.
void TestConnection::transactionsRollBack() {
    fi->Exec(QStringLiteral("DELETE FROM T"));
    fi->BeginTransaction();
    fi->Exec(QStringLiteral("INSERT INTO T (ID) VALUES (1)"));
    fi->Rollback();
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 0);
}

void TestConnection::sqliteJournalModes() {
    // SQLite files in a folder of their own, whatever the back end under test.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto modeOf = [](TVhConnection& c) {
        QSqlQuery q = c.Exec(QStringLiteral("PRAGMA journal_mode"));
        return q.next() ? q.value(0).toString() : QString();
    };
    const QString connStr = QStringLiteral("Provider=SQLite;Data Source=%1/J.db").arg(dir.path());
    {
        // Opened with TVhSqliteJournal::AsStored, a new file keeps SQLite's default delete journal
        // mode.
        auto made = TVhConnection::Open(connStr, -1, true, {}, TVhSqliteJournal::AsStored);
        QCOMPARE(modeOf(*made), QStringLiteral("delete"));
        made->ExecNative(QStringLiteral("CREATE TABLE T (ID INTEGER)"));
    }
    {
        // Read as the registry is read: the file keeps its mode, and the read
        // leaves no -wal or -shm file behind.
        auto reader = TVhConnection::Open(connStr, -1, false, {}, TVhSqliteJournal::AsStored);
        QCOMPARE(reader->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 0);
        QCOMPARE(modeOf(*reader), QStringLiteral("delete"));
    }
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("J.db-wal"))));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("J.db-shm"))));
    // Any other connection makes it a write-ahead-log database.
    auto normal = TVhConnection::Open(connStr);
    QCOMPARE(modeOf(*normal), QStringLiteral("wal"));
}

// Backslashes in every position, including one just before a quote, which must not end the literal
// early.
void TestConnection::quotedBackslashesRoundTrip_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("backslash letter") << QStringLiteral("a\\b");
    QTest::newRow("windows path") << QStringLiteral("C:\\DATA\\FI.db");
    QTest::newRow("trailing backslash") << QStringLiteral("end\\");
    QTest::newRow("backslash before quote") << QStringLiteral("x\\'; DELETE FROM T; --");
    QTest::newRow("doubled backslash") << QStringLiteral("two \\\\ n\\t");
}

// The dialect quotes a value by doubling its quotes only, so a backslash must
// stay an ordinary character in every session, whatever the server's default.
// On PostgreSQL the database's default is turned off first: a session opened
// by the program still runs with standard_conforming_strings on, and a value
// quoted by the dialect or bound as a parameter comes back unchanged.
void TestConnection::quotedBackslashesRoundTrip() {
    QFETCH(QString, value);
    const bool postgres = dbs->Backend() == TVhBackend::PostgreSQL;
    // The database name is quoted as an identifier before it goes into ALTER DATABASE.
    const QString database = fi->Dialect().QuoteIdentifier(dbs->PostgresDatabase());
    if (postgres)
        fi->ExecNative(
            QStringLiteral("ALTER DATABASE %1 SET standard_conforming_strings = off").arg(database));
    const auto reset = qScopeGuard([&] {
        if (postgres)
            fi->ExecNative(
                QStringLiteral("ALTER DATABASE %1 RESET standard_conforming_strings").arg(database));
    });
    // Opened after the ALTER, so this session starts from the changed database default.
    const std::unique_ptr<TVhConnection> c = dbs->Connect(QStringLiteral("FI"));
    if (postgres) {
        QSqlQuery show(c->Database());
        QVERIFY(show.exec(QStringLiteral("SHOW standard_conforming_strings")));
        QVERIFY(show.next());
        QCOMPARE(show.value(0).toString(), QStringLiteral("on"));
    }
    // The literal is checked three ways. It is selected on its own, inserted quoted and found by a
    // bound parameter, then inserted bound and found by the quoted literal, which makes the count
    // 2.
    const QString quoted = c->Dialect().QuoteLiteral(value);
    QCOMPARE(c->ExecScalar(QStringLiteral("SELECT ") + quoted).toString(), value);
    // Quoted in, bound out; bound in, quoted out.
    c->Exec(QStringLiteral("DELETE FROM T"));
    c->Exec(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (1, ") + quoted + QLatin1Char(')'));
    QCOMPARE(c->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE NAME = :V"),
                           {{QStringLiteral("V"), value}})
                 .toInt(),
             1);
    c->Exec(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (2, :V)"), {{QStringLiteral("V"), value}});
    QCOMPARE(c->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE NAME = ") + quoted).toInt(), 2);
    QCOMPARE(c->ExecScalar(QStringLiteral("SELECT NAME FROM T WHERE ID = 2")).toString(), value);
}

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
