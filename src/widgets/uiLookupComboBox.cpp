/*
 * Shows the rows of a list data set in a combo box whose items carry each row's key, with a
 * private table model holding the rows. TVhLookupListModel::Reload copies the visible rows and
 * keeps rows seen earlier as unlisted, and the box turns the Listed flag into hidden, unselectable
 * rows of its list or tree view. SetListSource picks the view, sets the column titles and connects
 * the data set's change signals to RefreshList, which rebuilds the model while keeping the current
 * key, then reapplies hidden rows and column widths.
 */
#include "widgets/uiLookupComboBox.h"

#include "db/VhDataSet.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QTreeView>

// The rows a look-up box knows: every row of the list data set it has seen,
// those passing the data set's filter now first, in the data set's order.
class TVhLookupListModel final : public QAbstractTableModel {
public:
    // One known row: its normalised key, one display text per listed field, and whether the data
    // set shows it now.
    struct TRow {
        QVariant Key;
        QStringList Texts;
        bool Listed = false;
    };

    explicit TVhLookupListModel(QObject* parent) : QAbstractTableModel(parent) {}

    // Resets the titles and drops every known row, so rows learned from a previous source are not
    // kept.
    void SetColumns(const QStringList& titles) {
        beginResetModel();
        FTitles = titles;
        FRows.clear();
        endResetModel();
    }

    // Reads the data set's visible rows; rows seen before and hidden now are
    // kept behind them, not listed.
    void Reload(TVhCustomDataSet* ds, const QString& keyField, const QStringList& fields) {
        QList<TRow> rows;
        QSet<QString> seen;
        if (ds && ds->Active()) {
            const TVhField* key = ds->FindField(keyField);
            QList<int> columns;
            for (const QString& f : fields) {
                const TVhField* field = ds->FindField(f);
                columns << (field ? field->Index() : -1);
            }
            // Without the key field no row is read, so every known row ends up unlisted.
            if (key) {
                for (int r = 0; r < ds->RecordCount(); ++r) {
                    TRow row;
                    row.Key = NormalKey(ds->ValueAt(r, key->Index()));
                    for (int c : columns)
                        row.Texts << (c >= 0 ? ds->DisplayTextAt(r, c) : QString());
                    row.Listed = true;
                    // Rows with a null key are skipped, and of rows sharing a key only the first
                    // is taken; keys are compared by their text, so 1 and "1" count as one.
                    if (!row.Key.isNull() && !seen.contains(KeyText(row.Key))) {
                        seen.insert(KeyText(row.Key));
                        rows.append(row);
                    }
                }
            }
        }
        // Known rows not seen now follow in their previous order: with A, B, C known and only B
        // passing the filter, the rows become B (listed), then A and C (unlisted).
        for (const TRow& old : std::as_const(FRows)) {
            if (!seen.contains(KeyText(old.Key))) {
                TRow r = old;
                r.Listed = false;
                rows.append(r);
                seen.insert(KeyText(old.Key));
            }
        }
        beginResetModel();
        FRows = rows;
        endResetModel();
    }

    const QList<TRow>& Rows() const { return FRows; }

    // Keys compare as text without trailing blanks (fixed-width codes) or as
    // numbers.
    static QVariant NormalKey(const QVariant& v) {
        if (v.isNull() || !v.isValid())
            return QVariant();
        // Only text keys are trimmed, and only of trailing spaces: "AB  " becomes "AB"; other
        // types pass through as they are.
        if (v.typeId() == QMetaType::QString) {
            QString s = v.toString();
            while (s.endsWith(QLatin1Char(' ')))
                s.chop(1);
            return s;
        }
        return v;
    }
    static QString KeyText(const QVariant& v) { return v.toString(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(FRows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        // At least one column, so the combo box has a model column to show even without titles.
        return parent.isValid() ? 0 : qMax(1, int(FTitles.size()));
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= FRows.size())
            return {};
        const TRow& r = FRows[index.row()];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return index.column() < r.Texts.size() ? r.Texts[index.column()] : QString();
        case Qt::UserRole:
            // The key, matched by findData in SetKeyValue and RefreshList and returned by
            // KeyValue.
            return r.Key;
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid() || index.row() >= FRows.size())
            return Qt::NoItemFlags;
        // Rows the filter hides are neither listed nor reached by the arrow keys.
        return FRows[index.row()].Listed ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < FTitles.size())
            return FTitles[section];
        return {};
    }

private:
    QStringList FTitles;
    QList<TRow> FRows;
};

TVhLookupComboBox::TVhLookupComboBox(QWidget* parent) : QComboBox(parent) {
    FModel = new TVhLookupListModel(this);
    setModel(FModel);
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(4);
}

TVhLookupComboBox::~TVhLookupComboBox() = default;

