#pragma once

#include "configurator/controlnames.h"
#include "mqtt/commandprotocol.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class Controller;
class ControllerSession;
class Gauge;
class HistoryRecorder;
class Line;
class LocalController;
class MainForm;
class SerialPort;
class ServiceController;
class SettingsEditor;
class Switch;
struct BrokerSettings;

// Binds the configurator's window to the controller: the connection switch, the control
// panel's buttons, the two gauges and the manual clock panel start an operation on the
// controller the window holds, and show its progress and its one result. That controller is
// the local port's, or, for a port mqtt[s]://HOST/NAME, the service's that publishes it; the
// window does the same with either. Every handler returns at once; while an operation runs,
// the controls that would start another are disabled, and a close waits for its end.
// Whatever ends an operation is shown in the error box.
class LinkBehaviour : public QObject
{
    Q_OBJECT
public:
    // `port` is opened, closed and read; every write and pause goes through `line`. In the
    // program `line` is the port itself; a test may record the line instead.
    LinkBehaviour(MainForm& form, SettingsEditor& editor, SerialPort& port, Line& line,
                  QObject* parent = nullptr);
    ~LinkBehaviour() override;

    // The local port's session: what it reports as a dump arrives, its clock and options.
    ControllerSession& session() const;
    // Where the broker for remote controllers is set; read at every switching on.
    void setBrokerSource(std::function<BrokerSettings()> source);
    // How long a command through a service waits for its result; from the next switching on.
    void setCommandTimeout(int milliseconds) { m_commandTimeout = milliseconds; }
    // Every image sent or read is kept there.
    HistoryRecorder& history() const { return *m_history; }

    // An operation has started and its result has not been dealt with yet.
    bool isBusy() const { return m_operation != Operation::None; }
    // Connected to a controller through a service.
    bool isThroughService() const;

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
    enum class Operation
    {
        None,
        Connecting,
        Leaving,
        Send,
        Read,
        Clock,
        ClockByHand,
        Reset,
    };

    QWidget* control(Control which) const;
    void showDisconnected();
    void showDumpProgress(int percent);
    void fillEmptyDate();

    void useController(Controller* controller);
    void useService();
    // The service's controller goes once its connection has ended and nothing waits on it.
    void dropEndedService();
    void begin(Operation operation);
    void start(Operation operation, const CommandRequest& request);
    void end();
    void showBusy(bool busy);

    void connectFinished(const QString& error, const QString& offeredService);
    void left(const QString& error);
    void finished(const CommandResult& result);
    void progress(int percent);
    void connectionEnded();
    void lost(const QString& reason);
    // What the error box says of a result that is not Ok.
    QString failureText(const CommandResult& result);
    // The settings a service read reach the window only once whole and read as a settings
    // file: a read that fails changes nothing.
    void takeReadSettings(const QByteArray& settings);
    QByteArray settingsToSend();

    MainForm& m_form;
    // Kept apart from the form's lookup: the filter still sees the label's last events while
    // the form's children are deleted, after the form's own members are gone.
    QPointer<QWidget> m_clockLabel;
    SettingsEditor& m_editor;
    std::function<BrokerSettings()> m_brokerSource;
    int m_commandTimeout;
    std::unique_ptr<LocalController> m_local;
    // While the window is switched to a service's controller.
    ServiceController* m_service = nullptr;
    QString m_serviceName;
    Controller* m_controller = nullptr;
    Operation m_operation = Operation::None;
    // The link went while an operation ran: said once that one has ended.
    QString m_lostMeanwhile;
    bool m_closeAsked = false;
    // When the service last said a command failed; a link lost soon after is not said again.
    QElapsedTimer m_commandFailedAt;
    static constexpr int SameTroubleMs = 3000;
    Switch* m_switch;
    Gauge* m_downloadGauge;
    Gauge* m_uploadGauge;
    HistoryRecorder* m_history;
    bool m_showingDisconnected = false;
};
