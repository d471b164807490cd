#pragma once
// SQL dialects: every difference between the back ends.
//
// The program writes its statements once, in the SQL Server form the suite
// uses (TOP n, [bracketed names], (readuncommitted) table hints, three-part
// names such as CFG.dbo.CfgChoices, GETDATE(), ISNULL, LEN, LEFT, :Name
// parameters).  A dialect translates such a statement for its back end.  The
// translation works on tokens (VhSqlLexer.h), so text inside string literals is
// never changed.
//
// Beyond the statements, the dialect of a back end owns everything else that
// differs: how a session is opened and set up, the write transaction, the
// type names and catalogue queries of the schema, what the driver tells about
// result columns, the range a prefix search adds, the record-lock provider and
// the server routines.  The program asks the dialect; nothing else switches
// on the back end.  One file per back end: VhDialectSqlite.cpp,
// VhDialectPostgres.cpp, VhDialectSqlServer.cpp; the rules they share live in
// VhDialect.cpp and the statement translator in VhSqlTranslator.cpp.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QSqlDatabase;
class QSqlQuery;
class TVhConnection;
class TVhConnectionString;
struct TVhOpenOptions;
class IVhLockProvider;
struct TVhLockIdentity;
class IVhServerRoutines;

enum class TVhBackend { SQLite, PostgreSQL, SQLServer };

QString BackendName(TVhBackend b); // "SQLite", "PostgreSQL", "SQL Server"

// The types of the schema's columns (VhSchema.h).
enum class TVhColumnType {
    String,   // VARCHAR(size)
    Memo,     // long text
    Integer,  // 32-bit
    SmallInt, // 16-bit
    BigInt,   // 64-bit
    Boolean,  // stored as 0/1
    DateTime, // date and time
    Float,    // double precision
    Blob,     // binary
};

// A statement ready for the Qt driver.
struct TVhTranslatedSql {
    QString text; // with positional '?' placeholders
    QStringList
        paramNames; // one entry per '?', in order, as written (without ':'; empty for a '?' in the input)
    QStringList databases; // other suite databases named by three-part names, upper case
};

// A statement in the back end's own SQL with its values bound by position.
struct TVhNativeQuery {
    QString sql;
    QVariantList values;
};

// Where a result column comes from, as the back end reports it: the suite
// database (upper case), table and column it reads, and the type declared for
// that column.  Empty parts are unknown (an expression has no origin).
struct TVhColumnOrigin {
    QString database;
    QString table;
    QString column;
    QString declaredType;
};

// How the connection opening a session is placed: the suite database (upper
// case), the folder of the database files where the back end keeps them in
// files, and what a failed open names ("the PostgreSQL database FI", a file).
struct TVhSessionPlace {
    QString databaseName;
    QString dataFolder;
    QString openTarget; // empty: the connection's description
};

// What the planner's statistics say of one index (gathered by ANALYZE).
struct TVhIndexStatistics {
    qint64 rows = 0;       // rows of the table when they were gathered
    double rowsPerKey = 0; // average rows per value of the index's first entry
};

// What the range of a prefix search (PrefixRange) is for on a back end.
enum class TVhPrefixRangeUse {
    None,         // the back end's plain index serves a prefix LIKE: no range
    IndexNeedsIt, // an index on an expression serves the LIKE only with the range
    PlannerHint,  // the back end derives the range itself; written out, it steers the planner
};

class TVhDialect {
public:
    virtual ~TVhDialect() = default;
    virtual TVhBackend Backend() const = 0;
    virtual QString Name() const = 0;       // "SQLite", "PostgreSQL", "SQL Server"
    virtual QString DriverName() const = 0; // "QSQLITE", "QPSQL", "QODBC"
    // True when a connection string's Provider (upper case, trimmed) names
    // this back end.
    virtual bool IsProvider(const QString& upperProvider) const = 0;

    // --- statements --------------------------------------------------------------
    // Translates a statement written in the program's form.  `ownDatabase` is
    // the suite database of the connection (three-part names that name it
    // resolve to the connection's own tables).
    TVhTranslatedSql Translate(const QString& sql, const QString& ownDatabase = QString()) const;

    // An SQL string literal: single quotes, a quote inside doubled (the one
    // quoting function for statement text that must carry a value).  A
    // backslash stays as it is: PostgreSQL sessions run with
    // standard_conforming_strings on.  A UTF-16 surrogate without its partner
    // becomes U+FFFD, so that no reader can join it with the closing quote.
    virtual QString QuoteLiteral(const QString& value) const;
    // A quoted identifier in the back end's form.
    virtual QString QuoteIdentifier(const QString& name) const = 0;
    // Date and date-time literals in the back end's form (for statement text
    // that must show them; values are otherwise bound).
    virtual QString DateLiteral(const QDate& d) const;
    virtual QString DateTimeLiteral(const QDateTime& dt) const;
    // Escapes the LIKE wildcard characters of a value so that it matches
    // literally; the result still needs QuoteLiteral.
    virtual QString EscapeLike(const QString& value) const;
    virtual QString LikeEscapeClause() const; // " ESCAPE '\'" or empty

