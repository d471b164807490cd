#pragma once
// The program-wide instances of the Field Interview program.
//
// The start-up sequence creates, in this order, dtmMastCfg, dtmAccess, dtmMNI,
// dtmCounties and dtmFI (then the main window, in the user-interface layer),
// and frees them in reverse order when the program ends.  Every data module
// and window reaches the others through the context it was created with; a
// test builds its own context against a temporary workspace, without windows.
//
//   TFIContext ctx(programPath);          // programPath: where the configuration search starts
//   ctx.CreateDataModules();              // or create them one by one, as the splash does
//   ctx.dtmFI->OpenAllDetailDataSets(...);

#include <QString>
#include <functional>
#include <memory>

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

    // Creation steps, in start-up order.  Each creates its module once; an
    // exception from a constructor leaves that reference empty and continues
    // outward (the modules after it are not created).
    void CreateMastCfg();
    void CreateAccess();
    void CreateMNI();
    void CreateCounties();
    void CreateFI();
    // All five in order.
    void CreateDataModules();

    // The program-wide references (null until created).
    TdtmMastCfg* dtmMastCfg = nullptr;
    TdtmAccess* dtmAccess = nullptr;
    TdtmMNI* dtmMNI = nullptr;
    TdtmCounties* dtmCounties = nullptr;
    TdtmFI* dtmFI = nullptr;

private:
    QString FProgramPath;
    std::unique_ptr<TdtmMastCfg> FMastCfg;
    std::unique_ptr<TdtmAccess> FAccess;
    std::unique_ptr<TdtmMNI> FMNI;
    std::unique_ptr<TdtmCounties> FCounties;
    std::unique_ptr<TdtmFI> FFI;
};
