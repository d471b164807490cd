/*
 * Keeps the FI record window's changes to the report rows in the FI data module, with no widgets
 * involved. TFIRecordEditor reads and writes tblFI, tblFiPer and tblFICom through the TdtmFI it
 * holds by reference. FFiNo supplies the number that new comment rows take, so SetFiNo should come
 * before WriteComments or SaveCommentsSoFar; otherwise they write whatever FFiNo holds, empty by
 * default. EnsureEditing guards the writes in ApplyReportType, StoreRightJustified and
 * WriteComments, so a refused edit shows its error once and leaves the row unchanged. PostPending
 * stamps the report and then passes every pending row to TdtmFI::SaveReport, and
 * PostPendingOrDiscard builds on it for closing.
 */
#include "logic/fi/utFIRecordEdit.h"

#include "core/utClock.h"
#include "core/utDateFormat.h"
#include "core/utErrors.h"
#include "core/utTextRoutines.h"
#include "core/utUserPrompts.h"
#include "db/VhDataSet.h"
#include "db/VhMSAccess.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/utFIPermissions.h"

#include <algorithm>

namespace {

const QString kReportTypeError = QStringLiteral("Report type error, please select report type.");
const QString kInvalidSelection = QStringLiteral("Error, Invalid Selection.");
const QString kSaveFailed = QStringLiteral("The report could not be saved; nothing of it was stored.");
// Asked only by PostPendingOrDiscard; only a Yes from Confirm lets the pending rows be cancelled.
const QString kDiscardAfterFailedPost =
    QStringLiteral("Your changes to this report could not be saved.\n\nClose the report and discard them?");

// The data sets PostPending posts, in order.
QList<TVhCustomDataSet*> PendingOrder(TdtmFI& fi) {
    // Comments, persons, then the report. PostPending only checks whether any of them is in edit,
    // and PostPendingOrDiscard cancels them in this order; the order of writing is left to
    // SaveReport.
    return {fi.tblFICom, fi.tblFiPer, fi.tblFI};
}

} // namespace

TFIRecordEditor::TFIRecordEditor(TdtmFI& fi) : FFI(fi) {}

bool TFIRecordEditor::IsMobile() const {
    return FFI.IsMobile();
}

bool TFIRecordEditor::Editing(const TVhCustomDataSet& ds) {
    return ds.State() == TVhDataSetState::Edit || ds.State() == TVhDataSetState::Insert;
}

bool TFIRecordEditor::HasRecord(const TVhCustomDataSet& ds) {
    // An Insert state counts even on an empty data set, so a report being appended already yields
    // its FINO; an inactive data set never has a record.
    return ds.Active() && (!ds.IsEmpty() || ds.State() == TVhDataSetState::Insert);
}

QString TFIRecordEditor::ReportFiNo() const {
    return HasRecord(*FFI.tblFI) ? FFI.tblFI->FieldByName(QStringLiteral("FINO")).AsString() : QString();
}

void TFIRecordEditor::PrepareReport(TdtmFI& fi, const QString& fiNo, bool isNew) {
    TVhMSQuery& report = *fi.tblFI;
    // True only when tblFI's current row is this report, either stored or being inserted.
    const bool holds = HasRecord(report) && report.FieldByName(QStringLiteral("FINO")).AsString() == fiNo;
    // For a stored report, the detail data sets are opened again when tblFI holds another report,
    // and also when the matching row is only being inserted.
    if (!isNew) {
        if (!holds || report.State() == TVhDataSetState::Insert)
            fi.OpenAllDetailDataSets(fiNo);
    } else if (!holds) {
        throw Exception(QStringLiteral("The new FI report %1 has not been prepared.").arg(fiNo));
    }
}

bool TFIRecordEditor::MayEdit(const QString& access) const {
    const bool mobile = IsMobile();
    // TRANSMITTED is read only in mobile mode; in office mode, or without a report, false is
    // passed whatever the row holds.
    const bool transmitted =
        mobile && HasRecord(*FFI.tblFI) && FFI.tblFI->FieldByName(QStringLiteral("TRANSMITTED")).AsBoolean();
    return MayEditFIReport(access, mobile, transmitted);
}

bool TFIRecordEditor::EnsureEditing(TVhCustomDataSet& ds) {
    // Already in edit or insert: nothing is called, so a pending insert is not turned into an
    // edit.
    if (Editing(ds))
        return true;
    if (!ds.Active())
        return false;
    // When Edit raises, for example on a row locked by another user, its message is shown here and
    // the caller gets false, so callers return without writing.
    try {
        ds.Edit();
    } catch (const Exception& e) {
        ShowError(e.Message());
        return false;
    }
    // The state is read back rather than assumed, so an Edit that returns without entering edit
    // still yields false.
    return Editing(ds);
}

