// The mobile set-up on a mobile workspace: the command line, the user check
// for the placeholder personnel number (ZeltoMCT.ini), the unit's
// configuration record and what is missing from it, the area names, a second
// run, and "&User Settings".
#include "core/utScriptedPrompts.h"
#include "db/VhMSAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/access/utReadUtcIni.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/utMobileSetup.h"
#include "support/tsWorkspace.h"

#include <QFile>
#include <QtTest>

namespace {

// kPlaceholder is the personnel number that, given as the second argument, makes MobileSetup ask
// for a user name through the user dialog. The placeholder rows of setup_data show the dialog is
// opened then and only then.
const QString kPlaceholder = QString::fromLatin1(PlaceholderPerNo);

// The unit's record: column -> value (a null QVariant writes NULL).
using TConfig = QVariantMap;

// A null QVariant typed as QString, so the parameter SetConfig binds writes NULL into a text
// column.
QVariant Null() {
    return QVariant(QMetaType::fromType<QString>());
}

} // namespace

// Every test starts from the CFGMobile row that init writes; the rows of setup_data then change
// that row through SetConfig before MobileSetup reads it.
class TestMobileSetup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void setup_data();
    void setup();
    void secondRunKeepsWhatItDoesNotSet();
    void userSettings();

private:
    // Puts the unit's record into the shape a row of setup_data needs, then makes the FI module
    // read it again.
    void SetConfig(const TConfig& values);
    // Collects the texts of every prompt that is not a dialog, that is the messages shown, in the
    // order they were recorded.
    QStringList Messages() const;

    // FWs owns the workspace; cleanupTestCase releases the connection and the context before it.
    std::unique_ptr<TTestWorkspace> FWs;
    std::unique_ptr<TFIContext> FCtx;
    // A direct connection to the MOBILE database, used to seed and inspect CFGMobile apart from
    // the FI module.
    std::unique_ptr<TVhConnection> FMobile;
    std::unique_ptr<TScriptedPrompts> FPrompts;
};

// JDOE=2002 is written into [USER_DATA] of the mobile INI before the context is created, so the
// placeholder rows can find JDOE and the personnel number 2002.
void TestMobileSetup::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    FWs = std::make_unique<TTestWorkspace>(TTestWorkspaceOptions{.mobile = true});
    // The workstation's users: JDOE is personnel number 2002.
    QFile ini(FWs->MobileIniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(ini.readAll());
    ini.close();
    // Without the section header the replace would change nothing, and the placeholder rows would
    // fail for a reason that is hard to see.
    QVERIFY(text.contains(QStringLiteral("[USER_DATA]")));
    // The new line goes directly under the section header, so JDOE becomes a key of [USER_DATA].
    text.replace(QStringLiteral("[USER_DATA]"), QStringLiteral("[USER_DATA]\nJDOE=2002"));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(text.toUtf8());
    ini.close();
    // The context and both data modules are created once for the whole case, so state in
    // dtmMastCfg, such as the area names, carries over from one test to the next.
    FCtx = std::make_unique<TFIContext>(FWs->ProgramPath());
    FCtx->Create(FCtx->dtmMastCfg);
    FCtx->Create(FCtx->dtmFI);
    FMobile = FWs->Connect(QStringLiteral("MOBILE"));
}

void TestMobileSetup::cleanupTestCase() {
    FMobile.reset();
    FCtx.reset();
    FWs.reset();
}

// A fresh TScriptedPrompts for each test makes Unanswered and Records count only that test. The
// row written here (MHARLAN, 101, DEMO AGENCY/DPD, ZONE/DISTRICT/GRID, SUB3 NULL) is where the
// expected values of setup_data come from.
void TestMobileSetup::init() {
    FPrompts = std::make_unique<TScriptedPrompts>();
    FMobile->Exec(QStringLiteral("DELETE FROM CFGMobile"));
    FMobile->Exec(
        QStringLiteral("INSERT INTO CFGMobile (USERNAME, CALLNO, AGENCYNAME, AGENCYABBREV, AREA, SUB1, "
                       "SUB2, SUB3, UNIQUEKEY) VALUES ('MHARLAN', '101', 'DEMO AGENCY', 'DPD', 'ZONE', "
                       "'DISTRICT', 'GRID', NULL, 'CFGMOBILETESTKEY000001')"));
    // Closing the table keeps the FI module from working on a row it read in an earlier test.
    FCtx->dtmFI->tblCfgMobile->Close();
}

