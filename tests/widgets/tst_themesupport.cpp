// The themed form base: system message font clamped to 8-9 points, child
// fonts that keep their size difference, readable calendar colours, and the
// start-up windows' own taskbar button.
#include "widgets/uiThemeSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const QString Sans = QStringLiteral("DejaVu Sans");
const QString Serif = QStringLiteral("DejaVu Serif");
const QString Mono = QStringLiteral("DejaVu Sans Mono");

// A dialog as a form of the program builds it: a label 2 points larger than
// the form, a label in another face, a plain label, and a panel with a font
// of its own holding a label that is only bold.
class TfrmProbe : public TKorThemeForm {
public:
    TfrmProbe() {
        auto* layout = new QVBoxLayout(this);
        lblBig = new QLabel(QStringLiteral("big"), this);
        QFont big = font();
        big.setPointSizeF(font().pointSizeF() + 2);
        lblBig->setFont(big);
        lblMono = new QLabel(QStringLiteral("mono"), this);
        lblMono->setFont(QFont(Mono, 14));
        lblPlain = new QLabel(QStringLiteral("plain"), this);
        lblFace = new QLabel(QStringLiteral("face only"), this);
        lblFace->setFont(QFont(Sans)); // its own face, the form's size
        pnlSmall = new QWidget(this);
        QFont small = font();
        small.setPointSizeF(font().pointSizeF() - 1);
        pnlSmall->setFont(small);
        auto* inner = new QVBoxLayout(pnlSmall);
        lblBold = new QLabel(QStringLiteral("bold"), pnlSmall);
        QFont bold;
        bold.setBold(true);
        bold.setResolveMask(QFont::WeightResolved);
        lblBold->setFont(bold);
        inner->addWidget(lblBold);
        layout->addWidget(lblBig);
        layout->addWidget(lblMono);
        layout->addWidget(lblPlain);
        layout->addWidget(lblFace);
        layout->addWidget(pnlSmall);
    }
    QLabel* lblBig;
    QLabel* lblMono;
    QLabel* lblPlain;
    QLabel* lblFace;
    QWidget* pnlSmall;
    QLabel* lblBold;
};

// The system settings change: the program hears of it through posted events.
void ChangeSystemFont(const QFont& font) {
    QApplication::setFont(font);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void ChangeColourScheme(const QPalette& palette) {
    QApplication::setPalette(palette);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

QDateEdit* NewDateEditWithWhiteCalendar(QWidget* parent) {
    auto* edit = new QDateEdit(parent);
    edit->setCalendarPopup(true);
    QPalette pal = edit->calendarWidget()->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Text, QColor(200, 0, 0));
    pal.setColor(QPalette::Highlight, QColor(0, 0, 120));
    edit->calendarWidget()->setPalette(pal);
    return edit;
}

} // namespace

class TestThemeSupport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void clamp_data();
    void clamp();
    void childrenKeepTheirSizeDifference();
    void newFaceReachesOnlyFontsInTheOldFace();
    void messageFontComesBeforeTheDefaultFont();
    void mainWindowIsThemedToo();
    void calendarColours();
    void calendarsFollowTheColourScheme();
    void calendarMadeLaterIsPreparedWhenItShows();
    void dateEditAddedLaterIsFixed();
    void startupFormOwnsItsTaskbarButton();

private:
    QFont FAppFont;
    QPalette FAppPalette;
};

void TestThemeSupport::init() {
    FAppFont = QApplication::font();
    FAppPalette = QApplication::palette();
    ChangeSystemFont(QFont(Sans, 10));
}

void TestThemeSupport::cleanup() {
    QApplication::setFont(QFont(), "QMessageBox");
    ChangeSystemFont(FAppFont);
    ChangeColourScheme(FAppPalette);
    SetKorMainWindow(nullptr);
}

void TestThemeSupport::clamp_data() {
    QTest::addColumn<double>("system");
    QTest::addColumn<double>("expected");
    QTest::newRow("12 -> 9") << 12.0 << 9.0;
    QTest::newRow("9.5 -> 9") << 9.5 << 9.0;
    QTest::newRow("9 stays") << 9.0 << 9.0;
    QTest::newRow("8.5 stays") << 8.5 << 8.5;
    QTest::newRow("8 stays") << 8.0 << 8.0;
    QTest::newRow("7 -> 8") << 7.0 << 8.0;
    QTest::newRow("5 -> 8") << 5.0 << 8.0;
}

