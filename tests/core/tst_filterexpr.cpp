// Client-side filter expressions: parsing, comparison rules, NULL, errors,
// quoting of user values and the bound (by field index) evaluation.

#include "core/utDateFormat.h"
#include "core/utFilterExpr.h"

#include <QtTest>

// Qt Test runs each private slot as a test in declaration order, and each slot with a matching
// _data slot runs once per row that _data adds, reading the row's columns with QFETCH.
class TestFilterExpr : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void evaluate_data();
    void evaluate();
    void emptyExpressionPassesEveryRow();
    void optionsCanChangeAfterParsing();

    void filtersOverRows_data();
    void filtersOverRows();

    void syntaxErrors_data();
    void syntaxErrors();
    void unknownFieldAtEvaluation();
    void bindFieldsChecksUpFront();
    void boundEvaluationReadsByIndex();

    void toText_data();
    void toText();

    void quotedValueStaysOneLiteral_data();
    void quotedValueStaysOneLiteral();
};

namespace {
// A null QVariant that still carries the QString type, the way a data set hands over a null text
// column, as opposed to an untyped invalid QVariant.
QVariant Null() {
    return QVariant(QMetaType::fromType<QString>());
}

// One employee-like record with values of every kind.
QVariantMap Record() {
    // Each value is chosen for an edge case: NAME holds an apostrophe for doubled-quote literals,
    // CITY has trailing blanks, CALLNO is all blanks, CODE is digits stored as text, NOTE is null,
    // EMPTY is empty but not null, HIDE and PRIMARY are bits stored as integers, and two names use
    // mixed case or contain a blank.
    return QVariantMap{
        {"NAME", QStringLiteral("O'Brien")},
        {"CITY", QStringLiteral("Springfield  ")},
        {"AGE", 42},
        {"HEIGHT", 5.75},
        {"ACTIVE", true},
        {"HIDE", 0},
        {"PRIMARY", qlonglong(1)},
        {"NOTE", Null()},
        {"CALLNO", QStringLiteral("    ")},
        {"CODE", QStringLiteral("53")},
        {"SHOWCODE", QStringLiteral("A")},
        {"GroupID", 53},
        {"Include", true},
        {"Last Name", QStringLiteral("Smith")},
        {"EMPTY", QString(QLatin1String(""))},
        {"BORN", QDate(1980, 5, 10)},
        {"STAMP", QDateTime(QDate(2024, 1, 2), QTime(10, 30))},
    };
}
} // namespace

void TestFilterExpr::initTestCase() {
    // Date texts in the evaluate rows are read with this month/day/year pattern, so it must be in
    // place before any data row is evaluated.
    SetShortDateFormat(QStringLiteral("M/d/yyyy"));
}

void TestFilterExpr::cleanupTestCase() {
    // Passes an empty format to undo the setting from initTestCase.
    SetShortDateFormat(QString());
}

// ---------------------------------------------------------------------------

