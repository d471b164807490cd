// The schema definitions and the DDL text they give on each back end.
#include "db/VhSchema.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// Registers the back-end enum with Qt's meta-type system, so QTest data columns can hold it and
// QFETCH can read it back in the data-driven tests below.
Q_DECLARE_METATYPE(TVhBackend)

namespace {
// Shorthand for the shared schema instance. It is returned as a const reference, so no test can
// change what the others see, and the order the tests run in does not matter.
const TVhSchema& S() {
    return TVhSchema::Instance();
}

// True for an identifier of letters, digits and underscores that does not start with a digit. For
// example "FI_PER" passes, while "A B", "1X" and "LTRIM(HOUSENU)" fail. definitionsAreConsistent
// uses it to require table and column names that need no quoting, and to tell plain index columns
// from expressions.
bool IsPlainName(const QString& s) {
    // Static, so the pattern is compiled once and reused across the many calls made while walking
    // every table and column.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}
} // namespace

// Qt Test fixture. Each private slot not ending in _data runs as a test, once per row that its
// matching _data slot adds.
class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void definitionsAreConsistent();
    void everyTableHasAUniqueKey();
    void lookupsIgnoreCase();
    void columnSql_data();
    void columnSql();
    void indexSql_data();
    void indexSql();
    void quoteName_data();
    void quoteName();
    void reservedColumnNamesAreQuotedEverywhere_data();
    void reservedColumnNamesAreQuotedEverywhere();
    void postgresStatementsNameTheSchema();
    void sqlServerStatements();
    void createStatementsEndWithTheVersion_data();
    void createStatementsEndWithTheVersion();
    void addedUniqueKey();
};

// Index columns exist, index names are unique within a database, sizes are
// given, no column appears twice, every table belongs to a known database.
void TestSchema::definitionsAreConsistent() {
    QVERIFY(S().Version() >= 1);
    // Only containment is checked, so databases beyond the listed ones are allowed.
    const QStringList dbs = S().Databases();
    for (const char* expected :
         {"FI", "CFG", "EMPMAST", "MNI", "MOBILE", "CAD", "OFFENSE", "ARREST", "MBI", "MCT_WEB"})
        QVERIFY2(dbs.contains(QLatin1String(expected)), expected);
    for (const QString& db : dbs) {
        // Index names are collected per database, not per table, so two tables of one database may
        // not share an index name. Table names are likewise unique per database. Names are
        // compared upper-cased, so "Fi" and "FI" count as the same name.
        QSet<QString> indexNames;
        QSet<QString> tableNames;
        for (const TVhTableDef* t : S().Tables(db)) {
            // Tables(db) must return only tables whose own database field equals the key exactly
            // as Databases() spells it.
            QCOMPARE(t->database, db);
            QVERIFY2(!tableNames.contains(t->name.toUpper()), qPrintable(t->name));
            tableNames.insert(t->name.toUpper());
            QVERIFY2(IsPlainName(t->name), qPrintable(t->name));
            // Column names are checked for duplicates per table only, so two tables may both have
            // FINO or UNIQUEKEY.
            QSet<QString> columns;
            for (const TVhColumnDef& c : t->columns) {
                const QString where = t->name + QLatin1Char('.') + c.name;
                QVERIFY2(!columns.contains(c.name.toUpper()), qPrintable(where));
                columns.insert(c.name.toUpper());
                QVERIFY2(IsPlainName(c.name), qPrintable(where));
                // Only string columns must carry a size, since their DDL is VARCHAR(n); no other
                // type is checked here.
                if (c.type == TVhColumnType::String)
                    QVERIFY2(c.size > 0, qPrintable(where));
            }
            for (const TVhIndexDef& i : t->indexes) {
                QVERIFY2(!indexNames.contains(i.name.toUpper()), qPrintable(i.name));
                indexNames.insert(i.name.toUpper());
                QVERIFY2(!i.columns.isEmpty(), qPrintable(i.name));
                // Index entries that are not plain names, such as the LTRIM(HOUSENU) expression,
                // are not looked up as columns. Only plain names must resolve through Column.
                for (const QString& c : i.columns)
                    if (IsPlainName(c))
                        QVERIFY2(t->Column(c), qPrintable(i.name + QLatin1Char(' ') + c));
            }
        }
    }
}

