#pragma once
// Demo users and access levels (EMPMAST: Users, AccessV4, Access_Map, UAMODULES).
//
// The users belong to the demo agency's employees (personnel numbers of the
// demo employee master):
//
//   user name     PerNo  FI module                  password
//   MHARLAN       1001   FA full access, juveniles  random, printed once
//   DOKAFOR       1014   LA view only               random, printed once
//   ELINDQVIST    1207   none (may not run FI)      random, printed once
//   <ACCOUNT>     1000   FA full access, juveniles  none: signs in as the operating-system account
//                        (the records supervisor of the demo employee master)
//
// <ACCOUNT> is the name of the account that loads the demo (the process's
// real user id), upper-cased and cut to the 15 characters of Users.UserName;
// its row has WindowsUserName = the account name as the system gives it and
// UseWindowsAuthentication = 1, so that with [UserAccess]
// UseWindowsAuthentication=1 (DemoAccessIniSettings) the program signs that
// account in without the dialog.  An account name longer than 30 characters,
// or one that a user above already has, gets no such row (the program then
// asks for a name and password).
//
// Passwords are made from a random generator of the system, upper case
// letters and digits (the login dialog upper-cases what is typed), 12
// characters, accepted by the password rules.  Each is handed once to
// `printPassword` (fi-admin prints it on standard output) and stored only as
// the hash made by the server routines (IVhServerRoutines::EncryptPassword,
// Argon2id on SQLite and PostgreSQL); it is never logged elsewhere.
//
// The FI module's legacy access column "FI" maps to the place RMS / FI / MAIN;
// the right to view juvenile information is the place RMS / ALL_APPS / VIEWJUV.

#include <QList>
#include <QString>
#include <functional>

// One key of a configuration file.
struct TAdIniSetting {
    QString section;
    QString key;
    QString value;
};

struct TAdDemoAccessUser {
    QString userName;
    QString perNo;
    QString fiLevel;             // "FA", "LA" or empty (no access)
    bool windowsAccount = false; // signs in as the operating-system account, without a password
};

struct TAdDemoAccessSummary {
    QList<TAdDemoAccessUser> users;
    int accessRows = 0; // AccessV4 rows written
};

// Receives "<user name>: <password>" lines, once per user with a password.
using TAdPasswordOut = std::function<void(const QString& line)>;

// The place of the FI module's legacy access column.
inline constexpr const char* DemoFiSuite = "RMS";
inline constexpr const char* DemoFiModule = "FI";
inline constexpr const char* DemoFiSection = "MAIN";
// The personnel number of the user of the operating-system account.
inline constexpr const char* DemoAccountPerNo = "1000";

// The keys a demo workspace sets in Varnholt.ini: [UserAccess] UseWindowsAuthentication=1.
QList<TAdIniSetting> DemoAccessIniSettings();

// The user name the account gets: upper case, at most 15 characters; empty
// when the account cannot sign in without the dialog (empty name, longer
// than 30 characters).
QString DemoAccountUserName(const QString& accountName);

// Loads the demo users and access levels into the EMPMAST database of the
// connection string (one transaction).  `accountName`: the operating-system
// account to tie a user to (default: the account running this process).
// Raises EDatabaseError on failure.
TAdDemoAccessSummary LoadDemoAccess(const QString& empMastConnectionString,
                                    const TAdPasswordOut& printPassword, const QString& accountName);
TAdDemoAccessSummary LoadDemoAccess(const QString& empMastConnectionString,
                                    const TAdPasswordOut& printPassword);
