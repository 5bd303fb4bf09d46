// One settings file gives the same bytes on the line whichever program sends it: the window
// after loading it, the service's send command and kelvor-settings send on a port, each to a
// simulated controller that records what it receives. A setting changed from Home Assistant
// goes out as the window sends the same change after reading the controller.

#include "configurator/filehandlers.h"
#include "link/schedule.h"
#include "settings/defaults.h"
#include "settings/history.h"
#include "settings/settingsfile.h"
#include "tests/configurator/tst_linkwindow.h"
#include "tests/monitor/commandfixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

QByteArray fileText(const SettingsImage& image)
{
    QByteArray text;
    for (int i = 1; i <= SettingsFile::LineCount; ++i)
        text += image.slot(i).toLatin1() + "\r\n";
    return text;
}

// "slot=text" changes applied to the default image.
QByteArray defaultsWith(const QStringList& changes)
{
    SettingsImage image;
    fillDefaultImage(image);
    for (const QString& c : changes) {
        const qsizetype eq = c.indexOf(u'=');
        image.setSlot(c.left(eq).toInt(), c.mid(eq + 1));
    }
    return fileText(image);
}

// Every slot a number, most of them out of range or of no meaning to their setting.
QByteArray randomFile(quint32 seed)
{
    QRandomGenerator random(seed);
    SettingsImage image;
    for (int i = 1; i <= SettingsFile::LineCount; ++i)
        image.setSlot(i, QString::number(random.bounded(-20, 400)));
    for (const int flag : {55, 77, 78, 79, 89, 90, 91, 92, 93, 94, 95, 97, 98, 99, 100})
        image.setSlot(flag, QString::number(random.bounded(4)));
    return fileText(image);
}

QByteArray untilGoodbye(const RecordedSimulator& sim)
{
    return sim.waitForGoodbye(0) ? sim.received() : QByteArray();
}

QByteArray fromWindow(const QString& file)
{
    RecordedSimulator sim({QStringLiteral("--fast")});
    LinkWindow w;
    w.usePort(sim.port());
    w.behaviour.files().loadSettingsFile(file);
    if (!w.messages.requests.isEmpty() || !w.switchOn())
        return {};
    w.link->sendSettings();
    return untilGoodbye(sim);
}

QByteArray fromTool(const QString& file)
{
    RecordedSimulator sim({QStringLiteral("--fast")});
    QProcess tool;
    tool.start(QStringLiteral(KELVOR_SETTINGS_TOOL),
               {QStringLiteral("send"), QStringLiteral("--port"), sim.port(), file});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return {};
    return untilGoodbye(sim);
}

QByteArray fromService(const QByteArray& text)
{
    RecordedSimulator sim({QStringLiteral("--fast"), QStringLiteral("--frames")});
    Broker broker;
    Commander commander(broker);
    if (!commander.waitUntilReady())
        return {};
    ServiceRun run(sim.port(), broker, {QStringLiteral("--commands"), QStringLiteral("send")});
    if (!run.startListening())
        return {};
    const QJsonObject request{{QStringLiteral("id"), QStringLiteral("same")},
                              {QStringLiteral("settings"), QString::fromLatin1(text)}};
    if (!commander.ask(QStringLiteral("send"), QJsonDocument(request).toJson(QJsonDocument::Compact)))
        return {};
    const std::optional<MqttIncoming> result = commander.waitForResult(QStringLiteral("same"), 30000);
    if (!result || QJsonDocument::fromJson(result->payload).object().value("result") != QStringLiteral("ok"))
        return {};
    return untilGoodbye(sim);
}

// The first slot at which two slot streams part, or -1.
int firstSlotApart(const QByteArray& a, const QByteArray& b)
{
    const qsizetype head = 20 + 18; // the connect signal and the upload's command
    for (int slot = 0; slot < SettingsImage::SlotCount; ++slot) {
        if (a.mid(head + 3 * slot, 3) != b.mid(head + 3 * slot, 3))
            return slot;
    }
    return -1;
}

// What a line sees of a schedule: its writes and pauses.
QList<ScheduleStep> onTheLine(const Schedule& schedule)
{
    QList<ScheduleStep> steps;
    for (const ScheduleStep& step : schedule.steps()) {
        if (step.kind == ScheduleStep::Write || step.kind == ScheduleStep::Pause)
            steps << step;
    }
    return steps;
}

