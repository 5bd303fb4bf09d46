// The monitor on the desktop: its tray icon and menu, closing to the tray, and opening the
// port again by itself when a lost device comes back.

#include "controls/messages.h"
#include "controls/picturebutton.h"
#include "controls/switch.h"
#include "link/serialport.h"
#include "monitor/chartwindow.h"
#include "monitor/monitortray.h"
#include "monitor/monitorwindow.h"
#include "monitor/notifier.h"
#include "monitor/traystate.h"
#include "tests/monitor/monitortestdata.h"
#include "tests/support/ptyfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <termios.h>

namespace {

// A controller behind a fixed name, as udev names an adapter: unplugging takes the device
// and its name away, plugging it in again makes a new device under the same name.
class PluggedPty
{
public:
    explicit PluggedPty(const QString& path) : m_path(path) { plugIn(); }

    void plugIn()
    {
        m_pty = std::make_unique<Pty>();
        QFile::remove(m_path);
        QFile::link(m_pty->slavePath(), m_path);
    }
    void unplug()
    {
        m_pty.reset();
        QFile::remove(m_path);
    }
    QString path() const { return m_path; }
    bool send(const QString& text) { return m_pty && m_pty->send(text.toLatin1()); }
    // What the monitor wrote to the controller within `milliseconds`.
    QByteArray written(int milliseconds)
    {
        return m_pty ? m_pty->receive(1 << 16, milliseconds) : QByteArray();
    }
    // The line's settings as the monitor left them.
    termios line() const
    {
        termios settings{};
        if (m_pty)
            tcgetattr(m_pty->master(), &settings);
        return settings;
    }

private:
    QString m_path;
    std::unique_ptr<Pty> m_pty;
};

bool sameLine(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// A monitor on a plugged controller, its boxes answered by the test, with a tray when asked.
struct DesktopMonitor
{
    explicit DesktopMonitor(bool tray = true) : controller(dir.filePath(QStringLiteral("ttyKELVOR")))
    {
        Messages::setHook([this](const Messages::Request& request) {
            boxes << request.text;
            return QMessageBox::Ok;
        });
        QFile placement(dir.filePath(QStringLiteral("monitorK2.ini")));
        if (placement.open(QIODevice::WriteOnly))
            placement.write(controller.path().toUtf8() + "\r\n366\r\n231\r\n425\r\n158\r\n");
        placement.close();
        MonitorEnvironment environment;
        environment.directory = dir.path();
        environment.clock = &clock;
        environment.locale = QLocale(QLocale::Polish, QLocale::Poland);
        environment.screenSize = QSize(1024, 768);
        environment.systemTray = [this] { return trayShown; };
        environment.chart = [] { return std::make_unique<ChartWindow>(); };
        trayShown = tray;
        window = std::make_unique<MonitorWindow>(port, environment);
    }
    ~DesktopMonitor() { Messages::setHook({}); }

    template <class T = QWidget> T* child(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    Switch* connectSwitch() const { return child<Switch>("RxSwitch1"); }
    QCheckBox* logBox() const { return child<QCheckBox>("CheckBox1"); }
    QString temperature() const { return child<QLabel>("Label1")->text(); }
    bool receive(const QString& text, const QString& temperatureShown)
    {
        return controller.send(text) &&
               QTest::qWaitFor([&] { return temperature() == temperatureShown; }, 5000);
    }
    QAction* trayAction(const QString& text) const
    {
        for (QAction* action : window->tray()->menu()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    QTemporaryDir dir;
    PluggedPty controller;
    FixedClock clock;
    SerialPort port;
    QStringList boxes;
    bool trayShown = true;
    std::unique_ptr<MonitorWindow> window;
};

const QString Caption = QStringLiteral("Monitor pracy KELVOR II");
const QString AwaitingTitle = QStringLiteral("Urządzenie odłączone, ponowna próba co 3 s — ") + Caption;

} // namespace

class TestMonitorDesktop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void trayLookOfEachState_data();
    void trayLookOfEachState();
    void trayPicturesTellStatesApart();
    void trayFollowsTheLink();
    void trayMenuDoesWhatTheWindowMenuDoes();
    void closeToTray_data();
    void closeToTray();
    void lostDeviceIsOpenedAgainOnItsReturn();
    void noReopenAfterTheUserEndsIt_data();
    void noReopenAfterTheUserEndsIt();

private:
    QTemporaryDir m_config;
};

void TestMonitorDesktop::initTestCase()
{
    // The choices in monitor.ini go to a folder of the test's own.
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

void TestMonitorDesktop::init()
{
    QFile::remove(m_config.filePath(QStringLiteral("kelvor/monitor.ini")));
    AlarmNotifier::storeEnabled(true);
}

void TestMonitorDesktop::trayLookOfEachState_data()
{
    QTest::addColumn<TrayLink>("link");
    QTest::addColumn<bool>("temperatureAlarm");
    QTest::addColumn<bool>("phAlarm");
    QTest::addColumn<TrayIconKind>("icon");
    QTest::addColumn<QString>("status");

    QTest::newRow("disconnected") << TrayLink::Disconnected << false << false << TrayIconKind::Off
                                  << "Rozłączono";
    QTest::newRow("awaiting the device")
        << TrayLink::AwaitingDevice << false << false << TrayIconKind::Awaiting
        << "Urządzenie odłączone, oczekiwanie na jego powrót";
    QTest::newRow("connected, calm") << TrayLink::Connected << false << false << TrayIconKind::Calm
                                     << "Połączono, bez alarmów";
    QTest::newRow("temperature alarm")
        << TrayLink::Connected << true << false << TrayIconKind::Alarm << "Alarm temperatury";
    QTest::newRow("pH alarm") << TrayLink::Connected << false << true << TrayIconKind::Alarm << "Alarm pH";
    QTest::newRow("both alarms") << TrayLink::Connected << true << true << TrayIconKind::Alarm
                                 << "Alarm temperatury i alarm pH";
    QTest::newRow("silent") << TrayLink::Silent << false << false << TrayIconKind::Silent
                            << "Brak danych ze sterownika";
    // An alarm of the last frame is no news once frames stopped or the link ended.
    QTest::newRow("silent with an old alarm")
        << TrayLink::Silent << true << true << TrayIconKind::Silent << "Brak danych ze sterownika";
    QTest::newRow("disconnected with an old alarm")
        << TrayLink::Disconnected << true << false << TrayIconKind::Off << "Rozłączono";
    QTest::newRow("awaiting with an old alarm")
        << TrayLink::AwaitingDevice << false << true << TrayIconKind::Awaiting
        << "Urządzenie odłączone, oczekiwanie na jego powrót";
}

void TestMonitorDesktop::trayLookOfEachState()
{
    QFETCH(TrayLink, link);
    QFETCH(bool, temperatureAlarm);
    QFETCH(bool, phAlarm);
    QFETCH(TrayIconKind, icon);
    QFETCH(QString, status);
    const TrayLook look = trayLook(link, temperatureAlarm, phAlarm);
    QCOMPARE(look.icon, icon);
    QCOMPARE(look.status, status);
    QVERIFY(trayStatuses().contains(status));
}

// Every state has its own picture at the sizes trays use, on a frame whose corners are
// rounded off; only an alarm fills it red.
void TestMonitorDesktop::trayPicturesTellStatesApart()
{
    const TrayIconKind kinds[] = {TrayIconKind::Off, TrayIconKind::Awaiting, TrayIconKind::Calm,
                                  TrayIconKind::Silent, TrayIconKind::Alarm};
    for (const int size : {16, 22, 24}) {
        QList<QImage> pictures;
        for (const TrayIconKind kind : kinds) {
            const QImage picture = MonitorTray::picture(kind, size).toImage();
            QCOMPARE(picture.size(), QSize(size, size));
            QVERIFY2(qAlpha(picture.pixel(0, 0)) < 128, qPrintable(QString::number(size)));
            const QColor inside = picture.pixelColor(2, size / 2);
            const bool red = inside.red() > 150 && inside.green() < 80;
            QCOMPARE(red, kind == TrayIconKind::Alarm);
            if (kind == TrayIconKind::Calm) {
                const QColor centre = picture.pixelColor(size / 2, size / 2);
                QVERIFY(centre.green() > 150 && centre.red() < 120);
            }
            QVERIFY2(!pictures.contains(picture), qPrintable(QStringLiteral("%1 px").arg(size)));
            pictures << picture;
        }
    }
    // The icon holds a picture drawn for each size, not one scaled.
    const QIcon icon = MonitorTray::iconFor(TrayIconKind::Alarm);
    QCOMPARE(icon.availableSizes().size(), qsizetype(std::size(MonitorTray::Sizes)));
}

// The icon and its hint follow the link and the alarms as the display shows them.
void TestMonitorDesktop::trayFollowsTheLink()
{
    DesktopMonitor monitor;
    MonitorTray* tray = monitor.window->tray();
    QVERIFY(tray);
    auto lookIs = [tray](TrayIconKind kind, const QString& status) {
        return tray->look() && tray->look()->icon == kind && tray->look()->status == status &&
               tray->icon().toolTip() == Caption + u'\n' + status;
    };
    QVERIFY(lookIs(TrayIconKind::Off, QStringLiteral("Rozłączono")));
    monitor.window->session().setFrameTimeout(1500);
    monitor.connectSwitch()->setOn(true);
    QVERIFY(lookIs(TrayIconKind::Calm, QStringLiteral("Połączono, bez alarmów")));
    QVERIFY(monitor.receive(frame({{0, "31.0"}, {17, "212"}}), "31.0"));
    QVERIFY(lookIs(TrayIconKind::Alarm, QStringLiteral("Alarm temperatury")));
    QVERIFY(monitor.receive(frame({{0, "29.0"}, {17, "222"}}), "29.0"));
    QVERIFY(lookIs(TrayIconKind::Alarm, QStringLiteral("Alarm temperatury i alarm pH")));
    QTRY_VERIFY_WITH_TIMEOUT(lookIs(TrayIconKind::Silent, QStringLiteral("Brak danych ze sterownika")), 5000);
    QVERIFY(monitor.receive(frame({{0, "25.0"}, {17, "112"}}), "25.0"));
    QVERIFY(lookIs(TrayIconKind::Calm, QStringLiteral("Połączono, bez alarmów")));
    monitor.connectSwitch()->setOn(false);
    QVERIFY(lookIs(TrayIconKind::Off, QStringLiteral("Rozłączono")));
}

// The tray's menu holds the window menu's own actions: the chart, the notifications'
// choice (kept where the window keeps it), and beside them showing the window and quitting.
void TestMonitorDesktop::trayMenuDoesWhatTheWindowMenuDoes()
{
    DesktopMonitor monitor;
    const std::unique_ptr<QMenu> windowMenu = monitor.window->makeContextMenu();
    QStringList trayTexts;
    for (const QAction* action : monitor.window->tray()->menu()->actions())
        trayTexts << action->text();
    QCOMPARE(trayTexts, (QStringList{"Pokaż okno", "Wykres", "Powiadomienia o alarmach",
                                     "Zamykaj do zasobnika", QString(), "Zakończ"}));
    for (const char* shared : {"Wykres", "Powiadomienia o alarmach"}) {
        QAction* action = monitor.trayAction(QString::fromUtf8(shared));
        QVERIFY2(windowMenu->actions().contains(action), shared);
    }

    monitor.trayAction(QStringLiteral("Wykres"))->trigger();
    QVERIFY(monitor.window->chartWindow() && monitor.window->chartWindow()->widget()->isVisible());

    QAction* notifications = monitor.trayAction(QStringLiteral("Powiadomienia o alarmach"));
    QVERIFY(notifications->isCheckable() && notifications->isChecked());
    notifications->trigger();
    QVERIFY(!monitor.window->notifier().isEnabled());
    QVERIFY(!AlarmNotifier::storedEnabled());
    monitor.window->setNotificationsEnabled(true); // as before, from elsewhere: the menus follow
    QVERIFY(notifications->isChecked());
    QVERIFY(monitor.window->notifier().isEnabled());

    monitor.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(monitor.window.get()));
    monitor.window->hide();
    monitor.trayAction(QStringLiteral("Pokaż okno"))->trigger();
    QVERIFY(monitor.window->isVisible());
    monitor.window->hide();
    Q_EMIT monitor.window->tray()->icon().activated(QSystemTrayIcon::Trigger); // a click on the icon
    QVERIFY(monitor.window->isVisible());

    // Quitting from the tray ends the program as closing the window does: the log is finished.
    monitor.connectSwitch()->setOn(true);
    monitor.logBox()->setChecked(true);
    QVERIFY(monitor.receive(frame(), "25.3"));
    QSignalSpy finished(monitor.window.get(), &MonitorWindow::finished);
    monitor.trayAction(QStringLiteral("Zakończ"))->trigger();
    QCOMPARE(finished.size(), 1);
    QVERIFY(!monitor.window->isVisible());
    QVERIFY(monitor.window->log().isFinished());
    QVERIFY(!monitor.window->chartWindow()->widget()->isVisible());
}

void TestMonitorDesktop::closeToTray_data()
{
    QTest::addColumn<bool>("trayAtStart");
    QTest::addColumn<bool>("trayAtClose");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("hidden");

    QTest::newRow("not chosen: the window closes") << true << true << false << false;
    QTest::newRow("chosen: the window hides") << true << true << true << true;
    QTest::newRow("chosen, the tray gone since: closes") << true << false << true << false;
    QTest::newRow("chosen, no tray at all: closes") << false << false << true << false;
}

// Closing hides the window only when the user chose so and a tray shows the monitor; the
// choice is kept for the next start.
void TestMonitorDesktop::closeToTray()
{
    QFETCH(bool, trayAtStart);
    QFETCH(bool, trayAtClose);
    QFETCH(bool, chosen);
    QFETCH(bool, hidden);

    {
        DesktopMonitor chooser;
        QVERIFY(!chooser.window->closesToTray()); // today's behaviour unless chosen
        chooser.window->setCloseToTray(chosen);
    }
    DesktopMonitor monitor(trayAtStart);
    QCOMPARE(monitor.window->tray() != nullptr, trayAtStart);
    QCOMPARE(monitor.window->closesToTray(), chosen);
    if (trayAtStart)
        QCOMPARE(monitor.trayAction(QStringLiteral("Zamykaj do zasobnika"))->isChecked(), chosen);
    monitor.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(monitor.window.get()));
    monitor.connectSwitch()->setOn(true);
    QVERIFY(monitor.receive(frame(), "25.3"));

    monitor.trayShown = trayAtClose;
    QSignalSpy finished(monitor.window.get(), &MonitorWindow::finished);
    QCOMPARE(monitor.window->close(), !hidden);
    QVERIFY(!monitor.window->isVisible());
    QCOMPARE(finished.size(), hidden ? 0 : 1);
    // Hidden, it goes on reading and logging frames.
    QCOMPARE(monitor.window->session().isConnected(), hidden);
    QCOMPARE(QFile::exists(monitor.dir.filePath(QStringLiteral("monitorK2.ini"))), true);
    if (!hidden)
        return;
    QVERIFY(monitor.receive(frame({{0, "26.0"}}), "26.0"));
    Q_EMIT monitor.window->tray()->icon().activated(QSystemTrayIcon::Trigger);
    QVERIFY(monitor.window->isVisible());
    monitor.window->quit();
    QCOMPARE(finished.size(), 1);
    QVERIFY(!monitor.window->session().isConnected());
}

// The device goes away and comes back under its name: the window opens the port again as a
// switch-on does, says so once, and takes up logging where it stood.
void TestMonitorDesktop::lostDeviceIsOpenedAgainOnItsReturn()
{
    DesktopMonitor monitor;
    Switch* connectSwitch = monitor.connectSwitch();
    connectSwitch->setOn(true);
    QVERIFY(monitor.window->session().isConnected());
    const QByteArray writtenAtSwitchOn = monitor.controller.written(500);
    const termios lineAtSwitchOn = monitor.controller.line();
    monitor.logBox()->setChecked(true);
    QVERIFY(monitor.receive(frame(), "25.3"));

    QSignalSpy titles(monitor.window.get(), &QWidget::windowTitleChanged);
    monitor.controller.unplug();
    QTRY_VERIFY(monitor.window->isAwaitingDevice());
    QVERIFY(!connectSwitch->isOn());
    QVERIFY(!monitor.window->session().isConnected());
    QCOMPARE(monitor.window->windowTitle(), AwaitingTitle);
    QCOMPARE(monitor.window->tray()->look()->icon, TrayIconKind::Awaiting);
    QTRY_COMPARE(monitor.boxes, QStringList{MonitorSession::deviceLostMessage()});

    // Attempts while the device is away say nothing more.
    QTest::qWait(MonitorSession::PortRetryInterval + 1000);
    QCOMPARE(monitor.boxes.size(), 1);
    QCOMPARE(titles.size(), 1);
    QVERIFY(!connectSwitch->isOn());

    monitor.clock.time = QDateTime(QDate(2026, 12, 13), QTime(9, 41, 7));
    monitor.controller.plugIn();
    QTRY_VERIFY_WITH_TIMEOUT(monitor.window->session().isConnected(), 3 * MonitorSession::PortRetryInterval);
    QVERIFY(connectSwitch->isOn());
    QVERIFY(!monitor.window->isAwaitingDevice());
    QCOMPARE(monitor.controller.written(500), writtenAtSwitchOn);
    QVERIFY(sameLine(monitor.controller.line(), lineAtSwitchOn));
    QCOMPARE(monitor.window->windowTitle(), QStringLiteral("Połączono ponownie o 09:41:07 — ") + Caption);
    QCOMPARE(titles.size(), 2);
    QCOMPARE(monitor.boxes.size(), 1);
    QVERIFY(monitor.logBox()->isChecked());
    QVERIFY(monitor.receive(frame({{0, "26.1"}}), "26.1"));
    QCOMPARE(monitor.window->tray()->look()->icon, TrayIconKind::Calm);
    QVERIFY(!monitor.window->log().isFinished());

    // Once open again, the note stays until the user's next switch.
    QTest::qWait(MonitorSession::PortRetryInterval + 500);
    QCOMPARE(titles.size(), 2);
    connectSwitch->setOn(false);
    QCOMPARE(monitor.window->windowTitle(), Caption);
}

void TestMonitorDesktop::noReopenAfterTheUserEndsIt_data()
{
    QTest::addColumn<QString>("userAction");
    QTest::newRow("switched off before the device went") << "switch off";
    QTest::newRow("another port picked meanwhile") << "arrow";
    QTest::newRow("switched on meanwhile, in vain") << "switch on";
}

// Only a device that went away under an open port is awaited, and the user's own choice
// of port or switch ends the waiting.
void TestMonitorDesktop::noReopenAfterTheUserEndsIt()
{
    QFETCH(QString, userAction);
    DesktopMonitor monitor;
    monitor.connectSwitch()->setOn(true);
    QVERIFY(monitor.receive(frame(), "25.3"));
    if (userAction == u"switch off")
        monitor.connectSwitch()->setOn(false);
    monitor.controller.unplug();
    QTRY_VERIFY(!monitor.window->session().isConnected());
    QTest::qWait(700); // the hold after the link ended
    if (userAction == u"arrow") {
        QVERIFY(monitor.window->isAwaitingDevice());
        QTest::mouseClick(monitor.child<PictureButton>("SpeedButton2"), Qt::LeftButton);
    } else if (userAction == u"switch on") {
        QVERIFY(monitor.window->isAwaitingDevice());
        monitor.connectSwitch()->setOn(true); // the device is still away: the box says why
        QCOMPARE(monitor.boxes.size(), 2);
        monitor.connectSwitch()->setOn(false);
    }
    QVERIFY(!monitor.window->isAwaitingDevice());
    QCOMPARE(monitor.window->windowTitle(), Caption);
    monitor.controller.plugIn();
    QTest::qWait(MonitorSession::PortRetryInterval + 1000);
    QVERIFY(!monitor.window->session().isConnected());
    QVERIFY(!monitor.connectSwitch()->isOn());
}

QTEST_MAIN(TestMonitorDesktop)
#include "tst_monitordesktop.moc"
