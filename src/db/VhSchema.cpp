/*
 * Holds the program's schema as data and normalizes it on construction: it upper-cases database
 * names, adds a UNIQUEKEY column and unique index to each table that lacks them, sorts the
 * migrations and builds a hash for table lookup. The statement builders turn these definitions
 * into DDL for one back end by asking the dialect for names, types, expression handling and index
 * filters. CreateOrUpgrade reads the stored version, then creates the whole structure, fills in
 * what is missing, or runs the migration steps in ascending order, all inside one transaction.
 * After that it runs the routine statements and writes the version row. TVhSchemaUpgrade is the
 * handle that migration steps use: each of its operations looks a definition up in the schema and
 * runs native SQL on the connection.
 */
#include "db/VhSchema.h"

#include "core/utErrors.h"
#include "db/VhBackend.h"
#include "db/VhDialectBackends.h"
#include "db/VhTransaction.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace {

const QString UniqueKeyColumn = QStringLiteral("UNIQUEKEY");
const QString VersionColumn = QStringLiteral("VERSION");

bool IsExpression(const QString& indexEntry) {
    // Surrounding spaces are trimmed first, so " NAME " counts as a column, while an entry such as
    // "UPPER(NAME)" counts as an expression.
    return !VhIsPlainIdentifier(indexEntry.trimmed());
}

bool NativeTableExists(TVhConnection& connection, const QString& database, const QString& table) {
    // The dialect's existence query returns a count; any value above zero means the table exists.
    // A null or non-numeric result converts to 0 and reads as absent.
    return connection.ExecNativeScalar(connection.Dialect().TableExistsQuery(database, table)).toInt() > 0;
}

} // namespace

// --- definitions -----------------------------------------------------------------

const TVhColumnDef* TVhTableDef::Column(const QString& columnName) const {
    // The first case-insensitive match wins. The returned pointer points into `columns` and stays
    // valid only while that list is unchanged.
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
    // A function-local static is built once, on the first call. C++11 makes that initialization
    // thread-safe.
    static const TVhSchema schema;
    return schema;
}

// Only the program's schema gets a routine generator. A schema built from parts leaves FRoutines
// empty, so its RoutineStatements is empty.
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
    // Names are trimmed and upper-cased so that later comparisons, such as the contains() checks,
    // match inputs like " fi".
    for (QString& d : FDatabases)
        d = d.trimmed().toUpper();
    for (TVhTableDef& t : FTables) {
        t.database = t.database.trimmed().toUpper();
        // A table's database that is not listed is appended. With an empty `databases` argument,
        // this yields the databases in order of first appearance.
        if (!FDatabases.contains(t.database))
            FDatabases << t.database;
        // The key column is added only when no column has that name, ignoring case. It takes the
        // default String type with size 22.
        if (!t.Column(UniqueKeyColumn)) {
            TVhColumnDef key;
            key.name = UniqueKeyColumn;
            key.size = 22;
            t.columns << key;
        }
        // Any existing unique index over exactly the UNIQUEKEY column counts, whatever its name.
        // Otherwise "UX_<table>_UNIQUEKEY" is added, e.g. "UX_FI_PER_UNIQUEKEY".
        const bool hasKeyIndex = std::any_of(t.indexes.cbegin(), t.indexes.cend(), [](const TVhIndexDef& i) {
            return i.unique && i.columns.size() == 1 &&
                   i.columns.first().compare(UniqueKeyColumn, Qt::CaseInsensitive) == 0;
        });
        if (!hasKeyIndex)
            t.indexes << TVhIndexDef{UniqueKeyIndexName(t.name), {UniqueKeyColumn}, true};
    }
    // Migrations() hands the steps out in ascending toVersion. CreateOrUpgrade looks each step up
    // by its number instead of relying on this order.
    std::sort(FMigrations.begin(), FMigrations.end(),
              [](const TVhMigration& a, const TVhMigration& b) { return a.toVersion < b.toVersion; });
    // Every data set looks its columns up here when it opens.
    FTableIndex.clear();
    // Walking from back to front lets an earlier table overwrite the entry of a later one with the
    // same key. Positions are stored rather than pointers.
    for (qsizetype i = FTables.size() - 1; i >= 0; --i) // the first of two equal names wins
        FTableIndex.insert(TableKey(FTables[i].database, FTables[i].name), i);
}

QString TVhSchema::TableKey(const QString& database, const QString& tableName) {
    // Example: (" fi", "fi_per") gives "FI.FI_PER".
    return database.trimmed().toUpper() + QLatin1Char('.') + tableName.trimmed().toUpper();
}

