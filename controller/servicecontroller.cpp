/*
 * Runs each controller operation as one command of a service reached over MQTT, and turns the
 * RemoteCommand's signals into a single finished result. Sharing a client, it reads the service's
 * retained availability and refuses commands once the service says it is offline. Holding a
 * RemoteController, it owns the broker connection: connecting counts as done only once both the
 * client's subscription and the remote's online signal have come. Every command ends through
 * end(), which clears m_waiting but keeps m_ending set until a queued call emits finished.
 * Together with m_connecting, these flags decide whether a new start or connect is refused.
 */
#include "controller/servicecontroller.h"

#include "core/errors.h"
#include "core/printabletext.h"
#include "mqtt/mqttclient.h"
#include "remote/remotecommand.h"
#include "remote/remotecontroller.h"
#include "remote/remotemessages.h"
#include "settings/settingsimage.h"
#include "settings/settingsreport.h"

#include <QJsonObject>

ServiceController::ServiceController(MqttClient& client, const Topics& topics, QObject* parent)
    : ServiceController(client, topics, parent, Watching::Availability)
{
}

ServiceController::ServiceController(MqttClient& client, const Topics& topics, QObject* parent,
                                     Watching watching)
    : Controller(parent), m_client(client), m_topics(topics),
      m_command(new RemoteCommand(client, topics, this))
{
    // With what the topic holds now: a name no service ever announced has none. A connection
    // of its own watches the availability itself.
    if (watching == Watching::Availability)
        m_client.subscribe(m_topics.availability(), true);
    m_announceWait.setSingleShot(true);
    connect(&m_announceWait, &QTimer::timeout, this, [this] {
        // The timer may fire after a result or an availability message has already settled things;
        // only a command still waiting, with no announcement heard, ends here.
        if (m_waiting && m_announced == Announced::Unknown)
            end(resultFor(m_request, CommandStatus::Error,
                          QStringLiteral("no service announces the controller \"%1\" on this broker")
                              .arg(m_topics.name())));
    });
    connect(&m_client, &MqttClient::received, this, &ServiceController::take);
    connect(m_command, &RemoteCommand::progress, this, [this](int done, int total) {
        // Widened to qint64 so that done * 100 cannot overflow int; for example, done 3 of total 8
        // gives 37. A total of 0 is skipped so there is no division by zero.
        if (m_waiting && total > 0)
            Q_EMIT progress(int(qint64(done) * 100 / total));
    });
    connect(m_command, &RemoteCommand::finished, this, [this](const CommandResult& result) {
        if (!m_waiting)
            return;
        // After a successful send, the text that was sent is parsed again so that listeners of
        // uploaded get it as an image. A parse failure only drops that signal, and the command
        // still ends.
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
        if (!m_waiting)
            return;
        // With its own connection, a timeout also ends the link and marks the result noAnswer;
        // with a shared client, only the command ends.
        if (m_remote) {
            endUnanswered(tr("Usługa sterownika %1 nie odpowiedziała na polecenie w ciągu %2 s. "
                             "Połączenie zostało zakończone.")
                              .arg(printableText(m_topics.name()))
                              .arg(m_timeoutMs / 1000));
            return;
        }
        end(resultFor(m_request, CommandStatus::Error,
                      QStringLiteral("no result from the service \"%1\" within %2 s")
                          .arg(m_topics.name())
                          .arg(m_timeoutMs / 1000)));
    });
}

