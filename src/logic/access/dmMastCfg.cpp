/*
 * Builds the master-configuration data module and answers agency, number, SHAREDINI,
 * employee-division and logo questions through it. The constructor makes the connections, tables,
 * queries and the number-allocating procedure, then DataModuleCreate reads the juvenile ages from
 * SHAREDINI, sets the sort orders and reads the area captions. Each code table opens its national
 * table first so its lookup fields resolve, and most data sets stamp a new unique key on every
 * inserted row. Agency facts come from the CFGAGNCY row of the signed-in user's primary agency
 * when one is known, otherwise from the primary row. The SHAREDINI readers share one parameterised
 * query, which each reader closes, re-parameterises, opens and closes again.
 */
#include "logic/access/dmMastCfg.h"

#include "core/utErrors.h"
#include "core/utFilterExpr.h"
#include "core/utUniqueKey.h"
#include "core/utUserPrompts.h"
#include "db/VhConfigInfo.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "db/VhServerRoutines.h"
#include "db/utDataSetRoutines.h"
#include "db/utQueryValue.h"
#include "logic/access/dmAccess.h"
#include "logic/access/utSqlLoginFile.h"
#include "logic/context/utFIContext.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QIODevice>
#include <QStringList>

namespace {

// Closes a data set on every exit of a scope, when asked to.
class TCloseGuard {
public:
    // With close false the guard does nothing, so a caller can close a data set only when it
    // opened that data set itself (GetLogoAsJpeg relies on this).
    TCloseGuard(TVhCustomDataSet& dataSet, bool close) : FDataSet(dataSet), FClose(close) {}
    ~TCloseGuard() {
        if (!FClose)
            return;
        // Any error from Close is swallowed because a destructor that throws while another
        // exception is unwinding would end the program.
        try {
            FDataSet.Close();
        } catch (...) {
        }
    }
    // Copying is disabled so that exactly one guard owns the close; a copy would close the data
    // set a second time.
    TCloseGuard(const TCloseGuard&) = delete;
    TCloseGuard& operator=(const TCloseGuard&) = delete;

private:
    TVhCustomDataSet& FDataSet;
    bool FClose;
};

// Supplies the program's application name for the next-number error message.
QString ApplicationTitle() {
    return QCoreApplication::applicationName();
}

} // namespace

// ===========================================================================
// TJPEGImage

void TJPEGImage::LoadFromStream(QIODevice& stream) {
    // Takes every byte from the stream's current position to its end; GetLogoAsJpeg seeks to zero
    // before calling, so the whole logo is read.
    FData = stream.readAll();
}

// ===========================================================================
// Creation

TdtmMastCfg::TdtmMastCfg(TFIContext& ctx, QObject* owner) : QObject(owner), FContext(ctx) {
    // The components must exist before DataModuleCreate, because it reads SHAREDINI through
    // qrySharedIni and sets sort orders on the tables.
    setObjectName(QStringLiteral("dtmMastCfg"));
    CreateComponents();
    DataModuleCreate();
}

// FOverride makes CreateComponents apply the database login read from AFilename before any
// connection is made.
TdtmMastCfg::TdtmMastCfg(TFIContext& ctx, QObject* owner, const QString& AFilename)
    : QObject(owner), FContext(ctx), FConfigFilename(AFilename), FOverride(true) {
    setObjectName(QStringLiteral("dtmMastCfg"));
    CreateComponents();
    DataModuleCreate();
}

TdtmMastCfg::~TdtmMastCfg() {
    // Closes the module's open data sets; the components are children of this QObject and are
    // deleted with it.
    CloseDataSetsOf(*this);
}

