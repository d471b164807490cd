#include "core/utErrors.h"
#include "db/VhBackend.h"
#include "db/VhDialect.h"
#include "db/VhSqlLexer.h"
#include "db/VhSqliteFunctions.h"

#include <QtTest>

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
};

void TestDialect::lexerKeepsEveryCharacter_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("plain") << "SELECT * FROM FI WHERE FINO = :FINo";
    QTest::newRow("strings") << "SELECT 'It''s', N'x', \"a\"\"b\", [c]]d] FROM t -- note\n/* c */";
    QTest::newRow("unclosed") << "SELECT 'abc";
    QTest::newRow("cast") << "SELECT x::int, :p FROM t";
}

void TestDialect::lexerKeepsEveryCharacter() {
    QFETCH(QString, sql);
    QCOMPARE(SqlJoin(SqlTokenize(sql)), sql);
}

void TestDialect::translate_data() {
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QStringList>("databases");

    const auto S = TVhBackend::SQLite;
    const auto P = TVhBackend::PostgreSQL;
    const auto M = TVhBackend::SQLServer;
    const QString fi = QStringLiteral("FI");

    // Parameters become positional on every back end; text in strings is untouched.
    QTest::newRow("params sqlite") << S << fi << "SELECT * FROM FI WHERE FINO = :FINo AND X = ':no'"
                                   << "SELECT * FROM FI WHERE FINO = ? AND X = ':no'" << QStringList{"FINo"}
                                   << QStringList{};
    QTest::newRow("params sqlserver")
        << M << fi << "SELECT * FROM FI WHERE FINO LIKE :FINo"
        << "SELECT * FROM FI WHERE FINO LIKE ?" << QStringList{"FINo"} << QStringList{};
    QTest::newRow("pg cast kept") << P << fi << "SELECT a::text FROM t WHERE b = :B"
                                  << "SELECT a::text FROM t WHERE b = ?" << QStringList{"B"} << QStringList{};
    // TOP n -> LIMIT n
    QTest::newRow("top sqlite") << S << fi << "SELECT TOP 0 * FROM FI_LOG"
                                << "SELECT * FROM FI_LOG LIMIT 0" << QStringList{} << QStringList{};
    QTest::newRow("top pg order") << P << fi << "SELECT TOP 500 FINO FROM FI WHERE X = 1 ORDER BY FINO;"
                                  << "SELECT FINO FROM FI WHERE X = 1 ORDER BY FINO LIMIT 500;"
                                  << QStringList{} << QStringList{};
    QTest::newRow("top distinct paren")
        << S << fi << "SELECT DISTINCT TOP (5) A FROM T"
        << "SELECT DISTINCT A FROM T LIMIT 5" << QStringList{} << QStringList{};
    QTest::newRow("top subquery") << P << fi
                                  << "SELECT A FROM T WHERE B IN (SELECT TOP 1 B FROM U ORDER BY B)"
                                  << "SELECT A FROM T WHERE B IN (SELECT B FROM U ORDER BY B LIMIT 1)"
                                  << QStringList{} << QStringList{};
    QTest::newRow("top sqlserver kept") << M << fi << "SELECT TOP 0 * FROM FI_LOG"
                                        << "SELECT TOP 0 * FROM FI_LOG" << QStringList{} << QStringList{};
    // Table hints disappear where the back end has none.
    QTest::newRow("hint readuncommitted")
        << S << "CFG"
        << "SELECT ConnString, UseInitial FROM ConnectLib (readuncommitted) WHERE ProgramID = :P"
        << "SELECT ConnString, UseInitial FROM ConnectLib  WHERE ProgramID = ?" << QStringList{"P"}
        << QStringList{};
    QTest::newRow("hint with nolock") << P << fi << "SELECT * FROM FI WITH (NOLOCK) WHERE 1 = 1"
                                      << "SELECT * FROM FI  WHERE 1 = 1" << QStringList{} << QStringList{};
    QTest::newRow("hint sqlserver kept")
        << M << fi << "SELECT * FROM ConnectLib (readuncommitted)"
        << "SELECT * FROM ConnectLib (readuncommitted)" << QStringList{} << QStringList{};
    QTest::newRow("function call not a hint")
        << S << fi << "SELECT COUNT(FINO) FROM FI"
        << "SELECT COUNT(FINO) FROM FI" << QStringList{} << QStringList{};
    // Quoted names.
    QTest::newRow("brackets sqlite") << S << fi << "SELECT p.[BEGIN], \"DATE\" FROM FI_PER AS p"
                                     << "SELECT p.[BEGIN], [DATE] FROM FI_PER AS p" << QStringList{}
                                     << QStringList{};
    QTest::newRow("brackets pg")
        << P << fi << "SELECT p.[BEGIN], p.[END], \"DATE\" FROM FI_PER AS p ORDER BY FINO,\"Date\""
        << "SELECT p.\"begin\", p.\"end\", \"date\" FROM FI_PER AS p ORDER BY FINO,\"date\"" << QStringList{}
        << QStringList{};
    // Three-part names.
    const QString perSql = QStringLiteral("SELECT p.FINO, c.LongDescr AS StatusDesc FROM FI.dbo.FI_PER AS p "
                                          "LEFT OUTER JOIN CFG.dbo.CfgChoices AS c "
                                          "ON p.STATUS = c.ChoiceID WHERE FINO = :FINO");
    QTest::newRow("three-part sqlite")
        << S << fi << perSql
        << "SELECT p.FINO, c.LongDescr AS StatusDesc FROM FI_PER AS p LEFT OUTER JOIN [CFG].CfgChoices AS c "
           "ON p.STATUS = c.ChoiceID WHERE FINO = ?"
        << QStringList{"FINO"} << QStringList{"CFG"};
    QTest::newRow("three-part pg")
        << P << fi << perSql
        << "SELECT p.FINO, c.LongDescr AS StatusDesc FROM fi.fi_per AS p LEFT OUTER JOIN cfg.cfgchoices AS c "
           "ON p.STATUS = c.ChoiceID WHERE FINO = ?"
        << QStringList{"FINO"} << QStringList{"CFG"};
    QTest::newRow("three-part sqlserver") << M << fi << perSql
                                          << "SELECT p.FINO, c.LongDescr AS StatusDesc FROM FI.dbo.FI_PER AS "
                                             "p LEFT OUTER JOIN CFG.dbo.CfgChoices AS c "
                                             "ON p.STATUS = c.ChoiceID WHERE FINO = ?"
                                          << QStringList{"FINO"} << QStringList{};
    QTest::newRow("double dot") << S << fi << "SELECT * FROM CFG..CfgAgncy"
                                << "SELECT * FROM [CFG].CfgAgncy" << QStringList{} << QStringList{"CFG"};
    QTest::newRow("dbo two-part") << P << fi << "SELECT * FROM dbo.FI"
                                  << "SELECT * FROM FI" << QStringList{} << QStringList{};
    QTest::newRow("function three-part") << S << "CFG"
                                         << "SELECT CFG.dbo.fnvh_IsJuvenile2(:D, :R, :C, 'General') AS Juv"
                                         << "SELECT fnvh_IsJuvenile2(?, ?, ?, 'General') AS Juv"
                                         << QStringList{"D", "R", "C"} << QStringList{};
    QTest::newRow("function three-part pg")
        << P << "CFG"
        << "SELECT vhadmin.dbo.fnvh_GetUniqueID(NEWID())"
        << "SELECT fnvh_getuniqueid(gen_random_uuid())" << QStringList{} << QStringList{};
    QTest::newRow("star after alias") << S << fi << "SELECT p.* FROM FI_PER p"
                                      << "SELECT p.* FROM FI_PER p" << QStringList{} << QStringList{};
    // Functions.
    QTest::newRow("isnull") << P << fi << "SELECT ISNULL(A, '') FROM T"
                            << "SELECT COALESCE(A, '') FROM T" << QStringList{} << QStringList{};
    QTest::newRow("len") << S << fi << "SELECT LEN(A) FROM T"
                         << "SELECT LENGTH(RTRIM(A)) FROM T" << QStringList{} << QStringList{};
    QTest::newRow("left sqlite") << S << fi << "SELECT LEFT(KELDID, 6) FROM T"
                                 << "SELECT SUBSTR(KELDID, 1, 6) FROM T" << QStringList{} << QStringList{};
    QTest::newRow("left pg") << P << fi << "SELECT LEFT(KELDID, 6) FROM T"
                             << "SELECT LEFT(KELDID, 6) FROM T" << QStringList{} << QStringList{};
    QTest::newRow("right sqlite") << S << fi << "SELECT RIGHT(A, :N) FROM T"
                                  << "SELECT SUBSTR(A, -( ?)) FROM T" << QStringList{"N"} << QStringList{};
    QTest::newRow("charindex") << P << fi << "SELECT CHARINDEX('x', A) FROM T"
                               << "SELECT STRPOS( A,'x') FROM T" << QStringList{} << QStringList{};
    QTest::newRow("getdate sqlite") << S << fi << "SELECT GETDATE()"
                                    << "SELECT datetime('now','localtime')" << QStringList{} << QStringList{};
    QTest::newRow("getdate pg") << P << fi << "SELECT GETDATE() AS N"
                                << "SELECT LOCALTIMESTAMP AS N" << QStringList{} << QStringList{};
    QTest::newRow("unicode literal") << P << fi << "SELECT N'abc'"
                                     << "SELECT 'abc'" << QStringList{} << QStringList{};
    QTest::newRow("nested functions")
        << S << fi << "SELECT ISNULL(LEFT(A, 2), LEN(B))"
        << "SELECT COALESCE(SUBSTR(A, 1, 2), LENGTH(RTRIM(B)))" << QStringList{} << QStringList{};
}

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