// ---------------------------------------------------------------------------
// Report type

TFIReportType TFIRecordEditor::ReportType() const {
    const TVhCustomDataSet& ds = *FFI.tblFI;
    if (!HasRecord(ds))
        return TFIReportType::None;
    // Passed in the order INTER, INTEL, SWARRANT, which is the order FIReportTypeOf takes.
    return FIReportTypeOf(ds.FieldByName(QStringLiteral("INTER")).AsBoolean(),
                          ds.FieldByName(QStringLiteral("INTEL")).AsBoolean(),
                          ds.FieldByName(QStringLiteral("SWARRANT")).AsBoolean());
}

void TFIRecordEditor::ReportTypeShown(TFIReportType type) const {
    if (type == TFIReportType::None)
        ShowError(kReportTypeError);
}

void TFIRecordEditor::ApplyReportType(int item) {
    TVhCustomDataSet& ds = *FFI.tblFI;
    if (!EnsureEditing(ds))
        return;
    // Every choice writes all four flags, so changing a report from Intelligence to Search Warrant
    // clears INTEL: item 2 gives INTER false, INTEL false, SWARRANT true and CRIMESTOP false.
    auto set = [&ds](bool inter, bool intel, bool swarrant) {
        ds.FieldByName(QStringLiteral("INTER")).SetAsBoolean(inter);
        ds.FieldByName(QStringLiteral("INTEL")).SetAsBoolean(intel);
        ds.FieldByName(QStringLiteral("SWARRANT")).SetAsBoolean(swarrant);
        ds.FieldByName(QStringLiteral("CRIMESTOP")).SetAsBoolean(false);
    };
    switch (FIReportTypeOfItem(item)) {
    case TFIReportType::FieldInterview:
        set(true, false, false);
        break;
    case TFIReportType::Intelligence:
        set(false, true, false);
        break;
    case TFIReportType::SearchWarrant:
        set(false, false, true);
        break;
    // The report has already been put into edit by this point, though no field is written.
    case TFIReportType::None:
        ShowError(kInvalidSelection);
        break;
    }
}

// ---------------------------------------------------------------------------
// Edit stamp and posting

void TFIRecordEditor::StampEdited() {
    // Any exception is swallowed, including one from Edit on a locked row, so the save that
    // follows still runs.
    try {
        TVhCustomDataSet& ds = *FFI.tblFI;
        if (!Editing(ds))
            ds.Edit();
        const QDateTime now = Clock().Now();
        // The date field holds only the day, at midnight, and the time is stored as text: at
        // 14:07:55 this stores today at 00:00 and "14:07".
        ds.FieldByName(QStringLiteral("REPTAKERDE")).SetAsDateTime(now.date().startOfDay());
        ds.FieldByName(QStringLiteral("REPTAKERTE")).SetAsString(now.toString(QStringLiteral("hh:mm")));
    } catch (...) {
        // The stamp is a courtesy: the change itself goes on.
    }
}