// Each test must use up every scripted answer, and the global frmReadUtcIni must be null again
// afterwards.
void TestMobileSetup::cleanup() {
    QCOMPARE(FPrompts->Unanswered(), 0);
    QVERIFY(!frmReadUtcIni);
    FPrompts.reset();
}

void TestMobileSetup::SetConfig(const TConfig& values) {
    // Only the presence of the key "none" counts, not its value: the row is deleted and no column
    // is updated.
    if (values.contains(QStringLiteral("none")))
        FMobile->Exec(QStringLiteral("DELETE FROM CFGMobile"));
    else
        for (auto it = values.begin(); it != values.end(); ++it)
            FMobile->Exec(QStringLiteral("UPDATE CFGMobile SET %1 = :V").arg(it.key()),
                          {{QStringLiteral("V"), it.value()}});
    // The FI module reads the record again.
    FCtx->dtmFI->tblCfgMobile->Close();
}

QStringList TestMobileSetup::Messages() const {
    QStringList messages;
    for (const TScriptedPrompts::Record& r : FPrompts->Records())
        if (r.kind != TScriptedPrompts::Kind::Dialog)
            messages << r.text;
    return messages;
}

// Each row gives the arguments, the changes to the record and the name typed into the dialog,
// followed by the expected Terminate, TMobileUser fields and list of missing items.
void TestMobileSetup::setup_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<TConfig>("config");
    QTest::addColumn<QString>("typed"); // the user-name dialog: "-" not shown, "" cancelled
    QTest::addColumn<bool>("ends");
    QTest::addColumn<QString>("callNo");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("perNo");
    QTest::addColumn<QString>("access");
    // An agency of "|" therefore means that the name and the abbreviation are both empty.
    QTest::addColumn<QString>("agency"); // name|abbreviation
    QTest::addColumn<QStringList>("noted");

    const QString demo = QStringLiteral("DEMO AGENCY|DPD");
    // With no arguments the call number and user come from the record, no personnel number is set,
    // and a complete record gives the access FA.
    QTest::newRow("no arguments: the unit's record") << QStringList{} << TConfig{} << "-" << false << "101"
                                                     << "MHARLAN"
                                                     << ""
                                                     << "FA" << demo << QStringList{};
    QTest::newRow("call number and personnel number")
        << QStringList{"123", "1001"} << TConfig{} << "-" << false << "123"
        << "MHARLAN"
        << "1001"
        << "FA" << demo << QStringList{};
    // "XXXXX" and an empty call number both fall back to the record's 101, while the personnel
    // number from the arguments is still taken.
    QTest::newRow("call number XXXXX: the record's")
        << QStringList{"XXXXX", "1001"} << TConfig{} << "-" << false << "101"
        << "MHARLAN"
        << "1001"
        << "FA" << demo << QStringList{};
    QTest::newRow("empty call number: the record's")
        << QStringList{"", "1001"} << TConfig{} << "-" << false << "101"
        << "MHARLAN"
        << "1001"
        << "FA" << demo << QStringList{};
    // The name from the dialog is looked up in the INI, so JDOE gives 2002. The next row shows
    // that the name is stored in upper case.
    QTest::newRow("placeholder: the user the dialog names")
        << QStringList{"123", kPlaceholder} << TConfig{} << "JDOE" << false << "123"
        << "JDOE"
        << "2002"
        << "FA" << demo << QStringList{};
    QTest::newRow("placeholder: a name typed in lower case")
        << QStringList{"123", kPlaceholder} << TConfig{} << "jdoe" << false << "123"
        << "JDOE"
        << "2002"
        << "FA" << demo << QStringList{};
    // A cancelled dialog and an unlisted name both end the set-up with every field empty except
    // the call number, which is already taken from the arguments (123).
    QTest::newRow("placeholder: cancelled")
        << QStringList{"123", kPlaceholder} << TConfig{} << "" << true << "123"
        << ""
        << ""
        << ""
        << "|" << QStringList{};
    QTest::newRow("placeholder: a user not listed")
        << QStringList{"123", kPlaceholder} << TConfig{} << "NOBODY" << true << "123"
        << ""
        << ""
        << ""
        << "|" << QStringList{};
    // A missing call number becomes "ERR" and a missing user name "Error", and the access drops to
    // LA. Noted lists the missing items in the order Call Number, Username, Agency Name, Agency
    // Abbreviation.
    QTest::newRow("no call number and no user name")
        << QStringList{} << TConfig{{"CALLNO", Null()}, {"USERNAME", Null()}} << "-" << false << "ERR"
        << "Error"
        << ""
        << "LA" << demo << QStringList{"Call Number", "Username"};
    // A call number of only blanks counts as missing, the same as NULL.
    QTest::newRow("a blank call number is none")
        << QStringList{} << TConfig{{"CALLNO", QStringLiteral("   ")}} << "-" << false << "ERR"
        << "MHARLAN"
        << ""
        << "LA" << demo << QStringList{"Call Number"};
    // The call number from the arguments (7) is still used when the agency is missing, and the
    // agency name and abbreviation are left empty.
    QTest::newRow("no agency") << QStringList{"7"}
                               << TConfig{{"AGENCYNAME", Null()}, {"AGENCYABBREV", Null()}} << "-" << false
                               << "7"
                               << "MHARLAN"
                               << ""
                               << "LA"
                               << "|" << QStringList{"Agency Name", "Agency Abbreviation"};
    // With no row at all every item is noted, and the area names also become empty.
    QTest::newRow("no record at all")
        << QStringList{} << TConfig{{"none", true}} << "-" << false << "ERR"
        << "Error"
        << ""
        << "LA"
        << "|" << QStringList{"Call Number", "Username", "Agency Name", "Agency Abbreviation"};
}

