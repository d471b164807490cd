// A child process for the crash-report tests: installs the process-wide
// handlers and then ends the way its first argument says.
//
//   tsCrashChild terminate|segv|abort <report folder>
#include "app/utCrashReport.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void Throw() {
    throw std::runtime_error("escaped: Password=S3cr3t-Pa55");
}

// An exception may not leave this function: std::terminate runs.
void Escape() noexcept {
    Throw();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Field Interview"));
    if (argc < 3)
        return 2;
    CrashReporter().SetReportFolder(QString::fromLocal8Bit(argv[2]));
    CrashReporter().SetUserInfoProvider([] {
        return TCrashUserInfo{{QStringLiteral("VHUserName"), QStringLiteral("CHILD")}};
    });
    CrashReporter().InstallProcessHandlers();
    if (std::strcmp(argv[1], "terminate") == 0)
        Escape();
    else if (std::strcmp(argv[1], "segv") == 0)
        std::raise(SIGSEGV);
    else if (std::strcmp(argv[1], "abort") == 0)
        std::abort();
    return 3;
}
