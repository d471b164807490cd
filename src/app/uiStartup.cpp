/*
 * Takes the process from the application object to the message loop. RunFieldInterview builds the
 * application, the crash handlers and the prompts, then TFIStartup::Run shows the splash and runs
 * the start-up steps. The last of those steps connects the crash reporter and asks the registered
 * factory, or the placeholder, for the main window. TSplashProgress copies each step into the
 * splash and into the caption and position lists. TMainWindowWatcher frees the splash on the main
 * window's first Show event and can quit or save a screenshot for scripts. The windows, the
 * application objects and the help viewer are released inside the context's scope, before the help
 * handler is uninstalled.
 */
#include "app/uiStartup.h"

#include "app/fmSplash.h"
#include "app/uiApplication.h"
#include "app/uiFIUserPrompts.h"
#include "app/utCrashReport.h"
#include "app/utStartup.h"
#include "db/VhConfigInfo.h"
#include "fiVersion.h"
#include "logic/access/VhApplicationInfo.h"
#include "logic/access/dmAccess.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/help/VhHtmlHelp.h"
#include "ui/access/fmAbout.h"
#include "widgets/fmHelpViewer.h"
#include "widgets/uiLogo.h"
#include "widgets/uiThemeSupport.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QWindow>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <thread>

namespace {

// The font configuration is read on a second thread while the application
// object connects to the display: fontconfig parses some fifty XML files,
// several milliseconds that nothing before the splash window's first text
// needs.  Wait() before the first text; fontconfig keeps what was read for
// the whole process (a second reader would only read it again).
class TFontConfigPreload {
public:
    // A failed thread start throws std::system_error and leaves FThread default-constructed and
    // not joinable, so Wait() and the destructor do nothing.
    TFontConfigPreload() {
        try {
            FThread = std::thread([] { FcInit(); });
        } catch (const std::system_error&) {
            // No thread: the first text reads the configuration itself.
        }
    }
    // Joining in the destructor as well means a joinable std::thread is never destroyed, which
    // would call std::terminate, even when an exception unwinds RunFieldInterview before Wait() is
    // reached.
    ~TFontConfigPreload() { Wait(); }
    TFontConfigPreload(const TFontConfigPreload&) = delete;
    TFontConfigPreload& operator=(const TFontConfigPreload&) = delete;

    // Can be called more than once: after the first join the thread is no longer joinable.
    void Wait() {
        if (FThread.joinable())
            FThread.join();
    }

private:
    std::thread FThread;
};

// A function-local static exists before the first RegisterMainWindowFactory call, whatever the
// order of static initialisation. An empty std::function means that no factory is registered.
TMainWindowFactory& RegisteredFactory() {
    static TMainWindowFactory factory;
    return factory;
}

// Any non-empty value other than exactly "0" switches the option on, so "1", "yes" and even
// "false" all count. A variable that is unset or empty is off.
bool EnvironmentSwitch(const char* name) {
    const QByteArray value = qgetenv(name);
    return !value.isEmpty() && value != "0";
}

// The splash window as the progress display of the start-up steps.
class TSplashProgress final : public IVhStartupProgress {
public:
    TSplashProgress(TfrmSplash* splash, QStringList& captions, QList<int>& positions, bool trace)
        : FSplash(splash), FCaptions(captions), FPositions(positions), FTrace(trace) {}

