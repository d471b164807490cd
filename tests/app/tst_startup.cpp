// The start-up sequence on office and mobile workspaces: the steps and their
// captions, the order in which the data modules are made, the splash until the
// main window is shown, the main-window factory, and the errors that end the
// start-up (missing configuration file, a database that does not open).
#include "app/fmSplash.h"
#include "app/uiApplication.h"
#include "app/uiStartup.h"
#include "app/utCrashReport.h"
#include "app/utStartup.h"
#include "core/utErrors.h"
#include "core/utScriptedPrompts.h"
#include "db/VhConfigInfo.h"
#include "logic/access/dmAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/help/VhHtmlHelp.h"
#include "logic/mni/dmCounties.h"
#include "logic/mni/dmMNI.h"
#include "support/tsModalDriver.h"
#include "support/tsNamedChild.h"
#include "support/tsWorkspace.h"
#include "ui/access/fmAbout.h"

#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QtTest>

namespace {

// Written into connection strings and error text; every shown text and report is searched for it
// to prove it never appears.
const QString kSecret = QStringLiteral("TopSecret-77");

// One progress step as the start-up reported it, with the modules that
// existed at that moment.
struct TStep {
    // The step total the start-up passed to PrimaryStepIt.
    int iMax = 0;
    QString caption;
    QString modules; // "MACNF": the initials of the modules that exist
};

// Builds one initial per existing module in the fixed order M, A, C, N, F, whatever order they
// were made in; an empty string means no module exists, and "MACN" means all but the FI module.
QString ModulesOf(const TFIContext& ctx) {
    QString m;
    if (ctx.dtmMastCfg)
        m += QLatin1Char('M');
    if (ctx.dtmAccess)
        m += QLatin1Char('A');
    if (ctx.dtmCounties)
        m += QLatin1Char('C');
    if (ctx.dtmMNI)
        m += QLatin1Char('N');
    if (ctx.dtmFI)
        m += QLatin1Char('F');
    return m;
}

// Records each step with a snapshot of the modules existing at that moment, so the step list also
// shows the creation order.
class TRecordingProgress final : public IVhStartupProgress {
public:
    explicit TRecordingProgress(const TFIContext& ctx) : FContext(ctx) {}
    void PrimaryStepIt(int iMax, const QString& sCaption) override {
        Steps.append({iMax, sCaption, ModulesOf(FContext)});
    }
    QList<TStep> Steps;

private:
    // A reference, not a copy, so each step reads the live module pointers; the context must
    // outlive the recorder.
    const TFIContext& FContext;
};

// Gathers the window title, every label, every plain-text edit and every table cell among all
// descendants, visible or not, so searches cover text a user could reach in the dialog.
QStringList AllTexts(QWidget* root) {
    QStringList texts{root->windowTitle()};
    for (QLabel* l : root->findChildren<QLabel*>())
        texts.append(l->text());
    for (QPlainTextEdit* e : root->findChildren<QPlainTextEdit*>())
        texts.append(e->toPlainText());
    for (QTableView* v : root->findChildren<QTableView*>())
        for (int r = 0; r < v->model()->rowCount(); ++r)
            for (int c = 0; c < v->model()->columnCount(); ++c)
                texts.append(v->model()->index(r, c).data().toString());
    return texts;
}

QString ReadAll(const QString& path) {
    QFile f(path);
    // An unreadable or missing file reads as an empty string.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Replaces [DataProvider] ConnStr of a configuration file.
void SetConnStr(const QString& iniPath, const QString& connStr) {
    QString text = ReadAll(iniPath);
    // Multiline mode lets ^ and $ match at each line, so every ConnStr line is replaced whole and
    // the other keys stay as they are.
    static const QRegularExpression line(QStringLiteral("(?m)^ConnStr=.*$"));
    QVERIFY(text.contains(line));
    text.replace(line, QStringLiteral("ConnStr=") + connStr);
    QFile f(iniPath);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

QStringList ReportFiles(const QString& folder) {
    // Only the names of .txt files, not full paths; a folder that does not exist gives an empty
    // list.
    return QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files);
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void stepsAndModuleOrder_data();
    void stepsAndModuleOrder();
    void startUpWithTheSplash_data();
    void startUpWithTheSplash();
    void registeredFactoryMakesTheMainWindow();
    void missingConfigurationFileEndsTheStartUp();
    void databaseErrorEndsTheStartUpWithAReport();
    void crashReporterIsConnectedToTheAccessModule();
    void aboutBoxShowsTheConfigurationFileAndNoSecret();

private:
    // Both workspaces live for the whole test case; this only picks one by the mobile flag.
    TTestWorkspace& Workspace(bool mobile) { return mobile ? *FMobile : *FOffice; }

    // The workspaces are built once per run; the prompts and report folder are rebuilt for each
    // test.
    std::unique_ptr<TTestWorkspace> FOffice;
    std::unique_ptr<TTestWorkspace> FMobile;
    std::unique_ptr<TScriptedPrompts> FPrompts;
    std::unique_ptr<QTemporaryDir> FReports;
};

void TestStartup::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    // One office and one mobile workspace, created once and shared by every test.
    FOffice = std::make_unique<TTestWorkspace>();
    FMobile = std::make_unique<TTestWorkspace>(TTestWorkspaceOptions{.mobile = true});
}

void TestStartup::cleanupTestCase() {
    FMobile.reset();
    FOffice.reset();
}

// Fresh scripted prompts and a fresh report folder for each test, so Records, Texts and
// ReportFiles hold only this test's output; the empty factory selects the placeholder main window.
void TestStartup::init() {
    FPrompts = std::make_unique<TScriptedPrompts>();
    FReports = std::make_unique<QTemporaryDir>();
    CrashReporter().SetReportFolder(FReports->filePath(QStringLiteral("crash-reports")));
    RegisterMainWindowFactory({});
}

// Global start-up state is cleared before the report folder and prompts are destroyed, so nothing
// still points at a deleted folder.
void TestStartup::cleanup() {
    FreeApplicationObjects();
    FreeSplashWindow();
    RegisterMainWindowFactory({});
    SetApplicationHelpFile(QString());
    CrashReporter().SetUserInfoProvider({});
    CrashReporter().SetReportFolder(QString());
    FReports.reset();
    FPrompts.reset();
}

// At the first step no module exists; by the second step all but the FI module do. The mobile run
// skips the User Access and MNI steps but still has all five modules at its GUI step.
void TestStartup::stepsAndModuleOrder_data() {
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("modules");
    QTest::newRow("office: five steps")
        << false
        << QStringList{"Configuration Tables", "FI Tables", "User Access Tables", "MNI Tables", "GUI"}
        << QStringList{"", "MACN", "MACNF", "MACNF", "MACNF"};
    QTest::newRow("mobile: three steps") << true << QStringList{"Configuration Tables", "FI Tables", "GUI"}
                                         << QStringList{"", "MACN", "MACNF"};
}

void TestStartup::stepsAndModuleOrder() {
    QFETCH(bool, mobile);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, modules);
    TFIContext ctx(Workspace(mobile).ProgramPath());
    // The creation order: each module records which ones existed before it.
    TRecordingProgress progress(ctx);
    QString atMainWindow;
    int mainWindowCalls = 0;
    // The callback stands in for making the main window; it must run exactly once, after all five
    // modules exist.
    RunStartupSteps(ctx, progress, [&] {
        ++mainWindowCalls;
        atMainWindow = ModulesOf(ctx);
    });
    QCOMPARE(mainWindowCalls, 1);
    QCOMPARE(atMainWindow, QStringLiteral("MACNF"));
    QCOMPARE(progress.Steps.size(), captions.size());
    for (int i = 0; i < captions.size(); ++i) {
        QCOMPARE(progress.Steps.at(i).caption, captions.at(i));
        // Every step passes the same total, the mobile run too, so the mobile run reports three
        // steps against the full total.
        QCOMPARE(progress.Steps.at(i).iMax, kStartupStepTotal);
        QCOMPARE(progress.Steps.at(i).modules, modules.at(i));
    }
    // The FI module's mobile flag follows the workspace the context was made from.
    QCOMPARE(ctx.dtmFI->IsMobile(), mobile);
    // The MNI module was made after the access module: it follows sign-ins.
    QVERIFY(ctx.dtmAccess->AfterLoginEventCount() >= 1);
}

