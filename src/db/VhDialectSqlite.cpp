// The SQLite dialect: an embedded database file per suite database, the
// others attached by name; functions the program needs registered on every
// connection (VhSqliteFunctions.h); dates kept as text.

#include "core/utErrors.h"
#include "core/utSecrets.h"
#include "db/VhBackend.h"
#include "db/VhDialectBackends.h"
#include "db/VhRecordLockProviders.h"
#include "db/VhServerRoutines.h"
#include "db/VhSqliteFunctions.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <limits>
#include <sqlite3.h>

namespace {

// The file of a suite database in the data folder: <NAME>.db, else a .db
// file of that name in any letter case.
QString findDatabaseFile(const QString& folder, const QString& name) {
    const QString exact = QDir(folder).filePath(name + QStringLiteral(".db"));
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.db")}, QDir::Files);
    for (const QString& f : files)
        if (QFileInfo(f).completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(f);
    return QString();
}

sqlite3_stmt* sqliteStatement(const QSqlQuery& query) {
    if (!query.result())
        return nullptr;
    const QVariant h = query.result()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
        return *static_cast<sqlite3_stmt* const*>(h.constData());
    return nullptr;
}

QString utf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

class TVhSqliteDialect final : public TVhDialect {
public:
    TVhBackend Backend() const override { return TVhBackend::SQLite; }
    QString Name() const override { return QStringLiteral("SQLite"); }
    QString DriverName() const override { return QStringLiteral("QSQLITE"); }
    bool IsProvider(const QString& p) const override {
        return p == QLatin1String("SQLITE") || p == QLatin1String("SQLITE3");
    }

    // --- statements ---
    QString QuoteIdentifier(const QString& name) const override { return BracketIdentifier(name); }

    QVariant BindValue(const QVariant& v) const override {
        if (v.isNull())
            return TVhDialect::BindValue(v);
        switch (v.typeId()) {
        case QMetaType::QDate:
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
        case QMetaType::QDateTime:
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case QMetaType::QTime:
            return v.toTime().toString(QStringLiteral("HH:mm:ss"));
        default:
            return TVhDialect::BindValue(v);
        }
    }

    // --- sessions ---
    TVhSessionPlace Configure(QSqlDatabase& db, const TVhConnectionString& cs,
                              const TVhOpenOptions& options) const override {
        const QString file = cs.FirstValue({"Data Source", "Database"});
        if (file.isEmpty())
            throw EDatabaseError(
                QStringLiteral("The connection string names no database file (Data Source)."));
        const QFileInfo fi(file);
        // The message names the key, not its value: a value run together
        // with the next item (a ';' missing) would show that item too.
        if (!options.create && !fi.exists())
            throw EDatabaseError(
                QStringLiteral("Cannot connect: the database file that the connection string names "
                               "(Data Source) does not exist."));
        TVhSessionPlace place;
        place.dataFolder = fi.absolutePath();
        place.databaseName = cs.Value(QStringLiteral("Initial Catalog")).trimmed().toUpper();
        if (place.databaseName.isEmpty())
            place.databaseName = fi.completeBaseName().toUpper();
        db.setDatabaseName(fi.absoluteFilePath());
        // The busy time-out: how long a statement waits for another
        // connection's lock on the file (-1: indefinitely).
        const int busy = options.lockTimeoutMs < 0 ? std::numeric_limits<int>::max() : options.lockTimeoutMs;
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busy));
        return place;
    }

    void StartSession(TVhConnection& c, const TVhConnectionString&,
                      const TVhOpenOptions& options) const override {
        const QVariant h = c.Database().driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
            if (auto* handle = *static_cast<sqlite3* const*>(h.constData()))
                InstallSqliteFunctions(handle);
        }
        if (options.journal == TVhSqliteJournal::WriteAheadLog)
            c.ExecNative(QStringLiteral("PRAGMA journal_mode=WAL"));
        c.ExecNative(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }

