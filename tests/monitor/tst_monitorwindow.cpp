#include "controls/messages.h"
#include "controls/picturebutton.h"
#include "controls/switch.h"
#include "link/serialport.h"
#include "monitor/monitorwindow.h"
#include "tests/monitor/monitortestdata.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

Q_DECLARE_METATYPE(QList<PortList::Port>)

namespace {

// A pseudo-terminal standing in for the controller: the test writes to the master.
struct Pty
{
    Pty()
    {
        int slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            return;
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        slaveFd = slave;
        path = QString::fromLocal8Bit(ptsname(master));
    }
    ~Pty()
    {
        closeMaster();
        ::close(slaveFd);
    }
    void closeMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    void send(const QString& text) const
    {
        const QByteArray bytes = text.toLatin1();
        QCOMPARE(::write(master, bytes.constData(), bytes.size()), ssize_t(bytes.size()));
    }
    int master = -1;
    int slaveFd = -1;
    QString path;
};

void writeLines(const QString& path, const QStringList& lines)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (const QString& line : lines)
        file.write(line.toLatin1() + "\r\n");
}

// One monitor in a folder of its own, its boxes answered by the test.
struct Monitor
{
    // `present`: the serial ports the machine has, none by default.
    explicit Monitor(const QStringList& placement = {}, QSize screen = QSize(1024, 768),
                     const QList<PortList::Port>& present = {})
    {
        Messages::setHook([this](const Messages::Request& request) {
            messages << request.text;
            return QMessageBox::Ok;
        });
        if (!placement.isEmpty())
            writeLines(dir.path() + "/monitorK2.ini", placement);
        MonitorEnvironment environment;
        environment.directory = dir.path();
        environment.clock = &clock;
        environment.locale = QLocale(QLocale::Polish, QLocale::Poland);
        environment.screenSize = screen;
        environment.localPorts = [present] { return present; };
        window = std::make_unique<MonitorWindow>(port, environment);
        window->blinkTimer()->stop(); // the tests step the blinking themselves
    }
    ~Monitor() { Messages::setHook({}); }

    template <class T> T* child(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QLabel* label(const char* name) const { return child<QLabel>(name); }
    Switch* connectSwitch() const { return child<Switch>("RxSwitch1"); }
    QColor colour(const char* name) const { return label(name)->palette().color(QPalette::WindowText); }
    bool shown(const char* name) const { return !child<QWidget>(name)->isHidden(); }
    void ticks(int n) const
    {
        for (int i = 0; i < n; ++i)
            window->blinkTick();
    }

    QTemporaryDir dir;
    FixedClock clock;
    SerialPort port;
    QStringList messages;
    std::unique_ptr<MonitorWindow> window;
};

// A monitor connected to a pseudo-terminal.
struct Connected
{
    Connected() : monitor({pty.path, "366", "231", "425", "158"}) { monitor.connectSwitch()->setOn(true); }
    bool receive(const QString& text, const QString& temperatureShown)
    {
        pty.send(text);
        return QTest::qWaitFor([&] { return monitor.label("Label1")->text() == temperatureShown; }, 3000);
    }
    Pty pty;
    Monitor monitor;
};

const QColor Silver(192, 192, 192);
const QColor Red(255, 0, 0);

} // namespace

class TestMonitorWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void startsDisconnected();
    void placeholdersWhileOff();
    void blinking_data();
    void blinking();
    void bellBlinks();
    void alarmClearedShowsAtOnce();
    void blinkTimerSleepsWhenNothingBlinks();
    void blinkTimerSleepsWhileOff();
    void blinkTimerWakesAtPhaseChanges();
    void arrowsStepThePort();
    void connectFailure();
    void placement_data();
    void placement();
    void firstRun_data();
    void firstRun();
    void closeWritesPlacementAndFinishesLog();
    void closeSurvivesFileErrors();
    void framesReachLabelsAndLog();
    void frameTextIsPlain();
    void deviceLostDisconnects();
    void silentLinkShowsPlaceholders();
    void switchOffWhileLogging();
    void logErrorSwitchesLoggingOff();
    void checkBoxPauses();
    void holdsKeepWindowLive_data();
    void holdsKeepWindowLive();
    void folderIcon();
};

void TestMonitorWindow::controlsAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");

    const struct
    {
        const char* name;
        QRect place;
    } controls[] = {
        {"SecretPanel1", {0, 0, 367, 131}},  {"Image1", {0, 0, 367, 131}},
        {"Image5", {97, 42, 14, 22}},        {"Image2", {128, 42, 14, 22}},
        {"Image3", {128, 42, 14, 22}},       {"Image6", {97, 72, 14, 22}},
        {"Image8", {128, 72, 14, 22}},       {"Image7", {128, 72, 14, 22}},
        {"Image4", {128, 72, 14, 22}},       {"Image9", {370, 5, 25, 25}},
        {"Image10", {370, 5, 25, 25}},       {"CheckBox1", {398, 10, 17, 17}},
        {"SpeedButton2", {368, 38, 49, 16}}, {"Edit1", {368, 56, 49, 21}},
        {"SpeedButton1", {368, 79, 49, 16}}, {"RxSwitch1", {368, 97, 49, 33}},
    };
    for (const auto& control : controls)
        QTest::newRow(control.name) << QString::fromLatin1(control.name) << control.place;
}