    // Converts a value for binding (dates and booleans are stored in one form
    // on every back end).
    virtual QVariant BindValue(const QVariant& v) const;

    // --- sessions ------------------------------------------------------------------
    // Sets the Qt connection up before it opens, from the connection string.
    // Raises EDatabaseError when the string lacks what the back end needs.
    virtual TVhSessionPlace Configure(QSqlDatabase& db, const TVhConnectionString& cs,
                                      const TVhOpenOptions& options) const = 0;
    // Sets a session up right after it opened, before any statement of the
    // program runs on it.
    virtual void StartSession(TVhConnection& connection, const TVhConnectionString& cs,
                              const TVhOpenOptions& options) const = 0;
    // Makes another suite database reachable by three-part names on the
    // connection (SQLite attaches its file).  Nothing where the server
    // reaches every database already.
    virtual void AttachDatabase(TVhConnection& connection, const QString& databaseName) const;

    // --- transactions --------------------------------------------------------------
    // The statement that starts a write transaction, committed by COMMIT and
    // rolled back by ROLLBACK; empty when the driver's own transaction is
    // used.  SQLite: BEGIN IMMEDIATE, so a transaction that reads before it
    // writes waits for another writer instead of failing.
    virtual QString BeginWriteSql() const { return QString(); }

    // --- schema (DDL) --------------------------------------------------------------
    // A name as DDL writes it: as it is when it is a plain identifier that no
    // back end reserves, else quoted.
    QString DdlName(const QString& name) const;
    // True when a back end reserves the word (or gives it a meaning of its own)
    // where a table or column name stands.
    static bool IsReservedWord(const QString& name);
    // A table of a suite database as DDL names it.
    virtual QString QualifiedTableName(const QString& database, const QString& table) const;
    // The type of a column ("VARCHAR(40)", "TIMESTAMP").
    virtual QString ColumnTypeSql(TVhColumnType type, int size) const = 0;
    // ALTER TABLE t <keyword> <column clause>.
    virtual QString AddColumnKeyword() const { return QStringLiteral("ADD COLUMN"); }
    // False when the back end cannot index an expression (no index is made).
    virtual bool IndexesExpressions() const { return true; }
    // An expression entry of CREATE INDEX, already translated.
    virtual QString IndexExpression(const QString& expression) const { return expression; }
    // False when the back end's plain index serves prefix searches already
    // (no prefix-search index is made).
    virtual bool NeedsPrefixSearchIndex() const { return true; }
    // What follows an entry of a prefix-search index so that the index is
    // ordered as LIKE compares (" COLLATE NOCASE", " text_pattern_ops").
    virtual QString PrefixSearchOrder(bool expression) const;
    // What follows a unique index whose columns may be null, so that rows
    // with nulls do not collide (empty where nulls never do).
    virtual QString UniqueIndexNullFilter(const QStringList& nullableColumns) const;
    // Statements that come before the tables of a suite database.
    virtual QStringList DatabaseSetupStatements(const QString& database) const;
    // The server functions a suite database carries on this back end.
    virtual QStringList RoutineStatements(const QString& database) const;
    // The statement that brings the planner's statistics of a table up to
    // date after a bulk load, where the back end would otherwise plan with
    // none for a while (PostgreSQL: ANALYZE); empty where none is needed.
    virtual QString AnalyzeTableSql(const QString& database, const QString& table) const;
    // Makes what a suite database lives in before its tables are created or
    // upgraded (PostgreSQL: the schema, the lock table and an extension).
    virtual void PrepareDatabase(TVhConnection& connection, const QString& database) const;

    // --- catalogue ---------------------------------------------------------------------
    // Each counts the matches: the table, the column of a table, the index of
    // a suite database (names compare as the back end compares them).
    virtual TVhNativeQuery TableExistsQuery(const QString& database, const QString& table) const = 0;
    virtual TVhNativeQuery ColumnExistsQuery(const QString& database, const QString& table,
                                             const QString& column) const = 0;
    virtual TVhNativeQuery IndexExistsQuery(const QString& database, const QString& index) const = 0;
    // The width of a text column of the connection's own database: the query
    // and how its one value becomes the width (null when unknown).
    virtual TVhNativeQuery ColumnWidthQuery(const QString& table, const QString& column) const = 0;
    virtual QVariant ColumnWidthValue(const QVariant& value) const { return value; }

