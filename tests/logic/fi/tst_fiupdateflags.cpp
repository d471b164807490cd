// Update Flags on an office workspace: which reports of the list are opened
// and which are cleared, the log rows of the cleared ones, the progress, the
// list's position and controls, the refusal without full access, and an
// error in the middle of the pass (a report locked by another session).
#include "core/utErrors.h"
#include "core/utScriptedPrompts.h"
#include "core/utUniqueKey.h"
#include "db/VhMSAccess.h"
#include "db/VhRecordLock.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/utFIUpdateFlags.h"
#include "support/tsWorkspace.h"

#include <QtTest>

namespace {

// Records what the pass reports, with the list's state at each report.
class TProgressLog final : public IFIProgress {
public:
    // The log keeps references to the list and the prompts, so both must outlive it. In these
    // tests they are a member and a local that do.
    TProgressLog(TVhCustomDataSet& list, const TScriptedPrompts& prompts) : FList(list), FPrompts(prompts) {}
    // `total` is the number of rows in the list, flagged or not: "Begin 60" for 60 reports.
    void Begin(int total) override { Calls << QStringLiteral("Begin %1").arg(total); }
    void Advance(int done) override {
        // The AND keeps the flag false once any Advance comes while the list is attached or no
        // busy cursor is up.
        Calls << QStringLiteral("Advance %1").arg(done);
        // Meanwhile the list is detached and the hourglass is up.
        DetachedAndBusy = DetachedAndBusy && FList.ControlsDisabled() && FPrompts.BusyDepth() > 0;
    }
    void End() override { Calls << QStringLiteral("End"); }
    QStringList Calls;
    // It starts true, so a pass that never calls Advance leaves it true. Only progressAndPosition
    // checks it.
    bool DetachedAndBusy = true;

private:
    TVhCustomDataSet& FList;
    const TScriptedPrompts& FPrompts;
};

} // namespace

class TestFIUpdateFlags : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void clearsOnlyReportsWithoutUnlinkedPersons();
    void progressAndPosition();
    void refused_data();
    void refused();
    void errorStopsThePassAndRestoresTheList();

private:
    // Numbers are "UF24FIR" followed by FSeq padded to six digits, e.g. the third call gives
    // UF24FIR000003. FSeq is never reset, so numbers stay unique across tests and sort in creation
    // order.
    QString Report(bool noLink);
    void Person(const QString& fiNo, const QString& keldid);
    // Reads the flag from the table through the raw connection, not from the grid.
    bool Flag(const QString& fiNo);
    // Closing and reopening makes the grid read the rows inserted through FRaw since it was last
    // opened.
    void OpenList() {
        TVhCustomDataSet& list = *FCtx->dtmFI->dsFIMainGrid;
        list.Close();
        list.Open();
    }

    std::unique_ptr<TTestWorkspace> FWs;
    std::unique_ptr<TFIContext> FCtx;
    std::unique_ptr<TVhConnection> FRaw;
    std::unique_ptr<TScriptedPrompts> FPrompts;
    int FSeq = 0;
};

void TestFIUpdateFlags::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    FWs = std::make_unique<TTestWorkspace>();
    FCtx = std::make_unique<TFIContext>(FWs->ProgramPath());
    FCtx->Create(FCtx->dtmFI);
    // RECORDS1 is the user that the cleared reports' log rows carry in USER_ID.
    FCtx->dtmFI->StartPendingEvents(QStringLiteral("RECORDS1"), QStringLiteral("2001"));
    FRaw = FWs->Connect(QStringLiteral("FI"));
}

void TestFIUpdateFlags::cleanupTestCase() {
    FRaw.reset();
    FCtx.reset();
    FWs.reset();
}

void TestFIUpdateFlags::init() {
    FPrompts = std::make_unique<TScriptedPrompts>();
    // Child tables are emptied before FI, so the FI_LOG rows a test reads are only its own.
    for (const char* table : {"FI_LOG", "FI_PER", "FI_COM", "FI"})
        FRaw->Exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
}

void TestFIUpdateFlags::cleanup() {
    // No test may show any message; on failure their texts are printed. A busy depth of 0 means
    // each busy cursor was taken down again, also after an error.
    QVERIFY2(FPrompts->Records().isEmpty(), qPrintable(FPrompts->Texts().join('\n')));
    QCOMPARE(FPrompts->BusyDepth(), 0);
    FPrompts.reset();
}

