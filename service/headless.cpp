/*
 * Runs the monitor as a service without a window. HeadlessOptions reads and checks the command
 * line. HeadlessMonitor owns the serial port, the MonitorSession that logs frames, a CommandRunner
 * for controller commands, and, when configured, an MQTT client with its publisher and a web
 * server. Requests from MQTT or takeRequest() pass through dispatch() to a handler in m_dispatch,
 * which refuses them or queues them with startCommand(); results go to the result topic, to any
 * allowed response topic and to a reply callback. Termination signals reach the event loop through
 * a pipe and call stop(), which waits for a running command's goodbye before stopNow() ends the
 * session and the loop quits.
 */
#include "service/headless.h"

#include "core/commandline.h"
#include "core/printabletext.h"
#include "link/serialport.h"
#include "mqtt/mqttaddress.h"
#include "mqtt/mqttclient.h"
#include "mqtt/mqttoptions.h"
#include "mqtt/mqttpassword.h"
#include "service/commandrunner.h"
#include "service/monitorprogram.h"
#include "service/mqttpublisher.h"
#include "service/serviceweb.h"
#include "status/historycommand.h"
#include "web/webserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An error of the session (Polish, for the window's box) may run over several lines; the
// service says it on one.
QString oneLine(const QString& text)
{
    // Empty pieces are dropped, so "a\n\nb\n" becomes "a b" with no doubled or trailing space.
    return text.split(u'\n', Qt::SkipEmptyParts).join(u' ');
}

// The MQTT name a port gives when none is named: its file name with every character a
// name may not hold made "_", its last 64 characters where it is longer. A udev name under
// /dev/serial/by-id ("usb-1a86_USB2.0-Serial-if00-port0") often holds dots, and its serial
// number is near its end.
QString nameFromPort(const QString& port)
{
    // The folders are dropped before the cut, so "/dev/ttyUSB0" gives "ttyUSB0". The length is
    // counted in UTF-16 units, so a character outside the BMP becomes two "_".
    QString name = QFileInfo(port).fileName().right(64);
    for (QChar& c : name) {
        // The same set that isValidControllerName must accept; "USB2.0" becomes "USB2_0".
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                             (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
        if (!allowed)
            c = u'_';
    }
    return name;
}

} // namespace

// Maps the clock-sync value to seconds: "off" gives 0, "auto" the default, "auto=90" gives 90.
// "auto=0", "auto=x", a value above MaxClockSyncThreshold and any other word give -1. The
// constructor starts automatic sync only for a value above 0.
int clockSyncThreshold(const QString& value)
{
    if (value == u"off")
        return 0;
    if (value == u"auto")
        return AutomaticClockSync::DefaultThreshold;
    if (!value.startsWith(QLatin1String("auto=")))
        return -1;
    bool ok = false;
    const int seconds = value.mid(5).toInt(&ok);
    return ok && seconds >= 1 && seconds <= MaxClockSyncThreshold ? seconds : -1;
}

// Words the generic parser rejects (unknown option, missing value) keep its own error. Only a
// parse that succeeded goes on to the service's checks.
bool HeadlessOptions::parse(const QStringList& arguments, HeadlessOptions* options, QString* error)
{
    CommandLine commandLine(headlessCommandLine());
    if (!commandLine.parse(arguments)) {
        *error = commandLine.error();
        return false;
    }
    return fromCommandLine(commandLine, options, error);
}

