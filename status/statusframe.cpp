/*
 * Parses the controller's text status frames. Incoming text is buffered, and while a whole frame's
 * worth of complete lines waits, those lines are tested and decoded into a FrameDisplay, updating
 * the shared MonitorState: temperature and pH text, output letters, minute key, alarm and bell
 * flags. feed() drops one line of a bad frame and the whole of a good one, and hands each valid
 * frame with the updated state to the caller's handler. passesValidityTest() checks the shape of
 * the temperature, pH and status lines. decode() checks that the clock lines are numbers before it
 * writes anything.
 */
#include "status/statusframe.h"

#include "core/errors.h"

#include <optional>

namespace {

// Text that toInteger() rejects with ConversionError becomes an empty optional instead of an
// exception.
std::optional<int> decimal(const QString& text)
{
    try {
        return toInteger(text);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

QString twoDigits(qint64 n)
{
    // Values below 10 get a leading zero, so 7 gives 07 and 12 stays 12.
    return n < 10 ? u'0' + QString::number(n) : QString::number(n);
}

QChar charAt(const QString& text, int index)
{
    // An index past the end gives a null QChar, which matches no digit in the comparisons.
    return index < text.size() ? text.at(index) : QChar();
}

} // namespace

StatusFrameParser::Judged StatusFrameParser::feed(const QString& text, const ValidFrameHandler& onValid)
{
    // Text may end mid-line; only complete lines are judged, and the rest waits for the next
    // feed().
    m_buffer.append(text);
    Judged judged;
    while (m_buffer.completeLines() >= StatusFrameLineCount) {
        std::array<QString, StatusFrameLineCount> lines;
        for (int i = 0; i < StatusFrameLineCount; ++i)
            lines[i] = m_buffer.line(i);

        // A valid frame leaves whole. A dropped one gives up only its first line: the
        // controller starts a frame on a line of its own, so the next frame may begin on
        // any later line, also inside what was just judged (a frame cut short, then a
        // whole one). Each judgement removes at least one line, so the loop ends.
        int consumed = 1;
        struct TakeJudged
        {
            StatusFrameParser& parser;
            const int& lines;
            // This destructor runs on every way out of the loop body, the continue included, and
            // reads `consumed` by reference, so a valid frame loses all its lines and a dropped
            // one loses one. previousMinuteKey takes the minute key only after onValid has run.
            ~TakeJudged()
            {
                parser.m_buffer.dropLines(lines);
                parser.m_state.previousMinuteKey = parser.m_state.minuteKey;
            }
        } takeJudged{*this, consumed};

        FrameDisplay display;
        if (!passesValidityTest(lines) || !decode(lines, display)) {
            ++judged.dropped;
            continue;
        }
        consumed = StatusFrameLineCount;
        ++judged.valid;
        display.lines = lines;
        // The handler sees m_state already updated by decode(), while previousMinuteKey still
        // holds the key from before this frame.
        if (onValid)
            onValid(m_state, display);
    }
    // Caps the unjudged text at MaxPendingChars.
    m_buffer.limit(MaxPendingChars);
    return judged;
}

bool StatusFrameParser::passesValidityTest(const std::array<QString, StatusFrameLineCount>& lines)
{
    const QString& temperature = lines[0];
    const QString& ph = lines[1];
    const QString& status = lines[17];
    // The temperature must be four characters with a point third, as in 25.4. The pH needs at
    // least two characters with a point second, as in 7.1.
    if (temperature.size() != 4 || temperature.at(2) != u'.')
        return false;
    if (ph.size() < 2 || ph.at(1) != u'.')
        return false;
    // The status must be three characters whose number lies in 110..224.
    if (status.size() != 3)
        return false;
    const std::optional<int> code = decimal(status);
    return code && *code >= 110 && *code <= 224;
}

// Lines that must be numbers are checked before anything changes, so a frame with
// a bad clock is dropped whole.
bool StatusFrameParser::decode(const std::array<QString, StatusFrameLineCount>& lines, FrameDisplay& display)
{
    // Wide enough that "minus 100" cannot overflow whatever number a line holds.
    std::optional<qint64> numbers[StatusFrameLineCount];
    // Only the weekday and clock lines are checked here; any of them not being a number drops the
    // frame before the state changes.
    for (const FrameLine& row : StatusFrameLines) {
        if (row.role == LineRole::Weekday || row.role == LineRole::Hours || row.role == LineRole::Minutes ||
            row.role == LineRole::Seconds) {
            numbers[row.line] = decimal(lines[row.line]);
            if (!numbers[row.line])
                return false;
        }
    }

    QString clock;
    ControllerClock& controllerClock = display.controllerClock;
    for (const FrameLine& row : StatusFrameLines) {
        const QString& line = lines[row.line];
        switch (row.role) {
        case LineRole::Temperature:
            display.temperature = m_state.temperatureText = line;
            break;
        case LineRole::Ph:
            display.ph = m_state.phText = line;
            break;
        case LineRole::Output:
            // An output line matching neither code leaves that letter as it was; the day/night
            // line below does the same with display.dayNight.
            if (line == QStringView(row.onCode))
                m_state.letters[row.stripPosition] = QChar(row.letter);
            else if (line == QStringView(row.offCode))
                m_state.letters[row.stripPosition] = QStringLiteral("-");
            break;
        case LineRole::DayNight:
            if (line == QStringView(row.onCode))
                display.dayNight = DayNight::Day;
            else if (line == QStringView(row.offCode))
                display.dayNight = DayNight::Night;
            break;
        case LineRole::Weekday:
            // Each clock line carries its value plus 100, so 107 means 7, and a weekday of 100
            // means 0, which is shown as nie.
            controllerClock.weekday = *numbers[row.line] - 100;
            break;
        case LineRole::Hours:
            controllerClock.hours = *numbers[row.line] - 100;
            clock += twoDigits(controllerClock.hours) + u':';
            break;
        case LineRole::Minutes:
            controllerClock.minutes = *numbers[row.line] - 100;
            clock += twoDigits(controllerClock.minutes) + u':';
            break;
        case LineRole::Seconds:
            controllerClock.seconds = *numbers[row.line] - 100;
            clock += twoDigits(controllerClock.seconds);
            break;
        case LineRole::Status:
            break;
        }
    }
    display.strip = strip(m_state.letters);
    display.clock = weekdayName(controllerClock.weekday) + u' ' + clock;
    // The minute key is HH:MM, the first five characters of the clock, so 14:05:33 gives 14:05.
    m_state.minuteKey = clock.left(5);

    const QString& status = lines[17];
    // A 2 as the first status digit sets the temperature alarm, and a 2 as the second sets the pH
    // alarm. For example, 221 sets both and shows Dot.
    m_state.temperatureAlarm = status.at(0) == u'2' ? 1 : 0;
    m_state.phAlarm = status.at(1) == u'2' ? 1 : 0;
    // Later rules override earlier ones.
    if (status.at(2) == u'1')
        display.indicator = Indicator::Dot;
    if (status.at(2) == u'2')
        display.indicator = Indicator::Blank;
    // A second digit of 0 shows Bell whatever the third digit says.
    if (status.at(2) == u'3' || status.at(1) == u'0')
        display.indicator = Indicator::Bell;
    const QChar blink = charAt(status, 2);
    // A third digit from 5 to 8 makes the bell blink. For example, 115 blinks and leaves the
    // indicator unchanged.
    m_state.bellBlink = (blink >= u'5' && blink <= u'8') ? 1 : 0;
    return true;
}

QString StatusFrameParser::strip(const std::array<QString, OutputCount>& letters)
{
    QString text = QStringLiteral("[");
    // For example, the letters A, - and C give [A-C].
    for (const QString& letter : letters)
        text += letter;
    return text + u']';
}

QString StatusFrameParser::weekdayName(qint64 day)
{
    static const char16_t* const names[] = {u"nie", u"pon", u"wto", u"sro", u"czw", u"pia", u"sob"};
    // Any weekday outside 0..6 shows as ---.
    if (day < 0 || day > 6)
        return QStringLiteral("---");
    return QString::fromUtf16(names[day]);
}
