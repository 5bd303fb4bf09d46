#include "controls/messages.h"
#include "controls/switch.h"
#include "link/serialport.h"
#include "monitor/monitorwindow.h"
#include "remote/brokerdialog.h"
#include "remote/remotecontroller.h"
#include "tests/monitor/brokerfixture.h"
#include "tests/monitor/headlessfixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <functional>

namespace {

// Every box the windows show, answered by the test.
struct Boxes
{
    Boxes()
    {
        // Answers Ok unless a test sets answer, which sees the whole request, its buttons
        // included.
        Messages::setHook([this](const Messages::Request& request) {
            texts << request.text;
            return answer ? answer(request) : QMessageBox::Ok;
        });
    }
    // Clears the hook so no later box reaches a destroyed object.
    ~Boxes() { Messages::setHook({}); }
    QStringList texts;
    std::function<QMessageBox::StandardButton(const Messages::Request&)> answer;
};

// A monitor window in a folder of its own on the port given, at the service's fixed time.
struct Window
{
    // The port name alone decides whether the window opens a device or reaches a controller
    // through the broker.
    explicit Window(const QString& portName)
    {
        MonitorEnvironment environment;
        environment.directory = dir.path();
        environment.clock = &clock;
        environment.locale = QLocale(QLocale::Polish, QLocale::Poland);
        environment.screenSize = QSize(1024, 768);
        environment.port = portName;
        window = std::make_unique<MonitorWindow>(port, environment);
        window->blinkTimer()->stop(); // the test steps the blinking of both windows alike
    }
    // Finds a descendant by object name; T defaults to QWidget, and the result is null when no
    // child has that name.
    template <class T = QWidget> T* child(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    Switch* connectSwitch() const { return child<Switch>("RxSwitch1"); }
    // True only when a controller object exists and is online; false while connecting and on a
    // local port.
    bool online() const
    {
        const RemoteController* remote = window->session().remoteController();
        return remote && remote->isOnline();
    }
    // What a user sees of the display, and the state behind the blinking.
    QStringList display() const
    {
        QStringList seen;
        for (const char* name : {"Label1", "Label2", "Label3", "Label14"}) {
            const QLabel* label = child<QLabel>(name);
            seen << label->text() << label->palette().color(QPalette::WindowText).name();
        }
        for (const char* name : {"Image2", "Image3", "Image4", "Image7", "Image8"})
            seen << QString::number(!child(name)->isHidden());
        const MonitorState& state = window->monitorState();
        seen << QString::number(state.temperatureAlarm) << QString::number(state.phAlarm)
             << QString::number(state.bellBlink) << state.minuteKey;
        return seen;
    }
    // Calls blinkTick directly since the timer is stopped, so n ticks step the blinking of any two
    // windows alike.
    void ticks(int n) const
    {
        for (int i = 0; i < n; ++i)
            window->blinkTick();
    }
    // Maps each CSV file name in the window's folder to its bytes; a file that fails to open is
    // left out.
    QMap<QString, QByteArray> logs() const
    {
        QMap<QString, QByteArray> found;
        for (const QString& name : QDir(dir.path()).entryList({"*.csv"}, QDir::Files)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                found.insert(name, file.readAll());
        }
        return found;
    }

    QTemporaryDir dir;
    FixedClock clock;
    SerialPort port;
    std::unique_ptr<MonitorWindow> window;
};

QString remotePort(const Broker& broker, const QString& name = QStringLiteral("tank1"))
{
    return QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(broker.port()).arg(name);
}

// Waits up to 10 s for the last message on the name's availability topic to equal value, such as
// online or offline.
bool availabilityIs(const Subscriber& subscriber, const QByteArray& value, const QString& name = "tank1")
{
    return QTest::qWaitFor([&] { return subscriber.last("kelvor/" + name + "/availability") == value; },
                           10000);
}

} // namespace

class TestRemoteMonitor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sameDisplayAndLogAsLocal();
    void serviceVanishes();
    void brokerVanishes();
    void unknownController();
    void arrowsListAnnouncedControllers();
    void portHeldByServiceOffersIt();
    void brokerDialog_data();
    void brokerDialog();

private:
    QTemporaryDir m_config;
};

