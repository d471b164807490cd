#include "adDemoData.h"

#include "core/utErrors.h"
#include "core/utUniqueKey.h"
#include "db/VhBackend.h"

#include <QStringList>
#include <QVariantMap>

namespace {

struct TDemoOfficer {
    const char* callNo;
    const char* name;
    const char* unit;
    const char* perNo;
};

const TDemoOfficer Officers[] = {
    {"101", "HARLAN, MARGARET A", "PATROL A SHIFT", "1001"},
    {"114", "OKAFOR, DANIEL", "PATROL B SHIFT", "1014"},
    {"207", "LINDQVIST, ERIK J", "STREET CRIMES UNIT", "1207"},
};

struct TDemoPerson {
    const char* keldid; // "NOLINK..." for a person not linked to the master name index
    const char* last;
    const char* first;
    const char* middle;
    int birthYear, birthMonth, birthDay;
    const char* race;
    const char* sex;
    bool hispanic;
    const char* height;
    int weight;
    const char* hair;
    const char* eyes;
};

struct TDemoReport {
    int daysAgo;
    const char* time;
    const char* reason; // reason code
    char type;          // 'F' field interview, 'I' intelligence, 'S' search warrant
    const char* cadNo;
    int officer; // index into Officers
    const char* houseNo;
    const char* quad;
    const char* street;
    const char* houseSu;
    const char* zone;
    const char* distGrid;
    const char* comment;
    QList<TDemoPerson> persons;
};

// The demo town: Brookfield, Marlow County.
const char* const City = "BROOKFIELD";
const char* const State = "OH";
const char* const Zip = "44403";
const char* const County = "MARLOW";

// clang-format off
QList<TDemoReport> Reports() {
    return {
        {2, "22:15", "007", 'F', "C2400318", 0, "412", "N", "MAIN ST", "", "1", "12",
         "Subject observed checking door handles of parked vehicles in the lot behind the pharmacy. "
         "States he was looking for his own car. No vehicle registered to him in the lot.",
         {{"NOLINK000001", "PRUITT", "GORDON", "LEE", 1991, 3, 14, "W", "M", false, "511", 175, "BRO", "BLU"}}},
        {5, "14:40", "002", 'F', "C2400297", 1, "1780", "", "RIVERSIDE DR", "4B", "2", "21",
         "Traffic stop of a grey sedan matching the description of the vehicle seen leaving the Elm St "
         "burglary. Both occupants identified; driver cited for an expired registration.",
         {{"10000412", "ESPINOZA", "RAMON", "", 1988, 11, 2, "W", "M", true, "509", 160, "BLK", "BRO"},
          {"NOLINK000002", "ESPINOZA", "LUCIA", "M", 1993, 6, 21, "W", "F", true, "504", 128, "BLK", "BRO"}}},
        {9, "01:05", "005", 'I', "", 2, "23", "E", "CANAL ST", "", "1", "11",
         "Information from a confidential source: the subject is storing stolen bicycles in the garage "
         "at this address. Subject matches the description given by the victim of the 4th St theft.",
         {{"10000388", "WYATT", "COREY", "J", 2002, 1, 30, "B", "M", false, "601", 190, "BLK", "BRO"}}},
        {16, "10:30", "006", 'F', "C2400201", 0, "9", "S", "ORCHARD LN", "LOT 7", "3", "31",
         "Stop at the request of detectives. Subject cooperative, gave his current address and "
         "employer. No further action.",
         {{"10000102", "HALVERSEN", "TOBIAS", "", 1979, 8, 9, "W", "M", false, "600", 210, "BLN", "GRN"}}},
        {27, "18:55", "004", 'S', "C2400150", 2, "305", "W", "MARKET ST", "", "2", "22",
         "Persons present during the execution of the search warrant at this address.",
         {{"NOLINK000003", "BAPTISTE", "NADIA", "", 1999, 12, 1, "B", "F", false, "507", 140, "BLK", "BRO"},
          {"NOLINK000004", "KOWALCZYK", "PIOTR", "A", 1985, 4, 17, "W", "M", false, "510", 182, "BRO", "HAZ"}}},
        {41, "03:20", "001", 'F', "", 1, "88", "", "DEPOT RD", "", "3", "32",
         "Subject walking near the closed service station. Resembles the composite from the armed "
         "robbery of the Depot Rd mini-mart. Photographed with consent.",
         {{"10000233", "MERCER", "DWAYNE", "R", 1996, 9, 25, "B", "M", false, "508", 165, "BLK", "BRO"}}},
    };
}
// clang-format on

// The statement text is fixed; the values are bound.
void InsertRow(TVhConnection& c, const QString& table, const QVariantMap& values) {
    QStringList columns;
    QStringList params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        columns << QLatin1Char('[') + it.key() + QLatin1Char(']');
        params << QLatin1Char(':') + it.key();
    }
    c.Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
               .arg(table, columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
           values);
}

QString RightJustified(const char* text, int width) {
    return QString::fromUtf8(text).rightJustified(width);
}

