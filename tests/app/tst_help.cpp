// The help: help-file names mapped to the HTML help, the not-found message,
// the viewer (contents page, F1, reuse, navigation, staying inside the help
// folder) and the installed user's guide itself.
#include "app/uiStartup.h"
#include "core/utScriptedPrompts.h"
#include "logic/context/utFIContext.h"
#include "logic/help/VhHtmlHelp.h"
#include "support/tsNamedChild.h"
#include "widgets/fmHelpViewer.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

namespace {

// The controls of a help viewer, found by object name.
struct THelpViewerUi {
    // Looks up each control by its object name under the given form. The pointers are only good
    // while that form lives, so each test builds this struct after its viewer and keeps both in
    // the same scope.
    explicit THelpViewerUi(const QObject* form)
        : actBack(NamedChild<QAction>(form, "actBack")), actForward(NamedChild<QAction>(form, "actForward")),
          actContents(NamedChild<QAction>(form, "actContents")),
          txtHelp(NamedChild<TVhHelpBrowser>(form, "txtHelp")),
          lblStatus(NamedChild<QLabel>(form, "lblStatus")) {}

    // The navigation actions: tests read isEnabled to check the history state and call trigger to
    // move through it.
    QAction* actBack;
    QAction* actForward;
    QAction* actContents;
    // The browser that renders the pages. Tests call setSource and loadResource on it directly to
    // see which links and resources the viewer refuses.
    TVhHelpBrowser* txtHelp;
    // Shows the refusal message for an outside link. Tests clear it before each attempt and expect
    // it to be empty after a link inside the folder.
    QLabel* lblStatus;
};

// Creates any missing parent folders, then writes the text as UTF-8 and replaces an existing file.
// If the open fails, QVERIFY records the failure and returns from this helper only, so the caller
// carries on building the rest of the tree.
void WriteFile(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// A minimal page whose title is what the viewer puts in its window title; the body goes in
// verbatim. Example: Page("Other", "o") gives
// <html><head><title>Other</title></head><body>o</body></html>.
QString Page(const QString& title, const QString& body) {
    return QStringLiteral("<html><head><title>%1</title></head><body>%2</body></html>").arg(title, body);
}

// Like Page, but with a stylesheet link whose href is inserted as written. A relative href such as
// ../../../outside.css therefore resolves against the page's own folder.
QString StyledPage(const QString& title, const QString& css, const QString& body) {
    return QStringLiteral(
               "<html><head><title>%1</title><link rel=\"stylesheet\" type=\"text/css\" href=\"%2\">"
               "</head><body>%3</body></html>")
        .arg(title, css, body);
}

// The colour of the text of the page's first block (its heading).
QColor HeadingColor(QTextBrowser* browser) {
    // Takes the foreground of the first fragment of the first block. In the fixture pages that
    // block is the h1, so the colour shows which style sheet, if any, was applied.
    return browser->document()->firstBlock().begin().fragment().charFormat().foreground().color();
}

// Resolves symlinks and dot segments. It returns an empty string for a path that does not exist,
// so comparisons against it only make sense for existing files.
QString Canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

// The help folder the build installs beside the program.
QString InstalledHelpFolder() {
    // FI_TEST_BINARY_DIR comes from the test environment. If it is unset, the result is the
    // absolute path /bin/help.
    return qEnvironmentVariable("FI_TEST_BINARY_DIR") + QStringLiteral("/bin/help");
}

// A layout of help folders:
//   <root>/cfg/help/ZeltoRMS_FieldInterview/index.html     folder form
//   <root>/cfg/help/Other.html                             index-page form
//   <root>/cfg/help/Mixed_Case/INDEX.HTM                   other spelling
//   <root>/prog/help/RARUDADAD/index.html                  the program's own help folder
//   <root>/prog/help/ProgOnly.htm
//   <root>/cfg/help/Escaping/index.html -> <root>/outside.html (a link leaving the folder)
//   <root>/outside.html
struct THelpFixture {
    // By default the folder is removed with its contents when the fixture is destroyed, so each
    // test function builds a fresh tree.
    QTemporaryDir dir;
    // Canonical form of the temporary folder, so the expected paths match what the lookup returns
    // even when the temporary location is reached through a symlink.
    QString root;
    // The configured help folder. It ends in a slash so that file names can be appended directly.
    QString cfg;
    // Plays the program's folder. Its help subfolder is searched when the configured folder has no
    // match.
    QString prog;

    // Builds the whole tree on every construction. The contents page links to second.html, to a
    // file three levels up (root/outside.html) and to the web. It also loads a style sheet from
    // outside its folder that would make headings red, while second.html uses inside.css, which
    // makes them green.
    THelpFixture() {
        // Canonical here because dir.path() itself may pass through a symlink; canonicalFilePath
        // works because the temporary folder already exists.
        root = Canonical(dir.path());
        cfg = root + QStringLiteral("/cfg/help/");
        prog = root + QStringLiteral("/prog");
        WriteFile(cfg + QStringLiteral("ZeltoRMS_FieldInterview/index.html"),
                  StyledPage(QStringLiteral("Contents"), QStringLiteral("../../../outside.css"),
                             QStringLiteral("<h1>Title</h1><a href=\"second.html\">second</a> "
                                            "<a href=\"../../../outside.html\">out</a> "
                                            "<a href=\"http://example.com/\">web</a>")));
        WriteFile(cfg + QStringLiteral("ZeltoRMS_FieldInterview/second.html"),
                  StyledPage(QStringLiteral("Second"), QStringLiteral("inside.css"),
                             QStringLiteral("<h1>Two</h1>")));
        WriteFile(cfg + QStringLiteral("ZeltoRMS_FieldInterview/inside.css"),
                  QStringLiteral("h1 { color: #00a000; }"));
        WriteFile(root + QStringLiteral("/outside.css"), QStringLiteral("h1 { color: #ff0000; }"));
        WriteFile(cfg + QStringLiteral("Other.html"), Page(QStringLiteral("Other"), "o"));
        // Upper-case folder and index spelling. It is looked up as mixed_case.chm to check that
        // letter case is ignored.
        WriteFile(cfg + QStringLiteral("Mixed_Case/INDEX.HTM"), Page(QStringLiteral("Mixed"), "m"));
        // The mobile help sits under prog, not cfg, so finding it tests the fallback to the
        // program's own help folder.
        WriteFile(prog + QStringLiteral("/help/RARUDADAD/index.html"), Page(QStringLiteral("Mobile"), "r"));
        WriteFile(prog + QStringLiteral("/help/ProgOnly.htm"), Page(QStringLiteral("ProgOnly"), "p"));
        WriteFile(root + QStringLiteral("/outside.html"), Page(QStringLiteral("Outside"), "secret"));
        // The Escaping folder holds only a symbolic link whose target is outside cfg/help. The
        // lookup must reject it even though a file of the expected name is present.
        QDir().mkpath(cfg + QStringLiteral("Escaping"));
        QFile::link(root + QStringLiteral("/outside.html"), cfg + QStringLiteral("Escaping/index.html"));
    }
};

// Collects the help viewers that are open.
QList<TfrmHelpViewer*> OpenViewers() {
    // The first pass finds top-level viewers. The second finds viewers parented to other windows.
    // allWidgets also lists the top-level ones, so the contains check keeps each viewer once.
    // Hidden viewers are never counted.
    QList<TfrmHelpViewer*> result;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<TfrmHelpViewer*>(w); v && v->isVisible())
            result.append(v);
    // Viewers made under a window are its children, not top-level widgets.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* v = qobject_cast<TfrmHelpViewer*>(w); v && v->isVisible() && !result.contains(v))
            result.append(v);
    return result;
}

} // namespace

