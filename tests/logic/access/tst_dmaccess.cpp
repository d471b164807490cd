// The login session and access levels of TdtmAccess on a real workspace
// (SQLite and PostgreSQL): sign-in through the dialog and as the
// operating-system account, refused and expired sign-ins, the after-login
// handlers, the user, agency and password look-ups, access levels with and
// without the cache, the agency rule, the administration operations, and
// hostile values in every name and code.

#include "admin/adIniFile.h"
#include "config/utMemIniFile.h"
#include "core/utClock.h"
#include "core/utErrors.h"
#include "core/utScriptedPrompts.h"
#include "core/utUniqueKey.h"
#include "db/VhBackend.h"
#include "db/VhConfigInfo.h"
#include "db/VhLocalRoutines.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "logic/access/UserAccessHelper.h"
#include "logic/access/dmAccess.h"
#include "logic/context/utFIContext.h"
#include "support/tsWorkspace.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QDateTime Start(QDate(2024, 5, 14), QTime(8, 0, 0));
const QString Refused = QString::fromLatin1(VhLoginRefusedText);

// Passwords of the fixture users (upper case: the login dialog upper-cases).
const QString SmithPassword = QStringLiteral("PLUMTREE42");
const QString JonesPassword = QStringLiteral("RIVERSTONE7");
const QString OtherPassword = QStringLiteral("GRANITE88X");

using TStrings = QList<QPair<QString, QString>>;

// The access data module with the operating-system account of the test's choosing.
class TTestAccess : public TdtmAccess {
public:
    TTestAccess(TFIContext& ctx, const QString& account) : TdtmAccess(ctx), FAccount(account) {
        OnErrorReport = [this](const QString& where, const QString& message) {
            Errors << where + QStringLiteral(": ") + message;
        };
    }
    QStringList Errors;

protected:
    QString OperatingSystemAccountName() const override { return FAccount; }

private:
    QString FAccount;
};

// A login dialog that types the given name and password, or cancels.
TScriptedPrompts::LoginHandler TypeLogin(const QList<QPair<QString, QString>>& attempts, int* shown = nullptr,
                                         bool requestChange = false) {
    auto index = std::make_shared<int>(0);
    return [attempts, index, shown, requestChange](const TLoginDialogRequest&, TLoginDialogAnswer& answer) {
        if (shown)
            ++*shown;
        if (*index >= attempts.size())
            return false;
        const auto& a = attempts.at((*index)++);
        answer.UserName = a.first;
        answer.Password = a.second;
        answer.RequestChangePassword = requestChange;
        return true;
    };
}

QList<TScriptedPrompts::Record> RecordsOf(const TScriptedPrompts& prompts, TScriptedPrompts::Kind kind,
                                          const QString& text = QString()) {
    QList<TScriptedPrompts::Record> out;
    for (const auto& r : prompts.Records())
        if (r.kind == kind && (text.isEmpty() || r.text == text))
            out << r;
    return out;
}

} // namespace

class TestDmAccess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // sign-in
    void windowsSignIn_data();
    void windowsSignIn();
    void longAccountNameNeedsTheDialog();
    void acceptedSignInThroughTheDialog();
    void threeRefusalsThenCancel();
    void longUserNameIsCutToTheColumn();
    void expiredPasswordCancelled();
    void expiredPasswordChanged();
    void changePasswordOnRequest();
    void errorDuringSignInSignsNobodyIn();
    void nonPrimaryLoginKeepsTheSession();
    void afterLoginHandlersRunInOrder();
    void setUserName();
    void logout();
    void logoutWithoutSessionTouchesNoDatabase();

    // look-ups
    void userLookups();
    void lookupsOfUnknownUsers();
    void agencyLookups();
    void telephoneIsKeptUntilLogout();
    void passwords();

    // access levels
    void accessLevels_data();
    void accessLevels();
    void legacyAccessLevel_data();
    void legacyAccessLevel();
    void juvenileRule();
    void agencyRule_data();
    void agencyRule();
    void reportNumberAgency_data();
    void reportNumberAgency();
    void cachingSeesNoLaterChange_data();
    void cachingSeesNoLaterChange();
    void cacheHelperAnswersWithoutTheDatabase();
    void cacheKeysDoNotRunTogether();

    // administration
    void addAccessLevel();
    void addUserAccess();
    void deleteAccessLevel();
    void quotesChangeNoStatement_data();
    void quotesChangeNoStatement();

    // creation
    void constructorWithLoginFile_data();
    void constructorWithLoginFile();
    void constructorWithOverlay();

private:
    std::unique_ptr<TTestAccess> NewAccess(const QString& account = QStringLiteral("nobody-here"));
    void SetIni(const QList<std::tuple<QString, QString, QString>>& keys);
    void AddUser(const QString& userName, const QString& perNo, const QString& password,
                 const QString& windowsUserName = QString(), bool useWindows = false, bool changeNow = false);
    void AddEmployee(const QString& perNo, const TStrings& columns);
    void AddAccess(const QString& perNo, const QString& suite, const QString& module, const QString& section,
                   const QString& level);
    QVariant EmpScalar(const QString& sql, const QVariantMap& params = {});
    void EmpExec(const QString& sql, const QVariantMap& params = {});

    std::unique_ptr<TTestWorkspace> ws;
    std::unique_ptr<TFixedClock> clock;
    std::unique_ptr<TFIContext> ctx;
    QByteArray iniText; // the workspace's Varnholt.ini as created
};

// ---------------------------------------------------------------------------- fixture

void TestDmAccess::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    clock = std::make_unique<TFixedClock>(Start);
    ws = std::make_unique<TTestWorkspace>();
    QFile ini(ws->IniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    iniText = ini.readAll();

    AddUser(QStringLiteral("JSMITH"), QStringLiteral("100"), SmithPassword);
    AddEmployee(QStringLiteral("100"), {{"NAME", "SMITH, JOHN"},
                                        {"LNAME", "SMITH"},
                                        {"FNAME", "JOHN"},
                                        {"MNAME", ""},
                                        {"EMPID", "123"},
                                        {"BADGE_NUMBER", "456"},
                                        {"RANK", "SGT"},
                                        {"UNIT", "PATROL"},
                                        {"SSN", "111-22-3333"},
                                        {"PrimaryAgency", "ABC"},
                                        {"OFFICE_NO", "555-0100"}});
    AddUser(QStringLiteral("MJONES"), QStringLiteral("200"), JonesPassword);
    AddEmployee(QStringLiteral("200"), {{"NAME", "JONES, MARY ANN"},
                                        {"LNAME", "JONES"},
                                        {"FNAME", "MARY"},
                                        {"MNAME", "ANN"},
                                        {"PrimaryAgency", " abc "}});
    AddUser(QStringLiteral("NOEMP"), QStringLiteral("300"), OtherPassword);
    AddUser(QStringLiteral("WINUSER"), QStringLiteral("400"), QString(), QStringLiteral("tester"), true);
    AddEmployee(QStringLiteral("400"), {{"NAME", "WINDOWS, WENDY"}, {"PrimaryAgency", "XYZ"}});
    AddUser(QStringLiteral("WINOFF"), QStringLiteral("500"), OtherPassword, QStringLiteral("tester2"), false);
    AddUser(QStringLiteral("EXPIRED"), QStringLiteral("600"), OtherPassword, QString(), false, true);
    AddUser(QStringLiteral("ABCDEFGHIJKLMNO"), QStringLiteral("700"), OtherPassword);
    AddUser(QStringLiteral("LONGACCOUNT"), QStringLiteral("800"), QString(), QString(30, QLatin1Char('a')),
            true);
    AddUser(QStringLiteral("O'BRIEN"), QStringLiteral("9'1"), OtherPassword);
    AddEmployee(QStringLiteral("9'1"), {{"NAME", "O'BRIEN, PAT"}, {"LNAME", "O'BRIEN"}, {"FNAME", "PAT"}});

    AddAccess(QStringLiteral("100"), QStringLiteral("RMS"), QStringLiteral("FI"), QStringLiteral("MAIN"),
              QStringLiteral("FA"));
    AddAccess(QStringLiteral("100"), QStringLiteral("RMS"), QStringLiteral("ALL_APPS"),
              QStringLiteral("VIEWJUV"), QStringLiteral("FA"));
    AddAccess(QStringLiteral("200"), QStringLiteral("RMS"), QStringLiteral("FI"), QStringLiteral("MAIN"),
              QStringLiteral(" fa "));
    AddAccess(QStringLiteral("200"), QStringLiteral("RMS"), QStringLiteral("ALL_APPS"),
              QStringLiteral("VIEWJUV"), QStringLiteral("LA"));
    AddAccess(QStringLiteral("300"), QStringLiteral("RMS"), QStringLiteral("FI"), QStringLiteral("MAIN"),
              QStringLiteral("  "));
    AddAccess(QStringLiteral("400"), QStringLiteral("RMS"), QStringLiteral("FI"), QStringLiteral("MAIN"),
              QStringLiteral("XX"));
    AddAccess(QStringLiteral("100"), QStringLiteral("RMS"), QStringLiteral("AB"), QStringLiteral("C"),
              QStringLiteral("FA"));
    AddAccess(QStringLiteral("100"), QStringLiteral("RMS"), QStringLiteral("A"), QStringLiteral("BC"),
              QStringLiteral("LA"));
    AddAccess(QStringLiteral("9'1"), QStringLiteral("R'MS"), QStringLiteral("F'I"), QStringLiteral("M'AIN"),
              QStringLiteral("FA"));
    for (const auto& [column, suite, module, section] :
         QList<std::tuple<QString, QString, QString, QString>>{{"FI", "RMS", "FI", "MAIN"},
                                                               {"X'Y", "R'MS", "F'I", "M'AIN"},
                                                               {"NOPLACE", "RMS", "NONE", "NONE"}})
        EmpExec(QStringLiteral("INSERT INTO Access_Map (Access_Column, SUITE, MODULE, SECTION, UNIQUEKEY) "
                               "VALUES (:C, :S, :M, :X, :K)"),
                {{"C", column}, {"S", suite}, {"M", module}, {"X", section}, {"K", NewUniqueKey()}});

    auto cfg = ws->Connect(QStringLiteral("CFG"));
    for (const auto& [abbrev, org, state, primary] :
         QList<std::tuple<QString, QString, QString, int>>{{"ABC", "ABC POLICE DEPARTMENT", "OH", 0},
                                                           {"XYZ", "XYZ COUNTY SHERIFF", "PA", 1},
                                                           {"Q'A", "QUOTE AGENCY", "NY", 0}})
        cfg->Exec(QStringLiteral("INSERT INTO CFGAGNCY (ORG, ORG_ABBREV, ORG_STATEA, [PRIMARY], UNIQUEKEY) "
                                 "VALUES (:Org, :Abbrev, :State, :Primary, :Key)"),
                  {{"Org", org},
                   {"Abbrev", abbrev},
                   {"State", state},
                   {"Primary", primary},
                   {"Key", NewUniqueKey()}});
}

