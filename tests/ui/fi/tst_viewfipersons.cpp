// The person commands of the FI record window on an office demo workspace:
// Add, Edit and Delete Person with their log rows and MNINOLINK, a person
// added to a new report (saved whole with it, or not at all), a person
// deleted elsewhere, a record locked by another session, Link to MNI and
// View Person (F2).  The rules themselves are tested without the window in
// tests/logic/fi (tst_fipersoncommands).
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

// Qt Test slots that drive the FI record window's person commands through the fixture it inherits,
// and check what ends up in the datasets, the database and the log. Each test seeds a report and
// persons with Seed and SeedPerson and opens the window with Open. It then scripts the outside
// world before acting: FLink answers for the MNI picker and link call, FDialogAction for the
// person window, and queued FPrompts answers. Only then does it click a button, trigger an action
// or press a key. Results are read back as dataset states through Fi(), stored rows through Scalar
// and log rows through LogRows. In the add, edit, delete and lock tests the log is checked after
// btnExit closes the window, because the header edit is posted then.
class TestViewFIPersons : public TViewFIFixture {
    Q_OBJECT
private slots:
    // Each slot ending in _data builds a row table, and QtTest runs the slot of the same name once
    // per row; QFETCH reads that row's columns.
    void addPerson_data();
    void addPerson();
    void addPersonWithoutTheLibraryChangesNothing();
    void personOfANewReportIsSavedWithIt();
    void editPerson_data();
    void editPerson();
    void noPersonToEditOrDelete();
    void deletePerson_data();
    void deletePerson();
    void personDeletedElsewhere();

    // Every lock row takes a lock from a second connection and expects the action to be refused
    // with one prompt and no change.
    void lockedByAnotherSession_data();
    void lockedByAnotherSession();

    void linkToMNI();
    void viewPerson_data();
    void viewPerson();
};

// --- add, edit, delete -----------------------------------------------------------

void TestViewFIPersons::addPerson_data() {
    // picked says whether the MNI picker returns a number, dialogResult is what the person window
    // returns, and added says whether a second FI_PER row is expected; the cancelled-picker row
    // uses mrNone because no person window opens.
    QTest::addColumn<bool>("picked");
    QTest::addColumn<int>("dialogResult");
    QTest::addColumn<bool>("added");
    QTest::newRow("picker cancelled") << false << int(mrNone) << false;
    QTest::newRow("person window cancelled") << true << int(mrCancel) << false;
    QTest::newRow("person window OK") << true << int(mrOk) << true;
}

