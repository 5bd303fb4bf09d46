#include "monitorwindow.h"

#include "messages.h"
#include "picturebutton.h"
#include "pictures.h"
#include "placementfile.h"
#include "serialport.h"
#include "switch.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace {

const QString Caption = QStringLiteral("Monitor pracy KELVOR II");
const QString ConnectHint = QStringLiteral("Połącz z KELVOR 2");
const QString DisconnectHint = QStringLiteral("Rozłącz z KELVOR 2");
const QString TemperaturePlaceholder = QStringLiteral("--.-");
const QString PhPlaceholder = QStringLiteral("-.--");
const QString StripPlaceholder = QStringLiteral("[----------]");
const QString ClockPlaceholder = QStringLiteral("--- --:--:--");
const QColor Alarm(255, 0, 0);
constexpr int BlinkInterval = 16; // a 1 ms window timer ticks about every 16 ms where the monitor began
constexpr int BlinkCycle = 29;
constexpr int BlankPhase = 15; // ticks 1..15 of the cycle
constexpr int DesignedWidth = 425;
constexpr int DesignedHeight = 158;
const QPoint DesignedPlace(366, 231);
constexpr int DisplayPitch = 13;

struct Place
{
    const char* name;
    QRect rect;
};

} // namespace

void ClickablePicture::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    // A click is the left button; the others do nothing here.
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}

