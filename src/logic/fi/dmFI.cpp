/*
 * Data module of the FI reports: two connections sharing one configuration component, the report,
 * person and comment queries with their row rules, a person search, the log table, the mobile
 * configuration table and the main grid. Outside mobile mode the row rules fill one pending log
 * event per table and write it after each post or delete. SaveReport posts edited rows, comments
 * then persons then report, in one transaction via SaveReportRows, which holds log rows until the
 * commit and restores rows and events on failure. DeleteReport locks, rechecks and deletes a
 * report with its comments; MakeMobileFINumber builds unused report numbers.
 */
#include "logic/fi/dmFI.h"
#include "logic/fi/utFIRecord.h"
#include "logic/fi/utFIReportSave.h"

#include "core/utClock.h"
#include "core/utDateFormat.h"
#include "core/utErrors.h"
#include "core/utTextRoutines.h"
#include "core/utUniqueKey.h"
#include "core/utUserPrompts.h"
#include "db/VhBackend.h"
#include "db/VhConfigInfo.h"
#include "db/VhMSAccess.h"
#include "db/VhRecordLock.h"
#include "db/VhSQLDatabase.h"
#include "db/VhTransaction.h"
#include "db/utDataSetRoutines.h"
#include "logic/context/utFIContext.h"

#include <QSqlQuery>

namespace {

const QString kAgeOutOfRange = QStringLiteral("Person's age possibly out of logical range!");

// True while the current row has unposted changes, new or edited; SaveReport and the person rules
// use it to decide whether a row still needs a post.
bool Editing(const TVhCustomDataSet& ds) {
    return ds.State() == TVhDataSetState::Edit || ds.State() == TVhDataSetState::Insert;
}

QString Text(const TVhCustomDataSet& ds, const char* field) {
    return ds.FieldByName(QLatin1String(field)).AsString();
}

// A date as the log notes write it: the short date format, empty for none.
QString NoteDate(const TVhCustomDataSet& ds, const char* field) {
    // A null date gives an empty string rather than a formatted default date, so the log note
    // shows no value.
    const TVhField& f = ds.FieldByName(QLatin1String(field));
    return f.IsNull() ? QString() : FormatShortDate(f.AsDateTime().date());
}

// Builds a query parented to `owner`, so Qt frees it with the module, names it after the member it
// fills, and binds the connection before the SQL; the template argument lets the report tables use
// TFIRowQuery.
template <class TQuery = TVhMSQuery>
TQuery* NewQuery(QObject* owner, const char* name, TVhSQLDatabase* db, const QStringList& sql) {
    auto* q = new TQuery(owner);
    q->setObjectName(QLatin1String(name));
    q->SetConnection(db);
    q->SetSQL(sql);
    q->Loaded();
    return q;
}

// Every new row gets a fresh UNIQUEKEY; DeleteReport later finds and locks report and comment rows
// by this value.
void SetNewUniqueKey(TVhCustomDataSet& ds) {
    ds.FieldByName(QStringLiteral("UNIQUEKEY")).SetAsString(NewUniqueKey());
}

// Time codes: the first part counts d * 8 + h div 3 (at most 2935), the
// second ((h mod 3) * 3600 + m * 60 + s) div 3 (at most 3599).
constexpr int kTimeCodeFirstMax = 2935;
// Both maxima follow from the formulas: day 366 at hour 23 gives 366 * 8 + 7 = 2935, and 2:59:59
// into a three-hour block gives (7200 + 3540 + 59) / 3 = 3599.
constexpr int kTimeCodeSecondMax = 3599;

// Each part becomes three upper-case hex digits, zero-padded, which holds any value up to FFF
// (4095): 2927 and 3599 give "B6F" and "E0F", so the code "B6FE0F".
QString TimeCodeText(int first, int second) {
    return QStringLiteral("%1%2").arg(
        QString::number(first, 16).toUpper().rightJustified(3, QLatin1Char('0')),
        QString::number(second, 16).toUpper().rightJustified(3, QLatin1Char('0')));
}

} // namespace

// ---------------------------------------------------------------------------
// Pending events and reasons

TFIPendingEvents::TFIPendingEvents() {
    // Each pending event names the table it logs, so a row written by WriteAndReset records FI,
    // FI_PER or FI_COM.
    evTransFI.sEVENT_TABLE = QStringLiteral("FI");
    evTransFiPer.sEVENT_TABLE = QStringLiteral("FI_PER");
    evTransFiCom.sEVENT_TABLE = QStringLiteral("FI_COM");
}

// Clears all three events and stamps them with the user, so every later log row carries that user
// and no key from a previous report.
void TFIPendingEvents::Start(const QString& userId, const QString& userKey) {
    for (TvhTransEvent* e : {&evTransFI, &evTransFiPer, &evTransFiCom}) {
        e->Reset();
        e->sKEY1.clear();
        e->sUSER_ID = userId;
        e->sUSER_KEY = userKey;
    }
}

