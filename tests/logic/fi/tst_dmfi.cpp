// The FI data module on a real workspace, in office and in mobile mode: the
// rules of every FI, FI_PER and FI_COM row (keys, log rows, MNINOLINK,
// approximate age), opening the detail data sets, the main list, deleting a
// report as one unit, and the mobile FI numbers.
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
#include "support/tsWorkspace.h"

#include <QtTest>
#include <functional>

namespace {

const QString kAgeMessage = QStringLiteral("Person's age possibly out of logical range!");
const QString kUser = QStringLiteral("RECORDS1");
const QString kUserKey = QStringLiteral("2001");

// One row of FI_LOG.
struct TLogRow {
    QString table;
    int event = -1;
    QString key1, key2, key3, note1, note2, note3;
    QString userId, userKey, uniqueKey;
    QDateTime eventDate;

    QString Describe() const {
        return QStringLiteral("%1/%2 k1=%3 k2=%4 k3=%5 n1=%6 n2=%7 n3=%8 user=%9/%10")
            .arg(table)
            .arg(event)
            .arg(key1, key2, key3, note1, note2, note3, userId, userKey);
    }
};

// The expected part of a log row.
struct TWant {
    QString table;
    int event;
    QString key1, key2, key3, note1, note2;
};

QDateTime AsDateTime(const QVariant& v) {
    if (v.typeId() == QMetaType::QString)
        return QDateTime::fromString(v.toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toDateTime();
}

QList<TLogRow> LogRows(TVhConnection& c) {
    QSqlQuery q = c.Exec(
        QStringLiteral("SELECT EVENT_TABLE, EVENT, KEY1, KEY2, KEY3, NOTE1, NOTE2, NOTE3, USER_ID, USER_KEY, "
                       "UNIQUEKEY, EVENT_DATE FROM FI_LOG"));
    QList<TLogRow> rows;
    while (q.next()) {
        TLogRow r;
        r.table = q.value(0).toString();
        r.event = q.value(1).toInt();
        r.key1 = q.value(2).toString();
        r.key2 = q.value(3).toString();
        r.key3 = q.value(4).toString();
        r.note1 = q.value(5).toString();
        r.note2 = q.value(6).toString();
        r.note3 = q.value(7).toString();
        r.userId = q.value(8).toString();
        r.userKey = q.value(9).toString();
        r.uniqueKey = q.value(10).toString();
        r.eventDate = AsDateTime(q.value(11));
        rows << r;
    }
    // Rows of one moment have no order of their own.
    std::sort(rows.begin(), rows.end(),
              [](const TLogRow& a, const TLogRow& b) { return a.Describe() < b.Describe(); });
    return rows;
}

QStringList Describe(const QList<TWant>& wants) {
    QStringList d;
    for (const TWant& w : wants)
        d << QStringLiteral("%1/%2 k1=%3 k2=%4 k3=%5 n1=%6 n2=%7")
                 .arg(w.table)
                 .arg(w.event)
                 .arg(w.key1, w.key2, w.key3, w.note1, w.note2);
    d.sort();
    return d;
}

QStringList Describe(const QList<TLogRow>& rows) {
    QStringList d;
    for (const TLogRow& r : rows)
        d << QStringLiteral("%1/%2 k1=%3 k2=%4 k3=%5 n1=%6 n2=%7")
                 .arg(r.table)
                 .arg(r.event)
                 .arg(r.key1, r.key2, r.key3, r.note1, r.note2);
    d.sort();
    return d;
}

QVariant Null() {
    return QVariant(QMetaType::fromType<QString>());
}

// Test data written around the module.
class TSeed {
public:
    explicit TSeed(TVhConnection& c) : FC(c) {}

    QString Report(const QString& fiNo, bool noLink = false, const QVariantMap& more = {}) {
        QVariantMap v{{QStringLiteral("FINO"), fiNo},
                      {QStringLiteral("DATE"), QDate(2024, 3, 9)},
                      {QStringLiteral("TIME"), QStringLiteral("22:15")},
                      {QStringLiteral("REASON"), QStringLiteral("007")},
                      {QStringLiteral("INTER"), true},
                      {QStringLiteral("INTEL"), false},
                      {QStringLiteral("SWARRANT"), false},
                      {QStringLiteral("HOUSENU"), QStringLiteral("   412")},
                      {QStringLiteral("QUAD"), QStringLiteral("N")},
                      {QStringLiteral("STREET"), QStringLiteral("MAIN ST")},
                      {QStringLiteral("CITY"), QStringLiteral("BROOKFIELD")},
                      {QStringLiteral("STATE"), QStringLiteral("OH")},
                      {QStringLiteral("ZIP"), QStringLiteral("44403")},
                      {QStringLiteral("OFFNAME"), QStringLiteral("HARLAN, MARGARET A")},
                      {QStringLiteral("OFFNO"), QStringLiteral("101")},
                      {QStringLiteral("TRANSMITTED"), false},
                      {QStringLiteral("MNINOLINK"), noLink},
                      {QStringLiteral("UNIQUEKEY"), Key()}};
        for (auto it = more.begin(); it != more.end(); ++it)
            v.insert(it.key(), it.value());
        Insert(QStringLiteral("FI"), v);
        return v.value(QStringLiteral("UNIQUEKEY")).toString();
    }
    QString Person(const QString& fiNo, const QString& keldid,
                   const QString& last = QStringLiteral("PRUITT")) {
        const QString key = Key();
        Insert(QStringLiteral("FI_PER"), {{QStringLiteral("FINO"), fiNo},
                                          {QStringLiteral("KELDID"), keldid},
                                          {QStringLiteral("LNAME"), last},
                                          {QStringLiteral("FNAME"), QStringLiteral("GORDON")},
                                          {QStringLiteral("MNAME"), QStringLiteral("LEE")},
                                          {QStringLiteral("SSN"), QStringLiteral("123-45-6789")},
                                          {QStringLiteral("DOB"), QDate(1991, 3, 14)},
                                          {QStringLiteral("HISPANIC"), false},
                                          {QStringLiteral("UNIQUEKEY"), key}});
        return key;
    }
    QString Comment(const QString& fiNo, const QString& text = QStringLiteral("Observed.")) {
        const QString key = Key();
        Insert(QStringLiteral("FI_COM"), {{QStringLiteral("FINO"), fiNo},
                                          {QStringLiteral("COMMENTS"), text},
                                          {QStringLiteral("UNIQUEKEY"), key}});
        return key;
    }
    int Count(const QString& sql, const QString& fiNo) {
        return FC.ExecScalar(sql, {{QStringLiteral("F"), fiNo}}).toInt();
    }
    int StoredNoLink(const QString& fiNo) {
        return Count(QStringLiteral("SELECT MNINOLINK FROM FI WHERE FINO = :F"), fiNo);
    }

private:
    QString Key() { return QStringLiteral("TESTKEY%1").arg(++FKeys, 15, 10, QLatin1Char('0')); }
    void Insert(const QString& table, const QVariantMap& values) {
        QStringList cols, params;
        for (auto it = values.begin(); it != values.end(); ++it) {
            cols << QLatin1Char('[') + it.key() + QLatin1Char(']');
            params << QLatin1Char(':') + it.key();
        }
        FC.Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(table, cols.join(QLatin1Char(',')), params.join(QLatin1Char(','))),
                values);
    }
    TVhConnection& FC;
    int FKeys = 0;
};

// A workspace with the FI module made in its context.
struct TFIFixture {
    explicit TFIFixture(bool mobile)
        : ws(TTestWorkspaceOptions{.demo = false, .mobile = mobile}), ctx(ws.ProgramPath()) {
        ctx.Create(ctx.dtmFI);
        raw = ws.Connect(QStringLiteral("FI"));
        seed = std::make_unique<TSeed>(*raw);
    }
    TdtmFI& fi() { return *ctx.dtmFI; }
    TTestWorkspace ws;
    TFIContext ctx;
    std::unique_ptr<TVhConnection> raw;
    std::unique_ptr<TSeed> seed;
};

int gNumber = 0;
QString NewFINo() {
    return QStringLiteral("DPD24FIR%1").arg(++gNumber, 6, 10, QLatin1Char('0'));
}

} // namespace

