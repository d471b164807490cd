// The program's own server routines on SQLite and PostgreSQL: sign-in and its
// history (the lock-out: tst_signinlockout), password functions, the number allocator (also with
// several processes at once), and the SQL functions fnvh_GetUniqueID and
// fnvh_IsJuvenile2.

#include "core/utClock.h"
#include "core/utErrors.h"
#include "core/utReportNumbers.h"
#include "core/utUniqueKey.h"
#include "db/VhBackend.h"
#include "db/VhLocalRoutines.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "db/VhSchema.h"
#include "db/VhServerRoutines.h"
#include "db/VhTransaction.h"
#include "support/tsBackend.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QSysInfo>
#include <QtTest>

#include <sodium.h>

namespace {

// Runs the server routines made for the test backend against three test databases: sign-in, logout
// and login history in EMPMAST, password hashing and strength checks, the yearly report-number
// allocator in CFG, and the SQL functions fnvh_GetUniqueID and fnvh_IsJuvenile2, some called
// across databases from MNI. initTestCase builds the schema once, creates the routines and a fixed
// clock set to Start. init runs before every test and every data row. It resets that clock,
// empties users, history, counters, agencies and shared settings, and inserts three agencies, so
// each test starts from the same rows. Time stamps are checked as lying between two RoutineNow
// readings taken around the call, which works on both backends.
const QDateTime Start(QDate(2024, 3, 5), QTime(9, 30, 0));
// Every refusal must carry exactly this text, so a caller cannot tell which check failed;
// refusalsLookAlike and the stored-procedure test compare against it.
const QString Refused = QString::fromLatin1(VhLoginRefusedText);
// The 'acceptable' row of the strength data uses the same eight characters, and it is the password
// most tests set and sign in with.
const QString GoodPassword = QStringLiteral("Tr4in-xy");

// Checks only the shape of a key: a key of any other length fails at once, before the alphabet
// loop runs; otherwise every character must appear in UniqueKeyAlphabet.
bool IsUniqueKey(const QString& key) {
    if (key.size() != UniqueKeyLength)
        return false;
    const QString alphabet = QString::fromLatin1(UniqueKeyAlphabet);
    for (QChar c : key)
        if (!alphabet.contains(c))
            return false;
    return true;
}

// A stored date-time as SQLite (text) or PostgreSQL (date-time) gives it back.
QDateTime StoredDateTime(const QVariant& v) {
    // A NULL column, such as LogoutTime of a session still open, maps to an invalid QDateTime so
    // callers can still compare results.
    if (v.isNull())
        return QDateTime();
    // A driver that hands back a real date-time value is used as it is.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // Text such as '2024-03-05 09:30:00.123' is cut to its first 19 characters, dropping
    // fractional seconds or any suffix, before parsing; text in another layout parses to an
    // invalid QDateTime.
    return QDateTime::fromString(v.toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A time stamped by the routines between two readings of their clock.
bool Within(const QDateTime& t, const QDateTime& from, const QDateTime& to) {
    // Inclusive at both ends, so on SQLite, where both readings and the stamp come from the same
    // unmoving clock, before == t == after still passes.
    return from <= t && t <= to;
}

} // namespace

// A Qt Test object: each private slot is a test case, run in declaration order with init before
// each one, and each _data slot feeds the like-named test row by row.
class TestServerRoutines : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    // sign-in
    void acceptedSignInOpensASession();
    void logoutClosesOnlyItsSession();
    void userNameIgnoresCaseAndBlanks();
    void refusalsLookAlike_data();
    void refusalsLookAlike();
    void unknownUserCostsAPasswordCheck();
    void passwordExpired();
    void nonPrimarySignIn();
    void storedProcedureComponent();
    void writeLoginHistory();
    // passwords
    void passwordStrengthThroughTheProcedure_data();
    void passwordStrengthThroughTheProcedure();
    void storedHashIsArgon2id();
    void updatePasswordOfUnknownUser();
    void weakHashIsRenewedAtSignIn();
    // numbers
    void nextNumberForm();
    void nextNumberRestartsEachYear();
    void nextNumberRefusals_data();
    void nextNumberRefusals();
    void nextNumberRangeExhausted();
    void nextNumberThroughTheComponent();
    void nextNumbersFromFourProcesses();
    // functions
    void uniqueIdFunction();
    void uniqueIdOfAGivenGuid();
    void juvenileDefaultAge();
    void juvenileAgesFromSharedIni_data();
    void juvenileAgesFromSharedIni();
    void juvenileFromAnotherDatabase();
    void juvenileAgeSeenByTheNextStatement();
    void juvenileSeesTheCallersOwnChanges();

private:
    void AddUser(const QString& name, const QString& password, bool changeNow = false);
    TVhLoginResult Login(const QString& user, const QString& password, bool primary = true);
    int HistoryCount(const QString& where = QString());
    QVariant EmpScalar(const QString& sql, const QVariantMap& params = {});
    QVariant CfgScalar(const QString& sql, const QVariantMap& params = {});
    void SetAge(const QString& id, const QString& value);
    int NextNumberRows();
    // The routines' clock now: the server's on PostgreSQL; on SQLite the
    // computer's sign-in clock, which is the fixed clock here (these tests
    // never set the clock by hand).
    QDateTime RoutineNow();

    // Owns the three test databases and knows the backend; the three wrappers below only receive
    // their connection strings, so this must outlive them.
    std::unique_ptr<TTestDatabases> dbs;
    std::unique_ptr<TVhSQLDatabase> empMast;
    std::unique_ptr<TVhSQLDatabase> cfg;
    std::unique_ptr<TVhSQLDatabase> mni;
    // Made for the backend of dbs; one object serves every database, each call naming the database
    // wrapper it works on.
    std::unique_ptr<IVhServerRoutines> routines;
    // Shared by all tests; init puts it back to Start, and tests move it with AdvanceSecs or
    // SetNow to separate login, logout and year boundaries.
    std::unique_ptr<TFixedClock> clock;
};

// Runs once. After FI_REQUIRE_TEST_BACKEND, each database is created or upgraded through a
// short-lived connection, then the wrappers the tests use are pointed at the same databases by
// connection string.
void TestServerRoutines::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    dbs = std::make_unique<TTestDatabases>(
        QStringList{QStringLiteral("CFG"), QStringLiteral("EMPMAST"), QStringLiteral("MNI")});
    for (const QString& db : {QStringLiteral("CFG"), QStringLiteral("EMPMAST"), QStringLiteral("MNI")}) {
        auto c = dbs->Connect(db);
        // The database name selects which tables are built, so EMPMAST gets the sign-in tables and
        // CFG the counters, agencies and shared settings the tests query.
        TVhSchema::Instance().CreateOrUpgrade(*c, db);
    }
    empMast = std::make_unique<TVhSQLDatabase>();
    empMast->SetConnectString(dbs->ConnectionString(QStringLiteral("EMPMAST")));
    cfg = std::make_unique<TVhSQLDatabase>();
    cfg->SetConnectString(dbs->ConnectionString(QStringLiteral("CFG")));
    mni = std::make_unique<TVhSQLDatabase>();
    mni->SetConnectString(dbs->ConnectionString(QStringLiteral("MNI")));
    routines = CreateVhServerRoutines(dbs->Backend());
    // Guards against running one backend's routines on another backend's databases.
    QCOMPARE(routines->Backend(), dbs->Backend());
    // Created last; its Start value is the time the 'SQLite: Start' remarks in the tests refer to.
    clock = std::make_unique<TFixedClock>(Start);
}

