/*
 * Builds, writes and shows error reports for exceptions, for reported errors and for fatal
 * signals. HandleException and ReportError mask the message, gather program and user details in
 * MakeReport, write an owner-only file with WriteReport and show the message with the file's path
 * through the prompt interface. A nesting counter sends deeply nested errors to standard error
 * instead of a dialog. For signals, RefreshSignalReport prepares the folder and a text ahead of
 * time in static double buffers. The signal handler then only adds the time and the signal number,
 * using plain system calls, before re-raising. The terminate handler reports an uncaught exception
 * and aborts.
 */
#include "app/utCrashReport.h"

#include "core/utClock.h"
#include "core/utErrors.h"
#include "core/utSecrets.h"
#include "core/utUserPrompts.h"
#include "logic/access/VhApplicationInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cxxabi.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

namespace {

// HandleException and ReportError raise FHandling on entry, so the first error is shown at depth
// 1. From the fourth nested error (depth 4, which is above 3) Show writes to standard error
// instead of opening another message box.
constexpr int kMaxNestedHandling = 3;

// __cxa_demangle allocates with malloc, and free on null does nothing. On failure (status not 0)
// the mangled name is used unchanged.
QString Demangle(const char* mangled) {
    if (!mangled)
        return QStringLiteral("unknown");
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && readable ? readable : mangled);
    std::free(readable);
    return name;
}

// Names of user details that could carry a secret are never reported.
bool IsSecretName(const QString& name) {
    // A case-insensitive substring test: "Password", "pwd_hash", "ConnectionString" and
    // "client_secret" would all be dropped.
    const QString n = name.toLower();
    return n.contains(QLatin1String("pass")) || n.contains(QLatin1String("pwd")) ||
           n.contains(QLatin1String("connect")) || n.contains(QLatin1String("secret"));
}

// Removes a trailing CR from each line so CRLF text leaves no stray returns, then indents each
// line by four spaces. A text ending in a newline gives a last line of four spaces only.
QString Indented(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line.prepend(QStringLiteral("    "));
    }
    return lines.join(QLatin1Char('\n'));
}

// Pads "name:" to 16 characters so the values line up; "Time:" gets 11 spaces. Longer names are
// not cut.
QString Field(const QString& name, const QString& value) {
    return (name + QLatin1Char(':')).leftJustified(16) + value + QLatin1Char('\n');
}

// --- the fatal-signal report ----------------------------------------------------
//
// Everything the signal handler writes is prepared beforehand in fixed
// buffers; the handler itself uses only async-signal-safe calls.

constexpr size_t kFolderSize = 1024;
constexpr size_t kTextSize = 4096;
// Plain char arrays, so the signal handler reads them without allocating. g_signalTextIndex
// selects whichever of the two text buffers holds a complete text.
char g_signalFolder[kFolderSize] = {0};
char g_signalText[2][kTextSize] = {{0}, {0}};
std::atomic<int> g_signalTextIndex{0};
// Set on entry to the handler, so a second fatal signal during the report goes straight to the
// default action.
volatile std::sig_atomic_t g_inFatalSignal = 0;
// Lets SetReportFolder and SetUserInfoProvider refresh the prepared text only after
// InstallProcessHandlers has run.
bool g_handlersInstalled = false;

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Copies at most size-1 bytes and always adds the terminator. size must be at least 1. A folder
// path longer than 1023 bytes is cut at 1023.
void CopyToBuffer(char* buffer, size_t size, const QByteArray& text) {
    const size_t n = std::min(size - 1, size_t(text.size()));
    std::memcpy(buffer, text.constData(), n);
    buffer[n] = '\0';
}

// Appends `text` to `out` (capacity `size`, current length `*len`).
void Append(char* out, size_t size, size_t* len, const char* text) {
    // Stops one place short of the capacity so the terminator always fits. Text that does not fit
    // is cut without notice.
    while (*text && *len + 1 < size)
        out[(*len)++] = *text++;
    out[*len] = '\0';
}

