// The FI part of the demo workspace and the large-database generator, on the
// selected back end: the promised counts, reports that follow the FI rules
// (numbers, MNINOLINK, persons copied from the MNI, officers, streets,
// reasons, unique keys), the next numbers after them, and reports added by
// the generator and by `fi-admin demo`.
#include "admin/adCommands.h"
#include "admin/adDemoData.h"
#include "admin/adDemoFI.h"
#include "admin/adDemoGeography.h"
#include "core/utClock.h"
#include "core/utErrors.h"
#include "logic/fi/dmFI.h"
#include "support/tsWorkspace.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// A date may come back as text; its first ten characters are read as yyyy-MM-dd, so "2024-03-09
// 12:00" gives 2024-03-09. Any other type goes through toDate.
QDate AsDate(const QVariant& v) {
    if (v.typeId() == QMetaType::QString)
        return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    return v.toDate();
}

// Reads the single value a statement answers as an int; used for the counts below.
int Scalar(TVhConnection& c, const QString& sql) {
    return c.ExecScalar(sql).toInt();
}

// The columns a linked FI person shares with its MNI person; the defaulted == compares all seven,
// so any column copied wrongly fails the check.
struct TPersonRow {
    QString lname, fname, mname, race, sex, ssn;
    QDate dob;
    bool operator==(const TPersonRow&) const = default;
};

