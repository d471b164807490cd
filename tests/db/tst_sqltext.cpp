// Reading and rewriting statement text: ORDER BY, WHERE, the update table,
// select items, parameters and macros; the statements of post and delete.
#include "db/VhSqlBuilder.h"
#include "db/VhSqlText.h"

#include <QtTest>

// Tests of the statement-text functions; they need no database, and each _data function feeds its
// rows to the test of the same name.
class TestSqlText : public QObject {
    Q_OBJECT
private slots:
    void getOrderBy_data();
    void getOrderBy();
    void setOrderBy_data();
    void setOrderBy();
    void setOrderByKeepsTheWhereLine();
    void addWhere_data();
    void addWhere();
    void updateTable_data();
    void updateTable();
    void selectItems();
    void paramsAndMacros();
    void macrosExpandOutsideLiteralsOnly();
    void writeStatements_data();
    void writeStatements();
    void builderKeepsTextAndValuesTogether();
};

// SqlGetOrderBy returns only the top-level ORDER BY list: clauses inside parentheses or string
// literals do not count, and the returned list is trimmed.
void TestSqlText::getOrderBy_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("orderBy");
    QTest::newRow("simple") << "SELECT * FROM FI ORDER BY FINO"
                            << "FINO";
    QTest::newRow("two items, quoted") << "SELECT * FROM FI WHERE FINO IS NOT NULL ORDER BY FINO,\"Date\""
                                       << "FINO,\"Date\"";
    QTest::newRow("none") << "SELECT * FROM FI WHERE A = 1"
                          << "";
    QTest::newRow("inside subquery only") << "SELECT * FROM (SELECT TOP 5 * FROM FI ORDER BY FINO) X"
                                          << "";
    QTest::newRow("in a literal") << "SELECT * FROM FI WHERE NOTE = 'ORDER BY X'"
                                  << "";
    // The inner "ORDER BY A" sits in parentheses, so only "B DESC" comes back.
    QTest::newRow("outer after inner")
        << "SELECT * FROM FI WHERE A IN (SELECT A FROM B ORDER BY A) ORDER BY B DESC"
        << "B DESC";
    // The list may start on the line after ORDER BY and spans lines; surrounding blanks and line
    // breaks are dropped.
    QTest::newRow("multi-line") << "SELECT *\nFROM FI\nORDER BY\n  FINO, DATE\n"
                                << "FINO, DATE";
    // The list stops before a trailing OPTION clause.
    QTest::newRow("before option") << "SELECT * FROM FI ORDER BY FINO OPTION (FAST 10)"
                                   << "FINO";
}

void TestSqlText::getOrderBy() {
    QFETCH(QString, sql);
    QFETCH(QString, orderBy);
    QCOMPARE(SqlGetOrderBy(sql), orderBy);
}

// SqlSetOrderBy works on lines: it replaces a top-level clause in place, appends a line when there
// is none, drops a trailing blank line before appending, and removes the clause, or its whole
// line, when given an empty list.
void TestSqlText::setOrderBy_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("orderBy");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("replace") << QStringList{"SELECT * FROM FI", "ORDER BY FINO"} << "DATE DESC, FINO"
                             << QStringList{"SELECT * FROM FI", "ORDER BY DATE DESC, FINO"};
    QTest::newRow("add") << QStringList{"SELECT * FROM FI", "WHERE", "A = 1"} << "FINO"
                         << QStringList{"SELECT * FROM FI", "WHERE", "A = 1", "ORDER BY FINO"};
    QTest::newRow("add after trailing blank line")
        << QStringList{"SELECT * FROM FI", ""} << "FINO" << QStringList{"SELECT * FROM FI", "ORDER BY FINO"};
    QTest::newRow("remove own line") << QStringList{"SELECT * FROM FI", "ORDER BY FINO"} << ""
                                     << QStringList{"SELECT * FROM FI"};
    QTest::newRow("remove same line")
        << QStringList{"SELECT * FROM FI ORDER BY FINO"} << "" << QStringList{"SELECT * FROM FI"};
    // The subquery's clause is not the query's, so a new ORDER BY line is appended and the
    // subquery stays as written.
    QTest::newRow("subquery untouched")
        << QStringList{"SELECT * FROM (SELECT TOP 5 * FROM FI ORDER BY FINO) X"} << "A"
        << QStringList{"SELECT * FROM (SELECT TOP 5 * FROM FI ORDER BY FINO) X", "ORDER BY A"};
    // A list spread over three lines becomes one line; the continuation lines are removed.
    QTest::newRow("list over lines") << QStringList{"SELECT * FROM FI ORDER BY", "  FINO,", "  DATE"} << "X"
                                     << QStringList{"SELECT * FROM FI ORDER BY X"};
    // A trailing "--" comment survives the replacement of the list before it.
    QTest::newRow("keeps a trailing comment")
        << QStringList{"SELECT * FROM FI ORDER BY FINO -- list order"} << "DATE"
        << QStringList{"SELECT * FROM FI ORDER BY DATE -- list order"};
}

