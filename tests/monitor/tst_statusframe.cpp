/*
 * Feeds StatusFrameParser status frames built by frame() and checks what each valid frame yields:
 * the display passed to the handler, and the MonitorState the parser keeps. The frames are sent
 * whole, or split into arbitrary pieces, or glued to noise. feedAll passes each event to feed in
 * turn, adds up the valid and dropped counts that feed returns, and records each valid frame's
 * display and temperature through the handler. The tests pin which field values are accepted or
 * dropped, and show that the way text is split never changes what is decoded. They also check that
 * text still waiting for its 18th line end stays in the buffer, while text that never ends is kept
 * within a cap, and how minute keys move on, even when a handler throws.
 */
#include "status/statusframe.h"
#include "tests/monitor/monitortestdata.h"

#include <QTest>
#include <map>

namespace {

// Every frame's text in pieces of `size` characters (the last may be shorter).
QStringList pieces(const QString& text, int size)
{
    // Steps through the text in strides of `size`; an empty text gives an empty list, and a text
    // of 20 with size 8 gives pieces of 8, 8 and 4.
    QStringList result;
    for (qsizetype at = 0; at < text.size(); at += size)
        result << text.mid(at, size);
    return result;
}

// Totals gathered over every event that one feedAll call passes to the parser.
struct Fed
{
    // Sum of the valid counts that feed returned for each event.
    int valid = 0;
    int dropped = 0;
    // Overwritten by each valid frame, so it ends as the display of the last valid frame; it stays
    // default when none was valid.
    FrameDisplay shown;
    QStringList temperatures; // of every valid frame, in order
};

Fed feedAll(StatusFrameParser& parser, const QStringList& events)
{
    Fed fed;
    // Each event goes to feed exactly as given, so a row's split into pieces reaches the parser
    // unchanged.
    for (const QString& event : events) {
        // The handler runs once for each valid frame that this event completes, and one event can
        // complete several frames.
        const auto judged = parser.feed(event, [&](const MonitorState& state, const FrameDisplay& display) {
            fed.shown = display;
            fed.temperatures << state.temperatureText;
        });
        // feed reports counts per call, so a frame completed by a later piece is counted by the
        // call that finished it.
        fed.valid += judged.valid;
        fed.dropped += judged.dropped;
    }
    return fed;
}

} // namespace

class TestStatusFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void validFrames_data();
    void validFrames();
    void droppedFrames_data();
    void droppedFrames();
    void anyPieces_data();
    void anyPieces();
    void unfinishedTextWaits_data();
    void unfinishedTextWaits();
    void textWithoutLineEndsStaysSmall_data();
    void textWithoutLineEndsStaysSmall();
    void tableDescribesEveryLineOnce();
    void failingHandlerStillClearsBuffer();
    void handlerSeesPreviousMinuteKey();
};

