#include "ui/fi/fmViewFI.h"

#include "core/utClock.h"
#include "core/utDateFormat.h"
#include "core/utErrors.h"
#include "core/utTextRoutines.h"
#include "db/VhDataSet.h"
#include "db/VhDataSetModel.h"
#include "db/VhMSAccess.h"
#include "db/utDataSetRoutines.h"
#include "db/utTransLog.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/utFIRecord.h"
#include "logic/geo/utGeoValidation.h"
#include "logic/help/VhHtmlHelp.h"
#include "logic/mni/dmCounties.h"
#include "logic/mni/dmMNI.h"
#include "logic/mni/utChoices.h"
#include "logic/mni/utMNILink.h"
#include "logic/mni/utMNITypes.h"
#include "logic/reports/utRecordReports.h"
#include "ui/access/fmAbout.h"
#include "ui/fi/fmFIPerson.h"
#include "ui/fi/uiSpelling.h"
#include "ui/mni/uiChoiceLookup.h"
#include "ui/mni/uiCountyLookup.h"
#include "widgets/uiDateEdit.h"
#include "widgets/uiEditHelpers.h"
#include "widgets/uiFieldBinder.h"
#include "widgets/uiLookupComboBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>
#include <QValidator>

namespace {

const QString kNoPersonToEdit = QStringLiteral("There is no person to edit.");
const QString kNoPersonToDelete = QStringLiteral("There is no person to Delete.");
const QString kRecordNotAvailable = QStringLiteral("The record is not longer available");
const QString kNotLinked = QStringLiteral("Person is not linked to the MNI.");
const QString kAlreadyLinked = QStringLiteral("Person is already linked to a MNI record.");
const QString kDiscardAfterFailedPost =
    QStringLiteral("Your changes to this report could not be saved.\n\nClose the report and discard them?");
const QString kReportTypeError = QStringLiteral("Report type error, please select report type.");
const QString kInvalidSelection = QStringLiteral("Error, Invalid Selection.");
const QString kReportLibrary = QStringLiteral("VEZized.dll");
const QString kOfficerFilter = QStringLiteral("HIDE <> 1 AND CALLNO IS NOT NULL AND TRIM(CALLNO) <> ''");

bool Editing(const TVhCustomDataSet& ds) {
    return ds.State() == TVhDataSetState::Edit || ds.State() == TVhDataSetState::Insert;
}

// The data set holds a record the window can show or change.
bool HasRecord(const TVhCustomDataSet& ds) {
    return ds.Active() && (!ds.IsEmpty() || ds.State() == TVhDataSetState::Insert);
}

QLabel* NewLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

QLineEdit* NewEdit(const char* name, QWidget* parent, bool upper = true) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (upper)
        SetUpperCaseInput(e);
    return e;
}

// A width of `chars` average characters of a widget's font.
int CharsWidth(const QWidget* w, int chars) {
    return w->fontMetrics().averageCharWidth() * chars + 10;
}

// The columns of the person grid: field, title, width in characters.
struct TPersonColumn {
    const char* FieldName;
    const char* Title;
    int Width;
};

const QList<TPersonColumn>& PersonColumns() {
    static const QList<TPersonColumn> columns = {
        {"StatusDesc", "Status", 25}, {"KELDID", "MNI No", 18},     {"LNAME", "Last Name", 25},
        {"FNAME", "First Name", 20},  {"MNAME", "Middle Name", 10}, {"TITLE", "Title", 9},
        {"DOB", "DOB", 13},           {"RACE", "Race", 5},          {"SEX", "Sex", 5},
    };
    return columns;
}

} // namespace

// ---------------------------------------------------------------------------
// The person grid: chosen fields of the persons' data-set model, with titles
// of their own.  Only the Status column can be edited, and only while the
// window allows it; the choice goes to the window.

class TFIPersonGridModel final : public TVhDataSetColumnsModel {
public:
    TFIPersonGridModel(TVhDataSetModel* source, QObject* parent)
        : TVhDataSetColumnsModel(source, Columns(), parent) {}

    std::function<bool()> StatusEditable;
    std::function<void(int row, const QVariant& status)> StatusChosen;

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == 0 && StatusEditable && StatusEditable())
            f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override {
        if (!index.isValid() || index.column() != 0 || role != Qt::EditRole ||
            !(flags(index) & Qt::ItemIsEditable))
            return false;
        if (StatusChosen)
            StatusChosen(index.row(), value);
        return true;
    }

private:
    static QList<TColumn> Columns() {
        QList<TColumn> columns;
        for (const TPersonColumn& c : PersonColumns())
            columns.append({QLatin1String(c.FieldName), QLatin1String(c.Title)});
        return columns;
    }
};

namespace {

// The editor of the Status column: the person-status choice drop-down.
class TStatusDelegate final : public QStyledItemDelegate {
public:
    TStatusDelegate(TVhCustomDataSet* persons, TVhCustomDataSet* choices, QObject* parent)
        : QStyledItemDelegate(parent), FPersons(persons), FChoices(choices) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* combo = new TVhChoiceLookupComboBox(ChoiceGroupPersonStatus, parent);
        combo->setObjectName(QStringLiteral("lkpGridSTATUS"));
        combo->SetChoiceSource(FChoices);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* combo = static_cast<TVhChoiceLookupComboBox*>(editor);
        QVariant status;
        if (FPersons && FPersons->Active() && index.row() < FPersons->RecordCount()) {
            const TVhField* f = FPersons->FindField(QStringLiteral("STATUS"));
            if (f)
                status = FPersons->ValueAt(index.row(), f->Index());
        }
        combo->SetKeyValue(status);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<TVhChoiceLookupComboBox*>(editor)->KeyValue(), Qt::EditRole);
    }

private:
    QPointer<TVhCustomDataSet> FPersons;
    QPointer<TVhCustomDataSet> FChoices;
};

// The person grid, telling whether a cell editor is open and closing it
// with its value handed over.
class TFIPersonGrid final : public QTableView {
public:
    using QTableView::QTableView;
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
    void CloseEditor() {
        QWidget* editor = indexWidget(currentIndex());
        if (!Editing() || !editor)
            return;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
};

TFIPersonGrid* PersonGrid(QTableView* view) {
    return static_cast<TFIPersonGrid*>(view);
}

TfrmViewFI::TPersonDialog& PersonDialogSlot() {
    static TfrmViewFI::TPersonDialog dialog;
    return dialog;
}

} // namespace

// ---------------------------------------------------------------------------
// Creation

TfrmViewFI::TfrmViewFI(TFIContext& ctx, const TFIViewUser& user, QWidget* parent)
    : TKorThemeForm(parent ? parent : KorMainWindow()), FContext(ctx), FUser(user) {
    if (!ctx.dtmFI || !ctx.dtmMastCfg || !ctx.dtmCounties)
        throw Exception(QStringLiteral("The FI record window needs the FI, master configuration and county "
                                       "modules."));
    setObjectName(QStringLiteral("frmViewFI"));
    setWindowTitle(QStringLiteral("FI Record View"));
    setMinimumSize(800, 500);
    setSizeGripEnabled(true);

    TdtmMastCfg& cfg = *ctx.dtmMastCfg;

    // The window's own view of the employees: narrowing it for the officer
    // pick lists leaves the search frame's list alone.
    qryOfficers = new TVhMSQuery(this);
    qryOfficers->setObjectName(QStringLiteral("qryOfficers"));
    qryOfficers->SetConnection(cfg.dbEmpMast);
    qryOfficers->SetSQL(
        {QStringLiteral("SELECT UNIQUEKEY, NAME, CALLNO, UNIT, PERNO, HIDE, RANK, LNAME, FNAME, "
                        "MNAME, TITLE"),
         QStringLiteral("FROM EMPMAST")});
    qryOfficers->Loaded();
    qryOfficers->SetReadOnly(true);
    qryOfficers->SetRecordLocksMake(false);
    qryOfficers->AddCalculatedField(QStringLiteral("CALLNOTRIM"), TVhFieldType::String, 5)
        .SetDisplayLabel(QStringLiteral("CALL NO"));
    qryOfficers->OnCalcFields = [](TVhCustomDataSet& ds) {
        ds.FieldByName(QStringLiteral("CALLNOTRIM"))
            .SetAsString(ds.FieldByName(QStringLiteral("CALLNO")).AsString().trimmed());
    };
    SetQueryOrderBy(*qryOfficers, QStringLiteral("CALLNO"));

    // The person-status choices of the grid.
    if (!cfg.tblCfgChoices->Active())
        cfg.tblCfgChoices->Open();

    CreateMenus();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 0);
    layout->setSpacing(4);
    layout->setMenuBar(mnuMain);
    CreateHeader();
    CreatePersons();
    CreateLocation();
    CreateComments();
    CreateButtons();
    CreateStatusBar();
    layout->addWidget(pnlHeader);
    layout->addWidget(pnlPersons, 3);
    layout->addWidget(pnlLocation);
    layout->addWidget(pnlComments, 2);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    for (QPushButton* b :
         {btnEditHeader, btnEditPerson, btnAddPerson, btnDeletePerson, btnEditLocation, btnEditComments})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnExit);
    layout->addLayout(buttons);
    layout->addWidget(sbStatus);

    // Live spelling of the comments, with the user's learned words.
    Speller = new TVhSpellChecker(this);
    Speller->SetUserName(user.UserName);
    Speller->Attach(memComments);

    BindFields();
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &TfrmViewFI::FocusChanged);
    resize(960, 640);
}

