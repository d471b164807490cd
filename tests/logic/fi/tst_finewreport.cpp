// Add Record up to the record window, on office and mobile workspaces: the
// question, the number (server or workstation), the values of the new report
// and its comment row, a refused or failing number, and giving up a report
// the record window did not save.
#include "admin/adDemoMastCfg.h"
#include "core/utClock.h"
#include "core/utScriptedPrompts.h"
#include "core/utUniqueKey.h"
#include "db/VhLocalRoutines.h"
#include "db/VhMSAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/utFINewReport.h"
#include "support/tsWorkspace.h"

#include <QtTest>

namespace {

// Fixed moment for the clock and for the expected values. The report's TIME must read "10:20"
// because the seconds are dropped, and its DATE must be the start of 2024-05-14. The year 2024
// also picks the CfgNextNumber row that the tests read.
const QDateTime kNow(QDate(2024, 5, 14), QTime(10, 20, 30));

// A workspace with the FI and master configuration modules in its context.
struct TFixture {
    // Loads the demo master configuration dated kNow into CFG, EMPMAST and CAD. It then creates
    // the master configuration module before the FI module. Pending events start only on the
    // office workspace, under RECORDS1. This is why newReportValues expects two FI_LOG rows in
    // office mode and none in mobile mode.
    explicit TFixture(bool mobile) : ws(TTestWorkspaceOptions{.mobile = mobile}), ctx(ws.ProgramPath()) {
        auto cfg = ws.Connect(QStringLiteral("CFG"));
        auto emp = ws.Connect(QStringLiteral("EMPMAST"));
        auto cad = ws.Connect(QStringLiteral("CAD"));
        LoadDemoMastCfg(*cfg, *emp, *cad, kNow.date());
        ctx.Create(ctx.dtmMastCfg);
        ctx.Create(ctx.dtmFI);
        raw = ws.Connect(QStringLiteral("FI"));
        if (!mobile)
            ctx.dtmFI->StartPendingEvents(QStringLiteral("RECORDS1"), QStringLiteral("2001"));
    }
    // Valid only after the constructor has created dtmFI.
    TdtmFI& fi() { return *ctx.dtmFI; }
    // The SQL must use the :F parameter, which is bound to the report number.
    int Count(const QString& sql, const QString& fiNo) {
        return raw->ExecScalar(sql, {{QStringLiteral("F"), fiNo}}).toInt();
    }
    // ws is declared before ctx, so it is constructed first. ctx's initializer relies on that when
    // it reads ws.ProgramPath().
    TTestWorkspace ws;
    TFIContext ctx;
    // A separate connection to FI, used to count stored rows outside the module's data sets.
    std::unique_ptr<TVhConnection> raw;
};

// The mobile user carries "202" and "1001", which must reach OFFNO and OFFPERNO. The office user
// leaves them empty, and those columns are expected to be null.
TFINewReportUser UserOf(bool mobile) {
    if (mobile)
        return {QStringLiteral("MHARLAN"), QStringLiteral("202"), QStringLiteral("1001")};
    return {QStringLiteral("RECORDS1"), QString(), QString()};
}

// Maps a null field to an invalid QVariant, so that office-mode nulls compare equal to QVariant().
QVariant Value(const TVhCustomDataSet& ds, const char* field) {
    const TVhField& f = ds.FieldByName(QLatin1String(field));
    return f.IsNull() ? QVariant() : f.Value();
}

} // namespace

class TestFINewReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void newReportValues_data();
    void newReportValues();
    void officeNumbersComeFromTheServer();
    void answeredNoTakesNoNumber();
    void noNumberAppendsNothing();
    void unsavedReportIsGivenUp_data();
    void unsavedReportIsGivenUp();

private:
    // Picks one of the two shared fixtures.
    TFixture& Fx(bool mobile) { return mobile ? *FMobile : *FOffice; }

    // Both fixtures are built once and shared by every test. Their data sets carry over between
    // tests, which is why cleanup cancels any open insert.
    std::unique_ptr<TFixture> FOffice;
    std::unique_ptr<TFixture> FMobile;
    // Reset to kNow before each test.
    std::unique_ptr<TFixedClock> FClock;
    // Recreated for each test. cleanup requires every queued answer to have been used.
    std::unique_ptr<TScriptedPrompts> FPrompts;
};

