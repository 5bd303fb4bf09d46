#pragma once

#include "mqtt/mqttaddress.h"
#include "mqtt/topics.h"

#include <QByteArray>
#include <QString>
#include <optional>

struct MqttEndpoint;

// The broker both windows look for remote controllers on, set once in the broker dialog
// and kept in ~/.config/kelvor/remote.ini. The password itself is never kept there: it
// is read when needed from the file the user named, else from KELVOR_MQTT_PASSWORD.
struct BrokerSettings
{
    QString url; // mqtt[s]://HOST[:PORT]; empty: no broker
    QString user;
    QString passwordFile;
    // Where the services publish; only its base matters to a window, which reads no discovery.
    TopicRoots roots = {};

    // Nothing is read or written when the file is not a regular file of at most
    // MaxFileBytes: a pipe or a device there would hold the window at its start.
    static BrokerSettings load();
    void store() const;
    static constexpr qint64 MaxFileBytes = qint64(64) * 1024;

    // The broker as an address without a name; nothing when no valid broker is set.
    std::optional<MqttAddress> broker() const;
    // Empty when the URL is one the windows can use (or empty), else why not (Polish).
    static QString urlProblem(const QString& url);

    // How to reach `address`: as the user set here when it is on this broker, anonymously
    // on any other (the password goes to no broker it was not meant for). False with a
    // Polish `error` when the password file cannot give one.
    bool endpointFor(const MqttAddress& address, MqttEndpoint* endpoint, QString* error) const;

    // The password file's first line; false with why in Polish.
    static bool readPasswordFile(const QString& path, QByteArray* password, QString* error);
};
