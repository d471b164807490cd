#pragma once
// The reports a record window offers: the printed report of the record (a
// per-record report library such as "VEZized.dll") and the custom reports of
// the configuration database's report catalogue that apply to the window's
// program group.
//
// RecordReports() is the one report service of the process.  Until the
// report bridges are installed, the service in place lists no custom reports
// and says "Printing is not available yet." or "Custom reports are not
// available yet." through the prompt interface when asked to print.

#include <QString>
#include <QStringList>

class TVhSQLDatabase;

class IVhRecordReports {
public:
    virtual ~IVhRecordReports() = default;

    // The titles of the single-record reports of `reportGroup` ("FI") for
    // the record `reportNum`, in menu order; read from the configuration
    // database `cfg`.
    virtual QStringList CustomReports(TVhSQLDatabase& cfg, const QString& reportGroup,
                                      const QString& reportNum) = 0;
    // Prints one of those reports for the record.
    virtual void PrintCustomReport(const QString& title, const QString& reportGroup, const QString& reportNum,
                                   const QString& userName) = 0;
    // Previews the record's report made by a per-record report library.
    virtual void PreviewRecordReport(const QString& libraryName, const QString& userName,
                                     const QString& reportNum) = 0;
};

// The service installed for the process (never null).
IVhRecordReports& RecordReports();
// Installs `reports` (not owned) and returns the previous one; nullptr puts
// the "not available" service back.
IVhRecordReports* SetRecordReports(IVhRecordReports* reports);

// The messages of the service in place while none is installed.
QString RecordPrintUnavailableMessage();
QString CustomReportsUnavailableMessage();