ServiceController::ServiceController(std::unique_ptr<RemoteController> remote, QObject* parent)
    : ServiceController(remote->client(), remote->topics(), parent, Watching::Nothing)
{
    // Set only after the delegated constructor has run. The shared-client constructor therefore
    // sees no remote, and take() later ignores every message because m_remote is set.
    m_remote = std::move(remote);
    // A read's result carries a whole settings file; a state is still judged by its own limit.
    m_client.setMaxIncomingPayload(RemoteCommand::MaxResultBytes);
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(DefaultConnectTimeout);
    // Called from both the subscribed and the online signal, so whichever comes last completes the
    // connect. The m_connecting check makes late signals after a connect has ended do nothing.
    const auto connectedOnce = [this] {
        // Online alone is not enough: a result could come before its subscription is in place.
        if (m_connecting && m_subscribed && m_remote->isOnline()) {
            m_linked = true;
            connectEnded({});
        }
    };
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        if (!m_connecting)
            return;
        // The link is stopped before failing, so a late online signal finds no connect to
        // complete.
        stopLink();
        connectEnded(tr("serwer MQTT ani usługa nie odpowiedziały w ciągu %1 s.")
                         .arg(m_connectTimer.interval() / 1000));
    });
    connect(&m_client, &MqttClient::subscribed, this, [this, connectedOnce] {
        m_subscribed = true;
        connectedOnce();
    });
    connect(m_remote.get(), &RemoteController::online, this, connectedOnce);
    connect(m_remote.get(), &RemoteController::lost, this,
            [this](const QString& reason, bool) { linkLost(reason); });
}

ServiceController::~ServiceController()
{
    // It talks to the client, which may be ours and go before our children do.
    delete m_command;
    m_command = nullptr;
}

bool ServiceController::isConnected() const
{
    // A shared client always counts as connected; an own connection counts only once the link is
    // made.
    return !m_remote || m_linked;
}

void ServiceController::connectController()
{
    // Already linked, or nothing of its own to connect: reports success without starting anything.
    if (!m_remote || m_linked) {
        connectFinishLater({});
        return;
    }
    if (isBusy()) {
        connectFinishLater(QStringLiteral("another command is waiting for its result"));
        return;
    }
    m_connecting = true;
    // Cleared so that a subscription from an earlier link does not count for this one.
    m_subscribed = false;
    m_connectTimer.start();
    m_remote->start();
}

void ServiceController::leaveController()
{
    if (isBusy()) {
        leftLater(QStringLiteral("another command is waiting for its result"));
        return;
    }
    // The service says its goodbye after each command: leaving takes nothing more.
    if (m_remote && (m_linked || m_connecting)) {
        // A connect still in progress is stopped too, and connectionEnded is emitted for it as
        // well.
        stopLink();
        Q_EMIT connectionEnded();
    }
    leftLater({});
}

void ServiceController::connectEnded(const QString& error)
{
    m_connecting = false;
    // An empty error means the connect succeeded.
    m_connectTimer.stop();
    connectFinishLater(error);
}

void ServiceController::stopLink()
{
    if (!m_remote)
        return;
    // The flags are cleared before the remote is stopped, so a lost signal arriving during the
    // stop finds neither a connect nor a link to end.
    m_linked = false;
    m_connecting = false;
    m_subscribed = false;
    m_connectTimer.stop();
    m_remote->stop();
}

void ServiceController::linkLost(const QString& reason)
{
    // A connect in progress fails with the reason, and a waiting command ends unanswered. An idle
    // link reports connectionEnded and lost; anything else is ignored.
    if (m_connecting) {
        stopLink();
        connectEnded(reason);
        return;
    }
    if (m_waiting) {
        endUnanswered(tr("Utracono połączenie ze sterownikiem %1 w trakcie polecenia: %2")
                          .arg(printableText(m_topics.name()), reason));
        return;
    }
    if (!m_linked)
        return;
    stopLink();
    Q_EMIT connectionEnded();
    Q_EMIT lost(reason);
}

// No result came: the connection ends, as it is no use any more.
void ServiceController::endUnanswered(const QString& reason)
{
    // Built from m_request before end() runs; end() replaces the id with the request's own.
    CommandResult result = resultFor(m_request, CommandStatus::Error, reason);
    result.noAnswer = true;
    m_command->abandon();
    stopLink();
    Q_EMIT connectionEnded();
    end(result);
}

