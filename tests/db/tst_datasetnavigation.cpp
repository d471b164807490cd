// The data sets on a real database: navigation, locate, bookmarks and the
// client filter.
#include "tsDataSetFixture.h"

#include "core/utDateFormat.h"
#include "core/utErrors.h"
#include "core/utFilterExpr.h"
#include "db/VhSchema.h"
#include "support/tsRecordingLockProvider.h"

#include <QBuffer>
#include <QtTest>

class TestDataSetNavigation : public QObject, private TDataSetFixture {
    Q_OBJECT
private slots:
    void initTestCase() {
        FI_REQUIRE_TEST_BACKEND();
        SetUpDatabases();
    }
    void cleanupTestCase() { TearDownDatabases(); }
    // Qt Test calls init before each test function and before each data row, so every row starts
    // from the same four PERSON rows.
    void init() { ResetRows(); }

    void navigation_data();
    void navigation();
    void locate_data();
    void locate();
    void bookmarks();
    void filter_data();
    void filter();
    void filterHidesRowsFromNavigationAndCounts();
    void filterErrors();
};

// Each move is a space-separated token: N is Next, P is Prior, L is Last, F is First and Mn is
// MoveBy(n). lastMoved is the distance moved by the final token only, so "M10" from record 1 moves
// 3, stops on record 4 and sets Eof.
void TestDataSetNavigation::navigation_data() {
    QTest::addColumn<QString>("moves");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<bool>("bof");
    QTest::addColumn<bool>("eof");
    QTest::addColumn<int>("lastMoved");
    QTest::newRow("after open") << "" << 1 << true << false << 0;
    QTest::newRow("next") << "N" << 2 << false << false << 1;
    QTest::newRow("to the last") << "N N N" << 4 << false << false << 1;
    // The fourth Next is made on record 4, so RecNo stays at 4, the move counts 0 and only Eof
    // changes.
    QTest::newRow("past the last") << "N N N N" << 4 << false << true << 0;
    QTest::newRow("prior back to the first") << "N P" << 1 << false << false << -1;
    // The second Prior is made on record 1 and moves nothing, but it sets Bof.
    QTest::newRow("prior before the first") << "N P P" << 1 << true << false << 0;
    QTest::newRow("move by 2") << "M2" << 3 << false << false << 2;
    QTest::newRow("move by 10 stops at the end") << "M10" << 4 << false << true << 3;
    // From record 4 a move of -10 can only go back 3 records, and MoveBy reports that -3.
    QTest::newRow("move by -10 stops at the start") << "L M-10" << 1 << true << false << -3;
    QTest::newRow("last") << "L" << 4 << false << true << 0;
    // First after Last clears Eof and sets Bof, just as a fresh open does.
    QTest::newRow("first after last") << "L F" << 1 << true << false << 0;
    QTest::newRow("move by 0") << "N M0" << 2 << false << false << 0;
}

// Runs each row's moves on a freshly opened query, then checks the position, the Bof and Eof flags
// and the last distance. It ends with a full First-to-Eof walk.
void TestDataSetNavigation::navigation() {
    QFETCH(QString, moves);
    QFETCH(int, recNo);
    QFETCH(bool, bof);
    QFETCH(bool, eof);
    QFETCH(int, lastMoved);
    auto q = Query();
    q->Open();
    // moved is reset for each token, so L and F leave it 0 and only the last token's movement is
    // compared.
    int moved = 0;
    for (const QString& m : moves.split(' ', Qt::SkipEmptyParts)) {
        moved = 0;
        if (m == "N") {
            // Next and Prior return nothing, so their distance is the RecNo after the step minus
            // the RecNo before it.
            moved = q->RecNo();
            q->Next();
            moved = q->RecNo() - moved;
        } else if (m == "P") {
            moved = q->RecNo();
            q->Prior();
            moved = q->RecNo() - moved;
        } else if (m == "L")
            q->Last();
        else if (m == "F")
            q->First();
        else if (m.startsWith('M'))
            moved = q->MoveBy(m.mid(1).toInt());
    }
    QCOMPARE(q->RecNo(), recNo);
    QCOMPARE(q->Bof(), bof);
    QCOMPARE(q->Eof(), eof);
    QCOMPARE(moved, lastMoved);
    // In the default order the keys run K1 to K4, so the key's suffix equals the record number.
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K%1").arg(recNo));
    // The usual loop visits every record once.
    q->First();
    QStringList keys;
    while (!q->Eof()) {
        keys << q->FieldByName("UNIQUEKEY").AsString();
        q->Next();
    }
    QCOMPARE(keys, (QStringList{"K1", "K2", "K3", "K4"}));
}