// Checks that every report of the FI database follows the FI rules and the
// demo's promises; `expectedReports` rows in all.
void CheckReports(const TTestWorkspace& ws, int expectedReports, const QDate& today) {
    // One connection per database the rules reach: persons in MNI, officers and users in EMPMAST,
    // and the next numbers in CFG.
    auto fi = ws.Connect(QStringLiteral("FI"));
    auto mni = ws.Connect(QStringLiteral("MNI"));
    auto emp = ws.Connect(QStringLiteral("EMPMAST"));
    auto cfg = ws.Connect(QStringLiteral("CFG"));

    // KELDID to MNI person, to check that each linked FI person is an exact copy.
    QHash<QString, TPersonRow> index;
    {
        QSqlQuery q =
            mni->Exec(QStringLiteral("SELECT KELDID, LNAME, FNAME, MNAME, RACE, SEX, SSN, DOB FROM MNI"));
        while (q.next())
            index.insert(q.value(0).toString(),
                         {q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                          q.value(4).toString(), q.value(5).toString(), q.value(6).toString(),
                          AsDate(q.value(7))});
    }
    // Only employees with a CALLNO count as officers for OFFPERNO and OFFNAME.
    QHash<QString, QString> officers; // PERNO -> NAME
    {
        QSqlQuery q = emp->Exec(QStringLiteral("SELECT PERNO, NAME FROM EMPMAST WHERE CALLNO IS NOT NULL"));
        while (q.next())
            officers.insert(q.value(0).toString(), q.value(1).toString());
    }
    QSet<QString> users;
    {
        QSqlQuery q = emp->Exec(QStringLiteral("SELECT UserName FROM Users"));
        while (q.next())
            users.insert(q.value(0).toString());
    }
    // Street and quadrant joined with "|", the same form the report loop builds from STREET and
    // QUAD.
    QSet<QString> streets;
    for (const TAdDemoStreet& s : DemoTownStreets())
        streets.insert(s.name + QLatin1Char('|') + s.quad);
    QSet<QString> reasons;
    for (const TFIReason& r : FIReasons())
        reasons.insert(r.Code);

    // Persons per report, and whether one is not linked.
    QHash<QString, int> persons;
    QHash<QString, bool> unlinked;
    // Unique keys of FI_PER, FI and FI_COM pooled; the set's size is later compared with the total
    // row count, so a key repeated anywhere, even across tables, fails.
    QSet<QString> keys;
    // NOLINK numbers must not repeat across persons, and must not match an MNI KELDID.
    QSet<QString> noLinkNumbers;
    {
        // The LEFT JOIN keeps persons whose report is missing, so the null check on f.[DATE] below
        // can catch them.
        QSqlQuery q = fi->Exec(QStringLiteral(
            "SELECT p.FINO, p.KELDID, p.LNAME, p.FNAME, p.MNAME, p.RACE, p.SEX, p.SSN, p.DOB, p.APPROX_AGE, "
            "f.[DATE], p.UNIQUEKEY FROM FI_PER p LEFT JOIN FI f ON f.FINO = p.FINO"));
        while (q.next()) {
            const QString fiNo = q.value(0).toString();
            const QString keldid = q.value(1).toString();
            QVERIFY2(!q.value(10).isNull(), qPrintable(fiNo)); // every person belongs to a report
            ++persons[fiNo];
            const TPersonRow row{q.value(2).toString(), q.value(3).toString(), q.value(4).toString(),
                                 q.value(5).toString(), q.value(6).toString(), q.value(7).toString(),
                                 AsDate(q.value(8))};
            // The NOLINK prefix marks a person not in the MNI; one such person makes the report
            // count as unlinked.
            if (keldid.startsWith(QLatin1String("NOLINK"))) {
                unlinked[fiNo] = true;
                QVERIFY2(!index.contains(keldid), qPrintable(keldid));
                QVERIFY2(!noLinkNumbers.contains(keldid), qPrintable(keldid));
                noLinkNumbers.insert(keldid);
            } else {
                // A linked person is the MNI person.
                QVERIFY2(index.contains(keldid), qPrintable(keldid));
                QVERIFY2(index.value(keldid) == row, qPrintable(keldid));
            }
            QVERIFY(!row.lname.isEmpty() && !row.fname.isEmpty() && row.dob.isValid());
            // APPROX_AGE is compared as text with TdtmFI::ApproxAge of the birth date on the
            // report's date.
            QCOMPARE(q.value(9).toString(), QString::number(TdtmFI::ApproxAge(row.dob, AsDate(q.value(10)))));
            keys.insert(q.value(11).toString());
        }
    }

    // A report number is DPD, a two-digit year, FIR and a six-digit sequence; DPD24FIR000012
    // captures 24 and 000012.
    const QRegularExpression number(QStringLiteral("^DPD(\\d\\d)FIR(\\d{6})$"));
    QHash<int, QList<int>> sequences;
    int reports = 0;
    QSqlQuery q = fi->Exec(QStringLiteral(
        "SELECT FINO, [DATE], [TIME], REASON, INTER, INTEL, SWARRANT, OFFPERNO, OFFNAME, STREET, QUAD, "
        "HOUSENU, CITY, STATE, ZIP, COUNTY, REPTAKER, MNINOLINK, UNIQUEKEY, TRANSMITTED, ZONE "
        "FROM FI ORDER BY FINO"));
    while (q.next()) {
        ++reports;
        const QString fiNo = q.value(0).toString();
        const QDate date = AsDate(q.value(1));
        const auto m = number.match(fiNo);
        QVERIFY2(m.hasMatch(), qPrintable(fiNo));
        // The number's year must be the date's year modulo 100: a 2024 report needs 24.
        QCOMPARE(m.captured(1).toInt(), date.year() % 100);
        // Sequences are grouped by full year for the gap check after the loop.
        sequences[date.year()] << m.captured(2).toInt();
        // No report may be dated today or later; yesterday is the latest allowed.
        QVERIFY2(date <= today.addDays(-1), qPrintable(fiNo));
        // TIME is HH:mm on a 24-hour clock, 00:00 to 23:59.
        QVERIFY(QRegularExpression(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d$"))
                    .match(q.value(2).toString())
                    .hasMatch());
        QVERIFY2(reasons.contains(q.value(3).toString()), qPrintable(q.value(3).toString()));
        // Exactly one of INTER, INTEL and SWARRANT is set, so their sum is 1.
        QCOMPARE(q.value(4).toInt() + q.value(5).toInt() + q.value(6).toInt(), 1);
        QVERIFY2(officers.contains(q.value(7).toString()), qPrintable(q.value(7).toString()));
        // The stored officer name must equal the EMPMAST name for OFFPERNO.
        QCOMPARE(q.value(8).toString(), officers.value(q.value(7).toString()));
        QVERIFY2(streets.contains(q.value(9).toString() + QLatin1Char('|') + q.value(10).toString()),
                 qPrintable(q.value(9).toString()));
        // HOUSENU is six characters wide and, with blanks trimmed, a positive number.
        QCOMPARE(q.value(11).toString().size(), 6);
        QVERIFY(q.value(11).toString().trimmed().toInt() > 0);
        QCOMPARE(q.value(12).toString(), DemoTownCity());
        QCOMPARE(q.value(13).toString(), DemoTownState());
        QCOMPARE(q.value(14).toString(), DemoTownZip());
        QCOMPARE(q.value(15).toString(), DemoTownCounty());
        QVERIFY2(users.contains(q.value(16).toString()), qPrintable(q.value(16).toString()));
        // The flag agrees with the persons.
        QVERIFY2(persons.value(fiNo) >= 1 && persons.value(fiNo) <= 3, qPrintable(fiNo));
        // MNINOLINK is 1 exactly when at least one of the report's persons has a NOLINK number.
        QCOMPARE(q.value(17).toInt(), unlinked.value(fiNo) ? 1 : 0);
        keys.insert(q.value(18).toString());
        QCOMPARE(q.value(19).toInt(), 0);
        // ZONE must be exactly four characters.
        QCOMPARE(q.value(20).toString().size(), 4);
    }
    QCOMPARE(reports, expectedReports);
    // One comment per report: both the row count and the count of distinct FINO must equal the
    // reports.
    QCOMPARE(Scalar(*fi, QStringLiteral("SELECT COUNT(*) FROM FI_COM")), expectedReports);
    QCOMPARE(Scalar(*fi, QStringLiteral("SELECT COUNT(DISTINCT FINO) FROM FI_COM")), expectedReports);
    {
        QSqlQuery k = fi->Exec(QStringLiteral("SELECT UNIQUEKEY FROM FI_COM"));
        while (k.next())
            keys.insert(k.value(0).toString());
    }
    // Total rows of FI, FI_PER and FI_COM; the key set reaches this size only when every key is
    // distinct.
    const int rows =
        Scalar(*fi, QStringLiteral("SELECT (SELECT COUNT(*) FROM FI) + (SELECT COUNT(*) FROM FI_PER) + "
                                   "(SELECT COUNT(*) FROM FI_COM)"));
    QCOMPARE(keys.size(), rows);

    // Each year's numbers run from 1 without a gap, and the next number
    // issued comes after them.
    for (auto it = sequences.begin(); it != sequences.end(); ++it) {
        // Sorted, the numbers must be 1, 2 … n: {3,1,2} passes, but {1,3} fails at index 1.
        // CfgNextNumber's LASTNUMBER for that year must then equal n, so the next number issued is
        // n + 1.
        QList<int> seq = it.value();
        std::sort(seq.begin(), seq.end());
        for (int i = 0; i < seq.size(); ++i)
            QCOMPARE(seq[i], i + 1);
        QCOMPARE(
            cfg->ExecScalar(QStringLiteral("SELECT LASTNUMBER FROM CfgNextNumber WHERE AGENCY = 'DPD' AND "
                                           "TYPE = 'FIR' AND NUMBERYEAR = :Y"),
                            {{QStringLiteral("Y"), it.key()}})
                .toInt(),
            int(seq.size()));
    }
}

} // namespace