void TestMonitorWindow::controlsAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    Monitor monitor;
    QWidget* control = monitor.window->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), place);
}

void TestMonitorWindow::startsDisconnected()
{
    Monitor monitor;
    QCOMPARE(monitor.window->objectName(), QStringLiteral("Form1"));
    QCOMPARE(monitor.window->windowTitle(), QStringLiteral("Monitor pracy KELVOR II"));
    QCOMPARE(monitor.window->size(), MonitorWindow::ClientSize);
    QCOMPARE(monitor.label("Label1")->text(), QStringLiteral("--.-"));
    QCOMPARE(monitor.label("Label2")->text(), QStringLiteral("-.--"));
    QCOMPARE(monitor.label("Label3")->text(), QStringLiteral("[----------]"));
    QCOMPARE(monitor.label("Label14")->text(), QStringLiteral("--- --:--:--"));
    for (const char* name : {"Label1", "Label2", "Label3", "Label14"}) {
        const QLabel* label = monitor.label(name);
        QCOMPARE(label->font().pixelSize(), 21);
        QVERIFY(label->font().bold());
        QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("OCR B"));
        QCOMPARE(monitor.colour(name), Silver);
        QCOMPARE(label->palette().color(QPalette::Window), QColor(32, 32, 32));
    }
    QVERIFY(!monitor.child<QCheckBox>("CheckBox1")->isEnabled());
    QVERIFY(!monitor.child<QCheckBox>("CheckBox1")->isChecked());
    QVERIFY(monitor.child<QLineEdit>("Edit1")->isReadOnly());
    QVERIFY(!monitor.connectSwitch()->isOn());
    QVERIFY(monitor.shown("Image10"));
    QVERIFY(!monitor.shown("Image9"));
    QVERIFY(monitor.shown("Image3") && monitor.shown("Image4")); // the sun and the bell lie on top
    QCOMPARE(monitor.window->blinkCounter(), 1);
    QCOMPARE(monitor.window->blinkTimer()->interval(), 16);
    QCOMPARE(monitor.window->log().rowCounter(), 1);
    QVERIFY(monitor.window->log().isFinished());
}

// Disconnected: placeholders on every tick, while the decoded state, the red colour and
// the blink counter stay; after reconnecting the old temperature blinks again.
void TestMonitorWindow::placeholdersWhileOff()
{
    Connected link;
    Monitor& monitor = link.monitor;
    QVERIFY(link.receive(frame({{0, "27.5"}, {17, "212"}}), "27.5"));
    monitor.ticks(1); // counter 2: blank phase, red
    QCOMPARE(monitor.colour("Label1"), Red);
    monitor.connectSwitch()->setOn(false);
    const int counter = monitor.window->blinkCounter();
    monitor.ticks(3);
    QCOMPARE(monitor.label("Label1")->text(), QStringLiteral("--.-"));
    QCOMPARE(monitor.label("Label2")->text(), QStringLiteral("-.--"));
    QCOMPARE(monitor.label("Label3")->text(), QStringLiteral("[----------]"));
    QCOMPARE(monitor.label("Label14")->text(), QStringLiteral("--- --:--:--"));
    QCOMPARE(monitor.colour("Label1"), Red);
    QCOMPARE(monitor.window->blinkCounter(), counter);
    QCOMPARE(monitor.window->monitorState().temperatureText, QStringLiteral("27.5"));
    QCOMPARE(monitor.connectSwitch()->toolTip(), QStringLiteral("Połącz z KELVOR 2"));

    monitor.connectSwitch()->setOn(true);
    monitor.ticks(29 - counter + 16); // on round to counter 16, the text phase
    QCOMPARE(monitor.window->blinkCounter(), 16);
    QCOMPARE(monitor.label("Label1")->text(), QStringLiteral("27.5"));
    QCOMPARE(monitor.connectSwitch()->toolTip(), QStringLiteral("Rozłącz z KELVOR 2"));
}

void TestMonitorWindow::blinking_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("ticks"); // the counter starts at 1 and moves before each tick's work
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<QColor>("temperatureColour");
    QTest::addColumn<QString>("ph");
    QTest::addColumn<QColor>("phColour");

    const QString gap = QStringLiteral("    ");
    QTest::newRow("no alarm") << "112" << 1 << "25.3" << Silver << "7.02" << Silver;
    QTest::newRow("temperature, counter 2") << "212" << 1 << gap << Red << "7.02" << Silver;
    QTest::newRow("temperature, counter 15") << "212" << 14 << gap << Red << "7.02" << Silver;
    QTest::newRow("temperature, counter 16") << "212" << 15 << "25.3" << Red << "7.02" << Silver;
    QTest::newRow("temperature, counter 29") << "212" << 28 << "25.3" << Red << "7.02" << Silver;
    QTest::newRow("temperature, counter 1 again") << "212" << 29 << gap << Red << "7.02" << Silver;
    QTest::newRow("pH, counter 2") << "122" << 1 << "25.3" << Silver << gap << Red;
    QTest::newRow("pH, counter 16") << "122" << 15 << "25.3" << Silver << "7.02" << Red;
    QTest::newRow("both, counter 15") << "222" << 14 << gap << Red << gap << Red;
    QTest::newRow("both, counter 16") << "222" << 15 << "25.3" << Red << "7.02" << Red;
}