// Valid frames and what they show. Columns: the received events, the number of valid
// frames, then the display and the state after the last one.
void TestStatusFrame::validFrames_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("validFrames");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<QString>("ph");
    QTest::addColumn<QString>("strip");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QList<int>>("flags"); // temperature alarm, pH alarm, bell blink
    QTest::addColumn<int>("indicator");
    QTest::addColumn<int>("dayNight");
    QTest::addColumn<QStringList>("minuteKeys"); // minute key, previous minute key

    // The strip, clock and minute keys that the unmodified frame() shows; most rows differ from it
    // in only one field.
    const QString strip = QStringLiteral("[GW-P--B-2-]");
    const QString monday = QStringLiteral("pon 09:30:05");
    const QStringList keys = {"09:30", "09:30"};
    const int blank = int(Indicator::Blank);
    const int unchanged = int(Indicator::Unchanged);
    const int day = int(DayNight::Day);
    const QList<int> noAlarm = {0, 0, 0};
    // Adds a row with its events and its expected count of valid frames (one unless given), and
    // returns the row so the expected display and state can follow.
    const auto row = [&](const char* name, const QStringList& events, int count = 1) -> QTestData& {
        return QTest::newRow(name) << events << count;
    };

    row("line 0 25.3", {frame()}) << "25.3"
                                  << "7.02" << strip << monday << noAlarm << blank << day << keys;
    row("line 0 09.5", {frame({{0, "09.5"}})})
        << "09.5"
        << "7.02" << strip << monday << noAlarm << blank << day << keys;
    row("line 1 6.", {frame({{1, "6."}})}) << "25.3"
                                           << "6." << strip << monday << noAlarm << blank << day << keys;
    // Status values from 110 to 224 are accepted (109 and 225 are dropped in droppedFrames). Each
    // of these rows pins the alarm flags and the indicator that one value yields. 201 shows the
    // bell winning over the dot.
    row("status 110", {frame({{17, "110"}})})
        << "25.3"
        << "7.02" << strip << monday << noAlarm << unchanged << day << keys;
    row("status 224", {frame({{17, "224"}})})
        << "25.3"
        << "7.02" << strip << monday << QList<int>{1, 1, 0} << unchanged << day << keys;
    row("status 201 bell beats dot", {frame({{17, "201"}})})
        << "25.3"
        << "7.02" << strip << monday << QList<int>{1, 0, 0} << int(Indicator::Bell) << day << keys;
    row("status 111 dot", {frame({{17, "111"}})})
        << "25.3"
        << "7.02" << strip << monday << noAlarm << int(Indicator::Dot) << day << keys;
    row("status 123 bell", {frame({{17, "123"}})})
        << "25.3"
        << "7.02" << strip << monday << QList<int>{0, 1, 0} << int(Indicator::Bell) << day << keys;
    row("status 215 blinks", {frame({{17, "215"}})})
        << "25.3"
        << "7.02" << strip << monday << QList<int>{1, 0, 1} << unchanged << day << keys;
    row("status 118 blinks", {frame({{17, "118"}})})
        << "25.3"
        << "7.02" << strip << monday << QList<int>{0, 0, 1} << unchanged << day << keys;
    // With no earlier frame, the output line written as "301" leaves its letter out of the strip:
    // the expected strip has one character fewer than the default.
    row("output 301 in first frame", {frame({{2, "301"}})})
        << "25.3"
        << "7.02"
        << "[W-P--B-2-]" << monday << noAlarm << blank << day << keys;
    row("output ' 101' keeps letter", {frame(), frame({{2, " 101"}, {10, "209"}})}, 2)
        << "25.3"
        << "7.02"
        << "[G--P--B-2-]" << monday << noAlarm << blank << day << keys;
    row("all on, night", {frame({{3, "102"}, {5, "104"}, {7, "106"}, {9, "108"}, {11, "110"}, {12, "211"}})})
        << "25.3"
        << "7.02"
        << "[GWCPLAB123]" << monday << noAlarm << blank << int(DayNight::Night) << keys;
    row("day/night other text", {frame({{12, "311"}})})
        << "25.3"
        << "7.02" << strip << monday << noAlarm << blank << int(DayNight::Unchanged) << keys;
    // Weekday values 100 and 106 show "nie" and "sob", and the default frame shows "pon"; 107 and
    // 99 show "---" and still leave the frame valid.
    row("weekday 100", {frame({{13, "100"}})})
        << "25.3"
        << "7.02" << strip << "nie 09:30:05" << noAlarm << blank << day << keys;
    row("weekday 106", {frame({{13, "106"}})})
        << "25.3"
        << "7.02" << strip << "sob 09:30:05" << noAlarm << blank << day << keys;
    row("weekday 107", {frame({{13, "107"}})})
        << "25.3"
        << "7.02" << strip << "--- 09:30:05" << noAlarm << blank << day << keys;
    row("weekday 99", {frame({{13, "99"}})})
        << "25.3"
        << "7.02" << strip << "--- 09:30:05" << noAlarm << blank << day << keys;
    // Hours, minutes and seconds are each shown as their value minus 100: 100 gives 00 and 123
    // gives 23. The minute key is the first five characters of the time.
    row("clock 100 100 100", {frame({{14, "100"}, {15, "100"}, {16, "100"}})})
        << "25.3"
        << "7.02" << strip << "pon 00:00:00" << noAlarm << blank << day << QStringList{"00:00", "00:00"};
    row("clock 123 159 159", {frame({{14, "123"}, {15, "159"}, {16, "159"}})})
        << "25.3"
        << "7.02" << strip << "pon 23:59:59" << noAlarm << blank << day << QStringList{"23:59", "23:59"};
    // The algorithm's arithmetic, kept as it is, without overflowing at the limits of a number.
    row("hours at the integer limit", {frame({{14, "-2147483648"}})})
        << "25.3"
        << "7.02" << strip << "pon 0-2147483748:30:05" << noAlarm << blank << day
        << QStringList{"0-214", "0-214"};
    // A minute of "1x1" drops the second frame, so its 26.0 never shows, and only the first frame
    // counts as valid.
    row("clock not a number drops the second", {frame(), frame({{0, "26.0"}, {15, "1x1"}})})
        << "25.3"
        << "7.02" << strip << monday << noAlarm << blank << day << keys;
    // Status 225 drops the frame before its minute "145" can move the key, which stays at 09:30.
    row("invalid frame keeps minute key", {frame(), frame({{17, "225"}, {15, "145"}})})
        << "25.3"
        << "7.02" << strip << monday << noAlarm << blank << day << keys;
    // Minute 131 shows as 31, so both keys become "09:31" once the handler has run.
    row("new minute", {frame(), frame({{15, "131"}})}, 2)
        << "25.3"
        << "7.02" << strip << "pon 09:31:05" << noAlarm << blank << day << QStringList{"09:31", "09:31"};
    // Alarm flags come from each frame alone: the second frame's default status clears what 212
    // set.
    row("alarm cleared by next frame", {frame({{17, "212"}}), frame({{0, "24.9"}})}, 2)
        << "24.9"
        << "7.02" << strip << monday << noAlarm << blank << day << keys;
}