// Checks run in order and the first failure sets the error and returns false. Later fields may
// then stay at their defaults.
bool HeadlessOptions::fromCommandLine(const CommandLine& commandLine, HeadlessOptions* options,
                                      QString* error)
{
    *options = {};
    options->headless = commandLine.isSet(ServiceOption::Headless);
    options->port = commandLine.value(QStringLiteral("port"));
    options->logDirectory = commandLine.value(ServiceOption::LogDir);
    options->name = commandLine.value(ServiceOption::Name);
    options->mqttUrl = commandLine.value(ServiceOption::Mqtt);
    options->mqttUser = commandLine.value(MqttOption::User);
    options->mqttPasswordFile = commandLine.value(MqttOption::PasswordFile);
    options->roots = MqttOption::roots(commandLine);
    // A missing or unknown language code falls back to Polish.
    options->language =
        languageFromCode(commandLine.value(QStringLiteral("language"))).value_or(Language::Polish);
    if (options->port.isEmpty()) {
        *error = QStringLiteral("a run without a window needs --port PATH");
        return false;
    }
    // The service is what publishes a remote controller: on one it would command itself.
    if (MqttAddress::looksRemote(options->port)) {
        *error = QStringLiteral("--port must be the controller's serial port; %1 is a controller that a "
                                "service publishes")
                     .arg(printableText(options->port));
        return false;
    }
    // A name is derived only when none was given. A given name is checked as typed, with nothing
    // replaced.
    if (options->name.isEmpty())
        options->name = nameFromPort(options->port);
    if (!isValidControllerName(options->name)) {
        *error = QStringLiteral("the name \"%1\" may hold only letters, digits, \"_\" and \"-\" (use %2)")
                     .arg(printableText(options->name), MqttOption::dashed(ServiceOption::Name));
        return false;
    }
    // Parsed here only to report a bad URL at start-up; the endpoint is thrown away and
    // startMqtt() parses the URL again.
    MqttEndpoint endpoint;
    if (!options->mqttUrl.isEmpty() && !MqttEndpoint::fromUrl(options->mqttUrl, &endpoint, error))
        return false;
    if (commandLine.isSet(ServiceOption::Commands) &&
        !AllowedCommands::parse(commandLine.value(ServiceOption::Commands), &options->allowedCommands, error))
        return false;
    if (commandLine.isSet(ServiceOption::ClockSync))
        options->clockSyncSeconds = clockSyncThreshold(commandLine.value(ServiceOption::ClockSync));
    // Taken at parse time, so a later change of working directory does not move the logs.
    if (options->logDirectory.isEmpty())
        options->logDirectory = QDir::currentPath();
    // Web options are checked last, after every MQTT and service option has passed.
    return webFromCommandLine(commandLine, options, error);
}

// The password file, certificate and key are copied even without --web. The rules between them are
// checked only when --web is given.
bool HeadlessOptions::webFromCommandLine(const CommandLine& commandLine, HeadlessOptions* options,
                                         QString* error)
{
    options->webPasswordFile = commandLine.value(ServiceOption::WebPasswordFile);
    options->webCertificate = commandLine.value(ServiceOption::WebCertificate);
    options->webKey = commandLine.value(ServiceOption::WebKey);
    if (!commandLine.isSet(ServiceOption::Web))
        return true;
    QHostAddress address;
    if (!parseListenAddress(commandLine.value(ServiceOption::Web), &address, &options->webPort)) {
        *error = QStringLiteral("--web takes ADDRESS:PORT, e.g. 127.0.0.1:8080 or [::]:8080");
        return false;
    }
    options->webAddress = address.toString();
    if (options->webPasswordFile.isEmpty() && !address.isLoopback()) {
        *error = QStringLiteral("--web %1 serves other hosts: give --web-password-file FILE, or serve on "
                                "127.0.0.1 only")
                     .arg(printableText(commandLine.value(ServiceOption::Web)));
        return false;
    }
    // Either both are given or neither; one alone is refused.
    if (options->webCertificate.isEmpty() != options->webKey.isEmpty()) {
        *error = QStringLiteral("--web-certificate and --web-key go together");
        return false;
    }
    return true;
}

// Without a password file the password comes from the environment and the call succeeds. With one,
// the file's password is stored even on failure, and the error is set only on failure.
bool HeadlessOptions::readPassword(QByteArray* password, QString* error) const
{
    if (mqttPasswordFile.isEmpty()) {
        *password = passwordFromEnvironment();
        return true;
    }
    const PasswordFile file = readPasswordFile(mqttPasswordFile);
    *password = file.password;
    if (!file.ok())
        *error = file.describe(mqttPasswordFile);
    return file.ok();
}

