/*
 * Builds the option tables of the two programs' command lines: the windowed monitor, with a
 * section of service options behind --headless, and the headless program, which has only those.
 * Both take the same entries from serviceOptions, so an argument spelled for `monitor --headless`
 * is read the same way by the headless program. The headless program passes an empty section and
 * no `needs`, because there every option applies without --headless. Three validators check option
 * values while the command line is read, using the readers the service itself uses, and return the
 * reader's error text, or an empty string when the value is accepted.
 */
#include "service/monitorprogram.h"

#include "mqtt/commandprotocol.h"
#include "mqtt/mqttoptions.h"
#include "service/headless.h"
#include "web/webserver.h"

namespace {

// Empty when LIST parses as a list of commands, else the parser's own one-line error; the parsed
// list itself is thrown away.
QString commandListProblem(const QString& value)
{
    AllowedCommands allowed;
    QString error;
    return AllowedCommands::parse(value, &allowed, &error) ? QString() : error;
}

// clockSyncThreshold gives -1 for anything it does not accept, so every value of 0 or more passes,
// "off" (0) included; the message takes its upper bound from MaxClockSyncThreshold.
QString clockSyncProblem(const QString& value)
{
    return clockSyncThreshold(value) >= 0 ? QString()
                                          : QStringLiteral("MODE must be off, auto or auto=SECONDS (1 to %1)")
                                                .arg(MaxClockSyncThreshold);
}

// Uses the web server's own address reader, so a bad ADDRESS:PORT is refused when the command line
// is read, not when the page starts; the address and port it yields are discarded.
QString webAddressProblem(const QString& value)
{
    QHostAddress address;
    quint16 port = 0;
    return parseListenAddress(value, &address, &port)
               ? QString()
               : QStringLiteral("ADDRESS:PORT is an IP address (IPv6 in brackets) or localhost, and a port");
}

const QString Summary = QStringLiteral("Live monitor of the KELVOR II aquarium controller.");

// The options of a run without a window, alike in both programs. In `monitor`, each goes
// with the option named by `needs`.
std::vector<CommandLineOption> serviceOptions(const QString& section, bool inMonitor)
{
    // In `monitor` each of these options needs --headless; in the headless program the empty name
    // means it needs no other option.
    const QString headless = inMonitor ? ServiceOption::Headless : QString();
    // The three web options below need --web instead of --headless, in both programs.
    // --web-password has no description and is known to the table only so that giving it is
    // refused with the message here, which points to the password file.
    std::vector<CommandLineOption> options{
        {{ServiceOption::LogDir},
         QStringLiteral("DIR"),
         QStringLiteral("where the CSV logs go, made when missing (default: the current folder)"),
         section,
         false,
         {},
         headless},
        {{ServiceOption::Name},
         QStringLiteral("NAME"),
         QStringLiteral("the controller's name in MQTT topics and Home Assistant: up to 64 letters, digits, "
                        "\"_\" and \"-\" (default: the port's file name, its last 64 characters, with every "
                        "other character made \"_\")"),
         section,
         false,
         {},
         headless},
        {{ServiceOption::Mqtt},
         QStringLiteral("URL"),
         QStringLiteral("publish to the broker at mqtt://HOST[:PORT], or with TLS checked against the "
                        "system's certificates at mqtts://HOST[:PORT]"),
         section,
         false,
         {},
         headless},
        {{ServiceOption::Commands},
         QStringLiteral("LIST"),
         QStringLiteral("carry out these commands of the controller sent over MQTT to BASE/NAME/command/..., "
                        "a list separated by commas of clock, read, send, reset and set (default: none; a "
                        "command not allowed gets a result saying so)"),
         section,
         false,
         {},
         headless,
         &commandListProblem},
        {{ServiceOption::ClockSync},
         QStringLiteral("MODE"),
         QStringLiteral("auto: set the controller's clock from this host's when it is more than 60 s off "
                        "(auto=SECONDS for another threshold) and right after a change between summer and "
                        "winter time, at most once an hour; off (the default): never by itself"),
         section,
         false,
         {},
         headless,
         &clockSyncProblem},
        {{ServiceOption::Web},
         QStringLiteral("ADDRESS:PORT"),
         QStringLiteral(
             "serve the web page at ADDRESS:PORT, e.g. 127.0.0.1:8080 or [::]:8080 (default: no page); "
             "an address other than loopback needs --web-password-file"),
         section,
         false,
         {},
         headless,
         &webAddressProblem},
        {{ServiceOption::WebPasswordFile},
         QStringLiteral("FILE"),
         QStringLiteral("the web page's password, the first line of FILE; every call then needs a login"),
         section,
         false,
         {},
         ServiceOption::Web},
        {{ServiceOption::WebCertificate},
         QStringLiteral("FILE"),
         QStringLiteral("serve the page over HTTPS with this PEM certificate (with --web-key)"),
         section,
         false,
         {},
         ServiceOption::Web},
        {{ServiceOption::WebKey},
         QStringLiteral("FILE"),
         QStringLiteral("the PEM private key of --web-certificate, not encrypted"),
         section,
         false,
         {},
         ServiceOption::Web},
        {{ServiceOption::WebPassword},
         QStringLiteral("PASSWORD"),
         {},
         section,
         false,
         QStringLiteral(
             "the web password is never taken from the command line; use --web-password-file FILE")},
    };
    // The broker's user and topic options come from MqttOption, each needing --mqtt; `more` is a
    // copy of each list, so its entries can be moved out.
    for (auto more : {MqttOption::userOptions(section, ServiceOption::Mqtt),
                      MqttOption::topicOptions(section, ServiceOption::Mqtt, true)}) {
        for (CommandLineOption& option : more)
            options.push_back(std::move(option));
    }
    return options;
}

} // namespace

