// The lock-out of the program's own sign-in routine on SQLite and PostgreSQL:
// five refusals within fifteen minutes lock a user out for fifteen minutes;
// no refusal goes uncounted, also in the very moment the count starts again
// (end of a lock-out, accepted sign-in, administrator's release); and the
// workstation's clock, moved forward or back, can neither end a lock-out early
// nor make one last longer nor let refusals escape the count.
//
// Time passes with Elapse: on SQLite the fixed clock moves on (wall clock and
// uptime alike), on PostgreSQL, whose own clock decides, every time the
// routines stored is moved back by as much.  The workstation's clock is set
// by hand with MoveWallClock, which lets no time pass.

#include "core/utClock.h"
#include "core/utUniqueKey.h"
#include "db/VhBackend.h"
#include "db/VhLocalRoutines.h"
#include "db/VhSQLDatabase.h"
#include "db/VhSchema.h"
#include "db/VhServerRoutines.h"
#include "support/tsBackend.h"

#include <QSqlQuery>
#include <QtTest>

namespace {
const QDateTime Start(QDate(2024, 3, 5), QTime(9, 30, 0));
const QString User = QStringLiteral("JSMITH");
const QString GoodPassword = QStringLiteral("Tr4in-xy");
const QString WrongPassword = QStringLiteral("Wr0ng-pass");
} // namespace

class TestSignInLockout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    // the count
    void lockoutAfterFiveRefusals();
    void lockoutCountsOnlyTheLastFifteenMinutes();
    void acceptedSignInForgetsRefusals();
    void administratorReleasesTheLockout();
    void refusalsInTheMomentTheCountStartsAgain_data();
    void refusalsInTheMomentTheCountStartsAgain();
    // the clock
    void clockMovedForwardKeepsTheLockout_data();
    void clockMovedForwardKeepsTheLockout();
    void clockMovedBackLetsNoRefusalEscape_data();
    void clockMovedBackLetsNoRefusalEscape();
    void refusalsStampedAheadCountOnlyWhileNear_data();
    void refusalsStampedAheadCountOnlyWhileNear();
    void lockoutSetAheadLastsAtMostFifteenMinutes();
    void restartWithTheClockSetBack();
    void signInTimesComeFromTheSignInClock();

private:
    bool IsPostgres() const { return dbs->Backend() == TVhBackend::PostgreSQL; }
    TVhConnection& Emp() { return empMast->Connection(); }
    bool SignIn(const QString& password, const QString& user = User);
    // `count` refused sign-ins with a wrong password.
    void Refuse(int count, const QString& user = User);
    void Elapse(qint64 secs);
    // How far before the end of a lock-out a test looks whether it still
    // holds: on SQLite the fixed clock stands still, so one second; on
    // PostgreSQL the server's clock runs on while the test works (seconds on
    // a loaded machine), so a minute.
    qint64 Slack() const { return IsPostgres() ? 60 : 1; }
    // The routines' time now plus `secs`, for a statement (PostgreSQL: an
    // expression on the server's clock; SQLite: a bound parameter :At).
    QString At(qint64 secs, QVariantMap& params);
    // A refusal written by another workstation, stamped `secs` from now.
    void AddRefusalOfAnotherWorkstation(qint64 secs);
    QDateTime ServerNow();
    QDateTime Stored(const QString& sql);

    std::unique_ptr<TTestDatabases> dbs;
    std::unique_ptr<TVhSQLDatabase> empMast;
    std::unique_ptr<IVhServerRoutines> routines;
    std::unique_ptr<TFixedClock> clock;
};

void TestSignInLockout::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    dbs = std::make_unique<TTestDatabases>(QStringList{QStringLiteral("EMPMAST")});
    TVhSchema::Instance().CreateOrUpgrade(*dbs->Connect(QStringLiteral("EMPMAST")),
                                          QStringLiteral("EMPMAST"));
    empMast = std::make_unique<TVhSQLDatabase>();
    empMast->SetConnectString(dbs->ConnectionString(QStringLiteral("EMPMAST")));
    routines = CreateVhServerRoutines(dbs->Backend());
}

