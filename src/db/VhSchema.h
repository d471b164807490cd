#pragma once
// The database schema of the program as data.
//
// One definition (tables, columns, types, sizes, indexes, version) generates
// the DDL for each back end.  The data sets also take their field types and
// sizes from it (SQLite reports neither), so a field behaves the same on every
// back end.  Booleans are stored as integers 0/1 everywhere; dates as dates
// (SQLite: text 'yyyy-MM-dd HH:mm:ss').
//
// The tables are listed in VhSchemaDefs.cpp, one readable definition per
// table.  Every table has a UNIQUEKEY VARCHAR(22) column with a unique index
// (added by the schema when a definition leaves it out).
//
// Versions.  Each suite database holds a table SchemaVersion with one row:
// the version of the schema it was created or last upgraded with.  When the
// definitions change, the version rises by one and a migration step (in
// VhSchemaDefs.cpp) says how a database of the previous version is brought
// up to it.  CreateOrUpgrade:
//   - a database without SchemaVersion and without any of the schema's tables
//     is created fresh at the current version;
//   - a database without SchemaVersion that already holds some of the tables
//     (version 0: made before versions were kept, or by the suite itself)
//     gets the tables, columns and indexes it lacks, then the current version;
//   - a database of an older version runs the migration steps in order;
//   - a database of the current version is left alone;
//   - a database of a newer version is refused.
// Everything runs in one transaction: a failed step leaves the database as
// it was.
//
// Names.  DDL writes names as the program writes them in its statements.
// PostgreSQL gets them unquoted, so they fold to lower case as the program's
// unquoted upper-case statements do; words that a back end reserves (DATE,
// TIME, BEGIN, END, ZONE, ...) are quoted on every back end (PostgreSQL in
// lower case: "end"; SQLite and SQL Server: [END]).  On PostgreSQL every suite
// database is a schema of one database (PostgresSchemaName), and the DDL names
// that schema explicitly.

#include "db/VhDialect.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TVhConnection;
class TVhSchemaUpgrade;

struct TVhColumnDef {
    QString name;
    TVhColumnType type = TVhColumnType::String;
    int size = 0; // characters, for String
    bool notNull = false;
    QString defaultValue; // SQL literal in the program's form ("0", "''"), empty for none
    QString displayLabel; // default display label of the field, empty = the name
};

struct TVhIndexDef {
    QString name;
    QStringList columns; // column names; an entry may be an expression in the program's form
    bool unique = false;
    // The index serves prefix searches (LIKE "abc%") of its entries: SQLite
    // orders them as its LIKE compares (COLLATE NOCASE), PostgreSQL by the
    // pattern operator classes (varchar_pattern_ops for a text column,
    // text_pattern_ops for an expression), whatever the database's collation.
    // SQL Server's plain index serves such searches already: there the index
    // is not created.
    bool prefixSearch = false;
};

struct TVhTableDef {
    QString database; // suite database, upper case ("FI", "CFG")
    QString name;     // table name as the program writes it ("FI_PER")
    QList<TVhColumnDef> columns;
    QList<TVhIndexDef> indexes;

    // The column of that name (case-insensitive), or nullptr.
    const TVhColumnDef* Column(const QString& columnName) const;
    // The index of that name (case-insensitive), or nullptr.
    const TVhIndexDef* Index(const QString& indexName) const;
};

// One step of the schema's history: turns a database of version
// toVersion - 1 into one of toVersion.
struct TVhMigration {
    int toVersion = 0;
    QString description;
    std::function<void(TVhSchemaUpgrade&)> apply;
};

class TVhSchema {
public:
    // The program's schema (all suite databases).
    static const TVhSchema& Instance();

    // A schema made of the given parts (tests of the upgrade mechanism; the
    // program uses Instance()).  Every table gets UNIQUEKEY and its unique
    // index as described above.  `databases` empty: the databases the tables
    // name, in order of appearance.
    TVhSchema(int version, const QList<TVhTableDef>& tables, const QList<TVhMigration>& migrations,
              const QStringList& databases = {});

    int Version() const;
    QStringList Databases() const; // upper case
    QList<const TVhTableDef*> Tables(const QString& database) const;
    // A table by database and name (case-insensitive), or nullptr.
    const TVhTableDef* Table(const QString& database, const QString& tableName) const;
    // A column of a table, or nullptr.
    const TVhColumnDef* Column(const QString& database, const QString& tableName,
                               const QString& columnName) const;
    const QList<TVhMigration>& Migrations() const { return FMigrations; }

