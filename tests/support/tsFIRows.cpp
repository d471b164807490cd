/*
 * Builds and inserts single test rows. A TFIRow holds a table name and a column-to-value map over
 * a borrowed connection. Set and Omit edit that map and return the row so calls chain, and Insert
 * turns the map into one INSERT with every value bound. TFIRows only supplies each table's default
 * columns, each with a new UNIQUEKEY, so a row's key is known before it is inserted.
 */
#include "support/tsFIRows.h"

#include "core/utUniqueKey.h"
#include "db/VhBackend.h"

#include <QStringList>

TFIRow::TFIRow(TVhConnection& fi, QString table, QVariantMap values)
    : FFI(fi), FTable(std::move(table)), FValues(std::move(values)) {}

TFIRow& TFIRow::Set(const QString& column, const QVariant& value) {
    FValues.insert(column, value);
    return *this;
}

// Merges column by column: a column already in the row takes the new value, and columns missing
// from the argument keep theirs.
TFIRow& TFIRow::Set(const QVariantMap& values) {
    for (auto it = values.begin(); it != values.end(); ++it)
        FValues.insert(it.key(), it.value());
    return *this;
}

TFIRow& TFIRow::Omit(const QString& column) {
    FValues.remove(column);
    return *this;
}

// A null QVariant typed as QString, so the bound NULL carries a text type instead of none.
QVariant TFIRow::NullText() {
    return QVariant(QMetaType::fromType<QString>());
}

QString TFIRow::Insert() {
    QStringList columns, params;
    QVariantMap bound;
    int n = 0;
    // Columns and parameters are built in the map's key order, so they line up by position: {FINO,
    // UNIQUEKEY} gives ([FINO],[UNIQUEKEY]) VALUES (:v1,:v2).
    for (auto it = FValues.begin(); it != FValues.end(); ++it) {
        // Column names are the test's own; the values are always bound.
        const QString param = QStringLiteral("v%1").arg(++n);
        columns << QLatin1Char('[') + it.key() + QLatin1Char(']');
        params << QLatin1Char(':') + param;
        // An invalid QVariant, as from Set with QVariant(), is bound as NullText and stores NULL.
        bound.insert(param, it.value().isValid() ? it.value() : NullText());
    }
    FFI.Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(FTable, columns.join(QLatin1Char(',')), params.join(QLatin1Char(','))),
             bound);
    // The key is read back from the map, so a row whose UNIQUEKEY was omitted answers an empty
    // string.
    return Key();
}

TFIRow TFIRows::Report(const QString& fiNo) {
    return TFIRow(FFI, QStringLiteral("FI"),
                  {{QStringLiteral("FINO"), fiNo},
                   {QStringLiteral("INTER"), true},
                   {QStringLiteral("INTEL"), false},
                   {QStringLiteral("SWARRANT"), false},
                   {QStringLiteral("TRANSMITTED"), false},
                   {QStringLiteral("MNINOLINK"), false},
                   {QStringLiteral("UNIQUEKEY"), NewUniqueKey()}});
}

TFIRow TFIRows::Person(const QString& fiNo, const QString& keldid) {
    return TFIRow(FFI, QStringLiteral("FI_PER"),
                  {{QStringLiteral("FINO"), fiNo},
                   {QStringLiteral("KELDID"), keldid},
                   {QStringLiteral("LNAME"), QStringLiteral("DOE")},
                   {QStringLiteral("FNAME"), QStringLiteral("JOHN")},
                   {QStringLiteral("HISPANIC"), false},
                   {QStringLiteral("UNIQUEKEY"), NewUniqueKey()}});
}

TFIRow TFIRows::Comment(const QString& fiNo, const QString& text) {
    return TFIRow(FFI, QStringLiteral("FI_COM"),
                  {{QStringLiteral("FINO"), fiNo},
                   {QStringLiteral("COMMENTS"), text},
                   {QStringLiteral("UNIQUEKEY"), NewUniqueKey()}});
}