void TestSignInLockout::cleanupTestCase() {
    routines.reset();
    empMast.reset();
    clock.reset();
    dbs.reset();
}

void TestSignInLockout::init() {
    // A new clock for each test: another computer start, so the sign-in
    // clock of SQLite is read afresh from the wall clock.
    clock.reset();
    clock = std::make_unique<TFixedClock>(Start);
    Emp().Exec(QStringLiteral("DELETE FROM Users"));
    Emp().Exec(QStringLiteral("DELETE FROM LoginHistory"));
    for (const QString& name : {User, QStringLiteral("OTHER")}) {
        Emp().Exec(QStringLiteral("INSERT INTO Users (UserName, UNIQUEKEY) VALUES (:Name, :Key)"),
                   {{QStringLiteral("Name"), name}, {QStringLiteral("Key"), NewUniqueKey()}});
        QCOMPARE(routines->UpdatePassword(*empMast, name, GoodPassword), 1);
    }
}

bool TestSignInLockout::SignIn(const QString& password, const QString& user) {
    TVhLoginRequest r;
    r.UserName = user;
    r.Password = password;
    r.ModuleName = QStringLiteral("fi");
    r.ModuleVersion = QStringLiteral("1.0");
    return routines->Login(*empMast, r).Accepted;
}

void TestSignInLockout::Refuse(int count, const QString& user) {
    for (int i = 0; i < count; ++i)
        QVERIFY(!SignIn(WrongPassword, user));
}

void TestSignInLockout::Elapse(qint64 secs) {
    clock->AdvanceSecs(secs);
    if (!IsPostgres())
        return;
    const QString by = QStringLiteral("INTERVAL '%1 seconds'").arg(secs);
    Emp().Exec(QStringLiteral("UPDATE Users SET FailedLoginsFrom = FailedLoginsFrom - %1, LockedUntil = "
                              "LockedUntil - %1, PwdLastChanged = PwdLastChanged - %1")
                   .arg(by));
    Emp().Exec(
        QStringLiteral("UPDATE LoginHistory SET LoginTime = LoginTime - %1, LogoutTime = LogoutTime - %1")
            .arg(by));
}

QString TestSignInLockout::At(qint64 secs, QVariantMap& params) {
    if (IsPostgres())
        return QStringLiteral("(LOCALTIMESTAMP + INTERVAL '%1 seconds')").arg(secs);
    params.insert(QStringLiteral("At"), VhSqliteSignInNow(Emp()).addSecs(secs));
    return QStringLiteral(":At");
}

void TestSignInLockout::AddRefusalOfAnotherWorkstation(qint64 secs) {
    QVariantMap params{{QStringLiteral("User"), User}, {QStringLiteral("Key"), NewUniqueKey()}};
    const QString at = At(secs, params);
    Emp().Exec(
        QStringLiteral("INSERT INTO LoginHistory (UserName, LoginTime, Success, PrimaryLogin, ComputerName, "
                       "UNIQUEKEY) VALUES (:User, %1, 0, 1, 'WS-AHEAD', :Key)")
            .arg(at),
        params);
}

QDateTime TestSignInLockout::ServerNow() {
    return Emp().ExecScalar(QStringLiteral("SELECT LOCALTIMESTAMP")).toDateTime();
}

