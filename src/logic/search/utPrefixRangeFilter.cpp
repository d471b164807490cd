#include "logic/search/utPrefixRangeFilter.h"

#include "db/VhDialect.h"

QString TPrefixRangeFilter::PrefixRange(const TVhDialect& Dialect, const QString& field,
                                        const QString& value) {
    const bool sqlite = Dialect.Backend() == TVhBackend::SQLite;
    if (!sqlite && Dialect.Backend() != TVhBackend::PostgreSQL)
        return QString();
    QString prefix;
    for (QChar c : value) {
        if (c == u'%' || c == u'_')
            break;
        prefix += c;
    }
    // NOCASE compares ASCII letters folded to lower case: so are the bounds.
    if (sqlite)
        for (QChar& c : prefix)
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
    if (prefix.isEmpty())
        return QString();
    // The upper bound: the prefix with its last character stepped on.  A last
    // character of a surrogate pair or U+FFFF has no simple successor: no range.
    const QChar last = prefix.back();
    if (last.isSurrogate() || last.unicode() == 0xFFFF)
        return QString();
    QString upper = prefix;
    upper.back() = QChar(last.unicode() + 1);
    if (sqlite) {
        const QString nocase = QStringLiteral(" COLLATE NOCASE");
        return QStringLiteral(" AND ") + field + QStringLiteral(" >= ") + Dialect.QuoteLiteral(prefix) +
               nocase + QStringLiteral(" AND ") + field + QStringLiteral(" < ") +
               Dialect.QuoteLiteral(upper) + nocase;
    }
    // The pattern operators compare character codes, whatever the collation.
    return QStringLiteral(" AND ") + field + QStringLiteral(" ~>=~ ") + Dialect.QuoteLiteral(prefix) +
           QStringLiteral(" AND ") + field + QStringLiteral(" ~<~ ") + Dialect.QuoteLiteral(upper);
}

QString TPrefixRangeFilter::FilterStr(const TVhDialect& Dialect) const {
    const QString condition = TStringFilter::FilterStr(Dialect);
    const bool wanted = (FRangeOnSQLite && Dialect.Backend() == TVhBackend::SQLite) ||
                        (FRangeOnPostgres && Dialect.Backend() == TVhBackend::PostgreSQL);
    // Only the plain prefix LIKE of the user's text gets a range.
    if (condition.isEmpty() || !wanted || ExactMatch() || UseSoundex() || MultipleValues() ||
        !FormatMask().isEmpty() || NullOption() != fnoIgnoreNulls || !UseQuotes() || FieldString().isEmpty())
        return condition;
    const QString range = PrefixRange(Dialect, FieldName(), FieldString());
    if (range.isEmpty())
        return condition;
    // "(" + prefix + C + suffix + ")": the range goes inside the parentheses.
    return condition.left(condition.size() - 1) + range + QLatin1Char(')');
}
