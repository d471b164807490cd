/*
 * Presents a data set to Qt item views as a flat, read-only table whose columns are the visible
 * fields and whose rows are the records. TVhDataSetModel caches the visible field indexes and the
 * row count in Reload. It keeps them in step by turning each data set signal into the matching
 * begin/end notification of QAbstractItemModel. TVhDataSetColumnsModel sits on such a model, maps
 * its chosen field names to source columns after every reset or layout change, and passes row
 * inserts, removals and changes through.
 */
#include "db/VhDataSetModel.h"

#include "db/VhDataSet.h"

TVhDataSetModel::TVhDataSetModel(TVhCustomDataSet* dataSet, QObject* parent) : QAbstractTableModel(parent) {
    SetDataSet(dataSet);
}

void TVhDataSetModel::SetDataSet(TVhCustomDataSet* dataSet) {
    // The reset brackets the switch so views never read the old data set's columns with the new
    // one's rows; the old data set's signals are cut first.
    beginResetModel();
    if (FDataSet)
        disconnect(FDataSet, nullptr, this, nullptr);
    FDataSet = dataSet;
    Reload();
    Connect();
    endResetModel();
}

// Field indexes are cached, not fields; an absent or inactive data set yields no columns and no
// rows.
void TVhDataSetModel::Reload() {
    FColumns.clear();
    FRowCount = 0;
    if (!FDataSet || !FDataSet->Active())
        return;
    for (int i = 0; i < FDataSet->FieldCount(); ++i)
        if (FDataSet->Fields(i)->Visible())
            FColumns << i;
    FRowCount = FDataSet->RecordCount();
}

void TVhDataSetModel::Connect() {
    if (!FDataSet)
        return;
    TVhCustomDataSet* ds = FDataSet;
    connect(ds, &TVhCustomDataSet::DataSetAboutToReset, this, [this] {
        // FResetting pairs the data set's reset signals, so a repeated AboutToReset does not nest
        // beginResetModel, and a Reset without one only reloads.
        if (!FResetting) {
            FResetting = true;
            beginResetModel();
        }
    });
    connect(ds, &TVhCustomDataSet::DataSetReset, this, [this] {
        Reload();
        if (FResetting) {
            FResetting = false;
            endResetModel();
        }
    });
    connect(ds, &TVhCustomDataSet::RowAboutToBeInserted, this,
            [this](int row) { beginInsertRows(QModelIndex(), row, row); });
    connect(ds, &TVhCustomDataSet::RowInserted, this, [this](int) {
        // The count grows between begin and end, because Qt expects the new row to exist when
        // endInsertRows runs.
        ++FRowCount;
        endInsertRows();
    });
    connect(ds, &TVhCustomDataSet::RowAboutToBeRemoved, this,
            [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
    connect(ds, &TVhCustomDataSet::RowRemoved, this, [this](int) {
        --FRowCount;
        endRemoveRows();
    });
    connect(ds, &TVhCustomDataSet::RowChanged, this, [this](int row) {
        // Rows outside the cached count are ignored.
        if (row >= 0 && row < FRowCount && !FColumns.isEmpty())
            emit dataChanged(index(row, 0), index(row, int(FColumns.size()) - 1));
    });
    connect(ds, &TVhCustomDataSet::DataChanged, this, [this] {
        // Every cell is repainted, and the headers too, since they show display labels.
        if (FRowCount > 0 && !FColumns.isEmpty())
            emit dataChanged(index(0, 0), index(FRowCount - 1, int(FColumns.size()) - 1));
        if (!FColumns.isEmpty())
            emit headerDataChanged(Qt::Horizontal, 0, int(FColumns.size()) - 1);
    });
    connect(ds, &TVhCustomDataSet::CurrentRowChanged, this, [this](int row) { emit CurrentRowChanged(row); });
    // The cached columns and rows are dropped so views never index the destroyed data set.
    connect(ds, &QObject::destroyed, this, [this] {
        beginResetModel();
        FColumns.clear();
        FRowCount = 0;
        endResetModel();
    });
}

TVhField* TVhDataSetModel::ColumnField(int column) const {
    if (!FDataSet || column < 0 || column >= FColumns.size())
        return nullptr;
    const int fi = FColumns[column];
    // The field count is checked again in case the data set's fields changed since the last
    // reload.
    return fi < FDataSet->FieldCount() ? FDataSet->Fields(fi) : nullptr;
}

int TVhDataSetModel::FieldColumn(const QString& fieldName) const {
    // Only visible fields are searched, and names are compared case-insensitively.
    for (int c = 0; c < FColumns.size(); ++c)
        if (const TVhField* f = ColumnField(c);
            f && f->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int TVhDataSetModel::CurrentRow() const {
    return FDataSet ? FDataSet->CurrentRow() : -1;
}

int TVhDataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FRowCount;
}

int TVhDataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TVhDataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !FDataSet || index.row() >= FRowCount || index.column() >= FColumns.size())
        return QVariant();
    const TVhField* f = ColumnField(index.column());
    if (!f)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // The field's index in the data set, not the model column, addresses the value.
        return FDataSet->DisplayTextAt(index.row(), f->Index());
    case Qt::EditRole:
    case Qt::UserRole:
        return FDataSet->ValueAt(index.row(), f->Index());
    case Qt::TextAlignmentRole:
        switch (f->DataType()) {
        case TVhFieldType::Integer:
        case TVhFieldType::SmallInt:
        case TVhFieldType::BigInt:
        case TVhFieldType::Float:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    default:
        return QVariant();
    }
}

QVariant TVhDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole && section >= 0 && section < FRowCount)
            return section + 1;
        return QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    const TVhField* f = ColumnField(section);
    return f ? QVariant(f->DisplayLabel()) : QVariant();
}

Qt::ItemFlags TVhDataSetModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells are never editable through the model.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

// --- TVhDataSetColumnsModel ----------------------------------------------------

TVhDataSetColumnsModel::TVhDataSetColumnsModel(TVhDataSetModel* source, QList<TColumn> columns,
                                               QObject* parent)
    : QAbstractTableModel(parent), FSource(source), FColumns(std::move(columns)) {
    // Layout changes are handled as full resets because source columns may have moved, and the
    // mapping is rebuilt afterwards.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        FindSourceColumns();
        endResetModel();
    });
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::layoutChanged, this, [this] {
        FindSourceColumns();
        endResetModel();
    });
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                // The changed range is widened to all of this model's columns, since which source
                // column changed is not mapped back.
                emit dataChanged(index(from.row(), 0), index(to.row(), columnCount() - 1));
            });
    FindSourceColumns();
}

void TVhDataSetColumnsModel::FindSourceColumns() {
    FSourceColumns.clear();
    for (const TColumn& c : std::as_const(FColumns))
        FSourceColumns.append(FSource->FieldColumn(c.FieldName));
}

int TVhDataSetColumnsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FSource->rowCount();
}

int TVhDataSetColumnsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TVhDataSetColumnsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    // Asked for every cell shown: the source column was found with the layout.
    const int column = FSourceColumns.at(index.column());
    if (column < 0)
        return QString();
    // Only display text is passed on, so EditRole also yields text.
    return FSource->index(index.row(), column).data(Qt::DisplayRole).toString();
}

QVariant TVhDataSetColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < FColumns.size())
        return FColumns.at(section).Title;
    return QVariant();
}
