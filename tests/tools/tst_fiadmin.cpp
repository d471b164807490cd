// The fi-admin program as a user runs it: usage, exit codes, and the
// commands end to end on SQLite.
#include "admin/adIniFile.h"
#include "config/utMemIniFile.h"
#include "core/utErrors.h"
#include "db/VhBackend.h"
#include "db/VhSchema.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Outcome of one fi-admin run. exitCode stays -1 when the program did not finish in time, and Run
// sets it to -2 when the program ended abnormally. Neither value can match an expected code of 0,
// 1 or 2.
struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Built from FI_TEST_BINARY_DIR. If that variable is unset, the prefix is empty and the path
// becomes "/bin/fi-admin"; initTestCase then reports whatever path was built.
QString AdminProgram() {
    return qEnvironmentVariable("FI_TEST_BINARY_DIR") + QStringLiteral("/bin/fi-admin");
}

// Starts fi-admin with the given arguments, optionally in another working directory, and waits up
// to 120 seconds. Both output streams are read only after the process has ended.
TRun Run(const QStringList& args, const QString& workingDirectory = QString()) {
    QProcess p;
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    p.start(AdminProgram(), args);
    TRun r;
    // On timeout the process is killed and reaped so no child outlives the test. The result keeps
    // exitCode -1, empty stdout and an explanatory stderr.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("fi-admin did not finish");
        return r;
    }
    // A crash is mapped to -2 rather than taking exitCode(), whose value is not meaningful after
    // an abnormal exit.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Failure message for the QVERIFY2 checks: the exit code followed by both streams, so a failing
// row shows everything fi-admin said.
QString Describe(const TRun& r) {
    return QStringLiteral("exit %1\n--- stdout\n%2--- stderr\n%3").arg(r.exitCode).arg(r.out, r.err);
}

} // namespace

class TestFiAdmin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void usage_data();
    void usage();
    void createInstallAndUpgrade();
    void relativeFolderIsMadeAbsolute();
    void passwordIsNeverShown();
    void schemaDdlForSqlServer();
    void schemaDdlForSqliteRuns();
    void iniFileText();
    void iniFileRefusesWhatItCannotHold_data();
    void iniFileRefusesWhatItCannotHold();
};

// Stops the whole test case at once, naming the path, when the program under test is missing or
// not executable.
void TestFiAdmin::initTestCase() {
    QVERIFY2(QFileInfo(AdminProgram()).isExecutable(), qPrintable(AdminProgram()));
}

// Each row gives the arguments, the expected exit code, and text that must appear in stderr and in
// stdout. Help exits 0, argument errors exit 2, and runtime failures (bad connection string,
// folder that is not a workspace) exit 1.
void TestFiAdmin::usage_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("inErr");
    QTest::addColumn<QString>("inOut");
    QTest::newRow("no command") << QStringList{} << 2 << "usage: fi-admin"
                                << "";
    QTest::newRow("help") << QStringList{"help"} << 0 << ""
                          << "schema-ddl --backend sqlite|postgres|sqlserver";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << ""
                            << "install-program WS PROGRAM";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << "unknown command frobnicate"
                                     << "";
    QTest::newRow("create without folder")
        << QStringList{"create-workspace"} << 2 << "usage: fi-admin create-workspace DIR"
        << "";
    QTest::newRow("create two folders")
        << QStringList{"create-workspace", "/tmp/a", "/tmp/b"} << 2 << "takes one folder"
        << "";
    QTest::newRow("unknown option") << QStringList{"create-workspace", "/tmp/x", "--sqlserver"} << 2
                                    << "Unknown option --sqlserver"
                                    << "";
    QTest::newRow("postgres without value")
        << QStringList{"create-workspace", "/tmp/x", "--postgres"} << 2 << "--postgres needs a value"
        << "";
    QTest::newRow("install without program")
        << QStringList{"install-program", "/tmp/x"} << 2 << "usage: fi-admin install-program WS PROGRAM"
        << "";
    QTest::newRow("ddl without backend")
        << QStringList{"schema-ddl"} << 2 << "--backend sqlite, postgres or sqlserver"
        << "";
    QTest::newRow("ddl unknown backend")
        << QStringList{"schema-ddl", "--backend", "oracle"} << 2 << "--backend sqlite, postgres or sqlserver"
        << "";
    // The "--backend=VALUE" spelling is accepted as well as "--backend VALUE"; only the database
    // name is wrong here.
    QTest::newRow("ddl unknown database")
        << QStringList{"schema-ddl", "--backend=sqlite", "PAYROLL"} << 2 << "Unknown database PAYROLL"
        << "";
    // Rows that fail at run time point at /nonexistent/never-made, and usage() then checks that no
    // row created that folder.
    QTest::newRow("postgres provider wrong") << QStringList{"create-workspace", "/nonexistent/never-made",
                                                            "--postgres", "Provider=SQLite;Data Source=/x"}
                                             << 1 << "needs a PostgreSQL connection string"
                                             << "";
    QTest::newRow("install into no workspace")
        << QStringList{"install-program", "/nonexistent/never-made", "/bin/sh"} << 1 << "is not a workspace"
        << "";
    QTest::newRow("upgrade no workspace")
        << QStringList{"upgrade", "/nonexistent/never-made"} << 1 << "is not a workspace"
        << "";
}

