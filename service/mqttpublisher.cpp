/*
 * Publishes the controller's live state to an MQTT broker in the shape Home Assistant's MQTT
 * discovery reads, and builds the JSON the web page uses for outputs and setpoints. The
 * constructor sets the client's last will to offline, subscribes to Home Assistant's status topic
 * and wires the session: each decoded frame becomes one compact JSON state, and each change of
 * connection or frame silence republishes availability. Every time the client connects, it
 * republishes discovery, availability and the last state and settings held in memory, so a broker
 * that has lost them gets them back. Discovery is built from static tables: the entities, the ten
 * outputs, the command buttons, and the settable numbers and fan-mode select. A button, number or
 * select whose command is not allowed is sent with an empty config.
 */
#include "service/mqttpublisher.h"

#include "mqtt/commandprotocol.h"
#include "mqtt/mqttclient.h"
#include "remote/remotemessages.h"
#include "settings/settingschanges.h"
#include "settings/settingsimage.h"
#include "settings/settingstable.h"
#include "status/csvlog.h"
#include "status/monitorsession.h"
#include "translations/translator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <optional>
#include <utility>

namespace {

// The state's keys of the ten outputs, in strip order; their names come from the log's header.
const char* const OutputKeys[OutputCount] = {"heater",     "fan",        "co2",     "pump",    "led",
                                             "lighting_a", "lighting_b", "timer_1", "timer_2", "timer_3"};

// Home Assistant's device classes of the outputs, by OutputKeys: what each switches.
const char* const OutputDeviceClasses[OutputCount] = {"running", "running", "running", "running", "light",
                                                      "light",   "light",   "power",   "power",   "power"};

// Home Assistant's component names; each is also the first part of a discovery topic and of an
// entity id.
const QString Sensor = QStringLiteral("sensor");
const QString BinarySensor = QStringLiteral("binary_sensor");
const QString Button = QStringLiteral("button");
const QString Number = QStringLiteral("number");
const QString Select = QStringLiteral("select");

// The settings Home Assistant may change, as numbers, while the service carries out set.
const Setting SettableNumbers[] = {Setting::TempDayMin,   Setting::TempDayMax, Setting::TempNightMin,
                                   Setting::TempNightMax, Setting::PhDayMin,   Setting::PhDayMax,
                                   Setting::PhNightMin,   Setting::PhNightMax};
// The fan mode as one select among its buttons' captions.
const Setting FanModeCaption = Setting::FanSynchro;

// Bit flags, combined with | in Entity::traits; entityConfig tests each one separately.
enum Trait : unsigned
{
    Measured = 1,        // from the frame: stale once frames stop
    Diagnostic = 2,      // about the link, not the aquarium
    ClockAttributes = 4, // weekday and times as attributes
    Always = 8,          // shown while the controller is offline too
};

// One entity read from the state topic. Entities live only in static tables and in a local of
// discovery(), because `component` is a reference to one of the namespace's QStrings.
struct Entity
{
    const QString& component;
    const char* key;      // unique_id, entity id and, unless stateKey, the state's key
    const char* stateKey; // nullptr: key
    // Polish source text marked for translation in the MqttPublisher context; nullptr for the
    // outputs, whose titles come from the log's header instead.
    const char* name;
    // deviceClass, unit and stateClass are nullptr when Home Assistant should get no such field.
    const char* deviceClass;
    const char* unit;
    const char* stateClass;
    unsigned traits;
    int precision = -1; // decimals Home Assistant shows; -1: its own choice
};

// The ten outputs follow these, from OutputKeys.
const Entity Entities[] = {
    // As the controller measures them: tenths of a degree, hundredths of pH.
    {Sensor, "temperature", nullptr, QT_TRANSLATE_NOOP("MqttPublisher", "Temperatura"), "temperature", "°C",
     "measurement", Measured, 1},
    // Home Assistant's pH has no unit.
    {Sensor, "ph", nullptr, QT_TRANSLATE_NOOP("MqttPublisher", "pH"), "ph", nullptr, "measurement", Measured,
     2},
    {BinarySensor, "temperature_alarm", nullptr, QT_TRANSLATE_NOOP("MqttPublisher", "Alarm temperatury"),
     "problem", nullptr, nullptr, Measured},
    {BinarySensor, "ph_alarm", nullptr, QT_TRANSLATE_NOOP("MqttPublisher", "Alarm pH"), "problem", nullptr,
     nullptr, Measured},
    {Sensor, "clock_drift", nullptr, QT_TRANSLATE_NOOP("MqttPublisher", "Odchyłka zegara"), "duration", "s",
     "measurement", Measured | Diagnostic | ClockAttributes},
    // When the last frame came is what one wants to see while none come.
    {Sensor, "last_frame", "pc_time", QT_TRANSLATE_NOOP("MqttPublisher", "Ostatnia ramka"), "timestamp",
     nullptr, nullptr, Diagnostic | ClockAttributes | Always},
};

// A Home Assistant button that publishes ButtonPayload to its command's topic.
struct CommandButton
{
    ControllerCommand command;
    const char* key;
    const char* name;
};

// Only clock and read get buttons; set is offered through the numbers and the select instead.
const CommandButton CommandButtons[] = {
    {ControllerCommand::Clock, "sync_clock", QT_TRANSLATE_NOOP("MqttPublisher", "Synchronizuj zegar")},
    {ControllerCommand::Read, "backup_settings", QT_TRANSLATE_NOOP("MqttPublisher", "Zapisz kopię ustawień")},
};

// Home Assistant's buttons publish this fixed text, not JSON.
const QString ButtonPayload = QStringLiteral("PRESS");

// The device and origin fields repeated in every config; the version comes from the KELVOR_VERSION
// build macro.
const QString Manufacturer = QStringLiteral("KELVOR");
const QString Model = QStringLiteral("KELVOR II");
const QString Version = QStringLiteral(KELVOR_VERSION);
const QString OriginName = QStringLiteral("kelvor-monitor");
const QString SupportUrl = QStringLiteral("https://github.com/kelvor/kelvor");

// A template Home Assistant evaluates on the state JSON, giving clock entities the weekday and
// both times as attributes; its keys must match those stateJson writes.
const QString ClockAttributesTemplate =
    QStringLiteral("{{ {'weekday': value_json.weekday, 'controller_time': value_json.controller_time, "
                   "'pc_time': value_json.pc_time} | tojson }}");

// A letter of the outputs' strip: "-" is off, and any other non-empty letter is on.
QJsonValue onOff(const QString& letter)
{
    if (letter.isEmpty())
        return QJsonValue::Null; // no frame has said yet
    return letter == u"-" ? QStringLiteral("off") : QStringLiteral("on");
}

QJsonValue number(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

// What every config of the device carries: who it belongs to and who said it.
QJsonObject commonConfig(const QString& component, const QString& name, const QString& key,
                         const QString& title)
{
    // unique_id keeps the name and key raw, while the entity ids pass through entityId's slug. The
    // device's identifier depends only on the name, so all entities of one controller name form
    // one device.
    return {
        {QStringLiteral("name"), title},
        {QStringLiteral("unique_id"), QStringLiteral("kelvor_%1_%2").arg(name, key)},
        // Home Assistant before 2025.10 reads object_id, later ones default_entity_id.
        {QStringLiteral("object_id"), MqttPublisher::entityId(component, name, key).section(u'.', 1)},
        {QStringLiteral("default_entity_id"), MqttPublisher::entityId(component, name, key)},
        {QStringLiteral("device"),
         QJsonObject{{QStringLiteral("identifiers"),
                      QJsonArray{QJsonValue(QString(QStringLiteral("kelvor_") + name))}},
                     {QStringLiteral("name"), QString(QStringLiteral("KELVOR II ") + name)},
                     {QStringLiteral("manufacturer"), Manufacturer},
                     {QStringLiteral("model"), Model},
                     {QStringLiteral("sw_version"), Version}}},
        {QStringLiteral("origin"), QJsonObject{{QStringLiteral("name"), OriginName},
                                               {QStringLiteral("sw_version"), Version},
                                               {QStringLiteral("support_url"), SupportUrl}}},
    };
}

// value_template reads stateKey when it is set, else key; for example last_frame reads
// value_json.pc_time.
QJsonObject entityConfig(const Topics& topics, const Entity& entity, const QString& title)
{
    const QString key = QLatin1String(entity.key);
    const QString stateTopic = topics.state();
    QJsonObject config = commonConfig(entity.component, topics.name(), key, title);
    config.insert(QStringLiteral("state_topic"), stateTopic);
    config.insert(QStringLiteral("value_template"),
                  QStringLiteral("{{ value_json.%1 }}")
                      .arg(QLatin1String(entity.stateKey ? entity.stateKey : entity.key)));
    // Without the Always trait an entity follows the availability topic; last_frame has that
    // trait, so it stays visible while the controller is offline.
    if (!(entity.traits & Always))
        config.insert(QStringLiteral("availability_topic"), topics.availability());
    // stateJson writes the strings "on" and "off" for alarms and outputs, and these fields tell
    // Home Assistant those words.
    if (entity.component == BinarySensor) {
        config.insert(QStringLiteral("payload_on"), QStringLiteral("on"));
        config.insert(QStringLiteral("payload_off"), QStringLiteral("off"));
    }
    if (entity.deviceClass)
        config.insert(QStringLiteral("device_class"), QLatin1String(entity.deviceClass));
    // The unit goes through fromUtf8 because "°C" is not ASCII; the other fields are ASCII, so
    // QLatin1String is enough.
    if (entity.unit)
        config.insert(QStringLiteral("unit_of_measurement"), QString::fromUtf8(entity.unit));
    if (entity.stateClass)
        config.insert(QStringLiteral("state_class"), QLatin1String(entity.stateClass));
    if (entity.precision >= 0)
        config.insert(QStringLiteral("suggested_display_precision"), entity.precision);
    // Measured values expire after ExpireAfterSeconds without a new state, so stopped frames do
    // not leave old readings standing.
    if (entity.traits & Measured)
        config.insert(QStringLiteral("expire_after"), MqttPublisher::ExpireAfterSeconds);
    if (entity.traits & Diagnostic)
        config.insert(QStringLiteral("entity_category"), QStringLiteral("diagnostic"));
    if (entity.traits & ClockAttributes) {
        config.insert(QStringLiteral("json_attributes_topic"), stateTopic);
        config.insert(QStringLiteral("json_attributes_template"), ClockAttributesTemplate);
    }
    return config;
}

// A button is tied to availability, so it cannot be pressed while the controller is offline.
QJsonObject buttonConfig(const Topics& topics, const CommandButton& button, const QString& title)
{
    QJsonObject config = commonConfig(Button, topics.name(), QLatin1String(button.key), title);
    config.insert(QStringLiteral("command_topic"), topics.command(button.command));
    config.insert(QStringLiteral("payload_press"), ButtonPayload);
    config.insert(QStringLiteral("availability_topic"), topics.availability());
    config.insert(QStringLiteral("entity_category"), QStringLiteral("config"));
    return config;
}

// What Home Assistant's numbers and selects share: the settings state, and a set of one change.
QJsonObject settingConfig(const QString& component, const Topics& topics, const QString& key,
                          const QString& title)
{
    // Numbers and the select share one command topic, the set command's, and one state topic, the
    // settings one.
    QJsonObject config = commonConfig(component, topics.name(), key, title);
    config.insert(QStringLiteral("command_topic"), topics.command(ControllerCommand::Set));
    config.insert(QStringLiteral("state_topic"), topics.settings());
    config.insert(QStringLiteral("availability_topic"), topics.availability());
    config.insert(QStringLiteral("entity_category"), QStringLiteral("config"));
    return config;
}

// A settable number's range, step and unit in the setting's own unit, as Home Assistant and
// the web page show them.
struct NumberRange
{
    double min = 0;
    double max = 0;
    double step = 1;
    QString unit;
};

// Settings are stored as integers scaled by ten to the power of their decimals. For example, a row
// with decimals 1 and raw limits 150 and 350 gives 15 to 35 in steps of 0.1.
NumberRange rangeOf(const SettingsTable::Row& row)
{
    double scale = 1;
    for (int i = 0; i < row.decimals; ++i)
        scale *= 10;
    return {row.minValue / scale, row.maxValue / scale, 1 / scale, QString::fromUtf8(row.unit)};
}

// The fan mode's choices: each one's stable name and its button's caption in `language`.
QList<std::pair<QString, QString>> fanModeChoices(Language language)
{
    QList<std::pair<QString, QString>> choices;
    for (const SettingsTable::Row& row : SettingsTable::Rows) {
        if (row.kind == SettingsTable::Kind::FanMode)
            choices.append(
                {QLatin1String(row.options), translatedIn(language, "SettingsTable", row.choices)});
    }
    return choices;
}

// command_template wraps the entered value in {"changes": {KEY: value}}, the body the set command
// reads; value_template reads the same key from the settings state.
QJsonObject numberConfig(const Topics& topics, const SettingsTable::Row& row, const QString& title)
{
    const QString key = QLatin1String(row.name);
    QJsonObject config = settingConfig(Number, topics, key, title);
    const NumberRange range = rangeOf(row);
    config.insert(QStringLiteral("command_template"),
                  QStringLiteral("{{ {'changes': {'%1': value}} | tojson }}").arg(key));
    config.insert(QStringLiteral("value_template"), QStringLiteral("{{ value_json.%1 }}").arg(key));
    config.insert(QStringLiteral("min"), range.min);
    config.insert(QStringLiteral("max"), range.max);
    config.insert(QStringLiteral("step"), range.step);
    config.insert(QStringLiteral("mode"), QStringLiteral("box"));
    config.insert(QStringLiteral("unit_of_measurement"), range.unit);
    // Home Assistant's pH takes no unit; the setting's "pH" says it.
    if (range.unit == u"°C")
        config.insert(QStringLiteral("device_class"), QStringLiteral("temperature"));
    return config;
}

// The fan mode's buttons as one choice, shown by their captions, set by their stable names.
QJsonObject fanModeConfig(const Topics& topics, Language language)
{
    // The select shows captions but sends and reads stable names. The command template looks the
    // chosen caption up in idOf, and the value template maps a stored name back through captionOf,
    // or to '' when it is unknown. Both maps are embedded in the templates as JSON literals, and
    // the captions of one language must differ, since they are idOf's keys.
    const SettingsTable::Row& caption = SettingsTable::rowOf(FanModeCaption);
    const QString key = QLatin1String(SettingsTable::FanModeName);
    QJsonObject config =
        settingConfig(Select, topics, key, translatedIn(language, "SettingsTable", caption.label));
    QJsonArray options;
    QJsonObject idOf;
    QJsonObject captionOf;
    for (const auto& [name, shown] : fanModeChoices(language)) {
        options.append(shown);
        idOf.insert(shown, name);
        captionOf.insert(name, shown);
    }
    // Compact JSON of an object, which the template language also reads as a dict literal.
    const auto dict = [](const QJsonObject& o) {
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    };
    config.insert(QStringLiteral("options"), options);
    config.insert(QStringLiteral("command_template"),
                  QStringLiteral("{{ {'changes': {'%1': %2[value]}} | tojson }}").arg(key, dict(idOf)));
    config.insert(QStringLiteral("value_template"),
                  QStringLiteral("{{ %1.get(value_json.%2, '') }}").arg(dict(captionOf), key));
    return config;
}

QByteArray compact(const QJsonObject& config)
{
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

} // namespace

// The will is set before any connection, so a broker that loses this client marks the controller
// offline.
MqttPublisher::MqttPublisher(MqttClient& client, MonitorSession& session, const PublisherOptions& options,
                             const Clock& clock, QObject* parent)
    : QObject(parent), m_client(client), m_session(session), m_options(options), m_topics(options.topics()),
      m_clock(clock)
{
    m_client.setWill(availabilityTopic(), Offline);
    m_client.subscribe(m_topics.homeAssistantStatus());
    // Single-shot, so that several of Home Assistant's birth messages within RediscoveryDelay lead
    // to one republication of discovery.
    m_rediscovery.setSingleShot(true);
    m_rediscovery.setInterval(RediscoveryDelay);
    connect(&m_rediscovery, &QTimer::timeout, this, &MqttPublisher::publishDiscovery);
    connect(&m_client, &MqttClient::connected, this, &MqttPublisher::publishAll);
    // Every incoming message reaches homeAssistantStatus, which ignores any topic but Home
    // Assistant's status.
    connect(&m_client, &MqttClient::received, this,
            [this](const MqttIncoming& message) { homeAssistantStatus(message.topic, message.payload); });
    connect(&m_session, &MonitorSession::connectedChanged, this, &MqttPublisher::publishAvailability);
    connect(&m_session, &MonitorSession::frameSilenceChanged, this, &MqttPublisher::publishAvailability);
    connect(&m_session, &MonitorSession::frameDecoded, this, &MqttPublisher::publishState);
}

// Alarms are always "on" or "off", while outputs stay null until a frame gives their letters. The
// text before the first space of the clock is the weekday, and the rest is the controller's time.
QByteArray MqttPublisher::stateJson(const MonitorState& state, const FrameDisplay& display,
                                    const QDateTime& pcTime)
{
    // pc_time is turned into a fixed offset from UTC, so its ISO text carries that offset, e.g.
    // +02:00.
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
    // clock_drift is null when clockDrift cannot compare the two clocks.
    const std::optional<qint64> drift = clockDrift(display.controllerClock, pcTime);
    json.insert(QStringLiteral("clock_drift"), drift ? QJsonValue(*drift) : QJsonValue(QJsonValue::Null));
    for (int i = 0; i < OutputCount; ++i)
        json.insert(QLatin1String(OutputKeys[i]), onOff(state.letters[std::size_t(i)]));
    // day_night appears only in a frame that changed it; in other states the key is absent.
    if (display.dayNight != DayNight::Unchanged)
        json.insert(QStringLiteral("day_night"),
                    display.dayNight == DayNight::Night ? QStringLiteral("night") : QStringLiteral("day"));
    // Everything a frame carries, for the windows that show this controller from afar.
    QJsonArray frame;
    // The frame's display lines go under RemoteMessages::FrameKey, in order.
    for (const QString& line : display.lines)
        frame.append(line);
    json.insert(QLatin1String(RemoteMessages::FrameKey), frame);
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// Characters other than a to z and 0 to 9 each become an underscore, with runs collapsed, leading
// ones dropped and a trailing one chopped. Non-ASCII letters count as such characters. For
// example, name "Tank-1" and key "ph" give "kelvor_tank_1_ph", and the sensor component makes it
// "sensor.kelvor_tank_1_ph".
QString MqttPublisher::entityId(const QString& component, const QString& name, const QString& key)
{
    // Home Assistant takes lower-case letters, digits and single inner underscores only.
    QString slug;
    for (const QChar c : QString(QStringLiteral("kelvor_") + name + u'_' + key).toLower()) {
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (kept)
            slug += c;
        else if (!slug.isEmpty() && !slug.endsWith(u'_'))
            slug += u'_';
    }
    if (slug.endsWith(u'_'))
        slug.chop(1);
    return component + u'.' + slug;
}

// One message per entity, output, button, settable number and the select, in that order. A
// disallowed command's entities get an empty payload, so they are removed rather than left out.
QList<MqttMessage> MqttPublisher::discovery(const PublisherOptions& options)
{
    const Topics topics = options.topics();
    QList<MqttMessage> messages;
    for (const Entity& entity : Entities) {
        messages << MqttMessage{
            topics.discovery(entity.component, QLatin1String(entity.key)),
            compact(
                entityConfig(topics, entity, translatedIn(options.language, "MqttPublisher", entity.name)))};
    }
    // Output titles are the log header's names, translated in the OutputNames context; each output
    // is a binary sensor with Measured only, so it has no unit or state class.
    const QStringList outputNames = CsvLog::outputNames();
    for (int i = 0; i < OutputCount; ++i) {
        const Entity output{BinarySensor,           OutputKeys[i], nullptr, nullptr,
                            OutputDeviceClasses[i], nullptr,       nullptr, Measured};
        messages << MqttMessage{topics.discovery(BinarySensor, QLatin1String(output.key)),
                                compact(entityConfig(topics, output,
                                                     translatedIn(options.language, "OutputNames",
                                                                  outputNames.at(i).toUtf8().constData())))};
    }
    for (const CommandButton& button : CommandButtons) {
        // An empty retained config makes Home Assistant remove a button offered before.
        const bool allowed = options.allowedCommands.allows(button.command);
        messages << MqttMessage{
            topics.discovery(Button, QLatin1String(button.key)),
            allowed ? compact(buttonConfig(topics, button,
                                           translatedIn(options.language, "MqttPublisher", button.name)))
                    : QByteArray()};
    }
    // One switch governs all eight numbers and the fan-mode select, because each of them sends a
    // set command.
    const bool settable = options.allowedCommands.allows(ControllerCommand::Set);
    for (const Setting setting : SettableNumbers) {
        const SettingsTable::Row& row = SettingsTable::rowOf(setting);
        messages << MqttMessage{
            topics.discovery(Number, QLatin1String(row.name)),
            settable ? compact(numberConfig(topics, row,
                                            translatedIn(options.language, "SettingsTable", row.label)))
                     : QByteArray()};
    }
    messages << MqttMessage{topics.discovery(Select, QLatin1String(SettingsTable::FanModeName)),
                            settable ? compact(fanModeConfig(topics, options.language)) : QByteArray()};
    return messages;
}

// Each output's key with both translations, so the page can pick a language itself.
QJsonArray MqttPublisher::outputsJson()
{
    const QStringList names = CsvLog::outputNames();
    QJsonArray outputs;
    for (int i = 0; i < OutputCount; ++i) {
        const QByteArray name = names.at(i).toUtf8();
        outputs.append(QJsonObject{
            {QStringLiteral("key"), QLatin1String(OutputKeys[i])},
            {QStringLiteral("pl"), translatedIn(Language::Polish, "OutputNames", name.constData())},
            {QStringLiteral("en"), translatedIn(Language::English, "OutputNames", name.constData())},
        });
    }
    return outputs;
}

// labels takes the entry by value and returns it with the "pl" and "en" captions added. The
// fan-mode options pair Polish and English by index, as fanModeChoices returns both in table
// order.
QJsonArray MqttPublisher::setpointsJson()
{
    const auto labels = [](QJsonObject entry, const char* label) {
        entry.insert(QStringLiteral("pl"), translatedIn(Language::Polish, "SettingsTable", label));
        entry.insert(QStringLiteral("en"), translatedIn(Language::English, "SettingsTable", label));
        return entry;
    };
    QJsonArray setpoints;
    for (const Setting setting : SettableNumbers) {
        const SettingsTable::Row& row = SettingsTable::rowOf(setting);
        const NumberRange range = rangeOf(row);
        setpoints.append(labels(QJsonObject{{QStringLiteral("key"), QLatin1String(row.name)},
                                            {QStringLiteral("kind"), Number},
                                            {QStringLiteral("min"), range.min},
                                            {QStringLiteral("max"), range.max},
                                            {QStringLiteral("step"), range.step},
                                            {QStringLiteral("decimals"), row.decimals},
                                            {QStringLiteral("unit"), range.unit}},
                                row.label));
    }
    const QList<std::pair<QString, QString>> polish = fanModeChoices(Language::Polish);
    const QList<std::pair<QString, QString>> english = fanModeChoices(Language::English);
    QJsonArray options;
    for (qsizetype i = 0; i < polish.size(); ++i) {
        options.append(QJsonObject{{QStringLiteral("value"), polish.at(i).first},
                                   {QStringLiteral("pl"), polish.at(i).second},
                                   {QStringLiteral("en"), english.at(i).second}});
    }
    setpoints.append(labels(QJsonObject{{QStringLiteral("key"), QLatin1String(SettingsTable::FanModeName)},
                                        {QStringLiteral("kind"), Select},
                                        {QStringLiteral("options"), options}},
                            SettingsTable::rowOf(FanModeCaption).label));
    return setpoints;
}

// The broker may have lost everything (restarted without persistence): say it all again.
void MqttPublisher::publishAll()
{
    publishDiscovery();
    publishAvailability();
    // m_published counts only the state publications the client accepted. Settings are sent only
    // after some have been held.
    if (!m_lastState.isEmpty() && m_client.publish(stateTopic(), m_lastState))
        ++m_published;
    if (!m_lastSettings.isEmpty())
        m_client.publish(settingsStateTopic(), m_lastSettings);
}

QByteArray MqttPublisher::settingsJson(const SettingsImage& image)
{
    // Empty when stateOf yields an empty object, so nothing is published rather than "{}".
    const QJsonObject state = SettingChanges::stateOf(image);
    return state.isEmpty() ? QByteArray() : compact(state);
}

void MqttPublisher::publishSettings(const SettingsImage& image)
{
    const QByteArray json = settingsJson(image);
    if (json.isEmpty())
        return;
    // Kept so that publishAll can send it again after a reconnection.
    m_lastSettings = json;
    m_client.publish(settingsStateTopic(), m_lastSettings);
}

void MqttPublisher::publishDiscovery()
{
    // Empty payloads are published too, so that entities of a command no longer allowed are
    // removed.
    for (const MqttMessage& message : discovery(m_options))
        m_client.publish(message.topic, message.payload);
}

// A Home Assistant that starts without a broker's retained configs (or whose user removed
// the device) learns the device again; only its birth message counts.
void MqttPublisher::homeAssistantStatus(const QString& topic, const QByteArray& payload)
{
    // Only an "online" on Home Assistant's status topic starts the timer, and only when it is not
    // already running, so repeated births do not push the republication later.
    if (topic == m_topics.homeAssistantStatus() && payload == Online && !m_rediscovery.isActive())
        m_rediscovery.start();
}

// A port that is open while no frame comes is no live controller: the retained state is stale.
void MqttPublisher::publishAvailability()
{
    // Online only while the port is connected and frames still come; either change republishes
    // availability through the constructor's connections.
    const bool live = m_session.isConnected() && !m_session.isFrameSilent();
    m_client.publish(availabilityTopic(), live ? Online : Offline);
}

void MqttPublisher::publishState(const FrameDisplay& display)
{
    // The state is built from the session's decoded state, this frame's display and the clock's
    // time now. It is stored even when the publish fails, so publishAll sends it on the next
    // connection.
    m_lastState = stateJson(m_session.state(), display, m_clock.now());
    if (m_client.publish(stateTopic(), m_lastState))
        ++m_published;
}
