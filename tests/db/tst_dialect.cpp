/*
 * Checks each back end's dialect without a database, using data-driven cases. Every test slot
 * pairs with a `_data` slot whose rows QtTest feeds one at a time through QFETCH. The dialect
 * object comes from DialectFor(backend) and is held only by const reference, so one dialect per
 * back end serves all cases. The cases cover tokenizing and SQL translation, literal, identifier
 * and LIKE quoting, and connection-string parsing and masking. The rest covers schema type names,
 * catalogue helpers and the server-side pieces that each back end selects: lock providers, server
 * routines and the local stored-procedure routes.
 */
#include "core/utErrors.h"
#include "db/VhBackend.h"
#include "db/VhDialect.h"
#include "db/VhLocalRoutines.h"
#include "db/VhMSAccess.h"
#include "db/VhRecordLockProviders.h"
#include "db/VhSqlLexer.h"
#include "db/VhSqliteFunctions.h"

#include <QtTest>

// Lets TVhBackend values be stored in QtTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(TVhBackend)

class TestDialect : public QObject {
    Q_OBJECT
private slots:
    void lexerKeepsEveryCharacter_data();
    void lexerKeepsEveryCharacter();
    void translate_data();
    void translate();
    void literals_data();
    void literals();
    void likeEscaping_data();
    void likeEscaping();
    void backendFromProvider_data();
    void backendFromProvider();
    void maskedConnectionString();
    void odbcConnectionString();
    void soundex_data();
    void soundex();
    void columnTypes_data();
    void columnTypes();
    void tableNames_data();
    void tableNames();
    void prefixRange_data();
    void prefixRange();
    void columnWidthValue_data();
    void columnWidthValue();
    void databaseStatements_data();
    void databaseStatements();
    void serverSide_data();
    void serverSide();
};

// Each row is a statement that tokenizing and rejoining must reproduce exactly, including
// comments, doubled quotes inside strings and brackets, an unterminated string and a `::` cast
// next to a `:p` parameter.
void TestDialect::lexerKeepsEveryCharacter_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("plain") << "SELECT * FROM FI WHERE FINO = :FINo";
    QTest::newRow("strings") << "SELECT 'It''s', N'x', \"a\"\"b\", [c]]d] FROM t -- note\n/* c */";
    QTest::newRow("unclosed") << "SELECT 'abc";
    QTest::newRow("cast") << "SELECT x::int, :p FROM t";
}

// Round trip: if the lexer dropped or merged any character, such as whitespace, comment text or
// the tail of an unclosed string, the joined text would differ from the input.
void TestDialect::lexerKeepsEveryCharacter() {
    QFETCH(QString, sql);
    QCOMPARE(SqlJoin(SqlTokenize(sql)), sql);
}