void TestFilterExpr::evaluate_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<bool>("expected");
    // The values are streamed in the same order as the addColumn calls. ci defaults to false, so
    // every row except one runs case-sensitively.
    auto row = [](const char* name, const char* expr, bool expected, bool ci = false) {
        QTest::newRow(name) << QString::fromUtf8(expr) << ci << expected;
    };
    // Numbers.
    row("int =", "AGE = 42", true);
    row("int <>", "AGE <> 42", false);
    row("int !=", "AGE != 42", false);
    row("int >", "AGE > 41", true);
    row("int >= equal", "AGE >= 42", true);
    row("int < equal", "AGE < 42", false);
    row("int <= equal", "AGE <= 42", true);
    // Numbers compare by value, not by type: the integer 42 equals the decimal literal 42.0.
    row("int against decimal", "AGE = 42.0", true);
    row("negative literal", "AGE > -1", true);
    row("double", "HEIGHT = 5.75", true);
    row("double >", "HEIGHT > 5.5", true);
    // 1e1 is 10, and 5.75 < 10.
    row("exponent", "HEIGHT < 1e1", true);
    row("constant false", "2 = 1", false);
    row("constant true", "1 = 1", true);
    // Texts.
    row("quote doubled", "NAME = 'O''Brien'", true);
    row("case-sensitive by default", "NAME = 'o''brien'", false);
    row("case-insensitive option", "NAME = 'o''brien'", true, true);
    row("text >", "NAME > 'N'", true);
    row("text <", "NAME < 'N'", false);
    // Trailing blanks are dropped on both sides before texts compare, so "Springfield  " equals
    // 'Springfield   '. Leading blanks are kept, so the next-but-one row fails.
    row("trailing blanks of field ignored", "CITY = 'Springfield'", true);
    row("trailing blanks of literal ignored", "CITY = 'Springfield   '", true);
    row("leading blanks count", "CITY = ' Springfield'", false);
    // CALLNO is four blanks. Once trailing blanks are dropped it is the empty text, so it equals
    // '' and also equals any other run of blanks.
    row("blank text equals empty", "CALLNO = ''", true);
    row("blank text equals other blanks", "CALLNO <> '    '", false);
    // Keywords inside quotes stay text and split nothing.
    row("keywords inside a text", "NAME = 'a AND b'", false);
    // Texts against numbers.
    row("text field against number compares numerically", "CODE > 9", true);
    row("text field equals number", "CODE = 53", true);
    row("number field against text", "AGE = '42'", true);
    // A text literal compared with a number field is converted to a number, and the blanks around
    // it are ignored: ' 42 ' gives 42.
    row("number field against blank-padded text", "AGE = ' 42 '", true);
    // A text that is not a number is treated as unequal to the number, not as an error: = gives
    // false and <> gives true.
    row("non-numeric text: = false", "AGE = 'abc'", false);
    row("non-numeric text: <> true", "AGE <> 'abc'", true);
    row("field against field of other type", "GroupID = CODE", true);
    row("field against field", "AGE < GroupID", true);
    // Booleans.
    row("bool = TRUE", "ACTIVE = TRUE", true);
    row("bool = true in lower case", "ACTIVE = true", true);
    row("bool = 1", "ACTIVE = 1", true);
    row("bool = 0", "ACTIVE = 0", false);
    row("bool <> FALSE", "ACTIVE <> FALSE", true);
    // Bits delivered as integers compare as booleans: 0 equals FALSE and 1 equals TRUE.
    row("bit 0 = FALSE", "HIDE = FALSE", true);
    row("bit 0 <> 1", "HIDE <> 1", true);
    row("bit 1 = TRUE", "PRIMARY = TRUE", true);
    // A text compared with a boolean is read as a boolean word: 'T' counts as true and 'False' as
    // false.
    row("bool against text T", "ACTIVE = 'T'", true);
    row("bool against text False", "ACTIVE = 'False'", false);
    // FALSE orders before TRUE.
    row("FALSE < TRUE", "FALSE < TRUE", true);
    row("choice-group filter", "Include = True and GroupID = 53", true);
    row("choice-group filter, other group", "Include = True and GroupID = 39", false);
    // A bare operand is used as the condition itself: a true field passes, and a 0 bit or a null
    // field fails.
    row("bare true field", "ACTIVE", true);
    row("bare false bit", "HIDE", false);
    row("bare TRUE", "TRUE", true);
    row("bare FALSE", "FALSE", false);
    row("NOT bare field", "NOT ACTIVE", false);
    // NULL.
    row("= NULL tests null", "NOTE = NULL", true);
    row("IS NULL", "NOTE IS NULL", true);
    row("<> NULL on null", "NOTE <> NULL", false);
    row("IS NOT NULL on null", "NOTE IS NOT NULL", false);
    row("IS NULL on value", "NAME IS NULL", false);
    row("= NULL on value", "NAME = NULL", false);
    row("<> NULL on value", "NAME <> NULL", true);
    row("NULL on the left", "NULL = NOTE", true);
    // Comparing a null with a value gives plain false for every operator, including <>. NOT then
    // flips that false to true, so there is no third, unknown state.
    row("null = text is false", "NOTE = 'x'", false);
    row("null <> text is false", "NOTE <> 'x'", false);
    row("NOT of a null comparison", "NOT (NOTE = 'x')", true);
    row("null < number", "NOTE < 1", false);
    row("null > number", "NOTE > 1", false);
    // Two null fields are not equal. The literal NULL = NULL is true only because = NULL is a null
    // test.
    row("null = null field", "NOTE = NOTE", false);
    row("value = null field", "AGE = NOTE", false);
    // An empty text is a value, not a null.
    row("empty text is not null", "EMPTY IS NULL", false);
    row("empty text = ''", "EMPTY = ''", true);
    row("NULL = NULL", "NULL = NULL", true);
    row("NULL <> NULL", "NULL <> NULL", false);
    row("bare null field", "NOTE", false);
    // Precedence.
    row("AND before OR", "AGE = 42 OR AGE = 1 AND NAME = 'x'", true);
    row("parentheses", "(AGE = 42 OR AGE = 1) AND NAME = 'x'", false);
    // NOT binds tighter than AND and OR: (NOT AGE = 42) AND AGE = 1 gives false AND false.
    row("NOT before AND", "NOT AGE = 42 AND AGE = 1", false);
    row("NOT before OR", "NOT AGE = 42 OR AGE = 42", true);
    row("NOT NOT", "NOT NOT AGE = 42", true);
    row("long OR chain", "AGE = 1 OR AGE = 2 OR AGE = 3 OR AGE = 42", true);
    row("long AND chain", "AGE = 42 AND ACTIVE AND HIDE = 0 AND NAME <> ''", true);
    // A parenthesized condition yields a boolean value that can itself be compared with TRUE.
    row("comparison of conditions", "(AGE = 42) = TRUE", true);
    // Names and keywords.
    row("keywords in any case", "age = 42 and not active = false", true);
    row("is not null in lower case", "NOTE is not null", false);
    row("Is Null mixed case", "Note Is Null", true);
    // Brackets allow blanks in a field name, and field names are matched regardless of case.
    row("bracketed name with blank", "[Last Name] = 'Smith'", true);
    row("bracketed name in other case", "[last name] = 'Smith'", true);
    row("bracketed plain name", "[AGE] = 42", true);
    // No blanks are needed between tokens, operators or brackets.
    row("no blanks around operators", "AGE>=42 AND(NAME<>'x')AND[AGE]=42", true);
    // Dates.
    row("date = short date", "BORN = '5/10/1980'", true);
    row("date < short date", "BORN < '1/1/1990'", true);
    row("date > ISO date", "BORN > '1980-05-09'", true);
    // A text holding only a date stands for midnight of that day, so a 10:30 stamp is after its
    // own day and before the next day.
    row("date-time after midnight", "STAMP > '1/2/2024'", true);
    row("date-time before next day", "STAMP < '1/3/2024'", true);
    // Functions.
    row("TRIM of blanks", "TRIM(CALLNO) = ''", true);
    row("UPPER", "UPPER(NAME) = 'O''BRIEN'", true);
    row("LOWER", "lower(SHOWCODE) = 'a'", true);
    // The text functions pass a null through unchanged.
    row("TRIM of null is null", "TRIM(NOTE) IS NULL", true);
    row("LTRIM", "LTRIM('  x') = 'x'", true);
    // RTRIM(' x ') gives ' x'. The leading blank still counts, so it is not equal to 'x'.
    row("RTRIM keeps leading blanks", "RTRIM(' x ') = 'x'", false);
    // The officer-list filters.
    row("officer list", "HIDE <> 1 AND CALLNO IS NOT NULL AND TRIM(CALLNO) <> ''", false);
    // CALLNO <> NULL is a not-null test, and it is already true for four blanks, so this older
    // form lets the blank row through.
    row("officer list, older form", "HIDE <> 1 AND (CALLNO <> NULL OR CALLNO <> '    ')", true);
}