// Qt Test calls init before and cleanup after every test function (and every data row), so each
// one starts with a new prompt recorder and viewer host and no application help file.
class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    // Each _data function supplies rows, and Qt Test runs the matching function once per row.
    void helpFileNameOfTheProgram_data();
    void helpFileNameOfTheProgram();
    void findHtmlHelp_data();
    void findHtmlHelp();
    void relativeNamesResolveUnderTheProgramFolder();
    void notFoundMessage_data();
    void notFoundMessage();
    void contentsRequestOpensTheViewerAtItsContentsPage();
    void oldStyleHelpFileIsShownByTheSameViewer();
    void secondRequestReusesTheViewer();
    void helpQuitClosesTheViewers();
    void viewerStaysInsideTheHelpFolder();
    void backAndForward();
    void f1InTheMainWindowOpensTheContents();
    void installedGuide_data();
    void installedGuide();

private:
    // Collects the prompts that the code under test raises; tests read Records() for their text,
    // type and buttons. Made in init, destroyed in cleanup.
    std::unique_ptr<TScriptedPrompts> FPrompts;
    // The host that viewers are opened through. init checks that VhHtmlHelp() reports this host,
    // and its Viewers() list is how tests count and identify viewers.
    std::unique_ptr<TVhHelpViewerHost> FHost;
};

