// What the FI record window writes into its report, without the window
// (TFIRecordEditor, utFILocation), on an office and a mobile workspace: the
// no-link tests of the windows, preparing a report, who may edit, the report
// type, the edit stamp, posting what is pending (and giving it up), the
// stored forms of the location entries, the comments, the status bar, the
// address validation of Enter in Street and the officer pick lists.
#include "core/utClock.h"
#include "core/utDateFormat.h"
#include "core/utErrors.h"
#include "core/utScriptedPrompts.h"
#include "db/VhMSAccess.h"
#include "db/VhRecordLock.h"
#include "db/VhSQLDatabase.h"
#include "logic/access/dmMastCfg.h"
#include "logic/fi/tsFIFixture.h"
#include "logic/fi/utFILocation.h"
#include "logic/fi/utFIRecord.h"
#include "logic/fi/utFIRecordEdit.h"
#include "logic/geo/utGeoValidation.h"

#include <QtTest>

namespace {

// Prompt texts compared whole against what TScriptedPrompts recorded: the first is expected when
// no report type is set, the second when ApplyReportType gets an item outside the list.
const QString kReportTypeError = QStringLiteral("Report type error, please select report type.");
const QString kInvalidSelection = QStringLiteral("Error, Invalid Selection.");

// Address validation as the tests script it.
class TScriptedGeoValidation final : public IGeoValidation {
public:
    // Installs itself as the current address validation and keeps the one SetGeoValidation hands
    // back, so the destructor can restore it. A test must keep the object alive for the whole
    // check; nested instances restore in reverse order.
    explicit TScriptedGeoValidation(bool accept) : FAccept(accept) { FPrevious = SetGeoValidation(this); }
    ~TScriptedGeoValidation() override { SetGeoValidation(FPrevious); }
    TGeoAddress Seen;
    int Calls = 0;
    // Counts calls and keeps a copy of the address exactly as it came in, before any change, so a
    // test can see how the entries were padded on the way in. For example, "412" arrives
    // right-justified in 8 as "     412". When declining it leaves the address untouched and
    // returns false; when accepting it overwrites the fields with padded values, so the caller's
    // trimming and re-justifying on the way back can be checked.
    bool ValidateAddress(TGeoAddress& a) override {
        ++Calls;
        Seen = a;
        if (!FAccept)
            return false;
        // Padded to the same widths the caller sends: house number 8, direction 2, street 30, unit
        // 5, city 18, areas 4. A blank LawSub2 tests that an all-blank value comes back empty.
        a.HouseNumber = QStringLiteral("     100");
        a.Direction = QStringLiteral("N ");
        a.Street = QStringLiteral("ELM ST").leftJustified(30);
        a.CrossStreets = QStringLiteral("OAK AVE / PINE ST");
        a.Unit = QStringLiteral("  2B ");
        a.City = QStringLiteral("WARREN").leftJustified(18);
        a.State = QStringLiteral("OH");
        a.Zip = QStringLiteral("44483");
        a.PlaceName = QStringLiteral("CITY PARK");
        a.PrimaryArea = QStringLiteral("  12");
        a.LawSub1 = QStringLiteral("  3A");
        a.LawSub2 = QStringLiteral("    ");
        a.LawSub3 = QStringLiteral("   7");
        a.FireSub1 = QStringLiteral("  F1");
        return true;
    }

private:
    bool FAccept;
    IGeoValidation* FPrevious = nullptr;
};

// Another session holds the lock of a row while it lives.
class TOtherSessionLock {
public:
    // Opens a second connection to the FI database and takes the row lock through the lock
    // provider of that connection's backend. The session under test then sees the row as held by
    // someone else until this object is destroyed. The same connection releases the lock in the
    // destructor.
    TOtherSessionLock(TTestWorkspace& ws, const QString& table, const QString& key)
        : FOther(ws.Connect(QStringLiteral("FI"))), FLocks(VhLockProvider(FOther->Backend())) {
        FLock = FLocks.Take(*FOther, QStringLiteral("FI"), table, key);
    }
    ~TOtherSessionLock() { FLocks.Release(*FOther, FLock); }

private:
    // Declared before FLocks on purpose: members are initialised in declaration order, and FLocks'
    // initialiser dereferences FOther.
    std::unique_ptr<TVhConnection> FOther;
    IVhLockProvider& FLocks;
    QString FLock;
};

} // namespace

// Each slot runs against the pair of FI workspaces (office and mobile) made once in initTestCase.
// Prompts are answered by a fresh TScriptedPrompts per test function.
class TestFIRecordEdit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void noLinkTests_data();
    void noLinkTests();
    void linkToMNIEnabled_data();
    void linkToMNIEnabled();

    void prepareReport_data();
    void prepareReport();
    void mayEdit_data();
    void mayEdit();
    void lockedRowIsRefused();

    void reportType_data();
    void reportType();
    void applyReportType_data();
    void applyReportType();

    void stampEdited();
    void postPendingOrderAndStamp();
    void failedPostAsksToDiscard_data();
    void failedPostAsksToDiscard();

    void locationFieldLeft_data();
    void locationFieldLeft();
    void comments();
    void saveCommentsSoFar_data();
    void saveCommentsSoFar();
    void statusTexts();

    void addressToValidate();
    void validateStreet_data();
    void validateStreet();
    void officers();

private:
    // Chooses the mobile or office fixture through the pair's call operator, so data-driven rows
    // can run the same check on either workspace.
    TFIFixture& Fx(bool mobile) { return FWs(mobile); }
    // A stored report of the office workspace with its detail data sets open.
    QString OpenReport(const QVariantMap& more = {});
    TdtmFI& Fi() { return FWs.office->fi(); }
    // Counts rows in the database itself through the office seed connection, binding the report
    // number to :F. It therefore tells what was really stored, not what the data sets hold.
    int Stored(const QString& sql, const QString& fiNo) { return FWs.office->seed->Count(sql, fiNo); }

    TFIWorkspacePair FWs;
    std::unique_ptr<TScriptedPrompts> FPrompts;
};

