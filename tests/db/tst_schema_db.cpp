// The schema on a real back end: creating every suite database, storing and
// reading every column type, creating again, and upgrading older databases.
#include "core/utErrors.h"
#include "db/VhSchema.h"
#include "support/tsBackend.h"

#include <QtTest>

namespace {

// Every test reaches the one schema instance through this helper, while the migration tests build
// their own TVhSchema values with test-only tables and versions.
const TVhSchema& S() {
    return TVhSchema::Instance();
}

// Dates come back as dates (PostgreSQL) or as 'yyyy-MM-dd HH:mm:ss' text (SQLite).
QDateTime AsDateTime(const QVariant& v) {
    // Text is parsed with this exact format only; text in any other shape gives an invalid
    // QDateTime, which then fails the comparison instead of throwing.
    if (v.typeId() == QMetaType::QString)
        return QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toDateTime();
}

// Gives a null value that still carries the QString type, unlike a default-constructed QVariant,
// which has no type at all; InsertReport binds it for SQL NULL text.
QVariant NullText() {
    return QVariant(QMetaType::fromType<QString>());
}

// Sets only name, type and width; every other field keeps the TVhColumnDef default, and the width
// stays 0 for types that take none.
TVhColumnDef Column(const char* name, TVhColumnType type, int size = 0) {
    TVhColumnDef c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    c.size = size;
    return c;
}

// A small schema of its own for the upgrade mechanism, in the FI database.
TVhTableDef MigTest(bool withNote) {
    // The two versions of MIGTEST differ only by the NOTE column and its index, which is exactly
    // what the version-2 step in migrationStepsRunInOrder adds.
    TVhTableDef t{QStringLiteral("FI"), QStringLiteral("MIGTEST"), {}, {}};
    t.columns << Column("ID", TVhColumnType::Integer) << Column("NAME", TVhColumnType::String, 10);
    if (withNote) {
        TVhColumnDef note = Column("NOTE", TVhColumnType::String, 40);
        // The default is SQL text with its own quotes; after NOTE is added,
        // migrationStepsRunInOrder expects the row written at version 1 to read back as none.
        note.defaultValue = QStringLiteral("'none'");
        t.columns << note;
        t.indexes << TVhIndexDef{QStringLiteral("IX_MIGTEST_NOTE"), {QStringLiteral("NOTE")}, false};
    }
    return t;
}

// A table that exists only from version 3 on; the version-3 step in migrationStepsRunInOrder
// creates it by name.
TVhTableDef MigTest2() {
    return {QStringLiteral("FI"), QStringLiteral("MIGTEST2"), {Column("X", TVhColumnType::Integer)}, {}};
}

} // namespace

// QtTest runs these slots in the order declared, and later ones rely on earlier ones:
// failedMigrationChangesNothing and newerDatabaseIsRefused expect migDbs' FI at version 3, as left
// by migrationStepsRunInOrder, and the tests on fi share the FI rows inserted before them.
class TestSchemaDb : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyDatabaseHasItsTables();
    void fiRowWithEveryColumnType();
    void programStatementsFindTheColumns();
    void uniqueIndexes();
    void createOrUpgradeIsIdempotent();
    void databaseWithoutVersionIsCompleted();
    void migrationStepsRunInOrder();
    void failedMigrationChangesNothing();
    void freshDatabaseSkipsMigrations();
    void newerDatabaseIsRefused();

private:
    void InsertReport(const QString& fiNo, const QString& uniqueKey);
    // One test database per schema database name, created and upgraded once in initTestCase and
    // then shared by every test; fi is a connection into its FI database.
    std::unique_ptr<TTestDatabases> dbs;
    std::unique_ptr<TVhConnection> fi;
    // Kept apart from dbs so that the MIGTEST tables and their version numbers never touch the FI
    // database that the real schema built.
    std::unique_ptr<TTestDatabases> migDbs; // for the test-only schemas
};

