/*
 * Picks the database back end for a test run from the environment and sets up and removes the
 * databases a test program works in. TestBackendUnavailableReason tells FI_REQUIRE_TEST_BACKEND
 * whether PostgreSQL can be reached. On SQLite, TTestDatabases points at one file per suite
 * database in its temporary folder. On PostgreSQL, it makes one new database per object and one
 * schema per suite database inside it, and drops that database in its destructor. ConnectionString
 * and Connect then reach a suite database on either back end.
 */
#include "support/tsBackend.h"

#include "core/utErrors.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

TVhBackend TestBackend() {
    // The check ignores case, and any other value, including an unset variable, selects SQLite.
    const QByteArray b = qgetenv("FI_TEST_BACKEND").toLower();
    if (b == "postgres" || b == "postgresql" || b == "pg")
        return TVhBackend::PostgreSQL;
    return TVhBackend::SQLite;
}

QString TestBackendName() {
    return TestBackend() == TVhBackend::PostgreSQL ? QStringLiteral("postgres") : QStringLiteral("sqlite");
}

bool TestBackendRequired() {
    // A value that is not an integer reads as 0, so the back end is then skipped rather than
    // failed.
    return qEnvironmentVariableIntValue("FI_TEST_REQUIRE_PG") != 0;
}

QString PostgresAdminConnectionString() {
    const QString host = qEnvironmentVariable("FI_TEST_PG_HOST", QStringLiteral("127.0.0.1"));
    const QString port = qEnvironmentVariable("FI_TEST_PG_PORT", QStringLiteral("5432"));
    const QString user = qEnvironmentVariable("FI_TEST_PG_USER", QStringLiteral("postgres"));
    return QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;Database=postgres;User ID=%3")
        .arg(host, port, user);
}

QString TestBackendUnavailableReason() {
    if (TestBackend() != TVhBackend::PostgreSQL)
        return QString();
    // Without FI_TEST_PG_HOST, PostgreSQL counts as unavailable even though the connection strings
    // fall back to 127.0.0.1.
    if (qEnvironmentVariableIsEmpty("FI_TEST_PG_HOST"))
        return QStringLiteral(
            "No PostgreSQL test server (FI_TEST_PG_HOST is not set; scripts/test starts one).");
    try {
        // The connection is opened only as a probe and is closed as soon as the temporary goes
        // away. Any Exception while opening becomes the reason.
        TVhConnection::Open(PostgresAdminConnectionString(), 5000);
    } catch (const Exception& e) {
        return QStringLiteral("The PostgreSQL test server cannot be reached: ") + e.Message();
    }
    return QString();
}

QStringList TTestDatabases::DefaultDatabases() {
    return {QStringLiteral("FI"),  QStringLiteral("CFG"),    QStringLiteral("EMPMAST"),
            QStringLiteral("MNI"), QStringLiteral("MOBILE"), QStringLiteral("CAD")};
}

TTestDatabases::TTestDatabases(const QStringList& databases) : FBackend(TestBackend()) {
    for (const QString& d : databases)
        FDatabases << d.toUpper();
    if (FBackend == TVhBackend::SQLite) {
        for (const QString& d : FDatabases)
            TVhConnection::Open(ConnectionString(d), -1, true);
        return;
    }
    static QAtomicInt counter;
    // The process id and per-process counter keep names apart between objects and between programs
    // running at once, and the random part adds to that. For example, "fi_t_4242_0_123456" is an
    // unquoted lower-case identifier.
    FPgDatabase = QStringLiteral("fi_t_%1_%2_%3")
                      .arg(QCoreApplication::applicationPid())
                      .arg(counter.fetchAndAddRelaxed(1))
                      .arg(QRandomGenerator::global()->bounded(1000000));
    {
        // The braces close the maintenance connection before the new database is opened.
        auto admin = TVhConnection::Open(PostgresAdminConnectionString());
        admin->ExecNative(QStringLiteral("CREATE DATABASE %1").arg(FPgDatabase));
    }
    auto c = TVhConnection::Open(
        QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;Database=%3;User ID=%4")
            .arg(qEnvironmentVariable("FI_TEST_PG_HOST", QStringLiteral("127.0.0.1")),
                 qEnvironmentVariable("FI_TEST_PG_PORT", QStringLiteral("5432")), FPgDatabase,
                 qEnvironmentVariable("FI_TEST_PG_USER", QStringLiteral("postgres"))));
    c->ExecNative(QStringLiteral("CREATE EXTENSION IF NOT EXISTS fuzzystrmatch SCHEMA public"));
    for (const QString& d : FDatabases)
        c->ExecNative(QStringLiteral("CREATE SCHEMA %1")
                          .arg(DialectFor(FBackend).QuoteIdentifier(PostgresSchemaName(d))));
}

TTestDatabases::~TTestDatabases() {
    if (FBackend != TVhBackend::PostgreSQL || FPgDatabase.isEmpty())
        return;
    try {
        auto admin = TVhConnection::Open(PostgresAdminConnectionString());
        // WITH (FORCE) drops the database even while connections to it are still open. Errors are
        // only logged, so the destructor never throws.
        admin->ExecNative(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(FPgDatabase));
    } catch (const Exception& e) {
        qWarning("Could not drop the test database %s: %s", qPrintable(FPgDatabase), e.what());
    }
}

QString TTestDatabases::ConnectionString(const QString& database) const {
    const QString name = database.toUpper();
    if (FBackend == TVhBackend::SQLite)
        return QStringLiteral("Provider=SQLite;Data Source=%1/%2.db").arg(FDir.path(), name);
    // Every suite database shares the one per-object Database, and the suite name goes in Initial
    // Catalog.
    return QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;Database=%3;User ID=%4;Initial Catalog=%5")
        .arg(qEnvironmentVariable("FI_TEST_PG_HOST", QStringLiteral("127.0.0.1")),
             qEnvironmentVariable("FI_TEST_PG_PORT", QStringLiteral("5432")), FPgDatabase,
             qEnvironmentVariable("FI_TEST_PG_USER", QStringLiteral("postgres")), name);
}

std::unique_ptr<TVhConnection> TTestDatabases::Connect(const QString& database, int lockTimeoutMs) const {
    // The default lockTimeoutMs of -1 is passed straight to TVhConnection::Open.
    return TVhConnection::Open(ConnectionString(database), lockTimeoutMs);
}
