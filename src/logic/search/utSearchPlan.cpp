/*
 * Decides whether a limited search should be forced to walk the index of its ORDER BY column
 * rather than left to the back end's planner. SearchPlanCriteria turns a filter list's enabled
 * conditions into criteria; TSearchPlanner::Choose checks the schema, the index statistics and
 * capped match counts, both cached per database and table for CountLifetimeMs. It sets the plan's
 * Index only when the walk is estimated to read no more rows than the fewest matches of any
 * criterion. Every refusal comes back as an explanation beginning "back end's own plan: ".
 */
#include "logic/search/utSearchPlan.h"

#include "core/utErrors.h"
#include "db/VhBackend.h"
#include "db/VhDialect.h"
#include "db/VhSchema.h"
#include "db/VhSqlLexer.h"
#include "logic/search/utFilter.h"

#include <algorithm>
#include <cmath>

namespace {

// A column or expression as the planner compares them: upper case, without
// blanks, brackets and double quotes.
QString Normal(const QString& field) {
    // E.g. "[Last Name]" gives "LASTNAME", and "ltrim(rtrim(HOUSENU))" gives
    // "LTRIM(RTRIM(HOUSENU))".
    QString out;
    for (QChar c : field)
        if (!c.isSpace() && c != u'[' && c != u']' && c != u'"')
            out += c.toUpper();
    return out;
}

// The index of the table whose first entry is `field`: a prefix-search index
// (prefix) or a plain one; a unique one first.
const TVhIndexDef* IndexOn(const TVhTableDef& table, const QString& field, bool prefix) {
    // field must already be normalized; only an index's first column counts, and among several a
    // unique one wins, else the first in table order.
    const TVhIndexDef* found = nullptr;
    for (const TVhIndexDef& ix : table.indexes) {
        if (ix.columns.isEmpty() || ix.prefixSearch != prefix || Normal(ix.columns.first()) != field)
            continue;
        if (!found || (ix.unique && !found->unique))
            found = &ix;
    }
    return found;
}

QString Leave(const QString& why) {
    return QStringLiteral("back end's own plan: ") + why;
}

} // namespace

// Only a plain string filter (quoted, with a value, no soundex, multiple values, mask, null
// option, prefix or suffix text) gets ckEqual or ckPrefix; any other keeps the kind a default
// criterion has.
QList<TSearchPlanCriterion> SearchPlanCriteria(const TBaseFilterList& list, const TVhDialect& dialect) {
    QList<TSearchPlanCriterion> out;
    bool orJoined = false;
    for (int i = 0; i < list.Count(); ++i) {
        const TFilter* f = list.Items(i);
        if (!f->Enabled() || !f->HasCondition())
            continue;
        if (f->Conjunction() == fcOr)
            orJoined = true;
        TSearchPlanCriterion c;
        c.Field = f->FieldName();
        c.Condition = f->FilterStr(dialect);
        const auto* s = dynamic_cast<const TStringFilter*>(f);
        if (s && !s->UseSoundex() && !s->MultipleValues() && s->FormatMask().isEmpty() &&
            s->NullOption() == fnoIgnoreNulls && s->UseQuotes() && !s->FieldString().isEmpty() &&
            s->FilterStrPrefix().isEmpty() && s->FilterStrSuffix().isEmpty())
            c.Kind = s->ExactMatch() ? TSearchPlanCriterion::ckEqual : TSearchPlanCriterion::ckPrefix;
        out << c;
    }
    // Counting each criterion alone bounds nothing under OR, so two or more criteria with any
    // fcOr, the first one's included, collapse into one placeholder with no field.
    if (orJoined && out.size() > 1) {
        TSearchPlanCriterion any;
        any.Condition = QStringLiteral("(criteria joined with OR)");
        return {any};
    }
    return out;
}

