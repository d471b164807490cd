// The person commands of the FI record window without the window
// (TFIPersonCommands), on an office workspace with the MNI module: Add, Edit,
// View and Delete Person, Link to MNI and the Status column - what they ask
// and say, what the MNI library is asked, which rows change, which log rows
// are written and where the window's own part comes in (the hooks) - and the
// rules of the person window (code tables, Edit/View MNI).
#include "core/utClock.h"
#include "core/utDateFormat.h"
#include "core/utErrors.h"
#include "core/utScriptedPrompts.h"
#include "db/VhDataSet.h"
#include "db/VhMSAccess.h"
#include "db/VhRecordLock.h"
#include "logic/access/dmAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/fi/tsFIFixture.h"
#include "logic/fi/utFIPersonCommands.h"
#include "logic/fi/utFIRecordEdit.h"
#include "logic/mni/dmMNI.h"
#include "logic/mni/utMNILink.h"
#include "logic/mni/utMNITypes.h"

#include <QtTest>

namespace {

// Logged reports any log row whose user differs from kUser or kUserKey, so the commands must log
// under this user.
const TFIViewUser kViewUser{kUser, kUserKey, QStringLiteral("FA")};
// NOTE3 of the log row written for a link; linkToMNI finds that row by this text.
const QString kLinkNote3 = QStringLiteral("Person linked to MNI record");

// The MNI library as the tests script it: records the calls, answers as told.
class TScriptedMniLink final : public IMniLink {
public:
    // Returned by MasterNameIndexLinked when it is called with an empty MNI number, which is the
    // picker case.
    QString PickAnswer;
    // The MNI number the library reports as linked; empty means no link was made.
    QString LinkAnswer;
    QString Failure; // raised by MasterNameIndexLinked when set
    // Each call is recorded with its arguments before Failure can throw, so failing calls are
    // listed too.
    QStringList Calls;
    // A copy of the person passed to the most recent LinkMNIFromRecord call.
    TVhMNI_General LinkedPerson;

    // With a Failure set, it throws that text after recording the call. Otherwise an empty mniNo
    // gets PickAnswer and a given number gets "IGNORED", which no test reads back.
    QString MasterNameIndexLinked(const QString& mniNo, const QString& userName,
                                  const QString& moduleName) override {
        Calls << QStringLiteral("MasterNameIndexLinked(%1,%2,%3)").arg(mniNo, userName, moduleName);
        if (!Failure.isEmpty())
            throw Exception(Failure);
        return mniNo.isEmpty() ? PickAnswer : QStringLiteral("IGNORED");
    }
    QString LinkMNIFromRecord(const QString& userName, const QString& moduleName, const QString& note,
                              const TVhMNI_General& person) override {
        Calls << QStringLiteral("LinkMNIFromRecord(%1,%2,%3)").arg(userName, moduleName, note);
        LinkedPerson = person;
        return LinkAnswer;
    }
};

} // namespace

class TestFIPersonCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void addPerson_data();
    void addPerson();
    void addPersonOfAMissingMNIRecord();
    void addPersonWithoutTheLibrary();
    void editPerson_data();
    void editPerson();
    void viewPerson_data();
    void viewPerson();
    void deletePerson_data();
    void deletePerson();
    void linkToMNI_data();
    void linkToMNI();
    void chooseStatus_data();
    void chooseStatus();
    void mobileCommandsOfTheOfficeOnly();

    void personWindowCodeTables();
    void personWindowMNIRecord_data();
    void personWindowMNIRecord();

private:
    TdtmFI& Fi() { return *FCtx->dtmFI; }
    // A stored report with persons (KELDID, last name), its data sets open,
    // the first person current.
    QString OpenReport(const QList<QPair<QString, QString>>& persons);
    // Commands for the open report whose hooks write into FEvents.
    std::unique_ptr<TFIPersonCommands> Commands();
    // The KELDID of tblFiPer's current row.
    QString CurrentMNINumber() { return Fi().tblFiPer->FieldByName(QStringLiteral("KELDID")).AsString(); }
    // Counts through the fixture's seed connection, with F bound to the report number.
    int Stored(const QString& sql, const QString& fiNo) { return FFx->seed->Count(sql, fiNo); }
    // The log rows of the test, as TABLE/EVENT KEY2 KEY3 NOTE3.
    QStringList Logged();

    // The office workspace; the mobile fixture appears only in mobileCommandsOfTheOfficeOnly.
    std::unique_ptr<TFIFixture> FFx;
    std::unique_ptr<TFIContext> FCtx;
    std::unique_ptr<TScriptedPrompts> FPrompts;
    std::unique_ptr<TFixedClock> FClock;
    // Built by OpenReport for the report under test and dropped in cleanup.
    std::unique_ptr<TFIRecordEditor> FRecord;
    // Reassigned to a blank link in init and installed with SetMniLink, so calls and answers never
    // carry over between tests.
    TScriptedMniLink FLink;
    QStringList FEvents;
    // What the dialog hook returns after FInDialog has run.
    TModalResult FDialogResult = mrOk;
    // Runs inside the dialog hook while the person row is still inserting or editing, which lets a
    // test read or change the row.
    std::function<void()> FInDialog;
};

