/*
 * Reads the program's options from the section of ZeltoUTC.INI named after the application, takes
 * the user's radio and personnel numbers from the command line, and decides whether the user may
 * add, view or edit a record. The constructor reads the options first, because the command-line
 * step depends on CMDLIN and RDOCHK. VerifyUser accepts a user named by the launching program, or
 * asks for a name and looks up its personnel number in ZeltoMCT.INI. Every record check runs
 * RunCheck, which may prompt for the radio number through ConfirmRadioNumber and keeps the answer
 * in xsUserRdoNum for later checks.
 */
#include "logic/access/utReadUtcIni.h"

#include "config/utMemIniFile.h"
#include "core/utUserPrompts.h"
#include "db/VhDataSet.h"
#include "db/VhMSAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QVariantMap>
#include <memory>

// The shared instance. VerifyModuleUser uses an existing one as it is, or sets one it creates for
// the length of that call only.
TReadUtcIni* frmReadUtcIni = nullptr;

namespace {

// A file of a folder, found without regard to the case of its name.
QString FindFileIgnoringCase(const QString& folder, const QString& name) {
    const QDir dir(folder);
    const QString exact = dir.filePath(name);
    // The exact name is tried first; the folder is scanned only when it is missing. With no match
    // the exact path is still returned.
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& f : files)
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    return exact;
}

const char* const AddedRefusedText =
    "THIS RECORD MAY ONLY BE ADDED BY THE OFFICER ASSIGNED \r\nTO THE RECORD NUMBERS.";
const char* const ViewedRefusedText =
    "THIS RECORD MAY ONLY BE VIEWED BY THE OFFICER ASSIGNED \r\nTO THE RECORD.";

} // namespace

TReadUtcIniEnvironment TReadUtcIniEnvironment::Current() {
    TReadUtcIniEnvironment e;
    e.ProgramFolder = QCoreApplication::applicationDirPath();
    e.ApplicationTitle = QCoreApplication::applicationName();
    // The first argument is the program's own path, so Arguments.at(0) is the first argument given
    // to the program.
    e.Arguments = QCoreApplication::arguments().mid(1);
    return e;
}

QString TReadUtcIni::UtcIniPath(const QString& programFolder) {
    return FindFileIgnoringCase(programFolder, QStringLiteral("ZeltoUTC.INI"));
}

QString TReadUtcIni::MctIniPath(const QString& programFolder) {
    return FindFileIgnoringCase(programFolder, QStringLiteral("ZeltoMCT.INI"));
}

TReadUtcIni::TReadUtcIni(const TReadUtcIniEnvironment& environment) : FEnvironment(environment) {
    // 1. The options.
    ReadOptions();
    // 2. The command line.
    if (xbUseCmdLine) {
        const QStringList& args = FEnvironment.Arguments;
        if (!args.isEmpty()) {
            // The radio number is cut to five characters and padded on the left with blanks: "12"
            // becomes "   12", and "1234567" becomes "12345".
            xsUserRdoNum = args.at(0).left(5).rightJustified(5, QLatin1Char(' '));
            // value() gives an empty string when there is no second argument.
            xsUserPerNo = args.value(1).left(15);
        } else if (xbRadioChk) {
            ShowError(QString::fromLatin1(NoPermissionText));
            FTerminationRequested = true;
        }
    }
}

void TReadUtcIni::ReadOptions() {
    const TVhMemIniFile ini = TVhMemIniFile::FromFile(UtcIniPath(FEnvironment.ProgramFolder));
    const QString section = FEnvironment.ApplicationTitle;
    // Without the section, every option keeps the value it had before; only the name and radio
    // number are cleared.
    if (!ini.SectionExists(section)) {
        xsUserName.clear();
        xsUserRdoNum.clear();
        return;
    }
    xbRadioChk = ini.ReadBool(section, QStringLiteral("RDOCHK"), true);
    xbImpactPrint = ini.ReadBool(section, QStringLiteral("PNTIMP"), false);
    xbExpArchieve = ini.ReadBool(section, QStringLiteral("EXPACH"), true);
    xbForceExport = ini.ReadBool(section, QStringLiteral("FRCEXP"), false);
    xbExpDelete = ini.ReadBool(section, QStringLiteral("EXPDEL"), false);
    xbEdtAfterExp = ini.ReadBool(section, QStringLiteral("EDTEXP"), true);
    xiExpForce = int(ini.ReadInteger(section, QStringLiteral("EXPNUM"), 0));
    xiExportRecs = int(ini.ReadInteger(section, QStringLiteral("EXPREC"), 0));
    xbShowPrintDialog = ini.ReadBool(section, QStringLiteral("PRINTDIALOG"), true);
    xbUseCmdLine = ini.ReadBool(section, QStringLiteral("CMDLIN"), true);
}

