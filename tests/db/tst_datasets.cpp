// The data sets on a real database: states and events, fields and their
// values, writing, re-reading.
#include "tsDataSetFixture.h"

#include "core/utDateFormat.h"
#include "core/utErrors.h"
#include "core/utFilterExpr.h"
#include "db/VhSchema.h"
#include "support/tsRecordingLockProvider.h"

#include <QBuffer>
#include <QtTest>

// Each private slot is run by Qt's test runner as one test against a live database. The fixture is
// inherited privately so the tests can call Query, Scalar, IsPostgres and raw directly; raw runs
// SQL that the data set under test does not see until it re-reads.
class TestDataSets : public QObject, private TDataSetFixture {
    Q_OBJECT
private slots:
    // Qt calls this once, before the first test function, so the backend check and the database
    // setup happen before any slot runs.
    void initTestCase() {
        FI_REQUIRE_TEST_BACKEND();
        SetUpDatabases();
    }
    // Qt calls this once, after the last test function.
    void cleanupTestCase() { TearDownDatabases(); }
    // Qt calls init before every test function. Because ResetRows runs each time, a test cannot
    // depend on rows written or deleted by an earlier test.
    void init() { ResetRows(); }

    // Qt pairs this with eventOrderAndStates by name. Each row added here becomes one run of that
    // slot, with its own actions and expected log.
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
};

// Each row gives a script of actions and the exact list of events it must produce. Every entry is
// written as the event name followed by the data set's state, in brackets, at the moment the event
// fires.
void TestDataSets::eventOrderAndStates_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("events");
    using L = QStringList;
    // Events fired by Open itself. The "clear" action in later rows empties the log, so those Open
    // events are left out of their expected lists.
    QTest::newRow("open") << L{"open"}
                          << L{"BeforeOpen[Inactive]", "AfterOpen[Browse]", "AfterScroll[Browse]"};
    QTest::newRow("edit, post") << L{"open", "clear", "edit", "set NAME=Zed", "post"}
                                << L{"BeforeEdit[Browse]", "AfterEdit[Edit]", "NAME.OnChange[Edit]",
                                     "BeforePost[Edit]", "AfterPost[Browse]"};
    QTest::newRow("edit, cancel") << L{"open", "clear", "edit", "cancel"}
                                  << L{"BeforeEdit[Browse]", "AfterEdit[Edit]", "BeforeCancel[Edit]",
                                       "AfterCancel[Browse]"};
    // Insert fires BeforeScroll before OnNewRecord, so the cursor moves while the state is still
    // Browse. OnNewRecord then runs already in Insert. Setting UNIQUEKEY adds no entry because
    // only NAME carries an OnChange hook.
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
    // After Last, Next fires only BeforeScroll: it does not move, so AfterScroll is missing.
    QTest::newRow("next at the end does not scroll")
        << L{"open", "last", "clear", "next"} << L{"BeforeScroll[Browse]"};
    // Leaving an edited row posts it before the scroll events; the next row shows that an
    // unmodified edit is cancelled instead.
    QTest::newRow("moving off a modified edit posts it")
        << L{"open", "clear", "edit", "set NAME=Zed", "next"}
        << L{"BeforeEdit[Browse]", "AfterEdit[Edit]",      "NAME.OnChange[Edit]", "BeforePost[Edit]",
             "AfterPost[Browse]",  "BeforeScroll[Browse]", "AfterScroll[Browse]"};
    QTest::newRow("moving off an unmodified edit cancels it")
        << L{"open", "clear", "edit", "next"}
        << L{"BeforeEdit[Browse]",  "AfterEdit[Edit]",      "BeforeCancel[Edit]",
             "AfterCancel[Browse]", "BeforeScroll[Browse]", "AfterScroll[Browse]"};
    // OnNewRecord sets CITY, yet Next cancels the insert rather than posting it. Values set in
    // OnNewRecord do not count as a modification.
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
    // Post in Browse and Cancel in Browse both fire nothing, so the expected log is empty.
    QTest::newRow("post in browse mode does nothing") << L{"open", "clear", "post", "cancel"} << L{};
}