// The short date format M/d/yyyy makes the copied DOB read "3/14/1991". The clock at 10:20:30
// makes REPTAKERTE read "10:20". After creating the four modules and starting pending events for
// kUser, it seeds two MNI persons. 10000412 has every field that addPerson checks; 10000388 has
// names only.
void TestFIPersonCommands::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    SetShortDateFormat(QStringLiteral("M/d/yyyy"));
    FClock = std::make_unique<TFixedClock>(QDateTime(QDate(2024, 5, 14), QTime(10, 20, 30)));
    FFx = std::make_unique<TFIFixture>(false);
    FCtx = std::make_unique<TFIContext>(FFx->ws.ProgramPath());
    FCtx->Create(FCtx->dtmMastCfg);
    FCtx->Create(FCtx->dtmAccess);
    FCtx->Create(FCtx->dtmMNI);
    FCtx->Create(FCtx->dtmFI);
    Fi().StartPendingEvents(kUser, kUserKey);
    // Two persons of the master name index.
    auto mni = FFx->ws.Connect(QStringLiteral("MNI"));
    const QList<QVariantMap> persons = {
        {{"KELDID", "10000412"},   {"LNAME", "PRUITT"}, {"FNAME", "GORDON"},
         {"MNAME", "LEE"},         {"TITLE", "JR"},     {"DOB", QDate(1991, 3, 14)},
         {"APPROX_AGE", "33"},     {"RACE", "W"},       {"SEX", "M"},
         {"ETHNICITY", 3902},      {"HEIGHT", "511"},   {"WEIGHT", 185},
         {"HAIR", "BRO"},          {"EYES", "HAZ"},     {"SSN", "123-45-6789"},
         {"IDNO", "RT123456"},     {"IDSTATE", "PA"},   {"IDTYPE", "DL"},
         {"B_CITY", "YOUNGSTOWN"}, {"B_NATION", "USA"}},
        {{"KELDID", "10000388"}, {"LNAME", "OKAFOR"}, {"FNAME", "ADA"}},
    };
    // Numbers the seeded keys. The first becomes "MNIKEY0000000000000001", with six letters and
    // sixteen zero-padded digits.
    int n = 0;
    // Columns and their named parameters are built in the same pass over each map, so they stay
    // aligned whatever order the keys come in.
    for (const QVariantMap& p : persons) {
        QStringList columns, params;
        QVariantMap bound;
        for (auto it = p.begin(); it != p.end(); ++it) {
            columns << it.key();
            params << QLatin1Char(':') + it.key();
            bound.insert(it.key(), it.value());
        }
        columns << QStringLiteral("UNIQUEKEY");
        params << QStringLiteral(":UNIQUEKEY");
        bound.insert(QStringLiteral("UNIQUEKEY"),
                     QStringLiteral("MNIKEY%1").arg(++n, 16, 10, QLatin1Char('0')));
        mni->Exec(QStringLiteral("INSERT INTO MNI (%1) VALUES (%2)").arg(columns.join(','), params.join(',')),
                  bound);
    }
}

// Drops the context before the fixture whose workspace it was built on, then clears the date
// format.
void TestFIPersonCommands::cleanupTestCase() {
    FCtx.reset();
    FFx.reset();
    FClock.reset();
    SetShortDateFormat(QString());
}

// Empties FI_LOG so that Logged sees only the rows this test writes.
void TestFIPersonCommands::init() {
    FPrompts = std::make_unique<TScriptedPrompts>();
    FLink = TScriptedMniLink();
    SetMniLink(&FLink);
    FEvents.clear();
    FDialogResult = mrOk;
    FInDialog = nullptr;
    FFx->raw->Exec(QStringLiteral("DELETE FROM FI_LOG"));
}

// Cancels any pending edit on the report, person and comment data sets before the editor goes. It
// then uninstalls the scripted link and fails the test if a queued answer was left unused.
void TestFIPersonCommands::cleanup() {
    for (TVhCustomDataSet* ds :
         {static_cast<TVhCustomDataSet*>(Fi().tblFI), static_cast<TVhCustomDataSet*>(Fi().tblFiPer),
          static_cast<TVhCustomDataSet*>(Fi().tblFICom)})
        if (ds->Active())
            ds->Cancel();
    FRecord.reset();
    SetMniLink(nullptr);
    QCOMPARE(FPrompts->Unanswered(), 0);
    FPrompts.reset();
}

// Marks the report as having an unlinked person when any given KELDID counts as not linked under
// FIPersonNotLinked. For example, {NOLINK000001} sets the flag. It then stores the persons, opens
// the detail data sets and points a new editor at the report.
QString TestFIPersonCommands::OpenReport(const QList<QPair<QString, QString>>& persons) {
    const QString no = NewFINo();
    bool noLink = false;
    for (const auto& p : persons)
        noLink = noLink || FIPersonNotLinked(p.first);
    FFx->seed->Report(no, noLink);
    for (const auto& [keldid, last] : persons)
        FFx->seed->Person(no, keldid, last);
    Fi().OpenAllDetailDataSets(no);
    FRecord = std::make_unique<TFIRecordEditor>(Fi());
    FRecord->SetFiNo(no);
    return no;
}

