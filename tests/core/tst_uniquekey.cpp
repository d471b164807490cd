// The 22-character unique keys made from GUIDs.

#include "core/utErrors.h"
#include "core/utUniqueKey.h"

#include <QSet>
#include <QtTest>

// Checks the GUID-to-key conversion against worked keys, its rejection of malformed digit text,
// and the shape and uniqueness of newly drawn keys.
class TestUniqueKey : public QObject {
    Q_OBJECT
private slots:
    void keyOfDigits_data();
    void keyOfDigits();
    void keyOfGuid();
    void badGuidText_data();
    void badGuidText();
    void newKeysAreWellFormedAndUnique();
};

namespace {
QString Zeros(int n) {
    return QString(n, QLatin1Char('0'));
}
} // namespace

// Each row pairs 32 hex digits with a 22-character key. The first two digits give the first two
// characters, and each following three-digit group gives two more, one character per six bits.
void TestUniqueKey::keyOfDigits_data() {
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("key");
    // Groups 01, 234, 567, 89A, BCD, EF0, 123, 456, 789, ABC, DEF.
    QTest::newRow("example") << QStringLiteral("0123456789ABCDEF0123456789ABCDEF")
                             << QStringLiteral("018qLdYQlDxm4ZHMU9gytl");
    // Lower-case hex digits must give the same key as upper-case ones.
    QTest::newRow("lower-case digits")
        << QStringLiteral("0123456789abcdef0123456789abcdef") << QStringLiteral("018qLdYQlDxm4ZHMU9gytl");
    QTest::newRow("all zero: group 0 gives 00") << Zeros(32) << Zeros(22);
    // FF is 255 = 3*64 + 63, so the first pair starts with 3. FFF is 4095 = 63*64 + 63, so each
    // later pair is two of the character for 63.
    QTest::newRow("all F: 255 gives 3|, 4095 gives ||")
        << QString(32, QLatin1Char('F')) << QStringLiteral("3|") + QStringLiteral("||").repeated(10);
    // Digits 3 to 5 form the first three-digit group, and 040 is 64 = 1*64 + 0, so key characters
    // 3 and 4 become 10.
    QTest::newRow("64 in the first three-digit group gives 10")
        << QStringLiteral("00040") + Zeros(27) << QStringLiteral("0010") + Zeros(18);
    QTest::newRow("64 in the last group gives 10")
        << Zeros(29) + QStringLiteral("040") << Zeros(20) + QStringLiteral("10");
    QTest::newRow("64 in the left two-digit group")
        << QStringLiteral("40") + Zeros(30) << QStringLiteral("10") + Zeros(20);
    QTest::newRow("63 gives 0|, 62 gives 0{")
        << QStringLiteral("3F03E") + Zeros(27) << QStringLiteral("0|0{") + Zeros(18);
    // Groups line up with the right end: a final digit 1 makes the last group 001, which gives the
    // last pair 01.
    QTest::newRow("cut from the right: last digit alone changes last pair")
        << Zeros(31) + QStringLiteral("1") << Zeros(21) + QStringLiteral("1");
}

void TestUniqueKey::keyOfDigits() {
    QFETCH(QString, digits);
    QFETCH(QString, key);
    QCOMPARE(UniqueKeyFromGuidText(digits), key);
}

// A QUuid and braced, hyphenated text both give the plain-digit example's key; the null QUuid
// gives 22 zeros.
void TestUniqueKey::keyOfGuid() {
    const QUuid guid(QStringLiteral("{01234567-89AB-CDEF-0123-456789ABCDEF}"));
    QVERIFY(!guid.isNull());
    QCOMPARE(UniqueKeyFromGuid(guid), QStringLiteral("018qLdYQlDxm4ZHMU9gytl"));
    QCOMPARE(UniqueKeyFromGuidText(QStringLiteral("{01234567-89ab-cdef-0123-456789abcdef}")),
             QStringLiteral("018qLdYQlDxm4ZHMU9gytl"));
    QCOMPARE(UniqueKeyFromGuid(QUuid()), Zeros(22));
}

// Too few digits, too many, none at all, or a letter past F must each raise EConvertError.
void TestUniqueKey::badGuidText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("too few digits") << QStringLiteral("0123456789ABCDEF0123456789ABCDE");
    QTest::newRow("too many digits") << QStringLiteral("0123456789ABCDEF0123456789ABCDEF0");
    QTest::newRow("letters beyond F do not count") << QStringLiteral("0123456789ABCDEF0123456789ABCDEG");
}

void TestUniqueKey::badGuidText() {
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(EConvertError, UniqueKeyFromGuidText(text));
}

// Draws 50000 keys. Each must be 22 alphabet characters and start with 0 to 3, since its first
// pair carries only eight bits.
void TestUniqueKey::newKeysAreWellFormedAndUnique() {
    const QString alphabet = QString::fromLatin1(UniqueKeyAlphabet);
    QCOMPARE(alphabet.size(), 64);
    constexpr int Count = 50000;
    QSet<QString> keys;
    keys.reserve(Count);
    QSet<QChar> firstCharacters;
    for (int i = 0; i < Count; ++i) {
        const QString key = NewUniqueKey();
        QCOMPARE(key.size(), UniqueKeyLength);
        QVERIFY2(key.at(0) >= QLatin1Char('0') && key.at(0) <= QLatin1Char('3'), qPrintable(key));
        for (const QChar c : key)
            QVERIFY2(alphabet.contains(c), qPrintable(key));
        firstCharacters.insert(key.at(0));
        keys.insert(key);
    }
    // The set keeps only distinct keys, so a size equal to Count means none repeated.
    QCOMPARE(keys.size(), Count);
    // The left group takes every value 0..255 over many keys, so all four
    // possible first characters turn up.
    QCOMPARE(firstCharacters.size(), 4);
}

QTEST_GUILESS_MAIN(TestUniqueKey)
#include "tst_uniquekey.moc"
