/*
 * Declares the Qt Test class for the FI search frame and what its tests share: the three control
 * characters that frame each entry of a search string, personnel numbers full of SQL punctuation,
 * and TFISearchUi, which gathers pointers to the frame's controls by object name. The test object
 * owns the scripted prompts, clock, workspace, FI connection, context and frame host. frame points
 * into the host, and ui is rebuilt whenever a new frame is made. As members these are destroyed in
 * reverse order, so the host goes before the context and connection it was built on.
 */
#pragma once
// The test of the FI search frame (tst_fisearch.cpp: the fixture, pages,
// modes and fields; tst_fisearch_states.cpp: search strings, saved searches,
// codes from lists, hostile input, full-text errors and the mobile
// configuration), one program on one workspace.

#include "app/utStartup.h"
#include "core/utClock.h"
#include "core/utDateFormat.h"
#include "core/utReportNumbers.h"
#include "core/utScriptedPrompts.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "logic/access/dmAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/search/utFilter.h"
#include "logic/search/utSearchState.h"
#include "support/tsFilterCorpus.h"
#include "support/tsNamedChild.h"
#include "support/tsWorkspace.h"
#include "tsSearchFixture.h"
#include "ui/search/faFISearch.h"
#include "ui/search/faSavedSearches.h"
#include "ui/search/uiFilterControls.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <functional>

// STX opens each entry of a search string, US separates the entry's name and its Key=Value pairs,
// and ETX closes it, as in STX FINO US Enabled=1 US FieldString=ABC US UseSoundex=0 ETX after the
// two head characters.
inline const QChar STX(0x0002);
inline const QChar ETX(0x0003);
inline const QChar US(0x001F);

// Hostile personnel numbers (at most 15 characters) put into EMPMAST and FI.
inline QStringList HostilePerNos() {
    // Besides quotes, LIKE wildcards, brackets and a backslash, the list holds 12, 120 and 012,
    // which differ only by one digit, so matching by prefix or by number instead of whole text
    // would pick the wrong officer.
    return {QStringLiteral("' OR 1=1 --"), QStringLiteral("O'1"),  QStringLiteral("%"),
            QStringLiteral("_"),           QStringLiteral("1%"),   QStringLiteral("[a]"),
            QStringLiteral("\\"),          QStringLiteral("a''b"), QString::fromUtf8("Zo\xc3\xab"),
            QStringLiteral("12"),          QStringLiteral("120"),  QStringLiteral("012")};
}

// The controls of the FI search frame, found by object name.
struct TFISearchUi {
    // Leaves every pointer null; mobileConfiguration assigns this once its frame is destroyed.
    TFISearchUi() = default;
    // Each pointer is looked up among the children of form and nothing is owned, so the struct
    // must be rebuilt whenever the frame is replaced.
    explicit TFISearchUi(const QObject* form)
        : pcSearch(NamedChild<QTabWidget>(form, "pcSearch")), tsFI(NamedChild<QWidget>(form, "tsFI")),
          tsDate(NamedChild<QWidget>(form, "tsDate")), tsOfficer(NamedChild<QWidget>(form, "tsOfficer")),
          tsLocation(NamedChild<QWidget>(form, "tsLocation")),
          tsAdvancedSearch(NamedChild<QWidget>(form, "tsAdvancedSearch")),
          edtFINumber(NamedChild<TVhSearchEdit>(form, "edtFINumber")),
          wwcbFIReason(NamedChild<QComboBox>(form, "wwcbFIReason")),
          dtpDateFrom(NamedChild<TVhDateEdit>(form, "dtpDateFrom")),
          dtpDateTo(NamedChild<TVhDateEdit>(form, "dtpDateTo")),
          wdlcReportingName(NamedChild<QComboBox>(form, "wdlcReportingName")),
          edtStreetNumber(NamedChild<TVhSearchEdit>(form, "edtStreetNumber")),
          edtStreet(NamedChild<TVhSearchEdit>(form, "edtStreet")),
          mmSummary(NamedChild<QPlainTextEdit>(form, "mmSummary")),
          lblCount(NamedChild<QLabel>(form, "lblCount")),
          lblResultCount(NamedChild<QLabel>(form, "lblResultCount")),
          ckAdvancedSearchEnabled(NamedChild<QCheckBox>(form, "ckAdvancedSearchEnabled")),
          btnApply(NamedChild<QPushButton>(form, "btnApply")),
          btnSave(NamedChild<QPushButton>(form, "btnSave")),
          btnClearAll(NamedChild<QPushButton>(form, "btnClearAll")),
          actApply(NamedChild<QAction>(form, "actApply")), actSave(NamedChild<QAction>(form, "actSave")),
          actClearAll(NamedChild<QAction>(form, "actClearAll")) {}