// Every table in every database must carry a UNIQUEKEY string column of size 22 and a unique index
// over that single column.
void TestSchema::everyTableHasAUniqueKey() {
    int tables = 0;
    for (const QString& db : S().Databases()) {
        for (const TVhTableDef* t : S().Tables(db)) {
            ++tables;
            const TVhColumnDef* key = t->Column(QStringLiteral("UNIQUEKEY"));
            QVERIFY2(key, qPrintable(t->name));
            QCOMPARE(key->type, TVhColumnType::String);
            QCOMPARE(key->size, 22);
            bool unique = false;
            for (const TVhIndexDef& i : t->indexes)
                unique = unique || (i.unique && i.columns == QStringList{QStringLiteral("UNIQUEKEY")});
            QVERIFY2(unique, qPrintable(t->name));
        }
    }
    // Guards against an empty or cut-down schema passing trivially, because with no tables the
    // loop body would never run.
    QVERIFY(tables >= 6);
}

void TestSchema::lookupsIgnoreCase() {
    // Lookup by database, table and column succeeds with lower-case arguments and returns the
    // definition with its stored spelling, here "LNAME" for "lname".
    const TVhColumnDef* c =
        S().Column(QStringLiteral("fi"), QStringLiteral("fi_per"), QStringLiteral("lname"));
    QVERIFY(c);
    QCOMPARE(c->name, QStringLiteral("LNAME"));
    QCOMPARE(c->size, 20);
    QCOMPARE(c->displayLabel, QStringLiteral("Last Name"));
    QVERIFY(!S().Table(QStringLiteral("CFG"), QStringLiteral("FI"))); // FI lives in the FI database
    // An unknown column yields null rather than failing.
    QVERIFY(!S().Column(QStringLiteral("FI"), QStringLiteral("FI"), QStringLiteral("NOSUCH")));
    QVERIFY(S().Tables(QStringLiteral("ARREST")).isEmpty()); // a suite database without tables of ours
}

