// A workstation that draws numbers, and may edit a shared report after each:
// the concurrency tests start several of these at once.
//
//   tsNextNumberWorker <connection string of CFG> <count> <agency>
//                      [<connection string of FI> <UNIQUEKEY of an FI report>]
//
// Connects, prints "ready", waits for a line on standard input, then asks
// for <count> numbers of type FIR and prints each on its own line.  With a
// report, after each number it also edits the report as a user would: Edit
// (which takes the record's lock and reads the record again), CADNO raised by
// one (a counter kept as text) after 2 ms of typing, Post (which releases the
// lock); an edit
// refused because another workstation holds the lock is tried again after a
// few milliseconds.  It ends with the line "# refused <n>", the number of
// refused edits.  Any refused number or other error goes to standard error and
// ends the program with code 1.

#include "core/utErrors.h"
#include "db/VhBackend.h"
#include "db/VhMSAccess.h"
#include "db/VhRecordLock.h"
#include "db/VhSQLDatabase.h"
#include "db/VhServerRoutines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 && args.size() != 6) {
        std::fprintf(stderr, "usage: tsNextNumberWorker <connection string> <count> <agency> "
                             "[<FI connection string> <report key>]\n");
        return 2;
    }
    QTextStream out(stdout);
    try {
        TVhSQLDatabase cfg;
        cfg.SetConnectString(args[1]);
        cfg.Open();
        const auto routines = CreateVhServerRoutines(cfg.Connection().Backend());
        TVhSQLDatabase fi;
        std::unique_ptr<TVhMSQuery> report;
        if (args.size() == 6) {
            fi.SetConnectString(args[4]);
            report = std::make_unique<TVhMSQuery>();
            report->setObjectName(QStringLiteral("qryReport"));
            report->SetConnection(&fi);
            report->SetSQLText(QStringLiteral("SELECT * FROM FI WHERE UNIQUEKEY = :Key"));
            report->ParamByName(QStringLiteral("Key")).SetAsString(args[5]);
            report->Open();
            if (report->IsEmpty())
                throw Exception(QStringLiteral("no report ") + args[5]);
        }
        out << "ready\n";
        out.flush();
        QTextStream in(stdin);
        in.readLine();
        const int count = args[2].toInt();
        int refused = 0;
        for (int i = 0; i < count; ++i) {
            const TVhNextNumberResult r =
                routines->GetNextNumber(cfg, QStringLiteral("FIR"), args[3], QString());
            if (!r.Ok()) {
                std::fprintf(stderr, "refused: %d %s\n", r.ReturnValue, qPrintable(r.NextNumber));
                return 1;
            }
            out << r.NextNumber << '\n';
            if (!report)
                continue;
            QElapsedTimer waited;
            waited.start();
            for (;;) {
                try {
                    report->Edit();
                    break;
                } catch (const EVhDBLockError&) {
                    ++refused;
                    if (waited.elapsed() > 60000)
                        throw Exception(QStringLiteral("the report stayed locked for a minute"));
                    QThread::usleep(500 + QRandomGenerator::global()->bounded(2500));
                }
            }
            // The user types for a moment while holding the lock.
            TVhField& counter = report->FieldByName(QStringLiteral("CADNO"));
            const int value = counter.AsString().trimmed().toInt();
            QThread::msleep(2);
            counter.SetAsString(QString::number(value + 1));
            report->Post();
        }
        if (report)
            out << "# refused " << refused << '\n';
        out.flush();
    } catch (const Exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