// The tests share one demo workspace made in initTestCase under a fixed clock. Tests that add
// reports make their own workspace, so the shared one keeps the demo's counts for the other tests.
class TestDemoFI : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void demoCounts();
    void demoGeographyCoversTheReports();
    void demoReportCatalogue();
    void demoReportsFollowTheRules();
    void demoSpreadsOverTwoYears();
    void demoIsTheSameForTheSameDay();
    void generatorAddsReports();
    void generatorNeedsTheDemo();
    void demoCommand_data();
    void demoCommand();

private:
    // Set to 2024-03-10 noon and made before the workspace; the tests expect the demo's dates to
    // count back from this day.
    std::unique_ptr<TFixedClock> clock;
    std::unique_ptr<TTestWorkspace> ws;
    std::unique_ptr<TTestWorkspace> commandWs; // the one `fi-admin demo` adds to
};

void TestDemoFI::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    clock = std::make_unique<TFixedClock>(QDateTime(QDate(2024, 3, 10), QTime(12, 0)));
    ws = std::make_unique<TTestWorkspace>(TTestWorkspaceOptions{.demo = true});
}

void TestDemoFI::cleanupTestCase() {
    // Destroyed in reverse order of creation: the workspaces first, the clock last.
    commandWs.reset();
    ws.reset();
    clock.reset();
}

