// The rules of every FI, FI_PER and FI_COM row of the FI data module, in
// office and in mobile mode: keys, log rows, MNINOLINK, approximate age.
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

namespace {

// Prompt text that approximateAge expects when a date of birth gives an age above 100. The data
// rows show 100 gives no prompt and 101 gives this one entry only.
const QString kAgeMessage = QStringLiteral("Person's age possibly out of logical range!");

// A scenario works on the module for one report and returns the log rows it
// expects.  `fiNo` is a report with one comment and two persons (KELDID
// "10000412" and "NOLINK000002"); the module's detail data sets are open on it.
using TScenario = std::function<QList<TWant>(TdtmFI& m, const QString& fiNo)>;

// Returns whether a row matched. deletingPersonsKeepsMNINoLink checks the result, while the
// scenarios ignore it because their callers seeded the KELDIDs they look for.
bool Seek(TVhCustomDataSet& ds, const char* field, const QString& value) {
    return ds.Locate(QLatin1String(field), value);
}

// Builds a new map on each call, so the _data functions list the names and each test run looks its
// scenario up by the same name. Each wanted row reads table, event, report number, KEY2, KEY3, a
// note constant and the quoted values of the row.
QMap<QString, TScenario> Scenarios() {
    QMap<QString, TScenario> s;
    // Ignores the seeded report and opens the module on a new number, so every wanted row names
    // that new number. Report and comment rows carry no keys or notes.
    s[QStringLiteral("add report")] = [](TdtmFI& m, const QString&) -> QList<TWant> {
        const QString no = NewFINo();
        m.OpenAllDetailDataSets(no);
        m.tblFI->Append();
        m.tblFI->FieldByName(QStringLiteral("FINO")).SetAsString(no);
        m.tblFI->FieldByName(QStringLiteral("INTER")).SetAsBoolean(true);
        m.tblFICom->Append();
        m.tblFICom->FieldByName(QStringLiteral("FINO")).SetAsString(no);
        // Both rows are appended before either posts; the wanted list gives the FI add before the
        // FI_COM add, in posting order.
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
    // The new person's KELDID goes to KEY2. The quote inside the last name is doubled in the value
    // list, so O"NEIL is logged as "O""NEIL". A third, unset name field appears as "".
    s[QStringLiteral("add person")] = [](TdtmFI& m, const QString& no) -> QList<TWant> {
        m.tblFiPer->Append();
        m.tblFiPer->FieldByName(QStringLiteral("FINO")).SetAsString(no);
        m.tblFiPer->FieldByName(QStringLiteral("KELDID")).SetAsString(QStringLiteral("10000388"));
        m.tblFiPer->FieldByName(QStringLiteral("LNAME")).SetAsString(QStringLiteral("O\"NEIL"));
        m.tblFiPer->FieldByName(QStringLiteral("FNAME")).SetAsString(QStringLiteral("COREY"));
        m.tblFiPer->Post();
        return {{"FI_PER", etAdd, no, "10000388", "", kPerNote1, "\"O\"\"NEIL\",\"COREY\",\"\""}};
    };
    // Only FNAME changes, yet the update row lists all three names, with GORDY replacing the
    // seeded first name.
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
        // The update row names NOLINK000002 in KEY2. The delete row's value list has two more
        // values after the three names than an update row has.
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
    // A comment delete logs no note values, unlike the person and report deletes.
    s[QStringLiteral("delete comment")] = [](TdtmFI& m, const QString& no) -> QList<TWant> {
        m.tblFICom->Delete();
        return {{"FI_COM", etDelete, no, "", "", "", ""}};
    };
    // The report is edited before it is deleted, so the delete note shows the posted values. The
    // quotes inside STREET are doubled, a cleared field is written as "", and the date and time
    // are unquoted.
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
    // Setting the pending FI code to the import code before Append makes the insert log as an
    // import instead of an add.
    s[QStringLiteral("import keeps its code")] = [](TdtmFI& m, const QString&) -> QList<TWant> {
        const QString no = NewFINo();
        m.OpenAllDetailDataSets(no);
        m.PendingEvents().evTransFI.vhEVENT = etImport;
        m.tblFI->Append();
        m.tblFI->FieldByName(QStringLiteral("FINO")).SetAsString(no);
        m.tblFI->Post();
        return {{"FI", etImport, no, "", "", "", ""}};
    };
    // Edit and Post with no field changed still write an update row for the comment.
    s[QStringLiteral("edit without a change")] = [](TdtmFI& m, const QString& no) -> QList<TWant> {
        m.tblFICom->Edit();
        m.tblFICom->Post();
        return {{"FI_COM", etUpdate, no, "", "", "", ""}};
    };
    return s;
}

} // namespace

// Each test runs on officeFx or mobileFx from TDmFITest, and Fx(mobile) chooses between them. The
// clock member fixes the dates the module sees, and prompts collects the texts shown to the user.
class TestDmFIRules : public TDmFITest {
    Q_OBJECT
private slots:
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
};

// One data row per scenario name; mobileRowRulesLogNothing_data reuses this list.
void TestDmFIRules::officeRowRules_data() {
    QTest::addColumn<QString>("scenario");
    for (const QString& name : Scenarios().keys())
        QTest::newRow(qPrintable(name)) << name;
}

// Seeds one report with two persons and one comment, then runs the chosen scenario on it. The
// FI_LOG rows must match the scenario's list exactly.
void TestDmFIRules::officeRowRules() {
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
    // Every row must carry the test user and user key, an empty note3, today's date from the
    // clock, and a 22-character unique key. Because the set size equals the row count, no two rows
    // share a key.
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
    // After the scenario, all three pending events are back to code 255 with keys and notes
    // cleared, so nothing leaks into the next row. The user id stays set.
    for (const TvhTransEvent* ev : {&e.evTransFI, &e.evTransFiPer, &e.evTransFiCom}) {
        QCOMPARE(int(ev->vhEVENT), 255);
        QVERIFY(ev->sKEY2.isEmpty() && ev->sKEY3.isEmpty());
        QVERIFY(ev->sNOTE1.isEmpty() && ev->sNOTE2.isEmpty() && ev->sNOTE3.isEmpty());
        QCOMPARE(ev->sUSER_ID, kUser);
    }
    // None of the scenarios may show a prompt in office mode.
    QVERIFY(prompts->Texts().isEmpty());
}

void TestDmFIRules::mobileRowRulesLogNothing_data() {
    officeRowRules_data();
}

// Runs the same scenarios in mobile mode, where FI_LOG must stay empty.
void TestDmFIRules::mobileRowRulesLogNothing() {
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
    // Mobile mode leaves the pending FI code alone: it reads 3 only after the import scenario,
    // which set it itself.
    QCOMPARE(int(m.PendingEvents().evTransFI.vhEVENT),
             scenario == QLatin1String("import keeps its code") ? 3 : 255);
    // Resets the code so the import does not carry over to the next data row that uses the shared
    // mobile fixture.
    m.PendingEvents().evTransFI.vhEVENT = vhEventNone;
}

void TestDmFIRules::everyNewRowGetsItsOwnKey_data() {
    QTest::addColumn<bool>("mobile");
    QTest::newRow("office") << false;
    QTest::newRow("mobile") << true;
}

// Each Append must give the new row a 22-character key at once, before Post. The set catches any
// repeat across FI, two persons, two comments, a search row and one row of the mode's own table.
void TestDmFIRules::everyNewRowGetsItsOwnKey() {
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
        // The two persons get KELDID 10000 and 10001.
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
    // Mobile mode uses tblCfgMobile and office mode tblFI_Log; both rows are cancelled after their
    // keys are taken.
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

void TestDmFIRules::cancelledInsertLeavesNothingPending() {
    TFIFixture& fx = *officeFx;
    TdtmFI& m = fx.fi();
    const QString no = NewFINo();
    fx.seed->Report(no);
    m.OpenAllDetailDataSets(no);
    // An import that is given up does not make the next insert an import.
    m.PendingEvents().evTransFI.vhEVENT = etImport;
    m.tblFI->Append();
    m.tblFI->Cancel();
    // Cancel must clear the pending import code.
    QCOMPARE(int(m.PendingEvents().evTransFI.vhEVENT), 255);
    // A person insert given up, then an edit of a person: logged as the edit.
    m.tblFiPer->Append();
    m.tblFiPer->Cancel();
    QCOMPARE(int(m.PendingEvents().evTransFiPer.vhEVENT), 255);
    // Posting a new report on another number must log exactly one add row. This shows that neither
    // the dropped import nor the dropped person insert reached the log.
    const QString other = NewFINo();
    m.OpenAllDetailDataSets(other);
    m.tblFI->Append();
    m.tblFI->FieldByName(QStringLiteral("FINO")).SetAsString(other);
    m.tblFI->Post();
    QCOMPARE(Describe(LogRows(*fx.raw)), Describe(QList<TWant>{{"FI", etAdd, other, "", "", "", ""}}));
}

// Six rows: for each table, one row locked by another connection and one row deleted outside the
// module.
void TestDmFIRules::refusedDeleteLogsNothing_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("gone");
    for (const char* table : {"FI", "FI_PER", "FI_COM"}) {
        QTest::addRow("%s locked by another session", table) << QString::fromLatin1(table) << false;
        QTest::addRow("%s deleted by another session", table) << QString::fromLatin1(table) << true;
    }
}

void TestDmFIRules::refusedDeleteLogsNothing() {
    QFETCH(QString, table);
    QFETCH(bool, gone);
    TFIFixture& fx = *officeFx;
    TdtmFI& m = fx.fi();
    const QString no = NewFINo();
    QMap<QString, QString> keys;
    // The seed returns each row's unique key, which both branches use to reach exactly that row.
    keys[QStringLiteral("FI")] = fx.seed->Report(no);
    keys[QStringLiteral("FI_PER")] = fx.seed->Person(no, QStringLiteral("NOLINK000001"));
    keys[QStringLiteral("FI_COM")] = fx.seed->Comment(no);
    m.OpenAllDetailDataSets(no);
    TVhCustomDataSet* ds = table == QLatin1String("FI")       ? static_cast<TVhCustomDataSet*>(m.tblFI)
                           : table == QLatin1String("FI_PER") ? static_cast<TVhCustomDataSet*>(m.tblFiPer)
                                                              : static_cast<TVhCustomDataSet*>(m.tblFICom);
    // The row is deleted through the raw connection while the module still shows it, so the
    // module's Delete must throw EDatabaseError.
    if (gone) {
        fx.raw->Exec(QStringLiteral("DELETE FROM %1 WHERE UNIQUEKEY = :K").arg(table),
                     {{QStringLiteral("K"), keys[table]}});
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->Delete());
    } else {
        // A second connection locks the row by its unique key. Delete must throw EVhDBLockError,
        // and after the lock is released the row is still stored.
        auto other = fx.ws.Connect(QStringLiteral("FI"));
        IVhLockProvider& locks = VhLockProvider(other->Backend());
        const QString lock = locks.Take(*other, QStringLiteral("FI"), table, keys[table]);
        QVERIFY_THROWS_EXCEPTION(EVhDBLockError, ds->Delete());
        locks.Release(*other, lock);
        QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FINO = :F").arg(table), no), 1);
    }
    // Neither failure may write a log row or leave keys or notes pending.
    QVERIFY(LogRows(*fx.raw).isEmpty());
    // Nothing of the failed delete waits for the table's next row.
    const TFIPendingEvents& e = m.PendingEvents();
    for (const TvhTransEvent* ev : {&e.evTransFI, &e.evTransFiPer, &e.evTransFiCom}) {
        QCOMPARE(int(ev->vhEVENT), 255);
        QVERIFY(ev->sKEY3.isEmpty());
        QVERIFY(ev->sNOTE1.isEmpty() && ev->sNOTE2.isEmpty());
    }
    // After a refused delete, a plain edit of the same row must log one update with an empty KEY3.
    // This shows that the refused delete set nothing for the next row.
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

void TestDmFIRules::refreshMNINoLink_data() {
    // In each row the flag is seeded as the opposite of the expected result, so every row proves
    // the flag was recomputed. It is set only when a KELDID starts with upper-case NOLINK at its
    // first character. "NOLINK" alone counts, while lower or mixed case, a leading space or other
    // leading text do not.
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

// RefreshMNINoLink must leave tblFI in Browse, with the field and the stored value agreeing.
// StoredNoLink reads the stored flag as 0 or 1.
void TestDmFIRules::refreshMNINoLink() {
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

// The report starts flagged, and each delete must recompute the flag from the persons left. For
// example, in {10000412, NOLINK000001}, deleting NOLINK000001 gives 0 but deleting 10000412 gives
// 1.
void TestDmFIRules::deletingPersonsKeepsMNINoLink_data() {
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

void TestDmFIRules::deletingPersonsKeepsMNINoLink() {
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
    // The person delete must store the recomputed flag, remove exactly one person and leave tblFI
    // in Browse.
    m.tblFiPer->Delete();
    QCOMPARE(fx.seed->StoredNoLink(no), flagAfter);
    QCOMPARE(fx.seed->Count(QStringLiteral("SELECT COUNT(*) FROM FI_PER WHERE FINO = :F"), no),
             int(persons.size()) - 1);
    QCOMPARE(m.tblFI->State(), TVhDataSetState::Browse);
}

void TestDmFIRules::mobilePersonPostMarksTheReport_data() {
    QTest::addColumn<bool>("reportEdited");
    QTest::addColumn<QString>("keldid");
    QTest::addColumn<bool>("marked");
    QTest::newRow("report browsed, unlinked") << false << "NOLINK000007" << true;
    QTest::newRow("report edited, unlinked") << true << "NOLINK000007" << true;
    QTest::newRow("report browsed, linked") << false << "10000412" << false;
    QTest::newRow("report browsed, lower case") << false << "nolink000007" << false;
}

// In mobile mode, posting an unlinked person sets MNINOLINK on the report, while a linked or
// lower-case KELDID leaves it false. A browsed report is stored at once.
void TestDmFIRules::mobilePersonPostMarksTheReport() {
    QFETCH(bool, reportEdited);
    QFETCH(QString, keldid);
    QFETCH(bool, marked);
    TFIFixture& fx = *mobileFx;
    TdtmFI& m = fx.fi();
    const QString no = NewFINo();
    fx.seed->Report(no, false);
    m.OpenAllDetailDataSets(no);
    // The report is put in Edit with a CADNO change that has not been posted, so the test can see
    // what the person post writes.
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
        // While the report is in Edit, neither the flag nor the CADNO change is stored until
        // tblFI->Post.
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

void TestDmFIRules::approximateAge_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("dob");
    QTest::addColumn<QString>("age");
    QTest::addColumn<bool>("message");
    // Fixed day for most rows. For example, a birth on 11 March 1990 gives 33 because that year's
    // birthday is still ahead, and 10 March gives 34.
    const QDate today(2024, 3, 10);
    QTest::newRow("born today") << today << today << "0" << false;
    QTest::newRow("birthday later this year") << today << QDate(1990, 3, 11) << "33" << false;
    QTest::newRow("birthday today") << today << QDate(1990, 3, 10) << "34" << false;
    QTest::newRow("birthday earlier this year") << today << QDate(1990, 1, 31) << "34" << false;
    // Births after today give 0, never a negative age.
    QTest::newRow("born in the future") << today << QDate(2030, 1, 1) << "0" << false;
    QTest::newRow("tomorrow") << today << QDate(2024, 3, 11) << "0" << false;
    QTest::newRow("exactly 100") << today << QDate(1924, 3, 10) << "100" << false;
    QTest::newRow("101") << today << QDate(1923, 3, 10) << "101" << true;
    // A 29 February birthday counts as reached in a non-leap year only on 1 March: 22 on 28
    // February 2023 and 23 the next day.
    QTest::newRow("29 February before the birthday")
        << QDate(2023, 2, 28) << QDate(2000, 2, 29) << "22" << false;
    QTest::newRow("29 February on 1 March") << QDate(2023, 3, 1) << QDate(2000, 2, 29) << "23" << false;
}

void TestDmFIRules::approximateAge() {
    QFETCH(QDate, today);
    QFETCH(QDate, dob);
    QFETCH(QString, age);
    QFETCH(bool, message);
    // Fixes the module's clock to the row's day.
    clock->SetNow(QDateTime(today, QTime(8, 30)));
    TFIFixture& fx = *mobileFx;
    TdtmFI& m = fx.fi();
    const QString no = NewFINo();
    fx.seed->Report(no);
    fx.seed->Person(no, QStringLiteral("10000412"));
    m.OpenAllDetailDataSets(no);
    m.tblFiPer->Edit();
    // A placeholder shows that the age read next comes from setting DOB, not from the seeded row.
    m.tblFiPer->FieldByName(QStringLiteral("APPROX_AGE")).SetAsString(QStringLiteral("xx"));
    m.tblFiPer->FieldByName(QStringLiteral("DOB")).SetAsDateTime(QDateTime(dob, QTime(0, 0)));
    QCOMPARE(m.tblFiPer->FieldByName(QStringLiteral("APPROX_AGE")).AsString(), age);
    // The prompt must appear when DOB is set, before Post, and only for the over-100 row.
    QCOMPARE(prompts->Texts(), message ? QStringList{kAgeMessage} : QStringList{});
    m.tblFiPer->Post();
    QCOMPARE(fx.raw
                 ->ExecScalar(QStringLiteral("SELECT APPROX_AGE FROM FI_PER WHERE FINO = :F"),
                              {{QStringLiteral("F"), no}})
                 .toString(),
             age);
    // The static ApproxAge takes today as an argument and must give the same number as the field.
    QCOMPARE(TdtmFI::ApproxAge(dob, today), age.toInt());
}

// In both modes, clearing DOB keeps the typed age. Setting a date recomputes the age only in
// mobile mode; office mode keeps 40.
void TestDmFIRules::approximateAgeOnlyInMobileMode() {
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
        // Cancel drops the edit, so neither pass stores anything.
        m.tblFiPer->Cancel();
    }
}

// Generates main, which runs the slots with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestDmFIRules)
#include "tst_dmfirules.moc"