void TestFilterExpr::evaluate() {
    QFETCH(QString, expression);
    QFETCH(bool, caseInsensitive);
    QFETCH(bool, expected);
    // Parse returns a finished expression. An error in the text would throw here and fail the row.
    const TFilterExpression e = TFilterExpression::Parse(
        expression, caseInsensitive ? TFilterOptions(foCaseInsensitive) : TFilterOptions());
    QVERIFY(!e.IsEmpty());
    QCOMPARE(e.Evaluate(Record()), expected);

    // The same answer through a reader by name and through bound indexes.
    const QVariantMap record = Record();
    // Looks the name up ignoring case, like the map evaluation. Returning false for an unknown
    // name makes Evaluate raise an error, as unknownFieldAtEvaluation checks.
    const TFilterFieldReader byName = [&](const QString& name, QVariant& value) {
        for (auto it = record.begin(); it != record.end(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                value = it.value();
                return true;
            }
        }
        return false;
    };
    QCOMPARE(e.Evaluate(byName), expected);

    // BindFields works on a copy; e is const and stays unbound.
    TFilterExpression bound = e;
    // BindFields maps each field in the expression to its position in names. EvaluateBound then
    // asks the callback for that index, and names.at(i) turns it back into the key.
    const QStringList names = record.keys();
    bound.BindFields(names);
    QCOMPARE(bound.EvaluateBound([&](int i) { return record.value(names.at(i)); }), expected);
}

