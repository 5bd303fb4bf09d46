/*
 * Runs one command request against the controller while the monitor's polling is paused, and
 * reports the outcome once through finished(). It first checks everything it can without the line,
 * then opens a ControllerSession over the shared port and line. Clock, send and reset end within
 * run(). Read only starts the dump and ends in finishRead() on completion, failure, loss of the
 * port or the read timer. end() releases the session, resumes the monitor and emits the result.
 */
#include "monitor/commandrunner.h"

#include "link/controllersession.h"
#include "link/serialport.h"
#include "monitor/monitorsession.h"
#include "settings/settingscodec.h"
#include "settings/settingsfile.h"
#include "settings/settingsreport.h"
#include "settings/settingsrules.h"

namespace {

// The session owns its clock; the service's is shared.
class BorrowedClock final : public Clock
{
public:
    // Forwards now() to a clock it only refers to, so the session can own a Clock without owning
    // the service's; that clock must outlive the session.
    explicit BorrowedClock(const Clock& clock) : m_clock(clock) {}
    QDateTime now() const override { return m_clock.now(); }

private:
    const Clock& m_clock;
};

} // namespace

CommandRunner::CommandRunner(SerialPort& port, Line& line, MonitorSession& monitor, const Clock& clock,
                             const QString& historyFolder, QObject* parent)
    : QObject(parent), m_port(port), m_line(line), m_monitor(monitor), m_clock(clock),
      m_history(historyFolder)
{
    m_readTimer.setSingleShot(true);
    m_readTimer.setInterval(ReadTimeout);
    // If no dump arrives within ReadTimeout, the read ends as an error.
    connect(&m_readTimer, &QTimer::timeout, this, [this] {
        finishRead(
            QStringLiteral("no whole settings dump from the controller within %1 s").arg(ReadTimeout / 1000));
    });
}

CommandRunner::~CommandRunner()
{
    // Only a read in progress has anything to end; it is reported as an error.
    abort(QStringLiteral("the service is stopping"));
}

void CommandRunner::run(const CommandRequest& request, const QString& trigger)
{
    Q_ASSERT(!isBusy());
    // The result is cleared so that nothing of the previous command's reason or settings carries
    // over.
    m_result = {};
    m_result.command = request.command;
    m_result.id = request.id;
    m_result.trigger = trigger;
    QString reason;
    // Both the port and the monitor must be connected; otherwise the error is emitted before run()
    // returns.
    if (!m_port.isConnected() || !m_monitor.isConnected()) {
        m_result.status = CommandStatus::Error;
        m_result.reason = QStringLiteral("the controller's port is not open");
        m_result.time = m_clock.now();
        Q_EMIT finished(m_result);
        return;
    }
    if (refusedBeforeLine(request, &reason)) {
        m_result.status = CommandStatus::Refused;
        m_result.reason = reason;
        m_result.time = m_clock.now();
        Q_EMIT finished(m_result);
        return;
    }
    startOnLine(request);
}

// Everything that can be judged without the controller is judged before the first byte.
bool CommandRunner::refusedBeforeLine(const CommandRequest& request, QString* reason)
{
    switch (request.command) {
    case ControllerCommand::Clock:
        // An empty entry means the PC's time, which needs no check.
        if (!request.clockEntry.isEmpty()) {
            try {
                ControllerSession::checkClockEntry(request.clockEntry);
            } catch (const ClockEntryError&) {
                *reason = QStringLiteral("the time %1 is no time of day").arg(request.clockEntry);
                return true;
            }
        }
        return false;
    case ControllerCommand::Read:
        return false;
    case ControllerCommand::Send: {
        SettingsImage image;
        try {
            // m_image and m_values are filled only on success, for startOnLine() to build the
            // session from.
            readWholeSettingsText(request.settings, image);
            // What the configurator would send after loading the file: its rules applied.
            m_values = SettingsRules::loadedSettings(image);
        } catch (const KelvorError& e) {
            *reason = e.text();
            return true;
        }
        m_image = image;
        return false;
    }
    case ControllerCommand::Reset:
        // A reset without confirmation never reaches the line.
        if (!request.confirmed) {
            *reason = QStringLiteral("a reset needs {\"confirm\": \"default\"}");
            return true;
        }
        return false;
    }
    return false;
}

