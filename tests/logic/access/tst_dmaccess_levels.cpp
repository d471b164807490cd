// TdtmAccess: the user, agency and password look-ups, access levels with and
// without the cache, the agency rule, the administration operations and the
// constructors (the fixture and the sign-in are in tst_dmaccess.cpp).

#include "tst_dmaccess.h"

// ---------------------------------------------------------------------------- look-ups

void TestDmAccess::userLookups() {
    // The long name comes in two orders: with true it is surname, comma, then the given names;
    // with false it is given names, then surname. MJONES shows that a middle name stays with the
    // given names in both orders ("JONES, MARY ANN" against "MARY ANN JONES").
    auto access = NewAccess();
    QCOMPARE(access->GetUserLongName(QStringLiteral("JSMITH"), true), QStringLiteral("SMITH, JOHN"));
    QCOMPARE(access->GetUserLongName(QStringLiteral("JSMITH"), false), QStringLiteral("JOHN SMITH"));
    QCOMPARE(access->GetUserLongName(QStringLiteral("MJONES"), true), QStringLiteral("JONES, MARY ANN"));
    QCOMPARE(access->GetUserLongName(QStringLiteral("MJONES"), false), QStringLiteral("MARY ANN JONES"));
    // Badge, official name, rank, SSN and unit are all read from the employee row that belongs to
    // the user's account. GetLoginRank and GetLoginOFFRANK give the same "SGT" for JSMITH.
    QCOMPARE(access->GetLoginOFFBADGE(QStringLiteral("JSMITH")), QStringLiteral("123/456"));
    QCOMPARE(access->GetLoginOFFNAME(QStringLiteral("JSMITH")), QStringLiteral("SMITH, JOHN"));
    QCOMPARE(access->GetLoginOFFRANK(QStringLiteral("JSMITH")), QStringLiteral("SGT"));
    QCOMPARE(access->GetLoginRank(QStringLiteral("JSMITH")), QStringLiteral("SGT"));
    QCOMPARE(access->GetLoginSSN(QStringLiteral("JSMITH")), QStringLiteral("111-22-3333"));
    QCOMPARE(access->GetUserUnit(QStringLiteral("JSMITH")), QStringLiteral("PATROL"));
    // The login is matched after trimming and without regard to letter case, so " jsmith " finds
    // JSMITH's personnel number "100".
    QCOMPARE(access->GetLoginPERNO(QStringLiteral(" jsmith ")), QStringLiteral("100"));
    QCOMPARE(GetUserPerNo(*access, QStringLiteral("MJONES")), QStringLiteral("200"));
    // GetLoginName is the reverse look-up, from personnel number to user name.
    // GetEmployeeNameByPerNo returns the surname-first form, matching GetLoginOFFNAME.
    QCOMPARE(access->GetLoginName(QStringLiteral("200")), QStringLiteral("MJONES"));
    QCOMPARE(access->GetEmployeeNameByPerNo(QStringLiteral("100")), QStringLiteral("SMITH, JOHN"));
    QVERIFY(access->CheckUserExists(QStringLiteral("JSMITH")));
    // A user without an employee row.
    QVERIFY(access->CheckUserExists(QStringLiteral("NOEMP")));
    // NOEMP has a Users row but no employee row. Every employee field therefore comes back empty,
    // while the personnel number "300" still comes from the Users row, so GetLoginPERNO does not
    // depend on the employee master.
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
    // An unknown user gives an empty string from every text look-up rather than an error. An empty
    // login behaves the same way.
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
    // An unknown user gets "XX" from both the suite/module/section form and the legacy column
    // form. "XX" is the same answer these tests expect for stored blanks and for missing rows.
    QCOMPARE(access->GetAccessLevel(nobody, "RMS", "FI", "MAIN"), QStringLiteral("XX"));
    QCOMPARE(GetLegacyAccessLevel(*access, nobody, QStringLiteral("FI")), QStringLiteral("XX"));
}