// Each row gives the back end, the database the statement runs in (`own`), the source text, the
// expected translated text, the parameter names in order of appearance, and the other databases
// the statement is expected to reference.
void TestDialect::translate_data() {
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QStringList>("databases");

    // Short aliases keep the rows readable.
    const auto S = TVhBackend::SQLite;
    const auto P = TVhBackend::PostgreSQL;
    const auto M = TVhBackend::SQLServer;
    const QString fi = QStringLiteral("FI");

    // Parameters become positional on every back end; text in strings is untouched.
    QTest::newRow("params sqlite") << S << fi << "SELECT * FROM FI WHERE FINO = :FINo AND X = ':no'"
                                   << "SELECT * FROM FI WHERE FINO = ? AND X = ':no'" << QStringList{"FINo"}
                                   << QStringList{};
    // Named parameters become `?` on SQL Server too, so binding is positional on every back end.
    QTest::newRow("params sqlserver")
        << M << fi << "SELECT * FROM FI WHERE FINO LIKE :FINo"
        << "SELECT * FROM FI WHERE FINO LIKE ?" << QStringList{"FINo"} << QStringList{};
    // A `::` cast must not be read as a parameter, while `:B` still is.
    QTest::newRow("pg cast kept") << P << fi << "SELECT a::text FROM t WHERE b = :B"
                                  << "SELECT a::text FROM t WHERE b = ?" << QStringList{"B"} << QStringList{};
    // TOP n -> LIMIT n
    QTest::newRow("top sqlite") << S << fi << "SELECT TOP 0 * FROM FI_LOG"
                                << "SELECT * FROM FI_LOG LIMIT 0" << QStringList{} << QStringList{};
    // The LIMIT clause goes after ORDER BY and before the trailing semicolon, so the clause is not
    // simply appended at the end of the text.
    QTest::newRow("top pg order") << P << fi << "SELECT TOP 500 FINO FROM FI WHERE X = 1 ORDER BY FINO;"
                                  << "SELECT FINO FROM FI WHERE X = 1 ORDER BY FINO LIMIT 500;"
                                  << QStringList{} << QStringList{};
    // TOP after DISTINCT and a parenthesised count both work: `TOP (5)` becomes `LIMIT 5` without
    // the parentheses.
    QTest::newRow("top distinct paren")
        << S << fi << "SELECT DISTINCT TOP (5) A FROM T"
        << "SELECT DISTINCT A FROM T LIMIT 5" << QStringList{} << QStringList{};
    // Inside a subquery the LIMIT stays inside that subquery's closing parenthesis instead of
    // moving to the outer statement.
    QTest::newRow("top subquery") << P << fi
                                  << "SELECT A FROM T WHERE B IN (SELECT TOP 1 B FROM U ORDER BY B)"
                                  << "SELECT A FROM T WHERE B IN (SELECT B FROM U ORDER BY B LIMIT 1)"
                                  << QStringList{} << QStringList{};
    // SQL Server understands TOP, so the text is left as it is.
    QTest::newRow("top sqlserver kept") << M << fi << "SELECT TOP 0 * FROM FI_LOG"
                                        << "SELECT TOP 0 * FROM FI_LOG" << QStringList{} << QStringList{};
    // Table hints disappear where the back end has none.
    QTest::newRow("hint readuncommitted")
        << S << "CFG"
        << "SELECT ConnString, UseInitial FROM ConnectLib (readuncommitted) WHERE ProgramID = :P"
        << "SELECT ConnString, UseInitial FROM ConnectLib  WHERE ProgramID = ?" << QStringList{"P"}
        << QStringList{};
    // Removing a hint leaves the blanks on both sides of it, which is why the expected text has
    // two spaces before WHERE; both the bare form and the WITH form are dropped.
    QTest::newRow("hint with nolock") << P << fi << "SELECT * FROM FI WITH (NOLOCK) WHERE 1 = 1"
                                      << "SELECT * FROM FI  WHERE 1 = 1" << QStringList{} << QStringList{};
    QTest::newRow("hint sqlserver kept")
        << M << fi << "SELECT * FROM ConnectLib (readuncommitted)"
        << "SELECT * FROM ConnectLib (readuncommitted)" << QStringList{} << QStringList{};
    // A parenthesis after a function name is an argument list, not a table hint, so it is kept.
    QTest::newRow("function call not a hint")
        << S << fi << "SELECT COUNT(FINO) FROM FI"
        << "SELECT COUNT(FINO) FROM FI" << QStringList{} << QStringList{};
    // Quoted names.
    QTest::newRow("brackets sqlite") << S << fi << "SELECT p.[BEGIN], \"DATE\" FROM FI_PER AS p"
                                     << "SELECT p.[BEGIN], [DATE] FROM FI_PER AS p" << QStringList{}
                                     << QStringList{};
    // PostgreSQL turns brackets and double quotes into lower-cased double-quoted names, e.g.
    // `[BEGIN]` becomes `"begin"` and `"Date"` becomes `"date"`; SQLite instead rewrites double
    // quotes as brackets.
    QTest::newRow("brackets pg")
        << P << fi << "SELECT p.[BEGIN], p.[END], \"DATE\" FROM FI_PER AS p ORDER BY FINO,\"Date\""
        << "SELECT p.\"begin\", p.\"end\", \"date\" FROM FI_PER AS p ORDER BY FINO,\"date\"" << QStringList{}
        << QStringList{};
    // Three-part names.
    const QString perSql = QStringLiteral("SELECT p.FINO, c.LongDescr AS StatusDesc FROM FI.dbo.FI_PER AS p "
                                          "LEFT OUTER JOIN CFG.dbo.CfgChoices AS c "
                                          "ON p.STATUS = c.ChoiceID WHERE FINO = :FINO");
    // With own database FI, the `FI.dbo.` prefix is dropped, while the other database becomes
    // `[CFG].` and is reported in `databases` so the caller can make it reachable.
    QTest::newRow("three-part sqlite")
        << S << fi << perSql
        << "SELECT p.FINO, c.LongDescr AS StatusDesc FROM FI_PER AS p LEFT OUTER JOIN [CFG].CfgChoices AS c "
           "ON p.STATUS = c.ChoiceID WHERE FINO = ?"
        << QStringList{"FINO"} << QStringList{"CFG"};
    // On PostgreSQL each database is a lower-cased schema, so both names keep a schema prefix and
    // the whole name is lower-cased; CFG is still reported.
    QTest::newRow("three-part pg")
        << P << fi << perSql
        << "SELECT p.FINO, c.LongDescr AS StatusDesc FROM fi.fi_per AS p LEFT OUTER JOIN cfg.cfgchoices AS c "
           "ON p.STATUS = c.ChoiceID WHERE FINO = ?"
        << QStringList{"FINO"} << QStringList{"CFG"};
    // SQL Server resolves three-part names itself, so they stay unchanged and no database is
    // reported.
    QTest::newRow("three-part sqlserver") << M << fi << perSql
                                          << "SELECT p.FINO, c.LongDescr AS StatusDesc FROM FI.dbo.FI_PER AS "
                                             "p LEFT OUTER JOIN CFG.dbo.CfgChoices AS c "
                                             "ON p.STATUS = c.ChoiceID WHERE FINO = ?"
                                          << QStringList{"FINO"} << QStringList{};
    // The `CFG..CfgAgncy` form, with the schema left empty, is treated like `CFG.dbo.CfgAgncy`.
    QTest::newRow("double dot") << S << fi << "SELECT * FROM CFG..CfgAgncy"
                                << "SELECT * FROM [CFG].CfgAgncy" << QStringList{} << QStringList{"CFG"};
    // A lone `dbo.` schema prefix is removed.
    QTest::newRow("dbo two-part") << P << fi << "SELECT * FROM dbo.FI"
                                  << "SELECT * FROM FI" << QStringList{} << QStringList{};
    // For a function call the database and schema are dropped, and the database is not reported,
    // even though CFG here is the own database.
    QTest::newRow("function three-part") << S << "CFG"
                                         << "SELECT CFG.dbo.fnvh_IsJuvenile2(:D, :R, :C, 'General') AS Juv"
                                         << "SELECT fnvh_IsJuvenile2(?, ?, ?, 'General') AS Juv"
                                         << QStringList{"D", "R", "C"} << QStringList{};
    // The same holds for a database other than the own one. PostgreSQL also lower-cases the
    // function name and maps NEWID() to gen_random_uuid().
    QTest::newRow("function three-part pg")
        << P << "CFG"
        << "SELECT vhadmin.dbo.fnvh_GetUniqueID(NEWID())"
        << "SELECT fnvh_getuniqueid(gen_random_uuid())" << QStringList{} << QStringList{};
    // An alias followed by `.*` is not mistaken for a qualified name.
    QTest::newRow("star after alias") << S << fi << "SELECT p.* FROM FI_PER p"
                                      << "SELECT p.* FROM FI_PER p" << QStringList{} << QStringList{};
    // Functions.
    QTest::newRow("isnull") << P << fi << "SELECT ISNULL(A, '') FROM T"
                            << "SELECT COALESCE(A, '') FROM T" << QStringList{} << QStringList{};
    // LEN becomes LENGTH(RTRIM(...)), which keeps the rule that trailing blanks are not counted.
    QTest::newRow("len") << S << fi << "SELECT LEN(A) FROM T"
                         << "SELECT LENGTH(RTRIM(A)) FROM T" << QStringList{} << QStringList{};
    QTest::newRow("left sqlite") << S << fi << "SELECT LEFT(KELDID, 6) FROM T"
                                 << "SELECT SUBSTR(KELDID, 1, 6) FROM T" << QStringList{} << QStringList{};
    QTest::newRow("left pg") << P << fi << "SELECT LEFT(KELDID, 6) FROM T"
                             << "SELECT LEFT(KELDID, 6) FROM T" << QStringList{} << QStringList{};
    // RIGHT(A, n) becomes SUBSTR with a negated count; the parameter inside stays positional and
    // is still reported.
    QTest::newRow("right sqlite") << S << fi << "SELECT RIGHT(A, :N) FROM T"
                                  << "SELECT SUBSTR(A, -( ?)) FROM T" << QStringList{"N"} << QStringList{};
    // The arguments of CHARINDEX are swapped for STRPOS, which takes the string first and the
    // search text second; the spacing shows how the arguments are re-emitted.
    QTest::newRow("charindex") << P << fi << "SELECT CHARINDEX('x', A) FROM T"
                               << "SELECT STRPOS( A,'x') FROM T" << QStringList{} << QStringList{};
    QTest::newRow("getdate sqlite") << S << fi << "SELECT GETDATE()"
                                    << "SELECT datetime('now','localtime')" << QStringList{} << QStringList{};
    QTest::newRow("getdate pg") << P << fi << "SELECT GETDATE() AS N"
                                << "SELECT LOCALTIMESTAMP AS N" << QStringList{} << QStringList{};
    // PostgreSQL drops the N prefix of a Unicode string literal.
    QTest::newRow("unicode literal") << P << fi << "SELECT N'abc'"
                                     << "SELECT 'abc'" << QStringList{} << QStringList{};
    // Nested calls are each rewritten, inner first, so the rules compose.
    QTest::newRow("nested functions")
        << S << fi << "SELECT ISNULL(LEFT(A, 2), LEN(B))"
        << "SELECT COALESCE(SUBSTR(A, 1, 2), LENGTH(RTRIM(B)))" << QStringList{} << QStringList{};
}

