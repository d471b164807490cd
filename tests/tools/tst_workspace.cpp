// Workspaces made by the administration library, on the selected back end:
// files and their modes, configuration keys, registry rows that open, demo
// data, mobile set-up, installing the program and replacing a workspace.
#include "admin/adDemoData.h"
#include "admin/adWorkspace.h"
#include "config/utMemIniFile.h"
#include "core/utClock.h"
#include "core/utErrors.h"
#include "db/VhConfigInfo.h"
#include "db/VhSchema.h"
#include "support/tsWorkspace.h"

#include <QRegularExpression>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Returns the permission bits, including setuid, setgid and sticky, or -1 when stat fails, so a
// missing path never matches an expected mode.
int FileMode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// The thirteen ProgramIDs expected in ConnectLib. CFG and Cfg, and EMPMAST and EmpMast, are
// separate rows that differ only in case.
QStringList ExpectedPrograms() {
    return {QStringLiteral("FI"),        QStringLiteral("MOBILE"),  QStringLiteral("CFG"),
            QStringLiteral("CAD"),       QStringLiteral("EMPMAST"), QStringLiteral("MCT_WEB"),
            QStringLiteral("OFFENSE"),   QStringLiteral("MNI"),     QStringLiteral("ARREST"),
            QStringLiteral("MBI"),       QStringLiteral("Cfg"),     QStringLiteral("EmpMast"),
            QStringLiteral("UserAccess")};
}

// useInitial is -1 when the column is NULL, so a NULL never passes the check for 0.
struct TRegistryRow {
    QString program, connString, helpFile, logFile, uniqueKey;
    int useInitial = -1;
};

// The database the configuration file names: the registry's, opened as the
// program opens it (its journal mode left as it is).
std::unique_ptr<TVhConnection> RegistryConnection(const TAdWorkspace& ws) {
    // AsStored leaves the journal mode as the file holds it, so filesAndModes sees the mode the
    // workspace set rather than one chosen by this connection.
    return TVhConnection::Open(ws.BaseConnectionString(), -1, false, {}, TVhSqliteJournal::AsStored);
}

// Column order in the SELECT differs from the struct: UNIQUEKEY (index 5) fills uniqueKey and
// UseInitial (index 4) fills useInitial.
QList<TRegistryRow> RegistryRows(const TTestWorkspace& ws) {
    auto cfg = RegistryConnection(ws.Workspace());
    QSqlQuery q =
        cfg->Exec(QStringLiteral("SELECT ProgramID, ConnString, HelpFile, LogFile, UseInitial, UNIQUEKEY "
                                 "FROM ConnectLib ORDER BY ProgramID"));
    QList<TRegistryRow> rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                     q.value(3).toString(), q.value(5).toString(),
                     q.value(4).isNull() ? -1 : q.value(4).toInt()});
    return rows;
}

// Truncates first, so shorter content fully replaces a longer earlier file. A failed open is
// recorded as a test failure.
void WriteFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// Returns an empty array when the file cannot be opened, which never equals the non-empty contents
// the tests expect.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestWorkspace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void filesAndModes();
    void configurationKeys();
    void programFindsItsConfiguration();
    void everyRegistryRowOpensItsDatabase();
    void registryHoldsNoPassword();
    void deriveConnectionString_data();
    void deriveConnectionString();
    void installProgram();
    void mobileWorkspace();
    void demoData();
    void existingWorkspaceIsReplacedOnlyWithForce();
    void upgradeMakesMissingDatabases();
    void badFolders_data();
    void badFolders();

private:
    // One workspace shared by all test functions, built once in initTestCase. Tests that need demo
    // data, mobile mode or replacement build their own TTestWorkspace instead of changing this
    // one.
    std::unique_ptr<TTestWorkspace> ws;
};

void TestWorkspace::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    ws = std::make_unique<TTestWorkspace>();
}

void TestWorkspace::cleanupTestCase() {
    ws.reset();
}