// Each hook appends one event. The events are "mode", "dialog <state> <KELDID> <FINO>" read while
// the dialog is up, "reread <KELDID>" (or "reread -" with no person), and "activate".
std::unique_ptr<TFIPersonCommands> TestFIPersonCommands::Commands() {
    TFIPersonHooks hooks;
    hooks.EnterPersonMode = [this] { FEvents << QStringLiteral("mode"); };
    hooks.ShowPersonDialog = [this] {
        TVhCustomDataSet& p = *Fi().tblFiPer;
        FEvents << QStringLiteral("dialog %1 %2 %3")
                       .arg(DataSetStateName(p.State()), p.FieldByName(QStringLiteral("KELDID")).AsString(),
                            p.FieldByName(QStringLiteral("FINO")).AsString());
        if (FInDialog)
            FInDialog();
        return FDialogResult;
    };
    hooks.PersonsReread = [this] {
        FEvents << QStringLiteral("reread ") +
                       (Fi().tblFiPer->IsEmpty() ? QStringLiteral("-") : CurrentMNINumber());
    };
    hooks.ActivateWindow = [this] { FEvents << QStringLiteral("activate"); };
    return std::make_unique<TFIPersonCommands>(*FRecord, kViewUser, hooks);
}

// Each row reads "table/event key2 key3 note3" with the trailing blanks trimmed. An empty key
// shows as a double space, as in "FI_PER/2  NOLINK000003". The rows are sorted, so tests compare
// sets of rows regardless of write order.
QStringList TestFIPersonCommands::Logged() {
    QStringList rows;
    for (const TLogRow& r : LogRows(*FFx->raw)) {
        rows << QStringLiteral("%1/%2 %3 %4 %5")
                    .arg(r.table)
                    .arg(r.event)
                    .arg(r.key2, r.key3, r.note3)
                    .trimmed();
        if (r.userId != kUser || r.userKey != kUserKey)
            rows << QStringLiteral("wrong user: ") + r.userId;
    }
    rows.sort();
    return rows;
}

// --- Add Person ------------------------------------------------------------------

void TestFIPersonCommands::addPerson_data() {
    QTest::addColumn<QString>("picked");
    QTest::addColumn<int>("dialogResult");
    QTest::addColumn<bool>("added");
    // An empty pick means the picker was cancelled. The person window is never shown, so the
    // dialog result of that row is not used.
    QTest::newRow("picker cancelled") << "" << int(mrNone) << false;
    QTest::newRow("person window cancelled") << "10000412" << int(mrCancel) << false;
    QTest::newRow("person window OK") << "10000412" << int(mrOk) << true;
}

void TestFIPersonCommands::addPerson() {
    QFETCH(QString, picked);
    QFETCH(int, dialogResult);
    QFETCH(bool, added);
    // The report starts with one unlinked person, so a successful add makes two rows.
    const QString no = OpenReport({{QStringLiteral("NOLINK000001"), QStringLiteral("AARON")}});
    FLink.PickAnswer = picked;
    FDialogResult = TModalResult(dialogResult);
    // In the person window: the row copied from the MNI record, the report stamped.
    QStringList copied;
    // Reads the row while it is inserting. It collects the fields copied from MNI person 10000412,
    // its DOB in the short date format, and the report's REPTAKERTE stamp.
    FInDialog = [&] {
        TVhCustomDataSet& p = *Fi().tblFiPer;
        for (const char* f :
             {"LNAME", "FNAME", "MNAME", "TITLE", "APPROX_AGE", "RACE", "SEX", "Ethnicity", "HEIGHT",
              "WEIGHT", "HAIR", "EYES", "SSN", "IDNO", "IDSTATE", "IDTYPE", "BIRTHPLACE", "NATION"})
            copied << p.FieldByName(QLatin1String(f)).AsString();
        copied << FormatShortDate(p.FieldByName(QStringLiteral("DOB")).AsDateTime().date());
        copied << Fi().tblFI->FieldByName(QStringLiteral("REPTAKERTE")).AsString();
    };
    Commands()->AddPerson();
    // The picker is called with an empty MNI number, the view user and the module name "Field
    // Interview".
    QCOMPARE(FLink.Calls, QStringList{QStringLiteral("MasterNameIndexLinked(,RECORDS1,Field Interview)")});
    QStringList events{QStringLiteral("mode")};
    // The dialog opens only after a pick. The list is always re-read; it ends on the new person
    // after OK and on the original one otherwise.
    if (!picked.isEmpty())
        events << QStringLiteral("dialog Insert 10000412 ") + no;
    events << QStringLiteral("reread ") +
                  (added ? QStringLiteral("10000412") : QStringLiteral("NOLINK000001"));
    QCOMPARE(FEvents, events);
    if (!picked.isEmpty())
        QCOMPARE(copied,
                 (QStringList{"PRUITT", "GORDON", "LEE",        "JR",  "33",        "W",           "M",
                              "3902",   "511",    "185",        "BRO", "HAZ",       "123-45-6789", "RT123456",
                              "PA",     "DL",     "YOUNGSTOWN", "USA", "3/14/1991", "10:20"}));
    QCOMPARE(Fi().tblFiPer->State(), TVhDataSetState::Browse);
    QCOMPARE(Fi().tblFiPer->RecordCount(), added ? 2 : 1);
    QCOMPARE(Stored(QStringLiteral("SELECT COUNT(*) FROM FI_PER WHERE FINO = :F"), no), added ? 2 : 1);
    // The report was put into edit (and stamped when a person was taken):
    // the window posts it when it closes.
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Edit);
    // REPTAKERTE is stamped as soon as a person is picked, even if the person window is then
    // cancelled.
    QCOMPARE(Fi().tblFI->FieldByName(QStringLiteral("REPTAKERTE")).IsNull(), picked.isEmpty());
    // An insert (event 0) is logged only when the person window returns OK.
    QCOMPARE(Logged(), added ? QStringList{QStringLiteral("FI_PER/0 10000412")} : QStringList{});
    QVERIFY(FPrompts->Records().isEmpty());
}

