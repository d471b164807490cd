// The data sets on a real database: states and events, writing, re-reading,
// navigation, filters, statement text, parameters and record-lock hooks.
#include "core/utDateFormat.h"
#include "core/utErrors.h"
#include "core/utFilterExpr.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "db/VhSchema.h"
#include "support/tsBackend.h"
#include "support/tsRecordingLockProvider.h"

#include <QBuffer>
#include <QtTest>

namespace {
const QString kPersonSql = QStringLiteral("SELECT * FROM PERSON ORDER BY UNIQUEKEY");
}

class TestDataSets : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void eventOrderAndStates_data();
    void eventOrderAndStates();
    void editOnEmptyDataSetInserts();
    void operationsOnClosedDataSetRaise();

    void fieldsByNameAndMetadata();
    void valuesConvertByFieldType();
    void setValueNeedsEditModeAndRespectsReadOnly();
    void trimVarChar();

    void postWritesOnlyChangedFields();
    void postNeverWritesJoinedOrAliasedFields();
    void insertThenPost();
    void deleteRecord();
    void cancelRestoresEditAndDropsInsert();
    void dataSetWithoutUniqueKeyReadsButDoesNotWrite();
    void failedPostNamesTheDataSetAndStaysInEdit();

    void refreshRecordAndDeletedRows();
    void refreshKeepsThePosition();

    void navigation_data();
    void navigation();
    void locate_data();
    void locate();
    void bookmarks();

    void filter_data();
    void filter();
    void filterHidesRowsFromNavigationAndCounts();
    void filterErrors();

    void orderByAndAddWhereOnALiveQuery();
    void parametersAndMacros();
    void calculatedAndLookupFields();
    void tableComponent();
    void storedProcedures();
    void convertedQueryCheck_data();
    void convertedQueryCheck();

    void recordLocksCheckAndMakeAreOneSetting();
    void lockHooks_data();
    void lockHooks();
    void refusedLockLeavesBrowseMode();
    void failedPostKeepsTheLockAndCancelReleasesIt();
    void noLockWithoutUniqueKeyOrWhenSwitchedOff();
    void isLocked();

    void schemaTablesGiveTypesLabelsAndNames();

private:
    std::unique_ptr<TVhMSQuery> Query(const QString& sql = kPersonSql,
                                      const QString& name = QStringLiteral("qryPerson"));
    QVariant Scalar(const QString& sql, const QVariantMap& params = {}) {
        return raw->ExecScalar(sql, params);
    }
    bool IsPostgres() const { return dbs->Backend() == TVhBackend::PostgreSQL; }

    std::unique_ptr<TTestDatabases> dbs;
    std::unique_ptr<TVhConnection> raw; // a second session, as another user
    std::unique_ptr<TVhSQLDatabase> db; // the data sets' connection
};

void TestDataSets::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    SetShortDateFormat(QStringLiteral("M/d/yyyy"));
    dbs = std::make_unique<TTestDatabases>(QStringList{QStringLiteral("FI"), QStringLiteral("CFG")});
    raw = dbs->Connect(QStringLiteral("FI"));
    TVhSchema::Instance().CreateOrUpgrade(*raw, QStringLiteral("FI"));
    auto cfg = dbs->Connect(QStringLiteral("CFG"));
    cfg->ExecNative(
        QStringLiteral("CREATE TABLE CfgChoices (ChoiceID INTEGER, GroupID INTEGER, LongDescr VARCHAR(75), "
                       "UNIQUEKEY VARCHAR(22))"));
    cfg->Exec(QStringLiteral("INSERT INTO CfgChoices (ChoiceID, GroupID, LongDescr, UNIQUEKEY) "
                             "VALUES (7, 53, 'Witness', 'CH7')"));
    cfg.reset();
    const QString boolType = IsPostgres() ? QStringLiteral("SMALLINT") : QStringLiteral("BOOLEAN");
    raw->ExecNative(
        QStringLiteral("CREATE TABLE PERSON (UNIQUEKEY VARCHAR(22) NOT NULL, NAME VARCHAR(20), "
                       "CITY VARCHAR(18), AGE INTEGER CHECK (AGE IS NULL OR AGE >= 0), ACTIVE %1, "
                       "BORN TIMESTAMP, NOTE TEXT, STATUS INTEGER)")
            .arg(boolType));
    raw->ExecNative(
        QStringLiteral("CREATE TABLE CHOICES (CHOICEID INTEGER, DESCR VARCHAR(30), UNIQUEKEY VARCHAR(22))"));
    raw->ExecNative(QStringLiteral("CREATE TABLE NOKEY (CODE VARCHAR(5), DESCR VARCHAR(30))"));
    db = std::make_unique<TVhSQLDatabase>();
    db->setObjectName(QStringLiteral("dbFI"));
    db->SetConnectString(dbs->ConnectionString(QStringLiteral("FI")));
}

void TestDataSets::cleanupTestCase() {
    db.reset();
    raw.reset();
    dbs.reset();
}

void TestDataSets::init() {
    raw->Exec(QStringLiteral("DELETE FROM PERSON"));
    raw->Exec(QStringLiteral("DELETE FROM CHOICES"));
    raw->Exec(QStringLiteral("DELETE FROM NOKEY"));
    const QString ins =
        QStringLiteral("INSERT INTO PERSON (UNIQUEKEY, NAME, CITY, AGE, ACTIVE, BORN, NOTE, STATUS) "
                       "VALUES (:K, :N, :C, :A, :Act, :B, :Note, :S)");
    auto row = [&](const char* k, const char* n, const QString& c, const QVariant& a, bool act,
                   const QVariant& born, const QVariant& note, const QVariant& s) {
        raw->Exec(
            ins,
            {{"K", k}, {"N", n}, {"C", c}, {"A", a}, {"Act", act}, {"B", born}, {"Note", note}, {"S", s}});
    };
    const QVariant nullInt(QMetaType::fromType<int>());
    const QVariant nullText(QMetaType::fromType<QString>());
    const QVariant nullDate(QMetaType::fromType<QDateTime>());
    row("K1", "Adams", "Springfield", 30, true, QDateTime(QDate(1980, 1, 2), QTime(0, 0)), "note one", 1);
    row("K2", "Baker", "O'Brien Town", 45, false, QDateTime(QDate(1975, 6, 7), QTime(0, 0)), nullText, 2);
    row("K3", "carter", "Springfield", nullInt, true, nullDate, "note three", nullInt);
    row("K4", "Dunn", "Shelbyville", 22, false, QDateTime(QDate(2001, 12, 31), QTime(13, 45, 0)), nullText,
        1);
    raw->Exec(QStringLiteral("INSERT INTO CHOICES (CHOICEID, DESCR, UNIQUEKEY) VALUES (1, 'Witness', 'C1')"));
    raw->Exec(QStringLiteral("INSERT INTO CHOICES (CHOICEID, DESCR, UNIQUEKEY) VALUES (2, 'Suspect', 'C2')"));
    raw->Exec(QStringLiteral("INSERT INTO NOKEY (CODE, DESCR) VALUES ('A', 'Alpha')"));
}

std::unique_ptr<TVhMSQuery> TestDataSets::Query(const QString& sql, const QString& name) {
    auto q = std::make_unique<TVhMSQuery>();
    q->setObjectName(name);
    q->SetConnection(db.get());
    q->SetSQLText(sql);
    return q;
}

// --- states and events ------------------------------------------------------