HeadlessMonitor::HeadlessMonitor(const HeadlessOptions& options, const Clock& clock, const QLocale& locale,
                                 QObject* parent)
    : QObject(parent), m_options(options), m_topics(options.topics()), m_clock(clock),
      m_port(std::make_unique<SerialPort>()), m_retryTimer(new QTimer(this))
{
    // The session keeps a reference to the port made just above, so m_port must be built first and
    // outlive the session.
    m_session = std::make_unique<MonitorSession>(*m_port, options.logDirectory, clock, locale);
    // Nobody is there to check the box again: a failed write only pauses the log.
    m_session->setLogRetry(true);
    m_session->setDailyLogs(true);
    // connectedChanged also fires on a successful open; portClosed() acts only when it reports
    // false.
    connect(m_session.get(), &MonitorSession::connectedChanged, this, &HeadlessMonitor::portClosed);
    connect(m_session.get(), &MonitorSession::errorOccurred, this, &HeadlessMonitor::sessionError);
    connect(m_session.get(), &MonitorSession::logWriteFailed, this, [this](const QString& text) {
        Q_EMIT message(
            QStringLiteral("CSV log: %1; logging stopped, trying again at the next row").arg(oneLine(text)));
    });
    connect(m_session.get(), &MonitorSession::logWriteResumed, this, [this](const QString& logName) {
        Q_EMIT message(QStringLiteral("CSV logging resumed in %1").arg(logName));
    });
    connect(m_session.get(), &MonitorSession::frameSilenceChanged, this,
            &HeadlessMonitor::frameSilenceChanged);
    if (options.clockSyncSeconds > 0) {
        // Every decoded frame is then passed to judgeClock(), which decides when a sync is due.
        m_clockSync = std::make_unique<AutomaticClockSync>(options.clockSyncSeconds);
        connect(m_session.get(), &MonitorSession::frameDecoded, this, &HeadlessMonitor::judgeClock);
    }
    m_retryTimer->setInterval(PortRetryInterval);
    // Each timeout makes one attempt to open the port. openPort() stops the timer once the port is
    // open.
    connect(m_retryTimer, &QTimer::timeout, this, &HeadlessMonitor::openPort);
    // The rows are read back as they were written: by the same locale's names.
    m_history = std::make_unique<HistoryService>(options.logDirectory, locale);
    connect(m_history.get(), &HistoryService::answered, this, &HeadlessMonitor::historyDone);
    // Each controller command's published name maps to a handler that carries that command's
    // value.
    for (const CommandName& entry : CommandNames) {
        m_dispatch.insert(
            QLatin1String(entry.name),
            [this, command = entry.command](const MqttIncoming& incoming, const ResultReply& reply) {
                controllerCommandAsked(command, incoming, reply);
            });
    }
    // Not a command of the controller: read from the log folder beside whatever holds the line.
    m_dispatch.insert(
        QLatin1String(HistoryCommandName),
        [this](const MqttIncoming& incoming, const ResultReply& reply) { historyAsked(incoming, reply); });
}

HeadlessMonitor::~HeadlessMonitor()
{
    // Does nothing when stop() or stopNow() already ran, because of the m_stopped guard.
    stopNow();
}

// The order matters: the log folder must exist, then the runner, then MQTT and the web, so their
// settings connections find a runner to listen to, and the port opens last. A failure returns
// false with the earlier parts left built.
bool HeadlessMonitor::start(QString* error)
{
    if (!QDir().mkpath(m_options.logDirectory)) {
        *error = QStringLiteral("cannot create the log folder %1").arg(m_options.logDirectory);
        return false;
    }
    // Writes go through m_commandLine when one is set, otherwise straight to the port.
    m_runner = std::make_unique<CommandRunner>(*m_port, m_commandLine ? *m_commandLine : *m_port, *m_session,
                                               m_clock, historyFolder());
    connect(m_runner.get(), &CommandRunner::message, this, &HeadlessMonitor::message);
    connect(m_runner.get(), &CommandRunner::progress, this, &HeadlessMonitor::publishProgress);
    connect(m_runner.get(), &CommandRunner::finished, this, [this](const CommandResult& result) {
        // A clock set on request counts as a sync as much as one of our own.
        if (m_clockSync && result.command == ControllerCommand::Clock && result.status == CommandStatus::Ok)
            m_clockSync->synced(m_clock.now());
        Q_EMIT message(result.describe());
        // std::exchange clears the stored response and reply, so the next command does not answer
        // to this one's topic or caller.
        publishResult(result, std::exchange(m_runningResponse, {}));
        if (const ResultReply reply = std::exchange(m_runningReply, {}))
            reply(result.toJson());
        Q_EMIT commandFinished(result);
        // Completes a stop() that had to wait for this command's goodbye.
        if (m_stopWhenIdle)
            stopNow();
    });
    if (!m_options.mqttUrl.isEmpty() && !startMqtt(error))
        return false;
    if (m_publisher)
        connect(m_runner.get(), &CommandRunner::settingsKnown, m_publisher.get(),
                &MqttPublisher::publishSettings);
    if (!m_options.webAddress.isEmpty() && !startWeb(error))
        return false;
    if (m_web)
        connect(m_runner.get(), &CommandRunner::settingsKnown, m_web.get(), &ServiceWeb::settingsKnown);
    m_session->selectPort(m_options.port, 1);
    // One attempt now; a failure starts the retry timer.
    openPort();
    return true;
}

