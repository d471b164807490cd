/*
 * Writes the demo users, their access rows, one access map row and the module catalogue into one
 * EMPMAST connection, inside one transaction. Each fixed user gets a random password that must
 * pass the backend's strength check. The password is stored only as the hash from the server
 * routines and is kept in memory until after the commit. Only then are the passwords handed to the
 * callback and overwritten. The account running the load may also get a user that signs in as the
 * operating-system account, with a null hash. On any failure, the kept passwords are overwritten
 * and the exception is rethrown, so a load that did not commit prints no password.
 */
#include "adDemoAccess.h"

#include "adDemoRows.h"

#include "core/utClock.h"
#include "core/utErrors.h"
#include "core/utUniqueKey.h"
#include "db/VhBackend.h"
#include "db/VhSQLDatabase.h"
#include "db/VhServerRoutines.h"
#include "db/VhTransaction.h"
#include "logic/access/dmAccess.h"

#include <QRandomGenerator>
#include <QVariantMap>

namespace {

// The length to which DemoAccountUserName cuts the account's user name.
const int UserNameLength = 15;
const int PasswordLength = 12;

// An empty fiLevel means the user gets no AccessV4 row for the FI place; viewJuvenile adds a row
// for the VIEWJUV place.
struct TDemoUser {
    const char* userName;
    const char* perNo;
    const char* fullName;
    const char* fiLevel; // empty: no access to the FI module
    bool viewJuvenile;
};

const TDemoUser Users[] = {
    {"MHARLAN", "1001", "HARLAN, MARGARET A", "FA", true},
    {"DOKAFOR", "1014", "OKAFOR, DANIEL", "LA", false},
    {"ELINDQVIST", "1207", "LINDQVIST, ERIK J", "", false},
};

const char* const DemoAgency = "DPD";

// Letters and digits that cannot be mistaken for one another.
QString RandomPassword() {
    // The alphabet has 32 characters, so bounded(32) picks each character with equal chance from
    // the system generator.
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QRandomGenerator* random = QRandomGenerator::system();
    QString s;
    s.reserve(PasswordLength);
    for (int i = 0; i < PasswordLength; ++i)
        s += alphabet.at(int(random->bounded(quint32(alphabet.size()))));
    return s;
}

// PwdLastChanged is a typed null QDateTime when there is no hash (the account user) and the
// current time otherwise. PwdChangeNow and FailedLogins start at 0, and each row gets a fresh
// unique key.
void InsertUser(TVhConnection& c, const QString& userName, const QString& perNo, const QString& fullName,
                const QVariant& windowsUserName, bool useWindows, const QVariant& hash) {
    c.Exec(QStringLiteral(
               "INSERT INTO Users (UserName, PerNo, FullName, Agency, WindowsUserName, "
               "UseWindowsAuthentication, EncryptedPassword, PwdLastChanged, PwdChangeNow, FailedLogins, "
               "UNIQUEKEY) VALUES (:UserName, :PerNo, :FullName, :Agency, :WindowsUserName, "
               ":UseWindowsAuthentication, :EncryptedPassword, :PwdLastChanged, 0, 0, :UniqueKey)"),
           {{QStringLiteral("UserName"), userName},
            {QStringLiteral("PerNo"), perNo},
            {QStringLiteral("FullName"), fullName},
            {QStringLiteral("Agency"), QString::fromLatin1(DemoAgency)},
            {QStringLiteral("WindowsUserName"), windowsUserName},
            {QStringLiteral("UseWindowsAuthentication"), useWindows},
            {QStringLiteral("EncryptedPassword"), hash},
            {QStringLiteral("PwdLastChanged"),
             hash.isNull() ? QVariant(QMetaType::fromType<QDateTime>()) : QVariant(Clock().Now())},
            {QStringLiteral("UniqueKey"), NewUniqueKey()}});
}

// One AccessV4 row that grants `level` at suite / module / section to a personnel number.
void InsertAccess(TVhConnection& c, const QString& perNo, const char* suite, const char* module,
                  const char* section, const char* level) {
    c.Exec(QStringLiteral("INSERT INTO AccessV4 (PERNO, SUITE, MODULE, SECTION, LEVEL, UNIQUEKEY) "
                          "VALUES (:PerNo, :Suite, :Module, :Section, :Level, :UniqueKey)"),
           {{QStringLiteral("PerNo"), perNo},
            {QStringLiteral("Suite"), QString::fromLatin1(suite)},
            {QStringLiteral("Module"), QString::fromLatin1(module)},
            {QStringLiteral("Section"), QString::fromLatin1(section)},
            {QStringLiteral("Level"), QString::fromLatin1(level)},
            {QStringLiteral("UniqueKey"), NewUniqueKey()}});
}

// One UAMODULES row describing a level of a place, always written with AVAILABLE = 1.
void InsertCatalogue(TVhConnection& c, const char* suite, const char* module, const char* section,
                     const char* level, const char* moduleDesc, const char* sectionDesc,
                     const char* levelDesc) {
    c.Exec(QStringLiteral(
               "INSERT INTO UAMODULES (SUITE, MODULE, SECTION, LEVEL, MODULEDESC, SECTIONDESC, LEVELDESC, "
               "AVAILABLE, UNIQUEKEY) VALUES (:Suite, :Module, :Section, :Level, :ModuleDesc, "
               ":SectionDesc, :LevelDesc, 1, :UniqueKey)"),
           {{QStringLiteral("Suite"), QString::fromLatin1(suite)},
            {QStringLiteral("Module"), QString::fromLatin1(module)},
            {QStringLiteral("Section"), QString::fromLatin1(section)},
            {QStringLiteral("Level"), QString::fromLatin1(level)},
            {QStringLiteral("ModuleDesc"), QString::fromLatin1(moduleDesc)},
            {QStringLiteral("SectionDesc"), QString::fromLatin1(sectionDesc)},
            {QStringLiteral("LevelDesc"), QString::fromLatin1(levelDesc)},
            {QStringLiteral("UniqueKey"), NewUniqueKey()}});
}

} // namespace

