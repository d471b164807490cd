// The grid sorter on a real FI list query (SQLite and PostgreSQL): the ORDER
// BY text it writes for plain fields, alternate definitions and secondary
// fields in both directions, the rows coming back from the server in exactly
// that order, the names it refuses, reopening only when the order changes,
// and its title clicks and sort arrows on a QTableView over the query.

#include "core/utScriptedPrompts.h"
#include "core/utTextRoutines.h"
#include "db/VhDataSetModel.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "db/VhSchema.h"
#include "logic/search/utFilter.h"
#include "support/tsBackend.h"
#include "ui/search/uiVhGridSortLib.h"

#include <QHeaderView>
#include <QTableView>
#include <QtTest>
#include <algorithm>

namespace {

// The rows of the test table: every value as text that sorts like the column
// (fixed-width dates, times and house numbers; upper-case ASCII), so the
// reference order below is the server's order on every back end.
struct TFiRow {
    QString FINO, DATE, TIME, OFFNAME, REASON, HOUSENU, STREET, MNINOLINK, UNIQUEKEY;
    // The lookup upper-cases the name, so items written as "street" or "uniquekey" in an alternate
    // definition still find their column; an unknown name stops the whole run through qFatal
    // instead of comparing empty text, so a misread ORDER BY item cannot pass unnoticed.
    QString Value(const QString& column) const {
        const QString c = column.toUpper();
        if (c == u"FINO")
            return FINO;
        if (c == u"DATE")
            return DATE;
        if (c == u"TIME")
            return TIME;
        if (c == u"OFFNAME")
            return OFFNAME;
        if (c == u"REASON")
            return REASON;
        if (c == u"HOUSENU")
            return HOUSENU;
        if (c == u"STREET")
            return STREET;
        if (c == u"MNINOLINK")
            return MNINOLINK;
        if (c == u"UNIQUEKEY")
            return UNIQUEKEY;
        qFatal("no column %s in the test rows", qPrintable(column));
    }
};

// The list is built once, and its rows are deliberately not in FINO order. For example, rows
// 000001 and 000005 share DATE 2024-03-05, TIME 10:00, OFFNAME BAKER and REASON R2, so only
// HOUSENU, STREET, FINO or UNIQUEKEY can separate them.
const QList<TFiRow>& Rows() {
    // Many equal values, so that only the secondary fields decide among them.
    static const QList<TFiRow> rows{
        {"TST24FIR000001", "2024-03-05", "10:00", "BAKER", "R2", "200", "OAK ST", "1",
         "K000000000000000000005"},
        {"TST24FIR000002", "2024-03-01", "09:00", "ADAMS", "R1", "100", "ELM ST", "0",
         "K000000000000000000003"},
        {"TST24FIR000003", "2024-03-05", "08:00", "CARTER", "R3", "050", "ELM ST", "1",
         "K000000000000000000001"},
        {"TST24FIR000004", "2024-03-02", "12:00", "ADAMS", "R1", "100", "OAK ST", "0",
         "K000000000000000000004"},
        {"TST24FIR000005", "2024-03-05", "10:00", "BAKER", "R2", "100", "ELM ST", "0",
         "K000000000000000000002"},
        {"TST24FIR000006", "2024-02-28", "23:59", "DAVIS", "R3", "300", "ASH AVE", "1",
         "K000000000000000000006"},
    };
    return rows;
}

// The FINOs of the test rows in the order an ORDER BY list gives them.
QStringList ReferenceOrder(const QString& orderBy, const QList<TFiRow>& rows = Rows()) {
    // One parsed ORDER BY item: the bare column name with quotes removed, and whether DESC
    // followed it.
    struct TKey {
        QString column;
        bool descending;
    };
    QList<TKey> keys;
    // Splitting on commas and upper-casing each item maps text such as "uniquekey desc" onto
    // UNIQUEKEY descending, and items with no direction default to ascending.
    for (QString item : orderBy.split(QLatin1Char(','))) {
        item = item.trimmed().toUpper();
        bool descending = false;
        // The suffix is chopped before the name is trimmed, so "\"DATE\" DESC" becomes "\"DATE\"".
        // Removing the quotes then leaves DATE, which Value can look up.
        if (item.endsWith(QLatin1String(" DESC"))) {
            descending = true;
            item.chop(5);
        } else if (item.endsWith(QLatin1String(" ASC"))) {
            item.chop(4);
        }
        item = item.trimmed();
        item.remove(QLatin1Char('"'));
        keys.append({item, descending});
    }
    QList<TFiRow> sorted = rows;
    // The first key whose values differ decides, and a descending key flips the comparison. For
    // "DATE DESC,FINO DESC", rows 000001, 000003 and 000005 tie on 2024-03-05, so FINO decides the
    // order 000005, 000003, 000001.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const TFiRow& a, const TFiRow& b) {
        for (const TKey& k : keys) {
            const int c = QString::compare(a.Value(k.column), b.Value(k.column));
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        // Returning false for rows equal in every key lets std::stable_sort keep their input
        // order; OrderProblem relies on this.
        return false;
    });
    QStringList out;
    for (const TFiRow& r : sorted)
        out << r.FINO;
    return out;
}

