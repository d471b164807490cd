#pragma once
// The splash window shown while the program starts.
//
// A borderless white window of 531 x 310 in the middle of the screen with the
// product logo, the program group, the module name, the version and, at the
// bottom, a progress bar (0 to 100) with the caption of the current step.  All
// texts and the bar are drawn in the suite's blue, RGB(47, 96, 187).  The
// labels and the bar are hidden when the window is created; the start-up shows
// the bar and the step caption, and the first step shows the three labels.
//
//   TfrmSplash splash;
//   splash.show();
//   splash.ShowProgress();
//   splash.PrimaryStepIt(5, "Configuration Tables");    // 20 %
//
// The window lives until the main window is first shown: the main window's
// show handler calls FreeSplashWindow() before it does anything else.
//
// InitializeObjects creates a list of objects in order, optionally with a
// splash window of its own that shows one step per object.

#include "widgets/uiThemeSupport.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <type_traits>

class QFrame;
class QLabel;
class QProgressBar;

// How to make one object: called with the owner the object is to get (the
// application object for components; null for windows, which the
// application registers instead).
using TVhObjectClass = std::function<QObject*(QObject* AOwner)>;

// The class T as a TVhObjectClass: a widget is constructed without parent, any
// other object with the owner as its parent.
template <class T> TVhObjectClass VhObjectClass() {
    return [](QObject* owner) -> QObject* {
        if constexpr (std::is_base_of_v<QWidget, T>) {
            Q_UNUSED(owner);
            return new T();
        } else {
            return new T(owner);
        }
    };
}

// One object for InitializeObjects to create.
class TVhCreationItem {
public:
    TVhCreationItem(QObject** AObjectRef, TVhObjectClass AObjectClass, const QString& ACaption,
                    bool AAppCreate)
        : Caption(ACaption), ObjectRef(AObjectRef), ObjectClass(std::move(AObjectClass)),
          AppCreate(AAppCreate) {}

    QString Caption;            // step caption shown while the object is created
    QObject** ObjectRef;        // where the new object's reference is stored
    TVhObjectClass ObjectClass; // how to make it
    // True: created as an application form (registered with the application;
    // the first such window becomes the main window).  False: created with
    // the application object as owner.
    bool AppCreate;
};

class TfrmSplash : public TKorStartupWidget {
    Q_OBJECT
    Q_PROPERTY(int MaxSteps READ MaxSteps WRITE SetMaxSteps)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString ModuleName READ ModuleName WRITE SetModuleName)
    Q_PROPERTY(QString ProgramGroup READ ProgramGroup WRITE SetProgramGroup)

public:
    // The colour of the texts and the bar.
    static QColor TextColor();

    // Bar at 0, FileName = the program's own executable, MaxSteps 10, no step yet.
    explicit TfrmSplash(QWidget* parent = nullptr);
    ~TfrmSplash() override;

    // One step of `iMax`: the first step shows the program group, module
    // name and version; the caption becomes "Initializing [" + the trimmed
    // caption + "]..."; the bar goes to step * 100 / iMax (truncated); pending
    // events are processed so that the window repaints.
    void PrimaryStepIt(int iMax, const QString& sCaption);
    // The same with iMax = MaxSteps.
    void PrimaryStepIt(const QString& sCaption);

    // Makes the progress bar and the step caption visible and repaints.
    void ShowProgress();

    int MaxSteps() const { return FMaxSteps; }
    void SetMaxSteps(int value) { FMaxSteps = value; }
    // Steps taken so far.
    int StepCount() const { return FStepCount; }
    // The caption of the current step and the bar's position (0 to 100), as
    // shown.
    QString PrimaryCaption() const;
    int PrimaryPosition() const;

    // The file whose version values the labels show.  Setting it refreshes
    // ModuleName (the application info's LongGroupName, else the file's
    // ProductName), ProgramGroup (LongName, else FileDescription) and the
    // version label ("Version " + FileVersion); a file without version
    // values shows "Value Not Available".
    QString FileName() const { return FFileName; }
    void SetFileName(const QString& value);
    QString ModuleName() const { return FModuleName; }
    void SetModuleName(const QString& value);
    QString ProgramGroup() const { return FProgramGroup; }
    void SetProgramGroup(const QString& value);

    // Creates every item in order.  With AShowSplash a splash window of its
    // own (no owner) shows one step per item and one more at the end, under
    // the hourglass.  The splash is freed and the cursor given back on every
    // exit; an exception from a constructor reaches the caller and the items
    // after it are not created.  An empty list does nothing at all.
    static void InitializeObjects(const QList<TVhCreationItem>& ACreationItems, bool AShowSplash);

private:
    QFrame* pnlMain = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* lblPROGRAM_GROUP = nullptr;
    QLabel* lblMODULE_NAME = nullptr;
    QLabel* lblVERSION_NO = nullptr;
    QLabel* lblPrimaryCaption = nullptr;
    QProgressBar* pbarPrimary = nullptr;

    int FStepCount = 0;
    int FMaxSteps = 10;
    QString FFileName;
    QString FModuleName;
    QString FProgramGroup;
};

// The splash window of the start-up (frmSplash), null once freed.
TfrmSplash* SplashWindow();
void SetSplashWindow(TfrmSplash* splash);
// Frees the start-up's splash window (if it still exists) and clears the
// reference.  The main window calls it first thing when it is first shown.
void FreeSplashWindow();
