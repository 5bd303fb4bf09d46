/*
 * Tests the MQTT side of the headless monitor against a real mosquitto broker started per test.
 * Subscriber records every message by topic, and HeadlessRun starts the service from command-line
 * arguments, then feeds it frames from a controller it can unplug and plug in again. Most tests
 * follow the same order: start the service, wait for it to announce itself online, push frames,
 * then read the retained JSON on the state, availability and Home Assistant discovery topics.
 * Other tests call MqttPublisher, MqttClient, RemoteController and HeadlessOptions directly. Some
 * run mosquitto_pub, mosquitto_passwd or the settings tool as child processes.
 */
#include "mqtt/mqttaddress.h"
#include "mqtt/mqttclient.h"
#include "mqtt/topics.h"
#include "remote/remotecontroller.h"
#include "service/mqttpublisher.h"
#include "tests/monitor/brokerfixture.h"
#include "tests/monitor/headlessfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <arpa/inet.h>
#include <cmath>
#include <map>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// mosquitto_pub: one message per payload, from one connection.
bool publishTo(const Broker& broker, const QString& topic, const QList<QByteArray>& payloads,
               bool retain = false)
{
    // Starts mosquitto_pub with -l, which sends each line read from standard input as its own
    // message over one connection. A payload holding a newline would therefore arrive as two
    // messages.
    QProcess process;
    QStringList arguments{"-h", "127.0.0.1", "-p", QString::number(broker.port()), "-t", topic, "-l"};
    // With -r the broker retains every message, so later subscribers still get the last one.
    // buttonsOnlyWhenAllowed relies on this to leave configs behind, as an earlier run would.
    if (retain)
        arguments << "-r";
    process.start(QStringLiteral("mosquitto_pub"), arguments);
    if (!process.waitForStarted())
        return false;
    for (const QByteArray& payload : payloads)
        process.write(payload + '\n');
    // Closing standard input ends mosquitto_pub's line loop. Without it, the process keeps waiting
    // for more lines and the wait below runs out.
    process.closeWriteChannel();
    // Returns false on a ten-second timeout or a nonzero exit, for example when the broker refused
    // the connection.
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// Topics for the name tank that mqttArguments gives, under the base kelvor and the prefix
// homeassistant. topicsUnderAnotherBaseAndPrefix moves both of these with options.
const QString StateTopic = QStringLiteral("kelvor/tank/state");
const QString AvailabilityTopic = QStringLiteral("kelvor/tank/availability");
const QString TemperatureConfig = QStringLiteral("homeassistant/sensor/kelvor_tank/temperature/config");
const QString ClockButtonConfig = QStringLiteral("homeassistant/button/kelvor_tank/sync_clock/config");
const QString BackupButtonConfig = QStringLiteral("homeassistant/button/kelvor_tank/backup_settings/config");

// Home Assistant's own rule for an entity id.
const QRegularExpression
    ValidEntityId(QStringLiteral("^(?!.+__)(?!_)[\\da-z_]+(?<!_)\\.(?!_)[\\da-z_]+(?<!_)$"));

// The service is always named tank, so device ids become kelvor_tank. Tests append further options
// to this list.
QStringList mqttArguments(const Broker& broker)
{
    return {QStringLiteral("--name"), QStringLiteral("tank"), QStringLiteral("--mqtt"), broker.url()};
}

} // namespace

// Each slot is one Qt Test case. A _data slot fills a table whose rows each run the slot of the
// same name once, with the values read back through QFETCH.
class TestMqtt : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stateFollowsTheFrames();
    void discoveryDescribesOneDevice();
    void settingsOfferedOnlyWithSet();
    void entityIdsAreHomeAssistants_data();
    void entityIdsAreHomeAssistants();
    void clockDriftInTheState_data();
    void clockDriftInTheState();
    void discoveryAgainWhenHomeAssistantStarts();
    void buttonsOnlyWhenAllowed_data();
    void buttonsOnlyWhenAllowed();
    void brokerBackGetsTheStateAgain();
    void passwordFromFileOrEnvironment_data();
    void passwordFromFileOrEnvironment();
    void silentControllerIsOffline();
    void silentBrokerIsNamed();
    void topicsUnderAnotherBaseAndPrefix();
    void badTopicRootsRefused_data();
    void badTopicRootsRefused();
};

