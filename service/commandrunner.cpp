#include "service/commandrunner.h"

#include "controller/localcontroller.h"
#include "link/serialport.h"
#include "status/monitorsession.h"

namespace {

// The session owns its clock; the service's is shared.
class BorrowedClock final : public Clock
{
public:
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
}

CommandRunner::~CommandRunner()
{
    abort(QStringLiteral("the service is stopping"));
}

void CommandRunner::run(const CommandRequest& request, const QString& trigger)
{
    CommandResult result;
    result.command = request.command;
    result.id = request.id;
    if (isBusy()) {
        result.status = CommandStatus::Busy;
        result.reason = QStringLiteral("another command holds the line");
        finishLater(result, trigger);
        return;
    }
    if (!m_port.isConnected() || !m_monitor.isConnected()) {
        result.status = CommandStatus::Error;
        result.reason = QStringLiteral("the controller's port is not open");
        finishLater(result, trigger);
        return;
    }
    // Judged before the monitor stops reading frames.
    const QString refused = LocalController::refusal(request);
    if (!refused.isEmpty()) {
        result.status = CommandStatus::Refused;
        result.reason = refused;
        finishLater(result, trigger);
        return;
    }
    startOnLine(request, trigger);
}

// Its own result, whatever runs before it is delivered.
void CommandRunner::finishLater(CommandResult result, const QString& trigger)
{
    result.trigger = trigger;
    result.time = m_clock.now();
    QMetaObject::invokeMethod(
        this, [this, result] { Q_EMIT finished(result); }, Qt::QueuedConnection);
}

void CommandRunner::startOnLine(const CommandRequest& request, const QString& trigger)
{
    // A session of its own for each command: between commands the port's characters are
    // the monitor's.
    m_controller = std::make_unique<LocalController>(m_port, m_line, m_image, m_values);
    m_controller->setReadTimeout(ReadTimeout);
    ControllerSession& session = m_controller->session();
    session.setKeepsPortOpen(true);
    session.setClock(std::make_unique<BorrowedClock>(m_clock));
    LocalController* controller = m_controller.get();
    connect(controller, &Controller::progress, this,
            [this, request](int percent) { reportProgress(request, percent); });
    connect(controller, &Controller::uploaded, this, [this](const SettingsImage& sent) {
        keep(sent, SettingsHistory::Operation::Upload);
        Q_EMIT settingsKnown(sent);
    });
    // A set keeps what it read, as a read does, before it judges its changes.
    connect(controller, &Controller::downloaded, this, [this](const SettingsImage& read) {
        keep(read, SettingsHistory::Operation::Download);
        Q_EMIT settingsKnown(read);
    });
    connect(controller, &Controller::finished, this,
            [this, trigger](const CommandResult& result) { ended(result, trigger); });
    // The monitor may take the lost device first and close the port itself.
    connect(&m_monitor, &MonitorSession::connectedChanged, controller, [controller](bool connected) {
        if (!connected)
            controller->abort(QStringLiteral("the controller's port went away"));
    });
    m_monitor.pauseForTransaction();
    controller->start(request);
}

void CommandRunner::reportProgress(const CommandRequest& request, int percent)
{
    CommandProgress progress;
    progress.command = request.command;
    progress.id = request.id;
    progress.done = qBound(0, percent, 100);
    progress.total = 100;
    Q_EMIT this->progress(progress);
}

void CommandRunner::abort(const QString& why)
{
    if (m_controller)
        m_controller->abort(why);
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

void CommandRunner::ended(const CommandResult& result, const QString& trigger)
{
    // From inside the controller's own signal: it goes once that has returned, and reads
    // nothing of the port meanwhile.
    disconnect(&m_port, nullptr, &m_controller->session(), nullptr);
    disconnect(&m_monitor, nullptr, m_controller.get(), nullptr);
    m_controller.release()->deleteLater();
    if (result.status == CommandStatus::Ok && result.command == ControllerCommand::Read) {
        keep(m_image, SettingsHistory::Operation::Download);
        Q_EMIT settingsKnown(m_image);
    }
    CommandResult own = result;
    own.trigger = trigger;
    own.time = m_clock.now();
    m_monitor.resumeAfterTransaction();
    // A line that failed under the session was closed by it: the monitor then sees the port gone.
    if (!m_port.isConnected() && m_monitor.isConnected())
        m_monitor.disconnectPort();
    Q_EMIT finished(own);
}
