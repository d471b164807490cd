// The splash window: geometry, texts, the progress steps and InitializeObjects.
#include "app/fmSplash.h"
#include "app/uiApplication.h"
#include "logic/access/VhApplicationInfo.h"
#include "logic/access/VhFileVersionInfo.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

namespace {

QList<TfrmSplash*> SplashWindows() {
    QList<TfrmSplash*> result;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<TfrmSplash*>(w))
            result.append(s);
    return result;
}

// What a creation step sees of the splash window InitializeObjects made.
struct TSeen {
    bool splashVisible = false;
    QString caption;
    int position = -1;
    bool waitCursor = false;
};

TSeen LookAtSplash() {
    TSeen seen;
    const QList<TfrmSplash*> splashes = SplashWindows();
    if (splashes.size() == 1) {
        seen.splashVisible = splashes.first()->isVisible();
        seen.caption = splashes.first()->lblPrimaryCaption->text();
        seen.position = splashes.first()->pbarPrimary->value();
    }
    seen.waitCursor =
        QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    return seen;
}

// A component that records the splash at its construction.
class TRecordingComponent : public QObject {
public:
    explicit TRecordingComponent(QObject* owner = nullptr) : QObject(owner) { Seen = LookAtSplash(); }
    TSeen Seen;
};

// A window likewise.
class TRecordingWindow : public QWidget {
public:
    TRecordingWindow() { Seen = LookAtSplash(); }
    TSeen Seen;
};

class TFailingComponent : public QObject {
public:
    explicit TFailingComponent(QObject* owner = nullptr) : QObject(owner) {
        throw std::runtime_error("constructor failed");
    }
};

// Clears the application info after a test that fills it.
struct TApplicationInfoGuard {
    ~TApplicationInfoGuard() {
        VhApplicationInfo().SetLongName(QString());
        VhApplicationInfo().SetLongGroupName(QString());
    }
};

} // namespace

class TestSplash : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void creation();
    void labelsShowTheProgramsVersionValues();
    void applicationInfoOverridesTheVersionValues();
    void fileWithoutVersionValues();
    void primaryStepIt_data();
    void primaryStepIt();
    void firstStepShowsTheLabels();
    void captionIsTrimmed_data();
    void captionIsTrimmed();
    void oneArgumentStepUsesMaxSteps();
    void freeSplashWindow();
    void initializeObjectsWithEmptyListDoesNothing_data();
    void initializeObjectsWithEmptyListDoesNothing();
    void initializeObjectsWithSplash();
    void initializeObjectsWithoutSplash();
    void initializeObjectsExceptionPropagatesAndFreesTheSplash();
};

void TestSplash::cleanup() {
    FreeApplicationObjects();
    FreeSplashWindow();
    QVERIFY(SplashWindows().isEmpty());
    QVERIFY(!QApplication::overrideCursor());
}