void TestMqtt::stateFollowsTheFrames()
{
    Broker broker;
    Subscriber subscriber(broker);
    HeadlessRun run(mqttArguments(broker));
    QVERIFY(run.start());
    // Online on the availability topic shows the service has reached the broker before any frame
    // is fed, so the state that frame causes is not missed.
    QTRY_COMPARE(subscriber.last(AvailabilityTopic), QByteArray("online"));

    // Heater line not an on/off code: unknown until a frame says.
    QVERIFY(run.receive(frame({{2, "301"}, {17, "215"}, {13, "106"}}), "25.3"));
    // The state travels through the broker asynchronously, so it is polled until a first message
    // is there.
    QTRY_VERIFY(!subscriber.last(StateTopic).isEmpty());
    QJsonObject state = subscriber.lastJson(StateTopic);
    QCOMPARE(state.value("temperature").toDouble(), 25.3);
    QCOMPARE(state.value("ph").toDouble(), 7.02);
    // isNull is false for a missing key, which yields Undefined, so this check proves heater is
    // present as an explicit JSON null.
    QVERIFY(state.value("heater").isNull());
    const std::map<QString, QString> outputs = {
        {"fan", "on"},        {"co2", "off"},     {"pump", "on"},    {"led", "off"},    {"lighting_a", "off"},
        {"lighting_b", "on"}, {"timer_1", "off"}, {"timer_2", "on"}, {"timer_3", "off"}};
    for (const auto& [key, value] : outputs)
        QCOMPARE(state.value(key).toString(), value);
    QCOMPARE(state.value("temperature_alarm").toString(), "on");
    QCOMPARE(state.value("ph_alarm").toString(), "off");
    QCOMPARE(state.value("weekday").toString(), "sob");
    QCOMPARE(state.value("day_night").toString(), "day");
    QCOMPARE(state.value("controller_time").toString(), "09:30:05");
    // pc_time is the host time taken from the run's clock when the frame came, round-tripped
    // through ISO text.
    QCOMPARE(QDateTime::fromString(state.value("pc_time").toString(), Qt::ISODate), run.clock.time);

    QVERIFY(run.receive(frame({{0, "26.0"}, {1, "6.50"}, {17, "120"}}), "26.0"));
    // Polls on the new temperature rather than on a non-empty state, because the previous state
    // stays the last message until the new one arrives.
    QTRY_COMPARE(subscriber.lastJson(StateTopic).value("temperature").toDouble(), 26.0);
    state = subscriber.lastJson(StateTopic);
    QCOMPARE(state.value("ph").toDouble(), 6.5);
    QCOMPARE(state.value("heater").toString(), "on");
    QCOMPARE(state.value("temperature_alarm").toString(), "off");
    QCOMPARE(state.value("ph_alarm").toString(), "on");

    // Unplugging makes the service publish offline. After plugging in, the port is only retried
    // every PortRetryInterval, so up to two intervals are allowed for online to return.
    run.controller.unplug();
    QTRY_COMPARE(subscriber.last(AvailabilityTopic), QByteArray("offline"));
    run.controller.plugIn();
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.last(AvailabilityTopic), QByteArray("online"),
                              HeadlessMonitor::PortRetryInterval * 2);
    // A deliberate stop also leaves offline on the retained availability topic.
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

    // The expected topics come from the same static discovery function the service uses, called
    // with no commands allowed. The published copies are checked against that list rather than a
    // fixed one.
    const QList<MqttMessage> expected = MqttPublisher::discovery({QStringLiteral("tank"), {}});
    QSet<QString> uniqueIds;
    QMap<QString, QJsonObject> byKey;
    for (const MqttMessage& message : expected) {
        // Buttons of commands not allowed: their configs are removed.
        if (message.payload.isEmpty())
            continue;
        QTRY_VERIFY2(!subscriber.last(message.topic).isEmpty(), qPrintable(message.topic));
        QJsonParseError error{};
        const QJsonObject config = QJsonDocument::fromJson(subscriber.last(message.topic), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // The topic levels are prefix, component, node, key and config. For example,
        // homeassistant/sensor/kelvor_tank/temperature/config gives component sensor and key
        // temperature.
        const QString component = message.topic.section('/', 1, 1);
        const QString key = message.topic.section('/', 3, 3);
        QVERIFY2(component == "sensor" || component == "binary_sensor", qPrintable(message.topic));
        QCOMPARE(message.topic.section('/', 2, 2), "kelvor_tank");
        QVERIFY(message.topic.endsWith("/config"));
        // unique_id values are collected so that the checks below can prove no two entities share
        // one and none is empty.
        uniqueIds.insert(config.value("unique_id").toString());
        QCOMPARE(config.value("default_entity_id").toString(), component + ".kelvor_tank_" + key);
        // What Home Assistant before 2025.10 reads instead.
        QCOMPARE(config.value("object_id").toString(), "kelvor_tank_" + key);
        QCOMPARE(config.value("state_topic").toString(), StateTopic);
        const QJsonObject device = config.value("device").toObject();
        QCOMPARE(device.value("identifiers").toArray().first().toString(), "kelvor_tank");
        QCOMPARE(device.value("name").toString(), "KELVOR II tank");
        QCOMPARE(device.value("model").toString(), "KELVOR II");
        QVERIFY(!device.value("manufacturer").toString().isEmpty());
        QCOMPARE(device.value("sw_version").toString(), KELVOR_VERSION);
        const QJsonObject origin = config.value("origin").toObject();
        QCOMPARE(origin.value("name").toString(), "kelvor-monitor");
        QCOMPARE(origin.value("sw_version").toString(), KELVOR_VERSION);
        QVERIFY(origin.value("support_url").toString().startsWith("https://"));
        byKey.insert(key, config);
    }
    QCOMPARE(byKey.size(), 16); // temperature, pH, two alarms, ten outputs, drift, last frame
    QCOMPARE(uniqueIds.size(), byKey.size());
    QVERIFY(!uniqueIds.contains(QString()));

    // Everything from the frame goes stale without frames; when the last one came does not.
    for (auto config = byKey.cbegin(); config != byKey.cend(); ++config) {
        const bool lastFrame = config.key() == "last_frame";
        // Only last_frame has expire_after 0 and no availability topic, so the time of the last
        // frame stays visible while the controller is silent or offline.
        QCOMPARE(config->value("expire_after").toInt(), lastFrame ? 0 : MqttPublisher::ExpireAfterSeconds);
        QCOMPARE(config->value("availability_topic").toString(), lastFrame ? QString() : AvailabilityTopic);
        // clock_drift and last_frame are the only diagnostic entities, and the only ones with
        // attributes from the state topic. value() of a missing key gives an empty string, so
        // every other entity must lack both keys.
        const bool diagnostic = lastFrame || config.key() == "clock_drift";
        QCOMPARE(config->value("entity_category").toString(), diagnostic ? "diagnostic" : "");
        QCOMPARE(config->value("json_attributes_topic").toString(), diagnostic ? StateTopic : QString());
    }

    QCOMPARE(byKey["temperature"].value("unit_of_measurement").toString(), QStringLiteral("°C"));
    QCOMPARE(byKey["temperature"].value("device_class").toString(), "temperature");
    QCOMPARE(byKey["ph"].value("device_class").toString(), "ph");
    // pH has no unit, so the key must be absent altogether, not present with an empty string.
    QVERIFY(!byKey["ph"].contains("unit_of_measurement"));
    QCOMPARE(byKey["temperature"].value("suggested_display_precision"), QJsonValue(1));
    QCOMPARE(byKey["ph"].value("suggested_display_precision"), QJsonValue(2));
    const std::map<QString, QString> outputClasses{
        {"heater", "running"}, {"fan", "running"},      {"co2", "running"},      {"pump", "running"},
        {"led", "light"},      {"lighting_a", "light"}, {"lighting_b", "light"}, {"timer_1", "power"},
        {"timer_2", "power"},  {"timer_3", "power"}};
    for (const auto& [key, deviceClass] : outputClasses)
        QCOMPARE(byKey[key].value("device_class").toString(), deviceClass);
    for (const char* alarm : {"temperature_alarm", "ph_alarm"})
        QCOMPARE(byKey[alarm].value("device_class").toString(), "problem");
    // Names are Polish by default. Language::English gives the English ones, as compared in
    // settingsOfferedOnlyWithSet.
    QCOMPARE(byKey["heater"].value("name").toString(), QStringLiteral("Grzałka"));
    QCOMPARE(byKey["lighting_a"].value("name").toString(), QStringLiteral("Ośw. A"));
    QCOMPARE(byKey["heater"].value("value_template").toString(), "{{ value_json.heater }}");
    // Every entity reads its own key out of the single JSON state message.
    QCOMPARE(byKey["clock_drift"].value("value_template").toString(), "{{ value_json.clock_drift }}");
    QCOMPARE(byKey["clock_drift"].value("unit_of_measurement").toString(), "s");
    QCOMPARE(byKey["clock_drift"].value("device_class").toString(), "duration");
    QCOMPARE(byKey["last_frame"].value("value_template").toString(), "{{ value_json.pc_time }}");
    QCOMPARE(byKey["last_frame"].value("device_class").toString(), "timestamp");
    // A timestamp sensor must not carry a state_class, so the key must be absent.
    QVERIFY(!byKey["last_frame"].contains("state_class"));
    // Both diagnostic entities expose the controller's weekday and time, and the host time, as
    // attributes.
    for (const char* key : {"clock_drift", "last_frame"}) {
        const QString attributes = byKey[key].value("json_attributes_template").toString();
        for (const char* attribute :
             {"value_json.weekday", "value_json.controller_time", "value_json.pc_time"})
            QVERIFY2(attributes.contains(QLatin1String(attribute)), qPrintable(attributes));
    }
}

