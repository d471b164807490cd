#pragma once
// Demo data for a new workspace.
//
// The demo is the records of a small police department, the Brookfield
// Police Department (agency DPD) of a demo town, with a second agency beside
// it.  Each kind of data has its own loader, run in this order by
// LoadDemoData:
//   1. master configuration (adDemoMastCfg.h): agencies, employees, code
//      tables, shared settings, next numbers, counties and choice lists;
//   2. users and access levels (adDemoAccess.h);
//   3. MNI persons and FI reports (adDemoFI.h), which use the employees,
//      users and choice lists loaded before;
//   4. the town's geography and the FI report catalogue (adDemoGeography.h).
// Each loader writes its rows in transactions of its own.

#include "adDemoAccess.h"
#include "adDemoFI.h"
#include "adDemoGeography.h"
#include "adDemoMastCfg.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

// The demo agency: the prefix of its report numbers and the mobile unit.
QString DemoAgencyAbbrev(); // "DPD"
QString DemoAgencyName();   // "BROOKFIELD POLICE DEPARTMENT"

// The connection string of a suite database of the workspace being filled,
// with its credentials (never shown).
using TAdConnectionStringFunction = std::function<QString(const QString& database)>;

struct TAdDemoEnvironment {
    TAdConnectionStringFunction connectionString;
    // The demo's dates are laid out backwards from this day.
    QDate today;
    // Receives the lines a person must see once: the demo users' passwords.
    std::function<void(const QString& line)> printPassword;
};

struct TAdDemoSummary {
    TAdDemoMastCfgSummary mastCfg;
    TAdDemoAccessSummary access;
    TAdDemoFISummary fi;
    TAdDemoGeographySummary geography;
    // One line per loader, for the progress output.
    QStringList lines;
};

// Loads the whole demo.  Raises Exception (EDatabaseError) on failure.
TAdDemoSummary LoadDemoData(const TAdDemoEnvironment& environment);

// The keys a demo workspace sets in its configuration files.
QList<TAdIniSetting> DemoIniSettings();
