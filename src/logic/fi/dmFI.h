#pragma once
// The FI data module: the single owner of the field-interview tables.
//
// TdtmFI holds the header row of one report (FI), its persons (FI_PER), its
// comments (FI_COM), the FI transaction log (FI_LOG), the list query of the
// main window and, on a mobile workstation, the workstation's configuration
// record (CFGMobile).  Every window that shows or changes a report works on
// these data sets; the module enforces the rules of each row from the data
// sets' events, so callers never invoke them:
//   - every new row gets a new unique key;
//   - office mode: every posted insert and edit and every delete of an FI,
//     FI_PER or FI_COM row writes one transaction-log row from that table's
//     pending event (FIPendingEvents below);
//   - MNINOLINK of the report stays true while one of its persons is not
//     linked to the master name index (KELDID beginning with "NOLINK", in
//     that letter case);
//   - mobile mode: a person's approximate age follows the date of birth.
//
// The mode comes from the module's configuration (IsMobile): office mode logs
// and opens FI_LOG at creation; mobile mode logs nothing and opens CFGMobile.
//
// Log rows of deletes are written after the delete succeeded, from values
// taken before it; a pending event is reset (255, KEY2, KEY3 and the notes
// cleared) after every row it wrote, so no value reaches another record's
// row.  Values listed in NOTE2 are in double quotes with inner double quotes
// doubled.  Edits of persons are logged like edits of the report and its
// comments (etUpdate, KEY1 = FINO, KEY2 = KELDID, the names in the notes).
// An edit or insert that is cancelled leaves nothing pending.
//
// Statements that find one report compare the number with "=".
//
// A report is saved whole (SaveReport): the pending rows of the report, its
// person and its comment are posted in one transaction, with their row
// rules; their log rows are written after the commit.  A failure rolls all
// of it back and leaves the data sets pending as they were.

#include "db/utTransLog.h"
#include "logic/fi/utFIPermissions.h"

#include <QDate>
#include <QDateTime>
#include <QFlags>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class TFIContext;
class TFIRowQuery;
class TVhConfigInfo;
class TVhCustomDataSet;
class TVhMSQuery;
class TVhMSTable;
class TVhSQLDatabase;

// The three pending transaction-log events of the FI tables.  While nothing
// is pending an event's code is 255.  The module keeps them (the main window
// fills in the signed-in user at sign-in through TdtmFI::StartPendingEvents).
class TFIPendingEvents {
public:
    TFIPendingEvents();

    TvhTransEvent evTransFI;    // EVENT_TABLE "FI"
    TvhTransEvent evTransFiPer; // EVENT_TABLE "FI_PER"
    TvhTransEvent evTransFiCom; // EVENT_TABLE "FI_COM"

    // Each event: USER_ID, USER_KEY given, nothing pending, no key or note
    // left from before.
    void Start(const QString& userId, const QString& userKey);
};

// One FI reason: the text windows show and the code REASON stores.
struct TFIReason {
    QString Text;
    QString Code;
};
// The reasons in the order windows list them.
const QList<TFIReason>& FIReasons();
// The text of a reason code (compared after trimming blanks); empty for an
// unknown code.
QString FIReasonText(const QString& code);

// The rows of a report a save posts (SaveReport).
enum TFIReportRow {
    frComment = 0x1, // FI_COM (tblFICom)
    frPerson = 0x2,  // FI_PER (tblFiPer)
    frReport = 0x4,  // FI (tblFI)
    frAll = frComment | frPerson | frReport,
};
Q_DECLARE_FLAGS(TFIReportRows, TFIReportRow)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFIReportRows)

// The result of DeleteReport.
enum class TFIDeleteResult {
    Deleted,    // comments and report deleted, log rows written
    NotFound,   // no report with that number (another user deleted it)
    HasPersons, // the report still has persons: nothing deleted
};

class TdtmFI : public QObject {
    Q_OBJECT

public:
    // Sets the sort orders of the detail data sets, then opens CFGMobile
    // (mobile mode) or the FI_LOG handle (office mode).  Errors of the
    // configuration and of the database propagate.
    explicit TdtmFI(TFIContext& ctx, QObject* owner = nullptr);
    ~TdtmFI() override;

    TFIContext& Context() const { return FContext; }
    TVhConfigInfo& VhConfigInfo() const { return *FVhConfigInfo; }
    // The workstation is a mobile one (the configuration's IsMobile).
    bool IsMobile() const;

