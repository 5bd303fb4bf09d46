/*
 * Drives one libmosquitto client from the Qt event loop. The constructor sets up callbacks,
 * credentials, TLS and three timers. start() connects asynchronously. Socket notifiers run
 * libmosquitto's read and write steps, and the misc timer runs its keep-alive step. Every failure
 * ends in linkLost, which drops the notifiers and schedules connectToBroker after a doubling
 * delay. onConnack resets that delay, subscribes again to every remembered filter, and can fall
 * back to MQTT 3.1.1.
 */
#include "mqtt/mqttclient.h"

#include "mqtt/mqttaddress.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mosquitto.h>
#include <mqtt_protocol.h>

namespace {

// Passed to the connect call, and named in the text for a keep-alive failure.
constexpr int KeepAliveSeconds = 30;
constexpr int MiscInterval = 1000; // keep-alive pings and timeouts need no finer step
constexpr int Qos = 1;
const char* const SystemCaFolder = "/etc/ssl/certs";

// A function-local static: libmosquitto is initialised once, by the first client made, and cleaned
// up at program exit.
struct Library
{
    Library() { mosquitto_lib_init(); }
    ~Library() { mosquitto_lib_cleanup(); }
};

void initLibrary()
{
    static Library library;
}

// Rounds up to whole seconds, at least one: 10000 ms gives 10 s, 1500 gives 2, and 0 gives 1.
QString silenceText(int milliseconds)
{
    return QStringLiteral("no answer from the broker within %1 s").arg(qMax(1, (milliseconds + 999) / 1000));
}

// libmosquitto has no words for some of its codes ("Unknown error."): a broker that stopped
// answering pings is the one met in practice.
QString errorText(int rc)
{
    if (rc == MOSQ_ERR_KEEPALIVE)
        return silenceText(KeepAliveSeconds * 1000);
    // The failure is a system call's, so errno holds its cause.
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(std::strerror(errno));
    QString text = QString::fromUtf8(mosquitto_strerror(rc));
    // The code number is kept so that an unnamed failure can still be told apart.
    if (text.startsWith(QLatin1String("Unknown error")))
        return QStringLiteral("libmosquitto error %1").arg(rc);
    return text;
}

} // namespace

bool MqttEndpoint::fromUrl(const QString& url, MqttEndpoint* endpoint, QString* error)
{
    const std::optional<MqttAddress> address = MqttAddress::parseBroker(url);
    if (!address) {
        *error = QStringLiteral("the broker must be given as mqtt://HOST[:PORT] or mqtts://HOST[:PORT]");
        return false;
    }
    *endpoint = of(*address);
    return true;
}

MqttEndpoint MqttEndpoint::of(const MqttAddress& address)
{
    MqttEndpoint endpoint;
    endpoint.host = address.host;
    endpoint.port = address.port;
    endpoint.tls = address.tls;
    return endpoint;
}

MqttClient::MqttClient(const QString& clientId, const MqttEndpoint& endpoint, QObject* parent)
    : QObject(parent), m_endpoint(endpoint), m_miscTimer(new QTimer(this)), m_retryTimer(new QTimer(this)),
      m_answerTimer(new QTimer(this))
{
    initLibrary();
    // Cleared so that, on failure, only an errno set during mosquitto_new counts as a lack of
    // memory.
    errno = 0;
    // A clean session; `this` is the user data every static callback casts back to the client.
    m_mosq = mosquitto_new(clientId.toUtf8().constData(), true, this);
    if (!m_mosq) {
        // Anything but a lack of memory is the id; for a malformed one libmosquitto sets no
        // errno of its own.
        m_creationError = errno == ENOMEM
                              ? QString::fromLocal8Bit(std::strerror(errno))
                              : QStringLiteral("libmosquitto refused the client id \"%1\"").arg(clientId);
        // m_mosq stays null: isValid() is false, and start() and setWill() do nothing.
        return;
    }
    // MQTT 5 for the request/response properties of commands.
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_connect_callback_set(m_mosq, &MqttClient::connectCallback);
    mosquitto_disconnect_callback_set(m_mosq, &MqttClient::disconnectCallback);
    mosquitto_subscribe_v5_callback_set(m_mosq, &MqttClient::subscribeCallback);
    mosquitto_message_v5_callback_set(m_mosq, &MqttClient::messageCallback);
    mosquitto_publish_v5_callback_set(m_mosq, &MqttClient::publishCallback);
    // Credentials are sent only with a user; an empty password goes as none at all.
    if (!m_endpoint.user.isEmpty()) {
        const QByteArray& password = m_endpoint.password;
        mosquitto_username_pw_set(m_mosq, m_endpoint.user.toUtf8().constData(),
                                  password.isEmpty() ? nullptr : password.constData());
    }
    // Only the system CA folder is used for verification, with no client certificate.
    if (m_endpoint.tls)
        mosquitto_tls_set(m_mosq, nullptr, SystemCaFolder, nullptr, nullptr, nullptr);

    m_miscTimer->setInterval(MiscInterval);
    // Skipped while there is no socket, between attempts. A failed step, or one that closed the
    // socket, counts as a lost link. A socket gone after a successful step is reported as
    // keep-alive silence.
    connect(m_miscTimer, &QTimer::timeout, this, [this] {
        if (mosquitto_socket(m_mosq) < 0)
            return;
        const int rc = mosquitto_loop_misc(m_mosq);
        if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(m_mosq) < 0)
            linkLost(errorText(rc == MOSQ_ERR_SUCCESS ? MOSQ_ERR_KEEPALIVE : rc));
        else
            updateWriteWatch();
    });
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &MqttClient::connectToBroker);
    // A broker that takes the connection and then says nothing would otherwise only be
    // noticed by libmosquitto's keep-alive, without a word of why.
    m_answerTimer->setSingleShot(true);
    // Restarted by each connectToBroker and stopped by onConnack or linkLost, so it only measures
    // the wait for a CONNACK.
    m_answerTimer->setInterval(DefaultAnswerTimeout);
    connect(m_answerTimer, &QTimer::timeout, this, [this] {
        if (!m_connected)
            linkLost(silenceText(m_answerTimer->interval()));
    });
}