void TestDataSets::eventOrderAndStates_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("events");
    using L = QStringList;
    QTest::newRow("open") << L{"open"}
                          << L{"BeforeOpen[Inactive]", "AfterOpen[Browse]", "AfterScroll[Browse]"};
    QTest::newRow("edit, post") << L{"open", "clear", "edit", "set NAME=Zed", "post"}
                                << L{"BeforeEdit[Browse]", "AfterEdit[Edit]", "NAME.OnChange[Edit]",
                                     "BeforePost[Edit]", "AfterPost[Browse]"};
    QTest::newRow("edit, cancel") << L{"open", "clear", "edit", "cancel"}
                                  << L{"BeforeEdit[Browse]", "AfterEdit[Edit]", "BeforeCancel[Edit]",
                                       "AfterCancel[Browse]"};
    QTest::newRow("insert, post") << L{"open", "clear", "insert", "set UNIQUEKEY=K9", "set NAME=New", "post"}
                                  << L{"BeforeInsert[Browse]", "BeforeScroll[Browse]",
                                       "OnNewRecord[Insert]",  "AfterInsert[Insert]",
                                       "AfterScroll[Insert]",  "NAME.OnChange[Insert]",
                                       "BeforePost[Insert]",   "AfterPost[Browse]"};
    QTest::newRow("append, cancel") << L{"open", "clear", "append", "cancel"}
                                    << L{"BeforeInsert[Browse]", "BeforeScroll[Browse]",
                                         "OnNewRecord[Insert]",  "AfterInsert[Insert]",
                                         "AfterScroll[Insert]",  "BeforeCancel[Insert]",
                                         "AfterCancel[Browse]"};
    QTest::newRow("delete") << L{"open", "clear", "delete"}
                            << L{"BeforeDelete[Browse]", "BeforeScroll[Browse]", "AfterDelete[Browse]",
                                 "AfterScroll[Browse]"};
    QTest::newRow("next") << L{"open", "clear", "next"} << L{"BeforeScroll[Browse]", "AfterScroll[Browse]"};
    QTest::newRow("next at the end does not scroll")
        << L{"open", "last", "clear", "next"} << L{"BeforeScroll[Browse]"};
    QTest::newRow("moving off a modified edit posts it")
        << L{"open", "clear", "edit", "set NAME=Zed", "next"}
        << L{"BeforeEdit[Browse]", "AfterEdit[Edit]",      "NAME.OnChange[Edit]", "BeforePost[Edit]",
             "AfterPost[Browse]",  "BeforeScroll[Browse]", "AfterScroll[Browse]"};
    QTest::newRow("moving off an unmodified edit cancels it")
        << L{"open", "clear", "edit", "next"}
        << L{"BeforeEdit[Browse]",  "AfterEdit[Edit]",      "BeforeCancel[Edit]",
             "AfterCancel[Browse]", "BeforeScroll[Browse]", "AfterScroll[Browse]"};
    QTest::newRow("defaults of OnNewRecord are no modification")
        << L{"open", "clear", "insert", "next"}
        << L{"BeforeInsert[Browse]", "BeforeScroll[Browse]", "OnNewRecord[Insert]",
             "AfterInsert[Insert]",  "AfterScroll[Insert]",  "BeforeCancel[Insert]",
             "AfterCancel[Browse]",  "BeforeScroll[Browse]", "AfterScroll[Browse]"};
    QTest::newRow("closing while editing cancels first")
        << L{"open", "clear", "edit", "close"}
        << L{"BeforeEdit[Browse]",  "AfterEdit[Edit]",     "BeforeCancel[Edit]",
             "AfterCancel[Browse]", "BeforeClose[Browse]", "AfterClose[Inactive]"};
    QTest::newRow("refresh") << L{"open", "clear", "refresh"}
                             << L{"BeforeRefresh[Browse]", "AfterRefresh[Browse]"};
    QTest::newRow("post in browse mode does nothing") << L{"open", "clear", "post", "cancel"} << L{};
}

void TestDataSets::eventOrderAndStates() {
    QFETCH(QStringList, actions);
    QFETCH(QStringList, events);
    auto q = Query();
    QStringList log;
    auto hook = [&](TVhCustomDataSet::TDataSetNotify& event, const char* name) {
        event = [&log, name](TVhCustomDataSet& ds) {
            log << QStringLiteral("%1[%2]").arg(QLatin1String(name), DataSetStateName(ds.State()));
        };
    };
    hook(q->BeforeOpen, "BeforeOpen");
    hook(q->AfterOpen, "AfterOpen");
    hook(q->BeforeClose, "BeforeClose");
    hook(q->AfterClose, "AfterClose");
    hook(q->BeforeInsert, "BeforeInsert");
    hook(q->AfterInsert, "AfterInsert");
    hook(q->BeforeEdit, "BeforeEdit");
    hook(q->AfterEdit, "AfterEdit");
    hook(q->BeforePost, "BeforePost");
    hook(q->AfterPost, "AfterPost");
    hook(q->BeforeCancel, "BeforeCancel");
    hook(q->AfterCancel, "AfterCancel");
    hook(q->BeforeDelete, "BeforeDelete");
    hook(q->AfterDelete, "AfterDelete");
    hook(q->BeforeScroll, "BeforeScroll");
    hook(q->AfterScroll, "AfterScroll");
    hook(q->BeforeRefresh, "BeforeRefresh");
    hook(q->AfterRefresh, "AfterRefresh");
    q->OnNewRecord = [&log](TVhCustomDataSet& ds) {
        log << QStringLiteral("OnNewRecord[%1]").arg(DataSetStateName(ds.State()));
        ds.FieldByName(QStringLiteral("CITY")).SetAsString(QStringLiteral("Default"));
    };
    for (const QString& a : actions) {
        if (a == "open") {
            q->Open();
            q->FieldByName("NAME").OnChange = [&log](TVhField& f) {
                log << QStringLiteral("NAME.OnChange[%1]").arg(DataSetStateName(f.DataSet()->State()));
            };
        } else if (a == "close")
            q->Close();
        else if (a == "edit")
            q->Edit();
        else if (a == "post")
            q->Post();
        else if (a == "cancel")
            q->Cancel();
        else if (a == "insert")
            q->Insert();
        else if (a == "append")
            q->Append();
        else if (a == "delete")
            q->Delete();
        else if (a == "next")
            q->Next();
        else if (a == "last")
            q->Last();
        else if (a == "refresh")
            q->Refresh();
        else if (a == "clear")
            log.clear();
        else if (a.startsWith("set ")) {
            const QString assignment = a.mid(4);
            q->FieldByName(assignment.section('=', 0, 0)).SetAsString(assignment.section('=', 1));
        } else
            QFAIL(qPrintable("unknown action " + a));
    }
    QCOMPARE(log, events);
}

void TestDataSets::editOnEmptyDataSetInserts() {
    auto q = Query(QStringLiteral("SELECT * FROM PERSON WHERE 1 = 2"));
    q->Open();
    QVERIFY(q->IsEmpty());
    QVERIFY(q->Eof() && q->Bof());
    QCOMPARE(q->RecNo(), 0);
    q->Edit();
    QCOMPARE(q->State(), TVhDataSetState::Insert);
    QCOMPARE(q->RecordCount(), 1);
}

void TestDataSets::operationsOnClosedDataSetRaise() {
    auto q = Query();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Next());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Edit());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Append());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Delete());
    QCOMPARE(q->State(), TVhDataSetState::Inactive);
    auto none = std::make_unique<TVhMSQuery>();
    none->setObjectName("qryLoose");
    none->SetSQLText(kPersonSql);
    try {
        none->Open();
        QFAIL("opened without a connection");
    } catch (const EDatabaseError& e) {
        QVERIFY2(e.Message().startsWith("qryLoose: "), qPrintable(e.Message()));
    }
}

// --- fields -----------------------------------------------------------------

void TestDataSets::fieldsByNameAndMetadata() {
    auto q = Query();
    q->Open();
    QCOMPARE(q->FieldCount(), 8);
    QCOMPARE(&q->FieldByName("name"), q->FindField("NAME"));
    QCOMPARE(q->FindField("Nope"), nullptr);
    try {
        q->FieldByName("Nope");
        QFAIL("found a missing field");
    } catch (const EDatabaseError& e) {
        QCOMPARE(e.Message(), QStringLiteral("qryPerson: Field 'Nope' not found."));
    }
    const TVhField& name = q->FieldByName("NAME");
    QCOMPARE(name.DataType(), TVhFieldType::String);
    QCOMPARE(name.Size(), 20);
    QCOMPARE(name.DisplayLabel().toUpper(), QStringLiteral("NAME"));
    QVERIFY(name.IsUpdateColumn());
    QVERIFY(!name.ReadOnly());
    QCOMPARE(q->FieldByName("AGE").DataType(), TVhFieldType::Integer);
    QCOMPARE(q->FieldByName("BORN").DataType(), TVhFieldType::DateTime);
    if (!IsPostgres()) // PostgreSQL keeps booleans in SMALLINT; the schema tells which they are
        QCOMPARE(q->FieldByName("ACTIVE").DataType(), TVhFieldType::Boolean);
    q->FieldByName("NAME").SetDisplayLabel("Last Name");
    QCOMPARE(q->FieldByName("NAME").DisplayLabel(), QStringLiteral("Last Name"));
    QCOMPARE(q->UpdatingTable().toUpper(), QStringLiteral("PERSON"));

    // A declared field gives the type of its column and survives reopening.
    auto d = Query();
    TVhField& active = d->AddField("ACTIVE", TVhFieldType::Boolean);
    active.SetDisplayLabel("Active?");
    d->Open();
    QCOMPARE(&d->FieldByName("active"), &active);
    QCOMPARE(d->FieldByName("ACTIVE").DataType(), TVhFieldType::Boolean);
    QCOMPARE(d->FieldByName("ACTIVE").Value().typeId(), int(QMetaType::Bool));
    QCOMPARE(d->FieldCount(), 8);
    d->Close();
    d->Open();
    QCOMPARE(&d->FieldByName("ACTIVE"), &active);
    QCOMPARE(active.DisplayLabel(), QStringLiteral("Active?"));
    auto bad = Query();
    bad->AddField("MISSING", TVhFieldType::String, 5);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, bad->Open());
    QVERIFY(!bad->Active());
}