bool HeadlessMonitor::startWeb(QString* error)
{
    m_web = std::make_unique<ServiceWeb>(*this, m_options, m_clock);
    connect(m_web.get(), &ServiceWeb::message, this, &HeadlessMonitor::message);
    return m_web->start(error);
}

bool HeadlessMonitor::startMqtt(QString* error)
{
    MqttEndpoint endpoint;
    if (!MqttEndpoint::fromUrl(m_options.mqttUrl, &endpoint, error))
        return false;
    endpoint.user = m_options.mqttUser;
    if (!m_options.readPassword(&endpoint.password, error))
        return false;
    // The process id keeps two processes with the same name from sharing a client id at the
    // broker.
    const QString clientId =
        QStringLiteral("kelvor-%1-%2").arg(m_options.name).arg(QCoreApplication::applicationPid());
    auto client = std::make_unique<MqttClient>(clientId, endpoint);
    // A client that could not be made is not kept; m_mqtt stays null and no publisher is made.
    if (!client->isValid()) {
        *error = QStringLiteral("cannot create the MQTT client: %1").arg(client->creationError());
        return false;
    }
    m_mqtt = std::move(client);
    connect(m_mqtt.get(), &MqttClient::message, this, &HeadlessMonitor::message);
    // Subscribed whatever is allowed, so that a command not allowed gets a result saying so.
    m_mqtt->subscribe(m_topics.commandFilter(), RetainedMessages::Flagged);
    // Larger payloads arrive flagged oversize instead of with their bytes, so the handler can
    // still answer with a refusal.
    m_mqtt->setMaxIncomingPayload(MaxCommandPayload);
    connect(m_mqtt.get(), &MqttClient::received, this, &HeadlessMonitor::commandArrived);
    // On each connection, results kept while the broker was away are sent.
    connect(m_mqtt.get(), &MqttClient::connected, this, &HeadlessMonitor::publishWaitingResults);
    connect(m_mqtt.get(), &MqttClient::subscribed, this, [this] { m_listening = true; });
    connect(m_mqtt.get(), &MqttClient::disconnected, this, [this] { m_listening = false; });
    // Made right after m_mqtt, so whenever m_mqtt is set a publisher exists too, as stopNow()
    // relies on.
    m_publisher = std::make_unique<MqttPublisher>(
        *m_mqtt, *m_session,
        PublisherOptions{m_options.name, m_options.allowedCommands, m_options.language, m_options.roots},
        m_clock);
    m_mqtt->start();
    return true;
}

// Safe to call more than once. The abort asks a running command to give up, and a command still
// busy defers stopNow() to the runner's finished handler.
void HeadlessMonitor::stop()
{
    if (m_stopped)
        return;
    if (m_runner) {
        m_runner->abort(QStringLiteral("the service is stopping"));
        // The line's thread is in the middle of a schedule: the port stays until its goodbye.
        if (m_runner->isBusy()) {
            m_stopWhenIdle = true;
            return;
        }
    }
    stopNow();
}

// The timer is stopped first so no port opens during shutdown. The session then finishes its log,
// and MQTT leaves with the offline availability before stopped() asks the loop to quit.
void HeadlessMonitor::stopNow()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_retryTimer->stop();
    m_session->finish();
    if (m_mqtt)
        m_mqtt->stop(m_publisher->availabilityTopic(), MqttPublisher::Offline);
    Q_EMIT stopped();
}

void HeadlessMonitor::openPort()
{
    if (m_stopped || m_session->isConnected())
        return;
    // Marks the attempt so sessionError() can tell a failure to open from an error said later.
    m_opening = true;
    const bool opened = m_session->connectPort();
    m_opening = false;
    if (opened) {
        m_retryTimer->stop();
        m_session->setLogging(true);
        Q_EMIT message(
            QStringLiteral("port %1 open, logging to %2").arg(m_options.port, m_options.logDirectory));
        // Reset so the next outage is reported once again.
        m_portTroubleReported = false;
        return;
    }
    m_retryTimer->start();
}

