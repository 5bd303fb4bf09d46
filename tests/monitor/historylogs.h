#pragma once

// Monitor logs written into a folder under the names the monitor gives them, for the
// chart's history read locally and through the service.

#include "status/csvlog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

struct HistoryLogs
{
    QLocale locale{QLocale::Polish, QLocale::Poland};
    int stepSeconds = 60;
    qint64 rowsPerFile = 1440;

    QString fileName(const QDateTime& created) const
    {
        return CsvLog::fileSafe(locale.toString(created.date(), QLocale::ShortFormat)) +
               created.time().toString(QStringLiteral(" {HHmmss}")) + QStringLiteral(".csv");
    }

    // `rows` rows from `start`, one every stepSeconds, a new file every rowsPerFile rows.
    // The values wander and the alarm comes and goes, so that every column differs.
    bool write(const QString& folder, const QDateTime& start, qint64 rows) const
    {
        for (qint64 first = 0; first < rows; first += rowsPerFile) {
            const QDateTime created = start.addSecs(first * stepSeconds);
            QByteArray bytes = CsvLog::header();
            bytes.reserve(bytes.size() + rowsPerFile * 46);
            for (qint64 i = first; i < std::min(rows, first + rowsPerFile); ++i) {
                const QDateTime at = start.addSecs(i * stepSeconds);
                bytes += at.time().toString(QStringLiteral("HH:mm:ss")).toLatin1() + ';' + temperature(i) +
                         ';' + ph(i) + ';' + ((i / 40) % 9 == 0 ? "ON" : "OFF") + ";1;0;1;0;0;0;1;0;1;0\r\n";
            }
            QFile file(QDir(folder).filePath(fileName(created)));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return false;
        }
        return true;
    }
    static QByteArray temperature(qint64 i) { return QByteArray::number(240 + (i * 7) % 41).insert(2, ','); }
    static QByteArray ph(qint64 i) { return QByteArray::number(680 + (i * 13) % 57).insert(1, ','); }
};