void TestMonitorWindow::blinking()
{
    QFETCH(QString, status);
    QFETCH(int, ticks);
    QFETCH(QString, temperature);
    QFETCH(QColor, temperatureColour);
    QFETCH(QString, ph);
    QFETCH(QColor, phColour);

    Connected link;
    QVERIFY(link.receive(frame({{17, status}}), "25.3"));
    link.monitor.ticks(ticks);
    QCOMPARE(link.monitor.window->blinkCounter(), ticks % 29 + 1);
    QCOMPARE(link.monitor.label("Label1")->text(), temperature);
    QCOMPARE(link.monitor.colour("Label1"), temperatureColour);
    QCOMPARE(link.monitor.label("Label2")->text(), ph);
    QCOMPARE(link.monitor.colour("Label2"), phColour);
}

void TestMonitorWindow::bellBlinks()
{
    Connected link;
    Monitor& monitor = link.monitor;
    QVERIFY(link.receive(frame({{17, "111"}}), "25.3"));
    QVERIFY(monitor.shown("Image7") && !monitor.shown("Image4") && !monitor.shown("Image8"));
    QVERIFY(link.receive(frame({{0, "25.4"}, {17, "115"}}), "25.4"));
    QVERIFY(monitor.shown("Image7")); // a blink code alone changes no picture
    monitor.ticks(1);
    QVERIFY(monitor.shown("Image4") && !monitor.shown("Image7") && !monitor.shown("Image8"));
    monitor.ticks(15); // counter 17
    QVERIFY(!monitor.shown("Image4") && !monitor.shown("Image7") && !monitor.shown("Image8"));
    QVERIFY(link.receive(frame({{0, "25.5"}, {12, "211"}, {17, "112"}}), "25.5"));
    QVERIFY(monitor.shown("Image8") && !monitor.shown("Image4"));
    QVERIFY(monitor.shown("Image2") && !monitor.shown("Image3"));
    monitor.ticks(20);
    QVERIFY(monitor.shown("Image8")); // the flag is off: the timer leaves the pictures alone
}

void TestMonitorWindow::alarmClearedShowsAtOnce()
{
    Connected link;
    Monitor& monitor = link.monitor;
    QVERIFY(link.receive(frame({{0, "31.0"}, {17, "212"}}), "31.0"));
    monitor.ticks(1);
    QCOMPARE(monitor.label("Label1")->text(), QStringLiteral("    "));
    QVERIFY(link.receive(frame({{0, "30.1"}, {17, "112"}}), "30.1"));
    QCOMPARE(monitor.colour("Label1"), Red); // until the next tick
    monitor.ticks(1);
    QCOMPARE(monitor.colour("Label1"), Silver);
    QCOMPARE(monitor.label("Label1")->text(), QStringLiteral("30.1"));
}

namespace {

// Ticks between two counter values, forwards round the cycle of 29.
int ticksBetween(int from, int to)
{
    return ((to - from) % 29 + 29) % 29;
}

} // namespace

// Without an alarm or a blinking bell the timer stops after its tick; an alarm frame wakes
// it with the counter moved on as far as the ticks it slept through, so the phase is kept.
void TestMonitorWindow::blinkTimerSleepsWhenNothingBlinks()
{
    Connected link;
    Monitor& monitor = link.monitor;
    QVERIFY(link.receive(frame({{17, "212"}}), "25.3"));
    monitor.window->blinkTimer()->start();
    QTest::qWait(100);
    QVERIFY(monitor.window->blinkTimer()->isActive()); // an alarm keeps it going
    QVERIFY(!monitor.window->blinkAsleep());

    QVERIFY(link.receive(frame({{0, "25.4"}, {17, "112"}}), "25.4"));
    QVERIFY(QTest::qWaitFor([&] { return monitor.window->blinkAsleep(); }, 1000));
    QVERIFY(!monitor.window->blinkTimer()->isActive());
    QCOMPARE(monitor.colour("Label1"), Silver); // the cleared alarm was drawn before it slept
    const int counter = monitor.window->blinkCounter();
    QElapsedTimer slept;
    slept.start();
    QTest::qWait(400);
    QCOMPARE(monitor.window->blinkCounter(), counter);

    QVERIFY(link.receive(frame({{0, "25.5"}, {17, "212"}}), "25.5"));
    const int expected = int(slept.elapsed() / 16);
    QVERIFY(monitor.window->blinkTimer()->isActive());
    QVERIFY(!monitor.window->blinkAsleep());
    // Where the timer would be had it ticked all along, give or take the frame's way in.
    const int moved = ticksBetween(counter, monitor.window->blinkCounter());
    QVERIFY2(ticksBetween(expected % 29, moved) <= 3 || ticksBetween(moved, expected % 29) <= 3,
             qPrintable(QStringLiteral("moved %1, expected %2").arg(moved).arg(expected % 29)));
    QVERIFY(QTest::qWaitFor([&] { return monitor.label("Label1")->text() == QStringLiteral("    "); }, 1000));
    // In the blank phase the next tick due is the one that shows the text again.
    const int counter16 = monitor.window->blinkCounter() + monitor.window->blinkTimer()->interval() / 16;
    QVERIFY2(counter16 >= 15 && counter16 <= 16, qPrintable(QString::number(counter16)));
}

