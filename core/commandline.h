#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QTextStream;

// One option of a program's command line: what it is called, the value it takes and the
// text --help shows for it. Data: every program lists its options in one table.
struct CommandLineOption
{
    // A letter for -x, a word for --word; code asks for the option by its first name.
    QStringList names;
    // What the value is called in the help (PATH, FILE); empty for an option without one.
    QString valueName = {};
    // One English paragraph; --help wraps it.
    QString description = {};
    // The heading --help lists it under; empty for the first, "Options".
    QString section = {};
    // Accepted but not listed: Qt's own options.
    bool hidden = false;
    // Not empty: the option is known only to be refused with this text (nothing of its
    // value is ever said back).
    QString refusal = {};
    // Another option without which this one means nothing and is refused.
    QString needs = {};
    // Why a value given is refused (one line), or empty when it is fine. Every value must
    // be non-empty in any case.
    QString (*checkValue)(const QString& value) = nullptr;
};

// What a program tells about itself on its command line, and the options it takes.
struct ProgramCommandLine
{
    QString command;             // the executable's name, e.g. "Kelvor"
    QStringList usage;           // the forms after the name, e.g. "[options]"; one line each
    QString summary;             // one line
    QString details = {};        // printed before the options (a list of commands), ends with a line break
    QString epilogue = {};       // printed after the options, ends with a line break
    QString menuFolder = {};     // the folder --menu works in, under $XDG_DATA_HOME/kelvor
    bool takesArguments = false; // words that are no option (file names); refused unless set
    std::vector<CommandLineOption> options = {}; // --help and --version are added to every program
};

// A program's command line read with QCommandLineParser against its table. Every program
// answers --help and --version alike and says what is wrong with a command line alike: one
// line on standard error, exit status 2.
class CommandLine
{
public:
    static constexpr int WrongUsage = 2;

    explicit CommandLine(ProgramCommandLine program);
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // Reads the arguments (argv[0] first). False with error() set when the command line is
    // wrong; answer() answers --help and --version all the same.
    bool parse(const QStringList& arguments);
    QString error() const { return m_error; }
    bool helpAsked() const;
    bool versionAsked() const;

    bool isSet(const QString& name) const { return m_parser.isSet(name); }
    // The value given last, or an empty string.
    QString value(const QString& name) const { return m_parser.value(name); }
    QStringList positionalArguments() const { return m_parser.positionalArguments(); }

    QString helpText() const;
    QString versionText() const;
    const ProgramCommandLine& program() const { return m_program; }

    // After parse(): --help or --version printed on `out` whatever else was given, or else
    // the error on `err` as "command: error". Returns the exit code when the program is to
    // end at once.
    std::optional<int> answer(QTextStream& out, QTextStream& err) const;

    // What main() does first: reads argv, answers on standard output and standard error,
    // and for --menu enters the program's menu folder (a warning on standard error, and the
    // current folder kept, when it cannot). Returns the exit code when the program is to
    // end at once.
    std::optional<int> start(int argc, char** argv);

private:
    QString findError(const QStringList& arguments) const;
    const CommandLineOption* find(const QString& name) const;

    ProgramCommandLine m_program;
    QCommandLineParser m_parser;
    QString m_error;
};

QStringList argumentList(int argc, char** argv);

// A program with a window: --menu for its folder, --port with the program's own
// description, and the options Qt takes for itself (-platform, -style and the like),
// accepted, left to Qt and not listed.
ProgramCommandLine windowProgram(const QString& command, const QString& summary, const QString& menuFolder,
                                 const QString& portDescription);

// --port PATH with a description of the program's own: a serial port's name, checked alike
// wherever it is given.
CommandLineOption portOption(const QString& description, const QString& section = {});

// --language pl|en with a description of the program's own.
CommandLineOption languageOption(const QString& description, const QString& section = {});

// $XDG_DATA_HOME/kelvor/<folder>, or ~/.local/share/kelvor/<folder>.
QString menuWorkingFolder(const QString& folder);

// Makes the menu folder (and its parents) when missing and makes it the current folder.
// On failure the current folder stays and `error` says why.
bool enterMenuWorkingFolder(const QString& folder, QString* error);
