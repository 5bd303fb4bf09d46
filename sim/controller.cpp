/*
 * Simulates the controller's end of the serial link. receive parses bytes one at a time: '!' opens
 * a session, '*' starts a command frame that '#' ends, and after "*catchit#" every byte goes into
 * an upload of three digits per slot until it is whole or times out. Commands change the settings
 * image, the session flag and the clock, and status frames are computed from the image's limits
 * and the clock. Every report lands in m_events, which the caller drains with takeEvents. Both
 * entry points take the current time so that a stalled upload expires first.
 */
#include "sim/controller.h"

#include "settings/defaults.h"
#include "settings/programmes.h"
#include "settings/settingstable.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Each slot arrives as exactly three characters, so the upload is complete after three times the
// slot count.
constexpr int StreamLength = 3 * SettingsImage::SlotCount;
// An upload that stops half way must not swallow the next session's frames.
constexpr qint64 StreamTimeoutMs = 2000;
// receive drops a frame that reaches this size without '#', and command accepts "*gettime" only at
// exactly this size.
constexpr int LongestFrame = 16; // "*gettime" + 7 + "#"

// The settings the simulation reads, found in the table of settings.
constexpr int DayStart = SettingsTable::slotOf(Setting::DayStart);
constexpr int NightStart = SettingsTable::slotOf(Setting::NightStart);
constexpr int LightAOn = SettingsTable::slotOf(Setting::LightAOn);
constexpr int LightAOff = SettingsTable::slotOf(Setting::LightAOff);
constexpr int LightBOn = SettingsTable::slotOf(Setting::LightBOn);
constexpr int LightBOff = SettingsTable::slotOf(Setting::LightBOff);
constexpr int LedDawn = SettingsTable::slotOf(Setting::LedDawn);
constexpr int LedDusk = SettingsTable::slotOf(Setting::LedDusk);
constexpr int TempMinDay = SettingsTable::slotOf(Setting::TempDayMin);
constexpr int TempMaxDay = SettingsTable::slotOf(Setting::TempDayMax);
constexpr int TempMinNight = SettingsTable::slotOf(Setting::TempNightMin);
constexpr int TempMaxNight = SettingsTable::slotOf(Setting::TempNightMax);
constexpr int TempAlarm = SettingsTable::slotOf(Setting::TempAlarm);
constexpr int PhMinDay = SettingsTable::slotOf(Setting::PhDayMin);
constexpr int PhMaxDay = SettingsTable::slotOf(Setting::PhDayMax);
constexpr int PhMinNight = SettingsTable::slotOf(Setting::PhNightMin);
constexpr int PhMaxNight = SettingsTable::slotOf(Setting::PhNightMax);
constexpr int PhAlarm = SettingsTable::slotOf(Setting::PhAlarm);

// Every dump line and every status line ends in CR LF.
QByteArray line(const QByteArray& text)
{
    return text + "\r\n";
}

QByteArray code(int value)
{
    return QByteArray::number(value);
}

// Received bytes as a log line shows them: printable ASCII as it is, the rest as \xNN, at
// most `limit` bytes of it.
QString readable(const QByteArray& bytes, qsizetype limit = 32)
{
    // The backslash is escaped too, so a literal backslash from the wire can't be mistaken for an
    // escape; byte 0x07 shows as "\x07".
    QString text;
    for (const char c : bytes.left(limit)) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '\\')
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
    }
    // The ellipsis marks that bytes past the limit were left out.
    if (bytes.size() > limit)
        text += QStringLiteral("...");
    return text;
}

