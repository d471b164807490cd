/*
 * Gives each FI record-window test fresh scripted prompts, a fixed clock, a reset MNI link and a
 * counting person-window hook in init; cleanup closes the window and then removes them. Open
 * builds a new context and data modules over the office or mobile demo workspace, opens the
 * report's detail data sets and shows the window. CloseWindow cancels unposted rows before
 * destroying the window and its context. The seeding helpers write rows straight into the
 * workspace's FI database through TFIRows. LogRows reads FI_LOG back in LogRow form, so tests
 * compare plain string lists.
 */
#include "ui/fi/tsViewFIFixture.h"

#include "app/utStartup.h"
#include "db/VhBackend.h"
#include "db/VhDataSet.h"
#include "db/VhMSAccess.h"
#include "ui/mni/uiCountyLookup.h"
#include "widgets/uiLookupComboBox.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

const QString kViewUser = QStringLiteral("RECORDS1");
const QString kViewUserKey = QStringLiteral("2001");
const QString kMniUnavailable = QStringLiteral("The MNI library is not available yet.");

// Joins the log columns into one comparable string, e.g. LogRow("FI", 2, "K") gives "FI/2 k2=K k3=
// n3="; the defaulted keys appear empty.
QString LogRow(const QString& table, int event, const QString& key2, const QString& key3,
               const QString& note3) {
    return QStringLiteral("%1/%2 k2=%3 k3=%4 n3=%5").arg(table).arg(event).arg(key2, key3, note3);
}

QString TScriptedMniLink::MasterNameIndexLinked(const QString& mniNo, const QString& userName,
                                                const QString& moduleName) {
    Calls << QStringLiteral("MasterNameIndexLinked(%1,%2,%3)").arg(mniNo, userName, moduleName);
    // Answers PickAnswer only when no MNI number is passed, and an empty string when an existing
    // number is opened; every call is recorded first.
    return mniNo.isEmpty() ? PickAnswer : QString();
}

QString TScriptedMniLink::LinkMNIFromRecord(const QString& userName, const QString& moduleName,
                                            const QString& note, const TVhMNI_General& person) {
    Calls << QStringLiteral("LinkMNIFromRecord(%1,%2,%3)").arg(userName, moduleName, note);
    // Keeps the person passed, so a test can check what the window sent to be linked.
    LinkedPerson = person;
    return LinkAnswer;
}

// --- controls ----------------------------------------------------------------------

QPushButton* Btn(const QObject* w, const char* name) {
    // Every helper here goes through Child, which throws std::logic_error naming the missing
    // control, so a test stops at the lookup and never dereferences null.
    return Child<QPushButton>(w, name);
}
QAction* Act(const QObject* w, const char* name) {
    return Child<QAction>(w, name);
}
QLineEdit* Edit(const QObject* w, const char* name) {
    return Child<QLineEdit>(w, name);
}
QFrame* Panel(const QObject* w, const char* name) {
    return Child<QFrame>(w, name);
}
QLabel* Label(const QObject* w, const char* name) {
    return Child<QLabel>(w, name);
}
QComboBox* Combo(const QObject* w, const char* name) {
    return Child<QComboBox>(w, name);
}
TVhLookupComboBox* Lookup(const QObject* w, const char* name) {
    return Child<TVhLookupComboBox>(w, name);
}
TVhCountyLookupComboBox* County(const QObject* w) {
    return Child<TVhCountyLookupComboBox>(w, "lkpCOUNTY");
}
QTableView* Grid(const QObject* w) {
    return Child<QTableView>(w, "grdPersons");
}
QPlainTextEdit* Memo(const QObject* w) {
    return Child<QPlainTextEdit>(w, "memComments");
}
QMenu* Menu(const QObject* w, const char* name) {
    return Child<QMenu>(w, name);
}
TVhMSQuery* Officers(const QObject* w) {
    return Child<TVhMSQuery>(w, "qryOfficers");
}
QLabel* StatusPanel(const QObject* w, int i) {
    // The status panels are named by index, e.g. StatusPanel(w, 2) looks for "StatusPanel2".
    return Child<QLabel>(w, QStringLiteral("StatusPanel%1").arg(i));
}
QList<QFrame*> Sections(const QObject* w) {
    // Listed in the order header, persons, location, comments; any missing panel throws before the
    // list is built.
    return {Panel(w, "pnlHeader"), Panel(w, "pnlPersons"), Panel(w, "pnlLocation"), Panel(w, "pnlComments")};
}