void TestSchemaDb::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    dbs = std::make_unique<TTestDatabases>(S().Databases());
    // Each database is brought to the current version before any test runs;
    // everyDatabaseHasItsTables checks the result, and createOrUpgradeIsIdempotent repeats the
    // same call.
    for (const QString& db : S().Databases()) {
        auto c = dbs->Connect(db);
        S().CreateOrUpgrade(*c, db);
    }
    fi = dbs->Connect(QStringLiteral("FI"));
    // Stays empty until migrationStepsRunInOrder first upgrades it to version 1.
    migDbs = std::make_unique<TTestDatabases>(QStringList{QStringLiteral("FI")});
}

void TestSchemaDb::cleanupTestCase() {
    // The connection is dropped first, before the databases it belongs to are destroyed.
    fi.reset();
    dbs.reset();
    migDbs.reset();
}

void TestSchemaDb::everyDatabaseHasItsTables() {
    for (const QString& db : S().Databases()) {
        auto c = dbs->Connect(db);
        // After initTestCase the stored version must equal the schema's own version number.
        QCOMPARE(S().DatabaseVersion(*c, db), S().Version());
        // Used only to look, through its existence checks; no upgrade step is called on it.
        TVhSchemaUpgrade look(S(), *c, db);
        QVERIFY(look.TableExists(QStringLiteral("SchemaVersion")));
        for (const TVhTableDef* t : S().Tables(db)) {
            QVERIFY2(look.TableExists(t->name), qPrintable(db + QLatin1Char('.') + t->name));
            for (const TVhColumnDef& col : t->columns)
                QVERIFY2(look.ColumnExists(t->name, col.name),
                         qPrintable(t->name + QLatin1Char('.') + col.name));
            for (const TVhIndexDef& i : t->indexes)
                QVERIFY2(look.IndexExists(i.name), qPrintable(i.name));
        }
        // Negative probes, so that existence checks which answer true for any name would fail
        // here.
        QVERIFY(!look.TableExists(QStringLiteral("NO_SUCH_TABLE")));
        QVERIFY(!look.IndexExists(QStringLiteral("NO_SUCH_INDEX")));
        QVERIFY(!look.ColumnExists(QStringLiteral("FI"), QStringLiteral("NO_SUCH_COLUMN")));
    }
    // The tables live in their own database, not in every one.
    auto cfg = dbs->Connect(QStringLiteral("CFG"));
    TVhSchemaUpgrade look(S(), *cfg, QStringLiteral("CFG"));
    QVERIFY(look.TableExists(QStringLiteral("ConnectLib")));
    QVERIFY(!look.TableExists(QStringLiteral("FI_PER")));
}

// Inserts an FI row with only the number and key set. A null QString, unlike an empty one, is
// bound as a typed NULL through NullText; uniqueIndexes needs this to show that NULLs do not
// collide.
void TestSchemaDb::InsertReport(const QString& fiNo, const QString& uniqueKey) {
    fi->Exec(QStringLiteral("INSERT INTO FI (FINO, UNIQUEKEY) VALUES (:FINo, :Key)"),
             {{QStringLiteral("FINo"), fiNo.isNull() ? NullText() : QVariant(fiNo)},
              {QStringLiteral("Key"), uniqueKey.isNull() ? NullText() : QVariant(uniqueKey)}});
}

