#pragma once
// The program-wide instances of the Field Interview program.
//
// The start-up sequence creates, in this order, dtmMastCfg, dtmAccess, dtmMNI,
// dtmCounties and dtmFI (then the main window, in the user-interface layer),
// and the context frees them in the reverse order of their creation when it
// ends.  Every data module and window reaches the others through the context
// it was created with; a test builds its own context against a temporary
// workspace, without windows.
//
// The context only knows the modules by name: it sits below every subsystem,
// so each data module can see it without seeing the others.  A module is made
// where its type is known (the program's start-up, a test):
//
//   TFIContext ctx(programPath);          // programPath: where the configuration search starts
//   ctx.Create(ctx.dtmMastCfg);           // each module once, in start-up order
//   ctx.Create(ctx.dtmFI)->OpenAllDetailDataSets(...);

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TdtmMastCfg;
class TdtmAccess;
class TdtmMNI;
class TdtmCounties;
class TdtmFI;

class TFIContext {
public:
    // `programPath`: the program's own executable (empty: the running
    // program); the data modules' configuration components search from it.
    explicit TFIContext(const QString& programPath = QString());
    ~TFIContext();
    TFIContext(const TFIContext&) = delete;
    TFIContext& operator=(const TFIContext&) = delete;

    const QString& ProgramPath() const { return FProgramPath; }

    // Creates the module behind `reference` (one of the references below)
    // once, from this context, and returns it.  An exception from the
    // module's constructor leaves the reference empty and reaches the caller.
    template <class T> T* Create(T*& reference) {
        if (reference)
            return reference;
        std::unique_ptr<T> module = std::make_unique<T>(*this);
        T* made = module.get();
        FOwned.reserve(FOwned.size() + 1); // the push below cannot fail once the module is released
        FOwned.emplace_back([&reference, owned = module.release()] {
            reference = nullptr;
            delete owned;
        });
        reference = made;
        return made;
    }

    // The program-wide references (null until created).
    TdtmMastCfg* dtmMastCfg = nullptr;
    TdtmAccess* dtmAccess = nullptr;
    TdtmMNI* dtmMNI = nullptr;
    TdtmCounties* dtmCounties = nullptr;
    TdtmFI* dtmFI = nullptr;

private:
    QString FProgramPath;
    // What frees each module made here, in creation order.
    std::vector<std::function<void()>> FOwned;
};