// Compares all three parts of the translation, so a correct text with wrong parameter order or a
// missing database still fails.
void TestDialect::translate() {
    QFETCH(TVhBackend, backend);
    QFETCH(QString, own);
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QFETCH(QStringList, params);
    QFETCH(QStringList, databases);
    const TVhTranslatedSql t = DialectFor(backend).Translate(sql, own);
    QCOMPARE(t.text, expected);
    QCOMPARE(t.paramNames, params);
    QCOMPARE(t.databases, databases);
}

// The `kind` column picks which quoting function the test calls; each function is checked against
// all three back ends.
void TestDialect::literals_data() {
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    // Single quotes are doubled and backslashes are left alone on every back end.
    QTest::newRow("quote sqlite") << TVhBackend::SQLite << "quote"
                                  << "'O''Brien \\ x'";
    QTest::newRow("quote pg") << TVhBackend::PostgreSQL << "quote"
                              << "'O''Brien \\ x'";
    QTest::newRow("quote sqlserver") << TVhBackend::SQLServer << "quote"
                                     << "'O''Brien \\ x'";
    // Only SQL Server adds the N prefix for non-ASCII text; SQLite quotes it as a plain string.
    QTest::newRow("unicode sqlserver") << TVhBackend::SQLServer << "quote-unicode"
                                       << "N'M\u00fcller'";
    QTest::newRow("unicode sqlite") << TVhBackend::SQLite << "quote-unicode"
                                    << "'M\u00fcller'";
    // Each back end spells a date differently: a text timestamp, a typed TIMESTAMP literal, or a
    // compact digits-only string.
    QTest::newRow("date sqlite") << TVhBackend::SQLite << "date"
                                 << "'2024-03-05 00:00:00'";
    QTest::newRow("date pg") << TVhBackend::PostgreSQL << "date"
                             << "TIMESTAMP '2024-03-05 00:00:00'";
    QTest::newRow("date sqlserver") << TVhBackend::SQLServer << "date"
                                    << "'20240305'";
    // Bracket quoting doubles a closing bracket inside the name; double-quote quoting leaves it
    // alone.
    QTest::newRow("ident sqlite") << TVhBackend::SQLite << "ident"
                                  << "[a]]b]";
    QTest::newRow("ident pg") << TVhBackend::PostgreSQL << "ident"
                              << "\"a]b\"";
    QTest::newRow("ident sqlserver") << TVhBackend::SQLServer << "ident"
                                     << "[a]]b]";
}

