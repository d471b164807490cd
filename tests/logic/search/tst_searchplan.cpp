// The search planner (utSearchPlan.h) on a real FI table with statistics:
// which index a search reads its table by, and that it returns the rows, in
// the order, of the statement as the back end plans it itself, while the
// statement text stays as it was.  Runs on SQLite (whose planner sorts every
// match of a frequent criterion; the search names the index to walk) and on
// PostgreSQL (whose planner weighs the limit: no index is ever named).  Also
// the index hint in the statement text and its translation.

#include "core/utDateFormat.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "db/VhSchema.h"
#include "db/VhSqlText.h"
#include "logic/search/utFilter.h"
#include "logic/search/utSearchPlan.h"
#include "support/tsBackend.h"
#include "support/tsFIRows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <functional>

namespace {

// Fills a real FI table with 3000 generated reports whose criteria occur at known rates, runs
// ANALYZE so the back end has statistics, and then drives a TFilterList over a TVhMSQuery bound to
// that table. initTestCase must run first, because it builds the rows, their in-memory copies in
// rows, and the query every slot reuses. The data-driven slot checks three things: the index the
// planner names, the statement text the query holds, and the returned keys. It compares them with
// the back end's own plan of the statement without a hint and with a reference filter run over
// rows. The other slots check kept statistics counts, the case with no limit, ORDER BY parsing,
// hint insertion and the translation of hints for each dialect.
constexpr int Reports = 3000;
// Row limit given to the filter lists; a frequent criterion far exceeds it, e.g. reason 007
// matches 1800 of the 3000 reports, while reason 008 matches only 30.
constexpr int Limit = 50;

// In-memory copy of one inserted report, used as the reference the query's keys are checked
// against; Key holds the UNIQUEKEY that Insert returned.
struct TPlanRow {
    QString Key;
    QString Fino;
    QDate Date;
    QString Reason;
    QString Officer;
    QString Street;
};

} // namespace

// All slots share one FI database, direct connection, grid query and reference rows, set up once
// in initTestCase; each slot sets the query's statement and its filters anew.
class TestSearchPlan : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void choosesThePlanThatStopsAtTheLimit_data();
    void choosesThePlanThatStopsAtTheLimit();
    void withoutStatisticsNothingIsChosen();
    void countsAreKeptUntilCleared();
    void noLimitNoChoice();

    void orderByFirstColumn_data();
    void orderByFirstColumn();
    void indexHintInTheStatement_data();
    void indexHintInTheStatement();
    void indexHintTranslated();

private:
    // fi is the direct connection used for setup, reference statements and plans, while db and
    // query are the data-set path the filter list drives.
    std::unique_ptr<TTestDatabases> dbs;
    std::unique_ptr<TVhConnection> fi;
    std::unique_ptr<TVhSQLDatabase> db;
    std::unique_ptr<TVhMSQuery> query;
    // Kept in insertion order, which is also FINO order because the numbers run with the loop
    // counter.
    QList<TPlanRow> rows;

    // True only where the dialect takes index hints, which indexHintTranslated shows for SQLite
    // alone; elsewhere the planner is expected to name no index.
    bool TakesHints() const { return fi->Dialect().TakesIndexHints(); }
    // WHERE 1 = 2 on its own matches nothing, so every row the slots see comes from the statement
    // as the filter list rewrites it; only the ORDER BY line varies.
    QStringList Lines(const QString& orderBy) const {
        return {QStringLiteral("SELECT FINO, \"DATE\", REASON, OFFPERNO, STREET, UNIQUEKEY"),
                QStringLiteral("FROM FI"), QStringLiteral("WHERE"), QStringLiteral("1 = 2"),
                QStringLiteral("ORDER BY ") + orderBy};
    }
    // The keys of a statement's rows, in the order the back end returns them.
    QStringList Keys(const QString& programSql);
    // Walks the data set from First to Eof, so the keys are those the grid query shows after the
    // list applied its filter and any hint.
    QStringList QueryKeys();
    // SQLite's plan of a statement, one line per step.
    QString PlanText(const QString& programSql);
};

