#pragma once

#include "configurator/controlnames.h"
#include "mqtt/commandprotocol.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class ControllerSession;
class Gauge;
class HistoryRecorder;
class Line;
class MainForm;
class RemoteLink;
class SerialPort;
class SettingsEditor;
class Switch;
struct BrokerSettings;

// Binds the configurator's window to its controller session: the connection switch, the
// control panel's buttons, the two gauges and the manual clock panel call the session and
// show what it reports. A controller that a service publishes (a port mqtt[s]://HOST/NAME) is
// reached through the service instead: each operation is one command of it, and what the
// window does with the result is what it does after the same operation on a local port.
// Every handler shows what ends it in the error box and goes no further.
// A handler returns when its operation has ended; meanwhile the window repaints and takes no
// input, and a close waits for the operation.
class LinkBehaviour : public QObject
{
    Q_OBJECT
public:
    // `port` is opened, closed and read; every write and pause goes through `line`. In the
    // program `line` is the port itself; a test may record the line instead.
    LinkBehaviour(MainForm& form, SettingsEditor& editor, SerialPort& port, Line& line,
                  QObject* parent = nullptr);
    ~LinkBehaviour() override;

    ControllerSession& session() const { return *m_session; }
    RemoteLink& remote() const { return *m_remote; }
    // Where the broker for remote controllers is set; read at every switching on.
    void setBrokerSource(std::function<BrokerSettings()> source);
    // Every image sent or read is kept there.
    HistoryRecorder& history() const { return *m_history; }

    void connectAtSwitch();
    void disconnectAtSwitch();
    void sendSettings();
    void readSettings();
    void setClockFromPc();
    // Asks first; the editor keeps its values.
    void factoryReset();
    void openClockPanel();
    void timeEntryChanged();
    void closeClockPanel();
    void setClockByHand();
    // Program exit: the goodbye, opening the port for it when closed. Never throws.
    void sayGoodbyeAtExit();

    // True from the read button until the dump is complete, given up, the connection ends or
    // a settings file is loaded; characters arriving at any other time are dropped.
    bool isReadPending() const;

public Q_SLOTS:
    // A settings file was loaded: what arrives later is not a dump.
    void endReadRequest();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* control(Control which) const;
    void showDisconnected();
    void showDumpProgress(int percent);
    void fillEmptyDate();

    // With the service: a failure of the link itself ends the connection before it is shown.
    void remotely(const std::function<void()>& operation);
    // Whether a command that reached the line ends the connection, as a local send's or
    // reset's goodbye does.
    enum class Ending
    {
        Stays,
        Goodbye,
    };
    // Runs one command; its result when the service carried it out. Anything else is shown.
    std::optional<CommandResult> runRemote(ControllerCommand command, const QJsonObject& arguments,
                                           Gauge* gauge, Ending ending = Ending::Stays);
    void connectRemote();
    void sendRemote();
    void readRemote();
    void remoteLost(const QString& reason);

    MainForm& m_form;
    // Kept apart from the form's lookup: the filter still sees the label's last events while
    // the form's children are deleted, after the form's own members are gone.
    QPointer<QWidget> m_clockLabel;
    SettingsEditor& m_editor;
    RemoteLink* m_remote;
    std::function<BrokerSettings()> m_brokerSource;
    // A command of the service is running: a lost link is said once it has ended.
    bool m_remoteBusy = false;
    bool m_saidMeanwhile = false;
    QString m_lostMeanwhile;
    // When the service last said a command failed; a link lost soon after is not said again.
    QElapsedTimer m_commandFailedAt;
    static constexpr int SameTroubleMs = 3000;
    std::unique_ptr<ControllerSession> m_session;
    Switch* m_switch;
    Gauge* m_downloadGauge;
    Gauge* m_uploadGauge;
    HistoryRecorder* m_history;
    bool m_showingDisconnected = false;
};
