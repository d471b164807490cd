// Times the start of two programs to their idle main window: the Field
// Interview program on a workspace and the bare Qt program, alternately, each
// started as a process with FI_EXIT_WHEN_IDLE=1 (and messages to standard
// error), over several runs.  Prints each program's median, mean, minimum and
// maximum and the ratio of the medians, to the idle main window (the line the
// program prints there) and to the process's exit.
//
//   bench_startup --program <workspace>/Varnholt.App/FI/fi --bare <bin>/bench_startup_bare [--runs 15]
//                 [--name <title of the program in the output, default fi>]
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

// Milliseconds from the start of the process to its idle main window (the
// moment its "Main window shown: " line arrives) and to its exit; -1 on
// failure.  The exit includes the program's clean-up after the idle point
// (windows and data modules freed, database connections closed).
struct TTiming {
    double idle = -1;
    double exit = -1;
};

TTiming RunOnce(const QString& program) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FI_EXIT_WHEN_IDLE"), QStringLiteral("1"));
    env.insert(QStringLiteral("FI_PROMPTS"), QStringLiteral("stderr"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, QStringList());
    TTiming timing;
    QByteArray output;
    while (!output.contains("Main window shown: ") && t.elapsed() < 120000 && p.waitForReadyRead(120000))
        output += p.readAllStandardOutput();
    if (output.contains("Main window shown: "))
        timing.idle = t.nsecsElapsed() / 1e6;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    timing.exit = t.nsecsElapsed() / 1e6;
    output += p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || timing.idle < 0) {
        QTextStream(stderr) << program << " failed:\n" << p.readAllStandardError() << Qt::endl;
        return {};
    }
    return timing;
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
    QString name = QStringLiteral("fi");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--program"))
            program = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--bare"))
            bare = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--name"))
            name = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--runs"))
            runs = qMax(1, args.at(i + 1).toInt());
    }
    QTextStream out(stdout);
    if (program.isEmpty() || bare.isEmpty()) {
        out << "usage: bench_startup --program <fi> --bare <bench_startup_bare> [--runs N] [--name <title>]"
            << Qt::endl;
        return 2;
    }
    // One start of each first, not counted (file caches).
    if (RunOnce(program).exit < 0 || RunOnce(bare).exit < 0)
        return 1;
    QList<double> fiIdle, fiExit, bareIdle, bareExit;
    for (int i = 0; i < runs; ++i) {
        const TTiming a = RunOnce(program);
        const TTiming b = RunOnce(bare);
        if (a.exit < 0 || b.exit < 0)
            return 1;
        fiIdle << a.idle;
        fiExit << a.exit;
        bareIdle << b.idle;
        bareExit << b.exit;
    }
    const auto line = [&out](const QString& title, const TStats& s) {
        out << title
            << QStringLiteral("median %1 ms, mean %2, min %3, max %4")
                   .arg(s.median, 0, 'f', 1)
                   .arg(s.mean, 0, 'f', 1)
                   .arg(s.min, 0, 'f', 1)
                   .arg(s.max, 0, 'f', 1)
            << Qt::endl;
    };
    const TStats fi = Stats(fiIdle);
    const TStats floor = Stats(bareIdle);
    const TStats fiEnd = Stats(fiExit);
    const TStats floorEnd = Stats(bareExit);
    out << "runs: " << runs << Qt::endl;
    line(QStringLiteral("%1 (start to idle main window):").arg(name).leftJustified(38), fi);
    line(QStringLiteral("bare Qt main window (to idle):").leftJustified(38), floor);
    out << QStringLiteral("ratio of the medians (to idle): %1").arg(fi.median / floor.median, 0, 'f', 2)
        << Qt::endl;
    line(QStringLiteral("%1 (start to exit):").arg(name).leftJustified(38), fiEnd);
    line(QStringLiteral("bare Qt main window (to exit):").leftJustified(38), floorEnd);
    out << QStringLiteral("ratio of the medians (to exit): %1").arg(fiEnd.median / floorEnd.median, 0, 'f', 2)
        << Qt::endl;
    return 0;
}
