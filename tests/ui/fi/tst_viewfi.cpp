// The FI record window on office and mobile demo workspaces: who may edit
// (full access, limited access, a transmitted mobile report) and every way to
// an edit refused when the window is read-only; the edit modes, their colours
// and Esc; the location entries' stored forms and lengths; the report type;
// Add, Edit and Delete Person with their log rows and MNINOLINK; a record
// locked by another session; a person deleted elsewhere; the county cleared
// when the state changes; the officer pick list; a post that fails when the
// window closes.
#include "app/utStartup.h"
#include "core/utClock.h"
#include "core/utErrors.h"
#include "core/utScriptedPrompts.h"
#include "core/utUniqueKey.h"
#include "db/VhBackend.h"
#include "db/VhDataSet.h"
#include "db/VhMSAccess.h"
#include "db/VhRecordLock.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/utFIRecord.h"
#include "logic/geo/utGeoValidation.h"
#include "logic/mni/utMNILink.h"
#include "logic/mni/utMNITypes.h"
#include "logic/reports/utRecordReports.h"
#include "support/tsWorkspace.h"
#include "ui/fi/fmViewFI.h"
#include "ui/mni/uiCountyLookup.h"
#include "widgets/uiLookupComboBox.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

const QString kUser = QStringLiteral("RECORDS1");
const QString kUserKey = QStringLiteral("2001");
const QString kMniUnavailable = QStringLiteral("The MNI library is not available yet.");

// One FI_LOG row, the parts the window decides.
QString LogRow(const QString& table, int event, const QString& key2 = QString(),
               const QString& key3 = QString(), const QString& note3 = QString()) {
    return QStringLiteral("%1/%2 k2=%3 k3=%4 n3=%5").arg(table).arg(event).arg(key2, key3, note3);
}

// The MNI library as the tests script it: records the calls, answers as told.
class TScriptedMniLink final : public IMniLink {
public:
    QString PickAnswer;
    QString LinkAnswer;
    QStringList Calls;
    TVhMNI_General LinkedPerson;

    QString MasterNameIndexLinked(const QString& mniNo, const QString& userName,
                                  const QString& moduleName) override {
        Calls << QStringLiteral("MasterNameIndexLinked(%1,%2,%3)").arg(mniNo, userName, moduleName);
        return mniNo.isEmpty() ? PickAnswer : QString();
    }
    QString LinkMNIFromRecord(const QString& userName, const QString& moduleName, const QString& note,
                              const TVhMNI_General& person) override {
        Calls << QStringLiteral("LinkMNIFromRecord(%1,%2,%3)").arg(userName, moduleName, note);
        LinkedPerson = person;
        return LinkAnswer;
    }
};

} // namespace

class TestViewFI : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void showRules_data();
    void showRules();
    void readOnlyRefusesEveryEditPath_data();
    void readOnlyRefusesEveryEditPath();
    void editModesAndEsc_data();
    void editModesAndEsc();
    void leavingTheHeaderEndsHeaderMode();
    void locationEntriesStoredForms_data();
    void locationEntriesStoredForms();
    void closingPostsStampsAndLogs();
    void reportTypeError();
    void reportTypeSelection_data();
    void reportTypeSelection();
    void addPerson_data();
    void addPerson();
    void addPersonWithoutTheLibraryChangesNothing();
    void editPerson_data();
    void editPerson();
    void noPersonToEditOrDelete();
    void deletePerson_data();
    void deletePerson();
    void personDeletedElsewhere();
    void lockedByAnotherSession_data();
    void lockedByAnotherSession();
    void countyOnStateChange_data();
    void countyOnStateChange();
    void officerChoiceFillsAllFour_data();
    void officerChoiceFillsAllFour();
    void saveCommentsSoFar();
    void linkToMNI();
    void failedPostKeepsWindowOpen();
    void newReportPostedOnClosing();
    void viewPerson_data();
    void viewPerson();
    void unavailablePartsChangeNothing();

private:
    TTestWorkspace& Ws(bool mobile) { return mobile ? *FMobileWs : *FOfficeWs; }
    // A window on a fresh context, shown and active, for report `fiNo`.
    TfrmViewFI* Open(bool mobile, const QString& fiNo, const QString& access = QStringLiteral("FA"));
    void CloseWindow();
    TdtmFI& Fi() { return *FCtx->dtmFI; }
    QString NewNo() { return QStringLiteral("TVW24FIR%1").arg(++FSeq, 6, 10, QLatin1Char('0')); }
    QString Seed(bool mobile, const QVariantMap& more = {});
    QString SeedPerson(bool mobile, const QString& fiNo, const QString& keldid,
                       const QString& last = QStringLiteral("DOE"));
    QString SeedComment(bool mobile, const QString& fiNo, const QString& text = QStringLiteral("note"));
    QVariant Scalar(bool mobile, const QString& db, const QString& sql, const QVariantMap& params = {});
    void Exec(bool mobile, const QString& db, const QString& sql, const QVariantMap& params = {});
    QStringList LogRows(const QString& fiNo);
    // Types `text` into `edit` as the user does (the old text selected first)
    // and moves the focus on to `next`.
    void TypeInto(QLineEdit* edit, const QString& text, QWidget* next);

    std::unique_ptr<TTestWorkspace> FOfficeWs;
    std::unique_ptr<TTestWorkspace> FMobileWs;
    std::unique_ptr<TScriptedPrompts> FPrompts;
    std::unique_ptr<TFixedClock> FClock;
    std::unique_ptr<TFIContext> FCtx;
    std::unique_ptr<TfrmViewFI> FWindow;
    TScriptedMniLink FLink;
    int FDialogs = 0;
    std::function<TModalResult(TFIContext&)> FDialogAction;
    int FSeq = 0;
};

void TestViewFI::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    QStandardPaths::setTestModeEnabled(true);
    FOfficeWs = std::make_unique<TTestWorkspace>(TTestWorkspaceOptions{.demo = true});
    FMobileWs = std::make_unique<TTestWorkspace>(TTestWorkspaceOptions{.demo = true, .mobile = true});
}

void TestViewFI::cleanupTestCase() {
    FMobileWs.reset();
    FOfficeWs.reset();
}

void TestViewFI::init() {
    FPrompts = std::make_unique<TScriptedPrompts>();
    FClock = std::make_unique<TFixedClock>(QDateTime(QDate(2024, 5, 14), QTime(10, 20, 30)));
    FLink = TScriptedMniLink();
    SetMniLink(&FLink);
    FDialogs = 0;
    FDialogAction = [](TFIContext&) { return mrOk; };
    TfrmViewFI::SetPersonDialog([this](TFIContext& ctx, QWidget*) {
        ++FDialogs;
        return FDialogAction(ctx);
    });
}

void TestViewFI::cleanup() {
    CloseWindow();
    TfrmViewFI::SetPersonDialog({});
    SetMniLink(nullptr);
    FClock.reset();
    FPrompts.reset();
}

TfrmViewFI* TestViewFI::Open(bool mobile, const QString& fiNo, const QString& access) {
    CloseWindow();
    FCtx = std::make_unique<TFIContext>(Ws(mobile).ProgramPath());
    CreateDataModules(*FCtx);
    if (!mobile)
        FCtx->dtmFI->StartPendingEvents(kUser, kUserKey);
    FCtx->dtmFI->OpenAllDetailDataSets(fiNo);
    FWindow = std::make_unique<TfrmViewFI>(*FCtx, TFIViewUser{kUser, kUserKey, access});
    FWindow->show();
    FWindow->activateWindow();
    if (!QTest::qWaitForWindowActive(FWindow.get()))
        qWarning("The record window did not become active.");
    return FWindow.get();
}

void TestViewFI::CloseWindow() {
    if (FWindow) {
        // Whatever is still pending is given up, not posted.
        for (TVhCustomDataSet* ds :
             std::initializer_list<TVhCustomDataSet*>{Fi().tblFICom, Fi().tblFiPer, Fi().tblFI})
            ds->Cancel();
        FWindow.reset();
    }
    FCtx.reset();
}

QVariant TestViewFI::Scalar(bool mobile, const QString& db, const QString& sql, const QVariantMap& params) {
    auto c = Ws(mobile).Connect(db);
    return c->ExecScalar(sql, params);
}

