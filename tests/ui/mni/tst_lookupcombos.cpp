// The county and choice drop-downs on SQLite and PostgreSQL workspaces
// (offscreen): the county list narrowed to the state entered when the
// drop-down is entered, the county cleared when the state changes while the
// record is edited, the Delete key clearing a drop-down (and refused on a
// record another connection holds), and the choice drop-down narrowing the
// choice table while it has the focus and sizing its list once.
#include "admin/adDemoMastCfg.h"
#include "core/utClock.h"
#include "core/utScriptedPrompts.h"
#include "core/utUniqueKey.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/mni/dmCounties.h"
#include "logic/mni/utChoices.h"
#include "support/tsWorkspace.h"
#include "ui/mni/uiChoiceLookup.h"
#include "ui/mni/uiCountyLookup.h"
#include "widgets/uiFieldBinder.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The one report number used throughout; SeedReport deletes every FI row before inserting this
// one, so each query on it finds a single row.
const QString kFiNo = QStringLiteral("DPD24FIR000201");

// A record query on FI, as the record window has it (record locks taken on edit).
struct TReport {
    // Each TReport has its own database object, so two of them act as two separate connections.
    // That is how deleteRefusedOnALockedRecord gets one query to hold the lock while the other is
    // refused. The query opens at once, in Browse, on the seeded row.
    explicit TReport(const QString& connectionString) {
        db.SetConnectString(connectionString);
        query.SetConnection(&db);
        query.SetSQLText(QStringLiteral("SELECT FINO, STATE, COUNTY, UNIQUEKEY FROM FI WHERE FINO = :FINo"));
        query.ParamByName(QStringLiteral("FINo")).SetAsString(kFiNo);
        query.Open();
    }
    // Cancel discards an edit the test left unposted, so destroying a TReport never writes the
    // record.
    ~TReport() {
        if (query.Active())
            query.Cancel();
    }
    // Returns the live field, so StateChanged can clear it and the tests can read IsNull on the
    // unposted record.
    TVhField& County() { return query.FieldByName(QStringLiteral("COUNTY")); }
    TVhSQLDatabase db;
    TVhMSQuery query;
};

// The location part of the record window: State, County and one more entry.
struct TLocationForm {
    // The binder is tied to the report query before the widgets exist. The form is shown and
    // activated because Tab, focus changes and key clicks only reach the widgets of the active
    // window. A failed activation only warns here; the focus checks in the tests then fail.
    TLocationForm(TdtmCounties* counties, TVhMSQuery& report) : binder(&report) {
        auto* layout = new QVBoxLayout(&form);
        state = new QLineEdit(&form);
        county = new TVhCountyLookupComboBox(counties, &form);
        other = new QLineEdit(&form);
        layout->addWidget(state);
        layout->addWidget(county);
        layout->addWidget(other);
        // The county asks for the state through this callback when it is entered, so it narrows to
        // the text in the State box, not to the stored STATE.
        county->SetStateSource([this] { return state->text(); });
        binder.Bind(state, QStringLiteral("STATE"));
        binder.Bind(county, QStringLiteral("COUNTY"));
        form.show();
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form))
            qWarning("The form did not become active.");
    }
    // Members are destroyed in reverse order, so the binder goes first, and the form then deletes
    // the three widgets it parents.
    QWidget form;
    QLineEdit* state = nullptr;
    TVhCountyLookupComboBox* county = nullptr;
    QLineEdit* other = nullptr;
    TVhFieldBinder binder;
};

} // namespace

class TestLookupCombos : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void countyListNarrowedToTheState_data();
    void countyListNarrowedToTheState();
    void countyClearedOnStateChange_data();
    void countyClearedOnStateChange();
    void deleteClears();
    void deleteRefusedOnALockedRecord();
    void choiceDropDownNarrowsWhileFocused();
    void choiceLookupEnterSizing_data();
    void choiceLookupEnterSizing();
    void choiceSizesAreSetOnce();

