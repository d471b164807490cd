// Search filters against a real database: ApplyFilter on a query over a small
// table, where every hostile value of the corpus, through each kind of string
// condition, must select exactly the rows that a reference predicate computed
// here selects; date ranges, the row limit and the empty data set likewise;
// errors leave the query's statement as it was.  Runs on SQLite and on
// PostgreSQL.

#include "core/utDateFormat.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "logic/search/utFilter.h"
#include "support/tsBackend.h"
#include "support/tsFilterCorpus.h"

#include <QRegularExpression>
#include <QtTest>
#include <optional>

namespace {

// Checks TFilterList conditions against a real table. initTestCase fills FILTERTEST from the
// hostile corpus plus fixed values and keeps the same data in rows as TRow mirrors, where an empty
// optional stands for SQL NULL. Each test builds a filter list, and Run applies it to the shared
// query, whose statement always starts from Lines. Run then reads back the IDs in ID order. Most
// tests compare those IDs with the rows a C++ predicate picks from the mirror, while the error
// tests check that a refused filter leaves the open query's statement and rows as they were.
struct TRow {
    int Id = 0;
    std::optional<QString> Val;
    std::optional<QDate> Day;
};

// Joins the IDs with commas for failure messages; an empty list gives an empty string.
QString Ids(const QList<int>& ids) {
    QStringList out;
    for (int i : ids)
        out << QString::number(i);
    return out.join(QLatin1Char(','));
}

} // namespace

class TestFilterDb : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void stringConditionsSelectTheReferenceRows_data();
    void stringConditionsSelectTheReferenceRows();
    void dateRangesSelectTheReferenceRows_data();
    void dateRangesSelectTheReferenceRows();
    void rowLimit();
    void emptyDataSet();
    void errorsLeaveTheStatement();
    void brokenTextStaysInItsLiteral_data();
    void brokenTextStaysInItsLiteral();
    void brokenTextIsRefusedBeforeAnySql_data();
    void brokenTextIsRefusedBeforeAnySql();

private:
    // Owns the test databases; released last in cleanupTestCase, after everything that connects to
    // them.
    std::unique_ptr<TTestDatabases> dbs;
    // Direct connection used to create and fill the table and to run independent checks, apart
    // from the query under test.
    std::unique_ptr<TVhConnection> fi;
    std::unique_ptr<TVhSQLDatabase> db;
    std::unique_ptr<TVhMSQuery> query;
    QList<TRow> rows;
    const QStringList Lines{QStringLiteral("SELECT ID"), QStringLiteral("FROM FILTERTEST"),
                            QStringLiteral("WHERE"), QStringLiteral("1 = 2"), QStringLiteral("ORDER BY ID")};

    // ApplyFilter on the list query; the IDs of its rows, in ID order.
    QList<int> Run(TFilterList& list);
    QList<int> QueryIds();
    // SQLite's LIKE ignores ASCII case by default while PostgreSQL's is case-sensitive, so the
    // reference predicates fold case only on SQLite.
    bool CaseInsensitiveLike() const { return dbs->Backend() == TVhBackend::SQLite; }
};

