// The About box, the version values of program files and the list of the
// modules loaded into the process.
#include "fiVersion.h"
#include "logic/access/VhApplicationInfo.h"
#include "logic/access/VhFileVersionInfo.h"
#include "logic/access/utLoadedModules.h"
#include "support/tsModalDriver.h"
#include "support/tsNamedChild.h"
#include "ui/access/fmAbout.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <gnu/libc-version.h>
#include <sqlite3.h>

namespace {

// The controls of the About box, found by object name.
struct TAboutUi {
    // Each control is looked up once, here, so a test reads widget state through these pointers
    // rather than searching the form again. The parameter is a const QObject*, so a TAboutUi can
    // also be built for a form that is reached only as a QWidget, as the modal test does after its
    // cast.
    explicit TAboutUi(const QObject* form)
        : pcAbout(NamedChild<QWidget>(form, "pcAbout")),
          lblPROGRAM_GROUP(NamedChild<QLabel>(form, "lblPROGRAM_GROUP")),
          lblMODULE_NAME(NamedChild<QLabel>(form, "lblMODULE_NAME")),
          lblVERSION_NO(NamedChild<QLabel>(form, "lblVERSION_NO")),
          pnlParentAppInfo(NamedChild<QWidget>(form, "pnlParentAppInfo")),
          lblParentAppInfo(NamedChild<QLabel>(form, "lblParentAppInfo")),
          lblVarnholtIni(NamedChild<QLabel>(form, "lblVarnholtIni")),
          lblDBAccessTypes(NamedChild<QLabel>(form, "lblDBAccessTypes")),
          mmLegalNotice(NamedChild<QPlainTextEdit>(form, "mmLegalNotice")),
          mmWarning(NamedChild<QPlainTextEdit>(form, "mmWarning")),
          btnFileVersions(NamedChild<QPushButton>(form, "btnFileVersions")),
          btnOK(NamedChild<QPushButton>(form, "btnOK")),
          lvFileVersions(NamedChild<QTableView>(form, "lvFileVersions")),
          btnOk2(NamedChild<QPushButton>(form, "btnOk2")) {}

    // pagesAndButtons requires this to be a QStackedWidget, so the About and File Versions pages
    // change only through the buttons and Escape, never through tabs.
    QWidget* pcAbout;
    QLabel* lblPROGRAM_GROUP;
    QLabel* lblMODULE_NAME;
    QLabel* lblVERSION_NO;
    // Hidden while the box describes the running program. It is shown only when the described file
    // has a different name, compared without regard to letter case.
    QWidget* pnlParentAppInfo;
    QLabel* lblParentAppInfo;
    QLabel* lblVarnholtIni;
    QLabel* lblDBAccessTypes;
    QPlainTextEdit* mmLegalNotice;
    QPlainTextEdit* mmWarning;
    QPushButton* btnFileVersions;
    QPushButton* btnOK;
    // Holds the Name, Version and Full Path columns of the loaded modules. ClickTitle sorts it by
    // clicking its horizontal header.
    QTableView* lvFileVersions;
    // The OK button of the File Versions page. It becomes the default button there and returns to
    // the About page instead of closing the box.
    QPushButton* btnOk2;
};

// Returns the path on success and an empty QString when the file cannot be opened, so a test can
// create a file and name it in one expression.
QString WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(bytes);
    return path;
}

// Only the last path component, because the version labels and the module list use the bare file
// name, not the directory.
QString ProgramFileName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// Picks one cell from each row, keeping row order. Every row must hold more than column cells,
// because at() is not range-checked in release builds.
QStringList Column(const QList<QStringList>& rows, int column) {
    QStringList result;
    for (const QStringList& row : rows)
        result.append(row.at(column));
    return result;
}

// ASCII letters folded, as the list compares.
QString Folded(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return r;
}