QJsonObject ServiceController::argumentsOf(const CommandRequest& request)
{
    QJsonObject arguments;
    // Clock sends a six-character entry split in pairs, for example "143005" becomes "14:30:05",
    // and a date goes along only with a time. Send carries the settings as Latin-1 text, and Reset
    // adds confirm only when the request is confirmed.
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
    case ControllerCommand::Set:
        arguments.insert(QStringLiteral("changes"), request.changes);
        break;
    }
    return arguments;
}

void ServiceController::start(const CommandRequest& asked)
{
    // Refusals are checked in this order: busy, announced offline, not connected. Each of them
    // reports through finishLater.
    if (isBusy()) {
        finishLater(resultFor(asked, CommandStatus::Busy,
                              QStringLiteral("another command is waiting for its result")));
        return;
    }
    if (m_announced == Announced::Offline) {
        finishLater(resultFor(asked, CommandStatus::Error,
                              QStringLiteral("the service \"%1\" is offline").arg(m_topics.name())));
        return;
    }
    if (!isConnected()) {
        finishLater(resultFor(asked, CommandStatus::Error,
                              tr("Brak połączenia ze sterownikiem %1.").arg(printableText(m_topics.name()))));
        return;
    }
    CommandRequest request = asked;
    // The settings source is used only when the request itself carries no settings.
    if (request.command == ControllerCommand::Send && request.settings.isEmpty() && m_settingsSource)
        request.settings = m_settingsSource();
    if (!m_command->send(request.command, argumentsOf(request), m_timeoutMs)) {
        if (m_remote) {
            // The request and m_waiting are set first so that endUnanswered has a command to end
            // and its id to return.
            m_request = request;
            m_waiting = true;
            endUnanswered(tr("Utracono połączenie ze sterownikiem %1 w trakcie polecenia: %2")
                              .arg(printableText(m_topics.name()), tr("serwer MQTT nie przyjął polecenia.")));
            return;
        }
        finishLater(
            resultFor(request, CommandStatus::Error, QStringLiteral("the broker did not take the command")));
        return;
    }
    // Recorded only once the command has been taken, so a refusal above leaves the previous
    // request in place.
    m_request = request;
    m_waiting = true;
    // A connection of its own has heard the service announce the controller.
    if (m_announced == Announced::Unknown && !m_remote)
        m_announceWait.start(AnnounceTimeout);
}

void ServiceController::abort(const QString& why)
{
    // Nothing is waiting, so there is nothing to abort.
    if (!m_waiting)
        return;
    m_command->abandon();
    end(resultFor(m_request, CommandStatus::Error, why));
}

void ServiceController::take(const MqttIncoming& message)
{
    // A connection of its own says for itself when the service goes.
    if (m_remote || message.oversize || message.topic != m_topics.availability())
        return;
    const RemoteMessages::Availability availability = RemoteMessages::availability(message.payload);
    if (availability == RemoteMessages::Availability::Online)
        m_announced = Announced::Online;
    // A payload that is neither online nor offline leaves m_announced as it was.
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
    // Once m_waiting is false, later signals from the command are ignored by the handlers above.
    m_command->abandon();
    m_announceWait.stop();
    m_waiting = false;
    m_ending = true;
    CommandResult own = result;
    own.id = m_request.id;
    // As a local send's or reset's goodbye; one refused or busy never began.
    const bool reachedLine = result.status == CommandStatus::Ok || result.status == CommandStatus::Error;
    const bool endsLink = reachedLine && (m_request.command == ControllerCommand::Send ||
                                          m_request.command == ControllerCommand::Reset);
    // Busy until the result is out: a start from inside a progress handler is still refused.
    // Queued also because a result arrives inside the client's own callback, where the client
    // cannot be stopped.
    QMetaObject::invokeMethod(
        this,
        [this, own, endsLink] {
            // endUnanswered has already stopped the link, so m_linked is false there and
            // connectionEnded is not emitted twice.
            if (endsLink && m_linked) {
                stopLink();
                Q_EMIT connectionEnded();
            }
            m_ending = false;
            Q_EMIT finished(own);
        },
        Qt::QueuedConnection);
}