// Positions follow step * 100 / 5, so the mobile run stops at 60.
void TestStartup::startUpWithTheSplash_data() {
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<int>>("positions");
    QTest::newRow("office") << false
                            << QStringList{"Initializing [Configuration Tables]...",
                                           "Initializing [FI Tables]...",
                                           "Initializing [User Access Tables]...",
                                           "Initializing [MNI Tables]...", "Initializing [GUI]..."}
                            << QList<int>{20, 40, 60, 80, 100};
    QTest::newRow("mobile") << true
                            << QStringList{"Initializing [Configuration Tables]...",
                                           "Initializing [FI Tables]...", "Initializing [GUI]..."}
                            << QList<int>{20, 40, 60};
}

void TestStartup::startUpWithTheSplash() {
    QFETCH(bool, mobile);
    QFETCH(QStringList, captions);
    QFETCH(QList<int>, positions);
    TFIContext ctx(Workspace(mobile).ProgramPath());
    TFIStartup startup(ctx);
    // Run returns the main window or nullptr on failure; QVERIFY2 prints any prompt texts to show
    // why.
    QWidget* main = startup.Run();
    QVERIFY2(main, qPrintable(FPrompts->Texts().join('\n')));
    QCOMPARE(startup.StepCaptions(), captions);
    QCOMPARE(startup.StepPositions(), positions);
    // A successful start-up shows no message at all.
    QVERIFY(FPrompts->Records().isEmpty());

    // The placeholder main window, the application's main form.
    QVERIFY(qobject_cast<QMainWindow*>(main));
    QCOMPARE(main->windowTitle(), QStringLiteral("Field Interview"));
    auto* text = main->findChild<QLabel*>(QStringLiteral("lblNotAvailable"));
    QVERIFY(text);
    QCOMPARE(text->text(), QStringLiteral("The FI list window is not available yet."));
    QCOMPARE(ApplicationMainForm(), main);
    // Run leaves the main window hidden; showing it is the caller's step.
    QVERIFY(!main->isVisible());

    // The help file of the mode.
    const QString helpFile =
        mobile ? QFileInfo(Workspace(mobile).ProgramPath()).absolutePath() + QStringLiteral("/RARUDADAD.HLP")
               : ctx.dtmFI->VhConfigInfo().HelpFilePath() + QStringLiteral("ZeltoRMS_FieldInterview.chm");
    QCOMPARE(ApplicationHelpFile(), helpFile);

    // The splash stays, with the arrow again, until the main window shows.
    QPointer<TfrmSplash> splash = SplashWindow();
    QVERIFY(splash);
    QVERIFY(splash->isVisible());
    QCOMPARE(splash->cursor().shape(), Qt::ArrowCursor);
    // The bar keeps the position of the last step.
    QCOMPARE(NamedChild<QProgressBar>(splash, "pbarPrimary")->value(), positions.last());
    QVERIFY(NamedChild<QLabel>(splash, "lblPROGRAM_GROUP")->isVisible());
    // After this call, showing the main window frees the splash; the QPointer going null proves it
    // was deleted.
    WatchMainWindow(main, false);
    main->show();
    QVERIFY(splash.isNull());
    QCOMPARE(SplashWindow(), nullptr);
}