void TestDataSets::valuesConvertByFieldType() {
    auto q = Query();
    q->Open();
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K1"));
    QCOMPARE(q->FieldByName("AGE").AsInteger(), 30);
    QCOMPARE(q->FieldByName("AGE").Value().typeId(), int(QMetaType::Int));
    QVERIFY(q->FieldByName("ACTIVE").AsBoolean());
    QCOMPARE(q->FieldByName("BORN").AsDateTime(), QDateTime(QDate(1980, 1, 2), QTime(0, 0)));
    QCOMPARE(q->FieldByName("BORN").Value().typeId(), int(QMetaType::QDateTime));
    QCOMPARE(q->FieldByName("BORN").AsString(), QStringLiteral("1/2/1980"));
    q->Last();
    QCOMPARE(q->FieldByName("BORN").AsDateTime(), QDateTime(QDate(2001, 12, 31), QTime(13, 45, 0)));
    QVERIFY(q->FieldByName("NOTE").IsNull());
    QCOMPARE(q->FieldByName("NOTE").AsString(), QString());
    QVERIFY(!q->FieldByName("ACTIVE").AsBoolean());
    q->Prior();
    QVERIFY(q->FieldByName("AGE").IsNull());
    QCOMPARE(q->FieldByName("AGE").AsInteger(), 0);
    QVERIFY(q->FieldByName("BORN").IsNull());
    QVERIFY(!q->FieldByName("BORN").AsDateTime().isValid());
    QVERIFY_THROWS_EXCEPTION(EConvertError, q->FieldByName("NAME").AsInteger());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    q->FieldByName("NOTE").SaveToStream(buffer);
    QCOMPARE(buffer.data(), QByteArray("note three"));
}

void TestDataSets::setValueNeedsEditModeAndRespectsReadOnly() {
    auto q = Query();
    q->AddField("ACTIVE", TVhFieldType::Boolean);
    q->Open();
    TVhField& age = q->FieldByName("AGE");
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, age.SetAsInteger(3));
    q->Edit();
    age.SetAsString("41");
    QCOMPARE(age.Value(), QVariant(41));
    age.SetAsString("");
    QVERIFY(age.IsNull());
    QVERIFY_THROWS_EXCEPTION(EConvertError, age.SetAsString("forty"));
    q->FieldByName("NAME").SetAsString("A name much longer than twenty");
    QCOMPARE(q->FieldByName("NAME").AsString(), QStringLiteral("A name much longer t"));
    q->FieldByName("BORN").SetAsString("3/4/1990");
    QCOMPARE(q->FieldByName("BORN").AsDateTime(), QDateTime(QDate(1990, 3, 4), QTime(0, 0)));
    q->FieldByName("ACTIVE").SetAsString("False");
    QVERIFY(!q->FieldByName("ACTIVE").AsBoolean());
    q->FieldByName("CITY").SetReadOnly(true);
    try {
        q->FieldByName("CITY").SetAsString("x");
        QFAIL("wrote a read-only field");
    } catch (const EDatabaseError& e) {
        // (PostgreSQL spells the names of columns the schema does not know in lower case.)
        QCOMPARE(e.Message(), QStringLiteral("qryPerson: Field '%1' cannot be modified.")
                                  .arg(q->FieldByName("CITY").FieldName()));
    }
    q->Cancel();
    q->SetReadOnly(true);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Edit());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Append());
    QCOMPARE(q->State(), TVhDataSetState::Browse);
}

void TestDataSets::trimVarChar() {
    raw->Exec(QStringLiteral("UPDATE PERSON SET NAME = 'Adams   ', NOTE = 'memo  ' WHERE UNIQUEKEY = 'K1'"));
    auto q = Query();
    QVERIFY(q->Options().TrimVarChar);
    QVERIFY(q->Options().QuoteNames);
    q->Open();
    QCOMPARE(q->FieldByName("NAME").AsString(), QStringLiteral("Adams"));
    q->Close();
    q->Options().TrimVarChar = false;
    q->Open();
    QCOMPARE(q->FieldByName("NAME").AsString(), QStringLiteral("Adams   "));
}

// --- writing ----------------------------------------------------------------

void TestDataSets::postWritesOnlyChangedFields() {
    auto q = Query();
    q->Open();
    QVERIFY(q->Locate("UNIQUEKEY", "K2"));
    q->Edit();
    q->FieldByName("NAME").SetAsString("Baker-Smith");
    q->FieldByName("AGE").SetAsInteger(45); // the same value: nothing to write
    // Another user changes the city between the edit and the post.
    raw->Exec(QStringLiteral("UPDATE PERSON SET CITY = 'Capital City', AGE = 46 WHERE UNIQUEKEY = 'K2'"));
    q->Post();
    QCOMPARE(Scalar("SELECT NAME FROM PERSON WHERE UNIQUEKEY = 'K2'").toString(),
             QStringLiteral("Baker-Smith"));
    QCOMPARE(Scalar("SELECT CITY FROM PERSON WHERE UNIQUEKEY = 'K2'").toString(),
             QStringLiteral("Capital City"));
    QCOMPARE(Scalar("SELECT AGE FROM PERSON WHERE UNIQUEKEY = 'K2'").toInt(), 46);
    QCOMPARE(Scalar("SELECT COUNT(*) FROM PERSON WHERE NAME = 'Baker-Smith'").toInt(), 1);
    // A post without changes writes nothing at all.
    raw->Exec(QStringLiteral("UPDATE PERSON SET NAME = 'Other' WHERE UNIQUEKEY = 'K2'"));
    q->Edit(); // re-reads: NAME is Other now
    QCOMPARE(q->FieldByName("NAME").AsString(), QStringLiteral("Other"));
    q->FieldByName("NAME").SetAsString("Temp");
    q->FieldByName("NAME").SetAsString("Other");
    raw->Exec(QStringLiteral("UPDATE PERSON SET NAME = 'Third' WHERE UNIQUEKEY = 'K2'"));
    q->Post();
    QCOMPARE(Scalar("SELECT NAME FROM PERSON WHERE UNIQUEKEY = 'K2'").toString(), QStringLiteral("Third"));
}

void TestDataSets::postNeverWritesJoinedOrAliasedFields() {
    auto q =
        Query(QStringLiteral("SELECT p.UNIQUEKEY, p.NAME, p.STATUS, c.DESCR AS StatusDesc, p.CITY AS Town, "
                             "UPPER(p.NAME) AS UpperName FROM FI.dbo.PERSON AS p "
                             "LEFT OUTER JOIN CHOICES AS c ON p.STATUS = c.CHOICEID ORDER BY p.UNIQUEKEY"));
    q->Open();
    QCOMPARE(q->UpdatingTable().toUpper(), QStringLiteral("PERSON"));
    QCOMPARE(q->FieldByName("StatusDesc").AsString(), QStringLiteral("Witness"));
    QVERIFY(q->FieldByName("NAME").IsUpdateColumn());
    QVERIFY(q->FieldByName("STATUS").IsUpdateColumn());
    for (const char* name : {"StatusDesc", "Town", "UpperName"}) {
        QVERIFY2(!q->FieldByName(name).IsUpdateColumn(), name);
        QVERIFY2(q->FieldByName(name).ReadOnly(), name);
    }
    q->Edit();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->FieldByName("Town").SetAsString("Nowhere"));
    q->FieldByName("NAME").SetAsString("Adams Jr");
    q->FieldByName("STATUS").SetAsInteger(2);
    q->Post();
    QCOMPARE(Scalar("SELECT NAME FROM PERSON WHERE UNIQUEKEY = 'K1'").toString(), QStringLiteral("Adams Jr"));
    QCOMPARE(Scalar("SELECT STATUS FROM PERSON WHERE UNIQUEKEY = 'K1'").toInt(), 2);
    QCOMPARE(Scalar("SELECT CITY FROM PERSON WHERE UNIQUEKEY = 'K1'").toString(),
             QStringLiteral("Springfield"));
    QCOMPARE(Scalar("SELECT DESCR FROM CHOICES WHERE CHOICEID = 1").toString(), QStringLiteral("Witness"));
    q->RefreshRecord();
    QCOMPARE(q->FieldByName("StatusDesc").AsString(), QStringLiteral("Suspect"));
}

