#pragma once
// A complete workspace for tests, on the selected back end.
//
//   TTestWorkspace ws;                         // or TTestWorkspace ws({.demo = true});
//   auto fi = ws.Connect("FI");                // a connection to a suite database
//   TVhConfigInfo config(nullptr, ws.ProgramPath());   // finds ws.IniPath()
//
// It is made by the same code as `fi-admin create-workspace`: SQLite files in
// a private temporary folder, or (FI_TEST_BACKEND=postgres) schemas of a fresh
// PostgreSQL database.  Everything is removed when the object is destroyed.
// Call FI_REQUIRE_TEST_BACKEND() first; the constructor raises Exception when
// the workspace cannot be made.

#include "admin/adWorkspace.h"
#include "support/tsBackend.h"

#include <QTemporaryDir>
#include <memory>

struct TTestWorkspaceOptions {
    bool demo = false;   // load the demo data
    bool mobile = false; // mobile workstation: ZeltoMCT.ini beside the program, a CFGMobile row
};

class TTestWorkspace {
public:
    explicit TTestWorkspace(const TTestWorkspaceOptions& options = {});
    ~TTestWorkspace();
    TTestWorkspace(const TTestWorkspace&) = delete;
    TTestWorkspace& operator=(const TTestWorkspace&) = delete;

    TVhBackend Backend() const { return FBackend; }
    // The workspace folder and its files.
    QString Folder() const { return FWorkspace->Folder(); }
    QString IniPath() const { return FWorkspace->IniPath(); }
    QString MobileIniPath() const { return FWorkspace->MobileIniPath(); }
    // A program file inside <workspace>/Varnholt.App/FI/ (it need not exist):
    // the start path for the configuration file search.
    QString ProgramPath() const;
    // The connection string of a suite database as the registry holds it.
    QString ConnectionString(const QString& database) const;
    std::unique_ptr<TVhConnection> Connect(const QString& database, int lockTimeoutMs = -1) const;

    const TAdWorkspace& Workspace() const { return *FWorkspace; }
    // The options the workspace was made with (to make it again, e.g. with force).
    const TAdWorkspaceOptions& AdminOptions() const { return FOptions; }

private:
    TVhBackend FBackend;
    QTemporaryDir FDir;
    std::unique_ptr<TTestDatabases> FDatabases; // PostgreSQL: the database holding the schemas
    std::unique_ptr<TAdWorkspace> FWorkspace;
    TAdWorkspaceOptions FOptions;
};
