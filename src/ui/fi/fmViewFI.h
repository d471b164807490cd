#pragma once
// The FI record window: one FI report, viewed and edited section by section.
//
// TfrmViewFI works directly on the data sets of the FI module (dtmFI): the
// header and location on tblFI, the persons on tblFiPer, the comments on
// tblFICom.  Nothing is copied into the window.  A user with full access
// ("FA") edits one section at a time - the header, the persons, the location
// or the comments (the edit mode, shown by the section's colour) - and every
// change of a stored row takes that row's record lock when it starts.  The
// changes stay pending in the data sets until the window closes or prints:
// then PostPending stamps the edit date and time and saves them, the report,
// its person and its comment in one transaction (TdtmFI::SaveReport; the FI
// module writes the log rows after the commit).  A save that fails stores
// nothing, shows its error and keeps the window open with the user's edits.
// Save Comments So Far and the person commands save through it too.
//
// Read-only views: a user whose level is not "FA", and a mobile report that
// was transmitted, get every edit command disabled - every way to reach one
// (buttons, menu, keys, the person grid) follows those commands.  Print,
// Custom Reports, View Person (office mode) and the help stay available.
//
// Opening the window (the main window's View and Add):
//
//   // View: the detail data sets are open on the report (OpenAllDetailDataSets).
//   TfrmViewFI::Execute(ctx, fiNo, TFIViewMode::View, user, this);
//   // Add: tblFI and tblFICom hold the appended rows of the new report.
//   TfrmViewFI::Execute(ctx, fiNo, TFIViewMode::Add, user, this);
//
// The MNI library (Add Person, View Person, Link to MNI), address validation
// (Enter in Street) and the report bridges (Print, Custom Reports) are
// reached through MniLink(), GeoValidation() and RecordReports(); the person
// window through PersonDialog().  Messages go through the prompt interface.
//
// The rules live in the FI logic: TFIRecordEditor (what is written into the
// report, posting, the comments), TFIPersonCommands (the person commands),
// utFILocation (address validation, officers).  The window holds the layout,
// the binding and the calls.  Its controls are private; each has an object
// name (the component name: btnEditHeader, grdPersons, DBEdHOUSENU, ...).
// The window is split over fmViewFI.cpp (opening, edit modes, commands,
// keys) and fmViewFILayout.cpp (the controls and their binding).

#include "core/utUserPrompts.h"
#include "logic/fi/utFIPermissions.h"
#include "logic/fi/utFIPersonCommands.h"
#include "logic/fi/utFIRecordEdit.h"
#include "widgets/uiThemeSupport.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <functional>

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class TFIContext;
class TFIPersonGrid;
class TVhCountyLookupComboBox;
class TVhDateEdit;
class TVhFieldBinder;
class TVhLookupComboBox;
class TVhMSQuery;
class TVhSpellChecker;

// How the window is opened: a stored report, or a report just appended.
enum class TFIViewMode { View, Add };

class TfrmViewFI : public TKorThemeForm {
    Q_OBJECT

public:
    enum class TEditMode { None, Header, MNI, Location, Comments };

    // `user`: the signed-in user's name and key (personnel number) for the
    // log rows and the MNI library, and the FI access level.
    TfrmViewFI(TFIContext& ctx, const TFIViewUser& user, QWidget* parent = nullptr);
    ~TfrmViewFI() override;

    // Creates the window (hourglass meanwhile), runs DoFiView and frees it,
    // also on error.  View: opens the report's detail data sets unless tblFI
    // already holds `fiNo` (stored).  Add: tblFI must hold the new report
    // `fiNo`, appended (pending) or already posted, with its comment row;
    // raises Exception otherwise.  Whatever is pending is posted when the
    // window closes; the caller re-reads its list afterwards.
    static void Execute(TFIContext& ctx, const QString& fiNo, TFIViewMode mode, const TFIViewUser& user,
                        QWidget* parent = nullptr);

    // xsFiNo := FINO of tblFI; shows the window modally.
    int DoFiView();
    QString FiNo() const { return FRecord.FiNo(); }
    const TFIViewUser& User() const { return FUser; }
    bool IsMobile() const;

    // The person window, shown for Add Person and Edit Person with the
    // person row in insert or edit; mrOk posts the row, anything else
    // cancels it.  Default: TfrmFIPerson.
    using TPersonDialog = std::function<TModalResult(TFIContext& ctx, QWidget* owner)>;
    static void SetPersonDialog(TPersonDialog dialog);
    static TPersonDialog PersonDialog();

    // --- state ---------------------------------------------------------------
    TEditMode EditMode() const { return FEditMode; }
    // The edit commands are enabled (full access, not a transmitted mobile report).
    bool CanEdit() const { return FCanEdit; }
    // The colours of the section panels: the one of the edit mode, the others.
    static QColor ActiveSectionColor();
    QColor InactiveSectionColor() const;
    // The banner's text colour of a report type.
    static QColor ReportTypeColor(int reportType);

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // --- commands (buttons, menu items and keys call these) ------------------
    // Each refuses to act while its button or menu item is disabled.
    void FormShow();
    void SetEditMode(TEditMode mode);
    void ShowReportType();
    void ApplyReportType(int index);
    void EditHeader();
    void EditLocation();
    void EditComments();
    void SaveCommentsSoFar();
    void SpellCheckComments();
    void AddPerson();
    void EditPerson();
    void ViewPerson();
    void DeletePerson();
    void LinkToMNI();
    void Print();
    void PrintCustomReport(const QString& title);
    void UpdateLinkToMNI();
    // Enter in Street (office mode): address validation of the entries.
    void ValidateStreet();