void TestViewFI::Exec(bool mobile, const QString& db, const QString& sql, const QVariantMap& params) {
    auto c = Ws(mobile).Connect(db);
    c->Exec(sql, params);
}

QString TestViewFI::Seed(bool mobile, const QVariantMap& more) {
    const QString no = NewNo();
    QVariantMap v{{QStringLiteral("FINO"), no},
                  {QStringLiteral("DATE"), QDate(2024, 3, 9).startOfDay()},
                  {QStringLiteral("TIME"), QStringLiteral("22:15")},
                  {QStringLiteral("REASON"), QStringLiteral("007")},
                  {QStringLiteral("INTER"), true},
                  {QStringLiteral("INTEL"), false},
                  {QStringLiteral("SWARRANT"), false},
                  {QStringLiteral("CRIMESTOP"), true},
                  {QStringLiteral("HOUSENU"), QStringLiteral("   412")},
                  {QStringLiteral("STREET"), QStringLiteral("MAIN ST")},
                  {QStringLiteral("CITY"), QStringLiteral("BROOKFIELD")},
                  {QStringLiteral("STATE"), QStringLiteral("OH")},
                  {QStringLiteral("COUNTY"), QStringLiteral("TRUMBULL")},
                  {QStringLiteral("OFFNAME"), QStringLiteral("SEED OFFICER")},
                  {QStringLiteral("REPTAKER"), QStringLiteral("SEEDER")},
                  {QStringLiteral("REPTAKERD"), QDate(2024, 3, 9).startOfDay()},
                  {QStringLiteral("REPTAKERT"), QStringLiteral("22:40")},
                  {QStringLiteral("TRANSMITTED"), false},
                  {QStringLiteral("MNINOLINK"), false},
                  {QStringLiteral("UNIQUEKEY"), NewUniqueKey()}};
    for (auto it = more.begin(); it != more.end(); ++it)
        v.insert(it.key(), it.value());
    QStringList cols, params;
    for (auto it = v.begin(); it != v.end(); ++it) {
        cols << QLatin1Char('[') + it.key() + QLatin1Char(']');
        params << QLatin1Char(':') + it.key();
    }
    Exec(mobile, QStringLiteral("FI"),
         QStringLiteral("INSERT INTO FI (%1) VALUES (%2)")
             .arg(cols.join(QLatin1Char(',')), params.join(QLatin1Char(','))),
         v);
    return no;
}

QString TestViewFI::SeedPerson(bool mobile, const QString& fiNo, const QString& keldid, const QString& last) {
    const QString key = NewUniqueKey();
    Exec(mobile, QStringLiteral("FI"),
         QStringLiteral("INSERT INTO FI_PER (FINO, KELDID, LNAME, FNAME, MNAME, HISPANIC, UNIQUEKEY) "
                        "VALUES (:F, :K, :L, 'JOHN', 'Q', 0, :U)"),
         {{QStringLiteral("F"), fiNo},
          {QStringLiteral("K"), keldid},
          {QStringLiteral("L"), last},
          {QStringLiteral("U"), key}});
    if (keldid.startsWith(QLatin1String("NOLINK")))
        Exec(mobile, QStringLiteral("FI"), QStringLiteral("UPDATE FI SET MNINOLINK = 1 WHERE FINO = :F"),
             {{QStringLiteral("F"), fiNo}});
    return key;
}

QString TestViewFI::SeedComment(bool mobile, const QString& fiNo, const QString& text) {
    const QString key = NewUniqueKey();
    Exec(mobile, QStringLiteral("FI"),
         QStringLiteral("INSERT INTO FI_COM (FINO, COMMENTS, UNIQUEKEY) VALUES (:F, :C, :U)"),
         {{QStringLiteral("F"), fiNo}, {QStringLiteral("C"), text}, {QStringLiteral("U"), key}});
    return key;
}

QStringList TestViewFI::LogRows(const QString& fiNo) {
    auto c = Ws(false).Connect(QStringLiteral("FI"));
    QSqlQuery q = c->Exec(QStringLiteral("SELECT EVENT_TABLE, EVENT, KEY2, KEY3, NOTE3, USER_ID FROM FI_LOG "
                                         "WHERE KEY1 = :F"),
                          {{QStringLiteral("F"), fiNo}});
    QStringList rows;
    while (q.next()) {
        rows << LogRow(q.value(0).toString(), q.value(1).toInt(), q.value(2).toString(),
                       q.value(3).toString(), q.value(4).toString());
        if (q.value(5).toString() != kUser)
            rows << QStringLiteral("wrong user: ") + q.value(5).toString();
    }
    rows.sort();
    return rows;
}

void TestViewFI::TypeInto(QLineEdit* edit, const QString& text, QWidget* next) {
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    next->setFocus(Qt::TabFocusReason);
}

// --- show rules ------------------------------------------------------------------

void TestViewFI::showRules_data() {
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<QString>("access");
    QTest::addColumn<bool>("transmitted");
    QTest::addColumn<bool>("canEdit");
    QTest::newRow("office, full access") << false << "FA" << false << true;
    QTest::newRow("office, limited access") << false << "LA" << false << false;
    QTest::newRow("office, transmitted flag means nothing") << false << "FA" << true << true;
    QTest::newRow("mobile, not transmitted") << true << "FA" << false << true;
    QTest::newRow("mobile, transmitted") << true << "FA" << true << false;
}

