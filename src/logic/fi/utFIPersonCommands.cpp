/*
 * Carries out the person commands of the FI record window on the FI module's person rows
 * (tblFiPer) and report row (tblFI). It calls the window's hooks at fixed points and calls the MNI
 * library to choose, show and link people. Commands that change rows first ask the record editor
 * to put a row into edit and stop when it refuses. A dialog answer other than OK cancels the
 * person row. Saves go through the FI module's SaveReport or SaveReportRows, and RereadPersons
 * then refreshes the list and finds the person again by UNIQUEKEY.
 */
#include "logic/fi/utFIPersonCommands.h"

#include "core/utErrors.h"
#include "db/VhDataSet.h"
#include "db/VhMSAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/utFIRecord.h"
#include "logic/fi/utFIRecordEdit.h"
#include "logic/mni/dmMNI.h"
#include "logic/mni/utMNILink.h"
#include "logic/mni/utMNITypes.h"

// FFI comes from the record editor, so the commands and the editor work on the same FI module.
TFIPersonCommands::TFIPersonCommands(TFIRecordEditor& record, const TFIViewUser& user, TFIPersonHooks hooks)
    : FRecord(record), FFI(record.FI()), FUser(user), FHooks(std::move(hooks)) {}

QString TFIPersonCommands::NoPersonToEditText() {
    return QStringLiteral("There is no person to edit.");
}

QString TFIPersonCommands::NoPersonToDeleteText() {
    return QStringLiteral("There is no person to Delete.");
}

QString TFIPersonCommands::RecordNotAvailableText() {
    return QStringLiteral("The record is not longer available");
}

QString TFIPersonCommands::PersonNotLinkedText() {
    return QStringLiteral("Person is not linked to the MNI.");
}

QString TFIPersonCommands::PersonAlreadyLinkedText() {
    return QStringLiteral("Person is already linked to a MNI record.");
}

void TFIPersonCommands::EnterPersonMode() {
    if (FHooks.EnterPersonMode)
        FHooks.EnterPersonMode();
}

TModalResult TFIPersonCommands::ShowPersonDialog() {
    // Without the hook the answer is mrCancel, so Add and Edit give up their row.
    return FHooks.ShowPersonDialog ? FHooks.ShowPersonDialog() : mrCancel;
}

// A current person needs an open, non-empty set and RecNo above 0; the key and number getters
// answer empty otherwise.
bool TFIPersonCommands::HasCurrentPerson() const {
    const TVhCustomDataSet& ds = *FFI.tblFiPer;
    return ds.Active() && !ds.IsEmpty() && ds.RecNo() > 0;
}

QString TFIPersonCommands::CurrentPersonKey() const {
    return HasCurrentPerson() ? FFI.tblFiPer->FieldByName(QStringLiteral("UNIQUEKEY")).AsString() : QString();
}

QString TFIPersonCommands::CurrentPersonMNINumber() const {
    return HasCurrentPerson() ? FFI.tblFiPer->FieldByName(QStringLiteral("KELDID")).AsString() : QString();
}

bool TFIPersonCommands::LinkToMNIEnabled(bool addPersonEnabled) const {
    return FILinkToMNIEnabled(FFI.IsMobile(), addPersonEnabled, HasCurrentPerson(), CurrentPersonMNINumber());
}

void TFIPersonCommands::RereadPersons(const QString& uniqueKey) {
    TVhCustomDataSet& ds = *FFI.tblFiPer;
    if (!ds.Active())
        return;
    // Refresh may move the cursor, hence the Locate by UNIQUEKEY; an empty key leaves the cursor
    // wherever Refresh put it.
    ds.Refresh();
    if (!uniqueKey.isEmpty())
        ds.Locate(QStringLiteral("UNIQUEKEY"), uniqueKey);
    if (FHooks.PersonsReread)
        FHooks.PersonsReread();
}

TVhMSQuery& TFIPersonCommands::OpenMNIRecord(const QString& mniNo) {
    TdtmMNI* module = FFI.Context().dtmMNI;
    if (!module)
        throw Exception(QStringLiteral("The MNI module does not exist."));
    TVhMSQuery& mni = *module->tblMNI;
    // The query is closed before its MniNo parameter is set so that Open reads the new record; a
    // missing module or an empty result raises instead of returning.
    mni.Close();
    mni.ParamByName(QStringLiteral("MniNo")).SetAsString(mniNo);
    mni.Open();
    if (mni.IsEmpty())
        throw Exception(QStringLiteral("MNI record %1 was not found.").arg(mniNo));
    return mni;
}

