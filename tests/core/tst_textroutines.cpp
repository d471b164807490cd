// Text routines and sort-field lists.

#include "core/utDateFormat.h"
#include "core/utErrors.h"
#include "core/utTextRoutines.h"

#include <QtTest>

class TestTextRoutines : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void digitsToInt_data();
    void digitsToInt();
    void digitsToIntTooLong_data();
    void digitsToIntTooLong();

    void ageInYears_data();
    void ageInYears();
    void ageInYearsFromDates();
    void shortDateFormatOfLocales_data();
    void shortDateFormatOfLocales();
    void ageInYearsRejectsBadDates_data();
    void ageInYearsRejectsBadDates();

    void padding_data();
    void padding();
    void leftRightRepeatSpaces();

    void splitText_data();
    void splitText();
    void joinText();

    void normalizeOrderBy_data();
    void normalizeOrderBy();
    void toggleSortDirection_data();
    void toggleSortDirection();
    void toggleSortDirections_data();
    void toggleSortDirections();
    void stripSortDirection_data();
    void stripSortDirection();
    void mergeSortFields_data();
    void mergeSortFields();
};

// Fixes the short date format to month/day/year, the order the date strings in ageInYears_data and
// ageInYearsRejectsBadDates_data are written in; "5/10/1980" is 10 May.
void TestTextRoutines::initTestCase() {
    SetShortDateFormat(QStringLiteral("M/d/yyyy"));
}

void TestTextRoutines::cleanupTestCase() {
    SetShortDateFormat(QString());
}

// ---------------------------------------------------------------------------

void TestTextRoutines::digitsToInt_data() {
    // Only digits count, plus a minus sign when it is the first non-blank character: " -1a2 "
    // gives -12, while in "a-1" and "12-3" the minus is ignored. Leading zeros do not count toward
    // the length limit, so thirteen characters still give 42. Both ends of the 32-bit int range
    // are reached exactly.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("minus and letters, blanks around") << QStringLiteral(" -1a2 ") << -12;
    QTest::newRow("no digit") << QStringLiteral("abc") << 0;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("minus alone") << QStringLiteral("-") << 0;
    QTest::newRow("minus zero") << QStringLiteral("-0") << 0;
    QTest::newRow("minus not first") << QStringLiteral("a-1") << 1;
    QTest::newRow("inner minus ignored") << QStringLiteral("12-3") << 123;
    QTest::newRow("inner blanks") << QStringLiteral("1 2 3") << 123;
    QTest::newRow("phone number") << QStringLiteral("(555) 123-4") << 5551234;
    QTest::newRow("leading zeros beyond ten digits") << QStringLiteral("0000000000042") << 42;
    QTest::newRow("largest") << QStringLiteral("2147483647") << 2147483647;
    QTest::newRow("smallest") << QStringLiteral("-2147483648") << int(-2147483647 - 1);
}

void TestTextRoutines::digitsToInt() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(DigitsToInt(text), expected);
}

// A value outside the int range throws EConvertError rather than wrapping. The rows cover one past
// either end, and twenty digits gathered from a text with letters and blanks.
void TestTextRoutines::digitsToIntTooLong_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("one above the largest") << QStringLiteral("2147483648");
    QTest::newRow("one below the smallest") << QStringLiteral("-2147483649");
    QTest::newRow("twenty digits with letters") << QStringLiteral("FI 1234567890 1234567890");
}

void TestTextRoutines::digitsToIntTooLong() {
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(EConvertError, DigitsToInt(text));
}

// ---------------------------------------------------------------------------

