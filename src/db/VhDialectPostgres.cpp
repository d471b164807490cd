// The PostgreSQL dialect: one database, each suite database a schema of it
// (PostgresSchemaName); unquoted names fold to lower case; SOUNDEX from the
// fuzzystrmatch extension; the server functions in schema public
// (VhDialectPostgresRoutines.cpp).
//
// Every session runs with standard_conforming_strings on, set as the session
// starts (before the driver or the program sends any quoted text): the one
// quoting function (QuoteLiteral) doubles quotes only, so a backslash must
// stay an ordinary character, whatever the server's or the role's default.

#include "core/utErrors.h"
#include "db/VhBackend.h"
#include "db/VhDialectBackends.h"
#include "db/VhRecordLockProviders.h"
#include "db/VhServerRoutines.h"

#include <QSqlDatabase>
#include <algorithm>

QString PostgresSchemaName(const QString& databaseName) {
    return databaseName.trimmed().toLower();
}

namespace {

// The libpq option that sets standard_conforming_strings at the start of the
// session.  The driver reads the setting once, when it connects, to decide
// whether it doubles the backslashes of the values it binds; set by a later
// SET, the driver would go on doubling them.
const QString kConformingStrings = QStringLiteral("options='-c standard_conforming_strings=on'");

class TVhPostgresDialect final : public TVhDialect {
public:
    TVhBackend Backend() const override { return TVhBackend::PostgreSQL; }
    QString Name() const override { return QStringLiteral("PostgreSQL"); }
    QString DriverName() const override { return QStringLiteral("QPSQL"); }
    bool IsProvider(const QString& p) const override {
        return p == QLatin1String("POSTGRESQL") || p == QLatin1String("POSTGRES") ||
               p == QLatin1String("PGSQL");
    }