void TestDataSets::insertThenPost() {
    auto q = Query();
    q->OnNewRecord = [](TVhCustomDataSet& ds) { ds.FieldByName("ACTIVE").SetAsBoolean(true); };
    q->Open();
    q->Next();
    q->Insert();
    QCOMPARE(q->RecNo(), 2);
    QCOMPARE(q->RecordCount(), 5);
    q->FieldByName("UNIQUEKEY").SetAsString("K9");
    q->FieldByName("NAME").SetAsString("O'Neil'; DROP --");
    q->FieldByName("BORN").SetAsDateTime(QDateTime(QDate(2024, 2, 29), QTime(8, 5, 9)));
    q->Post();
    QCOMPARE(q->State(), TVhDataSetState::Browse);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K9"));
    QCOMPARE(q->RecordCount(), 5);
    QCOMPARE(Scalar("SELECT COUNT(*) FROM PERSON").toInt(), 5);
    QCOMPARE(Scalar("SELECT NAME FROM PERSON WHERE UNIQUEKEY = 'K9'").toString(),
             QStringLiteral("O'Neil'; DROP --"));
    QCOMPARE(Scalar("SELECT ACTIVE FROM PERSON WHERE UNIQUEKEY = 'K9'").toInt(), 1);
    QVERIFY(Scalar("SELECT CITY FROM PERSON WHERE UNIQUEKEY = 'K9'").isNull());
    QCOMPARE(Scalar("SELECT COUNT(*) FROM PERSON WHERE BORN = :B",
                    {{"B", QDateTime(QDate(2024, 2, 29), QTime(8, 5, 9))}})
                 .toInt(),
             1);
    // Refresh shows the new row in the statement's order, and keeps it current.
    q->Refresh();
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K9"));
    QCOMPARE(q->RecNo(), 5);
}

void TestDataSets::deleteRecord() {
    auto q = Query();
    q->Open();
    q->Next();
    q->Delete();
    QCOMPARE(q->RecordCount(), 3);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K3"));
    QCOMPARE(Scalar("SELECT COUNT(*) FROM PERSON WHERE UNIQUEKEY = 'K2'").toInt(), 0);
    q->Last();
    q->Delete();
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K3"));
    QVERIFY(q->Eof());
    // A row that someone else deleted cannot be deleted again.
    raw->Exec(QStringLiteral("DELETE FROM PERSON WHERE UNIQUEKEY = 'K3'"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Delete());
    QCOMPARE(q->RecordCount(), 2);
    q->Refresh();
    QCOMPARE(q->RecordCount(), 1);
    q->Delete();
    QVERIFY(q->IsEmpty());
    QVERIFY(q->Eof() && q->Bof());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Delete());
}

void TestDataSets::cancelRestoresEditAndDropsInsert() {
    auto q = Query();
    q->Open();
    q->Next();
    q->Edit();
    q->FieldByName("NAME").SetAsString("Changed");
    QVERIFY(q->Modified());
    QCOMPARE(q->FieldByName("NAME").OldValue().toString(), QStringLiteral("Baker"));
    q->Cancel();
    QCOMPARE(q->FieldByName("NAME").AsString(), QStringLiteral("Baker"));
    QVERIFY(!q->Modified());
    q->Append();
    QCOMPARE(q->RecordCount(), 5);
    q->Cancel();
    QCOMPARE(q->RecordCount(), 4);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K2"));
    q->Insert();
    q->Delete(); // deleting an insert cancels it
    QCOMPARE(q->RecordCount(), 4);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K2"));
    QCOMPARE(Scalar("SELECT NAME FROM PERSON WHERE UNIQUEKEY = 'K2'").toString(), QStringLiteral("Baker"));
    QCOMPARE(Scalar("SELECT COUNT(*) FROM PERSON").toInt(), 4);
}

void TestDataSets::dataSetWithoutUniqueKeyReadsButDoesNotWrite() {
    auto q = Query(QStringLiteral("SELECT * FROM NOKEY"), QStringLiteral("qryNoKey"));
    q->Open();
    QCOMPARE(q->FieldByName("DESCR").AsString(), QStringLiteral("Alpha"));
    q->Edit();
    q->FieldByName("DESCR").SetAsString("Beta");
    try {
        q->Post();
        QFAIL("posted without a unique key");
    } catch (const EDatabaseError& e) {
        QVERIFY2(e.Message().startsWith("qryNoKey: ") && e.Message().contains("UNIQUEKEY"),
                 qPrintable(e.Message()));
    }
    q->Cancel();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Delete());
    QCOMPARE(Scalar("SELECT DESCR FROM NOKEY").toString(), QStringLiteral("Alpha"));
    // Inserting needs no key.
    q->Append();
    q->FieldByName("CODE").SetAsString("B");
    q->Post();
    QCOMPARE(Scalar("SELECT COUNT(*) FROM NOKEY").toInt(), 2);
}

void TestDataSets::failedPostNamesTheDataSetAndStaysInEdit() {
    auto q = Query();
    q->Open();
    q->Edit();
    q->FieldByName("AGE").SetAsInteger(-1); // breaks the table's check
    try {
        q->Post();
        QFAIL("posted a value the table refuses");
    } catch (const EDatabaseError& e) {
        QVERIFY2(e.Message().startsWith("qryPerson: "), qPrintable(e.Message()));
    }
    QCOMPARE(q->State(), TVhDataSetState::Edit);
    QCOMPARE(q->FieldByName("AGE").AsInteger(), -1);
    q->FieldByName("AGE").SetAsInteger(31);
    q->Post();
    QCOMPARE(Scalar("SELECT AGE FROM PERSON WHERE UNIQUEKEY = 'K1'").toInt(), 31);
    // A statement the server refuses names the data set too.
    auto bad = Query(QStringLiteral("SELECT NOSUCHCOLUMN FROM PERSON"), QStringLiteral("qryBad"));
    try {
        bad->Open();
        QFAIL("opened a bad statement");
    } catch (const EDatabaseError& e) {
        QVERIFY2(e.Message().startsWith("qryBad: "), qPrintable(e.Message()));
    }
    QVERIFY(!bad->Active());
}

// --- re-reading ---------------------------------------------------------------

void TestDataSets::refreshRecordAndDeletedRows() {
    auto q = Query();
    q->Open();
    q->Next();
    raw->Exec(QStringLiteral("UPDATE PERSON SET CITY = 'Ogdenville' WHERE UNIQUEKEY = 'K2'"));
    QCOMPARE(q->FieldByName("CITY").AsString(), QStringLiteral("O'Brien Town"));
    q->RefreshRecord();
    QCOMPARE(q->FieldByName("CITY").AsString(), QStringLiteral("Ogdenville"));
    QCOMPARE(q->RecNo(), 2);
    // Entering edit mode re-reads the record first.
    raw->Exec(QStringLiteral("UPDATE PERSON SET CITY = 'North Haverbrook' WHERE UNIQUEKEY = 'K2'"));
    q->Edit();
    QCOMPARE(q->FieldByName("CITY").AsString(), QStringLiteral("North Haverbrook"));
    q->Cancel();
    QCOMPARE(q->FieldByName("CITY").AsString(), QStringLiteral("North Haverbrook"));
    // Without the option it does not.
    q->SetRefreshOptions({});
    raw->Exec(QStringLiteral("UPDATE PERSON SET CITY = 'Brockway' WHERE UNIQUEKEY = 'K2'"));
    q->Edit();
    QCOMPARE(q->FieldByName("CITY").AsString(), QStringLiteral("North Haverbrook"));
    q->Cancel();
    q->SetRefreshOptions(roBeforeEdit);
    // A row deleted on the server.
    raw->Exec(QStringLiteral("DELETE FROM PERSON WHERE UNIQUEKEY = 'K2'"));
    try {
        q->RefreshRecord();
        QFAIL("re-read a deleted row");
    } catch (const EDatabaseError& e) {
        QVERIFY2(e.Message().startsWith("qryPerson: "), qPrintable(e.Message()));
    }
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Edit());
    QCOMPARE(q->State(), TVhDataSetState::Browse);
}

void TestDataSets::refreshKeepsThePosition() {
    auto q = Query();
    q->Open();
    q->Locate("UNIQUEKEY", "K3");
    raw->Exec(QStringLiteral("INSERT INTO PERSON (UNIQUEKEY, NAME) VALUES ('K0', 'First')"));
    q->Refresh();
    QCOMPARE(q->RecordCount(), 5);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K3"));
    QCOMPARE(q->RecNo(), 4);
    raw->Exec(QStringLiteral("DELETE FROM PERSON WHERE UNIQUEKEY = 'K3'"));
    q->Refresh();
    QCOMPARE(q->RecordCount(), 4);
    QCOMPARE(q->RecNo(), 4);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K4"));
}