void TestFilterExpr::emptyExpressionPassesEveryRow() {
    // Null, blank-only and tab/newline-only texts all parse to the empty expression.
    for (const QString& text : {QString(), QStringLiteral("   "), QStringLiteral("\t\n")}) {
        const TFilterExpression e = TFilterExpression::Parse(text);
        QVERIFY(e.IsEmpty());
        QVERIFY(e.FieldNames().isEmpty());
        QVERIFY(e.Evaluate(QVariantMap()));
        QCOMPARE(e.ToText(), QString());
    }
    // A default-constructed expression also passes every row, and EvaluateBound works on it
    // without BindFields.
    QVERIFY(TFilterExpression().Evaluate(QVariantMap()));
    QVERIFY(TFilterExpression().EvaluateBound([](int) { return QVariant(); }));
}

// Options are not fixed at parse time: SetOptions changes how later Evaluate calls compare texts,
// and an empty set restores case-sensitive comparison.
void TestFilterExpr::optionsCanChangeAfterParsing() {
    TFilterExpression e = TFilterExpression::Parse(QStringLiteral("SHOWCODE = 'a'"));
    const QVariantMap row{{"SHOWCODE", QStringLiteral("A")}};
    QVERIFY(!e.Evaluate(row));
    e.SetOptions(foCaseInsensitive);
    QVERIFY(e.Evaluate(row));
    e.SetOptions({});
    QVERIFY(!e.Evaluate(row));
}

// ---------------------------------------------------------------------------

void TestFilterExpr::filtersOverRows_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("passing");

    // Kent's "MI  " passes because trailing blanks are dropped. Ogle's "mi" fails because
    // comparison is case-sensitive by default.
    QTest::newRow("county state") << QStringLiteral("State = ") + FilterQuote(QStringLiteral("MI"))
                                  << QStringList{"Wayne", "Kent"};
    QTest::newRow("nothing") << QStringLiteral("2 = 1") << QStringList{};
    // Kent has a null CALLNO, Lake has blanks and Will has HIDE 1. Ogle's null HIDE makes HIDE <>
    // 1 false, as every comparison with a null is.
    QTest::newRow("officer list") << QStringLiteral("HIDE <> 1 AND CALLNO IS NOT NULL AND TRIM(CALLNO) <> ''")
                                  << QStringList{"Wayne", "Cook"};
    // A null HIDE makes HIDE = 1 false, so NOT HIDE = 1 passes it.
    QTest::newRow("not hidden") << QStringLiteral("NOT HIDE = 1")
                                << QStringList{"Wayne", "Kent", "Cook", "Lake", "Ogle"};
    QTest::newRow("hidden not 1") << QStringLiteral("HIDE <> 1")
                                  << QStringList{"Wayne", "Kent", "Cook", "Lake"};
    // Ogle's lower-case 'a' fails because no case option is set.
    QTest::newRow("show code") << QStringLiteral("showcode = 'A'") << QStringList{"Kent", "Cook"};
}

