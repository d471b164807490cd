#include "logic/context/utFIContext.h"

TFIContext::TFIContext(const QString& programPath) : FProgramPath(programPath) {}

TFIContext::~TFIContext() {
    // The reverse of the creation order: a module may use the ones made
    // before it until it is gone.  Each reference is cleared before its
    // module is freed.
    while (!FOwned.empty()) {
        const std::function<void()> free = std::move(FOwned.back());
        FOwned.pop_back();
        free();
    }
}
