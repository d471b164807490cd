/*
 * Fills the CAD geography table and the CFG report catalogue for the demo town. AreaValues gives
 * each CADGEO row the town's city, state and zip, plus area levels derived from its street's zone
 * and sub-area. InsertGeo then adds a map position from a running row index and a fresh unique
 * key, and writes the row. LoadDemoGeography writes street blocks, then intersections, then
 * places, all in one transaction on the CAD connection. One index runs across all three groups, so
 * positions keep varying between them. LoadDemoReportCatalogue writes each catalogue entry as a
 * report row and an applicability row linked by key.
 */
#include "adDemoGeography.h"

#include "adDemoFI.h"
#include "adDemoRows.h"

#include "core/utUniqueKey.h"

#include <QVariantMap>
#include <algorithm>

namespace {

// The demo town lies around 41.23 N, 80.55 W; each street gets its own
// stretch of the map.
constexpr double TownY = 41.2300;
constexpr double TownX = -80.5560;

// The areas of a street: zone and district from the street list, the other
// levels made from them.
QVariantMap AreaValues(const TAdDemoStreet& s) {
    // Law sub-area 2 appends 'A' to sub-area 1. The fire sub-areas prefix the zone with "F" and
    // "ST", and EMS sub-area 1 prefixes it with "E". Every third level and EMS sub-area 2 are
    // stored as null text. A new map is returned on each call, so callers can add their own
    // columns to it.
    return {
        {QStringLiteral("CITY"), DemoTownCity()},
        {QStringLiteral("STATE"), DemoTownState()},
        {QStringLiteral("ZIP"), DemoTownZip()},
        {QStringLiteral("GEO_PRIMARY_AREA"), s.zone},
        {QStringLiteral("GEO_LAW_SUB1"), s.distGrid},
        {QStringLiteral("GEO_LAW_SUB2"), s.distGrid + QLatin1Char('A')},
        {QStringLiteral("GEO_LAW_SUB3"), AdNullText()},
        {QStringLiteral("GEO_FIRE_SUB1"), QStringLiteral("F") + s.zone},
        {QStringLiteral("GEO_FIRE_SUB2"), QStringLiteral("ST") + s.zone},
        {QStringLiteral("GEO_FIRE_SUB3"), AdNullText()},
        {QStringLiteral("GEO_EMS_SUB1"), QStringLiteral("E") + s.zone},
        {QStringLiteral("GEO_EMS_SUB2"), AdNullText()},
        {QStringLiteral("GEO_EMS_SUB3"), AdNullText()},
    };
}

// The row is taken by value, so adding MAP_Y, MAP_X and UNIQUEKEY leaves the caller's map
// unchanged.
void InsertGeo(TVhConnection& cad, QVariantMap row, int index) {
    // The offsets cycle through 17 latitude steps and 13 longitude steps. Since 17 and 13 share no
    // factor, a pair of offsets recurs only every 221 rows. Example: index 20 gives Y + 0.0011 × 3
    // = +0.0033 and X + 0.0013 × 7 = +0.0091.
    row.insert(QStringLiteral("MAP_Y"), TownY + 0.0011 * (index % 17));
    row.insert(QStringLiteral("MAP_X"), TownX + 0.0013 * (index % 13));
    row.insert(QStringLiteral("UNIQUEKEY"), NewUniqueKey());
    AdInsertRow(cad, QStringLiteral("CADGEO"), row);
}

} // namespace