// --- navigation ---------------------------------------------------------------

void TestDataSets::navigation_data() {
    QTest::addColumn<QString>("moves");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<bool>("bof");
    QTest::addColumn<bool>("eof");
    QTest::addColumn<int>("lastMoved");
    QTest::newRow("after open") << "" << 1 << true << false << 0;
    QTest::newRow("next") << "N" << 2 << false << false << 1;
    QTest::newRow("to the last") << "N N N" << 4 << false << false << 1;
    QTest::newRow("past the last") << "N N N N" << 4 << false << true << 0;
    QTest::newRow("prior back to the first") << "N P" << 1 << false << false << -1;
    QTest::newRow("prior before the first") << "N P P" << 1 << true << false << 0;
    QTest::newRow("move by 2") << "M2" << 3 << false << false << 2;
    QTest::newRow("move by 10 stops at the end") << "M10" << 4 << false << true << 3;
    QTest::newRow("move by -10 stops at the start") << "L M-10" << 1 << true << false << -3;
    QTest::newRow("last") << "L" << 4 << false << true << 0;
    QTest::newRow("first after last") << "L F" << 1 << true << false << 0;
    QTest::newRow("move by 0") << "N M0" << 2 << false << false << 0;
}

void TestDataSets::navigation() {
    QFETCH(QString, moves);
    QFETCH(int, recNo);
    QFETCH(bool, bof);
    QFETCH(bool, eof);
    QFETCH(int, lastMoved);
    auto q = Query();
    q->Open();
    int moved = 0;
    for (const QString& m : moves.split(' ', Qt::SkipEmptyParts)) {
        moved = 0;
        if (m == "N") {
            moved = q->RecNo();
            q->Next();
            moved = q->RecNo() - moved;
        } else if (m == "P") {
            moved = q->RecNo();
            q->Prior();
            moved = q->RecNo() - moved;
        } else if (m == "L")
            q->Last();
        else if (m == "F")
            q->First();
        else if (m.startsWith('M'))
            moved = q->MoveBy(m.mid(1).toInt());
    }
    QCOMPARE(q->RecNo(), recNo);
    QCOMPARE(q->Bof(), bof);
    QCOMPARE(q->Eof(), eof);
    QCOMPARE(moved, lastMoved);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K%1").arg(recNo));
    // The usual loop visits every record once.
    q->First();
    QStringList keys;
    while (!q->Eof()) {
        keys << q->FieldByName("UNIQUEKEY").AsString();
        q->Next();
    }
    QCOMPARE(keys, (QStringList{"K1", "K2", "K3", "K4"}));
}

void TestDataSets::locate_data() {
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QVariant>("values");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("found"); // empty: not found
    QTest::newRow("exact") << "NAME" << QVariant("Baker") << 0 << "K2";
    QTest::newRow("case differs") << "NAME" << QVariant("CARTER") << 0 << "";
    QTest::newRow("case-insensitive") << "name" << QVariant("CARTER") << int(loCaseInsensitive) << "K3";
    QTest::newRow("partial") << "CITY" << QVariant("Shel") << int(loPartialKey) << "K4";
    QTest::newRow("not partial") << "CITY" << QVariant("Shel") << 0 << "";
    QTest::newRow("quote in value") << "CITY" << QVariant("O'Brien Town") << 0 << "K2";
    QTest::newRow("integer from text") << "AGE" << QVariant("22") << 0 << "K4";
    QTest::newRow("null") << "AGE" << QVariant() << 0 << "K3";
    QTest::newRow("two fields") << "CITY;ACTIVE" << QVariant(QVariantList{"Springfield", true}) << 0 << "K1";
    QTest::newRow("two fields, second differs")
        << "CITY;AGE" << QVariant(QVariantList{"Springfield", 99}) << 0 << "";
    QTest::newRow("date") << "BORN" << QVariant(QDateTime(QDate(1975, 6, 7), QTime(0, 0))) << 0 << "K2";
}

void TestDataSets::locate() {
    QFETCH(QString, fields);
    QFETCH(QVariant, values);
    QFETCH(int, options);
    QFETCH(QString, found);
    auto q = Query();
    q->Open();
    q->Last();
    const bool ok = q->Locate(fields, values, TVhLocateOptions(options));
    QCOMPARE(ok, !found.isEmpty());
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), found.isEmpty() ? QStringLiteral("K4") : found);
    if (!found.isEmpty() && options == 0) // Lookup compares exactly, without moving
        QCOMPARE(q->Lookup(fields, values, "UNIQUEKEY").toString(), found);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Locate("NOFIELD", 1));
}

void TestDataSets::bookmarks() {
    auto q = Query();
    q->Open();
    q->Locate("UNIQUEKEY", "K3");
    const TVhBookmark b3 = q->GetBookmark();
    q->First();
    const TVhBookmark b1 = q->GetBookmark();
    QVERIFY(q->BookmarkValid(b3));
    q->GotoBookmark(b3);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K3"));
    // A refresh keeps bookmarks usable (the record is found again by its key).
    raw->Exec(QStringLiteral("INSERT INTO PERSON (UNIQUEKEY) VALUES ('K0')"));
    q->Refresh();
    QVERIFY(q->BookmarkValid(b1));
    q->GotoBookmark(b1);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K1"));
    QCOMPARE(q->RecNo(), 2);
    // A deleted record's bookmark is no longer valid.
    q->Delete();
    QVERIFY(!q->BookmarkValid(b1));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->GotoBookmark(b1));
    TVhBookmark empty;
    QVERIFY(!q->BookmarkValid(empty));
    TVhBookmark freed = q->GetBookmark();
    q->FreeBookmark(freed);
    QVERIFY(freed.IsEmpty());
}

// --- filter -------------------------------------------------------------------

void TestDataSets::filter_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("text") << "CITY = 'Springfield'" << QStringList{"K1", "K3"};
    QTest::newRow("doubled quote") << "CITY = 'O''Brien Town'" << QStringList{"K2"};
    QTest::newRow("quote cannot break out") << "NAME = 'x'' OR ''1''=''1'" << QStringList{};
    QTest::newRow("null") << "NOTE = NULL" << QStringList{"K2", "K4"};
    QTest::newRow("not null") << "NOTE <> NULL" << QStringList{"K1", "K3"};
    QTest::newRow("number and boolean") << "AGE > 25 AND ACTIVE = TRUE" << QStringList{"K1"};
    QTest::newRow("comparison with null is false") << "AGE < 100" << QStringList{"K1", "K2", "K4"};
    QTest::newRow("not") << "NOT (CITY = 'Springfield') OR AGE = NULL" << QStringList{"K2", "K3", "K4"};
    QTest::newRow("bracketed name") << "[UNIQUEKEY] <> 'K1'" << QStringList{"K2", "K3", "K4"};
    QTest::newRow("empty passes all") << "" << QStringList{"K1", "K2", "K3", "K4"};
}

void TestDataSets::filter() {
    QFETCH(QString, expression);
    QFETCH(QStringList, keys);
    auto q = Query();
    q->Open();
    q->SetFilter(expression);
    q->SetFiltered(true);
    QStringList seen;
    for (q->First(); !q->Eof(); q->Next())
        seen << q->FieldByName("UNIQUEKEY").AsString();
    QCOMPARE(seen, keys);
    QCOMPARE(q->RecordCount(), keys.size());
    QCOMPARE(q->IsEmpty(), keys.isEmpty());
    q->SetFiltered(false);
    QCOMPARE(q->RecordCount(), 4);
}

void TestDataSets::filterHidesRowsFromNavigationAndCounts() {
    auto q = Query();
    q->SetFilter("CITY = 'Springfield'");
    q->SetFiltered(true); // before opening
    q->Open();
    QCOMPARE(q->RecordCount(), 2);
    QVERIFY(!q->Locate("UNIQUEKEY", "K2")); // hidden
    q->Last();
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K3"));
    // A record that no longer passes after a post leaves the view.
    q->First();
    q->Edit();
    q->FieldByName("CITY").SetAsString("Elsewhere");
    q->Post();
    QCOMPARE(q->RecordCount(), 1);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K3"));
    // Changing the filter text applies it at once.
    q->SetFilter("CITY = 'Elsewhere' OR CITY = 'Shelbyville'");
    QCOMPARE(q->RecordCount(), 2);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K1"));
    q->SetFiltered(false);
    QCOMPARE(q->RecordCount(), 4);
    // The event filter.
    q->OnFilterRecord = [](TVhCustomDataSet& ds) { return ds.FieldByName("AGE").AsInteger() > 40; };
    q->SetFilter(QString());
    q->SetFiltered(true);
    QCOMPARE(q->RecordCount(), 1);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K2"));
}

