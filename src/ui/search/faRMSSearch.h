#pragma once
// The generic search frame: the search bar of a list window.
//
// The frame has one page of criteria per subject (added by a descendant in
// front of the advanced page), the buttons Search (F8), Save Search (F9) and
// Clear (F10), the result count and an advanced mode in which the criteria of
// several pages are combined.  It owns a filter list (utFilter.h) whose
// filters a descendant creates in InitializeFilters, each with the index of
// its page as group, and which writes its condition into the list query
// (DataSet) when a search runs.
//
//   simple mode    only the criteria of the visible page take part; leaving
//                  a page clears its criteria;
//   advanced mode  criteria stay as the user moves between pages and are
//                  combined with AND; the page "Advanced (&9)" shows their
//                  summary.
//
// The search string (SearchString) is the active page's index (one digit),
// "1"/"0" for the advanced mode and the filter list's state; writing it loads
// the search and runs it.  A string that does not check out (utSearchState.h)
// is refused with an error message and changes nothing.
//
// A criterion of which no condition can be made (EConvertError of the
// filters: a NUL character, a broken character) is shown as an error and ends
// the search before any statement is made.  Full-text condition errors of the
// database (native errors 7630, 7632 and 7645) are shown with a pointer to
// the help and end the search; every other error of a search reaches the
// caller.  Messages go through IUserPrompts.
//
// Pages are changed by the user (tab, Alt+digit) with the page-change step;
// the frame itself changes the page without it (SetActivePageIndex).

#include <QFrame>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TFilterList;
class TVhCustomDataSet;
class TVhMSQuery;

class TfraRMSSearch : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool AdvancedSearchEnabled READ AdvancedSearchEnabled WRITE SetAdvancedSearchEnabled)
    Q_PROPERTY(QString SearchString READ SearchString WRITE SetSearchString)

public:
    // Receives a search to be stored: the search string and its readable summary.
    using TVhSaveSearchEvent =
        std::function<void(const QString& ASearchState, const QString& ASearchSummary)>;
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TfraRMSSearch(QWidget* parent = nullptr);
    ~TfraRMSSearch() override;

    // --- properties and events ---
    TFilterList& FilterList() const { return *FFilterList; }
    // The list query (the filter list's DataSet).
    TVhMSQuery* DataSet() const;
    void SetDataSet(TVhMSQuery* Value);
    bool AdvancedSearchEnabled() const { return FAdvancedSearchEnabled; }
    // Stores the mode, sets the check box, resets the values of the ftFilter
    // filters when the mode goes off, shows or hides the advanced page's tab
    // and refreshes the summary.  Switching off while the advanced page is
    // shown moves to the first page (with the page-change step).
    virtual void SetAdvancedSearchEnabled(bool Value);
    // The search string of the current criteria; also builds SearchSummary.
    QString SearchString();
    // Loads a search and runs it, exactly as it was stored.  A string that
    // does not check out (utSearchState.h), or holds a value that a box could
    // not show as it is (a code no longer in a pick list, a text longer than
    // the box takes, control characters, lower case in an upper-case box), is
    // refused with the error message "The saved search cannot be opened."
    // followed by the fault ("The criterion "Officer Name" holds "120", which
    // is not in its list."); nothing of it is applied.  Database errors of the
    // search reach the caller.
    void SetSearchString(const QString& Value);
    // The summary built by the last read of SearchString.
    const QString& SearchSummary() const { return sSearchSummary; }
    TVhSaveSearchEvent OnSaveSearch;
    // Fired after every successful search.
    TNotifyEvent OnSearchComplete;

    // --- operations ---
    // Reads the criteria, writes the condition and the row limit into the
    // query, opens it, shows the count (warning at the limit) and fires
    // OnSearchComplete.
    virtual void ExecuteSearch();
    // Hook run before a search and before the search string is read.
    virtual void PrepareSearch() {}
    virtual void DoSearchComplete();
    virtual void InitializeDataset(TVhCustomDataSet* ADataSet) = 0;
    // Opens the query with no rows and shows the count without a warning.
    virtual void ClearSearchResults();
    // Clears every criterion (the rows shown stay).
    void ClearAll();
    // Focuses the first control of the active page in tab order.
    void FocusFirstSearchField();
    // Shows the number of rows of the query; red at the row limit, with a
    // warning when ShowWarning is set.
    void UpdateResultCountDisplay(bool ShowWarning);
    // The summary of the criteria into the advanced page's memo and its hint.
    void UpdateSummary();

    // --- pages ---
    int PageCount() const;
    QWidget* Page(int index) const;
    int ActivePageIndex() const;
    QWidget* ActivePage() const;
    // Shows a page without the page-change step.
    void SetActivePageIndex(int index);
    void SetActivePage(QWidget* page);
    // Runs the page-change step for the active page (as when the user selects it).
    void PageChange();
    // The position of a page's tab among the visible tabs, -1 when its tab is hidden.
    int TabIndexOf(const QWidget* page) const;
    bool PageTabVisible(int index) const;
    QString PageCaption(int index) const;

    // The texts of the limit warning and of the full-text error.
    static QString LimitWarningText(int limit);
    static QString FullTextHelpText();

protected:
    // Creates the filters of the frame and adds them to the list.
    virtual void InitializeFilters(TFilterList& AFilterList) = 0;
    // Adds a page of criteria in front of the advanced page; returns its index.
    int AddSearchPage(QWidget* page, const QString& caption);
    // Moves a page to the last place (keeping its tab's visibility).
    void MovePageToEnd(QWidget* page);
    void SetPageTabVisible(QWidget* page, bool visible);

    void keyPressEvent(QKeyEvent* event) override;

private:
    QTabWidget* pcSearch = nullptr;
    QWidget* tsAdvancedSearch = nullptr;
    QPlainTextEdit* mmSummary = nullptr;
    QWidget* Panel2 = nullptr;
    QLabel* lblCount = nullptr;
    QLabel* lblResultCount = nullptr;
    QCheckBox* ckAdvancedSearchEnabled = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClearAll = nullptr;
    QAction* actApply = nullptr;
    QAction* actSave = nullptr;
    QAction* actClearAll = nullptr;

    void actApplyExecute();
    void actSaveExecute();
    void actClearAllExecute();
    void pcSearchChange(int index);
    void FocusChanged(QWidget* old, QWidget* now);
    // The groups of all pages (0 .. PageCount - 1).
    QList<int> AllPageGroups() const;

    std::unique_ptr<TFilterList> FFilterList;
    bool FAdvancedSearchEnabled = false;
    QString sSearchSummary;
    int FSettingPage = 0; // > 0 while the frame changes the page itself
};