void TestViewFI::showRules() {
    QFETCH(bool, mobile);
    QFETCH(QString, access);
    QFETCH(bool, transmitted);
    QFETCH(bool, canEdit);
    const QString no = Seed(mobile, {{QStringLiteral("TRANSMITTED"), transmitted}});
    SeedPerson(mobile, no, QStringLiteral("NOLINK000001"));
    TfrmViewFI* w = Open(mobile, no, access);
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
    QCOMPARE(w->FiNo(), no);
    QCOMPARE(w->windowTitle(), QStringLiteral("FI Record View"));
    QCOMPARE(w->CanEdit(), canEdit);
    for (QPushButton* b : {w->btnEditHeader, w->btnEditPerson, w->btnAddPerson, w->btnDeletePerson,
                           w->btnEditLocation, w->btnEditComments})
        QVERIFY2(b->isEnabled() == canEdit, qPrintable(b->objectName()));
    for (QAction* a :
         {w->miEditHeader, w->miAddPerson, w->miDeletePerson, w->miEditLocation, w->miEditComments})
        QVERIFY2(a->isEnabled() == canEdit, qPrintable(a->objectName()));
    // Hidden in office mode (and so not enabled there either).
    QCOMPARE(w->miEditPerson->isEnabled(), mobile && canEdit);
    QVERIFY(w->btnExit->isEnabled());
    if (canEdit)
        QCOMPARE(QApplication::focusWidget(), w->btnExit);
    // What stays available in a read-only view.
    QVERIFY(w->miPrint->isEnabled());
    QVERIFY(w->miHelp->isEnabled());
    QVERIFY(!w->miSpellCheck->isEnabled());
    QVERIFY(!w->miSaveComments->isEnabled());
    // Link to MNI: office mode only, for an unlinked person while Add Person is enabled.
    QCOMPARE(w->miLinkToMNI->isVisible(), !mobile);
    QCOMPARE(w->miLinkToMNI->isEnabled(), !mobile && canEdit);
    QCOMPARE(w->miEditPerson->isVisible(), mobile);
    // Officer entries: look-ups in office mode, plain entries in mobile mode.
    QCOMPARE(w->lkpOFFNO->isVisible(), !mobile);
    QCOMPARE(w->lkpOFFNAME->isVisible(), !mobile);
    QCOMPARE(w->DBEdOFFNO->isVisible(), mobile);
    QCOMPARE(w->DBEdOFFNAME->isVisible(), mobile);
    // The plain entries lie exactly over the look-ups (same column, same size).
    QCOMPARE(w->DBEdOFFNO->x(), w->lkpOFFNO->x());
    QCOMPARE(w->DBEdOFFNO->size(), w->lkpOFFNO->size());
    QCOMPARE(w->DBEdOFFNAME->size(), w->lkpOFFNAME->size());
    QCOMPARE(w->DBEdOFFUNIT->isReadOnly(), !mobile);
    QCOMPARE(w->DBEdOFFPERNO->isReadOnly(), !mobile);
    QVERIFY(w->DBEdFINO->isReadOnly());
    QCOMPARE(w->DBEdFINO->focusPolicy(), Qt::NoFocus);
    // The sections: none in edit, none coloured.
    QCOMPARE(w->EditMode(), TfrmViewFI::TEditMode::None);
    QVERIFY(!w->pnlHeader->isEnabled());
    QVERIFY(!w->pnlLocation->isEnabled());
    QVERIFY(w->memComments->isReadOnly());
    QCOMPARE(w->memComments->focusPolicy(), Qt::ClickFocus);
    QVERIFY(w->memComments->tabChangesFocus());
    for (QFrame* p : {w->pnlHeader, w->pnlPersons, w->pnlLocation, w->pnlComments})
        QCOMPARE(p->palette().color(QPalette::Window), w->InactiveSectionColor());
    // Banner, geographic captions, status bar.
    QCOMPARE(w->lblReportType->text(), QStringLiteral("Field Interview Report"));
    QCOMPARE(w->lblReportType->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    QVERIFY(!w->cboReportType->isVisible());
    QCOMPARE(w->lblZONE->text(), FCtx->dtmMastCfg->GeoPrimaryName);
    QCOMPARE(w->lblDISTGRID->text(), FCtx->dtmMastCfg->GeoLawSub1Name);
    // Office mode: the master configuration's names (mobile mode: set by the main window).
    if (!mobile)
        QVERIFY(!w->lblZONE->text().isEmpty());
    QCOMPARE(w->StatusPanels[0]->text(), QStringLiteral("Entered By: SEEDER"));
    QCOMPARE(w->StatusPanels[2]->text(), QStringLiteral("Time Entered: 22:40"));
    QCOMPARE(w->StatusPanels[3]->text(), QStringLiteral("Date Edited: "));
    // The record as stored.
    QCOMPARE(w->DBEdHOUSENU->text(), QStringLiteral("   412"));
    QCOMPARE(w->cboREASON->currentText(), QStringLiteral("Suspicious Activity"));
    QCOMPARE(w->grdPersons->model()->rowCount(), 1);
    QCOMPARE(w->grdPersons->model()->index(0, 1).data().toString(), QStringLiteral("NOLINK000001"));
}

// --- read-only: every way to an edit is refused --------------------------------

void TestViewFI::readOnlyRefusesEveryEditPath_data() {
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("path");
    const QStringList paths = {"Edit Header button",
                               "Edit Location button",
                               "Edit Comments button",
                               "Add Person button",
                               "Edit Person button",
                               "Delete Person button",
                               "F1",
                               "F3",
                               "F4",
                               "Edit Person menu",
                               "grid double click",
                               "Enter in the grid",
                               "F2",
                               "Status column",
                               "commands called directly"};
    for (const QString& p : paths) {
        QTest::newRow(qPrintable(QStringLiteral("LA, ") + p)) << false << "LA" << p;
        QTest::newRow(qPrintable(QStringLiteral("transmitted, ") + p)) << true << "FA" << p;
    }
}

void TestViewFI::readOnlyRefusesEveryEditPath() {
    QFETCH(bool, mobile);
    QFETCH(QString, access);
    QFETCH(QString, path);
    const QString no = Seed(mobile, {{QStringLiteral("TRANSMITTED"), mobile}});
    SeedPerson(mobile, no, QStringLiteral("MN000001"));
    SeedComment(mobile, no);
    TfrmViewFI* w = Open(mobile, no, access);
    FLink.PickAnswer = QStringLiteral("MN000002");
    QTableView* grid = w->grdPersons;
    const QModelIndex cell = grid->model()->index(0, 1);
    grid->setCurrentIndex(cell);

    if (path.endsWith(QLatin1String("button"))) {
        QPushButton* b = path.startsWith(QLatin1String("Edit Header"))     ? w->btnEditHeader
                         : path.startsWith(QLatin1String("Edit Location")) ? w->btnEditLocation
                         : path.startsWith(QLatin1String("Edit Comments")) ? w->btnEditComments
                         : path.startsWith(QLatin1String("Add Person"))    ? w->btnAddPerson
                         : path.startsWith(QLatin1String("Edit Person"))   ? w->btnEditPerson
                                                                           : w->btnDeletePerson;
        QTest::mouseClick(b, Qt::LeftButton);
    } else if (path == QLatin1String("F1") || path == QLatin1String("F3") || path == QLatin1String("F4")) {
        QTest::keyClick(w->btnExit, path == QLatin1String("F1")   ? Qt::Key_F1
                                    : path == QLatin1String("F3") ? Qt::Key_F3
                                                                  : Qt::Key_F4);
    } else if (path == QLatin1String("Edit Person menu")) {
        w->miEditPerson->trigger();
    } else if (path == QLatin1String("grid double click")) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    } else if (path == QLatin1String("Enter in the grid")) {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
    } else if (path == QLatin1String("F2")) {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
    } else if (path == QLatin1String("Status column")) {
        QVERIFY(!(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(!grid->model()->setData(grid->model()->index(0, 0), 1, Qt::EditRole));
    } else {
        w->EditHeader();
        w->EditLocation();
        w->EditComments();
        w->AddPerson();
        w->EditPerson();
        w->DeletePerson();
        w->ApplyReportType(1);
        w->SaveCommentsSoFar();
    }
    QCOMPARE(FDialogs, 0);
    QVERIFY(!FLink.Calls.join(' ').contains(QLatin1String("MasterNameIndexLinked(,")));
    QVERIFY(!w->pnlHeader->isEnabled());
    QVERIFY(!w->pnlLocation->isEnabled());
    QVERIFY(w->memComments->isReadOnly());
    for (TVhCustomDataSet* ds :
         std::initializer_list<TVhCustomDataSet*>{Fi().tblFI, Fi().tblFiPer, Fi().tblFICom})
        QCOMPARE(ds->State(), TVhDataSetState::Browse);
    QCOMPARE(Fi().tblFiPer->RecordCount(), 1);
    // Only viewing the MNI record (F2 in office mode) says anything: nothing
    // here may ask a question.
    QCOMPARE(FPrompts->Unanswered(), 0);
    if (path != QLatin1String("F2") || mobile)
        QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
    w->close();
    QVERIFY(!w->isVisible());
    QCOMPARE(
        Scalar(mobile, "FI", "SELECT COUNT(*) FROM FI WHERE FINO = :F AND REPTAKERDE IS NULL", {{"F", no}})
            .toInt(),
        1);
}

// --- edit modes and Esc ----------------------------------------------------------

void TestViewFI::editModesAndEsc_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("panel");
    QTest::newRow("F1 Edit Header") << int(Qt::Key_F1) << int(TfrmViewFI::TEditMode::Header) << "DBEdCADNO"
                                    << "pnlHeader";
    QTest::newRow("F3 Edit Location")
        << int(Qt::Key_F3) << int(TfrmViewFI::TEditMode::Location) << "DBEdHOUSENU"
        << "pnlLocation";
    QTest::newRow("F4 Edit Comments")
        << int(Qt::Key_F4) << int(TfrmViewFI::TEditMode::Comments) << "memComments"
        << "pnlComments";
}

void TestViewFI::editModesAndEsc() {
    QFETCH(int, key);
    QFETCH(int, mode);
    QFETCH(QString, focus);
    QFETCH(QString, panel);
    const QString no = Seed(false);
    SeedComment(false, no, QStringLiteral("Seen at the corner."));
    TfrmViewFI* w = Open(false, no);
    QTest::keyClick(w->btnExit, Qt::Key(key));
    QCOMPARE(int(w->EditMode()), mode);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    for (QFrame* p : {w->pnlHeader, w->pnlPersons, w->pnlLocation, w->pnlComments})
        QCOMPARE(p->palette().color(QPalette::Window),
                 p->objectName() == panel ? TfrmViewFI::ActiveSectionColor() : w->InactiveSectionColor());
    QCOMPARE(w->pnlHeader->isEnabled(), mode == int(TfrmViewFI::TEditMode::Header));
    QCOMPARE(w->pnlLocation->isEnabled(), mode == int(TfrmViewFI::TEditMode::Location));
    QCOMPARE(w->cboReportType->isVisible(), mode == int(TfrmViewFI::TEditMode::Header));
    QCOMPARE(w->lblReportType->isVisible(), mode != int(TfrmViewFI::TEditMode::Header));
    if (mode == int(TfrmViewFI::TEditMode::Comments)) {
        QVERIFY(!w->memComments->isReadOnly());
        QVERIFY(!w->memComments->tabChangesFocus());
        QVERIFY(w->miSpellCheck->isEnabled());
        QVERIFY(w->miSaveComments->isEnabled());
        w->memComments->moveCursor(QTextCursor::End);
        QTest::keyClicks(w->memComments, " Left north.");
        QTest::keyClick(w->memComments, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->memComments); // Tab is a character here
    }
    if (mode == int(TfrmViewFI::TEditMode::Location)) {
        // The officer lists offer only employees who are not hidden and have a call number.
        QVERIFY(w->qryOfficers->Filtered());
        QVERIFY(!w->lkpOFFNO->ListedKeys().isEmpty());
    }

    // Esc: no edit mode, the focus on Exit, the window still open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(w->EditMode(), TfrmViewFI::TEditMode::None);
    QCOMPARE(QApplication::focusWidget(), w->btnExit);
    QVERIFY(w->isVisible());
    QVERIFY(!w->pnlHeader->isEnabled());
    QVERIFY(!w->pnlLocation->isEnabled());
    QVERIFY(w->memComments->isReadOnly());
    QVERIFY(w->lblReportType->isVisible());
    for (QFrame* p : {w->pnlHeader, w->pnlPersons, w->pnlLocation, w->pnlComments})
        QCOMPARE(p->palette().color(QPalette::Window), w->InactiveSectionColor());
    if (mode == int(TfrmViewFI::TEditMode::Comments)) {
        // The memo's text is in the field; the memo left the tab order; the
        // two menu items stay enabled.
        QCOMPARE(Fi().tblFICom->FieldByName("COMMENTS").AsString(),
                 QStringLiteral("Seen at the corner. Left north.\t"));
        QCOMPARE(w->memComments->focusPolicy(), Qt::ClickFocus);
        QVERIFY(w->memComments->tabChangesFocus());
        QVERIFY(w->miSpellCheck->isEnabled());
        QVERIFY(w->miSaveComments->isEnabled());
    }
    // Leaving a mode does not post.
    QCOMPARE(Scalar(false, "FI", "SELECT COUNT(*) FROM FI_LOG WHERE KEY1 = :F", {{"F", no}}).toInt(), 0);

    // Esc on Exit closes the window, posting what is pending.
    QTest::keyClick(w->btnExit, Qt::Key_Escape);
    QVERIFY(!w->isVisible());
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
    if (mode == int(TfrmViewFI::TEditMode::Comments)) {
        QCOMPARE(Scalar(false, "FI", "SELECT COMMENTS FROM FI_COM WHERE FINO = :F", {{"F", no}}).toString(),
                 QStringLiteral("Seen at the corner. Left north.\t"));
        QCOMPARE(LogRows(no), (QStringList{LogRow("FI", etUpdate), LogRow("FI_COM", etUpdate)}));
    } else {
        QCOMPARE(LogRows(no), QStringList());
    }
}

void TestViewFI::leavingTheHeaderEndsHeaderMode() {
    const QString no = Seed(false);
    TfrmViewFI* w = Open(false, no);
    w->btnEditHeader->click();
    QCOMPARE(w->EditMode(), TfrmViewFI::TEditMode::Header);
    w->DBEdTIME->setFocus(Qt::TabFocusReason); // inside the header: still Header
    QCOMPARE(w->EditMode(), TfrmViewFI::TEditMode::Header);
    w->grdPersons->setFocus(Qt::MouseFocusReason);
    QCOMPARE(w->EditMode(), TfrmViewFI::TEditMode::None);
    QVERIFY(w->lblReportType->isVisible());
    QVERIFY(!w->cboReportType->isVisible());
    QVERIFY(!w->pnlHeader->isEnabled());
}

// --- location entries ------------------------------------------------------------

void TestViewFI::locationEntriesStoredForms_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("house number right-justified in 6") << "DBEdHOUSENU"
                                                       << "HOUSENU"
                                                       << "12"
                                                       << "    12";
    QTest::newRow("house number with blanks around") << "DBEdHOUSENU"
                                                     << "HOUSENU"
                                                     << " 7 "
                                                     << "     7";
    QTest::newRow("house number cut to 6 as typed") << "DBEdHOUSENU"
                                                    << "HOUSENU"
                                                    << "12345678"
                                                    << "123456";
    QTest::newRow("unit right-justified in 5") << "DBEdHOUSESU"
                                               << "HOUSESU"
                                               << "3b"
                                               << "   3B";
    QTest::newRow("primary area in 4") << "DBEdZONE"
                                       << "ZONE"
                                       << "7"
                                       << "   7";
    QTest::newRow("sub-area 1 in 4") << "DBEdDISTGRID"
                                     << "DISTGRID"
                                     << "a1"
                                     << "  A1";
    QTest::newRow("sub-area 2 in 4") << "DBEdGEOSUB2"
                                     << "GEOSUB2"
                                     << "x"
                                     << "   X";
    QTest::newRow("sub-area 3 in 4") << "DBEdGEOSUB3"
                                     << "GEOSUB3"
                                     << "12345"
                                     << "1234";
    QTest::newRow("street upper case, cut to 30") << "DBEdSTREET"
                                                  << "STREET"
                                                  << "a very long street name that goes on"
                                                  << "A VERY LONG STREET NAME THAT G";
    QTest::newRow("zip cut to 5") << "DBEdZIP"
                                  << "ZIP"
                                  << "444031234"
                                  << "44403";
}

