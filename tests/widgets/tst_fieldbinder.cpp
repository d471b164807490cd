// The field binder on the offscreen platform: widgets show the current
// record, typing puts the data set into edit mode (taking the record lock) and
// writes the field, sizes and read-only fields are enforced.
#include "core/utDateFormat.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "support/tsBackend.h"
#include "support/tsRecordingLockProvider.h"
#include "widgets/uiFieldBinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

// Tests the field binder, which ties Qt editors on a form to fields of an open query. Each test
// gets a fresh two-row PERSON table and seven bound widgets from init. It then drives the widgets
// with simulated keys and clicks and checks the query state, field values, recorded lock calls and
// what reached the table through the raw connection. The test databases, raw connection and
// database object last for the whole run; the query, form and binder are rebuilt for every test
// and torn down binder first. Messages the binder reports through OnError collect in errors so
// tests can assert on them.
class TestFieldBinder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void showsTheCurrentRecord();
    void typingEntersEditTakesTheLockAndWrites();
    void lineEditLengthIsTheFieldSize();
    void readOnlyFieldsCannotBeTyped();
    void refusedLockRestoresTheWidget();
    void numbersAreWrittenWhenTheEditEnds();
    void checkBoxComboAndDateEdit();
    void memoAndEmptyDataSet();

private:
    std::unique_ptr<TTestDatabases> dbs;
    std::unique_ptr<TVhConnection> raw;
    std::unique_ptr<TVhSQLDatabase> db;
    std::unique_ptr<TVhMSQuery> q;
    std::unique_ptr<QWidget> form;
    std::unique_ptr<TVhFieldBinder> binder;
    // These widgets are children of form, so resetting form deletes them; the pointers are not
    // valid after cleanup.
    QLineEdit* edName = nullptr;
    QLineEdit* edAge = nullptr;
    QLineEdit* edStatusDesc = nullptr;
    QPlainTextEdit* memNote = nullptr;
    QCheckBox* cbActive = nullptr;
    QComboBox* cmbStatus = nullptr;
    QDateEdit* dtBorn = nullptr;
    QStringList errors;
};

void TestFieldBinder::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    SetShortDateFormat("M/d/yyyy");
    dbs = std::make_unique<TTestDatabases>(QStringList{QStringLiteral("FI")});
    raw = dbs->Connect(QStringLiteral("FI"));
    // NAME VARCHAR(20) and NOTE VARCHAR(30) are the sizes the length tests expect the editors to
    // enforce.
    raw->ExecNative("CREATE TABLE PERSON (UNIQUEKEY VARCHAR(22) NOT NULL, NAME VARCHAR(20), AGE INTEGER, "
                    "ACTIVE SMALLINT, BORN TIMESTAMP, NOTE VARCHAR(30), STATUS INTEGER)");
    // CHOICES holds only CHOICEID 1, so a STATUS of 2 finds no description in the join.
    raw->ExecNative("CREATE TABLE CHOICES (CHOICEID INTEGER, DESCR VARCHAR(30))");
    raw->Exec("INSERT INTO CHOICES (CHOICEID, DESCR) VALUES (1, 'Witness')");
    // The query goes through this database object while checks read back through raw, so
    // assertions see only what a post wrote to the table.
    db = std::make_unique<TVhSQLDatabase>();
    db->SetConnectString(dbs->ConnectionString("FI"));
}

void TestFieldBinder::cleanupTestCase() {
    // Reset in reverse of creation, so the connections go before the test databases that back
    // them.
    db.reset();
    raw.reset();
    dbs.reset();
}