void TestFIRecordEdit::initTestCase() {
    // The check comes before Make, so the workspaces are only created once the test backend is
    // confirmed.
    FI_REQUIRE_TEST_BACKEND();
    FWs.Make();
}

void TestFIRecordEdit::cleanupTestCase() {
    FWs.Free();
}

void TestFIRecordEdit::init() {
    // New scripted prompts per test so answers and records never carry over. FI_LOG is emptied so
    // LogRows sees only the posts of this test.
    FPrompts = std::make_unique<TScriptedPrompts>();
    FWs.office->raw->Exec(QStringLiteral("DELETE FROM FI_LOG"));
}

void TestFIRecordEdit::cleanup() {
    // Cancels any insert or edit left pending in the report, person and comment data sets of both
    // workspaces, so the next test starts in browse. Only active data sets are touched.
    for (TFIFixture* f : {FWs.office.get(), FWs.mobile.get()})
        for (TVhCustomDataSet* ds :
             {static_cast<TVhCustomDataSet*>(f->fi().tblFI), static_cast<TVhCustomDataSet*>(f->fi().tblFiPer),
              static_cast<TVhCustomDataSet*>(f->fi().tblFICom)})
            if (ds->Active())
                ds->Cancel();
    // A test that queued an answer no prompt consumed fails here, after its own checks.
    QCOMPARE(FPrompts->Unanswered(), 0);
    FPrompts.reset();
}

// Seeds a new report in the office workspace with any extra column values from more, then opens
// its detail data sets so tblFI sits on it.
QString TestFIRecordEdit::OpenReport(const QVariantMap& more) {
    const QString no = NewFINo();
    FWs.office->seed->Report(no, false, more);
    Fi().OpenAllDetailDataSets(no);
    return no;
}

// --- no-link tests ---------------------------------------------------------------

void TestFIRecordEdit::noLinkTests_data() {
    // The three rules differ. NotLinked is true only for upper-case NOLINK at the very start.
    // ViewNotLinked is true for NOLINK anywhere, in any case. WindowNotLinked is true for
    // upper-case NOLINK anywhere. A break inside the word ("NOLIN K") or an empty id makes all
    // three false.
    QTest::addColumn<QString>("keldid");
    QTest::addColumn<bool>("notLinked");    // FIPersonNotLinked: MNINOLINK, Link to MNI
    QTest::addColumn<bool>("viewNoLink");   // FIPersonViewNotLinked: View Person
    QTest::addColumn<bool>("windowNoLink"); // FIPersonWindowNotLinked: the person window
    QTest::newRow("an MNI number") << "10000412" << false << false << false;
    QTest::newRow("NOLINK number") << "NOLINK000003" << true << true << true;
    QTest::newRow("six letters only") << "NOLINK" << true << true << true;
    QTest::newRow("lower case") << "nolink000003" << false << true << false;
    QTest::newRow("mixed case") << "NoLink000003" << false << true << false;
    QTest::newRow("in the middle") << "AB NOLINK 7" << false << true << true;
    QTest::newRow("at the end") << "0000NOLINK" << false << true << true;
    QTest::newRow("lower case in the middle") << "AB nolink 7" << false << true << false;
    QTest::newRow("blank before") << " NOLINK1" << false << true << true;
    QTest::newRow("almost") << "NOLIN K00003" << false << false << false;
    QTest::newRow("empty") << "" << false << false << false;
}

void TestFIRecordEdit::noLinkTests() {
    QFETCH(QString, keldid);
    QFETCH(bool, notLinked);
    QFETCH(bool, viewNoLink);
    QFETCH(bool, windowNoLink);
    QCOMPARE(FIPersonNotLinked(keldid), notLinked);
    QCOMPARE(FIPersonViewNotLinked(keldid), viewNoLink);
    QCOMPARE(FIPersonWindowNotLinked(keldid), windowNoLink);
}

// Enabled only when all four conditions hold: office workspace, Add Person allowed, a person
// present, and an id starting with upper-case NOLINK. Each false row turns exactly one of them
// off.
void TestFIRecordEdit::linkToMNIEnabled_data() {
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<bool>("addPerson");
    QTest::addColumn<bool>("hasPerson");
    QTest::addColumn<QString>("keldid");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("office, unlinked person") << false << true << true << "NOLINK000001" << true;
    QTest::newRow("linked person") << false << true << true << "10000412" << false;
    QTest::newRow("lower-case nolink counts as linked") << false << true << true << "nolink000001" << false;
    QTest::newRow("NOLINK not at the start") << false << true << true << "X NOLINK" << false;
    QTest::newRow("Add Person disabled") << false << false << true << "NOLINK000001" << false;
    QTest::newRow("no person") << false << true << false << "NOLINK000001" << false;
    QTest::newRow("mobile") << true << true << true << "NOLINK000001" << false;
}

void TestFIRecordEdit::linkToMNIEnabled() {
    QFETCH(bool, mobile);
    QFETCH(bool, addPerson);
    QFETCH(bool, hasPerson);
    QFETCH(QString, keldid);
    QFETCH(bool, enabled);
    QCOMPARE(FILinkToMNIEnabled(mobile, addPerson, hasPerson, keldid), enabled);
}

// --- opening ---------------------------------------------------------------------

void TestFIRecordEdit::prepareReport_data() {
    // other: tblFI open on a different stored report. edited: open on this report with an unposted
    // CITY change. appended: an insert row carrying this number, opened on top of the other
    // report.
    QTest::addColumn<QString>("held"); // what tblFI holds: other, edited, appended
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<bool>("reopened");
    QTest::addColumn<bool>("raises");
    // When viewing, a pending edit of the same report is kept and anything else is replaced by the
    // stored report in browse. For a new report, whatever tblFI holds for that number is kept as
    // it is. If tblFI holds another report, PrepareReport raises.
    QTest::newRow("view, another report held: opened") << "other" << false << true << false;
    QTest::newRow("view, held with an edit: kept as it is") << "edited" << false << false << false;
    QTest::newRow("view, held as an insert: opened stored") << "appended" << false << true << false;
    QTest::newRow("new, appended: kept") << "appended" << true << false << false;
    QTest::newRow("new, held stored: kept") << "edited" << true << false << false;
    QTest::newRow("new, not prepared: refused") << "other" << true << false << true;
}

