#include "status/monitorsession.h"

#include "link/serialport.h"
#include "remote/remotecontroller.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

namespace {

constexpr int DisconnectPause = 600;
constexpr int LogTogglePause = 900;

} // namespace

MonitorSession::MonitorSession(SerialPort& port, const QString& logDirectory, const Clock& clock,
                               const QLocale& locale, QObject* parent)
    : QObject(parent), m_port(port), m_log(logDirectory, clock, locale), m_clock(clock)
{
    connect(&m_port, &SerialPort::rxChar, this, &MonitorSession::receive);
    connect(&m_port, &SerialPort::deviceLost, this, &MonitorSession::endLostLink);
    m_frameWatch.setSingleShot(true);
    m_frameWatch.setInterval(DefaultFrameTimeout);
    connect(&m_frameWatch, &QTimer::timeout, this, [this] { setFrameSilent(true); });
    m_hold.setSingleShot(true);
    m_hold.setTimerType(Qt::PreciseTimer);
    connect(&m_hold, &QTimer::timeout, this, [this] { Q_EMIT holdingChanged(false); });
    m_midnight.setSingleShot(true);
    // To the second, whatever the length: a coarse timer may be 5% late, over an hour in a day.
    m_midnight.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_midnight, &QTimer::timeout, this, [this] {
        finishLogOfAnotherDay();
        armMidnight();
    });
}

void MonitorSession::setDailyLogs(bool on)
{
    m_dailyLogs = on;
    if (on)
        armMidnight();
    else
        m_midnight.stop();
}

// A second past the PC's next midnight; a timer that comes early finds the same day and is
// armed again for what is left. A clock set or a sleep in between is caught by the next row.
void MonitorSession::armMidnight()
{
    const QDateTime now = m_clock.now();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    const qint64 ms = std::clamp<qint64>(now.msecsTo(midnight) + 1000, 1000, qint64(25) * 3600 * 1000);
    m_midnight.start(int(ms));
}

void MonitorSession::finishLogOfAnotherDay()
{
    if (m_dailyLogs && m_log.isFromAnotherDay())
        stopLog(false);
}

MonitorSession::~MonitorSession() = default;

QString MonitorSession::deviceLostMessage()
{
    return QCoreApplication::translate("MonitorSession",
                                       "Utracono połączenie z KELVOR 2: urządzenie zostało odłączone.");
}

void MonitorSession::selectPort(const QString& name, int number)
{
    m_portNumber = number;
    m_port.setPort(name);
    Q_EMIT portSelected(name);
}

void MonitorSession::stepPort(int step)
{
    const PortList::Choice choice = PortList::press(m_portSource(), m_port.port(), m_portNumber, step);
    selectPort(choice.name, choice.number);
}

void MonitorSession::stepPortUp()
{
    stepPort(1);
}

void MonitorSession::stepPortDown()
{
    stepPort(-1);
}

QString MonitorSession::portName() const
{
    return m_port.port();
}

bool MonitorSession::isRemote() const
{
    return MqttAddress::looksRemote(m_port.port());
}

bool MonitorSession::connectPort()
{
    if (isRemote()) {
        if (!connectRemote())
            return false;
    } else {
        try {
            m_port.open();
        } catch (const SerialError& error) {
            if (!error.serviceAddress().isEmpty())
                Q_EMIT portHeldByService(error.text(), error.serviceAddress());
            else
                Q_EMIT errorOccurred(error.text());
            return false;
        } catch (const KelvorError& error) {
            Q_EMIT errorOccurred(error.text());
            return false;
        }
    }
    m_connected = true;
    m_logFailing = false;
    m_frameWatch.start();
    Q_EMIT connectedChanged(true);
    return true;
}

bool MonitorSession::connectRemote()
{
    const std::optional<MqttAddress> address = MqttAddress::parse(m_port.port());
    if (!address) {
        Q_EMIT errorOccurred(QCoreApplication::translate(
            "MonitorSession", "Adres sterownika zdalnego ma postać "
                              "mqtt://HOST[:PORT]/NAZWA albo mqtts://HOST[:PORT]/NAZWA."));
        return false;
    }
    MqttEndpoint endpoint;
    QString error;
    if (!m_broker.endpointFor(*address, &endpoint, &error)) {
        Q_EMIT errorOccurred(error);
        return false;
    }
    m_remote = std::make_unique<RemoteController>(*address, endpoint, m_broker.roots);
    connect(m_remote.get(), &RemoteController::frameReceived, this, &MonitorSession::take);
    connect(m_remote.get(), &RemoteController::lost, this, &MonitorSession::endRemoteLink);
    m_remote->start();
    return true;
}

// Its own signal may be running: the controller goes once that has returned.
void MonitorSession::dropRemote()
{
    if (!m_remote)
        return;
    m_remote->stop();
    // Owned by the session meanwhile, so that it goes with it if no event loop runs again.
    RemoteController* leaving = m_remote.release();
    leaving->setParent(this);
    leaving->deleteLater();
}

