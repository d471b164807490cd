// The login session and access levels of TdtmAccess on a real workspace
// (SQLite and PostgreSQL): sign-in through the dialog and as the
// operating-system account, refused and expired sign-ins, the after-login
// handlers, the user, agency and password look-ups, access levels with and
// without the cache, the agency rule, the administration operations, and
// hostile values in every name and code.

#include "tst_dmaccess.h"

// ---------------------------------------------------------------------------- fixture

void TestDmAccess::initTestCase() {
    // Runs once for the whole program, so every row added here is shared by all tests. A test that
    // changes a user's state (a lock-out, a new password) adds its own user instead.
    FI_REQUIRE_TEST_BACKEND();
    // The clock exists before the workspace and every access object; init replaces it before each
    // test with a new one starting at Start.
    clock = std::make_unique<TFixedClock>(Start);
    ws = std::make_unique<TTestWorkspace>();
    QFile ini(ws->IniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // The configuration file exactly as the workspace created it; init writes it back so that no
    // SetIni change carries over into the next test.
    iniText = ini.readAll();

    // User 100 is the fully described employee: the name parts, agency ABC and the OFFICE_NO that
    // Telephone returns until Logout.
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
    // Agency " abc " and, below, level " fa " differ from the stored codes only by spaces and
    // letter case.
    AddUser(QStringLiteral("MJONES"), QStringLiteral("200"), JonesPassword);
    AddEmployee(QStringLiteral("200"), {{"NAME", "JONES, MARY ANN"},
                                        {"LNAME", "JONES"},
                                        {"FNAME", "MARY"},
                                        {"MNAME", "ANN"},
                                        {"PrimaryAgency", " abc "}});
    // NOEMP has a Users row but no EMPMAST row, and its FI level below is only blanks.
    AddUser(QStringLiteral("NOEMP"), QStringLiteral("300"), OtherPassword);
    // No password, so its hash is stored as NULL; it may sign in only as the operating-system
    // account "tester".
    AddUser(QStringLiteral("WINUSER"), QStringLiteral("400"), QString(), QStringLiteral("tester"), true);
    AddEmployee(QStringLiteral("400"), {{"NAME", "WINDOWS, WENDY"}, {"PrimaryAgency", "XYZ"}});
    // Has account "tester2" but UseWindowsAuthentication false: the "row does not allow it" case
    // of windowsSignIn.
    AddUser(QStringLiteral("WINOFF"), QStringLiteral("500"), OtherPassword, QStringLiteral("tester2"), false);
    // PwdChangeNow is set, so an accepted sign-in goes on to the change-password dialog.
    AddUser(QStringLiteral("EXPIRED"), QStringLiteral("600"), OtherPassword, QString(), false, true);
    // Fifteen letters: a typed "ABCDEFGHIJKLMNOPQRS" (19) is cut to this name in
    // longUserNameIsCutToTheColumn.
    AddUser(QStringLiteral("ABCDEFGHIJKLMNO"), QStringLiteral("700"), OtherPassword);
    // A 30-character account with no password, used by longAccountNameNeedsTheDialog.
    AddUser(QStringLiteral("LONGACCOUNT"), QStringLiteral("800"), QString(), QString(30, QLatin1Char('a')),
            true);
    // The apostrophe here, in PerNo "9'1" and in the suite, module and section below, reaches
    // every statement built from these values.
    AddUser(QStringLiteral("O'BRIEN"), QStringLiteral("9'1"), OtherPassword);
    AddEmployee(QStringLiteral("9'1"), {{"NAME", "O'BRIEN, PAT"}, {"LNAME", "O'BRIEN"}, {"FNAME", "PAT"}});

    // Levels are keyed by PerNo, suite, module and section. User 100 has FA on VIEWJUV, while user
    // 200 has LA there, so only user 100 passes CanViewJuvenileInfo.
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
    // Module AB with section C and module A with section BC read the same when joined without a
    // separator ("ABC"), yet hold different levels (FA and LA).
    AddAccess(QStringLiteral("100"), QStringLiteral("RMS"), QStringLiteral("AB"), QStringLiteral("C"),
              QStringLiteral("FA"));
    AddAccess(QStringLiteral("100"), QStringLiteral("RMS"), QStringLiteral("A"), QStringLiteral("BC"),
              QStringLiteral("LA"));
    AddAccess(QStringLiteral("9'1"), QStringLiteral("R'MS"), QStringLiteral("F'I"), QStringLiteral("M'AIN"),
              QStringLiteral("FA"));
    // Access_Map names a column for a suite, module and section; the NOPLACE row points at a
    // module and section for which no user holds a level.
    for (const auto& [column, suite, module, section] :
         QList<std::tuple<QString, QString, QString, QString>>{{"FI", "RMS", "FI", "MAIN"},
                                                               {"X'Y", "R'MS", "F'I", "M'AIN"},
                                                               {"NOPLACE", "RMS", "NONE", "NONE"}})
        EmpExec(QStringLiteral("INSERT INTO Access_Map (Access_Column, SUITE, MODULE, SECTION, UNIQUEKEY) "
                               "VALUES (:C, :S, :M, :X, :K)"),
                {{"C", column}, {"S", suite}, {"M", module}, {"X", section}, {"K", NewUniqueKey()}});

    // Agencies live in the CFG database, not in EMPMAST. ABC's name and state come back in the VH
    // fields after user 100 signs in; XYZ is the one row marked PRIMARY.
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

// Runs before each test, so every test starts from the file, clock and context as they were first
// made.
void TestDmAccess::init() {
    // Every test starts from the workspace's own configuration file.
    QFile ini(ws->IniPath());
    // Truncate, so a longer file left by SetIni keeps no tail after iniText is written back.
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(iniText);
    ini.close();
    // A fresh clock (another start of the computer), as no test set it by hand.
    clock.reset();
    // The old clock was released just before, so the two clocks never exist at the same time.
    clock = std::make_unique<TFixedClock>(Start);
    // Built last, after the file and the clock are back at their start; every object from
    // NewAccess holds a reference to it.
    ctx = std::make_unique<TFIContext>(ws->ProgramPath());
}

void TestDmAccess::cleanup() {
    // Runs after the test function has returned, so its local access objects, which refer to ctx,
    // are already gone.
    ctx.reset();
}

std::unique_ptr<TTestAccess> TestDmAccess::NewAccess(const QString& account) {
    // The object keeps ctx by reference and must not outlive it.
    return std::make_unique<TTestAccess>(*ctx, account);
}

// Rewrites the whole file: every section and key already there is copied, then the given triples
// override or add. For example {{"UserAccess", "UseWindowsAuthentication", "1"}} changes only that
// key.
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
    // A null QVariant of type QString, so an empty account or password becomes SQL NULL, not empty
    // text.
    const QVariant none(QMetaType::fromType<QString>());
    // FailedLogins starts at 0 for every user added here; only the hash of the password is stored,
    // and the tests sign in with the plain text.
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
    // PERNO and UNIQUEKEY always come first; each pair adds a column name to the SQL text and a
    // bound value.
    QStringList names{QStringLiteral("PERNO"), QStringLiteral("UNIQUEKEY")};
    QStringList params{QStringLiteral(":PERNO"), QStringLiteral(":UNIQUEKEY")};
    QVariantMap values{{QStringLiteral("PERNO"), perNo}, {QStringLiteral("UNIQUEKEY"), NewUniqueKey()}};
    for (const auto& [column, value] : columns) {
        names << column;
        params << QLatin1Char(':') + column;
        values.insert(column, value);
    }
    // For {{"NAME", …}, {"PrimaryAgency", "XYZ"}} this gives "INSERT INTO EMPMAST (PERNO,
    // UNIQUEKEY, NAME, PrimaryAgency) VALUES (:PERNO, :UNIQUEKEY, :NAME, :PrimaryAgency)"; column
    // names are written into the text, values are bound.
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
    // Goes through the workspace, not through the access object under test, so the tests read what
    // that object wrote.
    return ws->Connect(QStringLiteral("EMPMAST"))->ExecScalar(sql, params);
}

void TestDmAccess::EmpExec(const QString& sql, const QVariantMap& params) {
    ws->Connect(QStringLiteral("EMPMAST"))->Exec(sql, params);
}

// ---------------------------------------------------------------------------- sign-in

void TestDmAccess::windowsSignIn_data() {
    QTest::addColumn<QString>("flag");    // [UserAccess] UseWindowsAuthentication
    QTest::addColumn<QString>("account"); // the operating-system account
    // The user name Login must return; empty where the dialog is shown and cancelled.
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
    // "TESTER" does not match the row's "tester": the account comparison keeps letter case.
    QTest::newRow("account differs in letter case") << "1"
                                                    << "TESTER"
                                                    << "";
}

void TestDmAccess::windowsSignIn() {
    QFETCH(QString, flag);
    QFETCH(QString, account);
    QFETCH(QString, expected);
    SetIni({{"UserAccess", "UseWindowsAuthentication", flag}});
    // Taken before signing in, since rows written by earlier data rows stay in the shared
    // database.
    const int historyBefore =
        EmpScalar(QStringLiteral("SELECT COUNT(*) FROM LoginHistory WHERE UserName = 'WINUSER'")).toInt();

    TScriptedPrompts prompts;
    int dialogs = 0;
    // No attempts, so the first dialog is cancelled; dialogs counts how often it was shown.
    prompts.OnLogin(TypeLogin({}, &dialogs)); // the dialog is cancelled
    auto access = NewAccess(account);
    // The flag is read from the [UserAccess] key SetIni just wrote.
    QCOMPARE(access->UseWindowsAuthentication(), flag == QLatin1String("1"));
    int handlerRuns = 0;
    access->AddAfterLoginEvent([&](QObject*) { ++handlerRuns; });

    QCOMPARE(access->Login(QStringLiteral("Field Interview"), true), expected);
    QCOMPARE(access->UserName(), expected);
    QVERIFY2(access->Errors.isEmpty(), qPrintable(access->Errors.join('\n')));
    // Each failing row shows the dialog exactly once, and with nobody signed in no handler runs.
    if (expected.isEmpty()) {
        QCOMPARE(dialogs, 1);
        QCOMPARE(handlerRuns, 0);
        return;
    }
    // The operating-system account signs in without the dialog.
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
    // The agency comes from the employee's PrimaryAgency in EMPMAST.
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
    // The cut name equals the row's account, yet Login still shows the dialog: the 31-character
    // account does not sign in on the strength of its first 30 characters.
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

    // Filtered by dialog name: exactly one Login dialog, showing Login's first argument as its
    // caption.
    const auto dialogs = RecordsOf(prompts, TScriptedPrompts::Kind::Dialog, QStringLiteral("Login"));
    QCOMPARE(dialogs.size(), 1);
    QCOMPARE(dialogs[0].values.value(QStringLiteral("Caption")).toString(),
             QStringLiteral("Field Interview"));
    QCOMPARE(dialogs[0].values.value(QStringLiteral("AllowChangePassword")).toBool(), true);
    // The first attempt is accepted, so no refusal notice appears.
    QCOMPARE(RecordsOf(prompts, TScriptedPrompts::Kind::Timed).size(), 0);

    QCOMPARE(access->UserName(), QStringLiteral("JSMITH"));
    QCOMPARE(access->xsUserName(), QStringLiteral("JSMITH"));
    // A primary sign-in opens a session whose key has the unique-key length and whose LoginHistory
    // row has no LogoutTime yet.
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
    // The full name is given first name first ("JOHN SMITH"), unlike EMPMAST's NAME "SMITH, JOHN";
    // the state OH comes from the CFGAGNCY row for ABC.
    QCOMPARE(access->CustomFieldValues(),
             QStringList({"100", "JSMITH", "JOHN SMITH", "ABC POLICE DEPARTMENT", "ABC", "OH"}));
    for (const QString& value : access->CustomFieldValues())
        QVERIFY2(!value.contains(SmithPassword, Qt::CaseInsensitive), qPrintable(value));
    // The program name and version the routines received.
    QCOMPARE(EmpScalar(QStringLiteral("SELECT ModuleName FROM LoginHistory WHERE LoginSessionKey = :K"),
                       {{"K", access->LoginSessionKey()}})
                 .toString(),
             QStringLiteral("fi"));
    // The module name recorded was "fi" although the caption was "Field Interview", so it does not
    // come from the caption.
    QVERIFY(!access->ModuleVersion().isEmpty());
}

void TestDmAccess::threeRefusalsThenCancel() {
    TScriptedPrompts prompts;
    int dialogs = 0;
    // Three attempts, then the fourth dialog finds no entry and cancels, so it is shown 4 times.
    prompts.OnLogin(TypeLogin({{"JSMITH", "WRONG1"}, {"JSMITH", "WRONG2"}, {"NOSUCH", "X"}}, &dialogs));
    auto access = NewAccess();
    QCOMPARE(access->Login(QStringLiteral("Field Interview"), true), QString());
    QCOMPARE(dialogs, 4);
    const auto notices = RecordsOf(prompts, TScriptedPrompts::Kind::Timed);
    // One 5-second notice per refused attempt, with the same text for a wrong password as for the
    // unknown user NOSUCH.
    QCOMPARE(notices.size(), 3);
    for (const auto& n : notices) {
        QCOMPARE(n.caption, QStringLiteral("Invalid Login Attempt"));
        QCOMPARE(n.text, Refused);
        QCOMPARE(n.seconds, 5);
    }
    QVERIFY(access->UserName().isEmpty());
    QVERIFY(access->LoginSessionKey().isEmpty());
    QVERIFY(!access->CanViewJuvenileInfo());
    // Refused sign-ins are not reported as errors.
    QVERIFY(access->Errors.isEmpty());
    // No text shown anywhere holds a typed password.
    for (const QString& text : prompts.Texts())
        QVERIFY2(!text.contains(QStringLiteral("WRONG")), qPrintable(text));
}

// Five refused sign-ins through the dialog lock the user out; the right
// password is then refused with the same notice, also when the workstation's
// clock is set past the end of the lock-out (the sign-in routine keeps its own
// clock: the server's, or on SQLite the computer's sign-in clock).
void TestDmAccess::lockoutHoldsWhateverTheWorkstationClock() {
    // Added here, so the lock-out this test causes touches no user shared with other tests.
    AddUser(QStringLiteral("LOCKME"), QStringLiteral("950"), OtherPassword);
    TScriptedPrompts prompts;
    // VhLockoutFailures wrong passwords, then the right one: the last attempt is refused as well,
    // giving VhLockoutFailures + 1 notices before the dialog cancels.
    QList<QPair<QString, QString>> attempts(VhLockoutFailures,
                                            {QStringLiteral("LOCKME"), QStringLiteral("WRONG1")});
    attempts << QPair<QString, QString>(QStringLiteral("LOCKME"), OtherPassword);
    prompts.OnLogin(TypeLogin(attempts));
    auto access = NewAccess();
    QCOMPARE(access->Login(QStringLiteral("Field Interview"), true), QString());
    QCOMPARE(RecordsOf(prompts, TScriptedPrompts::Kind::Timed, Refused).size(), VhLockoutFailures + 1);

    // Only the workstation clock moves, one second past VhLockoutSecs; the same access object
    // signs in again.
    clock->MoveWallClock(VhLockoutSecs + 1);
    TScriptedPrompts later;
    later.OnLogin(TypeLogin({{"LOCKME", OtherPassword}}));
    QCOMPARE(access->Login(QStringLiteral("Field Interview"), true), QString());
    QCOMPARE(RecordsOf(later, TScriptedPrompts::Kind::Timed, Refused).size(), 1);
    QVERIFY(access->UserName().isEmpty());
    QVERIFY(access->Errors.isEmpty());
}

void TestDmAccess::longUserNameIsCutToTheColumn() {
    TScriptedPrompts prompts;
    // The 19 typed characters are cut to the first 15, which is the name of an existing row, so
    // the sign-in succeeds.
    prompts.OnLogin(TypeLogin({{"ABCDEFGHIJKLMNOPQRS", OtherPassword}}));
    auto access = NewAccess();
    QCOMPARE(access->Login(QStringLiteral("FI"), true), QStringLiteral("ABCDEFGHIJKLMNO"));
    QCOMPARE(access->UserName(), QStringLiteral("ABCDEFGHIJKLMNO"));
}

void TestDmAccess::expiredPasswordCancelled() {
    TScriptedPrompts prompts;
    prompts.OnLogin(TypeLogin({{"EXPIRED", OtherPassword}}));
    // Returning false cancels the change-password dialog.
    prompts.OnChangePassword([](const TChangePasswordRequest&) { return false; });
    auto access = NewAccess();
    int handlerRuns = 0;
    access->AddAfterLoginEvent([&](QObject*) { ++handlerRuns; });
    QCOMPARE(access->Login(QStringLiteral("FI"), true), QString());

    const auto change = RecordsOf(prompts, TScriptedPrompts::Kind::Dialog, QStringLiteral("ChangePassword"));
    QCOMPARE(change.size(), 1);
    QCOMPARE(change[0].values.value(QStringLiteral("UserName")).toString(), QStringLiteral("EXPIRED"));
    // The password just typed is not asked for again.
    QCOMPARE(change[0].values.value(QStringLiteral("RequireOldPassword")).toBool(), false);
    QCOMPARE(change[0].values.value(QStringLiteral("Message")).toString(),
             QStringLiteral("Your password has expired and must be changed."));
    // Nobody signed in, no handler ran, and the server session of the
    // accepted sign-in is closed again.
    QVERIFY(access->UserName().isEmpty());
    QVERIFY(access->LoginSessionKey().isEmpty());
    QCOMPARE(handlerRuns, 0);
    // No open session of EXPIRED remains in LoginHistory after the cancelled change.
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM LoginHistory WHERE UserName = 'EXPIRED' AND "
                                      "LoginSessionKey IS NOT NULL AND LogoutTime IS NULL"))
                 .toInt(),
             0);
}

