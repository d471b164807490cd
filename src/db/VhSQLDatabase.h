#pragma once
// The program's database connection.
//
// A TVhSQLDatabase never keeps a connection string of its own making: it asks
// its configuration-info component (VhConfigInfo) for the string registered
// under its ProgramName, when ProgramName is set, when VhConfigInfo is set,
// and each time it connects - so a changed registry entry takes effect at the
// next connect.  Without a VhConfigInfo the string set by SetConnectString is
// used (tests and tools).
//
// The connection opens on first use (a data set that opens, ExecSQL) and owns
// one TVhConnection while it is open.  Closing it closes the data sets that
// use it.

#include "core/utErrors.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QSqlQuery;
class TVhConnection;
class TVhCustomConfigInfo;
class TVhCustomDataSet;
class TVhMSQuery;

// Runs a statement without parameters unprepared (so that it may be DDL on
// every back end): translated for the back end, other suite databases made
// reachable.  Raises EDatabaseError with the database's message.
QSqlQuery VhExecDirect(TVhConnection& connection, const QString& sql);

struct TVhSQLDatabaseOptions {
    // The provider as it was given ("SQLOLEDB.1", or the name of a provider
    // value); kept as text and given back in the same form.
    QString Provider;
    // The server's lock wait for this session in milliseconds; applies from
    // the next connect.  -1 (the default): a connection that takes its
    // string from a configuration waits as long as the configuration says
    // (TVarnholtIni::LockTimeout: [DataProvider] LockTimeout, else
    // kVhDefaultLockTimeoutMs, 10 seconds), so no wait of the program is
    // unbounded unless that setting asks for it; one without a
    // configuration (tools, tests) waits indefinitely.
    int DefaultLockTimeout = -1;
    // Kept for stored definitions; no effect.
    bool KeepDesignConnected = false;
};

class TVhSQLDatabase : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString VhVersion READ VhVersion)
    Q_PROPERTY(QString ProgramName READ ProgramName WRITE SetProgramName)
    Q_PROPERTY(bool LoginPrompt READ LoginPrompt WRITE SetLoginPrompt)
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)

public:
    explicit TVhSQLDatabase(QObject* owner = nullptr);
    ~TVhSQLDatabase() override;

    QString VhVersion() const { return QStringLiteral("2.1"); }

    QString ProgramName() const { return FProgramName; }
    // A non-empty name reads the connection string from VhConfigInfo (when
    // set); setting an empty name in place of a non-empty one clears the
    // connection string.  Errors reading the registry propagate.
    void SetProgramName(const QString& name);

    TVhCustomConfigInfo* VhConfigInfo() const { return FVhConfigInfo; }
    // Not owned.  Setting it reads the connection string when ProgramName is
    // set; clearing it (or destroying the component) while ProgramName is set
    // clears the connection string.
    void SetVhConfigInfo(TVhCustomConfigInfo* info);

    TVhSQLDatabaseOptions& Options() { return FOptions; }
    const TVhSQLDatabaseOptions& Options() const { return FOptions; }

    // Registry values for ProgramName; empty without VhConfigInfo.
    QString HelpFilePath() const;
    QString LogFilePath() const;

    // The connection string (may hold a password: never show it).
    QString ConnectString() const { return FConnectString; }
    void SetConnectString(const QString& connectString) { FConnectString = connectString; }
    bool LoginPrompt() const { return FLoginPrompt; }
    void SetLoginPrompt(bool prompt) { FLoginPrompt = prompt; }

    // Connects: reads the connection string again (see above) and opens it.
    // Raises EDatabaseError - "No connection string for program 'X'." when the
    // registry has none - with a message that never holds a password and
    // names the registry program the string came from.
    void Open();
    // The lock wait the next connect uses (Options().DefaultLockTimeout as
    // described there), in milliseconds; -1 waits indefinitely.
    int EffectiveLockTimeout() const;
    void Close();
    bool Connected() const { return FConnection != nullptr; }
    void SetConnected(bool connected);

    // The suite database of the connection, upper case ("FI"); from the
    // connection string while not connected.
    QString DatabaseName() const;

    // Runs a statement that returns no rows, without parameters (opens the
    // connection when needed).  Errors start with the connection's name.
    void ExecSQL(const QString& sql);
    // A new query on this connection, owned by `owner`.
    TVhMSQuery* CreateDataSet(QObject* owner);

    // The open connection (opens it when needed).
    TVhConnection& Connection();
    // The open connection, or nullptr.
    TVhConnection* RawConnection() const { return FConnection.get(); }
    // Counts the connects, so a data set can tell a new session from the old one.
    quint64 ConnectCount() const { return FConnectCount; }

    // Events around connecting and disconnecting.
    std::function<void(TVhSQLDatabase&)> BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

    // Data sets register themselves while they use the connection.
    void RegisterDataSet(TVhCustomDataSet* dataSet);
    void UnregisterDataSet(TVhCustomDataSet* dataSet);

private:
    void ApplyConnectString();
    void ConfigInfoDestroyed();

    QString FProgramName;
    TVhCustomConfigInfo* FVhConfigInfo = nullptr; // cleared when it is destroyed
    QMetaObject::Connection FConfigInfoDestroyed;
    TVhSQLDatabaseOptions FOptions;
    QString FConnectString;
    bool FLoginPrompt = false;
    std::unique_ptr<TVhConnection> FConnection;
    quint64 FConnectCount = 0;
    QList<QPointer<TVhCustomDataSet>> FDataSets;
};
