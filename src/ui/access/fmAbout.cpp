/*
 * Shows an About dialog with two pages in a stacked widget: the About page with program group,
 * module, version, configuration file, access type, legal notice and warning, and a File Versions
 * page listing the process's loaded modules in a sortable table. The constructor builds every
 * widget and points the box at the running program; the texts that depend on the described file's
 * version information are filled only on the first show (FormShow), so SetFilename and
 * SetConfigurationFile made before exec still take effect. The File Versions button fills a model
 * that a proxy sorts stably by the clicked column. ShowAboutBox runs the dialog modally.
 */
#include "ui/access/fmAbout.h"

#include "db/VhConfigInfo.h"
#include "logic/access/VhApplicationInfo.h"
#include "logic/access/VhFileVersionInfo.h"
#include "logic/access/dmMastCfg.h"
#include "logic/access/utLoadedModules.h"
#include "logic/context/utFIContext.h"
#include "logic/fi/dmFI.h"
#include "widgets/uiLogo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextOption>
#include <QVBoxLayout>

namespace {

const char* const kLegalNotice =
    "\n  Field Interview is a module of the Records Management Suite.\n\n"
    "This program and its documentation are provided to the agency that licensed the suite, for recording, "
    "finding, reviewing and printing field-interview reports. Their use is governed by that licence. "
    "Copying the program or passing it on outside the licensed agency is not permitted.  \n";

const char* const kWarning =
    "WARNING: This system holds law-enforcement information. \n"
    "Access is limited to authorised users for official purposes. \n"
    "Unauthorised access, use or disclosure of its information may be punishable by law.\n";

// Compares two keys with ASCII letters folded to lower case.
int CompareAsciiFolded(const QString& a, const QString& b) {
    // Only the common length is compared character by character; letters outside A to Z are
    // compared by their code unit, so "abc" against "ABD" gives -1 at the third character.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t ca = a.at(i).unicode();
        char16_t cb = b.at(i).unicode();
        if (ca >= u'A' && ca <= u'Z')
            ca = char16_t(ca + (u'a' - u'A'));
        if (cb >= u'A' && cb <= u'Z')
            cb = char16_t(cb + (u'a' - u'A'));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one key is a prefix of the other, the shorter sorts first: "Qt" before "qt5".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Sorts the file-version rows by the text of the sort column, letter case
// of ASCII letters ignored; rows with equal keys keep their order.
class TFileVersionsSort final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // Both cells are compared by their display text.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        return CompareAsciiFolded(left.data().toString(), right.data().toString()) < 0;
    }
};

// A bold caption label for the left column of the info grids.
QLabel* Caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// Value labels carry an object name so they can be found by name, and can be selected with the
// mouse so their text can be copied.
QLabel* Value(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

} // namespace

