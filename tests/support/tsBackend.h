#pragma once
// Back-end selection and throw-away databases for database tests.
//
// A DB test (fi_add_test(... DB)) runs twice: FI_TEST_BACKEND=sqlite and
// FI_TEST_BACKEND=postgres.  For PostgreSQL, scripts/test starts a server and
// exports FI_TEST_PG_HOST / FI_TEST_PG_PORT / FI_TEST_PG_USER.
//
//   void initTestCase() { FI_REQUIRE_TEST_BACKEND(); dbs.reset(new TTestDatabases()); }
//
// TTestDatabases makes a fresh, empty set of suite databases for one test
// program: SQLite files <NAME>.db in a temporary folder, or a new PostgreSQL
// database with one schema per suite database.  Everything is removed again
// when it is destroyed.

#include "db/VhBackend.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

TVhBackend TestBackend();
QString TestBackendName(); // "sqlite" / "postgres"

// Empty when the selected back end can be used; otherwise the reason.
QString TestBackendUnavailableReason();
// True when an unavailable back end must fail the test instead of skipping it.
bool TestBackendRequired();

#define FI_REQUIRE_TEST_BACKEND()                                                                            \
    do {                                                                                                     \
        const QString why_ = TestBackendUnavailableReason();                                                 \
        if (!why_.isEmpty()) {                                                                               \
            if (TestBackendRequired())                                                                       \
                QFAIL(qPrintable(why_));                                                                     \
            QSKIP(qPrintable(why_));                                                                         \
        }                                                                                                    \
    } while (0)

class TTestDatabases {
public:
    static QStringList DefaultDatabases(); // FI, CFG, EMPMAST, MNI, MOBILE, CAD

    explicit TTestDatabases(const QStringList& databases = DefaultDatabases());
    ~TTestDatabases();
    TTestDatabases(const TTestDatabases&) = delete;
    TTestDatabases& operator=(const TTestDatabases&) = delete;

    TVhBackend Backend() const { return FBackend; }
    const QStringList& Databases() const { return FDatabases; }
    // Connection string of one suite database (Provider=...;...).
    QString ConnectionString(const QString& database) const;
    // A private temporary folder (SQLite: where the database files are).
    QString Folder() const { return FDir.path(); }
    // PostgreSQL: the name of the database holding the schemas.
    QString PostgresDatabase() const { return FPgDatabase; }
    std::unique_ptr<TVhConnection> Connect(const QString& database, int lockTimeoutMs = -1) const;

private:
    TVhBackend FBackend;
    QStringList FDatabases;
    QTemporaryDir FDir;
    QString FPgDatabase;
};

// Connection string of the PostgreSQL test server's maintenance database.
QString PostgresAdminConnectionString();
