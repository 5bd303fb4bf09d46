// Frames per second through the status frame parser, whole and in small pieces.
#include "bench/monitor/benchframes.h"
#include "status/statusframe.h"

#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

namespace {

// Times Frames frames through a single parser and prints the rate. A pieceSize of 0 or less feeds
// each frame whole; otherwise each frame arrives in slices of that many characters, so the parser
// has to join frames across calls.
void run(const char* name, int pieceSize)
{
    constexpr int Frames = 200000;
    QStringList frames;
    // The 600 frames vary the temperature and the clock, and each frame with i % 3 == 0 carries
    // status 215 instead of 112; the main loop cycles through them, so frame 600 repeats frame 0.
    for (int i = 0; i < 600; ++i)
        frames << benchFrame(QStringLiteral("2%1.%2").arg(i % 10).arg(i % 7), i,
                             i % 3 ? QStringLiteral("112") : QStringLiteral("215"));
    StatusFrameParser parser;
    int valid = 0;
    // Counts every callback from the parser, so the printout shows how many of the fed frames it
    // reported.
    const auto count = [&](const MonitorState&, const FrameDisplay&) { ++valid; };
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Frames; ++i) {
        const QString& text = frames[i % frames.size()];
        if (pieceSize <= 0) {
            parser.feed(text, count);
            continue;
        }
        // The last slice may be short: a 70-character frame in 16-character pieces is fed at 0,
        // 16, 32, 48 and 64, and the last piece is 6 characters long.
        for (qsizetype at = 0; at < text.size(); at += pieceSize)
            parser.feed(text.mid(at, pieceSize), count);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("%-28s %9.0f frames/s  (%d frames, %d valid, %.3f s)\n", name, Frames / seconds, Frames,
                valid, seconds);
}

} // namespace

int main()
{
    run("whole frame per event", 0);
    run("16-character pieces", 16);
    return 0;
}
