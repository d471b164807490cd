// The FI record window on office and mobile demo workspaces: who may edit
// (full access, limited access, a transmitted mobile report) and every way to
// an edit refused when the window is read-only; the edit modes, their colours
// and Esc; the location entries' stored forms and lengths; the report type;
// the county cleared when the state changes; the officer pick list; the
// comments; a new report; a post that fails when the window closes.  The
// person commands are in tst_viewfipersons, their rules in the FI logic
// tests.
#include "app/utStartup.h"
#include "core/utClock.h"
#include "core/utErrors.h"
#include "core/utScriptedPrompts.h"
#include "db/VhBackend.h"
#include "db/VhDataSet.h"
#include "db/VhMSAccess.h"
#include "db/VhRecordLock.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/utFIRecord.h"
#include "logic/geo/utGeoValidation.h"
#include "logic/reports/utRecordReports.h"
#include "ui/fi/fmViewFI.h"
#include "ui/fi/tsViewFIFixture.h"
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

// Address validation as the tests script it: keeps what it was handed and
// accepts with a fixed address, or declines.
class TScriptedGeoValidation final : public IGeoValidation {
public:
    // The constructor installs this object as the address validator and keeps whatever was
    // installed before. The destructor puts that one back. The override therefore lasts exactly as
    // long as the object, so a stack instance must outlive every use the window makes of it.
    explicit TScriptedGeoValidation(bool accept) : FAccept(accept) { FPrevious = SetGeoValidation(this); }
    ~TScriptedGeoValidation() override { SetGeoValidation(FPrevious); }
    TGeoAddress Seen;
    // Copies the address it was handed into Seen before deciding, so a test can check what the
    // window passed even when validation declines. On decline it returns false and leaves the
    // address untouched. On accept it overwrites every field in place.
    bool ValidateAddress(TGeoAddress& a) override {
        Seen = a;
        if (!FAccept)
            return false;
        // The accepted values come back padded, not in their stored forms. The house number is 8
        // wide here, but the window keeps "   100" (6 wide). The direction "N " is stored as "N",
        // and the street and city lose their trailing blanks, as the stored-row check in
        // enterInStreetValidatesTheAddress shows.
        a.HouseNumber = QStringLiteral("     100");
        a.Direction = QStringLiteral("N ");
        a.Street = QStringLiteral("ELM ST").leftJustified(30);
        a.CrossStreets = QStringLiteral("OAK AVE / PINE ST");
        a.Unit = QStringLiteral("     ");
        a.City = QStringLiteral("WARREN").leftJustified(18);
        a.State = QStringLiteral("OH");
        a.Zip = QStringLiteral("44483");
        a.PlaceName = QStringLiteral("CITY PARK");
        // The area codes are 4 wide and are stored exactly as given ("  12", "  3A", "   7").
        // LawSub2 is all blanks.
        a.PrimaryArea = QStringLiteral("  12");
        a.LawSub1 = QStringLiteral("  3A");
        a.LawSub2 = QStringLiteral("    ");
        a.LawSub3 = QStringLiteral("   7");
        return true;
    }

private:
    // FAccept is fixed at construction and decides every ValidateAddress call. FPrevious is the
    // validator that was in place before, and the destructor restores it.
    bool FAccept;
    IGeoValidation* FPrevious = nullptr;
};

} // namespace

// Seed, Open, the widget finders (Btn, Act, Edit, Lookup, Panel and the rest) and the prompt and
// link recorders are inherited. Each _data slot feeds rows to the slot of the same name, which
// QtTest runs once per row.
class TestViewFI : public TViewFIFixture {
    Q_OBJECT
private slots:
    // Who may edit, checked over five combinations of workspace, access code and transmitted flag.
    void showRules_data();
    void showRules();

    // Every route to an edit, tried in both read-only cases.
    void readOnlyRefusesEveryEditPath_data();
    void readOnlyRefusesEveryEditPath();

    // F1, F3 and F4 each enter one edit mode, and Esc leaves it.
    void editModesAndEsc_data();
    void editModesAndEsc();
    void leavingTheHeaderEndsHeaderMode();

    // Typed location values and the padded, upper-cased or cut forms they are stored in.
    void locationEntriesStoredForms_data();
    void locationEntriesStoredForms();
    void closingPostsStampsAndLogs();

    // A record with no report type flag set, and an invalid selection from the type list.
    void reportTypeError();
    void reportTypeSelection_data();
    void reportTypeSelection();

    // Typing a new state keeps or clears the county depending on whether it belongs to that state.
    void countyOnStateChange_data();
    void countyOnStateChange();
    void officerChoiceFillsAllFour_data();
    void officerChoiceFillsAllFour();

    // Ctrl+F saves the comments without stamping the FI row. The later slots cover a post that
    // fails on closing, a report appended rather than seeded, and the address validator.
    void saveCommentsSoFar();
    void failedPostKeepsWindowOpen();
    void newReportPostedOnClosing();
    void unavailablePartsChangeNothing();
    void enterInStreetValidatesTheAddress_data();
    void enterInStreetValidatesTheAddress();
};

// --- show rules ------------------------------------------------------------------

