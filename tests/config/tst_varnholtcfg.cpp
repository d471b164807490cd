// The workstation configuration file: finding it, reading it, the overlay of
// connection strings, the library folder and the property guards.

#include "config/VarnholtCfg.h"
#include "config/utMemIniFile.h"
#include "core/utErrors.h"

#include <QtTest>
#include <functional>
#include <limits>
#include <map>

namespace {

// Bytes of a literal, embedded NUL bytes included.
template <std::size_t N> QByteArray Bytes(const char (&text)[N]) {
    // N counts the literal's terminating NUL, so N - 1 drops only that byte. The (pointer, size)
    // constructor keeps embedded NULs that the plain const char* constructor would stop at. For
    // example, Bytes("a\x00b") has N = 4 and yields 3 bytes.
    return QByteArray(text, qsizetype(N - 1));
}

// This is the smallest file the loading constructor accepts: a DataProvider section with a
// non-empty ConnStr. Tests append further sections or lines to it as bytes. The value itself holds
// '=' and ';', which the reader keeps because only the first '=' of a line splits key from value.
const QByteArray kValidIni = "[DataProvider]\nConnStr=Provider=SQLite;Data Source=/data/CFG.db\n";

// A folder tree of programs and configuration files under a temporary root.
class TConfigTree {
public:
    // QVERIFY returns from the enclosing function on failure, so it can only be used in code
    // returning void, such as this constructor. A failed temporary folder is recorded as a test
    // failure, and the later Make calls then fail too.
    TConfigTree() { QVERIFY(FDir.isValid()); }
    QString Root() const { return FDir.path(); }
    // Joins with '/' on every platform; `relative` may itself contain several '/'-separated
    // folders, and a trailing '/' passes through to Make's folder check.
    QString Path(const QString& relative) const { return FDir.path() + QLatin1Char('/') + relative; }
    // A path ending in '/' makes a folder.
    void Make(const QString& relative, const QByteArray& content = kValidIni) const {
        const QString path = Path(relative);
        // A trailing '/' creates the folder chain and returns before any file is written. The "is
        // no file" rows use this to put a folder where a configuration file name is expected.
        if (relative.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(path));
            return;
        }
        // QFile::open does not create missing folders, so the parent chain is made first.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        // Truncate matters when a test rewrites the same path, as overrideSettingsKeepsAndRereads
        // does. Without it, shorter new content would leave the tail of the old file behind.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The QFile destructor closes and flushes the file at scope end, so the bytes are on disk
        // before any TVarnholtIni reads them.
        f.write(content);
    }
    // A program file; its folder is made as well.
    QString Program(const QString& relativeFolder) const {
        // The program file is named "fi" inside the given folder. The fileSearch rows describe
        // where configuration files sit relative to that folder, not relative to the file.
        Make(relativeFolder + QStringLiteral("/fi"), QByteArray("#!/bin/sh\n"));
        return Path(relativeFolder + QStringLiteral("/fi"));
    }

private:
    // QTemporaryDir deletes the whole tree when destroyed; cleanup() resets FTree, so no file
    // survives into the next test row.
    QTemporaryDir FDir;
};

// Runs `f` and returns the message of the Exception it raises (empty when it
// raises nothing); `kind` receives "config" for configuration-file errors and
// "general" for other exceptions.
QString RaisedMessage(const std::function<void()>& f, QString* kind = nullptr) {
    try {
        // `f` may contain QCOMPARE (as in connectionStringLength). A failing comparison there
        // returns only from the lambda, but QtTest still records the failure.
        f();
    } catch (const EVarnholtIniError& e) {
        if (kind)
            *kind = QStringLiteral("config");
        return e.Message();
    } catch (const Exception& e) {
        if (kind)
            *kind = QStringLiteral("general");
        return e.Message();
    }
    // "none" lets callers assert that an accepted value raised nothing, not just that the message
    // happened to be empty.
    if (kind)
        *kind = QStringLiteral("none");
    return QString();
}

} // namespace

// Each _data slot fills rows that the slot of the same name reads with QFETCH. QtTest runs init()
// and cleanup() around every row, so each row starts with a fresh folder tree and an empty
// fixed-folder list.
class TestVarnholtCfg : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sharedCandidates_data();
    void sharedCandidates();
    void fileSearch_data();
    void fileSearch();
    void currentDirectoryIsNeverSearched();
    void mobileFileMakesMobileModeAndCarriesItsKeys();

    void iniReader_data();
    void iniReader();
    void settingsReadFromFile();
    void booleans_data();
    void booleans();
    void brokenFiles_data();
    void brokenFiles();

    void overlay_data();
    void overlay();
    void connectionStringAppliesOverlayOnEveryRead();
    void connectionStringLength_data();
    void connectionStringLength();
    void connectionStringSource();
    void lockTimeoutSetting_data();
    void lockTimeoutSetting();

    void libPath_data();
    void libPath();

    void settingGuards_data();
    void settingGuards();
    void varnholtIniSetter();
    void overrideIniFileNameSearchesAgain();
    void overrideSettingsKeepsAndRereads();
    void deferredLoadingUsesOwnersValues();

private:
    // Held by pointer so init() can build a new temporary tree per row and cleanup() can destroy
    // it before the fixed folders of the next row are set.
    std::unique_ptr<TConfigTree> FTree;
};

void TestVarnholtCfg::init() {
    FTree = std::make_unique<TConfigTree>();
    // The static fixed-folder list is emptied so that only the candidates a test sets up itself
    // can be found. Tests that need fixed folders call SetConfigFolders again with paths inside
    // the tree.
    TVarnholtIni::SetConfigFolders({});
}

void TestVarnholtCfg::cleanup() {
    // Restores the default static list so later code in the same process sees the usual folders,
    // then drops the tree and its files.
    TVarnholtIni::SetConfigFolders(TVarnholtIni::DefaultConfigFolders());
    FTree.reset();
}

// ------------------------------------------------------------------ search

void TestVarnholtCfg::sharedCandidates_data() {
    QTest::addColumn<QString>("programFolder");
    // The remaining candidates, the fixed folders, are the same in every row and are added in
    // sharedCandidates().
    QTest::addColumn<QString>("first"); // empty: the program gives no candidate

    // Everything before the first "Varnholt.App" folder is kept and "Varnholt.Cfg/Varnholt.ini" is
    // put in place of the rest. For example, "/srv/x/Varnholt.App/FI/" keeps "/srv/x/".
    QTest::newRow("marker") << "/srv/x/Varnholt.App/FI/"
                            << "/srv/x/Varnholt.Cfg/Varnholt.ini";
    QTest::newRow("marker lower case") << "/srv/x/varnholt.app/FI/"
                                       << "/srv/x/Varnholt.Cfg/Varnholt.ini";
    // The marker is matched in any letter case, and the trailing separator of the program folder
    // makes no difference.
    QTest::newRow("marker upper case, no trailing separator") << "/srv/x/VARNHOLT.APP/FI"
                                                              << "/srv/x/Varnholt.Cfg/Varnholt.ini";
    // Backslashes are turned into '/', so a UNC share "\\srv\share" comes out as "//srv/share".
    QTest::newRow("network share with backslashes") << "\\\\srv\\share\\Varnholt.App\\FI\\"
                                                    << "//srv/share/Varnholt.Cfg/Varnholt.ini";
    QTest::newRow("mixed separators") << "/srv/x\\Varnholt.App\\FI"
                                      << "/srv/x/Varnholt.Cfg/Varnholt.ini";
    // Leading and trailing blanks are trimmed before the marker is searched.
    QTest::newRow("surrounding blanks") << "  /srv/x/Varnholt.App/FI/ "
                                        << "/srv/x/Varnholt.Cfg/Varnholt.ini";
    // With two markers, the text before the first one is kept, so "/a/" and not
    // "/a/Varnholt.App/b/".
    QTest::newRow("first marker counts") << "/a/Varnholt.App/b/Varnholt.App/"
                                         << "/a/Varnholt.Cfg/Varnholt.ini";
    QTest::newRow("marker at the root") << "/Varnholt.App/FI/"
                                        << "/Varnholt.Cfg/Varnholt.ini";
    // Without a marker, the candidate is the Varnholt.Cfg folder directly under the program
    // folder.
    QTest::newRow("no marker: under the program folder") << "/usr/lib/fi/"
                                                         << "/usr/lib/fi/Varnholt.Cfg/Varnholt.ini";
    QTest::newRow("no marker, no trailing separator") << "/usr/lib/fi"
                                                      << "/usr/lib/fi/Varnholt.Cfg/Varnholt.ini";
    // A relative program folder adds no candidate, even with a marker; the fixed folders are still
    // returned.
    QTest::newRow("relative folder gives nothing") << "bin/FI/"
                                                   << "";
    QTest::newRow("relative folder with marker gives nothing") << "Varnholt.App/FI/"
                                                               << "";
}

