/*
 * Builds the generic search frame: a tab widget of criteria pages with the advanced page kept
 * hidden at the end, a side panel with the row count and three buttons, and window-wide actions
 * (F8, F9, F10) that drive those buttons. The counter FSettingPage stays above zero while the
 * frame moves pages itself, so only tab changes by the user run PageChange. PageChange reads the
 * controls into the filter list, clears the criteria in simple mode and writes the values back. A
 * search reads the controls and applies the filter list to the query. Errors are reported through
 * UserPrompts, then the count is shown and OnSearchComplete fires. A search string is checked in
 * full before anything is cleared or applied.
 */
#include "ui/search/faRMSSearch.h"

#include "core/utUserPrompts.h"
#include "db/VhMSAccess.h"
#include "logic/search/utFilter.h"
#include "logic/search/utSearchState.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Native errors of a full-text search condition (SQL Server).
bool IsFullTextConditionError(const EDatabaseError& e) {
    // The native code is trimmed and compared as text. Any other code, including an empty one,
    // gives false, so ExecuteSearch rethrows the error.
    const QString code = e.NativeCode().trimmed();
    return code == QLatin1String("7630") || code == QLatin1String("7632") || code == QLatin1String("7645");
}

} // namespace

// The filter list is created empty here, before the widgets. Its filters come from
// InitializeFilters, which this constructor does not call.
TfraRMSSearch::TfraRMSSearch(QWidget* parent) : QFrame(parent), FFilterList(std::make_unique<TFilterList>()) {
    setObjectName(QStringLiteral("fraRMSSearch"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);

    pcSearch = new QTabWidget(this);
    pcSearch->setObjectName(QStringLiteral("pcSearch"));
    layout->addWidget(pcSearch, 1);

    // Created without a parent; addTab below makes the tab widget its owner.
    tsAdvancedSearch = new QWidget;
    tsAdvancedSearch->setObjectName(QStringLiteral("tsAdvancedSearch"));
    auto* advancedLayout = new QVBoxLayout(tsAdvancedSearch);
    advancedLayout->setContentsMargins(2, 2, 2, 2);
    mmSummary = new QPlainTextEdit(tsAdvancedSearch);
    mmSummary->setObjectName(QStringLiteral("mmSummary"));
    mmSummary->setReadOnly(true);
    mmSummary->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmSummary->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The TypeWriter hint and fixed pitch make Qt fall back to some monospace font when Courier
    // New is missing, so the summary's columns still line up.
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    mmSummary->setFont(fixed);
    advancedLayout->addWidget(mmSummary);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* panelLayout = new QGridLayout(Panel2);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setVerticalSpacing(2);
    lblCount = new QLabel(QStringLiteral("Count:"), Panel2);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblResultCount = new QLabel(QStringLiteral("0"), Panel2);
    lblResultCount->setObjectName(QStringLiteral("lblResultCount"));
    lblResultCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ckAdvancedSearchEnabled = new QCheckBox(QStringLiteral("Adv Search"), Panel2);
    ckAdvancedSearchEnabled->setObjectName(QStringLiteral("ckAdvancedSearchEnabled"));
    ckAdvancedSearchEnabled->setToolTip(QStringLiteral("Advanced Search"));
    btnApply = new QPushButton(QStringLiteral("Search (F8)"), Panel2);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnSave = new QPushButton(QStringLiteral("Save Search (F9)"), Panel2);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClearAll = new QPushButton(QStringLiteral("Clear (F10)"), Panel2);
    btnClearAll->setObjectName(QStringLiteral("btnClearAll"));
    panelLayout->addWidget(lblCount, 0, 0);
    panelLayout->addWidget(lblResultCount, 0, 1);
    panelLayout->addWidget(ckAdvancedSearchEnabled, 1, 0, 1, 2);
    panelLayout->addWidget(btnApply, 2, 0, 1, 2);
    panelLayout->addWidget(btnSave, 3, 0, 1, 2);
    panelLayout->addWidget(btnClearAll, 4, 0, 1, 2);
    panelLayout->setRowStretch(5, 1);
    layout->addWidget(Panel2);

    // The button's click triggers the action, so a click and the shortcut take one path to the
    // slot. The action's changed signal copies its enabled state onto the button, so disabling an
    // action also disables its button.
    auto makeAction = [this](const char* name, const QString& caption, Qt::Key key, QPushButton* button,
                             void (TfraRMSSearch::*slot)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(QKeySequence(key));
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, slot);
        connect(button, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, button, [a, button] { button->setEnabled(a->isEnabled()); });
        return a;
    };
    actApply = makeAction("actApply", QStringLiteral("&Search"), Qt::Key_F8, btnApply,
                          &TfraRMSSearch::actApplyExecute);
    actSave = makeAction("actSave", QStringLiteral("Save Sea&rch"), Qt::Key_F9, btnSave,
                         &TfraRMSSearch::actSaveExecute);
    actClearAll = makeAction("actClearAll", QStringLiteral("&Clear"), Qt::Key_F10, btnClearAll,
                             &TfraRMSSearch::actClearAllExecute);

    // The advanced page: tab hidden until the mode is on, always last.
    {
        // The guard raises FSettingPage only for this block, so adding and hiding the advanced tab
        // never counts as a page change by the user.
        const QScopedValueRollback<int> guard(FSettingPage, FSettingPage + 1);
        pcSearch->addTab(tsAdvancedSearch, QStringLiteral("Advanced (&9)"));
        pcSearch->setTabVisible(pcSearch->indexOf(tsAdvancedSearch), false);
    }
    // This is connected after the advanced page exists, so building the frame runs no page-change
    // step.
    connect(pcSearch, &QTabWidget::currentChanged, this, &TfraRMSSearch::pcSearchChange);
    connect(ckAdvancedSearchEnabled, &QCheckBox::clicked, this,
            [this](bool checked) { SetAdvancedSearchEnabled(checked); });
    connect(qApp, &QApplication::focusChanged, this, &TfraRMSSearch::FocusChanged);
}

