#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

// One row of a monitor log, or one live frame: when, what, and whether an alarm was on.
struct HistorySample
{
    qint64 msecs = 0; // since the epoch, local time as the log holds it
    float temperature = 0;
    float ph = 0;
    bool alarm = false;
};

// What the log folder gave: every readable row in time order, and the files passed over.
struct HistoryReading
{
    std::vector<HistorySample> samples;
    QStringList skipped; // file names (without the folder) that could not be read
};

// Reads the monitor's own CSV logs back. A log holds only the PC's time of day in its
// rows; the day comes from the file name the log was given when it was created, and a
// time earlier than the row before it means midnight has passed.
class CsvHistory
{
public:
    explicit CsvHistory(const QLocale& locale = QLocale::system());

    // Every "*.csv" of the folder; a file that is not one of our logs is skipped.
    HistoryReading readFolder(const QString& directory) const;
    // One file appended to `into`; false when the file is not a readable log.
    bool readFile(const QString& path, std::vector<HistorySample>& into) const;
    // When the log was created, from its name; invalid when the name does not tell.
    QDateTime creationTime(const QString& fileName) const;

private:
    QLocale m_locale;
    QString m_fileDateFormat;
};
