/*
 * Turns the 32 hexadecimal digits of a GUID into a 22-character key. The digits are cut into one
 * leading pair and ten triples, and each group is written as two alphabet characters. NewUniqueKey
 * and UniqueKeyFromGuid both go through the text form.
 */
#include "core/utUniqueKey.h"

#include "core/utErrors.h"

namespace {
int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

void AppendPair(QString& key, int value) {
    key += QLatin1Char(UniqueKeyAlphabet[value / 64]);
    key += QLatin1Char(UniqueKeyAlphabet[value % 64]);
}
} // namespace

QString UniqueKeyFromGuidText(const QString& guidText) {
    constexpr int DigitCount = 32;
    int digits[DigitCount];
    int count = 0;
    for (const QChar c : guidText) {
        const int v = HexValue(c);
        if (v < 0)
            continue;
        // A 33rd digit stops the scan and leaves count above 32, so the check below rejects the
        // text.
        if (count == DigitCount) {
            ++count;
            break;
        }
        digits[count++] = v;
    }
    if (count != DigitCount)
        throw EConvertError(QStringLiteral("'%1' is not a valid GUID").arg(guidText));

    QString key;
    key.reserve(UniqueKeyLength);
    // The two digits left over at the left when cutting from the right.
    AppendPair(key, digits[0] * 16 + digits[1]);
    // Ten triples, from index 2 to 31. A triple is at most 4095 = 63 * 64 + 63, so both indexes
    // stay inside the alphabet; digits a, b, c give 2748, which is indexes 42 and 60.
    for (int i = 2; i < DigitCount; i += 3)
        AppendPair(key, digits[i] * 256 + digits[i + 1] * 16 + digits[i + 2]);
    return key;
}

QString UniqueKeyFromGuid(const QUuid& guid) {
    return UniqueKeyFromGuidText(guid.toString(QUuid::WithBraces));
}

QString NewUniqueKey() {
    return UniqueKeyFromGuid(QUuid::createUuid());
}
