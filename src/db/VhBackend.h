#pragma once
// Back ends and raw connections.
//
// A connection string keeps the name=value;... form.  Its Provider chooses the
// back end:
//   Provider=SQLite;Data Source=/path/FI.db
//   Provider=PostgreSQL;Host=h;Port=5432;Database=rms;User ID=u;Password=p;Initial Catalog=FI
//   Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=FI;User ID=u;Password=p   (or Integrated
//   Security=SSPI)
//
// Each suite database (FI, CFG, EMPMAST, MNI, ...) is one SQLite file named
// <NAME>.db in one data folder, one schema of one PostgreSQL database, or one
// SQL Server database.  Statements are written once, in the SQL Server form,
// and translated by the back end's dialect (VhDialect.h).

#include "config/VhLoginCredentials.h"
#include "core/utErrors.h"
#include "db/VhDialect.h"

#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <memory>

// The name=value items of a connection string, in order.  Names compare
// without regard to case.  Splitting follows the configuration overlay rules:
// items are separated by ';', the name is the text before the first '='.
class TVhConnectionString {
public:
    explicit TVhConnectionString(const QString& text = QString());
    QString Value(const QString& name) const; // empty when absent
    bool Has(const QString& name) const;
    // The first of several names that is present ("Data Source", "Server").
    QString FirstValue(std::initializer_list<const char*> names) const;
    const QList<QPair<QString, QString>>& Items() const { return FItems; }

    // The text with every secret replaced by "***": MaskSecrets
    // (core/utSecrets.h), the program's one masking routine.
    static QString Masked(const QString& text);

private:
    QList<QPair<QString, QString>> FItems;
};

// The back end a connection string names.  Raises EDatabaseError for an empty
// string, a string without Provider, or an unknown provider.  The messages
// never quote the string's values; an unknown provider is named only when it
// is a plain name (letters, digits, '.', '_', '-').
TVhBackend BackendFromConnectionString(const QString& connStr);

// True when an error is the back end's "a lock wait ran out": SQLite's
// "database is locked" (busy), PostgreSQL's lock_timeout (55P03), SQL
// Server's lock request time-out (1222).
bool IsLockWaitTimeout(TVhBackend backend, const EDatabaseError& error);

// The ODBC connection string (FreeTDS) for a SQL Server connection string.
QString BuildOdbcConnectionString(const TVhConnectionString& cs);

// The journal of a SQLite database file a connection opens.
enum class TVhSqliteJournal {
    // Made (or kept) a write-ahead log: readers and a writer, also two
    // connections of one program, do not wait for each other.
    WriteAheadLog,
    // The file keeps the mode it has.  For the connection registry, which
    // the program only reads, each time on a connection of its own: in
    // rollback mode such a read makes and removes no -wal and -shm files.
    AsStored,
};

// How a connection is opened (TVhConnection::Open; the dialect of the back end
// applies them).
struct TVhOpenOptions {
    int lockTimeoutMs = -1;
    bool create = false;
    TVhLoginCredentials login;
    TVhSqliteJournal journal = TVhSqliteJournal::WriteAheadLog;
    // Where the connection string came from, for messages ("program 'FI' of
    // the connection registry", "/etc/Varnholt.Cfg/Varnholt.ini
    // (DataProvider.ConnStr)"); it names keys, files and programs, never
    // values of the string.  Errors end with a line "Connection string: "
    // + source.  Empty: the messages say nothing about it.
    QString source;
};

// An open connection to one suite database.  Owns the Qt connection and
// removes it on destruction.  Not copyable.
class TVhConnection {
public:
    // Opens a connection.  lockTimeoutMs is the server's lock wait for this
    // session (-1 waits indefinitely).  Raises EDatabaseError with a message
    // that never contains a password: it names the keys of the connection
    // string (not their values), the database and, when given, the source
    // of the string; a driver's own text is passed through MaskSecrets.
    // `create`: SQLite only, creates a missing database file (administration).
    // `login`, when set, is the user and password handed to the driver in
    // place of those of the connection string (no effect on SQLite).
    // `journal`: SQLite only, see TVhSqliteJournal.
    static std::unique_ptr<TVhConnection> Open(const QString& connStr, int lockTimeoutMs = -1,
                                               bool create = false, const TVhLoginCredentials& login = {},
                                               TVhSqliteJournal journal = TVhSqliteJournal::WriteAheadLog);
    static std::unique_ptr<TVhConnection> Open(const QString& connStr, const TVhOpenOptions& options);
    ~TVhConnection();
    TVhConnection(const TVhConnection&) = delete;
    TVhConnection& operator=(const TVhConnection&) = delete;

    QSqlDatabase Database() const;
    const TVhDialect& Dialect() const { return *FDialect; }
    TVhBackend Backend() const { return FDialect->Backend(); }
    // The suite database this connection is on, upper case ("FI", "CFG").
    QString DatabaseName() const { return FDatabaseName; }
    // A short description for messages: back end and database, never secrets
    // (masked like every message).
    QString Description() const;
    // The folder of the suite's database files where the back end keeps them
    // in files (SQLite), else empty.
    QString DataFolder() const { return FDataFolder; }

    // Prepares a statement written in the program's form: translates it for
    // the back end (attaching the SQLite files of other suite databases it
    // names) and binds the parameters.  Parameters are given by name (":FINo"
    // in the text, "FINo" or "FINO" in the map; names compare without regard
    // to case) or, when the map is empty, positionally from `positional`.
    // Raises EDatabaseError when the statement cannot be prepared.
    QSqlQuery Prepare(const QString& sql, const QVariantMap& params = {},
                      const QVariantList& positional = {});
    // Prepares and executes; raises EDatabaseError (with the database's
    // message) when it fails.  The query is positioned before the first row.
    QSqlQuery Exec(const QString& sql, const QVariantMap& params = {}, const QVariantList& positional = {});
    // First column of the first row, or a null QVariant when there is none.
    QVariant ExecScalar(const QString& sql, const QVariantMap& params = {},
                        const QVariantList& positional = {});
    // Runs a statement in the back end's own SQL, untranslated (DDL, PRAGMA).
    void ExecNative(const QString& sql);
    // Runs a statement in the back end's own SQL with its values bound by
    // position and returns the first column of the first row (null when
    // there is none).  Raises EDatabaseError when it fails.
    QVariant ExecNativeScalar(const TVhNativeQuery& query);

    // The write transaction of the back end's dialect on this connection
    // (SQLite: BEGIN IMMEDIATE).  The program holds one through TVhTransaction
    // (VhTransaction.h), which rolls back on every exit but a commit.
    void BeginTransaction();
    void Commit();
    void Rollback(); // never raises

    // Makes sure another suite database is reachable by three-part names
    // (the dialect attaches it where the back end needs that).
    void EnsureDatabaseAvailable(const QString& databaseName);

private:
    TVhConnection() = default;
    QString FConnectionName;
    QString FDatabaseName;
    QString FDataFolder;   // folder of the suite's database files (SQLite)
    QStringList FAttached; // other suite databases made reachable (upper case)
    const TVhDialect* FDialect = nullptr;
};