ProgramCommandLine monitorCommandLine()
{
    // windowProgram supplies the window's own options; the port text covers both the window's use
    // of the port and the --headless one.
    ProgramCommandLine program = windowProgram(
        QStringLiteral("kelvor-monitor"), Summary, QStringLiteral("monitor"),
        QStringLiteral("the serial port PATH (e.g. /dev/ttyUSB0 or COM1). With a window, the port for this "
                       "run, kept in the placement file at exit as a port chosen in the window, or the "
                       "controller a service publishes at mqtt://HOST[:PORT]/NAME; with "
                       "--headless, the port logged, which it needs."));
    program.usage << QStringLiteral("--headless --port PATH [options]");
    // The window's --language text is rewritten so that it also says what the option means with
    // --headless, where only the names shown in Home Assistant follow it.
    for (CommandLineOption& option : program.options) {
        if (option.names.first() == u"language")
            option.description = QStringLiteral(
                "the language, pl (Polish) or en (English): of the window, English without it when the "
                "desktop's first language is English, else Polish; with --headless, of the names Home "
                "Assistant shows, Polish without it. Topics, logs and files never change with it.");
    }
    const QString section = QStringLiteral("Without a window (a service)");
    // --headless takes no value and opens the service section; its text names the separate
    // headless program that carries out such a run.
    program.options.push_back(
        {{ServiceOption::Headless},
         {},
         QStringLiteral(
             "log the controller on --port without a window or a display: every frame to CSV as "
             "the window logs it, one line per event on standard error, a vanished port opened "
             "again every 3 s, and the log finished on SIGTERM, SIGINT or SIGHUP. Run by %1 next to "
             "this program when it is there.")
             .arg(QLatin1String(HeadlessProgramName)),
         section});
    for (CommandLineOption& option : serviceOptions(section, true))
        program.options.push_back(std::move(option));
    return program;
}

ProgramCommandLine headlessCommandLine()
{
    // The usage line leaves out --headless, because this program accepts it and ignores it.
    ProgramCommandLine program{
        QLatin1String(HeadlessProgramName),
        {QStringLiteral("--port PATH [options]")},
        QStringLiteral("The KELVOR II live monitor without a window, as a service: every frame to CSV, and "
                       "to MQTT when asked."),
    };
    program.menuFolder = QStringLiteral("monitor");
    program.epilogue =
        QStringLiteral("`kelvor-monitor --headless` hands its arguments to this program unchanged.\n");
    // --headless is accepted here with no effect, so that arguments handed on unchanged from
    // `kelvor-monitor --headless` still parse.
    program.options = {
        portOption(QStringLiteral("the controller's serial port, e.g. /dev/ttyUSB0; needed")),
        {{ServiceOption::Headless},
         {},
         QStringLiteral("the same as leaving it out: this program always runs without a window")},
        {{ServiceOption::Menu},
         {},
         QStringLiteral("work in the folder $XDG_DATA_HOME/kelvor/monitor (default "
                        "~/.local/share/kelvor/monitor), made when missing; the CSV logs go there unless "
                        "--log-dir says otherwise")},
    };
    for (CommandLineOption& option : serviceOptions({}, false))
        program.options.push_back(std::move(option));
    // The language option is added last, with text that speaks only of Home Assistant's names,
    // since this program has no window.
    program.options.push_back(languageOption(
        QStringLiteral("the language of the names Home Assistant shows, pl (Polish, the default) or en "
                       "(English); topics, logs and files never change with it")));
    return program;
}