void TestSqlText::setOrderBy() {
    QFETCH(QStringList, lines);
    QFETCH(QString, orderBy);
    QFETCH(QStringList, expected);
    QCOMPARE(SqlSetOrderBy(lines, orderBy), expected);
}

void TestSqlText::setOrderByKeepsTheWhereLine() {
    // The search frame writes the line after WHERE; the sorter only the ORDER BY.
    const QStringList lines{"SELECT MNINoLink, FINO, \"DATE\" FROM FI", "WHERE", "FINO IS NOT NULL",
                            "ORDER BY FINO,\"Date\""};
    // The count stays 4: the first three lines are unchanged and only the ORDER BY line carries
    // the new list.
    const QStringList out = SqlSetOrderBy(lines, "STREET, HOUSENU DESC");
    QCOMPARE(out.size(), 4);
    QCOMPARE(out.mid(0, 3), lines.mid(0, 3));
    QCOMPARE(SqlGetOrderBy(out.join('\n')), QStringLiteral("STREET, HOUSENU DESC"));
}

// SqlAddWhere adds a WHERE to the last line before any ORDER BY when the query has none, and
// otherwise ANDs the new condition, in parentheses, onto the end of the existing condition.
void TestSqlText::addWhere_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no where") << QStringList{"SELECT * FROM FI"} << "A = 1"
                              << QStringList{"SELECT * FROM FI WHERE A = 1"};
    QTest::newRow("no where, before order by")
        << QStringList{"SELECT * FROM FI", "ORDER BY FINO"} << "A = 1"
        << QStringList{"SELECT * FROM FI WHERE A = 1", "ORDER BY FINO"};
    QTest::newRow("existing where") << QStringList{"SELECT * FROM FI", "WHERE", "B = 2", "ORDER BY FINO"}
                                    << "A = 1"
                                    << QStringList{"SELECT * FROM FI", "WHERE", "B = 2 AND (A = 1)",
                                                   "ORDER BY FINO"};
    // The existing condition gets parentheses because of its top-level OR: without them "B = 2 OR
    // C = 3 AND (A = 1)" would mean B = 2 OR (C = 3 AND A = 1), since AND binds tighter.
    QTest::newRow("existing OR is parenthesised")
        << QStringList{"SELECT * FROM FI WHERE B = 2 OR C = 3"} << "A = 1"
        << QStringList{"SELECT * FROM FI WHERE (B = 2 OR C = 3) AND (A = 1)"};
    // An OR already inside parentheses is not top-level, so no second pair is added.
    QTest::newRow("OR inside parentheses needs none")
        << QStringList{"SELECT * FROM FI WHERE (B = 2 OR C = 3)"} << "A = 1"
        << QStringList{"SELECT * FROM FI WHERE (B = 2 OR C = 3) AND (A = 1)"};
    // The WHERE inside the parentheses is skipped; the condition joins the outer WHERE after the
    // closing parenthesis, not after X = 1.
    QTest::newRow("where of a subquery is not the query's")
        << QStringList{"SELECT * FROM FI WHERE FINO IN (SELECT FINO FROM FI_PER WHERE X = 1)"} << "A = 1"
        << QStringList{"SELECT * FROM FI WHERE FINO IN (SELECT FINO FROM FI_PER WHERE X = 1) AND (A = 1)"};
    QTest::newRow("where word in a literal") << QStringList{"SELECT 'WHERE' AS W FROM FI"} << "A = 1"
                                             << QStringList{"SELECT 'WHERE' AS W FROM FI WHERE A = 1"};
    // An empty condition line after WHERE takes the condition onto the WHERE line and stays in the
    // list as an empty line.
    QTest::newRow("empty condition line after WHERE")
        << QStringList{"SELECT * FROM FI", "WHERE", ""} << "A = 1"
        << QStringList{"SELECT * FROM FI", "WHERE A = 1", ""};
}