// The recorder and the host exist before any test asks for help. The two checks confirm that
// creating the host made VhHtmlHelp() available and bound it to this host.
void TestHelp::init() {
    FPrompts = std::make_unique<TScriptedPrompts>();
    FHost = std::make_unique<TVhHelpViewerHost>();
    QVERIFY(VhHtmlHelp());
    QCOMPARE(VhHtmlHelp()->Viewer(), FHost.get());
}

// Destroys the host first, then uninstalls the help object and clears the application's help file,
// so no state reaches the next test. The last check fails the test if a visible viewer survived.
void TestHelp::cleanup() {
    FHost.reset();
    UninstallVhHtmlHelp();
    SetApplicationHelpFile(QString());
    FPrompts.reset();
    QVERIFY(OpenViewers().isEmpty());
}

// The configured path is joined to the name by plain concatenation: "/srv/ws/help" without a
// trailing slash gives "/srv/ws/helpZeltoRMS_FieldInterview.chm". In mobile mode the path is
// ignored and the name is RARUDADAD.HLP in the program's folder: /srv/app/FI for the program
// /srv/app/FI/fi.
void TestHelp::helpFileNameOfTheProgram_data() {
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<QString>("helpPath");
    QTest::addColumn<QString>("expected");
    QTest::newRow("office") << false << "/srv/ws/help/"
                            << "/srv/ws/help/ZeltoRMS_FieldInterview.chm";
    QTest::newRow("office, path used as written") << false << "/srv/ws/help"
                                                  << "/srv/ws/helpZeltoRMS_FieldInterview.chm";
    QTest::newRow("mobile: beside the program") << true << "/srv/ws/help/"
                                                << "/srv/app/FI/RARUDADAD.HLP";
}

void TestHelp::helpFileNameOfTheProgram() {
    QFETCH(bool, mobile);
    QFETCH(QString, helpPath);
    QFETCH(QString, expected);
    QCOMPARE(FIHelpFileName(mobile, helpPath, QStringLiteral("/srv/app/FI/fi")), expected);
}

