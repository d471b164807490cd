#pragma once
// The fixture of the data-set tests (tst_datasets*.cpp): an FI database with
// the program's schema and three small tables - PERSON (four rows, keyed by
// UNIQUEKEY), CHOICES (a lookup table) and NOKEY (a table without UNIQUEKEY)
// - set back to the same rows before every test, a second session as another
// user, and the data sets' own connection.

#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "support/tsBackend.h"

#include <QString>
#include <QVariant>
#include <memory>

inline const QString kPersonSql = QStringLiteral("SELECT * FROM PERSON ORDER BY UNIQUEKEY");

class TDataSetFixture {
protected:
    // initTestCase, after FI_REQUIRE_TEST_BACKEND.
    void SetUpDatabases();
    // cleanupTestCase.
    void TearDownDatabases();
    // init: the tables back to their rows.
    void ResetRows();

    std::unique_ptr<TVhMSQuery> Query(const QString& sql = kPersonSql,
                                      const QString& name = QStringLiteral("qryPerson"));
    QVariant Scalar(const QString& sql, const QVariantMap& params = {}) {
        return raw->ExecScalar(sql, params);
    }
    bool IsPostgres() const { return dbs->Backend() == TVhBackend::PostgreSQL; }

    std::unique_ptr<TTestDatabases> dbs;
    std::unique_ptr<TVhConnection> raw; // a second session, as another user
    std::unique_ptr<TVhSQLDatabase> db; // the data sets' connection
};