// Built once on first use; the list is in display order, not code order, and codes are three-digit
// strings matched exactly by FIReasonText.
const QList<TFIReason>& FIReasons() {
    static const QList<TFIReason> reasons = {
        {QStringLiteral("Suspicious Activity"), QStringLiteral("007")},
        {QStringLiteral("Like Features to Suspect"), QStringLiteral("001")},
        {QStringLiteral("Possible Suspect"), QStringLiteral("005")},
        {QStringLiteral("Occupant of Suspect Vehicle"), QStringLiteral("002")},
        {QStringLiteral("Operator of Suspect Vehicle"), QStringLiteral("003")},
        {QStringLiteral("Stop & FI Request"), QStringLiteral("006")},
        {QStringLiteral("Other"), QStringLiteral("004")},
        {QStringLiteral("Unknown"), QStringLiteral("008")},
    };
    return reasons;
}

// The stored code is trimmed first, so " 005" gives "Possible Suspect"; an unknown or empty code
// gives an empty string.
QString FIReasonText(const QString& code) {
    const QString c = code.trimmed();
    for (const TFIReason& r : FIReasons())
        if (r.Code == c)
            return r.Text;
    return QString();
}

// ---------------------------------------------------------------------------
// Creation

TdtmFI::TdtmFI(TFIContext& ctx, QObject* owner) : QObject(owner), FContext(ctx) {
    setObjectName(QStringLiteral("dtmFI"));
    // Both connections below take their settings from this one component, which searches for the
    // configuration from the context's program path; they are told apart by program name.
    FVhConfigInfo = new TVhConfigInfo(this, ctx.ProgramPath());
    FVhConfigInfo->setObjectName(QStringLiteral("VhConfigInfo"));

    dbFI = new TVhSQLDatabase(this);
    dbFI->setObjectName(QStringLiteral("dbFI"));
    dbFI->SetVhConfigInfo(FVhConfigInfo);
    dbFI->SetProgramName(QStringLiteral("FI"));
    dbMobile = new TVhSQLDatabase(this);
    dbMobile->setObjectName(QStringLiteral("dbMobile"));
    dbMobile->SetVhConfigInfo(FVhConfigInfo);
    dbMobile->SetProgramName(QStringLiteral("MOBILE"));

    // The rules attach to data sets made by SetupDataSets, so the order of these two calls
    // matters.
    SetupDataSets();
    SetupRules();

    for (TVhMSQuery* q : {tblFI, tblFiPer, tblFICom, tblFiPerSearch})
        SetQueryOrderBy(*q, QStringLiteral("FINO"));
    // Mobile mode opens the configuration table read for mobile FI numbers; otherwise the log
    // table is opened for the log rows the rules write.
    if (IsMobile())
        tblCfgMobile->Open();
    else
        tblFI_Log->Open();
}

TdtmFI::~TdtmFI() {
    // Closes the module's data sets when it is freed; the queries themselves go with their Qt
    // parent.
    CloseDataSetsOf(*this);
}

bool TdtmFI::IsMobile() const {
    return FVhConfigInfo->IsMobile();
}

void TdtmFI::SetupDataSets() {
    // The three report tables use TFIRowQuery, whose lock holding SaveReportRows switches on
    // during a save.
    auto* fi =
        NewQuery<TFIRowQuery>(this, "tblFI", dbFI, {QStringLiteral("SELECT * FROM FI WHERE FINO = :FINo")});
    auto* persons = NewQuery<TFIRowQuery>(
        this, "tblFiPer", dbFI,
        {QStringLiteral("SELECT p.[BEGIN], p.FINO, p.KELDID, p.LNAME, p.FNAME, p.MNAME, p.TITLE, p.DOB, "
                        "p.APPROX_AGE, p.RACE, p.SEX, p.HISPANIC, p.HEIGHT, p.WEIGHT, p.HAIR, p.EYES, p.SSN, "
                        "p.IDNO, p.IDSTATE, p.IDTYPE, p.BIRTHPLACE, p.NATION, p.KELDIDBAK, p.[END], "
                        "p.UNIQUEKEY, p.STATUS, p.Ethnicity, c.LongDescr AS StatusDesc"),
         QStringLiteral("FROM FI.dbo.FI_PER AS p LEFT OUTER JOIN CFG.dbo.CfgChoices AS c ON p.STATUS = "
                        "c.ChoiceID"),
         QStringLiteral("WHERE FINO = :FINO")});
    auto* comments = NewQuery<TFIRowQuery>(this, "tblFICom", dbFI,
                                           {QStringLiteral("SELECT * FROM FI_COM WHERE FINO = :FINO")});
    tblFI = fi;
    tblFiPer = persons;
    tblFICom = comments;
    // In the order a save posts them.
    FReportRows = {comments, persons, fi};
    tblFiPerSearch =
        NewQuery(this, "tblFiPerSearch", dbFI, {QStringLiteral("SELECT * FROM FI_PER WHERE FINO = :FINO")});
    // TOP 0 opens the log table's columns without loading any of its rows.
    tblFI_Log = NewQuery(this, "tblFI_Log", dbFI, {QStringLiteral("SELECT TOP 0 * FROM FI_LOG")});
    // The FINO parameter of each report query is typed as a string before any open, so report
    // numbers bind as text.
    for (TVhMSQuery* q : {tblFI, tblFiPer, tblFICom, tblFiPerSearch})
        q->ParamByName(QStringLiteral("FINO")).SetDataType(TVhFieldType::String);

    tblCfgMobile = new TVhMSTable(this);
    tblCfgMobile->setObjectName(QStringLiteral("tblCfgMobile"));
    tblCfgMobile->SetConnection(dbMobile);
    tblCfgMobile->SetTableName(QStringLiteral("CFGMobile"));

    // Lists every report with a number for the main grid; the calculated MNINoLinkBMP added below
    // is filled per row by MainGridCalcFields.
    dsFIMainGrid =
        NewQuery(this, "dsFIMainGrid", dbFI,
                 {QStringLiteral(
                      "SELECT MNINoLink, FINO, \"DATE\", \"TIME\", OFFNAME, OFFPERNO, HOUSENU, QUAD, STREET, "
                      "HOUSESU, ZONE, DISTGRID, REPTAKER, REPTAKERD, REPTAKERT, REPTAKERDE, REPTAKERTE, "
                      "INTER, INTEL, SWARRANT, TRANSMITTED, CADNO, REASON, UNIQUEKEY"),
                  QStringLiteral("FROM FI"), QStringLiteral("WHERE"), QStringLiteral("FINO IS NOT NULL"),
                  QStringLiteral("ORDER BY FINO,\"Date\"")});
    dsFIMainGrid->AddCalculatedField(QStringLiteral("MNINoLinkBMP"), TVhFieldType::Integer);
    dsFIMainGrid->AddCalculatedField(QStringLiteral("State"), TVhFieldType::String, 1);
}