void TestFilterDb::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    // Fixes the short date format before any date filter value is built, so the test does not
    // depend on the machine's settings.
    SetShortDateFormat(QStringLiteral("M/d/yyyy"));
    dbs = std::make_unique<TTestDatabases>(QStringList{QStringLiteral("FI")});
    fi = dbs->Connect(QStringLiteral("FI"));
    fi->ExecNative(QStringLiteral("CREATE TABLE FILTERTEST (ID INTEGER, VAL VARCHAR(200), D TIMESTAMP)"));

    QStringList values = HostileFilterValues();
    values << QStringLiteral("ABC") << QStringLiteral("abc") << QStringLiteral("ABCD")
           << QStringLiteral("XABC") << QStringLiteral("o'brien") << QStringLiteral("O'Brien Jr")
           << QStringLiteral("AxB") << QStringLiteral("A%B") << QStringLiteral("1000")
           << QStringLiteral("100") << QStringLiteral("a\\\\") << QStringLiteral("x") << QStringLiteral("xy")
           << QStringLiteral("a\\b") << QStringLiteral("[a-z]x") << QStringLiteral("b") << QStringLiteral("");
    const QDate first(2020, 1, 1);
    int id = 0;
    // IDs start at 1 and follow the value order. Every seventh row gets a NULL date; the others
    // fall within the first 45 days of 2020, e.g. ID 8 is Jan 9 and ID 45 is Jan 1.
    for (const QString& v : values) {
        TRow r;
        r.Id = ++id;
        r.Val = v;
        if (id % 7 != 0)
            r.Day = first.addDays(id % 45);
        rows << r;
    }
    // One last row with both VAL and D NULL; it is the only NULL VAL, which the count check below
    // confirms.
    TRow nullRow;
    nullRow.Id = ++id;
    rows << nullRow;

    // Values are bound as parameters, and NULLs as typed null QVariants, so hostile text reaches
    // the table unchanged.
    fi->BeginTransaction();
    for (const TRow& r : rows) {
        fi->Exec(
            QStringLiteral("INSERT INTO FILTERTEST (ID, VAL, D) VALUES (:ID, :VAL, :D)"),
            {{QStringLiteral("ID"), r.Id},
             {QStringLiteral("VAL"), r.Val ? QVariant(*r.Val) : QVariant(QMetaType::fromType<QString>())},
             {QStringLiteral("D"), r.Day ? QVariant(*r.Day) : QVariant(QMetaType::fromType<QDate>())}});
    }
    fi->Commit();
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FILTERTEST")).toInt(), rows.size());
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FILTERTEST WHERE VAL IS NULL")).toInt(), 1);

    // The component the filter's query uses: a separate database object opened from the same
    // connection string, not the setup connection.
    db = std::make_unique<TVhSQLDatabase>();
    db->setObjectName(QStringLiteral("dbFI"));
    db->SetConnectString(dbs->ConnectionString(QStringLiteral("FI")));
    query = std::make_unique<TVhMSQuery>();
    query->setObjectName(QStringLiteral("qryFilterTest"));
    query->SetConnection(db.get());
}

void TestFilterDb::cleanupTestCase() {
    query.reset();
    db.reset();
    fi.reset();
    dbs.reset();
}

QList<int> TestFilterDb::QueryIds() {
    QList<int> ids;
    for (query->First(); !query->Eof(); query->Next())
        ids << query->FieldByName(QStringLiteral("ID")).AsInteger();
    return ids;
}

QList<int> TestFilterDb::Run(TFilterList& list) {
    // Resetting the statement on each call keeps one run's condition out of the next.
    query->SetSQL(Lines);
    list.SetDataSet(query.get());
    list.ApplyFilter();
    if (!query->Active())
        qFatal("ApplyFilter left the query closed");
    // The statement keeps the condition and the limit in the program's form.
    const QStringList sql = query->SQL();
    // The condition line must equal the list's FilterStr for this back end's dialect.
    if (sql.at(3) != list.FilterStr(db->Connection().Dialect()))
        qFatal("the condition line is not the list's condition");
    return QueryIds();
}

void TestFilterDb::stringConditionsSelectTheReferenceRows_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("value");
    const QStringList values =
        HostileFilterValues() + QStringList{QStringLiteral("ABC"), QStringLiteral("a\\"),
                                            QStringLiteral("O'Brien"), QStringLiteral("A_B")};
    // Every hostile value goes through each of the five modes, one data row per pair.
    for (const char* mode : {"prefix", "exact", "contains", "list", "prefix or null"})
        for (int i = 0; i < values.size(); ++i)
            QTest::addRow("%s %d", mode, i) << QString::fromLatin1(mode) << values[i];
}

