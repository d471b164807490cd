// The choice-group filter of the look-up drop-downs on the shared CfgChoices
// table (SQLite and PostgreSQL): narrowing to a group of included choices,
// giving the table back the filter it had - also when a second drop-down is
// entered before the first was left - and the list sizes the drop-down
// applies.

#include "admin/adDemoMastCfg.h"
#include "core/utClock.h"
#include "core/utScriptedPrompts.h"
#include "db/VhMSAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/mni/utChoices.h"
#include "support/tsWorkspace.h"

#include <QtTest>

// The filter of the shared CfgChoices table is changed by ChoiceLookupEnter, and ChoiceLookupExit
// must give it back; ChoiceLookupDataSet reports which data set is narrowed at the moment.
class TestChoices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void narrowsToTheGroupAndRestores_data();
    void narrowsToTheGroupAndRestores();
    void secondDropDownBeforeTheFirstWasLeft();
    void exitWithoutEnterChangesNothing();
    void aDataSetGoneWhileNarrowedIsForgotten();
    void listSizes_data();
    void listSizes();

private:
    // Returns LongDescr for each row the table shows under its current filter, in the table's
    // order, so the views before and after narrowing can be compared.
    QStringList Listed() {
        QStringList out;
        TVhMSTable& t = *ctx->dtmMastCfg->tblCfgChoices;
        const int col = t.FieldByName(QStringLiteral("LongDescr")).Index();
        for (int row = 0; row < t.RecordCount(); ++row)
            out << t.ValueAt(row, col).toString();
        return out;
    }
    std::unique_ptr<TTestWorkspace> ws;
    std::unique_ptr<TScriptedPrompts> prompts;
    // Created again for each test in init, so a filter left by one test cannot reach the next one.
    std::unique_ptr<TFIContext> ctx;
};

// The demo master configuration is loaded into CFG, EMPMAST and CAD once, with today's date.
void TestChoices::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    prompts = std::make_unique<TScriptedPrompts>();
    ws = std::make_unique<TTestWorkspace>();
    auto cfg = ws->Connect(QStringLiteral("CFG"));
    auto emp = ws->Connect(QStringLiteral("EMPMAST"));
    auto cad = ws->Connect(QStringLiteral("CAD"));
    LoadDemoMastCfg(*cfg, *emp, *cad, Clock().Today());
}

void TestChoices::cleanupTestCase() {
    ws.reset();
    prompts.reset();
}

void TestChoices::init() {
    ctx = std::make_unique<TFIContext>(ws->ProgramPath());
    ctx->Create(ctx->dtmMastCfg);
    ctx->dtmMastCfg->tblCfgChoices->Open();
}

// ChoiceLookupExit covers a test that ends while narrowed; afterwards no data set may be
// remembered.
void TestChoices::cleanup() {
    ChoiceLookupExit();
    QVERIFY(!ChoiceLookupDataSet());
    ctx.reset();
}

// previousFilter and previousFiltered are given separately: the last row has a filter text that is
// switched off, and both the text and the flag must come back unchanged.
void TestChoices::narrowsToTheGroupAndRestores_data() {
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("previousFilter");
    QTest::addColumn<bool>("previousFiltered");
    QTest::addColumn<QStringList>("choices");
    const QStringList status{"SUSPECT", "WITNESS", "VICTIM", "PERSON OF INTEREST", "COMPLAINANT", "OTHER"};
    const QStringList ethnicity{"HISPANIC OR LATINO", "NOT HISPANIC OR LATINO", "UNKNOWN"};
    QTest::newRow("status, table unfiltered") << ChoiceGroupPersonStatus << "" << false << status;
    QTest::newRow("ethnicity, table unfiltered") << ChoiceGroupEthnicity << "" << false << ethnicity;
    QTest::newRow("status, table filtered before")
        << ChoiceGroupPersonStatus << "GroupID < 50" << true << status;
    QTest::newRow("a filter that was switched off")
        << ChoiceGroupEthnicity << "GroupID = 53" << false << ethnicity;
}

// Enter must save the table's filter and flag and narrow it to the included choices of the group;
// Exit must restore what was saved and forget the data set.
void TestChoices::narrowsToTheGroupAndRestores() {
    QFETCH(int, group);
    QFETCH(QString, previousFilter);
    QFETCH(bool, previousFiltered);
    QFETCH(QStringList, choices);
    TVhMSTable& t = *ctx->dtmMastCfg->tblCfgChoices;
    t.SetFilter(previousFilter);
    t.SetFiltered(previousFiltered);
    const QStringList before = Listed();

    ChoiceLookupEnter(t, group);
    QCOMPARE(t.Filter(), QStringLiteral("Include = True and GroupID = %1").arg(group));
    QVERIFY(t.Filtered());
    // Only included choices, in priority order (the switched-off status is not offered).
    QCOMPARE(Listed(), choices);
    QCOMPARE(ChoiceLookupDataSet(), &t);

    ChoiceLookupExit();
    QCOMPARE(t.Filter(), previousFilter);
    QCOMPARE(t.Filtered(), previousFiltered);
    QCOMPARE(Listed(), before);
    QVERIFY(!ChoiceLookupDataSet());
}