void TestVarnholtCfg::sharedCandidates() {
    QFETCH(QString, programFolder);
    QFETCH(QString, first);
    // "/m2/" ends in a separator, and the expected "/m2/Varnholt.ini" shows that no second '/' is
    // added.
    TVarnholtIni::SetConfigFolders({QStringLiteral("/m1"), QStringLiteral("/m2/")});
    QStringList expected;
    if (!first.isEmpty())
        expected << first;
    // The fixed folders follow the program's candidate, in the order they were set.
    expected << QStringLiteral("/m1/Varnholt.ini") << QStringLiteral("/m2/Varnholt.ini");
    QCOMPARE(TVarnholtIni::SharedConfigCandidates(programFolder), expected);
}

void TestVarnholtCfg::fileSearch_data() {
    QTest::addColumn<QStringList>("files"); // relative to the root; "x/" is a folder
    QTest::addColumn<QString>("program");   // folder of the program, relative
    // A leading '!' marks a row where the search fails; the rest of the text is the exact error
    // message.
    QTest::addColumn<QString>("expected");  // relative path found, or "!message"
    QTest::addColumn<bool>("mobile");

    const QString shared = QStringLiteral("site/Varnholt.Cfg/Varnholt.ini");
    // Every file the row lists is written with kValidIni, so whichever candidate is found can also
    // be loaded by the constructor.
    QTest::newRow("next to the Varnholt.App folder")
        << QStringList{shared} << "site/Varnholt.App/FI" << shared << false;
    QTest::newRow("lower-case marker") << QStringList{shared} << "site/varnholt.app/FI" << shared << false;
    // m1 also holds a file, but the program's own candidate comes first in the search order.
    QTest::newRow("no marker: Varnholt.Cfg under the program folder")
        << QStringList{"bin/Varnholt.Cfg/Varnholt.ini", "m1/Varnholt.ini"} << "bin"
        << "bin/Varnholt.Cfg/Varnholt.ini" << false;
    QTest::newRow("program's candidate before the fixed folders")
        << QStringList{shared, "m1/Varnholt.ini"} << "site/Varnholt.App/FI" << shared << false;
    // m1 is absent and m2 and m3 both exist, so the first existing fixed folder in list order
    // wins.
    QTest::newRow("fixed folders in order")
        << QStringList{"m2/Varnholt.ini", "m3/Varnholt.ini"} << "site/Varnholt.App/FI"
        << "m2/Varnholt.ini" << false;
    QTest::newRow("last fixed folder") << QStringList{"m3/Varnholt.ini"} << "bin"
                                       << "m3/Varnholt.ini" << false;
    // The search checks for a file and skips a folder of that name, then continues with m2.
    QTest::newRow("a folder named Varnholt.ini is no file")
        << QStringList{"m1/Varnholt.ini/", "m2/Varnholt.ini"} << "bin"
        << "m2/Varnholt.ini" << false;
    // ZeltoMCT.ini in the program's own folder is taken before the shared file and m1, and it
    // switches the object to mobile mode.
    QTest::newRow("mobile file wins over an existing Varnholt.ini")
        << QStringList{"site/Varnholt.App/FI/ZeltoMCT.ini", shared, "m1/Varnholt.ini"}
        << "site/Varnholt.App/FI"
        << "site/Varnholt.App/FI/ZeltoMCT.ini" << true;
    QTest::newRow("mobile file beside a program without marker")
        << QStringList{"bin/ZeltoMCT.ini", "bin/Varnholt.Cfg/Varnholt.ini"} << "bin"
        << "bin/ZeltoMCT.ini" << true;
    // The mobile file one folder above the program folder is ignored, so the shared file is used
    // and mode stays non-mobile.
    QTest::newRow("mobile file elsewhere does not count")
        << QStringList{"site/Varnholt.App/ZeltoMCT.ini", shared} << "site/Varnholt.App/FI" << shared << false;
    QTest::newRow("a folder named ZeltoMCT.ini is no file")
        << QStringList{"bin/ZeltoMCT.ini/", "m1/Varnholt.ini"} << "bin"
        << "m1/Varnholt.ini" << false;
    // site/Varnholt.ini is not a candidate, because the marker maps this program to
    // site/Varnholt.Cfg/Varnholt.ini, and m1 holds only a differently named file.
    QTest::newRow("nothing found") << QStringList{"site/Varnholt.ini", "m1/other.ini"}
                                   << "site/Varnholt.App/FI"
                                   << "!Varnholt.ini not found." << false;
}

void TestVarnholtCfg::fileSearch() {
    QFETCH(QStringList, files);
    QFETCH(QString, program);
    QFETCH(QString, expected);
    QFETCH(bool, mobile);
    for (const QString& f : files)
        FTree->Make(f);
    // The fixed folders are listed even when they do not exist in a row; the "last fixed folder"
    // row shows that missing folders are skipped.
    TVarnholtIni::SetConfigFolders({FTree->Path(QStringLiteral("m1")), FTree->Path(QStringLiteral("m2")),
                                    FTree->Path(QStringLiteral("m3"))});
    // The program is made after the listed files; mkpath on an already existing folder succeeds,
    // so rows may list files inside the program folder.
    const QString programPath = FTree->Program(program);

    // Deferred loading does not search in the constructor, so FindVarnholtIni can be called on its
    // own and tested even in rows where loading would throw.
    TVarnholtIni deferred(nullptr, programPath, TVhIniLoading::Deferred);
    if (expected.startsWith(QLatin1Char('!'))) {
        QString kind;
        // mid(1) strips the '!' marker, leaving the expected message.
        QCOMPARE(RaisedMessage([&] { deferred.FindVarnholtIni(); }, &kind), expected.mid(1));
        QCOMPARE(kind, QStringLiteral("config"));
        // The loading constructor runs the same search and raises the same config error; the
        // lambda wraps the construction so the exception is caught.
        QCOMPARE(RaisedMessage([&] { TVarnholtIni loaded(nullptr, programPath); }, &kind), expected.mid(1));
        QCOMPARE(kind, QStringLiteral("config"));
        return;
    }
    QCOMPARE(deferred.FindVarnholtIni(), FTree->Path(expected));
    // The constructor does the same search and tells the mode.
    TVarnholtIni loaded(nullptr, programPath);
    QCOMPARE(loaded.VarnholtIni(), FTree->Path(expected));
    QCOMPARE(loaded.IsMobile(), mobile);
    // A start path given explicitly is searched from instead of the program.
    TVarnholtIni other(nullptr, FTree->Program(QStringLiteral("elsewhere")), TVhIniLoading::Deferred);
    QCOMPARE(other.FindVarnholtIni(programPath), FTree->Path(expected));
}

