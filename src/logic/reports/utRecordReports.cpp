/*
 * Keeps one report service for the process behind RecordReports(). A pointer set through
 * SetRecordReports is used while it is non-null. Otherwise a static fallback is used: it lists no
 * custom reports and answers every print request with an information message.
 */
#include "logic/reports/utRecordReports.h"

#include "core/utUserPrompts.h"

namespace {

class TRecordReportsUnavailable final : public IVhRecordReports {
public:
    QStringList CustomReports(TVhSQLDatabase&, const QString&, const QString&) override { return {}; }
    void PrintCustomReport(const QString&, const QString&, const QString&, const QString&) override {
        ShowInformation(CustomReportsUnavailableMessage());
    }
    void PreviewRecordReport(const QString&, const QString&, const QString&) override {
        ShowInformation(RecordPrintUnavailableMessage());
    }
};

// A function-local static, so the fallback is built on first use and lives until the process ends.
TRecordReportsUnavailable& Unavailable() {
    static TRecordReportsUnavailable reports;
    return reports;
}

// Returns a reference to the pointer itself, so SetRecordReports can assign through it. It stays
// null until something is installed.
IVhRecordReports*& Installed() {
    static IVhRecordReports* reports = nullptr;
    return reports;
}

} // namespace

IVhRecordReports& RecordReports() {
    IVhRecordReports* r = Installed();
    return r ? *r : Unavailable();
}

IVhRecordReports* SetRecordReports(IVhRecordReports* reports) {
    IVhRecordReports* previous = Installed();
    Installed() = reports;
    return previous;
}

QString RecordPrintUnavailableMessage() {
    return QStringLiteral("Printing is not available yet.");
}

QString CustomReportsUnavailableMessage() {
    return QStringLiteral("Custom reports are not available yet.");
}
