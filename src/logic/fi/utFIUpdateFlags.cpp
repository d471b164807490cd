/*
 * Clears the MNINOLINK flag of reports in the main grid (dsFIMainGrid) once every person of the
 * report is linked. UpdateFlags walks the grid and, for each flagged row, loads that report
 * through OpenAllDetailDataSets. HasUnlinkedPerson then scans the persons data set (tblFiPer) that
 * the load filled. A local guard object puts back the grid's position, controls and progress on
 * every exit, and the grid is reopened afterwards.
 */
#include "logic/fi/utFIUpdateFlags.h"

#include "core/utUserPrompts.h"
#include "db/VhMSAccess.h"
#include "db/utDataSetRoutines.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/utFIPermissions.h"
#include "logic/fi/utFIRecord.h"

namespace {

// The report open in the detail data sets has a person not linked to the
// master name index.
bool HasUnlinkedPerson(TdtmFI& fi) {
    // Moves the persons cursor, which is left at the first unlinked person or at Eof. An empty
    // persons set returns false, so a flagged report with no persons counts as linked.
    TVhMSQuery& persons = *fi.tblFiPer;
    for (persons.First(); !persons.Eof(); persons.Next())
        if (FIPersonNotLinked(persons.FieldByName(QStringLiteral("KELDID")).AsString()))
            return true;
    return false;
}

} // namespace

TFIUpdateFlagsResult UpdateFlags(TdtmFI& fi, const QString& access, IFIProgress* progress) {
    TFIUpdateFlagsResult result;
    TVhCustomDataSet* ds = fi.dsFIMainGrid;
    // A refusal returns Ran false with both lists empty and leaves the grid untouched.
    if (!MayChangeFIReports(access) || !ds->Active())
        return result;
    result.Ran = true;
    {
        TBusyCursor busy;
        ds->DisableControls();
        const TVhBookmark position = ds->GetBookmark();
        // The destructor runs on a normal exit and during exception unwinding alike. `position` is
        // declared before `restore`, so the bookmark this reference points to outlives the guard.
        struct TRestore {
            TVhCustomDataSet* ds;
            const TVhBookmark& position;
            IFIProgress* progress;
            ~TRestore() {
                // A failure to go back is swallowed so that EnableControls and End still run; a
                // destructor throwing during unwinding would terminate the program.
                try {
                    if (ds->Active() && ds->BookmarkValid(position))
                        ds->GotoBookmark(position);
                } catch (...) {
                }
                ds->EnableControls();
                if (progress)
                    progress->End();
            }
        } restore{ds, position, progress};

        if (progress)
            progress->Begin(ds->RecordCount());
        int done = 0;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            if (ds->FieldByName(QStringLiteral("MNINoLink")).AsBoolean()) {
                const QString fiNo = ds->FieldByName(QStringLiteral("FINO")).AsString();
                // This re-points tblFI and tblFiPer to this FINO. The number goes into Opened even
                // when no FI record turns out to exist.
                fi.OpenAllDetailDataSets(fiNo);
                result.Opened << fiNo;
                // A FINO with no FI record is skipped rather than edited.
                if (!fi.tblFI->IsEmpty() && !HasUnlinkedPerson(fi)) {
                    fi.tblFI->Edit();
                    fi.tblFI->FieldByName(QStringLiteral("MNINOLINK")).SetAsBoolean(false);
                    fi.tblFI->Post();
                    result.Cleared << fiNo;
                }
            }
            // `done` counts every row, flagged or not. With a step of 25, a 60-row grid gets
            // Advance(25) and Advance(50), and no call for the last 10 rows.
            if (++done % FIUpdateFlagsProgressStep == 0 && progress)
                progress->Advance(done);
        }
    }
    // Reached only when no exception escaped the loop; the grid is read again so the cleared flags
    // show.
    ReopenDataSet(*ds);
    return result;
}