TfrmViewFI::~TfrmViewFI() {
    // Hiding while the window is destroyed moves the focus: nothing of this
    // window may hear of it any more.
    disconnect(qApp, nullptr, this, nullptr);
    qApp->removeEventFilter(this);
    // A Status editor still open gives the choice table its filter back.
    if (grdPersons)
        PersonGrid(grdPersons)->CloseEditor();
}

bool TfrmViewFI::IsMobile() const {
    return FContext.dtmFI->IsMobile();
}

void TfrmViewFI::SetPersonDialog(TPersonDialog dialog) {
    PersonDialogSlot() = std::move(dialog);
}

TfrmViewFI::TPersonDialog TfrmViewFI::PersonDialog() {
    if (PersonDialogSlot())
        return PersonDialogSlot();
    return [](TFIContext& ctx, QWidget* owner) { return TfrmFIPerson::Execute(ctx, false, owner); };
}

void TfrmViewFI::CreateMenus() {
    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    auto item = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& key,
                       std::function<void()> handler) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, handler] { Guarded(handler); });
        return a;
    };

    mnuFile = mnuMain->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    // Alt+X is the Exit button's key; the item shows it.
    miSaveClose = item(mnuFile, "miSaveClose", QStringLiteral("Save/Close\tAlt+X"), {}, [this] { close(); });
    miPrint = item(mnuFile, "miPrint", QStringLiteral("Print"), QKeySequence(Qt::CTRL | Qt::Key_P),
                   [this] { Print(); });
    mnuCustomReports = mnuFile->addMenu(QStringLiteral("Custom Reports"));
    mnuCustomReports->setObjectName(QStringLiteral("mnuCustomReports"));
    mnuCustomReports->setEnabled(false);

    mnuEdit = mnuMain->addMenu(QStringLiteral("&Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    miEditHeader = item(mnuEdit, "miEditHeader", QStringLiteral("Edit &Header"), QKeySequence(Qt::Key_F1),
                        [this] { EditHeader(); });
    miLinkToMNI = item(mnuEdit, "miLinkToMNI", QStringLiteral("Link to MNI"), {}, [this] { LinkToMNI(); });
    miAddPerson = item(mnuEdit, "miAddPerson", QStringLiteral("Add Person"), {}, [this] { AddPerson(); });
    // F2 is handled with the window's keys (it views the MNI record in office mode).
    miEditPerson =
        item(mnuEdit, "miEditPerson", QStringLiteral("Edit Person\tF2"), {}, [this] { EditPerson(); });
    miDeletePerson =
        item(mnuEdit, "miDeletePerson", QStringLiteral("&Delete Person"), {}, [this] { DeletePerson(); });
    miEditLocation = item(mnuEdit, "miEditLocation", QStringLiteral("Edit &Location"),
                          QKeySequence(Qt::Key_F3), [this] { EditLocation(); });
    miEditComments = item(mnuEdit, "miEditComments", QStringLiteral("Edit &Comments"),
                          QKeySequence(Qt::Key_F4), [this] { EditComments(); });
    miSpellCheck = item(mnuEdit, "miSpellCheck", QStringLiteral("&Spell Check Comments"),
                        QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SpellCheckComments(); });
    miSaveComments = item(mnuEdit, "miSaveComments", QStringLiteral("Save Comments So Far"),
                          QKeySequence(Qt::CTRL | Qt::Key_F), [this] { SaveCommentsSoFar(); });
    miSpellCheck->setEnabled(false);
    miSaveComments->setEnabled(false);

    mnuHelp = mnuMain->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    miHelp = item(mnuHelp, "miHelp", QStringLiteral("&Help"), {}, [] { ApplicationHelpContents(); });
    miAbout = item(mnuHelp, "miAbout", QStringLiteral("About"), {}, [this] { ShowAboutBox(FContext); });
}

void TfrmViewFI::CreateHeader() {
    pnlHeader = new QFrame(this);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    pnlHeader->setFrameShape(QFrame::StyledPanel);
    pnlHeader->setAutoFillBackground(true);
    auto* g = new QGridLayout(pnlHeader);
    g->setContentsMargins(8, 4, 8, 6);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(2);

    DBEdFINO = NewEdit("DBEdFINO", pnlHeader);
    DBEdFINO->setFocusPolicy(Qt::NoFocus);
    DBEdCADNO = NewEdit("DBEdCADNO", pnlHeader);
    DBEdCADNO->setFocusPolicy(Qt::ClickFocus);
    DBEdDATE = new TVhDateEdit(pnlHeader);
    DBEdDATE->setObjectName(QStringLiteral("DBEdDATE"));
    DBEdDATE->SetTwoDigitYearStart(1950);
    DBEdTIME = NewEdit("DBEdTIME", pnlHeader, false);
    DBEdTIME->setInputMask(QStringLiteral("99:99; "));
    cboREASON = new QComboBox(pnlHeader);
    cboREASON->setObjectName(QStringLiteral("cboREASON"));
    for (const TFIReason& r : FIReasons())
        cboREASON->addItem(r.Text, r.Code);
    cboREASON->setCurrentIndex(-1);
    cboREASON->installEventFilter(this);

    DBEdFINO->setMinimumWidth(CharsWidth(DBEdFINO, 15));
    DBEdCADNO->setMinimumWidth(CharsWidth(DBEdCADNO, 15));
    DBEdDATE->setMinimumWidth(CharsWidth(DBEdDATE, 12));
    DBEdTIME->setFixedWidth(CharsWidth(DBEdTIME, 6));
    cboREASON->setMinimumWidth(CharsWidth(cboREASON, 28));

    g->addWidget(NewLabel(QStringLiteral("FI Number"), DBEdFINO, pnlHeader), 0, 0);
    g->addWidget(NewLabel(QStringLiteral("CAD Number"), DBEdCADNO, pnlHeader), 0, 1);
    g->addWidget(NewLabel(QStringLiteral("Date"), DBEdDATE, pnlHeader), 0, 2);
    g->addWidget(NewLabel(QStringLiteral("Time"), DBEdTIME, pnlHeader), 0, 3);
    g->addWidget(NewLabel(QStringLiteral("Reason"), cboREASON, pnlHeader), 0, 4);
    g->addWidget(DBEdFINO, 1, 0);
    g->addWidget(DBEdCADNO, 1, 1);
    g->addWidget(DBEdDATE, 1, 2);
    g->addWidget(DBEdTIME, 1, 3);
    g->addWidget(cboREASON, 1, 4);
    g->setColumnStretch(5, 1);

    // The report type: a black banner, in Header mode the type drop-down.
    pnlBanner = new QFrame(pnlHeader);
    pnlBanner->setObjectName(QStringLiteral("pnlBanner"));
    pnlBanner->setAutoFillBackground(true);
    QPalette bp = pnlBanner->palette();
    bp.setColor(QPalette::Window, Qt::black);
    pnlBanner->setPalette(bp);
    pnlBanner->setFrameShape(QFrame::Panel);
    pnlBanner->setFrameShadow(QFrame::Sunken);
    auto* bl = new QHBoxLayout(pnlBanner);
    bl->setContentsMargins(10, 2, 10, 2);
    lblReportType = new QLabel(FIReportTypeText(TFIReportType::FieldInterview), pnlBanner);
    lblReportType->setObjectName(QStringLiteral("lblReportType"));
    lblReportType->setAlignment(Qt::AlignCenter);
    QFont bf = lblReportType->font();
    bf.setBold(true);
    bf.setPixelSize(15);
    lblReportType->setFont(bf);
    QPalette lp = lblReportType->palette();
    lp.setColor(QPalette::WindowText, ReportTypeColor(int(TFIReportType::None)));
    lblReportType->setPalette(lp);
    bl->addWidget(lblReportType);
    pnlBanner->setMinimumWidth(QFontMetrics(bf).horizontalAdvance(FIReportTypeTexts().at(0)) + 40);

    cboReportType = new QComboBox(pnlHeader);
    cboReportType->setObjectName(QStringLiteral("cboReportType"));
    cboReportType->addItems(FIReportTypeTexts());
    cboReportType->setCurrentIndex(-1);
    cboReportType->setVisible(false);
    connect(cboReportType, &QComboBox::activated, this,
            [this](int index) { Guarded([this, index] { ApplyReportType(index); }); });
    g->addWidget(pnlBanner, 0, 6, 2, 1);
    g->addWidget(cboReportType, 0, 6, 2, 1, Qt::AlignVCenter);
}