void TestDmAccess::init() {
    // Every test starts from the workspace's own configuration file.
    QFile ini(ws->IniPath());
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(iniText);
    ini.close();
    clock->SetNow(Start);
    ctx = std::make_unique<TFIContext>(ws->ProgramPath());
}

void TestDmAccess::cleanup() {
    ctx.reset();
}

std::unique_ptr<TTestAccess> TestDmAccess::NewAccess(const QString& account) {
    return std::make_unique<TTestAccess>(*ctx, account);
}

void TestDmAccess::SetIni(const QList<std::tuple<QString, QString, QString>>& keys) {
    const TVhMemIniFile current = TVhMemIniFile::FromFile(ws->IniPath());
    TAdIniFile out;
    for (const QString& section : current.Sections())
        for (const QString& key : current.ReadSection(section))
            out.Set(section, key, current.ReadString(section, key));
    for (const auto& [section, key, value] : keys)
        out.Set(section, key, value);
    out.Save(ws->IniPath());
}

void TestDmAccess::AddUser(const QString& userName, const QString& perNo, const QString& password,
                           const QString& windowsUserName, bool useWindows, bool changeNow) {
    const QVariant none(QMetaType::fromType<QString>());
    EmpExec(QStringLiteral(
                "INSERT INTO Users (UserName, PerNo, WindowsUserName, UseWindowsAuthentication, "
                "EncryptedPassword, PwdChangeNow, FailedLogins, UNIQUEKEY) VALUES (:U, :P, :W, :UW, :H, "
                ":C, 0, :K)"),
            {{"U", userName},
             {"P", perNo},
             {"W", windowsUserName.isEmpty() ? none : QVariant(windowsUserName)},
             {"UW", useWindows},
             {"H", password.isEmpty() ? none : QVariant(VhHashPassword(password))},
             {"C", changeNow},
             {"K", NewUniqueKey()}});
}

void TestDmAccess::AddEmployee(const QString& perNo, const TStrings& columns) {
    QStringList names{QStringLiteral("PERNO"), QStringLiteral("UNIQUEKEY")};
    QStringList params{QStringLiteral(":PERNO"), QStringLiteral(":UNIQUEKEY")};
    QVariantMap values{{QStringLiteral("PERNO"), perNo}, {QStringLiteral("UNIQUEKEY"), NewUniqueKey()}};
    for (const auto& [column, value] : columns) {
        names << column;
        params << QLatin1Char(':') + column;
        values.insert(column, value);
    }
    EmpExec(QStringLiteral("INSERT INTO EMPMAST (%1) VALUES (%2)").arg(names.join(", "), params.join(", ")),
            values);
}

void TestDmAccess::AddAccess(const QString& perNo, const QString& suite, const QString& module,
                             const QString& section, const QString& level) {
    EmpExec(QStringLiteral("INSERT INTO AccessV4 (PERNO, SUITE, MODULE, SECTION, LEVEL, UNIQUEKEY) "
                           "VALUES (:P, :S, :M, :X, :L, :K)"),
            {{"P", perNo}, {"S", suite}, {"M", module}, {"X", section}, {"L", level}, {"K", NewUniqueKey()}});
}

QVariant TestDmAccess::EmpScalar(const QString& sql, const QVariantMap& params) {
    return ws->Connect(QStringLiteral("EMPMAST"))->ExecScalar(sql, params);
}

void TestDmAccess::EmpExec(const QString& sql, const QVariantMap& params) {
    ws->Connect(QStringLiteral("EMPMAST"))->Exec(sql, params);
}

// ---------------------------------------------------------------------------- sign-in

void TestDmAccess::windowsSignIn_data() {
    QTest::addColumn<QString>("flag");    // [UserAccess] UseWindowsAuthentication
    QTest::addColumn<QString>("account"); // the operating-system account
    QTest::addColumn<QString>("expected");

    QTest::newRow("flag on, row allows it") << "1"
                                            << "tester"
                                            << "WINUSER";
    QTest::newRow("flag off") << "0"
                              << "tester"
                              << "";
    QTest::newRow("row does not allow it") << "1"
                                           << "tester2"
                                           << "";
    QTest::newRow("no row for the account") << "1"
                                            << "stranger"
                                            << "";
    QTest::newRow("account differs in letter case") << "1"
                                                    << "TESTER"
                                                    << "";
}

void TestDmAccess::windowsSignIn() {
    QFETCH(QString, flag);
    QFETCH(QString, account);
    QFETCH(QString, expected);
    SetIni({{"UserAccess", "UseWindowsAuthentication", flag}});
    const int historyBefore =
        EmpScalar(QStringLiteral("SELECT COUNT(*) FROM LoginHistory WHERE UserName = 'WINUSER'")).toInt();

    TScriptedPrompts prompts;
    int dialogs = 0;
    prompts.OnLogin(TypeLogin({}, &dialogs)); // the dialog is cancelled
    auto access = NewAccess(account);
    QCOMPARE(access->UseWindowsAuthentication(), flag == QLatin1String("1"));
    int handlerRuns = 0;
    access->AddAfterLoginEvent([&](QObject*) { ++handlerRuns; });

    QCOMPARE(access->Login(QStringLiteral("Field Interview"), true), expected);
    QCOMPARE(access->UserName(), expected);
    QVERIFY2(access->Errors.isEmpty(), qPrintable(access->Errors.join('\n')));
    if (expected.isEmpty()) {
        QCOMPARE(dialogs, 1);
        QCOMPARE(handlerRuns, 0);
        return;
    }
    QCOMPARE(dialogs, 0);
    // The sign-in is recorded as a non-primary login and keeps no session.
    QCOMPARE(
        EmpScalar(QStringLiteral("SELECT COUNT(*) FROM LoginHistory WHERE UserName = 'WINUSER'")).toInt(),
        historyBefore + 1);
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM LoginHistory WHERE UserName = 'WINUSER' AND "
                                      "PrimaryLogin = 0 AND Success = 1"))
                 .toInt(),
             historyBefore + 1);
    QVERIFY(access->LoginSessionKey().isEmpty());
    QVERIFY(access->Password().isEmpty());
    // The handlers run in SetUserName and again after the sign-in.
    QCOMPARE(handlerRuns, 2);
    QCOMPARE(access->xsAgencyAbbrev, QStringLiteral("XYZ"));
}

