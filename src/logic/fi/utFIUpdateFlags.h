#pragma once
// Update Flags: MNINOLINK of the reports of the main list made true again
// only while one of the report's persons is not linked to the master name
// index.
//
// Only a user with full access ("FA") runs it; the list must be open.  Under
// the hourglass, with the list's controls disabled and its position
// remembered, every row of the list is looked at, first to last: a row whose
// MNINoLink is true has its report opened (the FI module's detail data sets
// on its FINO); when the report is there and none of its persons has a
// KELDID beginning with "NOLINK" (in that letter case), its MNINOLINK is set
// to false and the report posted (the FI module logs the edit).  Reports
// whose flag is false are not opened; a flagged report without persons is
// cleared.  The position, the controls and the cursor are given back on every
// exit, also when an error stops the pass; then the list is opened again on
// its current record.
//
// The progress goes to an IFIProgress: Begin with the number of rows, Advance
// after every FIUpdateFlagsProgressStep rows, End on every exit.

#include <QString>
#include <QStringList>

class TdtmFI;

// What a long pass reports to whoever shows it.
class IFIProgress {
public:
    virtual ~IFIProgress() = default;
    virtual void Begin(int total) = 0;
    virtual void Advance(int done) = 0;
    virtual void End() = 0;
};

// Rows between two reports of the progress.
inline constexpr int FIUpdateFlagsProgressStep = 25;

struct TFIUpdateFlagsResult {
    bool Ran = false;    // false: refused (no full access) or the list is closed
    QStringList Opened;  // the flagged reports whose persons were read, in list order
    QStringList Cleared; // those whose flag was cleared
};

TFIUpdateFlagsResult UpdateFlags(TdtmFI& fi, const QString& access, IFIProgress* progress = nullptr);
