#include "link/dumpbuffer.h"

#include <algorithm>
#include <array>

namespace {

const QString CutMark = QStringLiteral("…");

// What each line of a status frame holds: temperature and pH with a decimal point ("d" a
// digit), then three-digit codes: each output on or off, day or night, the weekday, hours,
// minutes and seconds after 100, and the status code.
struct FrameLineForm
{
    QStringView shape;
    int low = -1; // the codes from low to high, and `other`
    int high = -1;
    int other = -1;
};

constexpr std::array<FrameLineForm, DumpBuffer::FrameLines> FrameForms = {{
    {u"dd.d"},
    {u"d.dd"},
    {u"ddd", 101, 101, 201},
    {u"ddd", 102, 102, 202},
    {u"ddd", 103, 103, 203},
    {u"ddd", 104, 104, 204},
    {u"ddd", 105, 105, 205},
    {u"ddd", 106, 106, 206},
    {u"ddd", 107, 107, 207},
    {u"ddd", 108, 108, 208},
    {u"ddd", 109, 109, 209},
    {u"ddd", 110, 110, 210},
    {u"ddd", 111, 111, 211},
    {u"ddd", 100, 106},
    {u"ddd", 100, 123},
    {u"ddd", 100, 159},
    {u"ddd", 100, 159},
    {u"ddd", 110, 224},
}};

QString lineText(const QByteArray& kept, bool cut)
{
    const QString text = QString::fromLatin1(kept);
    return cut ? text + CutMark : text;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

bool DumpBuffer::isSlotText(QStringView text)
{
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), isDigit))
        return false;
    // The settings read a slot as a signed 32-bit number; leading zeros are allowed.
    qsizetype zeros = 0;
    while (zeros < text.size() && text[zeros] == u'0')
        ++zeros;
    const QStringView significant = text.sliced(zeros);
    const QStringView largest = u"2147483647";
    return significant.size() < largest.size() ||
           (significant.size() == largest.size() && significant.compare(largest) <= 0);
}

bool DumpBuffer::isFrameLine(QStringView text, int frameLine, bool cut)
{
    if (frameLine < 0 || frameLine >= FrameLines)
        return false;
    const FrameLineForm& form = FrameForms.at(frameLine);
    if (text.size() > form.shape.size() || (!cut && text.size() < form.shape.size()))
        return false;
    const QStringView tail = form.shape.sliced(form.shape.size() - text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (tail[i] == u'd' ? !isDigit(text[i]) : text[i] != tail[i])
            return false;
    }
    if (form.low < 0)
        return true;
    // A code's end: the rest of its digits came before the request.
    const auto endsCode = [&text](int code) { return QString::number(code).endsWith(text); };
    for (int code = form.low; code <= form.high; ++code) {
        if (endsCode(code))
            return true;
    }
    return form.other >= 0 && endsCode(form.other);
}

void DumpBuffer::clear()
{
    m_lines.clear();
    m_partial.clear();
    m_pendingCr = false;
    m_cut = false;
    m_overflow = false;
    m_taken = 0;
    m_firstMisfit = -1;
}

qsizetype DumpBuffer::append(QByteArrayView data)
{
    qsizetype taken = 0;
    // A line feed ahead of everything is the end of a line break whose CR came before the
    // request: nothing of the answer.
    if (m_taken == 0 && !data.isEmpty() && data.front() == '\n')
        ++taken;
    while (taken < data.size() && !isFull())
        takeCharacter(data[taken++]);
    if (taken < data.size())
        m_overflow = true;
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
    const int index = int(m_lines.size()) - 1;
    if (m_firstMisfit < 0 && !fits(index, m_lines.last()))
        m_firstMisfit = index;
}

bool DumpBuffer::fits(int index, const QString& text) const
{
    if (isSlotText(text))
        return true;
    // Line k of the answer can be line k or later of a frame, the first one cut.
    for (int frameLine = index; frameLine < FrameLines; ++frameLine) {
        if (isFrameLine(text, frameLine, index == 0))
            return true;
    }
    return false;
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

int DumpBuffer::faultLine(bool ended) const
{
    if (m_overflow)
        return LineCount + FrameLines;
    if (m_firstMisfit >= 0)
        return m_firstMisfit;
    if (!ended)
        return -1;
    const int count = lineCount();
    // A last line without its break, now that nothing more comes.
    if (count > m_lines.size() && !isSlotText(line(count - 1)))
        return count - 1;
    if (count < LineCount)
        return -1;
    // Lines beyond a dump are a frame's tail ahead of the head, or the answer is no dump.
    const int head = count - LineCount;
    for (int k = 0; k < head; ++k) {
        if (!isFrameLine(line(k), FrameLines - head + k, k == 0))
            return LineCount;
    }
    for (int k = head; k < std::min(count, FrameLines); ++k) {
        if (!isSlotText(line(k)))
            return k;
    }
    return -1;
}

DumpBuffer::Verdict DumpBuffer::verdict(bool ended) const
{
    if (faultLine(ended) >= 0)
        return Verdict::NotADump;
    if (!ended)
        return Verdict::Pending;
    return lineCount() < LineCount ? Verdict::Short : Verdict::Dump;
}

QString DumpBuffer::slotText(int slot) const
{
    return line(std::max(0, lineCount() - LineCount) + slot);
}