void TestMobileSetup::setup() {
    QFETCH(QStringList, args);
    QFETCH(TConfig, config);
    QFETCH(QString, typed);
    QFETCH(bool, ends);
    QFETCH(QString, callNo);
    QFETCH(QString, user);
    QFETCH(QString, perNo);
    QFETCH(QString, access);
    QFETCH(QString, agency);
    QFETCH(QStringList, noted);
    SetConfig(config);
    int dialogs = 0;
    // The callback counts its calls and writes the typed name back. It returns false for an empty
    // name, which is how the cancel is scripted.
    FPrompts->OnVerifyModuleUser([&](QString& userName) {
        ++dialogs;
        userName = typed;
        return !typed.isEmpty();
    });
    TMobileUser u;
    const TMobileSetupResult r = MobileSetup(*FCtx, args, u);
    // The dialog must be opened exactly once in the placeholder rows and never in the others,
    // which is what "-" marks.
    QCOMPARE(dialogs, typed == QLatin1String("-") ? 0 : 1);
    QCOMPARE(r.Terminate, ends);
    QCOMPARE(r.Noted, noted);
    QCOMPARE(u.CallNo, callNo);
    QCOMPARE(u.UserName, user);
    QCOMPARE(u.UserPerNo, perNo);
    QCOMPARE(u.UserAccess, access);
    QCOMPARE(u.AgencyName + QLatin1Char('|') + u.AgencyAbbrev, agency);
    if (ends) {
        // A user not listed is told; a cancelled dialog ends without a word.
        QCOMPARE(Messages(),
                 typed.isEmpty() ? QStringList() : QStringList{QString::fromLatin1(NoPermissionText)});
        return;
    }
    // When something is missing, exactly one message must be shown: the text MobileConfigMessage
    // builds from the noted list, as an error with only an OK button.
    if (noted.isEmpty()) {
        QVERIFY2(Messages().isEmpty(), qPrintable(Messages().join('\n')));
    } else {
        QCOMPARE(Messages(), QStringList{MobileConfigMessage(noted)});
        QCOMPARE(FPrompts->Records().last().type, TMsgDlgType::mtError);
        QCOMPARE(FPrompts->Records().last().buttons, TMsgDlgButtons(mbOK));
    }
    // The area names of the program come from the record (empty when null).
    const TdtmMastCfg& m = *FCtx->dtmMastCfg;
    const bool none = config.contains(QStringLiteral("none"));
    QCOMPARE(m.GeoPrimaryName, none ? QString() : QStringLiteral("ZONE"));
    QCOMPARE(m.GeoLawSub1Name, none ? QString() : QStringLiteral("DISTRICT"));
    QCOMPARE(m.GeoLawSub2Name, none ? QString() : QStringLiteral("GRID"));
    QCOMPARE(m.GeoLawSub3Name, QString());
}

