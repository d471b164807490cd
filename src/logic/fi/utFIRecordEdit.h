#pragma once
// What the FI record window writes into the report it shows, without widgets.
//
// TFIRecordEditor works on the detail data sets of the FI module (tblFI,
// tblFiPer, tblFICom) for one report: which report may be edited, putting a
// row into edit (a row locked by another user is refused with the lock
// message), the report type's flags, the edit stamp, posting what is pending
// when the window closes, the fixed-width forms of the location entries, the
// comments and the texts of the status bar.  The window keeps its layout, its
// binding and the calls; every message goes through the prompt interface.
//
//   TFIRecordEditor record(*ctx.dtmFI);
//   record.SetFiNo(record.ReportFiNo());
//   if (record.EnsureEditing(*ctx.dtmFI->tblFI)) ...;
//   if (!record.PostPendingOrDiscard()) return; // the window stays open

#include "logic/fi/utFIRecord.h"

#include <QString>
#include <QStringList>

class TdtmFI;
class TVhCustomDataSet;

// How writing the memo's text into the comment row went.
enum class TFICommentWrite {
    NotOpen, // the comments are not open: nothing written
    Refused, // the row could not be put into edit (the error was shown)
    Written, // COMMENTS holds the text
};

class TFIRecordEditor {
public:
    explicit TFIRecordEditor(TdtmFI& fi);

    TdtmFI& FI() const { return FFI; }
    bool IsMobile() const;

    // The number of the report shown (`xsFiNo`): person and comment rows
    // made by the window get it.
    const QString& FiNo() const { return FFiNo; }
    void SetFiNo(const QString& fiNo) { FFiNo = fiNo; }
    // FINO of tblFI; empty while it holds no report.
    QString ReportFiNo() const;

    // The data set is being edited or inserted.
    static bool Editing(const TVhCustomDataSet& ds);
    // The data set holds a record (stored, or one being inserted).
    static bool HasRecord(const TVhCustomDataSet& ds);

    // Before the window opens on report `fiNo`: a stored report (isNew
    // false) has its detail data sets opened unless tblFI already holds it
    // stored; a new report must already be in tblFI (appended or posted),
    // otherwise Exception "The new FI report <fiNo> has not been prepared.".
    static void PrepareReport(TdtmFI& fi, const QString& fiNo, bool isNew);

    // The user may edit this report (MayEditFIReport): full access, and not
    // a transmitted report of a mobile unit.
    bool MayEdit(const QString& access) const;

    // Puts `ds` into edit when it is only browsed.  False when it is not
    // open, or after showing the error when it is refused (a record locked
    // by another user).
    bool EnsureEditing(TVhCustomDataSet& ds);

    // --- the report type -----------------------------------------------------
    // The type the flags of tblFI stand for (None without a report).
    TFIReportType ReportType() const;
    // Called once the type is shown: for None the error "Report type error,
    // please select report type.".
    void ReportTypeShown(TFIReportType type) const;
    // An item of the type drop-down chosen: puts the report into edit and
    // sets INTER, INTEL, SWARRANT (the chosen one true) and CRIMESTOP false;
    // any other item shows "Error, Invalid Selection." and changes nothing.
    // Nothing happens when the report cannot be put into edit.
    void ApplyReportType(int item);

    // --- edit stamp and posting ----------------------------------------------
    // REPTAKERDE := today, REPTAKERTE := now as "hh:mm" (the report is put
    // into edit first).  Any error is ignored: the stamp is a courtesy.
    void StampEdited();
    // When anything is pending: StampEdited, then the comments, the person
    // and the report, each one that is edited or inserted, saved as one unit
    // (TdtmFI::SaveReport).  False after showing the error of a save that
    // failed - "The report could not be saved; nothing of it was stored.",
    // an empty line and the database's message; nothing of it is stored and
    // the edits stay.
    bool PostPending();
    // When the window closes: PostPending; when that fails the user is asked
    // "Your changes to this report could not be saved.\n\nClose the report
    // and discard them?" and Yes cancels every pending edit.  True when the
    // window may close.
    bool PostPendingOrDiscard();

    // --- location ------------------------------------------------------------
    // The entry of `field` as stored: trimmed and right-justified in `width`
    // (a longer entry keeps its last characters).  Blank entries and entries
    // already in that form are left alone.
    void StoreRightJustified(const QString& field, int width);
    // Leaving a location entry bound to `field`: HOUSESU is stored in 5,
    // ZONE, DISTGRID, GEOSUB2 and GEOSUB3 in 4, and leaving any other entry
    // (Street No. and the officer entries) stores HOUSENU in 6.
    void LocationFieldLeft(const QString& field);

    // --- comments ------------------------------------------------------------
    // The stored comments (empty without a comment row).
    QString CommentsText() const;
    // The memo's text typed: the comment row is put into edit and COMMENTS
    // := `text`; a new comment row without a number gets FiNo().
    TFICommentWrite WriteComments(const QString& text);
    // Save Comments So Far: a new comment row gets FiNo(); a new or edited
    // comment row is saved (with the report row when that is new too,
    // TdtmFI::SaveReport); no edit stamp.  A failure propagates, the comment
    // stays pending.
    void SaveCommentsSoFar();

    // --- status bar ----------------------------------------------------------
    // "Entered By: " REPTAKER, "Date Entered: " REPTAKERD, "Time Entered: "
    // REPTAKERT, "Date Edited: " REPTAKERDE, "Time Edited: " REPTAKERTE;
    // dates in the short date format, empty values without a report.
    QStringList StatusTexts() const;

private:
    TdtmFI& FFI;
    QString FFiNo;
};
