// The handler of unexpected errors: what is shown, the local report (fields,
// file mode, no secrets), the application object's catch of errors escaping
// event handlers, and the process-wide handlers in a child process.
#include "app/uiApplication.h"
#include "app/utCrashReport.h"
#include "config/tsSecretCorpus.h"
#include "core/utClock.h"
#include "core/utErrors.h"
#include "core/utScriptedPrompts.h"
#include "db/VhBackend.h"
#include "fiVersion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>
#include <sys/stat.h>

namespace {

// Secret that is planted in error messages, connection strings and user info. Each test then
// checks that it never appears in masked text, in a report file or in a shown message.
const QString kSecret = QStringLiteral("S3cr3t-Pa55");

// An error that another user's lock would raise: expected.
class ETestLockError : public Exception {
public:
    using Exception::Exception;
    // Returning true is what makes HandleException show only the message and write no report. The
    // "lock" row of expectedErrorShowsItsMessageOnly checks exactly that.
    bool IsExpected() const override { return true; }
};

// Gives the full paths of the plain *.txt files in a folder, sorted by name. A folder that does
// not exist gives an empty list, which is how the tests show that no report was written.
QStringList ReportFiles(const QString& folder) {
    QStringList files;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        files.append(QDir(folder).filePath(name));
    return files;
}

// An empty path, or a file that cannot be opened, reads as empty text. A "contains" check on it
// therefore fails instead of throwing.
QString ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Keeps only the permission bits (mask 07777) and drops the file-type bits, so the result compares
// directly with 0600 or 0700. A failed stat gives 0, which never matches either value.
mode_t ModeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// The provider hands on eight entries. unexpectedErrorWritesAReport expects the first six in the
// report and UserInfo() to hold exactly 6, so the reporter must drop the password and
// connection-string entries by their names.
TCrashUserInfo SignedInUser() {
    return {{QStringLiteral("VHPerNo"), QStringLiteral("1042")},
            {QStringLiteral("VHUserName"), QStringLiteral("JSMITH")},
            {QStringLiteral("VHFullName"), QStringLiteral("JOHN SMITH")},
            {QStringLiteral("VHAgencyName"), QStringLiteral("DEMO POLICE DEPARTMENT")},
            {QStringLiteral("VHAgencyAbbrev"), QStringLiteral("DPD")},
            {QStringLiteral("VHState"), QStringLiteral("FL")},
            // A provider that hands on something secret by mistake.
            {QStringLiteral("VHPassword"), kSecret},
            {QStringLiteral("ConnectionString"), QStringLiteral("Provider=SQLite;Data Source=/x.db")}};
}

// Throws from a slot when clicked.
class TThrowingButton : public QPushButton {
public:
    // Nothing in the lambda catches the exception, so it leaves the slot during the click's event
    // handling and has to be caught by the application object. The message carries a full
    // password, so the test can check that the masked form is what is shown.
    TThrowingButton() {
        connect(this, &QPushButton::clicked, this, [] {
            throw EDatabaseError(
                QStringLiteral("Lost the connection: Provider=PostgreSQL;Host=db1;User ID=fi;Password=") +
                kSecret + QStringLiteral(";Initial Catalog=FI"));
        });
    }
};

} // namespace

// Each slot runs between init and cleanup, so every test gets a fresh report folder, the same user
// provider, new scripted prompts and the fixed clock.
class TestCrashReport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void maskSecrets_data();
    void maskSecrets();
    void expectedErrorShowsItsMessageOnly_data();
    void expectedErrorShowsItsMessageOnly();
    void abortShowsNothing();
    void unexpectedErrorWritesAReport();
    void reportTypes_data();
    void reportTypes();
    void secretInAnErrorMessageNeverAppears();
    void secretCorpusNeverAppears_data();
    void secretCorpusNeverAppears();
    void reportWithoutSignedInUser();
    void secondReportInTheSameSecondGetsItsOwnFile();
    void reportErrorOfTheSignIn();
    void unwritableFolderStillShowsTheMessage();
    void applicationCatchesErrorsOfEventHandlers();
    void processHandlers_data();
    void processHandlers();

private:
    // Root of the temporary tree that holds the report folder; it is deleted in cleanup only after
    // the reporter is pointed away from it.
    std::unique_ptr<QTemporaryDir> FDir;
    // Its Records() (text, type and buttons) and LastText() are what the tests read as the
    // messages the reporter showed; a new one is made for each test.
    std::unique_ptr<TScriptedPrompts> FPrompts;
    // The report's Time line and the date and time parts of the report's file name come from this
    // fixed time.
    std::unique_ptr<TFixedClock> FClock;
    QString FFolder;
};

