// Record locks on SQLite: one lock file per data folder, shared by every
// connection and process that uses the folder's databases.
#include "db/VhBackend.h"
#include "db/VhRecordLockProviders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <cerrno>
#include <csignal>
#include <map>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>

QString VhSqliteLockFileName(const QString& dataFolder) {
    // The lock file sits in the data folder itself; for example "/data" gives
    // "/data/RecordLocks.sqlite".
    return QDir(dataFolder).filePath(QStringLiteral("RecordLocks.sqlite"));
}

namespace {

// --- processes ----------------------------------------------------------------

// The computer's own name (not the name a provider shows, which a caller may
// have chosen).
const QString& hostName() {
    // Read once per process; the zeroed buffer and the size minus one keep the text terminated
    // even when the name is truncated, and a failed call gives an empty name.
    static const QString name = [] {
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) != 0)
            return QString();
        return QString::fromLocal8Bit(host);
    }();
    return name;
}

struct TProcessInfo {
    // exists is set only when the stat file could be read and parsed.
    bool exists = false;
    bool gone = false; // a zombie: ended, not yet reaped
    QString start;     // boot id and start time; empty when unknown
};

QString bootId() {
    // The boot id is cached and joined with the start time, because /proc start times count from
    // boot and can repeat after a reboot.
    static const QString id = [] {
        QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed()) : QString();
    }();
    return id;
}

// What /proc tells of a process.  The start time tells a process from a later
// one that got the same id.
TProcessInfo processInfo(qint64 pid) {
    TProcessInfo info;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return info;
    const QByteArray stat = f.readAll();
    // "pid (comm) state ppid ... starttime(22) ..."; comm may hold blanks and parentheses.
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return info;
    // Skipping ") " makes fields[0] the state (stat field 3), so the start time, stat field 22,
    // sits at index 22 - 3 = 19.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    info.exists = true;
    if (!fields.isEmpty())
        info.gone = fields[0] == "Z" || fields[0] == "X";
    if (fields.size() > 19)
        info.start = bootId() + QLatin1Char('/') + QString::fromLatin1(fields[19]);
    return info;
}

const QString& ownProcessStart() {
    // Computed once; the value is compared with each row's ProcessStart to recognise this
    // process's own rows.
    static const QString start = processInfo(getpid()).start;
    return start;
}

// --- the lock file ------------------------------------------------------------

struct THolderRow {
    TVhLockHolder holder;
    // The real host name from hostName(), kept apart from the holder's ComputerName, which an
    // identity may set to anything.
    QString host;
    qint64 pid = 0;
    QString processStart;
    QString session;
};

QString columnText(sqlite3_stmt* st, int col) {
    // SQLite returns UTF-16 in native byte order; the byte count is halved to get code units, and
    // a NULL column gives an empty string.
    const auto* p = reinterpret_cast<const char16_t*>(sqlite3_column_text16(st, col));
    if (!p)
        return QString();
    return QString::fromUtf16(p, sqlite3_column_bytes16(st, col) / 2);
}

