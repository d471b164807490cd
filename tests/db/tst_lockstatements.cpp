// Record locks without a server: the SQL Server lock table's name and
// statements, the lock names and advisory keys of the other back ends, the
// holder values and the lock message.
#include "core/utClock.h"
#include "core/utDateFormat.h"
#include "db/VhRecordLockProviders.h"

#include <QtTest>
#include <pwd.h>
#include <unistd.h>

namespace {
// The identifier inside "[tempdb].[dbo].[...]" as the server reads it: ']]'
// stands for one ']', and the first single ']' ends the name.  Returns the
// name and what follows its closing bracket.
QPair<QString, QString> ReadBracketedName(const QString& lockTable) {
    // Only a name inside the exact tempdb and dbo prefix is read, so a lock table placed anywhere
    // else fails the comparisons below.
    const QString prefix = QStringLiteral("[tempdb].[dbo].[");
    // The empty pair makes the name check fail, because the expected name always starts with
    // "##LOCK-".
    if (!lockTable.startsWith(prefix))
        return {};
    QString name;
    for (int i = prefix.size(); i < lockTable.size(); ++i) {
        const QChar c = lockTable[i];
        if (c == QLatin1Char(']')) {
            // A doubled bracket stands for one ']' in the name, and both characters are consumed.
            // For example, "K]]1]" reads as "K]1" and then closes.
            if (i + 1 < lockTable.size() && lockTable[i + 1] == QLatin1Char(']')) {
                name += c;
                ++i;
                continue;
            }
            // The first single ']' closes the identifier. The text after it must be empty, or the
            // name has leaked into the statement.
            return {name, lockTable.mid(i + 1)};
        }
        name += c;
    }
    // This marker is not empty, so an unclosed name fails the test's check that nothing follows
    // the name.
    return {name, QStringLiteral("<unterminated>")};
}
} // namespace

// Checks the lock table names, SQL statements, holder values, advisory keys and messages as pure
// functions, with no server. A fixed clock and the program's short date format make the times and
// messages exact.
class TestLockStatements : public QObject {
    Q_OBJECT
private slots:
    // "M/d/yyyy" is the format that lockMessages expects ("7/4/2024"). That test switches to
    // another format and then puts this one back.
    void initTestCase() { SetShortDateFormat(QStringLiteral("M/d/yyyy")); }

    void sqlServerLockTableName_data();
    void sqlServerLockTableName();
    void sqlServerStatements_data();
    void sqlServerStatements();
    void sqlServerInsertValuesAreCutAndTyped();

    void recordLockName_data();
    void recordLockName();
    void postgresLockKey_data();
    void postgresLockKey();

    void holderOfANewLock();
    void lockMessages();
    void processIdentity();
};

// --- SQL Server -------------------------------------------------------------------

void TestLockStatements::sqlServerLockTableName_data() {
    // Each row gives the database, table and key that the lock table name is built from, and the
    // exact name expected.
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("FI report") << "FI"
                               << "FI"
                               << "018qLdYQlDxm4ZHMU9gytl"
                               << "[tempdb].[dbo].[##LOCK-FI.FI.018qLdYQlDxm4ZHMU9gytl]";
    // Characters such as '{' and '|' need no quoting inside brackets and pass through unchanged.
    QTest::newRow("values as they are") << "Mni"
                                        << "MniPerson"
                                        << "k{|0"
                                        << "[tempdb].[dbo].[##LOCK-Mni.MniPerson.k{|0]";
    // The name keeps all 25 characters of the key, while the holder row's UniqueKey column is cut
    // to 22 (see sqlServerInsertValuesAreCutAndTyped).
    QTest::newRow("a key longer than 22 is kept whole")
        << "FI"
        << "FI_PER"
        << "0123456789012345678901234"
        << "[tempdb].[dbo].[##LOCK-FI.FI_PER.0123456789012345678901234]";
    // Only ']' is escaped, by doubling it, so "K]1" becomes "K]]1" before the closing bracket.
    QTest::newRow("] in the key is doubled") << "FI"
                                             << "FI"
                                             << "K]1"
                                             << "[tempdb].[dbo].[##LOCK-FI.FI.K]]1]";
    // Each of the two brackets is doubled to give four, and then the closing bracket follows,
    // which makes five in a row.
    QTest::newRow("]] in the key") << "FI"
                                   << "FI"
                                   << "]]"
                                   << "[tempdb].[dbo].[##LOCK-FI.FI.]]]]]";
    // The escaping applies to the database and table parts as well as the key.
    QTest::newRow("] in every part") << "F]"
                                     << "T]"
                                     << "K]"
                                     << "[tempdb].[dbo].[##LOCK-F]].T]].K]]]";
    // Quotes and '[' have no meaning inside a bracketed identifier, so they are left as they are.
    QTest::newRow("quotes and [ stay") << "FI"
                                       << "FI"
                                       << "K'[\"1"
                                       << "[tempdb].[dbo].[##LOCK-FI.FI.K'[\"1]";
    // The doubled ']' keeps the semicolon and the rest inside the identifier, and
    // ReadBracketedName confirms that nothing follows the name.
    QTest::newRow("statement text in the key") << "FI"
                                               << "FI"
                                               << "x]; DROP TABLE FI; --"
                                               << "[tempdb].[dbo].[##LOCK-FI.FI.x]]; DROP TABLE FI; --]";
    // An empty key still yields a closed name that ends in "FI.FI.".
    QTest::newRow("empty key") << "FI"
                               << "FI"
                               << ""
                               << "[tempdb].[dbo].[##LOCK-FI.FI.]";
}

