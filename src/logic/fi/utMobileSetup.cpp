/*
 * Decides the mobile user and settings from the command-line arguments and the CFGMobile record.
 * The placeholder personnel number triggers a login. Each missing record item is noted and
 * replaced by a fallback. The geography names are copied into the master configuration. Anything
 * noted is reported once and drops the access level to limited. MobileUserSettings runs the
 * settings dialog first and then repeats the whole set-up.
 */
#include "logic/fi/utMobileSetup.h"

#include "core/utUserPrompts.h"
#include "db/VhConfigInfo.h"
#include "db/VhMSAccess.h"
#include "logic/access/UserAccessHelper.h"
#include "logic/access/dmMastCfg.h"
#include "logic/access/utReadUtcIni.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/utMobileConfig.h"

QString MobileConfigMessage(const QStringList& noted) {
    QString message = QStringLiteral("The following user configuration item(s) must be corrected for "
                                     "module to function correctly:\r\n");
    // Each item is followed by \r\n, so {"Username"} gives the header line and then
    // "Username\r\n".
    for (const QString& item : noted)
        message += item + QStringLiteral("\r\n");
    return message;
}

bool MobileTransmitOffered(const TdtmFI& fi) {
    return fi.VhConfigInfo().RemoteRpt();
}

TMobileSetupResult MobileSetup(TFIContext& ctx, const QStringList& arguments, TMobileUser& user) {
    TMobileSetupResult result;
    TdtmFI& fi = *ctx.dtmFI;
    // QStringList::value returns an empty string for a missing index, so an absent argument
    // becomes empty. An empty CallNo then falls back to the record.
    user.CallNo = arguments.value(0);
    user.UserPerNo = arguments.value(1);

    if (user.UserPerNo == QLatin1String(PlaceholderPerNo)) {
        user.UserName.clear();
        TReadUtcIniEnvironment env;
        env.ProgramFolder = fi.VhConfigInfo().ProgramFolder();
        env.ApplicationTitle = QStringLiteral("Field Interview");
        env.Arguments = arguments;
        // VerifyModuleUser fills UserName and UserPerNo. On vmTerminate the function returns
        // before reading the table, so Noted stays empty and no message is shown.
        if (VerifyModuleUser(user.UserName, user.UserPerNo, env) == TVerifyModuleUserResult::vmTerminate) {
            result.Terminate = true;
            return result;
        }
    }

    TVhMSTable& cfg = *fi.tblCfgMobile;
    if (!cfg.Active())
        cfg.Open();
    cfg.First();
    // Without a record, isNull reports every column as null and text returns empty for every
    // column.
    const bool none = cfg.IsEmpty();
    // Only NULL counts as missing: a column holding blanks is not noted, even though text() trims
    // it to empty.
    auto isNull = [&](const char* column) { return none || cfg.FieldByName(QLatin1String(column)).IsNull(); };
    auto text = [&](const char* column) {
        return none ? QString() : cfg.FieldByName(QLatin1String(column)).AsString().trimmed();
    };

    QStringList& noted = result.Noted;
    if (user.CallNo.isEmpty() || user.CallNo == QLatin1String("XXXXX")) {
        // The record's CALLNO is used only when the argument is absent or "XXXXX". A value that
        // trims to nothing ends as "ERR".
        user.CallNo = text("CALLNO");
        if (user.CallNo.isEmpty()) {
            noted << QStringLiteral("Call Number");
            user.CallNo = QStringLiteral("ERR");
        }
    }
    if (isNull("USERNAME")) {
        noted << QStringLiteral("Username");
        user.UserName = QStringLiteral("Error");
    } else {
        // A name set by the login or by an earlier run is kept rather than replaced by USERNAME.
        if (user.UserName.isEmpty())
            user.UserName = text("USERNAME");
        // Full access is granted here even if other items are noted; step 7 then lowers it to
        // limited.
        user.UserAccess = QLatin1String(AccessLevelFull);
    }
    if (isNull("AGENCYNAME"))
        noted << QStringLiteral("Agency Name");
    else
        user.AgencyName = text("AGENCYNAME");
    if (isNull("AGENCYABBREV"))
        noted << QStringLiteral("Agency Abbreviation");
    else
        user.AgencyAbbrev = text("AGENCYABBREV");

    TdtmMastCfg& mastCfg = *ctx.dtmMastCfg;
    // Written on every run, even when empty, so earlier area names are replaced.
    mastCfg.GeoPrimaryName = text("AREA");
    mastCfg.GeoLawSub1Name = text("SUB1");
    mastCfg.GeoLawSub2Name = text("SUB2");
    mastCfg.GeoLawSub3Name = text("SUB3");

    if (!noted.isEmpty()) {
        // The message lists the items in the order they were noted; the same list is returned in
        // the result.
        UserPrompts().MessageDlg(MobileConfigMessage(noted), TMsgDlgType::mtError, mbOK);
        user.UserAccess = QLatin1String(AccessLevelLimited);
    }
    return result;
}

TMobileSetupResult MobileUserSettings(TFIContext& ctx, const QStringList& arguments, TMobileUser& user) {
    // The dialog's answer is ignored, so the set-up re-checks the stored settings whether the user
    // chose OK or cancelled.
    EditMobileConfig(*ctx.dtmFI->tblCfgMobile);
    return MobileSetup(ctx, arguments, user);
}