void TestFIRecordEdit::prepareReport() {
    QFETCH(QString, held);
    QFETCH(bool, isNew);
    QFETCH(bool, reopened);
    QFETCH(bool, raises);
    const QString no = NewFINo();
    const QString other = NewFINo();
    // Both reports are stored so that reopening either one can find its row.
    FWs.office->seed->Report(other);
    FWs.office->seed->Report(no);
    if (held == QLatin1String("other")) {
        Fi().OpenAllDetailDataSets(other);
    } else if (held == QLatin1String("edited")) {
        Fi().OpenAllDetailDataSets(no);
        Fi().tblFI->Edit();
        Fi().tblFI->FieldByName(QStringLiteral("CITY")).SetAsString(QStringLiteral("PENDING"));
    } else {
        // Stored, and appended again as the main window appends a new report.
        Fi().OpenAllDetailDataSets(other);
        Fi().tblFI->Append();
        Fi().tblFI->FieldByName(QStringLiteral("FINO")).SetAsString(no);
    }
    // The state before the call, so the kept cases can be checked to stay in Edit or Insert rather
    // than being reopened.
    const TVhDataSetState before = Fi().tblFI->State();
    if (raises) {
        try {
            TFIRecordEditor::PrepareReport(Fi(), no, isNew);
            QFAIL("no error");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("The new FI report %1 has not been prepared.").arg(no));
        }
        // After the refusal tblFI has not moved: it still holds the other report.
        QCOMPARE(Fi().tblFI->FieldByName(QStringLiteral("FINO")).AsString(), other);
        return;
    }
    TFIRecordEditor::PrepareReport(Fi(), no, isNew);
    QCOMPARE(Fi().tblFI->FieldByName(QStringLiteral("FINO")).AsString(), no);
    QCOMPARE(Fi().tblFI->State(), reopened ? TVhDataSetState::Browse : before);
    if (held == QLatin1String("edited"))
        QCOMPARE(Fi().tblFI->FieldByName(QStringLiteral("CITY")).AsString(), QStringLiteral("PENDING"));
    // An editor built after preparing takes its report number from the row tblFI now holds.
    TFIRecordEditor record(Fi());
    QCOMPARE(record.ReportFiNo(), no);
}

void TestFIRecordEdit::mayEdit_data() {
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<QString>("access");
    QTest::addColumn<bool>("transmitted");
    QTest::addColumn<bool>("mayEdit");
    // On the office only access "FA" permits editing and TRANSMITTED is ignored. On mobile a
    // transmitted report blocks editing. Every mobile row uses "FA", so access is not varied
    // there.
    QTest::newRow("office, full access") << false << "FA" << false << true;
    QTest::newRow("office, limited access") << false << "LA" << false << false;
    QTest::newRow("office, no access") << false << "XX" << false << false;
    QTest::newRow("office, transmitted flag means nothing") << false << "FA" << true << true;
    QTest::newRow("mobile, not transmitted") << true << "FA" << false << true;
    QTest::newRow("mobile, transmitted") << true << "FA" << true << false;
}

void TestFIRecordEdit::mayEdit() {
    QFETCH(bool, mobile);
    QFETCH(QString, access);
    QFETCH(bool, transmitted);
    QFETCH(bool, mayEdit);
    TFIFixture& fx = Fx(mobile);
    const QString no = NewFINo();
    // The report is seeded in the chosen workspace with only TRANSMITTED overridden.
    fx.seed->Report(no, false, {{QStringLiteral("TRANSMITTED"), transmitted}});
    fx.fi().OpenAllDetailDataSets(no);
    TFIRecordEditor record(fx.fi());
    // IsMobile follows the workspace the data module belongs to.
    QCOMPARE(record.IsMobile(), mobile);
    QCOMPARE(record.MayEdit(access), mayEdit);
}

void TestFIRecordEdit::lockedRowIsRefused() {
    const QString no = NewFINo();
    // Report returns the row's key, which the other session needs to lock that exact row.
    const QString key = FWs.office->seed->Report(no);
    Fi().OpenAllDetailDataSets(no);
    TFIRecordEditor record(Fi());
    {
        // While the lock is held, EnsureEditing fails and tblFI stays in Browse. Exactly one error
        // prompt appears, starting with the lock-refused text. Once the block ends the lock is
        // released and the same call succeeds.
        TOtherSessionLock lock(FWs.office->ws, QStringLiteral("FI"), key);
        QVERIFY(!record.EnsureEditing(*Fi().tblFI));
        QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Browse);
        QCOMPARE(FPrompts->Records().size(), 1);
        QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtError);
        QVERIFY2(FPrompts->LastText().startsWith(VhLockRefusedMessage()), qPrintable(FPrompts->LastText()));
    }
    QVERIFY(record.EnsureEditing(*Fi().tblFI));
    QVERIFY(record.EnsureEditing(*Fi().tblFI)); // already editing
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Edit);
    // A data set that is not open is not edited, and nothing is said.
    Fi().tblFiPerSearch->Close();
    QVERIFY(!record.EnsureEditing(*Fi().tblFiPerSearch));
    QCOMPARE(FPrompts->Records().size(), 1);
    Fi().tblFiPerSearch->Open();
}

// --- report type -----------------------------------------------------------------

