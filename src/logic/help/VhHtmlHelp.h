#pragma once
// The program's help.
//
// The help is a set of HTML pages shown in the program's own help viewer
// (fmHelpViewer.h), which opens at the contents page.  The configured help
// file names of the suite keep working: the office help
// "ZeltoRMS_FieldInterview.chm" in the configured help folder and the mobile
// help "RARUDADAD.HLP" beside the program.  A .chm or .hlp name finds the HTML
// help of the same base name:
//
//   <folder>/<base>/index.html     a folder of that name with its contents page
//   <folder>/<base>.html (.htm)    an index page of that name
//
// looked for first in the folder the name gives, then in the program's own
// help folder (<program folder>/help).  A name ending in .htm or .html is the
// contents page itself.  The build puts the help into bin/help/ beside the
// program; an administrator copies that folder into the configured help path.
//
// Paths are resolved safely: the contents page must lie inside the help's own
// folder once links are followed, and the viewer shows nothing from outside
// that folder.
//
// Help requests: the "&Help" commands of the windows and F1 ask for the
// contents (ApplicationHelpContents()).  The program-wide TVhHtmlHelp is the
// application's help hook; it shows the help file the application names
// (SetApplicationHelpFile), or the message "Help file '<path>' not found."
// (error icon, OK) when there is no help for that name.
//
//   InstallVhHtmlHelp();                                  // at program start
//   SetApplicationHelpFile(FIHelpFileName(mobile, helpPath, programPath));
//   ApplicationHelpContents();                            // F1

#include <QList>
#include <QString>
#include <QtGlobal>

class QObject;

// Help commands of the application (the numbers of the suite's platform).
enum TVhHelpCommand {
    HELP_CONTEXT = 1,  // a topic by context number
    HELP_QUIT = 2,     // close the help
    HELP_CONTENTS = 3, // the table of contents
    HELP_FINDER = 11,  // the table of contents
};

// Viewer commands.
enum TVhHelpViewerCommand {
    HH_DISPLAY_TOPIC = 0,
    HH_DISPLAY_TOC = 1,
};

// Where the HTML help of one help file name is.
struct TVhHelpLocation {
    QString ContentsPage; // canonical path of the contents page
    QString RootFolder;   // canonical folder the help's pages are shown from
    bool IsValid() const { return !ContentsPage.isEmpty(); }
};

// Shows help pages; the user-interface layer installs one (fmHelpViewer.h).
class IVhHelpViewer {
public:
    virtual ~IVhHelpViewer() = default;
    // Shows the help at `location` for the help file `helpFileName`: the
    // viewer already open on that help, or a new one.  `owner` is the window
    // asking (null: the active window).
    virtual void ShowHelp(QObject* owner, const QString& helpFileName, const TVhHelpLocation& location,
                          int command, qintptr data) = 0;
    // Closes every viewer.
    virtual void CloseAll() = 0;
};

class TVhHtmlHelp {
public:
    TVhHtmlHelp();
    // Closes the viewers.
    ~TVhHtmlHelp();
    TVhHtmlHelp(const TVhHtmlHelp&) = delete;
    TVhHtmlHelp& operator=(const TVhHtmlHelp&) = delete;

    // The application's help hook: a help request for the application's help
    // file.  A context request (HELP_CONTEXT) asks the viewer for a topic,
    // every other request for the contents; HELP_QUIT closes the viewers.
    // CallHelp is set true for an .HLP file (the standard handling shows it)
    // and false otherwise.  Returns true.
    bool ApplicationOnHelp(int Command, qintptr Data, bool& CallHelp);

    // Shows a help file in the viewer, owned by AOwner.  A file without help
    // gives the message "Help file '<full path>' not found.".
    void OpenHTMLHelpFile(QObject* AOwner, const QString& AHelpFileName, int ACommand, qintptr AData);

    // The full path of a help file name: an absolute name as it is, a
    // relative one under the program's folder (never the current folder).
    static QString HelpFileFullPath(const QString& AHelpFileName, const QString& AProgramFolder);
    // The HTML help of a help file name (see above); invalid when none.
    static TVhHelpLocation FindHtmlHelp(const QString& AHelpFileName, const QString& AProgramFolder);
    // True when `path` (a file) lies inside `rootFolder` once both are
    // resolved to canonical paths.
    static bool IsInsideFolder(const QString& path, const QString& rootFolder);

    // The program's folder used for relative names and the program's own
    // help folder (default: the running program's folder).
    void SetProgramFolder(const QString& folder) { FProgramFolder = folder; }
    QString ProgramFolder() const;

    // The viewer (not owned; null: none installed, help requests show nothing
    // but the not-found message).
    void SetViewer(IVhHelpViewer* viewer) { FViewer = viewer; }
    IVhHelpViewer* Viewer() const { return FViewer; }

    // Help files shown so far, in the order first shown.
    const QList<QString>& ShownHelpFiles() const { return FShown; }

private:
    QString FProgramFolder;
    IVhHelpViewer* FViewer = nullptr;
    QList<QString> FShown;
};

// The program-wide help handler (null until installed).
TVhHtmlHelp* VhHtmlHelp();
// Creates the program-wide handler if it does not exist and makes it the
// application's help hook.
void InstallVhHtmlHelp();
// Removes the hook, closes the viewers and frees the handler.
void UninstallVhHtmlHelp();

// The application's help file name (the main window sets it).
void SetApplicationHelpFile(const QString& fileName);
QString ApplicationHelpFile();
// A help request of the application: the help hook first; when it leaves
// the request to the standard handling (an .HLP file), the same viewer shows
// it.  False when no help handler is installed.
bool ApplicationHelpCommand(int Command, qintptr Data);
// The help's table of contents ("&Help" commands, F1).
bool ApplicationHelpContents();

// The help file of this program: in mobile mode the program's own folder +
// "RARUDADAD.HLP"; otherwise the configured help path (used as written, with
// its trailing separator) + "ZeltoRMS_FieldInterview.chm".
QString FIHelpFileName(bool isMobile, const QString& helpFilePath, const QString& programPath);
