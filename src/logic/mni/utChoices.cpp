/*
 * Narrows one shared list data set to a choice group and restores its earlier filter afterwards,
 * keeping a single program-wide record of what it changed. The record holds a guarded pointer, so
 * a data set destroyed while narrowed reads as none. Each Enter first restores any data set still
 * narrowed, and Exit puts back the remembered filter text and switch.
 */
#include "logic/mni/utChoices.h"

#include "db/VhDataSet.h"

#include <QPointer>
#include <algorithm>
#include <cstdlib>

namespace {

// The one narrowed data set of the program and what it had before.
struct TChoiceFilterState {
    // QPointer turns null when the data set is destroyed, so Exit never touches a freed object.
    QPointer<TVhCustomDataSet> DataSet;
    QString Filter;
    bool Filtered = false;
};

// A function-local static is created on first use.
TChoiceFilterState& State() {
    static TChoiceFilterState state;
    return state;
}

} // namespace

QString ChoiceGroupFilter(int groupId) {
    return QStringLiteral("Include = True and GroupID = ") + QString::number(groupId);
}

void ChoiceLookupEnter(TVhCustomDataSet& listDataSet, int groupId) {
    TChoiceFilterState& s = State();
    // 1. Another drop-down left without its Exit: restore its data set first.
    if (s.DataSet)
        ChoiceLookupExit();
    // 2. Remember and narrow.
    s.DataSet = &listDataSet;
    s.Filter = listDataSet.Filter();
    s.Filtered = listDataSet.Filtered();
    listDataSet.SetFilter(ChoiceGroupFilter(groupId));
    listDataSet.SetFiltered(true);
}

void ChoiceLookupEnter(TVhCustomDataSet& listDataSet, int groupId, TChoiceLookupGeometry& geometry) {
    ChoiceLookupEnter(listDataSet, groupId);
    // 3. Rows.
    if (geometry.DropDownRows == -1) {
        const int fontHeight = std::abs(geometry.FontHeight);
        // The font height is made positive first; a zero height gives zero rows instead of
        // dividing by zero. For example, 768 / 16 / 3 gives 16 rows, and a group of 5 choices then
        // gives 5.
        const int byScreen = fontHeight > 0 ? geometry.ScreenHeight / fontHeight / 3 : 0;
        geometry.DropDownRows = std::min(byScreen, listDataSet.RecordCount());
    }
    // 4. Width.
    if (geometry.DropDownWidth == -1) {
        int width = geometry.Width;
        if (listDataSet.Active() && geometry.TextWidth) {
            const TVhField* text = listDataSet.FindField(QStringLiteral("LongDescr"));
            if (text) {
                for (int row = 0; row < listDataSet.RecordCount(); ++row) {
                    const QString longDescr = listDataSet.ValueAt(row, text->Index()).toString();
                    // For example, a width of 120, a text 150 wide and a height of 21 give
                    // max(120, 150 + 21 + 5) = 176.
                    width = std::max(width, geometry.TextWidth(longDescr) + geometry.Height + 5);
                }
            }
        }
        geometry.DropDownWidth = width;
    }
}

void ChoiceLookupExit() {
    TChoiceFilterState& s = State();
    if (s.DataSet) {
        TVhCustomDataSet* ds = s.DataSet;
        // The data set is forgotten before it is touched, so a nested Exit during the restore
        // finds nothing to restore.
        s.DataSet = nullptr;
        ds->SetFiltered(false);
        ds->SetFilter(s.Filter);
        ds->SetFiltered(s.Filtered);
    }
    // The memory is cleared even when the pointer is already null, for example after the data set
    // was destroyed.
    s.Filter.clear();
    s.Filtered = false;
}

TVhCustomDataSet* ChoiceLookupDataSet() {
    return State().DataSet;
}
