// Saving an FI report as one unit (TdtmFI::SaveReport and the record
// window's save paths), in office and mobile mode: the rows of a save become
// visible to another workstation together, at the commit, and their log rows
// after it; a new report goes with the first row saved of it; a failure
// half-way stores nothing and leaves the data sets pending as they were, with
// their locks and pending log events, so the same save can be done again.
#include "core/utClock.h"
#include "core/utDateFormat.h"
#include "core/utErrors.h"
#include "core/utScriptedPrompts.h"
#include "db/VhBackend.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "logic/fi/tsFIFixture.h"
#include "logic/fi/utFIPersonCommands.h"
#include "logic/fi/utFIRecordEdit.h"

#include <QtTest>

namespace {

const TFIViewUser kViewUser{kUser, kUserKey, QStringLiteral("FA")};

QString Key(const TVhCustomDataSet& ds) {
    return ds.FieldByName(QStringLiteral("UNIQUEKEY")).AsString();
}

} // namespace

class TestFIReportSave : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void wholeSaveCommitsOnce_data();
    void wholeSaveCommitsOnce();
    void failureHalfWayStoresNothing_data();
    void failureHalfWayStoresNothing();
    void lostConnectionStoresNothing_data();
    void lostConnectionStoresNothing();
    void newReportGoesWithItsFirstSavedRow_data();
    void newReportGoesWithItsFirstSavedRow();
    void deletedPersonAndItsFlagAreOneUnit();

private:
    TFIFixture& Fx(bool mobile) { return FWs(mobile); }
    TdtmFI& Fi(bool mobile) { return Fx(mobile).fi(); }
    // A new report as the main window and the record window leave it: the
    // report and its comment appended, a person appended (unless `person`
    // is false), nothing posted.
    QString NewReport(bool mobile, bool person = true);
    // A stored report (office) with a person and a comment, all three being
    // edited: CADNO, TITLE and COMMENTS.
    QString EditedReport();
    // The three data sets: state, key and the values the tests set.
    QString Pending(bool mobile);
    // The pending log events: code and KEY1 of each.
    QString Events(bool mobile);
    // The log rows of a report, "table/event" sorted.
    QStringList Logged(bool mobile, const QString& fiNo);

    TFIWorkspacePair FWs;
    std::unique_ptr<TScriptedPrompts> FPrompts;
};

void TestFIReportSave::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    FWs.Make();
}

void TestFIReportSave::cleanupTestCase() {
    FWs.Free();
}

void TestFIReportSave::init() {
    FPrompts = std::make_unique<TScriptedPrompts>();
}

void TestFIReportSave::cleanup() {
    for (TFIFixture* f : {FWs.office.get(), FWs.mobile.get()}) {
        f->fi().OnReportRowSaved = nullptr;
        for (TVhCustomDataSet* ds :
             {static_cast<TVhCustomDataSet*>(f->fi().tblFI), static_cast<TVhCustomDataSet*>(f->fi().tblFiPer),
              static_cast<TVhCustomDataSet*>(f->fi().tblFICom)})
            if (ds->Active())
                ds->Cancel();
    }
    QCOMPARE(FPrompts->Unanswered(), 0);
    FPrompts.reset();
}

QString TestFIReportSave::NewReport(bool mobile, bool person) {
    const QString no = NewFINo();
    TdtmFI& fi = Fi(mobile);
    fi.OpenAllDetailDataSets(no);
    fi.tblFI->Append();
    fi.tblFI->FieldByName(QStringLiteral("FINO")).SetAsString(no);
    fi.tblFI->FieldByName(QStringLiteral("INTER")).SetAsBoolean(true);
    fi.tblFI->FieldByName(QStringLiteral("CADNO")).SetAsString(QStringLiteral("C24001"));
    fi.tblFICom->Append();
    fi.tblFICom->FieldByName(QStringLiteral("FINO")).SetAsString(no);
    fi.tblFICom->FieldByName(QStringLiteral("COMMENTS")).SetAsString(QStringLiteral("Changed."));
    if (person) {
        fi.tblFiPer->Append();
        fi.tblFiPer->FieldByName(QStringLiteral("FINO")).SetAsString(no);
        fi.tblFiPer->FieldByName(QStringLiteral("KELDID")).SetAsString(QStringLiteral("NOLINK000001"));
        fi.tblFiPer->FieldByName(QStringLiteral("LNAME")).SetAsString(QStringLiteral("PRUITT"));
        fi.tblFiPer->FieldByName(QStringLiteral("TITLE")).SetAsString(QStringLiteral("SR"));
    }
    return no;
}

