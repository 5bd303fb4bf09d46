// Feeds a dump to the download buffer in pieces whose sizes the input chooses and compares it
// with a plain reading of the same characters: lines end at CR LF, a line keeps at most the
// cut length, nothing is taken once a frame's lines beyond the last slot's are ended, a line
// feed ahead of everything is skipped, and the pieces do not matter. The buffer's verdict is
// compared with a judge written from the rules: a dump is numbers only, one a line, exactly
// one line a slot, with at most the tail of a status frame ahead of it, which slotText() leaves
// out. The input may start the dump with well-formed lines up to just short of or past the
// decodable and complete ends, so those are reached as easily as the first line.
#include "link/dumpbuffer.h"

#include <QList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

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
    qsizetype i = before == 0 && text.startsWith('\n') ? 1 : 0;
    while (i < text.size() && r.ended() < DumpBuffer::LineCount + DumpBuffer::FrameLines) {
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

// The tail of a status frame from its third line on, as it comes ahead of a dump's head.
const QByteArray FrameTail("101\r\n202\r\n203\r\n104\r\n105\r\n206\r\n207\r\n208\r\n209\r\n110\r\n111\r\n"
                           "103\r\n114\r\n105\r\n109\r\n111\r\n");

// Buffers made once (copies share their lines): 0 to 3 well-formed lines, then 2039, then
// 2039 of which the first 16 are a frame's tail; `variant` picks one.
const DumpBuffer& prefilled(int variant)
{
    static const QList<DumpBuffer> buffers = [] {
        QList<DumpBuffer> made;
        for (int count : {0, 1, 2, 3, DumpBuffer::DecodableLines - 8, DumpBuffer::DecodableLines - 8 - 16}) {
            DumpBuffer b;
            if (made.size() == 5)
                b.append(FrameTail);
            for (int k = 0; k < count; ++k)
                b.append(QByteArray(QByteArray::number(k % 256) + "\r\n"));
            made.append(b);
        }
        return made;
    }();
    return buffers[variant];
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

bool slotOk(const std::string& line)
{
    if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const std::string significant = line.substr(std::min(line.find_first_not_of('0'), line.size()));
    return significant.size() <= 10 && (significant.empty() || std::stoll(significant) <= 2147483647LL);
}

// A frame's line, or with `cut` the end of one: some text the line can hold ends with it.
bool frameOk(const std::string& line, int frameLine, bool cut)
{
    const auto fits = [&](const std::string& full) {
        return cut ? full.size() >= line.size() &&
                         full.compare(full.size() - line.size(), line.size(), line) == 0
                   : full == line;
    };
    if (frameLine <= 1) {
        // Temperature "dd.d" and pH "d.dd": every digit in turn.
        static const std::regex temperature(R"(\d\d\.\d)");
        static const std::regex ph(R"(\d\.\d\d)");
        const std::string full = frameLine == 0 ? "00.0" : "0.00";
        if (line.size() > full.size() || (!cut && line.size() < full.size()))
            return false;
        return std::regex_match(full.substr(0, full.size() - line.size()) + line,
                                frameLine == 0 ? temperature : ph);
    }
    QList<int> codes;
    if (frameLine <= 12)
        codes = {99 + frameLine, 199 + frameLine};
    const int ranges[][3] = {{13, 100, 106}, {14, 100, 123}, {15, 100, 159}, {16, 100, 159}, {17, 110, 224}};
    for (const auto& [lineNumber, low, high] : ranges) {
        for (int code = low; lineNumber == frameLine && code <= high; ++code)
            codes.append(code);
    }
    return std::any_of(codes.begin(), codes.end(), [&](int code) { return fits(std::to_string(code)); });
}

// The judge: `lines` all lines that count, `ended` of them with their break.
DumpBuffer::Verdict judge(const QList<std::string>& lines, int ended, bool overflow, bool over)
{
    using V = DumpBuffer::Verdict;
    if (overflow)
        return V::NotADump;
    for (int i = 0; i < ended; ++i) {
        bool fits = slotOk(lines[i]);
        for (int j = i; !fits && j < DumpBuffer::FrameLines; ++j)
            fits = frameOk(lines[i], j, i == 0);
        if (!fits)
            return V::NotADump;
    }
    if (!over)
        return V::Pending;
    const int n = int(lines.size());
    if (n > ended && !slotOk(lines.back()))
        return V::NotADump;
    if (n < DumpBuffer::LineCount)
        return V::Short;
    const int head = n - DumpBuffer::LineCount;
    for (int i = 0; i < n; ++i) {
        const bool ok =
            i < head ? frameOk(lines[i], DumpBuffer::FrameLines - head + i, i == 0) : slotOk(lines[i]);
        if (!ok)
            return V::NotADump;
    }
    return V::Dump;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const size_t step = 1 + data[0] % 64;
    // Half the inputs start near the decodable and complete ends, the rest at the first line.
    // Of those near the end, half have a frame's tail ahead of the head.
    const bool nearEnd = data[1] & 1;
    const int variant = nearEnd ? 4 + (data[1] >> 1 & 1) : data[2] % 4;
    QByteArray text;
    for (int k = 0; nearEnd && k < data[2] % 32; ++k)
        text += "7\r\n";
    text.append(reinterpret_cast<const char*>(data) + 3, qsizetype(size - 3));

    const DumpBuffer& start = prefilled(variant);
    const int base = start.lineCount();
    check(base == (variant < 4 ? variant : DumpBuffer::DecodableLines - 8));
    check(!start.isComplete());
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
    check(whole.isComplete() == (plain.ended() >= DumpBuffer::LineCount));
    check(whole.isFull() == (plain.ended() == DumpBuffer::LineCount + DumpBuffer::FrameLines));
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

    // The prefilled lines past a frame's reach are numbers, made so: only the others are read.
    QList<std::string> all;
    for (int k = 0; k < expectedCount; ++k)
        all.append(k < DumpBuffer::FrameLines || k >= base - 1 ? whole.line(k).toStdString() : "0");
    const bool overflow = plain.taken < text.size();
    for (const bool over : {false, true}) {
        const DumpBuffer::Verdict verdict = whole.verdict(over);
        check(verdict == judge(all, plain.ended(), overflow, over) && pieces.verdict(over) == verdict);
        check((whole.faultLine(over) >= 0) == (verdict == DumpBuffer::Verdict::NotADump));
        if (verdict == DumpBuffer::Verdict::Dump) {
            const int head = expectedCount - DumpBuffer::LineCount;
            for (int slot = 0; slot < DumpBuffer::LineCount; ++slot)
                check(whole.slotText(slot) == whole.line(head + slot) &&
                      slotOk(whole.slotText(slot).toStdString()));
        }
    }
    if (whole.isFull()) {
        check(whole.append("1\r\n") == 0 && whole.size() == start.size() + plain.taken);
        check(whole.verdict(false) == DumpBuffer::Verdict::NotADump);
    }

    whole.clear();
    check(whole.lineCount() == 0 && whole.size() == 0 && whole.progress() == 0);
    return 0;
}
