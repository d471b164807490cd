// The FI person window on SQLite and PostgreSQL workspaces (offscreen): the
// demographics shown display-only from the person row and the code tables,
// the Status drop-down on choice group 53 and the choice table given back
// its filter (also after Status and then Ethnicity), "Edit/View MNI" enabled
// by the MNI number, OK and Cancel deciding what the caller does with the
// row, and the entries taking no more than their fields hold.
#include "admin/adDemoMastCfg.h"
#include "core/utClock.h"
#include "core/utDateFormat.h"
#include "core/utScriptedPrompts.h"
#include "db/VhMSAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/mni/utChoices.h"
#include "logic/mni/utMNILink.h"
#include "support/tsFIRows.h"
#include "support/tsModalDriver.h"
#include "support/tsWorkspace.h"
#include "ui/fi/fmFIPerson.h"
#include "ui/fi/tsFIWidgets.h"
#include "ui/mni/uiChoiceLookup.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {

// The one report all person rows hang on; initTestCase inserts it once and SeedPerson replaces its
// persons.
const QString kFiNo = QStringLiteral("DPD24FIR000101");

// A link that records the calls of the window.
class TRecordingMniLink final : public IMniLink {
public:
    QStringList Calls;
    QString MasterNameIndexLinked(const QString& mniNo, const QString& userName,
                                  const QString& moduleName) override {
        // Recorded as "mniNo|userName|moduleName", so an empty user name shows as two bars, e.g.
        // "MNI0000042||Field Interview".
        Calls << mniNo + QLatin1Char('|') + userName + QLatin1Char('|') + moduleName;
        // The tests check only the calls, not what the window does with this answer.
        return QStringLiteral("IGNORED");
    }
    QString LinkMNIFromRecord(const QString&, const QString&, const QString&,
                              const TVhMNI_General&) override {
        // Only the fact of the call is recorded.
        Calls << QStringLiteral("LinkMNIFromRecord");
        return {};
    }
};

// The window's controls, found by name.
TVhChoiceLookupComboBox* StatusOf(const QObject* w) {
    // Like every lookup here, throws through Child when the window has no control of that name.
    return Child<TVhChoiceLookupComboBox>(w, "lkpSTATUS");
}
TVhChoiceLookupComboBox* EthnicityOf(const QObject* w) {
    return Child<TVhChoiceLookupComboBox>(w, "lkpEthnicity");
}
QPushButton* ButtonOf(const QObject* w, const char* name) {
    return Child<QPushButton>(w, name);
}

} // namespace

// Tests TfrmFIPerson over one workspace shared by the class; init gives each test a new context
// and prompts and clears the recorded calls, and cleanup checks that every scripted prompt was
// asked for.
class TestFIPerson : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void demographicsAreShownDisplayOnly();
    void readOnlyWindowChangesNothing();
    void editViewMNIEnablement_data();
    void editViewMNIEnablement();
    void choiceFilterRestored_data();
    void choiceFilterRestored();
    void okPostsCancelDiscards_data();
    void okPostsCancelDiscards();
    void fieldLengthsAsTyped_data();
    void fieldLengthsAsTyped();

private:
    // The person set and the configuration choice table of the current context; valid only between
    // init and cleanup.
    TVhMSQuery& Persons() { return *ctx->dtmFI->tblFiPer; }
    TVhMSTable& Choices() { return *ctx->dtmMastCfg->tblCfgChoices; }
    // Puts the person row with that MNI number first and opens the report.
    void SeedPerson(const QString& keldid, const QVariantMap& more = {});
    // Reads straight from the database, not the data set, to tell what was posted from what is
    // only being edited; the column name is put into the SQL text, so it must be a plain column
    // name.
    QVariant Stored(const QString& column) {
        return ws->Connect(QStringLiteral("FI"))
            ->ExecScalar(QStringLiteral("SELECT %1 FROM FI_PER WHERE FINO = :F").arg(column),
                         {{QStringLiteral("F"), kFiNo}});
    }

    std::unique_ptr<TTestWorkspace> ws;
    std::unique_ptr<TScriptedPrompts> prompts;
    std::unique_ptr<TFIContext> ctx;
    TRecordingMniLink link;
};

