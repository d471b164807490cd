#pragma once
// A table model over a data set, for QTableView and other item views.
//
// Columns are the visible fields (header: display label), rows the records
// that pass the data set's filter, in the data set's order.  The model follows
// the data set: opening, closing, refreshing and filtering reset it; inserts
// and deletes insert and remove rows; changed values repaint their row.  It
// reports the data set's current record through CurrentRowChanged.  The model
// is read-only: edits go through the data set (and the field binder).
//
// Roles: DisplayRole gives the field's display text, EditRole and UserRole the
// value, TextAlignmentRole right-aligns numbers.

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

class TVhCustomDataSet;
class TVhField;

class TVhDataSetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TVhDataSetModel(TVhCustomDataSet* dataSet = nullptr, QObject* parent = nullptr);

    TVhCustomDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TVhCustomDataSet* dataSet);

    // The field shown in a column, or nullptr.
    TVhField* ColumnField(int column) const;
    // The column that shows a field (by name), or -1.
    int FieldColumn(const QString& fieldName) const;
    // The row of the data set's current record, or -1.
    int CurrentRow() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void CurrentRowChanged(int row);

private:
    void Reload();
    void Connect();

    QPointer<TVhCustomDataSet> FDataSet;
    QList<int> FColumns; // field indexes of the visible fields
    int FRowCount = 0;
    bool FResetting = false;
};

// Chosen fields of a data-set model as columns with titles of their own (a
// person grid, a look-up's list).  It follows the source model's resets, row
// inserts and removals and changed rows.  DisplayRole and EditRole give the
// field's display text; a field the data set does not have gives an empty
// column.  Read-only unless a subclass says otherwise.
class TVhDataSetColumnsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    struct TColumn {
        QString FieldName;
        QString Title;
    };
    TVhDataSetColumnsModel(TVhDataSetModel* source, QList<TColumn> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void FindSourceColumns();

    TVhDataSetModel* FSource;
    QList<TColumn> FColumns;
    QList<int> FSourceColumns; // the source's column of each column (-1: none)
};