// Drops the routines and the database wrappers before the TTestDatabases object that backs them.
void TestServerRoutines::cleanupTestCase() {
    routines.reset();
    mni.reset();
    cfg.reset();
    empMast.reset();
    clock.reset();
    dbs.reset();
}

// Runs before every test function and every data row, so rows from one test never reach the next.
void TestServerRoutines::init() {
    clock->SetNow(Start);
    TVhConnection& e = empMast->Connection();
    e.Exec(QStringLiteral("DELETE FROM Users"));
    e.Exec(QStringLiteral("DELETE FROM LoginHistory"));
    TVhConnection& c = cfg->Connection();
    c.Exec(QStringLiteral("DELETE FROM CfgNextNumber"));
    c.Exec(QStringLiteral("DELETE FROM CFGAGNCY"));
    c.Exec(QStringLiteral("DELETE FROM SHAREDINI"));
    // ABC is the primary agency and the one AddUser assigns; ABCD gives a four-letter prefix; A1
    // holds a digit and is refused as a prefix by the number allocator.
    const QList<QPair<QString, bool>> agencies = {
        {QStringLiteral("ABC"), true}, {QStringLiteral("ABCD"), false}, {QStringLiteral("A1"), false}};
    for (const auto& [abbrev, primary] : agencies)
        c.Exec(QStringLiteral(
                   "INSERT INTO CFGAGNCY (ORG, ORG_ABBREV, [PRIMARY], UNIQUEKEY) VALUES (:Org, :Abbrev, "
                   ":Primary, :Key)"),
               {{QStringLiteral("Org"), QStringLiteral("Agency ") + abbrev},
                {QStringLiteral("Abbrev"), abbrev},
                {QStringLiteral("Primary"), primary},
                {QStringLiteral("Key"), NewUniqueKey()}});
}

// Inserts the user under agency ABC with PerNo and FullName derived from the name, then sets the
// password through the routines so the stored hash is made as the program makes it. PwdChangeNow
// is set only after that, because UpdatePassword clears the flag (see passwordExpired).
void TestServerRoutines::AddUser(const QString& name, const QString& password, bool changeNow) {
    empMast->Connection().Exec(
        QStringLiteral(
            "INSERT INTO Users (UserName, PerNo, FullName, Agency, UNIQUEKEY) VALUES (:Name, :PerNo, "
            ":FullName, 'ABC', :Key)"),
        {{QStringLiteral("Name"), name},
         {QStringLiteral("PerNo"), QStringLiteral("P-") + name},
         {QStringLiteral("FullName"), QStringLiteral("Officer ") + name},
         {QStringLiteral("Key"), NewUniqueKey()}});
    // Exactly one row must be updated. A failing QCOMPARE here returns only from this helper; the
    // calling test continues, though the failure is still recorded.
    QCOMPARE(routines->UpdatePassword(*empMast, name, password), 1);
    if (changeNow)
        empMast->Connection().Exec(QStringLiteral("UPDATE Users SET PwdChangeNow = 1 WHERE UserName = :Name"),
                                   {{QStringLiteral("Name"), name}});
}

// Fills a request with a fixed module name and version, which acceptedSignInOpensASession reads
// back from LoginHistory; primary=false asks for the non-primary sign-in that opens no session.
TVhLoginResult TestServerRoutines::Login(const QString& user, const QString& password, bool primary) {
    TVhLoginRequest r;
    r.UserName = user;
    r.Password = password;
    r.PrimaryLogin = primary;
    r.ModuleName = QStringLiteral("fi");
    r.ModuleVersion = QStringLiteral("1.2.3.4");
    return routines->Login(*empMast, r);
}

