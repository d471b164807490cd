// Reading speed of the data sets against a plain Qt SQL walk.
//
//   bench_datasets [--rows N] [--runs K] [--backend sqlite|postgres|all]
//
// Fills an FI table with N generated reports (100,000 by default), then times,
// K times each, in alternation:
//   data set: open a TVhMSQuery over "SELECT * FROM FI" and walk all rows,
//             reading the value of every field;
//   plain:    a forward-only QSqlQuery over the same translated statement,
//             reading every value of every row.
// and prints the best time of each and their ratio.  SQLite runs in a
// temporary folder; PostgreSQL uses the connection string in FI_BENCH_PG (a
// maintenance database of a server, e.g.
// "Provider=PostgreSQL;Host=127.0.0.1;Port=5432;Database=postgres;User ID=postgres")
// or the FI_TEST_PG_* variables of the tests, and works in a new database that
// it drops again.

#include "../bsBackends.h"
#include "core/utErrors.h"
#include "core/utUniqueKey.h"
#include "db/VhBackend.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "db/VhSchema.h"
#include "db/VhTransaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The result of one timed walk; Run compares rows and values of the two walks to check that both
// read the same data.
struct TWalk {
    qint64 nsecs = 0;
    qint64 openNsecs = 0;  // data set: of which opening (fetching and converting)
    qint64 closeNsecs = 0; // data set: closing (freeing the buffer), not in nsecs
    qint64 rows = 0;
    qint64 values = 0; // non-null values seen (both walks must agree)
};