// Names are relative to the fixture root, and an empty page column means the lookup must fail. The
// rows cover the folder form, the index-page form, letter case, .HLP names, the fallback to
// prog/help, direct .html names and a contents page that resolves outside its folder.
void TestHelp::findHtmlHelp_data() {
    QTest::addColumn<QString>("name");   // relative to the fixture's root
    QTest::addColumn<QString>("page");   // expected contents page, relative to the root; empty: none
    QTest::addColumn<QString>("folder"); // expected root folder of the help
    QTest::newRow(".chm finds the folder of its name") << "cfg/help/ZeltoRMS_FieldInterview.chm"
                                                       << "cfg/help/ZeltoRMS_FieldInterview/index.html"
                                                       << "cfg/help/ZeltoRMS_FieldInterview";
    QTest::newRow(".CHM in upper case") << "cfg/help/ZeltoRMS_FieldInterview.CHM"
                                        << "cfg/help/ZeltoRMS_FieldInterview/index.html"
                                        << "cfg/help/ZeltoRMS_FieldInterview";
    QTest::newRow(".chm finds an index page of its name") << "cfg/help/Other.chm"
                                                          << "cfg/help/Other.html"
                                                          << "cfg/help";
    QTest::newRow("letter case of the folder and page") << "cfg/help/mixed_case.chm"
                                                        << "cfg/help/Mixed_Case/INDEX.HTM"
                                                        << "cfg/help/Mixed_Case";
    // An .HLP name in prog is looked up in prog/help, under the folder that has its base name.
    QTest::newRow(".HLP beside the program") << "prog/RARUDADAD.HLP"
                                             << "prog/help/RARUDADAD/index.html"
                                             << "prog/help/RARUDADAD";
    // cfg/help has no RARUDADAD entry, so the lookup falls back to prog/help even though the name
    // ends in .chm.
    QTest::newRow("configured folder empty: the program's help folder") << "cfg/help/RARUDADAD.chm"
                                                                        << "prog/help/RARUDADAD/index.html"
                                                                        << "prog/help/RARUDADAD";
    // The folder "nowhere" does not exist. Only the base name ProgOnly is used, and it is found as
    // prog/help/ProgOnly.htm.
    QTest::newRow("index page in the program's help folder") << "nowhere/ProgOnly.hlp"
                                                             << "prog/help/ProgOnly.htm"
                                                             << "prog/help";
    QTest::newRow("an .html name is the page itself") << "cfg/help/Other.html"
                                                      << "cfg/help/Other.html"
                                                      << "cfg/help";
    QTest::newRow("missing .html page") << "cfg/help/Missing.html"
                                        << ""
                                        << "";
    QTest::newRow("no help of that name") << "cfg/help/Unknown.chm"
                                          << ""
                                          << "";
    // Escaping/index.html is a symlink to root/outside.html. The resolved contents page lies
    // outside cfg/help/Escaping, so no location is returned.
    QTest::newRow("contents page leaving its folder") << "cfg/help/Escaping.chm"
                                                      << ""
                                                      << "";
    QTest::newRow("empty name") << ""
                                << ""
                                << "";
}

void TestHelp::findHtmlHelp() {
    QFETCH(QString, name);
    QFETCH(QString, page);
    QFETCH(QString, folder);
    THelpFixture fx;
    // An empty name stays empty instead of becoming root plus '/', so the last row really tests
    // the empty input.
    const QString full = name.isEmpty() ? QString() : fx.root + QLatin1Char('/') + name;
    const TVhHelpLocation loc = TVhHtmlHelp::FindHtmlHelp(full, fx.prog);
    if (page.isEmpty()) {
        // On a row that expects failure, the message shows the page the lookup returned, which
        // helps when it unexpectedly succeeds.
        QVERIFY2(!loc.IsValid(), qPrintable(loc.ContentsPage));
        return;
    }
    QVERIFY(loc.IsValid());
    QCOMPARE(loc.ContentsPage, fx.root + QLatin1Char('/') + page);
    QCOMPARE(loc.RootFolder, fx.root + QLatin1Char('/') + folder);
}

// cwd holds Trap/index.html, which would match Trap.chm. Relative names must resolve against the
// program folder passed as the second argument, never against the current folder.
void TestHelp::relativeNamesResolveUnderTheProgramFolder() {
    THelpFixture fx;
    // The current folder holds a help of the same name; it is never used.
    QTemporaryDir cwd;
    WriteFile(cwd.filePath(QStringLiteral("Trap/index.html")), Page(QStringLiteral("Trap"), "t"));
    // The current folder is process-wide. It is restored straight after the three calls, before
    // any QVERIFY could return early and leave it changed.
    const QString before = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    const TVhHelpLocation trap = TVhHtmlHelp::FindHtmlHelp(QStringLiteral("Trap.chm"), fx.prog);
    const TVhHelpLocation mobile = TVhHtmlHelp::FindHtmlHelp(QStringLiteral("RARUDADAD.HLP"), fx.prog);
    // x/../Trap.chm normalises to Trap.chm under prog. This only computes the path: the file need
    // not exist.
    const QString fullPath = TVhHtmlHelp::HelpFileFullPath(QStringLiteral("x/../Trap.chm"), fx.prog);
    QDir::setCurrent(before);
    QVERIFY(!trap.IsValid());
    QCOMPARE(mobile.ContentsPage, fx.prog + QStringLiteral("/help/RARUDADAD/index.html"));
    QCOMPARE(fullPath, fx.prog + QStringLiteral("/Trap.chm"));
    // With no program folder, a relative name has no full path and the result is empty.
    QCOMPARE(TVhHtmlHelp::HelpFileFullPath(QStringLiteral("Trap.chm"), QString()), QString());
}

