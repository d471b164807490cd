#pragma once
// The master configuration data module: TdtmMastCfg.
//
// It holds the suite's master configuration as the Field Interview program
// uses it: the agency table, the code tables behind the person pick lists
// (race, gender, hair, eyes, states, choices) with their national (FBI) code
// tables, the employee master, the geography table, the suite-wide settings
// table SHAREDINI, the primary agency's logo and the next-number allocator.
// The program has one instance, ctx.dtmMastCfg, created first among the data
// modules; it lives until the program ends.
//
// Connections (program names of the connection registry):
//   dbCFG       "CFG"      agencies, code tables, SHAREDINI, next numbers, logos
//   dbCAD       "CAD"      the area-level captions (vwvh_CfgGeoAreaNames), qryCADGEO
//   dbCADMain   "CAD"      the geography table CADGEO (tblCADGEO)
//   dbEmpMast   "EMPMAST"  the employee master
//
// None of the data sets is open after creation; consumers open the code
// tables and leave them open.  A code table opens its FBI table with it (its
// lookup fields read from there).
//
// The suite's other programs use more of this module than the FI program
// does.  Left out here, because nothing in this program touches them: the
// connections dbMCT_WEB and dbOffense with their data sets (tblPAGE_GTW,
// tblPAGE_TXQ, tblCfgSolvabilityQuestions, qryCfgSolvabilityRecommendations,
// qryCfgSolvabilityCheck, qryCfgCaseRoles, qryCfgCaseActivity), the tables
// tblCFGGNXTN, tblCFGUNIT, tblCFG_PGEO, tblCFGRANK, tblCFGPUNIT, tblCFGPOSIT,
// tblAREACODE, tblCFGINTEL, tblGANGCFG, tblCfgStates, tblNCICCode, tblVehClr,
// tblVehStyle, tblCFG_EMPMAST_ID_TYPE, tblCfgEmpMastHistType,
// tblCfgEmpMastHistFields, tblCFGServer, tblCfgApp, tblIBRSXRef,
// tblCfgTerminateReason, the queries qryCfgServer, qryIBRSCfg, qryCfgGEND,
// qryCFGRace, qryCFGUnits, qryCfgSRR, qryOffSectionCfg, qryCfgCountry,
// qryProperty, qryCfgBusinessTypeStandard, qryCfgBusinessType,
// qryEmpMastHistoryAvailableFields and the procedure spPropertyConfig.  The
// names stay free for them.  The data sources beside the data sets belong to
// the user-interface layer (a table model over the data set).
//
// Suite routines that work on the program-wide instance are methods here:
// GetAgencyInfo(Item) is ctx.dtmMastCfg->GetAgencyInfo(Item), or the free
// function GetAgencyInfo(ctx, Item) below, which also answers "XXXX" while
// the module does not exist.
//
// The alternative constructor (used by other programs of the suite) connects
// with the database login of section [SQL] (keys Username and Password) of
// the file it is given; when either is empty or the file cannot be read, with
// the login of [UserAccess] DefaultSqlUser and DefaultSqlPassword of the main
// configuration file, the same setting the access module uses.  The login is
// handed to the driver beside the connection strings, never written into one,
// and never shown or logged.
//
// Messages go through IUserPrompts (the next-number failure, the court-type
// checks, a failed SHAREDINI write).

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

class QIODevice;
class TFIContext;
class TVhConfigInfo;
class TVhCustomDataSet;
class TVhMSQuery;
class TVhMSStoredProc;
class TVhMSTable;
class TVhSQLDatabase;

// A JPEG picture as the bytes of its file.  The logic layer keeps the bytes;
// the user interface makes an image of them.
class TJPEGImage {
public:
    bool Empty() const { return FData.isEmpty(); }
    const QByteArray& Data() const { return FData; }
    // Reads the stream from its current position to its end.
    void LoadFromStream(QIODevice& stream);
    void Assign(const QByteArray& data) { FData = data; }

private:
    QByteArray FData;
};

// What a report or window needs to know about the installation's own agency.
// Implemented by the master configuration module; its lifetime is the
// module's (no reference counting).
class IPrimaryAgencyInfoProvider {
public:
    // The primary agency's logo, or nullptr when there is none; owned by the
    // provider.
    virtual TJPEGImage* GetLogoAsJpeg() = 0;
    // The agency's name (GetAgencyInfo("NAME")).
    virtual QString GetAgencyName() = 0;

protected:
    ~IPrimaryAgencyInfoProvider() = default;
};

