// Cost of a record lock.
//
//   bench_locks [--iterations N] [--runs K] [--backend sqlite|postgres|all] [--pg-log FILE]
//
// On one connection of each back end, times N iterations (2,000 by default),
// K times each (5), in alternation, and prints the best time per iteration:
//   floor:  one plain INSERT and one DELETE of a row (a statement prepared
//           once, executed twice per iteration) - what any lock kept in a
//           table costs at least;
//   lock:   take and release the lock of a record through the back end's
//           lock provider (a new unique key each time), with the share of
//           the take and of the release;
//   edit:   Edit + Cancel of a record in a TVhMSQuery (re-read of the record
//           and the lock), and the same with RecordLocksMake off.
// SQLite runs in a temporary folder; PostgreSQL uses the connection string in
// FI_BENCH_PG (a maintenance database of a server, e.g.
// "Provider=PostgreSQL;Host=127.0.0.1;Port=5432;Database=postgres;User ID=postgres")
// or the FI_TEST_PG_* variables of the tests, and works in a new database that
// it drops again.  With --pg-log (the PostgreSQL server's log file, the
// connecting user a superuser) it also counts the round trips of each figure
// (bsRoundTrips.h), in a pass of its own after the timed runs.

#include "../bsBackends.h"
#include "../bsRoundTrips.h"
#include "core/utErrors.h"
#include "db/VhBackend.h"
#include "db/VhMSAccess.h"
#include "db/VhRecordLock.h"
#include "db/VhSQLDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

// Best time of one iteration, in microseconds, over `runs` runs of `n`.
struct TFigure {
    const char* name;
    std::function<void(int)> iteration; // the i-th iteration
    double bestMicros = std::numeric_limits<double>::max();
};

bool Run(const QString& label, const QString& connStr, int n, int runs, const QString& pgLog) {
    std::printf("\n%s (%d iterations, best of %d runs)\n", qPrintable(label), n, runs);
    TVhSQLDatabase db;
    db.SetConnectString(connStr);
    TVhConnection& c = db.Connection();
    c.ExecNative(QStringLiteral("CREATE TABLE BENCH (UNIQUEKEY VARCHAR(22) NOT NULL, NAME VARCHAR(30))"));
    c.Exec(QStringLiteral("INSERT INTO BENCH (UNIQUEKEY, NAME) VALUES ('EDITME', 'Edit me')"));

    QSqlQuery insert =
        c.Prepare(QStringLiteral("INSERT INTO BENCH (UNIQUEKEY, NAME) VALUES (?, ?)"), {}, QVariantList(2));
    QSqlQuery remove =
        c.Prepare(QStringLiteral("DELETE FROM BENCH WHERE UNIQUEKEY = ?"), {}, QVariantList(1));
    IVhLockProvider& provider = VhLockProvider(c.Backend());
    int generation = 0;
    auto key = [&](int i) { return QStringLiteral("K%1_%2").arg(generation).arg(i); };

    TVhMSQuery query;
    query.setObjectName(QStringLiteral("qryBench"));
    query.SetConnection(&db);
    query.SetSQLText(QStringLiteral("SELECT * FROM BENCH WHERE UNIQUEKEY = 'EDITME'"));
    query.Open();

    bool ok = true;
    qint64 takeNs = 0;
    qint64 releaseNs = 0;
    double bestTake = std::numeric_limits<double>::max();
    double bestRelease = std::numeric_limits<double>::max();
    TFigure figures[] = {
        {"floor: INSERT + DELETE",
         [&](int i) {
             const QString k = key(i);
             insert.bindValue(0, k);
             insert.bindValue(1, QStringLiteral("row"));
             remove.bindValue(0, k);
             if (!insert.exec() || !remove.exec()) {
                 std::fprintf(stderr, "floor: %s\n",
                              qPrintable(insert.lastError().text() + remove.lastError().text()));
                 ok = false;
             }
         }},
        {"lock: take + release",
         [&](int i) {
             QElapsedTimer t;
             t.start();
             const QString name = provider.Take(c, c.DatabaseName(), QStringLiteral("BENCH"), key(i));
             takeNs += t.nsecsElapsed();
             t.restart();
             provider.Release(c, name);
             releaseNs += t.nsecsElapsed();
         }},
        {"edit + cancel, with lock",
         [&](int) {
             query.SetRecordLocksMake(true);
             query.Edit();
             query.Cancel();
         }},
        {"edit + cancel, no lock",
         [&](int) {
             query.SetRecordLocksMake(false);
             query.Edit();
             query.Cancel();
         }},
    };
    for (int r = 0; r < runs && ok; ++r) {
        for (TFigure& f : figures) {
            ++generation;
            takeNs = releaseNs = 0;
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < n && ok; ++i)
                f.iteration(i);
            f.bestMicros = std::min(f.bestMicros, double(t.nsecsElapsed()) / 1000.0 / n);
            if (takeNs > 0) {
                bestTake = std::min(bestTake, double(takeNs) / 1000.0 / n);
                bestRelease = std::min(bestRelease, double(releaseNs) / 1000.0 / n);
            }
        }
    }
    // Round trips of one iteration of each figure, and of a take and a
    // release alone.
    QList<double> trips;
    double takeTrips = -1;
    double releaseTrips = -1;
    if (TRoundTrips counter(pgLog, c); ok && counter.Active()) {
        constexpr int Counted = 100;
        for (TFigure& f : figures) {
            ++generation;
            counter.Start();
            for (int i = 0; i < Counted; ++i)
                f.iteration(i);
            trips << counter.Count() / double(Counted);
        }
        ++generation;
        QStringList names;
        counter.Start();
        for (int i = 0; i < Counted; ++i)
            names << provider.Take(c, c.DatabaseName(), QStringLiteral("BENCH"), key(i));
        takeTrips = counter.Count() / double(Counted);
        counter.Start();
        for (const QString& name : names)
            provider.Release(c, name);
        releaseTrips = counter.Count() / double(Counted);
    }
    query.Close();
    const double floor = figures[0].bestMicros;
    auto print = [floor](const char* name, double micros, double roundTrips) {
        std::printf("  %-26s %9.1f us   %5.2f x floor", name, micros, micros / floor);
        if (roundTrips >= 0)
            std::printf("   %5.2f round trips", roundTrips);
        std::printf("\n");
    };
    for (const TFigure& f : figures) {
        const qsizetype i = &f - figures;
        print(f.name, f.bestMicros, i < trips.size() ? trips[i] : -1);
        if (i == 1) {
            print("  of which take", bestTake, takeTrips);
            print("  of which release", bestRelease, releaseTrips);
        }
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const TBenchArgs a = ReadBenchArgs(app.arguments(), "--iterations", 2000);
    const QStringList args = app.arguments();
    const qsizetype log = args.indexOf(QStringLiteral("--pg-log"));
    const QString pgLog = log > 0 && log + 1 < args.size() ? args[log + 1] : QString();
    return RunOnBackends(
        a.backend, {QStringLiteral("FI"), QString(), false},
        [&](const QString& name, const QString& conn) { return Run(name, conn, a.count, a.runs, pgLog); });
}
