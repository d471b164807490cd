/*
 * Creates, upgrades and installs into a workspace folder: a configuration folder with the office
 * configuration file, a program folder with the optional mobile one, help, log, lib and, for
 * SQLite, data folders. Every database connection is derived from one base connection string, the
 * one stored as [DataProvider] ConnStr. For SQLite each suite database is a file of its own beside
 * the base file; for PostgreSQL only Initial Catalog changes. Create checks its options, clears
 * PostgreSQL schemas when forced, makes folders and databases, writes the connection registry, can
 * load the demo, and writes the configuration files last. Upgrade and InstallProgram work on a
 * workspace that already exists.
 */
#include "adWorkspace.h"

#include "adDemoData.h"
#include "adIniFile.h"
#include "config/utMemIniFile.h"
#include "core/utClock.h"
#include "core/utErrors.h"
#include "core/utUniqueKey.h"
#include "db/VhBackend.h"
#include "db/VhSchema.h"
#include "db/VhTransaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace {

// Owner-only (0700) for the configuration and data folders, 0600 for configuration files, 0755 for
// installed programs.
const QFileDevice::Permissions PrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
const QFileDevice::Permissions PrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QFileDevice::Permissions ProgramFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// Keys that DeriveConnectionString drops when keepPassword is false; the match ignores case.
bool IsSecretName(const QString& name) {
    return name.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("Pwd"), Qt::CaseInsensitive) == 0;
}

// An empty permissions set leaves the mode as mkpath made it; mkpath also succeeds on an existing
// folder, so a given mode is applied to that folder too.
void MakeFolder(const QString& path, QFileDevice::Permissions permissions = {}) {
    if (!QDir().mkpath(path))
        throw Exception(QStringLiteral("Cannot create the folder %1.").arg(path));
    if (permissions && !QFile::setPermissions(path, permissions))
        throw Exception(QStringLiteral("Cannot set the permissions of the folder %1.").arg(path));
}

// Removes the database file together with SQLite's -wal, -shm and -journal companions; missing
// files are ignored, so the same call serves before creating and when undoing a failed create.
void RemoveSqliteFile(const QString& file) {
    for (const QString& suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(file + suffix);
}

// The name of the account that runs this program, when it can be a key of a
// configuration file.
QString AccountName() {
    const passwd* pw = getpwuid(geteuid());
    if (!pw || !pw->pw_name)
        return QString();
    const QString name = QString::fromLocal8Bit(pw->pw_name);
    // The pattern lets only names through that can stand as a key on their own line: no '=',
    // brackets, blanks or line breaks, and at most 30 characters.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]{1,30}$"));
    return plain.match(name).hasMatch() ? name : QString();
}

void Log(const TAdLogFunction& log, const QString& line) {
    if (log)
        log(line);
}

} // namespace

// ';' is refused because the folder ends up inside ';'-separated connection strings, as in Data
// Source=<folder>/data/CFG.db.
TAdWorkspace::TAdWorkspace(const QString& folder) {
    if (folder.trimmed().isEmpty() || !QDir::isAbsolutePath(folder))
        throw Exception(QStringLiteral("The workspace folder must be given as an absolute path."));
    for (QChar c : folder)
        if (c == u';' || c.category() == QChar::Other_Control)
            throw Exception(
                QStringLiteral("The workspace folder must not contain ';' or control characters."));
    // cleanPath drops a trailing '/' and '.' segments, so "/srv/ws/" becomes "/srv/ws" and every
    // folder below gets exactly one separator; the blank test runs on the cleaned path.
    FFolder = QDir::cleanPath(folder);
    if (FFolder != FFolder.trimmed())
        throw Exception(QStringLiteral("The workspace folder must not begin or end with a blank."));
}

