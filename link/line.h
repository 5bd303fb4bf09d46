#pragma once

#include <QByteArray>

// Where a schedule of writes and pauses is played: a real port, or a recorder in tests.
// The protocol's pauses are blocking on purpose and live behind this interface only.
class Line
{
public:
    virtual ~Line() = default;
    // One write; returns when the driver has taken the characters. Throws SerialError.
    virtual void write(const QByteArray& data) = 0;
    virtual void pause(int milliseconds) = 0;
};