// Built once on first call. Each place's street must be a name in DemoTownStreets, because
// LoadDemoGeography looks it up there to get its area values and direction.
const QList<TAdDemoPlace>& DemoTownPlaces() {
    static const QList<TAdDemoPlace> places = {
        {QStringLiteral("BROOKFIELD CITY HALL"), QStringLiteral("CH"), 101, QStringLiteral("MAIN ST")},
        {QStringLiteral("BROOKFIELD POLICE DEPARTMENT"), QStringLiteral("PD"), 105,
         QStringLiteral("MAIN ST")},
        {QStringLiteral("BROOKFIELD HIGH SCHOOL"), QStringLiteral("BHS"), 614,
         QStringLiteral("WASHINGTON AVE")},
        {QStringLiteral("RIVERSIDE PARK"), QStringLiteral("RSP"), 1300, QStringLiteral("RIVERSIDE DR")},
        {QStringLiteral("MARLOW COUNTY FAIRGROUNDS"), QStringLiteral("FAIR"), 2400,
         QStringLiteral("DEPOT RD")},
        {QStringLiteral("CANAL STREET MARKET"), QStringLiteral("CSM"), 201, QStringLiteral("CANAL ST")},
        {QStringLiteral("ST. MARY'S CHURCH"), QStringLiteral("STM"), 120, QStringLiteral("CHURCH ST")},
        {QStringLiteral("BROOKFIELD PUBLIC LIBRARY"), QStringLiteral("LIB"), 310, QStringLiteral("HIGH ST")},
        {QStringLiteral("GREYHOUND BUS DEPOT"), QStringLiteral("BUS"), 40, QStringLiteral("DEPOT RD")},
        {QStringLiteral("MILL CREEK TRUCK STOP"), QStringLiteral("MCTS"), 6200,
         QStringLiteral("MILL CREEK RD")},
    };
    return places;
}

// The first two entries are single-record reports that take their number as parameter FINO, and
// only the first is flagged as default. The list reports have no parameter name, which
// LoadDemoReportCatalogue stores as null.
const QList<TAdDemoReport>& DemoFIReportCatalogue() {
    static const QList<TAdDemoReport> reports = {
        {QStringLiteral("Field Interview Report"), QStringLiteral("FIReport.rpt"), true,
         QStringLiteral("FINO"), QStringLiteral("FI"), true},
        {QStringLiteral("Field Interview Persons"), QStringLiteral("FIPersons.rpt"), true,
         QStringLiteral("FINO"), QStringLiteral("FI"), false},
        {QStringLiteral("Field Interviews by Officer"), QStringLiteral("FIByOfficer.rpt"), false, QString(),
         QStringLiteral("FI"), false},
        {QStringLiteral("Field Interviews by Street"), QStringLiteral("FIByStreet.rpt"), false, QString(),
         QStringLiteral("FI"), false},
    };
    return reports;
}

