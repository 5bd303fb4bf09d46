#include "packaging/launch/launchoptions.h"

#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

namespace {

enum class Option
{
    Help,
    Version,
    Menu
};

struct OptionRow
{
    Option option;
    QStringList names;
    const char* description;
};

const OptionRow Options[] = {
    {Option::Menu,
     {QStringLiteral("--menu")},
     "work in the program's own folder under $XDG_DATA_HOME/kelvor\n"
     "(default ~/.local/share/kelvor), made when missing; the menu entry\n"
     "uses it. Without it the program works in the current folder."},
    {Option::Help, {QStringLiteral("-h"), QStringLiteral("--help")}, "show this help and exit"},
    {Option::Version,
     {QStringLiteral("-v"), QStringLiteral("--version")},
     "show the version and licence and exit"},
};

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
        text +=
            QStringLiteral("  %1  %2\n").arg(row.names.join(QStringLiteral(", ")), -16).arg(lines.first());
        for (qsizetype i = 1; i < lines.size(); ++i)
            text += QString(20, u' ') + lines.at(i) + u'\n';
    }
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
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const OptionRow* row = findOption(arguments.at(i));
        if (!row)
            continue;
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
        }
    }
    if (help || version) {
        out << (help ? helpText(program) : versionText(program));
        out.flush();
        result.finished = true;
    }
    return result;
}

QString menuWorkingFolder(const ProgramInfo& program)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/kelvor/") + program.menuFolder;
}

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

std::optional<int> handleCommandLine(const ProgramInfo& program, int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QTextStream out(stdout);
    const LaunchOptions launch = readLaunchOptions(program, arguments, out);
    if (launch.finished)
        return launch.exitCode;
    QString error;
    if (launch.menu && !enterMenuWorkingFolder(program, &error)) {
        QTextStream err(stderr);
        err << program.command << ": " << error << "; working in the current folder\n";
    }
    return std::nullopt;
}