// The report folder is a nested path that does not exist yet, so each report test also covers the
// reporter creating it. unexpectedErrorWritesAReport checks that it gets mode 0700.
void TestCrashReport::init() {
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FFolder = FDir->filePath(QStringLiteral("data/crash-reports"));
    CrashReporter().SetReportFolder(FFolder);
    CrashReporter().SetUserInfoProvider(SignedInUser);
    FPrompts = std::make_unique<TScriptedPrompts>();
    FClock = std::make_unique<TFixedClock>(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
}

// Clears the reporter's provider and folder before the temporary tree is deleted. That way nothing
// set in init, and no deleted folder, carries into the next test.
void TestCrashReport::cleanup() {
    FClock.reset();
    FPrompts.reset();
    CrashReporter().SetUserInfoProvider({});
    CrashReporter().SetReportFolder(QString());
    FDir.reset();
}

// Each row hides the secret in a different form: Password and pwd spellings, a value at the end,
// inside a sentence, quoted or braced with a semicolon inside, blanks around '=', a colon form, or
// on its own line. Where the value is quoted or braced, only the neighbouring items are required
// to survive, so how the value itself is rewritten is left open.
void TestCrashReport::maskSecrets_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("connection string")
        << "Provider=PostgreSQL;Host=db1;User ID=fi;Password=" + kSecret + ";Initial Catalog=FI"
        << QStringList{"Host=db1", "User ID=fi", "Initial Catalog=FI", "Password=***"};
    QTest::newRow("password last") << "Provider=SQLOLEDB.1;Data Source=srv;Password=" + kSecret
                                   << QStringList{"Data Source=srv", "Password=***"};
    QTest::newRow("Pwd in lower case") << "driver=FreeTDS;server=srv;pwd=" + kSecret + ";uid=sa"
                                       << QStringList{"server=srv", "uid=sa", "pwd=***"};
    QTest::newRow("inside a sentence") << "Cannot connect with Password=" + kSecret + " to the server"
                                       << QStringList{"Cannot connect with Password=***"};
    QTest::newRow("quoted with a semicolon")
        << "Host=h;Password='" + kSecret + ";x';Port=5432" << QStringList{"Host=h", "Port=5432"};
    QTest::newRow("ODBC braces") << "DRIVER={FreeTDS};PWD={" + kSecret + ";more};SERVER=s"
                                 << QStringList{"DRIVER={FreeTDS}", "SERVER=s"};
    QTest::newRow("blanks around =") << "User ID=a; Password = " + kSecret + " ;Host=h"
                                     << QStringList{"User ID=a", "Host=h"};
    QTest::newRow("colon form") << "login failed, password: " + kSecret << QStringList{"login failed"};
    QTest::newRow("several lines") << "first line\nPassword=" + kSecret + "\nlast line"
                                   << QStringList{"first line", "last line"};
    QTest::newRow("nothing secret") << "Varnholt.ini not found." << QStringList{"Varnholt.ini not found."};
}

void TestCrashReport::maskSecrets() {
    QFETCH(QString, text);
    QFETCH(QStringList, kept);
    // MaskSecrets is static, so it is checked here without any report or prompt.
    const QString masked = TCrashReporter::MaskSecrets(text);
    QVERIFY2(!masked.contains(kSecret), qPrintable(masked));
    QVERIFY2(!masked.contains(QStringLiteral("5ecr")), qPrintable(masked));
    for (const QString& part : kept)
        QVERIFY2(masked.contains(part), qPrintable(masked + QStringLiteral("  lacks  ") + part));
    QCOMPARE(TCrashReporter::MaskSecrets(masked), masked); // masking twice changes nothing more
}

void TestCrashReport::expectedErrorShowsItsMessageOnly_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("configuration file") << "ini";
    QTest::newRow("record held by another user") << "lock";
}

