#include "monitor/headless.h"

#include "link/serialport.h"
#include "monitor/mqttclient.h"
#include "monitor/mqttpublisher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct ValueOption
{
    const char* name;
    QString HeadlessOptions::*member;
    const char* help;
};

const ValueOption ValueOptions[] = {
    {"--port", &HeadlessOptions::port, "PATH   the controller's serial port, e.g. /dev/ttyUSB0"},
    {"--log-dir", &HeadlessOptions::logDirectory, "DIR  where the CSV logs go (default: the current folder)"},
    {"--name", &HeadlessOptions::name,
     "NAME    the controller's name in MQTT topics (default: the port's file name)"},
    {"--mqtt", &HeadlessOptions::mqttUrl, "URL     publish to mqtt://HOST[:PORT] or mqtts://HOST[:PORT]"},
    {"--mqtt-user", &HeadlessOptions::mqttUser, "NAME the broker's user name"},
    {"--mqtt-password-file", &HeadlessOptions::mqttPasswordFile,
     "FILE\n                the broker's password, first line of FILE (or the environment\n"
     "                variable KELVOR_MQTT_PASSWORD)"},
};

const char* const PasswordVariable = "KELVOR_MQTT_PASSWORD";

void writeLine(const QString& line)
{
    QTextStream err(stderr);
    err << "monitor: " << line << '\n';
    err.flush();
}

QByteArray readPassword(const HeadlessOptions& options, QString* error)
{
    if (!options.mqttPasswordFile.isEmpty()) {
        QFile file(options.mqttPasswordFile);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read the password file %1: %2")
                         .arg(options.mqttPasswordFile, file.errorString());
            return {};
        }
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return line;
    }
    return qgetenv(PasswordVariable);
}

} // namespace

bool HeadlessOptions::parse(const QStringList& arguments, HeadlessOptions* options, QString* error)
{
    *options = {};
    options->headless = arguments.contains(QStringLiteral("--headless"));
    if (!options->headless)
        return true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == u"--headless" || argument == u"--menu")
            continue;
        if (argument.startsWith(QStringLiteral("--mqtt-password")) && argument != u"--mqtt-password-file") {
            *error = QStringLiteral("the MQTT password is never taken from the command line; use "
                                    "--mqtt-password-file FILE or %1")
                         .arg(QLatin1String(PasswordVariable));
            return false;
        }
        const ValueOption* found = nullptr;
        for (const ValueOption& option : ValueOptions) {
            if (argument == QLatin1String(option.name))
                found = &option;
        }
        if (!found) {
            *error = QStringLiteral("unknown option %1 with --headless").arg(argument);
            return false;
        }
        if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
            *error = QStringLiteral("%1 needs a value").arg(argument);
            return false;
        }
        options->*(found->member) = arguments.at(++i);
    }
    if (options->port.isEmpty()) {
        *error = QStringLiteral("--headless needs --port PATH");
        return false;
    }
    if (options->name.isEmpty())
        options->name = QFileInfo(options->port).fileName();
    if (!MqttPublisher::isValidName(options->name)) {
        *error = QStringLiteral("the name \"%1\" may hold only letters, digits, \"_\" and \"-\" (use --name)")
                     .arg(options->name);
        return false;
    }
    if (options->mqttUrl.isEmpty() &&
        (!options->mqttUser.isEmpty() || !options->mqttPasswordFile.isEmpty())) {
        *error = QStringLiteral("--mqtt-user and --mqtt-password-file need --mqtt");
        return false;
    }
    MqttEndpoint endpoint;
    if (!options->mqttUrl.isEmpty() && !MqttEndpoint::fromUrl(options->mqttUrl, &endpoint, error))
        return false;
    if (options->logDirectory.isEmpty())
        options->logDirectory = QDir::currentPath();
    return true;
}

QString HeadlessOptions::helpText()
{
    QString text = QStringLiteral("\nWithout a window (a service):\n"
                                  "  --headless      log the controller on --port without a window\n");
    for (const ValueOption& option : ValueOptions)
        text += QStringLiteral("  %1 %2\n").arg(QLatin1String(option.name), QLatin1String(option.help));
    return text;
}

