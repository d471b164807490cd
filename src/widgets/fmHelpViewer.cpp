/*
 * Shows local HTML help pages in a window that never leaves one root folder, and keeps one such
 * window per contents page. TVhHelpBrowser sends every link and every resource through IsAllowed.
 * A refused link emits LinkRefused, and a refused resource gets empty data. TfrmHelpViewer ties
 * its toolbar actions to the browser's history, and it refreshes its title and status line from
 * the browser's signals. TVhHelpViewerHost can register itself with the global help object. It
 * opens or reuses a viewer for each request, keyed by contents page, and deletes every viewer when
 * it is destroyed.
 */
#include "widgets/fmHelpViewer.h"

#include "widgets/uiLogo.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

// --- TVhHelpBrowser ------------------------------------------------------------------

TVhHelpBrowser::TVhHelpBrowser(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("txtHelp"));
    // With external links off and links on, every clicked link goes through doSetSource and so
    // through IsAllowed.
    setOpenExternalLinks(false);
    setOpenLinks(true);
}

bool TVhHelpBrowser::IsAllowed(const QUrl& url) const {
    // Without a root folder every link and resource is refused.
    if (FRootFolder.isEmpty())
        return false;
    // Relative names belong to the page being loaded, else to the page shown.
    const QUrl base = FLoadingUrl.isValid() ? FLoadingUrl : source();
    QUrl absolute = url;
    // A relative name is resolved against the base; with no valid base it stays relative and fails
    // the local-file test below.
    if (url.isRelative() && base.isValid())
        absolute = base.resolved(url);
    // Only file URLs can pass; a web link is refused even if it looks like a path.
    if (!absolute.isLocalFile())
        return false;
    return TVhHtmlHelp::IsInsideFolder(absolute.toLocalFile(), FRootFolder);
}

QVariant TVhHelpBrowser::loadResource(int type, const QUrl& name) {
    // A refused resource is answered with empty data, not with no answer:
    // without an answer the document would read a local file itself.
    if (!IsAllowed(name))
        return QVariant(QByteArray());
    return QTextBrowser::loadResource(type, name);
}

void TVhHelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
    if (!IsAllowed(name)) {
        emit LinkRefused(name);
        return;
    }
    // A relative name is a page beside the one shown.
    const QUrl absolute = name.isRelative() && source().isValid() ? source().resolved(name) : name;
    // While the new page loads, resources it asks for resolve against it; the old source would
    // resolve "img/a.png" in the wrong folder.
    FLoadingUrl = absolute;
    QTextBrowser::doSetSource(absolute, type);
    // Cleared after the load so that later checks use the page actually shown.
    FLoadingUrl = QUrl();
}

// --- TfrmHelpViewer ------------------------------------------------------------------

