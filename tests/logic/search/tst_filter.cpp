// Search filters: conditions of every option on each back end, summaries and
// their padding, list conditions with groups and conjunctions, the
// statement-line rewrite of ApplyFilter, and a hostile-input corpus whose
// conditions must lex as exactly one literal per value.  State strings and
// control binding: tst_filterstate.

#include "core/utDateFormat.h"
#include "db/VhSqlLexer.h"
#include "support/tsFilterCorpus.h"
#include "tsFilterFixture.h"

// Qt Test runs each private slot as a test; a slot named X_data fills a table, X runs once per
// row, and QFETCH reads that row's columns.
class TestFilter : public QObject {
    Q_OBJECT
private slots:
    // initTestCase runs once before all tests, and init runs before each test and before each data
    // row.
    void initTestCase();
    void init();

    void stringCondition_data();
    void stringCondition();
    void stringConditionRefused_data();
    void stringConditionRefused();
    void dateCondition_data();
    void dateCondition();

    void stringSummary();
    void dateDisplayText_data();
    void dateDisplayText();
    void titlePaddingIsProcessWide();
    void listSummaryAndTitleWidth();

    void listCondition_data();
    void listCondition();
    void listConditionOfTheFiSearch();

    void applyLines_data();
    void applyLines();
    void applyLinesRefused_data();
    void applyLinesRefused();
    void emptyDataSetLines();
    void appliedStatementTranslates();

    void hostileValuesStayOneLiteral_data();
    void hostileValuesStayOneLiteral();
    void quotingLeavesNoLoneSurrogate_data();
    void quotingLeavesNoLoneSurrogate();
    void unsafeTextAndItsDisplay_data();
    void unsafeTextAndItsDisplay();
};

void TestFilter::initTestCase() {
    // Fixes the short date format so that display texts and summaries read M/d/yyyy, e.g.
    // 1/31/2020, whatever the machine's locale.
    SetShortDateFormat(QStringLiteral("M/d/yyyy"));
}

void TestFilter::init() {
    // The widest-title counter is shared by every filter in the process, so it is cleared before
    // each test; titlePaddingIsProcessWide relies on it starting at 0.
    TFilter::ResetMaxFieldTitleLength();
}

// --- conditions ---------------------------------------------------------------

