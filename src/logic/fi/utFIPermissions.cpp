/*
 * Only the exact full-access level changes reports; editing also needs the report not to be a
 * transmitted mobile one.
 */
#include "logic/fi/utFIPermissions.h"

#include "logic/access/UserAccessHelper.h"

bool MayChangeFIReports(const QString& access) {
    return access == QLatin1String(AccessLevelFull);
}

bool MayEditFIReport(const QString& access, bool mobile, bool transmitted) {
    return !(mobile && transmitted) && MayChangeFIReports(access);
}
