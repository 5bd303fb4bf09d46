/*
 * Drives one libmosquitto client from Qt's event loop without a thread. connectToBroker starts an
 * asynchronous connection, and watchSocket hands its descriptor to two QSocketNotifiers that run
 * libmosquitto's read and write steps, while a one-second timer runs its keep-alive work.
 * libmosquitto calls back into onConnack, linkLost and received() from inside those steps. Every
 * failure path ends in linkLost, which detaches the notifiers, reports the outage once and arms
 * the retry timer with a doubling delay. m_stopping is set by stop() and cleared by start(); while
 * it is set, a loss neither reports nor reconnects.
 */
#include "monitor/mqttclient.h"

#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <mosquitto.h>

namespace {

// Passed to mosquitto_connect_async, and also the silence named for MOSQ_ERR_KEEPALIVE, shown as
// "30 s".
constexpr int KeepAliveSeconds = 30;
constexpr int MiscInterval = 1000; // keep-alive pings and timeouts need no finer step
constexpr int DefaultPort = 1883;
constexpr int DefaultTlsPort = 8883;
constexpr int Qos = 1;
const char* const SystemCaFolder = "/etc/ssl/certs";

struct Library
{
    Library() { mosquitto_lib_init(); }
    ~Library() { mosquitto_lib_cleanup(); }
};

void initLibrary()
{
    // Function-local static: libmosquitto is initialised when the first client is built and
    // cleaned up at program exit, however many clients exist.
    static Library library;
}

QString silenceText(int milliseconds)
{
    // Rounds up to whole seconds and never goes below 1: 10000 ms gives "10 s", 1500 ms gives
    // (1500+999)/1000 = 2, and 0 gives 1.
    return QStringLiteral("no answer from the broker within %1 s").arg(qMax(1, (milliseconds + 999) / 1000));
}

// libmosquitto has no words for some of its codes ("Unknown error."): a broker that stopped
// answering pings is the one met in practice.
QString errorText(int rc)
{
    if (rc == MOSQ_ERR_KEEPALIVE)
        return silenceText(KeepAliveSeconds * 1000);
    // MOSQ_ERR_ERRNO means the cause sits in errno, so errno must still be unchanged when this
    // runs.
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(std::strerror(errno));
    const QString text = QString::fromUtf8(mosquitto_strerror(rc));
    if (text.startsWith(QLatin1String("Unknown error")))
        return QStringLiteral("libmosquitto error %1").arg(rc);
    return text;
}

} // namespace

bool MqttEndpoint::fromUrl(const QString& url, MqttEndpoint* endpoint, QString* error)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme();
    if (!parsed.isValid() || (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts")) ||
        parsed.host().isEmpty() || !parsed.userInfo().isEmpty() ||
        (!parsed.path().isEmpty() && parsed.path() != u"/") || parsed.hasQuery() || parsed.hasFragment()) {
        *error = QStringLiteral("the broker must be given as mqtt://HOST[:PORT] or mqtts://HOST[:PORT]");
        return false;
    }
    endpoint->tls = scheme == QLatin1String("mqtts");
    endpoint->host = parsed.host();
    endpoint->port = parsed.port(endpoint->tls ? DefaultTlsPort : DefaultPort);
    // An absent port takes the default above, so only an explicit port of 0 or less reaches this
    // branch.
    if (endpoint->port <= 0) {
        *error = QStringLiteral("the broker's port must be 1 to 65535");
        return false;
    }
    return true;
}

