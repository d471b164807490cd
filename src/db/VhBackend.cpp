#include "db/VhBackend.h"

#include "core/utErrors.h"
#include "db/VhSqliteFunctions.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <sqlite3.h>

// --- connection strings -------------------------------------------------------

TVhConnectionString::TVhConnectionString(const QString& text) {
    if (text.trimmed().isEmpty())
        return;
    const QStringList items = text.split(QLatin1Char(';'));
    for (const QString& item : items) {
        if (item.trimmed().isEmpty())
            continue;
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            FItems.append({item.trimmed(), QString()});
        else
            FItems.append({item.left(eq).trimmed(), item.mid(eq + 1).trimmed()});
    }
}

QString TVhConnectionString::Value(const QString& name) const {
    for (const auto& it : FItems)
        if (it.first.compare(name, Qt::CaseInsensitive) == 0)
            return it.second;
    return QString();
}

bool TVhConnectionString::Has(const QString& name) const {
    for (const auto& it : FItems)
        if (it.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString TVhConnectionString::FirstValue(std::initializer_list<const char*> names) const {
    for (const char* n : names)
        if (Has(QLatin1String(n)))
            return Value(QLatin1String(n));
    return QString();
}

QString TVhConnectionString::Masked(const QString& text) {
    QStringList items = text.split(QLatin1Char(';'));
    for (QString& item : items) {
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = item.left(eq).trimmed();
        if (name.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("Pwd"), Qt::CaseInsensitive) == 0)
            item = item.left(eq + 1) + QStringLiteral("***");
    }
    return items.join(QLatin1Char(';'));
}

TVhBackend BackendFromConnectionString(const QString& connStr) {
    if (connStr.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("The connection string is empty."));
    const TVhConnectionString cs(connStr);
    const QString provider = cs.Value(QStringLiteral("Provider")).trimmed();
    if (provider.isEmpty())
        throw EDatabaseError(QStringLiteral("The connection string names no Provider."));
    const QString p = provider.toUpper();
    if (p == QLatin1String("SQLITE") || p == QLatin1String("SQLITE3"))
        return TVhBackend::SQLite;
    if (p == QLatin1String("POSTGRESQL") || p == QLatin1String("POSTGRES") || p == QLatin1String("PGSQL"))
        return TVhBackend::PostgreSQL;
    if (p.startsWith(QLatin1String("SQLOLEDB")) || p.startsWith(QLatin1String("SQLNCLI")) ||
        p.startsWith(QLatin1String("MSOLEDBSQL")) || p == QLatin1String("SQL SERVER") ||
        p == QLatin1String("SQLSERVER") || p == QLatin1String("FREETDS"))
        return TVhBackend::SQLServer;
    throw EDatabaseError(
        QStringLiteral("Unknown database provider '%1' in the connection string.").arg(provider));
}

// --- SQL Server over ODBC -------------------------------------------------------

// The ODBC connection string for FreeTDS (user and password are handed to the
// driver separately, never written into this text).
QString BuildOdbcConnectionString(const TVhConnectionString& cs) {
    QString server = cs.FirstValue({"Data Source", "Server", "Address", "Addr"});
    QString port;
    const int comma = server.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        port = server.mid(comma + 1).trimmed();
        server = server.left(comma).trimmed();
    }
    QString out = QStringLiteral("DRIVER={FreeTDS};SERVER=%1;").arg(server);
    if (!port.isEmpty())
        out += QStringLiteral("PORT=%1;").arg(port);
    const QString db = cs.FirstValue({"Initial Catalog", "Database"});
    if (!db.isEmpty())
        out += QStringLiteral("DATABASE=%1;").arg(db);
    out += QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;");
    return out;
}

// --- connections ----------------------------------------------------------------

namespace {
QAtomicInt g_connectionCounter;

[[noreturn]] void raiseOpenError(const QString& what, const QSqlError& e) {
    QString msg = QStringLiteral("Cannot connect to %1.").arg(what);
    const QString detail = e.text().trimmed();
    if (!detail.isEmpty())
        msg += QLatin1Char('\n') + TVhConnectionString::Masked(detail);
    throw EDatabaseError(msg, e.nativeErrorCode());
}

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
} // namespace

