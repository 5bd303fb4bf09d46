#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <optional>
#include <vector>

// One row of a monitor log, or one live frame: when, what, and whether an alarm was on.
struct HistorySample
{
    qint64 msecs = 0; // since the epoch
    float temperature = 0;
    float ph = 0;
    bool alarm = false;
};

// What the log folder gave: every readable row in time order, and the files passed over.
struct HistoryReading
{
    std::vector<HistorySample> samples;
    QStringList skipped; // names (without the folder) of what could not be read as a log
};

// When each row of one log was written. A row holds only the PC's time of day: to the
// second in the first row, to the minute after it. The rows were written in time order
// after the moment in the log's name, so each row is the first moment, not before the row
// above it, at which the PC's clock read the row's time; a row stands for its whole minute
// (or second), so a row of the same minute as the row above is not a day later. The clock's
// own turns are followed through the time zone: midnight, and summer time, whose hour put
// back in autumn is no new day.
class RowDating
{
public:
    // `date` and `time` as the log's name gives them, on the PC's clock in `zone`.
    RowDating(const QTimeZone& zone, const QDate& date, const QTime& time);

    // The moment (msecs since the epoch) at which the PC's clock first read the name's time;
    // for a time that clock skipped, the moment it jumped past it.
    qint64 created() const { return m_created; }
    // The moment of the next row, written at `secondsOfDay` on the PC's clock, with or
    // without its seconds.
    qint64 next(int secondsOfDay, bool withSeconds);

private:
    // A stretch of time over which the zone's offset from UTC does not change.
    struct Stretch
    {
        qint64 from = 0;
        qint64 until = 0;  // the next change, excluded
        qint64 offset = 0; // msecs
    };
    const Stretch& stretchAt(qint64 msecs);
    // A clock reading's msecs since its midnight.
    qint64 timeOfDay(qint64 reading);

    QTimeZone m_zone;
    Stretch m_stretch;
    bool m_haveStretch = false;
    qint64 m_created = 0;
    qint64 m_last = 0;     // the row above, or the creation
    qint64 m_dayStart = 0; // a midnight of the clock, near the row above
};

// Reads the monitor's own CSV logs back: the day of each row comes from the log's name,
// its moment from RowDating.
class CsvHistory
{
public:
    // The most a log file may hold: a day at one row a second is 86,400 rows, 3.8 MB at the
    // 44 bytes of a row as the monitor writes it, 6.2 MB at 72 (longer numbers and time
    // separators); 16 MiB leaves room beyond that. At the usual one row a minute it holds
    // some 380,000 rows, eight months of one log.
    static constexpr qint64 MaxFileBytes = qint64(16) * 1024 * 1024;

    explicit CsvHistory(const QLocale& locale = QLocale::system(),
                        const QTimeZone& zone = QTimeZone::systemTimeZone());

    // Every "*.csv" of the folder; whatever is not a readable log is skipped and named.
    // `stop`, asked before each file, ends the reading early with what was read so far.
    HistoryReading readFolder(const QString& directory, const std::function<bool()>& stop = {}) const;
    // One file appended to `into`; false when it is not a regular file of a readable size
    // holding a log.
    bool readFile(const QString& path, std::vector<HistorySample>& into) const;
    // A log's bytes appended to `into`; `created` is the reading of its name.
    bool readLog(const QByteArray& bytes, const QDateTime& created, std::vector<HistorySample>& into) const;
    // The PC's clock reading in the log's name, when the log was created: its date() and
    // time() as written (held as UTC, so that no zone's rule changes them); invalid when
    // the name does not tell.
    QDateTime creationTime(const QString& fileName) const;
    // The PC's clock reading at which a finished log was given its final name, as
    // creationTime() gives it; invalid for a log still being written.
    QDateTime endTime(const QString& fileName) const;

    // A row as streamFolder() hands it on: `order` is its place among rows of the same
    // moment in readFolder() (the file's place by name, then the row's in the file).
    using RowSink = std::function<void(const HistorySample& sample, quint64 order)>;
    // The rows readFolder() would give within [from, to] (without `from`: from the first)
    // in the same order, and the nearest row on either side of it, read only from the logs
    // whose names' times can hold them: one file at a time, so that what is held is one
    // log, not the folder. Rows outside the range may come too, in any order among
    // themselves; the nearest row before the range comes first. `skipped` gets what could
    // not be read of the logs looked at. False when `stop`, asked between files and every
    // few thousand rows, ended it.
    bool streamFolder(const QString& directory, std::optional<qint64> from, qint64 to, const RowSink& sink,
                      QStringList* skipped, const std::function<bool()>& stop = {}) const;

private:
    struct LogFile;
    QDateTime stampTime(const QString& dateText, const QString& timeText) const;
    bool parseLog(const QByteArray& bytes, const QDateTime& created, std::vector<HistorySample>& into,
                  const std::function<bool()>& stop, bool* stopped) const;
    bool readLogFile(const LogFile& file, std::vector<HistorySample>& into, const std::function<bool()>& stop,
                     bool* stopped) const;
    // The first and the last moment a log of this name can hold a row, in msecs.
    qint64 earliestRow(const QDateTime& created) const;
    qint64 latestRow(const QDateTime& ended) const;

    QLocale m_locale;
    QTimeZone m_zone;
    QString m_fileDateFormat;
};
