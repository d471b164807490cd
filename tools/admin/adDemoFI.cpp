/*
 * Fills a workspace with demo field-interview data: LoadDemoFI writes the demo's MNI persons and a
 * fixed number of FI reports, and GenerateFIReports adds any number of further reports to MNI
 * persons already stored. Both first read the demo agency's street officers, their user names and
 * two choice lists, then drive a TReportWriter. The writer picks the officer, street, reason,
 * times and persons of each report from one seeded TDemoRandom and queues the rows into three
 * TBulkInsert writers, for FI, FI_PER and FI_COM. WriteReports numbers the reports per year after
 * the highest number already in FI and commits each batch in its own transaction. It then raises
 * CfgNextNumber so that numbers issued later follow the ones used.
 */
#include "adDemoFI.h"

#include "adDemoData.h"
#include "adDemoRows.h"
#include "core/utErrors.h"
#include "core/utUniqueKey.h"
#include "db/VhBackend.h"
#include "logic/fi/dmFI.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cmath>
#include <random>

namespace {

// --- values ---------------------------------------------------------------------

QVariant NullDate() {
    // A null that keeps its type (date-time here, int below), so a bound null parameter still has
    // a type.
    return QVariant(QMetaType::fromType<QDateTime>());
}
QVariant NullInt() {
    return QVariant(QMetaType::fromType<int>());
}

// A generator with a fixed seed whose results do not depend on the
// standard library's distributions.
class TDemoRandom {
public:
    // The output of std::mt19937 for a given seed is fixed by the C++ standard, so one seed gives
    // the same sequence with every standard library. The draws are reduced by modulo in Below
    // rather than through std distributions, whose results may differ between libraries.
    explicit TDemoRandom(quint32 seed) : FEngine(seed) {}
    // 0 <= result < n.
    int Below(int n) { return n <= 1 ? 0 : int(FEngine() % quint32(n)); }
    // lo <= result <= hi.
    int Range(int lo, int hi) { return lo + Below(hi - lo + 1); }
    // Percent(70) is true for 70 of the 100 values Below(100) can return, 0 to 69.
    bool Percent(int percent) { return Below(100) < percent; }
    // Below returns 0 without drawing when n <= 1, so picking from a one-element list takes no
    // value from the engine and leaves later picks unchanged.
    template <typename T> const T& Pick(const QList<T>& list) { return list[Below(int(list.size()))]; }
    const char* Pick(std::initializer_list<const char*> list) {
        return list.begin()[Below(int(list.size()))];
    }

private:
    // The one engine every pick draws from: any added, removed or reordered call shifts every
    // value drawn after it.
    std::mt19937 FEngine;
};

// --- the demo town ----------------------------------------------------------------

const char* const kLastNames[] = {
    "ANDERSON",  "BAPTISTE", "BECKETT",  "BRENNAN",   "CALDWELL",  "CARVER",   "CASTILLO",  "CHEN",
    "COLLIER",   "DAWSON",   "DELGADO",  "DUNMORE",   "ELLISON",   "ESPINOZA", "FARLEY",    "FINCH",
    "FLETCHER",  "GALLOWAY", "GARRISON", "HALVERSEN", "HAMMOND",   "HARGROVE", "HOLLOWAY",  "IBARRA",
    "JANSEN",    "JEFFRIES", "KESSLER",  "KOWALCZYK", "LANDRY",    "LOCKHART", "MADDOX",    "MERCER",
    "MONROE",    "NAKAMURA", "NOVAK",    "OKONKWO",   "OSTROWSKI", "PARRISH",  "PEMBERTON", "PRUITT",
    "QUINTERO",  "RAMSEY",   "REYES",    "ROWLAND",   "SALAZAR",   "SCHAEFER", "SHEPHERD",  "SINCLAIR",
    "STRAND",    "TALBOT",   "THORNTON", "TRUONG",    "VANCE",     "VASQUEZ",  "WALLACE",   "WEBER",
    "WHITFIELD", "WYATT",    "YATES",    "ZIMMERMAN",
};
// Names are picked by index, so changing or reordering an entry in any of these lists changes the
// persons generated for the same seed.
const char* const kMaleNames[] = {
    "AARON",  "ANDRE",  "BRANDON", "CALVIN",  "COREY",   "DANIEL", "DARNELL", "DEREK",  "DWAYNE", "EDWARD",
    "ERIC",   "GORDON", "GREGORY", "HECTOR",  "ISAAC",   "JAMAL",  "JASON",   "JEROME", "JOSEPH", "KEITH",
    "KEVIN",  "LUIS",   "MARCUS",  "MICHAEL", "NATHAN",  "OSCAR",  "PATRICK", "PIOTR",  "RAMON",  "RAYMOND",
    "ROBERT", "SEAN",   "SHAWN",   "STEVEN",  "TERRELL", "THOMAS", "TOBIAS",  "TYLER",  "VICTOR", "WESLEY",
};
const char* const kFemaleNames[] = {
    "ALICIA",  "AMBER",     "ANGELA", "BRITTANY", "CARMEN",  "CRYSTAL", "DANIELLE", "DESTINY",
    "DIANA",   "ELENA",     "ERIN",   "GLORIA",   "HEATHER", "JASMINE", "JENNIFER", "JESSICA",
    "KAYLA",   "KIMBERLY",  "LATOYA", "LAUREN",   "LUCIA",   "MARIA",   "MEGAN",    "MELISSA",
    "MONIQUE", "NADIA",     "NICOLE", "PAIGE",    "RACHEL",  "ROSA",    "SAMANTHA", "SHANICE",
    "SOPHIA",  "STEPHANIE", "TAMARA", "TIFFANY",  "VANESSA", "WENDY",
};
// MakePerson compares "SAN JUAN" and "MONTERREY" by text to set the birth nation, so renaming
// either one makes its persons USA-born.
const char* const kBirthCities[] = {"BROOKFIELD", "YOUNGSTOWN", "WARREN",   "CLEVELAND", "AKRON",
                                    "PITTSBURGH", "COLUMBUS",   "SHARON",   "ERIE",      "DETROIT",
                                    "CHICAGO",    "SAN JUAN",   "MONTERREY"};

// N is deduced from the array, so every entry can be drawn and no count has to be kept in step
// with the list.
template <size_t N> QString PickName(TDemoRandom& r, const char* const (&list)[N]) {
    return QString::fromLatin1(list[r.Below(int(N))]);
}

// One EMPMAST employee who can sign reports; userName comes from the Users row with the same
// PerNo.
struct TOfficer {
    QString perNo, name, callNo, unit, userName;
};

// Holds both generated persons and persons read back from MNI; ethnicity is a QVariant so that it
// can stay a typed null.
struct TPerson {
    QString keldid, lname, fname, mname, title;
    QDate dob;
    QString race, sex;
    bool hispanic = false;
    QVariant ethnicity;
    QString height;
    int weight = 0;
    QString hair, eyes, ssn, idNo, idState, idType, birthCity, birthNation;
};

// Persons of the town: names, looks and identity documents.
TPerson MakePerson(TDemoRandom& r, const QString& keldid, const QDate& today, const QList<int>& ethnicities) {
    // Every value is drawn in a fixed order, so the same seed and the same earlier draws yield the
    // same person.
    TPerson p;
    p.keldid = keldid;
    // About 70 percent men; the sex then selects the first-name list and the height and weight
    // ranges.
    p.sex = r.Percent(70) ? QStringLiteral("M") : QStringLiteral("F");
    const bool male = p.sex == QLatin1String("M");
    p.lname = PickName(r, kLastNames);
    p.fname = male ? PickName(r, kMaleNames) : PickName(r, kFemaleNames);
    // Values 0 to 3 give a middle initial (40 percent), 4 to 6 a full middle name (30 percent),
    // and 7 to 9 none.
    const int middle = r.Below(10);
    if (middle < 4)
        p.mname = QString(QChar(u'A' + r.Below(26)));
    else if (middle < 7)
        p.mname = male ? PickName(r, kMaleNames) : PickName(r, kFemaleNames);
    if (male && r.Percent(5))
        p.title = QString::fromLatin1(r.Pick({"JR", "SR", "II", "III"}));
    // Ages 16 to 75, most between 18 and 45.
    const int age = r.Percent(70) ? r.Range(18, 45) : r.Range(16, 75);
    // The birthday is the age in years plus 0 to 364 extra days back, e.g. age 30 on a given today
    // gives a date 30 years and up to 364 days earlier.
    p.dob = today.addYears(-age).addDays(-r.Below(365));
    const int race = r.Below(100);
    // Cumulative thresholds over 0 to 99: W 62, B 28, A 4, I 2 and U 4 percent.
    p.race = QString::fromLatin1(race < 62 ? "W" : race < 90 ? "B" : race < 94 ? "A" : race < 96 ? "I" : "U");
    p.hispanic = r.Percent(9);
    // Hispanic persons take the first included ethnicity id and others the second, or the first as
    // well when only one id exists; with no ids the field stays a typed null.
    if (!ethnicities.isEmpty())
        p.ethnicity = ethnicities[p.hispanic ? 0 : qMin(1, int(ethnicities.size()) - 1)];
    else
        p.ethnicity = NullInt();
    const int inches = male ? r.Range(64, 77) : r.Range(59, 71);
    // Feet followed by two-digit inches, e.g. 70 inches gives "510" and 64 gives "504".
    p.height = QStringLiteral("%1%2").arg(inches / 12).arg(inches % 12, 2, 10, QLatin1Char('0'));
    p.weight = male ? r.Range(135, 265) : r.Range(100, 210);
    // Repeated entries weight the pick: for persons under 61, BRO comes up 3 times in 8; over 60,
    // half are GRY before the list is drawn.
    p.hair = QString::fromLatin1(
        age > 60 && r.Percent(50) ? "GRY" : r.Pick({"BLK", "BLK", "BRO", "BRO", "BRO", "BLN", "RED", "SDY"}));
    p.eyes = QString::fromLatin1(r.Pick({"BRO", "BRO", "BRO", "BLU", "BLU", "GRN", "HAZ", "GRY"}));
    // Areas 900 and above are never issued: no real number is used.
    p.ssn = QStringLiteral("9%1-%2-%3")
                .arg(r.Below(100), 2, 10, QLatin1Char('0'))
                .arg(r.Range(1, 99), 2, 10, QLatin1Char('0'))
                .arg(r.Range(1, 9999), 4, 10, QLatin1Char('0'));
    // 85 percent carry a driver's licence, 85 percent of those from OH; the rest have no ID type,
    // state or number.
    if (r.Percent(85)) {
        p.idType = QStringLiteral("DL");
        p.idState = QString::fromLatin1(r.Percent(85) ? "OH" : r.Pick({"PA", "MI", "WV", "NY"}));
        // Two letters and six zero-padded digits, e.g. "KQ004512".
        p.idNo = QStringLiteral("%1%2%3")
                     .arg(QChar(u'A' + r.Below(26)))
                     .arg(QChar(u'A' + r.Below(26)))
                     .arg(r.Below(1000000), 6, 10, QLatin1Char('0'));
    }
    p.birthCity = PickName(r, kBirthCities);
    p.birthNation = p.birthCity == QLatin1String("SAN JUAN")    ? QStringLiteral("PUERTO RICO")
                    : p.birthCity == QLatin1String("MONTERREY") ? QStringLiteral("MEXICO")
                                                                : QStringLiteral("USA");
    return p;
}

// --- writing ----------------------------------------------------------------------

// Rows of one table written with prepared multi-row INSERT statements; each
// statement is prepared once per number of rows.
class TBulkInsert {
public:
    // 990 parameters give 29 rows per MNI statement (34 columns), 28 per FI (35), 41 per FI_PER
    // (24) and 330 per FI_COM (3).
    TBulkInsert(TVhConnection& c, const QString& table, const QStringList& columns)
        : FC(c), FTable(table), FColumns(columns),
          // At most 990 parameters per statement on every back end.
          FRowsPerStatement(qMax(1, 990 / int(columns.size()))) {}

