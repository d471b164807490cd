#include "db/VhConfigInfo.h"

#include "core/utErrors.h"
#include "db/VhBackend.h"

#include <QSqlQuery>
#include <QVariant>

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

QString TVhConfigInfo::LookupProgramValue(const QString& AProgramID, const QString& AColumn,
                                          const QString& ADefault) {
    if (!IsPlainIdentifier(AColumn))
        throw Exception(QStringLiteral("Invalid column name for the connection registry: %1").arg(AColumn));
    // A connection of its own, closed again on every exit (the query goes
    // first, then the connection).
    std::unique_ptr<TVhConnection> conn =
        TVhConnection::Open(ConnectionString(), -1, false, LoginCredentials(), TVhSqliteJournal::AsStored);
    QSqlQuery query = conn->Exec(QStringLiteral("SELECT ") + AColumn +
                                     QStringLiteral(", UseInitial FROM ConnectLib (readuncommitted) "
                                                    "WHERE ProgramID = :ProgramID"),
                                 {{QStringLiteral("ProgramID"), AProgramID}});
    if (!query.next())
        return QString();
    if (IsTrue(query.value(1)))
        return ADefault;
    const QVariant value = query.value(0);
    return value.isNull() ? QString() : value.toString();
}

void TVhConfigInfo::GetProgramList(QStringList& APrograms) {
    std::unique_ptr<TVhConnection> conn =
        TVhConnection::Open(ConnectionString(), -1, false, LoginCredentials(), TVhSqliteJournal::AsStored);
    QSqlQuery query =
        conn->Exec(QStringLiteral("SELECT ProgramID FROM ConnectLib (readuncommitted) ORDER BY ProgramID"));
    APrograms.clear();
    while (query.next())
        APrograms << query.value(0).toString();
}
