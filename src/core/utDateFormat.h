#pragma once
// The program-wide short date format: the locale's short date with a
// four-digit year (M/d/yyyy for en_US).  Used for dates shown to people,
// filter state strings and log notes, never inside SQL.

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

QString ShortDateFormat(); // e.g. "M/d/yyyy"
// The short date format of a locale with a four-digit year; M/d/yyyy for the
// C locale (no language set).
QString ShortDateFormatOf(const QLocale& locale);
QString ShortDateTimeFormat();           // short date + " h:mm:ss AP" style of the locale
QString FormatShortDate(const QDate& d); // empty for an invalid date
QString FormatShortDateTime(const QDateTime& dt);
// Reads a date in the short format (also accepts ISO yyyy-MM-dd and two-digit
// years); an invalid QDate when the text is not a date.
QDate ParseShortDate(const QString& text);
QDateTime ParseShortDateTime(const QString& text);
// Overrides the format for the process (tests; empty restores the locale's).
void SetShortDateFormat(const QString& format);