void TestStartup::registeredFactoryMakesTheMainWindow() {
    QString modulesAtFactory;
    Qt::CursorShape splashCursor = Qt::ArrowCursor;
    QPointer<QWidget> made;
    RegisterMainWindowFactory([&](TFIContext& ctx) -> QWidget* {
        modulesAtFactory = ModulesOf(ctx);
        // BlankCursor marks that no splash existed, so it cannot be mistaken for either expected
        // shape.
        splashCursor = SplashWindow() ? SplashWindow()->cursor().shape() : Qt::BlankCursor;
        auto* w = new QWidget();
        w->setWindowTitle(QStringLiteral("FI list"));
        made = w;
        return w;
    });
    TFIContext ctx(FOffice->ProgramPath());
    TFIStartup startup(ctx);
    QWidget* main = startup.Run();
    QCOMPARE(main, made.data());
    QCOMPARE(modulesAtFactory, QStringLiteral("MACNF"));
    // The hourglass while the parts are made, the arrow again afterwards.
    QCOMPARE(splashCursor, Qt::WaitCursor);
    QCOMPARE(SplashWindow()->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(ApplicationMainForm(), main);
    // The start-up frees the splash at the first showing of any main window.
    QVERIFY(SplashWindow());
    WatchMainWindow(main, false);
    main->show();
    QCOMPARE(SplashWindow(), nullptr);
    // The made window is the main form, so this call deletes it, which the QPointer confirms.
    FreeApplicationObjects();
    QVERIFY(made.isNull());

    // A factory that fails ends the start-up like any other error.
    RegisterMainWindowFactory(
        [](TFIContext&) -> QWidget* { throw EDatabaseError(QStringLiteral("no grid")); });
    TFIContext again(FOffice->ProgramPath());
    TFIStartup failing(again);
    // Run handles the exception itself: it returns nullptr, shows the message through the prompts
    // and frees the splash.
    QCOMPARE(failing.Run(), nullptr);
    QVERIFY(FPrompts->LastText().startsWith(QStringLiteral("no grid")));
    QCOMPARE(SplashWindow(), nullptr);
    QCOMPARE(ApplicationMainForm(), nullptr);
}

void TestStartup::missingConfigurationFileEndsTheStartUp() {
    QTemporaryDir nowhere;
    // A program folder with the suite's marker but no configuration beside it.
    TFIContext ctx(nowhere.filePath(QStringLiteral("Varnholt.App/FI/fi")));
    TFIStartup startup(ctx);
    QCOMPARE(startup.Run(), nullptr);
    // The message, through the prompt interface, and nothing more.
    QCOMPARE(FPrompts->Texts(), QStringList{QStringLiteral("Varnholt.ini not found.")});
    // The single message is shown as an error.
    QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtError);
    // The first step had begun; no data module and no main window exist.
    QCOMPARE(startup.StepCaptions(), QStringList{QStringLiteral("Initializing [Configuration Tables]...")});
    QCOMPARE(ModulesOf(ctx), QString());
    QCOMPARE(ApplicationMainForm(), nullptr);
    QCOMPARE(SplashWindow(), nullptr);
    // An expected error: no report.
    QVERIFY(ReportFiles(CrashReporter().ReportFolder()).isEmpty());
}