// Each row names one column definition and the exact clause expected for it on one back end. Dates
// become DATETIME TEXT, TIMESTAMP or DATETIME. Booleans become INTEGER, SMALLINT or BIT. Memos
// become TEXT or VARCHAR(MAX). Reserved names are bracketed on SQLite and SQL Server, and
// double-quoted and lower-cased on PostgreSQL.
void TestSchema::columnSql_data() {
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<QString>("db");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");
    // One-letter aliases for the three back ends keep the rows short.
    const auto L = TVhBackend::SQLite;
    const auto P = TVhBackend::PostgreSQL;
    const auto M = TVhBackend::SQLServer;
    // text
    QTest::newRow("lite string") << L << "FI"
                                 << "FI"
                                 << "FINO"
                                 << "FINO VARCHAR(15)";
    QTest::newRow("pg string") << P << "FI"
                               << "FI"
                               << "FINO"
                               << "FINO VARCHAR(15)";
    QTest::newRow("ms string") << M << "FI"
                               << "FI"
                               << "FINO"
                               << "FINO VARCHAR(15)";
    // dates
    QTest::newRow("lite date, reserved") << L << "FI"
                                         << "FI"
                                         << "DATE"
                                         << "[DATE] DATETIME TEXT";
    QTest::newRow("pg date, reserved") << P << "FI"
                                       << "FI"
                                       << "DATE"
                                       << "\"date\" TIMESTAMP";
    QTest::newRow("ms date, reserved") << M << "FI"
                                       << "FI"
                                       << "DATE"
                                       << "[DATE] DATETIME";
    QTest::newRow("pg date") << P << "FI"
                             << "FI_PER"
                             << "DOB"
                             << "DOB TIMESTAMP";
    // booleans with and without a default
    QTest::newRow("lite bool default") << L << "FI"
                                       << "FI"
                                       << "TRANSMITTED"
                                       << "TRANSMITTED INTEGER DEFAULT 0";
    QTest::newRow("pg bool default") << P << "FI"
                                     << "FI"
                                     << "TRANSMITTED"
                                     << "TRANSMITTED SMALLINT DEFAULT 0";
    QTest::newRow("ms bool default") << M << "FI"
                                     << "FI"
                                     << "TRANSMITTED"
                                     << "TRANSMITTED BIT DEFAULT 0";
    // HISPANIC and TRANSMITTED keep "DEFAULT 0" after the type, while INTER in the next row has
    // none, so the default belongs to the column rather than to the boolean type.
    QTest::newRow("pg hispanic") << P << "FI"
                                 << "FI_PER"
                                 << "HISPANIC"
                                 << "HISPANIC SMALLINT DEFAULT 0";
    QTest::newRow("ms bool") << M << "FI"
                             << "FI"
                             << "INTER"
                             << "INTER BIT";
    // memo
    QTest::newRow("lite memo") << L << "FI"
                               << "FI_COM"
                               << "COMMENTS"
                               << "COMMENTS TEXT";
    QTest::newRow("pg memo") << P << "FI"
                             << "FI_COM"
                             << "COMMENTS"
                             << "COMMENTS TEXT";
    QTest::newRow("ms memo") << M << "FI"
                             << "FI_COM"
                             << "COMMENTS"
                             << "COMMENTS VARCHAR(MAX)";
    // numbers
    QTest::newRow("ms integer") << M << "FI"
                                << "FI_PER"
                                << "Ethnicity"
                                << "Ethnicity INT";
    QTest::newRow("pg integer") << P << "FI"
                                << "FI_PER"
                                << "Ethnicity"
                                << "Ethnicity INTEGER";
    QTest::newRow("lite smallint") << L << "FI"
                                   << "FI_PER"
                                   << "WEIGHT"
                                   << "WEIGHT SMALLINT";
    QTest::newRow("pg log event") << P << "FI"
                                  << "FI_LOG"
                                  << "EVENT"
                                  << "EVENT SMALLINT";
    // other reserved words
    QTest::newRow("lite end") << L << "FI"
                              << "FI_PER"
                              << "END"
                              << "[END] VARCHAR(10)";
    QTest::newRow("pg end") << P << "FI"
                            << "FI_PER"
                            << "END"
                            << "\"end\" VARCHAR(10)";
    QTest::newRow("ms begin") << M << "FI"
                              << "FI_PER"
                              << "BEGIN"
                              << "[BEGIN] VARCHAR(10)";
    QTest::newRow("pg begin") << P << "FI"
                              << "FI_PER"
                              << "BEGIN"
                              << "\"begin\" VARCHAR(10)";
    QTest::newRow("pg time") << P << "FI"
                             << "FI"
                             << "TIME"
                             << "\"time\" VARCHAR(5)";
    QTest::newRow("pg zone") << P << "FI"
                             << "FI"
                             << "ZONE"
                             << "\"zone\" VARCHAR(4)";
    QTest::newRow("lite zone") << L << "FI"
                               << "FI"
                               << "ZONE"
                               << "[ZONE] VARCHAR(4)";
    // registry
    QTest::newRow("pg program id") << P << "CFG"
                                   << "ConnectLib"
                                   << "ProgramID"
                                   << "ProgramID VARCHAR(30) NOT NULL";
    QTest::newRow("ms use initial") << M << "CFG"
                                    << "ConnectLib"
                                    << "UseInitial"
                                    << "UseInitial BIT DEFAULT 0";
    QTest::newRow("lite conn string") << L << "CFG"
                                      << "ConnectLib"
                                      << "ConnString"
                                      << "ConnString VARCHAR(1000)";
}