QString TAdWorkspace::ConfigFolder() const {
    return FFolder + QStringLiteral("/Varnholt.Cfg");
}
QString TAdWorkspace::IniPath() const {
    return ConfigFolder() + QStringLiteral("/Varnholt.ini");
}
QString TAdWorkspace::ProgramFolder() const {
    return FFolder + QStringLiteral("/Varnholt.App/FI");
}
QString TAdWorkspace::MobileIniPath() const {
    return ProgramFolder() + QStringLiteral("/ZeltoMCT.ini");
}
QString TAdWorkspace::DataFolder() const {
    return FFolder + QStringLiteral("/data");
}
// The help and log folders end in '/' in the form stored in ConnectLib and in the configuration
// file.
QString TAdWorkspace::HelpFolder() const {
    return FFolder + QStringLiteral("/help/");
}
QString TAdWorkspace::LogFolder() const {
    return FFolder + QStringLiteral("/log/");
}
QString TAdWorkspace::LibFolder() const {
    return FFolder + QStringLiteral("/lib");
}

bool TAdWorkspace::Exists() const {
    return QFileInfo::exists(IniPath()) || QFileInfo::exists(MobileIniPath());
}

QStringList TAdWorkspace::SuiteDatabases() {
    return TVhSchema::Instance().Databases();
}

// Each suite database maps to itself, then three alias names are added; Create logs the size of
// this list.
QList<QPair<QString, QString>> TAdWorkspace::RegistryPrograms() {
    QList<QPair<QString, QString>> programs;
    for (const QString& db : SuiteDatabases())
        programs.append({db, db});
    // Names some parts of the program use for the same databases.
    programs.append({QStringLiteral("Cfg"), QStringLiteral("CFG")});
    programs.append({QStringLiteral("EmpMast"), QStringLiteral("EMPMAST")});
    programs.append({QStringLiteral("UserAccess"), QStringLiteral("EMPMAST")});
    return programs;
}

// For SQLite only the folder of the base file is kept: base "Data Source=/ws/data/REGISTRY.db"
// with "cfg" gives "Provider=SQLite;Data Source=/ws/data/CFG.db", dropping every other key.
// Otherwise the items are copied in order without Initial Catalog (and without Password or Pwd
// unless keepPassword), and "Initial Catalog=CFG" is appended.
QString TAdWorkspace::DeriveConnectionString(const QString& base, const QString& database,
                                             bool keepPassword) {
    const QString name = database.trimmed().toUpper();
    const TVhConnectionString cs(base);
    if (BackendFromConnectionString(base) == TVhBackend::SQLite) {
        const QString file = cs.FirstValue({"Data Source", "Database"});
        if (file.isEmpty())
            throw Exception(
                QStringLiteral("The SQLite connection string names no database file (Data Source)."));
        return QStringLiteral("Provider=SQLite;Data Source=%1/%2.db")
            .arg(QFileInfo(file).absolutePath(), name);
    }
    QStringList items;
    for (const auto& item : cs.Items()) {
        if (item.first.compare(QLatin1String("Initial Catalog"), Qt::CaseInsensitive) == 0)
            continue;
        if (!keepPassword && IsSecretName(item.first))
            continue;
        items << item.first + QLatin1Char('=') + item.second;
    }
    items << QStringLiteral("Initial Catalog=") + name;
    return items.join(QLatin1Char(';'));
}

QString TAdWorkspace::BaseConnectionString() const {
    if (!QFileInfo::exists(IniPath()))
        throw Exception(QStringLiteral("%1 is not a workspace: %2 does not exist.").arg(FFolder, IniPath()));
    const TVhMemIniFile ini = TVhMemIniFile::FromFile(IniPath());
    if (!ini.Loaded())
        throw Exception(QStringLiteral("Cannot read %1.").arg(IniPath()));
    const QString base = ini.ReadString(QStringLiteral("DataProvider"), QStringLiteral("ConnStr"));
    if (base.trimmed().isEmpty())
        throw Exception(QStringLiteral("%1 names no database ([DataProvider] ConnStr).").arg(IniPath()));
    return base;
}

QString TAdWorkspace::ConnectionString(const QString& database) const {
    return DeriveConnectionString(BaseConnectionString(), database, false);
}