class TestDmFI : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void creationOpensTheModesTable();
    void pendingEventsStartAtSignIn();
    void reasons();
    void openAllDetailDataSets();
    void openAllDetailDataSetsNamesTheFailingDataSet();
    void mainGridCalculatedFields();

    void officeRowRules_data();
    void officeRowRules();
    void mobileRowRulesLogNothing_data();
    void mobileRowRulesLogNothing();
    void everyNewRowGetsItsOwnKey_data();
    void everyNewRowGetsItsOwnKey();
    void cancelledInsertLeavesNothingPending();
    void refusedDeleteLogsNothing_data();
    void refusedDeleteLogsNothing();

    void refreshMNINoLink_data();
    void refreshMNINoLink();
    void deletingPersonsKeepsMNINoLink_data();
    void deletingPersonsKeepsMNINoLink();
    void mobilePersonPostMarksTheReport_data();
    void mobilePersonPostMarksTheReport();

    void approximateAge_data();
    void approximateAge();
    void approximateAgeOnlyInMobileMode();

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

private:
    TFIFixture& Fx(bool mobile) { return mobile ? *mobileFx : *officeFx; }

    std::unique_ptr<TFIFixture> officeFx;
    std::unique_ptr<TFIFixture> mobileFx;
    std::unique_ptr<TScriptedPrompts> prompts;
    std::unique_ptr<TFixedClock> clock;
};

void TestDmFI::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    SetShortDateFormat(QStringLiteral("M/d/yyyy"));
    clock = std::make_unique<TFixedClock>(QDateTime(QDate(2024, 3, 10), QTime(12, 0, 0)));
    officeFx = std::make_unique<TFIFixture>(false);
    mobileFx = std::make_unique<TFIFixture>(true);
    officeFx->fi().StartPendingEvents(kUser, kUserKey);
}

void TestDmFI::cleanupTestCase() {
    mobileFx.reset();
    officeFx.reset();
    clock.reset();
    SetShortDateFormat(QString());
}

void TestDmFI::init() {
    prompts = std::make_unique<TScriptedPrompts>();
    clock->SetNow(QDateTime(QDate(2024, 3, 10), QTime(12, 0, 0)));
    for (TFIFixture* f : {officeFx.get(), mobileFx.get()})
        f->raw->Exec(QStringLiteral("DELETE FROM FI_LOG"));
}

void TestDmFI::cleanup() {
    // Nothing a test leaves pending reaches the next one.
    for (TFIFixture* f : {officeFx.get(), mobileFx.get()})
        for (TVhCustomDataSet* ds :
             {static_cast<TVhCustomDataSet*>(f->fi().tblFI), static_cast<TVhCustomDataSet*>(f->fi().tblFiPer),
              static_cast<TVhCustomDataSet*>(f->fi().tblFICom)})
            if (ds->Active())
                ds->Cancel();
    QCOMPARE(prompts->Unanswered(), 0);
    prompts.reset();
}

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
        for (TVhMSQuery* q : {m->tblFI, m->tblFiPer, m->tblFICom, m->tblFiPerSearch})
            QCOMPARE(q->GetOrderBy(), QStringLiteral("FINO"));
        QCOMPARE(m->dsFIMainGrid->GetOrderBy(), QStringLiteral("FINO,\"Date\""));
    }
    // A module whose configuration cannot be found is not made.
    TFIContext nowhere(QStringLiteral("/nonexistent/Varnholt.App/FI/fi"));
    QVERIFY_THROWS_EXCEPTION(EVarnholtIniError, nowhere.Create(nowhere.dtmFI));
    QVERIFY(!nowhere.dtmFI);
}

