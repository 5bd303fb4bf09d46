#pragma once

#include "core/commandline.h"
#include "mqtt/topics.h"

#include <QString>
#include <vector>

// The options with which a program reaches a broker as a user and finds a service's topics,
// alike in the service and kelvor-settings. Their names are written here only.
namespace MqttOption {
inline const QString User = QStringLiteral("mqtt-user");
inline const QString PasswordFile = QStringLiteral("mqtt-password-file");
inline const QString Password = QStringLiteral("mqtt-password"); // refused: never on a command line
inline const QString BaseTopic = QStringLiteral("base-topic");
inline const QString DiscoveryPrefix = QStringLiteral("discovery-prefix");

// "--name", as messages say an option.
QString dashed(const QString& name);

// --mqtt-user, --mqtt-password-file (each going with `needs`) and the refused --mqtt-password.
std::vector<CommandLineOption> userOptions(const QString& section, const QString& needs);
// --base-topic, and with `withDiscovery` --discovery-prefix, checked as they are read.
std::vector<CommandLineOption> topicOptions(const QString& section, const QString& needs, bool withDiscovery);
// The roots given, the defaults for those left out.
TopicRoots roots(const CommandLine& commandLine);
} // namespace MqttOption