std::unique_ptr<TVhConnection> TAdWorkspace::Connect(const QString& database) const {
    return TVhConnection::Open(DeriveConnectionString(BaseConnectionString(), database, true));
}

// --- creating -------------------------------------------------------------------

void TAdWorkspace::Create(const TAdWorkspaceOptions& options, const TAdLogFunction& log) {
    // With force, an existing workspace is built over; its configuration files are overwritten at
    // the end.
    if (Exists() && !options.force)
        throw Exception(
            QStringLiteral("%1 already holds a workspace. Use --force to replace it.").arg(FFolder));

    QString base;
    if (options.postgres.trimmed().isEmpty()) {
        // The SQLite base names the registry file, which is not a suite database; the suite
        // databases are derived beside it in the data folder.
        base = QStringLiteral("Provider=SQLite;Data Source=%1/%2.db").arg(DataFolder(), SqliteRegistryName());
        // Database files are checked as well, since the data folder can hold them without a
        // configuration file.
        if (!options.force) {
            for (const QString& db : SuiteDatabases() + QStringList{SqliteRegistryName()})
                if (QFileInfo::exists(QStringLiteral("%1/%2.db").arg(DataFolder(), db)))
                    throw Exception(
                        QStringLiteral("%1 already holds the database file %2.db. Use --force to replace it.")
                            .arg(DataFolder(), db));
        }
    } else {
        if (options.postgres.contains(QLatin1Char('\n')) || options.postgres.contains(QLatin1Char('\r')))
            throw Exception(QStringLiteral("The PostgreSQL connection string must be one line."));
        if (BackendFromConnectionString(options.postgres) != TVhBackend::PostgreSQL)
            throw Exception(
                QStringLiteral("--postgres needs a PostgreSQL connection string (Provider=PostgreSQL;...)."));
        if (TVhConnectionString(options.postgres).Value(QStringLiteral("Database")).trimmed().isEmpty())
            throw Exception(QStringLiteral("The PostgreSQL connection string names no Database."));
        // The PostgreSQL base is the CFG catalog derived from the given string with the password
        // kept, so the stored ConnStr can connect as it is.
        base = DeriveConnectionString(options.postgres, QStringLiteral("CFG"), true);
    }

    QString agency = options.agencyAbbrev.trimmed().toUpper();
    if (agency.isEmpty())
        agency = DemoAgencyAbbrev();
    static const QRegularExpression agencyPattern(QStringLiteral("^[A-Z]{1,4}$"));
    // The abbreviation pattern is enforced only for a mobile workspace; an office workspace takes
    // any abbreviation.
    if (options.mobile && !agencyPattern.match(agency).hasMatch())
        throw Exception(QStringLiteral("The agency abbreviation must be one to four letters."));

    // A PostgreSQL database that cannot be reached, or holds a workspace
    // already, stops here, before anything is made.
    if (!options.postgres.trimmed().isEmpty())
        PreparePostgres(base, options.force);

    // Folders are made only after every check above, and only the configuration and data folders
    // get restricted permissions.
    MakeFolder(FFolder);
    MakeFolder(ConfigFolder(), PrivateFolder);
    MakeFolder(ProgramFolder());
    MakeFolder(HelpFolder());
    MakeFolder(LogFolder());
    MakeFolder(LibFolder());
    if (options.postgres.trimmed().isEmpty())
        MakeFolder(DataFolder(), PrivateFolder);

    QStringList createdFiles;
    // createdFiles grows as SQLite files are made, so a failure at any later step, including the
    // demo load or writing the configuration files, removes them; folders and PostgreSQL schemas
    // are not undone.
    try {
        CreateDatabases(base, log, createdFiles);
        if (BackendFromConnectionString(base) == TVhBackend::SQLite)
            CreateSqliteRegistry(base, log, createdFiles);
        WriteRegistry(base);
        Log(log, QStringLiteral("Connection registry: %1 program names").arg(RegistryPrograms().size()));
        if (options.demo) {
            TAdDemoEnvironment env;
            // The demo loader opens each database by name through this lambda, with the password
            // kept.
            env.connectionString = [&](const QString& db) { return DeriveConnectionString(base, db, true); };
            env.today = Clock().Today();
            env.printPassword = [&](const QString& line) { Log(log, QStringLiteral("Password of ") + line); };
            const TAdDemoSummary demo = LoadDemoData(env);
            for (const QString& line : demo.lines)
                Log(log, line);
            if (GatherStatistics(base, SuiteDatabases()))
                Log(log, QStringLiteral("Statistics of the databases gathered (ANALYZE)"));
        }
        // The normalised abbreviation, upper case or the demo default, is the one that goes to
        // CFGMobile and to the mobile configuration file.
        TAdWorkspaceOptions effective = options;
        effective.agencyAbbrev = agency;
        if (options.mobile)
            WriteMobileSetup(base, effective);
        WriteIniFiles(base, effective);
    } catch (...) {
        for (const QString& file : createdFiles)
            RemoveSqliteFile(file);
        throw;
    }
    Log(log, QStringLiteral("Configuration file: %1").arg(IniPath()));
    if (options.mobile)
        Log(log, QStringLiteral("Mobile configuration file: %1").arg(MobileIniPath()));
}