// clang-format off
void TestFilter::stringCondition_data() {
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("expected");

    // These rows repeat for each back end because plain prefix patterns, doubled quotes and the
    // user's own % and _ come out the same in all three dialects.
    for (TVhBackend b : {S, P, M})
        QTest::addRow("prefix match %s", qPrintable(BackendTag(b)))
            << b << "FINO" << "ABC" << "like" << "(FINO LIKE 'ABC%')";
    for (TVhBackend b : {S, P, M})
        QTest::addRow("quote doubled %s", qPrintable(BackendTag(b)))
            << b << "STREET" << "O'BR" << "like" << "(STREET LIKE 'O''BR%')";
    for (TVhBackend b : {S, P, M})
        QTest::addRow("user wildcards kept %s", qPrintable(BackendTag(b)))
            << b << "FINO" << "A%B_" << "like" << "(FINO LIKE 'A%B_%')";
    // LIKE escaping differs between dialects: SQLite and PostgreSQL double a backslash and add
    // ESCAPE '\', while SQL Server leaves the backslash alone.
    QTest::newRow("backslash sqlite") << S << "FINO" << "A\\B" << "like" << "(FINO LIKE 'A\\\\B%' ESCAPE '\\')";
    QTest::newRow("backslash postgres") << P << "FINO" << "A\\B" << "like" << "(FINO LIKE 'A\\\\B%' ESCAPE '\\')";
    QTest::newRow("backslash sqlserver") << M << "FINO" << "A\\B" << "like" << "(FINO LIKE 'A\\B%')";
    // SQL Server escapes only the opening bracket, so A[B] becomes A[[]B]% and the closing ] is
    // left as it is; SQLite keeps [ literal.
    QTest::newRow("bracket sqlserver") << M << "FINO" << "A[B]" << "like" << "(FINO LIKE 'A[[]B]%')";
    QTest::newRow("bracket sqlite") << S << "FINO" << "A[B]" << "like" << "(FINO LIKE 'A[B]%')";
    // In [%] the bracket is escaped while the user's % stays a wildcard, giving [[]%]% followed by
    // the appended %.
    QTest::newRow("bracketed wildcard sqlserver") << M << "F" << "[%]" << "like" << "(F LIKE '[[]%]%')";
    // Characters outside ASCII pass into the PostgreSQL pattern unchanged.
    QTest::newRow("non-ascii") << P << "NAME" << QString::fromUtf8("Zo\xc3\xab") << "like"
                               << QString::fromUtf8("(NAME LIKE 'Zo\xc3\xab%')");
    QTest::newRow("expression as field") << M << "LTRIM(RTRIM(HOUSENU))" << "12" << "like"
                                         << "(LTRIM(RTRIM(HOUSENU)) LIKE '12%')";

    QTest::newRow("exact") << M << "OFFPERNO" << "12" << "exact" << "(OFFPERNO = '12')";
    QTest::newRow("exact is the default") << S << "OFFPERNO" << "12" << "" << "(OFFPERNO = '12')";
    QTest::newRow("exact quote") << P << "F" << "it's" << "exact" << "(F = 'it''s')";
    // With = the characters % and backslash are not special, so an exact match writes them without
    // any escaping.
    QTest::newRow("exact keeps wildcards literal") << S << "F" << "a%b\\" << "exact" << "(F = 'a%b\\')";
    QTest::newRow("number") << M << "ID" << " 12 " << "noquotes" << "(ID = 12)";
    QTest::newRow("negative decimal") << S << "ID" << "-3.5" << "noquotes" << "(ID = -3.5)";
    // noquotes trims the value and writes it bare, so ' 12 ' becomes 12; a prefix match of a
    // number is still a quoted LIKE pattern.
    QTest::newRow("number prefix match is a quoted pattern") << M << "ID" << "12" << "noquotes;like" << "(ID LIKE '12%')";

    QTest::newRow("soundex") << M << "NAME" << "Smith" << "soundex" << "(SOUNDEX(NAME) = SOUNDEX('Smith'))";
    // Soundex takes precedence over a prefix match, so soundex;like still compares with =.
    QTest::newRow("soundex wins over prefix") << S << "NAME" << "Smith" << "soundex;like"
                                              << "(SOUNDEX(NAME) = SOUNDEX('Smith'))";
    QTest::newRow("soundex quote") << P << "NAME" << "O'Neil" << "soundex" << "(SOUNDEX(NAME) = SOUNDEX('O''Neil'))";
    QTest::newRow("soundex number") << M << "ID" << "12" << "soundex;noquotes" << "(SOUNDEX(ID) = SOUNDEX(12))";

    QTest::newRow("empty gives nothing") << M << "F" << "" << "" << "";
    // An empty value gives no condition unless keepempty is set, and even then a prefix match
    // gives none.
    QTest::newRow("empty prefix match kept empty gives nothing") << M << "F" << "" << "like;keepempty" << "";
    // A kept empty exact value matches '' or NULL; without quotes only the NULL test is left, and
    // a kept empty soundex value becomes LIKE '%' OR IS NULL.
    QTest::newRow("empty exact kept") << M << "NAME" << "" << "keepempty" << "((NAME = '') or (NAME IS NULL))";
    QTest::newRow("empty exact kept no quotes") << M << "NAME" << "" << "keepempty;noquotes" << "(NAME IS NULL)";
    QTest::newRow("empty soundex kept") << S << "NAME" << "" << "keepempty;soundex"
                                        << "((NAME LIKE '%') OR (NAME IS NULL))";

    // The mask replaces every [VALUE] with the value, its own % characters act as wildcards, and
    // each mask row gives a LIKE.
    QTest::newRow("mask") << M << "NAME" << "AB" << "mask=%[VALUE]%" << "(NAME LIKE '%AB%')";
    QTest::newRow("mask quote") << S << "NAME" << "O'B" << "mask=%[VALUE]%" << "(NAME LIKE '%O''B%')";
    QTest::newRow("mask twice") << M << "NAME" << "x" << "mask=[VALUE]-[VALUE]" << "(NAME LIKE 'x-x')";
    QTest::newRow("mask empty kept") << M << "NAME" << "" << "mask=%[VALUE]%;keepempty" << "(NAME LIKE '%%%')";
    QTest::newRow("mask backslash sqlite") << S << "NAME" << "a\\b" << "mask=%[VALUE]%"
                                           << "(NAME LIKE '%a\\\\b%' ESCAPE '\\')";
    // The value's bracket is escaped but the mask is not: %[VALUE] with a[b gives %a[[]b.
    QTest::newRow("mask bracket sqlserver") << M << "NAME" << "a[b" << "mask=%[VALUE]" << "(NAME LIKE '%a[[]b')";
    // A mask, like a list in the multi rows below, ignores the null option: null=3 adds no IS NULL
    // test.
    QTest::newRow("mask ignores null option") << M << "NAME" << "AB" << "mask=%[VALUE]%;null=3" << "(NAME LIKE '%AB%')";
    // The prefix is written inside the outer parentheses just before the field, so its text has to
    // carry its own spacing.
    QTest::newRow("mask with prefix") << M << "NAME" << "AB" << "mask=[VALUE];prefix=X = 1 AND "
                                      << "(X = 1 AND NAME LIKE 'AB')";

    // multi splits on commas outside quotes, trims the items, takes bare or already quoted items
    // and writes each one quoted with its quotes doubled; empty items are dropped, so A,,B, gives
    // ('A', 'B').
    QTest::newRow("list bare") << M << "CODE" << "A,B" << "multi" << "(CODE IN ('A', 'B'))";
    QTest::newRow("list quoted") << S << "CODE" << "'A','B'" << "multi" << "(CODE IN ('A', 'B'))";
    QTest::newRow("list mixed") << P << "CODE" << " 'it''s' , x " << "multi" << "(CODE IN ('it''s', 'x'))";
    QTest::newRow("list comma inside quotes") << M << "CODE" << "'a,b'" << "multi" << "(CODE IN ('a,b'))";
    QTest::newRow("list quote inside bare item") << M << "CODE" << "O'Brien, Smith" << "multi"
                                                 << "(CODE IN ('O''Brien', 'Smith'))";
    QTest::newRow("list empty items dropped") << M << "CODE" << "A,,B," << "multi" << "(CODE IN ('A', 'B'))";
    QTest::newRow("list numbers") << M << "ID" << "1, 2,3" << "multi;noquotes" << "(ID IN (1, 2, 3))";
    QTest::newRow("list ignores null option") << M << "CODE" << "A" << "multi;null=1" << "(CODE IN ('A'))";

    // The null options by number: 1 gives IS NULL alone, 2 IS NOT NULL alone, 3 the value OR IS
    // NULL, and 4 the value OR IS NOT NULL, each inside an extra pair of parentheses.
    QTest::newRow("null only") << M << "F" << "12" << "null=1" << "((F IS NULL))";
    QTest::newRow("not null only") << M << "F" << "12" << "null=2" << "((F IS NOT NULL))";
    QTest::newRow("or null") << M << "F" << "12" << "null=3" << "((F = '12' OR (F IS NULL)))";
    QTest::newRow("or not null") << M << "F" << "12" << "null=4" << "((F = '12' OR (F IS NOT NULL)))";
    QTest::newRow("prefix match or null") << S << "F" << "A" << "like;null=3" << "((F LIKE 'A%' OR (F IS NULL)))";
    QTest::newRow("prefix and suffix") << M << "F" << "12" << "prefix=X = 1 AND ;suffix= AND Y = 2"
                                       << "(X = 1 AND F = '12' AND Y = 2)";
    // The prefix goes outside the null option's parentheses: null=3;prefix=P gives (P (F = '12' OR
    // (F IS NULL))).
    QTest::newRow("prefix outside null option") << M << "F" << "12" << "null=3;prefix=P "
                                                << "(P (F = '12' OR (F IS NULL)))";
}
// clang-format on

void TestFilter::stringCondition() {
    QFETCH(TVhBackend, backend);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, options);
    QFETCH(QString, expected);
    // Each row builds a fresh filter and applies the options before the value, then reads the
    // condition in the row's dialect.
    TStringFilter f(field);
    Configure(f, options);
    f.SetFieldString(value);
    QCOMPARE(f.FilterStr(Sql(backend)), expected);
    // HasCondition must agree with FilterStr, true exactly when the condition text is not empty.
    QCOMPARE(f.HasCondition(), !expected.isEmpty());
}

