/*
 * The main window of the program: a search area on top, the saved searches and the grid of the FI
 * list side by side in a splitter, then a toolbar and a status bar. The constructor builds the
 * actions, then the menus whose items follow those actions, then the layout. The grid sorter and
 * the help file come after that. On the first showing, FormShow signs the user in (office) or runs
 * the mobile setup, and Terminate shuts every command off when that fails. Each command runs
 * inside Guarded, which hands any exception to the crash reporter. The grid's current row and the
 * data set's RecNo are kept in step in both directions, and FSyncing stops the two from feeding
 * each other.
 */
#include "app/fmMainFI.h"

#include "app/fmSplash.h"
#include "app/uiFIGridModel.h"
#include "app/utCrashReport.h"
#include "core/utDateFormat.h"
#include "core/utErrors.h"
#include "core/utUserPrompts.h"
#include "db/VhConfigInfo.h"
#include "db/VhDataSet.h"
#include "db/VhDataSetModel.h"
#include "db/VhMSAccess.h"
#include "db/utDataSetRoutines.h"
#include "fiVersion.h"
#include "logic/access/UserAccessHelper.h"
#include "logic/access/dmAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/utFINewReport.h"
#include "logic/fi/utFITransmit.h"
#include "logic/fi/utFIUpdateFlags.h"
#include "logic/help/VhHtmlHelp.h"
#include "ui/access/fmAbout.h"
#include "ui/search/faFISearch.h"
#include "ui/search/faSavedSearches.h"
#include "ui/search/fmColorLegend.h"
#include "ui/search/uiVhGridSortLib.h"
#include "widgets/uiIcons.h"
#include "widgets/uiLogo.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

const QString kCaption = QStringLiteral("Varnholt Records Management System : Field Interview ");
// Shown when RefreshRecord finds the current record gone, and when DeleteReport reports NotFound.
const QString kRecordGone = QStringLiteral("The requested record is no longer available.");
// Shown before deleting when the detail persons table of the report is not empty, and again when
// DeleteReport itself answers HasPersons.
const QString kPersonsFirst = QStringLiteral("Persons must be removed before record can be deleted.");

// The record window of the program.
void RunViewFI(TFIContext& ctx, const QString&, TFIViewMode, const TFIViewUser& user, QWidget* owner,
               const std::function<void()>& created) {
    // The window is freed when this function returns, which is after DoFiView has returned.
    std::unique_ptr<TfrmViewFI> window;
    {
        // The busy cursor lasts only while the window is built, not while it is in use.
        TBusyCursor busy;
        window = std::make_unique<TfrmViewFI>(ctx, user, owner);
    }
    // The callback runs after the window is built and before DoFiView. ViewRecord uses it to log
    // the viewing, so a failure while building logs nothing.
    if (created)
        created();
    window->DoFiView();
}

} // namespace

// ---------------------------------------------------------------------------

const QStringList& TfrmMainFI::SortMenuFieldNames() {
    // The field of each Sort menu item, in the order of the captions in CreateMenus. Item i sorts
    // by names[i], and UpdateSortMenuChecks checks item i when the sorter's field equals names[i],
    // so the two lists must stay in the same order.
    static const QStringList names = {QStringLiteral("FINO"),     QStringLiteral("MNINOLINK"),
                                      QStringLiteral("DATETIME"), QStringLiteral("OFFNAME"),
                                      QStringLiteral("LOCATION"), QStringLiteral("REASON")};
    return names;
}

TfrmMainFI::TfrmMainFI(TFIContext& ctx, QWidget* parent) : TKorThemeMainWindow(parent), FContext(ctx) {
    // Every data module is checked before any widget is made, so a missing one throws out of the
    // constructor with nothing half built.
    if (!ctx.dtmMastCfg || !ctx.dtmAccess || !ctx.dtmMNI || !ctx.dtmCounties || !ctx.dtmFI)
        throw Exception(QStringLiteral("The main window needs all data modules."));
    setObjectName(QStringLiteral("frmMainFI"));
    setWindowTitle(kCaption);
    setWindowIcon(VhProgramIcon());
    // The arguments without the program name; MobileSetup and UserSettings hand them on.
    FArguments = QCoreApplication::arguments().mid(1);
    // SetRecordWindow can replace this, and handing it an empty function puts RunViewFI back.
    FRecordWindow = RunViewFI;

    // The order matters. The menu items refer to the actions, the toolbar buttons use the actions,
    // and CreateLayout hands miShowHideSavedSearches from the menus to the saved-searches frame.
    CreateActions();
    CreateMenus();
    CreateLayout();

    // The grid sorter: the Sort menu follows every sort.
    GridSorter = new TVhGridSorter(this, DBGridFI);
    GridSorter->setObjectName(QStringLiteral("GridSorter"));
    // After every sort, the check marks of the Sort menu are set from the sorter's field.
    GridSorter->AfterSort = [this](TVhCustomGridSorter&) { UpdateSortMenuChecks(); };
    GridSorter->SetSecondarySortFields(QStringLiteral("FINO, UNIQUEKEY"));
    GridSorter->AltSortDefs() << QStringLiteral("DATETIME=[Date]\"DATE\", TIME")
                              << QStringLiteral("Location=STREET, HOUSENU")
                              << QStringLiteral("MNINoLinkBMP=[MNI]MNINoLink");
    // Starts on FINO, the first Sort menu item, which CreateMenus checks when it creates the
    // items.
    GridSorter->SetSortOrder(QStringLiteral("FINO"), false);

    // The help of the program.
    TdtmFI& fi = *ctx.dtmFI;
    SetApplicationHelpFile(
        FIHelpFileName(fi.IsMobile(), fi.VhConfigInfo().HelpFilePath(), ctx.ProgramPath()));

    // Both start visible, which matches the "Hide ..." captions the View menu items are created
    // with.
    FSearchVisible = true;
    FToolbarVisible = true;
    // No user is signed in yet, so this sets Add and Delete from an empty access. FormShow calls
    // it again after sign-in.
    UpdateEditActions();

    // An application-wide filter sees the key events of every widget before they arrive.
    // eventFilter keeps only those meant for this window.
    qApp->installEventFilter(this);
    // Each move of the focus decides whether the Delete and Space keys of the menu are parked (see
    // SearchAreaFocusChanged).
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { SearchAreaFocusChanged(now); });

    // The width 793 matches the splitter sizes in CreateLayout. The menu bar and status bar
    // heights are added so that the area between them is 545 pixels high.
    resize(793, 545 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmMainFI::~TfrmMainFI() {
    // Without this, the application would keep calling eventFilter on a window that is being
    // destroyed.
    qApp->removeEventFilter(this);
    // The widgets destroyed after this body still move the focus; the window's
    // own members are gone by then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// --- construction ----------------------------------------------------------

void TfrmMainFI::CreateActions() {
    // Each action's trigger runs its handler inside Guarded. The place is named by the caption
    // without its '&', so "&View Record" is reported as "View Record".
    auto make = [this](QAction*& a, const char* name, const QString& caption, const QList<QKeySequence>& keys,
                       void (TfrmMainFI::*handler)()) {
        a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setShortcuts(keys);
        // The keys work anywhere in this window, whichever of its widgets has the focus.
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, handler, caption] {
            Guarded(QString(caption).remove(QLatin1Char('&')), [this, handler] { (this->*handler)(); });
        });
        // Adding the action to the window keeps its keys live even while no menu item or button
        // shows it.
        addAction(a);
    };
    make(actOpen, "actOpen", QStringLiteral("&View Record"), {QKeySequence(Qt::ALT | Qt::Key_V)},
         &TfrmMainFI::ViewRecord);
    make(actNew, "actNew", QStringLiteral("&Add Record"), {QKeySequence(Qt::Key_Insert)},
         &TfrmMainFI::AddRecord);
    make(actDelete, "actDelete", QStringLiteral("&Delete Record"), {QKeySequence(Qt::ALT | Qt::Key_D)},
         &TfrmMainFI::DeleteRecord);
    make(actFind, "actFind", QStringLiteral("&Find"), {QKeySequence(Qt::ALT | Qt::Key_F)}, &TfrmMainFI::Find);
    // Exit is not wrapped in Guarded; it only closes the window, and closeEvent asks for
    // confirmation. Escape is one of its keys, but eventFilter handles only the Alt+X key itself.
    actExit = new QAction(QStringLiteral("E&xit"), this);
    actExit->setObjectName(QStringLiteral("actExit"));
    actExit->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_X), QKeySequence(Qt::Key_Escape)});
    connect(actExit, &QAction::triggered, this, &QWidget::close);
    addAction(actExit);

    actOpen->setIcon(VhStandardIcon(QStyle::SP_FileDialogContentsView, this));
    actNew->setIcon(VhStandardIcon(QStyle::SP_FileIcon, this));
    actDelete->setIcon(VhStandardIcon(QStyle::SP_TrashIcon, this));
    actFind->setIcon(VhStandardIcon(QStyle::SP_FileDialogDetailedView, this));
    actExit->setIcon(VhStandardIcon(QStyle::SP_DialogCloseButton, this));
}