// The port only closes on its own when the device went away.
void HeadlessMonitor::portClosed(bool connected)
{
    // An open (true) or a close during shutdown needs no message. Only a loss while running
    // restarts the retries.
    if (connected || m_stopped)
        return;
    Q_EMIT message(QStringLiteral("port %1 went away; trying to open it every %2 s")
                       .arg(m_options.port)
                       .arg(PortRetryInterval / 1000));
    m_portTroubleReported = true;
    m_retryTimer->start();
}

// Errors said while a port opens are folded into one message per outage. Errors said at other
// times are passed on as one line.
void HeadlessMonitor::sessionError(const QString& text)
{
    if (text == MonitorSession::deviceLostMessage())
        return; // said in English by portClosed()
    // The session says why the port would not open while it is being opened; anything said
    // later, such as a log that could not be finished when the port went away, is its own.
    if (m_opening && m_portTroubleReported)
        return; // one line per outage, not one per attempt
    if (m_opening) {
        m_portTroubleReported = true;
        Q_EMIT message(QStringLiteral("port %1: %2; trying again every %3 s")
                           .arg(m_options.port, oneLine(text))
                           .arg(PortRetryInterval / 1000));
        return;
    }
    Q_EMIT message(oneLine(text));
}

// A port that stays open while the controller says nothing (switched off, a cable half out).
void HeadlessMonitor::frameSilenceChanged(bool silent)
{
    // (timeout + 999) / 1000 rounds up to whole seconds: 2500 ms gives 3 s, 3000 ms gives 3 s.
    if (m_stopped || !m_session->isConnected())
        return; // a closed port is said by portClosed()
    if (silent) {
        Q_EMIT message(QStringLiteral("no valid frame from the controller on %1 for %2 s; %3")
                           .arg(m_options.port)
                           .arg((m_session->frameTimeout() + 999) / 1000)
                           .arg(m_mqtt ? QStringLiteral("availability offline until frames return")
                                       : QStringLiteral("waiting for frames")));
    } else {
        Q_EMIT message(QStringLiteral("frames from the controller on %1 again").arg(m_options.port));
    }
}

// A command taken but not yet started counts as running, so a second request arriving before the
// zero-delay timer fires is answered busy.
bool HeadlessMonitor::isCommandRunning() const
{
    return m_commandQueued || (m_runner && m_runner->isBusy());
}

QString HeadlessMonitor::historyFolder() const
{
    return QDir(m_options.logDirectory).filePath(QStringLiteral("history"));
}

void HeadlessMonitor::commandArrived(const MqttIncoming& incoming)
{
    // Requests from the broker carry no reply callback; their result goes only to topics.
    dispatch(incoming, {});
}

// Wraps a request that did not come from the broker as one on the command's topic, so it takes the
// same checks and dispatch. An oversize payload is dropped but flagged, and reply gets the answer.
void HeadlessMonitor::takeRequest(const QString& name, const QByteArray& payload, const ResultReply& reply)
{
    MqttIncoming incoming;
    incoming.topic = m_topics.command(name);
    incoming.oversize = payload.size() > MaxCommandPayload;
    if (!incoming.oversize)
        incoming.payload = payload;
    dispatch(incoming, reply);
}

// Checks run in order: a topic that is not a command is dropped silently, then empty payloads,
// unknown names and retained messages. A retained message with an unknown name is therefore
// reported as unknown, not as retained.
void HeadlessMonitor::dispatch(const MqttIncoming& incoming, const ResultReply& reply)
{
    const std::optional<QString> name = m_topics.commandOf(incoming.topic);
    if (!name)
        return;
    // What removes a retained message asks for nothing, and has no id a result could echo.
    if (incoming.payload.isEmpty() && !incoming.oversize) {
        Q_EMIT message(
            QStringLiteral("MQTT: empty message on %1 ignored").arg(printableText(incoming.topic)));
        if (reply)
            reply({});
        return;
    }
    const auto handler = m_dispatch.constFind(*name);
    if (handler == m_dispatch.cend()) {
        if (reply)
            reply({});
        else
            Q_EMIT message(
                QStringLiteral("MQTT: no command \"%1\"; ignored").arg(printableText(name->left(64))));
        return;
    }
    // A retained command would run again at every connection.
    if (incoming.retained) {
        Q_EMIT message(QStringLiteral("MQTT: retained message on %1 ignored; commands must not be retained")
                           .arg(incoming.topic));
        return;
    }
    (*handler)(incoming, reply);
}