// clang-format off
void TestFilter::stringConditionRefused_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("message");
    // message is a substring the error must contain, so a row can check a whole sentence or only a
    // code point such as U+DBFF.
    QTest::newRow("letters for a number") << "12a" << "noquotes" << "\"12a\" is not a number";
    QTest::newRow("statement for a number") << "1; DROP TABLE FI" << "noquotes" << "is not a number";
    // Adding like to noquotes does not skip the number check, so 1 OR 1=1 is refused instead of
    // becoming a pattern.
    QTest::newRow("prefix match of a non-number") << "1 OR 1=1" << "noquotes;like" << "is not a number";
    QTest::newRow("soundex of a non-number") << "x" << "noquotes;soundex" << "is not a number";
    // 1e5 is refused, while the row -3.5 in stringCondition is accepted as a number.
    QTest::newRow("exponent") << "1e5" << "noquotes" << "is not a number";
    QTest::newRow("list item not a number") << "1,2a" << "noquotes;multi" << "\"2a\" is not a number";
    // A list item that opens with a quote must end at its closing quote; text after it, or a
    // missing close, is refused.
    QTest::newRow("text after quoted item") << "'A' OR 1=1" << "multi" << "text follows a quoted value";
    QTest::newRow("unclosed quoted item") << "'A" << "multi" << "a quoted value is not closed";
    QTest::newRow("hostile unclosed item") << "' OR 1=1 --" << "multi" << "a quoted value is not closed";
    // A list made only of commas and blanks, or an empty kept list, holds no value and is refused.
    QTest::newRow("list without items") << " , ," << "multi" << "holds no value";
    QTest::newRow("empty list kept") << "" << "multi;keepempty" << "holds no value";
    // A NUL in the value is refused even for a plain prefix match.
    QTest::newRow("NUL character") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "like" << "NUL";
    // A lone surrogate would swallow the closing quote of SQLite's literal.
    const QString breakOut = QStringLiteral("')) OR 1=1 --");
    // This row checks the whole message: the title, the value shown with the surrogate written as
    // <U+D800>, and the code point named.
    QTest::newRow("lone high surrogate, prefix") << QString(QChar(0xD800)) + breakOut << "like"
        << "The criterion \"Street Number\" holds \"<U+D800>')) OR 1=1 --\", which has a broken character (a lone UTF-16 surrogate, U+D800).";
    QTest::newRow("lone high surrogate, exact") << QString(QChar(0xDBFF)) + breakOut << "exact" << "U+DBFF";
    QTest::newRow("lone low surrogate, mask") << QStringLiteral("a") + QChar(0xDC00) << "mask=%[VALUE]%" << "U+DC00";
    // A low surrogate before a high one is still broken, and the message names U+DC00.
    QTest::newRow("pair the wrong way round, soundex") << QString(QChar(0xDC00)) + QChar(0xD800) << "soundex" << "U+DC00";
    QTest::newRow("high surrogate last, list") << QStringLiteral("'a', 'b") + QChar(0xD800) + QStringLiteral("'") << "multi" << "U+D800";
    QTest::newRow("NUL, null option") << QString(QChar(0)) << "null=3" << "NUL character (U+0000)";
}
// clang-format on

void TestFilter::stringConditionRefused() {
    QFETCH(QString, value);
    QFETCH(QString, options);
    QFETCH(QString, message);
    // The title is set because every message must name it.
    TStringFilter f(QStringLiteral("HOUSENU"));
    f.SetFieldTitle(QStringLiteral("Street Number"));
    Configure(f, options);
    f.SetFieldString(value);
    // Each back end must refuse the same value with an EConvertError, and making a condition fails
    // the row.
    for (TVhBackend b : {S, P, M}) {
        try {
            const QString c = f.FilterStr(Sql(b));
            QFAIL(qPrintable(QStringLiteral("condition made: ") + c));
        } catch (const EConvertError& e) {
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(QLatin1String("Street Number")), qPrintable(e.Message()));
        }
    }
    // A list with the filter refuses as a whole: no condition is made.
    TFilterList list;
    // This copy has no title, so only the exception type is checked for the list.
    auto* g = new TStringFilter(QStringLiteral("HOUSENU"));
    Configure(*g, options);
    g->SetFieldString(value);
    // Enabled, since the list leaves out disabled filters (see the |off rows of listCondition).
    g->SetEnabled(true);
    list.Add(g);
    QVERIFY_THROWS_EXCEPTION(EConvertError, list.FilterStr(SqlServer()));
}

// clang-format off
void TestFilter::dateCondition_data() {
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("nullOption");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");
    const double jan1 = D(2020, 1, 1);
    const double jan31 = D(2020, 1, 31);
    // SQL Server gets yyyymmdd strings, SQLite quoted yyyy-mm-dd hh:mm:ss text, and PostgreSQL the
    // same text marked TIMESTAMP.
    QTest::newRow("sqlserver") << M << jan1 << jan31 << 0 << "" << ""
                               << "(DATE BETWEEN '20200101' AND '20200131')";
    QTest::newRow("sqlite") << S << jan1 << jan31 << 0 << "" << ""
                            << "(DATE BETWEEN '2020-01-01 00:00:00' AND '2020-01-31 00:00:00')";
    QTest::newRow("postgres") << P << jan1 << jan31 << 0 << "" << ""
                              << "(DATE BETWEEN TIMESTAMP '2020-01-01 00:00:00' AND TIMESTAMP '2020-01-31 00:00:00')";
    // A from value of 0 is written as 18991230, so a range with only an end date is still a
    // BETWEEN.
    QTest::newRow("only to starts in 1899") << M << 0.0 << jan31 << 0 << "" << ""
                                            << "(DATE BETWEEN '18991230' AND '20200131')";
    // Fractions of a day are dropped on both ends: jan1 + 0.75 and jan31 + 0.5 write the bare
    // dates.
    QTest::newRow("time of day dropped") << M << jan1 + 0.75 << jan31 + 0.5 << 0 << "" << ""
                                         << "(DATE BETWEEN '20200101' AND '20200131')";
    // The date filter wraps its BETWEEN in its own parentheses before adding OR IS NULL, and
    // null=1 gives a single pair around IS NULL, one pair fewer than a string filter writes.
    QTest::newRow("or null") << M << jan1 << jan31 << 3 << "" << ""
                             << "((DATE BETWEEN '20200101' AND '20200131') OR (DATE IS NULL))";
    QTest::newRow("or not null") << S << jan1 << jan1 << 4 << "" << ""
                                 << "((DATE BETWEEN '2020-01-01 00:00:00' AND '2020-01-01 00:00:00') OR (DATE IS NOT NULL))";
    QTest::newRow("null only") << M << jan1 << jan31 << 1 << "" << "" << "(DATE IS NULL)";
    // The prefix and suffix sit inside the one pair of parentheses around the BETWEEN.
    QTest::newRow("prefix and suffix") << M << jan1 << jan31 << 0 << "P " << " S"
                                       << "(P DATE BETWEEN '20200101' AND '20200131' S)";
    // With both dates 0 no null option makes a condition, not even null only (1).
    for (int n = 0; n <= 4; ++n)
        QTest::addRow("no dates, null option %d", n) << M << 0.0 << 0.0 << n << "" << "" << "";
}
// clang-format on

void TestFilter::dateCondition() {
    QFETCH(TVhBackend, backend);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, nullOption);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QFETCH(QString, expected);
    TBaseDateRangeFilter f(QStringLiteral("DATE"), TDateRange{});
    f.SetNullOption(TVhFilterNullOptions(nullOption));
    f.SetFilterStrPrefix(prefix);
    f.SetFilterStrSuffix(suffix);
    // The options are set before the range, then FilterStr and HasCondition are checked to agree,
    // as for string filters.
    f.SetFieldDateRange({from, to});
    QCOMPARE(f.FilterStr(Sql(backend)), expected);
    QCOMPARE(f.HasCondition(), !expected.isEmpty());
}

