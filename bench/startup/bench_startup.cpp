// Times the start of two programs to their idle main window: the Field
// Interview program on a workspace and the bare Qt program, alternately, each
// started as a process with FI_EXIT_WHEN_IDLE=1 (and messages to standard
// error), over several runs.  Prints each program's median, mean, minimum and
// maximum and the ratio of the medians.
//
//   bench_startup --program <workspace>/Varnholt.App/FI/fi --bare <bin>/bench_startup_bare [--runs 15]
//
// Exit code 1 when a run fails (a program did not reach its main window).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <numeric>

namespace {

// Milliseconds from the start of the process to its exit; -1 on failure.
double RunOnce(const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FI_EXIT_WHEN_IDLE"), QStringLiteral("1"));
    env.insert(QStringLiteral("FI_PROMPTS"), QStringLiteral("stderr"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    const double ms = t.nsecsElapsed() / 1e6;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 ||
        !p.readAllStandardOutput().contains("Main window shown: ")) {
        QTextStream(stderr) << program << " failed:\n" << p.readAllStandardError() << Qt::endl;
        return -1;
    }
    return ms;
}

struct TStats {
    double median = 0, mean = 0, min = 0, max = 0;
};

TStats Stats(QList<double> v) {
    std::sort(v.begin(), v.end());
    TStats s;
    const qsizetype n = v.size();
    s.median = n % 2 ? v.at(n / 2) : (v.at(n / 2 - 1) + v.at(n / 2)) / 2;
    s.mean = std::accumulate(v.begin(), v.end(), 0.0) / double(n);
    s.min = v.first();
    s.max = v.last();
    return s;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QString program;
    QString bare;
    int runs = 15;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--program"))
            program = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--bare"))
            bare = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--runs"))
            runs = qMax(1, args.at(i + 1).toInt());
    }
    QTextStream out(stdout);
    if (program.isEmpty() || bare.isEmpty()) {
        out << "usage: bench_startup --program <fi> --bare <bench_startup_bare> [--runs N]" << Qt::endl;
        return 2;
    }
    // One start of each first, not counted (file caches).
    if (RunOnce(program, {}) < 0 || RunOnce(bare, {}) < 0)
        return 1;
    QList<double> fi;
    QList<double> floor;
    for (int i = 0; i < runs; ++i) {
        const double a = RunOnce(program, {});
        const double b = RunOnce(bare, {});
        if (a < 0 || b < 0)
            return 1;
        fi << a;
        floor << b;
    }
    const TStats f = Stats(fi);
    const TStats b = Stats(floor);
    out << "runs: " << runs << Qt::endl;
    out << QStringLiteral("fi (start to idle main window): median %1 ms, mean %2, min %3, max %4")
               .arg(f.median, 0, 'f', 1).arg(f.mean, 0, 'f', 1).arg(f.min, 0, 'f', 1).arg(f.max, 0, 'f', 1)
        << Qt::endl;
    out << QStringLiteral("bare Qt main window:             median %1 ms, mean %2, min %3, max %4")
               .arg(b.median, 0, 'f', 1).arg(b.mean, 0, 'f', 1).arg(b.min, 0, 'f', 1).arg(b.max, 0, 'f', 1)
        << Qt::endl;
    out << QStringLiteral("ratio of the medians: %1").arg(f.median / b.median, 0, 'f', 2) << Qt::endl;
    return 0;
}