class TLockFile {
public:
    explicit TLockFile(const QString& path) : FPath(path) {
        const QByteArray file = QFile::encodeName(path);
        const int rc =
            sqlite3_open_v2(file.constData(), &FDb,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const QString msg =
                FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close_v2(FDb);
            FDb = nullptr;
            Fail(msg);
        }
        // Waits up to ten seconds when another process holds the file's write lock, instead of
        // failing at once.
        sqlite3_busy_timeout(FDb, 10000);
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        Exec("CREATE TABLE IF NOT EXISTS RecordLocks ("
             "LockName TEXT NOT NULL PRIMARY KEY, "
             "DatabaseName TEXT, TableName TEXT, UniqueKey TEXT, "
             "ComputerName TEXT, UserName TEXT, ProgramName TEXT, TimeLocked TEXT, "
             "HostName TEXT NOT NULL, ProcessId INTEGER NOT NULL, ProcessStart TEXT NOT NULL, "
             "Session TEXT NOT NULL)");
        // IMMEDIATE takes the write lock when the transaction begins, so the select, delete and
        // insert in Take cannot interleave with another writer.
        FBegin = Prepare("BEGIN IMMEDIATE");
        FCommit = Prepare("COMMIT");
        FRollback = Prepare("ROLLBACK");
        FSelect = Prepare(
            "SELECT DatabaseName, TableName, UniqueKey, ComputerName, UserName, ProgramName, "
            "TimeLocked, HostName, ProcessId, ProcessStart, Session FROM RecordLocks WHERE LockName = ?");
        FDelete = Prepare("DELETE FROM RecordLocks WHERE LockName = ?");
        FInsert =
            Prepare("INSERT INTO RecordLocks (LockName, DatabaseName, TableName, UniqueKey, ComputerName, "
                    "UserName, ProgramName, TimeLocked, HostName, ProcessId, ProcessStart, Session) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // The delete matches every identifying column, so a connection removes only a row it took
        // itself, never one that replaced its stale row.
        FRelease = Prepare("DELETE FROM RecordLocks WHERE LockName = ? AND Session = ? AND ProcessId = ? "
                           "AND ProcessStart = ? AND HostName = ?");
    }

    ~TLockFile() {
        // Each statement is finalized before the handle is closed; finalizing a null statement
        // does nothing.
        for (sqlite3_stmt* st : {FBegin, FCommit, FRollback, FSelect, FDelete, FInsert, FRelease})
            sqlite3_finalize(st);
        sqlite3_close_v2(FDb);
    }

    TLockFile(const TLockFile&) = delete;
    TLockFile& operator=(const TLockFile&) = delete;

    // The statements keep bindings and step state between calls, so every user of this file's
    // handle must hold this mutex.
    QMutex& Mutex() { return FMutex; }

    void Begin() { Step(FBegin); }
    void Commit() { Step(FCommit); }
    // Rolls back only while a transaction is open, so it may be called whether or not Begin
    // succeeded; the rollback's result is ignored.
    void Rollback() noexcept {
        if (!sqlite3_get_autocommit(FDb)) {
            sqlite3_reset(FRollback);
            sqlite3_step(FRollback);
            sqlite3_reset(FRollback);
        }
    }

    std::optional<THolderRow> Select(const QString& lockName) {
        Bind(FSelect, 1, lockName);
        const int rc = sqlite3_step(FSelect);
        std::optional<THolderRow> row;
        if (rc == SQLITE_ROW) {
            row.emplace();
            row->holder.DatabaseName = columnText(FSelect, 0);
            row->holder.TableName = columnText(FSelect, 1);
            row->holder.UniqueKey = columnText(FSelect, 2);
            row->holder.ComputerName = columnText(FSelect, 3);
            row->holder.UserName = columnText(FSelect, 4);
            row->holder.ProgramName = columnText(FSelect, 5);
            // TimeLocked is stored as ISO text with milliseconds, the same format Insert writes.
            row->holder.TimeLocked = QDateTime::fromString(columnText(FSelect, 6), Qt::ISODateWithMs);
            row->host = columnText(FSelect, 7);
            row->pid = sqlite3_column_int64(FSelect, 8);
            row->processStart = columnText(FSelect, 9);
            row->session = columnText(FSelect, 10);
        }
        // The statement is reset before any throw, so it is never left mid-step.
        sqlite3_reset(FSelect);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            Fail(Error());
        return row;
    }

    void Delete(const QString& lockName) {
        Bind(FDelete, 1, lockName);
        Step(FDelete);
    }

    // Inserts the row; false when a row of that name exists.
    bool Insert(const QString& lockName, const THolderRow& row) {
        Bind(FInsert, 1, lockName);
        Bind(FInsert, 2, row.holder.DatabaseName);
        Bind(FInsert, 3, row.holder.TableName);
        Bind(FInsert, 4, row.holder.UniqueKey);
        Bind(FInsert, 5, row.holder.ComputerName);
        Bind(FInsert, 6, row.holder.UserName);
        Bind(FInsert, 7, row.holder.ProgramName);
        Bind(FInsert, 8, row.holder.TimeLocked.toString(Qt::ISODateWithMs));
        Bind(FInsert, 9, row.host);
        sqlite3_bind_int64(FInsert, 10, row.pid);
        Bind(FInsert, 11, row.processStart);
        Bind(FInsert, 12, row.session);
        // The step result is saved and the statement reset and cleared before returning, so no
        // binding carries over to the next insert.
        const int rc = sqlite3_step(FInsert);
        sqlite3_reset(FInsert);
        sqlite3_clear_bindings(FInsert);
        // A constraint error is read as an existing row, which the LockName primary key forbids.
        if (rc == SQLITE_CONSTRAINT)
            return false;
        if (rc != SQLITE_DONE)
            Fail(Error());
        return true;
    }

    void Release(const QString& lockName, const QString& session, qint64 pid, const QString& processStart,
                 const QString& host) {
        Bind(FRelease, 1, lockName);
        Bind(FRelease, 2, session);
        sqlite3_bind_int64(FRelease, 3, pid);
        Bind(FRelease, 4, processStart);
        Bind(FRelease, 5, host);
        Step(FRelease);
    }

    [[noreturn]] void Fail(const QString& message) const {
        throw EDatabaseError(QStringLiteral("Cannot use the record-lock file %1: %2").arg(FPath, message));
    }

private:
    QString Error() const { return QString::fromUtf8(sqlite3_errmsg(FDb)); }

    void Exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(FDb, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = err ? QString::fromUtf8(err) : Error();
            sqlite3_free(err);
            Fail(msg);
        }
    }
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        // PERSISTENT tells SQLite the statement is kept and reused for the handle's whole life.
        if (sqlite3_prepare_v3(FDb, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
            Fail(Error());
        return st;
    }
    void Bind(sqlite3_stmt* st, int index, const QString& value) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the QString may be destroyed right after
        // binding.
        sqlite3_bind_text16(st, index, value.utf16(), int(value.size() * 2), SQLITE_TRANSIENT);
    }
    void Step(sqlite3_stmt* st) {
        // The reset and clear happen even on failure, before Fail throws, so the statement stays
        // usable.
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            Fail(Error());
    }

