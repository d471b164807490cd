#pragma once
// The main window of the program: the list of FI reports.
//
// TfrmMainFI lists the reports of the FI table (the FI module's main list
// dsFIMainGrid) in the grid DBGridFI, with the search bar above it, the saved
// searches at its right, the toolbar below it and the status bar at the
// bottom.  It starts the record-level work - view a report, add a report with
// a new FI number, delete a report without persons - and the list-wide
// commands: sorting, Update Flags, and on a mobile workstation Transmit All
// Reports and User Settings.
//
// Its first showing completes the start-up: it frees the splash window and
// signs the user in.  In office mode through the access module (the dialog,
// or the operating-system account when the configuration allows it) and the
// FI level of the user's access ("FA" full, "LA" view only); in mobile mode
// from the unit's configuration record (CFGMobile) and the command line
// (call number, personnel number).  A cancelled sign-in, a user without
// access ("XX" or no level) or a mobile user the module refuses ends the
// program at once: the window takes no more input and no later step runs.
//
// Only a user with "FA" may add and delete reports and run Update Flags.
//
// The rules live in the FI logic: the mobile set-up (utMobileSetup), a new
// report's values (utFINewReport), Update Flags (utFIUpdateFlags), the
// transmit offer (utFITransmit), who may change reports (utFIPermissions);
// every log row is written by the FI data module.  The window keeps the
// layout, the binding, the menus, the grid and the calls.
//
// Its widgets are its own: tests find them by object name (the actions
// actOpen, actNew, actDelete, actFind, actExit; the menu items mi...; the
// status panels StatusPanel0 to StatusPanel3; the grid DBGridFI; ...).
//
// View and Add open the record window (TfrmViewFI) on the FI module's
// detail data sets: View on the current report (logged as a view in office
// mode), Add on a new report row and its comment row, which the record
// window posts when it closes.  Tests replace the record window through
// SetRecordWindow.
//
// Every question and message goes through the prompt interface
// (IUserPrompts); the mobile configuration dialog is the named dialog
// "MobileConfiguration" (fmMobileConfig.h).  Errors of the database are shown
// by the program's error display (the crash reporter), which shows a record
// held by another user as the lock message alone.

#include "logic/fi/utMobileSetup.h"
#include "ui/fi/fmViewFI.h"
#include "widgets/uiThemeSupport.h"

#include <QHash>
#include <QKeySequence>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QAbstractItemDelegate;
class QAction;
class QActionGroup;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QTableView;
class QToolButton;
class TFIContext;
class TFIGridModel;
class TVhDataSetModel;
class TVhGridSorter;
class TfrmColorLegend;
class TfraFISearch;
class TfraSavedSearches;

class TfrmMainFI : public TKorThemeMainWindow {
    Q_OBJECT
    Q_PROPERTY(bool SearchVisible READ SearchVisible WRITE SetSearchVisible)
    Q_PROPERTY(bool ToolbarVisible READ ToolbarVisible WRITE SetToolbarVisible)

public:
    // The names the Sort menu sorts by, in menu order.
    static const QStringList& SortMenuFieldNames();

    // Binds the grid to the FI module's list, creates the grid sorter (first
    // order FINO ascending) and sets the program's help file.  All five data
    // modules of `ctx` must exist.
    explicit TfrmMainFI(TFIContext& ctx, QWidget* parent = nullptr);
    ~TfrmMainFI() override;

    TFIContext& Context() const { return FContext; }

    // --- state ------------------------------------------------------------
    QString UserName() const { return FUser.UserName; }
    QString UserAccess() const { return FUser.UserAccess; }
    QString UserPerNo() const { return FUser.UserPerNo; }
    QString CallNo() const { return FUser.CallNo; }
    QString AgencyName() const { return FUser.AgencyName; }
    QString AgencyAbbrev() const { return FUser.AgencyAbbrev; }
    bool FirstShowingDone() const { return FShown; }

    // The command line the mobile set-up reads (call number, personnel
    // number).  Default: the program's arguments after the program name.
    void SetCommandLineArguments(const QStringList& arguments) { FArguments = arguments; }
    QStringList CommandLineArguments() const { return FArguments; }

    // The sign-in was refused: the program ends.  The handler runs once
    // (default: the application leaves its message loop with exit code 1).
    bool TerminationRequested() const { return FTerminated; }
    void SetTerminateHandler(std::function<void()> handler) { FTerminateHandler = std::move(handler); }

    // Runs the record window on the detail data sets and returns when it is
    // closed.  `created` is called once the window exists, before it runs.
    // Default: TfrmViewFI (created under the hourglass, run with DoFiView,
    // freed also on error).
    using TRecordWindow =
        std::function<void(TFIContext& ctx, const QString& fiNo, TFIViewMode mode, const TFIViewUser& user,
                           QWidget* owner, const std::function<void()>& created)>;
    void SetRecordWindow(TRecordWindow window);
    // Who the record window works for: the signed-in user, the personnel
    // number (office mode: the login's, mobile mode: the unit's) and the access.
    TFIViewUser RecordWindowUser() const;