void TestThemeSupport::clamp() {
    QFETCH(double, system);
    QFETCH(double, expected);
    QFont f(Sans);
    f.setPointSizeF(system);
    QCOMPARE(TKorTheme::ClampFontSize(f).pointSizeF(), expected);

    // A window created under that system font, and one whose system font
    // changes while it is open.
    ChangeSystemFont(f);
    TfrmProbe created;
    created.ensurePolished();
    QCOMPARE(created.font().pointSizeF(), expected);
    QCOMPARE(created.lblPlain->font().pointSizeF(), expected);

    ChangeSystemFont(QFont(Sans, 10));
    TfrmProbe open;
    open.show();
    QCOMPARE(open.font().pointSizeF(), 9.0);
    ChangeSystemFont(f); // the system settings change
    QCOMPARE(open.font().pointSizeF(), expected);
    QCOMPARE(open.lblPlain->font().pointSizeF(), expected);
}

void TestThemeSupport::childrenKeepTheirSizeDifference() {
    ChangeSystemFont(QFont(Sans, 12));
    TfrmProbe form; // designed at 12 points: big 14, small panel 11
    form.show();
    QCOMPARE(form.font().pointSizeF(), 9.0);
    QCOMPARE(form.lblBig->font().pointSizeF(), 11.0);
    QCOMPARE(form.lblBig->font().family(), Sans);
    QCOMPARE(form.lblPlain->font().pointSizeF(), 9.0);
    QCOMPARE(form.lblFace->font().pointSizeF(), 9.0);
    QCOMPARE(form.pnlSmall->font().pointSizeF(), 8.0);
    // Only bold of its own: the rest comes from its panel, bold stays.
    QCOMPARE(form.lblBold->font().pointSizeF(), 8.0);
    QVERIFY(form.lblBold->font().bold());
    // Another face keeps face and size.
    QCOMPARE(form.lblMono->font().family(), Mono);
    QCOMPARE(form.lblMono->font().pointSizeF(), 14.0);

    ChangeSystemFont(QFont(Sans, 7));
    QCOMPARE(form.font().pointSizeF(), 8.0);
    QCOMPARE(form.lblBig->font().pointSizeF(), 10.0);
    QCOMPARE(form.lblFace->font().pointSizeF(), 8.0);
    QCOMPARE(form.pnlSmall->font().pointSizeF(), 7.0);
    QCOMPARE(form.lblBold->font().pointSizeF(), 7.0);
    QVERIFY(form.lblBold->font().bold());
    QCOMPARE(form.lblMono->font().pointSizeF(), 14.0);

    // Back up again: nothing drifts.
    ChangeSystemFont(QFont(Sans, 11));
    QCOMPARE(form.font().pointSizeF(), 9.0);
    QCOMPARE(form.lblBig->font().pointSizeF(), 11.0);
    QCOMPARE(form.lblPlain->font().pointSizeF(), 9.0);
}

void TestThemeSupport::newFaceReachesOnlyFontsInTheOldFace() {
    TfrmProbe form;
    form.show();
    QCOMPARE(form.font().family(), Sans);
    ChangeSystemFont(QFont(Serif, 9));
    QCOMPARE(form.font().family(), Serif);
    QCOMPARE(form.lblBig->font().family(), Serif);
    QCOMPARE(form.lblBig->font().pointSizeF(), 11.0);
    QCOMPARE(form.lblPlain->font().family(), Serif);
    QCOMPARE(form.pnlSmall->font().family(), Serif);
    QCOMPARE(form.lblBold->font().family(), Serif);
    QCOMPARE(form.lblMono->font().family(), Mono);

    // AdjustFont on its own, letter case of the face ignored.
    const QFont adjusted =
        TKorTheme::AdjustFont(QFont(QStringLiteral("dejavu serif"), 12), QFont(Serif, 9), QFont(Sans, 8));
    QCOMPARE(adjusted.family(), Sans);
    QCOMPARE(adjusted.pointSizeF(), 11.0);
}