void TestDmAccess::longAccountNameNeedsTheDialog() {
    SetIni({{"UserAccess", "UseWindowsAuthentication", "1"}});
    TScriptedPrompts prompts;
    int dialogs = 0;
    prompts.OnLogin(TypeLogin({}, &dialogs));

    // 30 characters: the account of the row signs in.
    auto exact = NewAccess(QString(30, QLatin1Char('a')));
    QCOMPARE(exact->Login(QStringLiteral("FI"), true), QStringLiteral("LONGACCOUNT"));
    QCOMPARE(dialogs, 0);

    // 31 characters whose first 30 are the row's: never without the dialog.
    auto longer = NewAccess(QString(31, QLatin1Char('a')));
    QCOMPARE(longer->GetWindowsUserName(), QString(30, QLatin1Char('a')));
    QCOMPARE(longer->Login(QStringLiteral("FI"), true), QString());
    QCOMPARE(dialogs, 1);
    QVERIFY(longer->UserName().isEmpty());
}

void TestDmAccess::acceptedSignInThroughTheDialog() {
    TScriptedPrompts prompts;
    prompts.OnLogin(TypeLogin({{"JSMITH", SmithPassword}}));
    auto access = NewAccess();
    QCOMPARE(access->Login(QStringLiteral("Field Interview"), true), QStringLiteral("JSMITH"));
    QVERIFY2(access->Errors.isEmpty(), qPrintable(access->Errors.join('\n')));

    const auto dialogs = RecordsOf(prompts, TScriptedPrompts::Kind::Dialog, QStringLiteral("Login"));
    QCOMPARE(dialogs.size(), 1);
    QCOMPARE(dialogs[0].values.value(QStringLiteral("Caption")).toString(),
             QStringLiteral("Field Interview"));
    QCOMPARE(dialogs[0].values.value(QStringLiteral("AllowChangePassword")).toBool(), true);
    QCOMPARE(RecordsOf(prompts, TScriptedPrompts::Kind::Timed).size(), 0);

    QCOMPARE(access->UserName(), QStringLiteral("JSMITH"));
    QCOMPARE(access->xsUserName(), QStringLiteral("JSMITH"));
    QCOMPARE(access->LoginSessionKey().size(), UniqueKeyLength);
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM LoginHistory WHERE LoginSessionKey = :K AND "
                                      "PrimaryLogin = 1 AND Success = 1 AND LogoutTime IS NULL"),
                       {{"K", access->LoginSessionKey()}})
                 .toInt(),
             1);
    // The typed password is not kept.
    QVERIFY(access->Password().isEmpty());
    QCOMPARE(access->SessionUserName(), QStringLiteral("JSMITH"));
    QCOMPARE(access->xsAgencyAbbrev, QStringLiteral("ABC"));
    QCOMPARE(access->SessionAgencyName(), QStringLiteral("ABC POLICE DEPARTMENT"));
    QVERIFY(access->CanViewJuvenileInfo());

    // The diagnostic lists, in order, without any password.
    QCOMPARE(access->CustomFieldNames(), QStringList({"VHPerNo", "VHUserName", "VHFullName", "VHAgencyName",
                                                      "VHAgencyAbbrev", "VHState"}));
    QCOMPARE(access->CustomFieldValues(),
             QStringList({"100", "JSMITH", "JOHN SMITH", "ABC POLICE DEPARTMENT", "ABC", "OH"}));
    for (const QString& value : access->CustomFieldValues())
        QVERIFY2(!value.contains(SmithPassword, Qt::CaseInsensitive), qPrintable(value));
    // The program name and version the routines received.
    QCOMPARE(EmpScalar(QStringLiteral("SELECT ModuleName FROM LoginHistory WHERE LoginSessionKey = :K"),
                       {{"K", access->LoginSessionKey()}})
                 .toString(),
             QStringLiteral("fi"));
    QVERIFY(!access->ModuleVersion().isEmpty());
}

void TestDmAccess::threeRefusalsThenCancel() {
    TScriptedPrompts prompts;
    int dialogs = 0;
    prompts.OnLogin(TypeLogin({{"JSMITH", "WRONG1"}, {"JSMITH", "WRONG2"}, {"NOSUCH", "X"}}, &dialogs));
    auto access = NewAccess();
    QCOMPARE(access->Login(QStringLiteral("Field Interview"), true), QString());
    QCOMPARE(dialogs, 4);
    const auto notices = RecordsOf(prompts, TScriptedPrompts::Kind::Timed);
    QCOMPARE(notices.size(), 3);
    for (const auto& n : notices) {
        QCOMPARE(n.caption, QStringLiteral("Invalid Login Attempt"));
        QCOMPARE(n.text, Refused);
        QCOMPARE(n.seconds, 5);
    }
    QVERIFY(access->UserName().isEmpty());
    QVERIFY(access->LoginSessionKey().isEmpty());
    QVERIFY(!access->CanViewJuvenileInfo());
    QVERIFY(access->Errors.isEmpty());
    // No text shown anywhere holds a typed password.
    for (const QString& text : prompts.Texts())
        QVERIFY2(!text.contains(QStringLiteral("WRONG")), qPrintable(text));
}

void TestDmAccess::longUserNameIsCutToTheColumn() {
    TScriptedPrompts prompts;
    prompts.OnLogin(TypeLogin({{"ABCDEFGHIJKLMNOPQRS", OtherPassword}}));
    auto access = NewAccess();
    QCOMPARE(access->Login(QStringLiteral("FI"), true), QStringLiteral("ABCDEFGHIJKLMNO"));
    QCOMPARE(access->UserName(), QStringLiteral("ABCDEFGHIJKLMNO"));
}

void TestDmAccess::expiredPasswordCancelled() {
    TScriptedPrompts prompts;
    prompts.OnLogin(TypeLogin({{"EXPIRED", OtherPassword}}));
    prompts.OnChangePassword([](const TChangePasswordRequest&) { return false; });
    auto access = NewAccess();
    int handlerRuns = 0;
    access->AddAfterLoginEvent([&](QObject*) { ++handlerRuns; });
    QCOMPARE(access->Login(QStringLiteral("FI"), true), QString());

    const auto change = RecordsOf(prompts, TScriptedPrompts::Kind::Dialog, QStringLiteral("ChangePassword"));
    QCOMPARE(change.size(), 1);
    QCOMPARE(change[0].values.value(QStringLiteral("UserName")).toString(), QStringLiteral("EXPIRED"));
    QCOMPARE(change[0].values.value(QStringLiteral("RequireOldPassword")).toBool(), false);
    QCOMPARE(change[0].values.value(QStringLiteral("Message")).toString(),
             QStringLiteral("Your password has expired and must be changed."));
    // Nobody signed in, no handler ran, and the server session of the
    // accepted sign-in is closed again.
    QVERIFY(access->UserName().isEmpty());
    QVERIFY(access->LoginSessionKey().isEmpty());
    QCOMPARE(handlerRuns, 0);
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM LoginHistory WHERE UserName = 'EXPIRED' AND "
                                      "LoginSessionKey IS NOT NULL AND LogoutTime IS NULL"))
                 .toInt(),
             0);
}

void TestDmAccess::expiredPasswordChanged() {
    AddUser(QStringLiteral("EXPIRED2"), QStringLiteral("610"), OtherPassword, QString(), false, true);
    TScriptedPrompts prompts;
    prompts.OnLogin(TypeLogin({{"EXPIRED2", OtherPassword}}));
    const QString newPassword = QStringLiteral("SUNFLOWER93");
    prompts.OnChangePassword([&](const TChangePasswordRequest& request) {
        // What the dialog does on OK: the user exists, the new password is stored.
        const auto& exists = request.Checks.CheckUserExists;
        const auto& update = request.Checks.UpdateUserPassword;
        if (!exists || !update || !exists(request.UserName))
            return false;
        QString message;
        QString weak = QStringLiteral("SHORT");
        if (update(QStringLiteral("EXPIRED2"), weak, message) || message.isEmpty())
            return false; // a weak password must be refused with a reason
        return update(QStringLiteral("EXPIRED2"), newPassword, message);
    });
    auto access = NewAccess();
    QCOMPARE(access->Login(QStringLiteral("FI"), true), QStringLiteral("EXPIRED2"));
    QCOMPARE(access->UserName(), QStringLiteral("EXPIRED2"));
    QVERIFY(access->CheckUserPassWord(QStringLiteral("EXPIRED2"), newPassword));
    QVERIFY(!access->CheckUserPassWord(QStringLiteral("EXPIRED2"), OtherPassword));
    QCOMPARE(EmpScalar(QStringLiteral("SELECT PwdChangeNow FROM Users WHERE UserName = 'EXPIRED2'")).toInt(),
             0);
}

