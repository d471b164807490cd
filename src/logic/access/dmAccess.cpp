/*
 * Implements the access data module. It builds three connections (employee master, user access,
 * configuration) and a set of owned queries. It signs users in by operating-system account or
 * through a login dialog checked by the server routines, and it answers look-ups of users,
 * agencies and access levels. Construction runs CreateComponents and then DataModuleCreate, which
 * names the connections, reads settings once and picks the caching or plain access helper;
 * destruction logs out. Session state (user name, session key, juvenile flag, cached telephone) is
 * set by Login or SetUserName and cleared by Logout. Each sign-in then refreshes the agency and
 * custom-field values and runs the registered after-login handlers.
 */
#include "logic/access/dmAccess.h"

#include "core/utErrors.h"
#include "core/utReportNumbers.h"
#include "core/utUniqueKey.h"
#include "core/utUserPrompts.h"
#include "db/VhBackend.h"
#include "db/VhConfigInfo.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "db/VhServerRoutines.h"
#include "db/VhTransaction.h"
#include "db/utDataSetRoutines.h"
#include "db/utQueryValue.h"
#include "fiVersion.h"
#include "logic/access/UserAccessHelper.h"
#include "logic/access/utSqlLoginFile.h"
#include "logic/context/utFIContext.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QtGlobal>

#include <pwd.h>
#include <unistd.h>

