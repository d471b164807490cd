#include "db/VhRecordLock.h"

#include <array>

QString TVhNoLockProvider::Take(TVhConnection&, const QString& databaseName, const QString& tableName,
                                const QString& uniqueKey) {
    return databaseName + QLatin1Char('.') + tableName + QLatin1Char('.') + uniqueKey;
}

void TVhNoLockProvider::Release(TVhConnection&, const QString&) noexcept {}

namespace {
std::array<std::shared_ptr<IVhLockProvider>, 3>& providers() {
    static std::array<std::shared_ptr<IVhLockProvider>, 3> list;
    return list;
}

int slot(TVhBackend backend) {
    switch (backend) {
    case TVhBackend::SQLite: return 0;
    case TVhBackend::PostgreSQL: return 1;
    case TVhBackend::SQLServer: return 2;
    }
    return 0;
}

const std::shared_ptr<IVhLockProvider>& noLockProvider() {
    static const std::shared_ptr<IVhLockProvider> none = std::make_shared<TVhNoLockProvider>();
    return none;
}
} // namespace

IVhLockProvider& VhLockProvider(TVhBackend backend) {
    auto& p = providers()[slot(backend)];
    if (!p)
        p = noLockProvider();
    return *p;
}

std::shared_ptr<IVhLockProvider> SetVhLockProvider(TVhBackend backend, std::shared_ptr<IVhLockProvider> provider) {
    auto& p = providers()[slot(backend)];
    std::shared_ptr<IVhLockProvider> previous = p ? p : noLockProvider();
    p = provider ? std::move(provider) : noLockProvider();
    return previous;
}
