#pragma once

#include "controls/windowstartup.h"
#include "monitor/livechart.h"
#include "monitor/monitorlayout.h"
#include "remote/remotedirectory.h"
#include "status/csvlog.h"
#include "status/monitorsession.h"
#include "status/remotehistory.h"
#include "status/statusframe.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class SerialPort;
class AlarmNotifier;
class MonitorTray;
class QAction;
class QMenu;

// What the window takes from the machine; tests fix each part.
struct MonitorEnvironment
{
    QString directory;            // the current directory: placement file, font file, logs
    const Clock* clock = nullptr; // the PC's clock for the log; the system clock when null
    QLocale locale = QLocale::system();
    QSize screenSize; // the primary screen's size when not valid
    QString port;     // a port for this run (--port), kept at exit as if chosen in the window
    // Whether the desktop shows a tray; asked of the desktop when empty.
    std::function<bool()> systemTray;
    // The serial ports present on this machine; the machine's own when empty.
    PortList::Source localPorts;
    // Makes the chart window; loaded from its module when empty.
    std::function<std::unique_ptr<LiveChart>()> chart;
};

// The monitor's only window: the controller's display on the left, the log box, the
// port selector and the connect switch on the right. It draws what its session reports
// and forwards the user's clicks to it.
class MonitorWindow : public QWidget, private PlacedWindow
{
    Q_OBJECT
public:
    MonitorWindow(SerialPort& port, const MonitorEnvironment& environment, QWidget* parent = nullptr);
    ~MonitorWindow() override;

    // One tick of the blink timer; public so tests can step the blinking.
    void blinkTick();
    // Whether the timer sleeps because a tick would change nothing a user sees.
    bool blinkAsleep() const { return m_blinkAsleep; }
    QTimer* blinkTimer() const { return control<QTimer>(Control::BlinkTimer); }
    int blinkCounter() const { return m_blinkCounter; }
    int portNumber() const { return m_session.portNumber(); }
    const MonitorState& monitorState() const { return m_session.state(); }
    const CsvLog& log() const { return m_session.log(); }
    MonitorSession& session() { return m_session; }
    QString placementPath() const;
    // The chart, opened by a double click on the display or from the context menu.
    void openChart();
    LiveChart* chartWindow() const { return m_chartWindow.get(); }
    // Where a remote controller's chart asks its service for the history.
    RemoteHistory& remoteHistory() { return m_remoteHistory; }
    AlarmNotifier& notifier();
    void setNotificationsEnabled(bool on);
    // The remote controllers the port arrows list, after the local ports.
    RemoteDirectory& remoteDirectory();
    // "Zdalne sterowniki": the broker they are found on.
    void editBroker();

    // The window's right-click menu; the tray's holds the same actions.
    std::unique_ptr<QMenu> makeContextMenu();
    // The icon in the desktop's tray, when there is one.
    MonitorTray* tray();
    // Closing the window hides it while the tray shows the monitor, when the user chose so.
    void setCloseToTray(bool on);
    bool closesToTray() const;
    void showWindow();
    // Ends the program as closing the window without the tray does.
    void quit();

    // The device of an open port went away: its port is tried again every
    // MonitorSession::PortRetryInterval until it opens or the user picks the switch or a port.
    bool isAwaitingDevice() const { return m_awaitingDevice; }

    // What the controls need; DesignedFrameSize with a frame.
    static constexpr QSize ClientSize = MonitorLayout::DesignedClientArea.size();

Q_SIGNALS:
    // The window closed for good, its log finished and its placement written.
    void finished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Control = MonitorLayout::Control;
    template <class T = QWidget> T* control(Control which) const
    {
        Q_ASSERT(qobject_cast<T*>(m_controls[size_t(which)]));
        return static_cast<T*>(m_controls[size_t(which)]);
    }
    QLabel* label(Control which) const { return control<QLabel>(which); }

    void bindControls();
    void bindSession();
    void makeActions();
    void startServices();
    bool trayAvailable() const;
    void updateTray();
    void updateTitle();
    void showSessionError(const QString& text);
    void awaitLostDevice(bool logging);
    void reopenLostPort();
    void stopAwaitingDevice();
    void startUp();
    void shutDown();
    void showDisplayFont(const QString& family);

    QRect firstRunFrame(const QSize& screen) const override;
    QRect currentFrame() const override;
    void placeFrame(const QRect& frame) override;
    void takeStoredPort(const QString& name) override;
    QString takeFirstRunPort() override;

    void showFrame(const FrameDisplay& display);
    void feedNotifierAndChart(const FrameDisplay& display);
    void chartFollowsPort(bool connected);
    void askHistory(const HistoryRequest& request);
    void showConnected(bool connected);
    void showFrameSilence(bool silent);
    void showPlaceholders();
    void showPort(const QString& name);
    void offerService(const QString& text, const QString& address);
    void uncheckLogBox();
    void connectPort();
    void disconnectPort();
    void holdLogBox();
    void enableControls();
    void openLogFolder();

    bool blinkIdle() const;
    void blinkTimeout();
    void scheduleBlink(int ticks);
    void sleepBlink();
    void wakeBlink();
    void setHint(const QString& hint);

    void setText(QLabel* label, const QString& text);
    static void showPicture(QLabel* picture, bool shown);
    static void setColour(QLabel* label, const QColor& colour);

    MonitorEnvironment m_environment;
    SystemClock m_systemClock;
    const Clock& m_clock; // the environment's, else the PC's
    MonitorSession m_session;
    int m_blinkCounter = 1;
    bool m_blinkAsleep = false;
    bool m_blinkSleptOn = false; // the switch when the timer was last set: the counter runs only while on
    int m_blinkStride = 1;       // ticks that the timer's next timeout stands for
    QElapsedTimer m_blinkClock;  // the time line that ticks are due on, every 16 ms
    qint64 m_blinkLastTick = 0;  // when the last tick was due
    qint64 m_blinkDue = 0;       // when the next one is
    QHash<QString, QSize> m_displaySizes; // a display label's size for each text shown

    std::array<QObject*, MonitorLayout::ControlCount> m_controls{};
    // Windows and services beyond the display; not children, so the window's own
    // controls stay as they are.
    std::unique_ptr<LiveChart> m_chartWindow;
    std::unique_ptr<AlarmNotifier> m_notifier;
    RemoteDirectory m_remoteDirectory;
    BrokerSettings m_storedBroker; // read at start, handed to the directory with the services
    RemoteHistory m_remoteHistory;

    // The menus' actions, shared by the window's menu and the tray's.
    QAction* m_showAction = nullptr;
    QAction* m_chartAction = nullptr;
    QAction* m_notificationsAction = nullptr;
    QAction* m_closeToTrayAction = nullptr;
    QAction* m_quitAction = nullptr;
    QAction* m_brokerAction = nullptr;
    std::unique_ptr<MonitorTray> m_tray;
    bool m_servicesStarted = false;
    bool m_quitting = false;

    QTimer m_reopenTimer;
    bool m_awaitingDevice = false;
    bool m_reopening = false;        // an attempt of the timer's: its failure is not shown
    bool m_deviceLost = false;       // the session said so; the link's end follows
    bool m_loggedBeforeLoss = false; // the log box when the device went away, checked again on its return
    QString m_linkNote;              // what the title says of a lost device or its return
};
