// The server routines without a database: the call texts and parameter lists
// the suite's SQL Server receives, the statements of the scalar functions on
// each back end, and the password and juvenile-age rules.

#include "core/utUniqueKey.h"
#include "db/VhDialect.h"
#include "db/VhLocalRoutines.h"
#include "db/VhMSAccess.h"
#include "db/VhSchema.h"
#include "db/VhServerRoutines.h"

#include <QtTest>

// Registered so that these enum types can serve as columns in QTest data tables and be read back
// with QFETCH.
Q_DECLARE_METATYPE(TVhBackend)
Q_DECLARE_METATYPE(TVhServerProc)

namespace {

// Short labels for the expected parameter strings; the empty return after the switch is reached
// only by a value outside the four enumerators.
QString DirectionName(TVhParamDirection d) {
    switch (d) {
    case TVhParamDirection::Input:
        return QStringLiteral("in");
    case TVhParamDirection::Output:
        return QStringLiteral("out");
    case TVhParamDirection::InputOutput:
        return QStringLiteral("in/out");
    case TVhParamDirection::Result:
        return QStringLiteral("result");
    }
    return QString();
}

// "Name type width direction" for every parameter, in order.
QStringList ParamList(const TVhMSStoredProc& sp) {
    QStringList out;
    for (int i = 0; i < sp.Params().Count(); ++i) {
        const TVhParam& p = sp.Params().Items(i);
        // Prints types in SQL Server style: a String of size 15 gives varchar(15). Any other field
        // type prints ?, which no expected row contains, so an unexpected type fails the
        // comparison.
        QString type = p.DataType() == TVhFieldType::String    ? QStringLiteral("varchar(%1)").arg(p.Size())
                       : p.DataType() == TVhFieldType::Boolean ? QStringLiteral("bit")
                       : p.DataType() == TVhFieldType::Integer ? QStringLiteral("int")
                                                               : QStringLiteral("?");
        out << QStringLiteral("%1 %2 %3").arg(p.Name(), type, DirectionName(p.Direction()));
    }
    return out;
}

} // namespace

// Data-driven slots come in pairs: QtTest runs each X once per row that X_data adds, and QFETCH
// reads that row's columns.
class TestServerProcs : public QObject {
    Q_OBJECT
private slots:
    void callText_data();
    void callText();
    void setupReplacesEarlierParameters();
    void scalarStatements_data();
    void scalarStatements();
    void updatePasswordStatement();
    void postgresFunctionsComeWithCfg();
    void passwordRules_data();
    void passwordRules();
    void hashIsArgon2id();
    void verifyRefusesBadHashes_data();
    void verifyRefusesBadHashes();
    void juvenileRule_data();
    void juvenileRule();
    void ageValues_data();
    void ageValues();
};

void TestServerProcs::callText_data() {
    QTest::addColumn<TVhServerProc>("routine");
    QTest::addColumn<QString>("callText");
    QTest::addColumn<QStringList>("params");

    // Each row holds the routine, its exact ODBC-escape call text with named markers, and its
    // parameters in order, with the return value first.
    QTest::newRow("vhsp_Login")
        << TVhServerProc::Login
        << "{:RETURN_VALUE = CALL vhsp_Login (:UserName, :Password, :PasswordExpired, :ErrorMessage, "
           ":PrimaryLogin, :ModuleName, :ModuleVersion, :LoginSessionKey)}"
        << QStringList{"RETURN_VALUE int result",           "UserName varchar(15) in",
                       "Password varchar(15) in",           "PasswordExpired bit in/out",
                       "ErrorMessage varchar(300) in/out",  "PrimaryLogin bit in",
                       "ModuleName varchar(128) in",        "ModuleVersion varchar(128) in",
                       "LoginSessionKey varchar(22) in/out"};
    QTest::newRow("vhsp_Logout") << TVhServerProc::Logout
                                 << "{:RETURN_VALUE = CALL vhsp_Logout (:LoginSessionKey)}"
                                 << QStringList{"RETURN_VALUE int result", "LoginSessionKey varchar(22) in"};
    QTest::newRow("vhsp_WriteLoginHistory")
        << TVhServerProc::WriteLoginHistory
        << "{:RETURN_VALUE = CALL vhsp_WriteLoginHistory (:UserName, :Success, :PrimaryLogin, :ModuleName, "
           ":ModuleVersion, :LoginSessionKey)}"
        << QStringList{"RETURN_VALUE int result",
                       "UserName varchar(15) in",
                       "Success bit in",
                       "PrimaryLogin bit in",
                       "ModuleName varchar(128) in",
                       "ModuleVersion varchar(128) in",
                       "LoginSessionKey varchar(22) in/out"};
    QTest::newRow("vhsp_CheckPasswordStrength")
        << TVhServerProc::CheckPasswordStrength
        << "{:RETURN_VALUE = CALL vhsp_CheckPasswordStrength (:UserName, :Password, :ErrorMessage)}"
        << QStringList{"RETURN_VALUE int result", "UserName varchar(15) in", "Password varchar(15) in",
                       "ErrorMessage varchar(300) in/out"};
    // The ;1 group number stays part of the procedure name in the call text.
    QTest::newRow("vhsp_GetNextNumber;1")
        << TVhServerProc::GetNextNumber
        << "{:RETURN_VALUE = CALL vhsp_GetNextNumber;1 (:NumberType, :Agency, :ServerKey, :NextNumber)}"
        << QStringList{"RETURN_VALUE int result", "NumberType varchar(3) in", "Agency varchar(4) in",
                       "ServerKey varchar(22) in", "NextNumber varchar(15) in/out"};
}

