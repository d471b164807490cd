/*
 * Lists the saved searches stored for one program name and personnel number, lets the user open,
 * rename and delete them, and writes each change back through one query. Every list entry owns its
 * search object, so clearing or deleting an entry frees that search. SetProgramName and SetPerNo
 * each reload the list through ReadEntries. SaveSearch appends a row and then opens the in-place
 * editor, and EntryEdited writes the edited name back. While the code itself changes entries it
 * raises the FLoading counter, which makes EntryEdited ignore the resulting itemChanged signals.
 * An event filter on the list turns Enter into Open and turns tooltip events into the fixed-width
 * hint window.
 */
#include "ui/search/faSavedSearches.h"

#include "core/utErrors.h"
#include "core/utUserPrompts.h"
#include "db/VhConfigInfo.h"
#include "db/VhMSAccess.h"
#include "db/VhSQLDatabase.h"
#include "logic/access/dmAccess.h"
#include "logic/context/utFIContext.h"
#include "logic/search/utSavedSearches.h"
#include "widgets/uiIcons.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

// The maximum name length; TSearchNameDelegate applies it to the in-place editor.
constexpr int SearchNameLength = 60;

// An entry of the list: its caption is the search name, its data the saved
// search (owned).  Entries sort by caption without regard to letter case.
class TSavedSearchItem final : public QListWidgetItem {
public:
    // The unique_ptr takes ownership of `search`. CommittedName starts as the first caption, so
    // only a real edit counts as a rename. The editable flag lets editItem open an editor even
    // though the list has no edit triggers.
    TSavedSearchItem(const QString& name, TVhSavedSearch* search)
        : QListWidgetItem(name), Search(search), CommittedName(name) {
        setFlags(flags() | Qt::ItemIsEditable);
    }
    // Compares without regard to letter case and breaks ties case-sensitively, so names that
    // differ only in case still get a fixed order: "Search 1" sorts before "search 1" because 'S'
    // precedes 's'.
    bool operator<(const QListWidgetItem& other) const override {
        const int c = text().compare(other.text(), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : text() < other.text();
    }

    // Freed together with the item, whether by clear() or by delete.
    std::unique_ptr<TVhSavedSearch> Search;
    QString CommittedName; // the name as last stored
};

// The unchecked cast holds because ReadEntries and SaveSearch, the only places that add entries,
// always add TSavedSearchItem objects.
TSavedSearchItem* Entry(QListWidgetItem* item) {
    return static_cast<TSavedSearchItem*>(item);
}

// The in-place editor takes no more characters than the column holds.
class TSearchNameDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The length limit is set only when the default editor is a line edit.
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setMaxLength(SearchNameLength);
        return editor;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// TMyHintWindow

TMyHintWindow::TMyHintWindow(QWidget* parent) : QLabel(parent, Qt::ToolTip) {
    setObjectName(QStringLiteral("SavedSearchHint"));
    // The TypeWriter hint and the fixed pitch let Qt fall back to another monospaced face if this
    // one is missing.
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    setFont(fixed);
    // Plain text, so a summary that contains markup characters is shown as written.
    setTextFormat(Qt::PlainText);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMargin(3);
    // Tooltip colour roles with a filled background, so the label looks like a normal tooltip.
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
}

void TMyHintWindow::ActivateHint(const QString& text, const QPoint& globalPos) {
    // ShowHint passes an empty text when no entry is under the cursor, which hides the window.
    if (text.isEmpty()) {
        hide();
        return;
    }
    // Turns CRLF pairs into single newlines before the label lays the text out.
    setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The window is sized to the new text before it is placed and shown.
    adjustSize();
    // Placed 2 px to the right of and 18 px below the cursor, so the pointer does not cover the
    // hint.
    move(globalPos + QPoint(2, 18));
    show();
}

// ---------------------------------------------------------------------------
// TfraSavedSearches

TfraSavedSearches::TfraSavedSearches(TFIContext& ctx, QWidget* parent) : QFrame(parent), FContext(ctx) {
    setObjectName(QStringLiteral("fraSavedSearches"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    gbSavedSearches = new QGroupBox(QStringLiteral("Saved Searches"), this);
    gbSavedSearches->setObjectName(QStringLiteral("gbSavedSearches"));
    layout->addWidget(gbSavedSearches);
    auto* groupLayout = new QVBoxLayout(gbSavedSearches);
    groupLayout->setContentsMargins(2, 2, 2, 2);
    lvSavedSearches = new QListWidget(gbSavedSearches);
    lvSavedSearches->setObjectName(QStringLiteral("lvSavedSearches"));
    // With sorting on, every added entry is placed according to TSavedSearchItem::operator<.
    lvSavedSearches->setSortingEnabled(true);
    lvSavedSearches->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts only from code: RenameSelected and SaveSearch call editItem.
    lvSavedSearches->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvSavedSearches->setContextMenuPolicy(Qt::CustomContextMenu);
    lvSavedSearches->setItemDelegate(new TSearchNameDelegate(lvSavedSearches));
    groupLayout->addWidget(lvSavedSearches);

    pmSavedSearches = new QMenu(this);
    pmSavedSearches->setObjectName(QStringLiteral("pmSavedSearches"));
    // The default action is Open, the same command a double click or Enter runs.
    miOpen = pmSavedSearches->addAction(QStringLiteral("Open"), this, &TfraSavedSearches::OpenSelected);
    miOpen->setObjectName(QStringLiteral("miOpen"));
    pmSavedSearches->setDefaultAction(miOpen);
    miDelete = pmSavedSearches->addAction(QStringLiteral("Delete"), this, &TfraSavedSearches::DeleteSelected);
    miDelete->setObjectName(QStringLiteral("miDelete"));
    miRename =
        pmSavedSearches->addAction(QStringLiteral("Rename..."), this, &TfraSavedSearches::RenameSelected);
    miRename->setObjectName(QStringLiteral("miRename"));
    miRefresh =
        pmSavedSearches->addAction(QStringLiteral("Refresh"), this, &TfraSavedSearches::RefreshSavedList);
    miRefresh->setObjectName(QStringLiteral("miRefresh"));
    // The menu position comes in viewport coordinates and is mapped to screen coordinates.
    connect(lvSavedSearches, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        pmSavedSearches->popup(lvSavedSearches->viewport()->mapToGlobal(pos));
    });
    connect(lvSavedSearches, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The clicked entry is made current first, because OpenSelected acts on the current entry.
        lvSavedSearches->setCurrentItem(item);
        OpenSelected();
    });
    // itemChanged also fires when code adds or changes entries; EntryEdited relies on FLoading to
    // tell those apart from user edits.
    connect(lvSavedSearches, &QListWidget::itemChanged, this, &TfraSavedSearches::EntryEdited);
    lvSavedSearches->installEventFilter(this);
    // The filter on the list catches keys and focus loss; the filter on the viewport catches
    // tooltip, leave, click and wheel events.
    lvSavedSearches->viewport()->installEventFilter(this);

    qrySavedSearches = new TVhMSQuery(this);
    qrySavedSearches->setObjectName(QStringLiteral("qrySavedSearches"));
    qrySavedSearches->SetSQLText(SavedSearchesSql());
    qrySavedSearches->ParamByName(QStringLiteral("ProgramName")).SetDataType(TVhFieldType::String);
    qrySavedSearches->ParamByName(QStringLiteral("PerNo")).SetDataType(TVhFieldType::String);
    // A user's own searches need no record locks.
    qrySavedSearches->SetRecordLocksMake(false);

    // 1. - 2.
    FHintWindow = new TMyHintWindow(this);
    // The handler stops the timer, so each start yields a single timeout 100 ms later.
    FMakeVisibleTimer = new QTimer(this);
    FMakeVisibleTimer->setInterval(100);
    connect(FMakeVisibleTimer, &QTimer::timeout, this, &TfraSavedSearches::MakeVisibleTimerTimer);
    // Applies the default white-on-black list colours.
    SetUseWindowsFontsAndColors(false);
    // 3. The program's file name (no list yet: the connection comes next).
    FProgramName = SavedSearchProgramName(
        ctx.ProgramPath().isEmpty() ? QCoreApplication::applicationFilePath() : ctx.ProgramPath());
    // 4. Office workstation: the access module's connection, and the list of
    //    whoever signs in.
    VhConfigInfo = new TVhConfigInfo(this, ctx.ProgramPath());
    VhConfigInfo->setObjectName(QStringLiteral("VhConfigInfo"));
    // On a mobile workstation nothing is connected here; the owner sets Connection and PerNo.
    if (!VhConfigInfo->IsMobile()) {
        if (!ctx.dtmAccess)
            throw Exception(QStringLiteral("The saved searches need the access data module."));
        qrySavedSearches->SetConnection(ctx.dtmAccess->dbEmpMast);
        // The handler is registered with this frame as its owner.
        ctx.dtmAccess->AddAfterLoginEvent([this](QObject* sender) { AfterLogin(sender); }, this);
        // If a user is already signed in, their list is loaded at once rather than waiting for the
        // next sign-in.
        if (!ctx.dtmAccess->UserName().isEmpty())
            AfterLogin(ctx.dtmAccess);
    }
}

TfraSavedSearches::~TfraSavedSearches() {
    // The timer is stopped, and the list's signals to this frame are cut, so nothing calls this
    // frame's slots while its child widgets are being destroyed.
    FMakeVisibleTimer->stop();
    // The entries free their searches.
    disconnect(lvSavedSearches, nullptr, this, nullptr);
}

void TfraSavedSearches::AfterLogin(QObject* Sender) {
    auto* access = qobject_cast<TdtmAccess*>(Sender);
    // If the sender is not the access module, the module from the context is used.
    if (!access)
        access = FContext.dtmAccess;
    // SetPerNo reloads the list for the signed-in user.
    SetPerNo(access->GetLoginPERNO(access->UserName()));
}

// ---------------------------------------------------------------------------
// Properties

void TfraSavedSearches::SetProgramName(const QString& Value) {
    FProgramName = Value;
    LoadSearchList();
}

void TfraSavedSearches::SetPerNo(const QString& Value) {
    FPerNo = Value;
    LoadSearchList();
}

TVhSQLDatabase* TfraSavedSearches::Connection() const {
    return qrySavedSearches->Connection();
}

void TfraSavedSearches::SetConnection(TVhSQLDatabase* Value) {
    // The query is closed before the connection changes. Nothing is reloaded here; setting PerNo
    // or calling LoadSearchList does that.
    qrySavedSearches->Close();
    qrySavedSearches->SetConnection(Value);
}

void TfraSavedSearches::SetUseWindowsFontsAndColors(bool Value) {
    FUseWindowsFontsAndColors = Value;
    ApplyColours();
}

void TfraSavedSearches::ApplyColours() {
    // The frame and the list keep their parent's font (nothing is set on them).
    QPalette p = lvSavedSearches->palette();
    // true takes the base and text colours from the application palette; false uses white text on
    // black.
    if (FUseWindowsFontsAndColors) {
        const QPalette system = QApplication::palette();
        p.setColor(QPalette::Base, system.color(QPalette::Base));
        p.setColor(QPalette::Text, system.color(QPalette::Text));
    } else {
        p.setColor(QPalette::Base, QColor(Qt::black));
        p.setColor(QPalette::Text, QColor(Qt::white));
    }
    lvSavedSearches->setPalette(p);
}

void TfraSavedSearches::SetShowHideSavedSearchesMenuItem(QAction* Value) {
    // Only the previous action's connections to this frame are removed, so an action that is
    // replaced no longer toggles the panel.
    if (FShowHideSavedSearchesMenuItem)
        disconnect(FShowHideSavedSearchesMenuItem, nullptr, this, nullptr);
    FShowHideSavedSearchesMenuItem = Value;
    if (Value)
        connect(Value, &QAction::triggered, this, [this] { setVisible(isHidden()); });
    UpdateMenuItemCaption();
}

void TfraSavedSearches::setVisible(bool visible) {
    QFrame::setVisible(visible);
    if (gbSavedSearches)
        gbSavedSearches->setVisible(visible);
    if (FSavedSearchesSplitter)
        FSavedSearchesSplitter->setVisible(visible);
    // Hiding the panel also hides any hint that is still showing.
    if (!visible && FHintWindow)
        FHintWindow->hide();
    UpdateMenuItemCaption();
}

void TfraSavedSearches::UpdateMenuItemCaption() {
    if (FShowHideSavedSearchesMenuItem)
        FShowHideSavedSearchesMenuItem->setText(isHidden() ? QStringLiteral("Show Saved Sea&rches")
                                                           : QStringLiteral("Hide Saved Sea&rches"));
}

QString TfraSavedSearches::DuplicateNameMessage() {
    return QStringLiteral(
        "A search with the name you specified already exists.\r\nSpecify a different search name.");
}

// ---------------------------------------------------------------------------
// The list

QStringList TfraSavedSearches::SearchNames() const {
    QStringList names;
    // The names come in list order, which is the sorted order.
    for (int i = 0; i < lvSavedSearches->count(); ++i)
        names << lvSavedSearches->item(i)->text();
    return names;
}

TVhSavedSearch* TfraSavedSearches::EntrySearch(const QListWidgetItem* item) {
    return item ? static_cast<const TSavedSearchItem*>(item)->Search.get() : nullptr;
}

QListWidgetItem* TfraSavedSearches::FindEntry(const QString& name) const {
    // A linear search that returns the first entry matching regardless of letter case.
    for (int i = 0; i < lvSavedSearches->count(); ++i)
        if (lvSavedSearches->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
            return lvSavedSearches->item(i);
    return nullptr;
}

void TfraSavedSearches::ReadEntries(bool select, int selectIndex) {
    // FLoading stays raised for the whole reload and is restored on every exit, including
    // exceptions, so the itemChanged signals from addItem are not taken as renames. Adding one,
    // rather than setting it to one, allows nested calls.
    const QScopedValueRollback<int> loading(FLoading, FLoading + 1);
    FHintWindow->hide();
    // Clearing deletes the items, and each item frees its search.
    lvSavedSearches->clear(); // the entries free their searches
    TVhMSQuery& q = *qrySavedSearches;
    q.Close();
    if (!q.Connection())
        return;
    q.ParamByName(QStringLiteral("ProgramName")).SetAsString(FProgramName);
    q.ParamByName(QStringLiteral("PerNo")).SetAsString(FPerNo);
    // Errors from opening the query propagate to the caller.
    q.Open();
    const QIcon icon = VhStandardIcon(QStyle::SP_FileDialogDetailedView, this);
    for (q.First(); !q.Eof(); q.Next()) {
        auto* item = new TSavedSearchItem(
            q.FieldByName(QStringLiteral("SearchName")).AsString(),
            new TVhSavedSearch(q.FieldByName(QStringLiteral("SearchState")).AsString(),
                               q.FieldByName(QStringLiteral("UniqueKey")).AsString(),
                               q.FieldByName(QStringLiteral("SearchSummary")).AsString()));
        item->setIcon(icon);
        lvSavedSearches->addItem(item);
    }
    const int count = lvSavedSearches->count();
    // Example: with 3 entries, a selectIndex of 1 selects the second entry, while 5 or -1 selects
    // the last one.
    if (!select || count == 0)
        return;
    // The entry at that position, else the last one.
    QListWidgetItem* item =
        lvSavedSearches->item(selectIndex >= 0 && selectIndex < count ? selectIndex : count - 1);
    lvSavedSearches->setCurrentItem(item);
    lvSavedSearches->scrollToItem(item);
}

void TfraSavedSearches::LoadSearchList() {
    ReadEntries(false, -1);
}

void TfraSavedSearches::RefreshSavedList() {
    // Only the row number is kept, so after the reload that row may hold a different entry if rows
    // were added or removed meanwhile.
    ReadEntries(true, lvSavedSearches->currentItem() ? lvSavedSearches->currentRow() : -1);
}

// ---------------------------------------------------------------------------
// Commands

void TfraSavedSearches::SaveSearch(const QString& ASearchState, const QString& ASearchSummary) {
    // The list is read again first, so the new name is chosen against the current rows and the
    // query is open for Append.
    RefreshSavedList();
    const QString name = NextSavedSearchName(SearchNames());
    // The key written to the row is whatever this search object reports as its UniqueKey.
    auto* search = new TVhSavedSearch(ASearchState, ASearchSummary);
    auto* item = new TSavedSearchItem(name, search);
    item->setIcon(VhStandardIcon(QStyle::SP_FileDialogDetailedView, this));
    {
        // Added while FLoading is raised, so adding the entry is not taken as a rename.
        const QScopedValueRollback<int> loading(FLoading, FLoading + 1);
        lvSavedSearches->addItem(item);
    }
    TVhMSQuery& q = *qrySavedSearches;
    try {
        q.Append();
        q.FieldByName(QStringLiteral("UniqueKey")).SetAsString(search->UniqueKey());
        q.FieldByName(QStringLiteral("ProgramName")).SetAsString(FProgramName);
        q.FieldByName(QStringLiteral("PerNo")).SetAsString(FPerNo);
        q.FieldByName(QStringLiteral("SearchName")).SetAsString(name);
        q.FieldByName(QStringLiteral("SearchState")).SetAsString(ASearchState);
        q.FieldByName(QStringLiteral("SearchSummary")).SetAsString(ASearchSummary);
        q.Post();
    } catch (...) {
        // An insert still pending is cancelled. The entry is deleted, which also removes it from
        // the list, and the error is rethrown to the caller.
        if (q.Active() && q.State() != TVhDataSetState::Browse)
            q.Cancel();
        const QScopedValueRollback<int> loading(FLoading, FLoading + 1);
        delete item;
        throw;
    }
    // The panel is shown and pending events are processed before the editor opens, so the entry is
    // on screen when editing starts.
    setVisible(true);
    QCoreApplication::processEvents();
    lvSavedSearches->setCurrentItem(item);
    lvSavedSearches->scrollToItem(item);
    // When the editor commits, EntryEdited stores the new name; if the name is left unchanged,
    // nothing more is written.
    lvSavedSearches->editItem(item);
}

void TfraSavedSearches::OpenSelected() {
    const TVhSavedSearch* search = EntrySearch(lvSavedSearches->currentItem());
    // Nothing happens when no entry is current or no handler is set.
    if (search && OnOpenSearch)
        OnOpenSearch(search->StateStr());
}

void TfraSavedSearches::RenameSelected() {
    // This works despite NoEditTriggers because every entry carries ItemIsEditable.
    if (QListWidgetItem* item = lvSavedSearches->currentItem())
        lvSavedSearches->editItem(item);
}

void TfraSavedSearches::DeleteSelected() {
    QListWidgetItem* selected = lvSavedSearches->currentItem();
    if (!selected)
        return;
    // The entry is found again by its key: the list read again may hold
    // another entry at its place (deleted from another workstation).
    const QString key = EntrySearch(selected)->UniqueKey();
    RefreshSavedList();
    QListWidgetItem* item = nullptr;
    for (int i = 0; i < lvSavedSearches->count() && !item; ++i)
        if (EntrySearch(lvSavedSearches->item(i))->UniqueKey() == key)
            item = lvSavedSearches->item(i);
    if (!item)
        return; // its row is gone already, and the entry with it
    TVhMSQuery& q = *qrySavedSearches;
    // If the row is not found in the reopened query, nothing is deleted from the table, but the
    // entry is still removed from the list.
    if (q.Locate(QStringLiteral("UniqueKey"), key))
        q.Delete();
    const QScopedValueRollback<int> loading(FLoading, FLoading + 1);
    // Deleting the item also removes it from the list.
    delete item;
}

void TfraSavedSearches::EntryEdited(QListWidgetItem* changed) {
    // A raised FLoading means the change came from code, not from the user.
    if (FLoading > 0 || !changed)
        return;
    TSavedSearchItem* item = Entry(changed);
    const QString name = item->text();
    // itemChanged also fires for changes other than the caption, such as the icon; those leave the
    // name as it was.
    if (name == item->CommittedName)
        return;
    // The old caption is put back while FLoading is raised, so restoring it does not run this
    // method again.
    auto restore = [&] {
        const QScopedValueRollback<int> loading(FLoading, FLoading + 1);
        item->setText(item->CommittedName);
    };
    // A name that is empty or consists only of spaces is rejected without a message.
    if (name.trimmed().isEmpty()) {
        restore();
        return;
    }
    // The check receives all the current names together with the entry's own row.
    if (SavedSearchNameTaken(SearchNames(), name, lvSavedSearches->row(item))) {
        restore();
        UserPrompts().MessageDlg(DuplicateNameMessage(), TMsgDlgType::mtError, mbOK);
        return;
    }
    if (const TVhSavedSearch* search = item->Search.get()) {
        // The row as the table holds it now: one deleted meanwhile is not found.
        TVhMSQuery& q = *qrySavedSearches;
        // Reopening with the same parameters reads the rows as the table holds them now.
        q.Close();
        q.Open();
        if (q.Locate(QStringLiteral("UniqueKey"), search->UniqueKey())) {
            q.Edit();
            q.FieldByName(QStringLiteral("SearchName")).SetAsString(name);
            q.Post();
        }
    }
    // CommittedName takes the new name even when the row was not found.
    item->CommittedName = name;
    // The scroll is deferred by 100 ms, so it runs after control has returned to the event loop.
    FMakeVisibleTimer->start();
}

void TfraSavedSearches::MakeVisibleTimerTimer() {
    // Stopping the timer makes each start fire once.
    FMakeVisibleTimer->stop();
    if (QListWidgetItem* item = lvSavedSearches->currentItem())
        lvSavedSearches->scrollToItem(item);
}

// ---------------------------------------------------------------------------
// Keys and hints

void TfraSavedSearches::ShowHint(const QPoint& viewportPos, const QPoint& globalPos) {
    // When itemAt finds no entry, the hint receives an empty text and hides.
    const TVhSavedSearch* search = EntrySearch(lvSavedSearches->itemAt(viewportPos));
    FHintWindow->ActivateHint(search ? search->Summary() : QString(), globalPos);
}

bool TfraSavedSearches::eventFilter(QObject* watched, QEvent* event) {
    // (While a name is edited the keys go to the editor, not to the list.)
    if (watched == lvSavedSearches && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return and Enter open the selected entry and are consumed, so the list does not process
        // them.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OpenSelected();
            return true;
        }
    }
    if (watched == lvSavedSearches->viewport()) {
        switch (event->type()) {
        case QEvent::ToolTip: {
            const auto* help = static_cast<QHelpEvent*>(event);
            // The event is consumed, so Qt's own tooltip is not shown in addition to the hint
            // window.
            ShowHint(help->pos(), help->globalPos());
            return true;
        }
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            // The hint hides when the cursor leaves the list, on a click or on a wheel turn; the
            // event still goes on to the base class.
            FHintWindow->hide();
            break;
        default:
            break;
        }
    }
    // Any other key press, or loss of focus, on the list hides the hint.
    if (watched == lvSavedSearches &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::FocusOut))
        FHintWindow->hide();
    return QFrame::eventFilter(watched, event);
}