void TestViewFI::showRules_data() {
    // Columns: the workspace (mobile or office), the access code passed to Open, the TRANSMITTED
    // value seeded into the record, and the CanEdit result expected.
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<QString>("access");
    QTest::addColumn<bool>("transmitted");
    QTest::addColumn<bool>("canEdit");
    // In office mode only the access code counts: FA can edit and LA cannot, whatever TRANSMITTED
    // holds. In mobile mode a transmitted report is read-only even with FA.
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
    // Seed returns the new FI number and overrides TRANSMITTED for the row. SeedPerson adds the
    // single person row whose key the grid check at the end expects in column 1.
    const QString no = Seed(mobile, {{QStringLiteral("TRANSMITTED"), transmitted}});
    SeedPerson(mobile, no, QStringLiteral("NOLINK000001"));
    // Opens the window on that record with the row's access code.
    TfrmViewFI* w = Open(mobile, no, access);
    // Opening must raise no prompt in any row. On failure the message lists every recorded prompt
    // text.
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
    QCOMPARE(w->FiNo(), no);
    QCOMPARE(w->windowTitle(), QStringLiteral("FI Record View"));
    QCOMPARE(w->CanEdit(), canEdit);
    // The six edit buttons and five edit menu items follow CanEdit exactly, whether it is true or
    // false.
    for (QPushButton* b : {Btn(w, "btnEditHeader"), Btn(w, "btnEditPerson"), Btn(w, "btnAddPerson"),
                           Btn(w, "btnDeletePerson"), Btn(w, "btnEditLocation"), Btn(w, "btnEditComments")})
        QVERIFY2(b->isEnabled() == canEdit, qPrintable(b->objectName()));
    for (QAction* a : {Act(w, "miEditHeader"), Act(w, "miAddPerson"), Act(w, "miDeletePerson"),
                       Act(w, "miEditLocation"), Act(w, "miEditComments")})
        QVERIFY2(a->isEnabled() == canEdit, qPrintable(a->objectName()));
    // Hidden in office mode (and so not enabled there either).
    QCOMPARE(Act(w, "miEditPerson")->isEnabled(), mobile && canEdit);
    // Exit is always enabled, since closing is the one thing a read-only view must still allow.
    QVERIFY(Btn(w, "btnExit")->isEnabled());
    // Focus is checked only for editable views, where it must start on Exit.
    if (canEdit)
        QCOMPARE(QApplication::focusWidget(), Btn(w, "btnExit"));
    // What stays available in a read-only view.
    QVERIFY(Act(w, "miPrint")->isEnabled());
    QVERIFY(Act(w, "miHelp")->isEnabled());
    // Spell check and Save Comments stay disabled until comments mode is entered (see
    // editModesAndEsc).
    QVERIFY(!Act(w, "miSpellCheck")->isEnabled());
    QVERIFY(!Act(w, "miSaveComments")->isEnabled());
    // Link to MNI: office mode only, for an unlinked person while Add Person is enabled.
    QCOMPARE(Act(w, "miLinkToMNI")->isVisible(), !mobile);
    QCOMPARE(Act(w, "miLinkToMNI")->isEnabled(), !mobile && canEdit);
    QCOMPARE(Act(w, "miEditPerson")->isVisible(), mobile);
    // Officer entries: look-ups in office mode, plain entries in mobile mode.
    QCOMPARE(Lookup(w, "lkpOFFNO")->isVisible(), !mobile);
    QCOMPARE(Lookup(w, "lkpOFFNAME")->isVisible(), !mobile);
    QCOMPARE(Edit(w, "DBEdOFFNO")->isVisible(), mobile);
    QCOMPARE(Edit(w, "DBEdOFFNAME")->isVisible(), mobile);
    // The plain entries lie exactly over the look-ups (same column, same size).
    QCOMPARE(Edit(w, "DBEdOFFNO")->x(), Lookup(w, "lkpOFFNO")->x());
    QCOMPARE(Edit(w, "DBEdOFFNO")->size(), Lookup(w, "lkpOFFNO")->size());
    QCOMPARE(Edit(w, "DBEdOFFNAME")->size(), Lookup(w, "lkpOFFNAME")->size());
    // Unit and personnel number are typed by hand in mobile mode. In office mode they are
    // read-only and filled from the officer list (see officerChoiceFillsAllFour).
    QCOMPARE(Edit(w, "DBEdOFFUNIT")->isReadOnly(), !mobile);
    QCOMPARE(Edit(w, "DBEdOFFPERNO")->isReadOnly(), !mobile);
    // The FI number can never be typed into or focused, in any mode.
    QVERIFY(Edit(w, "DBEdFINO")->isReadOnly());
    QCOMPARE(Edit(w, "DBEdFINO")->focusPolicy(), Qt::NoFocus);
    // The sections: none in edit, none coloured.
    QCOMPARE(w->EditMode(), TfrmViewFI::TEditMode::None);
    QVERIFY(!Panel(w, "pnlHeader")->isEnabled());
    QVERIFY(!Panel(w, "pnlLocation")->isEnabled());
    QVERIFY(Memo(w)->isReadOnly());
    QCOMPARE(Memo(w)->focusPolicy(), Qt::ClickFocus);
    QVERIFY(Memo(w)->tabChangesFocus());
    // Every section starts in the per-window inactive colour.
    for (QFrame* p : Sections(w))
        QCOMPARE(p->palette().color(QPalette::Window), w->InactiveSectionColor());
    // Banner, geographic captions, status bar.
    QCOMPARE(Label(w, "lblReportType")->text(), QStringLiteral("Field Interview Report"));
    QCOMPARE(Label(w, "lblReportType")->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    QVERIFY(!Combo(w, "cboReportType")->isVisible());
    // The area captions come from the master configuration's geographic names in both workspaces.
    QCOMPARE(Label(w, "lblZONE")->text(), FCtx->dtmMastCfg->GeoPrimaryName);
    QCOMPARE(Label(w, "lblDISTGRID")->text(), FCtx->dtmMastCfg->GeoLawSub1Name);
    // Office mode: the master configuration's names (mobile mode: set by the main window).
    if (!mobile)
        QVERIFY(!Label(w, "lblZONE")->text().isEmpty());
    // Status panels 0, 2 and 3 show who entered the record, the entry time, and an empty edit date
    // because the record has not been edited yet.
    QCOMPARE(StatusPanel(w, 0)->text(), QStringLiteral("Entered By: SEEDER"));
    QCOMPARE(StatusPanel(w, 2)->text(), QStringLiteral("Time Entered: 22:40"));
    QCOMPARE(StatusPanel(w, 3)->text(), QStringLiteral("Date Edited: "));
    // The record as stored.
    QCOMPARE(Edit(w, "DBEdHOUSENU")->text(), QStringLiteral("   412"));
    QCOMPARE(Combo(w, "cboREASON")->currentText(), QStringLiteral("Suspicious Activity"));
    // Exactly one person row, with the key given to SeedPerson in column 1.
    QCOMPARE(Grid(w)->model()->rowCount(), 1);
    QCOMPARE(Grid(w)->model()->index(0, 1).data().toString(), QStringLiteral("NOLINK000001"));
}

// --- read-only: every way to an edit is refused --------------------------------

void TestViewFI::readOnlyRefusesEveryEditPath_data() {
    // Each route runs twice: office with LA, and mobile with FA on a transmitted report. These are
    // the two read-only cases from showRules.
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
                               "commands behind the disabled controls"};
    // The row name joins the case and the route so a failing row can be told apart.
    for (const QString& p : paths) {
        QTest::newRow(qPrintable(QStringLiteral("LA, ") + p)) << false << "LA" << p;
        QTest::newRow(qPrintable(QStringLiteral("transmitted, ") + p)) << true << "FA" << p;
    }
}