// Checks both the exact text and the round trip: the name the server would read back must equal
// the plain join of the parts.
void TestLockStatements::sqlServerLockTableName() {
    QFETCH(QString, database);
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const QString name = VhSqlServerLockTableName(database, table, key);
    QCOMPARE(name, expected);
    // The server reads back exactly the intended name, and nothing follows it.
    const auto [read, rest] = ReadBracketedName(name);
    QCOMPARE(read, QStringLiteral("##LOCK-") + database + "." + table + "." + key);
    QCOMPARE(rest, QString());
}

void TestLockStatements::sqlServerStatements_data() {
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");
    // Every statement below is built from this one name, so the rows differ only in the statement
    // builder.
    const QString n =
        VhSqlServerLockTableName(QStringLiteral("FI"), QStringLiteral("FI"), QStringLiteral("K1"));
    // The column widths 30, 100, 22, 30, 30 and 30 are the limits that VhSqlServerLockInsertValues
    // cuts the holder values to.
    QTest::newRow("create")
        << VhSqlServerLockCreateSql(n)
        << "CREATE TABLE [tempdb].[dbo].[##LOCK-FI.FI.K1](  DatabaseName VARCHAR(30),"
           "  TableName    VARCHAR(100),  UniqueKey    VARCHAR(22),  ComputerName VARCHAR(30),"
           "  UserName     VARCHAR(30),  ProgramName  VARCHAR(30),  TimeLocked   DateTime)";
    // The seven '?' placeholders mean the holder values are bound and never spliced into the text;
    // only the table name is part of the statement.
    QTest::newRow("insert")
        << VhSqlServerLockInsertSql(n)
        << "INSERT INTO [tempdb].[dbo].[##LOCK-FI.FI.K1]  (DatabaseName, TableName, UniqueKey, "
           "ComputerName, UserName, ProgramName, TimeLocked) VALUES   (?, ?, ?, ?, ?, ?, ?)";
    QTest::newRow("select") << VhSqlServerLockSelectSql(n)
                            << "SELECT * FROM [tempdb].[dbo].[##LOCK-FI.FI.K1]";
    QTest::newRow("drop") << VhSqlServerLockDropSql(n) << "DROP TABLE [tempdb].[dbo].[##LOCK-FI.FI.K1]";
    // This key holds both ']' and a single quote. Only the bracket is doubled, because a quote is
    // inert inside brackets.
    const QString h =
        VhSqlServerLockTableName(QStringLiteral("FI"), QStringLiteral("FI"), QStringLiteral("a]'b"));
    QTest::newRow("drop of a hostile name")
        << VhSqlServerLockDropSql(h) << "DROP TABLE [tempdb].[dbo].[##LOCK-FI.FI.a]]'b]";
    QTest::newRow("insert into a hostile name")
        << VhSqlServerLockInsertSql(h)
        << "INSERT INTO [tempdb].[dbo].[##LOCK-FI.FI.a]]'b]  (DatabaseName, TableName, UniqueKey, "
           "ComputerName, UserName, ProgramName, TimeLocked) VALUES   (?, ?, ?, ?, ?, ?, ?)";
}

void TestLockStatements::sqlServerStatements() {
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    QCOMPARE(statement, expected);
}

