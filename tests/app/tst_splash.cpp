// The splash window: geometry, texts, the progress steps and InitializeObjects.
#include "app/fmSplash.h"
#include "app/uiApplication.h"
#include "logic/access/VhApplicationInfo.h"
#include "logic/access/VhFileVersionInfo.h"
#include "support/tsNamedChild.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

namespace {

// The controls of the splash window, found by object name.
struct TSplashUi {
    // Each pointer refers to a child of the form, so a TSplashUi is only usable while that form
    // lives; tests build it right after the splash and never keep it past the splash's scope.
    explicit TSplashUi(const QObject* form)
        : pnlMain(NamedChild<QFrame>(form, "pnlMain")), imgLogo(NamedChild<QLabel>(form, "imgLogo")),
          lblPROGRAM_GROUP(NamedChild<QLabel>(form, "lblPROGRAM_GROUP")),
          lblMODULE_NAME(NamedChild<QLabel>(form, "lblMODULE_NAME")),
          lblVERSION_NO(NamedChild<QLabel>(form, "lblVERSION_NO")),
          lblPrimaryCaption(NamedChild<QLabel>(form, "lblPrimaryCaption")),
          pbarPrimary(NamedChild<QProgressBar>(form, "pbarPrimary")) {}

    QFrame* pnlMain;
    QLabel* imgLogo;
    QLabel* lblPROGRAM_GROUP;
    QLabel* lblMODULE_NAME;
    QLabel* lblVERSION_NO;
    QLabel* lblPrimaryCaption;
    QProgressBar* pbarPrimary;
};

// Scans every top-level widget and keeps those that cast to TfrmSplash, so a splash counts whether
// or not it is the one SplashWindow() refers to; an empty result is how cleanup and the
// InitializeObjects tests prove that no splash window was left behind.
QList<TfrmSplash*> SplashWindows() {
    QList<TfrmSplash*> result;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<TfrmSplash*>(w))
            result.append(s);
    return result;
}

// What a creation step sees of the splash window InitializeObjects made.
struct TSeen {
    // The defaults describe the case where no splash was found.
    bool splashVisible = false;
    QString caption;
    // -1 cannot come from the bar, whose range is 0 to 100, so it marks that no single splash
    // window existed.
    int position = -1;
    bool waitCursor = false;
};

// Reads the splash only when exactly one exists; with none or several, the visibility, caption and
// position keep their defaults. The cursor is checked on its own: it is true only when an override
// cursor is set and its shape is the wait cursor.
TSeen LookAtSplash() {
    TSeen seen;
    const QList<TfrmSplash*> splashes = SplashWindows();
    if (splashes.size() == 1) {
        seen.splashVisible = splashes.first()->isVisible();
        seen.caption = TSplashUi(splashes.first()).lblPrimaryCaption->text();
        seen.position = TSplashUi(splashes.first()).pbarPrimary->value();
    }
    seen.waitCursor =
        QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    return seen;
}

// A component that records the splash at its construction.
class TRecordingComponent : public QObject {
public:
    // The snapshot is taken inside the constructor, so it shows the splash as InitializeObjects
    // left it during this item's own creation step, not after the whole list.
    explicit TRecordingComponent(QObject* owner = nullptr) : QObject(owner) { Seen = LookAtSplash(); }
    TSeen Seen;
};

// A window likewise.
class TRecordingWindow : public QWidget {
public:
    // It is not a TfrmSplash, so SplashWindows never counts it even though it is a top-level
    // widget.
    TRecordingWindow() { Seen = LookAtSplash(); }
    TSeen Seen;
};

// Throws before any object exists, so InitializeObjects gets no instance for this item; used to
// check that the exception reaches the caller, that later items are skipped and that the splash
// and cursor are still cleaned up.
class TFailingComponent : public QObject {
public:
    explicit TFailingComponent(QObject* owner = nullptr) : QObject(owner) {
        throw std::runtime_error("constructor failed");
    }
};

// Clears the application info after a test that fills it.
struct TApplicationInfoGuard {
    // Sets both names back to empty strings so later splashes fall back to the program's own
    // version values; as a destructor it also runs when a failed QCOMPARE returns early.
    ~TApplicationInfoGuard() {
        VhApplicationInfo().SetLongName(QString());
        VhApplicationInfo().SetLongGroupName(QString());
    }
};

} // namespace

// QtTest runs each private slot as a test function and calls cleanup after each one, and after
// each data row.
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

// Frees objects and the splash even when the test failed midway, so nothing carries into the next
// test, then asserts that no splash window and no override cursor remain.
void TestSplash::cleanup() {
    FreeApplicationObjects();
    FreeSplashWindow();
    QVERIFY(SplashWindows().isEmpty());
    QVERIFY(!QApplication::overrideCursor());
}

