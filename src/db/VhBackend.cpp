/*
 * Parses name=value connection strings, chooses the back end from their Provider, recognises
 * lock-wait time-outs per back end, builds the FreeTDS ODBC string and wraps one named Qt database
 * connection in TVhConnection. Open resolves the dialect, registers a uniquely named QSqlDatabase,
 * lets the dialect configure it, opens it and starts the session, re-raising every EDatabaseError
 * masked and followed by the string's source. Statements pass through the dialect's Translate,
 * which names the other suite databases to attach and the parameters to bind. Begin, Commit and
 * Rollback each choose between Qt's transaction calls and plain SQL by the same test, so they stay
 * paired.
 */
#include "db/VhBackend.h"

#include "core/utErrors.h"
#include "core/utSecrets.h"

#include <QAtomicInt>
#include <QSqlError>

// --- connection strings -------------------------------------------------------

TVhConnectionString::TVhConnectionString(const QString& text) {
    // Blank text leaves no items, so Value and FirstValue then return empty strings.
    if (text.trimmed().isEmpty())
        return;
    // Splitting is on every ';', so a value that itself contains ';' is cut there.
    const QStringList items = text.split(QLatin1Char(';'));
    for (const QString& item : items) {
        if (item.trimmed().isEmpty())
            continue;
        // Only the first '=' divides, so "Password=a=b" gives the value "a=b"; an item without '='
        // is kept with an empty value.
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            FItems.append({item.trimmed(), QString()});
        else
            FItems.append({item.left(eq).trimmed(), item.mid(eq + 1).trimmed()});
    }
}

// For duplicate names the first item wins.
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

// A present name wins even with an empty value: "Data Source=;Server=x" yields an empty string,
// not "x".
QString TVhConnectionString::FirstValue(std::initializer_list<const char*> names) const {
    for (const char* n : names)
        if (Has(QLatin1String(n)))
            return Value(QLatin1String(n));
    return QString();
}

QString TVhConnectionString::Masked(const QString& text) {
    return MaskSecrets(text);
}

namespace {

// A provider name that may be quoted in a message: short, letters, digits,
// '.', '_' and '-' only.  Anything else may be the rest of the string run
// together with it ("SQLite Password=..." when a ';' is missing).
bool IsPlainProviderName(const QString& provider) {
    // Forty characters is the upper bound for a name that may be quoted back in a message.
    if (provider.isEmpty() || provider.size() > 40)
        return false;
    // The check against 0x80 keeps out non-ASCII letters, which isLetterOrNumber alone would
    // accept.
    for (QChar c : provider)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('.') && c != QLatin1Char('_') &&
            c != QLatin1Char('-'))
            return false;
    return true;
}

} // namespace

TVhBackend BackendFromConnectionString(const QString& connStr) {
    if (connStr.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("The connection string is empty."));
    const TVhConnectionString cs(connStr);
    const QString provider = cs.Value(QStringLiteral("Provider")).trimmed();
    if (provider.isEmpty())
        throw EDatabaseError(QStringLiteral("The connection string names no Provider."));
    // Dialects match upper-case names; the message below quotes the trimmed original.
    const QString p = provider.toUpper();
    // The first dialect that accepts the name decides.
    for (const TVhDialect* d : AllDialects())
        if (d->IsProvider(p))
            return d->Backend();
    if (IsPlainProviderName(provider))
        throw EDatabaseError(
            QStringLiteral("Unknown database provider '%1' in the connection string.").arg(provider));
    throw EDatabaseError(
        QStringLiteral("The connection string names an unknown database provider (Provider)."));
}

bool IsLockWaitTimeout(TVhBackend backend, const EDatabaseError& error) {
    // The native code is trimmed before any comparison.
    const QString code = error.NativeCode().trimmed();
    switch (backend) {
    case TVhBackend::SQLite:
        // SQLITE_BUSY, SQLITE_LOCKED (also as extended codes: the low byte).
        if (bool ok = false; !code.isEmpty()) {
            const int n = code.toInt(&ok);
            // Only the low byte is compared, so extended codes such as 517 (low byte 5) or 262
            // (low byte 6) count too.
            if (ok && ((n & 0xff) == 5 || (n & 0xff) == 6))
                return true;
        }
        // The message text is the fallback when the code is missing, not a number, or another
        // code.
        return error.Message().contains(QLatin1String("database is locked"), Qt::CaseInsensitive);
    case TVhBackend::PostgreSQL:
        return code == QLatin1String("55P03");
    case TVhBackend::SQLServer:
        // The ODBC driver joins the native codes of several records with ';'.
        return code.split(QLatin1Char(';')).contains(QLatin1String("1222"));
    }
    // Reached only for a value outside the enum's cases.
    return false;
}

