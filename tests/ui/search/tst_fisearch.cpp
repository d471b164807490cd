// The FI search frame on a demo workspace (SQLite and PostgreSQL), driven as
// the user drives it in an active window: tabs clicked, text typed, F8, F9,
// F10 and Enter pressed.  The rows a search returns are compared with a
// reference computed here from the rows the test put into FI.
//
//   - start: empty list, count 0, the FI page with only its criteria enabled;
//   - page changes clear the criteria of the page left in the simple mode and
//     keep them in the advanced mode (both combined with AND);
//   - Clear, then F8, searches without criteria;
//   - the row limit: 999 rows no warning, exactly 1000 and more the warning
//     and a red count;
//   - SearchForFINumber; the FI number box's prefix and normalisation;
//   - search strings: their form and summary, loading them (page, mode,
//     criteria, search run), and damaged ones refused with a message that
//     leaves the frame as it was and usable;
//   - codes from a list match whole (officer 12 is not officer 120);
//   - hostile text typed into every text field and hostile codes chosen from
//     the officer list select exactly the reference rows;
//   - full-text errors of the database; the mobile configuration.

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

namespace {

const QChar STX(0x0002);
const QChar ETX(0x0003);
const QChar US(0x001F);

// Hostile personnel numbers (at most 15 characters) put into EMPMAST and FI.
QStringList HostilePerNos() {
    return {QStringLiteral("' OR 1=1 --"), QStringLiteral("O'1"),  QStringLiteral("%"),
            QStringLiteral("_"),           QStringLiteral("1%"),   QStringLiteral("[a]"),
            QStringLiteral("\\"),          QStringLiteral("a''b"), QString::fromUtf8("Zo\xc3\xab"),
            QStringLiteral("12"),          QStringLiteral("120"),  QStringLiteral("012")};
}

} // namespace

class TestFISearch : public QObject {
    Q_OBJECT
private slots:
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
    std::unique_ptr<TScriptedPrompts> prompts;
    std::unique_ptr<TFixedClock> clock;
    std::unique_ptr<TTestWorkspace> ws;
    std::unique_ptr<TVhConnection> fiConn;
    std::unique_ptr<TFIContext> ctx;
    std::unique_ptr<TFrameHost> host;
    TfraFISearch* frame = nullptr;
    QList<TSearchRow> rows;
    int searchesCompleted = 0;

    TVhMSQuery& Grid() const { return *ctx->dtmFI->dsFIMainGrid; }
    bool CaseInsensitiveLike() const { return ws->Backend() == TVhBackend::SQLite; }
    // The keys of the rows the list shows, sorted.
    QStringList ShownKeys() const;
    // The keys of the test rows that pass, sorted.
    QStringList ExpectedKeys(const std::function<bool(const TSearchRow&)>& pass) const;
    QString ConditionLine() const { return Grid().SQL().at(3); }
    void ClickTab(QWidget* page);
    void PressKey(Qt::Key key);
    // Types text as the user would (characters that cannot be typed into a
    // one-line box left out) into an edit, replacing what it holds.
    void TypeInto(QLineEdit* edit, const QString& text);
    TStringFilter* StringFilter(const char* name) const {
        return static_cast<TStringFilter*>(frame->FilterList().FindByFieldName(QString::fromLatin1(name)));
    }
    int OfficerRow(const QString& perNo) const;
};

void TestFISearch::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    SetShortDateFormat(QStringLiteral("M/d/yyyy"));
    prompts = std::make_unique<TScriptedPrompts>();
    clock = std::make_unique<TFixedClock>(QDateTime(QDate(2024, 6, 15), QTime(10, 30)));
    ws = std::make_unique<TTestWorkspace>(TTestWorkspaceOptions{.demo = true});
    fiConn = ws->Connect(QStringLiteral("FI"));
    for (const char* table : {"FI_COM", "FI_PER", "FI"})
        fiConn->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));

    // Officers with hostile and near-equal personnel numbers.
    auto empMast = ws->Connect(QStringLiteral("EMPMAST"));
    int n = 0;
    for (const QString& perNo : HostilePerNos()) {
        ++n;
        empMast->Exec(
            QStringLiteral("INSERT INTO EMPMAST (NAME, PERNO, CALLNO, LNAME, FNAME, HIDE, UNIQUEKEY) "
                           "VALUES (:NAME, :PERNO, :CALLNO, :LNAME, 'TEST', 0, :UK)"),
            {{QStringLiteral("NAME"), QStringLiteral("ZZTEST, OFFICER %1").arg(n)},
             {QStringLiteral("PERNO"), perNo},
             {QStringLiteral("CALLNO"), QStringLiteral("T%1").arg(n)},
             {QStringLiteral("LNAME"), QStringLiteral("ZZTEST%1").arg(n, 2, 10, QLatin1Char('0'))},
             {QStringLiteral("UK"), QStringLiteral("TESTOFFICER%1").arg(n, 11, 10, QLatin1Char('0'))}});
    }

    // The rows: a few plain reports, then one per hostile value (number,
    // street and house number carrying it, some with leading blanks), one
    // without a number.
    const QStringList reasons{"001", "0011", "007", "005"};
    auto add = [&](const std::optional<QString>& fino, const QDate& day, const QString& reason,
                   const QString& perNo, const QString& houseNu, const QString& street) {
        TSearchRow r;
        r.UniqueKey = TestRowKey(rows.size() + 1);
        r.FINO = fino;
        r.DATE = day;
        r.REASON = reason;
        r.OFFPERNO = perNo;
        r.HOUSENU = houseNu;
        r.STREET = street;
        rows << r;
    };
    add(QStringLiteral("DPD24FIR000001"), QDate(2024, 1, 5), "001", "12", "  100", "MAIN ST");
    add(QStringLiteral("DPD24FIR000002"), QDate(2024, 1, 20), "0011", "120", "1000", "MAIN AVE");
    add(QStringLiteral("DPD24FIR000012"), QDate(2024, 2, 10), "007", "012", " 10", "ELM ST");
    add(QStringLiteral("DPD24FIR000120"), QDate(2024, 3, 1), "001", "12", "12", "OAK DR");
    add(QStringLiteral("DPD23FIR000001"), QDate(2023, 12, 31), "005", "120", "200", "MAIN ST");
    add(QStringLiteral("ABC24FIR000001"), QDate(2024, 2, 29), "007", "O'1", "300", "main st");
    const QStringList hostile =
        HostileFilterValues() + HostilePerNos() +
        QStringList{"ABC", "abc", "ABCD", "O'BRIEN", "100%", "A%B", "AxB", "ZOË", "zoë"};
    QSet<QString> finos;
    for (const TSearchRow& r : rows)
        finos.insert(*r.FINO);
    int i = 0;
    for (const QString& v : hostile) {
        ++i;
        const QString fino = v.left(15);
        const bool newFino = !finos.contains(fino);
        finos.insert(fino);
        add(newFino ? std::optional<QString>(fino) : std::nullopt, QDate(2024, 4, 1).addDays(i % 40),
            reasons.at(i % reasons.size()), HostilePerNos().at(i % HostilePerNos().size()),
            (i % 2 ? QStringLiteral(" ") + v : v).left(6), v.left(30));
    }
    add(std::nullopt, QDate(2024, 5, 1), "008", "", "", "");
    InsertSearchRows(*fiConn, rows);

    ctx = std::make_unique<TFIContext>(ws->ProgramPath());
    CreateDataModules(*ctx);
}

