#pragma once
// The record-lock providers of the three back ends (see VhRecordLock.h for
// the contract).  Each one is installed as its back end's provider by
// default; a test may make one with another identity (computer, user and
// program name) and install it with SetVhLockProvider.
//
// SQL Server - the suite's own locks, honoured by every program of the suite:
//   a global temporary table per locked record,
//     [tempdb].[dbo].[##LOCK-<database>.<table>.<unique key>]
//   (every ']' inside the bracketed name doubled).  Creating it takes the
//   lock - the server refuses a second table of that name - and its one row
//   names the holder.  Dropping it releases the lock; the server drops it when
//   the session ends.
//
// PostgreSQL - a session-level advisory lock (pg_try_advisory_lock) on a
//   64-bit hash of the lock name (VhRecordLockName), and a holder row in the
//   table public.vh_record_locks, created on first use, for the message.  The
//   server gives the advisory lock up when the session ends; a holder row
//   whose session no longer holds the advisory lock is stale and is removed
//   by the next session that takes the lock.  Taking is one statement (one
//   round trip: the advisory lock, the stale rows and the holder row, or the
//   holder's details when refused), and so is releasing; both are prepared
//   once per session.
//
// SQLite - one lock file for all the suite's databases of a data folder,
//   RecordLocks.sqlite beside the database files, with one row per locked
//   record (the lock name is its key).  A row also records the computer, the
//   process (id and start time) and the connection (its session id) that took
//   the lock.  A row whose connection is closed (this process), whose process
//   is gone (this computer) or whose process id now belongs to another
//   process is stale and is replaced in the same transaction that finds it.
//   The lock file is written through its own handle, outside any transaction
//   of the data connection, so a lock is visible to everybody at once.
//
// On every back end the lock belongs to one connection: a second connection of
// the same process, and a second data set on the same connection, are refused
// like another program.

#include "db/VhRecordLock.h"

#include <QString>
#include <QVariantList>
#include <memory>

// A new provider of a back end's own kind for `identity`.
std::shared_ptr<IVhLockProvider> VhNewLockProvider(TVhBackend backend,
                                                   const TVhLockIdentity& identity = VhProcessLockIdentity());

// --- SQL Server ---------------------------------------------------------------

// "[tempdb].[dbo].[##LOCK-" + database + "." + table + "." + unique key + "]",
// values as they are (the whole unique key), every ']' among them doubled.
QString VhSqlServerLockTableName(const QString& databaseName, const QString& tableName,
                                 const QString& uniqueKey);
// The statements on a lock table, as the suite writes them.  The INSERT takes
// the holder row as seven positional parameters (VhSqlServerLockInsertValues).
QString VhSqlServerLockCreateSql(const QString& lockTableName);
QString VhSqlServerLockInsertSql(const QString& lockTableName);
QString VhSqlServerLockSelectSql(const QString& lockTableName);
QString VhSqlServerLockDropSql(const QString& lockTableName);
// The parameters of the INSERT in column order: six strings cut to their
// widths and the lock time as a date-time value.
QVariantList VhSqlServerLockInsertValues(const TVhLockHolder& holder);

class TVhSqlServerLockProvider : public IVhLockProvider {
public:
    explicit TVhSqlServerLockProvider(const TVhLockIdentity& identity = VhProcessLockIdentity());
    QString Take(TVhConnection& connection, const QString& databaseName, const QString& tableName,
                 const QString& uniqueKey) override;
    void Release(TVhConnection& connection, const QString& lockName) noexcept override;

private:
    TVhLockIdentity FIdentity;
};

// --- PostgreSQL ---------------------------------------------------------------

// The advisory-lock key of a lock name: the first eight bytes of the SHA-256
// of its UTF-8 text, read as a big-endian signed 64-bit number.
qint64 VhPostgresLockKey(const QString& lockName);
// Creates the PostgreSQL holder table (public.vh_record_locks) when it is
// missing and lets every database user read and write it.  Workspace creation
// calls it, since ordinary users may not create tables in the public schema.
void VhEnsurePostgresLockTable(TVhConnection& connection);

class TVhPostgresLockProvider : public IVhLockProvider {
public:
    explicit TVhPostgresLockProvider(const TVhLockIdentity& identity = VhProcessLockIdentity());
    ~TVhPostgresLockProvider() override;
    QString Take(TVhConnection& connection, const QString& databaseName, const QString& tableName,
                 const QString& uniqueKey) override;
    void Release(TVhConnection& connection, const QString& lockName) noexcept override;

private:
    struct TSession;
    TSession& Session(TVhConnection& connection);
    TVhLockIdentity FIdentity;
    struct TSessions;
    std::unique_ptr<TSessions> FSessions;
};

// --- SQLite -------------------------------------------------------------------

// The lock file of a data folder.
QString VhSqliteLockFileName(const QString& dataFolder);

class TVhSqliteLockProvider : public IVhLockProvider {
public:
    explicit TVhSqliteLockProvider(const TVhLockIdentity& identity = VhProcessLockIdentity());
    QString Take(TVhConnection& connection, const QString& databaseName, const QString& tableName,
                 const QString& uniqueKey) override;
    void Release(TVhConnection& connection, const QString& lockName) noexcept override;

private:
    TVhLockIdentity FIdentity;
};
