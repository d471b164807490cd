/*
 * Builds the start-up splash window, advances its progress bar one step at a time, and creates a
 * list of start-up objects under a temporary splash. SplashRef holds the start-up's own splash,
 * which SetSplashWindow registers and FreeSplashWindow deletes. The splash that InitializeObjects
 * creates is never registered and is freed by a local guard. Before any step, only the logo is
 * visible. ShowProgress reveals the bar and the caption, the first PrimaryStepIt reveals the three
 * text labels, and each later step advances the bar as a share of MaxSteps.
 */
#include "app/fmSplash.h"

#include "app/uiApplication.h"
#include "logic/access/VhApplicationInfo.h"
#include "logic/access/VhFileVersionInfo.h"
#include "widgets/uiLogo.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace {

QPointer<TfrmSplash>& SplashRef() {
    // A QPointer, so it reads null once the registered splash is destroyed by any means.
    static QPointer<TfrmSplash> splash;
    return splash;
}

QLabel* MakeLabel(QWidget* parent, const char* name, int pixelSize, bool bold) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, TfrmSplash::TextColor());
    label->setPalette(pal);
    label->setAttribute(Qt::WA_TranslucentBackground);
    // Each label stays hidden until the first step shows it.
    label->hide();
    return label;
}

} // namespace

QColor TfrmSplash::TextColor() {
    return QColor(kVhBlueRed, kVhBlueGreen, kVhBlueBlue);
}

TfrmSplash::TfrmSplash(QWidget* parent) : TKorStartupWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("Initializing..."));
    setWindowIcon(VhProgramIcon());
    // The size matches pnlMain's geometry, so the sunken panel fills the whole window.
    setFixedSize(531, 310);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    pnlMain = new QFrame(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlMain->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlMain->setLineWidth(1);
    pnlMain->setGeometry(0, 0, 531, 310);
    pnlMain->setAutoFillBackground(true);
    pnlMain->setPalette(pal);

    imgLogo = new QLabel(pnlMain);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setGeometry(16, 16, 497, 237);
    imgLogo->setPixmap(VhProductLogo(QSize(497, 237)));

    lblPROGRAM_GROUP = MakeLabel(pnlMain, "lblPROGRAM_GROUP", 24, true);
    lblPROGRAM_GROUP->move(28, 30);
    lblMODULE_NAME = MakeLabel(pnlMain, "lblMODULE_NAME", 19, true);
    lblMODULE_NAME->move(28, 66);
    lblVERSION_NO = MakeLabel(pnlMain, "lblVERSION_NO", 13, false);
    lblVERSION_NO->move(28, 96);

    lblPrimaryCaption = MakeLabel(pnlMain, "lblPrimaryCaption", 11, false);
    lblPrimaryCaption->setGeometry(9, 252, 513, 25);
    lblPrimaryCaption->setAlignment(Qt::AlignCenter);

    pbarPrimary = new QProgressBar(pnlMain);
    pbarPrimary->setObjectName(QStringLiteral("pbarPrimary"));
    pbarPrimary->setGeometry(15, 279, 500, 23);
    pbarPrimary->setRange(0, 100);
    pbarPrimary->setTextVisible(false);
    QPalette barPal = pbarPrimary->palette();
    barPal.setColor(QPalette::Highlight, TextColor());
    pbarPrimary->setPalette(barPal);
    pbarPrimary->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid rgb(47, 96, 187); background: white; }"
                       "QProgressBar::chunk { background-color: rgb(47, 96, 187); }"));
    pbarPrimary->hide();

    // Creation: bar at 0, the program's own file, MaxSteps 10, no step yet.
    pbarPrimary->setValue(0);
    SetFileName(QCoreApplication::applicationFilePath());
    FMaxSteps = 10;
    FStepCount = 0;

    // Centres the window on the available area: on a 1920 x 1080 area at the origin, the window
    // goes to (694, 385).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmSplash::~TfrmSplash() {
    // Only the registered splash clears the reference; a splash that InitializeObjects made leaves
    // it alone.
    if (SplashRef() == this)
        SplashRef() = nullptr;
}

void TfrmSplash::ShowProgress() {
    pbarPrimary->show();
    lblPrimaryCaption->show();
    show();
    repaint();
}