private:
    void SeedReport(const QString& state, const QString& county);
    // Reads the expected list straight from CfgStateCounty through its own connection. The list is
    // ordered by County so it compares, in order, with ListedTexts.
    QStringList CountiesOf(const QString& state) {
        QStringList out;
        auto cfg = ws->Connect(QStringLiteral("CFG"));
        QSqlQuery q = cfg->Exec(
            QStringLiteral("SELECT County FROM CfgStateCounty WHERE State = :S ORDER BY County, State"),
            {{QStringLiteral("S"), state}});
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Reads through a separate connection, so it sees only what was posted, not the unposted field
    // of a TReport.
    QVariant StoredCounty() {
        return ws->Connect(QStringLiteral("FI"))
            ->ExecScalar(QStringLiteral("SELECT COUNTY FROM FI WHERE FINO = :F"),
                         {{QStringLiteral("F"), kFiNo}});
    }
    // The choice table of the context's master config module, opened in init; the choice tests
    // set, change and check its filter.
    TVhMSTable& Choices() { return *ctx->dtmMastCfg->tblCfgChoices; }

    std::unique_ptr<TTestWorkspace> ws;
    std::unique_ptr<TScriptedPrompts> prompts;
    std::unique_ptr<TFIContext> ctx;
    // The number of counties LoadDemoMastCfg reports loading; a county query with this record
    // count has no narrowing left on it.
    int allCounties = 0;
};

// The demo configuration is loaded once for all tests, with today's date from Clock.
void TestLookupCombos::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    ws = std::make_unique<TTestWorkspace>();
    auto cfg = ws->Connect(QStringLiteral("CFG"));
    auto emp = ws->Connect(QStringLiteral("EMPMAST"));
    auto cad = ws->Connect(QStringLiteral("CAD"));
    allCounties = LoadDemoMastCfg(*cfg, *emp, *cad, Clock().Today()).counties;
}

void TestLookupCombos::cleanupTestCase() {
    ws.reset();
}

void TestLookupCombos::init() {
    // Fresh scripted prompts for each test, so Texts() holds only this test's messages.
    prompts = std::make_unique<TScriptedPrompts>();
    ctx = std::make_unique<TFIContext>(ws->ProgramPath());
    ctx->Create(ctx->dtmMastCfg);
    ctx->Create(ctx->dtmCounties);
    ctx->dtmMastCfg->tblCfgChoices->Open();
}

void TestLookupCombos::cleanup() {
    // Runs while the context, and the choice table a lookup may still refer to, still exists.
    ChoiceLookupExit();
    ctx.reset();
    // A scripted prompt left unanswered fails the test here.
    QCOMPARE(prompts->Unanswered(), 0);
    prompts.reset();
}

// Clears FI and inserts the single report with a new unique key.
void TestLookupCombos::SeedReport(const QString& state, const QString& county) {
    auto fi = ws->Connect(QStringLiteral("FI"));
    fi->Exec(QStringLiteral("DELETE FROM FI"));
    fi->Exec(QStringLiteral("INSERT INTO FI (FINO, STATE, COUNTY, UNIQUEKEY) VALUES (:F, :S, :C, :K)"),
             {{QStringLiteral("F"), kFiNo},
              {QStringLiteral("S"), state},
              {QStringLiteral("C"), county},
              {QStringLiteral("K"), NewUniqueKey()}});
}

void TestLookupCombos::countyListNarrowedToTheState_data() {
    QTest::addColumn<QString>("state");
    // The quote row expects whatever CountiesOf returns for "O'", which, as the row name says, is
    // nothing. The empty-state row expects Ohio's list.
    QTest::addColumn<QString>("listedState"); // the state whose counties are offered
    QTest::newRow("Ohio") << "OH"
                          << "OH";
    QTest::newRow("Pennsylvania") << "PA"
                                  << "PA";
    QTest::newRow("no state: the primary agency's") << ""
                                                    << "OH";
    QTest::newRow("a state with a quote: none") << "O'"
                                                << "O'";
}