// The refusal reason follows a fixed priority: a command not allowed wins over a bad payload,
// which wins over busy or stopping. A disallowed command with a broken payload is therefore
// reported only as not allowed.
void HeadlessMonitor::controllerCommandAsked(ControllerCommand command, const MqttIncoming& incoming,
                                             const ResultReply& reply)
{
    CommandRequest request;
    QString reason;
    const bool parsed =
        !incoming.oversize && parseCommandRequest(command, incoming.payload, &request, &reason);
    // Oversize replaces any reason, since no parse was attempted.
    if (incoming.oversize)
        reason = QStringLiteral("the payload is larger than %1 bytes").arg(MaxCommandPayload);
    CommandResult refusal;
    refusal.command = command;
    refusal.id = request.id;
    refusal.status = CommandStatus::Refused;
    if (!m_options.allowedCommands.allows(command)) {
        refusal.reason = QStringLiteral("the service does not carry out %1 (allow it with %2)")
                             .arg(commandName(command), MqttOption::dashed(ServiceOption::Commands));
        refusal.notAllowed = true;
    } else if (!parsed) {
        refusal.reason = reason;
    } else if (isCommandRunning() || m_stopped) {
        refusal.status = CommandStatus::Busy;
        refusal.reason = m_stopped ? QStringLiteral("the service is stopping")
                                   : QStringLiteral("another command holds the line");
    } else {
        startCommand(request, incoming.response, {}, reply);
        return;
    }
    // A refusal goes everywhere a result would: the log line, the result and response topics, the
    // reply and commandFinished.
    refusal.time = m_clock.now();
    Q_EMIT message(refusal.describe());
    publishResult(refusal, incoming.response);
    if (reply)
        reply(refusal.toJson());
    Q_EMIT commandFinished(refusal);
}

// Taken at once, so that what comes meanwhile is busy, and started once the handler that
// took it has returned: libmosquitto's read or the frame parser is still on the stack.
void HeadlessMonitor::startCommand(const CommandRequest& request, const MqttResponseInfo& response,
                                   const QString& trigger, const ResultReply& reply)
{
    // Set before the timer fires, so isCommandRunning() is already true for anything that arrives
    // meanwhile.
    m_commandQueued = true;
    QTimer::singleShot(0, this, [this, request, response, trigger, reply] {
        m_commandQueued = false;
        // A stop that came in between drops the command, and no result is sent for it.
        if (m_stopped)
            return;
        m_runningResponse = response;
        m_runningReply = reply;
        m_runner->run(request, trigger);
    });
}

// Only where a result may go: a topic without wildcards, not the service's own state,
// availability or commands, not Home Assistant's.
bool HeadlessMonitor::isResponseTopicAllowed(const QString& topic) const
{
    // A response topic is refused when it is empty, over 512 characters, holds a wildcard or NUL,
    // starts with "$" (broker topics such as "$SYS/..."), is a discovery topic, or lies in the
    // service's own tree outside its result branch.
    return !topic.isEmpty() && topic.size() <= 512 && !topic.contains(u'+') && !topic.contains(u'#') &&
           !topic.contains(QChar(0)) && !topic.startsWith(u'$') && !m_topics.isDiscovery(topic) &&
           (!m_topics.isOwn(topic) || m_topics.isResultBranch(topic));
}

void HeadlessMonitor::publishResult(const CommandResult& result, const MqttResponseInfo& response)
{
    // Command results are kept while the broker is away.
    publishPayload(result.toJson(), response, true);
}

// Each payload goes to the result topic and, when allowed, to the caller's response topic with its
// correlation data. A copy that cannot be sent is kept only when keepWhileAway is set; when the
// list is full the oldest kept result is dropped.
void HeadlessMonitor::publishPayload(const QByteArray& json, const MqttResponseInfo& response,
                                     bool keepWhileAway)
{
    if (!m_mqtt)
        return;
    QList<WaitingResult> results{{resultTopic(), json, {}}};
    if (!response.responseTopic.isEmpty()) {
        if (isResponseTopicAllowed(response.responseTopic))
            results.append({response.responseTopic, json, response.correlationData});
        else
            Q_EMIT message(
                QStringLiteral("MQTT: no result to the response topic %1, which is not one for results")
                    .arg(response.responseTopic.left(128)));
    }
    for (const WaitingResult& r : results) {
        if (m_mqtt->isConnected() && m_mqtt->publish(r.topic, r.payload, false, {{}, r.correlationData}))
            continue;
        if (!keepWhileAway)
            continue;
        // The broker is away: the result goes when it is back (it was said on standard error).
        if (m_waitingResults.size() >= MaxWaitingResults)
            m_waitingResults.removeFirst();
        m_waitingResults.append(r);
    }
}