// Inserts `rows` generated reports in one transaction through one prepared statement, throwing
// EDatabaseError at the first failed insert, before Commit is reached.
void Fill(TVhConnection& c, int rows) {
    const QString sql = QStringLiteral(
        "INSERT INTO FI (FINO, [DATE], [TIME], REASON, INTER, INTEL, SWARRANT, CRIMESTOP, CADNO, OFFNO, "
        "OFFNAME, "
        "OFFUNIT, OFFPERNO, HOUSENU, QUAD, STREET, HOUSESU, CITY, STATE, ZIP, COUNTY, [ZONE], DISTGRID, "
        "GEOSUB2, "
        "GEOSUB3, REPTAKER, REPTAKERD, REPTAKERT, REPTAKERDE, REPTAKERTE, TRANSMITTED, XMITTED_ON, "
        "UNIQUEKEY, "
        "MOBILEFINO, MNINOLINK) VALUES (:FINO, :D, :T, :REASON, :INTER, :INTEL, :SW, :CS, :CADNO, :OFFNO, "
        ":OFFNAME, :OFFUNIT, :OFFPERNO, :HOUSENU, :QUAD, :STREET, :HOUSESU, :CITY, :STATE, :ZIP, :COUNTY, "
        ":ZONE, "
        ":DISTGRID, :GEOSUB2, :GEOSUB3, :REPTAKER, :RD, :RT, :RDE, :RTE, :TR, :XO, :UK, :MF, :ML)");
    // These tables are cycled by the row index modulo their size, so the values repeat in a fixed
    // pattern.
    static const char* streets[] = {"MAIN ST", "ELM AVE", "OAK DR", "MARKET ST", "RIVER RD", "HIGHLAND BLVD"};
    static const char* cities[] = {"SPRINGFIELD", "SHELBYVILLE", "OGDENVILLE", "CAPITAL CITY"};
    static const char* officers[] = {"SMITH, JOHN", "JONES, MARY", "GARCIA, LUIS", "NGUYEN, ANH",
                                     "BROWN, PAT"};
    static const char* reasons[] = {"007", "001", "005", "002", "003", "006", "004", "008"};
    // The fixed seed gives the same house numbers on every run and back end.
    QRandomGenerator rnd(42);
    const QDate base(2015, 1, 1);
    TVhTransaction transaction(c);
    // Bound by position; the values are set again for every row.
    QSqlQuery q = c.Prepare(sql, {}, QVariantList(35));
    const TVhDialect& d = c.Dialect();
    // A null date goes through the dialect's BindValue like the real dates, so both bind the same
    // way.
    const QVariant nullDate = d.BindValue(QVariant(QMetaType::fromType<QDateTime>()));
    const QVariant nullText = QVariant(QMetaType::fromType<QString>());
    for (int i = 0; i < rows; ++i) {
        // Dates cycle over 3000 days from 2015-01-01: row 3001 gets 2015-01-02.
        const QDateTime when(base.addDays(i % 3000), QTime(0, 0));
        // "HH:MM" from i % 24 and i % 60: row 75 gives "03:15".
        const QString time =
            QStringLiteral("%1:%2").arg(i % 24, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
        // Each row sets exactly one of INTER, INTEL and SWARRANT to 1.
        const int type = i % 3;
        const bool transmitted = i % 7 == 0;
        // Bound by position, so these 35 values must stay in the order of the placeholders in
        // `sql`. FINO for row 25000 is "ABC16FIR025000" (15 + 25000 / 20000 = 16, index padded to
        // six digits). The unique key is a version 5 UUID of the row number, the same on every
        // fill.
        const QVariantList values = {
            QStringLiteral("ABC%1FIR%2").arg(15 + i / 20000).arg(i, 6, 10, QLatin1Char('0')),
            d.BindValue(when),
            time,
            QString::fromLatin1(reasons[i % 8]),
            type == 0 ? 1 : 0,
            type == 1 ? 1 : 0,
            type == 2 ? 1 : 0,
            i % 11 == 0 ? 1 : 0,
            QStringLiteral("CAD%1").arg(i * 7 % 100000),
            QStringLiteral("%1").arg(100 + i % 50),
            QString::fromLatin1(officers[i % 5]),
            QStringLiteral("PATROL %1").arg(i % 4 + 1),
            QStringLiteral("P%1").arg(1000 + i % 50),
            QStringLiteral("%1").arg(rnd.bounded(1, 9999), 6),
            i % 5 == 0 ? QStringLiteral("N") : QString(),
            QString::fromLatin1(streets[i % 6]),
            i % 9 == 0 ? QStringLiteral("APT 2") : nullText,
            QString::fromLatin1(cities[i % 4]),
            QStringLiteral("IL"),
            QStringLiteral("62701"),
            QStringLiteral("SANGAMON"),
            QStringLiteral("%1").arg(i % 9 + 1, 4),
            QStringLiteral("D%1").arg(i % 12),
            nullText,
            nullText,
            QStringLiteral("CLERK%1").arg(i % 3),
            d.BindValue(when),
            time,
            i % 4 == 0 ? d.BindValue(when.addDays(3)) : nullDate,
            i % 4 == 0 ? QStringLiteral("10:15") : nullText,
            transmitted ? 1 : 0,
            transmitted ? d.BindValue(when.addDays(1)) : nullDate,
            UniqueKeyFromGuid(QUuid::createUuidV5(QUuid(), QString::number(i))),
            nullText,
            i % 13 == 0 ? 1 : 0};
        for (int v = 0; v < values.size(); ++v)
            q.bindValue(v, values[v]);
        if (!q.exec())
            throw EDatabaseError(q.lastError().text());
    }
    // Reached only when every row was inserted.
    transaction.Commit();
}

// The timer starts before Open, so nsecs covers fetching and converting as well as the walk;
// closing is timed apart.
TWalk WalkDataSet(TVhSQLDatabase& db) {
    TWalk w;
    QElapsedTimer t;
    t.start();
    TVhMSQuery q;
    q.setObjectName(QStringLiteral("qryBench"));
    q.SetConnection(&db);
    q.SetSQLText(QStringLiteral("SELECT * FROM FI"));
    q.Open();
    w.openNsecs = t.nsecsElapsed();
    // The field pointers are taken once, so the row loop does no look-up by index.
    const int n = q.FieldCount();
    std::vector<TVhField*> fields;
    for (int i = 0; i < n; ++i)
        fields.push_back(q.Fields(i));
    // Null values are not counted, the same as in WalkPlain, so the two counts can be compared.
    for (q.First(); !q.Eof(); q.Next()) {
        for (TVhField* f : fields)
            if (!f->Value().isNull())
                ++w.values;
        ++w.rows;
    }
    w.nsecs = t.nsecsElapsed();
    q.Close();
    // The time of Close alone, measured from the end of the walk.
    w.closeNsecs = t.nsecsElapsed() - w.nsecs;
    return w;
}

// Runs the statement translated by the connection's dialect directly through Qt SQL; forward-only
// lets the query skip keeping rows it has passed.
TWalk WalkPlain(TVhConnection& c) {
    TWalk w;
    QElapsedTimer t;
    t.start();
    const TVhTranslatedSql sql = c.Dialect().Translate(QStringLiteral("SELECT * FROM FI"), c.DatabaseName());
    QSqlQuery q(c.Database());
    q.setForwardOnly(true);
    if (!q.exec(sql.text))
        throw EDatabaseError(q.lastError().text());
    // The column count is read once before the rows.
    const int n = q.record().count();
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            if (!q.value(i).isNull())
                ++w.values;
        ++w.rows;
    }
    w.nsecs = t.nsecsElapsed();
    return w;
}

