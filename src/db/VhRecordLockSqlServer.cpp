// Record locks on SQL Server: the suite's global temporary lock tables.
#include "db/VhBackend.h"
#include "db/VhRecordLockProviders.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <optional>

// Builds the lock table name; for example database "Sales", table "Orders" and key "A]1" give
// [tempdb].[dbo].[##LOCK-Sales.Orders.A]]1].
QString VhSqlServerLockTableName(const QString& databaseName, const QString& tableName,
                                 const QString& uniqueKey) {
    QString inner = QStringLiteral("##LOCK-") + databaseName + QLatin1Char('.') + tableName +
                    QLatin1Char('.') + uniqueKey;
    // The doubling runs on the inner text alone, before the outer brackets are added, so the
    // closing ']' appended next stays single.
    inner.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QStringLiteral("[tempdb].[dbo].[") + inner + QLatin1Char(']');
}

QString VhSqlServerLockCreateSql(const QString& lockTableName) {
    // Running this statement is what takes the lock: a second CREATE of the same global temporary
    // name fails, and Take treats that failure as a refusal.
    return QStringLiteral("CREATE TABLE ") + lockTableName + QLatin1Char('(') +
           QStringLiteral("  DatabaseName VARCHAR(%1),").arg(VhLockDatabaseNameWidth) +
           QStringLiteral("  TableName    VARCHAR(%1),").arg(VhLockTableNameWidth) +
           QStringLiteral("  UniqueKey    VARCHAR(%1),").arg(VhLockUniqueKeyWidth) +
           QStringLiteral("  ComputerName VARCHAR(%1),").arg(VhLockComputerNameWidth) +
           QStringLiteral("  UserName     VARCHAR(%1),").arg(VhLockUserNameWidth) +
           QStringLiteral("  ProgramName  VARCHAR(%1),").arg(VhLockProgramNameWidth) +
           QStringLiteral("  TimeLocked   DateTime") + QLatin1Char(')');
}

QString VhSqlServerLockInsertSql(const QString& lockTableName) {
    return QStringLiteral("INSERT INTO ") + lockTableName +
           QStringLiteral("  (DatabaseName, TableName, UniqueKey, ComputerName, ") +
           QStringLiteral("UserName, ProgramName, TimeLocked) ") + QStringLiteral("VALUES ") +
           QStringLiteral("  (?, ?, ?, ?, ?, ?, ?)");
}

QString VhSqlServerLockSelectSql(const QString& lockTableName) {
    return QStringLiteral("SELECT * FROM ") + lockTableName;
}

QString VhSqlServerLockDropSql(const QString& lockTableName) {
    return QStringLiteral("DROP TABLE ") + lockTableName;
}

// Cut works on a copy, so the caller's holder keeps its full values; the list order must match the
// column list in VhSqlServerLockInsertSql.
QVariantList VhSqlServerLockInsertValues(const TVhLockHolder& holder) {
    const TVhLockHolder h = holder.Cut();
    return {h.DatabaseName, h.TableName,   h.UniqueKey, h.ComputerName,
            h.UserName,     h.ProgramName, h.TimeLocked};
}

namespace {
// Looks the column up by name because the SELECT is "SELECT *"; a missing column gives an empty
// string, and trimming strips padding from the stored text.
QString text(const QSqlRecord& r, const char* name) {
    const int i = r.indexOf(QLatin1String(name));
    return i < 0 ? QString() : r.value(i).toString().trimmed();
}

// The holder of a lock table, or nothing when it cannot be read.
std::optional<TVhLockHolder> readHolder(TVhConnection& connection, const QString& lockTableName) {
    // A failed SELECT, an empty table or any exception all give nullopt, so the caller can still
    // report a refusal, only without the holder's details.
    try {
        QSqlQuery q(connection.Database());
        q.setForwardOnly(true);
        if (!q.exec(VhSqlServerLockSelectSql(lockTableName)) || !q.next())
            return std::nullopt;
        const QSqlRecord r = q.record();
        TVhLockHolder h;
        h.DatabaseName = text(r, "DatabaseName");
        h.TableName = text(r, "TableName");
        h.UniqueKey = text(r, "UniqueKey");
        h.ComputerName = text(r, "ComputerName");
        h.UserName = text(r, "UserName");
        h.ProgramName = text(r, "ProgramName");
        const int t = r.indexOf(QStringLiteral("TimeLocked"));
        if (t >= 0)
            h.TimeLocked = r.value(t).toDateTime();
        return h;
    } catch (...) {
        return std::nullopt;
    }
}
} // namespace

TVhSqlServerLockProvider::TVhSqlServerLockProvider(const TVhLockIdentity& identity) : FIdentity(identity) {}

// Works in two steps: the CREATE takes the lock, then the INSERT writes the one holder row that
// other programs read when they are refused.
QString TVhSqlServerLockProvider::Take(TVhConnection& connection, const QString& databaseName,
                                       const QString& tableName, const QString& uniqueKey) {
    const QString name = VhSqlServerLockTableName(databaseName, tableName, uniqueKey);
    {
        QSqlQuery create(connection.Database());
        // The create query lives in its own block, so it is destroyed before the insert query is
        // made.
        if (!create.exec(VhSqlServerLockCreateSql(name))) {
            // Whatever the reason, the lock is not ours; the table is left alone.
            const std::optional<TVhLockHolder> holder = readHolder(connection, name);
            // A null holder pointer means the refusal carries no holder details.
            throw VhLockRefusedError(holder ? &*holder : nullptr);
        }
    }
    QSqlQuery insert(connection.Database());
    bool ok = insert.prepare(VhSqlServerLockInsertSql(name));
    if (ok) {
        for (const QVariant& v :
             VhSqlServerLockInsertValues(TVhLockHolder::Make(FIdentity, databaseName, tableName, uniqueKey)))
            insert.addBindValue(v);
        ok = insert.exec();
    }
    // When the holder row cannot be prepared or written, the table is dropped again so no lock
    // stays without a holder; the insert's error text and native code are kept and rethrown as
    // EDatabaseError.
    if (!ok) {
        const QSqlError e = insert.lastError();
        Release(connection, name);
        throw EDatabaseError(e.text(), e.nativeErrorCode());
    }
    return name;
}

// The exec result is ignored and every exception is swallowed, as noexcept requires; dropping a
// table that is already gone just fails quietly.
void TVhSqlServerLockProvider::Release(TVhConnection& connection, const QString& lockName) noexcept {
    try {
        QSqlQuery drop(connection.Database());
        drop.exec(VhSqlServerLockDropSql(lockName));
    } catch (...) {
    }
}
