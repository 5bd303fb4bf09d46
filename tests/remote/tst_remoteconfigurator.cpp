// The configurator on a controller that a service publishes: against a real Mosquitto, the
// service on kelvor-sim and the window offscreen, beside the same window on the simulator's
// own port.

#include "tests/configurator/tst_linkwindow.h"
#include "tests/monitor/commandfixture.h"

#include "configurator/historyrecorder.h"
#include "controls/dateedit.h"
#include "controls/timeedit.h"
#include "remote/brokersettings.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

namespace {

enum class Operation
{
    Read,
    Send,
    ManualClock,
    Reset,
};

// The window's writes go to its own port and are kept, with their pauses.
class WindowTap : public Line
{
public:
    void write(const QByteArray& data) override
    {
        port->write(data);
        recording.write(data);
    }
    void pause(int milliseconds) override
    {
        port->pause(milliseconds);
        recording.pause(milliseconds);
    }
    void beginPlay() override { port->beginPlay(); }
    void endPlay() override { port->endPlay(); }

    Line* port = nullptr;
    RecordingLine recording;
};

// What the window ends with, as comparable text.
struct WindowState
{
    QStringList values;
    QStringList image;
    QString controls;
    bool connected = false;
    bool switchOn = false;
    QStringList messages;
    QList<SettingsHistory::Operation> history;

    bool operator==(const WindowState&) const = default;
};

// The history of the window's own controller: each controller's is kept apart.
WindowState stateOf(LinkWindow& w)
{
    WindowState s;
    s.values = w.encoded();
    for (int i = 1; i < SettingsImage::SlotCount; ++i)
        s.image << w.image.slot(i);
    s.controls = w.stateSummary();
    s.connected = w.form.isConnectedState();
    s.switchOn = w.rxSwitch()->isOn();
    s.messages = w.messages.texts();
    for (const SettingsHistory::Entry& e : w.link->history().history().entries()) {
        if (e.controller == SettingsHistory::controllerKey(w.form.port()))
            s.history << e.operation;
    }
    return s;
}

// Values the simulator does not hold, so that a read shows in the window and a send on its record.
void changeWindowValues(LinkWindow& w)
{
    setValueShownBy(w.editor(), QStringLiteral("CurrencyEdit1"), 730);
    setValueShownBy(w.editor(), QStringLiteral("RxSpinEdit5"), 42);
}

BrokerSettings brokerAt(const Broker& broker)
{
    BrokerSettings settings;
    settings.url = broker.url();
    return settings;
}

// The window on `port`: a serial port, or a remote controller on `broker`.
struct Window
{
    WindowTap tap;
    LinkWindow w{&tap};

    Window(const QString& port, const Broker* broker = nullptr)
    {
        tap.port = &w.port;
        w.link->history().setClock(
            std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 16), QTime(14, 5, 9))));
        if (broker) {
            w.link->setBrokerSource([settings = brokerAt(*broker)] { return settings; });
            w.form.choosePort(port);
        } else {
            w.usePort(port);
        }
        w.form.show();
        changeWindowValues(w);
    }

    // Returns once the operation has ended as the user sees it: the switch off again after
    // an operation that leaves the connection open.
    void perform(Operation operation, RecordedSimulator& sim)
    {
        switch (operation) {
        case Operation::Read:
            w.link->readSettings();
            // A local read returns once asked; the dump comes after.
            QVERIFY(QTest::qWaitFor([&] { return !w.link->isReadPending(); }, 20000));
            w.rxSwitch()->setOn(false);
            break;
        case Operation::Send:
            w.link->sendSettings();
            break;
        case Operation::ManualClock:
            w.link->openClockPanel();
            w.get<DateEdit>("DateEdit1")->setDate(QDate(2026, 12, 18));
            w.get<TimeEdit>("CurrencyEdit303")->setValue(123000);
            w.link->setClockByHand();
            w.rxSwitch()->setOn(false);
            break;
        case Operation::Reset:
            w.link->factoryReset();
            break;
        }
        QVERIFY(sim.waitForGoodbye(0));
    }
};

