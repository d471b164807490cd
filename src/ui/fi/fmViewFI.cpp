/*
 * Builds and runs the FI record window. The constructor checks the context's modules, wires the
 * person-command hooks, lays out the sections, attaches live spelling to the comments memo, and
 * installs an application-wide event filter and focus watcher; the destructor removes both first.
 * Execute prepares the report, creates the window under a busy cursor and runs it modally, and the
 * first show runs FormShow once. SetEditMode is the one place that closes every section, opens the
 * chosen one and recolours the panels. Keys and focus changes reach the commands through
 * eventFilter, each command runs inside Guarded, and done closes only after the pending edits were
 * posted or given up.
 */
#include "ui/fi/fmViewFI.h"

#include "core/utErrors.h"
#include "db/VhDataSet.h"
#include "db/VhMSAccess.h"
#include "logic/access/dmMastCfg.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "logic/fi/utFILocation.h"
#include "logic/fi/utFIRecord.h"
#include "logic/reports/utRecordReports.h"
#include "ui/fi/fmFIPerson.h"
#include "ui/fi/uiFIPersonGrid.h"
#include "ui/fi/uiSpelling.h"
#include "ui/mni/uiCountyLookup.h"
#include "widgets/uiFieldBinder.h"
#include "widgets/uiLookupComboBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// The report library that Print hands to PreviewRecordReport.
const QString kReportLibrary = QStringLiteral("VEZized.dll");

// The FI module of `ctx`, once the modules the window works on are there.
TdtmFI& RequiredFI(TFIContext& ctx) {
    if (!ctx.dtmFI || !ctx.dtmMastCfg || !ctx.dtmCounties)
        throw Exception(QStringLiteral("The FI record window needs the FI, master configuration and county "
                                       "modules."));
    return *ctx.dtmFI;
}

// A function-local static shared by every window. It stays empty until SetPersonDialog fills it,
// and PersonDialog falls back to TfrmFIPerson while it is empty.
TfrmViewFI::TPersonDialog& PersonDialogSlot() {
    static TfrmViewFI::TPersonDialog dialog;
    return dialog;
}

} // namespace

// ---------------------------------------------------------------------------
// Creation

TfrmViewFI::TfrmViewFI(TFIContext& ctx, const TFIViewUser& user, QWidget* parent)
    : TKorThemeForm(parent ? parent : KorMainWindow()), FContext(ctx), FUser(user), FRecord(RequiredFI(ctx)),
      FPersons(FRecord, user) {
    setObjectName(QStringLiteral("frmViewFI"));
    setWindowTitle(QStringLiteral("FI Record View"));
    setMinimumSize(800, 500);
    setSizeGripEnabled(true);

    // The person commands' window parts.
    TFIPersonHooks hooks;
    // Entering MNI mode keeps the grid's Status editor open, because SetEditMode closes it in
    // every other mode.
    hooks.EnterPersonMode = [this] { SetEditMode(TEditMode::MNI); };
    hooks.ShowPersonDialog = [this] { return PersonDialog()(FContext, this); };
    hooks.PersonsReread = [this] { PersonsReread(); };
    hooks.ActivateWindow = [this] { activateWindow(); };
    FPersons.SetHooks(std::move(hooks));

    // The window's own view of the employees: narrowing it for the officer
    // pick lists leaves the search frame's list alone.
    TdtmMastCfg& cfg = *ctx.dtmMastCfg;
    // Owned by this window. FormShow opens it only in office mode, so in mobile mode it stays
    // closed.
    qryOfficers = NewFIOfficerQuery(cfg.dbEmpMast, this);
    // The person-status choices of the grid.
    if (!cfg.tblCfgChoices->Active())
        cfg.tblCfgChoices->Open();

    // The Create calls fill the panel and button pointers, so they must run before the addWidget
    // calls below. CreateMenus must run before setMenuBar takes mnuMain. The stretch factors 3 and
    // 2 share extra height between the persons and comments panels in that ratio.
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
    Speller->setObjectName(QStringLiteral("Speller"));
    Speller->SetUserName(user.UserName);
    // Needs memComments, so it comes after CreateComments.
    Speller->Attach(memComments);

    // Runs after every control exists, because it binds them to the data-set fields.
    BindFields();
    // The filter sees events for every object in the application; eventFilter narrows them to this
    // window's widgets while it is visible.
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
        grdPersons->CloseEditor();
}

