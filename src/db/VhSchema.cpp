#include "db/VhSchema.h"

#include "db/VhRecordLockProviders.h"

#include "core/utErrors.h"
#include "db/VhBackend.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace {

const QString UniqueKeyColumn = QStringLiteral("UNIQUEKEY");
const QString VersionColumn = QStringLiteral("VERSION");

bool IsPlainIdentifier(const QString& s) {
    if (s.isEmpty() || !(s[0].isLetter() || s[0] == u'_'))
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() || c == u'_'))
            return false;
    return true;
}

// Words that SQL Server, PostgreSQL or SQLite reserve, or give a meaning of
// their own, where a column or table name stands.  Quoting one of them that a
// back end would have accepted bare does no harm (PostgreSQL gets it in lower
// case, which is the name it would have folded to).
const QSet<QString>& ReservedWords() {
    static const QSet<QString> words = [] {
        const char* const list =
            "ABORT ACTION ADD AFTER ALL ALTER ALWAYS ANALYSE ANALYZE AND ANY ARRAY AS ASC ASYMMETRIC "
            "ATTACH AUTHORIZATION AUTOINCREMENT BACKUP BEFORE BEGIN BETWEEN BIGINT BINARY BIT BOOLEAN "
            "BOTH BREAK BROWSE BULK BY CASCADE CASE CAST CHAR CHARACTER CHECK CHECKPOINT CLOSE CLUSTERED "
            "COALESCE COLLATE COLLATION COLUMN COMMIT COMPUTE CONCURRENTLY CONFLICT CONSTRAINT CONTAINS "
            "CONTAINSTABLE CONTINUE CONVERT CREATE CROSS CURRENT CURRENT_CATALOG CURRENT_DATE "
            "CURRENT_ROLE CURRENT_SCHEMA CURRENT_TIME CURRENT_TIMESTAMP CURRENT_USER CURSOR DATABASE "
            "DATE DATETIME DAY DBCC DEALLOCATE DEC DECIMAL DECLARE DEFAULT DEFERRABLE DEFERRED DELETE "
            "DENY DESC DETACH DISK DISTINCT DISTRIBUTED DO DOUBLE DROP DUMP EACH ELSE END ERRLVL ESCAPE "
            "EXCEPT EXCLUDE EXCLUSIVE EXEC EXECUTE EXISTS EXIT EXPLAIN EXTERNAL EXTRACT FAIL FALSE FETCH "
            "FILE FILLFACTOR FILTER FIRST FLOAT FOLLOWING FOR FOREIGN FREETEXT FREETEXTTABLE FREEZE FROM "
            "FULL FUNCTION GENERATED GLOB GOTO GRANT GREATEST GROUP GROUPING GROUPS HAVING HOLDLOCK HOUR "
            "IDENTITY IDENTITYCOL IDENTITY_INSERT IF IGNORE ILIKE IMMEDIATE IN INDEX INDEXED INITIALLY "
            "INNER INOUT INSERT INSTEAD INT INTEGER INTERSECT INTERVAL INTO IS ISNULL JOIN KEY KILL LAST "
            "LATERAL LEADING LEAST LEFT LIKE LIMIT LINENO LOAD LOCALTIME LOCALTIMESTAMP MATCH "
            "MATERIALIZED MERGE MINUTE MONTH NATIONAL NATURAL NCHAR NO NOCHECK NONCLUSTERED NONE "
            "NORMALIZE NOT NOTHING NOTNULL NULL NULLIF NULLS NUMERIC OF OFF OFFSET OFFSETS ON ONLY OPEN "
            "OPENDATASOURCE OPENQUERY OPENROWSET OPENXML OPTION OR ORDER OTHERS OUT OUTER OVER OVERLAPS "
            "OVERLAY PARTITION PERCENT PIVOT PLACING PLAN POSITION PRAGMA PRECEDING PRECISION PRIMARY "
            "PRINT PROC PROCEDURE PUBLIC QUERY RAISE RAISERROR RANGE READ READTEXT REAL RECONFIGURE "
            "RECURSIVE REFERENCES REGEXP REINDEX RELEASE RENAME REPLACE REPLICATION RESTORE RESTRICT "
            "RETURN RETURNING REVERT REVOKE RIGHT ROLLBACK ROW ROWCOUNT ROWGUIDCOL ROWS RULE SAVE "
            "SAVEPOINT SCHEMA SECOND SECURITYAUDIT SELECT SESSION_USER SET SETOF SETUSER SHUTDOWN "
            "SIMILAR SMALLINT SOME STATISTICS SUBSTRING SYMMETRIC SYSTEM_USER TABLE TABLESAMPLE TEMP "
            "TEMPORARY TEXTSIZE THEN TIES TIME TIMESTAMP TO TOP TRAILING TRAN TRANSACTION TREAT TRIGGER "
            "TRIM TRUE TRUNCATE TRY_CONVERT TSEQUAL UNBOUNDED UNION UNIQUE UNPIVOT UPDATE UPDATETEXT USE "
            "USER USING VACUUM VALUES VARCHAR VARIADIC VARYING VERBOSE VIEW VIRTUAL WAITFOR WHEN WHERE "
            "WHILE WINDOW WITH WITHIN WITHOUT WRITETEXT YEAR ZONE";
        QSet<QString> s;
        for (const QString& w : QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            s.insert(w);
        return s;
    }();
    return words;
}

bool IsExpression(const QString& indexEntry) {
    return !IsPlainIdentifier(indexEntry.trimmed());
}

// Runs a statement in the back end's own SQL with bound values and returns
// the first column of the first row (null when there is none).
QVariant NativeScalar(TVhConnection& connection, const QString& sql, const QVariantList& values) {
    QSqlQuery q(connection.Database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw EDatabaseError(q.lastError().text(), q.lastError().nativeErrorCode());
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text(), q.lastError().nativeErrorCode());
    return q.next() ? q.value(0) : QVariant();
}

bool NativeTableExists(TVhConnection& connection, const QString& database, const QString& table) {
    QString sql;
    QVariantList values;
    switch (connection.Backend()) {
    case TVhBackend::SQLite:
        sql = QStringLiteral(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)");
        values << table;
        break;
    case TVhBackend::PostgreSQL:
        sql = QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                             "WHERE table_schema = ? AND lower(table_name) = lower(?)");
        values << PostgresSchemaName(database) << table;
        break;
    case TVhBackend::SQLServer:
        sql = QStringLiteral("SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = ?");
        values << table;
        break;
    }
    return NativeScalar(connection, sql, values).toInt() > 0;
}

} // namespace