// Checks adjacent pairs only, which is enough for an order relation. Equal folded keys pass either
// way, so tied rows such as "LIBA.so" and "liba.so" may appear in any order. An empty list or a
// single row counts as sorted. QString's operator< compares UTF-16 code units, so "10" comes
// before "9".
bool SortedByColumn(const QList<QStringList>& rows, int column, bool descending) {
    for (int i = 1; i < rows.size(); ++i) {
        const QString a = Folded(rows.at(i - 1).at(column));
        const QString b = Folded(rows.at(i).at(column));
        // Ascending fails when the later key is smaller, and descending fails when the earlier one
        // is. For example, "libb" followed by "liba" fails ascending because "liba" < "libb".
        if (descending ? a < b : b < a)
            return false;
    }
    return true;
}

// Sorts through a real mouse click on the header viewport, the path a user's click takes, instead
// of calling lvFileVersionsColumnClick directly.
void ClickTitle(TfrmAbout& about, int column) {
    QHeaderView* header = TAboutUi(&about).lvFileVersions->horizontalHeader();
    // sectionViewportPosition already allows for horizontal scrolling. A section at 120 with width
    // 100 is clicked at x = 170, halfway down the header's height.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

// QtTest runs each private slot as one test case. The slot ending in _data supplies the rows for
// the slot of the same name without that suffix.
class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void versionValuesOfFiles();
    void versionRecordWithoutEndIsIgnored();
    void sharedLibraryNameVersion_data();
    void sharedLibraryNameVersion();
    void parseProcessMaps();
    void loadedModulesOfThisProcess();
    void aboutPage();
    void aboutPageForAnotherFile();
    void filenameIsStoredAsFullPath();
    void fileVersionsPageAndSorting();
    void equalKeysKeepTheirOrder();
    void pagesAndButtons();
    void showAboutBoxIsModalAndShowsTheConfigurationFile();
};

// The expected texts come from the FI_ macros compiled into this program, so they must agree with
// the version record embedded in the same binary.
void TestAbout::versionValuesOfFiles() {
    // The running program.
    const TVhFileVersionInfo program(QCoreApplication::applicationFilePath());
    QVERIFY(program.HasVersionInfo());
    QCOMPARE(program.ProductName(), QStringLiteral(FI_PRODUCT_NAME));
    QCOMPARE(program.FileDescription(), QStringLiteral(FI_FILE_DESCRIPTION));
    QCOMPARE(program.FileVersion(), QStringLiteral(FI_FILE_VERSION));
    QCOMPARE(program.CompanyName(), QStringLiteral(FI_COMPANY_NAME));
    QVERIFY(program.Value(QStringLiteral("DataAccessMethod")).contains(QStringLiteral("SQLite")));
    // Any key that is not in the record gives the placeholder text rather than an empty string.
    QCOMPARE(program.Value(QStringLiteral("NoSuchKey")), QStringLiteral("Value Not Available"));
    QCOMPARE(TVhFileVersionInfo::ProgramValues().value(QStringLiteral("FileVersion")),
             QStringLiteral(FI_FILE_VERSION));

    // A copy of it: the values are read from the file itself.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    // The copy yields the same map as ProgramValues, which shows the values are read from the
    // file's bytes and not from its path or the running process.
    QCOMPARE(TVhFileVersionInfo::ReadValues(copy), TVhFileVersionInfo::ProgramValues());

    // Files without version values.
    const QString text =
        WriteFile(dir.filePath(QStringLiteral("notes.txt")), "VhVersionInfo ProductName=x\n");
    const QString empty = WriteFile(dir.filePath(QStringLiteral("empty")), QByteArray());
    // Covers a plain text file, a zero-length file, a path that does not exist, a directory and an
    // empty path. Each must report no version info and the placeholder for every value.
    for (const QString& file :
         {text, empty, dir.filePath(QStringLiteral("missing")), dir.path(), QString()}) {
        const TVhFileVersionInfo info(file);
        QVERIFY2(!info.HasVersionInfo(), qPrintable(file));
        QCOMPARE(info.FileVersion(), QStringLiteral("Value Not Available"));
        QCOMPARE(info.ProductName(), QStringLiteral("Value Not Available"));
        QCOMPARE(info.FileDescription(), QStringLiteral("Value Not Available"));
    }
}