bool TfrmViewFI::IsMobile() const {
    return FContext.dtmFI->IsMobile();
}

void TfrmViewFI::SetPersonDialog(TPersonDialog dialog) {
    PersonDialogSlot() = std::move(dialog);
}

// Returns the dialog set through SetPersonDialog if there is one, otherwise a lambda that runs
// TfrmFIPerson::Execute.
TfrmViewFI::TPersonDialog TfrmViewFI::PersonDialog() {
    if (PersonDialogSlot())
        return PersonDialogSlot();
    return [](TFIContext& ctx, QWidget* owner) { return TfrmFIPerson::Execute(ctx, false, owner); };
}

// ---------------------------------------------------------------------------
// Opening

void TfrmViewFI::Execute(TFIContext& ctx, const QString& fiNo, TFIViewMode mode, const TFIViewUser& user,
                         QWidget* parent) {
    if (!ctx.dtmFI)
        throw Exception(QStringLiteral("The FI module does not exist."));
    // Runs before the window is created, so a report that cannot be prepared raises without
    // building any window. The unique_ptr frees the window when Execute returns or DoFiView
    // throws.
    TFIRecordEditor::PrepareReport(*ctx.dtmFI, fiNo, mode == TFIViewMode::Add);
    std::unique_ptr<TfrmViewFI> window;
    {
        // The busy cursor lasts only while the window is constructed and is gone before the modal
        // loop starts.
        TBusyCursor busy;
        window = std::make_unique<TfrmViewFI>(ctx, user, parent);
    }
    window->DoFiView();
}

int TfrmViewFI::DoFiView() {
    // showEvent sets the number again only if it is still empty, which covers a show that does not
    // come through DoFiView.
    FRecord.SetFiNo(FRecord.ReportFiNo());
    return exec();
}

void TfrmViewFI::showEvent(QShowEvent* event) {
    TKorThemeForm::showEvent(event);
    // FShown limits FormShow to the first show, so showing the window again leaves the edit mode
    // and menus as they are.
    if (!FShown) {
        FShown = true;
        if (FRecord.FiNo().isEmpty())
            FRecord.SetFiNo(FRecord.ReportFiNo());
        Guarded([this] { FormShow(); });
    }
}

void TfrmViewFI::FormShow() {
    TdtmMastCfg& cfg = *FContext.dtmMastCfg;
    const bool mobile = IsMobile();

    // 1. The memo is out of the tab order and takes no Tab characters.
    memComments->setFocusPolicy(Qt::ClickFocus);
    memComments->setTabChangesFocus(true);

    // 2. Who may edit.
    const bool mayEdit = FRecord.MayEdit(FUser.Access);
    SetEditCommandsEnabled(mayEdit);
    // The focus goes to Exit only when editing is allowed, so that a first Esc from there closes
    // the window.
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
    // Opened once, on the first office-mode show. The binder then refreshes so that the lookups
    // can find the stored officer, and ApplyFixedReadOnly runs again after that refresh.
    if (!mobile && !qryOfficers->Active()) {
        // Every employee once, so that a stored officer shows.
        qryOfficers->Open();
        FBinder->UpdateControls();
        ApplyFixedReadOnly();
    }

    // 6. - 7.
    UpdateLinkToMNI();
    // Starts in no edit mode: every section is closed and the panels get the inactive colour.
    SetEditMode(TEditMode::None);

    // 8. The custom reports of the FI program group.
    mnuCustomReports->clear();
    const QStringList titles = RecordReports().CustomReports(*cfg.dbCFG, QStringLiteral("FI"), FiNo());
    for (const QString& title : titles) {
        QAction* a = mnuCustomReports->addAction(title);
        connect(a, &QAction::triggered, this,
                [this, title] { Guarded([this, title] { PrintCustomReport(title); }); });
    }
    mnuCustomReports->setEnabled(!titles.isEmpty());
}

