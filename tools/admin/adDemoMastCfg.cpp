/*
 * Loads the master-configuration part of the demo into three databases, each in its own
 * transaction, in the fixed order CFG, EMPMAST, CAD. The CFG step writes the two agencies and one
 * division row per distinct division in the employee table. It also writes the code tables (each
 * paired with an FBI table through a 1-based link), states, counties, person choices, juvenile
 * ages, FIR next-number rows and court types. The division keys made there are kept in a local map
 * and reused by the EMPMAST step, so the employee rows depend on the CFG step of the same call.
 * The CAD step names the geographic area levels, and the counts of what was written are returned
 * in the summary.
 */
#include "adDemoMastCfg.h"

#include "adDemoData.h"
#include "adDemoRows.h"

#include "core/utErrors.h"
#include "core/utUniqueKey.h"
#include "db/VhBackend.h"

#include <QHash>
#include <QStringList>
#include <QVariantMap>
#include <iterator>

namespace {

// One code with its description; used for the code tables, the states and the court types.
struct TCode {
    const char* code;
    const char* descript;
};

// clang-format off
const TCode Races[] = {
    {"W", "WHITE"}, {"B", "BLACK"}, {"A", "ASIAN"}, {"I", "AMERICAN INDIAN/ALASKAN NATIVE"},
    {"P", "NATIVE HAWAIIAN/PAC ISLANDER"}, {"U", "UNKNOWN"},
};
const TCode Genders[] = {{"M", "MALE"}, {"F", "FEMALE"}, {"U", "UNKNOWN"}};
const TCode HairColours[] = {
    {"BAL", "BALD"}, {"BLK", "BLACK"}, {"BLN", "BLOND OR STRAWBERRY"}, {"BLU", "BLUE"}, {"BRO", "BROWN"},
    {"GRN", "GREEN"}, {"GRY", "GRAY OR PARTIALLY GRAY"}, {"ONG", "ORANGE"}, {"PLE", "PURPLE"},
    {"PNK", "PINK"}, {"RED", "RED OR AUBURN"}, {"SDY", "SANDY"}, {"WHI", "WHITE"}, {"XXX", "UNKNOWN"},
};
const TCode EyeColours[] = {
    {"BLK", "BLACK"}, {"BLU", "BLUE"}, {"BRO", "BROWN"}, {"GRN", "GREEN"}, {"GRY", "GRAY"},
    {"HAZ", "HAZEL"}, {"MAR", "MAROON"}, {"MUL", "MULTICOLORED"}, {"PNK", "PINK"}, {"XXX", "UNKNOWN"},
};
const TCode States[] = {
    {"AL", "ALABAMA"}, {"AK", "ALASKA"}, {"AZ", "ARIZONA"}, {"AR", "ARKANSAS"}, {"CA", "CALIFORNIA"},
    {"CO", "COLORADO"}, {"CT", "CONNECTICUT"}, {"DE", "DELAWARE"}, {"DC", "DISTRICT OF COLUMBIA"},
    {"FL", "FLORIDA"}, {"GA", "GEORGIA"}, {"HI", "HAWAII"}, {"ID", "IDAHO"}, {"IL", "ILLINOIS"},
    {"IN", "INDIANA"}, {"IA", "IOWA"}, {"KS", "KANSAS"}, {"KY", "KENTUCKY"}, {"LA", "LOUISIANA"},
    {"ME", "MAINE"}, {"MD", "MARYLAND"}, {"MA", "MASSACHUSETTS"}, {"MI", "MICHIGAN"}, {"MN", "MINNESOTA"},
    {"MS", "MISSISSIPPI"}, {"MO", "MISSOURI"}, {"MT", "MONTANA"}, {"NE", "NEBRASKA"}, {"NV", "NEVADA"},
    {"NH", "NEW HAMPSHIRE"}, {"NJ", "NEW JERSEY"}, {"NM", "NEW MEXICO"}, {"NY", "NEW YORK"},
    {"NC", "NORTH CAROLINA"}, {"ND", "NORTH DAKOTA"}, {"OH", "OHIO"}, {"OK", "OKLAHOMA"}, {"OR", "OREGON"},
    {"PA", "PENNSYLVANIA"}, {"RI", "RHODE ISLAND"}, {"SC", "SOUTH CAROLINA"}, {"SD", "SOUTH DAKOTA"},
    {"TN", "TENNESSEE"}, {"TX", "TEXAS"}, {"UT", "UTAH"}, {"VT", "VERMONT"}, {"VA", "VIRGINIA"},
    {"WA", "WASHINGTON"}, {"WV", "WEST VIRGINIA"}, {"WI", "WISCONSIN"}, {"WY", "WYOMING"},
};

// A comma-separated county list, split at load time. Names containing spaces, such as "VAN WERT",
// stay whole because only commas split. The list includes the demo county MARLOW.
const char* const OhioCounties =
    "ADAMS,ALLEN,ASHLAND,ASHTABULA,ATHENS,AUGLAIZE,BELMONT,BROWN,BUTLER,CARROLL,CHAMPAIGN,CLARK,CLERMONT,"
    "CLINTON,COLUMBIANA,COSHOCTON,CRAWFORD,CUYAHOGA,DARKE,DEFIANCE,DELAWARE,ERIE,FAIRFIELD,FAYETTE,FRANKLIN,"
    "FULTON,GALLIA,GEAUGA,GREENE,GUERNSEY,HAMILTON,HANCOCK,HARDIN,HARRISON,HENRY,HIGHLAND,HOCKING,HOLMES,"
    "HURON,JACKSON,JEFFERSON,KNOX,LAKE,LAWRENCE,LICKING,LOGAN,LORAIN,LUCAS,MADISON,MAHONING,MARION,MARLOW,"
    "MEDINA,MEIGS,MERCER,MIAMI,MONROE,MONTGOMERY,MORGAN,MORROW,MUSKINGUM,NOBLE,OTTAWA,PAULDING,PERRY,"
    "PICKAWAY,PIKE,PORTAGE,PREBLE,PUTNAM,RICHLAND,ROSS,SANDUSKY,SCIOTO,SENECA,SHELBY,STARK,SUMMIT,TRUMBULL,"
    "TUSCARAWAS,UNION,VAN WERT,VINTON,WARREN,WASHINGTON,WAYNE,WILLIAMS,WOOD,WYANDOT";
const char* const PennsylvaniaCounties =
    "ADAMS,ALLEGHENY,ARMSTRONG,BEAVER,BEDFORD,BERKS,BLAIR,BRADFORD,BUCKS,BUTLER,CAMBRIA,CAMERON,CARBON,"
    "CENTRE,CHESTER,CLARION,CLEARFIELD,CLINTON,COLUMBIA,CRAWFORD,CUMBERLAND,DAUPHIN,DELAWARE,ELK,ERIE,"
    "FAYETTE,FOREST,FRANKLIN,FULTON,GREENE,HUNTINGDON,INDIANA,JEFFERSON,JUNIATA,LACKAWANNA,LANCASTER,"
    "LAWRENCE,LEBANON,LEHIGH,LUZERNE,LYCOMING,MCKEAN,MERCER,MIFFLIN,MONROE,MONTGOMERY,MONTOUR,NORTHAMPTON,"
    "NORTHUMBERLAND,PERRY,PHILADELPHIA,PIKE,POTTER,SCHUYLKILL,SNYDER,SOMERSET,SULLIVAN,SUSQUEHANNA,TIOGA,"
    "UNION,VENANGO,WARREN,WASHINGTON,WAYNE,WESTMORELAND,WYOMING,YORK";

// One row of CfgChoices. When written, group 39 rows get the comment ETHNICITY and every other
// group gets FI PERSON STATUS. `include` goes to the Include column, so choice 5307 is stored but
// switched off.
struct TChoice {
    int choiceId;
    int groupId;
    int priority;
    const char* shortDescr;
    const char* longDescr;
    bool include;
};
const TChoice Choices[] = {
    {3901, 39, 1, "H", "HISPANIC OR LATINO", true},
    {3902, 39, 2, "N", "NOT HISPANIC OR LATINO", true},
    {3903, 39, 3, "U", "UNKNOWN", true},
    {5301, 53, 1, "SUSP", "SUSPECT", true},
    {5302, 53, 2, "WIT", "WITNESS", true},
    {5303, 53, 3, "VIC", "VICTIM", true},
    {5304, 53, 4, "POI", "PERSON OF INTEREST", true},
    {5305, 53, 5, "COMP", "COMPLAINANT", true},
    {5306, 53, 6, "OTH", "OTHER", true},
    {5307, 53, 7, "ARR", "ARRESTEE (NO LONGER USED)", false},
};

// Raw employee data. hiredYear is used only for the HIRED date in EMPMAST, because TAdDemoEmployee
// has no field for it. An empty callNo leaves both CALLNO and BADGE_NUMBER null.
struct TDemoEmployeeRow {
    const char* perNo;
    const char* callNo;
    const char* last;
    const char* first;
    const char* middle;
    const char* title;
    const char* rank;
    const char* unit;
    const char* division;
    const char* agency;
    bool hidden;
    int hiredYear;
};
// The order matters: DemoEmployees is built in this order, and LoadDemoMastCfg walks this array by
// index alongside it to fetch hiredYear.
const TDemoEmployeeRow EmployeeRows[] = {
    {"1000", "", "WHITCOMB", "JANET", "L", "CIV", "RECORDS SUPERVISOR", "RECORDS", "SUPPORT SERVICES DIVISION", "DPD", false, 2004},
    {"1001", "101", "HARLAN", "MARGARET", "A", "PTL", "PATROL OFFICER", "PATROL A SHIFT", "PATROL DIVISION", "DPD", false, 2012},
    {"1002", "1", "CASTELLANO", "RAYMOND", "T", "CHIEF", "CHIEF OF POLICE", "ADMINISTRATION", "SUPPORT SERVICES DIVISION", "DPD", false, 1996},
    {"1003", "2", "BRENNAN", "PATRICK", "J", "CPT", "CAPTAIN", "PATROL ADMINISTRATION", "PATROL DIVISION", "DPD", false, 1999},
    {"1004", "3", "NAKAMURA", "LISA", "K", "LT", "LIEUTENANT", "DETECTIVE BUREAU", "INVESTIGATIONS DIVISION", "DPD", false, 2003},
    {"1005", "10", "DELACROIX", "ANDRE", "M", "SGT", "SERGEANT", "PATROL A SHIFT", "PATROL DIVISION", "DPD", false, 2006},
    {"1006", "11", "FITZGERALD", "COLLEEN", "", "SGT", "SERGEANT", "PATROL B SHIFT", "PATROL DIVISION", "DPD", false, 2007},
    {"1007", "12", "MORALES", "VICTOR", "H", "SGT", "SERGEANT", "PATROL C SHIFT", "PATROL DIVISION", "DPD", false, 2008},
    {"1011", "111", "BELLAMY", "ROY", "C", "PTL", "PATROL OFFICER", "PATROL B SHIFT", "PATROL DIVISION", "DPD", true, 1991},
    {"1012", "112", "TRAN", "KEVIN", "", "PTL", "PATROL OFFICER", "PATROL C SHIFT", "PATROL DIVISION", "DPD", true, 2015},
    {"1014", "114", "OKAFOR", "DANIEL", "", "PTL", "PATROL OFFICER", "PATROL B SHIFT", "PATROL DIVISION", "DPD", false, 2016},
    {"1015", "115", "ABERNATHY", "JOSHUA", "R", "PTL", "PATROL OFFICER", "PATROL B SHIFT", "PATROL DIVISION", "DPD", false, 2018},
    {"1021", "121", "SUNDQUIST", "KAREN", "E", "PTL", "PATROL OFFICER", "PATROL C SHIFT", "PATROL DIVISION", "DPD", false, 2014},
    {"1022", "122", "OYELARAN", "TUNDE", "", "PTL", "PATROL OFFICER", "PATROL C SHIFT", "PATROL DIVISION", "DPD", false, 2019},
    {"1023", "123", "PRZYBYLSKI", "MARK", "A", "PTL", "PATROL OFFICER", "PATROL A SHIFT", "PATROL DIVISION", "DPD", false, 2017},
    {"1024", "124", "O'NEILL", "SEAN", "P", "PTL", "PATROL OFFICER", "PATROL A SHIFT", "PATROL DIVISION", "DPD", false, 2020},
    {"1025", "125", "VANCE", "RACHEL", "D", "PTL", "PATROL OFFICER", "PATROL C SHIFT", "PATROL DIVISION", "DPD", false, 2021},
    {"1207", "207", "LINDQVIST", "ERIK", "J", "DET", "DETECTIVE", "STREET CRIMES UNIT", "INVESTIGATIONS DIVISION", "DPD", false, 2010},
    {"1208", "208", "HOLLOWAY", "GRANT", "W", "DET", "DETECTIVE", "DETECTIVE BUREAU", "INVESTIGATIONS DIVISION", "DPD", false, 2009},
    {"1209", "209", "ISHIKAWA", "NAOMI", "", "DET", "DETECTIVE", "DETECTIVE BUREAU", "INVESTIGATIONS DIVISION", "DPD", false, 2013},
    {"1210", "210", "KRAMER", "TODD", "", "DET", "DETECTIVE", "STREET CRIMES UNIT", "INVESTIGATIONS DIVISION", "DPD", false, 2015},
    {"2001", "S1", "KOWALSKI", "DIANE", "M", "SHRF", "SHERIFF", "ADMINISTRATION", "ENFORCEMENT DIVISION", "MCSO", false, 1998},
    {"2002", "M210", "HAYES", "BRANDON", "L", "DEP", "DEPUTY", "ROAD PATROL", "ENFORCEMENT DIVISION", "MCSO", false, 2011},
    {"2003", "M211", "QUINTERO", "ALMA", "", "DEP", "DEPUTY", "ROAD PATROL", "ENFORCEMENT DIVISION", "MCSO", false, 2016},
    {"2004", "M305", "STROUD", "WESLEY", "", "DSGT", "DETECTIVE SERGEANT", "CRIMINAL INVESTIGATIONS", "ENFORCEMENT DIVISION", "MCSO", false, 2005},
    {"2005", "M212", "PELLETIER", "JOANNE", "", "DEP", "DEPUTY", "ROAD PATROL", "ENFORCEMENT DIVISION", "MCSO", true, 2001},
};
// clang-format on

int InsertCodes(TVhConnection& cfg, const QString& table, const QString& codeColumn, const QString& fbiTable,
                const QString& fbiKeyColumn, const QString& fbiCodeColumn, const QString& fbiDescColumn,
                int fbiDescWidth, const TCode* codes, int count, bool withChoiceId = false) {
    // The link is 1-based: the code at position i gets link i + 1 in both tables, which joins
    // FBI_KEYLINK of the main row to fbiKeyColumn of the FBI row. Example: WHITE, first in Races,
    // gets FBI_KEYLINK 1 in CFGRACE and RACE_ID 1 in CFGRACE_FBI.
    for (int i = 0; i < count; ++i) {
        const int link = i + 1;
        const QString code = QString::fromLatin1(codes[i].code);
        const QString descript = QString::fromLatin1(codes[i].descript);
        QVariantMap row{{codeColumn, code},
                        {QStringLiteral("DESCRIPT"), descript},
                        {QStringLiteral("FBI_KEYLINK"), link},
                        {QStringLiteral("UNIQUEKEY"), NewUniqueKey()}};
        // Only the gender call sets withChoiceId, which gives its rows a CHOICEID equal to the
        // link.
        if (withChoiceId)
            row.insert(QStringLiteral("CHOICEID"), link);
        AdInsertRow(cfg, table, row);
        // The FBI description is cut to fbiDescWidth characters. For gender the width is 10, so
        // "UNKNOWN" (7 characters) stays whole; for hair it is 30, so "GRAY OR PARTIALLY GRAY"
        // (22) fits.
        AdInsertRow(cfg, fbiTable,
                    {{fbiKeyColumn, link},
                     {fbiCodeColumn, code},
                     {fbiDescColumn, descript.left(fbiDescWidth)},
                     {QStringLiteral("UNIQUEKEY"), NewUniqueKey()}});
    }
    // Returns the number of codes, not of rows: each code writes two rows but is counted once.
    return count;
}

} // namespace

