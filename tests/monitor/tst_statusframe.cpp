#include "statusframe.h"

#include <QTest>
#include <map>

namespace {

// A valid frame: 25.3 C, pH 7.02, heater, pump, B, timer 2 and fan on, day, Monday
// 09:30:05, status 112 (no alarm, blank indicator). `changes` replaces single lines.
QString frame(const std::map<int, QString>& changes = {}, const QString& lastBreak = QStringLiteral("\r\n"))
{
    QStringList lines = {"25.3", "7.02", "101", "202", "103", "204", "105", "206", "107",
                         "208",  "109",  "210", "111", "101", "109", "130", "105", "112"};
    for (const auto& [line, text] : changes)
        lines[line] = text;
    return lines.join(QStringLiteral("\r\n")) + lastBreak;
}

} // namespace

class TestStatusFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void frames_data();
    void frames();
    void tableDescribesEveryLineOnce();
    void failingHandlerStillClearsBuffer();
    void handlerSeesPreviousMinuteKey();
};

void TestStatusFrame::frames_data()
{
    QTest::addColumn<QStringList>("events"); // text of each received-characters event
    QTest::addColumn<int>("validFrames");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<QString>("ph");
    QTest::addColumn<QString>("strip");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QList<int>>("flags"); // temperature alarm, pH alarm, bell blink
    QTest::addColumn<int>("indicator");
    QTest::addColumn<int>("dayNight");
    QTest::addColumn<QStringList>("minuteKeys"); // minute key, previous minute key
    QTest::addColumn<QString>("rest");           // what stays in the buffer

    const QString strip = QStringLiteral("[GW-P--B-2-]");
    const QString monday = QStringLiteral("pon 09:30:05");
    const QStringList keys = {"09:30", "09:30"};
    const QStringList none = {"", ""};
    const int blank = int(Indicator::Blank);
    const int day = int(DayNight::Day);
    const QList<int> noAlarm = {0, 0, 0};

    QTest::newRow("line 0 25.3") << QStringList{frame()} << 1 << "25.3"
                                 << "7.02" << strip << monday << noAlarm << blank << day << keys << "";
    QTest::newRow("line 0 09.5") << QStringList{frame({{0, "09.5"}})} << 1 << "09.5"
                                 << "7.02" << strip << monday << noAlarm << blank << day << keys << "";
    QTest::newRow("line 0 9.5") << QStringList{frame({{0, "9.5"}})} << 0 << ""
                                << ""
                                << ""
                                << "" << noAlarm << 0 << 0 << none << "";
    QTest::newRow("line 0 100.0") << QStringList{frame({{0, "100.0"}})} << 0 << ""
                                  << ""
                                  << ""
                                  << "" << noAlarm << 0 << 0 << none << "";
    QTest::newRow("line 0 comma") << QStringList{frame({{0, "25,3"}})} << 0 << ""
                                  << ""
                                  << ""
                                  << "" << noAlarm << 0 << 0 << none << "";
    QTest::newRow("line 1 12.1") << QStringList{frame({{1, "12.1"}})} << 0 << ""
                                 << ""
                                 << ""
                                 << "" << noAlarm << 0 << 0 << none << "";
    QTest::newRow("line 1 empty") << QStringList{frame({{1, ""}})} << 0 << ""
                                  << ""
                                  << ""
                                  << "" << noAlarm << 0 << 0 << none << "";
    QTest::newRow("line 1 6.") << QStringList{frame({{1, "6."}})} << 1 << "25.3"
                               << "6." << strip << monday << noAlarm << blank << day << keys << "";
    QTest::newRow("status 109") << QStringList{frame({{17, "109"}})} << 0 << ""
                                << ""
                                << ""
                                << "" << noAlarm << 0 << 0 << none << "";
    QTest::newRow("status 110") << QStringList{frame({{17, "110"}})} << 1 << "25.3"
                                << "7.02" << strip << monday << noAlarm << int(Indicator::Unchanged) << day
                                << keys << "";
    QTest::newRow("status 224") << QStringList{frame({{17, "224"}})} << 1 << "25.3"
                                << "7.02" << strip << monday << QList<int>{1, 1, 0}
                                << int(Indicator::Unchanged) << day << keys << "";
    QTest::newRow("status 225") << QStringList{frame({{17, "225"}})} << 0 << ""
                                << ""
                                << ""
                                << "" << noAlarm << 0 << 0 << none << "";
    QTest::newRow("status 201 bell beats dot")
        << QStringList{frame({{17, "201"}})} << 1 << "25.3"
        << "7.02" << strip << monday << QList<int>{1, 0, 0} << int(Indicator::Bell) << day << keys << "";
    QTest::newRow("status 111 dot") << QStringList{frame({{17, "111"}})} << 1 << "25.3"
                                    << "7.02" << strip << monday << noAlarm << int(Indicator::Dot) << day
                                    << keys << "";
    QTest::newRow("status 123 bell") << QStringList{frame({{17, "123"}})} << 1 << "25.3"
                                     << "7.02" << strip << monday << QList<int>{0, 1, 0}
                                     << int(Indicator::Bell) << day << keys << "";
    QTest::newRow("status 215 blinks")
        << QStringList{frame({{17, "215"}})} << 1 << "25.3"
        << "7.02" << strip << monday << QList<int>{1, 0, 1} << int(Indicator::Unchanged) << day << keys << "";
    QTest::newRow("status 118 blinks")
        << QStringList{frame({{17, "118"}})} << 1 << "25.3"
        << "7.02" << strip << monday << QList<int>{0, 0, 1} << int(Indicator::Unchanged) << day << keys << "";
    QTest::newRow("status abc") << QStringList{frame({{17, "abc"}})} << 0 << ""
                                << ""
                                << ""
                                << "" << noAlarm << 0 << 0 << none << "";
    QTest::newRow("status +12") << QStringList{frame({{17, "+12"}})} << 0 << ""
                                << ""
                                << ""
                                << "" << noAlarm << 0 << 0 << none << "";
    QTest::newRow("status 2 characters") << QStringList{frame({{17, "12"}})} << 0 << ""
                                         << ""
                                         << ""
                                         << "" << noAlarm << 0 << 0 << none << "";
    QTest::newRow("output 301 in first frame")
        << QStringList{frame({{2, "301"}})} << 1 << "25.3"
        << "7.02"
        << "[W-P--B-2-]" << monday << noAlarm << blank << day << keys << "";
    QTest::newRow("output ' 101' keeps letter")
        << QStringList{frame(), frame({{2, " 101"}, {10, "209"}})} << 2 << "25.3"
        << "7.02"
        << "[G--P--B-2-]" << monday << noAlarm << blank << day << keys << "";
    QTest::newRow("all on, night")
        << QStringList{frame({{3, "102"}, {5, "104"}, {7, "106"}, {9, "108"}, {11, "110"}, {12, "211"}})} << 1
        << "25.3"
        << "7.02"
        << "[GWCPLAB123]" << monday << noAlarm << blank << int(DayNight::Night) << keys << "";
    QTest::newRow("day/night other text")
        << QStringList{frame({{12, "311"}})} << 1 << "25.3"
        << "7.02" << strip << monday << noAlarm << blank << int(DayNight::Unchanged) << keys << "";
    QTest::newRow("weekday 100") << QStringList{frame({{13, "100"}})} << 1 << "25.3"
                                 << "7.02" << strip << "nie 09:30:05" << noAlarm << blank << day << keys
                                 << "";
    QTest::newRow("weekday 106") << QStringList{frame({{13, "106"}})} << 1 << "25.3"
                                 << "7.02" << strip << "sob 09:30:05" << noAlarm << blank << day << keys
                                 << "";
    QTest::newRow("weekday 107") << QStringList{frame({{13, "107"}})} << 1 << "25.3"
                                 << "7.02" << strip << "--- 09:30:05" << noAlarm << blank << day << keys
                                 << "";
    QTest::newRow("weekday 99") << QStringList{frame({{13, "99"}})} << 1 << "25.3"
                                << "7.02" << strip << "--- 09:30:05" << noAlarm << blank << day << keys << "";
    QTest::newRow("clock 100 100 100")
        << QStringList{frame({{14, "100"}, {15, "100"}, {16, "100"}})} << 1 << "25.3"
        << "7.02" << strip << "pon 00:00:00" << noAlarm << blank << day << QStringList{"00:00", "00:00"}
        << "";
    QTest::newRow("clock 123 159 159")
        << QStringList{frame({{14, "123"}, {15, "159"}, {16, "159"}})} << 1 << "25.3"
        << "7.02" << strip << "pon 23:59:59" << noAlarm << blank << day << QStringList{"23:59", "23:59"}
        << "";
    // The algorithm's arithmetic, kept as it is, without overflowing at the limits of a number.
    QTest::newRow("hours at the integer limit") << QStringList{frame({{14, "-2147483648"}})} << 1 << "25.3"
                                                << "7.02" << strip << "pon 0-2147483748:30:05" << noAlarm
                                                << blank << day << QStringList{"0-214", "0-214"} << "";
    QTest::newRow("clock not a number")
        << QStringList{frame(), frame({{0, "26.0"}, {15, "1x1"}})} << 1 << "25.3"
        << "7.02" << strip << monday << noAlarm << blank << day << keys << "";
    QTest::newRow("weekday not a number") << QStringList{frame({{13, "abc"}})} << 0 << ""
                                          << ""
                                          << ""
                                          << "" << noAlarm << 0 << 0 << none << "";
    QTest::newRow("seconds empty") << QStringList{frame({{16, ""}})} << 0 << ""
                                   << ""
                                   << ""
                                   << "" << noAlarm << 0 << 0 << none << "";

    const QString whole = frame();
    QStringList bytes;
    for (const QChar c : whole)
        bytes << QString(c);
    // The 18th line is judged as soon as it begins: its first character alone fails.
    QTest::newRow("one character per event") << bytes << 0 << ""
                                             << ""
                                             << ""
                                             << "" << noAlarm << 0 << 0 << none << "12\r\n";
    QTest::newRow("split inside CR LF")
        << QStringList{whole.left(whole.indexOf(u'\n')), whole.mid(whole.indexOf(u'\n'))} << 1 << "25.3"
        << "7.02" << strip << monday << noAlarm << blank << day << keys << "";
    QTest::newRow("18th line begun is judged")
        << QStringList{frame({}, QString())} << 1 << "25.3"
        << "7.02" << strip << monday << noAlarm << blank << day << keys << "";
    const QString cut = frame({{17, "11"}}, QString());
    QTest::newRow("18th line cut mid-way") << QStringList{cut, QStringLiteral("2\r\n")} << 0 << ""
                                           << ""
                                           << ""
                                           << "" << noAlarm << 0 << 0 << none << "2\r\n";
    QTest::newRow("cut frame spoils the next, then in step")
        << QStringList{cut, QStringLiteral("2\r\n"), frame({{0, "20.0"}}), frame({{0, "21.0"}})} << 1
        << "21.0"
        << "7.02" << strip << monday << noAlarm << blank << day << keys << "";
    QTest::newRow("two frames in one event")
        << QStringList{frame() + frame({{0, "26.0"}, {15, "131"}})} << 1 << "25.3"
        << "7.02" << strip << monday << noAlarm << blank << day << keys << "";
    QTest::newRow("lone LF ends no line")
        << QStringList{QString(whole).replace(QStringLiteral("\r\n"), "\n")} << 0 << ""
        << ""
        << ""
        << "" << noAlarm << 0 << 0 << none << QString(whole).replace(QStringLiteral("\r\n"), "\n");
    QTest::newRow("17 lines wait") << QStringList{frame().section(QStringLiteral("\r\n"), 0, 16) + "\r\n"}
                                   << 0 << ""
                                   << ""
                                   << ""
                                   << "" << noAlarm << 0 << 0 << none
                                   << frame().section(QStringLiteral("\r\n"), 0, 16) + "\r\n";
    QTest::newRow("invalid frame keeps minute key")
        << QStringList{frame(), frame({{17, "225"}, {15, "145"}})} << 1 << "25.3"
        << "7.02" << strip << monday << noAlarm << blank << day << keys << "";
    QTest::newRow("new minute") << QStringList{frame(), frame({{15, "131"}})} << 2 << "25.3"
                                << "7.02" << strip << "pon 09:31:05" << noAlarm << blank << day
                                << QStringList{"09:31", "09:31"} << "";
    QTest::newRow("alarm cleared by next frame")
        << QStringList{frame({{17, "212"}}), frame({{0, "24.9"}})} << 2 << "24.9"
        << "7.02" << strip << monday << noAlarm << blank << day << keys << "";
}