int TVhSchema::Version() const {
    return FVersion;
}

QStringList TVhSchema::Databases() const {
    return FDatabases;
}

QList<const TVhTableDef*> TVhSchema::Tables(const QString& database) const {
    // The database is compared after trimming and ignoring case, and the tables keep their order
    // from the definitions.
    QList<const TVhTableDef*> out;
    for (const TVhTableDef& t : FTables)
        if (t.database.compare(database.trimmed(), Qt::CaseInsensitive) == 0)
            out << &t;
    return out;
}

const TVhTableDef* TVhSchema::Table(const QString& database, const QString& tableName) const {
    // Going through TableKey makes the lookup ignore case and surrounding spaces.
    const auto it = FTableIndex.constFind(TableKey(database, tableName));
    return it == FTableIndex.constEnd() ? nullptr : &FTables[*it];
}

const TVhColumnDef* TVhSchema::Column(const QString& database, const QString& tableName,
                                      const QString& columnName) const {
    const TVhTableDef* t = Table(database, tableName);
    return t ? t->Column(columnName) : nullptr;
}

QString TVhSchema::UniqueKeyIndexName(const QString& table) {
    // The table name is inserted exactly as given, without trimming or changing case.
    return QStringLiteral("UX_%1_UNIQUEKEY").arg(table);
}

// --- DDL ---------------------------------------------------------------------------

bool TVhSchema::IsReservedWord(const QString& name) {
    return TVhDialect::IsReservedWord(name);
}

QString TVhSchema::QuoteName(TVhBackend backend, const QString& name) {
    return DialectFor(backend).DdlName(name);
}

QString TVhSchema::QualifiedTableName(TVhBackend backend, const QString& database, const QString& table) {
    return DialectFor(backend).QualifiedTableName(database, table);
}

QString TVhSchema::TypeSql(TVhBackend backend, const TVhColumnDef& column) {
    return DialectFor(backend).ColumnTypeSql(column.type, column.size);
}

QString TVhSchema::ColumnSql(TVhBackend backend, const TVhColumnDef& column) {
    // Example: a NAME column of type String, size 40, with default "''" and notNull set becomes
    // the quoted name, the dialect's type, " DEFAULT ''" and " NOT NULL". The default is copied
    // into the SQL verbatim.
    QString s = QuoteName(backend, column.name) + QLatin1Char(' ') + TypeSql(backend, column);
    if (!column.defaultValue.isEmpty())
        s += QStringLiteral(" DEFAULT ") + column.defaultValue;
    if (column.notNull)
        s += QStringLiteral(" NOT NULL");
    return s;
}

QString TVhSchema::CreateTableStatement(TVhBackend backend, const TVhTableDef& table) const {
    QStringList cols;
    // Each column is indented two spaces on its own line, and the lines are joined with ",\n". The
    // statement carries no key or index constraints.
    for (const TVhColumnDef& c : table.columns)
        cols << QStringLiteral("  ") + ColumnSql(backend, c);
    return QStringLiteral("CREATE TABLE %1 (\n%2\n)")
        .arg(QualifiedTableName(backend, table.database, table.name), cols.join(QStringLiteral(",\n")));
}

QString TVhSchema::CreateIndexStatement(TVhBackend backend, const TVhTableDef& table,
                                        const TVhIndexDef& index) const {
    const TVhDialect& d = DialectFor(backend);
    // An empty result means the index is not created. That happens here for a prefix-search index
    // the dialect does not need, and below for an expression the dialect cannot index.
    if (index.prefixSearch && !d.NeedsPrefixSearchIndex())
        return QString();
    // A prefix search index orders an entry as LIKE compares it.
    auto prefixOrder = [&](const QString& part, bool expression) {
        return index.prefixSearch ? part + d.PrefixSearchOrder(expression) : part;
    };
    QStringList parts;
    QStringList nullable; // columns of a unique index that may be null
    for (const QString& entry : index.columns) {
        if (IsExpression(entry)) {
            if (!d.IndexesExpressions())
                return QString();
            // The expression is translated from the program's SQL like any statement and then
            // wrapped by the dialect's IndexExpression.
            const QString expr = d.Translate(entry, table.database).text.trimmed();
            parts << prefixOrder(d.IndexExpression(expr), true);
            continue;
        }
        parts << prefixOrder(d.DdlName(entry), false);
        const TVhColumnDef* c = table.Column(entry);
        // A column missing from the definition, or one without notNull, is counted as nullable.
        // Expressions never enter this list.
        if (!c || !c->notNull)
            nullable << d.DdlName(entry);
    }
    const QString unique = index.unique ? QStringLiteral("UNIQUE ") : QString();
    QString sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                      .arg(unique, d.DdlName(index.name), d.QualifiedTableName(table.database, table.name),
                           parts.join(QStringLiteral(", ")));
    if (index.unique)
        sql += d.UniqueIndexNullFilter(nullable);
    return sql;
}