void TestFIPerson::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    // Fixes the short date format, so the date of birth shows as "3/14/1991" in any locale;
    // cleanupTestCase clears it again.
    SetShortDateFormat(QStringLiteral("M/d/yyyy"));
    ws = std::make_unique<TTestWorkspace>();
    auto cfg = ws->Connect(QStringLiteral("CFG"));
    auto emp = ws->Connect(QStringLiteral("EMPMAST"));
    auto cad = ws->Connect(QStringLiteral("CAD"));
    // Loads the demo master configuration into the CFG, EMPMAST and CAD databases, dated by the
    // clock's today.
    LoadDemoMastCfg(*cfg, *emp, *cad, Clock().Today());
    auto fi = ws->Connect(QStringLiteral("FI"));
    // Only the header row; each test puts in its own person.
    TFIRows(*fi).Report(kFiNo).Insert();
}

void TestFIPerson::cleanupTestCase() {
    ws.reset();
    SetShortDateFormat(QString());
}

void TestFIPerson::init() {
    prompts = std::make_unique<TScriptedPrompts>();
    link.Calls.clear();
    SetMniLink(&link);
    ctx = std::make_unique<TFIContext>(ws->ProgramPath());
    // Only the two data modules the person window uses, the configuration one first.
    ctx->Create(ctx->dtmMastCfg);
    ctx->Create(ctx->dtmFI);
    // Pending events run under the same user and key the record-window tests use.
    ctx->dtmFI->StartPendingEvents(QStringLiteral("RECORDS1"), QStringLiteral("2001"));
}

void TestFIPerson::cleanup() {
    // Each step is guarded, since a test may fail before the context or data module exists; an
    // active person set is cancelled so no edit is left behind.
    if (ctx && ctx->dtmFI && Persons().Active())
        Persons().Cancel();
    // Ends any choice look-up a failing test left open; choiceFilterRestored checks that closing
    // the window already leaves none.
    ChoiceLookupExit();
    ctx.reset();
    SetMniLink(nullptr);
    // Every answer a test scripted must have been asked for.
    QCOMPARE(prompts->Unanswered(), 0);
    prompts.reset();
}

void TestFIPerson::SeedPerson(const QString& keldid, const QVariantMap& more) {
    auto fi = ws->Connect(QStringLiteral("FI"));
    // Deletes the person rows of every report, so the seeded row is the only one and RecordCount
    // is 1.
    fi->Exec(QStringLiteral("DELETE FROM FI_PER"));
    // Fills every demographic the window shows; `more` is applied after these defaults.
    TFIRows(*fi)
        .Person(kFiNo, keldid)
        .Set({{QStringLiteral("LNAME"), QStringLiteral("PRUITT")},
              {QStringLiteral("FNAME"), QStringLiteral("GORDON")},
              {QStringLiteral("MNAME"), QStringLiteral("LEE")},
              {QStringLiteral("TITLE"), QStringLiteral("JR")},
              {QStringLiteral("DOB"), QDate(1991, 3, 14).startOfDay()},
              {QStringLiteral("APPROX_AGE"), QStringLiteral("33")},
              {QStringLiteral("SSN"), QStringLiteral("123-45-6789")},
              {QStringLiteral("SEX"), QStringLiteral("M")},
              {QStringLiteral("RACE"), QStringLiteral("W")},
              {QStringLiteral("Ethnicity"), 3902},
              {QStringLiteral("HEIGHT"), QStringLiteral("511")},
              {QStringLiteral("WEIGHT"), 185},
              {QStringLiteral("HAIR"), QStringLiteral("BRO")},
              {QStringLiteral("EYES"), QStringLiteral("HAZ")},
              {QStringLiteral("IDNO"), QStringLiteral("RT123456")},
              {QStringLiteral("IDTYPE"), QStringLiteral("DL")},
              {QStringLiteral("IDSTATE"), QStringLiteral("PA")},
              {QStringLiteral("BIRTHPLACE"), QStringLiteral("YOUNGSTOWN")},
              {QStringLiteral("NATION"), QStringLiteral("USA")},
              {QStringLiteral("STATUS"), 5302}})
        .Set(more)
        .Insert();
    // Reopens the detail sets, so the person set holds the new row.
    ctx->dtmFI->OpenAllDetailDataSets(kFiNo);
    QCOMPARE(Persons().RecordCount(), 1);
}

