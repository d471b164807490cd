// The FI data module on a real workspace, in office and in mobile mode:
// creation, the pending events, the reasons, opening the detail data sets,
// the main list, deleting a report as one unit, and the mobile FI numbers.
// The rules of the rows are in tst_dmfirules.
#include "core/utClock.h"
#include "core/utDateFormat.h"
#include "core/utErrors.h"
#include "core/utScriptedPrompts.h"
#include "db/VhBackend.h"
#include "db/VhMSAccess.h"
#include "db/VhRecordLock.h"
#include "db/VhSQLDatabase.h"
#include "db/utDataSetRoutines.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/tsDmFITest.h"

#include <QtTest>
#include <functional>

// Runs on the office and mobile fixtures shared through TDmFITest, which start each slot with an
// empty FI_LOG; slots that change the schema make their own TFIFixture instead.
class TestDmFI : public TDmFITest {
    Q_OBJECT
private slots:
    void creationOpensTheModesTable();
    void pendingEventsStartAtSignIn();
    void reasons();
    void openAllDetailDataSets();
    void openAllDetailDataSetsNamesTheFailingDataSet();
    void mainGridCalculatedFields();

    void deleteReport_data();
    void deleteReport();
    void deleteReportRefusedByALock_data();
    void deleteReportRefusedByALock();
    void deleteReportFailureDeletesNothing();

    void mobileTimeCode_data();
    void mobileTimeCode();
    void nextMobileTimeCode_data();
    void nextMobileTimeCode();
    void mobileFINumberStepsPastUsedNumbers_data();
    void mobileFINumberStepsPastUsedNumbers();
};

// The office module opens its log table and leaves the mobile configuration closed; the mobile
// module does the opposite and finds one configuration row, agency DPD.
void TestDmFI::creationOpensTheModesTable() {
    TdtmFI& office = officeFx->fi();
    QVERIFY(!office.IsMobile());
    QVERIFY(office.tblFI_Log->Active());
    QVERIFY(office.tblFI_Log->IsEmpty());
    QVERIFY(!office.tblCfgMobile->Active());
    QCOMPARE(office.dbFI->ProgramName(), QStringLiteral("FI"));
    QCOMPARE(office.dbMobile->ProgramName(), QStringLiteral("MOBILE"));

    TdtmFI& mobile = mobileFx->fi();
    QVERIFY(mobile.IsMobile());
    QVERIFY(mobile.tblCfgMobile->Active());
    QCOMPARE(mobile.tblCfgMobile->RecordCount(), 1);
    QCOMPARE(mobile.tblCfgMobile->FieldByName(QStringLiteral("AGENCYABBREV")).AsString(),
             QStringLiteral("DPD"));
    QVERIFY(!mobile.tblFI_Log->Active());

    // The detail data sets come in FINO order, the list in its own.
    for (TdtmFI* m : {&office, &mobile}) {
        // The four detail queries sort by FINO; the main grid sorts by FINO and then by the quoted
        // Date column.
        for (TVhMSQuery* q : {m->tblFI, m->tblFiPer, m->tblFICom, m->tblFiPerSearch})
            QCOMPARE(q->GetOrderBy(), QStringLiteral("FINO"));
        QCOMPARE(m->dsFIMainGrid->GetOrderBy(), QStringLiteral("FINO,\"Date\""));
    }
    // A module whose configuration cannot be found is not made.
    TFIContext nowhere(QStringLiteral("/nonexistent/Varnholt.App/FI/fi"));
    // Creating the FI module alone on a path with no configuration throws and leaves the pointer
    // null.
    QVERIFY_THROWS_EXCEPTION(EVarnholtIniError, nowhere.Create(nowhere.dtmFI));
    QVERIFY(!nowhere.dtmFI);
}

