#include "configurator/mainform.h"

#include "configurator/editorbehaviour.h"
#include "configurator/layout.h"
#include "configurator/pictures.h"
#include "configurator/startup.h"
#include "controls/gauge.h"
#include "controls/messages.h"
#include "controls/picturebutton.h"
#include "controls/switch.h"
#include "controls/windowstartup.h"
#include "core/errors.h"
#include "core/placementfile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr int WheelStep = 10;

// The eight editor sections and three boxes that open only while connected, besides the
// control panel.
const char* const ConnectedOnly[] = {"GroupBox2",    "GroupBox3",    "GroupBox5",   "GroupBox7",
                                     "GroupBox8",    "GroupBox13",   "GroupBox1",   "GroupBox9",
                                     "CheckBox1018", "CheckBox1019", "CheckBox1020"};
const Control PortSelection[] = {Control::PortNameEdit, Control::PortDownButton, Control::PortUpButton};

struct PanelButton
{
    Control button;
    std::optional<Control> cover;
    Pictures::Glyph glyph;
};

const PanelButton PanelButtons[] = {
    {Control::LoadFileButton, Control::LoadFileCover, Pictures::Glyph::OpenFile},
    {Control::SaveFileButton, Control::SaveFileCover, Pictures::Glyph::SaveFile},
    {Control::DefaultsButton, Control::DefaultsCover, Pictures::Glyph::Defaults},
    {Control::ReadButton, Control::ReadCover, Pictures::Glyph::ReadController},
    {Control::SendButton, Control::SendCover, Pictures::Glyph::SendController},
    {Control::FactoryResetButton, Control::FactoryResetCover, Pictures::Glyph::FactoryReset},
    {Control::ClockButton, Control::ClockCover, Pictures::Glyph::Clock},
    {Control::ClockPanelSet, std::nullopt, Pictures::Glyph::SetTime},
    {Control::ClockPanelExit, std::nullopt, Pictures::Glyph::Exit},
};

} // namespace

MainForm::MainForm(SettingsImage& image, QWidget* parent) : QWidget(parent), m_image(image)
{
    setObjectName(controlName(Control::Window));
    setWindowTitle(tr("Konfigurator komputera akwariowego KELVOR II"));
    setFont(Layout::windowFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Layout::ActiveBorder);
    // Locked sections stay readable on the grey background.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(108, 108, 108));
    setPalette(palette);
    setAutoFillBackground(true);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // A click on a button, label or frame would otherwise move the focus here and end
    // the typing in an edit that a button's handler is about to read.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->verticalScrollBar()->setTracking(true);
    m_scrollArea->viewport()->setBackgroundRole(QPalette::Window);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("content"));
    m_content->setFixedSize(777, 1607);
    // In place before its controls are made: reparenting it afterwards would resolve the
    // palette and font of all of them again.
    m_scrollArea->setWidget(m_content);
    m_controls = Layout::build(m_content);
    placePictures();
    m_portHint = control(Control::PortNameEdit)->toolTip();

    // The window takes every wheel step itself, over any control or the scroll bar,
    // before the control under the pointer or the scroll area sees it.
    qApp->installEventFilter(this);

    connect(control<QAbstractButton>(Control::PortDownButton), &QAbstractButton::clicked, this,
            &MainForm::stepPortDown);
    connect(control<QAbstractButton>(Control::PortUpButton), &QAbstractButton::clicked, this,
            &MainForm::stepPortUp);
    auto* connectionSwitch = control<Switch>(Control::ConnectionSwitch);
    connect(connectionSwitch, &Switch::switchedOn, this, &MainForm::switchedOn);
    connect(connectionSwitch, &Switch::switchedOff, this, &MainForm::switchedOff);

    setPlacement(DesignPlacement);
    setConnectedState(false);
    m_behaviour = std::make_unique<EditorBehaviour>(m_content, m_image);
}

MainForm::~MainForm() = default;

QWidget* MainForm::content() const
{
    return m_content;
}

QScrollArea* MainForm::scrollArea() const
{
    return m_scrollArea;
}

QWidget* MainForm::control(const QString& name) const
{
    return m_controls.value(name);
}

void MainForm::placePictures()
{
    // Drawn when first painted: the buttons under the covers and on the clock panel are
    // not seen until connected.
    for (const PanelButton& entry : PanelButtons) {
        auto* button = control<PictureButton>(entry.button);
        button->setPictureSource(
            [glyph = entry.glyph, size = button->size()] { return Pictures::glyph(glyph, size); });
        if (entry.cover) {
            auto* cover = control<PictureButton>(*entry.cover);
            cover->setPictureSource(
                [glyph = entry.glyph, size = cover->size()] { return Pictures::glyph(glyph, size, true); });
        }
    }
}

void MainForm::setConnectedState(bool connected)
{
    m_connected = connected;
    // Each banner is drawn the first time it is shown: most starts never connect.
    auto* shownBanner = control<QLabel>(connected ? Control::UnlockedBanner : Control::LockedBanner);
    if (shownBanner->pixmap().isNull())
        shownBanner->setPixmap(Pictures::banner(connected));
    control(Control::UnlockedBanner)->setVisible(connected);
    control(Control::LockedBanner)->setVisible(!connected);
    for (Control port : PortSelection)
        control(port)->setEnabled(!connected);
    for (const char* name : ConnectedOnly)
        control(QLatin1String(name))->setEnabled(connected);
    control(Control::ControlPanel)->setEnabled(connected);
    control(Control::ConnectionSwitch)
        ->setToolTip(connected ? tr("Rozłącz z KELVOR 2") : tr("Połącz z KELVOR 2"));
    for (const PanelButton& entry : PanelButtons)
        if (entry.cover)
            control(*entry.cover)->setVisible(!connected);
}