QString DemoSecondAgencyAbbrev() {
    return QStringLiteral("MCSO");
}

QString DemoSecondAgencyName() {
    return QStringLiteral("MARLOW COUNTY SHERIFF'S OFFICE");
}

// Gives "LAST, FIRST M", e.g. "HARLAN, MARGARET A". With no middle name, nothing is appended, e.g.
// "FITZGERALD, COLLEEN".
QString TAdDemoEmployee::Name() const {
    QString name = lastName + QStringLiteral(", ") + firstName;
    if (!middleName.isEmpty())
        name += QLatin1Char(' ') + middleName;
    return name;
}

const QList<TAdDemoEmployee>& DemoEmployees() {
    // Built once on first call by converting each EmployeeRows entry in order, so list position i
    // always matches EmployeeRows[i].
    static const QList<TAdDemoEmployee> employees = [] {
        QList<TAdDemoEmployee> out;
        for (const TDemoEmployeeRow& r : EmployeeRows) {
            TAdDemoEmployee e;
            e.perNo = QString::fromLatin1(r.perNo);
            e.callNo = QString::fromLatin1(r.callNo);
            e.lastName = QString::fromLatin1(r.last);
            e.firstName = QString::fromLatin1(r.first);
            e.middleName = QString::fromLatin1(r.middle);
            e.title = QString::fromLatin1(r.title);
            e.rank = QString::fromLatin1(r.rank);
            e.unit = QString::fromLatin1(r.unit);
            e.division = QString::fromLatin1(r.division);
            e.agency = QString::fromLatin1(r.agency);
            e.hidden = r.hidden;
            out << e;
        }
        return out;
    }();
    return employees;
}