// Both expected errors must give an empty path, exactly one error message with only an OK button
// showing the error's own text, and no file in the report folder.
void TestCrashReport::expectedErrorShowsItsMessageOnly() {
    QFETCH(QString, kind);
    std::exception_ptr error =
        kind == QLatin1String("ini")
            ? std::make_exception_ptr(EVarnholtIniError(QStringLiteral("Varnholt.ini not found.")))
            : std::make_exception_ptr(ETestLockError(QStringLiteral("Record locked by JSMITH on WS12.")));
    // HandleException takes the error as an exception_ptr plus a text saying where it happened. It
    // returns the report's path, or an empty string when no report was written.
    const QString path = CrashReporter().HandleException(error, QStringLiteral("test"));
    QVERIFY(path.isEmpty());
    QCOMPARE(FPrompts->Records().size(), 1);
    const auto& shown = FPrompts->Records().first();
    QCOMPARE(shown.text, kind == QLatin1String("ini") ? QStringLiteral("Varnholt.ini not found.")
                                                      : QStringLiteral("Record locked by JSMITH on WS12."));
    QCOMPARE(shown.type, TMsgDlgType::mtError);
    QCOMPARE(shown.buttons, TMsgDlgButtons(mbOK));
    QVERIFY(ReportFiles(FFolder).isEmpty());
}

void TestCrashReport::abortShowsNothing() {
    // EAbort is handled silently: no path, no message and no report. Here the "where" argument is
    // left out.
    const QString path = CrashReporter().HandleException(std::make_exception_ptr(EAbort()));
    QVERIFY(path.isEmpty());
    QVERIFY(FPrompts->Records().isEmpty());
    QVERIFY(ReportFiles(FFolder).isEmpty());
}

void TestCrashReport::unexpectedErrorWritesAReport() {
    const QString path = CrashReporter().HandleException(
        std::make_exception_ptr(
            EDatabaseError(QStringLiteral("The FI table could not be opened.\nServer said no."))),
        QStringLiteral("Opening the FI list"));
    // Exactly one report exists and its path is the one returned.
    QVERIFY(!path.isEmpty());
    QCOMPARE(ReportFiles(FFolder), QStringList{path});
    // The name is "crash-" plus the fixed clock's time as yyyyMMdd-hhmmss, then "-" and the
    // process id, then ".txt".
    QCOMPARE(QFileInfo(path).fileName(),
             QStringLiteral("crash-20240305-140709-%1.txt").arg(QCoreApplication::applicationPid()));
    // The report is readable and writable by its owner only, and the folder created for it is
    // accessible by its owner only.
    QCOMPARE(ModeOf(path), mode_t(0600));
    QCOMPARE(ModeOf(FFolder), mode_t(0700));

    // The message shown: the error's message and where the report is.
    QCOMPARE(FPrompts->Records().size(), 1);
    QCOMPARE(FPrompts->Records().first().type, TMsgDlgType::mtError);
    // The shown text is the error's message, a blank line, "A report of this error was saved to:"
    // and the path on its own line.
    QCOMPARE(FPrompts->Records().first().text,
             QStringLiteral(
                 "The FI table could not be opened.\nServer said no.\n\nA report of this error was saved "
                 "to:\n") +
                 path);

    const QString text = ReadAll(path);
    const QStringList expectedLines = {
        QStringLiteral("Time:           2024-03-05 14:07:09"),
        QStringLiteral("Program:        " FI_FILE_DESCRIPTION),
        QStringLiteral("Product:        " FI_PRODUCT_NAME),
        QStringLiteral("Version:        " FI_FILE_VERSION),
        QStringLiteral("Executable:     ") + QCoreApplication::applicationFilePath(),
        QStringLiteral("Process id:     %1").arg(QCoreApplication::applicationPid()),
        QStringLiteral("Where:          Opening the FI list"),
        QStringLiteral("Error type:     EDatabaseError"),
        QStringLiteral("    The FI table could not be opened."),
        QStringLiteral("    Server said no."),
        QStringLiteral("    VHPerNo:        1042"),
        QStringLiteral("    VHUserName:     JSMITH"),
        QStringLiteral("    VHFullName:     JOHN SMITH"),
        QStringLiteral("    VHAgencyName:   DEMO POLICE DEPARTMENT"),
        QStringLiteral("    VHAgencyAbbrev: DPD"),
        QStringLiteral("    VHState:        FL"),
    };
    // Splitting on '\n' makes each expected line match a whole line. For example, the two-line
    // message appears as two lines, each indented by four spaces, as the user info entries are.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : expectedLines)
        QVERIFY2(lines.contains(line), qPrintable(QStringLiteral("missing line: ") + line + "\n" + text));
    // Names that could carry a secret are left out, whatever the provider hands on.
    QVERIFY(!text.contains(kSecret));
    QVERIFY(!text.contains(QStringLiteral("VHPassword")));
    QVERIFY(!text.contains(QStringLiteral("ConnectionString")));
    // UserInfo() gives the filtered entries: of the provider's 8, the 6 kept.
    QCOMPARE(CrashReporter().UserInfo().size(), 6);
}

