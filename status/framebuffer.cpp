#include "status/framebuffer.h"

void FrameBuffer::append(QStringView text)
{
    if (text.isEmpty())
        return;
    // A CR at the old end may pair with an LF at the start of the new piece.
    const qsizetype from = qMax<qsizetype>(0, m_text.size() - 1);
    m_text.append(text);
    findLineEnds(from);
    if (!m_discardingLine)
        return;
    if (!m_lineEnds.isEmpty()) {
        m_discardingLine = false;
        dropLines(1);
    } else {
        dropAllButTrailingCr();
    }
}

// A CR at the end may still pair with an LF in the next piece, so it stays.
void FrameBuffer::dropAllButTrailingCr()
{
    const bool endsInCr = m_text.endsWith(u'\r');
    m_text.clear();
    if (endsInCr)
        m_text.append(u'\r');
}

void FrameBuffer::clear()
{
    m_text.clear();
    m_lineEnds.clear();
    m_discardingLine = false;
}

void FrameBuffer::findLineEnds(qsizetype from)
{
    const qsizetype last = m_text.size() - 1;
    for (qsizetype i = from; i < last; ++i) {
        if (m_text.at(i) == u'\r' && m_text.at(i + 1) == u'\n') {
            m_lineEnds.append(i);
            ++i;
        }
    }
}

QString FrameBuffer::line(int index) const
{
    if (index < 0 || index >= completeLines())
        return QString();
    const qsizetype begin = index == 0 ? 0 : m_lineEnds.at(index - 1) + 2;
    return m_text.mid(begin, m_lineEnds.at(index) - begin);
}

void FrameBuffer::dropLines(int count)
{
    count = qMin(count, completeLines());
    if (count <= 0)
        return;
    const qsizetype cut = m_lineEnds.at(count - 1) + 2;
    m_text.remove(0, cut);
    m_lineEnds.remove(0, count);
    for (qsizetype& end : m_lineEnds)
        end -= cut;
}

void FrameBuffer::limit(qsizetype maxChars)
{
    while (m_text.size() > maxChars) {
        if (!m_lineEnds.isEmpty()) {
            dropLines(1);
            continue;
        }
        // One line without an end has grown too long: the rest of it can never be part of
        // a frame either, so it is dropped as it comes, until its CR LF.
        dropAllButTrailingCr();
        m_discardingLine = true;
    }
}