void TfrmViewFI::CreatePersons() {
    TdtmFI& fi = *FContext.dtmFI;
    pnlPersons = new QFrame(this);
    pnlPersons->setObjectName(QStringLiteral("pnlPersons"));
    pnlPersons->setFrameShape(QFrame::StyledPanel);
    pnlPersons->setAutoFillBackground(true);
    auto* l = new QVBoxLayout(pnlPersons);
    l->setContentsMargins(4, 4, 4, 4);
    grdPersons = new TFIPersonGrid(pnlPersons);
    grdPersons->setObjectName(QStringLiteral("grdPersons"));
    FPersonSource = new TVhDataSetModel(fi.tblFiPer, this);
    FPersonModel = new TFIPersonGridModel(FPersonSource, this);
    FPersonModel->StatusEditable = [this] {
        return FEditMode == TEditMode::MNI && btnEditPerson && btnEditPerson->isEnabled();
    };
    FPersonModel->StatusChosen = [this](int row, const QVariant& status) {
        Guarded([this, row, status] {
            TVhCustomDataSet& persons = *FContext.dtmFI->tblFiPer;
            if (!FPersonModel->StatusEditable() || row < 0 || row >= persons.RecordCount())
                return;
            if (persons.RecNo() != row + 1)
                persons.SetRecNo(row + 1);
            TVhField& f = persons.FieldByName(QStringLiteral("STATUS"));
            const QVariant old = f.Value();
            if ((old.isNull() && status.isNull()) || (!old.isNull() && !status.isNull() && old == status))
                return;
            if (!EnsureEditing(persons))
                return;
            const QString key = CurrentPersonKey();
            if (status.isNull())
                f.Clear();
            else
                f.SetValue(status);
            persons.Post();
            RereadPersons(key);
            StampEdited();
        });
    };
    grdPersons->setModel(FPersonModel);
    grdPersons->setItemDelegateForColumn(
        0, new TStatusDelegate(fi.tblFiPer, FContext.dtmMastCfg->tblCfgChoices, grdPersons));
    grdPersons->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPersons->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPersons->setEditTriggers(QAbstractItemView::SelectedClicked);
    grdPersons->setAlternatingRowColors(true);
    grdPersons->verticalHeader()->hide();
    grdPersons->verticalHeader()->setDefaultSectionSize(grdPersons->fontMetrics().height() + 6);
    grdPersons->horizontalHeader()->setHighlightSections(false);
    grdPersons->horizontalHeader()->setStretchLastSection(true);
    // Each column as wide as its characters, and never narrower than its title.
    const QFontMetrics titles(grdPersons->horizontalHeader()->font());
    for (int c = 0; c < PersonColumns().size(); ++c)
        grdPersons->setColumnWidth(c,
                                   qMax(CharsWidth(grdPersons, PersonColumns().at(c).Width),
                                        titles.horizontalAdvance(QLatin1String(PersonColumns().at(c).Title)) +
                                            titles.averageCharWidth() * 2 + 12));
    grdPersons->setMinimumHeight(grdPersons->verticalHeader()->defaultSectionSize() * 3 +
                                 grdPersons->horizontalHeader()->sizeHint().height() + 6);
    l->addWidget(grdPersons);

    // The grid and the persons' current record follow each other.
    connect(grdPersons->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                TVhCustomDataSet& persons = *FContext.dtmFI->tblFiPer;
                // A row being inserted or edited stays current (moving would post it).
                if (!current.isValid() || !persons.Active() || Editing(persons) ||
                    persons.RecNo() == current.row() + 1)
                    return;
                Guarded([&persons, current] { persons.SetRecNo(current.row() + 1); });
            });
    auto follow = [this] {
        const int row = FPersonSource->CurrentRow();
        if (row >= 0 && grdPersons->currentIndex().row() != row)
            grdPersons->setCurrentIndex(
                FPersonModel->index(row, qMax(0, grdPersons->currentIndex().column())));
        UpdateLinkToMNI();
    };
    connect(FPersonSource, &TVhDataSetModel::CurrentRowChanged, this, follow);
    connect(FPersonModel, &QAbstractItemModel::modelReset, this, follow);
    connect(grdPersons, &QAbstractItemView::doubleClicked, this,
            [this] { Guarded([this] { EditPerson(); }); });
}

void TfrmViewFI::CreateLocation() {
    pnlLocation = new QFrame(this);
    pnlLocation->setObjectName(QStringLiteral("pnlLocation"));
    pnlLocation->setFrameShape(QFrame::StyledPanel);
    pnlLocation->setAutoFillBackground(true);
    auto* h = new QHBoxLayout(pnlLocation);
    h->setContentsMargins(4, 2, 4, 4);

    gbLocation = new QGroupBox(QStringLiteral("Location"), pnlLocation);
    gbLocation->setObjectName(QStringLiteral("gbLocation"));
    auto* g = new QGridLayout(gbLocation);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(1);
    DBEdHOUSENU = NewEdit("DBEdHOUSENU", gbLocation);
    DBEdQUAD = NewEdit("DBEdQUAD", gbLocation);
    DBEdSTREET = NewEdit("DBEdSTREET", gbLocation);
    DBEdHOUSESU = NewEdit("DBEdHOUSESU", gbLocation);
    DBEdCITY = NewEdit("DBEdCITY", gbLocation);
    lkpCOUNTY = new TVhCountyLookupComboBox(FContext.dtmCounties, gbLocation);
    DBEdSTATE = NewEdit("DBEdSTATE", gbLocation);
    DBEdZIP = NewEdit("DBEdZIP", gbLocation);
    DBEdZONE = NewEdit("DBEdZONE", gbLocation);
    DBEdDISTGRID = NewEdit("DBEdDISTGRID", gbLocation);
    DBEdGEOSUB2 = NewEdit("DBEdGEOSUB2", gbLocation);
    DBEdGEOSUB3 = NewEdit("DBEdGEOSUB3", gbLocation);
    lkpCOUNTY->SetStateSource([this] { return DBEdSTATE->text(); });
    lblZONE = new QLabel(gbLocation);
    lblDISTGRID = new QLabel(gbLocation);
    lblGEOSUB2 = new QLabel(gbLocation);
    lblGEOSUB3 = new QLabel(gbLocation);
    lblZONE->setBuddy(DBEdZONE);
    lblDISTGRID->setBuddy(DBEdDISTGRID);
    lblGEOSUB2->setBuddy(DBEdGEOSUB2);
    lblGEOSUB3->setBuddy(DBEdGEOSUB3);

    DBEdHOUSENU->setMaximumWidth(CharsWidth(DBEdHOUSENU, 8));
    DBEdQUAD->setMaximumWidth(CharsWidth(DBEdQUAD, 4));
    DBEdSTREET->setMinimumWidth(CharsWidth(DBEdSTREET, 22));
    DBEdSTATE->setMaximumWidth(CharsWidth(DBEdSTATE, 4));
    DBEdZIP->setMaximumWidth(CharsWidth(DBEdZIP, 7));
    lkpCOUNTY->setMinimumWidth(CharsWidth(lkpCOUNTY, 16));

    g->addWidget(NewLabel(QStringLiteral("Street No."), DBEdHOUSENU, gbLocation), 0, 0);
    g->addWidget(NewLabel(QStringLiteral("Dir."), DBEdQUAD, gbLocation), 0, 1);
    g->addWidget(NewLabel(QStringLiteral("Street"), DBEdSTREET, gbLocation), 0, 2, 1, 2);
    g->addWidget(NewLabel(QStringLiteral("Apt./Lot"), DBEdHOUSESU, gbLocation), 0, 4);
    g->addWidget(DBEdHOUSENU, 1, 0);
    g->addWidget(DBEdQUAD, 1, 1);
    g->addWidget(DBEdSTREET, 1, 2, 1, 2);
    g->addWidget(DBEdHOUSESU, 1, 4);
    g->addWidget(NewLabel(QStringLiteral("City"), DBEdCITY, gbLocation), 2, 0, 1, 2);
    g->addWidget(NewLabel(QStringLiteral("County"), lkpCOUNTY, gbLocation), 2, 2);
    g->addWidget(NewLabel(QStringLiteral("State"), DBEdSTATE, gbLocation), 2, 3);
    g->addWidget(NewLabel(QStringLiteral("Zip"), DBEdZIP, gbLocation), 2, 4);
    g->addWidget(DBEdCITY, 3, 0, 1, 2);
    g->addWidget(lkpCOUNTY, 3, 2);
    g->addWidget(DBEdSTATE, 3, 3);
    g->addWidget(DBEdZIP, 3, 4);
    auto* areas = new QHBoxLayout;
    areas->setSpacing(8);
    for (auto [label, edit] : {std::pair{lblZONE, DBEdZONE}, std::pair{lblDISTGRID, DBEdDISTGRID},
                               std::pair{lblGEOSUB2, DBEdGEOSUB2}, std::pair{lblGEOSUB3, DBEdGEOSUB3}}) {
        auto* v = new QVBoxLayout;
        v->setSpacing(1);
        v->addWidget(label);
        v->addWidget(edit);
        edit->setMaximumWidth(CharsWidth(edit, 9));
        areas->addLayout(v);
    }
    areas->addStretch(1);
    g->addLayout(areas, 4, 0, 2, 5);
    g->setColumnStretch(2, 1);

    gbOfficer = new QGroupBox(QStringLiteral("Reporting Officer"), pnlLocation);
    gbOfficer->setObjectName(QStringLiteral("gbOfficer"));
    auto* o = new QGridLayout(gbOfficer);
    o->setContentsMargins(6, 4, 6, 4);
    o->setHorizontalSpacing(8);
    o->setVerticalSpacing(1);
    lkpOFFNO = new TVhLookupComboBox(gbOfficer);
    lkpOFFNO->setObjectName(QStringLiteral("lkpOFFNO"));
    lkpOFFNO->SetListSource(qryOfficers, QStringLiteral("CALLNOTRIM"),
                            {{QStringLiteral("CALLNOTRIM"), 20, QStringLiteral("CALL NO")},
                             {QStringLiteral("NAME"), 40, QStringLiteral("NAME")},
                             {QStringLiteral("RANK"), 20, QStringLiteral("RANK")},
                             {QStringLiteral("PERNO"), 15, QStringLiteral("PERNO")}});
    lkpOFFNO->SetShowTitles(true);
    lkpOFFNO->SetClearOnDelete(true);
    lkpOFFNAME = new TVhLookupComboBox(gbOfficer);
    lkpOFFNAME->setObjectName(QStringLiteral("lkpOFFNAME"));
    lkpOFFNAME->SetListSource(qryOfficers, QStringLiteral("NAME"),
                              {{QStringLiteral("NAME"), 40, QStringLiteral("NAME")},
                               {QStringLiteral("CALLNO"), 5, QStringLiteral("CALL NO")},
                               {QStringLiteral("RANK"), 20, QStringLiteral("RANK")},
                               {QStringLiteral("PERNO"), 15, QStringLiteral("PERNO")}});
    lkpOFFNAME->SetShowTitles(true);
    // Column and row lines in the officer lists.
    for (TVhLookupComboBox* c : {lkpOFFNO, lkpOFFNAME}) {
        if (auto* tree = qobject_cast<QTreeView*>(c->view()))
            tree->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid palette(mid); "
                                               "border-bottom: 1px solid palette(mid); padding: 1px 3px; }"));
    }
    DBEdOFFNO = NewEdit("DBEdOFFNO", gbOfficer);
    DBEdOFFNAME = NewEdit("DBEdOFFNAME", gbOfficer);
    DBEdOFFUNIT = NewEdit("DBEdOFFUNIT", gbOfficer);
    DBEdOFFPERNO = NewEdit("DBEdOFFPERNO", gbOfficer);
    lkpOFFNO->setMinimumWidth(CharsWidth(lkpOFFNO, 10));
    lkpOFFNAME->setMinimumWidth(CharsWidth(lkpOFFNAME, 28));
    // The plain entries of mobile mode cover the look-ups exactly.
    for (auto [edit, lookup] : {std::pair{DBEdOFFNO, lkpOFFNO}, std::pair{DBEdOFFNAME, lkpOFFNAME}}) {
        const int h = qMax(edit->sizeHint().height(), lookup->sizeHint().height());
        edit->setFixedHeight(h);
        lookup->setFixedHeight(h);
    }
    o->addWidget(NewLabel(QStringLiteral("Officer Call #"), lkpOFFNO, gbOfficer), 0, 0);
    o->addWidget(NewLabel(QStringLiteral("Officer Reporting Information"), lkpOFFNAME, gbOfficer), 0, 1);
    // The plain entries of mobile mode lie exactly over the look-ups.
    o->addWidget(lkpOFFNO, 1, 0);
    o->addWidget(DBEdOFFNO, 1, 0);
    o->addWidget(lkpOFFNAME, 1, 1);
    o->addWidget(DBEdOFFNAME, 1, 1);
    o->addWidget(NewLabel(QStringLiteral("Officer Unit"), DBEdOFFUNIT, gbOfficer), 2, 0, 1, 2);
    o->addWidget(DBEdOFFUNIT, 3, 0, 1, 2);
    o->addWidget(NewLabel(QStringLiteral("Officer Personnel Number"), DBEdOFFPERNO, gbOfficer), 4, 0, 1, 2);
    o->addWidget(DBEdOFFPERNO, 5, 0);
    o->setColumnStretch(1, 1);
    o->setRowStretch(6, 1);

    h->addWidget(gbLocation, 3);
    h->addWidget(gbOfficer, 2);

    // Leaving these entries stores their fixed-width forms (and narrows the
    // county list for the state).
    FLocationFieldsLeft = {DBEdHOUSENU, DBEdHOUSESU, DBEdSTATE,   DBEdZONE,   DBEdDISTGRID,
                           DBEdGEOSUB2, DBEdGEOSUB3, lkpOFFNO,    lkpOFFNAME, DBEdOFFNO,
                           DBEdOFFNAME, DBEdOFFUNIT, DBEdOFFPERNO};
}