    // Checks the value count before appending anything, so a row of the wrong size throws and
    // leaves the queued rows as they were.
    void Add(const QVariantList& row) {
        if (row.size() != FColumns.size())
            throw Exception(QStringLiteral("%1: %2 values for %3 columns.")
                                .arg(FTable)
                                .arg(row.size())
                                .arg(FColumns.size()));
        for (const QVariant& v : row)
            FValues.append(FC.Dialect().BindValue(v));
        // A full statement is written at once, so rows can reach the database before Flush is
        // called, inside whatever transaction is open.
        if (++FRows == FRowsPerStatement)
            Flush();
    }

    // Writes the queued rows with one statement whose size matches their number; with nothing
    // queued it does nothing.
    void Flush() {
        if (FRows == 0)
            return;
        QSqlQuery& q = Statement(FRows);
        for (int i = 0; i < FValues.size(); ++i)
            q.bindValue(i, FValues[i]);
        // On failure the queued rows and count are kept and the error carries the table name and
        // the native error code.
        if (!q.exec())
            throw EDatabaseError(QStringLiteral("%1: %2").arg(FTable, q.lastError().text()),
                                 q.lastError().nativeErrorCode());
        // Rows count as written only after the statement ran.
        FWritten += FRows;
        FRows = 0;
        FValues.clear();
    }

