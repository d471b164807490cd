// The program connection registry (ConnectLib) on the test back end.

#include "config/tsSecretCorpus.h"
#include "core/utErrors.h"
#include "db/VhBackend.h"
#include "db/VhConfigInfo.h"
#include "db/VhSQLDatabase.h"
#include "support/tsBackend.h"

#include <QElapsedTimer>
#include <QtTest>
#include <functional>
#include <limits>

namespace {

// The paths every configuration file written by WriteConfig carries under [Paths]; look-ups return
// them when a registry row has UseInitial set.
const QString kFileHelp = QStringLiteral("/file/help/");
const QString kFileLog = QStringLiteral("/file/log/");
// Prefix of most registry strings; the Integrated Security item lets
// overlayAppliesToRegistryStrings show the overlay removing an item.
const QString kSspi = QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=");

// One ConnectLib row. The text columns are QVariant so an invalid value inserts NULL, kept apart
// from an empty string; useInitial is an int because values other than 0 and 1 are tried.
struct TRegistryRow {
    QString programId;
    QVariant connString;
    QVariant helpFile;
    QVariant logFile;
    int useInitial;
};

// Reaches the protected look-up, as a derived component would.
class TOpenConfigInfo : public TVhConfigInfo {
public:
    using TVhConfigInfo::LookupProgramValue;
    using TVhConfigInfo::TVhConfigInfo;
};

} // namespace

// FDbs holds CFG, the registry database with ConnectLib, and FI, a database without it; FDir holds
// one folder per configuration file; FProgram is the program whose file points at CFG.
class TestVhConfigInfo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void lookups_data();
    void lookups();
    void overlayAppliesToRegistryStrings();
    void emptyInputsDoNotTouchTheServer();
    void changedRowTakesEffectAtTheNextLookup();
    void programListIsSorted();
    void registryErrorsPropagate();
    void lookupTakesOnlyColumnNames_data();
    void lookupTakesOnlyColumnNames();
    void registryValueLength_data();
    void registryValueLength();
    void heldRegistryEndsWithinTheBound();
    void lockWaitComesFromTheConfiguration_data();
    void lockWaitComesFromTheConfiguration();
    void registrySecretsNeverShow();
    void configurationSecretsNeverShow();

private:
    // Writes the configuration file beside a program in the temporary folder
    // and returns the program path.  `extra`: more lines of [DataProvider].
    QString WriteConfig(const QString& connStr, const QString& folder = QStringLiteral("bin"),
                        const QByteArray& extra = QByteArray());
    void InsertRow(const TRegistryRow& row);
    // The registry's connection string with one item of it (the one that
    // chooses the database) replaced by `value`.
    QString WithDatabaseItem(const QString& value) const;
    QString DatabaseItemName() const;

    std::unique_ptr<TTestDatabases> FDbs;
    std::unique_ptr<QTemporaryDir> FDir;
    QString FProgram;
};