// The clause is checked twice, once from ColumnSql alone and once inside the full CREATE TABLE, so
// both paths must produce the same text.
void TestSchema::columnSql() {
    QFETCH(TVhBackend, backend);
    QFETCH(QString, db);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    // A missing column fails here, before the comparison dereferences the pointer.
    const TVhColumnDef* c = S().Column(db, table, column);
    QVERIFY(c);
    QCOMPARE(TVhSchema::ColumnSql(backend, *c), expected);
    // The column clause is what the CREATE TABLE statement carries.
    const QString create = S().CreateTableStatement(backend, *S().Table(db, table));
    // Inside CREATE TABLE each column line is indented by two spaces. It is followed by a comma,
    // or by a newline when it is the last column before the closing parenthesis, as in "
    // MNINOLINK BIT\n)".
    QVERIFY2(create.contains(QStringLiteral("  ") + expected + QLatin1Char(',')) ||
                 create.contains(QStringLiteral("  ") + expected + QLatin1Char('\n')),
             qPrintable(create));
}

// All index rows use tables of the FI database. On PostgreSQL the table is qualified as fi.FI and
// an expression gets an extra pair of parentheses. On SQL Server an expression index yields an
// empty string.
void TestSchema::indexSql_data() {
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("expected");
    const auto L = TVhBackend::SQLite;
    const auto P = TVhBackend::PostgreSQL;
    const auto M = TVhBackend::SQLServer;
    QTest::newRow("lite unique") << L << "FI"
                                 << "UX_FI_FINO"
                                 << "CREATE UNIQUE INDEX UX_FI_FINO ON FI (FINO)";
    QTest::newRow("pg unique") << P << "FI"
                               << "UX_FI_FINO"
                               << "CREATE UNIQUE INDEX UX_FI_FINO ON fi.FI (FINO)";
    // SQL Server would allow only one row without a number.
    QTest::newRow("ms unique nullable")
        << M << "FI"
        << "UX_FI_FINO"
        << "CREATE UNIQUE INDEX UX_FI_FINO ON FI (FINO) WHERE FINO IS NOT NULL";
    // The NOT NULL filter is added for the UNIQUEKEY index as well, so it applies to unique
    // indexes on SQL Server in general, not only to FINO.
    QTest::newRow("ms unique key")
        << M << "FI_PER"
        << "UX_FI_PER_UNIQUEKEY"
        << "CREATE UNIQUE INDEX UX_FI_PER_UNIQUEKEY ON FI_PER (UNIQUEKEY) WHERE UNIQUEKEY IS NOT NULL";
    QTest::newRow("lite reserved") << L << "FI"
                                   << "IX_FI_DATE"
                                   << "CREATE INDEX IX_FI_DATE ON FI ([DATE])";
    QTest::newRow("pg reserved") << P << "FI"
                                 << "IX_FI_DATE"
                                 << "CREATE INDEX IX_FI_DATE ON fi.FI (\"date\")";
    QTest::newRow("ms reserved") << M << "FI"
                                 << "IX_FI_DATE"
                                 << "CREATE INDEX IX_FI_DATE ON FI ([DATE])";
    QTest::newRow("lite expression") << L << "FI"
                                     << "IX_FI_HOUSENU_LTRIM"
                                     << "CREATE INDEX IX_FI_HOUSENU_LTRIM ON FI (LTRIM(HOUSENU))";
    QTest::newRow("pg expression") << P << "FI"
                                   << "IX_FI_HOUSENU_LTRIM"
                                   << "CREATE INDEX IX_FI_HOUSENU_LTRIM ON fi.FI ((LTRIM(HOUSENU)))";
    // An empty expected string means CreateIndexStatement returns nothing for this back end.
    QTest::newRow("ms expression: none") << M << "FI"
                                         << "IX_FI_HOUSENU_LTRIM"
                                         << "";
    QTest::newRow("pg log key") << P << "FI_LOG"
                                << "IX_FI_LOG_KEY1"
                                << "CREATE INDEX IX_FI_LOG_KEY1 ON fi.FI_LOG (KEY1)";
}