namespace {

// Texts of the sign-in prompts; InvalidLoginSeconds is passed as the duration of the failed-login
// message shown by ShowTimedMessage.
const char* const MsgPasswordExpired = "Your password has expired and must be changed.";
const char* const MsgUnableToUpdatePassword = "Unable to update password.";
const char* const CaptionInvalidLogin = "Invalid Login Attempt";
const int InvalidLoginSeconds = 5;

// Used on single-value results of the agency queries, so a null answer gives an empty string
// rather than a converted placeholder.
QString Trimmed(const QVariant& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Every key passed to the access helper and the catalogue queries goes through this, so " rms "
// and "RMS" match the same stored rows.
QString TrimUpper(const QString& s) {
    return s.trimmed().toUpper();
}

// Overwrites the characters of a string it holds alone, then empties it.
void WipeString(QString& s) {
    // Only a buffer this string holds alone is overwritten. Filling a shared one would first
    // detach a fresh copy and wipe only that, leaving the shared text as it was.
    if (s.isDetached())
        s.fill(QLatin1Char('\0'));
    s.clear();
}

TVhMSQuery* NewQuery(QObject* owner, const char* name, TVhSQLDatabase* connection, const QStringList& sql,
                     bool readOnly = true) {
    // The query is a QObject child of the owner, freed with the module. Read-only queries also
    // switch record locks off; writable ones keep the default, which the caller may change
    // afterwards.
    auto* q = new TVhMSQuery(owner);
    q->setObjectName(QString::fromLatin1(name));
    q->SetConnection(connection);
    q->SetSQL(sql);
    q->SetReadOnly(readOnly);
    if (readOnly)
        q->SetRecordLocksMake(false);
    return q;
}

// Closes a data set when the scope ends (also on error).
class TCloseGuard {
public:
    explicit TCloseGuard(TVhCustomDataSet& ds) : FDataSet(ds) {}
    // Exceptions from Close are swallowed, so a close during stack unwinding cannot throw a second
    // exception and end the program.
    ~TCloseGuard() {
        try {
            FDataSet.Close();
        } catch (const std::exception&) {
        }
    }
    TCloseGuard(const TCloseGuard&) = delete;
    TCloseGuard& operator=(const TCloseGuard&) = delete;

private:
    TVhCustomDataSet& FDataSet;
};

} // namespace

// ============================================================================ creation

TdtmAccess::TdtmAccess(TFIContext& ctx, QObject* owner) : QObject(owner), FContext(ctx) {
    // CreateComponents must run first: DataModuleCreate configures the config component and
    // connections that it builds.
    CreateComponents();
    DataModuleCreate();
}

TdtmAccess::TdtmAccess(TFIContext& ctx, QObject* owner, const QString& AFilename)
    : QObject(owner), FContext(ctx), FCreateOverride(true), FConfigFilename(AFilename) {
    CreateComponents();
    DataModuleCreate();
}

TdtmAccess::TdtmAccess(TFIContext& ctx, QObject* owner, const QString& ConnectionStringOverlay,
                       bool RaiseProgramNameSetException)
    : QObject(owner), FContext(ctx), FConnectionStringOverlay(ConnectionStringOverlay),
      FRaiseProgramNameSetException(RaiseProgramNameSetException) {
    CreateComponents();
    DataModuleCreate();
}

TdtmAccess::~TdtmAccess() {
    // Runs before the QObject children (connections, queries) are deleted with the module, so
    // Logout can still reach the server through dbEmpMast.
    DataModuleDestroy();
}

void TdtmAccess::CreateComponents() {
    setObjectName(QStringLiteral("dtmAccess"));
    // The config component searches from the context's program path; all three connections below
    // share this one instance.
    VhConfigInfo = new TVhConfigInfo(this, FContext.ProgramPath());
    VhConfigInfo->setObjectName(QStringLiteral("VhConfigInfo"));

    auto newConnection = [this](const char* name) {
        auto* db = new TVhSQLDatabase(this);
        db->setObjectName(QString::fromLatin1(name));
        db->SetVhConfigInfo(VhConfigInfo);
        // Driver login prompts are off on each connection; credentials come from the configuration
        // or the sign-in routines.
        db->SetLoginPrompt(false);
        return db;
    };
    dbEmpMast = newConnection("dbEmpMast");
    dbUserAccess = newConnection("dbUserAccess");
    dbCFG = newConnection("dbCFG");

    // Created with no statement. OpenUsers sets the statement each time from xsUsersSql plus a
    // WHERE line.
    sqlUsers_SelectAll = NewQuery(this, "sqlUsers_SelectAll", dbEmpMast, {});
    // The user look-ups trim the values they take from it themselves.
    sqlUsers_SelectAll->Options().TrimVarChar = false;
    sqlEmpMast_Select =
        NewQuery(this, "sqlEmpMast_Select", dbEmpMast,
                 {QStringLiteral("SELECT"),
                  QStringLiteral("  PERNO, SSN, FNAME, MNAME, LNAME, UNIT, RANK, NAME, EMPID,BADGE_NUMBER"),
                  QStringLiteral("FROM"), QStringLiteral("  EMPMAST"), QStringLiteral("WHERE"),
                  QStringLiteral("  PERNO = :PerNo")});
    qryFindEmployeeByUserName = NewQuery(
        this, "qryFindEmployeeByUserName", dbEmpMast,
        {QStringLiteral("SELECT"), QStringLiteral("  Users.UserName, EmpMast.*"), QStringLiteral("FROM"),
         QStringLiteral("  Users"), QStringLiteral("  LEFT JOIN EmpMast ON EmpMast.PerNo = Users.PerNo"),
         QStringLiteral("WHERE"), QStringLiteral("  Users.UserName = :UserName")});
    qryFindUserByWindowsUserName = NewQuery(
        this, "qryFindUserByWindowsUserName", dbEmpMast,
        {QStringLiteral("SELECT"), QStringLiteral("  *"), QStringLiteral("FROM"), QStringLiteral("  Users"),
         QStringLiteral("WHERE"), QStringLiteral("  WindowsUserName = :WindowsUserName")});
    qryMaxFieldLength = NewQuery(
        this, "qryMaxFieldLength", dbEmpMast,
        {QStringLiteral("SELECT COLUMNPROPERTY(OBJECT_ID('USERS'), :Field, 'PRECISION') AS LENGTH")});
    qryCfgAgncy = NewQuery(this, "qryCfgAgncy", dbCFG,
                           {QStringLiteral("SELECT ORG_STATEA"), QStringLiteral("FROM CFGAGNCY"),
                            QStringLiteral("WHERE ORG_ABBREV = :AGCY_ABBREVIATION")});
    qryCfgAgncy->SetFetchRows(1);
    qryHasOffenseAccess = NewQuery(this, "qryHasOffenseAccess", dbUserAccess,
                                   {QStringLiteral("SELECT     Offense.dbo.fnvh_PersonHasOffenseAccess "),
                                    QStringLiteral("  (:OffenseNo, :PerNo) AS HasAccess")});
    // Opened writable (last argument false) because AddUserAccess edits and appends rows through
    // it; record locks are then switched off explicitly.
    qryAccessV4_SelectAll = NewQuery(this, "qryAccessV4_SelectAll", dbUserAccess,
                                     {QStringLiteral("SELECT"), QStringLiteral("  *"), QStringLiteral("FROM"),
                                      QStringLiteral("  ACCESSv4")},
                                     false);
    qryAccessV4_SelectAll->SetRecordLocksMake(false);
    // Writable too: AddAccessLevel appends catalogue rows through it, and DeleteAccessLevel runs
    // DELETE statements through it.
    qryModules = NewQuery(
        this, "qryModules", dbUserAccess,
        {QStringLiteral("SELECT * "), QStringLiteral("FROM "), QStringLiteral("  UAMODULES")}, false);
    qryModules->SetRecordLocksMake(false);

    // Default error sink: writes the place and the message as a Qt warning. ReportError calls
    // whatever handler is set here.
    OnErrorReport = [](const QString& where, const QString& message) {
        qWarning("%s: %s", qPrintable(where), qPrintable(message));
    };
}

void TdtmAccess::DataModuleCreate() {
    // 1. Connections must get their program names here, not before.
    if (FRaiseProgramNameSetException) {
        // Checked before step 3 assigns the names, so only a name that was already present makes
        // construction throw.
        for (TVhSQLDatabase* db : {dbEmpMast, dbUserAccess, dbCFG})
            if (!db->ProgramName().isEmpty())
                throw Exception(
                    QStringLiteral("One of the dmAccess.TVhSQLDatabase components has the ProgramName "
                                   "field set at Design Time.  Please remove."));
    }
    // 2. An overlay for every connection string.
    if (!FConnectionStringOverlay.isEmpty()) {
        // The overlay is applied together with override mode; without an overlay the configuration
        // is used as read.
        VhConfigInfo->SetOverrideSettings(true);
        VhConfigInfo->SetConnectionStringOverlay(FConnectionStringOverlay);
    }
    // 3. Program names.
    dbCFG->SetProgramName(QStringLiteral("Cfg"));
    dbEmpMast->SetProgramName(QStringLiteral("EmpMast"));
    dbUserAccess->SetProgramName(QStringLiteral("UserAccess"));
    // 4. The program's own file name and version for the sign-in routines.
    const QString programPath =
        FContext.ProgramPath().isEmpty() ? QCoreApplication::applicationFilePath() : FContext.ProgramPath();
    // An empty context path means the running executable. Only the last path component is sent to
    // the sign-in routines as the module name.
    FModuleName = QFileInfo(programPath).fileName();
    // The version sent is the compiled-in FI_FILE_VERSION, not a value read from the file.
    FModuleVersion = QStringLiteral(FI_FILE_VERSION);
    xbRegister = true;
    // Any registered handlers are dropped, so only handlers added after construction run at
    // sign-in.
    FAfterLoginEvents.clear();
    FCanViewJuvenileInfo = false;
    // 5. A database login from a file: handed to the driver beside the
    //    connection strings; integrated security is switched off.
    if (FCreateOverride)
        ApplySqlLoginFile(*VhConfigInfo, FConfigFilename);
    // 6. Settings.
    FAllowAllAgencyAccess = VhConfigInfo->AllowAllAgencyAccess();
    FUseWindowsAuthentication = VhConfigInfo->UseWindowsAuthentication();
    // The settings are read once here. Changing the configuration later switches neither the
    // helper class, the authentication mode nor the all-agency rule. The helper is made from this
    // function pointer once the user fields are cleared.
    const TUserAccessHelperClass helperClass =
        VhConfigInfo->PermissionCaching() ? &TUserAccessCachingHelper::Create : &TUserAccessHelper::Create;
    FUserName.clear();
    FPassword.clear();
    // 7. The access-level helper.
    FUserAccessHelper = helperClass(dbEmpMast, dbUserAccess);
    // 8. The user look-up query.
    xsUsersSql = QStringLiteral("SELECT /* 000042-000000 */ UserName, PerNo  FROM USERS (readuncommitted)");
}

void TdtmAccess::DataModuleDestroy() noexcept {
    // Logout may reach the server. Because this runs from the destructor, a failure is reported
    // instead of thrown.
    try {
        Logout();
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("TdtmAccess.DataModuleDestroy"), QString::fromUtf8(e.what()));
    }
    FAfterLoginEvents.clear();
    FUserAccessHelper.reset();
}