void TestStatusFrame::validFrames()
{
    QFETCH(QStringList, events);
    QFETCH(int, validFrames);
    QFETCH(QString, temperature);
    QFETCH(QString, ph);
    QFETCH(QString, strip);
    QFETCH(QString, clock);
    QFETCH(QList<int>, flags);
    QFETCH(int, indicator);
    QFETCH(int, dayNight);
    QFETCH(QStringList, minuteKeys);

    // A fresh parser for each row, so no state carries over between rows.
    StatusFrameParser parser;
    const Fed fed = feedAll(parser, events);
    // Read after every event has been fed, so this is the state the last valid frame left behind.
    const MonitorState& state = parser.state();
    QCOMPARE(fed.valid, validFrames);
    QCOMPARE(fed.shown.temperature, temperature);
    QCOMPARE(fed.shown.ph, ph);
    QCOMPARE(fed.shown.strip, strip);
    QCOMPARE(fed.shown.clock, clock);
    QCOMPARE(state.temperatureText, temperature);
    QCOMPARE(state.phText, ph);
    QCOMPARE(StatusFrameParser::strip(state.letters), strip);
    QCOMPARE((QList<int>{state.temperatureAlarm, state.phAlarm, state.bellBlink}), flags);
    QCOMPARE(int(fed.shown.indicator), indicator);
    QCOMPARE(int(fed.shown.dayNight), dayNight);
    // After a frame's handler returns, previousMinuteKey has already been moved up to the current
    // key, so both read the same here; handlerSeesPreviousMinuteKey checks the value seen during
    // the call.
    QCOMPARE((QStringList{state.minuteKey, state.previousMinuteKey}), minuteKeys);
    // A dropped frame gives up its first line only; no whole frame is left unjudged.
    QVERIFY(parser.buffer().completeLines() < StatusFrameLineCount);
    // Only when every event was a valid frame is nothing left over. Rows with a dropped frame may
    // leave that frame's later lines in the buffer.
    if (events.size() == validFrames)
        QVERIFY2(parser.buffer().text().isEmpty(), "a valid frame left text in the buffer");
}