// Returns false only when the two walks read different rows or values; errors are thrown to
// RunOnBackends.
bool Run(const QString& label, const QString& connStr, int rows, int runs) {
    std::printf("\n%s: filling FI with %d rows ...\n", qPrintable(label), rows);
    std::fflush(stdout);
    {
        // The filling connection lives in this block, so it is released before the timed database
        // opens.
        auto c = TVhConnection::Open(connStr, -1, true);
        TVhSchema::Instance().CreateOrUpgrade(*c, QStringLiteral("FI"));
        QElapsedTimer fill;
        fill.start();
        Fill(*c, rows);
        std::printf("  filled in %.2f s\n", fill.nsecsElapsed() / 1e9);
        // An empty statement means the dialect has no analysis step.
        const QString analyze = c->Dialect().AnalyzeTableSql(QStringLiteral("FI"), QStringLiteral("FI"));
        if (!analyze.isEmpty())
            c->ExecNative(analyze);
    }
    TVhSQLDatabase db;
    db.SetConnectString(connStr);
    db.Open();
    TVhConnection& c = db.Connection();
    // Best times start at the largest value, so the first run always sets them.
    qint64 bestSet = std::numeric_limits<qint64>::max();
    qint64 bestPlain = std::numeric_limits<qint64>::max();
    TWalk set, plain;
    std::vector<double> ratios;
    qint64 bestClose = std::numeric_limits<qint64>::max();
    // One untimed walk, so the first timed plain walk does not pay for cold caches.
    WalkPlain(c); // warm the caches once
    // Plain and data set alternate within each run, so slow phases of the machine hit both.
    for (int r = 0; r < runs; ++r) {
        plain = WalkPlain(c);
        set = WalkDataSet(db);
        bestSet = std::min(bestSet, set.nsecs);
        bestPlain = std::min(bestPlain, plain.nsecs);
        bestClose = std::min(bestClose, set.closeNsecs);
        // The ratio of each run: a data set of 150 ms against 100 ms plain gives 1.5.
        ratios.push_back(double(set.nsecs) / double(plain.nsecs));
        std::printf("  run %d: data set %7.1f ms (open %.1f, walk %.1f; close %.1f), plain %7.1f ms\n", r + 1,
                    set.nsecs / 1e6, set.openNsecs / 1e6, (set.nsecs - set.openNsecs) / 1e6,
                    set.closeNsecs / 1e6, plain.nsecs / 1e6);
        std::fflush(stdout);
    }
    // The two best times may come from different runs, so this can differ from every per-run
    // ratio.
    const double ratio = double(bestSet) / double(bestPlain);
    // set and plain hold the last run's walk.
    std::printf("  rows %lld, non-null values %lld (plain %lld)\n", set.rows, set.values, plain.values);
    // ReadBenchArgs keeps runs at least 1, so ratios is never empty. Index size / 2 picks the
    // middle: the third of 5; with an even count, the upper of the two middle ratios.
    std::sort(ratios.begin(), ratios.end());
    std::printf("  best: data set %.1f ms (open and walk; closing %.1f ms more), plain QSqlQuery %.1f ms\n",
                bestSet / 1e6, bestClose / 1e6, bestPlain / 1e6);
    std::printf("  ratio of the best times %.2f, median ratio of the runs %.2f\n", ratio,
                ratios[ratios.size() / 2]);
    // A mismatch makes RunOnBackends return 1.
    if (set.rows != plain.rows || set.values != plain.values) {
        std::printf("  MISMATCH: the two walks read different data\n");
        return false;
    }
    return true;
}

} // namespace

// 100,000 rows by default. PostgreSQL gets the catalog FI, and its schema is created first.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const TBenchArgs a = ReadBenchArgs(app.arguments(), "--rows", 100000);
    return RunOnBackends(
        a.backend, {QStringLiteral("FI"), QStringLiteral("FI"), true},
        [&](const QString& name, const QString& conn) { return Run(name, conn, a.count, a.runs); });
}