// The service or the broker went away: the same end as a device unplugged from a local port.
void MonitorSession::endRemoteLink(const QString& reason, bool wasOnline)
{
    if (!m_connected)
        return;
    reportLater((wasOnline
                     ? QCoreApplication::translate("MonitorSession", "Utracono połączenie z KELVOR 2: %1")
                     : QCoreApplication::translate("MonitorSession", "Brak połączenia z KELVOR 2: %1"))
                    .arg(reason));
    disconnectPort();
}

void MonitorSession::disconnectPort()
{
    dropRemote();
    m_port.close();
    m_connected = false;
    m_frameWatch.stop();
    stopLog(true);
    m_logging = false;
    Q_EMIT connectedChanged(false);
    setFrameSilent(false);
    hold(DisconnectPause);
}

void MonitorSession::hold(int milliseconds)
{
    const bool was = m_hold.isActive();
    // A hold never ends earlier than one already running.
    if (!was || m_hold.remainingTime() < milliseconds)
        m_hold.start(milliseconds);
    if (!was)
        Q_EMIT holdingChanged(true);
}

void MonitorSession::setLogging(bool on)
{
    m_logging = on;
}

void MonitorSession::holdAfterLogClick()
{
    hold(LogTogglePause);
}

void MonitorSession::finish()
{
    dropRemote();
    m_port.close();
    m_connected = false;
    m_frameWatch.stop();
    stopLog(false);
}

void MonitorSession::pauseForTransaction()
{
    m_paused = true;
    m_frameWatch.stop();
}

void MonitorSession::resumeAfterTransaction()
{
    m_paused = false;
    m_parser.dropPending();
    if (m_connected)
        m_frameWatch.start();
    // What came after the goodbye waits unread: the controller's frames begin again.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_paused && m_connected && m_port.isConnected() && m_port.waiting() > 0)
                receive(m_port.waiting());
        },
        Qt::QueuedConnection);
}

void MonitorSession::setFrameSilent(bool silent)
{
    if (m_frameSilent == silent)
        return;
    m_frameSilent = silent;
    Q_EMIT frameSilenceChanged(silent);
}

void MonitorSession::stopLog(bool reportLater)
{
    if (m_log.isFinished())
        return;
    try {
        m_log.stopStep();
    } catch (const KelvorError& error) {
        if (reportLater)
            this->reportLater(error.text());
        else
            Q_EMIT errorOccurred(error.text());
    }
}

// The device went away under an open port: end the connection as the switch does, and
// say why once (the port raises this only once per connection).
void MonitorSession::endLostLink()
{
    if (!m_connected)
        return;
    reportLater(deviceLostMessage());
    Q_EMIT deviceLost();
    disconnectPort();
}

void MonitorSession::receive(int count)
{
    if (m_paused)
        return;
    try {
        take(m_decoder.decode(m_port.read(count)));
    } catch (const KelvorError& error) {
        reportLater(error.text());
    }
}

// Text from the port, or a frame a service passed on: judged the same way.
void MonitorSession::take(const QString& text)
{
    try {
        m_parser.feed(text, [this](const MonitorState& state, const FrameDisplay& display) {
            m_frameWatch.start();
            setFrameSilent(false);
            Q_EMIT frameDecoded(display);
            logStep(state);
        });
    } catch (const KelvorError& error) {
        reportLater(error.text());
    }
}

// A file error switches logging off, or with retry on pauses it until the next row; frames
// keep flowing.
void MonitorSession::logStep(const MonitorState& state)
{
    // Said after the handler: the row goes on into the new day's file all the same.
    if (m_dailyLogs && m_log.isFromAnotherDay())
        stopLog(true);
    try {
        m_log.logStep(m_logging, state);
    } catch (const KelvorError& error) {
        if (!m_logRetry) {
            m_logging = false;
            Q_EMIT loggingSwitchedOff();
            reportLater(error.text());
            return;
        }
        // A file that met a full disk or its size limit is done with: whatever comes next
        // starts a new file, which also keeps an append from going to a file deleted meanwhile.
        if (!m_log.isFinished()) {
            try {
                m_log.stopStep();
            } catch (const KelvorError&) {
                // Part of the same outage; its file keeps the name it had.
            }
        }
        if (!m_logFailing) {
            m_logFailing = true;
            Q_EMIT logWriteFailed(error.text());
        }
        return;
    }
    // After a failure the log was finished, so this step created a new file.
    if (m_logFailing && m_logging && !m_log.isFinished()) {
        m_logFailing = false;
        Q_EMIT logWriteResumed(m_log.logName());
    }
}

// Errors met while frames arrive are shown after the handler, never from inside it: a
// message box runs an event loop in which the port would deliver again.
void MonitorSession::reportLater(const QString& text)
{
    QTimer::singleShot(0, this, [this, text] { Q_EMIT errorOccurred(text); });
}