void TestSplash::creation() {
    TfrmSplash splash;
    QCOMPARE(splash.windowTitle(), QStringLiteral("Initializing..."));
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(splash.size(), QSize(531, 310));
    QCOMPARE(splash.palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(splash.pnlMain->geometry(), QRect(0, 0, 531, 310));
    QCOMPARE(splash.pnlMain->frameShadow(), QFrame::Sunken);
    QCOMPARE(splash.imgLogo->geometry(), QRect(16, 16, 497, 237));
    QVERIFY(!splash.imgLogo->pixmap().isNull());
    QCOMPARE(splash.lblPrimaryCaption->size(), QSize(513, 25));
    QVERIFY(splash.lblPrimaryCaption->alignment() & Qt::AlignHCenter);
    QCOMPARE(splash.pbarPrimary->size(), QSize(500, 23));
    QCOMPARE(splash.pbarPrimary->minimum(), 0);
    QCOMPARE(splash.pbarPrimary->maximum(), 100);
    QCOMPARE(splash.pbarPrimary->value(), 0);
    // Both at the bottom, the bar below the caption, inside the window.
    QVERIFY(splash.lblPrimaryCaption->geometry().top() > splash.imgLogo->geometry().center().y());
    QVERIFY(splash.pbarPrimary->geometry().top() >= splash.lblPrimaryCaption->geometry().bottom());
    QVERIFY(splash.pnlMain->rect().contains(splash.pbarPrimary->geometry()));

    struct TLabelCase {
        QLabel* label;
        int pixels;
        bool bold;
    };
    const QList<TLabelCase> labels = {{splash.lblPROGRAM_GROUP, 24, true},
                                      {splash.lblMODULE_NAME, 19, true},
                                      {splash.lblVERSION_NO, 13, false},
                                      {splash.lblPrimaryCaption, 11, false}};
    for (const TLabelCase& c : labels) {
        QCOMPARE(c.label->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(c.label->font().pixelSize(), c.pixels);
        QCOMPARE(c.label->font().bold(), c.bold);
        QCOMPARE(c.label->palette().color(QPalette::WindowText), QColor(47, 96, 187));
        QVERIFY2(c.label->isHidden(), qPrintable(c.label->objectName()));
    }
    QVERIFY(splash.pbarPrimary->isHidden());
    QCOMPARE(splash.pbarPrimary->palette().color(QPalette::Highlight), QColor(47, 96, 187));
    // The program group above the module name, the version below it.
    QVERIFY(splash.lblPROGRAM_GROUP->y() < splash.lblMODULE_NAME->y());
    QVERIFY(splash.lblMODULE_NAME->y() < splash.lblVERSION_NO->y());

    QCOMPARE(splash.MaxSteps(), 10);
    QCOMPARE(splash.StepCount(), 0);
    QCOMPARE(splash.FileName(), QCoreApplication::applicationFilePath());

    // Centred on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(qAbs(splash.geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(splash.geometry().center().y() - screen.center().y()) <= 1);
}

void TestSplash::labelsShowTheProgramsVersionValues() {
    TfrmSplash splash;
    const TVhVersionInfo program = TVhVersionInfo::Program();
    QVERIFY(!program.ProductName.isEmpty());
    QVERIFY(!program.FileDescription.isEmpty());
    // With an empty application info: the file description in the program
    // group label, the product name in the module label.
    QCOMPARE(splash.lblPROGRAM_GROUP->text(), program.FileDescription);
    QCOMPARE(splash.ProgramGroup(), program.FileDescription);
    QCOMPARE(splash.lblMODULE_NAME->text(), program.ProductName);
    QCOMPARE(splash.ModuleName(), program.ProductName);
    QCOMPARE(splash.lblVERSION_NO->text(), QStringLiteral("Version ") + program.FileVersion);

    splash.SetModuleName(QStringLiteral("Module X"));
    QCOMPARE(splash.lblMODULE_NAME->text(), QStringLiteral("Module X"));
    splash.SetProgramGroup(QStringLiteral("Group Y"));
    QCOMPARE(splash.lblPROGRAM_GROUP->text(), QStringLiteral("Group Y"));
}

void TestSplash::applicationInfoOverridesTheVersionValues() {
    TApplicationInfoGuard guard;
    VhApplicationInfo().SetLongGroupName(QStringLiteral("Suite Group"));
    VhApplicationInfo().SetLongName(QStringLiteral("Long Module Name"));
    TfrmSplash splash;
    QCOMPARE(splash.ModuleName(), QStringLiteral("Suite Group"));
    QCOMPARE(splash.ProgramGroup(), QStringLiteral("Long Module Name"));
    QCOMPARE(splash.lblVERSION_NO->text(),
             QStringLiteral("Version ") + TVhVersionInfo::Program().FileVersion);
}

void TestSplash::fileWithoutVersionValues() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    QFile f(plain);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("no version values here\n");
    f.close();

    TfrmSplash splash;
    for (const QString& file : {plain, dir.filePath(QStringLiteral("missing.exe"))}) {
        splash.SetFileName(file);
        QCOMPARE(splash.FileName(), file);
        QCOMPARE(splash.ModuleName(), QStringLiteral("Value Not Available"));
        QCOMPARE(splash.ProgramGroup(), QStringLiteral("Value Not Available"));
        QCOMPARE(splash.lblVERSION_NO->text(), QStringLiteral("Version Value Not Available"));
    }
    // A copy of the program keeps its version values: they are in the file.
    const QString copy = dir.filePath(QStringLiteral("copy-of-program"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    splash.SetFileName(copy);
    QCOMPARE(splash.ProgramGroup(), TVhVersionInfo::Program().FileDescription);
    QCOMPARE(splash.lblVERSION_NO->text(),
             QStringLiteral("Version ") + TVhVersionInfo::Program().FileVersion);
}

void TestSplash::primaryStepIt_data() {
    QTest::addColumn<int>("iMax");
    QTest::addColumn<QList<int>>("positions");
    QTest::newRow("office: five of five") << 5 << QList<int>{20, 40, 60, 80, 100};
    QTest::newRow("mobile: three of five") << 5 << QList<int>{20, 40, 60};
    QTest::newRow("thirds truncate") << 3 << QList<int>{33, 66, 100};
    QTest::newRow("sevenths truncate") << 7 << QList<int>{14, 28, 42, 57, 71, 85, 100};
    QTest::newRow("more steps than the total") << 2 << QList<int>{50, 100, 150};
}

void TestSplash::primaryStepIt() {
    QFETCH(int, iMax);
    QFETCH(QList<int>, positions);
    TfrmSplash splash;
    splash.show();
    splash.ShowProgress();
    for (int i = 0; i < positions.size(); ++i) {
        splash.PrimaryStepIt(iMax, QStringLiteral("Step %1").arg(i + 1));
        QCOMPARE(splash.StepCount(), i + 1);
        // Beyond 100 the bar's range keeps it at 100.
        QCOMPARE(splash.pbarPrimary->value(), qMin(positions.at(i), 100));
        QCOMPARE(splash.lblPrimaryCaption->text(), QStringLiteral("Initializing [Step %1]...").arg(i + 1));
    }
}

void TestSplash::firstStepShowsTheLabels() {
    TfrmSplash splash;
    splash.show();
    QVERIFY(splash.lblPROGRAM_GROUP->isHidden());
    splash.ShowProgress();
    // The start-up shows the bar and the caption first; the names stay
    // hidden until the first step.
    QVERIFY(splash.pbarPrimary->isVisible());
    QVERIFY(splash.lblPrimaryCaption->isVisible());
    QVERIFY(splash.lblPROGRAM_GROUP->isHidden());
    QVERIFY(splash.lblMODULE_NAME->isHidden());
    QVERIFY(splash.lblVERSION_NO->isHidden());
    splash.PrimaryStepIt(5, QStringLiteral("Configuration Tables"));
    QVERIFY(splash.lblPROGRAM_GROUP->isVisible());
    QVERIFY(splash.lblMODULE_NAME->isVisible());
    QVERIFY(splash.lblVERSION_NO->isVisible());
}

void TestSplash::captionIsTrimmed_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "GUI"
                           << "Initializing [GUI]...";
    QTest::newRow("leading and trailing blanks") << "  FI Tables   "
                                                 << "Initializing [FI Tables]...";
    QTest::newRow("tabs and line breaks") << "\tMNI Tables\r\n"
                                          << "Initializing [MNI Tables]...";
    QTest::newRow("inner blanks kept") << " User  Access "
                                       << "Initializing [User  Access]...";
    QTest::newRow("empty") << ""
                           << "Initializing []...";
}

void TestSplash::captionIsTrimmed() {
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    TfrmSplash splash;
    splash.PrimaryStepIt(5, caption);
    QCOMPARE(splash.lblPrimaryCaption->text(), shown);
}

void TestSplash::oneArgumentStepUsesMaxSteps() {
    TfrmSplash splash;
    splash.PrimaryStepIt(QStringLiteral("one"));
    QCOMPARE(splash.pbarPrimary->value(), 10); // 1 of 10
    splash.SetMaxSteps(4);
    splash.PrimaryStepIt(QStringLiteral("two"));
    QCOMPARE(splash.pbarPrimary->value(), 50); // 2 of 4
    splash.PrimaryStepIt(QStringLiteral("three"));
    QCOMPARE(splash.pbarPrimary->value(), 75);
}

void TestSplash::freeSplashWindow() {
    auto* splash = new TfrmSplash();
    SetSplashWindow(splash);
    splash->show();
    QCOMPARE(SplashWindow(), splash);
    QPointer<TfrmSplash> watch(splash);
    FreeSplashWindow();
    QVERIFY(watch.isNull());
    QCOMPARE(SplashWindow(), nullptr);
    FreeSplashWindow(); // a second call does nothing

    // A splash deleted by someone else clears the reference too.
    auto* other = new TfrmSplash();
    SetSplashWindow(other);
    delete other;
    QCOMPARE(SplashWindow(), nullptr);
}

void TestSplash::initializeObjectsWithEmptyListDoesNothing_data() {
    QTest::addColumn<bool>("showSplash");
    QTest::newRow("with splash") << true;
    QTest::newRow("without splash") << false;
}

void TestSplash::initializeObjectsWithEmptyListDoesNothing() {
    QFETCH(bool, showSplash);
    const int windowsBefore = QApplication::topLevelWidgets().size();
    // A cursor set by the caller stays as it is.
    QApplication::setOverrideCursor(Qt::IBeamCursor);
    TfrmSplash::InitializeObjects({}, showSplash);
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::IBeamCursor);
    QApplication::restoreOverrideCursor();
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
    QVERIFY(SplashWindows().isEmpty());
    QVERIFY(ApplicationObjects().isEmpty());
}

void TestSplash::initializeObjectsWithSplash() {
    QObject* first = nullptr;
    QObject* second = nullptr;
    QObject* window = nullptr;
    TfrmSplash::InitializeObjects(
        {TVhCreationItem(&first, VhObjectClass<TRecordingComponent>(), QStringLiteral(" First "), false),
         TVhCreationItem(&window, VhObjectClass<TRecordingWindow>(), QStringLiteral("Window"), true),
         TVhCreationItem(&second, VhObjectClass<TRecordingComponent>(), QStringLiteral("Second"), false)},
        true);
    QVERIFY(first && second && window);

    // Each object saw its own step: MaxSteps = 3 items + 1.
    const TSeen a = static_cast<TRecordingComponent*>(first)->Seen;
    QVERIFY(a.splashVisible);
    QCOMPARE(a.caption, QStringLiteral("Initializing [First]..."));
    QCOMPARE(a.position, 25);
    QVERIFY(a.waitCursor);
    const TSeen b = static_cast<TRecordingWindow*>(window)->Seen;
    QCOMPARE(b.caption, QStringLiteral("Initializing [Window]..."));
    QCOMPARE(b.position, 50);
    const TSeen c = static_cast<TRecordingComponent*>(second)->Seen;
    QCOMPARE(c.caption, QStringLiteral("Initializing [Second]..."));
    QCOMPARE(c.position, 75);

    // Afterwards: no splash, the cursor given back.
    QVERIFY(SplashWindows().isEmpty());
    QVERIFY(!QApplication::overrideCursor());

    // Components belong to the application object; the window is an
    // application form and, as the first one, the main form.
    QCOMPARE(first->parent(), qApp);
    QCOMPARE(second->parent(), qApp);
    QCOMPARE(ApplicationMainForm(), window);
    QVERIFY(ApplicationObjects().contains(window));
    QPointer<QObject> watchWindow(window);
    FreeApplicationObjects();
    QVERIFY(watchWindow.isNull());
    QVERIFY(!ApplicationMainForm());
    delete first;
    delete second;
}

void TestSplash::initializeObjectsWithoutSplash() {
    QObject* only = nullptr;
    TfrmSplash::InitializeObjects(
        {TVhCreationItem(&only, VhObjectClass<TRecordingComponent>(), QStringLiteral("Only"), false)}, false);
    QVERIFY(only);
    const TSeen seen = static_cast<TRecordingComponent*>(only)->Seen;
    QVERIFY(!seen.splashVisible);
    QCOMPARE(seen.position, -1); // no splash existed
    QVERIFY(!seen.waitCursor);
    delete only;
}

void TestSplash::initializeObjectsExceptionPropagatesAndFreesTheSplash() {
    for (bool showSplash : {true, false}) {
        QObject* first = nullptr;
        QObject* failing = nullptr;
        QObject* third = nullptr;
        bool thrown = false;
        try {
            TfrmSplash::InitializeObjects({TVhCreationItem(&first, VhObjectClass<TRecordingComponent>(),
                                                           QStringLiteral("First"), false),
                                           TVhCreationItem(&failing, VhObjectClass<TFailingComponent>(),
                                                           QStringLiteral("Failing"), true),
                                           TVhCreationItem(&third, VhObjectClass<TRecordingComponent>(),
                                                           QStringLiteral("Third"), false)},
                                          showSplash);
        } catch (const std::runtime_error& e) {
            thrown = QString::fromLatin1(e.what()) == QLatin1String("constructor failed");
        }
        QVERIFY(thrown);
        QVERIFY(first);
        QVERIFY(!failing); // its reference stays empty
        QVERIFY(!third);   // not reached
        QVERIFY(SplashWindows().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
        delete first;
    }
}

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