void TestDmFI::pendingEventsStartAtSignIn() {
    TFIContext ctx(officeFx->ws.ProgramPath());
    ctx.Create(ctx.dtmFI);
    TFIPendingEvents& e = ctx.dtmFI->PendingEvents();
    const QList<QPair<TvhTransEvent*, QString>> events = {{&e.evTransFI, QStringLiteral("FI")},
                                                          {&e.evTransFiPer, QStringLiteral("FI_PER")},
                                                          {&e.evTransFiCom, QStringLiteral("FI_COM")}};
    for (const auto& [ev, table] : events) {
        QCOMPARE(ev->sEVENT_TABLE, table);
        QCOMPARE(int(ev->vhEVENT), 255);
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
    QCOMPARE(codes, (QStringList{"007", "001", "005", "002", "003", "006", "004", "008"}));
    QCOMPARE(texts.first(), QStringLiteral("Suspicious Activity"));
    QCOMPARE(FIReasonText(QStringLiteral("006 ")), QStringLiteral("Stop & FI Request"));
    QCOMPARE(FIReasonText(QStringLiteral("999")), QString());
}

void TestDmFI::openAllDetailDataSets() {
    TFIFixture& fx = *officeFx;
    const QString a = NewFINo();
    const QString b = NewFINo();
    fx.seed->Report(a);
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
    m.OpenAllDetailDataSets(QStringLiteral("DPD24FIR%"));
    QVERIFY(m.tblFI->IsEmpty());
}

void TestDmFI::openAllDetailDataSetsNamesTheFailingDataSet() {
    // Its own workspace: the comments table goes away.
    TFIFixture fx(false);
    const QString a = NewFINo();
    fx.seed->Report(a);
    fx.raw->ExecNative(QStringLiteral("DROP TABLE %1")
                           .arg(fx.ws.Backend() == TVhBackend::PostgreSQL ? QStringLiteral("fi.fi_com")
                                                                          : QStringLiteral("FI_COM")));
    TdtmFI& m = fx.fi();
    try {
        m.OpenAllDetailDataSets(a);
        QFAIL("no error");
    } catch (const EDatabaseError& e) {
        QVERIFY2(e.Message().endsWith(QLatin1String("\nDataSet: tblFICom")), qPrintable(e.Message()));
    }
    QVERIFY(m.tblFI->Active());
    QVERIFY(m.tblFiPer->Active());
    QVERIFY(!m.tblFICom->Active());
    QVERIFY(!m.tblFiPerSearch->Active());
}

void TestDmFI::mainGridCalculatedFields() {
    TFIFixture& fx = *officeFx;
    const QString linked = NewFINo();
    const QString unlinked = NewFINo();
    fx.seed->Report(linked, false);
    fx.seed->Report(unlinked, true);
    TVhMSQuery& grid = *fx.fi().dsFIMainGrid;
    grid.Close();
    grid.Open();
    QVERIFY(grid.Locate(QStringLiteral("FINO"), linked));
    QCOMPARE(grid.FieldByName(QStringLiteral("MNINoLinkBMP")).AsInteger(), 0);
    QVERIFY(grid.FieldByName(QStringLiteral("State")).IsNull());
    QVERIFY(grid.Locate(QStringLiteral("FINO"), unlinked));
    QCOMPARE(grid.FieldByName(QStringLiteral("MNINoLinkBMP")).AsInteger(), 1);
    QVERIFY(grid.FieldByName(QStringLiteral("State")).IsNull());
    // The list keeps the form the search frame writes its condition into.
    const QStringList sql = grid.SQL();
    QVERIFY(sql.first().startsWith(QLatin1String("SELECT ")));
    const int where = sql.indexOf(QStringLiteral("WHERE"));
    QVERIFY(where > 0 && where + 1 < sql.size());
    QCOMPARE(sql[where + 1], QStringLiteral("FINO IS NOT NULL"));
    grid.Close();
}

// ---------------------------------------------------------------------------
// Row rules

namespace {

// A scenario works on the module for one report and returns the log rows it
// expects.  `fiNo` is a report with one comment and two persons (KELDID
// "10000412" and "NOLINK000002"); the module's detail data sets are open on it.
using TScenario = std::function<QList<TWant>(TdtmFI& m, const QString& fiNo)>;

const QString kFINote1 = QStringLiteral(
    "DATE,TIME,HOUSENU,QUAD,STREET,HOUSESU,CITY,STATE,ZIP,OFFNAME,OFFNO\rDate,Time,Number,Dir,Street,Unit,"
    "City,State,Zip,\"Reporting Officer\",\"Officer Call #\"");
const QString kPerNote1 = QStringLiteral("Lname,Fname,Mname\r\"Last Name\",\"First Name\",\"Middle Name\"");
const QString kPerDelNote1 =
    QStringLiteral("Lname,Fname,Mname,SSN,DOB\r\"Last Name\",\"First Name\",\"Middle Name\",SSN,DOB");

bool Seek(TVhCustomDataSet& ds, const char* field, const QString& value) {
    return ds.Locate(QLatin1String(field), value);
}

QMap<QString, TScenario> Scenarios() {
    QMap<QString, TScenario> s;
    s[QStringLiteral("add report")] = [](TdtmFI& m, const QString&) -> QList<TWant> {
        const QString no = NewFINo();
        m.OpenAllDetailDataSets(no);
        m.tblFI->Append();
        m.tblFI->FieldByName(QStringLiteral("FINO")).SetAsString(no);
        m.tblFI->FieldByName(QStringLiteral("INTER")).SetAsBoolean(true);
        m.tblFICom->Append();
        m.tblFICom->FieldByName(QStringLiteral("FINO")).SetAsString(no);
        m.tblFI->Post();
        m.tblFICom->Post();
        return {{"FI", etAdd, no, "", "", "", ""}, {"FI_COM", etAdd, no, "", "", "", ""}};
    };
    s[QStringLiteral("edit report")] = [](TdtmFI& m, const QString& no) -> QList<TWant> {
        m.tblFI->Edit();
        m.tblFI->FieldByName(QStringLiteral("CADNO")).SetAsString(QStringLiteral("C24001"));
        m.tblFI->Post();
        return {{"FI", etUpdate, no, "", "", "", ""}};
    };
    s[QStringLiteral("edit comment")] = [](TdtmFI& m, const QString& no) -> QList<TWant> {
        m.tblFICom->Edit();
        m.tblFICom->FieldByName(QStringLiteral("COMMENTS")).SetAsString(QStringLiteral("Changed."));
        m.tblFICom->Post();
        return {{"FI_COM", etUpdate, no, "", "", "", ""}};
    };
    s[QStringLiteral("add person")] = [](TdtmFI& m, const QString& no) -> QList<TWant> {
        m.tblFiPer->Append();
        m.tblFiPer->FieldByName(QStringLiteral("FINO")).SetAsString(no);
        m.tblFiPer->FieldByName(QStringLiteral("KELDID")).SetAsString(QStringLiteral("10000388"));
        m.tblFiPer->FieldByName(QStringLiteral("LNAME")).SetAsString(QStringLiteral("O\"NEIL"));
        m.tblFiPer->FieldByName(QStringLiteral("FNAME")).SetAsString(QStringLiteral("COREY"));
        m.tblFiPer->Post();
        return {{"FI_PER", etAdd, no, "10000388", "", kPerNote1, "\"O\"\"NEIL\",\"COREY\",\"\""}};
    };
    s[QStringLiteral("edit person")] = [](TdtmFI& m, const QString& no) -> QList<TWant> {
        Seek(*m.tblFiPer, "KELDID", QStringLiteral("10000412"));
        m.tblFiPer->Edit();
        m.tblFiPer->FieldByName(QStringLiteral("FNAME")).SetAsString(QStringLiteral("GORDY"));
        m.tblFiPer->Post();
        return {{"FI_PER", etUpdate, no, "10000412", "", kPerNote1, "\"PRUITT\",\"GORDY\",\"LEE\""}};
    };
    // The delete row carries the person in KEY3; KEY2 holds nothing left
    // from the person posted before it.  Recomputing the flag updates the report.
    s[QStringLiteral("post a person, then delete another")] = [](TdtmFI& m,
                                                                 const QString& no) -> QList<TWant> {
        Seek(*m.tblFiPer, "KELDID", QStringLiteral("NOLINK000002"));
        m.tblFiPer->Edit();
        m.tblFiPer->FieldByName(QStringLiteral("TITLE")).SetAsString(QStringLiteral("JR"));
        m.tblFiPer->Post();
        Seek(*m.tblFiPer, "KELDID", QStringLiteral("10000412"));
        m.tblFiPer->Delete();
        return {{"FI_PER", etUpdate, no, "NOLINK000002", "", kPerNote1, "\"PRUITT\",\"GORDON\",\"LEE\""},
                {"FI_PER", etDelete, no, "", "10000412", kPerDelNote1,
                 "\"PRUITT\",\"GORDON\",\"LEE\",\"123-45-6789\",\"3/14/1991\""},
                {"FI", etUpdate, no, "", "", "", ""}};
    };
    s[QStringLiteral("delete comment")] = [](TdtmFI& m, const QString& no) -> QList<TWant> {
        m.tblFICom->Delete();
        return {{"FI_COM", etDelete, no, "", "", "", ""}};
    };
    s[QStringLiteral("delete report row")] = [](TdtmFI& m, const QString& no) -> QList<TWant> {
        m.tblFI->Edit();
        m.tblFI->FieldByName(QStringLiteral("STREET")).SetAsString(QStringLiteral("MAIN \"A\" ST"));
        m.tblFI->FieldByName(QStringLiteral("HOUSESU")).Clear();
        m.tblFI->Post();
        m.tblFI->Delete();
        return {{"FI", etUpdate, no, "", "", "", ""},
                {"FI", etDelete, no, "", "", kFINote1,
                 "3/9/2024,22:15,\"   412\",\"N\",\"MAIN \"\"A\"\" ST\",\"\",\"BROOKFIELD\",\"OH\",\"44403\","
                 "\"HARLAN, MARGARET A\",\"101\""}};
    };
    s[QStringLiteral("import keeps its code")] = [](TdtmFI& m, const QString&) -> QList<TWant> {
        const QString no = NewFINo();
        m.OpenAllDetailDataSets(no);
        m.PendingEvents().evTransFI.vhEVENT = etImport;
        m.tblFI->Append();
        m.tblFI->FieldByName(QStringLiteral("FINO")).SetAsString(no);
        m.tblFI->Post();
        return {{"FI", etImport, no, "", "", "", ""}};
    };
    s[QStringLiteral("edit without a change")] = [](TdtmFI& m, const QString& no) -> QList<TWant> {
        m.tblFICom->Edit();
        m.tblFICom->Post();
        return {{"FI_COM", etUpdate, no, "", "", "", ""}};
    };
    return s;
}

} // namespace

void TestDmFI::officeRowRules_data() {
    QTest::addColumn<QString>("scenario");
    for (const QString& name : Scenarios().keys())
        QTest::newRow(qPrintable(name)) << name;
}

void TestDmFI::officeRowRules() {
    QFETCH(QString, scenario);
    TFIFixture& fx = *officeFx;
    TdtmFI& m = fx.fi();
    const QString no = NewFINo();
    fx.seed->Report(no);
    fx.seed->Person(no, QStringLiteral("10000412"));
    fx.seed->Person(no, QStringLiteral("NOLINK000002"));
    fx.seed->Comment(no);
    m.OpenAllDetailDataSets(no);

    const QList<TWant> want = Scenarios().value(scenario)(m, no);
    const QList<TLogRow> rows = LogRows(*fx.raw);
    QCOMPARE(Describe(rows), Describe(want));
    QSet<QString> keys;
    for (const TLogRow& r : rows) {
        QCOMPARE(r.userId, kUser);
        QCOMPARE(r.userKey, kUserKey);
        QVERIFY(r.note3.isEmpty());
        QCOMPARE(r.eventDate.date(), clock->Today());
        QCOMPARE(r.uniqueKey.size(), 22);
        keys.insert(r.uniqueKey);
    }
    QCOMPARE(keys.size(), rows.size());
    // Nothing is left pending, and no record value waits for the next row.
    const TFIPendingEvents& e = m.PendingEvents();
    for (const TvhTransEvent* ev : {&e.evTransFI, &e.evTransFiPer, &e.evTransFiCom}) {
        QCOMPARE(int(ev->vhEVENT), 255);
        QVERIFY(ev->sKEY2.isEmpty() && ev->sKEY3.isEmpty());
        QVERIFY(ev->sNOTE1.isEmpty() && ev->sNOTE2.isEmpty() && ev->sNOTE3.isEmpty());
        QCOMPARE(ev->sUSER_ID, kUser);
    }
    QVERIFY(prompts->Texts().isEmpty());
}

void TestDmFI::mobileRowRulesLogNothing_data() {
    officeRowRules_data();
}

void TestDmFI::mobileRowRulesLogNothing() {
    QFETCH(QString, scenario);
    TFIFixture& fx = *mobileFx;
    TdtmFI& m = fx.fi();
    const QString no = NewFINo();
    fx.seed->Report(no);
    fx.seed->Person(no, QStringLiteral("10000412"));
    fx.seed->Person(no, QStringLiteral("NOLINK000002"));
    fx.seed->Comment(no);
    m.OpenAllDetailDataSets(no);
    Scenarios().value(scenario)(m, no);
    QCOMPARE(fx.raw->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI_LOG")).toInt(), 0);
    QCOMPARE(int(m.PendingEvents().evTransFI.vhEVENT),
             scenario == QLatin1String("import keeps its code") ? 3 : 255);
    m.PendingEvents().evTransFI.vhEVENT = vhEventNone;
}

void TestDmFI::everyNewRowGetsItsOwnKey_data() {
    QTest::addColumn<bool>("mobile");
    QTest::newRow("office") << false;
    QTest::newRow("mobile") << true;
}

void TestDmFI::everyNewRowGetsItsOwnKey() {
    QFETCH(bool, mobile);
    TFIFixture& fx = Fx(mobile);
    TdtmFI& m = fx.fi();
    const QString no = NewFINo();
    m.OpenAllDetailDataSets(no);
    QSet<QString> keys;
    auto take = [&](TVhCustomDataSet& ds) {
        const QString key = ds.FieldByName(QStringLiteral("UNIQUEKEY")).AsString();
        QCOMPARE(key.size(), 22);
        QVERIFY2(!keys.contains(key), qPrintable(key));
        keys.insert(key);
    };
    m.tblFI->Append();
    take(*m.tblFI);
    m.tblFI->FieldByName(QStringLiteral("FINO")).SetAsString(no);
    m.tblFI->Post();
    for (int i = 0; i < 2; ++i) {
        m.tblFiPer->Append();
        take(*m.tblFiPer);
        m.tblFiPer->FieldByName(QStringLiteral("FINO")).SetAsString(no);
        m.tblFiPer->FieldByName(QStringLiteral("KELDID")).SetAsString(QStringLiteral("1000%1").arg(i));
        m.tblFiPer->Post();
        m.tblFICom->Append();
        take(*m.tblFICom);
        m.tblFICom->FieldByName(QStringLiteral("FINO")).SetAsString(no);
        m.tblFICom->Post();
    }
    m.tblFiPerSearch->Append();
    take(*m.tblFiPerSearch);
    m.tblFiPerSearch->Cancel();
    TVhMSDataSet* own = mobile ? static_cast<TVhMSDataSet*>(m.tblCfgMobile) : m.tblFI_Log;
    own->Append();
    take(*own);
    own->Cancel();
    // The keys were stored.
    QCOMPARE(fx.seed->Count(
                 QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F AND UNIQUEKEY IS NOT NULL"), no),
             1);
    QCOMPARE(
        fx.seed->Count(QStringLiteral("SELECT COUNT(DISTINCT UNIQUEKEY) FROM FI_PER WHERE FINO = :F"), no),
        2);
    QCOMPARE(
        fx.seed->Count(QStringLiteral("SELECT COUNT(DISTINCT UNIQUEKEY) FROM FI_COM WHERE FINO = :F"), no),
        2);
}

void TestDmFI::cancelledInsertLeavesNothingPending() {
    TFIFixture& fx = *officeFx;
    TdtmFI& m = fx.fi();
    const QString no = NewFINo();
    fx.seed->Report(no);
    m.OpenAllDetailDataSets(no);
    // An import that is given up does not make the next insert an import.
    m.PendingEvents().evTransFI.vhEVENT = etImport;
    m.tblFI->Append();
    m.tblFI->Cancel();
    QCOMPARE(int(m.PendingEvents().evTransFI.vhEVENT), 255);
    // A person insert given up, then an edit of a person: logged as the edit.
    m.tblFiPer->Append();
    m.tblFiPer->Cancel();
    QCOMPARE(int(m.PendingEvents().evTransFiPer.vhEVENT), 255);
    const QString other = NewFINo();
    m.OpenAllDetailDataSets(other);
    m.tblFI->Append();
    m.tblFI->FieldByName(QStringLiteral("FINO")).SetAsString(other);
    m.tblFI->Post();
    QCOMPARE(Describe(LogRows(*fx.raw)), Describe(QList<TWant>{{"FI", etAdd, other, "", "", "", ""}}));
}

void TestDmFI::refusedDeleteLogsNothing_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("gone");
    for (const char* table : {"FI", "FI_PER", "FI_COM"}) {
        QTest::addRow("%s locked by another session", table) << QString::fromLatin1(table) << false;
        QTest::addRow("%s deleted by another session", table) << QString::fromLatin1(table) << true;
    }
}

void TestDmFI::refusedDeleteLogsNothing() {
    QFETCH(QString, table);
    QFETCH(bool, gone);
    TFIFixture& fx = *officeFx;
    TdtmFI& m = fx.fi();
    const QString no = NewFINo();
    QMap<QString, QString> keys;
    keys[QStringLiteral("FI")] = fx.seed->Report(no);
    keys[QStringLiteral("FI_PER")] = fx.seed->Person(no, QStringLiteral("NOLINK000001"));
    keys[QStringLiteral("FI_COM")] = fx.seed->Comment(no);
    m.OpenAllDetailDataSets(no);
    TVhCustomDataSet* ds = table == QLatin1String("FI")       ? static_cast<TVhCustomDataSet*>(m.tblFI)
                           : table == QLatin1String("FI_PER") ? static_cast<TVhCustomDataSet*>(m.tblFiPer)
                                                              : static_cast<TVhCustomDataSet*>(m.tblFICom);
    if (gone) {
        fx.raw->Exec(QStringLiteral("DELETE FROM %1 WHERE UNIQUEKEY = :K").arg(table),
                     {{QStringLiteral("K"), keys[table]}});
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->Delete());
    } else {
        auto other = fx.ws.Connect(QStringLiteral("FI"));
        IVhLockProvider& locks = VhLockProvider(other->Backend());
        const QString lock = locks.Take(*other, QStringLiteral("FI"), table, keys[table]);
        QVERIFY_THROWS_EXCEPTION(EVhDBLockError, ds->Delete());
        locks.Release(*other, lock);
        QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FINO = :F").arg(table), no), 1);
    }
    QVERIFY(LogRows(*fx.raw).isEmpty());
    // Nothing of the failed delete waits for the table's next row.
    const TFIPendingEvents& e = m.PendingEvents();
    for (const TvhTransEvent* ev : {&e.evTransFI, &e.evTransFiPer, &e.evTransFiCom}) {
        QCOMPARE(int(ev->vhEVENT), 255);
        QVERIFY(ev->sKEY3.isEmpty());
        QVERIFY(ev->sNOTE1.isEmpty() && ev->sNOTE2.isEmpty());
    }
    if (!gone) {
        ds->Edit();
        ds->Post();
        const QList<TLogRow> rows = LogRows(*fx.raw);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].event, int(etUpdate));
        QCOMPARE(rows[0].table, table);
        QVERIFY(rows[0].key3.isEmpty());
    }
}