void TestDataSets::filterErrors() {
    auto q = Query();
    q->Open();
    QVERIFY_THROWS_EXCEPTION(EFilterExpressionError, q->SetFilter("CITY = 'unterminated"));
    q->SetFilter("NOFIELD = 1");
    QVERIFY_THROWS_EXCEPTION(EFilterExpressionError, q->SetFiltered(true));
    QVERIFY(!q->Filtered());
    QCOMPARE(q->RecordCount(), 4);
    q->SetFilter("AGE = 22");
    q->SetFiltered(true);
    QVERIFY_THROWS_EXCEPTION(EFilterExpressionError, q->SetFilter("NOFIELD = 1"));
    QCOMPARE(q->Filter(), QStringLiteral("AGE = 22"));
    QCOMPARE(q->RecordCount(), 1);
}

// --- statement text -----------------------------------------------------------

void TestDataSets::orderByAndAddWhereOnALiveQuery() {
    auto q = Query(QStringLiteral("SELECT * FROM PERSON\nWHERE\nUNIQUEKEY IS NOT NULL\nORDER BY UNIQUEKEY"));
    q->Open();
    QCOMPARE(q->GetOrderBy(), QStringLiteral("UNIQUEKEY"));
    q->SetOrderBy("NAME DESC");
    QVERIFY(!q->Active()); // a new statement closes the query
    QCOMPARE(q->SQL().mid(0, 3), (QStringList{"SELECT * FROM PERSON", "WHERE", "UNIQUEKEY IS NOT NULL"}));
    q->Open();
    QCOMPARE(q->FieldByName("NAME").AsString(), QStringLiteral("carter"));
    q->Last();
    QCOMPARE(q->FieldByName("NAME").AsString(), QStringLiteral("Adams"));
    q->AddWhere("AGE > 25 OR AGE IS NULL");
    q->Open();
    QCOMPARE(q->RecordCount(), 3);
    q->AddWhere("CITY = 'Springfield'");
    q->Open();
    QCOMPARE(q->RecordCount(), 2);
    QCOMPARE(q->SQL()[1], QStringLiteral("WHERE"));
}

void TestDataSets::parametersAndMacros() {
    auto q = Query(QStringLiteral("SELECT * FROM PERSON WHERE CITY = :City &Extra ORDER BY UNIQUEKEY"));
    QCOMPARE(q->Params().Count(), 1);
    q->ParamByName("city").SetAsString("O'Brien Town");
    q->Open();
    QCOMPARE(q->RecordCount(), 1);
    q->Close();
    q->ParamByName("CITY").SetAsString("Springfield");
    q->MacroByName("extra").Value = "AND AGE IS NULL";
    q->Open();
    QCOMPARE(q->RecordCount(), 1);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K3"));
    QVERIFY(q->FinalSQL().contains("AND AGE IS NULL"));
    q->Close();
    q->MacroByName("Extra").Active = false;
    q->Open();
    QCOMPARE(q->RecordCount(), 2);
    try {
        q->ParamByName("Nope");
        QFAIL("found a missing parameter");
    } catch (const EDatabaseError& e) {
        QCOMPARE(e.Message(), QStringLiteral("qryPerson: Parameter 'Nope' not found."));
    }
    QVERIFY(q->FindParam("Nope") == nullptr);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->MacroByName("Nope"));
    // Parameter values survive a new statement that uses the same name.
    q->SetSQLText("SELECT * FROM PERSON WHERE CITY = :CITY AND AGE > :MinAge");
    QCOMPARE(q->Params().Count(), 2);
    QCOMPARE(q->ParamByName("City").AsString(), QStringLiteral("Springfield"));
    q->ParamByName("MinAge").SetAsInteger(0);
    q->Open();
    QCOMPARE(q->RecordCount(), 1);
    // Typed parameters: boolean and date.
    q->SetSQLText("SELECT * FROM PERSON WHERE ACTIVE = :Act AND BORN < :Before");
    q->ParamByName("Act").SetAsBoolean(false);
    q->ParamByName("Before").SetAsDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    q->Open();
    QCOMPARE(q->RecordCount(), 1);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K2"));
    // ExecSQL runs a statement without rows.
    auto u = Query("UPDATE PERSON SET NOTE = :Note WHERE CITY = :City", "qryUpdate");
    u->ParamByName("Note").SetAsString("updated");
    u->ParamByName("City").SetAsString("Springfield");
    u->ExecSQL();
    QCOMPARE(u->RowsAffected(), 2);
    QCOMPARE(Scalar("SELECT COUNT(*) FROM PERSON WHERE NOTE = 'updated'").toInt(), 2);
}

void TestDataSets::calculatedAndLookupFields() {
    auto choices = Query("SELECT * FROM CHOICES", "qryChoices");
    choices->Open();
    auto q = Query();
    q->AddCalculatedField("Label", TVhFieldType::String, 40).SetDisplayLabel("Label");
    q->AddLookupField("StatusText", TVhFieldType::String, 30, choices.get(), "STATUS", "CHOICEID", "DESCR");
    int calcCalls = 0;
    q->OnCalcFields = [&](TVhCustomDataSet& ds) {
        ++calcCalls;
        QCOMPARE(ds.State(), TVhDataSetState::CalcFields);
        ds.FieldByName("Label").SetAsString(ds.FieldByName("NAME").AsString() + " of " +
                                            ds.FieldByName("CITY").AsString());
    };
    q->Open();
    QCOMPARE(q->FieldCount(), 10);
    QCOMPARE(q->FieldByName("Label").AsString(), QStringLiteral("Adams of Springfield"));
    QCOMPARE(q->FieldByName("StatusText").AsString(), QStringLiteral("Witness"));
    QVERIFY(q->FieldByName("Label").IsCalculated());
    QVERIFY(!q->FieldByName("Label").IsUpdateColumn());
    q->Next();
    QCOMPARE(q->FieldByName("StatusText").AsString(), QStringLiteral("Suspect"));
    q->Next();
    QVERIFY(q->FieldByName("StatusText").IsNull());
    // Calculated values follow edits, and are never written.
    q->Edit();
    q->FieldByName("NAME").SetAsString("Carter");
    QCOMPARE(q->FieldByName("Label").AsString(), QStringLiteral("Carter of Springfield"));
    q->Post();
    QCOMPARE(Scalar("SELECT NAME FROM PERSON WHERE UNIQUEKEY = 'K3'").toString(), QStringLiteral("Carter"));
    // Filters and Locate see calculated fields.
    q->SetFilter("Label = 'Dunn of Shelbyville'");
    q->SetFiltered(true);
    QCOMPARE(q->RecordCount(), 1);
    q->SetFiltered(false);
    QVERIFY(q->Locate("StatusText", "Suspect"));
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K2"));
    QVERIFY(calcCalls > 0);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->AddCalculatedField("Late", TVhFieldType::Integer));
}

void TestDataSets::tableComponent() {
    TVhMSTable t;
    t.setObjectName("tblPerson");
    t.SetConnection(db.get());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.Open());
    t.SetTableName("PERSON");
    t.SetOrderFields("NAME");
    t.Open();
    QCOMPARE(t.UpdatingTable(), QStringLiteral("PERSON"));
    QCOMPARE(t.FieldByName("NAME").AsString(), QStringLiteral("Adams"));
    t.SetOrderFields("AGE DESC, NAME");
    QVERIFY(t.Active()); // reopened in the new order
    QCOMPARE(t.FieldByName("UNIQUEKEY").AsString(),
             IsPostgres() ? QStringLiteral("K3") : QStringLiteral("K2"));
    t.Locate("UNIQUEKEY", "K4");
    t.Edit();
    t.FieldByName("CITY").SetAsString("Capital City");
    t.Post();
    QCOMPARE(Scalar("SELECT CITY FROM PERSON WHERE UNIQUEKEY = 'K4'").toString(),
             QStringLiteral("Capital City"));
    t.SetTableName("CHOICES");
    QVERIFY(!t.Active());
}

