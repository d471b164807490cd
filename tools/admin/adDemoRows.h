#pragma once
// Small helpers of the demo loaders (their transactions are TVhTransaction):
// text-or-null values, and a row insert whose statement text is fixed by the column
// names and whose values are bound.

#include "db/VhBackend.h"
#include "db/VhTransaction.h"

#include <QStringList>
#include <QVariantMap>

// A text column's null (bound with the column's type).
inline QVariant AdNullText() {
    return QVariant(QMetaType::fromType<QString>());
}
// The text, or the text column's null for an empty one.
inline QVariant AdTextOrNull(const QString& text) {
    return text.isEmpty() ? AdNullText() : QVariant(text);
}

// INSERT INTO table ([column], ...) VALUES (:column, ...) with `values` bound.
inline void AdInsertRow(TVhConnection& c, const QString& table, const QVariantMap& values) {
    QStringList columns;
    QStringList params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        columns << QLatin1Char('[') + it.key() + QLatin1Char(']');
        params << QLatin1Char(':') + it.key();
    }
    c.Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
               .arg(table, columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
           values);
}