    // DDL for one suite database on a back end, in order (tables, indexes,
    // functions the back end needs).
    QStringList CreateStatements(TVhBackend backend, const QString& database) const;
    // The statements that create the server functions a suite database
    // carries on a back end (CREATE OR REPLACE; part of CreateStatements and
    // run by CreateOrUpgrade).  A change to them comes with a new version.
    QStringList RoutineStatements(TVhBackend backend, const QString& database) const;
    // Creates (or migrates to the current version) the tables of one suite
    // database on an open connection to it.
    void CreateOrUpgrade(TVhConnection& connection, const QString& database) const;

    // The schema version of a suite database: 0 when it has no SchemaVersion
    // table.
    int DatabaseVersion(TVhConnection& connection, const QString& database) const;

    // --- pieces of the DDL ------------------------------------------------------
    // CREATE TABLE for one table (no indexes).
    QString CreateTableStatement(TVhBackend backend, const TVhTableDef& table) const;
    // CREATE INDEX for one index of a table; empty when the back end cannot
    // have it (an expression index on SQL Server) or needs none (a prefix
    // search index on SQL Server).
    QString CreateIndexStatement(TVhBackend backend, const TVhTableDef& table,
                                 const TVhIndexDef& index) const;
    // ALTER TABLE ... ADD a column.
    QString AddColumnStatement(TVhBackend backend, const TVhTableDef& table,
                               const TVhColumnDef& column) const;
    // The column clause: quoted name, type, default, NOT NULL.
    static QString ColumnSql(TVhBackend backend, const TVhColumnDef& column);
    static QString TypeSql(TVhBackend backend, const TVhColumnDef& column);
    // A name as DDL writes it on a back end (quoted when reserved or not a
    // plain identifier).
    static QString QuoteName(TVhBackend backend, const QString& name);
    static bool IsReservedWord(const QString& name);
    // A table name qualified for DDL (PostgreSQL: schema.table).
    static QString QualifiedTableName(TVhBackend backend, const QString& database, const QString& table);

    static QString VersionTableName() { return QStringLiteral("SchemaVersion"); }
    // The name of a UNIQUEKEY index the schema adds ("UX_FI_PER_UNIQUEKEY").
    static QString UniqueKeyIndexName(const QString& table);

private:
    TVhSchema();
    void Normalize();
    // "DATABASE.TABLE", the key of FTableIndex.
    static QString TableKey(const QString& database, const QString& tableName);
    // CreateStatements without the dialect's setup statements (PostgreSQL:
    // schema and extension) and without the row of SchemaVersion (CreateOrUpgrade makes those itself,
    // the version with a bound value).
    QStringList StructureStatements(TVhBackend backend, const QString& database) const;
    void WriteVersion(TVhConnection& connection, const QString& database, int version) const;
    QList<TVhTableDef> FTables;
    QHash<QString, qsizetype> FTableIndex;                            // TableKey -> position in FTables
    std::function<QStringList(TVhBackend, const QString&)> FRoutines; // the program's schema only
    QList<TVhMigration> FMigrations;
    QStringList FDatabases;
    int FVersion = 1;
};

// What a migration step works with: the connection, the database and the
// schema (the definitions of the version being reached).  Every operation
// raises EDatabaseError on failure.
class TVhSchemaUpgrade {
public:
    TVhSchemaUpgrade(const TVhSchema& schema, TVhConnection& connection, const QString& database);

    const TVhSchema& Schema() const { return FSchema; }
    TVhConnection& Connection() const { return FConnection; }
    QString Database() const { return FDatabase; }
    TVhBackend Backend() const;

    bool TableExists(const QString& table) const;
    bool ColumnExists(const QString& table, const QString& column) const;
    bool IndexExists(const QString& index) const;
    // Creates a table of the definition with its indexes.
    void CreateTable(const QString& table);
    // Adds a column of the definition to an existing table.
    void AddColumn(const QString& table, const QString& column);
    // Creates an index of the definition (when missing).
    void CreateIndex(const QString& table, const QString& index);
    // Creates the tables, columns and indexes of the definition that the
    // database lacks.
    void CreateMissing();
    // Runs a statement in the back end's own SQL.
    void ExecNative(const QString& sql);

private:
    const TVhTableDef& Def(const QString& table) const;
    const TVhSchema& FSchema;
    TVhConnection& FConnection;
    QString FDatabase;
};

// The table definitions of the program's schema (VhSchemaDefs.cpp).
QList<TVhTableDef> VhSchemaTableDefinitions();
// The suite databases, upper case, in a fixed order.
QStringList VhSchemaDatabases();
// The schema version the definitions describe.
int VhSchemaCurrentVersion();
// The migration steps, each to the version it names.
QList<TVhMigration> VhSchemaMigrations();
// The server functions of a suite database on a back end: the dialect's
// (PostgreSQL, with CFG: fnvh_GetUniqueID and fnvh_IsJuvenile2 in schema
// public; nothing elsewhere: SQLite registers them on each connection, SQL
// Server has the suite's own).
QStringList VhSchemaRoutineStatements(TVhBackend backend, const QString& database);
