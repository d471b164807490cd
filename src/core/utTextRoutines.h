#pragma once
// Small text routines shared by the data modules and windows, and the
// routines that handle sort-field lists ("NAME DESC,DATE") for the grid
// sorter and the data-set order helpers.

#include <QDate>
#include <QString>
#include <QStringList>

// The integer formed by the digits of s (surrounding blanks removed), negative
// when s begins with "-"; 0 when s has no digit.  " -1a2 " gives -12.
// Raises EConvertError when the digits do not fit into a 32-bit integer.
int DigitsToInt(const QString& s);

// Whole years from the birth date to the reference date; 0 when the reference
// date is before the birth date.  The texts are read as date-times in the
// program's short date format; a text that is not a date raises EConvertError.
int AgeInYears(const QString& birthDate, const QString& referenceDate);
int AgeInYears(const QDateTime& birthDate, const QDateTime& referenceDate);
// Invalid dates raise EConvertError.
int AgeInYears(const QDate& birthDate, const QDate& referenceDate);

// s trimmed and right-aligned in width characters (blanks in front); only the
// last width characters are kept.
QString PadLeft(const QString& s, int width);
// s trimmed and left-aligned in width characters (blanks after); only the
// first width characters are kept.
QString PadRight(const QString& s, int width);
// s repeated n times; empty for n <= 0.
QString RepeatText(const QString& s, int n);
// The first / last n characters (all of s when it is shorter; empty for n <= 0).
QString LeftText(const QString& s, int n);
QString RightText(const QString& s, int n);
// n blanks; one blank when n <= 1.
QString Spaces(int n);
QString UpperText(const QString& s);

// Letter case of the pieces made by SplitText.
enum : int { stAsIs = 0, stUpperCase = 1, stLowerCase = 2 };

// Clears list and fills it with the pieces of s between any of the delimiter
// characters (empty pieces between two delimiters included; an empty s gives
// no piece).  textCase 1 = upper case, 2 = lower case, anything else = as is;
// trim removes the blanks around each piece.  Returns the number of pieces.
int SplitText(const QString& s, const QString& delimiters, QStringList& list, int textCase = stAsIs,
              bool trim = false);
// The items joined with separator between them.
QString JoinText(const QStringList& list, const QString& separator);

// Sort-field lists.  An item is a field name optionally followed by " ASC" or
// " DESC"; a list joins items with commas.

// s with every blank removed, in upper case (for comparing ORDER BY texts).
QString NormalizeOrderBy(const QString& s);
// One item with its direction reversed: "X DESC" -> "X ASC", "X ASC" -> "X DESC",
// "X" -> "X DESC".  The end of the item is tested with exact letter case.
QString ToggleSortDirection(const QString& item);
// Every item of a comma list (trimmed, upper-cased) reversed, joined by ","
// without blanks: "name, date desc" -> "NAME DESC,DATE ASC".
QString ToggleSortDirections(const QString& list);
// The item without its first " ASC" and its first " DESC" (any letter case).
QString StripSortDirection(const QString& item);
// The primary items followed by those secondary items whose field is not yet
// in the list (compared without direction); items trimmed and upper-cased,
// joined by "," without blanks.
QString MergeSortFields(const QString& primary, const QString& secondary);