void TestDmAccess::changePasswordOnRequest() {
    TScriptedPrompts prompts;
    prompts.OnLogin(TypeLogin({{"MJONES", JonesPassword}}, nullptr, true));
    prompts.OnChangePassword([](const TChangePasswordRequest&) { return false; });
    auto access = NewAccess();
    QCOMPARE(access->Login(QStringLiteral("FI"), true), QString());
    const auto change = RecordsOf(prompts, TScriptedPrompts::Kind::Dialog, QStringLiteral("ChangePassword"));
    QCOMPARE(change.size(), 1);
    QCOMPARE(change[0].values.value(QStringLiteral("Message")).toString(), QString());
    QCOMPARE(change[0].values.value(QStringLiteral("RequireOldPassword")).toBool(), false);
    QVERIFY(access->UserName().isEmpty());

    // Without the request, no change-password dialog.
    TScriptedPrompts again;
    again.OnLogin(TypeLogin({{"MJONES", JonesPassword}}));
    QCOMPARE(access->Login(QStringLiteral("FI"), true), QStringLiteral("MJONES"));
    QCOMPARE(RecordsOf(again, TScriptedPrompts::Kind::Dialog, QStringLiteral("ChangePassword")).size(), 0);
}

void TestDmAccess::errorDuringSignInSignsNobodyIn() {
    TScriptedPrompts prompts;
    prompts.OnLogin(TypeLogin({{"JSMITH", SmithPassword}}));
    auto access = NewAccess();
    // A handler that fails after the sign-in was accepted.
    access->AddAfterLoginEvent([](QObject*) { throw EDatabaseError(QStringLiteral("handler failed")); });
    QCOMPARE(access->Login(QStringLiteral("FI"), true), QString());
    QCOMPARE(access->Errors.size(), 1);
    QVERIFY(access->Errors[0].contains(QStringLiteral("handler failed")));
    QVERIFY(!access->Errors[0].contains(SmithPassword));
    QVERIFY(access->UserName().isEmpty());
    QVERIFY(access->LoginSessionKey().isEmpty());
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM LoginHistory WHERE UserName = 'JSMITH' AND "
                                      "LoginSessionKey IS NOT NULL AND LogoutTime IS NULL"))
                 .toInt(),
             0);
}

void TestDmAccess::nonPrimaryLoginKeepsTheSession() {
    TScriptedPrompts prompts;
    prompts.OnLogin(TypeLogin({{"JSMITH", SmithPassword}, {"MJONES", JonesPassword}}));
    auto access = NewAccess();
    QCOMPARE(access->Login(QStringLiteral("FI"), true), QStringLiteral("JSMITH"));
    const QString key = access->LoginSessionKey();
    QStringList seen;
    access->AddAfterLoginEvent(
        [&](QObject* sender) { seen << static_cast<TdtmAccess*>(sender)->UserName(); });
    QCOMPARE(access->Login(QStringLiteral("FI"), false), QStringLiteral("MJONES"));
    QCOMPARE(access->UserName(), QStringLiteral("JSMITH"));
    QCOMPARE(access->LoginSessionKey(), key);
    QCOMPARE(seen, QStringList({"JSMITH"}));
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM LoginHistory WHERE UserName = 'MJONES' AND "
                                      "PrimaryLogin = 0 AND Success = 1"))
                 .toInt(),
             1);
}

void TestDmAccess::afterLoginHandlersRunInOrder() {
    auto access = NewAccess();
    QStringList order;
    QList<QObject*> senders;
    access->AddAfterLoginEvent([&](QObject* s) {
        order << "first";
        senders << s;
    });
    access->AddAfterLoginEvent(TdtmAccess::TNotifyEvent()); // empty: skipped
    {
        QObject gone;
        access->AddAfterLoginEvent([&](QObject*) { order << "gone"; }, &gone);
    }
    QObject alive;
    access->AddAfterLoginEvent(
        [&](QObject* s) {
            order << "second";
            senders << s;
            // A handler registered while they run waits for the next sign-in.
            if (order.count(QStringLiteral("second")) == 1)
                access->AddAfterLoginEvent([&](QObject*) { order << "late"; });
        },
        &alive);
    QCOMPARE(access->AfterLoginEventCount(), 4);

    access->SetUserName(QStringLiteral("JSMITH"), false);
    QCOMPARE(order, QStringList({"first", "second"}));
    QCOMPARE(senders, QList<QObject*>({access.get(), access.get()}));
    access->SetUserName(QStringLiteral("JSMITH"), false);
    QCOMPARE(order, QStringList({"first", "second", "first", "second", "late"}));
}

void TestDmAccess::setUserName() {
    auto access = NewAccess();
    access->SetUserName(QStringLiteral("MJONES"), true);
    QCOMPARE(access->UserName(), QStringLiteral("MJONES"));
    QCOMPARE(access->LoginSessionKey().size(), UniqueKeyLength);
    QVERIFY(!access->CanViewJuvenileInfo()); // MJONES has "LA" there
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM LoginHistory WHERE LoginSessionKey = :K AND "
                                      "PrimaryLogin = 1 AND Success = 1"),
                       {{"K", access->LoginSessionKey()}})
                 .toInt(),
             1);
    const QString key = access->LoginSessionKey();

    // A primary call with an empty name signs out and stops.
    access->SetUserName(QString(), true);
    QVERIFY(access->UserName().isEmpty());
    QVERIFY(access->LoginSessionKey().isEmpty());
    QVERIFY(!EmpScalar(QStringLiteral("SELECT LogoutTime FROM LoginHistory WHERE LoginSessionKey = :K"),
                       {{"K", key}})
                 .isNull());

    // Non-primary: no session key.
    access->SetUserName(QStringLiteral("JSMITH"), false);
    QCOMPARE(access->UserName(), QStringLiteral("JSMITH"));
    QVERIFY(access->LoginSessionKey().isEmpty());
    QVERIFY(access->CanViewJuvenileInfo());
}

void TestDmAccess::logout() {
    TScriptedPrompts prompts;
    prompts.OnLogin(TypeLogin({{"JSMITH", SmithPassword}}));
    auto access = NewAccess();
    QCOMPARE(access->Login(QStringLiteral("FI"), true), QStringLiteral("JSMITH"));
    QCOMPARE(access->Telephone(), QStringLiteral("555-0100"));
    const QString key = access->LoginSessionKey();
    access->Logout();
    QVERIFY(access->UserName().isEmpty());
    QVERIFY(access->LoginSessionKey().isEmpty());
    QVERIFY(access->Password().isEmpty());
    QVERIFY(!access->CanViewJuvenileInfo());
    QCOMPARE(access->Telephone(), QString());
    QVERIFY(!EmpScalar(QStringLiteral("SELECT LogoutTime FROM LoginHistory WHERE LoginSessionKey = :K"),
                       {{"K", key}})
                 .isNull());
}

void TestDmAccess::logoutWithoutSessionTouchesNoDatabase() {
    auto access = NewAccess();
    access->SetUserName(QStringLiteral("JSMITH"), false);
    access->dbEmpMast->Close();
    access->Logout();
    QVERIFY(access->UserName().isEmpty());
    QVERIFY(!access->dbEmpMast->Connected());
}

// ---------------------------------------------------------------------------- look-ups

