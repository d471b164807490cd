// fi-admin: the administration program of the Field Interview program.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream(stderr) << "usage: fi-admin <command> ..." << Qt::endl;
    return 2;
}