// An empty handler makes the report do nothing, and an exception from the handler is swallowed, so
// reporting cannot itself fail.
void TdtmAccess::ReportError(const QString& where, const QString& message) noexcept {
    try {
        if (OnErrorReport)
            OnErrorReport(where, message);
    } catch (...) {
    }
}

IVhServerRoutines& TdtmAccess::ServerRoutines() {
    // Made on first use for the backend of the employee-master connection and kept for the
    // module's life. Sign-in, logout, login history and password calls all go through it.
    if (!FServerRoutines)
        FServerRoutines = CreateVhServerRoutines(dbEmpMast->Connection().Backend());
    return *FServerRoutines;
}

QString TdtmAccess::LibPath() const {
    return VhConfigInfo->LibPath();
}

// ============================================================================ session

QString TdtmAccess::CurrentAccountName() {
    // Looks up the account of the real user id in the password database; a missing entry or name
    // gives an empty string.
    const passwd* pw = getpwuid(getuid());
    if (!pw || !pw->pw_name)
        return QString();
    return QString::fromLocal8Bit(pw->pw_name);
}

QString TdtmAccess::OperatingSystemAccountName() const {
    return CurrentAccountName();
}

QString TdtmAccess::GetWindowsUserName() const {
    // Cut to the column width WindowsUserNameLength. Login does not cut; it drops an over-long
    // name altogether.
    return OperatingSystemAccountName().left(WindowsUserNameLength);
}

void TdtmAccess::AddAfterLoginEvent(TNotifyEvent AAfterLoginEvent, QObject* AReceiver) {
    TAfterLoginEvent e;
    e.Code = std::move(AAfterLoginEvent);
    e.Object = AReceiver;
    e.HasObject = AReceiver != nullptr;
    FAfterLoginEvents.append(e);
}

void TdtmAccess::RunAfterLoginEvents() {
    // A handler may register another one; that one runs from the next sign-in.
    const QList<TAfterLoginEvent> events = FAfterLoginEvents;
    for (const TAfterLoginEvent& e : events) {
        // A handler without code is skipped. So is one registered with a receiver whose Object now
        // reads null. A handler registered without a receiver always runs.
        if (!e.Code || (e.HasObject && !e.Object))
            continue;
        e.Code(this);
    }
}

void TdtmAccess::UpdateCanViewJuvenileInfo() {
    // Only full access ("FA") at RMS / ALL_APPS / VIEWJUV sets the flag; "LA", "XX" or any other
    // code leaves it false.
    FCanViewJuvenileInfo = GetAccessLevel(FUserName, QStringLiteral("RMS"), QStringLiteral("ALL_APPS"),
                                          QStringLiteral("VIEWJUV")) == QLatin1String(AccessLevelFull);
}

int TdtmAccess::UsersColumnPrecision(const QString& field) {
    // The width of Users.field is asked through the backend dialect's own statement. A null answer
    // gives 0, which Login treats as "do not cut".
    TVhConnection& connection = dbEmpMast->Connection();
    const TVhDialect& dialect = connection.Dialect();
    QVariant v;
    try {
        v = dialect.ColumnWidthValue(
            connection.ExecNativeScalar(dialect.ColumnWidthQuery(QStringLiteral("Users"), field)));
    } catch (const EDatabaseError&) {
        // Rethrown with the column named, so the caller sees which width could not be read.
        throw EDatabaseError(
            QStringLiteral("qryMaxFieldLength: cannot read the width of USERS.%1.").arg(field));
    }
    return v.isNull() ? 0 : v.toInt();
}

bool TdtmAccess::ShowChangePassword(const QString& userName, const QString& message) {
    // The dialog does not ask for the old password. Its checks call back into this module, so
    // existence, password and strength checks and the update all use the same server routines. The
    // return value is the dialog's answer, which Login takes as whether the sign-in stands.
    TChangePasswordRequest request;
    request.UserName = userName;
    request.RequireOldPassword = false;
    request.Message = message;
    request.Checks.CheckUserExists = [this](const QString& u) { return CheckUserExists(u); };
    request.Checks.CheckUserPassWord = [this](const QString& u, const QString& p) {
        return CheckUserPassWord(u, p);
    };
    request.Checks.UpdateUserPassword = [this](const QString& u, const QString& p, QString& m) {
        return UpdateUserPassword(u, p, m);
    };
    return UserPrompts().ShowChangePasswordDialog(request);
}