QString tenthsText(int tenths)
{
    // 215 tenths gives "21.5".
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

QString hundredthsText(int hundredths)
{
    // The hundredths are padded to two digits, so 705 gives "7.05", not "7.5".
    return QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

QString minuteText(int minuteOfDay)
{
    // Minute 450 of the day gives "07:30".
    return QStringLiteral("%1:%2")
        .arg(minuteOfDay / 60, 2, 10, QLatin1Char('0'))
        .arg(minuteOfDay % 60, 2, 10, QLatin1Char('0'));
}

// Indexed by the weekday digit of "*gettime", 0 being Sunday.
const char* const Weekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Ignored characters are told after this much quiet, or at once before the next command.
constexpr qint64 IgnoredQuietMs = 300;
// The settings upload's progress is told at every quarter of its digits.
constexpr qsizetype ProgressStep = StreamLength / 4;

} // namespace

Controller::Controller()
{
    restoreFactory();
}

void Controller::restoreFactory()
{
    // Also reached by the "*default#" command.
    m_image.reset(0);
    fillDefaultImage(m_image);
}

void Controller::setClock(int secondsOfDay, int weekday)
{
    // No range checks here; command checks the time before calling this.
    m_seconds = secondsOfDay;
    m_weekday = weekday;
}

void Controller::tick(int seconds)
{
    m_seconds += seconds;
    // The loop handles a tick longer than a day. With 86390 seconds and a weekday of 6, a tick of
    // 20 gives 10 seconds and weekday 0.
    while (m_seconds >= 86400) {
        m_seconds -= 86400;
        m_weekday = (m_weekday + 1) % 7;
    }
}

QByteArray Controller::receive(const QByteArray& data, qint64 nowMs)
{
    // Expiring first keeps a stale, unfinished upload from swallowing these bytes.
    expireStream(nowMs);
    QByteArray answer;
    for (const char c : data) {
        // While an upload runs, every byte, '!', '*' and '#' included, counts as a digit.
        if (m_streaming) {
            m_lastStreamMs = nowMs;
            m_stream.append(c);
            // With ProgressStep a quarter of the length, progress is told at 1/4, 2/4 and 3/4. The
            // whole upload gets its own message below.
            if (m_stream.size() % ProgressStep == 0 && m_stream.size() < StreamLength)
                m_events << QStringLiteral("settings upload: %1 of %2 slots")
                                .arg(m_stream.size() / 3)
                                .arg(SettingsImage::SlotCount);
            if (m_stream.size() == StreamLength) {
                for (int i = 0; i < SettingsImage::SlotCount; ++i) {
                    const QByteArray field = m_stream.mid(qsizetype(3) * i, 3);
                    bool ok = false;
                    // Numeric fields are stored as plain numbers, so "075" becomes "75". Any other
                    // field keeps its three characters unchanged.
                    const int value = field.toInt(&ok);
                    m_image.setSlot(i, ok ? QString::number(value) : QString::fromLatin1(field));
                }
                m_streaming = false;
                m_stream.clear();
                m_events << QStringLiteral("settings upload received whole, %1 slots: %2")
                                .arg(SettingsImage::SlotCount)
                                .arg(settingsSummary());
            }
            continue;
        }
        // A '!' outside an upload opens the session even in the middle of a frame, and it is not
        // added to the frame.
        if (c == '!') {
            tellIgnored();
            if (!m_session)
                m_events << QStringLiteral("connect signal \"!\": session open");
            m_session = true;
        } else if (c == '*') {
            // Ignored characters are told before the next command, so the events stay in the order
            // they arrived.
            tellIgnored();
            if (!m_frame.isEmpty())
                m_events
                    << QStringLiteral("command cut short by the next one: \"%1\"").arg(readable(m_frame));
            m_frame = "*";
        } else if (!m_frame.isEmpty()) {
            m_frame.append(c);
            if (c == '#') {
                // The dump is added to the answer before command logs the request; only this
                // command returns bytes.
                if (m_frame == "*getfrom#")
                    answer += dump();
                command(m_frame, nowMs);
                m_frame.clear();
            } else if (m_frame.size() >= LongestFrame) {
                m_events << QStringLiteral("no command is this long, dropped: \"%1\"").arg(readable(m_frame));
                m_frame.clear();
            }
        } else {
            // Only the first stray character's time is kept, so the quiet period counts from the
            // start of the run.
            if (m_ignored.isEmpty())
                m_ignoredSinceMs = nowMs;
            m_ignored.append(c);
        }
    }
    return answer;
}

QStringList Controller::takeEvents(qint64 nowMs)
{
    expireStream(nowMs);
    // Stray characters are told once they have been quiet for IgnoredQuietMs, not each time they
    // arrive.
    if (!m_ignored.isEmpty() && nowMs - m_ignoredSinceMs >= IgnoredQuietMs)
        tellIgnored();
    // The events are handed over and the list is left empty, so each event is returned once.
    return std::exchange(m_events, {});
}

void Controller::expireStream(qint64 nowMs)
{
    // The test is strict: with the last byte at 1000 ms, 3000 ms keeps the upload and 3001 ms
    // drops it.
    if (m_streaming && nowMs - m_lastStreamMs > StreamTimeoutMs) {
        m_events << QStringLiteral("settings upload dropped after %1 s of silence, %2 of %3 digits received")
                        .arg(StreamTimeoutMs / 1000)
                        .arg(m_stream.size())
                        .arg(StreamLength);
        m_streaming = false;
        m_stream.clear();
    }
}

void Controller::tellIgnored()
{
    if (m_ignored.isEmpty())
        return;
    m_events << QStringLiteral("%1 character(s) outside any command, ignored: \"%2\"")
                    .arg(m_ignored.size())
                    .arg(readable(m_ignored));
    m_ignored.clear();
}

QString Controller::settingsSummary() const
{
    // Only the day limits are summarised, not the night ones.
    return QStringLiteral("day from %1, night from %2, temperature by day %3 to %4, pH by day %5 to %6")
        .arg(minuteText(hhmm(DayStart)), minuteText(hhmm(NightStart)), tenthsText(tenths(TempMinDay)),
             tenthsText(tenths(TempMaxDay)), hundredthsText(hundredths(PhMinDay)),
             hundredthsText(hundredths(PhMaxDay)));
}

void Controller::command(const QByteArray& frame, qint64 nowMs)
{
    // Any command but the goodbye opens a session.
    const bool opens = !m_session && frame != "*endwork#";
    const QString said = QStringLiteral("\"%1\": ").arg(readable(frame)) +
                         (opens ? QStringLiteral("session open, ") : QString());
    m_session = true;
    if (frame == "*endwork#") {
        m_session = false;
        m_events << said + QStringLiteral("session closed");
    } else if (frame == "*catchit#") {
        m_streaming = true;
        m_stream.clear();
        // The stream's silence is counted from its announcement, not from the start.
        m_lastStreamMs = nowMs;
        m_events << said + QStringLiteral("settings upload announced, %1 digits to follow").arg(StreamLength);
    } else if (frame == "*getfrom#") {
        m_events
            << said + QStringLiteral("settings asked for, %1 lines sent back").arg(SettingsImage::SlotCount);
    } else if (frame == "*default#") {
        restoreFactory();
        m_events << said + QStringLiteral("factory settings restored");
    } else if (frame.size() == LongestFrame && frame.startsWith("*gettime")) {
        // The seven characters after "*gettime" are HHMMSSD. "*gettime1230453#" sets 12:30:45 on
        // Wednesday.
        const QByteArray arg = frame.mid(8, 7);
        bool ok = true;
        for (const char c : arg)
            ok = ok && c >= '0' && c <= '9';
        // These parse before ok is known, but the check below rejects them unless all seven
        // characters were digits. That also keeps day from going negative.
        const int h = arg.mid(0, 2).toInt(), m = arg.mid(2, 2).toInt(), s = arg.mid(4, 2).toInt();
        const int day = arg.at(6) - '0';
        if (ok && h < 24 && m < 60 && s < 60 && day < 7) {
            setClock(h * 3600 + m * 60 + s, day);
            m_events << said + QStringLiteral("clock set to %1:%2, %3")
                                   .arg(minuteText(h * 60 + m))
                                   .arg(s, 2, 10, QLatin1Char('0'))
                                   .arg(QLatin1String(Weekdays[day]));
        } else {
            m_events << said + QStringLiteral("no valid time and weekday, clock unchanged");
        }
    } else if (frame == "*ccccccc#") {
        m_events << said + QStringLiteral("wake-up");
    } else {
        m_events << said + QStringLiteral("unknown command, ignored");
    }
}

QByteArray Controller::dump() const
{
    QByteArray text;
    for (int i = 0; i < SettingsImage::SlotCount; ++i)
        text += line(m_image.slot(i).toLatin1());
    return text;
}

int Controller::number(int slot) const
{
    // QString::toInt gives 0 for text that is not a number.
    return m_image.slot(slot).toInt();
}

// The span is half-open, [from, to). From 1320 to 360 covers 22:00 up to 06:00, and equal ends
// cover nothing.
bool Controller::within(int fromMinute, int toMinute) const
{
    const int now = m_seconds / 60;
    if (fromMinute <= toMinute)
        return now >= fromMinute && now < toMinute;
    return now >= fromMinute || now < toMinute; // across midnight
}

bool Controller::isDay() const
{
    return within(hhmm(DayStart), hhmm(NightStart));
}

bool Controller::timerOn(int timer) const
{
    // A row applies only when its days mask has today's bit.
    const int dayWeight = Programmes::dayWeight(m_weekday);
    for (int row = 0; row < Programmes::PerTimer; ++row) {
        const int b = Programmes::firstSlot(timer * Programmes::PerTimer + row);
        if ((number(b + Programmes::DaysOffset) & dayWeight) == 0)
            continue;
        const int on = clockTime(b + Programmes::OnTimeOffset);
        const int off = clockTime(b + Programmes::OffTimeOffset);
        // Unlike within, a timer row never crosses midnight: on >= off leaves it off all day.
        if (on < off && m_seconds >= on && m_seconds < off)
            return true;
    }
    return false;
}

QByteArray Controller::statusFrame(qint64 phase, bool forceAlarm) const
{
    // The day or night limits are chosen from DayStart and NightStart.
    const bool day = isDay();
    // Limits in tenths of a degree and hundredths of pH, as the image holds them.
    const int tMin = tenths(day ? TempMinDay : TempMinNight);
    const int tMax = tenths(day ? TempMaxDay : TempMaxNight);
    const int tAlarm = number(TempAlarm);
    const int pMin = hundredths(day ? PhMinDay : PhMinNight);
    const int pMax = hundredths(day ? PhMaxDay : PhMaxNight);
    const int pAlarm = number(PhAlarm);

    // Slow swings wide enough to leave the alarm band now and then.
    const double t =
        double(tMin + tMax) / 2 + (double(tMax - tMin) / 2 + tAlarm + 5) * std::sin(double(phase) / 40.0);
    const double p =
        double(pMin + pMax) / 2 + (double(pMax - pMin) / 2 + pAlarm + 5) * std::sin(double(phase) / 55.0);
    // Clamping keeps three digits, so the temperature always prints as "NN.N" and pH as "N.NN".
    const int temperature = std::clamp(int(std::lround(t)), 100, 999);
    const int ph = std::clamp(int(std::lround(p)), 100, 999);

    // An alarm needs the value to leave the limits by more than the alarm margin.
    const bool tempAlarm = forceAlarm || temperature < tMin - tAlarm || temperature > tMax + tAlarm;
    const bool phAlarm = forceAlarm || ph < pMin - pAlarm || ph > pMax + pAlarm;

    const bool heater = temperature < tMin;
    const bool co2 = ph > pMax;
    const bool pump = !day; // aerates at night
    const bool lightA = within(hhmm(LightAOn), hhmm(LightAOff));
    const bool lightB = within(hhmm(LightBOn), hhmm(LightBOff));
    const bool fan = temperature > tMax;
    const bool led = within(hhmm(LedDawn), hhmm(LedDusk));
    // The order sets the output numbers 1 to 10 in the frame.
    const bool outputs[10] = {heater,     co2,        pump,       lightA, lightB,
                              timerOn(0), timerOn(1), timerOn(2), fan,    led};

    QByteArray frame;
    frame += line(QByteArray::number(temperature / 10).rightJustified(2, '0') + '.' + code(temperature % 10));
    frame += line(code(ph / 100) + '.' + code(ph % 100).rightJustified(2, '0'));
    for (int i = 0; i < 10; ++i)
        frame += line(code((outputs[i] ? 100 : 200) + i + 1));
    frame += line(code(day ? 111 : 211));
    frame += line(code(100 + m_weekday));
    // The weekday, hours, minutes and seconds each get 100 added, so 9 hours prints "109".
    frame += line(code(100 + m_seconds / 3600));
    frame += line(code(100 + m_seconds / 60 % 60));
    frame += line(code(100 + m_seconds % 60));
    // Status code: temperature alarm, pH alarm, then the indicator (bell while alarmed, else dot).
    frame += line(QByteArray(1, tempAlarm ? '2' : '1') + (phAlarm ? '2' : '1') +
                  (tempAlarm || phAlarm ? '3' : '1'));
    // 18 lines: temperature, pH, ten outputs, day/night, weekday, hours, minutes, seconds, status.
    return frame;
}

QByteArray Controller::malformedFrame(qint64 phase, int variant) const
{
    // Splitting on '\n' leaves each "\r" on its line, which the replacements below keep.
    QList<QByteArray> lines = statusFrame(phase, false).split('\n');
    lines.removeLast(); // after the last "\n"
    switch (variant % 4) {
    case 0:
        lines[0] = "9.5\r"; // temperature one character short
        break;
    case 1:
        lines[17] = "109\r"; // status code below the range
        break;
    case 2:
        lines[17] = "1x1\r"; // status code not a number
        break;
    default:
        // Eleven lines end after the ninth output, so a reader expecting 18 takes the rest from
        // the next frame.
        lines.resize(11); // cut short: the next frame completes it wrongly
        break;
    }
    // Joining with '\n' plus the trailing '\n' restores the CR LF endings.
    return lines.join('\n') + '\n';
}
