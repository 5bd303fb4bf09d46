/*
 * Reads a program's command line with QCommandLineParser against the program's option table, and
 * writes the help, version and error texts in one shared form. The constructor appends --help and
 * --version, drops hidden Qt options whose names the program uses itself, and registers the rest
 * with the parser. parse() then checks, in this order, refusals, the parser's own failure, options
 * that need another, each value and stray words, and leaves one message in m_error. answer() turns
 * that state into output and an exit code, and start() runs parse(), answer() and the --menu
 * folder change for main().
 */
#include "core/commandline.h"

#include "core/language.h"
#include "core/placementfile.h"
#include "core/printabletext.h"

#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>

namespace {

// The full width of a help line; descriptions wrap to what is left after the names column.
constexpr qsizetype HelpWidth = 79;
// Longer names and values push their description to the next line.
constexpr qsizetype MaxNamesWidth = 28;

// helpAsked() and versionAsked() ask the parser by these long names, so they must match
// helpOption() and versionOption().
const QString HelpName = QStringLiteral("help");
const QString VersionName = QStringLiteral("version");

CommandLineOption helpOption()
{
    return {{QStringLiteral("h"), HelpName}, {}, QStringLiteral("show this help and exit")};
}

CommandLineOption versionOption()
{
    return {{QStringLiteral("v"), VersionName}, {}, QStringLiteral("show the version and licence and exit")};
}

// One letter gets one dash, anything longer two: "h" gives "-h", "port" gives "--port".
QString dashed(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// "-h, --help" or "--port PATH", as --help lists the option.
QString signature(const CommandLineOption& option)
{
    QStringList names;
    for (const QString& name : option.names)
        names << dashed(name);
    QString text = names.join(QStringLiteral(", "));
    if (!option.valueName.isEmpty())
        text += u' ' + option.valueName;
    return text;
}

// The option an argument names as QCommandLineParser reads a word of one or two dashes.
QString optionName(const QString& argument)
{
    // Drops any "=value", then two leading dashes or one: "--port=/dev/x" gives "port",
    // "-platform" gives "platform".
    const QString typed = argument.section(u'=', 0, 0);
    return typed.mid(typed.startsWith(QStringLiteral("--")) ? 2 : 1);
}

bool namesAnOption(const QString& argument)
{
    // A lone "-" is not taken for an option.
    return argument.size() > 1 && argument.startsWith(u'-');
}

// Greedy wrapping by words: with width 10, "aa bbb cccc" gives "aa bbb" and "cccc", since 6 + 1 +
// 4 = 11 is over 10. A word longer than the width stays whole on a line of its own; text without
// words gives no lines.
QStringList wrapped(const QString& text, qsizetype width)
{
    QStringList lines;
    QString line;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        if (!line.isEmpty())
            line += u' ';
        line += word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// Each line of `text` wrapped to the width of the help.
QString paragraphs(const QString& text)
{
    // Blank lines are dropped, and each paragraph ends with a line break.
    QString result;
    for (const QString& paragraph : text.split(u'\n', Qt::SkipEmptyParts))
        result += wrapped(paragraph, HelpWidth).join(u'\n') + u'\n';
    return result;
}

QString portNameProblem(const QString& value)
{
    // Has the checkValue signature: an empty string accepts the value.
    return PlacementFile::isPrintablePortName(value)
               ? QString()
               : QStringLiteral("a port name may not hold control characters");
}

} // namespace

CommandLine::CommandLine(ProgramCommandLine program) : m_program(std::move(program))
{
    // Appended after the program's own options, so --help and --version come last under the
    // default "Options" heading.
    m_program.options.push_back(helpOption());
    m_program.options.push_back(versionOption());
    // -platform as Qt takes it: a word of one dash is a whole name, never letters bundled.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // A program's own option wins over Qt's of the same name (the monitor's --name).
    QStringList ownNames;
    // Only visible options claim names; help and version count among them.
    for (const CommandLineOption& option : m_program.options) {
        if (!option.hidden)
            ownNames += option.names;
    }
    // Runs before the options are added, so a clashing hidden option is in neither the table nor
    // the parser, and find() and the help see only the program's own.
    std::erase_if(m_program.options, [&](const CommandLineOption& option) {
        return option.hidden && std::any_of(option.names.cbegin(), option.names.cend(),
                                            [&](const QString& name) { return ownNames.contains(name); });
    });
    for (const CommandLineOption& option : m_program.options)
        m_parser.addOption(QCommandLineOption(option.names, option.description, option.valueName));
}

bool CommandLine::helpAsked() const
{
    return m_parser.isSet(HelpName);
}

bool CommandLine::versionAsked() const
{
    return m_parser.isSet(VersionName);
}

bool CommandLine::parse(const QStringList& arguments)
{
    // The error is cleared after parsing, and the refusal check below runs even when parsing
    // failed, so a refused option's text replaces any other complaint.
    const bool parsed = m_parser.parse(arguments);
    m_error.clear();
    // A refused option is all that is said, whatever else is wrong: nothing of its value shows.
    for (const CommandLineOption& option : m_program.options) {
        if (!option.refusal.isEmpty() && m_parser.isSet(option.names.first())) {
            m_error = option.refusal;
            return false;
        }
    }
    // findError() is asked only when the parser itself failed.
    if (!parsed) {
        m_error = findError(arguments);
        return false;
    }
    for (const CommandLineOption& option : m_program.options) {
        const QString& name = option.names.first();
        if (!m_parser.isSet(name))
            continue;
        // An option whose needs names "port", given without --port, ends here with "option --x
        // goes with --port".
        if (!option.needs.isEmpty() && !m_parser.isSet(option.needs)) {
            m_error = QStringLiteral("option %1 goes with %2").arg(dashed(name), dashed(option.needs));
            return false;
        }
        if (option.valueName.isEmpty())
            continue;
        // Every value of a repeated option is checked; the first bad one ends the parse.
        for (const QString& value : m_parser.values(name)) {
            if (value.isEmpty()) {
                m_error = QStringLiteral("option %1 needs a value (%2)").arg(dashed(name), option.valueName);
                return false;
            }
            // Without checkValue, any non-empty value passes.
            const QString problem = option.checkValue ? option.checkValue(value) : QString();
            if (!problem.isEmpty()) {
                m_error = QStringLiteral("option %1: %2").arg(dashed(name), problem);
                return false;
            }
        }
    }
    // Only the first stray word is named, through printableText().
    if (!m_program.takesArguments && !m_parser.positionalArguments().isEmpty()) {
        m_error = QStringLiteral("unexpected argument '%1'")
                      .arg(printableText(m_parser.positionalArguments().first()));
        return false;
    }
    return true;
}

// The parser's own complaint in the words every program uses: an unknown option as it was
// typed, a value missing after the last option, or a value given to an option that takes none.
QString CommandLine::findError(const QStringList& arguments) const
{
    // Only the words between argv[0] and "--" are searched; for ["prog", "-x", "--", "-y"] end is
    // 2 and options is ["-x"]. Without "--" everything after argv[0] is searched.
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    const QStringList options = arguments.mid(1, end < 0 ? -1 : end - 1);
    if (!m_parser.unknownOptionNames().isEmpty()) {
        const QString name = m_parser.unknownOptionNames().first();
        // The parser's name is the fallback; the loop puts back the spelling typed, so "-foo" is
        // not reported as "--foo".
        QString typed = dashed(name);
        for (const QString& argument : options) {
            if (namesAnOption(argument) && optionName(argument) == name) {
                typed = argument.section(u'=', 0, 0);
                break;
            }
        }
        return QStringLiteral("unknown option %1").arg(printableText(typed));
    }
    // "prog --port" ends on "--port" with no "=" and a value name, giving "option --port needs a
    // value (PATH)".
    if (!options.isEmpty() && namesAnOption(options.last()) && !options.last().contains(u'=')) {
        const CommandLineOption* option = find(optionName(options.last()));
        if (option && !option->valueName.isEmpty())
            return QStringLiteral("option %1 needs a value (%2)").arg(options.last(), option->valueName);
    }
    // "--menu=x" gives "option --menu takes no value".
    for (const QString& argument : options) {
        const CommandLineOption* option = namesAnOption(argument) ? find(optionName(argument)) : nullptr;
        if (option && option->valueName.isEmpty() && argument.contains(u'='))
            return QStringLiteral("option %1 takes no value").arg(argument.section(u'=', 0, 0));
    }
    // Anything else is left in the parser's own words.
    return m_parser.errorText();
}

// The first option holding the name among any of its names; null when none does.
const CommandLineOption* CommandLine::find(const QString& name) const
{
    for (const CommandLineOption& option : m_program.options) {
        if (option.names.contains(name))
            return &option;
    }
    return nullptr;
}

QString CommandLine::helpText() const
{
    QString text;
    // The first usage form follows "Usage: ", later ones are indented seven spaces to line up
    // under it.
    for (qsizetype i = 0; i < m_program.usage.size(); ++i) {
        text += (i == 0 ? QStringLiteral("Usage: ") : QStringLiteral("       ")) + m_program.command + u' ' +
                m_program.usage.at(i) + u'\n';
    }
    text += paragraphs(m_program.summary);
    if (!m_program.details.isEmpty())
        text += u'\n' + m_program.details;

    QStringList sections;
    qsizetype namesWidth = 0;
    // The names column is as wide as the widest signature of at most MaxNamesWidth; wider ones do
    // not stretch it. With "--language LANG" (15) the widest, column is 2 + 15 + 2 = 19.
    for (const CommandLineOption& option : m_program.options) {
        if (option.hidden || !option.refusal.isEmpty())
            continue;
        // Headings appear in the order their first option appears in the table.
        if (!sections.contains(option.section))
            sections << option.section;
        const qsizetype width = signature(option).size();
        if (width <= MaxNamesWidth)
            namesWidth = std::max(namesWidth, width);
    }
    const qsizetype column = 2 + namesWidth + 2;
    const QString indent(column, u' ');
    for (const QString& section : sections) {
        text += u'\n' + (section.isEmpty() ? QStringLiteral("Options") : section) + QStringLiteral(":\n");
        for (const CommandLineOption& option : m_program.options) {
            if (option.hidden || !option.refusal.isEmpty() || option.section != section)
                continue;
            QString first = QStringLiteral("  ") + signature(option);
            // A signature that leaves less than two spaces before the column goes on a line of its
            // own, and its description starts on the next line at the indent.
            if (first.size() + 2 > column) {
                text += first + u'\n';
                first = indent;
            }
            const QStringList description = wrapped(option.description, HelpWidth - column);
            for (qsizetype i = 0; i < description.size(); ++i)
                text += (i == 0 ? first.leftJustified(column, u' ') : indent) + description.at(i) + u'\n';
            // An option without a description is still listed; when first is the indent its
            // signature is already out.
            if (description.isEmpty() && first != indent)
                text += first + u'\n';
        }
    }
    if (!m_program.epilogue.isEmpty())
        text += u'\n' + paragraphs(m_program.epilogue);
    return text;
}

QString CommandLine::versionText() const
{
    return QStringLiteral("%1 %2\n"
                          "License GPL-3.0-or-later <https://www.gnu.org/licenses/gpl-3.0.html>\n"
                          "This is free software: you are free to change and redistribute it.\n"
                          "There is NO WARRANTY, to the extent permitted by law.\n")
        .arg(m_program.command, QStringLiteral(KELVOR_VERSION));
}

std::optional<int> CommandLine::answer(QTextStream& out, QTextStream& err) const
{
    // Help and version come before any error, so "--help --bogus" still prints the help and exits
    // 0; help wins when both are given.
    if (helpAsked() || versionAsked()) {
        out << (helpAsked() ? helpText() : versionText());
        out.flush();
        return 0;
    }
    if (!m_error.isEmpty()) {
        // Every wrong command line ends here with status 2.
        err << m_program.command << ": " << m_error << '\n';
        err.flush();
        return WrongUsage;
    }
    return std::nullopt;
}

std::optional<int> CommandLine::start(int argc, char** argv)
{
    // parse()'s result is not needed here: answer() reads m_error.
    parse(argumentList(argc, argv));
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (const auto exitCode = answer(out, err))
        return exitCode;
    QString error;
    // The folder is entered only for a program that has one and only with --menu; a failure is a
    // warning and the program goes on.
    if (!m_program.menuFolder.isEmpty() && isSet(QStringLiteral("menu")) &&
        !enterMenuWorkingFolder(m_program.menuFolder, &error)) {
        err << m_program.command << ": " << error << "; working in the current folder\n";
        err.flush();
    }
    return std::nullopt;
}

QStringList argumentList(int argc, char** argv)
{
    QStringList arguments;
    // Each argument is decoded in the local 8-bit encoding.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

CommandLineOption portOption(const QString& description, const QString& section)
{
    // In field order: names, value name, description, section, not hidden, no refusal, no needs,
    // then the check.
    return {{QStringLiteral("port")}, QStringLiteral("PATH"), description, section, false, {}, {},
            &portNameProblem};
}

CommandLineOption languageOption(const QString& description, const QString& section)
{
    return {{QStringLiteral("language")},
            QStringLiteral("LANG"),
            description,
            section,
            false,
            {},
            {},
            &languageProblem};
}

ProgramCommandLine windowProgram(const QString& command, const QString& summary, const QString& menuFolder,
                                 const QString& portDescription)
{
    ProgramCommandLine program{command, {QStringLiteral("[options]")}, summary};
    program.menuFolder = menuFolder;
    program.epilogue = QStringLiteral("Qt's own options, such as -platform and -style, are accepted too.\n");
    // The same "kelvor/" + menuFolder path that menuWorkingFolder() builds, so the help names the
    // folder --menu enters.
    const QString folder = QStringLiteral("kelvor/") + menuFolder;
    program.options = {
        {{QStringLiteral("menu")},
         {},
         QStringLiteral("work in the folder $XDG_DATA_HOME/%1 (default ~/.local/share/%1), made when "
                        "missing; the menu entry starts the program so. Without it the program works "
                        "in the current folder.")
             .arg(folder)},
        portOption(portDescription),
        languageOption(QStringLiteral("the language of the windows, pl (Polish) or en (English); without it "
                                      "English when the desktop's first language is English, else Polish.")),
    };
    // QGuiApplication's, its X11 platform's and QApplication's options with a value...
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                             "geometry", "qwindowtitle", "title", "qwindowicon", "icon", "session", "display",
                             "name", "visual", "style", "stylesheet"}) {
        // Registered with a value so the parser takes the next word as that value and not as a
        // stray argument.
        CommandLineOption option{{QString::fromLatin1(name)}, QStringLiteral("VALUE")};
        option.hidden = true;
        program.options.push_back(option);
    }
    // ...and without one.
    for (const char* name : {"reverse", "nograb", "dograb", "widgetcount"}) {
        CommandLineOption option{{QString::fromLatin1(name)}};
        option.hidden = true;
        program.options.push_back(option);
    }
    return program;
}

QString menuWorkingFolder(const QString& folder)
{
    // Under the generic data location, the path the header gives as $XDG_DATA_HOME or
    // ~/.local/share.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/kelvor/") + folder;
}

bool enterMenuWorkingFolder(const QString& folder, QString* error)
{
    const QString path = menuWorkingFolder(folder);
    // mkpath makes the missing parents too and succeeds when the folder already exists.
    if (!QDir().mkpath(path)) {
        *error = QStringLiteral("cannot create the folder %1").arg(path);
        return false;
    }
    if (!QDir::setCurrent(path)) {
        *error = QStringLiteral("cannot enter the folder %1").arg(path);
        return false;
    }
    return true;
}