void TestFISearch::cleanupTestCase() {
    host.reset();
    ctx.reset();
    fiConn.reset();
    ws.reset();
    clock.reset();
    prompts.reset();
}

void TestFISearch::init() {
    prompts->Clear();
    searchesCompleted = 0;
    host = std::make_unique<TFrameHost>();
    frame = new TfraFISearch(*ctx, &host->Window());
    host->Add(frame);
    frame->OnSearchComplete = [this](QObject* sender) {
        QCOMPARE(sender, frame);
        ++searchesCompleted;
    };
    QVERIFY(host->ShowActive());
}

void TestFISearch::cleanup() {
    host.reset();
    frame = nullptr;
    QCOMPARE(prompts->Unanswered(), 0);
}

QStringList TestFISearch::ShownKeys() const {
    QStringList keys;
    TVhMSQuery& q = Grid();
    for (q.First(); !q.Eof(); q.Next())
        keys << q.FieldByName(QStringLiteral("UNIQUEKEY")).AsString();
    keys.sort();
    return keys;
}

QStringList TestFISearch::ExpectedKeys(const std::function<bool(const TSearchRow&)>& pass) const {
    QStringList keys;
    for (const TSearchRow& r : rows)
        if (pass(r))
            keys << r.UniqueKey;
    keys.sort();
    return keys;
}

void TestFISearch::ClickTab(QWidget* page) {
    QTabBar* bar = frame->pcSearch->tabBar();
    const int index = frame->pcSearch->indexOf(page);
    QVERIFY(bar->isTabVisible(index));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QCOMPARE(frame->ActivePage(), page);
}

void TestFISearch::PressKey(Qt::Key key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame;
    QTest::keyClick(target, key);
}

void TestFISearch::TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), edit);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // ASCII as key strokes; other characters as an input method commits them.
    const QList<uint> codePoints = text.toUcs4();
    for (uint cp : codePoints) {
        if (cp < 0x20 || cp == 0x7F)
            continue; // a one-line box takes no control characters
        if (cp < 0x80) {
            QTest::keyClick(edit, char(cp));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1));
            QApplication::sendEvent(edit, &commit);
        }
    }
}

int TestFISearch::OfficerRow(const QString& perNo) const {
    const QAbstractItemModel* m = frame->wdlcReportingName->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 3).data().toString() == perNo)
            return r;
    return -1;
}

// ---------------------------------------------------------------------------

void TestFISearch::startsEmptyOnTheFIPage() {
    QVERIFY(Grid().Active());
    QVERIFY(Grid().IsEmpty());
    QCOMPARE(ConditionLine(), QStringLiteral("1 = 2"));
    QCOMPARE(frame->lblResultCount->text(), QStringLiteral("0"));
    QCOMPARE(frame->ActivePage(), frame->tsFI);
    QVERIFY(!frame->AdvancedSearchEnabled());
    QVERIFY(!frame->ckAdvancedSearchEnabled->isChecked());
    const QTabWidget* pc = frame->pcSearch;
    QCOMPARE(pc->count(), 5);
    const QStringList captions{"FI (&1)", "Date (&2)", "Officer (&3)", "Location (&4)", "Advanced (&9)"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(pc->tabText(i), captions.at(i));
    QVERIFY(!pc->isTabVisible(4));
    // Only the FI page's criteria are enabled, in order: FINO, REASON, DATE,
    // OFFPERNO, LTRIM(RTRIM(HOUSENU)), STREET grouped by their pages.
    const TFilterList& list = frame->FilterList();
    QCOMPARE(list.Count(), 6);
    const QStringList names{"FINO", "REASON", "DATE", "OFFPERNO", "LTRIM(RTRIM(HOUSENU))", "STREET"};
    const QStringList titles{"FI Number",    "FI Reason",     "Date",
                             "Officer Name", "Street Number", "Street Name"};
    const QList<int> groups{0, 0, 1, 2, 3, 3};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(list.Items(i)->FieldName(), names.at(i));
        QCOMPARE(list.Items(i)->FieldTitle(), titles.at(i));
        QCOMPARE(list.Items(i)->GroupIndex(), groups.at(i));
        QCOMPARE(list.Items(i)->Enabled(), groups.at(i) == 0);
    }
    QVERIFY(frame->edtFINumber->isEnabled() && frame->wwcbFIReason->isEnabled());
    QVERIFY(!frame->dtpDateFrom->isEnabled() && !frame->edtStreet->isEnabled());
    // Captions, hints and shortcuts.
    QCOMPARE(frame->btnApply->text(), QStringLiteral("Search (F8)"));
    QCOMPARE(frame->btnSave->text(), QStringLiteral("Save Search (F9)"));
    QCOMPARE(frame->btnClearAll->text(), QStringLiteral("Clear (F10)"));
    QCOMPARE(frame->actApply->text(), QStringLiteral("&Search"));
    QCOMPARE(frame->actSave->text(), QStringLiteral("Save Sea&rch"));
    QCOMPARE(frame->actClearAll->text(), QStringLiteral("&Clear"));
    QCOMPARE(frame->actApply->shortcut(), QKeySequence(Qt::Key_F8));
    QCOMPARE(frame->actSave->shortcut(), QKeySequence(Qt::Key_F9));
    QCOMPARE(frame->actClearAll->shortcut(), QKeySequence(Qt::Key_F10));
    QCOMPARE(frame->ckAdvancedSearchEnabled->text(), QStringLiteral("Adv Search"));
    QCOMPARE(frame->ckAdvancedSearchEnabled->toolTip(), QStringLiteral("Advanced Search"));
    QCOMPARE(frame->lblCount->text(), QStringLiteral("Count:"));
    QVERIFY(frame->mmSummary->isReadOnly());
    QCOMPARE(frame->mmSummary->font().family(), QStringLiteral("Courier New"));
    QVERIFY(QFontInfo(frame->mmSummary->font()).fixedPitch());
    // The reasons in the FI module's order, holding their codes.
    QCOMPARE(frame->wwcbFIReason->count(), FIReasons().size());
    for (int i = 0; i < FIReasons().size(); ++i) {
        QCOMPARE(frame->wwcbFIReason->itemText(i), FIReasons().at(i).Text);
        QCOMPARE(frame->wwcbFIReason->itemData(i).toString(), FIReasons().at(i).Code);
    }
    QCOMPARE(frame->wwcbFIReason->currentIndex(), -1);
    QCOMPARE(frame->edtStreetNumber->maxLength(), 8);
    QCOMPARE(frame->edtStreet->maxLength(), 30);
}

