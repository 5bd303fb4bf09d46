#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;

// What a program tells about itself on the command line, and where it works when the
// desktop menu starts it.
struct ProgramInfo
{
    QString command;    // the executable's name, e.g. "Kelvor"
    QString summary;    // one English line for --help
    QString menuFolder; // its folder under $XDG_DATA_HOME/kelvor
    QString moreHelp;   // the program's own options, appended to --help
};

struct LaunchOptions
{
    bool finished = false; // --help or --version answered: exit with exitCode, make no window
    int exitCode = 0;
    bool menu = false; // started from the desktop menu
    QString port;      // --port: the serial port for this run, empty when not given
    QString error;     // a malformed option (a port name with control characters among
                       // them); finished is set with exit code 2
};

// Reads the program's own options and answers --help and --version on `out`. Every
// other argument is left to Qt (-platform and the like), as before.
LaunchOptions readLaunchOptions(const ProgramInfo& program, const QStringList& arguments, QTextStream& out);

QString helpText(const ProgramInfo& program);
QString versionText(const ProgramInfo& program);

// $XDG_DATA_HOME/kelvor/<menuFolder>, or ~/.local/share/kelvor/<menuFolder>.
QString menuWorkingFolder(const ProgramInfo& program);

// Makes the menu folder (and its parents) when missing and makes it the current
// folder. On failure the current folder stays and `error` says why.
bool enterMenuWorkingFolder(const ProgramInfo& program, QString* error);

// What main() does with its arguments before the application is made: answers --help
// and --version on stdout, enters the menu folder for --menu (warning on stderr and
// staying in the current folder when it cannot). Returns the exit code when the
// program is to end at once. `port` receives the port given with --port, if any, and
// `fromMenu` whether --menu was given.
std::optional<int> handleCommandLine(const ProgramInfo& program, int argc, char** argv,
                                     QString* port = nullptr, bool* fromMenu = nullptr);
