/*
 * Keeps at most one open TVhConnection for the program and opens it lazily through Open() or
 * Connection(). When both a program name and a config-info component are set, Open() reads the
 * connection string from that component again on every connect. Data sets register here, and
 * Close() and the destructor close every live one before the connection is released. A signal hook
 * on the config info's destroyed() clears the pointer, so later reads never reach a deleted
 * component. VhExecDirect is the shared path for statements that take no parameters.
 */
#include "db/VhSQLDatabase.h"

#include "core/utSecrets.h"
#include "db/VhBackend.h"
#include "db/VhConfigInfo.h"
#include "db/VhDataSet.h"
#include "db/VhMSAccess.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

// The statement is translated for the connection's dialect in the context of its current database,
// and then run with exec() without a prepare step.
QSqlQuery VhExecDirect(TVhConnection& connection, const QString& sql) {
    const TVhTranslatedSql t = connection.Dialect().Translate(sql, connection.DatabaseName());
    // Nothing here binds values, so a translation that found parameters is refused before it
    // reaches the server, e.g. "The statement has parameters: A, B".
    if (!t.paramNames.isEmpty())
        throw EDatabaseError(
            QStringLiteral("The statement has parameters: %1").arg(t.paramNames.join(QStringLiteral(", "))));
    // Each other database that the translated text refers to is made available on the connection
    // before the statement runs.
    for (const QString& database : t.databases)
        connection.EnsureDatabaseAvailable(database);
    QSqlQuery q(connection.Database());
    // The driver's error text passes through MaskSecrets before it goes into the exception, and
    // the native error code is kept.
    if (!q.exec(t.text))
        throw EDatabaseError(MaskSecrets(q.lastError().text()), q.lastError().nativeErrorCode());
    return q;
}

TVhSQLDatabase::TVhSQLDatabase(QObject* owner) : QObject(owner) {}

TVhSQLDatabase::~TVhSQLDatabase() {
    // Dropping the destroyed() hook first means a config info that dies later cannot call into
    // this object while it is being torn down.
    if (FConfigInfoDestroyed)
        disconnect(FConfigInfoDestroyed);
    // The data sets forget this connection; a lock they hold goes with the session.
    for (const QPointer<TVhCustomDataSet>& ds : std::as_const(FDataSets))
        if (ds && ds->Active()) {
            // A destructor must not throw, so a data set that fails to close is skipped and the
            // others are still closed.
            try {
                ds->Close();
            } catch (const std::exception&) {
            }
        }
    // The connection is released only after the data sets are closed, because they may still use
    // it while closing.
    FConnection.reset();
}

void TVhSQLDatabase::SetProgramName(const QString& name) {
    const QString old = FProgramName;
    FProgramName = name;
    // Changing from empty to empty keeps a string set by SetConnectString. Without a config info,
    // ApplyConnectString leaves the current string unchanged.
    if (!name.isEmpty()) {
        ApplyConnectString();
    } else if (!old.isEmpty()) {
        FConnectString.clear();
        FLoginPrompt = false;
    }
}

void TVhSQLDatabase::SetVhConfigInfo(TVhCustomConfigInfo* info) {
    // Setting the same component again returns early, so the destroyed() hook is never connected
    // twice.
    if (info == FVhConfigInfo)
        return;
    if (FConfigInfoDestroyed)
        disconnect(FConfigInfoDestroyed);
    FConfigInfoDestroyed = {};
    FVhConfigInfo = info;
    if (info) {
        // Because `this` is the context object, Qt drops this lambda when the database object is
        // destroyed.
        FConfigInfoDestroyed = connect(info, &QObject::destroyed, this, [this] { ConfigInfoDestroyed(); });
        if (!FProgramName.isEmpty())
            ApplyConnectString();
    } else if (!FProgramName.isEmpty()) {
        FConnectString.clear();
        FLoginPrompt = false;
    }
}

void TVhSQLDatabase::ConfigInfoDestroyed() {
    FVhConfigInfo = nullptr;
    FConfigInfoDestroyed = {};
    if (!FProgramName.isEmpty()) {
        FConnectString.clear();
        FLoginPrompt = false;
    }
}

void TVhSQLDatabase::ApplyConnectString() {
    // Without a config info, FConnectString stays as SetConnectString left it, so tools and tests
    // keep their own string.
    if (!FVhConfigInfo)
        return;
    FConnectString = FVhConfigInfo->GetConnectString(FProgramName);
    FLoginPrompt = false;
}

QString TVhSQLDatabase::HelpFilePath() const {
    return FVhConfigInfo ? FVhConfigInfo->GetHelpPath(FProgramName) : QString();
}

QString TVhSQLDatabase::LogFilePath() const {
    return FVhConfigInfo ? FVhConfigInfo->GetLogPath(FProgramName) : QString();
}