void TestFIRecordEdit::reportType_data() {
    QTest::addColumn<QVariantMap>("flags");
    QTest::addColumn<int>("type");
    // INTER wins over INTEL, INTEL wins over SWARRANT, and a report with none of the three has
    // type None. The first two rows set a lower flag as well to prove the priority.
    QTest::newRow("field interview") << QVariantMap{{"INTER", true}, {"INTEL", true}}
                                     << int(TFIReportType::FieldInterview);
    QTest::newRow("intelligence") << QVariantMap{{"INTER", false}, {"INTEL", true}, {"SWARRANT", true}}
                                  << int(TFIReportType::Intelligence);
    QTest::newRow("search warrant") << QVariantMap{{"INTER", false}, {"SWARRANT", true}}
                                    << int(TFIReportType::SearchWarrant);
    QTest::newRow("none") << QVariantMap{{"INTER", false}} << int(TFIReportType::None);
}

void TestFIRecordEdit::reportType() {
    QFETCH(QVariantMap, flags);
    QFETCH(int, type);
    OpenReport(flags);
    TFIRecordEditor record(Fi());
    QCOMPARE(int(record.ReportType()), type);
    // Only None produces the report-type error. Any real type is shown without a prompt.
    record.ReportTypeShown(record.ReportType());
    QCOMPARE(FPrompts->Texts(),
             type == int(TFIReportType::None) ? QStringList{kReportTypeError} : QStringList{});
    // Without a report there is no type.
    Fi().OpenAllDetailDataSets(NewFINo());
    QCOMPARE(int(record.ReportType()), int(TFIReportType::None));
}

void TestFIRecordEdit::applyReportType_data() {
    // item is the list index: 0, 1 and 2 select the first three flags. Each flags character is one
    // field in the order INTER INTEL SWARRANT CRIMESTOP.
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("flags"); // INTER INTEL SWARRANT CRIMESTOP after
    QTest::addColumn<QStringList>("messages");
    // A valid item sets its own flag and clears the other three, CRIMESTOP included. For example,
    // the stored "0011" becomes "0010" for item 2. An out-of-range item (-1 or 3) shows the
    // invalid-selection prompt and leaves the stored flags.
    QTest::newRow("Field Interview Report") << 0 << "1000" << QStringList{};
    QTest::newRow("Intelligence Report") << 1 << "0100" << QStringList{};
    QTest::newRow("Search Warrant Report") << 2 << "0010" << QStringList{};
    QTest::newRow("no item") << -1 << "0011" << QStringList{kInvalidSelection};
    QTest::newRow("past the items") << 3 << "0011" << QStringList{kInvalidSelection};
}

void TestFIRecordEdit::applyReportType() {
    QFETCH(int, item);
    QFETCH(QString, flags);
    QFETCH(QStringList, messages);
    // Stored as a search warrant with CRIMESTOP set.
    OpenReport({{QStringLiteral("INTER"), false},
                {QStringLiteral("SWARRANT"), true},
                {QStringLiteral("CRIMESTOP"), true}});
    TFIRecordEditor record(Fi());
    record.ApplyReportType(item);
    QCOMPARE(FPrompts->Texts(), messages);
    // Every row, invalid ones included, leaves the report in Edit.
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Edit);
    QString now;
    for (const char* f : {"INTER", "INTEL", "SWARRANT", "CRIMESTOP"})
        now += Fi().tblFI->FieldByName(QLatin1String(f)).AsBoolean() ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(now, flags);
}

// --- stamp and posting -----------------------------------------------------------