void TdtmFI::SetupRules() {
    // The report, person and comment tables share one pattern: insert and edit mark the pending
    // event, the post or delete writes it, and a cancel drops it.
    tblFI->AfterInsert = [this](TVhCustomDataSet& ds) { FIAfterInsert(ds); };
    tblFI->BeforeEdit = [this](TVhCustomDataSet& ds) { BeforeEditPostInsert(ds); };
    tblFI->AfterEdit = [this](TVhCustomDataSet& ds) { FIAfterEdit(ds); };
    tblFI->AfterPost = [this](TVhCustomDataSet& ds) { FIAfterPost(ds); };
    tblFI->BeforeDelete = [this](TVhCustomDataSet& ds) { FIBeforeDelete(ds); };
    tblFI->AfterDelete = [this](TVhCustomDataSet& ds) { FIAfterDelete(ds); };
    // A cancelled insert or edit drops its pending event, so the next post does not log a change
    // that was never stored.
    tblFI->AfterCancel = [this](TVhCustomDataSet&) {
        if (!IsMobile())
            FEvents.evTransFI.Reset();
    };

    tblFiPer->AfterInsert = [this](TVhCustomDataSet& ds) { FiPerAfterInsert(ds); };
    tblFiPer->AfterEdit = [this](TVhCustomDataSet& ds) { FiPerAfterEdit(ds); };
    tblFiPer->AfterPost = [this](TVhCustomDataSet& ds) { FiPerAfterPost(ds); };
    tblFiPer->BeforeDelete = [this](TVhCustomDataSet& ds) { FiPerBeforeDelete(ds); };
    tblFiPer->AfterDelete = [this](TVhCustomDataSet& ds) { FiPerAfterDelete(ds); };
    tblFiPer->AfterCancel = [this](TVhCustomDataSet&) {
        if (!IsMobile())
            FEvents.evTransFiPer.Reset();
    };
    // The fields are made when the data set opens.
    tblFiPer->AfterOpen = [this](TVhCustomDataSet& ds) {
        // In mobile mode a DOB change recomputes APPROX_AGE at once; desktop mode leaves the age
        // as entered.
        ds.FieldByName(QStringLiteral("DOB")).OnChange = [this](TVhField&) {
            if (IsMobile())
                UpdateApproxAge();
        };
    };

    tblFICom->AfterInsert = [this](TVhCustomDataSet& ds) { FiComAfterInsert(ds); };
    tblFICom->BeforeEdit = [this](TVhCustomDataSet& ds) { BeforeEditPostInsert(ds); };
    tblFICom->AfterEdit = [this](TVhCustomDataSet& ds) { FiComAfterEdit(ds); };
    tblFICom->AfterPost = [this](TVhCustomDataSet& ds) { FiComAfterPost(ds); };
    tblFICom->BeforeDelete = [this](TVhCustomDataSet& ds) { FiComBeforeDelete(ds); };
    tblFICom->AfterDelete = [this](TVhCustomDataSet& ds) { FiComAfterDelete(ds); };
    tblFICom->AfterCancel = [this](TVhCustomDataSet&) {
        if (!IsMobile())
            FEvents.evTransFiCom.Reset();
    };

    // These tables take no log events; a new row only gets its unique key.
    for (TVhCustomDataSet* ds :
         std::initializer_list<TVhCustomDataSet*>{tblFiPerSearch, tblFI_Log, tblCfgMobile})
        ds->AfterInsert = [](TVhCustomDataSet& d) { SetNewUniqueKey(d); };

    dsFIMainGrid->OnCalcFields = [this](TVhCustomDataSet& ds) { MainGridCalcFields(ds); };
}