// --- fixture -----------------------------------------------------------------------

void TViewFIFixture::initTestCase() {
    FI_REQUIRE_TEST_BACKEND();
    // Qt's test mode points the standard locations at test folders, so the user's own settings are
    // left alone.
    QStandardPaths::setTestModeEnabled(true);
    // Builds the office workspace up front; the mobile one is made only when a test first asks for
    // it.
    Ws(false);
}

void TViewFIFixture::cleanupTestCase() {
    // The workspaces live across all tests of the class and are released only here.
    FMobileWs.reset();
    FOfficeWs.reset();
}

void TViewFIFixture::init() {
    // New prompts per test, so answers scripted in one test never carry into the next.
    FPrompts = std::make_unique<TScriptedPrompts>();
    FClock = std::make_unique<TFixedClock>(QDateTime(QDate(2024, 5, 14), QTime(10, 20, 30)));
    // Assigning a new link drops the calls and answers of the previous test; it is installed by
    // address, so it must stay alive while the window can call it.
    FLink = TScriptedMniLink();
    SetMniLink(&FLink);
    FDialogs = 0;
    // By default the person window ends as if the user chose OK; a test replaces FDialogAction to
    // answer otherwise.
    FDialogAction = [](TFIContext&) { return mrOk; };
    // Every person-window request comes here: it counts the opening in FDialogs and returns what
    // FDialogAction decides.
    TfrmViewFI::SetPersonDialog([this](TFIContext& ctx, QWidget*) {
        ++FDialogs;
        return FDialogAction(ctx);
    });
}

void TViewFIFixture::cleanup() {
    // The window and its context go first, while the hook and the link they may use are still
    // installed.
    CloseWindow();
    TfrmViewFI::SetPersonDialog({});
    SetMniLink(nullptr);
    FClock.reset();
    FPrompts.reset();
}

TTestWorkspace& TViewFIFixture::Ws(bool mobile) {
    // Takes the member of the mode by reference, so the lazily made workspace is kept for later
    // calls.
    std::unique_ptr<TTestWorkspace>& ws = mobile ? FMobileWs : FOfficeWs;
    if (!ws)
        ws = std::make_unique<TTestWorkspace>(TTestWorkspaceOptions{.demo = true, .mobile = mobile});
    return *ws;
}

TfrmViewFI* TViewFIFixture::Open(bool mobile, const QString& fiNo, const QString& access) {
    // Any earlier window and its context are dropped first, so each Open starts from a new
    // context.
    CloseWindow();
    FCtx = std::make_unique<TFIContext>(Ws(mobile).ProgramPath());
    CreateDataModules(*FCtx);
    // Only the office mode starts pending events for the view user; mobile opens without them.
    if (!mobile)
        FCtx->dtmFI->StartPendingEvents(kViewUser, kViewUserKey);
    // The detail data sets are opened before the window is built, so it has the report's rows from
    // the start.
    FCtx->dtmFI->OpenAllDetailDataSets(fiNo);
    FWindow = std::make_unique<TfrmViewFI>(*FCtx, TFIViewUser{kViewUser, kViewUserKey, access});
    FWindow->show();
    FWindow->activateWindow();
    // A window that never becomes active only warns; checks that need the focus then fail on their
    // own.
    if (!QTest::qWaitForWindowActive(FWindow.get()))
        qWarning("The record window did not become active.");
    return FWindow.get();
}

void TViewFIFixture::CloseWindow() {
    if (FWindow) {
        // Whatever is still pending is given up, not posted.
        for (TVhCustomDataSet* ds :
             std::initializer_list<TVhCustomDataSet*>{Fi().tblFICom, Fi().tblFiPer, Fi().tblFI})
            ds->Cancel();
        // Cancels comments, persons and then the header before the window is destroyed.
        FWindow.reset();
    }
    // The context is released even when no window was open.
    FCtx.reset();
}

QVariant TViewFIFixture::Scalar(bool mobile, const QString& db, const QString& sql,
                                const QVariantMap& params) {
    // The connection is held only for this call.
    auto c = Ws(mobile).Connect(db);
    return c->ExecScalar(sql, params);
}