void TestDmFI::pendingEventsStartAtSignIn() {
    // A fresh context, so its pending events have not been started yet, unlike those of the shared
    // office fixture.
    TFIContext ctx(officeFx->ws.ProgramPath());
    ctx.Create(ctx.dtmFI);
    TFIPendingEvents& e = ctx.dtmFI->PendingEvents();
    const QList<QPair<TvhTransEvent*, QString>> events = {{&e.evTransFI, QStringLiteral("FI")},
                                                          {&e.evTransFiPer, QStringLiteral("FI_PER")},
                                                          {&e.evTransFiCom, QStringLiteral("FI_COM")}};
    for (const auto& [ev, table] : events) {
        QCOMPARE(ev->sEVENT_TABLE, table);
        QCOMPARE(int(ev->vhEVENT), 255);
        // The events are dirtied here so the checks after StartPendingEvents show that it resets
        // the event code, keys and notes and stamps the user, while each event keeps its table.
        ev->vhEVENT = etUpdate;
        ev->sKEY2 = QStringLiteral("left over");
        ev->sNOTE2 = QStringLiteral("left over");
    }
    ctx.dtmFI->StartPendingEvents(QStringLiteral("JDOE"), QStringLiteral("P77"));
    for (const auto& [ev, table] : events) {
        QCOMPARE(ev->sEVENT_TABLE, table);
        QCOMPARE(int(ev->vhEVENT), 255);
        QCOMPARE(ev->sUSER_ID, QStringLiteral("JDOE"));
        QCOMPARE(ev->sUSER_KEY, QStringLiteral("P77"));
        QVERIFY(ev->sKEY2.isEmpty());
        QVERIFY(ev->sNOTE2.isEmpty());
    }
}

void TestDmFI::reasons() {
    QStringList texts, codes;
    for (const TFIReason& r : FIReasons()) {
        texts << r.Text;
        codes << r.Code;
    }
    // The reasons come in list order, not sorted by code: 007 comes first and 004 comes before
    // 008.
    QCOMPARE(codes, (QStringList{"007", "001", "005", "002", "003", "006", "004", "008"}));
    QCOMPARE(texts.first(), QStringLiteral("Suspicious Activity"));
    // A code with a trailing blank still finds its text; an unknown code gives an empty string.
    QCOMPARE(FIReasonText(QStringLiteral("006 ")), QStringLiteral("Stop & FI Request"));
    QCOMPARE(FIReasonText(QStringLiteral("999")), QString());
}

void TestDmFI::openAllDetailDataSets() {
    TFIFixture& fx = *officeFx;
    const QString a = NewFINo();
    const QString b = NewFINo();
    fx.seed->Report(a);
    // Report a gets two persons, one linked to an MNI number and one with a NOLINK key, plus one
    // comment; report b gets no details.
    fx.seed->Person(a, QStringLiteral("10000412"));
    fx.seed->Person(a, QStringLiteral("NOLINK000002"));
    fx.seed->Comment(a);
    fx.seed->Report(b);
    // A number that only begins like the report's finds nothing.
    fx.seed->Report(a + QStringLiteral("X"));
    fx.seed->Person(a + QStringLiteral("X"), QStringLiteral("10000001"));

    TdtmFI& m = fx.fi();
    m.OpenAllDetailDataSets(a);
    QCOMPARE(m.tblFI->RecordCount(), 1);
    QCOMPARE(m.tblFI->FieldByName(QStringLiteral("FINO")).AsString(), a);
    QCOMPARE(m.tblFiPer->RecordCount(), 2);
    QCOMPARE(m.tblFiPerSearch->RecordCount(), 2);
    QCOMPARE(m.tblFICom->RecordCount(), 1);
    // The status text comes from the choice list and cannot be written.
    QVERIFY(m.tblFiPer->FindField(QStringLiteral("StatusDesc")));
    QVERIFY(m.tblFiPer->FieldByName(QStringLiteral("StatusDesc")).ReadOnly());

    m.OpenAllDetailDataSets(b);
    QCOMPARE(m.tblFI->RecordCount(), 1);
    QVERIFY(m.tblFiPer->IsEmpty());
    QVERIFY(m.tblFICom->IsEmpty());
    // A pattern that every seeded number fits finds nothing, so the report number is compared by
    // equality, not with LIKE.
    m.OpenAllDetailDataSets(QStringLiteral("DPD24FIR%"));
    QVERIFY(m.tblFI->IsEmpty());
}

