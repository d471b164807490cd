// Record locks on PostgreSQL: session-level advisory locks on a hash of the
// lock name, with a holder row per lock for the message.
#include "db/VhBackend.h"
#include "db/VhRecordLockProviders.h"

#include <QCryptographicHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>
#include <map>
#include <optional>

qint64 VhPostgresLockKey(const QString& lockName) {
    const QByteArray digest = QCryptographicHash::hash(lockName.toUtf8(), QCryptographicHash::Sha256);
    return qFromBigEndian<qint64>(digest.constData());
}

namespace {
const QString kLockTable = QStringLiteral("public.vh_record_locks");

const QString kCreateTable = QStringLiteral("CREATE TABLE IF NOT EXISTS public.vh_record_locks ("
                                            "lock_name TEXT NOT NULL, "
                                            "database_name VARCHAR(30), "
                                            "table_name VARCHAR(100), "
                                            "unique_key VARCHAR(22), "
                                            "computer_name VARCHAR(30), "
                                            "user_name VARCHAR(30), "
                                            "program_name VARCHAR(30), "
                                            "time_locked TIMESTAMP, "
                                            "backend_pid INTEGER NOT NULL)");
const QString kCreateIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS vh_record_locks_name ON public.vh_record_locks (lock_name)");

// Takes the lock in one round trip: tries the advisory lock and, when it is
// granted, replaces every holder row left for the name (stale once the
// advisory lock is ours; rows that another open transaction still holds are
// skipped, not waited for) by this session's; when it is refused, reads the
// holder row of the session that holds it.  The attempt is made once (a
// materialised CTE); the data-modifying CTEs run whether read or not.
// Parameters: key, name (stale rows), the nine holder values but the process
// id, then name, key >> 32 and key & 0xFFFFFFFF (holder).
const QString kTake = QStringLiteral(
    "WITH attempt AS MATERIALIZED (SELECT pg_try_advisory_lock(?) AS granted), "
    "stale AS (DELETE FROM public.vh_record_locks WHERE (SELECT granted FROM attempt) AND ctid IN "
    "(SELECT ctid FROM public.vh_record_locks WHERE lock_name = ? FOR UPDATE SKIP LOCKED)), "
    "mine AS (INSERT INTO public.vh_record_locks (lock_name, database_name, table_name, unique_key, "
    "computer_name, user_name, program_name, time_locked, backend_pid) SELECT ?, ?, ?, ?, ?, ?, ?, "
    "CAST(? AS TIMESTAMP), pg_backend_pid() FROM attempt WHERE granted RETURNING 1) "
    "SELECT a.granted, h.database_name, h.table_name, h.unique_key, h.computer_name, h.user_name, "
    "h.program_name, h.time_locked FROM attempt a LEFT JOIN LATERAL (SELECT r.* FROM "
    "public.vh_record_locks r WHERE NOT a.granted AND r.lock_name = ? AND EXISTS (SELECT 1 FROM pg_locks k "
    "WHERE k.locktype = 'advisory' AND k.granted AND k.pid = r.backend_pid AND k.objsubid = 1 AND "
    "CAST(k.classid AS BIGINT) = ? AND CAST(k.objid AS BIGINT) = ? AND k.database = (SELECT oid FROM "
    "pg_database WHERE datname = current_database())) ORDER BY r.time_locked DESC LIMIT 1) h ON TRUE");

const QString kRelease = QStringLiteral("WITH gone AS (DELETE FROM public.vh_record_locks WHERE lock_name = "
                                        "? AND backend_pid = pg_backend_pid()) "
                                        "SELECT pg_advisory_unlock(?)");

const QString kUnlock = QStringLiteral("SELECT pg_advisory_unlock(?)");

// The holder row of the session that holds the advisory lock now.
const QString kHolder = QStringLiteral(
    "SELECT r.database_name, r.table_name, r.unique_key, r.computer_name, r.user_name, r.program_name, "
    "r.time_locked FROM public.vh_record_locks r "
    "WHERE r.lock_name = ? AND EXISTS (SELECT 1 FROM pg_locks k WHERE k.locktype = 'advisory' AND k.granted "
    "AND k.pid = r.backend_pid AND k.objsubid = 1 AND CAST(k.classid AS BIGINT) = ? "
    "AND CAST(k.objid AS BIGINT) = ? "
    "AND k.database = (SELECT oid FROM pg_database WHERE datname = current_database())) "
    "ORDER BY r.time_locked DESC LIMIT 1");

[[noreturn]] void raise(const QSqlQuery& q) {
    throw EDatabaseError(q.lastError().text(), q.lastError().nativeErrorCode());
}
} // namespace