QDateTime TestSignInLockout::Stored(const QString& sql) {
    const QVariant v = Emp().ExecScalar(sql);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    return QDateTime::fromString(v.toString().replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
}

// --- the count ----------------------------------------------------------------------

void TestSignInLockout::lockoutAfterFiveRefusals() {
    for (int i = 0; i < VhLockoutFailures; ++i) {
        Elapse(10);
        Refuse(1);
    }
    QCOMPARE(
        Emp().ExecScalar(QStringLiteral("SELECT FailedLogins FROM Users WHERE UserName = 'JSMITH'")).toInt(),
        VhLockoutFailures);
    // Locked: the right password is refused with the same text.
    Elapse(1);
    QVERIFY(!SignIn(GoodPassword));
    Elapse(VhLockoutSecs - 1 - Slack());
    QVERIFY(!SignIn(GoodPassword));
    // Released when the period is over; the attempts made while locked do
    // not count towards the next lock-out.
    Elapse(Slack());
    Refuse(1);
    QVERIFY(SignIn(GoodPassword));
    QCOMPARE(
        Emp().ExecScalar(QStringLiteral("SELECT FailedLogins FROM Users WHERE UserName = 'JSMITH'")).toInt(),
        0);
}

// Five refusals lock only when they fall within fifteen minutes, wherever the
// fifteen minutes start.
void TestSignInLockout::lockoutCountsOnlyTheLastFifteenMinutes() {
    const int offsets[] = {0, 600, 840, 901, 1000}; // seconds after the first
    int at = 0;
    for (int s : offsets) {
        Elapse(s - at);
        at = s;
        Refuse(1);
    }
    // The first refusal is out of the window of the fifth: four count.
    QCOMPARE(
        Emp().ExecScalar(QStringLiteral("SELECT FailedLogins FROM Users WHERE UserName = 'JSMITH'")).toInt(),
        4);
    Elapse(1);
    QVERIFY(SignIn(GoodPassword));

    // Four at the end of one quarter hour and one at the start of the next
    // are five within fifteen minutes.
    Elapse(1999);
    for (int i = 0; i < 4; ++i) {
        Elapse(1);
        Refuse(1);
    }
    Elapse(800);
    Refuse(1);
    Elapse(1);
    QVERIFY(!SignIn(GoodPassword));
}

void TestSignInLockout::acceptedSignInForgetsRefusals() {
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < VhLockoutFailures - 1; ++i) {
            Elapse(1);
            Refuse(1);
        }
        Elapse(1);
        QVERIFY2(SignIn(GoodPassword), qPrintable(QString::number(round)));
    }
    // Refusals of another user do not count for this one.
    for (int i = 0; i < VhLockoutFailures; ++i) {
        Elapse(1);
        Refuse(1, QStringLiteral("OTHER"));
    }
    QVERIFY(SignIn(GoodPassword));
    QVERIFY(!SignIn(GoodPassword, QStringLiteral("OTHER")));
}

void TestSignInLockout::administratorReleasesTheLockout() {
    for (int i = 0; i < VhLockoutFailures; ++i) {
        Elapse(1);
        Refuse(1);
    }
    QVERIFY(!SignIn(GoodPassword));
    // (A refusal in the very moment of the release would count: the release
    // comes a second after the last one.)
    Elapse(1);
    routines->ReleaseLockout(*empMast, QStringLiteral("jsmith"));
    QVERIFY(
        Emp().ExecScalar(QStringLiteral("SELECT LockedUntil FROM Users WHERE UserName = 'JSMITH'")).isNull());
    // After a release the earlier refusals no longer count: four more do not lock.
    for (int i = 0; i < VhLockoutFailures - 1; ++i) {
        Elapse(1);
        Refuse(1);
    }
    QVERIFY(SignIn(GoodPassword));
}

// The count starts again at the end of a lock-out, at an accepted sign-in and
// at an administrator's release.  Refusals made in that very moment (on
// SQLite: at the same millisecond; on PostgreSQL: straight after) count like
// any other: five lock the user out, and the guesses after them do not count
// but are refused.
void TestSignInLockout::refusalsInTheMomentTheCountStartsAgain_data() {
    QTest::addColumn<QString>("start");
    QTest::newRow("end of a lock-out") << "lock-out";
    QTest::newRow("accepted sign-in") << "sign-in";
    QTest::newRow("administrator's release") << "release";
}

