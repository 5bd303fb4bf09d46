#pragma once

#include "status/statusframe.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Desktop notifications of alarms through the freedesktop notification service: one when
// the temperature or the pH alarm starts and one when it ends, never one per frame. Where
// no bus or no service answers, nothing happens.
class AlarmNotifier : public QObject
{
    Q_OBJECT
public:
    explicit AlarmNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                           QObject* parent = nullptr);

    // Every valid frame, with the controller's weekday and time as the display shows them.
    void observe(const MonitorState& state, const QString& controllerTime);

    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }

    // The user's choice, kept in the monitor's settings in the user configuration folder.
    static bool storedEnabled();
    static void storeEnabled(bool on);

private:
    void notify(const QString& summary, const QString& body, bool urgent);

    QDBusConnection m_bus;
    bool m_enabled = true;
    int m_temperatureAlarm = 0;
    int m_phAlarm = 0;
};
