// The record-permission checks of TReadUtcIni (CanAddRecord, CanViewRecord,
// CanEditRecord in all their forms) over real data sets on SQLite and
// PostgreSQL: the assigned officer by personnel number, the confirmed radio
// number (exact or trimmed, RADIONO or OFFBADGE), records assigned to nobody,
// the refusal messages and the missing-field warning.

#include "core/utScriptedPrompts.h"
#include "core/utUniqueKey.h"
#include "db/VhBackend.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "logic/access/utReadUtcIni.h"
#include "support/tsBackend.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The refusal shown by the add checks and, below, by the view checks. The edit checks refuse
// without any message.
const QString Added =
    QStringLiteral("THIS RECORD MAY ONLY BE ADDED BY THE OFFICER ASSIGNED \r\nTO THE RECORD NUMBERS.");
const QString Viewed =
    QStringLiteral("THIS RECORD MAY ONLY BE VIEWED BY THE OFFICER ASSIGNED \r\nTO THE RECORD.");

// The checks, by the form of their arguments.
enum TCheckForm {
    AddAny,    // CanAddRecord(dataSet, field)
    AddTable,  // CanAddRecord(table, bool, field)
    ViewAny,   // CanViewRecord(dataSet, field, "RADIONO")
    ViewTable, // CanViewRecord(table, bool, field)
    EditAny,   // CanEditRecord(dataSet, field)
    EditTable, // CanEditRecord(table, bool, field)
    EditQuery, // CanEditRecord(query, bool, field)
};

} // namespace

// Registers the enum with the meta-type system, which the test data column and QFETCH of
// TCheckForm need.
Q_DECLARE_METATYPE(TCheckForm)

class TestRecordPermissions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void checks_data();
    void checks();
    void missingField_data();
    void missingField();

private:
    // One record of the test table (or of the table without OFFBADGE).
    void PutRecord(const QString& table, const QString& perNo, const QString& offPerNo,
                   const QString& radioNo, const QString& offBadge);

    std::unique_ptr<TTestDatabases> dbs;
    std::unique_ptr<TVhSQLDatabase> db;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TScriptedPrompts> prompts;
};

// Creates the two tables once for the whole run. UTCREC has OFFBADGE and DUIREC does not, so the
// view-table rows can show the fallback to RADIONO.
void TestRecordPermissions::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    dbs = std::make_unique<TTestDatabases>(QStringList{QStringLiteral("FI")});
    auto c = dbs->Connect(QStringLiteral("FI"));
    // The tables are made over a direct connection before db, the connection the data sets use, is
    // set up.
    VhExecDirect(*c, QStringLiteral("CREATE TABLE UTCREC (PERNO VARCHAR(15), OFFPERNO VARCHAR(15), RADIONO "
                                    "VARCHAR(5), OFFBADGE VARCHAR(10), UNIQUEKEY VARCHAR(22))"));
    VhExecDirect(*c, QStringLiteral("CREATE TABLE DUIREC (PERNO VARCHAR(15), OFFPERNO VARCHAR(15), RADIONO "
                                    "VARCHAR(5), UNIQUEKEY VARCHAR(22))"));
    db = std::make_unique<TVhSQLDatabase>();
    db->SetConnectString(dbs->ConnectionString(QStringLiteral("FI")));
    // The directory stays empty, so each TReadUtcIni finds no ZeltoUTC.INI and runs on the default
    // options, the radio check and the command line included.
    dir = std::make_unique<QTemporaryDir>();
}

// db is dropped before dbs, since db's connection is to a database that dbs provides.
void TestRecordPermissions::cleanupTestCase() {
    db.reset();
    dbs.reset();
}

// No cleanup() pairs with this, so the last prompt script lives until the test object is
// destroyed.
void TestRecordPermissions::init() {
    prompts.reset(); // the previous one restores the prompts it replaced first
    prompts = std::make_unique<TScriptedPrompts>();
}

// Empties the table first, so the table and query opened afterwards each hold exactly the one
// record described by the row. Each insert gets a new unique key.
void TestRecordPermissions::PutRecord(const QString& table, const QString& perNo, const QString& offPerNo,
                                      const QString& radioNo, const QString& offBadge) {
    TVhConnection& c = db->Connection();
    c.Exec(QStringLiteral("DELETE FROM ") + table);
    QVariantMap v{{QStringLiteral("P"), perNo},
                  {QStringLiteral("O"), offPerNo},
                  {QStringLiteral("R"), radioNo},
                  {QStringLiteral("K"), NewUniqueKey()}};
    // Only UTCREC has an OFFBADGE column, so the B value is bound only for that table.
    if (table == QLatin1String("UTCREC")) {
        v.insert(QStringLiteral("B"), offBadge);
        c.Exec(QStringLiteral("INSERT INTO UTCREC (PERNO, OFFPERNO, RADIONO, OFFBADGE, UNIQUEKEY) "
                              "VALUES (:P, :O, :R, :B, :K)"),
               v);
    } else {
        c.Exec(QStringLiteral(
                   "INSERT INTO DUIREC (PERNO, OFFPERNO, RADIONO, UNIQUEKEY) VALUES (:P, :O, :R, :K)"),
               v);
    }
}