void TestViewFIPersons::addPerson() {
    QFETCH(bool, picked);
    QFETCH(int, dialogResult);
    QFETCH(bool, added);
    // The lowest linked MNI number that has a last name, so the copied LNAME can be compared and
    // the choice is the same on every run.
    const QString mniNo =
        Scalar(false, "MNI",
               "SELECT MIN(KELDID) FROM MNI WHERE LNAME IS NOT NULL AND KELDID NOT LIKE 'NOLINK%'")
            .toString();
    QVERIFY(!mniNo.isEmpty());
    const QString no = Seed(false);
    // One person already on the report, so the expected counts start at 1 and become 2 after an
    // add.
    SeedPerson(false, no, QStringLiteral("MN000001"), QStringLiteral("AARON"));
    TfrmViewFI* w = Open(false, no);
    FLink.PickAnswer = picked ? mniNo : QString();
    QString status;
    // Runs while the person window would be open: it records the new row's KELDID and state, e.g.
    // mniNo + "/Insert", showing the row was appended and filled from the picked number before the
    // window appears.
    FDialogAction = [&](TFIContext& ctx) {
        TVhCustomDataSet& p = *ctx.dtmFI->tblFiPer;
        status = p.FieldByName("KELDID").AsString() + QLatin1Char('/') + DataSetStateName(p.State());
        return TModalResult(dialogResult);
    };
    Btn(w, "btnAddPerson")->click();
    // The picker is called exactly once with a blank key, whether or not it returns a number.
    QCOMPARE(FLink.Calls, QStringList{QStringLiteral("MasterNameIndexLinked(,RECORDS1,Field Interview)")});
    QCOMPARE(FDialogs, picked ? 1 : 0);
    if (picked)
        QCOMPARE(status, mniNo + QStringLiteral("/Insert"));
    // Whatever the outcome, the window is back in MNI mode with the persons panel highlighted, the
    // person table browsing and focus on the grid.
    QCOMPARE(w->EditMode(), TfrmViewFI::TEditMode::MNI);
    QCOMPARE(Panel(w, "pnlPersons")->palette().color(QPalette::Window), TfrmViewFI::ActiveSectionColor());
    QCOMPARE(Fi().tblFiPer->State(), TVhDataSetState::Browse);
    QCOMPARE(Fi().tblFiPer->RecordCount(), added ? 2 : 1);
    QCOMPARE(QApplication::focusWidget(), Grid(w));
    if (added) {
        // The new person is the current row, copied from the MNI record.
        QCOMPARE(Fi().tblFiPer->FieldByName("KELDID").AsString(), mniNo);
        QCOMPARE(Fi().tblFiPer->FieldByName("LNAME").AsString(),
                 Scalar(false, "MNI", "SELECT LNAME FROM MNI WHERE KELDID = :K", {{"K", mniNo}}).toString());
        QCOMPARE(Fi().tblFiPer->FieldByName("FINO").AsString(), no);
    }
    // The header was put into edit: it is posted (and logged) when the window closes.
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Edit);
    Btn(w, "btnExit")->click();
    QVERIFY(!w->isVisible());
    // The header update is logged in every row, even when nobody was added, because Add Person
    // already put the header into edit.
    QStringList want{LogRow("FI", etUpdate)};
    if (added)
        want << LogRow("FI_PER", etAdd, mniNo);
    want.sort();
    QCOMPARE(LogRows(no), want);
    QCOMPARE(Scalar(false, "FI", "SELECT COUNT(*) FROM FI_PER WHERE FINO = :F", {{"F", no}}).toInt(),
             added ? 2 : 1);
    // The header is posted on close, and REPTAKERTE is expected to read 10:20 in every row.
    QCOMPARE(Scalar(false, "FI", "SELECT REPTAKERTE FROM FI WHERE FINO = :F", {{"F", no}}).toString(),
             QStringLiteral("10:20"));
    // No prompt may appear; on failure the message lists any prompt texts that did appear.
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
}

void TestViewFIPersons::addPersonWithoutTheLibraryChangesNothing() {
    // With no MNI link, Add Person only shows kMniUnavailable: the header stays in Browse and no
    // person window opens.
    SetMniLink(nullptr);
    const QString no = Seed(false);
    // An unlinked key, so Link to MNI is enabled and can be tried.
    SeedPerson(false, no, QStringLiteral("NOLINK000007"));
    TfrmViewFI* w = Open(false, no);
    Btn(w, "btnAddPerson")->click();
    QCOMPARE(FPrompts->Texts(), QStringList{kMniUnavailable});
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Browse);
    QCOMPARE(FDialogs, 0);
    // Link to MNI and View Person (F2) say the same and change nothing.
    FPrompts->Clear();
    QVERIFY(Act(w, "miLinkToMNI")->isEnabled());
    Act(w, "miLinkToMNI")->trigger();
    QCOMPARE(FPrompts->Texts(), QStringList{kMniUnavailable});
    QCOMPARE(Fi().tblFiPer->FieldByName("KELDID").AsString(), QStringLiteral("NOLINK000007"));
    Btn(w, "btnExit")->click();
    QVERIFY(!w->isVisible());
    // Nothing is logged because the header never entered edit.
    QCOMPARE(LogRows(no), QStringList());
}

