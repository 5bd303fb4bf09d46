#pragma once

#include "core/clock.h"
#include "status/statusframe.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

// The spreadsheet log: a file created at the first valid frame after the box was
// checked, one row per new controller minute after that, and a rename when logging
// ends. File errors throw FileError.
class CsvLog
{
public:
    CsvLog(const QString& directory, const Clock& clock, const QLocale& locale = QLocale::system());

    // Run once per valid frame, after the display shows it; `checked` is the log box.
    void logStep(bool checked, const MonitorState& state);
    // Gives an unfinished log its final name. A failed rename leaves the file under
    // its old name and is not retried.
    void stopStep();

    int rowCounter() const { return m_rowCounter; }
    // An unfinished log begun on another day of the PC's clock than today.
    bool isFromAnotherDay() const { return !m_finished && m_clock.now().date() != m_logDate; }
    bool isFinished() const { return m_finished; }
    QString logName() const { return m_logName; }

    static QByteArray header();
    // The outputs' names as the header gives them, in strip order.
    static QStringList outputNames();
    // One row without its line break, as text (before conversion to Windows-1250).
    QString row(const MonitorState& state, const QTime& time, bool withSeconds) const;
    // The short date with what a file name cannot hold turned into "-".
    QString fileDate(const QDate& date) const;
    // What a file name cannot hold turned into "-".
    static QString fileSafe(QString text);
    QString timeSeparator() const { return m_timeSeparator; }

private:
    void createLog(const MonitorState& state);
    void appendRow(const MonitorState& state);
    QString stamp(const QDateTime& when) const; // date + " {hhmmss}.csv"

    QString m_directory;
    const Clock& m_clock;
    QLocale m_locale;
    QString m_timeSeparator;
    int m_rowCounter = 1;
    bool m_finished = true;
    QString m_logName;
    QDate m_logDate;
};
