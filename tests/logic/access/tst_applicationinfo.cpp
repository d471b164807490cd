// The program-wide application info and the version values compiled into
// the program: what the About box and the splash window show when a module
// sets no names of its own.

#include "logic/access/VhApplicationInfo.h"

#include "fiVersion.h"

#include <QRegularExpression>
#include <QtTest>

class TestApplicationInfo : public QObject {
    Q_OBJECT
private slots:
    void programWideInstanceStartsEmpty();
    void propertiesKeepTheirValues();
    void versionValuesOfTheProgram();
    void namesShownFallBackToTheVersionValues_data();
    void namesShownFallBackToTheVersionValues();
};

void TestApplicationInfo::programWideInstanceStartsEmpty() {
    // VhApplicationInfo() hands back a reference, so comparing the addresses from two calls checks
    // that every caller shares one object. QtTest runs the slots in declaration order, and the
    // later tests build their own local records, so the shared instance is still unset here.
    TVhApplicationInfo& info = VhApplicationInfo();
    QCOMPARE(&VhApplicationInfo(), &info);
    // The seven string properties of a record nobody has set must all be empty.
    for (const QString& s : {info.ReportTypeName(), info.LongName(), info.ShortName(), info.LongGroupName(),
                             info.ReportNumberPrefix(), info.ShortGroupName(), info.HelpFileName()})
        QVERIFY(s.isEmpty());
    QCOMPARE(info.Variation(), 0);
    QVERIFY(info.ConfigStrings().isEmpty());
}

void TestApplicationInfo::propertiesKeepTheirValues() {
    TVhApplicationInfo info;
    info.SetReportTypeName(QStringLiteral("FI"));
    info.SetLongName(QStringLiteral("Field Interview Reports"));
    info.SetShortName(QStringLiteral("FI"));
    info.SetLongGroupName(QStringLiteral("Records"));
    info.SetReportNumberPrefix(QStringLiteral("FIR"));
    info.SetShortGroupName(QStringLiteral("RMS"));
    info.SetVariation(3);
    info.SetHelpFileName(QStringLiteral("fi.html"));
    // On a non-const record ConfigStrings() gives a list that can be changed, so the << appends
    // into the record itself.
    info.ConfigStrings() << QStringLiteral("A=1");
    // Reading through a const reference makes the checks below go through the const getters.
    const TVhApplicationInfo& read = info;
    QCOMPARE(read.ReportTypeName(), QStringLiteral("FI"));
    QCOMPARE(read.LongName(), QStringLiteral("Field Interview Reports"));
    QCOMPARE(read.ShortName(), QStringLiteral("FI"));
    QCOMPARE(read.LongGroupName(), QStringLiteral("Records"));
    QCOMPARE(read.ReportNumberPrefix(), QStringLiteral("FIR"));
    QCOMPARE(read.ShortGroupName(), QStringLiteral("RMS"));
    QCOMPARE(read.Variation(), 3);
    QCOMPARE(read.HelpFileName(), QStringLiteral("fi.html"));
    QCOMPARE(read.ConfigStrings(), QStringList{QStringLiteral("A=1")});
    // Each record has its own list.
    QVERIFY(TVhApplicationInfo().ConfigStrings().isEmpty());
}

void TestApplicationInfo::versionValuesOfTheProgram() {
    // Program() takes its values from the macros of fiVersion.h, so the expected values below come
    // from the same macros.
    const TVhVersionInfo v = TVhVersionInfo::Program();
    QCOMPARE(v.ProductName, QStringLiteral(FI_PRODUCT_NAME));
    QCOMPARE(v.FileDescription, QStringLiteral("Field Interview"));
    QCOMPARE(v.FileVersion, QStringLiteral(FI_FILE_VERSION));
    // If the macro were empty, the comparison above would pass with two empty strings; this check
    // rules that out.
    QVERIFY(!v.ProductName.isEmpty());
    // Four numbers: major.minor.patch.build.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(v.FileVersion).hasMatch(),
        qPrintable(v.FileVersion));
}

// Each row gives the names a module sets, then the group and module names expected when the
// version values are "Suite" and "Field Interview".
void TestApplicationInfo::namesShownFallBackToTheVersionValues_data() {
    QTest::addColumn<QString>("longGroupName");
    QTest::addColumn<QString>("longName");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("module");
    QTest::newRow("nothing set: the version values") << ""
                                                     << ""
                                                     << "Suite"
                                                     << "Field Interview";
    QTest::newRow("names set by a module") << "Records"
                                           << "FI Reports"
                                           << "Records"
                                           << "FI Reports";
    // The group and module names fall back separately: an empty group name still shows "Suite"
    // even when the module name is set.
    QTest::newRow("only the module name set") << ""
                                              << "FI Reports"
                                              << "Suite"
                                              << "FI Reports";
}

void TestApplicationInfo::namesShownFallBackToTheVersionValues() {
    QFETCH(QString, longGroupName);
    QFETCH(QString, longName);
    QFETCH(QString, group);
    QFETCH(QString, module);
    TVhApplicationInfo info;
    info.SetLongGroupName(longGroupName);
    info.SetLongName(longName);
    // Fixed values, unlike Program(), keep the expected results free of the build's macros. The
    // first value is what an empty group name falls back to, the second what an empty module name
    // falls back to.
    const TVhVersionInfo version{QStringLiteral("Suite"), QStringLiteral("Field Interview"),
                                 QStringLiteral("1.0.0.0")};
    QCOMPARE(ApplicationGroupName(info, version), group);
    QCOMPARE(ApplicationModuleName(info, version), module);
}

// Runs the suite with a QCoreApplication, so no window system is needed.
QTEST_GUILESS_MAIN(TestApplicationInfo)
#include "tst_applicationinfo.moc"
