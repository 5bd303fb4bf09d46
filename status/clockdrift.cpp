/*
 * Turns a status frame's clock into seconds of the week, measures how far it lies from the host's
 * clock, and decides when the service should set the controller's clock. clockDrift gives the
 * drift that AutomaticClockSync::due weighs. due keeps the last UTC offset between calls so it can
 * notice a change of summer or winter time. synced starts the hour in which no sync is due and
 * clears a noted change.
 */
#include "status/clockdrift.h"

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
    // C++ % keeps the dividend's sign, and the fold below picks the nearest difference. For
    // example, a controller at Sunday 00:00:30 (30) against a host at Saturday 23:59:50 (604790)
    // gives -604760, which becomes 40: 40 s ahead.
    qint64 drift = (controller.secondOfWeek() - hostClock.secondOfWeek()) % SecondsPerWeek;
    if (drift <= -SecondsPerWeek / 2)
        drift += SecondsPerWeek;
    else if (drift > SecondsPerWeek / 2)
        drift -= SecondsPerWeek;
    return drift;
}

QString AutomaticClockSync::due(const QDateTime& hostLocal, std::optional<qint64> drift, bool lineBusy)
{
    const int offset = hostLocal.offsetFromUtc();
    if (m_lastOffset && *m_lastOffset != offset) {
        m_zoneChange = offset > *m_lastOffset ? QStringLiteral("the host's clock changed to summer time")
                                              : QStringLiteral("the host's clock changed to winter time");
    }
    m_lastOffset = offset;
    if (lineBusy)
        return {};
    // A host clock stepped back counts as the same hour, not as a long wait.
    if (m_lastSync.isValid() && qAbs(m_lastSync.secsTo(hostLocal)) < MinimumInterval)
        return {};
    if (!m_zoneChange.isEmpty())
        return m_zoneChange;
    if (drift && (*drift > m_threshold || *drift < -m_threshold))
        return QStringLiteral("the controller's clock is %1 s %2 the host's")
            .arg(qAbs(*drift))
            .arg(*drift > 0 ? QStringLiteral("ahead of") : QStringLiteral("behind"));
    return {};
}

void AutomaticClockSync::synced(const QDateTime& hostLocal)
{
    m_lastSync = hostLocal;
    m_zoneChange.clear();
}