QString TdtmAccess::Login(const QString& ADialogCaption, bool APrimaryLogin) {
    QString result;
    QString password; // the typed password: wiped on every exit
    // Wipes the typed password on every exit, exceptions included. It is also wiped right after
    // each server attempt.
    const auto wipe = qScopeGuard([&password] { WipeString(password); });
    // Holds a key the server returned until it becomes FLoginSessionKey or is logged out again.
    // The catch block closes whatever is still here.
    QString openedSession; // a server session not yet handed to the module
    try {
        // The account name: one longer than the WindowsUserName column could
        // only match somebody else's row cut short, so it never signs in here.
        const QString account = OperatingSystemAccountName();
        const QString windowsUserName = account.size() > WindowsUserNameLength ? QString() : account;
        // A primary login ends any current session first; a secondary one leaves the module's
        // session as it is.
        if (APrimaryLogin)
            Logout();
        bool signedIn = false;

        // Signing in as the operating-system account.
        if (APrimaryLogin && FUseWindowsAuthentication && !windowsUserName.isEmpty()) {
            // This path is tried only for a primary login with operating-system authentication on
            // and a usable account name. The matching Users row must also have
            // UseWindowsAuthentication set; otherwise the dialog follows.
            QString userName;
            {
                TCloseGuard guard(*qryFindUserByWindowsUserName);
                qryFindUserByWindowsUserName->Close();
                qryFindUserByWindowsUserName->ParamByName(QStringLiteral("WindowsUserName"))
                    .SetAsString(windowsUserName);
                qryFindUserByWindowsUserName->Open();
                if (!qryFindUserByWindowsUserName->IsEmpty() &&
                    qryFindUserByWindowsUserName->FieldByName(QStringLiteral("UseWindowsAuthentication"))
                        .AsBoolean())
                    userName = qryFindUserByWindowsUserName->FieldByName(QStringLiteral("UserName"))
                                   .AsString()
                                   .trimmed();
            }
            if (!userName.isEmpty()) {
                // Passed as a secondary call, so SetUserName neither logs out again nor keeps the
                // login-history key as the session key. It does set FUserName.
                SetUserName(userName, false);
                signedIn = true;
                result = userName;
            }
        }

        // Signing in through the dialog, until accepted or cancelled.
        if (!signedIn) {
            // Read once before the loop. With a width of 20, a typed name of 25 characters is cut
            // to its first 20; a width of 0 leaves the name whole.
            const int userNameLength = UsersColumnPrecision(QStringLiteral("USERNAME"));
            for (;;) {
                TLoginDialogRequest dialog;
                dialog.Caption = ADialogCaption;
                dialog.AllowChangePassword = true;
                TLoginDialogAnswer typed;
                const bool ok = UserPrompts().ShowLoginDialog(dialog, typed);
                // The typed password moves into the guarded local and the answer's copy is
                // emptied, so only one copy is left to wipe.
                password = std::move(typed.Password);
                typed.Password = QString();
                if (!ok)
                    break; // cancelled: nobody signs in
                QString userName = typed.UserName;
                if (userNameLength > 0)
                    userName = userName.left(userNameLength);
                const bool requestChangePassword = typed.RequestChangePassword;

                TVhLoginResult answerOfServer;
                {
                    // The request holds its own copy of the password and is destroyed at the end
                    // of this block, before the local copy is wiped.
                    TVhLoginRequest request;
                    request.UserName = userName;
                    request.Password = password;
                    request.PrimaryLogin = APrimaryLogin;
                    request.ModuleName = FModuleName;
                    request.ModuleVersion = FModuleVersion;
                    answerOfServer = ServerRoutines().Login(*dbEmpMast, request);
                }
                WipeString(password);
                if (answerOfServer.Accepted) {
                    // The key waits in openedSession until the password step decides whether the
                    // sign-in stands.
                    openedSession = answerOfServer.LoginSessionKey;
                    signedIn = true;
                    // An expired password must be changed to continue, and a change the user asked
                    // for is offered the same way. If the dialog is not completed, signedIn
                    // becomes false.
                    if (answerOfServer.PasswordExpired)
                        signedIn = ShowChangePassword(userName, QString::fromLatin1(MsgPasswordExpired));
                    else if (requestChangePassword)
                        signedIn = ShowChangePassword(userName, QString());
                    if (signedIn) {
                        // Only a primary login stores the user and the session key. A secondary
                        // one returns the name but leaves FUserName and FLoginSessionKey as they
                        // were.
                        if (APrimaryLogin) {
                            FUserName = userName;
                            FPassword.clear(); // the password is not kept
                            FLoginSessionKey = openedSession;
                            openedSession.clear();
                        }
                        result = userName;
                    } else {
                        // The password was not changed: the session the server
                        // opened for the sign-in ends here.
                        result.clear();
                        const QString key = openedSession;
                        openedSession.clear();
                        if (!key.isEmpty())
                            ServerRoutines().Logout(*dbEmpMast, key);
                    }
                    break;
                }
                // A rejected attempt shows the server's message and returns to the dialog; only an
                // accepted answer or a cancel leaves the loop.
                ShowTimedMessage(QString::fromLatin1(CaptionInvalidLogin), answerOfServer.ErrorMessage,
                                 InvalidLoginSeconds);
            }
        }

        // Runs for primary and secondary sign-ins alike. It reads FUserName, which a secondary
        // dialog sign-in does not change.
        if (signedIn)
            AfterSignIn();
    } catch (const std::exception& e) {
        // Any failure clears the result, closes a pending server session and undoes a primary
        // login. Errors from that cleanup are ignored, so the original error is the one reported.
        result.clear();
        // Nothing that failed half-way stays signed in.
        try {
            if (!openedSession.isEmpty())
                ServerRoutines().Logout(*dbEmpMast, openedSession);
            if (APrimaryLogin)
                Logout();
        } catch (const std::exception&) {
        }
        ReportError(QStringLiteral("TdtmAccess.Login"), QString::fromUtf8(e.what()));
    }
    return result;
}

void TdtmAccess::AfterSignIn() {
    FSessionUserName = FUserName;
    // Falls back to the configuration's primary agency when the user's row gives none. The agency
    // name, custom fields and juvenile flag are derived from it, and the handlers run last so they
    // see the refreshed state.
    xsAgencyAbbrev = GetUserPrimaryAgency(FUserName).trimmed();
    if (xsAgencyAbbrev.isEmpty())
        xsAgencyAbbrev = GetPrimaryAgency();
    FSessionAgencyName = GetAgencyNameFromAbrev(xsAgencyAbbrev);
    GetCustomFieldValuePairs();
    UpdateCanViewJuvenileInfo();
    RunAfterLoginEvents();
}

