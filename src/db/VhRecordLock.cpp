/*
 * Builds the values that say who holds a lock, the errors for refused locks and the per-record
 * lock names, and keeps one lock provider per back end for the whole process. TVhLockHolder::Make
 * stamps the identity with the current time and cuts every value to its column width.
 * VhLockRefusedError turns an optional holder into the long or short message. VhLockProvider
 * creates a back end's own provider on first use, and SetVhLockProvider swaps it and hands back
 * the previous one.
 */
#include "db/VhRecordLock.h"

#include "core/utClock.h"
#include "core/utDateFormat.h"
#include "db/VhRecordLockProviders.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <pwd.h>
#include <unistd.h>

// --- holder values --------------------------------------------------------------

TVhLockIdentity VhProcessLockIdentity() {
    TVhLockIdentity id;
    // The buffer is zeroed and gethostname gets one byte less, so the name stays terminated even
    // when it is cut.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        id.ComputerName = QString::fromLocal8Bit(host);
    // The account of the real user, not of a set-user-id program.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name)
        id.UserName = QString::fromLocal8Bit(pw->pw_name);
    else
        id.UserName = QString::number(getuid());
    // Without a QCoreApplication, or when it gives no path, the path comes from the /proc/self/exe
    // link; only the file name is kept.
    QString program;
    if (QCoreApplication::instance())
        program = QCoreApplication::applicationFilePath();
    if (program.isEmpty())
        program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    id.ProgramName = QFileInfo(program).fileName();
    return id;
}

TVhLockHolder TVhLockHolder::Make(const TVhLockIdentity& identity, const QString& databaseName,
                                  const QString& tableName, const QString& uniqueKey) {
    TVhLockHolder h;
    h.DatabaseName = databaseName;
    h.TableName = tableName;
    h.UniqueKey = uniqueKey;
    h.ComputerName = identity.ComputerName;
    h.UserName = identity.UserName;
    h.ProgramName = identity.ProgramName;
    // Cutting here means a 40-character computer name is stored as its first 30 characters.
    h.TimeLocked = Clock().Now();
    return h.Cut();
}

TVhLockHolder TVhLockHolder::Cut() const {
    TVhLockHolder h = *this;
    // truncate leaves values shorter than the width unchanged.
    h.DatabaseName.truncate(VhLockDatabaseNameWidth);
    h.TableName.truncate(VhLockTableNameWidth);
    h.UniqueKey.truncate(VhLockUniqueKeyWidth);
    h.ComputerName.truncate(VhLockComputerNameWidth);
    h.UserName.truncate(VhLockUserNameWidth);
    h.ProgramName.truncate(VhLockProgramNameWidth);
    return h;
}

QString VhLockHeldMessage(const TVhLockHolder& holder) {
    const QString crlf = QStringLiteral("\r\n");
    return VhLockRefusedMessage() + crlf + crlf + QStringLiteral("The record is already being edited.") +
           crlf + QStringLiteral("     User Name: ") + holder.UserName + crlf +
           QStringLiteral("     Computer Name: ") + holder.ComputerName + crlf +
           QStringLiteral("     Program Name: ") + holder.ProgramName + crlf +
           QStringLiteral("     Time Locked: ") + FormatShortDateTime(holder.TimeLocked) + crlf +
           QStringLiteral("     Table Name: ") + holder.TableName;
}

EVhDBLockError VhLockRefusedError(const TVhLockHolder* holder) {
    if (!holder)
        return EVhDBLockError(VhLockRefusedMessage());
    // Cut again so the error's fields keep the column widths even when the holder was read back
    // from a lock row.
    const TVhLockHolder h = holder->Cut();
    return EVhDBLockError(VhLockHeldMessage(h), h.DatabaseName, h.TableName, h.UniqueKey, h.ComputerName,
                          h.UserName, h.ProgramName, h.TimeLocked);
}

QString VhRecordLockName(const QString& databaseName, const QString& tableName, const QString& uniqueKey) {
    // For example ("suite", "Orders", "K1") gives "SUITE.ORDERS.K1".
    return databaseName.toUpper() + QLatin1Char('.') + tableName.toUpper() + QLatin1Char('.') + uniqueKey;
}

// --- the provider that takes no lock ----------------------------------------------

QString TVhNoLockProvider::Take(TVhConnection&, const QString& databaseName, const QString& tableName,
                                const QString& uniqueKey) {
    // Unlike VhRecordLockName, case is kept as given.
    return databaseName + QLatin1Char('.') + tableName + QLatin1Char('.') + uniqueKey;
}

void TVhNoLockProvider::Release(TVhConnection&, const QString&) noexcept {}

// --- the providers of the back ends -------------------------------------------------

namespace {
// One provider per back end, in the order of TVhBackend.
std::array<std::shared_ptr<IVhLockProvider>, 3>& providers() {
    // A function-local static, so it is created on first use; its slots stay empty until
    // VhLockProvider or SetVhLockProvider fills them.
    static std::array<std::shared_ptr<IVhLockProvider>, 3> list;
    return list;
}

size_t slot(TVhBackend backend) {
    // A back end's enum value is its index into the three-slot array.
    return size_t(backend);
}

std::shared_ptr<IVhLockProvider> ownProvider(TVhBackend backend) {
    return VhNewLockProvider(backend);
}
} // namespace

std::shared_ptr<IVhLockProvider> VhNewLockProvider(TVhBackend backend, const TVhLockIdentity& identity) {
    return DialectFor(backend).NewLockProvider(identity);
}

IVhLockProvider& VhLockProvider(TVhBackend backend) {
    auto& p = providers()[slot(backend)];
    // The back end's own provider is created lazily, so the returned reference is never null.
    if (!p)
        p = ownProvider(backend);
    return *p;
}

std::shared_ptr<IVhLockProvider> SetVhLockProvider(TVhBackend backend,
                                                   std::shared_ptr<IVhLockProvider> provider) {
    auto& p = providers()[slot(backend)];
    // When no provider was installed yet, a fresh own provider is made to return, so the caller
    // always gets a non-null previous provider.
    std::shared_ptr<IVhLockProvider> previous = p ? p : ownProvider(backend);
    // Passing nullptr installs a new instance of the back end's own provider.
    p = provider ? std::move(provider) : ownProvider(backend);
    return previous;
}
