#pragma once
// The dialects of the back ends, one per file (VhDialectSqlite.cpp,
// VhDialectPostgres.cpp, VhDialectSqlServer.cpp), and what they share.  For
// the units of the database layer; the rest of the program uses DialectFor.

#include "db/VhDialect.h"

const TVhDialect& VhSqliteDialect();
const TVhDialect& VhPostgresDialect();
const TVhDialect& VhSqlServerDialect();

// A plain identifier: a letter or '_', then letters, digits and '_'.
bool VhIsPlainIdentifier(const QString& s);

// The server routines the dialects hand out (VhServerRoutines.cpp): the
// program's own over its schema, and the suite's on its server.
class IVhServerRoutines;
std::unique_ptr<IVhServerRoutines> VhNewLocalServerRoutines(TVhBackend backend);
std::unique_ptr<IVhServerRoutines> VhNewSuiteServerRoutines();

// The PostgreSQL functions of a suite database (VhDialectPostgresRoutines.cpp).
QStringList VhPostgresRoutineStatements(const QString& database);
