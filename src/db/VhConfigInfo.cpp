#include "db/VhConfigInfo.h"

#include "core/utErrors.h"
#include "core/utSecrets.h"
#include "db/VhBackend.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>
#include <optional>

namespace {

// A plain column name: a letter or '_' followed by letters, digits or '_'.
// The registry's columns are named by the program itself; anything else is a
// programming error and must never reach the statement text.
bool IsPlainIdentifier(const QString& name) {
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                            (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// UseInitial is a 0/1 integer on every back end; a driver may also hand it
// over as a boolean or as text.
bool IsTrue(const QVariant& v) {
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString text = v.toString().trimmed();
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (ok)
        return n != 0;
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

// ------------------------------------------------------- TVhCustomConfigInfo

QString TVhCustomConfigInfo::GetConnectString(const QString& AProgramID) {
    const QString base = ConnectionString();
    if (base.isEmpty() || AProgramID.isEmpty())
        return QString();
    const QString result = LookupProgramValue(AProgramID, QStringLiteral("ConnString"), base);
    if (result.isEmpty())
        return result;
    // The overlay applies to the registry's strings too (and a second time,
    // without effect, to the file's own string when the row says UseInitial).
    return ApplyConnectionStringOverlay(result, ConnectionStringOverlay());
}

QString TVhCustomConfigInfo::GetHelpPath(const QString& AProgramID) {
    if (ConnectionString().isEmpty() || AProgramID.isEmpty())
        return QString();
    return LookupProgramValue(AProgramID, QStringLiteral("HelpFile"), HelpFilePath());
}

QString TVhCustomConfigInfo::GetLogPath(const QString& AProgramID) {
    if (ConnectionString().isEmpty() || AProgramID.isEmpty())
        return QString();
    return LookupProgramValue(AProgramID, QStringLiteral("LogFile"), LogFilePath());
}

// -------------------------------------------------------------- TVhConfigInfo

namespace {

// The message for a registry another program holds: the database file on
// SQLite, the registry's table elsewhere.
QString RegistryHeldMessage(TVhBackend backend, const QString& connStr) {
    QString what = QStringLiteral("The connection registry (table ConnectLib)");
    if (backend == TVhBackend::SQLite) {
        const QString file = TVhConnectionString(connStr).FirstValue({"Data Source", "Database"});
        what = QStringLiteral("The connection registry %1").arg(QFileInfo(file).absoluteFilePath());
    }
    return what + QStringLiteral(" is held by another program: it could not be read within %1 seconds.")
                      .arg(kVhRegistryLockTimeoutMs / 1000);
}

// The back end a connection string names, if it names a known one.
std::optional<TVhBackend> BackendOf(const QString& connStr) {
    try {
        return BackendFromConnectionString(connStr);
    } catch (const EDatabaseError&) {
        return std::nullopt;
    }
}

} // namespace

template <typename TRead> auto TVhConfigInfo::ReadRegistry(TRead read) {
    const QString connStr = ConnectionString();
    TVhOpenOptions options;
    options.lockTimeoutMs = kVhRegistryLockTimeoutMs;
    options.login = LoginCredentials();
    options.journal = TVhSqliteJournal::AsStored;
    options.source = ConnectionStringSource();
    const QString sourceLine = QStringLiteral("\nConnection string: ") + options.source;
    // A connection of its own, closed again on every exit (the query goes
    // first, then the connection).  The lock may stop the session's set-up
    // already (SQLite reads the file's schema there).
    std::unique_ptr<TVhConnection> conn;
    try {
        conn = TVhConnection::Open(connStr, options);
        return read(*conn);
    } catch (const EDatabaseError& e) {
        if (const std::optional<TVhBackend> backend = BackendOf(connStr);
            backend && IsLockWaitTimeout(*backend, e))
            throw EDatabaseError(MaskSecrets(RegistryHeldMessage(*backend, connStr) + sourceLine),
                                 e.NativeCode());
        if (!conn)
            throw; // the connect's own message names the source
        throw EDatabaseError(MaskSecrets(e.Message() + sourceLine), e.NativeCode());
    }
}

QString TVhConfigInfo::LookupProgramValue(const QString& AProgramID, const QString& AColumn,
                                          const QString& ADefault) {
    if (!IsPlainIdentifier(AColumn))
        throw Exception(QStringLiteral("Invalid column name for the connection registry: %1").arg(AColumn));
    const QVariant value = ReadRegistry([&](TVhConnection& conn) -> QVariant {
        QSqlQuery query = conn.Exec(QStringLiteral("SELECT ") + AColumn +
                                        QStringLiteral(", UseInitial FROM ConnectLib (readuncommitted) "
                                                       "WHERE ProgramID = :ProgramID"),
                                    {{QStringLiteral("ProgramID"), AProgramID}});
        if (!query.next())
            return QString();
        if (IsTrue(query.value(1)))
            return ADefault;
        const QVariant v = query.value(0);
        return v.isNull() ? QString() : v.toString();
    });
    const QString text = value.toString();
    if (text.size() > kVhMaxConnectionStringLength)
        throw EDatabaseError(
            QStringLiteral("The %1 value of program '%2' in the connection registry is longer "
                           "than %3 characters.")
                .arg(AColumn, AProgramID)
                .arg(kVhMaxConnectionStringLength));
    return text;
}

void TVhConfigInfo::GetProgramList(QStringList& APrograms) {
    const QStringList programs = ReadRegistry([](TVhConnection& conn) {
        QSqlQuery query = conn.Exec(
            QStringLiteral("SELECT ProgramID FROM ConnectLib (readuncommitted) ORDER BY ProgramID"));
        QStringList list;
        while (query.next())
            list << query.value(0).toString();
        return list;
    });
    APrograms = programs;
}
