#pragma once

#include "core/clock.h"

#include <QDateTime>

// The PC's clock held at a time the test sets.
class FixedClock : public Clock
{
public:
    FixedClock() = default;
    explicit FixedClock(const QDateTime& at) : time(at) {}
    QDateTime now() const override { return time; }
    QDateTime time{QDate(2026, 12, 13), QTime(9, 30, 5)};
};
