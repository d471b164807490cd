// Takes the screenshots of the user's guide from real windows on a demo
// workspace (SQLite unless FI_TEST_BACKEND says otherwise):
//
//   xvfb-run -a -s "-screen 0 1280x800x24" tsScreenshots <folder> [main|about|splash]...
//
// main:   the FI list window after a search for all reports (main-window.png)
// about:  the About box (about.png)
// splash: the splash window at its last start-up step (splash.png)
//
// The About box names the running program file: take it from a copy of this
// helper named fi (cp tsScreenshots /tmp/x/fi; /tmp/x/fi <folder> about).
#include "app/fmMainFI.h"
#include "app/fmSplash.h"
#include "app/uiFIUserPrompts.h"
#include "app/utStartup.h"
#include "core/utErrors.h"
#include "db/VhConfigInfo.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "support/tsWorkspace.h"
#include "ui/access/fmAbout.h"
#include "ui/search/faFISearch.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QTimer>

namespace {

void Settle(int ms = 300) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Save(QWidget* w, const QString& path) {
    Settle();
    const bool ok = w->grab().save(path);
    QTextStream(stdout) << (ok ? "saved " : "FAILED ") << path << Qt::endl;
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Field Interview"));
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        QTextStream(stderr) << "usage: tsScreenshots <folder> [main|about|splash]..." << Qt::endl;
        return 2;
    }
    const QString folder = QDir(args.takeFirst()).absolutePath();
    QDir().mkpath(folder);
    if (args.isEmpty())
        args = {QStringLiteral("main"), QStringLiteral("about")};
    if (qEnvironmentVariableIsEmpty("FI_TEST_BACKEND"))
        qputenv("FI_TEST_BACKEND", "sqlite");
    TFIUserPrompts prompts;
    bool ok = true;
    try {
        TTestWorkspace ws(TTestWorkspaceOptions{.demo = true});
        if (args.contains(QStringLiteral("splash"))) {
            TfrmSplash splash;
            splash.show();
            splash.ShowProgress();
            for (const char* step :
                 {"Configuration Tables", "FI Tables", "User Access Tables", "MNI Tables", "GUI"})
                splash.PrimaryStepIt(5, QLatin1String(step));
            ok &= Save(&splash, folder + QStringLiteral("/splash.png"));
        }
        TFIContext ctx(ws.ProgramPath());
        CreateDataModules(ctx);
        if (args.contains(QStringLiteral("main"))) {
            TfrmMainFI w(ctx);
            w.SetCommandLineArguments({});
            w.show();
            w.activateWindow();
            // All reports of the year, the Date page's search.
            w.findChild<TfraFISearch*>(QStringLiteral("fraFISearch1"))
                ->SearchForFINumber(QStringLiteral("DPD"));
            w.findChild<QTableView*>(QStringLiteral("DBGridFI"))->selectRow(2);
            Settle(500);
            ok &= Save(&w, folder + QStringLiteral("/main-window.png"));
            w.SetTerminateHandler([] {});
            w.hide();
        }
        if (args.contains(QStringLiteral("about"))) {
            TfrmAbout about;
            about.SetConfigurationFile(ctx.dtmFI->VhConfigInfo().VarnholtIni());
            about.show();
            ok &= Save(&about, folder + QStringLiteral("/about.png"));
        }
    } catch (const Exception& e) {
        QTextStream(stderr) << e.Message() << Qt::endl;
        return 1;
    }
    return ok ? 0 : 1;
}