void TestSearchPlan::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    // The date format is fixed before any date filter is built, so date texts do not follow the
    // machine's settings.
    SetShortDateFormat(QStringLiteral("M/d/yyyy"));
    dbs = std::make_unique<TTestDatabases>(QStringList{QStringLiteral("FI")});
    fi = dbs->Connect(QStringLiteral("FI"));
    TVhSchema::Instance().CreateOrUpgrade(*fi, QStringLiteral("FI"));

    // Reason 007 on 60 % of the reports, 008 on 1 %; officer 12 on 40 %;
    // MAIN ST on a third; the dates run with the numbers, ten a day.
    TFIRows fiRows(*fi);
    // One transaction for all inserts, committed before ANALYZE so the statistics cover every row.
    fi->BeginTransaction();
    for (int i = 0; i < Reports; ++i) {
        TPlanRow r;
        // The number is padded to six digits, e.g. i = 0 gives DPD24FIR000001, so FINO order
        // equals the order of i.
        r.Fino = QStringLiteral("DPD24FIR%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        // Ten reports a day: Jan 1 plus 60 days is Mar 1, so March holds i = 600 to 909, 310
        // reports.
        r.Date = QDate(2024, 1, 1).addDays(i / 10);
        // 60 of every 100 get 007, exactly i % 100 == 60 gives 008 (30 reports in all), the rest
        // 001.
        r.Reason = i % 100 < 60    ? QStringLiteral("007")
                   : i % 100 == 60 ? QStringLiteral("008")
                                   : QStringLiteral("001");
        // i % 5 < 2 gives officer 12 on 1200 reports; the others get O plus i % 97, so O5 needs
        // both i % 97 == 5 and i % 5 >= 2, a rare officer.
        r.Officer = i % 5 < 2 ? QStringLiteral("12") : QStringLiteral("O%1").arg(i % 97);
        // MAIN ST on every third report, 1000 in all; the rest get ELM ST plus i % 41, a value
        // from 0 to 40, so the prefix ELM ST 7 matches only suffix 7.
        r.Street = i % 3 == 0 ? QStringLiteral("MAIN ST") : QStringLiteral("ELM ST %1").arg(i % 41);
        // Every report gets house number "  12" with leading spaces, so the trimmed expression
        // criterion matches all 3000.
        r.Key = fiRows.Report(r.Fino)
                    .Set({{QStringLiteral("DATE"), QDateTime(r.Date, QTime(0, 0))},
                          {QStringLiteral("REASON"), r.Reason},
                          {QStringLiteral("OFFPERNO"), r.Officer},
                          {QStringLiteral("STREET"), r.Street},
                          {QStringLiteral("HOUSENU"), QStringLiteral("  12")}})
                    .Insert();
        rows << r;
    }
    fi->Commit();
    // Gives the planner statistics; withoutStatisticsNothingIsChosen shows that without them no
    // index is named.
    fi->ExecNative(QStringLiteral("ANALYZE"));

    // Connected through the connection string rather than through fi, after the data is committed,
    // so the query reads it over its own path.
    db = std::make_unique<TVhSQLDatabase>();
    db->setObjectName(QStringLiteral("dbFI"));
    db->SetConnectString(dbs->ConnectionString(QStringLiteral("FI")));
    query = std::make_unique<TVhMSQuery>();
    query->setObjectName(QStringLiteral("dsFIMainGrid"));
    query->SetConnection(db.get());
}

// Released in reverse order of creation: the query before its database component, the connection
// before the databases it points at.
void TestSearchPlan::cleanupTestCase() {
    query.reset();
    db.reset();
    fi.reset();
    dbs.reset();
}

QStringList TestSearchPlan::Keys(const QString& programSql) {
    QStringList keys;
    // Runs through fi rather than the grid query, so the order is whatever the back end produces
    // for exactly this text.
    QSqlQuery q = fi->Exec(programSql);
    while (q.next())
        keys << q.value(QStringLiteral("UNIQUEKEY")).toString();
    return keys;
}