void TdtmAccess::SetUserName(const QString& ACommandLineLoginName, bool APrimaryLogin) {
    // A primary call with an empty name therefore just signs out.
    if (APrimaryLogin)
        Logout();
    if (ACommandLineLoginName.isEmpty())
        return;
    TVhLoginHistoryEntry entry;
    entry.UserName = ACommandLineLoginName;
    entry.Success = true;
    entry.PrimaryLogin = APrimaryLogin;
    entry.ModuleName = FModuleName;
    entry.ModuleVersion = FModuleVersion;
    // Writes a successful login-history row; its key becomes the session key only for a primary
    // sign-in, so Logout tells the server only in that case.
    const QString key = ServerRoutines().WriteLoginHistory(*dbEmpMast, entry);
    if (APrimaryLogin)
        FLoginSessionKey = key;
    FUserName = ACommandLineLoginName;
    FPassword.clear();
    UpdateCanViewJuvenileInfo();
    RunAfterLoginEvents();
}

void TdtmAccess::Logout() {
    // The session is cleared first, so that nothing stays signed in even when
    // the server cannot be told.
    const QString key = FLoginSessionKey;
    FLoginSessionKey.clear();
    FUserName.clear();
    // The password is overwritten before it is emptied, not just cleared.
    WipeString(FPassword);
    FTelephone.clear();
    FCanViewJuvenileInfo = false;
    if (!key.isEmpty())
        ServerRoutines().Logout(*dbEmpMast, key);
}

// ============================================================================ user look-ups

void TdtmAccess::OpenUsers(const QString& whereLine, const QString& paramName, const QString& value) {
    // Closed first, because the statement is replaced. The fixed column list of xsUsersSql gets
    // the given WHERE line, and its one parameter is then bound.
    sqlUsers_SelectAll->Close();
    sqlUsers_SelectAll->SetSQL({xsUsersSql, whereLine});
    sqlUsers_SelectAll->ParamByName(paramName).SetAsString(value);
    sqlUsers_SelectAll->Open();
}

QString TdtmAccess::EmployeeValue(const QString& sLoginName,
                                  const std::function<QString(TVhMSQuery&)>& build) {
    // Works in two steps: the Users row gives the personnel number, then the EmpMast row of that
    // number is handed to build. A missing row at either step gives an empty string, and the
    // guards close both queries on every exit.
    TCloseGuard usersGuard(*sqlUsers_SelectAll);
    OpenUsers(QStringLiteral("where USERNAME = :UserName"), QStringLiteral("UserName"), sLoginName);
    if (sqlUsers_SelectAll->IsEmpty())
        return QString();
    // Trimmed here because TrimVarChar is off on this query.
    const QString perNo = sqlUsers_SelectAll->FieldByName(QStringLiteral("PERNO")).AsString().trimmed();
    TCloseGuard empGuard(*sqlEmpMast_Select);
    sqlEmpMast_Select->Close();
    sqlEmpMast_Select->ParamByName(QStringLiteral("PerNo")).SetAsString(perNo);
    sqlEmpMast_Select->Open();
    if (sqlEmpMast_Select->IsEmpty())
        return QString();
    return build(*sqlEmpMast_Select);
}

namespace {
QString Column(TVhMSQuery& q, const char* name) {
    // The column's text with surrounding blanks removed; used by each EmployeeValue builder.
    return q.FieldByName(QString::fromLatin1(name)).AsString().trimmed();
}
} // namespace

QString TdtmAccess::GetLoginPERNO(const QString& ALoginName) {
    // Normalised before the helper is called, because its cache keys compare exactly.
    return FUserAccessHelper->GetLoginPerNo(TrimUpper(ALoginName));
}

QString TdtmAccess::GetLoginName(const QString& sPerno) {
    TCloseGuard guard(*sqlUsers_SelectAll);
    OpenUsers(QStringLiteral("where PERNO = :PerNo"), QStringLiteral("PerNo"), sPerno);
    if (sqlUsers_SelectAll->IsEmpty())
        return QString();
    // Returned as read: this look-up does not trim, and TrimVarChar is off on this query.
    return sqlUsers_SelectAll->FieldByName(QStringLiteral("USERNAME")).AsString();
}

QString TdtmAccess::GetLoginOFFNAME(const QString& sLoginName) {
    return EmployeeValue(sLoginName, [](TVhMSQuery& q) { return Column(q, "NAME"); });
}

QString TdtmAccess::GetLoginOFFRANK(const QString& sLoginName) {
    return EmployeeValue(sLoginName, [](TVhMSQuery& q) { return Column(q, "RANK"); });
}

QString TdtmAccess::GetLoginRank(const QString& sLoginName) {
    return GetLoginOFFRANK(sLoginName);
}

QString TdtmAccess::GetLoginOFFBADGE(const QString& sLoginName) {
    return EmployeeValue(sLoginName, [](TVhMSQuery& q) {
        // Always joined with a slash, so an employee with neither value gives "/" and one with
        // only an EMPID of 7 gives "7/".
        return Column(q, "EMPID") + QLatin1Char('/') + Column(q, "BADGE_NUMBER");
    });
}

QString TdtmAccess::GetLoginSSN(const QString& sLoginName) {
    return EmployeeValue(sLoginName, [](TVhMSQuery& q) { return Column(q, "SSN"); });
}

QString TdtmAccess::GetUserUnit(const QString& sLoginName) {
    return EmployeeValue(sLoginName, [](TVhMSQuery& q) { return Column(q, "UNIT"); });
}

QString TdtmAccess::GetUserLongName(const QString& sLoginName, bool bLastNameFirst) {
    return EmployeeValue(sLoginName, [bLastNameFirst](TVhMSQuery& q) {
        // With LNAME "Smith", FNAME "John", MNAME "A": "Smith, John A" when last name first,
        // otherwise "John A Smith". With no middle name: "Smith, John" or "John Smith".
        const QString last = Column(q, "LNAME");
        const QString first = Column(q, "FNAME");
        const QString middle = Column(q, "MNAME");
        if (bLastNameFirst)
            return middle.isEmpty() ? last + QStringLiteral(", ") + first
                                    : last + QStringLiteral(", ") + first + QLatin1Char(' ') + middle;
        return middle.isEmpty() ? first + QLatin1Char(' ') + last
                                : first + QLatin1Char(' ') + middle + QLatin1Char(' ') + last;
    });
}