void TestRecordPermissions::checks_data() {
    QTest::addColumn<TCheckForm>("form");
    QTest::addColumn<QString>("table");
    // Per the check below, "XXXXX" makes the radio number unknown, and the permission check then
    // asks for it.
    QTest::addColumn<QString>("radioArg"); // first command-line argument; "XXXXX": unknown, asked
    QTest::addColumn<QString>("answer");   // answer to the radio question; null: cancelled
    QTest::addColumn<QString>("perNo");    // the record
    QTest::addColumn<QString>("offPerNo");
    QTest::addColumn<QString>("radioNo");
    QTest::addColumn<QString>("offBadge");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("message"); // information box when refused
    QTest::addColumn<bool>("asked");

    // A null string as the answer means the question is cancelled. In rows where asked is false,
    // the answer is never used.
    const QString none;
    const QString U = QStringLiteral("UTCREC");
    // The user is A123; the checked personnel-number field is OFFPERNO.
    QTest::newRow("add: the assigned officer") << AddAny << U << "XXXXX" << none << ""
                                               << "A123"
                                               << ""
                                               << "" << true << "" << false;
    // "12" from the command line becomes "   12" and equals the stored RADIONO, so another
    // officer's record is allowed.
    QTest::newRow("add: radio number matches") << AddAny << U << "12" << none << ""
                                               << "B456"
                                               << "   12"
                                               << "" << true << "" << false;
    // The stored "12" is not padded, so it differs from "   12". No trimming takes place here, and
    // the add is refused.
    QTest::newRow("add: radio number is compared exactly") << AddAny << U << "12" << none << ""
                                                           << "B456"
                                                           << "12"
                                                           << "" << false << Added << false;
    QTest::newRow("add: another officer's record") << AddAny << U << "13" << none << ""
                                                   << "B456"
                                                   << "   12"
                                                   << "" << false << Added << false;
    // OFFPERNO and RADIONO are both empty, so the record belongs to nobody. The unknown radio
    // number is asked for, and the add is allowed.
    QTest::newRow("add: nobody's record, after the question") << AddAny << U << "XXXXX"
                                                              << "77"
                                                              << ""
                                                              << ""
                                                              << ""
                                                              << "" << true << "" << true;
    // After a cancel the radio number is empty, yet it still does not match the empty RADIONO,
    // because OFFPERNO names another officer.
    QTest::newRow("add: a cancelled question matches no empty radio number")
        << AddAny << U << "XXXXX" << none << ""
        << "B456"
        << ""
        << "" << false << Added << true;
    // The answer "12" is padded to "   12" before the compare, which then matches the stored
    // value.
    QTest::newRow("add: an answer is confirmed") << AddAny << U << "XXXXX"
                                                 << "12"
                                                 << ""
                                                 << "B456"
                                                 << "   12"
                                                 << "" << true << "" << true;

    // In the table form with true, the assignment comes from PERNO and the badge is compared
    // trimmed, so "12  " matches "12".
    QTest::newRow("add table: badge compared trimmed") << AddTable << U << "12" << none << "B456"
                                                       << ""
                                                       << ""
                                                       << "12  " << true << "" << false;
    // PERNO names another officer and the badge "99" differs, so the add is refused.
    QTest::newRow("add table: assignment read from PERNO") << AddTable << U << "12" << none << "B456"
                                                           << ""
                                                           << ""
                                                           << "99" << false << Added << false;
    // PERNO is empty, so the record is treated as nobody's and allowed, even though OFFPERNO names
    // B456 and the badge differs.
    QTest::newRow("add table: OFFPERNO alone is no assignment") << AddTable << U << "12" << none << ""
                                                                << "B456"
                                                                << ""
                                                                << "99" << true << "" << false;

    // This form is given the radio field by name, so RADIONO is compared padded as in the add
    // rows.
    QTest::newRow("view: radio field matches") << ViewAny << U << "12" << none << ""
                                               << "B456"
                                               << "   12"
                                               << "" << true << "" << false;
    QTest::newRow("view: another officer's record") << ViewAny << U << "12" << none << ""
                                                    << "B456"
                                                    << "   13"
                                                    << "" << false << Viewed << false;
    QTest::newRow("view: the assigned officer") << ViewAny << U << "12" << none << ""
                                                << "A123"
                                                << ""
                                                << "" << true << "" << false;
    // When the table has OFFBADGE, the view-table form compares it trimmed and ignores RADIONO, so
    // a badge of "12" allows the view though RADIONO is "   13".
    QTest::newRow("view table: OFFBADGE, trimmed") << ViewTable << U << "12" << none << ""
                                                   << "B456"
                                                   << "   13"
                                                   << "12" << true << "" << false;
    QTest::newRow("view table: OFFBADGE differs") << ViewTable << U << "12" << none << ""
                                                  << "B456"
                                                  << "   12"
                                                  << "13" << false << Viewed << false;
    // DUIREC has no OFFBADGE, so RADIONO is used instead and compared trimmed: the stored "12"
    // matches.
    QTest::newRow("view table without OFFBADGE: RADIONO, trimmed") << ViewTable << "DUIREC"
                                                                   << "12" << none << ""
                                                                   << "B456"
                                                                   << "12"
                                                                   << "" << true << "" << false;
    QTest::newRow("view table without OFFBADGE: RADIONO differs") << ViewTable << "DUIREC"
                                                                  << "12" << none << ""
                                                                  << "B456"
                                                                  << "13"
                                                                  << "" << false << Viewed << false;

    QTest::newRow("edit: radio number matches") << EditAny << U << "12" << none << "B456"
                                                << "B456"
                                                << "   12"
                                                << "" << true << "" << false;
    // PERNO names another officer and the radio number differs, so the edit is refused with no
    // message.
    QTest::newRow("edit: assigned in PERNO, refused silently") << EditAny << U << "12" << none << "B456"
                                                               << ""
                                                               << "   13"
                                                               << "" << false << "" << false;
    // With PERNO empty, the edit is allowed even though OFFPERNO names B456 and the radio number
    // differs.
    QTest::newRow("edit: PERNO empty") << EditAny << U << "12" << none << ""
                                       << "B456"
                                       << "   13"
                                       << "" << true << "" << false;
    // The badge " 12" is trimmed before it is compared with "12".
    QTest::newRow("edit table: badge trimmed") << EditTable << U << "12" << none << ""
                                               << "B456"
                                               << ""
                                               << " 12" << true << "" << false;
    QTest::newRow("edit table: refused silently") << EditTable << U << "12" << none << ""
                                                  << "B456"
                                                  << ""
                                                  << "13" << false << "" << false;
    QTest::newRow("edit query: refused silently") << EditQuery << U << "12" << none << ""
                                                  << "B456"
                                                  << ""
                                                  << "13" << false << "" << false;
    // OFFPERNO is the user, so the query form allows the edit although the badge differs.
    QTest::newRow("edit query: the assigned officer") << EditQuery << U << "12" << none << ""
                                                      << "A123"
                                                      << ""
                                                      << "13" << true << "" << false;
}