void TfrmViewFI::CreateComments() {
    pnlComments = new QFrame(this);
    pnlComments->setObjectName(QStringLiteral("pnlComments"));
    pnlComments->setFrameShape(QFrame::StyledPanel);
    pnlComments->setAutoFillBackground(true);
    auto* l = new QVBoxLayout(pnlComments);
    l->setContentsMargins(4, 2, 4, 4);
    l->setSpacing(1);
    memComments = new QPlainTextEdit(pnlComments);
    memComments->setObjectName(QStringLiteral("memComments"));
    memComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memComments->setReadOnly(true);
    memComments->setFocusPolicy(Qt::ClickFocus);
    memComments->setTabChangesFocus(true);
    memComments->setMinimumHeight(memComments->fontMetrics().height() * 4);
    l->addWidget(NewLabel(QStringLiteral("Comments"), memComments, pnlComments));
    l->addWidget(memComments);
    connect(memComments, &QPlainTextEdit::textChanged, this, [this] {
        if (FShowingComments == 0)
            Guarded([this] { CommentsEdited(); });
    });
}

void TfrmViewFI::CreateButtons() {
    auto button = [this](const char* name, const QString& text, std::function<void()> handler) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setEnabled(false);
        connect(b, &QPushButton::clicked, this, [this, handler] { Guarded(handler); });
        return b;
    };
    btnEditHeader = button("btnEditHeader", QStringLiteral("Edi&t Header"), [this] { EditHeader(); });
    btnEditPerson = button("btnEditPerson", QStringLiteral("Edit &Person"), [this] { EditPerson(); });
    btnAddPerson = button("btnAddPerson", QStringLiteral("&Add Person"), [this] { AddPerson(); });
    btnDeletePerson = button("btnDeletePerson", QStringLiteral("&Delete Person"), [this] { DeletePerson(); });
    btnEditLocation = button("btnEditLocation", QStringLiteral("Edit &Location"), [this] { EditLocation(); });
    btnEditComments = button("btnEditComments", QStringLiteral("Edit &Comments"), [this] { EditComments(); });
    btnExit = button("btnExit", QStringLiteral("E&xit"), [this] { close(); });
    btnExit->setEnabled(true);
    for (QAction* a : {miEditHeader, miAddPerson, miEditPerson, miDeletePerson, miEditLocation,
                       miEditComments, miLinkToMNI})
        a->setEnabled(false);
}

void TfrmViewFI::CreateStatusBar() {
    sbStatus = new QStatusBar(this);
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    sbStatus->setSizeGripEnabled(false);
    for (int i = 0; i < 5; ++i) {
        StatusPanels[i] = new QLabel(sbStatus);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setContentsMargins(4, 0, 12, 0);
        sbStatus->addWidget(StatusPanels[i], i == 4 ? 1 : 0);
    }
}

