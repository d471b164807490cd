// The data sets on a real database: statement text, parameters and macros,
// calculated and lookup fields, the table and stored-procedure components,
// and the types and labels the program's schema gives.
#include "tsDataSetFixture.h"

#include "core/utDateFormat.h"
#include "core/utErrors.h"
#include "core/utFilterExpr.h"
#include "db/VhSchema.h"
#include "support/tsRecordingLockProvider.h"

#include <QBuffer>
#include <QtTest>

// The fixture is inherited privately, and it supplies Query, Scalar, raw, db, dbs and IsPostgres
// to every slot.
class TestDataSetQueries : public QObject, private TDataSetFixture {
    Q_OBJECT
private slots:
    void initTestCase() {
        FI_REQUIRE_TEST_BACKEND();
        SetUpDatabases();
    }
    void cleanupTestCase() { TearDownDatabases(); }
    // The rows are reset before each test, so the edits and inserts of one test don't reach the
    // next.
    void init() { ResetRows(); }

    void orderByAndAddWhereOnALiveQuery();
    void parametersAndMacros();
    void calculatedAndLookupFields();
    void tableComponent();
    void storedProcedures();
    void convertedQueryCheck_data();
    void convertedQueryCheck();
    void schemaTablesGiveTypesLabelsAndNames();
};

// The statement is a list of lines. SetOrderBy replaces only the ORDER BY part, and AddWhere adds
// to the WHERE clause. Each change closes the query, so it has to be opened again.
void TestDataSetQueries::orderByAndAddWhereOnALiveQuery() {
    auto q = Query(QStringLiteral("SELECT * FROM PERSON\nWHERE\nUNIQUEKEY IS NOT NULL\nORDER BY UNIQUEKEY"));
    q->Open();
    // GetOrderBy returns the text after ORDER BY, without the keywords.
    QCOMPARE(q->GetOrderBy(), QStringLiteral("UNIQUEKEY"));
    q->SetOrderBy("NAME DESC");
    QVERIFY(!q->Active()); // a new statement closes the query
    // The SELECT, WHERE and condition lines stay as they were, and only the sort part is
    // rewritten.
    QCOMPARE(q->SQL().mid(0, 3), (QStringList{"SELECT * FROM PERSON", "WHERE", "UNIQUEKEY IS NOT NULL"}));
    q->Open();
    // With NAME DESC the test data puts "carter" first and "Adams" last.
    QCOMPARE(q->FieldByName("NAME").AsString(), QStringLiteral("carter"));
    q->Last();
    QCOMPARE(q->FieldByName("NAME").AsString(), QStringLiteral("Adams"));
    // AGE > 25 or a null AGE leaves 3 of the 4 rows.
    q->AddWhere("AGE > 25 OR AGE IS NULL");
    q->Open();
    QCOMPARE(q->RecordCount(), 3);
    // The second condition is combined with the first: only K1 and K3 are both Springfield and
    // older than 25 or of null age.
    q->AddWhere("CITY = 'Springfield'");
    q->Open();
    QCOMPARE(q->RecordCount(), 2);
    QCOMPARE(q->SQL()[1], QStringLiteral("WHERE"));
}

void TestDataSetQueries::parametersAndMacros() {
    // :City is a parameter and &Extra is a macro, and only the colon form counts among Params.
    auto q = Query(QStringLiteral("SELECT * FROM PERSON WHERE CITY = :City &Extra ORDER BY UNIQUEKEY"));
    QCOMPARE(q->Params().Count(), 1);
    // Parameter names match without regard to case, as "city", "CITY" and "City" below all reach
    // the same one.
    q->ParamByName("city").SetAsString("O'Brien Town");
    q->Open();
    QCOMPARE(q->RecordCount(), 1);
    q->Close();
    q->ParamByName("CITY").SetAsString("Springfield");
    // A macro's Value is put into the statement text where &Extra stands, and FinalSQL shows the
    // text after this is done.
    q->MacroByName("extra").Value = "AND AGE IS NULL";
    q->Open();
    QCOMPARE(q->RecordCount(), 1);
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K3"));
    QVERIFY(q->FinalSQL().contains("AND AGE IS NULL"));
    q->Close();
    // An inactive macro adds no text, so the query goes back to both Springfield rows.
    q->MacroByName("Extra").Active = false;
    q->Open();
    QCOMPARE(q->RecordCount(), 2);
    try {
        q->ParamByName("Nope");
        QFAIL("found a missing parameter");
    } catch (const EDatabaseError& e) {
        // The error message is prefixed with the data set's object name.
        QCOMPARE(e.Message(), QStringLiteral("qryPerson: Parameter 'Nope' not found."));
    }
    // FindParam returns nullptr for an unknown name, where ParamByName throws.
    QVERIFY(q->FindParam("Nope") == nullptr);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->MacroByName("Nope"));
    // Parameter values survive a new statement that uses the same name.
    q->SetSQLText("SELECT * FROM PERSON WHERE CITY = :CITY AND AGE > :MinAge");
    QCOMPARE(q->Params().Count(), 2);
    QCOMPARE(q->ParamByName("City").AsString(), QStringLiteral("Springfield"));
    // With MinAge 0 only K1 remains, because K3's null AGE fails "AGE > 0".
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
    // RowsAffected reports the two Springfield rows that the UPDATE changed.
    QCOMPARE(u->RowsAffected(), 2);
    QCOMPARE(Scalar("SELECT COUNT(*) FROM PERSON WHERE NOTE = 'updated'").toInt(), 2);
}