void TestViewFI::readOnlyRefusesEveryEditPath() {
    QFETCH(bool, mobile);
    QFETCH(QString, access);
    QFETCH(QString, path);
    // TRANSMITTED is set only in mobile rows. Office rows stay untransmitted and are read-only
    // through LA alone.
    const QString no = Seed(mobile, {{QStringLiteral("TRANSMITTED"), mobile}});
    SeedPerson(mobile, no, QStringLiteral("MN000001"));
    SeedComment(mobile, no);
    TfrmViewFI* w = Open(mobile, no, access);
    // A pick answer is preset so that any route reaching the MNI link dialog would complete
    // without a prompt and leave a call in FLink.Calls.
    FLink.PickAnswer = QStringLiteral("MN000002");
    QTableView* grid = Grid(w);
    const QModelIndex cell = grid->model()->index(0, 1);
    // The current cell is the person's key, so the grid routes act on the seeded person.
    grid->setCurrentIndex(cell);

    // The button is chosen by the start of the route name. Any button route not matched earlier
    // falls to Delete Person.
    if (path.endsWith(QLatin1String("button"))) {
        QPushButton* b = path.startsWith(QLatin1String("Edit Header"))     ? Btn(w, "btnEditHeader")
                         : path.startsWith(QLatin1String("Edit Location")) ? Btn(w, "btnEditLocation")
                         : path.startsWith(QLatin1String("Edit Comments")) ? Btn(w, "btnEditComments")
                         : path.startsWith(QLatin1String("Add Person"))    ? Btn(w, "btnAddPerson")
                         : path.startsWith(QLatin1String("Edit Person"))   ? Btn(w, "btnEditPerson")
                                                                           : Btn(w, "btnDeletePerson");
        // Qt delivers no mouse events to a disabled widget, so this route shows that the button is
        // disabled.
        QTest::mouseClick(b, Qt::LeftButton);
    } else if (path == QLatin1String("F1") || path == QLatin1String("F3") || path == QLatin1String("F4")) {
        // Function keys go to Exit, which the read-only view lets keep focus. F1, F3 and F4 are
        // the edit-mode shortcuts from editModesAndEsc.
        QTest::keyClick(Btn(w, "btnExit"), path == QLatin1String("F1")   ? Qt::Key_F1
                                           : path == QLatin1String("F3") ? Qt::Key_F3
                                                                         : Qt::Key_F4);
    } else if (path == QLatin1String("Edit Person menu")) {
        Act(w, "miEditPerson")->trigger();
    } else if (path == QLatin1String("grid double click")) {
        // A click first makes the cell current in the view, then the double click is the edit
        // gesture.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    } else if (path == QLatin1String("Enter in the grid")) {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
    } else if (path == QLatin1String("F2")) {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
    } else if (path == QLatin1String("Status column")) {
        // The status column (0) must neither report itself editable nor accept a value through
        // setData.
        QVERIFY(!(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(!grid->model()->setData(grid->model()->index(0, 0), 1, Qt::EditRole));
    } else {
        // The commands behind the disabled controls refuse as well.
        for (const char* b : {"btnEditHeader", "btnEditLocation", "btnEditComments", "btnAddPerson",
                              "btnEditPerson", "btnDeletePerson"})
            emit Btn(w, b)->clicked();
        emit Combo(w, "cboReportType")->activated(1);
        emit Act(w, "miSaveComments")->triggered();
    }
    QCOMPARE(FDialogs, 0);
    // No link call whose first argument is empty may appear in the link log.
    QVERIFY(!FLink.Calls.join(' ').contains(QLatin1String("MasterNameIndexLinked(,")));
    QVERIFY(!Panel(w, "pnlHeader")->isEnabled());
    QVERIFY(!Panel(w, "pnlLocation")->isEnabled());
    QVERIFY(Memo(w)->isReadOnly());
    // All three datasets must still be browsing, and the one person row must remain, so neither
    // Add nor Delete took effect.
    for (TVhCustomDataSet* ds :
         std::initializer_list<TVhCustomDataSet*>{Fi().tblFI, Fi().tblFiPer, Fi().tblFICom})
        QCOMPARE(ds->State(), TVhDataSetState::Browse);
    QCOMPARE(Fi().tblFiPer->RecordCount(), 1);
    // Only viewing the MNI record (F2 in office mode) says anything: nothing
    // here may ask a question.
    QCOMPARE(FPrompts->Unanswered(), 0);
    // F2 in office mode is the one route allowed to show something, because it views the MNI
    // record, so the empty-prompt check skips that row.
    if (path != QLatin1String("F2") || mobile)
        QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
    // Closing posts nothing. The edit date column, which every posting close fills in (see
    // closingPostsStampsAndLogs), must still be NULL.
    w->close();
    QVERIFY(!w->isVisible());
    QCOMPARE(
        Scalar(mobile, "FI", "SELECT COUNT(*) FROM FI WHERE FINO = :F AND REPTAKERDE IS NULL", {{"F", no}})
            .toInt(),
        1);
}

// --- edit modes and Esc ----------------------------------------------------------

void TestViewFI::editModesAndEsc_data() {
    // Key and mode are stored as int columns and cast back when used.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("panel");
    // Rows give the key, the mode expected, the widget that must get focus and the only panel that
    // may be coloured.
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
    // An office record with one comment, so comments mode has text to append to.
    const QString no = Seed(false);
    SeedComment(false, no, QStringLiteral("Seen at the corner."));
    TfrmViewFI* w = Open(false, no);
    // The key goes to Exit, where focus rests after opening, so the window's shortcuts must handle
    // it.
    QTest::keyClick(Btn(w, "btnExit"), Qt::Key(key));
    QCOMPARE(int(w->EditMode()), mode);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // Only the active section takes the static active colour. The others keep the window's
    // inactive colour.
    for (QFrame* p : Sections(w))
        QCOMPARE(p->palette().color(QPalette::Window),
                 p->objectName() == panel ? TfrmViewFI::ActiveSectionColor() : w->InactiveSectionColor());
    QCOMPARE(Panel(w, "pnlHeader")->isEnabled(), mode == int(TfrmViewFI::TEditMode::Header));
    QCOMPARE(Panel(w, "pnlLocation")->isEnabled(), mode == int(TfrmViewFI::TEditMode::Location));
    // In header mode the report type list replaces the banner label, and only in that mode.
    QCOMPARE(Combo(w, "cboReportType")->isVisible(), mode == int(TfrmViewFI::TEditMode::Header));
    QCOMPARE(Label(w, "lblReportType")->isVisible(), mode != int(TfrmViewFI::TEditMode::Header));
    if (mode == int(TfrmViewFI::TEditMode::Comments)) {
        QVERIFY(!Memo(w)->isReadOnly());
        QVERIFY(!Memo(w)->tabChangesFocus());
        QVERIFY(Act(w, "miSpellCheck")->isEnabled());
        QVERIFY(Act(w, "miSaveComments")->isEnabled());
        // Text is appended at the end. Tab is then typed into the memo because tabChangesFocus is
        // off in comments mode, so the stored text ends in a tab character.
        Memo(w)->moveCursor(QTextCursor::End);
        QTest::keyClicks(Memo(w), " Left north.");
        QTest::keyClick(Memo(w), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Memo(w)); // Tab is a character here
    }
    if (mode == int(TfrmViewFI::TEditMode::Location)) {
        // The officer lists offer only employees who are not hidden and have a call number.
        QVERIFY(Officers(w)->Filtered());
        QVERIFY(!Lookup(w, "lkpOFFNO")->ListedKeys().isEmpty());
    }

    // Esc: no edit mode, the focus on Exit, the window still open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(w->EditMode(), TfrmViewFI::TEditMode::None);
    QCOMPARE(QApplication::focusWidget(), Btn(w, "btnExit"));
    QVERIFY(w->isVisible());
    QVERIFY(!Panel(w, "pnlHeader")->isEnabled());
    QVERIFY(!Panel(w, "pnlLocation")->isEnabled());
    QVERIFY(Memo(w)->isReadOnly());
    QVERIFY(Label(w, "lblReportType")->isVisible());
    for (QFrame* p : Sections(w))
        QCOMPARE(p->palette().color(QPalette::Window), w->InactiveSectionColor());
    if (mode == int(TfrmViewFI::TEditMode::Comments)) {
        // The memo's text is in the field; the memo left the tab order; the
        // two menu items stay enabled.
        QCOMPARE(Fi().tblFICom->FieldByName("COMMENTS").AsString(),
                 QStringLiteral("Seen at the corner. Left north.\t"));
        QCOMPARE(Memo(w)->focusPolicy(), Qt::ClickFocus);
        QVERIFY(Memo(w)->tabChangesFocus());
        QVERIFY(Act(w, "miSpellCheck")->isEnabled());
        QVERIFY(Act(w, "miSaveComments")->isEnabled());
    }
    // Leaving a mode does not post.
    QCOMPARE(Scalar(false, "FI", "SELECT COUNT(*) FROM FI_LOG WHERE KEY1 = :F", {{"F", no}}).toInt(), 0);

    // Esc on Exit closes the window, posting what is pending.
    QTest::keyClick(Btn(w, "btnExit"), Qt::Key_Escape);
    QVERIFY(!w->isVisible());
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
    if (mode == int(TfrmViewFI::TEditMode::Comments)) {
        QCOMPARE(Scalar(false, "FI", "SELECT COMMENTS FROM FI_COM WHERE FINO = :F", {{"F", no}}).toString(),
                 QStringLiteral("Seen at the corner. Left north.\t"));
        // The comments row posts both tables: the FI row gets its edit stamp (an update) and
        // FI_COM gets the new text. The other modes changed nothing, so they log nothing.
        QCOMPARE(LogRows(no), (QStringList{LogRow("FI", etUpdate), LogRow("FI_COM", etUpdate)}));
    } else {
        QCOMPARE(LogRows(no), QStringList());
    }
}

// Moving focus to a widget inside the header keeps header mode. Moving it outside ends the mode
// without Esc.
void TestViewFI::leavingTheHeaderEndsHeaderMode() {
    const QString no = Seed(false);
    TfrmViewFI* w = Open(false, no);
    Btn(w, "btnEditHeader")->click();
    QCOMPARE(w->EditMode(), TfrmViewFI::TEditMode::Header);
    // The time entry lies inside the header, so the mode must not change.
    Edit(w, "DBEdTIME")->setFocus(Qt::TabFocusReason); // inside the header: still Header
    QCOMPARE(w->EditMode(), TfrmViewFI::TEditMode::Header);
    // The grid is outside the header. The mode ends, the banner label returns and the header panel
    // is disabled again.
    Grid(w)->setFocus(Qt::MouseFocusReason);
    QCOMPARE(w->EditMode(), TfrmViewFI::TEditMode::None);
    QVERIFY(Label(w, "lblReportType")->isVisible());
    QVERIFY(!Combo(w, "cboReportType")->isVisible());
    QVERIFY(!Panel(w, "pnlHeader")->isEnabled());
}

// --- location entries ------------------------------------------------------------

void TestViewFI::locationEntriesStoredForms_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // House number: trimmed, then right-justified in 6. " 7 " becomes "     7", while "12345678"
    // keeps its first 6 characters rather than its last.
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
    // Unit is upper-cased and right-justified in 5. The area and sub-area codes are upper-cased
    // and fit to 4 in the same way: "12345" becomes "1234".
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
    // Street is upper-cased and cut to 30 characters. Zip keeps its first 5 characters, so a
    // 9-digit zip loses the last four.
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
    Btn(w, "btnEditLocation")->click();
    auto* edit = w->findChild<QLineEdit*>(entry);
    QVERIFY(edit);
    // The entry is left for another location entry, City unless the entry is City itself, so that
    // leaving the entry applies its stored form.
    QWidget* next =
        edit == Edit(w, "DBEdCITY") ? static_cast<QWidget*>(Edit(w, "DBEdZIP")) : Edit(w, "DBEdCITY");
    TypeInto(edit, typed, next);
    // The field and the entry both show the stored form before closing. The database holds it
    // after Exit.
    QCOMPARE(Fi().tblFI->FieldByName(field).AsString(), stored);
    QCOMPARE(edit->text(), stored);
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
    Btn(w, "btnExit")->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(Scalar(false, "FI", QStringLiteral("SELECT %1 FROM FI WHERE FINO = :F").arg(field), {{"F", no}})
                 .toString(),
             stored);
}

// Each closing route gets a fresh record and the same pending City edit. Every route must post it
// with the edit stamp and exactly one FI update log row.
void TestViewFI::closingPostsStampsAndLogs() {
    // Every way of closing posts the pending edits, with the edit stamp.
    const QList<std::function<void(TfrmViewFI*)>> ways = {
        [](TfrmViewFI* w) { Btn(w, "btnExit")->click(); },
        [](TfrmViewFI* w) { Act(w, "miSaveClose")->trigger(); },
        [](TfrmViewFI* w) { w->close(); },
        [](TfrmViewFI* w) { QTest::keyClick(Btn(w, "btnExit"), Qt::Key_Escape); },
    };
    // The lambdas capture nothing, so Btn and Act are called without the test object.
    for (int i = 0; i < ways.size(); ++i) {
        const QString no = Seed(false);
        TfrmViewFI* w = Open(false, no);
        // City is typed in lower case and must reach the database upper-cased. The FI table is in
        // Edit before closing.
        Btn(w, "btnEditLocation")->click();
        TypeInto(Edit(w, "DBEdCITY"), QStringLiteral("cortland"), Edit(w, "DBEdZIP"));
        QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Edit);
        // Focus moves to Exit first, so the Esc route reaches Exit with no mode active and
        // actually closes the window.
        Btn(w, "btnExit")->setFocus();
        ways[i](w);
        QVERIFY2(!w->isVisible(), qPrintable(QString::number(i)));
        QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Browse);
        QCOMPARE(Scalar(false, "FI", "SELECT CITY FROM FI WHERE FINO = :F", {{"F", no}}).toString(),
                 QStringLiteral("CORTLAND"));
        // REPTAKERTE and REPTAKERDE are the edit stamp. Every route must give the same time and
        // date, so all four go through the same post.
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
    // With INTER, INTEL and SWARRANT all false, opening raises one error prompt, the banner says
    // so and the type list has no selection.
    const QString no = Seed(false, {{"INTER", false}, {"INTEL", false}, {"SWARRANT", false}});
    TfrmViewFI* w = Open(false, no);
    QCOMPARE(FPrompts->Texts(), QStringList{QStringLiteral("Report type error, please select report type.")});
    QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtError);
    QCOMPARE(Label(w, "lblReportType")->text(), QStringLiteral("Report Type Error"));
    QCOMPARE(Combo(w, "cboReportType")->currentIndex(), -1);
    // No valid item.
    FPrompts->Clear();
    Btn(w, "btnEditHeader")->click();
    emit Combo(w, "cboReportType")->activated(-1);
    QCOMPARE(FPrompts->Texts(),
             (QStringList{QStringLiteral("Error, Invalid Selection."),
                          QStringLiteral("Report type error, please select report type.")}));
}