void TestTextRoutines::ageInYears_data() {
    // Age is the number of whole birthdays reached, never below zero. A 29 February birth turns a
    // year older on 1 March in a common year (0 on 28 Feb 2001, 1 on 1 Mar 2001) but on 29
    // February in a leap year (23 on 28 Feb 2024, 24 on 29 Feb 2024). Times of day are ignored: a
    // 10 PM birth reaches 10 at 9 AM ten years on, and 9 AM on the birth day itself gives 0. ISO
    // dates parse as well as the M/d/yyyy form.
    QTest::addColumn<QString>("birth");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("expected");
    QTest::newRow("29 Feb, 28 Feb next year")
        << QStringLiteral("2/29/2000") << QStringLiteral("2/28/2001") << 0;
    QTest::newRow("29 Feb, 1 Mar next year")
        << QStringLiteral("2/29/2000") << QStringLiteral("3/1/2001") << 1;
    QTest::newRow("29 Feb, 28 Feb of a leap year")
        << QStringLiteral("2/29/2000") << QStringLiteral("2/28/2024") << 23;
    QTest::newRow("29 Feb, 29 Feb") << QStringLiteral("2/29/2000") << QStringLiteral("2/29/2024") << 24;
    QTest::newRow("29 Feb, 1 Mar of a leap year")
        << QStringLiteral("2/29/2000") << QStringLiteral("3/1/2024") << 24;
    QTest::newRow("birthday") << QStringLiteral("5/10/1980") << QStringLiteral("5/10/2020") << 40;
    QTest::newRow("day before the birthday")
        << QStringLiteral("5/10/1980") << QStringLiteral("5/9/2020") << 39;
    QTest::newRow("month before, later day")
        << QStringLiteral("5/10/1980") << QStringLiteral("4/30/2020") << 39;
    QTest::newRow("December birth, January reference")
        << QStringLiteral("12/31/1999") << QStringLiteral("1/1/2000") << 0;
    QTest::newRow("same day") << QStringLiteral("5/10/1980") << QStringLiteral("5/10/1980") << 0;
    QTest::newRow("reference a day before birth")
        << QStringLiteral("5/10/1980") << QStringLiteral("5/9/1980") << 0;
    QTest::newRow("reference years before birth")
        << QStringLiteral("1/1/2000") << QStringLiteral("6/1/1990") << 0;
    QTest::newRow("ISO dates") << QStringLiteral("2000-02-29") << QStringLiteral("2001-03-01") << 1;
    QTest::newRow("with times") << QStringLiteral("5/10/2000 10:00:00 PM")
                                << QStringLiteral("5/10/2010 9:00:00 AM") << 10;
    QTest::newRow("earlier time on the birth day")
        << QStringLiteral("5/10/2000 10:00:00 PM") << QStringLiteral("5/10/2000 9:00:00 AM") << 0;
}

void TestTextRoutines::ageInYears() {
    QFETCH(QString, birth);
    QFETCH(QString, reference);
    QFETCH(int, expected);
    QCOMPARE(AgeInYears(birth, reference), expected);
}

// In each row the format has four year digits. en_GB is expected as dd/MM/yyyy, and the C locale
// gives the same M/d/yyyy as en_US.
void TestTextRoutines::shortDateFormatOfLocales_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("format");
    QTest::newRow("no language set") << "C"
                                     << "M/d/yyyy";
    QTest::newRow("United States") << "en_US"
                                   << "M/d/yyyy";
    QTest::newRow("two-digit year widened") << "en_GB"
                                            << "dd/MM/yyyy";
    QTest::newRow("German") << "de_DE"
                            << "dd.MM.yyyy";
}

void TestTextRoutines::shortDateFormatOfLocales() {
    QFETCH(QString, locale);
    QFETCH(QString, format);
    QCOMPARE(ShortDateFormatOf(QLocale(locale)), format);
}

// The QDate overloads follow the same rules. From 4 July 1961 to 3 July 2024 is 63 calendar years
// minus one for the birthday not yet reached, so 62. Swapped dates give 0, and an invalid QDate on
// either side throws EConvertError.
void TestTextRoutines::ageInYearsFromDates() {
    QCOMPARE(AgeInYears(QDate(2000, 2, 29), QDate(2001, 2, 28)), 0);
    QCOMPARE(AgeInYears(QDate(2000, 2, 29), QDate(2001, 3, 1)), 1);
    QCOMPARE(AgeInYears(QDate(1961, 7, 4), QDate(2024, 7, 3)), 62);
    QCOMPARE(AgeInYears(QDate(2024, 7, 4), QDate(1961, 7, 3)), 0);
    QVERIFY_THROWS_EXCEPTION(EConvertError, AgeInYears(QDate(), QDate(2024, 1, 1)));
    QVERIFY_THROWS_EXCEPTION(EConvertError, AgeInYears(QDate(2000, 1, 1), QDate()));
}

