/*
 * Builds a throwaway workspace inside a QTemporaryDir through TAdWorkspace, on the back end
 * TestBackend picks. For PostgreSQL it first makes a TTestDatabases and gives the options its CFG
 * connection string. Connect derives each database's connection string from the workspace's base
 * one.
 */
#include "support/tsWorkspace.h"

#include "core/utErrors.h"

TTestWorkspace::TTestWorkspace(const TTestWorkspaceOptions& options) : FBackend(TestBackend()) {
    if (!FDir.isValid())
        throw Exception(QStringLiteral("Cannot make a temporary folder for the test workspace."));
    FOptions.demo = options.demo;
    FOptions.mobile = options.mobile;
    // Only PostgreSQL needs a separate database; otherwise the options carry no server connection.
    if (FBackend == TVhBackend::PostgreSQL) {
        FDatabases = std::make_unique<TTestDatabases>(TAdWorkspace::SuiteDatabases());
        FOptions.postgres = FDatabases->ConnectionString(QStringLiteral("CFG"));
    }
    FWorkspace = std::make_unique<TAdWorkspace>(FDir.path() + QStringLiteral("/ws"));
    FWorkspace->Create(FOptions);
}

TTestWorkspace::~TTestWorkspace() = default;

QString TTestWorkspace::ProgramPath() const {
    return FWorkspace->ProgramFolder() + QStringLiteral("/fi");
}

QString TTestWorkspace::ConnectionString(const QString& database) const {
    return FWorkspace->ConnectionString(database);
}

std::unique_ptr<TVhConnection> TTestWorkspace::Connect(const QString& database, int lockTimeoutMs) const {
    return TVhConnection::Open(
        TAdWorkspace::DeriveConnectionString(FWorkspace->BaseConnectionString(), database, true),
        lockTimeoutMs);
}