// Builds the registry once for the whole run; rows added by single tests (MOBILE, LONG, SHAPE) are
// removed by those tests, so programListIsSorted sees only the eight rows below.
void TestVhConfigInfo::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    FDbs = std::make_unique<TTestDatabases>(QStringList{QStringLiteral("CFG"), QStringLiteral("FI")});
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // Cleared for the whole run and again before each test by init; cleanupTestCase restores the
    // defaults.
    TVarnholtIni::SetConfigFolders({});

    auto conn = FDbs->Connect(QStringLiteral("CFG"));
    // ConnString is wide enough for a value past kVhMaxConnectionStringLength, so
    // registryValueLength can store the over-long row.
    conn->ExecNative(QStringLiteral("CREATE TABLE ConnectLib (ProgramID VARCHAR(30) NOT NULL PRIMARY KEY, "
                                    "ConnString VARCHAR(70000), HelpFile VARCHAR(255), LogFile VARCHAR(255), "
                                    "UseInitial INTEGER NOT NULL DEFAULT 0)"));
    // Closed before InsertRow opens its own connection for each row.
    conn.reset();
    // CFG has UseInitial 1 and junk values, which would show if its own columns were used; TWO has
    // UseInitial 2 and NULL columns; MNI has NULL folders, EMPTY empty strings; O is a prefix of
    // O'BRIEN.
    const QList<TRegistryRow> rows = {
        {QStringLiteral("FI"), kSspi + QStringLiteral("FI"), QStringLiteral("/reg/fi/help/"),
         QStringLiteral("/reg/fi/log/"), 0},
        {QStringLiteral("CFG"), QStringLiteral("Provider=Junk"), QStringLiteral("/reg/junk/"),
         QStringLiteral("/reg/junk/log/"), 1},
        {QStringLiteral("TWO"), QVariant(), QVariant(), QVariant(), 2},
        {QStringLiteral("MNI"), kSspi + QStringLiteral("MNI"), QVariant(), QVariant(), 0},
        {QStringLiteral("EMPTY"), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), 0},
        {QStringLiteral("O'BRIEN"), kSspi + QStringLiteral("OB"), QStringLiteral("/reg/ob/help/"),
         QStringLiteral("/reg/ob/log/"), 0},
        {QStringLiteral("O"), kSspi + QStringLiteral("O"), QStringLiteral("/reg/o/help/"),
         QStringLiteral("/reg/o/log/"), 0},
        {QStringLiteral("CAD"), kSspi + QStringLiteral("CAD"), QStringLiteral("/reg/cad/help/"),
         QStringLiteral("/reg/cad/log/"), 0},
    };
    for (const TRegistryRow& r : rows)
        InsertRow(r);
    // The registry reached through this program's file is CFG itself.
    FProgram = WriteConfig(FDbs->ConnectionString(QStringLiteral("CFG")));
}

void TestVhConfigInfo::cleanupTestCase() {
    TVarnholtIni::SetConfigFolders(TVarnholtIni::DefaultConfigFolders());
    FDbs.reset();
}

void TestVhConfigInfo::init() {
    TVarnholtIni::SetConfigFolders({});
}

// Writes <folder>/Varnholt.Cfg/Varnholt.ini and an empty file "fi" in <folder>; the same folder is
// overwritten on the next call, as configurationSecretsNeverShow does once per case.
QString TestVhConfigInfo::WriteConfig(const QString& connStr, const QString& folder,
                                      const QByteArray& extra) {
    const QString base = FDir->path() + QLatin1Char('/') + folder;
    // QVERIFY returns from the function it sits in on failure, so each check sits in a void
    // lambda; WriteConfig itself returns a QString.
    [&] { QVERIFY(QDir().mkpath(base + QStringLiteral("/Varnholt.Cfg"))); }();
    QFile ini(base + QStringLiteral("/Varnholt.Cfg/Varnholt.ini"));
    [&] { QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate)); }();
    // extra lands inside [DataProvider], before [Paths], and must carry its own line break, as
    // lockWaitComesFromTheConfiguration adds.
    ini.write("[DataProvider]\r\nConnStr=" + connStr.toUtf8() + "\r\n" + extra +
              "[Paths]\r\nHelpPath=" + kFileHelp.toUtf8() + "\r\nLogPath=" + kFileLog.toUtf8() + "\r\n");
    ini.close();
    QFile program(base + QStringLiteral("/fi"));
    [&] { QVERIFY(program.open(QIODevice::WriteOnly)); }();
    return program.fileName();
}

// A fresh CFG connection per call, closed when conn goes out of scope.
void TestVhConfigInfo::InsertRow(const TRegistryRow& row) {
    auto conn = FDbs->Connect(QStringLiteral("CFG"));
    conn->Exec(QStringLiteral("INSERT INTO ConnectLib (ProgramID, ConnString, HelpFile, LogFile, UseInitial) "
                              "VALUES (:ProgramID, :ConnString, :HelpFile, :LogFile, :UseInitial)"),
               {{QStringLiteral("ProgramID"), row.programId},
                {QStringLiteral("ConnString"), row.connString},
                {QStringLiteral("HelpFile"), row.helpFile},
                {QStringLiteral("LogFile"), row.logFile},
                {QStringLiteral("UseInitial"), row.useInitial}});
}

// The item that names the database: Data Source on SQLite, Database elsewhere.
QString TestVhConfigInfo::DatabaseItemName() const {
    return FDbs->Backend() == TVhBackend::SQLite ? QStringLiteral("Data Source") : QStringLiteral("Database");
}