// The where text is added to the SQL as it is, and every caller passes a fixed condition; with no
// condition every history row is counted.
int TestServerRoutines::HistoryCount(const QString& where) {
    return EmpScalar(QStringLiteral("SELECT COUNT(*) FROM LoginHistory") +
                     (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
        .toInt();
}

// Both scalar helpers query through the test's own connection, never through the routines.
QVariant TestServerRoutines::EmpScalar(const QString& sql, const QVariantMap& params) {
    return empMast->Connection().ExecScalar(sql, params);
}

QVariant TestServerRoutines::CfgScalar(const QString& sql, const QVariantMap& params) {
    return cfg->Connection().ExecScalar(sql, params);
}

// Adds one JuvenileAges row whose id is 'General' for the default limit or an age-group code such
// as 'S'. The value is stored as text, so tests can store words or padded numbers.
void TestServerRoutines::SetAge(const QString& id, const QString& value) {
    cfg->Connection().Exec(
        QStringLiteral("INSERT INTO SHAREDINI (VariableGroup, VariableId, VariableValue, UniqueKey) "
                       "VALUES ('JuvenileAges', :Id, :Value, :Key)"),
        {{QStringLiteral("Id"), id},
         {QStringLiteral("Value"), value},
         {QStringLiteral("Key"), NewUniqueKey()}});
}

// On PostgreSQL the routines stamp server time, so the test reads LOCALTIMESTAMP on the EMPMAST
// connection; otherwise it reads the program clock.
QDateTime TestServerRoutines::RoutineNow() {
    if (dbs->Backend() == TVhBackend::PostgreSQL)
        return EmpScalar(QStringLiteral("SELECT LOCALTIMESTAMP")).toDateTime();
    return Clock().Now();
}

// Counter rows are kept per agency, type and year; refusals must not add one.
int TestServerRoutines::NextNumberRows() {
    return CfgScalar(QStringLiteral("SELECT COUNT(*) FROM CfgNextNumber")).toInt();
}

// --- sign-in ------------------------------------------------------------------------

void TestServerRoutines::acceptedSignInOpensASession() {
    AddUser(QStringLiteral("JSMITH"), GoodPassword);
    // Readings on both sides of the sign-in let the LoginTime check hold on either backend.
    const QDateTime before = RoutineNow();
    const TVhLoginResult r = Login(QStringLiteral("JSMITH"), GoodPassword);
    const QDateTime after = RoutineNow();
    QVERIFY(r.Accepted);
    QVERIFY(!r.PasswordExpired);
    QCOMPARE(r.ErrorMessage, QString());
    QVERIFY2(IsUniqueKey(r.LoginSessionKey), qPrintable(r.LoginSessionKey));

    // Every column the sign-in writes, read by index below in this order.
    QSqlQuery q = empMast->Connection().Exec(QStringLiteral(
        "SELECT UserName, LoginTime, LogoutTime, Success, PrimaryLogin, ModuleName, ModuleVersion, "
        "LoginSessionKey, ComputerName, UNIQUEKEY FROM LoginHistory"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("JSMITH"));
    QVERIFY(Within(StoredDateTime(q.value(1)), before, after)); // SQLite: Start
    QVERIFY(q.value(2).isNull());
    QCOMPARE(q.value(3).toInt(), 1);
    QCOMPARE(q.value(4).toInt(), 1);
    QCOMPARE(q.value(5).toString(), QStringLiteral("fi"));
    QCOMPARE(q.value(6).toString(), QStringLiteral("1.2.3.4"));
    QCOMPARE(q.value(7).toString(), r.LoginSessionKey);
    // The computer name recorded is the host name cut to 64 characters.
    QCOMPARE(q.value(8).toString(), QSysInfo::machineHostName().left(64));
    // The history row gets its own unique key besides the session key.
    QVERIFY(IsUniqueKey(q.value(9).toString()));
    // One accepted sign-in writes exactly one history row.
    QVERIFY(!q.next());

    // Each session has its own key.
    const TVhLoginResult again = Login(QStringLiteral("JSMITH"), GoodPassword);
    QVERIFY(again.Accepted);
    QVERIFY(again.LoginSessionKey != r.LoginSessionKey);
}

void TestServerRoutines::logoutClosesOnlyItsSession() {
    AddUser(QStringLiteral("JSMITH"), GoodPassword);
    // Two sessions of the same user; only the first is closed.
    const QString first = Login(QStringLiteral("JSMITH"), GoodPassword).LoginSessionKey;
    const QString second = Login(QStringLiteral("JSMITH"), GoodPassword).LoginSessionKey;
    // An hour passes so the logout stamp differs from the login stamp even on the fixed clock.
    clock->AdvanceSecs(3600);
    const QDateTime before = RoutineNow();
    routines->Logout(*empMast, first);
    const QDateTime after = RoutineNow();
    const QString logoutOf = QStringLiteral("SELECT LogoutTime FROM LoginHistory WHERE LoginSessionKey = :K");
    const QDateTime loggedOut = StoredDateTime(EmpScalar(logoutOf, {{"K", first}}));
    QVERIFY(Within(loggedOut, before, after)); // SQLite: Start + 3600 s
    // The other session of the same user stays open.
    QVERIFY(EmpScalar(logoutOf, {{"K", second}}).isNull());
    // A second logout of the same session keeps the first time; an empty key
    // touches nothing.
    clock->AdvanceSecs(60);
    routines->Logout(*empMast, first);
    routines->Logout(*empMast, QString());
    // The clock moved 60 seconds since the first logout, so a rewritten stamp would be later than
    // the one kept.
    QCOMPARE(StoredDateTime(EmpScalar(logoutOf, {{"K", first}})), loggedOut);
    QVERIFY(EmpScalar(logoutOf, {{"K", second}}).isNull());
}

void TestServerRoutines::userNameIgnoresCaseAndBlanks() {
    AddUser(QStringLiteral("JSMITH"), GoodPassword);
    // Blanks and lower case still find the user, and history stores the normalized upper-case name
    // rather than the text typed.
    QVERIFY(Login(QStringLiteral(" jsmith "), GoodPassword).Accepted);
    QCOMPARE(EmpScalar(QStringLiteral("SELECT UserName FROM LoginHistory")).toString(),
             QStringLiteral("JSMITH"));
    // The password does compare case and blanks.
    QVERIFY(!Login(QStringLiteral("JSMITH"), GoodPassword.toUpper()).Accepted);
    QVERIFY(!Login(QStringLiteral("JSMITH"), GoodPassword + QLatin1Char(' ')).Accepted);
}

// Seven refusals that must look the same to the caller: same message, no expiry flag, no session
// key. LOCKED knows its password but is locked; NOPASS has no stored hash and is tried with an
// empty password.
void TestServerRoutines::refusalsLookAlike_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("wrong password") << "JSMITH"
                                    << "Wr0ng-pass";
    QTest::newRow("unknown user") << "NOBODY" << GoodPassword;
    QTest::newRow("locked-out user, right password") << "LOCKED" << GoodPassword;
    QTest::newRow("another user's password") << "JSMITH"
                                             << "0ther-pass";
    QTest::newRow("empty password") << "JSMITH"
                                    << "";
    QTest::newRow("empty user name") << "" << GoodPassword;
    QTest::newRow("user without a password") << "NOPASS"
                                             << "";
}

void TestServerRoutines::refusalsLookAlike() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    AddUser(QStringLiteral("JSMITH"), GoodPassword);
    AddUser(QStringLiteral("OTHER"), QStringLiteral("0ther-pass"));
    AddUser(QStringLiteral("LOCKED"), GoodPassword);
    // LockedUntil is set 600 seconds past the routines' clock, so the lock is still in force when
    // the sign-in runs.
    empMast->Connection().Exec(
        QStringLiteral("UPDATE Users SET LockedUntil = :Until WHERE UserName = 'LOCKED'"),
        {{QStringLiteral("Until"), RoutineNow().addSecs(600)}});
    // A user row with a name and key only: no password hash, person number or agency.
    empMast->Connection().Exec(
        QStringLiteral("INSERT INTO Users (UserName, UNIQUEKEY) VALUES ('NOPASS', :K)"),
        {{QStringLiteral("K"), NewUniqueKey()}});

    const TVhLoginResult r = Login(user, password);
    QVERIFY(!r.Accepted);
    QCOMPARE(r.ErrorMessage, Refused);
    QVERIFY(!r.PasswordExpired);
    QCOMPARE(r.LoginSessionKey, QString());
    // Each refusal is still logged, once, as a failure, and no history row at all carries a
    // session key.
    QCOMPARE(HistoryCount(QStringLiteral("Success = 0")), 1);
    QCOMPARE(HistoryCount(QStringLiteral("LoginSessionKey IS NOT NULL")), 0);
}

// A refusal for an unknown user is not quicker than one for a wrong password,
// so the time taken does not tell which user names exist.
void TestServerRoutines::unknownUserCostsAPasswordCheck() {
    // The fastest of three tries is kept for each case so one slow run does not decide; the
    // unknown-user sign-in before the loop is not measured.
    AddUser(QStringLiteral("JSMITH"), GoodPassword);
    Login(QStringLiteral("NOBODY"), GoodPassword); // warm up
    qint64 known = std::numeric_limits<qint64>::max();
    qint64 unknown = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        Login(QStringLiteral("JSMITH"), QStringLiteral("Wr0ng-pass"));
        known = qMin(known, t.nsecsElapsed());
        t.restart();
        Login(QStringLiteral("NOBODY"), QStringLiteral("Wr0ng-pass"));
        unknown = qMin(unknown, t.nsecsElapsed());
        clock->AdvanceSecs(VhLockoutWindowSecs + 1); // no lock-out in between
    }
    // Passes when the unknown-user refusal takes more than half the known-user time: 40 ms against
    // 70 ms passes, 30 ms against 70 ms fails. The message shows both times in whole milliseconds.
    QVERIFY2(unknown * 2 > known, qPrintable(QStringLiteral("unknown user %1 ms, known user %2 ms")
                                                 .arg(unknown / 1000000)
                                                 .arg(known / 1000000)));
}

