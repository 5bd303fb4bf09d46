#pragma once

#include <QDateTime>
#include <QString>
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

inline constexpr qint64 SecondsPerWeek = qint64(7) * 24 * 3600;

// The controller's clock minus the host's, weekday included, in seconds: of the differences
// that the week's repetition allows, the nearest to zero, in (-half a week, half a week].
// The host's time is taken as `host` reads it (local time from the system clock),
// milliseconds dropped. Empty when the controller's clock is no real time.
std::optional<qint64> clockDrift(const ControllerClock& controller, const QDateTime& host);

// When the service sets the controller's clock by itself: when the drift passes the
// threshold, and right after the host's clock moved between summer and winter time; never
// twice within an hour, never while another command holds the line. Fed once per valid
// frame with the host's time then; keeps a change of time that could not be acted on yet.
class AutomaticClockSync
{
public:
    static constexpr int DefaultThreshold = 60;
    static constexpr int MinimumInterval = 3600;

    explicit AutomaticClockSync(int thresholdSeconds = DefaultThreshold) : m_threshold(thresholdSeconds) {}

    // Why a sync is due now (one English line), or empty when none is. `lineBusy`: another
    // command holds the line.
    QString due(const QDateTime& hostLocal, std::optional<qint64> drift, bool lineBusy);
    // A sync went out at `hostLocal` (whatever asked for it).
    void synced(const QDateTime& hostLocal);

    int threshold() const { return m_threshold; }

private:
    int m_threshold;
    std::optional<int> m_lastOffset; // the host's offset from UTC at the last frame
    QDateTime m_lastSync;
    QString m_zoneChange; // a change of summer or winter time not yet followed by a sync
};