void TdtmMastCfg::CreateComponents() {
    // The config info is made first because each connection below is handed it to look up its
    // connection string.
    VhConfigInfo = new TVhConfigInfo(this, FContext.ProgramPath());
    VhConfigInfo->setObjectName(QStringLiteral("VhConfigInfo"));

    // A database login from a file (the alternative constructor) is set
    // before the connections look their strings up, so that the registry
    // look-up uses it as well.
    if (FOverride)
        ApplySqlLoginFile(*VhConfigInfo, FConfigFilename);

    // Each connection gets a name, the shared config info and a program name; dbCAD and dbCADMain
    // share the program name CAD but remain separate connection objects.
    auto connection = [this](const char* name, const char* program) {
        auto* db = new TVhSQLDatabase(this);
        db->setObjectName(QString::fromLatin1(name));
        db->SetVhConfigInfo(VhConfigInfo);
        db->SetProgramName(QString::fromLatin1(program));
        return db;
    };
    dbCFG = connection("dbCFG", "CFG");
    dbCAD = connection("dbCAD", "CAD");
    dbCADMain = connection("dbCADMain", "CAD");
    dbEmpMast = connection("dbEmpMast", "EMPMAST");

    // Each table is bound to one connection and one table name; its fields are added afterwards.
    auto table = [this](const char* name, TVhSQLDatabase* db, const char* tableName) {
        auto* t = new TVhMSTable(this);
        t->setObjectName(QString::fromLatin1(name));
        t->SetConnection(db);
        t->SetTableName(QString::fromLatin1(tableName));
        return t;
    };
    // The SQL text is passed as a list of lines.
    auto query = [this](const char* name, TVhSQLDatabase* db, const QStringList& sql) {
        auto* q = new TVhMSQuery(this);
        q->setObjectName(QString::fromLatin1(name));
        q->SetConnection(db);
        q->SetSQL(sql);
        return q;
    };
    // Hides a field; it is used for key columns that exist only to feed the lookup fields.
    auto hidden = [](TVhField& f) { f.SetVisible(false); };
    using T = TVhFieldType;

    // National code tables.
    tblCFGRACE_FBI = table("tblCFGRACE_FBI", dbCFG, "CFGRACE_FBI");
    tblCFGHAIR_FBI = table("tblCFGHAIR_FBI", dbCFG, "CFGHAIR_FBI");
    tblCFGEYES_FBI = table("tblCFGEYES_FBI", dbCFG, "CFGEYES_FBI");
    tblCFGGEND_FBI = table("tblCFGGEND_FBI", dbCFG, "CFGGEND_FBI");

    // Code tables of the person window, with their national codes.
    tblCFGRACE = table("tblCFGRACE", dbCFG, "CFGRACE");
    // The persistent fields fix the field list of the table; the two lookup fields below take
    // their values from tblCFGRACE_FBI.
    tblCFGRACE->AddField(QStringLiteral("RACE"), T::String, 2);
    tblCFGRACE->AddField(QStringLiteral("DESCRIPT"), T::String, 30);
    hidden(tblCFGRACE->AddField(QStringLiteral("FBI_KEYLINK"), T::Integer));
    tblCFGRACE->AddField(QStringLiteral("UNIQUEKEY"), T::String, 22);
    // The row's FBI_KEYLINK is matched against RACE_ID in tblCFGRACE_FBI, and FBI_RACECODE of the
    // matching row is shown under the caption FBI CODE.
    tblCFGRACE
        ->AddLookupField(QStringLiteral("lkpFBI_CODE"), T::String, 1, tblCFGRACE_FBI,
                         QStringLiteral("FBI_KEYLINK"), QStringLiteral("RACE_ID"),
                         QStringLiteral("FBI_RACECODE"))
        .SetDisplayLabel(QStringLiteral("FBI CODE"));
    tblCFGRACE
        ->AddLookupField(QStringLiteral("lkpFBI_DESCRIPT"), T::String, 150, tblCFGRACE_FBI,
                         QStringLiteral("FBI_KEYLINK"), QStringLiteral("RACE_ID"),
                         QStringLiteral("FBI_DESCRIPT"))
        .SetDisplayLabel(QStringLiteral("FBI DESCRIPTION"));

    tblCFGGEND = table("tblCFGGEND", dbCFG, "CFGGEND");
    tblCFGGEND->AddField(QStringLiteral("GENDER"), T::String, 1);
    tblCFGGEND->AddField(QStringLiteral("DESCRIPT"), T::String, 30);
    // CHOICEID is read-only, so edits through this table never change it.
    tblCFGGEND->AddField(QStringLiteral("CHOICEID"), T::Integer).SetReadOnly(true);
    hidden(tblCFGGEND->AddField(QStringLiteral("FBI_KEYLINK"), T::Integer));
    hidden(tblCFGGEND->AddField(QStringLiteral("UNIQUEKEY"), T::String, 22));
    // Both key names here are FBI_KEYLINK: the code table's FBI_KEYLINK is matched against the
    // column of the same name in CFGGEND_FBI, and GENDERCODE is shown.
    tblCFGGEND
        ->AddLookupField(QStringLiteral("lkpFBI_GENDERCODE"), T::String, 1, tblCFGGEND_FBI,
                         QStringLiteral("FBI_KEYLINK"), QStringLiteral("FBI_KEYLINK"),
                         QStringLiteral("GENDERCODE"))
        .SetDisplayLabel(QStringLiteral("FBI CODE"));
    tblCFGGEND
        ->AddLookupField(QStringLiteral("lkpFBI_GENDERDESCRIPT"), T::String, 10, tblCFGGEND_FBI,
                         QStringLiteral("FBI_KEYLINK"), QStringLiteral("FBI_KEYLINK"),
                         QStringLiteral("GENDERDESCIP"))
        .SetDisplayLabel(QStringLiteral("FBI DESCRIPTION"));

    tblCFGHAIR = table("tblCFGHAIR", dbCFG, "CFGHAIR");
    tblCFGHAIR->AddField(QStringLiteral("CODE"), T::String, 3);
    tblCFGHAIR->AddField(QStringLiteral("DESCRIPT"), T::String, 35);
    {
        // The key column stays hidden but carries its own caption.
        TVhField& f = tblCFGHAIR->AddField(QStringLiteral("FBI_KEYLINK"), T::Integer);
        f.SetVisible(false);
        f.SetDisplayLabel(QStringLiteral("FBI HAIR ID"));
    }
    tblCFGHAIR->AddField(QStringLiteral("UNIQUEKEY"), T::String, 22);
    // The same pattern as race: FBI_KEYLINK is matched against HAIR_ID, and these lookup fields
    // keep their field names as captions.
    tblCFGHAIR->AddLookupField(QStringLiteral("lkpFBI_CODE"), T::String, 3, tblCFGHAIR_FBI,
                               QStringLiteral("FBI_KEYLINK"), QStringLiteral("HAIR_ID"),
                               QStringLiteral("FBI_HAIRCODE"));
    tblCFGHAIR->AddLookupField(QStringLiteral("lkpFBI_DESCRIPT"), T::String, 30, tblCFGHAIR_FBI,
                               QStringLiteral("FBI_KEYLINK"), QStringLiteral("HAIR_ID"),
                               QStringLiteral("FBI_DESCRIPT"));

    tblCFGEYES = table("tblCFGEYES", dbCFG, "CFGEYES");
    tblCFGEYES->AddField(QStringLiteral("CODE"), T::String, 3);
    tblCFGEYES->AddField(QStringLiteral("DESCRIPT"), T::String, 35)
        .SetDisplayLabel(QStringLiteral("DESCRIPTION"));
    {
        TVhField& f = tblCFGEYES->AddField(QStringLiteral("FBI_KEYLINK"), T::Integer);
        f.SetVisible(false);
        f.SetDisplayLabel(QStringLiteral("FBI EYES ID"));
    }
    tblCFGEYES->AddField(QStringLiteral("UNIQUEKEY"), T::String, 22);
    // The same pattern again, matched against EYES_ID in tblCFGEYES_FBI.
    tblCFGEYES->AddLookupField(QStringLiteral("lkpFBI_CODE"), T::String, 3, tblCFGEYES_FBI,
                               QStringLiteral("FBI_KEYLINK"), QStringLiteral("EYES_ID"),
                               QStringLiteral("FBI_EYESCODE"));
    tblCFGEYES->AddLookupField(QStringLiteral("lkpFBI_DESCRIPT"), T::String, 30, tblCFGEYES_FBI,
                               QStringLiteral("FBI_KEYLINK"), QStringLiteral("EYES_ID"),
                               QStringLiteral("FBI_DESCRIPT"));

    // A code table reads its lookup fields from its national table: open
    // that one first.
    auto opensWith = [](TVhMSTable* codeTable, TVhMSTable* fbiTable) {
        // The national table is opened only while it is closed, so opening the code table again
        // neither reopens nor refreshes it.
        codeTable->BeforeOpen = [fbiTable](TVhCustomDataSet&) {
            if (!fbiTable->Active())
                fbiTable->Open();
        };
    };
    // Each of the four code tables is paired with its own national table.
    opensWith(tblCFGRACE, tblCFGRACE_FBI);
    opensWith(tblCFGGEND, tblCFGGEND_FBI);
    opensWith(tblCFGHAIR, tblCFGHAIR_FBI);
    opensWith(tblCFGEYES, tblCFGEYES_FBI);

    tblCFGSTATE = table("tblCFGSTATE", dbCFG, "CFGSTATE");
    tblCfgChoices = table("tblCfgChoices", dbCFG, "CfgChoices");

    // The officer pick lists.
    qryEmpMast =
        query("qryEmpMast", dbEmpMast,
              {QStringLiteral("SELECT UNIQUEKEY, NAME, CALLNO, UNIT, PERNO, HIDE, LNAME, FNAME, MNAME, "
                              "AGENCY, TITLE, ISAPPARATUS"),
               QStringLiteral("FROM EMPMAST")});
    // These persistent fields fix the columns and widths the pick lists work with; CALLNOTRIM
    // below is calculated, not read.
    qryEmpMast->AddField(QStringLiteral("UNIQUEKEY"), T::String, 22);
    qryEmpMast->AddField(QStringLiteral("NAME"), T::String, 72);
    qryEmpMast->AddField(QStringLiteral("CALLNO"), T::String, 5);
    qryEmpMast->AddField(QStringLiteral("UNIT"), T::String, 40);
    qryEmpMast->AddField(QStringLiteral("PERNO"), T::String, 15);
    qryEmpMast->AddField(QStringLiteral("HIDE"), T::Boolean);
    qryEmpMast->AddField(QStringLiteral("LNAME"), T::String, 20);
    qryEmpMast->AddField(QStringLiteral("FNAME"), T::String, 20);
    qryEmpMast->AddField(QStringLiteral("MNAME"), T::String, 20);
    qryEmpMast->AddField(QStringLiteral("AGENCY"), T::String, 4);
    qryEmpMast->AddField(QStringLiteral("TITLE"), T::String, 8);
    // CALLNOTRIM is filled for each record by qryEmpMastCalcFields.
    qryEmpMast->AddCalculatedField(QStringLiteral("CALLNOTRIM"), T::String, 5)
        .SetDisplayLabel(QStringLiteral("CALL NO"));
    qryEmpMast->OnCalcFields = [this](TVhCustomDataSet& ds) { qryEmpMastCalcFields(ds); };

    tblEmpMast = table("tblEmpMast", dbEmpMast, "EMPMAST");
    tblEmpMast->AddCalculatedField(QStringLiteral("CALLNOTRIM"), T::String, 5)
        .SetDisplayLabel(QStringLiteral("CALL NO"));
    tblEmpMast->OnCalcFields = [this](TVhCustomDataSet& ds) { tblEmpMastCalcFields(ds); };

    // Geography.
    tblCADGEO = table("tblCADGEO", dbCADMain, "CADGEO");
    // CADGEO is read-only here and takes no record locks.
    tblCADGEO->SetReadOnly(true);
    tblCADGEO->SetRecordLocksMake(false);
    // The query runs on dbCAD, while tblCADGEO above reads the same table through dbCADMain.
    qryCADGEO = query("qryCADGEO", dbCAD, {QStringLiteral("SELECT * FROM CADGEO")});
    tblCFG_CAD = table("tblCFG_CAD", dbCAD, "vwvh_CfgGeoAreaNames");

    // Agencies, numbers, logos, divisions.
    tblCFGAGNCY = table("tblCFGAGNCY", dbCFG, "CFGAGNCY");
    tblNextNumber = table("tblNextNumber", dbCFG, "CfgNextNumber");
    tblCFGDivisions = table("tblCFGDivisions", dbCFG, "CFGDIVISIONS");
    // A query returning the CFGLOGO rows whose agency has PRIMARY = 1; GetLogoAsJpeg uses only its
    // first row.
    tblCFGLOGO = query("tblCFGLOGO", dbCFG,
                       {QStringLiteral("SELECT CFGLOGO.*"), QStringLiteral("FROM CFGLOGO"),
                        QStringLiteral("LEFT JOIN CFGAGNCY ON CFGLOGO.AGENCY = CFGAGNCY.UNIQUEKEY"),
                        QStringLiteral("WHERE CFGAGNCY.[PRIMARY] = 1")});
    // The :CurrentAgency parameter has to be set before this query is opened.
    qryCFGLOGOList = query("qryCFGLOGOList", dbCFG,
                           {QStringLiteral("SELECT *"), QStringLiteral("FROM CFGLOGO"),
                            QStringLiteral("WHERE AGENCY = :CurrentAgency")});
    qryConfig =
        query("qryConfig", dbCFG, {QStringLiteral("select distinct groupid, comment from cfgchoices ")});
    qryGetOrgFromOrg_Abbrev = query("qryGetOrgFromOrg_Abbrev", dbCFG,
                                    {QStringLiteral("Select"), QStringLiteral("  ORG"),
                                     QStringLiteral("From"), QStringLiteral("  CfgAgncy"),
                                     QStringLiteral("Where"), QStringLiteral("  Org_Abbrev = :Org_Abbrev")});
    qryIsNIBRS = query("qryIsNIBRS", dbCFG,
                       {QStringLiteral("SELECT     UseNIBRS"), QStringLiteral("FROM         CFGAGNCY"),
                        QStringLiteral("WHERE     ([PRIMARY] = 1)")});

    // SHAREDINI.
    qrySharedIni = query(
        "qrySharedIni", dbCFG,
        {QStringLiteral("SELECT /* 000046-000000 */"),
         QStringLiteral("/* TdtmMastCfg.qrySharedIni to be used only by TdtmMastCfg.SharedIni functions */"),
         QStringLiteral("  VariableValue"), QStringLiteral("FROM"), QStringLiteral("  SHAREDINI"),
         QStringLiteral("WHERE"), QStringLiteral("  VariableGroup = :VariableGroup AND"),
         QStringLiteral("  VariableId = :VariableId")});
    // Read-only and without record locks, since it only reads values.
    qrySharedIni->SetReadOnly(true);
    qrySharedIni->SetRecordLocksMake(false);
    // The update sets the two key columns to the same values it matches on, so in effect only
    // VariableValue changes.
    qryUpdateSharedIni =
        query("qryUpdateSharedIni", dbCFG,
              {QStringLiteral("UPDATE SharedIni SET VariableGroup = :VariableGroup, VariableId = "
                              ":VariableId, VariableValue = :VariableValue"),
               QStringLiteral("WHERE"), QStringLiteral(" VariableGroup = :VariableGroup "),
               QStringLiteral("AND VariableId = :VariableId")});
    // The insert has the server build the UniqueKey, so no key is made on the client for SHAREDINI
    // rows.
    qryInsertSharedIni =
        query("qryInsertSharedIni", dbCFG,
              {QStringLiteral("INSERT INTO SharedIni (VariableGroup, VariableId, VariableValue,UniqueKey)"),
               QStringLiteral("VALUES "),
               QStringLiteral(" (:VariableGroup, :VariableId, :VariableValue, "
                              "vhadmin.dbo.fnvh_GetUniqueID(NEWID()))")});
    // The parameters of both write statements and of the read query are declared as strings before
    // any value is set, so every value is bound as text.
    for (TVhMSQuery* q : {qryUpdateSharedIni, qryInsertSharedIni})
        for (const char* name : {"VariableGroup", "VariableId", "VariableValue"})
            q->ParamByName(QString::fromLatin1(name)).SetDataType(T::String);
    qrySharedIni->ParamByName(QStringLiteral("VariableGroup")).SetDataType(T::String);
    qrySharedIni->ParamByName(QStringLiteral("VariableId")).SetDataType(T::String);

    // Court types of the suite's court entries.
    qryCfgCourt = query("qryCfgCourt", dbCFG,
                        {QStringLiteral("SELECT UniqueKey, CourtDesc, CourtCode, Include"),
                         QStringLiteral("FROM CfgCourtTypes")});
    // Blank court codes or names are refused in qryCfgCourtBeforePost.
    qryCfgCourt->BeforePost = [this](TVhCustomDataSet& ds) { qryCfgCourtBeforePost(ds); };

    // The number allocator.
    vhsp_GetNextNum = new TVhMSStoredProc(this);
    vhsp_GetNextNum->setObjectName(QStringLiteral("vhsp_GetNextNum"));
    vhsp_GetNextNum->SetConnection(dbCFG);
    // Prepares the procedure for the GetNextNumber server routine; GetNextNumber then sets its
    // parameters by name.
    SetupVhServerProc(*vhsp_GetNextNum, TVhServerProc::GetNextNumber);

    // New rows get a unique key.
    const auto afterInsert = [this](TVhCustomDataSet& ds) { AllDataSetsAfterInsert(ds); };
    // Each data set listed stamps a fresh unique key on every inserted row; the handler asks each
    // of them for a UniqueKey field by name.
    for (TVhCustomDataSet* ds : std::initializer_list<TVhCustomDataSet*>{
             tblCFGRACE_FBI, tblCFGHAIR_FBI, tblCFGEYES_FBI, tblCFGRACE, tblCFGGEND, tblCFGHAIR, tblCFGEYES,
             tblCFGSTATE, tblCfgChoices, tblEmpMast, tblCADGEO, tblCFG_CAD, tblCFGAGNCY, tblNextNumber,
             tblCFGDivisions, tblCFGLOGO, qryConfig, qryGetOrgFromOrg_Abbrev, qryEmpMast})
        ds->AfterInsert = afterInsert;
    // qryCFGLOGOList has its own handler, and it does the same thing.
    qryCFGLOGOList->AfterInsert = [this](TVhCustomDataSet& ds) { qryCFGLOGOListAfterInsert(ds); };
}