TAdDemoGeographySummary LoadDemoGeography(TVhConnection& cad) {
    TAdDemoGeographySummary summary;
    const QList<TAdDemoStreet>& streets = DemoTownStreets();
    TVhTransaction t(cad);
    int index = 0;
    for (int i = 0; i < streets.size(); ++i) {
        const TAdDemoStreet& s = streets[i];
        // Both neighbours wrap around the list: the last street's next is the first, and `other`
        // lies five places on, modulo the count.
        const TAdDemoStreet& next = streets[(i + 1) % streets.size()];
        const TAdDemoStreet& other = streets[(i + 5) % streets.size()];
        // Integer division splits the house numbers into two blocks; e.g. 100–199 gives middle
        // 149, so the blocks are 100–149 and 150–199. The first block's cross street is the next
        // street, and the second block's is the one five places on.
        const int middle = (s.lowNumber + s.highNumber) / 2;
        const struct {
            int from, to;
            const TAdDemoStreet& cross;
        } blocks[] = {{s.lowNumber, middle, next}, {middle + 1, s.highNumber, other}};
        for (const auto& b : blocks) {
            // Each block gets an odd-side row and an even-side row, so every street yields four
            // range rows.
            for (const char* side : {"O", "E"}) {
                QVariantMap row = AreaValues(s);
                row.insert(QStringLiteral("STREET"), s.name);
                row.insert(QStringLiteral("DIRECTION"), AdTextOrNull(s.quad));
                row.insert(QStringLiteral("RANGE_FROM"), b.from);
                row.insert(QStringLiteral("RANGE_TO"), b.to);
                row.insert(QStringLiteral("ODD_EVEN"), QString::fromLatin1(side));
                row.insert(QStringLiteral("CROSS1"), b.cross.name);
                row.insert(QStringLiteral("CROSS2"), AdNullText());
                InsertGeo(cad, row, index++);
                ++summary.streetRanges;
            }
        }
        // Where the street meets the next one of the list.
        if (next.name != s.name) {
            QVariantMap row = AreaValues(s);
            row.insert(QStringLiteral("STREET"), s.name);
            row.insert(QStringLiteral("DIRECTION"), AdTextOrNull(s.quad));
            row.insert(QStringLiteral("RANGE_FROM"), 0);
            row.insert(QStringLiteral("RANGE_TO"), 0);
            row.insert(QStringLiteral("ODD_EVEN"), QStringLiteral("A"));
            row.insert(QStringLiteral("CROSS1"), next.name);
            row.insert(QStringLiteral("CROSS2"), other.name);
            row.insert(QStringLiteral("CROSS1_LOOKUP"), true);
            row.insert(QStringLiteral("CROSS2_LOOKUP"), true);
            InsertGeo(cad, row, index++);
            ++summary.intersections;
        }
    }
    // Each place becomes a single-address row. From and to are both its house number, and the side
    // follows its parity: 614 gives "E", 101 gives "O". DIR1 reads e.g. "614 WASHINGTON AVE".
    for (const TAdDemoPlace& p : DemoTownPlaces()) {
        const auto street = std::find_if(streets.cbegin(), streets.cend(),
                                         [&](const TAdDemoStreet& s) { return s.name == p.street; });
        Q_ASSERT(street != streets.cend());
        QVariantMap row = AreaValues(*street);
        row.insert(QStringLiteral("STREET"), street->name);
        row.insert(QStringLiteral("DIRECTION"), AdTextOrNull(street->quad));
        row.insert(QStringLiteral("RANGE_FROM"), p.houseNumber);
        row.insert(QStringLiteral("RANGE_TO"), p.houseNumber);
        row.insert(QStringLiteral("ODD_EVEN"), p.houseNumber % 2 ? QStringLiteral("O") : QStringLiteral("E"));
        row.insert(QStringLiteral("PLACENAME"), p.name);
        row.insert(QStringLiteral("QK_PLACE"), p.quickKey);
        row.insert(QStringLiteral("DIR1"), QStringLiteral("%1 %2").arg(p.houseNumber).arg(street->name));
        InsertGeo(cad, row, index++);
        ++summary.places;
    }
    // Nothing is committed before this point, so all CADGEO rows of the run go in together.
    t.Commit();
    return summary;
}

// Returns the number of catalogue entries written; each entry adds two rows.
int LoadDemoReportCatalogue(TVhConnection& cfg) {
    TVhTransaction t(cfg);
    int count = 0;
    for (const TAdDemoReport& r : DemoFIReportCatalogue()) {
        // The same key becomes the report's UNIQUEKEY and the applicability row's FK_Report, which
        // ties the two rows together. Every applicability row is for program group "FI".
        const QString key = NewUniqueKey();
        AdInsertRow(cfg, QStringLiteral("CfgReports"),
                    {{QStringLiteral("UNIQUEKEY"), key},
                     {QStringLiteral("Title"), r.title},
                     {QStringLiteral("FileName"), r.fileName},
                     {QStringLiteral("SingleRecordRpt"), r.singleRecord},
                     {QStringLiteral("ReportNumParamName"), AdTextOrNull(r.reportNumParamName)}});
        AdInsertRow(cfg, QStringLiteral("CfgReportApplicability"),
                    {{QStringLiteral("UNIQUEKEY"), NewUniqueKey()},
                     {QStringLiteral("ProgramGroup"), QStringLiteral("FI")},
                     {QStringLiteral("ReportType"), r.reportType},
                     {QStringLiteral("FK_Report"), key},
                     {QStringLiteral("DefaultReport"), r.defaultReport}});
        ++count;
    }
    t.Commit();
    return count;
}
