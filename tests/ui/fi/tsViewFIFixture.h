#pragma once
// The fixture of the FI record window tests (tst_viewfi, tst_viewfipersons):
// office and mobile demo workspaces, a window on a fresh context per test,
// scripted prompts, clock, MNI library and person window, the rows a test
// puts in (through TFIRows) and the log rows it finds, and the window's
// controls found by name.
//
// A test class derives from TViewFIFixture and adds its test slots; the
// fixture's own slots (initTestCase, init, cleanup, cleanupTestCase) run
// around them.

#include "core/utClock.h"
#include "core/utScriptedPrompts.h"
#include "db/utTransLog.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/mni/utMNILink.h"
#include "logic/mni/utMNITypes.h"
#include "support/tsFIRows.h"
#include "support/tsWorkspace.h"
#include "ui/fi/fmViewFI.h"
#include "ui/fi/tsFIWidgets.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TVhCountyLookupComboBox;
class TVhLookupComboBox;
class TVhMSQuery;

extern const QString kViewUser;    // "RECORDS1"
extern const QString kViewUserKey; // "2001"
extern const QString kMniUnavailable;

// One FI_LOG row, the parts the window decides.
QString LogRow(const QString& table, int event, const QString& key2 = QString(),
               const QString& key3 = QString(), const QString& note3 = QString());

// The MNI library as the tests script it: records the calls, answers as told.
class TScriptedMniLink final : public IMniLink {
public:
    QString PickAnswer;
    QString LinkAnswer;
    QStringList Calls;
    TVhMNI_General LinkedPerson;

    QString MasterNameIndexLinked(const QString& mniNo, const QString& userName,
                                  const QString& moduleName) override;
    QString LinkMNIFromRecord(const QString& userName, const QString& moduleName, const QString& note,
                              const TVhMNI_General& person) override;
};

// The record window's controls, by their names.
QPushButton* Btn(const QObject* w, const char* name);
QAction* Act(const QObject* w, const char* name);
QLineEdit* Edit(const QObject* w, const char* name);
QFrame* Panel(const QObject* w, const char* name);
QLabel* Label(const QObject* w, const char* name);
QComboBox* Combo(const QObject* w, const char* name);
TVhLookupComboBox* Lookup(const QObject* w, const char* name);
TVhCountyLookupComboBox* County(const QObject* w);
QTableView* Grid(const QObject* w);
QPlainTextEdit* Memo(const QObject* w);
QMenu* Menu(const QObject* w, const char* name);
TVhMSQuery* Officers(const QObject* w);
QLabel* StatusPanel(const QObject* w, int i);
// The four section panels: header, persons, location, comments.
QList<QFrame*> Sections(const QObject* w);

class TViewFIFixture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

protected:
    // The workspace of the mode (made when first needed).
    TTestWorkspace& Ws(bool mobile);
    // A window on a fresh context, shown and active, for report `fiNo`.
    TfrmViewFI* Open(bool mobile, const QString& fiNo, const QString& access = QStringLiteral("FA"));
    void CloseWindow();
    TdtmFI& Fi() { return *FCtx->dtmFI; }
    QString NewNo() { return QStringLiteral("TVW24FIR%1").arg(++FSeq, 6, 10, QLatin1Char('0')); }
    // A stored report (a full header and location) with `more` columns set.
    QString Seed(bool mobile, const QVariantMap& more = {});
    // A person on `fiNo`; an unlinked one marks the report (MNINOLINK).
    QString SeedPerson(bool mobile, const QString& fiNo, const QString& keldid,
                       const QString& last = QStringLiteral("DOE"));
    QString SeedComment(bool mobile, const QString& fiNo, const QString& text = QStringLiteral("note"));
    QVariant Scalar(bool mobile, const QString& db, const QString& sql, const QVariantMap& params = {});
    void Exec(bool mobile, const QString& db, const QString& sql, const QVariantMap& params = {});
    // The office workspace's log rows of `fiNo`, sorted (LogRow form).
    QStringList LogRows(const QString& fiNo);
    // Types `text` into `edit` as the user does (the old text selected first)
    // and moves the focus on to `next`.
    void TypeInto(QLineEdit* edit, const QString& text, QWidget* next);

    std::unique_ptr<TTestWorkspace> FOfficeWs;
    std::unique_ptr<TTestWorkspace> FMobileWs;
    std::unique_ptr<TScriptedPrompts> FPrompts;
    std::unique_ptr<TFixedClock> FClock;
    std::unique_ptr<TFIContext> FCtx;
    std::unique_ptr<TfrmViewFI> FWindow;
    TScriptedMniLink FLink;
    int FDialogs = 0;
    std::function<TModalResult(TFIContext&)> FDialogAction;
    int FSeq = 0;
};
