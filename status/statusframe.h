#pragma once

#include "status/clockdrift.h"
#include "status/framebuffer.h"

#include <QString>
#include <array>
#include <functional>

// What each of the 18 lines of a status frame carries.
enum class LineRole
{
    Temperature,
    Ph,
    Output,
    DayNight,
    Weekday,
    Hours,
    Minutes,
    Seconds,
    Status
};

struct FrameLine
{
    int line;
    LineRole role;
    const char16_t* onCode;  // outputs and day/night
    const char16_t* offCode; // off, or night
    char16_t letter;         // an output's letter when on
    int stripPosition;       // an output's place in the strip, 0-based; -1 for other lines
};

inline constexpr int StatusFrameLineCount = 18;
inline constexpr int OutputCount = 10;

// The whole frame as data: the parser and the tests read this one table.
inline constexpr std::array<FrameLine, StatusFrameLineCount> StatusFrameLines = {{
    {0, LineRole::Temperature, nullptr, nullptr, 0, -1},
    {1, LineRole::Ph, nullptr, nullptr, 0, -1},
    {2, LineRole::Output, u"101", u"201", u'G', 0},  // heater
    {3, LineRole::Output, u"102", u"202", u'C', 2},  // CO2
    {4, LineRole::Output, u"103", u"203", u'P', 3},  // pump
    {5, LineRole::Output, u"104", u"204", u'A', 5},  // lighting A
    {6, LineRole::Output, u"105", u"205", u'B', 6},  // lighting B
    {7, LineRole::Output, u"106", u"206", u'1', 7},  // timer 1
    {8, LineRole::Output, u"107", u"207", u'2', 8},  // timer 2
    {9, LineRole::Output, u"108", u"208", u'3', 9},  // timer 3
    {10, LineRole::Output, u"109", u"209", u'W', 1}, // fan
    {11, LineRole::Output, u"110", u"210", u'L', 4}, // LED
    {12, LineRole::DayNight, u"111", u"211", 0, -1},
    {13, LineRole::Weekday, nullptr, nullptr, 0, -1},
    {14, LineRole::Hours, nullptr, nullptr, 0, -1},
    {15, LineRole::Minutes, nullptr, nullptr, 0, -1},
    {16, LineRole::Seconds, nullptr, nullptr, 0, -1},
    {17, LineRole::Status, nullptr, nullptr, 0, -1},
}};

// What the monitor keeps between frames; everything here survives disconnects.
struct MonitorState
{
    QString temperatureText;
    QString phText;
    // In strip order (heater, fan, CO2, pump, LED, A, B, timers 1..3); empty until a frame sets one.
    std::array<QString, OutputCount> letters;
    int temperatureAlarm = 0;
    int phAlarm = 0;
    int bellBlink = 0;
    QString minuteKey;         // "hh:mm" of the last valid frame
    QString previousMinuteKey; // the minute key when the buffer was last cleared

    // Either alarm is on: the log's alarm column and the chart's alarm periods.
    bool alarmOn() const { return temperatureAlarm == 1 || phAlarm == 1; }
};

enum class DayNight
{
    Unchanged,
    Day,
    Night
};
enum class Indicator
{
    Unchanged,
    Dot,
    Blank,
    Bell
};

// What a valid frame puts on the display.
struct FrameDisplay
{
    QString temperature; // Label1
    QString ph;          // Label2
    QString strip;       // Label3
    QString clock;       // Label14: weekday name, a blank and hh:mm:ss
    ControllerClock controllerClock;
    DayNight dayNight = DayNight::Unchanged;
    Indicator indicator = Indicator::Unchanged;
    // The frame as it came: a service passes it on, so that a window far away judges the same.
    std::array<QString, StatusFrameLineCount> lines;
};

// Collects received text and judges every frame in it whose 18th line is complete. Needs
// no window: the caller applies what a valid frame shows and runs the log step from the
// handler it passes in.
class StatusFrameParser
{
public:
    struct Judged
    {
        int valid = 0;
        int dropped = 0;
    };
    // Runs after the state has been decoded and before the frame leaves the buffer, so
    // that the state still holds the previous minute key.
    using ValidFrameHandler = std::function<void(const MonitorState&, const FrameDisplay&)>;

    // No frame of the controller comes near this; longer text that has not made a frame
    // is noise and is dropped from the front, so a stream without line ends stays small.
    static constexpr qsizetype MaxPendingChars = 1024;

    // A judged frame leaves the buffer even when the handler throws; frames behind it
    // then wait for the next call.
    Judged feed(const QString& text, const ValidFrameHandler& onValid = {});

    const MonitorState& state() const { return m_state; }
    const FrameBuffer& buffer() const { return m_buffer; }
    // Forgets text that has not made a frame yet: what comes next starts afresh.
    void dropPending() { m_buffer.clear(); }

    static bool passesValidityTest(const std::array<QString, StatusFrameLineCount>& lines);
    static QString strip(const std::array<QString, OutputCount>& letters);
    static QString weekdayName(qint64 day); // "---" outside 0..6

private:
    bool decode(const std::array<QString, StatusFrameLineCount>& lines, FrameDisplay& display);

    FrameBuffer m_buffer;
    MonitorState m_state;
};
