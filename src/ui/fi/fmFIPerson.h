#pragma once
// The FI person window: one person of an FI report, reviewed in a modal
// dialog.
//
// The window shows the current row of dtmFI->tblFiPer.  The person's
// demographics come from the master name index and are display-only; the one
// value set here is the person's status on the report (STATUS, a choice of
// group 53).  "Edit/View MNI" opens the person's MNI record through the MNI
// link.  The caller puts the row into insert or edit before showing the
// window and saves or cancels it afterwards by the result; the window itself
// never posts:
//
//   tblFiPer->Edit();
//   if (TfrmFIPerson::Execute(ctx, false, this) == mrOk) dtmFI->SaveReport(frPerson);
//   else tblFiPer->Cancel();
//
// Read-only: the status cannot be changed either (for a user who may only
// view the report); the window then puts nothing into edit, and Edit/View
// MNI still works.
//
// Creation opens the code tables CFGSTATE, CFGHAIR, CFGEYES, CFGRACE,
// CFGGEND and CfgChoices of dtmMastCfg (those not open yet).  "Edit/View
// MNI" is enabled unless the person's KELDID contains NOLINK in that letter
// case (FIPersonWindowNotLinked); the rules are in utFIPersonCommands.  The Status and
// Ethnicity drop-downs narrow CfgChoices to their groups while the focus is
// in them; CfgChoices has its previous filter back when the window closes.

#include "core/utUserPrompts.h"
#include "widgets/uiThemeSupport.h"

#include <QString>

class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TFIContext;
class TVhChoiceLookupComboBox;
class TVhFieldBinder;
class TVhLookupComboBox;

class TfrmFIPerson : public TKorThemeForm {
    Q_OBJECT

public:
    TfrmFIPerson(TFIContext& ctx, bool readOnly = false, QWidget* parent = nullptr);
    ~TfrmFIPerson() override;

    // Shows the window modally, centred on `parent`; mrOk for OK, mrCancel
    // for Cancel, Esc and the close box.
    static TModalResult Execute(TFIContext& ctx, bool readOnly = false, QWidget* parent = nullptr);

    bool ReadOnly() const { return FReadOnly; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void BindFields();
    // Edit/View MNI: the MNI link shows the person's record; its answer is
    // not used.  An error of the link is shown with its message.
    void EditViewMNI();
    // The signed-in user name passed to the MNI library (dtmAccess).
    QString SignedInUserName() const;

    TFIContext& FContext;
    bool FReadOnly = false;
    TVhFieldBinder* FBinder = nullptr;

    // Controls, each named like its member (the tests find them by name).
    QTabWidget* pgcPerson = nullptr;
    QGroupBox* pnlDemographics = nullptr;
    QGroupBox* pnlStatus = nullptr;
    QLineEdit* DBEdLNAME = nullptr;
    QLineEdit* DBEdFNAME = nullptr;
    QLineEdit* DBEdMNAME = nullptr;
    QLineEdit* DBEdTITLE = nullptr;
    QDateEdit* DBEdDOB = nullptr;
    QLineEdit* DBEdAPPROX_AGE = nullptr;
    QLineEdit* DBEdSSN = nullptr;
    TVhLookupComboBox* lkpSEX = nullptr;
    TVhLookupComboBox* lkpRACE = nullptr;
    TVhChoiceLookupComboBox* lkpEthnicity = nullptr;
    QLineEdit* DBEdHEIGHT = nullptr;
    QLineEdit* DBEdWEIGHT = nullptr;
    TVhLookupComboBox* lkpHAIR = nullptr;
    TVhLookupComboBox* lkpEYES = nullptr;
    QLineEdit* DBEdIDNO = nullptr;
    QLineEdit* DBEdIDTYPE = nullptr;
    TVhLookupComboBox* lkpIDSTATE = nullptr;
    QLineEdit* DBEdBIRTHPLACE = nullptr;
    QLineEdit* DBEdNATION = nullptr;
    TVhChoiceLookupComboBox* lkpSTATUS = nullptr;
    QPushButton* btnEditMNI = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};