// Runs the CFG, EMPMAST and CAD blocks in that order. `today` sets only the year of the
// next-number rows.
TAdDemoMastCfgSummary LoadDemoMastCfg(TVhConnection& cfg, TVhConnection& empMast, TVhConnection& cad,
                                      const QDate& today) {
    TAdDemoMastCfgSummary summary;
    // Filled by the CFG block and read by the EMPMAST block of the same call; an employee whose
    // division is missing here would get an empty DIVISION key.
    QHash<QString, QString> divisionKeys; // DIVISION -> UNIQUEKEY

    // --- CFG ----------------------------------------------------------------------
    {
        // Committed at the end of this block, before the EMPMAST transaction opens, so a later
        // failure does not undo these rows.
        TVhTransaction t(cfg);
        // The demo agency is written with PRIMARY true and the sheriff's office with false. Both
        // agencies have UseNIBRS switched on and a fixed ServerKey.
        AdInsertRow(cfg, QStringLiteral("CFGAGNCY"),
                    {{QStringLiteral("ORG"), DemoAgencyName()},
                     {QStringLiteral("ORG_ABBREV"), DemoAgencyAbbrev()},
                     {QStringLiteral("ORG_COUNTY"), QStringLiteral("MARLOW")},
                     {QStringLiteral("ORG_STATE"), QStringLiteral("OHIO")},
                     {QStringLiteral("ORG_STATEA"), QStringLiteral("OH")},
                     {QStringLiteral("ORG_HEAD"), QStringLiteral("RAYMOND T. CASTELLANO")},
                     {QStringLiteral("ORG_TITLE"), QStringLiteral("CHIEF OF POLICE")},
                     {QStringLiteral("ORG_ADD"), QStringLiteral("200 W MAIN ST")},
                     {QStringLiteral("ORG_CITY"), QStringLiteral("BROOKFIELD")},
                     {QStringLiteral("ORG_ZIP"), QStringLiteral("44403")},
                     {QStringLiteral("ORG_MADD"), QStringLiteral("PO BOX 1180")},
                     {QStringLiteral("ORG_MCITY"), QStringLiteral("BROOKFIELD")},
                     {QStringLiteral("ORG_MSTATE"), QStringLiteral("OH")},
                     {QStringLiteral("ORG_MZIP"), QStringLiteral("44403-1180")},
                     {QStringLiteral("ORG_PHONE"), QStringLiteral("(330) 555-0140")},
                     {QStringLiteral("ORI"), QStringLiteral("OH0780100")},
                     {QStringLiteral("UNIQUEKEY"), NewUniqueKey()},
                     {QStringLiteral("Pop_Served"), 23417},
                     {QStringLiteral("PRIMARY"), true},
                     {QStringLiteral("ServerKey"), QStringLiteral("DPDSERVERKEY0000000001")},
                     {QStringLiteral("UseNIBRS"), true}});
        AdInsertRow(cfg, QStringLiteral("CFGAGNCY"),
                    {{QStringLiteral("ORG"), DemoSecondAgencyName()},
                     {QStringLiteral("ORG_ABBREV"), DemoSecondAgencyAbbrev()},
                     {QStringLiteral("ORG_COUNTY"), QStringLiteral("MARLOW")},
                     {QStringLiteral("ORG_STATE"), QStringLiteral("OH")},
                     {QStringLiteral("ORG_STATEA"), QStringLiteral("OH")},
                     {QStringLiteral("ORG_HEAD"), QStringLiteral("DIANE M. KOWALSKI")},
                     {QStringLiteral("ORG_TITLE"), QStringLiteral("SHERIFF")},
                     {QStringLiteral("ORG_ADD"), QStringLiteral("95 COURTHOUSE SQ")},
                     {QStringLiteral("ORG_CITY"), QStringLiteral("CALDER")},
                     {QStringLiteral("ORG_ZIP"), QStringLiteral("44410")},
                     {QStringLiteral("ORG_MADD"), QStringLiteral("95 COURTHOUSE SQ")},
                     {QStringLiteral("ORG_MCITY"), QStringLiteral("CALDER")},
                     {QStringLiteral("ORG_MSTATE"), QStringLiteral("OH")},
                     {QStringLiteral("ORG_MZIP"), QStringLiteral("44410")},
                     {QStringLiteral("ORG_PHONE"), QStringLiteral("(330) 555-0190")},
                     {QStringLiteral("ORI"), QStringLiteral("OH0780000")},
                     {QStringLiteral("UNIQUEKEY"), NewUniqueKey()},
                     {QStringLiteral("Pop_Served"), 61280},
                     {QStringLiteral("PRIMARY"), false},
                     {QStringLiteral("ServerKey"), QStringLiteral("MCSOSERVERKEY000000002")},
                     {QStringLiteral("UseNIBRS"), true}});
        summary.agencies = 2;

        // The first occurrence wins: there is one CFGDivisions row per distinct division name, in
        // the order the employees list them. Later employees of the same division reuse its key.
        for (const TAdDemoEmployee& e : DemoEmployees()) {
            if (divisionKeys.contains(e.division))
                continue;
            const QString key = NewUniqueKey();
            divisionKeys.insert(e.division, key);
            AdInsertRow(cfg, QStringLiteral("CFGDivisions"),
                        {{QStringLiteral("DIVISION"), e.division}, {QStringLiteral("UNIQUEKEY"), key}});
        }

        const QString fbiDesc = QStringLiteral("FBI_DESCRIPT");
        // Each call passes the table layout: the main table and its code column, the FBI table
        // with its key, code and description columns, and the width to which FBI descriptions are
        // cut.
        summary.codeRows +=
            InsertCodes(cfg, QStringLiteral("CFGRACE"), QStringLiteral("RACE"), QStringLiteral("CFGRACE_FBI"),
                        QStringLiteral("RACE_ID"), QStringLiteral("FBI_RACECODE"), fbiDesc, 150, Races,
                        int(std::size(Races)));
        // For gender, the FBI key column is named FBI_KEYLINK, like the main table's link column.
        // Descriptions here are cut to 10 characters.
        summary.codeRows += InsertCodes(cfg, QStringLiteral("CFGGEND"), QStringLiteral("GENDER"),
                                        QStringLiteral("CFGGEND_FBI"), QStringLiteral("FBI_KEYLINK"),
                                        QStringLiteral("GENDERCODE"), QStringLiteral("GENDERDESCIP"), 10,
                                        Genders, int(std::size(Genders)), true);
        summary.codeRows +=
            InsertCodes(cfg, QStringLiteral("CFGHAIR"), QStringLiteral("CODE"), QStringLiteral("CFGHAIR_FBI"),
                        QStringLiteral("HAIR_ID"), QStringLiteral("FBI_HAIRCODE"), fbiDesc, 30, HairColours,
                        int(std::size(HairColours)));
        summary.codeRows +=
            InsertCodes(cfg, QStringLiteral("CFGEYES"), QStringLiteral("CODE"), QStringLiteral("CFGEYES_FBI"),
                        QStringLiteral("EYES_ID"), QStringLiteral("FBI_EYESCODE"), fbiDesc, 30, EyeColours,
                        int(std::size(EyeColours)));
        // States have no FBI table, so each state adds one row and one to codeRows.
        for (const TCode& s : States) {
            AdInsertRow(cfg, QStringLiteral("CFGSTATE"),
                        {{QStringLiteral("Code"), QString::fromLatin1(s.code)},
                         {QStringLiteral("Descript"), QString::fromLatin1(s.descript)},
                         {QStringLiteral("UNIQUEKEY"), NewUniqueKey()}});
            ++summary.codeRows;
        }

        const QList<QPair<QString, const char*>> counties = {{QStringLiteral("OH"), OhioCounties},
                                                             {QStringLiteral("PA"), PennsylvaniaCounties}};
        // The structured binding gives each state abbreviation with its comma-separated county
        // names. Each name becomes one CfgStateCounty row and one count in summary.counties.
        for (const auto& [state, names] : counties) {
            for (const QString& county : QString::fromLatin1(names).split(QLatin1Char(','))) {
                AdInsertRow(cfg, QStringLiteral("CfgStateCounty"),
                            {{QStringLiteral("County"), county},
                             {QStringLiteral("State"), state},
                             {QStringLiteral("UNIQUEKEY"), NewUniqueKey()}});
                ++summary.counties;
            }
        }

        for (const TChoice& c : Choices) {
            AdInsertRow(cfg, QStringLiteral("CfgChoices"),
                        {{QStringLiteral("ChoiceID"), c.choiceId},
                         {QStringLiteral("GroupID"), c.groupId},
                         {QStringLiteral("Priority"), c.priority},
                         {QStringLiteral("ShortDescr"), QString::fromLatin1(c.shortDescr)},
                         {QStringLiteral("LongDescr"), QString::fromLatin1(c.longDescr)},
                         {QStringLiteral("Include"), c.include},
                         {QStringLiteral("Comment"),
                          c.groupId == 39 ? QStringLiteral("ETHNICITY") : QStringLiteral("FI PERSON STATUS")},
                         {QStringLiteral("UNIQUEKEY"), NewUniqueKey()}});
            ++summary.choices;
        }

        // Three JuvenileAges rows, with ids General, S and V, each holding DemoJuvenileAge as
        // text.
        for (const char* id : {"General", "S", "V"})
            AdInsertRow(cfg, QStringLiteral("SHAREDINI"),
                        {{QStringLiteral("VariableGroup"), QStringLiteral("JuvenileAges")},
                         {QStringLiteral("VariableId"), QString::fromLatin1(id)},
                         {QStringLiteral("VariableValue"), QString::number(DemoJuvenileAge)},
                         {QStringLiteral("UniqueKey"), NewUniqueKey()}});

        // One FIR row per agency for the year of `today`, with last number 0. LoadDemoFI later
        // records the FI numbers it uses in this table, so new numbers continue after them.
        for (const QString& agency : {DemoAgencyAbbrev(), DemoSecondAgencyAbbrev()})
            AdInsertRow(cfg, QStringLiteral("CfgNextNumber"),
                        {{QStringLiteral("AGENCY"), agency},
                         {QStringLiteral("TYPE"), QStringLiteral("FIR")},
                         {QStringLiteral("NUMBERYEAR"), today.year()},
                         {QStringLiteral("LASTNUMBER"), 0},
                         {QStringLiteral("UNIQUEKEY"), NewUniqueKey()}});

        // Court types are written with Include true but are not counted in the summary.
        const TCode courts[] = {{"BMC", "BROOKFIELD MUNICIPAL COURT"},
                                {"CCP", "MARLOW COUNTY COMMON PLEAS COURT"},
                                {"JUV", "MARLOW COUNTY JUVENILE COURT"}};
        for (const TCode& c : courts)
            AdInsertRow(cfg, QStringLiteral("CfgCourtTypes"),
                        {{QStringLiteral("UniqueKey"), NewUniqueKey()},
                         {QStringLiteral("CourtDesc"), QString::fromLatin1(c.descript)},
                         {QStringLiteral("CourtCode"), QString::fromLatin1(c.code)},
                         {QStringLiteral("Include"), true}});
        t.Commit();
    }

    // --- EMPMAST ------------------------------------------------------------------
    {
        TVhTransaction t(empMast);
        int index = 0;
        for (const TAdDemoEmployee& e : DemoEmployees()) {
            // Relies on DemoEmployees keeping the order of EmployeeRows. index is incremented
            // here, before the HIRED date below reads it.
            const TDemoEmployeeRow& r = EmployeeRows[index++];
            // Employees of the demo agency get the first domain; all others get the second.
            const QString domain = e.agency == DemoAgencyAbbrev() ? QStringLiteral("brookfieldpd.example")
                                                                  : QStringLiteral("marlowsheriff.example");
            // First initial plus last name, lowercased, with apostrophes dropped: O'NEILL, SEAN
            // becomes "soneill" at the demo agency's domain.
            const QString email = (e.firstName.left(1) + e.lastName).toLower().remove(QLatin1Char('\'')) +
                                  QLatin1Char('@') + domain;
            // Takes the personnel number's last three digits, adds 1000 and pads to four digits.
            // Example: 1207 gives 330-555-1207, and 2001 gives 330-555-1001.
            const QString office =
                QStringLiteral("330-555-%1").arg(1000 + e.perNo.toInt() % 1000, 4, 10, QLatin1Char('0'));
            // A null QString variant makes BADGE_NUMBER null for employees without a call number;
            // otherwise it is "B" plus the personnel number. UNIT_POS is the rank cut to 20
            // characters. HIRED uses the already incremented index, so the first employee gets
            // QDate(2004, 2, 2). The day 1 + index % 28 never exceeds 28, which every month has.
            AdInsertRow(empMast, QStringLiteral("EMPMAST"),
                        {{QStringLiteral("NAME"), e.Name()},
                         {QStringLiteral("PERNO"), e.perNo},
                         {QStringLiteral("CALLNO"), AdTextOrNull(e.callNo)},
                         {QStringLiteral("HIDE"), e.hidden},
                         {QStringLiteral("LNAME"), e.lastName},
                         {QStringLiteral("FNAME"), e.firstName},
                         {QStringLiteral("MNAME"), AdTextOrNull(e.middleName)},
                         {QStringLiteral("TITLE"), e.title},
                         {QStringLiteral("EMPID"), QStringLiteral("E") + e.perNo},
                         {QStringLiteral("BADGE_NUMBER"), e.callNo.isEmpty()
                                                              ? QVariant(QMetaType::fromType<QString>())
                                                              : QVariant(QStringLiteral("B") + e.perNo)},
                         {QStringLiteral("RANK"), e.rank},
                         {QStringLiteral("UNIT"), e.unit},
                         {QStringLiteral("UNIT_POS"), e.rank.left(20)},
                         {QStringLiteral("AGENCY"), e.agency},
                         {QStringLiteral("PrimaryAgency"), e.agency},
                         {QStringLiteral("OFFICE_NO"), office},
                         {QStringLiteral("EMAIL"), email},
                         {QStringLiteral("HIRED"), QDate(r.hiredYear, 1 + index % 12, 1 + index % 28)},
                         {QStringLiteral("T4_TIMER_DISABLED"), false},
                         {QStringLiteral("UNIQUEKEY"), NewUniqueKey()},
                         {QStringLiteral("ISAPPARATUS"), false},
                         {QStringLiteral("DIVISION"), divisionKeys.value(e.division)}});
            // A hidden employee is counted both in employees and in hiddenEmployees.
            ++summary.employees;
            if (e.hidden)
                ++summary.hiddenEmployees;
        }
        t.Commit();
    }

    // --- CAD ----------------------------------------------------------------------
    {
        // Names the levels of the geographic areas: ZONE, DISTRICT and GRID name the primary area
        // and law sub-areas 1 and 2 that LoadDemoGeography fills in CADGEO.
        TVhTransaction t(cad);
        AdInsertRow(cad, QStringLiteral("vwvh_CfgGeoAreaNames"),
                    {{QStringLiteral("GEO_PRIMARY_NAME"), QStringLiteral("ZONE")},
                     {QStringLiteral("GEO_LAW_SUB1_NAME"), QStringLiteral("DISTRICT")},
                     {QStringLiteral("GEO_LAW_SUB2_NAME"), QStringLiteral("GRID")},
                     {QStringLiteral("GEO_LAW_SUB3_NAME"), QStringLiteral("SECTOR")},
                     {QStringLiteral("GEO_FIRE_SUB1_NAME"), QStringLiteral("FIRE DISTRICT")},
                     {QStringLiteral("GEO_FIRE_SUB2_NAME"), QStringLiteral("STATION AREA")},
                     {QStringLiteral("GEO_FIRE_SUB3_NAME"), QStringLiteral("BOX")},
                     {QStringLiteral("GEO_EMS_SUB1_NAME"), QStringLiteral("EMS ZONE")},
                     {QStringLiteral("GEO_EMS_SUB2_NAME"), QStringLiteral("RESPONSE AREA")},
                     {QStringLiteral("GEO_EMS_SUB3_NAME"), QStringLiteral("POST")},
                     {QStringLiteral("UNIQUEKEY"), NewUniqueKey()}});
        t.Commit();
    }
    // All three transactions have been committed by the time the summary is returned.
    return summary;
}
