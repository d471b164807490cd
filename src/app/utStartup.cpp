/*
 * Builds the program's data modules through the context in a fixed order, either silently or with
 * a progress step before each group, and then hands control to the caller's main-window callback.
 */
#include "app/utStartup.h"

#include "logic/access/dmAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/mni/dmCounties.h"
#include "logic/mni/dmMNI.h"

void CreateDataModules(TFIContext& ctx) {
    ctx.Create(ctx.dtmMastCfg);
    ctx.Create(ctx.dtmAccess);
    ctx.Create(ctx.dtmMNI);
    ctx.Create(ctx.dtmCounties);
    ctx.Create(ctx.dtmFI);
}

void RunStartupSteps(TFIContext& ctx, IVhStartupProgress& progress,
                     const std::function<void()>& createMainWindow) {
    progress.PrimaryStepIt(kStartupStepTotal, QStringLiteral("Configuration Tables"));
    ctx.Create(ctx.dtmMastCfg);
    ctx.Create(ctx.dtmAccess);
    ctx.Create(ctx.dtmMNI);
    ctx.Create(ctx.dtmCounties);

    progress.PrimaryStepIt(kStartupStepTotal, QStringLiteral("FI Tables"));
    ctx.Create(ctx.dtmFI);

    // These two steps create nothing and only advance the progress, giving five steps of
    // kStartupStepTotal in office mode against three in mobile mode.
    if (!ctx.dtmFI->IsMobile()) {
        progress.PrimaryStepIt(kStartupStepTotal, QStringLiteral("User Access Tables"));
        progress.PrimaryStepIt(kStartupStepTotal, QStringLiteral("MNI Tables"));
    }

    progress.PrimaryStepIt(kStartupStepTotal, QStringLiteral("GUI"));
    // An empty function skips the window, so the steps can run without any GUI.
    if (createMainWindow)
        createMainWindow();
}