void TestFilterDb::stringConditionsSelectTheReferenceRows() {
    QFETCH(QString, mode);
    QFETCH(QString, value);
    TFilterList list;
    // A limit of 0 returns every matching row; emptyDataSet and rowLimit rely on that.
    list.SetResultsLimit(0);
    auto* f = new TStringFilter(QStringLiteral("VAL"));
    f->SetEnabled(true);
    list.Add(f);
    std::function<bool(const TRow&)> expected;
    const bool ci = CaseInsensitiveLike();
    if (mode == QLatin1String("prefix")) {
        f->SetExactMatch(false);
        f->SetFieldString(value);
        // The reference reads the value as a LIKE pattern with a trailing %, so wildcards inside
        // the value count as wildcards here too.
        expected = [&](const TRow& r) { return r.Val && LikeMatches(*r.Val, value + QLatin1Char('%'), ci); };
    } else if (mode == QLatin1String("prefix or null")) {
        f->SetExactMatch(false);
        f->SetNullOption(fnoIsNull_Or);
        f->SetFieldString(value);
        // Rows with NULL VAL also match; in this table that is only the last row.
        expected = [&](const TRow& r) { return !r.Val || LikeMatches(*r.Val, value + QLatin1Char('%'), ci); };
    } else if (mode == QLatin1String("exact")) {
        // No match mode is set here, so this relies on the filter's default being exact; the
        // reference uses plain, case-sensitive equality.
        f->SetFieldString(value);
        expected = [&](const TRow& r) { return r.Val && *r.Val == value; };
    } else if (mode == QLatin1String("contains")) {
        // The mask puts % on both sides of the value, giving a contains match.
        f->SetFormatMask(QStringLiteral("%[VALUE]%"));
        f->SetFieldString(value);
        expected = [&](const TRow& r) {
            return r.Val && LikeMatches(*r.Val, QLatin1Char('%') + value + QLatin1Char('%'), ci);
        };
    } else {
        f->SetMultipleValues(true);
        // In list mode the field string is SQL list text, so the value is quoted by the dialect's
        // own function and 'ABC' is added as a second item.
        f->SetFieldString(fi->Dialect().QuoteLiteral(value) + QStringLiteral(", 'ABC'"));
        expected = [&](const TRow& r) {
            return r.Val && (*r.Val == value || *r.Val == QLatin1String("ABC"));
        };
    }
    QList<int> reference;
    for (const TRow& r : rows)
        if (expected(r))
            reference << r.Id;
    const QList<int> actual = Run(list);
    QVERIFY2(actual == reference, qPrintable(QStringLiteral("condition %1: got %2, expected %3")
                                                 .arg(list.FilterStr(fi->Dialect()))
                                                 .arg(Ids(actual), Ids(reference))));
    // The table is still there and whole: no value ran as a statement.
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FILTERTEST")).toInt(), rows.size());
}

void TestFilterDb::dateRangesSelectTheReferenceRows_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("orNull");
    QTest::newRow("range") << QDate(2020, 1, 10) << QDate(2020, 1, 20) << false;
    QTest::newRow("one day") << QDate(2020, 1, 12) << QDate(2020, 1, 12) << false;
    // No start date: the reference falls back to 1899-12-30 as its lower bound, so this case
    // selects Jan 1–5, e.g. IDs 1–4 and 45–49.
    QTest::newRow("only to") << QDate() << QDate(2020, 1, 5) << false;
    QTest::newRow("range or null") << QDate(2020, 1, 10) << QDate(2020, 1, 20) << true;
    // The latest day in the table is Feb 14 2020, so this range selects only an empty list.
    QTest::newRow("nothing in range") << QDate(2021, 1, 1) << QDate(2021, 12, 31) << false;
}