void TestFIPerson::demographicsAreShownDisplayOnly() {
    SeedPerson(QStringLiteral("MNI0000042"));
    // The window is built on a row already in edit, as the record window hands it over.
    Persons().Edit();
    TfrmFIPerson w(*ctx);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Person"));
    // The demographics tab is the only one.
    QCOMPARE(Child<QTabWidget>(&w, "pgcPerson")->count(), 1);
    QCOMPARE(Child<QTabWidget>(&w, "pgcPerson")->tabText(0), QStringLiteral("Demographics"));

    const QList<QPair<QWidget*, QString>> shown{
        {Child<QLineEdit>(&w, "DBEdLNAME"), "PRUITT"},
        {Child<QLineEdit>(&w, "DBEdFNAME"), "GORDON"},
        {Child<QLineEdit>(&w, "DBEdMNAME"), "LEE"},
        {Child<QLineEdit>(&w, "DBEdTITLE"), "JR"},
        {Child<QDateEdit>(&w, "DBEdDOB"), "3/14/1991"},
        {Child<QLineEdit>(&w, "DBEdAPPROX_AGE"), "33"},
        {Child<QLineEdit>(&w, "DBEdSSN"), "123 - 45 - 6789"},
        {Child<TVhLookupComboBox>(&w, "lkpSEX"), "M"},
        {Child<TVhLookupComboBox>(&w, "lkpRACE"), "W"},
        {EthnicityOf(&w), "NOT HISPANIC OR LATINO"},
        {Child<QLineEdit>(&w, "DBEdHEIGHT"), "511"},
        {Child<QLineEdit>(&w, "DBEdWEIGHT"), "185"},
        {Child<TVhLookupComboBox>(&w, "lkpHAIR"), "BRO"},
        {Child<TVhLookupComboBox>(&w, "lkpEYES"), "HAZ"},
        {Child<QLineEdit>(&w, "DBEdIDNO"), "RT123456"},
        {Child<QLineEdit>(&w, "DBEdIDTYPE"), "DL"},
        {Child<TVhLookupComboBox>(&w, "lkpIDSTATE"), "PA"},
        {Child<QLineEdit>(&w, "DBEdBIRTHPLACE"), "YOUNGSTOWN"},
        {Child<QLineEdit>(&w, "DBEdNATION"), "USA"},
        {StatusOf(&w), "WITNESS"},
    };
    // Reads the text by widget kind; a widget of any other kind leaves actual empty and fails with
    // its name.
    for (const auto& [widget, text] : shown) {
        QString actual;
        if (auto* e = qobject_cast<QLineEdit*>(widget))
            actual = e->text();
        else if (auto* d = qobject_cast<QDateEdit*>(widget))
            actual = d->text();
        else if (auto* c = qobject_cast<QComboBox*>(widget))
            actual = c->currentText();
        QVERIFY2(actual == text, qPrintable(widget->objectName() + QStringLiteral(": ") + actual));
        // Display-only: everything but Status.
        QCOMPARE(widget->isEnabled(), widget == StatusOf(&w));
    }
    // The code look-ups list their codes with the descriptions; the key is what they stand for.
    QCOMPARE(Child<TVhLookupComboBox>(&w, "lkpHAIR")->KeyValue(), QVariant(QStringLiteral("BRO")));
    // Each code look-up is expected to show two columns.
    QCOMPARE(Child<TVhLookupComboBox>(&w, "lkpSEX")->Columns().size(), 2);
    QCOMPARE(Child<TVhLookupComboBox>(&w, "lkpSEX")->ListedTexts(), (QStringList{"M", "F", "U"}));
    // Ethnicity drops down three rows and clears its value on Delete.
    QCOMPARE(EthnicityOf(&w)->DropDownRows(), 3);
    QVERIFY(EthnicityOf(&w)->ClearOnDelete());
    // The focus is on Status, whose list holds the included person statuses.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(StatusOf(&w)));
    // Only the included statuses, in the order the choice table gives them.
    QCOMPARE(StatusOf(&w)->ListedTexts(),
             (QStringList{"SUSPECT", "WITNESS", "VICTIM", "PERSON OF INTEREST", "COMPLAINANT", "OTHER"}));
    // Return in the window presses OK, which okPostsCancelDiscards relies on.
    QVERIFY(ButtonOf(&w, "btnOK")->isDefault());
    // Enabled because the seeded KELDID holds no NOLINK.
    QVERIFY(ButtonOf(&w, "btnEditMNI")->isEnabled());
    // Run by hand under Xvfb with FI_SCREENSHOT_DIR set: a picture of the window.
    const QString shots = qEnvironmentVariable("FI_SCREENSHOT_DIR");
    // The picture is taken only when the variable names a folder.
    if (!shots.isEmpty())
        QVERIFY(w.grab().save(QDir(shots).filePath(QStringLiteral("fi-person-window.png"))));
    // Cancel closes the window before it goes out of scope.
    ButtonOf(&w, "btnCancel")->click();
}