void TestViewFI::locationEntriesStoredForms() {
    QFETCH(QString, entry);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    const QString no = Seed(false);
    TfrmViewFI* w = Open(false, no);
    w->EditLocation();
    auto* edit = w->findChild<QLineEdit*>(entry);
    QVERIFY(edit);
    QWidget* next = edit == w->DBEdCITY ? static_cast<QWidget*>(w->DBEdZIP) : w->DBEdCITY;
    TypeInto(edit, typed, next);
    QCOMPARE(Fi().tblFI->FieldByName(field).AsString(), stored);
    QCOMPARE(edit->text(), stored);
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
    w->btnExit->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(Scalar(false, "FI", QStringLiteral("SELECT %1 FROM FI WHERE FINO = :F").arg(field), {{"F", no}})
                 .toString(),
             stored);
}

void TestViewFI::closingPostsStampsAndLogs() {
    // Every way of closing posts the pending edits, with the edit stamp.
    const QList<std::function<void(TfrmViewFI*)>> ways = {
        [](TfrmViewFI* w) { w->btnExit->click(); },
        [](TfrmViewFI* w) { w->miSaveClose->trigger(); },
        [](TfrmViewFI* w) { w->close(); },
        [](TfrmViewFI* w) { QTest::keyClick(w->btnExit, Qt::Key_Escape); },
    };
    for (int i = 0; i < ways.size(); ++i) {
        const QString no = Seed(false);
        TfrmViewFI* w = Open(false, no);
        w->EditLocation();
        TypeInto(w->DBEdCITY, QStringLiteral("cortland"), w->DBEdZIP);
        QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Edit);
        w->btnExit->setFocus();
        ways[i](w);
        QVERIFY2(!w->isVisible(), qPrintable(QString::number(i)));
        QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Browse);
        QCOMPARE(Scalar(false, "FI", "SELECT CITY FROM FI WHERE FINO = :F", {{"F", no}}).toString(),
                 QStringLiteral("CORTLAND"));
        QCOMPARE(Scalar(false, "FI", "SELECT REPTAKERTE FROM FI WHERE FINO = :F", {{"F", no}}).toString(),
                 QStringLiteral("10:20"));
        QCOMPARE(Scalar(false, "FI", "SELECT REPTAKERDE FROM FI WHERE FINO = :F", {{"F", no}}).toDate(),
                 QDate(2024, 5, 14));
        QCOMPARE(LogRows(no), QStringList{LogRow("FI", etUpdate)});
    }
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
}

// --- report type -----------------------------------------------------------------