// Returns false for a backend on which ANALYZE is not run, true when at least one database was
// analysed.
bool TAdWorkspace::GatherStatistics(const QString& base, const QStringList& databases) {
    const TVhBackend backend = BackendFromConnectionString(base);
    if (backend != TVhBackend::SQLite && backend != TVhBackend::PostgreSQL)
        return false;
    for (const QString& db : databases) {
        auto c = TVhConnection::Open(DeriveConnectionString(base, db, true));
        c->ExecNative(QStringLiteral("ANALYZE"));
        // One PostgreSQL database holds every suite database (as a schema).
        if (backend == TVhBackend::PostgreSQL)
            break;
    }
    return !databases.isEmpty();
}

// Schemas are looked at one by one: an empty one is skipped, and the first non-empty one throws
// without force or is dropped with its tables when forced.
void TAdWorkspace::PreparePostgres(const QString& base, bool force) const {
    auto cfg = TVhConnection::Open(base);
    cfg->ExecNative(QStringLiteral("SET client_min_messages TO warning")); // no notice per dropped table
    for (const QString& db : SuiteDatabases()) {
        const QString schemaName = PostgresSchemaName(db);
        QSqlQuery q(cfg->Database());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ?"));
        q.addBindValue(schemaName);
        if (!q.exec() || !q.next())
            throw EDatabaseError(QStringLiteral("Cannot look at the PostgreSQL schema %1.").arg(schemaName));
        if (q.value(0).toInt() == 0)
            continue;
        if (!force)
            throw Exception(
                QStringLiteral("The PostgreSQL database already holds the %1 database (schema %2). "
                               "Use --force to replace it.")
                    .arg(db, schemaName));
        cfg->ExecNative(QStringLiteral("DROP SCHEMA %1 CASCADE")
                            .arg(TVhSchema::QuoteName(TVhBackend::PostgreSQL, schemaName)));
    }
}

// The SQLite file is recorded before the connection is opened, so even a create that fails halfway
// is removed by Create's handler.
void TAdWorkspace::CreateDatabases(const QString& base, const TAdLogFunction& log,
                                   QStringList& createdFiles) const {
    const TVhSchema& schema = TVhSchema::Instance();
    const bool sqlite = BackendFromConnectionString(base) == TVhBackend::SQLite;
    for (const QString& db : SuiteDatabases()) {
        const QString connStr = DeriveConnectionString(base, db, true);
        if (sqlite) {
            const QString file = TVhConnectionString(connStr).Value(QStringLiteral("Data Source"));
            RemoveSqliteFile(file); // only reached for a new workspace or with --force
            createdFiles << file;
        }
        auto connection = TVhConnection::Open(connStr, -1, sqlite);
        schema.CreateOrUpgrade(*connection, db);
        Log(log, QStringLiteral("Database %1: schema version %2 (%3)")
                     .arg(db)
                     .arg(schema.Version())
                     .arg(sqlite ? QStringLiteral("%1/%2.db").arg(DataFolder(), db)
                                 : QStringLiteral("PostgreSQL schema %1").arg(PostgresSchemaName(db))));
    }
}