// ---------------------------------------------------------------------------
// MNINOLINK

void TestDmFI::refreshMNINoLink_data() {
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<QStringList>("persons");
    QTest::addColumn<bool>("flagBefore");
    QTest::addColumn<int>("flagAfter");
    for (bool mobile : {false, true}) {
        const char* mode = mobile ? "mobile" : "office";
        QTest::addRow("%s: no persons", mode) << mobile << QStringList{} << true << 0;
        QTest::addRow("%s: linked only", mode) << mobile << QStringList{"10000412", "10000388"} << true << 0;
        QTest::addRow("%s: one unlinked", mode)
            << mobile << QStringList{"10000412", "NOLINK000009"} << false << 1;
        QTest::addRow("%s: lower case is linked", mode)
            << mobile << QStringList{"nolink000009", "NoLink1"} << true << 0;
        QTest::addRow("%s: prefix only at the start", mode)
            << mobile << QStringList{"X NOLINK", " NOLINK"} << true << 0;
        QTest::addRow("%s: six letters exactly", mode) << mobile << QStringList{"NOLINK"} << false << 1;
    }
}

void TestDmFI::refreshMNINoLink() {
    QFETCH(bool, mobile);
    QFETCH(QStringList, persons);
    QFETCH(bool, flagBefore);
    QFETCH(int, flagAfter);
    TFIFixture& fx = Fx(mobile);
    const QString no = NewFINo();
    fx.seed->Report(no, flagBefore);
    for (const QString& p : persons)
        fx.seed->Person(no, p);
    TdtmFI& m = fx.fi();
    m.OpenAllDetailDataSets(no);
    m.RefreshMNINoLink();
    QCOMPARE(m.tblFI->State(), TVhDataSetState::Browse);
    QCOMPARE(m.tblFI->FieldByName(QStringLiteral("MNINOLINK")).AsBoolean(), flagAfter == 1);
    QCOMPARE(fx.seed->StoredNoLink(no), flagAfter);
}