void TestFIRecordEdit::stampEdited() {
    // StampEdited puts tblFI into Edit and writes the date as a date-time at the start of day into
    // REPTAKERDE and the time as hh:mm text into REPTAKERTE, without posting.
    const QString no = OpenReport();
    TFIRecordEditor record(Fi());
    record.StampEdited();
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Edit);
    QCOMPARE(Fi().tblFI->FieldByName(QStringLiteral("REPTAKERDE")).AsDateTime(),
             QDate(2024, 5, 14).startOfDay());
    QCOMPARE(Fi().tblFI->FieldByName(QStringLiteral("REPTAKERTE")).AsString(), QStringLiteral("10:20"));
    Fi().tblFI->Cancel();
    // Refused (locked by another session): the stamp is given up silently.
    {
        TOtherSessionLock lock(FWs.office->ws, QStringLiteral("FI"),
                               Fi().tblFI->FieldByName(QStringLiteral("UNIQUEKEY")).AsString());
        record.StampEdited();
    }
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Browse);
    QVERIFY(FPrompts->Records().isEmpty());
    QCOMPARE(Stored(QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F AND REPTAKERDE IS NULL"), no), 1);
}

// First nothing is changed, and PostPending returns true without posting, logging or stamping.
// Then the comment and person rows are edited; one PostPending posts both, stamps the report and
// posts it as well.
void TestFIRecordEdit::postPendingOrderAndStamp() {
    const QString no = OpenReport();
    FWs.office->seed->Person(no, QStringLiteral("10000412"));
    FWs.office->seed->Comment(no);
    Fi().OpenAllDetailDataSets(no);
    TFIRecordEditor record(Fi());
    // Gives the editor the report number it posts under.
    record.SetFiNo(no);
    // Nothing pending: nothing posted, no stamp.
    QVERIFY(record.PostPending());
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Browse);
    QVERIFY(LogRows(*FWs.office->raw).isEmpty());
    // The comment and the person pending: both posted, and the report with
    // the stamp that posting them gave it.
    Fi().tblFICom->Edit();
    Fi().tblFICom->FieldByName(QStringLiteral("COMMENTS")).SetAsString(QStringLiteral("Changed."));
    Fi().tblFiPer->Edit();
    Fi().tblFiPer->FieldByName(QStringLiteral("TITLE")).SetAsString(QStringLiteral("SR"));
    QVERIFY(record.PostPending());
    // After the post all three data sets are back in Browse, so nothing is left pending.
    for (TVhCustomDataSet* ds :
         {static_cast<TVhCustomDataSet*>(Fi().tblFI), static_cast<TVhCustomDataSet*>(Fi().tblFiPer),
          static_cast<TVhCustomDataSet*>(Fi().tblFICom)})
        QCOMPARE(ds->State(), TVhDataSetState::Browse);
    QCOMPARE(Stored(QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F AND REPTAKERTE = '10:20'"), no),
             1);
    QCOMPARE(Stored(QStringLiteral("SELECT COUNT(*) FROM FI_PER WHERE FINO = :F AND TITLE = 'SR'"), no), 1);
    QCOMPARE(
        Stored(QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F AND COMMENTS = 'Changed.'"), no),
        1);
    QStringList tables;
    // Each log row becomes table/event. Here every event is 1 because existing rows are updated.
    // The list is sorted because the order of the posts is not asserted.
    for (const TLogRow& r : LogRows(*FWs.office->raw))
        tables << QStringLiteral("%1/%2").arg(r.table).arg(r.event);
    tables.sort();
    QCOMPARE(tables, (QStringList{"FI/1", "FI_COM/1", "FI_PER/1"}));
    QVERIFY(FPrompts->Records().isEmpty());
}

void TestFIRecordEdit::failedPostAsksToDiscard_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("edits kept: the window stays") << int(mrNo);
    QTest::newRow("edits given up: the window may close") << int(mrYes);
}

// The comment row is deleted under the edit, so posting the update fails. The editor then shows
// the error and asks whether to discard. Yes cancels every pending edit and returns true; No keeps
// them and returns false.
void TestFIRecordEdit::failedPostAsksToDiscard() {
    QFETCH(int, answer);
    const QString no = OpenReport();
    const QString key = FWs.office->seed->Comment(no, QStringLiteral("Kept."));
    Fi().OpenAllDetailDataSets(no);
    TFIRecordEditor record(Fi());
    Fi().tblFICom->Edit();
    Fi().tblFICom->FieldByName(QStringLiteral("COMMENTS")).SetAsString(QStringLiteral("Kept. More."));
    // Another workstation removes the comment row meanwhile: the post fails.
    FWs.office->raw->Exec(QStringLiteral("DELETE FROM FI_COM WHERE UNIQUEKEY = :K"),
                          {{QStringLiteral("K"), key}});
    // Answers are queued in the order the prompts come: the error first, then the confirmation.
    FPrompts->Answer(mrOk); // the error
    FPrompts->Answer(TModalResult(answer));
    const bool mayClose = record.PostPendingOrDiscard();
    QCOMPARE(mayClose, answer == mrYes);
    QCOMPARE(FPrompts->Records().size(), 2);
    QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtError);
    QVERIFY(FPrompts->Texts().first().startsWith(
        QStringLiteral("The report could not be saved; nothing of it was stored.\n\n")));
    QCOMPARE(FPrompts->Records().last().type, TMsgDlgType::mtConfirmation);
    QCOMPARE(FPrompts->LastText(),
             QStringLiteral("Your changes to this report could not be saved.\n\nClose the "
                            "report and discard them?"));
    // Kept: still edited, with the text; given up: every edit cancelled
    // (the report's stamp too).
    QCOMPARE(Fi().tblFICom->State(), mayClose ? TVhDataSetState::Browse : TVhDataSetState::Edit);
    // The report follows the comment's state, so the stamp made during the failed post is pending
    // when kept and cancelled when given up. The stored REPTAKERDE stays null either way.
    QCOMPARE(Fi().tblFI->State(), mayClose ? TVhDataSetState::Browse : TVhDataSetState::Edit);
    if (!mayClose)
        QCOMPARE(Fi().tblFICom->FieldByName(QStringLiteral("COMMENTS")).AsString(),
                 QStringLiteral("Kept. More."));
    QCOMPARE(Stored(QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F AND REPTAKERDE IS NULL"), no), 1);
}

// --- location entries and comments -------------------------------------------------

void TestFIRecordEdit::locationFieldLeft_data() {
    // Leaving the entry named by left trims the entry named by field and right-justifies it to its
    // stored width: HOUSENU 6, HOUSESU 5, ZONE, DISTGRID, GEOSUB2 and GEOSUB3 4. For example, " 7
    // " becomes "     7". An all-blank entry becomes empty without an edit, and a value already in
    // that form causes no edit either.
    QTest::addColumn<QString>("left");  // the field of the entry left
    QTest::addColumn<QString>("field"); // the field whose entry is typed
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("edited"); // the report was put into edit for it
    QTest::newRow("Street No.: right-justified in 6") << "HOUSENU"
                                                      << "HOUSENU"
                                                      << "12"
                                                      << "    12" << true;
    QTest::newRow("Street No.: blanks around") << "HOUSENU"
                                               << "HOUSENU"
                                               << " 7 "
                                               << "     7" << true;
    QTest::newRow("Street No.: a blank after") << "HOUSENU"
                                               << "HOUSENU"
                                               << "12345 "
                                               << " 12345" << true;
    QTest::newRow("Street No.: already stored so, no edit") << "HOUSENU"
                                                            << "HOUSENU"
                                                            << "  1234"
                                                            << "  1234" << false;
    QTest::newRow("Street No.: blank, no edit") << "HOUSENU"
                                                << "HOUSENU"
                                                << "   "
                                                << "" << false;
    QTest::newRow("Apt./Lot in 5") << "HOUSESU"
                                   << "HOUSESU"
                                   << "3B"
                                   << "   3B" << true;
    QTest::newRow("primary area in 4") << "ZONE"
                                       << "ZONE"
                                       << "7"
                                       << "   7" << true;
    QTest::newRow("sub-area 1 in 4") << "DISTGRID"
                                     << "DISTGRID"
                                     << "A1"
                                     << "  A1" << true;
    QTest::newRow("sub-area 2 in 4") << "GEOSUB2"
                                     << "GEOSUB2"
                                     << "X"
                                     << "   X" << true;
    QTest::newRow("sub-area 3 in 4") << "GEOSUB3"
                                     << "GEOSUB3"
                                     << "12 "
                                     << "  12" << true;
    // Leaving the officer name also formats Street No., while leaving Apt./Lot formats only
    // Apt./Lot, so "9" stays as typed.
    QTest::newRow("an officer entry stores Street No.") << "OFFNAME"
                                                        << "HOUSENU"
                                                        << "9"
                                                        << "     9" << true;
    QTest::newRow("leaving Apt./Lot leaves Street No.") << "HOUSESU"
                                                        << "HOUSENU"
                                                        << "9"
                                                        << "9" << false;
}

void TestFIRecordEdit::locationFieldLeft() {
    QFETCH(QString, left);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, edited);
    // The typed text is seeded as the stored column value, so the report starts in Browse holding
    // it.
    const QString no = OpenReport({{field, typed}});
    TFIRecordEditor record(Fi());
    record.LocationFieldLeft(left);
    QCOMPARE(Fi().tblFI->FieldByName(field).AsString(), stored);
    // The report is put into Edit only when formatting changes the value.
    QCOMPARE(Fi().tblFI->State(), edited ? TVhDataSetState::Edit : TVhDataSetState::Browse);
    QVERIFY(FPrompts->Records().isEmpty());
}

// CommentsText reads the current comment row. WriteComments puts tblFICom into Edit and sets the
// text, or refuses under another session's lock with one prompt and the stored text kept. An
// appended row gets the editor's report number, and a closed data set yields NotOpen and empty
// text.
void TestFIRecordEdit::comments() {
    const QString no = NewFINo();
    FWs.office->seed->Report(no);
    FWs.office->seed->Comment(no, QStringLiteral("Stored."));
    Fi().OpenAllDetailDataSets(no);
    TFIRecordEditor record(Fi());
    record.SetFiNo(no);
    QCOMPARE(record.CommentsText(), QStringLiteral("Stored."));
    QCOMPARE(int(record.WriteComments(QStringLiteral("Typed."))), int(TFICommentWrite::Written));
    QCOMPARE(Fi().tblFICom->State(), TVhDataSetState::Edit);
    QCOMPARE(record.CommentsText(), QStringLiteral("Typed."));
    Fi().tblFICom->Cancel();
    // Locked by another session: refused, the stored text stays.
    {
        TOtherSessionLock lock(FWs.office->ws, QStringLiteral("FI_COM"),
                               Fi().tblFICom->FieldByName(QStringLiteral("UNIQUEKEY")).AsString());
        QCOMPARE(int(record.WriteComments(QStringLiteral("Other."))), int(TFICommentWrite::Refused));
    }
    QCOMPARE(FPrompts->Records().size(), 1);
    QCOMPARE(record.CommentsText(), QStringLiteral("Stored."));
    // A new comment row without a number gets the report's.
    const QString other = NewFINo();
    Fi().OpenAllDetailDataSets(other);
    // The other report has no comment row, so the text is empty until one is appended.
    QCOMPARE(record.CommentsText(), QString());
    // Appended before SetFiNo so the new row has no number of its own; WriteComments must fill
    // FINO from the editor.
    Fi().tblFICom->Append();
    record.SetFiNo(other);
    QCOMPARE(int(record.WriteComments(QStringLiteral("New."))), int(TFICommentWrite::Written));
    QCOMPARE(Fi().tblFICom->FieldByName(QStringLiteral("FINO")).AsString(), other);
    Fi().tblFICom->Cancel();
    // Comments not open: nothing.
    Fi().tblFICom->Close();
    QCOMPARE(int(record.WriteComments(QStringLiteral("Lost."))), int(TFICommentWrite::NotOpen));
    QCOMPARE(record.CommentsText(), QString());
    Fi().tblFICom->Open();
}

void TestFIRecordEdit::saveCommentsSoFar_data() {
    QTest::addColumn<QString>("state"); // insert, edit, browse
    // An appended comment gets the report number and is posted, logged as event 0. An edited one
    // is posted and logged as event 1. With nothing pending, nothing is written or logged.
    QTest::newRow("new comment: numbered and posted") << "insert";
    QTest::newRow("edited comment: posted") << "edit";
    QTest::newRow("nothing pending: nothing") << "browse";
}

void TestFIRecordEdit::saveCommentsSoFar() {
    QFETCH(QString, state);
    const QString no = NewFINo();
    FWs.office->seed->Report(no);
    if (state != QLatin1String("insert"))
        FWs.office->seed->Comment(no, QStringLiteral("Stored."));
    Fi().OpenAllDetailDataSets(no);
    TFIRecordEditor record(Fi());
    record.SetFiNo(no);
    if (state == QLatin1String("insert"))
        Fi().tblFICom->Append();
    else if (state == QLatin1String("edit"))
        Fi().tblFICom->Edit();
    if (state != QLatin1String("browse"))
        Fi().tblFICom->FieldByName(QStringLiteral("COMMENTS")).SetAsString(QStringLiteral("So far."));
    record.SaveCommentsSoFar();
    QCOMPARE(Fi().tblFICom->State(), TVhDataSetState::Browse);
    QCOMPARE(
        Stored(QStringLiteral("SELECT COUNT(*) FROM FI_COM WHERE FINO = :F AND COMMENTS = 'So far.'"), no),
        state == QLatin1String("browse") ? 0 : 1);
    // No edit stamp: the report is not touched.
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Browse);
    QStringList rows;
    for (const TLogRow& r : LogRows(*FWs.office->raw))
        rows << QStringLiteral("%1/%2").arg(r.table).arg(r.event);
    QCOMPARE(rows, state == QLatin1String("insert") ? QStringList{"FI_COM/0"}
                   : state == QLatin1String("edit") ? QStringList{"FI_COM/1"}
                                                    : QStringList{});
}

