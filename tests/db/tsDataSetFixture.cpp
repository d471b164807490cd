/*
 * Sets up the data-set tests' databases. SetUpDatabases creates FI, with the program's schema plus
 * the PERSON, CHOICES and NOKEY tables, and CFG, with one CfgChoices row. ResetRows refills the
 * three FI tables with the same rows. Query hands out unopened queries on the data sets'
 * connection. Every setup write goes through the raw session, and db is only given FI's connection
 * string here. TearDownDatabases drops both connections before the TTestDatabases object.
 */
#include "tsDataSetFixture.h"

#include "core/utDateFormat.h"
#include "db/VhSchema.h"

void TDataSetFixture::SetUpDatabases() {
    SetShortDateFormat(QStringLiteral("M/d/yyyy"));
    // The CFG session below is closed as soon as its table is filled, so only FI keeps a raw
    // session.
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
    // ACTIVE is SMALLINT on PostgreSQL and BOOLEAN elsewhere; the rows bind a C++ bool to it
    // either way.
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

// Released in reverse order of creation, so both connections are gone before dbs is.
void TDataSetFixture::TearDownDatabases() {
    db.reset();
    raw.reset();
    dbs.reset();
}

void TDataSetFixture::ResetRows() {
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
    // Null QVariants that still carry a type, so a missing age, text or date is bound as a typed
    // NULL.
    const QVariant nullInt(QMetaType::fromType<int>());
    const QVariant nullText(QMetaType::fromType<QString>());
    const QVariant nullDate(QMetaType::fromType<QDateTime>());
    row("K1", "Adams", "Springfield", 30, true, QDateTime(QDate(1980, 1, 2), QTime(0, 0)), "note one", 1);
    row("K2", "Baker", "O'Brien Town", 45, false, QDateTime(QDate(1975, 6, 7), QTime(0, 0)), nullText, 2);
    // K3 has the lower-case name and NULL AGE, BORN and STATUS; K2 and K4 leave NOTE NULL, and
    // K2's city holds a quote.
    row("K3", "carter", "Springfield", nullInt, true, nullDate, "note three", nullInt);
    row("K4", "Dunn", "Shelbyville", 22, false, QDateTime(QDate(2001, 12, 31), QTime(13, 45, 0)), nullText,
        1);
    raw->Exec(QStringLiteral("INSERT INTO CHOICES (CHOICEID, DESCR, UNIQUEKEY) VALUES (1, 'Witness', 'C1')"));
    raw->Exec(QStringLiteral("INSERT INTO CHOICES (CHOICEID, DESCR, UNIQUEKEY) VALUES (2, 'Suspect', 'C2')"));
    raw->Exec(QStringLiteral("INSERT INTO NOKEY (CODE, DESCR) VALUES ('A', 'Alpha')"));
}

// The query comes back unopened and uses db, so the caller must release it before
// TearDownDatabases resets db.
std::unique_ptr<TVhMSQuery> TDataSetFixture::Query(const QString& sql, const QString& name) {
    auto q = std::make_unique<TVhMSQuery>();
    q->setObjectName(name);
    q->SetConnection(db.get());
    q->SetSQLText(sql);
    return q;
}

// --- states and events ------------------------------------------------------
