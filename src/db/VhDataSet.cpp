/*
 * Implements opening, closing, refreshing, field access, editing and view notification for
 * TVhCustomDataSet. Open runs the select through the connection, sets up the fields, fetches every
 * row into slots and builds FView, the filtered list of slots, over FRows, the list of all slots.
 * Close and a failed Open tear that down again. Editing changes the current row in place: Edit
 * copies its data columns into FOldValues, SetFieldValue writes converted values and marks
 * assigned columns, Post checks required fields before InternalPost, and Cancel restores the row
 * or removes it. Calculated and lookup columns follow the FDataColumns data columns in each row
 * and are recomputed per slot once FCalcValid is cleared; value, position and state signals go
 * through the Notify helpers, which hold them while controls are disabled.
 */
#include "db/VhDataSetPrivate.h"

#include "db/VhBackend.h"
#include "db/VhSQLDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A single function-local empty QVariant lets ActiveValue return a reference when there is no row
// or the field has no column; the reference stays valid for the whole run.
const QVariant& nullVariant() {
    static const QVariant v;
    return v;
}

} // namespace

// ===========================================================================
// The data set

TVhCustomDataSet::TVhCustomDataSet(QObject* owner) : QObject(owner), FParams([this] { return Name(); }) {}

// FConnection is a QPointer, so when the database object was destroyed first it reads as null and
// the unregister call is skipped.
TVhCustomDataSet::~TVhCustomDataSet() {
    FreeRows();
    if (FConnection)
        FConnection->UnregisterDataSet(this);
}

// An unnamed data set still gets a message prefix, taken from its meta-object class name.
QString TVhCustomDataSet::Name() const {
    return objectName().isEmpty() ? QString::fromLatin1(metaObject()->className()) : objectName();
}

void TVhCustomDataSet::DatabaseError(const QString& message) const {
    throw EDatabaseError(Name() + QStringLiteral(": ") + message);
}

// Keeps a single prefix: a message that already starts with "<name>: " is raised again unchanged,
// with its native code, for example an error from this data set's own DatabaseError caught further
// up.
void TVhCustomDataSet::RaiseWithName(const EDatabaseError& e) const {
    const QString prefix = Name() + QStringLiteral(": ");
    if (e.Message().startsWith(prefix))
        throw EDatabaseError(e.Message(), e.NativeCode());
    throw EDatabaseError(prefix + e.Message(), e.NativeCode());
}

TVhSQLDatabase* TVhCustomDataSet::Connection() const {
    return FConnection;
}

// An open data set is closed before the switch, because its buffer, fields and update table came
// from the old connection.
void TVhCustomDataSet::SetConnection(TVhSQLDatabase* connection) {
    if (connection == FConnection)
        return;
    if (Active())
        Close();
    if (FConnection)
        FConnection->UnregisterDataSet(this);
    FConnection = connection;
    // The cached update columns were those of the other database's table.
    FUpdateColumnsKey.clear();
}

// Connection() may open the connection; its errors are raised with this data set's name. No return
// follows the catch because RaiseWithName never returns.
TVhConnection& TVhCustomDataSet::RawConnection() const {
    if (!FConnection)
        DatabaseError(QStringLiteral("The data set has no connection."));
    try {
        return FConnection->Connection();
    } catch (const EDatabaseError& e) {
        RaiseWithName(e);
    }
}

QSqlQuery TVhCustomDataSet::ExecStatement(const QString& sql, const QVariantMap& params) {
    // RawConnection is outside the try, so its errors, which already carry the prefix, are not
    // wrapped a second time.
    TVhConnection& c = RawConnection();
    try {
        return c.Exec(sql, params);
    } catch (const EDatabaseError& e) {
        RaiseWithName(e);
    }
}

// The connection argument is unused here: ExecStatement fetches the connection again. Subclasses
// that override this get the connection Open already obtained.
QSqlQuery TVhCustomDataSet::ExecuteSelect(TVhConnection&, const QString& statement,
                                          const QVariantMap& params) {
    return ExecStatement(statement, params);
}