// ---------------------------------------------------------------------------
// Row rules

void TdtmFI::WriteAndReset(TvhTransEvent& event) {
    // Inside a save the row waits for the commit: the log tells only what was stored.
    if (FSaving)
        FSavedLog.append(event);
    else
        WriteTransLog(*tblFI_Log, event);
    // FSavedLog holds its own copy, so resetting here readies the event for the next change
    // without losing the queued row.
    event.Reset();
}

// Writes straight to the log, bypassing the pending events and the save queue; mobile mode keeps
// no log.
void TdtmFI::LogReportViewed(const QString& fiNo, const TFIViewUser& user) {
    if (IsMobile())
        return;
    TvhTransEvent e;
    e.vhEVENT = etView;
    e.sKEY1 = fiNo;
    e.sEVENT_TABLE = QStringLiteral("FI");
    e.sUSER_ID = user.UserName;
    e.sUSER_KEY = user.UserKey;
    WriteTransLog(*tblFI_Log, e);
}

void TdtmFI::LogPersonEvent(TvhTransEventType event, const QString& fiNo, const QString& keldid,
                            const TFIViewUser& user, const QString& note1, const QString& note2,
                            const QString& note3) {
    if (IsMobile())
        return;
    TvhTransEvent e;
    e.vhEVENT = event;
    e.sEVENT_TABLE = QStringLiteral("FI_PER");
    e.sKEY1 = fiNo;
    e.sKEY2 = keldid;
    e.sUSER_ID = user.UserName;
    e.sUSER_KEY = user.UserKey;
    e.sNOTE1 = note1;
    e.sNOTE2 = note2;
    e.sNOTE3 = note3;
    WriteTransLog(*tblFI_Log, e);
}

// Quoted last, first and middle names joined by commas, in the column order of PersonNote1's
// header.
QString TdtmFI::PersonNote2(const TVhCustomDataSet& persons) {
    return QStringList{TransLogQuote(Text(persons, "LNAME")), TransLogQuote(Text(persons, "FNAME")),
                       TransLogQuote(Text(persons, "MNAME"))}
        .join(QLatin1Char(','));
}

void TdtmFI::LogPersonViewed(const QString& fiNo, const QString& keldid, const TFIViewUser& user) {
    LogPersonEvent(etView, fiNo, keldid, user, QString(), QString(), QStringLiteral("MNI record viewed"));
}

void TdtmFI::LogPersonLinked(const QString& fiNo, const TFIViewUser& user) {
    // Takes the person from the current tblFiPer row, so that row must be the linked person.
    LogPersonEvent(etUpdate, fiNo, Text(*tblFiPer, "KELDID"), user, PersonNote1(), PersonNote2(*tblFiPer),
                   QStringLiteral("Person linked to MNI record"));
}

// Calling Edit on a row that is still being inserted posts the insert first, so the row is stored
// before its edit begins.
void TdtmFI::BeforeEditPostInsert(TVhCustomDataSet& ds) {
    if (ds.State() == TVhDataSetState::Insert)
        ds.Post();
}

// An event already marked etImport before the insert is kept, so imported reports log as imports
// rather than adds.
void TdtmFI::FIAfterInsert(TVhCustomDataSet& ds) {
    SetNewUniqueKey(ds);
    if (!IsMobile() && FEvents.evTransFI.vhEVENT != etImport)
        FEvents.evTransFI.vhEVENT = etAdd;
}

void TdtmFI::FIAfterEdit(TVhCustomDataSet&) {
    if (!IsMobile())
        FEvents.evTransFI.vhEVENT = etUpdate;
}

// Only a pending event is logged; the key is read from the row as posted.
void TdtmFI::FIAfterPost(TVhCustomDataSet& ds) {
    if (IsMobile() || !FEvents.evTransFI.IsPending())
        return;
    FEvents.evTransFI.sKEY1 = Text(ds, "FINO");
    WriteAndReset(FEvents.evTransFI);
}

// Two lines separated by \r: the field names, then their captions; FIDeleteNote2 gives the values
// of the same eleven columns in the same order.
QString TdtmFI::FIDeleteNote1() {
    return QStringLiteral("DATE,TIME,HOUSENU,QUAD,STREET,HOUSESU,CITY,STATE,ZIP,OFFNAME,OFFNO\r"
                          "Date,Time,Number,Dir,Street,Unit,City,State,Zip,\"Reporting Officer\","
                          "\"Officer Call #\"");
}

