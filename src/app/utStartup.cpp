#include "app/utStartup.h"

#include "fi/dmFI.h"
#include "fi/utFIContext.h"

void RunStartupSteps(TFIContext& ctx, IVhStartupProgress& progress,
                     const std::function<void()>& createMainWindow) {
    progress.PrimaryStepIt(kStartupStepTotal, QStringLiteral("Configuration Tables"));
    ctx.CreateMastCfg();
    ctx.CreateAccess();
    ctx.CreateMNI();
    ctx.CreateCounties();

    progress.PrimaryStepIt(kStartupStepTotal, QStringLiteral("FI Tables"));
    ctx.CreateFI();

    if (!ctx.dtmFI->IsMobile()) {
        progress.PrimaryStepIt(kStartupStepTotal, QStringLiteral("User Access Tables"));
        progress.PrimaryStepIt(kStartupStepTotal, QStringLiteral("MNI Tables"));
    }

    progress.PrimaryStepIt(kStartupStepTotal, QStringLiteral("GUI"));
    if (createMainWindow)
        createMainWindow();
}