void TestSqlText::addWhere() {
    QFETCH(QStringList, lines);
    QFETCH(QString, condition);
    QFETCH(QStringList, expected);
    QCOMPARE(SqlAddWhere(lines, condition), expected);
}

// SqlUpdateTable takes the first table after the top-level FROM: its bare name, the database of a
// three-part or db..table name, an alias with or without AS, and whether a JOIN or comma follows.
void TestSqlText::updateTable_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<bool>("joined");
    QTest::newRow("plain") << "SELECT * FROM FI WHERE FINO LIKE :FINo"
                           << "FI"
                           << ""
                           << "" << false;
    QTest::newRow("three-part with alias and join")
        << "SELECT p.[BEGIN], c.LongDescr AS StatusDesc FROM FI.dbo.FI_PER AS p LEFT OUTER JOIN "
           "CFG.dbo.CfgChoices AS c "
           "ON p.STATUS = c.ChoiceID WHERE FINO LIKE :FINO"
        << "FI_PER"
        << "FI"
        << "p" << true;
    QTest::newRow("db..table, bare alias")
        << "SELECT U.X FROM Cfg..CfgReportApplicability U LEFT JOIN Cfg..CfgReports R ON 1=1"
        << "CfgReportApplicability"
        << "Cfg"
        << "U" << true;
    // The dbo schema is dropped and a parenthesised hint after the table is skipped.
    QTest::newRow("dbo and hint") << "SELECT * FROM dbo.EMPMAST (readuncommitted) WHERE HIDE = 0"
                                  << "EMPMAST"
                                  << ""
                                  << "" << false;
    // Brackets are removed from the name, and the alias is found after a WITH (NOLOCK) hint.
    QTest::newRow("WITH (NOLOCK) and alias") << "SELECT * FROM [FI_COM] WITH (NOLOCK) c WHERE 1 = 1"
                                             << "FI_COM"
                                             << ""
                                             << "c" << false;
    QTest::newRow("top 0") << "SELECT TOP 0 * FROM FI_LOG"
                           << "FI_LOG"
                           << ""
                           << "" << false;
    QTest::newRow("comma join") << "SELECT * FROM A, B"
                                << "A"
                                << ""
                                << "" << true;
    // A derived table has no table name to update, so every part comes back empty.
    QTest::newRow("derived table") << "SELECT * FROM (SELECT * FROM FI) X"
                                   << ""
                                   << ""
                                   << "" << false;
    QTest::newRow("no from") << "SELECT 1"
                             << ""
                             << ""
                             << "" << false;
    // The FROM inside the select list's subquery is skipped; the top-level FROM gives FI with
    // alias F.
    QTest::newRow("from inside a subquery in the list")
        << "SELECT (SELECT COUNT(*) FROM FI_PER) AS N, F.FINO FROM FI F"
        << "FI"
        << ""
        << "F" << false;
}

void TestSqlText::updateTable() {
    QFETCH(QString, sql);
    QFETCH(QString, name);
    QFETCH(QString, database);
    QFETCH(QString, alias);
    QFETCH(bool, joined);
    const TVhSqlTableRef ref = SqlUpdateTable(sql);
    QCOMPARE(ref.name, name);
    QCOMPARE(ref.database, database);
    QCOMPARE(ref.alias, alias);
    QCOMPARE(ref.joined, joined);
}