void TestDemoFI::demoCounts() {
    auto fi = ws->Connect(QStringLiteral("FI"));
    auto mni = ws->Connect(QStringLiteral("MNI"));
    QCOMPARE(Scalar(*mni, QStringLiteral("SELECT COUNT(*) FROM MNI")), DemoMniPersons);
    // The distinct count equal to the total shows every KELDID is unique.
    QCOMPARE(Scalar(*mni, QStringLiteral("SELECT COUNT(DISTINCT KELDID) FROM MNI")), DemoMniPersons);
    QCOMPARE(Scalar(*fi, QStringLiteral("SELECT COUNT(*) FROM FI")), DemoFIReports);
    QCOMPARE(Scalar(*fi, QStringLiteral("SELECT COUNT(*) FROM FI_PER")), DemoFIPersons);
    QCOMPARE(Scalar(*fi, QStringLiteral("SELECT COUNT(*) FROM FI_PER WHERE KELDID LIKE 'NOLINK%'")),
             DemoFIUnlinkedPersons);
    QCOMPARE(Scalar(*fi, QStringLiteral("SELECT COUNT(*) FROM FI_COM")), DemoFIComments);
    // Loading the demo writes no FI_LOG rows.
    QCOMPARE(Scalar(*fi, QStringLiteral("SELECT COUNT(*) FROM FI_LOG")), 0);
    // Both kinds of reports for the list's MNI column.
    QVERIFY(Scalar(*fi, QStringLiteral("SELECT COUNT(*) FROM FI WHERE MNINOLINK = 1")) > 50);
    // Both values of MNINOLINK occur often enough to exercise the list's MNI column.
    QVERIFY(Scalar(*fi, QStringLiteral("SELECT COUNT(*) FROM FI WHERE MNINOLINK = 0")) > 250);
    // Every reason and every report type occurs.
    QCOMPARE(Scalar(*fi, QStringLiteral("SELECT COUNT(DISTINCT REASON) FROM FI")), int(FIReasons().size()));
    // Each of the three report types is set on more than ten reports.
    for (const char* type : {"INTER", "INTEL", "SWARRANT"})
        QVERIFY2(
            Scalar(*fi, QStringLiteral("SELECT COUNT(*) FROM FI WHERE %1 = 1").arg(QLatin1String(type))) > 10,
            type);
    // The planner's statistics were gathered after the load (the searches
    // choose their plans by them).
    const QString stats =
        fi->Backend() == TVhBackend::SQLite
            ? QStringLiteral("SELECT COUNT(*) FROM sqlite_stat1 WHERE tbl = 'FI' AND stat LIKE '500 %'")
            : QStringLiteral(
                  "SELECT COUNT(*) FROM pg_class WHERE oid = to_regclass('fi') AND reltuples = 500");
    // SQLite's sqlite_stat1 stat begins with the table's row count, so "500 %" matches statistics
    // gathered with 500 rows; PostgreSQL keeps that estimate in reltuples.
    QVERIFY(Scalar(*fi, stats) > 0);
}

