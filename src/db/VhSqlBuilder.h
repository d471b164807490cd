#pragma once
// Statements that grow with their bound values: every value is written into
// the text as a placeholder of its own, at the place it stands, and bound
// under that name in the same step, so text and values cannot disagree.  No
// value is ever pasted into the text.
//
//     TVhSqlBuilder b(QStringLiteral("UPDATE T SET A = "));
//     b.Value(a).Text(QStringLiteral(" WHERE K = ")).Value(QStringLiteral("Key"), key);
//     // "UPDATE T SET A = :VhP1 WHERE K = :Key", {VhP1: a, Key: key}

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// A statement in the program's form and the values of its parameters.
struct TVhSqlStatement {
    QString sql;
    QVariantMap params;
};

class TVhSqlBuilder {
public:
    explicit TVhSqlBuilder(const QString& text = QString()) : FStatement{text, {}} {}

    // Appends statement text (names, keywords; never a value).
    TVhSqlBuilder& Text(const QString& text);
    // Appends the placeholder of the next numbered parameter (":VhP1",
    // ":VhP2", ...) and binds the value to it.
    TVhSqlBuilder& Value(const QVariant& value);
    // Appends the placeholder of a named parameter and binds the value to it.
    TVhSqlBuilder& Value(const QString& name, const QVariant& value);

    const TVhSqlStatement& Statement() const { return FStatement; }

private:
    TVhSqlStatement FStatement;
    int FCount = 0;
};

// A column of a write, as the statement names it, and its value.
struct TVhColumnValue {
    QString column;
    QVariant value;
};

// INSERT INTO table (c1, c2) VALUES (:VhP1, :VhP2); without columns
// INSERT INTO table DEFAULT VALUES.
TVhSqlStatement VhInsertStatement(const QString& table, const QList<TVhColumnValue>& values);
// UPDATE table SET c1 = :VhP1, c2 = :VhP2 WHERE key = :VhKey.
TVhSqlStatement VhUpdateStatement(const QString& table, const QList<TVhColumnValue>& values,
                                  const QString& keyColumn, const QVariant& key);
// DELETE FROM table WHERE key = :VhKey.
TVhSqlStatement VhDeleteStatement(const QString& table, const QString& keyColumn, const QVariant& key);