// The picker returns a number that has no MNI row. AddPerson raises the "not found" error after
// entering person mode and before any dialog, and no person row is left behind.
void TestFIPersonCommands::addPersonOfAMissingMNIRecord() {
    const QString no = OpenReport({});
    FLink.PickAnswer = QStringLiteral("99999999");
    auto commands = Commands();
    try {
        commands->AddPerson();
        QFAIL("no error");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), QStringLiteral("MNI record 99999999 was not found."));
    }
    QCOMPARE(FEvents, QStringList{QStringLiteral("mode")});
    QCOMPARE(Fi().tblFiPer->State(), TVhDataSetState::Browse);
    QVERIFY(Fi().tblFiPer->IsEmpty());
    QCOMPARE(Stored(QStringLiteral("SELECT COUNT(*) FROM FI_PER WHERE FINO = :F"), no), 0);
}

// With no library installed, only its message is shown and the report is not put into edit.
void TestFIPersonCommands::addPersonWithoutTheLibrary() {
    OpenReport({});
    SetMniLink(nullptr);
    Commands()->AddPerson();
    QCOMPARE(FPrompts->Texts(), QStringList{MNILinkUnavailableMessage()});
    QCOMPARE(FEvents, QStringList{QStringLiteral("mode")});
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Browse);
}

// --- Edit Person -----------------------------------------------------------------

void TestFIPersonCommands::editPerson_data() {
    QTest::addColumn<bool>("person");
    QTest::addColumn<int>("dialogResult");
    QTest::newRow("no person") << false << int(mrOk);
    QTest::newRow("OK") << true << int(mrOk);
    QTest::newRow("Cancel") << true << int(mrCancel);
}

// The second person is made current so the dialog must open on 10000388, and the dialog changes
// TITLE to "SR".
void TestFIPersonCommands::editPerson() {
    QFETCH(bool, person);
    QFETCH(int, dialogResult);
    QList<QPair<QString, QString>> persons;
    if (person)
        persons = {{QStringLiteral("10000412"), QStringLiteral("AARON")},
                   {QStringLiteral("10000388"), QStringLiteral("BAKER")}};
    const QString no = OpenReport(persons);
    if (person)
        QVERIFY(Fi().tblFiPer->Locate(QStringLiteral("KELDID"), QStringLiteral("10000388")));
    FDialogResult = TModalResult(dialogResult);
    FInDialog = [this] {
        Fi().tblFiPer->FieldByName(QStringLiteral("TITLE")).SetAsString(QStringLiteral("SR"));
    };
    Commands()->EditPerson();
    // The change is kept only when a person exists and the window returns OK.
    const bool ok = person && dialogResult == mrOk;
    if (!person) {
        // With no person, only an information message appears and no hook runs.
        QCOMPARE(FPrompts->Texts(), QStringList{QStringLiteral("There is no person to edit.")});
        QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtInformation);
        QVERIFY(FEvents.isEmpty());
    } else {
        QStringList events{QStringLiteral("mode"), QStringLiteral("dialog Edit 10000388 ") + no};
        if (ok)
            events << QStringLiteral("reread 10000388");
        QCOMPARE(FEvents, events);
        QVERIFY(FPrompts->Records().isEmpty());
    }
    QCOMPARE(Fi().tblFiPer->State(), TVhDataSetState::Browse);
    QCOMPARE(Stored(QStringLiteral("SELECT COUNT(*) FROM FI_PER WHERE FINO = :F AND TITLE = 'SR'"), no),
             ok ? 1 : 0);
    // OK stamps the report; Cancel leaves it alone.
    QCOMPARE(Fi().tblFI->State(), ok ? TVhDataSetState::Edit : TVhDataSetState::Browse);
    // A person edit is logged as event 1.
    QCOMPARE(Logged(), ok ? QStringList{QStringLiteral("FI_PER/1 10000388")} : QStringList{});
}

// --- View Person -----------------------------------------------------------------

void TestFIPersonCommands::viewPerson_data() {
    // The flags give what each case must do. Any KELDID containing NOLINK in any case counts as
    // unlinked here. Blank or empty numbers show nothing and log nothing.
    QTest::addColumn<QString>("keldid"); // empty: no person
    QTest::addColumn<bool>("library");
    QTest::addColumn<bool>("shown");     // the MNI record is shown
    QTest::addColumn<bool>("notLinked"); // "Person is not linked to the MNI."
    QTest::addColumn<bool>("logged");
    QTest::newRow("linked person") << "10000412" << true << true << false << true;
    QTest::newRow("NOLINK number") << "NOLINK000012" << true << false << true << true;
    QTest::newRow("lower-case nolink is not linked either")
        << "nolink000013" << true << false << true << true;
    QTest::newRow("NOLINK in the middle") << "AB NOLINK 7" << true << false << true << true;
    QTest::newRow("no person") << "" << true << false << false << false;
    QTest::newRow("blank number") << "   " << true << false << false << false;
    QTest::newRow("no library: only its message, nothing logged")
        << "10000412" << false << false << false << false;
    QTest::newRow("no library, unlinked person") << "NOLINK000012" << false << false << true << true;
}