void TestDmFI::deletingPersonsKeepsMNINoLink_data() {
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<QStringList>("persons");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<int>("flagAfter");
    for (bool mobile : {false, true}) {
        const char* mode = mobile ? "mobile" : "office";
        QTest::addRow("%s: last unlinked person", mode)
            << mobile << QStringList{"10000412", "NOLINK000001"} << "NOLINK000001" << 0;
        QTest::addRow("%s: linked person, unlinked stays", mode)
            << mobile << QStringList{"10000412", "NOLINK000001"} << "10000412" << 1;
        QTest::addRow("%s: one of two unlinked", mode)
            << mobile << QStringList{"NOLINK000001", "NOLINK000002"} << "NOLINK000002" << 1;
        QTest::addRow("%s: the only person", mode)
            << mobile << QStringList{"NOLINK000001"} << "NOLINK000001" << 0;
    }
}

void TestDmFI::deletingPersonsKeepsMNINoLink() {
    QFETCH(bool, mobile);
    QFETCH(QStringList, persons);
    QFETCH(QString, deleted);
    QFETCH(int, flagAfter);
    TFIFixture& fx = Fx(mobile);
    const QString no = NewFINo();
    fx.seed->Report(no, true);
    for (const QString& p : persons)
        fx.seed->Person(no, p);
    TdtmFI& m = fx.fi();
    m.OpenAllDetailDataSets(no);
    QVERIFY(Seek(*m.tblFiPer, "KELDID", deleted));
    m.tblFiPer->Delete();
    QCOMPARE(fx.seed->StoredNoLink(no), flagAfter);
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI_PER WHERE FINO = :F"), no),
             int(persons.size()) - 1);
    QCOMPARE(m.tblFI->State(), TVhDataSetState::Browse);
}