void TestDataSets::storedProcedures() {
    TVhMSStoredProc sp;
    sp.setObjectName("spNextNumber");
    sp.SetConnection(db.get());
    sp.SetStoredProcName("vhsp_GetNextNumber;1");
    sp.Params().CreateParam(TVhFieldType::String, "NumberType", TVhParamDirection::Input, 3);
    sp.Params().CreateParam(TVhFieldType::String, "Agency", TVhParamDirection::Input, 4);
    sp.Params().CreateParam(TVhFieldType::String, "NextNumber", TVhParamDirection::InputOutput, 15);
    QCOMPARE(
        sp.CallText(),
        QStringLiteral("{:RETURN_VALUE = CALL vhsp_GetNextNumber;1 (:NumberType, :Agency, :NextNumber)}"));
    // Without an implementation for this back end the call is refused (the
    // program's own routine is taken out first).
    RegisterVhStoredProc(dbs->Backend(), "vhsp_GetNextNumber", {});
    try {
        sp.ExecProc();
        QFAIL("ran a routine that does not exist here");
    } catch (const EDatabaseError& e) {
        QVERIFY2(e.Message().startsWith("spNextNumber: "), qPrintable(e.Message()));
    }
    // A C++ implementation takes the call.
    RegisterVhStoredProc(dbs->Backend(), "dbo.VHSP_GETNEXTNUMBER", [](TVhConnection& c, TVhParams& p) {
        QCOMPARE(c.DatabaseName(), QStringLiteral("FI"));
        p.ParamByName("NextNumber")
            .SetAsString(p.ParamByName("Agency").AsString() + "24" + p.ParamByName("NumberType").AsString() +
                         "000001");
        p.ParamByName("RETURN_VALUE").SetAsInteger(0);
    });
    sp.ParamByName("NumberType").SetAsString("FIR");
    sp.ParamByName("Agency").SetAsString("ABC");
    sp.ExecProc();
    QCOMPARE(sp.ParamByName("NextNumber").AsString(), QStringLiteral("ABC24FIR000001"));
    QCOMPARE(sp.ParamByName("RETURN_VALUE").AsInteger(), 0);
    QCOMPARE(sp.ParamByName("RETURN_VALUE").Direction(), TVhParamDirection::Result);
    QCOMPARE(
        sp.CallText(),
        QStringLiteral("{:RETURN_VALUE = CALL vhsp_GetNextNumber;1 (:NumberType, :Agency, :NextNumber)}"));
    RegisterVhStoredProc(dbs->Backend(), "vhsp_GetNextNumber", {});
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, sp.ExecProc());
    QCOMPARE(NormalizeStoredProcName("[dbo].[vhsp_Login];1"), QStringLiteral("VHSP_LOGIN"));
    TVhMSStoredProc none;
    none.SetStoredProcName("vhsp_Logout");
    QCOMPARE(none.CallText(), QStringLiteral("{:RETURN_VALUE = CALL vhsp_Logout ()}"));
}

void TestDataSets::convertedQueryCheck_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("raises");
    QTest::newRow("plain query") << "" << false;
    QTest::newRow("IndexName") << "IndexName" << true;
    QTest::newRow("TableName") << "TableName" << true;
    QTest::newRow("IndexDefs") << "IndexDefs" << true;
    QTest::newRow("AutoLoadIndexDefs off") << "AutoLoadIndexDefs" << true;
}

void TestDataSets::convertedQueryCheck() {
    QFETCH(QString, change);
    QFETCH(bool, raises);
    TVhMSQuery q;
    q.setObjectName("qrySearch");
    QVERIFY(q.AutoLoadIndexDefs());
    if (change == "IndexName")
        q.SetIndexName("ixFINO");
    if (change == "TableName")
        q.SetTableName("FI");
    if (change == "IndexDefs")
        q.IndexDefs().append(TVhDataSetIndexDef{"ixFINO", "FINO"});
    if (change == "AutoLoadIndexDefs")
        q.SetAutoLoadIndexDefs(false);
    try {
        q.Loaded();
        QVERIFY(!raises);
    } catch (const Exception& e) {
        QVERIFY(raises);
        QCOMPARE(e.Message(), QStringLiteral("TVhMSQuery 'qrySearch' must be converted to TVhMSSearchQuery"));
    }
}

// --- record locks -------------------------------------------------------------

void TestDataSets::recordLocksCheckAndMakeAreOneSetting() {
    TVhMSQuery q;
    QVERIFY(q.RecordLocksMake());
    QVERIFY(q.RecordLocksCheck());
    QCOMPARE(q.VhVersion(), QStringLiteral("2.1"));
    QVERIFY(q.RefreshOptions() == TVhRefreshOptions(roBeforeEdit));
    q.SetRecordLocksCheck(false);
    QVERIFY(!q.RecordLocksMake());
    q.SetRecordLocksMake(true);
    QVERIFY(q.RecordLocksCheck());
    q.setProperty("RecordLocksCheck", false);
    QCOMPARE(q.property("RecordLocksMake").toBool(), false);
    TVhMSTable t;
    TVhMSStoredProc s;
    QVERIFY(t.RecordLocksMake() && s.RecordLocksMake());
}

void TestDataSets::lockHooks_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("calls");
    using L = QStringList;
    QTest::newRow("insert and post takes no lock") << L{"append", "set", "post"} << L{};
    QTest::newRow("insert and cancel") << L{"insert", "cancel"} << L{};
    QTest::newRow("edit takes, post releases")
        << L{"edit", "check", "set", "post"} << L{"Take FI.PERSON.K1", "held", "Release FI.PERSON.K1"};
    QTest::newRow("edit takes, cancel releases")
        << L{"edit", "cancel"} << L{"Take FI.PERSON.K1", "Release FI.PERSON.K1"};
    QTest::newRow("unmodified edit and next")
        << L{"edit", "next"} << L{"Take FI.PERSON.K1", "Release FI.PERSON.K1"};
    QTest::newRow("modified edit and next")
        << L{"edit", "set", "next"} << L{"Take FI.PERSON.K1", "Release FI.PERSON.K1"};
    QTest::newRow("delete holds the lock during the delete")
        << L{"delete"} << L{"Take FI.PERSON.K1", "during delete: held", "Release FI.PERSON.K1"};
    QTest::newRow("close while editing releases")
        << L{"edit", "close"} << L{"Take FI.PERSON.K1", "Release FI.PERSON.K1"};
    QTest::newRow("second edit is no second lock")
        << L{"edit", "edit", "cancel"} << L{"Take FI.PERSON.K1", "Release FI.PERSON.K1"};
    QTest::newRow("edit of the next record")
        << L{"next", "edit", "post"} << L{"Take FI.PERSON.K2", "Release FI.PERSON.K2"};
}

void TestDataSets::lockHooks() {
    QFETCH(QStringList, actions);
    QFETCH(QStringList, calls);
    TRecordingLockScope locks(dbs->Backend());
    auto q = Query();
    q->BeforeDelete = [&](TVhCustomDataSet&) {
        locks->calls << (locks->held.isEmpty() ? "during delete: free" : "during delete: held");
    };
    q->Open();
    for (const QString& a : actions) {
        if (a == "append")
            q->Append();
        else if (a == "insert")
            q->Insert();
        else if (a == "edit")
            q->Edit();
        else if (a == "post")
            q->Post();
        else if (a == "cancel")
            q->Cancel();
        else if (a == "delete")
            q->Delete();
        else if (a == "next")
            q->Next();
        else if (a == "close")
            q->Close();
        else if (a == "set") {
            if (q->State() == TVhDataSetState::Insert)
                q->FieldByName("UNIQUEKEY").SetAsString("K8");
            q->FieldByName("NAME").SetAsString("Locked Name");
        } else if (a == "check") {
            locks->calls << (q->LockTableName().isEmpty() ? "free" : "held");
        }
    }
    QCOMPARE(locks->calls, calls);
    QVERIFY(locks->held.isEmpty());
    QVERIFY(q->LockTableName().isEmpty());
}