void TestDmFI::openAllDetailDataSetsNamesTheFailingDataSet() {
    // Its own workspace: the comments table goes away.
    TFIFixture fx(false);
    const QString a = NewFINo();
    fx.seed->Report(a);
    // PostgreSQL keeps the table in the fi schema under a lower-case name; the other backend uses
    // plain FI_COM.
    fx.raw->ExecNative(QStringLiteral("DROP TABLE %1")
                           .arg(fx.ws.Backend() == TVhBackend::PostgreSQL ? QStringLiteral("fi.fi_com")
                                                                          : QStringLiteral("FI_COM")));
    TdtmFI& m = fx.fi();
    try {
        m.OpenAllDetailDataSets(a);
        QFAIL("no error");
    } catch (const EDatabaseError& e) {
        // The message ends with the name of the data set that failed to open, after a line break.
        QVERIFY2(e.Message().endsWith(QLatin1String("\nDataSet: tblFICom")), qPrintable(e.Message()));
    }
    // The data sets open in the order tblFI, tblFiPer, tblFICom, tblFiPerSearch: the two before
    // the failure stay open and the one after it is never opened.
    QVERIFY(m.tblFI->Active());
    QVERIFY(m.tblFiPer->Active());
    QVERIFY(!m.tblFICom->Active());
    QVERIFY(!m.tblFiPerSearch->Active());
}

void TestDmFI::mainGridCalculatedFields() {
    TFIFixture& fx = *officeFx;
    const QString linked = NewFINo();
    const QString unlinked = NewFINo();
    // The second argument is the MNINOLINK value as seeded: false for the linked report, true for
    // the unlinked one.
    fx.seed->Report(linked, false);
    fx.seed->Report(unlinked, true);
    TVhMSQuery& grid = *fx.fi().dsFIMainGrid;
    // Reopened so the grid sees the two rows seeded after the module was made.
    grid.Close();
    grid.Open();
    QVERIFY(grid.Locate(QStringLiteral("FINO"), linked));
    // The calculated MNINoLinkBMP is 0 for a report with an MNI link and 1 for one without; State
    // is null for both.
    QCOMPARE(grid.FieldByName(QStringLiteral("MNINoLinkBMP")).AsInteger(), 0);
    QVERIFY(grid.FieldByName(QStringLiteral("State")).IsNull());
    QVERIFY(grid.Locate(QStringLiteral("FINO"), unlinked));
    QCOMPARE(grid.FieldByName(QStringLiteral("MNINoLinkBMP")).AsInteger(), 1);
    QVERIFY(grid.FieldByName(QStringLiteral("State")).IsNull());
    // The list keeps the form the search frame writes its condition into.
    const QStringList sql = grid.SQL();
    QVERIFY(sql.first().startsWith(QLatin1String("SELECT ")));
    // WHERE is a line of its own, followed directly by the default condition line.
    const int where = sql.indexOf(QStringLiteral("WHERE"));
    QVERIFY(where > 0 && where + 1 < sql.size());
    QCOMPARE(sql[where + 1], QStringLiteral("FINO IS NOT NULL"));
    grid.Close();
}

// ---------------------------------------------------------------------------
// Deleting a report

void TestDmFI::deleteReport_data() {
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<int>("comments");
    QTest::addColumn<bool>("person");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("result");
    // Every case runs once in office mode and once in mobile mode; a report with a person is
    // refused with HasPersons, and a missing number gives NotFound.
    for (bool mobile : {false, true}) {
        const char* mode = mobile ? "mobile" : "office";
        QTest::addRow("%s: two comments", mode)
            << mobile << 2 << false << true << int(TFIDeleteResult::Deleted);
        QTest::addRow("%s: no comment", mode)
            << mobile << 0 << false << true << int(TFIDeleteResult::Deleted);
        QTest::addRow("%s: with a person", mode)
            << mobile << 1 << true << true << int(TFIDeleteResult::HasPersons);
        QTest::addRow("%s: gone", mode) << mobile << 0 << false << false << int(TFIDeleteResult::NotFound);
    }
}

