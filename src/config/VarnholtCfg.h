#pragma once
// The workstation configuration file.
//
// Every workstation has one configuration file in INI syntax.  An office
// workstation uses the suite-wide "Varnholt.ini" in a "Varnholt.Cfg" folder
// shared by the programs of the suite; a mobile workstation has "ZeltoMCT.ini"
// beside the program instead, and the presence of that file is what puts the
// program into mobile mode.  TVarnholtIni finds the file, reads its settings
// and builds the base database connection string.
//
// Finding the file (FindVarnholtIni):
//   1. "ZeltoMCT.ini" in the program's own folder, when it exists.
//   2. The shared folder next to a "Varnholt.App" folder: a program in
//      /srv/x/Varnholt.App/FI/ uses /srv/x/Varnholt.Cfg/Varnholt.ini.  The
//      marker compares without regard to case and '\' counts as a separator.
//      Without the marker the candidate is <program folder>/Varnholt.Cfg/
//      Varnholt.ini.  The current directory is never searched.
//   3. "Varnholt.ini" in each folder of a fixed list of absolute folders, in
//      order (ConfigFolders(): /Varnholt.Cfg/, /etc/Varnholt.Cfg/,
//      /opt/Varnholt.Cfg/), standing for the drive scan of the suite's other
//      platforms.
//
// A component created in code reads its file in the constructor.  One whose
// properties are set by its owner first is created with
// TVhIniLoading::Deferred; the owner then sets the properties and calls
// Loaded(), which does the same work.  Until then the property setters only
// record their values.

#include "config/VhLoginCredentials.h"
#include "config/utMemIniFile.h"

#include <QObject>
#include <QString>
#include <QStringList>

enum class TVhIniLoading { Now, Deferred };

// The longest connection string the program takes, in characters: 64 Ki
// (65,536).  It holds for the configuration file's [DataProvider] ConnStr,
// the connection-string overlay and every connection string of the
// connection registry; a longer one is refused with a message that names
// where it came from.  Real strings are a few hundred characters; the bound
// keeps a damaged file or registry row from growing every copy, parse and
// message made of it (the parse itself is linear).
inline constexpr qsizetype kVhMaxConnectionStringLength = 65536;

// The lock wait, in milliseconds, of the connections the program makes from
// its configuration (TVhSQLDatabase with the default DefaultLockTimeout of
// -1), unless the file's [DataProvider] LockTimeout gives another: a number
// of milliseconds, or a negative number to wait indefinitely.  Nothing the
// program does on its window's thread waits for a database lock without end
// unless that setting asks for it.
inline constexpr int kVhDefaultLockTimeoutMs = 10000;

class TVarnholtIni : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool OverrideIniFileName READ OverrideIniFileName WRITE SetOverrideIniFileName)
    Q_PROPERTY(bool OverrideSettings READ OverrideSettings WRITE SetOverrideSettings)
    Q_PROPERTY(bool PagingEnabled READ PagingEnabled WRITE SetPagingEnabled)
    Q_PROPERTY(bool IsMobile READ IsMobile WRITE SetIsMobile)
    Q_PROPERTY(QString VarnholtIni READ VarnholtIni WRITE SetVarnholtIni)
    Q_PROPERTY(QString ConnectionString READ ConnectionString WRITE SetConnectionString)
    Q_PROPERTY(QString ConnectionStringOverlay READ ConnectionStringOverlay WRITE SetConnectionStringOverlay)
    Q_PROPERTY(QString HelpFilePath READ HelpFilePath WRITE SetHelpFilePath)
    Q_PROPERTY(QString LogFilePath READ LogFilePath WRITE SetLogFilePath)
    Q_PROPERTY(QString ServerKey READ ServerKey WRITE SetServerKey)
    Q_PROPERTY(QString LibPath READ LibPath)
    Q_PROPERTY(QString LibPathUnexpanded READ LibPathUnexpanded WRITE SetLibPathUnexpanded)