    // Connections: program names "FI" and "MOBILE".
    TVhSQLDatabase* dbFI = nullptr;
    TVhSQLDatabase* dbMobile = nullptr;

    // Data sets (named like the members).
    TVhMSQuery* tblFI = nullptr;          // the current report, parameter FINo
    TVhMSQuery* tblFiPer = nullptr;       // its persons with the status text, parameter FINO
    TVhMSQuery* tblFICom = nullptr;       // its comments, parameter FINO
    TVhMSQuery* tblFiPerSearch = nullptr; // its persons again, for MNINOLINK
    TVhMSQuery* tblFI_Log = nullptr;      // empty handle the log rows are appended to
    TVhMSTable* tblCfgMobile = nullptr;   // the mobile workstation's settings
    // The main window's list.  Its statement keeps the searchable-list form:
    // a SELECT line, a line that is exactly WHERE, the condition line and the
    // ORDER BY line.  Calculated fields: MNINoLinkBMP (1 when MNINoLink is
    // true, else 0) and State (no value; the grid colours it).
    TVhMSQuery* dsFIMainGrid = nullptr;

    // Closes tblFI, tblFiPer, tblFICom and tblFiPerSearch, sets each one's
    // FINO parameter and opens it again, in that order.  A failure raises
    // the error with a line "DataSet: <name>" added; the data sets after the
    // failing one are left closed.
    void OpenAllDetailDataSets(const QString& FINo);

    // Recomputes MNINOLINK of the current report from its persons (re-read
    // through tblFiPerSearch) and posts the report.  Does nothing while
    // tblFI holds no report.
    void RefreshMNINoLink();

    // Mobile mode, run when FI_PER.DOB changes: APPROX_AGE := the person's
    // age in whole years today (0 for a date of birth after today); an age
    // above 100 shows "Person's age possibly out of logical range!" and is
    // kept.  Nothing happens without a date of birth.
    void UpdateApproxAge();
    // The approximate age of a person born on `dob` on `today`: the
    // difference of the years, less one before the birthday; 0 when `dob`
    // lies after `today`.
    static int ApproxAge(const QDate& dob, const QDate& today);

    // The pending log events of the three tables.
    TFIPendingEvents& PendingEvents() { return FEvents; }
    const TFIPendingEvents& PendingEvents() const { return FEvents; }
    // Sign-in (office mode): the events get the user's id and key, nothing pending.
    void StartPendingEvents(const QString& userId, const QString& userKey);

    // Deletes a report without persons as one unit: takes the lock of the
    // report's row (then of each of its comment rows), deletes the comments
    // and the report in one transaction, releases the locks and, in office
    // mode, writes one etDelete log row per deleted comment and one for the
    // report (with the report's notes) after the commit.  A lock held by
    // another session raises EVhDBLockError and deletes nothing; a database
    // error rolls everything back and propagates.  The detail data sets are
    // left open on `FINo` (empty after a delete).
    TFIDeleteResult DeleteReport(const QString& FINo);

    // --- saving a report ------------------------------------------------------
    // Saves the pending rows of the current report as one unit: the comment,
    // the person and the report (tblFICom, tblFiPer, tblFI), in that order,
    // each one that `rows` names and that is being edited or inserted - and
    // every pending one while the report row itself is new, since no row of
    // a report may be stored before it.  All of them are posted in one
    // transaction, each with its row rules (MNINOLINK among them); the log
    // rows those rules make are written after the commit, in the same order.
    // The lock of an edited row is held until the transaction has ended.
    // When a post or the commit fails, everything is rolled back, every data
    // set is left as it was (edits and inserts pending with their values,
    // edits with their locks), the pending log events too, and the error
    // propagates.
    void SaveReport(TFIReportRows rows = frAll);
    // Runs `work` - posts and deletes of rows of the current report through
    // tblFI, tblFiPer and tblFICom, with their row rules - in one transaction
    // as SaveReport does (a save inside `work` is part of it).
    void SaveReportRows(const std::function<void()>& work);
    // Called inside the transaction of SaveReport after each row it posted,
    // before the commit (tests stop a save there).
    std::function<void(TVhCustomDataSet&)> OnReportRowSaved;

