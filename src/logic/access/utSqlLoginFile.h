#pragma once
// The database login of the access and master-configuration modules' second
// constructor, which names a file holding it.
//
// ApplySqlLoginFile reads [SQL] Username and Password of `fileName`; when the
// file is missing or either value is empty, the login is the installation's
// [UserAccess] DefaultSqlUser / DefaultSqlPassword (with the suite's default
// values when unset).  The login is handed to the registry's connections
// beside their connection strings (never written into them, never logged),
// and integrated security is switched off through the overlay.

#include <QString>

class TVhConfigInfo;

void ApplySqlLoginFile(TVhConfigInfo& config, const QString& fileName);