void TestDataSets::eventOrderAndStates() {
    QFETCH(QStringList, actions);
    QFETCH(QStringList, events);
    // Query with no arguments gives the fixture's person query. The events hooked below are the
    // data set's callback members, which each take the data set.
    auto q = Query();
    QStringList log;
    // Points one event at a lambda that appends "name[state]" to log. The name is always a string
    // literal, so the stored pointer stays valid.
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
    // Sets a default for CITY to show the defaulting path. No CITY hook exists, so the default
    // adds only the OnNewRecord line to the log.
    q->OnNewRecord = [&log](TVhCustomDataSet& ds) {
        log << QStringLiteral("OnNewRecord[%1]").arg(DataSetStateName(ds.State()));
        ds.FieldByName(QStringLiteral("CITY")).SetAsString(QStringLiteral("Default"));
    };
    for (const QString& a : actions) {
        if (a == "open") {
            q->Open();
            // The NAME hook is attached after Open, on the opened data set's field, so value
            // changes from later actions are logged with the state of the data set that owns the
            // field.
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
            // For "set NAME=Zed", mid(4) leaves "NAME=Zed". Section 0 is "NAME", and section 1
            // onward is "Zed", so a value that itself holds '=' is kept whole.
            const QString assignment = a.mid(4);
            q->FieldByName(assignment.section('=', 0, 0)).SetAsString(assignment.section('=', 1));
        } else
            QFAIL(qPrintable("unknown action " + a));
    }
    // Compares the entire sequence, so an extra, missing or reordered event, or a wrong state,
    // fails the row.
    QCOMPARE(log, events);
}

void TestDataSets::editOnEmptyDataSetInserts() {
    // WHERE 1 = 2 opens the person table with no rows.
    auto q = Query(QStringLiteral("SELECT * FROM PERSON WHERE 1 = 2"));
    q->Open();
    QVERIFY(q->IsEmpty());
    // An empty data set is at both ends at once and reports RecNo 0.
    QVERIFY(q->Eof() && q->Bof());
    QCOMPARE(q->RecNo(), 0);
    // Edit on an empty data set switches to Insert and adds a row, so RecordCount goes from 0 to
    // 1.
    q->Edit();
    QCOMPARE(q->State(), TVhDataSetState::Insert);
    QCOMPARE(q->RecordCount(), 1);
}

// A data set that was never opened throws EDatabaseError on navigation and editing and stays
// Inactive.
void TestDataSets::operationsOnClosedDataSetRaise() {
    auto q = Query();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Next());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Edit());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Append());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Delete());
    QCOMPARE(q->State(), TVhDataSetState::Inactive);
    // A query with no connection fails when opened. The message starts with the object name and a
    // colon, the prefix every data set error in these tests carries.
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
    // The person query returns 8 fields.
    auto q = Query();
    q->Open();
    QCOMPARE(q->FieldCount(), 8);
    // Field lookup ignores case. FieldByName returns a reference and FindField a pointer to the
    // same field object.
    QCOMPARE(&q->FieldByName("name"), q->FindField("NAME"));
    // FindField reports a missing field with nullptr, while FieldByName throws.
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
    // The label is compared in upper case because the server decides the case of column names.
    QCOMPARE(name.DisplayLabel().toUpper(), QStringLiteral("NAME"));
    QVERIFY(name.IsUpdateColumn());
    QVERIFY(!name.ReadOnly());
    QCOMPARE(q->FieldByName("AGE").DataType(), TVhFieldType::Integer);
    QCOMPARE(q->FieldByName("BORN").DataType(), TVhFieldType::DateTime);
    if (!IsPostgres()) // PostgreSQL keeps booleans in SMALLINT; the schema tells which they are
        QCOMPARE(q->FieldByName("ACTIVE").DataType(), TVhFieldType::Boolean);
    q->FieldByName("NAME").SetDisplayLabel("Last Name");
    QCOMPARE(q->FieldByName("NAME").DisplayLabel(), QStringLiteral("Last Name"));
    // UpdatingTable is the table that posts are written to.
    QCOMPARE(q->UpdatingTable().toUpper(), QStringLiteral("PERSON"));

    // A declared field gives the type of its column and survives reopening.
    auto d = Query();
    // Declaring a field before Open fixes its type. After Open the same object is returned and the
    // count stays 8, so the declared field takes the column's place instead of adding a ninth
    // field.
    TVhField& active = d->AddField("ACTIVE", TVhFieldType::Boolean);
    active.SetDisplayLabel("Active?");
    d->Open();
    QCOMPARE(&d->FieldByName("active"), &active);
    QCOMPARE(d->FieldByName("ACTIVE").DataType(), TVhFieldType::Boolean);
    QCOMPARE(d->FieldByName("ACTIVE").Value().typeId(), int(QMetaType::Bool));
    QCOMPARE(d->FieldCount(), 8);
    // Closing and reopening keeps the same declared object along with its label.
    d->Close();
    d->Open();
    QCOMPARE(&d->FieldByName("ACTIVE"), &active);
    QCOMPARE(active.DisplayLabel(), QStringLiteral("Active?"));
    auto bad = Query();
    // A declared field with no matching column makes Open throw and leaves the data set inactive.
    bad->AddField("MISSING", TVhFieldType::String, 5);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, bad->Open());
    QVERIFY(!bad->Active());
}