// Runs once from each constructor, after CreateComponents.
void TdtmMastCfg::DataModuleCreate() {
    // 1. (The database login of the alternative constructor was set when the
    //    components were made.)
    // 2. Juvenile ages.
    FJuvenileSuspectAge = SharedIniReadInteger(QStringLiteral("JuvenileAges"), QStringLiteral("S"), 18);
    FJuvenileVictimAge = SharedIniReadInteger(QStringLiteral("JuvenileAges"), QStringLiteral("V"), 18);
    FJuvenileAge = SharedIniReadInteger(QStringLiteral("JuvenileAges"), QStringLiteral("General"), 18);
    // 3. The employee table's name.
    tblEMPMAST_TableName = tblEmpMast->TableName();
    // 4. Sort orders.
    SetTableOrderFields(*tblCFGAGNCY, QStringLiteral("\"PRIMARY\", ORG_ABBREV"));
    SetTableOrderFields(*tblNextNumber, QStringLiteral("TYPE"));
    SetTableOrderFields(*tblCFGHAIR, QStringLiteral("CODE"));
    SetTableOrderFields(*tblCFGEYES, QStringLiteral("CODE"));
    SetTableOrderFields(*tblCFGSTATE, QStringLiteral("CODE"));
    SetTableOrderFields(*tblCFGRACE_FBI, QStringLiteral("FBI_RACECODE"));
    SetTableOrderFields(*tblCFGHAIR_FBI, QStringLiteral("FBI_HAIRCODE"));
    SetTableOrderFields(*tblCFGEYES_FBI, QStringLiteral("FBI_EYESCODE"));
    SetTableOrderFields(*tblCADGEO, QStringLiteral("STREET"));
    // The query is sorted through its ORDER BY clause, while the tables use order fields.
    SetQueryOrderBy(*qryEmpMast, QStringLiteral("CALLNO"));
    SetTableOrderFields(*tblEmpMast, QStringLiteral("CALLNO"));
    SetTableOrderFields(*tblCfgChoices, QStringLiteral("GroupID, Priority, LongDescr"));
    SetTableOrderFields(*tblCFGDivisions, QStringLiteral("Division"));
    // 5. Area-level captions (mobile mode: set by the main window).
    if (!VhConfigInfo->IsMobile()) {
        tblCFG_CAD->Open();
        // The captions are read only when Open left the table active; the guard closes it on every
        // exit from this block.
        if (tblCFG_CAD->Active()) {
            TCloseGuard close(*tblCFG_CAD, true);
            // Only the first row is read, so only its captions are used.
            tblCFG_CAD->First();
            GeoPrimaryName = tblCFG_CAD->FieldByName(QStringLiteral("GEO_PRIMARY_NAME")).AsString();
            GeoLawSub1Name = tblCFG_CAD->FieldByName(QStringLiteral("GEO_LAW_SUB1_NAME")).AsString();
            GeoLawSub2Name = tblCFG_CAD->FieldByName(QStringLiteral("GEO_LAW_SUB2_NAME")).AsString();
            GeoLawSub3Name = tblCFG_CAD->FieldByName(QStringLiteral("GEO_LAW_SUB3_NAME")).AsString();
        }
    }
}

