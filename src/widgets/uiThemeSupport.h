#pragma once
// The themed form base of every window of the program.
//
// Every window follows the workstation's message font: when it is created and
// again whenever the system settings change, its font becomes the system's
// message font, clamped to 8 to 9 points, and every child widget that has a
// font of its own in the window's old face gets the new face with its size
// difference kept (a label designed 2 points larger than the window stays 2
// points larger).  Fonts in any other face are left alone.  Date edits get
// readable calendar colours (a white month background or white title text
// designed into a calendar gives way to the colours of the colour scheme) and
// the window's font carried to their calendar pop-ups, also for date edits
// added to the window later.
//
//   class TfrmSomething : public TKorThemeForm { Q_OBJECT ... };        // a dialog
//   class TfrmMainFI : public TKorThemeMainWindow { Q_OBJECT ... };     // the main window
//   class TfrmLoginDialog : public TKorStartupForm { Q_OBJECT ... };    // shown before the main window
//
// The work is done by TKorTheme, attached to the window by the base.  The font
// is applied when the window is first polished (before it is shown); a form
// that measures itself in its constructor calls AfterConstruction() first.

#include <QDialog>
#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>
#include <QWindow>

class QCalendarWidget;
class QDateTimeEdit;
class QMenuBar;

class TKorTheme final : public QObject {
    Q_OBJECT
public:
    // Attaches to `form` (which owns it) and watches it for polish, show and
    // settings changes.
    explicit TKorTheme(QWidget* form);

    QWidget* Form() const { return FForm; }

    // The system's message font clamped to 8 to 9 points (the program's
    // default font when the system names no message font).
    static QFont SystemMessageFont();
    // `font` with its size clamped to 8 to 9 points.
    static QFont ClampFontSize(const QFont& font);

    // Carries a change of a window's font from `oldFont` to `newFont` to the
    // widgets inside `container` that have a font of their own (and to the
    // calendar pop-ups of its date edits).  Called before the window's own
    // font is replaced.
    static void ScaleChildFonts(QWidget* container, const QFont& oldFont, const QFont& newFont);
    // One font: in the old face it gets the new face and keeps its size
    // difference to the old font; in any other face it is returned unchanged.
    static QFont AdjustFont(const QFont& font, const QFont& oldFont, const QFont& newFont);

    // A white month background becomes the scheme's base colour and white
    // title text the scheme's highlighted-text colour; other colours stay.
    // (For a date edit: its calendar pop-up, if it has been made; a pop-up
    // made later is fixed when it first shows.)
    static void FixCalendarColors(QCalendarWidget* calendar);
    static void FixCalendarColors(QDateTimeEdit* edit);

    // Redraws a menu bar with the current font.
    static void RefreshMenu(QMenuBar* menu);

    // Runs once when the form is complete (first polish, or called by the form).
    void AfterConstruction();
    bool Constructed() const { return FConstructed; }
    // The form's font := the system message font; child fonts follow.
    void ApplySystemFont();
    // Fixes the date edits inside `component` and watches its containers, so
    // that date edits created in them later are fixed as well.
    void HookRecordViewControls(QObject* component);
    // System settings changed: font and calendar colours again.
    void ThemeChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Readable colours and the edit's font (unless it has its own) for the
    // calendar pop-up of `edit`.
    static void PrepareCalendar(QCalendarWidget* calendar, const QWidget* edit);
    void HookWidget(QWidget* widget);
    void WatchContainer(QWidget* widget);

    QWidget* FForm;
    bool FConstructed = false;
    bool FApplying = false;
};

// The program's main window: the one registered, or else the first top-level
// QMainWindow.  Null before the main window exists.
QWidget* KorMainWindow();
void SetKorMainWindow(QWidget* window);

// Base of the program's windows; TBase is QDialog, QMainWindow or QWidget.
template <class TBase> class TKorThemeFormOf : public TBase {
public:
    explicit TKorThemeFormOf(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags())
        : TBase(parent, flags), FTheme(new TKorTheme(this)) {}

    TKorTheme* Theme() const { return FTheme; }
    void AfterConstruction() { FTheme->AfterConstruction(); }
    void ApplySystemFont() { FTheme->ApplySystemFont(); }
    void ThemeChange() { FTheme->ThemeChange(); }

private:
    TKorTheme* FTheme;
};

// Base of the windows shown before the main window (splash, login): while
// there is no active main window such a window is an ordinary top-level
// window of its own (no transient parent, not a tool window), so it has its
// own taskbar button.
template <class TBase> class TKorStartupFormOf : public TKorThemeFormOf<TBase> {
public:
    using TKorThemeFormOf<TBase>::TKorThemeFormOf;

    // True when no main window exists yet or it is not the active window.
    static bool OwnsTaskbarButton() {
        QWidget* main = KorMainWindow();
        return main == nullptr || !main->isActiveWindow();
    }
    bool HasOwnTaskbarButton() const { return FOwnTaskbarButton; }

    void setVisible(bool visible) override {
        if (visible && !this->testAttribute(Qt::WA_WState_Created)) {
            FOwnTaskbarButton = OwnsTaskbarButton();
            if (FOwnTaskbarButton) {
                Qt::WindowFlags flags = this->windowFlags();
                if ((flags & Qt::WindowType_Mask) != Qt::Window)
                    this->setWindowFlags((flags & ~Qt::WindowType_Mask) | Qt::Window);
            }
        }
        TBase::setVisible(visible);
    }

protected:
    void showEvent(QShowEvent* event) override {
        if (FOwnTaskbarButton && this->windowHandle())
            this->windowHandle()->setTransientParent(nullptr);
        TBase::showEvent(event);
    }

private:
    bool FOwnTaskbarButton = false;
};

using TKorThemeForm = TKorThemeFormOf<QDialog>;
using TKorThemeMainWindow = TKorThemeFormOf<QMainWindow>;
using TKorThemeWidget = TKorThemeFormOf<QWidget>;
using TKorStartupForm = TKorStartupFormOf<QDialog>;
using TKorStartupWidget = TKorStartupFormOf<QWidget>;
