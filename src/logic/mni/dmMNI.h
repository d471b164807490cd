#pragma once
// The MNI data module: the program's access to the master name index.
//
// This is the part of TdtmMNI that the other modules need now: its creation
// (after dtmAccess, see utFIContext.h) registers the handler that runs after
// every sign-in, which gives the arrest look-up the signed-in user's right
// to see juvenile records; and the one-person query tblMNI that the FI record
// window reads.  The rest of the module - the person's detail data sets
// (aliases, street names, addresses, occupations, log), OpenAllDetailDataSets
// and CloseAllDetailDataSets, the wanted flags, the MNI log row, the privacy
// test, the print summary, adding a phone number, the business index and the
// calculated fields of tblMNI - is later work, as is the full MNI schema.
//
// Statements that find one person by MNI number compare it with "=".

#include <QObject>

class TFIContext;
class TVhConfigInfo;
class TVhMSQuery;
class TVhSQLDatabase;

class TdtmMNI : public QObject {
    Q_OBJECT

public:
    // Registers the after-login handler with ctx.dtmAccess, which must exist
    // (raises Exception otherwise).  Errors of the configuration propagate.
    explicit TdtmMNI(TFIContext& ctx, QObject* owner = nullptr);
    ~TdtmMNI() override;

    TFIContext& Context() const { return FContext; }
    TVhConfigInfo& VhConfigInfo() const { return *FVhConfigInfo; }

    // Connections: program names "MNI" and "ARREST".
    TVhSQLDatabase* dbMNI = nullptr;
    TVhSQLDatabase* dbArrest = nullptr;

    // One MNI person with the column Juv (a juvenile today), parameter MniNo.
    TVhMSQuery* tblMNI = nullptr;
    // The person's arrests, parameters MniNo and CanViewJuvenileInfo (the
    // latter set after every sign-in).  Its tables are not part of the
    // schema yet: it is not opened by anything of this program so far.
    TVhMSQuery* tblArrPerLookup = nullptr;

private:
    // After a sign-in: the arrest look-up follows the user's juvenile right.
    void AfterLogin(QObject* sender);

    TFIContext& FContext;
    TVhConfigInfo* FVhConfigInfo = nullptr;
};