// Every demo report's address is a street range of the town's geography
// (house number inside the range, on the range's side of the street), and
// the places are found by their quick keys.
void TestDemoFI::demoGeographyCoversTheReports() {
    auto cad = ws->Connect(QStringLiteral("CAD"));
    auto fi = ws->Connect(QStringLiteral("FI"));
    // One address range of a street: house numbers from..to on side O (odd), E (even) or A (both).
    struct TRange {
        int from, to;
        QString side;
    };
    QMultiHash<QString, TRange> ranges; // STREET|DIRECTION
    {
        // Only plain street ranges: rows with a place name or a cross-street lookup are left out.
        QSqlQuery q =
            cad->Exec(QStringLiteral("SELECT STREET, DIRECTION, RANGE_FROM, RANGE_TO, ODD_EVEN, CITY, "
                                     "STATE, ZIP FROM CADGEO WHERE PLACENAME IS NULL AND "
                                     "CROSS1_LOOKUP = 0"));
        while (q.next()) {
            QCOMPARE(q.value(5).toString(), DemoTownCity());
            QCOMPARE(q.value(6).toString(), DemoTownState());
            QCOMPARE(q.value(7).toString(), DemoTownZip());
            QVERIFY(q.value(2).toInt() <= q.value(3).toInt());
            ranges.insert(q.value(0).toString() + QLatin1Char('|') + q.value(1).toString(),
                          {q.value(2).toInt(), q.value(3).toInt(), q.value(4).toString()});
        }
    }
    // Four ranges per demo street, keyed by street and direction.
    QCOMPARE(ranges.size(), int(DemoTownStreets().size()) * 4);
    QSqlQuery q = fi->Exec(QStringLiteral("SELECT FINO, HOUSENU, STREET, QUAD FROM FI"));
    int checked = 0;
    while (q.next()) {
        // Trimmed, the house number's parity picks the side: 1205 is odd, so O.
        const int number = q.value(1).toString().trimmed().toInt();
        const QString side = number % 2 ? QStringLiteral("O") : QStringLiteral("E");
        const auto candidates =
            ranges.values(q.value(2).toString() + QLatin1Char('|') + q.value(3).toString());
        // A range covers the report when the number lies inside it and the range is on that side
        // or on both.
        const bool covered = std::any_of(candidates.cbegin(), candidates.cend(), [&](const TRange& r) {
            return r.from <= number && number <= r.to && (r.side == side || r.side == QLatin1String("A"));
        });
        QVERIFY2(covered, qPrintable(q.value(0).toString()));
        ++checked;
    }
    QCOMPARE(checked, DemoFIReports);
    // More than ten intersection rows, with both lookups set and both cross streets filled.
    QVERIFY(Scalar(*cad,
                   QStringLiteral("SELECT COUNT(*) FROM CADGEO WHERE CROSS1_LOOKUP = 1 AND CROSS2_LOOKUP = 1 "
                                  "AND CROSS1 IS NOT NULL AND CROSS2 IS NOT NULL")) > 10);
    // Each demo place is found by its quick key, with its name, house number and street, and only
    // once.
    for (const TAdDemoPlace& p : DemoTownPlaces()) {
        QSqlQuery place =
            cad->Exec(QStringLiteral("SELECT PLACENAME, RANGE_FROM, STREET FROM CADGEO WHERE QK_PLACE = :QK"),
                      {{QStringLiteral("QK"), p.quickKey}});
        QVERIFY2(place.next(), qPrintable(p.quickKey));
        QCOMPARE(place.value(0).toString(), p.name);
        QCOMPARE(place.value(1).toInt(), p.houseNumber);
        QCOMPARE(place.value(2).toString(), p.street);
        QVERIFY2(!place.next(), qPrintable(p.quickKey)); // quick keys are unique
    }
}

// The catalogue answers the report list's statement for the FI group: the
// reports by title, one of them the default, the single-record ones with
// their record parameter.
void TestDemoFI::demoReportCatalogue() {
    auto cfg = ws->Connect(QStringLiteral("CFG"));
    // The SingleRecordRpt filter in WHERE drops rows where the LEFT JOIN found no report, so only
    // existing single-record reports are listed.
    QSqlQuery q = cfg->Exec(
        QStringLiteral(
            "SELECT U.DefaultReport, R.Title, R.FileName, R.SingleRecordRpt, R.ReportNumParamName "
            "FROM Cfg..CfgReportApplicability U LEFT JOIN Cfg..CfgReports R ON U.FK_Report = "
            "R.UniqueKey WHERE U.ProgramGroup = :REPORTGROUP AND R.SingleRecordRpt = 1 ORDER BY R.Title"),
        {{QStringLiteral("REPORTGROUP"), QStringLiteral("FI")}});
    QStringList titles;
    int defaults = 0;
    while (q.next()) {
        titles << q.value(1).toString();
        // DefaultReport is 0 or 1 per row, so the sum counts the defaults; exactly one is
        // expected.
        defaults += q.value(0).toInt();
        QVERIFY(q.value(2).toString().endsWith(QLatin1String(".rpt")));
        QCOMPARE(q.value(4).toString(), QStringLiteral("FINO"));
    }
    QCOMPARE(titles, (QStringList{QStringLiteral("Field Interview Persons"),
                                  QStringLiteral("Field Interview Report")}));
    QCOMPARE(defaults, 1);
    // The whole catalogue is loaded, and no applicability row uses the group XX.
    QCOMPARE(Scalar(*cfg, QStringLiteral("SELECT COUNT(*) FROM CfgReports")),
             int(DemoFIReportCatalogue().size()));
    QCOMPARE(
        Scalar(*cfg, QStringLiteral("SELECT COUNT(*) FROM CfgReportApplicability WHERE ProgramGroup = 'XX'")),
        0);
}

void TestDemoFI::demoReportsFollowTheRules() {
    CheckReports(*ws, DemoFIReports, clock->Today());
}