// Numbers and the fan mode's select carry the settings table's range, step and unit, and
// change one setting through set; without set they are removed.
void TestMqtt::settingsOfferedOnlyWithSet()
{
    QMap<QString, QJsonObject> offered;
    for (const MqttMessage& message :
         MqttPublisher::discovery({QStringLiteral("tank"), {ControllerCommand::Set}})) {
        const QString component = message.topic.section('/', 1, 1);
        if (component == "number" || component == "select")
            offered.insert(message.topic.section('/', 3, 3),
                           QJsonDocument::fromJson(message.payload).object());
    }
    // QMap keys come out sorted, so this list is alphabetical, not in the settings table's order.
    QCOMPARE(offered.keys(), (QStringList{"day_ph_max", "day_ph_min", "day_temperature_max",
                                          "day_temperature_min", "fan_mode", "night_ph_max", "night_ph_min",
                                          "night_temperature_max", "night_temperature_min"}));
    struct Band
    {
        const char* key;
        double min, max, step;
        const char* unit;
    };
    // Five of the eight numbers are checked against fixed values here. The loop further down
    // compares all of them against setpointsJson.
    for (const Band& band :
         {Band{"day_temperature_min", 15, 49, 0.1, "°C"}, Band{"day_temperature_max", 16, 49.9, 0.1, "°C"},
          Band{"night_temperature_max", 16, 49.9, 0.1, "°C"}, Band{"day_ph_min", 4, 8.94, 0.01, "pH"},
          Band{"night_ph_max", 4.1, 8.99, 0.01, "pH"}}) {
        const QJsonObject config = offered.value(QLatin1String(band.key));
        QCOMPARE(config.value("min").toDouble(), band.min);
        QCOMPARE(config.value("max").toDouble(), band.max);
        QCOMPARE(config.value("step").toDouble(), band.step);
        QCOMPARE(config.value("unit_of_measurement").toString(), QString::fromUtf8(band.unit));
        QCOMPARE(config.value("command_topic").toString(), "kelvor/tank/command/set");
        // The template wraps one key and the new value for the set command topic. Setting
        // day_temperature_min to 24.5 sends {"changes": {"day_temperature_min": 24.5}}.
        QCOMPARE(config.value("command_template").toString(),
                 QStringLiteral("{{ {'changes': {'%1': value}} | tojson }}").arg(QLatin1String(band.key)));
        // Current values come from a separate settings topic, not from the frame state.
        QCOMPARE(config.value("state_topic").toString(), "kelvor/tank/settings");
        QCOMPARE(config.value("value_template").toString(),
                 QStringLiteral("{{ value_json.%1 }}").arg(QLatin1String(band.key)));
        QCOMPARE(config.value("availability_topic").toString(), AvailabilityTopic);
        QCOMPARE(config.value("default_entity_id").toString(),
                 QStringLiteral("number.kelvor_tank_") + band.key);
    }
    QCOMPARE(offered["day_temperature_min"].value("device_class").toString(), "temperature");
    QCOMPARE(offered["day_temperature_min"].value("name").toString(), QStringLiteral("Temp. dzień Tmin"));
    const QJsonObject fan = offered["fan_mode"];
    // Home Assistant shows the Polish labels. The command template maps each label to the value
    // the set command carries, and the value template maps it back.
    QCOMPARE(fan.value("options").toArray(), (QJsonArray{"SYNCHRO", "Obroty MIN.", "CYKL"}));
    QCOMPARE(fan.value("default_entity_id").toString(), "select.kelvor_tank_fan_mode");
    // Choosing CYKL sends cycle, and a settings value of cycle is shown as CYKL.
    QVERIFY2(fan.value("command_template").toString().contains(R"("CYKL":"cycle")"),
             qPrintable(fan.value("command_template").toString()));
    QVERIFY2(fan.value("value_template").toString().contains(R"("cycle":"CYKL")"),
             qPrintable(fan.value("value_template").toString()));

    // Another client (the web page) is offered the very same: names in both languages,
    // ranges, steps, units and choices.
    QMap<QString, QJsonObject> english;
    // The same discovery in English supplies the en names and option labels to compare.
    for (const MqttMessage& message :
         MqttPublisher::discovery({QStringLiteral("tank"), {ControllerCommand::Set}, Language::English}))
        english.insert(message.topic.section('/', 3, 3), QJsonDocument::fromJson(message.payload).object());
    QStringList described;
    // setpointsJson is what another client reads. Each entry must agree with the discovery config
    // of the same key.
    for (const QJsonValue& entry : MqttPublisher::setpointsJson()) {
        const QJsonObject setpoint = entry.toObject();
        const QString key = setpoint.value("key").toString();
        described << key;
        const QJsonObject config = offered.value(key);
        QCOMPARE(setpoint.value("pl").toString(), config.value("name").toString());
        QCOMPARE(setpoint.value("en").toString(), english.value(key).value("name").toString());
        if (setpoint.value("kind").toString() == u"number") {
            for (const char* field : {"min", "max", "step"})
                QCOMPARE(setpoint.value(QLatin1String(field)).toDouble(),
                         config.value(QLatin1String(field)).toDouble());
            QCOMPARE(setpoint.value("unit").toString(), config.value("unit_of_measurement").toString());
            // The number of decimals follows from the step: step 0.1 gives round(-log10 0.1) = 1,
            // and step 0.01 gives 2.
            QCOMPARE(setpoint.value("decimals").toInt(),
                     qRound(-std::log10(config.value("step").toDouble())));
            continue;
        }
        QCOMPARE(setpoint.value("kind").toString(), "select");
        QJsonArray polish;
        QJsonArray inEnglish;
        // Each option carries its Polish label, its English label and the value sent. The Polish
        // label paired with that value must appear in the select's command template.
        for (const QJsonValue& option : setpoint.value("options").toArray()) {
            polish.append(option["pl"]);
            inEnglish.append(option["en"]);
            QVERIFY(config.value("command_template")
                        .toString()
                        .contains(QStringLiteral("\"%1\":\"%2\"")
                                      .arg(option["pl"].toString(), option["value"].toString())));
        }
        QCOMPARE(polish, config.value("options").toArray());
        QCOMPARE(inEnglish, english.value(key).value("options").toArray());
    }
    described.sort();
    // After sorting, this shows each offered setting is described exactly once and nothing else is
    // described; a duplicate or an extra key changes the list.
    QCOMPARE(described, offered.keys());

    // Without Set, the number and select topics are still listed but with empty payloads. Those
    // empty messages remove configs retained from a run that had Set.
    for (const MqttMessage& message : MqttPublisher::discovery(
             {QStringLiteral("tank"), {ControllerCommand::Clock, ControllerCommand::Read}})) {
        const QString component = message.topic.section('/', 1, 1);
        if (component == "number" || component == "select")
            QVERIFY2(message.payload.isEmpty(), qPrintable(message.topic));
    }
}

