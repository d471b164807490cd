#pragma once
// The login session and access levels: TdtmAccess.
//
// The data module signs the user in against the suite's user tables (Users in
// the employee-master database), keeps the signed-in user for the session,
// answers questions about users (personnel number, names, rank, unit, badge,
// primary agency, telephone), changes passwords and answers access-level
// questions (AccessV4, Access_Map, UAMODULES; UserAccessHelper.h).  The
// program has one instance, ctx.dtmAccess, created after dtmMastCfg.
//
// Connections (program names of the connection registry):
//   dbEmpMast     "EmpMast"     Users, EmpMast, the sign-in routines and password functions
//   dbUserAccess  "UserAccess"  AccessV4, Access_Map, UAMODULES
//   dbCFG         "Cfg"         CFGAGNCY
//
// Server routines.  vhsp_Login, vhsp_Logout, vhsp_WriteLoginHistory,
// vhsp_CheckPasswordStrength, dbo.fnvh_CheckPassword and the password update
// are called through IVhServerRoutines (db/VhServerRoutines.h) on dbEmpMast:
// on SQL Server they are the suite's routines, elsewhere the program's own.
//
// Settings, section [UserAccess] of the main configuration file:
//   AllowAllAgencyAccess      default 1  records of other agencies keep the user's level
//   UseWindowsAuthentication  default 0  a Users row tied to the operating-system account
//                                        (WindowsUserName, UseWindowsAuthentication = 1)
//                                        signs in without the dialog
//   PermissionCaching         default 1  access levels are remembered for the whole run
//   DefaultSqlUser, DefaultSqlPassword   the database login used by the constructor that
//                                        takes a file name when that file gives none
//                                        (never shown or logged)
//
// The operating-system account is the one of the process's real user id.  An
// account name longer than the WindowsUserName column (30 characters) never
// signs in without the dialog.
//
// The typed password is never kept: it is handed to the sign-in routine and
// wiped from memory as soon as the sign-in is decided; Password() stays empty.
// No password appears in a message, the error reports or the diagnostic lists.
//
// Unit-level routines of the suite that work on the program-wide instance
// take the module as their first argument: SuiteLogin, GetUserPerNo and
// GetLegacyAccessLevel at the end of this header.
//
// Messages and dialogs go through IUserPrompts: the login dialog "Login" and
// the change-password dialog "ChangePassword" (their values are described in
// fmLoginDialog.h and fmChangePasswordDlg.h) and the timed notice "Invalid
// Login Attempt".

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class IVhServerRoutines;
class TFIContext;
class TUserAccessHelper;
class TVhConfigInfo;
class TVhMSQuery;
class TVhSQLDatabase;

class TdtmAccess : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString UserName READ UserName)
    Q_PROPERTY(bool CanViewJuvenileInfo READ CanViewJuvenileInfo)
    Q_PROPERTY(bool AllowAllAgencyAccess READ AllowAllAgencyAccess)
    Q_PROPERTY(bool UseWindowsAuthentication READ UseWindowsAuthentication)