// An optional text: NULL when empty.
QVariant Optional(const QString& text) {
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace

QString DemoAgencyAbbrev() {
    return QStringLiteral("DPD");
}
QString DemoAgencyName() {
    return QStringLiteral("BROOKFIELD POLICE DEPARTMENT");
}

TAdDemoSummary LoadDemoFieldInterviews(TVhConnection& fi, const QDate& today) {
    TAdDemoSummary summary;
    const QList<TDemoReport> reports = Reports();
    fi.BeginTransaction();
    try {
        int sequence = 0;
        for (const TDemoReport& r : reports) {
            const QDate date = today.addDays(-r.daysAgo);
            const QString fiNo = QStringLiteral("%1%2FIR%3")
                                     .arg(DemoAgencyAbbrev())
                                     .arg(date.year() % 100, 2, 10, QLatin1Char('0'))
                                     .arg(++sequence, 6, 10, QLatin1Char('0'));
            const TDemoOfficer& o = Officers[r.officer];
            bool notLinked = false;
            for (const TDemoPerson& p : r.persons)
                notLinked = notLinked || QString::fromLatin1(p.keldid).startsWith(QLatin1String("NOLINK"));
            const QString entered = QString::fromLatin1(r.time);
            InsertRow(
                fi, QStringLiteral("FI"),
                {{QStringLiteral("FINO"), fiNo},
                 {QStringLiteral("DATE"), date},
                 {QStringLiteral("TIME"), QString::fromLatin1(r.time)},
                 {QStringLiteral("REASON"), QString::fromLatin1(r.reason)},
                 {QStringLiteral("INTER"), r.type == 'F'},
                 {QStringLiteral("INTEL"), r.type == 'I'},
                 {QStringLiteral("SWARRANT"), r.type == 'S'},
                 {QStringLiteral("CRIMESTOP"), false},
                 {QStringLiteral("CADNO"), Optional(QString::fromLatin1(r.cadNo))},
                 {QStringLiteral("OFFNO"), QString::fromLatin1(o.callNo)},
                 {QStringLiteral("OFFNAME"), QString::fromLatin1(o.name)},
                 {QStringLiteral("OFFUNIT"), QString::fromLatin1(o.unit)},
                 {QStringLiteral("OFFPERNO"), QString::fromLatin1(o.perNo)},
                 {QStringLiteral("HOUSENU"), RightJustified(r.houseNo, 6)},
                 {QStringLiteral("QUAD"), Optional(QString::fromLatin1(r.quad))},
                 {QStringLiteral("STREET"), QString::fromLatin1(r.street)},
                 {QStringLiteral("HOUSESU"), Optional(*r.houseSu ? RightJustified(r.houseSu, 5) : QString())},
                 {QStringLiteral("CITY"), QString::fromLatin1(City)},
                 {QStringLiteral("STATE"), QString::fromLatin1(State)},
                 {QStringLiteral("ZIP"), QString::fromLatin1(Zip)},
                 {QStringLiteral("COUNTY"), QString::fromLatin1(County)},
                 {QStringLiteral("ZONE"), RightJustified(r.zone, 4)},
                 {QStringLiteral("DISTGRID"), RightJustified(r.distGrid, 4)},
                 {QStringLiteral("REPTAKER"), QStringLiteral("RECORDS1")},
                 {QStringLiteral("REPTAKERD"), date},
                 {QStringLiteral("REPTAKERT"), entered},
                 {QStringLiteral("TRANSMITTED"), false},
                 {QStringLiteral("UNIQUEKEY"), NewUniqueKey()},
                 {QStringLiteral("MNINOLINK"), notLinked}});
            ++summary.reports;
            InsertRow(fi, QStringLiteral("FI_COM"),
                      {{QStringLiteral("FINO"), fiNo},
                       {QStringLiteral("COMMENTS"), QString::fromUtf8(r.comment)},
                       {QStringLiteral("UNIQUEKEY"), NewUniqueKey()}});
            ++summary.comments;
            for (const TDemoPerson& p : r.persons) {
                const QDate dob(p.birthYear, p.birthMonth, p.birthDay);
                int age = date.year() - dob.year();
                if (date.toString(QStringLiteral("MMdd")) < dob.toString(QStringLiteral("MMdd")))
                    --age;
                InsertRow(fi, QStringLiteral("FI_PER"),
                          {{QStringLiteral("FINO"), fiNo},
                           {QStringLiteral("KELDID"), QString::fromLatin1(p.keldid)},
                           {QStringLiteral("LNAME"), QString::fromLatin1(p.last)},
                           {QStringLiteral("FNAME"), QString::fromLatin1(p.first)},
                           {QStringLiteral("MNAME"), Optional(QString::fromLatin1(p.middle))},
                           {QStringLiteral("DOB"), dob},
                           {QStringLiteral("APPROX_AGE"), QString::number(age)},
                           {QStringLiteral("RACE"), QString::fromLatin1(p.race)},
                           {QStringLiteral("SEX"), QString::fromLatin1(p.sex)},
                           {QStringLiteral("HISPANIC"), p.hispanic},
                           {QStringLiteral("HEIGHT"), QString::fromLatin1(p.height)},
                           {QStringLiteral("WEIGHT"), p.weight},
                           {QStringLiteral("HAIR"), QString::fromLatin1(p.hair)},
                           {QStringLiteral("EYES"), QString::fromLatin1(p.eyes)},
                           {QStringLiteral("UNIQUEKEY"), NewUniqueKey()}});
                ++summary.persons;
            }
        }
        fi.Commit();
    } catch (...) {
        fi.Rollback();
        throw;
    }
    return summary;
}

TAdDemoSummary LoadDemoData(const TAdConnectFunction& connect, const QDate& today) {
    auto fi = connect(QStringLiteral("FI"));
    return LoadDemoFieldInterviews(*fi, today);
}