// Negates in unsigned arithmetic so the most negative long long does not overflow. Digits are
// gathered least significant first and appended in reverse: −305 gathers 5, 0, 3 and appends "-",
// "3", "0", "5".
void AppendNumber(char* out, size_t size, size_t* len, long long value) {
    char digits[24];
    int n = 0;
    bool negative = value < 0;
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v && n < 23);
    if (negative)
        Append(out, size, len, "-");
    while (n > 0) {
        const char c[2] = {digits[--n], '\0'};
        Append(out, size, len, c);
    }
}

const char* SignalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV, invalid memory access";
    case SIGBUS:
        return "SIGBUS, bus error";
    case SIGILL:
        return "SIGILL, illegal instruction";
    case SIGFPE:
        return "SIGFPE, arithmetic error";
    case SIGABRT:
        return "SIGABRT, abort";
    default:
        return "signal";
    }
}

// Loops because write may accept only part of the text. Retries on EINTR and gives up silently on
// any other error or on a zero-byte write.
void WriteAll(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        text += n;
        left -= size_t(n);
    }
}

// Creates the folder and its parents (mode 0700); async-signal-safe.
void MakeFolders(const char* folder) {
    // Creates each prefix that ends at a '/', skipping the root slash at position 0, and then the
    // full path. mkdir errors, such as a folder that already exists, are ignored. For "/a/b" it
    // makes "/a" and then "/a/b".
    char partial[kFolderSize];
    size_t i = 0;
    for (; folder[i] && i + 1 < kFolderSize; ++i) {
        partial[i] = folder[i];
        if (folder[i] == '/' && i > 0) {
            partial[i] = '\0';
            ::mkdir(partial, 0700);
            partial[i] = '/';
        }
    }
    partial[i] = '\0';
    ::mkdir(partial, 0700);
}

void FatalSignalHandler(int sig) {
    // A fatal signal raised while the report is being written skips the report and dies with the
    // default action.
    if (g_inFatalSignal) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_inFatalSignal = 1;
    // The file name has the form crash-<seconds since the epoch>-<pid>-signal-<number>.txt, for
    // example crash-<seconds>-4242-signal-11.txt for SIGSEGV.
    char path[kFolderSize + 128];
    size_t len = 0;
    path[0] = '\0';
    if (g_signalFolder[0]) {
        MakeFolders(g_signalFolder);
        Append(path, sizeof(path), &len, g_signalFolder);
        Append(path, sizeof(path), &len, "/crash-");
        AppendNumber(path, sizeof(path), &len, static_cast<long long>(::time(nullptr)));
        Append(path, sizeof(path), &len, "-");
        AppendNumber(path, sizeof(path), &len, static_cast<long long>(::getpid()));
        Append(path, sizeof(path), &len, "-signal-");
        AppendNumber(path, sizeof(path), &len, sig);
        Append(path, sizeof(path), &len, ".txt");
        // O_EXCL refuses an existing file rather than overwrite it. If the open fails, path is
        // cleared so that standard error does not name a file that was never written.
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            char line[160];
            size_t l = 0;
            line[0] = '\0';
            // Reads the index once. RefreshSignalReport switches it only after the other buffer is
            // full, so the text read is always complete.
            WriteAll(fd, g_signalText[g_signalTextIndex.load()]);
            Append(line, sizeof(line), &l, "Time:           ");
            AppendNumber(line, sizeof(line), &l, static_cast<long long>(::time(nullptr)));
            Append(line, sizeof(line), &l, " (seconds since 1970-01-01 UTC)\nSignal:         ");
            AppendNumber(line, sizeof(line), &l, sig);
            Append(line, sizeof(line), &l, " (");
            Append(line, sizeof(line), &l, SignalName(sig));
            Append(line, sizeof(line), &l, ")\n");
            WriteAll(fd, line);
            ::close(fd);
        } else {
            path[0] = '\0';
        }
    }
    WriteAll(STDERR_FILENO, "Field Interview ended after a fatal error (");
    WriteAll(STDERR_FILENO, SignalName(sig));
    WriteAll(STDERR_FILENO, ").");
    if (path[0]) {
        WriteAll(STDERR_FILENO, " A report was written to ");
        WriteAll(STDERR_FILENO, path);
    }
    WriteAll(STDERR_FILENO, "\n");
    // Restores the default action and raises the signal again, so the process still ends through
    // the original signal with its usual exit status.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Windows may be shown only from the thread that owns the application object. Without an
