// The data sets on a real database: the record-lock hooks of edit, post,
// cancel and delete.
#include "tsDataSetFixture.h"

#include "core/utDateFormat.h"
#include "core/utErrors.h"
#include "core/utFilterExpr.h"
#include "db/VhSchema.h"
#include "support/tsRecordingLockProvider.h"

#include <QBuffer>
#include <QtTest>

// Each test starts from the rows that ResetRows restores in init, so a test may edit, delete or
// refuse locks without affecting the next one. The database setup runs once per test case.
class TestDataSetLocks : public QObject, private TDataSetFixture {
    Q_OBJECT
private slots:
    void initTestCase() {
        FI_REQUIRE_TEST_BACKEND();
        SetUpDatabases();
    }
    void cleanupTestCase() { TearDownDatabases(); }
    void init() { ResetRows(); }

    void recordLocksCheckAndMakeAreOneSetting();
    void lockHooks_data();
    void lockHooks();
    void refusedLockLeavesBrowseMode();
    void failedPostKeepsTheLockAndCancelReleasesIt();
    void noLockWithoutUniqueKeyOrWhenSwitchedOff();
    void isLocked();
};

// Checks that RecordLocksCheck and RecordLocksMake behave as one flag, whether it is set through
// either setter or through the Qt property system. The flag is on by default for queries, tables
// and stored procedures.
void TestDataSetLocks::recordLocksCheckAndMakeAreOneSetting() {
    TVhMSQuery q;
    QVERIFY(q.RecordLocksMake());
    QVERIFY(q.RecordLocksCheck());
    QCOMPARE(q.VhVersion(), QStringLiteral("2.1"));
    QVERIFY(q.RefreshOptions() == TVhRefreshOptions(roBeforeEdit));
    q.SetRecordLocksCheck(false);
    QVERIFY(!q.RecordLocksMake());
    q.SetRecordLocksMake(true);
    QVERIFY(q.RecordLocksCheck());
    q.setProperty("RecordLocksCheck", false);
    QCOMPARE(q.property("RecordLocksMake").toBool(), false);
    TVhMSTable t;
    TVhMSStoredProc s;
    QVERIFY(t.RecordLocksMake() && s.RecordLocksMake());
}

// Each row lists the actions that lockHooks replays in order, and the exact call list the
// recording provider must end up with. "Take" and "Release" entries come from the provider, "held"
// and "free" come from the check action, and "during delete" comes from the BeforeDelete handler.
void TestDataSetLocks::lockHooks_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("calls");
    using L = QStringList;
    // Rows in insert state have no stored record yet, so appending or inserting must never reach
    // the provider.
    QTest::newRow("insert and post takes no lock") << L{"append", "set", "post"} << L{};
    QTest::newRow("insert and cancel") << L{"insert", "cancel"} << L{};
    QTest::newRow("edit takes, post releases")
        << L{"edit", "check", "set", "post"} << L{"Take FI.PERSON.K1", "held", "Release FI.PERSON.K1"};
    QTest::newRow("edit takes, cancel releases")
        << L{"edit", "cancel"} << L{"Take FI.PERSON.K1", "Release FI.PERSON.K1"};
    QTest::newRow("unmodified edit and next")
        << L{"edit", "next"} << L{"Take FI.PERSON.K1", "Release FI.PERSON.K1"};
    QTest::newRow("modified edit and next")
        << L{"edit", "set", "next"} << L{"Take FI.PERSON.K1", "Release FI.PERSON.K1"};
    QTest::newRow("delete holds the lock during the delete")
        << L{"delete"} << L{"Take FI.PERSON.K1", "during delete: held", "Release FI.PERSON.K1"};
    QTest::newRow("close while editing releases")
        << L{"edit", "close"} << L{"Take FI.PERSON.K1", "Release FI.PERSON.K1"};
    // A second Edit while already editing must not take the lock again. A single Release then
    // balances the single Take.
    QTest::newRow("second edit is no second lock")
        << L{"edit", "edit", "cancel"} << L{"Take FI.PERSON.K1", "Release FI.PERSON.K1"};
    // Next moves to the second fixture row before editing, so the recorded lock names key K2
    // instead of K1.
    QTest::newRow("edit of the next record")
        << L{"next", "edit", "post"} << L{"Take FI.PERSON.K2", "Release FI.PERSON.K2"};
}