QString TestFIReportSave::EditedReport() {
    const QString no = NewFINo();
    FWs.office->seed->Report(no);
    FWs.office->seed->Person(no, QStringLiteral("10000412"));
    FWs.office->seed->Comment(no, QStringLiteral("Observed."));
    TdtmFI& fi = Fi(false);
    fi.OpenAllDetailDataSets(no);
    fi.tblFICom->Edit();
    fi.tblFICom->FieldByName(QStringLiteral("COMMENTS")).SetAsString(QStringLiteral("Changed."));
    fi.tblFiPer->Edit();
    fi.tblFiPer->FieldByName(QStringLiteral("TITLE")).SetAsString(QStringLiteral("SR"));
    fi.tblFI->Edit();
    fi.tblFI->FieldByName(QStringLiteral("CADNO")).SetAsString(QStringLiteral("C24001"));
    return no;
}

QString TestFIReportSave::Pending(bool mobile) {
    TdtmFI& fi = Fi(mobile);
    QStringList d;
    auto add = [&d](TVhCustomDataSet& ds, std::initializer_list<const char*> fields) {
        QString s = ds.Name() + QLatin1Char(' ') + DataSetStateName(ds.State());
        if (ds.State() != TVhDataSetState::Browse || !ds.IsEmpty()) {
            s += QLatin1Char(' ') + Key(ds);
            for (const char* f : fields)
                s += QLatin1Char(' ') + ds.FieldByName(QLatin1String(f)).DisplayText();
        }
        d << s;
    };
    add(*fi.tblFICom, {"FINO", "COMMENTS"});
    add(*fi.tblFiPer, {"FINO", "KELDID", "LNAME", "TITLE"});
    add(*fi.tblFI, {"FINO", "CADNO", "MNINOLINK"});
    return d.join(QStringLiteral(" | "));
}

QString TestFIReportSave::Events(bool mobile) {
    const TFIPendingEvents& e = Fi(mobile).PendingEvents();
    QStringList d;
    for (const TvhTransEvent* event : {&e.evTransFI, &e.evTransFiPer, &e.evTransFiCom})
        d << QStringLiteral("%1 %2 %3").arg(event->sEVENT_TABLE).arg(int(event->vhEVENT)).arg(event->sKEY1);
    return d.join(QStringLiteral(" | "));
}

QStringList TestFIReportSave::Logged(bool mobile, const QString& fiNo) {
    QStringList rows;
    for (const TLogRow& r : LogRows(*Fx(mobile).raw))
        if (r.key1 == fiNo)
            rows << QStringLiteral("%1/%2").arg(r.table).arg(r.event);
    rows.sort();
    return rows;
}

// --- one commit ------------------------------------------------------------------

void TestFIReportSave::wholeSaveCommitsOnce_data() {
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("logged");
    QTest::newRow("office: new report with a person and a comment")
        << false << false << "FI 1 FI_PER 1 FI_COM 1 log 3 | C24001 SR Changed."
        << QStringList{"FI/0", "FI_COM/0", "FI_PER/0"};
    QTest::newRow("mobile: new report with an unlinked person and a comment")
        << true << false << "FI 1 FI_PER 1 FI_COM 1 log 0 | C24001 SR Changed." << QStringList{};
    QTest::newRow("office: report, person and comment edited")
        << false << true << "FI 1 FI_PER 1 FI_COM 1 log 3 | C24001 SR Changed."
        << QStringList{"FI/1", "FI_COM/1", "FI_PER/1"};
}