std::unique_ptr<TVhConnection> TVhConnection::Open(const QString& connStr, int lockTimeoutMs, bool create,
                                                   const TVhLoginCredentials& login,
                                                   TVhSqliteJournal journal) {
    const TVhBackend backend = BackendFromConnectionString(connStr);
    const TVhConnectionString cs(connStr);
    std::unique_ptr<TVhConnection> c(new TVhConnection());
    c->FDialect = &DialectFor(backend);
    c->FConnectionName = QStringLiteral("vh_%1").arg(g_connectionCounter.fetchAndAddRelaxed(1) + 1);
    QSqlDatabase db = QSqlDatabase::addDatabase(c->FDialect->DriverName(), c->FConnectionName);
    if (!db.isValid())
        throw EDatabaseError(
            QStringLiteral("The database driver %1 is not installed.").arg(c->FDialect->DriverName()));

    switch (backend) {
    case TVhBackend::SQLite: {
        const QString file = cs.FirstValue({"Data Source", "Database"});
        if (file.isEmpty())
            throw EDatabaseError(
                QStringLiteral("The connection string names no database file (Data Source)."));
        const QFileInfo fi(file);
        if (!create && !fi.exists())
            throw EDatabaseError(
                QStringLiteral("Cannot connect to %1: the database file does not exist.").arg(file));
        c->FSqliteFolder = fi.absolutePath();
        c->FDatabaseName = cs.Value(QStringLiteral("Initial Catalog")).trimmed().toUpper();
        if (c->FDatabaseName.isEmpty())
            c->FDatabaseName = fi.completeBaseName().toUpper();
        db.setDatabaseName(fi.absoluteFilePath());
        const int busy = lockTimeoutMs < 0 ? std::numeric_limits<int>::max() : lockTimeoutMs;
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busy));
        if (!db.open())
            raiseOpenError(fi.absoluteFilePath(), db.lastError());
        const QVariant h = db.driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
            if (auto* handle = *static_cast<sqlite3* const*>(h.constData()))
                InstallSqliteFunctions(handle);
        }
        if (journal == TVhSqliteJournal::WriteAheadLog)
            c->ExecNative(QStringLiteral("PRAGMA journal_mode=WAL"));
        c->ExecNative(QStringLiteral("PRAGMA synchronous=NORMAL"));
        break;
    }
    case TVhBackend::PostgreSQL: {
        db.setHostName(cs.FirstValue({"Host", "Server", "Data Source"}));
        const QString port = cs.Value(QStringLiteral("Port"));
        if (!port.isEmpty())
            db.setPort(port.toInt());
        db.setDatabaseName(cs.Value(QStringLiteral("Database")));
        if (login.IsSet()) {
            db.setUserName(login.UserName);
            db.setPassword(login.Password);
        } else {
            db.setUserName(cs.FirstValue({"User ID", "UID", "User"}));
            db.setPassword(cs.FirstValue({"Password", "Pwd"}));
        }
        db.setConnectOptions(QStringLiteral("connect_timeout=15;application_name=FieldInterview"));
        c->FDatabaseName = cs.Value(QStringLiteral("Initial Catalog")).trimmed().toUpper();
        if (c->FDatabaseName.isEmpty())
            c->FDatabaseName = cs.Value(QStringLiteral("Database")).trimmed().toUpper();
        if (!db.open())
            raiseOpenError(c->Description(), db.lastError());
        if (cs.Has(QStringLiteral("Initial Catalog"))) {
            const QString schema = c->FDialect->QuoteIdentifier(PostgresSchemaName(c->FDatabaseName));
            c->ExecNative(QStringLiteral("SET search_path TO %1, public").arg(schema));
        }
        c->ExecNative(QStringLiteral("SET lock_timeout = %1").arg(lockTimeoutMs < 0 ? 0 : lockTimeoutMs));
        break;
    }
    case TVhBackend::SQLServer: {
        db.setDatabaseName(BuildOdbcConnectionString(cs));
        const bool integrated = !cs.Value(QStringLiteral("Integrated Security")).isEmpty() ||
                                cs.Value(QStringLiteral("Trusted_Connection"))
                                        .compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
        if (login.IsSet()) {
            db.setUserName(login.UserName);
            db.setPassword(login.Password);
        } else if (!integrated) {
            db.setUserName(cs.FirstValue({"User ID", "UID"}));
            db.setPassword(cs.FirstValue({"Password", "Pwd"}));
        }
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15;SQL_ATTR_CONNECTION_TIMEOUT=15"));
        c->FDatabaseName = cs.FirstValue({"Initial Catalog", "Database"}).trimmed().toUpper();
        if (!db.open())
            raiseOpenError(c->Description(), db.lastError());
        c->ExecNative(QStringLiteral("SET LOCK_TIMEOUT %1").arg(lockTimeoutMs));
        break;
    }
    }
    return c;
}

