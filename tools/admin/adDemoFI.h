#pragma once
// Demo persons of the master name index and demo field-interview reports,
// and the generator of large FI databases.
//
// The demo town is Brookfield, Marlow County, Ohio; its streets (with house
// number ranges and the geographic area and sub-area of each) are listed by
// DemoTownStreets.  The reports belong to the demo agency (DemoAgencyAbbrev)
// and are written by its officers: the employees of the agency who work the
// street (titles PTL, SGT and DET), have a call number and are not hidden
// (EMPMAST, loaded before by the master-configuration demo).  A report is
// entered by the user of its officer when the officer has one (Users), else
// by the first user by name.  Reasons are the FI reasons of the FI module;
// ethnicity and person status are choices of groups 39 and 53 (CfgChoices,
// those switched on).
//
// LoadDemoFI writes, in one transaction per database:
//   - DemoMniPersons persons to MNI (KELDID 10000001 on);
//   - DemoFIReports reports, spread evenly over the two years before `today`
//     (the newest one the day before), numbered per year DPD<yy>FIR000001 on,
//     each with one comment and one to three persons: DemoFIPersons persons
//     in all, of whom DemoFIUnlinkedPersons are not linked to the MNI
//     (KELDID NOLINK000001 on) and the others copy an MNI person; MNINOLINK
//     is set exactly on the reports with an unlinked person;
//   - the FI numbers used, as the last numbers issued per year (CfgNextNumber
//     of the demo agency), so new reports continue after them.
// The values come from a generator with a fixed seed: the same `today` gives
// the same demo.
//
// GenerateFIReports adds any number of reports of the same kind to a
// workspace that holds the demo (it needs the officers and MNI persons):
// two persons per report on average (one in six not linked), one comment
// each, dates spread over the last two years (more years when a year's
// numbers would not suffice), numbers after the highest of each year.  Rows
// go in with prepared multi-row INSERT statements, one transaction per batch.

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class TVhConnection;

// The demo town.
QString DemoTownCity();   // "BROOKFIELD"
QString DemoTownState();  // "OH"
QString DemoTownZip();    // "44403"
QString DemoTownCounty(); // "MARLOW"

struct TAdDemoStreet {
    QString name;  // "MAIN ST"
    QString quad;  // street direction, may be empty
    int lowNumber; // house numbers on it
    int highNumber;
    QString zone;     // primary geographic area
    QString distGrid; // geographic sub-area 1
};
const QList<TAdDemoStreet>& DemoTownStreets();

// The demo's counts.
inline constexpr int DemoMniPersons = 200;
inline constexpr int DemoFIReports = 500;
inline constexpr int DemoFIPersons = 750;
inline constexpr int DemoFIUnlinkedPersons = 125;
inline constexpr int DemoFIComments = 500;

// The databases the FI demo reads and writes.
struct TAdDemoFIConnections {
    TVhConnection& fi;      // FI, FI_PER, FI_COM
    TVhConnection& mni;     // MNI
    TVhConnection& cfg;     // CfgChoices (read), CfgNextNumber
    TVhConnection& empMast; // EMPMAST and Users (read)
};

struct TAdDemoFISummary {
    int mniPersons = 0;
    int reports = 0;
    int persons = 0;
    int unlinkedPersons = 0;
    int comments = 0;
    qint64 milliseconds = 0; // time taken
};

// Loads the demo persons and reports (see above).  Raises Exception when the
// agency has no officers, EDatabaseError on failure (each database's rows
// are written in one transaction).
TAdDemoFISummary LoadDemoFI(const TAdDemoFIConnections& c, const QDate& today);

struct TAdGenerateOptions {
    int reports = 0;
    QDate today;
    int batchReports = 5000; // reports per transaction
    std::function<void(const QString& line)> progress;
};

// Adds `options.reports` reports (see above).  Raises Exception when the
// workspace lacks the demo's officers or MNI persons or the count is not
// positive; a failed batch is rolled back and the error propagates (the
// batches before it stay).
TAdDemoFISummary GenerateFIReports(const TAdDemoFIConnections& c, const TAdGenerateOptions& options);
