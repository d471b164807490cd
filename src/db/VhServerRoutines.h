#pragma once
// The server routines the program calls: the sign-in procedures and password
// functions of the EMPMAST database, the number allocator and the unique-key
// and juvenile-age functions of the CFG database.
//
// On SQL Server they are the suite's own routines: procedures called through
// a TVhMSStoredProc in the call form "{:RETURN_VALUE = CALL vhsp_Login
// (:UserName, ...)}", scalar functions inside the statement text.  On SQLite
// and PostgreSQL the program brings its own implementation over its schema
// (VhLocalRoutines.h): the procedures are routed to C++ through
// RegisterVhStoredProc (the routes exist from the start), fnvh_GetUniqueID and
// fnvh_IsJuvenile2 are real SQL functions (SQLite: registered on every
// connection; PostgreSQL: created in schema public with the CFG tables), and
// the password functions are methods of the interface below.
//
// So a TVhMSStoredProc set up with SetupVhServerProc behaves the same on
// every back end, and IVhServerRoutines gives every routine as one method.

#include "db/VhDialect.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class TVhMSStoredProc;
class TVhSQLDatabase;

// The text a refused sign-in shows, whatever the reason (wrong password,
// unknown user, locked-out user).
inline constexpr const char* VhLoginRefusedText = "Invalid user name or password.";

// The suite's stored procedures.
enum class TVhServerProc {
    Login,                 // vhsp_Login (EMPMAST)
    Logout,                // vhsp_Logout (EMPMAST)
    WriteLoginHistory,     // vhsp_WriteLoginHistory (EMPMAST)
    CheckPasswordStrength, // vhsp_CheckPasswordStrength (EMPMAST)
    GetNextNumber,         // vhsp_GetNextNumber;1 (CFG)
};

// The routine name as the program calls it ("vhsp_GetNextNumber;1").
QString VhServerProcName(TVhServerProc proc);

// Sets a stored-procedure component up for one of the routines: its name and
// its parameters in order, with type, width and direction, after the integer
// result RETURN_VALUE.  Parameter values are cleared.
//
//   vhsp_Login                  UserName 15; Password 15; PasswordExpired bit in/out;
//                               ErrorMessage 300 in/out; PrimaryLogin bit; ModuleName 128;
//                               ModuleVersion 128; LoginSessionKey 22 in/out
//   vhsp_Logout                 LoginSessionKey 22
//   vhsp_WriteLoginHistory      UserName 15; Success bit; PrimaryLogin bit; ModuleName 128;
//                               ModuleVersion 128; LoginSessionKey 22 in/out
//   vhsp_CheckPasswordStrength  UserName 15; Password 15; ErrorMessage 300 in/out
//   vhsp_GetNextNumber;1        NumberType 3; Agency 4; ServerKey 22; NextNumber 15 in/out
void SetupVhServerProc(TVhMSStoredProc& proc, TVhServerProc routine);

// Statements that call the scalar functions, written once in the program's
// form (the dialect translates them for each back end).
namespace VhServerSql {
// EMPMAST; SQL Server only (the other back ends compare in C++).
inline constexpr const char* CheckPassword = "SELECT dbo.fnvh_CheckPassword (:UserName, :Password) AS Valid";
inline constexpr const char* EncryptPassword =
    "SELECT dbo.fnvh_EncryptPassword (:Password) AS EncryptedPassword";
// Lines of the statement that stores a new password and tells the rows updated.
QStringList UpdatePassword();
// CFG; every back end.
inline constexpr const char* GetUniqueID = "SELECT vhadmin.dbo.fnvh_GetUniqueID(NEWID()) AS UniqueKey";
inline constexpr const char* IsJuvenile =
    "SELECT CFG.dbo.fnvh_IsJuvenile2(:DateOfBirth, :ReferenceDate, :CurrentDate, :AgeGroup) AS Juv";
} // namespace VhServerSql

// --- values passed to and from the routines -------------------------------------

struct TVhLoginRequest {
    QString UserName;
    QString Password;
    bool PrimaryLogin = true;
    QString ModuleName;
    QString ModuleVersion;
};

struct TVhLoginResult {
    bool Accepted = false;
    bool PasswordExpired = false; // the password must be changed now
    QString ErrorMessage;         // when refused
    QString LoginSessionKey;      // 22 characters after an accepted primary sign-in, else empty
};

