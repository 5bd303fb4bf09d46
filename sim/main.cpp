// kelvor-sim: a KELVOR II controller on a pseudo-terminal, for the demo and the
// end-to-end tests. See README.md.

#include "sim/controller.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

struct Options
{
    QByteArray linkPath;
    QByteArray recordPath;
    bool fast = false;
    bool frames = false;
    bool alarm = false;
    int malformedSeconds = 0;
};

// A 19200-baud line with 8N1 framing moves 1920 characters a second.
constexpr double CharsPerMs = 1.92;
// Status frames waiting unread beyond this are stale: nobody listens, so drop them.
constexpr int StaleBacklog = 256;

void usage()
{
    std::fprintf(stderr, "usage: kelvor-sim [--link PATH] [--record FILE] [--fast] [--frames] [--alarm] "
                         "[--malformed SECONDS]\n");
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--link" && hasValue)
            o.linkPath = argv[++i];
        else if (a == "--record" && hasValue)
            o.recordPath = argv[++i];
        else if (a == "--malformed" && hasValue)
            o.malformedSeconds = QByteArray(argv[++i]).toInt();
        else if (a == "--fast")
            o.fast = true;
        else if (a == "--frames")
            o.frames = true;
        else if (a == "--alarm")
            o.alarm = true;
        else
            return false;
    }
    return true;
}

qint64 nowUs(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        usage();
        return 2;
    }

    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("kelvor-sim: openpty");
        return 1;
    }
    // Raw both ways; the slave stays open here so that the master never sees a hang-up
    // between two clients.
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    cfsetspeed(&raw, B19200);
    tcsetattr(slave, TCSANOW, &raw);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    std::FILE* record = nullptr;
    if (!options.recordPath.isEmpty()) {
        record = std::fopen(options.recordPath.constData(), "w");
        if (!record) {
            std::perror("kelvor-sim: --record");
            return 1;
        }
    }
    if (!options.linkPath.isEmpty()) {
        // Replace an old link of ours, never a real file.
        struct stat st
        {
        };
        if (lstat(options.linkPath.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            unlink(options.linkPath.constData());
        if (symlink(name, options.linkPath.constData()) != 0) {
            std::perror("kelvor-sim: --link");
            return 1;
        }
    }

    std::printf("%s\n", name);
    std::fflush(stdout);

    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGHUP, SIG_IGN);

    Controller controller;
    const QDateTime local = QDateTime::currentDateTime();
    controller.setClock(local.time().msecsSinceStartOfDay() / 1000, local.date().dayOfWeek() % 7);

    const auto start = std::chrono::steady_clock::now();
    qint64 clockMs = 0;    // start-up time of the next clock second
    qint64 secondsRun = 0; // clock seconds since start, for the drift and --malformed
    QByteArray outgoing;   // the dump still to be sent
    qint64 paceFromMs = 0;
    qint64 pacedSent = 0;

    while (!g_stop) {
        pollfd p{master, POLLIN, 0};
        const int ready = poll(&p, 1, outgoing.isEmpty() ? 20 : 5);
        if (ready < 0 && errno != EINTR)
            break;
        const qint64 us = nowUs(start);
        const qint64 ms = us / 1000;

        if (ready > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                const QByteArray data(buf, n);
                if (record) {
                    for (const char c : data) {
                        const unsigned char u = static_cast<unsigned char>(c);
                        std::fprintf(record, "%lld\t%02x\t", static_cast<long long>(us), u);
                        if (u >= 0x20 && u < 0x7f)
                            std::fputc(c, record);
                        std::fputc('\n', record);
                    }
                    std::fflush(record);
                }
                const QByteArray answer = controller.receive(data, ms);
                if (!answer.isEmpty()) {
                    outgoing = answer;
                    paceFromMs = ms;
                    pacedSent = 0;
                }
            }
        }

        if (!outgoing.isEmpty()) {
            // At the line's pace unless told to hurry.
            qint64 due = options.fast ? outgoing.size() : qint64((ms - paceFromMs) * CharsPerMs) - pacedSent;
            due = std::min<qint64>(due, outgoing.size());
            if (due > 0) {
                const ssize_t n = write(master, outgoing.constData(), size_t(due));
                if (n > 0) {
                    outgoing.remove(0, n);
                    pacedSent += n;
                }
            }
        }

        while (ms >= clockMs) {
            clockMs += 1000;
            if (secondsRun > 0)
                controller.tick(1);
            const bool streamFrames = options.frames && !controller.sessionOpen() && outgoing.isEmpty();
            if (streamFrames) {
                int waiting = 0;
                if (ioctl(slave, FIONREAD, &waiting) == 0 && waiting > StaleBacklog)
                    tcflush(slave, TCIFLUSH);
                const QByteArray frame = secondsRun < options.malformedSeconds
                                             ? controller.malformedFrame(secondsRun, int(secondsRun))
                                             : controller.statusFrame(secondsRun, options.alarm);
                if (write(master, frame.constData(), size_t(frame.size())) < 0 && errno != EAGAIN)
                    break;
            }
            ++secondsRun;
        }
    }

    if (record)
        std::fclose(record);
    if (!options.linkPath.isEmpty())
        unlink(options.linkPath.constData());
    close(slave);
    close(master);
    return 0;
}