// --- summaries ------------------------------------------------------------------

void TestFilter::stringSummary() {
    TStringFilter fino(QStringLiteral("FINO"));
    fino.SetFieldTitle(QStringLiteral("FI Number"));
    TStringFilter street(QStringLiteral("STREET"));
    street.SetFieldTitle(QStringLiteral("Street Number")); // 13 characters: the widest title
    fino.SetExactMatch(false);

    QCOMPARE(fino.Summary(), QString()); // no value, no line
    fino.SetFieldString(QStringLiteral("ABC"));
    // The summary pads the title to the widest title seen plus 2, here 13 + 2 = 15 characters for
    // Street Number, and then adds ": ".
    fino.SetDisplayValue(QStringLiteral("ABC"));
    QCOMPARE(fino.Summary(), QStringLiteral("FI Number      : ABC"));
    QCOMPARE(fino.DisplayText(), QStringLiteral("ABC"));
    fino.SetUseSoundex(true);
    // Soundex adds " (soundex)" to the line.
    QCOMPARE(fino.Summary(), QStringLiteral("FI Number      : ABC (soundex)"));
    fino.SetUseSoundex(false);

    // A bound control's text is what people see (the description of a code).
    auto* edit = new TFakeEdit(IFilterEditControl::ekLookupCombo);
    edit->text = QStringLiteral("Suspicious Person");
    fino.SetCustomEdit(std::unique_ptr<IFilterEditControl>(edit));
    // With a control bound, the displayed text is the control's text even though the field string
    // is still ABC.
    QCOMPARE(fino.DisplayText(), QStringLiteral("Suspicious Person"));
    QCOMPARE(fino.Summary(), QStringLiteral("FI Number      : Suspicious Person"));

    // An empty value makes a line only for an exact match that keeps empty values.
    TStringFilter name(QStringLiteral("NAME"));
    name.SetFieldTitle(QStringLiteral("Name"));
    QCOMPARE(name.Summary(), QString());
    name.SetExcludeIfEmpty(false);
    // Name is padded to 15 because Street Number still counts as the widest title.
    QCOMPARE(name.Summary(), QStringLiteral("Name           : "));
    name.SetExactMatch(false);
    QCOMPARE(name.Summary(), QString());
}

// clang-format off
void TestFilter::dateDisplayText_data() {
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<QString>("display");
    QTest::newRow("no dates") << 0.0 << 0.0 << "";
    // A from value of 0 or less counts as no start, which gives "Before" and the end date.
    QTest::newRow("only to") << 0.0 << D(2020, 1, 31) << "Before 1/31/2020";
    QTest::newRow("from before 1899") << -5.0 << D(2020, 1, 31) << "Before 1/31/2020";
    // MaxFilterDateTimeValue as the end gives "After" and the start date, while 31 December 9999
    // in the last row is an ordinary end date.
    QTest::newRow("open end") << D(2020, 1, 1) << MaxFilterDateTimeValue << "After 1/1/2020";
    QTest::newRow("one day") << D(2020, 1, 1) << D(2020, 1, 1) << "1/1/2020";
    // Two times on the same day show as that one day.
    QTest::newRow("one day, two times") << D(2020, 1, 1) + 0.25 << D(2020, 1, 1) + 0.75 << "1/1/2020";
    QTest::newRow("range") << D(2020, 1, 1) << D(2020, 1, 31) << "1/1/2020 to 1/31/2020";
    QTest::newRow("last day is not the open end") << D(2020, 1, 1) << D(9999, 12, 31) << "1/1/2020 to 12/31/9999";
}
// clang-format on

void TestFilter::dateDisplayText() {
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(QString, display);
    TBaseDateRangeFilter f(QStringLiteral("DATE"), TDateRange{});
    f.SetFieldTitle(QStringLiteral("Date"));
    f.SetFieldDateRange({from, to});
    QCOMPARE(f.DisplayText(), display);
    // init cleared the counter, so the only title counted is Date, 4 wide, and it pads to 4 + 2 =
    // 6 before ": ".
    QCOMPARE(f.Summary(), display.isEmpty() ? QString() : QStringLiteral("Date  : ") + display);
}

void TestFilter::titlePaddingIsProcessWide() {
    QCOMPARE(TFilter::MaxFieldTitleLength(), 0);
    // The title the constructor copies from the field name does not count, and
    // neither does the one SetFieldName fills in.
    TStringFilter longName(QStringLiteral("A_VERY_LONG_COLUMN_NAME"));
    longName.SetFieldName(QStringLiteral("ANOTHER_LONG_COLUMN_NAME"));
    // Only SetFieldTitle raises the shared width, so it is still 0 and the 23-character name gets
    // no padding.
    QCOMPARE(TFilter::MaxFieldTitleLength(), 0);
    longName.SetFieldString(QStringLiteral("v"));
    longName.SetDisplayValue(QStringLiteral("v"));
    QCOMPARE(longName.Summary(), QStringLiteral("A_VERY_LONG_COLUMN_NAME: v")); // never fewer than 0 blanks

    TStringFilter a(QStringLiteral("A"));
    a.SetFieldTitle(QStringLiteral("Ab"));
    a.SetFieldString(QStringLiteral("x"));
    a.SetDisplayValue(QStringLiteral("x"));
    // With only Ab counted the width is 2, and the title pads to 2 + 2 = 4 characters.
    QCOMPARE(a.Summary(), QStringLiteral("Ab  : x"));
    {
        // A filter of another list, even one already freed, widens every summary.
        TFilterList other;
        auto* wide = new TStringFilter(QStringLiteral("W"));
        wide->SetFieldTitle(QStringLiteral("Reporting Officer"));
        other.Add(wide);
    }
    // Reporting Officer is 17 characters, and the counter keeps that width after the other list
    // and its filter are gone.
    QCOMPARE(TFilter::MaxFieldTitleLength(), 17);
    QCOMPARE(a.Summary(), QStringLiteral("Ab") + QString(17, QLatin1Char(' ')) + QStringLiteral(": x"));
    a.SetFieldTitle(QStringLiteral("A")); // a shorter title does not narrow it
    QCOMPARE(TFilter::MaxFieldTitleLength(), 17);
    // SummaryLine pads its given text the same way: A plus 18 blanks makes 19, that is 17 + 2.
    QCOMPARE(a.SummaryLine(QStringLiteral("t")),
             QStringLiteral("A") + QString(18, QLatin1Char(' ')) + QStringLiteral(": t"));
    // The long name is already wider than 19 characters, so it still gets no blanks.
    QCOMPARE(longName.Summary(), QStringLiteral("A_VERY_LONG_COLUMN_NAME: v"));
}

