// libFuzzer target: monitor logs to the chart's reader. Most inputs become a log as the
// monitor writes it: a moment of creation in a zone with summer time (or near one of its
// changes), rows written at moments stepping forward, some rows spoilt so that they must not
// read, and the file's name from the creation. Checks that the name gives back the creation,
// that every whole row reads back with its values and no spoilt row does, and that each
// row's moment is what a plain dating gives: the earliest moment, not before the row above
// (its minute, for a row without seconds), at which the zone's clock read the row's time.
// When the rows came at most 20 minutes apart, that is also the moment the row was written.
// A finished log's name gives its end back too. The other inputs are raw bytes after the
// header, or a raw name.
#include "status/csvhistory.h"
#include "status/csvlog.h"

#include <QTimeZone>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <vector>

namespace {

constexpr qint64 Second = 1000;
constexpr qint64 Minute = 60 * Second;
constexpr qint64 Hour = 60 * Minute;
constexpr qint64 Day = 24 * Hour;
constexpr int MostRows = 150;

// A failed check names its line: the symbolizer may not be there to tell.
void checkAt(bool condition, int line)
{
    if (condition)
        return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}
#define check(condition) checkAt(condition, __LINE__)

qint64 floorMod(qint64 value, qint64 divisor)
{
    return ((value % divisor) + divisor) % divisor;
}

qint64 floorDiv(qint64 value, qint64 divisor)
{
    return (value - floorMod(value, divisor)) / divisor;
}

class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_used >= m_size; }
    unsigned byte() { return m_used < m_size ? m_data[m_used++] : 0; }
    unsigned word() { return byte() | byte() << 8; }
    unsigned long quad() { return word() | (unsigned long)(word()) << 16; }
    QByteArray rest()
    {
        const QByteArray bytes(reinterpret_cast<const char*>(m_data + m_used), qsizetype(m_size - m_used));
        m_used = m_size;
        return bytes;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_used = 0;
};

// The plain dating. Every moment at which the zone's clock shows a reading (msecs since
// 1970 read as UTC) is the reading less one of the offsets the zone has around it, for which
// the zone indeed has that offset then.
class PlainDating
{
public:
    explicit PlainDating(const QTimeZone& zone) : m_zone(zone) {}

    qint64 offsetAt(qint64 moment) const
    {
        return m_zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(moment, Qt::UTC)) * Second;
    }

    std::vector<qint64> momentsShowing(qint64 reading) const
    {
        std::set<qint64> offsets;
        for (qint64 around = -18 * Hour; around <= 18 * Hour; around += 6 * Hour)
            offsets.insert(offsetAt(reading + around));
        std::vector<qint64> moments;
        for (const qint64 offset : offsets) {
            if (offsetAt(reading - offset) == offset)
                moments.push_back(reading - offset);
        }
        std::sort(moments.begin(), moments.end());
        return moments;
    }

    // False when the clock never shows the creation's reading.
    bool start(qint64 reading)
    {
        const std::vector<qint64> moments = momentsShowing(reading);
        if (moments.empty())
            return false;
        m_last = moments.front();
        return true;
    }

    qint64 created() const { return m_last; }

    qint64 next(int secondsOfDay, bool withSeconds)
    {
        qint64 from = m_last;
        if (!withSeconds)
            from -= floorMod(m_last + offsetAt(m_last), Minute);
        const qint64 day = floorDiv(from + offsetAt(from), Day);
        qint64 best = std::numeric_limits<qint64>::max();
        for (qint64 d = day - 1; d <= day + 3; ++d) {
            for (const qint64 moment : momentsShowing(d * Day + secondsOfDay * Second)) {
                if (moment >= from)
                    best = std::min(best, moment);
            }
        }
        check(best != std::numeric_limits<qint64>::max());
        m_last = best;
        return best;
    }

private:
    QTimeZone m_zone;
    qint64 m_last = 0;
};

const std::vector<QTimeZone>& zones()
{
    // Summer time of a whole hour, of half an hour, at midnight, at one minute past
    // midnight, and a day left out (Apia, December 2011).
    static const std::vector<QTimeZone> all = {
        QTimeZone(QTimeZone::utc()),    QTimeZone("Europe/Warsaw"),    QTimeZone("Australia/Lord_Howe"),
        QTimeZone("America/Sao_Paulo"), QTimeZone("America/St_Johns"), QTimeZone("Pacific/Apia"),
    };
    return all;
}

