/*
 * Gives the program one short date format, taken from the system locale with a four-digit year,
 * which a process-wide override can replace, and formats and parses dates and date-times with it.
 * Parsing tries the short format, then ISO, then the short format with a two-digit year; a
 * date-time without a time is read as midnight.
 */
#include "core/utDateFormat.h"

#include <QLocale>
#include <QRegularExpression>

namespace {
QString g_override;

QString localeShortDate() {
    return ShortDateFormatOf(QLocale::system());
}
} // namespace

QString ShortDateFormatOf(const QLocale& locale) {
    // A machine without a language set (the C or POSIX locale) shows dates
    // as the suite does, M/d/yyyy, not as "13 Dec 2026".
    QString f = locale.language() == QLocale::C ? QString() : locale.dateFormat(QLocale::ShortFormat);
    if (f.isEmpty())
        f = QStringLiteral("M/d/yyyy");
    // Four-digit years: "yy" becomes "yyyy" (and "yyyy" stays).
    static const QRegularExpression years(QStringLiteral("y+"));
    // Each run of y's becomes yyyy, so d/MM/yy turns into d/MM/yyyy; an existing yyyy also matches
    // as one run and stays yyyy.
    f.replace(years, QStringLiteral("yyyy"));
    return f;
}

QString ShortDateFormat() {
    if (!g_override.isEmpty())
        return g_override;
    // The locale's format is worked out once, on the first call, so a later change of the system
    // locale is not seen; the override is checked before it on every call.
    static const QString f = localeShortDate();
    return f;
}

QString ShortDateTimeFormat() {
    return ShortDateFormat() + QStringLiteral(" h:mm:ss AP");
}

void SetShortDateFormat(const QString& format) {
    g_override = format;
}

QString FormatShortDate(const QDate& d) {
    return d.isValid() ? d.toString(ShortDateFormat()) : QString();
}

QString FormatShortDateTime(const QDateTime& dt) {
    return dt.isValid() ? QLocale::c().toString(dt, ShortDateTimeFormat()) : QString();
}

QDate ParseShortDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    QDate d = QDate::fromString(t, ShortDateFormat());
    if (d.isValid())
        return d;
    d = QDate::fromString(t, Qt::ISODate);
    if (d.isValid())
        return d;
    // Two-digit year in the short format: years below 50 are 20xx.
    QString two = ShortDateFormat();
    two.replace(QStringLiteral("yyyy"), QStringLiteral("yy"));
    d = QDate::fromString(t, two);
    // With M/d/yy, "3/4/27" parses as 1927, which is below 1950 and becomes 2027; "3/4/75" stays
    // 1975.
    if (d.isValid() && d.year() < 1950)
        d = d.addYears(100);
    return d;
}

QDateTime ParseShortDateTime(const QString& text) {
    const QString t = text.trimmed();
    QDateTime dt = QLocale::c().toDateTime(t, ShortDateTimeFormat());
    if (dt.isValid())
        return dt;
    dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid())
        return dt;
    const QDate d = ParseShortDate(t);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}
