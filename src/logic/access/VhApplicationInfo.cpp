/*
 * Supplies the program-wide application-info record and the version values compiled into the
 * program. A non-empty long name in the record wins over the version value.
 */
#include "logic/access/VhApplicationInfo.h"

#include "fiVersion.h"

TVhApplicationInfo& VhApplicationInfo() {
    // A function-local static: built on the first call and destroyed at program exit.
    static TVhApplicationInfo instance;
    return instance;
}

TVhVersionInfo TVhVersionInfo::Program() {
    return {QStringLiteral(FI_PRODUCT_NAME), QStringLiteral(FI_FILE_DESCRIPTION),
            QStringLiteral(FI_FILE_VERSION)};
}

QString ApplicationGroupName(const TVhApplicationInfo& info, const TVhVersionInfo& version) {
    return info.LongGroupName().isEmpty() ? version.ProductName : info.LongGroupName();
}

QString ApplicationModuleName(const TVhApplicationInfo& info, const TVhVersionInfo& version) {
    return info.LongName().isEmpty() ? version.FileDescription : info.LongName();
}