void TestFIPersonCommands::viewPerson() {
    QFETCH(QString, keldid);
    QFETCH(bool, library);
    QFETCH(bool, shown);
    QFETCH(bool, notLinked);
    QFETCH(bool, logged);
    // The report holds one person with the given KELDID, or none.
    const QString no = keldid.isEmpty() ? OpenReport({}) : OpenReport({{keldid, QStringLiteral("AARON")}});
    if (!library)
        SetMniLink(nullptr);
    Commands()->ViewPerson();
    QStringList texts;
    if (notLinked)
        texts << QStringLiteral("Person is not linked to the MNI.");
    // The library's message appears only for a linked person when no library is installed.
    if (!library && !notLinked && !keldid.isEmpty())
        texts << MNILinkUnavailableMessage();
    QCOMPARE(FPrompts->Texts(), texts);
    QCOMPARE(
        FLink.Calls,
        shown ? QStringList{QStringLiteral("MasterNameIndexLinked(%1,RECORDS1,Field Interview)").arg(keldid)}
              : QStringList{});
    QStringList events;
    // A logged view enters person mode and activates the window. The list is re-read in every
    // case, on the trimmed KELDID.
    if (logged)
        events << QStringLiteral("mode") << QStringLiteral("activate");
    events << QStringLiteral("reread ") + (keldid.isEmpty() ? QStringLiteral("-") : keldid.trimmed());
    QCOMPARE(FEvents, events);
    // A view is logged as event 19, with the KELDID in key2, an empty key3 and NOTE3 "MNI record
    // viewed".
    QCOMPARE(Logged(), logged ? QStringList{QStringLiteral("FI_PER/19 %1  MNI record viewed").arg(keldid)}
                              : QStringList{});
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Browse);
    Q_UNUSED(no);
}

// --- Delete Person ---------------------------------------------------------------

void TestFIPersonCommands::deletePerson_data() {
    // answers are queued in order for the two confirmations. In the "gone" case the row has been
    // deleted behind the data set. In the "locked" case another connection holds the report's
    // lock.
    QTest::addColumn<QString>("keldid"); // the current person; empty: none
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("situation"); // plain, gone, locked
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("noLinkAfter");
    QTest::newRow("last unlinked person, Yes Yes")
        << "NOLINK000003" << QList<int>{mrYes, mrYes} << "plain" << true << 0;
    QTest::newRow("linked person, Yes Yes") << "10000412" << QList<int>{mrYes, mrYes} << "plain" << true << 1;
    QTest::newRow("first question No") << "NOLINK000003" << QList<int>{mrNo} << "plain" << false << 1;
    QTest::newRow("second question No") << "NOLINK000003" << QList<int>{mrYes, mrNo} << "plain" << false << 1;
    QTest::newRow("no person") << "" << QList<int>{} << "plain" << false << 0;
    QTest::newRow("deleted by another user") << "10000412" << QList<int>{} << "gone" << true << 1;
    QTest::newRow("report locked by another user") << "10000412" << QList<int>{} << "locked" << false << 1;
}

void TestFIPersonCommands::deletePerson() {
    QFETCH(QString, keldid);
    QFETCH(QList<int>, answers);
    QFETCH(QString, situation);
    QFETCH(bool, deleted);
    QFETCH(int, noLinkAfter);
    QList<QPair<QString, QString>> persons;
    if (!keldid.isEmpty())
        persons = {{QStringLiteral("NOLINK000003"), QStringLiteral("AARON")},
                   {QStringLiteral("10000412"), QStringLiteral("BAKER")}};
    // The report holds the unlinked NOLINK000003 first and the linked 10000412 second; the row
    // under test is then made current.
    const QString no = OpenReport(persons);
    if (!keldid.isEmpty())
        QVERIFY(Fi().tblFiPer->Locate(QStringLiteral("KELDID"), keldid));
    for (int a : answers)
        FPrompts->Answer(TModalResult(a));
    std::unique_ptr<TVhConnection> other;
    QString lock;
    if (situation == QLatin1String("gone"))
        FFx->raw->Exec(QStringLiteral("DELETE FROM FI_PER WHERE FINO = :F AND KELDID = :K"),
                       {{QStringLiteral("F"), no}, {QStringLiteral("K"), keldid}});
    if (situation == QLatin1String("locked")) {
        // A second connection takes the lock on the report's FI row by its UNIQUEKEY.
        other = FFx->ws.Connect(QStringLiteral("FI"));
        lock = VhLockProvider(other->Backend())
                   .Take(*other, QStringLiteral("FI"), QStringLiteral("FI"),
                         Fi().tblFI->FieldByName(QStringLiteral("UNIQUEKEY")).AsString());
    }
    Commands()->DeletePerson();
    // The lock is released before any check. A failing check returns early, and the lock would
    // otherwise block later tests.
    if (other)
        VhLockProvider(other->Backend()).Release(*other, lock);

    QStringList texts;
    QStringList events;
    if (situation == QLatin1String("locked")) {
        QCOMPARE(FPrompts->Records().size(), 1);
        // Only the lock refusal appears, and the report is not put into edit.
        QVERIFY2(FPrompts->LastText().startsWith(VhLockRefusedMessage()), qPrintable(FPrompts->LastText()));
        QVERIFY(FEvents.isEmpty()); // refused before the persons became the edit mode
        QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Browse);
    } else {
        if (keldid.isEmpty()) {
            // With no person there is no question, only the message; person mode is still entered.
            texts << QStringLiteral("There is no person to Delete.");
        } else if (situation == QLatin1String("gone")) {
            texts << QStringLiteral("The record is not longer available");
        } else {
            texts << QStringLiteral("ARE YOU SURE YOU WANT TO DELETE PERSON ") + keldid;
            if (answers.size() > 1)
                texts << QStringLiteral("RECORD ") + keldid + QStringLiteral(" WILL BE DELETED");
            QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtConfirmation);
        }
        QCOMPARE(FPrompts->Texts(), texts);
        events << QStringLiteral("mode");
        if (situation == QLatin1String("gone"))
            events << QStringLiteral("reread NOLINK000003");
        QCOMPARE(FEvents, events);
    }
    // For example: no persons gives 0, one deleted leaves 1, and nothing deleted leaves 2. A
    // "gone" row also counts as deleted because it is no longer stored.
    const int left = keldid.isEmpty() ? 0 : deleted ? 1 : 2;
    QCOMPARE(Fi().tblFiPer->RecordCount(), left);
    QCOMPARE(Stored(QStringLiteral("SELECT COUNT(*) FROM FI_PER WHERE FINO = :F"), no), left);
    // A delete recomputes MNINOLINK (and posts the report, logged).
    const bool deletedHere = deleted && situation == QLatin1String("plain");
    // Deleting NOLINK000003 leaves only a linked person, so the flag becomes 0. Deleting 10000412
    // leaves the unlinked one, so the flag becomes 1.
    QCOMPARE(FFx->seed->StoredNoLink(no), keldid.isEmpty() ? 0 : noLinkAfter);
    QStringList want;
    if (deletedHere)
        want << QStringLiteral("FI/1") << QStringLiteral("FI_PER/2  ") + keldid;
    QCOMPARE(Logged(), want);
}

