// The built fi program, installed into a workspace as fi-admin install-program
// does and started on the offscreen platform: it runs its start-up to the main
// window in both modes, ends with the configuration file's message when there
// is none, and keeps its --check option.  No password of a configuration
// file or registry row reaches anything it prints or writes, and a registry
// another program holds under a write lock ends the start-up and the check
// within the registry's lock wait.
#include "config/tsSecretCorpus.h"
#include "core/utUniqueKey.h"
#include "db/VhConfigInfo.h"
#include "support/tsWorkspace.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The outcome of one run. finished is false when the timeout ended it. crashed is true for any
// exit status other than a normal exit, which includes a run killed after its timeout.
struct TRun {
    bool finished = false;
    bool crashed = false;
    int exitCode = -1;
    QString out;
    QString err;
};

QString BuiltProgram() {
    // initTestCase fails at once when this path is not an executable file.
    return qEnvironmentVariable("FI_TEST_BINARY_DIR") + QStringLiteral("/bin/fi");
}

// Runs a program with its own home folder (its data folder, for any error
// report, and its temporary folder lie in it), with messages written to
// standard error.
TRun Run(const QString& program, const QStringList& args, const QString& home, int timeoutMs = 120000) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program open its main window with no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("FI_EXIT_WHEN_IDLE"), QStringLiteral("1"));
    env.insert(QStringLiteral("FI_TRACE_STARTUP"), QStringLiteral("1"));
    env.insert(QStringLiteral("FI_PROMPTS"), QStringLiteral("stderr"));
    // HOME and both XDG folders point into the given home. Any error report the program writes
    // therefore lands under home/.local/share, where the tests look for the crash-reports folder.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    // The temporary folder is created before the program starts, because TMPDIR points to it.
    QDir().mkpath(home + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    p.setProcessEnvironment(env);
    // Started from another folder: nothing may depend on the current one.
    p.setWorkingDirectory(QDir::tempPath());
    p.start(program, args);
    TRun r;
    r.finished = p.waitForFinished(timeoutMs);
    // After a timeout the process is killed and reaped; whatever it printed until then is still
    // read, so Describe can show it.
    if (!r.finished) {
        p.kill();
        p.waitForFinished();
    }
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Makes the failure text used by the checks: the run's flags and exit code, then both outputs.
QString Describe(const TRun& r) {
    return QStringLiteral("finished %1, crashed %2, exit %3\n--- stdout\n%4--- stderr\n%5")
        .arg(r.finished)
        .arg(r.crashed)
        .arg(r.exitCode)
        .arg(r.out, r.err);
}

// Size and modification time of every file under some folders.
using TFileStates = QHash<QString, QPair<qint64, QDateTime>>;

// Records size and modification time for every file under each folder, recursively, including
// hidden and system files. A folder that does not exist adds nothing.
TFileStates FileStates(const QStringList& folders) {
    TFileStates states;
    for (const QString& folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            states.insert(info.absoluteFilePath(), {info.size(), info.lastModified()});
        }
    }
    return states;
}

// The files made or changed since `before` that hold the secret marker (in
// any letter case).
QStringList WrittenFilesWithMarker(const TFileStates& before, const QStringList& folders) {
    QStringList found;
    const TFileStates after = FileStates(folders);
    // Both the marker and the file contents are lower-cased, which makes the byte search ignore
    // letter case.
    const QByteArray marker = kSecretMarker.toLower().toUtf8();
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // A file with the same size and time as before is skipped. A new file has no entry in
        // `before`, so value() gives a default pair that does not match and the file is read.
        if (before.value(it.key()) == it.value())
            continue;
        QFile file(it.key());
        // A file that cannot be opened is not reported.
        if (file.open(QIODevice::ReadOnly) && file.readAll().toLower().contains(marker))
            found << it.key();
    }
    return found;
}

// Where the run shows the marker: "stdout", "stderr" and written files.
QStringList MarkerShownIn(const TRun& r, const TFileStates& before, const QStringList& folders) {
    QStringList where;
    // Standard output and standard error are searched case-insensitively. The result lists, in
    // order, "stdout", "stderr" and the written files that show the marker.
    if (r.out.contains(kSecretMarker, Qt::CaseInsensitive))
        where << QStringLiteral("stdout");
    if (r.err.contains(kSecretMarker, Qt::CaseInsensitive))
        where << QStringLiteral("stderr");
    where << WrittenFilesWithMarker(before, folders);
    return where;
}

