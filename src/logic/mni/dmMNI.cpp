/*
 * Builds the MNI data module's two connections and two queries and ties the arrest look-up to each
 * sign-in. The constructor refuses to run before the access module exists, because it registers
 * AfterLogin with that module. Every query made through NewQuery fills UNIQUEKEY with a new key
 * after each insert. The arrest look-up starts with CanViewJuvenileInfo false, and AfterLogin
 * rewrites that parameter with the signed-in user's right, so juvenile arrests stay hidden until a
 * sign-in grants them.
 */
#include "logic/mni/dmMNI.h"

#include "core/utErrors.h"
#include "core/utUniqueKey.h"
#include "db/VhConfigInfo.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "db/utDataSetRoutines.h"
#include "logic/access/dmAccess.h"
#include "logic/context/utFIContext.h"

namespace {

TVhSQLDatabase* NewConnection(QObject* owner, const char* name, TVhConfigInfo* config,
                              const QString& program) {
    // The connection is a child of `owner`, so it is freed with the module.
    auto* db = new TVhSQLDatabase(owner);
    db->setObjectName(QLatin1String(name));
    db->SetVhConfigInfo(config);
    db->SetProgramName(program);
    return db;
}

TVhMSQuery* NewQuery(QObject* owner, const char* name, TVhSQLDatabase* db, const QStringList& sql) {
    auto* q = new TVhMSQuery(owner);
    q->setObjectName(QLatin1String(name));
    q->SetConnection(db);
    q->SetSQL(sql);
    // AfterInsert assumes every data set made here has a UNIQUEKEY field; FieldByName on a query
    // without it would fail at insert time.
    q->Loaded();
    q->AfterInsert = [](TVhCustomDataSet& ds) {
        ds.FieldByName(QStringLiteral("UNIQUEKEY")).SetAsString(NewUniqueKey());
    };
    return q;
}

} // namespace

TdtmMNI::TdtmMNI(TFIContext& ctx, QObject* owner) : QObject(owner), FContext(ctx) {
    setObjectName(QStringLiteral("dtmMNI"));
    // The check comes before anything is created, so a failed construction allocates no child
    // objects.
    if (!ctx.dtmAccess)
        throw Exception(QStringLiteral("The access module must be created before the MNI module."));
    FVhConfigInfo = new TVhConfigInfo(this, ctx.ProgramPath());
    FVhConfigInfo->setObjectName(QStringLiteral("VhConfigInfo"));
    dbMNI = NewConnection(this, "dbMNI", FVhConfigInfo, QStringLiteral("MNI"));
    dbArrest = NewConnection(this, "dbArrest", FVhConfigInfo, QStringLiteral("ARREST"));

    tblMNI = NewQuery(this, "tblMNI", dbMNI,
                      {QStringLiteral("SELECT MNI.*, CFG.dbo.fnvh_IsJuvenile2(DOB, GetDate(), GetDate(), "
                                      "'General') AS Juv FROM MNI (readuncommitted) WHERE KELDID = :MniNo")});
    // MniNo is a string parameter, so an MNI number such as "00123" keeps its leading zeros.
    tblMNI->ParamByName(QStringLiteral("MniNo")).SetDataType(TVhFieldType::String);

    tblArrPerLookup = NewQuery(
        this, "tblArrPerLookup", dbArrest,
        {QStringLiteral(
            "SELECT /* 000048-000001 */ P.ARRESTNO, P.ARRESTTYPE, P.WARSTATUS, P.CODE, P.SHOWCODE, P.KELDID, "
            "P.UNIQUEKEY, A.REPORTDATE REPDATE, A.REPOFFNAME REPOFFICER, A.OFFENSENO, A.FINISHED, "
            "ArrTypeShortLookup = CASE WHEN A.OTTIC = 1 then UPPER(CA3.ShortDescription) ELSE "
            "UPPER(CA1.ShortDescription) end, WarStatusLookup = CASE WHEN A.ArrestType <> 'A' and "
            "A.ArrestType <> 'N' then UPPER(CA2.LongDescription) ELSE '' end FROM vwvh_Arr_Per P WITH "
            "(NOLOCK) LEFT JOIN Arrest A WITH (NOLOCK) ON (P.ArrestNo = A.ArrestNo) LEFT OUTER JOIN "
            "CfgArrType CA1 WITH (READUNCOMMITTED) ON ((A.ARRESTTYPE = CA1.ArrestType) and (CA1.GroupID = "
            "1)) LEFT OUTER JOIN CfgArrType CA2 WITH (READUNCOMMITTED) ON ((A.WARSTATUS = CA2.WarStatus) "
            "and (CA2.GroupID = 2)) LEFT OUTER JOIN CfgArrType CA3 WITH (READUNCOMMITTED) ON "
            "((A.ARRESTTYPE = CA3.ArrestType) and (CA3.GroupID = 3)) WHERE P.KELDID = :MniNo AND "
            "(1=:CanViewJuvenileInfo OR CFG.dbo.fnvh_IsJuvenile2(P.DOB, A.OCCUR_DATE, GetDate(), P.CODE) = "
            "0)")});
    tblArrPerLookup->ParamByName(QStringLiteral("MniNo")).SetDataType(TVhFieldType::String);
    tblArrPerLookup->ParamByName(QStringLiteral("CanViewJuvenileInfo")).SetDataType(TVhFieldType::Boolean);
    // With false, "1=:CanViewJuvenileInfo" is 1=0, so only rows whose person was not a juvenile at
    // the arrest's occurrence date remain.
    tblArrPerLookup->ParamByName(QStringLiteral("CanViewJuvenileInfo")).SetAsBoolean(false);
    SetQueryOrderBy(*tblArrPerLookup, QStringLiteral("A.REPORTDATE DESC, P.ARRESTNO DESC"));

    // `this` is passed as the handler's context along with the lambda.
    ctx.dtmAccess->AddAfterLoginEvent([this](QObject* sender) { AfterLogin(sender); }, this);
}

TdtmMNI::~TdtmMNI() = default;

void TdtmMNI::AfterLogin(QObject* sender) {
    // The sender is used when it is the access module; otherwise the context's module answers.
    const auto* access = qobject_cast<TdtmAccess*>(sender);
    if (!access)
        access = FContext.dtmAccess;
    tblArrPerLookup->ParamByName(QStringLiteral("CanViewJuvenileInfo"))
        .SetAsBoolean(access->CanViewJuvenileInfo());
}