    // --- statements ---
    QString QuoteIdentifier(const QString& name) const override {
        QString n = name.toLower();
        n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + n + QLatin1Char('"');
    }
    QString DateLiteral(const QDate& d) const override {
        return QStringLiteral("TIMESTAMP '") + d.toString(QStringLiteral("yyyy-MM-dd")) +
               QStringLiteral(" 00:00:00'");
    }
    QString DateTimeLiteral(const QDateTime& dt) const override {
        return QStringLiteral("TIMESTAMP '") + dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
               QLatin1Char('\'');
    }
    QVariant BindValue(const QVariant& v) const override {
        if (!v.isNull() && v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        return TVhDialect::BindValue(v);
    }

    // --- sessions ---
    TVhSessionPlace Configure(QSqlDatabase& db, const TVhConnectionString& cs,
                              const TVhOpenOptions& options) const override {
        db.setHostName(cs.FirstValue({"Host", "Server", "Data Source"}));
        const QString port = cs.Value(QStringLiteral("Port"));
        if (!port.isEmpty())
            db.setPort(port.toInt());
        db.setDatabaseName(cs.Value(QStringLiteral("Database")));
        if (options.login.IsSet()) {
            db.setUserName(options.login.UserName);
            db.setPassword(options.login.Password);
        } else {
            db.setUserName(cs.FirstValue({"User ID", "UID", "User"}));
            db.setPassword(cs.FirstValue({"Password", "Pwd"}));
        }
        db.setConnectOptions(QStringLiteral("connect_timeout=15;application_name=FieldInterview;") +
                             kConformingStrings);
        TVhSessionPlace place;
        place.databaseName = cs.Value(QStringLiteral("Initial Catalog")).trimmed().toUpper();
        if (place.databaseName.isEmpty())
            place.databaseName = cs.Value(QStringLiteral("Database")).trimmed().toUpper();
        return place;
    }

    void StartSession(TVhConnection& c, const TVhConnectionString& cs,
                      const TVhOpenOptions& options) const override {
        if (cs.Has(QStringLiteral("Initial Catalog"))) {
            const QString schema = QuoteIdentifier(PostgresSchemaName(c.DatabaseName()));
            c.ExecNative(QStringLiteral("SET search_path TO %1, public").arg(schema));
        }
        // lock_timeout 0 is PostgreSQL's "wait indefinitely" (our -1); our 0,
        // "do not wait", is the shortest wait it has.
        const int lockTimeout = options.lockTimeoutMs < 0 ? 0 : std::max(options.lockTimeoutMs, 1);
        c.ExecNative(QStringLiteral("SET lock_timeout = %1").arg(lockTimeout));
    }

    // --- schema ---
    QString QualifiedTableName(const QString& database, const QString& table) const override {
        return DdlName(PostgresSchemaName(database)) + QLatin1Char('.') + DdlName(table);
    }

    QString ColumnTypeSql(TVhColumnType type, int size) const override {
        switch (type) {
        case TVhColumnType::String:
            return QStringLiteral("VARCHAR(%1)").arg(size > 0 ? size : 255);
        case TVhColumnType::Memo:
            return QStringLiteral("TEXT");
        case TVhColumnType::Integer:
            return QStringLiteral("INTEGER");
        case TVhColumnType::SmallInt:
        case TVhColumnType::Boolean:
            return QStringLiteral("SMALLINT");
        case TVhColumnType::BigInt:
            return QStringLiteral("BIGINT");
        case TVhColumnType::DateTime:
            return QStringLiteral("TIMESTAMP");
        case TVhColumnType::Float:
            return QStringLiteral("DOUBLE PRECISION");
        case TVhColumnType::Blob:
            return QStringLiteral("BYTEA");
        }
        return QString();
    }

    QString IndexExpression(const QString& expression) const override {
        return QLatin1Char('(') + expression + QLatin1Char(')');
    }
    // The pattern operator classes order entries as LIKE compares them,
    // whatever the database's collation.
    QString PrefixSearchOrder(bool expression) const override {
        return expression ? QStringLiteral(" text_pattern_ops") : QStringLiteral(" varchar_pattern_ops");
    }

    // SOUNDEX and DIFFERENCE for every schema of the database, then the schema.
    QStringList DatabaseSetupStatements(const QString& database) const override {
        return {QStringLiteral("CREATE EXTENSION IF NOT EXISTS fuzzystrmatch SCHEMA public"),
                QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1")
                    .arg(DdlName(PostgresSchemaName(database.trimmed().toUpper())))};
    }

    QStringList RoutineStatements(const QString& database) const override {
        return VhPostgresRoutineStatements(database);
    }

    // Autovacuum analyses a freshly loaded table only after a while.
    QString AnalyzeTableSql(const QString& database, const QString& table) const override {
        return QStringLiteral("ANALYZE ") + QualifiedTableName(database, table);
    }

    void PrepareDatabase(TVhConnection& connection, const QString& database) const override {
        const QString schema = PostgresSchemaName(database);
        if (connection
                .ExecNativeScalar(
                    {QStringLiteral("SELECT COUNT(*) FROM pg_namespace WHERE nspname = ?"), {schema}})
                .toInt() == 0)
            connection.ExecNative(QStringLiteral("CREATE SCHEMA %1").arg(DdlName(schema)));
        VhEnsurePostgresLockTable(connection);
        if (connection
                .ExecNativeScalar(
                    {QStringLiteral("SELECT COUNT(*) FROM pg_extension WHERE extname = 'fuzzystrmatch'"), {}})
                .toInt() > 0)
            return;
        try {
            connection.ExecNative(
                QStringLiteral("CREATE EXTENSION IF NOT EXISTS fuzzystrmatch SCHEMA public"));
        } catch (const EDatabaseError& e) {
            throw EDatabaseError(
                QStringLiteral("Cannot create the PostgreSQL extension fuzzystrmatch (SOUNDEX), which "
                               "the program needs: %1")
                    .arg(e.Message()),
                e.NativeCode());
        }
    }

    // --- catalogue ---
    TVhNativeQuery TableExistsQuery(const QString& database, const QString& table) const override {
        return {QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                               "WHERE table_schema = ? AND lower(table_name) = lower(?)"),
                {PostgresSchemaName(database), table}};
    }
    TVhNativeQuery ColumnExistsQuery(const QString& database, const QString& table,
                                     const QString& column) const override {
        return {QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = ? "
                               "AND lower(table_name) = lower(?) AND lower(column_name) = lower(?)"),
                {PostgresSchemaName(database), table, column}};
    }
    TVhNativeQuery IndexExistsQuery(const QString& database, const QString& index) const override {
        return {QStringLiteral(
                    "SELECT COUNT(*) FROM pg_indexes WHERE schemaname = ? AND lower(indexname) = lower(?)"),
                {PostgresSchemaName(database), index}};
    }
    // The connection's own database is the first schema of its search path.
    TVhNativeQuery ColumnWidthQuery(const QString& table, const QString& column) const override {
        return {QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                               "WHERE table_schema = current_schema() AND lower(table_name) = lower(?) "
                               "AND lower(column_name) = lower(?)"),
                {table, column}};
    }

    // --- result columns ---
    QString DriverTableName(TVhConnection&, const QString& database, const QString& table) const override {
        const QString name = table.toLower();
        return database.isEmpty() ? name : PostgresSchemaName(database) + QLatin1Char('.') + name;
    }

    // --- prefix searches ---
    // The planner derives the range of a prefix LIKE for the pattern index
    // by itself; written out, it leads the planner to that index.
    TVhPrefixRangeUse PrefixRangeUse() const override { return TVhPrefixRangeUse::PlannerHint; }

    // --- routines and locks ---
    std::shared_ptr<IVhLockProvider> NewLockProvider(const TVhLockIdentity& identity) const override {
        return std::make_shared<TVhPostgresLockProvider>(identity);
    }
    std::unique_ptr<IVhServerRoutines> NewServerRoutines() const override {
        return VhNewLocalServerRoutines(Backend());
    }

protected:
    bool TranslatesTop() const override { return true; }
    bool RemovesTableHints() const override { return true; }
    bool TranslatesNames() const override { return true; }
    QString BracketIdentifier(const QString& name) const override { return QuoteIdentifier(name); }

    // Another suite database is a schema; functions live in schema public.
    QString ThreePartName(const QString& db, const QString& object, bool isFunction,
                          const QString&) const override {
        const QString obj = VhIsPlainIdentifier(object) ? object.toLower() : QuoteIdentifier(object);
        if (isFunction || db.isEmpty())
            return obj;
        const QString schema = PostgresSchemaName(db);
        return (VhIsPlainIdentifier(schema) ? schema : QuoteIdentifier(schema)) + QLatin1Char('.') + obj;
    }

    QString CurrentDateTimeSql() const override { return QStringLiteral("LOCALTIMESTAMP"); }
    QString NewGuidSql() const override { return QStringLiteral("gen_random_uuid()"); }
    QString StringPositionFunction() const override { return QStringLiteral("STRPOS"); }
    bool DropsUnicodePrefix() const override { return true; }

    // The pattern operators compare character codes, whatever the collation.
    QString PrefixRangeCondition(const QString& field, const QString& lower,
                                 const QString& upper) const override {
        return QStringLiteral(" AND ") + field + QStringLiteral(" ~>=~ ") + lower + QStringLiteral(" AND ") +
               field + QStringLiteral(" ~<~ ") + upper;
    }
};

} // namespace

const TVhDialect& VhPostgresDialect() {
    static const TVhPostgresDialect dialect;
    return dialect;
}
