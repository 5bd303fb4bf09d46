#pragma once

#include "status/historycommand.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class RemoteController;
struct MqttIncoming;

// Asks the service of a remote controller for the chart's history over the controller's own
// connection, and waits for the answer on a response topic of its own (on the result topic,
// matched by its id, where the broker speaks only MQTT 3.1.1).
class RemoteHistory : public QObject
{
    Q_OBJECT
public:
    explicit RemoteHistory(QObject* parent = nullptr);
    ~RemoteHistory() override;

    // One answered() or failed() follows, unless another ask() or cancel() comes first.
    void ask(RemoteController& controller, HistoryRequest request);
    void cancel();
    bool isWaiting() const { return m_waiting; }
    void setAnswerTimeout(int milliseconds) { m_timeout.setInterval(milliseconds); }
    // Beyond the service's own limit on reading its logs.
    static constexpr int DefaultAnswerTimeout = 30000;

Q_SIGNALS:
    void answered(const HistorySummary& summary);
    // Once, with why in Polish.
    void failed(const QString& reason);

private:
    void received(const MqttIncoming& message);
    void fail(const QString& reason);
    void forget();

    QPointer<RemoteController> m_controller;
    QList<QMetaObject::Connection> m_connections;
    QString m_answerTopic;
    QString m_id;
    QTimer m_timeout;
    bool m_waiting = false;
};