QString TVhSchema::AddColumnStatement(TVhBackend backend, const TVhTableDef& table,
                                      const TVhColumnDef& column) const {
    const TVhDialect& d = DialectFor(backend);
    // The dialect supplies the ADD keyword. The column clause carries the same default and NOT
    // NULL as in CREATE TABLE.
    return QStringLiteral("ALTER TABLE %1 %2 %3")
        .arg(d.QualifiedTableName(table.database, table.name), d.AddColumnKeyword(),
             ColumnSql(backend, column));
}

QStringList TVhSchema::StructureStatements(TVhBackend backend, const QString& database) const {
    const QString db = database.trimmed().toUpper();
    QStringList out;
    const QList<const TVhTableDef*> tables = Tables(db);
    // Every CREATE TABLE comes first, so each index statement that follows refers to a table that
    // already exists.
    for (const TVhTableDef* t : tables)
        out << CreateTableStatement(backend, *t);
    for (const TVhTableDef* t : tables) {
        for (const TVhIndexDef& i : t->indexes) {
            const QString sql = CreateIndexStatement(backend, *t, i);
            // A skipped index turns into a "--" comment line that gives the reason.
            // CreateOrUpgrade filters those lines out before running anything.
            if (!sql.isEmpty())
                out << sql;
            else
                out << QStringLiteral("-- %1 on %2 (%3) is not created: %4")
                           .arg(i.name, t->name, i.columns.join(QStringLiteral(", ")),
                                i.prefixSearch ? QStringLiteral("the plain index serves prefix searches")
                                               : DialectFor(backend).Name() +
                                                     QStringLiteral(" cannot index an expression"));
        }
    }
    TVhColumnDef version;
    version.name = VersionColumn;
    version.type = TVhColumnType::Integer;
    version.notNull = true;
    // The version table is created here without a row; the row is written by the caller.
    out << QStringLiteral("CREATE TABLE %1 (%2)")
               .arg(QualifiedTableName(backend, db, VersionTableName()), ColumnSql(backend, version));
    return out;
}

QStringList TVhSchema::CreateStatements(TVhBackend backend, const QString& database) const {
    // The order is: the dialect's setup, the structure, the routines, and then the version row.
    QStringList out = DialectFor(backend).DatabaseSetupStatements(database);
    out += StructureStatements(backend, database);
    out += RoutineStatements(backend, database);
    // The first arg() fills %1 and %2, and the second fills %3 with the version as a literal. For
    // version 3 this gives "... VALUES (3)".
    out << QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
               .arg(QualifiedTableName(backend, database.trimmed().toUpper(), VersionTableName()),
                    QuoteName(backend, VersionColumn))
               .arg(FVersion);
    return out;
}

QStringList TVhSchema::RoutineStatements(TVhBackend backend, const QString& database) const {
    // The database name is trimmed and upper-cased before the generator sees it.
    return FRoutines ? FRoutines(backend, database.trimmed().toUpper()) : QStringList();
}

// --- versions and upgrades ------------------------------------------------------

int TVhSchema::DatabaseVersion(TVhConnection& connection, const QString& database) const {
    const QString db = database.trimmed().toUpper();
    // A database without the version table reads as version 0.
    if (!NativeTableExists(connection, db, VersionTableName()))
        return 0;
    const TVhBackend b = connection.Backend();
    const QVariant v = connection.ExecNativeScalar(
        {QStringLiteral("SELECT MAX(%1) FROM %2")
             .arg(QuoteName(b, VersionColumn), QualifiedTableName(b, db, VersionTableName())),
         {}});
    // MAX returns the highest value if there are several rows, and an empty table yields NULL,
    // which reads as 0.
    return v.isNull() ? 0 : v.toInt();
}

void TVhSchema::WriteVersion(TVhConnection& connection, const QString& database, int version) const {
    const TVhBackend b = connection.Backend();
    const QString table = QualifiedTableName(b, database, VersionTableName());
    // On the fill-in path no version table exists yet, so it is created here before the row is
    // written.
    if (!NativeTableExists(connection, database, VersionTableName())) {
        TVhColumnDef column;
        column.name = VersionColumn;
        column.type = TVhColumnType::Integer;
        column.notNull = true;
        connection.ExecNative(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, ColumnSql(b, column)));
    }
    // Deleting every row before the insert leaves exactly one version row.
    connection.ExecNative(QStringLiteral("DELETE FROM %1").arg(table));
    // The insert goes through ExecNativeScalar because that call takes the bound value list.
    connection.ExecNativeScalar(
        {QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, QuoteName(b, VersionColumn)),
         {version}});
}