void TestStartup::databaseErrorEndsTheStartUpWithAReport() {
    // A configuration file whose database cannot be reached; its connection
    // string carries a password.
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Varnholt.Cfg/Varnholt.ini"));
    QVERIFY(QDir().mkpath(QFileInfo(ini).absolutePath()));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Port 1 on the local host, so the connection cannot open; the password is kSecret.
    f.write(QStringLiteral("[DataProvider]\nConnStr=Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=none;"
                           "User ID=fi;Password=%1;Initial Catalog=CFG\n[Paths]\nHelpPath=%2/help/\n")
                .arg(kSecret, dir.path())
                .toUtf8());
    f.close();
    TFIContext ctx(dir.filePath(QStringLiteral("Varnholt.App/FI/fi")));
    TFIStartup startup(ctx);
    QCOMPARE(startup.Run(), nullptr);
    QCOMPARE(ApplicationMainForm(), nullptr);
    QCOMPARE(SplashWindow(), nullptr);
    // The FI module was never made.
    QVERIFY(!ctx.dtmFI);
    QCOMPARE(FPrompts->Records().size(), 1);
    const QString shown = FPrompts->LastText();
    QVERIFY2(!shown.contains(kSecret), qPrintable(shown));
    // An unexpected error: the message names the report, which holds no secret.
    const QStringList reports = ReportFiles(CrashReporter().ReportFolder());
    QCOMPARE(reports.size(), 1);
    const QString report = ReadAll(QDir(CrashReporter().ReportFolder()).filePath(reports.first()));
    // The one message names the report file so it can be found.
    QVERIFY(shown.contains(reports.first()));
    QVERIFY(report.contains(QStringLiteral("Where:          Start-up\n")));
    QVERIFY2(!report.contains(kSecret), qPrintable(report));
}

