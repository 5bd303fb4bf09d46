/*
 * Handles the few options a GUI program reads itself before the application object exists: it
 * prints help or version text, and can move into a per-program working folder for menu starts. One
 * table drives both the parsing and the help listing, so a new option needs a row there and a case
 * in the switch. readLaunchOptions walks the arguments once, collects flags, and stops at the
 * first malformed option. handleCommandLine decodes argv and prints any error. It then either
 * returns an exit code, or hands back the port and the menu flag after trying to enter the menu
 * folder.
 */
#include "packaging/launch/launchoptions.h"

#include "core/placementfile.h"

#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// Selects the case in readLaunchOptions' switch; the help lists options in table order, not in
// this order.
enum class Option
{
    Help,
    Version,
    Menu,
    Port
};

// Each spelling in names is matched exactly, and a non-null value makes the option take an
// argument.
struct OptionRow
{
    Option option;
    QStringList names;
    const char* description;
    const char* value = nullptr; // the name of the value the option takes, if any
};

// Rows appear in --help in this order, and each '\n' in a description starts a continuation line.
const OptionRow Options[] = {
    {Option::Menu,
     {QStringLiteral("--menu")},
     "work in the program's own folder under $XDG_DATA_HOME/kelvor\n"
     "(default ~/.local/share/kelvor), made when missing; the menu entry\n"
     "uses it. Without it the program works in the current folder."},
    {Option::Port,
     {QStringLiteral("--port")},
     "use the serial port PATH (e.g. /dev/ttyUSB0 or COM1) for this run;\n"
     "kept in the placement file at exit, as a port chosen in the window.",
     "PATH"},
    {Option::Help, {QStringLiteral("-h"), QStringLiteral("--help")}, "show this help and exit"},
    {Option::Version,
     {QStringLiteral("-v"), QStringLiteral("--version")},
     "show the version and licence and exit"},
};

// An exact, case-sensitive match on the whole argument, so "--Menu" or "-hv" are not found and are
// left to Qt.
const OptionRow* findOption(const QString& argument)
{
    for (const OptionRow& row : Options) {
        if (row.names.contains(argument))
            return &row;
    }
    return nullptr;
}

} // namespace

QString helpText(const ProgramInfo& program)
{
    QString text =
        QStringLiteral("Usage: %1 [options]\n%2\n\nOptions:\n").arg(program.command, program.summary);
    for (const OptionRow& row : Options) {
        const QStringList lines = QString::fromLatin1(row.description).split(u'\n');
        QString names = row.names.join(QStringLiteral(", "));
        if (row.value)
            names += u' ' + QLatin1String(row.value);
        // arg(names, -16) pads the names on the right to 16 columns. Two leading spaces plus two
        // separating spaces then put the text at column 20, matching the 20-space indent of later
        // lines. A name longer than 16 pushes its first line further right.
        text += QStringLiteral("  %1  %2\n").arg(names, -16).arg(lines.first());
        for (qsizetype i = 1; i < lines.size(); ++i)
            text += QString(20, u' ') + lines.at(i) + u'\n';
    }
    // The program's own option lines are appended as given, after the table and before the note
    // about Qt.
    text += program.moreHelp;
    text += QStringLiteral("\nQt's own options, such as -platform, are accepted too.\n");
    return text;
}

QString versionText(const ProgramInfo& program)
{
    return QStringLiteral("%1 %2\n"
                          "License GPL-3.0-or-later <https://www.gnu.org/licenses/gpl-3.0.html>\n"
                          "This is free software: you are free to change and redistribute it.\n"
                          "There is NO WARRANTY, to the extent permitted by law.\n")
        .arg(program.command, QStringLiteral(KELVOR_VERSION));
}

LaunchOptions readLaunchOptions(const ProgramInfo& program, const QStringList& arguments, QTextStream& out)
{
    LaunchOptions result;
    bool help = false;
    bool version = false;
    // Starts at 1 because the first argument is the program itself. Arguments that match no row
    // are skipped and left to Qt.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString argument = arguments.at(i);
        QString value;
        bool hasValue = false;
        // --port=PATH as well as --port PATH
        if (argument.startsWith(QLatin1String("--")) && argument.contains(u'=')) {
            // Splits at the first '=' only, so "--port=/dev/a=b" gives option "--port" and value
            // "/dev/a=b".
            value = argument.section(u'=', 1);
            argument = argument.section(u'=', 0, 0);
            hasValue = true;
        }
        const OptionRow* row = findOption(argument);
        if (!row)
            continue;
        // Without an inline value, the next argument is taken whatever it is, so "--port --menu"
        // makes "--menu" the port.
        if (row->value && !hasValue) {
            hasValue = i + 1 < arguments.size();
            if (hasValue)
                value = arguments.at(++i);
        }
        // Both a missing and an empty value ("--port=", or "--port" as the last argument) end
        // parsing with exit code 2, before any later argument is looked at.
        if (row->value && (!hasValue || value.isEmpty())) {
            result.error = QStringLiteral("option %1 needs a %2").arg(argument, QLatin1String(row->value));
            result.finished = true;
            result.exitCode = 2;
            return result;
        }
        switch (row->option) {
        case Option::Help:
            help = true;
            break;
        case Option::Version:
            version = true;
            break;
        case Option::Menu:
            result.menu = true;
            break;
        case Option::Port:
            // A line break would split the placement file's first line in two, and any
            // control character would reach the window and the messages as it is.
            if (!PlacementFile::isPrintablePortName(value)) {
                result.error =
                    QStringLiteral("option %1: a port name may not hold control characters").arg(argument);
                result.finished = true;
                result.exitCode = 2;
                return result;
            }
            // A repeated --port keeps the last value.
            result.port = value;
            break;
        }
    }
    // Help and version are answered only after every argument is read, so an error anywhere wins.
    // With both given, only the help is printed, and the exit code stays 0.
    if (help || version) {
        out << (help ? helpText(program) : versionText(program));
        out.flush();
        result.finished = true;
    }
    return result;
}

QString menuWorkingFolder(const ProgramInfo& program)
{
    // Example: with the generic data location ~/.local/share and menuFolder "app", the result is
    // ~/.local/share/kelvor/app.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/kelvor/") + program.menuFolder;
}

// error must point to a string; it is written only on failure. mkpath also succeeds when the
// folder already exists.
bool enterMenuWorkingFolder(const ProgramInfo& program, QString* error)
{
    const QString folder = menuWorkingFolder(program);
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    if (!QDir::setCurrent(folder)) {
        *error = QStringLiteral("cannot enter the folder %1").arg(folder);
        return false;
    }
    return true;
}

std::optional<int> handleCommandLine(const ProgramInfo& program, int argc, char** argv, QString* port,
                                     bool* fromMenu)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QTextStream out(stdout);
    const LaunchOptions launch = readLaunchOptions(program, arguments, out);
    if (!launch.error.isEmpty())
        QTextStream(stderr) << program.command << ": " << launch.error << "\n";
    // After an error, help or version, the exit code is returned and port and fromMenu are left
    // untouched.
    if (launch.finished)
        return launch.exitCode;
    if (port)
        *port = launch.port;
    if (fromMenu)
        *fromMenu = launch.menu;
    QString error;
    // A failed folder change is only a warning: the program goes on in the folder it was started
    // in, and fromMenu still reports true.
    if (launch.menu && !enterMenuWorkingFolder(program, &error)) {
        QTextStream err(stderr);
        err << program.command << ": " << error << "; working in the current folder\n";
    }
    return std::nullopt;
}