// Empty when `finos` holds every test row once, in an order the ORDER BY list
// allows (rows equal in every item may come in any order); else what is wrong.
QString OrderProblem(const QStringList& finos, const QString& orderBy) {
    // The FINOs of all test rows, sorted, serve as the set that every result must match.
    const QStringList all = ReferenceOrder(QStringLiteral("FINO"));
    QStringList got = finos;
    // A sorted copy is compared first, so that missing, extra or duplicated rows are reported
    // before any question of order.
    got.sort();
    if (got != all)
        return QStringLiteral("rows %1 are not the test rows").arg(finos.join(QLatin1Char(' ')));
    // The rows are rebuilt in the order the server returned them, so the stable sort below starts
    // from the server's order.
    QList<TFiRow> byFino;
    for (const QString& f : finos)
        for (const TFiRow& r : Rows())
            if (r.FINO == f)
                byFino << r;
    // Sorting what came back must leave it unchanged: a stable sort keeps
    // rows that are equal in every item where the server put them.
    if (ReferenceOrder(orderBy, byFino) != finos)
        return QStringLiteral("rows %1 are not in the order %2 (expected like %3)")
            .arg(finos.join(QLatin1Char(' ')), orderBy, ReferenceOrder(orderBy).join(QLatin1Char(' ')));
    // An empty string means the rows are complete and in an allowed order.
    return QString();
}

// The FI list statement as the main window writes it: SELECT first, a WHERE
// line followed by its condition, the ORDER BY clause last.
const QStringList ListSql{
    QStringLiteral("SELECT FINO, [DATE], TIME, OFFNAME, REASON, HOUSENU, STREET, MNINOLINK, UNIQUEKEY"),
    QStringLiteral("FROM FI"), QStringLiteral("WHERE"), QStringLiteral("FINO IS NOT NULL"),
    QStringLiteral("ORDER BY FINO, [DATE]")};

// Each line is a definition name, an optional [label], then ORDER BY items. As the cases in
// sortOrder_data show, DATETIME orders by "\"DATE\",TIME" under the label Date; Location has no
// bracket, so it takes the Location field's label; MNINoLinkBMP orders by the stored MNINOLINK
// flag.
const QStringList MainWindowAltSortDefs{QStringLiteral("DATETIME=[Date]\"DATE\", TIME"),
                                        QStringLiteral("Location=STREET, HOUSENU"),
                                        QStringLiteral("MNINoLinkBMP=[MNI]MNINoLink")};

} // namespace

// The database and its rows are built once per run, while init gives every test a freshly opened
// list query and cleanup checks the scripted prompts.
class TestGridSorter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void sortOrder_data();
    void sortOrder();
    void refusedNames_data();
    void refusedNames();
    void memoFieldCannotBeSorted();
    void sameOrderDoesNotReopen();
    void closedQueryStaysClosed();
    void databaseErrorReachesTheCaller();
    void orderSurvivesSearchAndLimitAppliesToSortedRows();
    void titleClicks_data();
    void titleClicks();
    void sortArrowFollowsTheOrder();
    void titleImages();

private:
    // Owns the test databases that initTestCase creates and fills.
    std::unique_ptr<TTestDatabases> dbs;
    // The connection object the list query uses; it must outlive the query, which holds only a raw
    // pointer to it.
    std::unique_ptr<TVhSQLDatabase> db;
    std::unique_ptr<TVhMSQuery> query;
    std::unique_ptr<TScriptedPrompts> prompts;
    // Counts every AfterOpen of the list query since init; init's own open makes it 1 when a test
    // starts.
    int opens = 0;
    // Counts the opens that happen while the query's controls are disabled, which tells a reopen
    // by the sorter apart from a plain Open.
    int opensWithControlsDisabled = 0;

    // Walks the query from its first record to Eof, so it moves the current record as a side
    // effect.
    QStringList QueryFinos();
    // Gives a sorter the main window's secondary fields and alternate definitions.
    void SetUpSorter(TVhCustomGridSorter& sorter);
};

void TestGridSorter::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    // Only the FI database is asked for.
    dbs = std::make_unique<TTestDatabases>(QStringList{QStringLiteral("FI")});
    auto fi = dbs->Connect(QStringLiteral("FI"));
    // The schema must exist before the inserts below, which also fill FI_COM for the memo test.
    TVhSchema::Instance().CreateOrUpgrade(*fi, QStringLiteral("FI"));
    // All inserts go into one transaction, committed once after the loop.
    fi->BeginTransaction();
    for (const TFiRow& r : Rows()) {
        fi->Exec(QStringLiteral("INSERT INTO FI (FINO, [DATE], TIME, OFFNAME, REASON, HOUSENU, STREET, "
                                "MNINOLINK, UNIQUEKEY) VALUES (:FINO, :D, :T, :OFF, :R, :H, :S, :M, :K)"),
                 {{QStringLiteral("FINO"), r.FINO},
                  {QStringLiteral("D"), QDate::fromString(r.DATE, Qt::ISODate)},
                  {QStringLiteral("T"), r.TIME},
                  {QStringLiteral("OFF"), r.OFFNAME},
                  {QStringLiteral("R"), r.REASON},
                  {QStringLiteral("H"), r.HOUSENU},
                  {QStringLiteral("S"), r.STREET},
                  {QStringLiteral("M"), r.MNINOLINK == u"1"},
                  {QStringLiteral("K"), r.UNIQUEKEY}});
        // Each FI row gets one comment row. Its key is "C" plus the rest of UNIQUEKEY, so comment
        // keys stay distinct from FI keys.
        fi->Exec(QStringLiteral("INSERT INTO FI_COM (FINO, COMMENTS, UNIQUEKEY) VALUES (:FINO, :C, :K)"),
                 {{QStringLiteral("FINO"), r.FINO},
                  {QStringLiteral("C"), QStringLiteral("Comment on ") + r.FINO},
                  {QStringLiteral("K"), QStringLiteral("C") + r.UNIQUEKEY.mid(1)}});
    }
    fi->Commit();

    // The connection object only receives a connect string here; the queries in the tests go
    // through it.
    db = std::make_unique<TVhSQLDatabase>();
    db->setObjectName(QStringLiteral("dbFI"));
    db->SetConnectString(dbs->ConnectionString(QStringLiteral("FI")));
}