// --- Link to MNI -----------------------------------------------------------------

void TestFIPersonCommands::linkToMNI_data() {
    QTest::addColumn<QString>("keldid");
    // In the "already linked" rows the library is never asked, so the answer is not used.
    QTest::addColumn<QString>("answer"); // the MNI number the library links to
    QTest::addColumn<QString>("after");  // KELDID afterwards
    QTest::addColumn<bool>("asked");     // the library was asked
    QTest::newRow("linked to a record") << "NOLINK000010"
                                        << "10000388"
                                        << "10000388" << true;
    QTest::newRow("the library links to nothing") << "NOLINK000010"
                                                  << ""
                                                  << "NOLINK000010" << true;
    QTest::newRow("already linked") << "10000412"
                                    << "10000388"
                                    << "10000412" << false;
    QTest::newRow("lower-case nolink counts as linked") << "nolink000010"
                                                        << "10000388"
                                                        << "nolink000010" << false;
}

void TestFIPersonCommands::linkToMNI() {
    QFETCH(QString, keldid);
    QFETCH(QString, answer);
    QFETCH(QString, after);
    QFETCH(bool, asked);
    // A quote in the last name exercises the quoting in NOTE2. The WEIGHT and BIRTHPLACE edits are
    // posted, and FI_LOG is emptied only after them, so only the link's rows are counted.
    const QString no = OpenReport(
        {{QStringLiteral("10000999"), QStringLiteral("AARON")}, {keldid, QStringLiteral("O\"NEIL")}});
    QVERIFY(Fi().tblFiPer->Locate(QStringLiteral("KELDID"), keldid));
    Fi().tblFiPer->Edit();
    Fi().tblFiPer->FieldByName(QStringLiteral("WEIGHT")).Clear();
    Fi().tblFiPer->FieldByName(QStringLiteral("BIRTHPLACE")).SetAsString(QStringLiteral("WARREN"));
    Fi().tblFiPer->Post();
    FFx->raw->Exec(QStringLiteral("DELETE FROM FI_LOG"));
    FLink.LinkAnswer = answer;
    auto commands = Commands();
    // The command is enabled exactly when FIPersonNotLinked holds for the current KELDID.
    QCOMPARE(commands->LinkToMNIEnabled(true), FIPersonNotLinked(keldid));
    commands->LinkToMNI();
    QCOMPARE(CurrentMNINumber(), after);
    // The person ends up stored under the new number, or under the old one when no link was made.
    QCOMPARE(
        Stored(QStringLiteral("SELECT COUNT(*) FROM FI_PER WHERE FINO = :F AND KELDID = '%1'").arg(after),
               no),
        1);
    if (!asked) {
        QCOMPARE(FPrompts->Texts(), QStringList{QStringLiteral("Person is already linked to a MNI record.")});
        QVERIFY(FLink.Calls.isEmpty());
        QVERIFY(Logged().isEmpty());
        return;
    }
    QVERIFY(FPrompts->Records().isEmpty());
    QCOMPARE(FLink.Calls, QStringList{QStringLiteral("LinkMNIFromRecord(RECORDS1,Field Interview,Information "
                                                     "provided from Field Interview)")});
    // The person as a record: empty weight 0, birthplace as birth city.
    QCOMPARE(FLink.LinkedPerson.KELDID, keldid);
    QCOMPARE(FLink.LinkedPerson.LName, QStringLiteral("O\"NEIL"));
    QCOMPARE(FLink.LinkedPerson.FName, QStringLiteral("GORDON"));
    QCOMPARE(FLink.LinkedPerson.Weight, 0);
    QCOMPARE(FLink.LinkedPerson.BirthCity, QStringLiteral("WARREN"));
    QCOMPARE(FLink.LinkedPerson.SSN, QStringLiteral("123-45-6789"));
    QCOMPARE(FLink.LinkedPerson.DOB.date(), QDate(1991, 3, 14));
    // MNINOLINK recomputed in both cases; the link logged when there was one.
    QCOMPARE(FFx->seed->StoredNoLink(no), answer.isEmpty() ? 1 : 0);
    QCOMPARE(Fi().tblFI->State(), TVhDataSetState::Browse);
    // With a link: the person's edit (logged as every person edit is) and
    // the link itself.
    QStringList want{QStringLiteral("FI/1")};
    if (!answer.isEmpty())
        want << QStringLiteral("FI_PER/1 %1").arg(after)
             << QStringLiteral("FI_PER/1 %1  %2").arg(after, kLinkNote3);
    QCOMPARE(Logged(), want);
    // NOTE2 quotes each name and doubles an inner quote, so O"NEIL becomes "O""NEIL". Once linked,
    // the command is disabled.
    if (!answer.isEmpty()) {
        const QList<TLogRow> rows = LogRows(*FFx->raw);
        const auto row =
            std::find_if(rows.begin(), rows.end(), [](const TLogRow& r) { return r.note3 == kLinkNote3; });
        QVERIFY(row != rows.end());
        QCOMPARE(row->key1, no);
        QCOMPARE(row->note1, kPerNote1);
        QCOMPARE(row->note2, QStringLiteral("\"O\"\"NEIL\",\"GORDON\",\"LEE\""));
        QVERIFY(!commands->LinkToMNIEnabled(true));
    }
}

