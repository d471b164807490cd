#pragma once
// A database login handed to the driver on its own.
//
// A user name and password that the program (not the connection string)
// supplies are kept here and given to the Qt driver separately
// (QSqlDatabase::setUserName / setPassword), never written into a connection
// string, so a value holding ';' or '=' cannot add items to it.  When set,
// they replace the User ID and Password of the connection string and switch
// integrated security off.  Never show or log either value.

#include <QString>

struct TVhLoginCredentials {
    QString UserName;
    QString Password;

    bool IsSet() const { return !UserName.isEmpty() || !Password.isEmpty(); }
    // Overwrites the password in memory before forgetting both values.
    void Clear() {
        Password.fill(QLatin1Char('\0'));
        Password.clear();
        UserName.clear();
    }
};
