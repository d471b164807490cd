#pragma once
// The grid sorter bound to a QTableView (see logic/search/VhGridSortLib.h).
//
//   GridSorter = new TVhGridSorter(this, DBGridFI);
//   GridSorter->SetSecondarySortFields("FINO, UNIQUEKEY");
//   GridSorter->AltSortDefs() << "DATETIME=[Date]\"DATE\", TIME" << ...;
//   GridSorter->AfterSort = [this](TVhCustomGridSorter& s) { ... s.SortFieldName() ... };
//   GridSorter->SetSortOrder("FINO", false);
//
// At creation the sorter makes the grid's column titles clickable and takes
// over their clicks: a click sorts by the field the column shows (the
// TVhDataSetModel under the grid's model, through any proxy models, tells
// which field that is).  The query re-ordered is the data set of that model at
// creation.  The title of the sorted column shows the header's sort arrow in
// the current direction; every other title shows none.  The grid's own
// item-model sorting stays off: rows are never sorted on the client.

#include "logic/search/VhGridSortLib.h"

#include <QPointer>

class QAbstractItemModel;
class QTableView;

class TVhGridSorter : public TVhCustomGridSorter {
    Q_OBJECT

public:
    TVhGridSorter(QObject* owner, QTableView* grid);
    ~TVhGridSorter() override;

    QTableView* Grid() const { return FGrid; }

    // The name of the field shown in a (logical) column of the grid, or empty
    // when the column shows no field of a data set.
    QString ColumnFieldName(int column) const;

    // Draws the title images again (after the grid's columns changed).
    void UpdateTitleImages();

private:
    void GridTitleClick(int column);
    void WatchModel(QAbstractItemModel* model);

    QPointer<QTableView> FGrid;
};