void TestVarnholtCfg::currentDirectoryIsNeverSearched() {
    // Both a shared candidate and a mobile file sit in what becomes the current directory, so
    // using it as a search start would find one of them.
    FTree->Make(QStringLiteral("cwd/Varnholt.Cfg/Varnholt.ini"));
    FTree->Make(QStringLiteral("cwd/ZeltoMCT.ini"));
    const QString programPath = FTree->Program(QStringLiteral("bin"));
    // The current directory is restored before any QCOMPARE. A failing comparison returns at once,
    // and the process would otherwise stay in a folder that cleanup() deletes.
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(FTree->Path(QStringLiteral("cwd"))));
    QString kind;
    const QString message = RaisedMessage([&] { TVarnholtIni ini(nullptr, programPath); }, &kind);
    // A program path without a folder must not fall back on the current
    // directory either.
    TVarnholtIni bare(nullptr, QStringLiteral("fi"), TVhIniLoading::Deferred);
    const QString bareMessage = RaisedMessage([&] { bare.FindVarnholtIni(); });
    QDir::setCurrent(saved);
    QCOMPARE(message, QStringLiteral("Varnholt.ini not found."));
    QCOMPARE(kind, QStringLiteral("config"));
    QCOMPARE(bareMessage, QStringLiteral("Varnholt.ini not found."));
}

void TestVarnholtCfg::mobileFileMakesMobileModeAndCarriesItsKeys() {
    // CRLF line endings are used throughout, and the USER_DATA section holds one key with an empty
    // value.
    FTree->Make(QStringLiteral("car/ZeltoMCT.ini"),
                "[DataProvider]\r\nConnStr=Provider=SQLite;Data Source=/m.db\r\n"
                "[Mode]\r\nRemoteRpt=0\r\n"
                "[USER_DATA]\r\nAgency=NPD\r\njsmith=4711\r\nnobody=\r\n");
    // The program folder "car" itself holds ZeltoMCT.ini, which the search takes as the mobile
    // file.
    TVarnholtIni ini(nullptr, FTree->Program(QStringLiteral("car")));
    QVERIFY(ini.IsMobile());
    QCOMPARE(ini.VarnholtIni(), FTree->Path(QStringLiteral("car/ZeltoMCT.ini")));
    QCOMPARE(ini.ConnectionString(), QStringLiteral("Provider=SQLite;Data Source=/m.db"));
    // RemoteRpt=0 reads as false, while settingsReadFromFile shows that its default is true.
    QCOMPARE(ini.RemoteRpt(), false);
    QCOMPARE(ini.UserDataAgency(), QStringLiteral("NPD"));
    // The user name is matched without regard to case: "JSmith" finds the key jsmith.
    QCOMPARE(ini.UserDataPersonnelNo(QStringLiteral("JSmith")), QStringLiteral("4711"));
    // An empty value, an unknown name and an empty name all give an empty string, so the caller
    // cannot tell them apart.
    QCOMPARE(ini.UserDataPersonnelNo(QStringLiteral("nobody")), QString());
    QCOMPARE(ini.UserDataPersonnelNo(QStringLiteral("stranger")), QString());
    QCOMPARE(ini.UserDataPersonnelNo(QString()), QString());
}

// ------------------------------------------------------------------ reading

void TestVarnholtCfg::iniReader_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // "<missing>" when the key is absent

    // The sentinel is passed as the default to ReadString, so a key that exists with an empty
    // value (the "empty value" row) can be told apart from an absent one.
    const QString missing = QStringLiteral("<missing>");
    QTest::newRow("plain") << QByteArray("[S]\nK=v\n") << "S"
                           << "K"
                           << "v";
    QTest::newRow("CRLF") << QByteArray("[S]\r\nA=1\r\nK=v\r\n") << "S"
                          << "K"
                          << "v";
    // A lone CR ends a line, and the last line needs no line ending.
    QTest::newRow("lone CR") << QByteArray("[S]\rA=1\rK=v") << "S"
                             << "K"
                             << "v";
    // A byte-order mark before the first section does not spoil that section header.
    QTest::newRow("byte-order mark before the first section") << QByteArray("\xEF\xBB\xBF[S]\nK=v\n") << "S"
                                                              << "K"
                                                              << "v";
    QTest::newRow("section and key case") << QByteArray("[dataPROVIDER]\nconnstr=x\n") << "DataProvider"
                                          << "ConnStr"
                                          << "x";
    // Blanks are trimmed around the section name inside the brackets, around the key and around
    // the value; the blank inside the value stays.
    QTest::newRow("blanks around names and values") << QByteArray("  [ S ]  \n  K  =  v w  \n") << "S"
                                                    << "K"
                                                    << "v w";
    // Only the first '=' splits the line, and ';' or '#' after a value start no comment.
    QTest::newRow("value keeps ; = and #") << QByteArray("[S]\nK=a=b;c=d # not a comment\n") << "S"
                                           << "K"
                                           << "a=b;c=d # not a comment";
    // A line whose first non-blank character is ';' or '#' is ignored, both before and inside a
    // section; only K=4 counts.
    QTest::newRow("comment lines") << QByteArray("; K=1\n[S]\n;K=2\n  # K=3\nK=4\n") << "S"
                                   << "K"
                                   << "4";
    QTest::newRow("commented key stays missing") << QByteArray("[S]\n;K=2\n#K=3\n") << "S"
                                                 << "K" << missing;
    QTest::newRow("empty value") << QByteArray("[S]\nK=\n") << "S"
                                 << "K"
                                 << "";
    // Keys differing only in case are the same key, and the first line of it wins.
    QTest::newRow("first of two keys") << QByteArray("[S]\nK=1\nk=2\n") << "S"
                                       << "K"
                                       << "1";
    // A section header that appears again, in any case, adds its keys to the same section.
    QTest::newRow("repeated section adds keys") << QByteArray("[S]\nA=1\n[T]\nB=2\n[s]\nK=3\n") << "S"
                                                << "K"
                                                << "3";
    // Text after the closing bracket is ignored, so the header still opens S.
    QTest::newRow("text after the closing bracket") << QByteArray("[S] ; note\nK=v\n") << "S"
                                                    << "K"
                                                    << "v";
    // A key before any header belongs to no section and is not found in S.
    QTest::newRow("key before any section") << QByteArray("K=v\n[S]\nA=1\n") << "S"
                                            << "K" << missing;
    QTest::newRow("line without =") << QByteArray("[S]\nK\nA=1\n") << "S"
                                    << "K" << missing;
    // A header without its closing bracket does not continue the section T. The lines after it are
    // dropped until the next valid header.
    QTest::newRow("missing closing bracket drops its keys") << QByteArray("[T]\nA=1\n[S\nK=v\n") << "T"
                                                            << "K" << missing;
    // The next well-formed header restores normal reading, so only the value under it counts.
    QTest::newRow("next good section after a broken one") << QByteArray("[S\nK=bad\n[S]\nK=good\n") << "S"
                                                          << "K"
                                                          << "good";
    // Lines that form no valid header or key are skipped without stopping the parse; the good
    // section after them is read normally.
    QTest::newRow("binary garbage around a good section")
        << Bytes("\x00\xff\xfe[\x01\x02\n\x80\x81=\x90\n[S]\nK=v\n\xc3\x28\n") << "S"
        << "K"
        << "v";
    QTest::newRow("missing section") << QByteArray("[S]\nK=v\n") << "T"
                                     << "K" << missing;
    QTest::newRow("empty file") << QByteArray() << "S"
                                << "K" << missing;
}

void TestVarnholtCfg::iniReader() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // FromBytes parses an in-memory buffer, so the reader is tested without files or a search.
    const TVhMemIniFile ini = TVhMemIniFile::FromBytes(content);
    const QString value = ini.ReadString(section, key, QStringLiteral("<missing>"));
    QCOMPARE(value, expected);
    // ValueExists is true exactly when the key is present, including with an empty value, matching
    // whether ReadString returned the default.
    QCOMPARE(ini.ValueExists(section, key), expected != QLatin1String("<missing>"));
}

