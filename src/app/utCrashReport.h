#pragma once
// The program's handler of unexpected errors.
//
// Every error that no code handles ends here: exceptions escaping an event
// handler or slot (caught by the application object, uiApplication.h), errors
// of the start-up, errors the sign-in hands on (TdtmAccess::OnErrorReport),
// exceptions that reach std::terminate, and fatal signals.
//
//   TCrashReporter& reporter = CrashReporter();
//   try { ... } catch (...) { reporter.HandleException(std::current_exception(), "Start-up"); }
//
// What happens to an error:
//   - an expected error (Exception::IsExpected(): a configuration-file error,
//     a record held by another user) shows its message only (error icon, OK);
//     EAbort shows nothing (its message was shown already);
//   - any other error shows its message and writes a local report: a text
//     file in the user's data folder (<AppLocalDataLocation>/crash-reports,
//     folder mode 0700, file mode 0600) with the time, the program and its
//     version, where it happened, the error's type and message, and the
//     signed-in user's personnel number, user name, full name, agency and
//     state when known.  The shown message says where the report is.
// Nothing is sent anywhere.  Every message and report passes through
// MaskSecrets(): a password or connection-string password never appears, even
// when an error message quotes a connection string.
//
// The signed-in user's details come from a provider (the start-up installs one
// that reads the access module's diagnostic lists VHPerNo, VHUserName,
// VHFullName, VHAgencyName, VHAgencyAbbrev and VHState).
//
// Fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) cannot show a
// window safely: the handler writes a short report with the details known at
// the last RefreshSignalReport() and a line on standard error, then lets the
// signal end the process as it would have.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <exception>
#include <functional>

// Name and value pairs describing the signed-in user, in display order.
using TCrashUserInfo = QList<QPair<QString, QString>>;
using TCrashUserInfoProvider = std::function<TCrashUserInfo()>;

// One report.
struct TCrashReport {
    QDateTime Time;
    QString Program; // the file description ("Field Interview")
    QString ProductName;
    QString Version; // the file version
    QString ExecutablePath;
    qint64 ProcessId = 0;
    QString Where;         // what the program was doing
    QString ExceptionType; // the error's class name
    QString Message;
    TCrashUserInfo User;
};

class TCrashReporter {
public:
    TCrashReporter();
    ~TCrashReporter();
    TCrashReporter(const TCrashReporter&) = delete;
    TCrashReporter& operator=(const TCrashReporter&) = delete;

    // --- configuration ------------------------------------------------------

    // The folder reports are written to; empty restores the default
    // (<AppLocalDataLocation>/crash-reports).
    void SetReportFolder(const QString& folder);
    QString ReportFolder() const;
    static QString DefaultReportFolder();

    void SetUserInfoProvider(TCrashUserInfoProvider provider);
    // The user's details now (empty when no provider or nobody signed in);
    // names that could hold a secret are left out, values are masked.
    TCrashUserInfo UserInfo() const;

    // --- handling -----------------------------------------------------------

    // Handles an exception as described above.  Returns the report's path,
    // empty when no report was written.  Never throws.
    QString HandleException(std::exception_ptr error, const QString& where = QString()) noexcept;
    // An error known only by its message (the sign-in's error report): shown
    // and reported like an unexpected exception.
    QString ReportError(const QString& where, const QString& message) noexcept;

    // Fills a report with the program's values, the user's details and the
    // time from the clock.
    TCrashReport MakeReport(const QString& where, const QString& exceptionType, const QString& message) const;
    // Writes a report; returns its path or, on failure, empty with `error` set.
    QString WriteReport(const TCrashReport& report, QString* error = nullptr) const;
    // The text of a report file.
    static QString ReportText(const TCrashReport& report);
    // The message shown for an unexpected error.
    static QString ShownMessage(const QString& message, const QString& reportPath);

    // Replaces every password in a text (Password=..., Pwd=..., in a
    // connection string or anywhere else) by "***": the program's one
    // masking routine, ::MaskSecrets (core/utSecrets.h).
    static QString MaskSecrets(const QString& text);
    // The readable name of the current exception's type.
    static QString CurrentExceptionTypeName();

    // Reports written by this object so far.
    int ReportsWritten() const { return FReportsWritten; }

    // --- process-wide handlers ------------------------------------------------

    // Installs the std::terminate handler and the fatal-signal handlers
    // (once per process) and prepares the signal report.
    void InstallProcessHandlers();
    // Prepares the text a fatal-signal report holds (program, version, user);
    // call after the user's details changed (the start-up calls it after each
    // sign-in).
    void RefreshSignalReport();

private:
    void Show(const QString& text) noexcept;

    QString FReportFolder;
    TCrashUserInfoProvider FUserInfoProvider;
    mutable int FReportsWritten = 0;
    int FHandling = 0;
};

// The program-wide reporter.
TCrashReporter& CrashReporter();