QStringList TestSearchPlan::QueryKeys() {
    QStringList keys;
    for (query->First(); !query->Eof(); query->Next())
        keys << query->FieldByName(QStringLiteral("UNIQUEKEY")).AsString();
    return keys;
}

QString TestSearchPlan::PlanText(const QString& programSql) {
    QSqlQuery q(fi->Database());
    // The program SQL is translated before EXPLAIN QUERY PLAN is prefixed, so a hint becomes
    // SQLite's INDEXED BY; on an error its message is returned and shows up in the failure text of
    // the checks.
    if (!q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + fi->Dialect().Translate(programSql, "FI").text))
        return q.lastError().text();
    QStringList lines;
    while (q.next())
        lines << q.value(3).toString();
    return lines.join(QLatin1Char('\n'));
}

// clang-format off
void TestSearchPlan::choosesThePlanThatStopsAtTheLimit_data() {
    QTest::addColumn<QStringList>("criteria"); // field=value (code) or field~value (prefix)
    QTest::addColumn<QString>("orderBy");
    QTest::addColumn<QString>("walk");         // the index SQLite walks, or empty
    // Frequent criteria under a FINO order expect UX_FI_FINO on SQLite; rare ones expect the back
    // end's own plan.
    QTest::newRow("frequent reason") << QStringList{"REASON=007"} << "FINO,\"Date\"" << "UX_FI_FINO";
    QTest::newRow("rare reason") << QStringList{"REASON=008"} << "FINO,\"Date\"" << "";
    QTest::newRow("frequent officer") << QStringList{"OFFPERNO=12"} << "FINO,\"Date\"" << "UX_FI_FINO";
    QTest::newRow("rare officer") << QStringList{"OFFPERNO=O5"} << "FINO,\"Date\"" << "";
    QTest::newRow("frequent street prefix") << QStringList{"STREET~MAI"} << "FINO,\"Date\"" << "UX_FI_FINO";
    QTest::newRow("rare street prefix") << QStringList{"STREET~ELM ST 7"} << "FINO,\"Date\"" << "";
    // Every row matches here, yet no index is expected; an expression criterion, a prefix on the
    // order's own column and a date range that runs with the numbers also expect none.
    QTest::newRow("house number: an expression") << QStringList{"LTRIM(RTRIM(HOUSENU))~12"} << "FINO,\"Date\"" << "";
    QTest::newRow("number prefix: the order's own column") << QStringList{"FINO~DPD24FIR00"} << "FINO,\"Date\"" << "";
    QTest::newRow("date range: runs with the numbers") << QStringList{"DATE"} << "FINO,\"Date\"" << "";
    QTest::newRow("two frequent criteria") << QStringList{"REASON=007", "STREET~MAIN"} << "FINO,\"Date\"" << "UX_FI_FINO";
    QTest::newRow("frequent and rare") << QStringList{"REASON=007", "OFFPERNO=O5"} << "FINO,\"Date\"" << "";
    // Orders led by another column expect that column's index, e.g. [DATE] DESC walks IX_FI_DATE;
    // an expression order expects none.
    QTest::newRow("ordered by street") << QStringList{"REASON=007"} << "STREET, FINO" << "IX_FI_STREET";
    QTest::newRow("newest first") << QStringList{"OFFPERNO=12"} << "[DATE] DESC, FINO" << "IX_FI_DATE";
    QTest::newRow("ordered by an expression") << QStringList{"REASON=007"} << "UPPER(STREET), FINO" << "";
    QTest::newRow("no criteria") << QStringList{} << "FINO,\"Date\"" << "";
}
// clang-format on

