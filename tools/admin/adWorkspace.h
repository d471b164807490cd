#pragma once
// Workspaces: the configuration and the data of one installation.
//
//   <workspace>/
//     Varnholt.Cfg/Varnholt.ini     configuration file (mode 0600)
//     Varnholt.App/FI/              the installed program (install-program);
//                                   ZeltoMCT.ini for a mobile workstation
//     data/<NAME>.db                SQLite: one file per suite database
//     data/REGISTRY.db              SQLite: the connection registry
//     help/ log/ lib/               help files, log folder, report libraries
//
// The program finds the configuration from its own location: a program in
// <workspace>/Varnholt.App/FI/ uses <workspace>/Varnholt.Cfg/Varnholt.ini.
// Varnholt.ini names the database of the connection registry (ConnectLib),
// with one row per program name.  On SQLite that is a small database of its
// own: the program reads the registry on a new connection before every
// connect, and opening a database reads its whole table catalogue, which for
// the CFG database would cost more than the read itself.  On PostgreSQL it is
// the CFG database.
//
// On PostgreSQL the suite databases are schemas of one existing database.
// The registry rows never carry a password: PostgreSQL users keep theirs in
// ~/.pgpass, which the client library reads.  Varnholt.ini carries one only
// when the administrator's connection string had one (the file is 0600).
//
// Every path is absolute; nothing depends on the current folder.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TVhConnection;

using TAdLogFunction = std::function<void(const QString& line)>;

struct TAdWorkspaceOptions {
    bool demo = false;   // load the demo data
    bool mobile = false; // also make the workstation a mobile one (ZeltoMCT.ini, CFGMobile row)
    bool force = false;  // replace an existing workspace (its databases are emptied)
    // Connection string of an existing PostgreSQL database that receives the
    // suite databases as schemas; empty: SQLite files in the workspace.
    QString postgres;
    // Mobile workstation: agency abbreviation of the unit; empty: the demo agency.
    QString agencyAbbrev;
};

class TAdWorkspace {
public:
    // `folder` must be an absolute path; raises Exception otherwise, or when
    // it holds characters that a connection string or a configuration file
    // cannot carry (';', line breaks).
    explicit TAdWorkspace(const QString& folder);

    QString Folder() const { return FFolder; }
    QString ConfigFolder() const;  // <ws>/Varnholt.Cfg
    QString IniPath() const;       // <ws>/Varnholt.Cfg/Varnholt.ini
    QString ProgramFolder() const; // <ws>/Varnholt.App/FI
    QString MobileIniPath() const; // <ws>/Varnholt.App/FI/ZeltoMCT.ini
    QString DataFolder() const;    // <ws>/data
    QString HelpFolder() const;    // <ws>/help/ (with the trailing separator the program expects)
    QString LogFolder() const;     // <ws>/log/
    QString LibFolder() const;     // <ws>/lib

    // True when the folder holds a workspace (its Varnholt.ini).
    bool Exists() const;

    // Creates the workspace: folders, databases with their tables, registry
    // rows, configuration files and, when asked, demo data.  Refuses to
    // replace an existing workspace unless options.force.  Progress lines
    // (never a secret) go to `log`.  Raises Exception on failure; a failed
    // SQLite workspace leaves no database file behind.
    void Create(const TAdWorkspaceOptions& options, const TAdLogFunction& log = {});

    // Brings every suite database of an existing workspace to the current
    // schema version (creating databases the workspace does not have yet).
    void Upgrade(const TAdLogFunction& log = {}) const;

    // Copies a program into ProgramFolder(), replacing an older copy
    // atomically; returns the installed path.
    QString InstallProgram(const QString& binary) const;
    // Copies the help folder that sits beside the built program (help/) into
    // the program folder; nothing when the build has none.
    void InstallHelp(const QString& sourceProgramFolder) const;

    // The base connection string of the workspace: [DataProvider] ConnStr of
    // its Varnholt.ini (may hold a password; never show it).
    QString BaseConnectionString() const;
    // The connection string of a suite database, derived from the base
    // string (as the registry holds it: without a password).
    QString ConnectionString(const QString& database) const;
    // Opens a suite database with the base string's credentials.
    std::unique_ptr<TVhConnection> Connect(const QString& database) const;

    // Brings the planner's statistics of suite databases up to date after a
    // load (ANALYZE), so that searches on the grown tables choose their plans
    // by them; SQLite keeps none until asked.  Nothing on a back end that
    // keeps its own.  `base` names any suite database of the workspace.
    // Returns true when statistics were gathered.
    static bool GatherStatistics(const QString& base, const QStringList& databases);

    // The suite databases (upper case).
    static QStringList SuiteDatabases();
    // SQLite: the name of the registry's own database file (<name>.db).
    static QString SqliteRegistryName();
    // The program names of the registry and the database each one uses.
    static QList<QPair<QString, QString>> RegistryPrograms();
    // The connection string of one suite database derived from a base string
    // naming another (SQLite: the file <NAME>.db beside the base's file;
    // PostgreSQL: Initial Catalog=<NAME>).  Without `keepPassword` every
    // Password/Pwd item is left out.
    static QString DeriveConnectionString(const QString& base, const QString& database, bool keepPassword);

private:
    // PostgreSQL: refuses a database that holds suite tables already, or
    // (force) drops their schemas.
    void PreparePostgres(const QString& base, bool force) const;
    void CreateDatabases(const QString& base, const TAdLogFunction& log, QStringList& createdFiles) const;
    void CreateSqliteRegistry(const QString& base, const TAdLogFunction& log,
                              QStringList& createdFiles) const;
    void WriteRegistry(const QString& base) const;
    void WriteMobileSetup(const QString& base, const TAdWorkspaceOptions& options) const;
    void WriteIniFiles(const QString& base, const TAdWorkspaceOptions& options) const;
    QString FFolder;
};