void TestDataSets::valuesConvertByFieldType() {
    // The first row is K1.
    auto q = Query();
    q->Open();
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K1"));
    QCOMPARE(q->FieldByName("AGE").AsInteger(), 30);
    QCOMPARE(q->FieldByName("AGE").Value().typeId(), int(QMetaType::Int));
    QVERIFY(q->FieldByName("ACTIVE").AsBoolean());
    QCOMPARE(q->FieldByName("BORN").AsDateTime(), QDateTime(QDate(1980, 1, 2), QTime(0, 0)));
    QCOMPARE(q->FieldByName("BORN").Value().typeId(), int(QMetaType::QDateTime));
    // Dates are shown as month/day/year without leading zeros: 1980-01-02 reads as "1/2/1980".
    QCOMPARE(q->FieldByName("BORN").AsString(), QStringLiteral("1/2/1980"));
    q->Last();
    QCOMPARE(q->FieldByName("BORN").AsDateTime(), QDateTime(QDate(2001, 12, 31), QTime(13, 45, 0)));
    // In the last row NOTE is NULL, and AsString turns that into an empty string.
    QVERIFY(q->FieldByName("NOTE").IsNull());
    QCOMPARE(q->FieldByName("NOTE").AsString(), QString());
    QVERIFY(!q->FieldByName("ACTIVE").AsBoolean());
    // Prior moves to the third row, where AGE and BORN are NULL. AsInteger gives 0 and AsDateTime
    // an invalid QDateTime.
    q->Prior();
    QVERIFY(q->FieldByName("AGE").IsNull());
    QCOMPARE(q->FieldByName("AGE").AsInteger(), 0);
    QVERIFY(q->FieldByName("BORN").IsNull());
    QVERIFY(!q->FieldByName("BORN").AsDateTime().isValid());
    // Text that is not a number throws EConvertError instead of giving 0.
    QVERIFY_THROWS_EXCEPTION(EConvertError, q->FieldByName("NAME").AsInteger());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // SaveToStream writes the third row's NOTE as raw bytes, with no length prefix or terminator.
    q->FieldByName("NOTE").SaveToStream(buffer);
    QCOMPARE(buffer.data(), QByteArray("note three"));
}

