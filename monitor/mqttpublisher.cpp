/*
 * Turns the monitor session's signals into MQTT messages sent through one MqttClient. Each decoded
 * frame becomes a compact JSON state, kept in m_lastState and published retained on
 * kelvor/NAME/state. Availability on kelvor/NAME/availability follows the session's port and frame
 * silence, and the last will set in the constructor covers an unannounced drop. On every
 * connection, publishAll sends the Home Assistant discovery configs again, followed by the
 * availability and the last state.
 */
#include "monitor/mqttpublisher.h"

#include "monitor/csvlog.h"
#include "monitor/monitorsession.h"
#include "monitor/mqttclient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// The state's keys of the ten outputs, in strip order; their names come from the log's header.
const char* const OutputKeys[OutputCount] = {"heater",     "fan",        "co2",     "pump",    "led",
                                             "lighting_a", "lighting_b", "timer_1", "timer_2", "timer_3"};

// Sensor becomes a "sensor" component with a measurement state_class; the other kinds become
// "binary_sensor" with on/off payloads.
enum class Kind
{
    Sensor,
    Problem, // an alarm
    Output,
};

struct Entity
{
    // Serves as the field name in the state JSON and as the last part of the unique id and the
    // discovery topic.
    const char* key;
    Kind kind;
    const char16_t* name;
    const char* deviceClass;
    const char* unit;
};

// Only these entities carry a device_class and unit; the outputs get neither.
const Entity MeasuredEntities[] = {
    {"temperature", Kind::Sensor, u"Temperatura", "temperature", "°C"},
    {"ph", Kind::Sensor, u"pH", "ph", nullptr}, // Home Assistant's pH has no unit
    {"temperature_alarm", Kind::Problem, u"Alarm temperatury", "problem", nullptr},
    {"ph_alarm", Kind::Problem, u"Alarm pH", "problem", nullptr},
};

QJsonValue onOff(const QString& letter)
{
    if (letter.isEmpty())
        return QJsonValue::Null; // no frame has said yet
    // "-" means off, and any other non-empty letter means on.
    return letter == u"-" ? QStringLiteral("off") : QStringLiteral("on");
}

QJsonValue number(const QString& text)
{
    bool ok = false;
    // "24.5" gives 24.5; empty or non-numeric text gives null rather than 0.
    const double value = text.toDouble(&ok);
    return ok ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

QString topicRoot(const QString& name)
{
    return QStringLiteral("kelvor/") + name;
}

QJsonObject entityConfig(const QString& name, const QString& key, const QString& title, Kind kind)
{
    const QString root = topicRoot(name);
    QJsonObject config{
        {QStringLiteral("name"), title},
        {QStringLiteral("unique_id"), QStringLiteral("kelvor_%1_%2").arg(name, key)},
        {QStringLiteral("state_topic"), QString(root + QStringLiteral("/state"))},
        {QStringLiteral("availability_topic"), QString(root + QStringLiteral("/availability"))},
        {QStringLiteral("value_template"), QStringLiteral("{{ value_json.%1 }}").arg(key)},
        {QStringLiteral("device"),
         QJsonObject{{QStringLiteral("identifiers"),
                      QJsonArray{QJsonValue(QString(QStringLiteral("kelvor_") + name))}},
                     {QStringLiteral("name"), QString(QStringLiteral("KELVOR II ") + name)},
                     {QStringLiteral("model"), QStringLiteral("KELVOR II")}}},
    };
    if (kind != Kind::Sensor) {
        config.insert(QStringLiteral("payload_on"), QStringLiteral("on"));
        config.insert(QStringLiteral("payload_off"), QStringLiteral("off"));
    } else {
        config.insert(QStringLiteral("state_class"), QStringLiteral("measurement"));
    }
    return config;
}

MqttMessage configMessage(const QString& name, const QString& key, const QJsonObject& config, Kind kind)
{
    const QString component =
        kind == Kind::Sensor ? QStringLiteral("sensor") : QStringLiteral("binary_sensor");
    // For name "tank" this gives, for example,
    // homeassistant/binary_sensor/kelvor_tank/ph_alarm/config.
    return {QStringLiteral("homeassistant/%1/kelvor_%2/%3/config").arg(component, name, key),
            QJsonDocument(config).toJson(QJsonDocument::Compact)};
}

} // namespace

