// The built fi program end to end on a real X server: the test starts its own
// Xvfb, installs the program into a demo workspace, starts it on the xcb
// platform (signed in as the operating-system account), lets it save a grab of
// the screen once the main window is shown and painted (FI_SCREENSHOT), and
// checks the picture: the screen's size, the main window drawn where the
// program says it is, on an otherwise empty screen.  The program and the X
// server are ended on every way out of the test.
#include "support/tsWorkspace.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QSize ScreenSize(1280, 1024);

QString BuiltProgram() {
    return qEnvironmentVariable("FI_TEST_BINARY_DIR") + QStringLiteral("/bin/fi");
}

// Ends a process when the test leaves its scope: politely first (so Xvfb
// removes its lock file), then by force.
class TProcessGuard {
public:
    explicit TProcessGuard(QProcess& process) : FProcess(process) {}
    ~TProcessGuard() {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.terminate();
        if (!FProcess.waitForFinished(10000)) {
            FProcess.kill();
            FProcess.waitForFinished(10000);
        }
    }
    TProcessGuard(const TProcessGuard&) = delete;
    TProcessGuard& operator=(const TProcessGuard&) = delete;

private:
    QProcess& FProcess;
};

// The number of different colours in a part of the picture.
int ColourCount(const QImage& image, const QRect& area) {
    QSet<QRgb> colours;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            colours.insert(image.pixel(x, y) & 0xFFFFFF);
    return int(colours.size());
}

} // namespace

class TestFiXvfb : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void mainWindowOnXvfb();
};

void TestFiXvfb::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    QVERIFY2(QFileInfo(BuiltProgram()).isExecutable(), qPrintable(BuiltProgram()));
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(),
             "Xvfb is not installed (scripts/deps installs the package xvfb)");
}

