#pragma once
// The program's own implementation of the server routines, for the back ends
// that do not have the suite's routines (SQLite and PostgreSQL).  Everything
// works on the program's schema (VhSchemaDefs.cpp):
//
// Sign-in (EMPMAST: Users, LoginHistory)
//   - passwords are stored as Argon2id hash strings (libsodium
//     crypto_pwhash_str, interactive limits) and checked with
//     crypto_pwhash_str_verify, which compares in constant time; the
//     password and its hash never leave this unit in a message;
//   - an unknown user name costs the same work as a known one (the password
//     is checked against a dummy hash), and every refusal - wrong password,
//     unknown user, locked-out user - gives VhLoginRefusedText;
//   - VhLockoutFailures refused attempts of a user within VhLockoutWindowSecs
//     (on either side of now: a refusal stamped ahead by a clock that was
//     ahead counts, but only while it is that near) lock the user out for
//     VhLockoutSecs; attempts while locked out do not count; an accepted
//     sign-in or VhLocalReleaseLockout (administrator) starts the count
//     again, and so does the end of a lock-out: a refusal in the very moment
//     of any of these counts (times to the millisecond or finer, compared
//     with >=);
//   - a lock-out never reaches further than VhLockoutSecs from now: one set by
//     a clock that was ahead is brought back when it is next looked at;
//   - whether a user is locked out is decided in the transaction that
//     records the attempt, under the user's row lock, at the time the attempt
//     is recorded with;
//   - every attempt is written to LoginHistory; a primary sign-in gets a new
//     22-character session key (NewUniqueKey), which the logout closes.
//
// The sign-in's clock (LoginTime, LogoutTime, PwdLastChanged and the
// lock-out):
//   - PostgreSQL: the server's (LOCALTIMESTAMP in the statements), so the
//     workstations' clocks play no part;
//   - SQLite, which has no server: the computer's sign-in clock
//     (VhSqliteSignInNow), which setting the wall clock does not move.
//
// Numbers (CFG: CFGAGNCY, CfgNextNumber)
//   - a number is ORG_ABBREV of the agency + two digits of the year of
//     Clock() + the type + a six-digit sequence that starts at 1 each year:
//     ABC24FIR000001;
//   - the sequence is made or raised by one statement (an INSERT ... ON
//     CONFLICT DO UPDATE ... RETURNING that is its own transaction), so no
//     two callers ever get the same number and a refused request issues
//     nothing;
//   - the number types are those of VhNextNumberTypes().
//
// Writes of the sign-in run in one write transaction (TVhTransaction).
// The number's statement is prepared once per connection and kept (one
// round trip per number on PostgreSQL).

#include "db/VhServerRoutines.h"

#include <QDate>
#include <QStringList>

class TVhConnection;
class TVhParams;

inline constexpr int VhLockoutFailures = 5;
inline constexpr int VhLockoutWindowSecs = 15 * 60;
inline constexpr int VhLockoutSecs = 15 * 60;
inline constexpr int VhPasswordMinLength = 8;
// The width of the Password parameter of the sign-in: a longer password
// could not be typed in.
inline constexpr int VhPasswordMaxLength = 15;

// The last sequence number of a year (six digits).
inline constexpr int VhMaxSequence = 999999;

// The number types vhsp_GetNextNumber issues, upper case: "FIR" (field
// interview reports).
QStringList VhNextNumberTypes();

// --- passwords (no database) --------------------------------------------------------

// The Argon2id hash string of a password.  Raises Exception when libsodium
// cannot hash (out of memory).
QString VhHashPassword(const QString& password);
// True when the password matches the hash string; false for an empty or
// malformed hash.  Takes the same time for any password of a valid hash.
bool VhVerifyPassword(const QString& hash, const QString& password);
// The rules for a new password, in this order, each with its message:
//   shorter than VhPasswordMinLength  "The password must be at least 8 characters long."
//   longer than VhPasswordMaxLength   "The password must not be longer than 15 characters."
//   the user name (any letter case)   "The password must not be the user name."
//   a commonly used password          "The password is too common. Choose one that is harder to guess."
// True when none applies (errorMessage then empty).
bool VhCheckPasswordRules(const QString& userName, const QString& password, QString& errorMessage);
// True when the password (any letter case) is in the list of common passwords.
bool VhIsCommonPassword(const QString& password);

// --- the routines --------------------------------------------------------------------

TVhLoginResult VhLocalLogin(TVhConnection& empMast, const TVhLoginRequest& request);
void VhLocalLogout(TVhConnection& empMast, const QString& loginSessionKey);
QString VhLocalWriteLoginHistory(TVhConnection& empMast, const TVhLoginHistoryEntry& entry);
bool VhLocalCheckPassword(TVhConnection& empMast, const QString& userName, const QString& password);
int VhLocalUpdatePassword(TVhConnection& empMast, const QString& userName, const QString& password);
// The number of users released (0 or 1).
int VhLocalReleaseLockout(TVhConnection& empMast, const QString& userName);
TVhNextNumberResult VhLocalGetNextNumber(TVhConnection& cfg, const QString& numberType, const QString& agency,
                                         const QString& serverKey);

// The sign-in clock of SQLite on this computer: the wall clock (Clock().Now())
// as it read at the first sign-in work after the computer started, carried on
// by the time the computer has run since (Clock().Uptime()).  Setting the wall
// clock forward or back afterwards does not move it, so it can neither end a
// lock-out early nor make one last longer, and refusals are counted over
// fifteen minutes that really passed.  That first reading is kept in the
// database (table VhSignInClock, made on first use, one row per computer), so
// every program and connection of the computer keeps the same clock until the
// computer starts again; then the wall clock is read again.
QDateTime VhSqliteSignInNow(TVhConnection& sqlite);

// The juvenile rule of fnvh_IsJuvenile2: 1 when the person, born on
// dateOfBirth, was younger than ageLimit whole years on referenceDate (or on
// currentDate when referenceDate is null); 0 otherwise and when the birth
// date or both other dates are null.
int VhIsJuvenile(const QDate& dateOfBirth, const QDate& referenceDate, const QDate& currentDate,
                 int ageLimit);
// The age limit of an age group from the values of SHAREDINI group
// "JuvenileAges": the value of id ageGroup when it is an integer, else that
// of "General", else 18.
inline constexpr int VhDefaultJuvenileAge = 18;
// Reads an age value as SharedIniReadInteger does: an integer with blanks
// around it; false for anything else.
bool VhParseAgeValue(const QString& text, int& age);

// The stored-procedure routes of the back ends whose dialect runs no suite
// routines (SQLite and PostgreSQL): each reads the
// parameters of SetupVhServerProc and sets the output and result parameters.
struct TVhStoredProcRoute {
    TVhBackend backend;
    QString name;
    void (*impl)(TVhConnection&, TVhParams&);
};
QList<TVhStoredProcRoute> VhLocalStoredProcRoutes();
