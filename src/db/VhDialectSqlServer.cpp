// The SQL Server dialect: the suite's own server, reached through ODBC and
// FreeTDS.  Statements are written in its form, so they pass unchanged; the
// suite's procedures and functions run on the server, and the record locks
// are the suite's global temporary tables.

#include "db/VhBackend.h"
#include "db/VhDialectBackends.h"
#include "db/VhRecordLockProviders.h"
#include "db/VhServerRoutines.h"

#include <QSqlDatabase>

namespace {

class TVhSqlServerDialect final : public TVhDialect {
public:
    TVhBackend Backend() const override { return TVhBackend::SQLServer; }
    QString Name() const override { return QStringLiteral("SQL Server"); }
    QString DriverName() const override { return QStringLiteral("QODBC"); }
    bool IsProvider(const QString& p) const override {
        return p.startsWith(QLatin1String("SQLOLEDB")) || p.startsWith(QLatin1String("SQLNCLI")) ||
               p.startsWith(QLatin1String("MSOLEDBSQL")) || p == QLatin1String("SQL SERVER") ||
               p == QLatin1String("SQLSERVER") || p == QLatin1String("FREETDS");
    }

    // --- statements ---
    // N'...' when the value has characters outside ASCII, so the server keeps them.
    QString QuoteLiteral(const QString& value) const override {
        const QString quoted = TVhDialect::QuoteLiteral(value);
        for (QChar c : value)
            if (c.unicode() > 0x7F)
                return QLatin1Char('N') + quoted;
        return quoted;
    }
    QString QuoteIdentifier(const QString& name) const override { return BracketIdentifier(name); }
    // LIKE has no escape character: a wildcard is made literal in brackets.
    QString EscapeLike(const QString& value) const override {
        QString out;
        out.reserve(value.size());
        for (QChar c : value) {
            if (c == u'[' || c == u'%' || c == u'_')
                out += QLatin1Char('[') + c + QLatin1Char(']');
            else
                out += c;
        }
        return out;
    }
    QString LikeEscapeClause() const override { return QString(); }
    QString DateLiteral(const QDate& d) const override {
        return QLatin1Char('\'') + d.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('\'');
    }
    QString DateTimeLiteral(const QDateTime& dt) const override {
        return QLatin1Char('\'') + dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('\'');
    }

    // --- sessions ---
    TVhSessionPlace Configure(QSqlDatabase& db, const TVhConnectionString& cs,
                              const TVhOpenOptions& options) const override {
        db.setDatabaseName(BuildOdbcConnectionString(cs));
        const bool integrated = !cs.Value(QStringLiteral("Integrated Security")).isEmpty() ||
                                cs.Value(QStringLiteral("Trusted_Connection"))
                                        .compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
        if (options.login.IsSet()) {
            db.setUserName(options.login.UserName);
            db.setPassword(options.login.Password);
        } else if (!integrated) {
            db.setUserName(cs.FirstValue({"User ID", "UID"}));
            db.setPassword(cs.FirstValue({"Password", "Pwd"}));
        }
        // A silent server would hang the connect without a login timeout.
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15;SQL_ATTR_CONNECTION_TIMEOUT=15"));
        TVhSessionPlace place;
        place.databaseName = cs.FirstValue({"Initial Catalog", "Database"}).trimmed().toUpper();
        return place;
    }

    void StartSession(TVhConnection& c, const TVhConnectionString&,
                      const TVhOpenOptions& options) const override {
        c.ExecNative(QStringLiteral("SET LOCK_TIMEOUT %1").arg(options.lockTimeoutMs));
    }

    // --- schema ---
    QString ColumnTypeSql(TVhColumnType type, int size) const override {
        switch (type) {
        case TVhColumnType::String:
            return QStringLiteral("VARCHAR(%1)").arg(size > 0 ? size : 255);
        case TVhColumnType::Memo:
            return QStringLiteral("VARCHAR(MAX)");
        case TVhColumnType::Integer:
            return QStringLiteral("INT");
        case TVhColumnType::SmallInt:
            return QStringLiteral("SMALLINT");
        case TVhColumnType::BigInt:
            return QStringLiteral("BIGINT");
        case TVhColumnType::Boolean:
            return QStringLiteral("BIT");
        case TVhColumnType::DateTime:
            return QStringLiteral("DATETIME");
        case TVhColumnType::Float:
            return QStringLiteral("FLOAT");
        case TVhColumnType::Blob:
            return QStringLiteral("VARBINARY(MAX)");
        }
        return QString();
    }

    QString AddColumnKeyword() const override { return QStringLiteral("ADD"); }
    // Only computed columns, which would change the table's columns, could
    // index an expression: no index there.
    bool IndexesExpressions() const override { return false; }
    // Its case-insensitive plain index serves prefix searches.
    bool NeedsPrefixSearchIndex() const override { return false; }
    // Unlike the other back ends, SQL Server counts NULLs as equal in a
    // unique index; the filter keeps the other back ends' meaning.
    QString UniqueIndexNullFilter(const QStringList& nullableColumns) const override {
        if (nullableColumns.isEmpty())
            return QString();
        return QStringLiteral(" WHERE ") + nullableColumns.join(QStringLiteral(" IS NOT NULL AND ")) +
               QStringLiteral(" IS NOT NULL");
    }

    // --- catalogue ---
    TVhNativeQuery TableExistsQuery(const QString&, const QString& table) const override {
        return {QStringLiteral("SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = ?"),
                {table}};
    }
    TVhNativeQuery ColumnExistsQuery(const QString&, const QString& table,
                                     const QString& column) const override {
        return {
            QStringLiteral(
                "SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = ? AND COLUMN_NAME = ?"),
            {table, column}};
    }
    TVhNativeQuery IndexExistsQuery(const QString&, const QString& index) const override {
        return {QStringLiteral("SELECT COUNT(*) FROM sys.indexes WHERE name = ?"), {index}};
    }
    TVhNativeQuery ColumnWidthQuery(const QString& table, const QString& column) const override {
        return {QStringLiteral("SELECT COLUMNPROPERTY(OBJECT_ID(?), ?, 'PRECISION') AS LENGTH"),
                {table, column}};
    }

    // --- result columns ---
    QString DriverTableName(TVhConnection&, const QString& database, const QString& table) const override {
        return database.isEmpty() ? table : database + QStringLiteral(".dbo.") + table;
    }

    // --- routines and locks ---
    bool RunsSuiteRoutines() const override { return true; }
    std::shared_ptr<IVhLockProvider> NewLockProvider(const TVhLockIdentity& identity) const override {
        return std::make_shared<TVhSqlServerLockProvider>(identity);
    }
    std::unique_ptr<IVhServerRoutines> NewServerRoutines() const override {
        return VhNewSuiteServerRoutines();
    }
};

} // namespace

const TVhDialect& VhSqlServerDialect() {
    static const TVhSqlServerDialect dialect;
    return dialect;
}
