#pragma once
// A lock provider for tests: records every Take and Release, and refuses the
// records it is told to refuse (as another session's lock would).  Install it
// for the test's back end with TRecordingLockScope.

#include "db/VhBackend.h"
#include "db/VhRecordLock.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <memory>

class TRecordingLockProvider : public IVhLockProvider {
public:
    QStringList calls;         // "Take FI.PERSON.K1", "Release FI.PERSON.K1"
    QSet<QString> refusedKeys; // unique keys another session holds
    QSet<QString> held;        // lock names taken and not released

    QString Take(TVhConnection&, const QString& databaseName, const QString& tableName,
                 const QString& uniqueKey) override {
        const QString name = databaseName + QLatin1Char('.') + tableName + QLatin1Char('.') + uniqueKey;
        calls << QStringLiteral("Take ") + name;
        if (refusedKeys.contains(uniqueKey))
            throw EVhDBLockError(VhLockRefusedMessage(), databaseName, tableName, uniqueKey,
                                 QStringLiteral("WS2"), QStringLiteral("other"), QStringLiteral("FI"));
        held.insert(name);
        return name;
    }
    void Release(TVhConnection&, const QString& lockName) noexcept override {
        calls << QStringLiteral("Release ") + lockName;
        held.remove(lockName);
    }
    QStringList TakeCalls() const { return calls.filter(QRegularExpression(QStringLiteral("^Take "))); }
};

// Installs a recording provider for one back end for the life of the scope.
class TRecordingLockScope {
public:
    explicit TRecordingLockScope(TVhBackend backend)
        : FBackend(backend), FProvider(std::make_shared<TRecordingLockProvider>()),
          FPrevious(SetVhLockProvider(backend, FProvider)) {}
    ~TRecordingLockScope() { SetVhLockProvider(FBackend, FPrevious); }
    TRecordingLockProvider& operator*() const { return *FProvider; }
    TRecordingLockProvider* operator->() const { return FProvider.get(); }

private:
    TVhBackend FBackend;
    std::shared_ptr<TRecordingLockProvider> FProvider;
    std::shared_ptr<IVhLockProvider> FPrevious;
};