void TestAbout::versionRecordWithoutEndIsIgnored() {
    QTemporaryDir dir;
    // Put together here: a whole record written as one literal would be a
    // version record of this test program.
    QByteArray record("junk\x01VhVersion");
    // The fields are separated by \x01 bytes, and \x01\x02 closes the record. The bytes before the
    // first \x01 and after the close are ignored. FileDescription is absent here, so it falls back
    // to the placeholder.
    record += "Info\x01ProductName=Other\x01";
    record += "FileVersion=9.9\x01\x02tail";
    const QString good = WriteFile(dir.filePath(QStringLiteral("good.bin")), record);
    const TVhFileVersionInfo info(good);
    QCOMPARE(info.ProductName(), QStringLiteral("Other"));
    QCOMPARE(info.FileVersion(), QStringLiteral("9.9"));
    QCOMPARE(info.FileDescription(), QStringLiteral("Value Not Available"));

    // The five bytes removed are the \x02 and "tail". The record is then left open after its last
    // \x01, and the whole file is rejected rather than partly read.
    record.chop(5); // no end mark
    const QString cut = WriteFile(dir.filePath(QStringLiteral("cut.bin")), record);
    QVERIFY(!TVhFileVersionInfo(cut).HasVersionInfo());
}

// The version is whatever follows ".so." and only when it consists of digits and dots. "1.7"
// before ".so" is not used, and the suffix "1a" gives an empty version.
void TestAbout::sharedLibraryNameVersion_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("version");
    QTest::newRow("full version") << "libQt6Core.so.6.4.2"
                                  << "6.4.2";
    QTest::newRow("major only") << "libpq.so.5"
                                << "5";
    QTest::newRow("no version") << "libqoffscreen.so"
                                << "";
    QTest::newRow("version in the name only") << "libhunspell-1.7.so.0.0.1"
                                              << "0.0.1";
    QTest::newRow("not a library") << "fi"
                                   << "";
    QTest::newRow("letters after .so.") << "libx.so.1a"
                                        << "";
}

// QFETCH reads the current row's cells by column name and type. QtTest calls this slot once per
// newRow.
void TestAbout::sharedLibraryNameVersion() {
    QFETCH(QString, fileName);
    QFETCH(QString, version);
    QCOMPARE(SharedLibraryNameVersion(fileName), version);
}

// The input follows the /proc maps layout: address range, permissions, offset, device, inode and
// path. Expected: the program comes first; the second libQt6Core mapping is merged into one entry;
// lines without a path, [heap], the locale data and the font file are left out; a path containing
// a space is kept whole; and " (deleted)" is dropped.
void TestAbout::parseProcessMaps() {
    const QString program = QStringLiteral("/opt/fi/bin/fi");
    const QString maps = QStringLiteral(
        "55d0c0000000-55d0c0010000 r--p 00000000 08:01 1234   /opt/fi/bin/fi\n"
        "55d0c0010000-55d0c0020000 r-xp 00010000 08:01 1234   /opt/fi/bin/fi\n"
        "7f0000000000-7f0000001000 r--p 00000000 08:01 55     /usr/lib/x86_64-linux-gnu/libQt6Core.so.6.4.2\n"
        "7f0000001000-7f0000002000 r--p 00000000 08:01 56     /usr/lib/locale/C.utf8/LC_CTYPE\n"
        "7f0000002000-7f0000003000 r--p 00000000 08:01 57     /opt/my plugins/libthing.so\n"
        "7f0000003000-7f0000004000 r--p 00000000 08:01 58     /tmp/libgone.so.2 (deleted)\n"
        "7f0000004000-7f0000005000 rw-p 00000000 00:00 0      [heap]\n"
        "7f0000005000-7f0000006000 rw-p 00000000 00:00 0 \n"
        "7f0000006000-7f0000007000 r--p 00000000 08:01 55     /usr/lib/x86_64-linux-gnu/libQt6Core.so.6.4.2\n"
        "7f0000007000-7f0000008000 r--p 00000000 08:01 59     /usr/share/fonts/DejaVuSans.ttf\n");
    // The program path is passed in so that the program's own mapping is listed even though its
    // name has no ".so".
    const QList<TVhLoadedModule> modules = ParseProcessMaps(maps, program);
    QStringList names;
    QStringList paths;
    for (const TVhLoadedModule& m : modules) {
        names.append(m.Name);
        paths.append(m.FullPath);
    }
    QCOMPARE(names, (QStringList{QStringLiteral("fi"), QStringLiteral("libQt6Core.so.6.4.2"),
                                 QStringLiteral("libthing.so"), QStringLiteral("libgone.so.2")}));
    QCOMPARE(paths.at(2), QStringLiteral("/opt/my plugins/libthing.so"));
    QCOMPARE(paths.at(3), QStringLiteral("/tmp/libgone.so.2"));
    QCOMPARE(modules.at(1).Version, QString::fromLatin1(qVersion())); // Qt says its own release
    // libthing.so has no suffix after ".so", so its version is empty.
    QCOMPARE(modules.at(2).Version, QString());
    // "2" comes from the file name suffix, even though /tmp/libgone.so.2 need not exist.
    QCOMPARE(modules.at(3).Version, QStringLiteral("2"));
    QCOMPARE(modules.at(0).Version, QString()); // the file does not exist here
    // Empty input gives an empty list, without even an entry for the program.
    QVERIFY(ParseProcessMaps(QString(), program).isEmpty());
}

