// Speed of the number allocator (vhsp_GetNextNumber;1) on one connection.
//
//   bench_numbers [--count N] [--runs K] [--backend sqlite|postgres|all] [--pg-log FILE]
//
// Makes a CFG database with one agency, then times, K times each, in
// alternation, N repetitions of:
//   floor:      one plain INSERT and one DELETE of a CfgNextNumber row, each
//               committed on its own, through a prepared QSqlQuery on the same
//               connection (the least a number can cost: one written and
//               committed row);
//   procedure:  GetNextNumber of the server-routine interface (a stored-
//               procedure component routed to the program's own routine: a
//               write transaction with the agency look-up and the upsert);
//   routine:    the routine itself on the raw connection (without the
//               component);
// and prints numbers per second of each, best run, and the ratio to the
// floor.  SQLite runs in a temporary folder; PostgreSQL uses FI_BENCH_PG (the
// connection string of a maintenance database) or the FI_TEST_PG_* variables
// of the tests, and works in a new database that it drops again.  With
// --pg-log (the PostgreSQL server's log file, the connecting user a
// superuser) it also counts the round trips of each (bsRoundTrips.h), in a
// pass of its own after the timed runs.

#include "../bsBackends.h"
#include "../bsRoundTrips.h"
#include "core/utErrors.h"
#include "core/utUniqueKey.h"
#include "db/VhBackend.h"
#include "db/VhLocalRoutines.h"
#include "db/VhSQLDatabase.h"
#include "db/VhSchema.h"
#include "db/VhServerRoutines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

qint64 Time(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed();
}

double PerSecond(int count, qint64 nsecs) {
    return nsecs > 0 ? count * 1e9 / double(nsecs) : 0.0;
}

void Run(const QString& label, const QString& connStr, int count, int runs, const QString& pgLog) {
    std::printf("\n%s: %d numbers per run, %d runs\n", qPrintable(label), count, runs);
    std::fflush(stdout);
    {
        auto c = TVhConnection::Open(connStr, -1, true);
        TVhSchema::Instance().CreateOrUpgrade(*c, QStringLiteral("CFG"));
        c->Exec(QStringLiteral(
                    "INSERT INTO CFGAGNCY (ORG, ORG_ABBREV, [PRIMARY], UNIQUEKEY) VALUES ('Bench', 'ABC', "
                    "1, :K)"),
                {{QStringLiteral("K"), NewUniqueKey()}});
    }
    TVhSQLDatabase db;
    db.SetConnectString(connStr);
    db.Open();
    TVhConnection& c = db.Connection();
    const auto routines = CreateVhServerRoutines(c.Backend());

    QSqlQuery insert =
        c.Prepare(QStringLiteral("INSERT INTO CfgNextNumber (AGENCY, TYPE, NUMBERYEAR, LASTNUMBER, "
                                 "UNIQUEKEY) VALUES ('ZZZ', 'FIR', :Y, 1, :K)"),
                  {{QStringLiteral("Y"), 0}, {QStringLiteral("K"), QString()}});
    QSqlQuery remove = c.Prepare(QStringLiteral("DELETE FROM CfgNextNumber WHERE UNIQUEKEY = :K"),
                                 {{QStringLiteral("K"), QString()}});
    auto floor = [&] {
        for (int i = 0; i < count; ++i) {
            const QString key = NewUniqueKey();
            insert.bindValue(0, i);
            insert.bindValue(1, key);
            if (!insert.exec())
                throw EDatabaseError(insert.lastError().text());
            remove.bindValue(0, key);
            if (!remove.exec())
                throw EDatabaseError(remove.lastError().text());
        }
    };
    QString last;
    auto procedure = [&] {
        for (int i = 0; i < count; ++i) {
            const TVhNextNumberResult r =
                routines->GetNextNumber(db, QStringLiteral("FIR"), QStringLiteral("ABC"), QString());
            if (!r.Ok())
                throw Exception(QStringLiteral("refused: ") + r.NextNumber);
            last = r.NextNumber;
        }
    };
    auto routine = [&] {
        for (int i = 0; i < count; ++i) {
            const TVhNextNumberResult r =
                VhLocalGetNextNumber(c, QStringLiteral("FIR"), QStringLiteral("ABC"), QString());
            if (!r.Ok())
                throw Exception(QStringLiteral("refused: ") + r.NextNumber);
            last = r.NextNumber;
        }
    };

    qint64 bestFloor = std::numeric_limits<qint64>::max();
    qint64 bestProc = bestFloor;
    qint64 bestRoutine = bestFloor;
    Time([&] { // warm up
        const int saved = count;
        count = std::max(1, count / 10);
        floor();
        procedure();
        count = saved;
    });
    for (int r = 0; r < runs; ++r) {
        const qint64 f = Time(floor);
        const qint64 p = Time(procedure);
        const qint64 n = Time(routine);
        bestFloor = std::min(bestFloor, f);
        bestProc = std::min(bestProc, p);
        bestRoutine = std::min(bestRoutine, n);
        std::printf("  run %d: floor %8.0f/s   procedure %8.0f/s   routine %8.0f/s\n", r + 1,
                    PerSecond(count, f), PerSecond(count, p), PerSecond(count, n));
        std::fflush(stdout);
    }
    std::printf(
        "  best: floor (INSERT+DELETE) %.0f/s (%.3f ms each), next number through the component %.0f/s "
        "(%.3f ms), routine alone %.0f/s (%.3f ms)\n",
        PerSecond(count, bestFloor), bestFloor / 1e6 / count, PerSecond(count, bestProc),
        bestProc / 1e6 / count, PerSecond(count, bestRoutine), bestRoutine / 1e6 / count);
    std::printf("  a number takes %.2f times the floor (routine alone %.2f); last number %s\n",
                double(bestProc) / double(bestFloor), double(bestRoutine) / double(bestFloor),
                qPrintable(last));
    if (TRoundTrips counter(pgLog, c); counter.Active()) {
        const int saved = count;
        count = 100;
        const auto trips = [&](const std::function<void()>& f) {
            counter.Start();
            f();
            return counter.Count() / double(count);
        };
        const double f = trips(floor);
        const double p = trips(procedure);
        const double n = trips(routine);
        count = saved;
        std::printf("  round trips: floor %.2f, next number through the component %.2f, routine alone %.2f\n",
                    f, p, n);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const TBenchArgs a = ReadBenchArgs(app.arguments(), "--count", 2000);
    const QStringList args = app.arguments();
    const qsizetype log = args.indexOf(QStringLiteral("--pg-log"));
    const QString pgLog = log > 0 && log + 1 < args.size() ? args[log + 1] : QString();
    return RunOnBackends(a.backend, {QStringLiteral("CFG"), QStringLiteral("CFG"), false},
                         [&](const QString& name, const QString& conn) {
                             Run(name, conn, a.count, a.runs, pgLog);
                             return true;
                         });
}