// ===========================================================================
// Agency

QString TdtmMastCfg::GetAgencyInfo(const QString& Item) {
    // The result starts as the not-found value and keeps it on an empty table, an unknown item or
    // a failure.
    QString result = QString::fromLatin1(AgencyInfoNotFound);
    try {
        // An open table is refreshed so the filter sees current rows; a closed one is opened.
        if (tblCFGAGNCY->Active())
            tblCFGAGNCY->Refresh();
        else
            tblCFGAGNCY->Open();

        // Without a known agency, the primary agency's row is chosen.
        QString filter = QStringLiteral("PRIMARY = TRUE");
        // In mobile mode the agency comes from the config's user data, not from the sign-in.
        if (VhConfigInfo->IsMobile()) {
            const QString agency = VhConfigInfo->UserDataAgency();
            if (!agency.isEmpty())
                filter = QStringLiteral("ORG_ABBREV = ") + FilterQuote(agency);
        } else if (FContext.dtmAccess) {
            // On the desktop, a signed-in user's primary agency selects the row; an empty user
            // name or agency keeps the PRIMARY filter.
            const QString userName = FContext.dtmAccess->UserName();
            if (!userName.isEmpty()) {
                const QString agency = FContext.dtmAccess->GetUserPrimaryAgency(userName);
                if (!agency.isEmpty())
                    filter = QStringLiteral("ORG_ABBREV = ") + FilterQuote(agency);
            }
        }

        // Clears the filter on every exit, including a throw, so later users of tblCFGAGNCY see
        // all of its rows again.
        struct TFilterReset {
            TVhMSTable* table;
            ~TFilterReset() {
                try {
                    table->SetFiltered(false);
                    table->SetFilter(QString());
                } catch (...) {
                }
            }
        } reset{tblCFGAGNCY};
        tblCFGAGNCY->SetFilter(filter);
        tblCFGAGNCY->SetFiltered(true);
        tblCFGAGNCY->First();

        // An empty filtered table, for example an agency abbreviation with no CFGAGNCY row, keeps
        // the not-found value.
        if (!tblCFGAGNCY->IsEmpty()) {
            // Maps the item names callers use to CFGAGNCY columns; STATE and ORG_STATEA both read
            // ORG_STATEA.
            static const QList<QPair<QString, QString>> columns = {
                {QStringLiteral("NAME"), QStringLiteral("ORG")},
                {QStringLiteral("ABBREV"), QStringLiteral("ORG_ABBREV")},
                {QStringLiteral("ORGCOUNTY"), QStringLiteral("ORG_COUNTY")},
                {QStringLiteral("ORGSTATE"), QStringLiteral("ORG_STATE")},
                {QStringLiteral("ORG_STATEA"), QStringLiteral("ORG_STATEA")},
                {QStringLiteral("BOSS"), QStringLiteral("ORG_HEAD")},
                {QStringLiteral("BOSS_TITLE"), QStringLiteral("ORG_TITLE")},
                {QStringLiteral("STREET"), QStringLiteral("ORG_ADD")},
                {QStringLiteral("CITY"), QStringLiteral("ORG_CITY")},
                {QStringLiteral("STATE"), QStringLiteral("ORG_STATEA")},
                {QStringLiteral("ZIP"), QStringLiteral("ORG_ZIP")},
                {QStringLiteral("MSTREET"), QStringLiteral("ORG_MADD")},
                {QStringLiteral("MCITY"), QStringLiteral("ORG_MCITY")},
                {QStringLiteral("MSTATE"), QStringLiteral("ORG_MSTATE")},
                {QStringLiteral("MZIP"), QStringLiteral("ORG_MZIP")},
                {QStringLiteral("PHONE"), QStringLiteral("ORG_PHONE")},
                {QStringLiteral("ORI"), QStringLiteral("ORI")},
                {QStringLiteral("UNIQUEKEY"), QStringLiteral("UNIQUEKEY")},
            };
            // Items are compared in upper case, so "name" and "Name" both read ORG; an item not in
            // the list keeps the not-found value.
            const QString item = Item.toUpper();
            if (item == QLatin1String("POPULATION")) {
                // POPULATION is the only item read as an integer, and it is turned back into text,
                // so a value of 12500 gives "12500".
                result = QString::number(tblCFGAGNCY->FieldByName(QStringLiteral("Pop_Served")).AsInteger());
            } else {
                for (const auto& [name, column] : columns)
                    if (name == item) {
                        result = tblCFGAGNCY->FieldByName(column).AsString();
                        break;
                    }
            }
        }
    } catch (const std::exception&) {
        // Any std::exception from opening, filtering or reading gives the not-found value instead
        // of reaching the caller.
        result = QString::fromLatin1(AgencyInfoNotFound);
    }
    return result;
}

