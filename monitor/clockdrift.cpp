/*
 * Computes how far the controller's weekly clock runs ahead of the host's clock, in seconds,
 * folded into half a week either way.
 */
#include "monitor/clockdrift.h"

bool ControllerClock::isValid() const
{
    return weekday >= 0 && weekday <= 6 && hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59 &&
           seconds >= 0 && seconds <= 59;
}

qint64 ControllerClock::secondOfWeek() const
{
    return ((weekday * 24 + hours) * 60 + minutes) * 60 + seconds;
}

std::optional<qint64> clockDrift(const ControllerClock& controller, const QDateTime& host)
{
    if (!controller.isValid() || !host.isValid())
        return std::nullopt;
    const QTime time = host.time();
    // Qt counts Monday 1 to Sunday 7, the controller Sunday 0 to Saturday 6.
    const ControllerClock hostClock{host.date().dayOfWeek() % 7, time.hour(), time.minute(), time.second()};
    // Controller Sunday 00:00:10 against host Saturday 23:59:50 gives 10 - 604790 = -604780, which
    // is raised by a week to 20.
    qint64 drift = (controller.secondOfWeek() - hostClock.secondOfWeek()) % SecondsPerWeek;
    if (drift <= -SecondsPerWeek / 2)
        drift += SecondsPerWeek;
    else if (drift > SecondsPerWeek / 2)
        drift -= SecondsPerWeek;
    return drift;
}
