#include "monitor/mqttclient.h"
#include "monitor/mqttpublisher.h"
#include "tests/monitor/headlessfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <arpa/inet.h>
#include <map>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Binds to `port` on 127.0.0.1 (0: any free one) or connects to it; returns the port, 0 on failure.
int loopback(int port, bool connectToIt)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    const bool done = connectToIt
                          ? ::connect(fd, generic, length) == 0
                          : ::bind(fd, generic, length) == 0 && ::getsockname(fd, generic, &length) == 0;
    ::close(fd);
    return done ? ntohs(address.sin_port) : 0;
}

// A real Mosquitto on a free loopback port, stopped with the test.
class Broker
{
public:
    explicit Broker(const QString& extraConfig = {})
    {
        m_port = loopback(0, false);
        QFile config(m_dir.filePath(QStringLiteral("mosquitto.conf")));
        if (config.open(QIODevice::WriteOnly)) {
            config.write(QStringLiteral("listener %1 127.0.0.1\n").arg(m_port).toLatin1());
            // Started as root, Mosquitto would become "mosquitto" and lose our private files.
            if (const passwd* user = ::getpwuid(::getuid()))
                config.write(QByteArray("user ") + user->pw_name + '\n');
            config.write(extraConfig.isEmpty() ? "allow_anonymous true\n" : extraConfig.toUtf8());
            config.close();
        }
        start();
    }
    ~Broker() { stop(); }

    QString dir() const { return m_dir.path(); }
    int port() const { return m_port; }
    QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port); }

    bool start()
    {
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("mosquitto"),
                        {"-c", m_dir.filePath(QStringLiteral("mosquitto.conf"))});
        if (!m_process.waitForStarted())
            return false;
        return QTest::qWaitFor([&] { return loopback(m_port, true) == m_port; }, 5000);
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

private:
    QTemporaryDir m_dir;
    int m_port = 0;
    QProcess m_process;
};

// mosquitto_sub on everything, keeping the last payload of each topic.
class Subscriber
{
public:
    explicit Subscriber(const Broker& broker)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().chopped(1);
                const qsizetype blank = line.indexOf(' ');
                m_last[QString::fromUtf8(line.left(blank))] = line.mid(blank + 1);
                ++m_received;
            }
        });
        m_process.start(QStringLiteral("mosquitto_sub"),
                        {"-h", "127.0.0.1", "-p", QString::number(broker.port()), "-v", "-t", "kelvor/#",
                         "-t", "homeassistant/#"});
        m_process.waitForStarted();
    }
    ~Subscriber()
    {
        m_process.terminate();
        m_process.waitForFinished(3000);
    }

    QByteArray last(const QString& topic) const
    {
        const auto found = m_last.find(topic);
        return found == m_last.end() ? QByteArray() : found->second;
    }
    QJsonObject lastJson(const QString& topic) const { return QJsonDocument::fromJson(last(topic)).object(); }
    const std::map<QString, QByteArray>& all() const { return m_last; }

private:
    QProcess m_process;
    std::map<QString, QByteArray> m_last;
    int m_received = 0;
};

const QString StateTopic = QStringLiteral("kelvor/tank/state");
const QString AvailabilityTopic = QStringLiteral("kelvor/tank/availability");

QStringList mqttArguments(const Broker& broker)
{
    return {QStringLiteral("--name"), QStringLiteral("tank"), QStringLiteral("--mqtt"), broker.url()};
}

} // namespace

class TestMqtt : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stateFollowsTheFrames();
    void discoveryDescribesOneDevice();
    void brokerBackGetsTheStateAgain();
    void passwordFromFileOrEnvironment_data();
    void passwordFromFileOrEnvironment();
    void silentControllerIsOffline();
    void silentBrokerIsNamed();
};