// The configuration file must be 0600 and its folder 0700. An office workspace has no mobile file.
// On SQLite each suite database is a file in a 0700 data folder; on other back ends no data folder
// is made.
void TestWorkspace::filesAndModes() {
    const TAdWorkspace& w = ws->Workspace();
    QVERIFY(QFileInfo(ws->Folder()).isAbsolute());
    QCOMPARE(ws->IniPath(), ws->Folder() + QStringLiteral("/Varnholt.Cfg/Varnholt.ini"));
    QCOMPARE(FileMode(ws->IniPath()), 0600);
    QCOMPARE(FileMode(w.ConfigFolder()), 0700);
    QVERIFY(QFileInfo(w.ProgramFolder()).isDir());
    QCOMPARE(w.ProgramFolder(), ws->Folder() + QStringLiteral("/Varnholt.App/FI"));
    QVERIFY(QFileInfo(w.HelpFolder()).isDir());
    QVERIFY(QFileInfo(w.LogFolder()).isDir());
    QVERIFY(QFileInfo(w.LibFolder()).isDir());
    QVERIFY(!QFileInfo::exists(ws->MobileIniPath()));
    if (ws->Backend() == TVhBackend::SQLite) {
        QCOMPARE(FileMode(w.DataFolder()), 0700);
        for (const QString& db : TAdWorkspace::SuiteDatabases())
            QVERIFY2(QFileInfo(QStringLiteral("%1/%2.db").arg(w.DataFolder(), db)).isFile(), qPrintable(db));
        // The registry has a database of its own, left in rollback mode (its
        // readers make no -wal/-shm files); the suite databases use a log.
        auto registry = RegistryConnection(w);
        // REGISTRY.db must hold only ConnectLib and stay in "delete" journal mode, while a suite
        // database such as CFG runs in "wal" mode.
        QCOMPARE(registry->Database().databaseName(), w.DataFolder() + QStringLiteral("/REGISTRY.db"));
        QSqlQuery mode = registry->Exec(QStringLiteral("PRAGMA journal_mode"));
        QVERIFY(mode.next());
        QCOMPARE(mode.value(0).toString(), QStringLiteral("delete"));
        QSqlQuery tables =
            registry->Exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        QStringList names;
        while (tables.next())
            names << tables.value(0).toString();
        QCOMPARE(names, QStringList{QStringLiteral("ConnectLib")});
        QSqlQuery cfgMode = ws->Connect(QStringLiteral("CFG"))->Exec(QStringLiteral("PRAGMA journal_mode"));
        QVERIFY(cfgMode.next());
        QCOMPARE(cfgMode.value(0).toString(), QStringLiteral("wal"));
    } else {
        QVERIFY(!QFileInfo::exists(w.DataFolder()));
    }
}

// On SQLite, ConnStr names REGISTRY.db under the workspace folder; on PostgreSQL it selects
// catalog CFG. The three path keys must be absolute existing folders inside the workspace.
void TestWorkspace::configurationKeys() {
    const TVhMemIniFile ini = TVhMemIniFile::FromFile(ws->IniPath());
    QVERIFY(ini.Loaded());
    const QString connStr = ini.ReadString(QStringLiteral("DataProvider"), QStringLiteral("ConnStr"));
    if (ws->Backend() == TVhBackend::SQLite) {
        QCOMPARE(connStr,
                 QStringLiteral("Provider=SQLite;Data Source=%1/data/REGISTRY.db").arg(ws->Folder()));
    } else {
        QCOMPARE(BackendFromConnectionString(connStr), TVhBackend::PostgreSQL);
        QCOMPARE(TVhConnectionString(connStr).Value(QStringLiteral("Initial Catalog")),
                 QStringLiteral("CFG"));
    }
    const QString help = ini.ReadString(QStringLiteral("Paths"), QStringLiteral("HelpPath"));
    const QString log = ini.ReadString(QStringLiteral("Paths"), QStringLiteral("LogPath"));
    const QString lib = ini.ReadString(QStringLiteral("Paths"), QStringLiteral("LibPath"));
    for (const QString& path : {help, log, lib}) {
        QVERIFY2(QDir::isAbsolutePath(path), qPrintable(path));
        QVERIFY2(path.startsWith(ws->Folder() + QLatin1Char('/')), qPrintable(path));
        QVERIFY2(QFileInfo(path).isDir(), qPrintable(path));
    }
    QVERIFY(help.endsWith(QLatin1Char('/'))); // file names are appended directly
    QVERIFY(log.endsWith(QLatin1Char('/')));
    struct TKey {
        const char* section;
        const char* key;
        const char* value;
    };
    const TKey keys[] = {{"UserAccess", "AllowAllAgencyAccess", "1"},
                         {"UserAccess", "UseWindowsAuthentication", "0"},
                         {"UserAccess", "PermissionCaching", "1"},
                         {"Paging", "Enabled", "0"}};
    for (const TKey& k : keys) {
        QVERIFY2(ini.ValueExists(QLatin1String(k.section), QLatin1String(k.key)), k.key);
        QCOMPARE(ini.ReadString(QLatin1String(k.section), QLatin1String(k.key)), QLatin1String(k.value));
    }
    // USER_DATA and Mode belong only to the mobile file (see mobileWorkspace), never to the office
    // configuration.
    QVERIFY(!ini.SectionExists(QStringLiteral("USER_DATA")));
    QVERIFY(!ini.SectionExists(QStringLiteral("Mode")));
}

