#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;
class QTimer;
struct mosquitto;

// Where and as whom to reach the broker.
struct MqttEndpoint
{
    QString host;
    int port = 1883;
    bool tls = false; // verified against the system's CA store
    QString user;
    QByteArray password;

    // mqtt://HOST[:PORT] or mqtts://HOST[:PORT]; nullopt-like false with `error` set otherwise.
    static bool fromUrl(const QString& url, MqttEndpoint* endpoint, QString* error);
};

// One libmosquitto client driven from Qt's event loop: socket notifiers for reading and
// writing, a timer for the keep-alive, no thread. When the broker goes away it connects
// again after a delay that doubles up to a minute.
class MqttClient : public QObject
{
    Q_OBJECT
public:
    MqttClient(const QString& clientId, const MqttEndpoint& endpoint, QObject* parent = nullptr);
    ~MqttClient() override;

    // False when libmosquitto refused to make the client; creationError() says why.
    bool isValid() const { return m_mosq != nullptr; }
    QString creationError() const { return m_creationError; }

    // Set before start(): published by the broker, retained, when the link drops unannounced.
    void setWill(const QString& topic, const QByteArray& payload);
    void start();
    // Publishes `finalTopic`/`finalPayload` (retained), says goodbye and closes.
    void stop(const QString& finalTopic = {}, const QByteArray& finalPayload = {});

    bool isConnected() const { return m_connected; }
    // Retained or not, QoS 1. Returns false when not connected (nothing is queued).
    bool publish(const QString& topic, const QByteArray& payload, bool retain = true);
    // Subscribed at QoS 1 now and on every later connection; what comes is received().
    void subscribe(const QString& topic);
    int retryDelay() const { return m_retryDelay; }
    // How long the broker may take to accept a connection before it counts as lost.
    void setAnswerTimeout(int milliseconds);

    static constexpr int FirstRetryDelay = 1000;
    static constexpr int LastRetryDelay = 60000;
    static constexpr int DefaultAnswerTimeout = 10000;
    // A longer message is dropped: nothing the service listens to is large.
    static constexpr qsizetype MaxReceivedBytes = 256 * 1024;

Q_SIGNALS:
    void connected();
    void disconnected();
    // One line for the operator: an outage, or the broker reached again.
    void message(const QString& text);
    void received(const QString& topic, const QByteArray& payload);

private:
    void connectToBroker();
    void watchSocket();
    void dropSocket();
    void afterLoop(int rc); // after a read or write step of libmosquitto
    void linkLost(const QString& reason);
    void updateWriteWatch();
    void onConnack(int rc);

    static void connectCallback(mosquitto* mosq, void* self, int rc);
    static void disconnectCallback(mosquitto* mosq, void* self, int rc);
    static void messageCallback(mosquitto* mosq, void* self, const struct mosquitto_message* message);

    mosquitto* m_mosq = nullptr;
    MqttEndpoint m_endpoint;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QTimer* m_miscTimer;
    QTimer* m_retryTimer;
    QTimer* m_answerTimer;
    QString m_creationError;
    QStringList m_subscriptions;
    int m_retryDelay = FirstRetryDelay;
    bool m_connected = false;
    bool m_stopping = false;
    bool m_lossReported = false;
};