void TestDmFI::mobilePersonPostMarksTheReport_data() {
    QTest::addColumn<bool>("reportEdited");
    QTest::addColumn<QString>("keldid");
    QTest::addColumn<bool>("marked");
    QTest::newRow("report browsed, unlinked") << false << "NOLINK000007" << true;
    QTest::newRow("report edited, unlinked") << true << "NOLINK000007" << true;
    QTest::newRow("report browsed, linked") << false << "10000412" << false;
    QTest::newRow("report browsed, lower case") << false << "nolink000007" << false;
}

void TestDmFI::mobilePersonPostMarksTheReport() {
    QFETCH(bool, reportEdited);
    QFETCH(QString, keldid);
    QFETCH(bool, marked);
    TFIFixture& fx = *mobileFx;
    TdtmFI& m = fx.fi();
    const QString no = NewFINo();
    fx.seed->Report(no, false);
    m.OpenAllDetailDataSets(no);
    if (reportEdited) {
        m.tblFI->Edit();
        m.tblFI->FieldByName(QStringLiteral("CADNO")).SetAsString(QStringLiteral("C1"));
    }
    m.tblFiPer->Append();
    m.tblFiPer->FieldByName(QStringLiteral("FINO")).SetAsString(no);
    m.tblFiPer->FieldByName(QStringLiteral("KELDID")).SetAsString(keldid);
    m.tblFiPer->Post();
    QCOMPARE(m.tblFI->FieldByName(QStringLiteral("MNINOLINK")).AsBoolean(), marked);
    if (reportEdited) {
        // Only the field is set: the report is posted later with the rest.
        QCOMPARE(m.tblFI->State(), TVhDataSetState::Edit);
        QCOMPARE(fx.seed->StoredNoLink(no), 0);
        QVERIFY(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F AND CADNO IS NULL"),
                               no) == 1);
        m.tblFI->Post();
    }
    QCOMPARE(m.tblFI->State(), TVhDataSetState::Browse);
    QCOMPARE(fx.seed->StoredNoLink(no), marked ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Approximate age

void TestDmFI::approximateAge_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("dob");
    QTest::addColumn<QString>("age");
    QTest::addColumn<bool>("message");
    const QDate today(2024, 3, 10);
    QTest::newRow("born today") << today << today << "0" << false;
    QTest::newRow("birthday later this year") << today << QDate(1990, 3, 11) << "33" << false;
    QTest::newRow("birthday today") << today << QDate(1990, 3, 10) << "34" << false;
    QTest::newRow("birthday earlier this year") << today << QDate(1990, 1, 31) << "34" << false;
    QTest::newRow("born in the future") << today << QDate(2030, 1, 1) << "0" << false;
    QTest::newRow("tomorrow") << today << QDate(2024, 3, 11) << "0" << false;
    QTest::newRow("exactly 100") << today << QDate(1924, 3, 10) << "100" << false;
    QTest::newRow("101") << today << QDate(1923, 3, 10) << "101" << true;
    QTest::newRow("29 February before the birthday")
        << QDate(2023, 2, 28) << QDate(2000, 2, 29) << "22" << false;
    QTest::newRow("29 February on 1 March") << QDate(2023, 3, 1) << QDate(2000, 2, 29) << "23" << false;
}