void TestFIReportSave::wholeSaveCommitsOnce() {
    QFETCH(bool, mobile);
    QFETCH(bool, stored);
    QFETCH(QString, after);
    QFETCH(QStringList, logged);
    TdtmFI& fi = Fi(mobile);
    TOtherWorkstation other(Fx(mobile).ws);
    const QString no = stored ? EditedReport() : NewReport(mobile);
    const QString before = other.Report(no);
    QStringList posted;
    QStringList seen;
    QStringList locks;
    fi.OnReportRowSaved = [&](TVhCustomDataSet& ds) {
        posted << ds.Name();
        seen << other.Report(no);
        // An edited row stays locked until the save has ended.
        if (stored)
            locks << (other.CanLock(ds.UpdatingTable(), Key(ds)) ? QStringLiteral("free")
                                                                 : QStringLiteral("locked"));
    };
    fi.SaveReport();
    QCOMPARE(posted, (QStringList{"tblFICom", "tblFiPer", "tblFI"}));
    // Until the commit, nothing of the save is seen elsewhere, log rows neither.
    QCOMPARE(seen, QStringList(3, before));
    QCOMPARE(locks, stored ? QStringList(3, QStringLiteral("locked")) : QStringList());
    QCOMPARE(other.Report(no), after);
    QCOMPARE(Logged(mobile, no), logged);
    if (mobile) // the rule of an unlinked person ran inside the save
        QCOMPARE(Fx(mobile).seed->StoredNoLink(no), 1);
    for (TVhCustomDataSet* ds :
         {static_cast<TVhCustomDataSet*>(fi.tblFI), static_cast<TVhCustomDataSet*>(fi.tblFiPer),
          static_cast<TVhCustomDataSet*>(fi.tblFICom)}) {
        QCOMPARE(ds->State(), TVhDataSetState::Browse);
        QVERIFY2(other.CanLock(ds->UpdatingTable(), Key(*ds)), qPrintable(ds->Name()));
    }
    QVERIFY(FPrompts->Records().isEmpty());
}

// --- a failure half-way --------------------------------------------------------------

void TestFIReportSave::failureHalfWayStoresNothing_data() {
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("logged");
    QTest::newRow("office: new report whose number was taken meanwhile")
        << false << false << "FI 1 FI_PER 1 FI_COM 1 log 3 | C24001 SR Changed."
        << QStringList{"FI/0", "FI_COM/0", "FI_PER/0"};
    QTest::newRow("mobile: new report whose number was taken meanwhile")
        << true << false << "FI 1 FI_PER 1 FI_COM 1 log 0 | C24001 SR Changed." << QStringList{};
    QTest::newRow("office: edited report whose row is refused")
        << false << true << "FI 1 FI_PER 1 FI_COM 1 log 3 | C24001 SR Changed."
        << QStringList{"FI/1", "FI_COM/1", "FI_PER/1"};
}