void TestDataSetLocks::lockHooks() {
    QFETCH(QStringList, actions);
    QFETCH(QStringList, calls);
    // For the life of this scope, the provider's record of calls is reachable as locks->calls and
    // the keys it currently holds as locks->held.
    TRecordingLockScope locks(dbs->Backend());
    auto q = Query();
    // This handler records whether a lock is held when BeforeDelete fires, which shows that Delete
    // takes the lock before the handler runs.
    q->BeforeDelete = [&](TVhCustomDataSet&) {
        locks->calls << (locks->held.isEmpty() ? "during delete: free" : "during delete: held");
    };
    q->Open();
    for (const QString& a : actions) {
        if (a == "append")
            q->Append();
        else if (a == "insert")
            q->Insert();
        else if (a == "edit")
            q->Edit();
        else if (a == "post")
            q->Post();
        else if (a == "cancel")
            q->Cancel();
        else if (a == "delete")
            q->Delete();
        else if (a == "next")
            q->Next();
        else if (a == "close")
            q->Close();
        else if (a == "set") {
            // A new row also needs its unique key, so the key is set to K8. An edited row only
            // changes NAME.
            if (q->State() == TVhDataSetState::Insert)
                q->FieldByName("UNIQUEKEY").SetAsString("K8");
            q->FieldByName("NAME").SetAsString("Locked Name");
        } else if (a == "check") {
            // A non-empty LockTableName means this data set currently holds a record lock.
            locks->calls << (q->LockTableName().isEmpty() ? "free" : "held");
        }
    }
    // Whatever the sequence of actions, every lock must be given back by the end and the data set
    // must report none.
    QCOMPARE(locks->calls, calls);
    QVERIFY(locks->held.isEmpty());
    QVERIFY(q->LockTableName().isEmpty());
}

// The provider refuses K1. Edit must then throw a lock error that carries the key and table and is
// flagged as expected. The data set must stay in Browse without firing BeforeEdit, and a Delete
// must be refused the same way.
void TestDataSetLocks::refusedLockLeavesBrowseMode() {
    TRecordingLockScope locks(dbs->Backend());
    locks->refusedKeys.insert("K1");
    auto q = Query();
    bool beforeEdit = false;
    q->BeforeEdit = [&](TVhCustomDataSet&) { beforeEdit = true; };
    q->Open();
    try {
        q->Edit();
        QFAIL("edited a record locked by someone else");
    } catch (const EVhDBLockError& e) {
        QCOMPARE(e.Message(), VhLockRefusedMessage());
        QCOMPARE(e.UniqueKey(), QStringLiteral("K1"));
        QCOMPARE(e.TableName(), QStringLiteral("PERSON"));
        QVERIFY(e.IsExpected());
    }
    QCOMPARE(q->State(), TVhDataSetState::Browse);
    QVERIFY(!beforeEdit);
    QVERIFY(q->LockTableName().isEmpty());
    QVERIFY_THROWS_EXCEPTION(EVhDBLockError, q->Delete());
    QCOMPARE(Scalar("SELECT COUNT(*) FROM PERSON WHERE UNIQUEKEY = 'K1'").toInt(), 1);
    // The refused Delete left all four fixture rows in place.
    QCOMPARE(q->RecordCount(), 4);
    // A failing edit (the row is gone) releases the lock it took.
    q->Next();
    // The row under the cursor is removed over the raw connection, so Edit fails after it took the
    // lock. The last two recorded calls show that the lock was given back.
    raw->Exec(QStringLiteral("DELETE FROM PERSON WHERE UNIQUEKEY = 'K2'"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Edit());
    QCOMPARE(locks->calls.mid(locks->calls.size() - 2),
             (QStringList{"Take FI.PERSON.K2", "Release FI.PERSON.K2"}));
    QVERIFY(locks->held.isEmpty());
}

// The database rejects AGE -5, so Post throws. The data set stays in Edit and keeps its lock, so
// the values can be corrected. Cancel then releases the lock.
void TestDataSetLocks::failedPostKeepsTheLockAndCancelReleasesIt() {
    TRecordingLockScope locks(dbs->Backend());
    auto q = Query();
    q->Open();
    q->Edit();
    q->FieldByName("AGE").SetAsInteger(-5);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Post());
    QCOMPARE(q->State(), TVhDataSetState::Edit);
    QCOMPARE(locks->calls, QStringList{"Take FI.PERSON.K1"});
    QVERIFY(!q->LockTableName().isEmpty());
    q->Cancel();
    QCOMPARE(locks->calls, (QStringList{"Take FI.PERSON.K1", "Release FI.PERSON.K1"}));
    QVERIFY(q->LockTableName().isEmpty());
    // An AfterPost handler that fails after the row was written still frees the lock.
    q->AfterPost = [](TVhCustomDataSet&) { throw Exception("log failed"); };
    q->Edit();
    q->FieldByName("AGE").SetAsInteger(33);
    QVERIFY_THROWS_EXCEPTION(Exception, q->Post());
    QCOMPARE(q->State(), TVhDataSetState::Browse);
    QVERIFY(locks->held.isEmpty());
}