void TestFilterExpr::filtersOverRows() {
    QFETCH(QString, expression);
    QFETCH(QStringList, passing);
    // Rows as a data set delivers them: bits as integers, nulls typed.
    const QStringList fields{"NAME", "State", "HIDE", "CALLNO", "SHOWCODE"};
    const QList<QVariantList> rows{
        {QStringLiteral("Wayne"), QStringLiteral("MI"), 0, QStringLiteral("12"), Null()},
        {QStringLiteral("Kent"), QStringLiteral("MI  "), 0, Null(), QStringLiteral("A")},
        {QStringLiteral("Cook"), QStringLiteral("IL"), 0, QStringLiteral("  7 "), QStringLiteral("A")},
        {QStringLiteral("Lake"), QStringLiteral("IL"), 0, QStringLiteral("   "), QStringLiteral("S")},
        {QStringLiteral("Will"), QStringLiteral("IL"), 1, QStringLiteral("9"), QStringLiteral("O")},
        {QStringLiteral("Ogle"), QStringLiteral("mi"), QVariant(QMetaType::fromType<int>()),
         QStringLiteral("5"), QStringLiteral("a")},
    };
    TFilterExpression e = TFilterExpression::Parse(expression);
    e.BindFields(fields);
    QStringList got;
    for (const QVariantList& row : rows) {
        if (e.EvaluateBound([&](int i) { return row.at(i); }))
            got.append(row.at(0).toString());
    }
    QCOMPARE(got, passing);
}

// ---------------------------------------------------------------------------

void TestFilterExpr::syntaxErrors_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("detail");
    QTest::newRow("missing operand at end")
        << QStringLiteral("AGE = ") << 7 << QStringLiteral("unexpected end of expression");
    // "AGE = (1" has 8 characters, so the missing ")" is reported at 9.
    QTest::newRow("missing )") << QStringLiteral("AGE = (1") << 9 << QStringLiteral("\")\" expected");
    // An unterminated literal is reported where its opening quote is (position 8), not at the end.
    // A trailing doubled quote counts as a quote inside the text, so that text is unterminated
    // too.
    QTest::newRow("unterminated text")
        << QStringLiteral("NAME = 'abc") << 8 << QStringLiteral("unterminated text");
    QTest::newRow("unterminated doubled quote")
        << QStringLiteral("NAME = 'O''") << 8 << QStringLiteral("unterminated text");
    QTest::newRow("unterminated field name")
        << QStringLiteral("[Last Name = 1") << 1 << QStringLiteral("unterminated field name");
    QTest::newRow("empty field name") << QStringLiteral("[] = 1") << 1 << QStringLiteral("empty field name");
    QTest::newRow("AND at end") << QStringLiteral("AGE = 1 AND") << 12
                                << QStringLiteral("unexpected end of expression");
    QTest::newRow("two values") << QStringLiteral("AGE = 1 2") << 9 << QStringLiteral("unexpected \"2\"");
    // Comparisons do not chain: the second = at position 7 is unexpected.
    QTest::newRow("chained comparison")
        << QStringLiteral("A = 1 = 2") << 7 << QStringLiteral("unexpected \"=\"");
    QTest::newRow("double =") << QStringLiteral("AGE == 1") << 6
                              << QStringLiteral("value or field expected instead of \"=\"");
    QTest::newRow("IS without NULL") << QStringLiteral("AGE IS 1") << 8
                                     << QStringLiteral("NULL expected after IS");
    QTest::newRow("IS NOT at end") << QStringLiteral("AGE IS NOT") << 11
                                   << QStringLiteral("NULL expected after IS");
    // A number token runs until the next separator and is reported whole from its first character,
    // so both "1.2.3" and "12abc" fail at 7.
    QTest::newRow("two points") << QStringLiteral("AGE = 1.2.3") << 7
                                << QStringLiteral("invalid number \"1.2.3\"");
    QTest::newRow("number runs into name")
        << QStringLiteral("AGE = 12abc") << 7 << QStringLiteral("invalid number \"12abc\"");
    QTest::newRow("unknown character")
        << QStringLiteral("AGE # 1") << 5 << QStringLiteral("unexpected character \"#\"");
    // Only single quotes start a text. A double quote is an unknown character.
    QTest::newRow("double quotes") << QStringLiteral("NAME = \"x\"") << 8
                                   << QStringLiteral("unexpected character \"\"\"");
    QTest::newRow("unknown function")
        << QStringLiteral("FOO(AGE) = 1") << 1 << QStringLiteral("unknown function \"FOO\"");
    QTest::newRow("function without )")
        << QStringLiteral("TRIM(NAME = 'x'") << 16 << QStringLiteral("\")\" expected");
    QTest::newRow("extra )") << QStringLiteral("AGE = 1)") << 8 << QStringLiteral("unexpected \")\"");
    QTest::newRow("empty parentheses")
        << QStringLiteral("()") << 2 << QStringLiteral("value or field expected instead of \")\"");
    QTest::newRow("keyword as operand")
        << QStringLiteral("AND = 1") << 1 << QStringLiteral("value or field expected instead of \"AND\"");
    // A minus sign must be followed by a number; a minus before a field is rejected at the field's
    // position.
    QTest::newRow("minus before a name")
        << QStringLiteral("AGE = - x") << 9 << QStringLiteral("number expected instead of \"x\"");
    QTest::newRow("NOT alone") << QStringLiteral("NOT") << 4
                               << QStringLiteral("unexpected end of expression");
    QTest::newRow("nested too deeply")
        << QStringLiteral("(").repeated(1000) + QStringLiteral("1 = 1") + QStringLiteral(")").repeated(1000)
        << 201 << QStringLiteral("expression nested too deeply");
    // Each "NOT " takes 4 characters, so NOT number k starts at 4(k-1)+1. Position 801 is the
    // 201st NOT, the same limit as for parentheses.
    QTest::newRow("NOT nested too deeply") << QStringLiteral("NOT ").repeated(500) + QStringLiteral("A = 1")
                                           << 801 << QStringLiteral("expression nested too deeply");
}