void TestLookupCombos::countyListNarrowedToTheState() {
    QFETCH(QString, state);
    QFETCH(QString, listedState);
    // ALLEGHENY is stored whatever the state. In the "Ohio" row the stored county is therefore
    // outside the listed Ohio counties, yet it must still show.
    SeedReport(state.left(2), QStringLiteral("ALLEGHENY")); // a Pennsylvania county
    TReport report(ws->ConnectionString(QStringLiteral("FI")));
    TLocationForm f(ctx->dtmCounties, report.query);
    // Before the drop-down is entered it lists nothing, yet shows the stored county.
    QCOMPARE(f.county->ListedTexts(), QStringList{});
    QCOMPARE(f.county->currentText(), QStringLiteral("ALLEGHENY"));
    // One column, no titles.
    QVERIFY(qobject_cast<QListView*>(f.county->view()));
    QCOMPARE(f.county->Columns().size(), 1);

    // setText is not typing, so the record stays in Browse, as the last check confirms. The county
    // still reads this text when it is entered.
    f.state->setText(state);
    f.state->setFocus();
    // Tab moves the focus to the county, which runs its enter handling; QTRY waits until the focus
    // has arrived.
    QTest::keyClick(f.state, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.county));
    const QStringList expected = CountiesOf(listedState);
    QCOMPARE(f.county->ListedTexts(), expected);
    // Guards against passing with an empty Ohio list, since an empty expected list would also
    // match an empty view.
    if (listedState == QLatin1String("OH"))
        QVERIFY(expected.contains(QStringLiteral("MARLOW")));
    // The list shows exactly those rows; the stored county still shows.
    auto* view = qobject_cast<QListView*>(f.county->view());
    // Counts rows the view does not hide. It must equal the number of listed counties, so any rows
    // beyond them are hidden rather than shown.
    int visible = 0;
    for (int r = 0; r < f.county->count(); ++r)
        if (!view->isRowHidden(r))
            ++visible;
    QCOMPARE(visible, int(expected.size()));
    QCOMPARE(f.county->currentText(), QStringLiteral("ALLEGHENY"));
    // Entering did not change the record.
    QCOMPARE(report.query.State(), TVhDataSetState::Browse);
}

void TestLookupCombos::countyClearedOnStateChange_data() {
    QTest::addColumn<QString>("county");
    QTest::addColumn<QString>("newState");
    QTest::addColumn<bool>("editing");
    // Rows with a null "after" expect the field null and the box empty. ALLEGHENY is not an Ohio
    // county, so it is cleared when the state becomes OH. ERIE is in both states, so it stays.
    // With the state emptied, the primary agency's state applies, and ALLEGHENY is cleared.
    QTest::addColumn<QString>("after"); // null: cleared
    QTest::newRow("a Pennsylvania county, state Ohio: cleared") << "ALLEGHENY"
                                                                << "OH" << true << QString();
    QTest::newRow("an Ohio county stays") << "MARLOW"
                                          << "OH" << true << "MARLOW";
    QTest::newRow("a county of both states stays") << "ERIE"
                                                   << "PA" << true << "ERIE";
    QTest::newRow("state cleared: the primary agency's state") << "ALLEGHENY"
                                                               << "" << true << QString();
    QTest::newRow("not editing: nothing changes") << "ALLEGHENY"
                                                  << "OH" << false << "ALLEGHENY";
}

void TestLookupCombos::countyClearedOnStateChange() {
    QFETCH(QString, county);
    QFETCH(QString, newState);
    QFETCH(bool, editing);
    QFETCH(QString, after);
    SeedReport(QStringLiteral("PA"), county);
    TReport report(ws->ConnectionString(QStringLiteral("FI")));
    TLocationForm f(ctx->dtmCounties, report.query);
    f.state->setFocus();
    if (editing) {
        // Typing the state puts the record into edit.
        f.state->selectAll();
        QTest::keyClick(f.state, Qt::Key_Delete);
        QTest::keyClicks(f.state, newState);
        QCOMPARE(report.query.State(), TVhDataSetState::Edit);
    }
    // What the record window does when the focus leaves State.
    f.county->StateChanged(editing ? f.state->text() : newState, &report.County());
    QCOMPARE(report.County().IsNull(), after.isNull());
    QCOMPARE(f.county->currentText(), after.isNull() ? QString() : after);
    // Afterwards every county is listed again (a name of two states once).
    QStringList every = CountiesOf(QStringLiteral("OH")) + CountiesOf(QStringLiteral("PA"));
    every.sort();
    every.removeDuplicates();
    QCOMPARE(f.county->ListedTexts(), every);
    // After StateChanged the county query is back to every row loaded.
    QCOMPARE(ctx->dtmCounties->qryCfgCounties->RecordCount(), allCounties);
    if (editing) {
        // Post writes through the report's connection, and StoredCounty then confirms the cleared
        // or kept value was saved.
        report.query.Post();
        QCOMPARE(StoredCounty().isNull(), after.isNull());
    } else {
        QCOMPARE(report.query.State(), TVhDataSetState::Browse);
        QCOMPARE(StoredCounty().toString(), county);
    }
}