void TestAbout::loadedModulesOfThisProcess() {
    bool ok = false;
    // ok reports whether the module list of the running process could be read. The test requires
    // it before trusting the list.
    const QList<TVhLoadedModule> modules = LoadedModules(&ok);
    QVERIFY(ok);
    QVERIFY(modules.size() > 5);
    QHash<QString, TVhLoadedModule> byName;
    for (const TVhLoadedModule& m : modules) {
        QVERIFY2(QFileInfo(m.FullPath).isAbsolute(), qPrintable(m.FullPath));
        // Name must equal the last component of an absolute FullPath.
        QCOMPARE(QFileInfo(m.FullPath).fileName(), m.Name);
        // byName keeps the last module of each name. Afterwards only the presence of the program
        // and its entry are used.
        byName.insert(m.Name, m);
    }
    QVERIFY(byName.contains(ProgramFileName()));
    QCOMPARE(byName.value(ProgramFileName()).Version, QStringLiteral(FI_FILE_VERSION));
    bool sawQt = false;
    bool sawLibc = false;
    bool sawSqlite = false;
    // The expected libc and SQLite versions are what the loaded libraries report at run time.
    // These can differ from the digits in their file names, e.g. libc.so.6.
    for (const TVhLoadedModule& m : modules) {
        if (m.Name.startsWith(QLatin1String("libQt6Core.so"))) {
            sawQt = true;
            QCOMPARE(m.Version, QString::fromLatin1(qVersion()));
        } else if (m.Name.startsWith(QLatin1String("libc.so"))) {
            sawLibc = true;
            QCOMPARE(m.Version, QString::fromLatin1(gnu_get_libc_version()));
        } else if (m.Name.startsWith(QLatin1String("libsqlite3.so"))) {
            sawSqlite = true;
            QCOMPARE(m.Version, QString::fromLatin1(sqlite3_libversion()));
        }
    }
    QVERIFY(sawQt);
    QVERIFY(sawLibc);
    QVERIFY(sawSqlite);
}

