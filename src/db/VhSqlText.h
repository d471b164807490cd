#pragma once
// Reading and rewriting the statement text of a query.
//
// The data sets keep their statement as a list of lines in the program's (SQL
// Server) form.  These routines find the parts the program works with - the
// ORDER BY list, the WHERE clause, the table a query updates, the items of the
// select list, the :parameters and the &macros - on the tokens of the text
// (VhSqlLexer.h), so text inside string literals and comments never matches.
// Only clauses at the outer level of the statement count (not those inside
// parentheses).  Rewrites leave every line they do not touch as it was.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The ORDER BY list of a statement (after "ORDER BY", trimmed), or empty.
QString SqlGetOrderBy(const QString& sql);
// The statement lines with the ORDER BY list replaced by `orderBy`: an empty
// list removes the clause; a statement without one gets a new last line
// "ORDER BY <list>".
QStringList SqlSetOrderBy(const QStringList& lines, const QString& orderBy);

// The statement lines with a condition added to the WHERE clause: " AND (cond)"
// at the end of an existing clause (whose condition is put in parentheses
// when it has an OR at its outer level), or " WHERE cond" after the FROM
// clause.  The line that holds the word WHERE is left as it is.
QStringList SqlAddWhere(const QStringList& lines, const QString& condition);

// The table a statement reads first: the first name after the outer FROM.
struct TVhSqlTableRef {
    QString reference;   // as written ("FI.dbo.FI_PER", "[FI]"), for statements
    QString database;    // the database part of a three-part name, else empty
    QString name;        // the table name without database, owner or brackets ("FI_PER")
    QString alias;       // the alias ("p"), or empty
    bool joined = false; // more than one table follows FROM (JOIN or comma)
    bool IsEmpty() const { return name.isEmpty(); }
    // The name to qualify columns of this table with: the alias, else the name.
    QString Qualifier() const { return alias.isEmpty() ? name : alias; }
};
TVhSqlTableRef SqlUpdateTable(const QString& sql);
// The statement with the table hint WITH (INDEX([index])) after the table
// reference of the outer FROM (its name, hints and alias): the index the
// back end reads the table by (TVhDialect::TakesIndexHints).  Unchanged when
// the FROM clause holds no table or more than one.
QString SqlAddIndexHint(const QString& sql, const QString& index);

// One item of the select list.
struct TVhSqlSelectItem {
    enum Kind { Star, Column, Expression };
    Kind kind = Expression;
    QString qualifier;  // "p" in p.FINO or p.*; the table part of a dotted column
    QString column;     // Column: the column name ("FINO")
    QString outputName; // the name the result column gets (alias or column), empty when unknown
};
QList<TVhSqlSelectItem> SqlSelectItems(const QString& sql);

// The :names used as parameters, each once (first spelling), in order.
QStringList SqlParamNames(const QString& sql);
// The &names used as macros, each once (first spelling), in order.  A macro is
// an '&' directly followed by a name.
QStringList SqlMacroNames(const QString& sql);
// The text with every &name replaced by the value of that macro (names compare
// without regard to case; the map's keys are upper case).  A macro that is not
// in the map is replaced by nothing.
QString SqlExpandMacros(const QString& sql, const QHash<QString, QString>& upperNameToValue);