// SqlSelectItems skips DISTINCT and TOP (10) and returns the 8 items of the list; commas inside
// the function call's parentheses do not split items.
void TestSqlText::selectItems() {
    const QList<TVhSqlSelectItem> items =
        SqlSelectItems("SELECT DISTINCT TOP (10) p.[BEGIN], p.FINO, c.LongDescr AS StatusDesc, COUNT(*) N, "
                       "Juv = CFG.dbo.fnvh_IsJuvenile2(p.DOB, 1, 2, 'General'), x.*, FINO AS KELDID, "
                       "\"DATE\" FROM FI_PER p");
    QCOMPARE(items.size(), 8);
    QCOMPARE(items[0].kind, TVhSqlSelectItem::Column);
    QCOMPARE(items[0].qualifier, QStringLiteral("p"));
    // Brackets are removed from the column, and without an alias the output name is the column
    // name.
    QCOMPARE(items[0].column, QStringLiteral("BEGIN"));
    QCOMPARE(items[0].outputName, QStringLiteral("BEGIN"));
    QCOMPARE(items[1].column, QStringLiteral("FINO"));
    QCOMPARE(items[2].kind, TVhSqlSelectItem::Column);
    QCOMPARE(items[2].column, QStringLiteral("LongDescr"));
    QCOMPARE(items[2].outputName, QStringLiteral("StatusDesc"));
    // COUNT(*) N is an expression whose output name is the alias that follows it without AS.
    QCOMPARE(items[3].kind, TVhSqlSelectItem::Expression);
    QCOMPARE(items[3].outputName, QStringLiteral("N"));
    // The "Juv = ..." assignment form takes its output name from the left side.
    QCOMPARE(items[4].kind, TVhSqlSelectItem::Expression);
    QCOMPARE(items[4].outputName, QStringLiteral("Juv"));
    QCOMPARE(items[5].kind, TVhSqlSelectItem::Star);
    QCOMPARE(items[5].qualifier, QStringLiteral("x"));
    QCOMPARE(items[6].column, QStringLiteral("FINO"));
    QCOMPARE(items[6].outputName, QStringLiteral("KELDID"));
    // Double quotes are removed from a quoted column.
    QCOMPARE(items[7].column, QStringLiteral("DATE"));
}

// Parameter names are read after a single ':' outside literals, in first-seen order and kept as
// first written: ":ReportGroup" repeats ":REPORTGROUP" and is not listed again, while '12:00' and
// the '::' cast yield none; macro names after '&' skip the literal 'a&b'.
void TestSqlText::paramsAndMacros() {
    const QString sql =
        "SELECT * FROM Cfg..X U WHERE U.ProgramGroup = :REPORTGROUP &REPORTTYPE &ReportKind "
        "AND U.A = :a AND U.B = :ReportGroup AND U.T = '12:00' AND U.C::text = 'x' AND U.M = 'a&b'";
    QCOMPARE(SqlParamNames(sql), (QStringList{"REPORTGROUP", "a"}));
    QCOMPARE(SqlMacroNames(sql), (QStringList{"REPORTTYPE", "ReportKind"}));
}

// Macro lookup ignores case, so "&Where" takes the value of WHERE; the macro inside the literal
// stays as written, and "&Missing" becomes empty, leaving the blank before it.
void TestSqlText::macrosExpandOutsideLiteralsOnly() {
    const QString sql = "SELECT * FROM X WHERE A = 1 &Where AND B = '&Where' &Missing";
    const QString out = SqlExpandMacros(sql, {{"WHERE", "AND C = 2"}});
    QCOMPARE(out, QStringLiteral("SELECT * FROM X WHERE A = 1 AND C = 2 AND B = '&Where' "));
    // An empty macro disappears; a bitwise & with blanks stays.
    QCOMPARE(SqlExpandMacros("SELECT A & 1 FROM X &K", {}), QStringLiteral("SELECT A & 1 FROM X "));
}

