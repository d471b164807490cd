#pragma once
// The FI search frame: the search bar above the FI list of the main window.
//
// Pages (in front of the advanced page):
//   "FI (&1)"        FI Number (upper case), FI Reason (the reasons of the FI
//                    module: shows the text, holds the code)
//   "Date (&2)"      Date from ... to (date edits with a calendar)
//   "Officer (&3)"   Reporting Officer Name: the employees (qryEmpMast of the
//                    master configuration, ordered by last, first and middle
//                    name) with the columns NAME, CALL NO, RANK and PERNO;
//                    holds the PERNO
//   "Location (&4)"  Number (at most 8 characters), Street (at most 30)
// On a mobile workstation the Officer page is hidden and placed after the
// advanced page.
//
// Filters, in list order, each grouped by the tab index of its page:
//   FINO                    "FI Number"      prefix match
//   REASON                  "FI Reason"      the code, compared whole
//   DATE                    "Date"           date range, no dates at first
//   OFFPERNO                "Officer Name"   the PERNO, compared whole
//   LTRIM(RTRIM(HOUSENU))   "Street Number"  prefix match on the number without blanks
//   STREET                  "Street Name"    prefix match
// The reason and the officer are codes picked from a list: officer 12 does
// not find officer 120.  The list query is dsFIMainGrid of the FI module; it
// opens empty (condition "1 = 2") when the frame is made.
//
// The FI number box fills in the report-number prefix of the agency and year
// ("DPD24FIR") when it is entered empty and selects the number part of a
// number it holds; when it is left, a report number is normalised (number
// part padded to six digits, upper case) and one whose number part reads as
// 0 (only the prefix) empties the box.  The drop-down lists are emptied with
// Delete or Backspace.

#include "ui/search/faRMSSearch.h"

#include <QLineEdit>

class QComboBox;
class QLabel;
class TFIContext;
class TStringFilter;
class TVhDataSetModel;
class TVhDateEdit;

// A line edit that reports being entered and left (after the edit's own
// focus handling, before its editingFinished).
class TVhSearchEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TVhSearchEdit(QWidget* parent = nullptr);

signals:
    void Entered();
    void Leaving();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class TfraFISearch : public TfraRMSSearch {
    Q_OBJECT

public:
    // Needs the context's master configuration and FI modules.
    explicit TfraFISearch(TFIContext& ctx, QWidget* parent = nullptr);
    ~TfraFISearch() override;

    // The Location page and its street box; the main window's tests reach
    // them directly.
    QWidget* tsLocation = nullptr;
    TVhSearchEdit* edtStreet = nullptr;

    // Searches for one FI number; true when the list is not empty.
    bool SearchForFINumber(const QString& AFINo);
    // The FI number filter.
    TStringFilter* FINumberFilter() const { return FFINumberFilter; }
    // The prefix the FI number box fills in: the agency abbreviation, the
    // current year in two digits and "FIR".
    QString DefaultReportNumberPrefix() const;

    void InitializeDataset(TVhCustomDataSet* ADataSet) override;

protected:
    void InitializeFilters(TFilterList& AFilterList) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* tsFI = nullptr;
    QWidget* tsDate = nullptr;
    QWidget* tsOfficer = nullptr;
    QLabel* lblFINumber = nullptr;
    TVhSearchEdit* edtFINumber = nullptr;
    QLabel* lblFIReason = nullptr;
    QComboBox* wwcbFIReason = nullptr;
    QLabel* lblDate = nullptr;
    TVhDateEdit* dtpDateFrom = nullptr;
    QLabel* lblDateTo = nullptr;
    TVhDateEdit* dtpDateTo = nullptr;
    QLabel* lblReportingName = nullptr;
    QComboBox* wdlcReportingName = nullptr;
    QLabel* lblStreetNumber = nullptr;
    TVhSearchEdit* edtStreetNumber = nullptr;
    QLabel* lblStreet = nullptr;

    void CreatePages();
    void edtFINumberEnter();
    void edtFINumberExit();
    void ReadFilters();
    void ReadDates();

    TFIContext& FContext;
    TStringFilter* FFINumberFilter = nullptr;
    TVhDataSetModel* FEmployeesModel = nullptr;
};