QString TAdWorkspace::SqliteRegistryName() {
    return QStringLiteral("REGISTRY");
}

namespace {
// The registry table as the schema defines it, or the columns it lacks.
void EnsureRegistryTable(TVhConnection& connection) {
    // Only missing columns are added, so a registry made by an older schema keeps its rows.
    const TVhSchema& schema = TVhSchema::Instance();
    TVhSchemaUpgrade up(schema, connection, QStringLiteral("CFG"));
    const QString table = QStringLiteral("ConnectLib");
    if (!up.TableExists(table)) {
        up.CreateTable(table);
        return;
    }
    for (const TVhColumnDef& column : schema.Table(QStringLiteral("CFG"), table)->columns)
        if (!up.ColumnExists(table, column.name))
            up.AddColumn(table, column.name);
}
} // namespace

void TAdWorkspace::CreateSqliteRegistry(const QString& base, const TAdLogFunction& log,
                                        QStringList& createdFiles) const {
    const QString file = TVhConnectionString(base).Value(QStringLiteral("Data Source"));
    RemoveSqliteFile(file); // only reached for a new workspace or with --force
    createdFiles << file;
    // Only read by the programs, each read on a connection of its own: left
    // in rollback mode (as a new file is), a read makes and removes no -wal
    // and -shm files.
    auto connection = TVhConnection::Open(base, -1, true, {}, TVhSqliteJournal::AsStored);
    EnsureRegistryTable(*connection);
    Log(log, QStringLiteral("Connection registry database: %1").arg(file));
}

// One transaction, so a failing insert leaves no partial set of rows; the stored connection
// strings carry no password.
void TAdWorkspace::WriteRegistry(const QString& base) const {
    auto cfg = TVhConnection::Open(base, -1, false, {}, TVhSqliteJournal::AsStored);
    TVhTransaction transaction(*cfg);
    for (const auto& [program, db] : RegistryPrograms()) {
        cfg->Exec(
            QStringLiteral("INSERT INTO ConnectLib (ProgramID, ConnString, HelpFile, LogFile, UseInitial, "
                           "UNIQUEKEY) VALUES (:ProgramID, :ConnString, :HelpFile, :LogFile, :UseInitial, "
                           ":UniqueKey)"),
            {{QStringLiteral("ProgramID"), program},
             {QStringLiteral("ConnString"), DeriveConnectionString(base, db, false)},
             {QStringLiteral("HelpFile"), HelpFolder()},
             {QStringLiteral("LogFile"), LogFolder()},
             {QStringLiteral("UseInitial"), false},
             {QStringLiteral("UniqueKey"), NewUniqueKey()}});
    }
    transaction.Commit();
}

// CFGMobile is cleared first so that a forced run leaves a single row; the agency name is filled
// only when the abbreviation is the demo agency's.
void TAdWorkspace::WriteMobileSetup(const QString& base, const TAdWorkspaceOptions& options) const {
    auto mobile = TVhConnection::Open(DeriveConnectionString(base, QStringLiteral("MOBILE"), true));
    const bool demoAgency = options.agencyAbbrev == DemoAgencyAbbrev();
    const QVariant none(QMetaType::fromType<QString>());
    // The unit's user name and call number are the demo officer's in a demo
    // workspace; otherwise the program asks for them to be filled in.
    mobile->Exec(QStringLiteral("DELETE FROM CFGMobile"));
    mobile->Exec(QStringLiteral(
                     "INSERT INTO CFGMobile (USERNAME, AGENCYNAME, AGENCYABBREV, AREA, SUB1, SUB2, SUB3, "
                     "CALLNO, UNIQUEKEY) VALUES (:UserName, :AgencyName, :AgencyAbbrev, :Area, :Sub1, :Sub2, "
                     ":Sub3, :CallNo, :UniqueKey)"),
                 {{QStringLiteral("UserName"), options.demo ? QVariant(QStringLiteral("MHARLAN")) : none},
                  {QStringLiteral("AgencyName"), demoAgency ? QVariant(DemoAgencyName()) : none},
                  {QStringLiteral("AgencyAbbrev"), options.agencyAbbrev},
                  {QStringLiteral("Area"), QStringLiteral("ZONE")},
                  {QStringLiteral("Sub1"), QStringLiteral("DISTRICT")},
                  {QStringLiteral("Sub2"), QStringLiteral("GRID")},
                  {QStringLiteral("Sub3"), QStringLiteral("SUB3")},
                  {QStringLiteral("CallNo"), options.demo ? QVariant(QStringLiteral("101")) : none},
                  {QStringLiteral("UniqueKey"), NewUniqueKey()}});
}

