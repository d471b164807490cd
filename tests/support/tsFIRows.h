#pragma once
// Rows of the FI tables for test fixtures: a report (FI), a person on it
// (FI_PER) and a comment (FI_COM), each with sensible defaults that a test
// overrides column by column, inserted with bound values on any back end.
//
//   TFIRows rows(*ws.Connect("FI"));
//   rows.Report("DPD24FIR000001").Set("CITY", "BROOKFIELD").Insert();
//   const QString key = rows.Person("DPD24FIR000001", "NOLINK000001").Set("LNAME", "PRUITT").Insert();
//   rows.Comment("DPD24FIR000001", "Seen at the corner.").Insert();
//
// Defaults:
//   report:  FINO, INTER true, INTEL, SWARRANT, TRANSMITTED and MNINOLINK
//            false, a new UNIQUEKEY;
//   person:  FINO, KELDID, LNAME "DOE", FNAME "JOHN", HISPANIC false, a new
//            UNIQUEKEY;
//   comment: FINO, COMMENTS, a new UNIQUEKEY.
// Every other column is left to the database (NULL).  Insert() answers the
// row's UNIQUEKEY.

#include <QString>
#include <QVariant>
#include <QVariantMap>

class TVhConnection;

class TFIRow {
public:
    TFIRow(TVhConnection& fi, QString table, QVariantMap values);

    // Sets a column (a null QVariant, or NullText(), stores NULL).
    TFIRow& Set(const QString& column, const QVariant& value);
    TFIRow& Set(const QVariantMap& values);
    // Leaves a column out of the insert (the database's default applies).
    TFIRow& Omit(const QString& column);
    // The row's key (set before Insert).
    QString Key() const { return FValues.value(QStringLiteral("UNIQUEKEY")).toString(); }
    const QVariantMap& Values() const { return FValues; }
    // Inserts the row; answers its UNIQUEKEY.
    QString Insert();

    // A NULL of a text column.
    static QVariant NullText();

private:
    TVhConnection& FFI;
    QString FTable;
    QVariantMap FValues;
};

class TFIRows {
public:
    explicit TFIRows(TVhConnection& fi) : FFI(fi) {}

    TFIRow Report(const QString& fiNo);
    TFIRow Person(const QString& fiNo, const QString& keldid);
    TFIRow Comment(const QString& fiNo, const QString& text = QStringLiteral("Observed."));

    TVhConnection& Connection() const { return FFI; }

private:
    TVhConnection& FFI;
};