// The writes and pauses from the upload's announcement to the end.
Schedule fromUpload(const Schedule& schedule)
{
    const QList<ScheduleStep> steps = onTheLine(schedule);
    const QList<ScheduleStep> announcement = onTheLine(Schedules::uploadAnnouncement());
    Schedule out;
    for (qsizetype i = 0; i + announcement.size() <= steps.size(); ++i) {
        if (steps.mid(i, announcement.size()) != announcement)
            continue;
        for (qsizetype j = i; j < steps.size(); ++j) {
            if (steps.at(j).kind == ScheduleStep::Write)
                out.write(steps.at(j).data);
            else
                out.pause(steps.at(j).value);
        }
        break;
    }
    return out;
}

// The characters the simulator received from the upload's announcement on.
QByteArray uploadOf(const QByteArray& received)
{
    const qsizetype at = received.indexOf(Schedules::uploadAnnouncement().bytes());
    return at < 0 ? QByteArray() : received.mid(at);
}

// What Home Assistant's MQTT integration does with a number: its config, taken from the
// broker, and the state it shows.
class HomeAssistant
{
public:
    explicit HomeAssistant(const Broker& broker)
        : m_client(QStringLiteral("ha-%1").arg(QCoreApplication::applicationPid()), endpointOf(broker))
    {
        m_client.subscribe(QStringLiteral("homeassistant/number/kelvor_tank/+/config"));
        m_client.subscribe(QStringLiteral("kelvor/tank/settings"));
        QObject::connect(&m_client, &MqttClient::received,
                         [this](const MqttIncoming& m) { m_last.insert(m.topic, m.payload); });
        m_client.start();
    }
    QJsonObject last(const QString& topic) const
    {
        return QJsonDocument::fromJson(m_last.value(topic)).object();
    }
    bool waitFor(const QString& topic) const
    {
        return QTest::qWaitFor([&] { return !m_last.value(topic).isEmpty(); }, 10000);
    }
    void forget(const QString& topic) { m_last.remove(topic); }
    // The number set to `value` from its card: its command template rendered, on its command topic.
    bool setNumber(const QJsonObject& config, const QString& key, double value)
    {
        if (config.value("command_template").toString() !=
            QStringLiteral("{{ {'changes': {'%1': value}} | tojson }}").arg(key))
            return false;
        const QJsonObject payload{{QStringLiteral("changes"), QJsonObject{{key, value}}}};
        return m_client.publish(config.value("command_topic").toString(),
                                QJsonDocument(payload).toJson(QJsonDocument::Compact), false);
    }

private:
    MqttClient m_client;
    QHash<QString, QByteArray> m_last;
};

} // namespace

class TestSentBytes : public QObject
{
    Q_OBJECT
    QTemporaryDir m_data;

private Q_SLOTS:
    // The window keeps what it sends in a history of its own.
    void initTestCase() { qputenv("XDG_DATA_HOME", m_data.path().toUtf8()); }

