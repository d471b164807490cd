// The demo users and access levels: each password is handed out once and
// signs its user in, only its hash is stored, the levels of the FI module are
// FA, LA and none, and the operating-system account signs in without the
// dialog - on a workspace loaded by the demo loader alone and on a complete
// demo workspace.

#include "admin/adDemoAccess.h"
#include "config/utMemIniFile.h"
#include "core/utClock.h"
#include "core/utScriptedPrompts.h"
#include "db/VhBackend.h"
#include "logic/access/dmAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "support/tsWorkspace.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// Pretends to be any operating-system account and collects every error report as "where: message",
// so tests can check that sign-in raised none.
class TAccountAccess : public TdtmAccess {
public:
    TAccountAccess(TFIContext& ctx, const QString& account) : TdtmAccess(ctx), FAccount(account) {
        // The callback captures this, so it must not outlive the object that holds it.
        OnErrorReport = [this](const QString& where, const QString& message) {
            Errors << where + QStringLiteral(": ") + message;
        };
    }
    QStringList Errors;

protected:
    // The Windows-authentication path reads the account from here, so a test can sign in as any
    // account name.
    QString OperatingSystemAccountName() const override { return FAccount; }

private:
    QString FAccount;
};

// Rewrites only lines that already read "key=..." in the workspace configuration. A key with no
// such line is left unchanged, not added.
void EnableWindowsAuthentication(const TTestWorkspace& ws) {
    // What a demo workspace writes into its configuration file.
    QFile ini(ws.IniPath());
    // The whole text is read and the file closed before it is reopened for writing.
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(ini.readAll());
    ini.close();
    for (const TAdIniSetting& s : DemoAccessIniSettings()) {
        QCOMPARE(s.section, QStringLiteral("UserAccess"));
        text.replace(QRegularExpression(QStringLiteral("(?m)^%1=.*$").arg(s.key)),
                     s.key + QLatin1Char('=') + s.value);
    }
    // Truncate keeps the old, possibly longer, text from leaving a tail after the new text.
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(text.toUtf8());
}

} // namespace

// All slots share one workspace, loaded once in initTestCase. printed holds the "USER: password"
// lines the loader hands out, and summary holds the users it created.
class TestDemoAccess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void iniSettings();
    void accountUserName_data();
    void accountUserName();
    void passwordsAreHandedOutOnceAndSignIn();
    void levelsOfTheFIModule();
    void accountSignsInWithoutTheDialog();
    void longAccountGetsNoRow();
    void completeDemoWorkspace();

private:
    std::unique_ptr<TTestWorkspace> ws;
    std::unique_ptr<TFixedClock> clock;
    QStringList printed;
    TAdDemoAccessSummary summary;
};

void TestDemoAccess::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    clock = std::make_unique<TFixedClock>(QDateTime(QDate(2024, 6, 3), QTime(7, 45)));
    ws = std::make_unique<TTestWorkspace>();
    // The printer callback collects each handed-out password line. "demo.tester" is the
    // operating-system account that gets its own user row.
    summary = LoadDemoAccess(
        TAdWorkspace::DeriveConnectionString(ws->Workspace().BaseConnectionString(),
                                             QStringLiteral("EMPMAST"), true),
        [this](const QString& line) { printed << line; }, QStringLiteral("demo.tester"));
    // This runs after loading, so every context built later reads UseWindowsAuthentication=1.
    EnableWindowsAuthentication(*ws);
}

void TestDemoAccess::iniSettings() {
    const QList<TAdIniSetting> settings = DemoAccessIniSettings();
    QCOMPARE(settings.size(), 1);
    QCOMPARE(settings[0].section, QStringLiteral("UserAccess"));
    QCOMPARE(settings[0].key, QStringLiteral("UseWindowsAuthentication"));
    QCOMPARE(settings[0].value, QStringLiteral("1"));
}

// The account is upper-cased and cut to 15 characters: "firstname.lastname" (18 characters)
// becomes "FIRSTNAME.LASTN". Thirty characters are still cut to 15, but 31 or more, or an empty
// account, give an empty name.
void TestDemoAccess::accountUserName_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "jdoe"
                           << "JDOE";
    QTest::newRow("cut to the user name column") << "firstname.lastname"
                                                 << "FIRSTNAME.LASTN";
    QTest::newRow("30 characters") << QString(30, QLatin1Char('b')) << QString(15, QLatin1Char('B'));
    QTest::newRow("31 characters") << QString(31, QLatin1Char('b')) << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestDemoAccess::accountUserName() {
    QFETCH(QString, account);
    QFETCH(QString, expected);
    QCOMPARE(DemoAccountUserName(account), expected);
}