MonitorWindow::MonitorWindow(SerialPort& port, const MonitorEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_port(port), m_environment(environment),
      m_log(environment.directory, environment.clock ? *environment.clock : m_systemClock, environment.locale)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(Caption);
    setWindowIcon(Pictures::appIcon());
    setFixedSize(ClientSize);
    move(DesignedPlace);
    // The window's own text (the port name) in the system's sans serif at 11 pixels.
    QFont windowFont(QStringLiteral("Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    buildControls();

    connect(&m_port, &SerialPort::rxChar, this, [this](int count) { ComPortRxChar(count); });
    m_timer1 = new QTimer(this);
    m_timer1->setInterval(BlinkInterval);
    connect(m_timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    FormCreate();
    m_timer1->start();
}

MonitorWindow::~MonitorWindow() = default;

QString MonitorWindow::placementPath() const
{
    return m_environment.directory + QStringLiteral("/monitorK2.ini");
}

void MonitorWindow::buildControls()
{
    SecretPanel1 = new QWidget(this);
    SecretPanel1->setObjectName(QStringLiteral("SecretPanel1"));
    SecretPanel1->setGeometry(0, 0, 367, 131);

    auto picture = [this](QWidget* parent, const char* name, const QRect& place, const QPixmap& pixmap) {
        auto* label = new QLabel(parent);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(place);
        label->setPixmap(pixmap);
        return label;
    };
    const QSize symbol = Pictures::SymbolSize;
    Image1 = picture(SecretPanel1, "Image1", QRect(0, 0, 367, 131), Pictures::displayPanel(QSize(367, 131)));
    Image5 = picture(SecretPanel1, "Image5", QRect(QPoint(97, 42), symbol), Pictures::celsius());
    // Created in stacking order: the sun lies over the moon, the bell over the dot over the blank.
    Image2 = picture(SecretPanel1, "Image2", QRect(QPoint(128, 42), symbol), Pictures::moon());
    Image3 = picture(SecretPanel1, "Image3", QRect(QPoint(128, 42), symbol), Pictures::sun());
    Image6 = picture(SecretPanel1, "Image6", QRect(QPoint(97, 72), symbol), Pictures::ph());
    Image8 = picture(SecretPanel1, "Image8", QRect(QPoint(128, 72), symbol), Pictures::blank());
    Image7 = picture(SecretPanel1, "Image7", QRect(QPoint(128, 72), symbol), Pictures::dot());
    Image4 = picture(SecretPanel1, "Image4", QRect(QPoint(128, 72), symbol), Pictures::bell());

    auto display = [this](const char* name, QPoint place, const QString& text) {
        auto* label = new QLabel(text, SecretPanel1);
        label->setObjectName(QString::fromLatin1(name));
        label->move(place);
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, Pictures::displayColour());
        palette.setColor(QPalette::WindowText, Pictures::silver());
        label->setPalette(palette);
        label->adjustSize();
        return label;
    };
    Label1 = display("Label1", QPoint(40, 42), TemperaturePlaceholder);
    Label14 = display("Label14", QPoint(160, 42), ClockPlaceholder);
    Label2 = display("Label2", QPoint(40, 72), PhPlaceholder);
    Label3 = display("Label3", QPoint(160, 72), StripPlaceholder);

    Image9 = new ClickablePicture(this);
    Image9->setObjectName(QStringLiteral("Image9"));
    Image9->setGeometry(370, 5, 25, 25);
    Image9->setPixmap(Pictures::spreadsheet(true));
    Image9->setCursor(Qt::PointingHandCursor);
    Image9->setToolTip(QStringLiteral("Plik Excela"));
    Image9->hide();
    connect(Image9, &ClickablePicture::clicked, this, [this] { Image9Click(); });
    Image10 = picture(this, "Image10", QRect(370, 5, 25, 25), Pictures::spreadsheet(false));

    CheckBox1 = new QCheckBox(this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(398, 10, 17, 17);
    CheckBox1->setCursor(Qt::PointingHandCursor);
    CheckBox1->setToolTip(QStringLiteral("Zapisz do pliku Excela CSV"));
    CheckBox1->setEnabled(false);
    // clicked, not toggled: unchecking in code must not run the handler.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });

    auto arrow = [this](const char* name, const QRect& place, bool up, const char* hint) {
        auto* button = new PictureButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(place);
        button->setPicture(Pictures::triangle(up, place.size()));
        button->setToolTip(QString::fromLatin1(hint));
        return button;
    };
    SpeedButton2 = arrow("SpeedButton2", QRect(368, 38, 49, 16), true, "+");
    SpeedButton1 = arrow("SpeedButton1", QRect(368, 79, 49, 16), false, "-");
    connect(SpeedButton2, &QAbstractButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton1, &QAbstractButton::clicked, this, [this] { SpeedButton1Click(); });

    Edit1 = new QLineEdit(QStringLiteral("COM1"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(368, 56, 49, 21);
    Edit1->setReadOnly(true);
    QFont bold = Edit1->font();
    bold.setBold(true);
    Edit1->setFont(bold);
    Edit1->setToolTip(QStringLiteral("Wybierz port do którego podłączony jest Kelvor II"));

    RxSwitch1 = new Switch(this);
    RxSwitch1->setObjectName(QStringLiteral("RxSwitch1"));
    RxSwitch1->setGeometry(368, 97, 49, 33);
    RxSwitch1->setPictures(Pictures::switchPicture(true, QSize(49, 33)),
                           Pictures::switchPicture(false, QSize(49, 33)));
    RxSwitch1->setCursor(Qt::PointingHandCursor);
    RxSwitch1->setToolTip(ConnectHint);
    connect(RxSwitch1, &Switch::switchedOn, this, [this] { RxSwitch1On(); });
    connect(RxSwitch1, &Switch::switchedOff, this, [this] { RxSwitch1Off(); });
}

void MonitorWindow::FormCreate()
{
    m_portNumber = 1;
    // A bad placement file is reported but never stops the rest of the start-up.
    Messages::guarded([this] {
        const PlacementFile::Reading reading = PlacementFile::read(placementPath());
        if (reading.found == PlacementFile::Reading::Found::NoFile)
            firstRun();
        else if (reading.found == PlacementFile::Reading::Found::FiveLines)
            readPlacement(reading);
        // any other count: left alone until closing rewrites it
    });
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
    m_portNumber = PlacementFile::portNumberFromName(name, m_portNumber);
    Edit1->setText(name);
    m_port.setPort(name);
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
    if (screen.height() < 600 || screen.width() < 800)
        Messages::inform(
            QStringLiteral("Do poprawnego dzialania program wymaga \r\nrozdzielczosci minimum SVGA 800x600"));
    const QPoint place = firstRunPlace(screen);
    move(place);
    Edit1->setText(QStringLiteral("COM1"));
    m_port.setPort(Edit1->text());
    PlacementFile::write(placementPath(), Edit1->text(), QRect(place, QSize(DesignedWidth, DesignedHeight)));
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
    for (QLabel* label : {Label1, Label2, Label3, Label14}) {
        label->setFont(font);
        label->adjustSize();
    }
}

void MonitorWindow::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

// Nothing here may keep the window from closing: every error is shown and passed by.
void MonitorWindow::FormClose()
{
    const QRect frame = frameGeometry();
    Messages::guarded([&] { PlacementFile::write(placementPath(), Edit1->text(), frame); });
    m_port.close();
    if (!m_log.isFinished())
        Messages::guarded([this] { m_log.stopStep(); });
}

void MonitorWindow::ComPortRxChar(int count)
{
    Messages::guarded([&] {
        const QString text = m_decoder.decode(m_port.read(count));
        m_parser.feed(text, [this](const MonitorState& state, const FrameDisplay& display) {
            applyFrame(display);
            logStep(state);
        });
    });
}

void MonitorWindow::applyFrame(const FrameDisplay& display)
{
    setText(Label1, display.temperature);
    setText(Label2, display.ph);
    setText(Label3, display.strip);
    setText(Label14, display.clock);
    if (display.dayNight != DayNight::Unchanged) {
        Image3->setVisible(display.dayNight == DayNight::Day);
        Image2->setVisible(display.dayNight == DayNight::Night);
    }
    if (display.indicator != Indicator::Unchanged) {
        Image7->setVisible(display.indicator == Indicator::Dot);
        Image8->setVisible(display.indicator == Indicator::Blank);
        Image4->setVisible(display.indicator == Indicator::Bell);
    }
}

// A file error switches logging off; its box comes after this handler, so frames keep flowing.
void MonitorWindow::logStep(const MonitorState& state)
{
    try {
        m_log.logStep(CheckBox1->isChecked(), state);
    } catch (const KelvorError& error) {
        CheckBox1->setChecked(false);
        showLater(error.text());
    }
}

void MonitorWindow::showLater(const QString& error)
{
    QTimer::singleShot(0, this, [error] { Messages::showError(error); });
}

void MonitorWindow::Timer1Timer()
{
    if (!RxSwitch1->isOn()) {
        RxSwitch1->setToolTip(ConnectHint);
        setText(Label1, TemperaturePlaceholder);
        setText(Label2, PhPlaceholder);
        setText(Label3, StripPlaceholder);
        setText(Label14, ClockPlaceholder);
        return;
    }
    if (++m_blinkCounter >= BlinkCycle + 1)
        m_blinkCounter = 1;
    const bool blankPhase = m_blinkCounter <= BlankPhase;
    const MonitorState& state = m_parser.state();
    if (state.bellBlink == 1) {
        Image4->setVisible(blankPhase);
        Image7->setVisible(false);
        Image8->setVisible(false);
    }
    const struct
    {
        QLabel* label;
        int alarm;
        const QString& text;
    } values[] = {{Label1, state.temperatureAlarm, state.temperatureText},
                  {Label2, state.phAlarm, state.phText}};
    for (const auto& value : values) {
        setColour(value.label, value.alarm == 1 ? Alarm : Pictures::silver());
        if (value.alarm == 1)
            setText(value.label, blankPhase ? QStringLiteral("    ") : value.text);
    }
    Label1->move(40, 42);
    Label2->move(40, 72);
    Label3->move(160, 72);
    Label14->move(160, 42);
    RxSwitch1->setToolTip(DisconnectHint);
}

void MonitorWindow::RxSwitch1On()
{
    // A port that will not open is reported; the switch stays on and nothing else changes.
    Messages::guarded([this] {
        m_port.setPort(Edit1->text());
        m_port.open();
        Edit1->setEnabled(false);
        SpeedButton1->setEnabled(false);
        SpeedButton2->setEnabled(false);
        Image4->show();
        Image7->hide();
        Image8->hide();
        Image9->show();
        Image10->hide();
        CheckBox1->setEnabled(true);
    });
}

void MonitorWindow::RxSwitch1Off()
{
    m_port.close();
    Edit1->setEnabled(true);
    SpeedButton1->setEnabled(true);
    SpeedButton2->setEnabled(true);
    Image9->hide();
    Image10->show();
    CheckBox1->setEnabled(false);
    if (!m_log.isFinished()) {
        try {
            m_log.stopStep();
        } catch (const KelvorError& error) {
            showLater(error.text());
        }
    }
    CheckBox1->setChecked(false);
    m_port.pause(600);
}

void MonitorWindow::SpeedButton1Click()
{
    m_portNumber = PlacementFile::previousPortNumber(m_portNumber);
    showPort();
}

void MonitorWindow::SpeedButton2Click()
{
    m_portNumber = PlacementFile::nextPortNumber(m_portNumber);
    showPort();
}

void MonitorWindow::showPort()
{
    Edit1->setText(PlacementFile::portName(m_portNumber));
    m_port.setPort(Edit1->text());
}

void MonitorWindow::CheckBox1Click()
{
    CheckBox1->setEnabled(false);
    m_port.pause(900);
    CheckBox1->setEnabled(true);
}

void MonitorWindow::Image9Click()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_environment.directory));
}

void MonitorWindow::setText(QLabel* label, const QString& text)
{
    if (label->text() == text)
        return;
    label->setText(text);
    label->adjustSize();
}

void MonitorWindow::setColour(QLabel* label, const QColor& colour)
{
    if (label->palette().color(QPalette::WindowText) == colour)
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}