// The office file is assembled first; the mobile file is a copy of it with mode and agency added,
// so both hold the same base connection string and paths.
void TAdWorkspace::WriteIniFiles(const QString& base, const TAdWorkspaceOptions& options) const {
    TAdIniFile ini;
    ini.Set(QStringLiteral("DataProvider"), QStringLiteral("ConnStr"), base);
    ini.Set(QStringLiteral("Paths"), QStringLiteral("HelpPath"), HelpFolder());
    ini.Set(QStringLiteral("Paths"), QStringLiteral("LogPath"), LogFolder());
    ini.Set(QStringLiteral("Paths"), QStringLiteral("LibPath"), LibFolder());
    ini.Set(QStringLiteral("Paging"), QStringLiteral("Enabled"), QStringLiteral("0"));
    ini.Set(QStringLiteral("Server"), QStringLiteral("ServerKey"), QString());
    ini.Set(QStringLiteral("UserAccess"), QStringLiteral("AllowAllAgencyAccess"), QStringLiteral("1"));
    ini.Set(QStringLiteral("UserAccess"), QStringLiteral("UseWindowsAuthentication"), QStringLiteral("0"));
    ini.Set(QStringLiteral("UserAccess"), QStringLiteral("PermissionCaching"), QStringLiteral("1"));
    // Demo settings come after the defaults, so Set lets them replace a default with the same key.
    if (options.demo)
        for (const TAdIniSetting& s : DemoIniSettings())
            ini.Set(s.section, s.key, s.value);

    if (options.mobile) {
        TAdIniFile mobile = ini;
        mobile.Set(QStringLiteral("Mode"), QStringLiteral("RemoteRpt"), QStringLiteral("1"));
        mobile.Set(QStringLiteral("USER_DATA"), QStringLiteral("Agency"), options.agencyAbbrev);
        // The demo officer's personnel number for the account that made the
        // workspace, so the program can be started without a command line.
        const QString account = AccountName();
        // An account named Agency is skipped because that key already holds the abbreviation in
        // [USER_DATA]; an account "ops" would get ops=1001.
        if (options.demo && !account.isEmpty() &&
            account.compare(QLatin1String("Agency"), Qt::CaseInsensitive) != 0)
            mobile.Set(QStringLiteral("USER_DATA"), account, QStringLiteral("1001"));
        mobile.Save(MobileIniPath(), PrivateFile);
    } else if (QFileInfo::exists(MobileIniPath())) {
        // A replaced mobile workspace becomes an office one.
        if (!QFile::remove(MobileIniPath()))
            throw Exception(QStringLiteral("Cannot remove %1.").arg(MobileIniPath()));
    }
    // The office file is written last, after the mobile file.
    ini.Save(IniPath(), PrivateFile);
}

// --- upgrading ------------------------------------------------------------------