void TestGridSorter::cleanupTestCase() {
    // The query is released before the connection it points to, and the connection before the
    // databases.
    query.reset();
    db.reset();
    dbs.reset();
}

void TestGridSorter::init() {
    // The prompts object is created fresh for each test, so the answer count checked in cleanup
    // covers one test only.
    prompts = std::make_unique<TScriptedPrompts>();
    // A fresh list query for every test, with the calculated columns of the
    // main window's grid and a declared field that carries a display label.
    query = std::make_unique<TVhMSQuery>();
    query->setObjectName(QStringLiteral("qryFIList"));
    // The query holds a raw pointer to the shared connection object, which lives until
    // cleanupTestCase.
    query->SetConnection(db.get());
    query->SetSQL(ListSql);
    // The declared label becomes the sort's display label; the "Officer Name" cases expect it.
    query->AddField(QStringLiteral("OFFNAME"), TVhFieldType::String, 40)
        .SetDisplayLabel(QStringLiteral("Officer Name"));
    // A calculated field with no alternate definition; the refused cases expect "Field not found."
    // for it.
    query->AddCalculatedField(QStringLiteral("State"), TVhFieldType::String, 2);
    query->AddCalculatedField(QStringLiteral("MNINoLinkBMP"), TVhFieldType::Integer);
    // A binary calculated field, which the sorter rejects with "Field cannot be sorted."
    query->AddCalculatedField(QStringLiteral("Photo"), TVhFieldType::Blob); // never filled
    query->AddCalculatedField(QStringLiteral("Location"), TVhFieldType::String, 40)
        .SetDisplayLabel(QStringLiteral("Place"));
    // Fills the calculated columns for each record: MNINoLinkBMP mirrors the MNINOLINK flag as 1
    // or 0, and Location joins HOUSENU and STREET.
    query->OnCalcFields = [](TVhCustomDataSet& ds) {
        ds.FieldByName(QStringLiteral("State")).SetAsString(QStringLiteral("X"));
        ds.FieldByName(QStringLiteral("MNINoLinkBMP"))
            .SetAsInteger(ds.FieldByName(QStringLiteral("MNINOLINK")).AsBoolean() ? 1 : 0);
        ds.FieldByName(QStringLiteral("Location"))
            .SetAsString(ds.FieldByName(QStringLiteral("HOUSENU")).AsString() + QLatin1Char(' ') +
                         ds.FieldByName(QStringLiteral("STREET")).AsString());
    };
    // The counters are reset before the first Open, so every test's expected counts are relative
    // to init's single open.
    opens = 0;
    opensWithControlsDisabled = 0;
    query->AfterOpen = [this](TVhCustomDataSet& ds) {
        ++opens;
        if (ds.ControlsDisabled())
            ++opensWithControlsDisabled;
    };
    query->Open();
    QCOMPARE(opens, 1);
}

void TestGridSorter::cleanup() {
    query.reset();
    // The prompts object may already be null if init failed before creating it.
    if (prompts)
        QCOMPARE(prompts->Unanswered(), 0);
    prompts.reset();
}

QStringList TestGridSorter::QueryFinos() {
    QStringList out;
    for (query->First(); !query->Eof(); query->Next())
        out << query->FieldByName(QStringLiteral("FINO")).AsString();
    return out;
}

void TestGridSorter::SetUpSorter(TVhCustomGridSorter& sorter) {
    // The same list that sortOrder_data passes as sec, so tests using this helper see the same
    // expressions.
    sorter.SetSecondarySortFields(QStringLiteral("FINO, UNIQUEKEY"));
    sorter.SetAltSortDefs(MainWindowAltSortDefs);
}

// ---------------------------------------------------------------------------

