#pragma once

// Names holding a control character: a line break would split the line of a file they are
// written on, any other would reach a window or a terminal as it is. One table for every
// place that takes a name from outside.

#include <QString>
#include <QTest>

namespace ControlCharacters {

struct Row
{
    const char* name;
    QString text; // `base` where it says %1
};

inline QList<Row> rows()
{
    return {
        {"line feed at the end", QStringLiteral("%1\n")},
        {"carriage return inside", QStringLiteral("%1\rCOM9")},
        {"CR LF then a line", QStringLiteral("%1\r\n12")},
        {"tab", QStringLiteral("%1\t")},
        {"escape sequence", QStringLiteral("\x1b[2J%1")},
        {"NUL", QStringLiteral("%1") + QChar(0) + QStringLiteral("x")},
        {"DEL", QStringLiteral("%1\x7f")},
        {"C1 next line", QStringLiteral("%1") + QChar(0x85)},
    };
}

// A "name" column: `base` with each control character in turn.
inline void addRows(const QString& base)
{
    QTest::addColumn<QString>("name");
    for (const Row& row : rows())
        QTest::newRow(row.name) << row.text.arg(base);
}

} // namespace ControlCharacters
