#pragma once

#include "status/csvlog.h"
#include "tests/support/fixedclock.h"

#include <QFile>
#include <QStringList>
#include <map>

// A valid frame: 25.3 C, pH 7.02, heater, pump, B, timer 2 and fan on, day, Monday
// 09:30:05, status 112 (no alarm, blank indicator). `changes` replaces single lines.
inline QString frame(const std::map<int, QString>& changes = {},
                     const QString& lastBreak = QStringLiteral("\r\n"))
{
    QStringList lines = {"25.3", "7.02", "101", "202", "103", "204", "105", "206", "107",
                         "208",  "109",  "210", "111", "101", "109", "130", "105", "112"};
    for (const auto& [line, text] : changes)
        lines[line] = text;
    return lines.join(QStringLiteral("\r\n")) + lastBreak;
}

// A CSV log's lines without their CR LF.
inline QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