// Frames that fail, named by the reason. A dropped frame changes nothing, and the valid
// frame sent right after it is still found.
void TestStatusFrame::droppedFrames_data()
{
    QTest::addColumn<QString>("dropped");

    QTest::newRow("line 0 9.5: three characters") << frame({{0, "9.5"}});
    QTest::newRow("line 0 100.0: five characters") << frame({{0, "100.0"}});
    QTest::newRow("line 0 25,3: no point") << frame({{0, "25,3"}});
    QTest::newRow("line 1 12.1: point not second") << frame({{1, "12.1"}});
    QTest::newRow("line 1 empty") << frame({{1, ""}});
    QTest::newRow("status 109: below range") << frame({{17, "109"}});
    QTest::newRow("status 225: above range") << frame({{17, "225"}});
    QTest::newRow("status abc: not a number") << frame({{17, "abc"}});
    // "+12" and "12" are refused even though "12" reads as a number; only values from 110 to 224
    // pass.
    QTest::newRow("status +12: not in range") << frame({{17, "+12"}});
    QTest::newRow("status of 2 characters") << frame({{17, "12"}});
    QTest::newRow("weekday not a number") << frame({{13, "abc"}});
    QTest::newRow("seconds empty") << frame({{16, ""}});
}

void TestStatusFrame::droppedFrames()
{
    QFETCH(QString, dropped);

    StatusFrameParser parser;
    // A single bad frame: whether or not the parser sees it, nothing from it may reach the state.
    Fed fed = feedAll(parser, {dropped});
    QCOMPARE(fed.valid, 0);
    // The count may exceed one, since after the first line is given up, the rest of the frame can
    // be judged again as later frames.
    QVERIFY(fed.dropped > 0);
    // A state no valid frame has touched shows an empty strip of just its brackets.
    QCOMPARE(StatusFrameParser::strip(parser.state().letters), QStringLiteral("[]"));
    QCOMPARE(parser.state().temperatureText, QString());
    QCOMPARE(parser.state().minuteKey, QString());

    // The good frame arrives in a separate event, after whatever the dropped frame left in the
    // buffer.
    fed = feedAll(parser, {frame({{0, "21.0"}})});
    QCOMPARE(fed.valid, 1);
    QCOMPARE(fed.temperatures, QStringList{"21.0"});
    // The leftovers of the dropped frame are all used up or discarded once the good frame is
    // decoded.
    QCOMPARE(parser.buffer().text(), QString());
}

// A frame decodes the same whatever pieces the port hands over. Every row sends the same
// three frames (21.0, 22.0, 23.0), framed by what the row adds.
void TestStatusFrame::anyPieces_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("temperatures");

    const QString three = frame({{0, "21.0"}}) + frame({{0, "22.0"}}) + frame({{0, "23.0"}});
    const QStringList all = {"21.0", "22.0", "23.0"};
    // Piece sizes of 1 and 2 cut through every CR LF and every value; 14 and 16 fall near a line's
    // length; 64 spans several lines.
    for (const int size : {1, 2, 8, 14, 16, 64})
        QTest::addRow("pieces of %d", size) << pieces(three, size) << all;
    QStringList frames;
    for (const QString& t : all)
        frames << frame({{0, t}});
    QTest::newRow("whole frames") << frames << all;
    QTest::newRow("all in one piece") << QStringList{three} << all;
    // left(lf) ends on the CR, so the CR and its LF arrive in different events and must still
    // close one line.
    const qsizetype lf = three.indexOf(u'\n');
    QTest::newRow("split inside CR LF") << QStringList{three.left(lf), three.mid(lf)} << all;
    // What follows a frame's last CR LF is the start of the next frame.
    QTest::newRow("frame and a half, then the rest")
        << QStringList{three.left(frame().size() + 40), three.mid(frame().size() + 40)} << all;

    // After noise lines, or a frame cut short, the next whole frame is still found.
    const QString cutShort = frame().section(QStringLiteral("\r\n"), 0, 6) + QStringLiteral("\r\n");
    // The noise lines end in CR LF, so each is a whole line that cannot start a frame and is given
    // up on its own.
    QTest::newRow("glued after noise lines") << QStringList{"garbage\r\n\x01\x02\r\n" + three} << all;
    QTest::newRow("glued after a cut frame") << QStringList{cutShort + three} << all;
    // The cut frame's seven lines are judged together with the next frame's start and fail, then
    // the parser resynchronises on each following line.
    QTest::newRow("cut frame in pieces of 8") << pieces(cutShort + three, 8) << all;
    // The 18th line arriving in two pieces ("11", then "2") is one line, judged when whole.
    QTest::newRow("18th line cut mid-way")
        << QStringList{frame({{0, "21.0"}, {17, "11"}}, QString()), "2\r\n" + three.mid(frame().size())}
        << all;
    // Noise without a line end spoils the first line it is glued to, and only that frame.
    QTest::newRow("noise glued to a frame's first line")
        << QStringList{"xyz" + three} << QStringList{"22.0", "23.0"};
}