void TestViewFI::reportTypeError() {
    const QString no = Seed(false, {{"INTER", false}, {"INTEL", false}, {"SWARRANT", false}});
    TfrmViewFI* w = Open(false, no);
    QCOMPARE(FPrompts->Texts(), QStringList{QStringLiteral("Report type error, please select report type.")});
    QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtError);
    QCOMPARE(w->lblReportType->text(), QStringLiteral("Report Type Error"));
    QCOMPARE(w->cboReportType->currentIndex(), -1);
    // No valid item.
    FPrompts->Clear();
    w->EditHeader();
    w->ApplyReportType(-1);
    QCOMPARE(FPrompts->Texts(),
             (QStringList{QStringLiteral("Error, Invalid Selection."),
                          QStringLiteral("Report type error, please select report type.")}));
}

void TestViewFI::reportTypeSelection_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("flags");
    QTest::newRow("Field Interview") << 0 << "Field Interview Report" << QColor(0, 255, 0) << "1000";
    QTest::newRow("Intelligence") << 1 << "Intelligence Report" << QColor(255, 255, 0) << "0100";
    QTest::newRow("Search Warrant") << 2 << "Search Warrant Report" << QColor(255, 0, 255) << "0010";
}

void TestViewFI::reportTypeSelection() {
    QFETCH(int, item);
    QFETCH(QString, banner);
    QFETCH(QColor, colour);
    QFETCH(QString, flags);
    // Stored with another type (Search Warrant, or Intelligence for that row) and CRIMESTOP set.
    const QString no = Seed(false, {{"INTER", false}, {"INTEL", item == 2}, {"SWARRANT", item != 2}});
    TfrmViewFI* w = Open(false, no);
    w->btnEditHeader->click();
    QVERIFY(w->cboReportType->isVisible());
    w->cboReportType->setCurrentIndex(item);
    emit w->cboReportType->activated(item);
    QCOMPARE(w->cboReportType->currentIndex(), item);
    QCOMPARE(w->lblReportType->text(), banner);
    QCOMPARE(w->lblReportType->palette().color(QPalette::WindowText), colour);
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Edit);
    w->btnExit->setFocus(Qt::TabFocusReason);
    QVERIFY(w->lblReportType->isVisible());
    w->btnExit->click();
    QVERIFY(!w->isVisible());
    QSqlQuery q = Ws(false).Connect("FI")->Exec(
        "SELECT INTER, INTEL, SWARRANT, CRIMESTOP FROM FI WHERE FINO = :F", {{"F", no}});
    QVERIFY(q.next());
    QString stored;
    for (int i = 0; i < 4; ++i)
        stored += q.value(i).toInt() ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(stored, flags);
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
}

// --- persons ---------------------------------------------------------------------

void TestViewFI::addPerson_data() {
    QTest::addColumn<bool>("picked");
    QTest::addColumn<int>("dialogResult");
    QTest::addColumn<bool>("added");
    QTest::newRow("picker cancelled") << false << int(mrNone) << false;
    QTest::newRow("person window cancelled") << true << int(mrCancel) << false;
    QTest::newRow("person window OK") << true << int(mrOk) << true;
}

void TestViewFI::addPerson() {
    QFETCH(bool, picked);
    QFETCH(int, dialogResult);
    QFETCH(bool, added);
    const QString mniNo =
        Scalar(false, "MNI",
               "SELECT MIN(KELDID) FROM MNI WHERE LNAME IS NOT NULL AND KELDID NOT LIKE 'NOLINK%'")
            .toString();
    QVERIFY(!mniNo.isEmpty());
    const QString no = Seed(false);
    SeedPerson(false, no, QStringLiteral("MN000001"), QStringLiteral("AARON"));
    TfrmViewFI* w = Open(false, no);
    FLink.PickAnswer = picked ? mniNo : QString();
    QString status;
    FDialogAction = [&](TFIContext& ctx) {
        TVhCustomDataSet& p = *ctx.dtmFI->tblFiPer;
        status = p.FieldByName("KELDID").AsString() + QLatin1Char('/') + DataSetStateName(p.State());
        return TModalResult(dialogResult);
    };
    w->btnAddPerson->click();
    QCOMPARE(FLink.Calls, QStringList{QStringLiteral("MasterNameIndexLinked(,RECORDS1,Field Interview)")});
    QCOMPARE(FDialogs, picked ? 1 : 0);
    if (picked)
        QCOMPARE(status, mniNo + QStringLiteral("/Insert"));
    QCOMPARE(w->EditMode(), TfrmViewFI::TEditMode::MNI);
    QCOMPARE(w->pnlPersons->palette().color(QPalette::Window), TfrmViewFI::ActiveSectionColor());
    QCOMPARE(Fi().tblFiPer->State(), TVhDataSetState::Browse);
    QCOMPARE(Fi().tblFiPer->RecordCount(), added ? 2 : 1);
    QCOMPARE(QApplication::focusWidget(), w->grdPersons);
    if (added) {
        // The new person is the current row, copied from the MNI record.
        QCOMPARE(Fi().tblFiPer->FieldByName("KELDID").AsString(), mniNo);
        QCOMPARE(Fi().tblFiPer->FieldByName("LNAME").AsString(),
                 Scalar(false, "MNI", "SELECT LNAME FROM MNI WHERE KELDID = :K", {{"K", mniNo}}).toString());
        QCOMPARE(Fi().tblFiPer->FieldByName("FINO").AsString(), no);
    }
    // The header was put into edit: it is posted (and logged) when the window closes.
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Edit);
    w->btnExit->click();
    QVERIFY(!w->isVisible());
    QStringList want{LogRow("FI", etUpdate)};
    if (added)
        want << LogRow("FI_PER", etAdd, mniNo);
    want.sort();
    QCOMPARE(LogRows(no), want);
    QCOMPARE(Scalar(false, "FI", "SELECT COUNT(*) FROM FI_PER WHERE FINO = :F", {{"F", no}}).toInt(),
             added ? 2 : 1);
    QCOMPARE(Scalar(false, "FI", "SELECT REPTAKERTE FROM FI WHERE FINO = :F", {{"F", no}}).toString(),
             QStringLiteral("10:20"));
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
}

void TestViewFI::addPersonWithoutTheLibraryChangesNothing() {
    SetMniLink(nullptr);
    const QString no = Seed(false);
    SeedPerson(false, no, QStringLiteral("NOLINK000007"));
    TfrmViewFI* w = Open(false, no);
    w->btnAddPerson->click();
    QCOMPARE(FPrompts->Texts(), QStringList{kMniUnavailable});
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Browse);
    QCOMPARE(FDialogs, 0);
    // Link to MNI and View Person (F2) say the same and change nothing.
    FPrompts->Clear();
    QVERIFY(w->miLinkToMNI->isEnabled());
    w->miLinkToMNI->trigger();
    QCOMPARE(FPrompts->Texts(), QStringList{kMniUnavailable});
    QCOMPARE(Fi().tblFiPer->FieldByName("KELDID").AsString(), QStringLiteral("NOLINK000007"));
    w->btnExit->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(LogRows(no), QStringList());
}

void TestViewFI::editPerson_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("dialogResult");
    QTest::newRow("button, OK") << "button" << int(mrOk);
    QTest::newRow("button, Cancel") << "button" << int(mrCancel);
    QTest::newRow("double click, OK") << "double click" << int(mrOk);
    QTest::newRow("Enter in the grid, OK") << "Enter" << int(mrOk);
    QTest::newRow("Status column") << "Status column" << int(mrOk);
}

