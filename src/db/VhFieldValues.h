#pragma once
// Values of fields and parameters: how text becomes a date or a boolean, how
// a value is shown, compared and bound as a typed null.  Shared by the units
// of the data sets (VhFields.cpp, VhDataSet*.cpp).

#include "db/VhDataSet.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVariant>

// Removes the trailing blanks of a text.
void VhTrimRightBlanks(QString& s);

// The parts of an ISO date and time.
struct TVhIsoParts {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    bool Midnight() const { return h == 0 && mi == 0 && sec == 0 && ms == 0; }
};
// "yyyy-MM-dd", "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss[.zzz]" (or with 'T').
bool VhParseIsoParts(QStringView s, TVhIsoParts& p);
bool VhPartsToDateTime(const TVhIsoParts& p, QDateTime& out);
bool VhParseIsoDateTime(QStringView s, QDateTime& out);

// A date and time in any of the forms the program reads: ISO, the short
// date-and-time format, the short date format.
QDateTime VhTextToDateTime(const QString& text, bool& ok);
// TRUE/T/YES/Y, FALSE/F/NO/N (any case) or a number (non-zero is true).
bool VhTextToBool(const QString& text, bool& ok);
bool VhIsNumericType(int typeId);
// A value as shown to people (TVhField::DisplayText).
QString VhDisplayText(const QVariant& v, TVhFieldType type);
// The stored type of a field type (invalid for Unknown).
QMetaType VhMetaTypeOf(TVhFieldType type);
// Both null, or equal after conversion.
bool VhSameValue(const QVariant& a, const QVariant& b);