// Goes through the same overlay function as the code under test, so only the database item differs
// from CFG's string.
QString TestVhConfigInfo::WithDatabaseItem(const QString& value) const {
    const QString name = DatabaseItemName();
    return TVarnholtIni::ApplyConnectionStringOverlay(FDbs->ConnectionString(QStringLiteral("CFG")),
                                                      name + QLatin1Char('=') + value);
}

// ------------------------------------------------------------------ look-ups

void TestVhConfigInfo::lookups_data() {
    QTest::addColumn<QString>("programId");
    QTest::addColumn<QString>("connString"); // %FILE% is the configuration's connection string
    QTest::addColumn<QString>("helpPath");
    QTest::addColumn<QString>("logPath");

    // Placeholder replaced in lookups by the file's connection string, which is known only once
    // info exists.
    const QString file = QStringLiteral("%FILE%");
    QTest::newRow("own values") << "FI" << kSspi + "FI"
                                << "/reg/fi/help/"
                                << "/reg/fi/log/";
    // UseInitial 1: CFG's own junk values are ignored and the file's string and folders come back.
    QTest::newRow("UseInitial: the file's values") << "CFG" << file << kFileHelp << kFileLog;
    // Any non-zero UseInitial counts; TWO's NULL columns are never read into the result.
    QTest::newRow("UseInitial 2 is true, null columns") << "TWO" << file << kFileHelp << kFileLog;
    // NULL columns give empty strings, the same as EMPTY's stored empty strings.
    QTest::newRow("null help and log folders") << "MNI" << kSspi + "MNI"
                                               << ""
                                               << "";
    QTest::newRow("empty values") << "EMPTY"
                                  << ""
                                  << ""
                                  << "";
    QTest::newRow("quote in the name") << "O'BRIEN" << kSspi + "OB"
                                       << "/reg/ob/help/"
                                       << "/reg/ob/log/";
    // Matched exactly: O does not pick up O'BRIEN's row.
    QTest::newRow("name that is a prefix of another") << "O" << kSspi + "O"
                                                      << "/reg/o/help/"
                                                      << "/reg/o/log/";
    // A program with no row gives empty results, not an error.
    QTest::newRow("no row") << "ARREST"
                            << ""
                            << ""
                            << "";
    // Were the name spliced into the SQL text, this would match every other row; the empty results
    // show it is compared as a value.
    QTest::newRow("quote that would end the literal") << "O' OR ProgramID <> '"
                                                      << ""
                                                      << ""
                                                      << "";
}

void TestVhConfigInfo::lookups() {
    QFETCH(QString, programId);
    QFETCH(QString, connString);
    QFETCH(QString, helpPath);
    QFETCH(QString, logPath);
    TVhConfigInfo info(nullptr, FProgram);
    QCOMPARE(info.Version(), QStringLiteral("2.1"));
    // The expected string is the file's string after the configuration has been read.
    connString.replace(QLatin1String("%FILE%"), info.ConnectionString());
    QCOMPARE(info.GetConnectString(programId), connString);
    QCOMPARE(info.GetHelpPath(programId), helpPath);
    QCOMPARE(info.GetLogPath(programId), logPath);
}