    // Mobile mode: a new FI number for this workstation: AGENCYABBREV of the
    // CFGMobile record, the year in two digits, "FIR" and the time code of
    // now (MobileTimeCode).  When that number is already used as FINO or
    // MOBILEFINO, the time code is stepped on to the next free value.
    QString MakeMobileFINumber();
    // The six-character time code of a moment: the day of the year times 8
    // plus the hour div 3, then ((hour mod 3) * 3600 + minute * 60 + second)
    // div 3, each in upper-case hexadecimal with at least three digits.
    static QString MobileTimeCode(const QDateTime& moment);
    // The time code that follows `code`: the second part counts up to 3599
    // (E0F), then the first part goes on; after B77E0F, the last code of a
    // year, comes 000000.  Empty for a text that is not a time code.
    static QString NextMobileTimeCode(const QString& code);

    // The texts of the log notes (also used by windows that write their own rows).
    static QString FIDeleteNote1();
    static QString PersonNote1();
    static QString PersonDeleteNote1();

    // Transaction-log rows of events the windows see (every row of the FI
    // module is written here).  Office mode only: a mobile unit logs nothing.
    // A report was opened for viewing: etView on FI, KEY1 = its number.
    void LogReportViewed(const QString& fiNo, const TFIViewUser& user);
    // An event on one person of a report: FI_PER, KEY1 = the report's number,
    // KEY2 = the person's MNI number, with up to three notes.
    void LogPersonEvent(TvhTransEventType event, const QString& fiNo, const QString& keldid,
                        const TFIViewUser& user, const QString& note1 = QString(),
                        const QString& note2 = QString(), const QString& note3 = QString());

    // --- the person events of the record window ------------------------------
    // NOTE2 of a person's rows: LNAME, FNAME and MNAME of the current row of
    // `persons`, each in double quotes, separated by commas.
    static QString PersonNote2(const TVhCustomDataSet& persons);
    // View Person: etView, KEY2 = the MNI number, NOTE3 "MNI record viewed".
    void LogPersonViewed(const QString& fiNo, const QString& keldid, const TFIViewUser& user);
    // Link to MNI, from the current row of tblFiPer (just linked): etUpdate,
    // KEY2 = its MNI number, NOTE1 PersonNote1(), NOTE2 PersonNote2(), NOTE3
    // "Person linked to MNI record".
    void LogPersonLinked(const QString& fiNo, const TFIViewUser& user);

private:
    void SetupDataSets();
    void SetupRules();

    // Row rules.
    void FIAfterInsert(TVhCustomDataSet& ds);
    void BeforeEditPostInsert(TVhCustomDataSet& ds);
    void FIAfterEdit(TVhCustomDataSet& ds);
    void FIAfterPost(TVhCustomDataSet& ds);
    void FIBeforeDelete(TVhCustomDataSet& ds);
    void FIAfterDelete(TVhCustomDataSet& ds);
    void FiPerAfterInsert(TVhCustomDataSet& ds);
    void FiPerAfterEdit(TVhCustomDataSet& ds);
    void FiPerAfterPost(TVhCustomDataSet& ds);
    void FiPerBeforeDelete(TVhCustomDataSet& ds);
    void FiPerAfterDelete(TVhCustomDataSet& ds);
    void FiComAfterInsert(TVhCustomDataSet& ds);
    void FiComAfterEdit(TVhCustomDataSet& ds);
    void FiComAfterPost(TVhCustomDataSet& ds);
    void FiComBeforeDelete(TVhCustomDataSet& ds);
    void FiComAfterDelete(TVhCustomDataSet& ds);
    void MainGridCalcFields(TVhCustomDataSet& ds);

    // Writes `event` through tblFI_Log and resets it.
    void WriteAndReset(TvhTransEvent& event);
    // NOTE2 of a report's delete row from the current tblFI row.
    QString FIDeleteNote2() const;

    TFIContext& FContext;
    TVhConfigInfo* FVhConfigInfo = nullptr;
    TFIPendingEvents FEvents;
    // tblFICom, tblFiPer and tblFI, in the order a save posts them.
    QList<TFIRowQuery*> FReportRows;
    // A save is running: log rows wait in FSavedLog for its commit.
    bool FSaving = false;
    QList<TvhTransEvent> FSavedLog;
    // The log values of a delete in progress, taken before the row goes.
    TvhTransEvent FDeletingFI;
    TvhTransEvent FDeletingFiPer;
    TvhTransEvent FDeletingFiCom;
};