void MqttClient::setAnswerTimeout(int milliseconds)
{
    // Read at the next connection attempt, when the timer is started.
    m_answerTimer->setInterval(milliseconds);
}

MqttClient::~MqttClient()
{
    // The notifiers go first; disconnect and destroy close the descriptor they watch.
    dropSocket();
    if (m_mosq) {
        mosquitto_disconnect(m_mosq);
        mosquitto_destroy(m_mosq);
    }
}

void MqttClient::setWill(const QString& topic, const QByteArray& payload)
{
    // Stored for the next connect; QoS 1 and retained.
    if (m_mosq)
        mosquitto_will_set(m_mosq, topic.toUtf8().constData(), int(payload.size()), payload.constData(), Qos,
                           true);
}

void MqttClient::start()
{
    if (!m_mosq)
        return;
    // Cleared so that linkLost schedules retries again after an earlier stop().
    m_stopping = false;
    m_miscTimer->start();
    connectToBroker();
}

void MqttClient::stop(const QString& finalTopic, const QByteArray& finalPayload)
{
    // Set first, so that linkLost and the disconnect callback neither emit nor schedule a retry
    // from here on.
    m_stopping = true;
    m_retryTimer->stop();
    m_miscTimer->stop();
    m_answerTimer->stop();
    if (m_connected && !finalTopic.isEmpty())
        publish(finalTopic, finalPayload);
    if (m_connected) {
        mosquitto_disconnect(m_mosq);
        // The goodbye has been queued; hand it to the socket before letting go of it.
        for (int i = 0; i < 10 && mosquitto_socket(m_mosq) >= 0 && mosquitto_want_write(m_mosq); ++i)
            mosquitto_loop_write(m_mosq, 1);
    }
    dropSocket();
    m_connected = false;
}

bool MqttClient::publish(const QString& topic, const QByteArray& payload, bool retain,
                         const MqttResponseInfo& response, int* messageId)
{
    if (!m_connected)
        return false;
    mosquitto_property* properties = nullptr;
    // A 3.1.1 broker gets no properties; the response info is dropped silently.
    if (m_mqtt5 && !response.responseTopic.isEmpty())
        mosquitto_property_add_string(&properties, MQTT_PROP_RESPONSE_TOPIC,
                                      response.responseTopic.toUtf8().constData());
    if (m_mqtt5 && !response.correlationData.isEmpty())
        mosquitto_property_add_binary(&properties, MQTT_PROP_CORRELATION_DATA,
                                      response.correlationData.constData(),
                                      uint16_t(response.correlationData.size()));
    const int rc = mosquitto_publish_v5(m_mosq, messageId, topic.toUtf8().constData(), int(payload.size()),
                                        payload.constData(), Qos, retain, properties);
    mosquitto_property_free_all(&properties);
    // A refused publish is taken as a broken link: the caller gets false and a reconnect is
    // scheduled.
    if (rc != MOSQ_ERR_SUCCESS) {
        linkLost(errorText(rc));
        return false;
    }
    // Turns on the write notifier, so that the packet libmosquitto queued gets sent.
    updateWriteWatch();
    return true;
}