// The three rows cover a program error class, a standard exception, and a thrown int. For the int,
// the type is reported as "int" and the message as a fixed text.
void TestCrashReport::reportTypes_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");
    QTest::newRow("program exception") << 0 << "EConvertError"
                                       << "'abc' is not a valid date";
    QTest::newRow("standard exception") << 1 << "std::runtime_error"
                                        << "runtime trouble";
    QTest::newRow("not an exception class") << 2 << "int"
                                            << "An unknown error occurred.";
}

void TestCrashReport::reportTypes() {
    QFETCH(int, kind);
    QFETCH(QString, type);
    QFETCH(QString, message);
    std::exception_ptr error;
    if (kind == 0)
        error = std::make_exception_ptr(EConvertError(QStringLiteral("'abc' is not a valid date")));
    else if (kind == 1)
        error = std::make_exception_ptr(std::runtime_error("runtime trouble"));
    else
        error = std::make_exception_ptr(42);
    const QString path = CrashReporter().HandleException(error, QStringLiteral("test"));
    QVERIFY(!path.isEmpty());
    const QString text = ReadAll(path);
    // The trailing '\n' makes sure the type name ends the line, with nothing appended after it.
    QVERIFY2(text.contains(QStringLiteral("Error type:     ") + type + QLatin1Char('\n')), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("    ") + message + QLatin1Char('\n')), qPrintable(text));
    // The shown message begins with the same text the report holds under the type line.
    QVERIFY(FPrompts->LastText().startsWith(message));
}

// The reporter's masking of a message must give exactly what TVhConnectionString::Masked gives, in
// the report and in the shown message alike.
void TestCrashReport::secretInAnErrorMessageNeverAppears() {
    const QString connStr = QStringLiteral("Provider=PostgreSQL;Host=db1;Port=5432;User ID=fi;Password=") +
                            kSecret + QStringLiteral(";Initial Catalog=CFG");
    const QString path = CrashReporter().HandleException(
        std::make_exception_ptr(EDatabaseError(QStringLiteral("Cannot open ") + connStr)),
        QStringLiteral("Start-up"));
    QVERIFY(!path.isEmpty());
    const QString text = ReadAll(path);
    QVERIFY(!text.contains(kSecret));
    QVERIFY(!FPrompts->LastText().contains(kSecret));
    // The report and the message show the string as TVhConnectionString masks it.
    const QString masked = QStringLiteral("Cannot open ") + TVhConnectionString::Masked(connStr);
    QVERIFY(
        masked.contains(QStringLiteral("Host=db1;Port=5432;User ID=fi;Password=***;Initial Catalog=CFG")));
    QVERIFY2(text.contains(QStringLiteral("    ") + masked + QLatin1Char('\n')), qPrintable(text));
    // The masked message is followed by a blank line, after which the report location is appended.
    QVERIFY(FPrompts->LastText().startsWith(masked + QStringLiteral("\n\n")));
}

// The corpus is built around a string to a database file that does not exist, so each case fails
// inside Open. Each case becomes a row named after it.
void TestCrashReport::secretCorpusNeverAppears_data() {
    QTest::addColumn<QString>("connStr");
    // A database file that does not exist: every string fails to connect.
    for (const TSecretCase& c :
         SecretConnectionStrings(QStringLiteral("Provider=SQLite;Data Source=/nowhere/fi-test/FI.db")))
        QTest::newRow(qPrintable(c.name)) << c.text;
}