    QString FPath;
    sqlite3* FDb = nullptr;
    sqlite3_stmt* FBegin = nullptr;
    sqlite3_stmt* FCommit = nullptr;
    sqlite3_stmt* FRollback = nullptr;
    sqlite3_stmt* FSelect = nullptr;
    sqlite3_stmt* FDelete = nullptr;
    sqlite3_stmt* FInsert = nullptr;
    sqlite3_stmt* FRelease = nullptr;
    QMutex FMutex;
};

// The lock file of a connection's data folder, opened once per process.
TLockFile& lockFile(TVhConnection& connection) {
    // All three are shared by every thread and guarded by this mutex; handles are keyed by
    // lock-file path, so every database of one folder shares one handle.
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<TLockFile>> files; // lock file -> handle
    static QHash<QString, TLockFile*> byDatabase;               // database file -> handle
    const QString database = connection.Database().databaseName();
    QMutexLocker lock(&mutex);
    // The per-database cache skips resolving the path again on later calls.
    if (TLockFile* f = byDatabase.value(database))
        return *f;
    const QFileInfo db(database);
    // canonicalPath resolves links and dots, so "/data/./a.db" and "/data/a.db" share
    // "/data/RecordLocks.sqlite"; it is empty when the file does not exist, and then the absolute
    // path is used.
    QString folder = db.canonicalPath();
    if (folder.isEmpty())
        folder = db.absolutePath();
    const QString path = VhSqliteLockFileName(folder);
    // If the constructor throws, the slot stays null and the next call tries to open the file
    // again.
    std::unique_ptr<TLockFile>& f = files[path];
    if (!f)
        f = std::make_unique<TLockFile>(path);
    byDatabase.insert(database, f.get());
    return *f;
}

