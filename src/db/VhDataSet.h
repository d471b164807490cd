#pragma once
// Data sets: the rows of a statement held on the client, with fields,
// navigation, editing and the events the data modules handle.
//
// TVhCustomDataSet runs its statement on a TVhSQLDatabase and keeps the whole
// result in a client buffer (the program needs record counts, scrolling both
// ways and bookmarks).  Values are converted once, when they are fetched, to
// the type of their field: dates become QDateTime (SQLite stores them as
// text), booleans become bool (they are stored as 0/1), strings lose their
// trailing blanks when TrimVarChar is set.
//
// States: Inactive (closed), Browse, Edit, Insert.  Changes are written
// through the connection when they are posted: an edit writes only the fields
// that changed, keyed by the record's UNIQUEKEY; an insert writes the fields
// that were assigned; both only to the table the data set updates (the first
// table after FROM, or the table of a table component).  Fields that are not
// columns of that table - joined, aliased, calculated and lookup fields - are
// never written.  A data set without a UNIQUEKEY field can be read, but an
// edit cannot be posted and a record cannot be deleted.
//
// Events run in the order such data sets use:
//   Open:    BeforeOpen, [open], AfterOpen, AfterScroll
//   Close:   (Cancel when editing), BeforeClose, [close], AfterClose
//   Insert:  BeforeInsert, BeforeScroll, OnNewRecord, AfterInsert, AfterScroll
//   Edit:    BeforeEdit, [re-read when RefreshOptions has roBeforeEdit], AfterEdit
//   Post:    BeforePost, [write], AfterPost
//   Cancel:  BeforeCancel, [cancel], AfterCancel
//   Delete:  BeforeDelete, BeforeScroll, [delete], AfterDelete, AfterScroll
//   Moving:  BeforeScroll, [move], AfterScroll
//   Refresh: BeforeRefresh, [re-run], AfterRefresh
// Moving, inserting, refreshing or closing while a record is edited first
// posts it when it was modified, else cancels it.  Edit on an empty data set
// inserts.
//
// Errors of the database and of the data set are raised as EDatabaseError
// whose message starts with the data set's name: "<name>: <message>".
//
// The class lives in several units: VhFields.cpp (fields, parameters and
// their values), VhDataSetColumns.cpp (which fields a result has),
// VhDataSetBuffer.cpp (the rows, navigation, bookmarks and the client
// filter), VhDataSetWrite.cpp (the statements of post and delete, built by
// VhSqlBuilder.h) and VhDataSet.cpp (opening, editing and the events).

#include "core/utErrors.h"
#include "core/utFilterExpr.h"
#include "db/VhSqlText.h"

#include <QDateTime>
#include <QFlags>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QSqlQuery;
class TVhConnection;
class TVhSQLDatabase;
class TVhCustomDataSet;

enum class TVhFieldType { Unknown, String, Memo, Integer, SmallInt, BigInt, Boolean, DateTime, Float, Blob };
QString FieldTypeName(TVhFieldType type);

enum class TVhFieldKind { Data, Calculated, Lookup };

enum class TVhDataSetState { Inactive, Browse, Edit, Insert, CalcFields };
QString DataSetStateName(TVhDataSetState state);

enum TVhLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TVhLocateOptions, TVhLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVhLocateOptions)

// When the current record is re-read from the server.
enum TVhRefreshOption { roAfterInsert = 0x1, roAfterUpdate = 0x2, roBeforeEdit = 0x4 };
Q_DECLARE_FLAGS(TVhRefreshOptions, TVhRefreshOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVhRefreshOptions)

// Options of the data sets that change what is fetched and written.
struct TVhDataSetOptions {
    bool TrimVarChar = false; // trailing blanks of strings are removed on fetch
    bool QuoteNames = false;  // generated statements quote table and column names
};

// ---------------------------------------------------------------------------
// Fields

class TVhField {
public:
    TVhField(const TVhField&) = delete;
    TVhField& operator=(const TVhField&) = delete;