void TestDmFI::approximateAge() {
    QFETCH(QDate, today);
    QFETCH(QDate, dob);
    QFETCH(QString, age);
    QFETCH(bool, message);
    clock->SetNow(QDateTime(today, QTime(8, 30)));
    TFIFixture& fx = *mobileFx;
    TdtmFI& m = fx.fi();
    const QString no = NewFINo();
    fx.seed->Report(no);
    fx.seed->Person(no, QStringLiteral("10000412"));
    m.OpenAllDetailDataSets(no);
    m.tblFiPer->Edit();
    m.tblFiPer->FieldByName(QStringLiteral("APPROX_AGE")).SetAsString(QStringLiteral("xx"));
    m.tblFiPer->FieldByName(QStringLiteral("DOB")).SetAsDateTime(QDateTime(dob, QTime(0, 0)));
    QCOMPARE(m.tblFiPer->FieldByName(QStringLiteral("APPROX_AGE")).AsString(), age);
    QCOMPARE(prompts->Texts(), message ? QStringList{kAgeMessage} : QStringList{});
    m.tblFiPer->Post();
    QCOMPARE(fx.raw
                 ->ExecScalar(QStringLiteral("SELECT APPROX_AGE FROM FI_PER WHERE FINO = :F"),
                              {{QStringLiteral("F"), no}})
                 .toString(),
             age);
    QCOMPARE(TdtmFI::ApproxAge(dob, today), age.toInt());
}