QString TdtmFI::PersonNote1() {
    return QStringLiteral("Lname,Fname,Mname\r\"Last Name\",\"First Name\",\"Middle Name\"");
}

QString TdtmFI::PersonDeleteNote1() {
    return QStringLiteral("Lname,Fname,Mname,SSN,DOB\r\"Last Name\",\"First Name\",\"Middle Name\",SSN,DOB");
}

// DATE is formatted by NoteDate and TIME written as it stands; the other nine values are quoted
// with TransLogQuote.
QString TdtmFI::FIDeleteNote2() const {
    QStringList values;
    values << NoteDate(*tblFI, "DATE") << Text(*tblFI, "TIME");
    for (const char* f : {"HOUSENU", "QUAD", "STREET", "HOUSESU", "CITY", "STATE", "ZIP", "OFFNAME", "OFFNO"})
        values << TransLogQuote(Text(*tblFI, f));
    return values.join(QLatin1Char(','));
}

// The row's values are captured before it goes, because the After rule runs once the row is
// deleted; FIAfterDelete then logs this copy.
void TdtmFI::FIBeforeDelete(TVhCustomDataSet& ds) {
    if (IsMobile())
        return;
    FDeletingFI = FEvents.evTransFI;
    FDeletingFI.sKEY1 = Text(ds, "FINO");
    FDeletingFI.vhEVENT = etDelete;
    FDeletingFI.sNOTE1 = FIDeleteNote1();
    FDeletingFI.sNOTE2 = FIDeleteNote2();
}

void TdtmFI::FIAfterDelete(TVhCustomDataSet&) {
    if (IsMobile())
        return;
    FEvents.evTransFI = FDeletingFI;
    WriteAndReset(FEvents.evTransFI);
}

void TdtmFI::FiPerAfterInsert(TVhCustomDataSet& ds) {
    SetNewUniqueKey(ds);
    if (!IsMobile() && FEvents.evTransFiPer.vhEVENT != etImport)
        FEvents.evTransFiPer.vhEVENT = etAdd;
}

void TdtmFI::FiPerAfterEdit(TVhCustomDataSet&) {
    if (!IsMobile())
        FEvents.evTransFiPer.vhEVENT = etUpdate;
}

void TdtmFI::FiPerAfterPost(TVhCustomDataSet& ds) {
    if (IsMobile()) {
        // In mobile mode no log is kept: a person for whom FIPersonNotLinked holds sets the
        // report's MNINOLINK flag instead.
        if (!FIPersonNotLinked(Text(ds, "KELDID")))
            return;
        // A report already in edit is only given the flag and left for its own post; one in browse
        // is edited and posted here, and an inactive or empty report is left alone.
        const bool wasEditing = Editing(*tblFI);
        if (!wasEditing && (!tblFI->Active() || tblFI->IsEmpty()))
            return; // no report to mark
        if (!wasEditing)
            tblFI->Edit();
        tblFI->FieldByName(QStringLiteral("MNINOLINK")).SetAsBoolean(true);
        if (!wasEditing)
            tblFI->Post();
        return;
    }
    // Desktop mode: the person's keys and names fill the pending event before it is written.
    TvhTransEvent& e = FEvents.evTransFiPer;
    if (!e.IsPending())
        return;
    e.sKEY1 = Text(ds, "FINO");
    e.sKEY2 = Text(ds, "KELDID");
    e.sNOTE1 = PersonNote1();
    e.sNOTE2 = PersonNote2(ds);
    WriteAndReset(e);
}

// Captures the person before deletion with last, first and middle name, SSN and DOB, matching
// PersonDeleteNote1's five columns.
void TdtmFI::FiPerBeforeDelete(TVhCustomDataSet& ds) {
    if (IsMobile())
        return;
    FDeletingFiPer = FEvents.evTransFiPer;
    FDeletingFiPer.sKEY1 = Text(ds, "FINO");
    FDeletingFiPer.sKEY3 = Text(ds, "KELDID");
    FDeletingFiPer.vhEVENT = etDelete;
    FDeletingFiPer.sNOTE1 = PersonDeleteNote1();
    FDeletingFiPer.sNOTE2 = QStringList{TransLogQuote(Text(ds, "LNAME")), TransLogQuote(Text(ds, "FNAME")),
                                        TransLogQuote(Text(ds, "MNAME")), TransLogQuote(Text(ds, "SSN")),
                                        TransLogQuote(NoteDate(ds, "DOB"))}
                                .join(QLatin1Char(','));
}

void TdtmFI::FiPerAfterDelete(TVhCustomDataSet&) {
    if (!IsMobile()) {
        FEvents.evTransFiPer = FDeletingFiPer;
        WriteAndReset(FEvents.evTransFiPer);
    }
    // In both modes the report's MNINOLINK flag is recomputed, since the deleted person may have
    // been its only unlinked one.
    RefreshMNINoLink();
}