void TestFIReportSave::failureHalfWayStoresNothing() {
    QFETCH(bool, mobile);
    QFETCH(bool, stored);
    QFETCH(QString, after);
    QFETCH(QStringList, logged);
    TdtmFI& fi = Fi(mobile);
    TFIFixture& fx = Fx(mobile);
    TOtherWorkstation other(fx.ws);
    QString no;
    const QString taken = NewFINo();
    if (stored) {
        no = EditedReport();
        // The report row is written last; a number in use refuses it.
        fx.seed->Report(taken);
        fi.tblFI->FieldByName(QStringLiteral("FINO")).SetAsString(taken);
    } else {
        no = NewReport(mobile);
    }
    const QString before = other.Report(no);
    if (!stored) // another workstation stores a report under the same number
        fx.seed->Report(no);
    const QString beforeTaken = other.Report(no);
    const QString pending = Pending(mobile);
    const QString events = Events(mobile);
    QStringList keys;
    for (TVhCustomDataSet* ds :
         {static_cast<TVhCustomDataSet*>(fi.tblFICom), static_cast<TVhCustomDataSet*>(fi.tblFiPer),
          static_cast<TVhCustomDataSet*>(fi.tblFI)})
        keys << Key(*ds);

    QStringList posted;
    fi.OnReportRowSaved = [&](TVhCustomDataSet& ds) { posted << ds.Name(); };
    try {
        fi.SaveReport();
        QFAIL("the report row was not refused");
    } catch (const EDatabaseError&) {
    }
    QCOMPARE(posted, (QStringList{"tblFICom", "tblFiPer"}));
    // Nothing of it is stored or logged: no comment or person without its report.
    QCOMPARE(other.Report(no), beforeTaken);
    // Every edit and insert is pending as before, with its key and values, and
    // so is every log event; the edits still hold their rows' locks.
    QCOMPARE(Pending(mobile), pending);
    QCOMPARE(Events(mobile), events);
    if (stored) {
        QVERIFY(!other.CanLock(QStringLiteral("FI_COM"), keys[0]));
        QVERIFY(!other.CanLock(QStringLiteral("FI_PER"), keys[1]));
        QVERIFY(!other.CanLock(QStringLiteral("FI"), keys[2]));
    }

    // The cause gone, the same save stores everything, logged once.
    if (stored)
        fi.tblFI->FieldByName(QStringLiteral("FINO")).SetAsString(no);
    else
        fx.raw->Exec(QStringLiteral("DELETE FROM FI WHERE FINO = :F"), {{QStringLiteral("F"), no}});
    QCOMPARE(other.Report(no), before);
    fi.OnReportRowSaved = nullptr;
    fi.SaveReport();
    QCOMPARE(other.Report(no), after);
    QCOMPARE(Logged(mobile, no), logged);
    QCOMPARE(
        fx.raw
            ->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI_PER WHERE UNIQUEKEY = :P AND FINO = :F"),
                         {{QStringLiteral("P"), keys[1]}, {QStringLiteral("F"), no}})
            .toInt(),
        1);
    if (mobile)
        QCOMPARE(fx.seed->StoredNoLink(no), 1);
    QVERIFY(other.CanLock(QStringLiteral("FI_COM"), keys[0]));
    QVERIFY(other.CanLock(QStringLiteral("FI_PER"), keys[1]));
    QVERIFY(other.CanLock(QStringLiteral("FI"), keys[2]));
    QVERIFY(FPrompts->Records().isEmpty());
}

// --- the connection lost half-way ------------------------------------------------------

void TestFIReportSave::lostConnectionStoresNothing_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("before"); // the report as another workstation sees it
    QTest::newRow("new report") << false << "FI 0 FI_PER 0 FI_COM 0 log 0 | - - -";
    QTest::newRow("edited report") << true << "FI 1 FI_PER 1 FI_COM 1 log 0 | - - Observed.";
}