// --- the Status column -----------------------------------------------------------

void TestFIPersonCommands::chooseStatus_data() {
    // A "past" row is index 2 of two rows; a "before" row is -1.
    QTest::addColumn<QString>("which"); // the row of the second person, or one past or before the rows
    QTest::addColumn<QVariant>("status");
    QTest::addColumn<QVariant>("stored"); // STATUS of the second person afterwards
    QTest::addColumn<bool>("posted");
    QTest::newRow("a status chosen") << "second" << QVariant(5303) << QVariant(5303) << true;
    QTest::newRow("the same status: nothing") << "second" << QVariant(5302) << QVariant(5302) << false;
    QTest::newRow("cleared") << "second" << QVariant() << QVariant() << true;
    QTest::newRow("past the rows: nothing") << "past" << QVariant(5303) << QVariant(5302) << false;
    QTest::newRow("before the rows: nothing") << "before" << QVariant(5303) << QVariant(5302) << false;
}

void TestFIPersonCommands::chooseStatus() {
    QFETCH(QString, which);
    QFETCH(QVariant, status);
    QFETCH(QVariant, stored);
    QFETCH(bool, posted);
    const QString no = OpenReport({{QStringLiteral("10000412"), QStringLiteral("AARON")},
                                   {QStringLiteral("10000388"), QStringLiteral("BAKER")}});
    // Both persons start at status 5302, and the data set is refreshed to see it.
    FFx->raw->Exec(QStringLiteral("UPDATE FI_PER SET STATUS = 5302 WHERE FINO = :F"),
                   {{QStringLiteral("F"), no}});
    Fi().tblFiPer->Refresh();
    QVERIFY(Fi().tblFiPer->Locate(QStringLiteral("KELDID"), QStringLiteral("10000388")));
    // RecNo counts from one, so the row index is one less. The first person is then made current,
    // so choosing must move to the chosen row.
    const int second = Fi().tblFiPer->RecNo() - 1;
    QVERIFY(Fi().tblFiPer->Locate(QStringLiteral("KELDID"), QStringLiteral("10000412")));
    const int row = which == QLatin1String("second") ? second : which == QLatin1String("past") ? 2 : -1;
    Commands()->ChooseStatus(row, status);
    const QVariant now = FFx->raw->ExecScalar(QStringLiteral("SELECT STATUS FROM FI_PER WHERE FINO = :F AND "
                                                             "KELDID = '10000388'"),
                                              {{QStringLiteral("F"), no}});
    // Null is mapped to -1 on both sides so that a cleared status compares.
    QCOMPARE(now.isNull() ? -1 : now.toInt(), stored.isNull() ? -1 : stored.toInt());
    // The chosen row is current; a post re-reads the list on it and stamps the report.
    QCOMPARE(CurrentMNINumber(),
             which == QLatin1String("second") ? QStringLiteral("10000388") : QStringLiteral("10000412"));
    QCOMPARE(FEvents, posted ? QStringList{QStringLiteral("reread 10000388")} : QStringList{});
    QCOMPARE(Fi().tblFI->State(), posted ? TVhDataSetState::Edit : TVhDataSetState::Browse);
    QCOMPARE(Fi().tblFiPer->State(), TVhDataSetState::Browse);
    QCOMPARE(Logged(), posted ? QStringList{QStringLiteral("FI_PER/1 10000388")} : QStringList{});
    QVERIFY(FPrompts->Records().isEmpty());
}