void TestRecordPermissions::checks() {
    QFETCH(TCheckForm, form);
    QFETCH(QString, table);
    QFETCH(QString, radioArg);
    QFETCH(QString, answer);
    QFETCH(QString, perNo);
    QFETCH(QString, offPerNo);
    QFETCH(QString, radioNo);
    QFETCH(QString, offBadge);
    QFETCH(bool, allowed);
    QFETCH(QString, message);
    QFETCH(bool, asked);

    // The table and the query are opened on the same single record, so each form sees the same
    // data.
    PutRecord(table, perNo, offPerNo, radioNo, offBadge);
    TVhMSTable t;
    t.setObjectName(QStringLiteral("tblRec"));
    t.SetConnection(db.get());
    t.SetTableName(table);
    TVhMSQuery q;
    q.setObjectName(QStringLiteral("qryRec"));
    q.SetConnection(db.get());
    q.SetSQLText(QStringLiteral("SELECT * FROM ") + table);
    t.Open();
    q.Open();
    QCOMPARE(t.RecordCount(), 1);
    // Blanks at the start of a value are data: the radio numbers are stored padded.
    QCOMPARE(t.FieldByName(QStringLiteral("RADIONO")).AsString(), radioNo);

    // The first argument is the row's radio value and the user's personnel number is always A123.
    TReadUtcIni r({dir->path(), QStringLiteral("Field Interview"), {radioArg, QStringLiteral("A123")}});
    // An answer is scripted only for rows that expect the question. A null answer scripts a
    // cancel.
    if (asked)
        prompts->AnswerInput(!answer.isNull(), answer);
    const QString field = QStringLiteral("OFFPERNO");
    bool result = false;
    switch (form) {
    case AddAny:
        result = r.CanAddRecord(q, field);
        break;
    case AddTable:
        result = r.CanAddRecord(t, true, field);
        break;
    case ViewAny:
        result = r.CanViewRecord(q, field, QStringLiteral("RADIONO"));
        break;
    case ViewTable:
        // Only the view-table form passes false here. The missingField rows pass true for it.
        result = r.CanViewRecord(t, false, field);
        break;
    case EditAny:
        result = r.CanEditRecord(q, field);
        break;
    case EditTable:
        result = r.CanEditRecord(t, true, field);
        break;
    case EditQuery:
        result = r.CanEditRecord(q, true, field);
        break;
    }
    QCOMPARE(result, allowed);

    QStringList messages;
    int inputs = 0;
    // Every record that is not a question must be an information box.
    for (const auto& rec : prompts->Records()) {
        if (rec.kind == TScriptedPrompts::Kind::Input)
            ++inputs;
        else {
            messages << rec.text;
            QCOMPARE(rec.type, TMsgDlgType::mtInformation);
        }
    }
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(inputs, asked ? 1 : 0);
    // No scripted answer may be left over, so a question was asked exactly when the row expects
    // one.
    QCOMPARE(prompts->Unanswered(), 0);
}