void TestSearchPlan::choosesThePlanThatStopsAtTheLimit() {
    QFETCH(QStringList, criteria);
    QFETCH(QString, orderBy);
    QFETCH(QString, walk);
    TFilterList list;
    list.SetResultsLimit(Limit);
    // pass is the reference filter, grown one criterion at a time by wrapping the previous lambda,
    // so every criterion must hold, as in the list.
    std::function<bool(const TPlanRow&)> pass = [](const TPlanRow&) { return true; };
    for (const QString& c : criteria) {
        // DATE stands for a March 2024 range, 310 reports, more than the limit.
        if (c == QLatin1String("DATE")) {
            auto* f = new TDateRangeFilter(QStringLiteral("DATE"), TDateRange{});
            f->SetFieldDateRange(
                {DateToFilterValue(QDate(2024, 3, 1)), DateToFilterValue(QDate(2024, 3, 31))});
            f->SetEnabled(true);
            list.Add(f);
            pass = [pass](const TPlanRow& r) {
                return pass(r) && r.Date >= QDate(2024, 3, 1) && r.Date <= QDate(2024, 3, 31);
            };
            continue;
        }
        // A ~ marks a prefix match and = an exact one; the field is the text before the first
        // separator and the value is everything after it, e.g. STREET~ELM ST 7 gives STREET and
        // ELM ST 7.
        const bool prefix = c.contains(QLatin1Char('~'));
        const QString field = c.section(prefix ? QLatin1Char('~') : QLatin1Char('='), 0, 0);
        const QString value = c.section(prefix ? QLatin1Char('~') : QLatin1Char('='), 1);
        auto* f = new TStringFilter(field);
        f->SetExactMatch(!prefix);
        f->SetFieldString(value);
        f->SetEnabled(true);
        list.Add(f);
        pass = [pass, field, value, prefix](const TPlanRow& r) {
            // Any field other than the four columns is the house number expression, whose trimmed
            // value is 12 on every report.
            const QString v = field == QLatin1String("REASON")     ? r.Reason
                              : field == QLatin1String("OFFPERNO") ? r.Officer
                              : field == QLatin1String("STREET")   ? r.Street
                              : field == QLatin1String("FINO")     ? r.Fino
                                                                   : QStringLiteral("12");
            return pass(r) && (prefix ? v.startsWith(value) : v == value);
        };
    }
    // The data set and its base statement must be in place before ApplyFilter, which rewrites that
    // statement and chooses the plan.
    list.SetDataSet(query.get());
    query->SetSQL(Lines(orderBy));
    list.ApplyFilter();

    // The statement text is the list's, without a hint.
    const QStringList expectedLines = list.ApplyFilterToSql(Lines(orderBy), fi->Dialect());
    QCOMPARE(query->SQL(), expectedLines);
    QVERIFY(!query->SQLText().contains(QLatin1String("INDEX")));
    // Only a dialect that takes hints can carry a chosen index; elsewhere the expected walk
    // becomes an empty name.
    const QString chosen = TakesHints() ? walk : QString();
    QVERIFY2(list.LastPlan().Index == chosen, qPrintable(list.LastPlan().Explanation));
    // The choice is explained, also where the back end plans for the limit.
    const QString why = list.LastPlan().Explanation;
    // With hints the explanation gives a row count or says the back end's own plan was kept;
    // without them it must be exactly the sentence about the planner weighing the limit.
    QVERIFY2(TakesHints()
                 ? why.contains(QLatin1String(" rows")) || why.contains(QLatin1String("back end's own plan"))
                 : why == QLatin1String("back end's own plan: its planner weighs the row limit"),
             qPrintable(why));
    QCOMPARE(query->IndexHint(), chosen);
    // RunSQL, the text actually sent, carries WITH (INDEX(...)) exactly when an index was chosen;
    // FinalSQL below is the same statement without it.
    QCOMPARE(query->RunSQL().contains(QLatin1String("WITH (INDEX(")), !chosen.isEmpty());

    // The rows are those of the statement as the back end plans it itself,
    // in the same order, and the matches a reference finds.
    const QStringList shown = QueryKeys();
    // Same keys in the same order as the statement without a hint run directly, so a hint may
    // change only how rows are found.
    QCOMPARE(shown, Keys(query->FinalSQL()));
    QList<TPlanRow> matches;
    for (const TPlanRow& r : rows)
        if (pass(r))
            matches << r;
    // The count is the smaller of the limit and the reference matches, e.g. reason 008 gives 30
    // and reason 007 gives 50.
    QCOMPARE(shown.size(), std::min<int>(Limit, matches.size()));
    QSet<QString> matchKeys;
    for (const TPlanRow& r : matches)
        matchKeys.insert(r.Key);
    for (const QString& k : shown)
        QVERIFY(matchKeys.contains(k));
    // Under a FINO order the exact sequence is known, because rows is in FINO order and so the
    // first matches are the expected keys; other orders are checked only by membership.
    if (orderBy.startsWith(QLatin1String("FINO"))) {
        QStringList firstKeys;
        for (int i = 0; i < shown.size(); ++i)
            firstKeys << matches.at(i).Key; // the rows are in number order
        QCOMPARE(shown, firstKeys);
    }

    // Plans are compared only on SQLite, the back end PlanText's EXPLAIN QUERY PLAN is written
    // for.
    if (fi->Backend() == TVhBackend::SQLite) {
        const QString ran = PlanText(query->RunSQL());
        if (!chosen.isEmpty()) {
            // The walk: the order's index, no sort of all matches.
            QVERIFY2(ran.contains(QStringLiteral("SCAN FI USING INDEX ") + chosen), qPrintable(ran));
            QVERIFY2(!ran.contains(QLatin1String("USE TEMP B-TREE FOR ORDER BY")), qPrintable(ran));
            // Left to itself SQLite would sort every match.
            const QString own = PlanText(query->FinalSQL());
            QVERIFY2(own.contains(QLatin1String("USE TEMP B-TREE FOR ORDER BY")), qPrintable(own));
        } else {
            // With no hint, the text sent and the final text must plan the same way.
            QCOMPARE(ran, PlanText(query->FinalSQL()));
        }
    }
}

