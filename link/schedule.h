#pragma once

#include "link/line.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <functional>

class SettingsImage;

// One step of what goes out on the line: a write, a pause, or a progress value for a gauge.
struct ScheduleStep
{
    enum Kind
    {
        Write,
        Pause,
        Progress
    };
    Kind kind = Write;
    QByteArray data; // Write
    int value = 0;   // Pause: milliseconds; Progress: percent

    bool operator==(const ScheduleStep&) const = default;
};

// A sequence of writes and pauses described as data, so that a test can compare it
// whole and a port can play it.
class Schedule
{
public:
    Schedule& write(const QByteArray& data);
    Schedule& pause(int milliseconds);
    Schedule& progress(int percent);
    Schedule& append(const Schedule& other);

    const QList<ScheduleStep>& steps() const { return m_steps; }
    // Everything written, in order.
    QByteArray bytes() const;
    int writeCount() const;
    int totalPause() const;
    // The same schedule without its progress steps: what a line sees.
    Schedule withoutProgress() const;
    // Readable form for failure messages: "W'*' P10 W'c' ... %49".
    QString describe() const;

    bool operator==(const Schedule&) const = default;

private:
    QList<ScheduleStep> m_steps;
};

// Plays the steps in order on the line; progress steps go to `onProgress`. A write that
// fails throws from here and the rest of the schedule is not played.
void play(const Schedule& schedule, Line& line, const std::function<void(int)>& onProgress = {});

// The transmissions to the controller, each exactly as the controller expects its characters
// and pauses.
namespace Schedules {

// Each character one write, then 10 ms.
Schedule pacedWrite(const QByteArray& text);
// "*ccccccc#", paced.
Schedule wakeUpFrame();
// Twenty "!" each followed by 10 ms; sent right after the port opens.
Schedule connectSignal();
// "*endwork#" twice: 100 ms after the first "#", 10 ms after every other character.
Schedule goodbye();
// Wake-up frame, then "*getfrom#".
Schedule readRequest();
// Wake-up frame, then "*catchit#"; the slot stream follows once the image is encoded.
Schedule uploadAnnouncement();
// All slots in order, each zero-filled to three characters in one write followed by 1 ms
// and the progress floor(100 * i / 2047). The filled texts are stored back into the image.
Schedule slotStream(SettingsImage& image);
// Wake-up frame, "*gettime", the six digits of the time and the day digit, "#", then 200 ms.
Schedule clockSync(const QTime& time, int dayDigit);
// "*gettime", the first seven characters of the entry's text followed by the day digit, "#",
// then 200 ms; only the 200 ms when the entry's value is zero.
Schedule manualClockSet(const QString& entryText, int dayDigit);
// Wake-up frame and "*default#" with the pauses before the characters, 300 ms between them
// and nothing after the last "#": the goodbye of the disconnect follows at once.
Schedule factoryReset();

// "0" for Sunday to "6" for Saturday.
int dayDigit(const QDate& date);
// A one-character text gets "00" in front, two characters "0"; longer texts stay as they are.
QString zeroFilled(const QString& slotText);

} // namespace Schedules