bool TReadUtcIni::GetShowPrintDialog() {
    const TVhMemIniFile ini = TVhMemIniFile::FromFile(UtcIniPath(FEnvironment.ProgramFolder));
    const QString section = FEnvironment.ApplicationTitle;
    // The file is read again at every call, and the result is stored as well as returned; a
    // missing section gives true.
    xbShowPrintDialog =
        ini.SectionExists(section) ? ini.ReadBool(section, QStringLiteral("PRINTDIALOG"), true) : true;
    return xbShowPrintDialog;
}

// ===========================================================================
// The user

TVerifyModuleUserResult TReadUtcIni::VerifyUser(QString& UserName, QString& PerNo) {
    UserName.clear();
    // Each refusal clears both outputs, so a caller never sees a half-set user.
    auto refuse = [&] {
        UserName.clear();
        PerNo.clear();
        return TVerifyModuleUserResult::vmTerminate;
    };
    // The creation has refused the user already (and said so).
    if (FTerminationRequested)
        return refuse();
    // The launching program named the user.
    if (xsUserPerNo != QLatin1String(PlaceholderPerNo)) {
        UserName = xsUserName;
        PerNo = xsUserPerNo;
        return TVerifyModuleUserResult::vmAccepted;
    }
    // Ask.
    QString typed;
    const bool ok = UserPrompts().ShowVerifyModuleUserDialog(typed);
    // The typed name is turned to upper case before the lookup, so the USER_DATA key must match it
    // in that form. The personnel number is the value stored under that name.
    typed = typed.toUpper();
    if (!ok || typed.isEmpty())
        return refuse();
    const TVhMemIniFile users = TVhMemIniFile::FromFile(MctIniPath(FEnvironment.ProgramFolder));
    const QString perNo = users.ReadString(QStringLiteral("USER_DATA"), typed);
    if (perNo.isEmpty()) {
        ShowError(QString::fromLatin1(NoPermissionText));
        return refuse();
    }
    xsUserPerNo = perNo;
    xsUserName = typed;
    UserName = typed;
    PerNo = perNo;
    return TVerifyModuleUserResult::vmAccepted;
}

TVerifyModuleUserResult VerifyModuleUser(QString& UserName, QString& PerNo,
                                         const TReadUtcIniEnvironment& environment) {
    UserName.clear();
    std::unique_ptr<TReadUtcIni> created;
    if (!frmReadUtcIni) {
        created = std::make_unique<TReadUtcIni>(environment);
        frmReadUtcIni = created.get();
    }
    // Declared after `created`, so it is destroyed first: the global pointer is cleared before the
    // object is deleted, and also when VerifyUser throws. It does nothing when an existing
    // instance was used.
    struct TForget {
        bool active;
        ~TForget() {
            if (active)
                frmReadUtcIni = nullptr;
        }
    } forget{created != nullptr};
    return frmReadUtcIni->VerifyUser(UserName, PerNo);
}

// ===========================================================================
// Record permissions

QString TReadUtcIni::ConfirmRadioNumber() {
    // The user is asked only while the number is empty or "XXXXX". A cancelled prompt counts as an
    // empty answer, so the next check asks again; a non-empty answer is kept and not asked for
    // again.
    if (xsUserRdoNum.isEmpty() || xsUserRdoNum == QLatin1String("XXXXX")) {
        QString answer;
        if (!UserPrompts().InputQuery(QStringLiteral("ENTER RADIO NUMBER FOR VERIFICATION"),
                                      QStringLiteral("RADIO NUMBER TO VERIFY: "), answer))
            answer.clear();
        xsUserRdoNum = answer.left(5);
    }
    // An answer is padded the same way as the command line: "7" becomes "    7".
    if (!xsUserRdoNum.isEmpty())
        xsUserRdoNum = xsUserRdoNum.rightJustified(5, QLatin1Char(' '));
    return xsUserRdoNum;
}

bool TReadUtcIni::CanAddRecord() {
    // Without a confirmed radio number, this warns and refuses; it looks at no record.
    if (!ConfirmRadioNumber().isEmpty())
        return true;
    ShowWarning(QStringLiteral(
        "YOU MUST ENTER YOUR RADIO NUMBER TO ADD A RECORD.   \r\nTHIS ADDITON WILL BE ABORTED."));
    return false;
}