void TestWorkspace::programFindsItsConfiguration() {
    // Given only the program's path, the configuration reader must locate the workspace's file;
    // canonical paths absorb any difference in spelling.
    TVhConfigInfo config(nullptr, ws->ProgramPath());
    QCOMPARE(QFileInfo(config.VarnholtIni()).canonicalFilePath(),
             QFileInfo(ws->IniPath()).canonicalFilePath());
    QVERIFY(!config.IsMobile());
    QCOMPARE(config.ConnectionString(), ws->Workspace().BaseConnectionString());
    QStringList programs;
    // Both lists are sorted first, because the order GetProgramList returns is not part of what is
    // checked.
    config.GetProgramList(programs);
    QStringList expected = ExpectedPrograms();
    expected.sort();
    programs.sort();
    QCOMPARE(programs, expected);
    QCOMPARE(config.GetHelpPath(QStringLiteral("FI")), ws->Workspace().HelpFolder());
    auto fi = TVhConnection::Open(config.GetConnectString(QStringLiteral("FI")));
    QCOMPARE(fi->DatabaseName(), QStringLiteral("FI"));
    // Returns no rows; it only proves that FI_LOG is reachable through the connection string
    // derived for FI.
    fi->Exec(QStringLiteral("SELECT TOP 0 * FROM FI_LOG"));
}

void TestWorkspace::everyRegistryRowOpensItsDatabase() {
    const QList<TRegistryRow> rows = RegistryRows(*ws);
    QCOMPARE(rows.size(), ExpectedPrograms().size());
    QMap<QString, QString> databaseOf;
    // Maps each ProgramID to its database. Cfg shares CFG, and EmpMast and UserAccess both map to
    // EMPMAST.
    for (const auto& [program, db] : TAdWorkspace::RegistryPrograms())
        databaseOf.insert(program, db);
    QCOMPARE(databaseOf.value(QStringLiteral("Cfg")), QStringLiteral("CFG"));
    QCOMPARE(databaseOf.value(QStringLiteral("EmpMast")), QStringLiteral("EMPMAST"));
    QCOMPARE(databaseOf.value(QStringLiteral("UserAccess")), QStringLiteral("EMPMAST"));

    // A mark in each database, written through the workspace's own connection.
    for (const QString& db : TAdWorkspace::SuiteDatabases()) {
        auto c = ws->Connect(db);
        c->ExecNative(QStringLiteral("CREATE TABLE WS_MARK (NAME VARCHAR(20))"));
        c->Exec(QStringLiteral("INSERT INTO WS_MARK (NAME) VALUES (:N)"), {{QStringLiteral("N"), db}});
    }
    QSet<QString> keys;
    for (const TRegistryRow& row : rows) {
        QVERIFY2(ExpectedPrograms().contains(row.program), qPrintable(row.program));
        QCOMPARE(row.useInitial, 0);
        QCOMPARE(row.helpFile, ws->Workspace().HelpFolder());
        QCOMPARE(row.logFile, ws->Workspace().LogFolder());
        // Every key has 22 characters, and a set as large as the row count means no two rows share
        // a key.
        QCOMPARE(row.uniqueKey.size(), 22);
        keys.insert(row.uniqueKey);
        const QString db = databaseOf.value(row.program);
        QCOMPARE(row.connString, ws->ConnectionString(db));
        auto c = TVhConnection::Open(row.connString);
        QCOMPARE(c->DatabaseName(), db);
        QCOMPARE(TVhSchema::Instance().DatabaseVersion(*c, db), TVhSchema::Instance().Version());
        QCOMPARE(c->ExecScalar(QStringLiteral("SELECT NAME FROM WS_MARK")).toString(), db);
    }
    QCOMPARE(keys.size(), rows.size());
    // The marks are dropped so the shared workspace is left as it was made for later tests.
    for (const QString& db : TAdWorkspace::SuiteDatabases())
        ws->Connect(db)->ExecNative(QStringLiteral("DROP TABLE WS_MARK"));
}

