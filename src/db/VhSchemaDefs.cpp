// The tables of the program's schema, one definition per table, grouped by
// suite database.  To add a table: add its definition to the list below.  To
// change a table that databases already hold: raise CurrentVersion, change
// the definition and add a migration step that brings a database of the
// previous version up to the new one (see VhSchemaMigrations at the end).
//
// Sizes are characters.  UNIQUEKEY (22) and its unique index are added by the
// schema to every table that does not list them; tables list UNIQUEKEY where
// its position among the columns matters.

#include "db/VhSchema.h"

namespace {

constexpr int CurrentVersion = 1;

TVhColumnDef Str(const char* name, int size, const char* label = nullptr) {
    TVhColumnDef c;
    c.name = QString::fromLatin1(name);
    c.type = TVhColumnType::String;
    c.size = size;
    if (label)
        c.displayLabel = QString::fromUtf8(label);
    return c;
}

TVhColumnDef Col(const char* name, TVhColumnType type, const char* label = nullptr,
                 const char* defaultValue = nullptr) {
    TVhColumnDef c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    if (label)
        c.displayLabel = QString::fromUtf8(label);
    if (defaultValue)
        c.defaultValue = QString::fromLatin1(defaultValue);
    return c;
}

TVhColumnDef Memo(const char* name) {
    return Col(name, TVhColumnType::Memo);
}
TVhColumnDef Int(const char* name, const char* label = nullptr) {
    return Col(name, TVhColumnType::Integer, label);
}
TVhColumnDef Small(const char* name, const char* label = nullptr) {
    return Col(name, TVhColumnType::SmallInt, label);
}
TVhColumnDef Date(const char* name, const char* label = nullptr) {
    return Col(name, TVhColumnType::DateTime, label);
}
TVhColumnDef Bool(const char* name, const char* label = nullptr) {
    return Col(name, TVhColumnType::Boolean, label);
}

// A boolean that is false unless set.
TVhColumnDef BoolFalse(const char* name, const char* label = nullptr) {
    TVhColumnDef c = Bool(name, label);
    c.defaultValue = QStringLiteral("0");
    return c;
}

TVhColumnDef NotNull(TVhColumnDef c) {
    c.notNull = true;
    return c;
}

TVhColumnDef UniqueKey(const char* label = nullptr) {
    return Str("UNIQUEKEY", 22, label);
}

TVhIndexDef Ix(const char* name, QStringList columns) {
    return {QString::fromLatin1(name), std::move(columns), false};
}
TVhIndexDef Ux(const char* name, QStringList columns) {
    return {QString::fromLatin1(name), std::move(columns), true};
}
// An index for prefix searches (LIKE "abc%") of its entries.
TVhIndexDef Px(const char* name, QStringList columns) {
    return {QString::fromLatin1(name), std::move(columns), false, true};
}

// The saved searches of the users (one row per search, told apart by program
// and personnel number).  The office workstation keeps them in EMPMAST beside
// the users, the mobile workstation in its own database.
TVhTableDef SavedSearchesTable(const char* database) {
    return {QString::fromLatin1(database),
            QStringLiteral("SavedSearches"),
            {
                UniqueKey(),
                Str("ProgramName", 60),
                Str("PerNo", 15),
                Str("SearchName", 60),
                Memo("SearchState"),
                Memo("SearchSummary"),
            },
            {
                Ix("IX_SavedSearches_Owner", {"ProgramName", "PerNo", "SearchName"}),
            }};
}

} // namespace

QStringList VhSchemaDatabases() {
    return {QStringLiteral("FI"),      QStringLiteral("CFG"),    QStringLiteral("EMPMAST"),
            QStringLiteral("MNI"),     QStringLiteral("MOBILE"), QStringLiteral("CAD"),
            QStringLiteral("OFFENSE"), QStringLiteral("ARREST"), QStringLiteral("MBI"),
            QStringLiteral("MCT_WEB")};
}

int VhSchemaCurrentVersion() {
    return CurrentVersion;
}