void TestDmFI::approximateAgeOnlyInMobileMode() {
    for (bool mobile : {false, true}) {
        TFIFixture& fx = Fx(mobile);
        TdtmFI& m = fx.fi();
        const QString no = NewFINo();
        fx.seed->Report(no);
        fx.seed->Person(no, QStringLiteral("10000412"));
        m.OpenAllDetailDataSets(no);
        m.tblFiPer->Edit();
        m.tblFiPer->FieldByName(QStringLiteral("APPROX_AGE")).SetAsString(QStringLiteral("40"));
        // Clearing the date of birth leaves the age alone.
        m.tblFiPer->FieldByName(QStringLiteral("DOB")).Clear();
        QCOMPARE(m.tblFiPer->FieldByName(QStringLiteral("APPROX_AGE")).AsString(), QStringLiteral("40"));
        m.tblFiPer->FieldByName(QStringLiteral("DOB")).SetAsDateTime(QDateTime(QDate(2000, 1, 1), QTime()));
        QCOMPARE(m.tblFiPer->FieldByName(QStringLiteral("APPROX_AGE")).AsString(),
                 mobile ? QStringLiteral("24") : QStringLiteral("40"));
        m.tblFiPer->Cancel();
    }
}

// ---------------------------------------------------------------------------
// Deleting a report

void TestDmFI::deleteReport_data() {
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<int>("comments");
    QTest::addColumn<bool>("person");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("result");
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
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F"), no),
             exists && !deleted ? 1 : 0);
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"), no),
             deleted ? 0 : comments);
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"), neighbour), 1);
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F"), neighbour), 1);

    QList<TWant> want;
    if (deleted && !mobile) {
        for (int i = 0; i < comments; ++i)
            want.append({"FI_COM", etDelete, no, "", "", "", ""});
        want.append({"FI", etDelete, no, "", "", kFINote1,
                     "3/9/2024,22:15,\"   412\",\"N\",\"CANAL \"\"OLD\"\" ST\",\"\",\"BROOKFIELD\",\"OH\","
                     "\"44403\",\"HARLAN, MARGARET A\",\"101\""});
    }
    QCOMPARE(Describe(LogRows(*fx.raw)), Describe(want));
    // The detail data sets show what is left of the report.
    QCOMPARE(m.tblFI->RecordCount(), exists && !deleted ? 1 : 0);
    QCOMPARE(m.tblFICom->RecordCount(), deleted ? 0 : comments);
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
    const QString reportKey = fx.seed->Report(no);
    fx.seed->Comment(no);
    const QString commentKey = fx.seed->Comment(no);
    // Another session edits the row.
    auto other = fx.ws.Connect(QStringLiteral("FI"));
    IVhLockProvider& locks = VhLockProvider(other->Backend());
    const QString lock = locks.Take(*other, QStringLiteral("FI"), locked,
                                    locked == QLatin1String("FI") ? reportKey : commentKey);
    QVERIFY_THROWS_EXCEPTION(EVhDBLockError, m.DeleteReport(no));
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F"), no), 1);
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"), no), 2);
    QVERIFY(LogRows(*fx.raw).isEmpty());
    QCOMPARE(int(m.PendingEvents().evTransFI.vhEVENT), 255);
    QCOMPARE(int(m.PendingEvents().evTransFiCom.vhEVENT), 255);
    // The locks the delete took are given back: once the other session lets
    // go, the delete goes through.
    locks.Release(*other, lock);
    QCOMPARE(int(m.DeleteReport(no)), int(TFIDeleteResult::Deleted));
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"), no), 0);
    QCOMPARE(LogRows(*fx.raw).size(), 3);
}

void TestDmFI::deleteReportFailureDeletesNothing() {
    // Its own workspace: deleting reports fails there.
    TFIFixture fx(false);
    fx.fi().StartPendingEvents(kUser, kUserKey);
    const QString no = NewFINo();
    fx.seed->Report(no);
    fx.seed->Comment(no);
    fx.seed->Comment(no);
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
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, m.DeleteReport(no));
    // The comments deleted before the failure are back.
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F"), no), 2);
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F"), no), 1);
    QVERIFY(LogRows(*fx.raw).isEmpty());
    // Nothing stays locked or open in a transaction: the comments can be edited.
    m.OpenAllDetailDataSets(no);
    m.tblFICom->Edit();
    m.tblFICom->FieldByName(QStringLiteral("COMMENTS")).SetAsString(QStringLiteral("still here"));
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
    QTest::newRow("2 January 10:20:30") << QDateTime(QDate(2024, 1, 2), QTime(10, 20, 30)) << "01364A";
    QTest::newRow("1 January midnight") << QDateTime(QDate(2023, 1, 1), QTime(0, 0, 0)) << "008000";
    QTest::newRow("within three seconds") << QDateTime(QDate(2023, 1, 1), QTime(0, 0, 2)) << "008000";
    QTest::newRow("three seconds later") << QDateTime(QDate(2023, 1, 1), QTime(0, 0, 3)) << "008001";
    QTest::newRow("last moment of a leap year")
        << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)) << "B77E0F";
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
    QTest::newRow("second part") << "01364A"
                                 << "01364B";
    QTest::newRow("hexadecimal carry") << "0130FF"
                                       << "013100";
    QTest::newRow("second part full") << "008E0F"
                                      << "009000";
    QTest::newRow("last of the year") << "B77E0F"
                                      << "000000";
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
    QTest::newRow("free") << QStringList{} << QStringList{} << "DPD25FIR01364A";
    QTest::newRow("number used") << QStringList{"DPD25FIR01364A"} << QStringList{} << "DPD25FIR01364B";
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
    fx.raw->Exec(QStringLiteral("DELETE FROM FI WHERE FINO LIKE 'DPD25FIR%'"));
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