void TestViewFI::reportTypeSelection_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("flags");
    // Flags are listed in the order INTER, INTEL, SWARRANT, CRIMESTOP. Each choice sets its own
    // flag and clears the other three, CRIMESTOP included.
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
    Btn(w, "btnEditHeader")->click();
    QVERIFY(Combo(w, "cboReportType")->isVisible());
    // The index is set and then activated is emitted, as a user's pick would do.
    Combo(w, "cboReportType")->setCurrentIndex(item);
    emit Combo(w, "cboReportType")->activated(item);
    QCOMPARE(Combo(w, "cboReportType")->currentIndex(), item);
    QCOMPARE(Label(w, "lblReportType")->text(), banner);
    QCOMPARE(Label(w, "lblReportType")->palette().color(QPalette::WindowText), colour);
    // The choice alone puts the FI row in Edit.
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Edit);
    // Tab focus onto Exit leaves the header, which ends header mode, so the banner label is
    // visible again before closing.
    Btn(w, "btnExit")->setFocus(Qt::TabFocusReason);
    QVERIFY(Label(w, "lblReportType")->isVisible());
    Btn(w, "btnExit")->click();
    QVERIFY(!w->isVisible());
    // The connection must stay alive while the query is read.
    auto fi = Ws(false).Connect("FI"); // lives as long as the query
    QSqlQuery q = fi->Exec("SELECT INTER, INTEL, SWARRANT, CRIMESTOP FROM FI WHERE FINO = :F", {{"F", no}});
    QVERIFY(q.next());
    QString stored;
    // Each flag column becomes '1' when non-zero, otherwise '0', in the query's column order.
    for (int i = 0; i < 4; ++i)
        stored += q.value(i).toInt() ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(stored, flags);
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
}

