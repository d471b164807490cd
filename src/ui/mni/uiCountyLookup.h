#pragma once
// The county drop-down of the FI location: a look-up on the county list of
// TdtmCounties (one column, County, no titles) that stands for the county
// name.  The Delete key clears it.
//
//   auto* county = new TVhCountyLookupComboBox(ctx.dtmCounties, parent);
//   county->SetStateSource([state] { return state->text(); });
//   binder->Bind(county, "COUNTY");
//   // when the focus leaves the State entry:
//   county->StateChanged(state->text(), &tblFI->FieldByName("COUNTY"));
//
// Entering the drop-down narrows the list to the state typed (FilterByState:
// the primary agency's state when none is typed); leaving the State entry
// narrows it to that state, clears the county when it is not one of that
// state's (only while the record is being edited) and lists every county
// again (ChangeState).  The box knows every county of the list from the
// start, so a stored county shows whatever the list is narrowed to.

#include "widgets/uiLookupComboBox.h"

#include <QPointer>
#include <functional>

#include "logic/mni/dmCounties.h"
class TVhField;

class TVhCountyLookupComboBox : public TVhLookupComboBox {
    Q_OBJECT

public:
    explicit TVhCountyLookupComboBox(TdtmCounties* counties, QWidget* parent = nullptr);
    ~TVhCountyLookupComboBox() override;

    TdtmCounties* Counties() const { return FCounties; }

    // The state the list is narrowed to when the drop-down is entered.
    void SetStateSource(std::function<QString()> state) { FState = std::move(state); }
    // What entering the drop-down does: FilterByState with the state source.
    void CountyEnter();
    // The State entry was left with `state`: ChangeState with the county
    // field the drop-down is bound to and the county it shows.
    void StateChanged(const QString& state, TVhField* countyField);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    QPointer<TdtmCounties> FCounties;
    std::function<QString()> FState;
};
