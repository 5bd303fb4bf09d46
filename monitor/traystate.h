#pragma once

#include <QString>
#include <QStringList>

// What the tray icon says of the monitor, decided without a tray so that it can be checked
// anywhere: the link, and while frames come, the alarms of the last one.
enum class TrayLink
{
    Disconnected,
    AwaitingDevice, // the device went away; the window opens its port again when it returns
    Connected,
    Silent, // the port is open but no valid frame came for a while
};

enum class TrayIconKind
{
    Off,
    Awaiting,
    Calm,
    Silent,
    Alarm
};

struct TrayLook
{
    TrayIconKind icon = TrayIconKind::Off;
    QString status; // one line, in the window's language

    bool operator==(const TrayLook&) const = default;
};

// The alarms count only while frames come: a closed or silent link has none to show.
TrayLook trayLook(TrayLink link, bool temperatureAlarm, bool phAlarm);

// Every status the table holds, translated.
QStringList trayStatuses();