// --- county, officers ------------------------------------------------------------

void TestViewFI::countyOnStateChange_data() {
    // Columns: the county seeded, the state typed and the county expected afterwards.
    QTest::addColumn<QString>("county");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("after");
    // A county not listed for the new state is cleared, and so is any county when the state is
    // unknown. A county listed in both states, or an unchanged state, keeps it. Lower-case input
    // is upper-cased.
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
    QCOMPARE(County(w)->currentText(), county);
    Btn(w, "btnEditLocation")->click();
    TypeInto(Edit(w, "DBEdSTATE"), state, Edit(w, "DBEdZIP"));
    // STATE is stored upper-cased whatever case was typed.
    QCOMPARE(Fi().tblFI->FieldByName("STATE").AsString(), state.toUpper());
    QCOMPARE(Fi().tblFI->FieldByName("COUNTY").AsString(), after);
    QCOMPARE(County(w)->currentText(), after);
    // Entering the county drop-down lists the counties of the state typed.
    County(w)->setFocus(Qt::TabFocusReason);
    const QStringList listed = County(w)->ListedTexts();
    QCOMPARE(listed.contains(QStringLiteral("ALLEGHENY")), state.toUpper() == QLatin1String("PA"));
    QCOMPARE(listed.contains(QStringLiteral("ASHTABULA")), state.toUpper() == QLatin1String("OH"));
    Btn(w, "btnExit")->click();
    QVERIFY(!w->isVisible());
    // COALESCE lets a cleared county compare equal to the empty string whether it was stored as
    // NULL or empty.
    QCOMPARE(
        Scalar(false, "FI", "SELECT COALESCE(COUNTY, '') FROM FI WHERE FINO = :F", {{"F", no}}).toString(),
        after);
}