    TVhCustomDataSet* DataSet() const { return FDataSet; }
    const QString& FieldName() const { return FFieldName; }
    TVhFieldType DataType() const { return FDataType; }
    int Size() const { return FSize; } // characters of a string field; 0 otherwise
    TVhFieldKind Kind() const { return FKind; }
    bool IsCalculated() const { return FKind != TVhFieldKind::Data; }
    int Index() const { return FIndex; } // position in the data set's field list
    // The field was declared by the program (it lives until the data set is
    // destroyed); other fields are made when the data set opens.
    bool IsDeclared() const { return FDeclared; }
    // A column of the table the data set updates: posting writes it.
    bool IsUpdateColumn() const { return FUpdateColumn; }

    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString& label);
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible);
    // Fields that are not written when the data set posts (joined, aliased
    // and expression columns) are read-only as well.
    bool ReadOnly() const { return FReadOnly || FAutoReadOnly; }
    void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
    bool Required() const { return FRequired; }
    void SetRequired(bool required) { FRequired = required; }

    // The value in the current record (or the record whose calculated fields
    // are being computed).  Null is an invalid QVariant.
    const QVariant& Value() const;
    bool IsNull() const { return Value().isNull(); }
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    double AsFloat() const;
    QByteArray AsBytes() const;
    // The value as shown to people: dates in the short date format (with the
    // time when it is not midnight), booleans as True/False.
    QString DisplayText() const;
    // The value when the current edit started (the stored value while browsing).
    QVariant OldValue() const;
    // Writes a binary or text field to a stream.
    void SaveToStream(QIODevice& stream) const;

    // Setting a value needs the data set in Edit or Insert state (calculated
    // and lookup fields: also while their values are computed).  The value is
    // converted to the field's type; a string longer than the field's size is
    // cut.  Raises EConvertError for a value that does not convert.
    void SetValue(const QVariant& value);
    void SetAsString(const QString& value);
    void SetAsInteger(int value) { SetValue(value); }
    void SetAsLargeInt(qint64 value) { SetValue(value); }
    void SetAsBoolean(bool value) { SetValue(value); }
    void SetAsDateTime(const QDateTime& value) { SetValue(value); }
    void SetAsFloat(double value) { SetValue(value); }
    void Clear() { SetValue(QVariant()); }

    // Called after the value was set in Edit or Insert state.
    std::function<void(TVhField&)> OnChange;

    // Lookup fields: the value of LookupResultField in the record of
    // LookupDataSet whose LookupKeyFields equal this data set's KeyFields
    // (field lists separated by ';').
    TVhCustomDataSet* LookupDataSet() const;
    const QString& KeyFields() const { return FKeyFields; }
    const QString& LookupKeyFields() const { return FLookupKeyFields; }
    const QString& LookupResultField() const { return FLookupResultField; }

    // Converts a value to a field type: the stored form of that type.  Raises
    // EConvertError when it does not convert.
    static QVariant ConvertValue(const QVariant& value, TVhFieldType type, int size,
                                 const QString& fieldName);

private:
    friend class TVhCustomDataSet;
    TVhField(TVhCustomDataSet* dataSet, const QString& name, TVhFieldType type, int size, TVhFieldKind kind)
        : FDataSet(dataSet), FFieldName(name), FDataType(type), FSize(size), FKind(kind) {}

    TVhCustomDataSet* FDataSet;
    QString FFieldName;
    TVhFieldType FDataType;
    int FSize;
    TVhFieldKind FKind;
    int FIndex = -1;
    int FColumn = -1; // column in the record buffer
    bool FDeclared = false;
    bool FUpdateColumn = false;
    bool FAutoReadOnly = false; // read-only because it is not written
    QString FDisplayLabel;
    bool FVisible = true;
    bool FReadOnly = false;
    bool FRequired = false;
    QPointer<TVhCustomDataSet> FLookupDataSet;
    QString FKeyFields;
    QString FLookupKeyFields;
    QString FLookupResultField;
};

// ---------------------------------------------------------------------------
// Parameters

enum class TVhParamDirection { Input, Output, InputOutput, Result };

class TVhParam {
public:
    TVhParam(const QString& name, TVhFieldType type = TVhFieldType::Unknown,
             TVhParamDirection direction = TVhParamDirection::Input, int size = 0)
        : FName(name), FDataType(type), FDirection(direction), FSize(size) {}

    const QString& Name() const { return FName; }
    TVhFieldType DataType() const { return FDataType; }
    void SetDataType(TVhFieldType type) { FDataType = type; }
    TVhParamDirection Direction() const { return FDirection; }
    void SetDirection(TVhParamDirection direction) { FDirection = direction; }
    int Size() const { return FSize; }
    void SetSize(int size) { FSize = size; }

    const QVariant& Value() const { return FValue; }
    void SetValue(const QVariant& value) { FValue = value; }
    bool IsNull() const { return FValue.isNull(); }
    void Clear() { FValue = QVariant(); }
    QString AsString() const;
    void SetAsString(const QString& v);
    int AsInteger() const { return FValue.toInt(); }
    void SetAsInteger(int v);
    bool AsBoolean() const;
    void SetAsBoolean(bool v);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime& v);
    double AsFloat() const { return FValue.toDouble(); }
    void SetAsFloat(double v);
    // The value as it is bound: a typed null for a null of a known type.
    QVariant BindValue() const;