// What the provider knows of one connection's session.  The statements are
// prepared once per session.
struct TVhPostgresLockProvider::TSession {
    bool tableReady = false;
    QSet<QString> held;         // lock names this session holds
    QStringList pendingRelease; // releases that failed; tried again before the next lock work
    std::unique_ptr<QSqlQuery> take, release, unlock, holder;
};

struct TVhPostgresLockProvider::TSessions {
    std::map<QString, std::unique_ptr<TSession>> byConnection; // Qt connection name -> session
};

TVhPostgresLockProvider::TVhPostgresLockProvider(const TVhLockIdentity& identity)
    : FIdentity(identity), FSessions(std::make_unique<TSessions>()) {}

TVhPostgresLockProvider::~TVhPostgresLockProvider() = default;

TVhPostgresLockProvider::TSession& TVhPostgresLockProvider::Session(TVhConnection& connection) {
    auto& map = FSessions->byConnection;
    // Sessions of closed connections ended on the server with their locks.
    for (auto it = map.begin(); it != map.end();) {
        if (QSqlDatabase::contains(it->first))
            ++it;
        else
            it = map.erase(it);
    }
    const QString name = connection.Database().connectionName();
    std::unique_ptr<TSession>& s = map[name];
    if (!s)
        s = std::make_unique<TSession>();
    return *s;
}

namespace {
QSqlQuery& prepared(std::unique_ptr<QSqlQuery>& slot, TVhConnection& connection, const QString& sql) {
    if (!slot) {
        auto q = std::make_unique<QSqlQuery>(connection.Database());
        q->setForwardOnly(true);
        if (!q->prepare(sql))
            raise(*q);
        slot = std::move(q);
    }
    return *slot;
}

void exec(QSqlQuery& q, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        raise(q);
}

void ensureTable(TVhConnection& connection, bool& ready) {
    if (ready)
        return;
    auto exists = [&] {
        QSqlQuery q(connection.Database());
        if (!q.exec(QStringLiteral("SELECT to_regclass('public.vh_record_locks') IS NOT NULL")))
            raise(q);
        return q.next() && q.value(0).toBool();
    };
    if (!exists()) {
        QSqlQuery q(connection.Database());
        if (!q.exec(kCreateTable) || !q.exec(kCreateIndex)) {
            // Another session may have made it at the same moment.
            const QSqlError e = q.lastError();
            if (!exists())
                throw EDatabaseError(
                    QStringLiteral("Cannot create the record-lock table %1: %2").arg(kLockTable, e.text()),
                    e.nativeErrorCode());
        }
    }
    ready = true;
}

std::optional<TVhLockHolder> readHolder(TVhConnection& connection, std::unique_ptr<QSqlQuery>& slot,
                                        const QString& lockName) {
    try {
        const quint64 key = quint64(VhPostgresLockKey(lockName));
        QSqlQuery& q = prepared(slot, connection, kHolder);
        exec(q, {lockName, qint64(key >> 32), qint64(key & 0xFFFFFFFFu)});
        std::optional<TVhLockHolder> h;
        if (q.next()) {
            h.emplace();
            h->DatabaseName = q.value(0).toString();
            h->TableName = q.value(1).toString();
            h->UniqueKey = q.value(2).toString();
            h->ComputerName = q.value(3).toString();
            h->UserName = q.value(4).toString();
            h->ProgramName = q.value(5).toString();
            h->TimeLocked = q.value(6).toDateTime();
        }
        q.finish();
        return h;
    } catch (...) {
        return std::nullopt;
    }
}
} // namespace