void TestDialect::literals() {
    QFETCH(TVhBackend, backend);
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    const TVhDialect& d = DialectFor(backend);
    // The inputs are fixed here and only the expected output varies by row.
    if (kind == QLatin1String("quote"))
        QCOMPARE(d.QuoteLiteral(QStringLiteral("O'Brien \\ x")), expected);
    else if (kind == QLatin1String("quote-unicode"))
        QCOMPARE(d.QuoteLiteral(QStringLiteral("M\u00fcller")), expected);
    else if (kind == QLatin1String("date"))
        QCOMPARE(d.DateLiteral(QDate(2024, 3, 5)), expected);
    else
        QCOMPARE(d.QuoteIdentifier(QStringLiteral("A]b")).toLower(), expected.toLower());
}

// Checks how each back end escapes LIKE metacharacters so that a user's text matches literally.
void TestDialect::likeEscaping_data() {
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // SQLite escapes `%`, `_` and the backslash itself with a backslash, and leaves brackets
    // alone.
    QTest::newRow("sqlite") << TVhBackend::SQLite << "50%_a\\[x]"
                            << "50\\%\\_a\\\\[x]";
    // SQL Server wraps `%`, `_` and an opening bracket in brackets. A closing bracket needs no
    // escape there.
    QTest::newRow("sqlserver") << TVhBackend::SQLServer << "50%_a[x]"
                               << "50[%][_]a[[]x]";
}