private:
    QString FName;
    TVhFieldType FDataType;
    TVhParamDirection FDirection;
    int FSize;
    QVariant FValue;
};

class TVhParams {
public:
    explicit TVhParams(std::function<QString()> ownerName = {}) : FOwnerName(std::move(ownerName)) {}
    int Count() const { return int(FItems.size()); }
    TVhParam& Items(int i) const { return *FItems[size_t(i)]; }
    // The parameter of that name (compared without regard to case), or nullptr.
    TVhParam* FindParam(const QString& name) const;
    // Raises EDatabaseError "<owner>: Parameter 'X' not found." for a missing name.
    TVhParam& ParamByName(const QString& name) const;
    TVhParam& CreateParam(TVhFieldType type, const QString& name, TVhParamDirection direction, int size = 0);
    void Clear() { FItems.clear(); }
    // Makes the list hold exactly these names, in this order, keeping the
    // type and value of every name it held before.
    void SetNames(const QStringList& names);
    // name -> bound value of every parameter.
    QVariantMap ValueMap() const;

private:
    std::function<QString()> FOwnerName;
    std::vector<std::unique_ptr<TVhParam>> FItems;
};

// ---------------------------------------------------------------------------
// Bookmarks

// A position in a data set.  It stays valid while the record is in the
// buffer; after a refresh it finds the record again by its UNIQUEKEY.
struct TVhBookmark {
    int slot = -1;
    quint64 generation = 0;
    QString uniqueKey;
    bool IsEmpty() const { return slot < 0 && uniqueKey.isEmpty(); }
};

// ---------------------------------------------------------------------------
// The data set

class TVhCustomDataSet : public QObject {
    Q_OBJECT

public:
    using TDataSetNotify = std::function<void(TVhCustomDataSet&)>;
    using TFilterRecordEvent = std::function<bool(TVhCustomDataSet&)>;

    explicit TVhCustomDataSet(QObject* owner = nullptr);
    ~TVhCustomDataSet() override;

    // The name used in messages: the object name, else the class name.
    QString Name() const;

    TVhSQLDatabase* Connection() const;
    void SetConnection(TVhSQLDatabase* connection);

    // --- state ---
    TVhDataSetState State() const { return FState; }
    bool Active() const { return FState != TVhDataSetState::Inactive; }
    void SetActive(bool active);
    virtual void Open();
    virtual void Close();
    // A field was set since the edit or insert started.
    bool Modified() const { return FModified; }

    // --- navigation (over the records that pass the filter) ---
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves by `distance` records (negative: backwards); returns how far it moved.
    int MoveBy(int distance);
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool IsEmpty() const { return FView.empty(); }
    int RecordCount() const { return int(FView.size()); }
    // 1-based number of the current record; 0 when there is none.
    int RecNo() const { return FPos < 0 ? 0 : FPos + 1; }
    void SetRecNo(int recNo);

    TVhBookmark GetBookmark() const;
    // Raises EDatabaseError when the record is no longer there.
    void GotoBookmark(const TVhBookmark& bookmark);
    bool BookmarkValid(const TVhBookmark& bookmark) const;
    void FreeBookmark(TVhBookmark& bookmark) { bookmark = TVhBookmark(); }