void TestFilterExpr::syntaxErrors() {
    QFETCH(QString, expression);
    QFETCH(int, position);
    QFETCH(QString, detail);
    // Parse must throw. QFAIL runs only if it returns normally.
    try {
        TFilterExpression::Parse(expression);
        QFAIL("no error raised");
    } catch (const EFilterExpressionError& e) {
        QCOMPARE(e.Position(), position);
        const QString message = e.Message();
        // The message must contain the detail and the position. Only expressions shorter than 50
        // characters are also checked for being quoted in full, which leaves out the long nesting
        // rows.
        QVERIFY2(message.contains(detail), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("at position %1").arg(position)), qPrintable(message));
        if (expression.size() < 50)
            QVERIFY2(message.contains(QLatin1Char('"') + expression + QLatin1Char('"')), qPrintable(message));
    }
}

void TestFilterExpr::unknownFieldAtEvaluation() {
    // Parse does not check field names against any record. An unknown field is only noticed when
    // evaluation reaches it.
    const TFilterExpression e = TFilterExpression::Parse(QStringLiteral("AGE = 42 AND MISSING = 1"));
    const QVariantMap record = Record();
    try {
        e.Evaluate(record);
        QFAIL("no error raised");
    } catch (const EFilterExpressionError& error) {
        QCOMPARE(error.Message(), QStringLiteral("Field 'MISSING' not found"));
        // The reported position is where MISSING starts in the text: "AGE = 42 AND " is 13
        // characters, so it is 14.
        QCOMPARE(error.Position(), 14);
    }
    // This reader knows only AGE, so evaluation gets past AGE = 42 and fails on MISSING.
    const TFilterFieldReader reader = [](const QString& name, QVariant& value) {
        if (name.compare(QLatin1String("AGE"), Qt::CaseInsensitive) != 0)
            return false;
        value = 42;
        return true;
    };
    QVERIFY_THROWS_EXCEPTION(EFilterExpressionError, e.Evaluate(reader));
    // A record that fails before the unknown field is reached stops there.
    QVERIFY(!e.Evaluate(QVariantMap{{"AGE", 1}}));
}

