// Takes the screenshot of the FI record window for the user's guide, from a
// real window on a demo workspace (SQLite unless FI_TEST_BACKEND says
// otherwise):
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" tsViewFIScreenshot <folder> [header|location|comments]
//
// The window shows the demo report with the most persons (record-window.png).
#include "app/uiFIUserPrompts.h"
#include "app/utStartup.h"
#include "db/VhDataSet.h"
#include "db/VhMSAccess.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "support/tsWorkspace.h"
#include "ui/fi/fmViewFI.h"
#include "ui/fi/tsFIWidgets.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTextStream>

namespace {

void Settle(int ms = 400) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Field Interview"));
    if (argc < 2) {
        QTextStream(stderr) << "usage: tsViewFIScreenshot <folder> [header|location|comments]" << Qt::endl;
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(folder);
    if (qEnvironmentVariableIsEmpty("FI_TEST_BACKEND"))
        qputenv("FI_TEST_BACKEND", "sqlite");
    TFIUserPrompts prompts;
    try {
        TTestWorkspace ws(TTestWorkspaceOptions{.demo = true});
        auto fi = ws.Connect(QStringLiteral("FI"));
        // A report with several persons, one of them not linked, and comments.
        const QString no =
            fi->ExecScalar(QStringLiteral("SELECT p.FINO FROM FI_PER p JOIN FI_COM c ON c.FINO = p.FINO "
                                          "GROUP BY p.FINO HAVING COUNT(DISTINCT p.UNIQUEKEY) >= 3 "
                                          "ORDER BY SUM(CASE WHEN p.KELDID LIKE 'NOLINK%' THEN 1 ELSE 0 END) "
                                          "DESC, p.FINO DESC"))
                .toString();
        TFIContext ctx(ws.ProgramPath());
        CreateDataModules(ctx);
        ctx.dtmFI->OpenAllDetailDataSets(no);
        TfrmViewFI w(ctx,
                     TFIViewUser{QStringLiteral("MHARLAN"), QStringLiteral("1001"), QStringLiteral("FA")});
        w.show();
        w.activateWindow();
        Settle();
        // A second argument shows a section in edit: header, location or comments.
        const QString section = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
        const char* button = section == QLatin1String("header")     ? "btnEditHeader"
                             : section == QLatin1String("location") ? "btnEditLocation"
                             : section == QLatin1String("comments") ? "btnEditComments"
                                                                    : nullptr;
        if (button)
            Child<QPushButton>(&w, button)->click();
        const QString path =
            QDir(folder).filePath(section.isEmpty() ? QStringLiteral("record-window.png")
                                                    : QStringLiteral("record-window-%1.png").arg(section));
        const bool ok = w.grab().save(path);
        QTextStream(stdout) << (ok ? "saved " : "FAILED ") << path << " (" << no << ")" << Qt::endl;
        Child<QPushButton>(&w, "btnExit")->click();
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        QTextStream(stderr) << e.what() << Qt::endl;
        return 1;
    }
}