class TdtmMastCfg : public QObject, public IPrimaryAgencyInfoProvider {
    Q_OBJECT
    Q_PROPERTY(int JuvenileSuspectAge READ JuvenileSuspectAge)
    Q_PROPERTY(int JuvenileVictimAge READ JuvenileVictimAge)
    Q_PROPERTY(int JuvenileAge READ JuvenileAge)

public:
    // The normal constructor.  Reads the juvenile ages from SHAREDINI and,
    // outside mobile mode, the area-level captions; an error there is an
    // error of the creation (it reaches the caller).
    explicit TdtmMastCfg(TFIContext& ctx, QObject* owner = nullptr);
    // Connects with the database login of a file (see above).
    TdtmMastCfg(TFIContext& ctx, QObject* owner, const QString& AFilename);
    ~TdtmMastCfg() override;

    TFIContext& Context() const { return FContext; }

    // --- agency ----------------------------------------------------------------

    // One item of the current agency's CFGAGNCY row (item names compare
    // without regard to case):
    //   NAME ORG, ABBREV ORG_ABBREV, ORGCOUNTY ORG_COUNTY, ORGSTATE ORG_STATE,
    //   ORG_STATEA ORG_STATEA, BOSS ORG_HEAD, BOSS_TITLE ORG_TITLE,
    //   STREET ORG_ADD, CITY ORG_CITY, STATE ORG_STATEA, ZIP ORG_ZIP,
    //   MSTREET ORG_MADD, MCITY ORG_MCITY, MSTATE ORG_MSTATE, MZIP ORG_MZIP,
    //   PHONE ORG_PHONE, ORI ORI, UNIQUEKEY UNIQUEKEY, POPULATION Pop_Served
    //   (an integer in decimal).
    // The current agency: in mobile mode the one of [USER_DATA] Agency of the
    // main configuration file; otherwise the signed-in user's primary agency
    // (asked of ctx.dtmAccess); else the row flagged PRIMARY.  "XXXX" for an
    // unknown item, no matching row or any error (never raises, shows
    // nothing).  tblCFGAGNCY stays open and is refreshed at every call.
    QString GetAgencyInfo(const QString& Item);

    // The next number of a number type ("FIR") for an agency (empty: the
    // current agency, GetAgencyInfo("ABBREV")), from vhsp_GetNextNumber;1
    // with the workstation's server key.  A refusal of the routine shows an
    // error box with the routine's code and description and gives
    // "ERRORERRORERROR"; any other error gives the same without a message.
    QString GetNextNumber(const QString& sWhatType, const QString& sAgency);

    // ServerKey of an agency (empty argument: of the primary agency, empty
    // when there is none).  Raises Exception "Agency '<abbrev>' does not
    // exist in table CfgAgncy." for an unknown abbreviation.
    QString GetServerKey(const QString& AAgencyAbbrev);

    // --- SHAREDINI (sections are VariableGroup, keys VariableId) ---------------

    // VariableValue of the row, or ADefault when there is none.  Database
    // errors reach the caller.
    QString SharedIniReadString(const QString& ASection, const QString& AIdent, const QString& ADefault);
    // The value as a decimal integer; ADefault when there is no row or the
    // value is not an integer.
    int SharedIniReadInteger(const QString& ASection, const QString& AIdent, int ADefault);
    // The value as a Boolean: a number is true unless zero; "True" and
    // "False" in any letter case.  Raises EConvertError for other text.
    bool SharedIniReadBool(const QString& ASection, const QString& AIdent, bool ADefault);
    bool SharedIniCheckIfExist(const QString& VariableGroup, const QString& VariableId);
    // Updates the row or inserts it (its UniqueKey from
    // vhadmin.dbo.fnvh_GetUniqueID).  An error is shown in an error box
    // ("<error> / Procedure : TdtmMastCfg.SharedIniWriteString") and not
    // raised further.
    void SharedIniWriteString(const QString& VariableGroup, const QString& VariableId,
                              const QString& VariableValue);

    // --- employees --------------------------------------------------------------

    // The name of the employee's division (CFGDivisions), or empty.
    QString GetEmployeeDivision(const QString& sPerno);

    // --- logo (IPrimaryAgencyInfoProvider) ---------------------------------------

    // The primary agency's logo, read once and cached; nullptr (and asked
    // again next time) when there is none.  Owned by the module.
    TJPEGImage* GetLogoAsJpeg() override;
    QString GetAgencyName() override;

    // --- juvenile ages (SHAREDINI JuvenileAges S, V, General; default 18) --------