// Text that does not parse as a date throws instead of giving an age: a word, a month of 13 under
// M/d/yyyy, and a blank birth.
void TestTextRoutines::ageInYearsRejectsBadDates_data() {
    QTest::addColumn<QString>("birth");
    QTest::addColumn<QString>("reference");
    QTest::newRow("birth not a date") << QStringLiteral("yesterday") << QStringLiteral("1/1/2020");
    QTest::newRow("reference not a date") << QStringLiteral("1/1/2000") << QStringLiteral("13/45/2020");
    QTest::newRow("blank birth") << QStringLiteral("  ") << QStringLiteral("1/1/2020");
}

void TestTextRoutines::ageInYearsRejectsBadDates() {
    QFETCH(QString, birth);
    QFETCH(QString, reference);
    QVERIFY_THROWS_EXCEPTION(EConvertError, AgeInYears(birth, reference));
}

// ---------------------------------------------------------------------------

void TestTextRoutines::padding_data() {
    // Both pads trim first and then fill with blanks to the width, PadLeft on the left and
    // PadRight on the right. A text that is too long is cut to the width: PadLeft keeps the last
    // characters ("abcdef" at 3 is "def") and PadRight the first ("abc"). A width of zero or below
    // gives an empty string, while an empty text at width 2 gives two blanks.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::newRow("shorter") << QStringLiteral("abc") << 5 << QStringLiteral("  abc")
                             << QStringLiteral("abc  ");
    QTest::newRow("blanks around are trimmed")
        << QStringLiteral("  abc  ") << 5 << QStringLiteral("  abc") << QStringLiteral("abc  ");
    QTest::newRow("exact") << QStringLiteral("abcde") << 5 << QStringLiteral("abcde")
                           << QStringLiteral("abcde");
    QTest::newRow("longer: last / first characters kept")
        << QStringLiteral("abcdef") << 3 << QStringLiteral("def") << QStringLiteral("abc");
    QTest::newRow("empty") << QString() << 2 << QStringLiteral("  ") << QStringLiteral("  ");
    QTest::newRow("width zero") << QStringLiteral("abc") << 0 << QString() << QString();
    QTest::newRow("negative width") << QStringLiteral("abc") << -3 << QString() << QString();
}

void TestTextRoutines::padding() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QCOMPARE(PadLeft(text, width), left);
    QCOMPARE(PadRight(text, width), right);
}

void TestTextRoutines::leftRightRepeatSpaces() {
    // RepeatText gives an empty string for a count of zero or below. LeftText and RightText return
    // the whole text when the count exceeds its length, and an empty string for zero or a negative
    // count.
    QCOMPARE(RepeatText(QStringLiteral("ab"), 3), QStringLiteral("ababab"));
    QCOMPARE(RepeatText(QStringLiteral("ab"), 1), QStringLiteral("ab"));
    QCOMPARE(RepeatText(QStringLiteral("ab"), 0), QString());
    QCOMPARE(RepeatText(QStringLiteral("ab"), -2), QString());

    QCOMPARE(LeftText(QStringLiteral("abcdef"), 2), QStringLiteral("ab"));
    QCOMPARE(RightText(QStringLiteral("abcdef"), 2), QStringLiteral("ef"));
    QCOMPARE(LeftText(QStringLiteral("abc"), 10), QStringLiteral("abc"));
    QCOMPARE(RightText(QStringLiteral("abc"), 10), QStringLiteral("abc"));
    QCOMPARE(LeftText(QStringLiteral("abc"), 0), QString());
    QCOMPARE(RightText(QStringLiteral("abc"), -1), QString());

    // Spaces never returns fewer than one blank: 0 and -4 both give a single blank.
    QCOMPARE(Spaces(3), QStringLiteral("   "));
    QCOMPARE(Spaces(1), QStringLiteral(" "));
    QCOMPARE(Spaces(0), QStringLiteral(" "));
    QCOMPARE(Spaces(-4), QStringLiteral(" "));

    // Upper-casing changes letters only; digits, blanks and '-' stay as they are.
    QCOMPARE(UpperText(QStringLiteral("aBc 1-x")), QStringLiteral("ABC 1-X"));
}

// ---------------------------------------------------------------------------