// A service that takes the connection and says online, and never answers.
class MuteService
{
public:
    explicit MuteService(const Broker& broker)
        : m_client(QStringLiteral("mute-service"), endpointOf(broker)),
          m_connected(&m_client, &MqttClient::connected)
    {
        m_client.subscribe(QStringLiteral("kelvor/mute/command/+"));
        QObject::connect(&m_client, &MqttClient::received, [this](const MqttIncoming&) { ++commands; });
        m_client.start();
    }
    bool sayOnline()
    {
        return QTest::qWaitFor([&] { return !m_connected.isEmpty(); }, 10000) &&
               m_client.publish(QStringLiteral("kelvor/mute/availability"), "online", true);
    }
    int commands = 0;

private:
    MqttClient m_client;
    QSignalSpy m_connected;
};

// kelvor-monitor-headless as a program, to be killed.
class ServiceProgram
{
public:
    ServiceProgram(const QString& port, const Broker& broker, const QString& commands)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(HEADLESS_PROGRAM),
                        {"--port", port, "--log-dir", m_dir.filePath("logs"), "--name", "tank", "--mqtt",
                         broker.url(), "--commands", commands});
        m_process.waitForStarted();
    }
    ~ServiceProgram() { kill(); }
    // As systemd stops it.
    void stop()
    {
        m_process.terminate();
        m_process.waitForFinished(20000);
    }
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

// Says whether `remote` was seen online by a client of its own, within the time.
bool announced(const Broker& broker, const QString& name)
{
    Subscriber availability(broker, {QStringLiteral("kelvor/%1/availability").arg(name)});
    return QTest::qWaitFor(
        [&] { return availability.last(QStringLiteral("kelvor/%1/availability").arg(name)) == "online"; },
        20000);
}

} // namespace

enum class Vanishing
{
    Broker,
    ServiceKilled,
    ServiceStopped,
};

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Vanishing)

class TestRemoteConfigurator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void sameAsOnTheLocalPort_data();
    void sameAsOnTheLocalPort();
    void switchingOnNeedsServiceAndController_data();
    void switchingOnNeedsServiceAndController();
    void commandsTheServiceDoesNotCarryOut_data();
    void commandsTheServiceDoesNotCarryOut();
    void vanishingMidReadIsSaidOnce_data();
    void vanishingMidReadIsSaidOnce();
    void resultThatNeverComesEndsTheConnection();
    void serviceGoneWhileConnected();
    void portHeldByTheServiceOffersIt_data();
    void portHeldByTheServiceOffersIt();

private:
    std::unique_ptr<QTemporaryDir> m_data;
};

// Every kept history goes to a folder of the test's own.
void TestRemoteConfigurator::init()
{
    m_data = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", m_data->path().toUtf8());
}

void TestRemoteConfigurator::cleanup()
{
    qunsetenv("XDG_DATA_HOME");
    m_data.reset();
}

void TestRemoteConfigurator::sameAsOnTheLocalPort_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::newRow("read") << Operation::Read;
    QTest::newRow("send") << Operation::Send;
    QTest::newRow("manual clock") << Operation::ManualClock;
    QTest::newRow("factory reset") << Operation::Reset;
}

