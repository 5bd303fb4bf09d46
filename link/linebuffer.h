#pragma once

#include <QList>
#include <QString>

// A receive buffer read as lines: the text is divided at CR LF; a last line that is
// still empty does not count ("a" CR LF "b" and "a" CR LF "b" CR LF both hold 2 lines,
// an empty buffer 0). A line is read without its break; a line past the end is empty.
class LineBuffer
{
public:
    void clear();
    void append(const QString& text);
    const QString& text() const;

    int lineCount() const;
    QString line(int index) const;

private:
    QString m_text;
    // Position of the CR of every CR LF, so counting and reading a line never re-split the text.
    QList<qsizetype> m_breaks;
};