void TFIPersonCommands::AddPerson() {
    TVhCustomDataSet& persons = *FFI.tblFiPer;
    EnterPersonMode();
    // Without the library the call is still made, only for its message, and the command returns
    // before the report is put into edit.
    if (!MniLinkInstalled()) {
        // Says that the library is not available; the report stays as it is.
        MniLink().MasterNameIndexLinked(QString(), FUser.UserName, MNILinkModuleName());
        return;
    }
    // The report row, not the person row, goes into edit, since the new person row is appended to
    // it.
    if (!FRecord.EnsureEditing(*FFI.tblFI))
        return;
    // The MNI library lets the user choose a person.
    const QString mniNo = MniLink().MasterNameIndexLinked(QString(), FUser.UserName, MNILinkModuleName());
    // The key of the person current before the add, used for the re-read when no person is chosen
    // or the dialog is cancelled.
    QString key = CurrentPersonKey();
    if (!mniNo.isEmpty()) {
        // The person row from the MNI record.
        TVhMSQuery& mni = OpenMNIRecord(mniNo);
        persons.Append();
        try {
            persons.FieldByName(QStringLiteral("FINO")).SetAsString(FRecord.FiNo());
            CopyMNIPersonToFIPerson(mni, persons);
            // Stamped as soon as the row holds the MNI data, and again after the save.
            FRecord.StampEdited();
            // The person window; OK keeps the person.
            if (ShowPersonDialog() == mrOk) {
                FFI.SaveReport(frPerson);
                // After the save the new row is current, so its key replaces the earlier one for
                // the re-read.
                key = CurrentPersonKey();
                FRecord.StampEdited();
            } else {
                persons.Cancel();
            }
        } catch (...) {
            if (persons.State() == TVhDataSetState::Insert)
                persons.Cancel();
            throw;
        }
    }
    RereadPersons(key);
}

void TFIPersonCommands::EditPerson() {
    if (!HasCurrentPerson()) {
        ShowInformation(NoPersonToEditText());
        return;
    }
    TVhCustomDataSet& persons = *FFI.tblFiPer;
    EnterPersonMode();
    // Unlike AddPerson, the person row itself goes into edit, and only after the check for a
    // current person.
    if (!FRecord.EnsureEditing(persons))
        return;
    // Taken before the dialog so the same person is found again after the save.
    const QString key = CurrentPersonKey();
    TModalResult result = mrCancel;
    try {
        result = ShowPersonDialog();
    } catch (...) {
        // Only a dialog failure is caught here; the row is cancelled only while it is still in
        // edit.
        if (persons.State() == TVhDataSetState::Edit)
            persons.Cancel();
        throw;
    }
    if (result == mrOk) {
        FFI.SaveReport(frPerson);
        RereadPersons(key);
        FRecord.StampEdited();
    } else {
        // A non-OK answer drops the dialog's changes rather than posting them.
        persons.Cancel();
    }
}

void TFIPersonCommands::ViewPerson() {
    // Mobile mode returns at once, without even re-reading the list.
    if (FFI.IsMobile())
        return;
    const QString keldid = CurrentPersonMNINumber();
    // FIPersonViewNotLinked ignores case, so "nolink..." counts as not linked here, though
    // FIPersonNotLinked would not treat it so.
    const bool linked = !FIPersonViewNotLinked(keldid);
    // A linked number without the library shows only the library's message. A non-blank number
    // otherwise logs the view, enters person mode, and either says it is not linked or shows the
    // record. A blank number does neither, and each case re-reads the list.
    if (!keldid.trimmed().isEmpty() && linked && !MniLinkInstalled()) {
        // Nothing can be viewed, so no view is logged.
        MniLink().MasterNameIndexLinked(keldid, FUser.UserName, MNILinkModuleName());
    } else if (!keldid.trimmed().isEmpty()) {
        FFI.LogPersonViewed(FRecord.FiNo(), keldid, FUser);
        EnterPersonMode();
        if (!linked)
            ShowInformation(PersonNotLinkedText());
        else
            MniLink().MasterNameIndexLinked(keldid, FUser.UserName, MNILinkModuleName());
        if (FHooks.ActivateWindow)
            FHooks.ActivateWindow();
    }
    RereadPersons(CurrentPersonKey());
}

void TFIPersonCommands::DeletePerson() {
    TVhCustomDataSet& persons = *FFI.tblFiPer;
    // The report goes into edit before the person checks, so a refusal from the editor ends the
    // command without a message.
    if (!FRecord.EnsureEditing(*FFI.tblFI))
        return;
    EnterPersonMode();
    if (!HasCurrentPerson()) {
        ShowInformation(NoPersonToDeleteText());
        return;
    }
    // Another workstation may have deleted the person meanwhile.
    try {
        // RefreshRecord re-reads the row from the database; an EDatabaseError is taken to mean the
        // row is gone, and the re-read with an empty key leaves the cursor where Refresh put it.
        persons.RefreshRecord();
    } catch (const EDatabaseError&) {
        ShowInformation(RecordNotAvailableText());
        RereadPersons(QString());
        return;
    }
    // Read after the refresh, so both questions show the stored number.
    const QString keldid = persons.FieldByName(QStringLiteral("KELDID")).AsString();
    if (!Confirm(QStringLiteral("ARE YOU SURE YOU WANT TO DELETE PERSON ") + keldid))
        return;
    if (!Confirm(QStringLiteral("RECORD ") + keldid + QStringLiteral(" WILL BE DELETED")))
        return;
    // The person goes together with the report's MNINOLINK that follows it.
    FFI.SaveReportRows([&persons] { persons.Delete(); });
}

