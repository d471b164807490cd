/*
 * Builds and runs the modal FI person window over the current row of dtmFI->tblFiPer. The
 * constructor checks dtmMastCfg, opens its code tables, creates the controls and then binds each
 * control to a field of tblFiPer through a TVhFieldBinder, so CreateControls must run before
 * BindFields. The demographics box is disabled so its controls only display, while the status box
 * follows the read-only flag. Each non-spontaneous show re-evaluates the Edit/View MNI button and
 * places the focus, and both done and the destructor call ChoiceLookupExit.
 */
#include "ui/fi/fmFIPerson.h"

#include "core/utDateFormat.h"
#include "core/utErrors.h"
#include "db/VhDataSet.h"
#include "db/VhMSAccess.h"
#include "logic/access/dmAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/utFIPersonCommands.h"
#include "logic/mni/utChoices.h"
#include "ui/mni/uiChoiceLookup.h"
#include "widgets/uiEditHelpers.h"
#include "widgets/uiFieldBinder.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmFIPerson::TfrmFIPerson(TFIContext& ctx, bool readOnly, QWidget* parent)
    : TKorThemeForm(parent), FContext(ctx), FReadOnly(readOnly) {
    setObjectName(QStringLiteral("frmFIPerson"));
    setWindowTitle(QStringLiteral("Person"));
    // A fixed dialog border: no resizing, no minimise or maximise.
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint) |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Checked before anything is built, because CreateControls dereferences dtmMastCfg for every
    // code table; a missing module stops construction with an exception.
    if (!FContext.dtmMastCfg)
        throw Exception(QStringLiteral("The master configuration module does not exist."));
    // The tables are opened before CreateControls hands them to the lookup combos as list sources.
    OpenFIPersonCodeTables(*FContext.dtmMastCfg);
    CreateControls();
    BindFields();
    // Only the status box follows the read-only flag; the demographics box is already disabled in
    // CreateControls.
    pnlStatus->setEnabled(!FReadOnly);
    // Display-only entries keep their grey ground but their text reads as
    // clearly as that of an editable one.
    for (QWidget* panel : {static_cast<QWidget*>(pnlDemographics), static_cast<QWidget*>(pnlStatus)}) {
        QPalette p = panel->palette();
        // Copies each Active colour onto the Disabled group for the three text roles only, so
        // disabled text is drawn in the active colour while other roles, such as the ground, keep
        // their disabled look.
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
        panel->setPalette(p);
    }
    // CreateControls installed the layout on this window, so layout() is non-null here; with
    // SetFixedSize the window takes its size from the layout and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TfrmFIPerson::~TfrmFIPerson() {
    // Whatever happens to the window, the choice table keeps the filter it had.
    ChoiceLookupExit();
}

TModalResult TfrmFIPerson::Execute(TFIContext& ctx, bool readOnly, QWidget* parent) {
    TfrmFIPerson frm(ctx, readOnly, parent);
    // Any result other than Accepted, including Esc and the close box, maps to mrCancel.
    return frm.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

QString TfrmFIPerson::SignedInUserName() const {
    // Gives an empty name when the context has no access module.
    return FContext.dtmAccess ? FContext.dtmAccess->UserName() : QString();
}

namespace {

// Each control gets an object name equal to its member name so the controls can be found by name.
QLineEdit* UpperCaseEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    SetUpperCaseInput(e);
    return e;
}

QLineEdit* TextEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// The drop-down list comes from `table`, keyed by the field `key`, with the given columns listed.
TVhLookupComboBox* CodeLookup(QWidget* parent, const char* name, TVhCustomDataSet* table, const char* key,
                              QList<TVhLookupColumn> columns) {
    auto* c = new TVhLookupComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->SetListSource(table, QString::fromLatin1(key), columns);
    return c;
}

} // namespace