void TestDemoFI::demoSpreadsOverTwoYears() {
    auto fi = ws->Connect(QStringLiteral("FI"));
    // Dates run from 730 days back to yesterday: from 2024-03-10 that is 2022-03-11 to 2024-03-09,
    // hence the FINO years 22, 23 and 24 below.
    QCOMPARE(AsDate(fi->ExecScalar(QStringLiteral("SELECT MAX([DATE]) FROM FI"))),
             clock->Today().addDays(-1));
    QCOMPARE(AsDate(fi->ExecScalar(QStringLiteral("SELECT MIN([DATE]) FROM FI"))),
             clock->Today().addDays(-730));
    // Evenly: about a quarter in each half year.
    const int recent = fi->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM FI WHERE [DATE] >= :D"),
                                      {{QStringLiteral("D"), clock->Today().addDays(-183)}})
                           .toInt();
    QVERIFY2(recent > 110 && recent < 140, qPrintable(QString::number(recent)));
    // The three year prefixes together account for every report.
    QCOMPARE(Scalar(*fi, QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO LIKE 'DPD22FIR%'")) +
                 Scalar(*fi, QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO LIKE 'DPD23FIR%'")) +
                 Scalar(*fi, QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO LIKE 'DPD24FIR%'")),
             DemoFIReports);
}

void TestDemoFI::demoIsTheSameForTheSameDay() {
    // One line per person with report number, KELDID, name, street and officer, in a fixed order,
    // so two workspaces can be compared line by line.
    auto rows = [](const TTestWorkspace& w) {
        auto fi = w.Connect(QStringLiteral("FI"));
        QSqlQuery q =
            fi->Exec(QStringLiteral("SELECT p.FINO, p.KELDID, p.LNAME, f.STREET, f.OFFPERNO FROM FI_PER p "
                                    "JOIN FI f ON f.FINO = p.FINO ORDER BY p.FINO, p.KELDID"));
        QStringList list;
        while (q.next())
            list << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString(), q.value(4).toString());
        return list;
    };
    // A second demo built on the same fixed day must give exactly the same rows as the shared one.
    const TTestWorkspace again({.demo = true});
    const QStringList first = rows(*ws);
    QCOMPARE(first.size(), DemoFIPersons);
    QCOMPARE(rows(again), first);
}

void TestDemoFI::generatorAddsReports() {
    // A workspace of its own, so the added reports leave the shared demo's counts unchanged.
    const TTestWorkspace big({.demo = true});
    auto fi = big.Connect(QStringLiteral("FI"));
    auto mni = big.Connect(QStringLiteral("MNI"));
    auto cfg = big.Connect(QStringLiteral("CFG"));
    auto emp = big.Connect(QStringLiteral("EMPMAST"));
    QStringList progress;
    TAdGenerateOptions options;
    options.reports = 1000;
    options.today = clock->Today();
    // 1000 reports in batches of 300 make four batches (300, 300, 300, 100), one progress line
    // each.
    options.batchReports = 300;
    options.progress = [&](const QString& line) { progress << line; };
    const TAdDemoFISummary s = GenerateFIReports({*fi, *mni, *cfg, *emp}, options);
    QCOMPARE(s.reports, 1000);
    QCOMPARE(s.comments, 1000);
    QCOMPARE(s.persons, 2000);        // two per report on average
    // 333 is 2000 / 6 rounded down.
    QCOMPARE(s.unlinkedPersons, 333); // one in six
    // The generator reuses MNI persons and adds none.
    QCOMPARE(s.mniPersons, 0);
    QCOMPARE(progress.size(), 4); // one line per batch
    QVERIFY2(progress.last().startsWith(QLatin1String("1000 of 1000 reports")), qPrintable(progress.last()));
    // The FI_PER count is the demo's persons plus the 2000 added.
    QCOMPARE(Scalar(*fi, QStringLiteral("SELECT COUNT(*) FROM FI_PER")), DemoFIPersons + 2000);
    QCOMPARE(Scalar(*fi, QStringLiteral("SELECT COUNT(*) FROM FI_PER WHERE KELDID LIKE 'NOLINK%'")),
             DemoFIUnlinkedPersons + 333);
    // The whole database, demo and generated reports together, must still follow every rule.
    CheckReports(big, DemoFIReports + 1000, clock->Today());

    // A second run continues the numbers of each year.
    options.reports = 10;
    options.progress = {};
    // Ten more reports; CheckReports then shows the year sequences stayed gapless and
    // CfgNextNumber moved on.
    QCOMPARE(GenerateFIReports({*fi, *mni, *cfg, *emp}, options).reports, 10);
    CheckReports(big, DemoFIReports + 1010, clock->Today());

    // A request for zero reports is refused with an Exception.
    options.reports = 0;
    QVERIFY_THROWS_EXCEPTION(Exception, GenerateFIReports({*fi, *mni, *cfg, *emp}, options));
}

void TestDemoFI::generatorNeedsTheDemo() {
    // A workspace without the demo: generating throws, and FI stays empty.
    const TTestWorkspace empty;
    auto fi = empty.Connect(QStringLiteral("FI"));
    auto mni = empty.Connect(QStringLiteral("MNI"));
    auto cfg = empty.Connect(QStringLiteral("CFG"));
    auto emp = empty.Connect(QStringLiteral("EMPMAST"));
    TAdGenerateOptions options;
    options.reports = 5;
    options.today = clock->Today();
    QVERIFY_THROWS_EXCEPTION(Exception, GenerateFIReports({*fi, *mni, *cfg, *emp}, options));
    QCOMPARE(Scalar(*fi, QStringLiteral("SELECT COUNT(*) FROM FI")), 0);
}

// Each row gives the arguments after "demo <folder>", the expected exit code and a text that the
// output or error stream must contain.
void TestDemoFI::demoCommand_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("text");
    // 25 reports in batches of 10; the summary line reports 49 persons, 8 of them not linked.
    QTest::newRow("adds reports") << QStringList{"--reports", "25", "--batch=10"} << int(AdExitOk)
                                  << "Added 25 reports, 49 persons (8 not linked), 25 comments in ";
    QTest::newRow("no count") << QStringList{} << int(AdExitUsage) << "demo needs --reports N.";
    QTest::newRow("zero") << QStringList{"--reports", "0"} << int(AdExitUsage)
                          << "--reports needs a positive number.";
    QTest::newRow("not a number") << QStringList{"--reports=many"} << int(AdExitUsage)
                                  << "--reports needs a positive number.";
    QTest::newRow("bad batch") << QStringList{"--reports", "5", "--batch", "-1"} << int(AdExitUsage)
                               << "--batch needs a positive number.";
}

