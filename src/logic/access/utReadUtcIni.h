#pragma once
// Workstation options and record permissions of the suite's mobile modules:
// the logic of the small "Login" form TfrmReadUtcIni.
//
// TReadUtcIni does three things:
//   1. When it is made it reads the running module's options from the file
//      ZeltoUTC.INI beside the program (section = the application title, here
//      "Field Interview") and takes the radio number and the personnel number
//      that the launching program passed on the command line.
//   2. VerifyModuleUser establishes, at start-up in mobile mode, who runs the
//      module: from the command line, or by asking for a user name and
//      looking it up in section USER_DATA of ZeltoMCT.INI beside the program.
//   3. The record-permission checks: a record assigned to an officer may be
//      added, viewed or edited only by that officer, identified by personnel
//      number or by a radio number the user confirms once.
//
// Options (ZeltoUTC.INI; a Boolean is an integer, 0 false, any other true; a
// missing key or a value that is not an integer gives the default):
//   RDOCHK 1, PNTIMP 0, EXPACH 1, FRCEXP 0, EXPDEL 0, EDTEXP 1, EXPNUM 0,
//   EXPREC 0, PRINTDIALOG 1, CMDLIN 1.
// Without a section for the application every option takes its default.
//
// Command line (when CMDLIN is on): argument 1 is the unit's radio (call)
// number, cut to 5 characters and padded on the left with blanks to 5;
// argument 2 the personnel number, cut to 15.  No argument at all with
// RDOCHK on: the user is told "YOU DO NOT HAVE PERMISSION TO RUN THIS
// MODULE.  THE \r\nAPPLICATION WILL TERMINATE." and the program must end
// (TerminationRequested()).
//
// Ending the program.  The logic never keeps a window usable after a refusal:
// VerifyModuleUser answers vmTerminate, and the caller ends the program at
// once (no later step runs, nothing is granted).
//
// The user-name question is the modal dialog TfrmReadUtcIni (caption
// "Login", "Username:", "&OK"), shown through
// IUserPrompts::ShowVerifyModuleUserDialog: true with the typed user name (the
// edit turns input to upper case) from the OK button when the user name is
// not empty; false otherwise (Esc, the close box, or OK with an empty name).
// The radio-number question is an input box titled "ENTER RADIO NUMBER FOR
// VERIFICATION" with the prompt "RADIO NUMBER TO VERIFY: ".
//
// File names compare without regard to case ("ZeltoUTC.INI" finds
// zeltoutc.ini).

#include <QString>
#include <QStringList>

class TVhCustomDataSet;
class TVhMSQuery;
class TVhMSTable;

// Where the options and the command line come from.
struct TReadUtcIniEnvironment {
    QString ProgramFolder;    // folder of the program's own executable
    QString ApplicationTitle; // section of ZeltoUTC.INI ("Field Interview")
    QStringList Arguments;    // the command-line arguments after the program name
    // The running program: its folder, QCoreApplication::applicationName()
    // and its arguments.
    static TReadUtcIniEnvironment Current();
};

// The outcome of VerifyModuleUser.
enum class TVerifyModuleUserResult {
    vmAccepted,  // UserName and PerNo are filled (both may be empty, see below)
    vmTerminate, // the user may not run the module: end the program now
};

class TReadUtcIni {
public:
    // Runs the creation steps: reads the options and the command line.
    explicit TReadUtcIni(const TReadUtcIniEnvironment& environment = TReadUtcIniEnvironment::Current());

    // The creation refused the user (no command line with RDOCHK on); the
    // message was shown.
    bool TerminationRequested() const { return FTerminationRequested; }

    // --- options ----------------------------------------------------------------
    bool GetGlobalRadioChk() const { return xbRadioChk; }
    bool GetGlobalImpactPrint() const { return xbImpactPrint; }
    bool GetGlobalExpArchieve() const { return xbExpArchieve; }
    bool GetGlobalxbForceExport() const { return xbForceExport; }
    bool GetGlobalExpDelete() const { return xbExpDelete; }
    bool GetGlobalxbEdtAfterExp() const { return xbEdtAfterExp; }
    int GetGlobalExpForce() const { return xiExpForce; }
    int GetGlobalExportRecs() const { return xiExportRecs; }
    // Reads PRINTDIALOG of the file again (default, and without the section: true).
    bool GetShowPrintDialog();
    bool GetGlobalUseCmdLine() const { return xbUseCmdLine; }
    QString GetGlobalUserName() const { return xsUserName; }
    QString GetGlobalUserRdoNum() const { return xsUserRdoNum; }
    void SetGlobalUserRdoNum(const QString& sRdoNum) { xsUserRdoNum = sRdoNum; }
    QString GetGlobalUserPerNo() const { return xsUserPerNo; }

    // --- the user-name question -----------------------------------------------------

    // Steps 2 to 6 of VerifyModuleUser on this object: the command line's
    // user, or the dialog and the ZeltoMCT.INI look-up.
    TVerifyModuleUserResult VerifyUser(QString& UserName, QString& PerNo);

    // --- record permissions ---------------------------------------------------------

    // Asks for the radio number when none is known (empty or "XXXXX") and
    // keeps a non-empty answer, padded on the left to 5 characters.  Returns
    // the confirmed radio number (empty when still unknown).
    QString ConfirmRadioNumber();