void TestFIPerson::readOnlyWindowChangesNothing() {
    SeedPerson(QStringLiteral("MNI0000042"));
    // The choice table narrowed to nothing when the window is made: the
    // stored choices are shown all the same.
    Choices().Open();
    // This filter is expected to match no choice, so the table is empty while the window is built.
    Choices().SetFilter(QStringLiteral("GroupID = 1"));
    Choices().SetFiltered(true);
    // The second argument makes the window read-only: Status is disabled below.
    TfrmFIPerson w(*ctx, true);
    w.show();
    // Both values come from the row, although the narrowed list stays empty.
    QCOMPARE(StatusOf(&w)->currentText(), QStringLiteral("WITNESS"));
    QCOMPARE(EthnicityOf(&w)->currentText(), QStringLiteral("NOT HISPANIC OR LATINO"));
    QCOMPARE(StatusOf(&w)->ListedTexts(), QStringList{});
    // The window leaves the caller's narrowing in place.
    QCOMPARE(Choices().RecordCount(), 0);
    QVERIFY(!StatusOf(&w)->isEnabled());
    // A key press on the disabled Status must neither put the row into edit nor change the value.
    QTest::keyClick(StatusOf(&w), Qt::Key_Down);
    QCOMPARE(Persons().State(), TVhDataSetState::Browse);
    QCOMPARE(StatusOf(&w)->currentText(), QStringLiteral("WITNESS"));
    // The MNI record can still be opened.
    QVERIFY(ButtonOf(&w, "btnEditMNI")->isEnabled());
    ButtonOf(&w, "btnEditMNI")->click();
    // Exactly one call reaches the link, even from a read-only window.
    QCOMPARE(link.Calls.size(), 1);
    // reject closes the window as Cancel would.
    w.reject();
}

