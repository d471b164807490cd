#pragma once
// Time for the whole program comes from one clock, so that FI numbers, ages,
// stamps and lock times can be tested with a fixed time.

#include <QDate>
#include <QDateTime>
#include <QString>

// The time a computer has run since it started, which nobody can set: it
// goes on at the same pace whatever is done to the wall clock.  Two readings
// of the same start (Boot) can be subtracted; readings of different starts
// cannot.
struct TUptime {
    QString Boot;     // identity of the computer's start
    qint64 MSecs = 0; // milliseconds since that start
};

class IClock {
public:
    virtual ~IClock() = default;
    virtual QDateTime Now() const = 0; // local date and time
    QDate Today() const { return Now().date(); }
    // For durations that a changed wall clock must neither shorten nor
    // lengthen (the sign-in lock-out where there is no server clock).
    virtual TUptime Uptime() const = 0;
};

// Linux: the wall clock, and CLOCK_BOOTTIME (suspend included) with the
// kernel's boot id.
class TSystemClock final : public IClock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    TUptime Uptime() const override;
};

// A clock that stands still until told to move.  SetNow and AdvanceSecs let
// time pass (the uptime moves with the wall clock); MoveWallClock sets the
// wall clock forward or back while no time passes, as a user who changes the
// computer's clock; Restart is a new start of the computer.
class TFixedClock final : public IClock {
public:
    explicit TFixedClock(const QDateTime& now, bool install = true);
    ~TFixedClock() override;
    QDateTime Now() const override { return FNow; }
    TUptime Uptime() const override;
    void SetNow(const QDateTime& now) { FNow = now; }
    void AdvanceSecs(qint64 secs) { FNow = FNow.addSecs(secs); }
    void MoveWallClock(qint64 secs);
    void Restart();

private:
    QDateTime FNow;
    qint64 FWallMovedMSecs = 0; // how far the wall clock was moved in total
    QString FBoot;
    const IClock* FPrevious = nullptr;
    bool FInstalled = false;
};

// The clock installed for the process (the system clock until another is set).
const IClock& Clock();
// Installs `clock` (not owned) and returns the previous one; nullptr restores
// the system clock.
const IClock* SetClock(const IClock* clock);