// A second Enter without an Exit must not save the narrowed status filter, because the single Exit
// has to return to "ChoiceID <> 3903" from before the first Enter.
void TestChoices::secondDropDownBeforeTheFirstWasLeft() {
    TVhMSTable& t = *ctx->dtmMastCfg->tblCfgChoices;
    t.SetFilter(QStringLiteral("ChoiceID <> 3903"));
    t.SetFiltered(true);
    const QStringList before = Listed();
    ChoiceLookupEnter(t, ChoiceGroupPersonStatus);
    ChoiceLookupEnter(t, ChoiceGroupEthnicity); // Status was never left
    // The ethnicity group has 3 included choices, so the second Enter replaced the status filter.
    QCOMPARE(Listed().size(), 3);
    ChoiceLookupExit();
    QCOMPARE(t.Filter(), QStringLiteral("ChoiceID <> 3903"));
    QVERIFY(t.Filtered());
    QCOMPARE(Listed(), before);
    // Leaving again (the window closes) changes nothing more.
    ChoiceLookupExit();
    QCOMPARE(t.Filter(), QStringLiteral("ChoiceID <> 3903"));
    QCOMPARE(Listed(), before);
}

// An Exit with nothing remembered must leave a filter set by the caller alone.
void TestChoices::exitWithoutEnterChangesNothing() {
    TVhMSTable& t = *ctx->dtmMastCfg->tblCfgChoices;
    t.SetFilter(QStringLiteral("GroupID = 39"));
    t.SetFiltered(true);
    ChoiceLookupExit();
    QCOMPARE(t.Filter(), QStringLiteral("GroupID = 39"));
    QVERIFY(t.Filtered());
}

// The query is destroyed inside the block while it is narrowed, and ChoiceLookupDataSet must then
// return null instead of the dead pointer.
void TestChoices::aDataSetGoneWhileNarrowedIsForgotten() {
    {
        TVhMSQuery q;
        q.SetConnection(ctx->dtmMastCfg->dbCFG);
        q.SetSQLText(QStringLiteral("SELECT * FROM CfgChoices"));
        q.Open();
        ChoiceLookupEnter(q, ChoiceGroupEthnicity);
        QCOMPARE(ChoiceLookupDataSet(), &q);
    }
    QVERIFY(!ChoiceLookupDataSet());
    ChoiceLookupExit(); // nothing to restore, and no crash
    // The next drop-down works as usual.
    TVhMSTable& t = *ctx->dtmMastCfg->tblCfgChoices;
    ChoiceLookupEnter(t, ChoiceGroupEthnicity);
    QCOMPARE(Listed().size(), 3);
}

// Rows and width of -1 mean the size is not set yet and Enter works it out. Groups 53 (status, 6
// choices) and 39 (ethnicity, 3 choices) are used. A screen 200 high with a font 16 high allows 4
// rows, and the width is the larger of the widget's own width and the widest choice.
void TestChoices::listSizes_data() {
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<int>("fontHeight");
    QTest::addColumn<int>("ownWidth");
    QTest::addColumn<int>("expectedRows");
    QTest::addColumn<int>("expectedWidth");
    // Text width: 7 pixels a character; own height 20, so a choice needs 7 * length + 25.
    // "PERSON OF INTEREST" (18) is the longest status: 151; "NOT HISPANIC OR LATINO" (22): 179.
    QTest::newRow("rows limited by the choices") << 53 << -1 << -1 << 1080 << 16 << 100 << 6 << 151;
    QTest::newRow("rows limited by the screen") << 53 << -1 << -1 << 200 << 16 << 100 << 4 << 151;
    // -16 gives the same 4 rows as 16, so the font height is taken by its size.
    QTest::newRow("negative font height counts as its size")
        << 53 << -1 << -1 << 200 << -16 << 100 << 4 << 151;
    QTest::newRow("own width is wider") << 39 << -1 << -1 << 1080 << 16 << 300 << 3 << 300;
    QTest::newRow("ethnicity texts") << 39 << -1 << -1 << 1080 << 16 << 100 << 3 << 179;
    // Sizes given beforehand (8 rows, width 250) are kept, even where the choices would give other
    // values.
    QTest::newRow("sizes already set are kept") << 39 << 8 << 250 << 1080 << 16 << 100 << 8 << 250;
}

void TestChoices::listSizes() {
    QFETCH(int, group);
    QFETCH(int, rows);
    QFETCH(int, width);
    QFETCH(int, screenHeight);
    QFETCH(int, fontHeight);
    QFETCH(int, ownWidth);
    QFETCH(int, expectedRows);
    QFETCH(int, expectedWidth);
    // The geometry is passed to the three-argument ChoiceLookupEnter, which fills in DropDownRows
    // and DropDownWidth in place.
    TChoiceLookupGeometry g;
    g.DropDownRows = rows;
    g.DropDownWidth = width;
    g.ScreenHeight = screenHeight;
    g.FontHeight = fontHeight;
    g.Width = ownWidth;
    g.Height = 20;
    // A fixed 7 pixels a character makes the expected widths independent of any font.
    g.TextWidth = [](const QString& s) { return 7 * int(s.size()); };
    ChoiceLookupEnter(*ctx->dtmMastCfg->tblCfgChoices, group, g);
    QCOMPARE(g.DropDownRows, expectedRows);
    QCOMPARE(g.DropDownWidth, expectedWidth);
}

QTEST_GUILESS_MAIN(TestChoices)
#include "tst_choices.moc"