void TestDmAccess::userLookups() {
    auto access = NewAccess();
    QCOMPARE(access->GetUserLongName(QStringLiteral("JSMITH"), true), QStringLiteral("SMITH, JOHN"));
    QCOMPARE(access->GetUserLongName(QStringLiteral("JSMITH"), false), QStringLiteral("JOHN SMITH"));
    QCOMPARE(access->GetUserLongName(QStringLiteral("MJONES"), true), QStringLiteral("JONES, MARY ANN"));
    QCOMPARE(access->GetUserLongName(QStringLiteral("MJONES"), false), QStringLiteral("MARY ANN JONES"));
    QCOMPARE(access->GetLoginOFFBADGE(QStringLiteral("JSMITH")), QStringLiteral("123/456"));
    QCOMPARE(access->GetLoginOFFNAME(QStringLiteral("JSMITH")), QStringLiteral("SMITH, JOHN"));
    QCOMPARE(access->GetLoginOFFRANK(QStringLiteral("JSMITH")), QStringLiteral("SGT"));
    QCOMPARE(access->GetLoginRank(QStringLiteral("JSMITH")), QStringLiteral("SGT"));
    QCOMPARE(access->GetLoginSSN(QStringLiteral("JSMITH")), QStringLiteral("111-22-3333"));
    QCOMPARE(access->GetUserUnit(QStringLiteral("JSMITH")), QStringLiteral("PATROL"));
    QCOMPARE(access->GetLoginPERNO(QStringLiteral(" jsmith ")), QStringLiteral("100"));
    QCOMPARE(GetUserPerNo(*access, QStringLiteral("MJONES")), QStringLiteral("200"));
    QCOMPARE(access->GetLoginName(QStringLiteral("200")), QStringLiteral("MJONES"));
    QCOMPARE(access->GetEmployeeNameByPerNo(QStringLiteral("100")), QStringLiteral("SMITH, JOHN"));
    QVERIFY(access->CheckUserExists(QStringLiteral("JSMITH")));
    // A user without an employee row.
    QVERIFY(access->CheckUserExists(QStringLiteral("NOEMP")));
    QCOMPARE(access->GetLoginOFFBADGE(QStringLiteral("NOEMP")), QString());
    QCOMPARE(access->GetUserLongName(QStringLiteral("NOEMP"), true), QString());
    QCOMPARE(access->GetLoginPERNO(QStringLiteral("NOEMP")), QStringLiteral("300"));
    // The look-ups leave their queries closed.
    QVERIFY(!access->sqlUsers_SelectAll->Active());
    QVERIFY(!access->sqlEmpMast_Select->Active());
}

void TestDmAccess::lookupsOfUnknownUsers() {
    auto access = NewAccess();
    const QString nobody = QStringLiteral("NOBODY");
    QCOMPARE(access->GetLoginPERNO(nobody), QString());
    QCOMPARE(access->GetLoginPERNO(QString()), QString());
    QCOMPARE(access->GetLoginName(QStringLiteral("999")), QString());
    QCOMPARE(access->GetLoginOFFNAME(nobody), QString());
    QCOMPARE(access->GetLoginOFFRANK(nobody), QString());
    QCOMPARE(access->GetLoginOFFBADGE(nobody), QString());
    QCOMPARE(access->GetLoginSSN(nobody), QString());
    QCOMPARE(access->GetUserUnit(nobody), QString());
    QCOMPARE(access->GetUserLongName(nobody, false), QString());
    QCOMPARE(access->GetEmployeeNameByPerNo(QStringLiteral("999")), QString());
    QCOMPARE(access->GetUserPrimaryAgency(nobody), QString());
    QVERIFY(!access->CheckUserExists(nobody));
    QCOMPARE(access->GetAccessLevel(nobody, "RMS", "FI", "MAIN"), QStringLiteral("XX"));
    QCOMPARE(GetLegacyAccessLevel(*access, nobody, QStringLiteral("FI")), QStringLiteral("XX"));
}

void TestDmAccess::agencyLookups() {
    auto access = NewAccess();
    QCOMPARE(access->GetUserPrimaryAgency(QStringLiteral("JSMITH")), QStringLiteral("ABC"));
    QCOMPARE(access->GetUserPrimaryAgency(QStringLiteral("MJONES")), QStringLiteral("abc"));
    QCOMPARE(access->GetUserPrimaryAgency(QStringLiteral("NOEMP")), QString());
    QCOMPARE(access->GetUserPrimaryAgency(QStringLiteral("  ")), QString());
    QCOMPARE(access->GetPrimaryAgency(), QStringLiteral("XYZ"));
    QCOMPARE(access->GetAgencyNameFromAbrev(QStringLiteral("ABC")), QStringLiteral("ABC POLICE DEPARTMENT"));
    QCOMPARE(access->GetAgencyNameFromAbrev(QStringLiteral("NONE")), QString());
    QCOMPARE(access->GetPrimaryAgencyState(QStringLiteral("XYZ")), QStringLiteral("PA"));
    QCOMPARE(access->GetPrimaryAgencyState(QStringLiteral(" ")), QString());
    QCOMPARE(access->GetPrimaryAgencyState(QStringLiteral("NONE")), QString());

    // A user without an agency gets the primary agency at sign-in.
    TScriptedPrompts prompts;
    prompts.OnLogin(TypeLogin({{"NOEMP", OtherPassword}}));
    QCOMPARE(access->Login(QStringLiteral("FI"), true), QStringLiteral("NOEMP"));
    QCOMPARE(access->xsAgencyAbbrev, QStringLiteral("XYZ"));
    QCOMPARE(access->SessionAgencyName(), QStringLiteral("XYZ COUNTY SHERIFF"));
    QCOMPARE(access->CustomFieldValues().value(5), QStringLiteral("PA"));
}

void TestDmAccess::telephoneIsKeptUntilLogout() {
    auto access = NewAccess();
    access->SetUserName(QStringLiteral("JSMITH"), true);
    QCOMPARE(access->Telephone(), QStringLiteral("555-0100"));
    EmpExec(QStringLiteral("UPDATE EMPMAST SET OFFICE_NO = '555-0199' WHERE PERNO = '100'"));
    QCOMPARE(access->Telephone(), QStringLiteral("555-0100"));
    access->Logout();
    access->SetUserName(QStringLiteral("JSMITH"), true);
    QCOMPARE(access->Telephone(), QStringLiteral("555-0199"));
    EmpExec(QStringLiteral("UPDATE EMPMAST SET OFFICE_NO = '555-0100' WHERE PERNO = '100'"));
}

void TestDmAccess::passwords() {
    AddUser(QStringLiteral("PWUSER"), QStringLiteral("650"), OtherPassword);
    auto access = NewAccess();
    QVERIFY(access->CheckUserPassWord(QStringLiteral("PWUSER"), OtherPassword));
    QVERIFY(!access->CheckUserPassWord(QStringLiteral("PWUSER"), SmithPassword));

    QString message = QStringLiteral("stale");
    QVERIFY(!access->CheckPasswordStrength(QStringLiteral("PWUSER"), QStringLiteral("SHORT"), message));
    QVERIFY(!message.isEmpty());
    QVERIFY(access->CheckPasswordStrength(QStringLiteral("PWUSER"), QStringLiteral("MEADOWLARK5"), message));
    QCOMPARE(message, QString());

    // An unknown user: the strength check passes, no row is updated.
    QVERIFY(!access->UpdateUserPassword(QStringLiteral("NOBODY"), QStringLiteral("MEADOWLARK5"), message));
    QCOMPARE(message, QStringLiteral("Unable to update password."));
    // A weak password: the strength message.
    QVERIFY(!access->UpdateUserPassword(QStringLiteral("PWUSER"), QStringLiteral("PWUSER"), message));
    QVERIFY(!message.isEmpty());
    QVERIFY(message != QLatin1String("Unable to update password."));
    QVERIFY(access->CheckUserPassWord(QStringLiteral("PWUSER"), OtherPassword));
    // A good one.
    clock->AdvanceSecs(60);
    QVERIFY(access->UpdateUserPassword(QStringLiteral("PWUSER"), QStringLiteral("MEADOWLARK5"), message));
    QCOMPARE(message, QString());
    QVERIFY(access->CheckUserPassWord(QStringLiteral("PWUSER"), QStringLiteral("MEADOWLARK5")));
    const QString stored =
        EmpScalar(QStringLiteral("SELECT EncryptedPassword FROM Users WHERE UserName = 'PWUSER'")).toString();
    QVERIFY(stored.startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(!stored.contains(QStringLiteral("MEADOWLARK5")));
}

// ---------------------------------------------------------------------------- access levels

void TestDmAccess::accessLevels_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("suite");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("expected");

    QTest::newRow("stored FA") << "JSMITH"
                               << "RMS"
                               << "FI"
                               << "MAIN"
                               << "FA";
    QTest::newRow("arguments trimmed and upper-cased") << " jsmith "
                                                       << " rms"
                                                       << "fi "
                                                       << "main"
                                                       << "FA";
    QTest::newRow("stored ' fa ' read as FA") << "MJONES"
                                              << "RMS"
                                              << "FI"
                                              << "MAIN"
                                              << "FA";
    QTest::newRow("stored blanks") << "NOEMP"
                                   << "RMS"
                                   << "FI"
                                   << "MAIN"
                                   << "XX";
    QTest::newRow("stored XX") << "WINUSER"
                               << "RMS"
                               << "FI"
                               << "MAIN"
                               << "XX";
    QTest::newRow("no row for the place") << "JSMITH"
                                          << "RMS"
                                          << "MNI"
                                          << "MAIN"
                                          << "XX";
    QTest::newRow("user without rows") << "EXPIRED"
                                       << "RMS"
                                       << "FI"
                                       << "MAIN"
                                       << "XX";
    QTest::newRow("unknown user") << "NOBODY"
                                  << "RMS"
                                  << "FI"
                                  << "MAIN"
                                  << "XX";
    QTest::newRow("empty login") << ""
                                 << "RMS"
                                 << "FI"
                                 << "MAIN"
                                 << "XX";
    QTest::newRow("blank login") << "   "
                                 << "RMS"
                                 << "FI"
                                 << "MAIN"
                                 << "XX";
}