void TestStartup::crashReporterIsConnectedToTheAccessModule() {
    TFIContext ctx(FOffice->ProgramPath());
    ctx.Create(ctx.dtmMastCfg);
    ctx.Create(ctx.dtmAccess);
    ConnectCrashReporter(ctx);
    // Nobody signed in: no user details.
    QVERIFY(CrashReporter().UserInfo().isEmpty());
    // The sign-in's errors reach the reporter.
    QVERIFY(ctx.dtmAccess->OnErrorReport);
    // The error text carries the password; the shown message must mask it with *** and the report
    // must not contain it.
    ctx.dtmAccess->OnErrorReport(QStringLiteral("Login"),
                                 QStringLiteral("The server refused: Password=") + kSecret);
    QCOMPARE(FPrompts->Records().size(), 1);
    QVERIFY(FPrompts->LastText().startsWith(QStringLiteral("The server refused: Password=***")));
    const QStringList reports = ReportFiles(CrashReporter().ReportFolder());
    QCOMPARE(reports.size(), 1);
    const QString report = ReadAll(QDir(CrashReporter().ReportFolder()).filePath(reports.first()));
    // The report records where the error happened, taken from the first argument.
    QVERIFY(report.contains(QStringLiteral("Where:          Login\n")));
    QVERIFY(!report.contains(kSecret));
}

void TestStartup::aboutBoxShowsTheConfigurationFileAndNoSecret() {
    // The workspace's base connection string, with a password the driver
    // does not need (the test servers do not ask for one).
    const QString ini = FOffice->IniPath();
    // The original text is kept so the shared workspace's file can be put back.
    const QString original = ReadAll(ini);
    const QString base = FOffice->Workspace().BaseConnectionString();
    SetConnStr(ini, base + QStringLiteral(";Password=") + kSecret);
    // The destructor writes the original file back even when a QVERIFY returns early, so later
    // tests see an unchanged configuration.
    struct TRestore {
        QString path;
        QString text;
        ~TRestore() {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(text.toUtf8());
        }
    } restore{ini, original};

    TFIContext ctx(FOffice->ProgramPath());
    ctx.Create(ctx.dtmMastCfg);
    QStringList texts;
    TModalDriver driver;
    // Runs when the modal dialog opens: it opens the file versions view, collects every text, then
    // closes the inner and the outer dialog.
    driver.Then([&](QWidget* dialog) {
        auto* about = qobject_cast<TfrmAbout*>(dialog);
        QVERIFY(about);
        about->btnFileVersionsClick();
        texts = AllTexts(about);
        NamedChild<QPushButton>(about, "btnOk2")->click();
        NamedChild<QPushButton>(about, "btnOK")->click();
    });
    // Blocks until the driver has closed the dialog.
    ShowAboutBox(ctx);
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    // Either form of the path is accepted, since the absolute and canonical paths differ when the
    // folder is reached through a link.
    QVERIFY(texts.contains(QFileInfo(ini).absoluteFilePath()) ||
            texts.contains(QFileInfo(ini).canonicalFilePath()));
    // Neither the password nor the keys "Password" or "Provider=" may appear, which rules out
    // showing the connection string at all.
    for (const QString& t : texts) {
        QVERIFY2(!t.contains(kSecret), qPrintable(t));
        QVERIFY2(!t.contains(QStringLiteral("Password"), Qt::CaseInsensitive), qPrintable(t));
        QVERIFY2(!t.contains(QStringLiteral("Provider="), Qt::CaseInsensitive), qPrintable(t));
    }
}

// QTEST_MAIN creates the QApplication and runs the slots in order.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