// The port name edit shows a path in a short form; the placement file keeps the whole.
void MainForm::showPortName(const QString& name)
{
    auto* field = control<QLineEdit>(Control::PortNameEdit);
    field->setText(PortList::displayName(name));
    // A remote controller's name may be longer than the field: its start is shown.
    field->setCursorPosition(0);
    m_shownPort = name;
}

void MainForm::setPort(const QString& name)
{
    m_port = name;
    Q_EMIT portChanged(name);
}

// The name shown is the one the link opens; the hint names a path whole.
void MainForm::showPort(const QString& name)
{
    showPortName(name);
    control(Control::PortNameEdit)->setToolTip(PortList::fieldHint(m_portHint, name));
    setPort(name);
}

void MainForm::stepPort(int step)
{
    const PortList::Choice choice = PortList::press(m_portSource(), m_port, m_portNumber, step);
    m_portNumber = choice.number;
    showPort(choice.name);
}

void MainForm::choosePort(const QString& name)
{
    m_portNumber = PortList::numberOf(name, m_portNumber);
    showPort(name);
}

void MainForm::stepPortDown()
{
    stepPort(-1);
}

void MainForm::stepPortUp()
{
    stepPort(1);
}

void MainForm::setSwitchHandlers(std::function<void()> on, std::function<void()> off)
{
    m_switchOn = std::move(on);
    m_switchOff = std::move(off);
}

// Without a link, turning the switch only locks or unlocks the window.
void MainForm::switchedOn()
{
    if (m_switchOn)
        m_switchOn();
    else
        setConnectedState(true);
}

void MainForm::switchedOff()
{
    if (m_switchOff) {
        m_switchOff();
        return;
    }
    control(Control::DownloadGauge)->hide();
    setConnectedState(false);
}

void MainForm::scrollDown()
{
    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    bar->setValue(bar->value() + WheelStep);
}

void MainForm::scrollUp()
{
    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    bar->setValue(bar->value() - WheelStep);
}

bool MainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    auto* target = static_cast<QWidget*>(watched);
    if (target != m_scrollArea && !m_scrollArea->isAncestorOf(target))
        return QWidget::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    const int delta = wheel->angleDelta().y();
    if (delta == 0)
        return false;
    // Fine-grained wheels and touchpads send parts of a step; whole steps scroll.
    m_wheelRest += delta;
    while (m_wheelRest >= QWheelEvent::DefaultDeltasPerStep) {
        m_wheelRest -= QWheelEvent::DefaultDeltasPerStep;
        scrollUp();
    }
    while (m_wheelRest <= -QWheelEvent::DefaultDeltasPerStep) {
        m_wheelRest += QWheelEvent::DefaultDeltasPerStep;
        scrollDown();
    }
    event->accept();
    return true;
}

QRect MainForm::placement() const
{
    return frameGeometry();
}

void MainForm::setPlacement(const QRect& frame)
{
    move(frame.topLeft());
    const QSize border = frameGeometry().size() - geometry().size();
    resize(frame.size() - border);
    m_pendingFrameSize = border.isEmpty() ? frame.size() : QSize();
}

void MainForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The window manager's frame is known only once the window is mapped: fit the
    // frame, not the client area, to the size asked for, so the size does not grow
    // by the frame on every run.
    if (!m_pendingFrameSize.isValid())
        return;
    const QSize border = frameGeometry().size() - geometry().size();
    if (border.isEmpty())
        return;
    resize(m_pendingFrameSize - border);
    m_pendingFrameSize = QSize();
}

QRect MainForm::firstRunFrame(const QSize& screen) const
{
    return Startup::firstRunPlacement(screen, DesignPlacement);
}

QRect MainForm::currentFrame() const
{
    return placement();
}

void MainForm::placeFrame(const QRect& frame)
{
    setPlacement(frame);
}

// Shown before it is numbered: a name that is no port stays in the field, and goes back
// to the file at closing.
void MainForm::takeStoredPort(const QString& name)
{
    showPortName(name);
    m_portNumber = PlacementFile::portNumberFromName(name, m_portNumber);
    showPort(name);
}

QString MainForm::takeFirstRunPort()
{
    const PortList::Choice choice = PortList::firstRun(m_portSource());
    m_portNumber = choice.number;
    showPort(choice.name);
    return m_port;
}

// A placement error ends start-up before the font is registered.
void MainForm::startUp(const QString& directory, const QSize& screen)
{
    m_portNumber = 1;
    m_placementPath = QDir(directory).filePath(Startup::placementFileName());
    if (WindowStartup::readPlacement(m_placementPath, screen, *this))
        WindowStartup::registerFont(QDir(directory).filePath(Startup::fontFileName()));
}

void MainForm::shutDown()
{
    // What the field shows, even a name that start-up could not take as a port.
    if (!m_placementPath.isEmpty())
        WindowStartup::writePlacement(m_placementPath, m_shownPort, placement());
    Q_EMIT closing();
}

void MainForm::closeEvent(QCloseEvent* event)
{
    shutDown();
    event->accept();
}
