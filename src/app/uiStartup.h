#pragma once
// The program's start-up: from the start of the process to the message loop.
//
//   1. The application object, titled "Field Interview", with the crash
//      reporter's handlers, the help handler and the Qt prompt interface.
//   2. The splash window, shown at once, with the hourglass on it until the
//      main window exists (reset on every exit).
//   3. The data modules and the main window, with their progress steps
//      (utStartup.h): five steps in office mode, three in mobile mode.
//   4. The main window is shown; its first showing frees the splash window.
//   5. The message loop runs until the main window closes.
//
// An error on the way (a missing configuration file: "Varnholt.ini not
// found.", a database that does not open) ends the start-up: the splash goes,
// the crash reporter shows the message (and reports an unexpected error), no
// main window is made and the process exits with code 1.
//
// The main window is made by a factory, so the FI list window can take its
// place without changes here:
//
//   RegisterMainWindowFactory([](TFIContext& ctx) -> QWidget* { return new TfrmMainFI(ctx); });
//
// Until one is registered the start-up ends with a placeholder main window.
// Whatever the factory makes becomes the application's main form; the
// start-up frees the splash when that window is first shown (a main window
// may also call FreeSplashWindow() itself, first thing in its show handler).
//
// Environment switches (for scripts and tests):
//   FI_EXIT_WHEN_IDLE=1   once the main window is shown and the program is
//                         idle, print "Main window shown: <title>" and quit
//                         with exit code 0;
//   FI_TRACE_STARTUP=1    print each start-up step as the splash shows it
//                         ("Startup step: Initializing [GUI]... 100%");
//   FI_SCREENSHOT=<file> once the main window is shown, exposed and painted,
//                         save the whole screen to <file> as PNG, print
//                         "Main window shown: <title>" and "Screenshot saved:
//                         <w>x<h>, main window at <x>,<y> <w>x<h>" and quit
//                         (exit code 1 when the file cannot be made);
//   FI_PROMPTS=stderr     messages go to standard error with their default
//                         answer instead of message boxes.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TFIContext;

using TMainWindowFactory = std::function<QWidget*(TFIContext&)>;

// Replaces the factory of the main window (an empty one restores the placeholder).
void RegisterMainWindowFactory(TMainWindowFactory factory);
// The registered factory, or the placeholder's.
TMainWindowFactory MainWindowFactory();
// The main window used until the FI list window exists: a QMainWindow titled
// "Field Interview" that says the list window is not available yet, with the
// Help menu ("&Help" F1, "About").  Sets the application's help file.
QWidget* CreatePlaceholderMainWindow(TFIContext& ctx);

// Steps 2 to 4 of the start-up on an existing application object.
class TFIStartup {
public:
    explicit TFIStartup(TFIContext& ctx);
    ~TFIStartup();
    TFIStartup(const TFIStartup&) = delete;
    TFIStartup& operator=(const TFIStartup&) = delete;

    // Print each step to standard output.
    void SetTraceSteps(bool value) { FTraceSteps = value; }

    // Shows the splash, creates the data modules and the main window (an
    // application form, not shown yet) and returns it; null when an error
    // ended the start-up (its message was shown and the splash freed).
    QWidget* Run();

    // The step captions the splash showed, in order ("Initializing [GUI]...").
    const QStringList& StepCaptions() const { return FStepCaptions; }
    // The bar positions after each step.
    const QList<int>& StepPositions() const { return FStepPositions; }

private:
    TFIContext& FContext;
    bool FTraceSteps = false;
    QStringList FStepCaptions;
    QList<int> FStepPositions;
};

// Connects the crash reporter to the context: the signed-in user's details
// come from the access module's diagnostic lists, the sign-in's errors go to
// the reporter, and the fatal-signal report is refreshed after every sign-in.
// Call once dtmAccess exists.
void ConnectCrashReporter(TFIContext& ctx);

// Frees the splash window when `mainWindow` is first shown and, with
// `exitWhenIdle`, quits the message loop once the program is idle after that
// (printing "Main window shown: <title>").  With `screenshotFile` it waits
// until the window is exposed and painted, saves the screen to that PNG file
// and quits (FI_SCREENSHOT above).
void WatchMainWindow(QWidget* mainWindow, bool exitWhenIdle, const QString& screenshotFile = {});

// The whole program (steps 1 to 5).  Returns the process exit code.
int RunFieldInterview(int& argc, char** argv);