void TestFilterDb::dateRangesSelectTheReferenceRows() {
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, orNull);
    TFilterList list;
    list.SetResultsLimit(0);
    auto* f = new TDateRangeFilter(QStringLiteral("D"), TDateRange{});
    f->SetEnabled(true);
    if (orNull)
        f->SetNullOption(fnoIsNull_Or);
    f->SetFieldDateRange({DateToFilterValue(from), DateToFilterValue(to)});
    list.Add(f);
    const QDate start = from.isValid() ? from : QDate(1899, 12, 30);
    QList<int> reference;
    for (const TRow& r : rows)
        if ((r.Day && *r.Day >= start && *r.Day <= to) || (orNull && !r.Day))
            reference << r.Id;
    QCOMPARE(Run(list), reference);
}

void TestFilterDb::rowLimit() {
    TFilterList list;
    auto* f = new TStringFilter(QStringLiteral("VAL"));
    f->SetExactMatch(false);
    f->SetFieldString(QStringLiteral("A"));
    f->SetEnabled(true);
    list.Add(f);
    list.SetResultsLimit(0);
    const QList<int> all = Run(list);
    QVERIFY(all.size() > 3);
    list.SetResultsLimit(3);
    // The limit keeps the first rows in ID order, not some other subset.
    QCOMPARE(Run(list), all.mid(0, 3));
}

void TestFilterDb::emptyDataSet() {
    TFilterList list;
    list.SetDataSet(query.get());
    const QStringList top{QStringLiteral("SELECT TOP 5 ID"), QStringLiteral("FROM FILTERTEST"),
                          QStringLiteral("WHERE"), QStringLiteral("1 = 1"), QStringLiteral("ORDER BY ID")};
    query->SetSQL(top);
    list.SetResultsLimit(0);
    // The statement's first line holds TOP, which the back ends here may not accept, so this
    // passes only if the query runs with the rewritten condition and not as written.
    list.OpenEmptyDataSet();
    QVERIFY(query->Active());
    QCOMPARE(query->RecordCount(), 0);
    QCOMPARE(query->SQL().at(0), QStringLiteral("SELECT TOP 5 ID")); // the first line is not touched
    QCOMPARE(query->SQL().at(3), QStringLiteral("1 = 2"));
    // A list without conditions selects every row.
    QCOMPARE(Run(list).size(), rows.size());
    QCOMPARE(query->SQL().at(3), QStringLiteral("1 = 1"));
}

void TestFilterDb::errorsLeaveTheStatement() {
    TFilterList list;
    // A list with no data set throws instead of doing nothing.
    QVERIFY_THROWS_EXCEPTION(Exception, list.ApplyFilter()); // no query
    TVhMSQuery loose;
    loose.SetSQL(Lines);
    list.SetDataSet(&loose);
    // The query has no database component, so opening it fails.
    QVERIFY_THROWS_EXCEPTION(Exception, list.OpenEmptyDataSet()); // no connection

    // A value the filter refuses: the open query keeps its statement and rows.
    auto* f = new TStringFilter(QStringLiteral("ID"));
    // Unquoted, the value is inserted as bare SQL against the integer column; this is what makes
    // "3 OR 1=1" dangerous and why it must be refused.
    f->SetUseQuotes(false);
    f->SetEnabled(true);
    list.Add(f);
    f->SetFieldString(QStringLiteral("3"));
    QCOMPARE(Run(list), QList<int>{3});
    const QStringList before = query->SQL();
    f->SetFieldString(QStringLiteral("3 OR 1=1"));
    // The refusal comes as an EConvertError before the statement is touched, so the earlier result
    // {3} is still readable.
    QVERIFY_THROWS_EXCEPTION(EConvertError, list.ApplyFilter());
    QCOMPARE(query->SQL(), before);
    QVERIFY(query->Active());
    QCOMPARE(QueryIds(), QList<int>{3});

    // A statement without a WHERE line is refused as it is.
    const QStringList noWhere{QStringLiteral("SELECT ID"), QStringLiteral("FROM FILTERTEST")};
    query->SetSQL(noWhere);
    f->SetFieldString(QStringLiteral("4"));
    // Without a WHERE line there is no condition slot, so ApplyFilter throws and the statement is
    // not rewritten.
    QVERIFY_THROWS_EXCEPTION(Exception, list.ApplyFilter());
    QCOMPARE(query->SQL(), noWhere);
}