// Menu items are QActions of their own that trigger a command action. They copy its enabled state
// when they are made and on every change signal, so disabling actNew also disables miNew.
void TfrmMainFI::CreateMenus() {
    // A menu item that runs an action and follows its enabled state.
    auto itemFor = [this](QMenu* menu, const char* name, const QString& caption, QAction* action,
                          const QKeySequence& key = QKeySequence()) {
        QAction* item = menu->addAction(caption);
        item->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            item->setShortcut(key);
        item->setEnabled(action->isEnabled());
        connect(item, &QAction::triggered, action, &QAction::trigger);
        connect(action, &QAction::changed, item, [item, action] { item->setEnabled(action->isEnabled()); });
        return item;
    };
    // The items with no command action behind them run their handler inside Guarded, named by the
    // place given.
    auto item = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                       const QString& where, const std::function<void()>& handler) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, where, handler] { Guarded(where, handler); });
        return a;
    };

    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    miNew = itemFor(mnuFile, "miNew", QStringLiteral("New"), actNew);
    miOpen = itemFor(mnuFile, "miOpen", QStringLiteral("Open"), actOpen);
    // miDelete has the Delete key of its own (actDelete has Alt+D). SearchAreaFocusChanged takes
    // that key away while the focus is in the search area, so that it edits text there.
    miDelete =
        itemFor(mnuFile, "miDelete", QStringLiteral("&Delete"), actDelete, QKeySequence(Qt::Key_Delete));
    miExit = itemFor(mnuFile, "miExit", QStringLiteral("E&xit"), actExit);

    mnuView = menuBar()->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    miShowHideSearchBar = item(mnuView, "miShowHideSearchBar", QStringLiteral("Hide &Search Bar"), {},
                               QStringLiteral("Search Bar"), [this] { SetSearchVisible(!SearchVisible()); });
    // No handler is connected here; the item is handed to the saved-searches frame in
    // CreateSavedSearchesArea.
    miShowHideSavedSearches = mnuView->addAction(QStringLiteral("Hide Saved Sea&rches"));
    miShowHideSavedSearches->setObjectName(QStringLiteral("miShowHideSavedSearches"));
    miShowHideToolbar = item(mnuView, "miShowHideToolbar", QStringLiteral("Hide &Toolbar"), {},
                             QStringLiteral("Toolbar"), [this] { SetToolbarVisible(!ToolbarVisible()); });

    mnuOptions = menuBar()->addMenu(QStringLiteral("&Options"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    mnuOptions->addSeparator();
    miSort = item(mnuOptions, "miSort", QStringLiteral("&Sort"), QKeySequence(Qt::Key_F4),
                  QStringLiteral("Sort"), [this] { PopupSortMenu(); });
    // Space finds, and it is also parked while the focus is in a search field, so that a space can
    // be typed there.
    miFind = itemFor(mnuOptions, "miFind", QStringLiteral("&Find"), actFind, QKeySequence(Qt::Key_Space));
    mnuOptions->addSeparator();
    miTransmitAll = item(mnuOptions, "miTransmitAll", QStringLiteral("Transmit All Reports"), {},
                         QStringLiteral("Transmit All Reports"), [this] { TransmitAllReports(); });
    // Stays hidden until FormShow finds a mobile unit for which MobileTransmitOffered is true.
    miTransmitAll->setVisible(false);
    mnuOptions->addSeparator();
    miUpdateFlags = item(mnuOptions, "miUpdateFlags", QStringLiteral("Update Flags"), {},
                         QStringLiteral("Update Flags"), [this] { UpdateFlags(); });
    miUserSettings =
        item(mnuOptions, "miUserSettings", QStringLiteral("&User Settings"),
             QKeySequence(Qt::ALT | Qt::Key_U), QStringLiteral("User Settings"), [this] { UserSettings(); });
    // FormShow makes this visible only on a mobile unit; UserSettings also returns at once
    // elsewhere.
    miUserSettings->setVisible(false);

    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    miHelp = item(mnuHelp, "miHelp", QStringLiteral("&Help"), QKeySequence(Qt::Key_F1),
                  QStringLiteral("Help"), [this] { HelpContents(); });
    miLegend = item(mnuHelp, "miLegend", QStringLiteral("&Legend"), {}, QStringLiteral("Legend"),
                    [this] { ShowLegend(); });
    miAbout = item(mnuHelp, "miAbout", QStringLiteral("About"), {}, QStringLiteral("About"),
                   [this] { ShowAbout(); });

    // The sort menu, also the window's context menu.
    pmSort = new QMenu(this);
    pmSort->setObjectName(QStringLiteral("pmSort"));
    agSort = new QActionGroup(pmSort);
    // At most one sort item is checked, and none may be. UpdateSortMenuChecks needs that when the
    // sorter's field is none of the menu's fields.
    agSort->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const QStringList captions = {QStringLiteral("1) FI Number"), QStringLiteral("2) MNI Not Linked"),
                                  QStringLiteral("3) Date"),      QStringLiteral("4) Reporting Officer"),
                                  QStringLiteral("5) Location"),  QStringLiteral("6) FI Reason")};
    for (int i = 0; i < captions.size(); ++i) {
        QAction* a = pmSort->addAction(captions.at(i));
        a->setObjectName(QStringLiteral("miSort%1").arg(i + 1));
        a->setCheckable(true);
        // Only the first item starts checked, matching the FINO sort that the constructor sets.
        a->setChecked(i == 0);
        agSort->addAction(a);
        // The field is copied into the lambda, so each item keeps its own name after the loop
        // ends.
        const QString field = SortMenuFieldNames().at(i);
        connect(a, &QAction::triggered, this,
                [this, field] { Guarded(QStringLiteral("Sort"), [this, field] { SortBy(field); }); });
        miSortItems.append(a);
    }
    miCancelSort = pmSort->addAction(QStringLiteral("X) Cancel Sort"));
    miCancelSort->setObjectName(QStringLiteral("miCancelSort"));
    pmSort->setDefaultAction(miCancelSort);
    // A right-click on the window opens the sort menu; the grid does the same in CreateGrid.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmSort->popup(mapToGlobal(pos)); });
}

void TfrmMainFI::CreateLayout() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlClient"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The search area must exist before the saved-searches area, which sets fraFISearch1's
    // OnSaveSearch.
    CreateSearchArea();
    column->addWidget(pnlSearches);

    pnlGrid = new QWidget(central);
    pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
    auto* gridLayout = new QHBoxLayout(pnlGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    splSavedSearches = new QSplitter(Qt::Horizontal, pnlGrid);
    splSavedSearches->setObjectName(QStringLiteral("splSavedSearches"));
    splSavedSearches->setChildrenCollapsible(false);
    // The saved searches at the left with the splitter at their right, the
    // grid in the rest.
    CreateGrid();
    // The grid is created with the splitter as parent, and the saved searches are added inside
    // this call. Adding the grid afterwards moves it to the end, so the saved searches are index
    // 0, the grid is index 1, and handle(1) lies between them.
    CreateSavedSearchesArea();
    splSavedSearches->addWidget(DBGridFI);
    fraSavedSearches->SetSavedSearchesSplitter(splSavedSearches->handle(1));
    // Only the grid grows with the window; the saved searches keep their width.
    splSavedSearches->setStretchFactor(0, 0);
    splSavedSearches->setStretchFactor(1, 1);
    // 150 pixels for the saved searches and the rest of the 793-pixel window for the grid.
    splSavedSearches->setSizes({150, 793 - 150});
    gridLayout->addWidget(splSavedSearches);
    column->addWidget(pnlGrid, 1);

    // The toolbar.
    pnlFooter = new QFrame(central);
    pnlFooter->setObjectName(QStringLiteral("pnlFooter"));
    pnlFooter->setFixedHeight(40);
    auto* footer = new QHBoxLayout(pnlFooter);
    footer->setContentsMargins(4, 2, 4, 2);
    footer->setSpacing(2);
    // Every toolbar button shows an action, so its text, icon, enabled state and trigger come from
    // that action. A sunken line follows each button whose divider is set.
    auto button = [this, footer](QToolButton*& b, const char* name, QAction* action, bool divider) {
        b = new QToolButton(pnlFooter);
        b->setObjectName(QLatin1String(name));
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setFixedSize(121, 34);
        footer->addWidget(b);
        if (divider) {
            auto* line = new QFrame(pnlFooter);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            footer->addWidget(line);
        }
    };
    button(btnView, "btnView", actOpen, true);
    button(btnAdd, "btnAdd", actNew, true);
    button(btnDelete, "btnDelete", actDelete, true);
    button(btnFind, "btnFind", actFind, true);
    // The last button gets no divider, and the stretch after it keeps the buttons packed to the
    // left.
    button(btnExit, "btnExit", actExit, false);
    footer->addStretch(1);
    column->addWidget(pnlFooter);
    setCentralWidget(central);

    // The status bar: user, access, agency, version.
    const QStringList texts = {QStringLiteral("Username:"), QStringLiteral("Access:"),
                               QStringLiteral("Agency"), QStringLiteral("Version")};
    // The minimum widths of the four panels, in the order of texts.
    const int widths[4] = {200, 75, 350, 75};
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(false);
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(texts.at(i), statusBar());
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setAlignment(Qt::AlignCenter);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(widths[i]);
        // Only the agency panel (index 2) stretches to take the spare width.
        statusBar()->addWidget(panel, i == 2 ? 1 : 0);
        // StatusPanels index 0 is the user, 1 the access, 2 the agency and 3 the version; FormShow
        // and ShowUserAndAccess fill them by these numbers.
        StatusPanels[i] = panel;
    }
    pbProgress = new QProgressBar(statusBar());
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setMaximumWidth(160);
    // Hidden until UpdateFlags runs a pass through TStatusProgress.
    pbProgress->setVisible(false);
    statusBar()->addPermanentWidget(pbProgress);
}

