#pragma once

#include <QDateTime>
#include <QtGlobal>
#include <optional>

// The controller's clock as a status frame gives it: weekday 0 (Sunday) to 6 and the time
// of day, each already without the line's 100. A frame may carry numbers that are no time.
struct ControllerClock
{
    qint64 weekday = -1;
    qint64 hours = -1;
    qint64 minutes = -1;
    qint64 seconds = -1;

    bool isValid() const;
    // Seconds since Sunday 00:00:00.
    qint64 secondOfWeek() const;
};

inline constexpr qint64 SecondsPerWeek = 7 * 24 * 3600;

// The controller's clock minus the host's, weekday included, in seconds: of the differences
// that the week's repetition allows, the nearest to zero, in (-half a week, half a week].
// The host's time is taken as `host` reads it (local time from the system clock),
// milliseconds dropped. Empty when the controller's clock is no real time.
std::optional<qint64> clockDrift(const ControllerClock& controller, const QDateTime& host);