// The simulator's record, the line's bytes and pauses, and the window's end state are those
// of the same operation on the simulator's own port.
void TestRemoteConfigurator::sameAsOnTheLocalPort()
{
    QFETCH(Operation, operation);

    // The service needs frames to say the controller is online; the window on the port alone
    // does not, and a frame in flight when it connects would be taken into its read.
    RecordedSimulator localSim({QStringLiteral("--fast")});
    Schedule localLine;
    WindowState local;
    QStringList valuesBefore;
    {
        Window window(localSim.port());
        valuesBefore = window.w.encoded();
        QVERIFY(window.w.switchOn());
        window.perform(operation, localSim);
        localLine = window.tap.recording.recorded();
        local = stateOf(window.w);
    }

    RecordedSimulator remoteSim({QStringLiteral("--fast"), QStringLiteral("--frames")});
    Broker broker;
    ServiceRun service(remoteSim.port(), broker,
                       {QStringLiteral("--commands"), QStringLiteral("read,send,clock,reset")});
    QVERIFY(service.start());
    QVERIFY(QTest::qWaitFor([&] { return service.monitor->isListeningForCommands(); }, 10000));
    QVERIFY(service.waitForFrames(1));
    WindowState remote;
    {
        Window window(broker.url() + QStringLiteral("/tank"), &broker);
        QVERIFY2(window.w.switchOn(), qPrintable(window.w.messages.texts().join(u'\n')));
        window.perform(operation, remoteSim);
        QVERIFY(window.tap.recording.recorded().steps().isEmpty());
        remote = stateOf(window.w);
    }

    QVERIFY(!localLine.steps().isEmpty());
    // The operations do what they are for: a read brings the controller's values, a read
    // and a send are kept in the history.
    QCOMPARE(local.values != valuesBefore, operation == Operation::Read);
    QCOMPARE(!local.history.isEmpty(), operation == Operation::Read || operation == Operation::Send);
    const QString difference = firstScheduleDifference(service.tap->recorded(), localLine);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(remoteSim.received(), localSim.received());
    QCOMPARE(remote.messages, local.messages);
    QCOMPARE(remote.values, local.values);
    QCOMPARE(remote.image, local.image);
    QCOMPARE(remote.controls, local.controls);
    QCOMPARE(remote.connected, local.connected);
    QCOMPARE(remote.switchOn, local.switchOn);
    QCOMPARE(remote.history, local.history);
    QVERIFY(remote == local);
}

void TestRemoteConfigurator::switchingOnNeedsServiceAndController_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("brokerThere");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no broker") << "tank" << false << "nie odpowiada";
    QTest::newRow("no service of that name") << "ghost" << true << "sterownik ghost nie jest ogłoszony";
    QTest::newRow("service without its controller")
        << "tank" << true << "usługa nie ma połączenia ze sterownikiem tank";
}

// As a local port that will not open: the reason in the error box, the window disconnected.
void TestRemoteConfigurator::switchingOnNeedsServiceAndController()
{
    QFETCH(QString, name);
    QFETCH(bool, brokerThere);
    QFETCH(QString, reason);

    Broker broker;
    // The service of a controller whose port is not there says offline.
    QTemporaryDir dir;
    ServiceRun service(dir.filePath(QStringLiteral("ttyNONE")), broker, {});
    QVERIFY(service.start());
    QVERIFY(QTest::qWaitFor([&] { return service.monitor->isListeningForCommands(); }, 10000));
    if (!brokerThere)
        broker.stop();

    Window window(broker.url() + u'/' + name, &broker);
    const QStringList before = window.w.encoded();
    QVERIFY(!window.w.switchOn());
    QCOMPARE(window.w.messages.texts().size(), 1);
    const QString said = window.w.messages.texts().first();
    QVERIFY2(said.startsWith(QStringLiteral("Brak połączenia ze sterownikiem %1 przez usługę: ").arg(name)),
             qPrintable(said));
    QVERIFY2(said.contains(reason), qPrintable(said));
    QVERIFY(!window.w.form.isConnectedState());
    QVERIFY(!window.w.link->isThroughService());
    QCOMPARE(window.w.encoded(), before);
}

void TestRemoteConfigurator::commandsTheServiceDoesNotCarryOut_data()
{
    QTest::addColumn<QString>("allowed");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("said");
    QTest::newRow("not allowed")
        << "clock" << false
        << "Usługa sterownika tank nie ma pozwolenia na to polecenie; nic nie zostało wysłane. Pozwala na "
           "nie opcja --commands usługi.";
    QTest::newRow("busy") << "read" << true
                          << "Usługa sterownika tank wykonuje teraz inne polecenie; nic nie zostało wysłane. "
                             "Spróbuj ponownie za chwilę.";
}