void TestFIPerson::editViewMNIEnablement_data() {
    QTest::addColumn<QString>("keldid");
    QTest::addColumn<bool>("enabled");
    // NOLINK anywhere in the KELDID disables the button, matched case-sensitively: lower or mixed
    // case, or a split word, leave it enabled.
    QTest::newRow("an MNI number") << "MNI0000042" << true;
    QTest::newRow("not linked") << "NOLINK000003" << false;
    QTest::newRow("NOLINK in the middle") << "AB NOLINK 7" << false;
    QTest::newRow("NOLINK at the end") << "0000NOLINK" << false;
    QTest::newRow("lower case") << "nolink000003" << true;
    QTest::newRow("mixed case") << "NoLink000003" << true;
    QTest::newRow("almost") << "NOLIN K00003" << true;
}

void TestFIPerson::editViewMNIEnablement() {
    QFETCH(QString, keldid);
    QFETCH(bool, enabled);
    SeedPerson(keldid);
    TfrmFIPerson w(*ctx);
    w.show();
    QCOMPARE(ButtonOf(&w, "btnEditMNI")->isEnabled(), enabled);
    QCOMPARE(ButtonOf(&w, "btnEditMNI")->text(), QStringLiteral("Edit/View MNI"));
    // Clicked whether or not enabled, so a disabled button must lead to no call at all.
    ButtonOf(&w, "btnEditMNI")->click();
    // The window passes the KELDID as the MNI number, an empty user name and the module "Field
    // Interview".
    if (enabled)
        QCOMPARE(link.Calls, QStringList{keldid + QStringLiteral("||Field Interview")});
    else
        QVERIFY(link.Calls.isEmpty());
    // Opening the MNI record changes nothing in the person row and keeps the window open.
    QVERIFY(w.isVisible());
    // Still in browse, as SeedPerson left it, since this test never calls Edit.
    QCOMPARE(Persons().State(), TVhDataSetState::Browse);
    QCOMPARE(Persons().FieldByName(QStringLiteral("KELDID")).AsString(), keldid);
    w.reject();
}

void TestFIPerson::choiceFilterRestored_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<QString>("close"); // ok, cancel, esc
    // Each row pairs the caller's filter state with a way to close; the third has filter text with
    // filtering off, which must come back off.
    QTest::newRow("unfiltered, OK") << "" << false << "ok";
    QTest::newRow("filtered, Cancel") << "GroupID = 39" << true << "cancel";
    QTest::newRow("filter switched off, Esc") << "ChoiceID > 5302" << false << "esc";
}