void TestDemoAccess::passwordsAreHandedOutOnceAndSignIn() {
    // Three lines, one for each user with a password. The account user gets no printed line.
    QCOMPARE(printed.size(), 3);
    auto empMast = ws->Connect(QStringLiteral("EMPMAST"));
    TFIContext ctx(ws->ProgramPath());
    // "someone.else" is tied to no row, so Login falls through to the dialog that the scripted
    // prompts answer.
    TAccountAccess access(ctx, QStringLiteral("someone.else"));
    for (const QString& line : std::as_const(printed)) {
        const QStringList parts = line.split(QStringLiteral(": "));
        QCOMPARE(parts.size(), 2);
        const QString user = parts[0];
        const QString password = parts[1];
        // Twelve characters, upper-case letters and digits 2 to 9 only.
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z2-9]{12}$")).match(password).hasMatch(),
                 qPrintable(user));
        const QString hash =
            empMast
                ->ExecScalar(QStringLiteral("SELECT EncryptedPassword FROM Users WHERE UserName = :U"),
                             {{"U", user}})
                .toString();
        // The stored value is an argon2id hash and does not contain the plain password.
        QVERIFY(hash.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(!hash.contains(password));

        // The printed password signs the user in through the dialog.
        TScriptedPrompts prompts;
        prompts.OnLogin([&](const TLoginDialogRequest&, TLoginDialogAnswer& answer) {
            answer.UserName = user;
            answer.Password = password;
            return true;
        });
        // A successful Login returns the signed-in user name.
        QCOMPARE(access.Login(QStringLiteral("Field Interview"), true), user);
        QVERIFY2(access.Errors.isEmpty(), qPrintable(access.Errors.join('\n')));
    }
    // Three different passwords.
    QStringList passwords;
    for (const QString& line : std::as_const(printed))
        passwords << line.section(QStringLiteral(": "), 1);
    // If three remain after duplicates are removed, all passwords differ.
    passwords.removeDuplicates();
    QCOMPARE(passwords.size(), 3);
}

void TestDemoAccess::levelsOfTheFIModule() {
    TFIContext ctx(ws->ProgramPath());
    TAccountAccess access(ctx, QStringLiteral("someone.else"));
    const QString account = QStringLiteral("DEMO.TESTER");
    // FA and LA are the FI levels. ELINDQVIST has no FI level, and the lookup reports that as
    // "XX".
    QCOMPARE(GetLegacyAccessLevel(access, QStringLiteral("MHARLAN"), QStringLiteral("FI")),
             QStringLiteral("FA"));
    QCOMPARE(GetLegacyAccessLevel(access, QStringLiteral("DOKAFOR"), QStringLiteral("FI")),
             QStringLiteral("LA"));
    QCOMPARE(GetLegacyAccessLevel(access, QStringLiteral("ELINDQVIST"), QStringLiteral("FI")),
             QStringLiteral("XX"));
    QCOMPARE(GetLegacyAccessLevel(access, account, QStringLiteral("FI")), QStringLiteral("FA"));

    // The summary keeps the loading order: three demo users, then the account user at index 3. In
    // the summary the user without a level has an empty fiLevel, not "XX".
    QCOMPARE(summary.users.size(), 4);
    QCOMPARE(summary.users[0].userName, QStringLiteral("MHARLAN"));
    QCOMPARE(summary.users[0].fiLevel, QStringLiteral("FA"));
    QCOMPARE(summary.users[2].fiLevel, QString());
    QCOMPARE(summary.users[3].userName, account);
    QVERIFY(summary.users[3].windowsAccount);
    QCOMPARE(summary.users[3].perNo, QString::fromLatin1(DemoAccountPerNo));

    // Juvenile information is visible to the FA user and hidden from the LA user.
    access.SetUserName(QStringLiteral("MHARLAN"), false);
    QVERIFY(access.CanViewJuvenileInfo());
    access.SetUserName(QStringLiteral("DOKAFOR"), false);
    QVERIFY(!access.CanViewJuvenileInfo());
}