// --- definitions -----------------------------------------------------------------

const TVhColumnDef* TVhTableDef::Column(const QString& columnName) const {
    for (const TVhColumnDef& c : columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const TVhIndexDef* TVhTableDef::Index(const QString& indexName) const {
    for (const TVhIndexDef& i : indexes)
        if (i.name.compare(indexName, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

const TVhSchema& TVhSchema::Instance() {
    static const TVhSchema schema;
    return schema;
}

TVhSchema::TVhSchema()
    : FTables(VhSchemaTableDefinitions()), FRoutines(&VhSchemaRoutineStatements),
      FMigrations(VhSchemaMigrations()), FDatabases(VhSchemaDatabases()), FVersion(VhSchemaCurrentVersion()) {
    Normalize();
}

TVhSchema::TVhSchema(int version, const QList<TVhTableDef>& tables, const QList<TVhMigration>& migrations,
                     const QStringList& databases)
    : FTables(tables), FMigrations(migrations), FDatabases(databases), FVersion(version) {
    Normalize();
}

void TVhSchema::Normalize() {
    for (QString& d : FDatabases)
        d = d.trimmed().toUpper();
    for (TVhTableDef& t : FTables) {
        t.database = t.database.trimmed().toUpper();
        if (!FDatabases.contains(t.database))
            FDatabases << t.database;
        if (!t.Column(UniqueKeyColumn)) {
            TVhColumnDef key;
            key.name = UniqueKeyColumn;
            key.size = 22;
            t.columns << key;
        }
        const bool hasKeyIndex = std::any_of(t.indexes.cbegin(), t.indexes.cend(), [](const TVhIndexDef& i) {
            return i.unique && i.columns.size() == 1 &&
                   i.columns.first().compare(UniqueKeyColumn, Qt::CaseInsensitive) == 0;
        });
        if (!hasKeyIndex)
            t.indexes << TVhIndexDef{UniqueKeyIndexName(t.name), {UniqueKeyColumn}, true};
    }
    std::sort(FMigrations.begin(), FMigrations.end(),
              [](const TVhMigration& a, const TVhMigration& b) { return a.toVersion < b.toVersion; });
    // Every data set looks its columns up here when it opens.
    FTableIndex.clear();
    for (qsizetype i = FTables.size() - 1; i >= 0; --i) // the first of two equal names wins
        FTableIndex.insert(TableKey(FTables[i].database, FTables[i].name), i);
}

QString TVhSchema::TableKey(const QString& database, const QString& tableName) {
    return database.trimmed().toUpper() + QLatin1Char('.') + tableName.trimmed().toUpper();
}

int TVhSchema::Version() const {
    return FVersion;
}

QStringList TVhSchema::Databases() const {
    return FDatabases;
}

QList<const TVhTableDef*> TVhSchema::Tables(const QString& database) const {
    QList<const TVhTableDef*> out;
    for (const TVhTableDef& t : FTables)
        if (t.database.compare(database.trimmed(), Qt::CaseInsensitive) == 0)
            out << &t;
    return out;
}

const TVhTableDef* TVhSchema::Table(const QString& database, const QString& tableName) const {
    const auto it = FTableIndex.constFind(TableKey(database, tableName));
    return it == FTableIndex.constEnd() ? nullptr : &FTables[*it];
}

const TVhColumnDef* TVhSchema::Column(const QString& database, const QString& tableName,
                                      const QString& columnName) const {
    const TVhTableDef* t = Table(database, tableName);
    return t ? t->Column(columnName) : nullptr;
}

QString TVhSchema::UniqueKeyIndexName(const QString& table) {
    return QStringLiteral("UX_%1_UNIQUEKEY").arg(table);
}

// --- DDL ---------------------------------------------------------------------------

bool TVhSchema::IsReservedWord(const QString& name) {
    return ReservedWords().contains(name.trimmed().toUpper());
}

QString TVhSchema::QuoteName(TVhBackend backend, const QString& name) {
    if (IsPlainIdentifier(name) && !IsReservedWord(name))
        return name;
    return DialectFor(backend).QuoteIdentifier(name);
}

QString TVhSchema::QualifiedTableName(TVhBackend backend, const QString& database, const QString& table) {
    if (backend != TVhBackend::PostgreSQL)
        return QuoteName(backend, table);
    return QuoteName(backend, PostgresSchemaName(database)) + QLatin1Char('.') + QuoteName(backend, table);
}

QString TVhSchema::TypeSql(TVhBackend backend, const TVhColumnDef& column) {
    const bool sqlite = backend == TVhBackend::SQLite;
    const bool pg = backend == TVhBackend::PostgreSQL;
    switch (column.type) {
    case TVhColumnType::String:
        return QStringLiteral("VARCHAR(%1)").arg(column.size > 0 ? column.size : 255);
    case TVhColumnType::Memo:
        return sqlite || pg ? QStringLiteral("TEXT") : QStringLiteral("VARCHAR(MAX)");
    case TVhColumnType::Integer:
        return backend == TVhBackend::SQLServer ? QStringLiteral("INT") : QStringLiteral("INTEGER");
    case TVhColumnType::SmallInt:
        return QStringLiteral("SMALLINT");
    case TVhColumnType::BigInt:
        return QStringLiteral("BIGINT");
    case TVhColumnType::Boolean:
        return sqlite ? QStringLiteral("INTEGER") : pg ? QStringLiteral("SMALLINT") : QStringLiteral("BIT");
    case TVhColumnType::DateTime:
        // SQLite keeps dates as 'yyyy-MM-dd HH:mm:ss' text.  A declared type
        // of DATETIME alone would give the column NUMERIC affinity, which
        // turns a text that looks like a number into one; the word TEXT in
        // the declared type gives TEXT affinity, so a value stays as bound.
        return sqlite ? QStringLiteral("DATETIME TEXT")
               : pg   ? QStringLiteral("TIMESTAMP")
                      : QStringLiteral("DATETIME");
    case TVhColumnType::Float:
        return sqlite ? QStringLiteral("REAL")
               : pg   ? QStringLiteral("DOUBLE PRECISION")
                      : QStringLiteral("FLOAT");
    case TVhColumnType::Blob:
        return sqlite ? QStringLiteral("BLOB")
               : pg   ? QStringLiteral("BYTEA")
                      : QStringLiteral("VARBINARY(MAX)");
    }
    return QString();
}

QString TVhSchema::ColumnSql(TVhBackend backend, const TVhColumnDef& column) {
    QString s = QuoteName(backend, column.name) + QLatin1Char(' ') + TypeSql(backend, column);
    if (!column.defaultValue.isEmpty())
        s += QStringLiteral(" DEFAULT ") + column.defaultValue;
    if (column.notNull)
        s += QStringLiteral(" NOT NULL");
    return s;
}

QString TVhSchema::CreateTableStatement(TVhBackend backend, const TVhTableDef& table) const {
    QStringList cols;
    for (const TVhColumnDef& c : table.columns)
        cols << QStringLiteral("  ") + ColumnSql(backend, c);
    return QStringLiteral("CREATE TABLE %1 (\n%2\n)")
        .arg(QualifiedTableName(backend, table.database, table.name), cols.join(QStringLiteral(",\n")));
}

QString TVhSchema::CreateIndexStatement(TVhBackend backend, const TVhTableDef& table,
                                        const TVhIndexDef& index) const {
    if (index.prefixSearch && backend == TVhBackend::SQLServer)
        return QString(); // its case-insensitive plain index serves prefix searches
    // A prefix search index orders an entry as LIKE compares it.
    auto prefixOrder = [&](const QString& part, bool expression) {
        if (!index.prefixSearch)
            return part;
        if (backend == TVhBackend::SQLite)
            return part + QStringLiteral(" COLLATE NOCASE");
        return part +
               (expression ? QStringLiteral(" text_pattern_ops") : QStringLiteral(" varchar_pattern_ops"));
    };
    QStringList parts;
    QStringList nullable; // SQL Server: unique indexes leave out rows with NULL keys
    for (const QString& entry : index.columns) {
        if (IsExpression(entry)) {
            // SQL Server indexes no expressions (only computed columns,
            // which would change the table's columns): no index there.
            if (backend == TVhBackend::SQLServer)
                return QString();
            const QString expr = DialectFor(backend).Translate(entry, table.database).text.trimmed();
            parts << prefixOrder(
                backend == TVhBackend::PostgreSQL ? QLatin1Char('(') + expr + QLatin1Char(')') : expr, true);
            continue;
        }
        parts << prefixOrder(QuoteName(backend, entry), false);
        const TVhColumnDef* c = table.Column(entry);
        if (!c || !c->notNull)
            nullable << QuoteName(backend, entry);
    }
    const QString unique = index.unique ? QStringLiteral("UNIQUE ") : QString();
    const QString indexName = QuoteName(backend, index.name);
    const QString on = QualifiedTableName(backend, table.database, table.name);
    QString sql;
    if (backend == TVhBackend::SQLServer) {
        sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                  .arg(unique, indexName, on, parts.join(QStringLiteral(", ")));
        // Unlike the other back ends, SQL Server counts NULLs as equal in a
        // unique index; keep the other back ends' meaning.
        if (index.unique && !nullable.isEmpty())
            sql += QStringLiteral(" WHERE ") + nullable.join(QStringLiteral(" IS NOT NULL AND ")) +
                   QStringLiteral(" IS NOT NULL");
        return sql;
    }
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(unique, indexName, on, parts.join(QStringLiteral(", ")));
}

QString TVhSchema::AddColumnStatement(TVhBackend backend, const TVhTableDef& table,
                                      const TVhColumnDef& column) const {
    const QString add =
        backend == TVhBackend::SQLServer ? QStringLiteral("ADD") : QStringLiteral("ADD COLUMN");
    return QStringLiteral("ALTER TABLE %1 %2 %3")
        .arg(QualifiedTableName(backend, table.database, table.name), add, ColumnSql(backend, column));
}

QStringList TVhSchema::StructureStatements(TVhBackend backend, const QString& database) const {
    const QString db = database.trimmed().toUpper();
    QStringList out;
    const QList<const TVhTableDef*> tables = Tables(db);
    for (const TVhTableDef* t : tables)
        out << CreateTableStatement(backend, *t);
    for (const TVhTableDef* t : tables) {
        for (const TVhIndexDef& i : t->indexes) {
            const QString sql = CreateIndexStatement(backend, *t, i);
            if (!sql.isEmpty())
                out << sql;
            else
                out << QStringLiteral("-- %1 on %2 (%3) is not created: %4")
                           .arg(i.name, t->name, i.columns.join(QStringLiteral(", ")),
                                i.prefixSearch ? QStringLiteral("the plain index serves prefix searches")
                                               : QStringLiteral("SQL Server cannot index an expression"));
        }
    }
    TVhColumnDef version;
    version.name = VersionColumn;
    version.type = TVhColumnType::Integer;
    version.notNull = true;
    out << QStringLiteral("CREATE TABLE %1 (%2)")
               .arg(QualifiedTableName(backend, db, VersionTableName()), ColumnSql(backend, version));
    return out;
}

QStringList TVhSchema::CreateStatements(TVhBackend backend, const QString& database) const {
    QStringList out;
    if (backend == TVhBackend::PostgreSQL) {
        // SOUNDEX and DIFFERENCE for every schema of the database.
        out << QStringLiteral("CREATE EXTENSION IF NOT EXISTS fuzzystrmatch SCHEMA public");
        out << QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1")
                   .arg(QuoteName(backend, PostgresSchemaName(database.trimmed().toUpper())));
    }
    out += StructureStatements(backend, database);
    out += RoutineStatements(backend, database);
    out << QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
               .arg(QualifiedTableName(backend, database.trimmed().toUpper(), VersionTableName()),
                    QuoteName(backend, VersionColumn))
               .arg(FVersion);
    return out;
}

QStringList TVhSchema::RoutineStatements(TVhBackend backend, const QString& database) const {
    return FRoutines ? FRoutines(backend, database.trimmed().toUpper()) : QStringList();
}

// --- versions and upgrades ------------------------------------------------------

void TVhSchema::EnsurePostgresSchema(TVhConnection& connection, const QString& database) const {
    const QString schema = PostgresSchemaName(database);
    if (NativeScalar(connection, QStringLiteral("SELECT COUNT(*) FROM pg_namespace WHERE nspname = ?"),
                     {schema})
            .toInt() == 0)
        connection.ExecNative(
            QStringLiteral("CREATE SCHEMA %1").arg(QuoteName(TVhBackend::PostgreSQL, schema)));
    VhEnsurePostgresLockTable(connection);
    if (NativeScalar(connection,
                     QStringLiteral("SELECT COUNT(*) FROM pg_extension WHERE extname = 'fuzzystrmatch'"), {})
            .toInt() > 0)
        return;
    try {
        connection.ExecNative(QStringLiteral("CREATE EXTENSION IF NOT EXISTS fuzzystrmatch SCHEMA public"));
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(
            QStringLiteral("Cannot create the PostgreSQL extension fuzzystrmatch (SOUNDEX), which "
                           "the program needs: %1")
                .arg(e.Message()),
            e.NativeCode());
    }
}

int TVhSchema::DatabaseVersion(TVhConnection& connection, const QString& database) const {
    const QString db = database.trimmed().toUpper();
    if (!NativeTableExists(connection, db, VersionTableName()))
        return 0;
    const TVhBackend b = connection.Backend();
    const QVariant v =
        NativeScalar(connection,
                     QStringLiteral("SELECT MAX(%1) FROM %2")
                         .arg(QuoteName(b, VersionColumn), QualifiedTableName(b, db, VersionTableName())),
                     {});
    return v.isNull() ? 0 : v.toInt();
}

void TVhSchema::WriteVersion(TVhConnection& connection, const QString& database, int version) const {
    const TVhBackend b = connection.Backend();
    const QString table = QualifiedTableName(b, database, VersionTableName());
    if (!NativeTableExists(connection, database, VersionTableName())) {
        TVhColumnDef column;
        column.name = VersionColumn;
        column.type = TVhColumnType::Integer;
        column.notNull = true;
        connection.ExecNative(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, ColumnSql(b, column)));
    }
    connection.ExecNative(QStringLiteral("DELETE FROM %1").arg(table));
    NativeScalar(connection,
                 QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, QuoteName(b, VersionColumn)),
                 {version});
}

void TVhSchema::CreateOrUpgrade(TVhConnection& connection, const QString& database) const {
    const QString db = database.trimmed().toUpper();
    if (!FDatabases.contains(db))
        throw EDatabaseError(QStringLiteral("%1 is not a database of this program.").arg(database));
    const TVhBackend backend = connection.Backend();
    if (backend == TVhBackend::PostgreSQL)
        EnsurePostgresSchema(connection, db);
    const int current = DatabaseVersion(connection, db);
    if (current == FVersion)
        return;
    if (current > FVersion)
        throw EDatabaseError(
            QStringLiteral("The %1 database has schema version %2; this program knows versions up "
                           "to %3. Use a newer version of the program.")
                .arg(db)
                .arg(current)
                .arg(FVersion));

    connection.BeginTransaction();
    try {
        TVhSchemaUpgrade upgrade(*this, connection, db);
        if (current == 0) {
            const QList<const TVhTableDef*> tables = Tables(db);
            const bool empty =
                std::none_of(tables.cbegin(), tables.cend(),
                             [&](const TVhTableDef* t) { return upgrade.TableExists(t->name); }) &&
                !upgrade.TableExists(VersionTableName());
            if (empty) {
                for (const QString& sql : StructureStatements(backend, db))
                    if (!sql.startsWith(QLatin1String("--")))
                        connection.ExecNative(sql);
            } else {
                upgrade.CreateMissing();
            }
        } else {
            for (int v = current + 1; v <= FVersion; ++v) {
                const auto step = std::find_if(FMigrations.cbegin(), FMigrations.cend(),
                                               [v](const TVhMigration& m) { return m.toVersion == v; });
                if (step == FMigrations.cend() || !step->apply)
                    throw EDatabaseError(
                        QStringLiteral("No upgrade step leads to schema version %1.").arg(v));
                step->apply(upgrade);
            }
        }
        for (const QString& sql : RoutineStatements(backend, db))
            connection.ExecNative(sql);
        WriteVersion(connection, db, FVersion);
        connection.Commit();
    } catch (const Exception& e) {
        connection.Rollback();
        throw EDatabaseError(
            QStringLiteral("Cannot bring the %1 database from schema version %2 to version %3: %4")
                .arg(db)
                .arg(current)
                .arg(FVersion)
                .arg(e.Message()));
    } catch (...) {
        connection.Rollback();
        throw;
    }
}

// --- upgrade operations ---------------------------------------------------------

TVhSchemaUpgrade::TVhSchemaUpgrade(const TVhSchema& schema, TVhConnection& connection,
                                   const QString& database)
    : FSchema(schema), FConnection(connection), FDatabase(database.trimmed().toUpper()) {}

TVhBackend TVhSchemaUpgrade::Backend() const {
    return FConnection.Backend();
}

const TVhTableDef& TVhSchemaUpgrade::Def(const QString& table) const {
    const TVhTableDef* t = FSchema.Table(FDatabase, table);
    if (!t)
        throw EDatabaseError(
            QStringLiteral("The schema has no table %1 in the %2 database.").arg(table, FDatabase));
    return *t;
}

bool TVhSchemaUpgrade::TableExists(const QString& table) const {
    return NativeTableExists(FConnection, FDatabase, table);
}

bool TVhSchemaUpgrade::ColumnExists(const QString& table, const QString& column) const {
    QString sql;
    QVariantList values;
    switch (Backend()) {
    case TVhBackend::SQLite:
        sql = QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE lower(name) = lower(?)");
        values << table << column;
        break;
    case TVhBackend::PostgreSQL:
        sql = QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = ? "
                             "AND lower(table_name) = lower(?) AND lower(column_name) = lower(?)");
        values << PostgresSchemaName(FDatabase) << table << column;
        break;
    case TVhBackend::SQLServer:
        sql = QStringLiteral(
            "SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = ? AND COLUMN_NAME = ?");
        values << table << column;
        break;
    }
    return NativeScalar(FConnection, sql, values).toInt() > 0;
}

bool TVhSchemaUpgrade::IndexExists(const QString& index) const {
    QString sql;
    QVariantList values;
    switch (Backend()) {
    case TVhBackend::SQLite:
        sql = QStringLiteral(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND lower(name) = lower(?)");
        values << index;
        break;
    case TVhBackend::PostgreSQL:
        sql = QStringLiteral(
            "SELECT COUNT(*) FROM pg_indexes WHERE schemaname = ? AND lower(indexname) = lower(?)");
        values << PostgresSchemaName(FDatabase) << index;
        break;
    case TVhBackend::SQLServer:
        sql = QStringLiteral("SELECT COUNT(*) FROM sys.indexes WHERE name = ?");
        values << index;
        break;
    }
    return NativeScalar(FConnection, sql, values).toInt() > 0;
}

void TVhSchemaUpgrade::CreateTable(const QString& table) {
    const TVhTableDef& t = Def(table);
    ExecNative(FSchema.CreateTableStatement(Backend(), t));
    for (const TVhIndexDef& i : t.indexes) {
        const QString sql = FSchema.CreateIndexStatement(Backend(), t, i);
        if (!sql.isEmpty())
            ExecNative(sql);
    }
}

void TVhSchemaUpgrade::AddColumn(const QString& table, const QString& column) {
    const TVhTableDef& t = Def(table);
    const TVhColumnDef* c = t.Column(column);
    if (!c)
        throw EDatabaseError(
            QStringLiteral("The schema has no column %1 in the table %2.").arg(column, table));
    ExecNative(FSchema.AddColumnStatement(Backend(), t, *c));
}

void TVhSchemaUpgrade::CreateIndex(const QString& table, const QString& index) {
    const TVhTableDef& t = Def(table);
    const TVhIndexDef* i = t.Index(index);
    if (!i)
        throw EDatabaseError(QStringLiteral("The schema has no index %1 on the table %2.").arg(index, table));
    if (IndexExists(i->name))
        return;
    const QString sql = FSchema.CreateIndexStatement(Backend(), t, *i);
    if (!sql.isEmpty())
        ExecNative(sql);
}

void TVhSchemaUpgrade::CreateMissing() {
    for (const TVhTableDef* t : FSchema.Tables(FDatabase)) {
        if (!TableExists(t->name)) {
            CreateTable(t->name);
            continue;
        }
        for (const TVhColumnDef& c : t->columns)
            if (!ColumnExists(t->name, c.name))
                AddColumn(t->name, c.name);
        for (const TVhIndexDef& i : t->indexes)
            CreateIndex(t->name, i.name);
    }
}

void TVhSchemaUpgrade::ExecNative(const QString& sql) {
    FConnection.ExecNative(sql);
}