// Said as such; nothing reaches the window, which stays connected.
void TestRemoteConfigurator::commandsTheServiceDoesNotCarryOut()
{
    QFETCH(QString, allowed);
    QFETCH(bool, busy);
    QFETCH(QString, said);

    // At the line's own pace, a read holds the service long enough for another to find it busy.
    RecordedSimulator sim({QStringLiteral("--frames")});
    Broker broker;
    ServiceRun service(sim.port(), broker, {QStringLiteral("--commands"), allowed});
    QVERIFY(service.start());
    QVERIFY(QTest::qWaitFor([&] { return service.monitor->isListeningForCommands(); }, 10000));
    QVERIFY(service.waitForFrames(1));
    Window window(broker.url() + QStringLiteral("/tank"), &broker);
    QVERIFY(window.w.switchOn());
    const QStringList before = window.w.encoded();
    Commander other(broker);
    if (busy) {
        QVERIFY(other.waitUntilReady());
        QVERIFY(other.ask(QStringLiteral("read"), "{\"id\":\"other\"}"));
        QVERIFY(QTest::qWaitFor([&] { return service.monitor->isCommandRunning(); }, 10000));
    }
    const qsizetype sent = sim.received().size();

    window.w.link->readSettings();

    QCOMPARE(window.w.messages.texts(), QStringList{said});
    QCOMPARE(window.w.encoded(), before);
    QVERIFY(window.w.form.isConnectedState());
    QVERIFY(window.w.link->history().history().entries().isEmpty());
    if (!busy)
        QCOMPARE(sim.received().size(), sent);
    else
        QVERIFY(other.waitForResult(QJsonValue(QStringLiteral("other")), 60000));
}

void TestRemoteConfigurator::vanishingMidReadIsSaidOnce_data()
{
    QTest::addColumn<Vanishing>("vanishing");
    QTest::addColumn<QString>("said");
    const QString lost = QStringLiteral("Utracono połączenie ze sterownikiem tank w trakcie polecenia: ");
    QTest::newRow("broker killed") << Vanishing::Broker << lost;
    QTest::newRow("service killed") << Vanishing::ServiceKilled << lost;
    // It breaks the read off with a result, then says offline.
    QTest::newRow("service stopped") << Vanishing::ServiceStopped
                                     << QStringLiteral("Usługa sterownika tank nie wykonała polecenia: ");
}

// A read whose result never comes: one message, no value changed, the window disconnected
// and usable again.
void TestRemoteConfigurator::vanishingMidReadIsSaidOnce()
{
    QFETCH(Vanishing, vanishing);
    QFETCH(QString, said);
    const bool killBroker = vanishing == Vanishing::Broker;

    RecordedSimulator sim({QStringLiteral("--frames")});
    Broker broker;
    ServiceProgram service(sim.port(), broker, QStringLiteral("read"));
    QVERIFY(announced(broker, QStringLiteral("tank")));
    Window window(broker.url() + QStringLiteral("/tank"), &broker);
    QVERIFY2(window.w.switchOn(), qPrintable(window.w.messages.texts().join(u'\n')));
    const QStringList before = window.w.encoded();
    auto* gauge = window.w.get<Gauge>("Gauge1");

    // Once the service has said how far the dump has come.
    bool killed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (killed || !gauge->isVisible())
            return;
        killed = true;
        switch (vanishing) {
        case Vanishing::Broker:
            broker.stop();
            break;
        case Vanishing::ServiceKilled:
            service.kill();
            break;
        case Vanishing::ServiceStopped:
            service.stop();
            break;
        }
    });
    watch.start(20);
    window.w.link->readSettings();
    watch.stop();
    QVERIFY(killed);

    // A result that breaks the read off comes before the service's offline.
    QVERIFY(QTest::qWaitFor([&] { return !window.w.form.isConnectedState(); }, 10000));
    QCOMPARE(window.w.messages.texts().size(), 1);
    QVERIFY2(window.w.messages.texts().first().startsWith(said),
             qPrintable(window.w.messages.texts().first()));
    QCOMPARE(window.w.encoded(), before);
    QVERIFY(!window.w.rxSwitch()->isOn());
    QVERIFY(!gauge->isVisible());
    QVERIFY(window.w.link->history().history().entries().isEmpty());
    // Nothing more is said afterwards.
    QTest::qWait(1500);
    QCOMPARE(window.w.messages.texts().size(), 1);

    // Usable: switching on again is answered, and works once the broker is back.
    if (killBroker) {
        QVERIFY(broker.start());
        QVERIFY(announced(broker, QStringLiteral("tank")));
        QVERIFY2(window.w.switchOn(), qPrintable(window.w.messages.texts().join(u'\n')));
        QCOMPARE(window.w.messages.texts().size(), 1);
    } else {
        QVERIFY(!window.w.switchOn());
        QCOMPARE(window.w.messages.texts().size(), 2);
        QVERIFY(window.w.messages.texts().last().contains(QStringLiteral("usługa nie ma połączenia")));
    }
}

