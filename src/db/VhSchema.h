#pragma once
// The database schema of the program as data.
//
// One definition (tables, columns, types, sizes, indexes, version) generates
// the DDL for each back end.  The data sets also take their field types and
// sizes from it (SQLite reports neither), so a field behaves the same on every
// back end.  Booleans are stored as integers 0/1 everywhere; dates as dates
// (SQLite: text 'yyyy-MM-dd HH:mm:ss').

#include "db/VhDialect.h"

#include <QList>
#include <QString>
#include <QStringList>

class TVhConnection;

enum class TVhColumnType {
    String,    // VARCHAR(size)
    Memo,      // long text
    Integer,   // 32-bit
    SmallInt,  // 16-bit
    BigInt,    // 64-bit
    Boolean,   // stored as 0/1
    DateTime,  // date and time
    Float,     // double precision
    Blob,      // binary
};

struct TVhColumnDef {
    QString name;
    TVhColumnType type = TVhColumnType::String;
    int size = 0;              // characters, for String
    bool notNull = false;
    QString defaultValue;      // SQL literal in the program's form ("0", "''"), empty for none
    QString displayLabel;      // default display label of the field, empty = the name
};

struct TVhIndexDef {
    QString name;
    QStringList columns;       // column names; an entry may be an expression in the program's form
    bool unique = false;
};

struct TVhTableDef {
    QString database;          // suite database, upper case ("FI", "CFG")
    QString name;              // table name as the program writes it ("FI_PER")
    QList<TVhColumnDef> columns;
    QList<TVhIndexDef> indexes;

    // The column of that name (case-insensitive), or nullptr.
    const TVhColumnDef* Column(const QString& columnName) const;
};

class TVhSchema {
public:
    // The program's schema (all suite databases).
    static const TVhSchema& Instance();

    int Version() const;
    QStringList Databases() const;                          // upper case
    QList<const TVhTableDef*> Tables(const QString& database) const;
    // A table by database and name (case-insensitive), or nullptr.
    const TVhTableDef* Table(const QString& database, const QString& tableName) const;
    // A column of a table, or nullptr.
    const TVhColumnDef* Column(const QString& database, const QString& tableName,
                               const QString& columnName) const;

    // DDL for one suite database on a back end, in order (tables, indexes,
    // functions the back end needs).
    QStringList CreateStatements(TVhBackend backend, const QString& database) const;
    // Creates (or migrates to the current version) the tables of one suite
    // database on an open connection to it.
    void CreateOrUpgrade(TVhConnection& connection, const QString& database) const;

private:
    TVhSchema();
    QList<TVhTableDef> FTables;
    int FVersion = 1;
};
