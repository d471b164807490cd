#pragma once
// The person grid of the FI record window: the persons of the report (FI_PER)
// with the columns "Status", "MNI No", "Last Name", "First Name", "Middle
// Name", "Title", "DOB", "Race" and "Sex", rows selected whole.  Only the
// Status column can be edited, with the person-status choice drop-down, and
// only while the window allows it (StatusEditable); a choice is handed to the
// window (StatusChosen), which writes it.

#include "db/VhDataSetModel.h"

#include <QTableView>
#include <functional>

class TVhCustomDataSet;

class TFIPersonGridModel final : public TVhDataSetColumnsModel {
public:
    TFIPersonGridModel(TVhDataSetModel* source, QObject* parent);

    std::function<bool()> StatusEditable;
    std::function<void(int row, const QVariant& status)> StatusChosen;

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};

class TFIPersonGrid final : public QTableView {
public:
    // A grid on `persons`, its Status column edited with the choices of
    // `choices` (CfgChoices); the columns sized by their widths in characters.
    TFIPersonGrid(TVhCustomDataSet* persons, TVhCustomDataSet* choices, QWidget* parent);

    TFIPersonGridModel* PersonModel() const { return FModel; }
    TVhDataSetModel* PersonSource() const { return FSource; }
    // A cell editor is open.
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
    // Closes an open cell editor, handing its value over.
    void CloseEditor();

private:
    TVhDataSetModel* FSource;
    TFIPersonGridModel* FModel;
};