// application object there is no such thread.
bool OnApplicationThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The atomic flag lets only the first caller report. A second terminate, from another thread or
// from inside the report, goes straight to abort.
[[noreturn]] void TerminateHandler() {
    static std::atomic<bool> entered{false};
    if (!entered.exchange(true)) {
        std::exception_ptr error = std::current_exception();
        // std::terminate can run with no active exception, so a runtime_error is made to give the
        // report a type and a message.
        if (!error)
            error = std::make_exception_ptr(
                std::runtime_error("The program was ended without an error to report (std::terminate)."));
        const QString where = QStringLiteral("Unhandled error; the program ends");
        if (OnApplicationThread()) {
            CrashReporter().HandleException(error, where);
        } else {
            // Not the thread that may show windows: report only.
            try {
                // Off the application thread a report is written but nothing is shown, since no
                // window may be opened from here.
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                const TCrashReport report =
                    CrashReporter().MakeReport(where, TCrashReporter::CurrentExceptionTypeName(),
                                               TCrashReporter::MaskSecrets(QString::fromLocal8Bit(e.what())));
                CrashReporter().WriteReport(report);
            } catch (...) {
            }
        }
    }
    // The abort that follows must not write a second report.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

} // namespace

// --- TCrashReporter ------------------------------------------------------------------

TCrashReporter::TCrashReporter() = default;
TCrashReporter::~TCrashReporter() = default;

// Refreshes the prepared signal text only after installation, so the signal handler writes into
// the new folder.
void TCrashReporter::SetReportFolder(const QString& folder) {
    FReportFolder = folder;
    if (g_handlersInstalled)
        RefreshSignalReport();
}

QString TCrashReporter::DefaultReportFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/crash-reports");
}

QString TCrashReporter::ReportFolder() const {
    // An empty folder means the default: crash-reports under the application's local data
    // location.
    return FReportFolder.isEmpty() ? DefaultReportFolder() : FReportFolder;
}

void TCrashReporter::SetUserInfoProvider(TCrashUserInfoProvider provider) {
    FUserInfoProvider = std::move(provider);
    if (g_handlersInstalled)
        RefreshSignalReport();
}

// Leaves out entries whose names look secret and masks every value. A provider that throws yields
// an empty list.
TCrashUserInfo TCrashReporter::UserInfo() const {
    TCrashUserInfo result;
    if (!FUserInfoProvider)
        return result;
    TCrashUserInfo raw;
    try {
        raw = FUserInfoProvider();
    } catch (...) {
        return result; // the details are a courtesy; a failing provider adds none
    }
    for (const auto& item : raw) {
        if (IsSecretName(item.first))
            continue;
        result.append({item.first, MaskSecrets(item.second)});
    }
    return result;
}

QString TCrashReporter::MaskSecrets(const QString& text) {
    return ::MaskSecrets(text);
}

QString TCrashReporter::CurrentExceptionTypeName() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type ? Demangle(type->name()) : QStringLiteral("unknown");
}

// The message is masked here as well, so a report built directly through MakeReport never holds
// the unmasked text.
TCrashReport TCrashReporter::MakeReport(const QString& where, const QString& exceptionType,
                                        const QString& message) const {
    TCrashReport report;
    report.Time = Clock().Now();
    const TVhVersionInfo version = TVhVersionInfo::Program();
    report.Program = ApplicationModuleName(VhApplicationInfo(), version);
    report.ProductName = ApplicationGroupName(VhApplicationInfo(), version);
    report.Version = version.FileVersion;
    if (QCoreApplication::instance())
        report.ExecutablePath = QCoreApplication::applicationFilePath();
    report.ProcessId = QCoreApplication::applicationPid();
    report.Where = where;
    report.ExceptionType = exceptionType;
    report.Message = MaskSecrets(message);
    report.User = UserInfo();
    return report;
}