void TestRemoteMonitor::initTestCase()
{
    // No broker of the user's: each test names its own.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
}

// The same frames on a local port and on the service's port: the two windows show the same
// at every step, blink alike, and leave the same CSV bytes under the same names.
void TestRemoteMonitor::sameDisplayAndLogAsLocal()
{
    Broker broker;
    Subscriber subscriber(broker);
    HeadlessRun service({"--mqtt", broker.url(), "--name", "tank1"});
    QVERIFY(service.start());
    QVERIFY(availabilityIs(subscriber, "online"));
    // Kept by the broker from before the windows connect: a local port never sees it either.
    QVERIFY(service.receive(frame({{0, "19.9"}, {15, "129"}}), "19.9"));
    QVERIFY(QTest::qWaitFor([&] { return subscriber.last("kelvor/tank1/state").contains("19.9"); }, 10000));

    // A simulated device in a folder of its own for the local window.
    QTemporaryDir plugs;
    PluggedController controller(plugs.filePath("ttyLOCAL"));
    Boxes boxes;
    Window local(controller.path());
    Window remote(remotePort(broker));
    // The remote window's name field shows the controller name taken from the address.
    QCOMPARE(remote.child<QLineEdit>("Edit1")->text(), "tank1");
    // Both windows get the same switch and check box, so later differences can come only from the
    // link.
    for (Window* window : {&local, &remote}) {
        window->connectSwitch()->setOn(true);
        window->child<QCheckBox>("CheckBox1")->setChecked(true);
    }
    QVERIFY(QTest::qWaitFor([&] { return remote.online(); }, 10000));
    // Compared right after connecting, before any frame is sent.
    QCOMPARE(local.display(), remote.display());

    const QString frames[] = {
        frame(),
        frame({{0, "26.1"}, {15, "131"}, {17, "215"}}), // temperature alarm, blinking bell, a new minute
        frame({{0, "9.5"}}),                            // dropped
        frame(
            {{0, "24.9"}, {1, "6.85"}, {2, "201"}, {12, "211"}, {15, "132"}, {17, "121"}}), // pH alarm, night
        frame({{0, "24.8"}, {16, "110"}, {15, "132"}, {17, "113"}}), // same minute: no row
        frame({{0, "24.7"}, {3, "301"}, {13, "106"}, {14, "123"}, {15, "159"}, {17, "224"}}),
    };
    // Each frame goes both to the local device and to the service's device.
    for (const QString& text : frames) {
        controller.send(text);
        service.controller.send(text);
        // Only the 9.5 frame is dropped; it gets 300 ms to arrive and be ignored before the loop
        // moves on.
        const bool valid = !text.startsWith("9.5");
        if (!valid) {
            QTest::qWait(300);
            continue;
        }
        // A frame starts with its temperature text, four characters here such as 26.1, which both
        // windows must show before they are compared.
        const QString temperature = text.left(4);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return local.window->monitorState().temperatureText == temperature &&
                                remote.window->monitorState().temperatureText == temperature;
                     },
                     10000),
                 qPrintable(temperature));
        QCOMPARE(remote.display(), local.display());
        // Thirty single ticks each, compared after every one, so the blinking matches step by step
        // and not only at the end.
        for (int tick = 0; tick < 30; ++tick) {
            local.ticks(1);
            remote.ticks(1);
            QCOMPARE(remote.display(), local.display());
        }
    }
    QCOMPARE(remote.window->monitorState().letters, local.window->monitorState().letters);

    // Switching off finishes both logs before they are read.
    local.connectSwitch()->setOn(false);
    remote.connectSwitch()->setOn(false);
    const QMap<QString, QByteArray> localLogs = local.logs();
    QCOMPARE(localLogs.size(), 1);
    // Of the five frames shown, the 24.8 one shares its minute with the one before and adds no
    // row, leaving four rows under the header.
    QCOMPARE(readLines(local.dir.filePath(localLogs.firstKey())).size(), 5); // header, four minutes
    // Same file names and the same bytes in both folders.
    QCOMPARE(remote.logs(), localLogs);
    QCOMPARE(boxes.texts, QStringList());
}