void TestServerRoutines::passwordExpired() {
    // true sets PwdChangeNow after the password, so an accepted sign-in reports an expired
    // password yet still opens a session.
    AddUser(QStringLiteral("JSMITH"), GoodPassword, true);
    TVhLoginResult r = Login(QStringLiteral("JSMITH"), GoodPassword);
    QVERIFY(r.Accepted);
    QVERIFY(r.PasswordExpired);
    QVERIFY(IsUniqueKey(r.LoginSessionKey));
    // Refused sign-ins never tell that the password has expired.
    QVERIFY(!Login(QStringLiteral("JSMITH"), QStringLiteral("Wr0ng-pass")).PasswordExpired);
    // A new password clears the flag and stamps the change.
    clock->AdvanceSecs(120);
    const QDateTime before = RoutineNow();
    QCOMPARE(routines->UpdatePassword(*empMast, QStringLiteral("JSMITH"), QStringLiteral("N3w-pass")), 1);
    const QDateTime after = RoutineNow();
    QCOMPARE(EmpScalar(QStringLiteral("SELECT PwdChangeNow FROM Users")).toInt(), 0);
    // SQLite: Start + 120 s.
    QVERIFY(
        Within(StoredDateTime(EmpScalar(QStringLiteral("SELECT PwdLastChanged FROM Users"))), before, after));
    // The new password is accepted and, with the flag cleared, no longer reported as expired.
    r = Login(QStringLiteral("JSMITH"), QStringLiteral("N3w-pass"));
    QVERIFY(r.Accepted);
    QVERIFY(!r.PasswordExpired);
    // The old password no longer works.
    QVERIFY(!Login(QStringLiteral("JSMITH"), GoodPassword).Accepted);
}

void TestServerRoutines::nonPrimarySignIn() {
    AddUser(QStringLiteral("JSMITH"), GoodPassword);
    // A non-primary sign-in is accepted and logged as a success, but neither the result nor the
    // history row has a session key.
    const TVhLoginResult r = Login(QStringLiteral("JSMITH"), GoodPassword, false);
    QVERIFY(r.Accepted);
    QCOMPARE(r.LoginSessionKey, QString());
    QCOMPARE(HistoryCount(QStringLiteral("Success = 1 AND PrimaryLogin = 0 AND LoginSessionKey IS NULL")), 1);
}

// The data modules call the routine through a stored-procedure component: the
// same parameters and results as on the suite's server.
void TestServerRoutines::storedProcedureComponent() {
    // PwdChangeNow is set so the PasswordExpired output parameter can be seen true.
    AddUser(QStringLiteral("JSMITH"), GoodPassword, true);
    TVhMSStoredProc sp;
    sp.setObjectName(QStringLiteral("vhsp_Login"));
    sp.SetConnection(empMast.get());
    // SetupVhServerProc prepares the component's parameters for the Login routine before they are
    // filled by name.
    SetupVhServerProc(sp, TVhServerProc::Login);
    sp.ParamByName(QStringLiteral("UserName")).SetAsString(QStringLiteral("JSMITH"));
    sp.ParamByName(QStringLiteral("Password")).SetAsString(GoodPassword);
    sp.ParamByName(QStringLiteral("PrimaryLogin")).SetAsBoolean(true);
    sp.ParamByName(QStringLiteral("ModuleName")).SetAsString(QStringLiteral("fi"));
    sp.ParamByName(QStringLiteral("ModuleVersion")).SetAsString(QStringLiteral("1.0"));
    sp.ExecProc();
    // A non-zero return value means accepted; it is 0 on the refusal below.
    QVERIFY(sp.ParamByName(QStringLiteral("RETURN_VALUE")).AsInteger() != 0);
    QVERIFY(sp.ParamByName(QStringLiteral("PasswordExpired")).AsBoolean());
    QVERIFY(IsUniqueKey(sp.ParamByName(QStringLiteral("LoginSessionKey")).AsString()));

    // The component runs again with only the password changed; the other inputs keep their earlier
    // values.
    sp.ParamByName(QStringLiteral("Password")).SetAsString(QStringLiteral("Wr0ng-pass"));
    sp.ExecProc();
    QCOMPARE(sp.ParamByName(QStringLiteral("RETURN_VALUE")).AsInteger(), 0);
    QCOMPARE(sp.ParamByName(QStringLiteral("ErrorMessage")).AsString(), Refused);
    // The outputs of the first run are replaced: after a refusal the session key is empty again.
    QCOMPARE(sp.ParamByName(QStringLiteral("LoginSessionKey")).AsString(), QString());

    // A routine on the wrong database fails as a database error of the component.
    TVhMSStoredProc wrong;
    wrong.setObjectName(QStringLiteral("vhsp_Login"));
    // CFG is the wrong database for this routine, so the call must throw EDatabaseError rather
    // than return a refusal.
    wrong.SetConnection(cfg.get());
    SetupVhServerProc(wrong, TVhServerProc::Login);
    wrong.ParamByName(QStringLiteral("UserName")).SetAsString(QStringLiteral("JSMITH"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, wrong.ExecProc());
}

// Writes history directly, with no password check: a primary entry returns a new session key, a
// non-primary one returns an empty string, and both rows count as successes.
void TestServerRoutines::writeLoginHistory() {
    TVhLoginHistoryEntry e;
    e.UserName = QStringLiteral("JSMITH");
    e.Success = true;
    e.PrimaryLogin = true;
    e.ModuleName = QStringLiteral("fi");
    e.ModuleVersion = QStringLiteral("2.0");
    const QString key = routines->WriteLoginHistory(*empMast, e);
    QVERIFY(IsUniqueKey(key));
    e.PrimaryLogin = false;
    QCOMPARE(routines->WriteLoginHistory(*empMast, e), QString());
    QCOMPARE(HistoryCount(QStringLiteral("UserName = 'JSMITH' AND Success = 1")), 2);
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM LoginHistory WHERE PrimaryLogin = 1 AND "
                                      "LoginSessionKey = :Key"),
                       {{QStringLiteral("Key"), key}})
                 .toInt(),
             1);
    // The session it opened is closed by the logout.
    clock->AdvanceSecs(5);
    // Logout with the key WriteLoginHistory returned closes that one row; the non-primary row has
    // no key and stays open.
    routines->Logout(*empMast, key);
    QCOMPARE(HistoryCount(QStringLiteral("LogoutTime IS NOT NULL")), 1);
}

// --- passwords ----------------------------------------------------------------------

void TestServerRoutines::passwordStrengthThroughTheProcedure_data() {
    // Each row pairs a password with the exact message expected, an empty message meaning
    // accepted. The user is JSMITH99, so 'jsmith99' is refused for matching it in another case;
    // 'Tr4in' has 5 characters; 'Tr4in-xyz-123456' has 16, one past the limit.
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("acceptable") << "Tr4in-xy"
                                << "";
    QTest::newRow("short") << "Tr4in"
                           << "The password must be at least 8 characters long.";
    QTest::newRow("long") << "Tr4in-xyz-123456"
                          << "The password must not be longer than 15 characters.";
    QTest::newRow("user name") << "jsmith99"
                               << "The password must not be the user name.";
    QTest::newRow("common") << "iloveyou"
                            << "The password is too common. Choose one that is harder to guess.";
}

