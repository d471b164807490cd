// A child process for the program tests: holds a write lock on the
// connection registry until its standard input ends.
//
//   tsRegistryLocker <connection string of the registry>
//
// SQLite: a BEGIN EXCLUSIVE transaction on the registry's file (no other
// connection can read it); PostgreSQL: the ConnectLib table locked in ACCESS
// EXCLUSIVE mode inside an open transaction.  Prints "locked" once it holds
// the lock; exit code 2 when it cannot take it.
#include "core/utErrors.h"
#include "db/VhBackend.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QTextStream out(stdout);
    try {
        TVhOpenOptions options;
        options.journal = TVhSqliteJournal::AsStored;
        auto connection = TVhConnection::Open(QString::fromLocal8Bit(argv[1]), options);
        if (connection->Backend() == TVhBackend::SQLite) {
            connection->ExecNative(QStringLiteral("BEGIN EXCLUSIVE"));
        } else {
            connection->ExecNative(QStringLiteral("BEGIN"));
            connection->ExecNative(QStringLiteral("LOCK TABLE ConnectLib IN ACCESS EXCLUSIVE MODE"));
        }
        out << "locked" << Qt::endl;
        // Held until the test closes our standard input.
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), stdin))
            ;
        connection->Rollback();
    } catch (const Exception& e) {
        QTextStream(stderr) << e.Message() << Qt::endl;
        return 2;
    }
    return 0;
}
