// Sixteen workstations at once on one set of databases (SQLite files in one
// data folder, or one PostgreSQL server): each is a process of its own
// (tsNextNumberWorker) that draws report numbers and, after each, edits the
// same report under its record lock, raising a counter in it.  No number is
// issued twice, no edit is lost, and no lock is left behind.

#include "core/utUniqueKey.h"
#include "db/VhBackend.h"
#include "db/VhRecordLockProviders.h"
#include "db/VhSchema.h"
#include "support/tsBackend.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

class TestConcurrency : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sixteenWorkstationsNumberAndEditOneReport();

private:
    // The locks and holder rows of the back end that are left.
    int LocksLeft();

    std::unique_ptr<TTestDatabases> dbs;
    std::unique_ptr<TVhConnection> fi;
    const QString reportKey = NewUniqueKey();
};

void TestConcurrency::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    dbs = std::make_unique<TTestDatabases>(QStringList{QStringLiteral("CFG"), QStringLiteral("FI")});
    auto cfg = dbs->Connect(QStringLiteral("CFG"));
    TVhSchema::Instance().CreateOrUpgrade(*cfg, QStringLiteral("CFG"));
    cfg->Exec(QStringLiteral("INSERT INTO CFGAGNCY (ORG, ORG_ABBREV, [PRIMARY], UNIQUEKEY) VALUES ('Agency', "
                             "'ABC', 1, :Key)"),
              {{QStringLiteral("Key"), NewUniqueKey()}});
    fi = dbs->Connect(QStringLiteral("FI"));
    TVhSchema::Instance().CreateOrUpgrade(*fi, QStringLiteral("FI"));
    if (dbs->Backend() == TVhBackend::PostgreSQL)
        VhEnsurePostgresLockTable(*fi);
    fi->Exec(QStringLiteral("INSERT INTO FI (FINO, CADNO, UNIQUEKEY) VALUES ('ABC24FIR999999', '0', :Key)"),
             {{QStringLiteral("Key"), reportKey}});
}

void TestConcurrency::cleanupTestCase() {
    fi.reset();
    dbs.reset();
}

int TestConcurrency::LocksLeft() {
    if (dbs->Backend() == TVhBackend::PostgreSQL)
        return fi
                   ->ExecScalar(QStringLiteral(
                       "SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND granted AND database = "
                       "(SELECT oid FROM pg_database WHERE datname = current_database())"))
                   .toInt() +
               fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM public.vh_record_locks")).toInt();
    const QString file = VhSqliteLockFileName(dbs->Folder());
    if (!QFileInfo::exists(file))
        return 0;
    return TVhConnection::Open(QStringLiteral("Provider=SQLite;Data Source=") + file)
        ->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM RecordLocks"))
        .toInt();
}

void TestConcurrency::sixteenWorkstationsNumberAndEditOneReport() {
    const QString worker = QCoreApplication::applicationDirPath() + QStringLiteral("/tsNextNumberWorker");
    QVERIFY2(QFileInfo::exists(worker), qPrintable(worker));
    constexpr int Workers = 16;
    constexpr int Each = 25;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < Workers; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(worker, {dbs->ConnectionString(QStringLiteral("CFG")), QString::number(Each),
                          QStringLiteral("ABC"), dbs->ConnectionString(QStringLiteral("FI")), reportKey});
        QVERIFY2(p->waitForStarted(10000), qPrintable(p->errorString()));
        procs.push_back(std::move(p));
    }
    // All connected, with the report open, before any starts.
    for (auto& p : procs) {
        while (!p->canReadLine())
            QVERIFY2(p->waitForReadyRead(60000), qPrintable(QString::fromUtf8(p->readAllStandardError())));
        QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
    }
    QElapsedTimer t;
    t.start();
    // Each gets its line now, not when it is waited for.
    for (auto& p : procs) {
        p->write("go\n");
        QVERIFY(p->waitForBytesWritten(10000));
    }
    QStringList numbers;
    int refused = 0;
    for (auto& p : procs) {
        QVERIFY(p->waitForFinished(120000));
        const QString err = QString::fromUtf8(p->readAllStandardError());
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(err));
        const QStringList lines =
            QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), Each + 1);
        QVERIFY2(lines.last().startsWith(QStringLiteral("# refused ")), qPrintable(lines.last()));
        refused += lines.last().section(QLatin1Char(' '), 2).toInt();
        numbers += lines.mid(0, Each);
    }
    qInfo("%d numbers and edits in %lld ms; %d edits refused for the lock and tried again", Workers * Each,
          t.elapsed(), refused);

    // No number twice: the numbers are 1 to Workers * Each without a gap.
    const QSet<QString> distinct(numbers.cbegin(), numbers.cend());
    QCOMPARE(distinct.size(), Workers * Each);
    const QString year =
        QString::number(QDate::currentDate().year() % 100).rightJustified(2, QLatin1Char('0'));
    for (int i = 1; i <= Workers * Each; ++i)
        QVERIFY(distinct.contains(QStringLiteral("ABC%1FIR%2").arg(year).arg(i, 6, 10, QLatin1Char('0'))));
    // No edit lost: every one of them raised the counter.
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT CADNO FROM FI WHERE UNIQUEKEY = :Key"),
                            {{QStringLiteral("Key"), reportKey}})
                 .toString()
                 .trimmed(),
             QString::number(Workers * Each));
    // No lock left behind (PostgreSQL gives a closed session's locks back a
    // few milliseconds later; these were released before the end).
    QElapsedTimer wait;
    wait.start();
    while (LocksLeft() != 0 && wait.elapsed() < 5000)
        QThread::msleep(20);
    QCOMPARE(LocksLeft(), 0);
    // And the workstations did get in each other's way.
    QVERIFY(refused > 0);
}

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