void HeadlessMonitor::historyAsked(const MqttIncoming& incoming, const ResultReply& reply)
{
    // Requests from the broker keep their own response topic and correlation data.
    MqttResponseInfo response = incoming.response;
    // The page's answer is found again by a correlation no MQTT client can guess.
    if (reply) {
        if (m_replyNonce.isEmpty())
            m_replyNonce = QUuid::createUuid().toRfc4122();
        // The correlation is a random 16-byte UUID followed by a counter ("…1", "…2"), with an
        // empty response topic. historyDone() uses that empty topic to answer through the reply
        // instead of MQTT.
        response = {{}, m_replyNonce + QByteArray::number(++m_replyCount)};
        m_historyReplies.insert(response.correlationData, reply);
    }
    HistoryRequest request;
    HistoryResult refusal;
    refusal.status = CommandStatus::Refused;
    if (incoming.oversize) {
        refusal.reason = QStringLiteral("the payload is larger than %1 bytes").arg(MaxHistoryRequestBytes);
    } else if (!parseHistoryRequest(incoming.payload, &request, &refusal.reason)) {
    } else if (m_stopped) {
        refusal.status = CommandStatus::Busy;
        refusal.reason = QStringLiteral("the service is stopping");
    } else if (!m_history->ask(request, response, m_clock.now())) {
        refusal.status = CommandStatus::Busy;
        refusal.reason = QStringLiteral("%1 history requests wait already").arg(HistoryService::MaxWaiting);
    } else {
        return;
    }
    refusal.id = request.id;
    historyDone(refusal, response);
}

void HeadlessMonitor::historyDone(HistoryResult result, const MqttResponseInfo& response)
{
    result.time = m_clock.now();
    Q_EMIT message(result.describe());
    // An answer that waited for the broker would come to a window that stopped waiting.
    const QByteArray json = result.toJson();
    // take() removes the callback, so each reply is called at most once. An answer with no stored
    // reply, or one that has a response topic, is published instead.
    if (const ResultReply reply = m_historyReplies.take(response.correlationData);
        reply && response.responseTopic.isEmpty())
        reply(json);
    else
        publishPayload(json, response, false);
    Q_EMIT historyAnswered(result);
}

// Not kept for a broker that is away: a later one says more.
void HeadlessMonitor::publishProgress(const CommandProgress& progress)
{
    // The last step is sent whenever the broker is connected. Earlier steps go at most once per
    // MinProgressInterval, and the first goes at once because the timer starts invalid.
    if (!m_mqtt || !m_mqtt->isConnected())
        return;
    const bool last = progress.done == progress.total;
    if (!last && m_progressPace.isValid() && !m_progressPace.hasExpired(MinProgressInterval))
        return;
    m_progressPace.start();
    m_mqtt->publish(m_topics.progress(), progress.toJson(), false);
}

void HeadlessMonitor::publishWaitingResults()
{
    // The list is emptied before sending, and each kept result is published once in the order it
    // was kept.
    const QList<WaitingResult> waiting = std::exchange(m_waitingResults, {});
    for (const WaitingResult& r : waiting)
        m_mqtt->publish(r.topic, r.payload, false, {{}, r.correlationData});
}

void HeadlessMonitor::judgeClock(const FrameDisplay& display)
{
    const QDateTime now = m_clock.now();
    // due() gets the drift between the frame's controller clock and now, and whether a command
    // could not start now. A non-empty reason means a sync should start.
    const QString reason = m_clockSync->due(now, clockDrift(display.controllerClock, now),
                                            isCommandRunning() || m_stopped || !m_runner);
    if (reason.isEmpty())
        return;
    // Marked as synced before the command runs, so the frames decoded meanwhile do not start
    // another sync.
    m_clockSync->synced(now);
    Q_EMIT message(QStringLiteral("automatic clock sync: %1").arg(reason));
    CommandRequest request;
    request.command = ControllerCommand::Clock;
    startCommand(request, {}, QStringLiteral("auto"));
}

void writeServiceLine(const QString& line)
{
    // Every service message is one stderr line prefixed with the program name. printableText()
    // makes control characters harmless.
    QTextStream err(stderr);
    err << HeadlessProgramName << ": " << printableText(line) << '\n';
    err.flush();
}

