#pragma once
// The choice look-up drop-down: a look-up on the shared choice table
// CfgChoices (lists LongDescr, stands for ChoiceID) for one choice group.
//
//   auto* status = new TVhChoiceLookupComboBox(ChoiceGroupPersonStatus, parent);
//   status->SetChoiceSource(ctx.dtmMastCfg->tblCfgChoices);
//   binder->Bind(status, "STATUS");
//
// Entering the drop-down narrows CfgChoices to the drop-down's group
// (ChoiceLookupEnter: "Include = True and GroupID = <group>") and sizes its
// list; leaving it gives CfgChoices back the filter it had
// (ChoiceLookupExit).  Focus moving into the drop-down's own list, or away
// from the window and back, is not a leave.  A window that holds such
// drop-downs calls ChoiceLookupExit when it closes.
//
// Sizes: the number of visible rows and the list width start at -1, which
// means "size it when entered" (the rules of ChoiceLookupEnter: rows by the
// screen height and the number of choices, width by the longest choice);
// once set they are kept.  Set them to a value to keep them fixed.

#include "widgets/uiLookupComboBox.h"

class TVhChoiceLookupComboBox : public TVhLookupComboBox {
    Q_OBJECT

public:
    explicit TVhChoiceLookupComboBox(int choiceGroup = 0, QWidget* parent = nullptr);
    ~TVhChoiceLookupComboBox() override;

    // The choice group (the drop-down's tag).
    int ChoiceGroup() const { return FChoiceGroup; }
    void SetChoiceGroup(int group) { FChoiceGroup = group; }

    // CfgChoices (or a data set with its columns): key ChoiceID, lists LongDescr.
    void SetChoiceSource(TVhCustomDataSet* choices);

    // Visible rows and list width of the drop-down list; -1 = size when entered.
    int DropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(int rows);
    int DropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(int width);

    // What the focus events do; callable directly.
    void ChoiceEnter();
    void ChoiceExit();
    // This drop-down narrowed the choice table and has not left it since.
    bool IsNarrowing() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int FChoiceGroup = 0;
    int FDropDownRows = -1;
    int FDropDownWidth = -1;
};