// Five status lines of the form label: value. Dates are month, day and year without leading zeros;
// time is text as stored. The edited pair is empty until StampEdited fills it, and with no report
// row every value is empty.
void TestFIRecordEdit::statusTexts() {
    OpenReport({{QStringLiteral("REPTAKER"), QStringLiteral("SEEDER")},
                {QStringLiteral("REPTAKERD"), QDate(2024, 3, 9).startOfDay()},
                {QStringLiteral("REPTAKERT"), QStringLiteral("22:40")}});
    TFIRecordEditor record(Fi());
    QCOMPARE(record.StatusTexts(), (QStringList{"Entered By: SEEDER", "Date Entered: 3/9/2024",
                                                "Time Entered: 22:40", "Date Edited: ", "Time Edited: "}));
    record.StampEdited();
    // mid(3) skips the three entered lines: only the edited date and time change after the stamp.
    QCOMPARE(record.StatusTexts().mid(3), (QStringList{"Date Edited: 5/14/2024", "Time Edited: 10:20"}));
    Fi().tblFI->Cancel();
    Fi().OpenAllDetailDataSets(NewFINo());
    QCOMPARE(
        record.StatusTexts(),
        (QStringList{"Entered By: ", "Date Entered: ", "Time Entered: ", "Date Edited: ", "Time Edited: "}));
}