// Checks the layout a freshly built splash has before any call: sizes, colours, fonts, hidden
// labels and the step counters.
void TestSplash::creation() {
    TfrmSplash splash;
    const TSplashUi ui(&splash);
    QCOMPARE(splash.windowTitle(), QStringLiteral("Initializing..."));
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(splash.size(), QSize(531, 310));
    QCOMPARE(splash.palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(ui.pnlMain->geometry(), QRect(0, 0, 531, 310));
    QCOMPARE(ui.pnlMain->frameShadow(), QFrame::Sunken);
    QCOMPARE(ui.imgLogo->geometry(), QRect(16, 16, 497, 237));
    QVERIFY(!ui.imgLogo->pixmap().isNull());
    QCOMPARE(ui.lblPrimaryCaption->size(), QSize(513, 25));
    QVERIFY(ui.lblPrimaryCaption->alignment() & Qt::AlignHCenter);
    QCOMPARE(ui.pbarPrimary->size(), QSize(500, 23));
    QCOMPARE(ui.pbarPrimary->minimum(), 0);
    QCOMPARE(ui.pbarPrimary->maximum(), 100);
    QCOMPARE(ui.pbarPrimary->value(), 0);
    // Both at the bottom, the bar below the caption, inside the window.
    QVERIFY(ui.lblPrimaryCaption->geometry().top() > ui.imgLogo->geometry().center().y());
    QVERIFY(ui.pbarPrimary->geometry().top() >= ui.lblPrimaryCaption->geometry().bottom());
    QVERIFY(ui.pnlMain->rect().contains(ui.pbarPrimary->geometry()));

    // One row per label: the expected pixel size and whether the font is bold.
    struct TLabelCase {
        QLabel* label;
        int pixels;
        bool bold;
    };
    const QList<TLabelCase> labels = {{ui.lblPROGRAM_GROUP, 24, true},
                                      {ui.lblMODULE_NAME, 19, true},
                                      {ui.lblVERSION_NO, 13, false},
                                      {ui.lblPrimaryCaption, 11, false}};
    // All four labels share the font family and the text colour, and every one starts hidden;
    // QVERIFY2 prints the object name so a failure names the label.
    for (const TLabelCase& c : labels) {
        QCOMPARE(c.label->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(c.label->font().pixelSize(), c.pixels);
        QCOMPARE(c.label->font().bold(), c.bold);
        QCOMPARE(c.label->palette().color(QPalette::WindowText), QColor(47, 96, 187));
        QVERIFY2(c.label->isHidden(), qPrintable(c.label->objectName()));
    }
    QVERIFY(ui.pbarPrimary->isHidden());
    QCOMPARE(ui.pbarPrimary->palette().color(QPalette::Highlight), QColor(47, 96, 187));
    // The program group above the module name, the version below it.
    QVERIFY(ui.lblPROGRAM_GROUP->y() < ui.lblMODULE_NAME->y());
    QVERIFY(ui.lblMODULE_NAME->y() < ui.lblVERSION_NO->y());

    // A new splash counts against 10 steps, has taken none, and reads its version values from the
    // running executable.
    QCOMPARE(splash.MaxSteps(), 10);
    QCOMPARE(splash.StepCount(), 0);
    QCOMPARE(splash.FileName(), QCoreApplication::applicationFilePath());

    // Centred on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // One pixel of slack, because centring a 531 by 310 window in an area of any other parity
    // rounds by half a pixel.
    QVERIFY(qAbs(splash.geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(splash.geometry().center().y() - screen.center().y()) <= 1);
}

// With empty application info the labels come from the program file's version values.
void TestSplash::labelsShowTheProgramsVersionValues() {
    TfrmSplash splash;
    const TSplashUi ui(&splash);
    const TVhVersionInfo program = TVhVersionInfo::Program();
    // These two checks keep the comparisons below from passing on two empty strings.
    QVERIFY(!program.ProductName.isEmpty());
    QVERIFY(!program.FileDescription.isEmpty());
    // With an empty application info: the file description in the program
    // group label, the product name in the module label.
    QCOMPARE(ui.lblPROGRAM_GROUP->text(), program.FileDescription);
    QCOMPARE(splash.ProgramGroup(), program.FileDescription);
    QCOMPARE(ui.lblMODULE_NAME->text(), program.ProductName);
    QCOMPARE(splash.ModuleName(), program.ProductName);
    QCOMPARE(ui.lblVERSION_NO->text(), QStringLiteral("Version ") + program.FileVersion);

    // The setters change both the stored value and the label at once.
    splash.SetModuleName(QStringLiteral("Module X"));
    QCOMPARE(ui.lblMODULE_NAME->text(), QStringLiteral("Module X"));
    splash.SetProgramGroup(QStringLiteral("Group Y"));
    QCOMPARE(ui.lblPROGRAM_GROUP->text(), QStringLiteral("Group Y"));
}

void TestSplash::applicationInfoOverridesTheVersionValues() {
    // Declared before the splash, so it is destroyed after it and clears the names the splash
    // read.
    TApplicationInfoGuard guard;
    VhApplicationInfo().SetLongGroupName(QStringLiteral("Suite Group"));
    VhApplicationInfo().SetLongName(QStringLiteral("Long Module Name"));
    TfrmSplash splash;
    const TSplashUi ui(&splash);
    // The assertions expect the long group name in ModuleName and the long name in ProgramGroup;
    // the version label still comes from the file.
    QCOMPARE(splash.ModuleName(), QStringLiteral("Suite Group"));
    QCOMPARE(splash.ProgramGroup(), QStringLiteral("Long Module Name"));
    QCOMPARE(ui.lblVERSION_NO->text(), QStringLiteral("Version ") + TVhVersionInfo::Program().FileVersion);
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
    const TSplashUi ui(&splash);
    // The same checks for a file that exists but holds no version values and for a path that does
    // not exist; both give "Value Not Available" in all three places.
    for (const QString& file : {plain, dir.filePath(QStringLiteral("missing.exe"))}) {
        splash.SetFileName(file);
        QCOMPARE(splash.FileName(), file);
        QCOMPARE(splash.ModuleName(), QStringLiteral("Value Not Available"));
        QCOMPARE(splash.ProgramGroup(), QStringLiteral("Value Not Available"));
        QCOMPARE(ui.lblVERSION_NO->text(), QStringLiteral("Version Value Not Available"));
    }
    // A copy of the program keeps its version values: they are in the file.
    const QString copy = dir.filePath(QStringLiteral("copy-of-program"));
    // The copy has another name and place but the same contents, so ProgramGroup and the version
    // label match the program's values again.
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    splash.SetFileName(copy);
    QCOMPARE(splash.ProgramGroup(), TVhVersionInfo::Program().FileDescription);
    QCOMPARE(ui.lblVERSION_NO->text(), QStringLiteral("Version ") + TVhVersionInfo::Program().FileVersion);
}

// A step's position is StepCount * 100 / iMax in integer arithmetic: with iMax 3 that gives 33,
// 66, 100; with iMax 7 the fourth step is 400 / 7 = 57, not 4 * 14 = 56; with iMax 2 the third
// step computes 150.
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
    const TSplashUi ui(&splash);
    // The splash is shown and ShowProgress is called first, as at start-up, so the bar reports its
    // value while visible.
    splash.show();
    splash.ShowProgress();
    // Each call adds one to StepCount and rewrites the caption as "Initializing [caption]...".
    for (int i = 0; i < positions.size(); ++i) {
        splash.PrimaryStepIt(iMax, QStringLiteral("Step %1").arg(i + 1));
        QCOMPARE(splash.StepCount(), i + 1);
        // Beyond 100 the bar's range keeps it at 100.
        QCOMPARE(ui.pbarPrimary->value(), qMin(positions.at(i), 100));
        QCOMPARE(ui.lblPrimaryCaption->text(), QStringLiteral("Initializing [Step %1]...").arg(i + 1));
    }
}

// ShowProgress reveals only the bar and the caption; the first PrimaryStepIt reveals the three
// name labels.
void TestSplash::firstStepShowsTheLabels() {
    TfrmSplash splash;
    const TSplashUi ui(&splash);
    splash.show();
    QVERIFY(ui.lblPROGRAM_GROUP->isHidden());
    splash.ShowProgress();
    // The start-up shows the bar and the caption first; the names stay
    // hidden until the first step.
    QVERIFY(ui.pbarPrimary->isVisible());
    QVERIFY(ui.lblPrimaryCaption->isVisible());
    QVERIFY(ui.lblPROGRAM_GROUP->isHidden());
    QVERIFY(ui.lblMODULE_NAME->isHidden());
    QVERIFY(ui.lblVERSION_NO->isHidden());
    splash.PrimaryStepIt(5, QStringLiteral("Configuration Tables"));
    QVERIFY(ui.lblPROGRAM_GROUP->isVisible());
    QVERIFY(ui.lblMODULE_NAME->isVisible());
    QVERIFY(ui.lblVERSION_NO->isVisible());
}

// Whitespace around the caption is trimmed, including tabs and CR/LF, while blanks inside it are
// kept; an empty caption still gives the brackets.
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
    const TSplashUi ui(&splash);
    // The splash is never shown here, so the caption label is updated whether or not the window is
    // visible.
    splash.PrimaryStepIt(5, caption);
    QCOMPARE(ui.lblPrimaryCaption->text(), shown);
}

void TestSplash::oneArgumentStepUsesMaxSteps() {
    TfrmSplash splash;
    const TSplashUi ui(&splash);
    splash.PrimaryStepIt(QStringLiteral("one"));
    QCOMPARE(ui.pbarPrimary->value(), 10); // 1 of 10
    // Changing MaxSteps does not reset StepCount, so the next step counts as 2 of 4: 2 * 100 / 4 =
    // 50.
    splash.SetMaxSteps(4);
    splash.PrimaryStepIt(QStringLiteral("two"));
    QCOMPARE(ui.pbarPrimary->value(), 50); // 2 of 4
    splash.PrimaryStepIt(QStringLiteral("three"));
    QCOMPARE(ui.pbarPrimary->value(), 75);
}

// SetSplashWindow stores the global reference and FreeSplashWindow deletes that window and clears
// the reference; the QPointer going null proves the deletion, not just the clearing.
void TestSplash::freeSplashWindow() {
    auto* splash = new TfrmSplash();
    SetSplashWindow(splash);
    splash->show();
    QCOMPARE(SplashWindow(), splash);
    QPointer<TfrmSplash> watch(splash);
    FreeSplashWindow();
    QVERIFY(watch.isNull());
    QCOMPARE(SplashWindow(), nullptr);
    // With the reference already null the call must neither crash nor delete anything.
    FreeSplashWindow(); // a second call does nothing

    // A splash deleted by someone else clears the reference too.
    auto* other = new TfrmSplash();
    SetSplashWindow(other);
    // Deleting the window directly must also clear the reference, so SplashWindow() never hands
    // back a deleted window.
    delete other;
    QCOMPARE(SplashWindow(), nullptr);
}

// The empty list is tried both with and without a requested splash.
void TestSplash::initializeObjectsWithEmptyListDoesNothing_data() {
    QTest::addColumn<bool>("showSplash");
    QTest::newRow("with splash") << true;
    QTest::newRow("without splash") << false;
}

void TestSplash::initializeObjectsWithEmptyListDoesNothing() {
    QFETCH(bool, showSplash);
    // Counting top-level widgets before and after shows that no window was created, not merely
    // that no splash is left.
    const int windowsBefore = QApplication::topLevelWidgets().size();
    // A cursor set by the caller stays as it is.
    QApplication::setOverrideCursor(Qt::IBeamCursor);
    // With no items to create there is no splash, no wait cursor change and no registered object,
    // whatever showSplash says.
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
    // Each item gives the QObject* to receive the new instance, the class to build and the step
    // caption; the captions are used trimmed.
    TfrmSplash::InitializeObjects(
        {TVhCreationItem(&first, VhObjectClass<TRecordingComponent>(), QStringLiteral(" First "), false),
         TVhCreationItem(&window, VhObjectClass<TRecordingWindow>(), QStringLiteral("Window"), true),
         TVhCreationItem(&second, VhObjectClass<TRecordingComponent>(), QStringLiteral("Second"), false)},
        true);
    // All three receiving pointers were filled.
    QVERIFY(first && second && window);

    // Each object saw its own step: MaxSteps = 3 items + 1.
    const TSeen a = static_cast<TRecordingComponent*>(first)->Seen;
    QVERIFY(a.splashVisible);
    QCOMPARE(a.caption, QStringLiteral("Initializing [First]..."));
    // The first item is step 1 of 4, so 1 * 100 / 4 = 25; the third reaches only 75, and the bar
    // never gets to 100 in this call.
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
    // FreeApplicationObjects deletes the window as an application object and clears the main form.
    QPointer<QObject> watchWindow(window);
    FreeApplicationObjects();
    QVERIFY(watchWindow.isNull());
    QVERIFY(!ApplicationMainForm());
    // The two components are deleted here so they do not stay under the application object into
    // later tests.
    delete first;
    delete second;
}

// With showSplash false no splash exists during creation and no wait cursor is set.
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
    // The same list runs with and without a splash; the cleanup must happen in both cases.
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
            // Only a std::runtime_error with this exact message counts; any other exception type
            // leaves the try and fails the test.
            thrown = QString::fromLatin1(e.what()) == QLatin1String("constructor failed");
        }
        QVERIFY(thrown);
        QVERIFY(first);
        QVERIFY(!failing); // its reference stays empty
        QVERIFY(!third);   // not reached
        // The splash is gone and the override cursor restored even though InitializeObjects left
        // by an exception.
        QVERIFY(SplashWindows().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
        // The first component was created before the failure and is not freed by
        // InitializeObjects, so it is deleted here.
        delete first;
    }
}

// QTEST_MAIN creates the QApplication these widget tests need.
QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