void TVhSQLDatabase::Open() {
    // Returning early when already open keeps BeforeConnect and AfterConnect from firing twice for
    // one session.
    if (FConnection)
        return;
    if (BeforeConnect)
        BeforeConnect(*this);
    // BeforeConnect runs before the string is read again, so a handler can still change
    // ProgramName, VhConfigInfo or the connection string.
    ApplyConnectString();
    // A string of only whitespace counts as missing. The message names the program, or else the
    // object name, or else the class name.
    if (FConnectString.trimmed().isEmpty()) {
        if (!FProgramName.isEmpty())
            throw EDatabaseError(QStringLiteral("No connection string for program '%1'.").arg(FProgramName));
        throw EDatabaseError(
            QStringLiteral("%1: No connection string.")
                .arg(objectName().isEmpty() ? QStringLiteral("TVhSQLDatabase") : objectName()));
    }
    TVhOpenOptions options;
    options.lockTimeoutMs = EffectiveLockTimeout();
    // A login the configuration supplies goes with the strings it gives.
    const bool fromConfig = FVhConfigInfo && !FProgramName.isEmpty();
    if (fromConfig) {
        options.login = FVhConfigInfo->LoginCredentials();
        options.source = QStringLiteral("program '%1' of the connection registry").arg(FProgramName);
    }
    FConnection = TVhConnection::Open(FConnectString, options);
    // If TVhConnection::Open throws, FConnection stays null and the count is not raised.
    ++FConnectCount;
    if (AfterConnect)
        AfterConnect(*this);
}

int TVhSQLDatabase::EffectiveLockTimeout() const {
    // Example: 5000 returns 5000. For -1 with a config info and a program name, the config's
    // LockTimeout is returned. For -1 without them, -1 is returned.
    if (FOptions.DefaultLockTimeout >= 0)
        return FOptions.DefaultLockTimeout;
    if (FVhConfigInfo && !FProgramName.isEmpty())
        return FVhConfigInfo->LockTimeout();
    return FOptions.DefaultLockTimeout;
}

void TVhSQLDatabase::Close() {
    if (!FConnection)
        return;
    if (BeforeDisconnect)
        BeforeDisconnect(*this);
    // The loop runs over a copy, so a change to FDataSets while a data set closes cannot disturb
    // the iteration.
    const QList<QPointer<TVhCustomDataSet>> sets = FDataSets;
    for (const QPointer<TVhCustomDataSet>& ds : sets)
        if (ds && ds->Active())
            ds->Close();
    FConnection.reset();
    if (AfterDisconnect)
        AfterDisconnect(*this);
}

void TVhSQLDatabase::SetConnected(bool connected) {
    if (connected)
        Open();
    else
        Close();
}

QString TVhSQLDatabase::DatabaseName() const {
    // While the connection is open, its own name is used. Otherwise the name comes from the
    // string: Initial Catalog first, then for SQLite the base name of the file. Example: Data
    // Source "C:/data/fi.old.db" gives "FI.OLD".
    if (FConnection)
        return FConnection->DatabaseName();
    const TVhConnectionString cs(FConnectString);
    QString name = cs.Value(QStringLiteral("Initial Catalog")).trimmed();
    if (name.isEmpty()) {
        const QString provider = cs.Value(QStringLiteral("Provider")).trimmed().toUpper();
        if (provider.startsWith(QLatin1String("SQLITE")))
            name = QFileInfo(cs.FirstValue({"Data Source", "Database"})).completeBaseName();
        else
            name = cs.Value(QStringLiteral("Database")).trimmed();
    }
    return name.toUpper();
}

void TVhSQLDatabase::ExecSQL(const QString& sql) {
    // A failure to open is raised before the try block, so only errors from running the statement
    // get the name prefix.
    TVhConnection& c = Connection();
    try {
        VhExecDirect(c, sql);
    } catch (const EDatabaseError& e) {
        const QString name = objectName().isEmpty() ? QStringLiteral("TVhSQLDatabase") : objectName();
        // Example: an object named "Main" turns the message "x" into "Main: x", and the native
        // code is kept.
        throw EDatabaseError(name + QStringLiteral(": ") + e.Message(), e.NativeCode());
    }
}

TVhMSQuery* TVhSQLDatabase::CreateDataSet(QObject* owner) {
    // The caller's owner controls the query's lifetime. SetConnection ties the query to this
    // database.
    auto* q = new TVhMSQuery(owner);
    q->SetConnection(this);
    return q;
}

TVhConnection& TVhSQLDatabase::Connection() {
    // Open() returns at once when already connected. It throws when no connection can be made, so
    // the dereference below only happens with an open connection.
    Open();
    return *FConnection;
}

void TVhSQLDatabase::RegisterDataSet(TVhCustomDataSet* dataSet) {
    // A data set that is already listed is not added a second time.
    for (const QPointer<TVhCustomDataSet>& ds : std::as_const(FDataSets))
        if (ds == dataSet)
            return;
    // Each registration also drops the null entries left by destroyed data sets, so the list does
    // not keep growing.
    FDataSets.removeAll(nullptr);
    FDataSets << dataSet;
}

void TVhSQLDatabase::UnregisterDataSet(TVhCustomDataSet* dataSet) {
    // Every entry for the data set is removed, and so is every null entry.
    FDataSets.removeAll(dataSet);
    FDataSets.removeAll(nullptr);
}