void TestCrashReport::secretCorpusNeverAppears() {
    QFETCH(QString, connStr);
    // The connect error, and texts that quote the string as it is: shown
    // and reported, never with the secret.
    std::exception_ptr connectError;
    try {
        // A string that opened successfully would leave connectError empty and fail the next
        // check.
        TVhConnection::Open(connStr);
    } catch (...) {
        connectError = std::current_exception();
    }
    QVERIFY(connectError);
    // Three routes a connection string can take into a message: the connection's own error, a
    // program error that quotes it, and a standard exception whose what() is the bare string.
    const std::exception_ptr errors[] = {
        connectError,
        std::make_exception_ptr(EDatabaseError(QStringLiteral("Cannot open ") + connStr)),
        std::make_exception_ptr(std::runtime_error(connStr.toStdString())),
    };
    for (const std::exception_ptr& error : errors) {
        const QString path = CrashReporter().HandleException(error, QStringLiteral("Start-up"));
        QVERIFY(!path.isEmpty());
        // The marker is searched case-insensitively, so a leak whose letters changed case is still
        // found.
        QVERIFY2(!ReadAll(path).contains(kSecretMarker, Qt::CaseInsensitive), qPrintable(ReadAll(path)));
        QVERIFY2(!FPrompts->LastText().contains(kSecretMarker, Qt::CaseInsensitive),
                 qPrintable(FPrompts->LastText()));
    }
    // ReportError reports a "where" and a message directly, without an exception object.
    const QString path = CrashReporter().ReportError(QStringLiteral("Login"), connStr);
    QVERIFY2(!ReadAll(path).contains(kSecretMarker, Qt::CaseInsensitive), qPrintable(ReadAll(path)));
    QVERIFY2(!FPrompts->LastText().contains(kSecretMarker, Qt::CaseInsensitive),
             qPrintable(FPrompts->LastText()));
    // Nothing else was written.
    for (const QString& file : ReportFiles(FFolder))
        QVERIFY2(!ReadAll(file).contains(kSecretMarker, Qt::CaseInsensitive), qPrintable(file));
}

void TestCrashReport::reportWithoutSignedInUser() {
    // Without a provider the report says "Signed-in user: not known". With no "where" argument it
    // says "(not known)".
    CrashReporter().SetUserInfoProvider({});
    const QString path = CrashReporter().HandleException(std::make_exception_ptr(std::logic_error("x")));
    QVERIFY(ReadAll(path).contains(QStringLiteral("Signed-in user: not known\n")));
    QVERIFY(ReadAll(path).contains(QStringLiteral("Where:          (not known)\n")));
    // A provider that fails adds nothing and does not stop the report.
    CrashReporter().SetUserInfoProvider([]() -> TCrashUserInfo { throw std::runtime_error("no session"); });
    // A provider that throws leads to the same "not known" line, and the report is still written.
    const QString second = CrashReporter().HandleException(std::make_exception_ptr(std::logic_error("y")));
    QVERIFY(!second.isEmpty());
    QVERIFY(ReadAll(second).contains(QStringLiteral("Signed-in user: not known\n")));
}

// Both reports share the fixed clock's second and this process's id, so the name pattern alone
// would give the same file. The reporter must pick another name for the second and still give it
// mode 0600.
void TestCrashReport::secondReportInTheSameSecondGetsItsOwnFile() {
    const QString first = CrashReporter().HandleException(std::make_exception_ptr(std::logic_error("one")));
    const QString second = CrashReporter().HandleException(std::make_exception_ptr(std::logic_error("two")));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    QVERIFY(first != second);
    QVERIFY(ReadAll(first).contains(QStringLiteral("    one\n")));
    QVERIFY(ReadAll(second).contains(QStringLiteral("    two\n")));
    QCOMPARE(ModeOf(second), mode_t(0600));
}

void TestCrashReport::reportErrorOfTheSignIn() {
    // The lower-case "pwd=" key is masked too, and the "where" given to ReportError becomes the
    // report's Where line.
    const QString path =
        CrashReporter().ReportError(QStringLiteral("Login"), QStringLiteral("Login failed: pwd=") + kSecret);
    QVERIFY(!path.isEmpty());
    QVERIFY(ReadAll(path).contains(QStringLiteral("Where:          Login\n")));
    QVERIFY(!ReadAll(path).contains(kSecret));
    QVERIFY(FPrompts->LastText().startsWith(QStringLiteral("Login failed: pwd=***")));
}

void TestCrashReport::unwritableFolderStillShowsTheMessage() {
    // A file where the folder should be: the report cannot be written.
    const QString blocked = FDir->filePath(QStringLiteral("blocked"));
    // A regular file stands where a folder of the report path must go, so the report folder cannot
    // be created beneath it.
    QFile f(blocked);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    CrashReporter().SetReportFolder(blocked + QStringLiteral("/crash-reports"));
    const QString path =
        CrashReporter().HandleException(std::make_exception_ptr(std::runtime_error("still shown")));
    // The returned path is empty, and the shown text is the bare error message with no report
    // location appended.
    QVERIFY(path.isEmpty());
    QCOMPARE(FPrompts->LastText(), QStringLiteral("still shown"));
}