void TfrmViewFI::BindFields() {
    TdtmFI& fi = *FContext.dtmFI;
    FBinder = new TVhFieldBinder(fi.tblFI, this);
    FBinder->Bind(DBEdFINO, QStringLiteral("FINO"));
    FBinder->Bind(DBEdCADNO, QStringLiteral("CADNO"));
    FBinder->Bind(DBEdDATE, QStringLiteral("DATE"));
    FBinder->Bind(DBEdTIME, QStringLiteral("TIME"));
    FBinder->Bind(cboREASON, QStringLiteral("REASON"));
    FBinder->Bind(DBEdHOUSENU, QStringLiteral("HOUSENU"));
    FBinder->Bind(DBEdQUAD, QStringLiteral("QUAD"));
    FBinder->Bind(DBEdSTREET, QStringLiteral("STREET"));
    FBinder->Bind(DBEdHOUSESU, QStringLiteral("HOUSESU"));
    FBinder->Bind(DBEdCITY, QStringLiteral("CITY"));
    FBinder->Bind(lkpCOUNTY, QStringLiteral("COUNTY"));
    FBinder->Bind(DBEdSTATE, QStringLiteral("STATE"));
    FBinder->Bind(DBEdZIP, QStringLiteral("ZIP"));
    FBinder->Bind(DBEdZONE, QStringLiteral("ZONE"));
    FBinder->Bind(DBEdDISTGRID, QStringLiteral("DISTGRID"));
    FBinder->Bind(DBEdGEOSUB2, QStringLiteral("GEOSUB2"));
    FBinder->Bind(DBEdGEOSUB3, QStringLiteral("GEOSUB3"));
    FBinder->Bind(lkpOFFNO, QStringLiteral("OFFNO"));
    FBinder->Bind(lkpOFFNAME, QStringLiteral("OFFNAME"));
    FBinder->Bind(DBEdOFFNO, QStringLiteral("OFFNO"));
    FBinder->Bind(DBEdOFFNAME, QStringLiteral("OFFNAME"));
    FBinder->Bind(DBEdOFFUNIT, QStringLiteral("OFFUNIT"));
    FBinder->Bind(DBEdOFFPERNO, QStringLiteral("OFFPERNO"));
    // A chosen officer fills all four officer fields; connected after the
    // binder, so that these values are the last written.
    connect(lkpOFFNO, &QComboBox::activated, this,
            [this](int index) { Guarded([this, index] { OfficerChosen(lkpOFFNO, index); }); });
    connect(lkpOFFNAME, &QComboBox::activated, this,
            [this](int index) { Guarded([this, index] { OfficerChosen(lkpOFFNAME, index); }); });

    // After the binder has shown a change: the entries that stay read-only
    // whatever the field allows, the status bar, the report-type banner.
    auto after = [this] {
        ApplyFixedReadOnly();
        UpdateStatusBar();
    };
    connect(fi.tblFI, &TVhCustomDataSet::DataSetReset, this, after);
    connect(fi.tblFI, &TVhCustomDataSet::CurrentRowChanged, this, after);
    connect(fi.tblFI, &TVhCustomDataSet::StateChanged, this, after);
    connect(fi.tblFI, &TVhCustomDataSet::DataChanged, this, after);
    connect(fi.tblFI, &TVhCustomDataSet::FieldChanged, this, after);
    connect(fi.tblFI, &TVhCustomDataSet::RowChanged, this, after);

    // The comments memo is bound by hand: its read-only state belongs to the
    // edit modes, not to the field.
    auto comments = [this] { ShowComments(); };
    connect(fi.tblFICom, &TVhCustomDataSet::DataSetReset, this, comments);
    connect(fi.tblFICom, &TVhCustomDataSet::CurrentRowChanged, this, comments);
    connect(fi.tblFICom, &TVhCustomDataSet::StateChanged, this, comments);
    connect(fi.tblFICom, &TVhCustomDataSet::DataChanged, this, comments);
    connect(fi.tblFICom, &TVhCustomDataSet::FieldChanged, this, comments);
    connect(fi.tblFICom, &TVhCustomDataSet::RowChanged, this, comments);
    ApplyFixedReadOnly();
    UpdateStatusBar();
    ShowComments();
}

void TfrmViewFI::ApplyFixedReadOnly() {
    DBEdFINO->setReadOnly(true);
    if (!IsMobile()) {
        DBEdOFFUNIT->setReadOnly(true);
        DBEdOFFPERNO->setReadOnly(true);
    }
}

void TfrmViewFI::UpdateStatusBar() {
    TVhCustomDataSet& ds = *FContext.dtmFI->tblFI;
    auto text = [&ds](const char* field) -> QString {
        if (!HasRecord(ds))
            return QString();
        const TVhField* f = ds.FindField(QLatin1String(field));
        if (!f || f->IsNull())
            return QString();
        if (f->DataType() == TVhFieldType::DateTime)
            return FormatShortDate(f->AsDateTime().date());
        return f->AsString();
    };
    StatusPanels[0]->setText(QStringLiteral("Entered By: ") + text("REPTAKER"));
    StatusPanels[1]->setText(QStringLiteral("Date Entered: ") + text("REPTAKERD"));
    StatusPanels[2]->setText(QStringLiteral("Time Entered: ") + text("REPTAKERT"));
    StatusPanels[3]->setText(QStringLiteral("Date Edited: ") + text("REPTAKERDE"));
    StatusPanels[4]->setText(QStringLiteral("Time Edited: ") + text("REPTAKERTE"));
}

// ---------------------------------------------------------------------------
// Opening

void TfrmViewFI::Execute(TFIContext& ctx, const QString& fiNo, TFIViewMode mode, const TFIViewUser& user,
                         QWidget* parent) {
    TdtmFI& fi = *ctx.dtmFI;
    TVhMSQuery& report = *fi.tblFI;
    const bool holds = HasRecord(report) && report.FieldByName(QStringLiteral("FINO")).AsString() == fiNo;
    if (mode == TFIViewMode::View) {
        if (!holds || report.State() == TVhDataSetState::Insert)
            fi.OpenAllDetailDataSets(fiNo);
    } else if (!holds) {
        throw Exception(QStringLiteral("The new FI report %1 has not been prepared.").arg(fiNo));
    }
    std::unique_ptr<TfrmViewFI> window;
    {
        TBusyCursor busy;
        window = std::make_unique<TfrmViewFI>(ctx, user, parent);
    }
    window->DoFiView();
}

int TfrmViewFI::DoFiView() {
    TVhCustomDataSet& report = *FContext.dtmFI->tblFI;
    xsFiNo = HasRecord(report) ? report.FieldByName(QStringLiteral("FINO")).AsString() : QString();
    return exec();
}

void TfrmViewFI::showEvent(QShowEvent* event) {
    TKorThemeForm::showEvent(event);
    if (!FShown) {
        FShown = true;
        if (xsFiNo.isEmpty() && HasRecord(*FContext.dtmFI->tblFI))
            xsFiNo = FContext.dtmFI->tblFI->FieldByName(QStringLiteral("FINO")).AsString();
        Guarded([this] { FormShow(); });
    }
}

void TfrmViewFI::FormShow() {
    TdtmFI& fi = *FContext.dtmFI;
    TdtmMastCfg& cfg = *FContext.dtmMastCfg;
    const bool mobile = IsMobile();

    // 1. The memo is out of the tab order and takes no Tab characters.
    memComments->setFocusPolicy(Qt::ClickFocus);
    memComments->setTabChangesFocus(true);

    // 2. Who may edit.
    const bool transmitted =
        mobile && HasRecord(*fi.tblFI) && fi.tblFI->FieldByName(QStringLiteral("TRANSMITTED")).AsBoolean();
    const bool mayEdit = MayEditFIReport(FUser.Access, mobile, transmitted);
    SetEditCommandsEnabled(mayEdit);
    if (mayEdit)
        btnExit->setFocus();

    // 3. The geographic levels.
    lblZONE->setText(cfg.GeoPrimaryName);
    lblDISTGRID->setText(cfg.GeoLawSub1Name);
    lblGEOSUB2->setText(cfg.GeoLawSub2Name);
    lblGEOSUB3->setText(cfg.GeoLawSub3Name);

    // 4. The report type.
    ShowReportType();

    // 5. Mode-dependent entries.
    miEditPerson->setVisible(mobile);
    DBEdOFFNO->setVisible(mobile);
    DBEdOFFNAME->setVisible(mobile);
    lkpOFFNO->setVisible(!mobile);
    lkpOFFNAME->setVisible(!mobile);
    for (QLineEdit* e : {DBEdOFFUNIT, DBEdOFFPERNO}) {
        e->setReadOnly(!mobile);
        e->setFocusPolicy(mobile ? Qt::StrongFocus : Qt::NoFocus);
    }
    miLinkToMNI->setVisible(!mobile);
    if (!mobile && !qryOfficers->Active()) {
        // Every employee once, so that a stored officer shows.
        qryOfficers->Open();
        FBinder->UpdateControls();
        ApplyFixedReadOnly();
    }

    // 6. - 7.
    UpdateLinkToMNI();
    SetEditMode(TEditMode::None);

    // 8. The custom reports of the FI program group.
    mnuCustomReports->clear();
    const QStringList titles = RecordReports().CustomReports(*cfg.dbCFG, QStringLiteral("FI"), xsFiNo);
    for (const QString& title : titles) {
        QAction* a = mnuCustomReports->addAction(title);
        connect(a, &QAction::triggered, this,
                [this, title] { Guarded([this, title] { PrintCustomReport(title); }); });
    }
    mnuCustomReports->setEnabled(!titles.isEmpty());
}

void TfrmViewFI::SetEditCommandsEnabled(bool enabled) {
    FCanEdit = enabled;
    for (QPushButton* b :
         {btnEditHeader, btnDeletePerson, btnEditComments, btnEditLocation, btnAddPerson, btnEditPerson})
        b->setEnabled(enabled);
    for (QAction* a :
         {miEditHeader, miDeletePerson, miEditComments, miEditLocation, miAddPerson, miEditPerson})
        a->setEnabled(enabled);
    UpdateLinkToMNI();
}

// ---------------------------------------------------------------------------
// Edit modes and the report type

QColor TfrmViewFI::ActiveSectionColor() {
    // The colour of an active window's caption.
    return QColor(153, 180, 209);
}

QColor TfrmViewFI::InactiveSectionColor() const {
    return palette().color(QPalette::Button);
}

QColor TfrmViewFI::ReportTypeColor(int reportType) {
    switch (TFIReportType(reportType)) {
    case TFIReportType::FieldInterview:
        return QColor(0, 255, 0); // lime
    case TFIReportType::Intelligence:
        return QColor(255, 255, 0); // yellow
    case TFIReportType::SearchWarrant:
        return QColor(255, 0, 255); // fuchsia
    case TFIReportType::None:
        break;
    }
    return QColor(255, 0, 0);
}

