// The FI record window's controls: menus, sections, buttons, status bar,
// and their binding to the FI module's data sets.
#include "ui/fi/fmViewFI.h"

#include "db/VhDataSet.h"
#include "db/VhDataSetModel.h"
#include "db/VhMSAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/utFIRecord.h"
#include "logic/help/VhHtmlHelp.h"
#include "ui/access/fmAbout.h"
#include "ui/fi/uiFIPersonGrid.h"
#include "ui/mni/uiCountyLookup.h"
#include "widgets/uiDateEdit.h"
#include "widgets/uiEditHelpers.h"
#include "widgets/uiFieldBinder.h"
#include "widgets/uiLookupComboBox.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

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
    // Measured with the widget's own font, so a widget with a larger font gets a wider result for
    // the same count.
    return w->fontMetrics().averageCharWidth() * chars + 10;
}

} // namespace

// Must run before CreateButtons, which disables several of the actions made here and would
// dereference null pointers otherwise. Every action's handler is passed through Guarded rather
// than called directly.
void TfrmViewFI::CreateMenus() {
    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    // An empty key sequence leaves the action without a shortcut. The window shortcut context
    // makes a shortcut fire anywhere inside this window but not from other windows.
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

    // The text after the tab in an item is only shown beside it; these items pass an empty key, so
    // the window or the buttons must supply those keys.
    mnuFile = mnuMain->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    // Alt+X is the Exit button's key; the item shows it.
    miSaveClose = item(mnuFile, "miSaveClose", QStringLiteral("Save/Close\tAlt+X"), {}, [this] { close(); });
    miPrint = item(mnuFile, "miPrint", QStringLiteral("Print"), QKeySequence(Qt::CTRL | Qt::Key_P),
                   [this] { Print(); });
    // The Custom Reports submenu gets no items here and starts disabled.
    mnuCustomReports = mnuFile->addMenu(QStringLiteral("Custom Reports"));
    mnuCustomReports->setObjectName(QStringLiteral("mnuCustomReports"));
    mnuCustomReports->setEnabled(false);

    mnuEdit = mnuMain->addMenu(QStringLiteral("&Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    // F1 opens the header for editing; the Help item below has no shortcut of its own.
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
    // Spell checking and saving comments start disabled, as the comments memo starts read-only in
    // CreateComments.
    miSpellCheck->setEnabled(false);
    miSaveComments->setEnabled(false);

    mnuHelp = mnuMain->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    // The Help handler captures nothing; About passes the window's context to the dialog.
    miHelp = item(mnuHelp, "miHelp", QStringLiteral("&Help"), {}, [] { ApplicationHelpContents(); });
    miAbout = item(mnuHelp, "miAbout", QStringLiteral("About"), {}, [this] { ShowAboutBox(FContext); });
}

// Labels sit in grid row 0 and their entries in row 1. Empty column 5 takes all spare width, which
// pushes the report-type cell in column 6 to the right edge.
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
    // The FI number is never reached by Tab or click, and ApplyFixedReadOnly keeps it read-only.
    // The CAD number takes focus only from a click, so Tab skips it.
    DBEdFINO->setFocusPolicy(Qt::NoFocus);
    DBEdCADNO = NewEdit("DBEdCADNO", pnlHeader);
    DBEdCADNO->setFocusPolicy(Qt::ClickFocus);
    DBEdDATE = new TVhDateEdit(pnlHeader);
    DBEdDATE->setObjectName(QStringLiteral("DBEdDATE"));
    DBEdDATE->SetTwoDigitYearStart(1950);
    // The time entry keeps mixed case, as it holds only digits.
    DBEdTIME = NewEdit("DBEdTIME", pnlHeader, false);
    // In the mask, each 9 allows an optional digit, and the blank after the semicolon shows
    // unfilled places as spaces instead of underscores. Typing 0930 shows 09:30.
    DBEdTIME->setInputMask(QStringLiteral("99:99; "));
    cboREASON = new QComboBox(pnlHeader);
    cboREASON->setObjectName(QStringLiteral("cboREASON"));
    // Each reason shows its text and stores its code as item data. Index -1 leaves the box empty
    // instead of preselecting the first reason.
    for (const TFIReason& r : FIReasons())
        cboREASON->addItem(r.Text, r.Code);
    cboREASON->setCurrentIndex(-1);
    // The window's own event filter sees the reason box's events before the box does.
    cboREASON->installEventFilter(this);

    DBEdFINO->setMinimumWidth(CharsWidth(DBEdFINO, 15));
    DBEdCADNO->setMinimumWidth(CharsWidth(DBEdCADNO, 15));
    DBEdDATE->setMinimumWidth(CharsWidth(DBEdDATE, 12));
    // The time entry is fixed at six characters, while the other header entries only get a minimum
    // and may grow.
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
    // The black Window colour needs autoFillBackground, set just above, to be painted at all.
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
    // The label starts in the colour for no report type, while its text names the field interview
    // type.
    lp.setColor(QPalette::WindowText, ReportTypeColor(int(TFIReportType::None)));
    lblReportType->setPalette(lp);
    bl->addWidget(lblReportType);
    // Measured with the bold 15-pixel font and the first report-type text, plus 40 pixels, so the
    // banner never shrinks below that text.
    pnlBanner->setMinimumWidth(QFontMetrics(bf).horizontalAdvance(FIReportTypeTexts().at(0)) + 40);

    // Shares the banner's cell (row 0, column 6, two rows high). It starts hidden, so the banner
    // is what shows until something swaps them.
    cboReportType = new QComboBox(pnlHeader);
    cboReportType->setObjectName(QStringLiteral("cboReportType"));
    cboReportType->addItems(FIReportTypeTexts());
    cboReportType->setCurrentIndex(-1);
    cboReportType->setVisible(false);
    // activated fires only on a user's choice, so setting the index from code does not call
    // ApplyReportType.
    connect(cboReportType, &QComboBox::activated, this,
            [this](int index) { Guarded([this, index] { ApplyReportType(index); }); });
    g->addWidget(pnlBanner, 0, 6, 2, 1);
    g->addWidget(cboReportType, 0, 6, 2, 1, Qt::AlignVCenter);
}

// Builds the person grid over the FI persons table and the choices table, and keeps the grid's
// current row and the table's current record in step in both directions.
void TfrmViewFI::CreatePersons() {
    pnlPersons = new QFrame(this);
    pnlPersons->setObjectName(QStringLiteral("pnlPersons"));
    pnlPersons->setFrameShape(QFrame::StyledPanel);
    pnlPersons->setAutoFillBackground(true);
    auto* l = new QVBoxLayout(pnlPersons);
    l->setContentsMargins(4, 4, 4, 4);
    grdPersons = new TFIPersonGrid(FContext.dtmFI->tblFiPer, FContext.dtmMastCfg->tblCfgChoices, pnlPersons);
    grdPersons->setObjectName(QStringLiteral("grdPersons"));
    TFIPersonGridModel* model = grdPersons->PersonModel();
    // The Status column is editable only in MNI edit mode while the Edit Person button is enabled.
    // The null test keeps this usable before CreateButtons has made that button.
    model->StatusEditable = [this] {
        return FEditMode == TEditMode::MNI && btnEditPerson && btnEditPerson->isEnabled();
    };
    model->StatusChosen = [this, model](int row, const QVariant& status) {
        // Editability is checked again when the choice is committed, because the mode or button
        // may have changed while the editor was open.
        Guarded([this, model, row, status] {
            if (model->StatusEditable())
                FPersons.ChooseStatus(row, status);
        });
    };
    l->addWidget(grdPersons);

    // The grid and the persons' current record follow each other.
    connect(grdPersons->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The table's RecNo is 1-based and grid rows are 0-based: clicking grid row 2
                // moves the table to record 3.
                TVhCustomDataSet& persons = *FContext.dtmFI->tblFiPer;
                // A row being inserted or edited stays current (moving would post it).
                if (!current.isValid() || !persons.Active() || TFIRecordEditor::Editing(persons) ||
                    persons.RecNo() == current.row() + 1)
                    return;
                // Returning early when RecNo already matches stops this handler and the follow
                // handler below from driving each other in a loop.
                Guarded([&persons, current] { persons.SetRecNo(current.row() + 1); });
            });
    // Moves the grid to the table's current row. It keeps the current column; when there is no
    // current index the column is -1, and qMax turns it into 0. A row below 0 means no current
    // record, and the grid is left as it is.
    auto follow = [this] {
        const int row = grdPersons->PersonSource()->CurrentRow();
        if (row >= 0 && grdPersons->currentIndex().row() != row)
            grdPersons->setCurrentIndex(
                grdPersons->PersonModel()->index(row, qMax(0, grdPersons->currentIndex().column())));
        // Runs on every record move or reset, so the Link to MNI state always follows the current
        // person.
        UpdateLinkToMNI();
    };
    connect(grdPersons->PersonSource(), &TVhDataSetModel::CurrentRowChanged, this, follow);
    // A model reset drops the view's current index, so the grid is pointed at the table's record
    // again.
    connect(model, &QAbstractItemModel::modelReset, this, follow);
    connect(grdPersons, &QAbstractItemView::doubleClicked, this,
            [this] { Guarded([this] { EditPerson(); }); });
}

