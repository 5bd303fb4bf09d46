#include "monitor/monitorwindow.h"

#include "controls/messages.h"
#include "controls/picturebutton.h"
#include "controls/switch.h"
#include "controls/windowstartup.h"
#include "core/placementfile.h"
#include "link/portlist.h"
#include "link/serialport.h"
#include "monitor/monitortray.h"
#include "monitor/notifier.h"
#include "monitor/pictures.h"
#include "monitor/preferences.h"
#include "remote/brokerdialog.h"
#include "remote/remotecontroller.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

QString caption()
{
    return QCoreApplication::translate("MonitorWindow", "Monitor pracy KELVOR II");
}

QString connectHint()
{
    return QCoreApplication::translate("MonitorWindow", "Połącz z KELVOR 2");
}

QString disconnectHint()
{
    return QCoreApplication::translate("MonitorWindow", "Rozłącz z KELVOR 2");
}

QString portHint()
{
    return QCoreApplication::translate("MonitorWindow", "Wybierz port do którego podłączony jest Kelvor II");
}
const QString DisplayFontFile = QStringLiteral("OCR.TTF");
// Why the display shows its placeholders while the port is open: said in the title and in
// the display's hint, never in a box that would stop the window.
QString silenceNote()
{
    return QCoreApplication::translate("MonitorWindow", "Brak danych ze sterownika od %1 s");
}
// A lost device and its return, said once each in the same places.
QString awaitingNote()
{
    return QCoreApplication::translate("MonitorWindow", "Urządzenie odłączone, ponowna próba co %1 s");
}
QString reconnectedNote()
{
    return QCoreApplication::translate("MonitorWindow", "Połączono ponownie o %1");
}
const QString CloseToTrayKey = QStringLiteral("tray/close_to_tray");
const QColor Alarm(255, 0, 0);
constexpr int BlinkInterval = 16; // a 1 ms window timer ticks about every 16 ms where the monitor began
constexpr int BlinkCycle = 29;
constexpr int BlankPhase = 15; // ticks 1..15 of the cycle
constexpr int DisplayPitch = 13;
constexpr int MaxKeptSizes = 64; // the clock makes a new text every second

QSize screenSize(const QSize& configured)
{
    if (!configured.isValid() && QGuiApplication::primaryScreen())
        return QGuiApplication::primaryScreen()->geometry().size();
    return configured;
}

} // namespace