void TestFilter::listSummaryAndTitleWidth() {
    TFiList fi;
    QCOMPARE(fi.list.Summary(), QString());
    QCOMPARE(fi.list.MaxFieldTitleWidth(), 0);
    fi.fino->SetEnabled(true);
    fi.fino->SetFieldString(QStringLiteral("ABC"));
    fi.fino->SetDisplayValue(QStringLiteral("ABC"));
    fi.reason->SetEnabled(true); // no value: no line
    fi.date->SetEnabled(true);
    fi.date->SetFieldDateRange({D(2020, 1, 1), D(2020, 1, 31)});
    fi.street->SetFieldString(QStringLiteral("MAIN")); // disabled: no line
    fi.street->SetDisplayValue(QStringLiteral("MAIN"));
    // Lines are joined with CRLF; reason is enabled but empty and street has a value but is
    // disabled, so only fino and date make lines, padded to the 13 that TFiList's Street Number
    // title set.
    QCOMPARE(fi.list.Summary(),
             QStringLiteral("FI Number      : ABC\r\nDate           : 1/1/2020 to 1/31/2020"));
    QCOMPARE(fi.list.MaxFieldTitleWidth(), 9); // enabled filters only: FI Number, FI Reason, Date
    fi.number->SetEnabled(true);
    // Enabling the number filter brings its 13-character title in, even though it has no value.
    QCOMPARE(fi.list.MaxFieldTitleWidth(), 13);
}

// --- list condition ---------------------------------------------------------------

// clang-format off
void TestFilter::listCondition_data() {
    QTest::addColumn<QString>("filters");  // "NAME=value@group[|or][|off]" separated by blanks
    QTest::addColumn<QString>("expected");
    QTest::newRow("no filters") << "" << "";
    // Filters of one group are joined inside one pair of parentheses, and groups are joined to
    // each other with AND by default.
    QTest::newRow("one group") << "FINO=A@0 REASON=007@0" << "((FINO LIKE 'A%') AND (REASON LIKE '007%'))";
    QTest::newRow("two groups") << "A=1@0 B=2@1" << "((A LIKE '1%')) AND ((B LIKE '2%'))";
    // A group index that comes back after another group starts a new group; it does not join the
    // first one.
    QTest::newRow("group comes back") << "A=1@0 B=2@1 C=3@0" << "((A LIKE '1%')) AND ((B LIKE '2%')) AND ((C LIKE '3%'))";
    // B's or joins it to the filter before it.
    QTest::newRow("or in a group") << "A=1@0 B=2@0|or" << "((A LIKE '1%') OR (B LIKE '2%'))";
    // The first filter's or carries over to its join with the second, while the join to C stays
    // AND.
    QTest::newRow("first item's or joins the second") << "A=1@0|or B=2@0 C=3@0"
                                                      << "((A LIKE '1%') OR (B LIKE '2%') AND (C LIKE '3%'))";
    // When the first filter is disabled its or goes with it, and B and C are joined with AND.
    QTest::newRow("first item's or, first disabled") << "A=1@0|or|off B=2@0 C=3@0"
                                                     << "((B LIKE '2%') AND (C LIKE '3%'))";
    // Between groups the conjunction comes from the later group's filter, so C's or gives ) OR (.
    QTest::newRow("or between groups") << "A=1@5 B=2@5 C=3@7|or" << "((A LIKE '1%') AND (B LIKE '2%')) OR ((C LIKE '3%'))";
    // A filter with an empty value adds nothing and opens no group, so B's group comes first.
    QTest::newRow("empty condition skipped") << "A=@0 B=2@1" << "((B LIKE '2%'))";
    // An empty B adds no group, so A's group is still open and C, also in group 0, joins it.
    QTest::newRow("empty condition keeps the group open") << "A=1@0 B=@1 C=3@0" << "((A LIKE '1%') AND (C LIKE '3%'))";
    QTest::newRow("all disabled") << "A=1@0|off B=2@0|off" << "";
}
// clang-format on

void TestFilter::listCondition() {
    QFETCH(QString, filters);
    QFETCH(QString, expected);
    TFilterList list;
    TBaseFilterList base;
    for (const QString& item : filters.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('|'));
        const QString name = parts[0].section(QLatin1Char('='), 0, 0);
        const QString value = parts[0].section(QLatin1Char('='), 1).section(QLatin1Char('@'), 0, 0);
        const int group = parts[0].section(QLatin1Char('@'), 1).toInt();
        // Each filter is built twice, once for a plain TBaseFilterList and once for a TFilterList,
        // so one row checks both kinds of list.
        for (TBaseFilterList* l : {static_cast<TBaseFilterList*>(&list), &base}) {
            auto* f = new TStringFilter(name);
            f->SetExactMatch(false);
            f->SetFieldString(value);
            f->SetGroupIndex(group);
            f->SetEnabled(!parts.contains(QLatin1String("off")));
            if (parts.contains(QLatin1String("or")))
                f->SetConjunction(fcOr);
            l->Add(f);
        }
    }
    QCOMPARE(base.FilterStr(SqlServer()), expected);
    // The base list gives an empty string when nothing applies, while TFilterList falls back to 1
    // = 1, or to the whole-data-set condition once one is set.
    QCOMPARE(list.FilterStr(SqlServer()), expected.isEmpty() ? QStringLiteral("1 = 1") : expected);
    list.SetEntireDataSetCondition(QStringLiteral("X = X"));
    QCOMPARE(list.FilterStr(SqlServer()), expected.isEmpty() ? QStringLiteral("X = X") : expected);
}

void TestFilter::listConditionOfTheFiSearch() {
    TFiList fi;
    fi.fino->SetEnabled(true);
    fi.fino->SetFieldString(QStringLiteral("A"));
    fi.reason->SetEnabled(true);
    fi.reason->SetFieldString(QStringLiteral("007"));
    fi.date->SetEnabled(true);
    fi.date->SetFieldDateRange({D(2020, 1, 1), D(2020, 1, 31)});
    // The two dialects differ only in the date literals; the string conditions read the same.
    QCOMPARE(
        fi.list.FilterStr(SqlServer()),
        QStringLiteral(
            "((FINO LIKE 'A%') AND (REASON LIKE '007%')) AND ((DATE BETWEEN '20200101' AND '20200131'))"));
    QCOMPARE(fi.list.FilterStr(Sql(S)),
             QStringLiteral("((FINO LIKE 'A%') AND (REASON LIKE '007%')) AND "
                            "((DATE BETWEEN '2020-01-01 00:00:00' AND '2020-01-31 00:00:00'))"));
    // This list counts as filtered for ftFilter, but not for ftGroup or ftSearch.
    QVERIFY(fi.list.IsFiltered({ftFilter}));
    QVERIFY(!fi.list.IsFiltered({ftGroup, ftSearch}));
}

// --- statement lines ----------------------------------------------------------------