// The text the suite's SQL Server receives, with the parameters in its order
// and widths.
void TestServerProcs::callText() {
    QFETCH(TVhServerProc, routine);
    QFETCH(QString, callText);
    QFETCH(QStringList, params);
    TVhMSStoredProc sp;
    // Fills sp with the routine's name and parameter list; callText compares both.
    SetupVhServerProc(sp, routine);
    QCOMPARE(sp.CallText(), callText);
    QCOMPARE(ParamList(sp), params);
    // Translated for the ODBC driver: one positional marker per parameter,
    // named in order.
    const TVhTranslatedSql t =
        DialectFor(TVhBackend::SQLServer).Translate(sp.CallText(), QStringLiteral("EMPMAST"));
    // The expected names are the first word of each parameter string, so RETURN_VALUE int result
    // gives RETURN_VALUE; the translation must list them in this order.
    QStringList names;
    for (const QString& p : params)
        names << p.section(QLatin1Char(' '), 0, 0);
    QCOMPARE(t.paramNames, names);
    // One ? per name, e.g. two for vhsp_Logout: RETURN_VALUE and LoginSessionKey.
    QCOMPARE(t.text.count(QLatin1Char('?')), names.size());
}

void TestServerProcs::setupReplacesEarlierParameters() {
    TVhMSStoredProc sp;
    // A stale parameter that setting the procedure up must remove.
    sp.Params().CreateParam(TVhFieldType::String, QStringLiteral("Stale"), TVhParamDirection::Input, 5);
    SetupVhServerProc(sp, TVhServerProc::Logout);
    // Called twice, so a second setup must not add its parameters again.
    SetupVhServerProc(sp, TVhServerProc::Logout);
    // Two is Logout's own count, the return value and the key, so neither Stale nor the first
    // call's parameters remain.
    QCOMPARE(sp.Params().Count(), 2);
    QVERIFY(!sp.Params().FindParam(QStringLiteral("Stale")));
    QCOMPARE(sp.StoredProcName(), QStringLiteral("vhsp_Logout"));
}