void TfrmFIPerson::CreateControls() {
    TdtmMastCfg& cfg = *FContext.dtmMastCfg;
    auto* main = new QVBoxLayout(this);

    pgcPerson = new QTabWidget(this);
    pgcPerson->setObjectName(QStringLiteral("pgcPerson"));
    auto* page = new QWidget(pgcPerson);
    page->setObjectName(QStringLiteral("tsDemographics"));
    pgcPerson->addTab(page, QStringLiteral("Demographics"));
    main->addWidget(pgcPerson);
    auto* pageLayout = new QVBoxLayout(page);

    // Demographics: display-only (the panel is disabled).
    pnlDemographics = new QGroupBox(page);
    pnlDemographics->setObjectName(QStringLiteral("pnlDemographics"));
    // Disabling the box disables every child, which is what makes the demographics display-only;
    // the constructor later restores their text colours.
    pnlDemographics->setEnabled(false);
    auto* grid = new QGridLayout(pnlDemographics);
    QWidget* p = pnlDemographics;

    DBEdLNAME = UpperCaseEdit(p, "DBEdLNAME");
    DBEdFNAME = UpperCaseEdit(p, "DBEdFNAME");
    DBEdMNAME = UpperCaseEdit(p, "DBEdMNAME");
    DBEdTITLE = UpperCaseEdit(p, "DBEdTITLE");
    DBEdDOB = new QDateEdit(p);
    DBEdDOB->setObjectName(QStringLiteral("DBEdDOB"));
    DBEdDOB->setDisplayFormat(ShortDateFormat());
    DBEdDOB->setCalendarPopup(true);
    DBEdAPPROX_AGE = UpperCaseEdit(p, "DBEdAPPROX_AGE");
    DBEdSSN = TextEdit(p, "DBEdSSN");
    // Nine digits in groups of three, two and four, with fixed " - " separators; unfilled
    // positions show as underscores.
    DBEdSSN->setInputMask(QStringLiteral("999 - 99 - 9999;_"));
    lkpSEX = CodeLookup(p, "lkpSEX", cfg.tblCFGGEND, "GENDER",
                        {{QStringLiteral("GENDER"), 2, {}}, {QStringLiteral("DESCRIPT"), 30, {}}});
    lkpRACE = CodeLookup(p, "lkpRACE", cfg.tblCFGRACE, "RACE",
                         {{QStringLiteral("RACE"), 2, {}}, {QStringLiteral("DESCRIPT"), 30, {}}});
    // Draws its entries from CfgChoices for the ethnicity group only, with three rows in the
    // drop-down.
    lkpEthnicity = new TVhChoiceLookupComboBox(ChoiceGroupEthnicity, p);
    lkpEthnicity->setObjectName(QStringLiteral("lkpEthnicity"));
    lkpEthnicity->SetChoiceSource(cfg.tblCfgChoices);
    lkpEthnicity->SetDropDownRows(3);
    lkpEthnicity->SetClearOnDelete(true);
    DBEdHEIGHT = TextEdit(p, "DBEdHEIGHT");
    DBEdWEIGHT = TextEdit(p, "DBEdWEIGHT");
    lkpHAIR = CodeLookup(p, "lkpHAIR", cfg.tblCFGHAIR, "CODE",
                         {{QStringLiteral("CODE"), 4, {}}, {QStringLiteral("DESCRIPT"), 35, {}}});
    lkpEYES = CodeLookup(p, "lkpEYES", cfg.tblCFGEYES, "CODE",
                         {{QStringLiteral("CODE"), 4, {}}, {QStringLiteral("DESCRIPT"), 35, {}}});
    DBEdIDNO = UpperCaseEdit(p, "DBEdIDNO");
    DBEdIDTYPE = UpperCaseEdit(p, "DBEdIDTYPE");
    // The state table's field names are written in mixed case, unlike the upper-case names used
    // for the other code tables.
    lkpIDSTATE = CodeLookup(p, "lkpIDSTATE", cfg.tblCFGSTATE, "Code",
                            {{QStringLiteral("Code"), 2, {}}, {QStringLiteral("Descript"), 30, {}}});
    DBEdBIRTHPLACE = UpperCaseEdit(p, "DBEdBIRTHPLACE");
    DBEdNATION = UpperCaseEdit(p, "DBEdNATION");

    // Two columns of caption + control.
    const QList<QPair<QString, QWidget*>> left{
        {QStringLiteral("Last Name"), DBEdLNAME},   {QStringLiteral("First Name"), DBEdFNAME},
        {QStringLiteral("Middle Name"), DBEdMNAME}, {QStringLiteral("Title"), DBEdTITLE},
        {QStringLiteral("DOB"), DBEdDOB},           {QStringLiteral("Age"), DBEdAPPROX_AGE},
        {QStringLiteral("SSN"), DBEdSSN},           {QStringLiteral("Sex"), lkpSEX},
        {QStringLiteral("Race"), lkpRACE},          {QStringLiteral("Ethnicity"), lkpEthnicity},
    };
    const QList<QPair<QString, QWidget*>> right{
        {QStringLiteral("Height"), DBEdHEIGHT},   {QStringLiteral("Weight"), DBEdWEIGHT},
        {QStringLiteral("Hair"), lkpHAIR},        {QStringLiteral("Eyes"), lkpEYES},
        {QStringLiteral("ID Number"), DBEdIDNO},  {QStringLiteral("ID Type"), DBEdIDTYPE},
        {QStringLiteral("ID State"), lkpIDSTATE}, {QStringLiteral("Birthplace"), DBEdBIRTHPLACE},
        {QStringLiteral("Nation"), DBEdNATION},
    };
    // Each item takes one grid row: the caption in `column`, the control in `column + 1`, and the
    // caption is made the control's buddy. The left list fills rows 0 to 9 of columns 0 and 1, and
    // the right list fills rows 0 to 8 of columns 2 and 3.
    auto place = [&](const QList<QPair<QString, QWidget*>>& items, int column) {
        for (int row = 0; row < items.size(); ++row) {
            auto* label = new QLabel(items[row].first, p);
            label->setBuddy(items[row].second);
            grid->addWidget(label, row, column);
            grid->addWidget(items[row].second, row, column + 1);
        }
    };
    place(left, 0);
    place(right, 2);
    // Only the two control columns get a minimum width of 180; the caption columns size to their
    // text.
    grid->setColumnMinimumWidth(1, 180);
    grid->setColumnMinimumWidth(3, 180);
    pageLayout->addWidget(pnlDemographics);

    // Status: the one value set here.
    pnlStatus = new QGroupBox(page);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    auto* statusLayout = new QHBoxLayout(pnlStatus);
    auto* lblStatus = new QLabel(QStringLiteral("Status"), pnlStatus);
    // The status drop-down is also drawn from CfgChoices, limited to the person-status group.
    lkpSTATUS = new TVhChoiceLookupComboBox(ChoiceGroupPersonStatus, pnlStatus);
    lkpSTATUS->setObjectName(QStringLiteral("lkpSTATUS"));
    lkpSTATUS->SetChoiceSource(cfg.tblCfgChoices);
    lblStatus->setBuddy(lkpSTATUS);
    statusLayout->addWidget(lblStatus);
    statusLayout->addWidget(lkpSTATUS, 1);
    pageLayout->addWidget(pnlStatus);

    // Buttons, bottom right.
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnEditMNI = new QPushButton(QStringLiteral("Edit/View MNI"), this);
    btnEditMNI->setObjectName(QStringLiteral("btnEditMNI"));
    // With auto-default off on Edit/View MNI and Cancel, Enter presses OK even while one of them
    // has the focus.
    btnEditMNI->setAutoDefault(false);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnEditMNI);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    main->addLayout(buttons);

    connect(btnEditMNI, &QPushButton::clicked, this, &TfrmFIPerson::EditViewMNI);
    // OK and Cancel only close the dialog; the caller saves or cancels the row according to the
    // result.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Tab order: Status first among the editable controls, then the buttons.
    setTabOrder(lkpSTATUS, btnEditMNI);
    setTabOrder(btnEditMNI, btnOK);
    setTabOrder(btnOK, btnCancel);
}