// The service ends: the window says so once, as for an unplugged device, and is usable again.
void TestRemoteMonitor::serviceVanishes()
{
    Broker broker;
    Subscriber subscriber(broker);
    // Held by a unique_ptr so the test can end the service midway with reset.
    auto service = std::make_unique<HeadlessRun>(QStringList{"--mqtt", broker.url(), "--name", "tank1"});
    QVERIFY(service->start());
    QVERIFY(availabilityIs(subscriber, "online"));
    Boxes boxes;
    Window remote(remotePort(broker));
    remote.connectSwitch()->setOn(true);
    QVERIFY(QTest::qWaitFor([&] { return remote.online(); }, 10000));
    QVERIFY(service->receive(frame(), "25.3"));
    QVERIFY(QTest::qWaitFor([&] { return remote.child<QLabel>("Label1")->text() == "25.3"; }, 10000));
    // Ticked after the first frame; a log file must appear once the next frame arrives.
    remote.child<QCheckBox>("CheckBox1")->setChecked(true);
    QVERIFY(service->receive(frame({{0, "25.4"}, {15, "131"}}), "25.4"));
    QVERIFY(QTest::qWaitFor([&] { return !remote.logs().isEmpty(); }, 10000));

    // Ends the service while the window is connected.
    service.reset();
    QVERIFY(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, 10000));
    // Half a second more shows that no second box follows.
    QTest::qWait(500);
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().startsWith("Utracono połączenie z KELVOR 2: "),
             qPrintable(boxes.texts.first()));
    QVERIFY(!remote.connectSwitch()->isOn());
    // Once the switch-off's hold is over.
    QTRY_VERIFY_WITH_TIMEOUT(remote.child("Edit1")->isEnabled(), 3000);
    // The check box is cleared by the loss as well.
    QVERIFY(!remote.child<QCheckBox>("CheckBox1")->isChecked());
    // The log was finished as a disconnection finishes it: its name holds its end.
    QVERIFY(remote.logs().firstKey().contains("    "));
    // One tick after the loss the temperature label shows --.-.
    remote.ticks(1);
    QCOMPARE(remote.child<QLabel>("Label1")->text(), "--.-");

    // A new service under the same name; the same window connects to it again and no new box
    // appears.
    HeadlessRun again({"--mqtt", broker.url(), "--name", "tank1"});
    QVERIFY(again.start());
    QVERIFY(availabilityIs(subscriber, "online"));
    remote.connectSwitch()->setOn(true);
    QVERIFY(QTest::qWaitFor([&] { return remote.online(); }, 10000));
    QVERIFY(again.receive(frame({{0, "22.2"}}), "22.2"));
    QVERIFY(QTest::qWaitFor([&] { return remote.window->monitorState().temperatureText == "22.2"; }, 10000));
    QCOMPARE(boxes.texts.size(), 1);
}

