#pragma once
// The About box.
//
// Two pages with hidden tabs.  "About": the product logo, the program group,
// module and version of the program file, the configuration file in use and
// the database access type, a parent-application line (hidden when the box
// describes the running program itself), the legal notice and warning, and the
// buttons "File &Versions" and "OK".  "File Versions": every module loaded
// into the process (the program and its shared libraries) with its version
// and full path, sortable by clicking a column title; "OK" returns to the
// first page.
//
// The names shown come from the application info (VhApplicationInfo.h) when
// it has them, otherwise from the program file's version values.  Nothing
// secret is shown: no connection string and no password.
//
//   ShowAboutBox(ctx);     // modal; the configuration file of the context's modules

#include "widgets/uiThemeSupport.h"

#include <QList>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QWidget;
class TFIContext;
struct TVhLoadedModule;

class TfrmAbout : public TKorThemeForm {
    Q_OBJECT
    Q_PROPERTY(QString Filename READ Filename WRITE SetFilename)

public:
    // The columns of the file-versions list.
    enum { colName = 0, colVersion = 1, colFullPath = 2 };

    // Filename := the running program; the About page; sorted by name, ascending.
    explicit TfrmAbout(QWidget* parent = nullptr);

    // The file the box describes, stored as a full path in the file system's
    // own spelling.
    QString Filename() const { return FFilename; }
    void SetFilename(const QString& value);

    // The configuration file shown (the main configuration file in use).
    void SetConfigurationFile(const QString& path);

    // Fills the labels and captions from the file (runs when the box is shown).
    void FormShow();

    // "File &Versions": lists the loaded modules and shows their page; when
    // the list of modules cannot be read the About page stays.
    void btnFileVersionsClick();
    // Fills the list with `modules`, sorted with the current sort settings.
    void FillFileVersions(const QList<TVhLoadedModule>& modules);
    // A click on a column title: the sort column again flips the direction,
    // another column becomes the sort column, ascending.
    void lvFileVersionsColumnClick(int column);
    int SortColumn() const { return iSortColumn; }
    bool SortDescending() const { return bSortDescending; }

    // The rows of the list as shown (after sorting): name, version, full path.
    QList<QStringList> FileVersionRows() const;

    // Shows the About page / the File Versions page.
    void ShowAboutPage();
    void ShowFileVersionsPage();
    bool FileVersionsPageShown() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStackedWidget* pcAbout = nullptr;
    QWidget* tsAbout = nullptr;
    QWidget* tsFileVersions = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* lblPROGRAM_GROUP = nullptr;
    QLabel* lblMODULE_NAME = nullptr;
    QLabel* lblVERSION_NO = nullptr;
    QWidget* pnlParentAppInfo = nullptr;
    QLabel* lblParentAppInfo = nullptr;
    QLabel* lblVarnholtIni = nullptr;
    QLabel* lblDBAccessTypes = nullptr;
    QPlainTextEdit* mmLegalNotice = nullptr;
    QPlainTextEdit* mmWarning = nullptr;
    QPushButton* btnFileVersions = nullptr;
    QPushButton* btnOK = nullptr;
    QTableView* lvFileVersions = nullptr;
    QPushButton* btnOk2 = nullptr;

    void Sort();

    QString FFilename;
    QString FConfigurationFile;
    int iSortColumn = 0;
    bool bSortDescending = false;
    bool FShownOnce = false;
    QStandardItemModel* FModel = nullptr;
    QSortFilterProxyModel* FSorted = nullptr;
};

// Shows the About box modally and frees it.  `configurationFile`: the main
// configuration file in use.
void ShowAboutBox(const QString& configurationFile);
// The same with the configuration file of the context's data modules.
void ShowAboutBox(TFIContext& ctx);