// Post and delete grow their statement and its values together: each value
// is bound under the placeholder written where it stands, and no value - a
// hostile one neither - ever enters the text.
void TestSqlText::writeStatements_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantMap>("params");
    // The value is shaped to close a literal and run a second statement; the expected text shows
    // it only among the bound values.
    const QString hostile = QStringLiteral("x'); DELETE FROM FI; --");
    QTest::newRow("insert") << "insert" << QStringList{"FINO", "[DATE]"}
                            << QVariantList{hostile, QDate(2024, 3, 5)}
                            << "INSERT INTO FI (FINO, [DATE]) VALUES (:VhP1, :VhP2)"
                            << QVariantMap{{"VhP1", hostile}, {"VhP2", QDate(2024, 3, 5)}};
    // With no columns the insert uses DEFAULT VALUES and binds nothing.
    QTest::newRow("insert of no column")
        << "insert" << QStringList{} << QVariantList{} << "INSERT INTO FI DEFAULT VALUES" << QVariantMap{};
    // Update placeholders are numbered VhP1, VhP2 in column order, and the key value goes to its
    // own VhKey placeholder.
    QTest::newRow("update") << "update" << QStringList{"REASON", "NOTE"} << QVariantList{7, hostile}
                            << "UPDATE FI SET REASON = :VhP1, NOTE = :VhP2 WHERE UNIQUEKEY = :VhKey"
                            << QVariantMap{{"VhP1", 7}, {"VhP2", hostile}, {"VhKey", "K1"}};
    QTest::newRow("delete") << "delete" << QStringList{} << QVariantList{}
                            << "DELETE FROM FI WHERE UNIQUEKEY = :VhKey" << QVariantMap{{"VhKey", "K1"}};
}

// Each row's columns and values are paired into TVhColumnValue entries, then the statement is
// built from kind; a delete uses only the table, the key column and its value.
void TestSqlText::writeStatements() {
    QFETCH(QString, kind);
    QFETCH(QStringList, columns);
    QFETCH(QVariantList, values);
    QFETCH(QString, sql);
    QFETCH(QVariantMap, params);
    QList<TVhColumnValue> written;
    for (qsizetype i = 0; i < columns.size(); ++i)
        written.append({columns[i], values[i]});
    const QString table = QStringLiteral("FI");
    const QString key = QStringLiteral("UNIQUEKEY");
    const TVhSqlStatement s = kind == QLatin1String("insert")   ? VhInsertStatement(table, written)
                              : kind == QLatin1String("update") ? VhUpdateStatement(table, written, key, "K1")
                                                                : VhDeleteStatement(table, key, "K1");
    QCOMPARE(s.sql, sql);
    QCOMPARE(s.params, params);
    // Every parameter of the text is bound, and nothing else.
    QStringList named = SqlParamNames(s.sql);
    named.sort();
    // Both name lists are sorted, so the check ignores the order in which the placeholders appear
    // in the text.
    QStringList bound = s.params.keys();
    bound.sort();
    QCOMPARE(named, bound);
}

// TVhSqlBuilder appends Text verbatim and gives each unnamed Value the next VhPn placeholder; a
// named Value uses its own name without taking a number, so the values become VhP1, VhP2, Key and
// then VhP3.
void TestSqlText::builderKeepsTextAndValuesTogether() {
    TVhSqlBuilder b(QStringLiteral("SELECT * FROM T WHERE A = "));
    b.Value(1).Text(QStringLiteral(" AND B IN (")).Value(QStringLiteral("two")).Text(QStringLiteral(", "));
    b.Value(QStringLiteral("Key"), 3)
        .Text(QStringLiteral(", "))
        .Value(QVariant(4.5))
        .Text(QStringLiteral(")"));
    QCOMPARE(b.Statement().sql,
             QStringLiteral("SELECT * FROM T WHERE A = :VhP1 AND B IN (:VhP2, :Key, :VhP3)"));
    const QVariantMap expected{{QStringLiteral("VhP1"), 1},
                               {QStringLiteral("VhP2"), QStringLiteral("two")},
                               {QStringLiteral("Key"), 3},
                               {QStringLiteral("VhP3"), 4.5}};
    QCOMPARE(b.Statement().params, expected);
}

QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"