// shownPath is the path the error message must quote. The relative name is expanded against
// /srv/prog, which the test sets: sub/../Help.chm becomes /srv/prog/Help.chm.
void TestHelp::notFoundMessage_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shownPath");
    QTest::newRow("office help missing") << "/srv/none/help/ZeltoRMS_FieldInterview.chm"
                                         << "/srv/none/help/ZeltoRMS_FieldInterview.chm";
    QTest::newRow("mobile help missing") << "/srv/none/FI/RARUDADAD.HLP"
                                         << "/srv/none/FI/RARUDADAD.HLP";
    QTest::newRow("relative name shown as its full path") << "sub/../Help.chm"
                                                          << "/srv/prog/Help.chm";
}

void TestHelp::notFoundMessage() {
    QFETCH(QString, name);
    QFETCH(QString, shownPath);
    VhHtmlHelp()->SetProgramFolder(QStringLiteral("/srv/prog"));
    SetApplicationHelpFile(name);
    // The call returns true even though nothing can open. The failure shows only as exactly one
    // recorded error prompt with a single OK button, and as no viewer and no shown help file.
    QVERIFY(ApplicationHelpContents());
    QCOMPARE(FPrompts->Records().size(), 1);
    QCOMPARE(FPrompts->Records().first().text,
             QStringLiteral("Help file '") + shownPath + QStringLiteral("' not found."));
    QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtError);
    QCOMPARE(FPrompts->Records().first().buttons, TMsgDlgButtons(mbOK));
    QVERIFY(OpenViewers().isEmpty());
    QVERIFY(VhHtmlHelp()->ShownHelpFiles().isEmpty());
}

void TestHelp::contentsRequestOpensTheViewerAtItsContentsPage() {
    THelpFixture fx;
    VhHtmlHelp()->SetProgramFolder(fx.prog);
    SetApplicationHelpFile(fx.cfg + QStringLiteral("ZeltoRMS_FieldInterview.chm"));
    bool callHelp = true;
    // The hook handles HELP_CONTENTS for a .chm itself: it opens the viewer and sets callHelp to
    // false, then returns true.
    QVERIFY(VhHtmlHelp()->ApplicationOnHelp(HELP_CONTENTS, 0, callHelp));
    QVERIFY(!callHelp);
    QVERIFY(FPrompts->Records().isEmpty());
    const QList<TfrmHelpViewer*> viewers = OpenViewers();
    QCOMPARE(viewers.size(), 1);
    QCOMPARE(viewers.first()->CurrentPage(), fx.cfg + QStringLiteral("ZeltoRMS_FieldInterview/index.html"));
    // The window title is "Field Interview Help - " followed by the page's title, here "Contents".
    QCOMPARE(viewers.first()->windowTitle(), QStringLiteral("Field Interview Help - Contents"));
    // ShownHelpFiles lists the help file name as it was set, not the HTML page that was opened.
    QCOMPARE(VhHtmlHelp()->ShownHelpFiles(),
             QList<QString>{fx.cfg + QStringLiteral("ZeltoRMS_FieldInterview.chm")});
}

void TestHelp::oldStyleHelpFileIsShownByTheSameViewer() {
    THelpFixture fx;
    VhHtmlHelp()->SetProgramFolder(fx.prog);
    SetApplicationHelpFile(fx.prog + QStringLiteral("/RARUDADAD.HLP"));
    // The hook leaves an .HLP file to the standard handling ...
    bool callHelp = false;
    // For an .HLP file the hook returns true but sets callHelp to true and opens nothing.
    QVERIFY(VhHtmlHelp()->ApplicationOnHelp(HELP_CONTENTS, 0, callHelp));
    QVERIFY(callHelp);
    QVERIFY(OpenViewers().isEmpty());
    // ... which shows the HTML help of the same base name.
    QVERIFY(ApplicationHelpContents());
    QCOMPARE(OpenViewers().size(), 1);
    QCOMPARE(OpenViewers().first()->CurrentPage(), fx.prog + QStringLiteral("/help/RARUDADAD/index.html"));
}