void TestGridSorter::sortOrder_data() {
    // Each case gives the name passed to SetSortOrder, the direction, the secondary-field list,
    // extra definitions added after the main window's, and the ORDER BY text and display label
    // expected.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("secondary");
    QTest::addColumn<QStringList>("extraDefs");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("label");
    const QString sec = QStringLiteral("FINO, UNIQUEKEY");

    // FINO is already the first secondary field, so it is not repeated; only UNIQUEKEY follows.
    QTest::newRow("first order of the main window")
        << "FINO" << false << sec << QStringList() << "FINO,UNIQUEKEY"
        << "FINO";
    // A descending sort also turns every appended secondary field descending.
    QTest::newRow("secondary field sorted descending")
        << "FINO" << true << sec << QStringList() << "FINO DESC,UNIQUEKEY DESC"
        << "FINO";
    QTest::newRow("date title") << "DATE" << false << sec << QStringList() << "DATE,FINO,UNIQUEKEY"
                                << "DATE";
    QTest::newRow("date title again")
        << "DATE" << true << sec << QStringList() << "DATE DESC,FINO DESC,UNIQUEKEY DESC"
        << "DATE";
    // A definition keeps its items as written, quotes included, and uses its bracketed label.
    QTest::newRow("date menu order") << "DATETIME" << false << sec << QStringList()
                                     << "\"DATE\",TIME,FINO,UNIQUEKEY"
                                     << "Date";
    QTest::newRow("date menu order descending")
        << "DATETIME" << true << sec << QStringList() << "\"DATE\" DESC,TIME DESC,FINO DESC,UNIQUEKEY DESC"
        << "Date";
    // The definition is found whatever the case of the name, and the name is kept as passed, since
    // SortFieldName is compared with it.
    QTest::newRow("definition name in other case")
        << "datetime" << false << sec << QStringList() << "\"DATE\",TIME,FINO,UNIQUEKEY"
        << "Date";
    QTest::newRow("definition labelled by its field")
        << "LOCATION" << false << sec << QStringList() << "STREET,HOUSENU,FINO,UNIQUEKEY"
        << "Place";
    // The definition's name matches no field and it has no bracket, so the name itself becomes the
    // label; the lower-case "street" comes out upper-cased.
    QTest::newRow("definition without a field")
        << "Spot" << false << sec << QStringList{"Spot=street"} << "STREET,FINO,UNIQUEKEY"
        << "Spot";
    // The calculated picture column sorts through its definition, by the stored flag it shows.
    QTest::newRow("picture column by its flag")
        << "MNINoLinkBMP" << false << sec << QStringList() << "MNINOLINK,FINO,UNIQUEKEY"
        << "MNI";
    QTest::newRow("picture column descending")
        << "MNINoLinkBMP" << true << sec << QStringList() << "MNINOLINK DESC,FINO DESC,UNIQUEKEY DESC"
        << "MNI";
    QTest::newRow("field label, name as passed")
        << "offname" << false << sec << QStringList() << "OFFNAME,FINO,UNIQUEKEY"
        << "Officer Name";
    // When the sort is ascending, the directions written inside a definition stay as written.
    QTest::newRow("definition with directions")
        << "NEWEST" << false << sec << QStringList{"NEWEST=[Newest]\"DATE\" DESC, TIME DESC"}
        << "\"DATE\" DESC,TIME DESC,FINO,UNIQUEKEY"
        << "Newest";
    // When the sort is descending, each direction in the definition is reversed (DESC becomes
    // ASC), while the appended secondary fields become DESC.
    QTest::newRow("definition with directions reversed")
        << "NEWEST" << true << sec << QStringList{"NEWEST=[Newest]\"DATE\" DESC, TIME DESC"}
        << "\"DATE\" ASC,TIME ASC,FINO DESC,UNIQUEKEY DESC"
        << "Newest";
    // A bracket before a later item still serves as the label, and is stripped from the
    // expression.
    QTest::newRow("label inside the definition")
        << "BYPLACE" << false << sec << QStringList{"BYPLACE=STREET, [Street and number]HOUSENU DESC"}
        << "STREET,HOUSENU DESC,FINO,UNIQUEKEY"
        << "Street and number";
    // UNIQUEKEY already appears in the definition, so only FINO is appended, ascending because the
    // sort is not descending.
    QTest::newRow("secondary field already in the order")
        << "BYKEY" << false << sec << QStringList{"BYKEY=[Key]uniquekey desc"} << "UNIQUEKEY DESC,FINO"
        << "Key";
    // With no secondary fields and an ascending sort, the expression is the name exactly as
    // passed, in lower case.
    QTest::newRow("no secondary fields: name as passed")
        << "offname" << false << QString() << QStringList() << "offname"
        << "Officer Name";
    // The same name sorted descending comes out upper-cased with DESC.
    QTest::newRow("no secondary fields, descending")
        << "offname" << true << QString() << QStringList() << "OFFNAME DESC"
        << "Officer Name";
    // The secondary field's own ASC is dropped, and each secondary follows the sort's direction.
    QTest::newRow("several secondary fields") << "REASON" << true << "OFFNAME, street asc" << QStringList()
                                              << "REASON DESC,OFFNAME DESC,STREET DESC"
                                              << "REASON";
}

// The ORDER BY text written into the query, the rows in that order from the
// server, the statement otherwise untouched, AfterSort fired once.
void TestGridSorter::sortOrder() {
    QFETCH(QString, name);
    QFETCH(bool, descending);
    QFETCH(QString, secondary);
    QFETCH(QStringList, extraDefs);
    QFETCH(QString, expression);
    QFETCH(QString, label);

    // A sorter with no grid, driving the query directly.
    TVhCustomGridSorter sorter(nullptr, query.get());
    sorter.SetSecondarySortFields(secondary);
    sorter.SetAltSortDefs(MainWindowAltSortDefs + extraDefs);
    int afterSort = 0;
    // The checks inside the handler confirm that AfterSort reports this sorter and fires only
    // after the new expression is in place.
    sorter.AfterSort = [&](TVhCustomGridSorter& s) {
        ++afterSort;
        QCOMPARE(&s, &sorter);
        QCOMPARE(s.SortExpression(), expression);
    };

    sorter.SetSortOrder(name, descending);

    QCOMPARE(afterSort, 1);
    QCOMPARE(sorter.SortFieldName(), name);
    QCOMPARE(sorter.SortDescending(), descending);
    QCOMPARE(sorter.SortFieldDisplayLabel(), label);
    QCOMPARE(sorter.SortExpression(), expression);
    QCOMPARE(query->GetOrderBy(), expression);
    // The SELECT, FROM, WHERE and condition lines stay as they were; only the ORDER BY line
    // changes.
    QCOMPARE(query->SQL().mid(0, 4), ListSql.mid(0, 4));
    QVERIFY(query->Active());
    // One reopen after init's open; it happened with controls disabled, and they are enabled again
    // afterwards.
    QCOMPARE(opens, 2);
    QCOMPARE(opensWithControlsDisabled, 1);
    QVERIFY(!query->ControlsDisabled());
    // The rows are read after the reopen and must come back in the expression's order.
    const QString problem = OrderProblem(QueryFinos(), expression);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestGridSorter::refusedNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such field") << "NOSUCH"
                                   << "Field not found.";
    QTest::newRow("empty name") << ""
                                << "Field not found.";
    QTest::newRow("calculated field") << "State"
                                      << "Field not found.";
    // The nameless "=STREET" line is put among the definitions in refusedNames; passing that text
    // as a name must still fail.
    QTest::newRow("line without a definition name") << "=STREET"
                                                    << "Field not found.";
    // The field is found in spite of the lower-case name, but its binary type is refused.
    QTest::newRow("binary field") << "photo"
                                  << "Field cannot be sorted.";
}

