#pragma once

#include <QDateTime>

// Where "now" comes from: the PC's clock in the programs, a fixed time in tests.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