// l40 is 40 characters long, so each value longer than its column shows the cut. The table name is
// 120 characters and keeps 100, the key keeps 22, and the other names keep 30.
void TestLockStatements::sqlServerInsertValuesAreCutAndTyped() {
    const QString l40 = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD");
    TVhLockHolder h;
    h.DatabaseName = l40;
    h.TableName = l40 + l40 + l40; // 120
    h.UniqueKey = l40;
    h.ComputerName = QStringLiteral("WS'1") + l40;
    h.UserName = QStringLiteral("o'brien");
    h.ProgramName = l40;
    // A leap-day time, used to check that the timestamp is carried over exactly.
    h.TimeLocked = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58));
    const QVariantList v = VhSqlServerLockInsertValues(h);
    QCOMPARE(v.size(), 7);
    QCOMPARE(v[0].toString(), l40.left(30));
    QCOMPARE(v[1].toString(), (l40 + l40 + l40).left(100));
    QCOMPARE(v[2].toString(), l40.left(22));
    // The quote in "WS'1" is kept as is. Only the length changes: 44 characters are cut to 30.
    QCOMPARE(v[3].toString(), (QStringLiteral("WS'1") + l40).left(30));
    QCOMPARE(v[4].toString(), QStringLiteral("o'brien")); // bound: no doubling needed
    QCOMPARE(v[5].toString(), l40.left(30));
    // The time must be bound as a date-time value rather than as formatted text.
    QCOMPARE(v[6].typeId(), int(QMetaType::QDateTime));
    QCOMPARE(v[6].toDateTime(), h.TimeLocked);
}

// --- PostgreSQL and SQLite ----------------------------------------------------------

void TestLockStatements::recordLockName_data() {
    // The database, table and key, and the portable lock name expected for them.
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "FI"
                           << "FI_PER"
                           << "018qLdYQlDxm4ZHMU9gytl"
                           << "FI.FI_PER.018qLdYQlDxm4ZHMU9gytl";
    // The database and table are upper-cased, so their letter case never separates locks, while
    // the key keeps its case.
    QTest::newRow("database and table in upper case, the key as it is") << "fi"
                                                                        << "person"
                                                                        << "k1"
                                                                        << "FI.PERSON.k1";
    // The key is not cut, so keys that differ after 22 characters still get different names.
    QTest::newRow("a long key whole") << "FI"
                                      << "FI"
                                      << "0123456789012345678901234"
                                      << "FI.FI.0123456789012345678901234";
    // This name is not escaped in any way, unlike the SQL Server table name, which doubles ']'.
    QTest::newRow("hostile key as it is") << "FI"
                                          << "FI"
                                          << "x'];--"
                                          << "FI.FI.x'];--";
}

void TestLockStatements::recordLockName() {
    QFETCH(QString, database);
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // The same function gives the name used by PostgreSQL and SQLite.
    QCOMPARE(VhRecordLockName(database, table, key), expected);
}

void TestLockStatements::postgresLockKey_data() {
    QTest::addColumn<QString>("name");
    // The expected signed 64-bit advisory lock key for each name.
    QTest::addColumn<qint64>("key");
    // First eight bytes of the SHA-256 of the UTF-8 text, big-endian, signed.
    QTest::newRow("FI.PERSON.K1") << "FI.PERSON.K1" << Q_INT64_C(-5656573008217368729);
    QTest::newRow("FI report") << "FI.FI.018qLdYQlDxm4ZHMU9gytl" << Q_INT64_C(-367044895543006050);
    // A letter beyond ASCII checks that the text is encoded before hashing.
    QTest::newRow("UTF-8") << "FI.PERSON.K\u00e41" << Q_INT64_C(805572333837127875);
    QTest::newRow("empty") << "" << Q_INT64_C(-2039914840885289964);
}

void TestLockStatements::postgresLockKey() {
    QFETCH(QString, name);
    QFETCH(qint64, key);
    // The key must be stable from run to run, because two processes must compute the same key for
    // one record.
    QCOMPARE(VhPostgresLockKey(name), key);
}

// --- holder and message -------------------------------------------------------------

void TestLockStatements::holderOfANewLock() {
    // The 500 ms part checks that TimeLocked takes the clock's time in full, milliseconds
    // included.
    const QDateTime now(QDate(2023, 12, 31), QTime(23, 59, 59, 500));
    TFixedClock clock(now);
    const QString l40 = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD");
    // The identity is given in the order computer, user, program, followed by the database, the
    // table and the key.
    const TVhLockHolder h =
        TVhLockHolder::Make({l40, QStringLiteral("[user]"), QStringLiteral("FI")}, QStringLiteral("FI"),
                            l40 + l40 + l40, QStringLiteral("0123456789012345678901234"));
    QCOMPARE(h.DatabaseName, QStringLiteral("FI"));
    QCOMPARE(h.TableName, (l40 + l40 + l40).left(100));
    // The 25-character key is cut to 22, matching the VARCHAR(22) UniqueKey column.
    QCOMPARE(h.UniqueKey, QStringLiteral("0123456789012345678901"));
    QCOMPARE(h.ComputerName, l40.left(30));
    // The brackets in the user name are kept; the holder values are data and are not escaped.
    QCOMPARE(h.UserName, QStringLiteral("[user]"));
    QCOMPARE(h.ProgramName, QStringLiteral("FI"));
    QCOMPARE(h.TimeLocked, now);
}

