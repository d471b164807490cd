#pragma once
// Report numbers: a prefix of one to four non-digits (the agency), two digits
// of year, three letters of type ("FIR" for field interviews) and the
// sequence part, padded to six characters: ABCD24FIR000123.

#include <QString>

// The prefix: the characters before the first digit when that digit is the
// 2nd to 5th character; empty otherwise.
QString ReportNumberPrefix(const QString& s);
// Position (from 1) where the sequence part starts; 0 when s ends right after
// the type letters; -1 when s is not a report number.
int ReportNumberStart(const QString& s);
bool IsReportNumber(const QString& s);
// The sequence part, or empty.
QString ReportNumberSequence(const QString& s);
// Splits a report number into its parts; false (and all parts empty) when s
// is not a report number.
bool SplitReportNumber(const QString& s, QString& prefix, QString& year, QString& sequence, QString& type);
// The number in upper case with its sequence part padded to six characters;
// s unchanged when it is not a report number.  abcd24fir123 -> ABCD24FIR000123.
QString NormalizeReportNumber(const QString& s);
// s with zeros inserted after its leading upper-case letters (A to Z) up to
// width characters; s unchanged when it is already that long; an empty s
// becomes width zeros.  PadNumber("A12", 6) = "A00012".
QString PadNumber(const QString& s, int width);
