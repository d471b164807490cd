// Speed of the FI search bar against the database engine alone.
//
//   bench_search --workspace DIR [--workspace DIR ...] [--runs K] [--no-plans]
//
// Each DIR is a workspace made by the administration program, on SQLite or on
// PostgreSQL, with many reports, for example:
//   fi-admin create-workspace /tmp/ws-sqlite --demo
//   fi-admin demo /tmp/ws-sqlite --reports 1000000
//   createdb -h 127.0.0.1 -U postgres fibench
//   fi-admin create-workspace /tmp/ws-pg --demo --postgres
//   "Provider=PostgreSQL;Host=127.0.0.1;Port=5432;Database=fibench;User ID=postgres" fi-admin demo /tmp/ws-pg
//   --reports 1000000
// (fi-admin gathers the planner's statistics, ANALYZE, after each load.)
//
// For every criterion of the FI search frame (number prefix, reason, date
// range, officer, street number, street) and one advanced combination, it
// loads the criterion into a TfraFISearch on the workspace (as a saved search
// is loaded; that first search is timed as "first"), then times K times
// each, in alternation:
//   frame: ExecuteSearch, from the call until the rows are in the grid's
//          model (a TVhDataSetModel over the list query, as the main window
//          has), which includes building the condition, choosing the plan,
//          opening the query, fetching and converting the rows and the count;
//   plain: a forward-only QSqlQuery on the same connection running the very
//          statement the frame ran (RunSQL, translated for the back end),
//          reading every value of every row.
// It prints the median and best time of each, their ratio (medians), the
// rows and, unless --no-plans, the condition, the search planner's choice and
// the back end's plan of the statement (EXPLAIN QUERY PLAN on SQLite,
// EXPLAIN on PostgreSQL).  At the end a table puts the workspaces side by
// side: per criterion the frame and plain medians of each workspace, the
// frame/plain ratio, and the growth of the frame median from the previous
// workspace of the same back end.  The criteria's values are taken from the
// data: a number prefix of about ten thousand numbers, the most used reason,
// officer and street, a week of dates, and a house number of two digits.

#include "app/utStartup.h"
#include "core/utDateFormat.h"
#include "core/utErrors.h"
#include "core/utScriptedPrompts.h"
#include "db/VhBackend.h"
#include "db/VhDataSetModel.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "logic/access/dmAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/search/utFilter.h"
#include "logic/search/utSearchState.h"
#include "ui/search/faFISearch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Keeps the values read by the plain walk alive.
volatile qint64 g_sink = 0;

QString TextEntry(const QString& field, const QString& value) {
    return FilterStateEntryStart + field + FilterStateSeparator + QStringLiteral("Enabled=1") +
           FilterStateSeparator + QStringLiteral("FieldString=") + value + FilterStateSeparator +
           QStringLiteral("UseSoundex=0") + FilterStateEntryEnd;
}

QString DateEntry(const QDate& from, const QDate& to) {
    return FilterStateEntryStart + QStringLiteral("DATE") + FilterStateSeparator +
           QStringLiteral("Enabled=1") + FilterStateSeparator + QStringLiteral("FieldDateRange=") +
           FormatShortDate(from) + QLatin1Char(',') + FormatShortDate(to) + FilterStateEntryEnd;
}

struct TCriterion {
    QString Kind; // the same for every workspace ("reason")
    QString Name;
    QString SearchString; // as the frame stores it
};

// The figures of one criterion on one workspace.
struct TResult {
    QString Kind;
    double FrameMs = 0;
    double PlainMs = 0;
    double FirstMs = 0;
    int Rows = 0;
};

struct TWorkspaceResult {
    QString Folder;
    QString Backend;
    int Reports = 0;
    QList<TResult> Results;
};

struct TTiming {
    std::vector<qint64> frame;
    std::vector<qint64> plain;
    int rows = 0;
    int plainRows = 0;
};