MqttPublisher::MqttPublisher(MqttClient& client, MonitorSession& session, const QString& name,
                             const Clock& clock, QObject* parent)
    : QObject(parent), m_client(client), m_session(session), m_name(name), m_clock(clock)
{
    // The broker publishes "offline" if the link drops without a goodbye.
    m_client.setWill(availabilityTopic(), Offline);
    // Each connection, the first included, publishes everything again.
    connect(&m_client, &MqttClient::connected, this, &MqttPublisher::publishAll);
    connect(&m_session, &MonitorSession::connectedChanged, this, &MqttPublisher::publishAvailability);
    connect(&m_session, &MonitorSession::frameSilenceChanged, this, &MqttPublisher::publishAvailability);
    connect(&m_session, &MonitorSession::frameDecoded, this, &MqttPublisher::publishState);
}

QString MqttPublisher::stateTopic() const
{
    return topicRoot(m_name) + QStringLiteral("/state");
}

QString MqttPublisher::availabilityTopic() const
{
    return topicRoot(m_name) + QStringLiteral("/availability");
}

bool MqttPublisher::isValidName(const QString& name)
{
    // The whole name: "$" alone would also match before a final line feed.
    static const QRegularExpression valid(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,64}")));
    // "tank-1" passes, while "/", "+", "#" and spaces are refused because they would add topic
    // levels or wildcards.
    return valid.match(name).hasMatch();
}

QByteArray MqttPublisher::stateJson(const MonitorState& state, const FrameDisplay& display,
                                    const QDateTime& pcTime)
{
    // The alarms are always "on" or "off". The weekday is the first space-separated word of
    // display.clock and controller_time is the rest, so "Mon 12:30:05" gives "Mon" and "12:30:05";
    // with no space, controller_time is empty. pc_time is fixed to its own UTC offset before
    // formatting.
    QJsonObject json{
        {QStringLiteral("temperature"), number(state.temperatureText)},
        {QStringLiteral("ph"), number(state.phText)},
        {QStringLiteral("temperature_alarm"),
         state.temperatureAlarm ? QStringLiteral("on") : QStringLiteral("off")},
        {QStringLiteral("ph_alarm"), state.phAlarm ? QStringLiteral("on") : QStringLiteral("off")},
        {QStringLiteral("weekday"), display.clock.section(u' ', 0, 0)},
        {QStringLiteral("controller_time"), display.clock.section(u' ', 1)},
        {QStringLiteral("pc_time"), pcTime.toOffsetFromUtc(pcTime.offsetFromUtc()).toString(Qt::ISODate)},
    };
    // Each output is null until a frame has reported it.
    for (int i = 0; i < OutputCount; ++i)
        json.insert(QLatin1String(OutputKeys[i]), onOff(state.letters[std::size_t(i)]));
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// Returns the measured entities first, then one entity per output in strip order. Output titles
// are taken by index from CsvLog::outputNames(), so that list must follow OutputKeys' order.
QList<MqttMessage> MqttPublisher::discovery(const QString& name)
{
    QList<MqttMessage> messages;
    for (const Entity& entity : MeasuredEntities) {
        const QString key = QLatin1String(entity.key);
        QJsonObject config = entityConfig(name, key, QString::fromUtf16(entity.name), entity.kind);
        config.insert(QStringLiteral("device_class"), QLatin1String(entity.deviceClass));
        if (entity.unit)
            config.insert(QStringLiteral("unit_of_measurement"), QString::fromUtf8(entity.unit));
        messages << configMessage(name, key, config, entity.kind);
    }
    const QStringList outputNames = CsvLog::outputNames();
    for (int i = 0; i < OutputCount; ++i) {
        const QString key = QLatin1String(OutputKeys[i]);
        messages << configMessage(name, key, entityConfig(name, key, outputNames.at(i), Kind::Output),
                                  Kind::Output);
    }
    return messages;
}

// The broker may have lost everything (restarted without persistence): say it all again.
void MqttPublisher::publishAll()
{
    // Retained through publish's default. If one publish fails, the link drops and the remaining
    // ones return false until the next connected().
    for (const MqttMessage& message : discovery(m_name))
        m_client.publish(message.topic, message.payload);
    publishAvailability();
    // Sent only once a frame has arrived, and counted only when handed over.
    if (!m_lastState.isEmpty() && m_client.publish(stateTopic(), m_lastState))
        ++m_published;
}

// A port that is open while no frame comes is no live controller: the retained state is stale.
void MqttPublisher::publishAvailability()
{
    // Offline when the port is closed or frames have gone silent.
    const bool live = m_session.isConnected() && !m_session.isFrameSilent();
    m_client.publish(availabilityTopic(), live ? Online : Offline);
}

void MqttPublisher::publishState(const FrameDisplay& display)
{
    // Stored even when the publish fails, so the next connection sends the latest state.
    m_lastState = stateJson(m_session.state(), display, m_clock.now());
    if (m_client.publish(stateTopic(), m_lastState))
        ++m_published;
}