void TestFiXvfb::mainWindowOnXvfb() {
    TTestWorkspace ws(TTestWorkspaceOptions{.demo = true});
    const QString installed = ws.Workspace().InstallProgram(BuiltProgram());
    QTemporaryDir home;
    QVERIFY(home.isValid());

    // The X server picks a free display itself and writes its number to
    // standard output once it accepts connections.
    QProcess xvfb;
    TProcessGuard xvfbGuard(xvfb);
    xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"),
                QStringLiteral("%1x%2x24").arg(ScreenSize.width()).arg(ScreenSize.height()),
                QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-br")});
    QVERIFY2(xvfb.waitForStarted(30000),
             qPrintable(QStringLiteral("Xvfb did not start: ") + xvfb.errorString()));
    QByteArray displayLine;
    QDeadlineTimer xvfbDeadline(60000);
    while (!displayLine.contains('\n') && !xvfbDeadline.hasExpired() && xvfb.state() == QProcess::Running) {
        xvfb.waitForReadyRead(1000);
        displayLine += xvfb.readAllStandardOutput();
    }
    bool numberOk = false;
    const int display = displayLine.trimmed().toInt(&numberOk);
    QVERIFY2(numberOk, qPrintable(QStringLiteral("Xvfb gave no display number within 60 s (output '%1', "
                                                 "errors '%2')")
                                      .arg(QString::fromUtf8(displayLine),
                                           QString::fromUtf8(xvfb.readAllStandardError()))));

    const QString screenshot = home.filePath(QStringLiteral("fi-main-window.png"));
    QProcess fi;
    TProcessGuard fiGuard(fi);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
    env.remove(QStringLiteral("XAUTHORITY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("FI_SCREENSHOT"), screenshot);
    env.insert(QStringLiteral("FI_TRACE_STARTUP"), QStringLiteral("1"));
    env.insert(QStringLiteral("FI_PROMPTS"), QStringLiteral("stderr"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    fi.setProcessEnvironment(env);
    fi.setWorkingDirectory(QDir::tempPath());
    fi.start(installed, {});
    QVERIFY2(fi.waitForStarted(30000), qPrintable(QStringLiteral("fi did not start: ") + fi.errorString()));
    // Generous: a loaded machine, and the start-up opens several databases.
    const bool finished = fi.waitForFinished(180000);
    const QString out = QString::fromUtf8(fi.readAllStandardOutput());
    const QString err = QString::fromUtf8(fi.readAllStandardError());
    const QString described = QStringLiteral("finished %1, exit status %2, exit code %3, Xvfb display :%4\n"
                                             "--- stdout\n%5--- stderr\n%6")
                                  .arg(finished)
                                  .arg(int(fi.exitStatus()))
                                  .arg(fi.exitCode())
                                  .arg(display)
                                  .arg(out, err);
    QVERIFY2(finished, qPrintable(QStringLiteral("fi did not finish within 180 s\n") + described));
    QVERIFY2(fi.exitStatus() == QProcess::NormalExit && fi.exitCode() == 0, qPrintable(described));
    QVERIFY2(out.contains(QStringLiteral("Startup step: Initializing [GUI]... 100%\n")),
             qPrintable(described));
    QVERIFY2(out.contains(QStringLiteral(
                 "Main window shown: Varnholt Records Management System : Field Interview \n")),
             qPrintable(described));
    QVERIFY2(!err.contains(QStringLiteral("Error:")), qPrintable(described));
    QVERIFY(!QDir(home.filePath(QStringLiteral(".local/share/Field Interview/crash-reports"))).exists());

    // Where the program says its window is.
    const QRegularExpression saved(
        QStringLiteral("Screenshot saved: (\\d+)x(\\d+), main window at (-?\\d+),(-?\\d+) (\\d+)x(\\d+)\n"));
    const QRegularExpressionMatch m = saved.match(out);
    QVERIFY2(m.hasMatch(), qPrintable(described));
    QCOMPARE(QSize(m.captured(1).toInt(), m.captured(2).toInt()), ScreenSize);
    const QRect window(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(5).toInt(),
                       m.captured(6).toInt());
    QVERIFY2(
        window.width() >= 400 && window.height() >= 300,
        qPrintable(QStringLiteral("main window too small: %1x%2").arg(window.width()).arg(window.height())));
    QVERIFY2(QRect(QPoint(0, 0), ScreenSize).contains(window),
             qPrintable(QStringLiteral("main window not on the screen: %1,%2 %3x%4")
                            .arg(window.x())
                            .arg(window.y())
                            .arg(window.width())
                            .arg(window.height())));

    // The picture: the screen as the X server held it.
    QVERIFY2(QFileInfo::exists(screenshot), qPrintable(screenshot));
    QImage image;
    QVERIFY2(image.load(screenshot, "PNG"), qPrintable(QStringLiteral("not a PNG image: ") + screenshot));
    QCOMPARE(image.size(), ScreenSize);
    image = image.convertToFormat(QImage::Format_RGB32);
    // Not a blank picture: the window's top (menu bar and toolbar, with their
    // texts and icons) and the whole window have many colours.
    const QRect top(window.x(), window.y(), window.width(), qMin(60, window.height()));
    QVERIFY2(
        ColourCount(image, top) >= 8,
        qPrintable(QStringLiteral("the top of the main window has %1 colours").arg(ColourCount(image, top))));
    QVERIFY2(ColourCount(image, window) >= 32,
             qPrintable(QStringLiteral("the main window has %1 colours").arg(ColourCount(image, window))));
    // Around it the screen is empty (the server's black root window; no window
    // manager): the window is drawn where the program says it is.
    const QList<QRect> outside{
        QRect(0, 0, ScreenSize.width(), window.top()),
        QRect(0, window.bottom() + 1, ScreenSize.width(), ScreenSize.height() - window.bottom() - 1),
        QRect(0, 0, window.left(), ScreenSize.height()),
        QRect(window.right() + 1, 0, ScreenSize.width() - window.right() - 1, ScreenSize.height())};
    int outsidePixels = 0;
    for (const QRect& r : outside) {
        if (r.isEmpty())
            continue;
        outsidePixels += r.width() * r.height();
        QCOMPARE(ColourCount(image, r), 1);
        QCOMPARE(image.pixel(r.topLeft()) & 0xFFFFFF, QRgb(0));
    }
    QVERIFY2(outsidePixels > 0, "the main window covers the whole screen");
    // Optionally kept for a person to look at.
    const QString keep = qEnvironmentVariable("FI_TEST_KEEP_SCREENSHOT");
    if (!keep.isEmpty()) {
        QFile::remove(keep);
        QVERIFY(QFile::copy(screenshot, keep));
    }
}

QTEST_GUILESS_MAIN(TestFiXvfb)
#include "tst_fixvfb.moc"