QString TdtmMastCfg::GetAgencyName() {
    // The NAME item, that is the ORG column of the chosen agency row.
    return GetAgencyInfo(QStringLiteral("NAME"));
}

QString GetAgencyInfo(TFIContext& ctx, const QString& Item) {
    // Without a master-configuration module the not-found value is returned and nothing is
    // queried.
    if (!ctx.dtmMastCfg)
        return QString::fromLatin1(AgencyInfoNotFound);
    return ctx.dtmMastCfg->GetAgencyInfo(Item);
}

QString TdtmMastCfg::GetNextNumber(const QString& sWhatType, const QString& sAgency) {
    try {
        // An empty agency uses the abbreviation from GetAgencyInfo, which follows the signed-in
        // user's primary agency when one is known.
        const QString agency = sAgency.isEmpty() ? GetAgencyInfo(QStringLiteral("ABBREV")) : sAgency;
        const QString serverKey = VhConfigInfo->ServerKey();
        TVhMSStoredProc& proc = *vhsp_GetNextNum;
        proc.ParamByName(QStringLiteral("NumberType")).SetAsString(sWhatType);
        proc.ParamByName(QStringLiteral("Agency")).SetAsString(agency);
        proc.ParamByName(QStringLiteral("ServerKey")).SetAsString(serverKey);
        // The output parameter is cleared so that a value left by the previous call cannot be read
        // back.
        proc.ParamByName(QStringLiteral("NextNumber")).Clear();
        proc.ExecProc();
        const int returnValue = proc.ParamByName(QStringLiteral("RETURN_VALUE")).AsInteger();
        const QString nextNumber = proc.ParamByName(QStringLiteral("NextNumber")).AsString();
        // A return value of 0 is success, and the number is returned trimmed.
        if (returnValue == 0)
            return nextNumber.trimmed();
        // On any other code, the NextNumber output is shown as the description together with the
        // inputs that were sent.
        const QStringList lines = {
            QStringLiteral("Could not obtain next number for %1.  ").arg(ApplicationTitle()),
            QStringLiteral("Please contact your administrator with the following information:  "),
            QStringLiteral("Error returned by vhsp_GetNextNumber.  "),
            QStringLiteral("Code: ") + QString::number(returnValue),
            QStringLiteral("Description: ") + nextNumber,
            QStringLiteral("Number Type: ") + sWhatType,
            QStringLiteral("Agency: ") + agency,
            QStringLiteral("Server Key: ") + serverKey,
        };
        // The lines are joined with CRLF into one error message.
        ShowError(lines.join(QStringLiteral("\r\n")));
    } catch (const std::exception&) {
    }
    // Both the error path and a caught std::exception return NextNumberError, so callers compare
    // the result with that constant.
    return QString::fromLatin1(NextNumberError);
}