// The configuration file with another [DataProvider] ConnStr.
void WriteConnStr(const QString& iniPath, const QString& connStr) {
    QFile file(iniPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    bool replaced = false;
    // Every line starting with "ConnStr=", in any letter case, is replaced. The check after the
    // loop fails the test when there is none.
    for (QString& line : lines)
        if (line.startsWith(QLatin1String("ConnStr="), Qt::CaseInsensitive)) {
            // A trailing '\r' is kept, so a file with CRLF line ends keeps them after the rewrite.
            line = QStringLiteral("ConnStr=") + connStr + (line.endsWith(QLatin1Char('\r')) ? "\r" : "");
            replaced = true;
        }
    QVERIFY(replaced);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join(QLatin1Char('\n')).toUtf8());
}

// The registry's own connection, as the program reads it.
std::unique_ptr<TVhConnection> OpenRegistry(const TTestWorkspace& ws) {
    return TVhConnection::Open(ws.Workspace().BaseConnectionString(), -1, false, {},
                               TVhSqliteJournal::AsStored);
}

// Keeps the text after the 14-character "Startup step: " prefix, in order. Comparing with QCOMPARE
// therefore checks both the order and the number of steps.
QStringList StepLines(const QString& out) {
    QStringList steps;
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Startup step: ")))
            steps.append(line.mid(14));
    return steps;
}

} // namespace

class TestFiProgram : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void reachesTheMainWindow_data();
    void reachesTheMainWindow();
    void missingConfigurationFile();
    void checkOption();
    void registryRowsNeverShowTheirSecrets();
    void secretsNeverReachTheOutput_data();
    void secretsNeverReachTheOutput();
    void lockedRegistryEndsWithinTheBound_data();
    void lockedRegistryEndsWithinTheBound();

private:
    // One demo workspace with the program installed, for the secret corpus.
    TTestWorkspace& SecretWorkspace();
    // Shared by the secret tests, which restore every row and file they change. FSecretProgram is
    // set only by the first SecretWorkspace() call.
    std::unique_ptr<TTestWorkspace> FSecretWs;
    QString FSecretProgram;
};

// The first call makes a demo workspace and installs the built program into it; later calls return
// the same workspace.
TTestWorkspace& TestFiProgram::SecretWorkspace() {
    if (!FSecretWs) {
        FSecretWs = std::make_unique<TTestWorkspace>(TTestWorkspaceOptions{.demo = true});
        FSecretProgram = FSecretWs->Workspace().InstallProgram(BuiltProgram());
    }
    return *FSecretWs;
}

void TestFiProgram::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    // The printed path helps when the variable is unset or the program was not built.
    QVERIFY2(QFileInfo(BuiltProgram()).isExecutable(), qPrintable(BuiltProgram()));
}

void TestFiProgram::reachesTheMainWindow_data() {
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<QStringList>("steps");
    // Office runs five steps up to 100%; mobile runs three, ending with the GUI step at 60%.
    QTest::newRow("office") << false
                            << QStringList{"Initializing [Configuration Tables]... 20%",
                                           "Initializing [FI Tables]... 40%",
                                           "Initializing [User Access Tables]... 60%",
                                           "Initializing [MNI Tables]... 80%", "Initializing [GUI]... 100%"};
    QTest::newRow("mobile") << true
                            << QStringList{"Initializing [Configuration Tables]... 20%",
                                           "Initializing [FI Tables]... 40%", "Initializing [GUI]... 60%"};
}

void TestFiProgram::reachesTheMainWindow() {
    QFETCH(bool, mobile);
    QFETCH(QStringList, steps);
    // The demo workspace: the operating-system account signs in without the
    // dialog (office), the unit's record names its user (mobile).
    TTestWorkspace ws(TTestWorkspaceOptions{.demo = true, .mobile = mobile});
    const QString installed = ws.Workspace().InstallProgram(BuiltProgram());
    // Installing places the program in the workspace's program folder under the name fi.
    QCOMPARE(installed, ws.Workspace().ProgramFolder() + QStringLiteral("/fi"));
    QTemporaryDir home;
    const TRun r = Run(installed, mobile ? QStringList{QStringLiteral("123")} : QStringList{}, home.path());
    QVERIFY2(r.finished && !r.crashed && r.exitCode == 0, qPrintable(Describe(r)));
    QCOMPARE(StepLines(r.out), steps);
    QVERIFY2(r.out.contains(QStringLiteral(
                 "Main window shown: Varnholt Records Management System : Field Interview \n")),
             qPrintable(Describe(r)));
    // No message was needed and no error report was written.
    QVERIFY2(!r.err.contains(QStringLiteral("Error:")), qPrintable(Describe(r)));
    // No crash-reports folder under the run's home means no error report was written.
    QVERIFY(!QDir(home.filePath(QStringLiteral(".local/share/Field Interview/crash-reports"))).exists());
}

