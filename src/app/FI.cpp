// Program entry of the Field Interview program.
#include <QApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Field Interview"));
    QTextStream(stdout) << "Field Interview" << Qt::endl;
    return 0;
}
