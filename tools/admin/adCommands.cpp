/*
 * Parses fi-admin command lines and runs them through a static table whose entries each hold a
 * command name, an argument synopsis, a description and a handler. RunAdminCommand picks the entry
 * by the first argument and passes it the remaining arguments. Each handler parses them with TArgs
 * and throws EUsage when the command line is wrong; otherwise it does its work through
 * TAdWorkspace, GenerateFIReports or TVhSchema. RunAdminCommand turns EUsage into exit code 2 with
 * the command's synopsis, and any other Exception into exit code 1 with a masked message.
 * AdminUsage builds the help text from the same table, so the synopsis shown after an error and
 * the help text come from one entry.
 */
#include "adCommands.h"

#include "adDemoFI.h"
#include "adWorkspace.h"
#include "core/utClock.h"
#include "core/utErrors.h"
#include "db/VhBackend.h"
#include "db/VhSchema.h"

#include <QDir>
#include <QFileInfo>
#include <functional>

namespace {

// A command line after the command name: positional arguments, flags and
// options with a value ("--name value" or "--name=value").
class TArgs {
public:
    // Walks the arguments once, from left to right. Anything not starting with "--", and a bare
    // "--" itself, counts as positional, so "--" does not end option parsing. For example, ["ws",
    // "--reports=50", "--batch", "10"] gives positional ["ws"] and the values reports=50 and
    // batch=10, with "10" consumed by --batch. Parsing goes on after an error and only the last
    // error is kept. A repeated value option keeps its last value because QHash::insert replaces.
    TArgs(const QStringList& args, const QStringList& flags, const QStringList& valueOptions) {
        for (int i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            if (!a.startsWith(QLatin1String("--")) || a == QLatin1String("--")) {
                FPositional << a;
                continue;
            }
            const int eq = a.indexOf(QLatin1Char('='));
            // Takes the text between "--" and any '='. The length is eq - 2 because the name
            // starts at index 2: for "--agency=DPD", eq is 8, so the name is mid(2, 6), which is
            // "agency".
            const QString name = a.mid(2, eq < 0 ? -1 : eq - 2);
            // A flag written with a value, such as "--demo=x", is not taken as a flag. Unless the
            // name is also a value option, it falls through to "Unknown option --demo".
            if (flags.contains(name) && eq < 0) {
                FFlags << name;
            } else if (valueOptions.contains(name)) {
                if (eq >= 0) {
                    FValues.insert(name, a.mid(eq + 1));
                } else if (i + 1 < args.size()) {
                    // The next argument is taken as the value even if it starts with "--":
                    // "--postgres --force" sets postgres to "--force".
                    FValues.insert(name, args[++i]);
                } else {
                    FError = QStringLiteral("--%1 needs a value.").arg(name);
                }
            } else {
                FError = QStringLiteral("Unknown option %1.").arg(eq < 0 ? a : a.left(eq));
            }
        }
    }
    const QStringList& Positional() const { return FPositional; }
    bool Flag(const char* name) const { return FFlags.contains(QLatin1String(name)); }
    QString Value(const char* name) const { return FValues.value(QLatin1String(name)); }
    bool Has(const char* name) const { return FValues.contains(QLatin1String(name)); }
    // Empty when every argument was understood. Each handler checks this before it checks the
    // positional count.
    QString Error() const { return FError; }

private:
    QStringList FPositional;
    QStringList FFlags;
    QHash<QString, QString> FValues;
    QString FError;
};

// Keeps a wrong command line apart from a failed command. RunAdminCommand catches this type before
// the general Exception, prints the synopsis and returns AdExitUsage.
class EUsage : public Exception {
public:
    using Exception::Exception;
};

QString AbsoluteFolder(const QString& path) {
    // The one place where a relative path given on the command line meets
    // the current folder; everything after this works with the absolute path.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

int CreateWorkspace(const QStringList& args, QTextStream& out, QTextStream&) {
    const TArgs a(args, {QStringLiteral("demo"), QStringLiteral("mobile"), QStringLiteral("force")},
                  {QStringLiteral("postgres"), QStringLiteral("agency")});
    if (!a.Error().isEmpty())
        throw EUsage(a.Error());
    if (a.Positional().size() != 1)
        throw EUsage(QStringLiteral("create-workspace takes one folder."));
    TAdWorkspaceOptions options;
    options.demo = a.Flag("demo");
    options.mobile = a.Flag("mobile");
    options.force = a.Flag("force");
    options.postgres = a.Value("postgres");
    options.agencyAbbrev = a.Value("agency");
    // Has() tells an explicit but blank "--postgres=" (a usage error) apart from no option at all,
    // which leaves options.postgres empty.
    if (a.Has("postgres") && options.postgres.trimmed().isEmpty())
        throw EUsage(QStringLiteral("--postgres needs a connection string."));
    TAdWorkspace ws(AbsoluteFolder(a.Positional().first()));
    out << "Creating the workspace " << ws.Folder() << Qt::endl;
    // Progress lines from Create are indented two spaces under the heading line.
    ws.Create(options, [&](const QString& line) { out << "  " << line << Qt::endl; });
    out << "Done." << Qt::endl;
    return AdExitOk;
}

// Returns the default only when the option is absent. A value that is present but not an integer,
// or is zero or less, is a usage error: "--batch=0" and "--batch=abc" both throw.
int PositiveNumber(const TArgs& a, const char* name, int defaultValue) {
    if (!a.Has(name))
        return defaultValue;
    bool ok = false;
    const int n = a.Value(name).toInt(&ok);
    if (!ok || n <= 0)
        throw EUsage(QStringLiteral("--%1 needs a positive number.").arg(QLatin1String(name)));
    return n;
}

int Demo(const QStringList& args, QTextStream& out, QTextStream&) {
    const TArgs a(args, {}, {QStringLiteral("reports"), QStringLiteral("batch")});
    if (!a.Error().isEmpty())
        throw EUsage(a.Error());
    if (a.Positional().size() != 1)
        throw EUsage(QStringLiteral("demo takes one workspace folder."));
    if (!a.Has("reports"))
        throw EUsage(QStringLiteral("demo needs --reports N."));
    TAdGenerateOptions options;
    // The default of 0 is never returned here, because the absence of --reports was rejected
    // above.
    options.reports = PositiveNumber(a, "reports", 0);
    // When --batch is absent, the batch size stays at whatever TAdGenerateOptions starts with.
    options.batchReports = PositiveNumber(a, "batch", options.batchReports);
    options.today = Clock().Today();
    options.progress = [&](const QString& line) { out << "  " << line << Qt::endl; };
    const TAdWorkspace ws(AbsoluteFolder(a.Positional().first()));
    // All four connections are opened before anything is printed, so a failing Connect ends the
    // command with exit code 1 before the "Adding" line.
    auto fi = ws.Connect(QStringLiteral("FI"));
    auto mni = ws.Connect(QStringLiteral("MNI"));
    auto cfg = ws.Connect(QStringLiteral("CFG"));
    auto empMast = ws.Connect(QStringLiteral("EMPMAST"));
    out << "Adding " << options.reports << " reports to " << ws.Folder() << " (" << fi->Description() << ")"
        << Qt::endl;
    // The connections are passed in the order FI, MNI, CFG, EMPMAST.
    const TAdDemoFISummary s = GenerateFIReports({*fi, *mni, *cfg, *empMast}, options);
    // The planner's statistics, so that searches on the grown tables pick
    // their plans by them (SQLite keeps none until asked).
    const bool analysed = TAdWorkspace::GatherStatistics(ws.BaseConnectionString(),
                                                         {QStringLiteral("FI"), QStringLiteral("MNI")});
    // For example, 10000 reports in 4000 ms prints "4.0 s (2500 reports/s)". A time of zero prints
    // a rate of 0 instead of dividing by zero.
    const double seconds = double(s.milliseconds) / 1000.0;
    out << "Added " << s.reports << " reports, " << s.persons << " persons (" << s.unlinkedPersons
        << " not linked), " << s.comments << " comments in " << QString::number(seconds, 'f', 1) << " s ("
        << QString::number(seconds > 0 ? double(s.reports) / seconds : 0.0, 'f', 0) << " reports/s)."
        << Qt::endl;
    if (analysed)
        out << "Statistics of the FI and MNI databases gathered (ANALYZE)." << Qt::endl;
    return AdExitOk;
}

int InstallProgram(const QStringList& args, QTextStream& out, QTextStream&) {
    const TArgs a(args, {}, {});
    if (!a.Error().isEmpty())
        throw EUsage(a.Error());
    if (a.Positional().size() != 2)
        throw EUsage(QStringLiteral("install-program takes a workspace folder and a program file."));
    const TAdWorkspace ws(AbsoluteFolder(a.Positional()[0]));
    // Both paths are made absolute against the current folder before the workspace sees them.
    const QString installed = ws.InstallProgram(AbsoluteFolder(a.Positional()[1]));
    out << "Installed " << installed << Qt::endl;
    return AdExitOk;
}

int Upgrade(const QStringList& args, QTextStream& out, QTextStream&) {
    const TArgs a(args, {}, {});
    if (!a.Error().isEmpty())
        throw EUsage(a.Error());
    if (a.Positional().size() != 1)
        throw EUsage(QStringLiteral("upgrade takes one workspace folder."));
    const TAdWorkspace ws(AbsoluteFolder(a.Positional().first()));
    // Unlike the other commands, the upgrade's lines are printed without indentation.
    ws.Upgrade([&](const QString& line) { out << line << Qt::endl; });
    return AdExitOk;
}

// The backend name is compared case-insensitively, and "postgresql" is accepted alongside
// "postgres". The database name is trimmed and upper-cased before it is checked, so "fi " selects
// FI; the error message shows the name as it was typed.
int SchemaDdl(const QStringList& args, QTextStream& out, QTextStream&) {
    const TArgs a(args, {}, {QStringLiteral("backend")});
    if (!a.Error().isEmpty())
        throw EUsage(a.Error());
    if (a.Positional().size() > 1)
        throw EUsage(QStringLiteral("schema-ddl takes at most one database name."));
    const QString backendName = a.Value("backend").toLower();
    // Every branch below either assigns the backend or throws, so the backend is never used unset.
    TVhBackend backend;
    if (backendName == QLatin1String("sqlite"))
        backend = TVhBackend::SQLite;
    else if (backendName == QLatin1String("postgres") || backendName == QLatin1String("postgresql"))
        backend = TVhBackend::PostgreSQL;
    else if (backendName == QLatin1String("sqlserver"))
        backend = TVhBackend::SQLServer;
    else
        throw EUsage(QStringLiteral("schema-ddl needs --backend sqlite, postgres or sqlserver."));
    QStringList databases = TVhSchema::Instance().Databases();
    if (!a.Positional().isEmpty()) {
        const QString db = a.Positional().first().trimmed().toUpper();
        if (!databases.contains(db))
            throw EUsage(QStringLiteral("Unknown database %1; the databases are %2.")
                             .arg(a.Positional().first(), databases.join(QStringLiteral(", "))));
        databases = {db};
    }
    out << SchemaScript(backend, databases);
    // Flushes the whole script before returning the exit code.
    out.flush();
    return AdExitOk;
}

// One row of the command table. The arguments text is the synopsis shown in the usage text and
// after a usage error; a '\n' in the description starts a new indented line.
struct TCommand {
    const char* name;
    const char* arguments;
    const char* description;
    std::function<int(const QStringList&, QTextStream&, QTextStream&)> run;
};

// A function-local static, built on the first call and reused after that. Its order is both the
// order of the usage text and the order in which names are looked up.
const QList<TCommand>& Commands() {
    static const QList<TCommand> commands = {
        {"create-workspace", "DIR [--demo] [--mobile] [--postgres CONNSTR] [--agency ABBR] [--force]",
         "Creates a workspace in DIR: Varnholt.Cfg/Varnholt.ini, the suite databases with their tables\n"
         "and the connection registry.  Without --postgres the databases are SQLite files in DIR/data;\n"
         "with it they are schemas of that existing PostgreSQL database (keep the password in\n"
         "~/.pgpass: the registry never stores one).  --demo loads the demo: agencies, employees, code\n"
         "tables, users (their passwords are printed once), MNI persons and FI reports.  --mobile also\n"
         "makes DIR/Varnholt.App/FI/ZeltoMCT.ini, so the program installed there runs in mobile mode,\n"
         "for the agency ABBR (default DPD).  An existing workspace is replaced only with --force.",
         CreateWorkspace},
        {"demo", "WS --reports N [--batch N]",
         "Adds N generated field-interview reports to the demo workspace WS: one to three persons\n"
         "each (two on average, one in six not linked to the MNI), one comment each, dates over the\n"
         "last two years (more when a year's numbers run out), numbers after the highest of each\n"
         "year.  Rows are written with prepared multi-row statements, one transaction per batch of\n"
         "reports (default 5000).  Prints the time taken.",
         Demo},
        {"install-program", "WS PROGRAM",
         "Copies PROGRAM into WS/Varnholt.App/FI/, where it finds the workspace's configuration.",
         InstallProgram},
        {"upgrade", "WS", "Brings every database of the workspace WS to the current schema version.",
         Upgrade},
        {"schema-ddl", "--backend sqlite|postgres|sqlserver [DATABASE]",
         "Prints the statements that create the tables of one or all suite databases.", SchemaDdl},
    };
    return commands;
}

} // namespace

// Each entry becomes a synopsis line indented two spaces, followed by its description lines
// indented six spaces. For example, "  upgrade WS" is followed by "      Brings every database…".
// "help" is added by hand because it has no table entry.
QString AdminUsage() {
    QString text = QStringLiteral("usage: fi-admin COMMAND [ARGUMENTS]\n\nCommands:\n");
    for (const TCommand& c : Commands()) {
        text += QStringLiteral("  %1 %2\n").arg(QLatin1String(c.name), QLatin1String(c.arguments));
        for (const QString& line : QString::fromUtf8(c.description).split(QLatin1Char('\n')))
            text += QStringLiteral("      ") + line + QLatin1Char('\n');
    }
    text += QStringLiteral("  help\n      Shows this text.\n\n"
                           "Exit codes: 0 success, 1 the command failed, 2 wrong command line.\n");
    return text;
}

// Starts with a header line giving the schema version and the backend name, then writes a comment
// line for each database. On SQL Server, each database is created if it is missing and selected
// with USE, with a GO between the steps; on SQLite, a comment names the file. For example, SQLite
// with ["FI"] gives "-- Database FI", then "-- (the file FI.db)", then the statements.
QString SchemaScript(TVhBackend backend, const QStringList& databases) {
    const TVhSchema& schema = TVhSchema::Instance();
    QString text = QStringLiteral("-- Field Interview schema version %1 for %2\n")
                       .arg(schema.Version())
                       .arg(BackendName(backend));
    const bool sqlserver = backend == TVhBackend::SQLServer;
    for (const QString& db : databases) {
        text += QStringLiteral("\n-- Database %1\n").arg(db);
        if (sqlserver) {
            text +=
                QStringLiteral("IF DB_ID(N'%1') IS NULL CREATE DATABASE [%1];\nGO\nUSE [%1];\nGO\n").arg(db);
        } else if (backend == TVhBackend::SQLite) {
            text += QStringLiteral("-- (the file %1.db)\n").arg(db);
        }
        for (const QString& sql : schema.CreateStatements(backend, db)) {
            // Statements from CreateStatements that start with "--" are comments. They are copied
            // as they are, without a ';' and without a GO.
            if (sql.startsWith(QLatin1String("--"))) {
                text += sql + QLatin1Char('\n');
                continue;
            }
            text += sql + QStringLiteral(";\n");
            if (sqlserver)
                text += QStringLiteral("GO\n");
        }
    }
    return text;
}

// With no arguments, the usage text goes to err and the exit code is 2; with help, -h or --help,
// it goes to out and the exit code is 0. Command names are matched exactly and case-sensitively.
// Exceptions that do not derive from Exception are not caught here.
int RunAdminCommand(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    if (arguments.isEmpty()) {
        err << AdminUsage();
        return AdExitUsage;
    }
    const QString name = arguments.first();
    if (name == QLatin1String("help") || name == QLatin1String("--help") || name == QLatin1String("-h")) {
        out << AdminUsage();
        return AdExitOk;
    }
    for (const TCommand& c : Commands()) {
        if (name != QLatin1String(c.name))
            continue;
        try {
            return c.run(arguments.mid(1), out, err);
        } catch (const EUsage& e) {
            err << "fi-admin " << name << ": " << e.Message() << "\n\n"
                << "usage: fi-admin " << c.name << " " << c.arguments << Qt::endl;
            return AdExitUsage;
        } catch (const Exception& e) {
            // Flushes the normal output first, so progress lines already written appear before the
            // error message.
            out.flush();
            // The message is passed through TVhConnectionString::Masked before it is printed.
            err << "fi-admin " << name << ": " << TVhConnectionString::Masked(e.Message()) << Qt::endl;
            return AdExitFailed;
        }
    }
    err << "fi-admin: unknown command " << name << "\n\n" << AdminUsage();
    return AdExitUsage;
}
