#pragma once
// Time for the whole program comes from one clock, so that FI numbers, ages,
// stamps and lock times can be tested with a fixed time.

#include <QDate>
#include <QDateTime>

class IClock {
public:
    virtual ~IClock() = default;
    virtual QDateTime Now() const = 0; // local date and time
    QDate Today() const { return Now().date(); }
};

class TSystemClock final : public IClock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stands still until told to move.
class TFixedClock final : public IClock {
public:
    explicit TFixedClock(const QDateTime& now, bool install = true);
    ~TFixedClock() override;
    QDateTime Now() const override { return FNow; }
    void SetNow(const QDateTime& now) { FNow = now; }
    void AdvanceSecs(qint64 secs) { FNow = FNow.addSecs(secs); }

private:
    QDateTime FNow;
    const IClock* FPrevious = nullptr;
    bool FInstalled = false;
};

// The clock installed for the process (the system clock until another is set).
const IClock& Clock();
// Installs `clock` (not owned) and returns the previous one; nullptr restores
// the system clock.
const IClock* SetClock(const IClock* clock);
