#include "monitor/monitorwindow.h"

#include "controls/messages.h"
#include "controls/picturebutton.h"
#include "controls/switch.h"
#include "core/placementfile.h"
#include "link/portlist.h"
#include "link/serialport.h"
#include "monitor/chartwindow.h"
#include "monitor/notifier.h"
#include "monitor/pictures.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

const QString Caption = QStringLiteral("Monitor pracy KELVOR II");
const QString ConnectHint = QStringLiteral("Połącz z KELVOR 2");
const QString DisconnectHint = QStringLiteral("Rozłącz z KELVOR 2");
const QString PortHint = QStringLiteral("Wybierz port do którego podłączony jest Kelvor II");
const QString TemperaturePlaceholder = QStringLiteral("--.-");
const QString PhPlaceholder = QStringLiteral("-.--");
const QString StripPlaceholder = QStringLiteral("[----------]");
const QString ClockPlaceholder = QStringLiteral("--- --:--:--");
// Why the display shows its placeholders while the port is open: said in the title and in
// the display's hint, never in a box that would stop the window.
const QString SilenceNote = QStringLiteral("Brak danych ze sterownika od %1 s");
const QColor Alarm(255, 0, 0);
constexpr int BlinkInterval = 16; // a 1 ms window timer ticks about every 16 ms where the monitor began
constexpr int BlinkCycle = 29;
constexpr int BlankPhase = 15; // ticks 1..15 of the cycle
constexpr int DesignedWidth = 425;
constexpr int DesignedHeight = 158;
const QPoint DesignedPlace(366, 231);
constexpr int DisplayPitch = 13;
const QPoint TemperaturePlace(40, 42);
const QPoint ClockPlace(160, 42);
const QPoint PhPlace(40, 72);
const QPoint OutputsPlace(160, 72);
constexpr int MaxKeptSizes = 64; // the clock makes a new text every second

// The designer's names of the controls: tests, the layout and the placement of every
// control know them, so they stay; the code speaks of what each one does.
enum class Control
{
    Window,
    DisplayPanel,
    BackgroundPicture,
    CelsiusPicture,
    MoonPicture,
    SunPicture,
    PhUnitPicture,
    BlankPicture,
    DotPicture,
    BellPicture,
    TemperatureLabel,
    ClockLabel,
    PhLabel,
    OutputsLabel,
    LogFolderIcon,
    GreyLogFolderIcon,
    LogBox,
    PortUpButton,
    PortDownButton,
    PortNameEdit,
    ConnectSwitch,
    BlinkTimer,
};

constexpr struct
{
    Control control;
    const char* objectName;
} ObjectNames[] = {
    {Control::Window, "Form1"},
    {Control::DisplayPanel, "SecretPanel1"},
    {Control::BackgroundPicture, "Image1"},
    {Control::CelsiusPicture, "Image5"},
    {Control::MoonPicture, "Image2"},
    {Control::SunPicture, "Image3"},
    {Control::PhUnitPicture, "Image6"},
    {Control::BlankPicture, "Image8"},
    {Control::DotPicture, "Image7"},
    {Control::BellPicture, "Image4"},
    {Control::TemperatureLabel, "Label1"},
    {Control::ClockLabel, "Label14"},
    {Control::PhLabel, "Label2"},
    {Control::OutputsLabel, "Label3"},
    {Control::LogFolderIcon, "Image9"},
    {Control::GreyLogFolderIcon, "Image10"},
    {Control::LogBox, "CheckBox1"},
    {Control::PortUpButton, "SpeedButton2"},
    {Control::PortDownButton, "SpeedButton1"},
    {Control::PortNameEdit, "Edit1"},
    {Control::ConnectSwitch, "RxSwitch1"},
    {Control::BlinkTimer, "Timer1"},
};

QString objectName(Control control)
{
    for (const auto& entry : ObjectNames) {
        if (entry.control == control)
            return QString::fromLatin1(entry.objectName);
    }
    return QString();
}

template <class T> T* named(T* object, Control control)
{
    object->setObjectName(objectName(control));
    return object;
}

} // namespace

