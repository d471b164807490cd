#pragma once
// The FI list as the main window's grid shows it.
//
// TFIGridModel lays itself over the model of the FI module's main list
// (dsFIMainGrid) and gives the grid: the column titles (FIGridColumns, the
// area titles replaced at the first showing), the reason text for the stored
// code, the report type's colour in the State column (lime for a field
// interview, else yellow for intelligence, else fuchsia for a search
// warrant), a picture in the MNI column for a report with a person not linked
// to the master name index, and in mobile mode bold rows, struck through once
// transmitted.  TFIStateColumnDelegate paints the State column's colour also
// on the selected row.

#include <QHash>
#include <QIdentityProxyModel>
#include <QList>
#include <QStyledItemDelegate>

class TVhDataSetModel;

// One column of the grid: field, width in characters, title.
struct TFIGridColumn {
    const char* FieldName;
    int Width;
    const char* Title;
};
// The columns of the grid, in order.
const QList<TFIGridColumn>& FIGridColumns();

class TFIGridModel final : public QIdentityProxyModel {
    Q_OBJECT
public:
    TFIGridModel(TVhDataSetModel* source, bool mobile, QObject* parent);

    void SetTitle(const QString& fieldName, const QString& title);

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Asked for every cell of every repaint: columns are compared by number.
    QVariant data(const QModelIndex& index, int role) const override;

    // The report type colour of a row (invalid: no type).
    QColor TypeColour(int row) const;

private:
    // The source columns the grid treats apart (-1: not in the list).
    struct TColumns {
        int State = -1, NoLinkPicture = -1, Reason = -1, Inter = -1, Intel = -1, SWarrant = -1,
            Transmitted = -1;
    };

    void FindColumns();
    QVariant Value(int row, int column) const;

    TVhDataSetModel* FSource;
    bool FMobile;
    TColumns FColumns;
    QHash<QString, QString> FTitles;
};

// The State column: the report type's colour fills the cell, selected or not.
class TFIStateColumnDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
