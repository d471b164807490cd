// fi-admin: the administration program of the Field Interview program
// (workspaces, databases, demo data).  See adCommands.h for the commands.
#include "adCommands.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fi-admin"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int code = RunAdminCommand(app.arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return code;
}
