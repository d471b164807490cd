#pragma once
// The program's help viewer.
//
// TfrmHelpViewer shows the HTML pages of one help (VhHtmlHelp.h) with Back,
// Forward and Contents.  It shows pages only from the help's own folder:
// links that lead elsewhere (another folder, the web, mail) are not followed
// and the status line says so; pictures and style sheets from outside the
// folder are not loaded.
//
// TVhHelpViewerHost is the viewer of the program's help handler: one window
// per help, reused (and brought to the front at its contents page) when the
// same help is asked for again; all are closed at program end.
//
//   TVhHelpViewerHost host;            // installs itself into VhHtmlHelp()
//   ApplicationHelpContents();

#include "logic/help/VhHtmlHelp.h"
#include "widgets/uiThemeSupport.h"

#include <QMap>
#include <QPointer>
#include <QTextBrowser>

class QAction;
class QLabel;
class QToolBar;

// A text browser that stays inside one folder.
class TVhHelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TVhHelpBrowser(QWidget* parent = nullptr);

    void SetRootFolder(const QString& folder) { FRootFolder = folder; }
    QString RootFolder() const { return FRootFolder; }
    // True when `url` names a file inside the root folder.
    bool IsAllowed(const QUrl& url) const;

    QVariant loadResource(int type, const QUrl& name) override;

signals:
    // A link that leads outside the help was not followed.
    void LinkRefused(const QUrl& url);

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
    QString FRootFolder;
    QUrl FLoadingUrl; // the page being loaded
};

class TfrmHelpViewer : public TKorThemeForm {
    Q_OBJECT
public:
    // A viewer on the help at `location` (not shown yet).
    TfrmHelpViewer(const QString& helpFileName, const TVhHelpLocation& location, QWidget* parent = nullptr);

    QString HelpFileName() const { return FHelpFileName; }
    const TVhHelpLocation& Location() const { return FLocation; }
    // The page shown (a local file path).
    QString CurrentPage() const;

    // Shows the contents page.
    void ShowContents();
    // Shows a page of the help (a path inside its folder); false (nothing
    // changes) for a page outside it or a page that does not exist.
    bool ShowPage(const QString& page);

private:
    QToolBar* tbNavigation = nullptr;
    QAction* actBack = nullptr;
    QAction* actForward = nullptr;
    QAction* actContents = nullptr;
    TVhHelpBrowser* txtHelp = nullptr;
    QLabel* lblStatus = nullptr;

    void UpdateTitle();

    QString FHelpFileName;
    TVhHelpLocation FLocation;
};

class TVhHelpViewerHost final : public IVhHelpViewer {
public:
    // Installs itself as the viewer of the program's help handler (when one
    // exists) unless `install` is false; uninstalls and closes its windows
    // when destroyed.
    explicit TVhHelpViewerHost(bool install = true);
    ~TVhHelpViewerHost() override;
    TVhHelpViewerHost(const TVhHelpViewerHost&) = delete;
    TVhHelpViewerHost& operator=(const TVhHelpViewerHost&) = delete;

    void ShowHelp(QObject* owner, const QString& helpFileName, const TVhHelpLocation& location, int command,
                  qintptr data) override;
    void CloseAll() override;

    // The open viewers.
    QList<TfrmHelpViewer*> Viewers() const;

private:
    QMap<QString, QPointer<TfrmHelpViewer>> FViewers; // by contents page
    bool FInstalled = false;
};