// On SQLite every row holds exactly two items, the provider and the file. On PostgreSQL a separate
// workspace is made from a string containing the secret.
void TestWorkspace::registryHoldsNoPassword() {
    if (ws->Backend() == TVhBackend::SQLite) {
        // SQLite strings never had one; the rows name only the provider and file.
        for (const TRegistryRow& row : RegistryRows(*ws)) {
            const TVhConnectionString cs(row.connString);
            QCOMPARE(cs.Items().size(), 2);
            QVERIFY(!cs.Has(QStringLiteral("Password")));
        }
        return;
    }
    // PostgreSQL with a password in the administrator's string (the test
    // server trusts every local login, so the password is not checked).
    TTestDatabases databases(TAdWorkspace::SuiteDatabases());
    QTemporaryDir dir;
    TAdWorkspace w(dir.path() + QStringLiteral("/pw"));
    TAdWorkspaceOptions options;
    const QString secret = QStringLiteral("s3cr3t-Zq9");
    options.postgres =
        databases.ConnectionString(QStringLiteral("FI")) + QStringLiteral(";Password=") + secret;
    QStringList lines;
    // Create reports progress through the callback; no reported line may contain the secret.
    w.Create(options, [&](const QString& line) { lines << line; });
    QVERIFY(!lines.isEmpty());
    QVERIFY(!lines.join(QLatin1Char('\n')).contains(secret));

    auto cfg = RegistryConnection(w);
    QSqlQuery q = cfg->Exec(QStringLiteral("SELECT ProgramID, ConnString FROM ConnectLib"));
    int rows = 0;
    while (q.next()) {
        ++rows;
        const QString connStr = q.value(1).toString();
        QVERIFY2(!connStr.contains(secret), qPrintable(q.value(0).toString()));
        QVERIFY2(!TVhConnectionString(connStr).Has(QStringLiteral("Password")),
                 qPrintable(q.value(0).toString()));
        // Each row, stripped of its password, must still name the same PostgreSQL database the
        // administrator gave.
        QCOMPARE(TVhConnectionString(connStr).Value(QStringLiteral("Database")),
                 databases.PostgresDatabase());
    }
    QCOMPARE(rows, ExpectedPrograms().size());
    // The configuration file keeps what the administrator gave, readable by the owner only.
    const TVhMemIniFile ini = TVhMemIniFile::FromFile(w.IniPath());
    // The configuration file keeps the password verbatim, which is why it must stay 0600.
    QCOMPARE(TVhConnectionString(ini.ReadString(QStringLiteral("DataProvider"), QStringLiteral("ConnStr")))
                 .Value(QStringLiteral("Password")),
             secret);
    QCOMPARE(FileMode(w.IniPath()), 0600);
}