public:
    // A handler run after each sign-in, called with the data module as sender.
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    // Receives the errors that the sign-in and the destruction do not raise
    // further (the crash reporter of the program).  `where` names the
    // operation; the message never holds a password.
    using TErrorReport = std::function<void(const QString& where, const QString& message)>;

    // The normal constructor.
    explicit TdtmAccess(TFIContext& ctx, QObject* owner = nullptr);
    // Connects with the database login of section [SQL] (keys Username and
    // Password) of the file AFilename; when either is empty or the file cannot
    // be read, with the login of [UserAccess] DefaultSqlUser and
    // DefaultSqlPassword of the main configuration file.  The login is handed
    // to the driver, never written into a connection string.
    TdtmAccess(TFIContext& ctx, QObject* owner, const QString& AFilename);
    // Lays ConnectionStringOverlay over every connection string of the
    // registry; with RaiseProgramNameSetException, refuses connections whose
    // program name was set before creation.
    TdtmAccess(TFIContext& ctx, QObject* owner, const QString& ConnectionStringOverlay,
               bool RaiseProgramNameSetException);
    // Signs out; an error there goes to the error report.
    ~TdtmAccess() override;

    TFIContext& Context() const { return FContext; }

    // --- session ------------------------------------------------------------

    // Signs a user in and returns the user name, or an empty string when
    // nobody signed in (cancelled, password not changed, any error - which
    // goes to the error report).  A primary sign-in first signs out.
    QString Login(const QString& ADialogCaption, bool APrimaryLogin);
    void Logout();
    // Signs in a user whose identity is already established (command line,
    // operating-system account): records the sign-in in the login history.
    void SetUserName(const QString& ACommandLineLoginName, bool APrimaryLogin);
    // Appends a handler run after every sign-in.  With a receiver, the
    // handler is skipped once the receiver is destroyed; an empty handler is
    // skipped.
    void AddAfterLoginEvent(TNotifyEvent AAfterLoginEvent, QObject* AReceiver = nullptr);
    int AfterLoginEventCount() const { return int(FAfterLoginEvents.size()); }
    // The name of the operating-system account, cut to 30 characters.
    QString GetWindowsUserName() const;

    QString UserName() const { return FUserName; }
    QString xsUserName() const { return FUserName; }
    // Always empty: the typed password is not kept after the sign-in.
    QString Password() const { return FPassword; }
    // The office telephone of the signed-in user (read once per sign-in).
    QString Telephone();
    bool CanViewJuvenileInfo() const { return FCanViewJuvenileInfo; }
    bool AllowAllAgencyAccess() const { return FAllowAllAgencyAccess; }
    bool UseWindowsAuthentication() const { return FUseWindowsAuthentication; }
    QString LibPath() const;
    // The server-side session of the last primary sign-in (empty when none).
    QString LoginSessionKey() const { return FLoginSessionKey; }
    // The abbreviation of the signed-in user's agency, set at sign-in.
    QString xsAgencyAbbrev;

    // The file name and version of the program, as the sign-in routines get them.
    QString ModuleName() const { return FModuleName; }
    QString ModuleVersion() const { return FModuleVersion; }

    // --- user look-ups (empty when nothing is found) --------------------------

    QString GetLoginPERNO(const QString& ALoginName);
    QString GetLoginName(const QString& sPerno);
    QString GetLoginOFFNAME(const QString& sLoginName);
    QString GetLoginOFFRANK(const QString& sLoginName);
    QString GetLoginRank(const QString& sLoginName);
    QString GetLoginOFFBADGE(const QString& sLoginName);
    QString GetLoginSSN(const QString& sLoginName);
    QString GetUserUnit(const QString& sLoginName);
    QString GetUserLongName(const QString& sLoginName, bool bLastNameFirst);
    QString GetEmployeeNameByPerNo(const QString& APerNo);
    bool CheckUserExists(const QString& sLoginName);

    // --- agency look-ups ------------------------------------------------------

    QString GetUserPrimaryAgency(const QString& sUserName);
    QString GetPrimaryAgency();
    QString GetAgencyNameFromAbrev(const QString& sAgencyAbrev);
    QString GetPrimaryAgencyState(const QString& sAgencyAbbrev);

    // --- passwords ------------------------------------------------------------

    bool CheckUserPassWord(const QString& sLoginName, const QString& sPassWord);
    bool CheckPasswordStrength(const QString& LoginName, const QString& NewPassword, QString& ErrorMessage);
    bool UpdateUserPassword(const QString& LoginName, const QString& NewPassword, QString& ErrorMessage);

    // --- diagnostics ----------------------------------------------------------

    // Fills the diagnostic lists, in this order: VHPerNo, VHUserName,
    // VHFullName, VHAgencyName, VHAgencyAbbrev, VHState.
    void GetCustomFieldValuePairs();
    const QStringList& CustomFieldNames() const { return FCustomFieldNames; }
    const QStringList& CustomFieldValues() const { return FCustomFieldValues; }
    // The user name and agency name recorded at the last sign-in.
    QString SessionUserName() const { return FSessionUserName; }
    QString SessionAgencyName() const { return FSessionAgencyName; }

    // --- access levels --------------------------------------------------------

    QString GetAccessLevel(const QString& ALoginName, const QString& ASuite, const QString& AModule,
                           const QString& ASection);
    QString GetAccessLevelByPerNo(const QString& APerNo, const QString& ASuite, const QString& AModule,
                                  const QString& ASection);
    QString GetAccessLevelByAgency(const QString& sLoginName, const QString& sSuite, const QString& sModule,
                                   const QString& sSection, const QString& sAgency);
    QString GetAccessLevelByReportNumber(const QString& sLoginName, const QString& sSuite,
                                         const QString& sModule, const QString& sSection,
                                         const QString& sReportNumber);
    // The level of the place a legacy access column ("FI") maps to; "XX"
    // when the column has no Access_Map row.
    QString GetLegacyAccessLevel(const QString& LoginName, const QString& LegacyColumn);

    // Administration.  Names and codes are stored trimmed and in upper case
    // (the look-ups compare them so); database errors reach the caller.
    // Adds a level to the catalogue (UAMODULES) unless it is there already.
    void AddAccessLevel(const QString& sSuite, const QString& sModule, const QString& sSection,
                        const QString& sLevel, const QString& sModuleDesc, const QString& sSectionDesc,
                        const QString& sLevelDesc);
    // Removes a level from the catalogue and from every person who has it there.
    void DeleteAccessLevel(const QString& sSuite, const QString& sModule, const QString& sSection,
                           const QString& sLevel);
    // Gives a person a level at a place (a row that exists takes the new level).
    void AddUserAccess(const QString& sSuite, const QString& sModule, const QString& sSection,
                       const QString& sLevel, const QString& sPerno);

    TUserAccessHelper& UserAccessHelper() const { return *FUserAccessHelper; }
    IVhServerRoutines& ServerRoutines();

    // Where the errors that Login and the destructor do not raise go.  The
    // default writes them as warnings of the program.
    TErrorReport OnErrorReport;

    // --- components -----------------------------------------------------------

    TVhConfigInfo* VhConfigInfo = nullptr;
    TVhSQLDatabase* dbEmpMast = nullptr;
    TVhSQLDatabase* dbUserAccess = nullptr;
    TVhSQLDatabase* dbCFG = nullptr;
    TVhMSQuery* sqlUsers_SelectAll = nullptr;
    TVhMSQuery* sqlEmpMast_Select = nullptr;
    TVhMSQuery* qryFindEmployeeByUserName = nullptr;
    TVhMSQuery* qryFindUserByWindowsUserName = nullptr;
    TVhMSQuery* qryMaxFieldLength = nullptr;
    TVhMSQuery* qryCfgAgncy = nullptr;
    TVhMSQuery* qryHasOffenseAccess = nullptr;
    TVhMSQuery* qryAccessV4_SelectAll = nullptr;
    TVhMSQuery* qryModules = nullptr;

    // The base text of the user look-up query.
    QString xsUsersSql;
    bool xbRegister = false;

    // The width of the WindowsUserName column: longer account names never
    // sign in without the dialog.
    static constexpr int WindowsUserNameLength = 30;
    // The name of the account of the process's real user id (empty when the
    // system does not know it).
    static QString CurrentAccountName();