void TestThemeSupport::messageFontComesBeforeTheDefaultFont() {
    QApplication::setFont(QFont(Serif, 14), "QMessageBox");
    QCOMPARE(TKorTheme::SystemMessageFont().family(), Serif);
    QCOMPARE(TKorTheme::SystemMessageFont().pointSizeF(), 9.0);
    TfrmProbe form;
    form.show();
    QCOMPARE(form.font().family(), Serif);
    QCOMPARE(form.font().pointSizeF(), 9.0);
    QCOMPARE(form.lblBig->font().family(), Serif);
    QCOMPARE(form.lblBig->font().pointSizeF(), 11.0);

    // Without a message font the program's default font is used.
    QApplication::setFont(QFont(), "QMessageBox");
    ChangeSystemFont(QFont(Sans, 7));
    QCOMPARE(TKorTheme::SystemMessageFont().family(), Sans);
    QCOMPARE(TKorTheme::SystemMessageFont().pointSizeF(), 8.0);
}

void TestThemeSupport::mainWindowIsThemedToo() {
    ChangeSystemFont(QFont(Sans, 12));
    TKorThemeMainWindow main;
    auto* big = new QLabel(QStringLiteral("big"), &main);
    big->setFont(QFont(Sans, 14));
    main.setCentralWidget(big);
    main.menuBar()->addMenu(QStringLiteral("&File"));
    main.show();
    QCOMPARE(main.font().pointSizeF(), 9.0);
    QCOMPARE(big->font().pointSizeF(), 11.0);
    QCOMPARE(main.menuBar()->font().pointSizeF(), 9.0);
}

void TestThemeSupport::calendarColours() {
    QPalette scheme = QApplication::palette();
    scheme.setColor(QPalette::Base, QColor(30, 30, 30));
    scheme.setColor(QPalette::HighlightedText, QColor(255, 255, 0));
    ChangeColourScheme(scheme);

    TKorThemeForm form;
    auto* layout = new QVBoxLayout(&form);
    QDateEdit* edit = NewDateEditWithWhiteCalendar(&form);
    layout->addWidget(edit);
    auto* plain = new QDateEdit(&form); // no pop-up: nothing to fix, nothing created
    layout->addWidget(plain);
    form.show();

    const QPalette pal = edit->calendarWidget()->palette();
    QCOMPARE(pal.color(QPalette::Active, QPalette::Base), QColor(30, 30, 30));
    QCOMPARE(pal.color(QPalette::Inactive, QPalette::Base), QColor(30, 30, 30));
    QCOMPARE(pal.color(QPalette::Active, QPalette::HighlightedText), QColor(255, 255, 0));
    // Colours other than white stay as designed.
    QCOMPARE(pal.color(QPalette::Active, QPalette::Text), QColor(200, 0, 0));
    QCOMPARE(pal.color(QPalette::Active, QPalette::Highlight), QColor(0, 0, 120));
    // The month view inside the calendar paints with it.
    auto* view = edit->calendarWidget()->findChild<QAbstractItemView*>();
    QVERIFY(view);
    QCOMPARE(view->palette().color(QPalette::Base), QColor(30, 30, 30));
    QVERIFY(!plain->calendarPopup());

    // The pop-up (a window of its own) gets the form's font.
    QCOMPARE(edit->calendarWidget()->font().family(), form.font().family());
    QCOMPARE(edit->calendarWidget()->font().pointSizeF(), form.font().pointSizeF());
}

void TestThemeSupport::calendarsFollowTheColourScheme() {
    TKorThemeForm form;
    auto* layout = new QVBoxLayout(&form);
    QDateEdit* edit = NewDateEditWithWhiteCalendar(&form);
    layout->addWidget(edit);
    form.show();
    QPalette scheme = QApplication::palette();
    scheme.setColor(QPalette::Base, QColor(10, 20, 30));
    ChangeColourScheme(scheme);
    QCOMPARE(edit->calendarWidget()->palette().color(QPalette::Base), QColor(10, 20, 30));
    QCOMPARE(edit->calendarWidget()->palette().color(QPalette::Text), QColor(200, 0, 0));
}