bool TFIRecordEditor::PostPending() {
    const QList<TVhCustomDataSet*> sets = PendingOrder(FFI);
    // With nothing in edit or insert, true is returned without stamping, so closing an untouched
    // report leaves REPTAKERDE and REPTAKERTE as they were.
    if (std::none_of(sets.cbegin(), sets.cend(), [](const TVhCustomDataSet* ds) { return Editing(*ds); }))
        return true;
    // The stamp goes with the rows it is about.
    StampEdited();
    // The plain sentence first, then what the database said.
    try {
        FFI.SaveReport(frAll);
    } catch (const Exception& e) {
        ShowError(kSaveFailed + QStringLiteral("\n\n") + e.Message());
        return false;
    } catch (const std::exception& e) {
        ShowError(kSaveFailed + QStringLiteral("\n\n") + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

bool TFIRecordEditor::PostPendingOrDiscard() {
    if (PostPending())
        return true;
    // A post that cannot succeed (the row is gone, the database is down)
    // must not hold the window open for good: the user may give the edits up.
    if (!Confirm(kDiscardAfterFailedPost))
        return false;
    // Only the data sets still in edit or insert are cancelled; the failed save left them pending,
    // so this drops the user's values in each of them.
    for (TVhCustomDataSet* ds : PendingOrder(FFI))
        if (Editing(*ds))
            ds->Cancel();
    return true;
}

// ---------------------------------------------------------------------------
// Location

void TFIRecordEditor::StoreRightJustified(const QString& field, int width) {
    TVhCustomDataSet& ds = *FFI.tblFI;
    // Without a report, nothing is padded or put into edit.
    if (!HasRecord(ds))
        return;
    TVhField& f = ds.FieldByName(field);
    const QString entry = f.AsString();
    // A blank entry, spaces included, is left as typed, so clearing an entry does not store a run
    // of spaces.
    if (entry.trimmed().isEmpty())
        return;
    // With width 6, an entry of "12" is stored as four spaces followed by "12".
    const QString stored = PadLeft(entry, width);
    // Comparing first keeps an unchanged entry from putting the row into edit, so leaving an entry
    // without changing it leaves nothing pending.
    if (stored == entry)
        return;
    if (!EnsureEditing(ds))
        return;
    f.SetAsString(stored);
}

void TFIRecordEditor::LocationFieldLeft(const QString& field) {
    // Names are compared in upper case and the upper-case name is passed on. Any name that matches
    // none of the five, including an empty one, pads HOUSENU rather than the field that was left.
    const QString f = field.toUpper();
    if (f == QLatin1String("HOUSESU"))
        StoreRightJustified(QStringLiteral("HOUSESU"), 5);
    else if (f == QLatin1String("ZONE") || f == QLatin1String("DISTGRID") || f == QLatin1String("GEOSUB2") ||
             f == QLatin1String("GEOSUB3"))
        StoreRightJustified(f, 4);
    else
        StoreRightJustified(QStringLiteral("HOUSENU"), 6);
}

// ---------------------------------------------------------------------------
// Comments

QString TFIRecordEditor::CommentsText() const {
    const TVhCustomDataSet& ds = *FFI.tblFICom;
    return HasRecord(ds) ? ds.FieldByName(QStringLiteral("COMMENTS")).AsString() : QString();
}

TFICommentWrite TFIRecordEditor::WriteComments(const QString& text) {
    TVhCustomDataSet& ds = *FFI.tblFICom;
    // Checked before EnsureEditing so that a closed comment set can be told apart from a refused
    // edit; EnsureEditing alone returns false for both.
    if (!ds.Active())
        return TFICommentWrite::NotOpen;
    if (!EnsureEditing(ds))
        return TFICommentWrite::Refused;
    TVhField& fino = ds.FieldByName(QStringLiteral("FINO"));
    // Only a new row with no number gets FiNo(); a stored row, or a FINO already set, keeps its
    // value.
    if (ds.State() == TVhDataSetState::Insert && fino.IsNull())
        fino.SetAsString(FFiNo);
    ds.FieldByName(QStringLiteral("COMMENTS")).SetAsString(text);
    return TFICommentWrite::Written;
}

void TFIRecordEditor::SaveCommentsSoFar() {
    TVhCustomDataSet& ds = *FFI.tblFICom;
    // Unlike WriteComments, this gives a new row FiNo() even when its FINO is already set.
    if (ds.State() == TVhDataSetState::Insert)
        ds.FieldByName(QStringLiteral("FINO")).SetAsString(FFiNo);
    // A comment row that is only browsed is not saved; any exception from SaveReport reaches the
    // caller.
    if (Editing(ds))
        FFI.SaveReport(frComment);
}

// ---------------------------------------------------------------------------
// Status bar

QStringList TFIRecordEditor::StatusTexts() const {
    const TVhCustomDataSet& ds = *FFI.tblFI;
    // Each value is looked up with FindField, so a missing column gives an empty text rather than
    // an error.
    auto text = [&ds](const char* field) -> QString {
        if (!HasRecord(ds))
            return QString();
        const TVhField* f = ds.FindField(QLatin1String(field));
        if (!f || f->IsNull())
            return QString();
        // Date fields show only their date part, in the short format; fields of other types come
        // back as their string.
        if (f->DataType() == TVhFieldType::DateTime)
            return FormatShortDate(f->AsDateTime().date());
        return f->AsString();
    };
    return {QStringLiteral("Entered By: ") + text("REPTAKER"),
            QStringLiteral("Date Entered: ") + text("REPTAKERD"),
            QStringLiteral("Time Entered: ") + text("REPTAKERT"),
            QStringLiteral("Date Edited: ") + text("REPTAKERDE"),
            QStringLiteral("Time Edited: ") + text("REPTAKERTE")};
}