void TestMqtt::stateFollowsTheFrames()
{
    Broker broker;
    Subscriber subscriber(broker);
    HeadlessRun run(mqttArguments(broker));
    QVERIFY(run.start());
    QTRY_COMPARE(subscriber.last(AvailabilityTopic), QByteArray("online"));

    // Heater line not an on/off code: unknown until a frame says.
    QVERIFY(run.receive(frame({{2, "301"}, {17, "215"}, {13, "106"}}), "25.3"));
    QTRY_VERIFY(!subscriber.last(StateTopic).isEmpty());
    QJsonObject state = subscriber.lastJson(StateTopic);
    QCOMPARE(state.value("temperature").toDouble(), 25.3);
    QCOMPARE(state.value("ph").toDouble(), 7.02);
    QVERIFY(state.value("heater").isNull());
    const std::map<QString, QString> outputs = {
        {"fan", "on"},        {"co2", "off"},     {"pump", "on"},    {"led", "off"},    {"lighting_a", "off"},
        {"lighting_b", "on"}, {"timer_1", "off"}, {"timer_2", "on"}, {"timer_3", "off"}};
    for (const auto& [key, value] : outputs)
        QCOMPARE(state.value(key).toString(), value);
    QCOMPARE(state.value("temperature_alarm").toString(), "on");
    QCOMPARE(state.value("ph_alarm").toString(), "off");
    QCOMPARE(state.value("weekday").toString(), "sob");
    QCOMPARE(state.value("controller_time").toString(), "09:30:05");
    QCOMPARE(QDateTime::fromString(state.value("pc_time").toString(), Qt::ISODate), run.clock.time);

    QVERIFY(run.receive(frame({{0, "26.0"}, {1, "6.50"}, {17, "120"}}), "26.0"));
    QTRY_COMPARE(subscriber.lastJson(StateTopic).value("temperature").toDouble(), 26.0);
    state = subscriber.lastJson(StateTopic);
    QCOMPARE(state.value("ph").toDouble(), 6.5);
    QCOMPARE(state.value("heater").toString(), "on");
    QCOMPARE(state.value("temperature_alarm").toString(), "off");
    QCOMPARE(state.value("ph_alarm").toString(), "on");

    run.controller.unplug();
    QTRY_COMPARE(subscriber.last(AvailabilityTopic), QByteArray("offline"));
    run.controller.plugIn();
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.last(AvailabilityTopic), QByteArray("online"),
                              HeadlessMonitor::PortRetryInterval * 2);
    run.monitor->stop();
    QTRY_COMPARE(subscriber.last(AvailabilityTopic), QByteArray("offline"));
}

void TestMqtt::discoveryDescribesOneDevice()
{
    Broker broker;
    Subscriber subscriber(broker);
    HeadlessRun run(mqttArguments(broker));
    QVERIFY(run.start());
    QTRY_COMPARE(subscriber.last(AvailabilityTopic), QByteArray("online"));

    const QList<MqttMessage> expected = MqttPublisher::discovery(QStringLiteral("tank"));
    QCOMPARE(expected.size(), 14); // temperature, pH, two alarms, ten outputs
    QSet<QString> uniqueIds;
    QMap<QString, QJsonObject> byComponent;
    for (const MqttMessage& message : expected) {
        QTRY_VERIFY2(!subscriber.last(message.topic).isEmpty(), qPrintable(message.topic));
        QJsonParseError error{};
        const QJsonObject config = QJsonDocument::fromJson(subscriber.last(message.topic), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(message.topic.startsWith("homeassistant/sensor/kelvor_tank/") ||
                message.topic.startsWith("homeassistant/binary_sensor/kelvor_tank/"));
        QVERIFY(message.topic.endsWith("/config"));
        uniqueIds.insert(config.value("unique_id").toString());
        QCOMPARE(config.value("state_topic").toString(), StateTopic);
        QCOMPARE(config.value("availability_topic").toString(), AvailabilityTopic);
        QCOMPARE(config.value("device").toObject().value("identifiers").toArray().first().toString(),
                 "kelvor_tank");
        byComponent.insert(message.topic.section('/', 3, 3), config);
    }
    QCOMPARE(uniqueIds.size(), expected.size());
    QVERIFY(!uniqueIds.contains(QString()));

    QCOMPARE(byComponent["temperature"].value("unit_of_measurement").toString(), QStringLiteral("°C"));
    QCOMPARE(byComponent["temperature"].value("device_class").toString(), "temperature");
    QCOMPARE(byComponent["ph"].value("device_class").toString(), "ph");
    QVERIFY(!byComponent["ph"].contains("unit_of_measurement"));
    for (const char* alarm : {"temperature_alarm", "ph_alarm"})
        QCOMPARE(byComponent[alarm].value("device_class").toString(), "problem");
    QCOMPARE(byComponent["heater"].value("name").toString(), QStringLiteral("Grzałka"));
    QCOMPARE(byComponent["lighting_a"].value("name").toString(), QStringLiteral("Ośw. A"));
    QCOMPARE(byComponent["heater"].value("value_template").toString(), "{{ value_json.heater }}");
}

// The broker restarts without what it kept; the monitor runs on and says it all again.
void TestMqtt::brokerBackGetsTheStateAgain()
{
    Broker broker;
    HeadlessRun run(mqttArguments(broker));
    QVERIFY(run.start());
    QVERIFY(run.receive(frame({{0, "27.4"}}), "27.4"));
    {
        Subscriber subscriber(broker);
        QTRY_COMPARE(subscriber.lastJson(StateTopic).value("temperature").toDouble(), 27.4);
    }

    broker.stop();
    QTRY_VERIFY(run.saidSomething(QStringLiteral("not reachable")));
    // Logging goes on without the broker.
    run.clock.time = run.clock.time.addSecs(60);
    QVERIFY(run.receive(frame({{0, "27.6"}, {15, "131"}}), "27.6"));
    QTest::qWait(1500); // let an attempt or two fail
    QVERIFY(broker.start());

    Subscriber subscriber(broker);
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.lastJson(StateTopic).value("temperature").toDouble(), 27.6,
                              MqttClient::FirstRetryDelay * 16);
    QTRY_COMPARE(subscriber.last(AvailabilityTopic), QByteArray("online"));
    QTRY_VERIFY(!subscriber.last("homeassistant/sensor/kelvor_tank/temperature/config").isEmpty());
    QVERIFY(run.saidSomething(QStringLiteral("reached again")));
    QCOMPARE(readLines(run.dir.filePath("logs/" + run.logs().first())).size(), 3);
}

