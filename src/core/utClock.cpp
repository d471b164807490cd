#include "core/utClock.h"

namespace {
TSystemClock g_system;
const IClock* g_clock = nullptr;
} // namespace

const IClock& Clock() {
    return g_clock ? *g_clock : g_system;
}

const IClock* SetClock(const IClock* clock) {
    const IClock* old = g_clock;
    g_clock = clock;
    return old;
}

TFixedClock::TFixedClock(const QDateTime& now, bool install) : FNow(now) {
    if (install) {
        FPrevious = SetClock(this);
        FInstalled = true;
    }
}

TFixedClock::~TFixedClock() {
    if (FInstalled)
        SetClock(FPrevious);
}