void TestTextRoutines::splitText_data() {
    // Any single character of delimiters splits the text. textCase 1 upper-cases the pieces, 2
    // lower-cases them, and any other value (0, 3) keeps their case; trim strips blanks from each
    // piece. Empty pieces are kept, including the one after a trailing delimiter, but an empty
    // text gives no pieces at all.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiters");
    QTest::addColumn<int>("textCase");
    QTest::addColumn<bool>("trim");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("any of the delimiters")
        << QStringLiteral("a,b;c") << QStringLiteral(",;") << 0 << false << QStringList{"a", "b", "c"};
    QTest::newRow("trimmed") << QStringLiteral(" a , b ") << QStringLiteral(",") << 0 << true
                             << QStringList{"a", "b"};
    QTest::newRow("not trimmed") << QStringLiteral(" a , b ") << QStringLiteral(",") << 0 << false
                                 << QStringList{" a ", " b "};
    QTest::newRow("upper case") << QStringLiteral("x,Y") << QStringLiteral(",") << 1 << false
                                << QStringList{"X", "Y"};
    QTest::newRow("lower case") << QStringLiteral("X,y") << QStringLiteral(",") << 2 << false
                                << QStringList{"x", "y"};
    QTest::newRow("other case value keeps case")
        << QStringLiteral("X,y") << QStringLiteral(",") << 3 << false << QStringList{"X", "y"};
    QTest::newRow("empty piece between delimiters")
        << QStringLiteral("a,,b") << QStringLiteral(",") << 0 << false << QStringList{"a", "", "b"};
    QTest::newRow("delimiter at the end")
        << QStringLiteral("a,") << QStringLiteral(",") << 0 << false << QStringList{"a", ""};
    QTest::newRow("no delimiter in text")
        << QStringLiteral("abc") << QStringLiteral(",") << 0 << false << QStringList{"abc"};
    QTest::newRow("empty text") << QString() << QStringLiteral(",") << 0 << false << QStringList{};
    QTest::newRow("blank as delimiter")
        << QStringLiteral("FI 24 X") << QStringLiteral(" ") << 2 << false << QStringList{"fi", "24", "x"};
}

void TestTextRoutines::splitText() {
    QFETCH(QString, text);
    QFETCH(QString, delimiters);
    QFETCH(int, textCase);
    QFETCH(bool, trim);
    QFETCH(QStringList, expected);
    // The list starts with a stale entry to show that SplitText replaces its content instead of
    // appending; the return value is the number of pieces.
    QStringList list{QStringLiteral("left over")};
    QCOMPARE(SplitText(text, delimiters, list, textCase, trim), int(expected.size()));
    QCOMPARE(list, expected);
}

void TestTextRoutines::joinText() {
    // The separator goes only between items. One item gets none, an empty list gives an empty
    // string, and an empty item leaves two separators side by side.
    QCOMPARE(JoinText({"a", "b", "c"}, QStringLiteral(", ")), QStringLiteral("a, b, c"));
    QCOMPARE(JoinText({"a"}, QStringLiteral(",")), QStringLiteral("a"));
    QCOMPARE(JoinText({}, QStringLiteral(",")), QString());
    QCOMPARE(JoinText({"a", "", "b"}, QStringLiteral("|")), QStringLiteral("a||b"));
}

// ---------------------------------------------------------------------------

void TestTextRoutines::normalizeOrderBy_data() {
    // Every blank, tab and line break is removed, not just those around items, so "fino desc"
    // becomes "FINODESC" with its direction run into the field name; the rest is upper-cased.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blanks and case") << QStringLiteral(" fino desc, date ")
                                     << QStringLiteral("FINODESC,DATE");
    QTest::newRow("tabs and line breaks") << QStringLiteral("fino\t,\r\ndate") << QStringLiteral("FINO,DATE");
    QTest::newRow("empty") << QString() << QString();
}

void TestTextRoutines::normalizeOrderBy() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(NormalizeOrderBy(text), expected);
}

// Only an exact " DESC" or " ASC" at the end, after a blank, counts as a direction. DESC becomes
// ASC, ASC becomes DESC, and an item with neither gets " DESC" appended. "DESCR DESC" shows that
// only the end is examined. "CASE_ASC" has no blank before ASC, so it is treated as a bare field.
void TestTextRoutines::toggleSortDirection_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no direction") << QStringLiteral("NAME") << QStringLiteral("NAME DESC");
    QTest::newRow("DESC") << QStringLiteral("NAME DESC") << QStringLiteral("NAME ASC");
    QTest::newRow("ASC") << QStringLiteral("NAME ASC") << QStringLiteral("NAME DESC");
    QTest::newRow("field beginning with DESC") << QStringLiteral("DESCR DESC") << QStringLiteral("DESCR ASC");
    QTest::newRow("field ending in ASC") << QStringLiteral("CASE_ASC") << QStringLiteral("CASE_ASC DESC");
    // The end is tested with exact letter case: a lower-case direction is not seen.
    QTest::newRow("lower-case direction") << QStringLiteral("name desc") << QStringLiteral("name desc DESC");
}

