#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Received text divided at CR LF into complete lines and the unfinished rest. Lines are
// taken off the front as frames are judged, so whatever follows a frame stays for the next.
class FrameBuffer
{
public:
    void append(QStringView text);
    void clear();

    const QString& text() const { return m_text; }
    int completeLines() const { return int(m_lineEnds.size()); }
    // A complete line without its break; index < completeLines().
    QString line(int index) const;
    // Removes the first `count` complete lines with their breaks.
    void dropLines(int count);
    // Keeps at most `maxChars` characters of text that has not yet made a frame: lines are
    // dropped from the front, and a single line longer than that is discarded up to its end.
    void limit(qsizetype maxChars);

private:
    void findLineEnds(qsizetype from);
    void dropAllButTrailingCr();

    QString m_text;
    // Position of the CR of every CR LF in m_text.
    QList<qsizetype> m_lineEnds;
    // The front of the stream is the middle of an overlong line: nothing counts until its CR LF.
    bool m_discardingLine = false;
};