void TestFIReportSave::lostConnectionStoresNothing() {
    QFETCH(bool, stored);
    QFETCH(QString, before);
    // A workspace of its own: the module's connection does not come back.
    TFIFixture fx(false);
    TdtmFI& fi = fx.fi();
    fi.StartPendingEvents(kUser, kUserKey);
    TOtherWorkstation other(fx.ws);
    QString no = NewFINo();
    if (stored) {
        fx.seed->Report(no);
        fx.seed->Person(no, QStringLiteral("10000412"));
        fx.seed->Comment(no, QStringLiteral("Observed."));
        fi.OpenAllDetailDataSets(no);
        fi.tblFICom->Edit();
        fi.tblFICom->FieldByName(QStringLiteral("COMMENTS")).SetAsString(QStringLiteral("Changed."));
        fi.tblFiPer->Edit();
        fi.tblFiPer->FieldByName(QStringLiteral("TITLE")).SetAsString(QStringLiteral("SR"));
        fi.tblFI->Edit();
        fi.tblFI->FieldByName(QStringLiteral("CADNO")).SetAsString(QStringLiteral("C24001"));
    } else {
        fi.OpenAllDetailDataSets(no);
        fi.tblFI->Append();
        fi.tblFI->FieldByName(QStringLiteral("FINO")).SetAsString(no);
        fi.tblFI->FieldByName(QStringLiteral("INTER")).SetAsBoolean(true);
        fi.tblFI->FieldByName(QStringLiteral("CADNO")).SetAsString(QStringLiteral("C24001"));
        fi.tblFICom->Append();
        fi.tblFICom->FieldByName(QStringLiteral("FINO")).SetAsString(no);
        fi.tblFICom->FieldByName(QStringLiteral("COMMENTS")).SetAsString(QStringLiteral("Changed."));
        fi.tblFiPer->Append();
        fi.tblFiPer->FieldByName(QStringLiteral("FINO")).SetAsString(no);
        fi.tblFiPer->FieldByName(QStringLiteral("KELDID")).SetAsString(QStringLiteral("NOLINK000001"));
        fi.tblFiPer->FieldByName(QStringLiteral("TITLE")).SetAsString(QStringLiteral("SR"));
    }
    QCOMPARE(other.Report(no), before);
    TFIRecordEditor record(fi);
    record.SetFiNo(no);
    // The connection goes once the comment is written, inside the transaction.
    QStringList posted;
    fi.OnReportRowSaved = [&](TVhCustomDataSet& ds) {
        posted << ds.Name();
        fi.dbFI->Connection().Database().close();
    };
    FPrompts->Answer(mrOk);
    QVERIFY(!record.PostPending());
    QCOMPARE(posted, QStringList{"tblFICom"});
    // The user is told plainly; nothing of the save is stored or logged.
    QCOMPARE(FPrompts->Records().size(), 1);
    QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtError);
    QVERIFY2(FPrompts->LastText().startsWith(
                 QStringLiteral("The report could not be saved; nothing of it was stored.\n\n")),
             qPrintable(FPrompts->LastText()));
    QCOMPARE(other.Report(no), before);
    QCOMPARE(other.Orphans(), 0);
    // The rows not yet written are pending with the user's values; the
    // comment written before the connection went keeps its text on screen.
    const TVhDataSetState pending = stored ? TVhDataSetState::Edit : TVhDataSetState::Insert;
    QCOMPARE(fi.tblFiPer->State(), pending);
    QCOMPARE(fi.tblFiPer->FieldByName(QStringLiteral("TITLE")).AsString(), QStringLiteral("SR"));
    QCOMPARE(fi.tblFI->State(), pending);
    QCOMPARE(fi.tblFI->FieldByName(QStringLiteral("CADNO")).AsString(), QStringLiteral("C24001"));
    QCOMPARE(fi.tblFICom->FieldByName(QStringLiteral("COMMENTS")).AsString(), QStringLiteral("Changed."));
    fi.OnReportRowSaved = nullptr;
}

// --- which rows a save takes ----------------------------------------------------------

void TestFIReportSave::newReportGoesWithItsFirstSavedRow_data() {
    QTest::addColumn<bool>("newReport");
    QTest::addColumn<bool>("person"); // a person is saved; else Save Comments So Far
    QTest::addColumn<QStringList>("posted");
    QTest::addColumn<QStringList>("logged");
    QTest::newRow("new report, Save Comments So Far: the report goes with the comment")
        << true << false << QStringList{"tblFICom", "tblFI"} << QStringList{"FI/0", "FI_COM/0"};
    QTest::newRow("new report, a person saved: the report and its comment go with it")
        << true << true << QStringList{"tblFICom", "tblFiPer", "tblFI"}
        << QStringList{"FI/0", "FI_COM/0", "FI_PER/0"};
    QTest::newRow("stored report, Save Comments So Far: the comment alone")
        << false << false << QStringList{"tblFICom"} << QStringList{"FI_COM/1"};
    QTest::newRow("stored report, a person saved: the person alone")
        << false << true << QStringList{"tblFiPer"} << QStringList{"FI_PER/1"};
}