void TestServerRoutines::passwordStrengthThroughTheProcedure() {
    QFETCH(QString, password);
    QFETCH(QString, message);
    // Starts as 'stale' so the test shows the routine clears the message on success instead of
    // leaving it.
    QString got = QStringLiteral("stale");
    // The returned bool must be true exactly when no message is expected.
    QCOMPARE(routines->CheckPasswordStrength(*empMast, QStringLiteral("JSMITH99"), password, got),
             message.isEmpty());
    QCOMPARE(got, message);
}

void TestServerRoutines::storedHashIsArgon2id() {
    AddUser(QStringLiteral("JSMITH"), GoodPassword);
    // The stored hash is in argon2id encoded form, does not contain the password text, and
    // CheckPassword accepts only the right password of an existing user.
    const QString stored = EmpScalar(QStringLiteral("SELECT EncryptedPassword FROM Users")).toString();
    QVERIFY2(stored.startsWith(QLatin1String("$argon2id$")), qPrintable(stored.left(10)));
    QVERIFY(stored != GoodPassword);
    QVERIFY(!stored.contains(GoodPassword));
    QVERIFY(routines->CheckPassword(*empMast, QStringLiteral("JSMITH"), GoodPassword));
    QVERIFY(!routines->CheckPassword(*empMast, QStringLiteral("JSMITH"), QStringLiteral("Wr0ng-pass")));
    QVERIFY(!routines->CheckPassword(*empMast, QStringLiteral("NOBODY"), GoodPassword));
    // The same password gives another hash for another user (salted).
    AddUser(QStringLiteral("OTHER"), GoodPassword);
    QVERIFY(EmpScalar(QStringLiteral("SELECT EncryptedPassword FROM Users WHERE UserName = 'OTHER'"))
                .toString() != stored);
    // EncryptPassword hashes without storing anything, and the free function VhVerifyPassword
    // accepts its output.
    const QString encrypted = routines->EncryptPassword(*empMast, GoodPassword);
    QVERIFY(encrypted.startsWith(QLatin1String("$argon2id$")));
    QVERIFY(VhVerifyPassword(encrypted, GoodPassword));
}

void TestServerRoutines::updatePasswordOfUnknownUser() {
    QCOMPARE(routines->UpdatePassword(*empMast, QStringLiteral("NOBODY"), GoodPassword), 0);
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(), 0);
}

// A hash made with lower limits than today's (an older installation) is made
// again at the next accepted sign-in.
void TestServerRoutines::weakHashIsRenewedAtSignIn() {
    // The user gets a different password first so the row exists; its hash is then replaced by one
    // made for the good password with libsodium's minimum limits.
    AddUser(QStringLiteral("JSMITH"), QStringLiteral("0ther-pass"));
    // sodium_init returns 0, or 1 when already initialised, and must succeed before
    // crypto_pwhash_str_alg is called.
    QVERIFY(sodium_init() >= 0);
    const QByteArray pw = GoodPassword.toUtf8();
    // crypto_pwhash_STRBYTES is the buffer size libsodium needs for the encoded string, terminator
    // included.
    char weak[crypto_pwhash_STRBYTES];
    QCOMPARE(crypto_pwhash_str_alg(weak, pw.constData(), pw.size(), crypto_pwhash_OPSLIMIT_MIN,
                                   crypto_pwhash_MEMLIMIT_MIN, crypto_pwhash_ALG_ARGON2ID13),
             0);
    empMast->Connection().Exec(QStringLiteral("UPDATE Users SET EncryptedPassword = :H"),
                               {{QStringLiteral("H"), QString::fromLatin1(weak)}});
    // A refused sign-in must not rewrite the weak hash; only the accepted one below may.
    QVERIFY(!Login(QStringLiteral("JSMITH"), QStringLiteral("Wr0ng-pass")).Accepted);
    QCOMPARE(EmpScalar(QStringLiteral("SELECT EncryptedPassword FROM Users")).toString(),
             QString::fromLatin1(weak));
    QVERIFY(Login(QStringLiteral("JSMITH"), GoodPassword).Accepted);
    const QString renewed = EmpScalar(QStringLiteral("SELECT EncryptedPassword FROM Users")).toString();
    // The renewed hash starts with the header the routines write now, not the weak hash's.
    QVERIFY2(renewed.startsWith(QLatin1String("$argon2id$v=19$m=65536,t=2,p=1$")),
             qPrintable(renewed.left(32)));
    // The renewed hash still verifies the same password.
    QVERIFY(Login(QStringLiteral("JSMITH"), GoodPassword).Accepted);
}

// --- numbers ------------------------------------------------------------------------

void TestServerRoutines::nextNumberForm() {
    // A number is agency abbreviation, two-digit year, type and a six-digit counter: ABC + 24
    // (Start is in 2024) + FIR + 000001.
    const QString key = QStringLiteral("SRVKEY");
    TVhNextNumberResult r = routines->GetNextNumber(*cfg, QStringLiteral("FIR"), QStringLiteral("ABC"), key);
    QCOMPARE(r.ReturnValue, 0);
    QCOMPARE(r.NextNumber, QStringLiteral("ABC24FIR000001"));
    // Type and agency are trimmed and upper-cased before lookup, so ' abc' and 'fir' continue the
    // same counter.
    r = routines->GetNextNumber(*cfg, QStringLiteral("fir"), QStringLiteral(" abc"), key);
    QCOMPARE(r.NextNumber, QStringLiteral("ABC24FIR000002"));
    // Every agency counts on its own; a four-letter prefix fills the 15 characters.
    r = routines->GetNextNumber(*cfg, QStringLiteral("FIR"), QStringLiteral("ABCD"), key);
    QCOMPARE(r.NextNumber, QStringLiteral("ABCD24FIR000001"));
    // 4 + 2 + 3 + 6 = 15 characters.
    QCOMPARE(r.NextNumber.size(), 15);
    QVERIFY(IsReportNumber(r.NextNumber));
    QCOMPARE(NormalizeReportNumber(r.NextNumber), r.NextNumber);
    QCOMPARE(ReportNumberPrefix(r.NextNumber), QStringLiteral("ABCD"));
    // The counter row for ABC, FIR and 2024 holds the last issued value, 2, not the next one.
    QCOMPARE(
        CfgScalar(QStringLiteral("SELECT LASTNUMBER FROM CfgNextNumber WHERE AGENCY = 'ABC' AND TYPE = 'FIR' "
                                 "AND NUMBERYEAR = 2024"))
            .toInt(),
        2);
}

void TestServerRoutines::nextNumberRestartsEachYear() {
    // Three numbers in 2024 leave the counter at 3, so the last second of the year issues 000004
    // and the first second of 2025 starts at 000001.
    for (int i = 1; i <= 3; ++i)
        routines->GetNextNumber(*cfg, QStringLiteral("FIR"), QStringLiteral("ABC"), QString());
    clock->SetNow(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));
    QCOMPARE(
        routines->GetNextNumber(*cfg, QStringLiteral("FIR"), QStringLiteral("ABC"), QString()).NextNumber,
        QStringLiteral("ABC24FIR000004"));
    clock->SetNow(QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0)));
    QCOMPARE(
        routines->GetNextNumber(*cfg, QStringLiteral("FIR"), QStringLiteral("ABC"), QString()).NextNumber,
        QStringLiteral("ABC25FIR000001"));
    QCOMPARE(
        routines->GetNextNumber(*cfg, QStringLiteral("FIR"), QStringLiteral("ABC"), QString()).NextNumber,
        QStringLiteral("ABC25FIR000002"));
    // A workstation whose clock is still in the old year goes on there.
    clock->SetNow(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));
    QCOMPARE(
        routines->GetNextNumber(*cfg, QStringLiteral("FIR"), QStringLiteral("ABC"), QString()).NextNumber,
        QStringLiteral("ABC24FIR000005"));
}