// Reuse is per help file. Asking again for the same .chm after moving to another page returns the
// same viewer, back at its contents page, while Other.chm gets a second viewer.
void TestHelp::secondRequestReusesTheViewer() {
    THelpFixture fx;
    VhHtmlHelp()->SetProgramFolder(fx.prog);
    SetApplicationHelpFile(fx.cfg + QStringLiteral("ZeltoRMS_FieldInterview.chm"));
    ApplicationHelpContents();
    QCOMPARE(FHost->Viewers().size(), 1);
    TfrmHelpViewer* first = FHost->Viewers().first();
    QVERIFY(first->ShowPage(fx.cfg + QStringLiteral("ZeltoRMS_FieldInterview/second.html")));
    ApplicationHelpContents();
    QCOMPARE(FHost->Viewers().size(), 1);
    QCOMPARE(FHost->Viewers().first(), first);
    // Back at the contents page.
    QCOMPARE(first->CurrentPage(), fx.cfg + QStringLiteral("ZeltoRMS_FieldInterview/index.html"));
    // Another help gets a viewer of its own.
    SetApplicationHelpFile(fx.cfg + QStringLiteral("Other.chm"));
    ApplicationHelpContents();
    QCOMPARE(FHost->Viewers().size(), 2);
}

void TestHelp::helpQuitClosesTheViewers() {
    THelpFixture fx;
    VhHtmlHelp()->SetProgramFolder(fx.prog);
    SetApplicationHelpFile(fx.cfg + QStringLiteral("ZeltoRMS_FieldInterview.chm"));
    ApplicationHelpContents();
    QCOMPARE(OpenViewers().size(), 1);
    // QPointer becomes null when the viewer object is deleted, so this checks that HELP_QUIT
    // destroys the viewer and does not just hide it.
    QPointer<TfrmHelpViewer> viewer = FHost->Viewers().first();
    ApplicationHelpCommand(HELP_QUIT, 0);
    QVERIFY(viewer.isNull());
    QVERIFY(OpenViewers().isEmpty());
}

void TestHelp::viewerStaysInsideTheHelpFolder() {
    THelpFixture fx;
    const TVhHelpLocation loc =
        TVhHtmlHelp::FindHtmlHelp(fx.cfg + QStringLiteral("ZeltoRMS_FieldInterview.chm"), fx.prog);
    // Built directly from a location found by FindHtmlHelp, bypassing the host and the application
    // hook.
    TfrmHelpViewer viewer(QStringLiteral("x.chm"), loc);
    const THelpViewerUi ui(&viewer);
    viewer.ShowContents();
    const QString contents = viewer.CurrentPage();
    // Links leading out of the folder, to the web or to mail are not followed.
    const QList<QUrl> refused = {QUrl::fromLocalFile(fx.root + QStringLiteral("/outside.html")),
                                 QUrl(QStringLiteral("../../../outside.html")),
                                 QUrl(QStringLiteral("http://example.com/")),
                                 QUrl(QStringLiteral("mailto:someone@example.com"))};
    // Each refused link is tried with a cleared status line, so the message checked comes from
    // that attempt. The page must stay on contents, and the outside file's word "secret" must
    // never appear.
    for (const QUrl& url : refused) {
        ui.lblStatus->clear();
        ui.txtHelp->setSource(url);
        QCOMPARE(viewer.CurrentPage(), contents);
        QVERIFY2(ui.lblStatus->text().startsWith(QStringLiteral("This link leads outside the help")),
                 qPrintable(url.toString()));
        QVERIFY(!ui.txtHelp->toPlainText().contains(QStringLiteral("secret")));
    }
    // A style sheet from outside the folder is not loaded; one inside is.
    QVERIFY(HeadingColor(ui.txtHelp) != QColor(0xff, 0, 0));
    QVERIFY(!viewer.ShowPage(fx.root + QStringLiteral("/outside.html")));
    QVERIFY(!viewer.ShowPage(fx.cfg + QStringLiteral("ZeltoRMS_FieldInterview/missing.html")));
    // For an outside file, loadResource gives no data whatever the resource type, so pages, style
    // sheets and images are all refused.
    for (int type : {int(QTextDocument::HtmlResource), int(QTextDocument::StyleSheetResource),
                     int(QTextDocument::ImageResource)})
        QVERIFY(ui.txtHelp->loadResource(type, QUrl::fromLocalFile(fx.root + QStringLiteral("/outside.html")))
                    .toByteArray()
                    .isEmpty());
    // A link inside the folder is followed.
    ui.txtHelp->setSource(QUrl(QStringLiteral("second.html")));
    QCOMPARE(viewer.CurrentPage(), fx.cfg + QStringLiteral("ZeltoRMS_FieldInterview/second.html"));
    QVERIFY(ui.lblStatus->text().isEmpty());
    QCOMPARE(HeadingColor(ui.txtHelp), QColor(0, 0xa0, 0));
}