void TestMqtt::entityIdsAreHomeAssistants_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("temperatureId");

    // The name is lowered and reduced to letters, digits and single inner underscores: tank-1
    // gives tank_1, a__b gives a_b and _x- gives x. The name - leaves nothing, and no empty part
    // or doubled underscore stays between kelvor and temperature.
    QTest::newRow("plain") << "tank1"
                           << "sensor.kelvor_tank1_temperature";
    QTest::newRow("capitals") << "Tank1"
                              << "sensor.kelvor_tank1_temperature";
    QTest::newRow("hyphen") << "tank-1"
                            << "sensor.kelvor_tank_1_temperature";
    QTest::newRow("doubled underscores") << "a__b"
                                         << "sensor.kelvor_a_b_temperature";
    QTest::newRow("underscores at the ends") << "_x-"
                                             << "sensor.kelvor_x_temperature";
    QTest::newRow("no letter") << "-"
                               << "sensor.kelvor_temperature";
}

// A default_entity_id Home Assistant rejects would lose the whole config.
void TestMqtt::entityIdsAreHomeAssistants()
{
    QFETCH(QString, name);
    QFETCH(QString, temperatureId);

    // Every row is a name the option parser accepts, so these odd names are inputs a user can
    // really give.
    QVERIFY(isValidControllerName(name));
    QCOMPARE(MqttPublisher::entityId(QStringLiteral("sensor"), name, QStringLiteral("temperature")),
             temperatureId);
    // With all three commands, the buttons, numbers and select appear too. Each default_entity_id
    // must match the rule and use its topic's component as the domain.
    for (const MqttMessage& message : MqttPublisher::discovery(
             {name, {ControllerCommand::Clock, ControllerCommand::Read, ControllerCommand::Set}})) {
        const QString id =
            QJsonDocument::fromJson(message.payload).object().value("default_entity_id").toString();
        QVERIFY2(ValidEntityId.match(id).hasMatch(), qPrintable(id));
        QVERIFY2(id.startsWith(message.topic.section('/', 1, 1) + '.'), qPrintable(id));
    }
}