// Puts the location group and the officer group side by side. It calls CreateOfficer itself, which
// must come before the list below, because that list reads the officer widgets.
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
    // The county list reads the State entry's text each time it asks, not a copy taken now.
    lkpCOUNTY->SetStateSource([this] { return DBEdSTATE->text(); });
    // These four area labels get no text here, only names and buddies.
    lblZONE = new QLabel(gbLocation);
    lblDISTGRID = new QLabel(gbLocation);
    lblGEOSUB2 = new QLabel(gbLocation);
    lblGEOSUB3 = new QLabel(gbLocation);
    lblZONE->setObjectName(QStringLiteral("lblZONE"));
    lblDISTGRID->setObjectName(QStringLiteral("lblDISTGRID"));
    lblGEOSUB2->setObjectName(QStringLiteral("lblGEOSUB2"));
    lblGEOSUB3->setObjectName(QStringLiteral("lblGEOSUB3"));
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
    // Each area label goes above its entry in its own small column, and each entry is capped at
    // nine characters.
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
    // The area row spans grid rows 4 and 5 across all five columns. Column 2, holding Street and
    // County, takes the spare width.
    g->addLayout(areas, 4, 0, 2, 5);
    g->setColumnStretch(2, 1);

    CreateOfficer();
    // With stretch factors 3 and 2, the location group gets three fifths of any extra width and
    // the officer group two fifths.
    h->addWidget(gbLocation, 3);
    h->addWidget(gbOfficer, 2);

    // Leaving these entries stores their fixed-width forms (and narrows the
    // county list for the state): the field each one is bound to.
    const QList<std::pair<QWidget*, const char*>> left = {
        {DBEdHOUSENU, "HOUSENU"},  {DBEdHOUSESU, "HOUSESU"},   {DBEdSTATE, "STATE"},
        {DBEdZONE, "ZONE"},        {DBEdDISTGRID, "DISTGRID"}, {DBEdGEOSUB2, "GEOSUB2"},
        {DBEdGEOSUB3, "GEOSUB3"},  {lkpOFFNO, "OFFNO"},        {lkpOFFNAME, "OFFNAME"},
        {DBEdOFFNO, "OFFNO"},      {DBEdOFFNAME, "OFFNAME"},   {DBEdOFFUNIT, "OFFUNIT"},
        {DBEdOFFPERNO, "OFFPERNO"}};
    for (const auto& [entry, field] : left)
        FLocationFieldsLeft.insert(entry, QLatin1String(field));
}