void TestViewFI::officerChoiceFillsAllFour_data() {
    QTest::addColumn<QString>("dropDown");
    // Runs once for the call-number list and once for the name list. Either choice must fill all
    // four officer fields.
    QTest::newRow("by call number") << "lkpOFFNO";
    QTest::newRow("by name") << "lkpOFFNAME";
}

void TestViewFI::officerChoiceFillsAllFour() {
    QFETCH(QString, dropDown);
    const QString no = Seed(false);
    TfrmViewFI* w = Open(false, no);
    Btn(w, "btnEditLocation")->click();
    auto* combo = w->findChild<TVhLookupComboBox*>(dropDown);
    QVERIFY(combo);
    // Focusing the list applies the officer filter.
    combo->setFocus(Qt::TabFocusReason);
    // Only employees who are not hidden and have a call number are offered.
    auto c = Ws(false).Connect("EMPMAST");
    // Builds the expected set from EMPMAST itself: an employee is offered when HIDE is not 1 and
    // CALLNO is not blank. Rows keeps call number, unit and personnel number by name.
    QSqlQuery q = c->Exec("SELECT NAME, CALLNO, HIDE, UNIT, PERNO FROM EMPMAST");
    QStringList offered, hidden;
    QMap<QString, QStringList> rows;
    while (q.next()) {
        const bool visible = q.value(2).toInt() != 1 && !q.value(1).toString().trimmed().isEmpty();
        (visible ? offered : hidden) << q.value(0).toString();
        rows.insert(q.value(0).toString(),
                    {q.value(1).toString().trimmed(), q.value(3).toString(), q.value(4).toString()});
    }
    // Both sets must be non-empty, otherwise the filter comparison would prove nothing.
    QVERIFY(!offered.isEmpty());
    QVERIFY(!hidden.isEmpty());
    QStringList names;
    // The name is read from column 1 of the call-number list and from column 0 of the name list.
    const int nameColumn = dropDown == QLatin1String("lkpOFFNO") ? 1 : 0;
    // Only items whose key is listed are counted, so hidden employees still in the model do not
    // count.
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
    QCOMPARE(Edit(w, "DBEdOFFPERNO")->text(), rows[name][2]);
    QCOMPARE(Lookup(w, "lkpOFFNAME")->currentText(), name);
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
    // The search frame's own employee list is not narrowed.
    QVERIFY(!FCtx->dtmMastCfg->qryEmpMast->Filtered());
}

