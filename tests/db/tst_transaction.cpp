// The transaction guard on a real database: a commit keeps the rows, every
// other exit rolls back and leaves the connection ready for the next
// transaction, and the write transaction of SQLite takes the write lock when
// it starts.
#include "core/utErrors.h"
#include "db/VhTransaction.h"
#include "support/tsBackend.h"

#include <QtTest>

class TestTransaction : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void commitKeepsTheRows();
    void everyOtherExitRollsBack_data();
    void everyOtherExitRollsBack();
    void writeTransactionTakesTheWriteLockAtOnce();

private:
    int Rows() { return fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(); }
    void Insert(TVhConnection& c, int id) {
        c.Exec(QStringLiteral("INSERT INTO T (ID) VALUES (:Id)"), {{QStringLiteral("Id"), id}});
    }

    std::unique_ptr<TTestDatabases> dbs;
    std::unique_ptr<TVhConnection> fi;
};

void TestTransaction::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    dbs = std::make_unique<TTestDatabases>(QStringList{QStringLiteral("FI")});
    fi = dbs->Connect(QStringLiteral("FI"));
    fi->ExecNative(QStringLiteral("CREATE TABLE T (ID INTEGER)"));
}

void TestTransaction::cleanupTestCase() {
    fi.reset();
    dbs.reset();
}

void TestTransaction::init() {
    fi->Exec(QStringLiteral("DELETE FROM T"));
}

void TestTransaction::commitKeepsTheRows() {
    {
        TVhTransaction t(*fi);
        QVERIFY(t.Active());
        Insert(*fi, 1);
        Insert(*fi, 2);
        t.Commit();
        QVERIFY(!t.Active());
    }
    QCOMPARE(Rows(), 2);
    // Seen by another session.
    auto other = dbs->Connect(QStringLiteral("FI"));
    QCOMPARE(other->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 2);
}

void TestTransaction::everyOtherExitRollsBack_data() {
    QTest::addColumn<QString>("exit");
    QTest::newRow("scope left without commit") << "scope";
    QTest::newRow("exception") << "exception";
    QTest::newRow("early rollback") << "rollback";
    QTest::newRow("failed statement") << "failed statement";
}

void TestTransaction::everyOtherExitRollsBack() {
    QFETCH(QString, exit);
    try {
        TVhTransaction t(*fi);
        Insert(*fi, 1);
        if (exit == QLatin1String("exception"))
            throw EDatabaseError(QStringLiteral("stop"));
        if (exit == QLatin1String("failed statement"))
            fi->Exec(QStringLiteral("INSERT INTO NoSuchTable (ID) VALUES (1)"));
        if (exit == QLatin1String("rollback")) {
            t.Rollback();
            QVERIFY(!t.Active());
            // Written after the rollback: outside the transaction, so it stays.
            Insert(*fi, 2);
            QCOMPARE(Rows(), 1);
            t.Rollback(); // a second rollback does nothing
            QCOMPARE(Rows(), 1);
            fi->Exec(QStringLiteral("DELETE FROM T"));
        }
    } catch (const EDatabaseError&) {
        QVERIFY(exit == QLatin1String("exception") || exit == QLatin1String("failed statement"));
    }
    QCOMPARE(Rows(), 0);
    // No transaction is left open: the next one starts and commits.
    TVhTransaction next(*fi);
    Insert(*fi, 3);
    next.Commit();
    QCOMPARE(Rows(), 1);
}

// SQLite's write transaction (BEGIN IMMEDIATE) takes the database's write lock
// when it starts, so a transaction that reads before it writes never finds
// another writer's commit in between: a second writer waits at its start (here
// it gives up after its lock timeout) while readers go on.  PostgreSQL locks
// rows as they are written, so there both transactions start.
void TestTransaction::writeTransactionTakesTheWriteLockAtOnce() {
    auto second = dbs->Connect(QStringLiteral("FI"), 200);
    TVhTransaction first(*fi);
    QCOMPARE(second->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 0);
    if (dbs->Backend() == TVhBackend::SQLite) {
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, TVhTransaction{*second});
        Insert(*fi, 1);
        first.Commit();
        TVhTransaction now(*second);
        Insert(*second, 2);
        now.Commit();
    } else {
        TVhTransaction concurrent(*second);
        Insert(*second, 2);
        Insert(*fi, 1);
        concurrent.Commit();
        first.Commit();
    }
    QCOMPARE(Rows(), 2);
}

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