void TestLockStatements::lockMessages() {
    // With no holder, the error carries only the first sentence, and every holder field is empty
    // or invalid.
    const EVhDBLockError shortError = VhLockRefusedError(nullptr);
    QCOMPARE(shortError.Message(), QStringLiteral("The requested lock could not be granted."));
    QVERIFY(shortError.UserName().isEmpty() && shortError.TableName().isEmpty() &&
            !shortError.TimeLocked().isValid());
    // A lock refusal counts as an expected error.
    QVERIFY(shortError.IsExpected());

    TVhLockHolder h;
    h.DatabaseName = QStringLiteral("FI");
    h.TableName = QStringLiteral("FI_PER");
    h.UniqueKey = QStringLiteral("018qLdYQlDxm4ZHMU9gytl");
    h.ComputerName = QStringLiteral("PATROL-7");
    h.UserName = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"); // 36: shown cut to 30
    h.ProgramName = QStringLiteral("FI");
    h.TimeLocked = QDateTime(QDate(2024, 7, 4), QTime(9, 5, 3));
    // The message and the accessors are both built from the holder. The database name and the key
    // appear only in the accessors, not in the text.
    const EVhDBLockError e = VhLockRefusedError(&h);
    // The lines are CRLF-separated, the detail lines are indented five spaces, the hour has no
    // leading zero, and the table name comes last with no line break after it.
    QCOMPARE(e.Message(), QStringLiteral("The requested lock could not be granted.\r\n\r\n"
                                         "The record is already being edited.\r\n"
                                         "     User Name: abcdefghijklmnopqrstuvwxyz0123\r\n"
                                         "     Computer Name: PATROL-7\r\n"
                                         "     Program Name: FI\r\n"
                                         "     Time Locked: 7/4/2024 9:05:03 AM\r\n"
                                         "     Table Name: FI_PER"));
    QCOMPARE(e.DatabaseName(), QStringLiteral("FI"));
    QCOMPARE(e.TableName(), QStringLiteral("FI_PER"));
    QCOMPARE(e.UniqueKey(), QStringLiteral("018qLdYQlDxm4ZHMU9gytl"));
    QCOMPARE(e.ComputerName(), QStringLiteral("PATROL-7"));
    // The accessor returns the user name cut to 30 characters, the same as the message shows.
    QCOMPARE(e.UserName(), QStringLiteral("abcdefghijklmnopqrstuvwxyz0123"));
    QCOMPARE(e.ProgramName(), QStringLiteral("FI"));
    QCOMPARE(e.TimeLocked(), h.TimeLocked);

    // The date follows the program's short date format.
    SetShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    // The surrounding "\r\n" makes sure the whole line is the date in the new format followed by
    // the time.
    QVERIFY(VhLockHeldMessage(h).contains(QStringLiteral("\r\n     Time Locked: 04.07.2024 9:05:03 AM\r\n")));
    // Puts back the format set in initTestCase.
    SetShortDateFormat(QStringLiteral("M/d/yyyy"));
}

// The process identity must come from the operating system's user and host names and from the
// running program's name.
void TestLockStatements::processIdentity() {
    const TVhLockIdentity id = VhProcessLockIdentity();
    const passwd* pw = getpwuid(getuid());
    QVERIFY(pw);
    QCOMPARE(id.UserName, QString::fromLocal8Bit(pw->pw_name));
    // The buffer starts zeroed and gethostname gets one byte less, so the result always ends in a
    // NUL.
    char host[256] = {};
    QCOMPARE(gethostname(host, sizeof host - 1), 0);
    QCOMPARE(id.ComputerName, QString::fromLocal8Bit(host));
    // The program name is the running executable's name; tst_recordlocks relies on the same rule
    // for "tst_lockholder".
    QCOMPARE(id.ProgramName, QStringLiteral("tst_lockstatements"));
}

// Runs the test object under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestLockStatements)
#include "tst_lockstatements.moc"
