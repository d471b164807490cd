/*
 * Routes application help commands to an HTML help viewer. A single TVhHtmlHelp lives in a static
 * pointer, and the help file name is kept in a static string. ApplicationHelpCommand passes each
 * command to ApplicationOnHelp, which handles HTML files itself and hands old-style .HLP names
 * back. FindHtmlHelp turns a help name into an HTML page, which must lie inside its folder after
 * links are resolved. OpenHTMLHelpFile records the page and passes it to the viewer.
 */
#include "logic/help/VhHtmlHelp.h"

#include "core/utUserPrompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <memory>

namespace {

std::unique_ptr<TVhHtmlHelp>& HelpInstance() {
    // Empty until InstallVhHtmlHelp runs, so VhHtmlHelp returns null before then and after
    // UninstallVhHtmlHelp.
    static std::unique_ptr<TVhHtmlHelp> instance;
    return instance;
}

QString& HelpFile() {
    static QString file;
    return file;
}

// The entry of `folder` whose name equals `name` without regard to case
// (the exact spelling first); empty when there is none.
QString EntryIgnoringCase(const QString& folder, const QString& name, QDir::Filters filters) {
    const QDir dir(folder);
    const QString exact = dir.filePath(name);
    const QFileInfo exactInfo(exact);
    // The exact spelling is accepted only when its kind matches: a folder when Dirs is asked for,
    // a file otherwise.
    if (exactInfo.exists() && ((filters & QDir::Dirs) ? exactInfo.isDir() : exactInfo.isFile()))
        return exact;
    // Hidden entries are listed too. The first case-insensitive match in listing order wins.
    const QStringList entries = dir.entryList(filters | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return QString();
}

TVhHelpLocation Location(const QString& page, const QString& root) {
    // An empty page, or one that resolves outside root (through a link, for instance), gives an
    // invalid location.
    if (page.isEmpty() || !TVhHtmlHelp::IsInsideFolder(page, root))
        return {};
    return {QFileInfo(page).canonicalFilePath(), QFileInfo(root).canonicalFilePath()};
}

// The contents page of the help named `base` inside `folder`.
TVhHelpLocation FindInFolder(const QString& folder, const QString& base) {
    if (!QFileInfo(folder).isDir())
        return {};
    // For base "guide" in folder F, the search order is F/guide/index.html, then
    // F/guide/index.htm, then F/guide.html, then F/guide.htm, with case ignored at each step.
    const QString helpFolder = EntryIgnoringCase(folder, base, QDir::Dirs);
    if (!helpFolder.isEmpty()) {
        for (const char* index : {"index.html", "index.htm"}) {
            const TVhHelpLocation loc =
                Location(EntryIgnoringCase(helpFolder, QString::fromLatin1(index), QDir::Files), helpFolder);
            if (loc.IsValid())
                return loc;
        }
    }
    for (const char* ext : {".html", ".htm"}) {
        const TVhHelpLocation loc =
            Location(EntryIgnoringCase(folder, base + QString::fromLatin1(ext), QDir::Files), folder);
        if (loc.IsValid())
            return loc;
    }
    return {};
}

} // namespace

TVhHtmlHelp::TVhHtmlHelp() = default;

TVhHtmlHelp::~TVhHtmlHelp() {
    // Closes any help windows still open through the viewer.
    if (FViewer)
        FViewer->CloseAll();
}

QString TVhHtmlHelp::ProgramFolder() const {
    if (!FProgramFolder.isEmpty())
        return FProgramFolder;
    // Falls back to the executable's folder; empty when no application object exists.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

bool TVhHtmlHelp::ApplicationOnHelp(int Command, qintptr Data, bool& CallHelp) {
    const QString file = ApplicationHelpFile();
    // For an .HLP name nothing is opened here; CallHelp tells the caller to handle it.
    if (QFileInfo(file).suffix().toUpper() == QLatin1String("HLP")) {
        CallHelp = true;
        return true;
    }
    CallHelp = false;
    if (Command == HELP_QUIT) {
        if (FViewer)
            FViewer->CloseAll();
        return true;
    }
    OpenHTMLHelpFile(nullptr, file, Command == HELP_CONTEXT ? HH_DISPLAY_TOPIC : HH_DISPLAY_TOC,
                     Data < 0 ? 0 : Data);
    return true;
}

void TVhHtmlHelp::OpenHTMLHelpFile(QObject* AOwner, const QString& AHelpFileName, int ACommand,
                                   qintptr AData) {
    // The full path is used for the error text and for FShown; the page itself is located
    // separately.
    const QString full = HelpFileFullPath(AHelpFileName, ProgramFolder());
    const TVhHelpLocation location = FindHtmlHelp(AHelpFileName, ProgramFolder());
    if (!location.IsValid()) {
        ShowError(QStringLiteral("Help file '") + full + QStringLiteral("' not found."));
        return;
    }
    // Each distinct path is recorded once, in the order first shown, even when no viewer is set.
    if (!FShown.contains(full))
        FShown.append(full);
    if (FViewer)
        FViewer->ShowHelp(AOwner, full, location, ACommand, AData);
}

QString TVhHtmlHelp::HelpFileFullPath(const QString& AHelpFileName, const QString& AProgramFolder) {
    if (AHelpFileName.isEmpty())
        return QString();
    // An absolute name is cleaned as it is. A relative name is resolved against the program
    // folder, and gives empty when there is no folder.
    if (QDir::isAbsolutePath(AHelpFileName))
        return QDir::cleanPath(AHelpFileName);
    if (AProgramFolder.isEmpty())
        return QString();
    return QDir::cleanPath(QDir(AProgramFolder).absoluteFilePath(AHelpFileName));
}

TVhHelpLocation TVhHtmlHelp::FindHtmlHelp(const QString& AHelpFileName, const QString& AProgramFolder) {
    const QString full = HelpFileFullPath(AHelpFileName, AProgramFolder);
    if (full.isEmpty())
        return {};
    const QFileInfo fi(full);
    const QString ext = fi.suffix().toUpper();
    // A direct .htm or .html name is used only when it is a file that resolves inside its own
    // folder.
    if (ext == QLatin1String("HTM") || ext == QLatin1String("HTML"))
        return fi.isFile() ? Location(full, fi.absolutePath()) : TVhHelpLocation();
    // Any other extension is reduced to its base name: "guide.chm" gives "guide", which is then
    // searched for as a folder or a page.
    const QString base = fi.completeBaseName();
    // "." and ".." are refused so that the search cannot climb out of the folder.
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return {};
    QStringList folders{fi.absolutePath()};
    if (!AProgramFolder.isEmpty()) {
        // The program's help subfolder is searched second, and skipped when it resolves to the
        // same folder as the file's.
        const QString own = QDir::cleanPath(AProgramFolder + QStringLiteral("/help"));
        if (QFileInfo(own).canonicalFilePath() != QFileInfo(folders.first()).canonicalFilePath())
            folders.append(own);
    }
    for (const QString& folder : folders) {
        const TVhHelpLocation loc = FindInFolder(folder, base);
        if (loc.IsValid())
            return loc;
    }
    return {};
}

bool TVhHtmlHelp::IsInsideFolder(const QString& path, const QString& rootFolder) {
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    const QString canonicalRoot = QFileInfo(rootFolder).canonicalFilePath();
    if (canonicalPath.isEmpty() || canonicalRoot.isEmpty())
        return false;
    // The added slash stops root "/a/b" from accepting "/a/bc/x". The root itself is not counted
    // as inside.
    const QString prefix =
        canonicalRoot.endsWith(QLatin1Char('/')) ? canonicalRoot : canonicalRoot + QLatin1Char('/');
    return canonicalPath.startsWith(prefix);
}

TVhHtmlHelp* VhHtmlHelp() {
    return HelpInstance().get();
}

void InstallVhHtmlHelp() {
    // Installing again keeps the existing instance.
    if (!HelpInstance())
        HelpInstance() = std::make_unique<TVhHtmlHelp>();
}

void UninstallVhHtmlHelp() {
    HelpInstance().reset();
}

void SetApplicationHelpFile(const QString& fileName) {
    HelpFile() = fileName;
}

QString ApplicationHelpFile() {
    return HelpFile();
}

bool ApplicationHelpCommand(int Command, qintptr Data) {
    TVhHtmlHelp* help = VhHtmlHelp();
    if (!help)
        return false;
    bool callHelp = true;
    help->ApplicationOnHelp(Command, Data, callHelp);
    // An .HLP name gets the same handling as HTML: HELP_QUIT closes the viewer, and anything else
    // opens the HTML help of the same base name. The function returns false only when no help
    // object is installed.
    if (callHelp) {
        // The standard handling of an old-style help file: the HTML help of
        // the same base name, in the same viewer.
        if (Command == HELP_QUIT) {
            if (help->Viewer())
                help->Viewer()->CloseAll();
        } else {
            help->OpenHTMLHelpFile(nullptr, ApplicationHelpFile(),
                                   Command == HELP_CONTEXT ? HH_DISPLAY_TOPIC : HH_DISPLAY_TOC,
                                   Data < 0 ? 0 : Data);
        }
    }
    return true;
}

bool ApplicationHelpContents() {
    return ApplicationHelpCommand(HELP_CONTENTS, 0);
}

QString FIHelpFileName(bool isMobile, const QString& helpFilePath, const QString& programPath) {
    // A mobile unit uses a fixed .HLP name beside the executable. Otherwise a fixed .chm name is
    // appended directly to helpFilePath, which therefore needs its trailing separator.
    if (isMobile) {
        const QString program = programPath.isEmpty() && QCoreApplication::instance()
                                    ? QCoreApplication::applicationFilePath()
                                    : programPath;
        return QFileInfo(program).absolutePath() + QStringLiteral("/RARUDADAD.HLP");
    }
    return helpFilePath + QStringLiteral("ZeltoRMS_FieldInterview.chm");
}
