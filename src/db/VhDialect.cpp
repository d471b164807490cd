/*
 * Holds the rules the SQL dialects share and the defaults of TVhDialect that a back end overrides.
 * DialectFor maps a TVhBackend to one of three dialect objects, and BackendName and AllDialects go
 * through the same accessors. A default that returns an empty string, an empty list or false means
 * the back end adds nothing there. Quoting, LIKE escaping, the DDL naming rule and the prefix
 * range are written out here, and the prefix range reaches the back end through the virtual hooks
 * PrefixRangeUse, FoldPrefix and PrefixRangeCondition.
 */
#include "db/VhDialect.h"

#include "db/VhDialectBackends.h"

#include <QSet>

QString BackendName(TVhBackend b) {
    return DialectFor(b).Name();
}

// The switch names every enumerator, so the return after it is reached only by a value outside the
// enum, which gets the SQLite dialect.
const TVhDialect& DialectFor(TVhBackend backend) {
    switch (backend) {
    case TVhBackend::SQLite:
        return VhSqliteDialect();
    case TVhBackend::PostgreSQL:
        return VhPostgresDialect();
    case TVhBackend::SQLServer:
        return VhSqlServerDialect();
    }
    return VhSqliteDialect();
}

// The list follows the order of TVhBackend, which callers rely on.
QList<const TVhDialect*> AllDialects() {
    return {&VhSqliteDialect(), &VhPostgresDialect(), &VhSqlServerDialect()};
}

// QChar::isLetter is Unicode-aware, so a name with accented letters passes. "1st" fails on its
// first character, "a-b" fails in the loop and an empty string fails at once. A character outside
// the BMP arrives as two surrogates, which are not letters, so it fails too.
bool VhIsPlainIdentifier(const QString& s) {
    if (s.isEmpty() || !(s[0].isLetter() || s[0] == u'_'))
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() || c == u'_'))
            return false;
    return true;
}

