// The dialect's rules that only a real database can show: the catalogue
// queries, the width of a text column, what the back end tells of result
// columns and the names under which the driver describes a table.
#include "core/utErrors.h"
#include "db/VhBackend.h"
#include "support/tsBackend.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// Runs the dialect's catalogue and driver rules against real databases, FI and CFG, created for
// the test run.
class TestDialectDb : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void catalogue_data();
    void catalogue();
    void columnWidth_data();
    void columnWidth();
    void columnOrigins();
    void driverTableNames_data();
    void driverTableNames();

private:
    // Owns the test databases; the FI connection stays open for all cases.
    std::unique_ptr<TTestDatabases> dbs;
    std::unique_ptr<TVhConnection> fi;
};

// Creates a varchar, a text and an integer column plus an index in FI, and one table in CFG for
// the cross-database cases; the CFG connection is only needed for this setup.
void TestDialectDb::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    dbs = std::make_unique<TTestDatabases>(QStringList{QStringLiteral("FI"), QStringLiteral("CFG")});
    fi = dbs->Connect(QStringLiteral("FI"));
    fi->ExecNative(QStringLiteral("CREATE TABLE Users (UserName VARCHAR(15), Note TEXT, Age INTEGER)"));
    fi->ExecNative(QStringLiteral("CREATE INDEX IX_Users_Name ON Users (UserName)"));
    auto cfg = dbs->Connect(QStringLiteral("CFG"));
    cfg->ExecNative(QStringLiteral("CREATE TABLE CfgChoices (ChoiceID INTEGER, LongDescr VARCHAR(75))"));
}

// The connection is released before the databases object that created it.
void TestDialectDb::cleanupTestCase() {
    fi.reset();
    dbs.reset();
}

// For index rows the table is left empty, since IndexExistsQuery takes only the database and index
// name. The letter-case rows show that lookups ignore case.
void TestDialectDb::catalogue_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("name"); // column or index
    QTest::addColumn<bool>("exists");
    QTest::newRow("table") << "table"
                           << "FI"
                           << "Users"
                           << "" << true;
    QTest::newRow("table, other letter case") << "table"
                                              << "FI"
                                              << "USERS"
                                              << "" << true;
    QTest::newRow("missing table") << "table"
                                   << "FI"
                                   << "Nobody"
                                   << "" << false;
    QTest::newRow("column") << "column"
                            << "FI"
                            << "Users"
                            << "UserName" << true;
    QTest::newRow("column, other letter case") << "column"
                                               << "FI"
                                               << "users"
                                               << "AGE" << true;
    QTest::newRow("missing column") << "column"
                                    << "FI"
                                    << "Users"
                                    << "Password" << false;
    QTest::newRow("index") << "index"
                           << "FI"
                           << ""
                           << "IX_Users_Name" << true;
    QTest::newRow("index, other letter case") << "index"
                                              << "FI"
                                              << ""
                                              << "ix_users_name" << true;
    QTest::newRow("missing index") << "index"
                                   << "FI"
                                   << ""
                                   << "IX_None" << false;
}

void TestDialectDb::catalogue() {
    QFETCH(QString, kind);
    QFETCH(QString, database);
    QFETCH(QString, table);
    QFETCH(QString, name);
    QFETCH(bool, exists);
    const TVhDialect& d = fi->Dialect();
    // Picks the catalogue query by kind. Any count above zero counts as existing.
    const TVhNativeQuery q = kind == QLatin1String("table")    ? d.TableExistsQuery(database, table)
                             : kind == QLatin1String("column") ? d.ColumnExistsQuery(database, table, name)
                                                               : d.IndexExistsQuery(database, name);
    QCOMPARE(fi->ExecNativeScalar(q).toInt() > 0, exists);
}