// --- SQL Server over ODBC -------------------------------------------------------

// The ODBC connection string for FreeTDS (user and password are handed to the
// driver separately, never written into this text).
QString BuildOdbcConnectionString(const TVhConnectionString& cs) {
    // SQL Server's "srv,1433" form is split into SERVER=srv and PORT=1433.
    QString server = cs.FirstValue({"Data Source", "Server", "Address", "Addr"});
    QString port;
    const int comma = server.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        port = server.mid(comma + 1).trimmed();
        server = server.left(comma).trimmed();
    }
    // Values are inserted as they are, without quoting.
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
// Shared by every thread; fetchAndAdd gives each connection its own name, vh_1, vh_2 and so on.
QAtomicInt g_connectionCounter;

[[noreturn]] void raiseOpenError(const QString& what, const QSqlError& e) {
    QString msg = QStringLiteral("Cannot connect to %1.").arg(what);
    const QString detail = e.text().trimmed();
    if (!detail.isEmpty())
        msg += QLatin1Char('\n') + detail;
    // The native code is kept so that IsLockWaitTimeout can still classify the error.
    throw EDatabaseError(MaskSecrets(msg), e.nativeErrorCode());
}

// A statement's error with the database's text (masked: a driver's text may
// quote anything it was given).
[[noreturn]] void raiseQueryError(const QSqlError& e, const QString& prefix = QString()) {
    // The prefix is joined before masking, so it is masked with the driver's text.
    throw EDatabaseError(MaskSecrets(prefix + e.text()), e.nativeErrorCode());
}

} // namespace

std::unique_ptr<TVhConnection> TVhConnection::Open(const QString& connStr, int lockTimeoutMs, bool create,
                                                   const TVhLoginCredentials& login,
                                                   TVhSqliteJournal journal) {
    TVhOpenOptions options;
    options.lockTimeoutMs = lockTimeoutMs;
    options.create = create;
    options.login = login;
    options.journal = journal;
    return Open(connStr, options);
}

std::unique_ptr<TVhConnection> TVhConnection::Open(const QString& connStr, const TVhOpenOptions& options) {
    try {
        const TVhBackend backend = BackendFromConnectionString(connStr);
        const TVhConnectionString cs(connStr);
        // Held in a unique_ptr so that any throw below destroys it, and the destructor removes the
        // Qt connection registered under FConnectionName.
        std::unique_ptr<TVhConnection> c(new TVhConnection());
        c->FDialect = &DialectFor(backend);
        c->FConnectionName = QStringLiteral("vh_%1").arg(g_connectionCounter.fetchAndAddRelaxed(1) + 1);
        QSqlDatabase db = QSqlDatabase::addDatabase(c->FDialect->DriverName(), c->FConnectionName);
        if (!db.isValid())
            throw EDatabaseError(
                QStringLiteral("The database driver %1 is not installed.").arg(c->FDialect->DriverName()));
        // The dialect sets the driver options from the string and options and returns where the
        // session lives.
        const TVhSessionPlace place = c->FDialect->Configure(db, cs, options);
        c->FDatabaseName = place.databaseName;
        c->FDataFolder = place.dataFolder;
        if (!db.open())
            raiseOpenError(place.openTarget.isEmpty() ? c->Description() : place.openTarget, db.lastError());
        // Per-session set-up by the dialect runs only once the connection is open.
        c->FDialect->StartSession(*c, cs, options);
        return c;
    } catch (const EDatabaseError& e) {
        QString message = e.Message();
        if (!options.source.isEmpty())
            message += QStringLiteral("\nConnection string: ") + options.source;
        // The source line is appended after the first masking and the whole text is masked again;
        // the native code is carried over.
        throw EDatabaseError(MaskSecrets(message), e.NativeCode());
    }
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
    // With open=false, a closed connection is not reopened here.
    return QSqlDatabase::database(FConnectionName, false);
}

QString TVhConnection::Description() const {
    return MaskSecrets(QStringLiteral("the %1 database %2").arg(BackendName(Backend()), FDatabaseName));
}

