#pragma once

#include "core/clock.h"
#include "core/language.h"
#include "mqtt/commandprotocol.h"
#include "mqtt/topics.h"
#include "status/statusframe.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class MonitorSession;
class MqttClient;
class SettingsImage;

struct MqttMessage
{
    QString topic;
    QByteArray payload; // empty: removes what the broker kept on the topic
};

struct PublisherOptions
{
    QString name; // see isValidControllerName()
    // Commands the service carries out; Home Assistant gets a button for those that have
    // one, and none for the others; with set, numbers and selects for the settings it may change.
    AllowedCommands allowedCommands;
    // The language of the names Home Assistant shows; topics, ids and states keep theirs.
    Language language = Language::Polish;
    TopicRoots roots = {};

    Topics topics() const { return Topics(name, roots); }
};

// Puts the monitor session on MQTT: every valid frame as one retained JSON state, the
// controller link as an availability topic (online while the port is open and frames
// come; the client's last will says offline), and Home Assistant discovery so that the
// controller shows up there as one device, said again whenever Home Assistant starts.
class MqttPublisher : public QObject
{
    Q_OBJECT
public:
    // Sets the client's last will; start the client after this.
    MqttPublisher(MqttClient& client, MonitorSession& session, const PublisherOptions& options,
                  const Clock& clock, QObject* parent = nullptr);

    QString stateTopic() const { return m_topics.state(); }
    QString availabilityTopic() const { return m_topics.availability(); }
    // Retained: the settings the controller holds by their stable names, from the last read or send.
    QString settingsStateTopic() const { return m_topics.settings(); }
    void publishSettings(const SettingsImage& image);
    // Empty for an image that holds a slot that is no number.
    static QByteArray settingsJson(const SettingsImage& image);
    // State messages handed to the broker, sent again ones included.
    int published() const { return m_published; }

    static QByteArray stateJson(const MonitorState& state, const FrameDisplay& display,
                                const QDateTime& pcTime);
    // Every config topic this service owns, those of buttons not allowed with an empty payload.
    static QList<MqttMessage> discovery(const PublisherOptions& options);
    // The state's outputs in strip order: their keys and their names in Polish and English.
    static QJsonArray outputsJson();
    // What Home Assistant's numbers and selects offer, for another client to offer the same:
    // each one's stable name, its kind ("number" or "select"), its label in Polish and
    // English, a number's range, step, decimals and unit, a select's options.
    static QJsonArray setpointsJson();
    // The Home Assistant entity id an entity's key gets ("sensor", "ph": sensor.kelvor_tank1_ph).
    static QString entityId(const QString& component, const QString& name, const QString& key);

    static inline const QByteArray Online = QByteArrayLiteral("online");
    static inline const QByteArray Offline = QByteArrayLiteral("offline");
    // Birth messages closer together than this get one discovery.
    static constexpr int RediscoveryDelay = 1000;
    // Longer than any silence of a working controller (a command's session included): a state
    // this old means the link is dead, whatever the availability topic still says.
    static constexpr int ExpireAfterSeconds = 60;

private:
    void publishAll();
    void publishDiscovery();
    void homeAssistantStatus(const QString& topic, const QByteArray& payload);
    void publishAvailability();
    void publishState(const FrameDisplay& display);

    MqttClient& m_client;
    MonitorSession& m_session;
    PublisherOptions m_options;
    Topics m_topics;
    const Clock& m_clock;
    QTimer m_rediscovery;
    QByteArray m_lastState;    // sent again when the broker comes back
    QByteArray m_lastSettings; // the same
    int m_published = 0;
};