    // The splash is checked again after PrimaryStepIt because the guarded pointer turns null if
    // the splash was destroyed during the step. The caption and position recorded are the ones the
    // splash reports after the step, not the arguments passed in.
    void PrimaryStepIt(int iMax, const QString& sCaption) override {
        if (!FSplash)
            return;
        FSplash->PrimaryStepIt(iMax, sCaption);
        if (!FSplash)
            return;
        const QString caption = FSplash->PrimaryCaption();
        const int position = FSplash->PrimaryPosition();
        FCaptions.append(caption);
        FPositions.append(position);
        if (FTrace)
            QTextStream(stdout) << "Startup step: " << caption << " " << position << "%" << Qt::endl;
    }

private:
    // A guarded pointer: if the splash is freed elsewhere while the steps run, this becomes null
    // instead of dangling.
    QPointer<TfrmSplash> FSplash;
    // These are references into TFIStartup's lists. Those lists outlive this object, which lives
    // only inside Run's try block.
    QStringList& FCaptions;
    QList<int>& FPositions;
    bool FTrace;
};

// Watches the main window: its first showing frees the splash window.
class TMainWindowWatcher final : public QObject {
public:
    // The watcher is parented to the watched window, so it is deleted with that window and needs
    // no other owner. As an event filter it sees the window's events before the window does.
    TMainWindowWatcher(QWidget* window, bool exitWhenIdle, const QString& screenshotFile)
        : QObject(window), FExitWhenIdle(exitWhenIdle), FScreenshotFile(screenshotFile) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // FShown limits the work to the first Show; later hide and show cycles pass through
        // untouched. The actions are queued on a zero timer so they run after the show has
        // finished and the loop is idle. A screenshot file takes precedence over exit-when-idle.
        if (event->type() == QEvent::Show && !FShown) {
            FShown = true;
            FreeSplashWindow();
            // The window is held as a QPointer so the queued lambdas can tell whether it was
            // deleted before they run.
            QPointer<QWidget> window = qobject_cast<QWidget*>(watched);
            if (!FScreenshotFile.isEmpty()) {
                const QString file = FScreenshotFile;
                QTimer::singleShot(0, qApp, [window, file] { SaveScreenWhenPainted(window, file, 0); });
            } else if (FExitWhenIdle) {
                QTimer::singleShot(0, qApp, [window] {
                    QTextStream(stdout)
                        << "Main window shown: " << (window ? window->windowTitle() : QString()) << Qt::endl;
                    QCoreApplication::exit(0);
                });
            }
        }
        // Returns the base class result, so the window still receives every event, the Show event
        // included.
        return QObject::eventFilter(watched, event);
    }

private:
    // Waits (up to about 30 seconds) until the window system shows the main
    // window, paints it, saves the whole screen as the window system holds it
    // and quits: exit code 0 when the file was written, 1 when not.
    static void SaveScreenWhenPainted(QPointer<QWidget> window, const QString& file, int attempt) {
        if (!window) {
            QTextStream(stderr) << "Screenshot not saved: the main window is gone." << Qt::endl;
            QCoreApplication::exit(1);
            return;
        }
        QWindow* handle = window->windowHandle();
        // Polls every 50 ms. With attempt starting at 0 and giving up at 600, the wait lasts 600 ×
        // 50 ms = 30 s before the program exits with code 1.
        if (!handle || !handle->isExposed()) {
            if (attempt >= 600) {
                QTextStream(stderr) << "Screenshot not saved: the main window was never exposed." << Qt::endl;
                QCoreApplication::exit(1);
                return;
            }
            QTimer::singleShot(50, qApp,
                               [window, file, attempt] { SaveScreenWhenPainted(window, file, attempt + 1); });
            return;
        }
        // repaint() paints synchronously, so the grab contains the window's current content.
        // grabWindow(0) grabs the whole screen, not only this window.
        window->repaint();
        QScreen* screen = window->screen();
        const QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
        if (shot.isNull() || !shot.save(file, "PNG")) {
            QTextStream(stderr) << "Screenshot not saved: " << file << Qt::endl;
            QCoreApplication::exit(1);
            return;
        }
        // frameGeometry includes the window-system frame, so the printed position is the frame's
        // top-left corner inside the saved screen image.
        const QRect frame = window->frameGeometry();
        QTextStream(stdout) << "Main window shown: " << window->windowTitle() << Qt::endl
                            << "Screenshot saved: " << shot.width() << "x" << shot.height()
                            << ", main window at " << frame.x() << "," << frame.y() << " " << frame.width()
                            << "x" << frame.height() << Qt::endl;
        QCoreApplication::exit(0);
    }

    bool FExitWhenIdle = false;
    QString FScreenshotFile;
    bool FShown = false;
};