void TestMqtt::clockDriftInTheState_data()
{
    QTest::addColumn<QDateTime>("host");
    QTest::addColumn<QString>("weekday"); // the frame's lines, 100 added
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QJsonValue>("drift");

    // 2026-12-13 is a Sunday, the controller's day 0.
    const QDate sunday(2026, 12, 13);
    // Builds the host time as a local date and time.
    const auto at = [](QDate date, int h, int m, int s) { return QDateTime(date, QTime(h, m, s)); };
    // Drift is controller time minus host time in seconds, taken within the week. Host Sunday
    // 09:30:05 against controller day 0 at 09:30:05 gives 0.
    QTest::newRow("in step") << at(sunday, 9, 30, 5) << "100"
                             << "109"
                             << "130"
                             << "105" << QJsonValue(0);
    // A controller at 09:31:35 against a host at 09:30:05 is 90 s ahead.
    QTest::newRow("ahead") << at(sunday, 9, 30, 5) << "100"
                           << "109"
                           << "131"
                           << "135" << QJsonValue(90);
    // A controller at 09:29:00 against a host at 09:30:05 gives -65.
    QTest::newRow("behind") << at(sunday, 9, 30, 5) << "100"
                            << "109"
                            << "129"
                            << "100" << QJsonValue(-65);
    // The same time on day 1, while the host is on day 0, is exactly 86400 s ahead.
    QTest::newRow("a day ahead") << at(sunday, 9, 30, 5) << "101"
                                 << "109"
                                 << "130"
                                 << "105" << QJsonValue(86400);
    // Host Monday 23:59:50 against controller day 2 at 00:00:20 is 30 s ahead, across midnight.
    QTest::newRow("controller past midnight") << at(sunday.addDays(1), 23, 59, 50) << "102"
                                              << "100"
                                              << "100"
                                              << "120" << QJsonValue(30);
    // Host Tuesday 00:00:10 against controller day 1 at 23:59:40 is 30 s behind.
    QTest::newRow("host past midnight") << at(sunday.addDays(2), 0, 0, 10) << "101"
                                        << "123"
                                        << "159"
                                        << "140" << QJsonValue(-30);
    // Host Saturday 23:59:30 against controller day 0 at 00:00:15: the week wraps from day 6 to
    // day 0, giving +45 rather than almost a week behind.
    QTest::newRow("controller past the week's end") << at(sunday.addDays(6), 23, 59, 30) << "100"
                                                    << "100"
                                                    << "100"
                                                    << "115" << QJsonValue(45);
    // Host Sunday 00:00:05, a week on, against controller day 6 at 23:58:05 gives -120, wrapping
    // the other way.
    QTest::newRow("host past the week's end") << at(sunday.addDays(7), 0, 0, 5) << "106"
                                              << "123"
                                              << "158"
                                              << "105" << QJsonValue(-120);
    // Day 3 at 12:00:00 against Sunday midnight is 3 × 86400 + 43200 = 302400 s, the largest drift
    // still counted as ahead.
    QTest::newRow("half a week ahead") << at(sunday, 0, 0, 0) << "103"
                                       << "112"
                                       << "100"
                                       << "100" << QJsonValue(302400);
    // One second more is 302401, which is read as 604800 - 302401 = 302399 s behind.
    QTest::newRow("over half a week ahead is behind") << at(sunday, 0, 0, 0) << "103"
                                                      << "112"
                                                      << "100"
                                                      << "101" << QJsonValue(-302399);
    // Weekday 7, hour 24 and second 60 are out of range, so the drift is JSON null instead of a
    // number.
    QTest::newRow("no weekday") << at(sunday, 9, 30, 5) << "107"
                                << "109"
                                << "130"
                                << "105" << QJsonValue(QJsonValue::Null);
    QTest::newRow("no hour") << at(sunday, 9, 30, 5) << "100"
                             << "124"
                             << "130"
                             << "105" << QJsonValue(QJsonValue::Null);
    QTest::newRow("no second") << at(sunday, 9, 30, 5) << "100"
                               << "109"
                               << "130"
                               << "160" << QJsonValue(QJsonValue::Null);
}

void TestMqtt::clockDriftInTheState()
{
    QFETCH(QDateTime, host);
    QFETCH(QString, weekday);
    QFETCH(QString, hours);
    QFETCH(QString, minutes);
    QFETCH(QString, seconds);
    QFETCH(QJsonValue, drift);

    Broker broker;
    Subscriber subscriber(broker);
    HeadlessRun run(mqttArguments(broker));
    // The clock is set before start so the frame is stamped with this host time.
    run.clock.time = host;
    QVERIFY(run.start());
    QVERIFY(run.receive(frame({{13, weekday}, {14, hours}, {15, minutes}, {16, seconds}}), "25.3"));
    // contains() is true for a null value too, so this also waits for the rows where the drift is
    // null.
    QTRY_VERIFY(subscriber.lastJson(StateTopic).contains("clock_drift"));
    const QJsonObject state = subscriber.lastJson(StateTopic);
    QCOMPARE(state.value("clock_drift"), drift);
    QCOMPARE(QDateTime::fromString(state.value("pc_time").toString(), Qt::ISODate), host);
}