    QTabWidget* pcSearch = nullptr;
    QWidget* tsFI = nullptr;
    QWidget* tsDate = nullptr;
    QWidget* tsOfficer = nullptr;
    QWidget* tsLocation = nullptr;
    QWidget* tsAdvancedSearch = nullptr;
    TVhSearchEdit* edtFINumber = nullptr;
    QComboBox* wwcbFIReason = nullptr;
    TVhDateEdit* dtpDateFrom = nullptr;
    TVhDateEdit* dtpDateTo = nullptr;
    QComboBox* wdlcReportingName = nullptr;
    TVhSearchEdit* edtStreetNumber = nullptr;
    TVhSearchEdit* edtStreet = nullptr;
    QPlainTextEdit* mmSummary = nullptr;
    QLabel* lblCount = nullptr;
    QLabel* lblResultCount = nullptr;
    QCheckBox* ckAdvancedSearchEnabled = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClearAll = nullptr;
    QAction* actApply = nullptr;
    QAction* actSave = nullptr;
    QAction* actClearAll = nullptr;
};

class TestFISearch : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase once before the first test and cleanupTestCase once after the
    // last, init before each test function and data row, and cleanup after it.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void startsEmptyOnTheFIPage();
    void officerListColumns();
    void simpleModeClearsTheCriteriaOfThePageLeft();
    void advancedModeKeepsAndCombinesTheCriteria();
    void switchingTheAdvancedModeOffClearsTheCriteria();
    void clearThenF8SearchesWithoutCriteria();
    void enterInASearchFieldSearches();
    void rowLimit_data();
    void rowLimit();
    void searchForFINumber();
    void fiNumberBoxPrefixAndNormalisation();
    void dateRangeIsNormalisedWhenLeft();
    void dayChosenInTheCalendarIsRead();
    void searchStringAndSummary();
    void savedSearchReopensAndRuns_data();
    void savedSearchReopensAndRuns();
    void damagedSearchStringIsRefused_data();
    void damagedSearchStringIsRefused();
    void everyCutOfASearchStringLoadsWholeOrNotAtAll();
    void savedSearchIsAppliedExactly_data();
    void savedSearchIsAppliedExactly();
    void brokenTextIsRefusedBeforeAnySql();
    void codesFromAListMatchWhole_data();
    void codesFromAListMatchWhole();
    void hostileTextTypedIntoEveryField_data();
    void hostileTextTypedIntoEveryField();
    void hostileCodesFromTheOfficerList_data();
    void hostileCodesFromTheOfficerList();
    void fullTextErrors_data();
    void fullTextErrors();
    void mobileConfiguration();

private:
    // Records each message box the code under test asks for instead of showing it; tests Clear it
    // before the step they check and count Records() afterwards.
    std::unique_ptr<TScriptedPrompts> prompts;
    std::unique_ptr<TFixedClock> clock;
    std::unique_ptr<TTestWorkspace> ws;
    std::unique_ptr<TVhConnection> fiConn;
    std::unique_ptr<TFIContext> ctx;
    std::unique_ptr<TFrameHost> host;
    // Not owned by the test; mobileConfiguration resets host and then sets this to null.
    TfraFISearch* frame = nullptr;
    TFISearchUi ui; // the controls of frame
    // The rows written into FI. Expected results are computed from them, and a count of FI equal
    // to their number shows no statement changed the table.
    QList<TSearchRow> rows;
    // Counts searches that ran to completion; each test expects it to start at 0 and compares it
    // before and after a step to tell whether that step ran a search.
    int searchesCompleted = 0;

    // Dereferences ctx, so it is valid only while a context exists.
    TVhMSQuery& Grid() const { return *ctx->dtmFI->dsFIMainGrid; }
    // SQLite's LIKE ignores the case of ASCII letters, so expected rows are matched that way on
    // that backend only.
    bool CaseInsensitiveLike() const { return ws->Backend() == TVhBackend::SQLite; }
    // The keys of the rows the list shows, sorted.
    QStringList ShownKeys() const;
    // The keys of the test rows that pass, sorted.
    QStringList ExpectedKeys(const std::function<bool(const TSearchRow&)>& pass) const;
    // The fourth line of the grid's statement, read by the tests as the line carrying the search
    // condition, e.g. checked for = '012'.
    QString ConditionLine() const { return Grid().SQL().at(3); }
    void ClickTab(QWidget* page);
    void PressKey(Qt::Key key);
    // Types text as the user would (characters that cannot be typed into a
    // one-line box left out) into an edit, replacing what it holds.
    void TypeInto(QLineEdit* edit, const QString& text);
    // Casts without a check, so it is meant only for names of string criteria such as OFFPERNO or
    // STREET.
    TStringFilter* StringFilter(const char* name) const {
        return static_cast<TStringFilter*>(frame->FilterList().FindByFieldName(QString::fromLatin1(name)));
    }
    // The index of perNo in the officer list; callers treat a negative result as not found.
    int OfficerRow(const QString& perNo) const;
};
