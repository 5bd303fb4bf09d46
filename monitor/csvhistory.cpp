/*
 * Turns a folder of the monitor's own CSV logs into one time-ordered list of samples. readFolder
 * hands each "*.csv" file, in name order, to readFile. readFile dates the log from its file name
 * through creationTime, checks the header, and parses every line with readRow, which uses readTime
 * and readNumber. A row that does not parse is dropped and the rest of the file is kept; a file
 * whose name or header does not fit adds no rows and is listed as skipped.
 */
#include "monitor/csvhistory.h"

#include "monitor/csvlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <map>

namespace {

// A row holds the time, the temperature, the pH, the alarm word and ten outputs that must each be
// "0" or "1".
constexpr int FieldCount = 14;

struct Field
{
    const char* begin;
    const char* end;
};

bool readNumber(const Field& field, float& value)
{
    // The log writes a decimal comma; from_chars knows only the point and no locale.
    char text[16];
    const auto length = field.end - field.begin;
    // Empty fields and fields of 16 characters or more are refused before the copy, so the buffer
    // cannot overflow. For example "23,5" becomes "23.5" and reads as 23.5, while "23,5x" fails
    // because end stops short of the text's end.
    if (length <= 0 || length >= qsizetype(sizeof text))
        return false;
    std::copy(field.begin, field.end, text);
    std::replace(text, text + length, ',', '.');
    const auto [end, error] = std::from_chars(text, text + length, value);
    return error == std::errc() && end == text + length;
}

// "hh:mm" or "hh:mm:ss" with whatever separator the PC used: the runs of digits.
bool readTime(const Field& field, int& secondsOfDay)
{
    // For example "07:05" gives the runs 7 and 5 with the seconds left at 0, so 25500; "7.05.09"
    // gives 25509. A run of three digits, a fourth run or fewer than two runs refuses the field.
    int parts[3] = {0, 0, 0};
    int count = 0;
    const char* p = field.begin;
    while (p < field.end) {
        if (*p < '0' || *p > '9') {
            ++p;
            continue;
        }
        if (count == 3)
            return false;
        int n = 0;
        int digits = 0;
        while (p < field.end && *p >= '0' && *p <= '9') {
            n = n * 10 + (*p++ - '0');
            if (++digits > 2)
                return false;
        }
        parts[count++] = n;
    }
    if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return false;
    secondsOfDay = parts[0] * 3600 + parts[1] * 60 + parts[2];
    return true;
}

// One row; false when it is not a whole row of the log.
bool readRow(const char* begin, const char* end, int& secondsOfDay, HistorySample& sample)
{
    Field fields[FieldCount];
    int count = 0;
    const char* start = begin;
    for (const char* p = begin;; ++p) {
        // A separator after the fourteenth field means too many fields and refuses the row; an
        // empty line yields one empty field and is refused by the count.
        if (p == end || *p == ';') {
            if (count == FieldCount)
                return false;
            fields[count++] = {start, p};
            if (p == end)
                break;
            start = p + 1;
        }
    }
    if (count != FieldCount || !readTime(fields[0], secondsOfDay) ||
        !readNumber(fields[1], sample.temperature) || !readNumber(fields[2], sample.ph))
        return false;
    const QByteArrayView alarm(fields[3].begin, fields[3].end - fields[3].begin);
    if (alarm != "ON" && alarm != "OFF")
        return false;
    sample.alarm = alarm == "ON";
    for (int i = 4; i < FieldCount; ++i) {
        const QByteArrayView output(fields[i].begin, fields[i].end - fields[i].begin);
        if (output != "0" && output != "1")
            return false;
    }
    return true;
}

} // namespace

CsvHistory::CsvHistory(const QLocale& locale) : m_locale(locale)
{
    // The log's name holds the short date with what a file name cannot hold turned into
    // "-"; the same change to the format reads it back.
    m_fileDateFormat = CsvLog::fileSafe(m_locale.dateFormat(QLocale::ShortFormat));
}

QDateTime CsvHistory::creationTime(const QString& fileName) const
{
    // The lazy first group takes everything before the first " {dddddd}", which is the date; the
    // six digits are the time of day.
    static const QRegularExpression stamp(QStringLiteral("^(.+?) \\{([0-9]{6})\\}"));
    const QRegularExpressionMatch match = stamp.match(fileName);
    if (!match.hasMatch())
        return {};
    QDate date = m_locale.toDate(match.captured(1), m_fileDateFormat);
    if (!date.isValid())
        return {};
    // A two-digit year reads as 19xx; the logs are younger than that.
    if (!m_fileDateFormat.contains(QStringLiteral("yyyy")) && date.year() < 1970)
        date = date.addYears(100);
    // For example "{143005}" gives 14:30:05, while "{256000}" fails isValid, so the name gives no
    // time.
    const QTime time = QTime::fromString(match.captured(2), QStringLiteral("HHmmss"));
    if (!time.isValid())
        return {};
    return QDateTime(date, time);
}

bool CsvHistory::readFile(const QString& path, std::vector<HistorySample>& into) const
{
    const QDateTime created = creationTime(QFileInfo(path).fileName());
    if (!created.isValid())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const QByteArray header = CsvLog::header();
    // Checked before any row is parsed, so a false return never leaves rows of this file in
    // `into`.
    if (!bytes.startsWith(header))
        return false;

    // Local midnights are looked up once a day, not once a row.
    std::map<int, qint64> midnights;
    // Each midnight is built as a local QDateTime for the creation date plus `day`, so a day with
    // a clock change still starts at its own local midnight.
    auto midnight = [&](int day) {
        auto it = midnights.find(day);
        if (it == midnights.end())
            it = midnights
                     .emplace(day, QDateTime(created.date().addDays(day), QTime(0, 0)).toMSecsSinceEpoch())
                     .first;
        return it->second;
    };
    int day = 0;
    // Starts at the creation time, so a first row earlier than the time in the file name is
    // already taken to be on the next day.
    int previous = created.time().msecsSinceStartOfDay() / 1000;
    const char* p = bytes.constData() + header.size();
    const char* const end = bytes.constData() + bytes.size();
    while (p < end) {
        const char* lineEnd = std::find(p, end, '\n');
        const char* rowEnd = lineEnd;
        if (rowEnd > p && rowEnd[-1] == '\r')
            --rowEnd;
        // A row cut short (a copy that stopped early) fails to read and is left out.
        HistorySample sample;
        int secondsOfDay = 0;
        if (readRow(p, rowEnd, secondsOfDay, sample)) {
            // For example a row at 23:59:50 (86390) followed by one at 00:00:10 (10) moves to day
            // 1, and the second sample gets the midnight after the creation date plus 10000 ms.
            if (secondsOfDay < previous)
                ++day;
            previous = secondsOfDay;
            sample.msecs = midnight(day) + qint64(secondsOfDay) * 1000;
            into.push_back(sample);
        }
        p = lineEnd == end ? end : lineEnd + 1;
    }
    return true;
}

HistoryReading CsvHistory::readFolder(const QString& directory) const
{
    HistoryReading reading;
    const QDir folder(directory);
    const QStringList names = folder.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (!readFile(folder.filePath(name), reading.samples))
            reading.skipped << name;
    }
    // Name order need not be time order. The check skips the sort when the samples are already in
    // order, and stable_sort keeps samples with equal times in the order they were read.
    const auto earlier = [](const HistorySample& a, const HistorySample& b) { return a.msecs < b.msecs; };
    if (!std::is_sorted(reading.samples.begin(), reading.samples.end(), earlier))
        std::stable_sort(reading.samples.begin(), reading.samples.end(), earlier);
    return reading;
}