// Home Assistant started after the service, without the broker's retained configs.
void TestMqtt::discoveryAgainWhenHomeAssistantStarts()
{
    Broker broker;
    Subscriber subscriber(broker);
    HeadlessRun run(mqttArguments(broker));
    QVERIFY(run.start());
    // Both configs are published once at start. The clock button's config is an empty removal,
    // because no commands are allowed.
    QTRY_COMPARE(subscriber.count(TemperatureConfig), 1);
    QTRY_COMPARE(subscriber.count(ClockButtonConfig), 1);

    // Its last will, and texts that are not its birth message.
    QVERIFY(publishTo(broker, QStringLiteral("homeassistant/status"), {"offline", "ONLINE", "online "}));
    // None of these three texts is exactly online, so after three rediscovery delays no second
    // config has come.
    QTest::qWait(MqttPublisher::RediscoveryDelay * 3);
    QCOMPARE(subscriber.count(TemperatureConfig), 1);

    QVERIFY(publishTo(broker, QStringLiteral("homeassistant/status"), {"online"}));
    // The exact birth message triggers a second round: every discovery topic, removed buttons
    // included, gets its message again.
    QTRY_COMPARE(subscriber.count(TemperatureConfig), 2);
    for (const MqttMessage& message : MqttPublisher::discovery({QStringLiteral("tank"), {}}))
        QTRY_COMPARE(subscriber.count(message.topic), 2);
    QCOMPARE(subscriber.last(ClockButtonConfig), QByteArray());

    // A burst of births makes one discovery, not one each.
    QList<QByteArray> births;
    for (int i = 0; i < 20; ++i)
        births << "online";
    QVERIFY(publishTo(broker, QStringLiteral("homeassistant/status"), births));
    // The delay merges the twenty births: at most two more rounds, four messages in all, instead
    // of twenty.
    QTRY_VERIFY(subscriber.count(TemperatureConfig) > 2);
    QTest::qWait(MqttPublisher::RediscoveryDelay * 3);
    QVERIFY2(subscriber.count(TemperatureConfig) <= 4,
             qPrintable(QString::number(subscriber.count(TemperatureConfig))));
}

void TestMqtt::buttonsOnlyWhenAllowed_data()
{
    QTest::addColumn<QStringList>("allowed");
    QTest::addColumn<bool>("clockButton");
    QTest::addColumn<bool>("backupButton");

    // Only clock gives the clock button and only read gives the backup button. send and reset give
    // neither of these two buttons.
    QTest::newRow("none") << QStringList() << false << false;
    QTest::newRow("clock") << QStringList{"clock"} << true << false;
    QTest::newRow("read") << QStringList{"read"} << false << true;
    QTest::newRow("all") << QStringList{"send", "clock", "reset", "read"} << true << true;
    QTest::newRow("none with a button") << QStringList{"send", "reset"} << false << false;
}

// Buttons an earlier run offered are on the broker, retained, until this run says otherwise.
void TestMqtt::buttonsOnlyWhenAllowed()
{
    QFETCH(QStringList, allowed);
    QFETCH(bool, clockButton);
    QFETCH(bool, backupButton);

    Broker broker;
    // These retained configs stand for the ones an earlier run left behind.
    for (const QString& topic : {ClockButtonConfig, BackupButtonConfig})
        QVERIFY(publishTo(broker, topic, {R"({"name":"earlier"})"}, true));
    Subscriber subscriber(broker);
    // Waiting for the retained copy makes the run's own message the second one on each topic.
    QTRY_COMPARE(subscriber.count(BackupButtonConfig), 1);
    // --commands takes a comma-separated list. With none given, no command is allowed and no
    // button is offered.
    HeadlessRun run(mqttArguments(broker) +
                    (allowed.isEmpty() ? QStringList() : QStringList{"--commands", allowed.join(u',')}));
    QVERIFY(run.start());

    const std::map<QString, std::pair<bool, QString>> buttons = {
        {ClockButtonConfig, {clockButton, QStringLiteral("clock")}},
        {BackupButtonConfig, {backupButton, QStringLiteral("read")}}};
    for (const auto& [topic, expected] : buttons) {
        const auto& [present, command] = expected;
        // Each button topic gets one new message from the run: either a config or an empty
        // removal.
        QTRY_COMPARE(subscriber.count(topic), 2);
        if (!present) {
            // An empty retained payload deletes the broker's retained message, as MQTT defines.
            QCOMPARE(subscriber.last(topic), QByteArray());
            continue;
        }
        const QJsonObject config = subscriber.lastJson(topic);
        const QString key = topic.section('/', 3, 3);
        QCOMPARE(config.value("command_topic").toString(), "kelvor/tank/command/" + command);
        QCOMPARE(config.value("payload_press").toString(), "PRESS");
        // Both ids follow kelvor_<name>_<key>, for example kelvor_tank_sync_clock.
        QCOMPARE(config.value("unique_id").toString(), "kelvor_tank_" + key);
        QCOMPARE(config.value("default_entity_id").toString(), "button.kelvor_tank_" + key);
        QCOMPARE(config.value("availability_topic").toString(), AvailabilityTopic);
        QCOMPARE(config.value("entity_category").toString(), "config");
        QCOMPARE(config.value("device").toObject().value("identifiers").toArray().first().toString(),
                 "kelvor_tank");
        QCOMPARE(config.value("name").toString(), command == "clock"
                                                      ? QStringLiteral("Synchronizuj zegar")
                                                      : QStringLiteral("Zapisz kopię ustawień"));
    }

    // What a Home Assistant starting now finds.
    Subscriber later(broker);
    // A fresh subscriber receives only what is retained. Waiting for the temperature config and
    // then half a second shows the removed buttons are gone, not merely late.
    QTRY_COMPARE(later.count(TemperatureConfig), 1);
    QTest::qWait(500);
    QCOMPARE(later.count(ClockButtonConfig), clockButton ? 1 : 0);
    QCOMPARE(later.count(BackupButtonConfig), backupButton ? 1 : 0);
}

// The broker restarts without what it kept; the monitor runs on and says it all again.
void TestMqtt::brokerBackGetsTheStateAgain()
{
    Broker broker;
    HeadlessRun run(mqttArguments(broker));
    QVERIFY(run.start());
    QVERIFY(run.receive(frame({{0, "27.4"}}), "27.4"));
    {
        // Scoped so that this subscriber disconnects before the broker is stopped.
        Subscriber subscriber(broker);
        QTRY_COMPARE(subscriber.lastJson(StateTopic).value("temperature").toDouble(), 27.4);
    }

    broker.stop();
    // The service reports the lost broker in its messages while it keeps running.
    QTRY_VERIFY(run.saidSomething(QStringLiteral("not reachable")));
    // Logging goes on without the broker.
    run.clock.time = run.clock.time.addSecs(60);
    QVERIFY(run.receive(frame({{0, "27.6"}, {15, "131"}}), "27.6"));
    QTest::qWait(1500); // let an attempt or two fail
    QVERIFY(broker.start());

    // The restarted broker kept nothing, so whatever arrives now was published again after
    // reconnecting.
    Subscriber subscriber(broker);
    // Allows sixteen first retry delays for the client's reconnect attempts.
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.lastJson(StateTopic).value("temperature").toDouble(), 27.6,
                              MqttClient::FirstRetryDelay * 16);
    QTRY_COMPARE(subscriber.last(AvailabilityTopic), QByteArray("online"));
    QTRY_VERIFY(!subscriber.last(TemperatureConfig).isEmpty());
    QVERIFY(run.saidSomething(QStringLiteral("reached again")));
    // Three lines in the log file show that logging went on while the broker was down.
    QCOMPARE(readLines(run.dir.filePath("logs/" + run.logs().first())).size(), 3);
}