// This depends on initTestCase having turned on Windows authentication in the shared workspace
// configuration.
void TestDemoAccess::accountSignsInWithoutTheDialog() {
    TFIContext ctx(ws->ProgramPath());
    TAccountAccess access(ctx, QStringLiteral("demo.tester"));
    QVERIFY(access.UseWindowsAuthentication());
    TScriptedPrompts prompts; // any dialog would be cancelled
    QCOMPARE(access.Login(QStringLiteral("Field Interview"), true), QStringLiteral("DEMO.TESTER"));
    // No handler is set, so zero records shows that no dialog was opened.
    QCOMPARE(prompts.Records().size(), 0);
    QVERIFY(access.CanViewJuvenileInfo());
    // The row has no password: the dialog cannot sign it in.
    auto empMast = ws->Connect(QStringLiteral("EMPMAST"));
    QVERIFY(
        empMast
            ->ExecScalar(QStringLiteral("SELECT EncryptedPassword FROM Users WHERE UserName = 'DEMO.TESTER'"))
            .isNull());
    QCOMPARE(
        empMast
            ->ExecScalar(QStringLiteral("SELECT WindowsUserName FROM Users WHERE UserName = 'DEMO.TESTER'"))
            .toString(),
        QStringLiteral("demo.tester"));
    // Another account gets the dialog.
    TAccountAccess other(ctx, QStringLiteral("demo.other"));
    // An account without a row opens the dialog once. With no handler it is cancelled, and Login
    // returns an empty name.
    QCOMPARE(other.Login(QStringLiteral("Field Interview"), true), QString());
    QCOMPARE(prompts.Records().size(), 1);
}

// A separate workspace leaves the shared one untouched. A 31-character account maps to an empty
// user name, so only the three password users are created.
void TestDemoAccess::longAccountGetsNoRow() {
    TTestWorkspace other;
    QStringList lines;
    const TAdDemoAccessSummary s = LoadDemoAccess(
        TAdWorkspace::DeriveConnectionString(other.Workspace().BaseConnectionString(),
                                             QStringLiteral("EMPMAST"), true),
        [&](const QString& line) { lines << line; }, QString(31, QLatin1Char('c')));
    QCOMPARE(s.users.size(), 3);
    QCOMPARE(lines.size(), 3);
    auto empMast = other.Connect(QStringLiteral("EMPMAST"));
    QCOMPARE(
        empMast->ExecScalar(QStringLiteral("SELECT COUNT(*) FROM Users WHERE WindowsUserName IS NOT NULL"))
            .toInt(),
        0);
}

// Uses this process's real account, so the test is skipped when that account maps to no user name
// or clashes with a demo user.
void TestDemoAccess::completeDemoWorkspace() {
    // The real account of this process, as the program would see it.
    const QString account = TdtmAccess::CurrentAccountName();
    const QString userName = DemoAccountUserName(account);
    if (userName.isEmpty() || userName == QLatin1String("MHARLAN") || userName == QLatin1String("DOKAFOR") ||
        userName == QLatin1String("ELINDQVIST"))
        QSKIP("The account running the test cannot be tied to a demo user.");
    // A complete demo workspace writes the Windows-authentication setting itself, which the next
    // lines check.
    TTestWorkspace demo({.demo = true});
    const TVhMemIniFile ini = TVhMemIniFile::FromFile(demo.IniPath());
    QCOMPARE(ini.ReadString(QStringLiteral("UserAccess"), QStringLiteral("UseWindowsAuthentication")),
             QStringLiteral("1"));
    TFIContext ctx(demo.ProgramPath());
    ctx.Create(ctx.dtmMastCfg);
    ctx.Create(ctx.dtmAccess);
    QVERIFY(ctx.dtmAccess);
    TScriptedPrompts prompts;
    // SuiteLogin signs the real account in with no dialog. The account's user then gets FA, and
    // the agency abbreviation and long name come from the demo data.
    QCOMPARE(SuiteLogin(*ctx.dtmAccess, QStringLiteral("Field Interview"), true), userName);
    QCOMPARE(prompts.Records().size(), 0);
    QCOMPARE(GetLegacyAccessLevel(*ctx.dtmAccess, userName, QStringLiteral("FI")), QStringLiteral("FA"));
    QCOMPARE(ctx.dtmAccess->xsAgencyAbbrev, QStringLiteral("DPD"));
    QCOMPARE(ctx.dtmAccess->GetUserLongName(userName, true), QStringLiteral("WHITCOMB, JANET L"));
}

QTEST_GUILESS_MAIN(TestDemoAccess)
#include "tst_demoaccess.moc"