void TestDmAccess::agencyLookups() {
    auto access = NewAccess();
    // The primary agency is returned as stored, so MJONES's "abc" keeps its lower case. A user
    // without an employee row, or a blank name, gets an empty string.
    QCOMPARE(access->GetUserPrimaryAgency(QStringLiteral("JSMITH")), QStringLiteral("ABC"));
    QCOMPARE(access->GetUserPrimaryAgency(QStringLiteral("MJONES")), QStringLiteral("abc"));
    QCOMPARE(access->GetUserPrimaryAgency(QStringLiteral("NOEMP")), QString());
    QCOMPARE(access->GetUserPrimaryAgency(QStringLiteral("  ")), QString());
    // Without an argument, GetPrimaryAgency returns the site's own primary agency "XYZ", not any
    // user's agency.
    QCOMPARE(access->GetPrimaryAgency(), QStringLiteral("XYZ"));
    QCOMPARE(access->GetAgencyNameFromAbrev(QStringLiteral("ABC")), QStringLiteral("ABC POLICE DEPARTMENT"));
    QCOMPARE(access->GetAgencyNameFromAbrev(QStringLiteral("NONE")), QString());
    QCOMPARE(access->GetPrimaryAgencyState(QStringLiteral("XYZ")), QStringLiteral("PA"));
    // Both a blank abbreviation and an unknown one give an empty state.
    QCOMPARE(access->GetPrimaryAgencyState(QStringLiteral(" ")), QString());
    QCOMPARE(access->GetPrimaryAgencyState(QStringLiteral("NONE")), QString());

    // A user without an agency gets the primary agency at sign-in.
    TScriptedPrompts prompts;
    // TScriptedPrompts answers the sign-in prompt with NOEMP and OtherPassword. Login returns the
    // signed-in user name.
    prompts.OnLogin(TypeLogin({{"NOEMP", OtherPassword}}));
    QCOMPARE(access->Login(QStringLiteral("FI"), true), QStringLiteral("NOEMP"));
    // NOEMP has no agency of its own, so the session takes "XYZ" from the primary agency. The
    // session agency name and custom field 5 (the state "PA") are then filled from that agency.
    QCOMPARE(access->xsAgencyAbbrev, QStringLiteral("XYZ"));
    QCOMPARE(access->SessionAgencyName(), QStringLiteral("XYZ COUNTY SHERIFF"));
    QCOMPARE(access->CustomFieldValues().value(5), QStringLiteral("PA"));
}

void TestDmAccess::telephoneIsKeptUntilLogout() {
    auto access = NewAccess();
    // The telephone number is read when SetUserName runs and is kept in the session.
    access->SetUserName(QStringLiteral("JSMITH"), true);
    QCOMPARE(access->Telephone(), QStringLiteral("555-0100"));
    EmpExec(QStringLiteral("UPDATE EMPMAST SET OFFICE_NO = '555-0199' WHERE PERNO = '100'"));
    // The database now holds "555-0199", but the kept value is still "555-0100". It is only read
    // again after Logout and a fresh SetUserName.
    QCOMPARE(access->Telephone(), QStringLiteral("555-0100"));
    access->Logout();
    access->SetUserName(QStringLiteral("JSMITH"), true);
    QCOMPARE(access->Telephone(), QStringLiteral("555-0199"));
    // Restores the stored number, because the employee table is shared with the other tests, which
    // expect "555-0100".
    EmpExec(QStringLiteral("UPDATE EMPMAST SET OFFICE_NO = '555-0100' WHERE PERNO = '100'"));
}

