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
// Until a back end's provider is installed, its provider takes no lock (every
// request succeeds).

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
        : EDatabaseError(AMessage), FDatabaseName(ADatabaseName), FTableName(ATableName), FUniqueKey(AUniqueKey),
          FComputerName(AComputerName), FUserName(AUserName), FProgramName(AProgramName),
          FTimeLocked(ATimeLocked) {}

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
inline QString VhLockRefusedMessage() { return QStringLiteral("The requested lock could not be granted."); }

class IVhLockProvider {
public:
    virtual ~IVhLockProvider() = default;

    // Takes the lock of one record on `connection`'s session and returns the
    // lock's name (what Release needs).  Raises EVhDBLockError when another
    // session holds it, or the error of the database when the lock cannot be
    // recorded.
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

// The provider of a back end (never null).
IVhLockProvider& VhLockProvider(TVhBackend backend);
// Installs the provider of a back end for the process and returns the
// previous one; nullptr installs the provider that takes no lock.
std::shared_ptr<IVhLockProvider> SetVhLockProvider(TVhBackend backend, std::shared_ptr<IVhLockProvider> provider);