    // Moves to the first record whose fields (names separated by ';') hold the
    // values (one value, or a QVariantList with one value per field).
    bool Locate(const QString& keyFields, const QVariant& keyValues, TVhLocateOptions options = {});
    // The value(s) of resultFields in the first such record, without moving;
    // null when there is none.
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);

    // Runs the statement again, staying on the same record (found by
    // UNIQUEKEY) when it is still there.
    virtual void Refresh();
    // Reads the current record again from the server.  Raises EDatabaseError
    // when it no longer exists there.
    void RefreshRecord();

    // --- client-side filter ---
    QString Filter() const { return FFilterText; }
    // Raises EFilterExpressionError for bad syntax (and, when open and
    // filtered, for a field the data set does not have).
    void SetFilter(const QString& text);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool filtered);
    TFilterOptions FilterOptions() const { return FFilterOptions; }
    void SetFilterOptions(TFilterOptions options);
    // Called for each record while Filtered is set; false hides it.
    TFilterRecordEvent OnFilterRecord;

    // --- attached controls ---
    // While disabled (calls nest), changes of values, position and state are
    // not reported; EnableControls reports them once (DataChanged,
    // CurrentRowChanged, StateChanged).  Rows inserted or removed and resets
    // are always reported, so a model never disagrees with the data set.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // --- fields ---
    int FieldCount() const { return int(FFields.size()); }
    TVhField* Fields(int i) const { return FFields[size_t(i)]; }
    TVhField* FindField(const QString& name) const;
    // Raises EDatabaseError "<name>: Field 'X' not found." for a missing field.
    TVhField& FieldByName(const QString& name) const;
    QStringList FieldNames() const;
    // Declared fields, set up before the data set opens.  A declared data
    // field gives the type, size and label of the column of that name (the
    // column must be in the result); columns without a declaration become
    // fields as well.  Raises when the data set is open or the name is taken.
    TVhField& AddField(const QString& name, TVhFieldType type, int size = 0);
    TVhField& AddCalculatedField(const QString& name, TVhFieldType type, int size = 0);
    TVhField& AddLookupField(const QString& name, TVhFieldType type, int size,
                             TVhCustomDataSet* lookupDataSet, const QString& keyFields,
                             const QString& lookupKeyFields, const QString& lookupResultField);

    // --- parameters ---
    TVhParams& Params() { return FParams; }
    const TVhParams& Params() const { return FParams; }
    TVhParam& ParamByName(const QString& name) { return FParams.ParamByName(name); }
    TVhParam* FindParam(const QString& name) { return FParams.FindParam(name); }

    // --- editing ---
    virtual void Append();
    virtual void Insert();
    virtual void Edit();
    virtual void Post();
    virtual void Cancel();
    virtual void Delete();
    // Posts a modified edit or insert, cancels an unmodified one.
    void CheckBrowseMode();
    bool CanModify() const { return Active() && !FReadOnly; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }

    // --- options ---
    TVhDataSetOptions& Options() { return FOptions; }
    const TVhDataSetOptions& Options() const { return FOptions; }
    TVhRefreshOptions RefreshOptions() const { return FRefreshOptions; }
    void SetRefreshOptions(TVhRefreshOptions options) { FRefreshOptions = options; }
    // Rows fetched at a time (kept for stored definitions: the whole result
    // is always fetched).
    int FetchRows() const { return FFetchRows; }
    void SetFetchRows(int rows) { FFetchRows = rows; }

    // The table the data set updates (without database and owner), or empty.
    QString UpdatingTable() const;
    TVhSqlTableRef UpdateTableRef() const { return ResolveUpdateTable(); }

    // --- events (assigned by the data modules) ---
    TDataSetNotify BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotify BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotify BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotify BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotify BeforeRefresh, AfterRefresh;
    TDataSetNotify OnNewRecord, OnCalcFields;

    // --- for views (table model, field binder) ---
    // The visible row of the current record, or -1.
    int CurrentRow() const { return FPos; }
    // A field's value in any visible row (calculated fields are computed).
    QVariant ValueAt(int row, int fieldIndex);
    // The display text of a field in any visible row.
    QString DisplayTextAt(int row, int fieldIndex);

    // Raises EDatabaseError "<name>: <message>".
    [[noreturn]] void DatabaseError(const QString& message) const;

signals:
    // The whole content changes (open, close, refresh, filter).
    void DataSetAboutToReset();
    void DataSetReset();
    void RowAboutToBeInserted(int row);
    void RowInserted(int row);
    void RowAboutToBeRemoved(int row);
    void RowRemoved(int row);
    // Values of a row changed (field set, post, cancel, re-read).
    void RowChanged(int row);
    // Values of any row may have changed (after the controls were enabled again).
    void DataChanged();
    void CurrentRowChanged(int row);
    void StateChanged(TVhDataSetState state);
    void FieldChanged(TVhField* field);
    // Attached controls write their pending input to the fields now (before
    // a post, and before moving off an edited record).
    void UpdateRecordRequested();

protected:
    // The statement to open, in the program's form, with macros expanded.
    virtual QString SelectStatement() const = 0;
    // The table the data set updates.
    virtual TVhSqlTableRef ResolveUpdateTable() const;
    // Runs the statement and returns the query, positioned before the first row.
    virtual QSqlQuery ExecuteSelect(TVhConnection& connection, const QString& statement,
                                    const QVariantMap& params);
    // Raises EDatabaseError when the data set cannot be opened now.
    virtual void CheckCanOpen() const {}

    // The open connection (opened when needed).
    TVhConnection& RawConnection() const;
    // Runs a statement through the connection; database errors are raised
    // with the data set's name.
    QSqlQuery ExecStatement(const QString& sql, const QVariantMap& params);
    // Re-raises a database error with the data set's name in front.
    [[noreturn]] void RaiseWithName(const EDatabaseError& e) const;

    void SetState(TVhDataSetState state);
    // The field named UNIQUEKEY (any letter case), or nullptr.
    TVhField* UniqueKeyField() const;
    // Called when a change to the statement text closes the data set.
    void StatementChanged();