void ClickablePicture::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    // A click is the left button; the others do nothing here.
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}

MonitorWindow::MonitorWindow(SerialPort& port, const MonitorEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_environment(environment),
      m_clock(environment.clock ? *environment.clock : m_systemClock),
      m_session(port, environment.directory, m_clock, environment.locale)
{
    named(this, Control::Window);
    setWindowTitle(Caption);
    setWindowIcon(MonitorPictures::appIcon());
    setFixedSize(ClientSize);
    move(DesignedPlace);
    // The window's own text (the port name) in the system's sans serif at 11 pixels.
    QFont windowFont(QStringLiteral("Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    buildControls();
    bindSession();

    m_blinkTimer = named(new QTimer(this), Control::BlinkTimer);
    m_blinkTimer->setInterval(BlinkInterval);
    // Ticks land on a 16 ms time line even when several are taken at once; a coarse timer
    // could fire a long stride early.
    m_blinkTimer->setTimerType(Qt::PreciseTimer);
    connect(m_blinkTimer, &QTimer::timeout, this, &MonitorWindow::blinkTimeout);

    m_notifier = std::make_unique<AlarmNotifier>();
    m_notifier->setEnabled(AlarmNotifier::storedEnabled());
    m_displayPanel->installEventFilter(this);

    startUp();
    m_blinkClock.start();
    m_blinkDue = BlinkInterval;
    m_blinkTimer->start();
}

MonitorWindow::~MonitorWindow() = default;

QString MonitorWindow::placementPath() const
{
    return m_environment.directory + QStringLiteral("/monitorK2.ini");
}

void MonitorWindow::buildControls()
{
    m_displayPanel = named(new QWidget(this), Control::DisplayPanel);
    m_displayPanel->setGeometry(0, 0, 367, 131);

    auto picture = [](QWidget* parent, Control control, const QRect& place, const QPixmap& pixmap) {
        auto* label = named(new QLabel(parent), control);
        label->setGeometry(place);
        label->setPixmap(pixmap);
        return label;
    };
    const QSize symbol = MonitorPictures::SymbolSize;
    m_backgroundPicture = picture(m_displayPanel, Control::BackgroundPicture, QRect(0, 0, 367, 131),
                                  MonitorPictures::displayPanel(QSize(367, 131)));
    m_celsiusPicture = picture(m_displayPanel, Control::CelsiusPicture, QRect(QPoint(97, 42), symbol),
                               MonitorPictures::celsius());
    // Created in stacking order: the sun lies over the moon, the bell over the dot over the blank.
    m_moonPicture = picture(m_displayPanel, Control::MoonPicture, QRect(QPoint(128, 42), symbol),
                            MonitorPictures::moon());
    m_sunPicture =
        picture(m_displayPanel, Control::SunPicture, QRect(QPoint(128, 42), symbol), MonitorPictures::sun());
    m_phUnitPicture =
        picture(m_displayPanel, Control::PhUnitPicture, QRect(QPoint(97, 72), symbol), MonitorPictures::ph());
    m_blankPicture = picture(m_displayPanel, Control::BlankPicture, QRect(QPoint(128, 72), symbol),
                             MonitorPictures::blank());
    m_dotPicture =
        picture(m_displayPanel, Control::DotPicture, QRect(QPoint(128, 72), symbol), MonitorPictures::dot());
    m_bellPicture = picture(m_displayPanel, Control::BellPicture, QRect(QPoint(128, 72), symbol),
                            MonitorPictures::bell());

    auto display = [this](Control control, QPoint place, const QString& text) {
        auto* label = named(new QLabel(text, m_displayPanel), control);
        // The texts come from the controller's line: never markup.
        label->setTextFormat(Qt::PlainText);
        label->move(place);
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, MonitorPictures::displayColour());
        palette.setColor(QPalette::WindowText, MonitorPictures::silver());
        label->setPalette(palette);
        // Sized once the display font is known: measuring in the window's font first
        // would load a face that no display text is drawn in.
        return label;
    };
    m_temperatureLabel = display(Control::TemperatureLabel, TemperaturePlace, TemperaturePlaceholder);
    m_clockLabel = display(Control::ClockLabel, ClockPlace, ClockPlaceholder);
    m_phLabel = display(Control::PhLabel, PhPlace, PhPlaceholder);
    m_outputsLabel = display(Control::OutputsLabel, OutputsPlace, StripPlaceholder);

    m_logFolderIcon = named(new ClickablePicture(this), Control::LogFolderIcon);
    m_logFolderIcon->setGeometry(370, 5, 25, 25);
    m_logFolderIcon->setPixmap(MonitorPictures::spreadsheet(true));
    m_logFolderIcon->setCursor(Qt::PointingHandCursor);
    m_logFolderIcon->setToolTip(QStringLiteral("Plik Excela"));
    m_logFolderIcon->hide();
    connect(m_logFolderIcon, &ClickablePicture::clicked, this, [this] { openLogFolder(); });
    m_greyLogFolderIcon =
        picture(this, Control::GreyLogFolderIcon, QRect(370, 5, 25, 25), MonitorPictures::spreadsheet(false));

    m_logBox = named(new QCheckBox(this), Control::LogBox);
    m_logBox->setGeometry(398, 10, 17, 17);
    m_logBox->setCursor(Qt::PointingHandCursor);
    m_logBox->setToolTip(QStringLiteral("Zapisz do pliku Excela CSV"));
    m_logBox->setEnabled(false);
    // The session follows the box whoever changes it; only a click holds the window.
    connect(m_logBox, &QCheckBox::toggled, &m_session, &MonitorSession::setLogging);
    connect(m_logBox, &QCheckBox::clicked, this, [this] { holdLogBox(); });

    auto arrow = [this](Control control, const QRect& place, bool up, const char* hint) {
        auto* button = named(new PictureButton(this), control);
        button->setGeometry(place);
        button->setPicture(MonitorPictures::triangle(up, place.size()));
        button->setToolTip(QString::fromLatin1(hint));
        return button;
    };
    m_portUpButton = arrow(Control::PortUpButton, QRect(368, 38, 49, 16), true, "+");
    m_portDownButton = arrow(Control::PortDownButton, QRect(368, 79, 49, 16), false, "-");
    connect(m_portUpButton, &QAbstractButton::clicked, &m_session, &MonitorSession::stepPortUp);
    connect(m_portDownButton, &QAbstractButton::clicked, &m_session, &MonitorSession::stepPortDown);

    // Given its bold face before it joins the window: a line edit lays its text out in each
    // face it is given, and the window's regular face is drawn nowhere else.
    QFont bold = font();
    bold.setBold(true);
    m_portNameEdit = named(new QLineEdit(QStringLiteral("COM1")), Control::PortNameEdit);
    m_portNameEdit->setFont(bold);
    m_portNameEdit->setParent(this);
    m_portNameEdit->setGeometry(368, 56, 49, 21);
    m_portNameEdit->setReadOnly(true);
    m_portNameEdit->setToolTip(PortHint);

    m_connectSwitch = named(new Switch(this), Control::ConnectSwitch);
    m_connectSwitch->setGeometry(368, 97, 49, 33);
    m_connectSwitch->setPictures(MonitorPictures::switchPicture(true, QSize(49, 33)),
                                 MonitorPictures::switchPicture(false, QSize(49, 33)));
    m_connectSwitch->setCursor(Qt::PointingHandCursor);
    m_connectSwitch->setToolTip(ConnectHint);
    connect(m_connectSwitch, &Switch::switchedOn, this, [this] { connectPort(); });
    connect(m_connectSwitch, &Switch::switchedOff, this, [this] { disconnectPort(); });
}

void MonitorWindow::bindSession()
{
    connect(&m_session, &MonitorSession::frameDecoded, this, &MonitorWindow::showFrame);
    connect(&m_session, &MonitorSession::frameDecoded, this, [this](const FrameDisplay& display) {
        const MonitorState& state = m_session.state();
        m_notifier->observe(state, display.clock);
        if (!m_chartWindow)
            return;
        bool temperatureRead = false;
        bool phRead = false;
        const float temperature = state.temperatureText.toFloat(&temperatureRead);
        const float ph = state.phText.toFloat(&phRead);
        // A frame may pass its test with text that is no number ("2x.5"); the chart skips it.
        if (temperatureRead && phRead)
            m_chartWindow->addSample({m_clock.now().toMSecsSinceEpoch(), temperature, ph,
                                      state.alarmOn()});
    });
    connect(&m_session, &MonitorSession::connectedChanged, this, &MonitorWindow::showConnected);
    connect(&m_session, &MonitorSession::frameSilenceChanged, this, &MonitorWindow::showFrameSilence);
    // The field shows a short form of a path; the hint and the placement file the whole.
    connect(&m_session, &MonitorSession::portSelected, this, [this](const QString& name) {
        m_portNameEdit->setText(PortList::displayName(name));
        m_portNameEdit->setToolTip(PortList::fieldHint(PortHint, name));
    });
    connect(&m_session, &MonitorSession::loggingSwitchedOff, m_logBox,
            [this] { m_logBox->setChecked(false); });
    connect(&m_session, &MonitorSession::errorOccurred, this,
            [](const QString& text) { Messages::showError(text); });
}

void MonitorWindow::startUp()
{
    m_session.selectPort(QStringLiteral("COM1"), 1);
    // A bad placement file is reported but never stops the rest of the start-up.
    Messages::guarded([this] {
        const PlacementFile::Reading reading = PlacementFile::read(placementPath());
        if (reading.found == PlacementFile::Reading::Found::NoFile)
            firstRun();
        else if (reading.found == PlacementFile::Reading::Found::FiveLines)
            readPlacement(reading);
        // any other count: left alone until closing rewrites it
    });
    // A port named on the command line counts as chosen in the window.
    if (!m_environment.port.isEmpty())
        m_session.selectPort(m_environment.port,
                             PortList::numberOf(m_environment.port, m_session.portNumber()));
    registerFont();
}

namespace {

QSize screenSize(const QSize& configured)
{
    if (!configured.isValid() && QGuiApplication::primaryScreen())
        return QGuiApplication::primaryScreen()->geometry().size();
    return configured;
}

QPoint firstRunPlace(const QSize& screen)
{
    return QPoint((screen.width() - DesignedWidth) / 2, (screen.height() - DesignedHeight) / 2);
}

} // namespace

void MonitorWindow::readPlacement(const PlacementFile::Reading& reading)
{
    // What came before a bad line stays set; the window stays on the screen.
    const QString& name = reading.placement.portName;
    m_session.selectPort(name, PlacementFile::portNumberFromName(name, m_session.portNumber()));
    // The window sizes itself to its controls, so only the place is taken.
    const QSize screen = screenSize(m_environment.screenSize);
    const QRect firstRun(firstRunPlace(screen), QSize(DesignedWidth, DesignedHeight));
    move(PlacementFile::frameOnScreen(reading, frameGeometry(), QRect(QPoint(0, 0), screen), firstRun)
             .topLeft());
    if (reading.error)
        throw *reading.error;
}

void MonitorWindow::firstRun()
{
    const QSize screen = screenSize(m_environment.screenSize);
    if (PlacementFile::screenTooSmall(screen))
        Messages::inform(PlacementFile::smallScreenMessage());
    const QPoint place = firstRunPlace(screen);
    move(place);
    m_session.selectPort(QStringLiteral("COM1"), m_session.portNumber());
    PlacementFile::write(placementPath(), m_session.portName(),
                         QRect(place, QSize(DesignedWidth, DesignedHeight)));
}

void MonitorWindow::registerFont()
{
    QString family = QStringLiteral("OCR B");
    const QString file = m_environment.directory + QStringLiteral("/OCR.TTF");
    if (QFile::exists(file)) {
        const int id = QFontDatabase::addApplicationFont(file);
        if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
            family = QFontDatabase::applicationFontFamilies(id).first();
    }
    QFont font(family);
    font.setPixelSize(21);
    font.setBold(true);
    // Debian's OCR B runs wider than the display font the layout was drawn for; a
    // 13-pixel pitch keeps "25.3" clear of the unit and the clock inside the screen.
    const int advance = QFontMetrics(font).horizontalAdvance(u'0');
    if (advance > DisplayPitch)
        font.setLetterSpacing(QFont::AbsoluteSpacing, DisplayPitch - advance);
    m_displaySizes.clear();
    for (QLabel* label : {m_temperatureLabel, m_phLabel, m_outputsLabel, m_clockLabel}) {
        label->setFont(font);
        label->adjustSize();
    }
}

void MonitorWindow::openChart()
{
    if (!m_chartWindow) {
        m_chartWindow = std::make_unique<ChartWindow>();
        m_chartWindow->loadHistory(m_environment.directory, m_environment.locale);
    }
    m_chartWindow->show();
    m_chartWindow->raise();
    m_chartWindow->activateWindow();
}

void MonitorWindow::setNotificationsEnabled(bool on)
{
    m_notifier->setEnabled(on);
    AlarmNotifier::storeEnabled(on);
}

void MonitorWindow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Wykres"), this, &MonitorWindow::openChart);
    QAction* notifications = menu.addAction(QStringLiteral("Powiadomienia o alarmach"));
    notifications->setCheckable(true);
    notifications->setChecked(m_notifier->isEnabled());
    connect(notifications, &QAction::toggled, this, &MonitorWindow::setNotificationsEnabled);
    menu.exec(event->globalPos());
}

// A double click on the display opens the chart; the display itself takes no clicks.
bool MonitorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_displayPanel && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        openChart();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MonitorWindow::closeEvent(QCloseEvent* event)
{
    shutDown();
    event->accept();
}

// Nothing here may keep the window from closing: every error is shown and passed by.
void MonitorWindow::shutDown()
{
    const QRect frame = frameGeometry();
    Messages::guarded([&] { PlacementFile::write(placementPath(), m_session.portName(), frame); });
    m_session.finish();
    if (m_chartWindow)
        m_chartWindow->close();
}

void MonitorWindow::showFrame(const FrameDisplay& display)
{
    wakeBlink();
    setText(m_temperatureLabel, display.temperature);
    setText(m_phLabel, display.ph);
    setText(m_outputsLabel, display.strip);
    setText(m_clockLabel, display.clock);
    if (display.dayNight != DayNight::Unchanged) {
        m_sunPicture->setVisible(display.dayNight == DayNight::Day);
        m_moonPicture->setVisible(display.dayNight == DayNight::Night);
    }
    if (display.indicator != Indicator::Unchanged) {
        m_dotPicture->setVisible(display.indicator == Indicator::Dot);
        m_blankPicture->setVisible(display.indicator == Indicator::Blank);
        m_bellPicture->setVisible(display.indicator == Indicator::Bell);
    }
}

// A tick would change nothing: no alarm or bell blinks, the colours and texts are what
// the tick sets. Only the counter would move, and waking up makes up for it.
bool MonitorWindow::blinkIdle() const
{
    const bool placeholders =
        m_temperatureLabel->text() == TemperaturePlaceholder && m_phLabel->text() == PhPlaceholder &&
        m_outputsLabel->text() == StripPlaceholder && m_clockLabel->text() == ClockPlaceholder;
    if (!m_connectSwitch->isOn())
        return placeholders && m_connectSwitch->toolTip() == ConnectHint;
    if (m_session.isFrameSilent())
        return placeholders && m_connectSwitch->toolTip() == DisconnectHint;
    const MonitorState& state = m_session.state();
    const QColor silver = MonitorPictures::silver();
    return state.bellBlink != 1 && state.temperatureAlarm != 1 && state.phAlarm != 1 &&
           m_temperatureLabel->palette().color(QPalette::WindowText) == silver &&
           m_phLabel->palette().color(QPalette::WindowText) == silver &&
           m_connectSwitch->toolTip() == DisconnectHint;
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
    if (m_connectSwitch->isOn())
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
    m_blinkSleptOn = m_connectSwitch->isOn();
    m_blinkDue = m_blinkLastTick + qint64(ticks) * BlinkInterval;
    m_blinkTimer->start(int(std::max<qint64>(0, m_blinkDue - m_blinkClock.elapsed())));
}

// Only the timer's own ticks put it to sleep: a timer stopped from outside stays stopped.
void MonitorWindow::sleepBlink()
{
    m_blinkTimer->stop();
    m_blinkAsleep = true;
    m_blinkStride = 1;
    m_blinkSleptOn = m_connectSwitch->isOn();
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
    if (!m_connectSwitch->isOn()) {
        setHint(ConnectHint);
        showPlaceholders();
        return;
    }
    if (++m_blinkCounter >= BlinkCycle + 1)
        m_blinkCounter = 1;
    // Values of a controller that stopped talking would pass for live ones.
    if (m_session.isFrameSilent()) {
        showPlaceholders();
        setHint(DisconnectHint);
        return;
    }
    const bool blankPhase = m_blinkCounter <= BlankPhase;
    const MonitorState& state = m_session.state();
    if (state.bellBlink == 1) {
        showPicture(m_bellPicture, blankPhase);
        showPicture(m_dotPicture, false);
        showPicture(m_blankPicture, false);
    }
    const struct
    {
        QLabel* label;
        int alarm;
        const QString& text;
    } values[] = {{m_temperatureLabel, state.temperatureAlarm, state.temperatureText},
                  {m_phLabel, state.phAlarm, state.phText}};
    for (const auto& value : values) {
        setColour(value.label, value.alarm == 1 ? Alarm : MonitorPictures::silver());
        if (value.alarm == 1)
            setText(value.label, blankPhase ? QStringLiteral("    ") : value.text);
    }
    const struct
    {
        QLabel* label;
        QPoint place;
    } places[] = {{m_temperatureLabel, TemperaturePlace},
                  {m_phLabel, PhPlace},
                  {m_outputsLabel, OutputsPlace},
                  {m_clockLabel, ClockPlace}};
    for (const auto& [label, place] : places) {
        if (label->pos() != place)
            label->move(place);
    }
    setHint(DisconnectHint);
}

void MonitorWindow::showPlaceholders()
{
    setText(m_temperatureLabel, TemperaturePlaceholder);
    setText(m_phLabel, PhPlaceholder);
    setText(m_outputsLabel, StripPlaceholder);
    setText(m_clockLabel, ClockPlaceholder);
}

// The next tick shows the placeholders, or a returning frame has already shown its values.
void MonitorWindow::showFrameSilence(bool silent)
{
    wakeBlink();
    const QString note = SilenceNote.arg((m_session.frameTimeout() + 999) / 1000);
    setWindowTitle(silent ? Caption + QStringLiteral(" – ") + note : Caption);
    m_displayPanel->setToolTip(silent ? note : QString());
}

// Every tick names the switch's next action; a hint already shown is not set again.
void MonitorWindow::setHint(const QString& hint)
{
    if (m_connectSwitch->toolTip() != hint)
        m_connectSwitch->setToolTip(hint);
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

void MonitorWindow::showConnected(bool connected)
{
    wakeBlink();
    m_portNameEdit->setEnabled(!connected);
    m_portDownButton->setEnabled(!connected);
    m_portUpButton->setEnabled(!connected);
    m_logFolderIcon->setVisible(connected);
    m_greyLogFolderIcon->setVisible(!connected);
    m_logBox->setEnabled(connected);
    if (connected) {
        m_bellPicture->show();
        m_dotPicture->hide();
        m_blankPicture->hide();
        return;
    }
    m_logBox->setChecked(false);
    // The session may end the connection itself (the device went away): the switch follows
    // without asking the session a second time.
    const QSignalBlocker quiet(m_connectSwitch);
    m_connectSwitch->setOn(false);
}

void MonitorWindow::holdLogBox()
{
    m_logBox->setEnabled(false);
    m_session.holdAfterLogClick();
    m_logBox->setEnabled(true);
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