namespace {

// Words that SQL Server, PostgreSQL or SQLite reserve, or give a meaning of
// their own, where a column or table name stands.  Quoting one of them that a
// back end would have accepted bare does no harm (PostgreSQL gets it in lower
// case, which is the name it would have folded to).
const QSet<QString>& ReservedWords() {
    // The lambda runs once, at the first call, and every later call reuses the built set.
    static const QSet<QString> words = [] {
        const char* const list =
            "ABORT ACTION ADD AFTER ALL ALTER ALWAYS ANALYSE ANALYZE AND ANY ARRAY AS ASC ASYMMETRIC "
            "ATTACH AUTHORIZATION AUTOINCREMENT BACKUP BEFORE BEGIN BETWEEN BIGINT BINARY BIT BOOLEAN "
            "BOTH BREAK BROWSE BULK BY CASCADE CASE CAST CHAR CHARACTER CHECK CHECKPOINT CLOSE CLUSTERED "
            "COALESCE COLLATE COLLATION COLUMN COMMIT COMPUTE CONCURRENTLY CONFLICT CONSTRAINT CONTAINS "
            "CONTAINSTABLE CONTINUE CONVERT CREATE CROSS CURRENT CURRENT_CATALOG CURRENT_DATE "
            "CURRENT_ROLE CURRENT_SCHEMA CURRENT_TIME CURRENT_TIMESTAMP CURRENT_USER CURSOR DATABASE "
            "DATE DATETIME DAY DBCC DEALLOCATE DEC DECIMAL DECLARE DEFAULT DEFERRABLE DEFERRED DELETE "
            "DENY DESC DETACH DISK DISTINCT DISTRIBUTED DO DOUBLE DROP DUMP EACH ELSE END ERRLVL ESCAPE "
            "EXCEPT EXCLUDE EXCLUSIVE EXEC EXECUTE EXISTS EXIT EXPLAIN EXTERNAL EXTRACT FAIL FALSE FETCH "
            "FILE FILLFACTOR FILTER FIRST FLOAT FOLLOWING FOR FOREIGN FREETEXT FREETEXTTABLE FREEZE FROM "
            "FULL FUNCTION GENERATED GLOB GOTO GRANT GREATEST GROUP GROUPING GROUPS HAVING HOLDLOCK HOUR "
            "IDENTITY IDENTITYCOL IDENTITY_INSERT IF IGNORE ILIKE IMMEDIATE IN INDEX INDEXED INITIALLY "
            "INNER INOUT INSERT INSTEAD INT INTEGER INTERSECT INTERVAL INTO IS ISNULL JOIN KEY KILL LAST "
            "LATERAL LEADING LEAST LEFT LIKE LIMIT LINENO LOAD LOCALTIME LOCALTIMESTAMP MATCH "
            "MATERIALIZED MERGE MINUTE MONTH NATIONAL NATURAL NCHAR NO NOCHECK NONCLUSTERED NONE "
            "NORMALIZE NOT NOTHING NOTNULL NULL NULLIF NULLS NUMERIC OF OFF OFFSET OFFSETS ON ONLY OPEN "
            "OPENDATASOURCE OPENQUERY OPENROWSET OPENXML OPTION OR ORDER OTHERS OUT OUTER OVER OVERLAPS "
            "OVERLAY PARTITION PERCENT PIVOT PLACING PLAN POSITION PRAGMA PRECEDING PRECISION PRIMARY "
            "PRINT PROC PROCEDURE PUBLIC QUERY RAISE RAISERROR RANGE READ READTEXT REAL RECONFIGURE "
            "RECURSIVE REFERENCES REGEXP REINDEX RELEASE RENAME REPLACE REPLICATION RESTORE RESTRICT "
            "RETURN RETURNING REVERT REVOKE RIGHT ROLLBACK ROW ROWCOUNT ROWGUIDCOL ROWS RULE SAVE "
            "SAVEPOINT SCHEMA SECOND SECURITYAUDIT SELECT SESSION_USER SET SETOF SETUSER SHUTDOWN "
            "SIMILAR SMALLINT SOME STATISTICS SUBSTRING SYMMETRIC SYSTEM_USER TABLE TABLESAMPLE TEMP "
            "TEMPORARY TEXTSIZE THEN TIES TIME TIMESTAMP TO TOP TRAILING TRAN TRANSACTION TREAT TRIGGER "
            "TRIM TRUE TRUNCATE TRY_CONVERT TSEQUAL UNBOUNDED UNION UNIQUE UNPIVOT UPDATE UPDATETEXT USE "
            "USER USING VACUUM VALUES VARCHAR VARIADIC VARYING VERBOSE VIEW VIRTUAL WAITFOR WHEN WHERE "
            "WHILE WINDOW WITH WITHIN WITHOUT WRITETEXT YEAR ZONE";
        QSet<QString> s;
        // SkipEmptyParts keeps a doubled or trailing space from adding an empty word. The words
        // are upper case, and the lookup upper-cases the name to match.
        for (const QString& w : QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            s.insert(w);
        return s;
    }();
    return words;
}

} // namespace

// --- statements -------------------------------------------------------------------

QString TVhDialect::QuoteLiteral(const QString& value) const {
    // The two extra characters reserved are the enclosing quotes.
    QString v;
    v.reserve(value.size() + 2);
    v += QLatin1Char('\'');
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = value.at(i);
        // A quote is doubled, so O'Neil becomes 'O''Neil'.
        if (c == QLatin1Char('\'')) {
            v += QStringLiteral("''");
        } else if (c.isHighSurrogate() && i + 1 < n && value.at(i + 1).isLowSurrogate()) {
            v += c;
            v += value.at(++i);
        } else if (c.isSurrogate()) {
            v += QChar(QChar::ReplacementCharacter); // never joined with the closing quote
        } else {
            v += c;
        }
    }
    v += QLatin1Char('\'');
    return v;
}

// By default there are no statistics, the same as a table that has not been analysed.
QHash<QString, TVhIndexStatistics> TVhDialect::IndexStatistics(TVhConnection&, const QString&) const {
    return {};
}

// A date is written as a timestamp at midnight.
QString TVhDialect::DateLiteral(const QDate& d) const {
    return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00'");
}

QString TVhDialect::DateTimeLiteral(const QDateTime& dt) const {
    return QLatin1Char('\'') + dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
}