// The main window until the FI list window takes its place.
class TfrmPlaceholderMain final : public TKorThemeMainWindow {
public:
    // Keeps the context by reference, so the context must outlive this window. RunFieldInterview
    // frees the application objects inside the context's scope.
    explicit TfrmPlaceholderMain(TFIContext& ctx) : FContext(ctx) {
        setObjectName(QStringLiteral("frmPlaceholderMain"));
        setWindowTitle(QStringLiteral("Field Interview"));
        setWindowIcon(VhProgramIcon());
        resize(793, 545);
        auto* text = new QLabel(QStringLiteral("The FI list window is not available yet."), this);
        text->setObjectName(QStringLiteral("lblNotAvailable"));
        text->setAlignment(Qt::AlignCenter);
        setCentralWidget(text);

        QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
        QAction* exit = file->addAction(QStringLiteral("E&xit"));
        exit->setObjectName(QStringLiteral("actExit"));
        connect(exit, &QAction::triggered, this, &QWidget::close);

        QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
        QAction* helpContents = help->addAction(QStringLiteral("&Help"));
        helpContents->setObjectName(QStringLiteral("miHelp"));
        helpContents->setShortcut(QKeySequence(Qt::Key_F1));
        helpContents->setShortcutContext(Qt::ApplicationShortcut);
        connect(helpContents, &QAction::triggered, this, [] { ApplicationHelpContents(); });
        QAction* about = help->addAction(QStringLiteral("About"));
        about->setObjectName(QStringLiteral("miAbout"));
        connect(about, &QAction::triggered, this, [this] { ShowAboutBox(FContext); });

        // The help file of the program (office: the configured help path).
        if (ctx.dtmFI)
            SetApplicationHelpFile(FIHelpFileName(
                ctx.dtmFI->IsMobile(), ctx.dtmFI->VhConfigInfo().HelpFilePath(), ctx.ProgramPath()));
        // Centres the window on the primary screen's available area. With an area of 0,0 1920x1040
        // and this 793x545 size, QRect centres are (959,519) and (396,272), so the window moves to
        // (563,247).
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }

protected:
    // Frees the splash on its own show as well, so the placeholder drops the splash even when it
    // is shown without WatchMainWindow.
    void showEvent(QShowEvent* event) override {
        FreeSplashWindow();
        TKorThemeMainWindow::showEvent(event);
    }

private:
    TFIContext& FContext;
};

} // namespace

// Assigning an empty function clears the registration, and MainWindowFactory then falls back to
// the placeholder.
void RegisterMainWindowFactory(TMainWindowFactory factory) {
    RegisteredFactory() = std::move(factory);
}

// Returns a copy, so a factory registered later does not change one that a caller already holds.
TMainWindowFactory MainWindowFactory() {
    if (RegisteredFactory())
        return RegisteredFactory();
    return CreatePlaceholderMainWindow;
}

QWidget* CreatePlaceholderMainWindow(TFIContext& ctx) {
    return new TfrmPlaceholderMain(ctx);
}

// The provider captures ctx by reference and reads ctx.dtmAccess only when a report is made, so it
// still works if dtmAccess is created later. RunFieldInterview clears it before ctx is destroyed.
// The error hook and the after-login hook, in contrast, are set only if dtmAccess exists now.
void ConnectCrashReporter(TFIContext& ctx) {
    TdtmAccess* access = ctx.dtmAccess;
    CrashReporter().SetUserInfoProvider([&ctx]() {
        TCrashUserInfo info;
        if (!ctx.dtmAccess)
            return info;
        const QStringList& names = ctx.dtmAccess->CustomFieldNames();
        const QStringList& values = ctx.dtmAccess->CustomFieldValues();
        // Pairs names with values by position and stops at the shorter list. Entries with an empty
        // value are left out.
        for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
            if (!values.at(i).isEmpty())
                info.append({names.at(i), values.at(i)});
        return info;
    });
    if (!access)
        return;
    access->OnErrorReport = [](const QString& where, const QString& message) {
        CrashReporter().ReportError(where, message);
    };
    access->AddAfterLoginEvent([](QObject*) { CrashReporter().RefreshSignalReport(); });
}

// The watcher's QObject parent is the window, which owns and deletes it.
void WatchMainWindow(QWidget* mainWindow, bool exitWhenIdle, const QString& screenshotFile) {
    if (mainWindow)
        new TMainWindowWatcher(mainWindow, exitWhenIdle, screenshotFile);
}

TFIStartup::TFIStartup(TFIContext& ctx) : FContext(ctx) {}

TFIStartup::~TFIStartup() = default;