    // --- result columns ---------------------------------------------------------------
    // True when the back end tells, for each column of a result, the table
    // and column it comes from (ColumnOrigins).
    virtual bool ReportsColumnOrigins() const { return false; }
    // The origins of the columns of an executed query, one per column; false
    // when the back end cannot tell.
    virtual bool ColumnOrigins(const QSqlQuery& query, const QString& ownDatabase,
                               QList<TVhColumnOrigin>& origins) const;
    // The name under which the driver describes a table's columns
    // (QSqlDatabase::record); empty when the table cannot be reached.
    virtual QString DriverTableName(TVhConnection& connection, const QString& database,
                                    const QString& table) const = 0;

    // --- prefix searches ----------------------------------------------------------------
    virtual TVhPrefixRangeUse PrefixRangeUse() const { return TVhPrefixRangeUse::None; }
    // The range condition of the literal prefix of a LIKE value (the text
    // before the first % or _): " AND F >= ... AND F < ...", in the comparison
    // the back end's LIKE and index use.  Empty when the back end needs none,
    // the prefix is empty or it has no upper bound.
    QString PrefixRange(const QString& field, const QString& value) const;

    // --- plans of first-rows searches ----------------------------------------------------
    // True when the back end's planner does not weigh a row limit: for the
    // first rows of an ordered result it sorts every match of a criterion
    // even where walking the index of the order would stop at the limit.  A
    // statement may then name the index its table is read by, in the
    // program's form "FROM FI WITH (INDEX(UX_FI_FINO))" (SQLite: INDEXED BY).
    // Where false, such a hint is dropped (PostgreSQL) or kept as the back
    // end's own (SQL Server).
    virtual bool TakesIndexHints() const { return false; }
    // The planner's statistics of the indexes of a table of the connection's
    // own database, by index name in upper case; empty when there are none
    // (no ANALYZE yet) or the back end keeps them out of reach.
    virtual QHash<QString, TVhIndexStatistics> IndexStatistics(TVhConnection& connection,
                                                               const QString& table) const;

    // --- routines and locks ------------------------------------------------------------
    // True when the suite's own procedures and functions run on the server;
    // else the program brings its own (VhLocalRoutines.h).
    virtual bool RunsSuiteRoutines() const { return false; }
    // A new record-lock provider of this back end (VhRecordLockProviders.h).
    virtual std::shared_ptr<IVhLockProvider> NewLockProvider(const TVhLockIdentity& identity) const = 0;
    // The server routines of this back end (VhServerRoutines.h).
    virtual std::unique_ptr<IVhServerRoutines> NewServerRoutines() const = 0;

protected:
    // Hooks for the token translator; the defaults keep the SQL Server form.
    virtual bool TranslatesTop() const { return false; }          // TOP n -> LIMIT n
    virtual bool RemovesTableHints() const { return false; }      // (readuncommitted), WITH (NOLOCK)
    virtual bool TranslatesNames() const { return false; }        // names, three-part names, functions
    virtual QString BracketIdentifier(const QString& name) const; // [x] and "x" become ...
    virtual QString ThreePartName(const QString& db, const QString& object, bool isFunction,
                                  const QString& ownDatabase) const;
    virtual QString FunctionName(const QString& upperName) const;        // a plain rename, or empty
    virtual QString CurrentDateTimeSql() const { return QString(); }     // GETDATE()
    virtual QString NewGuidSql() const { return QString(); }             // NEWID()
    virtual bool LeftRightAsSubstr() const { return false; }             // LEFT(s, n), RIGHT(s, n)
    virtual QString StringPositionFunction() const { return QString(); } // CHARINDEX(find, in)
    virtual bool DropsUnicodePrefix() const { return false; }            // N'text' -> 'text'
    // WITH (INDEX(name)) of the program's form where table hints are removed:
    // the back end's own clause, or empty to drop it.
    virtual QString IndexHintSql(const QString& index) const {
        Q_UNUSED(index);
        return QString();
    }
    // The prefix as the range compares it (SQLite folds ASCII letters).
    virtual QString FoldPrefix(const QString& prefix) const { return prefix; }
    // The range of quoted bounds, or empty where the back end needs none.
    virtual QString PrefixRangeCondition(const QString& field, const QString& lower,
                                         const QString& upper) const;
    friend class TVhSqlTranslator;
};

// The dialect of a back end: the one place a back end chooses its dialect.
const TVhDialect& DialectFor(TVhBackend backend);
// Every dialect, in the order of TVhBackend.
QList<const TVhDialect*> AllDialects();
// The PostgreSQL schema that holds a suite database ("FI" -> "fi").
QString PostgresSchemaName(const QString& databaseName);