void TestDmFI::deleteReport() {
    QFETCH(bool, mobile);
    QFETCH(int, comments);
    QFETCH(bool, person);
    QFETCH(bool, exists);
    QFETCH(int, result);
    TFIFixture& fx = Fx(mobile);
    TdtmFI& m = fx.fi();
    const QString no = NewFINo();
    // A neighbour report with a comment must come through every case untouched.
    const QString neighbour = NewFINo();
    fx.seed->Report(neighbour);
    fx.seed->Comment(neighbour);
    if (exists)
        fx.seed->Report(no, false, {{QStringLiteral("STREET"), QStringLiteral("CANAL \"OLD\" ST")}});
    for (int i = 0; i < comments; ++i)
        fx.seed->Comment(no, QStringLiteral("comment %1").arg(i));
    if (person)
        fx.seed->Person(no, QStringLiteral("10000412"));

    QCOMPARE(int(m.DeleteReport(no)), result);
    const bool deleted = result == int(TFIDeleteResult::Deleted);
    // The report row stays only when it existed and the delete was refused; its comments stay
    // whenever the delete did not happen.
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F"), no),
             exists && !deleted ? 1 : 0);
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"), no),
             deleted ? 0 : comments);
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"), neighbour), 1);
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F"), neighbour), 1);

    QList<TWant> want;
    // Log rows are expected only in office mode, where the log table is open: one FI_COM delete
    // per comment, keyed by the report number alone, then the FI delete.
    if (deleted && !mobile) {
        for (int i = 0; i < comments; ++i)
            want.append({"FI_COM", etDelete, no, "", "", "", ""});
        // Note2 holds the old values in kFINote1's column order: date and time bare, the date in
        // M/d/yyyy as 3/9/2024, and every other value quoted with its blanks kept, so HOUSENU
        // stays "   412" and the quotes in CANAL "OLD" ST are doubled.
        want.append({"FI", etDelete, no, "", "", kFINote1,
                     "3/9/2024,22:15,\"   412\",\"N\",\"CANAL \"\"OLD\"\" ST\",\"\",\"BROOKFIELD\",\"OH\","
                     "\"44403\",\"HARLAN, MARGARET A\",\"101\""});
    }
    // Both sides are sorted descriptions, so the order the rows were written in does not matter.
    QCOMPARE(Describe(LogRows(*fx.raw)), Describe(want));
    // The detail data sets show what is left of the report.
    QCOMPARE(m.tblFI->RecordCount(), exists && !deleted ? 1 : 0);
    QCOMPARE(m.tblFICom->RecordCount(), deleted ? 0 : comments);
    // No question is put to the user in any case, refused ones included.
    QVERIFY(prompts->Texts().isEmpty());
}

void TestDmFI::deleteReportRefusedByALock_data() {
    QTest::addColumn<QString>("locked");
    QTest::newRow("the report") << "FI";
    QTest::newRow("a comment") << "FI_COM";
}

void TestDmFI::deleteReportRefusedByALock() {
    QFETCH(QString, locked);
    TFIFixture& fx = *officeFx;
    TdtmFI& m = fx.fi();
    const QString no = NewFINo();
    // Report and Comment return the row keys the lock provider uses; the second comment is the one
    // locked in the comment case.
    const QString reportKey = fx.seed->Report(no);
    fx.seed->Comment(no);
    const QString commentKey = fx.seed->Comment(no);
    // Another session edits the row.
    auto other = fx.ws.Connect(QStringLiteral("FI"));
    IVhLockProvider& locks = VhLockProvider(other->Backend());
    const QString lock = locks.Take(*other, QStringLiteral("FI"), locked,
                                    locked == QLatin1String("FI") ? reportKey : commentKey);
    // The lock error aborts the whole delete: the report, both comments, the log and the pending
    // events stay as they were.
    QVERIFY_THROWS_EXCEPTION(EVhDBLockError, m.DeleteReport(no));
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F"), no), 1);
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"), no), 2);
    QVERIFY(LogRows(*fx.raw).isEmpty());
    QCOMPARE(int(m.PendingEvents().evTransFI.vhEVENT), 255);
    QCOMPARE(int(m.PendingEvents().evTransFiCom.vhEVENT), 255);
    // The locks the delete took are given back: once the other session lets
    // go, the delete goes through.
    locks.Release(*other, lock);
    // This second try succeeds only if the first one gave back every lock it took; three log rows
    // follow, two for the comments and one for the report.
    QCOMPARE(int(m.DeleteReport(no)), int(TFIDeleteResult::Deleted));
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"), no), 0);
    QCOMPARE(LogRows(*fx.raw).size(), 3);
}