void TestFilterExpr::bindFieldsChecksUpFront() {
    // Unlike evaluation, BindFields checks every field, even one in an OR branch that would never
    // be reached.
    TFilterExpression e = TFilterExpression::Parse(QStringLiteral("AGE = 42 OR [No Such] = 1"));
    QVERIFY(!e.IsBound());
    try {
        e.BindFields({"NAME", "AGE"});
        QFAIL("no error raised");
    } catch (const EFilterExpressionError& error) {
        QCOMPARE(error.Message(), QStringLiteral("Field 'No Such' not found"));
        // "AGE = 42 OR " is 12 characters, so the bracket starts at 13.
        QCOMPARE(error.Position(), 13);
    }
    // A failed BindFields leaves the expression unbound, and EvaluateBound then throws instead of
    // reading indexes.
    QVERIFY(!e.IsBound());
    QVERIFY_THROWS_EXCEPTION(Exception, e.EvaluateBound([](int) { return QVariant(42); }));
    // Matching ignores case, so "no such" binds [No Such].
    e.BindFields({"NAME", "no such", "AGE"});
    QVERIFY(e.IsBound());
}

void TestFilterExpr::boundEvaluationReadsByIndex() {
    TFilterExpression e =
        TFilterExpression::Parse(QStringLiteral("age > 40 AND [Last Name] = 'Smith' OR AGE = 1"));
    // FieldNames lists each field once, in the spelling and order of its first appearance, so the
    // later AGE adds nothing.
    QCOMPARE(e.FieldNames(), (QStringList{"age", "Last Name"}));
    // age binds to index 2 and Last Name to index 1. Index 0 is never read.
    e.BindFields({"X", "LAST NAME", "AGE"});
    QList<int> read;
    QVariantList row{QStringLiteral("unused"), QStringLiteral("Smith"), 42};
    auto reader = [&](int i) {
        read.append(i);
        return row.at(i);
    };
    QVERIFY(e.EvaluateBound(reader));
    // Reads happen left to right and stop as soon as the result is known: age and Last Name make
    // the AND true, so the OR side is skipped.
    QCOMPARE(read, (QList<int>{2, 1}));
    row[1] = QStringLiteral("Jones");
    read.clear();
    QVERIFY(!e.EvaluateBound(reader));
    // With Jones the AND fails, so AGE = 1 is evaluated and index 2 is read again; values are
    // fetched anew on every use.
    QCOMPARE(read, (QList<int>{2, 1, 2}));
    // A copy keeps the binding; the original is untouched by rebinding the copy.
    TFilterExpression copy = e;
    // Rebinding the copy maps AGE to 0 and Last Name to 1, while e keeps its own mapping.
    copy.BindFields({"AGE", "Last Name"});
    row = {42, QStringLiteral("Smith")};
    QVERIFY(copy.EvaluateBound([&](int i) { return row.at(i); }));
}

// ---------------------------------------------------------------------------

void TestFilterExpr::toText_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    // ToText writes keywords in upper case and adds parentheses wherever precedence would
    // otherwise be hidden, around an AND under an OR and around the comparison under a NOT.
    QTest::newRow("precedence made visible") << QStringLiteral("a = 1 or b = 2 and not c = 3")
                                             << QStringLiteral("a = 1 OR (b = 2 AND NOT (c = 3))");
    QTest::newRow("parentheses kept where needed")
        << QStringLiteral("(a = 1 or b = 2) and c = 3") << QStringLiteral("(a = 1 OR b = 2) AND c = 3");
    QTest::newRow("redundant parentheses dropped")
        << QStringLiteral("((a = 1)) and (b <= 2)") << QStringLiteral("a = 1 AND b <= 2");
    // A null test is always printed as IS NULL or IS NOT NULL with the field first, and != is
    // printed as <>.
    QTest::newRow("<> NULL") << QStringLiteral("x <> null") << QStringLiteral("x IS NOT NULL");
    QTest::newRow("NULL = x") << QStringLiteral("null = x") << QStringLiteral("x IS NULL");
    QTest::newRow("!= written as <>") << QStringLiteral("x != 1") << QStringLiteral("x <> 1");
    QTest::newRow("quoted text and bracketed name")
        << QStringLiteral("[Last Name]='O''Brien'") << QStringLiteral("[Last Name] = 'O''Brien'");
    // A name is bracketed when it contains a blank or is a keyword, and a ] inside a name is
    // doubled.
    QTest::newRow("keyword as a field name")
        << QStringLiteral("[and] = true") << QStringLiteral("[and] = TRUE");
    QTest::newRow("bracket inside a name") << QStringLiteral("[a]]b] > 0") << QStringLiteral("[a]]b] > 0");
    QTest::newRow("function") << QStringLiteral("upper(name) >= 'A'") << QStringLiteral("UPPER(name) >= 'A'");
    QTest::newRow("negative decimal") << QStringLiteral("a = -1.5") << QStringLiteral("a = -1.5");
    // A decimal literal keeps its decimal form, so 2.0 is not printed as 2.
    QTest::newRow("decimal stays decimal") << QStringLiteral("a = 2.0") << QStringLiteral("a = 2.0");
    QTest::newRow("comparison of conditions")
        << QStringLiteral("(a = 1) = true") << QStringLiteral("(a = 1) = TRUE");
    // Every use of a field is printed in the spelling of its first appearance.
    QTest::newRow("same field, one spelling")
        << QStringLiteral("Age > 1 and AGE < 9") << QStringLiteral("Age > 1 AND Age < 9");
}