MqttClient::MqttClient(const QString& clientId, const MqttEndpoint& endpoint, QObject* parent)
    : QObject(parent), m_endpoint(endpoint), m_miscTimer(new QTimer(this)), m_retryTimer(new QTimer(this)),
      m_answerTimer(new QTimer(this))
{
    initLibrary();
    // Cleared so that an errno left over from earlier calls is not mistaken below for a lack of
    // memory.
    errno = 0;
    // Clean session is on. this comes back as self in each static callback.
    m_mosq = mosquitto_new(clientId.toUtf8().constData(), true, this);
    if (!m_mosq) {
        // Anything but a lack of memory is the id; for a malformed one libmosquitto sets no
        // errno of its own.
        m_creationError = errno == ENOMEM
                              ? QString::fromLocal8Bit(std::strerror(errno))
                              : QStringLiteral("libmosquitto refused the client id \"%1\"").arg(clientId);
        return;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(m_mosq, &MqttClient::connectCallback);
    mosquitto_disconnect_callback_set(m_mosq, &MqttClient::disconnectCallback);
    mosquitto_message_callback_set(m_mosq, &MqttClient::messageCallback);
    if (!m_endpoint.user.isEmpty()) {
        const QByteArray& password = m_endpoint.password;
        // An empty password is passed as null, so only the user name is sent.
        mosquitto_username_pw_set(m_mosq, m_endpoint.user.toUtf8().constData(),
                                  password.isEmpty() ? nullptr : password.constData());
    }
    if (m_endpoint.tls)
        mosquitto_tls_set(m_mosq, nullptr, SystemCaFolder, nullptr, nullptr, nullptr);

    m_miscTimer->setInterval(MiscInterval);
    connect(m_miscTimer, &QTimer::timeout, this, [this] {
        // Between attempts there is no socket and nothing to ping or time out.
        if (mosquitto_socket(m_mosq) < 0)
            return;
        const int rc = mosquitto_loop_misc(m_mosq);
        // A success that leaves no socket is reported with the keep-alive text. Otherwise pings
        // may have been queued, so the write watch is refreshed.
        if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(m_mosq) < 0)
            linkLost(errorText(rc == MOSQ_ERR_SUCCESS ? MOSQ_ERR_KEEPALIVE : rc));
        else
            updateWriteWatch();
    });
    m_retryTimer->setSingleShot(true);
    // Each firing makes one new attempt, and linkLost rearms the timer after a failure.
    connect(m_retryTimer, &QTimer::timeout, this, &MqttClient::connectToBroker);
    // A broker that takes the connection and then says nothing would otherwise only be
    // noticed by libmosquitto's keep-alive, without a word of why.
    m_answerTimer->setSingleShot(true);
    m_answerTimer->setInterval(DefaultAnswerTimeout);
    connect(m_answerTimer, &QTimer::timeout, this, [this] {
        // Matters only before CONNACK, since onConnack also stops the timer.
        if (!m_connected)
            linkLost(silenceText(m_answerTimer->interval()));
    });
}

void MqttClient::setAnswerTimeout(int milliseconds)
{
    m_answerTimer->setInterval(milliseconds);
}

MqttClient::~MqttClient()
{
    // The notifiers go before the goodbye and the handle release the descriptor.
    dropSocket();
    if (m_mosq) {
        mosquitto_disconnect(m_mosq);
        mosquitto_destroy(m_mosq);
    }
}

void MqttClient::setWill(const QString& topic, const QByteArray& payload)
{
    if (m_mosq)
        mosquitto_will_set(m_mosq, topic.toUtf8().constData(), int(payload.size()), payload.constData(), Qos,
                           true);
}

void MqttClient::start()
{
    if (!m_mosq)
        return;
    // Cleared so that losses after a restart schedule retries again.
    m_stopping = false;
    m_miscTimer->start();
    connectToBroker();
}

void MqttClient::stop(const QString& finalTopic, const QByteArray& finalPayload)
{
    // Set first so that a loss during the final publish or the goodbye neither reports nor
    // reconnects. The timers stop so no retry or keep-alive step runs afterwards.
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

bool MqttClient::publish(const QString& topic, const QByteArray& payload, bool retain)
{
    // Nothing is queued while disconnected; the caller must send again after connected().
    if (!m_connected)
        return false;
    const int rc = mosquitto_publish(m_mosq, nullptr, topic.toUtf8().constData(), int(payload.size()),
                                     payload.constData(), Qos, retain);
    if (rc != MOSQ_ERR_SUCCESS) {
        // A refused publish counts as a lost link, so it also schedules a reconnect.
        linkLost(errorText(rc));
        return false;
    }
    // Enables the write notifier so that the queued packet leaves on the next writable event.
    updateWriteWatch();
    return true;
}

void MqttClient::subscribe(const QString& topic)
{
    // Duplicates are ignored. The topic is remembered even while disconnected and subscribed in
    // onConnack.
    if (m_subscriptions.contains(topic))
        return;
    m_subscriptions << topic;
    if (m_connected)
        mosquitto_subscribe(m_mosq, nullptr, topic.toUtf8().constData(), Qos);
    updateWriteWatch();
}

void MqttClient::connectToBroker()
{
    // The old notifiers go before connect_async can close or replace the descriptor. m_connected
    // stays false until CONNACK.
    dropSocket();
    m_connected = false;
    const int rc = mosquitto_connect_async(m_mosq, m_endpoint.host.toUtf8().constData(), m_endpoint.port,
                                           KeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        // A failure to start the attempt takes the same retry path as a lost link.
        linkLost(errorText(rc));
        return;
    }
    // Runs from here until CONNACK or a loss.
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
    // Each read event runs one read step, and the callbacks run inside it, so linkLost can run
    // within this very slot.
    m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this,
            [this] { afterLoop(mosquitto_loop_read(m_mosq, 1)); });
    // Enabled only while libmosquitto has data to write; a connected socket is almost always
    // writable, so it would otherwise fire continually.
    m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connect(m_writeNotifier, &QSocketNotifier::activated, this,
            [this] { afterLoop(mosquitto_loop_write(m_mosq, 1)); });
    updateWriteWatch();
}

