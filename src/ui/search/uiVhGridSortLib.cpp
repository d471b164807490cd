#include "ui/search/uiVhGridSortLib.h"

#include "core/utUserPrompts.h"
#include "db/VhDataSet.h"
#include "db/VhDataSetModel.h"
#include "db/VhMSAccess.h"

#include <QAbstractProxyModel>
#include <QHeaderView>
#include <QTableView>

namespace {

// The data-set model under `model` (the model itself or the source of its
// proxies); `column` is mapped to that model's column on the way down.
const TVhDataSetModel* DataSetModelOf(const QAbstractItemModel* model, int& column) {
    while (model) {
        if (const auto* dsm = qobject_cast<const TVhDataSetModel*>(model))
            return dsm;
        const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model);
        if (!proxy)
            return nullptr;
        // Columns are mapped through a row; without rows the proxy is taken
        // to keep its source's columns.
        if (column >= 0 && proxy->rowCount() > 0) {
            const QModelIndex source = proxy->mapToSource(proxy->index(0, column));
            if (!source.isValid())
                return nullptr;
            column = source.column();
        }
        model = proxy->sourceModel();
    }
    return nullptr;
}

TVhCustomMSQuery* GridQuery(const QTableView* grid) {
    int column = -1;
    const TVhDataSetModel* model = grid ? DataSetModelOf(grid->model(), column) : nullptr;
    return model ? qobject_cast<TVhCustomMSQuery*>(model->DataSet()) : nullptr;
}

} // namespace

TVhGridSorter::TVhGridSorter(QObject* owner, QTableView* grid)
    : TVhCustomGridSorter(owner, GridQuery(grid)), FGrid(grid) {
    if (!grid)
        return;
    // Rows are ordered by the server, never by the item model.
    grid->setSortingEnabled(false);
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sectionClicked, this, &TVhGridSorter::GridTitleClick);
    connect(this, &TVhCustomGridSorter::SortOrderChanged, this, &TVhGridSorter::UpdateTitleImages);
    WatchModel(grid->model());
    UpdateTitleImages();
}

TVhGridSorter::~TVhGridSorter() = default;

void TVhGridSorter::WatchModel(QAbstractItemModel* model) {
    if (!model)
        return;
    // Opening the query again rebuilds the columns; the arrow follows its field.
    const auto update = [this] { UpdateTitleImages(); };
    connect(model, &QAbstractItemModel::modelReset, this, update);
    connect(model, &QAbstractItemModel::layoutChanged, this, update);
    connect(model, &QAbstractItemModel::columnsInserted, this, update);
    connect(model, &QAbstractItemModel::columnsRemoved, this, update);
    connect(model, &QAbstractItemModel::columnsMoved, this, update);
}

QString TVhGridSorter::ColumnFieldName(int column) const {
    if (!FGrid || column < 0)
        return QString();
    int sourceColumn = column;
    const TVhDataSetModel* model = DataSetModelOf(FGrid->model(), sourceColumn);
    const TVhField* field = model ? model->ColumnField(sourceColumn) : nullptr;
    return field ? field->FieldName() : QString();
}

void TVhGridSorter::UpdateTitleImages() {
    if (!FGrid)
        return;
    QHeaderView* header = FGrid->horizontalHeader();
    int section = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    // Titles from left to right; the first one with an image shows it.
    for (int visual = 0; visual < header->count() && section < 0; ++visual) {
        const int logical = header->logicalIndex(visual);
        switch (TitleImage(ColumnFieldName(logical))) {
        case TVhTitleImage::SortAscending:
            section = logical;
            order = Qt::AscendingOrder;
            break;
        case TVhTitleImage::SortDescending:
            section = logical;
            order = Qt::DescendingOrder;
            break;
        case TVhTitleImage::None:
            break;
        }
    }
    if (header->sortIndicatorSection() != section || header->sortIndicatorOrder() != order)
        header->setSortIndicator(section, order);
}

void TVhGridSorter::GridTitleClick(int column) {
    // The header has already turned its arrow on the click; the sorter
    // decides what the title shows.
    UpdateTitleImages();
    // No exception may leave a slot called by the header's event handling.
    try {
        TitleClick(ColumnFieldName(column));
    } catch (const Exception& e) {
        ShowError(e.Message());
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    UpdateTitleImages();
}
