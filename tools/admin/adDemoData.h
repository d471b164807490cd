#pragma once
// Demo data for a new workspace.
//
// A small, consistent demo: field-interview reports of a demo agency with
// their persons and comments.  Each kind of data has its own loader, so the
// demo can grow (agencies, users, employees, code tables, MNI persons, a
// large number of reports) one loader at a time; LoadDemoData runs them all.

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

class TVhConnection;

// The demo agency: the prefix of its report numbers and the mobile unit.
QString DemoAgencyAbbrev(); // "DPD"
QString DemoAgencyName();

// Opens a connection to a suite database of the workspace being filled.
using TAdConnectFunction = std::function<std::unique_ptr<TVhConnection>(const QString& database)>;

struct TAdDemoSummary {
    int reports = 0;
    int persons = 0;
    int comments = 0;
};

// Loads the demo into the databases `connect` reaches.  Dates are laid out
// backwards from `today`.  Raises EDatabaseError on failure; the reports are
// written in one transaction.
TAdDemoSummary LoadDemoData(const TAdConnectFunction& connect, const QDate& today);

// The loaders LoadDemoData runs.
TAdDemoSummary LoadDemoFieldInterviews(TVhConnection& fi, const QDate& today);