void TestLookupCombos::deleteClears() {
    SeedReport(QStringLiteral("OH"), QStringLiteral("MARLOW"));
    TReport report(ws->ConnectionString(QStringLiteral("FI")));
    TLocationForm f(ctx->dtmCounties, report.query);
    // Set on the county drop-down; the plain drop-down below shows a box without it keeps its
    // value.
    QVERIFY(f.county->ClearOnDelete());
    f.county->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.county));
    // Delete empties the box, nulls the bound field and puts the record into Edit, all without a
    // prompt.
    QTest::keyClick(f.county, Qt::Key_Delete);
    QCOMPARE(f.county->currentIndex(), -1);
    QCOMPARE(f.county->currentText(), QString());
    QCOMPARE(report.query.State(), TVhDataSetState::Edit);
    QVERIFY(report.County().IsNull());
    report.query.Post();
    QVERIFY(StoredCounty().isNull());
    // Delete on an empty drop-down changes nothing.
    QTest::keyClick(f.county, Qt::Key_Delete);
    QCOMPARE(report.query.State(), TVhDataSetState::Browse);

    // A drop-down without ClearOnDelete keeps its value.
    TVhLookupComboBox plain;
    plain.SetListSource(ctx->dtmCounties->qryCfgCounties, QStringLiteral("County"),
                        {{QStringLiteral("County"), 50, QString()}});
    plain.SetKeyValue(QStringLiteral("MARLOW"));
    QCOMPARE(plain.currentText(), QStringLiteral("MARLOW"));
    QTest::keyClick(&plain, Qt::Key_Delete);
    QCOMPARE(plain.currentText(), QStringLiteral("MARLOW"));
    QCOMPARE(prompts->Texts(), QStringList{});
}

void TestLookupCombos::deleteRefusedOnALockedRecord() {
    SeedReport(QStringLiteral("OH"), QStringLiteral("MARLOW"));
    // Another workstation edits the report.
    TReport holder(ws->ConnectionString(QStringLiteral("FI")));
    // Edit on a second connection takes the record lock, so the form's query cannot enter Edit.
    holder.query.Edit();
    TReport report(ws->ConnectionString(QStringLiteral("FI")));
    TLocationForm f(ctx->dtmCounties, report.query);
    f.county->setFocus();
    QTest::keyClick(f.county, Qt::Key_Delete);
    // The lock message, and the county unchanged.
    QCOMPARE(prompts->Texts().size(), 1);
    QVERIFY2(prompts->Texts().first().contains(QStringLiteral("The record is already being edited.")),
             qPrintable(prompts->Texts().first()));
    QCOMPARE(report.query.State(), TVhDataSetState::Browse);
    QCOMPARE(report.County().AsString(), QStringLiteral("MARLOW"));
    QCOMPARE(f.county->currentText(), QStringLiteral("MARLOW"));
    // Cancelling releases the lock without writing, so the stored county is still the seeded one.
    holder.query.Cancel();
    QCOMPARE(StoredCounty().toString(), QStringLiteral("MARLOW"));
}

void TestLookupCombos::choiceDropDownNarrowsWhileFocused() {
    // A filter of the table's own, which narrowing must replace while focused and then restore
    // exactly.
    Choices().SetFilter(QStringLiteral("GroupID < 50"));
    Choices().SetFiltered(true);
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* first = new QLineEdit(&form);
    auto* status = new TVhChoiceLookupComboBox(ChoiceGroupPersonStatus, &form);
    status->SetChoiceSource(&Choices());
    layout->addWidget(first);
    layout->addWidget(status);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // ChoiceGroupPersonStatus is group 53, which the narrowing filter and the 5301 key below
    // depend on.
    QCOMPARE(status->ChoiceGroup(), 53);

    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(status));
    QCOMPARE(Choices().Filter(), QStringLiteral("Include = True and GroupID = 53"));
    QVERIFY(status->IsNarrowing());
    // Only the included choices of the group; the one switched off is not offered.
    QCOMPARE(status->ListedTexts(),
             (QStringList{"SUSPECT", "WITNESS", "VICTIM", "PERSON OF INTEREST", "COMPLAINANT", "OTHER"}));
    QCOMPARE(status->ListedKeys().first(), QVariant(5301));
    // The drop-down's own list taking the focus is no leave.
    QFocusEvent popupOut(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(status, &popupOut);
    QCOMPARE(Choices().Filter(), QStringLiteral("Include = True and GroupID = 53"));
    // Leaving it gives the table its filter back.
    QTest::keyClick(status, Qt::Key_Backtab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(first));
    QCOMPARE(Choices().Filter(), QStringLiteral("GroupID < 50"));
    QVERIFY(Choices().Filtered());
    QVERIFY(!status->IsNarrowing());
    QVERIFY(!ChoiceLookupDataSet());
}