void TfrmViewFI::SetEditCommandsEnabled(bool enabled) {
    // Also checked by ApplyReportType, so a read-only view never writes the type.
    FCanEdit = enabled;
    for (QPushButton* b :
         {btnEditHeader, btnDeletePerson, btnEditComments, btnEditLocation, btnAddPerson, btnEditPerson})
        b->setEnabled(enabled);
    for (QAction* a :
         {miEditHeader, miDeletePerson, miEditComments, miEditLocation, miAddPerson, miEditPerson})
        a->setEnabled(enabled);
    // Runs last because its result depends on miAddPerson, which was just enabled or disabled.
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

// Any other value, including None, falls through to red. For example, Intelligence gives yellow
// (255, 255, 0).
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
    // The memo's focus rules are reset unless Comments mode is entered. EditComments opens the
    // memo itself after this call.
    if (mode != TEditMode::Comments) {
        memComments->setFocusPolicy(Qt::ClickFocus);
        memComments->setTabChangesFocus(true);
    }
    // Entering MNI mode keeps an open grid editor; every other mode hands its value over and
    // closes it.
    if (mode != TEditMode::MNI)
        grdPersons->CloseEditor();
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
        // Only the panel whose mode matches gets the active colour; in None all four get the
        // inactive colour.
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
    const TFIReportType type = FRecord.ReportType();
    lblReportType->setText(FIReportTypeText(type));
    QPalette p = lblReportType->palette();
    p.setColor(QPalette::WindowText, ReportTypeColor(int(type)));
    lblReportType->setPalette(p);
    // The drop-down's item of the type (none for a report without one).
    cboReportType->setCurrentIndex(int(FIReportTypeTexts().indexOf(FIReportTypeText(type))));
    FRecord.ReportTypeShown(type);
}

void TfrmViewFI::ApplyReportType(int index) {
    // A read-only view ignores changes of the drop-down.
    if (!FCanEdit)
        return;
    FRecord.ApplyReportType(index);
    ShowReportType();
}

void TfrmViewFI::done(int result) {
    // A second call while the first is still posting returns at once. FClosing is cleared before
    // the result is used, so a refused close can be tried again.
    if (FClosing)
        return;
    FClosing = true;
    // An open Status editor hands its choice over first.
    grdPersons->CloseEditor();
    // The window stays open with the edits unless they were posted or given up.
    const bool mayClose = FRecord.PostPendingOrDiscard();
    FClosing = false;
    // When the edits were neither posted nor given up, the window stays open with them.
    if (mayClose)
        TKorThemeForm::done(result);
}