void MqttClient::afterLoop(int rc)
{
    if (rc != MOSQ_ERR_SUCCESS)
        linkLost(errorText(rc));
    else
        updateWriteWatch();
}

// The notifiers must go before libmosquitto closes or replaces the descriptor.
void MqttClient::dropSocket()
{
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
}

void MqttClient::updateWriteWatch()
{
    // linkLost nulls the notifiers, and libmosquitto may already have closed the socket.
    if (m_writeNotifier && mosquitto_socket(m_mosq) >= 0)
        m_writeNotifier->setEnabled(mosquitto_want_write(m_mosq));
}

// Called from inside libmosquitto's read or from our own error paths: take the socket
// away from the event loop now, connect again later.
void MqttClient::linkLost(const QString& reason)
{
    // Uses deleteLater rather than delete because linkLost can run inside a notifier's own
    // activated slot. Disabling first keeps the notifier from firing again before it is deleted.
    if (m_readNotifier) {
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
    // While stopping, only the cleanup above happens.
    if (m_stopping)
        return;
    // Emitted only for a link that had reached CONNACK, not for failed attempts.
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
    // A loss reported twice for one outage arms the timer once and doubles the delay once.
    // Successive delays run 1000, 2000, 4000 and so on up to 32000, then 60000 each time, since
    // 64000 is capped.
    if (!m_retryTimer->isActive()) {
        m_retryTimer->start(m_retryDelay);
        m_retryDelay = qMin(m_retryDelay * 2, LastRetryDelay);
    }
}

void MqttClient::onConnack(int rc)
{
    // A nonzero CONNACK is the broker's refusal. It is described by libmosquitto's text and
    // retried like any loss.
    if (rc != 0) {
        linkLost(QString::fromUtf8(mosquitto_connack_string(rc)));
        return;
    }
    m_answerTimer->stop();
    // Set before connected() is emitted so that publishes from its slots go out. The backoff
    // starts again at one second.
    m_connected = true;
    m_retryDelay = FirstRetryDelay;
    if (m_lossReported)
        Q_EMIT message(
            QStringLiteral("MQTT broker %1:%2 reached again").arg(m_endpoint.host).arg(m_endpoint.port));
    m_lossReported = false;
    // A clean session: the broker has forgotten what we listened to.
    for (const QString& topic : std::as_const(m_subscriptions))
        mosquitto_subscribe(m_mosq, nullptr, topic.toUtf8().constData(), Qos);
    Q_EMIT connected();
    // Flushes the subscribes and whatever the connected() slots queued.
    updateWriteWatch();
}

void MqttClient::connectCallback(mosquitto*, void* self, int rc)
{
    // self is the this passed to mosquitto_new.
    static_cast<MqttClient*>(self)->onConnack(rc);
}

void MqttClient::disconnectCallback(mosquitto*, void* self, int rc)
{
    auto* client = static_cast<MqttClient*>(self);
    // While stopping, the goodbye's own disconnect is expected. A zero code carries no error of
    // its own and is reported as a lost connection.
    if (!client->m_stopping)
        client->linkLost(errorText(rc == 0 ? MOSQ_ERR_CONN_LOST : rc));
}

void MqttClient::messageCallback(mosquitto*, void* self, const mosquitto_message* message)
{
    // Null messages, negative lengths and anything over 262144 bytes are dropped without a word.
    if (!message || message->payloadlen < 0 || message->payloadlen > MaxReceivedBytes)
        return;
    const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
    Q_EMIT static_cast<MqttClient*>(self)->received(QString::fromUtf8(message->topic), payload);
}
