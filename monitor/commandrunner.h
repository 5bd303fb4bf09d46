#pragma once

#include "core/clock.h"
#include "monitor/commandprotocol.h"
#include "settings/history.h"
#include "settings/settingsimage.h"
#include "settings/settingsvalues.h"

#include <QObject>
#include <QTimer>

#include <memory>

class ControllerSession;
class Line;
class MonitorSession;
class SerialPort;

// Carries out one controller command at a time as the configurator does it: the connect
// signal, the operation's schedule and the goodbye through ControllerSession, while the
// monitor session stops judging frames. The port stays open all along. What was read or
// sent is kept in a settings history.
class CommandRunner : public QObject
{
    Q_OBJECT
public:
    // Writes and pauses go to `line` (the port itself in the service).
    CommandRunner(SerialPort& port, Line& line, MonitorSession& monitor, const Clock& clock,
                  const QString& historyFolder, QObject* parent = nullptr);
    ~CommandRunner() override;

    bool isBusy() const { return m_session != nullptr; }
    // Starts the command; finished() follows, at once for one refused before the line. Must
    // not be called while busy.
    void run(const CommandRequest& request, const QString& trigger = {});
    // Ends a transaction now: a read still waiting gives up, the goodbye goes out.
    void abort(const QString& why);

    const SettingsHistory& history() const { return m_history; }
    // How long a read waits for the whole dump.
    static constexpr int ReadTimeout = 30000;

Q_SIGNALS:
    void finished(const CommandResult& result);
    // How far a send or read has come, as the configurator's gauge shows it (percent).
    void progress(const CommandProgress& progress);
    // One line for the operator beside the result (a history that could not be written).
    void message(const QString& text);

private:
    bool refusedBeforeLine(const CommandRequest& request, QString* reason);
    void startOnLine(const CommandRequest& request);
    void finishRead(const QString& failure);
    void reportProgress(int percent);
    void end(CommandStatus status, const QString& reason, const QByteArray& settings = {});
    QString keep(const SettingsImage& image, SettingsHistory::Operation operation);

    SerialPort& m_port;
    Line& m_line;
    MonitorSession& m_monitor;
    const Clock& m_clock;
    SettingsHistory m_history;
    SettingsImage m_image;
    SettingsValues m_values;
    std::unique_ptr<ControllerSession> m_session;
    CommandResult m_result;
    QTimer m_readTimer;
};