// --- address validation and officers -------------------------------------------------

void TestFIRecordEdit::addressToValidate() {
    // The entries are, in order: house number, direction, street, unit, city, state, zip, primary
    // area, law sub-areas 1 to 3. The results show each is padded to the width the validation
    // expects. House number is right-justified in 8, while unit and areas are left-justified.
    // Cross streets, place name, fire and EMS sub-areas and directions are sent blank at their
    // widths.
    const TGeoAddress a = FIAddressToValidate(
        {QStringLiteral("  12"), QStringLiteral("N"), QStringLiteral("MAIN ST"), QStringLiteral("3B"),
         QStringLiteral("WARREN"), QStringLiteral("OH"), QStringLiteral("44483"), QStringLiteral("12"),
         QStringLiteral("3A"), QString(), QStringLiteral("123456")});
    QCOMPARE(a.HouseNumber, QStringLiteral("      12"));
    QCOMPARE(a.Direction, QStringLiteral("N "));
    QCOMPARE(a.Street, QStringLiteral("MAIN ST").leftJustified(30));
    QCOMPARE(a.CrossStreets, QString(30, QLatin1Char(' ')));
    QCOMPARE(a.Unit, QStringLiteral("3B   "));
    QCOMPARE(a.City, QStringLiteral("WARREN").leftJustified(18));
    QCOMPARE(a.State, QStringLiteral("OH"));
    QCOMPARE(a.Zip, QStringLiteral("44483"));
    QCOMPARE(a.PlaceName, QString(55, QLatin1Char(' ')));
    // The validation gets areas left-justified ("12" gives "12  "), while the stored report keeps
    // them right-justified, as locationFieldLeft shows.
    QCOMPARE(a.PrimaryArea, QStringLiteral("12  "));
    QCOMPARE(a.LawSub1, QStringLiteral("3A  "));
    QCOMPARE(a.LawSub2, QStringLiteral("    "));
    // Padded, never cut: a longer entry reaches the validation whole.
    QCOMPARE(a.LawSub3, QStringLiteral("123456"));
    for (const QString& s : {a.FireSub1, a.FireSub2, a.FireSub3, a.EmsSub1, a.EmsSub2, a.EmsSub3})
        QCOMPARE(s, QStringLiteral("    "));
    for (const QString& d : a.Directions)
        QCOMPARE(d, QStringLiteral(" "));
}

// The result is decided by the validation's answer and the lock. Accepted on a free report writes
// the values. A decline returns Declined with no prompt. An acceptance on a report locked
// elsewhere returns Refused with one prompt.
void TestFIRecordEdit::validateStreet_data() {
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("result");
    QTest::newRow("accepted") << true << false << int(TFIStreetResult::Written);
    QTest::newRow("declined") << false << false << int(TFIStreetResult::Declined);
    QTest::newRow("accepted, report locked") << true << true << int(TFIStreetResult::Refused);
}