// Whatever the split, the same three temperatures come out in order, and the clock and strip match
// the default frame.
void TestStatusFrame::anyPieces()
{
    QFETCH(QStringList, events);
    QFETCH(QStringList, temperatures);

    StatusFrameParser parser;
    const Fed fed = feedAll(parser, events);
    QCOMPARE(fed.temperatures, temperatures);
    QCOMPARE(fed.shown.clock, QStringLiteral("pon 09:30:05"));
    QCOMPARE(fed.shown.strip, QStringLiteral("[GW-P--B-2-]"));
    // The last frame ends in CR LF, so no text may be left once all three are decoded.
    QCOMPARE(parser.buffer().text(), QString());
}

// Text that does not yet end its 18th line is not judged; it waits whole.
void TestStatusFrame::unfinishedTextWaits_data()
{
    QTest::addColumn<QString>("text");

    // frame() with an empty second argument leaves the 18th line without its line end, and with
    // "\r" ends it with a bare CR.
    QTest::newRow("18th line begun") << frame({}, QString());
    QTest::newRow("18th line ends in CR") << frame({}, QStringLiteral("\r"));
    QTest::newRow("17 lines") << frame().section(QStringLiteral("\r\n"), 0, 16) + "\r\n";
    // With every CR LF turned into LF, the text has no line end at all, so the whole frame waits.
    QTest::newRow("lone LF ends no line") << QString(frame()).replace(QStringLiteral("\r\n"), "\n");
}

void TestStatusFrame::unfinishedTextWaits()
{
    QFETCH(QString, text);

    StatusFrameParser parser;
    const Fed fed = feedAll(parser, {text});
    // Nothing is judged at all, neither valid nor dropped, while the 18th line is unfinished.
    QCOMPARE(fed.valid + fed.dropped, 0);
    // The buffer holds the text verbatim, so a later CR LF can complete the frame.
    QCOMPARE(parser.buffer().text(), text);
    QCOMPARE(parser.state().minuteKey, QString());
}

// Text streaming in that can never make a frame is dropped as it comes, and the first
// frame after it is still decoded.
void TestStatusFrame::textWithoutLineEndsStaysSmall_data()
{
    // Repeated units make about 1 MiB: "abcd" gives 262144 copies, and "ab\rc\n" gives 174762
    // copies, that is 1048572 characters.
    QTest::addColumn<QString>("unit"); // repeated until a megabyte has streamed in
    QTest::addColumn<int>("piece");

    QTest::newRow("no line end, pieces of 64") << "x" << 64;
    QTest::newRow("no line end, pieces of 1000") << "abcd" << 1000;
    // Bare CRs and LFs never form a CR LF, so this stream has no line end despite its many line
    // breaks.
    QTest::newRow("lone CRs and LFs") << "ab\rc\n" << 100;
    // Each piece ends in CR while the next piece starts with a letter, so a CR held over a piece
    // boundary must not be taken for half of a line end.
    QTest::newRow("CR at every piece end") << "abcdefg\r" << 8;
}

