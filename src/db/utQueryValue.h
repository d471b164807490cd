#pragma once
// The one-value query: a read-only statement with parameters whose answer is
// the first column of its first row.
//
//   QVariant v = OneValueQuery(dbEmpMast, "SELECT TOP 1 PerNo FROM dbo.Users WHERE UserName = :UserName",
//                              {userName});
//
// A read-only query is made on the connection with the statement, the values
// are given to its parameters by position, it is opened, the first column of
// the first row is taken, and the query is closed and freed again on every
// exit.  The answer is null when the result has no row or no column.  Errors
// of the database reach the caller (EDatabaseError).

#include <QString>
#include <QVariant>
#include <QVariantList>

class TVhSQLDatabase;

QVariant OneValueQuery(TVhSQLDatabase& connection, const QString& sql, const QVariantList& values = {});
