// Program entry of the Field Interview program.
//
//   fi [call number] [personnel number]   the program (uiStartup.h)
//   fi --check                             a check of the installation: the
//                                          mode, the configuration file in use
//                                          and, for every program name of the
//                                          connection registry, whether its
//                                          database opens (exit code 1 when
//                                          one does not).  Nothing it prints
//                                          carries a password (MaskSecrets).
#include "app/fmMainFI.h"
#include "app/uiStartup.h"
#include "core/utErrors.h"
#include "core/utSecrets.h"
#include "db/VhBackend.h"
#include "db/VhConfigInfo.h"
#include "fiVersion.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstring>

namespace {

// The lock wait of the check's connections.
constexpr int kCheckLockTimeoutMs = 15000;

QString ErrorText(const std::exception& e) {
    if (const auto* vh = dynamic_cast<const Exception*>(&e))
        return vh->Message();
    return QString::fromLocal8Bit(e.what());
}

// Everything the check prints passes through MaskSecrets: its lines quote
// file names, program names and the database layer's messages, none of
// which may carry a password.
class TCheckOutput {
public:
    explicit TCheckOutput(FILE* stream) : FStream(stream) {}
    TCheckOutput& operator<<(const QString& text) {
        FLine += text;
        return *this;
    }
    TCheckOutput& operator<<(const char* text) { return *this << QString::fromUtf8(text); }
    TCheckOutput& operator<<(qsizetype n) { return *this << QString::number(n); }
    // Ends the line: masks it and writes it out.
    void EndLine() {
        FStream << MaskSecrets(FLine) << Qt::endl;
        FLine.clear();
    }

private:
    QTextStream FStream;
    QString FLine;
};

QString OneLine(QString text) {
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

int RunStartCheck() {
    TCheckOutput out(stdout);
    out << FI_FILE_DESCRIPTION << " " << FI_FILE_VERSION;
    out.EndLine();
    TVhConfigInfo config; // finds and reads the configuration file from the program's own folder
    out << "Mode: " << (config.IsMobile() ? "mobile" : "office");
    out.EndLine();
    out << "Configuration file: " << config.VarnholtIni();
    out.EndLine();
    QStringList programs;
    config.GetProgramList(programs);
    out << "Connection registry (" << programs.size() << " programs):";
    out.EndLine();
    int failures = 0;
    for (const QString& program : programs) {
        out << "  " << program.leftJustified(12) << " ";
        try {
            const QString connStr = config.GetConnectString(program);
            if (connStr.isEmpty()) {
                out << "FAILED: no connection string";
                out.EndLine();
                ++failures;
                continue;
            }
            TVhOpenOptions options;
            options.lockTimeoutMs = kCheckLockTimeoutMs;
            options.source = QStringLiteral("program '%1' of the connection registry").arg(program);
            auto connection = TVhConnection::Open(connStr, options);
            out << "ok (" << connection->Description() << ")";
            out.EndLine();
        } catch (const std::exception& e) {
            out << "FAILED: " << OneLine(ErrorText(e));
            out.EndLine();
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
    // Qt's and the program's log lines pass through MaskSecrets.
    InstallSecretMaskingMessageHandler();
    if (HasCheckOption(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Field Interview"));
        QCoreApplication::setApplicationVersion(QStringLiteral(FI_FILE_VERSION));
        try {
            return RunStartCheck();
        } catch (const std::exception& e) {
            QTextStream(stderr) << MaskSecrets(ErrorText(e)) << Qt::endl;
            return 1;
        } catch (...) {
            QTextStream(stderr) << "An unknown error occurred." << Qt::endl;
            return 1;
        }
    }
    // The FI list window is the program's main window.
    RegisterMainWindowFactory([](TFIContext& ctx) -> QWidget* { return new TfrmMainFI(ctx); });
    return RunFieldInterview(argc, argv);
}