HeadlessMonitor::HeadlessMonitor(const HeadlessOptions& options, const Clock& clock, const QLocale& locale,
                                 QObject* parent)
    : QObject(parent), m_options(options), m_clock(clock), m_port(std::make_unique<SerialPort>()),
      m_retryTimer(new QTimer(this))
{
    m_session = std::make_unique<MonitorSession>(*m_port, options.logDirectory, clock, locale);
    connect(m_session.get(), &MonitorSession::connectedChanged, this, &HeadlessMonitor::portClosed);
    connect(m_session.get(), &MonitorSession::errorOccurred, this, &HeadlessMonitor::sessionError);
    connect(m_session.get(), &MonitorSession::loggingSwitchedOff, this,
            [this] { Q_EMIT message(QStringLiteral("CSV logging stopped until the port is opened again")); });
    m_retryTimer->setInterval(PortRetryInterval);
    connect(m_retryTimer, &QTimer::timeout, this, &HeadlessMonitor::openPort);
}

HeadlessMonitor::~HeadlessMonitor()
{
    stop();
}

bool HeadlessMonitor::start(QString* error)
{
    if (!QDir().mkpath(m_options.logDirectory)) {
        *error = QStringLiteral("cannot create the log folder %1").arg(m_options.logDirectory);
        return false;
    }
    if (!m_options.mqttUrl.isEmpty() && !startMqtt(error))
        return false;
    m_session->selectPort(m_options.port, 1);
    openPort();
    return true;
}

bool HeadlessMonitor::startMqtt(QString* error)
{
    MqttEndpoint endpoint;
    if (!MqttEndpoint::fromUrl(m_options.mqttUrl, &endpoint, error))
        return false;
    endpoint.user = m_options.mqttUser;
    error->clear();
    endpoint.password = readPassword(m_options, error);
    if (!error->isEmpty())
        return false;
    const QString clientId =
        QStringLiteral("kelvor-%1-%2").arg(m_options.name).arg(QCoreApplication::applicationPid());
    m_mqtt = std::make_unique<MqttClient>(clientId, endpoint);
    connect(m_mqtt.get(), &MqttClient::message, this, &HeadlessMonitor::message);
    m_publisher = std::make_unique<MqttPublisher>(*m_mqtt, *m_session, m_options.name, m_clock);
    m_mqtt->start();
    return true;
}

void HeadlessMonitor::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_retryTimer->stop();
    m_session->finish();
    if (m_mqtt)
        m_mqtt->stop(m_publisher->availabilityTopic(), MqttPublisher::Offline);
}

void HeadlessMonitor::openPort()
{
    if (m_stopped || m_session->isConnected())
        return;
    m_opening = true;
    const bool opened = m_session->connectPort();
    m_opening = false;
    if (opened) {
        m_retryTimer->stop();
        m_session->setLogging(true);
        Q_EMIT message(
            QStringLiteral("port %1 open, logging to %2").arg(m_options.port, m_options.logDirectory));
        m_portTroubleReported = false;
        return;
    }
    m_retryTimer->start();
}

// The port only closes on its own when the device went away.
void HeadlessMonitor::portClosed(bool connected)
{
    if (connected || m_stopped)
        return;
    Q_EMIT message(QStringLiteral("port %1 went away; trying to open it every %2 s")
                       .arg(m_options.port)
                       .arg(PortRetryInterval / 1000));
    m_portTroubleReported = true;
    m_retryTimer->start();
}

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
                           .arg(m_options.port, text)
                           .arg(PortRetryInterval / 1000));
        return;
    }
    Q_EMIT message(text);
}

namespace {

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int number)
{
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        while (::read(signalPipe[0], &byte, 1) == 1)
            Q_EMIT received(int(byte));
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    delete m_notifier;
    for (int& fd : signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

int runHeadless(int argc, char* argv[], const HeadlessOptions& options)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("monitor"));
    SystemClock clock;
    HeadlessMonitor monitor(options, clock);
    QObject::connect(&monitor, &HeadlessMonitor::message, &writeLine);
    TerminationSignals terminations;
    QObject::connect(&terminations, &TerminationSignals::received, &app, [&](int number) {
        writeLine(QStringLiteral("signal %1: finishing the log and stopping").arg(number));
        monitor.stop();
        app.quit();
    });
    QString error;
    if (!monitor.start(&error)) {
        writeLine(error);
        return 1;
    }
    return app.exec();
}