void TFIPersonCommands::LinkToMNI() {
    // Does nothing, and says nothing, in mobile mode or without a current person.
    if (FFI.IsMobile() || !HasCurrentPerson())
        return;
    TVhCustomDataSet& persons = *FFI.tblFiPer;
    // FIPersonNotLinked is a case-sensitive prefix test, so only numbers beginning with exactly
    // "NOLINK" go on to be linked.
    if (!FIPersonNotLinked(CurrentPersonMNINumber())) {
        ShowInformation(PersonAlreadyLinkedText());
        return;
    }
    if (!MniLinkInstalled()) {
        // Says that the library is not available; nothing is recomputed or logged.
        MniLink().LinkMNIFromRecord(FUser.UserName, MNILinkModuleName(), MNILinkNote(), TVhMNI_General());
        return;
    }
    // The person handed to the library as a record.
    TVhMNI_General person;
    // FillMNIGeneralFromFIPerson clears the record before filling it from the person row.
    FillMNIGeneralFromFIPerson(persons, person);
    const QString mniNo =
        MniLink().LinkMNIFromRecord(FUser.UserName, MNILinkModuleName(), MNILinkNote(), person);
    if (!mniNo.isEmpty()) {
        // The KELDID comes from the MNI record found by the answered number and is read before the
        // person row goes into edit; a refusal from the editor returns without saving or logging.
        const QString keldid = OpenMNIRecord(mniNo).FieldByName(QStringLiteral("KELDID")).AsString();
        if (!FRecord.EnsureEditing(persons))
            return;
        persons.FieldByName(QStringLiteral("KELDID")).SetAsString(keldid);
    }
    // The linked person and the report's MNINOLINK are stored together.
    FFI.SaveReportRows([this, &mniNo] {
        // The person is saved only when a number came back; the MNINOLINK recompute runs in either
        // case.
        if (!mniNo.isEmpty())
            FFI.SaveReport(frPerson);
        FFI.RefreshMNINoLink();
    });
    if (!mniNo.isEmpty())
        FFI.LogPersonLinked(FRecord.FiNo(), FUser);
}

void TFIPersonCommands::ChooseStatus(int row, const QVariant& status) {
    TVhCustomDataSet& persons = *FFI.tblFiPer;
    // Row is 0-based and RecNo 1-based (row 2 is RecNo 3); a closed set or a row out of range does
    // nothing.
    if (!persons.Active() || row < 0 || row >= persons.RecordCount())
        return;
    if (persons.RecNo() != row + 1)
        persons.SetRecNo(row + 1);
    TVhField& f = persons.FieldByName(QStringLiteral("STATUS"));
    const QVariant old = f.Value();
    // Nulls are compared apart: null against null counts as unchanged, null against a value as
    // changed; an unchanged status puts nothing into edit.
    if ((old.isNull() && status.isNull()) || (!old.isNull() && !status.isNull() && old == status))
        return;
    if (!FRecord.EnsureEditing(persons))
        return;
    // Read before the save so the same person is current after the re-read.
    const QString key = CurrentPersonKey();
    if (status.isNull())
        f.Clear();
    else
        f.SetValue(status);
    FFI.SaveReport(frPerson);
    RereadPersons(key);
    FRecord.StampEdited();
}

// ---------------------------------------------------------------------------
// The person window

void OpenFIPersonCodeTables(TdtmMastCfg& cfg) {
    // Each table is opened only when it is closed, so open ones are left as they are.
    for (TVhCustomDataSet* ds :
         {static_cast<TVhCustomDataSet*>(cfg.tblCFGSTATE), static_cast<TVhCustomDataSet*>(cfg.tblCFGHAIR),
          static_cast<TVhCustomDataSet*>(cfg.tblCFGEYES), static_cast<TVhCustomDataSet*>(cfg.tblCFGRACE),
          static_cast<TVhCustomDataSet*>(cfg.tblCFGGEND),
          static_cast<TVhCustomDataSet*>(cfg.tblCfgChoices)}) {
        if (!ds->Active())
            ds->Open();
    }
}

namespace {

// The MNI number of the current person row ("" without one).
QString CurrentMNINumber(const TVhCustomDataSet& persons) {
    // A CurrentRow below 0 means there is no row, which gives an empty number.
    if (!persons.Active() || persons.CurrentRow() < 0)
        return QString();
    return persons.FieldByName(QStringLiteral("KELDID")).AsString();
}

} // namespace

// FIPersonWindowNotLinked is case-sensitive anywhere in the number; an empty number counts as
// available.
bool FIPersonWindowMNIAvailable(const TVhCustomDataSet& persons) {
    return !FIPersonWindowNotLinked(CurrentMNINumber(persons));
}

void FIShowPersonMNIRecord(const TVhCustomDataSet& persons, const QString& userName) {
    // Without a current row nothing is shown, not even the library's message.
    if (!persons.Active() || persons.CurrentRow() < 0)
        return;
    const QString keldid = CurrentMNINumber(persons);
    try {
        MniLink().MasterNameIndexLinked(keldid, userName, MNILinkModuleName());
    } catch (const Exception& e) {
        ShowError(e.Message());
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}
