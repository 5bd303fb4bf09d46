/*
 * Describes each transmission to the controller as a Schedule, an ordered list of write, pause and
 * progress steps, and plays it on a Line. Each builder method appends one step and returns the
 * schedule, so frames are built as chains, and append copies another schedule's steps onto the
 * end. The Schedules functions compose frames from pacedWrite and the gaps below. play sends
 * writes and pauses to the line in order, and progress values to an optional callback.
 */
#include "link/schedule.h"

#include "settings/settingsimage.h"

namespace {

constexpr int PacePause = 10;
constexpr int SlotPause = 1;
constexpr int ClockSettle = 200;
constexpr int GoodbyeGap = 100;
constexpr int ResetGap = 300;

const QByteArray WakeUp = QByteArrayLiteral("*ccccccc#");
const QByteArray Goodbye = QByteArrayLiteral("*endwork#");

// The factory reset paces with the pause before each character instead of after it;
// only its first frame opens with a pause.
Schedule pausedBefore(const QByteArray& text, bool leadingPause)
{
    Schedule s;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0 || leadingPause)
            s.pause(PacePause);
        s.write(text.mid(i, 1));
    }
    return s;
}

} // namespace

Schedule& Schedule::write(const QByteArray& data)
{
    // Writes keep value 0, and pauses and progress steps keep empty data, so the defaulted
    // equality compares only the fields that matter.
    m_steps.append(ScheduleStep{ScheduleStep::Write, data, 0});
    return *this;
}

Schedule& Schedule::pause(int milliseconds)
{
    m_steps.append(ScheduleStep{ScheduleStep::Pause, {}, milliseconds});
    return *this;
}

Schedule& Schedule::progress(int percent)
{
    m_steps.append(ScheduleStep{ScheduleStep::Progress, {}, percent});
    return *this;
}

Schedule& Schedule::append(const Schedule& other)
{
    m_steps.append(other.m_steps);
    return *this;
}

QByteArray Schedule::bytes() const
{
    QByteArray all;
    for (const ScheduleStep& step : m_steps) {
        if (step.kind == ScheduleStep::Write)
            all += step.data;
    }
    return all;
}

int Schedule::writeCount() const
{
    // Counts write steps, not bytes: a paced nine-character frame counts nine.
    return int(std::count_if(m_steps.begin(), m_steps.end(),
                             [](const ScheduleStep& s) { return s.kind == ScheduleStep::Write; }));
}

int Schedule::totalPause() const
{
    int total = 0;
    for (const ScheduleStep& step : m_steps) {
        if (step.kind == ScheduleStep::Pause)
            total += step.value;
    }
    return total;
}

Schedule Schedule::withoutProgress() const
{
    Schedule s;
    for (const ScheduleStep& step : m_steps) {
        if (step.kind != ScheduleStep::Progress)
            s.m_steps.append(step);
    }
    return s;
}

QString Schedule::describe() const
{
    QStringList parts;
    for (const ScheduleStep& step : m_steps) {
        switch (step.kind) {
        case ScheduleStep::Write:
            parts << u"W'" % QString::fromLatin1(step.data) % u"'";
            break;
        case ScheduleStep::Pause:
            parts << u"P" % QString::number(step.value);
            break;
        case ScheduleStep::Progress:
            parts << u"%" % QString::number(step.value);
            break;
        }
    }
    return parts.join(u' ');
}

void play(const Schedule& schedule, Line& line, const std::function<void(int)>& onProgress)
{
    for (const ScheduleStep& step : schedule.steps()) {
        switch (step.kind) {
        case ScheduleStep::Write:
            line.write(step.data);
            break;
        case ScheduleStep::Pause:
            line.pause(step.value);
            break;
        case ScheduleStep::Progress:
            // Without a callback the progress step is skipped and play goes straight on to the
            // following pause.
            if (onProgress)
                onProgress(step.value);
            break;
        }
    }
}

namespace Schedules {

Schedule pacedWrite(const QByteArray& text)
{
    Schedule s;
    for (const char c : text)
        s.write(QByteArray(1, c)).pause(PacePause);
    return s;
}

Schedule wakeUpFrame()
{
    return pacedWrite(WakeUp);
}

Schedule connectSignal()
{
    return pacedWrite(QByteArray(20, '!'));
}

Schedule goodbye()
{
    Schedule s;
    // The first copy waits 100 ms after its "#" and 10 ms after the others, and the appended paced
    // copy adds 10 ms per character: 270 ms in all.
    for (const char c : Goodbye)
        s.write(QByteArray(1, c)).pause(c == '#' ? GoodbyeGap : PacePause);
    return s.append(pacedWrite(Goodbye));
}

Schedule readRequest()
{
    return wakeUpFrame().append(pacedWrite(QByteArrayLiteral("*getfrom#")));
}

Schedule uploadAnnouncement()
{
    return wakeUpFrame().append(pacedWrite(QByteArrayLiteral("*catchit#")));
}

Schedule slotStream(SettingsImage& image)
{
    Schedule s;
    // Progress runs from 0 at the first slot to 100 at the last, floored by integer division.
    for (int i = 0; i < SettingsImage::SlotCount; ++i) {
        const QString filled = zeroFilled(image.slot(i));
        image.setSlot(i, filled);
        // The gauge is painted within the pause that follows the write, not after it.
        s.write(filled.toLatin1()).progress(100 * i / (SettingsImage::SlotCount - 1)).pause(SlotPause);
    }
    return s;
}

Schedule clockSync(const QTime& time, int dayDigit)
{
    // Seven characters: 14:05:09 on a Wednesday gives "1405093".
    const QByteArray argument =
        time.toString(QStringLiteral("HHmmss")).toLatin1() + QByteArray::number(dayDigit);
    return wakeUpFrame()
        .append(pacedWrite(QByteArrayLiteral("*gettime")))
        .append(pacedWrite(argument))
        .append(pacedWrite(QByteArrayLiteral("#")))
        .pause(ClockSettle);
}

Schedule manualClockSet(const QString& entryText, int dayDigit)
{
    Schedule s;
    // toLongLong gives 0 for a zero text and a non-numeric one alike, and both send only the
    // settling pause; "120000" with day 2 sends "1200002".
    if (entryText.toLongLong() != 0) {
        const QString argument = entryText + QString::number(dayDigit);
        s.append(pacedWrite(QByteArrayLiteral("*gettime")))
            .append(pacedWrite(argument.left(7).toLatin1()))
            .append(pacedWrite(QByteArrayLiteral("#")));
    }
    return s.pause(ClockSettle);
}

Schedule factoryReset()
{
    return pausedBefore(WakeUp, true)
        .pause(ResetGap)
        .append(pausedBefore(QByteArrayLiteral("*default#"), false));
}

int dayDigit(const QDate& date)
{
    // dayOfWeek counts Monday 1 to Sunday 7, so the remainder turns Sunday into 0 and leaves the
    // other days unchanged.
    return date.dayOfWeek() % 7;
}

QString zeroFilled(const QString& slotText)
{
    // Pads on the left: "7" becomes "007", "42" becomes "042" and an empty text becomes "000".
    if (slotText.size() >= 3)
        return slotText;
    return QString(3 - slotText.size(), u'0') + slotText;
}

} // namespace Schedules
