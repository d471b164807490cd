#pragma once
// The saved-searches panel at the right side of the main window.
//
// It lists the signed-in user's saved searches of this program by name
// (table SavedSearches, utSavedSearches.h), sorted by name.  Save Search in
// the search frame adds an entry "Search N" (the smallest N not in use) and
// starts renaming it in place; opening an entry (menu Open, double click,
// Enter) hands its search string to OnOpenSearch.  The pop-up menu has Open,
// Delete, Rename... and Refresh.  The hint of an entry is its summary, shown
// in a fixed-width font so that the criteria line up.
//
// Database: on an office workstation the list lives in the employee-master
// database of the access module (its connection dbEmpMast, where the users
// are); the list follows every sign-in (the access module's after-login
// handler sets PerNo to the personnel number of the signed-in user).  On a
// mobile workstation the main window sets Connection (the FI module's mobile
// database) and PerNo itself.
//
// Rename refuses a name that another entry has (letter case aside) with
// "A search with the name you specified already exists.\r\nSpecify a
// different search name." and keeps the old name; an empty name is not
// taken either.  Delete asks nothing.  A row that another workstation has
// deleted or changed meanwhile is left alone: rename changes nothing in the
// table, delete only takes the entry off the list.  Database errors of
// loading and posting reach the caller.

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QTimer;
class TFIContext;
class TVhConfigInfo;
class TVhMSQuery;
class TVhSQLDatabase;
class TVhSavedSearch;

// The hint window of the saved-searches list: plain text in the fixed-width
// font "Courier New", so the aligned summary lines of a search line up.
class TMyHintWindow : public QLabel {
    Q_OBJECT
public:
    explicit TMyHintWindow(QWidget* parent = nullptr);
    // Shows `text` at `globalPos` (an empty text hides the window).
    void ActivateHint(const QString& text, const QPoint& globalPos);
};

class TfraSavedSearches : public QFrame {
    Q_OBJECT

public:
    // Receives the search string of an opened entry.
    using TVhOpenSearchEvent = std::function<void(const QString& ASearchState)>;

    // Office workstation: the list uses the access module's connection and
    // follows every sign-in (a user signed in already is taken at once).
    explicit TfraSavedSearches(TFIContext& ctx, QWidget* parent = nullptr);
    ~TfraSavedSearches() override;

    // --- properties and events ---
    TVhOpenSearchEvent OnOpenSearch;
    QAction* ShowHideSavedSearchesMenuItem() const { return FShowHideSavedSearchesMenuItem; }
    // Remembers the menu item; its click shows or hides the panel.
    void SetShowHideSavedSearchesMenuItem(QAction* Value);
    // The main window's splitter (or splitter handle) beside the panel; it is
    // shown and hidden with the panel.
    QWidget* SavedSearchesSplitter() const { return FSavedSearchesSplitter; }
    void SetSavedSearchesSplitter(QWidget* Value) { FSavedSearchesSplitter = Value; }
    const QString& ProgramName() const { return FProgramName; }
    // Stores the value and loads the list again.
    void SetProgramName(const QString& Value);
    const QString& PerNo() const { return FPerNo; }
    // Stores the value and loads the list again.
    void SetPerNo(const QString& Value);
    bool UseWindowsFontsAndColors() const { return FUseWindowsFontsAndColors; }
    // true: the list in the system's window colours; false: white on black.
    void SetUseWindowsFontsAndColors(bool Value);
    TVhSQLDatabase* Connection() const;
    void SetConnection(TVhSQLDatabase* Value);
    // Shows or hides the panel, its group box and the splitter, and sets the
    // menu item's caption.
    void setVisible(bool visible) override;

    // --- operations ---
    // Stores a new search, names it and starts renaming it.
    void SaveSearch(const QString& ASearchState, const QString& ASearchSummary);
    // Reads the list from the table (nothing without a connection).
    void LoadSearchList();
    // Reads the list again, keeping the selected position.
    void RefreshSavedList();

    // The captions of the entries, in list order.
    QStringList SearchNames() const;
    // The search an entry holds (null for none).
    static TVhSavedSearch* EntrySearch(const QListWidgetItem* item);
    // The entry with that caption (letter case aside), or null.
    QListWidgetItem* FindEntry(const QString& name) const;
    TMyHintWindow* HintWindow() const { return FHintWindow; }

    static QString DuplicateNameMessage();

    // Menu commands (the selected entry).
    void OpenSelected();
    void DeleteSelected();
    void RenameSelected();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGroupBox* gbSavedSearches = nullptr;
    QListWidget* lvSavedSearches = nullptr;
    QMenu* pmSavedSearches = nullptr;
    QAction* miOpen = nullptr;
    QAction* miDelete = nullptr;
    QAction* miRename = nullptr;
    QAction* miRefresh = nullptr;
    TVhMSQuery* qrySavedSearches = nullptr;
    TVhConfigInfo* VhConfigInfo = nullptr;

    void AfterLogin(QObject* Sender);
    // Reads the rows into the list; with `select`, selects the entry at
    // selectIndex, or the last one when there is none there.
    void ReadEntries(bool select, int selectIndex);
    void EntryEdited(QListWidgetItem* item);
    void ShowHint(const QPoint& viewportPos, const QPoint& globalPos);
    void MakeVisibleTimerTimer();
    void UpdateMenuItemCaption();
    void ApplyColours();

    TFIContext& FContext;
    QPointer<QAction> FShowHideSavedSearchesMenuItem;
    QPointer<QWidget> FSavedSearchesSplitter;
    QString FProgramName;
    QString FPerNo;
    bool FUseWindowsFontsAndColors = false;
    QTimer* FMakeVisibleTimer = nullptr;
    TMyHintWindow* FHintWindow = nullptr;
    int FLoading = 0;
};