// --- comments, new report, failed post, unavailable parts -------------------------

void TestViewFI::saveCommentsSoFar() {
    // Ctrl+F in comments mode posts FI_COM on its own and stays in comments mode. The FI row is
    // neither edited nor stamped, so the only log row is the FI_COM update.
    const QString no = Seed(false);
    SeedComment(false, no, QStringLiteral("First."));
    TfrmViewFI* w = Open(false, no);
    Btn(w, "btnEditComments")->click();
    Memo(w)->moveCursor(QTextCursor::End);
    QTest::keyClicks(Memo(w), " Second.");
    QTest::keyClick(Memo(w), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(Fi().tblFICom->State(), TVhDataSetState::Browse);
    QCOMPARE(Scalar(false, "FI", "SELECT COMMENTS FROM FI_COM WHERE FINO = :F", {{"F", no}}).toString(),
             QStringLiteral("First. Second."));
    // No edit stamp.
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Browse);
    QCOMPARE(LogRows(no), QStringList{LogRow("FI_COM", etUpdate)});
    QCOMPARE(w->EditMode(), TfrmViewFI::TEditMode::Comments);
}

void TestViewFI::failedPostKeepsWindowOpen() {
    const QString no = Seed(false);
    // SeedComment returns the comment row's key, which the DELETE below uses to remove it behind
    // the window.
    const QString key = SeedComment(false, no, QStringLiteral("Kept."));
    TfrmViewFI* w = Open(false, no);
    Btn(w, "btnEditComments")->click();
    Memo(w)->moveCursor(QTextCursor::End);
    QTest::keyClicks(Memo(w), " More.");
    // Another workstation removes the comment row meanwhile: the post fails.
    Exec(false, "FI", "DELETE FROM FI_COM WHERE UNIQUEKEY = :K", {{"K", key}});
    // The answers are consumed in order: OK dismisses the error, then No to the discard question
    // keeps the edits.
    FPrompts->Answer(mrOk); // the error
    FPrompts->Answer(mrNo); // keep the edits
    Btn(w, "btnExit")->click();
    // After a kept failure the window stays open, and the memo and dataset still hold the unposted
    // text in Edit.
    QVERIFY(w->isVisible());
    QCOMPARE(FPrompts->Records().size(), 2);
    QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtError);
    QVERIFY2(FPrompts->Records().first().text.contains(QLatin1String("another user may have deleted it")),
             qPrintable(FPrompts->Records().first().text));
    QCOMPARE(FPrompts->Records().last().type, TMsgDlgType::mtConfirmation);
    QVERIFY2(FPrompts->LastText().contains(QLatin1String("discard")), qPrintable(FPrompts->LastText()));
    QCOMPARE(Memo(w)->toPlainText(), QStringLiteral("Kept. More."));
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
    Btn(w, "btnExit")->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(Fi().tblFICom->State(), TVhDataSetState::Browse);
    QCOMPARE(FPrompts->Unanswered(), 0);
}

