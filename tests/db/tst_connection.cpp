#include "core/utErrors.h"
#include "support/tsBackend.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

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
    void transactionsRollBack();
    void sqliteJournalModes();
    void quotedBackslashesRoundTrip_data();
    void quotedBackslashesRoundTrip();

private:
    std::unique_ptr<TTestDatabases> dbs;
    std::unique_ptr<TVhConnection> fi;
};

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

void TestConnection::missingParameterIsAnError() {
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, fi->Exec(QStringLiteral("SELECT * FROM T WHERE ID = :Missing"),
                                                      {{QStringLiteral("Other"), 1}}));
}

void TestConnection::hostileValuesAreBound_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("quote") << "O'Brien";
    QTest::newRow("injection") << "x'; DROP TABLE T; --";
    QTest::newRow("percent underscore") << "50%_off";
    QTest::newRow("brackets backslash") << "[a]\\b\"c";
    QTest::newRow("non-ascii") << "Müller-Ñandú 東京";
    QTest::newRow("colon param lookalike") << ":Name";
}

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
    QDateTime read = back.toDateTime();
    if (!read.isValid())
        read = QDateTime::fromString(back.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QCOMPARE(read, when);
}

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

void TestConnection::soundexOnEveryBackend() {
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT SOUNDEX(:N)"),
                            {{QStringLiteral("N"), QStringLiteral("Robert")}})
                 .toString(),
             QStringLiteral("R163"));
}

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
    const QString database = fi->Dialect().QuoteIdentifier(dbs->PostgresDatabase());
    if (postgres)
        fi->ExecNative(
            QStringLiteral("ALTER DATABASE %1 SET standard_conforming_strings = off").arg(database));
    const auto reset = qScopeGuard([&] {
        if (postgres)
            fi->ExecNative(
                QStringLiteral("ALTER DATABASE %1 RESET standard_conforming_strings").arg(database));
    });
    const std::unique_ptr<TVhConnection> c = dbs->Connect(QStringLiteral("FI"));
    if (postgres) {
        QSqlQuery show(c->Database());
        QVERIFY(show.exec(QStringLiteral("SHOW standard_conforming_strings")));
        QVERIFY(show.next());
        QCOMPARE(show.value(0).toString(), QStringLiteral("on"));
    }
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
