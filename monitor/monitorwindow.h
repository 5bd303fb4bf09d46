#pragma once

#include "core/placementfile.h"
#include "monitor/csvlog.h"
#include "monitor/monitorsession.h"
#include "monitor/statusframe.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QSize>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLineEdit;
class QTimer;
class PictureButton;
class SerialPort;
class Switch;
class ChartWindow;
class AlarmNotifier;

// A picture that reports a left click (the log folder icon).
class ClickablePicture : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// What the window takes from the machine; tests fix each part.
struct MonitorEnvironment
{
    QString directory;            // the current directory: placement file, font file, logs
    const Clock* clock = nullptr; // the PC's clock for the log; the system clock when null
    QLocale locale = QLocale::system();
    QSize screenSize; // the primary screen's size when not valid
    QString port;     // a port for this run (--port), kept at exit as if chosen in the window
};

// The monitor's only window: the controller's display on the left, the log box, the
// port selector and the connect switch on the right. It draws what its session reports
// and forwards the user's clicks to it.
class MonitorWindow : public QWidget
{
    Q_OBJECT
public:
    MonitorWindow(SerialPort& port, const MonitorEnvironment& environment, QWidget* parent = nullptr);
    ~MonitorWindow() override;

    // One tick of the blink timer; public so tests can step the blinking.
    void blinkTick();
    // Whether the timer sleeps because a tick would change nothing a user sees.
    bool blinkAsleep() const { return m_blinkAsleep; }
    QTimer* blinkTimer() const { return m_blinkTimer; }
    int blinkCounter() const { return m_blinkCounter; }
    int portNumber() const { return m_session.portNumber(); }
    const MonitorState& monitorState() const { return m_session.state(); }
    const CsvLog& log() const { return m_session.log(); }
    MonitorSession& session() { return m_session; }
    QString placementPath() const;
    // The chart, opened by a double click on the display or from the context menu.
    void openChart();
    ChartWindow* chartWindow() const { return m_chartWindow.get(); }
    AlarmNotifier& notifier() { return *m_notifier; }
    void setNotificationsEnabled(bool on);

    static constexpr QSize ClientSize{417, 131}; // what the controls need: 425 x 158 with a frame

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void bindSession();
    void startUp();
    void shutDown();
    void readPlacement(const PlacementFile::Reading& reading);
    void firstRun();
    void registerFont();

    void showFrame(const FrameDisplay& display);
    void showConnected(bool connected);
    void showFrameSilence(bool silent);
    void showPlaceholders();
    void connectPort();
    void disconnectPort();
    void holdLogBox();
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

    QWidget* m_displayPanel = nullptr;
    QLabel* m_backgroundPicture = nullptr;
    QLabel* m_moonPicture = nullptr;
    QLabel* m_sunPicture = nullptr;
    QLabel* m_bellPicture = nullptr;
    QLabel* m_celsiusPicture = nullptr;
    QLabel* m_phUnitPicture = nullptr;
    QLabel* m_dotPicture = nullptr;
    QLabel* m_blankPicture = nullptr;
    ClickablePicture* m_logFolderIcon = nullptr;
    QLabel* m_greyLogFolderIcon = nullptr;
    QLabel* m_temperatureLabel = nullptr;
    QLabel* m_phLabel = nullptr;
    QLabel* m_outputsLabel = nullptr;
    QLabel* m_clockLabel = nullptr;
    QCheckBox* m_logBox = nullptr;
    PictureButton* m_portDownButton = nullptr;
    PictureButton* m_portUpButton = nullptr;
    QLineEdit* m_portNameEdit = nullptr;
    Switch* m_connectSwitch = nullptr;
    QTimer* m_blinkTimer = nullptr;
    // Windows and services beyond the display; not children, so the window's own
    // controls stay as they are.
    std::unique_ptr<ChartWindow> m_chartWindow;
    std::unique_ptr<AlarmNotifier> m_notifier;
};
