/*
 * Implements the two access look-up helpers. The plain helper runs one single-row query per call
 * on the matching connection and normalises the answer. The caching helper puts two hash maps in
 * front of those same base calls: it checks its map first and calls the base method only on a
 * miss. Each class is made through its static Create, so a caller can choose the class at run time
 * through one function pointer.
 */
#include "logic/access/UserAccessHelper.h"

#include "db/utQueryValue.h"

namespace {

// A null value becomes an empty string; anything else is converted, trimmed and upper-cased, so "
// fa " gives "FA".
QString TrimmedUpper(const QVariant& value) {
    return value.isNull() ? QString() : value.toString().trimmed().toUpper();
}

} // namespace

// --------------------------------------------------------------------------- TUserAccessHelper

TUserAccessHelper::TUserAccessHelper(TVhSQLDatabase* AEmpMastConnection,
                                     TVhSQLDatabase* AUserAccessConnection)
    : FEmpMastConnection(AEmpMastConnection), FUserAccessConnection(AUserAccessConnection) {}

TUserAccessHelper::~TUserAccessHelper() = default;

std::unique_ptr<TUserAccessHelper> TUserAccessHelper::Create(TVhSQLDatabase* AEmpMastConnection,
                                                             TVhSQLDatabase* AUserAccessConnection) {
    // Returns the base type so that this function's address has the TUserAccessHelperClass
    // signature, like the caching class's Create.
    return std::make_unique<TUserAccessHelper>(AEmpMastConnection, AUserAccessConnection);
}

QString TUserAccessHelper::GetAccessLevelByPerNo(const QString& APerNo, const QString& ASuite,
                                                 const QString& AModule, const QString& ASection) {
    // An empty personnel number skips the database entirely and answers the no-access code.
    if (APerNo.isEmpty())
        return QString::fromLatin1(AccessLevelNone);
    const QString level = TrimmedUpper(OneValueQuery(
        *FUserAccessConnection,
        QStringLiteral("SELECT TOP 1 [Level] FROM AccessV4 WHERE PerNo = :PerNo AND Suite = :Suite AND "
                       "Module = :Module AND Section = :Section"),
        {APerNo, ASuite, AModule, ASection}));
    // Anything that is empty after TrimmedUpper, such as a null or all-blank Level, is mapped to
    // "XX", so callers get a non-empty code from this method.
    return level.isEmpty() ? QString::fromLatin1(AccessLevelNone) : level;
}

QString TUserAccessHelper::GetLoginPerNo(const QString& ALoginName) {
    // An empty name answers empty at once, without a query on the employee-master connection.
    if (ALoginName.isEmpty())
        return QString();
    return TrimmedUpper(OneValueQuery(
        *FEmpMastConnection, QStringLiteral("SELECT TOP 1 PerNo FROM dbo.Users WHERE UserName = :UserName"),
        {ALoginName}));
}

// --------------------------------------------------------------------------- TUserAccessCachingHelper

TUserAccessCachingHelper::TUserAccessCachingHelper(TVhSQLDatabase* AEmpMastConnection,
                                                   TVhSQLDatabase* AUserAccessConnection)
    : TUserAccessHelper(AEmpMastConnection, AUserAccessConnection),
      FUserNamePerNoCache(std::make_unique<QHash<QString, QString>>()),
      FPerNoAccessLevelCache(std::make_unique<QHash<QString, QString>>()) {}

TUserAccessCachingHelper::~TUserAccessCachingHelper() = default;

std::unique_ptr<TUserAccessHelper> TUserAccessCachingHelper::Create(TVhSQLDatabase* AEmpMastConnection,
                                                                    TVhSQLDatabase* AUserAccessConnection) {
    return std::make_unique<TUserAccessCachingHelper>(AEmpMastConnection, AUserAccessConnection);
}

QString TUserAccessCachingHelper::PlaceKey(const QString& APerNo, const QString& ASuite,
                                           const QString& AModule, const QString& ASection) {
    const QChar fileSeparator(28);
    // Every key holds exactly three separators, even when a part is empty. For example, PerNo
    // "123", suite "RMS", module "FI", section "" gives "123", sep, "RMS", sep, "FI", sep.
    return APerNo + fileSeparator + ASuite + fileSeparator + AModule + fileSeparator + ASection;
}

QString TUserAccessCachingHelper::GetAccessLevelByPerNo(const QString& APerNo, const QString& ASuite,
                                                        const QString& AModule, const QString& ASection) {
    // The key is built from the values exactly as given, so " rms" and "RMS" would be cached under
    // different keys.
    const QString key = PlaceKey(APerNo, ASuite, AModule, ASection);
    const auto it = FPerNoAccessLevelCache->constFind(key);
    if (it != FPerNoAccessLevelCache->constEnd())
        return it.value();
    // On a miss the base class asks the database. If that throws, nothing is inserted and the next
    // call asks again. Otherwise the answer is stored even when it is "XX", so a grant added later
    // is not seen by this helper.
    const QString level = TUserAccessHelper::GetAccessLevelByPerNo(APerNo, ASuite, AModule, ASection);
    FPerNoAccessLevelCache->insert(key, level);
    return level;
}

QString TUserAccessCachingHelper::GetLoginPerNo(const QString& ALoginName) {
    const auto it = FUserNamePerNoCache->constFind(ALoginName);
    if (it != FUserNamePerNoCache->constEnd())
        return it.value();
    const QString perNo = TUserAccessHelper::GetLoginPerNo(ALoginName);
    // Only non-empty numbers are stored. An empty answer for an unknown or empty name goes back to
    // the database on every call, so a user added later is found.
    if (!perNo.isEmpty())
        FUserNamePerNoCache->insert(ALoginName, perNo);
    return perNo;
}
