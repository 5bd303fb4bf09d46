#include "status/csvhistory.h"

#include "core/regularfile.h"
#include "status/csvlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <tuple>

namespace {

constexpr int FieldCount = 14;
constexpr qint64 MinuteMsecs = qint64(60) * 1000;
constexpr qint64 DayMsecs = qint64(24) * 60 * MinuteMsecs;
constexpr qint64 JulianDayOfEpoch = 2440588; // 1970-01-01
// Far more changes of a zone's offset than a day can hold: the searches below end long
// before, and stop here whatever a zone's data says.
constexpr int MostStretches = 32;
// How often a long read asks whether to stop: a few milliseconds of rows.
constexpr int StopCheckRows = 4096;
constexpr qint64 Earliest = std::numeric_limits<qint64>::min();
constexpr qint64 Latest = std::numeric_limits<qint64>::max();

// "date {hhmmss}" at the start of a log's name, and after four blanks, that of its end.
const QRegularExpression& creationStamp()
{
    static const QRegularExpression stamp(QStringLiteral("^(.+?) \\{([0-9]{6})\\}"));
    return stamp;
}
const QRegularExpression& endStamp()
{
    static const QRegularExpression stamp(
        QStringLiteral("^.+? \\{[0-9]{6}\\}    (.+?) \\{([0-9]{6})\\}(?: \\([0-9]+\\))?\\.csv$"));
    return stamp;
}

qint64 floorMod(qint64 value, qint64 divisor)
{
    const qint64 rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

// A clock reading as msecs since 1970-01-01 00:00 read as if it were UTC.
qint64 readingOf(const QDate& date, const QTime& time)
{
    return (date.toJulianDay() - JulianDayOfEpoch) * DayMsecs + time.msecsSinceStartOfDay();
}

// Exact powers of ten as floats: a whole number below 2^24 divided by one is the nearest
// float to the quotient.
constexpr float PowersOfTen[] = {1e0F, 1e1F, 1e2F, 1e3F, 1e4F, 1e5F, 1e6F, 1e7F};
// Digits whose whole number stays below 2^24.
constexpr int ExactDigits = 7;

// A number as the log writes it, from `p` to the next ';': a sign, digits and a decimal
// comma; never an exponent, an infinity or "nan", which from_chars would take. Past the
// ';', or null when it is no such number.
const char* readNumber(const char* p, const char* end, float& value)
{
    const char* const begin = p;
    const bool negative = p < end && *p == '-';
    if (p < end && (negative || *p == '+'))
        ++p;
    const char* const digitsBegin = p;
    quint64 whole = 0; // wraps on a long field, which is refused below
    const auto readDigits = [&] {
        for (unsigned digit = 0; p < end && (digit = unsigned(*p) - '0') <= 9; ++p)
            whole = whole * 10 + digit;
    };
    readDigits();
    int digits = int(std::min<qsizetype>(p - digitsBegin, 16));
    int decimals = 0;
    if (p < end && (*p == ',' || *p == '.')) {
        const char* const decimalsBegin = ++p;
        readDigits();
        decimals = int(std::min<qsizetype>(p - decimalsBegin, 16));
        digits += decimals;
    }
    if (p == end || *p != ';' || digits == 0 || p - begin >= 16)
        return nullptr;
    if (digits <= ExactDigits) {
        value = float(whole) / PowersOfTen[decimals];
        if (negative)
            value = -value;
        return p + 1;
    }
    // Longer numbers, rare in a log, through from_chars, which knows only the point.
    char text[16];
    const auto size = p - digitsBegin;
    std::copy(digitsBegin, p, text);
    std::replace(text, text + size, ',', '.');
    const auto [last, error] = std::from_chars(text, text + size, value);
    if (error != std::errc() || last != text + size)
        return nullptr;
    if (negative)
        value = -value;
    return p + 1;
}

// "hh:mm" or "hh:mm:ss" with whatever separator the PC used: the runs of digits, from `p`
// to the next ';'. Past the ';', or null when it is no such time.
const char* readTime(const char* p, const char* end, int& secondsOfDay, bool& withSeconds)
{
    const auto digit = [](char c) { return unsigned(c) - '0' <= 9; };
    const auto separator = [&](char c) { return !digit(c) && c != ';'; };
    // As the monitor writes it, "hh:mm:ss;".
    if (end - p > 8 && digit(p[0]) && digit(p[1]) && separator(p[2]) && digit(p[3]) && digit(p[4]) &&
        separator(p[5]) && digit(p[6]) && digit(p[7]) && p[8] == ';') {
        const auto two = [](const char* q) { return (q[0] - '0') * 10 + (q[1] - '0'); };
        const int hours = two(p);
        const int minutes = two(p + 3);
        const int seconds = two(p + 6);
        if (hours > 23 || minutes > 59 || seconds > 59)
            return nullptr;
        secondsOfDay = hours * 3600 + minutes * 60 + seconds;
        withSeconds = true;
        return p + 9;
    }
    int parts[3] = {0, 0, 0};
    int count = 0;
    while (p < end && *p != ';') {
        if (*p < '0' || *p > '9') {
            ++p;
            continue;
        }
        if (count == 3)
            return nullptr;
        int n = 0;
        int digits = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            n = n * 10 + (*p++ - '0');
            if (++digits > 2)
                return nullptr;
        }
        parts[count++] = n;
    }
    if (p == end || count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return nullptr;
    secondsOfDay = parts[0] * 3600 + parts[1] * 60 + parts[2];
    withSeconds = count == 3;
    return p + 1;
}

// Eight bytes as one number, the first in the lowest byte.
quint64 eightBytes(const char* p)
{
    quint64 word = 0;
    std::memcpy(&word, p, sizeof word);
    return qFromLittleEndian(word);
}

// The ten outputs, "d;d;d;d;d;d;d;d;d;d" with each d "0" or "1", as three words of eight
// bytes, the last overlapping the second: a byte ORed with 1 is '1' only for '0' and '1'.
bool readOutputs(const char* p, const char* end)
{
    constexpr qsizetype Bytes = 10 * 2 - 1;
    constexpr quint64 DigitFirst = 0x3B313B313B313B31; // "1;1;1;1;"
    constexpr quint64 DigitFirstMask = 0x0001000100010001;
    constexpr quint64 SemicolonFirst = 0x313B313B313B313B; // ";1;1;1;1"
    constexpr quint64 SemicolonFirstMask = 0x0100010001000100;
    return end - p == Bytes && (eightBytes(p) | DigitFirstMask) == DigitFirst &&
           (eightBytes(p + 8) | DigitFirstMask) == DigitFirst &&
           (eightBytes(p + Bytes - 8) | SemicolonFirstMask) == SemicolonFirst;
}

// One row, [p, end) without its line end; false when it is not a whole row of the log: its
// 14 fields, the time, two numbers, "ON" or "OFF", and ten outputs of "0" or "1".
bool readRow(const char* p, const char* end, int& secondsOfDay, bool& withSeconds, HistorySample& sample)
{
    p = readTime(p, end, secondsOfDay, withSeconds);
    if (p)
        p = readNumber(p, end, sample.temperature);
    if (p)
        p = readNumber(p, end, sample.ph);
    if (!p)
        return false;
    if (end - p >= 3 && p[0] == 'O' && p[1] == 'N' && p[2] == ';') {
        sample.alarm = true;
        p += 3;
    } else if (end - p >= 4 && p[0] == 'O' && p[1] == 'F' && p[2] == 'F' && p[3] == ';') {
        sample.alarm = false;
        p += 4;
    } else {
        return false;
    }
    return readOutputs(p, end);
}

} // namespace

RowDating::RowDating(const QTimeZone& zone, const QDate& date, const QTime& time) : m_zone(zone)
{
    // The first moment at which the clock reads the name's time or later.
    const qint64 reading = readingOf(date, time);
    qint64 at = reading - DayMsecs; // before any zone's clock reads it
    for (int i = 0; i < MostStretches; ++i) {
        const Stretch& stretch = stretchAt(at);
        m_created = std::max(at, reading - stretch.offset);
        if (m_created < stretch.until)
            break;
        at = stretch.until;
    }
    m_last = m_created;
}

qint64 RowDating::next(int secondsOfDay, bool withSeconds)
{
    qint64 at = m_last;
    // A row without seconds may have been written in the same minute as the row above.
    if (!withSeconds)
        at -= qint32(timeOfDay(m_last + stretchAt(m_last).offset)) % qint32(MinuteMsecs);
    const qint64 wanted = qint64(secondsOfDay) * 1000;
    for (int i = 0; i < MostStretches; ++i) {
        const Stretch& stretch = stretchAt(at);
        // While the offset holds, the clock runs with UTC.
        const qint64 ahead = wanted - timeOfDay(at + stretch.offset);
        m_last = at + (ahead < 0 ? ahead + DayMsecs : ahead);
        if (m_last < stretch.until)
            break;
        at = stretch.until;
    }
    return m_last;
}

qint64 RowDating::timeOfDay(qint64 reading)
{
    // The day of the row above, most often: no division.
    if (reading < m_dayStart || reading - m_dayStart >= DayMsecs)
        m_dayStart = reading - floorMod(reading, DayMsecs);
    return reading - m_dayStart;
}

const RowDating::Stretch& RowDating::stretchAt(qint64 msecs)
{
    if (m_haveStretch && msecs >= m_stretch.from && msecs < m_stretch.until)
        return m_stretch;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    m_stretch = {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                 qint64(m_zone.offsetFromUtc(at)) * 1000};
    if (m_zone.hasTransitions()) {
        const QTimeZone::OffsetData next = m_zone.nextTransition(at);
        if (next.atUtc.isValid())
            m_stretch.until = std::max(next.atUtc.toMSecsSinceEpoch(), msecs + 1);
        const QTimeZone::OffsetData previous = m_zone.previousTransition(at.addMSecs(1));
        if (previous.atUtc.isValid())
            m_stretch.from = std::min(previous.atUtc.toMSecsSinceEpoch(), msecs);
    }
    m_haveStretch = true;
    return m_stretch;
}

CsvHistory::CsvHistory(const QLocale& locale, const QTimeZone& zone) : m_locale(locale), m_zone(zone)
{
    // The log's name holds the short date with what a file name cannot hold turned into
    // "-"; the same change to the format reads it back.
    m_fileDateFormat = CsvLog::fileSafe(m_locale.dateFormat(QLocale::ShortFormat));
}

QDateTime CsvHistory::creationTime(const QString& fileName) const
{
    const QRegularExpressionMatch match = creationStamp().match(fileName);
    return match.hasMatch() ? stampTime(match.captured(1), match.captured(2)) : QDateTime();
}

QDateTime CsvHistory::endTime(const QString& fileName) const
{
    const QRegularExpressionMatch match = endStamp().match(fileName);
    return match.hasMatch() ? stampTime(match.captured(1), match.captured(2)) : QDateTime();
}

QDateTime CsvHistory::stampTime(const QString& dateText, const QString& timeText) const
{
    QDate date = m_locale.toDate(dateText, m_fileDateFormat);
    if (!date.isValid())
        return {};
    // A two-digit year reads as 19xx; the logs are younger than that.
    if (!m_fileDateFormat.contains(QStringLiteral("yyyy")) && date.year() < 1970)
        date = date.addYears(100);
    if (date.year() < 1 || date.year() > 9999)
        return {};
    const QTime time = QTime::fromString(timeText, QStringLiteral("HHmmss"));
    if (!time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

bool CsvHistory::readFile(const QString& path, std::vector<HistorySample>& into) const
{
    const QDateTime created = creationTime(QFileInfo(path).fileName());
    if (!created.isValid())
        return false;
    // As far as it reached when it was opened: the monitor may be adding a row to it.
    const RegularFileRead read = readRegularFile(path, MaxFileBytes, Oversize::Refuse);
    return read.ok() && readLog(read.bytes, created, into);
}

bool CsvHistory::readLog(const QByteArray& bytes, const QDateTime& created,
                         std::vector<HistorySample>& into) const
{
    bool stopped = false;
    return parseLog(bytes, created, into, {}, &stopped);
}

bool CsvHistory::parseLog(const QByteArray& bytes, const QDateTime& created, std::vector<HistorySample>& into,
                          const std::function<bool()>& stop, bool* stopped) const
{
    const QByteArray header = CsvLog::header();
    if (!created.isValid() || !bytes.startsWith(header))
        return false;
    RowDating dating(m_zone, created.date(), created.time());
    const char* p = bytes.constData() + header.size();
    const char* const end = bytes.constData() + bytes.size();
    for (int line = 1; p < end; ++line) {
        if (stop && line % StopCheckRows == 0 && stop()) {
            *stopped = true;
            return false;
        }
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!lineEnd)
            lineEnd = end;
        const char* rowEnd = lineEnd;
        if (rowEnd > p && rowEnd[-1] == '\r')
            --rowEnd;
        // A row cut short (a copy that stopped early) fails to read and is left out.
        HistorySample sample;
        int secondsOfDay = 0;
        bool withSeconds = false;
        if (readRow(p, rowEnd, secondsOfDay, withSeconds, sample)) {
            sample.msecs = dating.next(secondsOfDay, withSeconds);
            into.push_back(sample);
        }
        p = lineEnd == end ? end : lineEnd + 1;
    }
    return true;
}

HistoryReading CsvHistory::readFolder(const QString& directory, const std::function<bool()>& stop) const
{
    HistoryReading reading;
    const QDir folder(directory);
    // Not files alone: a folder, a FIFO or a device named like a log is named as skipped.
    const QStringList names =
        folder.entryList({QStringLiteral("*.csv")},
                         QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        if (stop && stop())
            break;
        if (!readFile(folder.filePath(name), reading.samples))
            reading.skipped << name;
    }
    const auto earlier = [](const HistorySample& a, const HistorySample& b) { return a.msecs < b.msecs; };
    if (!std::is_sorted(reading.samples.begin(), reading.samples.end(), earlier))
        std::stable_sort(reading.samples.begin(), reading.samples.end(), earlier);
    return reading;
}

struct CsvHistory::LogFile
{
    QString path;
    QString name;
    int rank = 0; // its place by name
    QDateTime created;
    qint64 earliest = Earliest;
    qint64 latest = Latest;
};

qint64 CsvHistory::earliestRow(const QDateTime& created) const
{
    // A first row without seconds is dated to the start of its minute.
    return RowDating(m_zone, created.date(), created.time()).created() - MinuteMsecs;
}

qint64 CsvHistory::latestRow(const QDateTime& ended) const
{
    // The last moment the clock read the end: under the least offset in force about then,
    // which takes an hour the clock read twice in autumn.
    const qint64 reading = readingOf(ended.date(), ended.time());
    qint64 latest = Earliest;
    for (const qint64 at : {reading - DayMsecs, reading, reading + DayMsecs}) {
        const qint64 offset =
            qint64(m_zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(at, Qt::UTC))) * 1000;
        latest = std::max(latest, reading - offset);
    }
    return latest;
}

bool CsvHistory::readLogFile(const LogFile& file, std::vector<HistorySample>& into,
                             const std::function<bool()>& stop, bool* stopped) const
{
    // As far as it reached when it was opened: the monitor may be adding a row to it.
    const RegularFileRead read = readRegularFile(file.path, MaxFileBytes, Oversize::Refuse);
    return read.ok() && parseLog(read.bytes, file.created, into, stop, stopped);
}

bool CsvHistory::streamFolder(const QString& directory, std::optional<qint64> from, qint64 to,
                              const RowSink& sink, QStringList* skipped,
                              const std::function<bool()>& stop) const
{
    const QDir folder(directory);
    const QStringList names =
        folder.entryList({QStringLiteral("*.csv")},
                         QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    const qint64 lowest = from.value_or(Earliest);
    std::vector<LogFile> before; // logs wholly before the range, after it, and the rest
    std::vector<LogFile> after;
    std::vector<LogFile> within;
    std::vector<std::pair<int, QString>> passedOver;
    for (int rank = 0; rank < names.size(); ++rank) {
        LogFile log{folder.filePath(names[rank]), names[rank], rank, creationTime(names[rank])};
        if (!log.created.isValid()) {
            passedOver.emplace_back(rank, log.name);
            continue;
        }
        log.earliest = earliestRow(log.created);
        const QDateTime ended = endTime(log.name);
        // An end before the start (the PC's clock put back) tells nothing.
        if (ended.isValid())
            log.latest = std::max(latestRow(ended), log.earliest);
        if (log.earliest > to)
            after.push_back(std::move(log));
        else if (log.latest < lowest)
            before.push_back(std::move(log));
        else
            within.push_back(std::move(log));
    }
    const auto orderOf = [](const LogFile& log, size_t row) {
        return (quint64(log.rank) << 32) | quint64(row);
    };
    bool stopped = false;
    std::vector<HistorySample> rows;
    const auto read = [&](const LogFile& log) {
        rows.clear();
        if (readLogFile(log, rows, stop, &stopped))
            return true;
        if (!stopped)
            passedOver.emplace_back(log.rank, log.name);
        return false;
    };
    const auto finish = [&] {
        std::sort(passedOver.begin(), passedOver.end());
        for (const auto& [rank, name] : passedOver)
            *skipped << name;
        return !stopped;
    };

    // The one row outside the range nearest to it, by time and then by order, from `logs` in
    // the order given until `enough` says no log still to come can hold a nearer one; handed
    // to the sink. False when the read was stopped.
    using Nearest = std::optional<std::pair<HistorySample, quint64>>;
    const auto sinkNearest = [&](const std::vector<LogFile>& logs, const auto& enough, const auto& outside,
                                 const auto& nearer) {
        Nearest nearest;
        for (const LogFile& log : logs) {
            if ((stop && stop()) || enough(log, nearest))
                break;
            if (!read(log))
                continue;
            for (size_t i = 0; i < rows.size(); ++i) {
                const quint64 order = orderOf(log, i);
                if (outside(rows[i].msecs) &&
                    (!nearest || nearer(std::pair(rows[i].msecs, order),
                                        std::pair(nearest->first.msecs, nearest->second))))
                    nearest = {rows[i], order};
            }
        }
        if (stopped || (stop && stop())) {
            stopped = true;
            return false;
        }
        if (nearest)
            sink(nearest->first, nearest->second);
        return true;
    };

    // The nearest row before the range: the latest of the logs that end closest before it.
    std::sort(before.begin(), before.end(), [](const LogFile& a, const LogFile& b) {
        return std::tie(a.latest, a.rank) > std::tie(b.latest, b.rank);
    });
    const bool beforeRead = sinkNearest(
        before,
        [](const LogFile& log, const Nearest& nearest) {
            return nearest && log.latest < nearest->first.msecs;
        },
        [lowest](qint64 msecs) { return msecs < lowest; }, std::greater<>());
    if (!beforeRead)
        return finish();

    // The range: each log's rows in time order, merged with those of the logs begun before
    // them, and passed on once no log still to come can hold an earlier row.
    std::sort(within.begin(), within.end(), [](const LogFile& a, const LogFile& b) {
        return std::tie(a.earliest, a.rank) < std::tie(b.earliest, b.rank);
    });
    struct Row
    {
        HistorySample sample;
        quint64 order;
    };
    const auto earlier = [](const Row& a, const Row& b) {
        return std::pair(a.sample.msecs, a.order) < std::pair(b.sample.msecs, b.order);
    };
    std::vector<Row> pending; // rows no log read so far can precede, in time order
    std::vector<Row> merged;
    qint64 firstAfter = Latest; // the earliest row after the range the logs in it gave
    const auto give = [&](const Row& row) {
        if (row.sample.msecs > to)
            firstAfter = std::min(firstAfter, row.sample.msecs);
        sink(row.sample, row.order);
    };
    const auto byTime = [](const HistorySample& a, const HistorySample& b) { return a.msecs < b.msecs; };
    for (size_t i = 0; i < within.size(); ++i) {
        if (stop && stop()) {
            stopped = true;
            return finish();
        }
        const LogFile& file = within[i];
        const qint64 next = i + 1 < within.size() ? within[i + 1].earliest : Latest;
        if (read(file) && std::is_sorted(rows.begin(), rows.end(), byTime)) {
            // The usual log, in time order: merged with what waits as it is passed on, and
            // only what the next log may precede kept.
            size_t row = 0;
            size_t waiting = 0;
            for (;;) {
                const bool fromLog = row < rows.size() &&
                                     (waiting == pending.size() ||
                                      std::pair(rows[row].msecs, orderOf(file, row)) <
                                          std::pair(pending[waiting].sample.msecs, pending[waiting].order));
                if (fromLog) {
                    if (rows[row].msecs >= next)
                        break;
                    give({rows[row], orderOf(file, row)});
                    ++row;
                } else if (waiting < pending.size() && pending[waiting].sample.msecs < next) {
                    give(pending[waiting++]);
                } else {
                    break;
                }
            }
            std::vector<Row> rest;
            rest.reserve(rows.size() - row);
            for (; row < rows.size(); ++row)
                rest.push_back({rows[row], orderOf(file, row)});
            merged.clear();
            std::merge(pending.begin() + qsizetype(waiting), pending.end(), rest.begin(), rest.end(),
                       std::back_inserter(merged), earlier);
            std::swap(pending, merged);
            continue;
        }
        if (stopped)
            return finish();
        if (!rows.empty()) {
            // Rows out of time order (the PC's clock put back): sorted first.
            std::vector<Row> log;
            log.reserve(rows.size());
            for (size_t row = 0; row < rows.size(); ++row)
                log.push_back({rows[row], orderOf(file, row)});
            std::sort(log.begin(), log.end(), earlier);
            merged.clear();
            std::merge(pending.begin(), pending.end(), log.begin(), log.end(), std::back_inserter(merged),
                       earlier);
            std::swap(pending, merged);
        }
        auto ready = pending.begin();
        for (; ready != pending.end() && ready->sample.msecs < next; ++ready)
            give(*ready);
        pending.erase(pending.begin(), ready);
    }

    // The nearest row after the range: the earliest of the logs that begin closest after it.
    std::sort(after.begin(), after.end(), [](const LogFile& a, const LogFile& b) {
        return std::tie(a.earliest, a.rank) < std::tie(b.earliest, b.rank);
    });
    sinkNearest(
        after,
        [firstAfter](const LogFile& log, const Nearest& nearest) {
            return log.earliest > std::min(nearest ? nearest->first.msecs : Latest, firstAfter);
        },
        [to](qint64 msecs) { return msecs > to; }, std::less<>());
    return finish();
}