    // <folder>/<NAME>.db, attached under its name.
    void AttachDatabase(TVhConnection& c, const QString& name) const override {
        const QString file = findDatabaseFile(c.DataFolder(), name);
        // The folder comes from the connection string's Data Source: masked
        // like every message that may carry a part of it.
        if (file.isEmpty())
            throw EDatabaseError(
                MaskSecrets(QStringLiteral("The database %1 is not available (no file %1.db in %2).")
                                .arg(name, c.DataFolder())));
        QSqlQuery q(c.Database());
        q.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + QuoteIdentifier(name));
        q.addBindValue(file);
        if (!q.exec())
            throw EDatabaseError(
                MaskSecrets(
                    QStringLiteral("Cannot attach the database %1: %2").arg(name, q.lastError().text())),
                q.lastError().nativeErrorCode());
    }

    QString BeginWriteSql() const override { return QStringLiteral("BEGIN IMMEDIATE"); }

    // --- schema ---
    QString ColumnTypeSql(TVhColumnType type, int size) const override {
        switch (type) {
        case TVhColumnType::String:
            return QStringLiteral("VARCHAR(%1)").arg(size > 0 ? size : 255);
        case TVhColumnType::Memo:
            return QStringLiteral("TEXT");
        case TVhColumnType::Integer:
        case TVhColumnType::Boolean:
            return QStringLiteral("INTEGER");
        case TVhColumnType::SmallInt:
            return QStringLiteral("SMALLINT");
        case TVhColumnType::BigInt:
            return QStringLiteral("BIGINT");
        case TVhColumnType::DateTime:
            // Dates are kept as 'yyyy-MM-dd HH:mm:ss' text.  A declared type
            // of DATETIME alone would give the column NUMERIC affinity, which
            // turns a text that looks like a number into one; the word TEXT in
            // the declared type gives TEXT affinity, so a value stays as bound.
            return QStringLiteral("DATETIME TEXT");
        case TVhColumnType::Float:
            return QStringLiteral("REAL");
        case TVhColumnType::Blob:
            return QStringLiteral("BLOB");
        }
        return QString();
    }

    // LIKE compares ASCII letters without regard to case.
    QString PrefixSearchOrder(bool) const override { return QStringLiteral(" COLLATE NOCASE"); }

    // --- catalogue ---
    TVhNativeQuery TableExistsQuery(const QString&, const QString& table) const override {
        return {QStringLiteral(
                    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"),
                {table}};
    }
    TVhNativeQuery ColumnExistsQuery(const QString&, const QString& table,
                                     const QString& column) const override {
        return {QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE lower(name) = lower(?)"),
                {table, column}};
    }
    TVhNativeQuery IndexExistsQuery(const QString&, const QString& index) const override {
        return {QStringLiteral(
                    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND lower(name) = lower(?)"),
                {index}};
    }
    // The declared type ("VARCHAR(15)") tells the width.
    TVhNativeQuery ColumnWidthQuery(const QString& table, const QString& column) const override {
        return {QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE lower(name) = lower(?)"),
                {table, column}};
    }
    QVariant ColumnWidthValue(const QVariant& value) const override {
        static const QRegularExpression width(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
        const QRegularExpressionMatch m = width.match(value.toString());
        return m.hasMatch() ? QVariant(m.captured(1).toInt()) : QVariant();
    }

    // --- result columns ---
    bool ReportsColumnOrigins() const override { return true; }

    bool ColumnOrigins(const QSqlQuery& query, const QString& ownDatabase,
                       QList<TVhColumnOrigin>& origins) const override {
        sqlite3_stmt* stmt = sqliteStatement(query);
        if (!stmt)
            return false;
        origins.clear();
        const int n = sqlite3_column_count(stmt);
        for (int i = 0; i < n; ++i) {
            TVhColumnOrigin o;
            o.table = utf8(sqlite3_column_table_name(stmt, i));
            o.column = utf8(sqlite3_column_origin_name(stmt, i));
            o.database = utf8(sqlite3_column_database_name(stmt, i)).toUpper();
            if (o.database == QLatin1String("MAIN"))
                o.database = ownDatabase;
            o.declaredType = utf8(sqlite3_column_decltype(stmt, i));
            origins << o;
        }
        return true;
    }

    QString DriverTableName(TVhConnection& c, const QString& database, const QString& table) const override {
        if (database.isEmpty() || database.toUpper() == c.DatabaseName())
            return table;
        try {
            c.EnsureDatabaseAvailable(database);
        } catch (const EDatabaseError&) {
            return QString();
        }
        return database.toUpper() + QLatin1Char('.') + table;
    }

    // --- prefix searches ---
    // An index on an expression (COLLATE NOCASE) serves "F LIKE 'abc%'" only
    // when F is a text column or the prefix does not read as a number.
    TVhPrefixRangeUse PrefixRangeUse() const override { return TVhPrefixRangeUse::IndexNeedsIt; }

    // --- plans of first-rows searches ---
    // The planner counts a walk along the index of the ORDER BY as reading
    // every row, so it sorts all matches of a frequent criterion instead.
    bool TakesIndexHints() const override { return true; }
    // sqlite_stat1 (ANALYZE): "rows rowsPerKey ..." per index.
    QHash<QString, TVhIndexStatistics> IndexStatistics(TVhConnection& c,
                                                       const QString& table) const override {
        QHash<QString, TVhIndexStatistics> out;
        QSqlQuery q(c.Database());
        q.setForwardOnly(true);
        const bool has =
            q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sqlite_stat1'")) &&
            q.next() && q.value(0).toInt() > 0;
        q.finish();
        if (!has ||
            !q.prepare(QStringLiteral("SELECT idx, stat FROM sqlite_stat1 WHERE tbl = ? COLLATE NOCASE "
                                      "AND idx IS NOT NULL")))
            return out;
        q.addBindValue(table);
        if (!q.exec())
            return out;
        while (q.next()) {
            const QStringList numbers = q.value(1).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (numbers.size() < 2)
                continue;
            TVhIndexStatistics st;
            st.rows = numbers[0].toLongLong();
            st.rowsPerKey = numbers[1].toDouble();
            if (st.rows > 0)
                out.insert(q.value(0).toString().toUpper(), st);
        }
        return out;
    }

    // --- routines and locks ---
    std::shared_ptr<IVhLockProvider> NewLockProvider(const TVhLockIdentity& identity) const override {
        return std::make_shared<TVhSqliteLockProvider>(identity);
    }
    std::unique_ptr<IVhServerRoutines> NewServerRoutines() const override {
        return VhNewLocalServerRoutines(Backend());
    }

protected:
    bool TranslatesTop() const override { return true; }
    bool RemovesTableHints() const override { return true; }
    bool TranslatesNames() const override { return true; }

    // SQLite would read an unknown "name" as a string; [name] is always a name.
    QString BracketIdentifier(const QString& name) const override {
        return TVhDialect::BracketIdentifier(name);
    }

    // Another suite database is an attached file of that name.
    QString ThreePartName(const QString& db, const QString& object, bool isFunction,
                          const QString& ownDatabase) const override {
        const QString obj = VhIsPlainIdentifier(object) ? object : BracketIdentifier(object);
        if (isFunction || db.toUpper() == ownDatabase.toUpper() || db.isEmpty())
            return obj;
        return BracketIdentifier(db.toUpper()) + QLatin1Char('.') + obj;
    }

    QString FunctionName(const QString& upperName) const override {
        if (upperName == QLatin1String("SUBSTRING"))
            return QStringLiteral("SUBSTR");
        return QString();
    }
    QString CurrentDateTimeSql() const override { return QStringLiteral("datetime('now','localtime')"); }
    QString NewGuidSql() const override { return QStringLiteral("lower(hex(randomblob(16)))"); }
    bool LeftRightAsSubstr() const override { return true; }
    QString StringPositionFunction() const override { return QStringLiteral("INSTR"); }
    bool DropsUnicodePrefix() const override { return true; }
    QString IndexHintSql(const QString& index) const override {
        return QStringLiteral("INDEXED BY ") + BracketIdentifier(index);
    }

    // NOCASE compares ASCII letters folded to lower case: so are the bounds.
    QString FoldPrefix(const QString& prefix) const override {
        QString folded = prefix;
        for (QChar& c : folded)
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
        return folded;
    }
    QString PrefixRangeCondition(const QString& field, const QString& lower,
                                 const QString& upper) const override {
        const QString nocase = QStringLiteral(" COLLATE NOCASE");
        return QStringLiteral(" AND ") + field + QStringLiteral(" >= ") + lower + nocase +
               QStringLiteral(" AND ") + field + QStringLiteral(" < ") + upper + nocase;
    }
};

} // namespace

const TVhDialect& VhSqliteDialect() {
    static const TVhSqliteDialect dialect;
    return dialect;
}
