// The mobile user check as the program runs it: the main window started in
// mobile mode with the placeholder personnel number asks who the user is in
// the real "Login" dialog (TfrmReadUtcIni) through the program's own prompt
// implementation (TFIUserPrompts), typed into with the modal driver.  A user
// listed in ZeltoMCT.INI is signed in; an unknown name is told that it may
// not run the module, and the program ends.
#include "app/fmMainFI.h"
#include "app/uiFIUserPrompts.h"
#include "app/utCrashReport.h"
#include "app/utStartup.h"
#include "logic/access/utReadUtcIni.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/help/VhHtmlHelp.h"
#include "support/tsModalDriver.h"
#include "support/tsWorkspace.h"
#include "ui/access/fmReadUtcIni.h"
#include "ui/search/faSavedSearches.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

const QStringList kArguments{QStringLiteral("123"), QString::fromLatin1(PlaceholderPerNo)};

// The "Login" dialog as the user sees it: types `name` and chooses OK.
TModalDriver::TAction TypeUserName(const QString& name, QString* seen) {
    return [name, seen](QWidget* dialog) {
        auto* form = qobject_cast<TfrmReadUtcIni*>(dialog);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("edtUsername"));
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("lblUsername"));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOK"));
        if (!form || !edit || !label || !ok) {
            *seen = QStringLiteral("not the Login dialog: ") + dialog->metaObject()->className();
            dialog->close();
            return;
        }
        *seen = dialog->windowTitle() + QLatin1Char('|') + label->text() + QLatin1Char('|') + ok->text();
        edit->setFocus();
        QTest::keyClicks(edit, name);
        *seen += QLatin1Char('|') + edit->text();
        QTest::mouseClick(ok, Qt::LeftButton);
    };
}

} // namespace

class TestMobileUser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void listedUserIsSignedIn();
    void unknownUserEndsTheProgram();

private:
    TfrmMainFI* Open();

    std::unique_ptr<TTestWorkspace> FWs;
    std::unique_ptr<TFIUserPrompts> FPrompts;
    std::unique_ptr<TFIContext> FCtx;
    std::unique_ptr<TfrmMainFI> FWindow;
    QTemporaryDir FReports;
};

void TestMobileUser::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setApplicationName(QStringLiteral("Field Interview"));
    FWs = std::make_unique<TTestWorkspace>(TTestWorkspaceOptions{.demo = true, .mobile = true});
    // The workstation's users (ZeltoMCT.INI beside the program): JDOE is
    // personnel number 2002.
    QFile ini(FWs->MobileIniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(ini.readAll());
    ini.close();
    QVERIFY(text.contains(QStringLiteral("[USER_DATA]")));
    text.replace(QStringLiteral("[USER_DATA]"), QStringLiteral("[USER_DATA]\nJDOE=2002"));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(text.toUtf8());
    ini.close();
    CrashReporter().SetReportFolder(FReports.filePath(QStringLiteral("crash-reports")));
    // The program's own prompts: real message boxes and dialogs.
    FPrompts = std::make_unique<TFIUserPrompts>();
}

void TestMobileUser::cleanupTestCase() {
    FPrompts.reset();
    FWs.reset();
    CrashReporter().SetReportFolder(QString());
}

void TestMobileUser::cleanup() {
    FWindow.reset();
    FCtx.reset();
    SetApplicationHelpFile(QString());
}

TfrmMainFI* TestMobileUser::Open() {
    FCtx = std::make_unique<TFIContext>(FWs->ProgramPath());
    CreateDataModules(*FCtx);
    FWindow = std::make_unique<TfrmMainFI>(*FCtx);
    FWindow->SetCommandLineArguments(kArguments);
    return FWindow.get();
}

void TestMobileUser::listedUserIsSignedIn() {
    TfrmMainFI* w = Open();
    int terminations = 0;
    w->SetTerminateHandler([&] { ++terminations; });
    QString seen;
    TModalDriver driver;
    driver.Then(TypeUserName(QStringLiteral("jdoe"), &seen));
    w->show(); // the first showing asks who the user is
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    // The real dialog: its caption, label and button; the name in upper case.
    QCOMPARE(seen, QStringLiteral("Login|Username:|&OK|JDOE"));
    QCOMPARE(terminations, 0);
    QVERIFY(!w->TerminationRequested());
    // Signed in: the typed user with the personnel number of ZeltoMCT.INI.
    QCOMPARE(w->UserName(), QStringLiteral("JDOE"));
    QCOMPARE(w->UserPerNo(), QStringLiteral("2002"));
    QCOMPARE(w->CallNo(), QStringLiteral("123"));
    QCOMPARE(w->findChild<QLabel*>(QStringLiteral("StatusPanel0"))->text(), QStringLiteral("Username: JDOE"));
    QCOMPARE(w->findChild<QLabel*>(QStringLiteral("StatusPanel1"))->text(), QStringLiteral("Access: FA"));
    QCOMPARE(w->RecordWindowUser().UserKey, QStringLiteral("2002"));
    QCOMPARE(w->findChild<TfraSavedSearches*>(QStringLiteral("fraSavedSearches"))->PerNo(),
             QStringLiteral("2002"));
    QVERIFY(w->findChild<QAction*>(QStringLiteral("actNew"))->isEnabled());
    QVERIFY(!frmReadUtcIni);
    w->SetTerminateHandler([] {});
}

void TestMobileUser::unknownUserEndsTheProgram() {
    // The program's own ending (no terminate handler set): the application
    // leaves its message loop with exit code 1.
    TfrmMainFI* w = Open();
    QString seen;
    QString message;
    int icon = -1;
    TModalDriver driver(20000);
    driver.Then(TypeUserName(QStringLiteral("nobody"), &seen)).Then([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box || !box->defaultButton()) {
            dialog->close();
            return;
        }
        message = box->text();
        icon = box->icon();
        // The program still runs while the user reads it.
        QVERIFY(!w->TerminationRequested());
        box->defaultButton()->click();
    });
    // As the program starts: the window is shown, then the message loop runs.
    w->show();
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    // A safety net: a program that does not end fails instead of hanging.
    QTimer safety;
    safety.setSingleShot(true);
    connect(&safety, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    safety.start(30000);
    const int exitCode = QApplication::exec();
    safety.stop();
    QCOMPARE(seen, QStringLiteral("Login|Username:|&OK|NOBODY"));
    QCOMPARE(message, QString::fromLatin1(NoPermissionText));
    QCOMPARE(icon, int(QMessageBox::Critical));
    // The program ended with the refusal, and nothing of the window stays usable.
    QCOMPARE(exitCode, 1);
    QVERIFY(w->TerminationRequested());
    QVERIFY(w->UserName().isEmpty());
    QVERIFY(w->UserAccess().isEmpty());
    QVERIFY(!w->findChild<QAction*>(QStringLiteral("actOpen"))->isEnabled());
    QVERIFY(!w->centralWidget()->isEnabled());
    QCOMPARE(w->findChild<QLabel*>(QStringLiteral("StatusPanel0"))->text(), QStringLiteral("Username:"));
}

QTEST_MAIN(TestMobileUser)
#include "tst_mobileuser.moc"