void TestFieldBinder::init() {
    raw->Exec("DELETE FROM PERSON");
    // K1 has every column filled; K2 has no BORN or NOTE and a STATUS with no CHOICES row.
    raw->Exec("INSERT INTO PERSON (UNIQUEKEY, NAME, AGE, ACTIVE, BORN, NOTE, STATUS) "
              "VALUES ('K1', 'Adams', 30, 1, :B, 'first note', 1)",
              {{"B", QDateTime(QDate(1980, 1, 2), QTime(0, 0))}});
    raw->Exec("INSERT INTO PERSON (UNIQUEKEY, NAME, AGE, ACTIVE, STATUS) VALUES ('K2', 'Baker', 45, 0, 2)");
    q = std::make_unique<TVhMSQuery>();
    q->setObjectName("qryPerson");
    q->SetConnection(db.get());
    q->SetSQLText(
        "SELECT p.UNIQUEKEY, p.NAME, p.AGE, p.ACTIVE, p.BORN, p.NOTE, p.STATUS, c.DESCR AS StatusDesc "
        "FROM PERSON p LEFT JOIN CHOICES c ON c.CHOICEID = p.STATUS ORDER BY p.UNIQUEKEY");
    // Declares ACTIVE as Boolean so the SMALLINT column can drive the check box with 1 and 0.
    q->AddField("ACTIVE", TVhFieldType::Boolean);
    q->Open();
    form = std::make_unique<QWidget>();
    edName = new QLineEdit(form.get());
    edAge = new QLineEdit(form.get());
    edStatusDesc = new QLineEdit(form.get());
    memNote = new QPlainTextEdit(form.get());
    cbActive = new QCheckBox(form.get());
    cmbStatus = new QComboBox(form.get());
    cmbStatus->addItem("Witness", 1);
    cmbStatus->addItem("Suspect", 2);
    dtBorn = new QDateEdit(form.get());
    binder = std::make_unique<TVhFieldBinder>(q.get());
    errors.clear();
    binder->OnError = [this](const QString& m) { errors << m; };
    binder->Bind(edName, "NAME");
    binder->Bind(edAge, "AGE");
    binder->Bind(edStatusDesc, "StatusDesc");
    binder->Bind(memNote, "NOTE");
    binder->Bind(cbActive, "ACTIVE");
    binder->Bind(cmbStatus, "STATUS");
    binder->Bind(dtBorn, "BORN");
    // Key and mouse clicks in the tests go to this window, so it must be shown and exposed first.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TestFieldBinder::cleanup() {
    // The binder goes first so it does not outlive the widgets and query it refers to.
    binder.reset();
    form.reset();
    q.reset();
}

void TestFieldBinder::showsTheCurrentRecord() {
    QCOMPARE(edName->text(), QStringLiteral("Adams"));
    QCOMPARE(edAge->text(), QStringLiteral("30"));
    QCOMPARE(edStatusDesc->text(), QStringLiteral("Witness"));
    QCOMPARE(memNote->toPlainText(), QStringLiteral("first note"));
    QVERIFY(cbActive->isChecked());
    QCOMPARE(cmbStatus->currentText(), QStringLiteral("Witness"));
    QCOMPARE(dtBorn->date(), QDate(1980, 1, 2));
    q->Next();
    QCOMPARE(edName->text(), QStringLiteral("Baker"));
    // The left join gives K2 a null description, which shows as empty text.
    QCOMPARE(edStatusDesc->text(), QString());
    QVERIFY(memNote->toPlainText().isEmpty());
    QVERIFY(!cbActive->isChecked());
    QCOMPARE(cmbStatus->currentText(), QStringLiteral("Suspect"));
    // A null date is shown as the date edit's minimum date.
    QCOMPARE(dtBorn->date(), dtBorn->minimumDate()); // null shows blank
    // Values set in code show at once.
    q->Edit();
    q->FieldByName("NAME").SetAsString("Baker-Smith");
    QCOMPARE(edName->text(), QStringLiteral("Baker-Smith"));
    q->Cancel();
    QCOMPARE(edName->text(), QStringLiteral("Baker"));
    // After Close the bound widgets are empty and made read-only.
    q->Close();
    QCOMPARE(edName->text(), QString());
    QVERIFY(edName->isReadOnly());
    QVERIFY(errors.isEmpty());
}