QString TCrashReporter::ReportText(const TCrashReport& report) {
    QString text;
    const QString title = report.Program + QStringLiteral(" error report");
    // The title is underlined with '=' of the same length: a 27-character title gets 27 '='.
    text += title + QLatin1Char('\n') + QString(title.size(), QLatin1Char('=')) + QLatin1Char('\n');
    text += Field(QStringLiteral("Time"), report.Time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    text += Field(QStringLiteral("Program"), report.Program);
    text += Field(QStringLiteral("Product"), report.ProductName);
    text += Field(QStringLiteral("Version"), report.Version);
    text += Field(QStringLiteral("Executable"), report.ExecutablePath);
    text += Field(QStringLiteral("Process id"), QString::number(report.ProcessId));
    text +=
        Field(QStringLiteral("Where"), report.Where.isEmpty() ? QStringLiteral("(not known)") : report.Where);
    text += Field(QStringLiteral("Error type"), report.ExceptionType);
    text += QStringLiteral("Message:\n") + Indented(MaskSecrets(report.Message)) + QLatin1Char('\n');
    text += QLatin1Char('\n');
    if (report.User.isEmpty()) {
        text += QStringLiteral("Signed-in user: not known\n");
    } else {
        text += QStringLiteral("Signed-in user:\n");
        for (const auto& item : report.User) {
            // The name filter is applied again because a report passed in here may not have gone
            // through UserInfo.
            if (IsSecretName(item.first))
                continue;
            text += QStringLiteral("    ") + Field(item.first, MaskSecrets(item.second));
        }
    }
    // Every line of it, whatever field a secret might have reached.
    return MaskSecrets(text);
}

// Returns the path written, or an empty string with the reason stored in *error when error is
// non-null.
QString TCrashReporter::WriteReport(const TCrashReport& report, QString* error) const {
    const QString folder = ReportFolder();
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return QString();
    };
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("Cannot create the folder %1.").arg(folder));
    // Owner-only permissions on the folder (0700) and on the file (0600), because a report can
    // carry user details.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The first name tried is crash-<yyyyMMdd-HHmmss>-<pid>.txt, then -1.txt, -2.txt and so on up
    // to -999.txt while O_EXCL finds the name taken. Two reports in the same second therefore
    // never overwrite each other.
    const QString stem = QStringLiteral("%1/crash-%2-%3")
                             .arg(folder, report.Time.toString(QStringLiteral("yyyyMMdd-HHmmss")))
                             .arg(report.ProcessId);
    const QByteArray text = ReportText(report).toUtf8();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString path =
            attempt == 0 ? stem + QStringLiteral(".txt") : QStringLiteral("%1-%2.txt").arg(stem).arg(attempt);
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(QStringLiteral("Cannot write %1: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        ::fchmod(fd, 0600);
        QFile file;
        // With AutoCloseHandle QFile takes over the descriptor. If open fails it does not, so the
        // descriptor is closed by hand.
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return fail(QStringLiteral("Cannot write %1.").arg(path));
        }
        // A short write or a failed flush counts as a failure; the partly written file stays where
        // it is.
        const bool ok = file.write(text) == text.size() && file.flush();
        file.close();
        if (!ok)
            return fail(QStringLiteral("Cannot write %1.").arg(path));
        // FReportsWritten is changed inside a const method, so it has to be declared mutable.
        ++FReportsWritten;
        return path;
    }
    return fail(QStringLiteral("Cannot find a free report name in %1.").arg(folder));
}

QString TCrashReporter::ShownMessage(const QString& message, const QString& reportPath) {
    if (reportPath.isEmpty())
        return message;
    return message + QStringLiteral("\n\nA report of this error was saved to:\n") + reportPath;
}

// Declared noexcept: any exception from masking or from the dialog is swallowed here.
void TCrashReporter::Show(const QString& shown) noexcept {
    try {
        const QString text = MaskSecrets(shown);
        if (FHandling > kMaxNestedHandling) {
            QTextStream(stderr) << text << Qt::endl;
            return;
        }
        // Only an OK button is offered, and the result is ignored.
        UserPrompts().MessageDlg(text, TMsgDlgType::mtError, mbOK);
    } catch (...) {
        // An error while showing an error: the report (if any) is written.
    }
}