void TdtmFI::FiComAfterInsert(TVhCustomDataSet& ds) {
    SetNewUniqueKey(ds);
    if (!IsMobile() && FEvents.evTransFiCom.vhEVENT != etImport)
        FEvents.evTransFiCom.vhEVENT = etAdd;
}

void TdtmFI::FiComAfterEdit(TVhCustomDataSet&) {
    if (!IsMobile())
        FEvents.evTransFiCom.vhEVENT = etUpdate;
}

void TdtmFI::FiComAfterPost(TVhCustomDataSet& ds) {
    if (IsMobile() || !FEvents.evTransFiCom.IsPending())
        return;
    FEvents.evTransFiCom.sKEY1 = Text(ds, "FINO");
    WriteAndReset(FEvents.evTransFiCom);
}

void TdtmFI::FiComBeforeDelete(TVhCustomDataSet& ds) {
    if (IsMobile())
        return;
    // Comment deletes log with the key only, without notes.
    FDeletingFiCom = FEvents.evTransFiCom;
    FDeletingFiCom.sKEY1 = Text(ds, "FINO");
    FDeletingFiCom.vhEVENT = etDelete;
}

void TdtmFI::FiComAfterDelete(TVhCustomDataSet&) {
    if (IsMobile())
        return;
    FEvents.evTransFiCom = FDeletingFiCom;
    WriteAndReset(FEvents.evTransFiCom);
}