void TestFieldBinder::typingEntersEditTakesTheLockAndWrites() {
    // Records every lock take and release on the backend while this scope lives.
    TRecordingLockScope locks(dbs->Backend());
    QCOMPARE(q->State(), TVhDataSetState::Browse);
    edName->setFocus();
    // Puts the cursor after "Adams" so the keys append "son".
    edName->end(false);
    QTest::keyClicks(edName, "son");
    QCOMPARE(q->State(), TVhDataSetState::Edit);
    // The lock is taken once, on the first keystroke, for record K1; later keys do not take it
    // again.
    QCOMPARE(locks->calls, QStringList{"Take FI.PERSON.K1"});
    QCOMPARE(q->FieldByName("NAME").AsString(), QStringLiteral("Adamsson"));
    QCOMPARE(edName->text(), QStringLiteral("Adamsson"));
    q->Post();
    QCOMPARE(raw->ExecScalar("SELECT NAME FROM PERSON WHERE UNIQUEKEY = 'K1'").toString(),
             QStringLiteral("Adamsson"));
    // Posting writes the row and then releases the lock taken at the first keystroke.
    QCOMPARE(locks->calls, (QStringList{"Take FI.PERSON.K1", "Release FI.PERSON.K1"}));
    QVERIFY(errors.isEmpty());
}

void TestFieldBinder::lineEditLengthIsTheFieldSize() {
    QCOMPARE(edName->maxLength(), 20);
    // AGE has no size, so the line edit keeps its default length of 32767.
    QCOMPARE(edAge->maxLength(), 32767);
    // With all text selected the first key replaces "Adams"; the input stops at 20 characters, "A
    // name that is far t".
    edName->selectAll();
    QTest::keyClicks(edName, "A name that is far too long for the column");
    QCOMPARE(edName->text().size(), 20);
    QCOMPARE(q->FieldByName("NAME").AsString(), QStringLiteral("A name that is far t"));
    q->Post();
    QCOMPARE(raw->ExecScalar("SELECT NAME FROM PERSON WHERE UNIQUEKEY = 'K1'").toString(),
             QStringLiteral("A name that is far t"));
}

void TestFieldBinder::readOnlyFieldsCannotBeTyped() {
    // StatusDesc comes from the joined CHOICES table, so it can't be typed.
    QVERIFY(edStatusDesc->isReadOnly()); // a joined column
    QVERIFY(!edName->isReadOnly());
    q->FieldByName("NAME").SetReadOnly(true);
    // UpdateControls must be called for the new read-only flag to reach the widgets.
    binder->UpdateControls();
    QVERIFY(edName->isReadOnly());
    QTest::keyClicks(edName, "x");
    QCOMPARE(q->State(), TVhDataSetState::Browse);
    QCOMPARE(edName->text(), QStringLiteral("Adams"));
    q->FieldByName("NAME").SetReadOnly(false);
    // A read-only data set locks every widget; the check box is disabled rather than made
    // read-only.
    q->SetReadOnly(true);
    binder->UpdateControls();
    QVERIFY(edName->isReadOnly());
    QVERIFY(!cbActive->isEnabled());
}

void TestFieldBinder::refusedLockRestoresTheWidget() {
    TRecordingLockScope locks(dbs->Backend());
    // Any Take for key K1 is refused from here on.
    locks->refusedKeys.insert("K1");
    edName->end(false);
    QTest::keyClicks(edName, "x");
    QCOMPARE(q->State(), TVhDataSetState::Browse);
    // The refusal is reported once through OnError, and the data set stays in Browse.
    QCOMPARE(errors, QStringList{VhLockRefusedMessage()});
    QCOMPARE(edName->text(), QStringLiteral("Adams"));
    QCOMPARE(q->FieldByName("NAME").AsString(), QStringLiteral("Adams"));
    // Another record is free.
    q->Next();
    errors.clear();
    QTest::mouseClick(cbActive, Qt::LeftButton);
    QCOMPARE(q->State(), TVhDataSetState::Edit);
    QVERIFY(q->FieldByName("ACTIVE").AsBoolean());
    QVERIFY(errors.isEmpty());
}