namespace {

// A self-pipe: the handler writes to [1] and the event loop reads [0]. Both stay -1 when pipe2()
// failed.
int signalPipe[2] = {-1, -1};
// Set while a TerminationSignals object lets the event loop finish the log.
std::atomic<bool> loopTakesSignals{false};
constexpr int TerminationSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP};

// The line a signal before the event loop leaves, made whole at compile time: the handler
// only puts in the signal's number.
struct EarlySignalLine
{
    // "00" marks where the signal number goes; Digits is the index of its first "0" in the
    // finished line.
    static constexpr std::string_view Tail = ": signal 00 before the service ran: stopping\n";
    // The array's size minus its terminating NUL.
    static constexpr size_t NameLength = sizeof HeadlessProgramName - 1;
    static constexpr size_t Digits = NameLength + Tail.find('0');
    // Holds no NUL; the handler writes exactly sizeof text bytes.
    char text[NameLength + Tail.size()];
};

constexpr EarlySignalLine earlySignalLine()
{
    EarlySignalLine line{};
    std::copy_n(HeadlessProgramName, EarlySignalLine::NameLength, line.text);
    std::copy(EarlySignalLine::Tail.begin(), EarlySignalLine::Tail.end(),
              line.text + EarlySignalLine::NameLength);
    return line;
}

// Only async-signal-safe calls: write() and _exit().
void onTerminationSignal(int number)
{
    // The pipe is non-blocking, so when it is full the byte is lost instead of blocking the
    // handler.
    if (loopTakesSignals.load()) {
        const char byte = char(number);
        [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
        return;
    }
    // No event loop is taking signals, so the line is written and the process exits with status 0
    // at once.
    EarlySignalLine line = earlySignalLine();
    // Two digits always: SIGTERM (15) gives "15", SIGINT (2) gives "02".
    line.text[EarlySignalLine::Digits] = char('0' + number / 10 % 10);
    line.text[EarlySignalLine::Digits + 1] = char('0' + number % 10);
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.text, sizeof line.text);
    ::_exit(0);
}

} // namespace

// Runs once per process. If pipe2() fails no notifier is ever made, loopTakesSignals stays false,
// and every signal ends the process directly.
void TerminationSignals::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        signalPipe[0] = signalPipe[1] = -1;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by a handled signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int number : TerminationSignalNumbers) {
        sigaction(number, &action, nullptr);
        sigaddset(&blocked, number);
    }
    // Writing past a file size limit or to a closed pipe or socket then returns an error to the
    // writer instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    // A parent may have started us with these blocked; they would then never arrive.
    sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
}

// Without a pipe the object stays inert, and signals keep exiting the process directly.
TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    install();
    if (signalPipe[0] < 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        // The non-blocking read drains every byte waiting, so several signals become one
        // received() each.
        while (::read(signalPipe[0], &byte, 1) == 1)
            Q_EMIT received(int(byte));
    });
    // Set only after the notifier is connected, so no byte is written before something reads the
    // pipe.
    loopTakesSignals.store(true);
}

// The log is finished by now: a signal from here on ends the process at once.
TerminationSignals::~TerminationSignals()
{
    loopTakesSignals.store(false);
    delete m_notifier;
}

// The handlers are installed before QCoreApplication, so a signal during start-up already leaves
// its line and exits.
int runHeadless(int argc, char* argv[], const HeadlessOptions& options)
{
    TerminationSignals::install();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("monitor"));
    SystemClock clock;
    HeadlessMonitor monitor(options, clock);
    QObject::connect(&monitor, &HeadlessMonitor::message, &writeServiceLine);
    QString error;
    // A failed start returns 1 before any signal goes to the loop.
    if (!monitor.start(&error)) {
        writeServiceLine(error);
        return 1;
    }
    // Queued, so quit() runs from the event loop after stopNow() has returned.
    QObject::connect(&monitor, &HeadlessMonitor::stopped, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // Declared after the monitor, so it is destroyed first when runHeadless returns; from then on
    // a signal ends the process at once.
    TerminationSignals terminations;
    QObject::connect(&terminations, &TerminationSignals::received, &app, [&](int number) {
        writeServiceLine(QStringLiteral("signal %1: finishing the log and stopping").arg(number));
        // stop() may wait for a running command's goodbye before stopped() quits the loop.
        monitor.stop();
    });
    return app.exec();
}
