#pragma once

#include "controller/controller.h"
#include "mqtt/topics.h"

#include <QTimer>
#include <memory>

class MqttClient;
class RemoteCommand;
class RemoteController;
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
    // Holds the broker's connection of `remote` itself, as a window does: connecting starts it
    // and waits for the service to say the controller is online, leaving stops it. Its
    // failures are said in Polish, for the window. A send or a reset that reached the line
    // ends the connection, as its goodbye ends a local one; so does a command that got no
    // result (the link lost, the time limit passed), whose result then has `noAnswer` set.
    explicit ServiceController(std::unique_ptr<RemoteController> remote, QObject* parent = nullptr);
    ~ServiceController() override;

    void start(const CommandRequest& request) override;
    bool isBusy() const override { return m_waiting || m_ending || m_connecting; }
    // Stops waiting: a result that comes later is ignored.
    void abort(const QString& why) override;
    void connectController() override;
    void leaveController() override;
    void leaveAtExit() override { stopLink(); }
    bool isConnected() const override;

    // How long connecting waits for the broker and the service's announcement (each has a
    // limit of its own besides).
    void setConnectTimeout(int milliseconds) { m_connectTimer.setInterval(milliseconds); }
    static constexpr int DefaultConnectTimeout = 20000;
    // A send's settings when the request carries no file: a window's, as it sends them.
    void setSettingsSource(std::function<QByteArray()> source) { m_settingsSource = std::move(source); }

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
    enum class Watching
    {
        Availability,
        Nothing,
    };
    ServiceController(MqttClient& client, const Topics& topics, QObject* parent, Watching watching);

    void take(const MqttIncoming& message);
    void end(const CommandResult& result);
    void endUnanswered(const QString& reason);
    void connectEnded(const QString& error);
    void linkLost(const QString& reason);
    // Stops the broker's connection; its own signal may be running.
    void stopLink();

    // Before the client it holds.
    std::unique_ptr<RemoteController> m_remote;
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
    std::function<QByteArray()> m_settingsSource;
    QTimer m_connectTimer;
    bool m_connecting = false;
    bool m_linked = false;
    bool m_subscribed = false;
};