    // Runs the radio-number question only: true when a radio number is known
    // afterwards; otherwise warns "YOU MUST ENTER YOUR RADIO NUMBER TO ADD A
    // RECORD.   \r\nTHIS ADDITON WILL BE ABORTED." and gives false.
    bool CanAddRecord();
    // The record's sPernoFieldName is the user's personnel number, or the
    // confirmed radio number is its RADIONO, or it is assigned to nobody.
    // Refused: "THIS RECORD MAY ONLY BE ADDED BY THE OFFICER ASSIGNED \r\nTO
    // THE RECORD NUMBERS." (information).
    bool CanAddRecord(TVhCustomDataSet& tblCanAdd, const QString& sPernoFieldName);
    // As above with the radio number compared with OFFBADGE (both trimmed)
    // and the assignment read from PERNO.  bIsUtcOrDui is not consulted.
    bool CanAddRecord(TVhMSTable& tblCanAdd, bool bIsUtcOrDui, const QString& sPernoFieldName);
    // The radio number compared with sRadioNoFieldName.  Refused: "THIS
    // RECORD MAY ONLY BE VIEWED BY THE OFFICER ASSIGNED \r\nTO THE RECORD."
    bool CanViewRecord(TVhCustomDataSet& tblCanView, const QString& sPernoFieldName,
                       const QString& sRadioNoFieldName);
    // The radio number compared with OFFBADGE when the table has it, else
    // with RADIONO (both trimmed).
    bool CanViewRecord(TVhMSTable& tblCanView, bool bIsUtcOrDui, const QString& sPernoFieldName);
    // The radio number compared with RADIONO; a record assigned (PERNO) to
    // another officer is refused without a message.
    bool CanEditRecord(TVhCustomDataSet& tblCanEdit, const QString& sPernoFieldName);
    // The radio number compared with OFFBADGE (both trimmed); refused
    // silently when sPernoFieldName is not empty.
    bool CanEditRecord(TVhMSTable& tblCanEdit, bool bIsUtcOrDui, const QString& sPernoFieldName);
    bool CanEditRecord(TVhMSQuery& tblCanEdit, bool bIsUtcOrDui, const QString& sPernoFieldName);

    // A field name written as a text literal for a table would pick the
    // overload with the Boolean argument; pass QString values.
    template <typename S> bool CanViewRecord(TVhMSTable&, const char*, const S&) = delete;

    // Every check names a missing field in the warning "Varnholt fmReadUtcINI
    // DB Error : Field '<name>' does not exist in <data set>." and gives false
    // (the component's name; the table variants name the table).

    // The options file and the users file of a program folder (found without
    // regard to the case of the name; the exact name when neither exists).
    static QString UtcIniPath(const QString& programFolder);
    static QString MctIniPath(const QString& programFolder);

private:
    struct TCheck {
        QString DataSetName; // for the missing-field message
        QString PernoField;  // step 1 and 2
        QString RadioField;  // step 4
        bool TrimRadio = false;
        QString AssignedField; // step 5
        QString RefusedText;   // empty: refused silently
    };
    bool RunCheck(TVhCustomDataSet& dataSet, const TCheck& check);
    void ReadOptions();

    TReadUtcIniEnvironment FEnvironment;
    bool FTerminationRequested = false;

    bool xbRadioChk = true;
    bool xbImpactPrint = false;
    bool xbExpArchieve = true;
    bool xbForceExport = false;
    bool xbExpDelete = false;
    bool xbEdtAfterExp = true;
    int xiExpForce = 0;
    int xiExportRecs = 0;
    bool xbShowPrintDialog = true;
    bool xbUseCmdLine = true;
    QString xsUserName;
    QString xsUserRdoNum;
    QString xsUserPerNo;
};

// The program-wide instance: empty except while VerifyModuleUser runs (or
// while another module keeps one of its own there).  Not owned.
extern TReadUtcIni* frmReadUtcIni;

// Establishes who runs the module (mobile start-up).  Uses frmReadUtcIni,
// making a fresh one (from `environment`) when it is empty and freeing it
// again at the end, so a later call starts afresh.
//   - the command line's personnel number is not the placeholder
//     "XXXXXXXXXXXXXXX": UserName and PerNo are the command line's
//     (empty when the command line is switched off or absent);
//   - otherwise the dialog "VerifyModuleUser" asks for the user name; its
//     [USER_DATA] entry of ZeltoMCT.INI is the personnel number.
// vmTerminate when the creation refused the user, the dialog was cancelled
// or left empty (no message), or the user has no entry (after the message
// "YOU DO NOT HAVE PERMISSION TO RUN THIS MODULE.  THE \r\nAPPLICATION WILL
// TERMINATE.").  The caller then ends the program at once.
[[nodiscard]] TVerifyModuleUserResult
VerifyModuleUser(QString& UserName, QString& PerNo,
                 const TReadUtcIniEnvironment& environment = TReadUtcIniEnvironment::Current());

// The placeholder personnel number the launching program passes when the
// module must ask who the user is.
inline constexpr const char* PlaceholderPerNo = "XXXXXXXXXXXXXXX";
inline constexpr const char* NoPermissionText =
    "YOU DO NOT HAVE PERMISSION TO RUN THIS MODULE.  THE \r\nAPPLICATION WILL TERMINATE.";