// EGridSorterError, and nothing changes: order, statement, rows, events.
void TestGridSorter::refusedNames() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    TVhCustomGridSorter sorter(nullptr, query.get());
    SetUpSorter(sorter);
    // Adds the nameless definition line that the "=STREET" case relies on.
    sorter.AltSortDefs() << QStringLiteral("=STREET");
    // A known, accepted order before the failed call, which every check below compares against.
    sorter.SetSortOrder(QStringLiteral("OFFNAME"), true);
    // Snapshots of the statement, the rows and the open count, taken after the good sort.
    const QStringList sqlBefore = query->SQL();
    const QStringList rowsBefore = QueryFinos();
    const int opensBefore = opens;
    int afterSort = 0;
    sorter.AfterSort = [&](TVhCustomGridSorter&) { ++afterSort; };

    try {
        sorter.SetSortOrder(name, false);
        QFAIL("no EGridSorterError");
    } catch (const EGridSorterError& e) {
        QCOMPARE(e.Message(), message);
    }
    // AfterSort does not fire, and the sorter keeps the earlier field, direction, label and
    // expression.
    QCOMPARE(afterSort, 0);
    QCOMPARE(sorter.SortFieldName(), QStringLiteral("OFFNAME"));
    QVERIFY(sorter.SortDescending());
    QCOMPARE(sorter.SortFieldDisplayLabel(), QStringLiteral("Officer Name"));
    QCOMPARE(sorter.SortExpression(), QStringLiteral("OFFNAME DESC,FINO DESC,UNIQUEKEY DESC"));
    // Neither the statement nor the rows change, and the query is not reopened.
    QCOMPARE(query->SQL(), sqlBefore);
    QCOMPARE(opens, opensBefore);
    QCOMPARE(QueryFinos(), rowsBefore);
}

void TestGridSorter::memoFieldCannotBeSorted() {
    TVhMSQuery comments;
    comments.setObjectName(QStringLiteral("qryComments"));
    comments.SetConnection(db.get());
    // A separate query over FI_COM, whose COMMENTS column must come back as Memo.
    comments.SetSQL({QStringLiteral("SELECT FINO, COMMENTS, UNIQUEKEY"), QStringLiteral("FROM FI_COM"),
                     QStringLiteral("WHERE"), QStringLiteral("1 = 1"), QStringLiteral("ORDER BY FINO")});
    comments.Open();
    QCOMPARE(comments.FieldByName(QStringLiteral("COMMENTS")).DataType(), TVhFieldType::Memo);

    TVhCustomGridSorter sorter(nullptr, &comments);
    sorter.SetSecondarySortFields(QStringLiteral("UNIQUEKEY"));
    // The memo field is refused under either letter case.
    QVERIFY_THROWS_EXCEPTION(EGridSorterError, sorter.SetSortOrder(QStringLiteral("COMMENTS"), false));
    try {
        sorter.SetSortOrder(QStringLiteral("comments"), false);
        QFAIL("no EGridSorterError");
    } catch (const EGridSorterError& e) {
        QCOMPARE(e.Message(), QStringLiteral("Field cannot be sorted."));
    }
    // The query's own order stays, and SortFieldName stays empty, because no order was ever
    // accepted.
    QCOMPARE(comments.GetOrderBy(), QStringLiteral("FINO"));
    QVERIFY(sorter.SortFieldName().isEmpty());

    // An alternate definition may stand for the memo column's name.
    sorter.SetAltSortDefs({QStringLiteral("COMMENTS=[Report]FINO")});
    // A definition with the memo column's name is used instead of the field, so this sort
    // succeeds.
    sorter.SetSortOrder(QStringLiteral("COMMENTS"), true);
    QCOMPARE(comments.GetOrderBy(), QStringLiteral("FINO DESC,UNIQUEKEY DESC"));
    QCOMPARE(sorter.SortFieldDisplayLabel(), QStringLiteral("Report"));
    QVERIFY(comments.Active());
    // FINO DESC puts TST24FIR000006, the last and highest FINO in Rows, on the first record after
    // the reopen.
    QCOMPARE(comments.FieldByName(QStringLiteral("FINO")).AsString(), Rows().last().FINO);
}