void TestAbout::aboutPage() {
    TfrmAbout about;
    const TAboutUi ui(&about);
    about.SetConfigurationFile(QStringLiteral("/srv/ws/Varnholt.Cfg/Varnholt.ini"));
    about.show();
    QCOMPARE(about.windowTitle(), QStringLiteral("About " FI_FILE_DESCRIPTION));
    QCOMPARE(ui.lblPROGRAM_GROUP->text(), QStringLiteral(FI_PRODUCT_NAME));
    QCOMPARE(ui.lblMODULE_NAME->text(), QStringLiteral(FI_FILE_DESCRIPTION));
    // The program file name and its file version are joined by one space, e.g. a program "fi" with
    // version "2.0" gives "fi 2.0".
    QCOMPARE(ui.lblVERSION_NO->text(), ProgramFileName() + QStringLiteral(" " FI_FILE_VERSION));
    QCOMPARE(ui.lblVarnholtIni->text(), QStringLiteral("/srv/ws/Varnholt.Cfg/Varnholt.ini"));
    // The label shows the DataAccessMethod value, which versionValuesOfFiles requires to contain
    // "SQLite".
    QCOMPARE(ui.lblDBAccessTypes->text(), TVhFileVersionInfo(QCoreApplication::applicationFilePath())
                                              .Value(QStringLiteral("DataAccessMethod")));
    // The box describes the running program: no parent application.
    QVERIFY(ui.pnlParentAppInfo->isHidden());
    // The legal texts: the notice trimmed, the warning on one line.
    const QString notice = ui.mmLegalNotice->toPlainText();
    QVERIFY(!notice.isEmpty());
    QCOMPARE(notice, notice.trimmed());
    const QString warning = ui.mmWarning->toPlainText();
    QVERIFY(!warning.isEmpty());
    QVERIFY(!warning.contains(QLatin1Char('\n')));
    QVERIFY(!warning.contains(QLatin1Char('\r')));
    QCOMPARE(warning, warning.trimmed());
    QVERIFY(ui.mmLegalNotice->isReadOnly());
    QVERIFY(ui.mmWarning->isReadOnly());
    QVERIFY(!about.windowIcon().isNull());

    // The application info's names win over the version values.
    VhApplicationInfo().SetLongGroupName(QStringLiteral("Group From Info"));
    VhApplicationInfo().SetLongName(QStringLiteral("Name From Info"));
    TfrmAbout named;
    const TAboutUi namedUi(&named);
    named.show();
    VhApplicationInfo().SetLongGroupName(QString());
    VhApplicationInfo().SetLongName(QString());
    QCOMPARE(named.windowTitle(), QStringLiteral("About Name From Info"));
    QCOMPARE(namedUi.lblPROGRAM_GROUP->text(), QStringLiteral("Group From Info"));
    QCOMPARE(namedUi.lblMODULE_NAME->text(), QStringLiteral("Name From Info"));
}

void TestAbout::aboutPageForAnotherFile() {
    QTemporaryDir dir;
    const QString other = WriteFile(dir.filePath(QStringLiteral("other.so")), "no values");
    TfrmAbout about;
    const TAboutUi ui(&about);
    about.SetFilename(other);
    about.show();
    // other.so has no record, so the title and the version both fall back to the placeholder.
    QCOMPARE(about.windowTitle(), QStringLiteral("About Value Not Available"));
    QCOMPARE(ui.lblVERSION_NO->text(), QStringLiteral("other.so Value Not Available"));
    // Without the custom key the access type is the suite's default.
    QCOMPARE(ui.lblDBAccessTypes->text(), QStringLiteral("SQL Server"));
    // Describing another file, the box names the running program as parent.
    QVERIFY(!ui.pnlParentAppInfo->isHidden());
    // The parent label uses the same "name version" form as lblVERSION_NO, but for the running
    // program.
    QCOMPARE(ui.lblParentAppInfo->text(), ProgramFileName() + QStringLiteral(" " FI_FILE_VERSION));

    // A file named like the program (letter case aside) is not a parent.
    const QString sameName = WriteFile(dir.filePath(ProgramFileName().toUpper()), "x");
    TfrmAbout same;
    const TAboutUi sameUi(&same);
    same.SetFilename(sameName);
    same.show();
    QVERIFY(sameUi.pnlParentAppInfo->isHidden());
}