QString TdtmMastCfg::GetServerKey(const QString& AAgencyAbbrev) {
    // For a named agency the server key of its first matching row is returned, and a missing row
    // throws an Exception naming the agency.
    if (!AAgencyAbbrev.isEmpty()) {
        const QVariant key = OneValueQuery(
            *dbCFG, QStringLiteral("SELECT TOP 1 ServerKey FROM CfgAgncy WHERE Org_Abbrev = :AgencyAbbrev"),
            {AAgencyAbbrev});
        if (key.isNull())
            throw Exception(
                QStringLiteral("Agency '%1' does not exist in table CfgAgncy.").arg(AAgencyAbbrev));
        return key.toString();
    }
    // Without a name the primary agency is used; when there is no primary row, the null result
    // converts to an empty string.
    return OneValueQuery(*dbCFG, QStringLiteral("SELECT TOP 1 ServerKey FROM CfgAgncy WHERE [Primary] = 1"))
        .toString();
}

// ===========================================================================
// SHAREDINI

QString TdtmMastCfg::SharedIniReadString(const QString& ASection, const QString& AIdent,
                                         const QString& ADefault) {
    // The query is closed first so that the new parameter values take effect when it is opened.
    qrySharedIni->Close();
    qrySharedIni->ParamByName(QStringLiteral("VariableGroup")).SetAsString(ASection);
    qrySharedIni->ParamByName(QStringLiteral("VariableId")).SetAsString(AIdent);
    qrySharedIni->Open();
    // Closes the query on both returns.
    TCloseGuard close(*qrySharedIni, true);
    // A missing row gives ADefault, which can be an empty string.
    if (qrySharedIni->IsEmpty())
        return ADefault;
    return qrySharedIni->FieldByName(QStringLiteral("VariableValue")).AsString();
}