void TestVarnholtCfg::settingsReadFromFile() {
    // This file combines a byte-order mark, a comment, a blank line, a lower-case section name,
    // blanks around the ConnStr '=' and a password value containing ';'.
    FTree->Make(QStringLiteral("site/Varnholt.Cfg/Varnholt.ini"),
                "\xEF\xBB\xBF; workstation configuration\r\n"
                "\r\n"
                "[dataprovider]\r\n"
                "ConnStr = Provider=PostgreSQL;Host=db;Password=s;3cret;Initial Catalog=CFG\r\n"
                "[PATHS]\r\n"
                "helppath=/usr/share/help/\r\n"
                "LogPath=/var/log/fi\r\n"
                "# LibPath=/wrong\r\n"
                "LibPath=Reports\r\n"
                "[Paging]\r\n"
                "Enabled=1\r\n"
                "[Server]\r\n"
                "ServerKey=07\r\n"
                "[UserAccess]\r\n"
                "AllowAllAgencyAccess=0\r\n"
                "UseWindowsAuthentication=1\r\n"
                "PermissionCaching=0\r\n");
    TVarnholtIni ini(nullptr, FTree->Program(QStringLiteral("site/Varnholt.App/FI")));
    QVERIFY(!ini.IsMobile());
    // The file's value is taken as one string after its first '='. The ';' inside "s;3cret" does
    // not cut it short, and the blanks around '=' are gone.
    QCOMPARE(ini.ConnectionString(),
             QStringLiteral("Provider=PostgreSQL;Host=db;Password=s;3cret;Initial Catalog=CFG"));
    QCOMPARE(ini.HelpFilePath(), QStringLiteral("/usr/share/help/"));
    QCOMPARE(ini.LogFilePath(), QStringLiteral("/var/log/fi"));
    QCOMPARE(ini.LibPathUnexpanded(), QStringLiteral("Reports"));
    // A relative LibPath is resolved against the folder of the configuration file,
    // site/Varnholt.Cfg, not against the program folder.
    QCOMPARE(ini.LibPath(), FTree->Path(QStringLiteral("site/Varnholt.Cfg/Reports")));
    QVERIFY(ini.PagingEnabled());
    QCOMPARE(ini.ServerKey(), QStringLiteral("07"));
    QCOMPARE(ini.AllowAllAgencyAccess(), false);
    QCOMPARE(ini.UseWindowsAuthentication(), true);
    QCOMPARE(ini.PermissionCaching(), false);
    // Missing keys: their defaults.
    QCOMPARE(ini.RemoteRpt(), true);
    QCOMPARE(ini.UserDataAgency(), QString());
    // ReadString also serves keys without a property of their own and returns the given default
    // when the key is absent.
    QCOMPARE(ini.ReadString(QStringLiteral("Paths"), QStringLiteral("Other"), QStringLiteral("d")),
             QStringLiteral("d"));
    // The properties are visible to Qt's property system as well.
    QCOMPARE(ini.property("ServerKey").toString(), QStringLiteral("07"));
    QCOMPARE(ini.property("LibPath").toString(), ini.LibPath());
}

void TestVarnholtCfg::booleans_data() {
    // "=" stands for a line with an empty value; booleans() handles it apart from the general
    // case.
    QTest::addColumn<QString>("line"); // the value line, or empty for no line
    QTest::addColumn<bool>("whenDefaultFalse");
    QTest::addColumn<bool>("whenDefaultTrue");

    QTest::newRow("missing") << "" << false << true;
    QTest::newRow("1") << "1" << true << true;
    QTest::newRow("0") << "0" << false << false;
    // Any non-zero integer reads as true, not only 1.
    QTest::newRow("2 is true") << "2" << true << true;
    QTest::newRow("-1 is true") << "-1" << true << true;
    // A leading sign is accepted; "+0" is the integer zero, so false.
    QTest::newRow("+0") << "+0" << false << false;
    QTest::newRow("0 with blanks") << "  0  " << false << false;
    // A value that does not parse as a whole integer gives the key's default, exactly as a missing
    // line does.
    QTest::newRow("yes is not an integer") << "yes" << false << true;
    QTest::newRow("true is not an integer") << "true" << false << true;
    QTest::newRow("empty value") << "=" << false << true;
    QTest::newRow("1.0") << "1.0" << false << true;
    // Inner blanks make the value no integer, though outer blanks alone ("0 with blanks") are
    // accepted.
    QTest::newRow("1 0") << "1 0" << false << true;
    QTest::newRow("sign alone") << "-" << false << true;
}

void TestVarnholtCfg::booleans() {
    QFETCH(QString, line);
    QFETCH(bool, whenDefaultFalse);
    QFETCH(bool, whenDefaultTrue);
    // Paging follows kValidIni's DataProvider section; UserAccess is built separately and
    // appended, so each key lands in its own section.
    QByteArray content = kValidIni + "[Paging]\n";
    QByteArray access = "[UserAccess]\n";
    // Handled apart so the file gets "Enabled=" rather than "Enabled==", which would be a value of
    // "=".
    if (line == QLatin1String("=")) {
        content += "Enabled=\n";
        access += "AllowAllAgencyAccess=\n";
    } else if (!line.isEmpty()) {
        content += "Enabled=" + line.toUtf8() + "\n";
        access += "AllowAllAgencyAccess=" + line.toUtf8() + "\n";
    }
    FTree->Make(QStringLiteral("bin/Varnholt.Cfg/Varnholt.ini"), content + access);
    TVarnholtIni ini(nullptr, FTree->Program(QStringLiteral("bin")));
    QCOMPARE(ini.PagingEnabled(), whenDefaultFalse);       // default 0
    QCOMPARE(ini.AllowAllAgencyAccess(), whenDefaultTrue); // default 1
}

void TestVarnholtCfg::brokenFiles_data() {
    QTest::addColumn<QByteArray>("content");
    // An empty expected string means the constructor must refuse the file with a config error.
    QTest::addColumn<QString>("connectionString"); // empty: the file has none

    QTest::newRow("no DataProvider section") << QByteArray("[Paths]\nHelpPath=/h/\n") << "";
    QTest::newRow("empty ConnStr") << QByteArray("[DataProvider]\nConnStr=\n") << "";
    // A value of blanks only is trimmed to empty and treated like no value.
    QTest::newRow("blank ConnStr") << QByteArray("[DataProvider]\nConnStr=   \n") << "";
    QTest::newRow("ConnStr in another section") << QByteArray("[Paths]\nConnStr=Provider=SQLite\n") << "";
    // This header lacks its bracket, so the ConnStr after it belongs to no section. Its password
    // text is later checked to stay out of the error message.
    QTest::newRow("missing closing bracket")
        << QByteArray("[DataProvider\nConnStr=Provider=SQLite;Password=secret\n") << "";
    // The literal is split so the hex escape stops before the next letters, since a hex escape
    // goes on for as long as hex digits follow.
    QTest::newRow("binary garbage") << Bytes("\x7f"
                                             "ELF\x02\x01\x01\x00\x00\xff\xfe\r\r\n[\x00=\x01")
                                    << "";
    QTest::newRow("empty file") << QByteArray() << "";
    // Unreadable bytes before a good section do not prevent loading it.
    QTest::newRow("garbage before a good section")
        << Bytes("\xff\xfe\x00\x01[\n=\n[DataProvider]\nConnStr=Provider=SQLite;Data Source=/d\n")
        << "Provider=SQLite;Data Source=/d";
}