void TestDmAccess::accessLevels() {
    QFETCH(QString, login);
    QFETCH(QString, suite);
    QFETCH(QString, module);
    QFETCH(QString, section);
    QFETCH(QString, expected);
    for (const char* caching : {"1", "0"}) {
        SetIni({{"UserAccess", "PermissionCaching", caching}});
        auto access = NewAccess();
        QCOMPARE(access->GetAccessLevel(login, suite, module, section), expected);
        const QString perNo = access->GetLoginPERNO(login);
        QCOMPARE(access->GetAccessLevelByPerNo(perNo, suite, module, section), expected);
    }
}

void TestDmAccess::legacyAccessLevel_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");

    QTest::newRow("FI") << "JSMITH"
                        << "FI"
                        << "FA";
    QTest::newRow("column 'fi ' looked up as FI") << "JSMITH"
                                                  << "fi "
                                                  << "FA";
    QTest::newRow("limited level") << "MJONES"
                                   << "FI"
                                   << "FA";
    QTest::newRow("stored XX") << "WINUSER"
                               << "FI"
                               << "XX";
    QTest::newRow("no Access_Map row") << "JSMITH"
                                       << "NOSUCHCOLUMN"
                                       << "XX";
    QTest::newRow("mapped place without a level") << "JSMITH"
                                                  << "NOPLACE"
                                                  << "XX";
    QTest::newRow("empty user") << ""
                                << "FI"
                                << "XX";
}

void TestDmAccess::legacyAccessLevel() {
    QFETCH(QString, login);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    auto access = NewAccess();
    QCOMPARE(GetLegacyAccessLevel(*access, login, column), expected);
}

void TestDmAccess::juvenileRule() {
    auto access = NewAccess();
    access->SetUserName(QStringLiteral("JSMITH"), false);
    QVERIFY(access->CanViewJuvenileInfo()); // "FA" at RMS / ALL_APPS / VIEWJUV
    access->SetUserName(QStringLiteral("MJONES"), false);
    QVERIFY(!access->CanViewJuvenileInfo()); // "LA" there
    access->SetUserName(QStringLiteral("JSMITH"), false);
    access->Logout();
    QVERIFY(!access->CanViewJuvenileInfo());
}

void TestDmAccess::agencyRule_data() {
    QTest::addColumn<QString>("allowAll");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("agency");
    QTest::addColumn<QString>("expected");

    // JSMITH: agency ABC, "FA"; WINUSER: agency XYZ, "XX".
    QTest::newRow("other agency") << "0"
                                  << "JSMITH"
                                  << "XYZ"
                                  << "LA";
    QTest::newRow("own agency in other letter case") << "0"
                                                     << "JSMITH"
                                                     << "abc"
                                                     << "FA";
    QTest::newRow("blank agency") << "0"
                                  << "JSMITH"
                                  << "  "
                                  << "FA";
    QTest::newRow("no access stays no access") << "0"
                                               << "WINUSER"
                                               << "ABC"
                                               << "XX";
    QTest::newRow("user without an agency") << "0"
                                            << "NOEMP"
                                            << "ABC"
                                            << "XX";
    QTest::newRow("allowed: other agency") << "1"
                                           << "JSMITH"
                                           << "XYZ"
                                           << "FA";
    QTest::newRow("allowed: no access") << "1"
                                        << "WINUSER"
                                        << "ABC"
                                        << "XX";
}

void TestDmAccess::agencyRule() {
    QFETCH(QString, allowAll);
    QFETCH(QString, login);
    QFETCH(QString, agency);
    QFETCH(QString, expected);
    SetIni({{"UserAccess", "AllowAllAgencyAccess", allowAll}});
    auto access = NewAccess();
    QCOMPARE(access->AllowAllAgencyAccess(), allowAll == QLatin1String("1"));
    QCOMPARE(access->GetAccessLevelByAgency(login, "RMS", "FI", "MAIN", agency), expected);
}

void TestDmAccess::reportNumberAgency_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("expected");

    // JSMITH has "FA" and agency ABC; AllowAllAgencyAccess is off.
    QTest::newRow("own agency") << "ABC24FIR000001"
                                << "FA";
    QTest::newRow("ABC24") << "ABC24"
                           << "FA";
    QTest::newRow("other agency") << "XYZ24FIR000001"
                                  << "LA";
    QTest::newRow("one-letter prefix A1") << "A1"
                                          << "LA";
    QTest::newRow("four-letter prefix") << "ABCD24FIR000001"
                                        << "LA";
    QTest::newRow("five letters: no agency") << "ABCDE123"
                                             << "FA";
    QTest::newRow("starts with a digit") << "24ABC"
                                         << "FA";
    QTest::newRow("no digit") << "XYZ"
                              << "FA";
    QTest::newRow("blank") << "   "
                           << "FA";
}

void TestDmAccess::reportNumberAgency() {
    QFETCH(QString, number);
    QFETCH(QString, expected);
    SetIni({{"UserAccess", "AllowAllAgencyAccess", "0"}});
    auto access = NewAccess();
    QCOMPARE(access->GetAccessLevelByReportNumber(QStringLiteral("JSMITH"), "RMS", "FI", "MAIN", number),
             expected);
}

void TestDmAccess::cachingSeesNoLaterChange_data() {
    QTest::addColumn<QString>("caching");
    QTest::newRow("caching") << "1";
    QTest::newRow("no caching") << "0";
}

void TestDmAccess::cachingSeesNoLaterChange() {
    QFETCH(QString, caching);
    const bool cached = caching == QLatin1String("1");
    SetIni({{"UserAccess", "PermissionCaching", caching}});
    // Each row has its own user and personnel numbers.
    const QString user = QStringLiteral("CACHE") + caching;
    const QString perNo = QStringLiteral("66") + caching;
    const QString newPerNo = QStringLiteral("68") + caching;
    AddUser(user, perNo, QString());
    AddAccess(perNo, "RMS", "FI", "MAIN", "FA");
    auto access = NewAccess();
    QCOMPARE(dynamic_cast<TUserAccessCachingHelper*>(&access->UserAccessHelper()) != nullptr, cached);
    QCOMPARE(access->GetAccessLevel(user, "RMS", "FI", "MAIN"), QStringLiteral("FA"));
    QCOMPARE(access->GetAccessLevel(user, "RMS", "MNI", "MAIN"), QStringLiteral("XX"));

    EmpExec(QStringLiteral("UPDATE AccessV4 SET LEVEL = 'LA' WHERE PERNO = :P"), {{"P", perNo}});
    AddAccess(perNo, "RMS", "MNI", "MAIN", "FA");
    EmpExec(QStringLiteral("UPDATE Users SET PerNo = :N WHERE UserName = :U"),
            {{"N", newPerNo}, {"U", user}});
    AddAccess(newPerNo, "RMS", "FI", "MAIN", "XX");

    QCOMPARE(access->GetLoginPERNO(user), cached ? perNo : newPerNo);
    QCOMPARE(access->GetAccessLevel(user, "RMS", "FI", "MAIN"),
             cached ? QStringLiteral("FA") : QStringLiteral("XX"));
    QCOMPARE(access->GetAccessLevelByPerNo(perNo, "RMS", "FI", "MAIN"),
             cached ? QStringLiteral("FA") : QStringLiteral("LA"));
    // "XX" is remembered too.
    QCOMPARE(access->GetAccessLevelByPerNo(perNo, "RMS", "MNI", "MAIN"),
             cached ? QStringLiteral("XX") : QStringLiteral("FA"));
    // The cache lives across logouts; a new data module (a new run) sees the database.
    access->SetUserName(user, true);
    access->Logout();
    QCOMPARE(access->GetAccessLevelByPerNo(perNo, "RMS", "FI", "MAIN"),
             cached ? QStringLiteral("FA") : QStringLiteral("LA"));
    auto next = NewAccess();
    QCOMPARE(next->GetAccessLevelByPerNo(perNo, "RMS", "FI", "MAIN"), QStringLiteral("LA"));
}

