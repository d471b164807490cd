#pragma once
// Drives modal dialogs in GUI tests.
//
//   TModalDriver driver;
//   driver.Then([&](QWidget* dlg) { QTest::keyClicks(...); button->click(); });
//   const bool ok = ShowSomethingModal();          // runs its own event loop
//   QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
//
// Every few milliseconds the driver looks at QApplication::activeModalWidget();
// each new modal widget gets the next queued action (which normally closes it).
// An action runs from its own zero timer, so a modal dialog it opens in turn
// (a warning box) is found and handled by the next action while the first
// action waits.  When the deadline passes, every modal widget still open is
// rejected and the driver records the failure, so a missed dialog fails the
// test instead of hanging it.

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>

class QWidget;

class TModalDriver final : public QObject {
    Q_OBJECT
public:
    using TAction = std::function<void(QWidget* dialog)>;

    explicit TModalDriver(int deadlineMs = 10000);
    ~TModalDriver() override;

    // Queues the action for the next modal widget that appears.
    TModalDriver& Then(TAction action);

    // True when every queued action ran and nothing timed out.
    bool Finished() const { return FFailure.isEmpty() && FPending.isEmpty() && FRunning == 0; }
    QString Failure() const;
    int Handled() const { return FHandled; }
    // The modal widgets met, in order (null once deleted).
    const QList<QPointer<QWidget>>& Seen() const { return FSeen; }

private:
    void Poll();
    void Expire();

    QList<TAction> FPending;
    QList<QPointer<QWidget>> FSeen;
    QTimer FPoll;
    QTimer FDeadline;
    QString FFailure;
    int FHandled = 0;
    int FRunning = 0;
};