// Example: kSspi + "FI" loses its Integrated Security item to the empty overlay value and gains
// the database, user and password items at its end, giving "Provider=SQLOLEDB.1;Initial
// Catalog=FI" followed by tail.
void TestVhConfigInfo::overlayAppliesToRegistryStrings() {
    // The file names a database that does not exist; only the overlay makes
    // the registry reachable, so every look-up must use the overlaid string.
    const QString bogus = FDbs->Backend() == TVhBackend::SQLite
                              ? FDir->path() + QStringLiteral("/nowhere/CFG.db")
                              : QStringLiteral("no_such_database");
    const QString real =
        TVhConnectionString(FDbs->ConnectionString(QStringLiteral("CFG"))).Value(DatabaseItemName());
    const QString program = WriteConfig(WithDatabaseItem(bogus), QStringLiteral("overlay"));
    TVhConfigInfo info(nullptr, program);
    // Before any overlay the file's bogus database makes the registry unreachable, so any later
    // success rests on the overlay.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, info.GetConnectString(QStringLiteral("FI")));

    // CFG's user when it has one; otherwise any name, "clerk", stands in the overlay and the
    // expected tail alike.
    const QString user =
        TVhConnectionString(FDbs->ConnectionString(QStringLiteral("CFG"))).Value(QStringLiteral("User ID"));
    const QString overlay =
        QStringLiteral("Integrated Security=;%1=%2;User ID=%3;Password=pw")
            .arg(DatabaseItemName(), real, user.isEmpty() ? QStringLiteral("clerk") : user);
    info.SetConnectionStringOverlay(overlay);
    const QString tail = QStringLiteral(";%1=%2;User ID=%3;Password=pw")
                             .arg(DatabaseItemName(), real, user.isEmpty() ? QStringLiteral("clerk") : user);
    QCOMPARE(info.GetConnectString(QStringLiteral("FI")),
             QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=FI") + tail);
    QCOMPARE(info.GetConnectString(QStringLiteral("CAD")),
             QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=CAD") + tail);
    // UseInitial: the file's string with the overlay (laid over a second time
    // without effect).
    QCOMPARE(info.GetConnectString(QStringLiteral("CFG")), info.ConnectionString());
    QVERIFY(info.ConnectionString().contains(QStringLiteral("Password=pw")));
    QVERIFY(!info.ConnectionString().contains(QStringLiteral("Integrated Security")));
    // Help and log folders are not connection strings: no overlay there.
    QCOMPARE(info.GetHelpPath(QStringLiteral("CAD")), QStringLiteral("/reg/cad/help/"));
}

// An empty program name gives empty results before any server work, so the unreachable registry
// raises only for a real name, and its message leaves out the password of the file's string.
void TestVhConfigInfo::emptyInputsDoNotTouchTheServer() {
    // A registry that cannot be reached: any look-up that went to the server
    // would raise.
    const QString unreachable = FDbs->Backend() == TVhBackend::SQLite
                                    ? QStringLiteral("Provider=SQLite;Data Source=") + FDir->path() +
                                          QStringLiteral("/missing/CFG.db;Password=Sekr3t")
                                    : QStringLiteral("Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=x;"
                                                     "User ID=u;Password=Sekr3t");
    TVhConfigInfo info(nullptr, WriteConfig(unreachable, QStringLiteral("unreachable")));
    QCOMPARE(info.GetConnectString(QString()), QString());
    QCOMPARE(info.GetHelpPath(QString()), QString());
    QCOMPARE(info.GetLogPath(QString()), QString());
    try {
        info.GetConnectString(QStringLiteral("FI"));
        QFAIL("An unreachable registry must raise.");
    } catch (const EDatabaseError& e) {
        QVERIFY2(!e.Message().contains(QLatin1String("Sekr3t")), qPrintable(e.Message()));
    }

    // An empty configuration connection string: nothing to look up.
    info.SetOverrideSettings(true);
    info.SetConnectionString(QString());
    QCOMPARE(info.GetConnectString(QStringLiteral("FI")), QString());
    QCOMPARE(info.GetHelpPath(QStringLiteral("FI")), QString());
    QCOMPARE(info.GetLogPath(QStringLiteral("FI")), QString());
}

// Nothing is cached: each look-up reads the row again, so an update, a switch to UseInitial (back
// to the file's folder) and a delete each show at once.
void TestVhConfigInfo::changedRowTakesEffectAtTheNextLookup() {
    TVhConfigInfo info(nullptr, FProgram);
    InsertRow({QStringLiteral("MOBILE"), kSspi + QStringLiteral("MOBILE"), QStringLiteral("/reg/m/"),
               QVariant(), 0});
    QCOMPARE(info.GetHelpPath(QStringLiteral("MOBILE")), QStringLiteral("/reg/m/"));
    {
        auto conn = FDbs->Connect(QStringLiteral("CFG"));
        conn->Exec(QStringLiteral("UPDATE ConnectLib SET HelpFile = :H WHERE ProgramID = :P"),
                   {{QStringLiteral("H"), QStringLiteral("/reg/m2/")},
                    {QStringLiteral("P"), QStringLiteral("MOBILE")}});
    }
    QCOMPARE(info.GetHelpPath(QStringLiteral("MOBILE")), QStringLiteral("/reg/m2/"));
    {
        auto conn = FDbs->Connect(QStringLiteral("CFG"));
        conn->Exec(QStringLiteral("UPDATE ConnectLib SET UseInitial = 1 WHERE ProgramID = :P"),
                   {{QStringLiteral("P"), QStringLiteral("MOBILE")}});
    }
    QCOMPARE(info.GetHelpPath(QStringLiteral("MOBILE")), kFileHelp);
    {
        auto conn = FDbs->Connect(QStringLiteral("CFG"));
        conn->Exec(QStringLiteral("DELETE FROM ConnectLib WHERE ProgramID = :P"),
                   {{QStringLiteral("P"), QStringLiteral("MOBILE")}});
    }
    QCOMPARE(info.GetHelpPath(QStringLiteral("MOBILE")), QString());
}

// The list is replaced, not appended to, and sorted ascending; O comes before O'BRIEN because it
// is a prefix.
void TestVhConfigInfo::programListIsSorted() {
    TVhConfigInfo info(nullptr, FProgram);
    QStringList programs{QStringLiteral("stale entry")};
    info.GetProgramList(programs);
    QCOMPARE(programs, (QStringList{QStringLiteral("CAD"), QStringLiteral("CFG"), QStringLiteral("EMPTY"),
                                    QStringLiteral("FI"), QStringLiteral("MNI"), QStringLiteral("O"),
                                    QStringLiteral("O'BRIEN"), QStringLiteral("TWO")}));
}

// Every look-up against a database without ConnectLib raises, and none of the messages shows the
// overlay's password.
void TestVhConfigInfo::registryErrorsPropagate() {
    // The FI database has no ConnectLib table.
    TVhConfigInfo info(nullptr,
                       WriteConfig(FDbs->ConnectionString(QStringLiteral("FI")), QStringLiteral("notable")));
    info.SetConnectionStringOverlay(QStringLiteral("Password=Sekr3t"));
    // Gives one of three strings so a failed QCOMPARE tells which case happened, and prints the
    // message when the secret is in it.
    const auto check = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const EDatabaseError& e) {
            return e.Message().contains(QLatin1String("Sekr3t"))
                       ? QStringLiteral("secret shown: ") + e.Message()
                       : QStringLiteral("raised");
        }
        return QStringLiteral("nothing raised");
    };
    QCOMPARE(check([&] { info.GetConnectString(QStringLiteral("FI")); }), QStringLiteral("raised"));
    QCOMPARE(check([&] { info.GetHelpPath(QStringLiteral("FI")); }), QStringLiteral("raised"));
    QCOMPARE(check([&] { info.GetLogPath(QStringLiteral("FI")); }), QStringLiteral("raised"));
    QStringList programs{QStringLiteral("kept")};
    QCOMPARE(check([&] { info.GetProgramList(programs); }), QStringLiteral("raised"));
    // A failed GetProgramList leaves the caller's list as it was.
    QCOMPARE(programs, QStringList{QStringLiteral("kept")});
}

