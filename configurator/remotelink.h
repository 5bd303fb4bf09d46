#pragma once

#include "mqtt/commandprotocol.h"

#include <QJsonObject>
#include <QObject>
#include <functional>
#include <memory>

class QEventLoop;
class RemoteCommand;
class RemoteController;
struct BrokerSettings;

// The configurator's link to a controller that a service publishes: switching on checks
// that the broker answers and the service says the controller is online, and each operation
// is one command of the service. Both wait while the window repaints, as the local link's
// operations do; every wait has a time limit. Failures are thrown as KelvorError with a
// Polish text for the error box.
class RemoteLink : public QObject
{
    Q_OBJECT
public:
    explicit RemoteLink(QObject* parent = nullptr);
    ~RemoteLink() override;

    bool isConnected() const { return m_controller != nullptr; }
    // The controller's name as the service publishes it.
    QString controllerName() const { return m_name; }

    // Returns once the controller can take commands; nothing stays connected when it throws.
    void connectTo(const QString& port, const BrokerSettings& broker);
    // Leaves the broker; the service and the controller are not told.
    void leave();
    // Runs one command to its result, whatever the result says. `progress` gets percents from
    // the service's progress messages. Throws when no result came (the link lost, the time
    // limit passed); the link has then ended.
    CommandResult run(ControllerCommand command, const QJsonObject& arguments,
                      const std::function<void(int percent)>& progress = {});

    void setConnectTimeout(int milliseconds) { m_connectTimeout = milliseconds; }
    void setCommandTimeout(int milliseconds) { m_commandTimeout = milliseconds; }
    // The service gives a read 30 s for the dump; the longest schedule (a send) takes less.
    // Beside the broker's own delays, twice that is room enough.
    static constexpr int DefaultCommandTimeout = 75000;
    // The broker's answer (10 s) and the service's announcement (5 s) have limits of their own.
    static constexpr int DefaultConnectTimeout = 20000;

Q_SIGNALS:
    // The link was lost while no command ran; with why (Polish). It has ended.
    void lost(const QString& reason);

private:
    // Runs the event loop until `done` says so, the link is lost (its reason is returned) or
    // `timeoutMs` has passed (`timedOut` is set).
    QString waitUntil(const std::function<bool()>& done, int timeoutMs, bool* timedOut);
    void controllerLost(const QString& reason);

    std::unique_ptr<RemoteController> m_controller;
    RemoteCommand* m_command = nullptr; // owned by m_controller
    QString m_name;
    QEventLoop* m_loop = nullptr;
    QString m_failure;
    bool m_subscribed = false;
    int m_connectTimeout = DefaultConnectTimeout;
    int m_commandTimeout = DefaultCommandTimeout;
};