// clang-format off
void TestFilter::applyLines_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");
    const QString c = QStringLiteral("(FINO LIKE 'A%')");
    // The condition replaces the line after the first line that is just WHERE, here 1 = 2, and a
    // positive limit writes TOP n after SELECT on the first line, leaving two blanks before the
    // rest.
    QTest::newRow("limit inserted") << QStringList{"SELECT FINO, DATE", "FROM FI", "WHERE", "1 = 2", "ORDER BY FINO"} << 1000
                                    << QStringList{"SELECT TOP 1000  FINO, DATE", "FROM FI", "WHERE", c, "ORDER BY FINO"};
    // With SELECT alone on its line, the line becomes SELECT TOP 1000 with one trailing blank.
    QTest::newRow("only SELECT") << QStringList{"SELECT", "*", "FROM FI", "WHERE", ""} << 1000
                                 << QStringList{"SELECT TOP 1000 ", "*", "FROM FI", "WHERE", c};
    // A TOP already in the statement is kept, and the limit is not added.
    QTest::newRow("own TOP kept") << QStringList{"SELECT TOP 50 FINO", "FROM FI", "WHERE", "x"} << 1000
                                  << QStringList{"SELECT TOP 50 FINO", "FROM FI", "WHERE", c};
    // A limit of 0 takes an existing TOP n out together with one blank.
    QTest::newRow("TOP taken out") << QStringList{"SELECT TOP 1000 FINO", "FROM FI", "WHERE", "x"} << 0
                                   << QStringList{"SELECT FINO", "FROM FI", "WHERE", c};
    // -1 also counts as no limit; with TOP 1000 alone on the line, only SELECT and one blank are
    // left.
    QTest::newRow("TOP alone taken out") << QStringList{"SELECT TOP 1000", "FINO FROM FI", "WHERE", "x"} << -1
                                         << QStringList{"SELECT ", "FINO FROM FI", "WHERE", c};
    // Lower-case select top is found too, and the rewritten line starts with SELECT in upper case.
    QTest::newRow("lower case TOP taken out") << QStringList{"select top 5 FINO", "FROM FI", "WHERE", "x"} << 0
                                              << QStringList{"SELECT FINO", "FROM FI", "WHERE", c};
    // A count in parentheses is taken out as well.
    QTest::newRow("TOP in parentheses taken out") << QStringList{"SELECT TOP (10) FINO", "FROM FI", "WHERE", "x"} << 0
                                                  << QStringList{"SELECT FINO", "FROM FI", "WHERE", c};
    // Taking out TOP 1000 and one blank leaves the second of the two blanks an insert wrote,
    // giving SELECT  FINO.
    QTest::newRow("inserted then taken out") << QStringList{"SELECT TOP 1000  FINO", "FROM FI", "WHERE", "x"} << 0
                                             << QStringList{"SELECT  FINO", "FROM FI", "WHERE", c};
    QTest::newRow("no limit, no TOP") << QStringList{"SELECT FINO", "FROM FI", "WHERE", "x"} << 0
                                      << QStringList{"SELECT FINO", "FROM FI", "WHERE", c};
    // TOP must be a whole word, so a column named TOPIC is neither kept as a TOP nor taken out.
    QTest::newRow("column named TOPIC") << QStringList{"SELECT TOPIC FROM T", "WHERE", "x"} << 10
                                        << QStringList{"SELECT TOP 10  TOPIC FROM T", "WHERE", c};
    QTest::newRow("column named TOPIC, no limit") << QStringList{"SELECT TOPIC FROM T", "WHERE", "x"} << 0
                                                  << QStringList{"SELECT TOPIC FROM T", "WHERE", c};
    // The limit goes only into a first line that starts with SELECT; a WITH line is left alone and
    // the later SELECT is not touched.
    QTest::newRow("first line not a SELECT") << QStringList{"WITH X AS (SELECT 1)", "SELECT * FROM X", "WHERE", "x"} << 10
                                             << QStringList{"WITH X AS (SELECT 1)", "SELECT * FROM X", "WHERE", c};
    QTest::newRow("lower case where") << QStringList{"SELECT *", "FROM FI", "where", "x", "ORDER BY FINO"} << 0
                                      << QStringList{"SELECT *", "FROM FI", "where", c, "ORDER BY FINO"};
    // Only the first line that is just WHERE is used, whatever its case.
    QTest::newRow("first WHERE line") << QStringList{"SELECT *", "WHERE", "a", "WHERE", "b"} << 0
                                      << QStringList{"SELECT *", "WHERE", c, "WHERE", "b"};
    // A WHERE inside a longer line does not count, so the condition goes after the later WHERE
    // line.
    QTest::newRow("WHERE inside a line does not count") << QStringList{"SELECT *", "FROM FI WHERE", "a", "WHERE", "b"} << 0
                                                        << QStringList{"SELECT *", "FROM FI WHERE", "a", "WHERE", c};
}
// clang-format on

void TestFilter::applyLines() {
    QFETCH(QStringList, lines);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    QCOMPARE(FilterApplySqlLines(lines, QStringLiteral("(FINO LIKE 'A%')"), limit), expected);

    // Through the list: its condition and its ResultsLimit.
    TFilterList list;
    auto* f = new TStringFilter(QStringLiteral("FINO"));
    f->SetExactMatch(false);
    f->SetFieldString(QStringLiteral("A"));
    f->SetEnabled(true);
    list.Add(f);
    list.SetResultsLimit(limit);
    QStringList listExpected = expected;
    // The list wraps its one-group condition in another pair of parentheses, so the expected lines
    // are adjusted to match.
    listExpected.replaceInStrings(QStringLiteral("(FINO LIKE 'A%')"), QStringLiteral("((FINO LIKE 'A%'))"));
    QCOMPARE(list.ApplyFilterToSql(lines, SqlServer()), listExpected);
}

// clang-format off
void TestFilter::applyLinesRefused_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("no WHERE") << QStringList{"SELECT *", "FROM FI"};
    // A WHERE on the last line has no condition line to replace, and a WHERE line with blanks
    // around it does not match.
    QTest::newRow("WHERE is the last line") << QStringList{"SELECT *", "FROM FI", "WHERE"};
    QTest::newRow("WHERE with blanks") << QStringList{"SELECT *", "FROM FI", " WHERE ", "1 = 1"};
    QTest::newRow("no lines") << QStringList{};
}
// clang-format on

void TestFilter::applyLinesRefused() {
    QFETCH(QStringList, lines);
    TFilterList list;
    try {
        list.ApplyFilterToSql(lines, SqlServer());
        QFAIL("no error");
    } catch (const Exception& e) {
        // Each refused row gives the same message, whichever reason applies.
        QCOMPARE(e.Message(),
                 QStringLiteral("The query text has no line WHERE followed by a condition line."));
    }
    // EmptyDataSetSql refuses the same lines.
    QVERIFY_THROWS_EXCEPTION(Exception, list.EmptyDataSetSql(lines));
}

