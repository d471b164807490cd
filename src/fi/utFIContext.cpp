#include "fi/utFIContext.h"

#include "access/dmAccess.h"
#include "access/dmMastCfg.h"
#include "fi/dmFI.h"
#include "mni/dmCounties.h"
#include "mni/dmMNI.h"

namespace {

// Makes a module once; the reference is set only when its constructor
// returned.
template <typename T> void CreateOnce(TFIContext& ctx, std::unique_ptr<T>& owner, T*& reference) {
    if (owner)
        return;
    owner = std::make_unique<T>(ctx);
    reference = owner.get();
}

// Frees a module, clearing its reference first.
template <typename T> void Free(std::unique_ptr<T>& owner, T*& reference) {
    reference = nullptr;
    owner.reset();
}

} // namespace

TFIContext::TFIContext(const QString& programPath) : FProgramPath(programPath) {}

TFIContext::~TFIContext() {
    // The reverse of the creation order: a module may use the ones made
    // before it until it is gone.
    Free(FFI, dtmFI);
    Free(FCounties, dtmCounties);
    Free(FMNI, dtmMNI);
    Free(FAccess, dtmAccess);
    Free(FMastCfg, dtmMastCfg);
}

void TFIContext::CreateMastCfg() {
    CreateOnce(*this, FMastCfg, dtmMastCfg);
}

void TFIContext::CreateAccess() {
    CreateOnce(*this, FAccess, dtmAccess);
}

void TFIContext::CreateMNI() {
    CreateOnce(*this, FMNI, dtmMNI);
}

void TFIContext::CreateCounties() {
    CreateOnce(*this, FCounties, dtmCounties);
}

void TFIContext::CreateFI() {
    CreateOnce(*this, FFI, dtmFI);
}

void TFIContext::CreateDataModules() {
    CreateMastCfg();
    CreateAccess();
    CreateMNI();
    CreateCounties();
    CreateFI();
}