private:
    struct TConverter;
    struct TColumnMeta;
    friend class TVhField;

    // record buffer
    QVariant* Row(int slot) const;
    int NewSlot(bool construct);
    void FreeRows();
    void ClearBuffer();
    void ConvertFetched(QVariant& value, TConverter& converter);
    void FetchAll(QSqlQuery& query);
    void ConvertRow(QSqlQuery& query, QVariant* row);
    void ReadUpdateColumns(TVhConnection& connection);
    void SetupFields(QSqlQuery& query, TVhConnection& connection, const QString& statement);
    void DestroyDynamicFields();

    // position and view
    void RebuildView();
    bool PassesFilter(int slot);
    void SetPosition(int pos);
    int ViewIndexOfSlot(int slot) const;
    int RowsIndexOfSlot(int slot) const;
    void DoScroll(const std::function<void()>& move, bool alwaysAfter);

    // values
    const QVariant& ActiveValue(const TVhField& field);
    void SetFieldValue(TVhField& field, const QVariant& value);
    void EnsureCalcFields(int slot);
    void ComputeCalcFields(int slot);
    bool HasCalcFields() const { return FCalcFieldCount > 0; }
    bool RowMatches(int slot, const QList<TVhField*>& fields, const QVariantList& values,
                    TVhLocateOptions options);
    QList<TVhField*> FieldList(const QString& names) const;

    // writing
    void InternalPost();
    void InternalDelete();
    QVariant WriteValue(const TVhField& field) const;
    void ReadRecordInto(int slot);
    QString QuotedName(const QString& name) const;
    QString UpdateTableSqlName() const;
    void CheckUniqueKey(const char* action) const;
    void BeginInsertAppend(bool append);
    void EndEdit();

    // notifications
    void NotifyRowChanged(int row);
    void NotifyCurrent();
    void NotifyState();
    void ResetStarted();
    void ResetFinished();

    QPointer<TVhSQLDatabase> FConnection;
    TVhDataSetState FState = TVhDataSetState::Inactive;
    TVhDataSetOptions FOptions;
    TVhRefreshOptions FRefreshOptions;
    int FFetchRows = 25;
    bool FReadOnly = false;
    TVhParams FParams;

    // fields
    std::vector<TVhField*> FFields;                   // in order
    std::vector<std::unique_ptr<TVhField>> FDeclared; // declared fields
    std::vector<std::unique_ptr<TVhField>> FDynamic;  // made at open
    QHash<QString, TVhField*> FFieldIndex;            // upper-case name -> field
    std::vector<TConverter> FConverters;              // one per result column
    QHash<qint64, QVariant> FMidnights;               // fetch: day -> the date at midnight
    int FDataColumns = 0;
    int FColumns = 0;
    int FCalcFieldCount = 0;
    TVhField* FUniqueKeyField = nullptr;
    TVhSqlTableRef FUpdateTable;
    QSet<QString> FUpdateColumnsCache; // columns of the update table (driver)
    QString FUpdateColumnsKey;         // connect count and table of that cache

    // buffer: rows in chunks; a slot is a row's fixed place
    std::vector<QVariant*> FChunks; // raw memory; FSlotCount rows are constructed
    int FSlotCount = 0;
    std::vector<unsigned char> FCalcValid; // per slot
    std::vector<int> FRows;                // all records in order (slots)
    std::vector<int> FView;                // the records that pass the filter (slots)
    quint64 FGeneration = 0;               // changes when the buffer is refilled

    // position
    int FPos = -1;
    int FSlot = -1;           // slot of the current record
    QVariant* FCur = nullptr; // values of the current record
    bool FBof = true;
    bool FEof = true;
    int FCalcSlot = -1; // record whose calculated fields are being computed
    QVariant* FCalcRow = nullptr;

    // edit buffer
    std::vector<QVariant> FOldValues;
    std::vector<unsigned char> FAssigned;
    bool FModified = false;
    int FInsertRowsIndex = -1;
    int FPosBeforeInsert = -1;

    // filter
    QString FFilterText;
    bool FFiltered = false;
    TFilterOptions FFilterOptions;
    TFilterExpression FFilter;

    int FDisableCount = 0;
    bool FPendingDataChange = false;
};