void TestVarnholtCfg::brokenFiles() {
    QFETCH(QByteArray, content);
    QFETCH(QString, connectionString);
    FTree->Make(QStringLiteral("bin/Varnholt.Cfg/Varnholt.ini"), content);
    const QString programPath = FTree->Program(QStringLiteral("bin"));
    const QString path = FTree->Path(QStringLiteral("bin/Varnholt.Cfg/Varnholt.ini"));
    // Rows that name a connection string expect loading to succeed with exactly that value.
    if (!connectionString.isEmpty()) {
        TVarnholtIni ini(nullptr, programPath);
        QCOMPARE(ini.ConnectionString(), connectionString);
        return;
    }
    QString kind;
    const QString message = RaisedMessage([&] { TVarnholtIni ini(nullptr, programPath); }, &kind);
    // The message names the file path and the section.key, never the value.
    QCOMPARE(message, QStringLiteral("Database connection information not found in ") + path +
                          QStringLiteral(" (DataProvider.ConnStr)"));
    QCOMPARE(kind, QStringLiteral("config"));
    // Guards against the value, which holds a password in one row, being copied into the error
    // message.
    QVERIFY(!message.contains(QLatin1String("secret")));
}

// ------------------------------------------------------------------ overlay

void TestVarnholtCfg::overlay_data() {
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("overlay");
    QTest::addColumn<QString>("expected");

    // Traced: "Integrated Security=" removes that item, "User ID=clerk" has no base item and is
    // appended at the end, and "Initial Catalog=FI" replaces CFG in place. That gives Provider,
    // Initial Catalog=FI, User ID=clerk.
    QTest::newRow("example") << "Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=CFG"
                             << "Integrated Security=;User ID=clerk;Initial Catalog=FI"
                             << "Provider=SQLOLEDB.1;Initial Catalog=FI;User ID=clerk";
    QTest::newRow("name and = alone removes") << "A=1;B=2;C=3"
                                              << "B="
                                              << "A=1;C=3";
    QTest::newRow("removing an absent name changes nothing") << "A=1"
                                                             << "B="
                                                             << "A=1";
    // The item keeps its position but takes the overlay's spelling of the name, "user id".
    QTest::newRow("other letter case replaces in place with the overlay's spelling")
        << "Provider=P;User ID=a;Initial Catalog=C"
        << "user id=x"
        << "Provider=P;user id=x;Initial Catalog=C";
    QTest::newRow("other letter case removes") << "Provider=P;User ID=a"
                                               << "USER ID="
                                               << "Provider=P";
    // Even with an empty overlay, the base is split and joined again, which drops the trailing
    // ';'.
    QTest::newRow("empty overlay drops a trailing ;") << "A=1;B=2;"
                                                      << ""
                                                      << "A=1;B=2";
    QTest::newRow("empty overlay keeps the base") << "A=1;B=2"
                                                  << ""
                                                  << "A=1;B=2";
    // Only a final empty item is dropped; an empty item between two others survives the split and
    // join.
    QTest::newRow("empty item in the middle is kept") << "A=1;;B=2"
                                                      << ""
                                                      << "A=1;;B=2";
    QTest::newRow("empty base and overlay") << ""
                                            << ""
                                            << "";
    // An empty base is one empty item, so the appended item follows a ';'.
    QTest::newRow("appended to an empty base") << ""
                                               << "A=1"
                                               << ";A=1";
    // Items without '=' in the overlay are ignored, and the base item "B" stays as it is.
    QTest::newRow("overlay item without = changes nothing") << "A=1;B"
                                                            << "B;C"
                                                            << "A=1;B";
    // A base item without '=' has no name, so "Junk=2" matches nothing and is appended.
    QTest::newRow("base item without = has no name") << "Junk;A=1"
                                                     << "Junk=2"
                                                     << "Junk;A=1;Junk=2";
    QTest::newRow("trailing ; in the overlay") << "A=1"
                                               << "B=2;"
                                               << "A=1;B=2";
    // Each overlay item of name A applies the value of the first one; the second A=3 only writes
    // A=2 again.
    QTest::newRow("the first overlay item of a name gives the value") << "A=1"
                                                                      << "A=2;A=3"
                                                                      << "A=2";
    // Only the first base item named A is replaced; later duplicates keep their values.
    QTest::newRow("only the first base item of a name changes") << "A=1;A=2"
                                                                << "A=3"
                                                                << "A=3;A=2";
    // "a=" removes the first A in any case; the later A=2 stays.
    QTest::newRow("only the first base item of a name goes") << "A=1;B=0;A=2"
                                                             << "a="
                                                             << "B=0;A=2";
    // Only the first '=' of an item splits name from value, in base and overlay alike.
    QTest::newRow("values keep their =") << "Password=a=b;X=1"
                                         << "Password=c=d;Ext=e=f"
                                         << "Password=c=d;X=1;Ext=e=f";
    QTest::newRow("several appended in overlay order") << "A=1"
                                                       << "C=3;B=2"
                                                       << "A=1;C=3;B=2";
    QTest::newRow("overlay of a password") << "Provider=P;Integrated Security=SSPI;Initial Catalog=FI"
                                           << "Integrated Security=;User ID=u;Password=p"
                                           << "Provider=P;Initial Catalog=FI;User ID=u;Password=p";
}

void TestVarnholtCfg::overlay() {
    QFETCH(QString, original);
    QFETCH(QString, overlay);
    QFETCH(QString, expected);
    // ApplyConnectionStringOverlay is static, so the rules are tested without any file.
    QCOMPARE(TVarnholtIni::ApplyConnectionStringOverlay(original, overlay), expected);
}

