#pragma once
// Access-level and personnel-number look-ups of the access data module.
//
// An access level is a short code stored per person (personnel number) and
// place - a suite, a module and a section - in AccessV4: "FA" full access,
// "LA" limited (view only), "XX" no access.  TUserAccessHelper asks the
// database every time; TUserAccessCachingHelper remembers every answer for
// as long as it lives (the access data module keeps one for the whole run,
// across logouts), so a level changed in the database is seen only after the
// program starts again.  [UserAccess] PermissionCaching chooses the class.
//
// The helpers compare the values they are given exactly; the access data
// module passes them trimmed and in upper case.

#include <QHash>
#include <QString>
#include <memory>

class TVhSQLDatabase;

// The level code for "no access".
inline constexpr const char* AccessLevelNone = "XX";
inline constexpr const char* AccessLevelFull = "FA";
inline constexpr const char* AccessLevelLimited = "LA";

class TUserAccessHelper;

// A helper class chosen at run time: makes a helper on two connections.
using TUserAccessHelperClass = std::unique_ptr<TUserAccessHelper> (*)(TVhSQLDatabase* AEmpMastConnection,
                                                                      TVhSQLDatabase* AUserAccessConnection);

class TUserAccessHelper {
public:
    // The connections are not owned: the employee-master connection answers
    // the personnel-number look-up (Users), the user-access connection the
    // level look-up (AccessV4).
    TUserAccessHelper(TVhSQLDatabase* AEmpMastConnection, TVhSQLDatabase* AUserAccessConnection);
    virtual ~TUserAccessHelper();
    TUserAccessHelper(const TUserAccessHelper&) = delete;
    TUserAccessHelper& operator=(const TUserAccessHelper&) = delete;

    // Makes a helper of this class (the class reference of TUserAccessHelperClass).
    static std::unique_ptr<TUserAccessHelper> Create(TVhSQLDatabase* AEmpMastConnection,
                                                     TVhSQLDatabase* AUserAccessConnection);

    TVhSQLDatabase* EmpMastConnection() const { return FEmpMastConnection; }
    TVhSQLDatabase* UserAccessConnection() const { return FUserAccessConnection; }

    // The stored level of the person at the place, trimmed and upper-cased;
    // "XX" for an empty personnel number (without a query), a missing row or
    // a blank level.  Database errors reach the caller.
    virtual QString GetAccessLevelByPerNo(const QString& APerNo, const QString& ASuite,
                                          const QString& AModule, const QString& ASection);
    // The personnel number of a login name, trimmed and upper-cased; empty
    // for an empty name (without a query) or an unknown user.
    virtual QString GetLoginPerNo(const QString& ALoginName);

private:
    TVhSQLDatabase* FEmpMastConnection;
    TVhSQLDatabase* FUserAccessConnection;
};

class TUserAccessCachingHelper : public TUserAccessHelper {
public:
    TUserAccessCachingHelper(TVhSQLDatabase* AEmpMastConnection, TVhSQLDatabase* AUserAccessConnection);
    ~TUserAccessCachingHelper() override;

    static std::unique_ptr<TUserAccessHelper> Create(TVhSQLDatabase* AEmpMastConnection,
                                                     TVhSQLDatabase* AUserAccessConnection);

    // Every answer, "XX" included, is kept under the place key.
    QString GetAccessLevelByPerNo(const QString& APerNo, const QString& ASuite, const QString& AModule,
                                  const QString& ASection) override;
    // Found personnel numbers are kept; a name that is not found is asked
    // again at every call.
    QString GetLoginPerNo(const QString& ALoginName) override;

    // The key of a place in the level cache: the four values joined by the
    // file separator character (code 28), so that "AB"+"C" and "A"+"BC"
    // give different keys.
    static QString PlaceKey(const QString& APerNo, const QString& ASuite, const QString& AModule,
                            const QString& ASection);

    int UserNamePerNoCacheCount() const { return int(FUserNamePerNoCache->size()); }
    int PerNoAccessLevelCacheCount() const { return int(FPerNoAccessLevelCache->size()); }

private:
    std::unique_ptr<QHash<QString, QString>> FUserNamePerNoCache;    // login name -> personnel number
    std::unique_ptr<QHash<QString, QString>> FPerNoAccessLevelCache; // place key -> level
};