void TestFIRecordEdit::validateStreet() {
    QFETCH(bool, accept);
    QFETCH(bool, locked);
    QFETCH(int, result);
    TScriptedGeoValidation geo(accept);
    const QString no = OpenReport();
    TFIRecordEditor record(Fi());
    std::unique_ptr<TOtherSessionLock> lock;
    if (locked)
        lock = std::make_unique<TOtherSessionLock>(
            FWs.office->ws, QStringLiteral("FI"),
            Fi().tblFI->FieldByName(QStringLiteral("UNIQUEKEY")).AsString());
    TFILocationEntries entries;
    entries.HouseNumber = QStringLiteral("412");
    entries.Street = QStringLiteral("MAIN ST");
    QCOMPARE(int(FIValidateStreet(record, entries)), result);
    // The validation is called exactly once in every case, the refused one included, so the lock
    // is only tried after it accepts.
    QCOMPARE(geo.Calls, 1);
    QCOMPARE(geo.Seen.HouseNumber, QStringLiteral("     412"));
    QCOMPARE(FPrompts->Records().size(), locked ? 1 : 0);
    QStringList now;
    for (const char* f : {"HOUSENU", "QUAD", "STREET", "HOUSESU", "CITY", "STATE", "ZIP", "ZONE", "DISTGRID",
                          "GEOSUB2", "GEOSUB3"})
        now << Fi().tblFI->FieldByName(QLatin1String(f)).AsString();
    // The accepted values are written back with trailing blanks trimmed. The justified fields are
    // re-padded to their stored widths: "     100" in 8 becomes "   100" in 6. LawSub2's blanks
    // become empty.
    if (result == int(TFIStreetResult::Written)) {
        // Values 1, 2, 3, 5, 6, 7, 8 and 10 to 13; trailing blanks gone,
        // the justified ones right-justified, a blank one empty.
        QCOMPARE(now, (QStringList{"   100", "N", "ELM ST", "   2B", "WARREN", "OH", "44483", "  12", "  3A",
                                   "", "   7"}));
        QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Edit);
    } else {
        // Declined or refused: the fields hold what the seed stored, and the report stays in
        // Browse.
        QCOMPARE(now,
                 (QStringList{"   412", "N", "MAIN ST", "", "BROOKFIELD", "OH", "44403", "", "", "", ""}));
        QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Browse);
    }
    // In every case the database still has the seeded street: a Written result only edits the row
    // and posts nothing.
    QCOMPARE(Stored(QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F AND STREET = 'MAIN ST'"), no), 1);
}

void TestFIRecordEdit::officers() {
    TFIContext ctx(FWs.office->ws.ProgramPath());
    ctx.Create(ctx.dtmMastCfg);
    auto emp = FWs.office->ws.Connect(QStringLiteral("EMPMAST"));
    // EMPMAST is emptied first so the pick list offers only the five employees inserted here.
    emp->Exec(QStringLiteral("DELETE FROM EMPMAST"));
    struct TEmployee {
        const char* name;
        QVariant callNo;
        bool hide;
    };
    // The rows cover a padded call number, a hidden employee, an all-blank call number and a null
    // one. This shows which of them the pick list drops.
    const QList<TEmployee> employees = {{"ADAMS, AL", QStringLiteral("101  "), false},
                                        {"BROWN, BO", QStringLiteral("  7"), false},
                                        {"CLARK, CY", QStringLiteral("102"), true},
                                        {"DAVIS, DI", QStringLiteral("     "), false},
                                        {"EVANS, ED", QVariant(), false}};
    int n = 0;
    // The ++n inside the U entry runs first, since a braced list is evaluated left to right. P and
    // K then use the same n: the second employee gets "UNIT 2", "P2" and a key padded with zeros
    // to 15 digits.
    for (const TEmployee& e : employees)
        emp->Exec(
            QStringLiteral("INSERT INTO EMPMAST (NAME, LNAME, CALLNO, HIDE, UNIT, PERNO, RANK, UNIQUEKEY) "
                           "VALUES (:N, :L, :C, :H, :U, :P, 'PTL', :K)"),
            {{QStringLiteral("N"), QString::fromLatin1(e.name)},
             {QStringLiteral("L"), QString::fromLatin1(e.name).section(QLatin1Char(','), 0, 0)},
             {QStringLiteral("C"), e.callNo.isValid() ? e.callNo : Null()},
             {QStringLiteral("H"), e.hide},
             {QStringLiteral("U"), QStringLiteral("UNIT %1").arg(++n)},
             {QStringLiteral("P"), QStringLiteral("P%1").arg(n)},
             {QStringLiteral("K"), QStringLiteral("EMPKEY%1").arg(n, 15, 10, QLatin1Char('0'))}});
    // The query is read-only, makes no record locks and is ordered by CALLNO by default. Opening
    // the pick list filters out hidden rows and blank or null call numbers, and CALLNOTRIM carries
    // the call number without blanks ("  7" gives "7").
    std::unique_ptr<TVhMSQuery> officers(NewFIOfficerQuery(ctx.dtmMastCfg->dbEmpMast, nullptr));
    QVERIFY(officers->ReadOnly());
    QVERIFY(!officers->RecordLocksMake());
    QCOMPARE(officers->GetOrderBy(), QStringLiteral("CALLNO"));
    FIOpenOfficerPickList(*officers);
    QStringList offered;
    for (officers->First(); !officers->Eof(); officers->Next())
        offered << officers->FieldByName(QStringLiteral("NAME")).AsString() + QLatin1Char('|') +
                       officers->FieldByName(QStringLiteral("CALLNOTRIM")).AsString();
    offered.sort();
    // Hidden employees and those without a call number are not offered.
    QCOMPARE(offered, (QStringList{"ADAMS, AL|101", "BROWN, BO|7"}));
    // true orders by the name columns; false returns to call-number order, written in lower case.
    FISortOfficers(*officers, true);
    QCOMPARE(officers->GetOrderBy(), QStringLiteral("LNAME, FNAME, MNAME, TITLE"));
    FISortOfficers(*officers, false);
    QCOMPARE(officers->GetOrderBy(), QStringLiteral("callno"));

    // A choice fills the four officer fields, only while the report is edited.
    OpenReport();
    TVhCustomDataSet& report = *Fi().tblFI;
    // While the report is in Browse a matching choice writes nothing. In Edit a value that matches
    // no officer also writes nothing.
    FIChooseOfficer(report, *officers, QStringLiteral("CALLNOTRIM"), QStringLiteral("7"));
    QCOMPARE(report.State(), TVhDataSetState::Browse);
    QCOMPARE(report.FieldByName(QStringLiteral("OFFNAME")).AsString(), QStringLiteral("HARLAN, MARGARET A"));
    report.Edit();
    FIChooseOfficer(report, *officers, QStringLiteral("NAME"), QStringLiteral("NOBODY"));
    QCOMPARE(report.FieldByName(QStringLiteral("OFFNAME")).AsString(), QStringLiteral("HARLAN, MARGARET A"));
    FIChooseOfficer(report, *officers, QStringLiteral("CALLNOTRIM"), QStringLiteral("7"));
    QStringList chosen;
    for (const char* f : {"OFFNO", "OFFNAME", "OFFUNIT", "OFFPERNO"})
        chosen << report.FieldByName(QLatin1String(f)).AsString();
    // The match on CALLNOTRIM "7" fills OFFNO with the untrimmed CALLNO "  7", plus the name, unit
    // and personnel number of that row.
    QCOMPARE(chosen, (QStringList{"  7", "BROWN, BO", "UNIT 2", "P2"}));
    report.Cancel();
}

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFIRecordEdit)
#include "tst_firecordedit.moc"