void TVhConnection::EnsureDatabaseAvailable(const QString& databaseName) {
    // Upper-casing matches the form stored in FDatabaseName and FAttached, so each database is
    // attached at most once.
    const QString name = databaseName.trimmed().toUpper();
    if (name.isEmpty() || name == FDatabaseName || FAttached.contains(name))
        return;
    FDialect->AttachDatabase(*this, name);
    // Recorded only after AttachDatabase returns, so a failed attach is tried again on the next
    // statement.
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
        raiseQueryError(q.lastError());
    // The named branch also serves when both arguments are empty; a statement with placeholders
    // then fails with "Parameter not found". Positional values are used only when the map is empty
    // and the list is not.
    if (!params.isEmpty() || positional.isEmpty()) {
        // Names compare without regard to case.
        QHash<QString, QVariant> byName;
        for (auto it = params.begin(); it != params.end(); ++it) {
            QString key = it.key();
            if (key.startsWith(QLatin1Char(':')))
                key = key.mid(1);
            // Keys that differ only in case collapse to one; the later in the map's order wins.
            byName.insert(key.toUpper(), it.value());
        }
        // Values are bound by index in the order Translate lists the names; map entries the
        // statement does not use are ignored.
        for (int i = 0; i < t.paramNames.size(); ++i) {
            const auto it = byName.constFind(t.paramNames[i].toUpper());
            if (it == byName.constEnd())
                throw EDatabaseError(QStringLiteral("Parameter '%1' not found.").arg(t.paramNames[i]));
            q.bindValue(i, FDialect->BindValue(*it));
        }
    } else {
        // The counts must match exactly.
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
        // A statement that still has placeholders falls through to Prepare and is translated a
        // second time there.
        if (t.paramNames.isEmpty()) {
            for (const QString& dbName : t.databases)
                EnsureDatabaseAvailable(dbName);
            QSqlQuery q(Database());
            q.setForwardOnly(true);
            if (!q.exec(t.text))
                raiseQueryError(q.lastError());
            return q;
        }
    }
    QSqlQuery q = Prepare(sql, params, positional);
    if (!q.exec())
        raiseQueryError(q.lastError());
    return q;
}

QVariant TVhConnection::ExecScalar(const QString& sql, const QVariantMap& params,
                                   const QVariantList& positional) {
    QSqlQuery q = Exec(sql, params, positional);
    // On a forward-only query, the first next() reaches the first row.
    if (q.next())
        return q.value(0);
    return QVariant();
}

void TVhConnection::ExecNative(const QString& sql) {
    QSqlQuery q(Database());
    // Unlike Exec, there is no translation, no attaching and no forward-only setting.
    if (!q.exec(sql))
        raiseQueryError(q.lastError());
}

QVariant TVhConnection::ExecNativeScalar(const TVhNativeQuery& query) {
    QSqlQuery q(Database());
    q.setForwardOnly(true);
    if (!q.prepare(query.sql))
        raiseQueryError(q.lastError());
    // Values bind by position, in list order.
    for (const QVariant& v : query.values)
        q.addBindValue(v);
    if (!q.exec())
        raiseQueryError(q.lastError());
    return q.next() ? q.value(0) : QVariant();
}

void TVhConnection::BeginTransaction() {
    const QString begin = FDialect->BeginWriteSql();
    // An empty begin statement means the dialect relies on Qt's transaction API.
    if (begin.isEmpty()) {
        if (!Database().transaction())
            raiseQueryError(Database().lastError(), QStringLiteral("Cannot start a transaction: "));
        return;
    }
    QSqlQuery q(Database());
    if (!q.exec(begin))
        raiseQueryError(q.lastError(), QStringLiteral("Cannot start a transaction: "));
}

void TVhConnection::Commit() {
    // The same test as BeginTransaction, so a commit takes the same path as its begin.
    if (FDialect->BeginWriteSql().isEmpty()) {
        if (!Database().commit())
            raiseQueryError(Database().lastError(), QStringLiteral("Cannot commit the transaction: "));
        return;
    }
    QSqlQuery q(Database());
    if (!q.exec(QStringLiteral("COMMIT")))
        raiseQueryError(q.lastError(), QStringLiteral("Cannot commit the transaction: "));
}

void TVhConnection::Rollback() {
    if (FDialect->BeginWriteSql().isEmpty()) {
        // Failures are ignored so that Rollback never raises.
        Database().rollback();
        return;
    }
    QSqlQuery q(Database());
    q.exec(QStringLiteral("ROLLBACK")); // nothing was written that could stay
}