void TestHelp::backAndForward() {
    THelpFixture fx;
    const TVhHelpLocation loc =
        TVhHtmlHelp::FindHtmlHelp(fx.cfg + QStringLiteral("ZeltoRMS_FieldInterview.chm"), fx.prog);
    TfrmHelpViewer viewer(QStringLiteral("x.chm"), loc);
    const THelpViewerUi ui(&viewer);
    viewer.show();
    viewer.ShowContents();
    // Back is disabled on the first page shown. After ShowPage it is enabled and Forward is not.
    // Going back enables Forward, and Contents jumps to the contents page whatever the history
    // holds.
    QVERIFY(!ui.actBack->isEnabled());
    QVERIFY(viewer.ShowPage(fx.cfg + QStringLiteral("ZeltoRMS_FieldInterview/second.html")));
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Field Interview Help - Second"));
    QVERIFY(ui.actBack->isEnabled());
    QVERIFY(!ui.actForward->isEnabled());
    ui.actBack->trigger();
    QCOMPARE(viewer.CurrentPage(), loc.ContentsPage);
    QVERIFY(ui.actForward->isEnabled());
    ui.actForward->trigger();
    QCOMPARE(viewer.CurrentPage(), fx.cfg + QStringLiteral("ZeltoRMS_FieldInterview/second.html"));
    ui.actContents->trigger();
    QCOMPARE(viewer.CurrentPage(), loc.ContentsPage);
}

void TestHelp::f1InTheMainWindowOpensTheContents() {
    // The program path does not exist; the placeholder main window only needs a context. The help
    // file is the one the build installs, so this also exercises the installed folder.
    TFIContext ctx(QStringLiteral("/nonexistent/Varnholt.App/FI/fi"));
    std::unique_ptr<QWidget> main(CreatePlaceholderMainWindow(ctx));
    // The help the build installs beside the program.
    SetApplicationHelpFile(InstalledHelpFolder() + QStringLiteral("/ZeltoRMS_FieldInterview.chm"));
    main->show();
    main->activateWindow();
    // The window must be active before the key is sent so that its F1 shortcut can fire.
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    QTest::keyClick(main.get(), Qt::Key_F1);
    // QTRY_COMPARE keeps processing events and rechecks until the timeout, because the viewer may
    // only appear after queued events run.
    QTRY_COMPARE(OpenViewers().size(), 1);
    // Canonical, because the viewer reports the resolved page path and the installed folder may be
    // reached through symlinks or dot segments.
    QCOMPARE(OpenViewers().first()->CurrentPage(),
             Canonical(InstalledHelpFolder() + QStringLiteral("/ZeltoRMS_FieldInterview/index.html")));
    QVERIFY(FPrompts->Records().isEmpty());

    // The Help menu's item does the same; the viewer is reused.
    QAction* help = main->findChild<QAction*>(QStringLiteral("miHelp"));
    QVERIFY(help);
    QCOMPARE(help->text(), QStringLiteral("&Help"));
    QCOMPARE(help->shortcut(), QKeySequence(Qt::Key_F1));
    // Triggered while the viewer from F1 is still open. The host still holds exactly one viewer
    // afterwards.
    help->trigger();
    QCOMPARE(FHost->Viewers().size(), 1);
}

void TestHelp::installedGuide_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("office") << "ZeltoRMS_FieldInterview";
    QTest::newRow("mobile") << "RARUDADAD";
}