void TestDmAccess::cacheHelperAnswersWithoutTheDatabase() {
    TVhSQLDatabase empMast;
    empMast.SetConnectString(ws->Workspace().ConnectionString(QStringLiteral("EMPMAST")));
    AddUser(QStringLiteral("CACHE2"), QStringLiteral("670"), QString());
    AddAccess(QStringLiteral("670"), "RMS", "FI", "MAIN", "LA");
    TUserAccessCachingHelper helper(&empMast, &empMast);
    QCOMPARE(helper.GetLoginPerNo(QStringLiteral("CACHE2")), QStringLiteral("670"));
    QCOMPARE(helper.GetAccessLevelByPerNo(QStringLiteral("670"), "RMS", "FI", "MAIN"), QStringLiteral("LA"));
    QCOMPARE(helper.GetAccessLevelByPerNo(QStringLiteral("670"), "RMS", "MNI", "MAIN"), QStringLiteral("XX"));
    QCOMPARE(helper.GetLoginPerNo(QStringLiteral("LATER")), QString());
    // An empty personnel number or name asks nothing and keeps nothing.
    QCOMPARE(helper.GetAccessLevelByPerNo(QString(), "RMS", "FI", "MAIN"), QStringLiteral("XX"));
    QCOMPARE(helper.GetLoginPerNo(QString()), QString());
    QCOMPARE(helper.UserNamePerNoCacheCount(), 1);
    QCOMPARE(helper.PerNoAccessLevelCacheCount(), 3);

    // Without a database connection the kept answers still come back.
    empMast.SetConnectString(QStringLiteral("Provider=SQLite;Data Source=/nonexistent/EMPMAST.db"));
    empMast.Close();
    QCOMPARE(helper.GetLoginPerNo(QStringLiteral("CACHE2")), QStringLiteral("670"));
    QCOMPARE(helper.GetAccessLevelByPerNo(QStringLiteral("670"), "RMS", "FI", "MAIN"), QStringLiteral("LA"));
    QCOMPARE(helper.GetAccessLevelByPerNo(QStringLiteral("670"), "RMS", "MNI", "MAIN"), QStringLiteral("XX"));
    // A name that was not found is asked again (and fails without the database).
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, helper.GetLoginPerNo(QStringLiteral("LATER")));

    // The plain helper asks every time.
    empMast.SetConnectString(ws->Workspace().ConnectionString(QStringLiteral("EMPMAST")));
    TUserAccessHelper plain(&empMast, &empMast);
    QCOMPARE(plain.GetLoginPerNo(QStringLiteral("CACHE2")), QStringLiteral("670"));
    empMast.SetConnectString(QStringLiteral("Provider=SQLite;Data Source=/nonexistent/EMPMAST.db"));
    empMast.Close();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, plain.GetLoginPerNo(QStringLiteral("CACHE2")));
    // ... but not for an empty value.
    QCOMPARE(plain.GetAccessLevelByPerNo(QString(), "RMS", "FI", "MAIN"), QStringLiteral("XX"));
    QCOMPARE(plain.GetLoginPerNo(QString()), QString());
}

void TestDmAccess::cacheKeysDoNotRunTogether() {
    QVERIFY(TUserAccessCachingHelper::PlaceKey("100", "RMS", "AB", "C") !=
            TUserAccessCachingHelper::PlaceKey("100", "RMS", "A", "BC"));
    QCOMPARE(TUserAccessCachingHelper::PlaceKey("1", "S", "M", "X"),
             QStringLiteral("1") + QChar(28) + "S" + QChar(28) + "M" + QChar(28) + "X");
    auto access = NewAccess();
    QCOMPARE(access->GetAccessLevel(QStringLiteral("JSMITH"), "RMS", "AB", "C"), QStringLiteral("FA"));
    QCOMPARE(access->GetAccessLevel(QStringLiteral("JSMITH"), "RMS", "A", "BC"), QStringLiteral("LA"));
}

// ---------------------------------------------------------------------------- administration

void TestDmAccess::addAccessLevel() {
    auto access = NewAccess();
    const QStringList before = access->qryModules->SQL();
    access->AddAccessLevel(QStringLiteral("rms "), QStringLiteral("Adm"), QStringLiteral("Users"),
                           QStringLiteral("fa"), QStringLiteral("Administration"),
                           QStringLiteral("User accounts"), QStringLiteral("Full access"));
    access->AddAccessLevel(QStringLiteral("RMS"), QStringLiteral("ADM"), QStringLiteral("USERS"),
                           QStringLiteral("FA"), QStringLiteral("Other text"), QStringLiteral("Other"),
                           QStringLiteral("Other"));
    QCOMPARE(access->qryModules->SQL(), before);
    QVERIFY(!access->qryModules->Active());
    QCOMPARE(
        EmpScalar(QStringLiteral("SELECT COUNT(*) FROM UAMODULES WHERE SUITE = 'RMS' AND MODULE = 'ADM' AND "
                                 "SECTION = 'USERS' AND LEVEL = 'FA' AND AVAILABLE = 1 AND "
                                 "MODULEDESC = 'Administration' AND LEVELDESC = 'Full access'"))
            .toInt(),
        1);
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM UAMODULES WHERE MODULE = 'ADM'")).toInt(), 1);
    QCOMPARE(
        EmpScalar(QStringLiteral("SELECT LENGTH(UNIQUEKEY) FROM UAMODULES WHERE MODULE = 'ADM'")).toInt(),
        UniqueKeyLength);
}

void TestDmAccess::addUserAccess() {
    auto access = NewAccess();
    access->qryAccessV4_SelectAll->Open();
    const int rowsBefore = access->qryAccessV4_SelectAll->RecordCount();
    const QStringList before = access->qryAccessV4_SelectAll->SQL();

    access->AddUserAccess(QStringLiteral("RMS"), QStringLiteral("ADM"), QStringLiteral("USERS"),
                          QStringLiteral("LA"), QStringLiteral("100"));
    QCOMPARE(access->GetAccessLevelByPerNo(QStringLiteral("100"), "RMS", "ADM", "USERS"),
             QStringLiteral("LA"));
    // An existing row takes the level it is given.
    access->AddUserAccess(QStringLiteral("rms"), QStringLiteral("adm"), QStringLiteral("users"),
                          QStringLiteral("xx"), QStringLiteral("100"));
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM AccessV4 WHERE PERNO = '100' AND MODULE = 'ADM'"))
                 .toInt(),
             1);
    QCOMPARE(EmpScalar(QStringLiteral("SELECT LEVEL FROM AccessV4 WHERE PERNO = '100' AND MODULE = 'ADM'"))
                 .toString(),
             QStringLiteral("XX"));
    // The query is as it was: open, on its own statement.
    QCOMPARE(access->qryAccessV4_SelectAll->SQL(), before);
    QVERIFY(access->qryAccessV4_SelectAll->Active());
    QCOMPARE(access->qryAccessV4_SelectAll->RecordCount(), rowsBefore + 1);
}

void TestDmAccess::deleteAccessLevel() {
    auto access = NewAccess();
    access->AddAccessLevel("RMS", "DEL", "ONE", "FA", "Delete test", "One", "Full access");
    access->AddAccessLevel("RMS", "DEL", "ONE", "LA", "Delete test", "One", "View only");
    access->AddUserAccess("RMS", "DEL", "ONE", "FA", "100");
    access->AddUserAccess("RMS", "DEL", "ONE", "LA", "200");
    access->AddUserAccess("RMS", "DEL", "TWO", "FA", "300");
    const QStringList before = access->qryModules->SQL();

    access->DeleteAccessLevel("rms", "del", "one", "fa");
    QCOMPARE(access->qryModules->SQL(), before);
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM UAMODULES WHERE MODULE = 'DEL'")).toInt(), 1);
    QCOMPARE(EmpScalar(QStringLiteral("SELECT LEVEL FROM UAMODULES WHERE MODULE = 'DEL'")).toString(),
             QStringLiteral("LA"));
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM AccessV4 WHERE MODULE = 'DEL'")).toInt(), 2);
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM AccessV4 WHERE MODULE = 'DEL' AND PERNO = '100'"))
                 .toInt(),
             0);
}

