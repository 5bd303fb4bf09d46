#pragma once

#include <QByteArray>

// Where a schedule of writes and pauses is played: a real port, or a recorder in tests.
// The protocol's pauses are blocking on purpose and live behind this interface only; they
// are played on the line's own thread (LineWorker), never on a window's.
class Line
{
public:
    virtual ~Line() = default;
    // One write; returns when the driver has taken the characters. Throws SerialError.
    virtual void write(const QByteArray& data) = 0;
    virtual void pause(int milliseconds) = 0;

    // Called by the owner's thread before and after another thread plays on the line: what
    // the writes need from the owner is taken here, so that nothing is shared meanwhile.
    virtual void beginPlay() {}
    virtual void endPlay() {}
};
