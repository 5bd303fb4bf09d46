// Feeds a dump to the download buffer in pieces whose sizes the input chooses and compares it
// with a plain reading of the same characters: lines end at CR LF, a line keeps at most the
// cut length, nothing is taken once the last slot's line is ended, and the pieces do not matter.
// The input may start the dump with well-formed lines up to just short of or past the
// decodable and complete ends, so those are reached as easily as the first line.
#include "link/dumpbuffer.h"

#include <QList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// What a plain reading of `text` finds after `before` lines already ended.
struct Reading
{
    int before = 0;
    QList<QByteArray> lines;
    QByteArray partial;
    qsizetype taken = 0;

    int ended() const { return before + int(lines.size()); }
};

Reading readPlainly(const QByteArray& text, int before)
{
    Reading r;
    r.before = before;
    qsizetype i = 0;
    while (i < text.size() && r.ended() < DumpBuffer::LineCount) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            r.lines.append(r.partial);
            r.partial.clear();
            i += 2;
        } else {
            r.partial.append(text[i++]);
        }
    }
    r.taken = i;
    return r;
}

// A buffer that already holds `lines` well-formed lines, made once: copies share its lines.
const DumpBuffer& prefilled(int lines)
{
    static const QList<DumpBuffer> buffers = [] {
        QList<DumpBuffer> made;
        for (int count : {0, 1, 2, 3, DumpBuffer::DecodableLines - 8}) {
            DumpBuffer b;
            for (int k = 0; k < count; ++k)
                b.append(QByteArray(QByteArray::number(k % 256) + "\r\n"));
            made.append(b);
        }
        return made;
    }();
    return buffers[lines < 4 ? lines : 4];
}

QString shown(QByteArray line, bool unfinished)
{
    // A CR ending the unfinished line may still become half of a line break: not yet text.
    const bool pendingCr = unfinished && line.endsWith('\r');
    if (pendingCr)
        line.chop(1);
    QString text = QString::fromLatin1(line.left(DumpBuffer::MaxLineLength));
    if (line.size() > DumpBuffer::MaxLineLength)
        text += u'…';
    return pendingCr ? text + u'\r' : text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const size_t step = 1 + data[0] % 64;
    // Half the inputs start near the decodable and complete ends, the rest at the first line.
    const bool nearEnd = data[1] & 1;
    const int base = nearEnd ? DumpBuffer::DecodableLines - 8 : data[2] % 4;
    QByteArray text;
    for (int k = 0; nearEnd && k < data[2] % 16; ++k)
        text += "7\r\n";
    text.append(reinterpret_cast<const char*>(data) + 3, qsizetype(size - 3));

    const DumpBuffer& start = prefilled(base);
    check(start.lineCount() == base && !start.isComplete());
    DumpBuffer whole = start;
    const qsizetype takenWhole = whole.append(text);
    DumpBuffer pieces = start;
    qsizetype takenPieces = 0;
    for (qsizetype at = 0; at < text.size(); at += qsizetype(step))
        takenPieces += pieces.append(
            QByteArrayView(text).sliced(at, std::min<qsizetype>(qsizetype(step), text.size() - at)));

    const Reading plain = readPlainly(text, base);
    check(takenWhole == plain.taken && takenPieces == plain.taken);
    check(whole.size() == start.size() + plain.taken && pieces.size() == whole.size());
    const int expectedCount = plain.ended() + (plain.partial.isEmpty() ? 0 : 1);
    check(whole.lineCount() == expectedCount && pieces.lineCount() == expectedCount);
    check(whole.isComplete() == (plain.ended() == DumpBuffer::LineCount));
    check(whole.isDecodable() == (expectedCount >= DumpBuffer::DecodableLines));
    check(start.lineCount() == base); // the shared lines were not changed through a copy
    for (int k = std::max(0, base - 1); k < expectedCount; ++k) {
        const QString expected = k < base            ? start.line(k)
                                 : k < plain.ended() ? shown(plain.lines[k - base], false)
                                                     : shown(plain.partial, true);
        check(whole.line(k) == expected && pieces.line(k) == expected);
    }
    check(whole.line(expectedCount).isEmpty());
    check(whole.progress() == std::min(100, 100 * expectedCount / DumpBuffer::DecodableLines));
    if (whole.isComplete())
        check(whole.append("1\r\n") == 0 && whole.size() == start.size() + plain.taken);

    whole.clear();
    check(whole.lineCount() == 0 && whole.size() == 0 && whole.progress() == 0);
    return 0;
}