// SQLite: the file is replaced by one beside it named after the upper-cased database, so "mct_web"
// becomes MCT_WEB.db in /srv/ws/data. PostgreSQL: Initial Catalog is replaced, or appended last if
// absent. Password and pwd are dropped unless keepPassword is set, and the other keys keep their
// order.
void TestWorkspace::deriveConnectionString_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("database");
    QTest::addColumn<bool>("keepPassword");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sqlite file beside")
        << "Provider=SQLite;Data Source=/srv/ws/data/CFG.db"
        << "mct_web" << false << "Provider=SQLite;Data Source=/srv/ws/data/MCT_WEB.db";
    QTest::newRow("pg catalog replaced")
        << "Provider=PostgreSQL;Host=h;Port=5433;Database=rms;User ID=fi;Initial Catalog=CFG"
        << "FI" << false << "Provider=PostgreSQL;Host=h;Port=5433;Database=rms;User ID=fi;Initial Catalog=FI";
    QTest::newRow("pg catalog added")
        << "Provider=PostgreSQL;Host=h;Database=rms"
        << "MNI" << false << "Provider=PostgreSQL;Host=h;Database=rms;Initial Catalog=MNI";
    QTest::newRow("pg password dropped")
        << "Provider=PostgreSQL;Host=h;Password=x;Database=rms;pwd=y;User ID=fi"
        << "FI" << false << "Provider=PostgreSQL;Host=h;Database=rms;User ID=fi;Initial Catalog=FI";
    QTest::newRow("pg password kept")
        << "Provider=PostgreSQL;Host=h;Password=x;Database=rms"
        << "FI" << true << "Provider=PostgreSQL;Host=h;Password=x;Database=rms;Initial Catalog=FI";
}

void TestWorkspace::deriveConnectionString() {
    QFETCH(QString, base);
    QFETCH(QString, database);
    QFETCH(bool, keepPassword);
    QFETCH(QString, expected);
    QCOMPARE(TAdWorkspace::DeriveConnectionString(base, database, keepPassword), expected);
}