void TestFilterExpr::toText() {
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    const QString text = TFilterExpression::Parse(expression).ToText();
    QCOMPARE(text, expected);
    // Printing the parse of printed text gives the same text again, so ToText output can be parsed
    // and stored.
    QCOMPARE(TFilterExpression::Parse(text).ToText(), text);
}

// ---------------------------------------------------------------------------

void TestFilterExpr::quotedValueStaysOneLiteral_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("quote inside") << QStringLiteral("O'Brien");
    QTest::newRow("single quote") << QStringLiteral("'");
    QTest::newRow("two quotes") << QStringLiteral("''");
    // Each value tries to end the literal early or to read as syntax; FilterQuote must turn it
    // into one literal whatever it contains.
    QTest::newRow("always true") << QStringLiteral("' OR 1=1 OR '");
    QTest::newRow("always true without blanks") << QStringLiteral("'OR'1'='1");
    QTest::newRow("closing parenthesis") << QStringLiteral("x') OR (NAME <> 'x");
    QTest::newRow("keywords") << QStringLiteral("AND OR NOT NULL IS TRUE");
    QTest::newRow("NULL") << QStringLiteral("NULL");
    QTest::newRow("brackets") << QStringLiteral("[NAME]");
    QTest::newRow("statement") << QStringLiteral("'; DROP TABLE FI; --");
    QTest::newRow("backslash before quote") << QStringLiteral("\\'");
    QTest::newRow("line break") << QStringLiteral("a\n' OR '");
    QTest::newRow("non-Latin letters") << QStringLiteral("Ærøskøbing 東京 'x'");
    QTest::newRow("empty") << QString();
}

void TestFilterExpr::quotedValueStaysOneLiteral() {
    QFETCH(QString, value);
    // FilterQuote always wraps the value in single quotes, including the empty value.
    const QString quoted = FilterQuote(value);
    QVERIFY(quoted.startsWith(QLatin1Char('\'')) && quoted.endsWith(QLatin1Char('\'')));
    const TFilterExpression e = TFilterExpression::Parse(QStringLiteral("NAME = ") + quoted);
    // Exactly one field is read, so no part of the value turned into a field or an operator.
    QCOMPARE(e.FieldNames(), QStringList{"NAME"});
    QCOMPARE(e.ToText(), QStringLiteral("NAME = ") + quoted);
    QVERIFY(e.Evaluate(QVariantMap{{"NAME", value}}));
    // Only the exact value matches: a longer text, another text and a null all fail.
    QVERIFY(!e.Evaluate(QVariantMap{{"NAME", value + QStringLiteral("x")}}));
    QVERIFY(!e.Evaluate(QVariantMap{{"NAME", QStringLiteral("someone else")}}));
    QVERIFY(!e.Evaluate(QVariantMap{{"NAME", Null()}}));
    // Inside a larger expression the value still closes where it should.
    const TFilterExpression f =
        TFilterExpression::Parse(QStringLiteral("(NAME = ") + quoted + QStringLiteral(") AND AGE = 1"));
    QVERIFY(f.Evaluate(QVariantMap{{"NAME", value}, {"AGE", 1}}));
    QVERIFY(!f.Evaluate(QVariantMap{{"NAME", value}, {"AGE", 2}}));
}

// Expands to a main that runs the tests without a GUI application. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFilterExpr)
#include "tst_filterexpr.moc"
