#pragma once
// The mobile set-up: who runs a mobile unit and with what settings, as the
// main window decides it at its first showing and again after "&User
// Settings".
//
// MobileSetup(ctx, arguments, user):
//   1. CallNo := the first command-line argument, UserPerNo := the second
//      (empty when missing);
//   2. when UserPerNo is the placeholder "XXXXXXXXXXXXXXX": UserName is
//      cleared and VerifyModuleUser (logic/access/utReadUtcIni.h) asks who
//      the user is (the dialog "Login"), giving the user name and personnel
//      number; a refused user ends the program (Terminate) and nothing more
//      is decided;
//   3. an empty CallNo or "XXXXX": CALLNO of the unit's configuration record
//      (CFGMobile); still empty: the item "Call Number" is noted and CallNo
//      := "ERR";
//   4. USERNAME null: "Username" is noted and UserName := "Error"; otherwise
//      an empty UserName becomes USERNAME, and UserAccess := "FA";
//   5. AGENCYNAME null: "Agency Name" is noted, else AgencyName := it;
//      AGENCYABBREV null: "Agency Abbreviation" is noted, else AgencyAbbrev
//      := it;
//   6. the master configuration's area names: primary := AREA, sub-areas 1
//      to 3 := SUB1 to SUB3 (empty when null, nothing noted);
//   7. anything noted: the error "The following user configuration item(s)
//      must be corrected for module to function correctly:\r\n" followed by
//      each item and "\r\n" (error, OK), and UserAccess := "LA".
// Values of `user` that a step does not set keep what an earlier run gave
// them (a second run keeps the user name, for instance).  Values read from
// the record are trimmed.  A missing record counts as one whose columns are
// all null.

#include <QString>
#include <QStringList>

class TFIContext;
class TdtmFI;

// Who runs the unit and its settings.
struct TMobileUser {
    QString UserName;
    QString UserAccess; // "FA" full access, "LA" view only
    QString UserPerNo;
    QString CallNo;
    QString AgencyName;
    QString AgencyAbbrev;
};

struct TMobileSetupResult {
    bool Terminate = false; // the user may not run the module: end the program now
    QStringList Noted;      // the configuration items to correct, in order
};

TMobileSetupResult MobileSetup(TFIContext& ctx, const QStringList& arguments, TMobileUser& user);

// "&User Settings": the unit's settings in the mobile configuration dialog
// (EditMobileConfig, stored on OK), then the set-up again, whatever the
// user chose.
TMobileSetupResult MobileUserSettings(TFIContext& ctx, const QStringList& arguments, TMobileUser& user);

// The message of step 7 for the items noted.
QString MobileConfigMessage(const QStringList& noted);

// "Transmit All Reports" is offered: the configuration's [Mode] RemoteRpt.
bool MobileTransmitOffered(const TdtmFI& fi);
