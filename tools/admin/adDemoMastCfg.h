#pragma once
// Demo master configuration: agencies, employees, code tables, suite-wide
// settings, next numbers, counties and choice lists, area-level captions.
//
// The demo town is Brookfield in Marlow County, Ohio.  Its police department
// (DemoAgencyAbbrev() "DPD", DemoAgencyName()) is the primary agency; the
// county's sheriff's office (DemoSecondAgencyAbbrev() "MCSO", whose name
// holds an apostrophe) is the second agency.  CFGAGNCY.ORG_STATE of DPD is
// the state's name ("OHIO", translated to its code through CFGSTATE), that of
// MCSO the code itself.
//
// LoadDemoMastCfg writes, in one transaction per database:
//   CFG      CFGAGNCY (2 agencies), CFGDivisions, CFGRACE/CFGGEND/CFGHAIR/
//            CFGEYES with their FBI tables, CFGSTATE (50 states and DC),
//            CfgStateCounty (the counties of Ohio - Marlow among them - and of
//            neighbouring Pennsylvania; ERIE and MERCER exist in both),
//            CfgChoices groups 39 (ethnicity) and 53 (FI person status, one
//            choice switched off), SHAREDINI (JuvenileAges General, S and V:
//            18), CfgNextNumber (FIR of the year of `today`, last number 0,
//            for both agencies), CfgCourtTypes;
//   EMPMAST  EMPMAST: the employees of both agencies (DemoEmployees()), with
//            call numbers, ranks, units and divisions; some hidden (retired
//            or resigned), one without a call number (records supervisor,
//            personnel number 1000, the user of the operating-system account
//            in the access demo);
//   CAD      vwvh_CfgGeoAreaNames: ZONE, DISTRICT, GRID, SECTOR.
// The FI demo loads after it and raises the FIR numbers of DPD to the numbers
// its reports use (upsert).
//
// The FI reasons are fixed in the FI module; they have no table.

#include <QDate>
#include <QList>
#include <QString>

class TVhConnection;

QString DemoSecondAgencyAbbrev(); // "MCSO"
QString DemoSecondAgencyName();   // "MARLOW COUNTY SHERIFF'S OFFICE"

// The settings the master configuration demo writes to SHAREDINI.
inline constexpr int DemoJuvenileAge = 18;

struct TAdDemoEmployee {
    QString perNo;
    QString callNo; // empty: none
    QString lastName;
    QString firstName;
    QString middleName;
    QString title; // "PTL", "SGT", ...
    QString rank;
    QString unit;
    QString division; // CFGDivisions.DIVISION
    QString agency;
    bool hidden = false;
    // "LAST, FIRST M" as EMPMAST.NAME holds it.
    QString Name() const;
};
// The demo employees, in personnel-number order within each agency.
const QList<TAdDemoEmployee>& DemoEmployees();

struct TAdDemoMastCfgSummary {
    int agencies = 0;
    int employees = 0;
    int hiddenEmployees = 0;
    int counties = 0;
    int choices = 0;
    int codeRows = 0; // rows of the race, gender, hair, eyes and state tables (without the FBI tables)
};

// Loads the demo into empty CFG, EMPMAST and CAD databases.  Raises
// EDatabaseError on failure (the rows of the failing database are rolled
// back).
TAdDemoMastCfgSummary LoadDemoMastCfg(TVhConnection& cfg, TVhConnection& empMast, TVhConnection& cad,
                                      const QDate& today);
