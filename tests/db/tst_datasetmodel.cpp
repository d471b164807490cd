// The table model over a data set, checked by QAbstractItemModelTester while
// the data set opens, scrolls, edits, inserts, deletes, filters and closes.
#include "db/VhDataSetModel.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "support/tsBackend.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

// Most tests attach QAbstractItemModelTester, which checks the model's consistency on every signal
// the model emits while the data set changes.
class TestDataSetModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void columnsRowsAndHeaders();
    void followsChanges();
    void followsTheCurrentRecord();
    void calculatedFieldsAndRoles();
    void chosenColumnsFollowTheSource();

private:
    // Returns a new, unopened query over PERSON sorted by UNIQUEKEY. The fixture rows therefore
    // appear as K1, K2, K3.
    std::unique_ptr<TVhMSQuery> Query();
    // Collects the display text of one column for every row. A null value gives an empty string.
    QStringList Column(const QAbstractItemModel& m, int column) const {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.index(r, column).data().toString();
        return out;
    }

    // dbs owns the test databases. raw is a direct connection used for setup and for changes made
    // behind the data set's back. db is the connection the queries use.
    std::unique_ptr<TTestDatabases> dbs;
    std::unique_ptr<TVhConnection> raw;
    std::unique_ptr<TVhSQLDatabase> db;
};

void TestDataSetModel::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    dbs = std::make_unique<TTestDatabases>(QStringList{QStringLiteral("FI")});
    raw = dbs->Connect(QStringLiteral("FI"));
    raw->ExecNative("CREATE TABLE PERSON (UNIQUEKEY VARCHAR(22) NOT NULL, NAME VARCHAR(20), AGE INTEGER)");
    db = std::make_unique<TVhSQLDatabase>();
    db->SetConnectString(dbs->ConnectionString("FI"));
}

// The members are reset in reverse order of creation, so the databases outlive both connections.
void TestDataSetModel::cleanupTestCase() {
    db.reset();
    raw.reset();
    dbs.reset();
}

// K3 is given a NULL age so that tests can check how nulls are displayed and filtered.
void TestDataSetModel::init() {
    raw->Exec("DELETE FROM PERSON");
    raw->Exec("INSERT INTO PERSON (UNIQUEKEY, NAME, AGE) VALUES ('K1', 'Adams', 30)");
    raw->Exec("INSERT INTO PERSON (UNIQUEKEY, NAME, AGE) VALUES ('K2', 'Baker', 45)");
    raw->Exec("INSERT INTO PERSON (UNIQUEKEY, NAME, AGE) VALUES ('K3', 'Carter', NULL)");
}

std::unique_ptr<TVhMSQuery> TestDataSetModel::Query() {
    auto q = std::make_unique<TVhMSQuery>();
    q->setObjectName("qryPerson");
    q->SetConnection(db.get());
    q->SetSQLText("SELECT UNIQUEKEY, NAME, AGE FROM PERSON ORDER BY UNIQUEKEY");
    return q;
}

// A closed data set gives zero rows and zero columns. Header text follows DisplayLabel.
void TestDataSetModel::columnsRowsAndHeaders() {
    auto q = Query();
    TVhDataSetModel model(q.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    q->Open();
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAME"));
    QCOMPARE(Column(model, 1), (QStringList{"Adams", "Baker", "Carter"}));
    q->FieldByName("NAME").SetDisplayLabel("Last Name");
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Last Name"));
    // Hidden fields are no columns.
    q->FieldByName("UNIQUEKEY").SetVisible(false);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.ColumnField(0)->FieldName(), q->FieldByName("NAME").FieldName());
    QCOMPARE(model.FieldColumn("age"), 1);
    QCOMPARE(model.FieldColumn("UNIQUEKEY"), -1);
    // Row 2, column 1 is Carter's AGE, which is null and displays as an empty string.
    QCOMPARE(model.index(2, 1).data().toString(), QString()); // null age
    q->Close();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
}

void TestDataSetModel::followsChanges() {
    auto q = Query();
    TVhDataSetModel model(q.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    q->Open();
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // After Next the current row is 1. Insert opens the new row there, which rowsInserted reports
    // with first row 1.
    q->Next();
    q->Insert();
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 1);
    q->FieldByName("UNIQUEKEY").SetAsString("K4");
    q->FieldByName("NAME").SetAsString("Aaron");
    QVERIFY(!changed.isEmpty());
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("Aaron"));
    q->Post();
    // Post keeps the new K4 row at position 1. The ORDER BY is not reapplied until a refresh.
    QCOMPARE(Column(model, 1), (QStringList{"Adams", "Aaron", "Baker", "Carter"}));

    // Cancelling an appended row removes it from the model again, which counts as one rowsRemoved.
    q->Append();
    q->Cancel();
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(removed.size(), 1);

    q->Locate("UNIQUEKEY", "K2");
    changed.clear();
    q->Edit();
    q->FieldByName("AGE").SetAsInteger(46);
    q->Post();
    QVERIFY(!changed.isEmpty());
    // K2 now sits at row 2 because of the row inserted above it, so the edit reports a change on
    // row 2.
    QCOMPARE(changed.last().at(0).toModelIndex().row(), 2);
    QCOMPARE(model.index(2, 2).data().toString(), QStringLiteral("46"));

    q->Delete();
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(removed.size(), 2);
    QCOMPARE(Column(model, 1), (QStringList{"Adams", "Aaron", "Carter"}));

    // "AGE = NULL" matches the rows without an age: Aaron, whose age was never set, and Carter.
    q->SetFilter("AGE = NULL");
    q->SetFiltered(true);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(Column(model, 1), (QStringList{"Aaron", "Carter"}));
    q->SetFiltered(false);

    // After K0 is added directly in the database, Refresh resets the model once and reloads in key
    // order: K0, K1, K3, K4.
    raw->Exec("INSERT INTO PERSON (UNIQUEKEY, NAME) VALUES ('K0', 'Zero')");
    const int resets = reset.size();
    q->Refresh();
    QCOMPARE(reset.size(), resets + 1);
    QCOMPARE(Column(model, 1), (QStringList{"Zero", "Adams", "Carter", "Aaron"}));
}