void TestFISearch::officerListColumns() {
    auto* view = qobject_cast<QTableView*>(frame->wdlcReportingName->view());
    QVERIFY(view);
    QVERIFY(view->showGrid());
    QVERIFY(!view->horizontalHeader()->isHidden());
    const QAbstractItemModel* m = frame->wdlcReportingName->model();
    QCOMPARE(m->columnCount(), 4);
    const QStringList titles{"NAME", "CALL NO", "RANK", "PERNO"};
    for (int c = 0; c < 4; ++c)
        QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), titles.at(c));
    QVERIFY(view->columnWidth(0) > 4 * view->columnWidth(1));
    // All employees, by last, first and middle name.
    TVhMSQuery& employees = *ctx->dtmMastCfg->qryEmpMast;
    QVERIFY(employees.Active());
    QCOMPARE(m->rowCount(), employees.RecordCount());
    QCOMPARE(employees.GetOrderBy().remove(QLatin1Char(' ')), QStringLiteral("LNAME,FNAME,MNAME"));
    const int row = OfficerRow(QStringLiteral("O'1"));
    QVERIFY(row >= 0);
    QCOMPARE(m->index(row, 0).data().toString(), QStringLiteral("ZZTEST, OFFICER 2"));
    QCOMPARE(m->index(row, 1).data().toString(), QStringLiteral("T2"));
}

void TestFISearch::simpleModeClearsTheCriteriaOfThePageLeft() {
    frame->wwcbFIReason->setCurrentIndex(1); // Like Features to Suspect (001)
    TypeInto(frame->edtFINumber, QStringLiteral("DPD24"));
    ClickTab(frame->tsDate);
    // The FI page's criteria are cleared and disabled; the date page's enabled.
    QCOMPARE(frame->wwcbFIReason->currentIndex(), -1);
    QCOMPARE(frame->edtFINumber->text(), QString());
    QVERIFY(!StringFilter("REASON")->Enabled());
    QVERIFY(frame->FilterList().FindByFieldName("DATE")->Enabled());
    QCOMPARE(QApplication::focusWidget(), frame->dtpDateFrom);
    ClickTab(frame->tsFI);
    QCOMPARE(frame->wwcbFIReason->currentIndex(), -1);
    QVERIFY(StringFilter("REASON")->FieldString().isEmpty());
    QVERIFY(StringFilter("FINO")->Enabled());
    PressKey(Qt::Key_F8);
    QCOMPARE(searchesCompleted, 1);
    QCOMPARE(ConditionLine(), QStringLiteral("1 = 1"));
    QCOMPARE(ShownKeys(), ExpectedKeys([](const TSearchRow&) { return true; }));
    QCOMPARE(frame->lblResultCount->text(), QString::number(rows.size()));
}

void TestFISearch::advancedModeKeepsAndCombinesTheCriteria() {
    QTest::mouseClick(frame->ckAdvancedSearchEnabled, Qt::LeftButton);
    QVERIFY(frame->AdvancedSearchEnabled());
    QVERIFY(frame->pcSearch->isTabVisible(4));
    TypeInto(frame->edtFINumber, QStringLiteral("DPD24"));
    ClickTab(frame->tsDate);
    QCOMPARE(frame->edtFINumber->text(), QStringLiteral("DPD24"));
    frame->dtpDateFrom->SetDate(QDate(2024, 1, 1));
    frame->dtpDateTo->SetDate(QDate(2024, 1, 31));
    ClickTab(frame->tsLocation);
    TypeInto(frame->edtStreet, QStringLiteral("main"));
    QCOMPARE(frame->edtStreet->text(), QStringLiteral("MAIN"));
    ClickTab(frame->tsFI);
    QCOMPARE(frame->edtFINumber->text(), QStringLiteral("DPD24"));
    ClickTab(frame->tsAdvancedSearch);
    const QString summary = frame->mmSummary->toPlainText();
    QCOMPARE(summary, QStringLiteral("FI Number      : DPD24\nDate           : 1/1/2024 to 1/31/2024\n"
                                     "Street Name    : MAIN"));
    QCOMPARE(frame->mmSummary->toolTip(), QString(summary).replace("\n", "\r\n"));
    PressKey(Qt::Key_F8);
    QCOMPARE(searchesCompleted, 1);
    QCOMPARE(frame->ActivePage(), frame->tsAdvancedSearch);
    const bool ci = CaseInsensitiveLike();
    QCOMPARE(ShownKeys(), ExpectedKeys([&](const TSearchRow& r) {
                 return r.FINO && LikeMatches(*r.FINO, "DPD24%", ci) && r.DATE >= QDate(2024, 1, 1) &&
                        r.DATE <= QDate(2024, 1, 31) && LikeMatches(r.STREET, "MAIN%", ci);
             }));
    QCOMPARE(ShownKeys().size(), 2);
    // (PostgreSQL: the number's prefix range follows its LIKE.)
    const QString fino =
        ws->Backend() == TVhBackend::PostgreSQL
            ? QStringLiteral("((FINO LIKE 'DPD24%' AND FINO ~>=~ 'DPD24' AND FINO ~<~ 'DPD25'))")
            : QStringLiteral("((FINO LIKE 'DPD24%'))");
    QVERIFY2(ConditionLine().startsWith(fino + QStringLiteral(" AND ((DATE BETWEEN ")),
             qPrintable(ConditionLine()));
}

