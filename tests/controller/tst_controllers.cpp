// Every implementation of the controller interface ends each operation with exactly one
// result, whatever ends it: done, refused, busy, the line lost, the service gone or stopped.

#include "controller/localcontroller.h"
#include "controller/servicecontroller.h"
#include "remote/remotecommand.h"
#include "remote/remotecontroller.h"
#include "settings/settingsvalues.h"
#include "tests/monitor/commandfixture.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// What ends an operation, and whether a local port can meet it.
enum class Ending
{
    // Each value is kept in a data row as an int and cast back with Ending(ending); runRow takes
    // its case from it.
    Done,
    Refused,
    Busy,
    // The simulator is destroyed while a read is running; both local and service rows use it.
    LineLost,
    // The service process is killed outright.
    ServiceGone,
    // The service is sent SIGTERM rather than killed.
    ServiceStopped,
    // A second operation started from the first one's result.
    SecondInsideEnding,
};

// What the test does once the controller has the read's request: the sim or the service goes.
struct Stopper
{
    std::unique_ptr<RecordedSimulator>* sim = nullptr;
    QProcess* service = nullptr;
};

// The spy keeps each emission's arguments as QVariant; the first one is converted back to
// CommandResult, in emission order.
QList<CommandResult> resultsOf(const QSignalSpy& spy)
{
    QList<CommandResult> results;
    for (const QList<QVariant>& call : spy)
        results << call.at(0).value<CommandResult>();
    return results;
}

} // namespace

class TestControllers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Registered before any spy records a CommandResult, so its arguments can be read back as that
    // type.
    void initTestCase() { qRegisterMetaType<CommandResult>(); }
    void oneResultEach_data();
    void local();
    // Local and service runs share one table; local skips the rows marked false.
    void local_data() { oneResultEach_data(); }
    void throughService();
    void throughService_data() { oneResultEach_data(); }
    void heldConnection_data();
    void heldConnection();

private:
    // Runs the row on `controller`; `stop` makes the line or the service go.
    void runRow(Controller& controller, Ending ending, const std::function<void()>& stop,
                const std::function<QByteArray()>& received);
};

void TestControllers::oneResultEach_data()
{
    QTest::addColumn<int>("ending");
    QTest::addColumn<bool>("local");
    // The local column is false only for the two rows that need a separate service process.
    QTest::newRow("done") << int(Ending::Done) << true;
    QTest::newRow("refused") << int(Ending::Refused) << true;
    QTest::newRow("busy") << int(Ending::Busy) << true;
    QTest::newRow("line lost") << int(Ending::LineLost) << true;
    QTest::newRow("service gone") << int(Ending::ServiceGone) << false;
    QTest::newRow("service stopped") << int(Ending::ServiceStopped) << false;
    QTest::newRow("second inside the ending") << int(Ending::SecondInsideEnding) << true;
}