void TestDataSets::setValueNeedsEditModeAndRespectsReadOnly() {
    auto q = Query();
    // ACTIVE is declared Boolean so that parsing "False" behaves the same on PostgreSQL, where the
    // column is SMALLINT.
    q->AddField("ACTIVE", TVhFieldType::Boolean);
    q->Open();
    TVhField& age = q->FieldByName("AGE");
    // Setting a value in Browse throws. The data set must be in Edit or Insert first.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, age.SetAsInteger(3));
    q->Edit();
    // SetAsString parses text by field type: "41" becomes the integer 41, an empty string sets
    // NULL, and non-numeric text throws EConvertError.
    age.SetAsString("41");
    QCOMPARE(age.Value(), QVariant(41));
    age.SetAsString("");
    QVERIFY(age.IsNull());
    QVERIFY_THROWS_EXCEPTION(EConvertError, age.SetAsString("forty"));
    q->FieldByName("NAME").SetAsString("A name much longer than twenty");
    QCOMPARE(q->FieldByName("NAME").AsString(), QStringLiteral("A name much longer t"));
    // The same month/day/year form is parsed on input, so "3/4/1990" is March 4.
    q->FieldByName("BORN").SetAsString("3/4/1990");
    QCOMPARE(q->FieldByName("BORN").AsDateTime(), QDateTime(QDate(1990, 3, 4), QTime(0, 0)));
    q->FieldByName("ACTIVE").SetAsString("False");
    QVERIFY(!q->FieldByName("ACTIVE").AsBoolean());
    // A read-only field refuses writes even in Edit mode, and the message names it.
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
    // A read-only data set refuses Edit and Append and stays in Browse.
    q->SetReadOnly(true);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Edit());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Append());
    QCOMPARE(q->State(), TVhDataSetState::Browse);
}

void TestDataSets::trimVarChar() {
    // Writes trailing spaces straight to the table, so only the read path decides whether they are
    // trimmed.
    raw->Exec(QStringLiteral("UPDATE PERSON SET NAME = 'Adams   ', NOTE = 'memo  ' WHERE UNIQUEKEY = 'K1'"));
    auto q = Query();
    QVERIFY(q->Options().TrimVarChar);
    QVERIFY(q->Options().QuoteNames);
    // TrimVarChar is on by default, so "Adams   " is read as "Adams".
    q->Open();
    QCOMPARE(q->FieldByName("NAME").AsString(), QStringLiteral("Adams"));
    q->Close();
    // Options() returns a changeable reference. The test closes and reopens so the values are read
    // again with trimming turned off.
    q->Options().TrimVarChar = false;
    q->Open();
    QCOMPARE(q->FieldByName("NAME").AsString(), QStringLiteral("Adams   "));
}

// --- writing ----------------------------------------------------------------

void TestDataSets::postWritesOnlyChangedFields() {
    auto q = Query();
    q->Open();
    // Locate moves to K2 and returns true when it finds the row.
    QVERIFY(q->Locate("UNIQUEKEY", "K2"));
    q->Edit();
    q->FieldByName("NAME").SetAsString("Baker-Smith");
    // AGE is set to the value it already holds, so the field is not counted as changed.
    q->FieldByName("AGE").SetAsInteger(45); // the same value: nothing to write
    // Another user changes the city between the edit and the post.
    raw->Exec(QStringLiteral("UPDATE PERSON SET CITY = 'Capital City', AGE = 46 WHERE UNIQUEKEY = 'K2'"));
    // Only NAME is written, so the other user's CITY and AGE=46 remain in the table.
    q->Post();
    QCOMPARE(Scalar("SELECT NAME FROM PERSON WHERE UNIQUEKEY = 'K2'").toString(),
             QStringLiteral("Baker-Smith"));
    QCOMPARE(Scalar("SELECT CITY FROM PERSON WHERE UNIQUEKEY = 'K2'").toString(),
             QStringLiteral("Capital City"));
    QCOMPARE(Scalar("SELECT AGE FROM PERSON WHERE UNIQUEKEY = 'K2'").toInt(), 46);
    // Exactly one row gets the new name, so the update touched only K2.
    QCOMPARE(Scalar("SELECT COUNT(*) FROM PERSON WHERE NAME = 'Baker-Smith'").toInt(), 1);
    // A post without changes writes nothing at all.
    raw->Exec(QStringLiteral("UPDATE PERSON SET NAME = 'Other' WHERE UNIQUEKEY = 'K2'"));
    q->Edit(); // re-reads: NAME is Other now
    QCOMPARE(q->FieldByName("NAME").AsString(), QStringLiteral("Other"));
    q->FieldByName("NAME").SetAsString("Temp");
    // Setting NAME back to its read value leaves nothing changed. The value is compared with the
    // old value, not with whether the field was touched, so the post leaves the concurrent "Third"
    // in place.
    q->FieldByName("NAME").SetAsString("Other");
    raw->Exec(QStringLiteral("UPDATE PERSON SET NAME = 'Third' WHERE UNIQUEKEY = 'K2'"));
    q->Post();
    QCOMPARE(Scalar("SELECT NAME FROM PERSON WHERE UNIQUEKEY = 'K2'").toString(), QStringLiteral("Third"));
}

