/*
 * Keeps a process-wide clock pointer that Clock() returns, falling back to the system clock when
 * none is set. TFixedClock holds a settable time and can install itself, restoring the previous
 * clock when destroyed. Uptime pairs a boot id with milliseconds since boot.
 */
#include "core/utClock.h"

#include <QFile>
#include <QUuid>
#include <time.h>

namespace {
TSystemClock g_system;
const IClock* g_clock = nullptr;

QString NewBootId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
} // namespace

const IClock& Clock() {
    return g_clock ? *g_clock : g_system;
}

const IClock* SetClock(const IClock* clock) {
    const IClock* old = g_clock;
    g_clock = clock;
    return old;
}

TUptime TSystemClock::Uptime() const {
    // The kernel makes a new boot id at every start.
    static const QString boot = [] {
        QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        const QString id =
            f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed()) : QString();
        return id.isEmpty() ? NewBootId() : id;
    }();
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return {boot, qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000};
}

TFixedClock::TFixedClock(const QDateTime& now, bool install) : FNow(now), FBoot(NewBootId()) {
    if (install) {
        // Installs restore in reverse order, so nested fixed clocks must be destroyed
        // last-installed first.
        FPrevious = SetClock(this);
        FInstalled = true;
    }
}

TFixedClock::~TFixedClock() {
    if (FInstalled)
        SetClock(FPrevious);
}

TUptime TFixedClock::Uptime() const {
    // MoveWallClock(60) adds 60 s to FNow and 60000 to FWallMovedMSecs, which cancel here, so
    // moving the wall clock leaves uptime unchanged.
    return {FBoot, FNow.toMSecsSinceEpoch() - FWallMovedMSecs};
}

void TFixedClock::MoveWallClock(qint64 secs) {
    FNow = FNow.addSecs(secs);
    FWallMovedMSecs += secs * 1000;
}

void TFixedClock::Restart() {
    FBoot = NewBootId();
}