void TestFIReportSave::newReportGoesWithItsFirstSavedRow() {
    QFETCH(bool, newReport);
    QFETCH(bool, person);
    QFETCH(QStringList, posted);
    QFETCH(QStringList, logged);
    TdtmFI& fi = Fi(false);
    const QString no = newReport ? NewReport(false, person) : EditedReport();
    TFIRecordEditor record(fi);
    record.SetFiNo(no);
    QStringList saved;
    fi.OnReportRowSaved = [&](TVhCustomDataSet& ds) { saved << ds.Name(); };
    if (person)
        fi.SaveReport(frPerson);
    else
        record.SaveCommentsSoFar();
    QCOMPARE(saved, posted);
    QCOMPARE(Logged(false, no), logged);
    // What was not saved is still pending; no edit stamp was set.
    QCOMPARE(fi.tblFI->State(), newReport ? TVhDataSetState::Browse : TVhDataSetState::Edit);
    QCOMPARE(fi.tblFICom->State(), newReport || !person ? TVhDataSetState::Browse : TVhDataSetState::Edit);
    QCOMPARE(fi.tblFiPer->State(), newReport || person ? TVhDataSetState::Browse : TVhDataSetState::Edit);
    QVERIFY(fi.tblFI->FieldByName(QStringLiteral("REPTAKERDE")).IsNull());
    QVERIFY(FPrompts->Records().isEmpty());
}

// --- Delete Person -----------------------------------------------------------------------

void TestFIReportSave::deletedPersonAndItsFlagAreOneUnit() {
    TdtmFI& fi = Fi(false);
    TOtherWorkstation other(FWs.office->ws);
    const QString no = NewFINo();
    const QString taken = NewFINo();
    FWs.office->seed->Report(no, true);
    FWs.office->seed->Report(taken);
    FWs.office->seed->Person(no, QStringLiteral("NOLINK000003"));
    FWs.office->seed->Person(no, QStringLiteral("10000412"), QStringLiteral("BAKER"));
    fi.OpenAllDetailDataSets(no);
    TFIRecordEditor record(fi);
    record.SetFiNo(no);
    TFIPersonCommands persons(record, kViewUser);
    // The header is being edited; its number is in use, so the report row
    // that follows the delete (MNINOLINK) is refused.
    fi.tblFI->Edit();
    fi.tblFI->FieldByName(QStringLiteral("FINO")).SetAsString(taken);
    QVERIFY(fi.tblFiPer->Locate(QStringLiteral("KELDID"), QStringLiteral("NOLINK000003")));
    const QString person = Key(*fi.tblFiPer);
    FPrompts->Answer(mrYes);
    FPrompts->Answer(mrYes);
    try {
        persons.DeletePerson();
        QFAIL("the report row was not refused");
    } catch (const EDatabaseError&) {
    }
    // The person is still there, in the database and in the list, and so is
    // the flag; nothing was logged.
    QCOMPARE(other.Report(no), QStringLiteral("FI 1 FI_PER 2 FI_COM 0 log 0 | - - -"));
    QCOMPARE(FWs.office->seed->StoredNoLink(no), 1);
    QCOMPARE(fi.tblFiPer->RecordCount(), 2);
    QCOMPARE(Key(*fi.tblFiPer), person);
    QCOMPARE(fi.tblFiPer->State(), TVhDataSetState::Browse);
    QCOMPARE(fi.tblFI->State(), TVhDataSetState::Edit);
    QCOMPARE(fi.tblFI->FieldByName(QStringLiteral("FINO")).AsString(), taken);
    QVERIFY(fi.tblFI->FieldByName(QStringLiteral("MNINOLINK")).AsBoolean());
    QVERIFY(other.CanLock(QStringLiteral("FI_PER"), person));

    // With the number back the same delete goes through with its flag.
    fi.tblFI->FieldByName(QStringLiteral("FINO")).SetAsString(no);
    FPrompts->Answer(mrYes);
    FPrompts->Answer(mrYes);
    persons.DeletePerson();
    QCOMPARE(other.Report(no), QStringLiteral("FI 1 FI_PER 1 FI_COM 0 log 2 | - - -"));
    QCOMPARE(FWs.office->seed->StoredNoLink(no), 0);
    QCOMPARE(Logged(false, no), (QStringList{"FI/1", "FI_PER/2"}));
}

QTEST_GUILESS_MAIN(TestFIReportSave)
#include "tst_fireportsave.moc"