// Starts a request with id "one" and checks, for the given ending, the results and what the
// simulator received; stop is called only for the three error endings.
void TestControllers::runRow(Controller& controller, Ending ending, const std::function<void()>& stop,
                             const std::function<QByteArray()>& received)
{
    QSignalSpy finished(&controller, &Controller::finished);
    CommandRequest request;
    request.id = QStringLiteral("one");
    switch (ending) {
    case Ending::Done: {
        request.command = ControllerCommand::Clock;
        controller.start(request);
        // The controller is busy as soon as start returns, before any result.
        QVERIFY(controller.isBusy());
        QVERIFY(finished.isEmpty()); // never before start() has returned
        QVERIFY(finished.wait(20000));
        const CommandResult result = resultsOf(finished).first();
        QCOMPARE(result.status, CommandStatus::Ok);
        QCOMPARE(result.id, QJsonValue(QStringLiteral("one")));
        // The clock's bytes end with the doubled end marker; the wait lets them reach the
        // simulator after the result.
        QVERIFY(QTest::qWaitFor([&] { return received().endsWith("*endwork#*endwork#"); }, 5000));
        QVERIFY(received().contains("*gettime"));
        break;
    }
    case Ending::Refused: {
        request.command = ControllerCommand::Reset; // without its confirmation
        controller.start(request);
        QVERIFY(finished.isEmpty());
        QVERIFY(finished.wait(20000));
        QCOMPARE(resultsOf(finished).first().status, CommandStatus::Refused);
        // The refusal sends the simulator no reset frame.
        QVERIFY(!received().contains("*default#"));
        break;
    }
    case Ending::Busy: {
        request.command = ControllerCommand::Read;
        controller.start(request);
        CommandRequest second;
        second.command = ControllerCommand::Clock;
        second.id = QStringLiteral("two");
        // Started while the read still runs, so "two" is answered with Busy before the read's own
        // result arrives.
        controller.start(second);
        QVERIFY(QTest::qWaitFor([&] { return finished.size() >= 2; }, 40000));
        const QList<CommandResult> results = resultsOf(finished);
        QCOMPARE(results.at(0).id, QJsonValue(QStringLiteral("two")));
        QCOMPARE(results.at(0).status, CommandStatus::Busy);
        QCOMPARE(results.at(1).id, QJsonValue(QStringLiteral("one")));
        QCOMPARE(results.at(1).status, CommandStatus::Ok);
        QVERIFY(!results.at(1).settings.isEmpty());
        // The refused clock sent nothing: no gettime frame reached the simulator.
        QVERIFY(!received().contains("*gettime"));
        break;
    }
    case Ending::SecondInsideEnding: {
        request.command = ControllerCommand::Clock;
        CommandRequest second = request;
        second.id = QStringLiteral("two");
        QObject context;
        // The connection lives only as long as context; starting "two" from inside the handler of
        // "one" checks that the controller is free again when it emits.
        QObject::connect(&controller, &Controller::finished, &context, [&](const CommandResult& result) {
            if (result.id == QJsonValue(QStringLiteral("one")))
                controller.start(second);
        });
        controller.start(request);
        QVERIFY(QTest::qWaitFor([&] { return finished.size() >= 2; }, 40000));
        const QList<CommandResult> results = resultsOf(finished);
        QCOMPARE(results.at(0).id, QJsonValue(QStringLiteral("one")));
        QCOMPARE(results.at(0).status, CommandStatus::Ok);
        QCOMPARE(results.at(1).id, QJsonValue(QStringLiteral("two")));
        QCOMPARE(results.at(1).status, CommandStatus::Ok);
        // Two clock operations, two gettime frames.
        QVERIFY(QTest::qWaitFor([&] { return received().count("*gettime") == 2; }, 5000));
        break;
    }
    case Ending::LineLost:
    case Ending::ServiceGone:
    case Ending::ServiceStopped: {
        request.command = ControllerCommand::Read;
        controller.start(request);
        // Waits until the read's request reaches the simulator, so stop hits the operation midway;
        // once the simulator is gone received answers "*getfrom#" so this wait still ends.
        QVERIFY(QTest::qWaitFor([&] { return received().contains("*getfrom#"); }, 20000));
        stop();
        QVERIFY(finished.wait(40000));
        const CommandResult result = resultsOf(finished).first();
        // Every stop ends as an Error with a reason and without partial settings.
        QCOMPARE(result.status, CommandStatus::Error);
        QVERIFY(!result.reason.isEmpty());
        QVERIFY(result.settings.isEmpty());
        break;
    }
    }
    // One result for each start, and nothing more however long the event loop runs.
    const qsizetype starts = ending == Ending::Busy || ending == Ending::SecondInsideEnding ? 2 : 1;
    // 700 ms more of event loop, so a stray extra emission would be counted.
    QTest::qWait(700);
    QCOMPARE(finished.size(), starts);
    QVERIFY(!controller.isBusy());
}

void TestControllers::local()
{
    QFETCH(int, ending);
    QFETCH(bool, local);
    if (!local)
        QSKIP("only a service can go away or be stopped");
    // Held in a unique_ptr so that stop can destroy the simulator while the read runs.
    auto sim = std::make_unique<RecordedSimulator>();
    QVERIFY(!sim->port().isEmpty());
    SerialPort port;
    port.setPort(sim->port());
    SettingsImage image;
    SettingsValues values;
    LocalController controller(port, port, image, values);
    runRow(
        controller, Ending(ending), [&] { sim.reset(); },
        [&]() -> QByteArray { return sim ? sim->received() : QByteArray("*getfrom#"); });
}

void TestControllers::throughService()
{
    QFETCH(int, ending);
    auto sim = std::make_unique<RecordedSimulator>();
    QVERIFY(!sim->port().isEmpty());
    Broker broker;
    Commander commander(broker);
    QVERIFY(commander.waitUntilReady());
    QTemporaryDir dir;
    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The service gets the simulator's port, a temporary log directory, the name "tank" that the
    // topics use, the broker and the commands it accepts.
    service.start(QStringLiteral(HEADLESS_PROGRAM),
                  {"--port", sim->port(), "--log-dir", dir.path(), "--name", "tank", "--mqtt", broker.url(),
                   "--commands", "clock,read,send,reset"});
    QVERIFY(service.waitForStarted());
    // Subscribed once a command gets an answer.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // A history request with id "probe"; the loop asks again every 500 ms until an answer
            // with that id arrives, for up to 10 s.
            commander.ask(QStringLiteral("history"), R"({"id":"probe","points":1})");
            return commander.waitForResult(QStringLiteral("probe"), 500).has_value();
        },
        10000));
    // Bytes the simulator got before this point, such as during the probes, are cut off by
    // mid(before) in received.
    const qsizetype before = sim->received().size();

    MqttClient client(QStringLiteral("controller-test"), endpointOf(broker));
    // Raised to RemoteCommand::MaxResultBytes so that a large result is not refused by the client.
    client.setMaxIncomingPayload(RemoteCommand::MaxResultBytes);
    ServiceController controller(client, Topics(QStringLiteral("tank")));
    controller.setTimeout(40000);
    QSignalSpy subscribed(&client, &MqttClient::subscribed);
    client.start();
    // Waits for the subscription before any request is sent.
    QVERIFY(subscribed.wait(10000));

    // LineLost removes the simulator under the running service, ServiceGone kills the process, and
    // ServiceStopped, the default, sends SIGTERM to its process id.
    const auto stop = [&] {
        switch (Ending(ending)) {
        case Ending::LineLost:
            sim.reset();
            break;
        case Ending::ServiceGone:
            service.kill();
            break;
        default:
            ::kill(pid_t(service.processId()), SIGTERM);
            break;
        }
    };
    runRow(controller, Ending(ending), stop,
           [&]() -> QByteArray { return sim ? sim->received().mid(before) : QByteArray("*getfrom#"); });
    client.stop();
    service.terminate();
    service.waitForFinished(10000);
}