    int JuvenileSuspectAge() const { return FJuvenileSuspectAge; }
    int JuvenileVictimAge() const { return FJuvenileVictimAge; }
    int JuvenileAge() const { return FJuvenileAge; }

    // --- area-level captions ----------------------------------------------------

    // The captions of the geographic area levels, for column titles and
    // labels.  Read from vwvh_CfgGeoAreaNames at creation outside mobile mode;
    // in mobile mode the main window sets them from the unit's configuration.
    QString GeoPrimaryName;
    QString GeoLawSub1Name;
    QString GeoLawSub2Name;
    QString GeoLawSub3Name;

    // The employee table's name ("EMPMAST"), copied at creation.
    QString tblEMPMAST_TableName;

    // --- event rules (assigned to the data sets at creation) ---------------------

    // A new row gets a fresh unique key in its UniqueKey field.
    void AllDataSetsAfterInsert(TVhCustomDataSet& DataSet);
    void qryCFGLOGOListAfterInsert(TVhCustomDataSet& DataSet);
    // CALLNOTRIM = CALLNO without leading and trailing blanks.
    void tblEmpMastCalcFields(TVhCustomDataSet& DataSet);
    void qryEmpMastCalcFields(TVhCustomDataSet& DataSet);
    // Court types: CourtCode and CourtDesc must not be blank.  Shows
    // "Court Code and Court Name cannot be blank", "Court Code cannot be
    // blank" or "Court Name cannot be blank" (information) and raises EAbort.
    void qryCfgCourtBeforePost(TVhCustomDataSet& DataSet);

    // --- components -------------------------------------------------------------

    TVhConfigInfo* VhConfigInfo = nullptr;

    TVhSQLDatabase* dbCFG = nullptr;
    TVhSQLDatabase* dbCAD = nullptr;
    TVhSQLDatabase* dbCADMain = nullptr;
    TVhSQLDatabase* dbEmpMast = nullptr;

    // Pick lists of the FI windows.
    TVhMSTable* tblCFGRACE = nullptr;
    TVhMSTable* tblCFGGEND = nullptr;
    TVhMSTable* tblCFGHAIR = nullptr;
    TVhMSTable* tblCFGEYES = nullptr;
    TVhMSTable* tblCFGSTATE = nullptr;
    TVhMSTable* tblCfgChoices = nullptr;
    TVhMSQuery* qryEmpMast = nullptr;
    TVhMSTable* tblCADGEO = nullptr;
    TVhMSQuery* qryCADGEO = nullptr;
    // The national code tables behind the lookup fields of the code tables.
    TVhMSTable* tblCFGRACE_FBI = nullptr;
    TVhMSTable* tblCFGHAIR_FBI = nullptr;
    TVhMSTable* tblCFGEYES_FBI = nullptr;
    TVhMSTable* tblCFGGEND_FBI = nullptr;

    // Used by the operations of the module.
    TVhMSTable* tblCFGAGNCY = nullptr;
    TVhMSTable* tblNextNumber = nullptr;
    TVhMSTable* tblCFG_CAD = nullptr;
    TVhMSTable* tblEmpMast = nullptr;
    TVhMSTable* tblCFGDivisions = nullptr;
    TVhMSQuery* tblCFGLOGO = nullptr;
    TVhMSQuery* qryCFGLOGOList = nullptr;
    TVhMSQuery* qryConfig = nullptr;
    TVhMSQuery* qryGetOrgFromOrg_Abbrev = nullptr;
    TVhMSQuery* qryIsNIBRS = nullptr;
    TVhMSQuery* qrySharedIni = nullptr;
    TVhMSQuery* qryUpdateSharedIni = nullptr;
    TVhMSQuery* qryInsertSharedIni = nullptr;
    TVhMSQuery* qryCfgCourt = nullptr;
    TVhMSStoredProc* vhsp_GetNextNum = nullptr;

private:
    void CreateComponents();
    void DataModuleCreate();

    TFIContext& FContext;
    QString FConfigFilename;
    bool FOverride = false;
    int FJuvenileSuspectAge = 18;
    int FJuvenileVictimAge = 18;
    int FJuvenileAge = 18;
    std::unique_ptr<TJPEGImage> FPrimaryAgencyLogo;
};

// ctx.dtmMastCfg->GetAgencyInfo(Item); "XXXX" while there is no such module.
QString GetAgencyInfo(TFIContext& ctx, const QString& Item);

// The sentinel results of the module.
inline constexpr const char* AgencyInfoNotFound = "XXXX";
inline constexpr const char* NextNumberError = "ERRORERRORERROR";
