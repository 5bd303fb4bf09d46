#pragma once

#include <QString>
#include <optional>

// A broker, mqtt://HOST[:PORT] or mqtts://HOST[:PORT], and a controller that a service
// publishes there, named as a port: the same followed by /NAME. The one reader of such
// addresses.
struct MqttAddress
{
    bool tls = false;
    QString host;
    int port = DefaultPort;
    QString name; // empty for a broker

    // A controller's address, with a name a service may publish under; nothing otherwise.
    static std::optional<MqttAddress> parse(const QString& text);
    // A broker's address, without a name (a bare "/" after it is taken); nothing otherwise.
    static std::optional<MqttAddress> parseBroker(const QString& text);
    // Whether a port name means a remote controller at all (a bad one included).
    static bool looksRemote(const QString& text);

    QString url() const; // always with the port
    // mqtt[s]://HOST:PORT, what the service was given with --mqtt.
    QString brokerUrl() const;
    bool sameBroker(const MqttAddress& other) const;

    static constexpr int DefaultPort = 1883;
    static constexpr int DefaultTlsPort = 8883;
};
