// A workstation that draws numbers: the concurrency test of the server
// routines starts several of these at once.
//
//   tsNextNumberWorker <connection string of CFG> <count> <agency>
//
// Connects, prints "ready", waits for a line on standard input, then asks
// for <count> numbers of type FIR and prints each on its own line.  Any
// refusal or error goes to standard error and ends the program with code 1.

#include "core/utErrors.h"
#include "db/VhBackend.h"
#include "db/VhSQLDatabase.h"
#include "db/VhServerRoutines.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: tsNextNumberWorker <connection string> <count> <agency>\n");
        return 2;
    }
    QTextStream out(stdout);
    try {
        TVhSQLDatabase cfg;
        cfg.SetConnectString(args[1]);
        cfg.Open();
        const auto routines = CreateVhServerRoutines(cfg.Connection().Backend());
        out << "ready\n";
        out.flush();
        QTextStream in(stdin);
        in.readLine();
        const int count = args[2].toInt();
        for (int i = 0; i < count; ++i) {
            const TVhNextNumberResult r =
                routines->GetNextNumber(cfg, QStringLiteral("FIR"), args[3], QString());
            if (!r.Ok()) {
                std::fprintf(stderr, "refused: %d %s\n", r.ReturnValue, qPrintable(r.NextNumber));
                return 1;
            }
            out << r.NextNumber << '\n';
        }
        out.flush();
    } catch (const Exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