void TfrmFIPerson::BindFields() {
    // BindFields runs from the constructor, so a missing FI module also stops construction with an
    // exception.
    TVhCustomDataSet* per = FContext.dtmFI ? FContext.dtmFI->tblFiPer : nullptr;
    if (!per)
        throw Exception(QStringLiteral("The FI data module does not exist."));
    // The binder is parented to the window and is destroyed with it.
    FBinder = new TVhFieldBinder(per, this);
    FBinder->Bind(DBEdLNAME, QStringLiteral("LNAME"));
    FBinder->Bind(DBEdFNAME, QStringLiteral("FNAME"));
    FBinder->Bind(DBEdMNAME, QStringLiteral("MNAME"));
    FBinder->Bind(DBEdTITLE, QStringLiteral("TITLE"));
    FBinder->Bind(DBEdDOB, QStringLiteral("DOB"));
    FBinder->Bind(DBEdAPPROX_AGE, QStringLiteral("APPROX_AGE"));
    FBinder->Bind(DBEdSSN, QStringLiteral("SSN"));
    FBinder->Bind(lkpSEX, QStringLiteral("SEX"));
    FBinder->Bind(lkpRACE, QStringLiteral("RACE"));
    FBinder->Bind(lkpEthnicity, QStringLiteral("Ethnicity"));
    FBinder->Bind(DBEdHEIGHT, QStringLiteral("HEIGHT"));
    FBinder->Bind(DBEdWEIGHT, QStringLiteral("WEIGHT"));
    FBinder->Bind(lkpHAIR, QStringLiteral("HAIR"));
    FBinder->Bind(lkpEYES, QStringLiteral("EYES"));
    FBinder->Bind(DBEdIDNO, QStringLiteral("IDNO"));
    FBinder->Bind(DBEdIDTYPE, QStringLiteral("IDTYPE"));
    FBinder->Bind(lkpIDSTATE, QStringLiteral("IDSTATE"));
    FBinder->Bind(DBEdBIRTHPLACE, QStringLiteral("BIRTHPLACE"));
    FBinder->Bind(DBEdNATION, QStringLiteral("NATION"));
    FBinder->Bind(lkpSTATUS, QStringLiteral("STATUS"));
}