QString TdtmAccess::GetEmployeeNameByPerNo(const QString& APerNo) {
    const QVariant v = OneValueQuery(
        *dbEmpMast, QStringLiteral("SELECT TOP 1 [Name] FROM EmpMast WITH (NOLOCK) WHERE PerNo = :PerNo"),
        {APerNo});
    // The name is returned untrimmed; a null result gives an empty string.
    return v.isNull() ? QString() : v.toString();
}

bool TdtmAccess::CheckUserExists(const QString& sLoginName) {
    TCloseGuard guard(*sqlUsers_SelectAll);
    OpenUsers(QStringLiteral("where USERNAME = :UserName"), QStringLiteral("UserName"), sLoginName);
    return !sqlUsers_SelectAll->IsEmpty();
}

QString TdtmAccess::Telephone() {
    // Cached for the session: the first call queries and later calls return the stored text, and
    // Logout clears it. ISNULL turns a missing number into an empty string, which is not cached,
    // so that case is asked again at each call.
    if (FTelephone.isEmpty()) {
        const QVariant v =
            OneValueQuery(*dbEmpMast,
                          QStringLiteral("SELECT ISNULL((SELECT Office_No FROM EmpMast JOIN Users ON "
                                         "Users.PerNo = EmpMast.PerNo WHERE UserName = :UserName), '')"),
                          {FUserName});
        FTelephone = v.isNull() ? QString() : v.toString();
    }
    return FTelephone;
}

// ============================================================================ agency look-ups

QString TdtmAccess::GetUserPrimaryAgency(const QString& sUserName) {
    // A blank name returns empty without opening the query.
    if (sUserName.trimmed().isEmpty())
        return QString();
    TCloseGuard guard(*qryFindEmployeeByUserName);
    qryFindEmployeeByUserName->Close();
    qryFindEmployeeByUserName->ParamByName(QStringLiteral("UserName")).SetAsString(sUserName);
    qryFindEmployeeByUserName->Open();
    if (qryFindEmployeeByUserName->IsEmpty())
        return QString();
    // PrimaryAgency comes from the EmpMast columns of the join; a user without an EmpMast row
    // gives an empty value.
    return qryFindEmployeeByUserName->FieldByName(QStringLiteral("PrimaryAgency")).AsString().trimmed();
}

QString TdtmAccess::GetPrimaryAgency() {
    try {
        // Any error, not only a missing row, gives an empty abbreviation instead of an exception.
        return Trimmed(
            OneValueQuery(*dbCFG, QStringLiteral("SELECT ORG_ABBREV FROM CFGAGNCY WHERE [PRIMARY] = 1")));
    } catch (const std::exception&) {
        return QString();
    }
}

QString TdtmAccess::GetAgencyNameFromAbrev(const QString& sAgencyAbrev) {
    try {
        // As with the primary agency, a failed query answers empty, so AfterSignIn can go on with
        // no agency name.
        return Trimmed(OneValueQuery(*dbCFG,
                                     QStringLiteral("SELECT ORG FROM CFGAGNCY WHERE ORG_ABBREV = :OrgAbbrev"),
                                     {sAgencyAbrev}));
    } catch (const std::exception&) {
        return QString();
    }
}

QString TdtmAccess::GetPrimaryAgencyState(const QString& sAgencyAbbrev) {
    const QString abbrev = sAgencyAbbrev.trimmed();
    // The trimmed abbreviation is bound; a blank one returns empty without a query.
    if (abbrev.isEmpty())
        return QString();
    TCloseGuard guard(*qryCfgAgncy);
    qryCfgAgncy->Close();
    qryCfgAgncy->ParamByName(QStringLiteral("AGCY_ABBREVIATION")).SetAsString(abbrev);
    qryCfgAgncy->Open();
    if (qryCfgAgncy->IsEmpty())
        return QString();
    return qryCfgAgncy->FieldByName(QStringLiteral("ORG_STATEA")).AsString().trimmed();
}

// ============================================================================ passwords

bool TdtmAccess::CheckUserPassWord(const QString& sLoginName, const QString& sPassWord) {
    return ServerRoutines().CheckPassword(*dbEmpMast, sLoginName, sPassWord);
}

bool TdtmAccess::CheckPasswordStrength(const QString& LoginName, const QString& NewPassword,
                                       QString& ErrorMessage) {
    // The message is cleared first and filled only when the server rejects the password.
    ErrorMessage.clear();
    QString message;
    if (!ServerRoutines().CheckPasswordStrength(*dbEmpMast, LoginName, NewPassword, message)) {
        ErrorMessage = message;
        return false;
    }
    return true;
}

bool TdtmAccess::UpdateUserPassword(const QString& LoginName, const QString& NewPassword,
                                    QString& ErrorMessage) {
    ErrorMessage.clear();
    QString strength;
    // Strength is checked before anything is written, and its message is passed on unchanged.
    if (!CheckPasswordStrength(LoginName, NewPassword, strength)) {
        ErrorMessage = strength;
        return false;
    }
    // A zero answer from UpdatePassword counts as failure and any other value as success.
    if (ServerRoutines().UpdatePassword(*dbEmpMast, LoginName, NewPassword) != 0)
        return true;
    ErrorMessage = QString::fromLatin1(MsgUnableToUpdatePassword);
    return false;
}

// ============================================================================ diagnostics

void TdtmAccess::GetCustomFieldValuePairs() {
    // Names and values are kept in matching positions. Each value costs its own look-up, and all
    // of them run again at every sign-in.
    FCustomFieldNames = {QStringLiteral("VHPerNo"),        QStringLiteral("VHUserName"),
                         QStringLiteral("VHFullName"),     QStringLiteral("VHAgencyName"),
                         QStringLiteral("VHAgencyAbbrev"), QStringLiteral("VHState")};
    FCustomFieldValues = {GetLoginPERNO(FUserName), FUserName,      GetUserLongName(FUserName, false),
                          FSessionAgencyName,       xsAgencyAbbrev, GetPrimaryAgencyState(xsAgencyAbbrev)};
}