void TestStatusFrame::frames()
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
    QFETCH(QString, rest);

    StatusFrameParser parser;
    int valid = 0;
    FrameDisplay shown;
    for (const QString& event : events) {
        const auto outcome = parser.feed(event, [&](const MonitorState& state, const FrameDisplay& display) {
            ++valid;
            shown = display;
            QCOMPARE(state.temperatureText, display.temperature);
        });
        if (outcome != StatusFrameParser::Outcome::Waiting)
            QVERIFY2(parser.buffer().text().isEmpty(), "judged text left in the buffer");
    }
    const MonitorState& state = parser.state();
    QCOMPARE(valid, validFrames);
    QCOMPARE(shown.temperature, temperature);
    QCOMPARE(shown.ph, ph);
    QCOMPARE(shown.strip, strip);
    QCOMPARE(shown.clock, clock);
    QCOMPARE(state.temperatureText, temperature);
    QCOMPARE(state.phText, ph);
    QCOMPARE(StatusFrameParser::strip(state.letters), validFrames ? strip : QStringLiteral("[]"));
    QCOMPARE((QList<int>{state.temperatureAlarm, state.phAlarm, state.bellBlink}), flags);
    QCOMPARE(int(shown.indicator), indicator);
    QCOMPARE(int(shown.dayNight), dayNight);
    QCOMPARE((QStringList{state.minuteKey, state.previousMinuteKey}), minuteKeys);
    QCOMPARE(parser.buffer().text(), rest);
}

