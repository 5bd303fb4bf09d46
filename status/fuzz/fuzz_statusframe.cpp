// libFuzzer target: random and mutated status frames, delivered in random pieces.
// Checks that the pieces never change which frames decode, that the buffer stays small
// and never holds a judgeable frame, that a valid frame always leaves a state the
// display and the log can use, and that its clock's drift is the nearest one or none.
#include "status/statusframe.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkState(const MonitorState& state)
{
    check(state.temperatureText.size() == 4 && state.temperatureText.at(2) == u'.');
    check(state.phText.size() >= 2 && state.phText.at(1) == u'.');
    for (const QString& letter : state.letters)
        check(letter.size() <= 1);
    for (int flag : {state.temperatureAlarm, state.phAlarm, state.bellBlink})
        check(flag == 0 || flag == 1);
    check(state.minuteKey.size() <= 5);
}

// Against host times through a week: a drift for every real clock, none otherwise, and
// host plus drift is the controller's time of the week.
void checkDrift(const FrameDisplay& display)
{
    const ControllerClock& controller = display.controllerClock;
    check(display.clock.startsWith(QStringLiteral("---")) ==
          (controller.weekday < 0 || controller.weekday > 6));
    const QDateTime sundayMidnight(QDate(2026, 12, 13), QTime(0, 0), Qt::UTC);
    for (qint64 hostSecond = 59; hostSecond < SecondsPerWeek; hostSecond += 13 * 3600 + 7) {
        const std::optional<qint64> drift = clockDrift(controller, sundayMidnight.addSecs(hostSecond));
        check(drift.has_value() == controller.isValid());
        if (!drift)
            continue;
        check(*drift > -SecondsPerWeek / 2 && *drift <= SecondsPerWeek / 2);
        check((hostSecond + *drift + SecondsPerWeek) % SecondsPerWeek == controller.secondOfWeek());
    }
}

// The fuzzer's bytes either stand for themselves, or pick lines of a valid frame to
// replace, so that most inputs get past the validity test.
QString textFrom(const uint8_t* data, size_t size, size_t& used)
{
    if (size == 0)
        return {};
    const bool structured = data[0] & 1;
    used = 1;
    if (!structured) {
        used = size;
        return QString::fromLatin1(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    }
    QStringList lines = {"25.3", "7.02", "101", "202", "103", "204", "105", "206", "107",
                         "208",  "109",  "210", "111", "101", "109", "130", "105", "112"};
    while (used + 2 <= size) {
        const int line = data[used] % 18;
        const int length = data[used + 1] % 5;
        used += 2;
        QString replacement;
        for (int i = 0; i < length && used < size; ++i, ++used)
            replacement += QChar(u"0123456789.- \r\n+a"[data[used] % 17]);
        lines[line] = replacement;
        if (data[used - 1] == 0xff)
            break;
    }
    const QString frame = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return frame + frame;
}

} // namespace

// Every valid frame as the display shows it, in order.
struct Seen
{
    QStringList frames;
    void add(const FrameDisplay& display)
    {
        frames << display.temperature + u'|' + display.ph + u'|' + display.strip + u'|' + display.clock;
    }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t used = 0;
    const QString text = textFrom(data, size, used);
    StatusFrameParser parser;
    Seen inPieces;
    qsizetype at = 0;
    size_t cut = used;
    while (at < text.size()) {
        const qsizetype piece = cut < size ? 1 + data[cut++] % 40 : text.size() - at;
        const QString chunk = text.mid(at, piece);
        at += piece;
        int handled = 0;
        const auto judged = parser.feed(chunk, [&](const MonitorState& state, const FrameDisplay& display) {
            ++handled;
            checkState(state);
            check(display.temperature == state.temperatureText);
            check(display.strip.startsWith(u'[') && display.strip.endsWith(u']'));
            checkDrift(display);
            inPieces.add(display);
        });
        check(handled == judged.valid);
        if (judged.valid + judged.dropped > 0)
            check(parser.state().previousMinuteKey == parser.state().minuteKey);
        check(parser.buffer().completeLines() < StatusFrameLineCount);
        check(parser.buffer().text().size() <= StatusFrameParser::MaxPendingChars);
    }
    // Text too short to be trimmed decodes the same in one piece.
    if (text.size() <= StatusFrameParser::MaxPendingChars) {
        StatusFrameParser whole;
        Seen atOnce;
        whole.feed(text, [&](const MonitorState&, const FrameDisplay& display) { atOnce.add(display); });
        check(atOnce.frames == inPieces.frames);
        check(whole.buffer().text() == parser.buffer().text());
    }
    return 0;
}