// Adds a calculated field filled by OnCalcFields and a lookup field read from the CHOICES query.
// Both must be added before the open. It checks that they follow edits, are never written, and can
// be seen by filters and by Locate.
void TestDataSetQueries::calculatedAndLookupFields() {
    auto choices = Query("SELECT * FROM CHOICES", "qryChoices");
    choices->Open();
    auto q = Query();
    q->AddCalculatedField("Label", TVhFieldType::String, 40).SetDisplayLabel("Label");
    // The lookup is expected to take this row's STATUS, find the CHOICES row whose CHOICEID
    // matches, and show its DESCR.
    q->AddLookupField("StatusText", TVhFieldType::String, 30, choices.get(), "STATUS", "CHOICEID", "DESCR");
    int calcCalls = 0;
    // The handler runs for each record while the data set is in the CalcFields state, and the
    // state check inside it enforces this.
    q->OnCalcFields = [&](TVhCustomDataSet& ds) {
        ++calcCalls;
        QCOMPARE(ds.State(), TVhDataSetState::CalcFields);
        ds.FieldByName("Label").SetAsString(ds.FieldByName("NAME").AsString() + " of " +
                                            ds.FieldByName("CITY").AsString());
    };
    q->Open();
    // The ten fields include the two added ones.
    QCOMPARE(q->FieldCount(), 10);
    QCOMPARE(q->FieldByName("Label").AsString(), QStringLiteral("Adams of Springfield"));
    QCOMPARE(q->FieldByName("StatusText").AsString(), QStringLiteral("Witness"));
    QVERIFY(q->FieldByName("Label").IsCalculated());
    QVERIFY(!q->FieldByName("Label").IsUpdateColumn());
    q->Next();
    QCOMPARE(q->FieldByName("StatusText").AsString(), QStringLiteral("Suspect"));
    q->Next();
    // The third record gets no description, so its lookup value is null.
    QVERIFY(q->FieldByName("StatusText").IsNull());
    // Calculated values follow edits, and are never written.
    q->Edit();
    q->FieldByName("NAME").SetAsString("Carter");
    // The calculated value changes as soon as NAME is set, before Post.
    QCOMPARE(q->FieldByName("Label").AsString(), QStringLiteral("Carter of Springfield"));
    q->Post();
    // Only NAME reaches the table, since the calculated Label is not an update column.
    QCOMPARE(Scalar("SELECT NAME FROM PERSON WHERE UNIQUEKEY = 'K3'").toString(), QStringLiteral("Carter"));
    // Filters and Locate see calculated fields.
    q->SetFilter("Label = 'Dunn of Shelbyville'");
    q->SetFiltered(true);
    QCOMPARE(q->RecordCount(), 1);
    q->SetFiltered(false);
    // Locate can search a lookup field, and "Suspect" belongs to K2.
    QVERIFY(q->Locate("StatusText", "Suspect"));
    QCOMPARE(q->FieldByName("UNIQUEKEY").AsString(), QStringLiteral("K2"));
    QVERIFY(calcCalls > 0);
    // Adding a field once the data set is open raises.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->AddCalculatedField("Late", TVhFieldType::Integer));
}