// CurrentRowChanged reports zero-based rows, so Last on three rows reports 2.
void TestDataSetModel::followsTheCurrentRecord() {
    auto q = Query();
    TVhDataSetModel model(q.get());
    q->Open();
    QCOMPARE(model.CurrentRow(), 0);
    QSignalSpy current(&model, &TVhDataSetModel::CurrentRowChanged);
    q->Last();
    QCOMPARE(current.size(), 1);
    QCOMPARE(current.last().at(0).toInt(), 2);
    // While the controls are disabled nothing is reported; afterwards the
    // position once.
    q->DisableControls();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    q->First();
    q->Next();
    q->Edit();
    q->FieldByName("NAME").SetAsString("Baker-Smith");
    q->Post();
    QCOMPARE(current.size(), 1);
    QCOMPARE(changed.size(), 0);
    // Re-enabling the controls reports the final position (row 1, Baker) once, together with one
    // dataChanged for the edit.
    q->EnableControls();
    QCOMPARE(current.size(), 2);
    QCOMPARE(current.last().at(0).toInt(), 1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("Baker-Smith"));
}

// The calculated Label joins NAME and AGE with a slash. The model gets its data set only after
// Open, which yields four columns.
void TestDataSetModel::calculatedFieldsAndRoles() {
    auto q = Query();
    q->AddCalculatedField("Label", TVhFieldType::String, 40);
    q->OnCalcFields = [](TVhCustomDataSet& ds) {
        ds.FieldByName("Label").SetAsString(ds.FieldByName("NAME").AsString() + "/" +
                                            ds.FieldByName("AGE").AsString());
    };
    TVhDataSetModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    q->Open();
    model.SetDataSet(q.get());
    QCOMPARE(model.columnCount(), 4);
    // Rows other than the current one compute their own values.
    QCOMPARE(Column(model, 3), (QStringList{"Adams/30", "Baker/45", "Carter/"}));
    // Computing the calculated values of other rows leaves the cursor on the first record. RecNo
    // counts from 1, unlike CurrentRow.
    QCOMPARE(q->RecNo(), 1);
    // EditRole gives the typed value, not its text. The numeric column is right-aligned, and cells
    // are not editable.
    QCOMPARE(model.index(1, 2).data(Qt::EditRole), QVariant(45));
    QCOMPARE(model.index(1, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    // Destroying the query must leave the model empty rather than holding a dangling data set.
    q.reset(); // the data set goes away: the model empties
    QCOMPARE(model.rowCount(), 0);
}

// The columns model shows chosen fields under its own titles (a field the
// data set lacks is an empty column) and follows inserts, removals, changes
// and resets of its source.
void TestDataSetModel::chosenColumnsFollowTheSource() {
    // The columns model shows the chosen fields in the order given, under its own titles. A field
    // the data set lacks gives a column of empty strings.
    auto q = Query();
    TVhDataSetModel source(q.get());
    TVhDataSetColumnsModel model(&source, {{QStringLiteral("AGE"), QStringLiteral("Age")},
                                           {QStringLiteral("NAME"), QStringLiteral("Name")},
                                           {QStringLiteral("NOSUCH"), QStringLiteral("Missing")}});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    q->Open();
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Age"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Missing"));
    QCOMPARE(Column(model, 1), (QStringList{"Adams", "Baker", "Carter"}));
    QCOMPARE(Column(model, 0), (QStringList{"30", "45", ""}));
    QCOMPARE(Column(model, 2), (QStringList{"", "", ""}));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    q->Insert();
    q->FieldByName("UNIQUEKEY").SetAsString("K4");
    q->FieldByName("NAME").SetAsString("Aaron");
    QVERIFY(!changed.isEmpty());
    // The change to NAME is reported as a range reaching the last chosen column, column 2.
    QCOMPARE(changed.last().at(1).toModelIndex().column(), 2);
    q->Post();
    // Insert ran while the cursor was still on the first row, so Aaron is placed at the top.
    // Posting keeps it there.
    QCOMPARE(Column(model, 1), (QStringList{"Aaron", "Adams", "Baker", "Carter"}));
    q->Delete();
    QCOMPARE(Column(model, 1), (QStringList{"Adams", "Baker", "Carter"}));
    // Closing the data set empties the columns model through its source model.
    q->Close();
    QCOMPARE(model.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestDataSetModel)
#include "tst_datasetmodel.moc"