void TfrmViewFI::SetEditMode(TEditMode mode) {
    // 1. Every section closed.
    pnlHeader->setEnabled(false);
    pnlLocation->setEnabled(false);
    memComments->setReadOnly(true);
    if (mode != TEditMode::Comments) {
        memComments->setFocusPolicy(Qt::ClickFocus);
        memComments->setTabChangesFocus(true);
    }
    if (mode != TEditMode::MNI)
        PersonGrid(grdPersons)->CloseEditor();
    FEditMode = mode;
    // 2. The chosen one open.
    if (mode == TEditMode::Header)
        pnlHeader->setEnabled(true);
    else if (mode == TEditMode::Location)
        pnlLocation->setEnabled(true);
    // The report type: the drop-down in Header mode, the banner otherwise.
    cboReportType->setVisible(mode == TEditMode::Header);
    pnlBanner->setVisible(mode != TEditMode::Header);
    // 3. Colours.
    const QList<QPair<QFrame*, TEditMode>> panels = {{pnlHeader, TEditMode::Header},
                                                     {pnlPersons, TEditMode::MNI},
                                                     {pnlLocation, TEditMode::Location},
                                                     {pnlComments, TEditMode::Comments}};
    for (const auto& [panel, panelMode] : panels) {
        QPalette p = panel->palette();
        p.setColor(QPalette::Window, panelMode == mode ? ActiveSectionColor() : InactiveSectionColor());
        // A section that is closed for editing still reads as clearly as an
        // open one: its entries only stop taking input.
        for (QPalette::ColorRole role :
             {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::Base})
            p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
        panel->setPalette(p);
    }
}

void TfrmViewFI::ShowReportType() {
    TVhCustomDataSet& ds = *FContext.dtmFI->tblFI;
    TFIReportType type = TFIReportType::None;
    if (HasRecord(ds))
        type = FIReportTypeOf(ds.FieldByName(QStringLiteral("INTER")).AsBoolean(),
                              ds.FieldByName(QStringLiteral("INTEL")).AsBoolean(),
                              ds.FieldByName(QStringLiteral("SWARRANT")).AsBoolean());
    lblReportType->setText(FIReportTypeText(type));
    QPalette p = lblReportType->palette();
    p.setColor(QPalette::WindowText, ReportTypeColor(int(type)));
    lblReportType->setPalette(p);
    switch (type) {
    case TFIReportType::FieldInterview:
        cboReportType->setCurrentIndex(0);
        break;
    case TFIReportType::Intelligence:
        cboReportType->setCurrentIndex(1);
        break;
    case TFIReportType::SearchWarrant:
        cboReportType->setCurrentIndex(2);
        break;
    case TFIReportType::None:
        cboReportType->setCurrentIndex(-1);
        ShowError(kReportTypeError);
        break;
    }
}

void TfrmViewFI::ApplyReportType(int index) {
    if (!FCanEdit)
        return;
    TVhCustomDataSet& ds = *FContext.dtmFI->tblFI;
    if (!EnsureEditing(ds)) {
        ShowReportType();
        return;
    }
    const TFIReportType type = FIReportTypeOfItem(index);
    auto set = [&ds](bool inter, bool intel, bool swarrant) {
        ds.FieldByName(QStringLiteral("INTER")).SetAsBoolean(inter);
        ds.FieldByName(QStringLiteral("INTEL")).SetAsBoolean(intel);
        ds.FieldByName(QStringLiteral("SWARRANT")).SetAsBoolean(swarrant);
        ds.FieldByName(QStringLiteral("CRIMESTOP")).SetAsBoolean(false);
    };
    switch (type) {
    case TFIReportType::FieldInterview:
        set(true, false, false);
        break;
    case TFIReportType::Intelligence:
        set(false, true, false);
        break;
    case TFIReportType::SearchWarrant:
        set(false, false, true);
        break;
    case TFIReportType::None:
        ShowError(kInvalidSelection);
        break;
    }
    ShowReportType();
}

void TfrmViewFI::StampEdited() {
    try {
        TVhCustomDataSet& ds = *FContext.dtmFI->tblFI;
        if (!Editing(ds))
            ds.Edit();
        const QDateTime now = Clock().Now();
        ds.FieldByName(QStringLiteral("REPTAKERDE")).SetAsDateTime(now.date().startOfDay());
        ds.FieldByName(QStringLiteral("REPTAKERTE")).SetAsString(now.toString(QStringLiteral("hh:mm")));
    } catch (...) {
        // The stamp is a courtesy: the change itself goes on.
    }
}

bool TfrmViewFI::PostPending() {
    TdtmFI& fi = *FContext.dtmFI;
    for (TVhCustomDataSet* ds :
         std::initializer_list<TVhCustomDataSet*>{fi.tblFICom, fi.tblFiPer, fi.tblFI}) {
        if (!Editing(*ds))
            continue;
        StampEdited();
        try {
            ds->Post();
        } catch (const Exception& e) {
            ShowError(e.Message());
            return false;
        } catch (const std::exception& e) {
            ShowError(QString::fromUtf8(e.what()));
            return false;
        }
    }
    return true;
}

void TfrmViewFI::done(int result) {
    if (FClosing)
        return;
    FClosing = true;
    // An open Status editor hands its choice over first.
    PersonGrid(grdPersons)->CloseEditor();
    bool posted = PostPending();
    if (!posted) {
        // The window stays open with the edits unless the user gives them up:
        // a post that cannot succeed (the row is gone, the database is down)
        // must not hold the window open for good.
        if (Confirm(kDiscardAfterFailedPost)) {
            TdtmFI& fi = *FContext.dtmFI;
            for (TVhCustomDataSet* ds :
                 std::initializer_list<TVhCustomDataSet*>{fi.tblFICom, fi.tblFiPer, fi.tblFI}) {
                if (Editing(*ds))
                    ds->Cancel();
            }
            posted = true;
        }
    }
    FClosing = false;
    if (!posted)
        return;
    TKorThemeForm::done(result);
}

// ---------------------------------------------------------------------------
// Sections

bool TfrmViewFI::EnsureEditing(TVhCustomDataSet& ds) {
    if (Editing(ds))
        return true;
    if (!ds.Active())
        return false;
    try {
        ds.Edit();
    } catch (const Exception& e) {
        ShowError(e.Message());
        return false;
    }
    return Editing(ds);
}

void TfrmViewFI::Guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        ShowError(e.Message());
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

void TfrmViewFI::EditHeader() {
    if (!btnEditHeader->isEnabled())
        return;
    SetEditMode(TEditMode::Header);
    DBEdCADNO->setFocus(Qt::OtherFocusReason);
}

void TfrmViewFI::EditLocation() {
    if (!btnEditLocation->isEnabled())
        return;
    SetEditMode(TEditMode::Location);
    DBEdHOUSENU->setFocus(Qt::OtherFocusReason);
    if (!IsMobile())
        OpenOfficers();
}

void TfrmViewFI::OpenOfficers() {
    if (!qryOfficers->Active())
        qryOfficers->Open();
    qryOfficers->SetFilter(kOfficerFilter);
    qryOfficers->SetFiltered(true);
}

void TfrmViewFI::EditComments() {
    if (!btnEditComments->isEnabled())
        return;
    SetEditMode(TEditMode::Comments);
    memComments->setReadOnly(false);
    memComments->setFocusPolicy(Qt::StrongFocus);
    memComments->setTabChangesFocus(false);
    memComments->setFocus(Qt::OtherFocusReason);
    miSpellCheck->setEnabled(true);
    miSaveComments->setEnabled(true);
}

void TfrmViewFI::ShowComments() {
    // While the memo's text is written to the field, the memo is right.
    if (FWritingComments > 0)
        return;
    TVhCustomDataSet& ds = *FContext.dtmFI->tblFICom;
    const QString text = HasRecord(ds) ? ds.FieldByName(QStringLiteral("COMMENTS")).AsString() : QString();
    if (memComments->toPlainText() == text)
        return;
    ++FShowingComments;
    memComments->setPlainText(text);
    --FShowingComments;
}

void TfrmViewFI::CommentsEdited() {
    if (memComments->isReadOnly())
        return;
    TVhCustomDataSet& ds = *FContext.dtmFI->tblFICom;
    if (!ds.Active())
        return;
    bool editing = false;
    ++FWritingComments;
    try {
        // Starting the edit must not put the stored text back over what was
        // just typed.
        editing = EnsureEditing(ds);
        if (editing) {
            if (ds.State() == TVhDataSetState::Insert && ds.FieldByName(QStringLiteral("FINO")).IsNull())
                ds.FieldByName(QStringLiteral("FINO")).SetAsString(xsFiNo);
            ds.FieldByName(QStringLiteral("COMMENTS")).SetAsString(memComments->toPlainText());
        }
    } catch (...) {
        --FWritingComments;
        ShowComments();
        throw;
    }
    --FWritingComments;
    if (!editing)
        ShowComments(); // refused (locked): the stored text again
}