void TestFilter::emptyDataSetLines() {
    TFilterList list;
    const QStringList lines{"SELECT FINO", "FROM FI", "WHERE", "(FINO LIKE 'A%')", "ORDER BY FINO"};
    // The condition line becomes the empty-data-set condition, 1 = 2 by default, and the other
    // lines stay as they were.
    QCOMPARE(list.EmptyDataSetSql(lines),
             (QStringList{"SELECT FINO", "FROM FI", "WHERE", "1 = 2", "ORDER BY FINO"}));
    const QStringList top{"SELECT TOP 1000 FINO", "FROM FI", "WHERE", "x"};
    list.SetResultsLimit(0); // the first line is not touched
    QCOMPARE(list.EmptyDataSetSql(top), (QStringList{"SELECT TOP 1000 FINO", "FROM FI", "WHERE", "1 = 2"}));
    list.SetEmptyDataSetCondition(QStringLiteral("0 = 1"));
    QCOMPARE(list.EmptyDataSetSql(top).at(3), QStringLiteral("0 = 1"));
    // A list without conditions writes the whole-table condition.
    list.SetResultsLimit(1000);
    // The list has no filters, so ApplyFilterToSql writes 1 = 1, and with limit 1000 it adds TOP
    // to the first line.
    QCOMPARE(list.ApplyFilterToSql(lines, SqlServer()),
             (QStringList{"SELECT TOP 1000  FINO", "FROM FI", "WHERE", "1 = 1", "ORDER BY FINO"}));
}

void TestFilter::appliedStatementTranslates() {
    // The limit written in the program's form becomes the back end's own.
    TFiList fi;
    fi.fino->SetEnabled(true);
    fi.fino->SetFieldString(QStringLiteral("A'B"));
    // The list keeps its default limit of 1000; SQLite's translation turns it into a trailing
    // LIMIT 1000, and the quote in A'B is doubled.
    const QStringList lines =
        fi.list.ApplyFilterToSql({"SELECT FINO", "FROM FI", "WHERE", "x", "ORDER BY FINO"}, Sql(S));
    const QString sqlite = Sql(S).Translate(lines.join(QLatin1Char('\n'))).text;
    QCOMPARE(sqlite,
             QStringLiteral("SELECT FINO\nFROM FI\nWHERE\n((FINO LIKE 'A''B%'))\nORDER BY FINO LIMIT 1000"));
    // lines already holds a condition, which applying again replaces, and SQL Server's translation
    // keeps TOP 1000 at the start.
    const QString sqlserver =
        Sql(M).Translate(fi.list.ApplyFilterToSql(lines, Sql(M)).join(QLatin1Char('\n'))).text;
    QVERIFY2(sqlserver.startsWith(QLatin1String("SELECT TOP 1000  FINO")), qPrintable(sqlserver));
}

// --- hostile corpus ---------------------------------------------------------------------

// clang-format off
void TestFilter::hostileValuesStayOneLiteral_data() {
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("value");
    const QStringList values = HostileFilterValues();
    // One row per back end, mode and corpus value; the like modes go through Configure, exact is
    // the filter's default, and the other modes are set by hand below.
    for (TVhBackend b : {S, P, M})
        for (const char* mode : {"like", "exact", "soundex", "mask", "list", "like;null=3"})
            for (int i = 0; i < values.size(); ++i)
                QTest::addRow("%s %s %d", qPrintable(BackendTag(b)), mode, i) << b << QString::fromLatin1(mode) << values[i];
}
// clang-format on

void TestFilter::hostileValuesStayOneLiteral() {
    QFETCH(TVhBackend, backend);
    QFETCH(QString, mode);
    QFETCH(QString, value);
    const TVhDialect& d = Sql(backend);
    TStringFilter f(QStringLiteral("NAME"));
    QString expectedValue = value;
    // expectedValue is the pattern the literal should hold once unescaped: a prefix mode appends
    // %, and mask puts % on both sides.
    if (mode.startsWith(QLatin1String("like"))) {
        Configure(f, mode);
        expectedValue = value + QLatin1Char('%');
    } else if (mode == QLatin1String("soundex")) {
        f.SetUseSoundex(true);
    } else if (mode == QLatin1String("mask")) {
        f.SetFormatMask(QStringLiteral("%[VALUE]%"));
        expectedValue = QLatin1Char('%') + value + QLatin1Char('%');
    } else if (mode == QLatin1String("list")) {
        f.SetMultipleValues(true);
    }
    // A list item is given as a quoted item of the list's own form ('...', quotes doubled);
    // every other mode takes the raw text.
    const QString listItem = QLatin1Char('\'') +
                             QString(value).replace(QLatin1String("'"), QLatin1String("''")) +
                             QLatin1Char('\'');
    // In list mode the whole hostile text is one quoted item, so it has to come back as a single
    // list element.
    f.SetFieldString(mode == QLatin1String("list") ? listItem : value);
    const QString condition = f.FilterStr(d);

    QList<TVhSqlToken> tokens;
    // No token may be a comment, and only significant tokens are kept for the shape check.
    for (const TVhSqlToken& t : SqlTokenize(condition)) {
        QVERIFY2(t.kind != TVhSqlToken::Comment, qPrintable(condition));
        if (t.IsSignificant())
            tokens << t;
    }
    // Joining all tokens must rebuild the text exactly, so the lexer dropped nothing that the
    // shape check could miss.
    QCOMPARE(SqlJoin(SqlTokenize(condition)), condition);
    // The expected shape, with "$" standing for the one string literal.
    QStringList shape;
    if (mode == QLatin1String("like") || mode == QLatin1String("mask"))
        shape = {"(", "NAME", "LIKE", "$", ")"};
    else if (mode == QLatin1String("like;null=3"))
        shape = {"(", "(", "NAME", "LIKE", "$", "OR", "(", "NAME", "IS", "NULL", ")", ")", ")"};
    else if (mode == QLatin1String("exact"))
        shape = {"(", "NAME", "=", "$", ")"};
    else if (mode == QLatin1String("soundex"))
        shape = {"(", "SOUNDEX", "(", "NAME", ")", "=", "SOUNDEX", "(", "$", ")", ")"};
    else
        shape = {"(", "NAME", "IN", "(", "$", ")", ")"};
    // A LIKE pattern whose value needed escaping carries the dialect's ESCAPE clause.
    const int like = shape.indexOf(QStringLiteral("LIKE"));
    if (like >= 0 && tokens.size() == shape.size() + 2) {
        QVERIFY2(!d.LikeEscapeClause().isEmpty(), qPrintable(condition));
        shape.insert(like + 2, QStringLiteral("ESCAPE"));
        shape.insert(like + 3, QStringLiteral("\\"));
    }
    QCOMPARE(tokens.size(), shape.size());
    QString literal;
    for (int i = 0; i < shape.size(); ++i) {
        const TVhSqlToken& t = tokens[i];
        if (shape[i] == QLatin1String("$")) {
            // SQL Server keeps characters outside ASCII only in N'...' literals.
            const bool nonAscii = std::any_of(expectedValue.cbegin(), expectedValue.cend(),
                                              [](QChar c) { return c.unicode() > 0x7F; });
            // The value must be one string token, and on SQL Server it is an N'...' literal
            // exactly when the expected value has a character above 0x7F.
            QVERIFY2(t.kind == TVhSqlToken::String &&
                         t.unicode == (backend == TVhBackend::SQLServer && nonAscii),
                     qPrintable(condition));
            literal = t.StringValue();
        } else if (shape[i] == QLatin1String("\\")) {
            QCOMPARE(t.kind, TVhSqlToken::String);
            QCOMPARE(t.StringValue(), QStringLiteral("\\"));
        } else {
            // Every other position must be a non-string token whose upper-cased text is the
            // expected keyword or punctuation.
            QVERIFY2(t.kind != TVhSqlToken::String, qPrintable(condition));
            QCOMPARE(t.text.toUpper(), shape[i]);
        }
    }
    // The literal holds the value itself: a LIKE pattern after undoing the
    // dialect's escapes, which leave only the user's % and _ as wildcards.
    if (like >= 0) {
        QString undone;
        // On SQL Server the only escape allowed is [[] for [, and each one is read back as a
        // single [.
        if (backend == TVhBackend::SQLServer) {
            for (int i = 0; i < literal.size(); ++i) {
                if (literal[i] == u'[') {
                    QVERIFY2(literal.mid(i, 3) == QLatin1String("[[]"),
                             qPrintable(condition)); // only [ is escaped
                    // Adding 2 moves i onto the closing ] of [[], and the loop's increment then
                    // steps past it.
                    i += 2;
                    undone += u'[';
                } else {
                    undone += literal[i];
                }
            }
        } else {
            // Escaping needs the ESCAPE clause (SQLite has no default escape character).
            QCOMPARE(shape.contains(QStringLiteral("ESCAPE")), literal.contains(QLatin1Char('\\')));
            // Every backslash must be followed by a second one, and the pair is read back as one
            // backslash.
            for (int i = 0; i < literal.size(); ++i) {
                if (literal[i] == u'\\') {
                    ++i;
                    QVERIFY2(i < literal.size() && literal[i] == u'\\',
                             qPrintable(condition)); // only \ is escaped
                }
                undone += literal[i];
            }
        }
        QCOMPARE(undone, expectedValue);
    } else {
        // Exact, soundex and list literals must hold the raw value, so a list item's added quotes
        // do not show up in its value.
        QCOMPARE(literal, expectedValue);
    }
}