// Maps the Boolean MNINoLink of each grid row to 1 or 0 in the calculated MNINoLinkBMP.
void TdtmFI::MainGridCalcFields(TVhCustomDataSet& ds) {
    ds.FieldByName(QStringLiteral("MNINoLinkBMP"))
        .SetAsInteger(ds.FieldByName(QStringLiteral("MNINoLink")).AsBoolean() ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Operations

void TdtmFI::StartPendingEvents(const QString& userId, const QString& userKey) {
    FEvents.Start(userId, userKey);
}

// Opens the report, persons, comments and search queries for one report number, all through their
// FINO parameter.
void TdtmFI::OpenAllDetailDataSets(const QString& FINo) {
    OpenDataSets({tblFI, tblFiPer, tblFICom, tblFiPerSearch}, QStringLiteral("FINO"), FINo);
}

void TdtmFI::RefreshMNINoLink() {
    // Nothing to refresh without an active report row, unless a new row is being edited.
    if (!tblFI->Active() || (tblFI->IsEmpty() && !Editing(*tblFI)))
        return;
    tblFI->Edit();
    TVhField& flag = tblFI->FieldByName(QStringLiteral("MNINOLINK"));
    // The flag starts false and becomes true at the first person for whom FIPersonNotLinked holds;
    // a report without persons ends false.
    flag.SetAsBoolean(false);
    const TVhField& fiNo = tblFI->FieldByName(QStringLiteral("FINO"));
    if (!fiNo.IsNull())
        tblFiPerSearch->ParamByName(QStringLiteral("FINO")).SetAsString(fiNo.AsString());
    // The search query is reopened rather than tblFiPer walked, so the person data set's position
    // and state stay as they were.
    tblFiPerSearch->Close();
    tblFiPerSearch->Open();
    for (tblFiPerSearch->First(); !tblFiPerSearch->Eof(); tblFiPerSearch->Next()) {
        if (FIPersonNotLinked(Text(*tblFiPerSearch, "KELDID"))) {
            flag.SetAsBoolean(true);
            break;
        }
    }
    tblFI->Post();
}

// Gives 0 for an invalid date or a birth date after today, instead of a negative age.
int TdtmFI::ApproxAge(const QDate& dob, const QDate& today) {
    if (!dob.isValid() || !today.isValid() || dob > today)
        return 0;
    return AgeInYears(dob, today);
}

void TdtmFI::UpdateApproxAge() {
    TVhField& dob = tblFiPer->FieldByName(QStringLiteral("DOB"));
    if (dob.IsNull())
        return;
    // A browsing row is put into edit so the age can be stored; a row already editing or inserting
    // keeps its state.
    if (tblFiPer->State() == TVhDataSetState::Browse)
        tblFiPer->Edit();
    const int age = ApproxAge(dob.AsDateTime().date(), Clock().Today());
    tblFiPer->FieldByName(QStringLiteral("APPROX_AGE")).SetAsString(QString::number(age));
    // An age above 100 only warns; the value is still stored.
    if (age > 100)
        UserPrompts().ShowMessage(kAgeOutOfRange);
}

// ---------------------------------------------------------------------------
// Saving a report

void TdtmFI::SaveReport(TFIReportRows rows) {
    // While the report row is new, no row of the report may reach the
    // database before it: the first save stores the report whole.
    const bool newReport = tblFI->State() == TVhDataSetState::Insert;
    // Rows are posted comments first and the report last, the order FReportRows also keeps.
    // Example: an existing report with person and report rows in edit and rows = frPerson posts
    // only the person; a new report posts every row in edit.
    const QList<QPair<TVhCustomDataSet*, TFIReportRow>> order{
        {tblFICom, frComment}, {tblFiPer, frPerson}, {tblFI, frReport}};
    QList<TVhCustomDataSet*> posts;
    for (const auto& [ds, row] : order)
        if (Editing(*ds) && (newReport || rows.testFlag(row)))
            posts.append(ds);
    if (posts.isEmpty())
        return;
    // The posts run inside SaveReportRows, so they share one transaction and their log rows wait
    // for its commit.
    SaveReportRows([this, &posts] {
        for (TVhCustomDataSet* ds : posts) {
            // A row rule may have posted it already.
            if (!Editing(*ds))
                continue;
            // OnReportRowSaved is called after each successful post, in posting order; an
            // exception from a post skips the rest and reaches SaveReportRows.
            ds->Post();
            if (OnReportRowSaved)
                OnReportRowSaved(*ds);
        }
    });
}

void TdtmFI::SaveReportRows(const std::function<void()>& work) {
    // A nested call simply runs its work, so only the outermost save commits, restores on failure
    // and writes the log.
    if (FSaving) {
        work(); // part of the save already running
        return;
    }
    // The rows and the pending events are captured before any work so a failure can put both back.
    TFIRowsBefore before(FReportRows);
    const TFIPendingEvents events = FEvents;
    FSavedLog.clear();
    // FSaving makes WriteAndReset queue log rows, and the report queries hold their locks for the
    // length of the save.
    auto hold = [this](bool on) {
        FSaving = on;
        for (TFIRowQuery* q : FReportRows)
            q->HoldLocks(on);
    };
    hold(true);
    try {
        TVhTransaction transaction(dbFI->Connection());
        work();
        transaction.Commit();
    } catch (...) {
        // Rolled back (the transaction has ended): the data sets and the
        // pending events as they were, nothing logged.
        hold(false);
        FSavedLog.clear();
        before.Restore();
        FEvents = events;
        throw;
    }
    hold(false);
    // The locks of the rows written go now that the rows are stored.
    for (TFIRowQuery* q : FReportRows)
        q->ReleaseWrittenLock();
    // std::exchange empties FSavedLog before the writes, so the queue is clear even if writing a
    // log row throws.
    const QList<TvhTransEvent> logged = std::exchange(FSavedLog, {});
    for (const TvhTransEvent& e : logged)
        WriteTransLog(*tblFI_Log, e);
}

// Returns NotFound when no report has the number and HasPersons when it still has persons; in both
// cases nothing is deleted.
TFIDeleteResult TdtmFI::DeleteReport(const QString& FINo) {
    OpenAllDetailDataSets(FINo);
    if (tblFI->IsEmpty())
        return TFIDeleteResult::NotFound;
    if (!tblFiPer->IsEmpty())
        return TFIDeleteResult::HasPersons;

    TVhConnection& c = dbFI->Connection();
    IVhLockProvider& locks = VhLockProvider(c.Backend());
    // TTaken releases every lock it holds, newest first, when the function leaves by any return or
    // exception.
    struct TTaken {
        IVhLockProvider& locks;
        TVhConnection& c;
        QStringList names;
        ~TTaken() {
            for (auto it = names.crbegin(); it != names.crend(); ++it)
                locks.Release(c, *it);
        }
    } taken{locks, c, {}};

    // The report's lock first: while it is held nobody changes the report,
    // so the values logged below are those deleted.
    const QString reportKey = Text(*tblFI, "UNIQUEKEY");
    taken.names << locks.Take(c, c.DatabaseName(), tblFI->UpdatingTable(), reportKey);
    try {
        tblFI->RefreshRecord();
    } catch (const EDatabaseError&) {
        // If the refresh fails and no row with the report's key remains, the report counts as not
        // found; any other failure is rethrown.
        if (c.ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI WHERE UNIQUEKEY = :Key"),
                         {{QStringLiteral("Key"), reportKey}})
                .toInt() == 0)
            return TFIDeleteResult::NotFound; // another user deleted it
        throw;
    }
    // Every comment of the report is locked as well, after a refresh of the comments.
    tblFICom->Refresh();
    for (tblFICom->First(); !tblFICom->Eof(); tblFICom->Next())
        taken.names << locks.Take(c, c.DatabaseName(), tblFICom->UpdatingTable(),
                                  Text(*tblFICom, "UNIQUEKEY"));

    // The log row for the report is built before the delete, while the refreshed values are still
    // in tblFI.
    TvhTransEvent reportRow = FEvents.evTransFI;
    reportRow.sKEY1 = Text(*tblFI, "FINO");
    reportRow.vhEVENT = etDelete;
    reportRow.sNOTE1 = FIDeleteNote1();
    reportRow.sNOTE2 = FIDeleteNote2();

    int comments = 0;
    {
        TVhTransaction transaction(c);
        const QVariantMap byNumber{{QStringLiteral("FINo"), FINo}};
        // Persons added meanwhile by another user keep the report.
        if (c.ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI_PER WHERE FINO = :FINo"), byNumber).toInt() >
            0) {
            // A person found at this point rolls back before anything is deleted and reopens the
            // data sets to show the current state.
            transaction.Rollback();
            OpenAllDetailDataSets(FINo);
            return TFIDeleteResult::HasPersons;
        }
        // The number of comments deleted sets how many comment delete rows are logged after the
        // commit.
        comments =
            c.Exec(QStringLiteral("DELETE FROM FI_COM WHERE FINO = :FINo"), byNumber).numRowsAffected();
        const int reports = c.Exec(QStringLiteral("DELETE FROM FI WHERE UNIQUEKEY = :Key"),
                                   {{QStringLiteral("Key"), reportKey}})
                                .numRowsAffected();
        // Deleting by the locked UNIQUEKEY must remove exactly one row; any other count rolls back
        // the comment deletes too.
        if (reports != 1) {
            transaction.Rollback();
            OpenAllDetailDataSets(FINo);
            return TFIDeleteResult::NotFound;
        }
        transaction.Commit();
    }
    // The locks go with the rows.
    for (auto it = taken.names.crbegin(); it != taken.names.crend(); ++it)
        locks.Release(c, *it);
    // Clearing the names stops TTaken from releasing the same locks again when the function
    // returns.
    taken.names.clear();

    if (!IsMobile()) {
        // Outside mobile mode one comment delete row is logged per deleted comment, each with the
        // report number, then the report's own delete row.
        for (int i = 0; i < comments; ++i) {
            TvhTransEvent& e = FEvents.evTransFiCom;
            e.sKEY1 = reportRow.sKEY1;
            e.vhEVENT = etDelete;
            WriteAndReset(e);
        }
        FEvents.evTransFI = reportRow;
        WriteAndReset(FEvents.evTransFI);
    }
    // The data sets are reopened for the number so they show the report gone.
    OpenAllDetailDataSets(FINo);
    return TFIDeleteResult::Deleted;
}

// ---------------------------------------------------------------------------
// Mobile FI numbers

QString TdtmFI::MobileTimeCode(const QDateTime& moment) {
    const QDate d = moment.date();
    const QTime t = moment.time();
    // Worked example: day 40 at 14:25:36 gives first = 40 * 8 + 14 / 3 = 324 and second = (2 *
    // 3600 + 25 * 60 + 36) / 3 = 2912, written "144B60"; codes step every three seconds.
    const int first = d.dayOfYear() * 8 + t.hour() / 3;
    const int second = ((t.hour() % 3) * 3600 + t.minute() * 60 + t.second()) / 3;
    return TimeCodeText(first, second);
}

QString TdtmFI::NextMobileTimeCode(const QString& code) {
    // Anything not six hex digits, or with a part above its maximum, gives an empty string.
    if (code.size() != 6)
        return QString();
    bool ok1 = false;
    bool ok2 = false;
    int first = code.left(3).toInt(&ok1, 16);
    int second = code.mid(3).toInt(&ok2, 16);
    if (!ok1 || !ok2 || first > kTimeCodeFirstMax || second > kTimeCodeSecondMax)
        return QString();
    // Adds one to the second part, carrying into the first and wrapping to zero: "144B60" becomes
    // "144B61", "144E0F" becomes "145000", and "B77E0F" becomes "000000".
    if (++second > kTimeCodeSecondMax) {
        second = 0;
        if (++first > kTimeCodeFirstMax)
            first = 0;
    }
    return TimeCodeText(first, second);
}

QString TdtmFI::MakeMobileFINumber() {
    if (!tblCfgMobile->Active())
        tblCfgMobile->Open();
    tblCfgMobile->First();
    // The agency abbreviation comes from the first CFGMobile row, trimmed; an empty table gives no
    // prefix.
    const QString agency =
        tblCfgMobile->IsEmpty() ? QString() : Text(*tblCfgMobile, "AGENCYABBREV").trimmed();
    const QDateTime now = Clock().Now();
    // The head is the agency, the year's last two digits zero-padded and "FIR": agency "AB" in a
    // year ending in 07 gives "AB07FIR", and with code "144B60" the number "AB07FIR144B60".
    const QString head = agency + QStringLiteral("%1").arg(now.date().year() % 100, 2, 10, QLatin1Char('0')) +
                         QStringLiteral("FIR");
    TVhConnection& c = dbFI->Connection();
    // The search starts at the current moment's code and steps forward from there.
    QString code = MobileTimeCode(now);
    // At most one pass through all codes of a year.
    for (int tries = 0; tries <= (kTimeCodeFirstMax + 1) * (kTimeCodeSecondMax + 1); ++tries) {
        const QString number = head + code;
        // A number already used as either FINO or MOBILEFINO counts as taken.
        const int used =
            c.ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :No OR MOBILEFINO = :No"),
                         {{QStringLiteral("No"), number}})
                .toInt();
        if (used == 0)
            return number;
        code = NextMobileTimeCode(code);
    }
    // Reached only after 2936 * 3600 + 1 tries found no free number.
    throw Exception(QStringLiteral("Every FI number of this workstation for the year is in use."));
}