// Several fields are separated by ';', and their values then come as a QVariantList in the same
// order. Options hold TVhLocateOptions flags as an int, and 0 means an exact, case-sensitive
// whole-value match.
void TestDataSetNavigation::locate_data() {
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QVariant>("values");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("found"); // empty: not found
    QTest::newRow("exact") << "NAME" << QVariant("Baker") << 0 << "K2";
    // Without loCaseInsensitive the stored name's different case makes the match fail.
    QTest::newRow("case differs") << "NAME" << QVariant("CARTER") << 0 << "";
    // The field name is given in lower case and is still expected to resolve.
    QTest::newRow("case-insensitive") << "name" << QVariant("CARTER") << int(loCaseInsensitive) << "K3";
    QTest::newRow("partial") << "CITY" << QVariant("Shel") << int(loPartialKey) << "K4";
    // The same value as the partial row fails without loPartialKey, because the whole value must
    // match.
    QTest::newRow("not partial") << "CITY" << QVariant("Shel") << 0 << "";
    QTest::newRow("quote in value") << "CITY" << QVariant("O'Brien Town") << 0 << "K2";
    // The integer column is searched with text, and "22" is expected to match the value 22.
    QTest::newRow("integer from text") << "AGE" << QVariant("22") << 0 << "K4";
    // An empty QVariant matches a null column value.
    QTest::newRow("null") << "AGE" << QVariant() << 0 << "K3";
    QTest::newRow("two fields") << "CITY;ACTIVE" << QVariant(QVariantList{"Springfield", true}) << 0 << "K1";
    // Both fields must match, so a wrong second value fails even though the first one matches.
    QTest::newRow("two fields, second differs")
        << "CITY;AGE" << QVariant(QVariantList{"Springfield", 99}) << 0 << "";
    QTest::newRow("date") << "BORN" << QVariant(QDateTime(QDate(1975, 6, 7), QTime(0, 0))) << 0 << "K2";
}

// Locate starts from the last record, which shows a failed search leaves the cursor where it was.
// Lookup finds the same record without moving.
void TestDataSetNavigation::locate() {
    QFETCH(QString, fields);
    QFETCH(QVariant, values);
    QFETCH(int, options);
    QFETCH(QString, found);
    auto q = Query();
    q->Open();
    // Standing on K4 first lets a failed Locate be checked: the cursor must still be on K4
    // afterwards.
    q->Last();
    const bool ok = q->Locate(fields, values, TVhLocateOptions(options));
    QCOMPARE(ok, !found.isEmpty());
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), found.isEmpty() ? QStringLiteral("K4") : found);
    if (!found.isEmpty() && options == 0) // Lookup compares exactly, without moving
        QCOMPARE(q->Lookup(fields, values, "UNIQUEKEY").toString(), found);
    // An unknown field name raises EDatabaseError instead of returning false.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Locate("NOFIELD", 1));
}

void TestDataSetNavigation::bookmarks() {
    auto q = Query();
    q->Open();
    // Bookmarks are taken on two records, K3 and then K1, so that going back to K3 is a real move.
    q->Locate("UNIQUEKEY", "K3");
    const TVhBookmark b3 = q->GetBookmark();
    q->First();
    const TVhBookmark b1 = q->GetBookmark();
    QVERIFY(q->BookmarkValid(b3));
    q->GotoBookmark(b3);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K3"));
    // A refresh keeps bookmarks usable (the record is found again by its key).
    raw->Exec(QStringLiteral("INSERT INTO PERSON (UNIQUEKEY) VALUES ('K0')"));
    q->Refresh();
    QVERIFY(q->BookmarkValid(b1));
    q->GotoBookmark(b1);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K1"));
    // The new key K0 sorts before K1 after the refresh, so the bookmarked record is found again as
    // record 2.
    QCOMPARE(q->RecNo(), 2);
    // A deleted record's bookmark is no longer valid.
    q->Delete();
    QVERIFY(!q->BookmarkValid(b1));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->GotoBookmark(b1));
    // A default-constructed bookmark is not valid for any data set.
    TVhBookmark empty;
    QVERIFY(!q->BookmarkValid(empty));
    TVhBookmark freed = q->GetBookmark();
    // FreeBookmark empties the bookmark it is given in place.
    q->FreeBookmark(freed);
    QVERIFY(freed.IsEmpty());
}

// --- filter -------------------------------------------------------------------

