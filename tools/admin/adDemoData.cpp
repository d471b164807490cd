/*
 * Loads the demo content into a workspace's databases in a fixed order: configuration, employees
 * and counties; then users and access; then MNI persons and FI reports; then geography and the
 * report catalogue. Each step adds one line of counts to summary.lines. Each step opens its own
 * connections, by database name, from env.connectionString. Because the steps run in sequence, an
 * exception in one step leaves the later steps unrun.
 */
#include "adDemoData.h"

#include "db/VhBackend.h"

QString DemoAgencyAbbrev() {
    return QStringLiteral("DPD");
}
QString DemoAgencyName() {
    return QStringLiteral("BROOKFIELD POLICE DEPARTMENT");
}

TAdDemoSummary LoadDemoData(const TAdDemoEnvironment& env) {
    TAdDemoSummary summary;

    {
        auto cfg = TVhConnection::Open(env.connectionString(QStringLiteral("CFG")));
        auto empMast = TVhConnection::Open(env.connectionString(QStringLiteral("EMPMAST")));
        auto cad = TVhConnection::Open(env.connectionString(QStringLiteral("CAD")));
        summary.mastCfg = LoadDemoMastCfg(*cfg, *empMast, *cad, env.today);
        summary.lines << QStringLiteral(
                             "Demo configuration: %1 agencies, %2 employees, %3 counties, %4 choices")
                             .arg(summary.mastCfg.agencies)
                             .arg(summary.mastCfg.employees)
                             .arg(summary.mastCfg.counties)
                             .arg(summary.mastCfg.choices);
    }

    // Passwords go to env.printPassword; the summary lines record only counts.
    summary.access = LoadDemoAccess(env.connectionString(QStringLiteral("EMPMAST")), env.printPassword);
    summary.lines << QStringLiteral("Demo users: %1, %2 access rows")
                         .arg(summary.access.users.size())
                         .arg(summary.access.accessRows);

    // CFG and EMPMAST are opened again here, because the first connections ended with their block.
    auto fi = TVhConnection::Open(env.connectionString(QStringLiteral("FI")));
    auto mni = TVhConnection::Open(env.connectionString(QStringLiteral("MNI")));
    auto cfg = TVhConnection::Open(env.connectionString(QStringLiteral("CFG")));
    auto empMast = TVhConnection::Open(env.connectionString(QStringLiteral("EMPMAST")));
    summary.fi = LoadDemoFI({*fi, *mni, *cfg, *empMast}, env.today);
    summary.lines << QStringLiteral(
                         "Demo data: %1 MNI persons, %2 reports, %3 persons (%4 not linked), %5 comments")
                         .arg(summary.fi.mniPersons)
                         .arg(summary.fi.reports)
                         .arg(summary.fi.persons)
                         .arg(summary.fi.unlinkedPersons)
                         .arg(summary.fi.comments);

    auto cad = TVhConnection::Open(env.connectionString(QStringLiteral("CAD")));
    summary.geography = LoadDemoGeography(*cad);
    // The report count of the catalogue load replaces the reports field of the geography summary,
    // so both counts print on the geography line.
    summary.geography.reports = LoadDemoReportCatalogue(*cfg);
    summary.lines << QStringLiteral(
                         "Demo geography: %1 street ranges, %2 intersections, %3 places; %4 FI reports "
                         "in the report catalogue")
                         .arg(summary.geography.streetRanges)
                         .arg(summary.geography.intersections)
                         .arg(summary.geography.places)
                         .arg(summary.geography.reports);
    return summary;
}

QList<TAdIniSetting> DemoIniSettings() {
    // The demo workspace's settings are only the user-access setting.
    return DemoAccessIniSettings();
}