void TestFIPerson::choiceFilterRestored() {
    QFETCH(QString, filter);
    QFETCH(bool, filtered);
    QFETCH(QString, close);
    SeedPerson(QStringLiteral("MNI0000042"));
    Choices().Open();
    Choices().SetFilter(filter);
    Choices().SetFiltered(filtered);
    // The count before is kept to check the table is fully restored, not only its filter text.
    const int before = Choices().RecordCount();
    Persons().Edit();

    QString statusFilter, ethnicityFilter, afterStatusThenEthnicity;
    QStringList ethnicityShown;
    int result = -1;
    TModalDriver driver;
    // Runs on the modal window while Execute blocks; results leave through the captured variables,
    // and a failing QVERIFY here returns only from the lambda, so the test then relies on
    // driver.Finished.
    driver.Then([&](QWidget* dlg) {
        auto* w = qobject_cast<TfrmFIPerson*>(dlg);
        QVERIFY(w);
        // Shown: the focus is on Status, the table narrowed to the statuses.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(StatusOf(w)));
        statusFilter = Choices().Filter();
        // Ethnicity entered without Status having been left.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        // A focus-in sent straight to Ethnicity, with no focus-out from Status, checks the switch
        // from one narrowed group to another.
        QCoreApplication::sendEvent(EthnicityOf(w), &in);
        ethnicityFilter = Choices().Filter();
        ethnicityShown << EthnicityOf(w)->currentText() << StatusOf(w)->currentText();
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(EthnicityOf(w), &out);
        // After Status and then Ethnicity, leaving must give back the caller's filter and on/off
        // state, not the Status narrowing.
        afterStatusThenEthnicity = Choices().Filter() + (Choices().Filtered() ? " (on)" : " (off)");
        // Back into Status for the close.
        QCoreApplication::sendEvent(StatusOf(w), &in);
        if (close == QLatin1String("ok"))
            ButtonOf(w, "btnOK")->click();
        else if (close == QLatin1String("cancel"))
            ButtonOf(w, "btnCancel")->click();
        else
            QTest::keyClick(StatusOf(w), Qt::Key_Escape);
    });
    result = TfrmFIPerson::Execute(*ctx, false, nullptr);
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    // Each look-up replaces the caller's filter with its own group of included choices while
    // entered.
    QCOMPARE(statusFilter, QStringLiteral("Include = True and GroupID = 53"));
    QCOMPARE(ethnicityFilter, QStringLiteral("Include = True and GroupID = 39"));
    // Both values stay shown whichever group the table is narrowed to.
    QCOMPARE(ethnicityShown, (QStringList{"NOT HISPANIC OR LATINO", "WITNESS"}));
    QCOMPARE(afterStatusThenEthnicity, filter + (filtered ? " (on)" : " (off)"));
    // Only OK gives mrOk; Cancel and Esc both give mrCancel.
    QCOMPARE(result, close == QLatin1String("ok") ? int(mrOk) : int(mrCancel));
    // Closed while Status was narrowing: the table has its filter back.
    QCOMPARE(Choices().Filter(), filter);
    QCOMPARE(Choices().Filtered(), filtered);
    QCOMPARE(Choices().RecordCount(), before);
    // No choice look-up still holds a data set once the window is closed.
    QVERIFY(!ChoiceLookupDataSet());
}

void TestFIPerson::okPostsCancelDiscards_data() {
    QTest::addColumn<QString>("close"); // ok, cancel, esc, closebox
    QTest::addColumn<int>("stored");
    // Each way of closing with the STATUS stored after the caller acts: only OK's post keeps the
    // new value.
    QTest::newRow("OK: the caller posts the new status") << "ok" << 5303;
    QTest::newRow("Cancel: the caller cancels") << "cancel" << 5302;
    QTest::newRow("Esc gives Cancel") << "esc" << 5302;
    QTest::newRow("the close box gives Cancel") << "closebox" << 5302;
}

void TestFIPerson::okPostsCancelDiscards() {
    QFETCH(QString, close);
    QFETCH(int, stored);
    SeedPerson(QStringLiteral("MNI0000042"));
    // The record window's part: the row into edit, the window, then post or cancel.
    Persons().Edit();
    TModalDriver driver;
    driver.Then([&](QWidget* dlg) {
        auto* w = qobject_cast<TfrmFIPerson*>(dlg);
        QVERIFY(w);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(StatusOf(w)));
        QTest::keyClick(StatusOf(w), Qt::Key_Down); // WITNESS -> VICTIM
        QCOMPARE(StatusOf(w)->currentText(), QStringLiteral("VICTIM"));
        if (close == QLatin1String("ok"))
            QTest::keyClick(StatusOf(w), Qt::Key_Return); // OK is the default button
        else if (close == QLatin1String("cancel"))
            ButtonOf(w, "btnCancel")->click();
        else if (close == QLatin1String("esc"))
            QTest::keyClick(StatusOf(w), Qt::Key_Escape);
        else
            w->close();
    });
    const TModalResult result = TfrmFIPerson::Execute(*ctx, false, nullptr);
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    // The window never posts: the row is still being edited, with the new status.
    QCOMPARE(Persons().State(), TVhDataSetState::Edit);
    QCOMPARE(Persons().FieldByName(QStringLiteral("STATUS")).AsInteger(), 5303);
    // The database still has the seeded status until the caller posts.
    QCOMPARE(Stored(QStringLiteral("STATUS")).toInt(), 5302);
    // Does what the record window does with the result.
    if (result == mrOk)
        Persons().Post();
    else
        Persons().Cancel();
    QCOMPARE(result, close == QLatin1String("ok") ? mrOk : mrCancel);
    QCOMPARE(Stored(QStringLiteral("STATUS")).toInt(), stored);
    QCOMPARE(Persons().FieldByName(QStringLiteral("STATUS")).AsInteger(), stored);
    // No prompt may appear on either path.
    QCOMPARE(prompts->Texts(), QStringList{});
}