// TVhMSTable builds its statement from a table name and an order. Changing the order on an open
// table reopens it, and changing the table name closes it.
void TestDataSetQueries::tableComponent() {
    TVhMSTable t;
    t.setObjectName("tblPerson");
    t.SetConnection(db.get());
    // With no table name set, Open raises.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.Open());
    t.SetTableName("PERSON");
    t.SetOrderFields("NAME");
    t.Open();
    QCOMPARE(t.UpdatingTable(), QStringLiteral("PERSON"));
    QCOMPARE(t.FieldByName("NAME").AsString(), QStringLiteral("Adams"));
    t.SetOrderFields("AGE DESC, NAME");
    QVERIFY(t.Active()); // reopened in the new order
    // K3's AGE is null, and PostgreSQL puts nulls first in a descending sort, so the first row
    // depends on the back end.
    QCOMPARE(t.FieldByName("UNIQUEKEY").AsString(),
             IsPostgres() ? QStringLiteral("K3") : QStringLiteral("K2"));
    t.Locate("UNIQUEKEY", "K4");
    t.Edit();
    t.FieldByName("CITY").SetAsString("Capital City");
    t.Post();
    QCOMPARE(Scalar("SELECT CITY FROM PERSON WHERE UNIQUEKEY = 'K4'").toString(),
             QStringLiteral("Capital City"));
    // A new table name closes the table rather than reopening it.
    t.SetTableName("CHOICES");
    QVERIFY(!t.Active());
}

// The stored procedure's call text is built from its name and its parameters. ExecProc runs a C++
// routine registered for the back end and refuses to run when none is registered.
void TestDataSetQueries::storedProcedures() {
    TVhMSStoredProc sp;
    sp.setObjectName("spNextNumber");
    sp.SetConnection(db.get());
    // The ";1" group suffix is kept in the call text as given.
    sp.SetStoredProcName("vhsp_GetNextNumber;1");
    sp.Params().CreateParam(TVhFieldType::String, "NumberType", TVhParamDirection::Input, 3);
    sp.Params().CreateParam(TVhFieldType::String, "Agency", TVhParamDirection::Input, 4);
    sp.Params().CreateParam(TVhFieldType::String, "NextNumber", TVhParamDirection::InputOutput, 15);
    // RETURN_VALUE comes first in the call text, and the parameters follow in the order they were
    // created.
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
    // RETURN_VALUE exists after the call, with direction Result.
    QCOMPARE(sp.ParamByName("RETURN_VALUE").Direction(), TVhParamDirection::Result);
    // Running the call doesn't change the call text, and RETURN_VALUE appears in it only once.
    QCOMPARE(
        sp.CallText(),
        QStringLiteral("{:RETURN_VALUE = CALL vhsp_GetNextNumber;1 (:NumberType, :Agency, :NextNumber)}"));
    // Registering an empty routine removes the C++ one, so the next call raises again.
    RegisterVhStoredProc(dbs->Backend(), "vhsp_GetNextNumber", {});
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, sp.ExecProc());
    // Normalizing drops the brackets, the schema and the ";1" suffix, then upper-cases what
    // remains.
    QCOMPARE(NormalizeStoredProcName("[dbo].[vhsp_Login];1"), QStringLiteral("VHSP_LOGIN"));
    TVhMSStoredProc none;
    none.SetStoredProcName("vhsp_Logout");
    // A procedure with no parameters has empty parentheses, and no connection is set to build the
    // text.
    QCOMPARE(none.CallText(), QStringLiteral("{:RETURN_VALUE = CALL vhsp_Logout ()}"));
}

// Each row changes one table-style property of a plain query. A change in any one of them must
// make Loaded raise.
void TestDataSetQueries::convertedQueryCheck_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("raises");
    QTest::newRow("plain query") << "" << false;
    QTest::newRow("IndexName") << "IndexName" << true;
    QTest::newRow("TableName") << "TableName" << true;
    QTest::newRow("IndexDefs") << "IndexDefs" << true;
    QTest::newRow("AutoLoadIndexDefs off") << "AutoLoadIndexDefs" << true;
}

void TestDataSetQueries::convertedQueryCheck() {
    QFETCH(QString, change);
    QFETCH(bool, raises);
    TVhMSQuery q;
    q.setObjectName("qrySearch");
    // AutoLoadIndexDefs is on by default, so the row that turns it off is a change.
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
        // Loaded passes only when none of the table-style properties differ from their defaults.
        q.Loaded();
        QVERIFY(!raises);
    } catch (const Exception& e) {
        QVERIFY(raises);
        QCOMPARE(e.Message(), QStringLiteral("TVhMSQuery 'qrySearch' must be converted to TVhMSSearchQuery"));
    }
}