    int Written() const { return FWritten; }

private:
    // Prepared statements are cached by row count, so the usual full batch and each remainder size
    // are prepared once and reused.
    QSqlQuery& Statement(int rows) {
        auto it = FStatements.find(rows);
        if (it != FStatements.end())
            return *it;
        QStringList cols;
        for (const QString& c : FColumns)
            cols << QLatin1Char('[') + c + QLatin1Char(']');
        // For 2 rows of FI_COM this builds INSERT INTO FI_COM ([FINO], [COMMENTS], [UNIQUEKEY])
        // VALUES (?,?,?), (?,?,?); column names are bracketed because some, such as DATE and TIME,
        // are also SQL words.
        const QString one =
            QLatin1Char('(') + QStringList(FColumns.size(), QStringLiteral("?")).join(',') + QLatin1Char(')');
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                .arg(FTable, cols.join(QStringLiteral(", ")),
                                     QStringList(rows, one).join(QStringLiteral(", ")));
        // FC.Prepare gets one AdNullText value for each placeholder of the statement.
        QVariantList nulls;
        for (int i = 0; i < rows * FColumns.size(); ++i)
            nulls << AdNullText();
        return *FStatements.insert(rows, FC.Prepare(sql, {}, nulls));
    }

    TVhConnection& FC;
    QString FTable;
    QStringList FColumns;
    int FRowsPerStatement;
    int FRows = 0;
    int FWritten = 0;
    QVariantList FValues;
    // Keyed by number of rows per statement.
    QHash<int, QSqlQuery> FStatements;
};

// The order of these names must match the order of the values in LoadDemoFI's mni.Add call, since
// Add only checks the count.
const QStringList kMniColumns = {
    "KELDID",     "MNINO",   "LNAME",    "FNAME",      "MNAME",     "TITLE",      "DOB",
    "APPROX_AGE", "RACE",    "SEX",      "HISPANIC",   "ETHNICITY", "HEIGHT",     "WEIGHT",
    "HAIR",       "EYES",    "SSN",      "IDNO",       "IDSTATE",   "IDTYPE",     "B_CITY",
    "B_COUNTY",   "B_STATE", "B_NATION", "CITIZEN_OF", "I_LEO",     "I_STATEATT", "ARREST",
    "WARACT",     "WAROTH",  "CREATED",  "CREATET",    "CREATEDBY", "UNIQUEKEY"};

// Matches the value list in TReportWriter::Write, position by position.
const QStringList kFIColumns = {
    "FINO",       "DATE",       "TIME",        "REASON",     "INTER",     "INTEL",      "SWARRANT",
    "CRIMESTOP",  "CADNO",      "OFFNO",       "OFFNAME",    "OFFUNIT",   "OFFPERNO",   "HOUSENU",
    "QUAD",       "STREET",     "HOUSESU",     "CITY",       "STATE",     "ZIP",        "COUNTY",
    "ZONE",       "DISTGRID",   "GEOSUB2",     "GEOSUB3",    "REPTAKER",  "REPTAKERD",  "REPTAKERT",
    "REPTAKERDE", "REPTAKERTE", "TRANSMITTED", "XMITTED_ON", "UNIQUEKEY", "MOBILEFINO", "MNINOLINK"};

// Matches the value list in TReportWriter::WritePerson, position by position.
const QStringList kFIPerColumns = {"FINO",    "KELDID",     "LNAME",      "FNAME",  "MNAME",    "TITLE",
                                   "DOB",     "APPROX_AGE", "RACE",       "SEX",    "HISPANIC", "Ethnicity",
                                   "HEIGHT",  "WEIGHT",     "HAIR",       "EYES",   "SSN",      "IDNO",
                                   "IDSTATE", "IDTYPE",     "BIRTHPLACE", "NATION", "STATUS",   "UNIQUEKEY"};

const QStringList kFIComColumns = {"FINO", "COMMENTS", "UNIQUEKEY"};

// The approximate age as text, computed by TdtmFI::ApproxAge from the birthday and the day of the
// report or load.
QString Age(const QDate& dob, const QDate& on) {
    return QString::number(TdtmFI::ApproxAge(dob, on));
}

// Minutes from midnight to "HH:MM"; hours wrap at 24, e.g. 1439 gives "23:59" and 1500 gives
// "01:00".
QString TimeText(int minutes) {
    return QStringLiteral("%1:%2")
        .arg(minutes / 60 % 24, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// A date column that comes back as text is read from its first ten characters, e.g. "2021-03-04
// 00:00:00" gives 2021-03-04; other types go through toDate.
QDate AsDate(const QVariant& v) {
    if (v.typeId() == QMetaType::QString)
        return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    return v.toDate();
}

// What the reports are made from.
struct TSources {
    QList<TOfficer> officers;
    // The first user name in alphabetical order, cut to ten characters; it fills in for officers
    // without a user and serves as the creator of MNI rows.
    QString defaultUser;
    // Generated persons in LoadDemoFI, or every MNI row in GenerateFIReports; WritePerson picks
    // the linked persons from here.
    QList<TPerson> mni;
    QList<int> ethnicities;
    QList<int> statuses;
};

// The ids of the included choices of a group, by priority then id, so index 0 is the first choice
// by priority.
QList<int> ChoiceIds(TVhConnection& cfg, int group) {
    QList<int> ids;
    QSqlQuery q = cfg.Exec(
        QStringLiteral(
            "SELECT ChoiceID FROM CfgChoices WHERE GroupID = :G AND [Include] = 1 ORDER BY Priority, "
            "ChoiceID"),
        {{QStringLiteral("G"), group}});
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

// Both queries are ordered, so for the same contents the officer list, and hence every pick from
// it, is the same.
void ReadOfficers(TVhConnection& empMast, TSources& s) {
    QHash<QString, QString> users;
    QSqlQuery u = empMast.Exec(QStringLiteral("SELECT UserName, PerNo FROM Users ORDER BY UserName"));
    while (u.next()) {
        if (s.defaultUser.isEmpty())
            s.defaultUser = u.value(0).toString().left(10);
        if (!u.value(1).toString().isEmpty())
            users.insert(u.value(1).toString().trimmed(), u.value(0).toString().left(10));
    }
    // Only the demo agency's visible employees with a call number and one of the three titles
    // become report officers.
    QSqlQuery q = empMast.Exec(
        QStringLiteral(
            "SELECT PERNO, NAME, CALLNO, UNIT FROM EMPMAST WHERE AGENCY = :A AND HIDE = 0 AND CALLNO IS NOT "
            "NULL AND CALLNO <> '' AND TITLE IN ('PTL', 'SGT', 'DET') ORDER BY PERNO"),
        {{QStringLiteral("A"), DemoAgencyAbbrev()}});
    while (q.next()) {
        TOfficer o;
        o.perNo = q.value(0).toString().trimmed();
        o.name = q.value(1).toString().trimmed().left(40);
        o.callNo = q.value(2).toString().trimmed();
        o.unit = q.value(3).toString().trimmed().left(40);
        // An officer without a user of their own is recorded as entered by the default user.
        o.userName = users.value(o.perNo, s.defaultUser);
        s.officers << o;
    }
    // WriteReports picks an officer for every report, so an empty list stops the load here before
    // any row is written.
    if (s.officers.isEmpty())
        throw Exception(
            QStringLiteral("The FI demo needs officers: the EMPMAST database holds no employee of %1 on the "
                           "street (title PTL, SGT or DET) with a call number (load the master-configuration "
                           "demo first).")
                .arg(DemoAgencyAbbrev()));
}

// Ordered by KELDID so that, for the same MNI contents, each pick refers to the same person.
void ReadMniPersons(TVhConnection& mni, TSources& s) {
    QSqlQuery q = mni.Exec(QStringLiteral(
        "SELECT KELDID, LNAME, FNAME, MNAME, TITLE, DOB, RACE, SEX, HISPANIC, ETHNICITY, HEIGHT, "
        "WEIGHT, HAIR, EYES, SSN, IDNO, IDSTATE, IDTYPE, B_CITY, B_NATION FROM MNI ORDER BY KELDID"));
    while (q.next()) {
        TPerson p;
        p.keldid = q.value(0).toString();
        p.lname = q.value(1).toString();
        p.fname = q.value(2).toString();
        p.mname = q.value(3).toString();
        p.title = q.value(4).toString();
        p.dob = AsDate(q.value(5));
        p.race = q.value(6).toString();
        p.sex = q.value(7).toString();
        p.hispanic = q.value(8).toInt() != 0;
        // A null ethnicity stays a typed int null rather than becoming 0.
        p.ethnicity = q.value(9).isNull() ? NullInt() : QVariant(q.value(9).toInt());
        p.height = q.value(10).toString();
        p.weight = q.value(11).toInt();
        p.hair = q.value(12).toString();
        p.eyes = q.value(13).toString();
        p.ssn = q.value(14).toString();
        // The ID number is cut to 15 characters.
        p.idNo = q.value(15).toString().left(15);
        p.idState = q.value(16).toString();
        p.idType = q.value(17).toString();
        p.birthCity = q.value(18).toString();
        p.birthNation = q.value(19).toString();
        s.mni << p;
    }
}

// The comment of a report.
QString Comment(TDemoRandom& r, const QString& reason, const TAdDemoStreet& street, int persons) {
    // The car is drawn on every call, whatever the reason, so the number of values drawn does not
    // depend on which branch is taken.
    const QString place = street.name;
    const QString who = persons > 1 ? QStringLiteral("Subjects") : QStringLiteral("Subject");
    const QString car = QString::fromLatin1(r.Pick(
        {"grey sedan", "black pickup truck", "white van", "red hatchback", "blue SUV", "silver coupe"}));
    // Codes without a branch of their own fall through to the general texts at the end.
    if (reason == QLatin1String("007"))
        return QString::fromLatin1(
                   r.Pick({"%1 observed walking between parked vehicles in the lot off %2 at a late "
                           "hour. Stated they were waiting for a ride. No property damage found.",
                           "%1 seen looking into the windows of closed businesses on %2. Gave a "
                           "consistent account of their evening; released.",
                           "Caller reported %1 loitering behind the stores on %2. Contacted and "
                           "identified; advised of the trespass complaint."}))
            .arg(who, place);
    if (reason == QLatin1String("001") || reason == QLatin1String("005"))
        return QString::fromLatin1(
                   r.Pick({"%1 matches the description in the recent burglary bulletin (clothing "
                           "and build). Stopped on %2, identified and photographed with consent.",
                           "%1 resembles the composite from the robbery on %2. Alibi to be "
                           "checked by detectives.",
                           "Contact on %2: %1 fits the suspect description broadcast earlier in "
                           "the shift. Information passed to the investigating officer."}))
            .arg(who, place);
    if (reason == QLatin1String("002") || reason == QLatin1String("003"))
        return QStringLiteral(
                   "Traffic stop of a %1 on %2 matching the vehicle seen leaving a reported theft. %3 "
                   "identified; vehicle registration and occupants noted.")
            .arg(car, place, who);
    if (reason == QLatin1String("006"))
        return QStringLiteral(
                   "Stop at the request of detectives on %1. %2 cooperative, gave current address and "
                   "employer. No further action.")
            .arg(place, who);
    return QString::fromLatin1(
               r.Pick({"%1 contacted on %2 during a follow-up. Identification recorded.",
                       "Persons present on %2 during a call for service. %1 identified for the "
                       "record.",
                       "Information from a confidential source regarding activity on %2. %1 "
                       "identified."}))
        .arg(who, place);
}

// Writes reports with their persons and comments.
class TReportWriter {
public:
    // All three writers share the fi connection, so their rows go into the transaction
    // WriteReports has open there.
    TReportWriter(TVhConnection& fi, const TSources& s, TDemoRandom& r, const QList<int>& personPattern,
                  qint64 firstNoLink, int noLinkDigits)
        : FS(s), FR(r), FPattern(personPattern), FNextNoLink(firstNoLink), FNoLinkDigits(noLinkDigits),
          FReports(fi, QStringLiteral("FI"), kFIColumns),
          FPersons(fi, QStringLiteral("FI_PER"), kFIPerColumns),
          FComments(fi, QStringLiteral("FI_COM"), kFIComColumns) {}

    // Report number `index` (its persons follow the pattern), on `date`.
    void Write(int index, const QString& fiNo, const QDate& date, const QDate& today) {
        // The order of the draws below is fixed; moving one changes every report after it for the
        // same seed.
        const TOfficer& o = FR.Pick(FS.officers);
        const TAdDemoStreet& street = FR.Pick(DemoTownStreets());
        const QString reason = Reason();
        // One draw sets the three flags: below 80 INTER, 80 to 91 INTEL, 92 and up SWARRANT, so
        // exactly one is true.
        const int type = FR.Below(100);
        // Field interviews happen mostly in the evening and at night.
        static const QList<int> hours = {0,  0,  1,  1,  2,  2,  3,  9,  10, 11, 13, 14, 15, 16, 17,
                                         18, 19, 19, 20, 20, 21, 21, 21, 22, 22, 22, 23, 23, 23};
        // The list has 29 entries and never holds 4 to 8 or 12; picking 21 gives a time from 21:00
        // to 21:59.
        const int minutes = FR.Pick(hours) * 60 + FR.Below(60);
        // Capped at 23:59 so the entry time stays on the report day, e.g. 23:50 plus 15 minutes
        // gives 23:59, not 00:05.
        const int entered = qMin(minutes + FR.Range(15, 120), 23 * 60 + 59);
        QVariant editedDate = NullDate();
        QVariant editedTime = AdNullText();
        // One report in five is edited, 0 to 10 days after its date but never after today, during
        // the day between 07:00 and 18:00.
        if (FR.Percent(20)) {
            const QDate edited = qMin(date.addDays(FR.Range(0, 10)), today);
            editedDate = edited;
            editedTime = TimeText(FR.Range(7 * 60, 18 * 60));
        }
        // The house number lies within the street's own range and is right-justified to six
        // characters, e.g. 45 becomes "    45".
        const int houseNumber = FR.Range(street.lowNumber, street.highNumber);
        QString unit;
        // 12 percent have a unit: 60 percent of those a letter A to F with 1 to 24, e.g. "C17",
        // the rest "LOT1" to "LOT40"; it is right-justified to five.
        if (FR.Percent(12))
            unit = FR.Percent(60) ? QStringLiteral("%1").arg(QChar(u'A' + FR.Below(6))) +
                                        QString::number(FR.Range(1, 24))
                                  : QStringLiteral("LOT%1").arg(FR.Range(1, 40));

        // The pattern cycles with the report index, so report 0 gets the first count, report 1 the
        // second, and so on.
        const int persons = FPattern[index % FPattern.size()];
        bool noLink = false;
        QStringList onReport;
        for (int i = 0; i < persons; ++i) {
            // The counter runs over every person of every report, so the 6th, 12th, 18th and later
            // persons are unlinked whatever report they are on.
            const bool unlinked = FPersonIndex++ % 6 == 5;
            noLink = noLink || unlinked;
            WritePerson(fiNo, date, unlinked, onReport);
        }
        // The persons are written first so the comment can say Subject or Subjects.
        FComments.Add({fiNo, Comment(FR, reason, street, persons), NewUniqueKey()});

        // 60 percent get a CAD number: the two-digit year and six digits of day of year times 100
        // plus 0 to 99, e.g. day 45 of 2024 gives "24004537".
        const QString cadNo = FR.Percent(60)
                                  ? QStringLiteral("%1%2")
                                        .arg(date.year() % 100, 2, 10, QLatin1Char('0'))
                                        .arg(date.dayOfYear() * 100 + FR.Below(100), 6, 10, QLatin1Char('0'))
                                  : QString();
        // MNINOLINK, the last value, is true when any person of the report is unlinked.
        FReports.Add({fiNo,
                      date,
                      TimeText(minutes),
                      reason,
                      type < 80,
                      type >= 80 && type < 92,
                      type >= 92,
                      false,
                      AdTextOrNull(cadNo),
                      o.callNo,
                      o.name,
                      AdTextOrNull(o.unit),
                      o.perNo,
                      QString::number(houseNumber).rightJustified(6),
                      AdTextOrNull(street.quad),
                      street.name,
                      unit.isEmpty() ? AdNullText() : QVariant(unit.rightJustified(5)),
                      DemoTownCity(),
                      DemoTownState(),
                      DemoTownZip(),
                      DemoTownCounty(),
                      street.zone.rightJustified(4),
                      street.distGrid.rightJustified(4),
                      AdNullText(),
                      AdNullText(),
                      AdTextOrNull(o.userName),
                      date,
                      TimeText(entered),
                      editedDate,
                      editedTime,
                      false,
                      NullDate(),
                      NewUniqueKey(),
                      AdNullText(),
                      noLink});
    }

    // Writes what is still queued in all three tables; WriteReports calls it before each commit.
    void Flush() {
        FReports.Flush();
        FPersons.Flush();
        FComments.Flush();
    }
    int Reports() const { return FReports.Written(); }
    int Persons() const { return FPersons.Written(); }
    // The number of persons made up as NOLINK persons rather than taken from the MNI.
    int Unlinked() const { return FUnlinked; }
    int Comments() const { return FComments.Written(); }

private:
    // Needs FIReasons() to hold at least eight entries, one per weight.
    QString Reason() {
        // The share of each reason, in the order of the reason list.
        static const int weights[] = {30, 12, 14, 10, 8, 12, 10, 4};
        int pick = FR.Below(100);
        int i = 0;
        // The weights add to 100, so the loop always stops: a pick of 50 passes 30 and 12, leaves
        // 8, which is below 14, and gives the third reason.
        while (pick >= weights[i]) {
            pick -= weights[i];
            ++i;
        }
        return FIReasons()[i].Code;
    }

    void WritePerson(const QString& fiNo, const QDate& date, bool unlinked, QStringList& onReport) {
        TPerson p;
        if (unlinked) {
            // An unlinked person is made up and keyed "NOLINK" plus the next number padded to the
            // writer's digits, e.g. "NOLINK000001" in the demo load.
            p = MakePerson(FR,
                           QStringLiteral("NOLINK%1").arg(FNextNoLink++, FNoLinkDigits, 10, QLatin1Char('0')),
                           date, FS.ethnicities);
            ++FUnlinked;
        } else {
            // A person is on a report once.
            do {
                // The loop also stops once the report lists as many persons as the MNI holds, so a
                // very small MNI cannot loop for ever and a repeat is then accepted.
                p = FR.Pick(FS.mni);
            } while (onReport.contains(p.keldid) && onReport.size() < FS.mni.size());
        }
        onReport << p.keldid;
        // 30 percent of persons, and all of them when no status ids exist, get no status.
        const QVariant status =
            FS.statuses.isEmpty() || FR.Percent(30) ? NullInt() : QVariant(FR.Pick(FS.statuses));
        FPersons.Add({fiNo,
                      p.keldid,
                      p.lname,
                      p.fname,
                      AdTextOrNull(p.mname),
                      AdTextOrNull(p.title),
                      p.dob,
                      Age(p.dob, date),
                      p.race,
                      p.sex,
                      p.hispanic,
                      p.ethnicity,
                      p.height,
                      p.weight,
                      p.hair,
                      p.eyes,
                      p.ssn,
                      AdTextOrNull(p.idNo),
                      AdTextOrNull(p.idState),
                      AdTextOrNull(p.idType),
                      AdTextOrNull(p.birthCity),
                      AdTextOrNull(p.birthNation),
                      status,
                      NewUniqueKey()});
    }

    const TSources& FS;
    TDemoRandom& FR;
    // The number of persons per report, cycled by report index.
    QList<int> FPattern;
    // The number of the next unlinked person; it only grows, so keys are never reused within a
    // run.
    qint64 FNextNoLink;
    int FNoLinkDigits;
    int FPersonIndex = 0;
    int FUnlinked = 0;
    TBulkInsert FReports;
    TBulkInsert FPersons;
    TBulkInsert FComments;
};

// Report dates: `count` dates from `days` days before `today` to the day
// before it, evenly spread, oldest first.
QDate ReportDate(int index, int count, int days, const QDate& today) {
    // With zero or one report the single date is yesterday.
    if (count <= 1)
        return today.addDays(-1);
    // With count 5 and 730 days, index 0 falls 730 days back, index 2 366 days and index 4 one
    // day; qint64 keeps index * (days - 1) from overflowing for millions of reports.
    return today.addDays(-(days - qint64(index) * (days - 1) / (count - 1)));
}

// The highest sequence of the demo agency's FI numbers of a year (0 when none).
int HighestSequence(TVhConnection& fi, int year) {
    // The numbers start with the agency, two-digit year and FIR, e.g. "DPD24FIR" for 2024,
    // followed by six digits.
    const QString head = DemoAgencyAbbrev() + QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0')) +
                         QStringLiteral("FIR");
    // A range of the number's index, not a pattern: fast on a large table.
    const QString highest =
        fi.ExecScalar(
              QStringLiteral("SELECT MAX(FINO) FROM FI WHERE FINO BETWEEN :Low AND :High AND LEN(FINO) = :L"),
              {{QStringLiteral("Low"), head + QStringLiteral("000000")},
               {QStringLiteral("High"), head + QStringLiteral("999999")},
               {QStringLiteral("L"), int(head.size()) + 6}})
            .toString();
    // MAX of no rows gives a null, whose text is empty; otherwise the six digits after the head
    // are the sequence, e.g. "DPD24FIR000123" gives 123.
    return highest.isEmpty() ? 0 : highest.mid(head.size()).toInt();
}

// The last numbers issued per year follow the numbers used.
void RaiseNextNumbers(TVhConnection& cfg, const QHash<int, int>& lastByYear) {
    // All years are updated in one transaction, committed at the end.
    TVhTransaction t(cfg);
    for (auto it = lastByYear.begin(); it != lastByYear.end(); ++it) {
        const QVariantMap key{{QStringLiteral("A"), DemoAgencyAbbrev()},
                              {QStringLiteral("T"), QStringLiteral("FIR")},
                              {QStringLiteral("Y"), it.key()}};
        const QVariant last = cfg.ExecScalar(
            QStringLiteral(
                "SELECT LASTNUMBER FROM CfgNextNumber WHERE AGENCY = :A AND TYPE = :T AND NUMBERYEAR = :Y"),
            key);
        QVariantMap values = key;
        values.insert(QStringLiteral("N"), it.value());
        // A year without a row gets one, even when its highest sequence is 0 because no report of
        // that year exists.
        if (last.isNull()) {
            values.insert(QStringLiteral("K"), NewUniqueKey());
            cfg.Exec(
                QStringLiteral("INSERT INTO CfgNextNumber (AGENCY, TYPE, NUMBERYEAR, LASTNUMBER, UNIQUEKEY) "
                               "VALUES (:A, :T, :Y, :N, :K)"),
                values);
        } else if (last.toInt() < it.value()) {
            // The stored number is only raised, never lowered.
            cfg.Exec(
                QStringLiteral("UPDATE CfgNextNumber SET LASTNUMBER = :N WHERE AGENCY = :A AND TYPE = :T AND "
                               "NUMBERYEAR = :Y"),
                values);
        }
    }
    t.Commit();
}

// Writes `count` reports from `firstIndex` on, in batches of `batch`.
void WriteReports(const TAdDemoFIConnections& c, TReportWriter& w, int count, int years, const QDate& today,
                  int batch, const std::function<void(int done)>& progress) {
    // Each year that a report date can fall in starts after its highest stored sequence, so new
    // numbers continue the ones already used.
    const int days = years * 365;
    QHash<int, int> sequence; // year -> last sequence used
    for (int y = today.addDays(-days).year(); y <= today.year(); ++y)
        sequence.insert(y, HighestSequence(c.fi, y));
    for (int start = 0; start < count; start += batch) {
        // One transaction per batch: when a later batch fails, the batches before it stay
        // committed.
        TVhTransaction t(c.fi);
        const int end = qMin(count, start + batch);
        for (int i = start; i < end; ++i) {
            const QDate date = ReportDate(i, count, days, today);
            // Dates run oldest first, so each year's numbers rise with the dates, e.g. the first
            // 2024 report after DPD24FIR000123 gets DPD24FIR000124.
            const int seq = ++sequence[date.year()];
            // Six digits allow 999999 reports per year; the error stops the run in the middle of a
            // batch.
            if (seq > 999999)
                throw Exception(QStringLiteral("The FI numbers of %1 are used up.").arg(date.year()));
            const QString fiNo = DemoAgencyAbbrev() + QStringLiteral("%1FIR%2")
                                                          .arg(date.year() % 100, 2, 10, QLatin1Char('0'))
                                                          .arg(seq, 6, 10, QLatin1Char('0'));
            w.Write(i, fiNo, date, today);
        }
        // The writers are flushed before the commit so the batch's queued rows belong to its
        // transaction.
        w.Flush();
        t.Commit();
        if (progress)
            progress(end);
    }
    // Receives the last sequence used for every year in the range, including years where nothing
    // was added.
    RaiseNextNumbers(c.cfg, sequence);
}

// Officers are read first, so a workspace without them fails before the choice lists are read;
// group 39 fills the ethnicities and group 53 the statuses.
void ReadSources(const TAdDemoFIConnections& c, TSources& s) {
    ReadOfficers(c.empMast, s);
    s.ethnicities = ChoiceIds(c.cfg, 39);
    s.statuses = ChoiceIds(c.cfg, 53);
}

} // namespace

// --- the demo town ------------------------------------------------------------------

QString DemoTownCity() {
    // The demo town's address values, written into every report.
    return QStringLiteral("BROOKFIELD");
}
QString DemoTownState() {
    return QStringLiteral("OH");
}
QString DemoTownZip() {
    return QStringLiteral("44403");
}
QString DemoTownCounty() {
    return QStringLiteral("MARLOW");
}

const QList<TAdDemoStreet>& DemoTownStreets() {
    // A function-local static so that the references Pick returns stay valid; entries are picked
    // by index, so their order affects the streets drawn.
    static const QList<TAdDemoStreet> streets = {
        {"MAIN ST", "N", 100, 980, "1", "11"},        {"MAIN ST", "S", 100, 1250, "1", "12"},
        {"MARKET ST", "W", 100, 720, "1", "12"},      {"MARKET ST", "E", 100, 540, "1", "11"},
        {"CANAL ST", "E", 1, 410, "1", "11"},         {"CANAL ST", "W", 1, 380, "1", "13"},
        {"WATER ST", "", 10, 260, "1", "13"},         {"ELM ST", "", 100, 1480, "2", "21"},
        {"MAPLE AVE", "", 100, 1920, "2", "21"},      {"RIVERSIDE DR", "", 1200, 2650, "2", "22"},
        {"BRIDGE ST", "", 1, 340, "2", "22"},         {"WASHINGTON AVE", "", 200, 2200, "2", "23"},
        {"LINCOLN AVE", "", 200, 1800, "2", "23"},    {"4TH ST", "N", 100, 900, "2", "21"},
        {"5TH ST", "N", 100, 900, "2", "21"},         {"ORCHARD LN", "S", 1, 140, "3", "31"},
        {"DEPOT RD", "", 10, 1600, "3", "32"},        {"MILL CREEK RD", "", 2000, 6800, "3", "33"},
        {"STATE ROUTE 7", "", 4000, 9800, "3", "33"}, {"HUBBARD RD", "", 100, 3400, "3", "32"},
        {"PARK AVE", "", 100, 860, "3", "31"},        {"CHURCH ST", "", 10, 420, "1", "13"},
        {"HIGH ST", "", 100, 1100, "2", "23"},        {"WARREN SHARON RD", "", 5000, 8900, "3", "33"},
    };
    return streets;
}

// --- loading ------------------------------------------------------------------------

TAdDemoFISummary LoadDemoFI(const TAdDemoFIConnections& c, const QDate& today) {
    // The timer covers the whole load, MNI and reports, for the summary.
    QElapsedTimer timer;
    timer.start();
    TSources s;
    ReadSources(c, s);
    // A fixed seed: the same workspace contents and date give the same persons and reports.
    TDemoRandom r(20240310);

    TAdDemoFISummary summary;
    {
        // The MNI rows use their own connection and transaction, committed before any report is
        // written, so they stay if writing the reports fails.
        TVhTransaction t(c.mni);
        TBulkInsert mni(c.mni, QStringLiteral("MNI"), kMniColumns);
        for (int i = 0; i < DemoMniPersons; ++i) {
            // KELDIDs run from 10000001 upward; each one also serves as the person's MNINO.
            TPerson p = MakePerson(r, QString::number(10000001 + i), today, s.ethnicities);
            // A few persons whose records are private.
            const bool leo = i % 67 == 11;
            const bool stateAttorney = i % 97 == 40;
            // Created 760 to 3650 days before today, during office hours.
            const QDate created = today.addDays(-r.Range(760, 3650));
            mni.Add({p.keldid,
                     p.keldid,
                     p.lname,
                     p.fname,
                     AdTextOrNull(p.mname),
                     AdTextOrNull(p.title),
                     p.dob,
                     Age(p.dob, today),
                     p.race,
                     p.sex,
                     p.hispanic,
                     p.ethnicity,
                     p.height,
                     p.weight,
                     p.hair,
                     p.eyes,
                     p.ssn,
                     AdTextOrNull(p.idNo),
                     AdTextOrNull(p.idState),
                     AdTextOrNull(p.idType),
                     AdTextOrNull(p.birthCity),
                     AdNullText(),
                     AdNullText(),
                     AdTextOrNull(p.birthNation),
                     AdTextOrNull(p.birthNation),
                     leo,
                     stateAttorney,
                     false,
                     false,
                     false,
                     created,
                     TimeText(r.Range(8 * 60, 17 * 60)),
                     AdTextOrNull(s.defaultUser),
                     NewUniqueKey()});
            // The persons just written become the pool the reports link to.
            s.mni << p;
        }
        mni.Flush();
        t.Commit();
        summary.mniPersons = mni.Written();
    }

    // One to three persons per report, 1.5 on average.
    TReportWriter w(c.fi, s, r, {1, 2, 1, 3, 1, 2, 1, 1, 2, 1}, 1, 6);
    // The batch equals the report count, so all demo reports are written in one transaction, over
    // two years, with no progress output.
    WriteReports(c, w, DemoFIReports, 2, today, DemoFIReports, {});
    summary.reports = w.Reports();
    summary.persons = w.Persons();
    summary.unlinkedPersons = w.Unlinked();
    summary.comments = w.Comments();
    summary.milliseconds = timer.elapsed();
    return summary;
}

// Adds reports to an existing workspace, linking their persons to the MNI rows already stored
// there.
TAdDemoFISummary GenerateFIReports(const TAdDemoFIConnections& c, const TAdGenerateOptions& options) {
    if (options.reports <= 0)
        throw Exception(QStringLiteral("The number of reports must be positive."));
    QElapsedTimer timer;
    timer.start();
    TSources s;
    ReadSources(c, s);
    // The MNI is read after the officers and choice lists, and reports can only be made when it
    // holds someone.
    ReadMniPersons(c.mni, s);
    if (s.mni.isEmpty())
        throw Exception(QStringLiteral("The workspace holds no MNI persons (create it with --demo first)."));
    const QDate today = options.today.isValid() ? options.today : QDate::currentDate();

    // Enough years that no year runs out of numbers.
    int years = 2;
    // Starts at two years and adds one until the existing numbers plus the new reports fit in
    // every year; each pass queries the highest sequences again.
    while (true) {
        QHash<int, int> perYear;
        for (int y = today.addDays(-years * 365).year(); y <= today.year(); ++y)
            perYear.insert(y, HighestSequence(c.fi, y));
        const int days = years * 365;
        // The dates are spread evenly: count the reports of each year.
        QHash<int, int> counts;
        // Samples at most about 20000 dates: with 1000000 reports the step is 50 and each sample
        // counts for 50 reports.
        const int step = qMax(1, options.reports / 20000);
        for (int i = 0; i < options.reports; i += step)
            counts[ReportDate(i, options.reports, days, today).year()] += step;
        bool fits = true;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            fits = fits && perYear.value(it.key()) + it.value() + step <= 999999;
        if (fits)
            break;
        ++years;
    }

    // Unlinked persons get numbers of nine digits after the highest given before.
    const QString highestNoLink =
        c.fi.ExecScalar(
                QStringLiteral("SELECT MAX(KELDID) FROM FI_PER WHERE KELDID BETWEEN 'NOLINK100000000' AND "
                               "'NOLINK999999999' AND LEN(KELDID) = 15"))
            .toString();
    // mid(6) drops "NOLINK"; with none stored the base is 100000000, so the first new key is
    // NOLINK100000001, which is also 15 characters long.
    const qint64 noLinkBase = highestNoLink.isEmpty() ? 100000000 : highestNoLink.mid(6).toLongLong();
    // The indexes of a large table stay in memory (the default page cache of
    // SQLite is a few megabytes).
    if (c.fi.Backend() == TVhBackend::SQLite)
        c.fi.ExecNative(QStringLiteral("PRAGMA cache_size = -262144"));
    // The seed comes from the date and the report count, so repeating a run with both unchanged
    // repeats the picks.
    TDemoRandom r(quint32(today.toJulianDay()) ^ quint32(options.reports));
    // One to three persons per report, two on average.
    TReportWriter w(c.fi, s, r, {1, 2, 3, 2}, noLinkBase + 1, 9);
    // A batch size below 1 is taken as 1.
    const int batch = qMax(1, options.batchReports);
    // The progress callback receives "done of total (seconds)", e.g. "5000 of 20000 reports (3.2
    // s)".
    WriteReports(c, w, options.reports, years, today, batch, [&](int done) {
        if (options.progress)
            options.progress(QStringLiteral("%1 of %2 reports (%3 s)")
                                 .arg(done)
                                 .arg(options.reports)
                                 .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1));
    });
    TAdDemoFISummary summary;
    summary.reports = w.Reports();
    summary.persons = w.Persons();
    summary.unlinkedPersons = w.Unlinked();
    summary.comments = w.Comments();
    summary.milliseconds = timer.elapsed();
    return summary;
}