void TestDataSets::refusedLockLeavesBrowseMode() {
    TRecordingLockScope locks(dbs->Backend());
    locks->refusedKeys.insert("K1");
    auto q = Query();
    bool beforeEdit = false;
    q->BeforeEdit = [&](TVhCustomDataSet&) { beforeEdit = true; };
    q->Open();
    try {
        q->Edit();
        QFAIL("edited a record locked by someone else");
    } catch (const EVhDBLockError& e) {
        QCOMPARE(e.Message(), VhLockRefusedMessage());
        QCOMPARE(e.UniqueKey(), QStringLiteral("K1"));
        QCOMPARE(e.TableName(), QStringLiteral("PERSON"));
        QVERIFY(e.IsExpected());
    }
    QCOMPARE(q->State(), TVhDataSetState::Browse);
    QVERIFY(!beforeEdit);
    QVERIFY(q->LockTableName().isEmpty());
    QVERIFY_THROWS_EXCEPTION(EVhDBLockError, q->Delete());
    QCOMPARE(Scalar("SELECT COUNT(*) FROM PERSON WHERE UNIQUEKEY = 'K1'").toInt(), 1);
    QCOMPARE(q->RecordCount(), 4);
    // A failing edit (the row is gone) releases the lock it took.
    q->Next();
    raw->Exec(QStringLiteral("DELETE FROM PERSON WHERE UNIQUEKEY = 'K2'"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Edit());
    QCOMPARE(locks->calls.mid(locks->calls.size() - 2),
             (QStringList{"Take FI.PERSON.K2", "Release FI.PERSON.K2"}));
    QVERIFY(locks->held.isEmpty());
}

void TestDataSets::failedPostKeepsTheLockAndCancelReleasesIt() {
    TRecordingLockScope locks(dbs->Backend());
    auto q = Query();
    q->Open();
    q->Edit();
    q->FieldByName("AGE").SetAsInteger(-5);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Post());
    QCOMPARE(q->State(), TVhDataSetState::Edit);
    QCOMPARE(locks->calls, QStringList{"Take FI.PERSON.K1"});
    QVERIFY(!q->LockTableName().isEmpty());
    q->Cancel();
    QCOMPARE(locks->calls, (QStringList{"Take FI.PERSON.K1", "Release FI.PERSON.K1"}));
    QVERIFY(q->LockTableName().isEmpty());
    // An AfterPost handler that fails after the row was written still frees the lock.
    q->AfterPost = [](TVhCustomDataSet&) { throw Exception("log failed"); };
    q->Edit();
    q->FieldByName("AGE").SetAsInteger(33);
    QVERIFY_THROWS_EXCEPTION(Exception, q->Post());
    QCOMPARE(q->State(), TVhDataSetState::Browse);
    QVERIFY(locks->held.isEmpty());
}

void TestDataSets::noLockWithoutUniqueKeyOrWhenSwitchedOff() {
    TRecordingLockScope locks(dbs->Backend());
    auto nokey = Query("SELECT * FROM NOKEY", "qryNoKey");
    nokey->Open();
    nokey->Edit();
    nokey->Cancel();
    QVERIFY(locks->calls.isEmpty());
    auto q = Query();
    q->SetRecordLocksCheck(false);
    q->Open();
    q->Edit();
    q->FieldByName("NAME").SetAsString("Unlocked");
    q->Post();
    q->Delete();
    QVERIFY(!q->IsLocked());
    QVERIFY(locks->calls.isEmpty());
}

void TestDataSets::isLocked() {
    TRecordingLockScope locks(dbs->Backend());
    auto q = Query();
    QVERIFY(!q->IsLocked()); // closed
    q->Open();
    QVERIFY(!q->IsLocked()); // free: a lock was taken and given back at once
    QCOMPARE(locks->calls, (QStringList{"Take FI.PERSON.K1", "Release FI.PERSON.K1"}));
    QCOMPARE(q->State(), TVhDataSetState::Browse);
    locks->calls.clear();
    locks->refusedKeys.insert("K1");
    QVERIFY(q->IsLocked());
    QCOMPARE(q->State(), TVhDataSetState::Browse);
    locks->refusedKeys.clear();
    locks->calls.clear();
    q->Edit();
    locks->calls.clear();
    QVERIFY(q->IsLocked()); // this data set edits it: no server work
    QVERIFY(locks->calls.isEmpty());
    q->Cancel();
    auto empty = Query("SELECT * FROM PERSON WHERE 1 = 2");
    empty->Open();
    QVERIFY(!empty->IsLocked());
}

// --- the program's tables ------------------------------------------------------

void TestDataSets::schemaTablesGiveTypesLabelsAndNames() {
    raw->Exec(QStringLiteral("DELETE FROM FI_PER"));
    raw->Exec(QStringLiteral("DELETE FROM FI"));
    // The header query of the FI module, with a new report.
    auto fi = Query(QStringLiteral("SELECT * FROM FI WHERE FINO LIKE :FINo"), QStringLiteral("tblFI"));
    fi->ParamByName("FINo").SetAsString("ABC24FIR000001");
    fi->Open();
    QVERIFY(fi->IsEmpty());
    QCOMPARE(fi->FieldByName("fino").FieldName(), QStringLiteral("FINO"));
    QCOMPARE(fi->FieldByName("FINO").Size(), 15);
    QCOMPARE(fi->FieldByName("INTER").DataType(), TVhFieldType::Boolean);
    QCOMPARE(fi->FieldByName("DATE").DataType(), TVhFieldType::DateTime);
    QCOMPARE(fi->UpdatingTable(), QStringLiteral("FI"));
    fi->Append();
    fi->FieldByName("FINO").SetAsString("ABC24FIR000001");
    fi->FieldByName("UNIQUEKEY").SetAsString("FIKEY1");
    fi->FieldByName("INTER").SetAsBoolean(true);
    fi->FieldByName("DATE").SetAsDateTime(QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    fi->Post();
    fi->Close();
    fi->Open();
    QCOMPARE(fi->RecordCount(), 1);
    QCOMPARE(fi->FieldByName("INTER").Value(), QVariant(true));
    QCOMPARE(fi->FieldByName("TRANSMITTED").Value(), QVariant(false)); // the column's default
    QVERIFY(fi->FieldByName("MNINOLINK").IsNull());
    QCOMPARE(Scalar("SELECT INTER FROM FI WHERE FINO = 'ABC24FIR000001'").toInt(), 1);

    // The persons query of the FI module: a join into another suite database.
    raw->Exec(QStringLiteral("INSERT INTO FI_PER (FINO, LNAME, HISPANIC, STATUS, [BEGIN], UNIQUEKEY) "
                             "VALUES ('ABC24FIR000001', 'Adams', 1, 7, 'b', 'PK1')"));
    auto per = Query(
        QStringLiteral(
            "SELECT p.[BEGIN], p.FINO, p.KELDID, p.LNAME, p.FNAME, p.MNAME, p.TITLE, p.DOB, p.APPROX_AGE, "
            "p.RACE, "
            "p.SEX, p.HISPANIC, p.HEIGHT, p.WEIGHT, p.HAIR, p.EYES, p.SSN, p.IDNO, p.IDSTATE, p.IDTYPE, "
            "p.BIRTHPLACE, p.NATION, p.KELDIDBAK, p.[END], p.UNIQUEKEY, p.STATUS, p.Ethnicity, "
            "c.LongDescr AS StatusDesc FROM FI.dbo.FI_PER AS p LEFT OUTER JOIN CFG.dbo.CfgChoices AS c "
            "ON p.STATUS = c.ChoiceID WHERE FINO LIKE :FINO"),
        QStringLiteral("tblFiPer"));
    per->ParamByName("FINO").SetAsString("ABC24FIR000001");
    per->SetOrderBy("FINO");
    per->Open();
    QCOMPARE(per->UpdatingTable(), QStringLiteral("FI_PER"));
    QCOMPARE(per->FieldCount(), 28);
    QCOMPARE(per->Fields(0)->FieldName(), QStringLiteral("BEGIN"));
    QCOMPARE(per->FieldByName("LNAME").DisplayLabel(), QStringLiteral("Last Name"));
    QCOMPARE(per->FieldByName("FINO").DisplayLabel(), QStringLiteral("FI Number"));
    QCOMPARE(per->FieldByName("Ethnicity").FieldName(), QStringLiteral("Ethnicity"));
    QCOMPARE(per->FieldByName("HISPANIC").DataType(), TVhFieldType::Boolean);
    QVERIFY(per->FieldByName("HISPANIC").AsBoolean());
    QCOMPARE(per->FieldByName("WEIGHT").DataType(), TVhFieldType::SmallInt);
    QCOMPARE(per->FieldByName("StatusDesc").AsString(), QStringLiteral("Witness"));
    QVERIFY(per->FieldByName("StatusDesc").ReadOnly());
    QVERIFY(!per->FieldByName("StatusDesc").IsUpdateColumn());
    TRecordingLockScope locks(dbs->Backend());
    per->Edit();
    per->FieldByName("LNAME").SetAsString("Adamski");
    per->FieldByName("END").SetAsString("e");
    per->Post();
    QCOMPARE(locks->calls, (QStringList{"Take FI.FI_PER.PK1", "Release FI.FI_PER.PK1"}));
    QCOMPARE(Scalar("SELECT LNAME FROM FI_PER WHERE UNIQUEKEY = 'PK1'").toString(),
             QStringLiteral("Adamski"));
    QCOMPARE(Scalar("SELECT [END] FROM FI_PER WHERE UNIQUEKEY = 'PK1'").toString(), QStringLiteral("e"));
    per->RefreshRecord();
    QCOMPARE(per->FieldByName("StatusDesc").AsString(), QStringLiteral("Witness"));
}

QTEST_GUILESS_MAIN(TestDataSets)
#include "tst_datasets.moc"
