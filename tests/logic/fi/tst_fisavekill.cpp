// A report save killed half-way: another process (tst_fisavechild) saves a
// report as the record window does when it closes and is killed with SIGKILL
// while it stands inside the save's transaction, after some of the rows are
// written.  The database then holds all of the save or none of it - no
// person or comment row without its report, no log row of rows that are not
// stored - and the locks the killed process held are free again.
#include "core/utDateFormat.h"
#include "logic/fi/tsFIFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <functional>

namespace {

// Polls `condition` until it holds or `ms` have passed.
bool WaitFor(const std::function<bool()>& condition, int ms = 10000) {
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

class TestFISaveKill : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void killedSaveLeavesAllOrNothing_data();
    void killedSaveLeavesAllOrNothing();

private:
    // The next line of the child; false (with the line shown) when it is not `expected`.
    bool ReadLine(QProcess& child, const QByteArray& expected);

    std::unique_ptr<TTestWorkspace> FWs;
    std::unique_ptr<TVhConnection> FRaw;
    std::unique_ptr<TSeed> FSeed;
};

void TestFISaveKill::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    SetShortDateFormat(QStringLiteral("M/d/yyyy"));
    FWs = std::make_unique<TTestWorkspace>();
    FRaw = FWs->Connect(QStringLiteral("FI"));
    FSeed = std::make_unique<TSeed>(*FRaw);
}

void TestFISaveKill::cleanupTestCase() {
    FSeed.reset();
    FRaw.reset();
    FWs.reset();
    SetShortDateFormat(QString());
}

bool TestFISaveKill::ReadLine(QProcess& child, const QByteArray& expected) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        if (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line == expected)
                return true;
            qWarning("tst_fisavechild: %s", line.constData());
            return false;
        }
        if (child.state() == QProcess::NotRunning && !child.canReadLine() && child.bytesAvailable() == 0)
            return false;
        child.waitForReadyRead(100);
    }
    return false;
}

void TestFISaveKill::killedSaveLeavesAllOrNothing_data() {
    QTest::addColumn<QString>("scenario"); // new: a new report; more: a stored one gets more
    QTest::addColumn<int>("stopAfter");    // rows written when it is killed; 0: not killed
    QTest::addColumn<QString>("stopped");  // the data set of the last row written
    QTest::addColumn<QString>("after");    // the report as another workstation sees it
    const QString none = QStringLiteral("FI 0 FI_PER 0 FI_COM 0 log 0 | - - -");
    const QString stored = QStringLiteral("FI 1 FI_PER 1 FI_COM 1 log 0 | - - Observed.");
    QTest::newRow("new report, killed after its comment") << "new" << 1 << "tblFICom" << none;
    QTest::newRow("new report, killed after its comment and person") << "new" << 2 << "tblFiPer" << none;
    QTest::newRow("new report, saved") << "new" << 0 << ""
                                       << "FI 1 FI_PER 1 FI_COM 1 log 3 | C24001 SR Changed.";
    QTest::newRow("stored report, killed after its comment") << "more" << 1 << "tblFICom" << stored;
    QTest::newRow("stored report, killed after its comment and new person")
        << "more" << 2 << "tblFiPer" << stored;
    QTest::newRow("stored report, saved") << "more" << 0 << ""
                                          << "FI 1 FI_PER 2 FI_COM 1 log 3 | C24001 SR Changed.";
}

void TestFISaveKill::killedSaveLeavesAllOrNothing() {
    QFETCH(QString, scenario);
    QFETCH(int, stopAfter);
    QFETCH(QString, stopped);
    QFETCH(QString, after);
    TOtherWorkstation other(*FWs);
    const QString no = NewFINo();
    QString reportKey;
    QString commentKey;
    if (scenario == QLatin1String("more")) {
        reportKey = FSeed->Report(no);
        FSeed->Person(no, QStringLiteral("10000412"));
        commentKey = FSeed->Comment(no, QStringLiteral("Observed."));
    }

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(FI_SAVECHILD_PATH),
                {FWs->ProgramPath(), no, scenario, QString::number(stopAfter)});
    QVERIFY(child.waitForStarted(10000));
    if (stopAfter > 0) {
        // It stands inside the transaction: kill it there.
        QVERIFY(ReadLine(child, QStringLiteral("STOPPED %1 %2").arg(stopAfter).arg(stopped).toUtf8()));
        QVERIFY(::kill(pid_t(child.processId()), SIGKILL) == 0);
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    } else {
        QVERIFY(ReadLine(child, "SAVED"));
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitCode(), 0);
    }

    QCOMPARE(other.Report(no), after);
    QCOMPARE(other.Orphans(), 0);
    // The rows the killed process edited can be edited again (PostgreSQL
    // ends the killed session a moment later).
    if (!reportKey.isEmpty()) {
        QVERIFY(WaitFor([&] { return other.CanLock(QStringLiteral("FI"), reportKey); }));
        QVERIFY(WaitFor([&] { return other.CanLock(QStringLiteral("FI_COM"), commentKey); }));
    }
    // The database takes writes again.
    const QString later = NewFINo();
    FSeed->Report(later);
    QCOMPARE(other.Report(later), QStringLiteral("FI 1 FI_PER 0 FI_COM 0 log 0 | - - -"));
}

QTEST_GUILESS_MAIN(TestFISaveKill)
#include "tst_fisavekill.moc"