void TestSignInLockout::refusalsInTheMomentTheCountStartsAgain() {
    QFETCH(QString, start);
    if (start == QLatin1String("lock-out")) {
        Refuse(VhLockoutFailures);
        QVERIFY(!SignIn(GoodPassword));
        Elapse(VhLockoutSecs);
    } else if (start == QLatin1String("sign-in")) {
        Refuse(VhLockoutFailures - 1);
        QVERIFY(SignIn(GoodPassword));
    } else {
        Refuse(VhLockoutFailures);
        routines->ReleaseLockout(*empMast, User);
    }
    Refuse(10);
    Refuse(4);
    QVERIFY(!SignIn(GoodPassword));
    QVERIFY(!Emp()
                 .ExecScalar(QStringLiteral("SELECT LockedUntil FROM Users WHERE UserName = 'JSMITH'"))
                 .isNull());
}

// --- the clock ----------------------------------------------------------------------

// The workstation's clock set forward past the end of a lock-out, or far
// beyond it, ends nothing; the lock-out ends when its time has passed.
void TestSignInLockout::clockMovedForwardKeepsTheLockout_data() {
    QTest::addColumn<qint64>("forward");
    QTest::newRow("just past the end") << qint64(VhLockoutSecs + 1);
    QTest::newRow("a day") << qint64(24 * 3600);
}

void TestSignInLockout::clockMovedForwardKeepsTheLockout() {
    QFETCH(qint64, forward);
    Refuse(VhLockoutFailures);
    clock->MoveWallClock(forward);
    QVERIFY(!SignIn(GoodPassword));
    Elapse(VhLockoutSecs - Slack());
    QVERIFY(!SignIn(GoodPassword));
    Elapse(Slack());
    QVERIFY(SignIn(GoodPassword));
}

// A clock set back lets no refusal escape the count: not behind the moment
// the count started (the last accepted sign-in; also when the computer then
// starts again with the clock set back), and not in batches of four with the
// clock set back a quarter of an hour or a day before each.  Nor does it make
// the lock-out longer.
void TestSignInLockout::clockMovedBackLetsNoRefusalEscape_data() {
    QTest::addColumn<qint64>("back");
    QTest::addColumn<bool>("signedInFirst");
    QTest::addColumn<bool>("restart");
    QTest::newRow("behind the last accepted sign-in") << qint64(60) << true << false;
    QTest::newRow("behind the last accepted sign-in, restarted") << qint64(60) << true << true;
    QTest::newRow("a quarter hour back between batches")
        << qint64(VhLockoutWindowSecs + 60) << false << false;
    QTest::newRow("a day back between batches") << qint64(24 * 3600) << false << false;
}

void TestSignInLockout::clockMovedBackLetsNoRefusalEscape() {
    QFETCH(qint64, back);
    QFETCH(bool, signedInFirst);
    QFETCH(bool, restart);
    if (signedInFirst)
        QVERIFY(SignIn(GoodPassword));
    for (int batch = 0; batch < 3; ++batch) {
        clock->MoveWallClock(-back);
        if (restart)
            clock->Restart();
        Refuse(VhLockoutFailures - 1);
    }
    QVERIFY(!SignIn(GoodPassword));
    Elapse(VhLockoutSecs);
    QVERIFY(SignIn(GoodPassword));
}

// Refusals written by a workstation whose clock is ahead count while they lie
// within the fifteen minutes of the count, whichever side of now; stamped
// further ahead they do not count now (and count for no longer than any other
// once their time comes).
void TestSignInLockout::refusalsStampedAheadCountOnlyWhileNear_data() {
    QTest::addColumn<qint64>("ahead");
    QTest::addColumn<bool>("locked");
    QTest::newRow("ten minutes ahead") << qint64(600) << true;
    QTest::newRow("an hour ahead") << qint64(3600) << false;
    QTest::newRow("a year ahead") << qint64(366 * 24 * 3600) << false;
}