const std::vector<QLocale>& locales()
{
    static const std::vector<QLocale> all = {
        QLocale(QLocale::Polish, QLocale::Poland),
        QLocale(QLocale::English, QLocale::UnitedStates), // M/d/yy: a two-digit year
        QLocale(QLocale::Finnish, QLocale::Finland),      // a point between hours and minutes
    };
    return all;
}

const SystemClock PcClock;

// A whole row as the reader must give it back.
struct WholeRow
{
    int secondsOfDay;
    bool withSeconds;
    qint64 written; // when the PC wrote it, to the row's precision
    float temperature;
    float ph;
    bool alarm;
};

float number(const QString& text)
{
    const QByteArray digits = text.toLatin1();
    float value = 0;
    std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
    return value;
}

// A row that no reader of the log may take, made from a whole one.
QByteArray spoilt(QByteArray row, Input& input)
{
    static const char* const numbers[] = {
        "inf", "nan", "2e1", "", "25,3,1", "-", "+", "25.3x", "1234567890123456"};
    static const char* const times[] = {"24:00", "12:60",   "123:00",   "12",
                                        "",      "1:2:3:4", "12:00:60", "07:5:00:1"};
    static const char* const outputs[] = {"2", "", "10", "ON"};
    static const char* const alarms[] = {"On", "", "ALARM", "OFF "};
    QList<QByteArray> fields = row.split(';');
    switch (input.byte() % 8) {
    case 0:
        return row + ";1";
    case 1:
        return row.left(qsizetype(input.byte()) % (row.lastIndexOf(';') + 1));
    case 2:
        fields[3] = alarms[input.byte() % std::size(alarms)];
        break;
    case 3:
        fields[1 + input.byte() % 2] = numbers[input.byte() % std::size(numbers)];
        break;
    case 4:
        fields[0] = times[input.byte() % std::size(times)];
        break;
    case 5:
        fields[4 + input.byte() % 10] = outputs[input.byte() % std::size(outputs)];
        break;
    case 6:
        return input.byte() % 2 ? QByteArray() : QByteArray(" ");
    default: {
        QByteArray noise;
        for (unsigned n = input.byte() % 24; n > 0; --n)
            noise += char(input.byte());
        return noise.replace(';', ',');
    }
    }
    return fields.join(';');
}

QDateTime wallOf(qint64 moment, const QTimeZone& zone)
{
    return QDateTime::fromMSecsSinceEpoch(moment, zone);
}

qint64 readingOf(const QDateTime& wall)
{
    return QDateTime(wall.date(), wall.time(), Qt::UTC).toMSecsSinceEpoch();
}

