#pragma once
// A prefix string filter whose condition an index on its field expression
// can serve on every back end.
//
// SQLite serves "F LIKE 'abc%'" from an index (COLLATE NOCASE) only when F is
// a text column, or when the prefix does not read as a number; a searched
// expression such as LTRIM(RTRIM(HOUSENU)) with a house number ("12%") would
// be a full scan.  On SQLite this filter therefore adds the range of the
// literal prefix (the text before the first % or _) to the LIKE, in the
// collation LIKE compares with:
//   (F LIKE '12%' ESCAPE '\' AND F >= '12' COLLATE NOCASE AND F < '13' COLLATE NOCASE)
// The LIKE still decides; the range only lets the index find the candidates,
// and it never leaves out a row the LIKE takes (NOCASE folds ASCII letters
// as LIKE does, and the bounds are folded to lower case first).
//
// PostgreSQL derives the same range for its pattern index (text_pattern_ops)
// by itself, but its planner may still prefer to walk the index of the list's
// ORDER BY and filter, assuming the matches are spread evenly along that
// order.  For the field the list is ordered by (FINO) they are not: all
// numbers with a prefix lie together, so the walk reads every number before
// them.  With RangeOnPostgres the range is written out in the pattern
// operators (character by character, as LIKE compares):
//   (F LIKE 'DPD25%' AND F ~>=~ 'DPD25' AND F ~<~ 'DPD26')
// which makes the planner read the prefix's entries of the pattern index.
// Other fields keep the plain condition there: for a frequent prefix the walk
// along the list's order stops after the first rows and is the faster plan.

#include "logic/search/utFilter.h"

class TPrefixRangeFilter : public TStringFilter {
public:
    using TStringFilter::TStringFilter;
    QString FilterStr(const TVhDialect& Dialect) const override;

    // The back ends the range is written for: SQLite unless switched off,
    // PostgreSQL when switched on.
    bool RangeOnSQLite() const { return FRangeOnSQLite; }
    void SetRangeOnSQLite(bool Value) { FRangeOnSQLite = Value; }
    bool RangeOnPostgres() const { return FRangeOnPostgres; }
    void SetRangeOnPostgres(bool Value) { FRangeOnPostgres = Value; }

    // The range condition of a literal prefix, " AND F >= ... AND F < ..."
    // (SQLite, case of ASCII letters folded) or " AND F ~>=~ ... AND F ~<~ ..."
    // (PostgreSQL), or empty when the prefix is empty or has no upper bound.
    static QString PrefixRange(const TVhDialect& Dialect, const QString& field, const QString& value);

private:
    bool FRangeOnSQLite = true;
    bool FRangeOnPostgres = false;
};
