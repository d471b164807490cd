#pragma once
// Choice lists: narrowing the shared choice table CfgChoices to one choice
// group while a look-up drop-down is in use.
//
// The drop-down widgets call ChoiceLookupEnter when the focus enters them and
// ChoiceLookupExit when it leaves (and when their window closes).  Enter
// remembers the list data set's filter text and switch, narrows it to the
// drop-down's group ("Include = True and GroupID = <group>") and works out the
// list's size; Exit gives the data set back what it had.  One data set is
// narrowed at a time, program-wide: entering a drop-down while another is
// still narrowed restores that one first, so the filter from before the first
// Enter comes back at the last Exit whatever the order.
//
// The groups of this program: 39 ethnicity, 53 FI person status (the group
// number of a drop-down is carried by the drop-down itself).

#include <QString>
#include <functional>

class TVhCustomDataSet;

inline constexpr int ChoiceGroupEthnicity = 39;
inline constexpr int ChoiceGroupPersonStatus = 53;

// The measures of a drop-down that the sizing needs, and the sizes worked out.
struct TChoiceLookupGeometry {
    // In: the drop-down's number of visible list rows and its list width;
    // -1 means "size it".  Out: the values the drop-down applies.
    int DropDownRows = -1;
    int DropDownWidth = -1;
    // In: the screen's height, the absolute height of the drop-down's font,
    // the drop-down's own width and height, all in pixels.
    int ScreenHeight = 0;
    int FontHeight = 0;
    int Width = 0;
    int Height = 0;
    // In: the width of a text in the drop-down's font.
    std::function<int(const QString&)> TextWidth;
};

// The filter text of a choice group: "Include = True and GroupID = 53".
QString ChoiceGroupFilter(int groupId);

// Narrows `listDataSet` to the group and sizes the list:
//   - rows -1: the smaller of (screen height / font height / 3, in whole
//     numbers) and the number of choices of the group;
//   - width -1: the largest of the drop-down's own width and, for every
//     choice, the width of its LongDescr + the drop-down's height + 5.
void ChoiceLookupEnter(TVhCustomDataSet& listDataSet, int groupId, TChoiceLookupGeometry& geometry);
// Narrows without sizing.
void ChoiceLookupEnter(TVhCustomDataSet& listDataSet, int groupId);
// Gives the narrowed data set back its filter text and switch, and forgets
// it.  Nothing happens when no data set is narrowed.
void ChoiceLookupExit();

// The data set narrowed now, or nullptr.
TVhCustomDataSet* ChoiceLookupDataSet();