void TestDmAccess::passwords() {
    // Adds the user directly with personnel number "650" and OtherPassword, before the data module
    // is made.
    AddUser(QStringLiteral("PWUSER"), QStringLiteral("650"), OtherPassword);
    auto access = NewAccess();
    QVERIFY(access->CheckUserPassWord(QStringLiteral("PWUSER"), OtherPassword));
    QVERIFY(!access->CheckUserPassWord(QStringLiteral("PWUSER"), SmithPassword));

    // The message starts out non-empty to show that CheckPasswordStrength overwrites it: it is set
    // on failure and cleared on success.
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
    // After a successful update the message is cleared and the new password checks out.
    QVERIFY(access->UpdateUserPassword(QStringLiteral("PWUSER"), QStringLiteral("MEADOWLARK5"), message));
    QCOMPARE(message, QString());
    QVERIFY(access->CheckUserPassWord(QStringLiteral("PWUSER"), QStringLiteral("MEADOWLARK5")));
    // The stored column holds an argon2id hash string beginning "$argon2id$". The plain text of
    // the password appears nowhere in it.
    const QString stored =
        EmpScalar(QStringLiteral("SELECT EncryptedPassword FROM Users WHERE UserName = 'PWUSER'")).toString();
    QVERIFY(stored.startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(!stored.contains(QStringLiteral("MEADOWLARK5")));
}

// ---------------------------------------------------------------------------- access levels

void TestDmAccess::accessLevels_data() {
    // Each row gives a login and a place (suite, module, section) together with the level both
    // access-level look-ups must return.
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
    // Login, suite and module are all trimmed and upper-cased before the look-up, so this row
    // matches the "stored FA" row.
    QTest::newRow("arguments trimmed and upper-cased") << " jsmith "
                                                       << " rms"
                                                       << "fi "
                                                       << "main"
                                                       << "FA";
    // The stored level itself is trimmed and upper-cased when read, so " fa " comes back as "FA".
    QTest::newRow("stored ' fa ' read as FA") << "MJONES"
                                              << "RMS"
                                              << "FI"
                                              << "MAIN"
                                              << "FA";
    // A stored level of blanks is not returned as blanks; it falls back to "XX".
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
    // JSMITH has no row for module MNI, so the answer for that place is "XX".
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
    // An empty login and a blank one both give "XX".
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
    // Each row runs twice, with PermissionCaching on and then off. A fresh data module must give
    // the same answer in both modes when nothing has changed in between.
    for (const char* caching : {"1", "0"}) {
        SetIni({{"UserAccess", "PermissionCaching", caching}});
        // The ini setting is written before NewAccess, so the new data module is made after the
        // setting is in place.
        auto access = NewAccess();
        QCOMPARE(access->GetAccessLevel(login, suite, module, section), expected);
        // The personnel number is looked up from the login, so the second check goes through
        // GetAccessLevelByPerNo. For unknown, empty or blank logins that number is empty, and an
        // empty number yields "XX".
        const QString perNo = access->GetLoginPERNO(login);
        QCOMPARE(access->GetAccessLevelByPerNo(perNo, suite, module, section), expected);
    }
}

void TestDmAccess::legacyAccessLevel_data() {
    // Each row gives a login, a legacy column name and the expected level. The column is mapped to
    // a place through Access_Map.
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");

    QTest::newRow("FI") << "JSMITH"
                        << "FI"
                        << "FA";
    // The column name is trimmed and upper-cased, so "fi " is looked up as "FI".
    QTest::newRow("column 'fi ' looked up as FI") << "JSMITH"
                                                  << "fi "
                                                  << "FA";
    QTest::newRow("limited level") << "MJONES"
                                   << "FI"
                                   << "FA";
    QTest::newRow("stored XX") << "WINUSER"
                               << "FI"
                               << "XX";
    // A column without an Access_Map row gives "XX". So does a mapped place at which the user has
    // no level.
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
    // The check uses the current session user, not a login argument.
    QVERIFY(access->CanViewJuvenileInfo()); // "FA" at RMS / ALL_APPS / VIEWJUV
    access->SetUserName(QStringLiteral("MJONES"), false);
    QVERIFY(!access->CanViewJuvenileInfo()); // "LA" there
    // JSMITH is signed in again before Logout, so the false result comes from the logout itself
    // and not from MJONES's "LA".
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
    // The agency comparison ignores letter case, so "abc" counts as JSMITH's own agency and "FA"
    // stays.
    QTest::newRow("own agency in other letter case") << "0"
                                                     << "JSMITH"
                                                     << "abc"
                                                     << "FA";
    // A blank agency is not treated as another agency, so the stored level is kept.
    QTest::newRow("blank agency") << "0"
                                  << "JSMITH"
                                  << "  "
                                  << "FA";
    // The rule only lowers a level: "XX" is never raised to "LA". NOEMP also stays at "XX",
    // because its stored level is blanks.
    QTest::newRow("no access stays no access") << "0"
                                               << "WINUSER"
                                               << "ABC"
                                               << "XX";
    QTest::newRow("user without an agency") << "0"
                                            << "NOEMP"
                                            << "ABC"
                                            << "XX";
    // With AllowAllAgencyAccess on, another agency no longer lowers the level.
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
    // The setting is written before the data module is made, and AllowAllAgencyAccess() must
    // report exactly what was written.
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
    // "XYZ24…" names agency XYZ, so the level drops to "LA". "A1" names agency "A", and "ABCD24…"
    // names "ABCD"; neither equals "ABC", so both drop to "LA" as well.
    QTest::newRow("other agency") << "XYZ24FIR000001"
                                  << "LA";
    QTest::newRow("one-letter prefix A1") << "A1"
                                          << "LA";
    QTest::newRow("four-letter prefix") << "ABCD24FIR000001"
                                        << "LA";
    // Five letters, a leading digit, no digit at all, or a blank number give no agency. In those
    // cases the stored "FA" is returned unchanged.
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
    // Switched off explicitly, so that every lowered level in the rows comes from the report
    // number.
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
    // Both rows run against one shared database, so each row builds its own names from the caching
    // value. The caching row uses CACHE1, 661 and 681; the other uses CACHE0, 660 and 680.
    const bool cached = caching == QLatin1String("1");
    SetIni({{"UserAccess", "PermissionCaching", caching}});
    // Each row has its own user and personnel numbers.
    const QString user = QStringLiteral("CACHE") + caching;
    const QString perNo = QStringLiteral("66") + caching;
    const QString newPerNo = QStringLiteral("68") + caching;
    AddUser(user, perNo, QString());
    AddAccess(perNo, "RMS", "FI", "MAIN", "FA");
    auto access = NewAccess();
    // The data module's helper is the caching type only when PermissionCaching is "1".
    QCOMPARE(dynamic_cast<TUserAccessCachingHelper*>(&access->UserAccessHelper()) != nullptr, cached);
    // These first reads fill the cache, including the "XX" for MNI, where no row exists yet.
    QCOMPARE(access->GetAccessLevel(user, "RMS", "FI", "MAIN"), QStringLiteral("FA"));
    QCOMPARE(access->GetAccessLevel(user, "RMS", "MNI", "MAIN"), QStringLiteral("XX"));

    // Four changes follow: the level at the place becomes "LA", an MNI row appears, the user moves
    // to a new personnel number, and that number gets "XX" at the original place.
    EmpExec(QStringLiteral("UPDATE AccessV4 SET LEVEL = 'LA' WHERE PERNO = :P"), {{"P", perNo}});
    AddAccess(perNo, "RMS", "MNI", "MAIN", "FA");
    EmpExec(QStringLiteral("UPDATE Users SET PerNo = :N WHERE UserName = :U"),
            {{"N", newPerNo}, {"U", user}});
    AddAccess(newPerNo, "RMS", "FI", "MAIN", "XX");

    // With caching, the user name still maps to the old number. Without caching, it maps to the
    // new one.
    QCOMPARE(access->GetLoginPERNO(user), cached ? perNo : newPerNo);
    // Cached, the user's old number gives the kept "FA". Uncached, the new number is used, and its
    // stored "XX" is returned.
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
    // Logout does not empty the cache, so the old "FA" is still returned when caching is on.
    QCOMPARE(access->GetAccessLevelByPerNo(perNo, "RMS", "FI", "MAIN"),
             cached ? QStringLiteral("FA") : QStringLiteral("LA"));
    auto next = NewAccess();
    // A second data module starts with its own empty cache and reads "LA" from the database.
    QCOMPARE(next->GetAccessLevelByPerNo(perNo, "RMS", "FI", "MAIN"), QStringLiteral("LA"));
}

void TestDmAccess::cacheHelperAnswersWithoutTheDatabase() {
    TVhSQLDatabase empMast;
    empMast.SetConnectString(ws->Workspace().ConnectionString(QStringLiteral("EMPMAST")));
    AddUser(QStringLiteral("CACHE2"), QStringLiteral("670"), QString());
    AddAccess(QStringLiteral("670"), "RMS", "FI", "MAIN", "LA");
    // The helper is built directly on one employee-master connection, passed for both constructor
    // arguments.
    TUserAccessCachingHelper helper(&empMast, &empMast);
    QCOMPARE(helper.GetLoginPerNo(QStringLiteral("CACHE2")), QStringLiteral("670"));
    QCOMPARE(helper.GetAccessLevelByPerNo(QStringLiteral("670"), "RMS", "FI", "MAIN"), QStringLiteral("LA"));
    QCOMPARE(helper.GetAccessLevelByPerNo(QStringLiteral("670"), "RMS", "MNI", "MAIN"), QStringLiteral("XX"));
    // A name with no Users row gives an empty personnel number.
    QCOMPARE(helper.GetLoginPerNo(QStringLiteral("LATER")), QString());
    // An empty personnel number or name asks nothing and keeps nothing.
    QCOMPARE(helper.GetAccessLevelByPerNo(QString(), "RMS", "FI", "MAIN"), QStringLiteral("XX"));
    QCOMPARE(helper.GetLoginPerNo(QString()), QString());
    // One name is kept (CACHE2). Neither the not-found LATER nor the empty name adds an entry.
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
    // The plain helper is built on the same connection after it has been pointed back at the
    // working database.
    TUserAccessHelper plain(&empMast, &empMast);
    QCOMPARE(plain.GetLoginPerNo(QStringLiteral("CACHE2")), QStringLiteral("670"));
    empMast.SetConnectString(QStringLiteral("Provider=SQLite;Data Source=/nonexistent/EMPMAST.db"));
    empMast.Close();
    // Unlike the caching helper, the plain helper asks the database on every call. The same name
    // it answered a moment ago now throws.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, plain.GetLoginPerNo(QStringLiteral("CACHE2")));
    // ... but not for an empty value.
    QCOMPARE(plain.GetAccessLevelByPerNo(QString(), "RMS", "FI", "MAIN"), QStringLiteral("XX"));
    // Empty input is answered without any query, so even a dead connection gives "XX" and an empty
    // number.
    QCOMPARE(plain.GetLoginPerNo(QString()), QString());
}

void TestDmAccess::cacheKeysDoNotRunTogether() {
    // PlaceKey puts a separator character (code 28) between the four parts. Without it, module
    // "AB" with section "C" and module "A" with section "BC" would both join to "RMSABC".
    QVERIFY(TUserAccessCachingHelper::PlaceKey("100", "RMS", "AB", "C") !=
            TUserAccessCachingHelper::PlaceKey("100", "RMS", "A", "BC"));
    QCOMPARE(TUserAccessCachingHelper::PlaceKey("1", "S", "M", "X"),
             QStringLiteral("1") + QChar(28) + "S" + QChar(28) + "M" + QChar(28) + "X");
    auto access = NewAccess();
    // JSMITH has different levels at these two places, and each is returned separately, which
    // depends on the keys differing.
    QCOMPARE(access->GetAccessLevel(QStringLiteral("JSMITH"), "RMS", "AB", "C"), QStringLiteral("FA"));
    QCOMPARE(access->GetAccessLevel(QStringLiteral("JSMITH"), "RMS", "A", "BC"), QStringLiteral("LA"));
}

// ---------------------------------------------------------------------------- administration

void TestDmAccess::addAccessLevel() {
    auto access = NewAccess();
    // The statement of qryModules is saved so the test can check that AddAccessLevel restores it
    // afterwards.
    const QStringList before = access->qryModules->SQL();
    // The arguments are suite, module, section, level and three descriptions. The codes are
    // trimmed and upper-cased, while the descriptions are stored as given.
    access->AddAccessLevel(QStringLiteral("rms "), QStringLiteral("Adm"), QStringLiteral("Users"),
                           QStringLiteral("fa"), QStringLiteral("Administration"),
                           QStringLiteral("User accounts"), QStringLiteral("Full access"));
    // The same place and level again, in upper case and with other texts. This must not add a
    // second row or replace the first descriptions.
    access->AddAccessLevel(QStringLiteral("RMS"), QStringLiteral("ADM"), QStringLiteral("USERS"),
                           QStringLiteral("FA"), QStringLiteral("Other text"), QStringLiteral("Other"),
                           QStringLiteral("Other"));
    QCOMPARE(access->qryModules->SQL(), before);
    QVERIFY(!access->qryModules->Active());
    // The catalogue row is written with AVAILABLE = 1 and the first call's module and level
    // descriptions.
    QCOMPARE(
        EmpScalar(QStringLiteral("SELECT COUNT(*) FROM UAMODULES WHERE SUITE = 'RMS' AND MODULE = 'ADM' AND "
                                 "SECTION = 'USERS' AND LEVEL = 'FA' AND AVAILABLE = 1 AND "
                                 "MODULEDESC = 'Administration' AND LEVELDESC = 'Full access'"))
            .toInt(),
        1);
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM UAMODULES WHERE MODULE = 'ADM'")).toInt(), 1);
    // The row's UNIQUEKEY has the fixture's UniqueKeyLength characters.
    QCOMPARE(
        EmpScalar(QStringLiteral("SELECT LENGTH(UNIQUEKEY) FROM UAMODULES WHERE MODULE = 'ADM'")).toInt(),
        UniqueKeyLength);
}

void TestDmAccess::addUserAccess() {
    auto access = NewAccess();
    // The shared query is opened first, so the test can check it is left open, on its own
    // statement, and showing the new row.
    access->qryAccessV4_SelectAll->Open();
    const int rowsBefore = access->qryAccessV4_SelectAll->RecordCount();
    const QStringList before = access->qryAccessV4_SelectAll->SQL();

    // The arguments are suite, module, section, level and personnel number. The new level is
    // visible at once through GetAccessLevelByPerNo.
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
    // Only one row was added across both calls, because the second call updated the row added by
    // the first.
    QCOMPARE(access->qryAccessV4_SelectAll->RecordCount(), rowsBefore + 1);
}

void TestDmAccess::deleteAccessLevel() {
    auto access = NewAccess();
    // Sets up two catalogue levels at RMS/DEL/ONE and three user rows. Two of the user rows are at
    // that place with different levels; the third is at section TWO.
    access->AddAccessLevel("RMS", "DEL", "ONE", "FA", "Delete test", "One", "Full access");
    access->AddAccessLevel("RMS", "DEL", "ONE", "LA", "Delete test", "One", "View only");
    access->AddUserAccess("RMS", "DEL", "ONE", "FA", "100");
    access->AddUserAccess("RMS", "DEL", "ONE", "LA", "200");
    access->AddUserAccess("RMS", "DEL", "TWO", "FA", "300");
    const QStringList before = access->qryModules->SQL();

    // Lower-case arguments match the upper-case stored codes. Only the "FA" level at DEL/ONE is
    // deleted.
    access->DeleteAccessLevel("rms", "del", "one", "fa");
    QCOMPARE(access->qryModules->SQL(), before);
    // The catalogue keeps its "LA" row for the place.
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM UAMODULES WHERE MODULE = 'DEL'")).toInt(), 1);
    QCOMPARE(EmpScalar(QStringLiteral("SELECT LEVEL FROM UAMODULES WHERE MODULE = 'DEL'")).toString(),
             QStringLiteral("LA"));
    // The user rows with the deleted level at that place go too: 100's row is removed. 200's "LA"
    // row and 300's row at section TWO remain, which gives the count of 2.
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
    // Row counts are taken before the run so the end can check that no table gained or lost rows.
    const int accessRows = EmpScalar(QStringLiteral("SELECT COUNT(*) FROM AccessV4")).toInt();
    const int catalogue = EmpScalar(QStringLiteral("SELECT COUNT(*) FROM UAMODULES")).toInt();
    const int users = EmpScalar(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt();
    // O'BRIEN is a stored user whose personnel number "9'1" itself contains a quote. It is the
    // only value expected to match anything.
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
    // Codes are stored trimmed and upper-cased, while the module description keeps the value
    // exactly as given.
    const QString stored = value.trimmed().toUpper();
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM UAMODULES WHERE SUITE = :V AND MODULE = :V AND "
                                      "SECTION = :V AND LEVEL = :V AND MODULEDESC = :D"),
                       {{"V", stored}, {"D", value}})
                 .toInt(),
             1);
    // The level written for personnel number value is returned as the stored upper-cased value.
    QCOMPARE(access->GetAccessLevelByPerNo(value, value, value, value), stored);
    QCOMPARE(EmpScalar(QStringLiteral("SELECT COUNT(*) FROM AccessV4")).toInt(), accessRows + 1);
    // Deleting that level removes the one user row added above. The counts then return to where
    // they started, and no Users row was touched.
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

    // The password contains ';' and '=', which would split or change a connection string. It must
    // still come through unchanged.
    QTest::newRow("login of the file") << "[SQL]\nUsername=fileuser\nPassword=p;w=d\n"
                                       << ""
                                       << ""
                                       << "fileuser"
                                       << "p;w=d";
    // A file with a user name but no password is not used at all. The configured login from the
    // main ini applies instead.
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
    // With no file and nothing configured, the built-in default login is used.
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
    // The main ini is only changed when the row gives a configured user.
    if (!iniUser.isEmpty())
        SetIni(
            {{"UserAccess", "DefaultSqlUser", iniUser}, {"UserAccess", "DefaultSqlPassword", iniPassword}});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("login.ini"));
    // For an empty fileText no file is written, so the constructor is given a path where no file
    // exists.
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
    // None of the three connection strings holds the password or the user name.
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
        // On SQLite the login is not checked, so a look-up succeeds.
        QVERIFY(access.CheckUserExists(QStringLiteral("JSMITH")));
    }
}