// EAbort ends silently. An expected Exception is only shown, with no type and no report. Anything
// else is written as a report and shown with its path. The outer try keeps the noexcept promise if
// writing or showing throws.
QString TCrashReporter::HandleException(std::exception_ptr error, const QString& where) noexcept {
    if (!error)
        return QString();
    // The guard lowers FHandling again on every return, including one through an exception, so the
    // nesting depth stays correct.
    struct TDepth {
        int& d;
        explicit TDepth(int& depth) : d(depth) { ++d; }
        ~TDepth() { --d; }
    } depth(FHandling);
    QString type;
    QString message;
    try {
        try {
            std::rethrow_exception(error);
        } catch (const EAbort&) {
            return QString();
        } catch (const Exception& e) {
            if (e.IsExpected()) {
                Show(MaskSecrets(e.Message()));
                return QString();
            }
            type = Demangle(typeid(e).name());
            message = e.Message();
        } catch (const std::exception& e) {
            type = Demangle(typeid(e).name());
            message = QString::fromLocal8Bit(e.what());
        } catch (...) {
            type = CurrentExceptionTypeName();
            message = QStringLiteral("An unknown error occurred.");
        }
        const QString masked = MaskSecrets(message);
        QString writeError;
        // If the write fails, path is empty and ShownMessage shows the message alone. writeError
        // is collected but not shown.
        const QString path = WriteReport(MakeReport(where, type, masked), &writeError);
        Show(ShownMessage(masked, path));
        return path;
    } catch (...) {
        return QString();
    }
}

// Works like HandleException for a plain message: the error type is "error report", and the report
// is always written and shown.
QString TCrashReporter::ReportError(const QString& where, const QString& message) noexcept {
    struct TDepth {
        int& d;
        explicit TDepth(int& depth) : d(depth) { ++d; }
        ~TDepth() { --d; }
    } depth(FHandling);
    try {
        const QString masked = MaskSecrets(message);
        const QString path = WriteReport(MakeReport(where, QStringLiteral("error report"), masked));
        Show(ShownMessage(masked, path));
        return path;
    } catch (...) {
        return QString();
    }
}

// Allocates memory, so it must run outside the signal handler. The prepared text has no time,
// message or Where line; the handler adds the time and the signal.
void TCrashReporter::RefreshSignalReport() {
    CopyToBuffer(g_signalFolder, kFolderSize, QFile::encodeName(ReportFolder()));
    TCrashReport report = MakeReport(QStringLiteral("Fatal signal"), QStringLiteral("signal"), QString());
    const QString title = report.Program + QStringLiteral(" error report");
    QString text = title + QLatin1Char('\n') + QString(title.size(), QLatin1Char('=')) + QLatin1Char('\n');
    text += Field(QStringLiteral("Program"), report.Program);
    text += Field(QStringLiteral("Product"), report.ProductName);
    text += Field(QStringLiteral("Version"), report.Version);
    text += Field(QStringLiteral("Executable"), report.ExecutablePath);
    text += Field(QStringLiteral("Process id"), QString::number(report.ProcessId));
    if (report.User.isEmpty()) {
        text += QStringLiteral("Signed-in user: not known\n");
    } else {
        text += QStringLiteral("Signed-in user:\n");
        for (const auto& item : report.User)
            text += QStringLiteral("    ") + Field(item.first, item.second);
    }
    // Fill the buffer not in use, then switch, so a signal never reads half a text.
    const int next = 1 - g_signalTextIndex.load();
    CopyToBuffer(g_signalText[next], kTextSize, MaskSecrets(text).toUtf8());
    g_signalTextIndex.store(next);
}

// Refreshes the prepared text on every call but installs the terminate handler and the signal
// handlers only once. Because sa_flags is zero, the handler stays installed after it runs, and
// FatalSignalHandler resets the action itself.
void TCrashReporter::InstallProcessHandlers() {
    RefreshSignalReport();
    if (g_handlersInstalled)
        return;
    g_handlersInstalled = true;
    std::set_terminate(TerminateHandler);
    for (int sig : kFatalSignals) {
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = FatalSignalHandler;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
}

// A single process-wide reporter, created on first use. Initialisation of a function-local static
// is thread-safe since C++11.
TCrashReporter& CrashReporter() {
    static TCrashReporter reporter;
    return reporter;
}