void TfrmFIPerson::showEvent(QShowEvent* event) {
    TKorThemeForm::showEvent(event);
    // Spontaneous shows come from the window system rather than from show() or exec(). Skipping
    // them means that restoring the window neither re-checks the button nor moves the user's
    // focus.
    if (event->spontaneous())
        return;
    // tblFiPer is used without a check because BindFields already proved it exists during
    // construction.
    btnEditMNI->setEnabled(FIPersonWindowMNIAvailable(*FContext.dtmFI->tblFiPer));
    // In read-only mode the status box is disabled, which disables lkpSTATUS, so the focus goes to
    // Cancel instead.
    if (lkpSTATUS->isEnabled())
        lkpSTATUS->setFocus(Qt::OtherFocusReason);
    else
        btnCancel->setFocus(Qt::OtherFocusReason);
}

void TfrmFIPerson::EditViewMNI() {
    // The signed-in user name comes from dtmAccess, or is empty when there is none.
    FIShowPersonMNIRecord(*FContext.dtmFI->tblFiPer, SignedInUserName());
}

void TfrmFIPerson::done(int result) {
    // done runs for every close through accept or reject, so the choice filter is restored as soon
    // as the dialog closes; the destructor calls ChoiceLookupExit once more.
    ChoiceLookupExit();
    TKorThemeForm::done(result);
}
