/*
 * Assembles SQL text and its parameter map together: each Value call appends a placeholder and
 * stores its value under the same name. The insert, update and delete helpers build their
 * statements from it. Numbered names come from a per-builder counter, while the key of an update
 * or delete uses the fixed name VhKey.
 */
#include "db/VhSqlBuilder.h"

TVhSqlBuilder& TVhSqlBuilder::Text(const QString& text) {
    FStatement.sql += text;
    return *this;
}

TVhSqlBuilder& TVhSqlBuilder::Value(const QVariant& value) {
    // The pre-increment makes the first numbered parameter VhP1, the second VhP2.
    return Value(QStringLiteral("VhP%1").arg(++FCount), value);
}

TVhSqlBuilder& TVhSqlBuilder::Value(const QString& name, const QVariant& value) {
    FStatement.sql += QLatin1Char(':') + name;
    // QVariantMap::insert replaces an existing entry, so a reused name binds its last value to
    // every occurrence of that placeholder.
    FStatement.params.insert(name, value);
    return *this;
}

TVhSqlStatement VhInsertStatement(const QString& table, const QList<TVhColumnValue>& values) {
    TVhSqlBuilder b(QStringLiteral("INSERT INTO ") + table);
    // With no columns the statement becomes "INSERT INTO T DEFAULT VALUES".
    if (values.isEmpty())
        return b.Text(QStringLiteral(" DEFAULT VALUES")).Statement();
    QStringList columns;
    for (const TVhColumnValue& v : values)
        columns << v.column;
    b.Text(QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ("));
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            b.Text(QStringLiteral(", "));
        b.Value(values[i].value);
    }
    return b.Text(QStringLiteral(")")).Statement();
}

TVhSqlStatement VhUpdateStatement(const QString& table, const QList<TVhColumnValue>& values,
                                  const QString& keyColumn, const QVariant& key) {
    TVhSqlBuilder b(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET "));
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            b.Text(QStringLiteral(", "));
        b.Text(values[i].column + QStringLiteral(" = ")).Value(values[i].value);
    }
    // The key is named VhKey so it cannot clash with the VhP-numbered values of the SET list.
    return b.Text(QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = "))
        .Value(QStringLiteral("VhKey"), key)
        .Statement();
}

TVhSqlStatement VhDeleteStatement(const QString& table, const QString& keyColumn, const QVariant& key) {
    return TVhSqlBuilder(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + keyColumn +
                         QStringLiteral(" = "))
        .Value(QStringLiteral("VhKey"), key)
        .Statement();
}
