/*
 * Runs the monitor as a service without a window. HeadlessOptions turns the command line into a
 * port, a log folder, a name and optional MQTT settings, and reads the broker password from a file
 * or the environment. HeadlessMonitor owns the serial port, the MonitorSession and, when MQTT is
 * asked for, the client and publisher; it retries the port on a timer and turns the session's
 * events into one-line English messages. At first a termination signal ends the process at once.
 * Once the monitor has started, TerminationSignals passes such a signal through a pipe to the
 * event loop, which stops the monitor before quitting.
 */
#include "monitor/headless.h"

#include "core/commandline.h"
#include "core/printabletext.h"
#include "link/serialport.h"
#include "monitor/monitorprogram.h"
#include "monitor/mqttclient.h"
#include "monitor/mqttpublisher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns an errno value into the C library's text, decoded from the local 8-bit encoding.
QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// An error of the session (Polish, for the window's box) may run over several lines; the
// service says it on one.
QString oneLine(const QString& text)
{
    // For example "a\n\nb" becomes "a b": empty lines vanish instead of leaving double spaces.
    return text.split(u'\n', Qt::SkipEmptyParts).join(u' ');
}

} // namespace

bool HeadlessOptions::parse(const QStringList& arguments, HeadlessOptions* options, QString* error)
{
    CommandLine commandLine(headlessCommandLine());
    if (!commandLine.parse(arguments)) {
        *error = commandLine.error();
        return false;
    }
    return fromCommandLine(commandLine, options, error);
}

bool HeadlessOptions::fromCommandLine(const CommandLine& commandLine, HeadlessOptions* options,
                                      QString* error)
{
    *options = {};
    options->headless = commandLine.isSet(QStringLiteral("headless"));
    options->port = commandLine.value(QStringLiteral("port"));
    options->logDirectory = commandLine.value(QStringLiteral("log-dir"));
    options->name = commandLine.value(QStringLiteral("name"));
    options->mqttUrl = commandLine.value(QStringLiteral("mqtt"));
    options->mqttUser = commandLine.value(QStringLiteral("mqtt-user"));
    options->mqttPasswordFile = commandLine.value(QStringLiteral("mqtt-password-file"));
    // The port is the only value that must be given; the others get defaults below.
    if (options->port.isEmpty()) {
        *error = QStringLiteral("a run without a window needs --port PATH");
        return false;
    }
    // For example "--port /dev/ttyUSB0" without --name gives the name "ttyUSB0". The name goes
    // into the MQTT client id, so it is checked even without --mqtt.
    if (options->name.isEmpty())
        options->name = QFileInfo(options->port).fileName();
    if (!MqttPublisher::isValidName(options->name)) {
        *error = QStringLiteral("the name \"%1\" may hold only letters, digits, \"_\" and \"-\" (use --name)")
                     .arg(printableText(options->name));
        return false;
    }
    MqttEndpoint endpoint;
    // The endpoint is built here only to check the URL early; startMqtt parses it again and adds
    // the user and password.
    if (!options->mqttUrl.isEmpty() && !MqttEndpoint::fromUrl(options->mqttUrl, &endpoint, error))
        return false;
    if (options->logDirectory.isEmpty())
        options->logDirectory = QDir::currentPath();
    return true;
}

bool HeadlessOptions::readPassword(QByteArray* password, QString* error) const
{
    // A password file takes precedence. Without one the environment variable is used, and a
    // variable that is not set gives an empty password without an error.
    if (!mqttPasswordFile.isEmpty())
        return readPasswordFile(mqttPasswordFile, password, error);
    *password = qgetenv(MqttPasswordVariable);
    return true;
}

