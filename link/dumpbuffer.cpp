#include "link/dumpbuffer.h"

#include <algorithm>

namespace {

const QString CutMark = QStringLiteral("…");

QString lineText(const QByteArray& kept, bool cut)
{
    const QString text = QString::fromLatin1(kept);
    return cut ? text + CutMark : text;
}

} // namespace

void DumpBuffer::clear()
{
    m_lines.clear();
    m_partial.clear();
    m_pendingCr = false;
    m_cut = false;
    m_taken = 0;
}

qsizetype DumpBuffer::append(QByteArrayView data)
{
    qsizetype taken = 0;
    while (taken < data.size() && !isComplete())
        takeCharacter(data[taken++]);
    m_taken += taken;
    return taken;
}

void DumpBuffer::takeCharacter(char c)
{
    if (m_pendingCr) {
        m_pendingCr = false;
        if (c == '\n') {
            endLine();
            return;
        }
        keep('\r');
    }
    if (c == '\r')
        m_pendingCr = true;
    else
        keep(c);
}

void DumpBuffer::keep(char c)
{
    if (m_partial.size() < MaxLineLength)
        m_partial.append(c);
    else
        m_cut = true;
}

void DumpBuffer::endLine()
{
    m_lines.append(lineText(m_partial, m_cut));
    m_partial.clear();
    m_cut = false;
}

int DumpBuffer::lineCount() const
{
    const bool partialBegun = !m_partial.isEmpty() || m_pendingCr || m_cut;
    return int(m_lines.size()) + (partialBegun ? 1 : 0);
}

QString DumpBuffer::line(int index) const
{
    if (index >= 0 && index < m_lines.size())
        return m_lines.at(index);
    if (index == m_lines.size() && lineCount() > index) {
        QString text = lineText(m_partial, m_cut);
        return m_pendingCr ? text + u'\r' : text;
    }
    return QString();
}

int DumpBuffer::progress() const
{
    return std::min(100, int(100LL * lineCount() / DecodableLines));
}