void TestDmAccess::quotesChangeNoStatement_data() {
    QTest::addColumn<QString>("value");
    // At most 10 characters: every value fits every column it is written to.
    QTest::newRow("quote") << "O'BRIEN";
    QTest::newRow("always true") << "'OR'1'='1";
    QTest::newRow("comment") << "X'--";
    QTest::newRow("statement") << "';DELETE";
    QTest::newRow("double quote") << "X\"Y";
}

void TestDmAccess::quotesChangeNoStatement() {
    QFETCH(QString, value);
    auto access = NewAccess();
    const int accessRows = EmpScalar(QStringLiteral("SELECT COUNT(*) FROM AccessV4")).toInt();
    const int catalogue = EmpScalar(QStringLiteral("SELECT COUNT(*) FROM UAMODULES")).toInt();
    const int users = EmpScalar(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt();
    const bool obrien = value == QLatin1String("O'BRIEN");

    // Look-ups: the value is a value, nothing more.
    QCOMPARE(access->CheckUserExists(value), obrien);
    QCOMPARE(access->GetLoginPERNO(value), obrien ? QStringLiteral("9'1") : QString());
    QCOMPARE(access->GetLoginName(value), QString());
    QCOMPARE(access->GetUserLongName(value, true), obrien ? QStringLiteral("O'BRIEN, PAT") : QString());
    QCOMPARE(access->GetLoginOFFNAME(value), obrien ? QStringLiteral("O'BRIEN, PAT") : QString());
    QCOMPARE(access->GetEmployeeNameByPerNo(value), QString());
    QCOMPARE(access->GetUserPrimaryAgency(value), QString());
    QCOMPARE(access->GetAgencyNameFromAbrev(value), QString());
    QCOMPARE(access->GetPrimaryAgencyState(value), QString());
    QCOMPARE(access->GetAccessLevel(value, "RMS", "FI", "MAIN"), QStringLiteral("XX"));
    QCOMPARE(access->GetAccessLevel(QStringLiteral("JSMITH"), value, value, value), QStringLiteral("XX"));
    QCOMPARE(access->GetAccessLevelByPerNo(value, "RMS", "FI", "MAIN"), QStringLiteral("XX"));
    QCOMPARE(GetLegacyAccessLevel(*access, QStringLiteral("JSMITH"), value), QStringLiteral("XX"));
    QVERIFY(!access->CheckUserPassWord(value, value));
    // Quotes in stored names and codes are found as they are.
    QCOMPARE(access->GetAccessLevel(QStringLiteral("O'BRIEN"), "R'MS", "F'I", "M'AIN"), QStringLiteral("FA"));
    QCOMPARE(GetLegacyAccessLevel(*access, QStringLiteral("O'BRIEN"), QStringLiteral("x'y")),
             QStringLiteral("FA"));
    QCOMPARE(access->GetAgencyNameFromAbrev(QStringLiteral("Q'A")), QStringLiteral("QUOTE AGENCY"));
    QCOMPARE(access->GetPrimaryAgencyState(QStringLiteral("Q'A")), QStringLiteral("NY"));

    // Administration with the value in every name and code touches only its own rows.
    access->AddAccessLevel(value, value, value, value, value, value, value);
    access->AddUserAccess(value, value, value, value, value);
    const QString stored = value.trimmed().toUpper();
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM UAMODULES WHERE SUITE = :V AND MODULE = :V AND "
                                      "SECTION = :V AND LEVEL = :V AND MODULEDESC = :D"),
                       {{"V", stored}, {"D", value}})
                 .toInt(),
             1);
    QCOMPARE(access->GetAccessLevelByPerNo(value, value, value, value), stored);
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM AccessV4")).toInt(), accessRows + 1);
    access->DeleteAccessLevel(value, value, value, value);
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM AccessV4")).toInt(), accessRows);
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM UAMODULES")).toInt(), catalogue);
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(), users);
}

// ---------------------------------------------------------------------------- creation

void TestDmAccess::constructorWithLoginFile_data() {
    QTest::addColumn<QString>("fileText"); // empty: no file
    QTest::addColumn<QString>("iniUser");  // [UserAccess] DefaultSqlUser of the main file
    QTest::addColumn<QString>("iniPassword");
    QTest::addColumn<QString>("expectedUser");
    QTest::addColumn<QString>("expectedPassword");

    QTest::newRow("login of the file") << "[SQL]\nUsername=fileuser\nPassword=p;w=d\n"
                                       << ""
                                       << ""
                                       << "fileuser"
                                       << "p;w=d";
    QTest::newRow("password missing: configured login") << "[SQL]\nUsername=fileuser\n"
                                                        << "cfguser"
                                                        << "cfgpass"
                                                        << "cfguser"
                                                        << "cfgpass";
    QTest::newRow("no file: configured login") << ""
                                               << "cfguser"
                                               << "cfgpass"
                                               << "cfguser"
                                               << "cfgpass";
    QTest::newRow("no file, nothing configured") << ""
                                                 << ""
                                                 << ""
                                                 << "buknsqqpdx"
                                                 << "brakw1ld";
}

void TestDmAccess::constructorWithLoginFile() {
    QFETCH(QString, fileText);
    QFETCH(QString, iniUser);
    QFETCH(QString, iniPassword);
    QFETCH(QString, expectedUser);
    QFETCH(QString, expectedPassword);
    if (!iniUser.isEmpty())
        SetIni(
            {{"UserAccess", "DefaultSqlUser", iniUser}, {"UserAccess", "DefaultSqlPassword", iniPassword}});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("login.ini"));
    if (!fileText.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(fileText.toUtf8());
    }
    TdtmAccess access(*ctx, nullptr, file);
    // The login goes to the driver on its own, never into a connection string.
    QCOMPARE(access.VhConfigInfo->LoginCredentials().UserName, expectedUser);
    QCOMPARE(access.VhConfigInfo->LoginCredentials().Password, expectedPassword);
    QCOMPARE(access.VhConfigInfo->ConnectionStringOverlay(), QStringLiteral("Integrated Security="));
    for (TVhSQLDatabase* db : {access.dbEmpMast, access.dbUserAccess, access.dbCFG}) {
        QVERIFY(!db->ConnectString().isEmpty());
        QVERIFY2(!db->ConnectString().contains(expectedPassword), qPrintable(db->objectName()));
        QVERIFY(!db->ConnectString().contains(expectedUser));
    }
    QVERIFY(!access.VhConfigInfo->ConnectionString().contains(expectedPassword));

    // The driver receives the login: PostgreSQL refuses a role that does not
    // exist, and says so without the password.  SQLite has no logins.
    if (ws->Backend() == TVhBackend::PostgreSQL) {
        try {
            access.dbEmpMast->Open();
            QFAIL("connected with a login that does not exist");
        } catch (const EDatabaseError& e) {
            QVERIFY2(e.Message().contains(expectedUser), qPrintable(e.Message()));
            QVERIFY2(!e.Message().contains(expectedPassword), qPrintable(e.Message()));
        }
    } else {
        QVERIFY(access.CheckUserExists(QStringLiteral("JSMITH")));
    }
}

void TestDmAccess::constructorWithOverlay() {
    TdtmAccess access(*ctx, nullptr, QStringLiteral("Application Name=FIOverlay"), true);
    QVERIFY(access.VhConfigInfo->OverrideSettings());
    QCOMPARE(access.dbEmpMast->ProgramName(), QStringLiteral("EmpMast"));
    QCOMPARE(access.dbUserAccess->ProgramName(), QStringLiteral("UserAccess"));
    QCOMPARE(access.dbCFG->ProgramName(), QStringLiteral("Cfg"));
    access.dbEmpMast->Open();
    QVERIFY(access.VhConfigInfo->GetConnectString(QStringLiteral("EmpMast"))
                .contains(QStringLiteral("Application Name=FIOverlay")));
    QVERIFY(access.CheckUserExists(QStringLiteral("JSMITH")));

    TdtmAccess plain(*ctx);
    QVERIFY(!plain.VhConfigInfo->OverrideSettings());
    QVERIFY(!plain.VhConfigInfo->LoginCredentials().IsSet());
    QVERIFY(!plain.VhConfigInfo->GetConnectString(QStringLiteral("EmpMast"))
                 .contains(QStringLiteral("FIOverlay")));
}

QTEST_GUILESS_MAIN(TestDmAccess)
#include "tst_dmaccess.moc"