int TdtmMastCfg::SharedIniReadInteger(const QString& ASection, const QString& AIdent, int ADefault) {
    // The default goes in as text so that a missing row parses back to it; " 21 " gives 21, while
    // "twenty" gives ADefault.
    const QString text = SharedIniReadString(ASection, AIdent, QString::number(ADefault));
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : ADefault;
}

bool TdtmMastCfg::SharedIniReadBool(const QString& ASection, const QString& AIdent, bool ADefault) {
    // The default is passed as "-1" or "0" so that a missing row goes through the numeric branch.
    const QString text =
        SharedIniReadString(ASection, AIdent, ADefault ? QStringLiteral("-1") : QStringLiteral("0"));
    const QString trimmed = text.trimmed();
    bool ok = false;
    // Numeric text is tried first: "-1", "1" and "2.5" give true, "0" gives false.
    const double number = trimmed.toDouble(&ok);
    if (ok)
        return number != 0;
    // Next, True and False are accepted in any letter case.
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Any other text, for example "yes", throws EConvertError to the caller.
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

// Uses the same shared query as the readers, so it also closes that query before returning.
bool TdtmMastCfg::SharedIniCheckIfExist(const QString& VariableGroup, const QString& VariableId) {
    qrySharedIni->Close();
    qrySharedIni->ParamByName(QStringLiteral("VariableGroup")).SetAsString(VariableGroup);
    qrySharedIni->ParamByName(QStringLiteral("VariableId")).SetAsString(VariableId);
    qrySharedIni->Open();
    TCloseGuard close(*qrySharedIni, true);
    return !qrySharedIni->IsEmpty();
}

void TdtmMastCfg::SharedIniWriteString(const QString& VariableGroup, const QString& VariableId,
                                       const QString& VariableValue) {
    try {
        // An existing row is updated; otherwise a new row is inserted.
        TVhMSQuery* statement =
            SharedIniCheckIfExist(VariableGroup, VariableId) ? qryUpdateSharedIni : qryInsertSharedIni;
        statement->ParamByName(QStringLiteral("VariableGroup")).SetAsString(VariableGroup);
        statement->ParamByName(QStringLiteral("VariableId")).SetAsString(VariableId);
        statement->ParamByName(QStringLiteral("VariableValue")).SetAsString(VariableValue);
        statement->ExecSQL();
    } catch (const Exception& e) {
        // Errors are shown to the user with the procedure name and are not raised further.
        ShowError(e.Message() + QStringLiteral(" / Procedure : TdtmMastCfg.SharedIniWriteString"));
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()) +
                  QStringLiteral(" / Procedure : TdtmMastCfg.SharedIniWriteString"));
    }
}