TfraRMSSearch::~TfraRMSSearch() {
    // The filters' control links follow their widgets; no page change runs
    // while the children go.
    disconnect(pcSearch, nullptr, this, nullptr);
    // This is not rolled back, so FSettingPage stays above zero for the rest of destruction.
    ++FSettingPage;
}

TVhMSQuery* TfraRMSSearch::DataSet() const {
    return FFilterList->DataSet();
}

void TfraRMSSearch::SetDataSet(TVhMSQuery* Value) {
    FFilterList->SetDataSet(Value);
}

// ---------------------------------------------------------------------------
// Pages

int TfraRMSSearch::PageCount() const {
    return pcSearch->count();
}

QWidget* TfraRMSSearch::Page(int index) const {
    return pcSearch->widget(index);
}

int TfraRMSSearch::ActivePageIndex() const {
    return pcSearch->currentIndex();
}

QWidget* TfraRMSSearch::ActivePage() const {
    return pcSearch->currentWidget();
}

void TfraRMSSearch::SetActivePageIndex(int index) {
    const QScopedValueRollback<int> guard(FSettingPage, FSettingPage + 1);
    pcSearch->setCurrentIndex(index);
}

void TfraRMSSearch::SetActivePage(QWidget* page) {
    SetActivePageIndex(pcSearch->indexOf(page));
}

bool TfraRMSSearch::PageTabVisible(int index) const {
    return pcSearch->isTabVisible(index);
}

QString TfraRMSSearch::PageCaption(int index) const {
    return pcSearch->tabText(index);
}

int TfraRMSSearch::TabIndexOf(const QWidget* page) const {
    // The cast is needed only because QTabWidget::indexOf takes a non-const pointer.
    const int index = pcSearch->indexOf(const_cast<QWidget*>(page));
    if (index < 0 || !pcSearch->isTabVisible(index))
        return -1;
    // Counts the visible tabs in front of the page. Example: indexes 0 hidden, 1 visible and 2
    // visible give tab 1 for the page at index 2.
    int tab = 0;
    for (int i = 0; i < index; ++i)
        if (pcSearch->isTabVisible(i))
            ++tab;
    return tab;
}