// A service that takes a command and never answers: the wait ends at its limit.
void TestRemoteConfigurator::resultThatNeverComesEndsTheConnection()
{
    Broker broker;
    MuteService mute(broker);
    QVERIFY(mute.sayOnline());
    Window window(broker.url() + QStringLiteral("/mute"), &broker);
    window.w.link->setCommandTimeout(3000);
    QVERIFY(window.w.switchOn());
    const QStringList before = window.w.encoded();

    window.w.link->readSettings();

    QCOMPARE(mute.commands, 1);
    QCOMPARE(window.w.messages.texts(),
             QStringList{QStringLiteral("Usługa sterownika mute nie odpowiedziała na polecenie w ciągu 3 s. "
                                        "Połączenie zostało zakończone.")});
    QCOMPARE(window.w.encoded(), before);
    QVERIFY(!window.w.form.isConnectedState());
    QVERIFY(!window.w.link->isThroughService());
}

// As a device unplugged from a local port: said once, the window disconnected.
void TestRemoteConfigurator::serviceGoneWhileConnected()
{
    RecordedSimulator sim({QStringLiteral("--frames")});
    Broker broker;
    ServiceProgram service(sim.port(), broker, QStringLiteral("read"));
    QVERIFY(announced(broker, QStringLiteral("tank")));
    Window window(broker.url() + QStringLiteral("/tank"), &broker);
    QVERIFY(window.w.switchOn());

    service.kill();

    QVERIFY(QTest::qWaitFor([&] { return !window.w.messages.requests.isEmpty(); }, 20000));
    QCOMPARE(window.w.messages.texts(),
             QStringList{QStringLiteral("Połączenie ze sterownikiem zostało przerwane: "
                                        "usługa nie ma połączenia ze sterownikiem tank.")});
    QVERIFY(!window.w.form.isConnectedState());
    QVERIFY(!window.w.rxSwitch()->isOn());
    QVERIFY(!window.w.link->isThroughService());
    QTest::qWait(1000);
    QCOMPARE(window.w.messages.requests.size(), 1);
}

void TestRemoteConfigurator::portHeldByTheServiceOffersIt_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("through the service") << true;
    QTest::newRow("declined") << false;
}

// The local port held by the service: the box says so once and offers the service; taken,
// the window is connected to the controller through it and a read works.
void TestRemoteConfigurator::portHeldByTheServiceOffersIt()
{
    QFETCH(bool, accepted);

    RecordedSimulator sim({QStringLiteral("--fast"), QStringLiteral("--frames")});
    Broker broker;
    ServiceProgram service(sim.port(), broker, QStringLiteral("read"));
    QVERIFY(announced(broker, QStringLiteral("tank")));
    Window window(sim.port());
    window.w.link->setBrokerSource([settings = brokerAt(broker)] { return settings; });
    window.w.messages.answer = accepted ? QMessageBox::Yes : QMessageBox::No;
    const QString chosen = window.w.form.port();

    QCOMPARE(window.w.switchOn(), accepted);

    QCOMPARE(window.w.messages.requests.size(), 1);
    const QString asked = window.w.messages.texts().first();
    QVERIFY2(asked.contains(broker.url() + QStringLiteral("/tank")), qPrintable(asked));
    QVERIFY2(asked.endsWith(QStringLiteral("\n\nPołączyć się ze sterownikiem przez usługę?")),
             qPrintable(asked));
    QVERIFY(window.tap.recording.recorded().steps().isEmpty());
    QCOMPARE(window.w.link->isThroughService(), accepted);
    if (!accepted) {
        QCOMPARE(window.w.form.port(), chosen);
        QVERIFY(!window.w.form.isConnectedState());
        return;
    }
    QCOMPARE(window.w.form.port(), broker.url() + QStringLiteral("/tank"));
    const QStringList before = window.w.encoded();
    window.w.link->readSettings();
    QCOMPARE(window.w.messages.requests.size(), 1);
    QVERIFY(window.w.encoded() != before);
}

QTEST_MAIN(TestRemoteConfigurator)
#include "tst_remoteconfigurator.moc"
