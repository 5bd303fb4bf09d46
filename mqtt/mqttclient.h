#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;
class QTimer;
struct MqttAddress;
struct mosquitto;
struct mosquitto_message;
// libmosquitto's own name for mosquitto_property.
struct mqtt5__property; // NOLINT(bugprone-reserved-identifier)

// Where and as whom to reach the broker.
struct MqttEndpoint
{
    QString host;
    int port = 1883;
    bool tls = false; // verified against the system's CA store
    QString user;
    QByteArray password;

    // mqtt://HOST[:PORT] or mqtts://HOST[:PORT] (read by MqttAddress); false with `error`
    // set otherwise.
    static bool fromUrl(const QString& url, MqttEndpoint* endpoint, QString* error);
    // The broker of `address`, as nobody in particular.
    static MqttEndpoint of(const MqttAddress& address);
};

// The request/response properties of MQTT 5 carried by a message.
struct MqttResponseInfo
{
    QString responseTopic;
    QByteArray correlationData;
};

// How a subscription treats retained messages.
enum class RetainedMessages
{
    Skipped, // none at subscribing; one published later comes with its flag cleared
    Taken,   // what the topic holds comes at subscribing (an availability)
    // None at subscribing, and one published later keeps its flag (MQTT 5's Retain As
    // Published), so that a receiver can refuse it: a retained command would run again at
    // every connection. A broker of MQTT 3.1.1 clears the flag all the same.
    Flagged,
};

// A message from a subscription. A payload over the client's limit is not kept: `payload`
// is then empty and `oversize` set.
struct MqttIncoming
{
    QString topic;
    QByteArray payload;
    bool retained = false;
    bool oversize = false;
    MqttResponseInfo response;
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
    // Retained or not, QoS 1, with MQTT 5 response properties when given. Returns false when
    // not connected (nothing is queued). `messageId` gets the id publishRefused() names.
    bool publish(const QString& topic, const QByteArray& payload, bool retain = true,
                 const MqttResponseInfo& response = {}, int* messageId = nullptr);
    // An MQTT 5 reason code in words ("Not authorized").
    static QString reasonText(int reasonCode);
    // Subscribed (QoS 1) now and at every connection from now on; retained messages are
    // asked for only with `withRetained` (what a topic says now, such as an availability).
    void subscribe(const QString& filter, bool withRetained = false)
    {
        subscribe(filter, withRetained ? RetainedMessages::Taken : RetainedMessages::Skipped);
    }
    void subscribe(const QString& filter, RetainedMessages retained);
    // Payloads over this many bytes are refused as they arrive.
    void setMaxIncomingPayload(qsizetype bytes) { m_maxIncoming = bytes; }
    // MQTT 5 unless the broker refused it, then 3.1.1 (no response properties).
    bool speaksMqtt5() const { return m_mqtt5; }
    int retryDelay() const { return m_retryDelay; }
    // How long the broker may take to accept a connection before it counts as lost.
    void setAnswerTimeout(int milliseconds);

    static constexpr int FirstRetryDelay = 1000;
    static constexpr int LastRetryDelay = 60000;
    static constexpr int DefaultAnswerTimeout = 10000;
    // A longer message is not kept (MqttIncoming::oversize) unless another limit is set.
    static constexpr qsizetype MaxReceivedBytes = qsizetype(256) * 1024;

Q_SIGNALS:
    void connected();
    void disconnected();
    // The broker acknowledged the subscriptions asked for at connecting.
    void subscribed();
    void received(const MqttIncoming& message);
    // The broker acknowledged a publish with a failure (an MQTT 5 reason code of 128 or more,
    // such as 135, not authorized). A 3.1.1 broker drops such a message without a word.
    void publishRefused(int messageId, int reasonCode);
    // One line for the operator: an outage, or the broker reached again.
    void message(const QString& text);

private:
    void connectToBroker();
    void subscribeNow(const QString& filter);
    void watchSocket();
    void dropSocket();
    void afterLoop(int rc); // after a read or write step of libmosquitto
    void linkLost(const QString& reason);
    void updateWriteWatch();
    void onConnack(int rc);

    static void connectCallback(mosquitto* mosq, void* self, int rc);
    static void disconnectCallback(mosquitto* mosq, void* self, int rc);
    static void subscribeCallback(mosquitto* mosq, void* self, int mid, int count, const int* granted,
                                  const struct mqtt5__property* properties);
    static void messageCallback(mosquitto* mosq, void* self, const struct mosquitto_message* message,
                                const struct mqtt5__property* properties);
    static void publishCallback(mosquitto* mosq, void* self, int mid, int reasonCode,
                                const struct mqtt5__property* properties);

    mosquitto* m_mosq = nullptr;
    MqttEndpoint m_endpoint;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QTimer* m_miscTimer;
    QTimer* m_retryTimer;
    QTimer* m_answerTimer;
    QString m_creationError;
    QStringList m_subscriptions;
    QHash<QString, RetainedMessages> m_retained; // of each subscription
    int m_lastSubscription = -1; // the message id whose acknowledgement means all are in place
    qsizetype m_maxIncoming = MaxReceivedBytes;
    bool m_mqtt5 = true;
    int m_retryDelay = FirstRetryDelay;
    bool m_connected = false;
    bool m_stopping = false;
    bool m_lossReported = false;
};