void TestSchema::indexSql() {
    QFETCH(TVhBackend, backend);
    QFETCH(QString, table);
    QFETCH(QString, index);
    QFETCH(QString, expected);
    // Every row is looked up in the FI database, so only the table and index names vary.
    const TVhTableDef* t = S().Table(QStringLiteral("FI"), table);
    QVERIFY(t);
    const TVhIndexDef* i = t->Index(index);
    QVERIFY(i);
    QCOMPARE(S().CreateIndexStatement(backend, *t, *i), expected);
    // A non-empty statement must also appear verbatim in the database's full statement list. The
    // empty SQL Server case is not looked up there, because sqlServerStatements checks that a "--"
    // note takes its place.
    const QStringList all = S().CreateStatements(backend, QStringLiteral("FI"));
    if (!expected.isEmpty())
        QVERIFY(all.contains(expected));
}

// PostgreSQL quotes with double quotes and lower-cases the name; SQLite and SQL Server use
// brackets and keep the case. Quoting is expected for reserved words, names with a blank or quote
// character, and names starting with a digit. A closing bracket or double quote inside is doubled,
// for example A]B becomes [A]]B].
void TestSchema::quoteName_data() {
    QTest::addColumn<TVhBackend>("backend");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // A plain name comes back untouched, including its mixed case on PostgreSQL.
    QTest::newRow("plain pg keeps its case") << TVhBackend::PostgreSQL << "Ethnicity"
                                             << "Ethnicity";
    QTest::newRow("reserved pg lower case") << TVhBackend::PostgreSQL << "END"
                                            << "\"end\"";
    QTest::newRow("reserved pg mixed case") << TVhBackend::PostgreSQL << "Date"
                                            << "\"date\"";
    QTest::newRow("reserved sqlite") << TVhBackend::SQLite << "BEGIN"
                                     << "[BEGIN]";
    QTest::newRow("reserved sqlserver") << TVhBackend::SQLServer << "USER"
                                        << "[USER]";
    QTest::newRow("plain sqlserver") << TVhBackend::SQLServer << "FI_PER"
                                     << "FI_PER";
    QTest::newRow("blank in name") << TVhBackend::SQLServer << "A B"
                                   << "[A B]";
    QTest::newRow("bracket in name") << TVhBackend::SQLite << "A]B"
                                     << "[A]]B]";
    QTest::newRow("quote in name pg") << TVhBackend::PostgreSQL << "A\"B"
                                      << "\"a\"\"b\"";
    QTest::newRow("leading digit") << TVhBackend::PostgreSQL << "1X"
                                   << "\"1x\"";
}

void TestSchema::quoteName() {
    QFETCH(TVhBackend, backend);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(TVhSchema::QuoteName(backend, name), expected);
}

// One row per back end; createStatementsEndWithTheVersion reuses these same rows.
void TestSchema::reservedColumnNamesAreQuotedEverywhere_data() {
    QTest::addColumn<TVhBackend>("backend");
    QTest::newRow("sqlite") << TVhBackend::SQLite;
    QTest::newRow("postgres") << TVhBackend::PostgreSQL;
    QTest::newRow("sqlserver") << TVhBackend::SQLServer;
}

// No statement of the whole schema names a reserved word bare.
void TestSchema::reservedColumnNamesAreQuotedEverywhere() {
    QFETCH(TVhBackend, backend);
    for (const QString& db : S().Databases()) {
        for (const TVhTableDef* t : S().Tables(db)) {
            const QString create = S().CreateTableStatement(backend, *t);
            for (const TVhColumnDef& c : t->columns) {
                if (!TVhSchema::IsReservedWord(c.name))
                    continue;
                // Matches a column line that begins with two spaces, then the name exactly as
                // defined, then a space, meaning the name was left unquoted. MultilineOption makes
                // ^ match at the start of each line of the multi-line CREATE TABLE text.
                const QRegularExpression bare(QStringLiteral("^  %1 ").arg(c.name),
                                              QRegularExpression::MultilineOption);
                QVERIFY2(!bare.match(create).hasMatch(), qPrintable(t->name + QLatin1Char('.') + c.name));
                // The quoted form from the back end's dialect must appear instead, followed by the
                // space before the type.
                QVERIFY2(create.contains(QStringLiteral("  ") + DialectFor(backend).QuoteIdentifier(c.name) +
                                         QLatin1Char(' ')),
                         qPrintable(t->name + QLatin1Char('.') + c.name));
            }
        }
    }
    // Pins the reserved-word list from both sides. These words must count as reserved, while the
    // next ones, though used as names in the schema, must not.
    for (const char* word : {"DATE", "TIME", "BEGIN", "END", "ZONE", "USER", "KEY", "ORDER"})
        QVERIFY2(TVhSchema::IsReservedWord(QLatin1String(word)), word);
    for (const char* word : {"FINO", "STREET", "KELDID", "UNIQUEKEY", "HOUSENU", "VERSION"})
        QVERIFY2(!TVhSchema::IsReservedWord(QLatin1String(word)), word);
}

