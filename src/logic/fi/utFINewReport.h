#pragma once
// Add Record up to the record window: a new FI report and its comment row,
// holding the values a new report starts with.
//
// Start():
//   1. asks "Add a New FI Record?" (warning, Yes/No); No ends it here;
//   2. takes the new number (FINextReportNumber): in mobile mode the number
//      the workstation makes, in office mode the master configuration's next
//      number of type "FIR" for the default agency;
//   3. when no number came ("ERRORERRORERROR"): "Error Getting Next FI
//      Number\r\nIf problem persists, see your administrator." (error, OK) and
//      nothing is appended;
//   4. opens the FI module's detail data sets on the number (they are empty)
//      and appends the report row - the FI module gives it its unique key -
//      with FINO := the number, in mobile mode MOBILEFINO := the number,
//      DATE := today, TIME := now as "hh:mm", INTER := true, REPTAKER := the
//      user name, REPTAKERD := today, REPTAKERT := now as "hh:mm",
//      OFFNO := the call number and OFFPERNO := the personnel number (both
//      empty in office mode: those fields stay null); then the comment row
//      with FINO := the number.
// The record window runs next and posts the rows when the user saves them.
// Finish() gives up whatever is still unsaved (the destructor does too, also
// when the record window failed) and answers the saved report's UNIQUEKEY.

#include <QString>

class TFIContext;

// Who adds the report.
struct TFINewReportUser {
    QString UserName; // REPTAKER
    QString CallNo;   // OFFNO: the unit's call number (mobile mode)
    QString PerNo;    // OFFPERNO: the user's personnel number (mobile mode)
};

// The number of a new report: mobile mode the FI module's workstation number
// (MakeMobileFINumber), office mode GetNextNumber("FIR") of the default
// agency; NextNumberError when the server gave none (after its message).
QString FINextReportNumber(TFIContext& ctx);

class TFINewReport {
public:
    static QString QuestionText();
    static QString NumberErrorText();

    TFINewReport(TFIContext& ctx, const TFINewReportUser& user);
    ~TFINewReport();
    TFINewReport(const TFINewReport&) = delete;
    TFINewReport& operator=(const TFINewReport&) = delete;

    // Steps 1 to 4; true when the new rows wait for the record window.
    bool Start();
    // The new report's number (empty before Start, or when it found none).
    const QString& FINo() const { return FFINo; }
    // Gives up the rows still unsaved; the UNIQUEKEY of the saved report,
    // empty when it was not saved.
    QString Finish();

private:
    void CancelUnsaved();

    TFIContext& FContext;
    TFINewReportUser FUser;
    QString FFINo;
    bool FStarted = false;
};