void TestDataSetNavigation::filter_data() {
    // Each row's expression is applied as a client filter, and keys lists the UNIQUEKEY values
    // expected to pass, in navigation order.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("text") << "CITY = 'Springfield'" << QStringList{"K1", "K3"};
    // A doubled quote inside a literal stands for one quote character.
    QTest::newRow("doubled quote") << "CITY = 'O''Brien Town'" << QStringList{"K2"};
    // The doubled quotes keep all the text after the first quote inside one literal, so the OR is
    // never parsed and no name matches.
    QTest::newRow("quote cannot break out") << "NAME = 'x'' OR ''1''=''1'" << QStringList{};
    // In a filter "= NULL" tests for a null value, unlike SQL where it is never true.
    QTest::newRow("null") << "NOTE = NULL" << QStringList{"K2", "K4"};
    QTest::newRow("not null") << "NOTE <> NULL" << QStringList{"K1", "K3"};
    QTest::newRow("number and boolean") << "AGE > 25 AND ACTIVE = TRUE" << QStringList{"K1"};
    // K3 has a null AGE, and a comparison with null is false, so it drops out even though every
    // other age is under 100.
    QTest::newRow("comparison with null is false") << "AGE < 100" << QStringList{"K1", "K2", "K4"};
    // NOT(CITY = 'Springfield') gives K2 and K4, and the OR adds K3 through its null AGE.
    QTest::newRow("not") << "NOT (CITY = 'Springfield') OR AGE = NULL" << QStringList{"K2", "K3", "K4"};
    // Square brackets around a field name are accepted.
    QTest::newRow("bracketed name") << "[UNIQUEKEY] <> 'K1'" << QStringList{"K2", "K3", "K4"};
    // An empty expression lets every row through.
    QTest::newRow("empty passes all") << "" << QStringList{"K1", "K2", "K3", "K4"};
}

// Walks the filtered rows and checks that RecordCount and IsEmpty agree with what navigation
// shows. Turning the filter off brings all four rows back.
void TestDataSetNavigation::filter() {
    QFETCH(QString, expression);
    QFETCH(QStringList, keys);
    auto q = Query();
    q->Open();
    q->SetFilter(expression);
    // The filter text alone changes nothing until filtering is switched on.
    q->SetFiltered(true);
    QStringList seen;
    for (q->First(); !q->Eof(); q->Next())
        seen << q->FieldByName("UNIQUEKEY").AsString();
    QCOMPARE(seen, keys);
    // RecordCount counts only the rows that pass the filter.
    QCOMPARE(q->RecordCount(), keys.size());
    QCOMPARE(q->IsEmpty(), keys.isEmpty());
    q->SetFiltered(false);
    QCOMPARE(q->RecordCount(), 4);
}

// Checks that a filter set before the open applies at open time, and that records which stop
// passing after a post leave the view. It also checks that new filter text applies at once and
// that OnFilterRecord works on its own.
void TestDataSetNavigation::filterHidesRowsFromNavigationAndCounts() {
    auto q = Query();
    q->SetFilter("CITY = 'Springfield'");
    q->SetFiltered(true); // before opening
    q->Open();
    QCOMPARE(q->RecordCount(), 2);
    // Locate searches only the visible rows, so the Shelbyville record K2 is not found.
    QVERIFY(!q->Locate("UNIQUEKEY", "K2")); // hidden
    // K1 and K3 are the only Springfield rows, so Last lands on K3.
    q->Last();
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K3"));
    // A record that no longer passes after a post leaves the view.
    q->First();
    q->Edit();
    q->FieldByName("CITY").SetAsString("Elsewhere");
    // Once the post is done K1 no longer passes, so the count drops to 1 and the cursor moves to
    // the one remaining record, K3.
    q->Post();
    QCOMPARE(q->RecordCount(), 1);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K3"));
    // Changing the filter text applies it at once.
    q->SetFilter("CITY = 'Elsewhere' OR CITY = 'Shelbyville'");
    QCOMPARE(q->RecordCount(), 2);
    // The new text passes K1, now Elsewhere, and K4 in Shelbyville, and the cursor is placed on
    // the first of them.
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K1"));
    q->SetFiltered(false);
    QCOMPARE(q->RecordCount(), 4);
    // The event filter.
    q->OnFilterRecord = [](TVhCustomDataSet& ds) { return ds.FieldByName("AGE").AsInteger() > 40; };
    q->SetFilter(QString());
    q->SetFiltered(true);
    QCOMPARE(q->RecordCount(), 1);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K2"));
}

// An unterminated literal is rejected by SetFilter itself. An unknown field is caught only when
// the filter is switched on, and a filter already in force survives a later bad SetFilter.
void TestDataSetNavigation::filterErrors() {
    auto q = Query();
    q->Open();
    QVERIFY_THROWS_EXCEPTION(EFilterExpressionError, q->SetFilter("CITY = 'unterminated"));
    q->SetFilter("NOFIELD = 1");
    // The field name is checked when filtering is switched on, not when the text is stored.
    QVERIFY_THROWS_EXCEPTION(EFilterExpressionError, q->SetFiltered(true));
    // The failed switch leaves filtering off and all four rows visible.
    QVERIFY(!q->Filtered());
    QCOMPARE(q->RecordCount(), 4);
    q->SetFilter("AGE = 22");
    q->SetFiltered(true);
    // When SetFilter fails while filtering is on, the previous text and its one-row result are
    // kept.
    QVERIFY_THROWS_EXCEPTION(EFilterExpressionError, q->SetFilter("NOFIELD = 1"));
    QCOMPARE(q->Filter(), QStringLiteral("AGE = 22"));
    QCOMPARE(q->RecordCount(), 1);
}

// --- statement text -----------------------------------------------------------

QTEST_GUILESS_MAIN(TestDataSetNavigation)
#include "tst_datasetnavigation.moc"