void TestMqtt::passwordFromFileOrEnvironment_data()
{
    QTest::addColumn<QString>("filePassword"); // empty: no file
    QTest::addColumn<QByteArray>("environmentPassword");
    QTest::addColumn<bool>("accepted");

    // The file's trailing newline is not part of the password. In the third row the file wins over
    // the variable.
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
    // -c creates the password file and -b takes the password for user kelvor from the command
    // line.
    passwd.start(QStringLiteral("mosquitto_passwd"), {"-b", "-c", passwords, "kelvor", "Kelvor Pass 1"});
    QVERIFY(passwd.waitForFinished());
    QCOMPARE(passwd.exitCode(), 0);
    // Anonymous clients are refused, so publishing succeeds only with the right password.
    Broker broker(QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(passwords));

    QStringList arguments = mqttArguments(broker) + QStringList{"--mqtt-user", "kelvor"};
    if (!filePassword.isEmpty()) {
        QFile file(secrets.filePath(QStringLiteral("mqtt-password")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(filePassword.toUtf8());
        arguments << "--mqtt-password-file" << file.fileName();
    }
    // The variable is set only around start, where the password is taken, and it is unset
    // afterwards so later tests do not inherit it.
    qputenv("KELVOR_MQTT_PASSWORD", environmentPassword);
    HeadlessRun run(arguments);
    QVERIFY(run.start());
    qunsetenv("KELVOR_MQTT_PASSWORD");
    QVERIFY(run.monitor->publisher());
    QVERIFY(run.receive(frame(), "25.3"));
    QTest::qWait(500);
    // Waits for either outcome: a refused login shows as not reachable, and an accepted one as
    // published messages.
    QTRY_VERIFY(run.saidSomething("not reachable") || run.monitor->publisher()->published() > 0);
    QCOMPARE(run.monitor->publisher()->published() > 0, accepted);
    // No message the service emits may contain the password.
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
    // Half a second without a valid frame counts as silence.
    run.monitor->session().setFrameTimeout(500);
    QVERIFY(run.start());
    QVERIFY(run.receive(frame(), "25.3"));
    QTRY_COMPARE(subscriber.last(AvailabilityTopic), QByteArray("online"));
    // After the first online, offline follows from the frame timeout alone.
    QTRY_COMPARE(subscriber.last(AvailabilityTopic), QByteArray("offline"));
    // The serial session is still connected; only the frames have stopped.
    QVERIFY(run.monitor->session().isConnected());

    QVERIFY(run.receive(frame({{0, "26.2"}}), "26.2"));
    QTRY_COMPARE(subscriber.lastJson(StateTopic).value("temperature").toDouble(), 26.2);
    QTRY_COMPARE(subscriber.last(AvailabilityTopic), QByteArray("online"));
}

// A broker that takes the connection and never answers it is named as such.
void TestMqtt::silentBrokerIsNamed()
{
    // A listening socket takes the broker's place. sin_port left at 0 lets the kernel pick a free
    // port, which getsockname then reads back.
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
    // The client stops waiting for the broker's answer after 500 ms and reports this through its
    // message signal.
    client.setAnswerTimeout(500);
    QSignalSpy messages(&client, &MqttClient::message);
    client.start();
    // The failed attempt must produce exactly one message.
    QTRY_COMPARE(messages.size(), 1);
    const QString said = messages.first().first().toString();
    QVERIFY2(said.contains(QStringLiteral("(no answer from the broker within 1 s)")), qPrintable(said));
    QVERIFY(!client.isConnected());
    client.stop();
    ::close(listener);
}

// The whole tree moves with --base-topic and --discovery-prefix: the state, the availability,
// the discovery and Home Assistant's birth; a window and kelvor-settings find the service
// there, and nothing goes under the defaults.
void TestMqtt::topicsUnderAnotherBaseAndPrefix()
{
    Broker broker;
    const QString base = QStringLiteral("house/aquaria");
    const QString prefix = QStringLiteral("ha2");
    // moved listens only under the new base and prefix, and defaults listens on the usual topics,
    // to show nothing leaks there.
    Subscriber moved(broker, {base + QStringLiteral("/#"), prefix + QStringLiteral("/#")});
    Subscriber defaults(broker);
    HeadlessRun run(mqttArguments(broker) +
                    QStringList{QStringLiteral("--base-topic"), base, QStringLiteral("--discovery-prefix"),
                                prefix, QStringLiteral("--commands"), QStringLiteral("read")});
    QVERIFY(run.start());
    const QString availability = base + QStringLiteral("/tank/availability");
    const QString state = base + QStringLiteral("/tank/state");
    const QString temperatureConfig = prefix + QStringLiteral("/sensor/kelvor_tank/temperature/config");
    QTRY_COMPARE(moved.last(availability), QByteArray("online"));
    QVERIFY(run.receive(frame(), "25.3"));
    QTRY_COMPARE(moved.lastJson(state).value("temperature").toDouble(), 25.3);
    QTRY_COMPARE(moved.count(temperatureConfig), 1);
    const QJsonObject config = moved.lastJson(temperatureConfig);
    QCOMPARE(config.value("state_topic").toString(), state);
    QCOMPARE(config.value("availability_topic").toString(), availability);
    const QJsonObject backup =
        moved.lastJson(prefix + QStringLiteral("/button/kelvor_tank/backup_settings/config"));
    QCOMPARE(backup.value("command_topic").toString(), base + QStringLiteral("/tank/command/read"));

    // Home Assistant's birth is heard under the prefix too.
    QVERIFY(publishTo(broker, prefix + QStringLiteral("/status"), {"online"}));
    // A birth message under the new prefix triggers rediscovery just as homeassistant/status does
    // by default.
    QTRY_COMPARE(moved.count(temperatureConfig), 2);

    // A window's remote controller under that base gets the frames.
    MqttAddress address = *MqttAddress::parse(broker.url() + QStringLiteral("/tank"));
    TopicRoots roots;
    roots.base = base;
    RemoteController window(address, endpointOf(broker), roots);
    QSignalSpy online(&window, &RemoteController::online);
    QSignalSpy frames(&window, &RemoteController::frameReceived);
    window.start();
    // online confirms the window found the service under the moved base before a frame is fed.
    QTRY_COMPARE(online.size(), 1);
    QVERIFY(run.receive(frame({{0, "26.1"}}), "26.1"));
    QTRY_COMPARE(frames.size(), 1);

    // kelvor-settings through the service: a command it does not carry out comes back refused,
    // which only the service under that base can say.
    QProcess tool;
    const QStringList via{QStringLiteral("clock"), QStringLiteral("--via"),
                          broker.url() + QStringLiteral("/tank")};
    tool.start(QStringLiteral(KELVOR_SETTINGS_TOOL), via + QStringList{QStringLiteral("--base-topic"), base});
    // The service answers from this test's event loop.
    QTRY_VERIFY_WITH_TIMEOUT(tool.state() == QProcess::NotRunning, 30000);
    // Exit code 1 marks a refusal coming from the service; a bad option gives 2, as
    // badTopicRootsRefused shows.
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY2(tool.readAllStandardError().contains("does not carry out clock"), "not refused by the service");

    // Nothing of this service went under the defaults.
    window.stop();
    run.monitor->stop();
    QTRY_COMPARE(moved.last(availability), QByteArray("offline"));
    // Only homeassistant/status is tolerated under the default prefix, so no discovery config from
    // this service may appear there.
    for (const auto& [topic, payload] : defaults.all())
        QVERIFY2(!topic.startsWith(QLatin1String("homeassistant/")) || topic == u"homeassistant/status",
                 qPrintable(topic));
    // The default availability topic never got a message.
    QVERIFY(defaults.last(AvailabilityTopic).isEmpty());
}

void TestMqtt::badTopicRootsRefused_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    // Both options share the same rules. Each row name joins the option and the case it breaks.
    for (const QString& option : {QStringLiteral("--base-topic"), QStringLiteral("--discovery-prefix")}) {
        const QByteArray name = option.toLatin1();
        QTest::newRow(QByteArray(name + " +").constData()) << option << "a/+/b"
                                                           << "wildcards";
        QTest::newRow(QByteArray(name + " #").constData()) << option << "a/#"
                                                           << "wildcards";
        QTest::newRow(QByteArray(name + " leading /").constData()) << option << "/a"
                                                                   << "empty level";
        QTest::newRow(QByteArray(name + " trailing /").constData()) << option << "a/"
                                                                    << "empty level";
        QTest::newRow(QByteArray(name + " doubled /").constData()) << option << "a//b"
                                                                   << "empty level";
        QTest::newRow(QByteArray(name + " $").constData()) << option << "$SYS"
                                                           << "start with $";
        // MaxChars + 1 characters is one too many. The test then shows exactly MaxChars is
        // accepted.
        QTest::newRow(QByteArray(name + " too long").constData())
            << option << QString(TopicRoots::MaxChars + 1, u'a') << "at most";
    }
}

void TestMqtt::badTopicRootsRefused()
{
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(QString, error);
    HeadlessOptions options;
    QString said;
    // Parsing must fail, and the error must start with the option's name followed by the reason.
    QVERIFY(!HeadlessOptions::parse({QStringLiteral("kelvor-monitor-headless"), QStringLiteral("--port"),
                                     QStringLiteral("/dev/ttyUSB0"), QStringLiteral("--mqtt"),
                                     QStringLiteral("mqtt://h"), option, value},
                                    &options, &said));
    QVERIFY2(said.startsWith(QStringLiteral("option %1: ").arg(option)) && said.contains(error),
             qPrintable(said));
    // The longest is taken.
    QVERIFY(HeadlessOptions::parse({QStringLiteral("kelvor-monitor-headless"), QStringLiteral("--port"),
                                    QStringLiteral("/dev/ttyUSB0"), QStringLiteral("--mqtt"),
                                    QStringLiteral("mqtt://h"), option, QString(TopicRoots::MaxChars, u'a')},
                                   &options, &said));
    // Of the two options, only the base topic is checked in the settings tool as well.
    if (option != u"--base-topic")
        return;
    QProcess tool;
    // With a bad base topic the tool exits with code 2 and the option's message, not with the
    // service's refusal code 1.
    tool.start(QStringLiteral(KELVOR_SETTINGS_TOOL),
               {QStringLiteral("clock"), QStringLiteral("--via"), QStringLiteral("mqtt://127.0.0.1:1/tank"),
                option, value});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 2);
    QVERIFY(tool.readAllStandardError().contains(QStringLiteral("option %1: ").arg(option).toUtf8()));
}

// Runs the tests without a GUI application. The moc include builds the meta-object for TestMqtt,
// which is declared in this file.
QTEST_GUILESS_MAIN(TestMqtt)
#include "tst_mqtt.moc"
