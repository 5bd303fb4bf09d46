/*
 * Keeps the received text together with the CR position of each CR LF pair, and append extends
 * that index as text arrives. lineCount and line read only from the index, so clear must empty
 * both together.
 */
#include "link/linebuffer.h"

void LineBuffer::clear()
{
    m_text.clear();
    m_breaks.clear();
}

void LineBuffer::append(const QString& text)
{
    if (text.isEmpty())
        return;
    // A CR at the old end may pair with an LF at the start of the new piece.
    const qsizetype from = qMax<qsizetype>(0, m_text.size() - 1);
    m_text.append(text);
    const qsizetype last = m_text.size() - 1;
    for (qsizetype i = from; i < last; ++i) {
        if (m_text.at(i) == u'\r' && m_text.at(i + 1) == u'\n') {
            m_breaks.append(i);
            ++i;
        }
    }
}

const QString& LineBuffer::text() const
{
    return m_text;
}

int LineBuffer::lineCount() const
{
    const qsizetype afterLastBreak = m_breaks.isEmpty() ? 0 : m_breaks.last() + 2;
    // Example: "a\r\nb" has a break at 1, and afterLastBreak 3 < 4 adds a line, giving 2; "a\r\n"
    // gives 3 < 3, false, so 1 line.
    return int(m_breaks.size() + (afterLastBreak < m_text.size() ? 1 : 0));
}

QString LineBuffer::line(int index) const
{
    if (index < 0 || index >= lineCount())
        return QString();
    const qsizetype begin = index == 0 ? 0 : m_breaks.at(index - 1) + 2;
    const qsizetype end = index < m_breaks.size() ? m_breaks.at(index) : m_text.size();
    return m_text.mid(begin, end - begin);
}
