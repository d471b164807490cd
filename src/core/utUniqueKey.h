#pragma once
// The 22-character unique keys that every new row of every table gets in its
// UNIQUEKEY column; also the key of a record lock.  A key is made from a new
// GUID: its 32 hexadecimal digits are cut, from the right, into ten groups of
// three digits and one group of two; each group becomes two characters of the
// alphabet below (value div 64, value mod 64).

#include <QString>
#include <QUuid>

// The 64 characters of a key, digit values 0 to 63 in this order.
inline constexpr char UniqueKeyAlphabet[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz{|";
inline constexpr int UniqueKeyLength = 22;

// A new key from a newly created GUID.
QString NewUniqueKey();
// The key of a given GUID.
QString UniqueKeyFromGuid(const QUuid& guid);
// The key of a GUID given as text: its hexadecimal digits are taken in order
// (braces, dashes and any other characters are skipped).  Raises EConvertError
// unless there are exactly 32 of them.
QString UniqueKeyFromGuidText(const QString& guidText);
