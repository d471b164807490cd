#pragma once
// The main FI list window on office and mobile demo workspaces, for the main
// window's tests (tst_mainfi_*): the two workspaces, a window on a fresh
// context of either (shown, its record window replaced by a recorder), the
// scripted prompts and a fixed clock, reports seeded into the FI tables, and
// the window's widgets found by object name.
//
//   TMainFIFixture fx;                  // a member of the test class
//   initTestCase: fx.InitTestCase();    init: fx.Init();    cleanup: fx.Cleanup(); ...
//   TfrmMainFI* w = fx.Open(false);
//   fx.Get<QAction>("actNew")->trigger();

#include "app/fmMainFI.h"
#include "core/utClock.h"
#include "core/utScriptedPrompts.h"
#include "logic/context/utFIContext.h"
#include "support/tsWorkspace.h"

#include <QDate>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

class QAction;
class QTableView;
class TVhDataSetModel;
class TVhGridSorter;
class TfraFISearch;

inline const QString kGone = QStringLiteral("The requested record is no longer available.");
inline const QString kPersons = QStringLiteral("Persons must be removed before record can be deleted.");
inline const QString kConfigMessage = QStringLiteral(
    "The following user configuration item(s) must be corrected for module to function correctly:\r\n");

// One report to seed.
struct TSeed {
    QString fiNo;
    bool inter = true;
    bool intel = false;
    bool swarrant = false;
    bool noLink = false;
    bool transmitted = false;
    QString offName = QStringLiteral("SEED OFFICER");
    QDate date = QDate(2024, 3, 1);
};

// The operating-system account's user name in the demo (empty: it cannot
// sign in without the dialog).
QString AccountUser();
// The titles of the grid's visible columns, in the order shown.
QStringList ColumnTitles(QTableView* grid);

class TMainFIFixture {
public:
    // The record window as the tests run it: each call, and whether closing
    // it saves a new report (as the record window does) or leaves it unsaved.
    struct TRecordWindowCall {
        QString fiNo;
        TFIViewMode mode = TFIViewMode::View;
        TFIViewUser user;
        QString heldFINo;        // FINO of the FI data set while the window runs
        bool heldInsert = false; // the FI data set was in insert
        int logRowsAtRun = -1;   // FI_LOG rows of the report when the window ran
    };

    // Skips (or fails) the test case when the back end or the account cannot be used.
    void InitTestCase();
    void CleanupTestCase();
    void Init();
    void Cleanup();

    // A window on a fresh context of the workspace, shown (first showing done).
    TfrmMainFI* Open(bool mobile, const QStringList& args = {});
    void CloseWindow();
    TfrmMainFI* Window() const { return FWindow.get(); }
    TFIContext& Ctx() const { return *FCtx; }
    TScriptedPrompts& Prompts() const { return *FPrompts; }

    // A widget (or action, menu ...) of the window by its object name.
    template <class T> T* Get(const QString& name) const {
        T* child = FWindow ? FWindow->findChild<T*>(name) : nullptr;
        if (!child)
            throw std::runtime_error("The main window has no " + name.toStdString() + ".");
        return child;
    }
    QAction* Act(const QString& name) const { return Get<QAction>(name); }
    QString StatusPanel(int i) const;
    QTableView* Grid() const;
    TVhDataSetModel* ListModel() const;
    TVhGridSorter* Sorter() const;
    TfraFISearch* Search() const;
    // The Sort menu's order `i` (0 to 5, menu order).
    QAction* SortItem(int i) const;
    QList<QAction*> SortItems() const;

    TTestWorkspace& Ws(bool mobile) { return mobile ? *FMobileWs : *FOfficeWs; }
    void Seed(bool mobile, const TSeed& s);
    void SeedPerson(bool mobile, const QString& fiNo, const QString& keldid);
    void SeedComment(bool mobile, const QString& fiNo);
    int Count(bool mobile, const QString& db, const QString& sql, const QVariantMap& params = {});
    void Exec(bool mobile, const QString& db, const QString& sql, const QVariantMap& params = {});
    QString NewNo();
    void SetAccountLevel(const QString& level);
    void ResetMobileConfig();

    int Terminations() const { return FTerminations; }
    const QList<TRecordWindowCall>& RecordWindowCalls() const { return FRecordWindowCalls; }
    void SetRecordWindowSaves(bool saves) { FRecordWindowSaves = saves; }

private:
    std::unique_ptr<TTestWorkspace> FOfficeWs;
    std::unique_ptr<TTestWorkspace> FMobileWs;
    std::unique_ptr<TScriptedPrompts> FPrompts;
    std::unique_ptr<TFixedClock> FClock;
    std::unique_ptr<TFIContext> FCtx;
    std::unique_ptr<TfrmMainFI> FWindow;
    QTemporaryDir FReports;
    int FTerminations = 0;
    int FSeq = 0;
    QList<TRecordWindowCall> FRecordWindowCalls;
    bool FRecordWindowSaves = true;
};