void TestFiProgram::missingConfigurationFile() {
    // Installed like a workspace's program, but there is no Varnholt.Cfg.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Varnholt.App/FI"));
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/fi");
    // The copy sits in a folder laid out like an installed program's, with no configuration file
    // above it, and is made executable by its owner.
    QVERIFY(QFile::copy(BuiltProgram(), program));
    QVERIFY(QFile::setPermissions(program,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QTemporaryDir home;
    const TRun r = Run(program, {}, home.path());
    QVERIFY2(r.finished && !r.crashed, qPrintable(Describe(r)));
    // A normal exit with code 1, after the first start-up step only.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("Varnholt.ini not found.")), qPrintable(Describe(r)));
    QVERIFY(!r.out.contains(QStringLiteral("Main window shown")));
    QCOMPARE(StepLines(r.out), QStringList{QStringLiteral("Initializing [Configuration Tables]... 20%")});
    // An expected error: no report.
    QVERIFY(!QDir(home.filePath(QStringLiteral(".local/share/Field Interview/crash-reports"))).exists());
}

// In the plain workspace, --check must print the office mode and the configuration file's path,
// end with code 0, report no FAILED line and never show the main window.
void TestFiProgram::checkOption() {
    TTestWorkspace ws;
    const QString installed = ws.Workspace().InstallProgram(BuiltProgram());
    QTemporaryDir home;
    const TRun r = Run(installed, {QStringLiteral("--check")}, home.path());
    QVERIFY2(r.finished && !r.crashed && r.exitCode == 0, qPrintable(Describe(r)));
    QVERIFY(r.out.contains(QStringLiteral("Mode: office\n")));
    QVERIFY(r.out.contains(QStringLiteral("Configuration file: ") + ws.IniPath()));
    QVERIFY(!r.out.contains(QStringLiteral("Main window shown")));
    QVERIFY(!r.out.contains(QStringLiteral("FAILED")));
}

void TestFiProgram::registryRowsNeverShowTheirSecrets() {
    TTestWorkspace& ws = SecretWorkspace();
    QString base;
    {
        // Each block's connection is released at the block's end, so none is open while the
        // program runs.
        auto registry = OpenRegistry(ws);
        base =
            registry->ExecScalar(QStringLiteral("SELECT ConnString FROM ConnectLib WHERE ProgramID = 'FI'"))
                .toString();
    }
    QVERIFY(!base.isEmpty());
    // Every shape, key spelling and place, one registry row each.
    const QList<TSecretCase> cases = SecretConnectionStrings(base);
    QStringList ids;
    {
        auto registry = OpenRegistry(ws);
        for (qsizetype i = 0; i < cases.size(); ++i) {
            // Ids SECRET_000, SECRET_001 and so on, zero-padded to three digits. The later check
            // adds a trailing space, so one id cannot match as the prefix of a longer one.
            ids << QStringLiteral("SECRET_%1").arg(i, 3, 10, QLatin1Char('0'));
            registry->Exec(
                QStringLiteral("INSERT INTO ConnectLib (ProgramID, ConnString, UseInitial, UNIQUEKEY) "
                               "VALUES (:P, :C, 0, :K)"),
                {{QStringLiteral("P"), ids.last()},
                 {QStringLiteral("C"), cases[i].text},
                 {QStringLiteral("K"), NewUniqueKey()}});
        }
    }
    // The provider run on into the password item: the message names the key
    // and the program, not the value.
    const QString providerId = QStringLiteral("SECRET_PROVIDER");
    {
        auto registry = OpenRegistry(ws);
        registry->Exec(QStringLiteral("INSERT INTO ConnectLib (ProgramID, ConnString, UseInitial, UNIQUEKEY) "
                                      "VALUES (:P, :C, 0, :K)"),
                       {{QStringLiteral("P"), providerId},
                        {QStringLiteral("C"), PlaceSecret(base, QStringLiteral(" Password=") + kSecretMarker,
                                                          TSecretPlace::AfterFirstItem)},
                        {QStringLiteral("K"), NewUniqueKey()}});
    }
    // Deletes every row whose ProgramID starts with SECRET, SECRET_PROVIDER included, when the
    // test ends, even after a failed check.
    const auto removeRows = qScopeGuard([&] {
        auto registry = OpenRegistry(ws);
        registry->Exec(QStringLiteral("DELETE FROM ConnectLib WHERE ProgramID LIKE 'SECRET%'"));
    });
    QTemporaryDir home;
    // Files made or changed in the run's home or in the workspace are searched for the marker.
    const QStringList folders{home.path(), ws.Folder()};
    const TFileStates before = FileStates(folders);
    const TRun r = Run(FSecretProgram, {QStringLiteral("--check")}, home.path());
    QVERIFY2(r.finished && !r.crashed, qPrintable(Describe(r)));
    QCOMPARE(r.exitCode, 1); // some of the rows cannot connect
    const QStringList shown = MarkerShownIn(r, before, folders);
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QStringLiteral(", ")) + QLatin1Char('\n') + Describe(r)));
    // Every row was checked.
    for (const QString& id : ids)
        QVERIFY2(r.out.contains(QStringLiteral("  ") + id + QLatin1Char(' ')), qPrintable(id));
    // The row whose provider runs on into the password item fails with a message naming the
    // Provider key and the row's program, not any part of the value.
    QVERIFY2(r.out.contains(QStringLiteral("  %1 FAILED: The connection string names an unknown database "
                                           "provider (Provider). Connection string: program '%1' of the "
                                           "connection registry\n")
                                .arg(providerId)),
             qPrintable(r.out));
}

