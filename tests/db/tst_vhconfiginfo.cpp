// The program connection registry (ConnectLib) on the test back end.

#include "core/utErrors.h"
#include "db/VhBackend.h"
#include "db/VhConfigInfo.h"
#include "support/tsBackend.h"

#include <QtTest>
#include <functional>

namespace {

const QString kFileHelp = QStringLiteral("/file/help/");
const QString kFileLog = QStringLiteral("/file/log/");
const QString kSspi = QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=");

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

private:
    // Writes the configuration file beside a program in the temporary folder
    // and returns the program path.
    QString WriteConfig(const QString& connStr, const QString& folder = QStringLiteral("bin"));
    void InsertRow(const TRegistryRow& row);
    // The registry's connection string with one item of it (the one that
    // chooses the database) replaced by `value`.
    QString WithDatabaseItem(const QString& value) const;
    QString DatabaseItemName() const;

    std::unique_ptr<TTestDatabases> FDbs;
    std::unique_ptr<QTemporaryDir> FDir;
    QString FProgram;
};

void TestVhConfigInfo::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    FDbs = std::make_unique<TTestDatabases>(QStringList{QStringLiteral("CFG"), QStringLiteral("FI")});
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    TVarnholtIni::SetConfigFolders({});

    auto conn = FDbs->Connect(QStringLiteral("CFG"));
    conn->ExecNative(QStringLiteral("CREATE TABLE ConnectLib (ProgramID VARCHAR(30) NOT NULL PRIMARY KEY, "
                                    "ConnString VARCHAR(500), HelpFile VARCHAR(255), LogFile VARCHAR(255), "
                                    "UseInitial INTEGER NOT NULL DEFAULT 0)"));
    conn.reset();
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
    FProgram = WriteConfig(FDbs->ConnectionString(QStringLiteral("CFG")));
}

void TestVhConfigInfo::cleanupTestCase() {
    TVarnholtIni::SetConfigFolders(TVarnholtIni::DefaultConfigFolders());
    FDbs.reset();
}

void TestVhConfigInfo::init() {
    TVarnholtIni::SetConfigFolders({});
}

QString TestVhConfigInfo::WriteConfig(const QString& connStr, const QString& folder) {
    const QString base = FDir->path() + QLatin1Char('/') + folder;
    [&] { QVERIFY(QDir().mkpath(base + QStringLiteral("/Varnholt.Cfg"))); }();
    QFile ini(base + QStringLiteral("/Varnholt.Cfg/Varnholt.ini"));
    [&] { QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate)); }();
    ini.write("[DataProvider]\r\nConnStr=" + connStr.toUtf8() +
              "\r\n[Paths]\r\nHelpPath=" + kFileHelp.toUtf8() + "\r\nLogPath=" + kFileLog.toUtf8() + "\r\n");
    ini.close();
    QFile program(base + QStringLiteral("/fi"));
    [&] { QVERIFY(program.open(QIODevice::WriteOnly)); }();
    return program.fileName();
}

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

QString TestVhConfigInfo::DatabaseItemName() const {
    return FDbs->Backend() == TVhBackend::SQLite ? QStringLiteral("Data Source") : QStringLiteral("Database");
}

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

    const QString file = QStringLiteral("%FILE%");
    QTest::newRow("own values") << "FI" << kSspi + "FI"
                                << "/reg/fi/help/"
                                << "/reg/fi/log/";
    QTest::newRow("UseInitial: the file's values") << "CFG" << file << kFileHelp << kFileLog;
    QTest::newRow("UseInitial 2 is true, null columns") << "TWO" << file << kFileHelp << kFileLog;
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
    QTest::newRow("name that is a prefix of another") << "O" << kSspi + "O"
                                                      << "/reg/o/help/"
                                                      << "/reg/o/log/";
    QTest::newRow("no row") << "ARREST"
                            << ""
                            << ""
                            << "";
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
    connString.replace(QLatin1String("%FILE%"), info.ConnectionString());
    QCOMPARE(info.GetConnectString(programId), connString);
    QCOMPARE(info.GetHelpPath(programId), helpPath);
    QCOMPARE(info.GetLogPath(programId), logPath);
}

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
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, info.GetConnectString(QStringLiteral("FI")));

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

void TestVhConfigInfo::programListIsSorted() {
    TVhConfigInfo info(nullptr, FProgram);
    QStringList programs{QStringLiteral("stale entry")};
    info.GetProgramList(programs);
    QCOMPARE(programs, (QStringList{QStringLiteral("CAD"), QStringLiteral("CFG"), QStringLiteral("EMPTY"),
                                    QStringLiteral("FI"), QStringLiteral("MNI"), QStringLiteral("O"),
                                    QStringLiteral("O'BRIEN"), QStringLiteral("TWO")}));
}

void TestVhConfigInfo::registryErrorsPropagate() {
    // The FI database has no ConnectLib table.
    TVhConfigInfo info(nullptr,
                       WriteConfig(FDbs->ConnectionString(QStringLiteral("FI")), QStringLiteral("notable")));
    info.SetConnectionStringOverlay(QStringLiteral("Password=Sekr3t"));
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
    QCOMPARE(programs, QStringList{QStringLiteral("kept")});
}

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
    QCOMPARE(info.GetConnectString(QStringLiteral("FI")), kSspi + QStringLiteral("FI"));
}

QTEST_GUILESS_MAIN(TestVhConfigInfo)
#include "tst_vhconfiginfo.moc"