// code is the routine's return value and description the text put in NextNumber in place of a
// number. XXXX is a four-letter agency not in CFGAGNCY; rows with quotes must come back as
// ordinary unknowns; A1 exists but holds a digit.
void TestServerRoutines::nextNumberRefusals_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("agency");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("description");
    QTest::newRow("unknown agency") << "FIR"
                                    << "ZZZ" << int(nnUnknownAgency) << "Unknown agency";
    QTest::newRow("no agency") << "FIR"
                               << "" << int(nnUnknownAgency) << "Unknown agency";
    QTest::newRow("no agency found by the caller") << "FIR"
                                                   << "XXXX" << int(nnUnknownAgency) << "Unknown agency";
    QTest::newRow("unknown type") << "ARR"
                                  << "ABC" << int(nnUnknownType) << "Unknown type";
    QTest::newRow("no type") << ""
                             << "ABC" << int(nnUnknownType) << "Unknown type";
    QTest::newRow("hostile type") << "F'R"
                                  << "ABC" << int(nnUnknownType) << "Unknown type";
    QTest::newRow("hostile agency") << "FIR"
                                    << "A'--" << int(nnUnknownAgency) << "Unknown agency";
    QTest::newRow("abbreviation with a digit") << "FIR"
                                               << "A1" << int(nnBadPrefix) << "Invalid prefix";
}

void TestServerRoutines::nextNumberRefusals() {
    QFETCH(QString, type);
    QFETCH(QString, agency);
    QFETCH(int, code);
    QFETCH(QString, description);
    // 000001 is issued first so a refusal can be seen neither to use nor to reset the counter: the
    // next good call gives 000002.
    QCOMPARE(
        routines->GetNextNumber(*cfg, QStringLiteral("FIR"), QStringLiteral("ABC"), QString()).NextNumber,
        QStringLiteral("ABC24FIR000001"));
    const TVhNextNumberResult r = routines->GetNextNumber(*cfg, type, agency, QString());
    QCOMPARE(r.ReturnValue, code);
    QCOMPARE(r.NextNumber, description);
    // The description fits where a 15-character number would.
    QVERIFY(r.NextNumber.size() <= 15);
    // Nothing was issued.
    QCOMPARE(NextNumberRows(), 1);
    QCOMPARE(
        routines->GetNextNumber(*cfg, QStringLiteral("FIR"), QStringLiteral("ABC"), QString()).NextNumber,
        QStringLiteral("ABC24FIR000002"));
}

void TestServerRoutines::nextNumberRangeExhausted() {
    routines->GetNextNumber(*cfg, QStringLiteral("FIR"), QStringLiteral("ABC"), QString());
    // Puts the counter one below the largest six-digit value.
    cfg->Connection().Exec(QStringLiteral("UPDATE CfgNextNumber SET LASTNUMBER = 999998"));
    QCOMPARE(
        routines->GetNextNumber(*cfg, QStringLiteral("FIR"), QStringLiteral("ABC"), QString()).NextNumber,
        QStringLiteral("ABC24FIR999999"));
    const TVhNextNumberResult r =
        routines->GetNextNumber(*cfg, QStringLiteral("FIR"), QStringLiteral("ABC"), QString());
    // After 999999 the routine refuses with nnRangeExhausted and leaves LASTNUMBER at 999999
    // rather than wrapping or growing a seventh digit.
    QCOMPARE(r.ReturnValue, int(nnRangeExhausted));
    QCOMPARE(r.NextNumber, QStringLiteral("Range exhausted"));
    QCOMPARE(CfgScalar(QStringLiteral("SELECT LASTNUMBER FROM CfgNextNumber")).toInt(), 999999);
}

void TestServerRoutines::nextNumberThroughTheComponent() {
    // The same allocator through the vhsp_GetNextNum component on CFG: success returns 0 with the
    // number in NextNumber, and a refusal returns the code with its text in that same parameter.
    TVhMSStoredProc sp;
    sp.setObjectName(QStringLiteral("vhsp_GetNextNum"));
    sp.SetConnection(cfg.get());
    SetupVhServerProc(sp, TVhServerProc::GetNextNumber);
    sp.ParamByName(QStringLiteral("NumberType")).SetAsString(QStringLiteral("FIR"));
    sp.ParamByName(QStringLiteral("Agency")).SetAsString(QStringLiteral("ABC"));
    sp.ParamByName(QStringLiteral("ServerKey")).SetAsString(QStringLiteral("SRVKEY"));
    sp.ExecProc();
    QCOMPARE(sp.ParamByName(QStringLiteral("RETURN_VALUE")).AsInteger(), 0);
    QCOMPARE(sp.ParamByName(QStringLiteral("NextNumber")).AsString(), QStringLiteral("ABC24FIR000001"));
    sp.ParamByName(QStringLiteral("Agency")).SetAsString(QStringLiteral("ZZZ"));
    sp.ExecProc();
    QCOMPARE(sp.ParamByName(QStringLiteral("RETURN_VALUE")).AsInteger(), int(nnUnknownAgency));
    QCOMPARE(sp.ParamByName(QStringLiteral("NextNumber")).AsString(), QStringLiteral("Unknown agency"));
}

// Four workstations draw 250 numbers each at the same time: 1000 different
// numbers, none refused.
void TestServerRoutines::nextNumbersFromFourProcesses() {
    // The worker sits beside the test executable. It takes the CFG connection string, a count and
    // an agency, prints 'ready', waits for a 'go' line, then prints one number per line.
    const QString worker = QCoreApplication::applicationDirPath() + QStringLiteral("/tsNextNumberWorker");
    QVERIFY2(QFileInfo::exists(worker), qPrintable(worker));
    constexpr int Workers = 4;
    constexpr int Each = 250;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < Workers; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(worker, {dbs->ConnectionString(QStringLiteral("CFG")), QString::number(Each),
                          QStringLiteral("ABC")});
        QVERIFY2(p->waitForStarted(10000), qPrintable(p->errorString()));
        procs.push_back(std::move(p));
    }
    // All connected before any draws.
    for (auto& p : procs) {
        // Reads until a whole line is available, failing after 30 seconds without data and showing
        // the worker's error output.
        while (!p->canReadLine())
            QVERIFY2(p->waitForReadyRead(30000), qPrintable(QString::fromUtf8(p->readAllStandardError())));
        QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
    }
    // Each gets its line now, not when it is waited for.
    for (auto& p : procs) {
        p->write("go\n");
        QVERIFY(p->waitForBytesWritten(10000));
    }
    QSet<QString> numbers;
    const QString year =
        QString::number(QDate::currentDate().year() % 100).rightJustified(2, QLatin1Char('0'));
    for (auto& p : procs) {
        // Up to three minutes per worker.
        QVERIFY(p->waitForFinished(180000));
        const QString err = QString::fromUtf8(p->readAllStandardError());
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(err));
        const QStringList lines =
            QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), Each);
        for (const QString& n : lines) {
            QVERIFY2(n.startsWith(QStringLiteral("ABC") + year + QStringLiteral("FIR")), qPrintable(n));
            numbers.insert(n);
        }
    }
    // A number drawn twice would leave the set smaller than 1000.
    QCOMPARE(numbers.size(), Workers * Each);
    // And they are the sequence 1 to 1000 without a gap.
    for (int i = 1; i <= Workers * Each; ++i)
        QVERIFY(numbers.contains(QStringLiteral("ABC%1FIR%2").arg(year).arg(i, 6, 10, QLatin1Char('0'))));
}