void TestViewFI::editPerson() {
    QFETCH(QString, path);
    QFETCH(int, dialogResult);
    const QVariant choice =
        Scalar(false, "CFG", "SELECT MIN(ChoiceID) FROM CfgChoices WHERE GroupID = 53 AND Include = 1");
    QVERIFY(!choice.isNull());
    const QString no = Seed(false);
    SeedPerson(false, no, QStringLiteral("MN000001"), QStringLiteral("AARON"));
    SeedPerson(false, no, QStringLiteral("MN000002"), QStringLiteral("BAKER"));
    TfrmViewFI* w = Open(false, no);
    QTableView* grid = w->grdPersons;
    Fi().tblFiPer->Locate("KELDID", QStringLiteral("MN000002"));
    QCOMPARE(grid->currentIndex().row(), Fi().tblFiPer->RecNo() - 1);
    FDialogAction = [&](TFIContext& ctx) {
        ctx.dtmFI->tblFiPer->FieldByName("STATUS").SetValue(choice);
        return TModalResult(dialogResult);
    };
    const QModelIndex cell = grid->model()->index(grid->currentIndex().row(), 1);
    if (path == QLatin1String("button")) {
        w->btnEditPerson->click();
    } else if (path == QLatin1String("double click")) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    } else if (path == QLatin1String("Enter")) {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
    } else {
        // The grid's Status column, in MNI mode.
        QVERIFY(!(grid->model()->flags(grid->model()->index(cell.row(), 0)) & Qt::ItemIsEditable));
        w->SetEditMode(TfrmViewFI::TEditMode::MNI);
        QVERIFY(grid->model()->setData(grid->model()->index(cell.row(), 0), choice, Qt::EditRole));
    }
    const bool ok = dialogResult == mrOk;
    QCOMPARE(FDialogs, path == QLatin1String("Status column") ? 0 : 1);
    QCOMPARE(w->EditMode(), TfrmViewFI::TEditMode::MNI);
    QCOMPARE(Fi().tblFiPer->State(), TVhDataSetState::Browse);
    QCOMPARE(Fi().tblFiPer->FieldByName("KELDID").AsString(), QStringLiteral("MN000002"));
    const QVariant stored =
        Scalar(false, "FI", "SELECT STATUS FROM FI_PER WHERE KELDID = 'MN000002' AND FINO = :F", {{"F", no}});
    QCOMPARE(stored.isNull() ? -1 : stored.toInt(), ok ? choice.toInt() : -1);
    if (ok)
        QVERIFY(!grid->model()->index(grid->currentIndex().row(), 0).data().toString().isEmpty());
    w->btnExit->click();
    QVERIFY(!w->isVisible());
    // A person edit is logged like the other edits; the header took the stamp.
    QStringList want;
    if (ok)
        want << LogRow("FI", etUpdate) << LogRow("FI_PER", etUpdate, QStringLiteral("MN000002"));
    want.sort();
    QCOMPARE(LogRows(no), want);
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
}

void TestViewFI::noPersonToEditOrDelete() {
    const QString no = Seed(false);
    TfrmViewFI* w = Open(false, no);
    w->btnEditPerson->click();
    QCOMPARE(FPrompts->Texts(), QStringList{QStringLiteral("There is no person to edit.")});
    QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtInformation);
    FPrompts->Clear();
    w->btnDeletePerson->click();
    QCOMPARE(FPrompts->Texts(), QStringList{QStringLiteral("There is no person to Delete.")});
    QCOMPARE(FDialogs, 0);
}

void TestViewFI::deletePerson_data() {
    QTest::addColumn<QString>("keldid");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("noLinkAfter");
    QTest::newRow("last unlinked person, Yes Yes") << "NOLINK000003" << QList<int>{mrYes, mrYes} << true << 0;
    QTest::newRow("linked person, Yes Yes") << "MN000004" << QList<int>{mrYes, mrYes} << true << 1;
    QTest::newRow("first question No") << "NOLINK000003" << QList<int>{mrNo} << false << 1;
    QTest::newRow("second question No") << "NOLINK000003" << QList<int>{mrYes, mrNo} << false << 1;
}

void TestViewFI::deletePerson() {
    QFETCH(QString, keldid);
    QFETCH(QList<int>, answers);
    QFETCH(bool, deleted);
    QFETCH(int, noLinkAfter);
    const QString no = Seed(false);
    SeedPerson(false, no, QStringLiteral("NOLINK000003"), QStringLiteral("AARON"));
    SeedPerson(false, no, QStringLiteral("MN000004"), QStringLiteral("BAKER"));
    TfrmViewFI* w = Open(false, no);
    QVERIFY(Fi().tblFiPer->Locate("KELDID", keldid));
    for (int a : answers)
        FPrompts->Answer(TModalResult(a));
    w->btnDeletePerson->click();
    QStringList questions{QStringLiteral("ARE YOU SURE YOU WANT TO DELETE PERSON ") + keldid};
    if (answers.size() > 1)
        questions << QStringLiteral("RECORD ") + keldid + QStringLiteral(" WILL BE DELETED");
    QCOMPARE(FPrompts->Texts(), questions);
    QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtConfirmation);
    QCOMPARE(Fi().tblFiPer->RecordCount(), deleted ? 1 : 2);
    QCOMPARE(Scalar(false, "FI", "SELECT COUNT(*) FROM FI_PER WHERE FINO = :F AND KELDID = :K",
                    {{"F", no}, {"K", keldid}})
                 .toInt(),
             deleted ? 0 : 1);
    QCOMPARE(Scalar(false, "FI", "SELECT MNINOLINK FROM FI WHERE FINO = :F", {{"F", no}}).toInt(),
             noLinkAfter);
    QCOMPARE(w->miLinkToMNI->isEnabled(), FIPersonNotLinked(Fi().tblFiPer->FieldByName("KELDID").AsString()));
    w->btnExit->click();
    QVERIFY(!w->isVisible());
    // Delete Person put the header into edit: it is posted with the
    // recomputed MNINOLINK after a delete, or when the window closes.
    QStringList want{LogRow("FI", etUpdate)};
    if (deleted)
        want << LogRow("FI_PER", etDelete, QString(), keldid);
    want.sort();
    QCOMPARE(LogRows(no), want);
}

void TestViewFI::personDeletedElsewhere() {
    const QString no = Seed(false);
    SeedPerson(false, no, QStringLiteral("MN000005"), QStringLiteral("AARON"));
    const QString gone = SeedPerson(false, no, QStringLiteral("MN000006"), QStringLiteral("BAKER"));
    TfrmViewFI* w = Open(false, no);
    QVERIFY(Fi().tblFiPer->Locate("KELDID", QStringLiteral("MN000006")));
    Exec(false, "FI", "DELETE FROM FI_PER WHERE UNIQUEKEY = :K", {{"K", gone}});
    w->btnDeletePerson->click();
    QCOMPARE(FPrompts->Texts(), QStringList{QStringLiteral("The record is not longer available")});
    QCOMPARE(Fi().tblFiPer->RecordCount(), 1);
    QCOMPARE(w->grdPersons->model()->rowCount(), 1);
    QCOMPARE(Fi().tblFiPer->FieldByName("KELDID").AsString(), QStringLiteral("MN000005"));
}

// --- locks -----------------------------------------------------------------------

void TestViewFI::lockedByAnotherSession_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("action");
    QTest::newRow("report: typing in a location entry") << "FI"
                                                        << "type location";
    QTest::newRow("report: choosing a report type") << "FI"
                                                    << "report type";
    QTest::newRow("report: Add Person") << "FI"
                                        << "add person";
    QTest::newRow("report: Delete Person") << "FI"
                                           << "delete person";
    QTest::newRow("person: Edit Person") << "FI_PER"
                                         << "edit person";
    QTest::newRow("comments: typing") << "FI_COM"
                                      << "type comments";
}