void TestControllers::heldConnection_data()
{
    QTest::addColumn<bool>("local");
    QTest::newRow("local port") << true;
    QTest::newRow("through the service") << false;
}

// A client that holds the connection: connecting, an operation inside it and the connection's
// end each come once. A local one leaves with its goodbye; the service's goes with the service.
void TestControllers::heldConnection()
{
    QFETCH(bool, local);
    auto sim = std::make_unique<RecordedSimulator>();
    QVERIFY(!sim->port().isEmpty());
    SerialPort port;
    port.setPort(sim->port());
    SettingsImage image;
    SettingsValues values;
    Broker broker;
    QTemporaryDir dir;
    QProcess service;
    std::unique_ptr<Controller> controller;
    // Local: the controller holds the port between operations. Service: a RemoteController reaches
    // the service at the broker url with "/tank" added, the name given with --name.
    if (local) {
        auto held = std::make_unique<LocalController>(port, port, image, values);
        held->setHoldsConnection(true);
        controller = std::move(held);
    } else {
        service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        service.start(QStringLiteral(HEADLESS_PROGRAM),
                      {"--port", sim->port(), "--log-dir", dir.path(), "--name", "tank", "--mqtt",
                       broker.url(), "--commands", "clock"});
        QVERIFY(service.waitForStarted());
        const std::optional<MqttAddress> address = MqttAddress::parse(broker.url() + QStringLiteral("/tank"));
        QVERIFY(address);
        controller = std::make_unique<ServiceController>(
            std::make_unique<RemoteController>(*address, endpointOf(broker)));
    }
    QSignalSpy connected(controller.get(), &Controller::connectFinished);
    QSignalSpy finished(controller.get(), &Controller::finished);
    QSignalSpy ended(controller.get(), &Controller::connectionEnded);
    QSignalSpy lost(controller.get(), &Controller::lost);
    QSignalSpy left(controller.get(), &Controller::left);

    // The service may not have announced the controller yet: asked again until it has.
    qsizetype asked = 0;
    // Each connect attempt emits connectFinished once, with an empty string on success; a new
    // attempt starts only when the controller is idle and the last one has answered, so asked
    // counts the attempts.
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (asked > 0 && connected.size() == asked && connected.last().at(0).toString().isEmpty())
                return true;
            if (!controller->isBusy() && asked == connected.size()) {
                ++asked;
                controller->connectController();
            }
            return false;
        },
        30000));
    QVERIFY(controller->isConnected());
    // Attempts made so far; this count must not grow during the rest of the test.
    const qsizetype tries = connected.size();
    const qsizetype before = sim->received().size();

    CommandRequest clock;
    clock.id = QStringLiteral("inside");
    controller->start(clock);
    QVERIFY(finished.wait(20000));
    QCOMPARE(resultsOf(finished).first().status, CommandStatus::Ok);
    QVERIFY(controller->isConnected());
    QVERIFY(QTest::qWaitFor([&] { return sim->received().mid(before).contains("*gettime"); }, 5000));

    if (local) {
        // Inside the connection: no connect signal before the clock, no goodbye after it.
        QVERIFY(!sim->received().mid(before).contains("!"));
        QVERIFY(!sim->received().mid(before).contains("*endwork#"));
        // Leaving emits left with an empty string, and the simulator receives the doubled end
        // marker.
        controller->leaveController();
        QVERIFY(left.wait(10000));
        QVERIFY(left.first().at(0).toString().isEmpty());
        QVERIFY(sim->received().endsWith("*endwork#*endwork#"));
    } else {
        // Killing the service ends the connection through lost, with a non-empty reason.
        service.kill();
        QVERIFY(lost.wait(20000));
        QVERIFY(!lost.first().at(0).toString().isEmpty());
    }
    QTest::qWait(700);
    // Each signal came exactly as often as its path needs; connectionEnded comes once on either
    // path.
    QCOMPARE(connected.size(), tries);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(lost.size(), local ? 0 : 1);
    QCOMPARE(left.size(), local ? 1 : 0);
    QVERIFY(!controller->isConnected());
    // Reaps the killed service; with a local controller no process was started and this returns at
    // once.
    service.waitForFinished(5000);
}

QTEST_GUILESS_MAIN(TestControllers)
#include "tst_controllers.moc"
