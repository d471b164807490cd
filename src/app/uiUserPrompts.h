#pragma once
// The Qt implementation of the prompt interface.
//
// The program installs one TQtUserPrompts at start-up:
//
//   TQtUserPrompts prompts;      // installs itself, restores the previous one on destruction
//
// Message boxes, input boxes and the timed notice are built here; named modal
// dialogs ("Login", "ChangePassword", ...) are found in a registry of dialog
// factories that the user-interface units fill (see RegisterDialog and
// RegisterProgramDialogs).

#include "core/utUserPrompts.h"

#include <QDialog>
#include <QVariantMap>
#include <functional>

class QLabel;
class QMessageBox;

// Shows one named dialog: reads its input from `values`, shows it modally,
// writes its output back into `values` and returns the modal result.
using TDialogFactory = std::function<TModalResult(QVariantMap& values)>;

class TQtUserPrompts final : public IUserPrompts {
public:
    explicit TQtUserPrompts(bool install = true);
    ~TQtUserPrompts() override;
    TQtUserPrompts(const TQtUserPrompts&) = delete;
    TQtUserPrompts& operator=(const TQtUserPrompts&) = delete;

    TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                            const QString& caption = QString()) override;
    void ShowMessage(const QString& text) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value,
                    bool masked = false) override;
    void ShowTimedMessage(const QString& caption, const QString& text, int seconds) override;
    // Throws Exception when no dialog is registered under the name.
    TModalResult ShowDialog(const QString& dialogName, QVariantMap& values) override;
    void BeginBusy() override;
    void EndBusy() override;

    int BusyDepth() const { return FBusy; }

    // Builds the message box MessageDlg shows (not shown yet): icon of the
    // type, the buttons in the usual order, the default and escape buttons,
    // the caption (the program's title when empty).
    static QMessageBox* CreateMessageDialog(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                            const QString& caption, QWidget* parent = nullptr);
    // The result of the button `clicked` of a box made by CreateMessageDialog.
    static TModalResult MessageDialogResult(QMessageBox* box);

    // The dialog registry.  Names compare without regard to case; a second
    // registration under a name replaces the first.
    static void RegisterDialog(const QString& dialogName, TDialogFactory factory);
    static void UnregisterDialog(const QString& dialogName);
    static bool IsDialogRegistered(const QString& dialogName);

    // Registers the dialogs of the program's units ("Login", "ChangePassword",
    // ...).  Called by the constructor; safe to call more than once.
    static void RegisterProgramDialogs();

private:
    int FBusy = 0;
    IUserPrompts* FPrevious = nullptr;
    bool FInstalled = false;
};

// The timed notice: a small always-on-top window without system menu that
// shows a text for a number of seconds.  It is modal (the rest of the program
// takes no input), keeps painting, ignores keys and close requests, and closes
// itself when its time is up.
class TTimedMessageWindow final : public QDialog {
    Q_OBJECT
public:
    TTimedMessageWindow(const QString& caption, const QString& text, int seconds, QWidget* parent = nullptr);

    // Shows the window modally until its time is up.
    void Execute();

    QLabel* lblText = nullptr;
    int Seconds() const { return FSeconds; }
    // Height of the letter A in the window's font; the layout is measured in it.
    int LineHeight() const { return FLineHeight; }

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int FSeconds = 0;
    int FLineHeight = 0;
    bool FTimeUp = false;
};