void TestFISearch::switchingTheAdvancedModeOffClearsTheCriteria() {
    frame->SetAdvancedSearchEnabled(true);
    TypeInto(frame->edtFINumber, QStringLiteral("DPD"));
    ClickTab(frame->tsAdvancedSearch);
    QTest::mouseClick(frame->ckAdvancedSearchEnabled, Qt::LeftButton);
    QVERIFY(!frame->AdvancedSearchEnabled());
    QVERIFY(!frame->pcSearch->isTabVisible(4));
    QCOMPARE(frame->ActivePage(), frame->tsFI);
    QVERIFY(StringFilter("FINO")->FieldString().isEmpty());
    // The first field has the focus again: an empty box shows the prefix.
    QCOMPARE(QApplication::focusWidget(), frame->edtFINumber);
    QCOMPARE(frame->edtFINumber->text(), frame->DefaultReportNumberPrefix());
}

void TestFISearch::clearThenF8SearchesWithoutCriteria() {
    TypeInto(frame->edtFINumber, QStringLiteral("DPD24FIR000001"));
    frame->wwcbFIReason->setCurrentIndex(1);
    PressKey(Qt::Key_F8);
    QCOMPARE(ShownKeys(), QStringList{TestRowKey(1)});
    PressKey(Qt::Key_F10);
    QVERIFY(StringFilter("FINO")->FieldString().isEmpty());
    QCOMPARE(frame->wwcbFIReason->currentIndex(), -1);
    // Clear does not search: the rows stay.
    QCOMPARE(ShownKeys(), QStringList{TestRowKey(1)});
    QCOMPARE(searchesCompleted, 1);
    // Every page's criteria are enabled again.
    for (int i = 0; i < frame->FilterList().Count(); ++i)
        QVERIFY(frame->FilterList().Items(i)->Enabled());
    QCOMPARE(QApplication::focusWidget(), frame->edtFINumber);
    // Leaving the box with only the prefix empties it again.
    QCOMPARE(frame->edtFINumber->text(), frame->DefaultReportNumberPrefix());
    PressKey(Qt::Key_F8);
    QCOMPARE(frame->edtFINumber->text(), QString());
    QCOMPARE(ConditionLine(), QStringLiteral("1 = 1"));
    QCOMPARE(ShownKeys(), ExpectedKeys([](const TSearchRow&) { return true; }));
    QCOMPARE(searchesCompleted, 2);
}

void TestFISearch::enterInASearchFieldSearches() {
    ClickTab(frame->tsLocation);
    TypeInto(frame->edtStreet, QStringLiteral("ELM"));
    QVERIFY(frame->btnApply->isDefault());
    QTest::keyClick(frame->edtStreet, Qt::Key_Return);
    QCOMPARE(searchesCompleted, 1);
    QCOMPARE(ShownKeys(), QStringList{TestRowKey(3)});
    // Outside the frame the Search button is no longer the default button.
    auto* outside = new QLineEdit(&host->Window());
    outside->show();
    outside->setFocus();
    QVERIFY(!frame->btnApply->isDefault());
}

void TestFISearch::rowLimit_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("warned");
    QTest::newRow("999 rows") << "STREET"
                              << "LIMIT A" << 999 << false;
    QTest::newRow("exactly 1000 rows") << "FINO"
                                       << "LIM0" << 1000 << true;
    QTest::newRow("1001 rows") << "STREET"
                               << "LIMIT" << 1000 << true;
}

void TestFISearch::rowLimit() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, shown);
    QFETCH(bool, warned);
    // 1001 further rows: LIM0000 .. LIM0999 in LIMIT A (the last in LIMIT
    // B), and LIM1000 in LIMIT C.
    QList<TSearchRow> extra;
    for (int i = 0; i <= 1000; ++i) {
        TSearchRow r;
        r.UniqueKey = QStringLiteral("LIMITROW%1").arg(i, 14, 10, QLatin1Char('0'));
        r.FINO = QStringLiteral("LIM%1").arg(i, 4, 10, QLatin1Char('0'));
        r.DATE = QDate(2024, 5, 5);
        r.STREET = i < 999    ? QStringLiteral("LIMIT A")
                   : i == 999 ? QStringLiteral("LIMIT B")
                              : QStringLiteral("LIMIT C");
        extra << r;
    }
    InsertSearchRows(*fiConn, extra);
    auto removeExtra =
        qScopeGuard([&] { fiConn->Exec(QStringLiteral("DELETE FROM FI WHERE FINO LIKE 'LIM%'")); });

    if (field == QLatin1String("STREET")) {
        ClickTab(frame->tsLocation);
        TypeInto(frame->edtStreet, value);
    } else {
        TypeInto(frame->edtFINumber, value);
    }
    PressKey(Qt::Key_F8);
    QCOMPARE(Grid().RecordCount(), shown);
    QCOMPARE(frame->lblResultCount->text(), QString::number(shown));
    const QColor colour = frame->lblResultCount->palette().color(QPalette::WindowText);
    QCOMPARE(colour == QColor(Qt::red), warned);
    if (warned) {
        QCOMPARE(prompts->Records().size(), 1);
        const TScriptedPrompts::Record& r = prompts->Records().first();
        QCOMPARE(r.text, QStringLiteral("Requested search was limited to the first 1000 matches.\r\n\t     "
                                        "Please be more specific."));
        QCOMPARE(r.type, TMsgDlgType::mtWarning);
        QCOMPARE(r.buttons, TMsgDlgButtons(mbOK));
    } else {
        QVERIFY(prompts->Records().isEmpty());
        QCOMPARE(colour, frame->palette().color(QPalette::WindowText));
    }
    QCOMPARE(searchesCompleted, 1);
    QVERIFY(Grid().SQL().at(0).startsWith(QStringLiteral("SELECT TOP 1000 ")));
    // The empty list shows its count without a warning, in the normal colour.
    prompts->Clear();
    frame->ClearSearchResults();
    QCOMPARE(frame->lblResultCount->text(), QStringLiteral("0"));
    QCOMPARE(ConditionLine(), QStringLiteral("1 = 2"));
    QVERIFY(prompts->Records().isEmpty());
    QCOMPARE(frame->lblResultCount->palette().color(QPalette::WindowText),
             frame->palette().color(QPalette::WindowText));
}