// The order in effect, written with other blanks and letter case, is not
// applied again: the query is not opened again, but AfterSort still fires.
void TestGridSorter::sameOrderDoesNotReopen() {
    // The same order as SetUpSorter gives for FINO ascending, written with other blanks and case,
    // is applied first.
    query->SetOrderBy(QStringLiteral("fino ,  uniquekey"));
    query->Open();
    const int opensBefore = opens;
    // Moving to the last record lets RecNo show whether the sorter reopened the query.
    query->Last();

    TVhCustomGridSorter sorter(nullptr, query.get());
    SetUpSorter(sorter);
    int afterSort = 0;
    sorter.AfterSort = [&](TVhCustomGridSorter&) { ++afterSort; };
    sorter.SetSortOrder(QStringLiteral("FINO"), false);
    QCOMPARE(opens, opensBefore);
    QCOMPARE(afterSort, 1);
    // The query keeps the text as written, while the sorter reports its own form of the
    // expression.
    QCOMPARE(query->GetOrderBy(), QStringLiteral("fino ,  uniquekey"));
    QCOMPARE(query->RecNo(), Rows().size()); // still on the record it was on
    QCOMPARE(sorter.SortExpression(), QStringLiteral("FINO,UNIQUEKEY"));

    // A change of direction reopens the query; repeating that same order does not reopen it again.
    sorter.SetSortOrder(QStringLiteral("FINO"), true);
    QCOMPARE(opens, opensBefore + 1);
    sorter.SetSortOrder(QStringLiteral("FINO"), true);
    QCOMPARE(opens, opensBefore + 1);
    // All three calls fired AfterSort, including the two that did not reopen.
    QCOMPARE(afterSort, 3);
    QCOMPARE(QueryFinos(), ReferenceOrder(QStringLiteral("FINO DESC")));
}

void TestGridSorter::closedQueryStaysClosed() {
    // The sort is set on a closed query; the opens count below still holds only init's open.
    query->Close();
    TVhCustomGridSorter sorter(nullptr, query.get());
    SetUpSorter(sorter);
    sorter.SetSortOrder(QStringLiteral("DATETIME"), true);
    QVERIFY(!query->Active());
    QCOMPARE(opens, 1);
    QCOMPARE(query->GetOrderBy(), QStringLiteral("\"DATE\" DESC,TIME DESC,FINO DESC,UNIQUEKEY DESC"));
    query->Open();
    // The stored order takes effect at the next Open.
    QCOMPARE(QueryFinos(), ReferenceOrder(sorter.SortExpression()));
}

// A definition the server cannot run: the database error reaches the caller
// (also from a title click, where it is not taken for an unsortable column),
// AfterSort does not fire, and the query's controls are enabled again.
void TestGridSorter::databaseErrorReachesTheCaller() {
    TVhCustomGridSorter sorter(nullptr, query.get());
    SetUpSorter(sorter);
    // A definition that names a column the table lacks, so only the server can reject it.
    sorter.AltSortDefs() << QStringLiteral("BROKEN=[Broken]NOSUCHCOLUMN");
    int afterSort = 0;
    sorter.AfterSort = [&](TVhCustomGridSorter&) { ++afterSort; };
    int changed = 0;
    // SortOrderChanged is counted to show that it fires even when the reopen fails.
    connect(&sorter, &TVhCustomGridSorter::SortOrderChanged, this, [&] { ++changed; });

    QVERIFY_THROWS_EXCEPTION(EDatabaseError, sorter.SetSortOrder(QStringLiteral("BROKEN"), false));
    QCOMPARE(afterSort, 0);
    QCOMPARE(changed, 1);
    QVERIFY(!query->ControlsDisabled());

    // A runnable order is restored and the query opened before the next attempt.
    query->SetOrderBy(QStringLiteral("FINO"));
    query->Open();
    // A title click in another case also throws the database error, and no "cannot be sorted"
    // prompt appears.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, sorter.TitleClick(QStringLiteral("broken")));
    QVERIFY(prompts->Texts().isEmpty());
    QVERIFY(!query->ControlsDisabled());

    // The next good order works again.
    query->SetOrderBy(QStringLiteral("FINO"));
    // After two failures, a good order reopens the query and AfterSort fires for the first time.
    query->Open();
    sorter.SetSortOrder(QStringLiteral("OFFNAME"), false);
    QCOMPARE(afterSort, 1);
    QCOMPARE(QueryFinos(), ReferenceOrder(sorter.SortExpression()));
}

// A new search rewrites the first line and the condition; the order stays,
// and the row limit takes the first rows of the sorted result.
void TestGridSorter::orderSurvivesSearchAndLimitAppliesToSortedRows() {
    TVhCustomGridSorter sorter(nullptr, query.get());
    SetUpSorter(sorter);
    sorter.SetSortOrder(QStringLiteral("DATETIME"), true);

    // A search with one enabled filter, STREET equal to ELM ST, limited to two result rows.
    TFilterList filters;
    filters.SetDataSet(query.get());
    auto* street = new TStringFilter(QStringLiteral("STREET"));
    street->SetFieldString(QStringLiteral("ELM ST"));
    street->SetEnabled(true);
    filters.Add(street);
    filters.SetResultsLimit(2);
    filters.ApplyFilter();

    // Applying the search leaves the sorter's ORDER BY line in place.
    QCOMPARE(query->GetOrderBy(), QStringLiteral("\"DATE\" DESC,TIME DESC,FINO DESC,UNIQUEKEY DESC"));
    // The ELM ST rows are 000002, 000003 and 000005. Sorted by date descending, 000003 and 000005
    // tie on 2024-03-05, TIME 10:00 puts 000005 first, and 000002 comes last; the limit keeps
    // 000005 and 000003.
    QList<TFiRow> elm;
    for (const TFiRow& r : Rows())
        if (r.STREET == u"ELM ST")
            elm << r;
    // More matches than the limit, so the limit really cuts rows.
    QVERIFY(elm.size() > 2);
    QCOMPARE(QueryFinos(), ReferenceOrder(sorter.SortExpression(), elm).mid(0, 2));

    // Sorting again keeps the search's lines.
    const QStringList searched = query->SQL();
    // A click on a new column sorts ascending: HOUSENU 050 puts 000003 first, and the tie on 100
    // between 000002 and 000005 is settled by FINO, keeping 000003 and 000002.
    sorter.TitleClick(QStringLiteral("HOUSENU"));
    const QStringList now = query->SQL();
    QCOMPARE(now.mid(0, 4), searched.mid(0, 4));
    QCOMPARE(QueryFinos(), ReferenceOrder(QStringLiteral("HOUSENU,FINO,UNIQUEKEY"), elm).mid(0, 2));
}

