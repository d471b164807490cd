/*
 * The FI search frame: four pages (FI number and reason, date range, reporting officer, street
 * location) whose controls are linked to filters of the frame's filter list. Controls are read
 * back into the filters when an edit finishes, a combo item is chosen or a combo loses the focus,
 * and the date pickers also get their filter values written back. The constructor builds the
 * pages, hides the officer page on a mobile workstation, binds the frame to the FI main grid's
 * data set, creates the filters and enables the FI number's group. SearchForFINumber drives the
 * same list from code for one number.
 */
#include "ui/search/faFISearch.h"

#include "core/utClock.h"
#include "core/utErrors.h"
#include "core/utReportNumbers.h"
#include "db/VhDataSetModel.h"
#include "db/VhMSAccess.h"
#include "db/utDataSetRoutines.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/search/utFilter.h"
#include "logic/search/utPrefixRangeFilter.h"
#include "ui/search/uiFilterControls.h"
#include "widgets/uiEditHelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

namespace {

// The columns of the officer list: a field of the employee query, its title
// and its width in characters.
struct TLookupColumn {
    QString FieldName;
    QString Title;
    // In average characters; CreatePages turns it into pixels.
    int Width;
};

const QList<TLookupColumn>& OfficerColumns() {
    static const QList<TLookupColumn> columns{
        {QStringLiteral("NAME"), QStringLiteral("NAME"), 30},
        {QStringLiteral("CALLNO"), QStringLiteral("CALL NO"), 5},
        {QStringLiteral("RANK"), QStringLiteral("RANK"), 15},
        {QStringLiteral("PERNO"), QStringLiteral("PERNO"), 17},
    };
    return columns;
}

// Index in OfficerColumns of PERNO, the value the officer filter matches.
constexpr int OfficerKeyColumn = 3; // PERNO

// The officer look-up's columns over the employees' data-set model.
QList<TVhDataSetColumnsModel::TColumn> OfficerModelColumns() {
    QList<TVhDataSetColumnsModel::TColumn> columns;
    for (const TLookupColumn& c : OfficerColumns())
        columns.append({c.FieldName, c.Title});
    return columns;
}

QLabel* NewLabel(const QString& text, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

// ---------------------------------------------------------------------------
// TVhSearchEdit

TVhSearchEdit::TVhSearchEdit(QWidget* parent) : QLineEdit(parent) {}

void TVhSearchEdit::focusInEvent(QFocusEvent* event) {
    // Entered is emitted after the base handling, so a selection set by edtFINumberEnter is not
    // replaced by the base's own selection on focus.
    QLineEdit::focusInEvent(event);
    emit Entered();
}

void TVhSearchEdit::focusOutEvent(QFocusEvent* event) {
    // Emitted while the box still has the focus, before the base handling.
    emit Leaving();
    QLineEdit::focusOutEvent(event);
}

// ---------------------------------------------------------------------------
// TfraFISearch

TfraFISearch::TfraFISearch(TFIContext& ctx, QWidget* parent) : TfraRMSSearch(parent), FContext(ctx) {
    setObjectName(QStringLiteral("fraFISearch"));
    // Throws before any page is built when either module is missing.
    if (!ctx.dtmFI || !ctx.dtmMastCfg)
        throw Exception(QStringLiteral("The FI search needs the master configuration and FI data modules."));
    CreatePages();

    // 2. The Officer page: hidden on a mobile workstation, else its list in
    //    name order.
    TVhMSQuery& employees = *ctx.dtmMastCfg->qryEmpMast;
    // On a mobile workstation the employee query is neither ordered nor opened.
    if (ctx.dtmFI->IsMobile()) {
        SetPageTabVisible(tsOfficer, false);
        MovePageToEnd(tsOfficer);
    } else {
        SetQueryOrderBy(employees, QStringLiteral("LNAME, FNAME, MNAME"));
        // Opened only when not already active.
        if (!employees.Active())
            employees.Open();
    }
    // 3. - 7.
    SetDataSet(ctx.dtmFI->dsFIMainGrid);
    // Needs the pages: each filter's group is the tab index of its page.
    InitializeFilters(FilterList());
    SetActivePage(tsFI);
    FilterList().OpenEmptyDataSet();
    // Only the FI number filter's group is enabled here.
    FilterList().SetGroupsEnabled({FFINumberFilter->GroupIndex()}, true);
    FilterList().UpdateAllControls();
}

TfraFISearch::~TfraFISearch() = default;

void TfraFISearch::CreatePages() {
    // FI
    tsFI = new QWidget;
    tsFI->setObjectName(QStringLiteral("tsFI"));
    auto* fiLayout = new QGridLayout(tsFI);
    fiLayout->setContentsMargins(4, 2, 4, 2);
    lblFINumber = NewLabel(QStringLiteral("FI Number"), tsFI, "lblFINumber");
    edtFINumber = new TVhSearchEdit(tsFI);
    edtFINumber->setObjectName(QStringLiteral("edtFINumber"));
    SetUpperCaseInput(edtFINumber);
    lblFIReason = NewLabel(QStringLiteral("FI Reason"), tsFI, "lblFIReason");
    wwcbFIReason = new QComboBox(tsFI);
    wwcbFIReason->setObjectName(QStringLiteral("wwcbFIReason"));
    for (const TFIReason& r : FIReasons())
        wwcbFIReason->addItem(r.Text, r.Code);
    // Starts with no reason chosen.
    wwcbFIReason->setCurrentIndex(-1);
    fiLayout->addWidget(lblFINumber, 0, 0);
    fiLayout->addWidget(edtFINumber, 1, 0);
    fiLayout->addWidget(lblFIReason, 0, 1);
    fiLayout->addWidget(wwcbFIReason, 1, 1);
    fiLayout->setColumnStretch(0, 1);
    fiLayout->setColumnStretch(1, 1);
    fiLayout->setRowStretch(2, 1);

    // Date
    tsDate = new QWidget;
    tsDate->setObjectName(QStringLiteral("tsDate"));
    auto* dateLayout = new QGridLayout(tsDate);
    dateLayout->setContentsMargins(4, 2, 4, 2);
    lblDate = NewLabel(QStringLiteral("Date"), tsDate, "lblDate");
    dtpDateFrom = new TVhDateEdit(tsDate);
    dtpDateFrom->setObjectName(QStringLiteral("dtpDateFrom"));
    lblDateTo = NewLabel(QStringLiteral("to"), tsDate, "lblDateTo");
    dtpDateTo = new TVhDateEdit(tsDate);
    dtpDateTo->setObjectName(QStringLiteral("dtpDateTo"));
    dateLayout->addWidget(lblDate, 0, 0);
    dateLayout->addWidget(dtpDateFrom, 1, 0);
    dateLayout->addWidget(lblDateTo, 1, 1);
    dateLayout->addWidget(dtpDateTo, 1, 2);
    dateLayout->setColumnStretch(3, 1);
    dateLayout->setRowStretch(2, 1);

    // Officer
    tsOfficer = new QWidget;
    tsOfficer->setObjectName(QStringLiteral("tsOfficer"));
    auto* officerLayout = new QGridLayout(tsOfficer);
    officerLayout->setContentsMargins(4, 2, 4, 2);
    lblReportingName = NewLabel(QStringLiteral("Reporting Officer Name"), tsOfficer, "lblReportingName");
    wdlcReportingName = new QComboBox(tsOfficer);
    wdlcReportingName->setObjectName(QStringLiteral("wdlcReportingName"));
    // The combo shows column 0 (NAME) of the column model over the employee query; its table view
    // drops down all four columns.
    FEmployeesModel = new TVhDataSetModel(FContext.dtmMastCfg->qryEmpMast, this);
    auto* officers = new TVhDataSetColumnsModel(FEmployeesModel, OfficerModelColumns(), this);
    wdlcReportingName->setModel(officers);
    wdlcReportingName->setModelColumn(0);
    auto* officerView = new QTableView;
    officerView->setObjectName(QStringLiteral("wdlcReportingNameList"));
    wdlcReportingName->setView(officerView);
    officerView->setSelectionBehavior(QAbstractItemView::SelectRows);
    officerView->setShowGrid(true);
    officerView->verticalHeader()->hide();
    officerView->horizontalHeader()->show();
    officerView->horizontalHeader()->setStretchLastSection(false);
    int listWidth = 0;
    const int charWidth = officerView->fontMetrics().averageCharWidth();
    for (int i = 0; i < OfficerColumns().size(); ++i) {
        // Each column is its width in average characters plus 8 pixels: NAME, 30 characters at a
        // 7-pixel average, is 218 pixels.
        const int w = OfficerColumns().at(i).Width * charWidth + 8;
        officerView->setColumnWidth(i, w);
        listWidth += w;
    }
    // At least the sum of the columns plus the vertical scroll bar and 4 pixels, so no column is
    // cut off in the opened list.
    officerView->setMinimumWidth(listWidth + officerView->verticalScrollBar()->sizeHint().width() + 4);
    wdlcReportingName->setCurrentIndex(-1);
    officerLayout->addWidget(lblReportingName, 0, 0);
    officerLayout->addWidget(wdlcReportingName, 1, 0);
    officerLayout->setColumnStretch(1, 1);
    officerLayout->setRowStretch(2, 1);
    // Room for 30 characters, the NAME column's width.
    wdlcReportingName->setMinimumContentsLength(30);

    // Location
    tsLocation = new QWidget;
    tsLocation->setObjectName(QStringLiteral("tsLocation"));
    auto* locationLayout = new QGridLayout(tsLocation);
    locationLayout->setContentsMargins(4, 2, 4, 2);
    lblStreetNumber = NewLabel(QStringLiteral("Number"), tsLocation, "lblStreetNumber");
    edtStreetNumber = new TVhSearchEdit(tsLocation);
    edtStreetNumber->setObjectName(QStringLiteral("edtStreetNumber"));
    SetUpperCaseInput(edtStreetNumber);
    edtStreetNumber->setMaxLength(8);
    lblStreet = NewLabel(QStringLiteral("Street"), tsLocation, "lblStreet");
    edtStreet = new TVhSearchEdit(tsLocation);
    edtStreet->setObjectName(QStringLiteral("edtStreet"));
    SetUpperCaseInput(edtStreet);
    edtStreet->setMaxLength(30);
    locationLayout->addWidget(lblStreetNumber, 0, 0);
    locationLayout->addWidget(edtStreetNumber, 1, 0);
    locationLayout->addWidget(lblStreet, 0, 1);
    locationLayout->addWidget(edtStreet, 1, 1);
    locationLayout->setColumnStretch(1, 3);
    locationLayout->setColumnStretch(0, 1);
    locationLayout->setRowStretch(2, 1);

    // The order of the pages gives the tab indices used as the filters' group indices.
    AddSearchPage(tsFI, QStringLiteral("FI (&1)"));
    AddSearchPage(tsDate, QStringLiteral("Date (&2)"));
    AddSearchPage(tsOfficer, QStringLiteral("Officer (&3)"));
    AddSearchPage(tsLocation, QStringLiteral("Location (&4)"));

    // Control events.
    connect(edtFINumber, &TVhSearchEdit::Entered, this, &TfraFISearch::edtFINumberEnter);
    connect(edtFINumber, &TVhSearchEdit::Leaving, this, &TfraFISearch::edtFINumberExit);
    for (TVhSearchEdit* edit : {edtStreetNumber, edtStreet})
        connect(edit, &QLineEdit::editingFinished, this, &TfraFISearch::ReadFilters);
    for (QComboBox* combo : {wwcbFIReason, wdlcReportingName}) {
        connect(combo, &QComboBox::activated, this, &TfraFISearch::ReadFilters);
        // The event filter adds clearing with Delete or Backspace and reading on focus loss.
        combo->installEventFilter(this);
    }
    for (TVhDateEdit* date : {dtpDateFrom, dtpDateTo}) {
        connect(date, &QDateEdit::editingFinished, this, &TfraFISearch::ReadDates);
        // The calendar closes after a day is chosen; the dates are read then.
        connect(date, &TVhDateEdit::CalendarDayChosen, this,
                [this] { QTimer::singleShot(0, this, &TfraFISearch::ReadDates); });
    }
}

void TfraFISearch::InitializeFilters(TFilterList& AFilterList) {
    // The list is ordered by number: on PostgreSQL the prefix's range is
    // written out, so that its numbers are read from the index directly (on
    // SQLite the number column's own prefix index serves the LIKE).
    auto* fiNumber = new TPrefixRangeFilter(QStringLiteral("FINO"));
    fiNumber->SetRangeOnSQLite(false);
    fiNumber->SetRangeOnPostgres(true);
    fiNumber->SetFieldTitle(QStringLiteral("FI Number"));
    // Enabling a group enables the filters of one page.
    fiNumber->SetGroupIndex(TabIndexOf(tsFI));
    fiNumber->SetCustomEdit(std::make_unique<TFilterLineEditLink>(edtFINumber));
    // Not exact: the typed text is matched as a prefix.
    fiNumber->SetExactMatch(false);
    AFilterList.Add(fiNumber);
    FFINumberFilter = fiNumber;

    // A code picked from a list matches whole.
    auto* reason = new TStringFilter(QStringLiteral("REASON"));
    reason->SetFieldTitle(QStringLiteral("FI Reason"));
    reason->SetGroupIndex(TabIndexOf(tsFI));
    reason->SetCustomEdit(std::make_unique<TFilterMappedComboLink>(wwcbFIReason));
    reason->SetExactMatch(true);
    reason->SetUseLookupValue(true);
    AFilterList.Add(reason);

    // Starts with an empty range; ResetValue runs once both pickers are linked.
    auto* date = new TDateRangeFilter(QStringLiteral("DATE"), TDateRange{0, 0});
    date->SetFieldTitle(QStringLiteral("Date"));
    date->SetGroupIndex(TabIndexOf(tsDate));
    date->SetFromDatePicker(std::make_unique<TFilterDateEditLink>(dtpDateFrom));
    date->SetToDatePicker(std::make_unique<TFilterDateEditLink>(dtpDateTo));
    date->ResetValue();
    AFilterList.Add(date);

    auto* officer = new TStringFilter(QStringLiteral("OFFPERNO"));
    officer->SetFieldTitle(QStringLiteral("Officer Name"));
    officer->SetGroupIndex(TabIndexOf(tsOfficer));
    // The link reads column OfficerKeyColumn (PERNO) of the chosen row, which is matched whole
    // against OFFPERNO.
    officer->SetCustomEdit(std::make_unique<TFilterLookupComboLink>(wdlcReportingName, OfficerKeyColumn));
    officer->SetExactMatch(true);
    officer->SetUseLookupValue(true);
    AFilterList.Add(officer);

    // On SQLite the condition carries the prefix's range, so that the index
    // on the trimmed number serves it also for a number ("12%").
    auto* streetNumber = new TPrefixRangeFilter(QStringLiteral("LTRIM(RTRIM(HOUSENU))"));
    streetNumber->SetFieldTitle(QStringLiteral("Street Number"));
    streetNumber->SetGroupIndex(TabIndexOf(tsLocation));
    streetNumber->SetCustomEdit(std::make_unique<TFilterLineEditLink>(edtStreetNumber));
    streetNumber->SetExactMatch(false);
    AFilterList.Add(streetNumber);

    auto* street = new TStringFilter(QStringLiteral("STREET"));
    street->SetFieldTitle(QStringLiteral("Street Name"));
    street->SetGroupIndex(TabIndexOf(tsLocation));
    street->SetCustomEdit(std::make_unique<TFilterLineEditLink>(edtStreet));
    street->SetExactMatch(false);
    AFilterList.Add(street);
}

// Left empty; the data set is set in the constructor.
void TfraFISearch::InitializeDataset(TVhCustomDataSet*) {}

QString TfraFISearch::DefaultReportNumberPrefix() const {
    // The agency abbreviation trimmed, the two-digit year and "FIR": " ABC " gives "ABC", then the
    // year's two digits, then "FIR".
    return GetAgencyInfo(FContext, QStringLiteral("ABBREV")).trimmed() +
           Clock().Today().toString(QStringLiteral("yy")) + QStringLiteral("FIR");
}

void TfraFISearch::edtFINumberEnter() {
    // An empty box gets the prefix, so the user only types the number.
    if (edtFINumber->text().isEmpty())
        edtFINumber->setText(DefaultReportNumberPrefix());
    const QString text = edtFINumber->text();
    const int start = ReportNumberStart(text);
    // ReportNumberStart is taken as 1-based: when it finds a position, six characters from there
    // are selected so typing replaces the number part; otherwise the cursor goes to the end.
    if (start > 0)
        edtFINumber->setSelection(start - 1, 6);
    else
        edtFINumber->setCursorPosition(int(text.size()));
}

void TfraFISearch::edtFINumberExit() {
    const QString text = edtFINumber->text();
    if (text.isEmpty())
        return;
    // Normalised on leaving; written back only when it changed.
    QString normal = NormalizeReportNumber(text);
    if (IsReportNumber(normal)) {
        // Only the prefix (a number part of 0) empties the box.
        bool isNumber = false;
        const int number = ReportNumberSequence(normal).toInt(&isNumber);
        if (isNumber && number == 0)
            normal.clear();
    }
    if (normal != text)
        edtFINumber->setText(normal);
}

void TfraFISearch::ReadFilters() {
    // Copies every control into its filter; the search itself is not run here.
    FilterList().UpdateAllFromControls();
}

void TfraFISearch::ReadDates() {
    FilterList().UpdateAllFromControls();
    // Also writes the filters back into the controls, so each date picker shows the value its
    // filter took.
    FilterList().UpdateAllControls();
}

bool TfraFISearch::eventFilter(QObject* watched, QEvent* event) {
    auto* combo = qobject_cast<QComboBox*>(watched);
    // Only the two combos given this filter in CreatePages; every other object goes straight to
    // the base.
    if (combo && (combo == wwcbFIReason || combo == wdlcReportingName)) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) &&
                key->modifiers() == Qt::NoModifier) {
                combo->setCurrentIndex(-1);
                ReadFilters();
                // Returning true keeps the combo from handling the key itself.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Focus loss reads the filters but lets the event through.
            ReadFilters();
        }
    }
    return TfraRMSSearch::eventFilter(watched, event);
}

bool TfraFISearch::SearchForFINumber(const QString& AFINo) {
    TFilterList& list = FilterList();
    const QList<int> group{FFINumberFilter->GroupIndex()};
    // The list is disabled and only the FI number's group is reset and enabled before the number
    // is set.
    list.SetEnabled(false);
    list.ResetGroupsValues(group);
    list.SetGroupsEnabled(group, true);
    FFINumberFilter->SetFieldString(AFINo);
    // The controls show the new number and the FI page is shown before the search runs.
    list.UpdateAllControls();
    SetActivePage(tsFI);
    ExecuteSearch();
    // True only when the search left an open data set with at least one row.
    return DataSet() && DataSet()->Active() && !DataSet()->IsEmpty();
}