protected:
    // The operating-system account the program runs under (tests replace it).
    virtual QString OperatingSystemAccountName() const;

private:
    struct TAfterLoginEvent {
        TNotifyEvent Code;
        QPointer<QObject> Object;
        bool HasObject = false;
    };

    void CreateComponents();
    void DataModuleCreate();
    void DataModuleDestroy() noexcept;
    void ReportError(const QString& where, const QString& message) noexcept;
    // Opens the user look-up query for one user name or personnel number.
    void OpenUsers(const QString& whereLine, const QString& paramName, const QString& value);
    // Runs `build` on the EmpMast row of the user, when both exist.
    QString EmployeeValue(const QString& sLoginName, const std::function<QString(TVhMSQuery&)>& build);
    // The precision of a column of USERS (0 when unknown).
    int UsersColumnPrecision(const QString& field);
    bool ShowChangePassword(const QString& userName, const QString& message);
    void AfterSignIn();
    void UpdateCanViewJuvenileInfo();
    void RunAfterLoginEvents();

    TFIContext& FContext;
    QString FUserName;
    QString FPassword;
    QString FTelephone;
    bool FAllowAllAgencyAccess = true;
    QString FLoginSessionKey;
    bool FUseWindowsAuthentication = false;
    bool FCanViewJuvenileInfo = false;
    bool FCreateOverride = false;
    QString FConfigFilename;
    QString FConnectionStringOverlay;
    bool FRaiseProgramNameSetException = false;
    QList<TAfterLoginEvent> FAfterLoginEvents;
    std::unique_ptr<TUserAccessHelper> FUserAccessHelper;
    std::unique_ptr<IVhServerRoutines> FServerRoutines;

    QString FModuleName;
    QString FModuleVersion;
    QString FSessionUserName;
    QString FSessionAgencyName;
    QStringList FCustomFieldNames;
    QStringList FCustomFieldValues;
};

// dtmAccess.Login.
QString SuiteLogin(TdtmAccess& dtmAccess, const QString& DialogCaption, bool PrimaryLogin);
// dtmAccess.GetLoginPERNO.
QString GetUserPerNo(TdtmAccess& dtmAccess, const QString& LoginName);
// dtmAccess.GetLegacyAccessLevel: the level of the legacy access column.
QString GetLegacyAccessLevel(TdtmAccess& dtmAccess, const QString& LoginName, const QString& LegacyColumn);