// While a value blinks, the timer wakes only where the phase changes, and a user sees the
// same phases as from a tick every 16 ms: 15 ticks blank, 14 ticks shown.
void TestMonitorWindow::blinkTimerWakesAtPhaseChanges()
{
    Connected link;
    Monitor& monitor = link.monitor;
    QVERIFY(link.receive(frame({{17, "212"}}), "25.3"));
    QTimer* timer = monitor.window->blinkTimer();
    // At each wake-up, after the window's own handler: the text it left and when it asked
    // to be woken next. The due times lie on the 16 ms time line whatever the lateness of
    // a wake-up on a busy machine, so they show the phases the program keeps.
    QList<QPair<qint64, QString>> wakes;
    QElapsedTimer clock;
    clock.start();
    connect(timer, &QTimer::timeout, this, [&] {
        wakes.append({clock.elapsed() + timer->remainingTime(), monitor.label("Label1")->text()});
    });
    timer->start();
    QTest::qWait(2000);
    QVERIFY2(wakes.size() <= 12, qPrintable(QString::number(wakes.size()))); // 16 ms ticks would be 125
    QVERIFY2(wakes.size() >= 6, qPrintable(QString::number(wakes.size())));
    QList<qint64> shownFor, blankFor; // from the wake-up that began a phase to the one that ends it
    for (int i = 1; i < wakes.size(); ++i) {
        const bool blank = wakes.at(i).second == QStringLiteral("    ");
        QCOMPARE(wakes.at(i).second, blank ? QStringLiteral("    ") : QStringLiteral("25.3"));
        QCOMPARE(blank, wakes.at(i - 1).second == QStringLiteral("25.3")); // every wake-up changes it
        if (i >= 2)
            (blank ? blankFor : shownFor).append(wakes.at(i).first - wakes.at(i - 1).first);
    }
    // Medians, so that a wake-up late by more than a tick, which restarts the time line,
    // does not decide it: shown 14 ticks, blank 15 ticks.
    const auto median = [](QList<qint64> values) {
        std::sort(values.begin(), values.end());
        return values.at(values.size() / 2);
    };
    QVERIFY(!shownFor.isEmpty() && !blankFor.isEmpty());
    QVERIFY2(qAbs(median(shownFor) - 14 * 16) <= 3, qPrintable(QString::number(median(shownFor))));
    QVERIFY2(qAbs(median(blankFor) - 15 * 16) <= 3, qPrintable(QString::number(median(blankFor))));
}

// Switched off, the timer stops once the placeholders are shown; the counter stands still
// until the switch is on again, which wakes the timer.
void TestMonitorWindow::blinkTimerSleepsWhileOff()
{
    Monitor monitor;
    monitor.window->blinkTimer()->start();
    QVERIFY(QTest::qWaitFor([&] { return monitor.window->blinkAsleep(); }, 1000));
    QCOMPARE(monitor.label("Label1")->text(), QStringLiteral("--.-"));
    QCOMPARE(monitor.window->blinkCounter(), 1);
    QTest::qWait(100);
    monitor.connectSwitch()->setOn(true); // the port fails to open; the switch stays on
    QVERIFY(!monitor.window->blinkAsleep());
    QCOMPARE(monitor.window->blinkCounter(), 1);
    QVERIFY(QTest::qWaitFor([&] { return monitor.window->blinkAsleep(); }, 1000));
    QCOMPARE(monitor.connectSwitch()->toolTip(), QStringLiteral("Rozłącz z KELVOR 2"));
    QVERIFY(monitor.window->blinkCounter() > 1);
}

// The wrapping itself is the session's; here the buttons reach it and the edit shows it.
void TestMonitorWindow::arrowsStepThePort()
{
    Monitor monitor({"COM255", "366", "231", "425", "158"});
    monitor.window->session().setPortSource([] { return QList<PortList::Port>{}; }); // none present
    monitor.window->findChild<PictureButton*>("SpeedButton2")->click();
    QCOMPARE(monitor.child<QLineEdit>("Edit1")->text(), QStringLiteral("COM1"));
    monitor.window->findChild<PictureButton*>("SpeedButton1")->click();
    monitor.window->findChild<PictureButton*>("SpeedButton1")->click();
    QCOMPARE(monitor.child<QLineEdit>("Edit1")->text(), QStringLiteral("COM254"));
    QCOMPARE(monitor.port.port(), QStringLiteral("COM254"));
    QCOMPARE(monitor.window->portNumber(), 254);
}

