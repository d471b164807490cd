#pragma once
// The Qt implementation of the prompt interface.
//
// The program installs one TQtUserPrompts at start-up:
//
//   TQtUserPrompts prompts;      // installs itself, restores the previous one on destruction
//
// Message boxes, input boxes and the timed notice are built here.  The
// program's own dialogs (sign-in, change password, the mobile user check, the
// mobile configuration) are forms of the subsystems above this library: the
// program's implementation (TFIUserPrompts, app/uiFIUserPrompts.h) derives
// from this class and shows them, each through RunModal.

#include "core/utUserPrompts.h"

#include <QDialog>
#include <functional>

class QLabel;
class QMessageBox;

class TQtUserPrompts : public IUserPrompts {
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

protected:
    // Shows a modal dialog through `show`: with the ordinary arrow while the
    // hourglass is up.
    bool RunModal(const std::function<bool()>& show);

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

    int Seconds() const { return FSeconds; }
    // Height of the letter A in the window's font; the layout is measured in it.
    int LineHeight() const { return FLineHeight; }

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* lblText = nullptr;
    int FSeconds = 0;
    int FLineHeight = 0;
    bool FTimeUp = false;
};