// Accepted names are letters, digits and underscores, not starting with a digit; anything else is
// refused.
void TestVhConfigInfo::lookupTakesOnlyColumnNames_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("column") << "HelpFile" << true;
    QTest::newRow("underscore and digit") << "Log_File2" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("leading digit") << "1HelpFile" << false;
    QTest::newRow("statement") << "HelpFile FROM ConnectLib; DELETE FROM ConnectLib; SELECT HelpFile"
                               << false;
    QTest::newRow("expression") << "UPPER(HelpFile)" << false;
    QTest::newRow("quoted") << "[HelpFile]" << false;
}

// Accepted names reach the server: HelpFile finds FI's folder, Log_File2 is not a ConnectLib
// column and fails there with EDatabaseError. Refused names raise an Exception that is not an
// EDatabaseError, that is, before any query is sent.
void TestVhConfigInfo::lookupTakesOnlyColumnNames() {
    QFETCH(QString, column);
    QFETCH(bool, accepted);
    TOpenConfigInfo info(nullptr, FProgram);
    if (accepted) {
        // A column ConnectLib does not have fails on the server; a real one works.
        if (column == QLatin1String("HelpFile"))
            QCOMPARE(info.LookupProgramValue(QStringLiteral("FI"), column, QString()),
                     QStringLiteral("/reg/fi/help/"));
        else
            QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                     info.LookupProgramValue(QStringLiteral("FI"), column, QString()));
        return;
    }
    QVERIFY_THROWS_EXCEPTION(Exception, info.LookupProgramValue(QStringLiteral("FI"), column, QString()));
    try {
        info.LookupProgramValue(QStringLiteral("FI"), column, QString());
    } catch (const EDatabaseError&) {
        QFAIL("The column name reached the server.");
    } catch (const Exception&) {
    }
    // A refused name leaves info usable for the next look-up.
    QCOMPARE(info.GetConnectString(QStringLiteral("FI")), kSspi + QStringLiteral("FI"));
}