// The error is shown, the switch stays on and nothing of the connection happens.
void TestMonitorWindow::connectFailure()
{
    Monitor monitor({"/nonexistent/tty", "366", "231", "425", "158"});
    monitor.connectSwitch()->setOn(true);
    QCOMPARE(monitor.messages.size(), 1);
    QVERIFY2(monitor.messages[0].startsWith(QStringLiteral("Unable to open com port (win error code: ")),
             qPrintable(monitor.messages[0]));
    QVERIFY(monitor.connectSwitch()->isOn());
    QVERIFY(!monitor.port.isConnected());
    QVERIFY(monitor.child<QLineEdit>("Edit1")->isEnabled());
    QVERIFY(monitor.child<PictureButton>("SpeedButton1")->isEnabled());
    QVERIFY(!monitor.child<QCheckBox>("CheckBox1")->isEnabled());
    QVERIFY(monitor.shown("Image10") && !monitor.shown("Image9"));
    monitor.ticks(1);
    QCOMPARE(monitor.window->blinkCounter(), 2);
    QCOMPARE(monitor.connectSwitch()->toolTip(), QStringLiteral("Rozłącz z KELVOR 2"));

    QElapsedTimer pause;
    pause.start();
    monitor.connectSwitch()->setOn(false);
    QVERIFY(!monitor.child<QLineEdit>("Edit1")->isEnabled()); // held
    QTRY_VERIFY_WITH_TIMEOUT(monitor.child<QLineEdit>("Edit1")->isEnabled(), 3000);
    QVERIFY(pause.elapsed() >= 600);
    QCOMPARE(monitor.messages.size(), 1);
}

void TestMonitorWindow::placement_data()
{
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("portNumber");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<int>("errors");

    const QPoint designed(366, 231);
    QTest::newRow("COM7") << QStringList{"COM7", "10", "-20", "425", "158"} << "COM7" << 7 << QPoint(10, -20)
                          << 0;
    QTest::newRow("COM12") << QStringList{"COM12", "5", "6", "425", "158"} << "COM12" << 12 << QPoint(5, 6)
                           << 0;
    QTest::newRow("COM123") << QStringList{"COM123", "5", "6", "1", "1"} << "COM123" << 123 << QPoint(5, 6)
                            << 0;
    QTest::newRow("COM1234 keeps number")
        << QStringList{"COM1234", "5", "6", "425", "158"} << "COM1234" << 1 << QPoint(5, 6) << 0;
    QTest::newRow("4 lines ignored") << QStringList{"COM7", "5", "6", "425"} << "COM1" << 1 << designed << 0;
    QTest::newRow("6 lines ignored") << QStringList{"COM7", "5", "6", "425", "158", "x"} << "COM1" << 1
                                     << designed << 0;
    // Lines before the bad one are kept.
    QTest::newRow("bad number") << QStringList{"COM7", "5", "abc", "425", "158"} << "COM7" << 7
                                << QPoint(5, designed.y()) << 1;
    // A window off the screen or larger than it opens where a first run puts it.
    QTest::newRow("larger than the screen")
        << QStringList{"COM7", "5", "6", "2147483647", "2147483647"} << "COM7" << 7 << QPoint(299, 305) << 0;
    QTest::newRow("off the screen") << QStringList{"COM7", "-2147483648", "-2147483648", "425", "158"}
                                    << "COM7" << 7 << QPoint(299, 305) << 0;
    QTest::newRow("bad line 2") << QStringList{"COM7", "x", "6", "425", "158"} << "COM7" << 7 << designed
                                << 1;
    QTest::newRow("bad port digits") << QStringList{"COMx7", "5", "6", "425", "158"} << "COM1" << 1
                                     << designed << 1;
}

// Whatever the file holds, start-up ends with the initial state and the display font,
// and closing writes five lines.
void TestMonitorWindow::placement()
{
    QFETCH(QStringList, file);
    QFETCH(QString, edit);
    QFETCH(int, portNumber);
    QFETCH(QPoint, place);
    QFETCH(int, errors);

    Monitor monitor(file);
    QCOMPARE(monitor.child<QLineEdit>("Edit1")->text(), edit);
    QCOMPARE(monitor.port.port(), edit);
    QCOMPARE(monitor.window->portNumber(), portNumber);
    QCOMPARE(monitor.window->pos(), place);
    QCOMPARE(monitor.messages.size(), errors);
    QCOMPARE(readLines(monitor.window->placementPath()), file); // untouched until closing
    QCOMPARE(QFontInfo(monitor.label("Label1")->font()).family(), QStringLiteral("OCR B"));
    QVERIFY(monitor.window->log().isFinished());

    monitor.window->close();
    const QStringList written = readLines(monitor.window->placementPath());
    QCOMPARE(written.size(), 5);
    QCOMPARE(written[0], edit);
    QCOMPARE(written[1], QString::number(monitor.window->frameGeometry().x()));
}