void TestRecordPermissions::missingField_data() {
    QTest::addColumn<TCheckForm>("form");
    QTest::addColumn<QString>("message");
    // %1 is the data set's object name for the generic and query forms, and the table name for the
    // table forms.
    const QString text =
        QStringLiteral("Varnholt fmReadUtcINI DB Error : Field 'NOSUCH' does not exist in %1.");
    QTest::newRow("any data set names the component") << AddAny << text.arg(QStringLiteral("qryRec"));
    // The table form names the table, UTCREC, and not the component's object name, tblRec.
    QTest::newRow("a table names its table") << AddTable << text.arg(QStringLiteral("UTCREC"));
    QTest::newRow("view") << ViewAny << text.arg(QStringLiteral("qryRec"));
    QTest::newRow("view table") << ViewTable << text.arg(QStringLiteral("UTCREC"));
    QTest::newRow("edit") << EditAny << text.arg(QStringLiteral("qryRec"));
    QTest::newRow("edit table") << EditTable << text.arg(QStringLiteral("UTCREC"));
    QTest::newRow("edit query") << EditQuery << text.arg(QStringLiteral("qryRec"));
}

// A known radio number (12) and the user A123 mean no question is asked before the field look-up
// fails.
void TestRecordPermissions::missingField() {
    QFETCH(TCheckForm, form);
    QFETCH(QString, message);
    // The record is put in with empty values, so only the missing field can cause a refusal.
    PutRecord(QStringLiteral("UTCREC"), QString(), QString(), QString(), QString());
    TVhMSTable t;
    t.setObjectName(QStringLiteral("tblRec"));
    t.SetConnection(db.get());
    t.SetTableName(QStringLiteral("UTCREC"));
    TVhMSQuery q;
    q.setObjectName(QStringLiteral("qryRec"));
    q.SetConnection(db.get());
    q.SetSQLText(QStringLiteral("SELECT * FROM UTCREC"));
    t.Open();
    q.Open();
    TReadUtcIni r(
        {dir->path(), QStringLiteral("Field Interview"), {QStringLiteral("12"), QStringLiteral("A123")}});
    const QString field = QStringLiteral("NOSUCH");
    // The result starts true, so the refusal must come from the check itself.
    bool result = true;
    switch (form) {
    case AddAny:
        result = r.CanAddRecord(q, field);
        break;
    case AddTable:
        result = r.CanAddRecord(t, true, field);
        break;
    case ViewAny:
        result = r.CanViewRecord(q, field, QStringLiteral("RADIONO"));
        break;
    case ViewTable:
        result = r.CanViewRecord(t, true, field);
        break;
    case EditAny:
        result = r.CanEditRecord(q, field);
        break;
    case EditTable:
        result = r.CanEditRecord(t, true, field);
        break;
    case EditQuery:
        result = r.CanEditRecord(q, true, field);
        break;
    }
    QVERIFY(!result);
    // A missing field gives exactly one warning, with no question and no refusal message.
    QCOMPARE(prompts->Records().size(), 1);
    QCOMPARE(prompts->Records()[0].text, message);
    QCOMPARE(prompts->Records()[0].type, TMsgDlgType::mtWarning);
}

QTEST_GUILESS_MAIN(TestRecordPermissions)
#include "tst_recordpermissions.moc"
