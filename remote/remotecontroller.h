#pragma once

#include "mqtt/mqttaddress.h"
#include "mqtt/mqttclient.h"
#include "mqtt/topics.h"

#include <QObject>
#include <QTimer>
#include <memory>

// A client id no other connection of this process has.
QString uniqueClientId(const QString& prefix);

// A controller reached through the service that publishes it: the broker's connection,
// the service's availability and the frames its states carry. Needs no window; the
// connection is the one the controller's commands will travel on too.
class RemoteController : public QObject
{
    Q_OBJECT
public:
    RemoteController(const MqttAddress& address, const MqttEndpoint& endpoint, const TopicRoots& roots = {},
                     QObject* parent = nullptr);
    ~RemoteController() override;

    const MqttAddress& address() const { return m_address; }
    const Topics& topics() const { return m_topics; }
    MqttClient& client() { return *m_client; }
    bool isOnline() const { return m_online; }

    // Connects and listens; lost() says when the controller cannot be reached.
    void start();
    // Leaves the broker; nothing is emitted after this.
    void stop();

    // How long a broker that took the connection may take to show the controller announced.
    void setAnnounceTimeout(int milliseconds) { m_announceWatch.setInterval(milliseconds); }
    static constexpr int DefaultAnnounceTimeout = 5000;

Q_SIGNALS:
    // The service said online: its port is open and frames come.
    void online();
    // A state the service published live, as the controller's frame text (18 lines).
    void frameReceived(const QString& frameText);
    // Once, with why in Polish; the connection is then closed. `wasOnline` tells a lost link
    // from one that never came up.
    void lost(const QString& reason, bool wasOnline);

private:
    void received(const MqttIncoming& message);
    void fail(const QString& reason);
    QString brokerName() const;

    MqttAddress m_address;
    Topics m_topics;
    std::unique_ptr<MqttClient> m_client;
    QTimer m_announceWatch;
    bool m_online = false;
    bool m_running = false;
    bool m_lostPending = false;
};