    // --- layout and binding (fmViewFILayout.cpp) -----------------------------
    void CreateMenus();
    void CreateHeader();
    void CreatePersons();
    void CreateLocation();
    void CreateOfficer();
    void CreateComments();
    void CreateButtons();
    void CreateStatusBar();
    void BindFields();
    void ApplyFixedReadOnly();
    void UpdateStatusBar();

    void SetEditCommandsEnabled(bool enabled);
    void ShowComments();
    void CommentsEdited();
    void FocusChanged(QWidget* old, QWidget* now);
    // Esc: the rules of the memo, then no edit mode and the focus on Exit,
    // or the window closes when the focus is on Exit.
    void EscapePressed();
    // A location entry lost the focus.
    void LocationEntryLeft(QWidget* entry);
    void OfficerChosen(TVhLookupComboBox* combo, int index);
    // After the person list was re-read: the grid has the focus.
    void PersonsReread();
    // Runs a command; an error is shown with its own message.
    void Guarded(const std::function<void()>& command);

    TFIContext& FContext;
    TFIViewUser FUser;
    TFIRecordEditor FRecord;
    TFIPersonCommands FPersons;
    TEditMode FEditMode = TEditMode::None;
    bool FCanEdit = false;
    bool FShown = false;
    bool FClosing = false;
    int FShowingComments = 0;
    int FWritingComments = 0;
    TVhFieldBinder* FBinder = nullptr;
    // The location entries whose leaving stores a form, with their fields.
    QHash<QWidget*, QString> FLocationFieldsLeft;

    // --- controls ------------------------------------------------------------
    QMenuBar* mnuMain = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuEdit = nullptr;
    QMenu* mnuHelp = nullptr;
    QMenu* mnuCustomReports = nullptr;
    QAction* miSaveClose = nullptr;
    QAction* miPrint = nullptr;
    QAction* miEditHeader = nullptr;
    QAction* miLinkToMNI = nullptr;
    QAction* miAddPerson = nullptr;
    QAction* miEditPerson = nullptr;
    QAction* miDeletePerson = nullptr;
    QAction* miEditLocation = nullptr;
    QAction* miEditComments = nullptr;
    QAction* miSpellCheck = nullptr;
    QAction* miSaveComments = nullptr;
    QAction* miHelp = nullptr;
    QAction* miAbout = nullptr;

    QFrame* pnlHeader = nullptr;
    QLineEdit* DBEdFINO = nullptr;
    QLineEdit* DBEdCADNO = nullptr;
    TVhDateEdit* DBEdDATE = nullptr;
    QLineEdit* DBEdTIME = nullptr;
    QComboBox* cboREASON = nullptr;
    QFrame* pnlBanner = nullptr;
    QLabel* lblReportType = nullptr;
    QComboBox* cboReportType = nullptr;

    QFrame* pnlPersons = nullptr;
    TFIPersonGrid* grdPersons = nullptr;

    QFrame* pnlLocation = nullptr;
    QGroupBox* gbLocation = nullptr;
    QLineEdit* DBEdHOUSENU = nullptr;
    QLineEdit* DBEdQUAD = nullptr;
    QLineEdit* DBEdSTREET = nullptr;
    QLineEdit* DBEdHOUSESU = nullptr;
    QLineEdit* DBEdCITY = nullptr;
    TVhCountyLookupComboBox* lkpCOUNTY = nullptr;
    QLineEdit* DBEdSTATE = nullptr;
    QLineEdit* DBEdZIP = nullptr;
    QLabel* lblZONE = nullptr;
    QLabel* lblDISTGRID = nullptr;
    QLabel* lblGEOSUB2 = nullptr;
    QLabel* lblGEOSUB3 = nullptr;
    QLineEdit* DBEdZONE = nullptr;
    QLineEdit* DBEdDISTGRID = nullptr;
    QLineEdit* DBEdGEOSUB2 = nullptr;
    QLineEdit* DBEdGEOSUB3 = nullptr;
    QGroupBox* gbOfficer = nullptr;
    TVhLookupComboBox* lkpOFFNO = nullptr;   // office mode
    TVhLookupComboBox* lkpOFFNAME = nullptr; // office mode
    QLineEdit* DBEdOFFNO = nullptr;          // mobile mode
    QLineEdit* DBEdOFFNAME = nullptr;        // mobile mode
    QLineEdit* DBEdOFFUNIT = nullptr;
    QLineEdit* DBEdOFFPERNO = nullptr;

    QFrame* pnlComments = nullptr;
    QPlainTextEdit* memComments = nullptr;

    QPushButton* btnEditHeader = nullptr;
    QPushButton* btnEditPerson = nullptr;
    QPushButton* btnAddPerson = nullptr;
    QPushButton* btnDeletePerson = nullptr;
    QPushButton* btnEditLocation = nullptr;
    QPushButton* btnEditComments = nullptr;
    QPushButton* btnExit = nullptr;

    QStatusBar* sbStatus = nullptr;
    QLabel* StatusPanels[5] = {};

    // The window's own view of the employees (the officer pick lists).
    TVhMSQuery* qryOfficers = nullptr;
    TVhSpellChecker* Speller = nullptr;
};
