#pragma once

#include "controller/controller.h"
#include "mqtt/topics.h"

#include <QTimer>

class MqttClient;
class RemoteCommand;
struct MqttIncoming;

// The controller that a service publishes, reached over MQTT on `client`: each operation is
// one command of the service, and its result is the service's. The client must be subscribed
// (MqttClient::subscribed) before the first start. While a command waits, the service saying
// it is offline ends it, and so does its time limit; the broker lost meanwhile does not, as
// the result may still come once the broker is back. A command the broker refuses, or one for
// a name no service announces (no retained availability within AnnounceTimeout), ends at once.
class ServiceController : public Controller
{
    Q_OBJECT
public:
    ServiceController(MqttClient& client, const Topics& topics, QObject* parent = nullptr);
    ~ServiceController() override;

    void start(const CommandRequest& request) override;
    bool isBusy() const override { return m_waiting || m_ending; }
    // Stops waiting: a result that comes later is ignored.
    void abort(const QString& why) override;

    // How long a command waits for its result.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int timeout() const { return m_timeoutMs; }
    // The service gives a read 30 s for the dump; the longest schedule (a send) takes less.
    // Beside the broker's own delays, twice that is room enough.
    static constexpr int DefaultTimeout = 75000;
    // A service's availability is retained, so it comes right after subscribing.
    static constexpr int AnnounceTimeout = 3000;

    // The request's arguments as a command's payload carries them.
    static QJsonObject argumentsOf(const CommandRequest& request);

private:
    void take(const MqttIncoming& message);
    void end(const CommandResult& result);

    MqttClient& m_client;
    Topics m_topics;
    RemoteCommand* m_command;
    enum class Announced
    {
        Unknown,
        Online,
        Offline
    };
    Announced m_announced = Announced::Unknown;
    QTimer m_announceWait;
    CommandRequest m_request;
    int m_timeoutMs = DefaultTimeout;
    bool m_waiting = false;
    bool m_ending = false; // the result is decided and on its way
};
