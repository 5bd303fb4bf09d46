#include "monitor/notifier.h"

#include "controls/desktopentry.h"
#include "monitor/preferences.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString EnabledKey = QStringLiteral("notifications/enabled");
constexpr int ExpireDefault = -1;

} // namespace

AlarmNotifier::AlarmNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {}

bool AlarmNotifier::storedEnabled()
{
    return MonitorPreferences::flag(EnabledKey, true);
}

void AlarmNotifier::storeEnabled(bool on)
{
    MonitorPreferences::setFlag(EnabledKey, on);
}

void AlarmNotifier::observe(const MonitorState& state, const QString& controllerTime)
{
    const struct
    {
        int now;
        int& before;
        QString start;
        QString end;
        QString value;
    } alarms[] = {
        {state.temperatureAlarm, m_temperatureAlarm, tr("Alarm temperatury"), tr("Koniec alarmu temperatury"),
         tr("Temperatura: %1 °C").arg(state.temperatureText)},
        {state.phAlarm, m_phAlarm, tr("Alarm pH"), tr("Koniec alarmu pH"),
         QStringLiteral("pH: %1").arg(state.phText)},
    };
    for (const auto& alarm : alarms) {
        if (alarm.now == alarm.before)
            continue;
        // The change is taken in even while switched off, so switching on later does not
        // announce an alarm that began long ago.
        alarm.before = alarm.now;
        if (m_enabled)
            notify(alarm.now == 1 ? alarm.start : alarm.end,
                   alarm.value + u'\n' + tr("Czas sterownika: ") + controllerTime, alarm.now == 1);
    }
}

void AlarmNotifier::notify(const QString& summary, const QString& body, bool urgent)
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    call << tr("Monitor pracy KELVOR II") << uint(0) << QStringLiteral("dialog-warning") << summary << body
         << QStringList()
         << QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue(uchar(urgent ? 2 : 1))},
                        // The desktop names the sender by its menu entry, and groups by it.
                        {QStringLiteral("desktop-entry"), QString::fromLatin1(DesktopEntry::MonitorId)}}
         << ExpireDefault;
    // Sent without waiting for the answer: a missing or slow service must not hold the
    // frames up.
    m_bus.send(call);
}
