// The main FI list window's list-wide commands on office and mobile demo
// workspaces: Update Flags and its access check, Transmit All Reports, User
// Settings, and the mobile configuration dialog.
#include "tsMainFIFixture.h"

#include "app/fmMobileConfig.h"
#include "core/utDateFormat.h"
#include "db/VhMSAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/utMobileConfig.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QtTest>

// Qt Test calls initTestCase and cleanupTestCase once around the whole run, and init and cleanup
// around every test slot; each of them only forwards to the fixture.
class TestMainFICommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fx.InitTestCase(); }
    void cleanupTestCase() { fx.CleanupTestCase(); }
    void init() { fx.Init(); }
    void cleanup() { fx.Cleanup(); }

    void updateFlags();
    void updateFlagsNeedsFullAccess();
    void transmitAllReports();
    void userSettings();
    void mobileConfigDialog();

private:
    // One fixture lives as long as the test object, so anything it keeps between slots is reset
    // only by its Init and Cleanup.
    TMainFIFixture fx;
};

// Five reports cover the clearing rule: a flagged report loses its flag unless one of its persons
// has an upper-case NOLINK number, and a report with no persons counts as linked. The lower-case
// nolink number counts as linked, so the match is case-sensitive.
void TestMainFICommands::updateFlags() {
    const QString linked = fx.NewNo();     // flagged, every person linked: cleared
    const QString empty = fx.NewNo();      // flagged, no person: cleared
    const QString unlinked = fx.NewNo();   // flagged, a NOLINK person: stays
    const QString lowerCase = fx.NewNo();  // flagged, "nolink" is a linked number: cleared
    const QString notFlagged = fx.NewNo(); // not flagged, a NOLINK person: not opened, stays false
    // Only these four are seeded with the full field list; notFlagged is seeded with its number
    // alone and starts unflagged.
    for (const QString& no : {linked, empty, unlinked, lowerCase})
        fx.Seed(false, {no, true, false, false, true});
    fx.Seed(false, {notFlagged});
    fx.SeedPerson(false, linked, QStringLiteral("12345"));
    fx.SeedPerson(false, unlinked, QStringLiteral("77"));
    // unlinked has one ordinary person and one NOLINK person, so a single NOLINK person keeps the
    // flag even when another person is linked.
    fx.SeedPerson(false, unlinked, QStringLiteral("NOLINK0001"));
    fx.SeedPerson(false, lowerCase, QStringLiteral("nolink0002"));
    fx.SeedPerson(false, notFlagged, QStringLiteral("NOLINK0003"));
    TfrmMainFI* w = fx.Open(false);
    TVhCustomDataSet* ds = fx.Ctx().dtmFI->dsFIMainGrid;
    // Positioning on a middle report first lets the test check afterwards that the refresh does
    // not move the cursor.
    QVERIFY(ds->Locate(QStringLiteral("FINO"), empty));
    fx.Act("miUpdateFlags")->trigger();
    // An empty prompt log means the command showed no message or question; on failure every prompt
    // text is printed.
    QVERIFY2(fx.Prompts().Records().isEmpty(), qPrintable(fx.Prompts().Texts().join('\n')));
    // Counts this report's rows that are still flagged: 1 means the flag stayed, 0 means it was
    // cleared or never set.
    auto flag = [this](const QString& no) {
        return fx.Count(false, QStringLiteral("FI"),
                        QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F AND MNINOLINK = 1"),
                        {{QStringLiteral("F"), no}});
    };
    QCOMPARE(flag(linked), 0);
    QCOMPARE(flag(empty), 0);
    QCOMPARE(flag(unlinked), 1);
    QCOMPARE(flag(lowerCase), 0);
    // notFlagged has a NOLINK person and still reads 0, so only reports that were flagged are
    // considered.
    QCOMPARE(flag(notFlagged), 0);
    // The list shows the new flags and stays where it was; the progress is gone.
    QCOMPARE(w->CurrentFINo(), empty);
    // The current row is the cleared empty report, so the grid was reloaded from the database
    // rather than keeping its old value.
    QVERIFY(!ds->FieldByName(QStringLiteral("MNINoLink")).AsBoolean());
    // Controls must be enabled again after the command has finished.
    QVERIFY(!ds->ControlsDisabled());
    QVERIFY(!fx.Get<QProgressBar>("pbProgress")->isVisible());
    // The cleared reports were posted as edits (logged); the others were not touched.
    QCOMPARE(fx.Count(false, QStringLiteral("FI"),
                      QStringLiteral(
                          "SELECT COUNT(*) FROM FI_LOG WHERE KEY1 IN (:A, :B, :C, :D, :E) AND EVENT = 1"),
                      {{QStringLiteral("A"), linked},
                       {QStringLiteral("B"), empty},
                       {QStringLiteral("C"), unlinked},
                       {QStringLiteral("D"), lowerCase},
                       {QStringLiteral("E"), notFlagged}}),
             3);
}