void TestDmAccess::constructorWithOverlay() {
    // The third argument is overlay text for the connection strings, and true turns on
    // OverrideSettings.
    TdtmAccess access(*ctx, nullptr, QStringLiteral("Application Name=FIOverlay"), true);
    QVERIFY(access.VhConfigInfo->OverrideSettings());
    // Each of the three connections carries its own program name.
    QCOMPARE(access.dbEmpMast->ProgramName(), QStringLiteral("EmpMast"));
    QCOMPARE(access.dbUserAccess->ProgramName(), QStringLiteral("UserAccess"));
    QCOMPARE(access.dbCFG->ProgramName(), QStringLiteral("Cfg"));
    access.dbEmpMast->Open();
    // Once EmpMast is open, its connection string includes the overlay text.
    QVERIFY(access.VhConfigInfo->GetConnectString(QStringLiteral("EmpMast"))
                .contains(QStringLiteral("Application Name=FIOverlay")));
    QVERIFY(access.CheckUserExists(QStringLiteral("JSMITH")));

    // The one-argument constructor sets no override, no credentials and no overlay.
    TdtmAccess plain(*ctx);
    QVERIFY(!plain.VhConfigInfo->OverrideSettings());
    QVERIFY(!plain.VhConfigInfo->LoginCredentials().IsSet());
    QVERIFY(!plain.VhConfigInfo->GetConnectString(QStringLiteral("EmpMast"))
                 .contains(QStringLiteral("FIOverlay")));
}
