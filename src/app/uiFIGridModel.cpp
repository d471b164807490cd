/*
 * Puts a display layer over a data set model for the FI report grid, leaving the rows and columns
 * as they are. FindColumns maps the fields the layer needs to source columns, and it is redone
 * whenever the source resets or changes layout. data() then uses those columns to hide text in the
 * state and picture columns, turn reason codes into text, draw the no-link picture, and colour the
 * state cell. In mobile mode it also makes every cell bold and strikes out transmitted rows.
 * TFIStateColumnDelegate paints that state colour as a solid cell.
 */
#include "app/uiFIGridModel.h"

#include "db/VhDataSet.h"
#include "db/VhDataSetModel.h"
#include "logic/fi/dmFI.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace {

// The picture of a report with a person not linked to the master name index.
QPixmap NoLinkPicture() {
    // Built once, on first use, and shared by every cell.
    static const QPixmap picture = [] {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(150, 0, 0), 1));
        p.setBrush(QColor(220, 30, 30));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(8, 4), QPointF(8, 9.5));
        p.drawPoint(QPointF(8, 12));
        return pm;
    }();
    return picture;
}

} // namespace

const QList<TFIGridColumn>& FIGridColumns() {
    // Each entry gives a field name, a number and a header caption; State's caption is empty.
    static const QList<TFIGridColumn> columns = {
        {"State", 2, ""},
        {"MNINoLinkBMP", 3, "MNI"},
        {"FINO", 20, "FI Number"},
        {"CADNO", 20, "CAD Number"},
        {"REASON", 24, "Reason"},
        {"DATE", 10, "Date"},
        {"TIME", 6, "Time"},
        {"OFFNAME", 23, "Officer Name"},
        {"HOUSENU", 6, "Number"},
        {"QUAD", 7, "Dir"},
        {"STREET", 23, "Street"},
        {"HOUSESU", 7, "Apt/Lot"},
        {"ZONE", 4, "Area"},
        {"DISTGRID", 4, "Sub1"},
        {"REPTAKER", 11, "Entered By"},
        {"REPTAKERD", 13, "Date Entered"},
        {"REPTAKERT", 13, "Time Entered"},
        {"REPTAKERDE", 11, "Date Edited"},
        {"REPTAKERTE", 11, "Time Edited"},
    };
    return columns;
}

TFIGridModel::TFIGridModel(TVhDataSetModel* source, bool mobile, QObject* parent)
    : QIdentityProxyModel(parent), FSource(source), FMobile(mobile) {
    // The columns are found again before the views hear of a new layout
    // (this connection comes before the proxy's own).
    connect(source, &QAbstractItemModel::modelReset, this, &TFIGridModel::FindColumns);
    connect(source, &QAbstractItemModel::layoutChanged, this, &TFIGridModel::FindColumns);
    setSourceModel(source);
    // Maps the columns for the layout the source has now; later resets and layout changes redo
    // this through the connections above.
    FindColumns();
}

void TFIGridModel::SetTitle(const QString& fieldName, const QString& title) {
    // Keys are upper-cased, so titles match field names in any case.
    FTitles.insert(fieldName.toUpper(), title);
    const int c = FSource->FieldColumn(fieldName);
    // A title for a field that is not in the current layout is still kept, and it applies once the
    // field appears, because headerData looks it up on each call.
    if (c >= 0)
        emit headerDataChanged(Qt::Horizontal, c, c);
}

QVariant TFIGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const TVhField* f = FSource->ColumnField(section);
        const auto it = f ? FTitles.constFind(f->FieldName().toUpper()) : FTitles.constEnd();
        if (it != FTitles.constEnd())
            return *it;
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString();
    return QIdentityProxyModel::headerData(section, orientation, role);
}

QVariant TFIGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (column == FColumns.State || column == FColumns.NoLinkPicture)
            return QVariant();
        // The raw reason code still reaches edit-role readers; only the displayed text and tooltip
        // use FIReasonText.
        if (column == FColumns.Reason)
            return FIReasonText(Value(index.row(), FColumns.Reason).toString());
        break;
    case Qt::DecorationRole:
        // The picture appears only when the field holds exactly 1.
        if (column == FColumns.NoLinkPicture && Value(index.row(), FColumns.NoLinkPicture).toInt() == 1)
            return NoLinkPicture();
        break;
    case Qt::BackgroundRole:
        if (column == FColumns.State) {
            const QColor c = TypeColour(index.row());
            if (c.isValid())
                return c;
        }
        break;
    case Qt::FontRole:
        if (FMobile) {
            QFont font;
            font.setBold(true);
            font.setStrikeOut(Value(index.row(), FColumns.Transmitted).toBool());
            // In mobile mode every cell is bold, and rows whose TRANSMITTED field is true are also
            // struck out.
            return font;
        }
        break;
    default:
        break;
    }
    return QIdentityProxyModel::data(index, role);
}

QColor TFIGridModel::TypeColour(int row) const {
    // The first matching flag wins: a row with both INTEL and SWARRANT set is yellow, and one with
    // INTER set is green whatever the others say.
    if (Value(row, FColumns.Inter).toBool())
        return QColor(0, 255, 0);
    if (Value(row, FColumns.Intel).toBool())
        return QColor(255, 255, 0);
    if (Value(row, FColumns.SWarrant).toBool())
        return QColor(255, 0, 255);
    return QColor();
}

void TFIGridModel::FindColumns() {
    auto at = [this](const char* field) { return FSource->FieldColumn(QLatin1String(field)); };
    FColumns = {at("State"), at("MNINoLinkBMP"), at("REASON"),     at("INTER"),
                at("INTEL"), at("SWARRANT"),     at("TRANSMITTED")};
}

QVariant TFIGridModel::Value(int row, int column) const {
    // Fields missing from the source map to -1, so their features quietly stay off.
    if (column < 0)
        return QVariant();
    // Reads the source's edit role, which gives the raw field value rather than any display text.
    return FSource->data(FSource->index(row, column), Qt::EditRole);
}

void TFIStateColumnDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.canConvert<QColor>() && background.value<QColor>().isValid()) {
        painter->fillRect(option.rect, background.value<QColor>());
        // A coloured cell is filled and nothing else is drawn: no text, focus or selection
        // highlight.
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}