// At account level LA the menu item is disabled, and calling UpdateFlags directly still leaves the
// flag set, so the check lies inside the method and not only on the action.
void TestMainFICommands::updateFlagsNeedsFullAccess() {
    const QString a = fx.NewNo();
    fx.Seed(false, {a, true, false, false, true});
    // The level is set before Open, so it is already in place when the window opens.
    fx.SetAccountLevel(QStringLiteral("LA"));
    TfrmMainFI* w = fx.Open(false);
    QVERIFY(!fx.Act("miUpdateFlags")->isEnabled());
    w->UpdateFlags();
    QCOMPARE(fx.Count(false, QStringLiteral("FI"),
                      QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO = :F AND MNINOLINK = 1"),
                      {{QStringLiteral("F"), a}}),
             1);
}

void TestMainFICommands::transmitAllReports() {
    // Only this test's reports are waiting.
    fx.Exec(true, QStringLiteral("FI"), QStringLiteral("UPDATE FI SET TRANSMITTED = 1"));
    TfrmMainFI* w = fx.Open(true);
    w->TransmitAllReports();
    QCOMPARE(fx.Prompts().Texts(), QStringList{QStringLiteral("There are no reports to transmit.")});
    QCOMPARE(fx.Prompts().Records().first().type, TMsgDlgType::mtWarning);

    const QString a = fx.NewNo();
    const QString b = fx.NewNo();
    const QString c = fx.NewNo();
    for (const QString& no : {a, b, c})
        fx.Seed(true, {no});
    // The expected question embeds the date through FormatShortDate, so it follows the current
    // locale's short date format; %1 is filled with each report number.
    const QString question =
        QStringLiteral("Transmit report \"%1 ") + FormatShortDate(QDate(2024, 5, 7)) + QStringLiteral("\"?");
    // All three reports get the same date, so one template matches every question.
    for (const QString& no : {a, b, c})
        fx.Exec(true, QStringLiteral("FI"), QStringLiteral("UPDATE FI SET [DATE] = :D WHERE FINO = :F"),
                {{QStringLiteral("D"), QDate(2024, 5, 7).startOfDay()}, {QStringLiteral("F"), no}});
    // Cancel at the first question: no count message.
    fx.Prompts().Clear();
    // Scripted answers are used in order, one for each prompt shown.
    fx.Prompts().Answer(mrCancel);
    w->TransmitAllReports();
    QCOMPARE(fx.Prompts().Texts(), QStringList{question.arg(a)});
    // Cancel at the first question ends the run, and that question offers Yes, No, Cancel and Yes
    // to All.
    QCOMPARE(fx.Prompts().Records().first().buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel | mbYesToAll));
    // No, then Yes to All: no more questions, and nothing is sent.
    fx.Prompts().Clear();
    fx.Prompts().Answer(mrNo);
    // No answers the question on a and Yes to All answers b, so c is never asked about; the run
    // then shows one summary, giving three texts in all.
    fx.Prompts().Answer(mrYesToAll);
    w->TransmitAllReports();
    const QStringList texts = fx.Prompts().Texts();
    QCOMPARE(texts.size(), 3);
    QCOMPARE(texts.mid(0, 2), (QStringList{question.arg(a), question.arg(b)}));
    QVERIFY2(texts.at(2).contains(QStringLiteral("No report was transmitted")), qPrintable(texts.at(2)));
    QVERIFY(texts.at(2).contains(QStringLiteral("2 report(s)")));
    // All three reports are still untransmitted with no XMITTED_ON value.
    QCOMPARE(fx.Count(true, QStringLiteral("FI"),
                      QStringLiteral("SELECT COUNT(*) FROM FI WHERE FINO IN (:A, :B, :C) AND TRANSMITTED = 0 "
                                     "AND XMITTED_ON IS NULL"),
                      {{QStringLiteral("A"), a}, {QStringLiteral("B"), b}, {QStringLiteral("C"), c}}),
             3);
}