// For PostgreSQL, a database's statement list opens with the extension and then the schema, both
// guarded by IF NOT EXISTS. Tables are placed in a lower-cased schema named after the database.
void TestSchema::postgresStatementsNameTheSchema() {
    const QStringList sql = S().CreateStatements(TVhBackend::PostgreSQL, QStringLiteral("MCT_WEB"));
    QCOMPARE(sql.value(0), QStringLiteral("CREATE EXTENSION IF NOT EXISTS fuzzystrmatch SCHEMA public"));
    QCOMPARE(sql.value(1), QStringLiteral("CREATE SCHEMA IF NOT EXISTS mct_web"));
    QVERIFY(sql.contains(QStringLiteral("CREATE TABLE mct_web.SchemaVersion (VERSION INTEGER NOT NULL)")));

    // Asking with lower-case "fi" must still find the database and qualify every table and index
    // with fi.
    const QStringList fi = S().CreateStatements(TVhBackend::PostgreSQL, QStringLiteral("fi"));
    int tables = 0;
    for (const QString& s : fi) {
        if (s.startsWith(QLatin1String("CREATE TABLE"))) {
            ++tables;
            QVERIFY2(s.startsWith(QLatin1String("CREATE TABLE fi.")), qPrintable(s));
        }
        if (s.startsWith(QLatin1String("CREATE INDEX")) || s.startsWith(QLatin1String("CREATE UNIQUE INDEX")))
            QVERIFY2(s.contains(QLatin1String(" ON fi.")), qPrintable(s));
    }
    // There is exactly one more CREATE TABLE than the database has tables, the extra one being its
    // SchemaVersion table.
    QCOMPARE(tables, int(S().Tables(QStringLiteral("FI")).size()) + 1);
}

// On SQL Server, syntax used only by the other back ends must not appear: no extension, no IF NOT
// EXISTS guards, no TIMESTAMP or TEXT types, and no double-quoted names.
void TestSchema::sqlServerStatements() {
    const QStringList sql = S().CreateStatements(TVhBackend::SQLServer, QStringLiteral("FI"));
    // Joining with newlines lets the checks below match text inside a single statement, such as
    // the last column line before ")".
    const QString all = sql.join(QLatin1Char('\n'));
    QVERIFY(!all.contains(QLatin1String("EXTENSION")));
    QVERIFY(!all.contains(QLatin1String("IF NOT EXISTS")));
    QVERIFY(!all.contains(QLatin1String("TIMESTAMP")));
    QVERIFY(!all.contains(QLatin1String(" TEXT")));
    QVERIFY(!all.contains(QLatin1String("\"")));
    QVERIFY(all.contains(QLatin1String("  COMMENTS VARCHAR(MAX)")));
    QVERIFY(all.contains(QLatin1String("  XMITTED_ON DATETIME,")));
    QVERIFY(all.contains(QLatin1String("  MNINOLINK BIT\n)")));
    // The expression index is left out, with a note.
    for (const QString& s : sql)
        QVERIFY2(s.startsWith(QLatin1String("--")) || !s.contains(QLatin1String("LTRIM(")), qPrintable(s));
    // The note is a statement of its own, starting with "--" and the index name; LTRIM may appear
    // only in such comment statements.
    const auto note = std::find_if(sql.cbegin(), sql.cend(), [](const QString& s) {
        return s.startsWith(QLatin1String("-- IX_FI_HOUSENU_LTRIM"));
    });
    QVERIFY(note != sql.cend());
    // The version table in the server's own types.
    QVERIFY(sql.contains(QStringLiteral("CREATE TABLE SchemaVersion (VERSION INT NOT NULL)")));
}

