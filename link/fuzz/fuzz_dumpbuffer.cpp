// Feeds arbitrary bytes to the download buffer in pieces whose sizes the input chooses, and
// checks what the buffer promises: never more lines than slots, lines no longer than the cut,
// nothing taken once complete, and the same result whatever the pieces.
#include "dumpbuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t step = 1 + data[0] % 64;
    const QByteArrayView input(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    DumpBuffer whole;
    whole.append(input);
    DumpBuffer pieces;
    for (qsizetype at = 0; at < input.size(); at += qsizetype(step))
        pieces.append(input.sliced(at, std::min<qsizetype>(qsizetype(step), input.size() - at)));

    if (whole.lineCount() != pieces.lineCount() || whole.size() != pieces.size())
        std::abort();
    if (whole.lineCount() > DumpBuffer::LineCount)
        std::abort();
    for (int k = 0; k <= whole.lineCount(); ++k) {
        if (whole.line(k) != pieces.line(k) || whole.line(k).size() > DumpBuffer::MaxLineLength + 2)
            std::abort();
    }
    if (whole.isComplete() && whole.append("1\r\n") != 0)
        std::abort();
    if (whole.progress() < 0 || whole.progress() > 100)
        std::abort();
    return 0;
}