// ============================================================================ access levels

QString TdtmAccess::GetAccessLevelByPerNo(const QString& APerNo, const QString& ASuite,
                                          const QString& AModule, const QString& ASection) {
    // All four values are normalised here, so callers may pass mixed case or padding.
    return FUserAccessHelper->GetAccessLevelByPerNo(TrimUpper(APerNo), TrimUpper(ASuite), TrimUpper(AModule),
                                                    TrimUpper(ASection));
}

QString TdtmAccess::GetAccessLevel(const QString& ALoginName, const QString& ASuite, const QString& AModule,
                                   const QString& ASection) {
    // A blank login answers "XX" without a look-up. An unknown login gives an empty personnel
    // number, for which the helper also answers "XX".
    if (ALoginName.trimmed().isEmpty())
        return QString::fromLatin1(AccessLevelNone);
    return GetAccessLevelByPerNo(GetLoginPERNO(ALoginName), ASuite, AModule, ASection);
}

QString TdtmAccess::GetAccessLevelByAgency(const QString& sLoginName, const QString& sSuite,
                                           const QString& sModule, const QString& sSection,
                                           const QString& sAgency) {
    const QString userAgency = GetUserPrimaryAgency(sLoginName);
    const QString level = GetAccessLevel(sLoginName, sSuite, sModule, sSection);
    // When all agencies are allowed, the level stands as it is.
    if (FAllowAllAgencyAccess)
        return level;
    // Otherwise a record of the user's own agency (case ignored) or of no agency keeps the level.
    if (sAgency.compare(userAgency, Qt::CaseInsensitive) == 0)
        return level;
    if (sAgency.trimmed().isEmpty())
        return level;
    // A record of another agency caps any level other than "XX" to "LA". For example, user agency
    // "ABC", record agency "XYZ" and level "FA" give "LA", while "XX" stays "XX".
    return level == QLatin1String(AccessLevelNone) ? level : QString::fromLatin1(AccessLevelLimited);
}

QString TdtmAccess::GetAccessLevelByReportNumber(const QString& sLoginName, const QString& sSuite,
                                                 const QString& sModule, const QString& sSection,
                                                 const QString& sReportNumber) {
    // A blank report number falls back to the plain level. Otherwise the value ReportNumberPrefix
    // gives for the number is treated as the record's agency.
    const QString number = sReportNumber.trimmed();
    if (number.isEmpty())
        return GetAccessLevel(sLoginName, sSuite, sModule, sSection);
    return GetAccessLevelByAgency(sLoginName, sSuite, sModule, sSection, ReportNumberPrefix(number));
}

QString TdtmAccess::GetLegacyAccessLevel(const QString& LoginName, const QString& LegacyColumn) {
    // Access_Map turns a legacy column into a suite, module and section; no mapping row gives
    // "XX". The query is local to the block.
    QString suite, module, section;
    bool found = false;
    {
        TVhMSQuery q;
        q.setObjectName(QStringLiteral("qryAccessMap"));
        q.SetConnection(dbUserAccess);
        q.SetReadOnly(true);
        q.SetRecordLocksMake(false);
        q.SetSQLText(QStringLiteral(
            "SELECT TOP 1 Suite, Module, Section FROM Access_Map WHERE Access_Column = :LegacyColumn"));
        q.ParamByName(QStringLiteral("LegacyColumn")).SetAsString(TrimUpper(LegacyColumn));
        // Declared after q, so the guard closes the query before q itself is destroyed.
        TCloseGuard guard(q);
        q.Open();
        if (!q.IsEmpty()) {
            found = true;
            suite = q.FieldByName(QStringLiteral("SUITE")).AsString();
            module = q.FieldByName(QStringLiteral("MODULE")).AsString();
            section = q.FieldByName(QStringLiteral("SECTION")).AsString();
        }
    }
    if (!found)
        return QString::fromLatin1(AccessLevelNone);
    return GetAccessLevel(LoginName, suite, module, section);
}

void TdtmAccess::AddAccessLevel(const QString& sSuite, const QString& sModule, const QString& sSection,
                                const QString& sLevel, const QString& sModuleDesc,
                                const QString& sSectionDesc, const QString& sLevelDesc) {
    // The module's statement is saved and put back on every exit, closed, for other users of
    // qryModules.
    const QStringList remembered = qryModules->SQL();
    const auto restore = qScopeGuard([&] {
        try {
            qryModules->Close();
            qryModules->SetSQL(remembered);
        } catch (const std::exception&) {
        }
    });
    qryModules->Close();
    qryModules->SetSQL(
        {QStringLiteral("SELECT SUITE, MODULE, SECTION, LEVEL, MODULEDESC, SECTIONDESC, LEVELDESC, "
                        "AVAILABLE, UNIQUEKEY FROM UAMODULES WHERE SUITE = :Suite AND "
                        "MODULE = :Module AND SECTION = :Section AND LEVEL = :Level")});
    qryModules->ParamByName(QStringLiteral("Suite")).SetAsString(TrimUpper(sSuite));
    qryModules->ParamByName(QStringLiteral("Module")).SetAsString(TrimUpper(sModule));
    qryModules->ParamByName(QStringLiteral("Section")).SetAsString(TrimUpper(sSection));
    qryModules->ParamByName(QStringLiteral("Level")).SetAsString(TrimUpper(sLevel));
    qryModules->Open();
    // An entry is identified by suite, module, section and level. An existing entry is left as it
    // is, descriptions included.
    if (!qryModules->IsEmpty())
        return; // the catalogue has it already
    qryModules->Append();
    qryModules->FieldByName(QStringLiteral("SUITE")).SetAsString(TrimUpper(sSuite));
    qryModules->FieldByName(QStringLiteral("MODULE")).SetAsString(TrimUpper(sModule));
    qryModules->FieldByName(QStringLiteral("SECTION")).SetAsString(TrimUpper(sSection));
    qryModules->FieldByName(QStringLiteral("LEVEL")).SetAsString(TrimUpper(sLevel));
    qryModules->FieldByName(QStringLiteral("MODULEDESC")).SetAsString(sModuleDesc);
    qryModules->FieldByName(QStringLiteral("SECTIONDESC")).SetAsString(sSectionDesc);
    qryModules->FieldByName(QStringLiteral("LEVELDESC")).SetAsString(sLevelDesc);
    qryModules->FieldByName(QStringLiteral("AVAILABLE")).SetAsBoolean(true);
    // A new entry is stored as available, with a fresh unique key and the descriptions as given.
    qryModules->FieldByName(QStringLiteral("UNIQUEKEY")).SetAsString(NewUniqueKey());
    qryModules->Post();
}