void TestSchemaDb::fiRowWithEveryColumnType() {
    // February 29 of a leap year, so the date must survive storage exactly as written.
    const QDate date(2024, 2, 29);
    // One second before midnight: any shift of hours while the value is stored would change the
    // day as well, and the comparison below would catch it.
    const QDateTime edited(QDate(2024, 3, 1), QTime(23, 59, 58));
    // The statement uses SQL Server-style brackets around reserved names such as DATE, TIME and
    // ZONE; the test passes only if the connection runs this text as written on the back end in
    // use.
    fi->Exec(QStringLiteral(
                 "INSERT INTO FI (FINO, [DATE], [TIME], REASON, INTER, INTEL, SWARRANT, CRIMESTOP, HOUSENU, "
                 "STREET, [ZONE], REPTAKERDE, MNINOLINK, UNIQUEKEY) VALUES (:FINo, :D, :T, :R, :Inter, "
                 ":Intel, :SW, :CS, :HNo, :Street, :Zone, :Edited, :NoLink, :Key)"),
             {{QStringLiteral("FINo"), QStringLiteral("DPD24FIR000042")},
              {QStringLiteral("D"), date},
              {QStringLiteral("T"), QStringLiteral("23:05")},
              {QStringLiteral("R"), QStringLiteral("007")},
              {QStringLiteral("Inter"), true},
              {QStringLiteral("Intel"), false},
              {QStringLiteral("SW"), false},
              {QStringLiteral("CS"), true},
              {QStringLiteral("HNo"), QStringLiteral("   412")},
              {QStringLiteral("Street"), QStringLiteral("O'HARE ST")},
              {QStringLiteral("Zone"), QStringLiteral("  12")},
              {QStringLiteral("Edited"), edited},
              {QStringLiteral("NoLink"), true},
              {QStringLiteral("Key"), QStringLiteral("0123456789abcdefghij{|")}});

    QSqlQuery q =
        fi->Exec(QStringLiteral("SELECT [DATE], [TIME], INTER, INTEL, CRIMESTOP, TRANSMITTED, XMITTED_ON, "
                                "REPTAKERDE, HOUSENU, STREET, [ZONE], MNINOLINK, UNIQUEKEY FROM FI "
                                "WHERE FINO = :FINo"),
                 {{QStringLiteral("FINo"), QStringLiteral("DPD24FIR000042")}});
    QVERIFY(q.next());
    // The date column reads back as midnight of that day, whether the back end returns a date
    // value or text for AsDateTime to parse.
    QCOMPARE(AsDateTime(q.value(0)), QDateTime(date, QTime(0, 0)));
    QCOMPARE(q.value(1).toString(), QStringLiteral("23:05"));
    // Booleans bound as true and false come back as 1 and 0.
    QCOMPARE(q.value(2).toInt(), 1);
    QCOMPARE(q.value(3).toInt(), 0);
    QCOMPARE(q.value(4).toInt(), 1);
    QVERIFY(!q.value(5).isNull()); // TRANSMITTED defaults to false
    QCOMPARE(q.value(5).toInt(), 0);
    // XMITTED_ON was not set and has no default, so it stays NULL.
    QVERIFY(q.value(6).isNull());
    QCOMPARE(AsDateTime(q.value(7)), edited);
    // Leading blanks are stored as they are, not trimmed.
    QCOMPARE(q.value(8).toString(), QStringLiteral("   412"));
    // An apostrophe inside a bound value needs no escaping.
    QCOMPARE(q.value(9).toString(), QStringLiteral("O'HARE ST"));
    QCOMPARE(q.value(10).toString(), QStringLiteral("  12"));
    QCOMPARE(q.value(11).toInt(), 1);
    // The key's braces and bar come back unchanged.
    QCOMPARE(q.value(12).toString(), QStringLiteral("0123456789abcdefghij{|"));
    // Releases the result before the next statement runs on the same connection.
    q.finish();

    // Dates compare as dates; booleans as 0/1; the house number without its blanks.
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI WHERE [DATE] = :D AND INTER = 1 AND "
                                           "TRANSMITTED = 0 AND LTRIM(HOUSENU) = :H"),
                            {{QStringLiteral("D"), date}, {QStringLiteral("H"), QStringLiteral("412")}})
                 .toInt(),
             1);
    // No row is later than the bound date, so the stored value equals that day rather than
    // carrying a time past midnight.
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI WHERE [DATE] > :D"),
                            {{QStringLiteral("D"), date}})
                 .toInt(),
             0);

    // A person: integers, a small integer, a date, reserved names, a default.
    fi->Exec(QStringLiteral(
                 "INSERT INTO FI_PER (FINO, KELDID, LNAME, DOB, WEIGHT, Ethnicity, STATUS, [BEGIN], [END], "
                 "UNIQUEKEY) VALUES (:FINo, :Id, :L, :Dob, :W, :E, :S, :B, :En, :Key)"),
             {{QStringLiteral("FINo"), QStringLiteral("DPD24FIR000042")},
              {QStringLiteral("Id"), QStringLiteral("NOLINK000001")},
              {QStringLiteral("L"), QStringLiteral("Müller-Ñandú")},
              {QStringLiteral("Dob"), QDate(1990, 12, 31)},
              {QStringLiteral("W"), 32000},
              {QStringLiteral("E"), 2147483000},
              {QStringLiteral("S"), 7},
              {QStringLiteral("B"), QStringLiteral("2023")},
              {QStringLiteral("En"), QStringLiteral("2024")},
              {QStringLiteral("Key"), QStringLiteral("P000000000000000000001")}});
    // The table is named in three parts, FI.dbo.FI_PER, with an alias; this form must run on the
    // back end in use.
    q = fi->Exec(QStringLiteral("SELECT p.[BEGIN], p.[END], p.LNAME, p.DOB, p.WEIGHT, p.Ethnicity, p.STATUS, "
                                "p.HISPANIC FROM FI.dbo.FI_PER AS p WHERE FINO = :FINO"),
                 {{QStringLiteral("FINO"), QStringLiteral("DPD24FIR000042")}});
    QVERIFY(q.next());
    // BEGIN and END are bound as text and are compared as strings.
    QCOMPARE(q.value(0).toString(), QStringLiteral("2023"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("2024"));
    // Letters outside ASCII come back unchanged.
    QCOMPARE(q.value(2).toString(), QStringLiteral("Müller-Ñandú"));
    QCOMPARE(AsDateTime(q.value(3)).date(), QDate(1990, 12, 31));
    // 32000 fits a 16-bit small integer, and 2147483000 is just below the 32-bit maximum of
    // 2147483647, so neither column may be narrower than that.
    QCOMPARE(q.value(4).toInt(), 32000);
    QCOMPARE(q.value(5).toInt(), 2147483000);
    QCOMPARE(q.value(6).toInt(), 7);
    QVERIFY(!q.value(7).isNull()); // HISPANIC defaults to false
    QCOMPARE(q.value(7).toInt(), 0);
    q.finish();

    // Long text.
    QString comment;
    // Each line is 31 fixed characters plus the digits of i, e.g. 32 for i = 0 and 35 for i =
    // 1999; the 2000 lines total 68890 characters, with both quote kinds, an en dash and an
    // umlaut.
    for (int i = 0; i < 2000; ++i)
        comment += QStringLiteral("Zeile %1: \"quoted\", 'single' – ü\n").arg(i);
    fi->Exec(QStringLiteral("INSERT INTO FI_COM (FINO, COMMENTS, UNIQUEKEY) VALUES (:F, :C, :K)"),
             {{QStringLiteral("F"), QStringLiteral("DPD24FIR000042")},
              {QStringLiteral("C"), comment},
              {QStringLiteral("K"), QStringLiteral("C000000000000000000001")}});
    // The long text must read back whole, with nothing cut off.
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT COMMENTS FROM FI_COM WHERE FINO = :F"),
                            {{QStringLiteral("F"), QStringLiteral("DPD24FIR000042")}})
                 .toString(),
             comment);

    // A log row: one moment in three date-time columns, the event as a number.
    const QDateTime moment(QDate(2024, 3, 2), QTime(8, 15, 30));
    // :M is bound once and used three times, so the same moment goes into a date, a time and a
    // stamp column.
    fi->Exec(QStringLiteral(
                 "INSERT INTO FI_LOG (KEY1, EVENT_DATE, EVENT_TIME, EVENT_STAMP, EVENT, EVENT_TABLE, NOTE2, "
                 "UNIQUEKEY) VALUES (:K1, :M, :M, :M, :E, :T, :N, :K)"),
             {{QStringLiteral("K1"), QStringLiteral("DPD24FIR000042")},
              {QStringLiteral("M"), moment},
              {QStringLiteral("E"), 255},
              {QStringLiteral("T"), QStringLiteral("FI")},
              {QStringLiteral("N"), QStringLiteral("\"a\",\"b\"\r\"c\"")},
              {QStringLiteral("K"), QStringLiteral("L000000000000000000001")}});
    q = fi->Exec(QStringLiteral(
                     "SELECT EVENT_DATE, EVENT_TIME, EVENT_STAMP, EVENT, NOTE2 FROM FI_LOG WHERE KEY1 = :K"),
                 {{QStringLiteral("K"), QStringLiteral("DPD24FIR000042")}});
    QVERIFY(q.next());
    // All three columns read back as the full moment, date and time together.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(AsDateTime(q.value(i)), moment);
    // The event is stored as a number; 255 must come back exactly.
    QCOMPARE(q.value(3).toInt(), 255);
    // Double quotes, commas and a carriage return in NOTE2 come back unchanged.
    QCOMPARE(q.value(4).toString(), QStringLiteral("\"a\",\"b\"\r\"c\""));
}

