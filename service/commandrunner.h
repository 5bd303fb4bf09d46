#pragma once

#include "core/clock.h"
#include "mqtt/commandprotocol.h"
#include "settings/history.h"
#include "settings/settingsimage.h"
#include "settings/settingsvalues.h"

#include <QObject>

#include <memory>

class Line;
class LocalController;
class MonitorSession;
class SerialPort;

// Carries out one controller command at a time as the configurator does it, through a
// LocalController of its own for each command, while the monitor session stops judging
// frames. The port stays open all along. What was read or sent is kept in a settings history.
class CommandRunner : public QObject
{
    Q_OBJECT
public:
    // Writes and pauses go to `line` (the port itself in the service).
    CommandRunner(SerialPort& port, Line& line, MonitorSession& monitor, const Clock& clock,
                  const QString& historyFolder, QObject* parent = nullptr);
    ~CommandRunner() override;

    bool isBusy() const { return m_controller != nullptr; }
    // Starts the command; exactly one finished() follows, never before run() has returned.
    // While busy, that result says so and nothing goes on the line.
    void run(const CommandRequest& request, const QString& trigger = {});
    // Ends a transaction as soon as the line allows: a read still waiting gives up, the
    // goodbye goes out.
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
    // The settings the controller holds, as a read found them or a send (or set) left them.
    void settingsKnown(const SettingsImage& image);

private:
    void startOnLine(const CommandRequest& request, const QString& trigger);
    void reportProgress(const CommandRequest& request, int percent);
    void ended(const CommandResult& result, const QString& trigger);
    void finishLater(CommandResult result, const QString& trigger);
    QString keep(const SettingsImage& image, SettingsHistory::Operation operation);

    SerialPort& m_port;
    Line& m_line;
    MonitorSession& m_monitor;
    const Clock& m_clock;
    SettingsHistory m_history;
    SettingsImage m_image;
    SettingsValues m_values;
    std::unique_ptr<LocalController> m_controller;
};