void TestDmAccess::expiredPasswordChanged() {
    // A separate user, so changing its password leaves EXPIRED as expiredPasswordCancelled needs
    // it.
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
        // The weak password must be refused and a reason given; otherwise the handler cancels and
        // Login returns an empty name, failing the test.
        if (update(QStringLiteral("EXPIRED2"), weak, message) || message.isEmpty())
            return false; // a weak password must be refused with a reason
        // The dialog's answer is whether the new password was stored.
        return update(QStringLiteral("EXPIRED2"), newPassword, message);
    });
    auto access = NewAccess();
    QCOMPARE(access->Login(QStringLiteral("FI"), true), QStringLiteral("EXPIRED2"));
    QCOMPARE(access->UserName(), QStringLiteral("EXPIRED2"));
    // The new hash is stored and the old password no longer matches.
    QVERIFY(access->CheckUserPassWord(QStringLiteral("EXPIRED2"), newPassword));
    QVERIFY(!access->CheckUserPassWord(QStringLiteral("EXPIRED2"), OtherPassword));
    // The change also clears PwdChangeNow.
    QCOMPARE(EmpScalar(QStringLiteral("SELECT PwdChangeNow FROM Users WHERE UserName = 'EXPIRED2'")).toInt(),
             0);
}

void TestDmAccess::changePasswordOnRequest() {
    TScriptedPrompts prompts;
    // The last argument sets RequestChangePassword on the answer, so the change dialog opens after
    // a correct password.
    prompts.OnLogin(TypeLogin({{"MJONES", JonesPassword}}, nullptr, true));
    prompts.OnChangePassword([](const TChangePasswordRequest&) { return false; });
    auto access = NewAccess();
    QCOMPARE(access->Login(QStringLiteral("FI"), true), QString());
    const auto change = RecordsOf(prompts, TScriptedPrompts::Kind::Dialog, QStringLiteral("ChangePassword"));
    QCOMPARE(change.size(), 1);
    // No message here, unlike the expired case; cancelling the change still stops the sign-in.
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
    // The thrown error comes back through OnErrorReport as one "where: message" entry and does not
    // leave Login, which returns an empty name.
    QCOMPARE(access->Errors.size(), 1);
    QVERIFY(access->Errors[0].contains(QStringLiteral("handler failed")));
    QVERIFY(!access->Errors[0].contains(SmithPassword));
    QVERIFY(access->UserName().isEmpty());
    QVERIFY(access->LoginSessionKey().isEmpty());
    // The session that had been opened before the handler failed is closed again.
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
    // Added after the first sign-in; the sender is the access object, whose UserName the handler
    // reads.
    access->AddAfterLoginEvent(
        [&](QObject* sender) { seen << static_cast<TdtmAccess*>(sender)->UserName(); });
    QCOMPARE(access->Login(QStringLiteral("FI"), false), QStringLiteral("MJONES"));
    // A non-primary sign-in returns the accepted name but leaves the current user and session key
    // as they were.
    QCOMPARE(access->UserName(), QStringLiteral("JSMITH"));
    QCOMPARE(access->LoginSessionKey(), key);
    // The handlers ran once and saw the session's user, not the one just accepted.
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
        // The handler is tied to gone, which is destroyed at the end of this block, so it never
        // runs.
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
    // Counts registrations, including the empty handler and the one whose object is gone.
    QCOMPARE(access->AfterLoginEventCount(), 4);

    // SetUserName alone runs the handlers; no dialog is involved.
    access->SetUserName(QStringLiteral("JSMITH"), false);
    QCOMPARE(order, QStringList({"first", "second"}));
    QCOMPARE(senders, QList<QObject*>({access.get(), access.get()}));
    access->SetUserName(QStringLiteral("JSMITH"), false);
    // The handler added during the first run ran only in the second, after "second"; the count
    // check keeps it from being added again.
    QCOMPARE(order, QStringList({"first", "second", "first", "second", "late"}));
}