void TestDemoFI::demoCommand() {
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, text);
    // The command workspace is made on the first row and kept for the rest, so "before" counts
    // reports that earlier rows added.
    if (!commandWs)
        commandWs = std::make_unique<TTestWorkspace>(TTestWorkspaceOptions{.demo = true});
    auto fi = commandWs->Connect(QStringLiteral("FI"));
    const int before = Scalar(*fi, QStringLiteral("SELECT COUNT(*) FROM FI"));
    QString out, err;
    QTextStream o(&out), e(&err);
    // Output and error streams go into strings and are checked together, so the text may appear in
    // either.
    const int rc = RunAdminCommand(QStringList{QStringLiteral("demo"), commandWs->Folder()} + options, o, e);
    o.flush();
    e.flush();
    QVERIFY2(rc == exitCode, qPrintable(out + err));
    QVERIFY2((out + err).contains(text), qPrintable(out + err));
    // Success must add exactly 25 reports; each usage error must add none.
    QCOMPARE(Scalar(*fi, QStringLiteral("SELECT COUNT(*) FROM FI")), before + (rc == AdExitOk ? 25 : 0));
    if (rc == AdExitOk) {
        QVERIFY2(out.contains(QLatin1String("reports/s")), qPrintable(out));
        // The earlier reports plus the 25 new ones must still follow the rules, so runs on the
        // same workspace keep the numbering consistent.
        CheckReports(*commandWs, before + 25, clock->Today());
        // The planner has statistics of the grown FI table.
        const QString stats =
            fi->Backend() == TVhBackend::SQLite
                ? QStringLiteral("SELECT COUNT(*) FROM sqlite_stat1 WHERE tbl = 'FI'")
                : QStringLiteral("SELECT COUNT(*) FROM pg_class WHERE oid = to_regclass('fi') AND "
                                 "reltuples > 0");
        // After the command FI has statistics; no fixed row count is checked, because the table
        // has grown.
        QVERIFY2(Scalar(*fi, stats) > 0, qPrintable(out));
    }
}

// QTEST_GUILESS_MAIN runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestDemoFI)
#include "tst_demofi.moc"