void TestFINewReport::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    FClock = std::make_unique<TFixedClock>(kNow);
    FOffice = std::make_unique<TFixture>(false);
    FMobile = std::make_unique<TFixture>(true);
}

// Tears down in the reverse order of creation, with the clock last.
void TestFINewReport::cleanupTestCase() {
    FMobile.reset();
    FOffice.reset();
    FClock.reset();
}

void TestFINewReport::init() {
    FPrompts = std::make_unique<TScriptedPrompts>();
    FClock->SetNow(kNow);
}

// Cancels any insert or edit left on tblFI and tblFICom in both fixtures, so the next test starts
// outside insert state. It then fails the test if a scripted answer was never asked for.
void TestFINewReport::cleanup() {
    for (TFixture* f : {FOffice.get(), FMobile.get()})
        for (TVhCustomDataSet* ds : {static_cast<TVhCustomDataSet*>(f->fi().tblFI),
                                     static_cast<TVhCustomDataSet*>(f->fi().tblFICom)})
            if (ds->Active())
                ds->Cancel();
    QCOMPARE(FPrompts->Unanswered(), 0);
    FPrompts.reset();
}

void TestFINewReport::newReportValues_data() {
    QTest::addColumn<bool>("mobile");
    // Mobile numbers are built from MobileTimeCode(kNow). Office numbers are read from the counter
    // when the test runs.
    QTest::addColumn<QString>("number"); // empty: the server's next FIR number
    QTest::newRow("office: the server's number") << false << "";
    QTest::newRow("mobile: the workstation's number")
        << true << QStringLiteral("DPD24FIR") + TdtmFI::MobileTimeCode(kNow);
}

