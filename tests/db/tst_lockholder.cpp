// A second program for the record-lock tests: it opens a connection, edits
// one record (which takes the record's lock) and waits.
//
//   tst_lockholder <connection string> <table> <unique key>
//
// Prints "LOCKED" once the record is being edited, or "ERROR <message>" and
// ends.  Then reads commands from its standard input:
//   RELEASE   cancels the edit, which releases the lock; prints "RELEASED"
// and ends at the end of its input (closing the connection).
#include "core/utErrors.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::printf("ERROR usage: tst_lockholder <connection string> <table> <unique key>\n");
        return 2;
    }
    TVhSQLDatabase db;
    db.SetConnectString(args[1]);
    TVhMSQuery query;
    query.setObjectName(QStringLiteral("qryHolder"));
    query.SetConnection(&db);
    query.SetSQLText(QStringLiteral("SELECT * FROM [%1] WHERE UNIQUEKEY = :Key").arg(args[2]));
    try {
        query.ParamByName(QStringLiteral("Key")).SetAsString(args[3]);
        query.Open();
        if (query.IsEmpty())
            throw Exception(QStringLiteral("no record ") + args[3]);
        query.Edit();
    } catch (const Exception& e) {
        std::printf("ERROR %s\n", e.what());
        return 1;
    }
    std::printf("LOCKED\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "RELEASE") {
            query.Cancel();
            std::printf("RELEASED\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
