#pragma once
// Record locks: the interface between the data sets and the lock of each back
// end.
//
// While a data set edits (or deletes) a record it holds an advisory lock on
// that record, keyed by (database, table, unique key): the connection's suite
// database, the table the data set updates and the record's UNIQUEKEY.  Every
// program of the suite honours these locks.  How a lock is taken depends on
// the back end; each back end has one lock provider for the whole process,
// chosen through VhLockProvider().  A lock belongs to the server session of
// the connection it was taken on and disappears with it.
//
// Each back end has its own provider (VhRecordLockProviders.h), installed by
// default: SQL Server keeps the suite's global temporary lock tables,
// PostgreSQL uses advisory locks and SQLite a shared lock file in the data
// folder.  Tests may install TVhNoLockProvider or one of their own.

#include "core/utErrors.h"
#include "db/VhDialect.h"

#include <QDateTime>
#include <QString>
#include <memory>

class TVhConnection;

// Another session holds the lock of a record.  The holder's details are empty
// when they could not be read.
class EVhDBLockError : public EDatabaseError {
public:
    EVhDBLockError(const QString& AMessage, const QString& ADatabaseName = QString(),
                   const QString& ATableName = QString(), const QString& AUniqueKey = QString(),
                   const QString& AComputerName = QString(), const QString& AUserName = QString(),
                   const QString& AProgramName = QString(), const QDateTime& ATimeLocked = QDateTime())
        : EDatabaseError(AMessage), FDatabaseName(ADatabaseName), FTableName(ATableName),
          FUniqueKey(AUniqueKey), FComputerName(AComputerName), FUserName(AUserName),
          FProgramName(AProgramName), FTimeLocked(ATimeLocked) {}

    const QString& DatabaseName() const { return FDatabaseName; }
    const QString& TableName() const { return FTableName; }
    const QString& UniqueKey() const { return FUniqueKey; }
    const QString& ComputerName() const { return FComputerName; }
    const QString& UserName() const { return FUserName; }
    const QString& ProgramName() const { return FProgramName; }
    const QDateTime& TimeLocked() const { return FTimeLocked; }
    bool IsExpected() const override { return true; }

private:
    QString FDatabaseName;
    QString FTableName;
    QString FUniqueKey;
    QString FComputerName;
    QString FUserName;
    QString FProgramName;
    QDateTime FTimeLocked;
};

// The short message of a refused lock.
inline QString VhLockRefusedMessage() {
    return QStringLiteral("The requested lock could not be granted.");
}

// Widths of the holder values in the lock tables; longer values are cut.
inline constexpr int VhLockDatabaseNameWidth = 30;
inline constexpr int VhLockTableNameWidth = 100;
inline constexpr int VhLockUniqueKeyWidth = 22;
inline constexpr int VhLockComputerNameWidth = 30;
inline constexpr int VhLockUserNameWidth = 30;
inline constexpr int VhLockProgramNameWidth = 30;

// Who takes locks in this process: the workstation's computer name, the
// operating-system account of the process's real user and the program's file
// name (without folder).
struct TVhLockIdentity {
    QString ComputerName;
    QString UserName;
    QString ProgramName;
};
// The identity of the running process.
TVhLockIdentity VhProcessLockIdentity();

// The row that tells who holds a lock.
struct TVhLockHolder {
    QString DatabaseName;
    QString TableName;
    QString UniqueKey;
    QString ComputerName;
    QString UserName;
    QString ProgramName;
    QDateTime TimeLocked;

    // The holder of a lock taken now (Clock().Now()) by `identity`, every
    // value cut to its width.
    static TVhLockHolder Make(const TVhLockIdentity& identity, const QString& databaseName,
                              const QString& tableName, const QString& uniqueKey);
    // The same values, each cut to its width.
    TVhLockHolder Cut() const;
};

// The message of a lock held by `holder`: the short message, a blank line,
// "The record is already being edited." and the holder's user, computer,
// program, lock time (short date-and-time format) and table, lines separated
// by CR LF.
QString VhLockHeldMessage(const TVhLockHolder& holder);
// The error for a refused lock: with the holder's details and the long
// message when the holder is known, else the short message without details.
EVhDBLockError VhLockRefusedError(const TVhLockHolder* holder);

// The name under which a record's lock is kept where the back end needs one
// name per record (PostgreSQL, SQLite): "<DATABASE>.<TABLE>.<unique key>".
// Database and table compare without regard to case on the server, so they
// are put in upper case; the unique key is kept exactly.
QString VhRecordLockName(const QString& databaseName, const QString& tableName, const QString& uniqueKey);

class IVhLockProvider {
public:
    virtual ~IVhLockProvider() = default;

    // Takes the lock of one record on `connection`'s session and returns the
    // lock's name (what Release needs).  Raises EVhDBLockError when another
    // session - or another data set on this connection - holds it, or the
    // error of the database when the lock cannot be recorded.
    virtual QString Take(TVhConnection& connection, const QString& databaseName, const QString& tableName,
                         const QString& uniqueKey) = 0;
    // Releases a lock taken by Take on the same connection.  Never raises.
    virtual void Release(TVhConnection& connection, const QString& lockName) noexcept = 0;
};

// The provider that takes no lock: Take returns "<database>.<table>.<key>"
// and records nothing; Release does nothing.
class TVhNoLockProvider : public IVhLockProvider {
public:
    QString Take(TVhConnection& connection, const QString& databaseName, const QString& tableName,
                 const QString& uniqueKey) override;
    void Release(TVhConnection& connection, const QString& lockName) noexcept override;
};

// The provider of a back end (never null; the back end's own provider until
// another is installed).
IVhLockProvider& VhLockProvider(TVhBackend backend);
// Installs the provider of a back end for the process and returns the
// previous one; nullptr installs the back end's own provider again.
std::shared_ptr<IVhLockProvider> SetVhLockProvider(TVhBackend backend,
                                                   std::shared_ptr<IVhLockProvider> provider);