void TestMonitorWindow::firstRun_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QList<PortList::Port>>("present");
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("warned");

    const QList<PortList::Port> none;
    QTest::newRow("1024x768") << QSize(1024, 768) << none << QStringList{"COM1", "299", "305", "425", "158"}
                              << "COM1" << false;
    QTest::newRow("800x600") << QSize(800, 600) << none << QStringList{"COM1", "187", "221", "425", "158"}
                             << "COM1" << false;
    QTest::newRow("640x480") << QSize(640, 480) << none << QStringList{"COM1", "107", "161", "425", "158"}
                             << "COM1" << true;
    QTest::newRow("1024x500") << QSize(1024, 500) << none << QStringList{"COM1", "299", "171", "425", "158"}
                              << "COM1" << true;
    // A port present is offered instead, the USB adapter first; the file keeps its five lines.
    QTest::newRow("USB adapter present")
        << QSize(1024, 768)
        << PortList::arrange({{QStringLiteral("/dev/ttyS0"), {}}, {QStringLiteral("/dev/ttyUSB0"), {}}})
        << QStringList{"/dev/ttyUSB0", "299", "305", "425", "158"} << "USB0" << false;
}

void TestMonitorWindow::firstRun()
{
    QFETCH(QSize, screen);
    QFETCH(QList<PortList::Port>, present);
    QFETCH(QStringList, file);
    QFETCH(QString, field);
    QFETCH(bool, warned);

    Monitor monitor({}, screen, present);
    QCOMPARE(readLines(monitor.window->placementPath()), file);
    QCOMPARE(monitor.child<QLineEdit>("Edit1")->text(), field);
    QCOMPARE(monitor.window->session().portName(), file[0]);
    QCOMPARE(monitor.window->pos(), QPoint(file[1].toInt(), file[2].toInt()));
    const QStringList expected =
        warned ? QStringList{"Do poprawnego dzialania program wymaga \r\nrozdzielczosci minimum SVGA 800x600"}
               : QStringList{};
    QCOMPARE(monitor.messages, expected);
}

void TestMonitorWindow::closeWritesPlacementAndFinishesLog()
{
    Connected link;
    Monitor& monitor = link.monitor;
    monitor.child<QCheckBox>("CheckBox1")->setChecked(true);
    QVERIFY(link.receive(frame(), "25.3"));
    const QString created = monitor.window->log().logName();
    QVERIFY(QFile::exists(created));
    monitor.window->move(40, 50);
    monitor.clock.time = QDateTime(QDate(2026, 12, 13), QTime(18, 0, 1));
    QVERIFY(monitor.window->close());
    QVERIFY(!monitor.port.isConnected());
    QVERIFY(monitor.connectSwitch()->isOn()); // closing does not touch the switch
    QVERIFY(!QFile::exists(created));
    QVERIFY(monitor.window->log().logName().endsWith(QStringLiteral(" {180001}.csv")));
    QVERIFY(QFile::exists(monitor.window->log().logName()));
    const QStringList written = readLines(monitor.window->placementPath());
    QCOMPARE(written.mid(0, 3), (QStringList{link.pty.path, "40", "50"}));
}

void TestMonitorWindow::closeSurvivesFileErrors()
{
    Connected link;
    Monitor& monitor = link.monitor;
    monitor.child<QCheckBox>("CheckBox1")->setChecked(true);
    QVERIFY(link.receive(frame(), "25.3"));
    QVERIFY(QFile::remove(monitor.window->log().logName()));
    QVERIFY(QFile::remove(monitor.window->placementPath()));
    QVERIFY(QDir().mkdir(monitor.window->placementPath())); // the placement file cannot be written
    QVERIFY(monitor.window->close());
    QCOMPARE(monitor.messages.size(), 2);
    QCOMPARE(monitor.messages[0], QStringLiteral("File access denied"));
    QCOMPARE(monitor.messages[1], QStringLiteral("File not found"));
    QVERIFY(!monitor.port.isConnected());
}

void TestMonitorWindow::framesReachLabelsAndLog()
{
    Connected link;
    Monitor& monitor = link.monitor;
    QVERIFY(monitor.port.isConnected());
    QVERIFY(!monitor.child<QLineEdit>("Edit1")->isEnabled());
    QVERIFY(monitor.child<QCheckBox>("CheckBox1")->isEnabled());
    QVERIFY(monitor.shown("Image9") && !monitor.shown("Image10"));

    monitor.child<QCheckBox>("CheckBox1")->setChecked(true);
    // Split mid-line, as a real port delivers it.
    const QString first = frame({{0, "24.8"}, {1, "6.95"}, {3, "102"}, {13, "105"}, {17, "211"}});
    link.pty.send(first.left(23));
    QTest::qWait(50);
    QVERIFY(link.receive(first.mid(23), "24.8"));
    QCOMPARE(monitor.label("Label2")->text(), QStringLiteral("6.95"));
    QCOMPARE(monitor.label("Label3")->text(), QStringLiteral("[GWCP--B-2-]"));
    QCOMPARE(monitor.label("Label14")->text(), QStringLiteral("pia 09:30:05"));
    QVERIFY(monitor.shown("Image3") && !monitor.shown("Image2"));

    monitor.clock.time = monitor.clock.time.addSecs(30);
    QVERIFY(link.receive(frame({{0, "24.9"}, {16, "135"}}), "24.9")); // same minute: no row
    monitor.clock.time = monitor.clock.time.addSecs(30);
    QVERIFY(link.receive(frame({{0, "25.0"}, {15, "131"}}), "25.0"));
    link.pty.send(frame({{0, "9.9"}, {15, "132"}})); // invalid: no row, no new minute
    QTest::qWait(100);
    QVERIFY(link.receive(frame({{0, "25.2"}, {15, "133"}}), "25.2"));

    // The rows themselves are the session's test; the box checked here reached it.
    QCOMPARE(readLines(monitor.window->log().logName()).size(), 4);
}