void TestStatusFrame::textWithoutLineEndsStaysSmall()
{
    QFETCH(QString, unit);
    QFETCH(int, piece);

    StatusFrameParser parser;
    // (1 << 20) / unit.size() rounds down, so the noise may fall a few characters short of a
    // mebibyte.
    const QString noise = unit.repeated((qsizetype(1) << 20) / unit.size());
    qsizetype largest = 0;
    int judged = 0;
    // Streaming the noise twice shows that the cap holds on a buffer that has already been trimmed
    // once.
    for (int round = 0; round < 2; ++round) {
        for (const QString& event : pieces(noise, piece)) {
            // No handler is passed here, since no frame can be valid.
            const auto result = parser.feed(event);
            judged += result.valid + result.dropped;
            largest = qMax(largest, parser.buffer().text().size());
        }
    }
    QCOMPARE(judged, 0);
    QVERIFY(largest > 0);
    // The buffer may grow past MaxPendingChars by at most the piece just fed, before the parser
    // trims it back.
    QVERIFY2(largest <= StatusFrameParser::MaxPendingChars + piece, qPrintable(QString::number(largest)));

    // The overlong line ends with the next CR LF; the frame behind it counts.
    const Fed fed = feedAll(parser, pieces(QStringLiteral("\r\n") + frame({{0, "21.0"}}), 16));
    QCOMPARE(fed.temperatures, QStringList{"21.0"});
    QCOMPARE(parser.buffer().text(), QString());
}

void TestStatusFrame::tableDescribesEveryLineOnce()
{
    QList<int> positions;
    for (int i = 0; i < StatusFrameLineCount; ++i) {
        // The table lists line i at index i, so each of the StatusFrameLineCount lines is
        // described exactly once, and in order.
        QCOMPARE(StatusFrameLines[i].line, i);
        if (StatusFrameLines[i].role == LineRole::Output)
            positions << StatusFrameLines[i].stripPosition;
    }
    // Sorting before the comparison checks that each position is used once, whatever the table's
    // order of output lines.
    std::sort(positions.begin(), positions.end());
    // Ten output lines cover strip positions 0 to 9, matching the ten letters of the all-on strip
    // "[GWCPLAB123]".
    QCOMPARE(positions, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// The frame whose handler failed leaves the buffer; the one behind it waits for the next call.
void TestStatusFrame::failingHandlerStillClearsBuffer()
{
    StatusFrameParser parser;
    const QString second = frame({{0, "26.0"}});
    // The throw reaches the caller out of feed, so the second frame is never judged during this
    // call.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             parser.feed(frame() + second, [](const MonitorState&, const FrameDisplay&) {
                                 throw std::runtime_error("disk full");
                             }));
    // The first frame is gone even though its handler failed, so feeding again cannot replay it.
    QCOMPARE(parser.buffer().text(), second);
    // The minute key was moved up for the first frame despite the throw, since the handler saw an
    // empty previous key before.
    QCOMPARE(parser.state().previousMinuteKey, QStringLiteral("09:30"));
    // An empty event adds no text, but it makes the parser judge the frame that is waiting.
    const Fed fed = feedAll(parser, {QString()});
    QCOMPARE(fed.temperatures, QStringList{"26.0"});
    QVERIFY(parser.buffer().text().isEmpty());
}

// The log step decides on a new row from the key of the last valid frame before this one.
void TestStatusFrame::handlerSeesPreviousMinuteKey()
{
    StatusFrameParser parser;
    QStringList seen;
    // Records each call as "minuteKey|previousMinuteKey", taken while the handler runs.
    const auto remember = [&](const MonitorState& state, const FrameDisplay&) {
        seen << state.minuteKey + u'|' + state.previousMinuteKey;
    };
    parser.feed(frame(), remember);
    // Only the seconds change, so the key stays "09:30" while the previous key, now set, is
    // "09:30" too.
    parser.feed(frame({{16, "150"}}), remember);
    // Status 999 makes this frame invalid, so no call is recorded and its minute 31 never becomes
    // a key.
    parser.feed(frame({{15, "131"}, {17, "999"}}), remember); // invalid: keys unchanged
    parser.feed(frame({{15, "132"}}), remember);
    // The last call sees "09:30" as its previous key, skipping the dropped 09:31, because only
    // valid frames move the keys.
    QCOMPARE(seen, (QStringList{"09:30|", "09:30|09:30", "09:32|09:30"}));
    // After the last handler returns, the previous key is moved up to "09:32".
    QCOMPARE(parser.state().previousMinuteKey, QStringLiteral("09:32"));
}

QTEST_GUILESS_MAIN(TestStatusFrame)
#include "tst_statusframe.moc"
