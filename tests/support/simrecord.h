#pragma once

// What reaches kelvor-sim and what a client played: the simulator's --record file read back,
// and a line that keeps the writes and pauses it passes on.

#include "link/line.h"
#include "link/recordingline.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// Every character in kelvor-sim's record at `path`, with when it came (microseconds since
// the simulator started) in `times` when given.
inline QByteArray readSimulatorRecord(const QString& path, QList<qint64>* times = nullptr)
{
    QFile record(path);
    if (!record.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes;
    for (const QByteArray& line : record.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 3)
            continue;
        bytes += char(fields.at(1).toInt(nullptr, 16));
        if (times)
            *times << fields.at(0).toLongLong();
    }
    return bytes;
}

// A record's first character to its last, in ms.
inline double spanMs(const QList<qint64>& times)
{
    return times.isEmpty() ? 0.0 : double(times.last() - times.first()) / 1000.0;
}

// The pauses between a schedule's first write and its last: what a record's span must hold.
inline int pausesBetweenWrites(const Schedule& schedule)
{
    int total = 0;
    int pending = 0;
    bool written = false;
    for (const ScheduleStep& step : schedule.steps()) {
        if (step.kind == ScheduleStep::Write) {
            if (written)
                total += pending;
            pending = 0;
            written = true;
        } else if (step.kind == ScheduleStep::Pause) {
            pending += step.value;
        }
    }
    return total;
}

// Plays on the line it is given and keeps what it played.
class TappedLine : public Line
{
public:
    explicit TappedLine(Line& line) : m_line(line) {}
    void write(const QByteArray& data) override
    {
        m_line.write(data);
        m_recording.write(data);
    }
    void pause(int milliseconds) override
    {
        m_line.pause(milliseconds);
        m_recording.pause(milliseconds);
    }
    const Schedule& recorded() const { return m_recording.recorded(); }

private:
    Line& m_line;
    RecordingLine m_recording;
};