void TfrmMainFI::CreateSearchArea() {
    pnlSearches = new QWidget(this);
    pnlSearches->setObjectName(QStringLiteral("pnlSearches"));
    // The fixed height keeps the grid's space unchanged when SetSearchVisible shows or hides the
    // search area.
    pnlSearches->setFixedHeight(129);
    auto* layout = new QVBoxLayout(pnlSearches);
    layout->setContentsMargins(4, 2, 4, 2);
    gbSearch = new QGroupBox(QStringLiteral("Search"), pnlSearches);
    gbSearch->setObjectName(QStringLiteral("gbSearch"));
    auto* inner = new QVBoxLayout(gbSearch);
    inner->setContentsMargins(2, 0, 2, 2);
    layout->addWidget(gbSearch);
    // The search frame opens the list empty; a search fills it.
    fraFISearch1 = new TfraFISearch(FContext, gbSearch);
    fraFISearch1->setObjectName(QStringLiteral("fraFISearch1"));
    inner->addWidget(fraFISearch1);
    // When a search ends, the focus goes to the grid so the results can be browsed at once.
    fraFISearch1->OnSearchComplete = [this](QObject*) { FocusGrid(); };
}

void TfrmMainFI::CreateSavedSearchesArea() {
    fraSavedSearches = new TfraSavedSearches(FContext, splSavedSearches);
    fraSavedSearches->setObjectName(QStringLiteral("fraSavedSearches"));
    splSavedSearches->addWidget(fraSavedSearches);
    fraSavedSearches->SetShowHideSavedSearchesMenuItem(miShowHideSavedSearches);
    fraSavedSearches->SetUseWindowsFontsAndColors(true);
    // Opening a saved search first makes the search bar visible, then hands the saved state to the
    // search frame. Any error goes to the crash reporter.
    fraSavedSearches->OnOpenSearch = [this](const QString& ASearchState) {
        Guarded(QStringLiteral("Open Search"), [this, ASearchState] {
            SetSearchVisible(true);
            fraFISearch1->SetSearchString(ASearchState);
        });
    };
    // The two frames know nothing of each other; these two callbacks, set here, are their only
    // link.
    fraFISearch1->OnSaveSearch = [this](const QString& ASearchState, const QString& ASearchSummary) {
        fraSavedSearches->SaveSearch(ASearchState, ASearchSummary);
    };
}