// ---------------------------------------------------------------------------
// Title clicks on a grid

void TestGridSorter::titleClicks_data() {
    // refused counts the clicks in the case that the sorter turns down.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("refused");

    // The first click on a column that is not sorted sorts it ascending, and each further click on
    // it toggles the direction.
    QTest::newRow("first click ascending")
        << QStringList{"OFFNAME"} << "OFFNAME" << false << "OFFNAME,FINO,UNIQUEKEY" << 0;
    QTest::newRow("second click descending") << QStringList{"OFFNAME", "OFFNAME"} << "OFFNAME" << true
                                             << "OFFNAME DESC,FINO DESC,UNIQUEKEY DESC" << 0;
    QTest::newRow("third click ascending again") << QStringList{"OFFNAME", "OFFNAME", "OFFNAME"} << "OFFNAME"
                                                 << false << "OFFNAME,FINO,UNIQUEKEY" << 0;
    // FINO is already sorted ascending by the test's setup, so the first click on it turns it
    // descending.
    QTest::newRow("click on the column sorted at start")
        << QStringList{"FINO"} << "FINO" << true << "FINO DESC,UNIQUEKEY DESC" << 0;
    // After OFFNAME has been clicked twice, a click on another title starts that title ascending.
    QTest::newRow("another title sorts ascending")
        << QStringList{"OFFNAME", "OFFNAME", "STREET"} << "STREET" << false << "STREET,FINO,UNIQUEKEY" << 0;
    // The picture column is calculated, but its definition makes it sortable by title click as
    // well.
    QTest::newRow("picture column by definition")
        << QStringList{"MNINoLinkBMP", "MNINoLinkBMP"} << "MNINoLinkBMP" << true
        << "MNINOLINK DESC,FINO DESC,UNIQUEKEY DESC" << 0;
    // The refused click keeps the previous order and direction, and shows one prompt.
    QTest::newRow("calculated column refused") << QStringList{"OFFNAME", "OFFNAME", "State"} << "OFFNAME"
                                               << true << "OFFNAME DESC,FINO DESC,UNIQUEKEY DESC" << 1;
    // A refused click in between does not break the toggle: the second DATE click still sorts
    // descending.
    QTest::newRow("refused click between two clicks") << QStringList{"DATE", "State", "DATE"} << "DATE"
                                                      << true << "DATE DESC,FINO DESC,UNIQUEKEY DESC" << 1;
}

