// The FI search bar and the saved-searches panel on a workspace, in a small
// window of their own, for checking them by eye against a large database.
//
//   search_window --workspace DIR [--user LOGIN] [--street TEXT] [--screenshot FILE]
//
// The window holds TfraFISearch above a grid of the FI list query and
// TfraSavedSearches at the right, as the main window arranges them.  LOGIN
// (default MHARLAN) is signed in by name, so that the panel lists that
// user's saved searches.  With --street the Location page is filled with the
// street prefix and the search is run once; with --screenshot the window is
// saved as a PNG after that and the program ends (the limit warning of a
// search is answered without a window then).

#include "app/utStartup.h"
#include "core/utScriptedPrompts.h"
#include "db/VhDataSetModel.h"
#include "db/VhMSAccess.h"
#include "logic/access/dmAccess.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "ui/search/faFISearch.h"
#include "ui/search/faSavedSearches.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString workspace;
    QString user = QStringLiteral("MHARLAN");
    QString street;
    QString screenshot;
    bool usage = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size() && !usage; ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == QLatin1String("--workspace") && hasValue)
            workspace = QDir(args[++i]).absolutePath();
        else if (args[i] == QLatin1String("--user") && hasValue)
            user = args[++i];
        else if (args[i] == QLatin1String("--street") && hasValue)
            street = args[++i];
        else if (args[i] == QLatin1String("--screenshot") && hasValue)
            screenshot = args[++i];
        else
            usage = true;
    }
    if (usage || workspace.isEmpty()) {
        std::fprintf(stderr, "usage: search_window --workspace DIR [--user LOGIN] [--street TEXT] "
                             "[--screenshot FILE]\n");
        return 2;
    }
    std::unique_ptr<TScriptedPrompts> prompts;
    if (!screenshot.isEmpty())
        prompts = std::make_unique<TScriptedPrompts>();
    try {
        TFIContext ctx(QDir(workspace).absoluteFilePath(QStringLiteral("Varnholt.App/FI/fi")));
        CreateDataModules(ctx);
        ctx.dtmAccess->SetUserName(user, true);

        QWidget window;
        window.setWindowTitle(QStringLiteral("Field Interview - search"));
        auto* layout = new QVBoxLayout(&window);
        auto* search = new TfraFISearch(ctx, &window);
        layout->addWidget(search);
        auto* splitter = new QSplitter(Qt::Horizontal, &window);
        auto* grid = new QTableView(splitter);
        grid->setModel(new TVhDataSetModel(ctx.dtmFI->dsFIMainGrid, grid));
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
        grid->verticalHeader()->hide();
        auto* saved = new TfraSavedSearches(ctx, splitter);
        saved->SetSavedSearchesSplitter(splitter->handle(1));
        saved->SetUseWindowsFontsAndColors(true);
        splitter->setStretchFactor(0, 1);
        splitter->setSizes({760, 200});
        layout->addWidget(splitter, 1);
        search->OnSaveSearch = [saved](const QString& state, const QString& summary) {
            saved->SaveSearch(state, summary);
        };
        saved->OnOpenSearch = [search](const QString& state) { search->SetSearchString(state); };
        window.resize(980, 560);
        window.show();

        if (!street.isEmpty()) {
            // As the user does: the Location tab chosen (with the page-change step).
            search->findChild<QTabWidget*>(QStringLiteral("pcSearch"))->setCurrentWidget(search->tsLocation);
            search->edtStreet->setText(street);
            search->ExecuteSearch();
            grid->resizeColumnsToContents();
        }
        if (!screenshot.isEmpty()) {
            QTimer::singleShot(200, &window, [&] {
                window.grab().save(screenshot);
                app.quit();
            });
        }
        return app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "search_window: %s\n", e.what());
        return 1;
    }
}