// descending is reset first; "FINO DESC, NAME" gives "FINO" with descending true, while "T.FINO"
// or an expression gives an empty string.
QString OrderByFirstColumn(const QString& orderBy, bool* descending) {
    if (descending)
        *descending = false;
    QList<TVhSqlToken> tokens;
    for (const TVhSqlToken& t : SqlTokenize(orderBy))
        if (t.IsSignificant())
            tokens << t;
    if (tokens.isEmpty() || !tokens[0].IsName())
        return QString();
    int next = 1;
    if (next < tokens.size() && (tokens[next].IsWord("ASC") || tokens[next].IsWord("DESC"))) {
        if (descending)
            *descending = tokens[next].IsWord("DESC");
        ++next;
    }
    if (next < tokens.size() && !tokens[next].IsSymbol(","))
        return QString(); // an expression, a qualified name, a collation
    return tokens[0].NameText().toUpper();
}

namespace {
// Table names are compared upper case; the two database names keep equal table names of different
// databases apart in both caches.
QString DatabaseKey(TVhConnection& connection, const QString& table) {
    return connection.Database().databaseName() + QLatin1Char('\n') + connection.DatabaseName() +
           QLatin1Char('\n') + table.toUpper();
}
} // namespace

// Reloads when absent or older than CountLifetimeMs; the reference points into FStatistics and is
// valid until that hash changes.
const QHash<QString, TVhIndexStatistics>& TSearchPlanner::Statistics(TVhConnection& connection,
                                                                     const QString& table) {
    const QString key = DatabaseKey(connection, table);
    auto it = FStatistics.find(key);
    if (it == FStatistics.end() || it->Age.elapsed() >= CountLifetimeMs) {
        TStatistics st;
        st.Indexes = connection.Dialect().IndexStatistics(connection, table);
        st.Age.start();
        it = FStatistics.insert(key, st);
    }
    return it->Indexes;
}

// A cached count serves when the table's row count is unchanged, it is fresh, and it was exact
// (below its cap) or taken with a cap at least as high; it is clipped to the current cap, so 300
// counted under cap 500 answers cap 200 with 200, while 500 under cap 500 cannot answer cap 800.
qint64 TSearchPlanner::CountMatches(TVhConnection& connection, const QString& table, const QString& condition,
                                    qint64 cap, qint64 tableRows) {
    const QString key = DatabaseKey(connection, table) + QLatin1Char('\n') + condition;
    auto it = FCounts.find(key);
    if (it != FCounts.end() && it->TableRows == tableRows && it->Age.elapsed() < CountLifetimeMs &&
        (it->Matches < it->Cap || it->Cap >= cap))
        return std::min(it->Matches, cap);
    // The count stops at the cap: an index on a column answers it alone.
    const qint64 matches =
        connection
            .ExecScalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT TOP %1 1 AS X FROM %2 WHERE %3) Q")
                            .arg(cap)
                            .arg(table, condition))
            .toLongLong();
    TCount count;
    count.Matches = matches;
    count.Cap = cap;
    count.TableRows = tableRows;
    count.Age.start();
    FCounts.insert(key, count);
    return matches;
}