void TestFIPersonCommands::mobileCommandsOfTheOfficeOnly() {
    // View Person and Link to MNI belong to office mode: a mobile unit's
    // commands do nothing, and Link to MNI is never enabled there.
    TFIFixture mobile(true);
    // Uses its own mobile workspace with an unlinked person and only two hooks. No hook may fire,
    // the library is not called, and KELDID and FI_LOG stay unchanged.
    const QString no = NewFINo();
    mobile.seed->Report(no, true);
    mobile.seed->Person(no, QStringLiteral("NOLINK000001"));
    mobile.fi().OpenAllDetailDataSets(no);
    TFIRecordEditor record(mobile.fi());
    record.SetFiNo(no);
    TFIPersonHooks hooks;
    hooks.EnterPersonMode = [this] { FEvents << QStringLiteral("mode"); };
    hooks.PersonsReread = [this] { FEvents << QStringLiteral("reread"); };
    TFIPersonCommands commands(record, kViewUser, hooks);
    QVERIFY(commands.HasCurrentPerson());
    QVERIFY(!commands.LinkToMNIEnabled(true));
    FLink.LinkAnswer = QStringLiteral("10000388");
    commands.ViewPerson();
    commands.LinkToMNI();
    QVERIFY(FLink.Calls.isEmpty());
    QVERIFY(FEvents.isEmpty());
    QVERIFY(FPrompts->Records().isEmpty());
    QCOMPARE(mobile.fi().tblFiPer->FieldByName(QStringLiteral("KELDID")).AsString(),
             QStringLiteral("NOLINK000001"));
    QCOMPARE(mobile.raw->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI_LOG")).toInt(), 0);
}

// --- the person window -----------------------------------------------------------

void TestFIPersonCommands::personWindowCodeTables() {
    // Closes the six code tables, then reopens only the choices table with a filter. Every table
    // must be open afterwards, and the open table must keep its filter. The filter is cleared at
    // the end because the module is shared.
    TdtmMastCfg& cfg = *FCtx->dtmMastCfg;
    for (TVhCustomDataSet* ds :
         {static_cast<TVhCustomDataSet*>(cfg.tblCFGSTATE), static_cast<TVhCustomDataSet*>(cfg.tblCFGHAIR),
          static_cast<TVhCustomDataSet*>(cfg.tblCFGEYES), static_cast<TVhCustomDataSet*>(cfg.tblCFGRACE),
          static_cast<TVhCustomDataSet*>(cfg.tblCFGGEND), static_cast<TVhCustomDataSet*>(cfg.tblCfgChoices)})
        ds->Close();
    cfg.tblCfgChoices->Open();
    cfg.tblCfgChoices->SetFilter(QStringLiteral("GroupID = 1"));
    cfg.tblCfgChoices->SetFiltered(true);
    OpenFIPersonCodeTables(cfg);
    for (TVhCustomDataSet* ds :
         {static_cast<TVhCustomDataSet*>(cfg.tblCFGSTATE), static_cast<TVhCustomDataSet*>(cfg.tblCFGHAIR),
          static_cast<TVhCustomDataSet*>(cfg.tblCFGEYES), static_cast<TVhCustomDataSet*>(cfg.tblCFGRACE),
          static_cast<TVhCustomDataSet*>(cfg.tblCFGGEND), static_cast<TVhCustomDataSet*>(cfg.tblCfgChoices)})
        QVERIFY2(ds->Active(), qPrintable(ds->objectName()));
    // A table that was open is left as it was.
    QVERIFY(cfg.tblCfgChoices->Filtered());
    cfg.tblCfgChoices->SetFiltered(false);
    cfg.tblCfgChoices->SetFilter(QString());
}

void TestFIPersonCommands::personWindowMNIRecord_data() {
    // An uppercase NOLINK anywhere in the KELDID makes the MNI record unavailable in the person
    // window, but lowercase does not. A failure is the text that the scripted library throws.
    QTest::addColumn<QString>("keldid"); // empty: no person
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("failure");
    QTest::newRow("an MNI number") << "10000412" << true << "";
    QTest::newRow("NOLINK number") << "NOLINK000003" << false << "";
    QTest::newRow("NOLINK in the middle") << "AB NOLINK 7" << false << "";
    QTest::newRow("lower case") << "nolink000003" << true << "";
    QTest::newRow("no person: nothing shown") << "" << true << "";
    QTest::newRow("the library fails: its message") << "10000412" << true << "ROVAva.dll not found";
}

// Shows the MNI record as MHARLAN. With no person the library is not called. A library failure
// comes back only as a prompt with its text, and the person row stays in Browse.
void TestFIPersonCommands::personWindowMNIRecord() {
    QFETCH(QString, keldid);
    QFETCH(bool, available);
    QFETCH(QString, failure);
    if (keldid.isEmpty())
        OpenReport({});
    else
        OpenReport({{keldid, QStringLiteral("AARON")}});
    QCOMPARE(FIPersonWindowMNIAvailable(*Fi().tblFiPer), available);
    FLink.Failure = failure;
    FIShowPersonMNIRecord(*Fi().tblFiPer, QStringLiteral("MHARLAN"));
    QCOMPARE(
        FLink.Calls,
        keldid.isEmpty()
            ? QStringList{}
            : QStringList{QStringLiteral("MasterNameIndexLinked(%1,MHARLAN,Field Interview)").arg(keldid)});
    QCOMPARE(FPrompts->Texts(), failure.isEmpty() ? QStringList{} : QStringList{failure});
    QCOMPARE(Fi().tblFiPer->State(), TVhDataSetState::Browse);
}

QTEST_GUILESS_MAIN(TestFIPersonCommands)
#include "tst_fipersoncommands.moc"
