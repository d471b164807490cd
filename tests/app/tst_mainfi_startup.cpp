// The main FI list window's first showing on office and mobile demo
// workspaces: sign-in through the operating-system account and the access
// levels, a cancelled sign-in, the mobile set-up with its user check and its
// configuration message, and the closing question.
#include "tsMainFIFixture.h"

#include "admin/adDemoAccess.h"
#include "admin/adDemoData.h"
#include "fiVersion.h"
#include "logic/access/dmAccess.h"
#include "logic/fi/dmFI.h"
#include "ui/search/uiVhGridSortLib.h"

#include <QAction>
#include <QTableView>
#include <QtTest>

class TestMainFIStartup : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls initTestCase once before the first test, init before each test, cleanup after
    // each and cleanupTestCase once at the end; each slot here hands straight to the fixture step
    // of the same name, so every test opens its window between fx.Init and fx.Cleanup.
    void initTestCase() { fx.InitTestCase(); }
    void cleanupTestCase() { fx.CleanupTestCase(); }
    void init() { fx.Init(); }
    void cleanup() { fx.Cleanup(); }

    void officeFirstShowing_data();
    void officeFirstShowing();
    void cancelledSignInEndsTheProgram();
    void mobileFirstShowing_data();
    void mobileFirstShowing();
    void closingAsksFirst();

private:
    // One fixture serves every slot; what it holds between tests is whatever Init and Cleanup
    // leave behind.
    TMainFIFixture fx;
};

// Each row names an access level and what it must allow: usable means the program keeps running,
// canChange means the add, delete and flag commands are enabled. An unknown code and an empty code
// must both end the program.
void TestMainFIStartup::officeFirstShowing_data() {
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<bool>("canChange");
    QTest::newRow("FA: full access") << "FA" << true << true;
    QTest::newRow("LA: view only") << "LA" << true << false;
    QTest::newRow("XX: no access") << "XX" << false << false;
    QTest::newRow("no level at all") << "" << false << false;
}

void TestMainFIStartup::officeFirstShowing() {
    QFETCH(QString, level);
    QFETCH(bool, usable);
    QFETCH(bool, canChange);
    // The level is set before Open because the access check runs during the first showing that
    // Open brings about; false selects the office workspace.
    fx.SetAccountLevel(level);
    TfrmMainFI* w = fx.Open(false);
    // Sign-in goes through the operating-system account, so the window's user name must equal
    // AccountUser whatever the level.
    const QString user = AccountUser();
    QVERIFY(w->FirstShowingDone());
    QCOMPARE(w->UserName(), user);
    // A refused level must both flag termination on the window and call the terminate hook exactly
    // once, e.g. XX gives TerminationRequested true and one termination, FA gives false and zero.
    QCOMPARE(w->TerminationRequested(), !usable);
    QCOMPARE(fx.Terminations(), usable ? 0 : 1);
    // These four commands follow canChange alone: LA keeps the window usable yet leaves all four
    // disabled.
    QCOMPARE(fx.Act("actNew")->isEnabled(), canChange);
    QCOMPARE(fx.Act("actDelete")->isEnabled(), canChange);
    QCOMPARE(fx.Act("miUpdateFlags")->isEnabled(), canChange);
    QCOMPARE(fx.Act("miNew")->isEnabled(), canChange);
    // The two mobile-only items stay hidden on an office workspace at every level.
    QVERIFY(!fx.Act("miUserSettings")->isVisible());
    QVERIFY(!fx.Act("miTransmitAll")->isVisible());
    // The refused path shows one error prompt naming the user, then returns, because the access
    // code, status bar and log events are never filled for it.
    if (!usable) {
        QCOMPARE(fx.Prompts().Texts(),
                 QStringList{QStringLiteral("USER: [") + user +
                             QStringLiteral("] Has No Access Rights for FI REPORTS...")});
        QCOMPARE(fx.Prompts().Records().first().type, TMsgDlgType::mtError);
        // Nothing stays usable.
        QVERIFY(!fx.Act("actOpen")->isEnabled());
        QVERIFY(!fx.Act("actFind")->isEnabled());
        QVERIFY(!w->centralWidget()->isEnabled());
        return;
    }
    // A usable level shows no prompt at all; if one appears, the failure prints its texts.
    QVERIFY2(fx.Prompts().Records().isEmpty(), qPrintable(fx.Prompts().Texts().join('\n')));
    QCOMPARE(w->UserAccess(), level);
    // Status panels in order are user, access code, agency and version; the version text is joined
    // to FI_FILE_VERSION at compile time by string-literal concatenation.
    QCOMPARE(fx.StatusPanel(0), QStringLiteral("Username: ") + user);
    QCOMPARE(fx.StatusPanel(1), QStringLiteral("Access: ") + level);
    QCOMPARE(fx.StatusPanel(2), DemoAgencyName());
    QCOMPARE(fx.StatusPanel(3), QStringLiteral("Version: " FI_FILE_VERSION));
    QCOMPARE(w->windowTitle(), QStringLiteral("Varnholt Records Management System : Field Interview "));
    // The pending log events carry the signed-in user.
    const TFIPendingEvents& ev = fx.Ctx().dtmFI->PendingEvents();
    QCOMPARE(ev.evTransFI.sUSER_ID, user);
    // The user key is the demo account's personnel number, and the person event code is expected
    // as 255.
    QCOMPARE(ev.evTransFiCom.sUSER_KEY, QString::fromLatin1(DemoAccountPerNo));
    QCOMPARE(int(ev.evTransFiPer.vhEVENT), 255);
    QVERIFY(fx.Act("actOpen")->isEnabled());
}