QList<TVhTableDef> VhSchemaTableDefinitions() {
    return {
        // --- CFG ----------------------------------------------------------------
        // The connection registry: one row per program name.
        {QStringLiteral("CFG"),
         QStringLiteral("ConnectLib"),
         {
             NotNull(Str("ProgramID", 30)),
             Str("ConnString", 1000),
             Str("HelpFile", 255),
             Str("LogFile", 255),
             BoolFalse("UseInitial"),
             UniqueKey(),
         },
         {
             Ux("UX_ConnectLib_ProgramID", {"ProgramID"}),
         }},

        // The agencies of the installation; the row with PRIMARY = 1 is the
        // installation's own.  ORG_ABBREV (one to four letters) is the prefix
        // of the agency's report numbers.
        {QStringLiteral("CFG"),
         QStringLiteral("CFGAGNCY"),
         {
             Str("ORG", 50),        Str("ORG_ABBREV", 4), Str("ORG_COUNTY", 30), Str("ORG_STATE", 20),
             Str("ORG_STATEA", 2),  Str("ORG_HEAD", 40),  Str("ORG_TITLE", 30),  Str("ORG_ADD", 40),
             Str("ORG_CITY", 30),   Str("ORG_ZIP", 10),   Str("ORG_MADD", 40),   Str("ORG_MCITY", 30),
             Str("ORG_MSTATE", 2),  Str("ORG_MZIP", 10),  Str("ORG_PHONE", 14),  Str("ORI", 9),
             UniqueKey(),           Int("Pop_Served"),    BoolFalse("PRIMARY"),  Str("ServerKey", 22),
             BoolFalse("UseNIBRS"),
         },
         {
             Ux("UX_CFGAGNCY_ORG_ABBREV", {"ORG_ABBREV"}),
         }},

        // Suite-wide settings: one row per (VariableGroup, VariableId), like
        // the sections and keys of a settings file.  Group "JuvenileAges"
        // holds the juvenile age limits (ids "General", "S", "V", ...).
        {QStringLiteral("CFG"),
         QStringLiteral("SHAREDINI"),
         {
             NotNull(Str("VariableGroup", 50)),
             NotNull(Str("VariableId", 50)),
             Str("VariableValue", 255),
             UniqueKey("UniqueKey"),
         },
         {
             Ux("UX_SHAREDINI_GROUP_ID", {"VariableGroup", "VariableId"}),
         }},

        // The last sequence number issued per agency, number type and year;
        // vhsp_GetNextNumber raises LASTNUMBER by one per number.
        {QStringLiteral("CFG"),
         QStringLiteral("CfgNextNumber"),
         {
             NotNull(Str("AGENCY", 4)),
             NotNull(Str("TYPE", 3)),
             NotNull(Int("NUMBERYEAR")),
             NotNull(Int("LASTNUMBER")),
             UniqueKey(),
         },
         {
             Ux("UX_CfgNextNumber_AGENCY_TYPE_YEAR", {"AGENCY", "TYPE", "NUMBERYEAR"}),
         }},

        // Code tables behind the person pick lists.  Each local code may be
        // linked (FBI_KEYLINK) to a row of the matching national (FBI) code
        // table.
        {QStringLiteral("CFG"),
         QStringLiteral("CFGRACE"),
         {Str("RACE", 2), Str("DESCRIPT", 30), Int("FBI_KEYLINK"), UniqueKey()},
         {Ux("UX_CFGRACE_RACE", {"RACE"})}},
        {QStringLiteral("CFG"),
         QStringLiteral("CFGRACE_FBI"),
         {Int("RACE_ID"), Str("FBI_RACECODE", 1), Str("FBI_DESCRIPT", 150), UniqueKey()},
         {Ux("UX_CFGRACE_FBI_RACE_ID", {"RACE_ID"})}},
        {QStringLiteral("CFG"),
         QStringLiteral("CFGGEND"),
         {Str("GENDER", 1), Str("DESCRIPT", 30), Int("CHOICEID"), Int("FBI_KEYLINK"), UniqueKey()},
         {Ux("UX_CFGGEND_GENDER", {"GENDER"})}},
        {QStringLiteral("CFG"),
         QStringLiteral("CFGGEND_FBI"),
         {Int("FBI_KEYLINK"), Str("GENDERCODE", 1), Str("GENDERDESCIP", 10), UniqueKey()},
         {Ux("UX_CFGGEND_FBI_FBI_KEYLINK", {"FBI_KEYLINK"})}},
        {QStringLiteral("CFG"),
         QStringLiteral("CFGHAIR"),
         {Str("CODE", 3), Str("DESCRIPT", 35), Int("FBI_KEYLINK", "FBI HAIR ID"), UniqueKey()},
         {Ux("UX_CFGHAIR_CODE", {"CODE"})}},
        {QStringLiteral("CFG"),
         QStringLiteral("CFGHAIR_FBI"),
         {Int("HAIR_ID"), Str("FBI_HAIRCODE", 3), Str("FBI_DESCRIPT", 30), UniqueKey()},
         {Ux("UX_CFGHAIR_FBI_HAIR_ID", {"HAIR_ID"})}},
        {QStringLiteral("CFG"),
         QStringLiteral("CFGEYES"),
         {Str("CODE", 3), Str("DESCRIPT", 35, "DESCRIPTION"), Int("FBI_KEYLINK", "FBI EYES ID"), UniqueKey()},
         {Ux("UX_CFGEYES_CODE", {"CODE"})}},
        {QStringLiteral("CFG"),
         QStringLiteral("CFGEYES_FBI"),
         {Int("EYES_ID"), Str("FBI_EYESCODE", 3), Str("FBI_DESCRIPT", 30), UniqueKey()},
         {Ux("UX_CFGEYES_FBI_EYES_ID", {"EYES_ID"})}},

        // The states: two-letter code and name.
        {QStringLiteral("CFG"),
         QStringLiteral("CFGSTATE"),
         {Str("Code", 2), Str("Descript", 30), UniqueKey()},
         {Ux("UX_CFGSTATE_Code", {"Code"})}},

        // Choice lists shared by the suite's drop-downs, one group per list
        // (39: ethnicity, 53: FI person status); Include switches a choice
        // off without deleting it.
        {QStringLiteral("CFG"),
         QStringLiteral("CfgChoices"),
         {
             NotNull(Int("ChoiceID")),
             NotNull(Int("GroupID")),
             Int("Priority"),
             Str("ShortDescr", 20),
             Str("LongDescr", 75),
             BoolFalse("Include"),
             Str("Comment", 100),
             UniqueKey(),
         },
         {
             Ux("UX_CfgChoices_ChoiceID", {"ChoiceID"}),
             Ix("IX_CfgChoices_GroupID", {"GroupID", "Priority"}),
         }},

        // The counties of each state.
        {QStringLiteral("CFG"),
         QStringLiteral("CfgStateCounty"),
         {Str("County", 50), Str("State", 2), UniqueKey()},
         {Ux("UX_CfgStateCounty_State_County", {"State", "County"})}},

        // Agency logos (JPEG); AGENCY is the UNIQUEKEY of the CFGAGNCY row.
        {QStringLiteral("CFG"),
         QStringLiteral("CFGLOGO"),
         {Str("AGENCY", 22), Col("AgencyLogo", TVhColumnType::Blob), UniqueKey("UniqueKey")},
         {Ix("IX_CFGLOGO_AGENCY", {"AGENCY"})}},

        // Divisions of the agencies; EMPMAST.DIVISION holds the UNIQUEKEY.
        {QStringLiteral("CFG"), QStringLiteral("CFGDivisions"), {Str("DIVISION", 50), UniqueKey()}, {}},

        // Court types offered by the suite's court entries.
        {QStringLiteral("CFG"),
         QStringLiteral("CfgCourtTypes"),
         {UniqueKey("UniqueKey"), Str("CourtDesc", 50), Str("CourtCode", 10), BoolFalse("Include")},
         {}},

        // The report catalogue: the report files of the suite, and the
        // program groups (and report types) each is offered in.
        // SingleRecordRpt: the report prints one record, which it receives
        // through the parameter ReportNumParamName.
        {QStringLiteral("CFG"),
         QStringLiteral("CfgReports"),
         {UniqueKey("UniqueKey"), Str("Title", 60), Str("FileName", 255), BoolFalse("SingleRecordRpt"),
          Str("ReportNumParamName", 60)},
         {}},
        {QStringLiteral("CFG"),
         QStringLiteral("CfgReportApplicability"),
         {Str("ProgramGroup", 30), Str("ReportType", 30), Str("FK_Report", 22), BoolFalse("DefaultReport")},
         {Ix("IX_CfgReportApplicability_Group", {"ProgramGroup", "ReportType"})}},

        // --- EMPMAST ------------------------------------------------------------
        // The users who can sign in.  EncryptedPassword holds an Argon2id hash
        // string.  The lock-out after repeated refused sign-ins: LockedUntil;
        // FailedLogins, the refusals counted (from LoginHistory) since
        // FailedLoginsFrom, the last accepted sign-in, release or lock-out.
        {QStringLiteral("EMPMAST"),
         QStringLiteral("Users"),
         {
             NotNull(Str("UserName", 15)),
             Str("PerNo", 15),
             Str("FullName", 72),
             Str("Agency", 4),
             Str("WindowsUserName", 30),
             BoolFalse("UseWindowsAuthentication"),
             Str("EncryptedPassword", 255),
             Date("PwdLastChanged"),
             BoolFalse("PwdChangeNow"),
             NotNull(Col("FailedLogins", TVhColumnType::Integer, nullptr, "0")),
             Date("FailedLoginsFrom"),
             Date("LockedUntil"),
             UniqueKey(),
         },
         {
             Ux("UX_Users_UserName", {"UserName"}),
             // User names compare without regard to case.
             Ux("UX_Users_UserName_Upper", {"UPPER(UserName)"}),
             Ix("IX_Users_PerNo", {"PerNo"}),
             Ix("IX_Users_WindowsUserName", {"WindowsUserName"}),
         }},

        // The employee master: one row per employee, key PERNO.  DIVISION is
        // the UNIQUEKEY of a CFGDivisions row.
        {QStringLiteral("EMPMAST"),
         QStringLiteral("EMPMAST"),
         {
             Str("NAME", 72),
             Str("PERNO", 15),
             Str("CALLNO", 5),
             BoolFalse("HIDE"),
             Str("SSN", 11),
             Str("LNAME", 20),
             Str("FNAME", 20),
             Str("MNAME", 20),
             Str("TITLE", 8),
             Str("EMPID", 15),
             Str("BADGE_NUMBER", 20),
             Str("CALLNONEW", 5),
             Str("CALLNOOLD", 5),
             Str("CALLNOARC", 5),
             Str("CALLNOB", 5),
             Str("CLASS", 55),
             Str("RANK", 20),
             Str("UNIT_POS", 20),
             Str("UNIT", 40),
             Str("AGENCY", 4),
             Str("PrimaryAgency", 4),
             Str("UNIT01", 40),
             Str("UNIT01_POS", 20),
             Str("UNIT02", 40),
             Str("UNIT02_POS", 20),
             Str("UNIT03", 40),
             Str("UNIT03_POS", 20),
             Str("UNIT04", 40),
             Str("UNIT04_POS", 20),
             Str("UNIT05", 40),
             Str("UNIT05_POS", 20),
             Str("UNIT06", 40),
             Str("UNIT06_POS", 20),
             Str("UNIT07", 40),
             Str("UNIT07_POS", 20),
             Str("UNIT08", 40),
             Str("UNIT08_POS", 20),
             Str("UNIT09", 40),
             Str("UNIT09_POS", 20),
             Str("UNIT10", 40),
             Str("UNIT10_POS", 20),
             Str("DISPZONE", 4),
             Str("OFFICE_NO", 13),
             Str("OFFICE_EXT", 10),
             Str("PAGER", 20),
             Str("PAGE_TYPE", 1),
             Str("CELLULAR", 13),
             Str("VOICE", 13),
             Str("VOICE_EXT", 10),
             Str("EMAIL", 40),
             Str("OTHER", 20),
             Str("PAGE_GTW", 40),
             Date("APPOINTD"),
             Date("HIRED"),
             BoolFalse("T4_TIMER_DISABLED"),
             UniqueKey(),
             BoolFalse("ISAPPARATUS"),
             Str("DIVISION", 22),
         },
         {
             Ux("UX_EMPMAST_PERNO", {"PERNO"}),
             Ix("IX_EMPMAST_CALLNO", {"CALLNO"}),
             Ix("IX_EMPMAST_NAME", {"LNAME", "FNAME", "MNAME"}),
         }},

        // One row per sign-in (accepted or refused) and per recorded login;
        // LogoutTime is set when the session of LoginSessionKey ends.
        {QStringLiteral("EMPMAST"),
         QStringLiteral("LoginHistory"),
         {
             Str("UserName", 15),
             NotNull(Date("LoginTime")),
             Date("LogoutTime"),
             BoolFalse("Success"),
             BoolFalse("PrimaryLogin"),
             Str("ModuleName", 128),
             Str("ModuleVersion", 128),
             Str("LoginSessionKey", 22),
             Str("ComputerName", 64),
             UniqueKey(),
         },
         {
             Ix("IX_LoginHistory_UserName_LoginTime", {"UserName", "LoginTime"}),
             Ix("IX_LoginHistory_LoginSessionKey", {"LoginSessionKey"}),
         }},

        // Access levels: one row per person (PERNO) and place (SUITE, MODULE,
        // SECTION); LEVEL is the code ("FA" full, "LA" limited, "XX" none).
        // Names and codes are stored trimmed and in upper case.
        {QStringLiteral("EMPMAST"),
         QStringLiteral("AccessV4"),
         {
             NotNull(Str("PERNO", 15)),
             NotNull(Str("SUITE", 20)),
             NotNull(Str("MODULE", 30)),
             NotNull(Str("SECTION", 30)),
             Str("LEVEL", 10),
             UniqueKey(),
         },
         {
             Ux("UX_AccessV4_PLACE", {"PERNO", "SUITE", "MODULE", "SECTION"}),
             Ix("IX_AccessV4_SUITE_MODULE_SECTION", {"SUITE", "MODULE", "SECTION"}),
         }},

        // The place of each legacy access column name ("FI" and its kin).
        {QStringLiteral("EMPMAST"),
         QStringLiteral("Access_Map"),
         {
             NotNull(Str("Access_Column", 30)),
             NotNull(Str("SUITE", 20)),
             NotNull(Str("MODULE", 30)),
             NotNull(Str("SECTION", 30)),
             UniqueKey(),
         },
         {
             Ux("UX_Access_Map_Access_Column", {"Access_Column"}),
         }},

        // The catalogue of the levels that exist per place, with the texts
        // the user administration shows.
        {QStringLiteral("EMPMAST"),
         QStringLiteral("UAMODULES"),
         {
             NotNull(Str("SUITE", 20)),
             NotNull(Str("MODULE", 30)),
             NotNull(Str("SECTION", 30)),
             NotNull(Str("LEVEL", 10)),
             Str("MODULEDESC", 60),
             Str("SECTIONDESC", 60),
             Str("LEVELDESC", 60),
             BoolFalse("AVAILABLE"),
             UniqueKey(),
         },
         {
             Ux("UX_UAMODULES_PLACE_LEVEL", {"SUITE", "MODULE", "SECTION", "LEVEL"}),
         }},

        SavedSearchesTable("EMPMAST"),

        // --- FI -----------------------------------------------------------------
        // One row per field-interview report.
        {QStringLiteral("FI"),
         QStringLiteral("FI"),
         {
             Str("FINO", 15),     Date("DATE"),          Str("TIME", 5),           Str("REASON", 4),
             Bool("INTER"),       Bool("INTEL"),         Bool("SWARRANT"),         Bool("CRIMESTOP"),
             Str("CADNO", 15),    Str("OFFNO", 5),       Str("OFFNAME", 40),       Str("OFFUNIT", 40),
             Str("OFFPERNO", 15), Str("HOUSENU", 6),     Str("QUAD", 2),           Str("STREET", 30),
             Str("HOUSESU", 5),   Str("CITY", 18),       Str("STATE", 2),          Str("ZIP", 5),
             Str("COUNTY", 50),   Str("ZONE", 4),        Str("DISTGRID", 4),       Str("GEOSUB2", 4),
             Str("GEOSUB3", 4),   Str("REPTAKER", 10),   Date("REPTAKERD"),        Str("REPTAKERT", 5),
             Date("REPTAKERDE"),  Str("REPTAKERTE", 5),  BoolFalse("TRANSMITTED"), Date("XMITTED_ON"),
             UniqueKey(),         Str("MOBILEFINO", 15), Bool("MNINOLINK"),
         },
         {
             Ux("UX_FI_FINO", {"FINO"}),
             Ix("IX_FI_DATE", {"DATE"}),
             Ix("IX_FI_REASON", {"REASON"}),
             Ix("IX_FI_OFFPERNO", {"OFFPERNO"}),
             Ix("IX_FI_STREET", {"STREET"}),
             Ix("IX_FI_HOUSENU", {"HOUSENU"}),
             // Searches compare the house number without its leading blanks
             // (the record window right-justifies it).
             Ix("IX_FI_HOUSENU_LTRIM", {"LTRIM(HOUSENU)"}),
             // The search bar's prefix searches: number, street and the house
             // number without its blanks (exactly the expression searched).
             Px("IX_FI_FINO_PREFIX", {"FINO"}),
             Px("IX_FI_STREET_PREFIX", {"STREET"}),
             Px("IX_FI_HOUSENU_TRIM", {"LTRIM(RTRIM(HOUSENU))"}),
             Ix("IX_FI_CADNO", {"CADNO"}),
         }},

        // One row per person on a report.
        {QStringLiteral("FI"),
         QStringLiteral("FI_PER"),
         {
             Str("FINO", 15, "FI Number"),
             Str("KELDID", 15, "Mni No"),
             Str("LNAME", 20, "Last Name"),
             Str("FNAME", 15, "First Name"),
             Str("MNAME", 15, "Middle Name"),
             Str("TITLE", 5, "Title"),
             Date("DOB"),
             Str("APPROX_AGE", 5, "Approx Age"),
             Str("RACE", 1, "Race"),
             Str("SEX", 1, "Sex"),
             BoolFalse("HISPANIC", "Hispanic"),
             Int("Ethnicity"),
             Str("HEIGHT", 5, "Height"),
             Small("WEIGHT", "Weight"),
             Str("HAIR", 3, "Hair"),
             Str("EYES", 3, "Eyes"),
             Str("SSN", 11),
             Str("IDNO", 15, "ID Number"),
             Str("IDSTATE", 2, "ID State"),
             Str("IDTYPE", 5, "ID Type"),
             Str("BIRTHPLACE", 30, "Birth Place"),
             Str("NATION", 15, "Nation"),
             Int("STATUS"),
             Str("KELDIDBAK", 15),
             Str("BEGIN", 10, "Begin"),
             Str("END", 10, "End"),
             UniqueKey("UniqueKey"),
         },
         {
             Ix("IX_FI_PER_FINO", {"FINO"}),
             Ix("IX_FI_PER_KELDID", {"KELDID"}),
         }},

        // The comments of a report.
        {QStringLiteral("FI"),
         QStringLiteral("FI_COM"),
         {
             Str("FINO", 15),
             Memo("COMMENTS"),
             UniqueKey(),
         },
         {
             Ix("IX_FI_COM_FINO", {"FINO"}),
         }},

        // The FI module's transaction log (one row per logged event).
        {QStringLiteral("FI"),
         QStringLiteral("FI_LOG"),
         {
             Str("KEY1", 30),
             Str("KEY2", 30),
             Str("KEY3", 30),
             Date("EVENT_DATE"),
             Date("EVENT_TIME"),
             Date("EVENT_STAMP"),
             Small("EVENT"),
             Str("EVENT_TABLE", 30),
             Str("USER_ID", 30),
             Str("USER_KEY", 15),
             Memo("NOTE1"),
             Memo("NOTE2"),
             Memo("NOTE3"),
             UniqueKey(),
         },
         {
             Ix("IX_FI_LOG_KEY1", {"KEY1"}),
         }},

        // --- MNI ----------------------------------------------------------------
        // The master name index: one row per person, key KELDID.  Only the
        // identity and demographic columns that other records copy from a
        // person (FI persons among them) and the wanted and privacy flags;
        // the index's other columns and its detail tables (aliases,
        // addresses, occupations, log) are not part of this schema yet.
        {QStringLiteral("MNI"),
         QStringLiteral("MNI"),
         {
             NotNull(Str("KELDID", 15)),
             Str("MNINO", 15),
             Str("LNAME", 20),
             Str("FNAME", 15),
             Str("MNAME", 15),
             Str("TITLE", 5),
             Date("DOB"),
             Str("APPROX_AGE", 5),
             Str("RACE", 1),
             Str("SEX", 1),
             BoolFalse("HISPANIC"),
             Int("ETHNICITY"),
             Str("HEIGHT", 5),
             Small("WEIGHT"),
             Str("HAIR", 3),
             Str("EYES", 3),
             Str("SSN", 11),
             Str("IDNO", 25),
             Str("IDSTATE", 2),
             Str("IDTYPE", 5),
             Str("B_CITY", 15),
             Str("B_COUNTY", 15),
             Str("B_STATE", 15),
             Str("B_NATION", 15),
             Str("CITIZEN_OF", 15),
             BoolFalse("I_LEO"),
             BoolFalse("I_STATEATT"),
             BoolFalse("ARREST"),
             BoolFalse("WARACT"),
             BoolFalse("WAROTH"),
             Date("CREATED"),
             Str("CREATET", 5),
             Str("CREATEDBY", 10),
             UniqueKey(),
         },
         {
             Ux("UX_MNI_KELDID", {"KELDID"}),
             Ix("IX_MNI_NAME", {"LNAME", "FNAME", "MNAME"}),
             Ix("IX_MNI_SSN", {"SSN"}),
             Ix("IX_MNI_DOB", {"DOB"}),
         }},

        // --- MOBILE -------------------------------------------------------------
        // The settings of a mobile workstation (one row).
        {QStringLiteral("MOBILE"),
         QStringLiteral("CFGMobile"),
         {
             Str("USERNAME", 10, "USERNAME"),
             Str("AGENCYNAME", 40, "AGENCY NAME"),
             Str("AGENCYABBREV", 4, "AGENCY ABBREVIATION"),
             Str("AREA", 10, "GEO AREA"),
             Str("SUB1", 10, "GEO SUB1"),
             Str("SUB2", 10, "GEO SUB2"),
             Str("SUB3", 10, "GEO SUB3"),
             Str("CALLNO", 5, "CALL NUM"),
             UniqueKey(),
         },
         {}},

        SavedSearchesTable("MOBILE"),

        // --- CAD ----------------------------------------------------------------
        // The captions of the geographic area levels (one row).  On the
        // suite's own server this is a view over its geography set-up; here
        // it is a table of the same name and columns.
        {QStringLiteral("CAD"),
         QStringLiteral("vwvh_CfgGeoAreaNames"),
         {
             Str("GEO_PRIMARY_NAME", 20),
             Str("GEO_LAW_SUB1_NAME", 20),
             Str("GEO_LAW_SUB2_NAME", 20),
             Str("GEO_LAW_SUB3_NAME", 20),
             Str("GEO_FIRE_SUB1_NAME", 20),
             Str("GEO_FIRE_SUB2_NAME", 20),
             Str("GEO_FIRE_SUB3_NAME", 20),
             Str("GEO_EMS_SUB1_NAME", 20),
             Str("GEO_EMS_SUB2_NAME", 20),
             Str("GEO_EMS_SUB3_NAME", 20),
             UniqueKey(),
         },
         {}},

        // The suite's geography: one row per street range (house numbers
        // RANGE_FROM to RANGE_TO on the side ODD_EVEN: 'O', 'E' or 'A' for
        // both), intersection (CROSS1/CROSS2 with their *_LOOKUP flags) or
        // place (PLACENAME, quick key QK_PLACE), with the areas it lies in.
        {QStringLiteral("CAD"),
         QStringLiteral("CADGEO"),
         {
             Str("STREET", 30),
             Str("DIRECTION", 2),
             Int("RANGE_FROM"),
             Int("RANGE_TO"),
             Str("ODD_EVEN", 1),
             Str("CROSS1", 30),
             Str("CROSS2", 30),
             BoolFalse("CROSS1_LOOKUP"),
             BoolFalse("CROSS2_LOOKUP"),
             Str("CITY", 18),
             Str("STATE", 2),
             Str("ZIP", 10),
             Str("GEO_PRIMARY_AREA", 4),
             Str("GEO_LAW_SUB1", 4),
             Str("GEO_LAW_SUB2", 4),
             Str("GEO_LAW_SUB3", 4),
             Str("GEO_FIRE_SUB1", 4),
             Str("GEO_FIRE_SUB2", 4),
             Str("GEO_FIRE_SUB3", 4),
             Str("GEO_EMS_SUB1", 4),
             Str("GEO_EMS_SUB2", 4),
             Str("GEO_EMS_SUB3", 4),
             Str("PLACENAME", 55),
             Str("QK_PLACE", 10),
             Str("DIR1", 55),
             Str("DIR2", 55),
             Str("DIR3", 55),
             Str("DIR4", 55),
             Str("DIR5", 55),
             Col("MAP_Y", TVhColumnType::Float),
             Col("MAP_X", TVhColumnType::Float),
         },
         {
             Ix("IX_CADGEO_STREET", {"STREET", "RANGE_FROM"}),
             Ix("IX_CADGEO_QK_PLACE", {"QK_PLACE"}),
             Ix("IX_CADGEO_PLACENAME", {"PLACENAME"}),
         }},
    };
}

// Migration steps, in order of version.  Version 1 is the first version that
// is kept in SchemaVersion; a step to version N changes a database of version
// N - 1, for example:
//   {2, "FI: MOBILEFINO index", [](TVhSchemaUpgrade& u) { u.CreateIndex("FI", "IX_FI_MOBILEFINO"); }},
QList<TVhMigration> VhSchemaMigrations() {
    return {};
}
