#include "search/utPrefixRangeFilter.h"

#include "db/VhDialect.h"

QString TPrefixRangeFilter::SqliteRange(const TVhDialect& Dialect, const QString& field, const QString& value) {
    QString prefix;
    for (QChar c : value) {
        if (c == u'%' || c == u'_')
            break;
        prefix += c;
    }
    // NOCASE compares ASCII letters folded to lower case: so are the bounds.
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
    const QString nocase = QStringLiteral(" COLLATE NOCASE");
    return QStringLiteral(" AND ") + field + QStringLiteral(" >= ") + Dialect.QuoteLiteral(prefix) + nocase +
           QStringLiteral(" AND ") + field + QStringLiteral(" < ") + Dialect.QuoteLiteral(upper) + nocase;
}

QString TPrefixRangeFilter::FilterStr(const TVhDialect& Dialect) const {
    const QString condition = TStringFilter::FilterStr(Dialect);
    // Only the plain prefix LIKE of the user's text gets a range.
    if (condition.isEmpty() || Dialect.Backend() != TVhBackend::SQLite || ExactMatch() || UseSoundex() ||
        MultipleValues() || !FormatMask().isEmpty() || NullOption() != fnoIgnoreNulls || !UseQuotes() ||
        FieldString().isEmpty())
        return condition;
    const QString range = SqliteRange(Dialect, FieldName(), FieldString());
    if (range.isEmpty())
        return condition;
    // "(" + prefix + C + suffix + ")": the range goes inside the parentheses.
    return condition.left(condition.size() - 1) + range + QLatin1Char(')');
}