// The over-long case expects a message that names 65536.
void TestVhConfigInfo::registryValueLength_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("at the limit") << int(kVhMaxConnectionStringLength) << true;
    QTest::newRow("one more") << int(kVhMaxConnectionStringLength) + 1 << false;
}

void TestVhConfigInfo::registryValueLength() {
    QFETCH(int, length);
    QFETCH(bool, accepted);
    const QString head = kSspi + QStringLiteral("LONG;Workstation ID=");
    // Pads the head with 'w' to exactly length characters, so the value sits at the limit or one
    // past it.
    const QString value = head + QString(length - head.size(), QLatin1Char('w'));
    InsertRow({QStringLiteral("LONG"), value, QStringLiteral("/reg/long/"), QVariant(), 0});
    // Deletes the LONG row however the test ends, so later tests and data rows do not see it.
    const auto remove = qScopeGuard([&] {
        FDbs->Connect(QStringLiteral("CFG"))
            ->Exec(QStringLiteral("DELETE FROM ConnectLib WHERE ProgramID = 'LONG'"));
    });
    TVhConfigInfo info(nullptr, FProgram);
    if (accepted) {
        QCOMPARE(info.GetConnectString(QStringLiteral("LONG")), value);
        return;
    }
    try {
        info.GetConnectString(QStringLiteral("LONG"));
        QFAIL("A registry value longer than the limit was taken.");
    } catch (const EDatabaseError& e) {
        QCOMPARE(e.Message(),
                 QStringLiteral("The ConnString value of program 'LONG' in the connection registry "
                                "is longer than 65536 characters."));
    }
    // The row's other values are read as before.
    QCOMPARE(info.GetHelpPath(QStringLiteral("LONG")), QStringLiteral("/reg/long/"));
}