public:
    // `programPath` is the program's own executable (absolute); empty means
    // QCoreApplication::applicationFilePath().  With TVhIniLoading::Now the
    // file is found and read at once and its errors are raised from here.
    explicit TVarnholtIni(QObject* owner = nullptr, const QString& programPath = QString(),
                          TVhIniLoading loading = TVhIniLoading::Now);
    ~TVarnholtIni() override;

    // Runs the loaded step once: IsMobile, the file search and the settings,
    // each unless the owner overrides it.  Called by the constructor unless
    // loading is deferred.
    void Loaded();
    bool IsLoading() const { return FLoading; }

    // Properties.  Setters of values that come from the file raise Exception
    // unless OverrideSettings is true; a failed setter changes nothing.
    bool OverrideIniFileName() const { return FOverrideIniFileName; }
    void SetOverrideIniFileName(bool value);
    bool OverrideSettings() const { return FOverrideSettings; }
    void SetOverrideSettings(bool value);
    bool PagingEnabled() const { return FPagingEnabled; }
    void SetPagingEnabled(bool value);
    bool IsMobile() const { return FIsMobile; }
    void SetIsMobile(bool value);
    QString VarnholtIni() const { return FVarnholtIni; }
    void SetVarnholtIni(const QString& value);
    // The base connection string with ConnectionStringOverlay laid over it,
    // computed on every read.  May hold a password: never show it.
    QString ConnectionString() const;
    // Replaces the base connection string (only under OverrideSettings; not
    // longer than kVhMaxConnectionStringLength).
    void SetConnectionString(const QString& value);
    QString ConnectionStringOverlay() const { return FConnectionStringOverlay; }
    // Raises Exception for a value longer than kVhMaxConnectionStringLength.
    void SetConnectionStringOverlay(const QString& value);
    // Where ConnectionString comes from, for messages: the file and key (and
    // the overlay when there is one), never the string's values.
    QString ConnectionStringSource() const;
    // A database login the program supplies for every connection made from
    // this configuration (the registry look-up and the connections that take
    // their strings from it): handed to the driver beside the connection
    // string, never written into it.  Empty: the strings' own logins.
    const TVhLoginCredentials& LoginCredentials() const { return FLoginCredentials; }
    void SetLoginCredentials(const TVhLoginCredentials& value) { FLoginCredentials = value; }
    QString HelpFilePath() const { return FHelpFilePath; }
    void SetHelpFilePath(const QString& value);
    QString LogFilePath() const { return FLogFilePath; }
    void SetLogFilePath(const QString& value);
    QString ServerKey() const { return FServerKey; }
    void SetServerKey(const QString& value);
    QString LibPath() const;
    QString LibPathUnexpanded() const { return FLibPathUnexpanded; }
    void SetLibPathUnexpanded(const QString& value);

    // Lays the name=value items of `overlay` over those of `original`: an
    // item with a value replaces the item of that name in place (or is
    // appended), an item with an empty value removes it.  Names compare
    // without regard to case.
    static QString ApplyConnectionStringOverlay(const QString& original, const QString& overlay);

    // The file search, started from `startPath` (the program path when
    // empty).  Raises EVarnholtIniError when no file is found.
    QString FindVarnholtIni(const QString& startPath = QString()) const;
    // The shared-file candidates for a program folder, in search order
    // (step 2 and 3 of the search above).
    static QStringList SharedConfigCandidates(const QString& programFolder);

    // The fixed folders searched after the program's own candidate, each
    // with a trailing '/'.  Replaceable (tests point it at temporary folders).
    static QStringList DefaultConfigFolders();
    static QStringList ConfigFolders();
    static void SetConfigFolders(const QStringList& folders);

    QString ProgramPath() const { return FProgramPath; }
    // The folder of the program, blanks trimmed, with a trailing '/'.
    QString ProgramFolder() const;

    static QString MobileIniName() { return QStringLiteral("ZeltoMCT.ini"); }
    static QString SharedIniName() { return QStringLiteral("Varnholt.ini"); }

    // Other keys of the file, read from the copy in memory taken when the
    // file was last read.  Missing keys give the default.
    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    const TVhMemIniFile& IniFile() const { return FIni; }

    // [DataProvider] LockTimeout: milliseconds; -1 (any negative number)
    // waits indefinitely; missing or not a number: kVhDefaultLockTimeoutMs.
    int LockTimeout() const;
    bool AllowAllAgencyAccess() const;     // [UserAccess] AllowAllAgencyAccess, default true
    bool UseWindowsAuthentication() const; // [UserAccess] UseWindowsAuthentication, default false
    bool PermissionCaching() const;        // [UserAccess] PermissionCaching, default true
    bool RemoteRpt() const;                // [Mode] RemoteRpt, default true (mobile)
    QString UserDataAgency() const;        // [USER_DATA] Agency (mobile)
    // [USER_DATA] <login name>: the personnel number of that user (mobile);
    // empty when the user may not run the module.
    QString UserDataPersonnelNo(const QString& loginName) const;

private:
    struct TSettings {
        QString helpFilePath;
        QString logFilePath;
        QString serverKey;
        QString libPathUnexpanded;
        QString connStr;
        bool pagingEnabled = false;
    };
    bool MobileFileExists() const;
    // Reads the settings of a file; raises when ConnStr is missing.
    static TSettings ReadSettingsFrom(const QString& fileName, const TVhMemIniFile& ini);
    void ApplySettings(const TSettings& s);
    void RequireOverrideSettings(const char* property) const;
    static void RequireConnectionStringLength(const char* property, const QString& value);

    QString FProgramPath;
    bool FLoading = true;
    bool FOverrideIniFileName = false;
    bool FOverrideSettings = false;
    bool FPagingEnabled = false;
    bool FIsMobile = false;
    QString FVarnholtIni;
    QString FConnStr;              // base connection string, [DataProvider] ConnStr
    bool FConnStrFromFile = false; // FConnStr is the file's (not set by the owner)
    QString FConnectionStringOverlay;
    TVhLoginCredentials FLoginCredentials;
    QString FHelpFilePath;
    QString FLogFilePath;
    QString FServerKey;
    QString FLibPathUnexpanded;
    TVhMemIniFile FIni;
};