void TfrmSplash::PrimaryStepIt(int iMax, const QString& sCaption) {
    // A step count of zero means this is the first step, so the labels appear once.
    if (FStepCount == 0) {
        lblPROGRAM_GROUP->show();
        lblMODULE_NAME->show();
        lblVERSION_NO->show();
        repaint();
    }
    // The count grows before the bar is set, so the first step of 5 gives 20, not 0.
    ++FStepCount;
    lblPrimaryCaption->setText(QStringLiteral("Initializing [") + sCaption.trimmed() +
                               QStringLiteral("]..."));
    lblPrimaryCaption->repaint();
    // Truncated toward zero: step 2 of 3 gives 66.
    if (iMax > 0)
        pbarPrimary->setValue(int(qint64(FStepCount) * 100 / iMax));
    // Start-up work blocks the event loop, so without this the new caption and bar would not be
    // painted.
    QCoreApplication::processEvents();
}

QString TfrmSplash::PrimaryCaption() const {
    return lblPrimaryCaption->text();
}

int TfrmSplash::PrimaryPosition() const {
    return pbarPrimary->value();
}

void TfrmSplash::PrimaryStepIt(const QString& sCaption) {
    PrimaryStepIt(FMaxSteps, sCaption);
}

void TfrmSplash::SetFileName(const QString& value) {
    FFileName = value;
    const TVhFileVersionInfo version(value);
    const TVhVersionInfo values{version.ProductName(), version.FileDescription(), version.FileVersion()};
    SetModuleName(ApplicationGroupName(VhApplicationInfo(), values));
    SetProgramGroup(ApplicationModuleName(VhApplicationInfo(), values));
    lblVERSION_NO->setText(QStringLiteral("Version ") + version.FileVersion());
    lblVERSION_NO->adjustSize();
}

void TfrmSplash::SetModuleName(const QString& value) {
    FModuleName = value;
    lblMODULE_NAME->setText(value);
    lblMODULE_NAME->adjustSize();
}

void TfrmSplash::SetProgramGroup(const QString& value) {
    FProgramGroup = value;
    lblPROGRAM_GROUP->setText(value);
    lblPROGRAM_GROUP->adjustSize();
}

void TfrmSplash::InitializeObjects(const QList<TVhCreationItem>& ACreationItems, bool AShowSplash) {
    // Returns before any splash or wait cursor exists, so an empty list has no visible effect.
    if (ACreationItems.isEmpty())
        return;
    // The splash and the hourglass are undone on every exit.
    struct TGuard {
        TfrmSplash* Splash = nullptr;
        bool Cursor = false;
        ~TGuard() {
            if (Cursor)
                QApplication::restoreOverrideCursor();
            // Deleting null is harmless when no splash was asked for.
            delete Splash;
        }
    } guard;
    TfrmSplash* splash = nullptr;
    if (AShowSplash) {
        splash = new TfrmSplash();
        guard.Splash = splash;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        guard.Cursor = true;
        splash->show();
        splash->ShowProgress();
        // One step per item plus the closing step: 4 items give MaxSteps 5, and the bar moves 20,
        // 40, 60, 80, 100.
        splash->SetMaxSteps(int(ACreationItems.size()) + 1);
    }
    for (const TVhCreationItem& item : ACreationItems) {
        if (splash)
            splash->PrimaryStepIt(item.Caption);
        // Application forms get no owner and are registered instead; other objects get qApp as
        // owner.
        QObject* object = item.ObjectClass(item.AppCreate ? nullptr : qApp);
        // A non-form widget is registered too, because a widget made by VhObjectClass ignores the
        // owner and has no parent.
        if (item.AppCreate || object->isWidgetType())
            AddApplicationObject(object, item.AppCreate);
        if (item.ObjectRef)
            *item.ObjectRef = object;
    }
    if (splash) {
        // The closing step repeats the last caption and brings the bar to 100 before the guard
        // deletes the window.
        splash->PrimaryStepIt(ACreationItems.last().Caption);
        splash->hide();
    }
}

TfrmSplash* SplashWindow() {
    return SplashRef().data();
}

void SetSplashWindow(TfrmSplash* splash) {
    SplashRef() = splash;
}

void FreeSplashWindow() {
    TfrmSplash* splash = SplashRef().data();
    // The reference is cleared before deletion, so the destructor's check and SplashWindow()
    // already see null.
    SplashRef() = nullptr;
    delete splash;
}
