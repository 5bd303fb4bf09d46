/*
 * Turns an asynchronous MQTT remote controller into blocking calls. connectTo and run each start
 * the work, then spin a local event loop in waitUntil until a condition holds, a loss is reported
 * or a timer fires. Three members tie the handlers to the wait: m_loop points at the running loop
 * so handlers can quit it, m_failure carries a loss reason into the wait, and m_subscribed records
 * the client's subscription. A loss outside any wait tears the link down and emits lost. run needs
 * a successful connectTo first.
 */
#include "configurator/remotelink.h"

#include "core/errors.h"
#include "core/printabletext.h"
#include "mqtt/mqttclient.h"
#include "remote/brokersettings.h"
#include "remote/remotecommand.h"
#include "remote/remotecontroller.h"

#include <QEventLoop>
#include <QTimer>
#include <optional>

RemoteLink::RemoteLink(QObject* parent) : QObject(parent) {}

RemoteLink::~RemoteLink()
{
    leave();
}

void RemoteLink::connectTo(const QString& port, const BrokerSettings& broker)
{
    // Any earlier controller is dropped first, so connecting twice never leaves two controllers
    // running.
    leave();
    const std::optional<MqttAddress> address = MqttAddress::parse(port);
    if (!address)
        throw KelvorError(tr("Adres sterownika zdalnego ma postać mqtt://HOST[:PORT]/NAZWA albo "
                             "mqtts://HOST[:PORT]/NAZWA."));
    MqttEndpoint endpoint;
    QString error;
    if (!broker.endpointFor(*address, &endpoint, &error))
        throw KelvorError(error);
    m_name = address->name;
    // The flag is reset because the new client must report its own subscription.
    m_subscribed = false;
    m_controller = std::make_unique<RemoteController>(*address, endpoint, broker.roots);
    // A read's result carries a whole settings file; a state is still judged by its own limit.
    m_controller->client().setMaxIncomingPayload(RemoteCommand::MaxResultBytes);
    // The controller owns the command, so it goes when the controller is deleted.
    m_command = new RemoteCommand(m_controller->client(), m_controller->topics(), m_controller.get());
    connect(&m_controller->client(), &MqttClient::subscribed, this, [this] {
        m_subscribed = true;
        if (m_loop)
            m_loop->quit();
    });
    connect(m_controller.get(), &RemoteController::online, this, [this] {
        if (m_loop)
            m_loop->quit();
    });
    connect(m_controller.get(), &RemoteController::lost, this,
            [this](const QString& reason, bool) { controllerLost(reason); });
    m_controller->start();
    bool timedOut = false;
    // Online alone is not enough: a result could come before its subscription is in place.
    const QString failure =
        waitUntil([this] { return m_controller->isOnline() && m_subscribed; }, m_connectTimeout, &timedOut);
    // Any reported failure or a timeout means the connection failed.
    if (failure.isEmpty() && !timedOut)
        return;
    // The half-built link is torn down before the error is thrown, so a failed attempt leaves
    // nothing running.
    leave();
    throw KelvorError(tr("Brak połączenia ze sterownikiem %1 przez usługę: %2")
                          .arg(printableText(address->name),
                               timedOut ? tr("serwer MQTT ani usługa nie odpowiedziały w ciągu %1 s.")
                                              .arg(m_connectTimeout / 1000)
                                        : failure));
}

// Its own signal may be running: the controller goes once that has returned.
void RemoteLink::leave()
{
    if (!m_controller)
        return;
    // Disconnecting from both objects stops late signals from reaching this link while the
    // controller waits for deletion.
    m_controller->stop();
    QObject::disconnect(&m_controller->client(), nullptr, this, nullptr);
    QObject::disconnect(m_controller.get(), nullptr, this, nullptr);
    m_command = nullptr;
    RemoteController* leaving = m_controller.release();
    // Reparenting means the controller is still deleted with the link, even if no event loop runs
    // later to process deleteLater.
    leaving->setParent(this);
    leaving->deleteLater();
}

CommandResult RemoteLink::run(ControllerCommand command, const QJsonObject& arguments,
                              const std::function<void(int percent)>& progress)
{
    if (!m_controller)
        throw KelvorError(tr("Brak połączenia ze sterownikiem %1.").arg(printableText(m_name)));
    std::optional<CommandResult> result;
    const QMetaObject::Connection finished =
        connect(m_command, &RemoteCommand::finished, this, [this, &result](const CommandResult& r) {
            result = r;
            if (m_loop)
                m_loop->quit();
        });
    const QMetaObject::Connection progressed =
        connect(m_command, &RemoteCommand::progress, this, [&progress](int done, int total) {
            if (progress)
                progress(int(qint64(done) * 100 / total));
        });
    bool timedOut = false;
    QString failure;
    // When the client refuses the command, there is nothing to wait for, and the failure is set at
    // once.
    if (m_command->send(command, arguments, m_commandTimeout))
        failure = waitUntil([&result] { return result.has_value(); }, m_commandTimeout, &timedOut);
    else
        failure = tr("serwer MQTT nie przyjął polecenia.");
    // The controller may be gone with them already.
    QObject::disconnect(finished);
    QObject::disconnect(progressed);
    // A result can arrive in the same wait as a loss. The result is returned, and the queued lost
    // signal reaches listeners only after the caller has handled it.
    if (result) {
        // Lost right after its result: the window hears of it once the result is dealt with.
        if (!failure.isEmpty()) {
            leave();
            QMetaObject::invokeMethod(
                this, [this, failure] { Q_EMIT lost(failure); }, Qt::QueuedConnection);
        }
        return *result;
    }
    // Every path without a result ends the link and throws.
    leave();
    if (timedOut)
        throw KelvorError(tr("Usługa sterownika %1 nie odpowiedziała na polecenie w ciągu %2 s. "
                             "Połączenie zostało zakończone.")
                              .arg(printableText(m_name))
                              .arg(m_commandTimeout / 1000));
    throw KelvorError(tr("Utracono połączenie ze sterownikiem %1 w trakcie polecenia: %2")
                          .arg(printableText(m_name), failure));
}

QString RemoteLink::waitUntil(const std::function<bool()>& done, int timeoutMs, bool* timedOut)
{
    // A reason left over from an earlier wait is cleared so it cannot end this one.
    m_failure.clear();
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, [&loop, timedOut] {
        *timedOut = true;
        loop.quit();
    });
    limit.start(timeoutMs);
    m_loop = &loop;
    // The loop is re-entered because handlers quit it on partial progress too, such as online
    // before subscribed. Only the condition, a failure or the timer ends the wait.
    while (!done() && m_failure.isEmpty() && !*timedOut)
        loop.exec();
    m_loop = nullptr;
    // The reason is returned and cleared together, so the next wait starts clean.
    return std::exchange(m_failure, {});
}

void RemoteLink::controllerLost(const QString& reason)
{
    // During a wait, the loss becomes that wait's failure, and the waiting caller decides how to
    // tear down and report it.
    if (m_loop) {
        m_failure = reason;
        m_loop->quit();
        return;
    }
    leave();
    Q_EMIT lost(reason);
}