void TfrmMainFI::CreateGrid() {
    TdtmFI& fi = *FContext.dtmFI;
    DBGridFI = new QTableView(splSavedSearches);
    DBGridFI->setObjectName(QStringLiteral("DBGridFI"));
    // FListModel wraps the list's data set. FGridModel, on top of it, is what the view shows.
    // ApplyGridColumns and the width handler use FListModel's column numbers as the view's own.
    FListModel = new TVhDataSetModel(fi.dsFIMainGrid, this);
    FListModel->setObjectName(QStringLiteral("FIListModel"));
    FGridModel = new TFIGridModel(FListModel, fi.IsMobile(), this);
    FStateDelegate = new TFIStateColumnDelegate(DBGridFI);
    // Every column of FIGridColumns gets its title here; FormShow later retitles ZONE and DISTGRID
    // from the configuration.
    for (const TFIGridColumn& c : FIGridColumns())
        FGridModel->SetTitle(QLatin1String(c.FieldName), QLatin1String(c.Title));
    DBGridFI->setModel(FGridModel);
    DBGridFI->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridFI->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridFI->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridFI->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    DBGridFI->setShowGrid(true);
    DBGridFI->setWordWrap(true);
    DBGridFI->setIconSize(QSize(16, 16));
    DBGridFI->setAlternatingRowColors(false);
    DBGridFI->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGridFI->horizontalHeader()->setHighlightSections(false);
    // The fixed column: the row indicator.
    DBGridFI->verticalHeader()->setVisible(true);
    DBGridFI->verticalHeader()->setFixedWidth(12);
    DBGridFI->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is the font height plus 6 pixels.
    DBGridFI->verticalHeader()->setDefaultSectionSize(DBGridFI->fontMetrics().height() + 6);
    DBGridFI->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridFI, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmSort->popup(DBGridFI->viewport()->mapToGlobal(pos)); });
    connect(DBGridFI, &QAbstractItemView::doubleClicked, this,
            [this] { Guarded(QStringLiteral("View Record"), [this] { ViewRecord(); }); });
    // The window also filters the grid's own events; this is where Enter views the current report.
    DBGridFI->installEventFilter(this);

    // A width the user gives a column stays when the list is read again
    // (a reset lays the columns out anew).
    connect(DBGridFI->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int newSize) {
                const TVhField* f = FListModel->ColumnField(logical);
                // Widths set by ApplyGridColumns or during a reset are skipped through
                // FApplyingColumns. Only the user's widths are kept, under the upper-case field
                // name, so they survive a reset that lays the columns out anew.
                if (!FApplyingColumns && f && newSize > 0)
                    FColumnWidths.insert(f->FieldName().toUpper(), newSize);
            });
    // From the start of a reset until the columns are laid out again, no resize counts as the
    // user's.
    connect(FGridModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { FApplyingColumns = true; });
    connect(FGridModel, &QAbstractItemModel::modelReset, this, [this] {
        // The columns are laid out before FApplyingColumns is cleared, and only then is the grid
        // moved to the data set's record.
        ApplyGridColumns();
        FApplyingColumns = false;
        SyncGridToDataSet();
    });
    // A row added or removed can shift the current record's row, so the grid follows the data set
    // again.
    connect(FGridModel, &QAbstractItemModel::rowsInserted, this, [this] { SyncGridToDataSet(); });
    connect(FGridModel, &QAbstractItemModel::rowsRemoved, this, [this] { SyncGridToDataSet(); });
    connect(FListModel, &TVhDataSetModel::CurrentRowChanged, this, [this](int) { SyncGridToDataSet(); });
    connect(DBGridFI->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                TVhCustomDataSet* ds = FContext.dtmFI->dsFIMainGrid;
                if (FSyncing || !current.isValid() || !ds->Active() || ds->ControlsDisabled())
                    return;
                // Grid row r is record r + 1 (RecNo counts from 1), so choosing row 4 sets RecNo
                // 5. FSyncing stops this from running again while SyncGridToDataSet moves the
                // grid.
                if (ds->RecNo() != current.row() + 1)
                    Guarded(QStringLiteral("List"), [ds, current] { ds->SetRecNo(current.row() + 1); });
            });
    ApplyGridColumns();
}