// ===========================================================================
// Employees and logo

QString TdtmMastCfg::GetEmployeeDivision(const QString& sPerno) {
    // EMPMAST.DIVISION holds a key; the division's name is read from CFGDivisions by that key.
    const QString division =
        OneValueQuery(*dbEmpMast,
                      QStringLiteral("SELECT DIVISION FROM EMPMAST (READUNCOMMITTED) WHERE PERNO = :PERNO"),
                      {sPerno})
            .toString();
    // A missing employee or empty division returns an empty string without the second query.
    if (division.isEmpty())
        return QString();
    return OneValueQuery(
               *dbCFG,
               QStringLiteral("SELECT DIVISION FROM CFGDivisions (READUNCOMMITTED) WHERE UNIQUEKEY = "
                              ":DIVISIONFOREIGNKEY"),
               {division})
        .toString();
}

TJPEGImage* TdtmMastCfg::GetLogoAsJpeg() {
    // The logo is read once and cached; when there is no row or the field is null the cache stays
    // empty and the next call tries again.
    if (!FPrimaryAgencyLogo) {
        // The table is opened only if it was closed, and the guard closes it only in that case.
        const bool wasOpen = tblCFGLOGO->Active();
        if (!wasOpen)
            tblCFGLOGO->Open();
        TCloseGuard close(*tblCFGLOGO, !wasOpen);
        tblCFGLOGO->First();
        if (!tblCFGLOGO->IsEmpty()) {
            const TVhField& logo = tblCFGLOGO->FieldByName(QStringLiteral("AgencyLogo"));
            if (!logo.IsNull()) {
                // The image stays empty when the field saves no bytes, yet it is still cached.
                auto image = std::make_unique<TJPEGImage>();
                QBuffer stream;
                stream.open(QIODevice::ReadWrite);
                logo.SaveToStream(stream);
                if (stream.size() > 0) {
                    stream.seek(0);
                    image->LoadFromStream(stream);
                }
                FPrimaryAgencyLogo = std::move(image);
            }
        }
    }
    // The module keeps ownership; the pointer is valid while the module lives and can be null.
    return FPrimaryAgencyLogo.get();
}

// ===========================================================================
// Event rules

void TdtmMastCfg::AllDataSetsAfterInsert(TVhCustomDataSet& DataSet) {
    // Gives every inserted row of the listed data sets a new unique key.
    DataSet.FieldByName(QStringLiteral("UniqueKey")).SetAsString(NewUniqueKey());
}

void TdtmMastCfg::qryCFGLOGOListAfterInsert(TVhCustomDataSet& DataSet) {
    DataSet.FieldByName(QStringLiteral("UniqueKey")).SetAsString(NewUniqueKey());
}

void TdtmMastCfg::tblEmpMastCalcFields(TVhCustomDataSet& DataSet) {
    // Trims CALLNO into CALLNOTRIM, so " 12 " is shown as "12".
    DataSet.FieldByName(QStringLiteral("CALLNOTRIM"))
        .SetAsString(DataSet.FieldByName(QStringLiteral("CALLNO")).AsString().trimmed());
}

void TdtmMastCfg::qryEmpMastCalcFields(TVhCustomDataSet& DataSet) {
    DataSet.FieldByName(QStringLiteral("CALLNOTRIM"))
        .SetAsString(DataSet.FieldByName(QStringLiteral("CALLNO")).AsString().trimmed());
}

void TdtmMastCfg::qryCfgCourtBeforePost(TVhCustomDataSet& DataSet) {
    // Text that is blank after trimming counts as missing.
    const bool noCode = DataSet.FieldByName(QStringLiteral("CourtCode")).AsString().trimmed().isEmpty();
    const bool noName = DataSet.FieldByName(QStringLiteral("CourtDesc")).AsString().trimmed().isEmpty();
    QString message;
    // Both fields blank gives a single combined message.
    if (noCode && noName)
        message = QStringLiteral("Court Code and Court Name cannot be blank");
    else if (noCode)
        message = QStringLiteral("Court Code cannot be blank");
    else if (noName)
        message = QStringLiteral("Court Name cannot be blank");
    if (message.isEmpty())
        return;
    ShowInformation(message);
    // After the notice, EAbort is thrown to stop the post.
    throw EAbort();
}