// Builds two look-up boxes over the officer query: one keyed by CALLNOTRIM and one by NAME. Each
// has a plain entry bound to the same field laid in the same grid cell.
void TfrmViewFI::CreateOfficer() {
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
    // Only the call-number look-up clears on Delete; the name look-up keeps the default.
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
        // If the drop-down view is not a QTreeView, qobject_cast gives null and the list keeps its
        // default look.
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
        // Both widgets get the taller of the two size hints as a fixed height, so swapping one for
        // the other does not shift the rows below.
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
    // The personnel number entry takes only column 0, while its label spans both columns.
    o->addWidget(DBEdOFFPERNO, 5, 0);
    o->setColumnStretch(1, 1);
    // Row 6 is empty and takes all spare height, which keeps the fields packed at the top of the
    // group.
    o->setRowStretch(6, 1);
}

// The memo starts read-only. Click focus means Tab skips it, and tabChangesFocus makes Tab inside
// it move focus instead of inserting a tab. Its minimum height is four text lines.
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
    // While FShowingComments is nonzero, the text is being changed from code, so only changes made
    // while it is zero reach CommentsEdited.
    connect(memComments, &QPlainTextEdit::textChanged, this, [this] {
        if (FShowingComments == 0)
            Guarded([this] { CommentsEdited(); });
    });
}

// Every button starts disabled except Exit. Turning auto-default off keeps Enter in an entry from
// pressing any button. Must follow CreateMenus, because it disables menu actions made there.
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
    // Exit closes the window the same way as the Save/Close menu item.
    btnExit = button("btnExit", QStringLiteral("E&xit"), [this] { close(); });
    btnExit->setEnabled(true);
    // Link to MNI has no button; its menu action is disabled here with the rest.
    for (QAction* a : {miEditHeader, miAddPerson, miEditPerson, miDeletePerson, miEditLocation,
                       miEditComments, miLinkToMNI})
        a->setEnabled(false);
}

// StatusPanels is indexed 0 to 4, so it must hold at least five labels. Only the last panel has
// stretch 1 and takes the remaining width.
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

// Must run after every Create method, because it binds their widgets and then updates the status
// bar and comments memo. OFFNO and OFFNAME are each bound to both their look-up and their plain
// entry, so either one shows the field.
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
    // All six table signals lead to the same refresh, so any change to the header record updates
    // read-only states and the status texts.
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
    // Run once now so the window is correct before the tables emit any signal.
    ApplyFixedReadOnly();
    UpdateStatusBar();
    ShowComments();
}

// The FI number is always read-only. Unit and personnel number are read-only except in mobile
// mode, where they keep whatever state the binder gave them.
void TfrmViewFI::ApplyFixedReadOnly() {
    DBEdFINO->setReadOnly(true);
    if (!IsMobile()) {
        DBEdOFFUNIT->setReadOnly(true);
        DBEdOFFPERNO->setReadOnly(true);
    }
}

void TfrmViewFI::UpdateStatusBar() {
    // value(i) gives an empty string past the end of the list: with three texts, panels 3 and 4
    // are cleared, and any texts after the fifth are ignored.
    const QStringList texts = FRecord.StatusTexts();
    for (int i = 0; i < 5; ++i)
        StatusPanels[i]->setText(texts.value(i));
}