// Opened without blocking and looked at before a byte is read: a FIFO would wait for a
// writer, a device or a link to one would never end.
bool HeadlessOptions::readPasswordFile(const QString& path, QByteArray* password, QString* error)
{
    password->clear();
    const QString shown = printableText(path);
    // O_NOCTTY keeps a terminal given as the path from becoming the controlling terminal, and
    // O_CLOEXEC keeps the descriptor out of any child process.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("cannot read the password file %1: %2").arg(shown, systemError(errno));
        return false;
    }
    struct stat st
    {
    };
    // fstat looks at the descriptor already opened, so the check and the read concern the same
    // file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("the password file %1 is not a regular file").arg(shown);
        return false;
    }
    // One byte beyond the limit tells a line that is too long from one that just fits.
    QByteArray head(MaxPasswordBytes + 2, Qt::Uninitialized);
    qsizetype filled = 0;
    // Reading stops at the first newline, at a full buffer or at end of file. MaxPasswordBytes
    // bytes plus "\r\n" fill the buffer exactly with the line and its ending. One byte more fills
    // it without a newline, so the line comes out longer than the limit and is refused.
    while (filled < head.size() && !QByteArrayView(head).first(filled).contains('\n')) {
        const ssize_t n = ::read(fd, head.data() + filled, size_t(head.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            *error = QStringLiteral("cannot read the password file %1: %2").arg(shown, systemError(code));
            return false;
        }
        if (n == 0)
            break;
        filled += n;
    }
    ::close(fd);
    // Only the bytes actually read are kept. A file without a newline is taken whole as its line,
    // and one trailing "\r" from a CRLF file is dropped.
    head.truncate(filled);
    const qsizetype lineEnd = head.indexOf('\n');
    QByteArray line = lineEnd < 0 ? head : head.left(lineEnd);
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() > MaxPasswordBytes) {
        *error = QStringLiteral("the first line of the password file %1 is longer than %2 bytes")
                     .arg(shown)
                     .arg(MaxPasswordBytes);
        return false;
    }
    if (line.contains('\0')) {
        *error = QStringLiteral("the password file %1 holds a NUL character").arg(shown);
        return false;
    }
    if (line.isEmpty()) {
        *error = QStringLiteral("the first line of the password file %1 is empty").arg(shown);
        return false;
    }
    *password = line;
    return true;
}

// The port is built before the body creates m_session on it. Members are destroyed in reverse
// order, so the session goes before the port.
HeadlessMonitor::HeadlessMonitor(const HeadlessOptions& options, const Clock& clock, const QLocale& locale,
                                 QObject* parent)
    : QObject(parent), m_options(options), m_clock(clock), m_port(std::make_unique<SerialPort>()),
      m_retryTimer(new QTimer(this))
{
    m_session = std::make_unique<MonitorSession>(*m_port, options.logDirectory, clock, locale);
    // Nobody is there to check the box again: a failed write only pauses the log.
    m_session->setLogRetry(true);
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
    // The timer repeats, so once started it calls openPort every 3 s until a successful open stops
    // it.
    m_retryTimer->setInterval(PortRetryInterval);
    connect(m_retryTimer, &QTimer::timeout, this, &HeadlessMonitor::openPort);
}

HeadlessMonitor::~HeadlessMonitor()
{
    stop();
}

// The log folder, MQTT and the port are handled in that order. Only the first two can make start
// fail: a port that will not open is left to the retry timer.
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
    if (!m_options.readPassword(&endpoint.password, error))
        return false;
    // For example the name "ttyUSB0" and process id 4242 give the client id "kelvor-ttyUSB0-4242".
    const QString clientId =
        QStringLiteral("kelvor-%1-%2").arg(m_options.name).arg(QCoreApplication::applicationPid());
    auto client = std::make_unique<MqttClient>(clientId, endpoint);
    if (!client->isValid()) {
        *error = QStringLiteral("cannot create the MQTT client: %1").arg(client->creationError());
        return false;
    }
    // The client is kept only once it is valid, and the publisher is created right after it, so
    // m_publisher is set whenever m_mqtt is; stop() relies on that.
    m_mqtt = std::move(client);
    connect(m_mqtt.get(), &MqttClient::message, this, &HeadlessMonitor::message);
    m_publisher = std::make_unique<MqttPublisher>(
        *m_mqtt, *m_session, PublisherOptions{m_options.name, m_options.allowedCommands}, m_clock);
    m_mqtt->start();
    return true;
}

void HeadlessMonitor::stop()
{
    // stop() runs from the signal slot and again from the destructor; the flag makes the second
    // call do nothing.
    if (m_stopped)
        return;
    m_stopped = true;
    // Together with the m_stopped check in openPort, this keeps the port the session is about to
    // close from being opened again.
    m_retryTimer->stop();
    m_session->finish();
    if (m_mqtt)
        m_mqtt->stop(m_publisher->availabilityTopic(), MqttPublisher::Offline);
}