void TestServerProcs::scalarStatements_data() {
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // One-letter names keep the rows short.
    const auto S = TVhBackend::SQLite;
    const auto P = TVhBackend::PostgreSQL;
    const auto M = TVhBackend::SQLServer;
    // The SQL constants are Latin-1 text.
    const QString check = QString::fromLatin1(VhServerSql::CheckPassword);
    const QString encrypt = QString::fromLatin1(VhServerSql::EncryptPassword);
    const QString uid = QString::fromLatin1(VhServerSql::GetUniqueID);
    const QString juv = QString::fromLatin1(VhServerSql::IsJuvenile);
    // On SQL Server the function call keeps its dbo prefix, and each named value becomes a
    // positional ?.
    QTest::newRow("check password sqlserver")
        << M << "EMPMAST" << check << "SELECT dbo.fnvh_CheckPassword (?, ?) AS Valid";
    QTest::newRow("encrypt password sqlserver")
        << M << "EMPMAST" << encrypt << "SELECT dbo.fnvh_EncryptPassword (?) AS EncryptedPassword";
    // Translated with CFG as its own database, the unique-id call still reaches its function
    // through the vhadmin.dbo prefix.
    QTest::newRow("unique id sqlserver")
        << M << "CFG" << uid << "SELECT vhadmin.dbo.fnvh_GetUniqueID(NEWID()) AS UniqueKey";
    // From MNI, the juvenile function is reached through CFG.dbo.
    QTest::newRow("juvenile sqlserver")
        << M << "MNI" << juv << "SELECT CFG.dbo.fnvh_IsJuvenile2(?, ?, ?, ?) AS Juv";
    // The other back ends call the functions of their own, by plain name.
    QTest::newRow("unique id sqlite")
        << S << "CFG" << uid << "SELECT fnvh_GetUniqueID(lower(hex(randomblob(16)))) AS UniqueKey";
    QTest::newRow("unique id postgres")
        << P << "CFG" << uid << "SELECT fnvh_getuniqueid(gen_random_uuid()) AS UniqueKey";
    // The other back ends drop the CFG.dbo prefix and call their own function by its plain name.
    QTest::newRow("juvenile sqlite from MNI")
        << S << "MNI" << juv << "SELECT fnvh_IsJuvenile2(?, ?, ?, ?) AS Juv";
    QTest::newRow("juvenile postgres from MNI")
        << P << "MNI" << juv << "SELECT fnvh_isjuvenile2(?, ?, ?, ?) AS Juv";
    // A whole query: the prefix is dropped, and each GetDate() becomes SQLite's local-time
    // datetime('now','localtime').
    QTest::newRow("MNI query sqlite")
        << S << "MNI"
        << "SELECT MNI.*, CFG.dbo.fnvh_IsJuvenile2(DOB, GetDate(), GetDate(), 'General') AS Juv FROM MNI"
        << "SELECT MNI.*, fnvh_IsJuvenile2(DOB, datetime('now','localtime'), datetime('now','localtime'), "
           "'General') AS Juv FROM MNI";
}

void TestServerProcs::scalarStatements() {
    QFETCH(TVhBackend, backend);
    QFETCH(QString, own);
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    // own is the database the statement is run from, which decides how the prefixes are rewritten.
    const TVhTranslatedSql t = DialectFor(backend).Translate(sql, own);
    QCOMPARE(t.text, expected);
    // A function call never attaches another database.
    QVERIFY(t.databases.isEmpty());
}

void TestServerProcs::updatePasswordStatement() {
    // The statement's lines joined with a blank must match this text exactly, repeated blanks
    // included.
    const QString sql = VhServerSql::UpdatePassword().join(QLatin1Char(' '));
    QCOMPARE(sql, QStringLiteral(
                      "UPDATE    Users SET   EncryptedPassword = dbo.fnvh_EncryptPassword (:Password),  "
                      "   PwdLastChanged = GETDATE(),   PwdChangeNow = 0 WHERE   UserName = :UserName  "
                      "SELECT @@ROWCOUNT AS Successful"));
    const TVhTranslatedSql t =
        DialectFor(TVhBackend::SQLServer)
            .Translate(VhServerSql::UpdatePassword().join(QLatin1Char('\n')), "EMPMAST");
    // The named parameters come out in the order they first appear: Password before UserName.
    QCOMPARE(t.paramNames, (QStringList{"Password", "UserName"}));
}