void TestMainFIStartup::cancelledSignInEndsTheProgram() {
    // The account signs in through the dialog now; the user cancels it.
    fx.Exec(false, QStringLiteral("EMPMAST"),
            QStringLiteral("UPDATE Users SET UseWindowsAuthentication = 0 WHERE PerNo = :P"),
            {{QStringLiteral("P"), QString::fromLatin1(DemoAccountPerNo)}});
    // The update above turns UseWindowsAuthentication off for the demo account's PerNo, so sign-in
    // falls to the login dialog, and the counter proves it is asked exactly once.
    int dialogs = 0;
    // Returning false from the handler is the user's cancel; the answer object is left untouched.
    fx.Prompts().OnLogin([&](const TLoginDialogRequest&, TLoginDialogAnswer&) {
        ++dialogs;
        return false;
    });
    TfrmMainFI* w = fx.Open(false);
    QCOMPARE(dialogs, 1);
    QVERIFY(w->TerminationRequested());
    QCOMPARE(fx.Terminations(), 1);
    // A cancel stops before the user name is taken, so it stays empty and both commands stay
    // disabled.
    QVERIFY(w->UserName().isEmpty());
    QVERIFY(!fx.Act("actNew")->isEnabled());
    QVERIFY(!fx.Act("actOpen")->isEnabled());
    // No later step ran: no access code, no user in the status bar.
    QCOMPARE(fx.StatusPanel(0), QStringLiteral("Username:"));
    QVERIFY(w->UserAccess().isEmpty());
    // The window closes without the question.
    QVERIFY(w->close());
}

// args are the command-line arguments and clearCallNoAndUser empties the mobile configuration's
// call number and user name first; the other columns are the expected call number, user, personnel
// number, access code, error message and whether the program ends.
void TestMainFIStartup::mobileFirstShowing_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("clearCallNoAndUser");
    QTest::addColumn<QString>("dialogUser"); // answer of VerifyModuleUser; empty: cancelled
    QTest::addColumn<QString>("callNo");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("perNo");
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("ends");
    // With no arguments the call number 101 and user MHARLAN come from the configuration record,
    // and the personnel number stays empty.
    QTest::newRow("no arguments: the configuration record") << QStringList{} << false << ""
                                                            << "101"
                                                            << "MHARLAN"
                                                            << ""
                                                            << "FA"
                                                            << "" << false;
    // Given arguments set the call number 123 and personnel number 1001, while the user name still
    // comes from the record.
    QTest::newRow("call number and a personnel number") << QStringList{"123", "1001"} << false << ""
                                                        << "123"
                                                        << "MHARLAN"
                                                        << "1001"
                                                        << "FA"
                                                        << "" << false;
    // The placeholder personnel number brings up the user check; the dialog answers with the
    // account, whose personnel number 1001 comes from the workstation's users file.
    QTest::newRow("placeholder personnel number: who runs the module")
        << QStringList{"123", "XXXXXXXXXXXXXXX"} << false << "ACCOUNT"
        << "123"
        << "ACCOUNT"
        << "1001"
        << "FA"
        << "" << false;
    // An empty dialog answer is a refusal, so the program ends and nothing else is compared.
    QTest::newRow("refused user ends the program") << QStringList{"123", "XXXXXXXXXXXXXXX"} << false << ""
                                                   << "123"
                                                   << ""
                                                   << ""
                                                   << ""
                                                   << "" << true;
    // With the record's call number and user name cleared, ERR and Error are used instead, access
    // drops to LA, and the one error message is kConfigMessage followed by each missing field and
    // CR LF.
    QTest::newRow("no call number and no user name")
        << QStringList{} << true << ""
        << "ERR"
        << "Error"
        << ""
        << "LA" << (kConfigMessage + QStringLiteral("Call Number\r\nUsername\r\n")) << false;
}