// Text from the line is drawn as it is, never as markup.
void TestMonitorWindow::frameTextIsPlain()
{
    Connected link;
    Monitor& monitor = link.monitor;
    for (const char* name : {"Label1", "Label2", "Label3", "Label14"})
        QCOMPARE(monitor.label(name)->textFormat(), Qt::PlainText);
    const QString markup = QStringLiteral("<.<img src=x><a href=y>z</a>");
    QVERIFY(link.receive(frame({{1, markup}}), "25.3"));
    QCOMPARE(monitor.label("Label2")->text(), markup);
    QCOMPARE(monitor.label("Label2")->textFormat(), Qt::PlainText);
}

// The device goes away: the window ends disconnected as after the switch, and says why once.
void TestMonitorWindow::deviceLostDisconnects()
{
    Connected link;
    Monitor& monitor = link.monitor;
    QCheckBox* box = monitor.child<QCheckBox>("CheckBox1");
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(link.receive(frame(), "25.3"));
    link.pty.closeMaster();
    QTRY_COMPARE(monitor.messages, QStringList{MonitorSession::deviceLostMessage()});
    QVERIFY(!monitor.connectSwitch()->isOn());
    QVERIFY(!box->isChecked());
    QVERIFY(!box->isEnabled());
    // Once the switch-off's hold is over.
    QTRY_VERIFY_WITH_TIMEOUT(monitor.child<QLineEdit>("Edit1")->isEnabled(), 3000);
    QVERIFY(monitor.shown("Image10") && !monitor.shown("Image9"));
    QVERIFY(monitor.window->log().isFinished());
    monitor.ticks(1);
    QCOMPARE(monitor.label("Label1")->text(), QStringLiteral("--.-"));
    QTest::qWait(200);
    QCOMPARE(monitor.messages.size(), 1);
}

// The port stays open and the controller says nothing: the display shows its placeholders
// instead of stale values and the window says why, in its title and the display's hint,
// without a box; the next valid frame shows again.
void TestMonitorWindow::silentLinkShowsPlaceholders()
{
    Connected link;
    Monitor& monitor = link.monitor;
    monitor.window->session().setFrameTimeout(300);
    QVERIFY(link.receive(frame({{0, "31.0"}, {17, "212"}}), "31.0")); // the temperature alarm blinks
    const QString caption = QStringLiteral("Monitor pracy KELVOR II");
    QCOMPARE(monitor.window->windowTitle(), caption);
    const QString note = QStringLiteral("Brak danych ze sterownika od 1 s");
    QTRY_COMPARE(monitor.window->windowTitle(), note + QStringLiteral(" — ") + caption);
    QCOMPARE(monitor.child<QWidget>("SecretPanel1")->toolTip(), note);
    for (int tick = 0; tick < 29; ++tick) { // both blink phases
        monitor.ticks(1);
        QCOMPARE(monitor.label("Label1")->text(), QStringLiteral("--.-"));
        QCOMPARE(monitor.label("Label2")->text(), QStringLiteral("-.--"));
        QCOMPARE(monitor.label("Label3")->text(), QStringLiteral("[----------]"));
        QCOMPARE(monitor.label("Label14")->text(), QStringLiteral("--- --:--:--"));
    }
    QVERIFY(monitor.connectSwitch()->isOn());
    QCOMPARE(monitor.connectSwitch()->toolTip(), QStringLiteral("Rozłącz z KELVOR 2"));
    QVERIFY(monitor.messages.isEmpty());

    QVERIFY(link.receive(frame({{0, "25.4"}}), "25.4"));
    QCOMPARE(monitor.window->windowTitle(), caption);
    QCOMPARE(monitor.child<QWidget>("SecretPanel1")->toolTip(), QString());
    monitor.ticks(1);
    QCOMPARE(monitor.label("Label1")->text(), QStringLiteral("25.4"));
    QCOMPARE(monitor.label("Label14")->text(), QStringLiteral("pon 09:30:05"));
    QVERIFY(monitor.messages.isEmpty());
}

