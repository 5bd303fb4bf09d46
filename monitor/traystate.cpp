/*
 * Maps the monitor's link and alarm flags to a tray icon and a translated status line by looking
 * the combination up in one fixed table. The status texts are only marked for translation where
 * the table is declared, and are translated in the MonitorTray context when they are read.
 */
#include "monitor/traystate.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

struct TrayRow
{
    TrayLink link;
    bool temperatureAlarm;
    bool phAlarm;
    TrayIconKind icon;
    const char* status;
};

// This must match the context written in each QT_TRANSLATE_NOOP below, or the lookup finds no
// translation.
constexpr char Context[] = "MonitorTray";

constexpr TrayRow Rows[] = {
    {TrayLink::Disconnected, false, false, TrayIconKind::Off, QT_TRANSLATE_NOOP("MonitorTray", "Rozłączono")},
    {TrayLink::AwaitingDevice, false, false, TrayIconKind::Awaiting,
     QT_TRANSLATE_NOOP("MonitorTray", "Urządzenie odłączone, oczekiwanie na jego powrót")},
    {TrayLink::Silent, false, false, TrayIconKind::Silent,
     QT_TRANSLATE_NOOP("MonitorTray", "Brak danych ze sterownika")},
    {TrayLink::Connected, false, false, TrayIconKind::Calm,
     QT_TRANSLATE_NOOP("MonitorTray", "Połączono, bez alarmów")},
    {TrayLink::Connected, true, false, TrayIconKind::Alarm,
     QT_TRANSLATE_NOOP("MonitorTray", "Alarm temperatury")},
    {TrayLink::Connected, false, true, TrayIconKind::Alarm, QT_TRANSLATE_NOOP("MonitorTray", "Alarm pH")},
    {TrayLink::Connected, true, true, TrayIconKind::Alarm,
     QT_TRANSLATE_NOOP("MonitorTray", "Alarm temperatury i alarm pH")},
};

} // namespace

TrayLook trayLook(TrayLink link, bool temperatureAlarm, bool phAlarm)
{
    // Alarms are cleared for every link but Connected, because the table holds alarm rows only for
    // Connected; Silent with an alarm gives the plain Silent row.
    if (link != TrayLink::Connected)
        temperatureAlarm = phAlarm = false;
    const auto row = std::ranges::find_if(Rows, [&](const TrayRow& r) {
        return r.link == link && r.temperatureAlarm == temperatureAlarm && r.phAlarm == phAlarm;
    });
    // The seven reachable combinations, three unconnected links plus four alarm pairs, each have
    // exactly one row, so the search finds one.
    Q_ASSERT(row != std::end(Rows));
    return {row->icon, QCoreApplication::translate(Context, row->status)};
}

QStringList trayStatuses()
{
    QStringList statuses;
    // The statuses come in table order, one per row.
    for (const TrayRow& row : Rows)
        statuses << QCoreApplication::translate(Context, row.status);
    return statuses;
}
