/*
 * Sends a history request to a remote controller's service over that controller's MQTT client,
 * then waits for a reply, a refusal, a lost link or a timeout, and reports at most one answered()
 * or failed(). ask() drops any pending question, picks the answer topic, tags the request with a
 * fresh id, connects to the client's messages and to the controller's loss and destruction, then
 * publishes and starts the timer. received() filters replies by topic and id. A success and fail()
 * both pass through forget(), which clears m_waiting, stops the timer and drops the connections,
 * so a later message or tick does nothing.
 */
#include "status/remotehistory.h"

#include "core/printabletext.h"
#include "mqtt/mqttclient.h"
#include "remote/remotecontroller.h"

RemoteHistory::RemoteHistory(QObject* parent) : QObject(parent)
{
    // The timer is single-shot, so it fires once per ask(); the message gives whole seconds, so
    // 30000 ms reads as 30.
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(DefaultAnswerTimeout);
    connect(&m_timeout, &QTimer::timeout, this,
            [this] { fail(tr("usługa nie odpowiedziała w ciągu %1 s.").arg(m_timeout.interval() / 1000)); });
}

RemoteHistory::~RemoteHistory()
{
    // Stops the timer and drops the connections, so nothing from the client or controller reaches
    // fail() while this object is destroyed.
    forget();
}

void RemoteHistory::ask(RemoteController& controller, HistoryRequest request)
{
    // A new question replaces a pending one, which then gets neither answered() nor failed().
    cancel();
    MqttClient& client = controller.client();
    // A topic of this object's per connection: the client keeps every subscription it made.
    if (m_controller != &controller) {
        m_controller = &controller;
        const Topics& topics = controller.topics();
        m_answerTopic = client.speaksMqtt5() ? topics.resultBranch(uniqueClientId(QStringLiteral("chart")))
                                             : topics.result();
    }
    // A fresh id for each question, so a late reply to a cancelled one fails the id check in
    // received().
    m_id = uniqueClientId(QStringLiteral("history"));
    request.id = m_id;
    m_waiting = true;
    // These connections are kept so that forget() undoes exactly them. A loss or destruction of
    // the controller becomes failed().
    m_connections << connect(&client, &MqttClient::received, this, &RemoteHistory::received)
                  << connect(&controller, &RemoteController::lost, this,
                             [this](const QString& reason) { fail(reason); })
                  << connect(&controller, &QObject::destroyed, this,
                             [this] { fail(tr("połączenie ze sterownikiem zostało zakończone.")); });
    if (!client.isConnected()) {
        // Said once the caller has returned, as any other answer is.
        QMetaObject::invokeMethod(
            this, [this] { fail(tr("brak połączenia z serwerem MQTT.")); }, Qt::QueuedConnection);
        return;
    }
    client.subscribe(m_answerTopic);
    const QString commandTopic = controller.topics().command(QLatin1String(HistoryCommandName));
    // With MQTT 5 the request carries the answer topic and the id as correlation data. For 3.1.1
    // the response info stays empty.
    const MqttResponseInfo response =
        client.speaksMqtt5() ? MqttResponseInfo{m_answerTopic, m_id.toUtf8()} : MqttResponseInfo{};
    // A refused publish fails the same deferred way as a missing connection, after ask() has
    // returned.
    if (!client.publish(commandTopic, request.toJson(), false, response)) {
        QMetaObject::invokeMethod(
            this, [this] { fail(tr("brak połączenia z serwerem MQTT.")); }, Qt::QueuedConnection);
        return;
    }
    // The timeout starts only once the request is out; an early failure leaves it stopped.
    m_timeout.start();
}

void RemoteHistory::cancel()
{
    forget();
}

void RemoteHistory::forget()
{
    m_waiting = false;
    m_timeout.stop();
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

void RemoteHistory::received(const MqttIncoming& message)
{
    // Ignores everything after an answer or failure, and anything on another topic.
    if (!m_waiting || message.topic != m_answerTopic)
        return;
    if (message.oversize)
        return fail(tr("odpowiedź usługi jest dłuższa niż %1 KiB.").arg(MaxHistoryResultBytes / 1024));
    HistoryResult result;
    if (!HistoryResult::fromJson(message.payload, &result)) {
        // The result topic carries every command's results; ours names its history.
        if (message.payload.contains(m_id.toUtf8()))
            fail(tr("usługa przysłała historię, której nie można odczytać."));
        return;
    }
    // A readable result of another question carries another id; it is ignored and the wait goes
    // on.
    if (result.id != QJsonValue(m_id))
        return;
    // A refusal ends the wait. Its reason is cut to 200 characters and passed through
    // printableText().
    if (result.status != CommandStatus::Ok)
        return fail(tr("usługa odmówiła (%1).").arg(printableText(result.reason.left(200))));
    // forget() runs before the emit, so a slot that calls ask() again starts from a clean state.
    forget();
    Q_EMIT answered(result.summary);
}

void RemoteHistory::fail(const QString& reason)
{
    // Only the first of several failures (timeout, loss, publish error) is reported; the later
    // ones find m_waiting false.
    if (!m_waiting)
        return;
    forget();
    Q_EMIT failed(reason);
}
