/*
 * Builds the command-line option rows for logging in to a broker and for the topic roots, and
 * reads the chosen roots back from a parsed command line. userOptions returns three rows: the user
 * name, the password file, and a --mqtt-password row that has no help text but carries a message
 * saying the password is never taken from the command line. topicOptions returns the base-topic
 * row, plus the discovery-prefix row when asked for it. Both topic rows pass TopicRoots::problem
 * along to check the values. roots starts from the TopicRoots defaults and replaces only the
 * fields whose option was set.
 */
#include "mqtt/mqttoptions.h"

#include "mqtt/mqttpassword.h"

namespace MqttOption {

QString dashed(const QString& name)
{
    // Two dashes before the bare name, so dashed(PasswordFile) gives "--mqtt-password-file", the
    // form used in the refusal message below.
    return QStringLiteral("--") + name;
}

std::vector<CommandLineOption> userOptions(const QString& section, const QString& needs)
{
    // The user and password-file rows both carry `needs`; the refused --mqtt-password row is built
    // without it.
    return {
        {{User}, QStringLiteral("NAME"), QStringLiteral("the broker's user name"), section, false, {}, needs},
        {{PasswordFile},
         QStringLiteral("FILE"),
         QStringLiteral("the broker's password, the first line of FILE (without it, the environment "
                        "variable %1); never given on the command line")
             .arg(QLatin1String(MqttPasswordVariable)),
         section,
         false,
         {},
         needs},
        {{Password},
         QStringLiteral("PASSWORD"),
         {},
         section,
         false,
         QStringLiteral("the MQTT password is never taken from the command line; use %1 FILE or %2")
             .arg(dashed(PasswordFile), QLatin1String(MqttPasswordVariable))},
    };
}

std::vector<CommandLineOption> topicOptions(const QString& section, const QString& needs, bool withDiscovery)
{
    std::vector<CommandLineOption> options{
        {{BaseTopic},
         QStringLiteral("BASE"),
         QStringLiteral("the first level of the service's topics, BASE/NAME/... (default: %1); levels "
                        "separated by /, no + or #, at most %2 characters")
             .arg(QLatin1String(TopicRoots::DefaultBase))
             .arg(TopicRoots::MaxChars),
         section,
         false,
         {},
         needs,
         &TopicRoots::problem},
    };
    // The discovery prefix's help points to --base-topic for its rules by filling "--%1" with
    // BaseTopic, so both options are described by the same checks.
    if (withDiscovery)
        options.push_back({{DiscoveryPrefix},
                           QStringLiteral("PREFIX"),
                           QStringLiteral("Home Assistant's discovery prefix: the configs go to "
                                          "PREFIX/COMPONENT/kelvor_NAME/KEY/config and its birth is read on "
                                          "PREFIX/status (default: %1); as for --%2")
                               .arg(QLatin1String(TopicRoots::DefaultDiscoveryPrefix), BaseTopic),
                           section,
                           false,
                           {},
                           needs,
                           &TopicRoots::problem});
    return options;
}

// With neither option set, this returns base "kelvor" and prefix "homeassistant". Values are taken
// as they were given; the checking lives in the rows that topicOptions builds.
TopicRoots roots(const CommandLine& commandLine)
{
    TopicRoots roots;
    if (commandLine.isSet(BaseTopic))
        roots.base = commandLine.value(BaseTopic);
    if (commandLine.isSet(DiscoveryPrefix))
        roots.discoveryPrefix = commandLine.value(DiscoveryPrefix);
    return roots;
}

} // namespace MqttOption