// Same three back-end rows as the reserved-word test.
void TestSchema::createStatementsEndWithTheVersion_data() {
    reservedColumnNamesAreQuotedEverywhere_data();
}

void TestSchema::createStatementsEndWithTheVersion() {
    QFETCH(TVhBackend, backend);
    for (const QString& db : S().Databases()) {
        const QStringList sql = S().CreateStatements(backend, db);
        // QualifiedTableName gives the back end's spelling of the version table. By the earlier
        // tests that is mct_web.SchemaVersion on PostgreSQL and bare SchemaVersion on SQL Server.
        const QString table = TVhSchema::QualifiedTableName(backend, db, QStringLiteral("SchemaVersion"));
        // The version insert must be the very last statement, carrying the schema's current
        // version number.
        QCOMPARE(sql.last(),
                 QStringLiteral("INSERT INTO %1 (VERSION) VALUES (%2)").arg(table).arg(S().Version()));
        // Tables before their indexes.
        int lastTable = -1;
        // firstIndex starts at sql.size() as a "none seen" marker, so a database without indexes
        // passes. lastTable stays -1 when a database has no tables, as for ARREST.
        int firstIndex = sql.size();
        for (int i = 0; i < sql.size(); ++i) {
            // The SchemaVersion table is skipped, so it may be created after the indexes without
            // failing the order check.
            if (sql[i].startsWith(QLatin1String("CREATE TABLE")) &&
                !sql[i].contains(QLatin1String("SchemaVersion")))
                lastTable = i;
            // Only the first statement containing " INDEX " is recorded; the CREATE EXTENSION and
            // CREATE SCHEMA statements do not contain that text.
            if (sql[i].contains(QLatin1String(" INDEX ")) && firstIndex == sql.size())
                firstIndex = i;
        }
        // Worked example: statements [extension, schema, table A, table B, index 1, …] give
        // lastTable 3 and firstIndex 4, so 3 < 4 passes. Any table created after an index would
        // push lastTable past firstIndex and fail.
        QVERIFY2(lastTable < firstIndex, qPrintable(db));
    }
}

// A table that leaves UNIQUEKEY out gets it at the end, with its index.
void TestSchema::addedUniqueKey() {
    // Builds a one-table schema by hand, from a table holding only an integer ID column and no
    // index.
    TVhTableDef t;
    t.database = QStringLiteral("fi");
    t.name = QStringLiteral("NOTES");
    TVhColumnDef id;
    id.name = QStringLiteral("ID");
    id.type = TVhColumnType::Integer;
    t.columns = {id};
    // Built with version 1, the single table and an empty third argument; the table's database is
    // given in lower case.
    const TVhSchema schema(1, {t}, {});
    // Databases reports the name upper-cased, so database names are normalised when the schema is
    // built.
    QCOMPARE(schema.Databases(), QStringList{QStringLiteral("FI")});
    const TVhTableDef* n = schema.Table(QStringLiteral("FI"), QStringLiteral("NOTES"));
    QVERIFY(n);
    // The constructor appends the missing UNIQUEKEY column after ID, with the standard size 22,
    // and adds a unique index named UX_<table>_UNIQUEKEY.
    QCOMPARE(n->columns.size(), 2);
    QCOMPARE(n->columns.last().name, QStringLiteral("UNIQUEKEY"));
    QCOMPARE(n->columns.last().size, 22);
    QVERIFY(n->Index(QStringLiteral("UX_NOTES_UNIQUEKEY")));
    // On SQLite the table's DDL is the first statement, with the added column on the last line as
    // VARCHAR(22).
    QCOMPARE(schema.CreateStatements(TVhBackend::SQLite, QStringLiteral("FI")).value(0),
             QStringLiteral("CREATE TABLE NOTES (\n  ID INTEGER,\n  UNIQUEKEY VARCHAR(22)\n)"));
}

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