// One TMobileUser is kept across three runs. The second run shows that a NULL agency name, and a
// changed user name, do not replace values a previous run set, although the missing item is still
// noted and the access drops to LA.
void TestMobileSetup::secondRunKeepsWhatItDoesNotSet() {
    TMobileUser u;
    QVERIFY(!MobileSetup(*FCtx, {}, u).Terminate);
    QCOMPARE(u.UserName, QStringLiteral("MHARLAN"));
    // The record changes; the user name and the agency name stay.
    SetConfig(
        {{QStringLiteral("USERNAME"), QStringLiteral("OTHER")}, {QStringLiteral("AGENCYNAME"), Null()}});
    const TMobileSetupResult r = MobileSetup(*FCtx, {}, u);
    QCOMPARE(r.Noted, QStringList{QStringLiteral("Agency Name")});
    QCOMPARE(u.UserName, QStringLiteral("MHARLAN"));
    QCOMPARE(u.AgencyName, QStringLiteral("DEMO AGENCY"));
    QCOMPARE(u.UserAccess, QStringLiteral("LA"));
    // A complete record again: full access again.
    SetConfig({{QStringLiteral("AGENCYNAME"), QStringLiteral("NEW AGENCY")}});
    // Drops the records of the earlier runs, so Noted and the records reflect only the third run.
    FPrompts->Clear();
    // Once the agency name is present again, the new value replaces the old one and the access
    // returns to FA.
    QVERIFY(MobileSetup(*FCtx, {}, u).Noted.isEmpty());
    QCOMPARE(u.UserAccess, QStringLiteral("FA"));
    QCOMPARE(u.AgencyName, QStringLiteral("NEW AGENCY"));
}

// MobileUserSettings shows the record's columns with their current values in the config dialog,
// stores the edited values when the dialog returns true, and runs the set-up again.
void TestMobileSetup::userSettings() {
    TMobileUser u;
    QVERIFY(!MobileSetup(*FCtx, {}, u).Terminate);
    QMap<QString, QString> shown;
    // The callback records what was shown, then changes CALLNO and AREA in place; returning true
    // accepts the dialog.
    FPrompts->OnMobileConfig([&](QList<TMobileConfigField>& fields) {
        for (TMobileConfigField& f : fields) {
            shown.insert(f.Column, f.Value);
            if (f.Column == QLatin1String("CALLNO"))
                f.Value = QStringLiteral("202");
            if (f.Column == QLatin1String("AREA"))
                f.Value = QStringLiteral("beat");
        }
        return true;
    });
    QVERIFY(!MobileUserSettings(*FCtx, {}, u).Terminate);
    QCOMPARE(shown.value(QStringLiteral("CALLNO")), QStringLiteral("101"));
    QCOMPARE(shown.value(QStringLiteral("USERNAME")), QStringLiteral("MHARLAN"));
    QCOMPARE(u.CallNo, QStringLiteral("202"));
    // "beat" comes back as "BEAT", both in the area name and in the stored row, so the values are
    // upper-cased before they are stored.
    QCOMPARE(FCtx->dtmMastCfg->GeoPrimaryName, QStringLiteral("BEAT"));
    QCOMPARE(FMobile
                 ->ExecScalar(
                     QStringLiteral("SELECT COUNT(*) FROM CFGMobile WHERE CALLNO = '202' AND AREA = 'BEAT'"))
                 .toInt(),
             1);
    // Cancelled: nothing is stored, and the set-up runs again all the same.
    FPrompts->OnMobileConfig([](QList<TMobileConfigField>& fields) {
        for (TMobileConfigField& f : fields)
            f.Value = QStringLiteral("999");
        return false;
    });
    // USERNAME is made NULL before the cancelled dialog, so the set-up that runs afterwards notes
    // the missing user name. Here the user name becomes "Error", unlike the changed name in
    // secondRunKeepsWhatItDoesNotSet, which was kept.
    SetConfig({{QStringLiteral("USERNAME"), Null()}});
    const TMobileSetupResult r = MobileUserSettings(*FCtx, {}, u);
    QCOMPARE(r.Noted, QStringList{QStringLiteral("Username")});
    QCOMPARE(u.UserName, QStringLiteral("Error"));
    QCOMPARE(u.UserAccess, QStringLiteral("LA"));
    QCOMPARE(
        FMobile->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM CFGMobile WHERE CALLNO = '999'")).toInt(),
        0);
}

// Runs the test case without a GUI application.
QTEST_GUILESS_MAIN(TestMobileSetup)
#include "tst_mobilesetup.moc"