TSearchPlan TSearchPlanner::Choose(TVhConnection& connection, const QString& table, const QString& orderBy,
                                   int limit, const QList<TSearchPlanCriterion>& criteria) {
    TSearchPlan plan;
    const TVhDialect& dialect = connection.Dialect();
    if (!dialect.TakesIndexHints()) {
        plan.Explanation = Leave(QStringLiteral("its planner weighs the row limit"));
        return plan;
    }
    if (limit <= 0 || criteria.isEmpty()) {
        plan.Explanation = Leave(limit <= 0 ? QStringLiteral("no row limit") : QStringLiteral("no criteria"));
        return plan;
    }
    // For a table the schema does not know, def is null, walkIndex stays null and the search is
    // left to the back end.
    const TVhTableDef* def = TVhSchema::Instance().Table(connection.DatabaseName(), table);
    bool descending = false;
    const QString orderColumn = OrderByFirstColumn(orderBy, &descending);
    const TVhIndexDef* walkIndex =
        def && !orderColumn.isEmpty() ? IndexOn(*def, orderColumn, false) : nullptr;
    if (!walkIndex) {
        plan.Explanation = Leave(QStringLiteral("no index gives the order"));
        return plan;
    }
    const QHash<QString, TVhIndexStatistics>& stats = Statistics(connection, table);
    // Statistics are looked up by the index name in upper case.
    const auto walkStats = stats.constFind(walkIndex->name.toUpper());
    if (walkStats == stats.constEnd()) {
        plan.Explanation = Leave(QStringLiteral("no statistics (ANALYZE)"));
        return plan;
    }
    const qint64 rows = walkStats->rows;
    // When the table has no more rows than the limit, the limit cuts nothing and a walk cannot
    // read less.
    if (rows <= limit) {
        plan.Explanation = Leave(QStringLiteral("%1 rows, no more than the limit").arg(rows));
        return plan;
    }
    for (const TSearchPlanCriterion& c : criteria) {
        if (c.Kind == TSearchPlanCriterion::ckOther) {
            plan.Explanation = Leave(QStringLiteral("%1 is no code or text criterion").arg(c.Field));
            return plan;
        }
        if (Normal(c.Field) == orderColumn) {
            plan.Explanation = Leave(QStringLiteral("%1 is the order's own column").arg(c.Field));
            return plan;
        }
        if (!IndexOn(*def, Normal(c.Field), c.Kind == TSearchPlanCriterion::ckPrefix)) {
            plan.Explanation = Leave(QStringLiteral("%1 has no index of its own").arg(c.Field));
            return plan;
        }
        // An index on an expression does not answer the count alone (SQLite
        // reads the table row of every entry): the count could cost as much
        // as the search.
        if (Normal(c.Field).contains(QLatin1Char('('))) {
            plan.Explanation = Leave(QStringLiteral("%1 is an expression, not counted").arg(c.Field));
            return plan;
        }
    }
    // M > sqrt(limit x N) makes the walk the shorter read.
    const qint64 cap = qint64(std::ceil(std::sqrt(double(limit) * double(rows))));
    qint64 fewest = rows;
    qint64 together = 0; // the matches of all criteria, up to the cap
    QStringList counted;
    try {
        for (const TSearchPlanCriterion& c : criteria) {
            const qint64 m = CountMatches(connection, table, c.Condition, cap, rows);
            counted << QStringLiteral("%1 %2%3").arg(c.Field).arg(m).arg(m >= cap ? QStringLiteral("+")
                                                                                  : QString());
            fewest = std::min(fewest, m);
        }
        // Several criteria: the matches of all of them decide the walk.  Only
        // when each has many: otherwise the fewest are read faster than any
        // walk (which reads more than limit x N / fewest rows).
        together = fewest;
        if (criteria.size() > 1 && fewest >= cap) {
            QStringList all;
            for (const TSearchPlanCriterion& c : criteria)
                all << c.Condition;
            together = CountMatches(connection, table, all.join(QStringLiteral(" AND ")), cap, rows);
            counted << QStringLiteral("all %1%2")
                           .arg(together)
                           .arg(together >= cap ? QStringLiteral("+") : QString());
        }
    } catch (const EDatabaseError& e) {
        // The search runs all the same, as the back end plans it.
        plan.Explanation = Leave(QStringLiteral("a count failed: %1").arg(e.Message()));
        return plan;
    }
    // With N = 1,000,000 and L = 100, together = fewest = 10,000 gives share 0.01 and walkRows
    // 10,000, so the walk is chosen; fewest = 2,000 gives walkRows 50,000 and the back end plans.
    // The max with 1 keeps a zero count from dividing by zero.
    const double share = double(std::max<qint64>(together, 1)) / double(rows);
    const double walkRows = std::min(double(rows), double(limit) / share);
    const QString figures = QStringLiteral("%1 rows, matches %2, walk reads about %3")
                                .arg(rows)
                                .arg(counted.join(QStringLiteral(", ")))
                                .arg(qint64(walkRows));
    // Since fewest never exceeds the cap, choosing the walk implies every criterion reached the
    // cap.
    if (walkRows <= double(fewest)) {
        plan.Index = walkIndex->name;
        plan.Explanation =
            QStringLiteral("walk %1%2 (%3)")
                .arg(walkIndex->name, descending ? QStringLiteral(" backwards") : QString(), figures);
    } else {
        plan.Explanation = Leave(figures);
    }
    return plan;
}