void TestSearchPlan::withoutStatisticsNothingIsChosen() {
    TFilterList list;
    list.SetResultsLimit(Limit);
    auto* f = new TStringFilter(QStringLiteral("REASON"));
    f->SetFieldString(QStringLiteral("007"));
    f->SetEnabled(true);
    list.Add(f);
    list.SetDataSet(query.get());
    query->SetSQL(Lines(QStringLiteral("FINO,\"Date\"")));
    // Emptying sqlite_stat1 removes the statistics ANALYZE wrote there, leaving the planner
    // nothing to weigh.
    if (fi->Backend() == TVhBackend::SQLite)
        fi->ExecNative(QStringLiteral("DELETE FROM sqlite_stat1"));
    list.ApplyFilter();
    QVERIFY2(list.LastPlan().Index.isEmpty(), qPrintable(list.LastPlan().Explanation));
    QVERIFY(query->RunSQL() == query->FinalSQL());
    // The limit still holds: 50 of the 1800 reason 007 reports.
    QCOMPARE(QueryKeys().size(), Limit);
    fi->ExecNative(QStringLiteral("ANALYZE"));
    // The statistics read are kept for a while; once forgotten, they count.
    list.ApplyFilter();
    QVERIFY(list.LastPlan().Index.isEmpty());
    // ClearCounts drops the counts the planner kept, so the next ApplyFilter reads the new
    // statistics and, where hints work, names UX_FI_FINO as in the frequent-reason row.
    list.Planner().ClearCounts();
    list.ApplyFilter();
    QCOMPARE(list.LastPlan().Index, TakesHints() ? QStringLiteral("UX_FI_FINO") : QString());
}