// The program's own statements, as written, run on the created tables.
void TestSchemaDb::programStatementsFindTheColumns() {
    // Makes sure at least one numbered row exists before the program's SELECT is run.
    InsertReport(QStringLiteral("DPD24FIR000077"), QStringLiteral("K000000000000000000077"));
    // The column names are written in mixed case and in double quotes (MNINoLink, "DATE", and
    // "Date" in ORDER BY); they must still match the schema's names.
    QSqlQuery q = fi->Exec(QStringLiteral(
        "SELECT MNINoLink, FINO, \"DATE\", \"TIME\", OFFNAME, OFFPERNO, HOUSENU, QUAD, STREET, HOUSESU, "
        "ZONE, DISTGRID, REPTAKER, REPTAKERD, REPTAKERT, REPTAKERDE, REPTAKERTE, INTER, INTEL, SWARRANT, "
        "TRANSMITTED, CADNO, REASON, UNIQUEKEY FROM FI WHERE FINO IS NOT NULL ORDER BY FINO,\"Date\""));
    QStringList numbers;
    while (q.next())
        numbers << q.value(1).toString();
    QVERIFY(numbers.contains(QStringLiteral("DPD24FIR000077")));
    // TOP 1 and the (readuncommitted) hint are SQL Server syntax; the statement must run and
    // return the number on the back end in use.
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT TOP 1 FINO FROM FI (readuncommitted) WHERE FINO = :FINo"),
                            {{QStringLiteral("FINo"), QStringLiteral("DPD24FIR000077")}})
                 .toString(),
             QStringLiteral("DPD24FIR000077"));
    // TOP 0 returns no rows; this line only checks that FI_LOG can be queried with that syntax.
    fi->Exec(QStringLiteral("SELECT TOP 0 * FROM FI_LOG"));
    auto cfg = dbs->Connect(QStringLiteral("CFG"));
    cfg->Exec(
        QStringLiteral("INSERT INTO ConnectLib (ProgramID, ConnString, UseInitial) VALUES (:P, :C, :U)"),
        {{QStringLiteral("P"), QStringLiteral("FI")},
         {QStringLiteral("C"), QStringLiteral("Provider=SQLite;Data Source=/x/FI.db")},
         {QStringLiteral("U"), false}});
    q = cfg->Exec(QStringLiteral(
                      "SELECT ConnString, UseInitial FROM ConnectLib (readuncommitted) WHERE ProgramID = :P"),
                  {{QStringLiteral("P"), QStringLiteral("FI")}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Provider=SQLite;Data Source=/x/FI.db"));
    // UseInitial, bound as false, reads back as 0.
    QCOMPARE(q.value(1).toInt(), 0);
    // The mobile configuration's columns as the main window names them.
    auto mobile = dbs->Connect(QStringLiteral("MOBILE"));
    // Only success is checked: if any of these columns were missing, Exec would throw
    // EDatabaseError and fail the test.
    mobile->Exec(
        QStringLiteral("SELECT username, agencyname, agencyabbrev, area, sub1, sub2, sub3, callno, UNIQUEKEY "
                       "FROM CFGMobile"));
}

void TestSchemaDb::uniqueIndexes() {
    // FINO and UNIQUEKEY each have a unique index; each of the next two inserts repeats just one
    // of this row's two values.
    InsertReport(QStringLiteral("DPD24FIR000100"), QStringLiteral("U000000000000000000100"));
    // A second report with the same number, or a second row with the same key.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, InsertReport(QStringLiteral("DPD24FIR000100"),
                                                          QStringLiteral("U000000000000000000101")));
    // A different number with the same key: the UNIQUEKEY index alone refuses it.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, InsertReport(QStringLiteral("DPD24FIR000102"),
                                                          QStringLiteral("U000000000000000000100")));
    // Rows without a number or key do not collide.
    InsertReport(QString(), QString());
    // Two rows with both columns NULL are both accepted, so on the back end in use the unique
    // indexes let NULLs repeat.
    InsertReport(QString(), QString());
    // No other test inserts a row with both values NULL, so the count is exactly these two.
    QCOMPARE(
        fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO IS NULL AND UNIQUEKEY IS NULL"))
            .toInt(),
        2);
    auto cfg = dbs->Connect(QStringLiteral("CFG"));
    // ProgramID is unique in ConnectLib, so a second MNI row is refused.
    cfg->Exec(QStringLiteral("INSERT INTO ConnectLib (ProgramID) VALUES (:P)"),
              {{QStringLiteral("P"), QStringLiteral("MNI")}});
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             cfg->Exec(QStringLiteral("INSERT INTO ConnectLib (ProgramID) VALUES (:P)"),
                                       {{QStringLiteral("P"), QStringLiteral("MNI")}}));
    // A row without ProgramID is refused too, so, unlike FINO, ProgramID cannot be NULL.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             cfg->Exec(QStringLiteral("INSERT INTO ConnectLib (ConnString) VALUES ('x')")));
}