void TestThemeSupport::calendarMadeLaterIsPreparedWhenItShows() {
    QPalette scheme = QApplication::palette();
    scheme.setColor(QPalette::Base, QColor(30, 30, 30));
    ChangeColourScheme(scheme);

    TKorThemeForm form;
    auto* layout = new QVBoxLayout(&form);
    auto* edit = new QDateEdit(&form);
    edit->setCalendarPopup(true);
    QFont own = edit->font();
    own.setPointSizeF(own.pointSizeF() + 3); // larger than the form's: carried to the pop-up
    edit->setFont(own);
    layout->addWidget(edit);
    form.show();
    // The theme makes no calendar: a form of date edits costs nothing until one opens.
    QVERIFY(!edit->findChild<QCalendarWidget*>());

    // Made when it is opened (here with a white month background of its own)
    // and prepared before it shows.
    QCalendarWidget* cal = edit->calendarWidget();
    QPalette pal = cal->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, QColor(200, 0, 0));
    cal->setPalette(pal);
    QCOMPARE(cal->palette().color(QPalette::Base), QColor(Qt::white));
    cal->window()->show();
    QCOMPARE(cal->palette().color(QPalette::Base), QColor(30, 30, 30));
    QCOMPARE(cal->palette().color(QPalette::Text), QColor(200, 0, 0));
    QCOMPARE(cal->font().family(), edit->font().family());
    QCOMPARE(cal->font().pointSizeF(), edit->font().pointSizeF());
    cal->window()->hide();
}

void TestThemeSupport::dateEditAddedLaterIsFixed() {
    QPalette scheme = QApplication::palette();
    scheme.setColor(QPalette::Base, QColor(30, 30, 30));
    ChangeColourScheme(scheme);

    // A panel that watches its own children, as a record view does.
    class TChildWatcher : public QObject {
    public:
        int added = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::ChildAdded)
                ++added;
            return false;
        }
    } watcher;

    TKorThemeForm form;
    auto* layout = new QVBoxLayout(&form);
    auto* panel = new QWidget(&form);
    auto* panelLayout = new QVBoxLayout(panel);
    panel->installEventFilter(&watcher);
    layout->addWidget(panel);
    form.show();

    // Created on the fly, after the form is up.
    QDateEdit* late = NewDateEditWithWhiteCalendar(panel);
    panelLayout->addWidget(late);
    late->show();
    QCoreApplication::processEvents();
    QCOMPARE(late->calendarWidget()->palette().color(QPalette::Base), QColor(30, 30, 30));
    QCOMPARE(late->calendarWidget()->palette().color(QPalette::Text), QColor(200, 0, 0));
    QCOMPARE(late->calendarWidget()->font().pointSizeF(), form.font().pointSizeF());
    // The panel's own handling still runs.
    QVERIFY(watcher.added >= 1);

    // Also inside a container that is itself added later.
    auto* box = new QWidget(panel);
    auto* boxLayout = new QVBoxLayout(box);
    panelLayout->addWidget(box);
    box->show();
    QCoreApplication::processEvents();
    QDateEdit* deeper = NewDateEditWithWhiteCalendar(box);
    boxLayout->addWidget(deeper);
    deeper->show();
    QCoreApplication::processEvents();
    QCOMPARE(deeper->calendarWidget()->palette().color(QPalette::Base), QColor(30, 30, 30));
}

void TestThemeSupport::startupFormOwnsItsTaskbarButton() {
    // Before the main window exists: a window of its own without a transient
    // parent, even when it was given a parent widget.
    QWidget owner;
    TKorStartupForm splash(&owner, Qt::Dialog);
    splash.show();
    QVERIFY(splash.HasOwnTaskbarButton());
    QCOMPARE(splash.windowType(), Qt::Window);
    QVERIFY(splash.windowHandle());
    QVERIFY(!splash.windowHandle()->transientParent());
    splash.hide();

    // With an active main window it stays a dialog of that window.
    QMainWindow main;
    SetKorMainWindow(&main);
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    TKorStartupForm later(&main, Qt::Dialog);
    later.show();
    QVERIFY(!later.HasOwnTaskbarButton());
    QCOMPARE(later.windowType(), Qt::Dialog);
    QCOMPARE(later.windowHandle()->transientParent(), main.windowHandle());
}

QTEST_MAIN(TestThemeSupport)
#include "tst_themesupport.moc"
