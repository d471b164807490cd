#pragma once
// How a search reads its table where the back end's planner does not weigh
// the row limit (TVhDialect::TakesIndexHints: SQLite).
//
// A search shows the first rows (the list's ResultsLimit, 1000) of its
// matches in the list's order (ORDER BY FINO, "Date" unless the grid was
// sorted by another column).  SQLite plans as if every match had to be read:
// for a criterion that many rows match (a frequent reason, an officer, a
// street) it reads every match through the criterion's index and sorts them
// all, where walking the index of the order and testing each row stops after
// about limit x N / M rows (N rows in the table, M of them matching).  The
// planner decides between the two:
//
//   walk   read the table by the index whose first column is the order's
//          first column (in the order's direction), testing the criteria on
//          each row; about limit x N / M rows are read, taking the matches to
//          be spread over the order independently of it;
//   leave  SQLite's own plan: the criterion's index, all M matches, a sort.
//
// The walk is chosen when it reads no more rows: limit x N / M <= M, that is
// M >= sqrt(limit x N) (31,623 of 1,000,000 rows for 1000).  N comes from the
// index statistics that ANALYZE gathers (fi-admin runs it after a load);
// without them nothing is chosen.  M is counted with the criterion's own
// condition, the count stopping at sqrt(limit x N) (cheap for an index on a
// column, which answers it alone); with several criteria that each reach the
// bound, the matches of all of them together are counted the same way (the
// fewest matches of one criterion are what SQLite's own plan reads).  Counts
// and the statistics are kept for five minutes per database and condition.
//
// The walk is never chosen when a criterion
//   - is a date range or another kind the planner cannot judge (soundex, a
//     value list, a null option, a pattern): report numbers run with the
//     dates, so the matches of a date range lie together somewhere along the
//     number order and the walk would read everything before them;
//   - tests the order's own first column (its index already gives the order);
//   - has no index of its own (nothing to count it by), or tests an
//     expression (LTRIM(RTRIM(HOUSENU))): SQLite reads the table row of every
//     entry of an index on an expression, so counting could cost as much as
//     the search;
//   - is joined with OR.
// Nor when the limit is off or the table holds no more rows than the limit.
//
// The choice changes only how the back end reads the table: the statement's
// text (TVhCustomMSQuery::SQL) and the rows it returns stay the same (the
// order is the statement's ORDER BY in both plans).

#include "db/VhDialect.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

class TBaseFilterList;
class TVhConnection;

// One criterion of a search as the planner sees it.
struct TSearchPlanCriterion {
    enum TKind {
        ckEqual,  // Field = value
        ckPrefix, // Field LIKE 'value%'
        ckOther,  // anything else (never walked)
    };
    TKind Kind = ckOther;
    QString Field;     // the column or expression tested, as the program writes it
    QString Condition; // the criterion's condition, as the statement holds it
};

// What the planner chose.
struct TSearchPlan {
    QString Index;       // the index to read the table by; empty: the back end's own plan
    QString Explanation; // one line: the choice and its figures
};

// The criteria of the enabled filters of a list that give a condition, in
// list order (a list joined with OR gives one ckOther criterion).  Raises
// EConvertError as the filters' conditions do.
QList<TSearchPlanCriterion> SearchPlanCriteria(const TBaseFilterList& list, const TVhDialect& dialect);

// The first term of an ORDER BY list when it is a plain column ("FINO",
// "[DATE] DESC" gives DATE), upper case without quotes; `descending` tells
// its direction.  Empty for an expression or an empty list.
QString OrderByFirstColumn(const QString& orderBy, bool* descending = nullptr);

class TSearchPlanner {
public:
    // The plan for the first `limit` rows of `table` in the order `orderBy`
    // (an ORDER BY list) of the rows that match all `criteria`.  Runs the
    // counts it needs on `connection`; their database errors reach the
    // caller.  Nothing is chosen where the connection's back end takes no
    // index hints.
    TSearchPlan Choose(TVhConnection& connection, const QString& table, const QString& orderBy, int limit,
                       const QList<TSearchPlanCriterion>& criteria);
    // Forgets the counts and statistics kept.
    void ClearCounts() {
        FCounts.clear();
        FStatistics.clear();
    }
    // How long a count or the statistics of a table are kept.
    static constexpr qint64 CountLifetimeMs = 5 * 60 * 1000;

private:
    struct TCount {
        qint64 Matches = 0; // up to Cap
        qint64 Cap = 0;
        qint64 TableRows = 0; // N when counted
        QElapsedTimer Age;
    };
    QHash<QString, TCount> FCounts;
    struct TStatistics {
        QHash<QString, TVhIndexStatistics> Indexes;
        QElapsedTimer Age;
    };
    QHash<QString, TStatistics> FStatistics; // by database and table

    // The index statistics of a table (or kept from before).
    const QHash<QString, TVhIndexStatistics>& Statistics(TVhConnection& connection, const QString& table);

    // The criterion's matches, counted up to `cap` (or kept from before).
    qint64 CountMatches(TVhConnection& connection, const QString& table, const QString& condition, qint64 cap,
                        qint64 tableRows);
};