// Symbolic links and ".." are resolved when the file exists. For a missing file only cleanPath is
// applied.
void TestAbout::filenameIsStoredAsFullPath() {
    QTemporaryDir dir;
    const QString real = WriteFile(dir.filePath(QStringLiteral("Real.exe")), "x");
    QVERIFY(QFile::link(real, dir.filePath(QStringLiteral("link.exe"))));
    TfrmAbout about;
    // Without SetFilename the box describes the running program, stored as its canonical path.
    QCOMPARE(about.Filename(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    about.SetFilename(dir.filePath(QStringLiteral("sub/../link.exe")));
    // The ".." is removed even though sub does not exist, and the link is followed, so the result
    // is Real.exe's canonical path.
    QCOMPARE(about.Filename(), QFileInfo(real).canonicalFilePath());
    about.SetFilename(dir.filePath(QStringLiteral("missing/../gone.exe")));
    // gone.exe does not exist, so no canonical path is available and the cleaned path dir/gone.exe
    // is kept.
    QCOMPARE(about.Filename(), QDir::cleanPath(dir.filePath(QStringLiteral("gone.exe"))));
}

void TestAbout::fileVersionsPageAndSorting() {
    TfrmAbout about;
    const TAboutUi ui(&about);
    about.show();
    QVERIFY(!about.FileVersionsPageShown());
    // A new box sorts by Name, ascending.
    QCOMPARE(about.SortColumn(), 0);
    QVERIFY(!about.SortDescending());
    QTest::mouseClick(ui.btnFileVersions, Qt::LeftButton);
    QVERIFY(about.FileVersionsPageShown());

    QList<QStringList> rows = about.FileVersionRows();
    QVERIFY(rows.size() > 5);
    QCOMPARE(ui.lvFileVersions->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(ui.lvFileVersions->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Version"));
    QCOMPARE(ui.lvFileVersions->model()->headerData(2, Qt::Horizontal).toString(),
             QStringLiteral("Full Path"));
    QVERIFY(Column(rows, 0).contains(ProgramFileName()));
    QVERIFY(SortedByColumn(rows, 0, false));
    QCOMPARE(ui.lvFileVersions->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(ui.lvFileVersions->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Nothing secret in the list: file names, versions and paths only.
    for (const QStringList& row : rows)
        for (const QString& cell : row)
            QVERIFY(!cell.contains(QStringLiteral("Password"), Qt::CaseInsensitive));

    // Name again: descending.
    ClickTitle(about, TfrmAbout::colName);
    // Clicking the current sort column keeps the column and switches to descending.
    QCOMPARE(about.SortColumn(), 0);
    QVERIFY(about.SortDescending());
    QVERIFY(SortedByColumn(about.FileVersionRows(), 0, true));
    // Version: ascending by version.
    ClickTitle(about, TfrmAbout::colVersion);
    QCOMPARE(about.SortColumn(), 1);
    QVERIFY(!about.SortDescending());
    QVERIFY(SortedByColumn(about.FileVersionRows(), 1, false));
    // The header's sort indicator follows the box's own sort state.
    QCOMPARE(ui.lvFileVersions->horizontalHeader()->sortIndicatorSection(), 1);
    QCOMPARE(ui.lvFileVersions->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    // Version again: descending; Full Path: ascending.
    ClickTitle(about, TfrmAbout::colVersion);
    QVERIFY(about.SortDescending());
    QVERIFY(SortedByColumn(about.FileVersionRows(), 1, true));
    // A different column always starts ascending, even right after a descending sort on another
    // column.
    ClickTitle(about, TfrmAbout::colFullPath);
    QCOMPARE(about.SortColumn(), 2);
    QVERIFY(!about.SortDescending());
    QVERIFY(SortedByColumn(about.FileVersionRows(), 2, false));
    // Every row is still there.
    QCOMPARE(about.FileVersionRows().size(), rows.size());

    // A new box starts at Name ascending again.
    TfrmAbout fresh;
    // The sort state belongs to each box, so the earlier box's Full Path sort does not carry over.
    QCOMPARE(fresh.SortColumn(), 0);
    QVERIFY(!fresh.SortDescending());
}

void TestAbout::equalKeysKeepTheirOrder() {
    TfrmAbout about;
    // Filling applies the current sort, Name ascending. The folded keys are liba, liba, libb and
    // libc, and the two liba rows keep their filled order, LIBA.so first.
    about.FillFileVersions(
        {{QStringLiteral("libB.so"), QStringLiteral("2"), QStringLiteral("/b/libB.so")},
         {QStringLiteral("LIBA.so"), QStringLiteral("1"), QStringLiteral("/first/LIBA.so")},
         {QStringLiteral("libC.so"), QStringLiteral("1"), QStringLiteral("/c/libC.so")},
         {QStringLiteral("liba.so"), QStringLiteral("3"), QStringLiteral("/second/liba.so")}});
    // Names that differ only in case are equal keys: they stay in the order
    // the process listed them.
    QCOMPARE(Column(about.FileVersionRows(), 2),
             (QStringList{QStringLiteral("/first/LIBA.so"), QStringLiteral("/second/liba.so"),
                          QStringLiteral("/b/libB.so"), QStringLiteral("/c/libC.so")}));
    // Name descending gives libc, then libb, then the two liba rows. Those two stay in filled
    // order, so descending does not reverse ties.
    about.lvFileVersionsColumnClick(TfrmAbout::colName);
    QCOMPARE(Column(about.FileVersionRows(), 2),
             (QStringList{QStringLiteral("/c/libC.so"), QStringLiteral("/b/libB.so"),
                          QStringLiteral("/first/LIBA.so"), QStringLiteral("/second/liba.so")}));
    // Both version "1" rows come out as LIBA.so then libC.so, their filled order, although the
    // previous view had libC.so first. Each sort therefore starts from the filled rows, not from
    // the displayed ones.
    about.lvFileVersionsColumnClick(TfrmAbout::colVersion);
    QCOMPARE(Column(about.FileVersionRows(), 0),
             (QStringList{QStringLiteral("LIBA.so"), QStringLiteral("libC.so"), QStringLiteral("libB.so"),
                          QStringLiteral("liba.so")}));
}

void TestAbout::pagesAndButtons() {
    TfrmAbout about;
    const TAboutUi ui(&about);
    about.show();
    QCOMPARE(ui.btnFileVersions->text(), QStringLiteral("File &Versions"));
    QCOMPARE(ui.btnOK->text(), QStringLiteral("OK"));
    QCOMPARE(ui.btnOk2->text(), QStringLiteral("OK"));
    // Each page has its own default button, so Enter acts on the visible page.
    QVERIFY(ui.btnOK->isDefault());
    // No tabs: the pages are switched by the buttons only.
    QVERIFY(qobject_cast<QStackedWidget*>(ui.pcAbout));

    about.btnFileVersionsClick();
    QVERIFY(about.FileVersionsPageShown());
    QVERIFY(ui.btnOk2->isDefault());
    // Clicking OK on the File Versions page only returns to the About page, and the box stays
    // open.
    QTest::mouseClick(ui.btnOk2, Qt::LeftButton);
    QVERIFY(!about.FileVersionsPageShown());
    QVERIFY(about.isVisible());

    // Escape on the File Versions page goes back; on the About page it closes.
    about.btnFileVersionsClick();
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(!about.FileVersionsPageShown());
    QVERIFY(about.isVisible());
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(!about.isVisible());
    // Escape on the About page closes the box as a rejection.
    QCOMPARE(about.result(), int(QDialog::Rejected));
}

void TestAbout::showAboutBoxIsModalAndShowsTheConfigurationFile() {
    TModalDriver driver;
    QString title;
    QString config;
    bool modal = false;
    // The values are copied into locals and checked after ShowAboutBox returns. A failing QVERIFY
    // inside the lambda would only return from the lambda. Clicking btnOK closes the dialog, which
    // lets ShowAboutBox return.
    driver.Then([&](QWidget* dialog) {
        auto* about = qobject_cast<TfrmAbout*>(dialog);
        QVERIFY(about);
        const TAboutUi ui(about);
        title = about->windowTitle();
        config = ui.lblVarnholtIni->text();
        modal = about->isModal();
        ui.btnOK->click();
    });
    ShowAboutBox(QStringLiteral("/etc/Varnholt.Cfg/Varnholt.ini"));
    // Finished() must be true, with Failure() as the message otherwise. Then the values gathered
    // in the callback are checked.
    QVERIFY2(driver.Finished(), qPrintable(driver.Failure()));
    QVERIFY(modal);
    QCOMPARE(title, QStringLiteral("About " FI_FILE_DESCRIPTION));
    QCOMPARE(config, QStringLiteral("/etc/Varnholt.Cfg/Varnholt.ini"));
}

// QTEST_MAIN creates the application object that the widgets need. The moc include that follows
// supplies the meta-object for the Q_OBJECT class defined in this .cpp file.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
