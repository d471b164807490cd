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
// as LIKE does, and the bounds are folded to lower case first).  Other back
// ends get the plain prefix condition, which their pattern indexes serve.

#include "search/utFilter.h"

class TPrefixRangeFilter : public TStringFilter {
public:
    using TStringFilter::TStringFilter;
    QString FilterStr(const TVhDialect& Dialect) const override;

    // The range condition of a literal prefix on SQLite, " AND F >= ... AND F
    // < ...", or empty when the prefix is empty or has no upper bound.
    static QString SqliteRange(const TVhDialect& Dialect, const QString& field, const QString& value);
};