void TestDataSets::postNeverWritesJoinedOrAliasedFields() {
    // Joins CHOICES and uses a three-part table name, aliases and an expression, to check which
    // fields can be written.
    auto q =
        Query(QStringLiteral("SELECT p.UNIQUEKEY, p.NAME, p.STATUS, c.DESCR AS StatusDesc, p.CITY AS Town, "
                             "UPPER(p.NAME) AS UpperName FROM FI.dbo.PERSON AS p "
                             "LEFT OUTER JOIN CHOICES AS c ON p.STATUS = c.CHOICEID ORDER BY p.UNIQUEKEY"));
    q->Open();
    // The updating table is PERSON even though the SQL names it through database and schema.
    QCOMPARE(q->UpdatingTable().toUpper(), QStringLiteral("PERSON"));
    QCOMPARE(q->FieldByName("StatusDesc").AsString(), QStringLiteral("Witness"));
    QVERIFY(q->FieldByName("NAME").IsUpdateColumn());
    QVERIFY(q->FieldByName("STATUS").IsUpdateColumn());
    // Columns from the joined table, a renamed column (Town is p.CITY) and a computed column are
    // neither update columns nor writable.
    for (const char* name : {"StatusDesc", "Town", "UpperName"}) {
        QVERIFY2(!q->FieldByName(name).IsUpdateColumn(), name);
        QVERIFY2(q->FieldByName(name).ReadOnly(), name);
    }
    q->Edit();
    // Writing through the alias throws, even though it refers to a PERSON column.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->FieldByName("Town").SetAsString("Nowhere"));
    q->FieldByName("NAME").SetAsString("Adams Jr");
    q->FieldByName("STATUS").SetAsInteger(2);
    q->Post();
    QCOMPARE(Scalar("SELECT NAME FROM PERSON WHERE UNIQUEKEY = 'K1'").toString(), QStringLiteral("Adams Jr"));
    QCOMPARE(Scalar("SELECT STATUS FROM PERSON WHERE UNIQUEKEY = 'K1'").toInt(), 2);
    // CITY keeps its value and CHOICES is untouched: the post writes only NAME and STATUS.
    QCOMPARE(Scalar("SELECT CITY FROM PERSON WHERE UNIQUEKEY = 'K1'").toString(),
             QStringLiteral("Springfield"));
    QCOMPARE(Scalar("SELECT DESCR FROM CHOICES WHERE CHOICEID = 1").toString(), QStringLiteral("Witness"));
    // The joined description changes only after the record is re-read, because a post does not
    // re-fetch joined values.
    q->RefreshRecord();
    QCOMPARE(q->FieldByName("StatusDesc").AsString(), QStringLiteral("Suspect"));
}