void TfrmViewFI::SaveCommentsSoFar() {
    if (!miSaveComments->isEnabled())
        return;
    TVhCustomDataSet& ds = *FContext.dtmFI->tblFICom;
    if (ds.State() == TVhDataSetState::Insert) {
        ds.FieldByName(QStringLiteral("FINO")).SetAsString(xsFiNo);
        ds.Post();
    } else if (ds.State() == TVhDataSetState::Edit) {
        ds.Post();
    }
}

void TfrmViewFI::SpellCheckComments() {
    if (!miSpellCheck->isEnabled())
        return;
    Speller->CheckSpelling();
}

// ---------------------------------------------------------------------------
// Persons

bool TfrmViewFI::HasCurrentPerson() const {
    const TVhCustomDataSet& ds = *FContext.dtmFI->tblFiPer;
    return ds.Active() && !ds.IsEmpty() && ds.RecNo() > 0;
}

QString TfrmViewFI::CurrentPersonKey() const {
    return HasCurrentPerson() ? FContext.dtmFI->tblFiPer->FieldByName(QStringLiteral("UNIQUEKEY")).AsString()
                              : QString();
}

void TfrmViewFI::RereadPersons(const QString& uniqueKey) {
    TVhCustomDataSet& ds = *FContext.dtmFI->tblFiPer;
    if (!ds.Active())
        return;
    ds.Refresh();
    if (!uniqueKey.isEmpty())
        ds.Locate(QStringLiteral("UNIQUEKEY"), uniqueKey);
    grdPersons->setFocus(Qt::OtherFocusReason);
    UpdateLinkToMNI();
}

TVhMSQuery& TfrmViewFI::OpenMNIRecord(const QString& mniNo) {
    TVhMSQuery& mni = *FContext.dtmMNI->tblMNI;
    mni.Close();
    mni.ParamByName(QStringLiteral("MniNo")).SetAsString(mniNo);
    mni.Open();
    if (mni.IsEmpty())
        throw Exception(QStringLiteral("MNI record %1 was not found.").arg(mniNo));
    return mni;
}

void TfrmViewFI::UpdateLinkToMNI() {
    bool enabled = !IsMobile() && miAddPerson->isEnabled() && HasCurrentPerson();
    if (enabled)
        enabled =
            FIPersonNotLinked(FContext.dtmFI->tblFiPer->FieldByName(QStringLiteral("KELDID")).AsString());
    miLinkToMNI->setEnabled(enabled);
}

void TfrmViewFI::AddPerson() {
    if (!btnAddPerson->isEnabled())
        return;
    TdtmFI& fi = *FContext.dtmFI;
    TVhCustomDataSet& persons = *fi.tblFiPer;
    // 1.
    SetEditMode(TEditMode::MNI);
    if (!MniLinkInstalled()) {
        // Says that the library is not available; the report stays as it is.
        MniLink().MasterNameIndexLinked(QString(), FUser.UserName, MNILinkModuleName());
        return;
    }
    if (!EnsureEditing(*fi.tblFI))
        return;
    // 2. The MNI library lets the user choose a person.
    const QString mniNo = MniLink().MasterNameIndexLinked(QString(), FUser.UserName, MNILinkModuleName());
    QString key = CurrentPersonKey();
    if (!mniNo.isEmpty()) {
        // 3. The person row from the MNI record.
        TVhMSQuery& mni = OpenMNIRecord(mniNo);
        persons.Append();
        try {
            persons.FieldByName(QStringLiteral("FINO")).SetAsString(xsFiNo);
            CopyMNIPersonToFIPerson(mni, persons);
            StampEdited();
            // 4. The person window; OK keeps the person.
            const TModalResult result = PersonDialog()(FContext, this);
            if (result == mrOk) {
                persons.Post();
                key = CurrentPersonKey();
                StampEdited();
            } else {
                persons.Cancel();
            }
        } catch (...) {
            if (persons.State() == TVhDataSetState::Insert)
                persons.Cancel();
            throw;
        }
    }
    // 5.
    RereadPersons(key);
}

void TfrmViewFI::EditPerson() {
    if (!btnEditPerson->isEnabled())
        return;
    if (!HasCurrentPerson()) {
        ShowInformation(kNoPersonToEdit);
        return;
    }
    TVhCustomDataSet& persons = *FContext.dtmFI->tblFiPer;
    SetEditMode(TEditMode::MNI);
    if (!EnsureEditing(persons))
        return;
    const QString key = CurrentPersonKey();
    TModalResult result = mrCancel;
    try {
        result = PersonDialog()(FContext, this);
    } catch (...) {
        if (persons.State() == TVhDataSetState::Edit)
            persons.Cancel();
        throw;
    }
    if (result == mrOk) {
        persons.Post();
        RereadPersons(key);
        StampEdited();
    } else {
        persons.Cancel();
    }
}

void TfrmViewFI::ViewPerson() {
    if (IsMobile())
        return;
    const QString keldid = HasCurrentPerson()
                               ? FContext.dtmFI->tblFiPer->FieldByName(QStringLiteral("KELDID")).AsString()
                               : QString();
    const bool linked = !keldid.toUpper().contains(QLatin1String("NOLINK"));
    if (!keldid.trimmed().isEmpty() && linked && !MniLinkInstalled()) {
        // Nothing can be viewed, so no view is logged.
        MniLink().MasterNameIndexLinked(keldid, FUser.UserName, MNILinkModuleName());
    } else if (!keldid.trimmed().isEmpty()) {
        FContext.dtmFI->LogPersonEvent(etView, xsFiNo, keldid, FUser, QString(), QString(),
                                       QStringLiteral("MNI record viewed"));
        SetEditMode(TEditMode::MNI);
        if (!linked)
            ShowInformation(kNotLinked);
        else
            MniLink().MasterNameIndexLinked(keldid, FUser.UserName, MNILinkModuleName());
        activateWindow();
    }
    RereadPersons(CurrentPersonKey());
}

void TfrmViewFI::DeletePerson() {
    if (!btnDeletePerson->isEnabled())
        return;
    TdtmFI& fi = *FContext.dtmFI;
    TVhCustomDataSet& persons = *fi.tblFiPer;
    // 1.
    if (!EnsureEditing(*fi.tblFI))
        return;
    SetEditMode(TEditMode::MNI);
    // 2.
    if (!HasCurrentPerson()) {
        ShowInformation(kNoPersonToDelete);
        return;
    }
    // 3. Another workstation may have deleted the person meanwhile.
    try {
        persons.RefreshRecord();
    } catch (const EDatabaseError&) {
        ShowInformation(kRecordNotAvailable);
        RereadPersons(QString());
        return;
    }
    // 4.
    const QString keldid = persons.FieldByName(QStringLiteral("KELDID")).AsString();
    if (!Confirm(QStringLiteral("ARE YOU SURE YOU WANT TO DELETE PERSON ") + keldid))
        return;
    if (!Confirm(QStringLiteral("RECORD ") + keldid + QStringLiteral(" WILL BE DELETED")))
        return;
    persons.Delete();
    UpdateLinkToMNI();
}

void TfrmViewFI::LinkToMNI() {
    if (IsMobile() || !miLinkToMNI->isEnabled())
        return;
    TdtmFI& fi = *FContext.dtmFI;
    TVhCustomDataSet& persons = *fi.tblFiPer;
    if (!HasCurrentPerson())
        return;
    if (!FIPersonNotLinked(persons.FieldByName(QStringLiteral("KELDID")).AsString())) {
        ShowInformation(kAlreadyLinked);
        return;
    }
    if (!MniLinkInstalled()) {
        // Says that the library is not available; nothing is recomputed or logged.
        MniLink().LinkMNIFromRecord(FUser.UserName, MNILinkModuleName(), MNILinkNote(), TVhMNI_General());
        return;
    }
    // LinkPersonToMNI: the person handed to the library as a record.
    TVhMNI_General person;
    FillMNIGeneralFromFIPerson(persons, person);
    const QString mniNo =
        MniLink().LinkMNIFromRecord(FUser.UserName, MNILinkModuleName(), MNILinkNote(), person);
    QString keldid;
    if (!mniNo.isEmpty()) {
        TVhMSQuery& mni = OpenMNIRecord(mniNo);
        keldid = mni.FieldByName(QStringLiteral("KELDID")).AsString();
        if (!EnsureEditing(persons))
            return;
        persons.FieldByName(QStringLiteral("KELDID")).SetAsString(keldid);
        persons.Post();
    }
    fi.RefreshMNINoLink();
    if (!mniNo.isEmpty() && !IsMobile()) {
        const QString note2 =
            QStringList{TransLogQuote(persons.FieldByName(QStringLiteral("LNAME")).AsString()),
                        TransLogQuote(persons.FieldByName(QStringLiteral("FNAME")).AsString()),
                        TransLogQuote(persons.FieldByName(QStringLiteral("MNAME")).AsString())}
                .join(QLatin1Char(','));
        FContext.dtmFI->LogPersonEvent(etUpdate, xsFiNo, keldid, FUser, TdtmFI::PersonNote1(), note2,
                                       QStringLiteral("Person linked to MNI record"));
    }
    UpdateLinkToMNI();
}

// ---------------------------------------------------------------------------
// Location