// PostgreSQL gets the functions with the CFG database, after its tables and
// before the version row; no other database or back end gets any.
void TestServerProcs::postgresFunctionsComeWithCfg() {
    const TVhSchema& schema = TVhSchema::Instance();
    const QStringList cfg = schema.CreateStatements(TVhBackend::PostgreSQL, QStringLiteral("CFG"));
    QStringList functions;
    int firstFunction = -1;
    // Statements that create functions start with this prefix; every other statement is skipped.
    const QString create = QStringLiteral("CREATE OR REPLACE FUNCTION public.");
    for (int i = 0; i < cfg.size(); ++i) {
        if (!cfg[i].startsWith(create))
            continue;
        // The function name is the text between the prefix and the first (, so CREATE OR REPLACE
        // FUNCTION public.fnvh_getuniqueid(... gives fnvh_getuniqueid.
        functions << cfg[i].section(QLatin1Char('('), 0, 0).mid(create.size());
        if (firstFunction < 0)
            firstFunction = i;
    }
    // The order is checked too, and two statements carry the name fnvh_getuniqueid.
    QCOMPARE(functions,
             (QStringList{"fnvh_getuniqueid", "fnvh_getuniqueid", "fnvh_juvenileage", "fnvh_isjuvenile2"}));
    // The statement just before the first function creates the SchemaVersion table.
    QVERIFY(cfg[firstFunction - 1].startsWith(QLatin1String("CREATE TABLE cfg.SchemaVersion")));
    QVERIFY(cfg.last().startsWith(QLatin1String("INSERT INTO cfg.SchemaVersion")));
    // The ages are read from the CFG schema, whatever the caller's search path.
    QVERIFY(cfg.join(QLatin1Char('\n')).contains(QLatin1String("FROM cfg.SHAREDINI")));
    // Asked with lower-case cfg, the lookup still finds the four function statements.
    QCOMPARE(schema.RoutineStatements(TVhBackend::PostgreSQL, QStringLiteral("cfg")).size(), 4);
    for (const QString& db : schema.Databases()) {
        QVERIFY(schema.RoutineStatements(TVhBackend::SQLite, db).isEmpty());
        QVERIFY(schema.RoutineStatements(TVhBackend::SQLServer, db).isEmpty());
        // CFG is the only database excepted, and only for PostgreSQL.
        if (db != QLatin1String("CFG"))
            QVERIFY2(schema.RoutineStatements(TVhBackend::PostgreSQL, db).isEmpty(), qPrintable(db));
    }
}

void TestServerProcs::passwordRules_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message"); // empty = accepted
    const QString tooShort = QStringLiteral("The password must be at least 8 characters long.");
    const QString tooLong = QStringLiteral("The password must not be longer than 15 characters.");
    const QString userName = QStringLiteral("The password must not be the user name.");
    const QString common = QStringLiteral("The password is too common. Choose one that is harder to guess.");
    // Rows step through the limits: 7 characters is refused, 8 accepted, 15 accepted, 16 refused.
    QTest::newRow("empty") << "JSMITH"
                           << "" << tooShort;
    QTest::newRow("seven") << "JSMITH"
                           << "Tr4in-x" << tooShort;
    QTest::newRow("eight") << "JSMITH"
                           << "Tr4in-xy"
                           << "";
    QTest::newRow("fifteen") << "JSMITH"
                             << "Tr4in-xyz-12345"
                             << "";
    QTest::newRow("sixteen") << "JSMITH"
                             << "Tr4in-xyz-123456" << tooLong;
    // Equal to the user name is refused, ignoring case and trailing blanks in the user name.
    QTest::newRow("user name") << "JSMITH99"
                               << "JSMITH99" << userName;
    QTest::newRow("user name other case") << "JSMITH99"
                                          << "jsmith99" << userName;
    QTest::newRow("user name with blanks") << "JSMITH99 "
                                           << "jsmith99" << userName;
    // Merely containing the user name is allowed; only equality is refused.
    QTest::newRow("contains user name") << "JSMITH"
                                        << "jsmith-Tr4in"
                                        << "";
    QTest::newRow("common") << "JSMITH"
                            << "password1" << common;
    QTest::newRow("common other case") << "JSMITH"
                                       << "PassWord123" << common;
    QTest::newRow("common digits") << "JSMITH"
                                   << "12345678" << common;
    // Both too short and equal to the user name: the length message is the one given.
    QTest::newRow("short and the user name") << "ABC"
                                             << "abc" << tooShort;
}

void TestServerProcs::passwordRules() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    // Starts non-empty, so the test also sees an accepted password clear the message.
    QString got = QStringLiteral("stale");
    // The result is true exactly when the row expects no message.
    QCOMPARE(VhCheckPasswordRules(user, password, got), message.isEmpty());
    QCOMPARE(got, message);
}

void TestServerProcs::hashIsArgon2id() {
    const QString password = QStringLiteral("Tr4in-xy");
    const QString a = VhHashPassword(password);
    const QString b = VhHashPassword(password);
    // The stored hash must begin with this fixed prefix.
    QVERIFY2(a.startsWith(QLatin1String("$argon2id$v=19$m=65536,t=2,p=1$")), qPrintable(a));
    QVERIFY(!a.contains(password));
    QVERIFY(a != b); // salted
    // Must fit a column of 255 characters.
    QVERIFY(a.size() <= 255);
    QVERIFY(VhVerifyPassword(a, password));
    QVERIFY(VhVerifyPassword(b, password));
    QVERIFY(!VhVerifyPassword(a, QStringLiteral("Tr4in-xY")));
    // An empty password never matches.
    QVERIFY(!VhVerifyPassword(a, QString()));
    // Letters beyond Latin-1 are hashed as UTF-8.
    const QString umlaut = QStringLiteral("Gr\u00fc\u00dfe-\u20ac12");
    // The password mixes ü and ß, which are in Latin-1, with €, which is not; it must verify after
    // hashing.
    QVERIFY(VhVerifyPassword(VhHashPassword(umlaut), umlaut));
}