QList<TAdIniSetting> DemoAccessIniSettings() {
    return {{QStringLiteral("UserAccess"), QStringLiteral("UseWindowsAuthentication"), QStringLiteral("1")}};
}

QString DemoAccountUserName(const QString& accountName) {
    const QString name = accountName.trimmed();
    // Returns empty for a name that is empty, that has leading or trailing white space (so
    // trimming changed it), or that is longer than TdtmAccess::WindowsUserNameLength. Otherwise
    // the name is upper-cased and cut to 15 characters: "operator" becomes "OPERATOR", and a
    // 20-character name keeps its first 15.
    if (name.isEmpty() || name != accountName || name.size() > TdtmAccess::WindowsUserNameLength)
        return QString();
    return name.toUpper().left(UserNameLength);
}

TAdDemoAccessSummary LoadDemoAccess(const QString& empMastConnectionString,
                                    const TAdPasswordOut& printPassword) {
    // Uses the name of the account running this process.
    return LoadDemoAccess(empMastConnectionString, printPassword, TdtmAccess::CurrentAccountName());
}

TAdDemoAccessSummary LoadDemoAccess(const QString& empMastConnectionString,
                                    const TAdPasswordOut& printPassword, const QString& accountName) {
    TVhSQLDatabase db;
    db.setObjectName(QStringLiteral("dbEmpMast"));
    db.SetConnectString(empMastConnectionString);
    TVhConnection& c = db.Connection();
    // The routines are chosen by the connection's backend and supply both the strength check and
    // the hash.
    const std::unique_ptr<IVhServerRoutines> routines = CreateVhServerRoutines(c.Backend());

    TAdDemoAccessSummary summary;
    // Passwords are only collected here, so a load that fails before the commit hands none of them
    // out.
    QList<QPair<QString, QString>> passwords; // handed out after the commit
    const QString accountUser = DemoAccountUserName(accountName);
    bool accountTaken = false;

    try {
        TVhTransaction transaction(c);
        for (const TDemoUser& u : Users) {
            const QString userName = QString::fromLatin1(u.userName);
            QString password;
            QString why;
            // Draws passwords until the strength check accepts one. The reason for a rejection, in
            // why, is not used.
            do
                password = RandomPassword();
            while (!routines->CheckPasswordStrength(db, userName, password, why));
            const QString hash = routines->EncryptPassword(db, password);
            InsertUser(c, userName, QString::fromLatin1(u.perNo), QString::fromLatin1(u.fullName),
                       AdNullText(), false, hash);
            passwords.append({userName, password});
            // Overwrites the local string. The copy kept in passwords is overwritten after it is
            // handed out, or in the catch block.
            password.fill(QLatin1Char('\0'));
            // Checks the first character: an empty level, as the third user has, writes no FI
            // access row.
            if (*u.fiLevel) {
                InsertAccess(c, QString::fromLatin1(u.perNo), DemoFiSuite, DemoFiModule, DemoFiSection,
                             u.fiLevel);
                ++summary.accessRows;
            }
            if (u.viewJuvenile) {
                InsertAccess(c, QString::fromLatin1(u.perNo), "RMS", "ALL_APPS", "VIEWJUV", "FA");
                ++summary.accessRows;
            }
            summary.users.append(
                {userName, QString::fromLatin1(u.perNo), QString::fromLatin1(u.fiLevel), false});
            // If a fixed user already has the account's user name, the account row below is
            // skipped, so no user name is inserted twice.
            if (userName == accountUser)
                accountTaken = true;
        }

        // The account user keeps the account name as given in WindowsUserName, has
        // UseWindowsAuthentication set and a null hash, and gets full FI access plus VIEWJUV,
        // which makes two access rows.
        if (!accountUser.isEmpty() && !accountTaken) {
            const QString perNo = QString::fromLatin1(DemoAccountPerNo);
            InsertUser(c, accountUser, perNo, QStringLiteral("WHITCOMB, JANET L"), accountName, true,
                       AdNullText());
            InsertAccess(c, perNo, DemoFiSuite, DemoFiModule, DemoFiSection, "FA");
            InsertAccess(c, perNo, "RMS", "ALL_APPS", "VIEWJUV", "FA");
            summary.accessRows += 2;
            summary.users.append({accountUser, perNo, QStringLiteral("FA"), true});
        }

        c.Exec(QStringLiteral("INSERT INTO Access_Map (Access_Column, SUITE, MODULE, SECTION, UNIQUEKEY) "
                              "VALUES ('FI', :Suite, :Module, :Section, :UniqueKey)"),
               {{QStringLiteral("Suite"), QString::fromLatin1(DemoFiSuite)},
                {QStringLiteral("Module"), QString::fromLatin1(DemoFiModule)},
                {QStringLiteral("Section"), QString::fromLatin1(DemoFiSection)},
                {QStringLiteral("UniqueKey"), NewUniqueKey()}});
        // The catalogue describes three levels for the FI place (FA, LA, XX) and one level for
        // VIEWJUV.
        InsertCatalogue(c, DemoFiSuite, DemoFiModule, DemoFiSection, "FA", "Field Interview",
                        "Field interview reports", "Full access");
        InsertCatalogue(c, DemoFiSuite, DemoFiModule, DemoFiSection, "LA", "Field Interview",
                        "Field interview reports", "View only");
        InsertCatalogue(c, DemoFiSuite, DemoFiModule, DemoFiSection, "XX", "Field Interview",
                        "Field interview reports", "No access");
        InsertCatalogue(c, "RMS", "ALL_APPS", "VIEWJUV", "FA", "All applications",
                        "View juvenile information", "Full access");
        // The commit is inside the try, so if the commit itself throws, the passwords are still
        // overwritten.
        transaction.Commit();
    } catch (...) {
        for (auto& p : passwords)
            p.second.fill(QLatin1Char('\0'));
        throw;
    }

    // Runs only after a successful commit. Each line reads "USER: password"; with an empty
    // callback, the passwords are only overwritten.
    for (auto& p : passwords) {
        if (printPassword)
            printPassword(p.first + QStringLiteral(": ") + p.second);
        p.second.fill(QLatin1Char('\0'));
    }
    return summary;
}