// --- functions ----------------------------------------------------------------------

void TestServerRoutines::uniqueIdFunction() {
    // Twenty keys from the routine must all be well formed and all different.
    QSet<QString> keys;
    for (int i = 0; i < 20; ++i) {
        const QString key = routines->GetUniqueID(*cfg);
        QVERIFY2(IsUniqueKey(key), qPrintable(key));
        keys.insert(key);
    }
    QCOMPARE(keys.size(), 20);
    // As the settings insert writes it.
    cfg->Connection().Exec(
        QStringLiteral("INSERT INTO SharedIni (VariableGroup, VariableId, VariableValue,UniqueKey) "
                       "VALUES  (:VariableGroup, :VariableId, :VariableValue, "
                       "vhadmin.dbo.fnvh_GetUniqueID(NEWID()))"),
        {{QStringLiteral("VariableGroup"), QStringLiteral("G")},
         {QStringLiteral("VariableId"), QStringLiteral("I")},
         {QStringLiteral("VariableValue"), QStringLiteral("V")}});
    QVERIFY(IsUniqueKey(CfgScalar(QStringLiteral("SELECT UniqueKey FROM SHAREDINI")).toString()));
}

// The function makes the key NewUniqueKey would make of the same GUID.
void TestServerRoutines::uniqueIdOfAGivenGuid() {
    // Braced upper-case, hyphenated all zeros, 32 lower-case hex digits without hyphens, and a
    // random GUID: each must give the key UniqueKeyFromGuidText gives.
    const QStringList guids = {QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}"),
                               QStringLiteral("00000000-0000-0000-0000-000000000000"),
                               QStringLiteral("ffffffffffffffffffffffffffffffff"),
                               QUuid::createUuid().toString()};
    for (const QString& g : guids) {
        const QString key =
            CfgScalar(QStringLiteral("SELECT vhadmin.dbo.fnvh_GetUniqueID(:Guid) AS K"), {{"Guid", g}})
                .toString();
        QCOMPARE(key, UniqueKeyFromGuidText(g));
    }
    // NULL in gives NULL out; text that is not a GUID makes the query fail with EDatabaseError.
    QVERIFY(CfgScalar(QStringLiteral("SELECT vhadmin.dbo.fnvh_GetUniqueID(NULL) AS K")).isNull());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             CfgScalar(QStringLiteral("SELECT vhadmin.dbo.fnvh_GetUniqueID(:G) AS K"),
                                       {{"G", QStringLiteral("not a guid")}}));
}

void TestServerRoutines::juvenileDefaultAge() {
    // With no JuvenileAges rows the limit is 18: born 2006-05-20, the person is 17 and juvenile
    // (1) on 2024-05-19, and 18 and not juvenile (0) on 2024-05-20.
    const QDate dob(2006, 5, 20);
    // Arguments are birth date, reference date, current date and age group; with a reference date
    // given, the current date of 2030 plays no part.
    QCOMPARE(
        routines->IsJuvenile2(*cfg, dob, QDate(2024, 5, 19), QDate(2030, 1, 1), QStringLiteral("General")),
        1);
    QCOMPARE(
        routines->IsJuvenile2(*cfg, dob, QDate(2024, 5, 20), QDate(2030, 1, 1), QStringLiteral("General")),
        0);
    // A date-time on the birthday counts as the birthday.
    QCOMPARE(routines->IsJuvenile2(*cfg, QDateTime(dob, QTime(23, 0)),
                                   QDateTime(QDate(2024, 5, 20), QTime(1, 0)), QVariant(),
                                   QStringLiteral("General")),
             0);
    // Without a reference date the current date decides.
    QCOMPARE(routines->IsJuvenile2(*cfg, dob, QVariant(), QDate(2024, 5, 19), QStringLiteral("General")), 1);
    // The same birthday rule, with the current date deciding in place of the missing reference
    // date.
    QCOMPARE(routines->IsJuvenile2(*cfg, dob, QVariant(), QDate(2024, 5, 20), QStringLiteral("General")), 0);
    // No birth date: not a juvenile.
    QCOMPARE(routines->IsJuvenile2(*cfg, QVariant(), QDate(2024, 5, 19), QDate(2024, 5, 19),
                                   QStringLiteral("General")),
             0);
    // A code without its own age uses the general one.
    QCOMPARE(routines->IsJuvenile2(*cfg, dob, QDate(2024, 5, 19), QDate(), QStringLiteral("S")), 1);
}

void TestServerRoutines::juvenileAgesFromSharedIni_data() {
    QTest::addColumn<QString>("general"); // value of JuvenileAges/General, "-" for no row
    QTest::addColumn<QString>("suspect"); // value of JuvenileAges/S, "-" for no row
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("age"); // the age limit that applies
    // The limit is found by group id without regard to case. It falls back to General when the
    // group has no row or its value is not a number, and to 18 when General is also unusable.
    // Blanks around a value are ignored, and an empty group reads General.
    QTest::newRow("general 21") << "21"
                                << "-"
                                << "General" << 21;
    QTest::newRow("general, other case") << "21"
                                         << "-"
                                         << "GENERAL" << 21;
    QTest::newRow("code with its own age") << "21"
                                           << "16"
                                           << "S" << 16;
    QTest::newRow("code without its own age") << "21"
                                              << "-"
                                              << "V" << 21;
    QTest::newRow("code, other case") << "18"
                                      << "16"
                                      << "s" << 16;
    QTest::newRow("code's value not a number") << "17"
                                               << "sixteen"
                                               << "S" << 17;
    QTest::newRow("general not a number") << "n/a"
                                          << "-"
                                          << "General" << 18;
    QTest::newRow("blanks around the value") << " 19 "
                                             << "-"
                                             << "General" << 19;
    QTest::newRow("empty group") << "20"
                                 << "-"
                                 << "" << 20;
}