void HeadlessMonitor::openPort()
{
    if (m_stopped || m_session->isConnected())
        return;
    // m_opening is set only around connectPort, so sessionError can tell an error of this attempt
    // from one raised at any other time.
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
    // connectedChanged also fires with true when the port opens, and with false when stop() closes
    // it; neither is an outage.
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
    // For example, when the port refuses three times in a row, the first refusal is reported with
    // the retry interval and the next two are silent; a later successful open clears the flag.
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
    if (m_stopped || !m_session->isConnected())
        return; // a closed port is said by portClosed()
    if (silent) {
        // Rounded up to whole seconds: a frameTimeout of 2500 ms is reported as 3 s.
        Q_EMIT message(QStringLiteral("no valid frame from the controller on %1 for %2 s; %3")
                           .arg(m_options.port)
                           .arg((m_session->frameTimeout() + 999) / 1000)
                           .arg(m_mqtt ? QStringLiteral("availability offline until frames return")
                                       : QStringLiteral("waiting for frames")));
    } else {
        Q_EMIT message(QStringLiteral("frames from the controller on %1 again").arg(m_options.port));
    }
}

// Each line gets the "monitor: " prefix, passes through printableText and is flushed at once, so
// it is out before the next one.
void writeServiceLine(const QString& line)
{
    QTextStream err(stderr);
    err << "monitor: " << printableText(line) << '\n';
    err.flush();
}

namespace {

// The notifier watches the read end [0] and the handler writes to [1]; both stay -1 when the pipe
// could not be made.
int signalPipe[2] = {-1, -1};
// Set while a TerminationSignals object lets the event loop finish the log.
std::atomic<bool> loopTakesSignals{false};
constexpr int TerminationSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe calls: write() and _exit().
void onTerminationSignal(int number)
{
    // The pipe is non-blocking, so a full pipe loses the byte instead of hanging inside the
    // handler; the byte carries the signal number.
    if (loopTakesSignals.load()) {
        const char byte = char(number);
        [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
        return;
    }
    // Two digits are written at fixed places in the text, so SIGINT (2) becomes "02" and SIGTERM
    // (15) becomes "15". _exit then ends the process with status 0 without running destructors or
    // exit handlers.
    char line[] = "monitor: signal 00 before the service ran: stopping\n";
    line[16] = char('0' + number / 10 % 10);
    line[17] = char('0' + number % 10);
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, sizeof line - 1);
    ::_exit(0);
}

} // namespace

void TerminationSignals::install()
{
    // The static flag makes install a one-time step, so main and runHeadless can both call it.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        signalPipe[0] = signalPipe[1] = -1;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int number : TerminationSignalNumbers) {
        sigaction(number, &action, nullptr);
        sigaddset(&blocked, number);
    }
    // With these ignored, a write past the file-size limit or to a closed pipe or socket returns
    // an error instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    // A parent may have started us with these blocked; they would then never arrive.
    sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    install();
    // Without a pipe no notifier is made and loopTakesSignals stays false, so signals keep ending
    // the process at once.
    if (signalPipe[0] < 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // One activation may stand for several signals, so the non-blocking pipe is drained until
        // read no longer returns a byte.
        char byte = 0;
        while (::read(signalPipe[0], &byte, 1) == 1)
            Q_EMIT received(int(byte));
    });
    // Set last, once the notifier is ready, so the handler writes to the pipe only when the loop
    // will read it.
    loopTakesSignals.store(true);
}

// The log is finished by now: a signal from here on ends the process at once.
TerminationSignals::~TerminationSignals()
{
    loopTakesSignals.store(false);
    delete m_notifier;
}

int runHeadless(int argc, char* argv[], const HeadlessOptions& options)
{
    // Installed before QCoreApplication exists, so a signal during start-up ends the process at
    // once through the handler.
    TerminationSignals::install();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("monitor"));
    SystemClock clock;
    HeadlessMonitor monitor(options, clock);
    QObject::connect(&monitor, &HeadlessMonitor::message, &writeServiceLine);
    QString error;
    if (!monitor.start(&error)) {
        writeServiceLine(error);
        // Exit code 1 means the service could not start; main uses 2 for a wrong command line.
        return 1;
    }
    // Created only after a successful start. It is declared after monitor, so it is destroyed
    // first when exec returns, and from then on a signal ends the process at once.
    TerminationSignals terminations;
    QObject::connect(&terminations, &TerminationSignals::received, &app, [&](int number) {
        writeServiceLine(QStringLiteral("signal %1: finishing the log and stopping").arg(number));
        // stop() finishes the log and reports offline before quit ends the loop; the destructor's
        // later stop() does nothing.
        monitor.stop();
        app.quit();
    });
    return app.exec();
}