void TfrmViewFI::NormaliseField(const QString& fieldName, int width) {
    TVhCustomDataSet& ds = *FContext.dtmFI->tblFI;
    if (!HasRecord(ds))
        return;
    TVhField& f = ds.FieldByName(fieldName);
    const QString entry = f.AsString();
    if (entry.trimmed().isEmpty())
        return;
    const QString stored = PadLeft(entry, width);
    if (stored == entry)
        return;
    if (!EnsureEditing(ds))
        return;
    f.SetAsString(stored);
}

void TfrmViewFI::NormaliseHouseNumber() {
    NormaliseField(QStringLiteral("HOUSENU"), 6);
}

void TfrmViewFI::ValidateStreet() {
    if (IsMobile() || FEditMode != TEditMode::Location)
        return;
    TGeoAddress a;
    a.HouseNumber = PadLeft(DBEdHOUSENU->text(), 8);
    a.Direction = FIPadRight(DBEdQUAD->text(), 2);
    a.Street = FIPadRight(DBEdSTREET->text(), 30);
    a.CrossStreets = Spaces(30);
    a.Unit = FIPadRight(DBEdHOUSESU->text(), 5);
    a.City = FIPadRight(DBEdCITY->text(), 18);
    a.State = FIPadRight(DBEdSTATE->text(), 2);
    a.Zip = FIPadRight(DBEdZIP->text(), 5);
    a.PlaceName = Spaces(55);
    a.PrimaryArea = FIPadRight(DBEdZONE->text(), 4);
    a.LawSub1 = FIPadRight(DBEdDISTGRID->text(), 4);
    a.LawSub2 = FIPadRight(DBEdGEOSUB2->text(), 4);
    a.LawSub3 = FIPadRight(DBEdGEOSUB3->text(), 4);
    for (QString* s : {&a.FireSub1, &a.FireSub2, &a.FireSub3, &a.EmsSub1, &a.EmsSub2, &a.EmsSub3})
        *s = Spaces(4);
    for (QString& d : a.Directions)
        d = QStringLiteral(" ");
    if (!GeoValidation().ValidateAddress(a)) {
        DBEdHOUSENU->setFocus(Qt::OtherFocusReason);
        return;
    }
    TVhCustomDataSet& ds = *FContext.dtmFI->tblFI;
    if (!EnsureEditing(ds))
        return;
    auto plain = [](const QString& v) {
        QString s = v;
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        return s;
    };
    auto justified = [](const QString& v, int width) {
        return v.trimmed().isEmpty() ? QString() : PadLeft(v, width);
    };
    ds.FieldByName(QStringLiteral("HOUSENU")).SetAsString(justified(a.HouseNumber, 6));
    ds.FieldByName(QStringLiteral("QUAD")).SetAsString(plain(a.Direction));
    ds.FieldByName(QStringLiteral("STREET")).SetAsString(plain(a.Street));
    ds.FieldByName(QStringLiteral("HOUSESU")).SetAsString(justified(a.Unit, 5));
    ds.FieldByName(QStringLiteral("CITY")).SetAsString(plain(a.City));
    ds.FieldByName(QStringLiteral("STATE")).SetAsString(plain(a.State));
    ds.FieldByName(QStringLiteral("ZIP")).SetAsString(plain(a.Zip));
    ds.FieldByName(QStringLiteral("ZONE")).SetAsString(justified(a.PrimaryArea, 4));
    ds.FieldByName(QStringLiteral("DISTGRID")).SetAsString(justified(a.LawSub1, 4));
    ds.FieldByName(QStringLiteral("GEOSUB2")).SetAsString(justified(a.LawSub2, 4));
    ds.FieldByName(QStringLiteral("GEOSUB3")).SetAsString(justified(a.LawSub3, 4));
    DBEdHOUSESU->setFocus(Qt::OtherFocusReason);
}

void TfrmViewFI::OfficerChosen(TVhLookupComboBox* combo, int index) {
    if (index < 0)
        return;
    TVhCustomDataSet& ds = *FContext.dtmFI->tblFI;
    if (!Editing(ds))
        return; // the binder could not start the edit (and said why)
    const QVariant key = combo->itemData(index);
    if (!key.isValid())
        return;
    if (!qryOfficers->Locate(combo->KeyField(), key))
        return;
    auto officer = [this](const char* field) {
        return qryOfficers->FieldByName(QLatin1String(field)).AsString();
    };
    ds.FieldByName(QStringLiteral("OFFNO")).SetAsString(officer("CALLNO"));
    ds.FieldByName(QStringLiteral("OFFNAME")).SetAsString(officer("NAME"));
    ds.FieldByName(QStringLiteral("OFFUNIT")).SetAsString(officer("UNIT"));
    ds.FieldByName(QStringLiteral("OFFPERNO")).SetAsString(officer("PERNO"));
}

// ---------------------------------------------------------------------------
// Printing

void TfrmViewFI::Print() {
    if (!PostPending())
        return;
    RecordReports().PreviewRecordReport(kReportLibrary, FUser.UserName, xsFiNo);
}

void TfrmViewFI::PrintCustomReport(const QString& title) {
    RecordReports().PrintCustomReport(title, QStringLiteral("FI"), xsFiNo, FUser.UserName);
}

// ---------------------------------------------------------------------------
// Keys and focus

void TfrmViewFI::FocusChanged(QWidget* old, QWidget* now) {
    // Leaving the header ends Header mode; a pop-up or another window
    // taking the focus is no leave.
    if (FEditMode != TEditMode::Header || !old || !now || now->window() != this)
        return;
    if (pnlHeader->isAncestorOf(old) && !pnlHeader->isAncestorOf(now))
        SetEditMode(TEditMode::None);
}

void TfrmViewFI::EscapePressed() {
    QWidget* focus = focusWidget();
    if (focus == memComments && FEditMode == TEditMode::Comments) {
        CommentsEdited();
        memComments->setFocusPolicy(Qt::ClickFocus);
        memComments->setTabChangesFocus(true);
    }
    if (focus != btnExit) {
        SetEditMode(TEditMode::None);
        btnExit->setFocus(Qt::OtherFocusReason);
    } else {
        close();
    }
}

bool TfrmViewFI::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == cboREASON && type == QEvent::KeyPress) {
        // The reason list opens as the user types.
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace() && cboREASON->isEnabled() &&
            !cboREASON->view()->isVisible()) {
            cboREASON->showPopup();
            cboREASON->view()->keyboardSearch(text);
            return true;
        }
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this || !isVisible())
        return TKorThemeForm::eventFilter(watched, event);

    if (type == QEvent::FocusOut || type == QEvent::FocusIn) {
        auto* focus = static_cast<QFocusEvent*>(event);
        const Qt::FocusReason reason = focus->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            return false;
        if (type == QEvent::FocusIn) {
            if (watched == lkpOFFNO)
                Guarded([this] { SetQueryOrderBy(*qryOfficers, QStringLiteral("callno")); });
            else if (watched == lkpOFFNAME)
                Guarded(
                    [this] { SetQueryOrderBy(*qryOfficers, QStringLiteral("LNAME, FNAME, MNAME, TITLE")); });
            return false;
        }
        if (!FLocationFieldsLeft.contains(widget))
            return false;
        Guarded([this, widget] {
            if (widget == DBEdHOUSESU)
                NormaliseField(QStringLiteral("HOUSESU"), 5);
            else if (widget == DBEdZONE)
                NormaliseField(QStringLiteral("ZONE"), 4);
            else if (widget == DBEdDISTGRID)
                NormaliseField(QStringLiteral("DISTGRID"), 4);
            else if (widget == DBEdGEOSUB2)
                NormaliseField(QStringLiteral("GEOSUB2"), 4);
            else if (widget == DBEdGEOSUB3)
                NormaliseField(QStringLiteral("GEOSUB3"), 4);
            else if (widget == DBEdSTATE)
                lkpCOUNTY->StateChanged(DBEdSTATE->text(),
                                        FContext.dtmFI->tblFI->FindField(QStringLiteral("COUNTY")));
            else
                NormaliseHouseNumber(); // Street No. and the officer entries
        });
        return false;
    }

    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    // Keys are looked at once, as they reach the focused widget.
    if (widget != QApplication::focusWidget() && !(QApplication::focusWidget() == nullptr && widget == this))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool inGridEditor = PersonGrid(grdPersons)->Editing() && grdPersons->isAncestorOf(widget);
    const bool handled =
        mods == Qt::NoModifier &&
        (k == Qt::Key_Escape || k == Qt::Key_F2 ||
         ((k == Qt::Key_Return || k == Qt::Key_Enter) && (widget == grdPersons || widget == DBEdSTREET)));
    if (!handled || inGridEditor)
        return false;
    if (type == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (k == Qt::Key_Escape) {
        Guarded([this] { EscapePressed(); });
    } else if (k == Qt::Key_F2) {
        Guarded([this] {
            if (IsMobile())
                EditPerson(); // only while Edit Person is enabled
            else
                ViewPerson();
        });
    } else if (widget == grdPersons) {
        Guarded([this] { EditPerson(); });
    } else if (widget == DBEdSTREET) {
        if (!IsMobile())
            Guarded([this] { ValidateStreet(); });
        else
            return false;
    }
    return true;
}