// Clearing the lists first means a second Run records only its own steps.
QWidget* TFIStartup::Run() {
    FStepCaptions.clear();
    FStepPositions.clear();

    // The splash, shown and painted at once.
    auto* splash = new TfrmSplash();
    // The splash is registered before it is shown so that FreeSplashWindow, called on the main
    // window's show or after a failure, can find and free it. repaint() paints at once, without
    // waiting for the message loop.
    SetSplashWindow(splash);
    splash->show();
    splash->repaint();

    // The hourglass on the splash until the main window exists, given back
    // on every exit.
    splash->setCursor(Qt::WaitCursor);
    // Holds a QPointer because the splash is usually freed by the time Run returns. The cursor is
    // restored only if the splash still exists.
    struct TCursorGuard {
        QPointer<TfrmSplash> Splash;
        ~TCursorGuard() {
            if (Splash)
                Splash->setCursor(Qt::ArrowCursor);
        }
    } cursorGuard{splash};

    splash->ShowProgress();

    QWidget* mainWindow = nullptr;
    try {
        TSplashProgress progress(splash, FStepCaptions, FStepPositions, FTraceSteps);
        // The callback runs inside the start-up steps, so a throw from the crash-reporter hook-up
        // or from the factory reaches the catch below. mainWindow is set only after
        // AddApplicationObject has returned.
        RunStartupSteps(FContext, progress, [&] {
            ConnectCrashReporter(FContext);
            QWidget* created = MainWindowFactory()(FContext);
            AddApplicationObject(created, true);
            mainWindow = created;
        });
    } catch (...) {
        // Restores the cursor, frees the splash and deletes any main window already made before
        // the reporter shows the error. Returning null makes RunFieldInterview skip the message
        // loop and keep exit code 1.
        if (cursorGuard.Splash)
            cursorGuard.Splash->setCursor(Qt::ArrowCursor);
        FreeSplashWindow();
        delete mainWindow;
        CrashReporter().HandleException(std::current_exception(), QStringLiteral("Start-up"));
        return nullptr;
    }
    return mainWindow;
}

int RunFieldInterview(int& argc, char** argv) {
    // Constructed first so that the fontconfig thread runs while the application object connects
    // to the display.
    TFontConfigPreload fontConfig;
    TFIApplication app(argc, argv);
    // The application's title (message boxes use it); no display name, which
    // the window system would append to every window title.
    QApplication::setApplicationName(QStringLiteral("Field Interview"));
    QApplication::setApplicationVersion(QStringLiteral(FI_FILE_VERSION));
    QApplication::setWindowIcon(VhProgramIcon());

    // Program load: the application info, the crash reporter's handlers and
    // the help handler with its viewer.
    VhApplicationInfo();
    CrashReporter().InstallProcessHandlers();
    TVhHelpViewerHost helpViewer;

    std::unique_ptr<TFIUserPrompts> prompts;
    // With FI_PROMPTS=stderr no TFIUserPrompts is installed, so whatever prompt implementation is
    // already in place stays active.
    if (qgetenv("FI_PROMPTS") != "stderr")
        prompts = std::make_unique<TFIUserPrompts>();

    // Stays 1 unless the message loop runs, so a failed start-up ends the process with 1.
    int exitCode = 1;
    // The splash window shows text at once.
    fontConfig.Wait();
    {
        // The inner scope destroys the context, and with it the data modules, after the windows
        // that use them are freed and before the help handler is uninstalled.
        TFIContext ctx;
        TFIStartup startup(ctx);
        startup.SetTraceSteps(EnvironmentSwitch("FI_TRACE_STARTUP"));
        QWidget* mainWindow = startup.Run();
        if (mainWindow) {
            WatchMainWindow(mainWindow, EnvironmentSwitch("FI_EXIT_WHEN_IDLE"),
                            qEnvironmentVariable("FI_SCREENSHOT"));
            mainWindow->show();
            exitCode = app.exec();
        }
        // The windows go before the data modules they use.
        FreeSplashWindow();
        helpViewer.CloseAll();
        FreeApplicationObjects();
        // Clears the provider, which holds a reference to ctx, before ctx is destroyed at the end
        // of the scope.
        CrashReporter().SetUserInfoProvider({});
    }
    UninstallVhHtmlHelp();
    return exitCode;
}
