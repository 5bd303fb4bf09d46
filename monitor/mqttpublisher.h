#pragma once

#include "core/clock.h"
#include "monitor/statusframe.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class MonitorSession;
class MqttClient;

struct MqttMessage
{
    QString topic;
    QByteArray payload;
};

// Puts the monitor session on MQTT: every valid frame as one retained JSON state, the
// controller link as an availability topic (online while the port is open and frames
// come; the client's last will says offline), and Home Assistant discovery so that the
// controller shows up there as one device.
class MqttPublisher : public QObject
{
    Q_OBJECT
public:
    // Sets the client's last will; start the client after this.
    MqttPublisher(MqttClient& client, MonitorSession& session, const QString& name, const Clock& clock,
                  QObject* parent = nullptr);

    QString stateTopic() const;
    QString availabilityTopic() const;
    // State messages handed to the broker, sent again ones included.
    int published() const { return m_published; }

    static QByteArray stateJson(const MonitorState& state, const FrameDisplay& display,
                                const QDateTime& pcTime);
    static QList<MqttMessage> discovery(const QString& name);
    // Letters, digits, "_" and "-": the name goes into topics and entity ids.
    static bool isValidName(const QString& name);

    static inline const QByteArray Online = QByteArrayLiteral("online");
    static inline const QByteArray Offline = QByteArrayLiteral("offline");

private:
    void publishAll();
    void publishAvailability();
    void publishState(const FrameDisplay& display);

    MqttClient& m_client;
    MonitorSession& m_session;
    QString m_name;
    const Clock& m_clock;
    QByteArray m_lastState; // sent again when the broker comes back
    int m_published = 0;
};