void TestFieldBinder::numbersAreWrittenWhenTheEditEnds() {
    edAge->selectAll();
    QTest::keyClicks(edAge, "3");
    QCOMPARE(q->State(), TVhDataSetState::Edit);
    // The "3" replaces the selected "30" and puts the query in Edit, but the field keeps 30 until
    // the edit ends.
    QCOMPARE(q->FieldByName("AGE").AsInteger(), 30); // "3" is no age yet
    QTest::keyClicks(edAge, "1");
    QCOMPARE(edAge->text(), QStringLiteral("31"));
    // Typing in another field keeps the pending number; the post writes it.
    QTest::keyClicks(edName, "!");
    QCOMPARE(edAge->text(), QStringLiteral("31"));
    q->Post();
    QCOMPARE(raw->ExecScalar("SELECT AGE FROM PERSON WHERE UNIQUEKEY = 'K1'").toInt(), 31);
    // A number that does not convert is reported and the field keeps its value.
    edAge->selectAll();
    QTest::keyClicks(edAge, "old");
    // UpdateRecord forces the pending "old" into the record; it fails to convert, so the field and
    // widget go back to 31.
    binder->UpdateRecord();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains("old"), qPrintable(errors.first()));
    QCOMPARE(q->FieldByName("AGE").AsInteger(), 31);
    QCOMPARE(edAge->text(), QStringLiteral("31"));
}

void TestFieldBinder::checkBoxComboAndDateEdit() {
    QTest::mouseClick(cbActive, Qt::LeftButton);
    QCOMPARE(q->State(), TVhDataSetState::Edit);
    QVERIFY(!q->FieldByName("ACTIVE").AsBoolean());
    cmbStatus->setFocus();
    // Down moves the combo from Witness to Suspect, and the item data 2 is written to STATUS.
    QTest::keyClick(cmbStatus, Qt::Key_Down);
    QCOMPARE(q->FieldByName("STATUS").AsInteger(), 2);
    dtBorn->setDate(QDate(1981, 5, 6));
    QCOMPARE(q->FieldByName("BORN").AsDateTime(), QDateTime(QDate(1981, 5, 6), QTime(0, 0)));
    q->Post();
    QCOMPARE(raw->ExecScalar("SELECT ACTIVE FROM PERSON WHERE UNIQUEKEY = 'K1'").toInt(), 0);
    QCOMPARE(raw->ExecScalar("SELECT STATUS FROM PERSON WHERE UNIQUEKEY = 'K1'").toInt(), 2);
    QCOMPARE(raw->ExecScalar("SELECT COUNT(*) FROM PERSON WHERE BORN = :B",
                             {{"B", QDateTime(QDate(1981, 5, 6), QTime(0, 0))}})
                 .toInt(),
             1);
    // The blank date clears the field.
    dtBorn->setDate(dtBorn->minimumDate());
    QVERIFY(q->FieldByName("BORN").IsNull());
    // Cancel goes back to the posted 1981-05-06, not to the original 1980 date.
    q->Cancel();
    QCOMPARE(dtBorn->date(), QDate(1981, 5, 6));
}

void TestFieldBinder::memoAndEmptyDataSet() {
    memNote->moveCursor(QTextCursor::End);
    QTest::keyClicks(memNote, " and a much longer remark");
    QCOMPARE(q->State(), TVhDataSetState::Edit);
    // "first note" is 10 characters, so only 20 of the 25 typed fit in the 30-character column.
    QCOMPARE(memNote->toPlainText().size(), 30); // the column holds 30
    QCOMPARE(q->FieldByName("NOTE").AsString(), QStringLiteral("first note and a much longer r"));
    q->Cancel();
    QCOMPARE(memNote->toPlainText(), QStringLiteral("first note"));
    // Typing into an empty data set starts an insert.
    q->Close();
    // A condition that is never true opens with no rows, with the binder still bound to the same
    // fields.
    q->SetSQLText("SELECT * FROM PERSON WHERE 1 = 2");
    q->Open();
    QVERIFY(edName->text().isEmpty());
    QTest::keyClicks(edName, "New");
    QCOMPARE(q->State(), TVhDataSetState::Insert);
    QCOMPARE(q->FieldByName("NAME").AsString(), QStringLiteral("New"));
}

QTEST_MAIN(TestFieldBinder)
#include "tst_fieldbinder.moc"
