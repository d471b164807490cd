/*
 * Answers modal dialogs in GUI tests with two timers. A 5 ms poll gives each newly seen, visible
 * modal widget the next queued action, and a single-shot deadline closes whatever is still open
 * and records a failure. Poll never calls an action directly: it queues it on a zero timer and
 * counts it in FRunning until it returns, so Failure can tell a dialog that never came from an
 * action that has not finished.
 */
#include "support/tsModalDriver.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

TModalDriver::TModalDriver(int deadlineMs) {
    FPoll.setInterval(5);
    connect(&FPoll, &QTimer::timeout, this, &TModalDriver::Poll);
    FPoll.start();
    FDeadline.setSingleShot(true);
    connect(&FDeadline, &QTimer::timeout, this, &TModalDriver::Expire);
    FDeadline.start(deadlineMs);
}

TModalDriver::~TModalDriver() {
    FPoll.stop();
    FDeadline.stop();
}

TModalDriver& TModalDriver::Then(TAction action) {
    FPending.append(std::move(action));
    return *this;
}

QString TModalDriver::Failure() const {
    if (!FFailure.isEmpty())
        return FFailure;
    if (!FPending.isEmpty())
        return QStringLiteral("%1 expected modal dialog(s) never appeared").arg(FPending.size());
    if (FRunning)
        return QStringLiteral("an action has not finished");
    return QString();
}

void TModalDriver::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || FPending.isEmpty())
        return;
    // A widget that already got an action is skipped, so a dialog still open on later polls gets
    // only one.
    for (const QPointer<QWidget>& seen : FSeen) {
        if (seen == modal)
            return;
    }
    if (!modal->isVisible())
        return;
    FSeen.append(modal);
    TAction action = FPending.takeFirst();
    ++FRunning;
    QPointer<QWidget> target = modal;
    // The guarded pointer shows whether the dialog was deleted before the zero timer fired; that
    // case is recorded as the failure instead of running the action.
    QTimer::singleShot(0, this, [this, action, target] {
        if (target)
            action(target);
        else
            FFailure = QStringLiteral("the modal dialog went away before its action ran");
        ++FHandled;
        --FRunning;
    });
}

void TModalDriver::Expire() {
    FPoll.stop();
    int closed = 0;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        // Gives up after 20 rounds, so a modal widget that will not close cannot keep the loop
        // going.
        if (++closed > 20)
            break;
        if (auto* dlg = qobject_cast<QDialog*>(modal))
            dlg->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            modal->hide();
    }
    if (FFailure.isEmpty())
        FFailure = QStringLiteral("deadline passed: %1 action(s) pending, %2 dialog(s) closed by force")
                       .arg(FPending.size())
                       .arg(closed);
}