void TfrmViewFI::Guarded(const std::function<void()>& command) {
    // EAbort is dropped silently. Exception shows its Message and std::exception shows what(); any
    // other exception is passed on.
    try {
        command();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        ShowError(e.Message());
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------------------
// Sections

void TfrmViewFI::EditHeader() {
    // Each command checks its own button or action, so a key or menu item cannot run a disabled
    // command.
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
    // In office mode, starting location editing opens the officer pick list on the window's own
    // query.
    if (!IsMobile())
        FIOpenOfficerPickList(*qryOfficers);
}

void TfrmViewFI::EditComments() {
    if (!btnEditComments->isEnabled())
        return;
    // SetEditMode leaves the memo read-only. The lines after it make the memo writable, take Tab
    // as a character, and enable spelling and Save Comments.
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
    const QString text = FRecord.CommentsText();
    // Equal text skips setPlainText, which would clear the memo's undo history and move its
    // cursor.
    if (memComments->toPlainText() == text)
        return;
    // A counter, not a flag, so nested calls still balance; it marks the text change as one made
    // from the record.
    ++FShowingComments;
    memComments->setPlainText(text);
    --FShowingComments;
}

void TfrmViewFI::CommentsEdited() {
    // A read-only memo is never written to the record.
    if (memComments->isReadOnly())
        return;
    TFICommentWrite written = TFICommentWrite::NotOpen;
    // Starting the edit must not put the stored text back over what was
    // just typed.
    ++FWritingComments;
    // On an exception the counter is lowered first so that ShowComments can put the stored text
    // back, and then the error is rethrown.
    try {
        written = FRecord.WriteComments(memComments->toPlainText());
    } catch (...) {
        --FWritingComments;
        ShowComments();
        throw;
    }
    --FWritingComments;
    if (written == TFICommentWrite::Refused)
        ShowComments(); // refused (locked): the stored text again
}

void TfrmViewFI::SaveCommentsSoFar() {
    if (miSaveComments->isEnabled())
        FRecord.SaveCommentsSoFar();
}

void TfrmViewFI::SpellCheckComments() {
    if (miSpellCheck->isEnabled())
        Speller->CheckSpelling();
}

// ---------------------------------------------------------------------------
// Persons

void TfrmViewFI::PersonsReread() {
    // The grid gets the focus after the person list is read again.
    grdPersons->setFocus(Qt::OtherFocusReason);
    UpdateLinkToMNI();
}

void TfrmViewFI::UpdateLinkToMNI() {
    // The result depends on whether Add Person is enabled.
    miLinkToMNI->setEnabled(FPersons.LinkToMNIEnabled(miAddPerson->isEnabled()));
}

void TfrmViewFI::AddPerson() {
    if (btnAddPerson->isEnabled())
        FPersons.AddPerson();
}

void TfrmViewFI::EditPerson() {
    if (btnEditPerson->isEnabled())
        FPersons.EditPerson();
}

void TfrmViewFI::ViewPerson() {
    FPersons.ViewPerson();
}

void TfrmViewFI::DeletePerson() {
    if (!btnDeletePerson->isEnabled())
        return;
    FPersons.DeletePerson();
    UpdateLinkToMNI();
}

void TfrmViewFI::LinkToMNI() {
    // Link to MNI works only in office mode.
    if (IsMobile() || !miLinkToMNI->isEnabled())
        return;
    FPersons.LinkToMNI();
    UpdateLinkToMNI();
}

// ---------------------------------------------------------------------------
// Location

void TfrmViewFI::LocationEntryLeft(QWidget* entry) {
    // Leaving State refreshes the county lookup with the state's text and the COUNTY field. Any
    // other entry passes its field from FLocationFieldsLeft; eventFilter calls this only for
    // entries in that hash.
    if (entry == DBEdSTATE)
        lkpCOUNTY->StateChanged(DBEdSTATE->text(),
                                FContext.dtmFI->tblFI->FindField(QStringLiteral("COUNTY")));
    else
        FRecord.LocationFieldLeft(FLocationFieldsLeft.value(entry));
}

void TfrmViewFI::ValidateStreet() {
    // Address validation runs only in office mode and only while the location section is open.
    if (IsMobile() || FEditMode != TEditMode::Location)
        return;
    const TFILocationEntries entries{DBEdHOUSENU->text(), DBEdQUAD->text(),   DBEdSTREET->text(),
                                     DBEdHOUSESU->text(), DBEdCITY->text(),   DBEdSTATE->text(),
                                     DBEdZIP->text(),     DBEdZONE->text(),   DBEdDISTGRID->text(),
                                     DBEdGEOSUB2->text(), DBEdGEOSUB3->text()};
    // Declined sends the focus back to the house number, Written moves it to the suffix, and
    // Refused leaves it where it is.
    switch (FIValidateStreet(FRecord, entries)) {
    case TFIStreetResult::Declined:
        DBEdHOUSENU->setFocus(Qt::OtherFocusReason);
        break;
    case TFIStreetResult::Written:
        DBEdHOUSESU->setFocus(Qt::OtherFocusReason);
        break;
    case TFIStreetResult::Refused:
        break;
    }
}

void TfrmViewFI::OfficerChosen(TVhLookupComboBox* combo, int index) {
    // An index of -1 means nothing is chosen, so the call is skipped.
    if (index >= 0)
        FIChooseOfficer(*FContext.dtmFI->tblFI, *qryOfficers, combo->KeyField(), combo->itemData(index));
}

// ---------------------------------------------------------------------------
// Printing

void TfrmViewFI::Print() {
    // The pending edits are posted first; if posting fails, no preview is shown.
    if (!FRecord.PostPending())
        return;
    RecordReports().PreviewRecordReport(kReportLibrary, FUser.UserName, FiNo());
}

void TfrmViewFI::PrintCustomReport(const QString& title) {
    RecordReports().PrintCustomReport(title, QStringLiteral("FI"), FiNo(), FUser.UserName);
}

// ---------------------------------------------------------------------------
// Keys and focus

void TfrmViewFI::FocusChanged(QWidget* old, QWidget* now) {
    // Leaving the header ends Header mode; a pop-up or another window
    // taking the focus is no leave.
    if (FEditMode != TEditMode::Header || !old || !now || now->window() != this)
        return;
    // Header mode ends only when the focus moves from inside the header panel to a widget of this
    // window outside it.
    if (pnlHeader->isAncestorOf(old) && !pnlHeader->isAncestorOf(now))
        SetEditMode(TEditMode::None);
}

void TfrmViewFI::EscapePressed() {
    QWidget* focus = focusWidget();
    // Esc in the open memo writes its text first and gives it back click-only focus, with Tab
    // moving the focus again.
    if (focus == memComments && FEditMode == TEditMode::Comments) {
        CommentsEdited();
        memComments->setFocusPolicy(Qt::ClickFocus);
        memComments->setTabChangesFocus(true);
    }
    // The first Esc leaves the edit mode and puts the focus on Exit; an Esc while Exit has the
    // focus closes the window.
    if (focus != btnExit) {
        SetEditMode(TEditMode::None);
        btnExit->setFocus(Qt::OtherFocusReason);
    } else {
        close();
    }
}

bool TfrmViewFI::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Handled before the window check. The first printable, non-space key opens the closed list,
    // jumps to the matching item and is consumed.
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
    // Non-widgets, widgets of other windows, and events while this window is hidden go to the base
    // filter.
    if (!widget || widget->window() != this || !isVisible())
        return TKorThemeForm::eventFilter(watched, event);

    if (type == QEvent::FocusOut || type == QEvent::FocusIn) {
        auto* focus = static_cast<QFocusEvent*>(event);
        const Qt::FocusReason reason = focus->reason();
        // Focus moves caused by pop-ups or window activation do not count as entering or leaving
        // an entry.
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            return false;
        if (type == QEvent::FocusIn) {
            // Focusing the name lookup sorts the officers by name; focusing the number lookup
            // sorts them the other way.
            if (watched == lkpOFFNO || watched == lkpOFFNAME)
                Guarded([this, watched] { FISortOfficers(*qryOfficers, watched == lkpOFFNAME); });
            return false;
        }
        if (FLocationFieldsLeft.contains(widget))
            Guarded([this, widget] { LocationEntryLeft(widget); });
        return false;
    }

    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    // Keys are looked at once, as they reach the focused widget.
    if (widget != QApplication::focusWidget() && !(QApplication::focusWidget() == nullptr && widget == this))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    // The keypad modifier is removed so that keypad Enter counts as a plain Enter.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool inGridEditor = grdPersons->Editing() && grdPersons->isAncestorOf(widget);
    // Only unmodified Esc, F2, and Return or Enter in the grid or Street are taken. For example,
    // Ctrl+Esc is not handled.
    const bool handled =
        mods == Qt::NoModifier &&
        (k == Qt::Key_Escape || k == Qt::Key_F2 ||
         ((k == Qt::Key_Return || k == Qt::Key_Enter) && (widget == grdPersons || widget == DBEdSTREET)));
    // Keys typed into the grid's cell editor stay with the editor.
    if (!handled || inGridEditor)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Accepting the ShortcutOverride keeps the key from firing a shortcut, so it arrives here
        // again as a KeyPress.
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
        // In mobile mode, Enter in Street returns false so the entry receives the key itself.
        if (!IsMobile())
            Guarded([this] { ValidateStreet(); });
        else
            return false;
    }
    return true;
}