void TestSchemaDb::createOrUpgradeIsIdempotent() {
    InsertReport(QStringLiteral("DPD24FIR000200"), QStringLiteral("I000000000000000000200"));
    // Row count before the repeated upgrades; it must not change.
    const int before = fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI")).toInt();
    // Two more rounds after initTestCase's, so a second and a third call on an up-to-date database
    // are both checked.
    for (int i = 0; i < 2; ++i) {
        for (const QString& db : S().Databases()) {
            auto c = dbs->Connect(db);
            S().CreateOrUpgrade(*c, db);
            QCOMPARE(S().DatabaseVersion(*c, db), S().Version());
            // SchemaVersion keeps a single row; a repeated call must not add another.
            QCOMPARE(c->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM SchemaVersion")).toInt(), 1);
        }
    }
    QCOMPARE(fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI")).toInt(), before);
    // An unknown database name throws rather than being treated as an empty schema.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, S().CreateOrUpgrade(*fi, QStringLiteral("NOSUCHDB")));
}

// A database made before versions were kept (or by the suite itself): it
// keeps its rows and gets what it lacks.
void TestSchemaDb::databaseWithoutVersionIsCompleted() {
    // An FI database of its own, so the suite's shared FI database is not touched.
    TTestDatabases old({QStringLiteral("FI")});
    auto c = old.Connect(QStringLiteral("FI"));
    // Created directly with ExecNative: only two of FI's columns, and no SchemaVersion table.
    c->ExecNative(QStringLiteral("CREATE TABLE FI (FINO VARCHAR(15), STREET VARCHAR(30))"));
    c->Exec(QStringLiteral("INSERT INTO FI (FINO, STREET) VALUES (:F, :S)"),
            {{QStringLiteral("F"), QStringLiteral("OLD1")}, {QStringLiteral("S"), QStringLiteral("ELM ST")}});
    // With no SchemaVersion table the version reads as 0.
    QCOMPARE(S().DatabaseVersion(*c, QStringLiteral("FI")), 0);

    // The existing FI table keeps its row, and the missing columns, tables and indexes are added
    // to it.
    S().CreateOrUpgrade(*c, QStringLiteral("FI"));
    QCOMPARE(S().DatabaseVersion(*c, QStringLiteral("FI")), S().Version());
    TVhSchemaUpgrade look(S(), *c, QStringLiteral("FI"));
    for (const TVhTableDef* t : S().Tables(QStringLiteral("FI"))) {
        QVERIFY2(look.TableExists(t->name), qPrintable(t->name));
        for (const TVhColumnDef& col : t->columns)
            QVERIFY2(look.ColumnExists(t->name, col.name), qPrintable(t->name + QLatin1Char('.') + col.name));
        for (const TVhIndexDef& i : t->indexes)
            QVERIFY2(look.IndexExists(i.name), qPrintable(i.name));
    }
    QSqlQuery q = c->Exec(QStringLiteral("SELECT FINO, STREET, TRANSMITTED, [DATE] FROM FI"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("OLD1"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("ELM ST"));
    QCOMPARE(q.value(2).toInt(), 0); // the added column's default
    // DATE has no default, so the added column is NULL in the old row.
    QVERIFY(q.value(3).isNull());
    // The old row is the only one; the upgrade added none.
    QVERIFY(!q.next());
    q.finish();
    // The indexes were made too.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, c->Exec(QStringLiteral("INSERT INTO FI (FINO) VALUES (:F)"),
                                                     {{QStringLiteral("F"), QStringLiteral("OLD1")}}));
    // And nothing more happens the next time.
    S().CreateOrUpgrade(*c, QStringLiteral("FI"));
    // Still 1: the refused insert left nothing behind, and the second call changed no rows.
    QCOMPARE(c->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI")).toInt(), 1);
}

void TestSchemaDb::migrationStepsRunInOrder() {
    // migDbs' FI database is empty at this point; this test leaves it at version 3 for the two
    // tests that follow.
    auto c = migDbs->Connect(QStringLiteral("FI"));
    // Version 1 with no steps: on an empty database the listed tables are simply created.
    const TVhSchema v1(1, {MigTest(false)}, {});
    v1.CreateOrUpgrade(*c, QStringLiteral("FI"));
    QCOMPARE(v1.DatabaseVersion(*c, QStringLiteral("FI")), 1);
    c->Exec(QStringLiteral("INSERT INTO MIGTEST (ID, NAME) VALUES (1, :N)"),
            {{QStringLiteral("N"), QStringLiteral("one")}});

    QStringList ran;
    // The steps are listed 3 before 2, yet ran must come out as 2, 3, so steps run by their
    // version number, not by their place in the list.
    const QList<TVhMigration> steps = {
        {3, QStringLiteral("MIGTEST2"),
         [&](TVhSchemaUpgrade& u) {
             ran << QStringLiteral("3");
             u.CreateTable(QStringLiteral("MIGTEST2"));
         }},
        {2, QStringLiteral("MIGTEST.NOTE"),
         [&](TVhSchemaUpgrade& u) {
             ran << QStringLiteral("2");
             // Inside step 2, NOTE does not exist yet, so the step runs against the version-1
             // table.
             QVERIFY(!u.ColumnExists(QStringLiteral("MIGTEST"), QStringLiteral("NOTE")));
             u.AddColumn(QStringLiteral("MIGTEST"), QStringLiteral("NOTE"));
             u.CreateIndex(QStringLiteral("MIGTEST"), QStringLiteral("IX_MIGTEST_NOTE"));
         }},
    };
    // The target definitions: the names passed to CreateTable, AddColumn and CreateIndex in the
    // steps refer to these tables, so MigTest(true) must hold NOTE and its index.
    const TVhSchema v3(3, {MigTest(true), MigTest2()}, steps);
    v3.CreateOrUpgrade(*c, QStringLiteral("FI"));
    QCOMPARE(ran, (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    QCOMPARE(v3.DatabaseVersion(*c, QStringLiteral("FI")), 3);
    // The row written at version 1 gets NOTE's default when the column is added.
    QCOMPARE(c->ExecScalar(QStringLiteral("SELECT NOTE FROM MIGTEST WHERE ID = 1")).toString(),
             QStringLiteral("none"));
    QCOMPARE(c->ExecScalar(QStringLiteral("SELECT NAME FROM MIGTEST WHERE ID = 1")).toString(),
             QStringLiteral("one"));
    // MIGTEST2, created by step 3, accepts rows.
    c->Exec(QStringLiteral("INSERT INTO MIGTEST2 (X) VALUES (5)"));
    // Up to date: no step runs again.
    v3.CreateOrUpgrade(*c, QStringLiteral("FI"));
    // Still two entries: at version 3 neither step runs again.
    QCOMPARE(ran.size(), 2);
}

void TestSchemaDb::failedMigrationChangesNothing() {
    auto c = migDbs->Connect(QStringLiteral("FI"));
    // The shared schema only reads the version row here; that row was written by the version-3
    // upgrade.
    const int before = S().DatabaseVersion(*c, QStringLiteral("FI"));
    QCOMPARE(before, 3); // left by migrationStepsRunInOrder
    TVhTableDef t3{
        QStringLiteral("FI"), QStringLiteral("MIGTEST3"), {Column("Y", TVhColumnType::Integer)}, {}};
    // The step creates a table and then runs invalid SQL; the checks below require the creation to
    // be undone along with the rest.
    const QList<TVhMigration> steps = {{4, QStringLiteral("broken"), [](TVhSchemaUpgrade& u) {
                                            u.CreateTable(QStringLiteral("MIGTEST3"));
                                            u.ExecNative(QStringLiteral("THIS IS NOT SQL"));
                                        }}};
    const TVhSchema v4(4, {MigTest(true), MigTest2(), t3}, steps);
    try {
        v4.CreateOrUpgrade(*c, QStringLiteral("FI"));
        QFAIL("the broken step did not raise");
    } catch (const EDatabaseError& e) {
        // The error message must name both the version left and the version sought.
        QVERIFY2(e.Message().contains(QLatin1String("version 3 to version 4")), qPrintable(e.Message()));
    }
    QCOMPARE(v4.DatabaseVersion(*c, QStringLiteral("FI")), 3);
    // MIGTEST3 is absent, so the step's CreateTable did not outlast the failure.
    QVERIFY(!TVhSchemaUpgrade(v4, *c, QStringLiteral("FI")).TableExists(QStringLiteral("MIGTEST3")));

    // A version without a step that leads to it.
    const TVhSchema v5(5, {MigTest(true), MigTest2()}, {});
    // There is no step for version 4 or 5, so the upgrade throws and the version stays 3.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, v5.CreateOrUpgrade(*c, QStringLiteral("FI")));
    QCOMPARE(v5.DatabaseVersion(*c, QStringLiteral("FI")), 3);
    // The connection is still usable.
    QCOMPARE(c->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM MIGTEST")).toInt(), 1);
}

void TestSchemaDb::freshDatabaseSkipsMigrations() {
    // A new empty database, separate from migDbs.
    TTestDatabases fresh({QStringLiteral("FI")});
    auto c = fresh.Connect(QStringLiteral("FI"));
    bool ran = false;
    // A step for version 2 exists, but an empty database is built straight from the version-2
    // table definitions.
    const TVhSchema v2(2, {MigTest(true)}, {{2, QStringLiteral("NOTE"), [&](TVhSchemaUpgrade& u) {
                                                 ran = true;
                                                 u.AddColumn(QStringLiteral("MIGTEST"),
                                                             QStringLiteral("NOTE"));
                                             }}});
    v2.CreateOrUpgrade(*c, QStringLiteral("FI"));
    // The step never ran, yet NOTE exists, because it came from the table definition.
    QVERIFY(!ran);
    QCOMPARE(v2.DatabaseVersion(*c, QStringLiteral("FI")), 2);
    QVERIFY(TVhSchemaUpgrade(v2, *c, QStringLiteral("FI"))
                .ColumnExists(QStringLiteral("MIGTEST"), QStringLiteral("NOTE")));
}

void TestSchemaDb::newerDatabaseIsRefused() {
    auto c = migDbs->Connect(QStringLiteral("FI"));
    // A version-1 program meeting the database that migrationStepsRunInOrder left at version 3.
    const TVhSchema v1(1, {MigTest(false)}, {});
    try {
        v1.CreateOrUpgrade(*c, QStringLiteral("FI"));
        QFAIL("an older program changed a newer database");
    } catch (const EDatabaseError& e) {
        // The message names the database's newer version.
        QVERIFY2(e.Message().contains(QLatin1String("version 3")), qPrintable(e.Message()));
    }
    // The version row is left at 3.
    QCOMPARE(v1.DatabaseVersion(*c, QStringLiteral("FI")), 3);
}

// Supplies main() for this test class without a GUI application object.
QTEST_GUILESS_MAIN(TestSchemaDb)
#include "tst_schema_db.moc"