void TVhLookupComboBox::SetListSource(TVhCustomDataSet* listDataSet, const QString& keyField,
                                      const QList<TVhLookupColumn>& columns) {
    // The previous data set's signals to this box are cut, so its changes no longer reload the
    // list.
    if (FListDataSet)
        disconnect(FListDataSet, nullptr, this, nullptr);
    FListDataSet = listDataSet;
    FKeyField = keyField;
    FColumns = columns;

    // One column: a plain list; several: a table with a column each.
    if (columns.size() > 1) {
        auto* tree = new QTreeView(this);
        tree->setRootIsDecorated(false);
        tree->setUniformRowHeights(true);
        tree->setItemsExpandable(false);
        tree->setAllColumnsShowFocus(true);
        tree->header()->setStretchLastSection(true);
        setView(tree);
    } else {
        setView(new QListView(this));
    }
    QStringList titles;
    for (const TVhLookupColumn& c : columns) {
        QString title = c.Title;
        // An empty title falls back to the field's display label, then to the field name.
        if (title.isEmpty() && listDataSet) {
            const TVhField* f = listDataSet->FindField(c.FieldName);
            title = f ? f->DisplayLabel() : c.FieldName;
        }
        titles << (title.isEmpty() ? c.FieldName : title);
    }
    FModel->SetColumns(titles);
    // The view may just have been replaced, so the title setting is applied to the new one.
    SetShowTitles(FShowTitles);

    if (listDataSet) {
        auto reload = [this] { RefreshList(); };
        connect(listDataSet, &TVhCustomDataSet::DataSetReset, this, reload);
        connect(listDataSet, &TVhCustomDataSet::RowInserted, this, reload);
        connect(listDataSet, &TVhCustomDataSet::RowRemoved, this, reload);
        connect(listDataSet, &TVhCustomDataSet::DataChanged, this, reload);
    }
    // The list is read as the data set stands, before LearnAllRows toggles the filter.
    RefreshList();
    LearnAllRows();
}

void TVhLookupComboBox::LearnAllRows() {
    TVhCustomDataSet* ds = FListDataSet;
    if (!ds || !ds->Active() || !ds->Filtered() || ds->State() != TVhDataSetState::Browse)
        return;
    // Switching the filter off and on again shows the box every row once;
    // the data set ends as it was.
    ds->SetFiltered(false);
    ds->SetFiltered(true);
}

void TVhLookupComboBox::SetDisplayField(int column) {
    // Clamped to the columns given: with three columns, 5 becomes 2; with none, 0.
    setModelColumn(qBound(0, column, qMax(0, int(FColumns.size()) - 1)));
}

void TVhLookupComboBox::SetShowTitles(bool show) {
    FShowTitles = show;
    if (auto* tree = qobject_cast<QTreeView*>(view()))
        tree->setHeaderHidden(!show);
}

QVariant TVhLookupComboBox::KeyValue() const {
    const int i = currentIndex();
    return i >= 0 ? itemData(i) : QVariant();
}

void TVhLookupComboBox::SetKeyValue(const QVariant& key) {
    const QVariant k = TVhLookupListModel::NormalKey(key);
    // Keys are normalised as the model's are, so "AB  " finds the row keyed "AB"; an unknown key
    // gives -1, no current item.
    setCurrentIndex(k.isNull() ? -1 : findData(k));
}

QVariantList TVhLookupComboBox::ListedKeys() const {
    QVariantList out;
    for (const auto& r : FModel->Rows())
        if (r.Listed)
            out << r.Key;
    return out;
}

QStringList TVhLookupComboBox::ListedTexts() const {
    QStringList out;
    // Texts come from the column the box displays, empty for rows with fewer texts.
    const int col = modelColumn();
    for (const auto& r : FModel->Rows())
        if (r.Listed)
            out << (col < r.Texts.size() ? r.Texts[col] : QString());
    return out;
}

void TVhLookupComboBox::RefreshList() {
    // The model is rebuilt; the chosen key stays chosen (every row seen is kept).
    const QVariant key = KeyValue();
    QStringList fields;
    for (const TVhLookupColumn& c : FColumns)
        fields << c.FieldName;
    // Signals are held while the model resets and the old key is chosen again, so neither step
    // emits a signal from the box; the earlier blocking state is restored afterwards.
    const bool blocked = blockSignals(true);
    FModel->Reload(FListDataSet, FKeyField, fields);
    setCurrentIndex(key.isNull() ? -1 : findData(key));
    blockSignals(blocked);
    ApplyHiddenRows();
    ApplyColumnWidths();
    update();
}

void TVhLookupComboBox::ApplyHiddenRows() {
    const auto& rows = FModel->Rows();
    if (auto* list = qobject_cast<QListView*>(view())) {
        for (int r = 0; r < rows.size(); ++r)
            list->setRowHidden(r, !rows[r].Listed);
    } else if (auto* tree = qobject_cast<QTreeView*>(view())) {
        for (int r = 0; r < rows.size(); ++r)
            tree->setRowHidden(r, QModelIndex(), !rows[r].Listed);
    }
}

void TVhLookupComboBox::ApplyColumnWidths() {
    auto* tree = qobject_cast<QTreeView*>(view());
    if (!tree)
        return;
    const QFontMetrics fm(font());
    int total = 0;
    for (int c = 0; c < FColumns.size(); ++c) {
        const int chars = FColumns[c].Width;
        // A width in characters becomes average character width times characters plus 12 pixels:
        // 30 characters at 7 pixels give 222; width 0 takes the column's size hint plus 12.
        const int w = chars > 0 ? fm.averageCharWidth() * chars + 12
                                : static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(c) + 12;
        tree->setColumnWidth(c, w);
        total += w;
    }
    // The tree is kept at least as wide as all columns plus a vertical scroll bar, never narrower
    // than its present minimum.
    tree->setMinimumWidth(qMax(tree->minimumWidth(), total + tree->verticalScrollBar()->sizeHint().width()));
}

void TVhLookupComboBox::showPopup() {
    // Rows are hidden again just before opening, so the list shown matches the Listed flags.
    ApplyHiddenRows();
    QComboBox::showPopup();
}

void TVhLookupComboBox::keyPressEvent(QKeyEvent* event) {
    if (FClearOnDelete && event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        if (currentIndex() != -1) {
            setCurrentIndex(-1);
            // A bound field follows the user's choice: the binder writes on activated.
            emit activated(-1);
        }
        // The key is accepted whether or not anything was cleared, so QComboBox never handles it.
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}