QString TestFIUpdateFlags::Report(bool noLink) {
    const QString fiNo = QStringLiteral("UF24FIR%1").arg(++FSeq, 6, 10, QLatin1Char('0'));
    FRaw->Exec(
        QStringLiteral("INSERT INTO FI (FINO, INTER, MNINOLINK, TRANSMITTED, UNIQUEKEY) "
                       "VALUES (:F, 1, :N, 0, :K)"),
        {{QStringLiteral("F"), fiNo}, {QStringLiteral("N"), noLink}, {QStringLiteral("K"), NewUniqueKey()}});
    return fiNo;
}

void TestFIUpdateFlags::Person(const QString& fiNo, const QString& keldid) {
    FRaw->Exec(
        QStringLiteral("INSERT INTO FI_PER (FINO, KELDID, LNAME, HISPANIC, UNIQUEKEY) "
                       "VALUES (:F, :K, 'DOE', 0, :U)"),
        {{QStringLiteral("F"), fiNo}, {QStringLiteral("K"), keldid}, {QStringLiteral("U"), NewUniqueKey()}});
}

bool TestFIUpdateFlags::Flag(const QString& fiNo) {
    return FRaw->ExecScalar(QStringLiteral("SELECT MNINOLINK FROM FI WHERE FINO = :F"),
                            {{QStringLiteral("F"), fiNo}})
               .toInt() != 0;
}

void TestFIUpdateFlags::clearsOnlyReportsWithoutUnlinkedPersons() {
    // Only flagged reports are opened, in list order. A report is cleared unless one of its
    // persons has a KELDID with the upper-case NOLINK prefix.
    const QString linked = Report(true);      // every person linked: cleared
    const QString empty = Report(true);       // no person: cleared
    const QString unlinked = Report(true);    // a NOLINK person: stays
    const QString lowerCase = Report(true);   // "nolink" is a linked number: cleared
    const QString notFlagged = Report(false); // a NOLINK person, but not flagged: not opened
    Person(linked, QStringLiteral("12345"));
    Person(unlinked, QStringLiteral("77"));
    Person(unlinked, QStringLiteral("NOLINK0001"));
    Person(lowerCase, QStringLiteral("nolink0002"));
    Person(notFlagged, QStringLiteral("NOLINK0003"));
    OpenList();
    // "FA" lets the pass run; refused_data shows that "LA", "XX" and "" do not.
    const TFIUpdateFlagsResult r = UpdateFlags(*FCtx->dtmFI, QStringLiteral("FA"));
    QVERIFY(r.Ran);
    QCOMPARE(r.Opened, (QStringList{linked, empty, unlinked, lowerCase}));
    QCOMPARE(r.Cleared, (QStringList{linked, empty, lowerCase}));
    QVERIFY(!Flag(linked));
    QVERIFY(!Flag(empty));
    QVERIFY(Flag(unlinked));
    QVERIFY(!Flag(lowerCase));
    QVERIFY(!Flag(notFlagged));
    // Each cleared report was posted as an edit, which the FI module logged.
    QSqlQuery log =
        FRaw->Exec(QStringLiteral("SELECT KEY1, EVENT, EVENT_TABLE, USER_ID FROM FI_LOG ORDER BY KEY1"));
    QStringList rows;
    while (log.next())
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(log.value(0).toString(), log.value(1).toString(), log.value(2).toString(),
                         log.value(3).toString());
    // EVENT 1 on table FI is the edit posted for each cleared report; reports that stay flagged
    // write no log row.
    QCOMPARE(rows,
             (QStringList{linked + QStringLiteral(" 1 FI RECORDS1"), empty + QStringLiteral(" 1 FI RECORDS1"),
                          lowerCase + QStringLiteral(" 1 FI RECORDS1")}));
    // The list shows the new flags.
    TVhCustomDataSet& list = *FCtx->dtmFI->dsFIMainGrid;
    QVERIFY(list.Locate(QStringLiteral("FINO"), linked));
    QVERIFY(!list.FieldByName(QStringLiteral("MNINoLink")).AsBoolean());
    QVERIFY(list.Locate(QStringLiteral("FINO"), unlinked));
    QVERIFY(list.FieldByName(QStringLiteral("MNINoLink")).AsBoolean());
}