void TestTextRoutines::toggleSortDirection() {
    QFETCH(QString, item);
    QFETCH(QString, expected);
    QCOMPARE(ToggleSortDirection(item), expected);
}

// The list form splits on commas and trims and upper-cases each item before toggling. That is why
// lower-case "asc" is seen here, though ToggleSortDirection alone would not see it. Items are
// joined with a bare comma.
void TestTextRoutines::toggleSortDirections_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("expected");
    QTest::newRow("mixed") << QStringLiteral("name, date desc") << QStringLiteral("NAME DESC,DATE ASC");
    QTest::newRow("one item") << QStringLiteral("FINO") << QStringLiteral("FINO DESC");
    QTest::newRow("lower-case asc") << QStringLiteral("a asc,b") << QStringLiteral("A DESC,B DESC");
    QTest::newRow("empty") << QString() << QString();
}

void TestTextRoutines::toggleSortDirections() {
    QFETCH(QString, list);
    QFETCH(QString, expected);
    QCOMPARE(ToggleSortDirections(list), expected);
    // Toggling twice gives back the directions (items upper-cased, ASC explicit).
    if (!list.isEmpty())
        QCOMPARE(ToggleSortDirections(ToggleSortDirections(expected)), expected);
}

// Stripping, unlike toggling, removes a trailing ASC or DESC in any letter case.
void TestTextRoutines::stripSortDirection_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("expected");
    QTest::newRow("DESC") << QStringLiteral("NAME DESC") << QStringLiteral("NAME");
    QTest::newRow("asc in lower case") << QStringLiteral("NAME asc") << QStringLiteral("NAME");
    QTest::newRow("Desc mixed case") << QStringLiteral("NAME Desc") << QStringLiteral("NAME");
    QTest::newRow("none") << QStringLiteral("NAME") << QStringLiteral("NAME");
}

void TestTextRoutines::stripSortDirection() {
    QFETCH(QString, item);
    QFETCH(QString, expected);
    QCOMPARE(StripSortDirection(item), expected);
}

// The result is the primary items followed by the secondary ones whose field, direction aside, is
// not already there, all trimmed, upper-cased and joined with commas. Each field appears once: the
// primary's direction wins over "name desc", and in "B, B DESC" only the first B is kept. A single
// blank before a direction survives ("B DESC"), unlike in NormalizeOrderBy.
void TestTextRoutines::mergeSortFields_data() {
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("secondary");
    QTest::addColumn<QString>("expected");
    QTest::newRow("field of primary left out")
        << QStringLiteral("DATE DESC") << QStringLiteral("FINO, UNIQUEKEY, DATE")
        << QStringLiteral("DATE DESC,FINO,UNIQUEKEY");
    QTest::newRow("direction of primary wins")
        << QStringLiteral("NAME ASC") << QStringLiteral("name desc, fino") << QStringLiteral("NAME ASC,FINO");
    QTest::newRow("empty primary") << QString() << QStringLiteral("a, b") << QStringLiteral("A,B");
    QTest::newRow("empty secondary") << QStringLiteral("fino") << QString() << QStringLiteral("FINO");
    QTest::newRow("secondary repeats a field")
        << QStringLiteral("A") << QStringLiteral("B, B DESC") << QStringLiteral("A,B");
    QTest::newRow("several primary items")
        << QStringLiteral("a , b desc") << QStringLiteral("c, a") << QStringLiteral("A,B DESC,C");
}

void TestTextRoutines::mergeSortFields() {
    QFETCH(QString, primary);
    QFETCH(QString, secondary);
    QFETCH(QString, expected);
    QCOMPARE(MergeSortFields(primary, secondary), expected);
}

QTEST_GUILESS_MAIN(TestTextRoutines)
#include "tst_textroutines.moc"