void TestSearchPlan::countsAreKeptUntilCleared() {
    if (!TakesHints()) {
        // Nothing is counted where the back end plans for the limit.
        TSearchPlanner planner;
        // Choose takes the connection, the table, the order's first column, the limit, and the
        // criteria, each given as a kind, a column and an SQL condition.
        const TSearchPlan plan = planner.Choose(
            *fi, QStringLiteral("FI"), QStringLiteral("FINO"), Limit,
            {{TSearchPlanCriterion::ckEqual, QStringLiteral("REASON"), QStringLiteral("(REASON = '007')")}});
        QVERIFY(plan.Index.isEmpty());
        return;
    }
    TSearchPlanner planner;
    // No report has officer NEW at first, so its count is small and no index is chosen; that count
    // is then kept.
    const QList<TSearchPlanCriterion> officer{
        {TSearchPlanCriterion::ckEqual, QStringLiteral("OFFPERNO"), QStringLiteral("(OFFPERNO = 'NEW')")}};
    QVERIFY(
        planner.Choose(*fi, QStringLiteral("FI"), QStringLiteral("FINO"), Limit, officer).Index.isEmpty());
    // Many reports of the officer appear: the count kept still says few.
    fi->BeginTransaction();
    // Inside a transaction all 1200 officer 12 reports become NEW.
    fi->Exec(QStringLiteral("UPDATE FI SET OFFPERNO = 'NEW' WHERE OFFPERNO = '12'"));
    QVERIFY(
        planner.Choose(*fi, QStringLiteral("FI"), QStringLiteral("FINO"), Limit, officer).Index.isEmpty());
    // Only after ClearCounts does Choose count again and see 1200 matches, enough to walk
    // UX_FI_FINO.
    planner.ClearCounts();
    const TSearchPlan plan =
        planner.Choose(*fi, QStringLiteral("FI"), QStringLiteral("FINO"), Limit, officer);
    // Rolled back before the check, so a failing QVERIFY cannot leave the update in the table for
    // later slots.
    fi->Rollback();
    QVERIFY2(plan.Index == QLatin1String("UX_FI_FINO"), qPrintable(plan.Explanation));
}

void TestSearchPlan::noLimitNoChoice() {
    TFilterList list;
    // A limit of 0 means no limit.
    list.SetResultsLimit(0);
    auto* f = new TStringFilter(QStringLiteral("REASON"));
    f->SetFieldString(QStringLiteral("007"));
    f->SetEnabled(true);
    list.Add(f);
    list.SetDataSet(query.get());
    query->SetSQL(Lines(QStringLiteral("FINO,\"Date\"")));
    list.ApplyFilter();
    QVERIFY(list.LastPlan().Index.isEmpty());
    // All 1800 reason 007 reports come back: 3000 * 60 / 100.
    QCOMPARE(QueryKeys().size(), int(Reports * 60 / 100));
}

// The first ORDER BY item gives its bare column in capitals with brackets or quotes removed; an
// expression, a qualified name, a collation or an empty order gives an empty name.
void TestSearchPlan::orderByFirstColumn_data() {
    QTest::addColumn<QString>("orderBy");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("descending");
    QTest::newRow("list") << "FINO,\"Date\""
                          << "FINO" << false;
    QTest::newRow("bracketed, descending") << "[DATE] DESC, FINO"
                                           << "DATE" << true;
    QTest::newRow("quoted, ascending") << "\"Street\" ASC"
                                       << "STREET" << false;
    QTest::newRow("expression") << "UPPER(STREET)"
                                << "" << false;
    QTest::newRow("qualified") << "F.FINO"
                               << "" << false;
    QTest::newRow("collation") << "STREET COLLATE NOCASE"
                               << "" << false;
    QTest::newRow("empty") << ""
                           << "" << false;
}

void TestSearchPlan::orderByFirstColumn() {
    QFETCH(QString, orderBy);
    QFETCH(QString, column);
    QFETCH(bool, descending);
    // desc starts opposite to the expected value, so the check proves the function writes it.
    bool desc = !descending;
    QCOMPARE(OrderByFirstColumn(orderBy, &desc), column);
    QCOMPARE(desc, descending);
}