void MqttClient::subscribe(const QString& filter, RetainedMessages retained)
{
    // A filter asked for twice keeps its first retained mode.
    if (m_subscriptions.contains(filter))
        return;
    m_subscriptions << filter;
    m_retained.insert(filter, retained);
    // When not connected, onConnack subscribes to it once the broker accepts.
    if (m_connected)
        subscribeNow(filter);
    updateWriteWatch();
}

// Retained messages only where asked for: a retained command would run at every connection.
void MqttClient::subscribeNow(const QString& filter)
{
    int options = 0;
    switch (m_retained.value(filter)) {
    case RetainedMessages::Skipped:
        options = MQTT_SUB_OPT_SEND_RETAIN_NEVER;
        break;
    case RetainedMessages::Taken:
        break;
    case RetainedMessages::Flagged:
        options = MQTT_SUB_OPT_SEND_RETAIN_NEVER | MQTT_SUB_OPT_RETAIN_AS_PUBLISHED;
        break;
    }
    if (!m_mqtt5)
        options = 0; // 3.1.1 has no subscription options
    // Each call overwrites the stored id. After onConnack's loop it holds the last filter's id,
    // whose acknowledgement emits subscribed().
    mosquitto_subscribe_v5(m_mosq, &m_lastSubscription, filter.toUtf8().constData(), Qos, options, nullptr);
}

void MqttClient::connectToBroker()
{
    // Old notifiers must go before connect_async closes or replaces the descriptor.
    dropSocket();
    m_connected = false;
    const int rc = mosquitto_connect_async(m_mosq, m_endpoint.host.toUtf8().constData(), m_endpoint.port,
                                           KeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        linkLost(errorText(rc));
        return;
    }
    // Counts down until onConnack stops it, then drops the link through its own slot.
    m_answerTimer->start();
    watchSocket();
}

void MqttClient::watchSocket()
{
    const int fd = mosquitto_socket(m_mosq);
    if (fd < 0) {
        linkLost(errorText(MOSQ_ERR_NO_CONN));
        return;
    }
    // Read events run libmosquitto's read step, and with it the connect, message and disconnect
    // callbacks.
    m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this,
            [this] { afterLoop(mosquitto_loop_read(m_mosq, 1)); });
    m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connect(m_writeNotifier, &QSocketNotifier::activated, this,
            [this] { afterLoop(mosquitto_loop_write(m_mosq, 1)); });
    updateWriteWatch();
}

void MqttClient::afterLoop(int rc)
{
    // A failed step and its cause go to linkLost.
    if (rc != MOSQ_ERR_SUCCESS)
        linkLost(errorText(rc));
    else
        updateWriteWatch();
}

// The notifiers must go before libmosquitto closes or replaces the descriptor.
void MqttClient::dropSocket()
{
    // Deleted at once, unlike in linkLost; callers run outside the notifiers' own handlers.
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
}

void MqttClient::updateWriteWatch()
{
    if (m_writeNotifier && mosquitto_socket(m_mosq) >= 0)
        m_writeNotifier->setEnabled(mosquitto_want_write(m_mosq));
}

// Called from inside libmosquitto's read or from our own error paths: take the socket
// away from the event loop now, connect again later.
void MqttClient::linkLost(const QString& reason)
{
    if (m_readNotifier) {
        // deleteLater, because this can run inside the activated handler of the very notifier
        // being removed.
        m_readNotifier->setEnabled(false);
        m_readNotifier->deleteLater();
        m_readNotifier = nullptr;
    }
    if (m_writeNotifier) {
        m_writeNotifier->setEnabled(false);
        m_writeNotifier->deleteLater();
        m_writeNotifier = nullptr;
    }
    m_answerTimer->stop();
    const bool wasConnected = m_connected;
    m_connected = false;
    // During stop(): no signal, no message and no retry.
    if (m_stopping)
        return;
    // disconnected() follows only a link that was once accepted, not each failed attempt.
    if (wasConnected)
        Q_EMIT disconnected();
    if (!m_lossReported) {
        // One line per outage, not one per attempt.
        m_lossReported = true;
        Q_EMIT message(QStringLiteral("MQTT broker %1:%2 not reachable (%3); trying again")
                           .arg(m_endpoint.host)
                           .arg(m_endpoint.port)
                           .arg(reason));
    }
    // A pending retry is not pushed back. Delays run 1000, 2000, 4000, 8000, 16000, 32000 ms, then
    // 64000 capped to 60000.
    if (!m_retryTimer->isActive()) {
        m_retryTimer->start(m_retryDelay);
        m_retryDelay = qMin(m_retryDelay * 2, LastRetryDelay);
    }
}

