#include "controller/servicecontroller.h"

#include "core/errors.h"
#include "mqtt/mqttclient.h"
#include "remote/remotecommand.h"
#include "remote/remotemessages.h"
#include "settings/settingsimage.h"
#include "settings/settingsreport.h"

#include <QJsonObject>

ServiceController::ServiceController(MqttClient& client, const Topics& topics, QObject* parent)
    : Controller(parent), m_client(client), m_topics(topics),
      m_command(new RemoteCommand(client, topics, this))
{
    // With what the topic holds now: a name no service ever announced has none.
    m_client.subscribe(m_topics.availability(), true);
    m_announceWait.setSingleShot(true);
    connect(&m_announceWait, &QTimer::timeout, this, [this] {
        if (m_waiting && m_announced == Announced::Unknown)
            end(resultFor(m_request, CommandStatus::Error,
                          QStringLiteral("no service announces the controller \"%1\" on this broker")
                              .arg(m_topics.name())));
    });
    connect(&m_client, &MqttClient::received, this, &ServiceController::take);
    connect(m_command, &RemoteCommand::progress, this, [this](int done, int total) {
        if (m_waiting && total > 0)
            Q_EMIT progress(int(qint64(done) * 100 / total));
    });
    connect(m_command, &RemoteCommand::finished, this, [this](const CommandResult& result) {
        if (!m_waiting)
            return;
        if (result.status == CommandStatus::Ok && m_request.command == ControllerCommand::Send) {
            SettingsImage sent;
            try {
                readWholeSettingsText(m_request.settings, sent);
                Q_EMIT uploaded(sent);
            } catch (const KelvorError&) {
                // The service took what it was sent; nothing to show of it here.
            }
        }
        end(result);
    });
    connect(m_command, &RemoteCommand::refused, this, [this](int reasonCode) {
        if (m_waiting)
            end(resultFor(m_request, CommandStatus::Refused,
                          QStringLiteral("the broker refused the command (reason %1: %2)")
                              .arg(reasonCode)
                              .arg(MqttClient::reasonText(reasonCode))));
    });
    connect(m_command, &RemoteCommand::timedOut, this, [this] {
        if (m_waiting)
            end(resultFor(m_request, CommandStatus::Error,
                          QStringLiteral("no result from the service \"%1\" within %2 s")
                              .arg(m_topics.name())
                              .arg(m_timeoutMs / 1000)));
    });
}

ServiceController::~ServiceController() = default;

QJsonObject ServiceController::argumentsOf(const CommandRequest& request)
{
    QJsonObject arguments;
    switch (request.command) {
    case ControllerCommand::Clock:
        if (!request.clockEntry.isEmpty()) {
            const QString& t = request.clockEntry;
            arguments.insert(QStringLiteral("time"),
                             QStringLiteral("%1:%2:%3").arg(t.left(2), t.mid(2, 2), t.mid(4, 2)));
            if (request.clockDate.isValid())
                arguments.insert(QStringLiteral("date"), request.clockDate.toString(Qt::ISODate));
        }
        break;
    case ControllerCommand::Read:
        break;
    case ControllerCommand::Send:
        arguments.insert(QStringLiteral("settings"), QString::fromLatin1(request.settings));
        break;
    case ControllerCommand::Reset:
        if (request.confirmed)
            arguments.insert(QStringLiteral("confirm"), QStringLiteral("default"));
        break;
    }
    return arguments;
}

void ServiceController::start(const CommandRequest& request)
{
    if (isBusy()) {
        finishLater(resultFor(request, CommandStatus::Busy,
                              QStringLiteral("another command is waiting for its result")));
        return;
    }
    if (m_announced == Announced::Offline) {
        finishLater(resultFor(request, CommandStatus::Error,
                              QStringLiteral("the service \"%1\" is offline").arg(m_topics.name())));
        return;
    }
    if (!m_command->send(request.command, argumentsOf(request), m_timeoutMs)) {
        finishLater(
            resultFor(request, CommandStatus::Error, QStringLiteral("the broker did not take the command")));
        return;
    }
    m_request = request;
    m_waiting = true;
    if (m_announced == Announced::Unknown)
        m_announceWait.start(AnnounceTimeout);
}

void ServiceController::abort(const QString& why)
{
    if (!m_waiting)
        return;
    m_command->abandon();
    end(resultFor(m_request, CommandStatus::Error, why));
}

void ServiceController::take(const MqttIncoming& message)
{
    if (message.oversize || message.topic != m_topics.availability())
        return;
    const RemoteMessages::Availability availability = RemoteMessages::availability(message.payload);
    if (availability == RemoteMessages::Availability::Online)
        m_announced = Announced::Online;
    if (availability != RemoteMessages::Availability::Offline)
        return;
    m_announced = Announced::Offline;
    if (!m_waiting)
        return;
    m_command->abandon();
    end(resultFor(m_request, CommandStatus::Error, QStringLiteral("the service went offline")));
}

// The caller's own id goes back with the result, as a local operation's would.
void ServiceController::end(const CommandResult& result)
{
    m_command->abandon();
    m_announceWait.stop();
    m_waiting = false;
    m_ending = true;
    CommandResult own = result;
    own.id = m_request.id;
    // Busy until the result is out: a start from inside a progress handler is still refused.
    QMetaObject::invokeMethod(
        this,
        [this, own] {
            m_ending = false;
            Q_EMIT finished(own);
        },
        Qt::QueuedConnection);
}