void TestDataSets::insertThenPost() {
    auto q = Query();
    // Default set on each new record. It is written on post.
    q->OnNewRecord = [](TVhCustomDataSet& ds) { ds.FieldByName("ACTIVE").SetAsBoolean(true); };
    q->Open();
    q->Next();
    // Insert places the new row at the current position, so it becomes record 2 and the count goes
    // from 4 to 5.
    q->Insert();
    QCOMPARE(q->RecNo(), 2);
    QCOMPARE(q->RecordCount(), 5);
    q->FieldByName("UNIQUEKEY").SetAsString("K9");
    q->FieldByName("NAME").SetAsString("O'Neil'; DROP --");
    q->FieldByName("BORN").SetAsDateTime(QDateTime(QDate(2024, 2, 29), QTime(8, 5, 9)));
    // After the post the cursor stays on the new row, in Browse, and the count stays 5.
    q->Post();
    QCOMPARE(q->State(), TVhDataSetState::Browse);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K9"));
    QCOMPARE(q->RecordCount(), 5);
    QCOMPARE(Scalar("SELECT COUNT(*) FROM PERSON").toInt(), 5);
    QCOMPARE(Scalar("SELECT NAME FROM PERSON WHERE UNIQUEKEY = 'K9'").toString(),
             QStringLiteral("O'Neil'; DROP --"));
    // ACTIVE is read back with toInt, which matches on backends that store booleans as BIT or as
    // SMALLINT.
    QCOMPARE(Scalar("SELECT ACTIVE FROM PERSON WHERE UNIQUEKEY = 'K9'").toInt(), 1);
    // CITY was never set, so it stays NULL.
    QVERIFY(Scalar("SELECT CITY FROM PERSON WHERE UNIQUEKEY = 'K9'").isNull());
    // The date 2024-02-29 with seconds is matched through a bound parameter, so an exact round
    // trip of both date and time is required.
    QCOMPARE(Scalar("SELECT COUNT(*) FROM PERSON WHERE BORN = :B",
                    {{"B", QDateTime(QDate(2024, 2, 29), QTime(8, 5, 9))}})
                 .toInt(),
             1);
    // Refresh shows the new row in the statement's order, and keeps it current.
    q->Refresh();
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K9"));
    // After Refresh the new row sits at position 5 in the statement's order, and the cursor is
    // still on it.
    QCOMPARE(q->RecNo(), 5);
}

void TestDataSets::deleteRecord() {
    auto q = Query();
    q->Open();
    q->Next();
    // Deleting K2 (record 2) moves the cursor to the following row, K3.
    q->Delete();
    QCOMPARE(q->RecordCount(), 3);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K3"));
    QCOMPARE(Scalar("SELECT COUNT(*) FROM PERSON WHERE UNIQUEKEY = 'K2'").toInt(), 0);
    q->Last();
    // Deleting the last row moves the cursor to the new last row, K3, and sets Eof.
    q->Delete();
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K3"));
    QVERIFY(q->Eof());
    // A row that someone else deleted cannot be deleted again.
    raw->Exec(QStringLiteral("DELETE FROM PERSON WHERE UNIQUEKEY = 'K3'"));
    // The delete finds no row on the server, so it throws and the count stays 2.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Delete());
    QCOMPARE(q->RecordCount(), 2);
    // Refresh drops K3, which is already gone, leaving 1 row.
    q->Refresh();
    QCOMPARE(q->RecordCount(), 1);
    q->Delete();
    QVERIFY(q->IsEmpty());
    QVERIFY(q->Eof() && q->Bof());
    // Deleting in an empty data set throws.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Delete());
}

void TestDataSets::cancelRestoresEditAndDropsInsert() {
    auto q = Query();
    q->Open();
    q->Next();
    q->Edit();
    q->FieldByName("NAME").SetAsString("Changed");
    QVERIFY(q->Modified());
    // OldValue keeps the value read from the table while NAME holds the new text.
    QCOMPARE(q->FieldByName("NAME").OldValue().toString(), QStringLiteral("Baker"));
    // Cancel brings back the old value and clears Modified.
    q->Cancel();
    QCOMPARE(q->FieldByName("NAME").AsString(), QStringLiteral("Baker"));
    QVERIFY(!q->Modified());
    q->Append();
    QCOMPARE(q->RecordCount(), 5);
    // Cancelling an Append removes the added row and returns the cursor to the row it started on.
    q->Cancel();
    QCOMPARE(q->RecordCount(), 4);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K2"));
    q->Insert();
    // Delete during an insert cancels it, so neither the count nor the table changes.
    q->Delete(); // deleting an insert cancels it
    QCOMPARE(q->RecordCount(), 4);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K2"));
    QCOMPARE(Scalar("SELECT NAME FROM PERSON WHERE UNIQUEKEY = 'K2'").toString(), QStringLiteral("Baker"));
    QCOMPARE(Scalar("SELECT COUNT(*) FROM PERSON").toInt(), 4);
}