void CommandRunner::startOnLine(const CommandRequest& request)
{
    // The monitor is paused before the session touches the port, so the two never read the line at
    // the same time.
    m_monitor.pauseForTransaction();
    m_session = std::make_unique<ControllerSession>(m_port, m_line, m_image, m_values);
    m_session->setKeepsPortOpen(true);
    m_session->setClock(std::make_unique<BorrowedClock>(m_clock));
    ControllerSession& session = *m_session;
    connect(&session, &ControllerSession::uploadProgress, this, &CommandRunner::reportProgress);
    connect(&session, &ControllerSession::dumpProgress, this, &CommandRunner::reportProgress);
    try {
        session.open();
        switch (request.command) {
        case ControllerCommand::Clock:
            if (request.clockEntry.isEmpty())
                session.setClockFromPc();
            else
                session.setClockByHand(request.clockEntry, request.clockDate.isValid()
                                                               ? request.clockDate
                                                               : m_clock.now().date());
            session.close();
            end(CommandStatus::Ok, {});
            return;
        case ControllerCommand::Send:
            // The connection is made before sendSettings(), so the image sent is kept in the
            // history.
            connect(&session, &ControllerSession::uploadFinished, this,
                    [this](const SettingsImage& sent) { keep(sent, SettingsHistory::Operation::Upload); });
            session.sendSettings();
            end(CommandStatus::Ok, {});
            return;
        case ControllerCommand::Reset:
            session.factoryReset();
            end(CommandStatus::Ok, {});
            return;
        case ControllerCommand::Read:
            connect(&session, &ControllerSession::dumpComplete, this, [this] { finishRead({}); });
            connect(&session, &ControllerSession::dumpFailed, this, &CommandRunner::finishRead);
            connect(&session, &ControllerSession::connectionLost, this,
                    [this] { finishRead(QStringLiteral("the controller's port went away")); });
            // The monitor may take the lost device first and close the port itself.
            connect(&m_monitor, &MonitorSession::connectedChanged, &session, [this](bool connected) {
                if (!connected)
                    finishRead(QStringLiteral("the controller's port went away"));
            });
            session.readSettings();
            // The timer starts only after the dump has begun.
            m_readTimer.start();
            return;
        }
    } catch (const KelvorError& e) {
        // The controller is let out of its session whenever the line still takes it.
        try {
            if (m_session->isConnected())
                m_session->close();
        } catch (const KelvorError&) {
        }
        // Any failure while opening or running the session ends the command with the error's text.
        end(CommandStatus::Error, e.text());
    }
}

void CommandRunner::reportProgress(int percent)
{
    CommandProgress progress;
    progress.command = m_result.command;
    progress.id = m_result.id;
    // Progress is clamped to 0 to 100, so 120 reports as 100.
    progress.done = qBound(0, percent, 100);
    progress.total = 100;
    Q_EMIT this->progress(progress);
}

void CommandRunner::finishRead(const QString& failure)
{
    // Several signals and the timer can all land here. After the first call end() has released
    // m_session, so later calls return at once.
    if (!m_session || m_result.command != ControllerCommand::Read)
        return;
    m_readTimer.stop();
    QString problem = failure;
    try {
        m_session->close();
    } catch (const KelvorError& e) {
        // The first failure is the one reported; a close error counts only when nothing failed
        // before it.
        if (problem.isEmpty())
            problem = e.text();
    }
    if (!problem.isEmpty()) {
        end(CommandStatus::Error, problem);
        return;
    }
    // A successful dump is kept in the history and returned as settings file text.
    keep(m_image, SettingsHistory::Operation::Download);
    end(CommandStatus::Ok, {}, settingsFileText(m_image));
}

void CommandRunner::abort(const QString& why)
{
    if (m_session && m_result.command == ControllerCommand::Read)
        finishRead(why);
}

QString CommandRunner::keep(const SettingsImage& image, SettingsHistory::Operation operation)
{
    try {
        return m_history.keep(image, operation, m_clock.now());
    } catch (const KelvorError& e) {
        Q_EMIT message(
            QStringLiteral("settings not kept in the history %1: %2").arg(m_history.folder(), e.text()));
        return {};
    }
}

void CommandRunner::end(CommandStatus status, const QString& reason, const QByteArray& settings)
{
    // Called from inside the session's own signals: it goes once they have returned, and
    // reads nothing of the port meanwhile.
    if (m_session) {
        // The session is cut off from the port's signals at once, while its deletion waits until
        // its own signals have returned.
        disconnect(&m_port, nullptr, m_session.get(), nullptr);
        m_session.release()->deleteLater();
    }
    m_result.status = status;
    // A reason is kept only for results other than Ok.
    if (status != CommandStatus::Ok)
        m_result.reason = reason;
    m_result.settings = settings;
    m_result.time = m_clock.now();
    m_monitor.resumeAfterTransaction();
    // A line that failed under the session was closed by it: the monitor then sees the port gone.
    if (!m_port.isConnected() && m_monitor.isConnected())
        m_monitor.disconnectPort();
    Q_EMIT finished(m_result);
}