void TestViewFIPersons::personOfANewReportIsSavedWithIt() {
    const QString mniNo =
        Scalar(false, "MNI",
               "SELECT MIN(KELDID) FROM MNI WHERE LNAME IS NOT NULL AND KELDID NOT LIKE 'NOLINK%'")
            .toString();
    QVERIFY(!mniNo.isEmpty());
    // As the main window adds a report: FI and FI_COM rows appended, not posted.
    const QString no = NewNo();
    // The context is built as the main window would build it: data modules, pending events, and
    // detail datasets opened for the not-yet-stored number.
    FCtx = std::make_unique<TFIContext>(Ws(false).ProgramPath());
    CreateDataModules(*FCtx);
    Fi().StartPendingEvents(kViewUser, kViewUserKey);
    Fi().OpenAllDetailDataSets(no);
    Fi().tblFI->Append();
    Fi().tblFI->FieldByName("FINO").SetAsString(no);
    Fi().tblFI->FieldByName("INTER").SetAsBoolean(true);
    Fi().tblFICom->Append();
    Fi().tblFICom->FieldByName("FINO").SetAsString(no);
    // The window is built on that context with access "FA" and shown.
    FWindow = std::make_unique<TfrmViewFI>(*FCtx, TFIViewUser{kViewUser, kViewUserKey, QStringLiteral("FA")});
    TfrmViewFI* w = FWindow.get();
    w->show();
    w->activateWindow();
    // Waits for activation so that the typed keys reach the comments memo.
    QVERIFY(QTest::qWaitForWindowActive(w));
    Btn(w, "btnEditComments")->click();
    QTest::keyClicks(Memo(w), "New report.");
    FLink.PickAnswer = mniNo;
    FDialogAction = [](TFIContext&) { return mrOk; };
    // Counts the rows of the named table in the FI database that carry this report number.
    auto stored = [this, &no](const char* table) {
        return Scalar(false, "FI",
                      QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FINO = :F").arg(QLatin1String(table)),
                      {{"F", no}})
            .toInt();
    };

    // Another workstation has taken the number meanwhile: the person cannot
    // be stored, and neither can the comment or the report.
    Seed(false, {{QStringLiteral("FINO"), no}});
    FPrompts->Answer(mrOk);
    Btn(w, "btnAddPerson")->click();
    // After the failure nothing is stored or logged, but the appended FI and FI_COM rows stay in
    // Insert, the typed comment is kept and the person table is empty.
    QCOMPARE(FPrompts->Records().size(), 1);
    QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtError);
    QCOMPARE(stored("FI_PER"), 0);
    QCOMPARE(stored("FI_COM"), 0);
    QCOMPARE(LogRows(no), QStringList());
    // The new report and its comment are still there to be saved.
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Insert);
    QCOMPARE(Fi().tblFICom->State(), TVhDataSetState::Insert);
    QCOMPARE(Fi().tblFICom->FieldByName("COMMENTS").AsString(), QStringLiteral("New report."));
    QCOMPARE(Memo(w)->toPlainText(), QStringLiteral("New report."));
    QVERIFY(Fi().tblFiPer->IsEmpty());

    // The number free again: the person goes in with the report and its comment.
    Exec(false, "FI", "DELETE FROM FI WHERE FINO = :F", {{"F", no}});
    Btn(w, "btnAddPerson")->click();
    QCOMPARE(FPrompts->Records().size(), 1);
    QCOMPARE(stored("FI"), 1);
    QCOMPARE(stored("FI_PER"), 1);
    QCOMPARE(Scalar(false, "FI", "SELECT COMMENTS FROM FI_COM WHERE FINO = :F", {{"F", no}}).toString(),
             QStringLiteral("New report."));
    QCOMPARE(LogRows(no),
             (QStringList{LogRow("FI", etAdd), LogRow("FI_COM", etAdd), LogRow("FI_PER", etAdd, mniNo)}));
    // The stamp after the person is saved when the window closes.
    Btn(w, "btnExit")->click();
    QVERIFY(!w->isVisible());
    // Closing adds the header's FI update on top of the three adds.
    QCOMPARE(LogRows(no), (QStringList{LogRow("FI", etAdd), LogRow("FI", etUpdate), LogRow("FI_COM", etAdd),
                                       LogRow("FI_PER", etAdd, mniNo)}));
    // The OK queued before the first click was used up.
    QCOMPARE(FPrompts->Unanswered(), 0);
}

void TestViewFIPersons::editPerson_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("dialogResult");
    QTest::newRow("button, OK") << "button" << int(mrOk);
    QTest::newRow("button, Cancel") << "button" << int(mrCancel);
    QTest::newRow("double click, OK") << "double click" << int(mrOk);
    QTest::newRow("Enter in the grid, OK") << "Enter" << int(mrOk);
    QTest::newRow("Status column") << "Status column" << int(mrOk);
}