void TestHelp::installedGuide() {
    QFETCH(QString, name);
    const QString folder = InstalledHelpFolder() + QLatin1Char('/') + name;
    // The installed copy is compared byte for byte with the guide's source pages, which are found
    // under FI_TEST_SOURCE_DIR.
    const QString source =
        qEnvironmentVariable("FI_TEST_SOURCE_DIR") + QStringLiteral("/docs/help/FieldInterview");
    QVERIFY2(QFileInfo(folder + QStringLiteral("/index.html")).isFile(), qPrintable(folder));

    // The installed pages are the guide's pages.
    const QStringList pages = QDir(source).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    // A lower bound, so that an empty or wrongly set source folder cannot pass the loop trivially.
    QVERIFY(pages.size() >= 10);
    for (const QString& page : pages) {
        QFile a(source + QLatin1Char('/') + page);
        QFile b(folder + QLatin1Char('/') + page);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), a.readAll());
    }

    // Every link of every page leads to an existing file inside the help, and
    // every page can be reached from the contents page.
    static const QRegularExpression href(QStringLiteral("(?:href|src)=\"([^\"#]*)(#[^\"]*)?\""));
    // Breadth-first walk from index.html. The reachable set is also the visited set, so each page
    // is queued and read once.
    QSet<QString> reachable{QStringLiteral("index.html")};
    QStringList queue{QStringLiteral("index.html")};
    while (!queue.isEmpty()) {
        const QString page = queue.takeFirst();
        QFile f(folder + QLatin1Char('/') + page);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        QVERIFY2(html.contains(QStringLiteral("<title>")), qPrintable(page));
        auto it = href.globalMatch(html);
        while (it.hasNext()) {
            // The regex captures the path of each href or src up to any fragment. Example:
            // href="search.html#top" gives search.html. A bare "#anchor" gives an empty path,
            // which is skipped.
            const QString target = it.next().captured(1);
            if (target.isEmpty())
                continue;
            // A colon means a scheme such as http: or mailto:, so any external link fails here.
            QVERIFY2(!target.contains(QLatin1Char(':')), qPrintable(page + QStringLiteral(": ") + target));
            const QString path = folder + QLatin1Char('/') + target;
            QVERIFY2(QFileInfo(path).isFile(),
                     qPrintable(page + QStringLiteral(" links to missing ") + target));
            // This also fails links that climb out of the folder, such as ../x.html, even when the
            // target file exists.
            QVERIFY(TVhHtmlHelp::IsInsideFolder(path, folder));
            // Only .html targets are walked further. Style sheets and images are checked for
            // existence but not parsed.
            if (target.endsWith(QLatin1String(".html")) && !reachable.contains(target)) {
                reachable.insert(target);
                queue.append(target);
            }
        }
    }
    // Any source page that was not reached from index.html is an orphan, and the test fails.
    for (const QString& page : pages)
        QVERIFY2(reachable.contains(page),
                 qPrintable(page + QStringLiteral(" cannot be reached from the contents")));

    // The viewer shows the contents page with its title.
    const TVhHelpLocation loc =
        TVhHtmlHelp::FindHtmlHelp(InstalledHelpFolder() + QLatin1Char('/') + name +
                                      (name == QLatin1String("RARUDADAD") ? ".HLP" : ".chm"),
                                  QString());
    // The mobile guide is looked up through its .HLP name and the office guide through .chm. The
    // empty program folder leaves only the absolute name to go by.
    QVERIFY(loc.IsValid());
    TfrmHelpViewer viewer(name, loc);
    const THelpViewerUi ui(&viewer);
    viewer.ShowContents();
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Field Interview Help - Contents"));
    QVERIFY(ui.txtHelp->toPlainText().contains(QStringLiteral("Field Interview - User's Guide")));
    // The guide's style sheet is applied (its headings are the suite's blue).
    QCOMPARE(HeadingColor(ui.txtHelp), QColor(0x2f, 0x60, 0xbb));
}

// QTEST_MAIN creates a full QApplication, which the widgets, windows and key clicks in these tests
// need.
QTEST_MAIN(TestHelp)
#include "tst_help.moc"