void TestDialect::likeEscaping() {
    QFETCH(TVhBackend, backend);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(DialectFor(backend).EscapeLike(value), expected);
}

// The back end is stored as an int so that -1 can mark rows that must throw.
void TestDialect::backendFromProvider_data() {
    QTest::addColumn<QString>("connStr");
    QTest::addColumn<int>("backend"); // -1: error
    QTest::newRow("sqlite") << "Provider=SQLite;Data Source=/x/FI.db" << int(TVhBackend::SQLite);
    // The provider name is matched regardless of letter case.
    QTest::newRow("pg any case") << "provider=postgresql;Host=h" << int(TVhBackend::PostgreSQL);
    // A provider with a version suffix still maps to SQL Server.
    QTest::newRow("sqloledb") << "Provider=SQLOLEDB.1;Integrated Security=SSPI" << int(TVhBackend::SQLServer);
    // An unknown provider, a missing Provider key and an empty string are all errors rather than a
    // default back end.
    QTest::newRow("unknown") << "Provider=Jet.4;Data Source=x" << -1;
    QTest::newRow("no provider") << "Data Source=x" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestDialect::backendFromProvider() {
    QFETCH(QString, connStr);
    QFETCH(int, backend);
    // Rows with a negative code expect EDatabaseError and skip the comparison.
    if (backend < 0) {
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, BackendFromConnectionString(connStr));
        return;
    }
    QCOMPARE(int(BackendFromConnectionString(connStr)), backend);
}

// Masking replaces the value of every password key, in either of the two spellings tested, with
// `***`, and keeps all other keys and their order.
void TestDialect::maskedConnectionString() {
    QCOMPARE(
        TVhConnectionString::Masked(QStringLiteral("Provider=PostgreSQL;User ID=u;Password=s3cret;pwd=x")),
        QStringLiteral("Provider=PostgreSQL;User ID=u;Password=***;pwd=***"));
    // Opening with an unknown provider must fail with a message that names the provider but never
    // shows the password.
    try {
        TVhConnection::Open(QStringLiteral("Provider=Nope;Password=s3cret"));
        QFAIL("no error");
    } catch (const EDatabaseError& e) {
        QVERIFY(!e.Message().contains(QLatin1String("s3cret")));
        QVERIFY(e.Message().contains(QLatin1String("Nope")));
    }
}

// Building an ODBC string from an OLE DB-style one splits the `host,port` data source into SERVER
// and PORT and maps Initial Catalog to DATABASE.
void TestDialect::odbcConnectionString() {
    const TVhConnectionString cs(QStringLiteral(
        "Provider=SQLOLEDB.1;Data Source=rms-sql,1433;Initial Catalog=FI;User ID=clerk;Password=s3cret"));
    const QString odbc = BuildOdbcConnectionString(cs);
    QCOMPARE(
        odbc,
        QStringLiteral(
            "DRIVER={FreeTDS};SERVER=rms-sql;PORT=1433;DATABASE=FI;TDS_Version=7.4;ClientCharset=UTF-8;"));
    // The user name and password are not placed into the ODBC string.
    QVERIFY(!odbc.contains(QLatin1String("s3cret")));
}

// Names that sound alike must share a code.
void TestDialect::soundex_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::newRow("Robert") << "Robert"
                            << "R163";
    QTest::newRow("Rupert") << "Rupert"
                            << "R163";
    QTest::newRow("Ashcraft") << "Ashcraft"
                              << "A261";
    QTest::newRow("Tymczak") << "Tymczak"
                             << "T522";
    QTest::newRow("Pfister") << "Pfister"
                             << "P236";
    // Lower-case input still yields an upper-case first letter, and a short name is padded with
    // zeros to four characters.
    QTest::newRow("Lee") << "lee"
                         << "L000";
    // Text with no letters gives an empty code instead of a padded one.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("no letters") << "123"
                                << "";
}

