/*
 * Small conversions and text helpers, plus the routines for sort-field lists. DigitsToInt and the
 * AgeInYears overloads raise EConvertError on bad input. All three AgeInYears overloads end in the
 * QDateTime version: the text overload parses both texts with ParseShortDateTime through
 * ReadDateTime, and the QDate overload turns both dates into midnight date-times. The sort-field
 * routines share SortItems, which trims and upper-cases comma items, and ReplaceFirst, which
 * searches without regard to case.
 */
#include "core/utTextRoutines.h"

#include "core/utDateFormat.h"
#include "core/utErrors.h"

#include <QDateTime>

int DigitsToInt(const QString& s) {
    const QString t = s.trimmed();
    QString digits;
    digits.reserve(t.size() + 1);
    // Only a '-' as the first character after trimming makes the result negative; a '-' elsewhere
    // is dropped with the other non-digits, so "1-2" gives 12.
    if (t.startsWith(QLatin1Char('-')))
        digits += QLatin1Char('-');
    bool any = false;
    for (const QChar c : t) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += c;
            any = true;
        }
    }
    // A text with no digit, a lone "-" included, gives 0 instead of an error.
    if (!any)
        return 0;
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    // Can fail only on overflow, such as "99999999999", because digits holds nothing but an
    // optional leading '-' and decimal digits.
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(digits));
    return value;
}