// Real mouse clicks on the titles of a QTableView over the query: the order,
// the rows in the grid, the arrow on the sorted title, the message for a
// column that cannot be sorted.
void TestGridSorter::titleClicks() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, fieldName);
    QFETCH(bool, descending);
    QFETCH(QString, expression);
    QFETCH(int, refused);

    // A wide window, so that every title's centre lies inside the header viewport; the loop below
    // checks this.
    QTableView grid;
    TVhDataSetModel model(query.get());
    grid.setModel(&model);
    grid.resize(1600, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // The sorter is parented to the grid, which owns it, and finds the query through the grid's
    // model.
    auto* sorter = new TVhGridSorter(&grid, &grid);
    QCOMPARE(sorter->DataSet(), query.get());
    SetUpSorter(*sorter);
    int beforeSort = 0;
    QStringList afterSort;
    sorter->BeforeSort = [&](TVhCustomGridSorter&) { ++beforeSort; };
    sorter->AfterSort = [&](TVhCustomGridSorter& s) { afterSort << s.SortFieldName(); };
    // Starting from FINO ascending; the AfterSort list is cleared so that it records only the
    // clicks.
    sorter->SetSortOrder(QStringLiteral("FINO"), false);
    afterSort.clear();

    QHeaderView* header = grid.horizontalHeader();
    // The titles take clicks, but the view's own sorting is off, so only the sorter reorders rows.
    QVERIFY(header->sectionsClickable());
    QVERIFY(!grid.isSortingEnabled());
    QStringList rowsBefore;
    for (const QString& click : clicks) {
        // The model's column for the field must map back to the same name through the sorter.
        const int column = model.FieldColumn(click);
        QVERIFY2(column >= 0, qPrintable(click));
        QCOMPARE(sorter->ColumnFieldName(column), click);
        // The click lands in the middle of the title section.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QVERIFY2(at.x() > 0 && at.x() < header->viewport()->width(), qPrintable(click));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    // BeforeSort fires for every click, refused ones included; AfterSort fires only for the
    // accepted ones.
    QCOMPARE(beforeSort, clicks.size());
    QCOMPARE(afterSort.size(), clicks.size() - refused);
    QCOMPARE(sorter->SortFieldName(), fieldName);
    QCOMPARE(sorter->SortDescending(), descending);
    QCOMPARE(query->GetOrderBy(), expression);

    // One information prompt with only an OK button for each refused click.
    QStringList expectedTexts;
    for (int i = 0; i < refused; ++i)
        expectedTexts << QStringLiteral("This column cannot be sorted.");
    QCOMPARE(prompts->Texts(), expectedTexts);
    for (const TScriptedPrompts::Record& r : prompts->Records()) {
        QCOMPARE(r.type, TMsgDlgType::mtInformation);
        QCOMPARE(r.buttons, TMsgDlgButtons(mbOK));
    }

    // The grid shows the rows in the server's order.
    const int finoColumn = model.FieldColumn(QStringLiteral("FINO"));
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << model.index(row, finoColumn).data().toString();
    // The expression ends in FINO, which makes every row unique, so the full reference order must
    // match exactly.
    QCOMPARE(shown, ReferenceOrder(expression));

    // The arrow sits on the title of the sorted field, in its direction.
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), model.FieldColumn(fieldName));
    QCOMPARE(header->sortIndicatorOrder(), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Orders set from outside the grid (the Sort menu) move the arrow as well;
// a name that no column shows leaves every title without one.
void TestGridSorter::sortArrowFollowsTheOrder() {
    // The grid is never shown; the arrow is checked on the header alone.
    QTableView grid;
    TVhDataSetModel model(query.get());
    grid.setModel(&model);
    TVhGridSorter sorter(&grid, &grid);
    SetUpSorter(sorter);
    QHeaderView* header = grid.horizontalHeader();
    // -1 means no title shows an arrow before any sort.
    QCOMPARE(header->sortIndicatorSection(), -1);

    sorter.SetSortOrder(QStringLiteral("offname"), true);
    QCOMPARE(header->sortIndicatorSection(), model.FieldColumn(QStringLiteral("OFFNAME")));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // No column is named DATETIME, so every title loses its arrow.
    sorter.SetSortOrder(QStringLiteral("DATETIME"), false);
    QCOMPARE(header->sortIndicatorSection(), -1);

    // The calculated Location column is shown in the grid, so its title gets the arrow.
    sorter.SetSortOrder(QStringLiteral("Location"), false);
    QCOMPARE(header->sortIndicatorSection(), model.FieldColumn(QStringLiteral("Location")));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // Closing and opening the query rebuilds the columns; the arrow stays on its field.
    query->Close();
    // Closing the query leaves the header with no sections.
    QCOMPARE(header->count(), 0);
    query->Open();
    QCOMPARE(header->sortIndicatorSection(), model.FieldColumn(QStringLiteral("Location")));

    // A statement that shows the columns in another order: the arrow moves with its field.
    sorter.SetSortOrder(QStringLiteral("STREET"), true);
    const int before = model.FieldColumn(QStringLiteral("STREET"));
    QCOMPARE(header->sortIndicatorSection(), before);
    // Only the SELECT line changes; the ORDER BY line the sorter wrote stays in the statement.
    QStringList lines = query->SQL();
    lines[0] =
        QStringLiteral("SELECT STREET, FINO, [DATE], TIME, OFFNAME, REASON, HOUSENU, MNINOLINK, UNIQUEKEY");
    query->SetSQL(lines);
    query->Open();
    // STREET moves to another column, and the arrow follows it with the same direction.
    QVERIFY(model.FieldColumn(QStringLiteral("STREET")) != before);
    QCOMPARE(header->sortIndicatorSection(), model.FieldColumn(QStringLiteral("STREET")));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // A grid without a data-set model has nothing to sort.
    QTableView bare;
    // A view with no model gives the sorter no query, so no column has a field name and any sort
    // is refused.
    TVhGridSorter none(&bare, &bare);
    QVERIFY(none.DataSet() == nullptr);
    QVERIFY(none.ColumnFieldName(0).isEmpty());
    QVERIFY_THROWS_EXCEPTION(EGridSorterError, none.SetSortOrder(QStringLiteral("FINO"), false));
}

void TestGridSorter::titleImages() {
    TVhCustomGridSorter sorter(nullptr, query.get());
    SetUpSorter(sorter);
    // Before any sort, no name gets an image, and neither does an empty name.
    QCOMPARE(sorter.TitleImage(QStringLiteral("FINO")), TVhTitleImage::None); // nothing sorted yet
    QCOMPARE(sorter.TitleImage(QString()), TVhTitleImage::None);
    sorter.SetSortOrder(QStringLiteral("MNINoLinkBMP"), false);
    // The sorted name matches in any letter case.
    QCOMPARE(sorter.TitleImage(QStringLiteral("mninolinkbmp")), TVhTitleImage::SortAscending);
    // Only the name that was sorted gets the image, not the field its definition orders by.
    QCOMPARE(sorter.TitleImage(QStringLiteral("MNINOLINK")), TVhTitleImage::None);
    QCOMPARE(sorter.TitleImage(QStringLiteral("MNINoLinkBMP"), true), TVhTitleImage::None); // group header
    // Clicking the sorted title, in other case, toggles it to descending.
    sorter.TitleClick(QStringLiteral("MNINOLINKBMP"));
    QVERIFY(sorter.SortDescending());
    QCOMPARE(sorter.TitleImage(QStringLiteral("MNINoLinkBMP")), TVhTitleImage::SortDescending);
}

// Runs the test object with a QApplication, which the table views need.
QTEST_MAIN(TestGridSorter)
#include "tst_gridsorter.moc"