void TestMonitorWindow::switchOffWhileLogging()
{
    Connected link;
    Monitor& monitor = link.monitor;
    QCheckBox* box = monitor.child<QCheckBox>("CheckBox1");
    box->setChecked(true);
    QVERIFY(link.receive(frame(), "25.3"));
    const QString created = monitor.window->log().logName();

    QElapsedTimer pause;
    pause.start();
    monitor.connectSwitch()->setOn(false);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.child<QLineEdit>("Edit1")->isEnabled(), 3000);
    QVERIFY(pause.elapsed() >= 600);
    QVERIFY(!box->isChecked());
    QVERIFY(!box->isEnabled());
    QVERIFY(!monitor.port.isConnected());
    QVERIFY(monitor.shown("Image10") && !monitor.shown("Image9"));
    QVERIFY(monitor.window->log().isFinished());
    QVERIFY(!QFile::exists(created));
    const QString finished = QFileInfo(monitor.window->log().logName()).fileName();
    QVERIFY2(finished.count(QStringLiteral("{093005}")) == 2 && finished.contains(QStringLiteral("}    ")),
             qPrintable(finished));
    QVERIFY(monitor.messages.isEmpty());
}

// A file error stops logging, is shown only after the handler, and frames keep coming.
void TestMonitorWindow::logErrorSwitchesLoggingOff()
{
    Connected link;
    Monitor& monitor = link.monitor;
    QCheckBox* box = monitor.child<QCheckBox>("CheckBox1");
    const QString date =
        QLocale(QLocale::Polish, QLocale::Poland).toString(QDate(2026, 12, 13), QLocale::ShortFormat);
    QVERIFY(QDir().mkdir(monitor.dir.path() + "/" + date + " {093005}.csv")); // the log's name is taken
    // Inside the receive handler the buffer is not yet cleared, so the previous minute key
    // still differs from the new one; the box must come after that.
    bool afterHandler = false;
    Messages::setHook([&](const Messages::Request& request) {
        monitor.messages << request.text;
        afterHandler = monitor.window->monitorState().previousMinuteKey == QStringLiteral("09:30");
        return QMessageBox::Ok;
    });
    box->setChecked(true);
    link.pty.send(frame());
    QTRY_COMPARE(monitor.messages, QStringList{"File access denied"});
    QVERIFY(afterHandler);
    QVERIFY(!box->isChecked());
    QVERIFY(link.receive(frame({{0, "22.2"}}), "22.2"));
    QCOMPARE(monitor.messages.size(), 1);
}

void TestMonitorWindow::checkBoxPauses()
{
    Connected link;
    QCheckBox* box = link.monitor.child<QCheckBox>("CheckBox1");
    QElapsedTimer pause;
    pause.start();
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    QVERIFY(!box->isEnabled()); // held
    QTRY_VERIFY_WITH_TIMEOUT(box->isEnabled(), 3000);
    QVERIFY(pause.elapsed() >= 900);
    QVERIFY(box->isChecked());
}

void TestMonitorWindow::holdsKeepWindowLive_data()
{
    QTest::addColumn<QString>("hold");
    QTest::newRow("log box clicked") << "log";
    QTest::newRow("switched off") << "switch";
}

// The window's timers tick through the hold after a log click or a switch-off, and a click
// meanwhile on the control that started it is dropped, not done afterwards.
void TestMonitorWindow::holdsKeepWindowLive()
{
    QFETCH(QString, hold);
    Connected link;
    Monitor& monitor = link.monitor;
    monitor.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(monitor.window.get()));
    QCheckBox* box = monitor.child<QCheckBox>("CheckBox1");
    QWidget* control = hold == u"log" ? static_cast<QWidget*>(box) : monitor.connectSwitch();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks == 5)
            QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(5, 5));
    });
    ticker.start(20);
    QElapsedTimer held;
    held.start();

    if (hold == u"log")
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
    else
        monitor.connectSwitch()->setOn(false);
    // Frames keep coming through the hold.
    if (hold == u"log")
        QVERIFY(link.receive(frame({{0, "22.2"}}), "22.2"));
    QVERIFY(!control->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(control->isEnabled(), 3000);

    const qint64 elapsed = held.elapsed();
    const int ticksHeld = ticks;
    ticker.stop();
    QTest::qWait(50);
    QVERIFY(elapsed >= (hold == u"log" ? 900 : 600));
    QVERIFY2(ticksHeld >= 5, qPrintable(QString::number(ticksHeld)));
    if (hold == u"log") {
        QVERIFY(box->isChecked());
        QVERIFY(box->isEnabled());
    } else {
        QVERIFY(!monitor.connectSwitch()->isOn());
        QVERIFY(!monitor.port.isConnected());
    }
}

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

void TestMonitorWindow::folderIcon()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    Connected link;
    Monitor& monitor = link.monitor;
    monitor.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(monitor.window.get()));
    // Only a left click counts, as for any click handler.
    QTest::mouseClick(monitor.child<QWidget>("Image9"), Qt::RightButton);
    QVERIFY(catcher.urls.isEmpty());
    QTest::mouseClick(monitor.child<QWidget>("Image9"), Qt::LeftButton);
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(monitor.dir.path())});

    monitor.connectSwitch()->setOn(false);
    QTest::mouseClick(monitor.child<QWidget>("Image10"), Qt::LeftButton);
    QCOMPARE(catcher.urls.size(), 1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

QTEST_MAIN(TestMonitorWindow)
#include "tst_monitorwindow.moc"
