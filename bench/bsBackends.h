#pragma once
// What the database benchmarks share: their command line and the two back
// ends they run on.
//
//   const TBenchArgs a = ReadBenchArgs(app.arguments(), "--rows", 100000);
//   return RunOnBackends(a.backend, {"FI", "FI", true}, [&](const QString& name, const QString& conn) {
//       return Run(name, conn, a.count, a.runs);
//   });
//
// SQLite: a new database file <file>.db in a temporary folder.  PostgreSQL:
// a new database on the server of FI_BENCH_PG (an administrator's connection
// string) or of the test server (FI_TEST_PG_HOST, FI_TEST_PG_PORT,
// FI_TEST_PG_USER), dropped again on every way out; skipped with a line when
// neither is set.

#include "core/utErrors.h"
#include "db/VhBackend.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

struct TBenchArgs {
    int count = 0;
    int runs = 5;
    QString backend = QStringLiteral("all"); // sqlite, postgres or all
};

// --<countOption> N, --runs K and --backend B (counts at least 1).
inline TBenchArgs ReadBenchArgs(const QStringList& args, const char* countOption, int defaultCount) {
    TBenchArgs a;
    a.count = defaultCount;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String(countOption))
            a.count = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--runs"))
            a.runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--backend"))
            a.backend = args[i + 1];
    }
    return a;
}

struct TBenchDatabase {
    QString file;              // SQLite file name without ".db", e.g. "FI"
    QString catalog;           // PostgreSQL: the schema named as Initial Catalog; empty: none
    bool createSchema = false; // PostgreSQL: create that schema first
};

// An administrator's connection string for PostgreSQL, or empty.
inline QString BenchPostgresAdmin() {
    const QString s = qEnvironmentVariable("FI_BENCH_PG");
    if (!s.isEmpty())
        return s;
    if (qEnvironmentVariableIsEmpty("FI_TEST_PG_HOST"))
        return QString();
    return QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;Database=postgres;User ID=%3")
        .arg(qEnvironmentVariable("FI_TEST_PG_HOST"),
             qEnvironmentVariable("FI_TEST_PG_PORT", QStringLiteral("5432")),
             qEnvironmentVariable("FI_TEST_PG_USER", QStringLiteral("postgres")));
}

// Runs `run(backend name, connection string)` on the chosen back ends.
// Returns 0 when every run returned true, 1 when one did not, 2 on an error
// (printed).
inline int RunOnBackends(const QString& backend, const TBenchDatabase& db,
                         const std::function<bool(const QString&, const QString&)>& run) {
    bool ok = true;
    try {
        if (backend == QLatin1String("all") || backend == QLatin1String("sqlite")) {
            QTemporaryDir dir;
            const QString conn =
                QStringLiteral("Provider=SQLite;Data Source=%1/%2.db").arg(dir.path(), db.file);
            TVhConnection::Open(conn, -1, true).reset();
            ok = run(QStringLiteral("SQLite"), conn) && ok;
        }
        if (backend == QLatin1String("all") || backend == QLatin1String("postgres")) {
            const QString admin = BenchPostgresAdmin();
            if (admin.isEmpty()) {
                std::printf("\nPostgreSQL: skipped (set FI_BENCH_PG or FI_TEST_PG_HOST)\n");
                return ok ? 0 : 1;
            }
            const QString name = QStringLiteral("fi_bench_%1").arg(QCoreApplication::applicationPid());
            TVhConnection::Open(admin)->ExecNative(QStringLiteral("CREATE DATABASE %1").arg(name));
            auto drop = [&] {
                TVhConnection::Open(admin)->ExecNative(
                    QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
            };
            QString conn = admin;
            conn.replace(QRegularExpression(QStringLiteral("Database=[^;]*"),
                                            QRegularExpression::CaseInsensitiveOption),
                         QStringLiteral("Database=") + name);
            try {
                if (db.createSchema)
                    TVhConnection::Open(conn)->ExecNative(QStringLiteral("CREATE SCHEMA ") +
                                                          db.catalog.toLower());
                if (!db.catalog.isEmpty())
                    conn += QStringLiteral(";Initial Catalog=") + db.catalog;
                ok = run(QStringLiteral("PostgreSQL"), conn) && ok;
            } catch (...) {
                drop();
                throw;
            }
            drop();
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 2;
    }
    return ok ? 0 : 1;
}
