#pragma once
// SQL dialects.
//
// The program writes its statements once, in the SQL Server form the suite
// uses (TOP n, [bracketed names], (readuncommitted) table hints, three-part
// names such as CFG.dbo.CfgChoices, GETDATE(), ISNULL, LEN, LEFT, :Name
// parameters).  A dialect translates such a statement for its back end.  The
// translation works on tokens (VhSqlLexer.h), so text inside string literals is
// never changed.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

enum class TVhBackend { SQLite, PostgreSQL, SQLServer };

QString BackendName(TVhBackend b); // "SQLite", "PostgreSQL", "SQL Server"

// A statement ready for the Qt driver.
struct TVhTranslatedSql {
    QString text; // with positional '?' placeholders
    QStringList
        paramNames; // one entry per '?', in order, as written (without ':'; empty for a '?' in the input)
    QStringList databases; // other suite databases named by three-part names, upper case
};

class TVhDialect {
public:
    virtual ~TVhDialect() = default;
    virtual TVhBackend Backend() const = 0;
    virtual QString DriverName() const = 0; // "QSQLITE", "QPSQL", "QODBC"

    // Translates a statement written in the program's form.  `ownDatabase` is
    // the suite database of the connection (three-part names that name it
    // resolve to the connection's own tables).
    TVhTranslatedSql Translate(const QString& sql, const QString& ownDatabase = QString()) const;

    // An SQL string literal: single quotes, a quote inside doubled (the one
    // quoting function for statement text that must carry a value).
    virtual QString QuoteLiteral(const QString& value) const;
    // A quoted identifier in the back end's form.
    virtual QString QuoteIdentifier(const QString& name) const = 0;
    // Date and date-time literals in the back end's form (for statement text
    // that must show them; values are otherwise bound).
    virtual QString DateLiteral(const QDate& d) const;
    virtual QString DateTimeLiteral(const QDateTime& dt) const;
    // Escapes the LIKE wildcard characters of a value so that it matches
    // literally; the result still needs QuoteLiteral.  `escapeChar` is the
    // character named in an ESCAPE clause where the back end needs one.
    virtual QString EscapeLike(const QString& value) const;
    virtual QString LikeEscapeClause() const; // " ESCAPE '\'" or empty

    // Converts a value for binding (dates and booleans are stored in one form
    // on every back end).
    virtual QVariant BindValue(const QVariant& v) const;

protected:
    struct Context;
    // Hooks for the token translator; the defaults keep the SQL Server form.
    virtual bool TranslatesTop() const { return false; }          // TOP n -> LIMIT n
    virtual bool RemovesTableHints() const { return false; }      // (readuncommitted), WITH (NOLOCK)
    virtual bool LowerCasesIdentifiers() const { return false; }  // PostgreSQL folds names
    virtual QString BracketIdentifier(const QString& name) const; // [x] and "x" become ...
    virtual QString ThreePartName(const QString& db, const QString& object, bool isFunction,
                                  const QString& ownDatabase) const;
    virtual QString FunctionName(const QString& upperName) const; // GETDATE, ISNULL, LEN, ...
    virtual bool DropsUnicodePrefix() const { return false; }     // N'text' -> 'text'
    friend class TVhSqlTranslator;
};

class TVhSqlServerDialect final : public TVhDialect {
public:
    TVhBackend Backend() const override { return TVhBackend::SQLServer; }
    QString DriverName() const override { return QStringLiteral("QODBC"); }
    // N'...' when the value has characters outside ASCII, so the server keeps them.
    QString QuoteLiteral(const QString& value) const override;
    QString QuoteIdentifier(const QString& name) const override;
    QString EscapeLike(const QString& value) const override;
    QString LikeEscapeClause() const override { return QString(); }
    QString DateLiteral(const QDate& d) const override;
    QString DateTimeLiteral(const QDateTime& dt) const override;
};

class TVhSqliteDialect final : public TVhDialect {
public:
    TVhBackend Backend() const override { return TVhBackend::SQLite; }
    QString DriverName() const override { return QStringLiteral("QSQLITE"); }
    QString QuoteIdentifier(const QString& name) const override;
    QVariant BindValue(const QVariant& v) const override;

protected:
    bool TranslatesTop() const override { return true; }
    bool RemovesTableHints() const override { return true; }
    QString BracketIdentifier(const QString& name) const override;
    QString ThreePartName(const QString& db, const QString& object, bool isFunction,
                          const QString& ownDatabase) const override;
    QString FunctionName(const QString& upperName) const override;
    bool DropsUnicodePrefix() const override { return true; }
};

class TVhPostgresDialect final : public TVhDialect {
public:
    TVhBackend Backend() const override { return TVhBackend::PostgreSQL; }
    QString DriverName() const override { return QStringLiteral("QPSQL"); }
    QString QuoteIdentifier(const QString& name) const override;
    QString DateLiteral(const QDate& d) const override;
    QString DateTimeLiteral(const QDateTime& dt) const override;
    QVariant BindValue(const QVariant& v) const override;

protected:
    bool TranslatesTop() const override { return true; }
    bool RemovesTableHints() const override { return true; }
    bool LowerCasesIdentifiers() const override { return true; }
    QString BracketIdentifier(const QString& name) const override;
    QString ThreePartName(const QString& db, const QString& object, bool isFunction,
                          const QString& ownDatabase) const override;
    QString FunctionName(const QString& upperName) const override;
    bool DropsUnicodePrefix() const override { return true; }
};

const TVhDialect& DialectFor(TVhBackend backend);
// The PostgreSQL schema that holds a suite database ("FI" -> "fi").
QString PostgresSchemaName(const QString& databaseName);