void TestFISearch::searchForFINumber() {
    // Criteria of other pages do not narrow it.
    frame->SetAdvancedSearchEnabled(true);
    ClickTab(frame->tsDate);
    frame->dtpDateFrom->SetDate(QDate(2020, 1, 1));
    frame->dtpDateTo->SetDate(QDate(2020, 1, 2));
    QVERIFY(frame->SearchForFINumber(QStringLiteral("DPD24FIR000012")));
    QCOMPARE(ShownKeys(), QStringList{TestRowKey(3)});
    QCOMPARE(frame->edtFINumber->text(), QStringLiteral("DPD24FIR000012"));
    QVERIFY(!frame->FilterList().FindByFieldName("DATE")->Enabled());
    QCOMPARE(searchesCompleted, 1);
    // A number prefix: the numbers that begin with it.
    frame->SetAdvancedSearchEnabled(false);
    QVERIFY(frame->SearchForFINumber(QStringLiteral("DPD24FIR0000")));
    QCOMPARE(ShownKeys(), (QStringList{TestRowKey(1), TestRowKey(2), TestRowKey(3)}));
    QCOMPARE(frame->ActivePage(), frame->tsFI);
    QVERIFY(!frame->SearchForFINumber(QStringLiteral("DPD24FIR999999")));
    QVERIFY(Grid().IsEmpty());
    QCOMPARE(frame->lblResultCount->text(), QStringLiteral("0"));
}

void TestFISearch::fiNumberBoxPrefixAndNormalisation() {
    const QString prefix = GetAgencyInfo(*ctx, QStringLiteral("ABBREV")).trimmed() + QStringLiteral("24FIR");
    QVERIFY(!prefix.startsWith(QStringLiteral("XXXX")));
    QCOMPARE(frame->DefaultReportNumberPrefix(), prefix);
    QLineEdit* box = frame->edtFINumber;
    frame->wwcbFIReason->setFocus();
    // Entering empty: the prefix, caret at the end.
    box->setFocus(Qt::TabFocusReason);
    QCOMPARE(box->text(), prefix);
    QVERIFY(!box->hasSelectedText());
    QCOMPARE(box->cursorPosition(), prefix.size());
    // Leaving unchanged empties it.
    frame->wwcbFIReason->setFocus();
    QCOMPARE(box->text(), QString());
    // A number typed after the prefix is padded to six digits, upper case.
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(box, QStringLiteral("12"));
    frame->wwcbFIReason->setFocus();
    QCOMPARE(box->text(), prefix + QStringLiteral("000012"));
    // Entering a number selects its number part.
    box->setFocus(Qt::TabFocusReason);
    QCOMPARE(box->selectedText(), QStringLiteral("000012"));
    // Lower case typed becomes upper case; a number of all zeros empties the box.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("abc24fir0"));
    QCOMPARE(box->text(), QStringLiteral("ABC24FIR0"));
    frame->wwcbFIReason->setFocus();
    QCOMPARE(box->text(), QString());
    // Text that is no report number stays as typed.
    box->setFocus(Qt::TabFocusReason);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("dpd"));
    frame->wwcbFIReason->setFocus();
    QCOMPARE(box->text(), QStringLiteral("DPD"));
    // The search after a number typed: F8 commits the box first.
    box->setFocus(Qt::TabFocusReason);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("dpd24fir120"));
    PressKey(Qt::Key_F8);
    QCOMPARE(box->text(), QStringLiteral("DPD24FIR000120"));
    QCOMPARE(ShownKeys(), QStringList{TestRowKey(4)});
}

void TestFISearch::dateRangeIsNormalisedWhenLeft() {
    ClickTab(frame->tsDate);
    frame->dtpDateFrom->SetDate(QDate(2024, 3, 1));
    frame->dtpDateTo->setFocus();
    frame->dtpDateTo->SetDate(QDate(2024, 2, 1));
    // Leaving the To box: From follows the To date that was changed.
    frame->dtpDateFrom->setFocus();
    QCOMPARE(frame->dtpDateFrom->Date(), QDate(2024, 2, 1));
    QCOMPARE(frame->dtpDateTo->Date(), QDate(2024, 2, 1));
    frame->dtpDateTo->SetDate(QDate(2024, 3, 1));
    PressKey(Qt::Key_F8);
    QCOMPARE(ShownKeys(), ExpectedKeys([](const TSearchRow& r) {
                 return r.DATE >= QDate(2024, 2, 1) && r.DATE <= QDate(2024, 3, 1);
             }));
    QCOMPARE(ShownKeys().size(), 3);
}

void TestFISearch::dayChosenInTheCalendarIsRead() {
    ClickTab(frame->tsDate);
    frame->dtpDateFrom->SetDate(QDate(2024, 3, 1));
    TVhDateEdit* to = frame->dtpDateTo;
    // The calendars are made when first opened.
    QVERIFY(!to->findChild<QCalendarWidget*>());
    // In the To box already (leaving From read the dates then), the button opens it.
    to->setFocus();
    QCoreApplication::processEvents();
    QTest::mouseClick(to, Qt::LeftButton, {}, QPoint(to->width() - 6, to->height() / 2));
    auto* cal = to->findChild<QCalendarWidget*>();
    QVERIFY(cal);
    QVERIFY(cal->isVisible());
    // A day before the From date, chosen with Enter: the dates are read as
    // the calendar closes and From follows the To date.
    cal->setSelectedDate(QDate(2024, 2, 10));
    auto* view = cal->findChild<QTableView*>();
    QVERIFY(view);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!cal->isVisible());
    QTRY_COMPARE(frame->dtpDateFrom->Date(), QDate(2024, 2, 10));
    QCOMPARE(to->Date(), QDate(2024, 2, 10));
}

