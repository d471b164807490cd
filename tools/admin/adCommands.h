#pragma once
// The commands of fi-admin, the administration program.
//
// Each command is one entry of a table (name, arguments, description,
// handler), so a new command is one more entry.  Exit codes: 0 success,
// 1 the command failed, 2 the command line is wrong (usage shown).

#include "db/VhDialect.h"

#include <QStringList>
#include <QTextStream>

enum TAdExitCode { AdExitOk = 0, AdExitFailed = 1, AdExitUsage = 2 };

// Runs one command line (the arguments after the program name).  Normal
// output goes to `out`, errors and usage to `err`.  Never shows a password.
int RunAdminCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);

// The usage text of all commands.
QString AdminUsage();

// The DDL of the given suite databases on a back end as a script: a comment
// line before each database, statements ended by ';' (SQL Server: each
// database created when missing and selected with USE, batches ended by GO).
QString SchemaScript(TVhBackend backend, const QStringList& databases);
