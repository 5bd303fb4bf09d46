// kelvor-settings: shows, compares and checks settings files without a window.
#include "core/commandline.h"
#include "core/errors.h"
#include "mqtt/mqttoptions.h"
#include "settings/settingsimage.h"
#include "settings/settingsreport.h"
#include "tools/controllercommand.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QStringList>
#include <cstdio>

namespace {

// Exit status for any error, as the epilogue states.
constexpr int Failed = 2;
const QString ViaOption = QStringLiteral("via");

// Builds the usage lines, help texts and options that CommandLine parses. The MQTT user and topic
// options are appended after --via, and both lists are built with ViaOption passed in.
ProgramCommandLine settingsToolCommandLine()
{
    ProgramCommandLine program{
        QStringLiteral("kelvor-settings"),
        {QStringLiteral("show [--all] [--json] FILE"), QStringLiteral("diff FILE_A FILE_B"),
         QStringLiteral("check FILE"), QStringLiteral("read|send (--port PATH | --via URL) FILE"),
         QStringLiteral("clock (--port PATH | --via URL)")},
        QStringLiteral("Shows, compares and checks KELVOR II settings files as the configurator reads them; "
                       "reads the controller's settings into a file, sends a file to it and sets its clock."),
    };
    program.details =
        QStringLiteral("Commands:\n"
                       "  show   every setting by its section and label as the configurator shows it\n"
                       "  diff   only the settings and timer rows that differ (exit 0 equal, 1 differ)\n"
                       "  check  what loading FILE into the configurator changes, and why\n"
                       "         (exit 0 nothing, 1 changes, 2 not loadable)\n"
                       "  read   the controller's settings into FILE, which the configurator loads\n"
                       "  send   FILE to the controller as the configurator sends it once loaded;\n"
                       "         check's changes on standard error\n"
                       "  clock  the controller's clock set from this computer's (through a service:\n"
                       "         from the service's)\n"
                       "read, send and clock go to the controller on a serial port (--port) or\n"
                       "through the service that holds it (--via); exit 0 done, 1 refused or busy.\n");
    program.epilogue = QStringLiteral("Exit status 2 on an error.\n");
    program.takesArguments = true;
    program.options = {
        {{QStringLiteral("all")}, {}, QStringLiteral("with show: the timer rows left empty too")},
        {{QStringLiteral("json")}, {}, QStringLiteral("with show: JSON, for scripts")},
        portOption(
            QStringLiteral("with read, send and clock: the controller's serial port, e.g. /dev/ttyUSB0, "
                           "when no service holds it")),
        {{ViaOption},
         QStringLiteral("URL"),
         QStringLiteral("with read, send and clock: through the service at mqtt://HOST[:PORT]/NAME (mqtts:// "
                        "with TLS), NAME as its --name; it must allow the command (--commands)")},
    };
    // Each group is moved option by option onto the end of program.options, keeping its order.
    for (auto more :
         {MqttOption::userOptions({}, ViaOption), MqttOption::topicOptions({}, ViaOption, false)}) {
        for (CommandLineOption& option : more)
            program.options.push_back(std::move(option));
    }
    return program;
}

void print(const QStringList& lines)
{
    for (const QString& l : lines)
        std::fputs((l + u'\n').toUtf8().constData(), stdout);
}

// Unlike the controller command's messages, this text is written as given, without printableText.
int fail(const QString& message)
{
    std::fputs(("kelvor-settings: " + message + u'\n').toUtf8().constData(), stderr);
    return Failed;
}

// readWholeSettingsFile may throw KelvorError; main catches it and exits with 2.
SettingsImage read(const QString& path)
{
    SettingsImage image;
    readWholeSettingsFile(path, image);
    return image;
}

int run(const CommandLine& commandLine)
{
    // The first positional argument is the command; whatever is left over are its files.
    QStringList args = commandLine.positionalArguments();
    if (args.isEmpty())
        return fail(QStringLiteral("no command; try --help"));
    const QString command = args.takeFirst();
    const bool all = commandLine.isSet(QStringLiteral("all"));
    const bool json = commandLine.isSet(QStringLiteral("json"));
    // --all and --json are refused with every command except show, including the controller
    // commands.
    if (command != u"show" && (all || json))
        return fail(QStringLiteral("--all and --json go with show only"));
    const bool onPort = commandLine.isSet(QStringLiteral("port"));
    const bool via = commandLine.isSet(ViaOption);
    // Only read, send and clock take this branch. A name that maps to Reset or Set falls through
    // and ends as an unknown command, or as a --port/--via error when either flag was given.
    if (const std::optional<ControllerCommand> controllerCommand = commandNamed(command);
        controllerCommand && *controllerCommand != ControllerCommand::Reset &&
        *controllerCommand != ControllerCommand::Set) {
        // onPort == via is true when both flags are given or neither is; exactly one is required.
        if (onPort == via)
            return fail(QStringLiteral("%1 needs either --port PATH or --via URL").arg(command));
        const int files = *controllerCommand == ControllerCommand::Clock ? 0 : 1;
        if (args.size() != files)
            return fail(files ? QStringLiteral("%1 takes one settings file").arg(command)
                              : QStringLiteral("clock takes no file"));
        ControllerCommandOptions options;
        options.command = *controllerCommand;
        // For clock, args is empty and value(0) gives an empty file.
        options.file = args.value(0);
        options.port = commandLine.value(QStringLiteral("port"));
        options.via = commandLine.value(ViaOption);
        options.mqttUser = commandLine.value(MqttOption::User);
        options.mqttPasswordFile = commandLine.value(MqttOption::PasswordFile);
        options.roots = MqttOption::roots(commandLine);
        return runControllerCommand(options);
    }
    // Past the controller commands, any --port or --via is an error.
    if (onPort || via)
        return fail(QStringLiteral("--port and --via go with read, send and clock only"));
    if (command == u"show") {
        if (args.size() != 1)
            return fail(QStringLiteral("show takes one settings file"));
        const SettingsView view = describeSettings(read(args.first()));
        if (json)
            std::fputs(QJsonDocument(view.json(all)).toJson(QJsonDocument::Indented).constData(), stdout);
        else
            print(view.lines(all));
        return 0;
    }
    if (command == u"diff") {
        if (args.size() != 2)
            return fail(QStringLiteral("diff takes two settings files"));
        const SettingsImage a = read(args.at(0));
        const SettingsImage b = read(args.at(1));
        const QStringList lines = diffSettings(a, b);
        print(lines);
        // The exit status is 0 when no lines differ and 1 otherwise, as the details text promises.
        return lines.isEmpty() ? 0 : 1;
    }
    if (command == u"check") {
        if (args.size() != 1)
            return fail(QStringLiteral("check takes one settings file"));
        // A file that cannot be loaded throws, which main turns into exit status 2; the command
        // itself returns only 0 or 1.
        const QStringList lines = loadingChanges(read(args.first()));
        print(lines);
        return lines.isEmpty() ? 0 : 1;
    }
    return fail(QStringLiteral("unknown command '%1'; try --help").arg(command));
}

} // namespace

int main(int argc, char** argv)
{
    // start may end the program with an exit code, for help or a bad option, before any
    // QCoreApplication exists.
    CommandLine commandLine(settingsToolCommandLine());
    if (const auto exitCode = commandLine.start(argc, argv))
        return *exitCode;
    QCoreApplication app(argc, argv);
    // KelvorError and any other std::exception both end with status 2 and a message on standard
    // error.
    try {
        return run(commandLine);
    } catch (const KelvorError& e) {
        return fail(e.text());
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
}