// Both the connection-string look-up and the program list must give up on a held registry within
// the bound and raise a message naming the registry (the SQLite file or the ConnectLib table) and
// where its connection string came from.
void TestVhConfigInfo::heldRegistryEndsWithinTheBound() {
    // A registry another connection holds under a write lock: on SQLite a
    // file of its own in rollback mode (under a write-ahead log a writer
    // never blocks readers), elsewhere the ConnectLib table.
    const bool sqlite = FDbs->Backend() == TVhBackend::SQLite;
    const QString file = FDir->path() + QStringLiteral("/held/REGISTRY.db");
    QString registry = FDbs->ConnectionString(QStringLiteral("CFG"));
    if (sqlite) {
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        registry = QStringLiteral("Provider=SQLite;Data Source=") + file;
        auto made = TVhConnection::Open(registry, -1, true, {}, TVhSqliteJournal::AsStored);
        made->ExecNative(QStringLiteral("CREATE TABLE ConnectLib (ProgramID VARCHAR(30), ConnString "
                                        "VARCHAR(1000), HelpFile VARCHAR(255), LogFile VARCHAR(255), "
                                        "UseInitial INTEGER)"));
        made->ExecNative(
            QStringLiteral("INSERT INTO ConnectLib VALUES ('FI', 'Provider=SQLOLEDB.1', '', '', 0)"));
    }
    const QString program = WriteConfig(registry, QStringLiteral("held"));
    const QString ini = FDir->path() + QStringLiteral("/held/Varnholt.Cfg/Varnholt.ini");
    TVhConfigInfo info(nullptr, program);
    // Read once before the lock is taken, so the failures below come from the lock and not from
    // the registry itself.
    QVERIFY(!info.GetConnectString(QStringLiteral("FI")).isEmpty());

    auto holder = TVhConnection::Open(registry, -1, false, {}, TVhSqliteJournal::AsStored);
    if (sqlite) {
        holder->ExecNative(QStringLiteral("BEGIN EXCLUSIVE"));
    } else {
        holder->ExecNative(QStringLiteral("BEGIN"));
        holder->ExecNative(QStringLiteral("LOCK TABLE ConnectLib IN ACCESS EXCLUSIVE MODE"));
    }
    const QString expected =
        (sqlite ? QStringLiteral("The connection registry ") + file
                : QStringLiteral("The connection registry (table ConnectLib)")) +
        QStringLiteral(" is held by another program: it could not be read within 5 seconds.\n"
                       "Connection string: ") +
        ini + QStringLiteral(" (DataProvider.ConnStr)");
    const std::function<void()> lookups[] = {
        [&] { info.GetConnectString(QStringLiteral("FI")); },
        [&] {
            QStringList programs;
            info.GetProgramList(programs);
        },
    };
    for (const auto& lookup : lookups) {
        QElapsedTimer timer;
        timer.start();
        try {
            lookup();
            QFAIL("A held registry was read.");
        } catch (const EDatabaseError& e) {
            QCOMPARE(e.Message(), expected);
        }
        // It waited for the lock, up to the bound and no longer.
        QVERIFY2(timer.elapsed() >= kVhRegistryLockTimeoutMs - 500,
                 qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(timer.elapsed() < kVhRegistryLockTimeoutMs + 10000,
                 qPrintable(QString::number(timer.elapsed())));
    }
    // Once the lock is released, the same info reads the registry again.
    holder->ExecNative(QStringLiteral("ROLLBACK"));
    QVERIFY(!info.GetConnectString(QStringLiteral("FI")).isEmpty());
}

// A DefaultLockTimeout of -1 leaves the file's LockTimeout in charge; any other value, here 700,
// wins over the file's 2500.
void TestVhConfigInfo::lockWaitComesFromTheConfiguration_data() {
    QTest::addColumn<QByteArray>("setting"); // the [DataProvider] LockTimeout line, or empty
    QTest::addColumn<int>("option");         // the connection's DefaultLockTimeout
    QTest::addColumn<int>("expected");       // the session's lock wait; -1 indefinitely
    QTest::newRow("no setting: bounded") << QByteArray() << -1 << kVhDefaultLockTimeoutMs;
    QTest::newRow("setting") << QByteArray("LockTimeout=2500") << -1 << 2500;
    QTest::newRow("the setting asks to wait indefinitely") << QByteArray("LockTimeout=-1") << -1 << -1;
    QTest::newRow("the connection's own value counts") << QByteArray("LockTimeout=2500") << 700 << 700;
}

// The effective wait is known before Open and must match what the opened session reports.
void TestVhConfigInfo::lockWaitComesFromTheConfiguration() {
    QFETCH(QByteArray, setting);
    QFETCH(int, option);
    QFETCH(int, expected);
    // CFG: UseInitial, the configuration file's own (reachable) string.
    const QString program =
        WriteConfig(FDbs->ConnectionString(QStringLiteral("CFG")), QStringLiteral("wait"), setting + "\r\n");
    TVhConfigInfo info(nullptr, program);
    TVhSQLDatabase db;
    db.SetVhConfigInfo(&info);
    db.SetProgramName(QStringLiteral("CFG"));
    db.Options().DefaultLockTimeout = option;
    QCOMPARE(db.EffectiveLockTimeout(), expected);
    db.Open();
    if (FDbs->Backend() == TVhBackend::SQLite) {
        // SQLite has no "indefinitely": -1 becomes the largest int as busy_timeout.
        QCOMPARE(db.Connection().ExecScalar(QStringLiteral("PRAGMA busy_timeout")).toLongLong(),
                 expected < 0 ? qint64(std::numeric_limits<int>::max()) : qint64(expected));
    } else {
        // In milliseconds (the server shows 10000 as "10s"); 0 waits indefinitely.
        const QVariant ms = db.Connection().ExecScalar(QStringLiteral(
            "SELECT CAST(EXTRACT(EPOCH FROM CAST(current_setting('lock_timeout') AS INTERVAL)) "
            "* 1000 AS BIGINT)"));
        // For PostgreSQL's lock_timeout, 0 means wait indefinitely, so -1 is expected as 0.
        QCOMPARE(ms.toLongLong(), expected < 0 ? qint64(0) : qint64(expected));
    }
}

void TestVhConfigInfo::registrySecretsNeverShow() {
    // Every shape of password item in a registry row: the connection that
    // takes it either opens or fails with a message that names the program,
    // never the secret.
    TVhConfigInfo info(nullptr, FProgram);
    // Starts with a NULL ConnString, set anew for each case of the corpus below.
    InsertRow({QStringLiteral("SHAPE"), QString(), QVariant(), QVariant(), 0});
    const auto remove = qScopeGuard([&] {
        FDbs->Connect(QStringLiteral("CFG"))
            ->Exec(QStringLiteral("DELETE FROM ConnectLib WHERE ProgramID = 'SHAPE'"));
    });
    int failed = 0;
    for (const TSecretCase& c : SecretConnectionStrings(FDbs->ConnectionString(QStringLiteral("FI")))) {
        FDbs->Connect(QStringLiteral("CFG"))
            ->Exec(QStringLiteral("UPDATE ConnectLib SET ConnString = :C WHERE ProgramID = 'SHAPE'"),
                   {{QStringLiteral("C"), c.text}});
        // The registry's value, re-joined by the (empty) overlay.
        QCOMPARE(info.GetConnectString(QStringLiteral("SHAPE")),
                 TVarnholtIni::ApplyConnectionStringOverlay(c.text, QString()));
        TVhSQLDatabase db;
        db.SetVhConfigInfo(&info);
        db.SetProgramName(QStringLiteral("SHAPE"));
        try {
            db.Open();
            QVERIFY2(!db.Connection().Description().contains(kSecretMarker, Qt::CaseInsensitive),
                     qPrintable(c.name));
        } catch (const EDatabaseError& e) {
            ++failed;
            QVERIFY2(!e.Message().contains(kSecretMarker, Qt::CaseInsensitive),
                     qPrintable(c.name + QStringLiteral(": ") + e.Message()));
            QVERIFY2(e.Message().endsWith(
                         QStringLiteral("\nConnection string: program 'SHAPE' of the connection registry")),
                     qPrintable(c.name + QStringLiteral(": ") + e.Message()));
        }
    }
    // At least one case must fail, so the error branch with its checks runs at all.
    QVERIFY(failed > 0);
}

void TestVhConfigInfo::configurationSecretsNeverShow() {
    // Every shape of password item in the configuration file's string: the
    // registry look-ups either work or fail with a message that names the
    // file and key, never the secret.
    int failed = 0;
    for (const TSecretCase& c : SecretConnectionStrings(FDbs->ConnectionString(QStringLiteral("CFG")))) {
        // One folder rewritten for every case, with a new info reading each file afresh.
        const QString program = WriteConfig(c.text, QStringLiteral("corpus"));
        const QString ini = FDir->path() + QStringLiteral("/corpus/Varnholt.Cfg/Varnholt.ini");
        TVhConfigInfo info(nullptr, program);
        try {
            QStringList programs;
            info.GetProgramList(programs);
            QVERIFY(programs.contains(QStringLiteral("FI")));
        } catch (const EDatabaseError& e) {
            ++failed;
            QVERIFY2(!e.Message().contains(kSecretMarker, Qt::CaseInsensitive),
                     qPrintable(c.name + QStringLiteral(": ") + e.Message()));
            QVERIFY2(e.Message().endsWith(QStringLiteral("\nConnection string: ") + ini +
                                          QStringLiteral(" (DataProvider.ConnStr)")),
                     qPrintable(c.name + QStringLiteral(": ") + e.Message()));
        }
    }
    // As above, some cases must fail so the message checks are actually made.
    QVERIFY(failed > 0);
}

QTEST_GUILESS_MAIN(TestVhConfigInfo)
#include "tst_vhconfiginfo.moc"
