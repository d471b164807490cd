// Writing of the data sets: the statements of post and delete, keyed by the
// record's UNIQUEKEY and written only to the table the data set updates, and
// the re-reading of one record.

#include "db/VhFieldValues.h"

#include "db/VhSqlBuilder.h"

#include <QSqlQuery>

// Reloads one buffered row from the server: the select statement runs again with the record key as
// an extra condition, and the first row found is converted into the slot.
void TVhCustomDataSet::ReadRecordInto(int slot) {
    if (!FUniqueKeyField || !FUniqueKeyField->FUpdateColumn || FUpdateTable.IsEmpty())
        DatabaseError(QStringLiteral("Cannot read the record again: the data set has no UNIQUEKEY field."));
    QVariant* row = Row(slot);
    // While the current record is being edited the key comes from its old values, since the edit
    // may have changed it.
    const QVariant key = FState == TVhDataSetState::Edit && slot == FSlot && !FOldValues.empty()
                             ? FOldValues[size_t(FUniqueKeyField->FColumn)]
                             : row[FUniqueKeyField->FColumn];
    QString qualifier;
    // In a join the key column is qualified by the update table's alias, or else its quoted name,
    // so the condition is not ambiguous.
    if (FUpdateTable.joined)
        qualifier = (FUpdateTable.alias.isEmpty() ? QuotedName(FUpdateTable.name) : FUpdateTable.alias) +
                    QLatin1Char('.');
    const QString condition =
        qualifier + QuotedName(FUniqueKeyField->FFieldName) + QStringLiteral(" = :VhRecordKey");
    // The statement is split into lines so the condition can be added to its WHERE clause, then
    // joined again.
    const QString sql =
        SqlAddWhere(SelectStatement().split(QLatin1Char('\n')), condition).join(QLatin1Char('\n'));
    // The data set's own parameters stay bound, with VhRecordKey added.
    QVariantMap params = FParams.ValueMap();
    params.insert(QStringLiteral("VhRecordKey"), key);
    QSqlQuery query = ExecStatement(sql, params);
    if (!query.next())
        DatabaseError(
            QStringLiteral("The record was not found on the server; another user may have deleted it."));
    ConvertRow(query, row);
    query.finish();
    // Marks the slot's calculated values stale so they are computed again from the new values.
    FCalcValid[size_t(slot)] = 0;
}

QString TVhCustomDataSet::QuotedName(const QString& name) const {
    if (!FOptions.QuoteNames)
        return name;
    QString n = name;
    // Example: a]b becomes [a]]b].
    n.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QLatin1Char('[') + n + QLatin1Char(']');
}

QString TVhCustomDataSet::UpdateTableSqlName() const {
    const QString& ref = FUpdateTable.reference;
    // A reference that already carries a qualifier or quotes is used as written.
    if (ref.contains(QLatin1Char('.')) || ref.contains(QLatin1Char('[')) || ref.contains(QLatin1Char('"')))
        return ref;
    return QuotedName(FUpdateTable.name);
}

void TVhCustomDataSet::CheckUniqueKey(const char* action) const {
    if (FUpdateTable.IsEmpty())
        DatabaseError(
            QStringLiteral("Cannot %1: the statement names no table to update.").arg(QLatin1String(action)));
    if (!FUniqueKeyField || !FUniqueKeyField->FUpdateColumn)
        DatabaseError(QStringLiteral("Cannot %1: the data set has no UNIQUEKEY field of table %2.")
                          .arg(QLatin1String(action), FUpdateTable.name));
}

// The value of a field as it is written: a null of the field's type.
QVariant TVhCustomDataSet::WriteValue(const TVhField& field) const {
    const QVariant& v = FCur[field.FColumn];
    // A null is given the field's type so the driver binds a typed null.
    return v.isNull() ? QVariant(VhMetaTypeOf(field.FDataType)) : v;
}

void TVhCustomDataSet::InternalPost() {
    // Assigned data fields of the update table; an edit writes those that changed.
    QList<TVhColumnValue> values;
    const bool inserting = FState == TVhDataSetState::Insert;
    for (const TVhField* f : FFields) {
        // Only assigned data fields of the update table are written; an edit also skips those
        // equal to their old value.
        if (f->FKind != TVhFieldKind::Data || !f->FUpdateColumn || !FAssigned[size_t(f->FColumn)])
            continue;
        if (!inserting && VhSameValue(FCur[f->FColumn], FOldValues[size_t(f->FColumn)]))
            continue;
        values.append({QuotedName(f->FFieldName), WriteValue(*f)});
    }
    if (inserting) {
        if (FUpdateTable.IsEmpty())
            DatabaseError(QStringLiteral("Cannot insert: the statement names no table to update."));
        const TVhSqlStatement insert = VhInsertStatement(UpdateTableSqlName(), values);
        ExecStatement(insert.sql, insert.params);
        // The refresh runs only when the key has a value to find the row by; if it fails, the
        // written row stays as it is in the buffer.
        if (FRefreshOptions.testFlag(roAfterInsert) && FUniqueKeyField && FUniqueKeyField->FUpdateColumn &&
            !FCur[FUniqueKeyField->FColumn].isNull()) {
            try {
                ReadRecordInto(FSlot);
            } catch (const EDatabaseError&) {
                // The row is written; it may lie outside the statement's condition.
            }
        }
        return;
    }
    // An edit that changed nothing sends no statement.
    if (values.isEmpty())
        return;
    CheckUniqueKey("post the changes");
    // The row is found by the key's old value, so an edit of the key field itself is written too.
    const TVhSqlStatement update =
        VhUpdateStatement(UpdateTableSqlName(), values, QuotedName(FUniqueKeyField->FFieldName),
                          FOldValues[size_t(FUniqueKeyField->FColumn)]);
    QSqlQuery q = ExecStatement(update.sql, update.params);
    // No affected row is reported as a missing record.
    if (q.numRowsAffected() == 0)
        DatabaseError(
            QStringLiteral("The record was not found on the server; another user may have deleted it."));
    if (FRefreshOptions.testFlag(roAfterUpdate)) {
        try {
            ReadRecordInto(FSlot);
        } catch (const EDatabaseError&) {
        }
    }
}

void TVhCustomDataSet::InternalDelete() {
    CheckUniqueKey("delete the record");
    // In edit state the key from before the edit is used; otherwise its current value.
    const QVariant key = FState == TVhDataSetState::Edit ? FOldValues[size_t(FUniqueKeyField->FColumn)]
                                                         : FCur[FUniqueKeyField->FColumn];
    const TVhSqlStatement del =
        VhDeleteStatement(UpdateTableSqlName(), QuotedName(FUniqueKeyField->FFieldName), key);
    QSqlQuery q = ExecStatement(del.sql, del.params);
    if (q.numRowsAffected() == 0)
        DatabaseError(
            QStringLiteral("The record was not found on the server; another user may have deleted it."));
}