void TestSignInLockout::refusalsStampedAheadCountOnlyWhileNear() {
    QFETCH(qint64, ahead);
    QFETCH(bool, locked);
    for (int i = 0; i < VhLockoutFailures - 1; ++i)
        AddRefusalOfAnotherWorkstation(ahead);
    Refuse(1);
    QCOMPARE(SignIn(GoodPassword), !locked);
    if (!locked)
        return;
    // The lock-out lasts its fifteen minutes; the refusals ahead, made before
    // its end, do not count with the next ones.
    Elapse(VhLockoutSecs);
    Refuse(VhLockoutFailures - 1);
    QVERIFY(SignIn(GoodPassword));
}

// A lock-out set with a clock two hours ahead (by another workstation, or
// before the clock was set back) ends at the latest fifteen minutes after it
// is next looked at, and the refusals from then on count.
void TestSignInLockout::lockoutSetAheadLastsAtMostFifteenMinutes() {
    QVariantMap params;
    const QString at = At(2 * 3600, params);
    Emp().Exec(
        QStringLiteral("UPDATE Users SET FailedLogins = 5, LockedUntil = %1, FailedLoginsFrom = %1 WHERE "
                       "UserName = 'JSMITH'")
            .arg(at),
        params);
    QVERIFY(!SignIn(GoodPassword));
    Elapse(VhLockoutSecs - Slack());
    QVERIFY(!SignIn(GoodPassword));
    Elapse(Slack());
    Refuse(VhLockoutFailures);
    QVERIFY(!SignIn(GoodPassword));
    Elapse(VhLockoutSecs);
    QVERIFY(SignIn(GoodPassword));
}

// The computer starts again with its clock set back two hours (SQLite reads
// the wall clock again; PostgreSQL's clock is the server's): a lock-out set
// before still ends fifteen minutes after it began at the latest.
void TestSignInLockout::restartWithTheClockSetBack() {
    Refuse(VhLockoutFailures);
    clock->MoveWallClock(-2 * 3600);
    clock->Restart();
    QVERIFY(!SignIn(GoodPassword));
    Elapse(VhLockoutSecs);
    QVERIFY(SignIn(GoodPassword));
}

// The times the routines store come from the sign-in clock: on PostgreSQL the
// server's, whatever the workstation's clock says; on SQLite the computer's
// sign-in clock, which a clock set by hand does not move but time passing
// does.
void TestSignInLockout::signInTimesComeFromTheSignInClock() {
    clock->MoveWallClock(-400 * 24 * 3600);
    const QDateTime before = IsPostgres() ? ServerNow() : Start;
    QVERIFY(SignIn(GoodPassword));
    Refuse(1);
    QCOMPARE(routines->UpdatePassword(*empMast, User, GoodPassword), 1);
    const QDateTime after = IsPostgres() ? ServerNow() : Start;
    const QStringList stamps = {
        QStringLiteral("SELECT MIN(LoginTime) FROM LoginHistory"),
        QStringLiteral("SELECT MAX(LoginTime) FROM LoginHistory"),
        QStringLiteral("SELECT FailedLoginsFrom FROM Users WHERE UserName = 'JSMITH'"),
        QStringLiteral("SELECT PwdLastChanged FROM Users WHERE UserName = 'JSMITH'"),
    };
    for (const QString& sql : stamps) {
        const QDateTime t = Stored(sql);
        QVERIFY2(t >= before.addMSecs(-1) && t <= after, qPrintable(sql + QLatin1Char(' ') + t.toString()));
    }
    if (IsPostgres())
        return;
    clock->MoveWallClock(3600);
    Elapse(90);
    QVERIFY(SignIn(GoodPassword));
    QCOMPARE(Stored(QStringLiteral("SELECT MAX(LoginTime) FROM LoginHistory")), Start.addSecs(90));
}

QTEST_GUILESS_MAIN(TestSignInLockout)
#include "tst_signinlockout.moc"