void TestDialect::literals_data() {
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("quote sqlite") << TVhBackend::SQLite << "quote"
                                  << "'O''Brien \\ x'";
    QTest::newRow("quote pg") << TVhBackend::PostgreSQL << "quote"
                              << "'O''Brien \\ x'";
    QTest::newRow("quote sqlserver") << TVhBackend::SQLServer << "quote"
                                     << "'O''Brien \\ x'";
    QTest::newRow("unicode sqlserver") << TVhBackend::SQLServer << "quote-unicode"
                                       << "N'M\u00fcller'";
    QTest::newRow("unicode sqlite") << TVhBackend::SQLite << "quote-unicode"
                                    << "'M\u00fcller'";
    QTest::newRow("date sqlite") << TVhBackend::SQLite << "date"
                                 << "'2024-03-05 00:00:00'";
    QTest::newRow("date pg") << TVhBackend::PostgreSQL << "date"
                             << "TIMESTAMP '2024-03-05 00:00:00'";
    QTest::newRow("date sqlserver") << TVhBackend::SQLServer << "date"
                                    << "'20240305'";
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
    if (kind == QLatin1String("quote"))
        QCOMPARE(d.QuoteLiteral(QStringLiteral("O'Brien \\ x")), expected);
    else if (kind == QLatin1String("quote-unicode"))
        QCOMPARE(d.QuoteLiteral(QStringLiteral("M\u00fcller")), expected);
    else if (kind == QLatin1String("date"))
        QCOMPARE(d.DateLiteral(QDate(2024, 3, 5)), expected);
    else
        QCOMPARE(d.QuoteIdentifier(QStringLiteral("A]b")).toLower(), expected.toLower());
}