// Width is expected only for the VARCHAR(15) column; a text column, an integer column or a missing
// column gives null.
void TestDialectDb::columnWidth_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("width");
    QTest::newRow("varchar") << "UserName" << QVariant(15);
    QTest::newRow("other letter case") << "USERNAME" << QVariant(15);
    QTest::newRow("text has none") << "Note" << QVariant();
    QTest::newRow("integer has none") << "Age" << QVariant();
    QTest::newRow("missing column") << "Password" << QVariant();
}

void TestDialectDb::columnWidth() {
    QFETCH(QString, column);
    QFETCH(QVariant, width);
    const TVhDialect& d = fi->Dialect();
    // Two steps: the dialect's width query fetches a raw catalogue value, and ColumnWidthValue
    // turns it into a width or null.
    const QVariant v =
        d.ColumnWidthValue(fi->ExecNativeScalar(d.ColumnWidthQuery(QStringLiteral("Users"), column)));
    QCOMPARE(v.isNull(), width.isNull());
    if (!width.isNull())
        QCOMPARE(v.toInt(), width.toInt());
}

// Where the back end tells the origin of result columns (SQLite), each column
// names its database, table, column and declared type, and an expression
// names none; elsewhere the dialect says it cannot tell.
void TestDialectDb::columnOrigins() {
    // The join names CFG with three parts, so this also depends on the statement translation
    // reaching the other database.
    QSqlQuery q =
        fi->Exec(QStringLiteral("SELECT u.UserName AS Who, c.LongDescr, u.Age + 1 AS Next "
                                "FROM Users u LEFT JOIN CFG.dbo.CfgChoices c ON c.ChoiceID = u.Age"));
    QList<TVhColumnOrigin> origins;
    const bool told = fi->Dialect().ColumnOrigins(q, fi->DatabaseName(), origins);
    // Whether origins were reported must match what the dialect says about itself; back ends that
    // cannot tell end the test here.
    QCOMPARE(told, fi->Dialect().ReportsColumnOrigins());
    if (!told)
        return;
    QCOMPARE(origins.size(), 3);
    QCOMPARE(origins[0].database, QStringLiteral("FI"));
    QCOMPARE(origins[0].table, QStringLiteral("Users"));
    QCOMPARE(origins[0].column, QStringLiteral("UserName"));
    QCOMPARE(origins[0].declaredType, QStringLiteral("VARCHAR(15)"));
    QCOMPARE(origins[1].database, QStringLiteral("CFG"));
    QCOMPARE(origins[1].table, QStringLiteral("CfgChoices"));
    QCOMPARE(origins[1].column, QStringLiteral("LongDescr"));
    // The computed third column has no table or column origin.
    QVERIFY(origins[2].table.isEmpty());
    QVERIFY(origins[2].column.isEmpty());
}

void TestDialectDb::driverTableNames_data() {
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    // An empty database means the connection's own database.
    QTest::newRow("own database") << ""
                                  << "Users"
                                  << "USERNAME";
    QTest::newRow("own database named") << "FI"
                                        << "USERS"
                                        << "AGE";
    QTest::newRow("other database") << "CFG"
                                    << "CfgChoices"
                                    << "LONGDESCR";
}

// The driver describes the table under the name the dialect gives it.
void TestDialectDb::driverTableNames() {
    QFETCH(QString, database);
    QFETCH(QString, table);
    QFETCH(QString, column);
    // Asks the dialect for the name the driver knows the table by, then reads its columns through
    // the driver's record().
    const QString name = fi->Dialect().DriverTableName(*fi, database, table);
    QVERIFY(!name.isEmpty());
    const QSqlRecord rec = fi->Database().record(name);
    QStringList columns;
    // Field names are upper-cased before the check because drivers can report them in another
    // letter case; on failure the message lists the name and all columns.
    for (int i = 0; i < rec.count(); ++i)
        columns << rec.fieldName(i).toUpper();
    QVERIFY2(columns.contains(column), qPrintable(name + QStringLiteral(": ") + columns.join(u',')));
}

QTEST_GUILESS_MAIN(TestDialectDb)
#include "tst_dialect_db.moc"