void TestFIPerson::fieldLengthsAsTyped_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Thirty-six lower-case letters, longer than every field below; the name and ID entries
    // upper-case them and cut them to length, e.g. Title keeps "ABCDE".
    const QString longText = QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghij");
    QTest::newRow("Last Name, 20, upper case") << "DBEdLNAME"
                                               << "LNAME" << longText << "ABCDEFGHIJKLMNOPQRST";
    QTest::newRow("First Name, 15") << "DBEdFNAME"
                                    << "FNAME" << longText << "ABCDEFGHIJKLMNO";
    QTest::newRow("Middle Name, 15") << "DBEdMNAME"
                                     << "MNAME" << longText << "ABCDEFGHIJKLMNO";
    QTest::newRow("Title, 5") << "DBEdTITLE"
                              << "TITLE" << longText << "ABCDE";
    // Cut at 5: "25-3099" becomes "25-30".
    QTest::newRow("Age, 5") << "DBEdAPPROX_AGE"
                            << "APPROX_AGE"
                            << "25-3099"
                            << "25-30";
    // Height is cut but keeps its case: "5ft11in" becomes "5ft11".
    QTest::newRow("Height, 5, as typed") << "DBEdHEIGHT"
                                         << "HEIGHT"
                                         << "5ft11in"
                                         << "5ft11";
    QTest::newRow("ID Number, 15") << "DBEdIDNO"
                                   << "IDNO" << longText << "ABCDEFGHIJKLMNO";
    QTest::newRow("ID Type, 5") << "DBEdIDTYPE"
                                << "IDTYPE" << longText << "ABCDE";
    QTest::newRow("Birthplace, 30") << "DBEdBIRTHPLACE"
                                    << "BIRTHPLACE" << longText << "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD";
    QTest::newRow("Nation, 15") << "DBEdNATION"
                                << "NATION" << longText << "ABCDEFGHIJKLMNO";
}

void TestFIPerson::fieldLengthsAsTyped() {
    QFETCH(QString, edit);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    SeedPerson(QStringLiteral("MNI0000042"));
    TfrmFIPerson w(*ctx);
    w.show();
    // findChild with QVERIFY rather than Child, so a missing entry fails this data row as a test
    // failure instead of throwing.
    auto* e = w.findChild<QLineEdit*>(edit);
    QVERIFY(e);
    // The panel is display-only; it is enabled here only to type into an entry.
    Child<QGroupBox>(&w, "pnlDemographics")->setEnabled(true);
    e->setFocus();
    e->selectAll();
    // After selectAll the typing replaces the seeded value, so the entry holds only what fits.
    QTest::keyClicks(e, typed);
    QCOMPARE(e->text(), stored);
    // The typed text is already in the field, before any post.
    QCOMPARE(Persons().FieldByName(field).AsString(), stored);
    // The database takes the value as it is: no truncation error.
    Persons().Post();
    // Stored exactly as the entry holds it.
    QCOMPARE(Stored(field).toString(), stored);
    QCOMPARE(prompts->Texts(), QStringList{});
    // Closes without OK, since the row is already posted.
    w.reject();
}

// QTEST_MAIN makes the QApplication the widgets need and runs the test slots.
QTEST_MAIN(TestFIPerson)
#include "tst_fiperson.moc"