void TestDialect::soundex() {
    QFETCH(QString, text);
    QFETCH(QString, code);
    QCOMPARE(SoundexCode(text), code);
}

// --- rules of the schema, catalogue and server side ----------------------------------

void TestDialect::columnTypes_data() {
    // Type and size are stored as ints in the data columns; the test converts them back to
    // TVhColumnType.
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("expected");
    const auto S = TVhBackend::SQLite;
    const auto P = TVhBackend::PostgreSQL;
    const auto M = TVhBackend::SQLServer;
    using T = TVhColumnType;
    // One table row holds the expected SQL for all three back ends, so adding a type means adding
    // one line.
    struct Row {
        const char* name;
        T type;
        int size;
        const char* sqlite;
        const char* postgres;
        const char* sqlserver;
    };
    const Row rows[] = {
        {"string", T::String, 40, "VARCHAR(40)", "VARCHAR(40)", "VARCHAR(40)"},
        {"string without size", T::String, 0, "VARCHAR(255)", "VARCHAR(255)", "VARCHAR(255)"},
        {"memo", T::Memo, 0, "TEXT", "TEXT", "VARCHAR(MAX)"},
        {"integer", T::Integer, 0, "INTEGER", "INTEGER", "INT"},
        {"smallint", T::SmallInt, 0, "SMALLINT", "SMALLINT", "SMALLINT"},
        {"bigint", T::BigInt, 0, "BIGINT", "BIGINT", "BIGINT"},
        {"boolean", T::Boolean, 0, "INTEGER", "SMALLINT", "BIT"},
        {"datetime", T::DateTime, 0, "DATETIME TEXT", "TIMESTAMP", "DATETIME"},
        {"float", T::Float, 0, "REAL", "DOUBLE PRECISION", "FLOAT"},
        {"blob", T::Blob, 0, "BLOB", "BYTEA", "VARBINARY(MAX)"},
    };
    // Each table row becomes three test rows, named after the type and the back end.
    for (const Row& r : rows) {
        QTest::addRow("%s sqlite", r.name) << S << int(r.type) << r.size << QString::fromLatin1(r.sqlite);
        QTest::addRow("%s pg", r.name) << P << int(r.type) << r.size << QString::fromLatin1(r.postgres);
        QTest::addRow("%s sqlserver", r.name)
            << M << int(r.type) << r.size << QString::fromLatin1(r.sqlserver);
    }
}

void TestDialect::columnTypes() {
    QFETCH(TVhBackend, backend);
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QString, expected);
    QCOMPARE(DialectFor(backend).ColumnTypeSql(TVhColumnType(type), size), expected);
}

// Checks how a table name is qualified with its database on each back end.
void TestDialect::tableNames_data() {
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("expected");
    // SQLite and SQL Server leave an ordinary table name unqualified.
    QTest::newRow("sqlite own file") << TVhBackend::SQLite << "CFG"
                                     << "CfgChoices"
                                     << "CfgChoices";
    // A reserved word is bracketed on SQLite and SQL Server.
    QTest::newRow("sqlite reserved") << TVhBackend::SQLite << "FI"
                                     << "Order"
                                     << "[Order]";
    // PostgreSQL prefixes the lower-cased schema of the database but keeps the table name as
    // given.
    QTest::newRow("pg schema of the database") << TVhBackend::PostgreSQL << "FI"
                                               << "FI_PER"
                                               << "fi.FI_PER";
    // A reserved table name is lower-cased and double-quoted.
    QTest::newRow("pg reserved table") << TVhBackend::PostgreSQL << "CFG"
                                       << "USER"
                                       << "cfg.\"user\"";
    QTest::newRow("sqlserver database itself") << TVhBackend::SQLServer << "CFG"
                                               << "CfgChoices"
                                               << "CfgChoices";
    QTest::newRow("sqlserver reserved") << TVhBackend::SQLServer << "FI"
                                        << "ORDER"
                                        << "[ORDER]";
}

void TestDialect::tableNames() {
    QFETCH(TVhBackend, backend);
    QFETCH(QString, database);
    QFETCH(QString, table);
    QFETCH(QString, expected);
    QCOMPARE(DialectFor(backend).QualifiedTableName(database, table), expected);
}