// A table without UNIQUEKEY gets no lock at all. Turning RecordLocksCheck off removes locking from
// edit, post, delete and IsLocked alike.
void TestDataSetLocks::noLockWithoutUniqueKeyOrWhenSwitchedOff() {
    TRecordingLockScope locks(dbs->Backend());
    auto nokey = Query("SELECT * FROM NOKEY", "qryNoKey");
    nokey->Open();
    nokey->Edit();
    nokey->Cancel();
    QVERIFY(locks->calls.isEmpty());
    auto q = Query();
    q->SetRecordLocksCheck(false);
    q->Open();
    q->Edit();
    q->FieldByName("NAME").SetAsString("Unlocked");
    q->Post();
    q->Delete();
    QVERIFY(!q->IsLocked());
    QVERIFY(locks->calls.isEmpty());
}

// On an open data set, IsLocked probes by taking the lock and releasing it at once. A refused key
// reports true. In every case the state stays Browse.
void TestDataSetLocks::isLocked() {
    TRecordingLockScope locks(dbs->Backend());
    auto q = Query();
    QVERIFY(!q->IsLocked()); // closed
    q->Open();
    QVERIFY(!q->IsLocked()); // free: a lock was taken and given back at once
    QCOMPARE(locks->calls, (QStringList{"Take FI.PERSON.K1", "Release FI.PERSON.K1"}));
    QCOMPARE(q->State(), TVhDataSetState::Browse);
    locks->calls.clear();
    locks->refusedKeys.insert("K1");
    QVERIFY(q->IsLocked());
    QCOMPARE(q->State(), TVhDataSetState::Browse);
    locks->refusedKeys.clear();
    locks->calls.clear();
    q->Edit();
    locks->calls.clear();
    // While this data set is editing the record, it answers true from its own lock without calling
    // the provider.
    QVERIFY(q->IsLocked()); // this data set edits it: no server work
    QVERIFY(locks->calls.isEmpty());
    q->Cancel();
    // An empty result has no current record, so IsLocked reports false.
    auto empty = Query("SELECT * FROM PERSON WHERE 1 = 2");
    empty->Open();
    QVERIFY(!empty->IsLocked());
}

// --- the program's tables ------------------------------------------------------

QTEST_GUILESS_MAIN(TestDataSetLocks)
#include "tst_datasetlocks.moc"