// User Settings runs on the mobile workspace and goes through the fixture's mobile configuration
// hook.
void TestMainFICommands::userSettings() {
    TfrmMainFI* w = fx.Open(true);
    QVERIFY(fx.Act("miUserSettings")->isVisible());
    QMap<QString, QString> shown;
    // Sets Value on every field with that column; a column that is not in the list changes
    // nothing.
    const auto setValue = [](QList<TMobileConfigField>& fields, const QString& column, const QString& value) {
        for (TMobileConfigField& f : fields)
            if (f.Column == column)
                f.Value = value;
    };
    // The handler gets the dialog's fields by reference, records what is shown, edits two fields
    // and returns true as an accepted dialog.
    fx.Prompts().OnMobileConfig([&](QList<TMobileConfigField>& fields) {
        for (const TMobileConfigField& f : fields)
            shown.insert(f.Column, f.Value);
        setValue(fields, QStringLiteral("CALLNO"), QStringLiteral("202"));
        setValue(fields, QStringLiteral("AREA"), QStringLiteral("beat"));
        return true;
    });
    fx.Act("miUserSettings")->trigger();
    // The dialog gets eight fields, already filled with the workspace's call number 101 and user
    // name MHARLAN.
    QCOMPARE(shown.keys().size(), 8);
    QCOMPARE(shown.value(QStringLiteral("CALLNO")), QStringLiteral("101"));
    QCOMPARE(shown.value(QStringLiteral("USERNAME")), QStringLiteral("MHARLAN"));
    // The new call number reaches the window, and the area is stored upper-cased: "beat" becomes
    // BEAT both in GeoPrimaryName and in CFGMobile.
    QCOMPARE(w->CallNo(), QStringLiteral("202"));
    QCOMPARE(fx.Ctx().dtmMastCfg->GeoPrimaryName, QStringLiteral("BEAT"));
    QCOMPARE(
        fx.Count(true, QStringLiteral("MOBILE"),
                 QStringLiteral("SELECT COUNT(*) FROM CFGMobile WHERE CALLNO = '202' AND AREA = 'BEAT'")),
        1);
    // With a user name present, full access remains and New stays enabled.
    QVERIFY(fx.Act("actNew")->isEnabled());
    // The user name taken out: the configuration message and view-only access.
    fx.Prompts().OnMobileConfig([&](QList<TMobileConfigField>& fields) {
        // An empty user name brings up the configuration message listing Username followed by
        // CRLF, and the access level drops to LA, shown in status panel 1.
        setValue(fields, QStringLiteral("USERNAME"), QString());
        return true;
    });
    fx.Prompts().Clear();
    fx.Act("miUserSettings")->trigger();
    QCOMPARE(fx.Prompts().Texts().last(), kConfigMessage + QStringLiteral("Username\r\n"));
    QCOMPARE(w->UserAccess(), QStringLiteral("LA"));
    QVERIFY(!fx.Act("actNew")->isEnabled());
    QVERIFY(!fx.Act("actDelete")->isEnabled());
    QCOMPARE(fx.StatusPanel(1), QStringLiteral("Access: LA"));
    // Cancelled: nothing is written.
    fx.Prompts().OnMobileConfig([&](QList<TMobileConfigField>& fields) {
        setValue(fields, QStringLiteral("CALLNO"), QStringLiteral("999"));
        return false;
    });
    fx.Act("miUserSettings")->trigger();
    QCOMPARE(fx.Count(true, QStringLiteral("MOBILE"),
                      QStringLiteral("SELECT COUNT(*) FROM CFGMobile WHERE CALLNO = '999'")),
             0);
}

// The dialog is built directly from the field list, with no main window involved.
void TestMainFICommands::mobileConfigDialog() {
    QList<TMobileConfigField> fields = MobileConfigFields();
    // The CALLNO text checked below shows that field 6 is the call number.
    fields[6].Value = QStringLiteral("101");
    TfrmMobileConfig dialog(fields);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Mobile FI Configuration"));
    // There is one line edit per field, and each is found by its column name used as the object
    // name.
    QCOMPARE(dialog.findChildren<QLineEdit*>().size(), 8);
    QLineEdit* callNo = dialog.findChild<QLineEdit*>(QStringLiteral("CALLNO"));
    // Maximum lengths come from the field definitions: 5 for CALLNO and 40 for AGENCYNAME.
    QCOMPARE(callNo->maxLength(), 5);
    QCOMPARE(callNo->text(), QStringLiteral("101"));
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("AGENCYNAME"))->maxLength(), 40);
    // Showing the dialog lets focus and the simulated key clicks reach the editor.
    dialog.show();
    QLineEdit* user = dialog.findChild<QLineEdit*>(QStringLiteral("USERNAME"));
    user->setFocus();
    QTest::keyClicks(user, QStringLiteral("jdoe"));
    // Lower-case typing is shown upper-case, and any typing marks the dialog modified.
    QCOMPARE(user->text(), QStringLiteral("JDOE"));
    QVERIFY(dialog.Modified());
    // Closing with changes asks first; No keeps the dialog.
    fx.Prompts().Answer(mrNo);
    // While there are changes, reject first asks CancelChangesText; No leaves the dialog open, and
    // Yes then closes it with the Rejected result.
    dialog.reject();
    QVERIFY(dialog.isVisible());
    QCOMPARE(fx.Prompts().Texts(), QStringList{TfrmMobileConfig::CancelChangesText()});
    fx.Prompts().Answer(mrYes);
    dialog.reject();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestMainFICommands)
#include "tst_mainfi_commands.moc"