TfrmHelpViewer::TfrmHelpViewer(const QString& helpFileName, const TVhHelpLocation& location, QWidget* parent)
    : TKorThemeForm(parent, Qt::Window), FHelpFileName(helpFileName), FLocation(location) {
    setObjectName(QStringLiteral("frmHelpViewer"));
    // Closing deletes the window; the host's QPointer entries then read null.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowIcon(VhProgramIcon());
    resize(780, 580);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    tbNavigation = new QToolBar(this);
    tbNavigation->setObjectName(QStringLiteral("tbNavigation"));
    tbNavigation->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actBack = tbNavigation->addAction(QStringLiteral("&Back"));
    actBack->setObjectName(QStringLiteral("actBack"));
    actBack->setShortcut(QKeySequence::Back);
    actForward = tbNavigation->addAction(QStringLiteral("&Forward"));
    actForward->setObjectName(QStringLiteral("actForward"));
    actForward->setShortcut(QKeySequence::Forward);
    actContents = tbNavigation->addAction(QStringLiteral("&Contents"));
    actContents->setObjectName(QStringLiteral("actContents"));
    actContents->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    layout->addWidget(tbNavigation);

    txtHelp = new TVhHelpBrowser(this);
    txtHelp->SetRootFolder(location.RootFolder);
    layout->addWidget(txtHelp, 1);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(lblStatus);

    // Both start disabled until the browser reports history it can move through.
    actBack->setEnabled(false);
    actForward->setEnabled(false);
    connect(actBack, &QAction::triggered, txtHelp, &QTextBrowser::backward);
    connect(actForward, &QAction::triggered, txtHelp, &QTextBrowser::forward);
    connect(actContents, &QAction::triggered, this, &TfrmHelpViewer::ShowContents);
    connect(txtHelp, &QTextBrowser::backwardAvailable, actBack, &QAction::setEnabled);
    connect(txtHelp, &QTextBrowser::forwardAvailable, actForward, &QAction::setEnabled);
    // Each page change clears an earlier refusal message and takes the new page's title.
    connect(txtHelp, &QTextBrowser::sourceChanged, this, [this] {
        lblStatus->clear();
        UpdateTitle();
    });
    connect(txtHelp, &TVhHelpBrowser::LinkRefused, this, [this](const QUrl& url) {
        lblStatus->setText(QStringLiteral("This link leads outside the help and is not opened: ") +
                           url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    });
    UpdateTitle();
}

QString TfrmHelpViewer::CurrentPage() const {
    return txtHelp->source().toLocalFile();
}

void TfrmHelpViewer::ShowContents() {
    // Goes through doSetSource as well, so the contents page must also lie inside the root folder.
    txtHelp->setSource(QUrl::fromLocalFile(FLocation.ContentsPage));
}

bool TfrmHelpViewer::ShowPage(const QString& page) {
    const QFileInfo fi(page);
    // The page must be an existing file inside the root; the browser then loads its canonical
    // path.
    if (!fi.isFile() || !TVhHtmlHelp::IsInsideFolder(page, FLocation.RootFolder))
        return false;
    txtHelp->setSource(QUrl::fromLocalFile(fi.canonicalFilePath()));
    return true;
}

void TfrmHelpViewer::UpdateTitle() {
    const QString title = txtHelp->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Field Interview Help")
                                   : QStringLiteral("Field Interview Help - ") + title);
}

// --- TVhHelpViewerHost ---------------------------------------------------------------

TVhHelpViewerHost::TVhHelpViewerHost(bool install) {
    if (install) {
        InstallVhHtmlHelp();
        VhHtmlHelp()->SetViewer(this);
        FInstalled = true;
    }
}

TVhHelpViewerHost::~TVhHelpViewerHost() {
    // Unregisters only while it is still the registered viewer, so a host registered later stays
    // in place.
    if (FInstalled && VhHtmlHelp() && VhHtmlHelp()->Viewer() == this)
        VhHtmlHelp()->SetViewer(nullptr);
    CloseAll();
}

void TVhHelpViewerHost::ShowHelp(QObject* owner, const QString& helpFileName, const TVhHelpLocation& location,
                                 int command, qintptr data) {
    Q_UNUSED(command);
    Q_UNUSED(data); // every request opens at the contents page
    QWidget* parent = qobject_cast<QWidget*>(owner);
    // Without a widget owner the active modal window is preferred, then the active window; with
    // neither, the viewer is a top-level window.
    if (!parent)
        parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                   : QApplication::activeWindow();
    if (parent)
        parent = parent->window();
    QPointer<TfrmHelpViewer> viewer = FViewers.value(location.ContentsPage);
    // A viewer under another window may be out of reach (behind a modal
    // window): a new one is made under the window asking.
    if (viewer && viewer->parentWidget() != parent) {
        // The closed viewer deletes itself, and the insert below replaces its map entry.
        viewer->close();
        viewer = nullptr;
    }
    if (!viewer) {
        viewer = new TfrmHelpViewer(helpFileName, location, parent);
        FViewers.insert(location.ContentsPage, viewer);
    }
    // A reused viewer also returns to the contents page, because the command and data are not
    // used.
    viewer->ShowContents();
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

void TVhHelpViewerHost::CloseAll() {
    // Works on a copy so that the map is already empty while the viewers close.
    const auto viewers = FViewers;
    FViewers.clear();
    for (const QPointer<TfrmHelpViewer>& viewer : viewers) {
        if (viewer) {
            // Delete-on-close is turned off because each window is deleted right away below, not
            // later through the event loop.
            viewer->setAttribute(Qt::WA_DeleteOnClose, false);
            viewer->close();
            delete viewer.data();
        }
    }
}

QList<TfrmHelpViewer*> TVhHelpViewerHost::Viewers() const {
    QList<TfrmHelpViewer*> result;
    // Viewers that were already deleted are skipped, so only living windows are listed.
    for (const QPointer<TfrmHelpViewer>& viewer : FViewers)
        if (viewer)
            result.append(viewer.data());
    return result;
}
