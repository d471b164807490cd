#pragma once
// A look-up drop-down: a combo box that lists the rows of a list data set
// (a code table) and stands for the key of the chosen row.
//
//   auto* sex = new TVhLookupComboBox(parent);
//   sex->SetListSource(ctx.dtmMastCfg->tblCFGGEND, "GENDER", {{"GENDER", 2}, {"DESCRIPT", 30}});
//   binder->Bind(sex, "SEX");          // the field binder shows and writes the key
//
// Each item carries the key value in Qt::UserRole, so the field binder's
// combo binding shows the stored key and writes the chosen one.  The box
// shows the first list field of the chosen row (DisplayField to change that);
// the drop-down list shows every list field, one column each, as wide as the
// number of characters given for it.
//
// The list follows the list data set: the drop-down offers exactly the rows
// that pass the data set's filter at the moment, in the data set's order.
// Rows that a filter hides stay known to the box (hidden in the list and
// skipped by the arrow keys), so the value shown does not vanish while
// another drop-down narrows the same shared table; the box learns every row
// of the data set when the list source is set, even a filtered one.
//
// ClearOnDelete: the Delete key clears the value (the field becomes null).

#include "db/VhDataSet.h"

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class TVhLookupListModel;

// One column of the drop-down list: a field of the list data set and its
// width in characters (0: as wide as the texts).
struct TVhLookupColumn {
    QString FieldName;
    int Width = 0;
    QString Title; // column title; empty: the field's display label
};

class TVhLookupComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit TVhLookupComboBox(QWidget* parent = nullptr);
    ~TVhLookupComboBox() override;

    // The list data set, its key field and the columns listed.  The data set
    // is not opened here.
    void SetListSource(TVhCustomDataSet* listDataSet, const QString& keyField,
                       const QList<TVhLookupColumn>& columns);
    TVhCustomDataSet* ListDataSet() const { return FListDataSet; }
    QString KeyField() const { return FKeyField; }
    const QList<TVhLookupColumn>& Columns() const { return FColumns; }

    // The list column shown in the box (0: the first).
    int DisplayField() const { return modelColumn(); }
    void SetDisplayField(int column);
    // Column titles above the drop-down list (off by default).
    void SetShowTitles(bool show);

    // The key of the chosen row (invalid QVariant: none).
    QVariant KeyValue() const;
    // Chooses the row with that key (none when it is not a known row).  Does
    // not write a bound field.
    void SetKeyValue(const QVariant& key);
    // The keys and the texts (display column) the drop-down offers now, in order.
    QVariantList ListedKeys() const;
    QStringList ListedTexts() const;

    bool ClearOnDelete() const { return FClearOnDelete; }
    void SetClearOnDelete(bool clear) { FClearOnDelete = clear; }

    // Reads the list data set again (done by itself when the data set is
    // opened, closed, refreshed or filtered).
    void RefreshList();
    // Lets the box know every row of a filtered list data set (shown only
    // while the filter lets them through), so that a stored key shows its
    // text whatever the list is narrowed to.  SetListSource does it.
    void LearnAllRows();

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyHiddenRows();
    void ApplyColumnWidths();

    QPointer<TVhCustomDataSet> FListDataSet;
    QString FKeyField;
    QList<TVhLookupColumn> FColumns;
    TVhLookupListModel* FModel = nullptr;
    bool FClearOnDelete = false;
    bool FShowTitles = false;
};
