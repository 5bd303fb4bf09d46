#pragma once

#include <QString>
#include <optional>

// A controller that a service publishes on an MQTT broker, named as a port:
// mqtt://HOST[:PORT]/NAME or mqtts://HOST[:PORT]/NAME.
struct RemoteAddress
{
    bool tls = false;
    QString host;
    int port = 1883;
    QString name;

    // Nothing unless `text` is such a name, with a name a service may publish under.
    static std::optional<RemoteAddress> parse(const QString& text);
    // Whether a port name means a remote controller at all (a bad one included).
    static bool looksRemote(const QString& text);
    // Letters, digits, "_" and "-", at most 64: what a service's topics are named by.
    static bool isValidName(const QString& name);

    QString url() const; // always with the port
    // mqtt[s]://HOST:PORT, what the service was given with --mqtt.
    QString brokerUrl() const;
    bool sameBroker(const RemoteAddress& other) const;
    QString availabilityTopic() const { return topic(QStringLiteral("availability")); }
    QString stateTopic() const { return topic(QStringLiteral("state")); }
    QString topic(const QString& leaf) const;

    static constexpr int DefaultPort = 1883;
    static constexpr int DefaultTlsPort = 8883;
};
