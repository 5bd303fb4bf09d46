#include "core/eventwait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>

namespace EventWait {

void until(const std::function<bool()>& done)
{
    // Not a QEventLoop: an application quitting meanwhile would end that loop early.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void elapse(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds, Qt::PreciseTimer);
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    until([&] {
        if (deadline.hasExpired())
            return true;
        // Without a timer of its own the wait could sleep past the deadline.
        if (!wake.isActive())
            wake.start(int(std::max<qint64>(1, deadline.remainingTime())));
        return false;
    });
}

} // namespace EventWait