// The one quoting function never gives a literal that a reader of the
// statement's UTF-16 text could run past: no surrogate stays without its
// partner (U+FFFD takes its place), quotes are doubled, and the literal is one
// string token holding the value.
void TestFilter::quotingLeavesNoLoneSurrogate_data() {
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<QString>("value");
    // Every value in both corpora is quoted once by each of the three back ends.
    const QStringList values = HostileFilterValues() + BrokenTextValues();
    for (TVhBackend b : {S, P, M})
        for (int i = 0; i < values.size(); ++i)
            QTest::addRow("%s %d", qPrintable(BackendTag(b)), i) << b << values[i];
}

void TestFilter::quotingLeavesNoLoneSurrogate() {
    QFETCH(TVhBackend, backend);
    QFETCH(QString, value);
    const QString literal = Sql(backend).QuoteLiteral(value);
    for (int i = 0; i < literal.size(); ++i) {
        // A high surrogate followed by a low one is a valid pair and both are skipped; any other
        // surrogate fails the row and names its position.
        if (literal[i].isHighSurrogate() && i + 1 < literal.size() && literal[i + 1].isLowSurrogate())
            ++i;
        else
            QVERIFY2(!literal[i].isSurrogate(), qPrintable(QStringLiteral("lone surrogate at %1").arg(i)));
    }
    QVERIFY(literal.endsWith(QLatin1Char('\'')));
    // Appending OR 1=1 checks that the first token ends exactly where the literal ends.
    QList<TVhSqlToken> tokens = SqlTokenize(literal + QStringLiteral(" OR 1=1"));
    QVERIFY(tokens.size() >= 1);
    QCOMPARE(tokens[0].kind, TVhSqlToken::String);
    QCOMPARE(tokens[0].text, literal); // the whole literal, and nothing after it
    // The literal's value is the input as WithoutLoneSurrogates gives it.
    QCOMPARE(tokens[0].StringValue(), WithoutLoneSurrogates(value));
}

void TestFilter::unsafeTextAndItsDisplay_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "O'Brien"
                           << ""
                           << "\"O'Brien\"";
    QTest::newRow("pair") << QString::fromUtf8("\xf0\x9f\x98\x80'") << ""
                          << QString::fromUtf8("\"\xf0\x9f\x98\x80'\"");
    // fault is the text's first problem as a phrase, or empty when there is none; shown is the
    // quoted display with broken characters written as <U+XXXX>.
    QTest::newRow("lone high") << QStringLiteral("a") + QChar(0xD800)
                               << "a broken character (a lone UTF-16 surrogate, U+D800)"
                               << "\"a<U+D800>\"";
    QTest::newRow("lone low first") << QString(QChar(0xDFFF)) + QStringLiteral("b")
                                    << "a broken character (a lone UTF-16 surrogate, U+DFFF)"
                                    << "\"<U+DFFF>b\"";
    // When a NUL and a lone surrogate are both present, the NUL is the fault reported, while both
    // are written out in the display.
    QTest::newRow("NUL before a surrogate") << QString(QChar(0)) + QChar(0xD800) << "a NUL character (U+0000)"
                                            << "\"<U+0000><U+D800>\"";
    // Tab and DEL are not faults, but the display still writes them as <U+XXXX>.
    QTest::newRow("control characters shown") << QStringLiteral("a\tb\x7f") << ""
                                              << "\"a<U+0009>b<U+007F>\"";
    // The display cuts text longer than 40 characters to its first 40 plus "...", and exactly 40
    // is shown whole.
    QTest::newRow("long text cut") << QString(45, QLatin1Char('x')) << ""
                                   << "\"" + QString(40, QLatin1Char('x')) + "...\"";
    QTest::newRow("forty characters") << QString(40, QLatin1Char('x')) << ""
                                      << "\"" + QString(40, QLatin1Char('x')) + "\"";
}

void TestFilter::unsafeTextAndItsDisplay() {
    QFETCH(QString, text);
    QFETCH(QString, fault);
    QFETCH(QString, shown);
    QCOMPARE(UnsafeTextFault(text), fault);
    QCOMPARE(ShownFilterValue(text), shown);
}

// Runs the tests without a GUI application object; the .moc include supplies the meta-object code
// for the Q_OBJECT class in this .cpp.
QTEST_GUILESS_MAIN(TestFilter)
#include "tst_filter.moc"
