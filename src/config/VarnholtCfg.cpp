#include "config/VarnholtCfg.h"

#include "core/utErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QStringList& ConfigFolderList() {
    static QStringList folders = TVarnholtIni::DefaultConfigFolders();
    return folders;
}

QString WithTrailingSlash(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

// The text in single quotes with every quote inside doubled.
QString QuotedStr(const QString& text) {
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

bool IsExistingFile(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Splits at every ';'.  An empty text is one empty item; a trailing ';'
// gives no empty last item; ";;" in the middle gives an empty item.
QStringList SplitItems(const QString& text) {
    QStringList items;
    if (text.isEmpty()) {
        items << QString();
        return items;
    }
    QString rest = text;
    while (!rest.isEmpty()) {
        const qsizetype p = rest.indexOf(QLatin1Char(';'));
        if (p < 0) {
            items << rest;
            break;
        }
        items << rest.left(p);
        rest = rest.mid(p + 1);
    }
    return items;
}

// The index of the first item whose name (the text before its first '=')
// equals `name` without regard to case; items without '=' have no name.
qsizetype IndexOfName(const QStringList& items, const QString& name) {
    for (qsizetype i = 0; i < items.size(); ++i) {
        const qsizetype eq = items.at(i).indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(items.at(i)).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

TVarnholtIni::TVarnholtIni(QObject* owner, const QString& programPath, TVhIniLoading loading)
    : QObject(owner),
      FProgramPath(programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath) {
    if (loading == TVhIniLoading::Now)
        Loaded();
}

TVarnholtIni::~TVarnholtIni() = default;

void TVarnholtIni::Loaded() {
    if (!FLoading)
        return;
    FLoading = false;
    bool isMobile = FIsMobile;
    QString iniName = FVarnholtIni;
    if (!FOverrideSettings)
        isMobile = MobileFileExists();
    if (!FOverrideIniFileName)
        iniName = FindVarnholtIni();
    TVhMemIniFile ini = TVhMemIniFile::FromFile(iniName);
    TSettings settings;
    if (!FOverrideSettings)
        settings = ReadSettingsFrom(iniName, ini);

    FIsMobile = isMobile;
    FVarnholtIni = iniName;
    FIni = ini;
    if (!FOverrideSettings)
        ApplySettings(settings);
}

// ---------------------------------------------------------------- properties

void TVarnholtIni::SetOverrideIniFileName(bool value) {
    if (FLoading || value == FOverrideIniFileName) {
        FOverrideIniFileName = value;
        return;
    }
    const bool isMobile = FOverrideSettings ? FIsMobile : MobileFileExists();
    if (value) {
        FIsMobile = isMobile;
        FOverrideIniFileName = true;
        return;
    }
    // Back to the searched file: find it and read it before changing anything.
    const QString iniName = FindVarnholtIni();
    TVhMemIniFile ini = TVhMemIniFile::FromFile(iniName);
    TSettings settings;
    if (!FOverrideSettings)
        settings = ReadSettingsFrom(iniName, ini);
    FIsMobile = isMobile;
    FVarnholtIni = iniName;
    FIni = ini;
    if (!FOverrideSettings)
        ApplySettings(settings);
    FOverrideIniFileName = false;
}

void TVarnholtIni::SetOverrideSettings(bool value) {
    if (FLoading || value == FOverrideSettings) {
        FOverrideSettings = value;
        return;
    }
    if (!value) {
        // The owner's values give way to the file's again.
        TVhMemIniFile ini = TVhMemIniFile::FromFile(FVarnholtIni);
        const TSettings settings = ReadSettingsFrom(FVarnholtIni, ini);
        FIni = ini;
        ApplySettings(settings);
    }
    // Switching it on keeps the values already read; the owner may change them.
    FOverrideSettings = value;
}

void TVarnholtIni::RequireOverrideSettings(const char* property) const {
    if (!FOverrideSettings)
        throw Exception(
            QStringLiteral("Cannot set %1 when OverrideSettings is False").arg(QLatin1String(property)));
}

void TVarnholtIni::SetPagingEnabled(bool value) {
    RequireOverrideSettings("PagingEnabled");
    FPagingEnabled = value;
}

void TVarnholtIni::SetIsMobile(bool value) {
    RequireOverrideSettings("IsMobile");
    FIsMobile = value;
}

void TVarnholtIni::SetVarnholtIni(const QString& value) {
    if (!FOverrideIniFileName)
        throw Exception(QStringLiteral("Cannot set VarnholtIni when OverrideIniFileName is False"));
    if (!IsExistingFile(value))
        throw EVarnholtIniError(QStringLiteral("File not found: ") + QuotedStr(value));
    if (FLoading) {
        FVarnholtIni = value;
        return;
    }
    TVhMemIniFile ini = TVhMemIniFile::FromFile(value);
    TSettings settings;
    if (!FOverrideSettings)
        settings = ReadSettingsFrom(value, ini);
    FVarnholtIni = value;
    FIni = ini;
    if (!FOverrideSettings)
        ApplySettings(settings);
}

QString TVarnholtIni::ConnectionString() const {
    return ApplyConnectionStringOverlay(FConnStr, FConnectionStringOverlay);
}

void TVarnholtIni::SetConnectionString(const QString& value) {
    RequireOverrideSettings("ConnectionString");
    FConnStr = value;
}

void TVarnholtIni::SetHelpFilePath(const QString& value) {
    RequireOverrideSettings("HelpFilePath");
    FHelpFilePath = value;
}

void TVarnholtIni::SetLogFilePath(const QString& value) {
    RequireOverrideSettings("LogFilePath");
    FLogFilePath = value;
}

void TVarnholtIni::SetServerKey(const QString& value) {
    RequireOverrideSettings("ServerKey");
    FServerKey = value;
}

void TVarnholtIni::SetLibPathUnexpanded(const QString& value) {
    RequireOverrideSettings("LibPathUnexpanded");
    FLibPathUnexpanded = value;
}

// The folder of the report libraries, from LibPathUnexpanded and the folder of
// the configuration file:
//   - "/srv/Reports" (absolute), "\\srv\Reports" (a network share as written
//     on the suite's other platforms) and "D:\Reports" (a drive path) are
//     returned unchanged;
//   - "\Reports" is taken from the root of the configuration file's file
//     system: "/Reports";
//   - anything else, also an empty value, is relative to the configuration
//     file's folder ('\' counts as a separator) and is returned as a clean
//     absolute path: with the file at /srv/Varnholt.Cfg/Varnholt.ini,
//     "Reports" gives /srv/Varnholt.Cfg/Reports, "../Reports" gives
//     /srv/Reports and "" gives /srv/Varnholt.Cfg.
// Network shares are mounted into the file system here, so there is no
// separate network form of a path.  Callers add a trailing '/' where needed.
QString TVarnholtIni::LibPath() const {
    const QString value = FLibPathUnexpanded;
    if (value.size() >= 2 && (value.startsWith(QLatin1String("\\\\")) || value.at(1) == QLatin1Char(':')))
        return value;
    if (value.startsWith(QLatin1Char('/')))
        return value;
    QString relative = value;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (relative.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(relative);
    if (FVarnholtIni.isEmpty())
        return relative.isEmpty() ? QString() : QDir::cleanPath(relative);
    const QString folder = QFileInfo(FVarnholtIni).path();
    return QDir::cleanPath(folder + QLatin1Char('/') + relative);
}

// ------------------------------------------------------------------ overlay

QString TVarnholtIni::ApplyConnectionStringOverlay(const QString& original, const QString& overlay) {
    QStringList base = SplitItems(original);
    const QStringList over = SplitItems(overlay);
    for (const QString& item : over) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = item.left(eq);
        // The value of the first overlay item of that name counts.
        const QString& first = over.at(IndexOfName(over, name));
        const QString value = first.mid(first.indexOf(QLatin1Char('=')) + 1);
        const qsizetype index = IndexOfName(base, name);
        if (!value.isEmpty()) {
            const QString replaced = name + QLatin1Char('=') + value;
            if (index >= 0)
                base[index] = replaced;
            else
                base << replaced;
        } else if (index >= 0) {
            base.removeAt(index);
        }
    }
    return base.join(QLatin1Char(';'));
}

// -------------------------------------------------------------- file search

QStringList TVarnholtIni::DefaultConfigFolders() {
    return {QStringLiteral("/Varnholt.Cfg/"), QStringLiteral("/etc/Varnholt.Cfg/"),
            QStringLiteral("/opt/Varnholt.Cfg/")};
}

QStringList TVarnholtIni::ConfigFolders() {
    return ConfigFolderList();
}

void TVarnholtIni::SetConfigFolders(const QStringList& folders) {
    QStringList list;
    for (const QString& f : folders)
        list << WithTrailingSlash(f);
    ConfigFolderList() = list;
}

QString TVarnholtIni::ProgramFolder() const {
    const QString folder = QFileInfo(FProgramPath).path().trimmed();
    return WithTrailingSlash(folder);
}

bool TVarnholtIni::MobileFileExists() const {
    const QString folder = ProgramFolder();
    return QDir::isAbsolutePath(folder) && IsExistingFile(folder + MobileIniName());
}

QStringList TVarnholtIni::SharedConfigCandidates(const QString& programFolder) {
    QStringList candidates;
    const QString folder = WithTrailingSlash(programFolder.trimmed());
    QString unified = folder;
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype marker = unified.indexOf(QLatin1String("VARNHOLT.APP"), 0, Qt::CaseInsensitive);
    const QString shared = QStringLiteral("Varnholt.Cfg/") + SharedIniName();
    QString first = marker >= 0 ? unified.left(marker) + shared : shared;
    // A relative candidate is taken under the program's own folder, never
    // under the current directory.
    if (!QDir::isAbsolutePath(first))
        first = folder + shared;
    if (QDir::isAbsolutePath(first))
        candidates << first;
    for (const QString& f : ConfigFolders())
        candidates << WithTrailingSlash(f) + SharedIniName();
    return candidates;
}

QString TVarnholtIni::FindVarnholtIni(const QString& startPath) const {
    const QString start = startPath.isEmpty() ? FProgramPath : startPath;
    const QString folder = WithTrailingSlash(QFileInfo(start).path().trimmed());

    // Only absolute paths are tried: a program path without a folder must not
    // make the current directory a source of configuration.
    const QString mobile = folder + MobileIniName();
    if (QDir::isAbsolutePath(folder) && IsExistingFile(mobile)) {
        // Confirm with a fresh look: the file may have been removed since.
        const QFileInfo confirmed(mobile);
        if (!confirmed.exists() || !confirmed.isFile())
            throw EVarnholtIniError(QStringLiteral("ZeltoMCT.ini not found"));
        return mobile;
    }
    for (const QString& candidate : SharedConfigCandidates(folder))
        if (IsExistingFile(candidate))
            return candidate;
    throw EVarnholtIniError(QStringLiteral("Varnholt.ini not found."));
}

// ------------------------------------------------------------------ settings

TVarnholtIni::TSettings TVarnholtIni::ReadSettingsFrom(const QString& fileName, const TVhMemIniFile& ini) {
    TSettings s;
    s.helpFilePath = ini.ReadString(QStringLiteral("Paths"), QStringLiteral("HelpPath"));
    s.logFilePath = ini.ReadString(QStringLiteral("Paths"), QStringLiteral("LogPath"));
    s.pagingEnabled = ini.ReadBool(QStringLiteral("Paging"), QStringLiteral("Enabled"), false);
    s.serverKey = ini.ReadString(QStringLiteral("Server"), QStringLiteral("ServerKey"));
    s.libPathUnexpanded = ini.ReadString(QStringLiteral("Paths"), QStringLiteral("LibPath"));
    s.connStr = ini.ReadString(QStringLiteral("DataProvider"), QStringLiteral("ConnStr"));
    if (s.connStr.isEmpty())
        throw EVarnholtIniError(QStringLiteral("Database connection information not found in ") + fileName +
                                QStringLiteral(" (DataProvider.ConnStr)"));
    return s;
}

void TVarnholtIni::ApplySettings(const TSettings& s) {
    FHelpFilePath = s.helpFilePath;
    FLogFilePath = s.logFilePath;
    FPagingEnabled = s.pagingEnabled;
    FServerKey = s.serverKey;
    FLibPathUnexpanded = s.libPathUnexpanded;
    FConnStr = s.connStr;
}

QString TVarnholtIni::ReadString(const QString& section, const QString& key,
                                 const QString& defaultValue) const {
    return FIni.ReadString(section, key, defaultValue);
}

bool TVarnholtIni::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    return FIni.ReadBool(section, key, defaultValue);
}

bool TVarnholtIni::AllowAllAgencyAccess() const {
    return ReadBool(QStringLiteral("UserAccess"), QStringLiteral("AllowAllAgencyAccess"), true);
}

bool TVarnholtIni::UseWindowsAuthentication() const {
    return ReadBool(QStringLiteral("UserAccess"), QStringLiteral("UseWindowsAuthentication"), false);
}

bool TVarnholtIni::PermissionCaching() const {
    return ReadBool(QStringLiteral("UserAccess"), QStringLiteral("PermissionCaching"), true);
}

bool TVarnholtIni::RemoteRpt() const {
    return ReadBool(QStringLiteral("Mode"), QStringLiteral("RemoteRpt"), true);
}

QString TVarnholtIni::UserDataAgency() const {
    return ReadString(QStringLiteral("USER_DATA"), QStringLiteral("Agency"));
}

QString TVarnholtIni::UserDataPersonnelNo(const QString& loginName) const {
    if (loginName.trimmed().isEmpty())
        return QString();
    return ReadString(QStringLiteral("USER_DATA"), loginName.trimmed());
}