// The hint goes right after FI and any alias or older parenthesised hint, or at the end when
// nothing follows; a statement with a join or without a table comes back unchanged.
void TestSearchPlan::indexHintInTheStatement_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("hinted");
    QTest::newRow("plain") << "SELECT A\nFROM FI\nWHERE\nX = 1"
                           << "SELECT A\nFROM FI WITH (INDEX([UX_FI_FINO]))\nWHERE\nX = 1";
    QTest::newRow("alias") << "SELECT F.A FROM FI AS F WHERE 1 = 1"
                           << "SELECT F.A FROM FI AS F WITH (INDEX([UX_FI_FINO])) WHERE 1 = 1";
    QTest::newRow("legacy hint and alias")
        << "SELECT A FROM FI (readuncommitted) F ORDER BY A"
        << "SELECT A FROM FI (readuncommitted) F WITH (INDEX([UX_FI_FINO])) ORDER BY A";
    QTest::newRow("at the end") << "SELECT A FROM FI"
                                << "SELECT A FROM FI WITH (INDEX([UX_FI_FINO]))";
    QTest::newRow("joined: unchanged") << "SELECT A FROM FI JOIN FI_PER P ON P.FINO = FI.FINO"
                                       << "SELECT A FROM FI JOIN FI_PER P ON P.FINO = FI.FINO";
    QTest::newRow("no table: unchanged") << "SELECT 1"
                                         << "SELECT 1";
}

void TestSearchPlan::indexHintInTheStatement() {
    QFETCH(QString, sql);
    QFETCH(QString, hinted);
    QCOMPARE(SqlAddIndexHint(sql, QStringLiteral("UX_FI_FINO")), hinted);
    // An empty index name leaves every statement as it was.
    QCOMPARE(SqlAddIndexHint(sql, QString()), sql);
    // The table the statement updates is still found.
    QCOMPARE(SqlUpdateTable(hinted).name, SqlUpdateTable(sql).name);
    QCOMPARE(SqlUpdateTable(hinted).alias, SqlUpdateTable(sql).alias);
}

// Translate turns the hint into SQLite's INDEXED BY and TOP into LIMIT, drops the hint for
// PostgreSQL, and leaves SQL Server's text as it is; the hint-like text inside the string literal
// is never touched.
void TestSearchPlan::indexHintTranslated() {
    const QString sql =
        QStringLiteral("SELECT TOP 5 A FROM FI WITH (INDEX([UX_FI_FINO])) WHERE X = 'WITH (INDEX(Y))'");
    QCOMPARE(DialectFor(TVhBackend::SQLite).Translate(sql).text,
             QStringLiteral("SELECT A FROM FI INDEXED BY [UX_FI_FINO] WHERE X = 'WITH (INDEX(Y))' LIMIT 5"));
    const QString pg = DialectFor(TVhBackend::PostgreSQL).Translate(sql).text;
    QVERIFY2(!pg.contains(QLatin1String("INDEX([")) && pg.contains(QLatin1String("FROM FI ")),
             qPrintable(pg));
    QVERIFY2(pg.contains(QLatin1String("'WITH (INDEX(Y))'")), qPrintable(pg));
    QCOMPARE(DialectFor(TVhBackend::SQLServer).Translate(sql).text, sql);
    // Hints together, and INDEX = name.
    QCOMPARE(DialectFor(TVhBackend::SQLite)
                 .Translate(QStringLiteral("SELECT A FROM FI WITH (NOLOCK, INDEX = IX_A)"))
                 .text,
             QStringLiteral("SELECT A FROM FI INDEXED BY [IX_A]"));
    // Only the SQLite dialect reports taking index hints, which is what TakesHints reads.
    QVERIFY(DialectFor(TVhBackend::SQLite).TakesIndexHints());
    QVERIFY(!DialectFor(TVhBackend::PostgreSQL).TakesIndexHints());
    QVERIFY(!DialectFor(TVhBackend::SQLServer).TakesIndexHints());
}

QTEST_GUILESS_MAIN(TestSearchPlan)
#include "tst_searchplan.moc"