void TestServerRoutines::juvenileAgesFromSharedIni() {
    QFETCH(QString, general);
    QFETCH(QString, suspect);
    QFETCH(QString, group);
    QFETCH(int, age);
    if (general != QLatin1String("-"))
        SetAge(QStringLiteral("General"), general);
    if (suspect != QLatin1String("-"))
        SetAge(QStringLiteral("S"), suspect);
    const QDate dob(2000, 6, 15);
    // The day before the birthday of that age and the birthday itself.
    const QDate birthday = dob.addYears(age);
    // No current date is passed; the reference date decides.
    QCOMPARE(routines->IsJuvenile2(*cfg, dob, birthday.addDays(-1), QDate(), group), 1);
    QCOMPARE(routines->IsJuvenile2(*cfg, dob, birthday, QDate(), group), 0);
}

// The MNI and arrest statements call the function from their own databases.
void TestServerRoutines::juvenileFromAnotherDatabase() {
    // Limits for this test: 21 in general, 16 for code S.
    SetAge(QStringLiteral("General"), QStringLiteral("21"));
    SetAge(QStringLiteral("S"), QStringLiteral("16"));
    TVhConnection& m = mni->Connection();
    TVhColumnDef date;
    date.type = TVhColumnType::DateTime;
    // DOB and SEEN use the schema's date-time column type for this backend, so the function
    // receives values as the program's own tables would give them.
    m.ExecNative(QStringLiteral("CREATE TABLE PEOPLE (NAME VARCHAR(20), DOB %1, CODE VARCHAR(2), SEEN %1)")
                     .arg(TVhSchema::TypeSql(dbs->Backend(), date)));
    // Seen 2024-01-01: ADULT is 44; YOUNG SUSPECT turns 16 a day later, so is 15 and juvenile;
    // OLDER SUSPECT is 17, over the S limit; VICTIM 20 is under the general 21 and so juvenile; no
    // birth date counts as not juvenile.
    const QList<std::tuple<QString, QDate, QString, QDate>> rows = {
        {QStringLiteral("ADULT"), QDate(1980, 1, 1), QStringLiteral("S"), QDate(2024, 1, 1)},
        {QStringLiteral("YOUNG SUSPECT"), QDate(2008, 1, 2), QStringLiteral("S"), QDate(2024, 1, 1)},
        {QStringLiteral("OLDER SUSPECT"), QDate(2007, 1, 1), QStringLiteral("S"), QDate(2024, 1, 1)},
        {QStringLiteral("VICTIM 20"), QDate(2004, 1, 1), QStringLiteral("V"), QDate(2024, 1, 1)},
        {QStringLiteral("NO BIRTH DATE"), QDate(), QStringLiteral("S"), QDate(2024, 1, 1)},
    };
    for (const auto& [name, dob, code, seen] : rows)
        m.Exec(QStringLiteral("INSERT INTO PEOPLE (NAME, DOB, CODE, SEEN) VALUES (:N, :D, :C, :S)"),
               {{"N", name},
                {"D", dob.isValid() ? QVariant(QDateTime(dob, QTime(0, 0)))
                                    : QVariant(QMetaType::fromType<QDateTime>())},
                {"C", code},
                {"S", QDateTime(seen, QTime(0, 0))}});
    // The function is named in CFG from the MNI connection; a result of 0 selects the people who
    // are not juvenile.
    QSqlQuery q =
        m.Exec(QStringLiteral("SELECT NAME FROM PEOPLE WHERE CFG.dbo.fnvh_IsJuvenile2(DOB, SEEN, GetDate(), "
                              "CODE) = 0 ORDER BY NAME"));
    QStringList shown;
    while (q.next())
        shown << q.value(0).toString();
    // Alphabetical because the query orders by name.
    QCOMPARE(shown, (QStringList{"ADULT", "NO BIRTH DATE", "OLDER SUSPECT"}));
    // The MNI query's form, for today.
    const QVariant juv =
        m.ExecScalar(QStringLiteral("SELECT CFG.dbo.fnvh_IsJuvenile2(DOB, GetDate(), GetDate(), "
                                    "'General') AS Juv FROM PEOPLE WHERE NAME = 'ADULT'"));
    QCOMPARE(juv.toInt(), 0);
    // The scratch table is dropped so the next test does not meet it.
    m.ExecNative(QStringLiteral("DROP TABLE PEOPLE"));
}

// A changed age applies to the next run of the same prepared statement.
void TestServerRoutines::juvenileAgeSeenByTheNextStatement() {
    TVhConnection& m = mni->Connection();
    // The statement from VhServerSql::IsJuvenile is prepared once with fixed bindings and run
    // twice.
    QSqlQuery q = m.Prepare(QString::fromLatin1(VhServerSql::IsJuvenile),
                            {{"DateOfBirth", QDateTime(QDate(2004, 1, 1), QTime(0, 0))},
                             {"ReferenceDate", QDateTime(QDate(2024, 6, 1), QTime(0, 0))},
                             {"CurrentDate", QDateTime(QDate(2024, 6, 1), QTime(0, 0))},
                             {"AgeGroup", QStringLiteral("General")}});
    QVERIFY(q.exec());
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0); // 20 years old, limit 18
    // finish releases the first result before the settings change and the second run.
    q.finish();
    SetAge(QStringLiteral("General"), QStringLiteral("21"));
    QVERIFY(q.exec());
    QVERIFY(q.next());
    // With General now 21, the same person at 20 is juvenile.
    QCOMPARE(q.value(0).toInt(), 1);
}

// Inside a transaction that changes the ages through the same connection, the
// function reads the changed value.
void TestServerRoutines::juvenileSeesTheCallersOwnChanges() {
    TVhConnection& m = mni->Connection();
    // Born 1999-01-01 and judged on 2024-01-01 as both reference and current date, so 25: juvenile
    // only while the General limit is above 25.
    auto isJuvenileAt25 = [&] {
        return m
            .ExecScalar(QStringLiteral("SELECT CFG.dbo.fnvh_IsJuvenile2(:Dob, :On, :On, 'General') AS Juv"),
                        {{QStringLiteral("Dob"), QDateTime(QDate(1999, 1, 1), QTime(0, 0))},
                         {QStringLiteral("On"), QDateTime(QDate(2024, 1, 1), QTime(0, 0))}})
            .toInt();
    };
    // Make the settings table reachable from this connection first.
    QCOMPARE(m.ExecScalar(QStringLiteral("SELECT COUNT(*) FROM CFG.dbo.SHAREDINI")).toInt(), 0);
    // SHAREDINI is empty after init, so the default 18 applies and 25 is not juvenile.
    QCOMPARE(isJuvenileAt25(), 0);
    {
        // The limit of 30 is inserted inside this transaction on the MNI connection, and the
        // function called on the same connection must see it.
        TVhTransaction t(m);
        m.Exec(QStringLiteral(
                   "INSERT INTO CFG.dbo.SHAREDINI (VariableGroup, VariableId, VariableValue, UniqueKey) "
                   "VALUES ('JuvenileAges', 'General', '30', :K)"),
               {{QStringLiteral("K"), NewUniqueKey()}});
        QCOMPARE(isJuvenileAt25(), 1);
        // Rolled back, so the row is gone and the default limit applies again.
        t.Rollback();
    }
    QCOMPARE(isJuvenileAt25(), 0);
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, whose applicationDirPath the multi-process test
// uses to find the worker.
QTEST_GUILESS_MAIN(TestServerRoutines)
#include "tst_serverroutines.moc"