QString TVhDialect::EscapeLike(const QString& value) const {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        // The backslash is escaped along with the wildcards, so "50%_a" becomes "50\%\_a". This
        // form pairs with the backslash that LikeEscapeClause names.
        if (c == u'\\' || c == u'%' || c == u'_')
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString TVhDialect::LikeEscapeClause() const {
    return QStringLiteral(" ESCAPE '\\'");
}

QVariant TVhDialect::BindValue(const QVariant& v) const {
    if (v.typeId() == QMetaType::Bool)
        return v.isNull() ? QVariant(QMetaType::fromType<int>()) : QVariant(v.toBool() ? 1 : 0);
    return v;
}

QString TVhDialect::BracketIdentifier(const QString& name) const {
    QString n = name;
    // A closing bracket inside the name is doubled, so "a]b" becomes "[a]]b]".
    n.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QLatin1Char('[') + n + QLatin1Char(']');
}

QString TVhDialect::ThreePartName(const QString& db, const QString& object, bool, const QString&) const {
    // The default ignores isFunction and ownDatabase: "CFG" and "CfgChoices" give
    // "CFG.dbo.CfgChoices".
    return db + QStringLiteral(".dbo.") + object;
}

// An empty result means the function keeps its name.
QString TVhDialect::FunctionName(const QString&) const {
    return QString();
}

// --- sessions ---------------------------------------------------------------------

void TVhDialect::AttachDatabase(TVhConnection&, const QString&) const {}

// --- schema -------------------------------------------------------------------------

bool TVhDialect::IsReservedWord(const QString& name) {
    // The name is trimmed and upper-cased, so " select " counts as reserved.
    return ReservedWords().contains(name.trimmed().toUpper());
}

QString TVhDialect::DdlName(const QString& name) const {
    // "Name1" stays bare. "Order" (reserved) and "my col" (not plain) go through the back end's
    // QuoteIdentifier.
    if (VhIsPlainIdentifier(name) && !IsReservedWord(name))
        return name;
    return QuoteIdentifier(name);
}

QString TVhDialect::QualifiedTableName(const QString&, const QString& table) const {
    // The default ignores the database and names the table alone.
    return DdlName(table);
}

QString TVhDialect::PrefixSearchOrder(bool) const {
    return QString();
}

QString TVhDialect::UniqueIndexNullFilter(const QStringList&) const {
    return QString();
}

QStringList TVhDialect::DatabaseSetupStatements(const QString&) const {
    return {};
}

QStringList TVhDialect::RoutineStatements(const QString&) const {
    return {};
}

QString TVhDialect::AnalyzeTableSql(const QString&, const QString&) const {
    return QString();
}

void TVhDialect::PrepareDatabase(TVhConnection&, const QString&) const {}

// --- result columns -----------------------------------------------------------------

bool TVhDialect::ColumnOrigins(const QSqlQuery&, const QString&, QList<TVhColumnOrigin>&) const {
    return false;
}

// --- prefix searches ----------------------------------------------------------------

QString TVhDialect::PrefixRange(const QString& field, const QString& value) const {
    // A back end that needs no range returns here, before the value is scanned.
    if (PrefixRangeUse() == TVhPrefixRangeUse::None)
        return QString();
    QString prefix;
    // The scan stops at the first wildcard, so "AB%C" gives the prefix "AB".
    for (QChar c : value) {
        if (c == u'%' || c == u'_')
            break;
        prefix += c;
    }
    // The prefix is folded before the empty check and the bounds, so both bounds compare in the
    // back end's form.
    prefix = FoldPrefix(prefix);
    // A value that starts with % or _ has no literal prefix and gets no range.
    if (prefix.isEmpty())
        return QString();
    // The upper bound: the prefix with its last character stepped on.  A last
    // character of a surrogate pair or U+FFFF has no simple successor: no range.
    const QChar last = prefix.back();
    if (last.isSurrogate() || last.unicode() == 0xFFFF)
        return QString();
    QString upper = prefix;
    // Stepping the last code unit turns "AB" into "AC". Every string that starts with "AB" lies in
    // the range from "AB" up to, but not including, "AC".
    upper.back() = QChar(last.unicode() + 1);
    // Both bounds go through QuoteLiteral, so a quote inside the prefix is doubled.
    return PrefixRangeCondition(field, QuoteLiteral(prefix), QuoteLiteral(upper));
}

QString TVhDialect::PrefixRangeCondition(const QString&, const QString&, const QString&) const {
    // The default adds no range. A back end whose PrefixRangeUse is not None supplies the
    // condition itself.
    return QString();
}