void TestViewFI::lockedByAnotherSession() {
    QFETCH(QString, table);
    QFETCH(QString, action);
    const QString no = Seed(false);
    const QString reportKey =
        Scalar(false, "FI", "SELECT UNIQUEKEY FROM FI WHERE FINO = :F", {{"F", no}}).toString();
    const QString personKey = SeedPerson(false, no, QStringLiteral("MN000008"));
    const QString commentKey = SeedComment(false, no, QStringLiteral("Before."));
    TfrmViewFI* w = Open(false, no);
    FLink.PickAnswer = QString();
    auto other = Ws(false).Connect(QStringLiteral("FI"));
    IVhLockProvider& locks = VhLockProvider(other->Backend());
    const QString lock = locks.Take(*other, QStringLiteral("FI"), table,
                                    table == QLatin1String("FI")       ? reportKey
                                    : table == QLatin1String("FI_PER") ? personKey
                                                                       : commentKey);
    if (action == QLatin1String("type location")) {
        w->EditLocation();
        TypeInto(w->DBEdCITY, QStringLiteral("X"), w->DBEdZIP);
        QCOMPARE(w->DBEdCITY->text(), QStringLiteral("BROOKFIELD"));
    } else if (action == QLatin1String("report type")) {
        w->EditHeader();
        w->cboReportType->setCurrentIndex(1);
        emit w->cboReportType->activated(1);
        QCOMPARE(w->lblReportType->text(), QStringLiteral("Field Interview Report"));
        QCOMPARE(w->cboReportType->currentIndex(), 0);
    } else if (action == QLatin1String("add person")) {
        w->AddPerson();
        QVERIFY(FLink.Calls.isEmpty());
    } else if (action == QLatin1String("delete person")) {
        w->DeletePerson();
        QCOMPARE(Fi().tblFiPer->RecordCount(), 1);
    } else if (action == QLatin1String("edit person")) {
        w->EditPerson();
        QCOMPARE(FDialogs, 0);
    } else {
        w->EditComments();
        w->memComments->moveCursor(QTextCursor::End);
        QTest::keyClicks(w->memComments, "x");
        QCOMPARE(w->memComments->toPlainText(), QStringLiteral("Before."));
    }
    QCOMPARE(FPrompts->Records().size(), 1);
    QVERIFY2(FPrompts->LastText().startsWith(VhLockRefusedMessage()), qPrintable(FPrompts->LastText()));
    QVERIFY(FPrompts->LastText().contains(QLatin1String("The record is already being edited.")));
    for (TVhCustomDataSet* ds :
         std::initializer_list<TVhCustomDataSet*>{Fi().tblFI, Fi().tblFiPer, Fi().tblFICom})
        QCOMPARE(ds->State(), TVhDataSetState::Browse);
    locks.Release(*other, lock);
    FPrompts->Clear();
    w->btnExit->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(LogRows(no), QStringList());
    QCOMPARE(Scalar(false, "FI", "SELECT CITY FROM FI WHERE FINO = :F", {{"F", no}}).toString(),
             QStringLiteral("BROOKFIELD"));
}

// --- county, officers ------------------------------------------------------------

void TestViewFI::countyOnStateChange_data() {
    QTest::addColumn<QString>("county");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("after");
    QTest::newRow("Ohio county, state PA: cleared") << "ASHTABULA"
                                                    << "pa"
                                                    << "";
    QTest::newRow("county in both states: kept") << "ERIE"
                                                 << "PA"
                                                 << "ERIE";
    QTest::newRow("same state: kept") << "ASHTABULA"
                                      << "OH"
                                      << "ASHTABULA";
    QTest::newRow("unknown state: cleared") << "ASHTABULA"
                                            << "ZZ"
                                            << "";
}

void TestViewFI::countyOnStateChange() {
    QFETCH(QString, county);
    QFETCH(QString, state);
    QFETCH(QString, after);
    const QString no = Seed(false, {{"COUNTY", county}});
    TfrmViewFI* w = Open(false, no);
    QCOMPARE(w->lkpCOUNTY->currentText(), county);
    w->EditLocation();
    TypeInto(w->DBEdSTATE, state, w->DBEdZIP);
    QCOMPARE(Fi().tblFI->FieldByName("STATE").AsString(), state.toUpper());
    QCOMPARE(Fi().tblFI->FieldByName("COUNTY").AsString(), after);
    QCOMPARE(w->lkpCOUNTY->currentText(), after);
    // Entering the county drop-down lists the counties of the state typed.
    w->lkpCOUNTY->setFocus(Qt::TabFocusReason);
    const QStringList listed = w->lkpCOUNTY->ListedTexts();
    QCOMPARE(listed.contains(QStringLiteral("ALLEGHENY")), state.toUpper() == QLatin1String("PA"));
    QCOMPARE(listed.contains(QStringLiteral("ASHTABULA")), state.toUpper() == QLatin1String("OH"));
    w->btnExit->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(
        Scalar(false, "FI", "SELECT COALESCE(COUNTY, '') FROM FI WHERE FINO = :F", {{"F", no}}).toString(),
        after);
}

void TestViewFI::officerChoiceFillsAllFour_data() {
    QTest::addColumn<QString>("dropDown");
    QTest::newRow("by call number") << "lkpOFFNO";
    QTest::newRow("by name") << "lkpOFFNAME";
}

void TestViewFI::officerChoiceFillsAllFour() {
    QFETCH(QString, dropDown);
    const QString no = Seed(false);
    TfrmViewFI* w = Open(false, no);
    w->EditLocation();
    auto* combo = w->findChild<TVhLookupComboBox*>(dropDown);
    QVERIFY(combo);
    combo->setFocus(Qt::TabFocusReason);
    // Only employees who are not hidden and have a call number are offered.
    auto c = Ws(false).Connect("EMPMAST");
    QSqlQuery q = c->Exec("SELECT NAME, CALLNO, HIDE, UNIT, PERNO FROM EMPMAST");
    QStringList offered, hidden;
    QMap<QString, QStringList> rows;
    while (q.next()) {
        const bool visible = q.value(2).toInt() != 1 && !q.value(1).toString().trimmed().isEmpty();
        (visible ? offered : hidden) << q.value(0).toString();
        rows.insert(q.value(0).toString(),
                    {q.value(1).toString().trimmed(), q.value(3).toString(), q.value(4).toString()});
    }
    QVERIFY(!offered.isEmpty());
    QVERIFY(!hidden.isEmpty());
    QStringList names;
    const int nameColumn = dropDown == QLatin1String("lkpOFFNO") ? 1 : 0;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->ListedKeys().contains(combo->itemData(i)))
            names << combo->model()->index(i, nameColumn).data().toString();
    offered.sort();
    names.sort();
    QCOMPARE(names, offered);
    // Choose the last officer offered.
    const int index = combo->findData(combo->ListedKeys().last());
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    const QString name = Fi().tblFI->FieldByName("OFFNAME").AsString();
    QVERIFY(rows.contains(name));
    QCOMPARE(Fi().tblFI->FieldByName("OFFNO").AsString().trimmed(), rows[name][0]);
    QCOMPARE(Fi().tblFI->FieldByName("OFFUNIT").AsString(), rows[name][1]);
    QCOMPARE(Fi().tblFI->FieldByName("OFFPERNO").AsString(), rows[name][2]);
    QCOMPARE(w->DBEdOFFPERNO->text(), rows[name][2]);
    QCOMPARE(w->lkpOFFNAME->currentText(), name);
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
    // The search frame's own employee list is not narrowed.
    QVERIFY(!FCtx->dtmMastCfg->qryEmpMast->Filtered());
}

// --- comments, link, failed post -------------------------------------------------

void TestViewFI::saveCommentsSoFar() {
    const QString no = Seed(false);
    SeedComment(false, no, QStringLiteral("First."));
    TfrmViewFI* w = Open(false, no);
    w->btnEditComments->click();
    w->memComments->moveCursor(QTextCursor::End);
    QTest::keyClicks(w->memComments, " Second.");
    QTest::keyClick(w->memComments, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(Fi().tblFICom->State(), TVhDataSetState::Browse);
    QCOMPARE(Scalar(false, "FI", "SELECT COMMENTS FROM FI_COM WHERE FINO = :F", {{"F", no}}).toString(),
             QStringLiteral("First. Second."));
    // No edit stamp.
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Browse);
    QCOMPARE(LogRows(no), QStringList{LogRow("FI_COM", etUpdate)});
    QCOMPARE(w->EditMode(), TfrmViewFI::TEditMode::Comments);
}