void TAdWorkspace::Upgrade(const TAdLogFunction& log) const {
    const QString base = BaseConnectionString();
    const bool sqlite = BackendFromConnectionString(base) == TVhBackend::SQLite;
    const TVhSchema& schema = TVhSchema::Instance();
    if (sqlite) {
        // A registry database of its own (workspaces made since it was
        // introduced) gets the registry table's new columns.
        const QString file = TVhConnectionString(base).Value(QStringLiteral("Data Source"));
        // Only a base file named REGISTRY gets the separate registry step; a base naming any other
        // file skips it.
        if (QFileInfo(file).completeBaseName().compare(SqliteRegistryName(), Qt::CaseInsensitive) == 0) {
            auto connection = TVhConnection::Open(base, -1, false, {}, TVhSqliteJournal::AsStored);
            EnsureRegistryTable(*connection);
        }
    }
    for (const QString& db : SuiteDatabases()) {
        auto connection = TVhConnection::Open(DeriveConnectionString(base, db, true), -1, sqlite);
        // The version is read before the upgrade so the log can tell an upgrade from a run with
        // nothing to do.
        const int before = schema.DatabaseVersion(*connection, db);
        schema.CreateOrUpgrade(*connection, db);
        if (before == schema.Version())
            Log(log, QStringLiteral("Database %1: schema version %2, nothing to do").arg(db).arg(before));
        else
            Log(log, QStringLiteral("Database %1: schema version %2 -> %3")
                         .arg(db)
                         .arg(before)
                         .arg(schema.Version()));
    }
}

// --- installing -----------------------------------------------------------------

QString TAdWorkspace::InstallProgram(const QString& binary) const {
    if (!Exists())
        throw Exception(QStringLiteral("%1 is not a workspace (no %2).").arg(FFolder, IniPath()));
    const QFileInfo source(binary);
    if (!source.isFile())
        throw Exception(QStringLiteral("The program %1 does not exist.").arg(binary));
    MakeFolder(ProgramFolder());
    const QString target = ProgramFolder() + QLatin1Char('/') + source.fileName();
    // Installing the already installed file returns at once; canonicalFilePath is empty for a
    // missing target, so a first install never takes this path.
    if (QFileInfo(target).canonicalFilePath() == source.canonicalFilePath())
        return target;
    // Copy beside the target under a temporary name, then rename it over the
    // old copy: a running program keeps its file, a new start gets the new one.
    const QString temporary = QStringLiteral("%1/.%2.install-%3")
                                  .arg(ProgramFolder(), source.fileName())
                                  .arg(QCoreApplication::applicationPid());
    // The temporary name holds the process id and a leading dot, and a leftover of the same name
    // is removed before copying.
    QFile::remove(temporary);
    if (!QFile::copy(source.absoluteFilePath(), temporary))
        throw Exception(
            QStringLiteral("Cannot copy %1 to %2.").arg(source.absoluteFilePath(), ProgramFolder()));
    std::error_code error;
    if (!QFile::setPermissions(temporary, ProgramFile)) {
        QFile::remove(temporary);
        throw Exception(QStringLiteral("Cannot set the permissions of %1.").arg(temporary));
    }
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(),
                            QFile::encodeName(target).toStdString(), error);
    if (error) {
        QFile::remove(temporary);
        throw Exception(
            QStringLiteral("Cannot install %1: %2").arg(target, QString::fromStdString(error.message())));
    }
    // The help is copied only after the program is in place, so a help failure throws with the new
    // program already installed.
    InstallHelp(source.absolutePath());
    return target;
}

// The user's guide travels with the program: the build puts it into help/
// beside the program, and the installed program looks for it beside itself.
void TAdWorkspace::InstallHelp(const QString& sourceProgramFolder) const {
    // No help folder beside the source leaves the installed help as it is.
    const QString from = sourceProgramFolder + QStringLiteral("/help");
    if (!QFileInfo(from).isDir())
        return;
    const QString to = ProgramFolder() + QStringLiteral("/help");
    std::error_code error;
    // The old help is removed first so that files missing from the new help do not remain.
    std::filesystem::remove_all(QFile::encodeName(to).toStdString(), error);
    std::filesystem::copy(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(),
                          std::filesystem::copy_options::recursive, error);
    if (error)
        throw Exception(QStringLiteral("Cannot copy the help from %1 to %2: %3")
                            .arg(from, to, QString::fromStdString(error.message())));
}