// The build is copied to ProgramFolder()/fi with mode 0755. A rebuild replaces it with no hidden
// or temporary file left beside it. A help folder next to the build replaces the installed help
// folder as a whole.
void TestWorkspace::installProgram() {
    QTemporaryDir dir;
    const QString build = dir.path() + QStringLiteral("/build");
    QVERIFY(QDir().mkpath(build));
    const QString binary = build + QStringLiteral("/fi");
    WriteFile(binary, "first build");
    const QString installed = ws->Workspace().InstallProgram(binary);
    QCOMPARE(installed, ws->Workspace().ProgramFolder() + QStringLiteral("/fi"));
    QCOMPARE(ReadFile(installed), QByteArray("first build"));
    QVERIFY(QFileInfo(installed).isExecutable());
    QCOMPARE(FileMode(installed), 0755);

    // A newer build replaces the old copy and leaves nothing else behind.
    WriteFile(binary, "second build, longer than the first");
    QCOMPARE(ws->Workspace().InstallProgram(binary), installed);
    QCOMPARE(ReadFile(installed), QByteArray("second build, longer than the first"));
    const QStringList entries =
        QDir(ws->Workspace().ProgramFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(entries, QStringList{QStringLiteral("fi")});

    // The help beside the built program travels with it; an older copy is replaced.
    QVERIFY(QDir().mkpath(build + QStringLiteral("/help/Guide")));
    WriteFile(build + QStringLiteral("/help/Guide/index.html"), "<html>contents</html>");
    QVERIFY(QDir().mkpath(ws->Workspace().ProgramFolder() + QStringLiteral("/help")));
    WriteFile(ws->Workspace().ProgramFolder() + QStringLiteral("/help/stale.html"), "old");
    ws->Workspace().InstallProgram(binary);
    QCOMPARE(ReadFile(ws->Workspace().ProgramFolder() + QStringLiteral("/help/Guide/index.html")),
             QByteArray("<html>contents</html>"));
    QVERIFY(!QFileInfo::exists(ws->Workspace().ProgramFolder() + QStringLiteral("/help/stale.html")));

    // The installed program finds the workspace's configuration.
    const TVarnholtIni ini(nullptr, installed);
    QCOMPARE(QFileInfo(ini.VarnholtIni()).canonicalFilePath(), QFileInfo(ws->IniPath()).canonicalFilePath());
    QVERIFY(!ini.IsMobile());
    QCOMPARE(ini.ConnectionString(), ws->Workspace().BaseConnectionString());

    // A missing source throws, and so does installing into a folder that is not a workspace; the
    // latter must not create its program folder.
    QVERIFY_THROWS_EXCEPTION(Exception, ws->Workspace().InstallProgram(build + QStringLiteral("/missing")));
    QVERIFY_THROWS_EXCEPTION(Exception,
                             TAdWorkspace(dir.path() + QStringLiteral("/nows")).InstallProgram(binary));
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/nows/Varnholt.App")));
}

void TestWorkspace::mobileWorkspace() {
    // Demo plus mobile: the mobile file is 0600, switches on RemoteRpt, names the demo agency, and
    // repeats the base ConnStr and help path.
    TTestWorkspace mobile({.demo = true, .mobile = true});
    QCOMPARE(FileMode(mobile.MobileIniPath()), 0600);
    const TVhMemIniFile ini = TVhMemIniFile::FromFile(mobile.MobileIniPath());
    QCOMPARE(ini.ReadString(QStringLiteral("Mode"), QStringLiteral("RemoteRpt")), QStringLiteral("1"));
    QCOMPARE(ini.ReadString(QStringLiteral("USER_DATA"), QStringLiteral("Agency")), DemoAgencyAbbrev());
    QCOMPARE(ini.ReadString(QStringLiteral("DataProvider"), QStringLiteral("ConnStr")),
             mobile.Workspace().BaseConnectionString());
    QCOMPARE(ini.ReadString(QStringLiteral("Paths"), QStringLiteral("HelpPath")),
             mobile.Workspace().HelpFolder());
    QCOMPARE(ini.ReadString(QStringLiteral("UserAccess"), QStringLiteral("PermissionCaching")),
             QStringLiteral("1"));

    // The program installed there runs in mobile mode on that file.
    TVhConfigInfo config(nullptr, mobile.ProgramPath());
    QVERIFY(config.IsMobile());
    QCOMPARE(config.VarnholtIni(), mobile.MobileIniPath());
    auto c = TVhConnection::Open(config.GetConnectString(QStringLiteral("MOBILE")));
    // Demo data gives CFGMobile exactly one row for the demo user, with the demo agency, call
    // number 101 and a 22-character key.
    QSqlQuery q = c->Exec(
        QStringLiteral("SELECT USERNAME, AGENCYNAME, AGENCYABBREV, AREA, CALLNO, UNIQUEKEY FROM CFGMobile"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("MHARLAN"));
    QCOMPARE(q.value(1).toString(), DemoAgencyName());
    QCOMPARE(q.value(2).toString(), DemoAgencyAbbrev());
    QVERIFY(!q.value(3).toString().isEmpty());
    QCOMPARE(q.value(4).toString(), QStringLiteral("101"));
    QCOMPARE(q.value(5).toString().size(), 22);
    QVERIFY(!q.next());

    // Made again as an office workstation, it is no longer mobile.
    TAdWorkspaceOptions office = mobile.AdminOptions();
    office.mobile = false;
    office.force = true;
    TAdWorkspace(mobile.Folder()).Create(office);
    QVERIFY(!QFileInfo::exists(mobile.MobileIniPath()));
    QVERIFY(!TVhConfigInfo(nullptr, mobile.ProgramPath()).IsMobile());
}

void TestWorkspace::demoData() {
    // The clock is fixed before the demo workspace is made; the newest report must then be dated
    // exactly one day before this clock's today.
    const TFixedClock clock(QDateTime(QDate(2024, 3, 10), QTime(12, 0)));
    TTestWorkspace demo({.demo = true});
    auto fi = demo.Connect(QStringLiteral("FI"));
    struct TReport {
        QString fiNo;
        QVariant date;
        int noLink, inter, intel, warrant;
        QString key;
    };
    QList<TReport> reports;
    {
        QSqlQuery q =
            fi->Exec(QStringLiteral("SELECT FINO, [DATE], MNINOLINK, UNIQUEKEY, INTER, INTEL, SWARRANT "
                                    "FROM FI ORDER BY FINO"));
        while (q.next())
            reports.append({q.value(0).toString(), q.value(1), q.value(2).toInt(), q.value(4).toInt(),
                            q.value(5).toInt(), q.value(6).toInt(), q.value(3).toString()});
    }
    // Report numbers look like DPD23FIR000123. The two digits must equal the report's year modulo
    // 100, so a report dated in 2023 carries 23.
    const QRegularExpression number(QStringLiteral("^DPD(\\d\\d)FIR\\d{6}$"));
    QStringList numbers;
    QSet<QString> keys;
    QDate newest;
    for (const TReport& r : reports) {
        const QRegularExpressionMatch m = number.match(r.fiNo);
        QVERIFY2(m.hasMatch(), qPrintable(r.fiNo));
        numbers << r.fiNo;
        // The date column may come back as text, parsed from its first ten characters as
        // yyyy-MM-dd, or as a date value.
        const QDate date = r.date.typeId() == QMetaType::QString
                               ? QDate::fromString(r.date.toString().left(10), QStringLiteral("yyyy-MM-dd"))
                               : r.date.toDate();
        QVERIFY(date.isValid() && date < clock.Today());
        QCOMPARE(m.captured(1).toInt(), date.year() % 100); // numbered in the report's year
        if (!newest.isValid() || date > newest)
            newest = date;
        keys.insert(r.key);
        // Exactly one of INTER, INTEL and SWARRANT is set on each report.
        QCOMPARE(r.inter + r.intel + r.warrant, 1); // one report type
        // The report's flag agrees with its persons.
        const int persons = fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI_PER WHERE FINO = :F"),
                                           {{QStringLiteral("F"), r.fiNo}})
                                .toInt();
        const int unlinked = fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI_PER WHERE FINO = :F AND "
                                                           "KELDID LIKE 'NOLINK%'"),
                                            {{QStringLiteral("F"), r.fiNo}})
                                 .toInt();
        QVERIFY2(persons > 0, qPrintable(r.fiNo));
        // MNINOLINK is 1 exactly when at least one of the report's persons has a KELDID starting
        // with NOLINK. Each report also has exactly one FI_COM row.
        QCOMPARE(r.noLink, unlinked > 0 ? 1 : 0);
        QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"),
                                {{QStringLiteral("F"), r.fiNo}})
                     .toInt(),
                 1);
    }
    // At least five reports, and the demo data must contain both linked and unlinked reports.
    QVERIFY(numbers.size() >= 5);
    QCOMPARE(newest, clock.Today().addDays(-1));
    QVERIFY(fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI WHERE MNINOLINK = 1")).toInt() > 0);
    QVERIFY(fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI WHERE MNINOLINK = 0")).toInt() > 0);
    // Every row of the three tables has its own key.
    for (const char* table : {"FI_PER", "FI_COM"}) {
        QSqlQuery k = fi->Exec(QStringLiteral("SELECT UNIQUEKEY FROM %1").arg(QLatin1String(table)));
        while (k.next()) {
            QCOMPARE(k.value(0).toString().size(), 22);
            keys.insert(k.value(0).toString());
        }
    }
    const int rows =
        fi->ExecScalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM FI) + (SELECT COUNT(*) FROM FI_PER) + "
                                      "(SELECT COUNT(*) FROM FI_COM)"))
            .toInt();
    QCOMPARE(keys.size(), rows);
    // Persons not linked to the master name index are marked the usual way.
    QVERIFY(
        fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI_PER WHERE KELDID LIKE 'NOLINK%'")).toInt() >
        0);
}

