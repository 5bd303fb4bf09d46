#pragma once

#include "link/portlist.h"
#include "mqtt/mqttclient.h"
#include "remote/brokersettings.h"

#include <QMap>
#include <QObject>
#include <memory>

// The controllers that services announce on the configured broker (their kept availability
// topics), listened to for as long as a window lives, for its port arrows.
class RemoteDirectory : public QObject
{
    Q_OBJECT
public:
    explicit RemoteDirectory(QObject* parent = nullptr);
    ~RemoteDirectory() override;

    // Listens on this broker from now on (none: listens nowhere).
    void setBroker(const BrokerSettings& settings);
    const BrokerSettings& settings() const { return m_settings; }

    // The controllers online now, by name, as ports after the local ones; the field shows
    // the name, the port name is the whole address.
    QList<PortList::Port> ports() const;
    // The local ports present, then these.
    QList<PortList::Port> withLocal(const QList<PortList::Port>& local) const { return local + ports(); }

    // Beyond this many names a broker's list is not believed further.
    static constexpr int MaxControllers = 256;

Q_SIGNALS:
    void changed();

private:
    void received(const MqttIncoming& message);

    BrokerSettings m_settings;
    std::optional<MqttAddress> m_broker;
    std::unique_ptr<MqttClient> m_client;
    QMap<QString, bool> m_online; // name: online
};
