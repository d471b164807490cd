#pragma once
// The steps of the program's start-up that create its parts.
//
// After the splash window is up, the start-up creates the program-wide data
// modules in a fixed order, with a progress step before each group, and then
// the main window:
//
//   step "Configuration Tables"   dtmMastCfg, dtmAccess, dtmMNI, dtmCounties
//   step "FI Tables"              dtmFI
//   office mode only:  steps "User Access Tables" and "MNI Tables"
//   step "GUI"                    the main window
//
// Every step counts one of five, so the progress reads 20, 40, 60, 80, 100 per
// cent in office mode and 20, 40, 60 in mobile mode (the mode is the FI
// module's IsMobile).  Each module exists before the next is made: the
// master configuration before everything, the access module before the MNI
// module, all five before the main window.  An error stops the sequence where
// it happens and reaches the caller; the modules made so far stay in the
// context, and nothing after the failing step is made.

#include <QString>
#include <functional>

class TFIContext;

// Where the start-up shows its progress (the splash window).
class IVhStartupProgress {
public:
    virtual ~IVhStartupProgress() = default;
    // One step out of `iMax` with the caption of what is being made.
    virtual void PrimaryStepIt(int iMax, const QString& sCaption) = 0;
};

// The number every start-up step counts against.
inline constexpr int kStartupStepTotal = 5;

// Creates the five data modules through `ctx`, in start-up order, without
// progress steps: the one place outside the start-up that knows all of them
// (tests, benchmarks and tools that need the whole program's modules).
void CreateDataModules(TFIContext& ctx);

// Creates the five data modules through `ctx` and then calls
// `createMainWindow`, with the progress steps above.
void RunStartupSteps(TFIContext& ctx, IVhStartupProgress& progress,
                     const std::function<void()>& createMainWindow);