void TestDmAccess::setUserName() {
    auto access = NewAccess();
    // Primary: opens a session and a successful LoginHistory row without checking any password.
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
    // Signing out sets LogoutTime on the session's row.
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
    // Telephone gives user 100's OFFICE_NO while signed in and is empty after Logout.
    QCOMPARE(access->Telephone(), QStringLiteral("555-0100"));
    const QString key = access->LoginSessionKey();
    access->Logout();
    QVERIFY(access->UserName().isEmpty());
    QVERIFY(access->LoginSessionKey().isEmpty());
    QVERIFY(access->Password().isEmpty());
    QVERIFY(!access->CanViewJuvenileInfo());
    QCOMPARE(access->Telephone(), QString());
    // Logout closes the session's LoginHistory row.
    QVERIFY(!EmpScalar(QStringLiteral("SELECT LogoutTime FROM LoginHistory WHERE LoginSessionKey = :K"),
                       {{"K", key}})
                 .isNull());
}

void TestDmAccess::logoutWithoutSessionTouchesNoDatabase() {
    auto access = NewAccess();
    // Non-primary, so there is no session key to close.
    access->SetUserName(QStringLiteral("JSMITH"), false);
    access->dbEmpMast->Close();
    access->Logout();
    QVERIFY(access->UserName().isEmpty());
    // Logout must not reopen the closed EMPMAST connection.
    QVERIFY(!access->dbEmpMast->Connected());
}

// Runs under a QCoreApplication, which can show no widget; every dialog in these tests goes to
// TScriptedPrompts handlers.
QTEST_GUILESS_MAIN(TestDmAccess)