int TfraRMSSearch::AddSearchPage(QWidget* page, const QString& caption) {
    const QScopedValueRollback<int> guard(FSettingPage, FSettingPage + 1);
    // Inserting at the advanced page's index puts the new page just in front of it, so the
    // advanced page stays last. The value returned is the new page's index.
    return pcSearch->insertTab(pcSearch->indexOf(tsAdvancedSearch), page, caption);
}

void TfraRMSSearch::MovePageToEnd(QWidget* page) {
    const QScopedValueRollback<int> guard(FSettingPage, FSettingPage + 1);
    // The current page is remembered because removing the current tab moves the selection. It is
    // restored only if it is another page whose tab is visible.
    QWidget* current = pcSearch->currentWidget();
    const int index = pcSearch->indexOf(page);
    if (index < 0)
        return;
    // Caption and visibility are read before removeTab, which discards them; addTab then places
    // the page after every other page, the advanced page included.
    const QString caption = pcSearch->tabText(index);
    const bool visible = pcSearch->isTabVisible(index);
    pcSearch->removeTab(index);
    const int to = pcSearch->addTab(page, caption);
    pcSearch->setTabVisible(to, visible);
    if (current && current != page && pcSearch->isTabVisible(pcSearch->indexOf(current)))
        pcSearch->setCurrentWidget(current);
}

void TfraRMSSearch::SetPageTabVisible(QWidget* page, bool visible) {
    const QScopedValueRollback<int> guard(FSettingPage, FSettingPage + 1);
    pcSearch->setTabVisible(pcSearch->indexOf(page), visible);
}

// Includes the advanced page's index, since it is one of the pages.
QList<int> TfraRMSSearch::AllPageGroups() const {
    QList<int> groups;
    for (int i = 0; i < PageCount(); ++i)
        groups << i;
    return groups;
}

void TfraRMSSearch::pcSearchChange(int) {
    // A page change made by the frame itself (FSettingPage above zero) skips the page-change step.
    if (FSettingPage > 0)
        return;
    PageChange();
}

void TfraRMSSearch::PageChange() {
    TFilterList& list = *FFilterList;
    // The controls are read first, so in advanced mode the values of the page being left are kept
    // in the list.
    list.UpdateAllFromControls();
    if (!FAdvancedSearchEnabled) {
        // Leaving a page in the simple mode clears its criteria.
        list.SetEnabled(false);
        list.SetAllEnabledCheckBoxToDefault(true);
        list.ResetAllValues({ftFilter});
    }
    // The page's index is its filters' group. A group whose filters are all off is set back to its
    // defaults, so the page shown always has criteria that can take part.
    const QList<int> group{ActivePageIndex()};
    if (!list.GetGroupsEnabled(group))
        list.SetGroupsEnabledToDefault(group);
    // Writes the list back to the controls so that cleared values show.
    list.UpdateAllControls();
    if (ActivePage() == tsAdvancedSearch)
        UpdateSummary();
    FocusFirstSearchField();
}

