#pragma once
// The transaction log: one row per change a user makes to a record (and, for
// FI reports, per viewing), written to the log table of the record's data
// module (FI_LOG for the FI module).
//
// Callers keep a TvhTransEvent per logged table.  While nothing is pending
// its vhEVENT is vhEventNone (255); a table event sets the code, keys and
// notes, and after the post or delete the owner calls WriteTransLog and
// Reset()s the event.

#include <QString>
#include <QtGlobal>

class TVhCustomDataSet;

// The event code of a log row (stored as one byte, written as an integer).
enum TvhTransEventType : quint8 {
    etAdd = 0,
    etUpdate = 1,
    etDelete = 2,
    etImport = 3,
    etReimport = 4,
    etSent = 5,
    etKeyChange = 6,
    etCheckOut = 7,
    etCheckIn = 8,
    etApprove = 9,
    etUnapprove = 10,
    etUcrOverride = 11,
    etUcrReview = 12,
    etFinish = 13,
    etUnfinish = 14,
    etAssign = 15,
    etStatusChange = 16,
    etPrint = 17,
    etPrintPreview = 18,
    etView = 19,
    etSeal = 20,
    etExpunge = 21,
    etMerge = 22,
    etExport = 23,
    etLogIn = 24,
    etLogOut = 25,
    etReActivateCall = 26,
    etEditCallTimes = 27,
    etEditCallNote = 28,
    etDeleteCallNote = 29,
    etEditTsdr = 30,
    etDeleteTsdr = 31,
    etDispositionChange = 32,
    etUndoCheckOut = 33,
    etCancel = 34,
    etReassign = 35,
    etArchive = 36,
    etUnarchive = 37,
};

// Outside the list of codes: nothing is pending.
inline constexpr TvhTransEventType vhEventNone = TvhTransEventType(255);
// The highest code of the list.
inline constexpr TvhTransEventType vhEventLast = etUnarchive;

// The name of a code ("etView"); empty for a value outside the list.
QString TransEventTypeName(TvhTransEventType type);

// The values of one log row.
struct TvhTransEvent {
    QString sKEY1;
    QString sKEY2;
    QString sKEY3;
    TvhTransEventType vhEVENT = vhEventNone;
    QString sEVENT_TABLE;
    QString sUSER_ID;
    QString sUSER_KEY;
    QString sNOTE1;
    QString sNOTE2;
    QString sNOTE3;

    bool IsPending() const { return vhEVENT != vhEventNone; }
    // Nothing pending any more: vhEVENT := 255, and the record-specific
    // values KEY2, KEY3 and NOTE1 to NOTE3 are cleared, so that none of them
    // reaches another record's row.  KEY1, the table and the user stay.
    void Reset();
};

// Appends one log row built from `event` to the table behind `dataSet`: a
// query or table whose statement selects the log table, typically a handle
// such as "SELECT TOP 0 * FROM FI_LOG" kept open for the whole run.  An open
// data set is appended to directly; a closed one through a temporary copy
// that fetches no rows (the data set itself stays closed).  KEY1-KEY3,
// EVENT, EVENT_TABLE, USER_ID, USER_KEY and NOTE1-NOTE3 come from the event;
// EVENT_DATE, EVENT_TIME and EVENT_STAMP all get the same moment (Clock());
// UNIQUEKEY a new key.  Any failure is reported to the user ("Error updating
// transaction log, please contact your system administrator.") and
// swallowed: the caller continues in any case.
void WriteTransLog(TVhCustomDataSet& dataSet, const TvhTransEvent& event) noexcept;

// A value for a note that lists values in double quotes (NOTE2): the value in
// double quotes, each double quote inside it doubled.
QString TransLogQuote(const QString& value);