// CustomizeWindowHint with only title, system menu and close hints leaves the dialog without
// minimise and maximise buttons; the fixed-size hint goes with setFixedSize below.
TfrmAbout::TfrmAbout(QWidget* parent)
    : TKorThemeForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                                Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(VhProgramIcon());

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    pcAbout = new QStackedWidget(this);
    pcAbout->setObjectName(QStringLiteral("pcAbout"));
    main->addWidget(pcAbout);

    // --- page "About" --------------------------------------------------------------
    tsAbout = new QWidget(pcAbout);
    tsAbout->setObjectName(QStringLiteral("tsAbout"));
    auto* aboutLayout = new QVBoxLayout(tsAbout);
    aboutLayout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout();
    aboutLayout->addLayout(top, 1);

    auto* pnlPicture = new QFrame(tsAbout);
    pnlPicture->setObjectName(QStringLiteral("pnlPicture"));
    pnlPicture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlPicture->setAutoFillBackground(true);
    QPalette white = pnlPicture->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlPicture->setPalette(white);
    auto* pictureLayout = new QVBoxLayout(pnlPicture);
    imgLogo = new QLabel(pnlPicture);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(VhBadge(128));
    imgLogo->setAlignment(Qt::AlignCenter);
    pictureLayout->addWidget(imgLogo);
    // The picture panel keeps a fixed width so the grids to its right take the rest of the row.
    pnlPicture->setFixedWidth(160);
    top->addWidget(pnlPicture);

    auto* right = new QVBoxLayout();
    top->addLayout(right, 1);
    auto* moduleGrid = new QGridLayout();
    moduleGrid->setColumnStretch(1, 1);
    lblPROGRAM_GROUP = Value("lblPROGRAM_GROUP", tsAbout);
    lblMODULE_NAME = Value("lblMODULE_NAME", tsAbout);
    lblVERSION_NO = Value("lblVERSION_NO", tsAbout);
    moduleGrid->addWidget(Caption(QStringLiteral("Program Group"), tsAbout), 0, 0);
    moduleGrid->addWidget(lblPROGRAM_GROUP, 0, 1);
    moduleGrid->addWidget(Caption(QStringLiteral("Module"), tsAbout), 1, 0);
    moduleGrid->addWidget(lblMODULE_NAME, 1, 1);
    moduleGrid->addWidget(Caption(QStringLiteral("Version"), tsAbout), 2, 0);
    moduleGrid->addWidget(lblVERSION_NO, 2, 1);
    right->addLayout(moduleGrid);

    // The parent-application row sits on its own panel so FormShow can hide it as a whole.
    pnlParentAppInfo = new QWidget(tsAbout);
    pnlParentAppInfo->setObjectName(QStringLiteral("pnlParentAppInfo"));
    auto* parentLayout = new QGridLayout(pnlParentAppInfo);
    parentLayout->setContentsMargins(0, 0, 0, 0);
    parentLayout->setColumnStretch(1, 1);
    lblParentAppInfo = Value("lblParentAppInfo", pnlParentAppInfo);
    parentLayout->addWidget(Caption(QStringLiteral("Parent Application"), pnlParentAppInfo), 0, 0);
    parentLayout->addWidget(lblParentAppInfo, 0, 1);
    right->addWidget(pnlParentAppInfo);

    auto* configGrid = new QGridLayout();
    configGrid->setColumnStretch(1, 1);
    lblVarnholtIni = Value("lblVarnholtIni", tsAbout);
    lblDBAccessTypes = Value("lblDBAccessTypes", tsAbout);
    configGrid->addWidget(Caption(QStringLiteral("Configuration File"), tsAbout), 0, 0);
    configGrid->addWidget(lblVarnholtIni, 0, 1);
    configGrid->addWidget(Caption(QStringLiteral("Database Access Type"), tsAbout), 1, 0);
    configGrid->addWidget(lblDBAccessTypes, 1, 1);
    right->addLayout(configGrid);

    // The notice is set here as written and trimmed once in FormShow.
    mmLegalNotice = new QPlainTextEdit(tsAbout);
    mmLegalNotice->setObjectName(QStringLiteral("mmLegalNotice"));
    mmLegalNotice->setReadOnly(true);
    mmLegalNotice->setPlainText(QString::fromUtf8(kLegalNotice));
    right->addWidget(mmLegalNotice, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnFileVersions = new QPushButton(QStringLiteral("File &Versions"), tsAbout);
    btnFileVersions->setObjectName(QStringLiteral("btnFileVersions"));
    // With auto-default off, focus on this button does not make it the default, so Enter keeps
    // pressing OK.
    btnFileVersions->setAutoDefault(false);
    btnOK = new QPushButton(QStringLiteral("OK"), tsAbout);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    buttons->addWidget(btnFileVersions);
    buttons->addWidget(btnOK);
    right->addLayout(buttons);

    auto* pnlWarning = new QFrame(tsAbout);
    pnlWarning->setObjectName(QStringLiteral("pnlWarning"));
    pnlWarning->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* warningLayout = new QVBoxLayout(pnlWarning);
    warningLayout->setContentsMargins(2, 2, 2, 2);
    mmWarning = new QPlainTextEdit(pnlWarning);
    mmWarning->setObjectName(QStringLiteral("mmWarning"));
    mmWarning->setReadOnly(true);
    mmWarning->setFrameStyle(QFrame::NoFrame);
    mmWarning->setPlainText(QString::fromUtf8(kWarning));
    QTextOption centred = mmWarning->document()->defaultTextOption();
    centred.setAlignment(Qt::AlignHCenter);
    mmWarning->document()->setDefaultTextOption(centred);
    mmWarning->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mmWarning->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for four lines plus 8 pixels of margin; FormShow joins the warning into one paragraph
    // that wraps inside this height, with no scroll bars.
    mmWarning->setFixedHeight(mmWarning->fontMetrics().lineSpacing() * 4 + 8);
    warningLayout->addWidget(mmWarning);
    aboutLayout->addWidget(pnlWarning);
    pcAbout->addWidget(tsAbout);

    // --- page "File Versions" --------------------------------------------------------
    tsFileVersions = new QWidget(pcAbout);
    tsFileVersions->setObjectName(QStringLiteral("tsFileVersions"));
    auto* versionsLayout = new QVBoxLayout(tsFileVersions);
    versionsLayout->setContentsMargins(0, 0, 0, 0);
    // Three columns: name, version, full path; the view shows them through the sorting proxy.
    FModel = new QStandardItemModel(0, 3, this);
    FModel->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Version"), QStringLiteral("Full Path")});
    FSorted = new TFileVersionsSort(this);
    FSorted->setSourceModel(FModel);
    // Without dynamic sorting the proxy reorders only when Sort() calls sort, not when rows are
    // added.
    FSorted->setDynamicSortFilter(false);
    lvFileVersions = new QTableView(tsFileVersions);
    lvFileVersions->setObjectName(QStringLiteral("lvFileVersions"));
    lvFileVersions->setModel(FSorted);
    lvFileVersions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFileVersions->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFileVersions->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view does not sort on header clicks itself; lvFileVersionsColumnClick decides the column
    // and direction and the header only shows the indicator.
    lvFileVersions->setSortingEnabled(false);
    lvFileVersions->verticalHeader()->hide();
    lvFileVersions->horizontalHeader()->setSortIndicatorShown(true);
    lvFileVersions->horizontalHeader()->setSectionsClickable(true);
    lvFileVersions->horizontalHeader()->setStretchLastSection(true);
    lvFileVersions->setColumnWidth(colName, 200);
    lvFileVersions->setColumnWidth(colVersion, 90);
    lvFileVersions->setWordWrap(false);
    versionsLayout->addWidget(lvFileVersions, 1);
    auto* okRow = new QHBoxLayout();
    okRow->addStretch(1);
    btnOk2 = new QPushButton(QStringLiteral("OK"), tsFileVersions);
    btnOk2->setObjectName(QStringLiteral("btnOk2"));
    okRow->addWidget(btnOk2);
    versionsLayout->addLayout(okRow);
    pcAbout->addWidget(tsFileVersions);

    // OK on the About page closes the dialog; OK on the File Versions page only returns to the
    // About page.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnFileVersions, &QPushButton::clicked, this, &TfrmAbout::btnFileVersionsClick);
    connect(btnOk2, &QPushButton::clicked, this, &TfrmAbout::ShowAboutPage);
    connect(lvFileVersions->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TfrmAbout::lvFileVersionsColumnClick);

    setFixedSize(640, 440);

    // Creation: the running program, the About page, sorted by name ascending.
    SetFilename(QCoreApplication::applicationFilePath());
    ShowAboutPage();
    iSortColumn = 0;
    bSortDescending = false;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmAbout::SetFilename(const QString& value) {
    // The path is made absolute and cleaned; the canonical path, with links resolved, is used when
    // the file exists, and the absolute path otherwise, since canonicalFilePath is empty for a
    // missing file.
    const QFileInfo fi(QDir::cleanPath(QFileInfo(value).absoluteFilePath()));
    const QString canonical = fi.canonicalFilePath();
    FFilename = canonical.isEmpty() ? fi.absoluteFilePath() : canonical;
}

void TfrmAbout::SetConfigurationFile(const QString& path) {
    FConfigurationFile = path;
    // Before the first show the label is still to be filled, and FormShow takes the path from
    // FConfigurationFile then.
    if (FShownOnce)
        lblVarnholtIni->setText(path);
}

void TfrmAbout::showEvent(QShowEvent* event) {
    // FormShow runs before the base show so the texts are in place when the dialog is first drawn,
    // and only once, so a second show keeps them.
    if (!FShownOnce)
        FormShow();
    TKorThemeForm::showEvent(event);
}

void TfrmAbout::FormShow() {
    FShownOnce = true;
    // Program group and module name come from the application information together with the
    // described file's product name, description and file version.
    const TVhFileVersionInfo version(FFilename);
    const TVhVersionInfo values{version.ProductName(), version.FileDescription(), version.FileVersion()};
    const QString group = ApplicationGroupName(VhApplicationInfo(), values);
    const QString name = ApplicationModuleName(VhApplicationInfo(), values);
    setWindowTitle(QStringLiteral("About ") + name);
    lblPROGRAM_GROUP->setText(group);
    lblMODULE_NAME->setText(name);
    lblVERSION_NO->setText(QFileInfo(FFilename).fileName() + QLatin1Char(' ') + version.FileVersion());

    lblVarnholtIni->setText(FConfigurationFile);
    const QString access = version.Value(QStringLiteral("DataAccessMethod"));
    // When the file's version information has no DataAccessMethod value, "SQL Server" is shown.
    lblDBAccessTypes->setText(access == TVhFileVersionInfo::ValueNotAvailable() ? QStringLiteral("SQL Server")
                                                                                : access);

    // Trimming drops the notice's leading blank lines and trailing spaces; in the warning, each
    // line ends with a space before its line feed, so removing the breaks gives "purposes.
    // Unauthorised" with one space between sentences.
    mmLegalNotice->setPlainText(mmLegalNotice->toPlainText().trimmed());
    QString warning = mmWarning->toPlainText();
    warning.remove(QLatin1Char('\r'));
    warning.remove(QLatin1Char('\n'));
    mmWarning->setPlainText(warning.trimmed());

    // The parent application: the running program when the box describes
    // another file.
    bool showParent = false;
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    const QString exePath =
        exe.canonicalFilePath().isEmpty() ? exe.absoluteFilePath() : exe.canonicalFilePath();
    const QString exeName = QFileInfo(exePath).fileName();
    // Only file names are compared, ignoring case, so a file with the program's name in another
    // folder is taken as the program itself and no parent row is shown.
    if (exeName.compare(QFileInfo(FFilename).fileName(), Qt::CaseInsensitive) != 0) {
        const TVhFileVersionInfo parentVersion(exePath);
        // The parent row is shown only when the running program has version information of its
        // own.
        if (parentVersion.HasVersionInfo()) {
            lblParentAppInfo->setText(exeName + QLatin1Char(' ') + parentVersion.FileVersion());
            showParent = true;
        }
    }
    pnlParentAppInfo->setVisible(showParent);
}

void TfrmAbout::btnFileVersionsClick() {
    bool ok = false;
    // LoadedModules reports failure through ok; on failure the About page stays shown and the
    // table keeps its earlier rows.
    const QList<TVhLoadedModule> modules = LoadedModules(&ok);
    if (!ok) {
        ShowAboutPage();
        return;
    }
    FillFileVersions(modules);
    ShowFileVersionsPage();
}

void TfrmAbout::FillFileVersions(const QList<TVhLoadedModule>& modules) {
    // Old rows are removed first, so each click lists the modules loaded at that moment.
    FModel->removeRows(0, FModel->rowCount());
    for (const TVhLoadedModule& m : modules) {
        QList<QStandardItem*> row;
        for (const QString& text : {m.Name, m.Version, m.FullPath}) {
            auto* item = new QStandardItem(text);
            item->setEditable(false);
            row.append(item);
        }
        FModel->appendRow(row);
    }
    Sort();
}

void TfrmAbout::lvFileVersionsColumnClick(int column) {
    // Clicking the sorted column again flips its direction; another column starts ascending.
    if (column == iSortColumn) {
        bSortDescending = !bSortDescending;
    } else {
        iSortColumn = column;
        bSortDescending = false;
    }
    Sort();
}

void TfrmAbout::Sort() {
    const Qt::SortOrder order = bSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder;
    // Sorting again from the source order keeps rows with equal keys in
    // the order the process lists them.
    FSorted->sort(-1);
    // The proxy's sort keeps the order of equal rows, so after sort(-1) brings back the source
    // order, equal keys stay in the order the process listed them.
    FSorted->sort(iSortColumn, order);
    lvFileVersions->horizontalHeader()->setSortIndicator(iSortColumn, order);
}

// Rows are read through the proxy, so they come in the order shown, each with all three columns as
// text.
QList<QStringList> TfrmAbout::FileVersionRows() const {
    QList<QStringList> rows;
    for (int r = 0; r < FSorted->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < FSorted->columnCount(); ++c)
            row.append(FSorted->index(r, c).data().toString());
        rows.append(row);
    }
    return rows;
}

