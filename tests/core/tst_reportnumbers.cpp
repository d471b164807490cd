// Report numbers: recognising, splitting and normalising them.

#include "core/utReportNumbers.h"

#include <QtTest>

// Data-driven: QtTest runs each slot once for every row its _data slot adds, and QFETCH reads that
// row's columns.
class TestReportNumbers : public QObject {
    Q_OBJECT
private slots:
    void parts_data();
    void parts();
    void splitReportNumber_data();
    void splitReportNumber();
    void normalizeReportNumber_data();
    void normalizeReportNumber();
    void padNumber_data();
    void padNumber();
};

// Start is the 1-based position of the sequence, 0 when the text ends right after the type, and -1
// when the text is not a report number; IsReportNumber must agree with start >= 0. In
// "ABCD24FIR000123" the four-character prefix, two year digits and three type letters take nine
// characters, so the sequence begins at position 10. In "AB24FIRA12" it begins at 8.
void TestReportNumbers::parts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("sequence");
    QTest::newRow("full number") << QStringLiteral("ABCD24FIR000123") << QStringLiteral("ABCD") << 10
                                 << QStringLiteral("000123");
    QTest::newRow("lower case, short sequence")
        << QStringLiteral("abcd24fir123") << QStringLiteral("abcd") << 10 << QStringLiteral("123");
    QTest::newRow("ends after the type")
        << QStringLiteral("ABCD24FIR") << QStringLiteral("ABCD") << 0 << QString();
    QTest::newRow("one-letter prefix, no sequence")
        << QStringLiteral("A24FIR") << QStringLiteral("A") << 0 << QString();
    QTest::newRow("letter in the sequence")
        << QStringLiteral("AB24FIRA12") << QStringLiteral("AB") << 8 << QStringLiteral("A12");
    QTest::newRow("prefix of any non-digits")
        << QStringLiteral("A-B24FIR7") << QStringLiteral("A-B") << 9 << QStringLiteral("7");
    // A text is rejected when nothing comes before the first digit, when more than four characters
    // come before it, or when it has no digit at all. Only the too-long case also clears the
    // prefix.
    QTest::newRow("no prefix") << QStringLiteral("24FIR000123") << QString() << -1 << QString();
    QTest::newRow("prefix too long") << QStringLiteral("ABCDE24FIR1") << QString() << -1 << QString();
    QTest::newRow("no digit") << QStringLiteral("ABCDEFG") << QString() << -1 << QString();
    QTest::newRow("empty") << QString() << QString() << -1 << QString();
    // A prefix of up to four characters is still reported when what follows is malformed. At least
    // five characters must follow it ("ABCD1" and "A24FI" fall short). The first two must be
    // digits and the next three must not be, so "X123456" fails because "345" would be the type.
    QTest::newRow("first digit fifth, rest too short")
        << QStringLiteral("ABCD1") << QStringLiteral("ABCD") << -1 << QString();
    QTest::newRow("rest of four characters")
        << QStringLiteral("A24FI") << QStringLiteral("A") << -1 << QString();
    QTest::newRow("one digit of year")
        << QStringLiteral("AB2XFIR1") << QStringLiteral("AB") << -1 << QString();
    QTest::newRow("digit in the type")
        << QStringLiteral("AB24F1R1") << QStringLiteral("AB") << -1 << QString();
    QTest::newRow("digits only after prefix")
        << QStringLiteral("X123456") << QStringLiteral("X") << -1 << QString();
}

void TestReportNumbers::parts() {
    QFETCH(QString, text);
    QFETCH(QString, prefix);
    QFETCH(int, start);
    QFETCH(QString, sequence);
    QCOMPARE(ReportNumberPrefix(text), prefix);
    QCOMPARE(ReportNumberStart(text), start);
    QCOMPARE(IsReportNumber(text), start >= 0);
    QCOMPARE(ReportNumberSequence(text), sequence);
}