// Text with a lone surrogate or NUL, quoted by the dialect's one quoting
// function, stays inside its literal on the back end: the statement after it
// is not run, no row matches it, and read back it is the value with U+FFFD
// for each lone surrogate.  (SQLite joins a lone surrogate with the code unit
// after it, the closing quote, when the literal keeps it.)
void TestFilterDb::brokenTextStaysInItsLiteral_data() {
    QTest::addColumn<QString>("value");
    const QStringList values = BrokenTextValues();
    for (int i = 0; i < values.size(); ++i)
        if (!values[i].contains(QChar(0))) // NUL ends a statement's text on the way to PostgreSQL
            QTest::addRow("%d", i) << values[i];
}

void TestFilterDb::brokenTextStaysInItsLiteral() {
    QFETCH(QString, value);
    // The literal is made directly by the dialect, without a filter, so this checks the quoting
    // function alone.
    const QString literal = fi->Dialect().QuoteLiteral(value);
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FILTERTEST WHERE VAL = ") + literal +
                            QStringLiteral(" OR VAL LIKE ") + literal)
                 .toInt(),
             0);
    // Comparing with WithoutLoneSurrogates shows the text came back whole inside its literal,
    // apart from each lone surrogate replaced by U+FFFD.
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT ") + literal).toString(), WithoutLoneSurrogates(value));
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FILTERTEST")).toInt(), rows.size());
}

// A filter refuses broken text with a message that names the criterion,
// before any statement is made: the open query keeps its statement and rows.
void TestFilterDb::brokenTextIsRefusedBeforeAnySql_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("value");
    const QStringList values = BrokenTextValues();
    for (const char* mode : {"prefix", "exact", "contains"})
        for (int i = 0; i < values.size(); ++i)
            QTest::addRow("%s %d", mode, i) << QString::fromLatin1(mode) << values[i];
}

void TestFilterDb::brokenTextIsRefusedBeforeAnySql() {
    QFETCH(QString, mode);
    QFETCH(QString, value);
    TFilterList list;
    list.SetResultsLimit(0);
    auto* f = new TStringFilter(QStringLiteral("VAL"));
    f->SetFieldTitle(QStringLiteral("Value"));
    f->SetEnabled(true);
    list.Add(f);
    // A valid prefix search first opens the query with known rows and a known statement to compare
    // against after the refusal.
    f->SetFieldString(QStringLiteral("A"));
    f->SetExactMatch(false);
    const QList<int> before = Run(list);
    const QStringList sql = query->SQL();
    if (mode == QLatin1String("exact"))
        f->SetExactMatch(true);
    else if (mode == QLatin1String("contains"))
        f->SetFormatMask(QStringLiteral("%[VALUE]%"));
    f->SetFieldString(value);
    try {
        list.ApplyFilter();
        // Reaching this line means the broken value was accepted; the message shows the condition
        // that was built.
        QFAIL(qPrintable(QStringLiteral("searched with %1").arg(query->SQL().at(3))));
    } catch (const EConvertError& e) {
        // The message starts with the criterion's title, "Value", and names NUL separately from
        // other broken characters.
        QVERIFY2(e.Message().startsWith(QStringLiteral("The criterion \"Value\" holds ")),
                 qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(value.contains(QChar(0)) ? QStringLiteral("NUL character")
                                                               : QStringLiteral("broken character")),
                 qPrintable(e.Message()));
    }
    // The refused value left the statement, the open state and the rows unchanged.
    QCOMPARE(query->SQL(), sql);
    QVERIFY(query->Active());
    QCOMPARE(QueryIds(), before);
}

// Runs the tests with a core application only; no GUI is created.
QTEST_GUILESS_MAIN(TestFilterDb)
#include "tst_filterdb.moc"