void TestCrashReport::applicationCatchesErrorsOfEventHandlers() {
    // main builds a TFIApplication before running the tests, so qApp casts to it.
    auto* app = qobject_cast<TFIApplication*>(qApp);
    QVERIFY(app);
    // The counter is compared relative to its value now, since earlier tests may already have
    // raised it.
    const int before = app->CaughtExceptions();
    TThrowingButton button;
    button.setObjectName(QStringLiteral("btnThrow"));
    button.show();
    // The click sends a press and then a release. The expected "Where" names MouseButtonRelease,
    // so the slot threw while the release event was being delivered.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(app->CaughtExceptions(), before + 1);
    const QStringList files = ReportFiles(FFolder);
    QCOMPARE(files.size(), 1);
    const QString text = ReadAll(files.first());
    // Where: the event and its receiver (class and object name).
    QVERIFY2(text.contains(QStringLiteral("Where:          MouseButtonRelease for QPushButton btnThrow\n")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Error type:     EDatabaseError\n")));
    QVERIFY(!text.contains(kSecret));
    QVERIFY(FPrompts->LastText().startsWith(QStringLiteral(
        "Lost the connection: Provider=PostgreSQL;Host=db1;User ID=fi;Password=***;Initial Catalog=FI")));

    // The program goes on: a timer's error is caught as well.
    bool ran = false;
    // A zero-delay single shot runs from the event loop. The QTRY macros spin that loop until the
    // lambda has run and its exception has been counted.
    QTimer::singleShot(0, this, [&] {
        ran = true;
        throw std::runtime_error("timer trouble");
    });
    QTRY_VERIFY(ran);
    QTRY_COMPARE(app->CaughtExceptions(), before + 2);
    // 13 is the length of "timer trouble"; only that prefix is compared because the report
    // location follows it.
    QCOMPARE(FPrompts->LastText().left(13), QStringLiteral("timer trouble"));
}

// Three ways the child process dies. With terminate the report names the escaped exception's type;
// with segv and abort it gives the signal's number and name.
void TestCrashReport::processHandlers_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("std::terminate") << "terminate"
                                    << "Error type:     std::runtime_error";
    QTest::newRow("invalid memory access") << "segv"
                                           << "Signal:         11 (SIGSEGV, invalid memory access)";
    QTest::newRow("abort") << "abort"
                           << "Signal:         6 (SIGABRT, abort)";
}

// tsCrashChild sits next to this test binary and gets the mode and its own report folder as
// arguments. It must end with a crash exit and leave exactly one report of mode 0600, with its
// user CHILD and the program version, and with the secret neither in the report nor on standard
// error.
void TestCrashReport::processHandlers() {
    QFETCH(QString, mode);
    QFETCH(QString, expected);
    const QString folder = FDir->filePath(QStringLiteral("child/crash-reports"));
    QProcess child;
    child.start(QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() +
                    QStringLiteral("/tsCrashChild"),
                {mode, folder});
    // The child is given at most 30 seconds.
    QVERIFY(child.waitForFinished(30000));
    const QString err = QString::fromUtf8(child.readAllStandardError());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QStringList files = ReportFiles(folder);
    QVERIFY2(files.size() == 1, qPrintable(err));
    QCOMPARE(ModeOf(files.first()), mode_t(0600));
    const QString text = ReadAll(files.first());
    QVERIFY2(text.contains(expected), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("    VHUserName:     CHILD\n")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Version:        " FI_FILE_VERSION)));
    QVERIFY(!text.contains(kSecret));
    QVERIFY(!err.contains(kSecret));
    if (mode == QLatin1String("terminate")) {
        // The message went to the prompt interface (standard error here), masked.
        QVERIFY2(err.contains(QStringLiteral("escaped: Password=***")), qPrintable(err));
    } else {
        // In the signal modes the child's standard error names the report's path.
        QVERIFY2(err.contains(QStringLiteral("A report was written to ") + files.first()), qPrintable(err));
    }
}

// The application object must exist before the tests run, for qApp to be a TFIApplication; the
// arguments go on to qExec, which picks the tests and options.
int main(int argc, char** argv) {
    TFIApplication app(argc, argv);
    TestCrashReport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashreport.moc"