void TestFIUpdateFlags::progressAndPosition() {
    QStringList flagged;
    // Every seventh report is flagged (i = 0, 7, …, 56), so 9 of 60 are opened and cleared.
    for (int i = 0; i < 60; ++i) {
        const QString no = Report(i % 7 == 0);
        if (i % 7 == 0)
            flagged << no;
    }
    OpenList();
    TVhCustomDataSet& list = *FCtx->dtmFI->dsFIMainGrid;
    // The grid is placed in the middle, on row 33, so that restoring the position is really
    // tested.
    list.SetRecNo(33);
    const QString current = list.FieldByName(QStringLiteral("FINO")).AsString();
    TProgressLog progress(list, *FPrompts);
    const TFIUpdateFlagsResult r = UpdateFlags(*FCtx->dtmFI, QStringLiteral("FA"), &progress);
    // With 60 rows, Advance is expected at 25 and 50 only, and End comes after the last row.
    QCOMPARE(progress.Calls, (QStringList{QStringLiteral("Begin 60"), QStringLiteral("Advance 25"),
                                          QStringLiteral("Advance 50"), QStringLiteral("End")}));
    QVERIFY(progress.DetachedAndBusy);
    QCOMPARE(r.Opened, flagged);
    QCOMPARE(r.Cleared, flagged);
    // The list is back where it was, attached again.
    QVERIFY(list.Active());
    QVERIFY(!list.ControlsDisabled());
    QCOMPARE(list.FieldByName(QStringLiteral("FINO")).AsString(), current);
}

void TestFIUpdateFlags::refused_data() {
    QTest::addColumn<QString>("access");
    QTest::addColumn<bool>("listOpen");
    QTest::newRow("view only") << "LA" << true;
    QTest::newRow("no access") << "XX" << true;
    QTest::newRow("no level") << "" << true;
    // A closed list is refused even with full access.
    QTest::newRow("the list is closed") << "FA" << false;
}

void TestFIUpdateFlags::refused() {
    QFETCH(QString, access);
    QFETCH(bool, listOpen);
    const QString a = Report(true);
    OpenList();
    if (!listOpen)
        FCtx->dtmFI->dsFIMainGrid->Close();
    TProgressLog progress(*FCtx->dtmFI->dsFIMainGrid, *FPrompts);
    const TFIUpdateFlagsResult r = UpdateFlags(*FCtx->dtmFI, access, &progress);
    QVERIFY(!r.Ran);
    QVERIFY(r.Opened.isEmpty());
    // A refusal happens before any progress call, so not even Begin is logged.
    QVERIFY(progress.Calls.isEmpty());
    QVERIFY(Flag(a));
}

void TestFIUpdateFlags::errorStopsThePassAndRestoresTheList() {
    const QString first = Report(true);
    const QString locked = Report(true);
    const QString after = Report(true);
    OpenList();
    TVhCustomDataSet& list = *FCtx->dtmFI->dsFIMainGrid;
    // The grid stands on the last report, so the test can check it is put back there after the
    // error.
    QVERIFY(list.Locate(QStringLiteral("FINO"), after));
    // Another session edits the second report.
    const QString key = FRaw->ExecScalar(QStringLiteral("SELECT UNIQUEKEY FROM FI WHERE FINO = :F"),
                                         {{QStringLiteral("F"), locked}})
                            .toString();
    auto other = FWs->Connect(QStringLiteral("FI"));
    IVhLockProvider& locks = VhLockProvider(other->Backend());
    // The second session locks the middle report by its UNIQUEKEY. UpdateFlags throws
    // EVhDBLockError when it tries to post that report.
    const QString lock = locks.Take(*other, QStringLiteral("FI"), QStringLiteral("FI"), key);
    TProgressLog progress(list, *FPrompts);
    QVERIFY_THROWS_EXCEPTION(EVhDBLockError, UpdateFlags(*FCtx->dtmFI, QStringLiteral("FA"), &progress));
    locks.Release(*other, lock);
    // The failed post leaves tblFI to be cancelled before the data module is used again.
    FCtx->dtmFI->tblFI->Cancel();
    // The reports before the error were cleared, the others not.
    QVERIFY(!Flag(first));
    QVERIFY(Flag(locked));
    QVERIFY(Flag(after));
    // The progress ended, the list is attached again and where it was.
    QCOMPARE(progress.Calls, (QStringList{QStringLiteral("Begin 3"), QStringLiteral("End")}));
    QVERIFY(!list.ControlsDisabled());
    QCOMPARE(list.FieldByName(QStringLiteral("FINO")).AsString(), after);
}

QTEST_GUILESS_MAIN(TestFIUpdateFlags)
#include "tst_fiupdateflags.moc"