void VhEnsurePostgresLockTable(TVhConnection& connection) {
    bool ready = false;
    ensureTable(connection, ready);
    QSqlQuery q(connection.Database());
    if (!q.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON public.vh_record_locks TO PUBLIC")))
        raise(q);
}

QString TVhPostgresLockProvider::Take(TVhConnection& connection, const QString& databaseName,
                                      const QString& tableName, const QString& uniqueKey) {
    const QString name = VhRecordLockName(databaseName, tableName, uniqueKey);
    TSession& s = Session(connection);
    for (const QString& pending : QStringList(s.pendingRelease))
        Release(connection, pending);
    // Advisory locks nest within a session: this session's own locks are
    // refused here, as another session's are by the server.
    if (s.held.contains(name)) {
        const std::optional<TVhLockHolder> holder = readHolder(connection, s.holder, name);
        throw VhLockRefusedError(holder ? &*holder : nullptr);
    }
    ensureTable(connection, s.tableReady);
    const quint64 key = quint64(VhPostgresLockKey(name));
    const TVhLockHolder h = TVhLockHolder::Make(FIdentity, databaseName, tableName, uniqueKey);
    // Held from here on as far as Release knows: a statement that fails may
    // have taken the advisory lock before it failed.
    s.held.insert(name);
    std::optional<TVhLockHolder> holder;
    bool granted = false;
    try {
        QSqlQuery& take = prepared(s.take, connection, kTake);
        exec(take, {qint64(key), name, name, h.DatabaseName, h.TableName, h.UniqueKey, h.ComputerName,
                    h.UserName, h.ProgramName, connection.Dialect().BindValue(h.TimeLocked), name,
                    qint64(key >> 32), qint64(key & 0xFFFFFFFFu)});
        if (take.next()) {
            granted = take.value(0).toBool();
            if (!granted && !take.isNull(1)) {
                holder.emplace();
                holder->DatabaseName = take.value(1).toString();
                holder->TableName = take.value(2).toString();
                holder->UniqueKey = take.value(3).toString();
                holder->ComputerName = take.value(4).toString();
                holder->UserName = take.value(5).toString();
                holder->ProgramName = take.value(6).toString();
                holder->TimeLocked = take.value(7).toDateTime();
            }
        }
        take.finish();
    } catch (...) {
        // The holder row is missing (the lock table may be gone): give the
        // advisory lock back and let the error continue.
        s.tableReady = false;
        s.take.reset();
        Release(connection, name);
        throw;
    }
    if (!granted) {
        s.held.remove(name);
        throw VhLockRefusedError(holder ? &*holder : nullptr);
    }
    return name;
}

void TVhPostgresLockProvider::Release(TVhConnection& connection, const QString& lockName) noexcept {
    try {
        TSession& s = Session(connection);
        if (!s.held.contains(lockName))
            return;
        const qint64 key = VhPostgresLockKey(lockName);
        try {
            QSqlQuery& release = prepared(s.release, connection, kRelease);
            exec(release, {lockName, key});
            release.finish();
        } catch (const EDatabaseError&) {
            // Without the holder table (or in a failed transaction) the
            // advisory lock is still given back when the server allows it.
            try {
                QSqlQuery& unlock = prepared(s.unlock, connection, kUnlock);
                exec(unlock, {key});
                unlock.finish();
            } catch (const EDatabaseError&) {
                if (!s.pendingRelease.contains(lockName))
                    s.pendingRelease << lockName;
                return;
            }
        }
        s.held.remove(lockName);
        s.pendingRelease.removeAll(lockName);
    } catch (...) {
    }
}
