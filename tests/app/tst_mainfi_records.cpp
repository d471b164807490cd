// The main FI list window's record commands on office and mobile demo
// workspaces: Add with numbers from the server and from the workstation,
// Delete (persons, locks held elsewhere, reports deleted elsewhere) and View
// with its log row, with a recorded record window and with the program's own.
#include "tsMainFIFixture.h"

#include "admin/adDemoAccess.h"
#include "core/utErrors.h"
#include "core/utUniqueKey.h"
#include "db/VhBackend.h"
#include "db/VhLocalRoutines.h"
#include "db/VhMSAccess.h"
#include "db/VhRecordLock.h"
#include "logic/fi/dmFI.h"
#include "ui/fi/fmViewFI.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>
#include <QtTest>

// Same slot layout as the other test class: the Qt Test hooks forward to one shared fixture.
class TestMainFIRecords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fx.InitTestCase(); }
    void cleanupTestCase() { fx.CleanupTestCase(); }
    void init() { fx.Init(); }
    void cleanup() { fx.Cleanup(); }

    void addOffice();
    void addRefusedOrFailing();
    void addMobileNumbersAreUnique();
    void deleteReport();
    void deleteRefusedWithPersons();
    void deleteWhileLockedElsewhere();
    void deletedElsewhere_data();
    void deletedElsewhere();
    void viewOpensTheRecordWindow_data();
    void viewOpensTheRecordWindow();
    void viewWithTheProgramsRecordWindow();

private:
    TMainFIFixture fx;
};