void TfrmMainFI::ApplyGridColumns() {
    // Sets FApplyingColumns and puts back the earlier value on return. Called from the reset
    // handler, the flag stays true until that handler clears it.
    const QScopedValueRollback<bool> applying(FApplyingColumns, true);
    QHeaderView* header = DBGridFI->horizontalHeader();
    const int count = FGridModel->columnCount();
    QList<int> shown;
    QList<int> widths;
    const QFontMetrics metrics = DBGridFI->fontMetrics();
    // A column's width is its width in characters times the average character width, plus 8. For
    // example, 10 characters at 7 pixels give 78 pixels.
    const int charWidth = metrics.averageCharWidth();
    // A date column is at least as wide as a date, so that none is cut.
    const int dateWidth = metrics.horizontalAdvance(FormatShortDate(QDate(2000, 12, 31))) + 8;
    const QStringList dateFields = {QStringLiteral("DATE"), QStringLiteral("REPTAKERD"),
                                    QStringLiteral("REPTAKERDE")};
    for (const TFIGridColumn& c : FIGridColumns()) {
        const int column = FListModel->FieldColumn(QLatin1String(c.FieldName));
        // A field of FIGridColumns that the list does not hold gets no column.
        if (column < 0)
            continue;
        shown.append(column);
        int width = c.Width * charWidth + 8;
        if (dateFields.contains(QLatin1String(c.FieldName)))
            width = qMax(width, dateWidth);
        // A width the user set wins over the computed one.
        widths.append(FColumnWidths.value(QString::fromLatin1(c.FieldName).toUpper(), width));
    }
    // Every column of the model that FIGridColumns does not name is hidden.
    for (int c = 0; c < count; ++c)
        DBGridFI->setColumnHidden(c, !shown.contains(c));
    // The report type's colour shows also on the selected row.
    for (int c = 0; c < count; ++c)
        DBGridFI->setItemDelegateForColumn(c, nullptr);
    const int state = FListModel->FieldColumn(QStringLiteral("State"));
    if (state >= 0)
        DBGridFI->setItemDelegateForColumn(state, FStateDelegate);
    // The columns are put in order without the table laying itself out after
    // every move; it is laid out once at the end.
    {
        // While the header's signals are blocked, neither the view nor the width handler reacts to
        // each move and resize.
        const QSignalBlocker quiet(header);
        for (int i = 0; i < shown.size(); ++i) {
            const int from = header->visualIndex(shown.at(i));
            // Section shown[i] is moved to visual place i, so the shown columns come in the order
            // of FIGridColumns and the hidden ones come after them.
            if (from != i)
                header->moveSection(from, i);
            header->resizeSection(shown.at(i), widths.at(i));
        }
    }
    DBGridFI->doItemsLayout();
}

// Makes the grid's current row follow the data set's current record, with no effect when the set
// is closed, empty or has its controls disabled.
void TfrmMainFI::SyncGridToDataSet() {
    TVhCustomDataSet* ds = FContext.dtmFI->dsFIMainGrid;
    if (FSyncing || !ds->Active() || ds->ControlsDisabled())
        return;
    // RecNo counts from 1, and an empty set gives -1, so nothing is selected.
    const int row = ds->IsEmpty() ? -1 : ds->RecNo() - 1;
    // A record beyond the model's rows is skipped; a later rowsInserted or reset calls this again.
    if (row < 0 || row >= FGridModel->rowCount())
        return;
    // The current cell is put in the column at visual place 2, or in the last one when there are
    // fewer. With two columns, for example, that is place 1.
    const int column = DBGridFI->horizontalHeader()->logicalIndex(qMin(2, FGridModel->columnCount() - 1));
    const QModelIndex index = FGridModel->index(row, qMax(0, column));
    // When the grid is already on that row, it is neither selected again nor scrolled.
    if (DBGridFI->currentIndex().row() == row)
        return;
    // Setting the current index fires currentRowChanged. FSyncing makes that handler leave RecNo
    // alone.
    FSyncing = true;
    DBGridFI->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    DBGridFI->scrollTo(index);
    FSyncing = false;
}

// --- properties ------------------------------------------------------------

void TfrmMainFI::SetSearchVisible(bool value) {
    FSearchVisible = value;
    pnlSearches->setVisible(value);
    miShowHideSearchBar->setText(value ? QStringLiteral("Hide &Search Bar")
                                       : QStringLiteral("Show &Search Bar"));
}

void TfrmMainFI::SetToolbarVisible(bool value) {
    FToolbarVisible = value;
    pnlFooter->setVisible(value);
    miShowHideToolbar->setText(value ? QStringLiteral("Hide &Toolbar") : QStringLiteral("Show &Toolbar"));
}

// --- first showing -----------------------------------------------------------

void TfrmMainFI::showEvent(QShowEvent* event) {
    TKorThemeMainWindow::showEvent(event);
    // Only the first showing runs FormShow; later ones, such as after a minimize, do not.
    if (!FShown)
        Guarded(QStringLiteral("Start-up"), [this] { FormShow(); });
}

void TfrmMainFI::FormShow() {
    // FShown is set before sign-in, so a second showing during a login dialog does not sign in
    // twice.
    if (FShown)
        return;
    FShown = true;
    FreeSplashWindow();

    TdtmFI& fi = *FContext.dtmFI;
    // A mobile unit has its own setup instead of the office sign-in, and only there do User
    // Settings and Transmit All appear.
    if (fi.IsMobile()) {
        if (!MobileSetup())
            return;
        miUserSettings->setVisible(true);
        miTransmitAll->setVisible(MobileTransmitOffered(fi));
    } else {
        OfficeSignIn();
        // After a failed sign-in, the status bar and grid are left as they are and Terminate has
        // already disabled the window.
        if (FTerminated)
            return;
    }

    // The version panel is widened to fit its text plus 16 pixels, but never below 75.
    StatusPanels[3]->setText(QStringLiteral("Version: ") + QStringLiteral(FI_FILE_VERSION));
    // The version is never cut.
    StatusPanels[3]->setMinimumWidth(
        qMax(75, StatusPanels[3]->fontMetrics().horizontalAdvance(StatusPanels[3]->text()) + 16));
    QString agency = FContext.dtmMastCfg->GetAgencyInfo(QStringLiteral("NAME"));
    // Only trailing spaces are removed from the agency name; leading ones stay.
    while (agency.endsWith(QLatin1Char(' ')))
        agency.chop(1);
    StatusPanels[2]->setText(agency);
    ShowUserAndAccess();
    FocusGrid();
    // Now that a user is known, Add, Delete and Update Flags follow that user's access.
    UpdateEditActions();
    // The titles of the ZONE and DISTGRID columns come from the configuration names, in upper
    // case.
    FGridModel->SetTitle(QStringLiteral("ZONE"), FContext.dtmMastCfg->GeoPrimaryName.toUpper());
    FGridModel->SetTitle(QStringLiteral("DISTGRID"), FContext.dtmMastCfg->GeoLawSub1Name.toUpper());
}

