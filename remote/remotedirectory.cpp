/*
 * Tracks which controllers services announce on the configured broker, as a map from name to
 * online or offline built from the availability topics under the configured base. It offers the
 * online ones as ports. Each setBroker replaces the listening client. changed() is emitted
 * whenever the map or the broker changes, so ports() must be read again then.
 */
#include "remote/remotedirectory.h"

#include "mqtt/topics.h"
#include "remote/remotecontroller.h"
#include "remote/remotemessages.h"

RemoteDirectory::RemoteDirectory(QObject* parent) : QObject(parent) {}

RemoteDirectory::~RemoteDirectory()
{
    if (m_client)
        m_client->stop();
}

void RemoteDirectory::setBroker(const BrokerSettings& settings)
{
    m_settings = settings;
    if (m_client) {
        // The old client is stopped, then released to Qt parent ownership and deleted later
        // instead of at once.
        m_client->stop();
        // Its own signal may be what brought us here; owned meanwhile, so it never outlives us.
        MqttClient* leaving = m_client.release();
        leaving->setParent(this);
        leaving->deleteLater();
    }
    // Names from the old broker are dropped before the new broker is set.
    m_online.clear();
    m_broker = settings.broker();
    // Emitted even when no broker is set, so listeners drop their old entries.
    Q_EMIT changed();
    if (!m_broker)
        return;
    MqttEndpoint endpoint;
    QString error;
    // Without its password the broker may still list them; a connection then says why.
    settings.endpointFor(*m_broker, &endpoint, &error);
    m_client = std::make_unique<MqttClient>(uniqueClientId(QStringLiteral("kelvor-list")), endpoint);
    connect(m_client.get(), &MqttClient::received, this, &RemoteDirectory::received);
    connect(m_client.get(), &MqttClient::disconnected, this, [this] {
        // No name can be confirmed while disconnected, so the whole list is emptied.
        m_online.clear();
        Q_EMIT changed();
    });
    // An availability is only ever "online" or "offline".
    m_client->setMaxIncomingPayload(64);
    m_client->subscribe(Topics::availabilityFilter(m_settings.roots.base), true);
    m_client->start();
}

QList<PortList::Port> RemoteDirectory::ports() const
{
    QList<PortList::Port> ports;
    if (!m_broker)
        return ports;
    for (auto it = m_online.cbegin(); it != m_online.cend(); ++it) {
        // Offline names stay in the map but give no port.
        if (!it.value())
            continue;
        MqttAddress address = *m_broker;
        address.name = it.key();
        ports.append({address.url(), address.url(), it.key()});
    }
    return ports;
}

void RemoteDirectory::received(const MqttIncoming& message)
{
    if (message.oversize)
        return;
    const QByteArray& payload = message.payload;
    // A topic outside this base's availability topics gives an empty name and is ignored.
    const QString name = Topics::nameOfAvailability(message.topic, m_settings.roots.base);
    if (name.isEmpty())
        return;
    const RemoteMessages::Availability availability = RemoteMessages::availability(payload);
    // An empty payload, such as a removed retained message, or any other payload removes the name.
    if (availability == RemoteMessages::Availability::Unknown) {
        m_online.remove(name);
    } else {
        // New names past MaxControllers are ignored, while known names still update: with 256
        // entries, a new name is dropped, but an existing one can still go offline.
        if (!m_online.contains(name) && m_online.size() >= MaxControllers)
            return;
        m_online.insert(name, availability == RemoteMessages::Availability::Online);
    }
    Q_EMIT changed();
}
