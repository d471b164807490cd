#include "config/VarnholtCfg.h"

#include "core/utErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <limits>
#include <vector>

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

// The index of the first `c` in `text` at or after `from`, -1 when none.
qsizetype IndexOf(QStringView text, char16_t c, qsizetype from = 0) {
    const char16_t* begin = text.utf16();
    const char16_t* end = begin + text.size();
    const char16_t* found = std::find(begin + from, end, c);
    return found == end ? -1 : found - begin;
}

// The items of a connection string as views into it, split at every ';'.
// An empty text is one empty item; a trailing ';' gives no empty last item;
// ";;" in the middle gives an empty item.
QList<QStringView> ItemViews(const QString& text) {
    QList<QStringView> items;
    if (text.isEmpty()) {
        items << QStringView();
        return items;
    }
    const QStringView view(text);
    qsizetype start = 0;
    while (start < view.size()) {
        qsizetype p = IndexOf(view, u';', start);
        if (p < 0)
            p = view.size();
        items << view.mid(start, p - start);
        start = p + 1;
    }
    return items;
}

// Item names compared without regard to case, hashed the same way, without
// making folded copies (ASCII, the usual case, without the Unicode tables).
char32_t FoldedUnit(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= 'A' && u <= 'Z') ? char32_t(u + ('a' - 'A')) : char32_t(u);
    return QChar::toCaseFolded(char32_t(u));
}
// An item name as a hash key that compares without regard to case.
struct TFoldedName {
    QStringView Name;
    friend bool operator==(const TFoldedName& a, const TFoldedName& b) noexcept {
        if (a.Name.size() != b.Name.size())
            return false;
        for (qsizetype i = 0; i < a.Name.size(); ++i)
            if (a.Name[i] != b.Name[i] && FoldedUnit(a.Name[i]) != FoldedUnit(b.Name[i]))
                return false;
        return true;
    }
    friend size_t qHash(const TFoldedName& key, size_t seed = 0) noexcept {
        size_t h = seed ^ 14695981039346656037ull;
        for (QChar c : key.Name) {
            h ^= FoldedUnit(c);
            h *= 1099511628211ull;
        }
        return h;
    }
};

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
    RequireConnectionStringLength("ConnectionString", value);
    FConnStr = value;
    FConnStrFromFile = false;
}

void TVarnholtIni::SetConnectionStringOverlay(const QString& value) {
    RequireConnectionStringLength("ConnectionStringOverlay", value);
    FConnectionStringOverlay = value;
}

void TVarnholtIni::RequireConnectionStringLength(const char* property, const QString& value) {
    if (value.size() > kVhMaxConnectionStringLength)
        throw Exception(QStringLiteral("Cannot set %1: it is longer than %2 characters.")
                            .arg(QLatin1String(property))
                            .arg(kVhMaxConnectionStringLength));
}

QString TVarnholtIni::ConnectionStringSource() const {
    QString source = FConnStrFromFile && !FVarnholtIni.isEmpty()
                         ? FVarnholtIni + QStringLiteral(" (DataProvider.ConnStr)")
                         : QStringLiteral("the connection string the program set");
    if (!FConnectionStringOverlay.isEmpty())
        source += QStringLiteral(", with the connection-string overlay");
    return source;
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
    // The items of the result: an original item (a view into `original`) or
    // one the overlay wrote, and whether it is still there.
    static constexpr size_t None = size_t(-1);
    struct TItem {
        QStringView Original;
        QStringView WrittenName; // an item the overlay wrote: name=value
        QStringView WrittenValue;
        bool IsWritten = false;
        bool Kept = true;
        size_t Next = None; // the next item of the same name
    };
    // For each name the items that carry it, as a chain through TItem::Next,
    // first first: an overlay item always acts on the first of them.
    struct THolders {
        size_t First = None;
        size_t Last = None;
        bool Empty() const { return First == None; }
    };
    const QList<QStringView> base = ItemViews(original);
    std::vector<TItem> items;
    items.reserve(base.size());
    QHash<TFoldedName, THolders> byName;
    byName.reserve(base.size());
    const auto chain = [&items](THolders& holders, size_t index) {
        if (holders.Empty())
            holders.First = index;
        else
            items[holders.Last].Next = index;
        holders.Last = index;
    };
    for (QStringView item : base) {
        items.push_back({item, QStringView(), QStringView(), false, true, None});
        const qsizetype eq = IndexOf(item, u'=');
        if (eq >= 0)
            chain(byName[TFoldedName{item.left(eq)}], items.size() - 1);
    }

    const QList<QStringView> over = ItemViews(overlay);
    // The value of the first overlay item of a name counts for every item of
    // that name.
    QHash<TFoldedName, QStringView> firstValue;
    firstValue.reserve(over.size());
    for (auto it = over.crbegin(); it != over.crend(); ++it) {
        // Last to first: the first item of a name writes last.
        const qsizetype eq = IndexOf(*it, u'=');
        if (eq >= 0)
            firstValue.insert(TFoldedName{it->left(eq)}, it->mid(eq + 1));
    }
    for (QStringView item : over) {
        const qsizetype eq = IndexOf(item, u'=');
        if (eq < 0)
            continue;
        const QStringView name = item.left(eq);
        const QStringView value = firstValue.value(TFoldedName{name});
        THolders& holders = byName[TFoldedName{name}];
        if (!value.isEmpty()) {
            if (!holders.Empty()) {
                TItem& target = items[holders.First];
                target.WrittenName = name;
                target.WrittenValue = value;
                target.IsWritten = true;
            } else {
                items.push_back({QStringView(), name, value, true, true, None});
                chain(holders, items.size() - 1);
            }
        } else if (!holders.Empty()) {
            items[holders.First].Kept = false;
            holders.First = items[holders.First].Next;
        }
    }

    QString result;
    result.reserve(original.size() + overlay.size());
    bool first = true;
    for (const TItem& item : items) {
        if (!item.Kept)
            continue;
        if (!first)
            result += QLatin1Char(';');
        first = false;
        if (item.IsWritten) {
            result += item.WrittenName;
            result += QLatin1Char('=');
            result += item.WrittenValue;
        } else {
            result += item.Original;
        }
    }
    return result;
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
    if (s.connStr.size() > kVhMaxConnectionStringLength)
        throw EVarnholtIniError(
            QStringLiteral("The database connection information in %1 (DataProvider.ConnStr) "
                           "is longer than %2 characters.")
                .arg(fileName)
                .arg(kVhMaxConnectionStringLength));
    return s;
}

void TVarnholtIni::ApplySettings(const TSettings& s) {
    FHelpFilePath = s.helpFilePath;
    FLogFilePath = s.logFilePath;
    FPagingEnabled = s.pagingEnabled;
    FServerKey = s.serverKey;
    FLibPathUnexpanded = s.libPathUnexpanded;
    FConnStr = s.connStr;
    FConnStrFromFile = true;
}

QString TVarnholtIni::ReadString(const QString& section, const QString& key,
                                 const QString& defaultValue) const {
    return FIni.ReadString(section, key, defaultValue);
}

bool TVarnholtIni::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    return FIni.ReadBool(section, key, defaultValue);
}

int TVarnholtIni::LockTimeout() const {
    const qint64 value = FIni.ReadInteger(QStringLiteral("DataProvider"), QStringLiteral("LockTimeout"),
                                          kVhDefaultLockTimeoutMs);
    if (value < 0)
        return -1;
    return int(std::min<qint64>(value, std::numeric_limits<int>::max()));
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
