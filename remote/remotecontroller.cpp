#include "remote/remotecontroller.h"

#include "core/printabletext.h"
#include "mqtt/commandprotocol.h"
#include "remote/remotemessages.h"

#include <QCoreApplication>

// The broker drops a client whose id another takes: every connection of this process has its own.
QString uniqueClientId(const QString& prefix)
{
    static int made = 0;
    return QStringLiteral("%1-%2-%3").arg(prefix).arg(QCoreApplication::applicationPid()).arg(++made);
}

RemoteController::RemoteController(const MqttAddress& address, const MqttEndpoint& endpoint,
                                   const TopicRoots& roots, QObject* parent)
    : QObject(parent), m_address(address), m_topics(address.name, roots),
      m_client(std::make_unique<MqttClient>(uniqueClientId(QStringLiteral("kelvor-window-") + address.name),
                                            endpoint))
{
    // A service's results (a history, a settings file) run longer than its states, which
    // are judged by their own limit.
    m_client->setMaxIncomingPayload(MaxCommandPayload);
    m_announceWatch.setSingleShot(true);
    m_announceWatch.setInterval(DefaultAnnounceTimeout);
    connect(&m_announceWatch, &QTimer::timeout, this, [this] {
        fail(tr("sterownik %1 nie jest ogłoszony na serwerze MQTT %2.")
                 .arg(printableText(m_address.name), brokerName()));
    });
    connect(m_client.get(), &MqttClient::received, this, &RemoteController::received);
    connect(m_client.get(), &MqttClient::connected, this, [this] {
        if (!m_online)
            m_announceWatch.start();
    });
    // The client would try again and again; a window says so once and lets the user decide.
    connect(m_client.get(), &MqttClient::message, this, [this] {
        if (!m_client->isConnected())
            fail(tr("serwer MQTT %1 nie odpowiada.").arg(brokerName()));
    });
    connect(m_client.get(), &MqttClient::disconnected, this,
            [this] { fail(tr("serwer MQTT %1 nie odpowiada.").arg(brokerName())); });
}

RemoteController::~RemoteController()
{
    stop();
}

QString RemoteController::brokerName() const
{
    return printableText(QStringLiteral("%1:%2").arg(m_address.host).arg(m_address.port));
}

void RemoteController::start()
{
    if (!m_client->isValid()) {
        m_running = true;
        QMetaObject::invokeMethod(
            this, [this] { fail(tr("nie można utworzyć klienta MQTT.")); }, Qt::QueuedConnection);
        return;
    }
    m_running = true;
    m_online = false;
    // What the availability says now is the answer to "is it there"; a kept state is old.
    m_client->subscribe(m_topics.availability(), true);
    m_client->subscribe(m_topics.state());
    m_client->start();
}

void RemoteController::stop()
{
    m_running = false;
    m_online = false;
    m_lostPending = false;
    m_announceWatch.stop();
    m_client->stop();
}

void RemoteController::received(const MqttIncoming& message)
{
    const QString& topic = message.topic;
    const QByteArray& payload = message.payload;
    if (!m_running || message.oversize)
        return;
    if (topic == m_topics.availability()) {
        switch (RemoteMessages::availability(payload)) {
        case RemoteMessages::Availability::Online:
            m_announceWatch.stop();
            if (!m_online) {
                m_online = true;
                Q_EMIT online();
            }
            break;
        case RemoteMessages::Availability::Offline:
            fail(tr("usługa nie ma połączenia ze sterownikiem %1.").arg(printableText(m_address.name)));
            break;
        case RemoteMessages::Availability::Unknown:
            break;
        }
        return;
    }
    // A kept state is an old frame: a local port too shows only what comes after connecting.
    if (topic != m_topics.state() || message.retained || !m_online)
        return;
    if (const std::optional<QString> frame = RemoteMessages::frameText(payload))
        Q_EMIT frameReceived(*frame);
}

// Libmosquitto may be inside its own call: the connection is closed once that has returned.
void RemoteController::fail(const QString& reason)
{
    if (!m_running)
        return;
    const bool wasOnline = m_online;
    m_running = false;
    m_online = false;
    m_announceWatch.stop();
    m_lostPending = true;
    QMetaObject::invokeMethod(
        this,
        [this, reason, wasOnline] {
            if (!m_lostPending)
                return;
            m_lostPending = false;
            m_client->stop();
            Q_EMIT lost(reason, wasOnline);
        },
        Qt::QueuedConnection);
}