void TfrmMainFI::ShowUserAndAccess() {
    StatusPanels[0]->setText(QStringLiteral("Username: ") + FUser.UserName);
    StatusPanels[1]->setText(QStringLiteral("Access: ") + FUser.UserAccess);
}

void TfrmMainFI::OfficeSignIn() {
    TdtmAccess& access = *FContext.dtmAccess;
    FUser.UserName = SuiteLogin(access, QStringLiteral("Field Interviews"), true);
    // An empty user name means no one signed in, and the program ends.
    if (FUser.UserName.isEmpty()) {
        Terminate();
        return;
    }
    FUser.UserAccess = GetLegacyAccessLevel(access, FUser.UserName, QStringLiteral("FI"));
    // An access of AccessLevelNone, or none at all, ends the program after an error message.
    if (FUser.UserAccess == QLatin1String(AccessLevelNone) || FUser.UserAccess.isEmpty()) {
        UserPrompts().MessageDlg(QStringLiteral("USER: [") + FUser.UserName +
                                     QStringLiteral("] Has No Access Rights for FI REPORTS..."),
                                 TMsgDlgType::mtError, mbOK);
        Terminate();
        return;
    }
    // The workstation's own folder of the suite.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // The folder is created only when it does not exist, and its permissions are set to owner only
    // when this call created it.
    if (!folder.isEmpty() && !QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    FSignedInUserKey = GetUserPerNo(access, FUser.UserName);
    // The office user's key comes from the access data and is handed to the FI module with the
    // name.
    FContext.dtmFI->StartPendingEvents(FUser.UserName, FSignedInUserKey);
}

bool TfrmMainFI::MobileSetup() {
    // The free function ::MobileSetup does the work; this member only takes its result.
    return TakeMobileSetup(::MobileSetup(FContext, FArguments, FUser));
}

// Shared by the first mobile setup and by User Settings. A Terminate result shuts the window down;
// otherwise the saved searches are pointed at the unit's database and person number.
bool TfrmMainFI::TakeMobileSetup(const TMobileSetupResult& result) {
    if (result.Terminate) {
        Terminate();
        return false;
    }
    // The saved searches of a mobile unit live in its own database.
    fraSavedSearches->SetConnection(FContext.dtmFI->dbMobile);
    fraSavedSearches->SetPerNo(FUser.UserPerNo);
    return true;
}

void TfrmMainFI::Terminate() {
    // Runs only once; later calls return at once.
    if (FTerminated)
        return;
    FTerminated = true;
    // With the access cleared, MayChangeFIReports no longer allows changes.
    FUser.UserAccess.clear();
    // Nothing stays usable: every command off, no input to the window.
    for (QAction* a : findChildren<QAction*>())
        a->setEnabled(false);
    if (centralWidget())
        centralWidget()->setEnabled(false);
    menuBar()->setEnabled(false);
    if (FTerminateHandler) {
        // A handler set in FTerminateHandler takes the place of ending the program.
        FTerminateHandler();
        return;
    }
    // The exit is posted, so it happens after the current event returns, with exit code 1.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
}

void TfrmMainFI::UpdateEditActions() {
    const bool full = !FTerminated && MayChangeFIReports(FUser.UserAccess);
    actNew->setEnabled(full);
    actDelete->setEnabled(full);
    miUpdateFlags->setEnabled(full);
}

// --- closing -------------------------------------------------------------------

void TfrmMainFI::closeEvent(QCloseEvent* event) {
    // Once terminated, the window closes without asking.
    if (!FTerminated && UserPrompts().MessageDlg(QStringLiteral("Are you sure you want to exit?"),
                                                 TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) {
        event->ignore();
        return;
    }
    // The colour legend is a window of its own, so it is closed together with this one.
    if (frmColorLegend)
        frmColorLegend->close();
    TKorThemeMainWindow::closeEvent(event);
}

// --- helpers --------------------------------------------------------------------

void TfrmMainFI::Guarded(const QString& where, const std::function<void()>& command) {
    // Any exception, of any type, is handed to the crash reporter with the place name, so it never
    // leaves the event handler.
    try {
        command();
    } catch (...) {
        CrashReporter().HandleException(std::current_exception(), where);
    }
}

void TfrmMainFI::FocusGrid() {
    // Terminate disables the central widget, and a disabled grid does not take the focus.
    if (DBGridFI->isEnabled())
        DBGridFI->setFocus(Qt::OtherFocusReason);
}

QString TfrmMainFI::CurrentFINo() const {
    TVhCustomDataSet* ds = FContext.dtmFI->dsFIMainGrid;
    // An empty string when the list is closed or empty.
    if (!ds->Active() || ds->IsEmpty())
        return QString();
    return ds->FieldByName(QStringLiteral("FINO")).AsString();
}

// The screen row of the current record. With ScrollPerItem the scroll bar counts rows, so RecNo 25
// with row 20 at the top gives row 4. Never less than 0.
int TfrmMainFI::GridScreenRow() const {
    TVhCustomDataSet* ds = FContext.dtmFI->dsFIMainGrid;
    if (!ds->Active() || ds->IsEmpty())
        return 0;
    const int top = qMax(0, DBGridFI->verticalScrollBar()->value());
    return qMax(0, ds->RecNo() - 1 - top);
}

// Reads the list again, goes to fiNo when one is given, and scrolls so that the record sits on the
// same screen row. For example, RecNo 30 kept on row 4 sets the scroll bar to 25.
void TfrmMainFI::RefreshAndLocate(const QString& fiNo, int screenRow) {
    TVhCustomDataSet* ds = FContext.dtmFI->dsFIMainGrid;
    ds->Refresh();
    DBGridFI->viewport()->update();
    if (!fiNo.isEmpty() && ds->Active())
        ds->Locate(QStringLiteral("FINO"), fiNo);
    SyncGridToDataSet();
    if (ds->Active() && !ds->IsEmpty()) {
        DBGridFI->doItemsLayout();
        DBGridFI->verticalScrollBar()->setValue(qMax(0, ds->RecNo() - 1 - qMax(0, screenRow)));
    }
    FocusGrid();
}

bool TfrmMainFI::CurrentRecordStillThere() {
    TVhCustomDataSet* ds = FContext.dtmFI->dsFIMainGrid;
    try {
        // An EDatabaseError from reading the record again counts as the record being gone; any
        // other exception goes on to the caller.
        ds->RefreshRecord();
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

// --- View, Add, Delete ------------------------------------------------------------

void TfrmMainFI::SetRecordWindow(TRecordWindow window) {
    FRecordWindow = window ? std::move(window) : TRecordWindow(RunViewFI);
}

TFIViewUser TfrmMainFI::RecordWindowUser() const {
    TFIViewUser user;
    user.UserName = FUser.UserName;
    // A mobile user is keyed by the person number from the setup, an office user by the key found
    // at sign-in.
    user.UserKey = FContext.dtmFI->IsMobile() ? FUser.UserPerNo : FSignedInUserKey;
    user.Access = FUser.UserAccess;
    return user;
}

void TfrmMainFI::ViewRecord() {
    if (FTerminated)
        return;
    TdtmFI& fi = *FContext.dtmFI;
    TVhCustomDataSet* ds = fi.dsFIMainGrid;
    // With nothing listed, viewing does nothing and shows no message.
    if (!ds->Active() || ds->IsEmpty())
        return;
    if (!CurrentRecordStillThere()) {
        UserPrompts().ShowMessage(kRecordGone);
        ds->Refresh();
        SyncGridToDataSet();
        FocusGrid();
        return;
    }
    const QString fiNo = CurrentFINo();
    // The detail data sets are opened for the report before the record window is made.
    fi.OpenAllDetailDataSets(fiNo);
    const TFIViewUser user = RecordWindowUser();
    // The lambda holds fiNo and user by reference, so it must run while this call is still on the
    // stack, as RunViewFI does.
    FRecordWindow(FContext, fiNo, TFIViewMode::View, user, this, [&] { fi.LogReportViewed(fiNo, user); });
    // Pending events run before the list is read again.
    QCoreApplication::processEvents();
    // The report number and screen row are taken after the record window has finished, and then
    // the list is read again and returns to them.
    RefreshAndLocate(CurrentFINo(), GridScreenRow());
}

void TfrmMainFI::AddRecord() {
    if (!MayChangeFIReports(FUser.UserAccess))
        return;
    TFINewReport report(FContext, {FUser.UserName, FUser.CallNo, FUser.UserPerNo});
    // When the new report cannot be started, nothing opens and the focus goes back to the grid.
    if (!report.Start()) {
        FocusGrid();
        return;
    }
    // The record window posts the new report when it closes.
    FRecordWindow(FContext, report.FINo(), TFIViewMode::Add, RecordWindowUser(), this, {});
    // An empty key means nothing was posted, and the list is left as it was.
    const QString key = report.Finish();
    if (!key.isEmpty()) {
        TVhCustomDataSet* list = FContext.dtmFI->dsFIMainGrid;
        ReopenDataSet(*list);
        if (!list->Active())
            list->Open();
        // Locate finds the new report by its key; when it is not found, the current search leaves
        // it out, so a search for its number runs instead.
        if (!list->Locate(QStringLiteral("UNIQUEKEY"), key)) {
            // The current search leaves the new report out: search for it.
            fraFISearch1->SearchForFINumber(report.FINo());
        }
        SyncGridToDataSet();
    }
    FocusGrid();
}

void TfrmMainFI::DeleteRecord() {
    if (!MayChangeFIReports(FUser.UserAccess))
        return;
    TdtmFI& fi = *FContext.dtmFI;
    TVhCustomDataSet* ds = fi.dsFIMainGrid;
    if (!ds->Active() || ds->IsEmpty()) {
        UserPrompts().MessageDlg(QStringLiteral("There is no FI Record to Delete."),
                                 TMsgDlgType::mtInformation, mbOK);
        FocusGrid();
        return;
    }
    const QString fiNo = CurrentFINo();
    fi.OpenAllDetailDataSets(fiNo);
    // OpenAllDetailDataSets has just filled tblFiPer with the report's persons.
    if (!fi.tblFiPer->IsEmpty()) {
        ShowInformation(kPersonsFirst);
        FocusGrid();
        return;
    }
    // The list's next report, where the list goes once this one is gone.
    auto nextReport = [ds, this](int& screenRow) {
        ds->Next();
        screenRow = GridScreenRow();
        return CurrentFINo();
    };
    if (!CurrentRecordStillThere()) {
        UserPrompts().ShowMessage(kRecordGone);
        int screenRow = 0;
        const QString next = nextReport(screenRow);
        RefreshAndLocate(next, screenRow);
        return;
    }
    // Two confirmations. The second is asked only after a Yes to the first, and a No to either
    // keeps the report.
    if (UserPrompts().MessageDlg(QStringLiteral("ARE YOU SURE YOU WANT TO DELETE RECORD ") + fiNo,
                                 TMsgDlgType::mtConfirmation, mbYesNo) != mrYes ||
        UserPrompts().MessageDlg(QStringLiteral("RECORD ") + fiNo + QStringLiteral(" WILL BE DELETED"),
                                 TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) {
        FocusGrid();
        return;
    }

    // Noted before nextReport moves the list, so that a failed delete can return to the same
    // place.
    const int screenRowBefore = GridScreenRow();
    int screenRow = 0;
    const QString next = nextReport(screenRow);
    TFIDeleteResult result = TFIDeleteResult::NotFound;
    try {
        result = fi.DeleteReport(fiNo);
    } catch (...) {
        // A lock held by another user (or a database error): nothing was
        // deleted; the list stays on the report.
        CrashReporter().HandleException(std::current_exception(), QStringLiteral("Delete Record"));
        RefreshAndLocate(fiNo, screenRowBefore);
        return;
    }
    switch (result) {
    case TFIDeleteResult::Deleted:
        // The next report moves up one screen row once this one is gone. A next report on row 5 is
        // put on row 4, and RefreshAndLocate treats a value below 0 as 0.
        RefreshAndLocate(next, screenRow - 1);
        break;
    case TFIDeleteResult::NotFound:
        UserPrompts().ShowMessage(kRecordGone);
        RefreshAndLocate(next, screenRow - 1);
        break;
    case TFIDeleteResult::HasPersons:
        ShowInformation(kPersonsFirst);
        // The report stays and the list returns to it on its old row.
        RefreshAndLocate(fiNo, screenRowBefore);
        break;
    }
}

// --- list commands ----------------------------------------------------------------

void TfrmMainFI::Find() {
    // Find only shows the search bar and puts the focus in its first field.
    SetSearchVisible(true);
    fraFISearch1->FocusFirstSearchField();
}

void TfrmMainFI::UpdateFlags() {
    if (FTerminated)
        return;
    // The progress in the status bar; the window keeps painting, input waits
    // until the pass ends.
    class TStatusProgress final : public IFIProgress {
    public:
        // Reports the pass's progress in the status-bar bar, which is shown at Begin and hidden at
        // End.
        explicit TStatusProgress(QProgressBar* bar) : FBar(bar) {}
        void Begin(int total) override {
            FBar->setRange(0, total);
            FBar->setValue(0);
            FBar->setVisible(true);
        }
        void Advance(int done) override {
            FBar->setValue(done);
            // Each step lets the window paint while holding back keys and clicks, so nothing is
            // started during the pass.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        void End() override { FBar->setVisible(false); }

    private:
        QProgressBar* FBar;
    } progress(pbProgress);
    // Only a pass that actually ran moves the grid back to the data set's record.
    if (::UpdateFlags(*FContext.dtmFI, FUser.UserAccess, &progress).Ran)
        SyncGridToDataSet();
}

void TfrmMainFI::TransmitAllReports() {
    ::TransmitAllReports(*FContext.dtmFI);
}

void TfrmMainFI::UserSettings() {
    if (!FContext.dtmFI->IsMobile())
        return;
    // A Terminate result from the settings ends the program. Otherwise the new user's access and
    // name are shown.
    if (!TakeMobileSetup(MobileUserSettings(FContext, FArguments, FUser)))
        return;
    UpdateEditActions();
    ShowUserAndAccess();
}

void TfrmMainFI::SortBy(const QString& fieldName) {
    // The same call the constructor makes for the first FINO sort; AfterSort then updates the
    // menu's checks.
    GridSorter->SetSortOrder(fieldName, false);
}

void TfrmMainFI::UpdateSortMenuChecks() {
    // A sort on a field outside the menu leaves every item unchecked, which ExclusiveOptional
    // allows.
    for (int i = 0; i < miSortItems.size(); ++i)
        miSortItems.at(i)->setChecked(GridSorter->SortFieldName() == SortMenuFieldNames().at(i));
}

void TfrmMainFI::PopupSortMenu() {
    // The menu opens at the window frame's top-left corner moved by half the grid's size.
    const QPoint at(frameGeometry().left() + DBGridFI->width() / 2,
                    frameGeometry().top() + DBGridFI->height() / 2);
    pmSort->popup(at);
}

void TfrmMainFI::ShowLegend() {
    // The legend is built once with its three colours and then shown again each time.
    if (!frmColorLegend) {
        frmColorLegend = new TfrmColorLegend(this);
        frmColorLegend->setObjectName(QStringLiteral("frmColorLegend"));
        frmColorLegend->AddItem(QStringLiteral("Field Interview"), QColor(0, 255, 0));
        frmColorLegend->AddItem(QStringLiteral("Search Warrant"), QColor(255, 0, 255));
        frmColorLegend->AddItem(QStringLiteral("Intelligence"), QColor(255, 255, 0));
    }
    frmColorLegend->show();
    frmColorLegend->raise();
}

void TfrmMainFI::ShowAbout() {
    ShowAboutBox(FContext);
}

void TfrmMainFI::HelpContents() {
    ApplicationHelpContents();
}

// --- keys and focus -----------------------------------------------------------------

bool TfrmMainFI::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // ShortcutOverride comes before a key is matched to a shortcut or mnemonic, and accepting it
    // sends the key on as a KeyPress to this filter.
    if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        if (widget && widget->window() == this && !FTerminated) {
            // The commands' own keys come before the menu bar's mnemonics
            // (Alt+V views a report, Alt+F finds).
            const QKeySequence pressed(key->keyCombination());
            for (QAction* a : {actOpen, actDelete, actFind, actExit}) {
                // Only combinations with Alt are taken here, so Escape, Exit's other key, passes
                // on. The action is triggered only on KeyPress, once per press, and only when it
                // is enabled.
                if ((key->modifiers() & Qt::AltModifier) && a->shortcuts().contains(pressed)) {
                    event->accept();
                    if (type == QEvent::KeyPress && a->isEnabled())
                        a->trigger();
                    return true;
                }
            }
            // Enter in the grid views the current report.
            if (type == QEvent::KeyPress && watched == DBGridFI &&
                (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                key->modifiers() == Qt::NoModifier) {
                // Plain Enter or Return in the grid triggers View Record; Enter with any modifier
                // goes to the grid.
                actOpen->trigger();
                return true;
            }
        }
    }
    return TKorThemeMainWindow::eventFilter(watched, event);
}

void TfrmMainFI::SearchAreaFocusChanged(QWidget* now) {
    auto inside = [now](QWidget* area) { return area && now && (now == area || area->isAncestorOf(now)); };
    // The saved searches count as part of the search area, as does any widget inside either of
    // them.
    const bool inSearch = inside(gbSearch) || inside(fraSavedSearches);
    if (inSearch && !FSearchShortCutsParked) {
        // Del and Space reach the search fields.
        OldDeleteShortCut = miDelete->shortcuts();
        OldSearchShortCut = miFind->shortcuts();
        miDelete->setShortcuts({});
        miFind->setShortcuts({});
        FSearchShortCutsParked = true;
    } else if (!inSearch && FSearchShortCutsParked) {
        miDelete->setShortcuts(OldDeleteShortCut);
        miFind->setShortcuts(OldSearchShortCut);
        FSearchShortCutsParked = false;
    }
}