TVhConnection::~TVhConnection() {
    {
        QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(FConnectionName);
}

QSqlDatabase TVhConnection::Database() const {
    return QSqlDatabase::database(FConnectionName, false);
}

QString TVhConnection::Description() const {
    return QStringLiteral("the %1 database %2").arg(BackendName(Backend()), FDatabaseName);
}

void TVhConnection::EnsureDatabaseAvailable(const QString& databaseName) {
    if (Backend() != TVhBackend::SQLite)
        return;
    const QString name = databaseName.trimmed().toUpper();
    if (name.isEmpty() || name == FDatabaseName || FAttached.contains(name))
        return;
    const QString file = findDatabaseFile(FSqliteFolder, name);
    if (file.isEmpty())
        throw EDatabaseError(QStringLiteral("The database %1 is not available (no file %1.db in %2).")
                                 .arg(name, FSqliteFolder));
    QSqlQuery q(Database());
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + FDialect->QuoteIdentifier(name));
    q.addBindValue(file);
    if (!q.exec())
        throw EDatabaseError(
            QStringLiteral("Cannot attach the database %1: %2").arg(name, q.lastError().text()),
            q.lastError().nativeErrorCode());
    FAttached << name;
}

QSqlQuery TVhConnection::Prepare(const QString& sql, const QVariantMap& params,
                                 const QVariantList& positional) {
    const TVhTranslatedSql t = FDialect->Translate(sql, FDatabaseName);
    for (const QString& dbName : t.databases)
        EnsureDatabaseAvailable(dbName);
    QSqlQuery q(Database());
    q.setForwardOnly(true);
    if (!q.prepare(t.text))
        throw EDatabaseError(q.lastError().text(), q.lastError().nativeErrorCode());
    if (!params.isEmpty() || positional.isEmpty()) {
        // Names compare without regard to case.
        QHash<QString, QVariant> byName;
        for (auto it = params.begin(); it != params.end(); ++it) {
            QString key = it.key();
            if (key.startsWith(QLatin1Char(':')))
                key = key.mid(1);
            byName.insert(key.toUpper(), it.value());
        }
        for (int i = 0; i < t.paramNames.size(); ++i) {
            const auto it = byName.constFind(t.paramNames[i].toUpper());
            if (it == byName.constEnd())
                throw EDatabaseError(QStringLiteral("Parameter '%1' not found.").arg(t.paramNames[i]));
            q.bindValue(i, FDialect->BindValue(*it));
        }
    } else {
        if (positional.size() != t.paramNames.size())
            throw EDatabaseError(QStringLiteral("The statement takes %1 parameters, %2 were given.")
                                     .arg(t.paramNames.size())
                                     .arg(positional.size()));
        for (int i = 0; i < positional.size(); ++i)
            q.bindValue(i, FDialect->BindValue(positional[i]));
    }
    return q;
}

QSqlQuery TVhConnection::Exec(const QString& sql, const QVariantMap& params, const QVariantList& positional) {
    if (params.isEmpty() && positional.isEmpty()) {
        // A statement without parameters runs as it is: a prepared statement
        // costs PostgreSQL two more round trips (prepare, deallocate), which a
        // search pays each time it opens the list.
        const TVhTranslatedSql t = FDialect->Translate(sql, FDatabaseName);
        if (t.paramNames.isEmpty()) {
            for (const QString& dbName : t.databases)
                EnsureDatabaseAvailable(dbName);
            QSqlQuery q(Database());
            q.setForwardOnly(true);
            if (!q.exec(t.text))
                throw EDatabaseError(q.lastError().text(), q.lastError().nativeErrorCode());
            return q;
        }
    }
    QSqlQuery q = Prepare(sql, params, positional);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text(), q.lastError().nativeErrorCode());
    return q;
}

QVariant TVhConnection::ExecScalar(const QString& sql, const QVariantMap& params,
                                   const QVariantList& positional) {
    QSqlQuery q = Exec(sql, params, positional);
    if (q.next())
        return q.value(0);
    return QVariant();
}

void TVhConnection::ExecNative(const QString& sql) {
    QSqlQuery q(Database());
    if (!q.exec(sql))
        throw EDatabaseError(q.lastError().text(), q.lastError().nativeErrorCode());
}

void TVhConnection::BeginTransaction() {
    if (!Database().transaction())
        throw EDatabaseError(
            QStringLiteral("Cannot start a transaction: %1").arg(Database().lastError().text()));
}

void TVhConnection::Commit() {
    if (!Database().commit())
        throw EDatabaseError(
            QStringLiteral("Cannot commit the transaction: %1").arg(Database().lastError().text()));
}

void TVhConnection::Rollback() {
    Database().rollback();
}