qint64 Median(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

qint64 Best(const std::vector<qint64>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

double Ms(qint64 ns) {
    return double(ns) / 1e6;
}

void Print(const QString& s) {
    std::fputs(qPrintable(s + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// One value of a look-up over the FI table.
QString ScalarText(TVhConnection& c, const QString& sql) {
    return c.ExecScalar(sql).toString().trimmed();
}

// The criteria, with values taken from the data.
QList<TCriterion> MakeCriteria(TVhConnection& fi) {
    QList<TCriterion> out;
    // A number prefix shared by about ten thousand numbers: the middle number
    // without its last four digits.
    const int reports = fi.ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI")).toInt();
    const QString middle = ScalarText(
        fi, QStringLiteral("SELECT FINO FROM FI ORDER BY FINO LIMIT 1 OFFSET %1").arg(reports / 2));
    const QString prefix = middle.left(middle.size() - 4);
    const QString reason =
        ScalarText(fi, QStringLiteral("SELECT TOP 1 REASON FROM FI GROUP BY REASON ORDER BY COUNT(*) DESC"));
    const QString officer = ScalarText(
        fi,
        QStringLiteral("SELECT TOP 1 OFFPERNO FROM FI WHERE OFFPERNO IS NOT NULL GROUP BY OFFPERNO ORDER BY "
                       "COUNT(*) DESC"));
    const QString street = ScalarText(
        fi, QStringLiteral(
                "SELECT TOP 1 STREET FROM FI WHERE STREET IS NOT NULL GROUP BY STREET ORDER BY COUNT(*) "
                "DESC"));
    const QString streetPrefix = street.left(std::max(3, int(street.size()) / 2));
    const QDate newest =
        QDate::fromString(fi.ExecScalar(QStringLiteral("SELECT MAX([DATE]) FROM FI")).toString().left(10),
                          QStringLiteral("yyyy-MM-dd"));
    const QDate to = newest.addDays(-30);
    const QDate from = to.addDays(-6);
    const QString houseNumber = QStringLiteral("12");

    out.append({QStringLiteral("number prefix"), QStringLiteral("number prefix %1").arg(prefix),
                MakeSearchString(0, false, TextEntry("FINO", prefix))});
    out.append({QStringLiteral("reason"), QStringLiteral("reason %1").arg(reason),
                MakeSearchString(0, false, TextEntry("REASON", reason))});
    out.append({QStringLiteral("date week"),
                QStringLiteral("date %1 to %2").arg(FormatShortDate(from), FormatShortDate(to)),
                MakeSearchString(1, false, DateEntry(from, to))});
    out.append({QStringLiteral("officer"), QStringLiteral("officer %1").arg(officer),
                MakeSearchString(2, false, TextEntry("OFFPERNO", officer))});
    out.append({QStringLiteral("street number"), QStringLiteral("street number %1").arg(houseNumber),
                MakeSearchString(3, false, TextEntry("LTRIM(RTRIM(HOUSENU))", houseNumber))});
    out.append({QStringLiteral("street"), QStringLiteral("street %1").arg(streetPrefix),
                MakeSearchString(3, false, TextEntry("STREET", streetPrefix))});
    out.append({QStringLiteral("advanced"),
                QStringLiteral("advanced: street %1 + reason %2 + 90 days").arg(streetPrefix, reason),
                MakeSearchString(4, true,
                                 TextEntry("REASON", reason) + DateEntry(to.addDays(-89), to) +
                                     TextEntry("STREET", streetPrefix))});
    return out;
}

// The statement as it runs on the back end, and its plan.
QStringList Plan(TVhConnection& c, const QString& statement) {
    QSqlQuery q(c.Database());
    q.setForwardOnly(true);
    const QString sql = (c.Backend() == TVhBackend::SQLite ? QStringLiteral("EXPLAIN QUERY PLAN ")
                                                           : QStringLiteral("EXPLAIN ")) +
                        statement;
    if (!q.exec(sql))
        return {QStringLiteral("(no plan: %1)").arg(q.lastError().text())};
    QStringList lines;
    while (q.next()) {
        if (c.Backend() == TVhBackend::SQLite)
            lines << q.value(3).toString();
        else
            lines << q.value(0).toString();
    }
    return lines;
}

// The machine's load averages (1, 5 and 15 minutes), as /proc/loadavg
// gives them: the machine is shared, and the timings depend on it.
QString LoadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

TWorkspaceResult RunWorkspace(const QString& folder, int runs, bool plans) {
    const QString programPath = QDir(folder).absoluteFilePath(QStringLiteral("Varnholt.App/FI/fi"));
    TFIContext ctx(programPath);
    CreateDataModules(ctx);
    TVhConnection& fi = ctx.dtmFI->dbFI->Connection();
    TWorkspaceResult out;
    out.Folder = folder;
    out.Backend = BackendName(fi.Backend());
    out.Reports = fi.ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI")).toInt();
    Print(QStringLiteral("== %1: %2, %3 reports (load %4)")
              .arg(folder, out.Backend)
              .arg(out.Reports)
              .arg(LoadAverage()));

    TfraFISearch frame(ctx);
    TVhDataSetModel grid(ctx.dtmFI->dsFIMainGrid);
    TVhMSQuery& list = *ctx.dtmFI->dsFIMainGrid;

    for (const TCriterion& criterion : MakeCriteria(fi)) {
        // Loading runs the search once: the first search, with the counts
        // of the search planner; then the timings.
        QElapsedTimer first;
        first.start();
        frame.SetSearchString(criterion.SearchString);
        const qint64 firstNs = first.nsecsElapsed();
        TTiming t;
        const TVhTranslatedSql translated = fi.Dialect().Translate(list.RunSQL(), QStringLiteral("FI"));
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            frame.ExecuteSearch();
            const int rows = grid.rowCount();
            t.frame.push_back(timer.nsecsElapsed());
            if (rows != list.RecordCount())
                throw Exception(
                    QStringLiteral("The grid shows %1 rows of %2.").arg(rows).arg(list.RecordCount()));
            t.rows = rows;

            timer.restart();
            QSqlQuery q(fi.Database());
            q.setForwardOnly(true);
            if (!q.exec(translated.text))
                throw Exception(q.lastError().text());
            int plainRows = 0;
            const int columns = q.record().count();
            qint64 touched = 0;
            while (q.next()) {
                ++plainRows;
                for (int i = 0; i < columns; ++i)
                    touched += q.value(i).isNull() ? 0 : 1;
            }
            q.finish();
            t.plain.push_back(timer.nsecsElapsed());
            t.plainRows = plainRows;
            g_sink = g_sink + touched;
        }
        const double ratio = Median(t.plain) > 0 ? double(Median(t.frame)) / double(Median(t.plain)) : 0;
        Print(QStringLiteral(
                  "%1\n  rows %2 (plain %3)  first %4 ms  frame median %5 ms best %6 ms  plain median "
                  "%7 ms best %8 ms  ratio %9")
                  .arg(criterion.Name)
                  .arg(t.rows)
                  .arg(t.plainRows)
                  .arg(Ms(firstNs), 0, 'f', 2)
                  .arg(Ms(Median(t.frame)), 0, 'f', 2)
                  .arg(Ms(Best(t.frame)), 0, 'f', 2)
                  .arg(Ms(Median(t.plain)), 0, 'f', 2)
                  .arg(Ms(Best(t.plain)), 0, 'f', 2)
                  .arg(ratio, 0, 'f', 2));
        if (plans) {
            Print(QStringLiteral("  condition: %1").arg(list.SQL().at(3)));
            Print(QStringLiteral("  planner: %1").arg(frame.FilterList().LastPlan().Explanation));
            for (const QString& line : Plan(fi, translated.text))
                Print(QStringLiteral("  plan: %1").arg(line));
        }
        out.Results.append({criterion.Kind, Ms(Median(t.frame)), Ms(Median(t.plain)), Ms(firstNs), t.rows});
    }
    return out;
}

// The workspaces side by side: per criterion, each workspace's frame and
// plain medians and the frame's growth from the previous workspace of the
// same back end.
void PrintTable(const QList<TWorkspaceResult>& all) {
    Print(QStringLiteral("\n== side by side (medians in ms; growth: frame median / that of the previous "
                         "workspace of the same back end)"));
    QStringList header{QStringLiteral("%1").arg(QStringLiteral("criterion"), -15)};
    for (const TWorkspaceResult& w : all)
        header << QStringLiteral("| %1 %2 frame  plain  f/p growth")
                      .arg(w.Backend, -10)
                      .arg(QString::number(w.Reports), 8);
    Print(header.join(QLatin1Char(' ')));
    if (all.isEmpty())
        return;
    for (int i = 0; i < all.first().Results.size(); ++i) {
        const QString kind = all.first().Results.at(i).Kind;
        QStringList line{QStringLiteral("%1").arg(kind, -15)};
        for (int w = 0; w < all.size(); ++w) {
            const TResult* r = nullptr;
            for (const TResult& x : all[w].Results)
                if (x.Kind == kind)
                    r = &x;
            if (!r) {
                line << QStringLiteral("| %1").arg(QString(), 44);
                continue;
            }
            QString growth = QStringLiteral("   -");
            for (int p = w - 1; p >= 0; --p) {
                if (all[p].Backend != all[w].Backend)
                    continue;
                for (const TResult& x : all[p].Results)
                    if (x.Kind == kind && x.FrameMs > 0)
                        growth = QString::number(r->FrameMs / x.FrameMs, 'f', 2);
                break;
            }
            line << QStringLiteral("| %1 %2 %3 %4 %5")
                        .arg(QString(), 19)
                        .arg(r->FrameMs, 6, 'f', 2)
                        .arg(r->PlainMs, 6, 'f', 2)
                        .arg(r->PlainMs > 0 ? r->FrameMs / r->PlainMs : 0.0, 4, 'f', 2)
                        .arg(growth, 6);
        }
        Print(line.join(QLatin1Char(' ')));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList workspaces;
    int runs = 5;
    bool plans = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--workspace") && i + 1 < args.size())
            workspaces << QDir(args[++i]).absolutePath();
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--no-plans"))
            plans = false;
        else {
            std::fprintf(
                stderr,
                "usage: bench_search --workspace DIR [--workspace DIR ...] [--runs K] [--no-plans]\n");
            return 2;
        }
    }
    if (workspaces.isEmpty()) {
        std::fprintf(stderr,
                     "usage: bench_search --workspace DIR [--workspace DIR ...] [--runs K] [--no-plans]\n");
        return 2;
    }
    // The limit warnings of the searches are answered without a window.
    TScriptedPrompts prompts;
    try {
        QList<TWorkspaceResult> all;
        for (const QString& ws : workspaces)
            all << RunWorkspace(ws, runs, plans);
        PrintTable(all);
        Print(QStringLiteral("load at the end: %1").arg(LoadAverage()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_search: %s\n", e.what());
        return 1;
    }
    return 0;
}