void TestStatusFrame::tableDescribesEveryLineOnce()
{
    QList<int> positions;
    for (int i = 0; i < StatusFrameLineCount; ++i) {
        QCOMPARE(StatusFrameLines[i].line, i);
        if (StatusFrameLines[i].role == LineRole::Output)
            positions << StatusFrameLines[i].stripPosition;
    }
    std::sort(positions.begin(), positions.end());
    QCOMPARE(positions, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

void TestStatusFrame::failingHandlerStillClearsBuffer()
{
    StatusFrameParser parser;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             parser.feed(frame(), [](const MonitorState&, const FrameDisplay&) {
                                 throw std::runtime_error("disk full");
                             }));
    QVERIFY(parser.buffer().text().isEmpty());
    QCOMPARE(parser.state().previousMinuteKey, QStringLiteral("09:30"));
    int valid = 0;
    parser.feed(frame(), [&](const MonitorState&, const FrameDisplay&) { ++valid; });
    QCOMPARE(valid, 1);
}

// The log step decides on a new row from the key of the last valid frame before this one.
void TestStatusFrame::handlerSeesPreviousMinuteKey()
{
    StatusFrameParser parser;
    QStringList seen;
    const auto remember = [&](const MonitorState& state, const FrameDisplay&) {
        seen << state.minuteKey + u'|' + state.previousMinuteKey;
    };
    parser.feed(frame(), remember);
    parser.feed(frame({{16, "150"}}), remember);
    parser.feed(frame({{15, "131"}, {17, "999"}}), remember); // invalid: keys unchanged
    parser.feed(frame({{15, "132"}}), remember);
    QCOMPARE(seen, (QStringList{"09:30|", "09:30|09:30", "09:32|09:30"}));
    QCOMPARE(parser.state().previousMinuteKey, QStringLiteral("09:32"));
}

QTEST_GUILESS_MAIN(TestStatusFrame)
#include "tst_statusframe.moc"