// The model of every check:
//   1. the data set must have the personnel-number field;
//   2. the user's own personnel number there: allowed;
//   3. the radio number is confirmed;
//   4. the confirmed radio number in the record's radio field: allowed;
//   5. a record assigned to somebody (AssignedField not empty): refused;
//   6. otherwise (assigned to nobody): allowed.
// An empty personnel number or an unconfirmed (empty) radio number
// identifies nobody, so it never matches an empty field.
bool TReadUtcIni::RunCheck(TVhCustomDataSet& dataSet, const TCheck& check) {
    TVhField* perno = dataSet.FindField(check.PernoField);
    if (!perno) {
        ShowWarning(QStringLiteral("Varnholt fmReadUtcINI DB Error : Field '%1' does not exist in %2.")
                        .arg(check.PernoField, check.DataSetName));
        return false;
    }
    // An empty personnel number never matches, even when the record's field is empty too.
    if (!xsUserPerNo.isEmpty() && xsUserPerNo == perno->AsString())
        return true;

    QString radio = ConfirmRadioNumber();
    if (TVhField* radioField = dataSet.FindField(check.RadioField)) {
        QString recordRadio = radioField->AsString();
        // Trimming lets a padded number such as "   12" match a record holding "12". Without it
        // the padding must match as well.
        if (check.TrimRadio) {
            radio = radio.trimmed();
            recordRadio = recordRadio.trimmed();
        }
        if (!radio.isEmpty() && radio == recordRadio)
            return true;
    }

    const TVhField* assigned = dataSet.FindField(check.AssignedField);
    // A data set without the assigned field counts as assigned to nobody, so the record is
    // allowed.
    if (assigned && !assigned->AsString().isEmpty()) {
        // With an empty text the refusal is silent; the edit checks pass no text.
        if (!check.RefusedText.isEmpty())
            ShowInformation(check.RefusedText);
        return false;
    }
    return true;
}

bool TReadUtcIni::CanAddRecord(TVhCustomDataSet& tblCanAdd, const QString& sPernoFieldName) {
    // The personnel field also serves as the assigned field, so a record with any personnel number
    // is refused unless it is the user's own or the radio numbers match.
    return RunCheck(tblCanAdd, {tblCanAdd.Name(), sPernoFieldName, QStringLiteral("RADIONO"), false,
                                sPernoFieldName, QString::fromLatin1(AddedRefusedText)});
}

bool TReadUtcIni::CanAddRecord(TVhMSTable& tblCanAdd, bool, const QString& sPernoFieldName) {
    // On a table, the radio number is compared with OFFBADGE after trimming, and the record counts
    // as assigned when its PERNO field is filled.
    return RunCheck(tblCanAdd, {tblCanAdd.TableName(), sPernoFieldName, QStringLiteral("OFFBADGE"), true,
                                QStringLiteral("PERNO"), QString::fromLatin1(AddedRefusedText)});
}

bool TReadUtcIni::CanViewRecord(TVhCustomDataSet& tblCanView, const QString& sPernoFieldName,
                                const QString& sRadioNoFieldName) {
    return RunCheck(tblCanView, {tblCanView.Name(), sPernoFieldName, sRadioNoFieldName, false,
                                 sPernoFieldName, QString::fromLatin1(ViewedRefusedText)});
}

bool TReadUtcIni::CanViewRecord(TVhMSTable& tblCanView, bool, const QString& sPernoFieldName) {
    // OFFBADGE is used when the table has it, otherwise RADIONO.
    const QString radioField = tblCanView.FindField(QStringLiteral("OFFBADGE")) ? QStringLiteral("OFFBADGE")
                                                                                : QStringLiteral("RADIONO");
    return RunCheck(tblCanView, {tblCanView.TableName(), sPernoFieldName, radioField, true, sPernoFieldName,
                                 QString::fromLatin1(ViewedRefusedText)});
}

bool TReadUtcIni::CanEditRecord(TVhCustomDataSet& tblCanEdit, const QString& sPernoFieldName) {
    // Here PERNO, not the given personnel field, decides whether the record is assigned.
    return RunCheck(tblCanEdit, {tblCanEdit.Name(), sPernoFieldName, QStringLiteral("RADIONO"), false,
                                 QStringLiteral("PERNO"), QString()});
}

bool TReadUtcIni::CanEditRecord(TVhMSTable& tblCanEdit, bool, const QString& sPernoFieldName) {
    return RunCheck(tblCanEdit, {tblCanEdit.TableName(), sPernoFieldName, QStringLiteral("OFFBADGE"), true,
                                 sPernoFieldName, QString()});
}

bool TReadUtcIni::CanEditRecord(TVhMSQuery& tblCanEdit, bool, const QString& sPernoFieldName) {
    return RunCheck(tblCanEdit, {tblCanEdit.Name(), sPernoFieldName, QStringLiteral("OFFBADGE"), true,
                                 sPernoFieldName, QString()});
}