void TestFINewReport::newReportValues() {
    QFETCH(bool, mobile);
    QFETCH(QString, number);
    TFixture& fx = Fx(mobile);
    auto cfg = fx.ws.Connect(QStringLiteral("CFG"));
    // The expected office number is the stored LASTNUMBER plus one, padded to six digits. For
    // example, 41 becomes "DPD24FIR000042". Earlier tests on the shared office fixture may have
    // moved the counter, so it is read fresh here.
    if (number.isEmpty())
        number = QStringLiteral("DPD24FIR%1")
                     .arg(cfg->ExecScalar(QStringLiteral(
                                              "SELECT LASTNUMBER FROM CfgNextNumber WHERE AGENCY = 'DPD' AND "
                                              "TYPE = 'FIR' AND NUMBERYEAR = 2024"))
                                  .toInt() +
                              1,
                          6, 10, QLatin1Char('0'));
    TFINewReport report(fx.ctx, UserOf(mobile));
    // Start asks exactly one question, so exactly one answer is queued.
    FPrompts->Answer(mrYes);
    QVERIFY(report.Start());
    QCOMPARE(FPrompts->Texts(), QStringList{TFINewReport::QuestionText()});
    QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtWarning);
    QCOMPARE(FPrompts->Records().first().buttons, mbYesNo);
    QCOMPARE(report.FINo(), number);

    // What the record window finds: the report and its comment row, inserting.
    TVhMSQuery& fi = *fx.fi().tblFI;
    TVhMSQuery& com = *fx.fi().tblFICom;
    // Start leaves both rows inserting; posting them is left to the record window.
    QVERIFY(fi.State() == TVhDataSetState::Insert);
    QVERIFY(com.State() == TVhDataSetState::Insert);
    const QDateTime today = kNow.date().startOfDay();
    QCOMPARE(Value(fi, "FINO").toString(), number);
    QCOMPARE(Value(fi, "MOBILEFINO"), mobile ? QVariant(number) : QVariant());
    QCOMPARE(Value(fi, "DATE").toDateTime(), today);
    // kNow is 10:20:30 and only hours and minutes are kept.
    QCOMPARE(Value(fi, "TIME").toString(), QStringLiteral("10:20"));
    QCOMPARE(Value(fi, "INTER").toBool(), true);
    QCOMPARE(Value(fi, "REPTAKER").toString(), UserOf(mobile).UserName);
    QCOMPARE(Value(fi, "REPTAKERD").toDateTime(), today);
    QCOMPARE(Value(fi, "REPTAKERT").toString(), QStringLiteral("10:20"));
    QCOMPARE(Value(fi, "OFFNO"), mobile ? QVariant(QStringLiteral("202")) : QVariant());
    QCOMPARE(Value(fi, "OFFPERNO"), mobile ? QVariant(QStringLiteral("1001")) : QVariant());
    const QString key = Value(fi, "UNIQUEKEY").toString();
    // The report's unique key has 22 characters, and the comment row gets a key of its own.
    QCOMPARE(key.size(), 22);
    QCOMPARE(Value(com, "FINO").toString(), number);
    QVERIFY(Value(com, "UNIQUEKEY").toString() != key);

    // The record window saves: the report is stored as it was filled.
    fi.Post();
    com.Post();
    QCOMPARE(report.Finish(), key);
    // The square brackets quote the column name TIME.
    QSqlQuery q = fx.raw->Exec(QStringLiteral("SELECT [TIME], INTER, REPTAKER, REPTAKERT, OFFNO, OFFPERNO, "
                                              "MOBILEFINO FROM FI WHERE UNIQUEKEY = :K"),
                               {{QStringLiteral("K"), key}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("10:20"));
    QCOMPARE(q.value(1).toInt(), 1);
    QCOMPARE(q.value(2).toString(), UserOf(mobile).UserName);
    QCOMPARE(q.value(3).toString(), QStringLiteral("10:20"));
    QCOMPARE(q.value(4).isNull(), !mobile);
    QCOMPARE(q.value(5).isNull(), !mobile);
    QCOMPARE(q.value(6).isNull(), !mobile);
    // Exactly one comment row is stored per report.
    QCOMPARE(fx.Count(QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"), number), 1);
    // The FI module logs the posts in office mode, and nothing in mobile mode.
    QCOMPARE(fx.Count(QStringLiteral("SELECT COUNT(*) FROM FI_LOG WHERE KEY1 = :F AND EVENT = 0"), number),
             mobile ? 0 : 2);
}

// Two calls in a row advance the counter by one. The number's digits follow the eight-character
// prefix "DPD24FIR", so mid(8) compares them. No prompt is shown.
void TestFINewReport::officeNumbersComeFromTheServer() {
    TFixture& fx = Fx(false);
    const QString first = FINextReportNumber(fx.ctx);
    const QString second = FINextReportNumber(fx.ctx);
    QVERIFY2(first.startsWith(QStringLiteral("DPD24FIR")), qPrintable(first));
    QCOMPARE(second.mid(8).toInt(), first.mid(8).toInt() + 1);
    QVERIFY(FPrompts->Records().isEmpty());
}

// Answering No must not consume a number. The counter row is compared before and after, nothing is
// inserted, and Finish returns an empty key.
void TestFINewReport::answeredNoTakesNoNumber() {
    TFixture& fx = Fx(false);
    auto cfg = fx.ws.Connect(QStringLiteral("CFG"));
    const QString last = QStringLiteral("SELECT LASTNUMBER FROM CfgNextNumber WHERE AGENCY = 'DPD' AND "
                                        "TYPE = 'FIR' AND NUMBERYEAR = 2024");
    const QVariant before = cfg->ExecScalar(last);
    TFINewReport report(fx.ctx, UserOf(false));
    FPrompts->Answer(mrNo);
    QVERIFY(!report.Start());
    QVERIFY(report.FINo().isEmpty());
    QCOMPARE(cfg->ExecScalar(last), before);
    QVERIFY(fx.fi().tblFI->State() != TVhDataSetState::Insert);
    QVERIFY(report.Finish().isEmpty());
}

// Replaces this year's counter row with one at VhMaxSequence so that Start gets no number.
void TestFINewReport::noNumberAppendsNothing() {
    TFixture& fx = Fx(false);
    // The year's sequence is at its end: the server gives no number.
    auto cfg = fx.ws.Connect(QStringLiteral("CFG"));
    const QString where = QStringLiteral(" WHERE AGENCY = 'DPD' AND TYPE = 'FIR' AND NUMBERYEAR = 2024");
    const QVariant last = cfg->ExecScalar(QStringLiteral("SELECT LASTNUMBER FROM CfgNextNumber") + where);
    cfg->Exec(QStringLiteral("DELETE FROM CfgNextNumber") + where);
    cfg->Exec(QStringLiteral("INSERT INTO CfgNextNumber (AGENCY, TYPE, NUMBERYEAR, LASTNUMBER, UNIQUEKEY) "
                             "VALUES ('DPD', 'FIR', 2024, :Max, :U)"),
              {{QStringLiteral("Max"), VhMaxSequence}, {QStringLiteral("U"), NewUniqueKey()}});
    const int reports = fx.raw->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI")).toInt();
    TFINewReport report(fx.ctx, UserOf(false));
    FPrompts->Answer(mrYes);
    // The counter is restored right after Start and before any check. A failing QVERIFY returns
    // from the function, and checking first would leave the shared counter exhausted for later
    // tests.
    const bool started = report.Start();
    // A null result means no row existed beforehand, so the inserted row is deleted rather than
    // updated.
    if (last.isNull())
        cfg->Exec(QStringLiteral("DELETE FROM CfgNextNumber") + where);
    else
        cfg->Exec(QStringLiteral("UPDATE CfgNextNumber SET LASTNUMBER = :L") + where,
                  {{QStringLiteral("L"), last}});
    QVERIFY(!started);
    // The server's message, then ours (error, OK).
    const QStringList texts = FPrompts->Texts();
    // Three prompts appear: the question, the server's message, and finally NumberErrorText as an
    // error with only an OK button.
    QCOMPARE(texts.size(), 3);
    QCOMPARE(texts.last(), TFINewReport::NumberErrorText());
    QCOMPARE(FPrompts->Records().last().type, TMsgDlgType::mtError);
    QCOMPARE(FPrompts->Records().last().buttons, TMsgDlgButtons(mbOK));
    QVERIFY(fx.fi().tblFI->State() != TVhDataSetState::Insert);
    QVERIFY(fx.fi().tblFICom->State() != TVhDataSetState::Insert);
    QCOMPARE(fx.raw->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI")).toInt(), reports);
}

void TestFINewReport::unsavedReportIsGivenUp_data() {
    // A true row calls Finish on a report that was never posted. A false row only lets the report
    // object be destroyed.
    QTest::addColumn<bool>("finish"); // false: the object goes (the record window failed)
    QTest::newRow("Finish") << true;
    QTest::newRow("destroyed") << false;
}

// Uses the mobile fixture. The inner block ends the report's lifetime. Either way, neither data
// set may still be inserting, tblFI holds no row, and nothing is stored under the number that was
// taken.
void TestFINewReport::unsavedReportIsGivenUp() {
    QFETCH(bool, finish);
    TFixture& fx = Fx(true);
    QString number;
    {
        TFINewReport report(fx.ctx, UserOf(true));
        FPrompts->Answer(mrYes);
        QVERIFY(report.Start());
        number = report.FINo();
        if (finish)
            QVERIFY(report.Finish().isEmpty());
    }
    QVERIFY(fx.fi().tblFI->State() != TVhDataSetState::Insert);
    QVERIFY(fx.fi().tblFICom->State() != TVhDataSetState::Insert);
    QVERIFY(fx.fi().tblFI->IsEmpty());
    QCOMPARE(fx.Count(QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F"), number), 0);
    QCOMPARE(fx.Count(QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"), number), 0);
}

QTEST_GUILESS_MAIN(TestFINewReport)
#include "tst_finewreport.moc"