void TestFISearch::searchStringAndSummary() {
    TypeInto(frame->edtFINumber, QStringLiteral("ABC"));
    frame->btnApply->setFocus();
    const QString s = frame->SearchString();
    QCOMPARE(s, QStringLiteral("00") + STX + "FINO" + US + "Enabled=1" + US + "FieldString=ABC" + US +
                    "UseSoundex=0" + ETX);
    const QString line = QStringLiteral("FI Number      : ABC");
    QCOMPARE(frame->SearchSummary(),
             QStringLiteral("FI SEARCH\r\n") + QString(line.size(), '=') + "\r\n" + line);
    // Save Search hands both over.
    QString savedState, savedSummary;
    frame->OnSaveSearch = [&](const QString& state, const QString& summary) {
        savedState = state;
        savedSummary = summary;
    };
    PressKey(Qt::Key_F9);
    QCOMPARE(savedState, s);
    QCOMPARE(savedSummary, frame->SearchSummary());
    // In the advanced mode the advanced page is shown and the string says so.
    frame->SetAdvancedSearchEnabled(true);
    PressKey(Qt::Key_F9);
    QCOMPARE(frame->ActivePage(), frame->tsAdvancedSearch);
    QVERIFY(savedState.startsWith(QStringLiteral("41")));
    QVERIFY(savedSummary.startsWith(QStringLiteral("ADVANCED SEARCH\r\n")));
    QCOMPARE(frame->mmSummary->toPlainText(), line);
}

void TestFISearch::savedSearchReopensAndRuns_data() {
    QTest::addColumn<bool>("advanced");
    QTest::newRow("simple") << false;
    QTest::newRow("advanced") << true;
}