void TestDmFI::deleteReportFailureDeletesNothing() {
    // Its own workspace: deleting reports fails there.
    TFIFixture fx(false);
    // This fixture is new, so its pending events are started here, as initTestCase did for the
    // shared office fixture.
    fx.fi().StartPendingEvents(kUser, kUserKey);
    const QString no = NewFINo();
    fx.seed->Report(no);
    fx.seed->Comment(no);
    fx.seed->Comment(no);
    // A trigger that raises on any delete of a report row, written in each backend's trigger
    // syntax; comment deletes are not affected.
    if (fx.ws.Backend() == TVhBackend::PostgreSQL) {
        fx.raw->ExecNative(
            QStringLiteral("CREATE FUNCTION fi.refuse_delete() RETURNS trigger LANGUAGE plpgsql AS "
                           "$$ BEGIN RAISE EXCEPTION 'reports are kept'; END $$"));
        fx.raw->ExecNative(QStringLiteral("CREATE TRIGGER keep_reports BEFORE DELETE ON fi.fi FOR EACH ROW "
                                          "EXECUTE FUNCTION fi.refuse_delete()"));
    } else {
        fx.raw->ExecNative(QStringLiteral("CREATE TRIGGER keep_reports BEFORE DELETE ON FI BEGIN SELECT "
                                          "RAISE(ABORT, 'reports are kept'); END"));
    }
    TdtmFI& m = fx.fi();
    // The trigger's error surfaces as EDatabaseError.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, m.DeleteReport(no));
    // The comments deleted before the failure are back.
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"), no), 2);
    // With the report and both comments in place and no log row, everything the delete did before
    // the trigger fired has been undone.
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F"), no), 1);
    QVERIFY(LogRows(*fx.raw).isEmpty());
    // Nothing stays locked or open in a transaction: the comments can be edited.
    m.OpenAllDetailDataSets(no);
    m.tblFICom->Edit();
    m.tblFICom->FieldByName(QStringLiteral("COMMENTS")).SetAsString(QStringLiteral("still here"));
    // The posted text reaching the table shows the edit was committed, not held in a transaction.
    m.tblFICom->Post();
    QCOMPARE(
        fx.seed->Count(
            QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE COMMENTS = 'still here' AND FINO = :F"), no),
        1);
}

// ---------------------------------------------------------------------------
// Mobile FI numbers

void TestDmFI::mobileTimeCode_data() {
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("code");
    // Worked example: 10:20:30 falls in the three-hour block that starts at 09:00; 4830 seconds
    // into it, divided by 3, gives 1610, hex 64A, the last three digits.
    QTest::newRow("2 January 10:20:30") << QDateTime(QDate(2024, 1, 2), QTime(10, 20, 30)) << "01364A";
    // The first three digits are the day of the year times 8 plus the block: 1 January block 0
    // gives 008, 2 January block 3 gives 19 = 013, and 31 December of a leap year block 7 gives
    // 2935 = B77.
    QTest::newRow("1 January midnight") << QDateTime(QDate(2023, 1, 1), QTime(0, 0, 0)) << "008000";
    QTest::newRow("within three seconds") << QDateTime(QDate(2023, 1, 1), QTime(0, 0, 2)) << "008000";
    QTest::newRow("three seconds later") << QDateTime(QDate(2023, 1, 1), QTime(0, 0, 3)) << "008001";
    QTest::newRow("last moment of a leap year")
        << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)) << "B77E0F";
    // 2:59:59 is 10799 seconds into the block, and 10799 / 3 = 3599 = E0F, the largest second
    // part; 3:00:00 starts the next block at 000.
    QTest::newRow("end of a three-hour block") << QDateTime(QDate(2023, 1, 1), QTime(2, 59, 59)) << "008E0F";
    QTest::newRow("next block") << QDateTime(QDate(2023, 1, 1), QTime(3, 0, 0)) << "009000";
}