void MqttClient::onConnack(int rc)
{
    // A broker of MQTT 3.1.1 only: speak its language from now on.
    if (m_mqtt5 && (rc == CONNACK_REFUSED_PROTOCOL_VERSION || rc == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION)) {
        // Falls back to 3.1.1, which has no response properties and no subscription options.
        m_mqtt5 = false;
        mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        // Deferred to the event loop: connectToBroker deletes the notifier whose handler is
        // running this callback.
        QTimer::singleShot(0, this, &MqttClient::connectToBroker);
        return;
    }
    if (rc != 0) {
        // Any other refusal, such as bad credentials, is retried with the broker's CONNACK text as
        // the reason.
        linkLost(QString::fromUtf8(mosquitto_connack_string(rc)));
        return;
    }
    m_answerTimer->stop();
    m_connected = true;
    // A successful connection starts the back-off over from one second.
    m_retryDelay = FirstRetryDelay;
    if (m_lossReported)
        Q_EMIT message(
            QStringLiteral("MQTT broker %1:%2 reached again").arg(m_endpoint.host).arg(m_endpoint.port));
    m_lossReported = false;
    // A clean session: the broker has forgotten what we listened to.
    m_lastSubscription = -1;
    for (const QString& filter : std::as_const(m_subscriptions))
        subscribeNow(filter);
    Q_EMIT connected();
    updateWriteWatch();
}

void MqttClient::connectCallback(mosquitto*, void* self, int rc)
{
    // `self` is the `this` given to mosquitto_new.
    static_cast<MqttClient*>(self)->onConnack(rc);
}

void MqttClient::subscribeCallback(mosquitto*, void* self, int mid, int, const int*,
                                   const mosquitto_property*)
{
    auto* client = static_cast<MqttClient*>(self);
    // Only the last subscription's acknowledgement counts, the one sent when the filters were
    // asked for at connecting.
    if (mid == client->m_lastSubscription)
        Q_EMIT client->subscribed();
}

QString MqttClient::reasonText(int reasonCode)
{
    return QString::fromUtf8(mosquitto_reason_string(reasonCode));
}

void MqttClient::publishCallback(mosquitto*, void* self, int mid, int reasonCode, const mqtt5__property*)
{
    // MQTT 5 reason codes of 128 and above are failures; below, a success or "no matching subscribers".
    if (reasonCode >= 128)
        Q_EMIT static_cast<MqttClient*>(self)->publishRefused(mid, reasonCode);
}

void MqttClient::messageCallback(mosquitto*, void* self, const mosquitto_message* message,
                                 const mosquitto_property* properties)
{
    auto* client = static_cast<MqttClient*>(self);
    MqttIncoming incoming;
    incoming.topic = QString::fromUtf8(message->topic);
    incoming.retained = message->retain;
    // An oversize message is still emitted, with its topic and properties, but with no payload.
    if (message->payloadlen > client->m_maxIncoming)
        incoming.oversize = true;
    else
        incoming.payload = QByteArray(static_cast<const char*>(message->payload), message->payloadlen);
    char* responseTopic = nullptr;
    // libmosquitto allocates the string, so it is released with free.
    if (mosquitto_property_read_string(properties, MQTT_PROP_RESPONSE_TOPIC, &responseTopic, false)) {
        incoming.response.responseTopic = QString::fromUtf8(responseTopic);
        std::free(responseTopic);
    }
    void* correlation = nullptr;
    uint16_t correlationLength = 0;
    if (mosquitto_property_read_binary(properties, MQTT_PROP_CORRELATION_DATA, &correlation,
                                       &correlationLength, false)) {
        incoming.response.correlationData =
            QByteArray(static_cast<const char*>(correlation), correlationLength);
        std::free(correlation);
    }
    Q_EMIT client->received(incoming);
}

void MqttClient::disconnectCallback(mosquitto*, void* self, int rc)
{
    auto* client = static_cast<MqttClient*>(self);
    // A clean disconnect (rc 0) from the broker's side is reported as a lost connection; during
    // stop() it is ignored.
    if (!client->m_stopping)
        client->linkLost(errorText(rc == 0 ? MOSQ_ERR_CONN_LOST : rc));
}
