// The database floor of the start-up benchmark: the bare Qt main window of
// bench_startup_bare that first loads the SQLite driver and opens the suite's
// database files the Field Interview program opens at start-up, each with the
// program's setting (synchronous NORMAL; the journal mode is the file's own)
// and one statement that reads its schema, as the first statement of every
// connection does.  The files are kept open, one connection each, until the
// program ends.
//
//   FI_FLOOR_DATABASES=<file>,<file>,...   (a file may be named more than once)
//   FI_FLOOR_TEXT=1                        the window also shows text (a menu
//                                          bar and a label): the cost of the
//                                          fonts, which an empty window never
//                                          loads
//
// With FI_EXIT_WHEN_IDLE=1 it quits once its window is shown and idle,
// printing "Main window shown: <title>".
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList files =
        qEnvironmentVariable("FI_FLOOR_DATABASES").split(QLatin1Char(','), Qt::SkipEmptyParts);
    int number = 0;
    for (const QString& file : files) {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor_%1").arg(++number));
        db.setDatabaseName(file);
        QSqlQuery q(db);
        if (!db.open() || !q.exec(QStringLiteral("PRAGMA synchronous=NORMAL")) ||
            !q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next()) {
            QTextStream(stderr) << file << ": " << db.lastError().text() << q.lastError().text() << Qt::endl;
            return 1;
        }
    }
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("SQL floor"));
    window.resize(793, 545);
    const QByteArray text = qgetenv("FI_FLOOR_TEXT");
    if (!text.isEmpty() && text != "0") {
        window.menuBar()->addMenu(QStringLiteral("&File"));
        window.setCentralWidget(new QLabel(QStringLiteral("Field Interview"), &window));
    }
    window.show();
    const QByteArray exit = qgetenv("FI_EXIT_WHEN_IDLE");
    if (!exit.isEmpty() && exit != "0")
        QTimer::singleShot(0, qApp, [&window] {
            QTextStream(stdout) << "Main window shown: " << window.windowTitle() << Qt::endl;
            QCoreApplication::exit(0);
        });
    return app.exec();
}