MonitorWindow::MonitorWindow(SerialPort& port, const MonitorEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_environment(environment),
      m_clock(environment.clock ? *environment.clock : m_systemClock),
      m_session(port, environment.directory, m_clock, environment.locale)
{
    setWindowTitle(caption());
    // The window's own text (the port name) in the system's sans serif at 11 pixels.
    QFont windowFont(QStringLiteral("Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    m_controls = MonitorLayout::build(this);
    setHint(connectHint());
    bindControls();
    bindSession();

    QTimer* blinkTimer = this->blinkTimer();
    blinkTimer->setInterval(BlinkInterval);
    // Ticks land on a 16 ms time line even when several are taken at once; a coarse timer
    // could fire a long stride early.
    blinkTimer->setTimerType(Qt::PreciseTimer);
    connect(blinkTimer, &QTimer::timeout, this, &MonitorWindow::blinkTimeout);

    // The session needs the broker only to connect to a remote controller.
    m_storedBroker = BrokerSettings::load();
    m_session.setBrokerSettings(m_storedBroker);
    m_session.setPortSource([this] {
        startServices();
        return m_remoteDirectory.withLocal(m_environment.localPorts ? m_environment.localPorts()
                                                                    : PortList::present());
    });

    control(Control::DisplayPanel)->installEventFilter(this);
    makeActions();

    m_reopenTimer.setInterval(MonitorSession::PortRetryInterval);
    connect(&m_reopenTimer, &QTimer::timeout, this, &MonitorWindow::reopenLostPort);

    startUp();
    m_blinkClock.start();
    m_blinkDue = BlinkInterval;
    blinkTimer->start();
    // After the window is shown, in the event loop's first pass.
    QTimer::singleShot(0, this, &MonitorWindow::startServices);
}

// What the first frame does not show: the connection to the broker's list of remote
// controllers, the desktop's notification service and the tray's icon. Started once,
// in the event loop's first pass or earlier by whatever needs one of them.
void MonitorWindow::startServices()
{
    if (m_servicesStarted)
        return;
    m_servicesStarted = true;
    m_remoteDirectory.setBroker(m_storedBroker);
    m_notifier = std::make_unique<AlarmNotifier>();
    m_notifier->setEnabled(m_notificationsAction->isChecked());
    if (trayAvailable()) {
        m_tray = std::make_unique<MonitorTray>(
            caption(), QList<QAction*>{m_showAction, m_chartAction, m_notificationsAction,
                                       m_closeToTrayAction, nullptr, m_quitAction});
        connect(m_tray.get(), &MonitorTray::windowWanted, this, &MonitorWindow::showWindow);
        updateTray();
    }
}

AlarmNotifier& MonitorWindow::notifier()
{
    startServices();
    return *m_notifier;
}

RemoteDirectory& MonitorWindow::remoteDirectory()
{
    startServices();
    return m_remoteDirectory;
}

MonitorTray* MonitorWindow::tray()
{
    startServices();
    return m_tray.get();
}

MonitorWindow::~MonitorWindow() = default;

QString MonitorWindow::placementPath() const
{
    return m_environment.directory + QStringLiteral("/monitorK2.ini");
}

void MonitorWindow::bindControls()
{
    connect(control<ClickablePicture>(Control::LogFolderIcon), &ClickablePicture::clicked, this,
            &MonitorWindow::openLogFolder);
    auto* logBox = control<QCheckBox>(Control::LogBox);
    // The session follows the box whoever changes it; only a click holds the window.
    connect(logBox, &QCheckBox::toggled, &m_session, &MonitorSession::setLogging);
    connect(logBox, &QCheckBox::clicked, this, &MonitorWindow::holdLogBox);
    // The user's own choice of port or of the switch ends waiting for a lost device.
    for (Control arrow : {Control::PortUpButton, Control::PortDownButton})
        connect(control<PictureButton>(arrow), &QAbstractButton::clicked, this,
                &MonitorWindow::stopAwaitingDevice);
    connect(control<PictureButton>(Control::PortUpButton), &QAbstractButton::clicked, &m_session,
            &MonitorSession::stepPortUp);
    connect(control<PictureButton>(Control::PortDownButton), &QAbstractButton::clicked, &m_session,
            &MonitorSession::stepPortDown);
    auto* connectSwitch = control<Switch>(Control::ConnectSwitch);
    for (auto flipped : {&Switch::switchedOn, &Switch::switchedOff})
        connect(connectSwitch, flipped, this, &MonitorWindow::stopAwaitingDevice);
    connect(connectSwitch, &Switch::switchedOn, this, &MonitorWindow::connectPort);
    connect(connectSwitch, &Switch::switchedOff, this, &MonitorWindow::disconnectPort);
}

void MonitorWindow::makeActions()
{
    m_showAction = new QAction(tr("Pokaż okno"), this);
    connect(m_showAction, &QAction::triggered, this, &MonitorWindow::showWindow);
    m_chartAction = new QAction(tr("Wykres"), this);
    connect(m_chartAction, &QAction::triggered, this, &MonitorWindow::openChart);
    m_notificationsAction = new QAction(tr("Powiadomienia o alarmach"), this);
    m_notificationsAction->setCheckable(true);
    m_notificationsAction->setChecked(AlarmNotifier::storedEnabled());
    connect(m_notificationsAction, &QAction::toggled, this, &MonitorWindow::setNotificationsEnabled);
    m_closeToTrayAction = new QAction(tr("Zamykaj do zasobnika"), this);
    m_closeToTrayAction->setCheckable(true);
    m_closeToTrayAction->setChecked(MonitorPreferences::flag(CloseToTrayKey, false));
    connect(m_closeToTrayAction, &QAction::toggled, this, &MonitorWindow::setCloseToTray);
    m_quitAction = new QAction(tr("Zakończ"), this);
    connect(m_quitAction, &QAction::triggered, this, &MonitorWindow::quit);
    m_brokerAction = new QAction(BrokerDialog::title(), this);
    connect(m_brokerAction, &QAction::triggered, this, &MonitorWindow::editBroker);
}

bool MonitorWindow::trayAvailable() const
{
    return m_environment.systemTray ? m_environment.systemTray() : QSystemTrayIcon::isSystemTrayAvailable();
}

std::unique_ptr<QMenu> MonitorWindow::makeContextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    menu->addActions({m_chartAction, m_notificationsAction, m_brokerAction});
    return menu;
}

void MonitorWindow::bindSession()
{
    connect(&m_session, &MonitorSession::frameDecoded, this, &MonitorWindow::showFrame);
    connect(&m_session, &MonitorSession::frameDecoded, this, &MonitorWindow::feedNotifierAndChart);
    connect(&m_session, &MonitorSession::deviceLost, this, [this] { m_deviceLost = true; });
    connect(&m_session, &MonitorSession::connectedChanged, this, &MonitorWindow::showConnected);
    connect(&m_session, &MonitorSession::holdingChanged, this, &MonitorWindow::enableControls);
    connect(&m_session, &MonitorSession::connectedChanged, this, &MonitorWindow::chartFollowsPort);
    connect(&m_remoteHistory, &RemoteHistory::answered, this, [this](const HistorySummary& summary) {
        if (m_chartWindow)
            m_chartWindow->setServiceHistory(summary);
    });
    connect(&m_remoteHistory, &RemoteHistory::failed, this, [this](const QString& reason) {
        if (m_chartWindow)
            m_chartWindow->showHistoryProblem(reason);
    });
    connect(&m_session, &MonitorSession::frameSilenceChanged, this, &MonitorWindow::showFrameSilence);
    connect(&m_session, &MonitorSession::portSelected, this, &MonitorWindow::showPort);
    connect(&m_session, &MonitorSession::loggingSwitchedOff, this, &MonitorWindow::uncheckLogBox);
    connect(&m_session, &MonitorSession::errorOccurred, this, &MonitorWindow::showSessionError);
    connect(&m_session, &MonitorSession::portHeldByService, this, &MonitorWindow::offerService);
}

void MonitorWindow::startUp()
{
    m_session.selectPort(QStringLiteral("COM1"), 1);
    // A bad placement file is reported but never stops the rest of the start-up.
    WindowStartup::readPlacement(placementPath(), screenSize(m_environment.screenSize), *this);
    // A port named on the command line counts as chosen in the window.
    if (!m_environment.port.isEmpty())
        m_session.selectPort(m_environment.port,
                             PortList::numberOf(m_environment.port, m_session.portNumber()));
    showDisplayFont(WindowStartup::registerFont(m_environment.directory + u'/' + DisplayFontFile));
}

QRect MonitorWindow::firstRunFrame(const QSize& screen) const
{
    const QSize frame = MonitorLayout::DesignedFrameSize;
    return QRect(QPoint((screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2), frame);
}

QRect MonitorWindow::currentFrame() const
{
    return frameGeometry();
}

// The window sizes itself to its controls, so only the place is taken.
void MonitorWindow::placeFrame(const QRect& frame)
{
    move(frame.topLeft());
}

void MonitorWindow::takeStoredPort(const QString& name)
{
    m_session.selectPort(name, PlacementFile::portNumberFromName(name, m_session.portNumber()));
}

QString MonitorWindow::takeFirstRunPort()
{
    const PortList::Choice choice = PortList::firstRun(m_session.portSource()());
    m_session.selectPort(choice.name, choice.number);
    return m_session.portName();
}

// The display font: the folder's own font file where there is one, else OCR B.
void MonitorWindow::showDisplayFont(const QString& family)
{
    QFont font(family.isEmpty() ? QStringLiteral("OCR B") : family);
    font.setPixelSize(21);
    font.setBold(true);
    // Debian's OCR B runs wider than the display font the layout was drawn for; a
    // 13-pixel pitch keeps "25.3" clear of the unit and the clock inside the screen.
    const int advance = QFontMetrics(font).horizontalAdvance(u'0');
    if (advance > DisplayPitch)
        font.setLetterSpacing(QFont::AbsoluteSpacing, DisplayPitch - advance);
    m_displaySizes.clear();
    for (Control which : MonitorLayout::DisplayLabels) {
        label(which)->setFont(font);
        label(which)->adjustSize();
    }
}

void MonitorWindow::openChart()
{
    RemoteController* remote = m_session.remoteController();
    if (!m_chartWindow) {
        QString error;
        m_chartWindow = m_environment.chart ? m_environment.chart()
                                            : LiveChartModule::load(LiveChartModule::folders(), &error);
        if (!m_chartWindow) {
            qWarning("monitor: the chart cannot be loaded: %s",
                     qPrintable(error.isEmpty() ? QStringLiteral("no chart made") : error));
            Messages::showError(tr("Nie można otworzyć wykresu."));
            return;
        }
        m_chartWindow->setHistoryWanted([this](const HistoryRequest& request) { askHistory(request); });
        if (!remote)
            m_chartWindow->loadHistory(m_environment.directory, m_environment.locale);
    }
    QWidget* chart = m_chartWindow->widget();
    chart->show();
    chart->raise();
    chart->activateWindow();
    if (remote) {
        m_chartWindow->setHistoryFromService(true);
        // Otherwise asked as the controller comes online; one that never does ends the connection.
        if (remote->isOnline())
            askHistory(m_chartWindow->historyRequest());
    }
}

// On a remote controller the chart's history is the service's; back on a local port, the
// logs of the log folder again.
void MonitorWindow::chartFollowsPort(bool connected)
{
    if (!connected)
        return;
    RemoteController* remote = m_session.remoteController();
    if (!remote) {
        if (m_chartWindow && m_chartWindow->historyFromService())
            m_chartWindow->loadHistory(m_environment.directory, m_environment.locale);
        return;
    }
    if (m_chartWindow)
        m_chartWindow->setHistoryFromService(true);
    connect(remote, &RemoteController::online, this, [this] {
        if (m_chartWindow && m_chartWindow->widget()->isVisible() && m_chartWindow->historyFromService())
            askHistory(m_chartWindow->historyRequest());
    });
}

void MonitorWindow::askHistory(const HistoryRequest& request)
{
    RemoteController* remote = m_session.remoteController();
    if (!m_chartWindow)
        return;
    if (!remote)
        return m_chartWindow->showHistoryProblem(tr("brak połączenia ze sterownikiem zdalnym."));
    m_chartWindow->showHistoryLoading();
    m_remoteHistory.ask(*remote, request);
}

void MonitorWindow::setNotificationsEnabled(bool on)
{
    notifier().setEnabled(on);
    AlarmNotifier::storeEnabled(on);
    m_notificationsAction->setChecked(on);
}

void MonitorWindow::setCloseToTray(bool on)
{
    MonitorPreferences::setFlag(CloseToTrayKey, on);
    m_closeToTrayAction->setChecked(on);
}

bool MonitorWindow::closesToTray() const
{
    return m_closeToTrayAction->isChecked();
}

void MonitorWindow::showWindow()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void MonitorWindow::quit()
{
    m_quitting = true;
    close();
}

void MonitorWindow::contextMenuEvent(QContextMenuEvent* event)
{
    makeContextMenu()->exec(event->globalPos());
}

void MonitorWindow::editBroker()
{
    startServices();
    if (BrokerDialog::edit(m_remoteDirectory, this))
        m_session.setBrokerSettings(m_remoteDirectory.settings());
}

// A double click on the display opens the chart; the display itself takes no clicks.
bool MonitorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == control(Control::DisplayPanel) && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        openChart();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MonitorWindow::closeEvent(QCloseEvent* event)
{
    // A session that ends logs out through here too and must not be held up.
    const bool loggingOut = qApp && qApp->isSavingSession();
    startServices();
    if (m_tray && closesToTray() && !m_quitting && !loggingOut && trayAvailable()) {
        hide();
        event->ignore();
        return;
    }
    shutDown();
    event->accept();
    Q_EMIT finished();
}

// Nothing here may keep the window from closing: every error is shown and passed by.
void MonitorWindow::shutDown()
{
    m_reopenTimer.stop();
    WindowStartup::writePlacement(placementPath(), m_session.portName(), frameGeometry());
    m_session.finish();
    if (m_chartWindow)
        m_chartWindow->widget()->close();
}

void MonitorWindow::showFrame(const FrameDisplay& display)
{
    wakeBlink();
    setText(label(Control::TemperatureLabel), display.temperature);
    setText(label(Control::PhLabel), display.ph);
    setText(label(Control::OutputsLabel), display.strip);
    setText(label(Control::ClockLabel), display.clock);
    if (display.dayNight != DayNight::Unchanged) {
        control(Control::SunPicture)->setVisible(display.dayNight == DayNight::Day);
        control(Control::MoonPicture)->setVisible(display.dayNight == DayNight::Night);
    }
    if (display.indicator != Indicator::Unchanged) {
        control(Control::DotPicture)->setVisible(display.indicator == Indicator::Dot);
        control(Control::BlankPicture)->setVisible(display.indicator == Indicator::Blank);
        control(Control::BellPicture)->setVisible(display.indicator == Indicator::Bell);
    }
}

// The notifier hears of every frame; the chart, while it is open, of every frame whose values read.
void MonitorWindow::feedNotifierAndChart(const FrameDisplay& display)
{
    const MonitorState& state = m_session.state();
    notifier().observe(state, display.clock);
    updateTray();
    if (!m_chartWindow)
        return;
    bool temperatureRead = false;
    bool phRead = false;
    const float temperature = state.temperatureText.toFloat(&temperatureRead);
    const float ph = state.phText.toFloat(&phRead);
    // A frame may pass its test with text that is no number ("2x.5"); the chart skips it.
    if (temperatureRead && phRead)
        m_chartWindow->addSample({m_clock.now().toMSecsSinceEpoch(), temperature, ph, state.alarmOn()});
}

// A tick would change nothing: no alarm or bell blinks, the colours and texts are what
// the tick sets. Only the counter would move, and waking up makes up for it.
bool MonitorWindow::blinkIdle() const
{
    const bool placeholders = std::ranges::all_of(MonitorLayout::DisplayLabels, [this](Control which) {
        return label(which)->text() == MonitorLayout::placeholderOf(which);
    });
    const auto* connectSwitch = control<Switch>(Control::ConnectSwitch);
    if (!connectSwitch->isOn())
        return placeholders && connectSwitch->toolTip() == connectHint();
    if (m_session.isFrameSilent())
        return placeholders && connectSwitch->toolTip() == disconnectHint();
    const MonitorState& state = m_session.state();
    const QColor silver = MonitorPictures::silver();
    return state.bellBlink != 1 && state.temperatureAlarm != 1 && state.phAlarm != 1 &&
           label(Control::TemperatureLabel)->palette().color(QPalette::WindowText) == silver &&
           label(Control::PhLabel)->palette().color(QPalette::WindowText) == silver &&
           connectSwitch->toolTip() == disconnectHint();
}

namespace {

// Between two phase changes a tick changes nothing a user sees.
int ticksToPhaseChange(int counter)
{
    return counter <= BlankPhase ? BlankPhase + 1 - counter : BlinkCycle + 1 - counter;
}

} // namespace

// The timer's stride stands for the ticks it skipped: the counter moves by all of them.
void MonitorWindow::blinkTimeout()
{
    // A tick long overdue (a busy loop, a timer started from outside) begins a new time
    // line instead of catching up.
    const qint64 now = m_blinkClock.elapsed();
    m_blinkLastTick = now - m_blinkDue <= BlinkInterval ? m_blinkDue : now;
    if (control<Switch>(Control::ConnectSwitch)->isOn())
        m_blinkCounter = (m_blinkCounter - 1 + m_blinkStride - 1) % BlinkCycle + 1;
    blinkTick();
    if (blinkIdle())
        sleepBlink();
    else
        scheduleBlink(ticksToPhaseChange(m_blinkCounter));
}

// The next tick is due `ticks` ticks after the last one.
void MonitorWindow::scheduleBlink(int ticks)
{
    m_blinkStride = ticks;
    m_blinkSleptOn = control<Switch>(Control::ConnectSwitch)->isOn();
    m_blinkDue = m_blinkLastTick + qint64(ticks) * BlinkInterval;
    blinkTimer()->start(int(std::max<qint64>(0, m_blinkDue - m_blinkClock.elapsed())));
}

// Only the timer's own ticks put it to sleep: a timer stopped from outside stays stopped.
void MonitorWindow::sleepBlink()
{
    blinkTimer()->stop();
    m_blinkAsleep = true;
    m_blinkStride = 1;
    m_blinkSleptOn = control<Switch>(Control::ConnectSwitch)->isOn();
}

// Something changed: the counter moves on as if the timer had ticked all along (it stands
// still while the switch is off; switching wakes the timer first), and the next tick
// comes where it would have come.
void MonitorWindow::wakeBlink()
{
    if (!m_blinkAsleep && m_blinkStride == 1)
        return;
    qint64 passed = (m_blinkClock.elapsed() - m_blinkLastTick) / BlinkInterval;
    if (!m_blinkAsleep)
        passed = std::min<qint64>(passed, m_blinkStride - 1); // the stride's own tick is still to come
    if (m_blinkSleptOn)
        m_blinkCounter = int((m_blinkCounter - 1 + passed) % BlinkCycle) + 1;
    m_blinkLastTick += passed * BlinkInterval;
    m_blinkAsleep = false;
    scheduleBlink(1);
}

void MonitorWindow::blinkTick()
{
    if (!control<Switch>(Control::ConnectSwitch)->isOn()) {
        setHint(connectHint());
        showPlaceholders();
        return;
    }
    if (++m_blinkCounter >= BlinkCycle + 1)
        m_blinkCounter = 1;
    // Values of a controller that stopped talking would pass for live ones.
    if (m_session.isFrameSilent()) {
        showPlaceholders();
        setHint(disconnectHint());
        return;
    }
    const bool blankPhase = m_blinkCounter <= BlankPhase;
    const MonitorState& state = m_session.state();
    if (state.bellBlink == 1) {
        showPicture(label(Control::BellPicture), blankPhase);
        showPicture(label(Control::DotPicture), false);
        showPicture(label(Control::BlankPicture), false);
    }
    const struct
    {
        QLabel* label;
        int alarm;
        const QString& text;
    } values[] = {{label(Control::TemperatureLabel), state.temperatureAlarm, state.temperatureText},
                  {label(Control::PhLabel), state.phAlarm, state.phText}};
    for (const auto& value : values) {
        setColour(value.label, value.alarm == 1 ? Alarm : MonitorPictures::silver());
        if (value.alarm == 1)
            setText(value.label, blankPhase ? QStringLiteral("    ") : value.text);
    }
    for (Control which : MonitorLayout::DisplayLabels) {
        const QPoint place = MonitorLayout::placeOf(which);
        if (label(which)->pos() != place)
            label(which)->move(place);
    }
    setHint(disconnectHint());
}

void MonitorWindow::showPlaceholders()
{
    for (Control which : MonitorLayout::DisplayLabels)
        setText(label(which), MonitorLayout::placeholderOf(which));
}

// The next tick shows the placeholders, or a returning frame has already shown its values.
void MonitorWindow::showFrameSilence(bool /*silent*/)
{
    wakeBlink();
    updateTitle();
    updateTray();
}

// The title and the display's hint say why the display shows no values: a silent link
// first, else a lost device or its return.
void MonitorWindow::updateTitle()
{
    const QString note =
        m_session.isFrameSilent() ? silenceNote().arg((m_session.frameTimeout() + 999) / 1000) : m_linkNote;
    // The note first, where a narrow title bar still shows it, and the caption after Qt's own
    // separator: Qt then does not append the application's name a second time.
    setWindowTitle(note.isEmpty() ? caption() : note + QStringLiteral(" \u2014 ") + caption());
    control(Control::DisplayPanel)->setToolTip(note);
}

void MonitorWindow::updateTray()
{
    if (!m_tray)
        return;
    TrayLink link = TrayLink::Disconnected;
    if (m_session.isConnected())
        link = m_session.isFrameSilent() ? TrayLink::Silent : TrayLink::Connected;
    else if (m_awaitingDevice)
        link = TrayLink::AwaitingDevice;
    const MonitorState& state = m_session.state();
    m_tray->show(trayLook(link, state.temperatureAlarm == 1, state.phAlarm == 1));
}

// An attempt of the timer's fails quietly: the title already says the device is awaited.
void MonitorWindow::showSessionError(const QString& text)
{
    if (!m_reopening)
        Messages::showError(text);
}

void MonitorWindow::awaitLostDevice(bool logging)
{
    m_awaitingDevice = true;
    m_loggedBeforeLoss = logging;
    m_linkNote = awaitingNote().arg(MonitorSession::PortRetryInterval / 1000);
    m_reopenTimer.start();
    updateTitle();
    updateTray();
}

// The switch is set as the user sets it and the port opened the same way, so the line sees
// what it sees at a switch-on.
void MonitorWindow::reopenLostPort()
{
    if (!m_awaitingDevice || m_session.isConnected())
        return;
    auto* connectSwitch = control<Switch>(Control::ConnectSwitch);
    {
        const QSignalBlocker quiet(connectSwitch);
        connectSwitch->setOn(true);
    }
    m_reopening = true;
    connectPort();
    m_reopening = false;
    if (!m_session.isConnected()) {
        const QSignalBlocker quiet(connectSwitch);
        connectSwitch->setOn(false);
        return;
    }
    m_awaitingDevice = false;
    m_reopenTimer.stop();
    m_linkNote = reconnectedNote().arg(m_clock.now().toString(QStringLiteral("HH:mm:ss")));
    if (m_loggedBeforeLoss)
        control<QCheckBox>(Control::LogBox)->setChecked(true);
    updateTitle();
    updateTray();
}

void MonitorWindow::stopAwaitingDevice()
{
    m_reopenTimer.stop();
    const bool wasAwaiting = m_awaitingDevice;
    m_awaitingDevice = false;
    if (m_linkNote.isEmpty() && !wasAwaiting)
        return;
    m_linkNote.clear();
    updateTitle();
    updateTray();
}

// Every tick names the switch's next action; a hint already shown is not set again.
void MonitorWindow::setHint(const QString& hint)
{
    QWidget* connectSwitch = control(Control::ConnectSwitch);
    if (connectSwitch->toolTip() != hint)
        connectSwitch->setToolTip(hint);
}

// A port that will not open is reported by the session; the switch stays on and nothing
// else changes.
void MonitorWindow::connectPort()
{
    wakeBlink();
    m_session.connectPort();
}

void MonitorWindow::disconnectPort()
{
    wakeBlink();
    m_session.disconnectPort();
}

// Enabled by state, as the connection and the session's hold allow: what a hold refuses is
// refused by a disabled control, while the window keeps blinking and taking frames.
void MonitorWindow::enableControls()
{
    const bool connected = m_session.isConnected();
    const bool held = m_session.isHolding();
    for (Control portSelection : {Control::PortNameEdit, Control::PortDownButton, Control::PortUpButton})
        control(portSelection)->setEnabled(!connected && !held);
    control(Control::LogBox)->setEnabled(connected && !held);
    control(Control::ConnectSwitch)->setEnabled(!held);
}

void MonitorWindow::showConnected(bool connected)
{
    wakeBlink();
    enableControls();
    control(Control::LogFolderIcon)->setVisible(connected);
    control(Control::GreyLogFolderIcon)->setVisible(!connected);
    auto* logBox = control<QCheckBox>(Control::LogBox);
    updateTray();
    if (connected) {
        control(Control::BellPicture)->show();
        control(Control::DotPicture)->hide();
        control(Control::BlankPicture)->hide();
        return;
    }
    const bool loggedAtTheEnd = logBox->isChecked();
    logBox->setChecked(false);
    // The session may end the connection itself (the device went away): the switch follows
    // without asking the session a second time.
    auto* connectSwitch = control<Switch>(Control::ConnectSwitch);
    {
        const QSignalBlocker quiet(connectSwitch);
        connectSwitch->setOn(false);
    }
    // Before the session's hold and its box about the loss: the device may be back meanwhile.
    if (std::exchange(m_deviceLost, false))
        awaitLostDevice(loggedAtTheEnd);
}

// The field shows a short form of a path; the hint and the placement file the whole.
void MonitorWindow::showPort(const QString& name)
{
    auto* field = control<QLineEdit>(Control::PortNameEdit);
    field->setText(PortList::displayName(name));
    // A remote controller's name may be longer than the field: its start is shown.
    field->setCursorPosition(0);
    field->setToolTip(PortList::fieldHint(portHint(), name));
}

// The service holds the port and publishes the controller: the user may take it from there,
// with the switch that is already on.
void MonitorWindow::offerService(const QString& text, const QString& address)
{
    if (m_reopening)
        return;
    const QString question = text + QStringLiteral("\n\n") + tr("Połączyć się ze sterownikiem przez usługę?");
    if (Messages::ask(question, Messages::applicationTitle(), QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    m_session.selectPort(address, m_session.portNumber());
    m_session.connectPort();
}

void MonitorWindow::uncheckLogBox()
{
    control<QCheckBox>(Control::LogBox)->setChecked(false);
}

void MonitorWindow::holdLogBox()
{
    m_session.holdAfterLogClick();
}

void MonitorWindow::openLogFolder()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_environment.directory));
}

// The four display labels share one font and frame, so a text's size is measured once:
// a blinking value alternates between two texts many times a second.
void MonitorWindow::setText(QLabel* label, const QString& text)
{
    if (label->text() == text)
        return;
    label->setText(text);
    const auto kept = m_displaySizes.constFind(text);
    if (kept != m_displaySizes.cend()) {
        label->resize(*kept);
        return;
    }
    label->adjustSize();
    if (m_displaySizes.size() >= MaxKeptSizes)
        m_displaySizes.clear();
    m_displaySizes.insert(text, label->size());
}

// A picture already showing (or hidden) is left alone: no event, no repaint.
void MonitorWindow::showPicture(QLabel* picture, bool shown)
{
    if (picture->isHidden() == shown)
        picture->setVisible(shown);
}

void MonitorWindow::setColour(QLabel* label, const QColor& colour)
{
    if (label->palette().color(QPalette::WindowText) == colour)
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}