void TestFiProgram::secretsNeverReachTheOutput_data() {
    QTest::addColumn<bool>("inRegistry"); // false: in the configuration file
    QTest::addColumn<bool>("check");      // false: the start-up
    QTest::addColumn<int>("shape");       // index into SecretConnectionStrings(base, false)
    // The number of shapes is read with a placeholder base and then used as the index range for
    // the real bases. The corpus must give the same count for any base for `at(shape)` to stay in
    // range.
    const qsizetype shapes = SecretConnectionStrings(QStringLiteral("Provider=X;Y=Z"), false).size();
    for (const bool inRegistry : {false, true})
        for (const bool check : {true, false}) {
            // The registry's rows go through --check all at once (above).
            if (inRegistry && check)
                continue;
            for (int i = 0; i < shapes; ++i)
                QTest::addRow("%s, %s, shape %d", inRegistry ? "registry" : "configuration file",
                              check ? "--check" : "start-up", i)
                    << inRegistry << check << i;
        }
}

void TestFiProgram::secretsNeverReachTheOutput() {
    QFETCH(bool, inRegistry);
    QFETCH(bool, check);
    QFETCH(int, shape);
    TTestWorkspace& ws = SecretWorkspace();
    const QString base = ws.Workspace().BaseConnectionString();
    QString caseName;
    QList<QPair<QString, QString>> rows; // registry: program and original string
    if (inRegistry) {
        auto registry = OpenRegistry(ws);
        QSqlQuery q = registry->Exec(QStringLiteral("SELECT ProgramID, ConnString FROM ConnectLib"));
        while (q.next())
            rows.append({q.value(0).toString(), q.value(1).toString()});
        // Every registry row gets the same shape, built from that row's own string. caseName is
        // left holding the last row's case name.
        for (const auto& [program, connStr] : rows) {
            const TSecretCase c = SecretConnectionStrings(connStr, false).at(shape);
            caseName = c.name;
            registry->Exec(QStringLiteral("UPDATE ConnectLib SET ConnString = :C WHERE ProgramID = :P"),
                           {{QStringLiteral("C"), c.text}, {QStringLiteral("P"), program}});
        }
    } else {
        const TSecretCase c = SecretConnectionStrings(base, false).at(shape);
        caseName = c.name;
        WriteConnStr(ws.IniPath(), c.text);
    }
    // Puts back the original strings or the original ConnStr after the run, even when a check
    // fails, because later rows reuse the same workspace.
    const auto restore = qScopeGuard([&] {
        if (inRegistry) {
            auto registry = OpenRegistry(ws);
            for (const auto& [program, connStr] : rows)
                registry->Exec(QStringLiteral("UPDATE ConnectLib SET ConnString = :C WHERE ProgramID = :P"),
                               {{QStringLiteral("C"), connStr}, {QStringLiteral("P"), program}});
        } else {
            WriteConnStr(ws.IniPath(), base);
        }
    });
    QTemporaryDir home;
    const QStringList folders{home.path(), ws.Folder()};
    const TFileStates before = FileStates(folders);
    const TRun r =
        Run(FSecretProgram, check ? QStringList{QStringLiteral("--check")} : QStringList{}, home.path());
    // Only a normal end is required here; the exit code is left unchecked.
    QVERIFY2(r.finished && !r.crashed, qPrintable(caseName + QLatin1Char('\n') + Describe(r)));
    const QStringList shown = MarkerShownIn(r, before, folders);
    QVERIFY2(shown.isEmpty(), qPrintable(caseName + QStringLiteral(": shown in ") +
                                         shown.join(QStringLiteral(", ")) + QLatin1Char('\n') + Describe(r)));
}

