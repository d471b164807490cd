// The INI reader: any bytes are read without a crash; every section and key it
// lists can be looked up again and gives the first value of that name.
#include "config/utMemIniFile.h"
#include "fzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TVhMemIniFile ini =
        TVhMemIniFile::FromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (const QString& section : ini.Sections()) {
        FuzzCheck(ini.SectionExists(section), "a listed section exists", section);
        for (const QString& key : ini.ReadSection(section)) {
            FuzzCheck(ini.ValueExists(section, key), "a listed key exists", section + QLatin1Char('/') + key);
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadBool(section, key, false);
            // Upper case of a name is the same name, unless upper-casing
            // changes more than the case: a dotless i becomes I, whose
            // lower case is i (names are compared folded, as Windows does).
            const bool caseOnly = QString::compare(section.toUpper(), section, Qt::CaseInsensitive) == 0 &&
                                  QString::compare(key.toUpper(), key, Qt::CaseInsensitive) == 0;
            if (caseOnly) {
                const QString upper =
                    ini.ReadString(section.toUpper(), key.toUpper(), QStringLiteral("\x01"));
                FuzzCheck(upper == ini.ReadString(section, key), "names compare without regard to case",
                          section + QLatin1Char('/') + key);
            }
        }
    }
    return 0;
}
