#pragma once
// Demo geography and report catalogue.
//
// LoadDemoGeography fills CADGEO of the CAD database with the demo town's
// streets (DemoTownStreets(): for each street its odd and its even house
// numbers in two blocks, each block ending at the next street of the list as
// its cross street), the intersections of those streets (rows with
// CROSS1/CROSS2 offered for look-up) and the town's places and landmarks with
// their quick keys (DemoTownPlaces()).  Every row lies in Brookfield, OH
// 44403, in the zone and district of its street.
//
// LoadDemoReportCatalogue fills CfgReports and CfgReportApplicability of the
// CFG database with the FI program group's reports (DemoFIReportCatalogue()): the
// single-record FI report (the group's default) and the list reports.

#include <QList>
#include <QString>

class TVhConnection;

struct TAdDemoPlace {
    QString name;     // "BROOKFIELD CITY HALL"
    QString quickKey; // "CH"
    int houseNumber;
    QString street; // one of DemoTownStreets()
};
const QList<TAdDemoPlace>& DemoTownPlaces();

struct TAdDemoReport {
    QString title;
    QString fileName;
    bool singleRecord;
    QString reportNumParamName; // empty: none
    QString reportType;
    bool defaultReport;
};
// The reports of the program group "FI".
const QList<TAdDemoReport>& DemoFIReportCatalogue();

struct TAdDemoGeographySummary {
    int streetRanges = 0;
    int intersections = 0;
    int places = 0;
    int reports = 0;
};

// Each loads in one transaction; raises EDatabaseError on failure (nothing
// of the failing loader is kept).
TAdDemoGeographySummary LoadDemoGeography(TVhConnection& cad);
int LoadDemoReportCatalogue(TVhConnection& cfg);