void TestVarnholtCfg::connectionStringAppliesOverlayOnEveryRead() {
    FTree->Make(
        QStringLiteral("bin/Varnholt.Cfg/Varnholt.ini"),
        "[DataProvider]\nConnStr=Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=CFG;\n");
    TVarnholtIni ini(nullptr, FTree->Program(QStringLiteral("bin")));
    // The trailing ';' written in the file is gone, because reading applies the overlay, here
    // empty, which re-joins the items.
    QCOMPARE(ini.ConnectionString(),
             QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=CFG"));
    ini.SetConnectionStringOverlay(QStringLiteral("Integrated Security=;User ID=clerk"));
    QCOMPARE(ini.ConnectionString(), QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=CFG;User ID=clerk"));
    // A new overlay replaces the previous one instead of stacking on it, so Integrated
    // Security=SSPI is back.
    ini.SetConnectionStringOverlay(QStringLiteral("Initial Catalog=FI"));
    QCOMPARE(ini.ConnectionString(),
             QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=FI"));
    // The base string itself is not changed by the overlay.
    ini.SetConnectionStringOverlay(QString());
    QCOMPARE(ini.ConnectionString(),
             QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=CFG"));
}

// ------------------------------------------------------------------ LibPath

void TestVarnholtCfg::connectionStringLength_data() {
    // "file" writes the string into the configuration file, "overlay" and "setter" pass it to the
    // two setters.
    QTest::addColumn<QString>("where"); // file, overlay or setter
    QTest::addColumn<int>("length");
    for (const char* where : {"file", "overlay", "setter"}) {
        // Exactly at the limit must be accepted, and one character more refused.
        QTest::addRow("%s, at the limit", where) << where << int(kVhMaxConnectionStringLength);
        QTest::addRow("%s, one more", where) << where << int(kVhMaxConnectionStringLength) + 1;
        QTest::addRow("%s, a megabyte", where) << where << (1 << 20);
    }
}

void TestVarnholtCfg::connectionStringLength() {
    QFETCH(QString, where);
    QFETCH(int, length);
    const QString head = QStringLiteral("Provider=SQLite;Data Source=/data/");
    // The fixed head is padded with 'x' so the whole string has exactly `length` characters.
    const QString text = head + QString(length - head.size(), QLatin1Char('x'));
    const bool accepted = length <= kVhMaxConnectionStringLength;
    const QString path = FTree->Path(QStringLiteral("bin/Varnholt.Cfg/Varnholt.ini"));
    // Only the "file" rows put the long value into the file; the setter rows start from a normal
    // file.
    FTree->Make(QStringLiteral("bin/Varnholt.Cfg/Varnholt.ini"),
                where == QLatin1String("file") ? "[DataProvider]\nConnStr=" + text.toUtf8() + "\n"
                                               : kValidIni);
    QString kind;
    if (where == QLatin1String("file")) {
        // Construction happens inside RaisedMessage because an oversized value in the file makes
        // the constructor throw. For accepted lengths, the QCOMPARE inside also checks that the
        // value was read intact.
        const QString message = RaisedMessage(
            [&] {
                TVarnholtIni ini(nullptr, FTree->Program(QStringLiteral("bin")));
                QCOMPARE(ini.ConnectionString(), text);
            },
            &kind);
        QCOMPARE(message, accepted ? QString()
                                   : QStringLiteral("The database connection information in ") + path +
                                         QStringLiteral(" (DataProvider.ConnStr) is longer than 65536 "
                                                        "characters."));
        QCOMPARE(kind, accepted ? QStringLiteral("none") : QStringLiteral("config"));
        return;
    }
    TVarnholtIni ini(nullptr, FTree->Program(QStringLiteral("bin")));
    // SetConnectionString raises unless OverrideSettings is on (see settingGuards). The overlay
    // setter in the connectionStringAppliesOverlayOnEveryRead test works without it.
    ini.SetOverrideSettings(true);
    // A prior overlay gives the refusal case something to keep, checked at the end of the
    // function.
    ini.SetConnectionStringOverlay(QStringLiteral("Initial Catalog=FI"));
    const QString before = ini.ConnectionString();
    const bool overlay = where == QLatin1String("overlay");
    const QString message = RaisedMessage(
        [&] {
            if (overlay)
                ini.SetConnectionStringOverlay(text);
            else
                ini.SetConnectionString(text);
        },
        &kind);
    if (accepted) {
        QCOMPARE(message, QString());
        // ConnectionString applies the stored overlay, which appends "Initial Catalog=FI" after
        // the set text. Comparing only the first text.size() characters checks the base part.
        QCOMPARE(overlay ? ini.ConnectionStringOverlay() : ini.ConnectionString().left(text.size()), text);
        return;
    }
    QCOMPARE(message, QStringLiteral("Cannot set %1: it is longer than 65536 characters.")
                          .arg(overlay ? QStringLiteral("ConnectionStringOverlay")
                                       : QStringLiteral("ConnectionString")));
    // An oversized value from a setter is a general error, whereas an oversized value read from
    // the file is a config error.
    QCOMPARE(kind, QStringLiteral("general"));
    // A refused value changes nothing.
    QCOMPARE(ini.ConnectionStringOverlay(), QStringLiteral("Initial Catalog=FI"));
    QCOMPARE(ini.ConnectionString(), before);
}

void TestVarnholtCfg::connectionStringSource() {
    FTree->Make(QStringLiteral("bin/Varnholt.Cfg/Varnholt.ini"),
                "[DataProvider]\nConnStr=Provider=SQLite;Data Source=/d/CFG.db Password=s3cret\n");
    TVarnholtIni ini(nullptr, FTree->Program(QStringLiteral("bin")));
    const QString file = FTree->Path(QStringLiteral("bin/Varnholt.Cfg/Varnholt.ini"));
    // The file and key, never the values of the string.
    QCOMPARE(ini.ConnectionStringSource(), file + QStringLiteral(" (DataProvider.ConnStr)"));
    // The overlay also holds a password; the source text still names only the file and key, plus a
    // note that an overlay applies.
    ini.SetConnectionStringOverlay(QStringLiteral("User ID=clerk;Password=s3cret"));
    QCOMPARE(ini.ConnectionStringSource(),
             file + QStringLiteral(" (DataProvider.ConnStr), with the connection-string overlay"));
    // Turning OverrideSettings on without setting a string keeps the file as the source.
    ini.SetOverrideSettings(true);
    QCOMPARE(ini.ConnectionStringSource(),
             file + QStringLiteral(" (DataProvider.ConnStr), with the connection-string overlay"));
    // Once the program sets its own string and the overlay is cleared, the source no longer names
    // the file.
    ini.SetConnectionString(QStringLiteral("Provider=SQLite;Data Source=/other.db"));
    ini.SetConnectionStringOverlay(QString());
    QCOMPARE(ini.ConnectionStringSource(), QStringLiteral("the connection string the program set"));
}

void TestVarnholtCfg::lockTimeoutSetting_data() {
    QTest::addColumn<QByteArray>("line"); // empty: no LockTimeout line
    QTest::addColumn<int>("expected");
    QTest::newRow("missing: the bounded default") << QByteArray() << kVhDefaultLockTimeoutMs;
    QTest::newRow("milliseconds") << QByteArray("LockTimeout=2500") << 2500;
    QTest::newRow("no wait") << QByteArray("LockTimeout=0") << 0;
    // Any negative value is normalised to -1, so -30 also means waiting without a limit; the key
    // is matched in any case.
    QTest::newRow("-1 waits indefinitely") << QByteArray("LockTimeout=-1") << -1;
    QTest::newRow("any negative number does") << QByteArray("locktimeout=-30") << -1;
    // Text that is no number, or an empty value, gives the default rather than 0.
    QTest::newRow("not a number") << QByteArray("LockTimeout=forever") << kVhDefaultLockTimeoutMs;
    QTest::newRow("empty") << QByteArray("LockTimeout=") << kVhDefaultLockTimeoutMs;
    // A number too large for an int is clamped to the int maximum rather than rejected or wrapped.
    QTest::newRow("beyond an int") << QByteArray("LockTimeout=99999999999")
                                   << std::numeric_limits<int>::max();
}

void TestVarnholtCfg::lockTimeoutSetting() {
    QFETCH(QByteArray, line);
    QFETCH(int, expected);
    // No section header is added, so the LockTimeout line lands in kValidIni's DataProvider
    // section, where it is read.
    FTree->Make(QStringLiteral("bin/Varnholt.Cfg/Varnholt.ini"), kValidIni + line + "\n");
    TVarnholtIni ini(nullptr, FTree->Program(QStringLiteral("bin")));
    QCOMPARE(ini.LockTimeout(), expected);
}

void TestVarnholtCfg::libPath_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected"); // %CFG% is the configuration file's folder, %UP% its parent

    // The expected column uses placeholders that libPath() replaces with the tree's real paths.
    QTest::newRow("relative") << "Reports"
                              << "%CFG%/Reports";
    QTest::newRow("empty: the file's own folder") << ""
                                                  << "%CFG%";
    // The "./" step and the trailing separator are removed when the path is resolved.
    QTest::newRow("relative with trailing separator") << "./Reports/"
                                                      << "%CFG%/Reports";
    // ".." is resolved: one level above site/Varnholt.Cfg is site.
    QTest::newRow("relative upwards") << "../Reports"
                                      << "%UP%/Reports";
    QTest::newRow("relative with backslashes") << "Reports\\Sub"
                                               << "%CFG%/Reports/Sub";
    QTest::newRow("absolute") << "/srv/Reports"
                              << "/srv/Reports";
    // An absolute path is returned exactly as written, with no ".." resolution and its trailing
    // separator kept.
    QTest::newRow("absolute kept as written") << "/srv/../Reports/"
                                              << "/srv/../Reports/";
    // A UNC share and a drive path count as absolute and keep their backslashes.
    QTest::newRow("network share") << "\\\\srv\\Reports"
                                   << "\\\\srv\\Reports";
    // A single leading backslash is read as the file-system root and written with '/'.
    QTest::newRow("root of the file system") << "\\Reports"
                                             << "/Reports";
    QTest::newRow("drive path") << "D:\\Reports"
                                << "D:\\Reports";
}

void TestVarnholtCfg::libPath() {
    QFETCH(QString, value);
    QFETCH(QString, expected);
    FTree->Make(QStringLiteral("site/Varnholt.Cfg/Varnholt.ini"),
                kValidIni + "[Paths]\nLibPath=" + value.toUtf8() + "\n");
    // The marker in the program folder makes site/Varnholt.Cfg the folder of the loaded file, the
    // base for relative values.
    TVarnholtIni ini(nullptr, FTree->Program(QStringLiteral("site/Varnholt.App/FI")));
    expected.replace(QLatin1String("%CFG%"), FTree->Path(QStringLiteral("site/Varnholt.Cfg")));
    expected.replace(QLatin1String("%UP%"), FTree->Path(QStringLiteral("site")));
    // The unexpanded getter returns the file's text unchanged, even where LibPath resolves it.
    QCOMPARE(ini.LibPathUnexpanded(), value);
    QCOMPARE(ini.LibPath(), expected);
}

// ------------------------------------------------------------------ setters

void TestVarnholtCfg::settingGuards_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");

    // Each row names a Qt property and a value that differs from what the file below gives,
    // checked before the setter runs.
    QTest::newRow("ConnectionString") << "ConnectionString" << QVariant(QStringLiteral("Provider=Other"));
    QTest::newRow("HelpFilePath") << "HelpFilePath" << QVariant(QStringLiteral("/other/"));
    QTest::newRow("IsMobile") << "IsMobile" << QVariant(true);
    QTest::newRow("LogFilePath") << "LogFilePath" << QVariant(QStringLiteral("/other/log"));
    QTest::newRow("PagingEnabled") << "PagingEnabled" << QVariant(false);
    QTest::newRow("ServerKey") << "ServerKey" << QVariant(QStringLiteral("99"));
    QTest::newRow("LibPathUnexpanded") << "LibPathUnexpanded" << QVariant(QStringLiteral("/other/lib"));
}

void TestVarnholtCfg::settingGuards() {
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    FTree->Make(QStringLiteral("bin/Varnholt.Cfg/Varnholt.ini"),
                kValidIni + "[Paths]\nHelpPath=/h/\nLogPath=/l\nLibPath=/lib\n[Paging]\nEnabled=1\n"
                            "[Server]\nServerKey=01\n");
    TVarnholtIni ini(nullptr, FTree->Program(QStringLiteral("bin")));
    // The typed setters are called directly so that their exception reaches RaisedMessage; the
    // values are read back through ini.property().
    const std::map<QString, std::function<void(const QVariant&)>> setters = {
        {QStringLiteral("ConnectionString"),
         [&](const QVariant& v) { ini.SetConnectionString(v.toString()); }},
        {QStringLiteral("HelpFilePath"), [&](const QVariant& v) { ini.SetHelpFilePath(v.toString()); }},
        {QStringLiteral("IsMobile"), [&](const QVariant& v) { ini.SetIsMobile(v.toBool()); }},
        {QStringLiteral("LogFilePath"), [&](const QVariant& v) { ini.SetLogFilePath(v.toString()); }},
        {QStringLiteral("PagingEnabled"), [&](const QVariant& v) { ini.SetPagingEnabled(v.toBool()); }},
        {QStringLiteral("ServerKey"), [&](const QVariant& v) { ini.SetServerKey(v.toString()); }},
        {QStringLiteral("LibPathUnexpanded"),
         [&](const QVariant& v) { ini.SetLibPathUnexpanded(v.toString()); }},
    };
    // at() throws for a property name missing from the map, so every row needs an entry here.
    const auto setter = setters.at(property);
    const QByteArray name = property.toLatin1();
    const QVariant before = ini.property(name.constData());
    // If the new value equalled the old one, the unchanged check after the refusal would prove
    // nothing.
    QVERIFY(before != value);

    QString kind;
    QCOMPARE(RaisedMessage([&] { setter(value); }, &kind),
             QStringLiteral("Cannot set %1 when OverrideSettings is False").arg(property));
    QCOMPARE(kind, QStringLiteral("general"));
    // A refused setter leaves the property as the file gave it.
    QCOMPARE(ini.property(name.constData()), before);

    // Under OverrideSettings the owner sets the value, and the file's other
    // values stay as read.
    ini.SetOverrideSettings(true);
    QCOMPARE(RaisedMessage([&] { setter(value); }), QString());
    QCOMPARE(ini.property(name.constData()), value);
    // Setting one property must not disturb the others. HelpFilePath is skipped in its own row,
    // where it is the one that changed.
    if (property != QLatin1String("HelpFilePath"))
        QCOMPARE(ini.HelpFilePath(), QStringLiteral("/h/"));
}

void TestVarnholtCfg::varnholtIniSetter() {
    // The second file has a connection string and the third has none, so SetVarnholtIni can be
    // tested for both success and refusal.
    FTree->Make(QStringLiteral("bin/Varnholt.Cfg/Varnholt.ini"), kValidIni + "[Paths]\nHelpPath=/first/\n");
    FTree->Make(
        QStringLiteral("other/second.ini"),
        "[DataProvider]\nConnStr=Provider=SQLite;Data Source=/second.db\n[Paths]\nHelpPath=/second/\n");
    FTree->Make(QStringLiteral("other/noconn.ini"), "[Paths]\nHelpPath=/third/\n");
    TVarnholtIni ini(nullptr, FTree->Program(QStringLiteral("bin")));
    const QString first = FTree->Path(QStringLiteral("bin/Varnholt.Cfg/Varnholt.ini"));
    QCOMPARE(ini.VarnholtIni(), first);

    QString kind;
    // Setting the file while OverrideIniFileName is off is refused with a general error.
    QCOMPARE(
        RaisedMessage([&] { ini.SetVarnholtIni(FTree->Path(QStringLiteral("other/second.ini"))); }, &kind),
        QStringLiteral("Cannot set VarnholtIni when OverrideIniFileName is False"));
    QCOMPARE(kind, QStringLiteral("general"));
    QCOMPARE(ini.VarnholtIni(), first);

    ini.SetOverrideIniFileName(true);
    // Switching the flag on by itself keeps the file already loaded.
    QCOMPARE(ini.VarnholtIni(), first);

    // A missing file, its quote doubled in the message.
    const QString missing = FTree->Path(QStringLiteral("other/it's gone.ini"));
    QCOMPARE(RaisedMessage([&] { ini.SetVarnholtIni(missing); }, &kind),
             QStringLiteral("File not found: '") + FTree->Path(QStringLiteral("other/it''s gone.ini")) +
                 QLatin1Char('\''));
    QCOMPARE(kind, QStringLiteral("config"));
    // A folder path and an empty path are refused with the same "File not found" form as a missing
    // file.
    QCOMPARE(RaisedMessage([&] { ini.SetVarnholtIni(FTree->Path(QStringLiteral("other"))); }),
             QStringLiteral("File not found: '") + FTree->Path(QStringLiteral("other")) + QLatin1Char('\''));
    QCOMPARE(RaisedMessage([&] { ini.SetVarnholtIni(QString()); }), QStringLiteral("File not found: ''"));
    QCOMPARE(ini.VarnholtIni(), first);
    // The failed attempts left both the file name and the values read from it unchanged.
    QCOMPARE(ini.HelpFilePath(), QStringLiteral("/first/"));

    // A file without connection string is refused and nothing changes.
    const QString noConn = FTree->Path(QStringLiteral("other/noconn.ini"));
    // An existing file without ConnStr is refused with the same message the loading constructor
    // gives.
    QCOMPARE(RaisedMessage([&] { ini.SetVarnholtIni(noConn); }, &kind),
             QStringLiteral("Database connection information not found in ") + noConn +
                 QStringLiteral(" (DataProvider.ConnStr)"));
    QCOMPARE(kind, QStringLiteral("config"));
    QCOMPARE(ini.VarnholtIni(), first);
    QCOMPARE(ini.HelpFilePath(), QStringLiteral("/first/"));

    // An existing file is taken and read.
    ini.SetVarnholtIni(FTree->Path(QStringLiteral("other/second.ini")));
    QCOMPARE(ini.VarnholtIni(), FTree->Path(QStringLiteral("other/second.ini")));
    // Taking a new file reads it again, so the help path and connection string now come from
    // second.ini.
    QCOMPARE(ini.HelpFilePath(), QStringLiteral("/second/"));
    QCOMPARE(ini.ConnectionString(), QStringLiteral("Provider=SQLite;Data Source=/second.db"));

    // Under OverrideSettings the owner's values stay.
    ini.SetOverrideSettings(true);
    ini.SetHelpFilePath(QStringLiteral("/owner/"));
    // Under OverrideSettings the new file is accepted even without a connection string, and the
    // string read earlier from second.ini stays.
    ini.SetVarnholtIni(noConn);
    QCOMPARE(ini.VarnholtIni(), noConn);
    QCOMPARE(ini.HelpFilePath(), QStringLiteral("/owner/"));
    QCOMPARE(ini.ConnectionString(), QStringLiteral("Provider=SQLite;Data Source=/second.db"));
}

void TestVarnholtCfg::overrideIniFileNameSearchesAgain() {
    FTree->Make(QStringLiteral("other/own.ini"), kValidIni + "[Paths]\nHelpPath=/own/\n");
    // Only m1 is searched, and it has no file yet, so a later search must fail.
    TVarnholtIni::SetConfigFolders({FTree->Path(QStringLiteral("m1"))});
    const QString programPath = FTree->Program(QStringLiteral("bin"));
    // Deferred loading keeps the failing search out of the constructor, so the file can be set
    // before Loaded().
    TVarnholtIni ini(nullptr, programPath, TVhIniLoading::Deferred);
    ini.SetOverrideIniFileName(true);
    ini.SetVarnholtIni(FTree->Path(QStringLiteral("other/own.ini")));
    ini.Loaded(); // no search: there is no file to find
    QCOMPARE(ini.HelpFilePath(), QStringLiteral("/own/"));
    QVERIFY(!ini.IsMobile());

    // Searching again without a file to find fails and changes nothing.
    QString kind;
    // Switching the flag off starts a new search; when it fails, the flag stays on and the chosen
    // file stays.
    QCOMPARE(RaisedMessage([&] { ini.SetOverrideIniFileName(false); }, &kind),
             QStringLiteral("Varnholt.ini not found."));
    QCOMPARE(kind, QStringLiteral("config"));
    QVERIFY(ini.OverrideIniFileName());
    QCOMPARE(ini.VarnholtIni(), FTree->Path(QStringLiteral("other/own.ini")));

    // With a file in a searched folder, it is found and read.
    FTree->Make(QStringLiteral("m1/Varnholt.ini"), kValidIni + "[Paths]\nHelpPath=/found/\n");
    // With m1/Varnholt.ini in place, the same switch succeeds and the found file is read.
    ini.SetOverrideIniFileName(false);
    QVERIFY(!ini.OverrideIniFileName());
    QCOMPARE(ini.VarnholtIni(), FTree->Path(QStringLiteral("m1/Varnholt.ini")));
    QCOMPARE(ini.HelpFilePath(), QStringLiteral("/found/"));

    // Changing the flag looks at the mobile file again.
    FTree->Make(QStringLiteral("bin/ZeltoMCT.ini"));
    // Turning the flag on again looks at the program folder, finds ZeltoMCT.ini there and sets
    // mobile mode.
    ini.SetOverrideIniFileName(true);
    QVERIFY(ini.IsMobile());
    ini.SetOverrideIniFileName(false);
    // The search prefers the mobile file in the program folder over m1/Varnholt.ini.
    QCOMPARE(ini.VarnholtIni(), FTree->Path(QStringLiteral("bin/ZeltoMCT.ini")));
}

void TestVarnholtCfg::overrideSettingsKeepsAndRereads() {
    FTree->Make(QStringLiteral("bin/Varnholt.Cfg/Varnholt.ini"),
                kValidIni + "[Paths]\nHelpPath=/h/\nLogPath=/l\n[Server]\nServerKey=01\n");
    TVarnholtIni ini(nullptr, FTree->Program(QStringLiteral("bin")));
    ini.SetOverrideSettings(true);
    QCOMPARE(ini.HelpFilePath(), QStringLiteral("/h/")); // kept
    ini.SetHelpFilePath(QStringLiteral("/owner/"));
    // The owner's string ends in ';'. Reading it applies the overlay, which drops that ';' and
    // appends "Initial Catalog=FI".
    ini.SetConnectionString(QStringLiteral("Provider=SQLite;Data Source=/owner.db;"));
    ini.SetConnectionStringOverlay(QStringLiteral("Initial Catalog=FI"));
    QCOMPARE(ini.ConnectionString(),
             QStringLiteral("Provider=SQLite;Data Source=/owner.db;Initial Catalog=FI"));

    // Re-reading fails when the file has lost its connection string: the
    // owner's values and the flag stay.
    const QString path = ini.VarnholtIni();
    // The rewritten file has no DataProvider section, so re-reading it must fail.
    FTree->Make(QStringLiteral("bin/Varnholt.Cfg/Varnholt.ini"), "[Paths]\nHelpPath=/changed/\n");
    QString kind;
    // Switching OverrideSettings off re-reads the file; on failure, the flag and the owner's
    // values stay.
    QCOMPARE(RaisedMessage([&] { ini.SetOverrideSettings(false); }, &kind),
             QStringLiteral("Database connection information not found in ") + path +
                 QStringLiteral(" (DataProvider.ConnStr)"));
    QCOMPARE(kind, QStringLiteral("config"));
    QVERIFY(ini.OverrideSettings());
    QCOMPARE(ini.HelpFilePath(), QStringLiteral("/owner/"));

    // Switching it off re-reads the file.
    FTree->Make(QStringLiteral("bin/Varnholt.Cfg/Varnholt.ini"), kValidIni + "[Paths]\nHelpPath=/changed/\n");
    // After a successful re-read, the file's values replace the owner's, and keys absent from the
    // file become empty.
    ini.SetOverrideSettings(false);
    QCOMPARE(ini.HelpFilePath(), QStringLiteral("/changed/"));
    QCOMPARE(ini.LogFilePath(), QString());
    QCOMPARE(ini.ServerKey(), QString());
    // The overlay set under OverrideSettings survives the re-read and is applied to the file's
    // connection string.
    QCOMPARE(ini.ConnectionString(),
             QStringLiteral("Provider=SQLite;Data Source=/data/CFG.db;Initial Catalog=FI"));
}

void TestVarnholtCfg::deferredLoadingUsesOwnersValues() {
    // A component whose owner supplies everything needs no file at all.
    TVarnholtIni ini(nullptr, FTree->Program(QStringLiteral("bin")), TVhIniLoading::Deferred);
    // A deferred object reports that it is still loading until Loaded() is called.
    QVERIFY(ini.IsLoading());
    // With both flags set before Loaded(), it neither searches for a file nor reads one.
    ini.SetOverrideIniFileName(true);
    ini.SetOverrideSettings(true);
    ini.SetIsMobile(true);
    ini.SetConnectionString(QStringLiteral("Provider=SQLite;Data Source=/x.db"));
    ini.SetLibPathUnexpanded(QStringLiteral("/lib/reports"));
    ini.Loaded();
    QVERIFY(!ini.IsLoading());
    QVERIFY(ini.IsMobile());
    // No file was found or set, so the file name stays empty.
    QCOMPARE(ini.VarnholtIni(), QString());
    QCOMPARE(ini.ConnectionString(), QStringLiteral("Provider=SQLite;Data Source=/x.db"));
    // An absolute LibPath set by the owner is returned as given.
    QCOMPARE(ini.LibPath(), QStringLiteral("/lib/reports"));
    // Keys of a file that was never read: the defaults.
    QCOMPARE(ini.PermissionCaching(), true);
    QCOMPARE(ini.UseWindowsAuthentication(), false);
}

// QTEST_GUILESS_MAIN builds main() without a GUI application. The .moc include supplies the
// meta-object code for the Q_OBJECT class defined in this .cpp file.
QTEST_GUILESS_MAIN(TestVarnholtCfg)
#include "tst_varnholtcfg.moc"