TVhSqlTableRef TVhCustomDataSet::ResolveUpdateTable() const {
    return SqlUpdateTable(SelectStatement());
}

// While open, this returns the table resolved at Open time; while closed, it resolves the current
// statement on each call.
QString TVhCustomDataSet::UpdatingTable() const {
    if (Active())
        return FUpdateTable.name;
    return ResolveUpdateTable().name;
}

// ===========================================================================
// Open, close, refresh

void TVhCustomDataSet::SetActive(bool active) {
    if (active)
        Open();
    else
        Close();
}

void TVhCustomDataSet::SetState(TVhDataSetState state) {
    // StateChanged fires only for a real change of state.
    if (FState == state)
        return;
    FState = state;
    NotifyState();
}

void TVhCustomDataSet::Open() {
    if (Active())
        return;
    // A subclass refusal is raised before BeforeOpen runs, so no event fires for an open that
    // cannot happen.
    CheckCanOpen();
    if (BeforeOpen)
        BeforeOpen(*this);
    TVhConnection& c = RawConnection();
    const QString statement = SelectStatement();
    FUpdateTable = ResolveUpdateTable();
    // What the driver knows of the update table is read before the statement
    // runs (a back end may not take a second statement while rows are fetched).
    ReadUpdateColumns(c);
    // Parameters are bound by name from every entry of FParams.
    QSqlQuery query = ExecuteSelect(c, statement, FParams.ValueMap());
    // The reset starts only after the select succeeded, so a failing statement raises without any
    // reset signals.
    ResetStarted();
    try {
        SetupFields(query, c, statement);
        FetchAll(query);
        RebuildView();
    } catch (...) {
        ClearBuffer();
        DestroyDynamicFields();
        FState = TVhDataSetState::Inactive;
        ResetFinished();
        throw;
    }
    // The data set is registered with the connection only after a successful open.
    FConnection->RegisterDataSet(this);
    FState = TVhDataSetState::Browse;
    // Opens on the first row, or at -1 when empty. Bof is always true here; Eof is true only for
    // an empty result.
    SetPosition(FView.empty() ? -1 : 0);
    FBof = true;
    FEof = FView.empty();
    ResetFinished();
    NotifyState();
    if (AfterOpen)
        AfterOpen(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void TVhCustomDataSet::Close() {
    if (!Active())
        return;
    // An edit or insert in progress is dropped with Cancel, modified or not, before BeforeClose
    // runs.
    if (FState == TVhDataSetState::Edit || FState == TVhDataSetState::Insert)
        Cancel();
    if (BeforeClose)
        BeforeClose(*this);
    ResetStarted();
    ClearBuffer();
    DestroyDynamicFields();
    FState = TVhDataSetState::Inactive;
    FModified = false;
    ResetFinished();
    NotifyState();
    if (AfterClose)
        AfterClose(*this);
}

void TVhCustomDataSet::StatementChanged() {
    if (Active())
        Close();
    // The driver's columns of the update table stay cached: their key names
    // the table (and the connection), so a statement on another table reads
    // them again, and a new condition on the same table (a search) does not.
}

void TVhCustomDataSet::Refresh() {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    CheckBrowseMode();
    if (BeforeRefresh)
        BeforeRefresh(*this);
    // The UNIQUEKEY of the current record is kept as a string so the same record can be found
    // after the rows are fetched again.
    const QString key = FUniqueKeyField && FCur ? FCur[FUniqueKeyField->FColumn].toString() : QString();
    const int oldPos = FPos;
    TVhConnection& c = RawConnection();
    QSqlQuery query = ExecuteSelect(c, SelectStatement(), FParams.ValueMap());
    // Fields and converters are kept from Open and only the rows are refilled, so the new result
    // must have the same number of data columns.
    if (query.record().count() != FDataColumns)
        DatabaseError(
            QStringLiteral("The statement returned other columns than before; close and open the data set."));
    ResetStarted();
    FreeRows();
    FRows.clear();
    FView.clear();
    // Marks the refill; bookmarks store the generation they were taken in.
    ++FGeneration;
    try {
        FetchAll(query);
        RebuildView();
    } catch (...) {
        // On a failed fetch the rows fetched so far stay, and the position goes back to the first
        // row.
        SetPosition(FView.empty() ? -1 : 0);
        ResetFinished();
        throw;
    }
    int pos = -1;
    // The key search compares string forms, so an integer key 10 and a text "10" match. When no
    // record matches, the old index is clamped: old position 7 with 5 rows left lands on 4.
    if (!key.isEmpty()) {
        for (size_t i = 0; i < FView.size(); ++i)
            if (Row(FView[i])[FUniqueKeyField->FColumn].toString() == key) {
                pos = int(i);
                break;
            }
    }
    if (pos < 0 && !FView.empty())
        pos = qBound(0, oldPos, int(FView.size()) - 1);
    SetPosition(pos);
    // Bof is set only when landing on the first row; Eof only when the result is empty.
    FBof = FView.empty() || pos == 0;
    FEof = FView.empty();
    ResetFinished();
    if (AfterRefresh)
        AfterRefresh(*this);
}

void TVhCustomDataSet::RefreshRecord() {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    // A pending edit is posted or cancelled first, so the re-read does not overwrite values still
    // being edited.
    CheckBrowseMode();
    if (!FCur)
        DatabaseError(QStringLiteral("Cannot perform this operation on an empty data set."));
    ReadRecordInto(FSlot);
    NotifyRowChanged(FPos);
}

// ===========================================================================
// Fields

TVhField* TVhCustomDataSet::FindField(const QString& name) const {
    // Before the first open FFields is empty, so the declared fields are searched
    // case-insensitively. After that the hash, keyed by upper-case name, is used.
    if (!FFields.empty())
        return FFieldIndex.value(name.toUpper(), nullptr);
    for (const auto& f : FDeclared)
        if (f->FFieldName.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

// No return follows the error call because DatabaseError never returns.
TVhField& TVhCustomDataSet::FieldByName(const QString& name) const {
    if (TVhField* f = FindField(name))
        return *f;
    DatabaseError(QStringLiteral("Field '%1' not found.").arg(name));
}

QStringList TVhCustomDataSet::FieldNames() const {
    QStringList names;
    for (const TVhField* f : FFields)
        names << f->FFieldName;
    return names;
}

TVhField* TVhCustomDataSet::UniqueKeyField() const {
    return FUniqueKeyField;
}

TVhField& TVhCustomDataSet::AddField(const QString& name, TVhFieldType type, int size) {
    if (Active())
        DatabaseError(QStringLiteral("Cannot add field '%1' to an open data set.").arg(name));
    // Only declared fields are checked for duplicates, case-insensitively: "Id" and "ID" clash.
    for (const auto& f : FDeclared)
        if (f->FFieldName.compare(name, Qt::CaseInsensitive) == 0)
            DatabaseError(QStringLiteral("A field named '%1' already exists.").arg(name));
    FDeclared.push_back(std::unique_ptr<TVhField>(new TVhField(this, name, type, size, TVhFieldKind::Data)));
    // The declared flag distinguishes this field from those made at open, which
    // DestroyDynamicFields removes.
    FDeclared.back()->FDeclared = true;
    return *FDeclared.back();
}

TVhField& TVhCustomDataSet::AddCalculatedField(const QString& name, TVhFieldType type, int size) {
    // Calculated and lookup fields go through AddField, so its open-state and duplicate-name
    // checks apply to them too.
    TVhField& f = AddField(name, type, size);
    f.FKind = TVhFieldKind::Calculated;
    return f;
}

TVhField& TVhCustomDataSet::AddLookupField(const QString& name, TVhFieldType type, int size,
                                           TVhCustomDataSet* lookupDataSet, const QString& keyFields,
                                           const QString& lookupKeyFields, const QString& lookupResultField) {
    TVhField& f = AddField(name, type, size);
    f.FKind = TVhFieldKind::Lookup;
    // The lookup data set is held through a QPointer; once it is destroyed, ComputeCalcFields
    // skips this field.
    f.FLookupDataSet = lookupDataSet;
    f.FKeyFields = keyFields;
    f.FLookupKeyFields = lookupKeyFields;
    f.FLookupResultField = lookupResultField;
    return f;
}

const QVariant& TVhCustomDataSet::ActiveValue(const TVhField& field) {
    // While calculated fields are being computed, reads use that row, so an OnCalcFields handler
    // sees the record being computed and not the current one.
    QVariant* row = FCalcRow ? FCalcRow : FCur;
    if (!row || field.FColumn < 0)
        return nullVariant();
    // Calculated and lookup values are computed lazily, on the first read after the slot's flag
    // was cleared.
    if (field.FKind != TVhFieldKind::Data) {
        const int slot = FCalcRow ? FCalcSlot : FSlot;
        if (!FCalcValid[size_t(slot)])
            ComputeCalcFields(slot);
    }
    return row[field.FColumn];
}

void TVhCustomDataSet::EnsureCalcFields(int slot) {
    // Data sets without calculated fields never compute.
    if (FCalcFieldCount > 0 && !FCalcValid[size_t(slot)])
        ComputeCalcFields(slot);
}

void TVhCustomDataSet::ComputeCalcFields(int slot) {
    // The slot is marked valid before computing, so a calculated field read inside OnCalcFields
    // does not start computing the same slot again.
    FCalcValid[size_t(slot)] = 1;
    if (FCalcFieldCount == 0)
        return;
    QVariant* row = Row(slot);
    // The calculated columns follow the data columns; clearing them first stops old results from
    // surviving an update.
    for (int c = FDataColumns; c < FColumns; ++c)
        row[c] = QVariant();
    // The previous calc row, slot and state are saved so a nested computation, such as a lookup
    // data set computing its own fields, returns to the outer one. They are also restored when an
    // exception passes through.
    QVariant* savedRow = FCalcRow;
    const int savedSlot = FCalcSlot;
    const TVhDataSetState savedState = FState;
    FCalcRow = row;
    FCalcSlot = slot;
    auto restore = [&] {
        FCalcRow = savedRow;
        FCalcSlot = savedSlot;
        FState = savedState;
    };
    try {
        for (TVhField* f : FFields) {
            if (f->FKind != TVhFieldKind::Lookup || !f->FLookupDataSet)
                continue;
            QVariantList keys;
            for (TVhField* k : FieldList(f->FKeyFields))
                keys << row[k->FColumn];
            // One key field passes its value alone; several pass a QVariantList in field order.
            // For KeyFields "A;B" that is {A, B}. Lookups run before OnCalcFields, so the handler
            // can read them.
            row[f->FColumn] = f->FLookupDataSet->Lookup(
                f->FLookupKeyFields, keys.size() == 1 ? keys.first() : QVariant(keys), f->FLookupResultField);
        }
        if (OnCalcFields) {
            // The CalcFields state exists only while the handler runs; SetFieldValue checks for
            // it.
            FState = TVhDataSetState::CalcFields;
            OnCalcFields(*this);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TVhCustomDataSet::SetFieldValue(TVhField& field, const QVariant& value) {
    // While computing, only calculated and lookup fields may be set. They are written to the
    // computed row without flags or signals.
    if (FState == TVhDataSetState::CalcFields && FCalcRow) {
        if (field.FKind == TVhFieldKind::Data)
            DatabaseError(QStringLiteral("Field '%1' cannot be modified.").arg(field.FFieldName));
        FCalcRow[field.FColumn] =
            TVhField::ConvertValue(value, field.FDataType, field.FSize, field.FFieldName);
        return;
    }
    if (FState != TVhDataSetState::Edit && FState != TVhDataSetState::Insert)
        DatabaseError(QStringLiteral("Data set not in edit or insert mode."));
    // The read-only check covers data fields only, so calculated fields can be set during an edit.
    if (field.FKind == TVhFieldKind::Data && field.ReadOnly())
        DatabaseError(QStringLiteral("Field '%1' cannot be modified.").arg(field.FFieldName));
    if (field.FColumn < 0 || !FCur)
        DatabaseError(QStringLiteral("Field '%1' has no value to set.").arg(field.FFieldName));
    FCur[field.FColumn] = TVhField::ConvertValue(value, field.FDataType, field.FSize, field.FFieldName);
    // Only data fields mark the column assigned, set Modified and invalidate the slot's calculated
    // values.
    if (field.FKind == TVhFieldKind::Data) {
        FAssigned[size_t(field.FColumn)] = 1;
        FModified = true;
        FCalcValid[size_t(FSlot)] = 0;
    }
    NotifyRowChanged(FPos);
    // FieldChanged is held back while controls are disabled; OnChange always runs.
    if (FDisableCount == 0)
        emit FieldChanged(&field);
    if (field.OnChange)
        field.OnChange(field);
}

QVariant TVhCustomDataSet::ValueAt(int row, int fieldIndex) {
    // The row is an index into the visible view, not a slot; out-of-range indexes give null.
    if (row < 0 || size_t(row) >= FView.size() || fieldIndex < 0 || size_t(fieldIndex) >= FFields.size())
        return QVariant();
    const int slot = FView[size_t(row)];
    const TVhField* f = FFields[size_t(fieldIndex)];
    if (f->FKind != TVhFieldKind::Data)
        EnsureCalcFields(slot);
    return Row(slot)[f->FColumn];
}

QString TVhCustomDataSet::DisplayTextAt(int row, int fieldIndex) {
    if (fieldIndex < 0 || size_t(fieldIndex) >= FFields.size())
        return QString();
    return VhDisplayText(ValueAt(row, fieldIndex), FFields[size_t(fieldIndex)]->FDataType);
}

// ===========================================================================
// Editing

void TVhCustomDataSet::CheckBrowseMode() {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    if (FState == TVhDataSetState::Edit || FState == TVhDataSetState::Insert) {
        // Controls push their pending input first; that input can set Modified, which then chooses
        // Post over Cancel.
        emit UpdateRecordRequested();
        if (FModified)
            Post();
        else
            Cancel();
    }
}

void TVhCustomDataSet::Append() {
    BeginInsertAppend(true);
}
void TVhCustomDataSet::Insert() {
    BeginInsertAppend(false);
}

void TVhCustomDataSet::BeginInsertAppend(bool append) {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only data set."));
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    if (BeforeScroll)
        BeforeScroll(*this);
    // Allocates a constructed, empty row slot for the new record.
    const int slot = NewSlot(true);
    int viewIndex;
    int rowsIndex;
    // Append goes to the end of both lists. Insert goes before the current record, or before the
    // first visible row when there is none. Example: FView [5,2,9] at position 1 puts the new slot
    // at view index 1 and just before slot 2 in FRows.
    if (append || FView.empty() || FPos < 0) {
        viewIndex = append || FView.empty() ? int(FView.size()) : 0;
        rowsIndex = append || FRows.empty() ? int(FRows.size()) : RowsIndexOfSlot(FView.front());
    } else {
        viewIndex = FPos;
        rowsIndex = RowsIndexOfSlot(FSlot);
    }
    // Kept so Cancel can return to the record that was current.
    FPosBeforeInsert = FPos;
    emit RowAboutToBeInserted(viewIndex);
    FRows.insert(FRows.begin() + rowsIndex, slot);
    FView.insert(FView.begin() + viewIndex, slot);
    emit RowInserted(viewIndex);
    SetPosition(viewIndex);
    FBof = FEof = false;
    // While inserting, old values are all null.
    FOldValues.assign(size_t(FDataColumns), QVariant());
    FAssigned.assign(size_t(FDataColumns), 0);
    FState = TVhDataSetState::Insert;
    NotifyState();
    NotifyCurrent();
    try {
        if (OnNewRecord)
            OnNewRecord(*this);
    } catch (...) {
        // A failing OnNewRecord removes the new row again before the error propagates.
        Cancel();
        throw;
    }
    // Values set in OnNewRecord stay assigned but do not count as modified, so CheckBrowseMode
    // cancels such a record rather than posting it.
    FModified = false;
    if (AfterInsert)
        AfterInsert(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void TVhCustomDataSet::Edit() {
    if (FState == TVhDataSetState::Edit || FState == TVhDataSetState::Insert)
        return;
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    if (FView.empty()) {
        Insert();
        return;
    }
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only data set."));
    if (BeforeEdit)
        BeforeEdit(*this);
    // Re-reading needs a UNIQUEKEY that is a column of the update table.
    if (FRefreshOptions.testFlag(roBeforeEdit) && FUniqueKeyField && FUniqueKeyField->FUpdateColumn) {
        ReadRecordInto(FSlot);
        NotifyRowChanged(FPos);
    }
    // Only the data columns are copied; Cancel copies them back.
    FOldValues.assign(FCur, FCur + FDataColumns);
    FAssigned.assign(size_t(FDataColumns), 0);
    FModified = false;
    FState = TVhDataSetState::Edit;
    NotifyState();
    if (AfterEdit)
        AfterEdit(*this);
}

void TVhCustomDataSet::Post() {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    if (FState != TVhDataSetState::Edit && FState != TVhDataSetState::Insert)
        return;
    emit UpdateRecordRequested();
    if (BeforePost)
        BeforePost(*this);
    // Required fields are checked after BeforePost, so the handler can still fill them. Only data
    // fields are checked, and a null value counts as missing.
    for (const TVhField* f : FFields)
        if (f->FRequired && f->FKind == TVhFieldKind::Data && FCur[f->FColumn].isNull())
            DatabaseError(QStringLiteral("Field '%1' must have a value.").arg(f->FFieldName));
    // If the write raises, the data set stays in Edit or Insert state.
    InternalPost();
    EndEdit();
    if (AfterPost)
        AfterPost(*this);
}

// Back to browse after a post: the record leaves the view when it no longer
// passes the filter.
void TVhCustomDataSet::EndEdit() {
    FState = TVhDataSetState::Browse;
    FModified = false;
    FOldValues.clear();
    FAssigned.clear();
    // Calculated values are recomputed from the posted values.
    FCalcValid[size_t(FSlot)] = 0;
    NotifyRowChanged(FPos);
    if (FFiltered && !PassesFilter(FSlot)) {
        const int pos = FPos;
        emit RowAboutToBeRemoved(pos);
        // The record leaves only FView; it stays in FRows, so it shows again when the filter
        // changes. Position keeps its index, clamped: removing row 2 of 3 lands on 1.
        FView.erase(FView.begin() + pos);
        emit RowRemoved(pos);
        SetPosition(FView.empty() ? -1 : qMin(pos, int(FView.size()) - 1));
        FEof = FView.empty();
        FBof = FView.empty();
        NotifyCurrent();
    }
    NotifyState();
}

void TVhCustomDataSet::Cancel() {
    if (!Active())
        return;
    if (FState != TVhDataSetState::Edit && FState != TVhDataSetState::Insert)
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    // A cancelled insert removes the new slot from both lists.
    if (FState == TVhDataSetState::Insert) {
        const int pos = FPos;
        const int slot = FSlot;
        emit RowAboutToBeRemoved(pos);
        FView.erase(FView.begin() + pos);
        const int ri = RowsIndexOfSlot(slot);
        if (ri >= 0)
            FRows.erase(FRows.begin() + ri);
        emit RowRemoved(pos);
        // Returns to the previously current record: an index after the removed row shifts down by
        // one. When there was none (-1), the removed row's index is used, clamped. Inserting into
        // a view with no current record gives 0.
        int back = FPosBeforeInsert;
        if (back >= 0 && back > pos)
            --back;
        if (FView.empty())
            back = -1;
        else
            back = qBound(0, back < 0 ? pos : back, int(FView.size()) - 1);
        SetPosition(back);
        FBof = FEof = FView.empty();
    } else {
        // An edit gets its data columns back from the snapshot.
        std::copy(FOldValues.begin(), FOldValues.end(), FCur);
        FCalcValid[size_t(FSlot)] = 0;
        NotifyRowChanged(FPos);
    }
    FState = TVhDataSetState::Browse;
    FModified = false;
    FOldValues.clear();
    FAssigned.clear();
    NotifyState();
    NotifyCurrent();
    if (AfterCancel)
        AfterCancel(*this);
}

void TVhCustomDataSet::Delete() {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    // Deleting during an insert only cancels the new record; nothing is written.
    if (FState == TVhDataSetState::Insert) {
        Cancel();
        return;
    }
    if (FView.empty())
        DatabaseError(QStringLiteral("Cannot perform this operation on an empty data set."));
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only data set."));
    if (BeforeDelete)
        BeforeDelete(*this);
    if (BeforeScroll)
        BeforeScroll(*this);
    InternalDelete();
    const int pos = FPos;
    const int slot = FSlot;
    // An edit in progress is dropped without the Cancel events, because the record is gone.
    if (FState == TVhDataSetState::Edit) {
        FState = TVhDataSetState::Browse;
        FModified = false;
        FOldValues.clear();
        FAssigned.clear();
    }
    emit RowAboutToBeRemoved(pos);
    FView.erase(FView.begin() + pos);
    const int ri = RowsIndexOfSlot(slot);
    if (ri >= 0)
        FRows.erase(FRows.begin() + ri);
    emit RowRemoved(pos);
    SetPosition(FView.empty() ? -1 : qMin(pos, int(FView.size()) - 1));
    // Deleting the last record leaves the data set at its end.
    FBof = FView.empty() || FPos == 0;
    // Example: 4 rows, deleting index 3 moves to index 2, and Eof is true because 3 >= 3.
    FEof = FView.empty() || pos >= int(FView.size());
    NotifyState();
    NotifyCurrent();
    if (AfterDelete)
        AfterDelete(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

// ===========================================================================
// Notifications

void TVhCustomDataSet::DisableControls() {
    // Calls nest; each needs a matching EnableControls.
    ++FDisableCount;
}

void TVhCustomDataSet::EnableControls() {
    // Extra calls at zero are ignored. Only the outermost call flushes, and only when something
    // was held back; it then sends generic signals rather than each change.
    if (FDisableCount == 0)
        return;
    if (--FDisableCount == 0 && FPendingDataChange) {
        FPendingDataChange = false;
        emit DataChanged();
        emit CurrentRowChanged(FPos);
        emit StateChanged(FState);
    }
}

void TVhCustomDataSet::NotifyRowChanged(int row) {
    // A held change marks pending even for row -1; when enabled, row -1 emits nothing.
    if (FDisableCount > 0)
        FPendingDataChange = true;
    else if (row >= 0)
        emit RowChanged(row);
}

void TVhCustomDataSet::NotifyCurrent() {
    if (FDisableCount > 0)
        FPendingDataChange = true;
    else
        emit CurrentRowChanged(FPos);
}

void TVhCustomDataSet::NotifyState() {
    if (FDisableCount > 0)
        FPendingDataChange = true;
    else
        emit StateChanged(FState);
}

void TVhCustomDataSet::ResetStarted() {
    // Reset signals are always sent, even while controls are disabled, so views never disagree
    // about the row count.
    emit DataSetAboutToReset();
}

// The current row after a reset follows the same held-back rule as NotifyCurrent.
void TVhCustomDataSet::ResetFinished() {
    emit DataSetReset();
    if (FDisableCount > 0)
        FPendingDataChange = true;
    else
        emit CurrentRowChanged(FPos);
}