void TestViewFIPersons::editPerson() {
    QFETCH(QString, path);
    QFETCH(int, dialogResult);
    // Any included choice of group 53 serves as the STATUS value to write; MIN keeps it the same
    // on every run.
    const QVariant choice =
        Scalar(false, "CFG", "SELECT MIN(ChoiceID) FROM CfgChoices WHERE GroupID = 53 AND Include = 1");
    QVERIFY(!choice.isNull());
    const QString no = Seed(false);
    SeedPerson(false, no, QStringLiteral("MN000001"), QStringLiteral("AARON"));
    SeedPerson(false, no, QStringLiteral("MN000002"), QStringLiteral("BAKER"));
    TfrmViewFI* w = Open(false, no);
    QTableView* grid = Grid(w);
    // Locate makes the second person current; the grid row follows, and RecNo is 1-based, so RecNo
    // 2 is grid row 1.
    Fi().tblFiPer->Locate("KELDID", QStringLiteral("MN000002"));
    QCOMPARE(grid->currentIndex().row(), Fi().tblFiPer->RecNo() - 1);
    // The dialog writes STATUS before returning, so the Cancel row shows whether that write is
    // discarded.
    FDialogAction = [&](TFIContext& ctx) {
        ctx.dtmFI->tblFiPer->FieldByName("STATUS").SetValue(choice);
        return TModalResult(dialogResult);
    };
    // A column-1 cell of the current row is used for clicks; column 0 is the Status column used by
    // the last row.
    const QModelIndex cell = grid->model()->index(grid->currentIndex().row(), 1);
    if (path == QLatin1String("button")) {
        Btn(w, "btnEditPerson")->click();
    } else if (path == QLatin1String("double click")) {
        // A single click first selects the cell that the double click then opens.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    } else if (path == QLatin1String("Enter")) {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
    } else {
        // The grid's Status column, in MNI mode.
        QVERIFY(!(grid->model()->flags(grid->model()->index(cell.row(), 0)) & Qt::ItemIsEditable));
        // MNI mode: Add Person with the MNI picker given up adds nobody.
        Btn(w, "btnAddPerson")->click();
        QCOMPARE(w->EditMode(), TfrmViewFI::TEditMode::MNI);
        // In the Status column path the choice goes in through the model directly, which is why no
        // person window is counted below.
        QVERIFY(grid->model()->setData(grid->model()->index(cell.row(), 0), choice, Qt::EditRole));
    }
    const bool ok = dialogResult == mrOk;
    QCOMPARE(FDialogs, path == QLatin1String("Status column") ? 0 : 1);
    QCOMPARE(w->EditMode(), TfrmViewFI::TEditMode::MNI);
    QCOMPARE(Fi().tblFiPer->State(), TVhDataSetState::Browse);
    QCOMPARE(Fi().tblFiPer->FieldByName("KELDID").AsString(), QStringLiteral("MN000002"));
    const QVariant stored =
        Scalar(false, "FI", "SELECT STATUS FROM FI_PER WHERE KELDID = 'MN000002' AND FINO = :F", {{"F", no}});
    // A NULL STATUS maps to -1, so the Cancel row expects the seeded person's STATUS to stay NULL.
    QCOMPARE(stored.isNull() ? -1 : stored.toInt(), ok ? choice.toInt() : -1);
    if (ok)
        QVERIFY(!grid->model()->index(grid->currentIndex().row(), 0).data().toString().isEmpty());
    Btn(w, "btnExit")->click();
    QVERIFY(!w->isVisible());
    // A person edit is logged like the other edits; the header took the stamp.
    QStringList want;
    // A cancelled edit logs nothing, not even a header update.
    if (ok)
        want << LogRow("FI", etUpdate) << LogRow("FI_PER", etUpdate, QStringLiteral("MN000002"));
    want.sort();
    QCOMPARE(LogRows(no), want);
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
}