void TestFiAdmin::usage() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, inErr);
    QFETCH(QString, inOut);
    const TRun r = Run(args);
    QVERIFY2(r.exitCode == exitCode, qPrintable(Describe(r)));
    QVERIFY2(r.err.contains(inErr), qPrintable(Describe(r)));
    QVERIFY2(r.out.contains(inOut), qPrintable(Describe(r)));
    // Success must be silent on stderr; every failure must explain itself there.
    if (exitCode == 0)
        QVERIFY2(r.err.isEmpty(), qPrintable(Describe(r)));
    else
        QVERIFY2(!r.err.isEmpty(), qPrintable(Describe(r)));
    // Checked after every row, including failing ones: a rejected command must not create the
    // folder it was given.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/nonexistent/never-made")));
}

// Runs as one sequence because each step depends on the state the previous one left: demo
// creation, a refused second creation, a forced re-creation without demo data, two installs, then
// an upgrade.
void TestFiAdmin::createInstallAndUpgrade() {
    QTemporaryDir dir;
    const QString ws = dir.path() + QStringLiteral("/ws");
    TRun r = Run({QStringLiteral("create-workspace"), ws, QStringLiteral("--demo")});
    QVERIFY2(r.exitCode == 0, qPrintable(Describe(r)));
    QVERIFY2(r.out.contains(QLatin1String("Demo data: ")), qPrintable(r.out));
    QVERIFY(QFileInfo(ws + QStringLiteral("/Varnholt.Cfg/Varnholt.ini")).isFile());
    // Opens the workspace's FI database file directly to confirm that --demo inserted reports.
    auto fi = TVhConnection::Open(QStringLiteral("Provider=SQLite;Data Source=%1/data/FI.db").arg(ws));
    QVERIFY(fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI")).toInt() > 0);
    // Closes the connection before the next fi-admin run replaces the database files.
    fi.reset();

    // A second time: refused, the workspace untouched.
    r = Run({QStringLiteral("create-workspace"), ws});
    QVERIFY2(r.exitCode == 1, qPrintable(Describe(r)));
    QVERIFY2(r.err.contains(QLatin1String("already holds a workspace")), qPrintable(Describe(r)));
    QVERIFY2(r.err.contains(QLatin1String("--force")), qPrintable(Describe(r)));
    // --force replaces the workspace, and --mobile writes the mobile configuration file. The
    // agency "xyz" is expected back upper-cased as XYZ. With no --demo this time, the FI table
    // must come back empty.
    r = Run({QStringLiteral("create-workspace"), ws, QStringLiteral("--force"), QStringLiteral("--mobile"),
             QStringLiteral("--agency=xyz")});
    QVERIFY2(r.exitCode == 0, qPrintable(Describe(r)));
    const TVhMemIniFile mobile =
        TVhMemIniFile::FromFile(ws + QStringLiteral("/Varnholt.App/FI/ZeltoMCT.ini"));
    QCOMPARE(mobile.ReadString(QStringLiteral("USER_DATA"), QStringLiteral("Agency")), QStringLiteral("XYZ"));
    fi = TVhConnection::Open(QStringLiteral("Provider=SQLite;Data Source=%1/data/FI.db").arg(ws));
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI")).toInt(), 0);
    fi.reset();

    // Install a program; the copy is executable and replaced on the next install.
    const QString binary = dir.path() + QStringLiteral("/fi");
    // fi-admin itself is installed as the program, so the installed copy can be run afterwards
    // with "help".
    QVERIFY(QFile::copy(AdminProgram(), binary));
    r = Run({QStringLiteral("install-program"), ws, binary});
    QVERIFY2(r.exitCode == 0, qPrintable(Describe(r)));
    const QString installed = ws + QStringLiteral("/Varnholt.App/FI/fi");
    QVERIFY(QFileInfo(installed).isExecutable());
    // Equal sizes show that the whole file was copied.
    QCOMPARE(QFileInfo(installed).size(), QFileInfo(binary).size());
    // A second install over an existing copy must also succeed.
    r = Run({QStringLiteral("install-program"), ws, binary});
    QVERIFY2(r.exitCode == 0, qPrintable(Describe(r)));
    // The installed copy runs (it is fi-admin here).
    QProcess p;
    p.start(installed, {QStringLiteral("help")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);

    // On a freshly created workspace, upgrade prints "nothing to do" exactly once for each
    // database the schema defines.
    r = Run({QStringLiteral("upgrade"), ws});
    QVERIFY2(r.exitCode == 0, qPrintable(Describe(r)));
    QCOMPARE(r.out.count(QLatin1String("nothing to do")), int(TVhSchema::Instance().Databases().size()));
}

// A relative folder is taken from where fi-admin was started, once; the
// workspace itself names only absolute paths.
void TestFiAdmin::relativeFolderIsMadeAbsolute() {
    QTemporaryDir dir;
    // The relative "rel/ws" is resolved against the temporary working directory given to Run.
    const TRun r = Run({QStringLiteral("create-workspace"), QStringLiteral("rel/ws")}, dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(Describe(r)));
    const QString ws = dir.path() + QStringLiteral("/rel/ws");
    const TVhMemIniFile ini = TVhMemIniFile::FromFile(ws + QStringLiteral("/Varnholt.Cfg/Varnholt.ini"));
    QVERIFY(ini.Loaded());
    const QString connStr = ini.ReadString(QStringLiteral("DataProvider"), QStringLiteral("ConnStr"));
    const QString file = TVhConnectionString(connStr).Value(QStringLiteral("Data Source"));
    QVERIFY2(QDir::isAbsolutePath(file), qPrintable(file));
    // Both paths are compared after links are resolved, so two spellings of the same file still
    // compare equal.
    QCOMPARE(QFileInfo(file).canonicalFilePath(),
             QFileInfo(ws + QStringLiteral("/data/REGISTRY.db")).canonicalFilePath());
    for (const char* key : {"HelpPath", "LogPath", "LibPath"})
        QVERIFY2(QDir::isAbsolutePath(ini.ReadString(QStringLiteral("Paths"), QLatin1String(key))), key);
}

// The secret travels inside the PostgreSQL connection string. The connect to port 1 fails, and the
// failure text must not echo that string.
void TestFiAdmin::passwordIsNeverShown() {
    QTemporaryDir dir;
    const QString secret = QStringLiteral("pw-8Yk2");
    // Nothing listens on port 1: the connect fails and its error is shown.
    const TRun r = Run(
        {QStringLiteral("create-workspace"), dir.path() + QStringLiteral("/ws"), QStringLiteral("--postgres"),
         QStringLiteral("Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=rms;User ID=fi;Password=") +
             secret});
    QVERIFY2(r.exitCode == 1, qPrintable(Describe(r)));
    QVERIFY2(!r.err.isEmpty(), qPrintable(Describe(r)));
    // Checks both streams, since the error could have been printed to either one.
    QVERIFY2(!r.out.contains(secret) && !r.err.contains(secret), qPrintable(Describe(r)));
    // Nothing was made for a database that cannot be reached.
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/ws")));
}

// The lower-case "fi" selects database FI. The script must open with a guarded CREATE DATABASE and
// USE, separate its batches with GO, bracket the column named END, and map long text to
// VARCHAR(MAX).
void TestFiAdmin::schemaDdlForSqlServer() {
    const TRun r = Run({QStringLiteral("schema-ddl"), QStringLiteral("--backend"),
                        QStringLiteral("sqlserver"), QStringLiteral("fi")});
    QVERIFY2(r.exitCode == 0, qPrintable(Describe(r)));
    QVERIFY(
        r.out.contains(QLatin1String("IF DB_ID(N'FI') IS NULL CREATE DATABASE [FI];\nGO\nUSE [FI];\nGO\n")));
    QVERIFY(r.out.contains(QLatin1String("CREATE TABLE FI_PER (")));
    QVERIFY(r.out.contains(QLatin1String("  [END] VARCHAR(10),")));
    QVERIFY(r.out.contains(QLatin1String("  COMMENTS VARCHAR(MAX),")));
    QVERIFY(r.out.contains(QLatin1String("WHERE FINO IS NOT NULL;\nGO\n")));
    QVERIFY(r.out.contains(QLatin1String("INSERT INTO SchemaVersion (VERSION) VALUES (1);\nGO\n")));
    // With one database asked for, the registry table of another database must be absent, and no
    // TIMESTAMP type may appear.
    QVERIFY(!r.out.contains(QLatin1String("ConnectLib"))); // only the database asked for
    QVERIFY(!r.out.contains(QLatin1String("TIMESTAMP")));

    // With no database named, the script covers every database in the schema, each introduced by
    // its own USE.
    const TRun all = Run({QStringLiteral("schema-ddl"), QStringLiteral("--backend=sqlserver")});
    QVERIFY2(all.exitCode == 0, qPrintable(Describe(all)));
    for (const QString& db : TVhSchema::Instance().Databases())
        QVERIFY2(all.out.contains(QStringLiteral("USE [%1];").arg(db)), qPrintable(db));
}

// The printed SQLite script creates the tables when run as it is.
void TestFiAdmin::schemaDdlForSqliteRuns() {
    const TRun r = Run({QStringLiteral("schema-ddl"), QStringLiteral("--backend"), QStringLiteral("sqlite"),
                        QStringLiteral("FI")});
    QVERIFY2(r.exitCode == 0, qPrintable(Describe(r)));
    QTemporaryDir dir;
    auto c =
        TVhConnection::Open(QStringLiteral("Provider=SQLite;Data Source=%1/FI.db").arg(dir.path()), -1, true);
    int statements = 0;
    // The script is split on ";\n" and blank and "--" lines are dropped. For example, "--
    // FI\nCREATE TABLE T (A INT);\n\n" yields one statement, "CREATE TABLE T (A INT)", and an
    // empty tail that is skipped. A semicolon not followed by a line break stays inside its
    // statement.
    for (const QString& part : r.out.split(QStringLiteral(";\n"))) {
        QStringList lines = part.split(QLatin1Char('\n'));
        lines.removeIf(
            [](const QString& l) { return l.trimmed().isEmpty() || l.startsWith(QLatin1String("--")); });
        if (lines.isEmpty())
            continue;
        c->ExecNative(lines.join(QLatin1Char('\n')));
        ++statements;
    }
    // More than five statements guards against a split that silently ran almost nothing.
    QVERIFY(statements > 5);
    // The version row written by the script must equal the schema's version, and each FI table in
    // the schema must then be selectable.
    QCOMPARE(TVhSchema::Instance().DatabaseVersion(*c, QStringLiteral("FI")),
             TVhSchema::Instance().Version());
    for (const TVhTableDef* t : TVhSchema::Instance().Tables(QStringLiteral("FI")))
        c->Exec(QStringLiteral("SELECT * FROM %1").arg(t->name));
}

// The configuration-file writer: sections and keys in the order first set,
// a value set again replaced in place, and a text the reader gives back.
void TestFiAdmin::iniFileText() {
    // The second Set uses lower-case "dataprovider"/"connstr". It replaces the first value in
    // place, keeping the original spelling and position. An empty value is still written, as
    // "ServerKey=", and sections are separated by a blank line.
    TAdIniFile ini;
    ini.Set(QStringLiteral("DataProvider"), QStringLiteral("ConnStr"),
            QStringLiteral("Provider=SQLite;Data Source=/a b/c=d.db"));
    ini.Set(QStringLiteral("Paths"), QStringLiteral("HelpPath"), QStringLiteral("/h/"));
    ini.Set(QStringLiteral("dataprovider"), QStringLiteral("connstr"),
            QStringLiteral("Provider=SQLite;Data Source=/x.db"));
    ini.Set(QStringLiteral("Server"), QStringLiteral("ServerKey"), QString());
    QCOMPARE(ini.Text(),
             QStringLiteral("[DataProvider]\nConnStr=Provider=SQLite;Data Source=/x.db\n\n[Paths]\n"
                            "HelpPath=/h/\n\n[Server]\nServerKey=\n"));
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/t.ini");
    ini.Save(file);
    // Save must create the file with owner-only permissions (0600), because a connection string
    // can hold a password.
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0600);
    // The program's own reader must read back the value that was set last, and must see the empty
    // key as present.
    const TVhMemIniFile back = TVhMemIniFile::FromFile(file);
    QCOMPARE(back.ReadString(QStringLiteral("DataProvider"), QStringLiteral("ConnStr")),
             QStringLiteral("Provider=SQLite;Data Source=/x.db"));
    QVERIFY(back.ValueExists(QStringLiteral("Server"), QStringLiteral("ServerKey")));
}

void TestFiAdmin::iniFileRefusesWhatItCannotHold_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // A line break in a value would let it start a new section and key of its own, so Set must
    // refuse it.
    QTest::newRow("value with line break") << "DataProvider"
                                           << "ConnStr"
                                           << "a\n[Evil]\nConnStr=x";
    QTest::newRow("value with carriage return") << "DataProvider"
                                                << "ConnStr"
                                                << "a\rb";
    QTest::newRow("key with equals") << "USER_DATA"
                                     << "a=b"
                                     << "1";
    QTest::newRow("key like a section") << "USER_DATA"
                                        << "[x]"
                                        << "1";
    QTest::newRow("key like a comment") << "USER_DATA"
                                        << ";x"
                                        << "1";
    // A key consisting only of a space counts as empty.
    QTest::newRow("empty key") << "USER_DATA"
                               << " "
                               << "1";
    QTest::newRow("section with bracket") << "A]B"
                                          << "k"
                                          << "1";
}

// Each row must throw, and the refused Set must add nothing to the text, not even its section
// header.
void TestFiAdmin::iniFileRefusesWhatItCannotHold() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    TAdIniFile ini;
    QVERIFY_THROWS_EXCEPTION(Exception, ini.Set(section, key, value));
    QVERIFY(ini.Text().isEmpty());
}

QTEST_GUILESS_MAIN(TestFiAdmin)
#include "tst_fiadmin.moc"
