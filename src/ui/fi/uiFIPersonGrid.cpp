/*
 * Shows the FI persons in a table. A dataset model wraps the persons table, and TFIPersonGridModel
 * exposes nine chosen columns of it. Only the Status column can be edited, and only while the
 * StatusEditable callback allows it. Its delegate opens a status-choice drop-down loaded from the
 * row's STATUS code. A committed choice goes through setData to the StatusChosen callback instead
 * of into the table. CloseEditor commits and closes an open editor.
 */
#include "ui/fi/uiFIPersonGrid.h"

#include "db/VhDataSet.h"
#include "logic/mni/utChoices.h"
#include "ui/mni/uiChoiceLookup.h"

#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>

namespace {

// The columns of the person grid: field, title, width in characters.
struct TPersonColumn {
    const char* FieldName;
    const char* Title;
    int Width;
};

const QList<TPersonColumn>& PersonColumns() {
    // Built once on first use. The list order fixes each column's index, and column 0, StatusDesc,
    // is the one the delegate and flags treat as editable.
    static const QList<TPersonColumn> columns = {
        {"StatusDesc", "Status", 25}, {"KELDID", "MNI No", 18},     {"LNAME", "Last Name", 25},
        {"FNAME", "First Name", 20},  {"MNAME", "Middle Name", 10}, {"TITLE", "Title", 9},
        {"DOB", "DOB", 13},           {"RACE", "Race", 5},          {"SEX", "Sex", 5},
    };
    return columns;
}

// Only field names and titles go to the model; the grid constructor reads the character widths.
QList<TVhDataSetColumnsModel::TColumn> ModelColumns() {
    QList<TVhDataSetColumnsModel::TColumn> columns;
    for (const TPersonColumn& c : PersonColumns())
        columns.append({QLatin1String(c.FieldName), QLatin1String(c.Title)});
    return columns;
}

// The editor of the Status column: the person-status choice drop-down.
class TStatusDelegate final : public QStyledItemDelegate {
public:
    TStatusDelegate(TVhCustomDataSet* persons, TVhCustomDataSet* choices, QObject* parent)
        : QStyledItemDelegate(parent), FPersons(persons), FChoices(choices) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* combo = new TVhChoiceLookupComboBox(ChoiceGroupPersonStatus, parent);
        combo->setObjectName(QStringLiteral("lkpGridSTATUS"));
        combo->SetChoiceSource(FChoices);
        return combo;
    }
    // Loads the STATUS code, not the shown StatusDesc, using the 0-based view row. If the table is
    // gone or inactive, the row is past the record count, or there is no STATUS field, the combo
    // gets a null value.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* combo = static_cast<TVhChoiceLookupComboBox*>(editor);
        QVariant status;
        if (FPersons && FPersons->Active() && index.row() < FPersons->RecordCount()) {
            const TVhField* f = FPersons->FindField(QStringLiteral("STATUS"));
            if (f)
                status = FPersons->ValueAt(index.row(), f->Index());
        }
        combo->SetKeyValue(status);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // This write is routed through TFIPersonGridModel::setData, which hands it to
        // StatusChosen.
        model->setData(index, static_cast<TVhChoiceLookupComboBox*>(editor)->KeyValue(), Qt::EditRole);
    }

private:
    // QPointer becomes null if the dataset is destroyed, which setEditorData checks before
    // reading.
    QPointer<TVhCustomDataSet> FPersons;
    QPointer<TVhCustomDataSet> FChoices;
};

} // namespace

TFIPersonGridModel::TFIPersonGridModel(TVhDataSetModel* source, QObject* parent)
    : TVhDataSetColumnsModel(source, ModelColumns(), parent) {}

Qt::ItemFlags TFIPersonGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Both the callback's presence and its result are checked, so a model without StatusEditable
    // is entirely read-only.
    if (index.column() == 0 && StatusEditable && StatusEditable())
        f |= Qt::ItemIsEditable;
    return f;
}

// Checks flags again, so a value committed after editing was turned off is refused. It returns
// true even when no StatusChosen is set, and it never writes to the table itself.
bool TFIPersonGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || role != Qt::EditRole ||
        !(flags(index) & Qt::ItemIsEditable))
        return false;
    if (StatusChosen)
        StatusChosen(index.row(), value);
    return true;
}

TFIPersonGrid::TFIPersonGrid(TVhCustomDataSet* persons, TVhCustomDataSet* choices, QWidget* parent)
    : QTableView(parent) {
    FSource = new TVhDataSetModel(persons, this);
    FModel = new TFIPersonGridModel(FSource, this);
    setModel(FModel);
    setItemDelegateForColumn(0, new TStatusDelegate(persons, choices, this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts only by clicking a cell that is already selected, so a first click just
    // selects the row.
    setEditTriggers(QAbstractItemView::SelectedClicked);
    setAlternatingRowColors(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    // Each column as wide as its characters, and never narrower than its title.
    const QFontMetrics titles(horizontalHeader()->font());
    const int charWidth = fontMetrics().averageCharWidth();
    for (int c = 0; c < PersonColumns().size(); ++c) {
        const TPersonColumn& column = PersonColumns().at(c);
        setColumnWidth(
            c, qMax(charWidth * column.Width + 10, titles.horizontalAdvance(QLatin1String(column.Title)) +
                                                       titles.averageCharWidth() * 2 + 12));
    }
    // Tall enough for three rows, the header and 6 pixels.
    setMinimumHeight(verticalHeader()->defaultSectionSize() * 3 + horizontalHeader()->sizeHint().height() +
                     6);
}

void TFIPersonGrid::CloseEditor() {
    QWidget* editor = indexWidget(currentIndex());
    // Does nothing unless editing is in progress with an editor widget at the current cell.
    if (!Editing() || !editor)
        return;
    // Commits before closing so the chosen status reaches setData; closing alone would discard it.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}