namespace {
QDateTime ReadDateTime(const QString& text) {
    const QDateTime dt = ParseShortDateTime(text);
    if (!dt.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return dt;
}

// Month and day as the number mmdd, so that they compare like the text "mmdd".
int MonthDay(const QDate& d) {
    return d.month() * 100 + d.day();
}
} // namespace

int AgeInYears(const QDateTime& birthDate, const QDateTime& referenceDate) {
    if (!birthDate.isValid())
        throw EConvertError(QStringLiteral("Invalid birth date"));
    if (!referenceDate.isValid())
        throw EConvertError(QStringLiteral("Invalid reference date"));
    // This compares the full date-times, so a reference earlier on the same day as the birth gives
    // 0; after this check only the dates count.
    if (referenceDate < birthDate)
        return 0;
    const QDate b = birthDate.date();
    const QDate r = referenceDate.date();
    int years = r.year() - b.year();
    // A year counts only once the reference month and day reach the birth's. Born 2000-03-15 with
    // reference 2010-03-14 gives 10 - 1 = 9. A 29 February birth completes a year only from 1
    // March in a non-leap year, because 228 < 229.
    if (MonthDay(r) < MonthDay(b))
        --years;
    return years;
}

int AgeInYears(const QDate& birthDate, const QDate& referenceDate) {
    if (!birthDate.isValid())
        throw EConvertError(QStringLiteral("Invalid birth date"));
    if (!referenceDate.isValid())
        throw EConvertError(QStringLiteral("Invalid reference date"));
    return AgeInYears(QDateTime(birthDate, QTime(0, 0)), QDateTime(referenceDate, QTime(0, 0)));
}

int AgeInYears(const QString& birthDate, const QString& referenceDate) {
    return AgeInYears(ReadDateTime(birthDate), ReadDateTime(referenceDate));
}

QString PadLeft(const QString& s, int width) {
    if (width <= 0)
        return QString();
    const QString t = s.trimmed();
    // Too long a text is cut from the left: "abcdef" in width 3 gives "def".
    if (t.size() >= width)
        return t.right(width);
    return QString(width - t.size(), QLatin1Char(' ')) + t;
}

QString PadRight(const QString& s, int width) {
    if (width <= 0)
        return QString();
    const QString t = s.trimmed();
    // Too long a text is cut from the right: "abcdef" in width 3 gives "abc".
    if (t.size() >= width)
        return t.left(width);
    return t + QString(width - t.size(), QLatin1Char(' '));
}

QString RepeatText(const QString& s, int n) {
    return n <= 0 ? QString() : s.repeated(n);
}

QString LeftText(const QString& s, int n) {
    return n <= 0 ? QString() : s.left(n);
}

QString RightText(const QString& s, int n) {
    return n <= 0 ? QString() : s.right(n);
}

QString Spaces(int n) {
    // Zero and negative counts also give one blank, never an empty text.
    return QString(n <= 1 ? 1 : n, QLatin1Char(' '));
}

QString UpperText(const QString& s) {
    return s.toUpper();
}

int SplitText(const QString& s, const QString& delimiters, QStringList& list, int textCase, bool trim) {
    list.clear();
    // Without this return, the final add below would yield one empty piece for an empty s.
    if (s.isEmpty())
        return 0;
    auto add = [&](QString piece) {
        if (trim)
            piece = piece.trimmed();
        if (textCase == stUpperCase)
            piece = piece.toUpper();
        else if (textCase == stLowerCase)
            piece = piece.toLower();
        list.append(piece);
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Each character of delimiters is a delimiter on its own; the text as a whole is not
        // matched.
        if (delimiters.contains(s.at(i))) {
            add(s.mid(start, i - start));
            start = i + 1;
        }
    }
    // The piece after the last delimiter is always added, so "a," gives "a" and an empty piece,
    // and "a,,b" gives three pieces.
    add(s.mid(start));
    return int(list.size());
}

QString JoinText(const QStringList& list, const QString& separator) {
    return list.join(separator);
}

// ---------------------------------------------------------------------------
// Sort-field lists

namespace {
// The items of a comma list, trimmed and upper-cased; empty items are left out.
QStringList SortItems(const QString& list) {
    QStringList items;
    for (const QString& piece : list.split(QLatin1Char(','))) {
        const QString item = piece.trimmed().toUpper();
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

QString ReplaceFirst(const QString& s, const QString& what, const QString& with) {
    const qsizetype at = s.indexOf(what, 0, Qt::CaseInsensitive);
    if (at < 0)
        return s;
    QString result = s;
    result.replace(at, what.size(), with);
    return result;
}
} // namespace

QString NormalizeOrderBy(const QString& s) {
    QString result;
    result.reserve(s.size());
    for (const QChar c : s) {
        if (!c.isSpace())
            result += c;
    }
    return result.toUpper();
}

QString ToggleSortDirection(const QString& item) {
    static const QString desc = QStringLiteral(" DESC");
    static const QString asc = QStringLiteral(" ASC");
    // DESC is tested before ASC. An item ending in neither gets " DESC" appended, so a bare field
    // toggles to descending.
    if (item.endsWith(desc, Qt::CaseSensitive))
        return ReplaceFirst(item, desc, asc);
    if (item.endsWith(asc, Qt::CaseSensitive))
        return ReplaceFirst(item, asc, desc);
    return item + desc;
}

QString ToggleSortDirections(const QString& list) {
    QStringList items = SortItems(list);
    for (QString& item : items)
        item = ToggleSortDirection(item);
    return items.join(QLatin1Char(','));
}

QString StripSortDirection(const QString& item) {
    // " ASC" is removed before " DESC". "NAME DESC" holds no " ASC", so only the second
    // replacement applies and leaves "NAME".
    return ReplaceFirst(ReplaceFirst(item, QStringLiteral(" ASC"), QString()), QStringLiteral(" DESC"),
                        QString());
}

QString MergeSortFields(const QString& primary, const QString& secondary) {
    QStringList result = SortItems(primary);
    QStringList fields;
    for (const QString& item : result)
        fields.append(StripSortDirection(item).trimmed());
    for (const QString& item : SortItems(secondary)) {
        const QString field = StripSortDirection(item).trimmed();
        // Fields are compared without their direction: "NAME DESC,DATE" merged with "name asc, id"
        // gives "NAME DESC,DATE,ID". Duplicates within primary are kept.
        if (!fields.contains(field)) {
            result.append(item);
            fields.append(field);
        }
    }
    return result.join(QLatin1Char(','));
}