void TestFISearch::savedSearchReopensAndRuns() {
    QFETCH(bool, advanced);
    ctx->dtmAccess->SetUserName(QStringLiteral("MHARLAN"), true);
    auto* saved = new TfraSavedSearches(*ctx, &host->Window());
    host->Add(saved);
    saved->SetProgramName(QStringLiteral("TST_FISEARCH_") + TestBackendName().toUpper() +
                          (advanced ? QStringLiteral("_A") : QStringLiteral("_S")));
    frame->OnSaveSearch = [saved](const QString& state, const QString& summary) {
        saved->SaveSearch(state, summary);
    };
    saved->OnOpenSearch = [this](const QString& state) { frame->SetSearchString(state); };

    frame->SetAdvancedSearchEnabled(advanced);
    ClickTab(frame->tsLocation);
    TypeInto(frame->edtStreet, QStringLiteral("MAIN"));
    TypeInto(frame->edtStreetNumber, QStringLiteral("1"));
    if (advanced) {
        ClickTab(frame->tsFI);
        frame->wwcbFIReason->setCurrentIndex(1); // 001
    }
    PressKey(Qt::Key_F8);
    const QStringList found = ShownKeys();
    const bool ci = CaseInsensitiveLike();
    QCOMPARE(found, ExpectedKeys([&](const TSearchRow& r) {
                 return LikeMatches(r.STREET, "MAIN%", ci) && LikeMatches(TrimBlanks(r.HOUSENU), "1%", ci) &&
                        (!advanced || r.REASON == QLatin1String("001"));
             }));
    QVERIFY(!found.isEmpty());
    PressKey(Qt::Key_F9);
    QCOMPARE(saved->lvSavedSearches->count(), 1);
    QCOMPARE(saved->lvSavedSearches->item(0)->text(), QStringLiteral("Search 1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // leave the name as it is

    // Everything cleared, the list emptied; then the entry is opened.
    frame->SetAdvancedSearchEnabled(false);
    frame->ClearAll();
    frame->ClearSearchResults();
    ClickTab(frame->tsDate);
    const int before = searchesCompleted;
    saved->lvSavedSearches->setCurrentRow(0);
    saved->miOpen->trigger();
    QCOMPARE(searchesCompleted, before + 1);
    QCOMPARE(ShownKeys(), found);
    QCOMPARE(frame->AdvancedSearchEnabled(), advanced);
    QCOMPARE(frame->ckAdvancedSearchEnabled->isChecked(), advanced);
    QCOMPARE(frame->ActivePage(), advanced ? frame->tsAdvancedSearch : frame->tsLocation);
    QCOMPARE(frame->edtStreet->text(), QStringLiteral("MAIN"));
    QCOMPARE(frame->edtStreetNumber->text(), QStringLiteral("1"));
    QCOMPARE(frame->wwcbFIReason->currentIndex(), advanced ? 1 : -1);
    if (advanced)
        QVERIFY(frame->mmSummary->toPlainText().contains(
            QStringLiteral("FI Reason      : Like Features to Suspect")));
    QVERIFY(prompts->Records().isEmpty());
    ctx->dtmAccess->SetUserName(QString(), true);
}

void TestFISearch::damagedSearchStringIsRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fault");
    const QString fino =
        STX + QStringLiteral("FINO") + US + "Enabled=1" + US + "FieldString=ABC" + US + "UseSoundex=0" + ETX;
    QTest::newRow("page digit beyond the pages") << "70" + fino << "names page 7";
    QTest::newRow("advanced page in a simple search") << "40" + fino << "\"Advanced (9)\"";
    QTest::newRow("page not a digit") << "-0" + fino << "number of its page";
    QTest::newRow("bad mode flag") << "0Y" + fino << "\"Y\"";
    QTest::newRow("bad Boolean in an entry")
        << "00" + QString(STX) + "FINO" + US + "Enabled=maybe" + US + "FieldString=ABC" + ETX << "\"maybe\"";
    QTest::newRow("bad date") << "10" + QString(STX) + "DATE" + US + "Enabled=1" + US +
                                     "FieldDateRange=2/30/2024,3/1/2024" + ETX
                              << "\"2/30/2024\"";
    QTest::newRow("unknown filter name")
        << "00" + QString(STX) + "PASSWORD" + US + "Enabled=1" + US + "FieldString=x" + ETX << "\"PASSWORD\"";
    QString cut = "00" + fino;
    cut.chop(1);
    QTest::newRow("closing U+0003 cut off") << cut << "not closed";
    QTest::newRow("opening U+0002 lost") << "00" + fino.mid(1) << "outside";
    QTest::newRow("both control characters lost") << "00" + fino.mid(1, fino.size() - 2) << "outside";
    QTest::newRow("separators lost") << "00" + QString(fino).remove(US) << "has no values";
    QTest::newRow("too short") << "0"
                               << "too short";
}

void TestFISearch::damagedSearchStringIsRefused() {
    QFETCH(QString, text);
    QFETCH(QString, fault);
    // A search that ran, with criteria in the boxes.
    TypeInto(frame->edtFINumber, QStringLiteral("DPD24FIR000001"));
    frame->wwcbFIReason->setCurrentIndex(1);
    PressKey(Qt::Key_F8);
    const QStringList keys = ShownKeys();
    QCOMPARE(keys, QStringList{TestRowKey(1)});
    const QString state = frame->SearchString();
    const QStringList sql = Grid().SQL();
    const int completed = searchesCompleted;
    prompts->Clear();

    frame->SetSearchString(text);

    QCOMPARE(prompts->Records().size(), 1);
    const TScriptedPrompts::Record& r = prompts->Records().first();
    QCOMPARE(r.type, TMsgDlgType::mtError);
    QCOMPARE(r.buttons, TMsgDlgButtons(mbOK));
    QVERIFY2(r.text.startsWith(QStringLiteral("The saved search cannot be opened.\r\n\r\n")),
             qPrintable(r.text));
    QVERIFY2(r.text.contains(fault), qPrintable(r.text));
    // Nothing changed: page, mode, boxes, filters, statement, rows.
    QCOMPARE(frame->ActivePage(), frame->tsFI);
    QVERIFY(!frame->AdvancedSearchEnabled());
    QCOMPARE(frame->edtFINumber->text(), QStringLiteral("DPD24FIR000001"));
    QCOMPARE(frame->wwcbFIReason->currentIndex(), 1);
    QCOMPARE(frame->SearchString(), state);
    QCOMPARE(Grid().SQL(), sql);
    QCOMPARE(ShownKeys(), keys);
    QCOMPARE(searchesCompleted, completed);
    // The frame stays usable: a search and a good string work.
    ClickTab(frame->tsLocation);
    TypeInto(frame->edtStreet, QStringLiteral("OAK"));
    PressKey(Qt::Key_F8);
    QCOMPARE(ShownKeys(), QStringList{TestRowKey(4)});
    frame->SetSearchString(state);
    QCOMPARE(ShownKeys(), keys);
    QCOMPARE(frame->edtFINumber->text(), QStringLiteral("DPD24FIR000001"));
    QCOMPARE(prompts->Records().size(), 1);
}

void TestFISearch::everyCutOfASearchStringLoadsWholeOrNotAtAll() {
    frame->SetAdvancedSearchEnabled(true);
    TypeInto(frame->edtFINumber, QStringLiteral("DPD"));
    ClickTab(frame->tsLocation);
    TypeInto(frame->edtStreet, QStringLiteral("MAIN"));
    PressKey(Qt::Key_F8);
    const QString full = frame->SearchString();
    const QStringList keys = ShownKeys();
    QVERIFY(!keys.isEmpty());
    for (int k = 0; k < full.size(); ++k) {
        const QString cut = full.left(k);
        prompts->Clear();
        const int completed = searchesCompleted;
        frame->SetSearchString(cut);
        // A cut either is a whole search (it loads and runs) or is refused
        // with one message and changes nothing.
        const bool whole = k == 2 || (k > 2 && cut.endsWith(ETX));
        if (whole) {
            QVERIFY2(prompts->Records().isEmpty(), qPrintable(QString::number(k)));
            QCOMPARE(searchesCompleted, completed + 1);
            frame->SetSearchString(full);
            QVERIFY(prompts->Records().isEmpty());
        } else {
            QCOMPARE(prompts->Records().size(), 1);
            QCOMPARE(prompts->Records().first().type, TMsgDlgType::mtError);
            QCOMPARE(searchesCompleted, completed);
        }
        QCOMPARE(frame->SearchString(), full);
        QCOMPARE(ShownKeys(), keys);
    }
}

void TestFISearch::codesFromAListMatchWhole_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("code");
    QTest::newRow("officer 12") << "OFFPERNO"
                                << "12";
    QTest::newRow("officer 120") << "OFFPERNO"
                                 << "120";
    QTest::newRow("officer 012") << "OFFPERNO"
                                 << "012";
    QTest::newRow("reason 001") << "REASON"
                                << "001";
    QTest::newRow("reason 007") << "REASON"
                                << "007";
}

void TestFISearch::codesFromAListMatchWhole() {
    QFETCH(QString, field);
    QFETCH(QString, code);
    if (field == QLatin1String("OFFPERNO")) {
        ClickTab(frame->tsOfficer);
        const int row = OfficerRow(code);
        QVERIFY(row >= 0);
        frame->wdlcReportingName->setCurrentIndex(row);
    } else {
        frame->wwcbFIReason->setCurrentIndex(frame->wwcbFIReason->findData(code));
    }
    PressKey(Qt::Key_F8);
    const QStringList expected = ExpectedKeys([&](const TSearchRow& r) {
        return (field == QLatin1String("OFFPERNO") ? r.OFFPERNO : r.REASON) == code;
    });
    QVERIFY(expected.size() >= 2);
    QCOMPARE(ShownKeys(), expected);
    QVERIFY2(ConditionLine().contains(QStringLiteral(" = '%1'").arg(code)), qPrintable(ConditionLine()));
    // The clear key empties the list box.
    QComboBox* box = field == QLatin1String("OFFPERNO") ? frame->wdlcReportingName : frame->wwcbFIReason;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(box->currentIndex(), -1);
    PressKey(Qt::Key_F8);
    QCOMPARE(ShownKeys().size(), rows.size());
}

