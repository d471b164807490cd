// Program entry of the Field Interview program.
//
//   fi [call number] [personnel number]   the program (uiStartup.h)
//   fi --check                             a check of the installation: the
//                                          mode, the configuration file in use
//                                          and, for every program name of the
//                                          connection registry, whether its
//                                          database opens (exit code 1 when
//                                          one does not)
#include "app/fmMainFI.h"
#include "app/uiStartup.h"
#include "core/utErrors.h"
#include "db/VhBackend.h"
#include "db/VhConfigInfo.h"
#include "fiVersion.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstring>

namespace {

int RunStartCheck() {
    QTextStream out(stdout);
    out << FI_FILE_DESCRIPTION << " " << FI_FILE_VERSION << Qt::endl;
    TVhConfigInfo config; // finds and reads the configuration file from the program's own folder
    out << "Mode: " << (config.IsMobile() ? "mobile" : "office") << Qt::endl;
    out << "Configuration file: " << config.VarnholtIni() << Qt::endl;
    QStringList programs;
    config.GetProgramList(programs);
    out << "Connection registry (" << programs.size() << " programs):" << Qt::endl;
    int failures = 0;
    for (const QString& program : programs) {
        out << "  " << program.leftJustified(12) << " ";
        try {
            const QString connStr = config.GetConnectString(program);
            if (connStr.isEmpty()) {
                out << "FAILED: no connection string" << Qt::endl;
                ++failures;
                continue;
            }
            auto connection = TVhConnection::Open(connStr, 15000);
            out << "ok (" << connection->Description() << ")" << Qt::endl;
        } catch (const Exception& e) {
            out << "FAILED: " << QString(e.Message()).replace(QLatin1Char('\n'), QLatin1Char(' '))
                << Qt::endl;
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

bool HasCheckOption(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--check") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    // Local time is read from /etc/localtime once: without TZ the C library
    // looks at that file again on every conversion to local time, which every
    // date read from the database does.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    if (HasCheckOption(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Field Interview"));
        QCoreApplication::setApplicationVersion(QStringLiteral(FI_FILE_VERSION));
        try {
            return RunStartCheck();
        } catch (const Exception& e) {
            QTextStream(stderr) << e.Message() << Qt::endl;
            return 1;
        }
    }
    // The FI list window is the program's main window.
    RegisterMainWindowFactory([](TFIContext& ctx) -> QWidget* { return new TfrmMainFI(ctx); });
    return RunFieldInterview(argc, argv);
}
