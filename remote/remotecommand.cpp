/*
 * Sends one JSON command at a time over a shared MqttClient and matches its answer. The
 * constructor subscribes to a private response topic under the service's result branch and to the
 * shared result and progress topics. send publishes with a fresh random id and starts a
 * single-shot timer. take accepts a result only if it carries that id and command; a timeout or a
 * broker refusal ends the wait instead. m_waiting guards every ending, so at most one of finished,
 * timedOut or refused follows each send.
 */
#include "remote/remotecommand.h"

#include "mqtt/mqttclient.h"

#include <QJsonDocument>
#include <QRandomGenerator>

namespace {

QString randomToken()
{
    // 64 random bits in hex, at most 16 digits. Both the response topic and each command id come
    // from this, so a late answer to an earlier command never matches.
    return QString::number(QRandomGenerator::system()->generate64(), 16);
}

} // namespace

RemoteCommand::RemoteCommand(MqttClient& client, const Topics& topics, QObject* parent)
    : QObject(parent), m_client(client), m_topics(topics),
      // Under the service's result topic: the only place other than its own it answers to.
      m_responseTopic(topics.resultBranch(randomToken()))
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        // The guard keeps timedOut from following a wait that was already abandoned or finished.
        if (!m_waiting)
            return;
        m_waiting = false;
        Q_EMIT timedOut();
    });
    m_client.subscribe(m_responseTopic);
    m_client.subscribe(resultTopic());
    m_client.subscribe(progressTopic());
    connect(&m_client, &MqttClient::received, this, &RemoteCommand::take);
    connect(&m_client, &MqttClient::publishRefused, this, [this](int messageId, int reasonCode) {
        // Other publishes on the shared client can be refused too; only the refusal of this
        // command's message id ends the wait.
        if (!m_waiting || messageId != m_messageId)
            return;
        abandon();
        Q_EMIT refused(reasonCode);
    });
}

bool RemoteCommand::send(ControllerCommand command, const QJsonObject& arguments, int timeoutMs)
{
    // Stopping the previous wait first keeps its timer from firing into the new command.
    abandon();
    m_id = randomToken();
    m_command = command;
    QJsonObject request = arguments;
    // The id goes into a copy of the arguments and replaces any "id" the caller put there.
    request.insert(QStringLiteral("id"), m_id);
    const QByteArray payload = QJsonDocument(request).toJson(QJsonDocument::Compact);
    if (!m_client.publish(m_topics.command(command), payload, false,
                          MqttResponseInfo{m_responseTopic, m_id.toLatin1()}, &m_messageId))
        return false;
    // Waiting starts only once the publish has succeeded, so a failed send leaves nothing that
    // could later time out.
    m_waiting = true;
    m_timeout.start(timeoutMs);
    return true;
}

void RemoteCommand::abandon()
{
    m_waiting = false;
    m_timeout.stop();
}

void RemoteCommand::take(const MqttIncoming& message)
{
    // A retained message is an old answer, and an oversized one was not taken whole; both are
    // ignored.
    if (!m_waiting || message.oversize || message.retained)
        return;
    const QJsonValue id(m_id);
    // Progress must match the id and the command. It neither ends the wait nor restarts the timer.
    if (message.topic == progressTopic()) {
        CommandProgress progress;
        if (CommandProgress::fromJson(message.payload, &progress) && progress.id == id &&
            progress.command == m_command)
            Q_EMIT this->progress(progress.done, progress.total);
        return;
    }
    // The first matching result on either topic ends the wait; a second copy is then dropped
    // because m_waiting is false.
    if (message.topic != m_responseTopic && message.topic != resultTopic())
        return;
    CommandResult result;
    if (!CommandResult::fromJson(message.payload, &result) || result.id != id || result.command != m_command)
        return;
    abandon();
    Q_EMIT finished(result);
}