// Two Adds on the office workspace check the prompt, the record window call, the server-issued
// numbers and the rows written.
void TestMainFIRecords::addOffice() {
    TfrmMainFI* w = fx.Open(false);
    QVERIFY(fx.Act("actNew")->isEnabled());
    const QString user = AccountUser();
    QStringList numbers;
    for (int i = 0; i < 2; ++i) {
        fx.Prompts().Clear();
        // The answer is queued before the trigger because the question is asked during the call.
        fx.Prompts().Answer(mrYes);
        fx.Act("actNew")->trigger();
        QCOMPARE(fx.Prompts().Texts(), QStringList{QStringLiteral("Add a New FI Record?")});
        QCOMPARE(fx.Prompts().Records().at(0).type, TMsgDlgType::mtWarning);
        // The record window ran on the new report, then the list shows it.
        QCOMPARE(fx.RecordWindowCalls().size(), i + 1);
        const TMainFIFixture::TRecordWindowCall& call = fx.RecordWindowCalls().last();
        QCOMPARE(int(call.mode), int(TFIViewMode::Add));
        // heldFINo equal to fiNo and heldInsert true show that the detail data sets were on the
        // new report, in insert state, while the window ran.
        QCOMPARE(call.heldFINo, call.fiNo);
        QVERIFY(call.heldInsert);
        QCOMPARE(call.user.UserName, user);
        // The window runs as the demo account: its user name, its person number as the key, and FA
        // access.
        QCOMPARE(call.user.UserKey, QString::fromLatin1(DemoAccountPerNo));
        QCOMPARE(call.user.Access, QStringLiteral("FA"));
        // After the window returns, the list's current report is the one just added.
        numbers << w->CurrentFINo();
        QCOMPARE(numbers.last(), call.fiNo);
    }
    // Numbers from the server: the agency's FIR sequence, one apart.
    static const QRegularExpression format(QStringLiteral("^DPD24FIR(\\d{6})$"));
    const QRegularExpressionMatch first = format.match(numbers.at(0));
    const QRegularExpressionMatch second = format.match(numbers.at(1));
    QVERIFY2(first.hasMatch() && second.hasMatch(), qPrintable(numbers.join(' ')));
    QCOMPARE(second.captured(1).toInt(), first.captured(1).toInt() + 1);

    // The report, its comment row and their log rows.
    auto fi = fx.Ws(false).Connect(QStringLiteral("FI"));
    // An office Add fills TIME and REPTAKERT with the same time 10:20, sets INTER to 1 and the
    // report taker to the account user, leaves OFFNO, OFFPERNO and MOBILEFINO null, and gives a
    // 22-character UNIQUEKEY.
    QSqlQuery q = fi->Exec(QStringLiteral("SELECT [TIME], INTER, REPTAKER, REPTAKERT, OFFNO, OFFPERNO, "
                                          "MOBILEFINO, UNIQUEKEY FROM FI WHERE FINO = :F"),
                           {{QStringLiteral("F"), numbers.at(0)}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("10:20"));
    QCOMPARE(q.value(1).toInt(), 1);
    QCOMPARE(q.value(2).toString(), user);
    QCOMPARE(q.value(3).toString(), QStringLiteral("10:20"));
    QVERIFY(q.value(4).isNull());
    QVERIFY(q.value(5).isNull());
    QVERIFY(q.value(6).isNull());
    QCOMPARE(q.value(7).toString().size(), 22);
    // Exactly one comment row is created along with the report.
    QCOMPARE(fx.Count(false, QStringLiteral("FI"),
                      QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"),
                      {{QStringLiteral("F"), numbers.at(0)}}),
             1);
    // Ordering by table puts FI before FI_COM; both insert log rows carry event 0 and the account
    // user.
    QSqlQuery log = fi->Exec(
        QStringLiteral("SELECT EVENT_TABLE, EVENT, USER_ID FROM FI_LOG WHERE KEY1 = :F ORDER BY EVENT_TABLE"),
        {{QStringLiteral("F"), numbers.at(0)}});
    QStringList rows;
    while (log.next())
        rows << QStringLiteral("%1 %2 %3")
                    .arg(log.value(0).toString(), log.value(1).toString(), log.value(2).toString());
    QCOMPARE(rows, (QStringList{QStringLiteral("FI 0 ") + user, QStringLiteral("FI_COM 0 ") + user}));
}

// Three paths, each leaving no new report: No at the question, the server failing to issue a
// number, and a record window that does not save.
void TestMainFIRecords::addRefusedOrFailing() {
    TfrmMainFI* w = fx.Open(false);
    const int before = fx.Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI"));
    // No at the question: no number is taken, nothing is added.
    fx.Prompts().Answer(mrNo);
    w->AddRecord();
    QCOMPARE(fx.Prompts().Texts(), QStringList{QStringLiteral("Add a New FI Record?")});
    QCOMPARE(fx.Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI")), before);
    // The server cannot give a number (the year's sequence is at its end):
    // its message, then ours, and no row.
    auto cfg = fx.Ws(false).Connect(QStringLiteral("CFG"));
    const QString where = QStringLiteral(" WHERE AGENCY = 'DPD' AND TYPE = 'FIR' AND NUMBERYEAR = 2024");
    // The current LASTNUMBER is kept (null when there is no row) so it can be restored afterwards.
    const QVariant last = cfg->ExecScalar(QStringLiteral("SELECT LASTNUMBER FROM CfgNextNumber") + where);
    cfg->Exec(QStringLiteral("DELETE FROM CfgNextNumber") + where);
    // The year's row is replaced by one at VhMaxSequence, so the server cannot issue another
    // number.
    cfg->Exec(QStringLiteral("INSERT INTO CfgNextNumber (AGENCY, TYPE, NUMBERYEAR, LASTNUMBER, UNIQUEKEY) "
                             "VALUES ('DPD', 'FIR', 2024, :Max, :U)"),
              {{QStringLiteral("Max"), VhMaxSequence}, {QStringLiteral("U"), NewUniqueKey()}});
    fx.Prompts().Clear();
    fx.Prompts().Answer(mrYes);
    w->AddRecord();
    // Texts is searched rather than compared, because the server's own message is shown before
    // this one.
    QVERIFY2(fx.Prompts().Texts().contains(QStringLiteral(
                 "Error Getting Next FI Number\r\nIf problem persists, see your administrator.")),
             qPrintable(fx.Prompts().Texts().join('\n')));
    QCOMPARE(fx.Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI")), before);
    // No row was appended.
    QVERIFY(fx.Ctx().dtmFI->tblFI->State() != TVhDataSetState::Insert);
    QVERIFY(fx.Ctx().dtmFI->tblFICom->State() != TVhDataSetState::Insert);
    // The sequence row is put back as it was: deleted if it did not exist before, otherwise reset
    // to the saved number.
    if (last.isNull())
        cfg->Exec(QStringLiteral("DELETE FROM CfgNextNumber") + where);
    else
        cfg->Exec(QStringLiteral("UPDATE CfgNextNumber SET LASTNUMBER = :L") + where,
                  {{QStringLiteral("L"), last}});
    // A numbering failure never opens the record window.
    QVERIFY(fx.RecordWindowCalls().isEmpty());

    // The record window closes without saving the new report: nothing stays.
    fx.SetRecordWindowSaves(false);
    const QString listed = w->CurrentFINo();
    fx.Prompts().Clear();
    fx.Prompts().Answer(mrYes);
    w->AddRecord();
    QCOMPARE(fx.Prompts().Texts(), QStringList{QStringLiteral("Add a New FI Record?")});
    // The window ran once on a real number, yet FI keeps its count and no comment row exists for
    // that number.
    QCOMPARE(fx.RecordWindowCalls().size(), 1);
    QCOMPARE(fx.Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI")), before);
    QCOMPARE(fx.Count(false, QStringLiteral("FI"),
                      QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"),
                      {{QStringLiteral("F"), fx.RecordWindowCalls().first().fiNo}}),
             0);
    QVERIFY(fx.Ctx().dtmFI->tblFI->State() != TVhDataSetState::Insert);
    QVERIFY(fx.Ctx().dtmFI->tblFICom->State() != TVhDataSetState::Insert);
    // The list returns to the report it showed before the Add.
    QCOMPARE(w->CurrentFINo(), listed);
}

void TestMainFIRecords::addMobileNumbersAreUnique() {
    // The mobile workspace opens with call number 202 and user key 1001, which come back as OFFNO
    // and OFFPERNO below.
    TfrmMainFI* w = fx.Open(true, {QStringLiteral("202"), QStringLiteral("1001")});
    QVERIFY(fx.Act("actNew")->isEnabled());
    const QString head = QStringLiteral("DPD24FIR");
    // The expected codes are computed from the same clock, so both Adds must fall within one span
    // for the second number to be NextMobileTimeCode.
    const QString code = TdtmFI::MobileTimeCode(Clock().Now());
    QStringList numbers;
    for (int i = 0; i < 2; ++i) {
        fx.Prompts().Answer(mrYes);
        w->AddRecord();
        numbers << w->CurrentFINo();
    }
    // Within one three-second span: the second number steps on.
    QCOMPARE(numbers, (QStringList{head + code, head + TdtmFI::NextMobileTimeCode(code)}));
    auto fi = fx.Ws(true).Connect(QStringLiteral("FI"));
    QSqlQuery q =
        fi->Exec(QStringLiteral("SELECT MOBILEFINO, OFFNO, OFFPERNO, REPTAKER FROM FI WHERE FINO = :F"),
                 {{QStringLiteral("F"), numbers.at(1)}});
    QVERIFY(q.next());
    // A mobile report stores its own number as MOBILEFINO, plus the call number, the user key and
    // the mobile user as report taker.
    QCOMPARE(q.value(0).toString(), numbers.at(1));
    QCOMPARE(q.value(1).toString(), QStringLiteral("202"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("1001"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("MHARLAN"));
    // Mobile mode logs nothing.
    QCOMPARE(fx.Count(true, QStringLiteral("FI"),
                      QStringLiteral("SELECT COUNT(*) FROM FI_LOG WHERE KEY1 = :F"),
                      {{QStringLiteral("F"), numbers.at(0)}}),
             0);
}

// Report a has two comments and b is a second row for the list to move to after the delete.
void TestMainFIRecords::deleteReport() {
    const QString a = fx.NewNo();
    const QString b = fx.NewNo();
    fx.Seed(false, {a});
    fx.Seed(false, {b});
    fx.SeedComment(false, a);
    fx.SeedComment(false, a);
    TfrmMainFI* w = fx.Open(false);
    TVhCustomDataSet* ds = fx.Ctx().dtmFI->dsFIMainGrid;
    QVERIFY(ds->Locate(QStringLiteral("FINO"), a));
    // No at the second question keeps the report.
    fx.Prompts().Answer(mrYes);
    fx.Prompts().Answer(mrNo);
    w->DeleteRecord();
    QCOMPARE(fx.Prompts().Texts(),
             (QStringList{QStringLiteral("ARE YOU SURE YOU WANT TO DELETE RECORD ") + a,
                          QStringLiteral("RECORD ") + a + QStringLiteral(" WILL BE DELETED")}));
    QCOMPARE(fx.Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F"),
                      {{QStringLiteral("F"), a}}),
             1);
    fx.Prompts().Clear();
    fx.Prompts().Answer(mrYes);
    fx.Prompts().Answer(mrYes);
    // Through the action with two Yes answers, the report and both of its comments are removed.
    fx.Act("actDelete")->trigger();
    QCOMPARE(fx.Prompts().Records().size(), 2);
    QCOMPARE(fx.Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F"),
                      {{QStringLiteral("F"), a}}),
             0);
    QCOMPARE(fx.Count(false, QStringLiteral("FI"),
                      QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"),
                      {{QStringLiteral("F"), a}}),
             0);
    // Logged: two comments and the report.
    QCOMPARE(fx.Count(false, QStringLiteral("FI"),
                      QStringLiteral("SELECT COUNT(*) FROM FI_LOG WHERE KEY1 = :F AND EVENT = 2"),
                      {{QStringLiteral("F"), a}}),
             3);
    // The list is on the next report.
    QCOMPARE(w->CurrentFINo(), b);
    // Locate now fails, so the deleted report has also left the list.
    QVERIFY(!ds->Locate(QStringLiteral("FINO"), a));
}

// A report with a person is refused at once with the kPersons information message and stays in the
// database.
void TestMainFIRecords::deleteRefusedWithPersons() {
    const QString a = fx.NewNo();
    fx.Seed(false, {a});
    fx.SeedPerson(false, a, QStringLiteral("12345"));
    TfrmMainFI* w = fx.Open(false);
    QVERIFY(fx.Ctx().dtmFI->dsFIMainGrid->Locate(QStringLiteral("FINO"), a));
    w->DeleteRecord();
    // Refused before any question.
    QCOMPARE(fx.Prompts().Texts(), QStringList{kPersons});
    QCOMPARE(fx.Prompts().Records().first().type, TMsgDlgType::mtInformation);
    QCOMPARE(fx.Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F"),
                      {{QStringLiteral("F"), a}}),
             1);
}

// A lock held by another session makes Delete fail with an error after both questions, and Delete
// succeeds once that lock is released.
void TestMainFIRecords::deleteWhileLockedElsewhere() {
    const QString a = fx.NewNo();
    fx.Seed(false, {a});
    fx.SeedComment(false, a);
    TfrmMainFI* w = fx.Open(false);
    TVhCustomDataSet* ds = fx.Ctx().dtmFI->dsFIMainGrid;
    QVERIFY(ds->Locate(QStringLiteral("FINO"), a));
    // UNIQUEKEY is the key the lock is taken on.
    const QString key = ds->FieldByName(QStringLiteral("UNIQUEKEY")).AsString();
    // Another session edits the report.
    auto other = fx.Ws(false).Connect(QStringLiteral("FI"));
    // The lock goes through a second connection's provider, so it belongs to another session.
    IVhLockProvider& locks = VhLockProvider(other->Backend());
    const QString lock = locks.Take(*other, QStringLiteral("FI"), QStringLiteral("FI"), key);
    fx.Prompts().Answer(mrYes);
    fx.Prompts().Answer(mrYes);
    w->DeleteRecord();
    // Two answered questions come before the error, which is the third record.
    QCOMPARE(fx.Prompts().Records().size(), 3);
    const TScriptedPrompts::Record& shown = fx.Prompts().Records().at(2);
    QCOMPARE(shown.type, TMsgDlgType::mtError);
    QVERIFY2(shown.text.contains(QStringLiteral("The record is already being edited.")),
             qPrintable(shown.text));
    // Nothing deleted, nothing logged, and no error report for an expected error.
    QCOMPARE(fx.Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F"),
                      {{QStringLiteral("F"), a}}),
             1);
    QCOMPARE(fx.Count(false, QStringLiteral("FI"),
                      QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"),
                      {{QStringLiteral("F"), a}}),
             1);
    // No FI_LOG rows means no delete was logged for the report or its comment.
    QCOMPARE(fx.Count(false, QStringLiteral("FI"),
                      QStringLiteral("SELECT COUNT(*) FROM FI_LOG WHERE KEY1 = :F"),
                      {{QStringLiteral("F"), a}}),
             0);
    QCOMPARE(w->CurrentFINo(), a);
    // Once the other session lets go, the delete goes through.
    locks.Release(*other, lock);
    fx.Prompts().Clear();
    fx.Prompts().Answer(mrYes);
    fx.Prompts().Answer(mrYes);
    w->DeleteRecord();
    // The second attempt shows only the two questions.
    QCOMPARE(fx.Prompts().Records().size(), 2);
    QCOMPARE(fx.Count(false, QStringLiteral("FI"), QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F"),
                      {{QStringLiteral("F"), a}}),
             0);
}

// Each row runs deletedElsewhere once: View when the column is true, Delete when it is false.
void TestMainFIRecords::deletedElsewhere_data() {
    QTest::addColumn<bool>("view");
    QTest::newRow("View") << true;
    QTest::newRow("Delete") << false;
}

void TestMainFIRecords::deletedElsewhere() {
    QFETCH(bool, view);
    const QString a = fx.NewNo();
    fx.Seed(false, {a});
    TfrmMainFI* w = fx.Open(false);
    TVhCustomDataSet* ds = fx.Ctx().dtmFI->dsFIMainGrid;
    QVERIFY(ds->Locate(QStringLiteral("FINO"), a));
    // The row count is taken before the report is deleted directly in the database, while the grid
    // still shows it.
    const int rows = ds->RecordCount();
    fx.Exec(false, QStringLiteral("FI"), QStringLiteral("DELETE FROM FI WHERE FINO = :F"),
            {{QStringLiteral("F"), a}});
    if (view)
        w->ViewRecord();
    else
        w->DeleteRecord();
    // The message alone (no question), and the list no longer shows the report.
    QCOMPARE(fx.Prompts().Texts(), QStringList{kGone});
    // Both the data set and the grid model lose exactly that one row.
    QCOMPARE(ds->RecordCount(), rows - 1);
    QVERIFY(!ds->Locate(QStringLiteral("FINO"), a));
    QCOMPARE(fx.Grid()->model()->rowCount(), rows - 1);
}

// The same View test runs on the office and the mobile workspace.
void TestMainFIRecords::viewOpensTheRecordWindow_data() {
    QTest::addColumn<bool>("mobile");
    QTest::newRow("office: the view is logged") << false;
    QTest::newRow("mobile: nothing is logged") << true;
}

void TestMainFIRecords::viewOpensTheRecordWindow() {
    QFETCH(bool, mobile);
    const QString a = fx.NewNo();
    const QString b = fx.NewNo();
    fx.Seed(mobile, {a});
    fx.Seed(mobile, {b});
    // The mobile workspace gets the call number and user key; the office workspace needs none.
    TfrmMainFI* w =
        fx.Open(mobile, mobile ? QStringList{QStringLiteral("202"), QStringLiteral("1001")} : QStringList{});
    QVERIFY(fx.Ctx().dtmFI->dsFIMainGrid->Locate(QStringLiteral("FINO"), b));
    // The Open action runs the record window once on b, in View mode, without any prompt.
    fx.Act("actOpen")->trigger();
    QVERIFY2(fx.Prompts().Records().isEmpty(), qPrintable(fx.Prompts().Texts().join('\n')));
    QCOMPARE(fx.RecordWindowCalls().size(), 1);
    const TMainFIFixture::TRecordWindowCall& call = fx.RecordWindowCalls().first();
    QCOMPARE(call.fiNo, b);
    QCOMPARE(int(call.mode), int(TFIViewMode::View));
    // The report's detail data sets are open when the window runs.
    QCOMPARE(call.heldFINo, b);
    QVERIFY(!call.heldInsert);
    // The user passed to the window depends on the workspace: the mobile user and key, or the demo
    // account.
    QCOMPARE(call.user.UserName, mobile ? QStringLiteral("MHARLAN") : AccountUser());
    QCOMPARE(call.user.UserKey, mobile ? QStringLiteral("1001") : QString::fromLatin1(DemoAccountPerNo));
    QCOMPARE(call.user.Access, QStringLiteral("FA"));
    // Office mode logs the view before the window runs; mobile mode logs nothing.
    QCOMPARE(call.logRowsAtRun, mobile ? 0 : 1);
    auto fi = fx.Ws(mobile).Connect(QStringLiteral("FI"));
    QSqlQuery log =
        fi->Exec(QStringLiteral("SELECT EVENT, EVENT_TABLE, USER_ID, USER_KEY FROM FI_LOG WHERE KEY1 = :F"),
                 {{QStringLiteral("F"), b}});
    if (mobile) {
        QVERIFY(!log.next());
    } else {
        QVERIFY(log.next());
        // The single office row carries event 19 on table FI, with the account's user name and
        // person number.
        QCOMPARE(log.value(0).toInt(), 19);
        QCOMPARE(log.value(1).toString(), QStringLiteral("FI"));
        QCOMPARE(log.value(2).toString(), AccountUser());
        QCOMPARE(log.value(3).toString(), QString::fromLatin1(DemoAccountPerNo));
        QVERIFY(!log.next());
    }
    // The list stays on the report.
    QCOMPARE(w->CurrentFINo(), b);
    // The grid's current row is RecNo minus one, so the grid and the data set agree on the
    // position.
    QCOMPARE(fx.Grid()->currentIndex().row(), fx.Ctx().dtmFI->dsFIMainGrid->RecNo() - 1);
}

void TestMainFIRecords::viewWithTheProgramsRecordWindow() {
    const QString a = fx.NewNo();
    fx.Seed(false, {a});
    fx.SeedComment(false, a);
    TfrmMainFI* w = fx.Open(false);
    // After this, actOpen shows the real modal TfrmViewFI and not the recorded one.
    w->SetRecordWindow({}); // the program's own record window
    QVERIFY(fx.Ctx().dtmFI->dsFIMainGrid->Locate(QStringLiteral("FINO"), a));
    // The record window is modal: look at it, then close it unchanged.
    QString shownFINo;
    QString shownTitle;
    // trigger does not return until the modal dialog closes, so a timer running in the dialog's
    // event loop has to inspect and close it.
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    // Every 20 ms: when the active modal widget is frmViewFI, its FiNo and title are recorded and
    // it is rejected; any other modal dialog is rejected once 20 seconds have passed.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->objectName() == QStringLiteral("frmViewFI")) {
            if (auto* view = qobject_cast<TfrmViewFI*>(dialog)) {
                shownFINo = view->FiNo();
                shownTitle = view->windowTitle();
            }
            dialog->reject();
        } else if (dialog && clock.elapsed() > 20000) {
            dialog->reject(); // not the record window: fail rather than hang
        }
    });
    poll.start(20);
    fx.Act("actOpen")->trigger();
    // The timer is stopped once trigger returns, so it cannot act on later dialogs.
    poll.stop();
    QCOMPARE(shownFINo, a);
    QVERIFY(!shownTitle.isEmpty());
    QVERIFY2(fx.Prompts().Records().isEmpty(), qPrintable(fx.Prompts().Texts().join('\n')));
    // Viewed and logged; nothing changed.
    QCOMPARE(fx.Count(false, QStringLiteral("FI"),
                      QStringLiteral("SELECT COUNT(*) FROM FI_LOG WHERE KEY1 = :F"),
                      {{QStringLiteral("F"), a}}),
             1);
    // A view leaves exactly one log row and keeps the list on the same report.
    QCOMPARE(w->CurrentFINo(), a);
}

QTEST_MAIN(TestMainFIRecords)
#include "tst_mainfi_records.moc"