void TestLookupCombos::choiceLookupEnterSizing_data() {
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("boxWidth");
    QTest::addColumn<int>("boxHeight");
    // The row limit is screenHeight / pixelSize / 3, capped at the six choices. On a 1080-pixel
    // screen, a pixel size of 10 gives 36, so six rows; 120 gives 3, so three rows.
    QTest::addColumn<bool>("rowsByScreen"); // rows limited by the screen, not by the six choices
    QTest::newRow("small font, narrow box: six rows, width by the texts") << 10 << 40 << 20 << false;
    QTest::newRow("large font: rows by the screen") << 120 << 40 << 130 << true;
    QTest::newRow("wide box: its own width") << 10 << 2000 << 20 << false;
}

void TestLookupCombos::choiceLookupEnterSizing() {
    QFETCH(int, pixelSize);
    QFETCH(int, boxWidth);
    QFETCH(int, boxHeight);
    QFETCH(bool, rowsByScreen);
    TVhChoiceLookupComboBox box(ChoiceGroupPersonStatus);
    box.SetChoiceSource(&Choices());
    QFont font = box.font();
    font.setPixelSize(pixelSize);
    box.setFont(font);
    box.setFixedSize(boxWidth, boxHeight);
    // -1 means no size has been worked out yet; ChoiceEnter sets both.
    QCOMPARE(box.DropDownRows(), -1);
    QCOMPARE(box.DropDownWidth(), -1);
    box.show();
    box.ChoiceEnter();

    const int screenHeight = box.screen()->geometry().height();
    const int byScreen = screenHeight / pixelSize / 3;
    QCOMPARE(byScreen < 6, rowsByScreen);
    const int rows = qMin(byScreen, 6);
    QCOMPARE(box.DropDownRows(), rows);
    QCOMPARE(box.maxVisibleItems(), rows);

    const QFontMetrics fm(font);
    int width = boxWidth;
    // The width is the largest of the box width and each listed text's advance plus the box height
    // plus 5. With a 40-by-20 box and a 120-pixel text, that is 120 + 20 + 5 = 145.
    for (const char* text : {"SUSPECT", "WITNESS", "VICTIM", "PERSON OF INTEREST", "COMPLAINANT", "OTHER"})
        width = qMax(width, fm.horizontalAdvance(QString::fromLatin1(text)) + boxHeight + 5);
    QCOMPARE(box.DropDownWidth(), width);
    QCOMPARE(box.view()->minimumWidth(), width);
    // The choice switched off (and the other group) does not widen the list.
    QVERIFY(width == boxWidth ||
            width == fm.horizontalAdvance(QStringLiteral("PERSON OF INTEREST")) + boxHeight + 5);
    box.ChoiceExit();
}

void TestLookupCombos::choiceSizesAreSetOnce() {
    TVhChoiceLookupComboBox box(ChoiceGroupEthnicity);
    box.SetChoiceSource(&Choices());
    box.setFixedSize(40, 20);
    box.ChoiceEnter();
    const int rows = box.DropDownRows();
    const int width = box.DropDownWidth();
    // The first ChoiceEnter sizes to the group's three choices, and those sizes are kept through
    // the later font and size change.
    QCOMPARE(rows, 3); // the three ethnicity choices
    box.ChoiceExit();
    // Entered again with another font: the sizes found the first time stay.
    QFont font = box.font();
    font.setPixelSize(150);
    box.setFont(font);
    box.setFixedSize(900, 160);
    box.ChoiceEnter();
    QCOMPARE(box.DropDownRows(), rows);
    QCOMPARE(box.DropDownWidth(), width);
    box.ChoiceExit();
    // Sizes given beforehand are kept.
    TVhChoiceLookupComboBox fixed(ChoiceGroupPersonStatus);
    fixed.SetChoiceSource(&Choices());
    // Sizes set before entering are kept, even three rows for a group with six choices.
    fixed.SetDropDownRows(3);
    fixed.SetDropDownWidth(77);
    fixed.ChoiceEnter();
    QCOMPARE(fixed.DropDownRows(), 3);
    QCOMPARE(fixed.maxVisibleItems(), 3);
    QCOMPARE(fixed.DropDownWidth(), 77);
    fixed.ChoiceExit();
}

QTEST_MAIN(TestLookupCombos)
#include "tst_lookupcombos.moc"
