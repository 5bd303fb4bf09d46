#include "sim/controller.h"

#include "settings/defaults.h"
#include "settings/programmes.h"
#include "settings/settingstable.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace {

constexpr int StreamLength = 3 * SettingsImage::SlotCount;
// An upload that stops half way must not swallow the next session's frames.
constexpr qint64 StreamTimeoutMs = 2000;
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

QByteArray line(const QByteArray& text)
{
    return text + "\r\n";
}

QByteArray code(int value)
{
    return QByteArray::number(value);
}

} // namespace

Controller::Controller()
{
    restoreFactory();
}

void Controller::restoreFactory()
{
    m_image.reset(0);
    fillDefaultImage(m_image);
}

void Controller::setClock(int secondsOfDay, int weekday)
{
    m_seconds = secondsOfDay;
    m_weekday = weekday;
}

void Controller::tick(int seconds)
{
    m_seconds += seconds;
    while (m_seconds >= 86400) {
        m_seconds -= 86400;
        m_weekday = (m_weekday + 1) % 7;
    }
}

QByteArray Controller::receive(const QByteArray& data, qint64 nowMs)
{
    if (m_streaming && nowMs - m_lastStreamMs > StreamTimeoutMs) {
        m_streaming = false;
        m_stream.clear();
    }
    QByteArray answer;
    for (const char c : data) {
        if (m_streaming) {
            m_lastStreamMs = nowMs;
            m_stream.append(c);
            if (m_stream.size() == StreamLength) {
                for (int i = 0; i < SettingsImage::SlotCount; ++i) {
                    const QByteArray field = m_stream.mid(3 * i, 3);
                    bool ok = false;
                    const int value = field.toInt(&ok);
                    m_image.setSlot(i, ok ? QString::number(value) : QString::fromLatin1(field));
                }
                m_streaming = false;
                m_stream.clear();
            }
            continue;
        }
        if (c == '!') {
            m_session = true;
        } else if (c == '*') {
            m_frame = "*";
        } else if (!m_frame.isEmpty()) {
            m_frame.append(c);
            if (c == '#') {
                if (m_frame == "*getfrom#")
                    answer += dump();
                command(m_frame, nowMs);
                m_frame.clear();
            } else if (m_frame.size() >= LongestFrame) {
                m_frame.clear();
            }
        }
    }
    return answer;
}

void Controller::command(const QByteArray& frame, qint64 nowMs)
{
    m_session = true;
    if (frame == "*endwork#") {
        m_session = false;
    } else if (frame == "*catchit#") {
        m_streaming = true;
        m_stream.clear();
        // The stream's silence is counted from its announcement, not from the start.
        m_lastStreamMs = nowMs;
    } else if (frame == "*default#") {
        restoreFactory();
    } else if (frame.size() == LongestFrame && frame.startsWith("*gettime")) {
        const QByteArray arg = frame.mid(8, 7);
        bool ok = true;
        for (const char c : arg)
            ok = ok && c >= '0' && c <= '9';
        const int h = arg.mid(0, 2).toInt(), m = arg.mid(2, 2).toInt(), s = arg.mid(4, 2).toInt();
        const int day = arg.at(6) - '0';
        if (ok && h < 24 && m < 60 && s < 60 && day < 7)
            setClock(h * 3600 + m * 60 + s, day);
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
    return m_image.slot(slot).toInt();
}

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
    const int dayWeight = Programmes::dayWeight(m_weekday);
    for (int row = 0; row < Programmes::PerTimer; ++row) {
        const int b = Programmes::firstSlot(timer * Programmes::PerTimer + row);
        if ((number(b + Programmes::DaysOffset) & dayWeight) == 0)
            continue;
        const int on = clockTime(b + Programmes::OnTimeOffset);
        const int off = clockTime(b + Programmes::OffTimeOffset);
        if (on < off && m_seconds >= on && m_seconds < off)
            return true;
    }
    return false;
}

QByteArray Controller::statusFrame(qint64 phase, bool forceAlarm) const
{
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
    const int temperature = std::clamp(int(std::lround(t)), 100, 999);
    const int ph = std::clamp(int(std::lround(p)), 100, 999);

    const bool tempAlarm = forceAlarm || temperature < tMin - tAlarm || temperature > tMax + tAlarm;
    const bool phAlarm = forceAlarm || ph < pMin - pAlarm || ph > pMax + pAlarm;

    const bool heater = temperature < tMin;
    const bool co2 = ph > pMax;
    const bool pump = !day; // aerates at night
    const bool lightA = within(hhmm(LightAOn), hhmm(LightAOff));
    const bool lightB = within(hhmm(LightBOn), hhmm(LightBOff));
    const bool fan = temperature > tMax;
    const bool led = within(hhmm(LedDawn), hhmm(LedDusk));
    const bool outputs[10] = {heater,     co2,        pump,       lightA, lightB,
                              timerOn(0), timerOn(1), timerOn(2), fan,    led};

    QByteArray frame;
    frame += line(QByteArray::number(temperature / 10).rightJustified(2, '0') + '.' + code(temperature % 10));
    frame += line(code(ph / 100) + '.' + code(ph % 100).rightJustified(2, '0'));
    for (int i = 0; i < 10; ++i)
        frame += line(code((outputs[i] ? 100 : 200) + i + 1));
    frame += line(code(day ? 111 : 211));
    frame += line(code(100 + m_weekday));
    frame += line(code(100 + m_seconds / 3600));
    frame += line(code(100 + m_seconds / 60 % 60));
    frame += line(code(100 + m_seconds % 60));
    // Status code: temperature alarm, pH alarm, then the indicator (bell while alarmed, else dot).
    frame += line(QByteArray(1, tempAlarm ? '2' : '1') + (phAlarm ? '2' : '1') +
                  (tempAlarm || phAlarm ? '3' : '1'));
    return frame;
}

QByteArray Controller::malformedFrame(qint64 phase, int variant) const
{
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
        lines.resize(11); // cut short: the next frame completes it wrongly
        break;
    }
    return lines.join('\n') + '\n';
}
