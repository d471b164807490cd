#pragma once
// The person commands of the FI record window, without widgets: Add Person,
// Edit Person, View Person, Delete Person, Link to MNI and the Status column
// of the person grid.  They decide what is asked and said (through the
// prompt interface), what the MNI library is asked, which rows change and
// which log rows the FI data module writes.
//
// The window keeps its own part - the edit mode, the person window, the grid
// - and hands it in as hooks, which the commands call at their place in the
// sequence:
//
//   TFIPersonHooks hooks;
//   hooks.EnterPersonMode = [this] { SetEditMode(TEditMode::MNI); };
//   hooks.ShowPersonDialog = [this] { return PersonDialog()(FContext, this); };
//   hooks.PersonsReread = [this] { grdPersons->setFocus(); UpdateLinkToMNI(); };
//   TFIPersonCommands persons(record, user, hooks);
//   persons.AddPerson();
//
// The enabled state of the window's commands is the window's: it calls a
// command only while the command is enabled.

#include "core/utUserPrompts.h"
#include "logic/fi/utFIPermissions.h"

#include <QString>
#include <QVariant>
#include <functional>

class TdtmFI;
class TdtmMastCfg;
class TFIRecordEditor;
class TVhCustomDataSet;
class TVhMSQuery;

// The window's part in the person commands; an empty hook does nothing (an
// empty ShowPersonDialog answers Cancel).
struct TFIPersonHooks {
    // The persons section becomes the edit mode ("MNI").
    std::function<void()> EnterPersonMode;
    // The person window over the person row in insert or edit; mrOk keeps
    // the row, anything else gives it up.
    std::function<TModalResult()> ShowPersonDialog;
    // The person list was re-read (and the current row found again).
    std::function<void()> PersonsReread;
    // View Person showed what it had to show: the window takes the focus back.
    std::function<void()> ActivateWindow;
};

class TFIPersonCommands {
public:
    TFIPersonCommands(TFIRecordEditor& record, const TFIViewUser& user, TFIPersonHooks hooks = {});
    void SetHooks(TFIPersonHooks hooks) { FHooks = std::move(hooks); }

    // The texts the commands show.
    static QString NoPersonToEditText();      // "There is no person to edit."
    static QString NoPersonToDeleteText();    // "There is no person to Delete."
    static QString RecordNotAvailableText();  // "The record is not longer available"
    static QString PersonNotLinkedText();     // "Person is not linked to the MNI."
    static QString PersonAlreadyLinkedText(); // "Person is already linked to a MNI record."

    // The persons hold a current row.
    bool HasCurrentPerson() const;
    // UNIQUEKEY and KELDID of the current person (empty without one).
    QString CurrentPersonKey() const;
    QString CurrentPersonMNINumber() const;
    // Link to MNI is enabled for the current person (FILinkToMNIEnabled).
    bool LinkToMNIEnabled(bool addPersonEnabled) const;

    // Re-reads the person list and makes the person with UNIQUEKEY
    // `uniqueKey` current again; then PersonsReread.  Nothing while the
    // persons are not open.
    void RereadPersons(const QString& uniqueKey);

    // Add Person: the persons become the edit mode and the report is put
    // into edit; the MNI library lets the user choose a person; the chosen
    // MNI record is copied into a new person row of this report (FINO :=
    // the report's number) and the edit stamp set; the person window then
    // decides: OK saves the row (TdtmFI::SaveReport: with the report and its
    // comment when the report is new; logged by the data module) and stamps
    // again, anything else cancels it.  Without a chosen person nothing is added.
    // The list is re-read on the new person, or on the one current before.
    // Without the MNI library only its "not available" message is shown.
    void AddPerson();
    // Edit Person: "There is no person to edit." without a current person;
    // otherwise the person row is put into edit and the person window shown:
    // OK saves it (TdtmFI::SaveReport), re-reads the list and stamps the
    // report; anything else cancels the edit.
    void EditPerson();
    // View Person (office mode, F2): for a person with an MNI number, logs
    // the view (LogPersonViewed) and, unless the number is a no-link number
    // (FIPersonViewNotLinked: "Person is not linked to the MNI."), shows the
    // MNI record through the MNI library.  The list is re-read in every case.
    // Without the MNI library only its message is shown, and nothing logged.
    void ViewPerson();
    // Delete Person: the report is put into edit; "There is no person to
    // Delete." without a current person; a person deleted meanwhile by
    // another user gives "The record is not longer available" and a re-read
    // list; otherwise two questions ("ARE YOU SURE YOU WANT TO DELETE PERSON
    // " + KELDID, then "RECORD " + KELDID + " WILL BE DELETED") and on Yes,
    // Yes the person row is deleted (the data module logs it and recomputes
    // MNINOLINK; the delete and the report's flag are stored together).
    void DeletePerson();
    // Link to MNI (office mode): "Person is already linked to a MNI record."
    // for a person whose number does not begin with NOLINK; otherwise the
    // person goes to the MNI library as a record; when it answers with an
    // MNI number, the person row takes that record's KELDID and is saved,
    // MNINOLINK is recomputed (both stored together) and the link logged
    // (LogPersonLinked).  Without an answer only MNINOLINK is recomputed.
    void LinkToMNI();
    // The Status column of row `row` (0-based) set to `status` (null clears
    // it): that person becomes current, and when the status changes the row
    // is put into edit, saved, the list re-read and the report stamped.
    void ChooseStatus(int row, const QVariant& status);

private:
    // The MNI record `mniNo` in tblMNI of the MNI module (raises Exception
    // when there is none).
    TVhMSQuery& OpenMNIRecord(const QString& mniNo);
    void EnterPersonMode();
    TModalResult ShowPersonDialog();

    TFIRecordEditor& FRecord;
    TdtmFI& FFI;
    TFIViewUser FUser;
    TFIPersonHooks FHooks;
};

// The person window (no widgets):

// Creating the person window: the code tables it shows (CFGSTATE, CFGHAIR,
// CFGEYES, CFGRACE, CFGGEND and CfgChoices) open.
void OpenFIPersonCodeTables(TdtmMastCfg& cfg);
// "Edit/View MNI" of the person window is enabled for the current person of
// `persons` (FIPersonWindowNotLinked).
bool FIPersonWindowMNIAvailable(const TVhCustomDataSet& persons);
// "Edit/View MNI": the MNI library shows the current person's MNI record
// (its answer is not used); an error is shown with its message.
void FIShowPersonMNIRecord(const TVhCustomDataSet& persons, const QString& userName);
