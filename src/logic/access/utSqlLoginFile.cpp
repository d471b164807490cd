/*
 * Resolves the database login for a configuration registry: [SQL] Username and Password of the
 * named file, or else the installation's [UserAccess] values or built-in defaults, handed to the
 * registry as credentials while an overlay sets Integrated Security.
 */
#include "logic/access/utSqlLoginFile.h"

#include "config/VhLoginCredentials.h"
#include "config/utMemIniFile.h"
#include "db/VhConfigInfo.h"

namespace {
// The suite's default database login; the installation sets its own in
// [UserAccess] DefaultSqlUser and DefaultSqlPassword.
const char* const DefaultSqlUser = "buknsqqpdx";
const char* const DefaultSqlPassword = "brakw1ld";
} // namespace

void ApplySqlLoginFile(TVhConfigInfo& config, const QString& fileName) {
    TVhLoginCredentials login;
    const TVhMemIniFile file = TVhMemIniFile::FromFile(fileName);
    if (file.Loaded()) {
        login.UserName = file.ReadString(QStringLiteral("SQL"), QStringLiteral("Username"));
        login.Password = file.ReadString(QStringLiteral("SQL"), QStringLiteral("Password"));
    }
    // An empty user name or password replaces both, so a value from the file is never paired with
    // a default.
    if (login.UserName.isEmpty() || login.Password.isEmpty()) {
        login.UserName = config.ReadString(QStringLiteral("UserAccess"), QStringLiteral("DefaultSqlUser"),
                                           QString::fromLatin1(DefaultSqlUser));
        login.Password = config.ReadString(QStringLiteral("UserAccess"), QStringLiteral("DefaultSqlPassword"),
                                           QString::fromLatin1(DefaultSqlPassword));
    }
    config.SetConnectionStringOverlay(QStringLiteral("Integrated Security="));
    config.SetLoginCredentials(login);
    login.Clear();
}