// The broker goes: said once; once it is back the same switch reaches the controller again.
void TestRemoteMonitor::brokerVanishes()
{
    Broker broker;
    HeadlessRun service({"--mqtt", broker.url(), "--name", "tank1"});
    QVERIFY(service.start());
    Boxes boxes;
    Window remote(remotePort(broker));
    remote.connectSwitch()->setOn(true);
    QVERIFY(QTest::qWaitFor([&] { return remote.online(); }, 10000));

    // Stops the broker under both the window and the service.
    broker.stop();
    QVERIFY(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, 15000));
    QTest::qWait(1500); // the client's own retries say nothing more
    QCOMPARE(boxes.texts.size(), 1);
    // A broker that shuts down hands out the service's last will first; either reason is said.
    QVERIFY2(boxes.texts.first().startsWith("Utracono połączenie z KELVOR 2: "),
             qPrintable(boxes.texts.first()));
    QVERIFY(!remote.connectSwitch()->isOn());

    // Switched on while the broker is still away: said once too, without ever having connected.
    remote.connectSwitch()->setOn(true);
    // The second box, for a connection that never came up.
    QVERIFY(QTest::qWaitFor([&] { return boxes.texts.size() == 2; }, 15000));
    QVERIFY2(boxes.texts.last().startsWith("Brak połączenia z KELVOR 2: "), qPrintable(boxes.texts.last()));
    QVERIFY(!remote.connectSwitch()->isOn());

    // The broker comes back on the same port; the service announces online again without a
    // restart, which a new subscriber sees.
    QVERIFY(broker.start());
    Subscriber subscriber(broker);
    QVERIFY(availabilityIs(subscriber, "online"));
    remote.connectSwitch()->setOn(true);
    QVERIFY(QTest::qWaitFor([&] { return remote.online(); }, 10000));
    QVERIFY(service.receive(frame({{0, "23.3"}}), "23.3"));
    QVERIFY(QTest::qWaitFor([&] { return remote.window->monitorState().temperatureText == "23.3"; }, 10000));
    QCOMPARE(boxes.texts.size(), 2);
}

// A name no service announces: the switch goes back off with the reason.
void TestRemoteMonitor::unknownController()
{
    Broker broker;
    Boxes boxes;
    // The name nobody is announced by no service.
    Window remote(remotePort(broker, "nobody"));
    remote.connectSwitch()->setOn(true);
    QVERIFY(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, 15000));
    // The message names the controller and the broker's host and port.
    QCOMPARE(boxes.texts.first(),
             QString("Brak połączenia z KELVOR 2: sterownik nobody nie jest ogłoszony na "
                     "serwerze MQTT 127.0.0.1:%1.")
                 .arg(broker.port()));
    QVERIFY(!remote.connectSwitch()->isOn());
}

// The arrows step through the local ports, then the controllers announced on the broker by name.
void TestRemoteMonitor::arrowsListAnnouncedControllers()
{
    Broker broker;
    Subscriber subscriber(broker);
    HeadlessRun first({"--mqtt", broker.url(), "--name", "tank1"});
    HeadlessRun second({"--mqtt", broker.url(), "--name", "tank2"});
    QVERIFY(first.start());
    QVERIFY(second.start());
    QVERIFY(availabilityIs(subscriber, "online", "tank1"));
    QVERIFY(availabilityIs(subscriber, "online", "tank2"));
    {
        // A service that ended said offline: not offered.
        HeadlessRun gone({"--mqtt", broker.url(), "--name", "gone"});
        QVERIFY(gone.start());
        QVERIFY(availabilityIs(subscriber, "online", "gone"));
    }
    QVERIFY(availabilityIs(subscriber, "offline", "gone"));

    // Stores this broker as the user's, so the window's directory lists its controllers; cleared
    // again near the end.
    BrokerSettings{broker.url(), "", ""}.store();
    Boxes boxes;
    Window window("/dev/ttyLOCAL0");
    // Local ports come from this one USB entry instead of the system, with the directory adding
    // the announced controllers after it.
    window.window->session().setPortSource([&window] {
        return window.window->remoteDirectory().withLocal({{"/dev/ttyUSB0", "/dev/ttyUSB0", "USB0"}});
    });
    // Two remote ports, tank1 and tank2; gone is left out.
    QVERIFY(QTest::qWaitFor([&] { return window.window->remoteDirectory().ports().size() == 2; }, 10000));
    auto* up = window.child<QAbstractButton>("SpeedButton2");
    auto* field = window.child<QLineEdit>("Edit1");
    QStringList seen;
    // The window's own port is not in the list, so four presses give USB0, tank1, tank2 and wrap
    // back to USB0.
    for (int press = 0; press < 4; ++press) {
        up->click();
        seen << field->text() + " " + window.window->session().portName();
    }
    QCOMPARE(seen, (QStringList{"USB0 /dev/ttyUSB0", "tank1 " + remotePort(broker, "tank1"),
                                "tank2 " + remotePort(broker, "tank2"), "USB0 /dev/ttyUSB0"}));
    // A fifth press brings tank1 back; its tooltip ends with the full address.
    up->click();
    QVERIFY(field->toolTip().endsWith("\n" + remotePort(broker, "tank1")));
    // Closing the window writes the placement file read below.
    window.window->close();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
    BrokerSettings{}.store();
    // The placement file keeps the whole address.
    QFile placement(window.dir.filePath("monitorK2.ini"));
    QVERIFY(placement.open(QIODevice::ReadOnly));
    // Its first line is the full remote address ending in CRLF.
    QCOMPARE(placement.readLine(), (remotePort(broker, "tank1") + "\r\n").toUtf8());
    QCOMPARE(boxes.texts, QStringList());
}

