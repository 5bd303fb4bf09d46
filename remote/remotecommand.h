#pragma once

#include "mqtt/commandprotocol.h"
#include "mqtt/topics.h"

#include <QJsonObject>
#include <QObject>
#include <QTimer>

class MqttClient;
struct MqttIncoming;

// One command at a time sent to the service that publishes controller `name`, and its
// result awaited: the request carries an id and an MQTT 5 response topic with that id as
// correlation data; the result is taken from the response topic or the service's result
// topic (a broker of MQTT 3.1.1 carries no response topic), the progress from the service's
// progress topic. Whatever else arrives, or carries another id, is ignored.
class RemoteCommand : public QObject
{
    Q_OBJECT
public:
    // Subscribes `client` to the result and progress topics; they are in place once the
    // client says subscribed().
    RemoteCommand(MqttClient& client, const Topics& topics, QObject* parent = nullptr);

    bool isWaiting() const { return m_waiting; }
    // Publishes `command` with `arguments` and an id of its own; finished() or timedOut()
    // follows, or refused() when the broker will not take it, unless abandon() comes first. False, and
    // nothing waits, when the client could not publish (not connected).
    bool send(ControllerCommand command, const QJsonObject& arguments, int timeoutMs);
    // Stops waiting: a result that comes later is ignored.
    void abandon();

    QString resultTopic() const { return m_topics.result(); }
    QString progressTopic() const { return m_topics.progress(); }
    QString responseTopic() const { return m_responseTopic; }
    // The largest message the client must take: a read's result with a whole settings file.
    static constexpr qsizetype MaxResultBytes = MaxCommandPayload;

Q_SIGNALS:
    void progress(int done, int total);
    void finished(const CommandResult& result);
    void timedOut();
    // The broker acknowledged the command with an MQTT 5 failure code: it reached no service.
    void refused(int reasonCode);

private:
    void take(const MqttIncoming& message);

    MqttClient& m_client;
    Topics m_topics;
    QString m_responseTopic;
    QString m_id;
    int m_messageId = -1;
    ControllerCommand m_command = ControllerCommand::Clock;
    QTimer m_timeout;
    bool m_waiting = false;
};
