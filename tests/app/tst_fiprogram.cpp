// The built fi program, installed into a workspace as fi-admin install-program
// does and started on the offscreen platform: it runs its start-up to the main
// window in both modes, ends with the configuration file's message when there
// is none, and keeps its --check option.
#include "support/tsWorkspace.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct TRun {
    bool finished = false;
    bool crashed = false;
    int exitCode = -1;
    QString out;
    QString err;
};

QString BuiltProgram() {
    return qEnvironmentVariable("FI_TEST_BINARY_DIR") + QStringLiteral("/bin/fi");
}

// Runs a program with its own home folder (its data folder, for any error
// report, lies in it), with messages written to standard error.
TRun Run(const QString& program, const QStringList& args, const QString& home) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("FI_EXIT_WHEN_IDLE"), QStringLiteral("1"));
    env.insert(QStringLiteral("FI_TRACE_STARTUP"), QStringLiteral("1"));
    env.insert(QStringLiteral("FI_PROMPTS"), QStringLiteral("stderr"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    p.setProcessEnvironment(env);
    // Started from another folder: nothing may depend on the current one.
    p.setWorkingDirectory(QDir::tempPath());
    p.start(program, args);
    TRun r;
    r.finished = p.waitForFinished(120000);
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

QString Describe(const TRun& r) {
    return QStringLiteral("finished %1, crashed %2, exit %3\n--- stdout\n%4--- stderr\n%5")
        .arg(r.finished)
        .arg(r.crashed)
        .arg(r.exitCode)
        .arg(r.out, r.err);
}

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
};

void TestFiProgram::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    QVERIFY2(QFileInfo(BuiltProgram()).isExecutable(), qPrintable(BuiltProgram()));
}

void TestFiProgram::reachesTheMainWindow_data() {
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<QStringList>("steps");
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
    QVERIFY(!QDir(home.filePath(QStringLiteral(".local/share/Field Interview/crash-reports"))).exists());
}

void TestFiProgram::missingConfigurationFile() {
    // Installed like a workspace's program, but there is no Varnholt.Cfg.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Varnholt.App/FI"));
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/fi");
    QVERIFY(QFile::copy(BuiltProgram(), program));
    QVERIFY(QFile::setPermissions(program,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QTemporaryDir home;
    const TRun r = Run(program, {}, home.path());
    QVERIFY2(r.finished && !r.crashed, qPrintable(Describe(r)));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("Varnholt.ini not found.")), qPrintable(Describe(r)));
    QVERIFY(!r.out.contains(QStringLiteral("Main window shown")));
    QCOMPARE(StepLines(r.out), QStringList{QStringLiteral("Initializing [Configuration Tables]... 20%")});
    // An expected error: no report.
    QVERIFY(!QDir(home.filePath(QStringLiteral(".local/share/Field Interview/crash-reports"))).exists());
}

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

QTEST_GUILESS_MAIN(TestFiProgram)
#include "tst_fiprogram.moc"