// With no persons on the report, Edit and Delete each show an information prompt instead of
// opening a window; the texts are compared exactly as shown.
void TestViewFIPersons::noPersonToEditOrDelete() {
    const QString no = Seed(false);
    TfrmViewFI* w = Open(false, no);
    Btn(w, "btnEditPerson")->click();
    QCOMPARE(FPrompts->Texts(), QStringList{QStringLiteral("There is no person to edit.")});
    QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtInformation);
    FPrompts->Clear();
    Btn(w, "btnDeletePerson")->click();
    QCOMPARE(FPrompts->Texts(), QStringList{QStringLiteral("There is no person to Delete.")});
    QCOMPARE(FDialogs, 0);
}

// Example rows: deleting NOLINK000003 leaves only the linked MN000004, so MNINOLINK becomes 0;
// deleting MN000004 leaves the unlinked one, so it stays 1; a No at either question keeps both
// persons and 1.
void TestViewFIPersons::deletePerson_data() {
    QTest::addColumn<QString>("keldid");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("noLinkAfter");
    QTest::newRow("last unlinked person, Yes Yes") << "NOLINK000003" << QList<int>{mrYes, mrYes} << true << 0;
    QTest::newRow("linked person, Yes Yes") << "MN000004" << QList<int>{mrYes, mrYes} << true << 1;
    QTest::newRow("first question No") << "NOLINK000003" << QList<int>{mrNo} << false << 1;
    QTest::newRow("second question No") << "NOLINK000003" << QList<int>{mrYes, mrNo} << false << 1;
}

void TestViewFIPersons::deletePerson() {
    QFETCH(QString, keldid);
    QFETCH(QList<int>, answers);
    QFETCH(bool, deleted);
    QFETCH(int, noLinkAfter);
    const QString no = Seed(false);
    SeedPerson(false, no, QStringLiteral("NOLINK000003"), QStringLiteral("AARON"));
    SeedPerson(false, no, QStringLiteral("MN000004"), QStringLiteral("BAKER"));
    TfrmViewFI* w = Open(false, no);
    QVERIFY(Fi().tblFiPer->Locate("KELDID", keldid));
    // The answers are queued before the click; a No to the first question ends the command, so
    // only one question is expected.
    for (int a : answers)
        FPrompts->Answer(TModalResult(a));
    Btn(w, "btnDeletePerson")->click();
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
    // Link to MNI is enabled exactly when the person now current, the one left after a delete, is
    // unlinked according to FIPersonNotLinked.
    QCOMPARE(Act(w, "miLinkToMNI")->isEnabled(),
             FIPersonNotLinked(Fi().tblFiPer->FieldByName("KELDID").AsString()));
    Btn(w, "btnExit")->click();
    QVERIFY(!w->isVisible());
    // Delete Person put the header into edit: it is posted with the
    // recomputed MNINOLINK after a delete, or when the window closes.
    QStringList want{LogRow("FI", etUpdate)};
    if (deleted)
        want << LogRow("FI_PER", etDelete, QString(), keldid);
    want.sort();
    QCOMPARE(LogRows(no), want);
}

void TestViewFIPersons::personDeletedElsewhere() {
    const QString no = Seed(false);
    SeedPerson(false, no, QStringLiteral("MN000005"), QStringLiteral("AARON"));
    // SeedPerson returns the row's UNIQUEKEY, which is used to delete that row behind the window's
    // back.
    const QString gone = SeedPerson(false, no, QStringLiteral("MN000006"), QStringLiteral("BAKER"));
    TfrmViewFI* w = Open(false, no);
    QVERIFY(Fi().tblFiPer->Locate("KELDID", QStringLiteral("MN000006")));
    Exec(false, "FI", "DELETE FROM FI_PER WHERE UNIQUEKEY = :K", {{"K", gone}});
    // Delete Person reports the missing record without asking any question, then drops it from
    // both the table and the grid, leaving MN000005 current.
    Btn(w, "btnDeletePerson")->click();
    QCOMPARE(FPrompts->Texts(), QStringList{QStringLiteral("The record is not longer available")});
    QCOMPARE(Fi().tblFiPer->RecordCount(), 1);
    QCOMPARE(Grid(w)->model()->rowCount(), 1);
    QCOMPARE(Fi().tblFiPer->FieldByName("KELDID").AsString(), QStringLiteral("MN000005"));
}

// --- locks -----------------------------------------------------------------------