// PrefixRange turns a LIKE pattern's fixed prefix into extra range conditions on column F. The
// prefix runs up to the first wildcard. The upper bound is the prefix with its last character
// incremented: `DPD2` gives `>= 'dpd2'` and `< 'dpd3'`.
void TestDialect::prefixRange_data() {
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // SQLite lower-cases only ASCII letters and adds COLLATE NOCASE to both bounds.
    QTest::newRow("sqlite folds ASCII letters")
        << TVhBackend::SQLite << "DPD2%"
        << " AND F >= 'dpd2' COLLATE NOCASE AND F < 'dpd3' COLLATE NOCASE";
    // An accented capital stays as it is, while `Z` becomes `z`, whose successor is `{`.
    QTest::newRow("sqlite keeps other letters")
        << TVhBackend::SQLite << QStringLiteral("\u00c9Z")
        << QStringLiteral(" AND F >= '\u00c9z' COLLATE NOCASE AND F < "
                          "'\u00c9{' COLLATE NOCASE");
    // PostgreSQL uses the pattern comparison operators and keeps letter case. The prefix stops at
    // `_`, so `Ab_c` gives `Ab` and `Ac`.
    QTest::newRow("pg pattern operators, case kept") << TVhBackend::PostgreSQL << "Ab_c"
                                                     << " AND F ~>=~ 'Ab' AND F ~<~ 'Ac'";
    // The bounds are quoted as literals, so a quote in the prefix is doubled. The quote's
    // successor is `(`, so `O'` gives the upper bound `O(`.
    QTest::newRow("pg quote doubled") << TVhBackend::PostgreSQL << "O'%"
                                      << " AND F ~>=~ 'O''' AND F ~<~ 'O('";
    // An empty result means no extra condition, either because SQL Server needs none or because a
    // leading wildcard leaves no prefix.
    QTest::newRow("sqlserver needs none") << TVhBackend::SQLServer << "ABC%"
                                          << "";
    QTest::newRow("wildcard first") << TVhBackend::SQLite << "%ABC"
                                    << "";
    // When the last character has no successor (0xFFFF, or a surrogate pair ending the text), no
    // range is produced instead of a wrong one.
    QTest::newRow("no successor") << TVhBackend::PostgreSQL << QString(QChar(0xFFFF)) << "";
    QTest::newRow("surrogate last") << TVhBackend::SQLite << QStringLiteral("A\U0001F600") << "";
}

void TestDialect::prefixRange() {
    QFETCH(TVhBackend, backend);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(DialectFor(backend).PrefixRange(QStringLiteral("F"), value), expected);
}

// Checks how a raw catalogue value is turned into a text column width.
void TestDialect::columnWidthValue_data() {
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<QVariant>("catalogue");
    QTest::addColumn<QVariant>("width");
    // On SQLite the catalogue value is the declared type text, so the width is parsed out of it,
    // with blanks allowed around the number and parentheses.
    QTest::newRow("sqlite declared type")
        << TVhBackend::SQLite << QVariant(QStringLiteral("VARCHAR(15)")) << QVariant(15);
    QTest::newRow("sqlite blanks") << TVhBackend::SQLite << QVariant(QStringLiteral("varchar ( 30 )"))
                                   << QVariant(30);
    // A type without a width, or no catalogue value at all, gives a null QVariant.
    QTest::newRow("sqlite no width") << TVhBackend::SQLite << QVariant(QStringLiteral("TEXT")) << QVariant();
    QTest::newRow("sqlite no column") << TVhBackend::SQLite << QVariant() << QVariant();
    // PostgreSQL and SQL Server already return the width as a number, which is passed through.
    QTest::newRow("pg length") << TVhBackend::PostgreSQL << QVariant(22) << QVariant(22);
    QTest::newRow("sqlserver precision") << TVhBackend::SQLServer << QVariant(30) << QVariant(30);
}

void TestDialect::columnWidthValue() {
    QFETCH(TVhBackend, backend);
    QFETCH(QVariant, catalogue);
    QFETCH(QVariant, width);
    const QVariant v = DialectFor(backend).ColumnWidthValue(catalogue);
    // Null-ness is checked on its own, so a null result cannot pass as the number 0.
    QCOMPARE(v.isNull(), width.isNull());
    if (!width.isNull())
        QCOMPARE(v.toInt(), width.toInt());
}