// Without force, Create must throw and leave the demo reports in place. With force, the file is
// first loosened to 0644 so the test can show that re-creation restores 0600 and empties FI.
void TestWorkspace::existingWorkspaceIsReplacedOnlyWithForce() {
    TTestWorkspace demo({.demo = true});
    TAdWorkspaceOptions options = demo.AdminOptions();
    options.demo = false;
    TAdWorkspace again(demo.Folder());
    try {
        again.Create(options);
        QFAIL("an existing workspace was replaced without --force");
    } catch (const Exception& e) {
        QVERIFY2(e.Message().contains(QLatin1String("already holds a workspace")), qPrintable(e.Message()));
    }
    QVERIFY(
        demo.Connect(QStringLiteral("FI"))->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI")).toInt() >
        0);

    options.force = true;
    QVERIFY(QFile::setPermissions(demo.IniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadGroup | QFileDevice::ReadOther));
    again.Create(options);
    QCOMPARE(
        demo.Connect(QStringLiteral("FI"))->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI")).toInt(), 0);
    QCOMPARE(RegistryRows(demo).size(), ExpectedPrograms().size());
    QCOMPARE(FileMode(demo.IniPath()), 0600);

    // Database files without a configuration file are not overwritten either.
    if (demo.Backend() == TVhBackend::SQLite) {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/data")));
        WriteFile(dir.path() + QStringLiteral("/data/MNI.db"), "someone's data");
        QVERIFY_THROWS_EXCEPTION(Exception, TAdWorkspace(dir.path()).Create({}));
        QCOMPARE(ReadFile(dir.path() + QStringLiteral("/data/MNI.db")), QByteArray("someone's data"));
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/data/FI.db")));
    }
}

void TestWorkspace::upgradeMakesMissingDatabases() {
    TTestWorkspace w;
    if (w.Backend() == TVhBackend::SQLite) {
        // Removes the MCT_WEB database: on SQLite its file, also dropping ConnectLib's LogFile
        // column; elsewhere its PostgreSQL schema, with notices from CASCADE silenced.
        QVERIFY(QFile::remove(w.Workspace().DataFolder() + QStringLiteral("/MCT_WEB.db")));
        // A registry column a later version adds.
        RegistryConnection(w.Workspace())
            ->ExecNative(QStringLiteral("ALTER TABLE ConnectLib DROP COLUMN LogFile"));
    } else {
        auto cfg = w.Connect(QStringLiteral("CFG"));
        cfg->ExecNative(QStringLiteral("SET client_min_messages TO warning"));
        cfg->ExecNative(QStringLiteral("DROP SCHEMA mct_web CASCADE"));
    }
    QStringList lines;
    w.Workspace().Upgrade([&](const QString& line) { lines << line; });
    // One line per suite database. Only MCT_WEB goes up from version 0, and every other database
    // reports "nothing to do".
    QCOMPARE(lines.size(), TAdWorkspace::SuiteDatabases().size());
    QVERIFY2(lines.filter(QStringLiteral("MCT_WEB: schema version 0 -> ")).size() == 1,
             qPrintable(lines.join('\n')));
    QCOMPARE(lines.filter(QStringLiteral("nothing to do")).size(), lines.size() - 1);
    auto c = w.Connect(QStringLiteral("MCT_WEB"));
    QCOMPARE(TVhSchema::Instance().DatabaseVersion(*c, QStringLiteral("MCT_WEB")),
             TVhSchema::Instance().Version());
    QCOMPARE(RegistryRows(w).size(), ExpectedPrograms().size());
    // A restored LogFile may be empty or name the log folder.
    for (const TRegistryRow& row : RegistryRows(w))
        QVERIFY(row.logFile.isEmpty() || row.logFile == w.Workspace().LogFolder());
}

// Relative and empty folders are refused. So are ";" and line breaks: the folder is written into
// connection strings and configuration lines, where "/tmp/a;Provider=x" would add a key of its
// own.
void TestWorkspace::badFolders_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("relative") << "ws";
    QTest::newRow("dot relative") << "./ws";
    QTest::newRow("empty") << "";
    QTest::newRow("semicolon") << "/tmp/a;Provider=x";
    QTest::newRow("line break") << "/tmp/a\nb";
}

void TestWorkspace::badFolders() {
    QFETCH(QString, folder);
    QVERIFY_THROWS_EXCEPTION(Exception, TAdWorkspace{folder});
}

QTEST_GUILESS_MAIN(TestWorkspace)
#include "tst_workspace.moc"