void TestViewFIPersons::lockedByAnotherSession_data() {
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

void TestViewFIPersons::lockedByAnotherSession() {
    QFETCH(QString, table);
    QFETCH(QString, action);
    const QString no = Seed(false);
    // The header's key, read from the database, so the lock can target the report row.
    const QString reportKey =
        Scalar(false, "FI", "SELECT UNIQUEKEY FROM FI WHERE FINO = :F", {{"F", no}}).toString();
    const QString personKey = SeedPerson(false, no, QStringLiteral("MN000008"));
    const QString commentKey = SeedComment(false, no, QStringLiteral("Before."));
    TfrmViewFI* w = Open(false, no);
    FLink.PickAnswer = QString();
    // A second connection stands for the other session; through the backend's lock provider it
    // locks the row of the table named in the test row.
    auto other = Ws(false).Connect(QStringLiteral("FI"));
    IVhLockProvider& locks = VhLockProvider(other->Backend());
    const QString lock = locks.Take(*other, QStringLiteral("FI"), table,
                                    table == QLatin1String("FI")       ? reportKey
                                    : table == QLatin1String("FI_PER") ? personKey
                                                                       : commentKey);
    if (action == QLatin1String("type location")) {
        Btn(w, "btnEditLocation")->click();
        TypeInto(Edit(w, "DBEdCITY"), QStringLiteral("X"), Edit(w, "DBEdZIP"));
        // The city is still the seeded BROOKFIELD, so the typed X was refused.
        QCOMPARE(Edit(w, "DBEdCITY")->text(), QStringLiteral("BROOKFIELD"));
    } else if (action == QLatin1String("report type")) {
        Btn(w, "btnEditHeader")->click();
        Combo(w, "cboReportType")->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand; the window
        // puts the combo back to index 0 and keeps the label.
        emit Combo(w, "cboReportType")->activated(1);
        QCOMPARE(Label(w, "lblReportType")->text(), QStringLiteral("Field Interview Report"));
        QCOMPARE(Combo(w, "cboReportType")->currentIndex(), 0);
    } else if (action == QLatin1String("add person")) {
        Btn(w, "btnAddPerson")->click();
        QVERIFY(FLink.Calls.isEmpty());
    } else if (action == QLatin1String("delete person")) {
        Btn(w, "btnDeletePerson")->click();
        QCOMPARE(Fi().tblFiPer->RecordCount(), 1);
    } else if (action == QLatin1String("edit person")) {
        Btn(w, "btnEditPerson")->click();
        QCOMPARE(FDialogs, 0);
    } else {
        Btn(w, "btnEditComments")->click();
        Memo(w)->moveCursor(QTextCursor::End);
        QTest::keyClicks(Memo(w), "x");
        QCOMPARE(Memo(w)->toPlainText(), QStringLiteral("Before."));
    }
    // Exactly one prompt appears: the lock refusal text followed by the reason.
    QCOMPARE(FPrompts->Records().size(), 1);
    QVERIFY2(FPrompts->LastText().startsWith(VhLockRefusedMessage()), qPrintable(FPrompts->LastText()));
    QVERIFY(FPrompts->LastText().contains(QLatin1String("The record is already being edited.")));
    // All three tables must be back in Browse, whichever one was locked.
    for (TVhCustomDataSet* ds :
         std::initializer_list<TVhCustomDataSet*>{Fi().tblFI, Fi().tblFiPer, Fi().tblFICom})
        QCOMPARE(ds->State(), TVhDataSetState::Browse);
    // The lock is released before closing so that the exit is not refused; nothing is logged and
    // the city is unchanged.
    locks.Release(*other, lock);
    FPrompts->Clear();
    Btn(w, "btnExit")->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(LogRows(no), QStringList());
    QCOMPARE(Scalar(false, "FI", "SELECT CITY FROM FI WHERE FINO = :F", {{"F", no}}).toString(),
             QStringLiteral("BROOKFIELD"));
}

// --- link, view ------------------------------------------------------------------

void TestViewFIPersons::linkToMNI() {
    // Any linked MNI number serves as the number the link call returns.
    const QString mniNo =
        Scalar(false, "MNI", "SELECT MIN(KELDID) FROM MNI WHERE KELDID NOT LIKE 'NOLINK%'").toString();
    const QString no = Seed(false);
    SeedPerson(false, no, QStringLiteral("MN000009"), QStringLiteral("AARON"));
    SeedPerson(false, no, QStringLiteral("NOLINK000010"), QStringLiteral("BAKER"));
    TfrmViewFI* w = Open(false, no);
    QVERIFY(Fi().tblFiPer->Locate("KELDID", QStringLiteral("MN000009")));
    // Link to MNI is disabled on the linked person and enabled on the unlinked one.
    QVERIFY(!Act(w, "miLinkToMNI")->isEnabled());
    QVERIFY(Fi().tblFiPer->Locate("KELDID", QStringLiteral("NOLINK000010")));
    QVERIFY(Act(w, "miLinkToMNI")->isEnabled());
    FLink.LinkAnswer = mniNo;
    Act(w, "miLinkToMNI")->trigger();
    // The link call receives the unlinked person's key and last name; afterwards the row carries
    // the returned number, the action is disabled and MNINOLINK drops to 0 because no unlinked
    // person remains.
    QCOMPARE(FLink.Calls, QStringList{QStringLiteral("LinkMNIFromRecord(RECORDS1,Field Interview,Information "
                                                     "provided from Field Interview)")});
    QCOMPARE(FLink.LinkedPerson.KELDID, QStringLiteral("NOLINK000010"));
    QCOMPARE(FLink.LinkedPerson.LName, QStringLiteral("BAKER"));
    QCOMPARE(Fi().tblFiPer->FieldByName("KELDID").AsString(), mniNo);
    QVERIFY(!Act(w, "miLinkToMNI")->isEnabled());
    QCOMPARE(Scalar(false, "FI", "SELECT MNINOLINK FROM FI WHERE FINO = :F", {{"F", no}}).toInt(), 0);
    // Only the link-note row is compared; other log rows are ignored.
    QCOMPARE(LogRows(no).filter(QStringLiteral("Person linked to MNI record")),
             QStringList{LogRow("FI_PER", etUpdate, mniNo, QString(),
                                QStringLiteral("Person linked to MNI record"))});
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
}

void TestViewFIPersons::viewPerson_data() {
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("keldid");
    QTest::newRow("linked person, full access") << "FA"
                                                << "MN000011";
    QTest::newRow("linked person, limited access") << "LA"
                                                   << "MN000011";
    QTest::newRow("unlinked person") << "FA"
                                     << "NOLINK000012";
    // The last row uses a lower-case key to show that matching is case-insensitive.
    QTest::newRow("lower-case nolink is not linked either") << "LA"
                                                            << "nolink000013";
}

void TestViewFIPersons::viewPerson() {
    QFETCH(QString, access);
    QFETCH(QString, keldid);
    const QString no = Seed(false);
    SeedPerson(false, no, keldid);
    TfrmViewFI* w = Open(false, no, access);
    // Example: "nolink000013" upper-cases to NOLINK000013, which contains NOLINK, so it is treated
    // as unlinked.
    const bool linked = !keldid.toUpper().contains(QLatin1String("NOLINK"));
    // F2 anywhere: the key goes to whatever has the focus.
    QWidget* focus = QApplication::focusWidget();
    // If nothing has focus the key goes to the window itself.
    QTest::keyClick(focus ? focus : w, Qt::Key_F2);
    QCOMPARE(
        FLink.Calls,
        linked ? QStringList{QStringLiteral("MasterNameIndexLinked(%1,RECORDS1,Field Interview)").arg(keldid)}
               : QStringList());
    QCOMPARE(FPrompts->Texts(),
             linked ? QStringList() : QStringList{QStringLiteral("Person is not linked to the MNI.")});
    QCOMPARE(FDialogs, 0);
    QCOMPARE(w->EditMode(), TfrmViewFI::TEditMode::MNI);
    // The view is logged with the note "MNI record viewed" in every row, linked or not, and the
    // header stays in Browse.
    QCOMPARE(LogRows(no), QStringList{LogRow("FI_PER", etView, keldid, QString(), "MNI record viewed")});
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Browse);
}

QTEST_MAIN(TestViewFIPersons)
#include "tst_viewfipersons.moc"
