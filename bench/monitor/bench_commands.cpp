// The service carrying out a command: from a clock command published to a Mosquitto on
// loopback to its first byte on the controller's line, and from the goodbye's last "#" to
// the next frame decoded (the controller's frame written as soon as that "#" arrives).
// Medians of 20 rounds by default.
// Usage: bench_commands [rounds]
#include "service/headless.h"
#include "tests/monitor/commandfixture.h"
#include "tests/support/ptyfixture.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <termios.h>
#include <thread>

namespace {

// A steady clock, so stamps taken on the controller thread and on the main thread can be
// subtracted from one another.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sorts its own copy; with an even count this is the upper of the two middle values, and an empty
// list gives 0.
double medianMs(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    return ns.empty() ? 0.0 : double(ns[ns.size() / 2]) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    Broker broker;
    Commander commander(broker);
    if (!commander.waitUntilReady()) {
        std::fprintf(stderr, "bench_commands: no broker\n");
        return 1;
    }
    Pty pty;
    // Raw mode on the master turns off canonical input, echo and character translation, so bytes
    // cross the line unchanged and reads return as soon as data arrives.
    termios raw{};
    tcgetattr(pty.master(), &raw);
    cfmakeraw(&raw);
    tcsetattr(pty.master(), TCSANOW, &raw);
    QTemporaryDir dir;
    FixedClock clock;
    HeadlessOptions options;
    QString error;
    // The parse result is not checked; the options point the service at the pty's slave, a
    // temporary log folder and the loopback broker, with clock named under --commands.
    HeadlessOptions::parse({"monitor", "--headless", "--port", pty.slavePath(), "--log-dir", dir.path(),
                            "--name", "tank", "--mqtt", broker.url(), "--commands", "clock"},
                           &options, &error);
    HeadlessMonitor monitor(options, clock);
    // Waits up to 10 s for the command subscription, so the first round's command is not published
    // before the service can receive it.
    if (!monitor.start(&error) || !QTest::qWaitFor([&] { return monitor.isListeningForCommands(); }, 10000)) {
        std::fprintf(stderr, "bench_commands: the service did not start: %s\n", qPrintable(error));
        return 1;
    }

    std::atomic<qint64> firstByte{0};
    std::atomic<qint64> lastHash{0};
    std::atomic<bool> stop{false};
    const QByteArray nextFrame = frame().toLatin1();
    std::thread controller([&] {
        QByteArray heard;
        while (!stop) {
            pollfd p{pty.master(), POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buf[256];
            const ssize_t n = ::read(pty.master(), buf, sizeof buf);
            if (n <= 0)
                continue;
            const qint64 at = nowNs();
            qint64 none = 0;
            // Only the first read of a round stores its time: the exchange succeeds only while the
            // value is still 0, which the main loop restores before each command.
            firstByte.compare_exchange_strong(none, at);
            heard.append(buf, n);
            // The goodbye's tail is matched on everything heard since the last match; the buffer
            // is then cleared and the frame written at once, stamped with the time of the read
            // that completed it.
            if (heard.endsWith("*endwork#*endwork#")) {
                heard.clear();
                lastHash = at;
                [[maybe_unused]] const ssize_t written =
                    ::write(pty.master(), nextFrame.constData(), size_t(nextFrame.size()));
            }
        }
    });
    qint64 decoded = 0;
    // Set on the main thread, where the round's wait also runs; a frame counts only if decoded
    // after lastHash.
    QObject::connect(&monitor.session(), &MonitorSession::frameDecoded, [&] { decoded = nowNs(); });

    std::vector<qint64> toFirstByte;
    std::vector<qint64> toFrame;
    for (int i = 0; i < rounds; ++i) {
        firstByte = 0;
        lastHash = 0;
        decoded = 0;
        const qint64 asked = nowNs();
        commander.ask(QStringLiteral("clock"), "PRESS");
        // A round ends when the goodbye was heard and a frame decoded after it; a 10 s timeout
        // ends the loop, keeping the rounds already done.
        if (!QTest::qWaitFor([&] { return lastHash != 0 && decoded > lastHash; }, 10000)) {
            std::fprintf(stderr, "bench_commands: round %d did not finish\n", i + 1);
            break;
        }
        toFirstByte.push_back(firstByte - asked);
        toFrame.push_back(decoded - lastHash);
        QTest::qWait(50);
    }
    // The controller's 20 ms poll lets it see the flag soon after, and it is joined before the
    // service stops.
    stop = true;
    controller.join();
    monitor.stop();

    std::printf("rounds: %zu\n", toFirstByte.size());
    std::printf(
        "command published to first byte on the line: median %.2f ms, min %.2f, max %.2f (target < 100)\n",
        medianMs(toFirstByte), double(*std::min_element(toFirstByte.begin(), toFirstByte.end())) / 1e6,
        double(*std::max_element(toFirstByte.begin(), toFirstByte.end())) / 1e6);
    std::printf("goodbye's last '#' to the next frame decoded: median %.2f ms, min %.2f, max %.2f\n",
                medianMs(toFrame), double(*std::min_element(toFrame.begin(), toFrame.end())) / 1e6,
                double(*std::max_element(toFrame.begin(), toFrame.end())) / 1e6);
    return 0;
}