// Checks the statements run when a database is set up, the routine definitions and the statistics
// command on each back end.
void TestDialect::databaseStatements_data() {
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<int>("routines");
    QTest::addColumn<QString>("analyze");
    QTest::newRow("pg fi") << TVhBackend::PostgreSQL << "FI"
                           << QStringList{"CREATE EXTENSION IF NOT EXISTS fuzzystrmatch SCHEMA public",
                                          "CREATE SCHEMA IF NOT EXISTS fi"}
                           << 0 << "ANALYZE fi.FI";
    // PostgreSQL is expected to define routines for cfg but not for FI. Every routine must be a
    // CREATE OR REPLACE FUNCTION in the public schema.
    QTest::newRow("pg cfg") << TVhBackend::PostgreSQL << "cfg"
                            << QStringList{"CREATE EXTENSION IF NOT EXISTS fuzzystrmatch SCHEMA public",
                                           "CREATE SCHEMA IF NOT EXISTS cfg"}
                            << 4 << "ANALYZE cfg.FI";
    // SQLite and SQL Server need no setup, routines or analyze statement; each of these is empty.
    QTest::newRow("sqlite cfg") << TVhBackend::SQLite << "CFG" << QStringList{} << 0 << "";
    QTest::newRow("sqlserver cfg") << TVhBackend::SQLServer << "CFG" << QStringList{} << 0 << "";
}

void TestDialect::databaseStatements() {
    QFETCH(TVhBackend, backend);
    QFETCH(QString, database);
    QFETCH(QStringList, setup);
    QFETCH(int, routines);
    QFETCH(QString, analyze);
    const TVhDialect& d = DialectFor(backend);
    QCOMPARE(d.DatabaseSetupStatements(database), setup);
    const QStringList functions = d.RoutineStatements(database);
    QCOMPARE(functions.size(), routines);
    // The failing routine's text is printed if it is not in the expected form.
    for (const QString& f : functions)
        QVERIFY2(f.startsWith(QLatin1String("CREATE OR REPLACE FUNCTION public.fnvh_")), qPrintable(f));
    // The analyze command qualifies the table with the database's lower-cased schema.
    QCOMPARE(d.AnalyzeTableSql(database, QStringLiteral("FI")), analyze);
}

// Each back end brings its own record locks and server routines; the program's
// own stored-procedure routes exist exactly for the back ends whose server has
// none of the suite's routines.
void TestDialect::serverSide_data() {
    // `suiteRoutines` is true where the server runs the suite's own routines itself.
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<bool>("suiteRoutines");
    QTest::newRow("sqlite") << TVhBackend::SQLite << false;
    QTest::newRow("pg") << TVhBackend::PostgreSQL << false;
    QTest::newRow("sqlserver") << TVhBackend::SQLServer << true;
}

void TestDialect::serverSide() {
    QFETCH(TVhBackend, backend);
    QFETCH(bool, suiteRoutines);
    const TVhDialect& d = DialectFor(backend);
    // The dialect reports its own back end, its Name matches BackendName, and the server-routines
    // factory builds an object for the same back end.
    QCOMPARE(d.Backend(), backend);
    QCOMPARE(BackendName(backend), d.Name());
    QCOMPARE(d.RunsSuiteRoutines(), suiteRoutines);
    QCOMPARE(CreateVhServerRoutines(backend)->Backend(), backend);
    // The lock provider factory must return the concrete provider class for each back end; a null
    // or wrong class fails the dynamic_cast.
    const std::shared_ptr<IVhLockProvider> locks = VhNewLockProvider(backend);
    switch (backend) {
    case TVhBackend::SQLite:
        QVERIFY(dynamic_cast<TVhSqliteLockProvider*>(locks.get()));
        break;
    case TVhBackend::PostgreSQL:
        QVERIFY(dynamic_cast<TVhPostgresLockProvider*>(locks.get()));
        break;
    case TVhBackend::SQLServer:
        QVERIFY(dynamic_cast<TVhSqlServerLockProvider*>(locks.get()));
        break;
    }
    // Counts the local stored-procedure routes registered for this back end. Five are expected
    // where the server lacks the suite routines, and none otherwise.
    int routes = 0;
    for (const TVhStoredProcRoute& r : VhLocalStoredProcRoutes())
        if (r.backend == backend)
            ++routes;
    QCOMPARE(routes, suiteRoutines ? 0 : 5);
    // Lookup of a known procedure agrees with the count: it is found only on back ends that use
    // local routes.
    QCOMPARE(bool(FindVhStoredProc(backend, QStringLiteral("vhsp_Login"))), !suiteRoutines);
}

QTEST_GUILESS_MAIN(TestDialect)
#include "tst_dialect.moc"