    void sameBytesFromEveryProgram_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("defaults") << defaultsWith({});
        QTest::newRow("KH with the default pH limits") << defaultsWith({"82=10"});
        QTest::newRow("both exclusive options") << defaultsWith({"97=2", "99=1"});
        QTest::newRow("out of range, no fan mode")
            << defaultsWith({"56=0", "28=9", "29=50", "66=75", "67=12", "77=0", "1034=60", "1042=24"});
        QTest::newRow("random numbers") << randomFile(26);
    }
    void sameBytesFromEveryProgram()
    {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("sent.kvr"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(text) == text.size());
        out.close();

        const QByteArray window = fromWindow(file);
        QCOMPARE(window.size(), 20 + 18 + 3 * SettingsImage::SlotCount + 18);
        const QByteArray tool = fromTool(file);
        QVERIFY2(
            tool == window,
            qPrintable(QStringLiteral("kelvor-settings parts at slot %1").arg(firstSlotApart(tool, window))));
        const QByteArray service = fromService(text);
        QVERIFY2(
            service == window,
            qPrintable(QStringLiteral("the service parts at slot %1").arg(firstSlotApart(service, window))));
    }

    // Home Assistant's number for the day's lowest temperature, set to 26.3: the service reads
    // the controller, sends the whole configuration once, and the number shows what was sent.
    void setFromHomeAssistantAsTheWindowSendsIt()
    {
        const QString key = QStringLiteral("day_temperature_min");
        const QString configTopic = QStringLiteral("homeassistant/number/kelvor_tank/%1/config").arg(key);
        const QString stateTopic = QStringLiteral("kelvor/tank/settings");
        RecordedSimulator serviceSim({QStringLiteral("--fast"), QStringLiteral("--frames")});
        Broker broker;
        HomeAssistant ha(broker);
        Commander commander(broker);
        QVERIFY(commander.waitUntilReady());
        ServiceRun run(serviceSim.port(), broker, {QStringLiteral("--commands"), QStringLiteral("set")});
        QVERIFY(run.startListening());
        QVERIFY(ha.waitFor(configTopic));
        const QJsonObject config = ha.last(configTopic);
        QCOMPARE(config.value("state_topic").toString(), stateTopic);
        QVERIFY(ha.setNumber(config, key, 26.3));
        const std::optional<MqttIncoming> result =
            commander.waitForResult(QJsonValue(QJsonValue::Undefined), 30000);
        QVERIFY(result);
        const QJsonObject answer = QJsonDocument::fromJson(result->payload).object();
        QCOMPARE(answer.value("command").toString(), "set");
        QCOMPARE(answer.value("result").toString(), "ok");
        QVERIFY(serviceSim.waitForGoodbye(0));
        const Schedule viaService = run.tap->recorded();
        const QByteArray receivedViaService = serviceSim.received();
        // One read, one upload.
        QCOMPARE(receivedViaService.count("*getfrom#"), 1);
        QCOMPARE(receivedViaService.count(Schedules::uploadAnnouncement().bytes()), 1);
        // The entity's state: what was sent, read as Home Assistant reads it.
        QVERIFY(ha.waitFor(stateTopic));
        QCOMPARE(config.value("value_template").toString(), QStringLiteral("{{ value_json.%1 }}").arg(key));
        QCOMPARE(ha.last(stateTopic).value(key).toDouble(), 26.3);
        // Both images kept, as a read and a send keep them.
        const QList<SettingsHistory::Entry> kept = SettingsHistory(run.monitor->historyFolder()).entries();
        QCOMPARE(kept.size(), 2);
        // At the service's fixed clock both bear the same time.
        QCOMPARE(QSet<SettingsHistory::Operation>({kept.at(0).operation, kept.at(1).operation}),
                 QSet<SettingsHistory::Operation>(
                     {SettingsHistory::Operation::Download, SettingsHistory::Operation::Upload}));

        // The same change in the window, on a controller of its own as it left the factory.
        RecordedSimulator windowSim({QStringLiteral("--fast")});
        LinkWindow w;
        w.usePort(windowSim.port());
        QVERIFY(w.switchOn());
        w.link->readSettings();
        QTRY_VERIFY_WITH_TIMEOUT(!w.link->isReadPending(), 10000);
        w.editor().setValue(Setting::TempDayMin, 263);
        QVERIFY(w.switchOn());
        w.link->sendSettings();
        const QByteArray receivedFromWindow = untilGoodbye(windowSim);
        QVERIFY(!uploadOf(receivedFromWindow).isEmpty());
        QCOMPARE(uploadOf(receivedViaService), uploadOf(receivedFromWindow));
        // The window's upload of what it holds: the announcement, the slots, the goodbye.
        SettingsImage windowImage;
        EncodeSettings(windowImage, w.editor(), 0);
        Schedule windowUpload = Schedules::uploadAnnouncement();
        windowUpload.append(Schedules::slotStream(windowImage)).append(Schedules::goodbye());
        QCOMPARE(firstScheduleDifference(fromUpload(viaService), fromUpload(windowUpload)), QString());
        QVERIFY(fromUpload(viaService).writeCount() > SettingsImage::SlotCount);
    }
};

QTEST_MAIN(TestSentBytes)
#include "tst_sentbytes.moc"