// The session of a connection: its Qt connection name, unique in the process.
QString sessionOf(TVhConnection& connection) {
    return connection.Database().connectionName();
}

bool sessionOpen(const QString& session) {
    // The name is checked first, and the handle is fetched with open set to false, so a closed
    // connection is never reopened by the check.
    return QSqlDatabase::contains(session) && QSqlDatabase::database(session, false).isOpen();
}

// A row is stale when the connection that took the lock is gone: its session
// closed (this process), its process ended or its id now names another
// process (this computer).  Rows of other computers are never stale here.
bool isStale(const THolderRow& row, const QString& host) {
    // Only processes of this computer can be probed, so rows of other hosts always keep their
    // lock.
    if (row.host != host)
        return false;
    if (row.pid == getpid() && row.processStart == ownProcessStart())
        return !sessionOpen(row.session);
    // Signal 0 only probes the process; ESRCH means no such process, while EPERM means it exists
    // under another user and falls through to the /proc checks.
    if (row.pid <= 0 || (kill(pid_t(row.pid), 0) != 0 && errno == ESRCH))
        return true;
    const TProcessInfo info = processInfo(row.pid);
    if (!info.exists)
        return false; // no /proc: the process is there, keep its lock
    // An unknown start time on either side keeps the lock rather than risk taking a live one.
    return info.gone ||
           (!info.start.isEmpty() && !row.processStart.isEmpty() && info.start != row.processStart);
}

} // namespace

TVhSqliteLockProvider::TVhSqliteLockProvider(const TVhLockIdentity& identity) : FIdentity(identity) {}

QString TVhSqliteLockProvider::Take(TVhConnection& connection, const QString& databaseName,
                                    const QString& tableName, const QString& uniqueKey) {
    // The lock name is the row key, so the same record locked through any connection maps to the
    // same row.
    const QString name = VhRecordLockName(databaseName, tableName, uniqueKey);
    THolderRow mine;
    mine.holder = TVhLockHolder::Make(FIdentity, databaseName, tableName, uniqueKey);
    mine.host = hostName();
    mine.pid = getpid();
    mine.processStart = ownProcessStart();
    mine.session = sessionOf(connection);

    TLockFile& file = lockFile(connection);
    // The mutex is held for the whole take, covering both the fast insert and the transaction,
    // because all of them share the file's statements.
    QMutexLocker lock(&file.Mutex());
    // A free record: the insert alone takes the lock.
    if (file.Insert(name, mine))
        return name;
    // Someone's row is there: in one transaction, look at it and replace it
    // when it is stale.
    std::optional<TVhLockHolder> refusedBy;
    try {
        file.Begin();
        // The row may be gone between the failed insert and BEGIN; then no select result comes
        // back and the insert below takes the lock at once.
        if (const std::optional<THolderRow> row = file.Select(name)) {
            if (!isStale(*row, mine.host))
                refusedBy = row->holder;
            else
                file.Delete(name);
        }
        // Inside the IMMEDIATE transaction the name was just found free or deleted, so an insert
        // failure here is reported as an error, not a refusal.
        if (!refusedBy && !file.Insert(name, mine))
            file.Fail(QStringLiteral("the lock row could not be written"));
        // A refusal wrote nothing, so the transaction is rolled back instead of committed.
        if (refusedBy)
            file.Rollback();
        else
            file.Commit();
    } catch (...) {
        // Ends any open transaction before rethrowing, so the shared handle is never left inside
        // one.
        file.Rollback();
        throw;
    }
    // The refusal is thrown only after the transaction has ended.
    if (refusedBy)
        throw VhLockRefusedError(&*refusedBy);
    return name;
}

// Deletes only the row matching this connection, process and host; any failure, including opening
// the lock file, is swallowed as noexcept requires.
void TVhSqliteLockProvider::Release(TVhConnection& connection, const QString& lockName) noexcept {
    try {
        TLockFile& file = lockFile(connection);
        QMutexLocker lock(&file.Mutex());
        file.Release(lockName, sessionOf(connection), getpid(), ownProcessStart(), hostName());
    } catch (...) {
    }
}