// The local port is held by the service (a real kelvor-monitor-headless): the box says so and
// offers the controller through it; accepting connects there.
void TestRemoteMonitor::portHeldByServiceOffersIt()
{
    Broker broker;
    Subscriber subscriber(broker);
    QTemporaryDir plugs;
    PluggedController controller(plugs.filePath("ttyHELD"));
    // A real headless program holds the simulated device and announces it under the name held.
    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(HEADLESS_PROGRAM, {"--port", controller.path(), "--log-dir", plugs.filePath("logs"),
                                     "--mqtt", broker.url(), "--name", "held"});
    QVERIFY(service.waitForStarted());
    QVERIFY(availabilityIs(subscriber, "online", "held"));

    Boxes boxes;
    // Answers Yes to a box that offers Yes, Ok to any other.
    boxes.answer = [](const Messages::Request& request) {
        return request.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    };
    // The window is pointed at the device the service holds.
    Window window(controller.path());
    window.connectSwitch()->setOn(true);
    QVERIFY(QTest::qWaitFor([&] { return window.online(); }, 10000));
    // One box only: the one that offers the service.
    QCOMPARE(boxes.texts.size(), 1);
    const QString& text = boxes.texts.first();
    // The box names the service and its process id.
    QVERIFY2(text.contains("jest zajęty przez usługę KELVOR II: kelvor-monitor-headless (PID " +
                           QString::number(service.processId()) + ")"),
             qPrintable(text));
    QVERIFY2(text.contains(broker.url() + "/held"), qPrintable(text));
    QVERIFY2(text.endsWith("Połączyć się ze sterownikiem przez usługę?"), qPrintable(text));
    // Accepting switches the window's port to the service's address on the broker.
    QCOMPARE(window.window->session().portName(), broker.url() + "/held");
    QCOMPARE(window.child<QLineEdit>("Edit1")->text(), "held");
    // The name field is disabled while connected.
    QVERIFY(!window.child("Edit1")->isEnabled());

    // A frame written to the device reaches the window through the service and the broker.
    controller.send(frame({{0, "21.1"}}));
    QVERIFY(QTest::qWaitFor([&] { return window.window->monitorState().temperatureText == "21.1"; }, 10000));
    service.terminate();
    QVERIFY(service.waitForFinished(10000));
}

