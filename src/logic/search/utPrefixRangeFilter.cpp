/*
 * Adds to a prefix string filter's condition the range of its literal prefix, when the dialect's
 * PrefixRangeUse matches a back end switched on for this filter. The dialect writes the range;
 * FilterStr only decides whether it applies and splices it in.
 */
#include "logic/search/utPrefixRangeFilter.h"

#include "db/VhDialect.h"

QString TPrefixRangeFilter::PrefixRange(const TVhDialect& Dialect, const QString& field,
                                        const QString& value) {
    return Dialect.PrefixRange(field, value);
}

QString TPrefixRangeFilter::FilterStr(const TVhDialect& Dialect) const {
    const QString condition = TStringFilter::FilterStr(Dialect);
    const TVhPrefixRangeUse use = Dialect.PrefixRangeUse();
    const bool wanted = (FRangeOnSQLite && use == TVhPrefixRangeUse::IndexNeedsIt) ||
                        (FRangeOnPostgres && use == TVhPrefixRangeUse::PlannerHint);
    // Only the plain prefix LIKE of the user's text gets a range.
    if (condition.isEmpty() || !wanted || ExactMatch() || UseSoundex() || MultipleValues() ||
        !FormatMask().isEmpty() || NullOption() != fnoIgnoreNulls || !UseQuotes() || FieldString().isEmpty())
        return condition;
    const QString range = PrefixRange(Dialect, FieldName(), FieldString());
    // An empty range (empty prefix or no upper bound) keeps the plain condition; otherwise the
    // condition's last character, its closing parenthesis, is dropped so the range lands inside
    // it.
    if (range.isEmpty())
        return condition;
    // "(" + prefix + C + suffix + ")": the range goes inside the parentheses.
    return condition.left(condition.size() - 1) + range + QLatin1Char(')');
}