    bool SearchVisible() const { return FSearchVisible; }
    void SetSearchVisible(bool value);
    bool ToolbarVisible() const { return FToolbarVisible; }
    void SetToolbarVisible(bool value);

    // --- commands (the actions and menu items call these) -------------------
    void ViewRecord();
    void AddRecord();
    void DeleteRecord();
    void Find();
    void UpdateFlags();
    void TransmitAllReports();
    void UserSettings();
    void ShowLegend();
    void PopupSortMenu();
    void SortBy(const QString& fieldName);
    void ShowAbout();
    void HelpContents();

    // The FI number of the list's current report (empty when none).
    QString CurrentFINo() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The first showing: splash, sign-in, status bar, actions, area titles.
    // Runs once (the show event calls it).
    void FormShow();
    // The current record's row counted from the grid's first visible row.
    int GridScreenRow() const;
    void CreateActions();
    void CreateMenus();
    void CreateLayout();
    void CreateGrid();
    void CreateSearchArea();
    void CreateSavedSearchesArea();
    void ApplyGridColumns();
    void SyncGridToDataSet();
    void UpdateSortMenuChecks();
    void UpdateEditActions();
    void ShowUserAndAccess();
    void OfficeSignIn();
    // Mobile mode: who runs the module and the unit's settings.  False when
    // the program must end.
    bool MobileSetup();
    bool TakeMobileSetup(const TMobileSetupResult& result);
    void Terminate();
    void FocusGrid();
    // Refreshes the list, finds `fiNo` and shows it on `screenRow`.
    void RefreshAndLocate(const QString& fiNo, int screenRow);
    // "The requested record is no longer available." before View or Delete.
    bool CurrentRecordStillThere();
    void SearchAreaFocusChanged(QWidget* now);
    // Runs a command; its errors go to the program's error display.
    void Guarded(const QString& where, const std::function<void()>& command);

    // --- components -------------------------------------------------------
    QWidget* pnlSearches = nullptr;
    QGroupBox* gbSearch = nullptr;
    TfraFISearch* fraFISearch1 = nullptr;
    QWidget* pnlGrid = nullptr;
    QSplitter* splSavedSearches = nullptr;
    QTableView* DBGridFI = nullptr;
    TfraSavedSearches* fraSavedSearches = nullptr;
    QWidget* pnlFooter = nullptr;
    QLabel* StatusPanels[4] = {};
    QProgressBar* pbProgress = nullptr;

    QAction* actOpen = nullptr;
    QAction* actNew = nullptr;
    QAction* actDelete = nullptr;
    QAction* actFind = nullptr;
    QAction* actExit = nullptr;
    QToolButton* btnView = nullptr;
    QToolButton* btnAdd = nullptr;
    QToolButton* btnDelete = nullptr;
    QToolButton* btnFind = nullptr;
    QToolButton* btnExit = nullptr;

    QMenu* mnuFile = nullptr;
    QMenu* mnuView = nullptr;
    QMenu* mnuOptions = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* miNew = nullptr;
    QAction* miOpen = nullptr;
    QAction* miDelete = nullptr;
    QAction* miExit = nullptr;
    QAction* miShowHideSearchBar = nullptr;
    QAction* miShowHideSavedSearches = nullptr;
    QAction* miShowHideToolbar = nullptr;
    QAction* miSort = nullptr;
    QAction* miFind = nullptr;
    QAction* miTransmitAll = nullptr;
    QAction* miUpdateFlags = nullptr;
    QAction* miUserSettings = nullptr;
    QAction* miHelp = nullptr;
    QAction* miLegend = nullptr;
    QAction* miAbout = nullptr;

    QMenu* pmSort = nullptr;
    QActionGroup* agSort = nullptr;
    QList<QAction*> miSortItems; // the six orders, in menu order
    QAction* miCancelSort = nullptr;

    TVhDataSetModel* FListModel = nullptr;
    TFIGridModel* FGridModel = nullptr;
    QAbstractItemDelegate* FStateDelegate = nullptr;
    QHash<QString, int> FColumnWidths; // widths the user gave columns, by field name
    bool FApplyingColumns = false;     // the program lays the columns out
    TVhGridSorter* GridSorter = nullptr;
    TfrmColorLegend* frmColorLegend = nullptr;

    // --- state --------------------------------------------------------------
    TFIContext& FContext;
    // The signed-in user (office mode: name and access; mobile mode: the
    // whole mobile set-up).
    TMobileUser FUser;
    QString FSignedInUserKey; // office: the personnel number of the user signed in
    bool FSearchVisible = true;
    bool FToolbarVisible = true;
    bool FShown = false;
    bool FTerminated = false;
    bool FSearchShortCutsParked = false;
    bool FSyncing = false;
    QList<QKeySequence> OldDeleteShortCut;
    QList<QKeySequence> OldSearchShortCut;
    QStringList FArguments;
    std::function<void()> FTerminateHandler;
    TRecordWindow FRecordWindow;
};
