// The floor of the start-up benchmark: a Qt program that shows an empty main
// window and, with FI_EXIT_WHEN_IDLE=1, quits once it is shown and idle - the
// same switch and the same moment the Field Interview program uses.
#include <QApplication>
#include <QMainWindow>
#include <QTextStream>
#include <QTimer>

namespace {

class TBareWindow final : public QMainWindow {
public:
    explicit TBareWindow(bool exitWhenIdle) : FExitWhenIdle(exitWhenIdle) {}

protected:
    void showEvent(QShowEvent* event) override {
        QMainWindow::showEvent(event);
        if (FExitWhenIdle && !FShown) {
            FShown = true;
            QTimer::singleShot(0, qApp, [this] {
                QTextStream(stdout) << "Main window shown: " << windowTitle() << Qt::endl;
                QCoreApplication::exit(0);
            });
        }
    }

private:
    bool FExitWhenIdle;
    bool FShown = false;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QByteArray exit = qgetenv("FI_EXIT_WHEN_IDLE");
    TBareWindow window(!exit.isEmpty() && exit != "0");
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(793, 545);
    window.show();
    return app.exec();
}