void TestMainFIStartup::mobileFirstShowing() {
    QFETCH(QStringList, args);
    QFETCH(bool, clearCallNoAndUser);
    QFETCH(QString, dialogUser);
    QFETCH(QString, callNo);
    QFETCH(QString, user);
    QFETCH(QString, perNo);
    QFETCH(QString, access);
    QFETCH(QString, message);
    QFETCH(bool, ends);
    // The clearing runs before Open so that the first showing reads the emptied record.
    if (clearCallNoAndUser)
        fx.Exec(true, QStringLiteral("MOBILE"),
                QStringLiteral("UPDATE CFGMobile SET CALLNO = NULL, USERNAME = NULL"));
    // The account's personnel number is 1001 in the workstation's users file.
    const QString account = TdtmAccess::CurrentAccountName();
    // A row value of ACCOUNT is replaced by the current account name in upper case before it is
    // answered or compared.
    if (dialogUser == QLatin1String("ACCOUNT"))
        dialogUser = account.toUpper();
    if (user == QLatin1String("ACCOUNT"))
        user = account.toUpper();
    int dialogs = 0;
    // The handler counts its calls, writes the row's name into the dialog result and accepts only
    // when that name is not empty.
    fx.Prompts().OnVerifyModuleUser([&](QString& userName) {
        ++dialogs;
        userName = dialogUser;
        return !dialogUser.isEmpty();
    });
    TfrmMainFI* w = fx.Open(true, args);
    // The check is asked once when the second argument is the placeholder and never otherwise;
    // args.value(1) yields an empty string when fewer than two arguments are given.
    QCOMPARE(dialogs, args.value(1) == QLatin1String("XXXXXXXXXXXXXXX") ? 1 : 0);
    QCOMPARE(w->TerminationRequested(), ends);
    QCOMPARE(fx.Terminations(), ends ? 1 : 0);
    // An ended program leaves the window disabled, and nothing after this is checked for it.
    if (ends) {
        QVERIFY(!fx.Act("actOpen")->isEnabled());
        QVERIFY(!w->centralWidget()->isEnabled());
        return;
    }
    QCOMPARE(w->CallNo(), callNo);
    QCOMPARE(w->UserName(), user);
    QCOMPARE(w->UserPerNo(), perNo);
    QCOMPARE(w->UserAccess(), access);
    QCOMPARE(w->AgencyAbbrev(), QStringLiteral("DPD"));
    QCOMPARE(w->AgencyName(), DemoAgencyName());
    // Only FA enables add and delete; the LA row from the cleared record leaves both disabled.
    QCOMPARE(fx.Act("actNew")->isEnabled(), access == QLatin1String("FA"));
    QCOMPARE(fx.Act("actDelete")->isEnabled(), access == QLatin1String("FA"));
    // The messages shown (the VerifyModuleUser dialog is recorded too).
    QStringList messages;
    QList<TMsgDlgType> types;
    // Only records that are not dialogs count as messages, so the VerifyModuleUser entry drops out
    // while texts and types stay index-aligned.
    for (const TScriptedPrompts::Record& r : fx.Prompts().Records()) {
        if (r.kind != TScriptedPrompts::Kind::Dialog) {
            messages << r.text;
            types << r.type;
        }
    }
    // An empty expected message means no message box at all; otherwise exactly one is shown, and
    // it is an error.
    if (message.isEmpty()) {
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    } else {
        QCOMPARE(messages, QStringList{message});
        QCOMPARE(types.first(), TMsgDlgType::mtError);
    }
    QVERIFY(fx.Act("miUserSettings")->isVisible());
    QVERIFY(fx.Act("miTransmitAll")->isVisible()); // RemoteRpt=1
    // The area titles come from the unit's record.
    const QStringList titles = ColumnTitles(fx.Grid());
    // Indexes 12 and 13 are the two area columns, the same two the window test fills from the
    // configured geography names.
    QCOMPARE(titles.at(12), QStringLiteral("ZONE"));
    QCOMPARE(titles.at(13), QStringLiteral("DISTRICT"));
    QCOMPARE(fx.StatusPanel(0), QStringLiteral("Username: ") + user);
}

// Answer sets the reply to the next prompt: No makes close() return false and keeps the window
// shown, and the only prompt is the exit confirmation.
void TestMainFIStartup::closingAsksFirst() {
    TfrmMainFI* w = fx.Open(false);
    fx.Prompts().Answer(mrNo);
    QVERIFY(!w->close());
    QVERIFY(w->isVisible());
    QCOMPARE(fx.Prompts().Texts(), QStringList{QStringLiteral("Are you sure you want to exit?")});
    QCOMPARE(fx.Prompts().Records().first().type, TMsgDlgType::mtConfirmation);
    fx.Prompts().Answer(mrYes);
    // The second close goes through actExit, whose question is answered Yes, so the window ends up
    // hidden; Alt+X and Escape are both bound to it, in that order.
    fx.Act("actExit")->trigger();
    QVERIFY(!w->isVisible());
    QCOMPARE(fx.Act("actExit")->shortcuts(),
             (QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_X), QKeySequence(Qt::Key_Escape)}));
}

QTEST_MAIN(TestMainFIStartup)
#include "tst_mainfi_startup.moc"