void TdtmAccess::DeleteAccessLevel(const QString& sSuite, const QString& sModule, const QString& sSection,
                                   const QString& sLevel) {
    const QStringList remembered = qryModules->SQL();
    const auto restore = qScopeGuard([&] {
        try {
            qryModules->Close();
            qryModules->SetSQL(remembered);
        } catch (const std::exception&) {
        }
    });
    const QString conditions = QStringLiteral(
        " WHERE SUITE = :Suite AND MODULE = :Module AND SECTION = :Section AND LEVEL = :Level");
    // Both deletes run in one transaction, catalogue rows first and then the grants at that level.
    // Commit is reached only when both statements succeed.
    TVhTransaction transaction(dbUserAccess->Connection());
    for (const QString& table : {QStringLiteral("UAMODULES"), QStringLiteral("ACCESSv4")}) {
        qryModules->Close();
        qryModules->SetSQL({QStringLiteral("DELETE FROM ") + table + conditions});
        qryModules->ParamByName(QStringLiteral("Suite")).SetAsString(TrimUpper(sSuite));
        qryModules->ParamByName(QStringLiteral("Module")).SetAsString(TrimUpper(sModule));
        qryModules->ParamByName(QStringLiteral("Section")).SetAsString(TrimUpper(sSection));
        qryModules->ParamByName(QStringLiteral("Level")).SetAsString(TrimUpper(sLevel));
        qryModules->ExecSQL();
    }
    transaction.Commit();
}

void TdtmAccess::AddUserAccess(const QString& sSuite, const QString& sModule, const QString& sSection,
                               const QString& sLevel, const QString& sPerno) {
    // Both the statement and whether the query was open are restored afterwards, so a caller
    // holding it open finds it open again.
    const bool wasOpen = qryAccessV4_SelectAll->Active();
    const QStringList remembered = qryAccessV4_SelectAll->SQL();
    const auto restore = qScopeGuard([&] {
        try {
            qryAccessV4_SelectAll->Close();
            qryAccessV4_SelectAll->SetSQL(remembered);
            if (wasOpen)
                qryAccessV4_SelectAll->Open();
        } catch (const std::exception&) {
        }
    });
    qryAccessV4_SelectAll->Close();
    qryAccessV4_SelectAll->SetSQL(
        {QStringLiteral("SELECT SUITE, MODULE, SECTION, LEVEL, PERNO, UNIQUEKEY FROM "
                        "ACCESSv4 WHERE SUITE = :Suite AND MODULE = :Module AND "
                        "SECTION = :Section AND PERNO = :PerNo")});
    qryAccessV4_SelectAll->ParamByName(QStringLiteral("Suite")).SetAsString(TrimUpper(sSuite));
    qryAccessV4_SelectAll->ParamByName(QStringLiteral("Module")).SetAsString(TrimUpper(sModule));
    qryAccessV4_SelectAll->ParamByName(QStringLiteral("Section")).SetAsString(TrimUpper(sSection));
    qryAccessV4_SelectAll->ParamByName(QStringLiteral("PerNo")).SetAsString(TrimUpper(sPerno));
    qryAccessV4_SelectAll->Open();
    // One grant per person and place. The first existing row gets the new level; otherwise a row
    // is appended with a new unique key.
    if (!qryAccessV4_SelectAll->IsEmpty()) {
        qryAccessV4_SelectAll->First();
        qryAccessV4_SelectAll->Edit();
        qryAccessV4_SelectAll->FieldByName(QStringLiteral("LEVEL")).SetAsString(TrimUpper(sLevel));
    } else {
        qryAccessV4_SelectAll->Append();
        qryAccessV4_SelectAll->FieldByName(QStringLiteral("SUITE")).SetAsString(TrimUpper(sSuite));
        qryAccessV4_SelectAll->FieldByName(QStringLiteral("MODULE")).SetAsString(TrimUpper(sModule));
        qryAccessV4_SelectAll->FieldByName(QStringLiteral("SECTION")).SetAsString(TrimUpper(sSection));
        qryAccessV4_SelectAll->FieldByName(QStringLiteral("LEVEL")).SetAsString(TrimUpper(sLevel));
        qryAccessV4_SelectAll->FieldByName(QStringLiteral("PERNO")).SetAsString(TrimUpper(sPerno));
        qryAccessV4_SelectAll->FieldByName(QStringLiteral("UNIQUEKEY")).SetAsString(NewUniqueKey());
    }
    qryAccessV4_SelectAll->Post();
}

// ============================================================================ unit-level routines

QString SuiteLogin(TdtmAccess& dtmAccess, const QString& DialogCaption, bool PrimaryLogin) {
    // Free-function forms that only forward to the given module.
    return dtmAccess.Login(DialogCaption, PrimaryLogin);
}

QString GetUserPerNo(TdtmAccess& dtmAccess, const QString& LoginName) {
    return dtmAccess.GetLoginPERNO(LoginName);
}

QString GetLegacyAccessLevel(TdtmAccess& dtmAccess, const QString& LoginName, const QString& LegacyColumn) {
    return dtmAccess.GetLegacyAccessLevel(LoginName, LegacyColumn);
}