void TestMqtt::passwordFromFileOrEnvironment_data()
{
    QTest::addColumn<QString>("filePassword"); // empty: no file
    QTest::addColumn<QByteArray>("environmentPassword");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("file") << "Kelvor Pass 1\n" << QByteArray() << true;
    QTest::newRow("environment") << "" << QByteArray("Kelvor Pass 1") << true;
    QTest::newRow("file first") << "Kelvor Pass 1" << QByteArray("wrong") << true;
    QTest::newRow("wrong") << "wrong\n" << QByteArray() << false;
}

void TestMqtt::passwordFromFileOrEnvironment()
{
    QFETCH(QString, filePassword);
    QFETCH(QByteArray, environmentPassword);
    QFETCH(bool, accepted);

    QTemporaryDir secrets;
    const QString passwords = secrets.filePath(QStringLiteral("passwd"));
    QProcess passwd;
    passwd.start(QStringLiteral("mosquitto_passwd"), {"-b", "-c", passwords, "kelvor", "Kelvor Pass 1"});
    QVERIFY(passwd.waitForFinished());
    QCOMPARE(passwd.exitCode(), 0);
    Broker broker(QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(passwords));

    QStringList arguments = mqttArguments(broker) + QStringList{"--mqtt-user", "kelvor"};
    if (!filePassword.isEmpty()) {
        QFile file(secrets.filePath(QStringLiteral("mqtt-password")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(filePassword.toUtf8());
        arguments << "--mqtt-password-file" << file.fileName();
    }
    qputenv("KELVOR_MQTT_PASSWORD", environmentPassword);
    HeadlessRun run(arguments);
    QVERIFY(run.start());
    qunsetenv("KELVOR_MQTT_PASSWORD");
    QVERIFY(run.monitor->publisher());
    QVERIFY(run.receive(frame(), "25.3"));
    QTest::qWait(500);
    QTRY_VERIFY(run.saidSomething("not reachable") || run.monitor->publisher()->published() > 0);
    QCOMPARE(run.monitor->publisher()->published() > 0, accepted);
    for (const QList<QVariant>& call : *run.messages)
        QVERIFY(!call.at(0).toString().contains(QStringLiteral("Pass 1")));
}

// The port stays open but no valid frame comes: the retained state is stale, so the
// controller is offline until a frame comes again.
void TestMqtt::silentControllerIsOffline()
{
    Broker broker;
    Subscriber subscriber(broker);
    HeadlessRun run(mqttArguments(broker));
    run.monitor->session().setFrameTimeout(500);
    QVERIFY(run.start());
    QVERIFY(run.receive(frame(), "25.3"));
    QTRY_COMPARE(subscriber.last(AvailabilityTopic), QByteArray("online"));
    QTRY_COMPARE(subscriber.last(AvailabilityTopic), QByteArray("offline"));
    QVERIFY(run.monitor->session().isConnected());

    QVERIFY(run.receive(frame({{0, "26.2"}}), "26.2"));
    QTRY_COMPARE(subscriber.lastJson(StateTopic).value("temperature").toDouble(), 26.2);
    QTRY_COMPARE(subscriber.last(AvailabilityTopic), QByteArray("online"));
}

// A broker that takes the connection and never answers it is named as such.
void TestMqtt::silentBrokerIsNamed()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    QVERIFY(::bind(listener, generic, length) == 0 && ::getsockname(listener, generic, &length) == 0);
    QCOMPARE(::listen(listener, 4), 0); // connections complete in the backlog, nobody reads them

    MqttEndpoint endpoint;
    QString error;
    QVERIFY(MqttEndpoint::fromUrl(QStringLiteral("mqtt://127.0.0.1:%1").arg(ntohs(address.sin_port)),
                                  &endpoint, &error));
    MqttClient client(QStringLiteral("kelvor-silent"), endpoint);
    client.setAnswerTimeout(500);
    QSignalSpy messages(&client, &MqttClient::message);
    client.start();
    QTRY_COMPARE(messages.size(), 1);
    const QString said = messages.first().first().toString();
    QVERIFY2(said.contains(QStringLiteral("(no answer from the broker within 1 s)")), qPrintable(said));
    QVERIFY(!client.isConnected());
    client.stop();
    ::close(listener);
}

QTEST_GUILESS_MAIN(TestMqtt)
#include "tst_mqtt.moc"