void TfraRMSSearch::FocusFirstSearchField() {
    QWidget* page = ActivePage();
    if (!page)
        return;
    // Walks the focus chain from the page until it wraps back to the page, taking the first
    // descendant that is enabled, not hidden and accepts Tab focus. If none is found, the focus
    // stays where it is.
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && w->isEnabled() && !w->isHidden() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Advanced mode and summary

void TfraRMSSearch::SetAdvancedSearchEnabled(bool Value) {
    FAdvancedSearchEnabled = Value;
    {
        // The mode is already stored, so the check box's own signals are held back while it is
        // set.
        const QSignalBlocker blocker(ckAdvancedSearchEnabled);
        ckAdvancedSearchEnabled->setChecked(Value);
    }
    if (!Value) {
        FFilterList->ResetAllValues({ftFilter});
        FFilterList->UpdateAllControls();
    }
    // (Hiding the tab of the page shown makes the tab bar show another page.)
    const bool leavingAdvancedPage = !Value && ActivePage() == tsAdvancedSearch;
    SetPageTabVisible(tsAdvancedSearch, Value);
    if (leavingAdvancedPage) {
        // The advanced page cannot stay without its tab.
        for (int i = 0; i < PageCount(); ++i) {
            if (PageTabVisible(i)) {
                SetActivePageIndex(i);
                PageChange();
                break;
            }
        }
    }
    UpdateSummary();
}

void TfraRMSSearch::UpdateSummary() {
    const QString summary = FFilterList->Summary();
    // The summary uses CRLF line breaks; the memo gets plain LF, while the tooltip keeps the text
    // as it is.
    mmSummary->setPlainText(QString(summary).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    mmSummary->setToolTip(summary);
}

// ---------------------------------------------------------------------------
// Searching

QString TfraRMSSearch::LimitWarningText(int limit) {
    // With a limit of 500 the first line reads "Requested search was limited to the first 500
    // matches.", followed by CRLF, a tab and the advice.
    return QStringLiteral("Requested search was limited to the first ") + QString::number(limit) +
           QStringLiteral(" matches.\r\n\t     Please be more specific.");
}

QString TfraRMSSearch::FullTextHelpText() {
    return QStringLiteral("See the application help for information about using complex full-text searches.");
}

void TfraRMSSearch::actApplyExecute() {
    // The control being left commits its value first.
    btnApply->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    PrepareSearch();
    ExecuteSearch();
}

void TfraRMSSearch::ExecuteSearch() {
    TFilterList& list = *FFilterList;
    // SetSearchString also calls this method, so the controls are read here as well.
    list.UpdateAllFromControls();
    if (FAdvancedSearchEnabled) {
        SetActivePage(tsAdvancedSearch);
        UpdateSummary();
        // Lets the advanced page and its summary paint before the busy cursor and the query take
        // over.
        QCoreApplication::processEvents();
    }
    {
        // The busy cursor is scoped to this block, so it ends on every exit, including the returns
        // and the rethrow.
        TBusyCursor busy;
        try {
            list.ApplyFilter();
        } catch (const EConvertError& e) {
            // A criterion no condition can be made of (the statement and the
            // rows shown stay as they were).
            UserPrompts().MessageDlg(e.Message(), TMsgDlgType::mtError, mbOK);
            return;
        } catch (const EDatabaseError& e) {
            if (!IsFullTextConditionError(e))
                throw;
            UserPrompts().MessageDlg(e.Message() + QStringLiteral("\r\n\r\n") + FullTextHelpText(),
                                     TMsgDlgType::mtError, mbOK);
            return;
        }
    }
    list.UpdateAllControls();
    // Done only after a successful apply, so a failed search leaves the list marked as modified.
    list.SetModified(false);
    // The label is emptied first; UpdateResultCountDisplay then sets the count and shows a warning
    // if the row limit was reached.
    lblResultCount->setText(QString());
    UpdateResultCountDisplay(true);
    DoSearchComplete();
}

void TfraRMSSearch::DoSearchComplete() {
    if (OnSearchComplete)
        OnSearchComplete(this);
}

void TfraRMSSearch::UpdateResultCountDisplay(bool ShowWarning) {
    TVhMSQuery* query = DataSet();
    // A missing or closed query counts as 0 rows.
    const int rows = query && query->Active() ? query->RecordCount() : 0;
    QPalette p = lblResultCount->palette();
    // The count is reset to the frame's normal text colour first, so red from an earlier search
    // does not linger. With a limit of 500, 500 rows turn red and warn, 499 do not; a limit of 0
    // or less never warns.
    p.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    lblResultCount->setPalette(p);
    lblResultCount->setText(QString::number(rows));
    const int limit = FFilterList->ResultsLimit();
    if (limit > 0 && rows >= limit) {
        p.setColor(QPalette::WindowText, QColor(Qt::red));
        lblResultCount->setPalette(p);
        if (ShowWarning)
            UserPrompts().MessageDlg(LimitWarningText(limit), TMsgDlgType::mtWarning, mbOK);
    }
}

void TfraRMSSearch::ClearSearchResults() {
    // An empty query can never reach a positive limit, so the count shows 0 with no warning.
    FFilterList->OpenEmptyDataSet();
    UpdateResultCountDisplay(false);
}

void TfraRMSSearch::actClearAllExecute() {
    ClearAll();
}

void TfraRMSSearch::ClearAll() {
    TFilterList& list = *FFilterList;
    list.ResetAllValues({ftFilter});
    // The value reset comes before the group defaults, so re-enabled groups start from empty
    // criteria.
    list.SetAllEnabledCheckBoxToDefault(true);
    // Every page's criteria take part again (filters of hidden pages, group
    // -1, are not touched).
    list.SetGroupsEnabledToDefault(AllPageGroups());
    list.UpdateAllControls();
    UpdateSummary();
    FocusFirstSearchField();
}

// ---------------------------------------------------------------------------
// Search string

QString TfraRMSSearch::SearchString() {
    // PrepareSearch runs and the controls are read first, so the string and the summary match what
    // is on screen.
    PrepareSearch();
    FFilterList->UpdateAllFromControls();
    const QString state = FFilterList->StateStr();
    // The summary's heading is the active page's caption.
    sSearchSummary = ::SearchSummary(PageCaption(ActivePageIndex()), FFilterList->Summary());
    return MakeSearchString(ActivePageIndex(), FAdvancedSearchEnabled, state);
}

void TfraRMSSearch::SetSearchString(const QString& Value) {
    TSearchPages pages;
    pages.Count = PageCount();
    // The advanced page may be the stored page only when the string's advanced flag is set; any
    // other page needs a visible tab.
    pages.CanActivate = [this](int index, bool advanced) {
        return Page(index) == tsAdvancedSearch ? advanced : PageTabVisible(index);
    };
    // Accelerator marks are dropped for messages, so "FI (&1)" reads "FI (1)".
    pages.Caption = [this](int index) { return PageCaption(index).remove(QLatin1Char('&')); };
    TSearchStringParts parts;
    // Checking before ClearAll means a refused string leaves the current criteria and page
    // untouched.
    try {
        parts = CheckSearchString(Value, pages, *FFilterList);
    } catch (const EConvertError& e) {
        UserPrompts().MessageDlg(QStringLiteral("The saved search cannot be opened.\r\n\r\n") + e.Message(),
                                 TMsgDlgType::mtError, mbOK);
        return;
    }
    ClearAll();
    SetAdvancedSearchEnabled(parts.Advanced);
    // The page is first shown without the step, then the step is run explicitly, in the same way a
    // user selecting the page would trigger it.
    SetActivePageIndex(parts.PageIndex);
    PageChange();
    // Set with false before the stored state is applied, unlike ClearAll and PageChange, which use
    // true.
    FFilterList->SetAllEnabledCheckBoxToDefault(false);
    FFilterList->SetStateStr(parts.FilterState);
    FFilterList->UpdateAllControls();
    UpdateSummary();
    // Lets the restored controls paint before the search blocks the interface.
    QCoreApplication::processEvents();
    ExecuteSearch();
}

void TfraRMSSearch::actSaveExecute() {
    if (FAdvancedSearchEnabled) {
        // In advanced mode the advanced page is made active first, so the saved page index is the
        // advanced page's.
        SetActivePage(tsAdvancedSearch);
        UpdateSummary();
    }
    const QString state = SearchString();
    if (OnSaveSearch)
        OnSaveSearch(state, sSearchSummary);
}

// ---------------------------------------------------------------------------
// Keyboard and focus

void TfraRMSSearch::keyPressEvent(QKeyEvent* event) {
    // Enter in a search field runs a search (the Search button is the
    // default button while the focus is in the frame).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && actApply->isEnabled()) {
        // Keypad Enter counts because the keypad modifier is masked off. Enter with Shift or Ctrl,
        // or while the search action is disabled, goes on to QFrame.
        event->accept();
        actApply->trigger();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TfraRMSSearch::FocusChanged(QWidget*, QWidget* now) {
    // The Search button is the default only while the focus is on the frame or one of its
    // descendants. A null widget, when the focus leaves the application, clears it.
    btnApply->setDefault(now && (now == this || isAncestorOf(now)));
}
