#include "monitor/monitorsession.h"

#include "link/serialport.h"

#include <QTimer>

namespace {

constexpr int DisconnectPause = 600;
constexpr int LogTogglePause = 900;

} // namespace

MonitorSession::MonitorSession(SerialPort& port, const QString& logDirectory, const Clock& clock,
                               const QLocale& locale, QObject* parent)
    : QObject(parent), m_port(port), m_log(logDirectory, clock, locale)
{
    connect(&m_port, &SerialPort::rxChar, this, &MonitorSession::receive);
    connect(&m_port, &SerialPort::deviceLost, this, &MonitorSession::endLostLink);
}

QString MonitorSession::deviceLostMessage()
{
    return QStringLiteral("Utracono połączenie z KELVOR 2: urządzenie zostało odłączone.");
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

bool MonitorSession::connectPort()
{
    try {
        m_port.open();
    } catch (const KelvorError& error) {
        Q_EMIT errorOccurred(error.text());
        return false;
    }
    m_connected = true;
    Q_EMIT connectedChanged(true);
    return true;
}

void MonitorSession::disconnectPort()
{
    m_port.close();
    m_connected = false;
    stopLog(true);
    m_logging = false;
    Q_EMIT connectedChanged(false);
    m_port.pause(DisconnectPause);
}

void MonitorSession::setLogging(bool on)
{
    m_logging = on;
}

void MonitorSession::holdAfterLogClick()
{
    m_port.pause(LogTogglePause);
}

void MonitorSession::finish()
{
    m_port.close();
    m_connected = false;
    stopLog(false);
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
    disconnectPort();
}

void MonitorSession::receive(int count)
{
    try {
        const QString text = m_decoder.decode(m_port.read(count));
        m_parser.feed(text, [this](const MonitorState& state, const FrameDisplay& display) {
            Q_EMIT frameDecoded(display);
            logStep(state);
        });
    } catch (const KelvorError& error) {
        reportLater(error.text());
    }
}

// A file error switches logging off; frames keep flowing.
void MonitorSession::logStep(const MonitorState& state)
{
    try {
        m_log.logStep(m_logging, state);
    } catch (const KelvorError& error) {
        m_logging = false;
        Q_EMIT loggingSwitchedOff();
        reportLater(error.text());
    }
}

// Errors met while frames arrive are shown after the handler, never from inside it: a
// message box runs an event loop in which the port would deliver again.
void MonitorSession::reportLater(const QString& text)
{
    QTimer::singleShot(0, this, [this, text] { Q_EMIT errorOccurred(text); });
}