// The default button is moved to the visible page's OK so Enter presses the button that can be
// seen.
void TfrmAbout::ShowAboutPage() {
    pcAbout->setCurrentWidget(tsAbout);
    btnOk2->setDefault(false);
    btnOK->setDefault(true);
    btnOK->setFocus();
}

void TfrmAbout::ShowFileVersionsPage() {
    pcAbout->setCurrentWidget(tsFileVersions);
    btnOK->setDefault(false);
    btnOk2->setDefault(true);
    lvFileVersions->setFocus();
}

bool TfrmAbout::FileVersionsPageShown() const {
    return pcAbout->currentWidget() == tsFileVersions;
}

// Escape on the About page and every other key are left to the base form.
void TfrmAbout::keyPressEvent(QKeyEvent* event) {
    // Escape on the File Versions page is its OK button: back to the About page.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && FileVersionsPageShown()) {
        ShowAboutPage();
        event->accept();
        return;
    }
    TKorThemeForm::keyPressEvent(event);
}

// The dialog lives on the stack for the length of exec; the configuration file is set before exec
// so the first show puts it on its label.
void ShowAboutBox(const QString& configurationFile) {
    TfrmAbout about(KorMainWindow());
    about.SetConfigurationFile(configurationFile);
    about.exec();
}

void ShowAboutBox(TFIContext& ctx) {
    QString config;
    // The master configuration's file is preferred, then the one dtmFI knows; with neither the
    // configuration label stays empty.
    if (ctx.dtmMastCfg && ctx.dtmMastCfg->VhConfigInfo)
        config = ctx.dtmMastCfg->VhConfigInfo->VarnholtIni();
    else if (ctx.dtmFI)
        config = ctx.dtmFI->VhConfigInfo().VarnholtIni();
    ShowAboutBox(config);
}