void TViewFIFixture::Exec(bool mobile, const QString& db, const QString& sql, const QVariantMap& params) {
    auto c = Ws(mobile).Connect(db);
    c->Exec(sql, params);
}

QString TViewFIFixture::Seed(bool mobile, const QVariantMap& more) {
    // Each call takes a new number, e.g. the first is "TVW24FIR000001", so the reports of one
    // fixture never clash.
    const QString no = NewNo();
    auto c = Ws(mobile).Connect(QStringLiteral("FI"));
    // Sets the full header and location first, then applies `more` after these defaults.
    TFIRows(*c)
        .Report(no)
        .Set({{QStringLiteral("DATE"), QDate(2024, 3, 9).startOfDay()},
              {QStringLiteral("TIME"), QStringLiteral("22:15")},
              {QStringLiteral("REASON"), QStringLiteral("007")},
              {QStringLiteral("CRIMESTOP"), true},
              {QStringLiteral("HOUSENU"), QStringLiteral("   412")},
              {QStringLiteral("STREET"), QStringLiteral("MAIN ST")},
              {QStringLiteral("CITY"), QStringLiteral("BROOKFIELD")},
              {QStringLiteral("STATE"), QStringLiteral("OH")},
              {QStringLiteral("COUNTY"), QStringLiteral("TRUMBULL")},
              {QStringLiteral("OFFNAME"), QStringLiteral("SEED OFFICER")},
              {QStringLiteral("REPTAKER"), QStringLiteral("SEEDER")},
              {QStringLiteral("REPTAKERD"), QDate(2024, 3, 9).startOfDay()},
              {QStringLiteral("REPTAKERT"), QStringLiteral("22:40")}})
        .Set(more)
        .Insert();
    return no;
}

QString TViewFIFixture::SeedPerson(bool mobile, const QString& fiNo, const QString& keldid,
                                   const QString& last) {
    auto c = Ws(mobile).Connect(QStringLiteral("FI"));
    const QString key =
        TFIRows(*c)
            .Person(fiNo, keldid)
            .Set({{QStringLiteral("LNAME"), last}, {QStringLiteral("MNAME"), QStringLiteral("Q")}})
            .Insert();
    // Only a KELDID beginning with NOLINK marks the report with MNINOLINK = 1, e.g. "NOLINK000003"
    // does and "AB NOLINK 7" does not.
    if (keldid.startsWith(QLatin1String("NOLINK")))
        c->Exec(QStringLiteral("UPDATE FI SET MNINOLINK = 1 WHERE FINO = :F"), {{QStringLiteral("F"), fiNo}});
    return key;
}

QString TViewFIFixture::SeedComment(bool mobile, const QString& fiNo, const QString& text) {
    auto c = Ws(mobile).Connect(QStringLiteral("FI"));
    return TFIRows(*c).Comment(fiNo, text).Insert();
}

QStringList TViewFIFixture::LogRows(const QString& fiNo) {
    // Always reads the office workspace, whatever mode the test opened.
    auto c = Ws(false).Connect(QStringLiteral("FI"));
    QSqlQuery q = c->Exec(QStringLiteral("SELECT EVENT_TABLE, EVENT, KEY2, KEY3, NOTE3, USER_ID FROM FI_LOG "
                                         "WHERE KEY1 = :F"),
                          {{QStringLiteral("F"), fiNo}});
    QStringList rows;
    while (q.next()) {
        rows << LogRow(q.value(0).toString(), q.value(1).toInt(), q.value(2).toString(),
                       q.value(3).toString(), q.value(4).toString());
        // A row written under another user adds a "wrong user:" entry, so a comparison of the list
        // fails and shows that user.
        if (q.value(5).toString() != kViewUser)
            rows << QStringLiteral("wrong user: ") + q.value(5).toString();
    }
    // Sorted, so tests compare against an expected list whatever order the rows come back in.
    rows.sort();
    return rows;
}

void TViewFIFixture::TypeInto(QLineEdit* edit, const QString& text, QWidget* next) {
    // Tab-reason focus and selectAll make the typed text replace the old value, as when the user
    // tabs in.
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // Moving the focus on makes any handling of leaving the entry run before the test checks.
    next->setFocus(Qt::TabFocusReason);
}