// The sequence comes before the type, both in SplitReportNumber's arguments and in the expected
// column; letter case is kept as typed.
void TestReportNumbers::splitReportNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("expected"); // prefix, year, sequence, type
    QTest::newRow("full") << QStringLiteral("ABCD24FIR000123") << true
                          << QStringList{"ABCD", "24", "000123", "FIR"};
    QTest::newRow("no sequence") << QStringLiteral("ab24fir") << true << QStringList{"ab", "24", "", "fir"};
    QTest::newRow("not a number") << QStringLiteral("24FIR1") << false << QStringList{"", "", "", ""};
}

void TestReportNumbers::splitReportNumber() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QStringList, expected);
    // Every output starts as "old", so the failing row shows that all four are cleared to empty
    // strings rather than left alone.
    QString prefix = QStringLiteral("old"), year = QStringLiteral("old"), sequence = QStringLiteral("old"),
            type = QStringLiteral("old");
    QCOMPARE(SplitReportNumber(text, prefix, year, sequence, type), ok);
    QCOMPARE((QStringList{prefix, year, sequence, type}), expected);
}

// Normalising upper-cases a valid number and pads its sequence to six characters, with zeros
// placed after any leading letters: "a12" becomes "A00012". A sequence longer than six stays as it
// is. Text that is not a report number comes back unchanged, lower case included.
void TestReportNumbers::normalizeReportNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("lower case, short sequence")
        << QStringLiteral("abcd24fir123") << QStringLiteral("ABCD24FIR000123");
    QTest::newRow("no sequence") << QStringLiteral("ABCD24FIR") << QStringLiteral("ABCD24FIR000000");
    QTest::newRow("letter in sequence") << QStringLiteral("AB24FIRA12") << QStringLiteral("AB24FIRA00012");
    QTest::newRow("lower-case letter in sequence")
        << QStringLiteral("ab24fira12") << QStringLiteral("AB24FIRA00012");
    QTest::newRow("already normal") << QStringLiteral("AB24FIR000123") << QStringLiteral("AB24FIR000123");
    QTest::newRow("long sequence kept") << QStringLiteral("A24FIR1234567") << QStringLiteral("A24FIR1234567");
    QTest::newRow("no prefix: unchanged") << QStringLiteral("24FIR000123") << QStringLiteral("24FIR000123");
    QTest::newRow("prefix too long: unchanged")
        << QStringLiteral("ABCDE24FIR1") << QStringLiteral("ABCDE24FIR1");
    QTest::newRow("not a number, lower case kept") << QStringLiteral("smith") << QStringLiteral("smith");
    QTest::newRow("empty") << QString() << QString();
}

void TestReportNumbers::normalizeReportNumber() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(NormalizeReportNumber(text), expected);
}

// Zeros go after the leading upper-case letters, enough to reach the width: "AB1" at 6 needs
// three, giving "AB0001". Lower-case letters do not count as leading, so "ab1" gets its zeros in
// front. A text already at or past the width, or a width of zero, is returned unchanged.
void TestReportNumbers::padNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("digit") << QStringLiteral("7") << 6 << QStringLiteral("000007");
    QTest::newRow("longer stays") << QStringLiteral("1234567") << 6 << QStringLiteral("1234567");
    QTest::newRow("exact width") << QStringLiteral("123456") << 6 << QStringLiteral("123456");
    QTest::newRow("empty") << QString() << 6 << QStringLiteral("000000");
    QTest::newRow("one letter") << QStringLiteral("A12") << 6 << QStringLiteral("A00012");
    QTest::newRow("two letters") << QStringLiteral("AB1") << 6 << QStringLiteral("AB0001");
    QTest::newRow("letters only") << QStringLiteral("ABC") << 6 << QStringLiteral("ABC000");
    QTest::newRow("lower-case letters are not kept in front")
        << QStringLiteral("ab1") << 6 << QStringLiteral("000ab1");
    QTest::newRow("letter after digits") << QStringLiteral("1A") << 4 << QStringLiteral("001A");
    QTest::newRow("width zero") << QStringLiteral("12") << 0 << QStringLiteral("12");
}

void TestReportNumbers::padNumber() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(PadNumber(text, width), expected);
}

QTEST_GUILESS_MAIN(TestReportNumbers)
#include "tst_reportnumbers.moc"