void TestViewFI::newReportPostedOnClosing() {
    // As the main window adds a report: FI and FI_COM rows appended, not posted.
    const QString no = NewNo();
    // The context is built here instead of through Open, because the window must find an appended,
    // unposted record as the main window would leave it.
    FCtx = std::make_unique<TFIContext>(Ws(false).ProgramPath());
    CreateDataModules(*FCtx);
    Fi().StartPendingEvents(kViewUser, kViewUserKey);
    Fi().OpenAllDetailDataSets(no);
    // The FI row is appended with its number, the Field Interview flag and a date. The FI_COM row
    // is appended with the number only. Neither is posted.
    Fi().tblFI->Append();
    Fi().tblFI->FieldByName("FINO").SetAsString(no);
    Fi().tblFI->FieldByName("INTER").SetAsBoolean(true);
    Fi().tblFI->FieldByName("DATE").SetAsDateTime(QDate(2024, 5, 14).startOfDay());
    Fi().tblFICom->Append();
    Fi().tblFICom->FieldByName("FINO").SetAsString(no);
    // The window is created after the rows are appended and must pick up the appended record's
    // number.
    FWindow = std::make_unique<TfrmViewFI>(*FCtx, TFIViewUser{kViewUser, kViewUserKey, QStringLiteral("FA")});
    TfrmViewFI* w = FWindow.get();
    w->show();
    w->activateWindow();
    // Waits until the window is active, so the later clicks and focus changes reach it.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(w->FiNo(), no);
    QCOMPARE(Edit(w, "DBEdFINO")->text(), no);
    QVERIFY(Btn(w, "btnEditHeader")->isEnabled());
    Btn(w, "btnEditLocation")->click();
    // Street is typed in lower case and stored upper-cased.
    TypeInto(Edit(w, "DBEdSTREET"), QStringLiteral("elm st"), Edit(w, "DBEdCITY"));
    Btn(w, "btnEditComments")->click();
    QTest::keyClicks(Memo(w), "New report.");
    // Both rows stay in Insert through the edits and are posted only when the window closes.
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Insert);
    QCOMPARE(Fi().tblFICom->State(), TVhDataSetState::Insert);
    Btn(w, "btnExit")->click();
    QVERIFY(!w->isVisible());
    // The new FI row gets the same edit stamp time as an edited one, and both tables log an add,
    // not an update.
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
    Btn(w, "btnEditLocation")->click();
    TypeInto(Edit(w, "DBEdCITY"), QStringLiteral("warren"), Edit(w, "DBEdSTREET"));
    QTest::keyClick(Edit(w, "DBEdSTREET"), Qt::Key_Return);
    QCOMPARE(FPrompts->Texts(), QStringList{GeoValidationUnavailableMessage()});
    QCOMPARE(QApplication::focusWidget(), Edit(w, "DBEdHOUSENU"));
    QCOMPARE(Fi().tblFI->FieldByName("STREET").AsString(), QStringLiteral("MAIN ST"));
    // Print: the pending edit is posted first, then the print says it is not available.
    FPrompts->Clear();
    QTest::keyClick(Btn(w, "btnExit"), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(FPrompts->Texts(), QStringList{RecordPrintUnavailableMessage()});
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Browse);
    QCOMPARE(Scalar(false, "FI", "SELECT CITY FROM FI WHERE FINO = :F", {{"F", no}}).toString(),
             QStringLiteral("WARREN"));
    QCOMPARE(LogRows(no), QStringList{LogRow("FI", etUpdate)});
    // No custom reports are offered.
    QVERIFY(!Menu(w, "mnuCustomReports")->isEnabled());
}

void TestViewFI::enterInStreetValidatesTheAddress_data() {
    QTest::addColumn<bool>("accepted");
    QTest::newRow("accepted: written back, on to Apt./Lot") << true;
    QTest::newRow("declined: nothing written, back to Street No.") << false;
}

void TestViewFI::enterInStreetValidatesTheAddress() {
    QFETCH(bool, accepted);
    // The scripted validator lives for the whole test, and its destructor restores the previous
    // one at the end.
    TScriptedGeoValidation geo(accepted);
    const QString no = Seed(false);
    TfrmViewFI* w = Open(false, no);
    Btn(w, "btnEditLocation")->click();
    TypeInto(Edit(w, "DBEdCITY"), QStringLiteral("warren"), Edit(w, "DBEdSTREET"));
    QTest::keyClick(Edit(w, "DBEdSTREET"), Qt::Key_Return);
    // The entries as typed, padded to their widths.
    QCOMPARE(geo.Seen.HouseNumber, QStringLiteral("     412"));
    QCOMPARE(geo.Seen.Street, QStringLiteral("MAIN ST").leftJustified(30));
    QCOMPARE(geo.Seen.City, QStringLiteral("WARREN").leftJustified(18));
    // Accepted addresses move focus on to the unit entry. Declined ones send it back to the house
    // number.
    QCOMPARE(QApplication::focusWidget(), Edit(w, accepted ? "DBEdHOUSESU" : "DBEdHOUSENU"));
    QCOMPARE(Edit(w, "DBEdSTREET")->text(), accepted ? QStringLiteral("ELM ST") : QStringLiteral("MAIN ST"));
    // The 8-wide house number from the validator is shown in its 6-wide stored form.
    QCOMPARE(Edit(w, "DBEdHOUSENU")->text(), accepted ? QStringLiteral("   100") : QStringLiteral("   412"));
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
    Btn(w, "btnExit")->click();
    QVERIFY(!w->isVisible());
    auto fi = Ws(false).Connect("FI"); // lives as long as the query
    QSqlQuery q =
        fi->Exec("SELECT HOUSENU, QUAD, STREET, CITY, ZIP, ZONE, DISTGRID, GEOSUB3 FROM FI WHERE FINO = :F",
                 {{"F", no}});
    QVERIFY(q.next());
    QStringList stored;
    for (int i = 0; i < 8; ++i)
        stored << q.value(i).toString();
    // Accepted: the validator's values are stored trimmed, with the direction in QUAD and the area
    // codes as given. Declined: only the typed city changed, and the unset columns read empty.
    QCOMPARE(stored, accepted
                         ? (QStringList{"   100", "N", "ELM ST", "WARREN", "44483", "  12", "  3A", "   7"})
                         : (QStringList{"   412", "", "MAIN ST", "WARREN", "", "", "", ""}));
    // One FI update either way, because the city was typed in both rows.
    QCOMPARE(LogRows(no), QStringList{LogRow("FI", etUpdate)});
}

QTEST_MAIN(TestViewFI)
#include "tst_viewfi.moc"