void TestRemoteMonitor::brokerDialog_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("passwordFile"); // "good": a readable one
    QTest::addColumn<QString>("problem");      // empty: kept
    QTest::addColumn<QString>("baseTopic");    // kelvor unless given
    QTest::newRow("broker") << "mqtt://127.0.0.1:1884"
                            << "good"
                            << ""
                            << "kelvor";
    QTest::newRow("none") << ""
                          << ""
                          << ""
                          << "kelvor";
    // An address with a controller name in its path is refused for a broker.
    QTest::newRow("with a name") << "mqtt://127.0.0.1:1884/tank1"
                                 << ""
                                 << "Adres serwera MQTT ma postać"
                                 << "kelvor";
    QTest::newRow("other scheme") << "http://127.0.0.1"
                                  << ""
                                  << "Adres serwera MQTT ma postać"
                                  << "kelvor";
    // A password file that cannot be read is refused.
    QTest::newRow("missing password file") << "mqtt://b"
                                           << "/nonexistent/password"
                                           << "Nie można odczytać pliku"
                                           << "kelvor";
    QTest::newRow("another base topic") << "mqtt://b"
                                        << ""
                                        << ""
                                        << "house/aquaria";
    // A base topic with a wildcard or an empty one is refused.
    QTest::newRow("base topic with a wildcard") << "mqtt://b"
                                                << ""
                                                << "Temat bazowy to poziomy"
                                                << "house/+";
    QTest::newRow("empty base topic") << "mqtt://b"
                                      << ""
                                      << "Temat bazowy to poziomy"
                                      << "";
}

// OK keeps a usable broker and hands it to the port arrows' list; anything else is said in
// the dialog and nothing is kept.
void TestRemoteMonitor::brokerDialog()
{
    QFETCH(QString, url);
    QFETCH(QString, passwordFile);
    QFETCH(QString, problem);
    QFETCH(QString, baseTopic);
    QTemporaryDir dir;
    // good is replaced by a file written here, so the path exists and can be read.
    if (passwordFile == "good") {
        passwordFile = dir.filePath("password");
        QFile file(passwordFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("pw\n");
    }
    // Stored and handed to the directory first, so a refused row can be checked to leave both
    // unchanged.
    const BrokerSettings before{"mqtt://before", "someone", ""};
    before.store();
    RemoteDirectory directory;
    directory.setBroker(before);
    QWidget parent;
    QFont font("Sans Serif");
    font.setPixelSize(11);
    parent.setFont(font);
    BrokerDialog dialog(directory, &parent);
    // The dialog takes the parent's font.
    QCOMPARE(dialog.font(), parent.font());
    QCOMPARE(dialog.windowTitle(), "Zdalne sterowniki");
    QCOMPARE(dialog.findChild<QLineEdit*>("url")->text(), "mqtt://before");
    dialog.findChild<QLineEdit*>("url")->setText(url);
    dialog.findChild<QLineEdit*>("user")->setText("kelvor");
    dialog.findChild<QLineEdit*>("passwordFile")->setText(passwordFile);
    // Settings without a base topic show the default one.
    QCOMPARE(dialog.findChild<QLineEdit*>("baseTopic")->text(), "kelvor");
    dialog.findChild<QLineEdit*>("baseTopic")->setText(baseTopic);
    // On a problem the dialog shows it in its problem label and stores nothing.
    dialog.accept();
    const auto* shown = dialog.findChild<QLabel*>("problem");
    if (problem.isEmpty()) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Kept both in the stored settings and in the directory the port arrows read.
        QCOMPARE(BrokerSettings::load().url, url);
        QCOMPARE(BrokerSettings::load().passwordFile, passwordFile);
        QCOMPARE(directory.settings().url, url);
        QCOMPARE(BrokerSettings::load().roots.base, baseTopic);
        QCOMPARE(directory.settings().roots.base, baseTopic);
    } else {
        QVERIFY2(shown->text().startsWith(problem), qPrintable(shown->text()));
        QVERIFY(!shown->isHidden());
        QCOMPARE(BrokerSettings::load().url, before.url);
        QCOMPARE(directory.settings().url, before.url);
        // The base topic falls back to the default when nothing new was stored.
        QCOMPARE(BrokerSettings::load().roots.base, "kelvor");
    }
    // Clears the stored settings so the next row and test start without a broker.
    BrokerSettings{}.store();
}

QTEST_MAIN(TestRemoteMonitor)
#include "tst_remotemonitor.moc"