void TestViewFI::linkToMNI() {
    const QString mniNo =
        Scalar(false, "MNI", "SELECT MIN(KELDID) FROM MNI WHERE KELDID NOT LIKE 'NOLINK%'").toString();
    const QString no = Seed(false);
    SeedPerson(false, no, QStringLiteral("MN000009"), QStringLiteral("AARON"));
    SeedPerson(false, no, QStringLiteral("NOLINK000010"), QStringLiteral("BAKER"));
    TfrmViewFI* w = Open(false, no);
    QVERIFY(Fi().tblFiPer->Locate("KELDID", QStringLiteral("MN000009")));
    QVERIFY(!w->miLinkToMNI->isEnabled());
    QVERIFY(Fi().tblFiPer->Locate("KELDID", QStringLiteral("NOLINK000010")));
    QVERIFY(w->miLinkToMNI->isEnabled());
    FLink.LinkAnswer = mniNo;
    w->miLinkToMNI->trigger();
    QCOMPARE(FLink.Calls, QStringList{QStringLiteral("LinkMNIFromRecord(RECORDS1,Field Interview,Information "
                                                     "provided from Field Interview)")});
    QCOMPARE(FLink.LinkedPerson.KELDID, QStringLiteral("NOLINK000010"));
    QCOMPARE(FLink.LinkedPerson.LName, QStringLiteral("BAKER"));
    QCOMPARE(Fi().tblFiPer->FieldByName("KELDID").AsString(), mniNo);
    QVERIFY(!w->miLinkToMNI->isEnabled());
    QCOMPARE(Scalar(false, "FI", "SELECT MNINOLINK FROM FI WHERE FINO = :F", {{"F", no}}).toInt(), 0);
    QCOMPARE(LogRows(no).filter(QStringLiteral("Person linked to MNI record")),
             QStringList{LogRow("FI_PER", etUpdate, mniNo, QString(),
                                QStringLiteral("Person linked to MNI record"))});
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
}

void TestViewFI::failedPostKeepsWindowOpen() {
    const QString no = Seed(false);
    const QString key = SeedComment(false, no, QStringLiteral("Kept."));
    TfrmViewFI* w = Open(false, no);
    w->btnEditComments->click();
    w->memComments->moveCursor(QTextCursor::End);
    QTest::keyClicks(w->memComments, " More.");
    // Another workstation removes the comment row meanwhile: the post fails.
    Exec(false, "FI", "DELETE FROM FI_COM WHERE UNIQUEKEY = :K", {{"K", key}});
    FPrompts->Answer(mrOk); // the error
    FPrompts->Answer(mrNo); // keep the edits
    w->btnExit->click();
    QVERIFY(w->isVisible());
    QCOMPARE(FPrompts->Records().size(), 2);
    QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtError);
    QVERIFY2(FPrompts->Records().first().text.contains(QLatin1String("another user may have deleted it")),
             qPrintable(FPrompts->Records().first().text));
    QCOMPARE(FPrompts->Records().last().type, TMsgDlgType::mtConfirmation);
    QVERIFY2(FPrompts->LastText().contains(QLatin1String("discard")), qPrintable(FPrompts->LastText()));
    QCOMPARE(w->memComments->toPlainText(), QStringLiteral("Kept. More."));
    QCOMPARE(Fi().tblFICom->State(), TVhDataSetState::Edit);
    QCOMPARE(Fi().tblFICom->FieldByName("COMMENTS").AsString(), QStringLiteral("Kept. More."));
    // Closing again fails the same way: still open while the edits are kept.
    FPrompts->Answer(mrOk);
    FPrompts->Answer(mrNo);
    w->close();
    QVERIFY(w->isVisible());
    QCOMPARE(Fi().tblFICom->State(), TVhDataSetState::Edit);
    // Given up: the edits are dropped (and their locks released) and the window closes.
    FPrompts->Answer(mrOk);
    FPrompts->Answer(mrYes);
    w->btnExit->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(Fi().tblFICom->State(), TVhDataSetState::Browse);
    QCOMPARE(FPrompts->Unanswered(), 0);
}

void TestViewFI::newReportPostedOnClosing() {
    // As the main window adds a report: FI and FI_COM rows appended, not posted.
    const QString no = NewNo();
    FCtx = std::make_unique<TFIContext>(Ws(false).ProgramPath());
    CreateDataModules(*FCtx);
    Fi().StartPendingEvents(kUser, kUserKey);
    Fi().OpenAllDetailDataSets(no);
    Fi().tblFI->Append();
    Fi().tblFI->FieldByName("FINO").SetAsString(no);
    Fi().tblFI->FieldByName("INTER").SetAsBoolean(true);
    Fi().tblFI->FieldByName("DATE").SetAsDateTime(QDate(2024, 5, 14).startOfDay());
    Fi().tblFICom->Append();
    Fi().tblFICom->FieldByName("FINO").SetAsString(no);
    FWindow = std::make_unique<TfrmViewFI>(*FCtx, TFIViewUser{kUser, kUserKey, QStringLiteral("FA")});
    TfrmViewFI* w = FWindow.get();
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(w->FiNo(), no);
    QCOMPARE(w->DBEdFINO->text(), no);
    QVERIFY(w->btnEditHeader->isEnabled());
    w->EditLocation();
    TypeInto(w->DBEdSTREET, QStringLiteral("elm st"), w->DBEdCITY);
    w->EditComments();
    QTest::keyClicks(w->memComments, "New report.");
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Insert);
    QCOMPARE(Fi().tblFICom->State(), TVhDataSetState::Insert);
    w->btnExit->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(Scalar(false, "FI", "SELECT STREET FROM FI WHERE FINO = :F", {{"F", no}}).toString(),
             QStringLiteral("ELM ST"));
    QCOMPARE(Scalar(false, "FI", "SELECT REPTAKERTE FROM FI WHERE FINO = :F", {{"F", no}}).toString(),
             QStringLiteral("10:20"));
    QCOMPARE(Scalar(false, "FI", "SELECT COMMENTS FROM FI_COM WHERE FINO = :F", {{"F", no}}).toString(),
             QStringLiteral("New report."));
    QCOMPARE(LogRows(no), (QStringList{LogRow("FI", etAdd), LogRow("FI_COM", etAdd)}));
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
}

void TestViewFI::unavailablePartsChangeNothing() {
    const QString no = Seed(false);
    TfrmViewFI* w = Open(false, no);
    // Enter in Street: address validation is not installed; nothing is
    // written and the focus goes back to Street No.
    w->EditLocation();
    TypeInto(w->DBEdCITY, QStringLiteral("warren"), w->DBEdSTREET);
    QTest::keyClick(w->DBEdSTREET, Qt::Key_Return);
    QCOMPARE(FPrompts->Texts(), QStringList{GeoValidationUnavailableMessage()});
    QCOMPARE(QApplication::focusWidget(), w->DBEdHOUSENU);
    QCOMPARE(Fi().tblFI->FieldByName("STREET").AsString(), QStringLiteral("MAIN ST"));
    // Print: the pending edit is posted first, then the print says it is not available.
    FPrompts->Clear();
    QTest::keyClick(w->btnExit, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(FPrompts->Texts(), QStringList{RecordPrintUnavailableMessage()});
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Browse);
    QCOMPARE(Scalar(false, "FI", "SELECT CITY FROM FI WHERE FINO = :F", {{"F", no}}).toString(),
             QStringLiteral("WARREN"));
    QCOMPARE(LogRows(no), QStringList{LogRow("FI", etUpdate)});
    // No custom reports are offered.
    QVERIFY(!w->mnuCustomReports->isEnabled());
}

void TestViewFI::viewPerson_data() {
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("keldid");
    QTest::newRow("linked person, full access") << "FA"
                                                << "MN000011";
    QTest::newRow("linked person, limited access") << "LA"
                                                   << "MN000011";
    QTest::newRow("unlinked person") << "FA"
                                     << "NOLINK000012";
    QTest::newRow("lower-case nolink is not linked either") << "LA"
                                                            << "nolink000013";
}

void TestViewFI::viewPerson() {
    QFETCH(QString, access);
    QFETCH(QString, keldid);
    const QString no = Seed(false);
    SeedPerson(false, no, keldid);
    TfrmViewFI* w = Open(false, no, access);
    const bool linked = !keldid.toUpper().contains(QLatin1String("NOLINK"));
    // F2 anywhere: the key goes to whatever has the focus.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : w, Qt::Key_F2);
    QCOMPARE(
        FLink.Calls,
        linked ? QStringList{QStringLiteral("MasterNameIndexLinked(%1,RECORDS1,Field Interview)").arg(keldid)}
               : QStringList());
    QCOMPARE(FPrompts->Texts(),
             linked ? QStringList() : QStringList{QStringLiteral("Person is not linked to the MNI.")});
    QCOMPARE(FDialogs, 0);
    QCOMPARE(w->EditMode(), TfrmViewFI::TEditMode::MNI);
    QCOMPARE(LogRows(no), QStringList{LogRow("FI_PER", etView, keldid, QString(), "MNI record viewed")});
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Browse);
}

QTEST_MAIN(TestViewFI)
#include "tst_viewfi.moc"