void TestServerProcs::verifyRefusesBadHashes_data() {
    QTest::addColumn<QString>("hash");
    QTest::newRow("empty") << "";
    QTest::newRow("plain text") << "Tr4in-xy";
    // A real hash cut down to its first 40 characters must not verify.
    QTest::newRow("cut off") << VhHashPassword(QStringLiteral("Tr4in-xy")).left(40);
}

void TestServerProcs::verifyRefusesBadHashes() {
    QFETCH(QString, hash);
    QVERIFY(!VhVerifyPassword(hash, QStringLiteral("Tr4in-xy")));
}

void TestServerProcs::juvenileRule_data() {
    QTest::addColumn<QDate>("dob");
    QTest::addColumn<QDate>("reference");
    QTest::addColumn<QDate>("current");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("juvenile");
    const QDate dob(2006, 5, 20);
    // Juvenile (1) up to the day before the 18th birthday; on the birthday itself, 0.
    QTest::newRow("day before 18th birthday") << dob << QDate(2024, 5, 19) << QDate(2030, 1, 1) << 18 << 1;
    QTest::newRow("18th birthday") << dob << QDate(2024, 5, 20) << QDate(2030, 1, 1) << 18 << 0;
    QTest::newRow("earlier month") << dob << QDate(2024, 4, 30) << QDate(2030, 1, 1) << 18 << 1;
    // The reference date decides: in 2010 the person is 3, whatever the current date.
    QTest::newRow("reference decides, not today") << dob << QDate(2010, 1, 1) << QDate(2030, 1, 1) << 18 << 1;
    // With a null reference the current date is used instead.
    QTest::newRow("no reference: today") << dob << QDate() << QDate(2024, 5, 20) << 18 << 0;
    QTest::newRow("no reference: today, young") << dob << QDate() << QDate(2024, 5, 19) << 18 << 1;
    // Limit 16: on 2024-05-19 the person is 17, so not juvenile.
    QTest::newRow("other limit") << dob << QDate(2024, 5, 19) << QDate() << 16 << 0;
    // Born on Feb 29: in 2022, not a leap year, the person is still 17 on Feb 28 and reaches 18 on
    // Mar 1.
    QTest::newRow("leap day birth, Feb 28") << QDate(2004, 2, 29) << QDate(2022, 2, 28) << QDate() << 18 << 1;
    QTest::newRow("leap day birth, Mar 1") << QDate(2004, 2, 29) << QDate(2022, 3, 1) << QDate() << 18 << 0;
    // Without a birth date the answer is 0.
    QTest::newRow("no birth date") << QDate() << QDate(2024, 5, 19) << QDate(2024, 5, 19) << 18 << 0;
    // With neither the reference nor the current date set, the answer is 0.
    QTest::newRow("no dates at all") << dob << QDate() << QDate() << 18 << 0;
}

void TestServerProcs::juvenileRule() {
    QFETCH(QDate, dob);
    QFETCH(QDate, reference);
    QFETCH(QDate, current);
    QFETCH(int, limit);
    QFETCH(int, juvenile);
    QCOMPARE(VhIsJuvenile(dob, reference, current, limit), juvenile);
}

void TestServerProcs::ageValues_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("age");
    QTest::newRow("plain") << "17" << true << 17;
    // Surrounding blanks and a leading + are accepted.
    QTest::newRow("blanks") << " 21 " << true << 21;
    QTest::newRow("plus") << "+16" << true << 16;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("words") << "eighteen" << false << 0;
    // Only whole numbers parse; 17.5 is refused.
    QTest::newRow("decimal") << "17.5" << false << 0;
}

void TestServerProcs::ageValues() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, age);
    // Starts at -1, and a failed parse must leave it at -1.
    int got = -1;
    QCOMPARE(VhParseAgeValue(text, got), ok);
    QCOMPARE(got, ok ? age : -1);
}

// Supplies main() for this test class without a GUI application object.
QTEST_GUILESS_MAIN(TestServerProcs)
#include "tst_serverprocs.moc"