struct TVhLoginHistoryEntry {
    QString UserName;
    bool Success = true;
    bool PrimaryLogin = false;
    QString ModuleName;
    QString ModuleVersion;
};

// vhsp_GetNextNumber's return values.
enum TVhNextNumberCode {
    nnOk = 0,
    nnUnknownAgency = 1,  // no CFGAGNCY row with that abbreviation
    nnUnknownType = 2,    // not a number type (VhNextNumberTypes)
    nnBadPrefix = 3,      // the abbreviation cannot start a report number
    nnRangeExhausted = 4, // the six-digit sequence of the year is used up
};

struct TVhNextNumberResult {
    int ReturnValue = 0;
    // The new number when ReturnValue is 0, else a short description of the
    // failure (at most 15 characters, the width of the parameter).
    QString NextNumber;
    bool Ok() const { return ReturnValue == nnOk; }
};

// --- the interface -----------------------------------------------------------------

// Every routine as a method.  Methods raise EDatabaseError when the database
// fails; a refused sign-in or a number that could not be issued is a result,
// not an error.  The EMPMAST methods take a connection to EMPMAST, the others
// one to CFG.
class IVhServerRoutines {
public:
    virtual ~IVhServerRoutines() = default;
    virtual TVhBackend Backend() const = 0;

    // vhsp_Login: checks user name and password, records the attempt and,
    // for a primary sign-in, opens a session.
    virtual TVhLoginResult Login(TVhSQLDatabase& empMast, const TVhLoginRequest& request) = 0;
    // vhsp_Logout: ends the session of the key (an empty key does nothing).
    virtual void Logout(TVhSQLDatabase& empMast, const QString& loginSessionKey) = 0;
    // vhsp_WriteLoginHistory: records a sign-in established elsewhere (Windows
    // account, command line); the session key when PrimaryLogin, else empty.
    virtual QString WriteLoginHistory(TVhSQLDatabase& empMast, const TVhLoginHistoryEntry& entry) = 0;
    // vhsp_CheckPasswordStrength: true when the password may be set for the
    // user; otherwise errorMessage tells why.
    virtual bool CheckPasswordStrength(TVhSQLDatabase& empMast, const QString& userName,
                                       const QString& password, QString& errorMessage) = 0;
    // dbo.fnvh_CheckPassword: true when the password is the user's current one.
    virtual bool CheckPassword(TVhSQLDatabase& empMast, const QString& userName, const QString& password) = 0;
    // dbo.fnvh_EncryptPassword: the stored form of a password (for the
    // administration tools that write Users.EncryptedPassword; never shown
    // or logged).
    virtual QString EncryptPassword(TVhSQLDatabase& empMast, const QString& password) = 0;
    // Stores a new password for the user (PwdLastChanged = now, PwdChangeNow
    // = 0); the number of rows updated (0 for an unknown user).
    virtual int UpdatePassword(TVhSQLDatabase& empMast, const QString& userName, const QString& password) = 0;
    // Administrator operation: lifts the lock-out of a user and forgets the
    // refused attempts.  Raises EDatabaseError where the suite's own server
    // manages users.
    virtual void ReleaseLockout(TVhSQLDatabase& empMast, const QString& userName) = 0;

    // vhsp_GetNextNumber;1.
    virtual TVhNextNumberResult GetNextNumber(TVhSQLDatabase& cfg, const QString& numberType,
                                              const QString& agency, const QString& serverKey) = 0;
    // vhadmin.dbo.fnvh_GetUniqueID(NEWID()): a new 22-character unique key.
    virtual QString GetUniqueID(TVhSQLDatabase& cfg) = 0;
    // CFG.dbo.fnvh_IsJuvenile2: non-zero when the person was a juvenile on the
    // reference date.  Dates as QDate or QDateTime (null allowed).
    virtual int IsJuvenile2(TVhSQLDatabase& cfg, const QVariant& dateOfBirth, const QVariant& referenceDate,
                            const QVariant& currentDate, const QString& ageGroup) = 0;
};

// The routines of a back end.
std::unique_ptr<IVhServerRoutines> CreateVhServerRoutines(TVhBackend backend);