void TestDialect::likeEscaping_data() {
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sqlite") << TVhBackend::SQLite << "50%_a\\[x]"
                            << "50\\%\\_a\\\\[x]";
    QTest::newRow("sqlserver") << TVhBackend::SQLServer << "50%_a[x]"
                               << "50[%][_]a[[]x]";
}

void TestDialect::likeEscaping() {
    QFETCH(TVhBackend, backend);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(DialectFor(backend).EscapeLike(value), expected);
}

void TestDialect::backendFromProvider_data() {
    QTest::addColumn<QString>("connStr");
    QTest::addColumn<int>("backend"); // -1: error
    QTest::newRow("sqlite") << "Provider=SQLite;Data Source=/x/FI.db" << int(TVhBackend::SQLite);
    QTest::newRow("pg any case") << "provider=postgresql;Host=h" << int(TVhBackend::PostgreSQL);
    QTest::newRow("sqloledb") << "Provider=SQLOLEDB.1;Integrated Security=SSPI" << int(TVhBackend::SQLServer);
    QTest::newRow("unknown") << "Provider=Jet.4;Data Source=x" << -1;
    QTest::newRow("no provider") << "Data Source=x" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestDialect::backendFromProvider() {
    QFETCH(QString, connStr);
    QFETCH(int, backend);
    if (backend < 0) {
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, BackendFromConnectionString(connStr));
        return;
    }
    QCOMPARE(int(BackendFromConnectionString(connStr)), backend);
}

void TestDialect::maskedConnectionString() {
    QCOMPARE(
        TVhConnectionString::Masked(QStringLiteral("Provider=PostgreSQL;User ID=u;Password=s3cret;pwd=x")),
        QStringLiteral("Provider=PostgreSQL;User ID=u;Password=***;pwd=***"));
    try {
        TVhConnection::Open(QStringLiteral("Provider=Nope;Password=s3cret"));
        QFAIL("no error");
    } catch (const EDatabaseError& e) {
        QVERIFY(!e.Message().contains(QLatin1String("s3cret")));
        QVERIFY(e.Message().contains(QLatin1String("Nope")));
    }
}

void TestDialect::odbcConnectionString() {
    const TVhConnectionString cs(QStringLiteral(
        "Provider=SQLOLEDB.1;Data Source=rms-sql,1433;Initial Catalog=FI;User ID=clerk;Password=s3cret"));
    const QString odbc = BuildOdbcConnectionString(cs);
    QCOMPARE(
        odbc,
        QStringLiteral(
            "DRIVER={FreeTDS};SERVER=rms-sql;PORT=1433;DATABASE=FI;TDS_Version=7.4;ClientCharset=UTF-8;"));
    QVERIFY(!odbc.contains(QLatin1String("s3cret")));
}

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
    QTest::newRow("Lee") << "lee"
                         << "L000";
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

QTEST_GUILESS_MAIN(TestDialect)
#include "tst_dialect.moc"