// A table with no UNIQUEKEY column can be read, but Post after Edit and Delete both throw. Append
// followed by Post still adds a row.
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
        // The message must name the data set and the missing UNIQUEKEY column.
        QVERIFY2(e.Message().startsWith("qryNoKey: ") && e.Message().contains("UNIQUEKEY"),
                 qPrintable(e.Message()));
    }
    // Cancel is needed because the failed Post left the data set in Edit.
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
    // -1 is accepted by the field and refused only by the table when the post runs.
    q->FieldByName("AGE").SetAsInteger(-1); // breaks the table's check
    try {
        q->Post();
        QFAIL("posted a value the table refuses");
    } catch (const EDatabaseError& e) {
        QVERIFY2(e.Message().startsWith("qryPerson: "), qPrintable(e.Message()));
    }
    // After a failed post the data set stays in Edit with the refused value, so it can be
    // corrected and posted again.
    QCOMPARE(q->State(), TVhDataSetState::Edit);
    QCOMPARE(q->FieldByName("AGE").AsInteger(), -1);
    q->FieldByName("AGE").SetAsInteger(31);
    q->Post();
    QCOMPARE(Scalar("SELECT AGE FROM PERSON WHERE UNIQUEKEY = 'K1'").toInt(), 31);
    // A statement the server refuses names the data set too.
    auto bad = Query(QStringLiteral("SELECT NOSUCHCOLUMN FROM PERSON"), QStringLiteral("qryBad"));
    try {
        // The server's error on an unknown column comes back prefixed with the data set name, and
        // the data set stays inactive.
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
    // A change made behind the data set stays hidden until the record is re-read.
    raw->Exec(QStringLiteral("UPDATE PERSON SET CITY = 'Ogdenville' WHERE UNIQUEKEY = 'K2'"));
    QCOMPARE(q->FieldByName("CITY").AsString(), QStringLiteral("O'Brien Town"));
    // RefreshRecord re-reads only the current row and keeps its position, record 2.
    q->RefreshRecord();
    QCOMPARE(q->FieldByName("CITY").AsString(), QStringLiteral("Ogdenville"));
    QCOMPARE(q->RecNo(), 2);
    // Entering edit mode re-reads the record first.
    raw->Exec(QStringLiteral("UPDATE PERSON SET CITY = 'North Haverbrook' WHERE UNIQUEKEY = 'K2'"));
    // With refresh-before-edit set, Edit shows the server's latest value, and Cancel keeps that
    // re-read value instead of the earlier one.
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
    // Restores the option so that the next Edit tries to re-read the row.
    q->SetRefreshOptions(roBeforeEdit);
    // A row deleted on the server.
    raw->Exec(QStringLiteral("DELETE FROM PERSON WHERE UNIQUEKEY = 'K2'"));
    try {
        // Re-reading a row deleted on the server throws and names the data set.
        q->RefreshRecord();
        QFAIL("re-read a deleted row");
    } catch (const EDatabaseError& e) {
        QVERIFY2(e.Message().startsWith("qryPerson: "), qPrintable(e.Message()));
    }
    // Edit re-reads first, so it fails on the deleted row and the state stays Browse.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Edit());
    QCOMPARE(q->State(), TVhDataSetState::Browse);
}

void TestDataSets::refreshKeepsThePosition() {
    auto q = Query();
    q->Open();
    // K3 is record 3 before the outside insert.
    q->Locate("UNIQUEKEY", "K3");
    raw->Exec(QStringLiteral("INSERT INTO PERSON (UNIQUEKEY, NAME) VALUES ('K0', 'First')"));
    // K0 sorts in front of K3, so after Refresh the cursor is still on K3, now record 4 of 5.
    q->Refresh();
    QCOMPARE(q->RecordCount(), 5);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K3"));
    QCOMPARE(q->RecNo(), 4);
    raw->Exec(QStringLiteral("DELETE FROM PERSON WHERE UNIQUEKEY = 'K3'"));
    // When the current row has gone, Refresh keeps the position number: record 4 is now K4, out of
    // 4 rows.
    q->Refresh();
    QCOMPARE(q->RecordCount(), 4);
    QCOMPARE(q->RecNo(), 4);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K4"));
}

// --- navigation ---------------------------------------------------------------

QTEST_GUILESS_MAIN(TestDataSets)
#include "tst_datasets.moc"