void checkRaw(const CsvHistory& history, const QByteArray& bytes, const QDateTime& created)
{
    std::vector<HistorySample> samples;
    const bool read = history.readLog(bytes, created, samples);
    check(read == (created.isValid() && bytes.startsWith(CsvLog::header())));
    check(qsizetype(samples.size()) <= bytes.count('\n') + 1);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        check(std::isfinite(samples[i].temperature) && std::isfinite(samples[i].ph));
        if (i > 0) {
            // A row is never before the minute of the row above, nor days after it.
            check(samples[i].msecs >= samples[i - 1].msecs - 59 * Second);
            check(samples[i].msecs <= samples[i - 1].msecs + 3 * Day);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input(data, size);
    const unsigned mode = input.byte();
    const QTimeZone& zone = zones()[input.byte() % zones().size()];
    const QLocale& locale = locales()[input.byte() % locales().size()];
    const CsvHistory history(locale, zone);
    const CsvLog names(QStringLiteral("."), PcClock, locale);

    // The moment of creation, whole seconds, in years that a two-digit year can name.
    const int year = 1971 + int(input.word() % 98);
    qint64 moment = QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const QTimeZone::OffsetData change =
        zone.nextTransition(QDateTime(QDate(year, 1 + int(input.byte() % 12), 1), QTime(0, 0), Qt::UTC));
    if (mode & 2 && change.atUtc.isValid())
        moment = change.atUtc.toMSecsSinceEpoch() + (qint64(input.word() % 43200) - 21600) * Second;
    else
        moment += qint64(input.quad() % (365 * 86400)) * Second;
    const QDateTime creation = wallOf(moment, zone);
    QString name = names.fileDate(creation.date()) + QStringLiteral(" {") +
                   creation.toString(QStringLiteral("HHmmss")) + QStringLiteral("}");
    if (mode & 4)
        name +=
            QStringLiteral("    ") + names.fileDate(creation.date().addDays(3)) + QStringLiteral(" {000000}");
    name += QStringLiteral(".csv");
    const QDateTime created = history.creationTime(name);
    check(created.isValid() && created.date() == creation.date() && created.time() == creation.time());
    // A finished log's name gives its end as well; a log being written has none.
    const QDateTime ended = history.endTime(name);
    check(mode & 4 ? ended == QDateTime(creation.date().addDays(3), QTime(0, 0), Qt::UTC) : !ended.isValid());

    if (mode & 1) {
        // Raw: a name of the input's choosing, or the rows after the header.
        if (mode & 8) {
            const QString rawName = QString::fromLatin1(input.rest());
            const QDateTime raw = history.creationTime(rawName);
            check(!raw.isValid() || (raw.date().year() >= 1 && raw.date().year() <= 9999));
            const QDateTime rawEnd = history.endTime(rawName);
            check(!rawEnd.isValid() ||
                  (raw.isValid() && rawEnd.date().year() >= 1 && rawEnd.date().year() <= 9999));
            checkRaw(history, CsvLog::header() + "00:00:00;25,0;7,00;OFF;1;0;1;0;0;0;1;0;1;0\r\n", raw);
            PlainDating plain(zone);
            if (raw.isValid() && plain.start(readingOf(raw)))
                check(RowDating(zone, raw.date(), raw.time()).created() == plain.created());
        } else {
            checkRaw(history, (mode & 16 ? QByteArray() : CsvLog::header()) + input.rest(), created);
        }
        return 0;
    }

    QByteArray bytes = CsvLog::header();
    std::vector<WholeRow> whole;
    bool closeSteps = true;
    const qint64 createdMoment = moment;
    moment += qint64(input.byte() % 2) * Second; // the first row takes the clock again
    for (int row = 0; row < MostRows && !input.empty(); ++row) {
        const unsigned kind = input.byte();
        if (row > 0) {
            const unsigned step = input.word();
            static const qint64 steps[] = {step % 90, 30 + step % 61, step % 1200, qint64(step) * 3};
            const qint64 seconds = steps[(kind >> 4) % 4];
            closeSteps = closeSteps && seconds <= 20 * 60;
            moment += seconds * Second;
        }
        const bool withSeconds = row == 0 || (kind & 7) == 7;
        const QDateTime wall = wallOf(moment, zone);
        MonitorState state;
        const unsigned values = input.word();
        state.temperatureText = QStringLiteral("%1.%2").arg(10 + values % 40).arg(values / 40 % 10);
        state.phText = QStringLiteral("%1.%2")
                           .arg(4 + values / 400 % 6)
                           .arg(values / 2400 % 100, 2, 10, QLatin1Char('0'));
        state.temperatureAlarm = int(kind >> 6 & 1);
        const unsigned outputs = input.word();
        for (std::size_t i = 0; i < state.letters.size(); ++i)
            state.letters[i] = outputs >> i & 1 ? QStringLiteral("A") : QStringLiteral("-");
        QByteArray text = names.row(state, wall.time(), withSeconds).toLatin1();
        if ((kind & 7) == 5) {
            text = spoilt(text, input);
        } else {
            const int seconds = wall.time().msecsSinceStartOfDay() / 1000;
            whole.push_back({withSeconds ? seconds : seconds - seconds % 60, withSeconds,
                             moment - floorMod(readingOf(wall), withSeconds ? Second : Minute),
                             number(state.temperatureText), number(state.phText), state.alarmOn()});
        }
        bytes += text + ((kind & 7) == 6 ? "\n" : "\r\n");
    }
    // A last row without its line end still counts.
    if (mode & 8 && bytes.size() > CsvLog::header().size() && bytes.endsWith("\r\n"))
        bytes.chop(2);

    std::vector<HistorySample> samples;
    check(history.readLog(bytes, created, samples));
    check(samples.size() == whole.size());
    PlainDating plain(zone);
    check(plain.start(readingOf(creation)));
    RowDating dating(zone, creation.date(), creation.time());
    check(dating.created() == plain.created());
    // A creation in the second pass of an hour put back reads as the first.
    const bool truthKnown = closeSteps && plain.created() == createdMoment;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const WholeRow& row = whole[i];
        const HistorySample& sample = samples[i];
        check(sample.msecs == plain.next(row.secondsOfDay, row.withSeconds));
        check(!truthKnown || sample.msecs == row.written);
        check(sample.temperature == row.temperature && sample.ph == row.ph && sample.alarm == row.alarm);
    }
    return 0;
}