void TVhSchema::CreateOrUpgrade(TVhConnection& connection, const QString& database) const {
    const QString db = database.trimmed().toUpper();
    // Only databases of this schema are accepted, compared after trimming and upper-casing.
    if (!FDatabases.contains(db))
        throw EDatabaseError(QStringLiteral("%1 is not a database of this program.").arg(database));
    const TVhBackend backend = connection.Backend();
    // The dialect prepares the database before the version is read and before the transaction
    // begins.
    connection.Dialect().PrepareDatabase(connection, db);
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

    // The transaction covers every structural change, the routines and the version row. Any
    // Exception rolls it back and is raised again as EDatabaseError, e.g. "Cannot bring the FI
    // database from schema version 2 to version 4: ...".
    TVhTransaction transaction(connection);
    try {
        TVhSchemaUpgrade upgrade(*this, connection, db);
        if (current == 0) {
            const QList<const TVhTableDef*> tables = Tables(db);
            // The database counts as empty only when it holds none of its schema tables and no
            // SchemaVersion. A database that holds FI_PER but no SchemaVersion takes the
            // CreateMissing path.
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
            // Example: current 2 and FVersion 4 run the step to 3, then the step to 4. A missing
            // step, or one without an apply function, stops the upgrade.
            for (int v = current + 1; v <= FVersion; ++v) {
                const auto step = std::find_if(FMigrations.cbegin(), FMigrations.cend(),
                                               [v](const TVhMigration& m) { return m.toVersion == v; });
                if (step == FMigrations.cend() || !step->apply)
                    throw EDatabaseError(
                        QStringLiteral("No upgrade step leads to schema version %1.").arg(v));
                step->apply(upgrade);
            }
        }
        // The routine statements run on every path, after the structure exists, so each upgrade
        // replaces the server functions.
        for (const QString& sql : RoutineStatements(backend, db))
            connection.ExecNative(sql);
        // The version is written inside the transaction, so it is rolled back together with a
        // failed step.
        WriteVersion(connection, db, FVersion);
        transaction.Commit();
    } catch (const Exception& e) {
        transaction.Rollback();
        throw EDatabaseError(
            QStringLiteral("Cannot bring the %1 database from schema version %2 to version %3: %4")
                .arg(db)
                .arg(current)
                .arg(FVersion)
                .arg(e.Message()));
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
    // A migration step that names a table the schema does not define fails here, before any SQL
    // runs.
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
    return FConnection.ExecNativeScalar(FConnection.Dialect().ColumnExistsQuery(FDatabase, table, column))
               .toInt() > 0;
}

bool TVhSchemaUpgrade::IndexExists(const QString& index) const {
    return FConnection.ExecNativeScalar(FConnection.Dialect().IndexExistsQuery(FDatabase, index)).toInt() > 0;
}

void TVhSchemaUpgrade::CreateTable(const QString& table) {
    // There is no existence check here, unlike CreateIndex; callers check first, as CreateMissing
    // does. Indexes the back end does not get are left out without a note.
    const TVhTableDef& t = Def(table);
    ExecNative(FSchema.CreateTableStatement(Backend(), t));
    for (const TVhIndexDef& i : t.indexes) {
        const QString sql = FSchema.CreateIndexStatement(Backend(), t, i);
        if (!sql.isEmpty())
            ExecNative(sql);
    }
}

void TVhSchemaUpgrade::AddColumn(const QString& table, const QString& column) {
    // The column must be in the definition, but the table is not checked for it already having the
    // column.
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
    // Existence is checked by the index name within the database, so calling this again is
    // harmless.
    if (IndexExists(i->name))
        return;
    const QString sql = FSchema.CreateIndexStatement(Backend(), t, *i);
    if (!sql.isEmpty())
        ExecNative(sql);
}

void TVhSchemaUpgrade::CreateMissing() {
    // Missing tables are created whole with their indexes. Existing tables get their absent
    // columns and indexes. Nothing already present is changed or removed.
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

// The default constructor stores this function as the program schema's routine generator.
QStringList VhSchemaRoutineStatements(TVhBackend backend, const QString& database) {
    return DialectFor(backend).RoutineStatements(database);
}