void TestDmFI::mobileTimeCode() {
    QFETCH(QDateTime, moment);
    QFETCH(QString, code);
    QCOMPARE(TdtmFI::MobileTimeCode(moment), code);
}

void TestDmFI::nextMobileTimeCode_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("next");
    // The next code adds one to the last three hex digits; past E0F it moves to the next block at
    // 000, and after the year's last code it wraps to 000000.
    QTest::newRow("second part") << "01364A"
                                 << "01364B";
    QTest::newRow("hexadecimal carry") << "0130FF"
                                       << "013100";
    QTest::newRow("second part full") << "008E0F"
                                      << "009000";
    QTest::newRow("last of the year") << "B77E0F"
                                      << "000000";
    // A code that is not six hex digits, or whose second part is beyond E0F, gives an empty
    // string.
    QTest::newRow("not hexadecimal") << "01G64A"
                                     << "";
    QTest::newRow("too short") << "01364"
                               << "";
    QTest::newRow("second part out of range") << "008E10"
                                              << "";
}

void TestDmFI::nextMobileTimeCode() {
    QFETCH(QString, code);
    QFETCH(QString, next);
    QCOMPARE(TdtmFI::NextMobileTimeCode(code), next);
}

void TestDmFI::mobileFINumberStepsPastUsedNumbers_data() {
    QTest::addColumn<QStringList>("finos");
    QTest::addColumn<QStringList>("mobileFinos");
    QTest::addColumn<QString>("expected");
    // The clock is set to 2 January 2025 10:20:31, whose time code is 01364A, so a free number is
    // DPD25FIR01364A; a used one steps on to the next time code.
    QTest::newRow("free") << QStringList{} << QStringList{} << "DPD25FIR01364A";
    QTest::newRow("number used") << QStringList{"DPD25FIR01364A"} << QStringList{} << "DPD25FIR01364B";
    // A number counts as used when it is stored as a FINO or as a MOBILEFINO; several used numbers
    // are stepped past one by one.
    QTest::newRow("used as mobile number")
        << QStringList{"DPD25FIR000001"} << QStringList{"DPD25FIR01364A"} << "DPD25FIR01364B";
    QTest::newRow("several used") << QStringList{"DPD25FIR01364A", "DPD25FIR01364C"}
                                  << QStringList{"DPD25FIR01364B"} << "DPD25FIR01364D";
}

void TestDmFI::mobileFINumberStepsPastUsedNumbers() {
    QFETCH(QStringList, finos);
    QFETCH(QStringList, mobileFinos);
    QFETCH(QString, expected);
    TFIFixture& fx = *mobileFx;
    // The mobile fixture is shared between rows, so the numbers from earlier rows are deleted
    // first.
    fx.raw->Exec(QStringLiteral("DELETE FROM FI WHERE FINO LIKE 'DPD25FIR%'"));
    // Each FINO gets the mobile number at the same position, or null when that list is shorter.
    for (int i = 0; i < finos.size(); ++i)
        fx.seed->Report(
            finos[i], false,
            {{QStringLiteral("MOBILEFINO"), i < mobileFinos.size() ? QVariant(mobileFinos[i]) : Null()}});
    for (int i = finos.size(); i < mobileFinos.size(); ++i)
        fx.seed->Report(QStringLiteral("DPD25FIR9%1").arg(i, 5, 10, QLatin1Char('0')), false,
                        {{QStringLiteral("MOBILEFINO"), mobileFinos[i]}});
    clock->SetNow(QDateTime(QDate(2025, 1, 2), QTime(10, 20, 31)));
    QCOMPARE(fx.fi().MakeMobileFINumber(), expected);
    // The same three seconds give the same number while it is not used.
    clock->SetNow(QDateTime(QDate(2025, 1, 2), QTime(10, 20, 32)));
    QCOMPARE(fx.fi().MakeMobileFINumber(), expected);
}

QTEST_GUILESS_MAIN(TestDmFI)
#include "tst_dmfi.moc"