void TestFISearch::hostileTextTypedIntoEveryField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    const QStringList values =
        HostileFilterValues() + QStringList{"abc", "o'brien", "a%b", "Zoë", " 10", "1"};
    for (const char* field : {"FINO", "LTRIM(RTRIM(HOUSENU))", "STREET"})
        for (int i = 0; i < values.size(); ++i)
            QTest::addRow("%s %d", field, i) << QString::fromLatin1(field) << values.at(i);
}

void TestFISearch::hostileTextTypedIntoEveryField() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QLineEdit* edit = frame->edtFINumber;
    if (field != QLatin1String("FINO")) {
        ClickTab(frame->tsLocation);
        edit = field == QLatin1String("STREET") ? static_cast<QLineEdit*>(frame->edtStreet)
                                                : frame->edtStreetNumber;
    }
    TypeInto(edit, value);
    PressKey(Qt::Key_F8);
    QCOMPARE(searchesCompleted, 1);
    // What the box holds is what the user typed, in upper case (no report
    // number among the values, so the FI number box leaves it).
    QString typed;
    for (QChar c : value)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            typed += c;
    typed = typed.toUpper().left(edit->maxLength());
    QCOMPARE(edit->text(), typed);
    const bool ci = CaseInsensitiveLike();
    const QString pattern = typed + QLatin1Char('%');
    const QStringList expected = ExpectedKeys([&](const TSearchRow& r) {
        if (typed.isEmpty())
            return true; // no criterion
        if (field == QLatin1String("FINO"))
            return r.FINO && LikeMatches(*r.FINO, pattern, ci);
        if (field == QLatin1String("STREET"))
            return LikeMatches(r.STREET, pattern, ci);
        return LikeMatches(TrimBlanks(r.HOUSENU), pattern, ci);
    });
    QCOMPARE(ShownKeys(), expected);
    // The table is whole.
    QCOMPARE(fiConn->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI")).toInt(), rows.size());
}

void TestFISearch::hostileCodesFromTheOfficerList_data() {
    QTest::addColumn<QString>("perNo");
    for (const QString& p : HostilePerNos())
        QTest::newRow(qPrintable(p)) << p;
}

void TestFISearch::hostileCodesFromTheOfficerList() {
    QFETCH(QString, perNo);
    ClickTab(frame->tsOfficer);
    const int row = OfficerRow(perNo);
    QVERIFY(row >= 0);
    frame->wdlcReportingName->setCurrentIndex(row);
    PressKey(Qt::Key_F8);
    const QStringList expected = ExpectedKeys([&](const TSearchRow& r) { return r.OFFPERNO == perNo; });
    QVERIFY(!expected.isEmpty());
    QCOMPARE(ShownKeys(), expected);
    QCOMPARE(fiConn->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI")).toInt(), rows.size());
}

void TestFISearch::fullTextErrors_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("shown");
    QTest::newRow("7630") << "7630" << true;
    QTest::newRow("7632") << "7632" << true;
    QTest::newRow("7645") << "7645" << true;
    QTest::newRow("another error") << "208" << false;
}

void TestFISearch::fullTextErrors() {
    QFETCH(QString, code);
    QFETCH(bool, shown);
    const QString message =
        QStringLiteral("Syntax error near 'AND' in the full-text search condition 'x AND'.");
    Grid().BeforeOpen = [&](TVhCustomDataSet&) { throw EDatabaseError(message, code); };
    auto restore = qScopeGuard([&] { Grid().BeforeOpen = nullptr; });
    if (shown) {
        frame->ExecuteSearch();
        QCOMPARE(prompts->Records().size(), 1);
        const TScriptedPrompts::Record& r = prompts->Records().first();
        QCOMPARE(r.text,
                 message + QStringLiteral("\r\n\r\nSee the application help for information about using "
                                          "complex full-text searches."));
        QCOMPARE(r.type, TMsgDlgType::mtError);
        QCOMPARE(r.buttons, TMsgDlgButtons(mbOK));
    } else {
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, frame->ExecuteSearch());
        QVERIFY(prompts->Records().isEmpty());
    }
    QCOMPARE(searchesCompleted, 0);
    // The next search works.
    Grid().BeforeOpen = nullptr;
    frame->ExecuteSearch();
    QCOMPARE(searchesCompleted, 1);
}

void TestFISearch::mobileConfiguration() {
    host.reset();
    TTestWorkspace mobileWs(TTestWorkspaceOptions{.demo = true, .mobile = true});
    TFIContext mobile(mobileWs.ProgramPath());
    CreateDataModules(mobile);
    QVERIFY(mobile.dtmFI->IsMobile());
    host = std::make_unique<TFrameHost>();
    frame = new TfraFISearch(mobile, &host->Window());
    host->Add(frame);
    QVERIFY(host->ShowActive());
    QTabWidget* pc = frame->pcSearch;
    // The Officer page is hidden and placed after the advanced page.
    QCOMPARE(pc->count(), 5);
    QCOMPARE(pc->widget(3), frame->tsAdvancedSearch);
    QCOMPARE(pc->widget(4), frame->tsOfficer);
    QVERIFY(!pc->isTabVisible(4));
    QCOMPARE(frame->TabIndexOf(frame->tsLocation), 2);
    QCOMPARE(StringFilter("OFFPERNO")->GroupIndex(), -1);
    QCOMPARE(StringFilter("STREET")->GroupIndex(), 2);
    QVERIFY(!mobile.dtmMastCfg->qryEmpMast->Active());
    // Clear leaves the hidden page's criterion alone.
    frame->ClearAll();
    QVERIFY(!StringFilter("OFFPERNO")->Enabled());
    QVERIFY(StringFilter("STREET")->Enabled());
    // A search naming the hidden page is refused; the advanced page is 3.
    frame->SetSearchString(QStringLiteral("40"));
    QCOMPARE(prompts->Records().size(), 1);
    QVERIFY(prompts->LastText().contains(QStringLiteral("\"Officer (3)\"")));
    prompts->Clear();
    frame->SetSearchString(QStringLiteral("31"));
    QVERIFY(prompts->Records().isEmpty());
    QCOMPARE(frame->ActivePage(), frame->tsAdvancedSearch);
    QVERIFY(frame->AdvancedSearchEnabled());
    host.reset();
    frame = nullptr;
}

QTEST_MAIN(TestFISearch)
#include "tst_fisearch.moc"