void TestFiProgram::lockedRegistryEndsWithinTheBound_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("--check") << QStringList{QStringLiteral("--check")};
    QTest::newRow("start-up") << QStringList{};
}

void TestFiProgram::lockedRegistryEndsWithinTheBound() {
    QFETCH(QStringList, args);
    TTestWorkspace ws;
    const QString installed = ws.Workspace().InstallProgram(BuiltProgram());
    QProcess locker;
    // The locker gets the registry's connection string and prints "locked" once it holds the write
    // lock.
    locker.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tsRegistryLocker"),
                 {ws.Workspace().BaseConnectionString()});
    QVERIFY(locker.waitForStarted(30000));
    bool released = false;
    // Closing the locker's standard input is what tells it to let go. The released flag keeps the
    // explicit call and the scope guard from doing this twice.
    const auto releaseLock = [&] {
        if (released)
            return;
        released = true;
        locker.closeWriteChannel();
        if (!locker.waitForFinished(30000)) {
            locker.kill();
            locker.waitForFinished();
        }
    };
    const auto release = qScopeGuard(releaseLock);
    QString lockerOut;
    // Reads until "locked" appears or 30 seconds pass with no output; the check that follows fails
    // in the second case.
    while (!lockerOut.contains(QStringLiteral("locked")) && locker.waitForReadyRead(30000))
        lockerOut += QString::fromUtf8(locker.readAllStandardOutput());
    QVERIFY2(lockerOut.contains(QStringLiteral("locked")),
             qPrintable(QString::fromUtf8(locker.readAllStandardError())));

    QTemporaryDir home;
    QElapsedTimer timer;
    timer.start();
    // Without a bound the program would wait for the lock until it is killed.
    const TRun r = Run(installed, args, home.path(), 60000);
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(r.finished && !r.crashed, qPrintable(Describe(r)));
    QCOMPARE(r.exitCode, 1);
    // It waited for the lock (the registry's lock wait), then gave up with a
    // message that names the registry and says another program holds it.
    QVERIFY2(elapsed >= kVhRegistryLockTimeoutMs - 1000, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < kVhRegistryLockTimeoutMs + 20000, qPrintable(QString::number(elapsed)));
    const QString held =
        QStringLiteral(" is held by another program: it could not be read within 5 seconds.");
    QVERIFY2(r.err.contains(held), qPrintable(Describe(r)));
    // With SQLite the message names the registry's file in the data folder; other backends name
    // the ConnectLib table.
    if (ws.Backend() == TVhBackend::SQLite)
        QVERIFY2(r.err.contains(QStringLiteral("The connection registry ") + ws.Workspace().DataFolder() +
                                QStringLiteral("/REGISTRY.db") + held),
                 qPrintable(Describe(r)));
    else
        QVERIFY2(r.err.contains(QStringLiteral("The connection registry (table ConnectLib)") + held),
                 qPrintable(Describe(r)));
    // The message also names where the connection string came from: the configuration file and its
    // DataProvider.ConnStr item.
    QVERIFY2(r.err.contains(QStringLiteral("Connection string: ") + ws.IniPath() +
                            QStringLiteral(" (DataProvider.ConnStr)")),
             qPrintable(Describe(r)));
    QVERIFY(!r.out.contains(QStringLiteral("Main window shown")));

    // The lock was all that stood in the way.
    releaseLock();
    // With the lock gone, the same --check run with the same home ends with code 0.
    const TRun again = Run(installed, {QStringLiteral("--check")}, home.path());
    QVERIFY2(again.finished && !again.crashed && again.exitCode == 0, qPrintable(Describe(again)));
}

// No application window is needed here; every run of the program happens in a child process.
QTEST_GUILESS_MAIN(TestFiProgram)
#include "tst_fiprogram.moc"
