#pragma once

#include "link/line.h"
#include "link/schedule.h"

// A line that keeps every write and pause instead of sending or sleeping, so a test can
// compare a whole operation with its schedule.
class RecordingLine : public Line
{
public:
    void write(const QByteArray& data) override;
    void pause(int milliseconds) override;

    // What was played so far, as writes and pauses.
    const Schedule& recorded() const { return m_recorded; }
    void clear() { m_recorded = Schedule(); }

    // Makes the n-th write from now (1 = the next one) fail as a vanished port does;
    // 0 never fails. Nothing of the failing write is recorded.
    void failAtWrite(int n) { m_failAt = n; }

private:
    Schedule m_recorded;
    int m_failAt = 0;
};