// --- record locks -------------------------------------------------------------
void TestDataSetQueries::schemaTablesGiveTypesLabelsAndNames() {
    // Both FI tables are emptied so that the counts and the insert below start from no rows.
    raw->Exec(QStringLiteral("DELETE FROM FI_PER"));
    raw->Exec(QStringLiteral("DELETE FROM FI"));
    // The header query of the FI module, with a new report.
    auto fi = Query(QStringLiteral("SELECT * FROM FI WHERE FINO LIKE :FINo"), QStringLiteral("tblFI"));
    fi->ParamByName("FINo").SetAsString("ABC24FIR000001");
    fi->Open();
    QVERIFY(fi->IsEmpty());
    // The field is found with a lower-case name, and FieldName returns the column's own spelling.
    QCOMPARE(fi->FieldByName("fino").FieldName(), QStringLiteral("FINO"));
    QCOMPARE(fi->FieldByName("FINO").Size(), 15);
    // The column types come from the program's schema: INTER is Boolean and DATE is DateTime.
    QCOMPARE(fi->FieldByName("INTER").DataType(), TVhFieldType::Boolean);
    QCOMPARE(fi->FieldByName("DATE").DataType(), TVhFieldType::DateTime);
    // UpdatingTable is taken from the FROM clause, and posts go to that table.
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
    // The boolean is stored in the table as 1.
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
    // The parameter and the sort are set before the open, and the open uses both.
    per->ParamByName("FINO").SetAsString("ABC24FIR000001");
    per->SetOrderBy("FINO");
    per->Open();
    // The updating table is the aliased FI_PER, not the joined CfgChoices.
    QCOMPARE(per->UpdatingTable(), QStringLiteral("FI_PER"));
    // The select list names 27 columns of p plus StatusDesc, giving 28.
    QCOMPARE(per->FieldCount(), 28);
    // The field name is BEGIN, without the brackets used in the SQL text.
    QCOMPARE(per->Fields(0)->FieldName(), QStringLiteral("BEGIN"));
    QCOMPARE(per->FieldByName("LNAME").DisplayLabel(), QStringLiteral("Last Name"));
    QCOMPARE(per->FieldByName("FINO").DisplayLabel(), QStringLiteral("FI Number"));
    QCOMPARE(per->FieldByName("Ethnicity").FieldName(), QStringLiteral("Ethnicity"));
    QCOMPARE(per->FieldByName("HISPANIC").DataType(), TVhFieldType::Boolean);
    QVERIFY(per->FieldByName("HISPANIC").AsBoolean());
    QCOMPARE(per->FieldByName("WEIGHT").DataType(), TVhFieldType::SmallInt);
    QCOMPARE(per->FieldByName("StatusDesc").AsString(), QStringLiteral("Witness"));
    // The joined StatusDesc column is read-only and is not written back, so the post updates only
    // FI_PER.
    QVERIFY(per->FieldByName("StatusDesc").ReadOnly());
    QVERIFY(!per->FieldByName("StatusDesc").IsUpdateColumn());
    // The scope records the lock provider's calls for this back end. Post takes and then releases
    // a lock named by database, table and the row's UNIQUEKEY.
    TRecordingLockScope locks(dbs->Backend());
    per->Edit();
    per->FieldByName("LNAME").SetAsString("Adamski");
    // END is reached by its plain name, and the post writes it to the bracketed [END] column.
    per->FieldByName("END").SetAsString("e");
    per->Post();
    QCOMPARE(locks->calls, (QStringList{"Take FI.FI_PER.PK1", "Release FI.FI_PER.PK1"}));
    QCOMPARE(Scalar("SELECT LNAME FROM FI_PER WHERE UNIQUEKEY = 'PK1'").toString(),
             QStringLiteral("Adamski"));
    QCOMPARE(Scalar("SELECT [END] FROM FI_PER WHERE UNIQUEKEY = 'PK1'").toString(), QStringLiteral("e"));
    // RefreshRecord reads the row again, the joined description included.
    per->RefreshRecord();
    QCOMPARE(per->FieldByName("StatusDesc").AsString(), QStringLiteral("Witness"));
}

QTEST_GUILESS_MAIN(TestDataSetQueries)
#include "tst_datasetqueries.moc"
