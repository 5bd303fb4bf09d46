// kelvor-sim: a KELVOR II controller on a pseudo-terminal, for the demo and the
// end-to-end tests. See README.md.

#include "core/commandline.h"
#include "sim/controller.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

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

// Written only by onSignal, since volatile sig_atomic_t is the type a handler may set; the loop
// reads it at the top of each pass.
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

// What readOptions takes from the command line: an empty path means no link or no record, and
// malformedSeconds 0 means no malformed frames.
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

// Empty when the text is a whole number of zero or more, the problem otherwise: "-3" fails the
// sign test, and "abc" reads as 0 but with ok false.
QString wholeSecondsProblem(const QString& value)
{
    bool ok = false;
    return value.toInt(&ok) >= 0 && ok ? QString()
                                       : QStringLiteral("SECONDS must be a whole number, 0 or more");
}

ProgramCommandLine simulatorCommandLine()
{
    ProgramCommandLine program{
        QStringLiteral("kelvor-sim"),
        {QStringLiteral("[options]")},
        QStringLiteral(
            "A simulated KELVOR II controller on a pseudo-terminal: prints the device's path, then "
            "plays the controller there until SIGINT or SIGTERM."),
    };
    program.epilogue = QStringLiteral("Exit status 1 when the pseudo-terminal, the link or the record file "
                                      "cannot be made.\n");
    CommandLineOption malformed{
        {QStringLiteral("malformed")},
        QStringLiteral("SECONDS"),
        QStringLiteral("for that many seconds after start, send frames the monitor must reject (a short "
                       "temperature, a status code out of range or not a number, a frame cut short)")};
    malformed.checkValue = &wholeSecondsProblem;
    program.options = {
        {{QStringLiteral("link")},
         QStringLiteral("PATH"),
         QStringLiteral("also place a symbolic link to the device at PATH (an old link is replaced, never a "
                        "file); removed at exit")},
        {{QStringLiteral("record")},
         QStringLiteral("FILE"),
         QStringLiteral("write every character received to FILE, one a line: microseconds since start, a "
                        "tab, its code in two hexadecimal digits, a tab, and the character when printable")},
        {{QStringLiteral("fast")},
         {},
         QStringLiteral("send the settings at once instead of at the pace of a 19200-baud line")},
        {{QStringLiteral("frames")},
         {},
         QStringLiteral("stream a status frame once a second of the simulated clock, except while a "
                        "configuration session is open")},
        {{QStringLiteral("alarm")}, {}, QStringLiteral("report both alarms in every frame")},
        malformed,
    };
    return program;
}

// Paths come out in the local 8-bit encoding that the POSIX calls take; an absent --malformed
// value reads as 0.
Options readOptions(const CommandLine& commandLine)
{
    Options o;
    o.linkPath = QFile::encodeName(commandLine.value(QStringLiteral("link")));
    o.recordPath = QFile::encodeName(commandLine.value(QStringLiteral("record")));
    o.fast = commandLine.isSet(QStringLiteral("fast"));
    o.frames = commandLine.isSet(QStringLiteral("frames"));
    o.alarm = commandLine.isSet(QStringLiteral("alarm"));
    o.malformedSeconds = commandLine.value(QStringLiteral("malformed")).toInt();
    return o;
}

// Monotonic microseconds since start, so pacing and the record's times do not jump when the host's
// clock is set.
qint64 nowUs(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main(int argc, char** argv)
{
    CommandLine commandLine(simulatorCommandLine());
    if (const auto exitCode = commandLine.start(argc, argv))
        return *exitCode;
    const Options options = readOptions(commandLine);

    int master = -1;
    int slave = -1;
    char name[256] = {};
    // name receives the slave's path, which clients open and which is printed and linked below.
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("kelvor-sim: openpty");
        return 1;
    }
    // Raw both ways; the slave stays open here so that the master never sees a hang-up
    // between two clients.
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    // The speed clients read from the line; the loop below paces the settings dump to it by
    // itself.
    cfsetspeed(&raw, B19200);
    tcsetattr(slave, TCSANOW, &raw);
    // Non-blocking, so the read and the writes in the loop never stall it; a full buffer gives
    // EAGAIN instead.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    // Record and link are made before the path is printed, so either failure exits with status 1
    // before a client learns of the device.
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
        // lstat looks at the link itself, so a dangling link is still replaced; a regular file
        // there makes symlink fail and the program exit.
        if (lstat(options.linkPath.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            unlink(options.linkPath.constData());
        if (symlink(name, options.linkPath.constData()) != 0) {
            std::perror("kelvor-sim: --link");
            return 1;
        }
    }

    // Flushed at once, since stdout into a pipe is fully buffered and a program waiting for the
    // path would otherwise not see it.
    std::printf("%s\n", name);
    std::fflush(stdout);

    struct sigaction action
    {
    };
    // The zeroed flags carry no SA_RESTART, so a signal cuts poll short with EINTR and the loop
    // sees g_stop at once.
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // With these ignored, the process stops only through g_stop or a failed poll or frame write.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGHUP, SIG_IGN);

    Controller controller;
    const QDateTime local = QDateTime::currentDateTime();
    // Qt counts Monday 1 to Sunday 7 and the controller Sunday 0 to Saturday 6: Sunday's 7 % 7
    // gives 0, and Wednesday stays 3.
    controller.setClock(local.time().msecsSinceStartOfDay() / 1000, local.date().dayOfWeek() % 7);

    const auto start = std::chrono::steady_clock::now();
    qint64 clockMs = 0;    // start-up time of the next clock second
    qint64 secondsRun = 0; // clock seconds since start, for the drift and --malformed
    QByteArray outgoing;   // the dump still to be sent
    // paceFromMs is when the current dump began; pacedSent is how much of it has been written.
    qint64 paceFromMs = 0;
    qint64 pacedSent = 0;

    while (!g_stop) {
        pollfd p{master, POLLIN, 0};
        // Short waits while a dump goes out, so it leaves in steps of about ten characters (5 ms
        // at 1.92 a millisecond); 20 ms otherwise.
        const int ready = poll(&p, 1, outgoing.isEmpty() ? 20 : 5);
        // EINTR from a signal goes round to the g_stop check; other errors end the loop.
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
                // A new answer replaces any dump still going out, and the pace restarts from now.
                const QByteArray answer = controller.receive(data, ms);
                if (!answer.isEmpty()) {
                    outgoing = answer;
                    paceFromMs = ms;
                    pacedSent = 0;
                }
            }
        }

        // What arrived, for a person reading the log: after the device's path, one line
        // each, by the seconds since start.
        const QStringList events = controller.takeEvents(ms);
        for (const QString& event : events)
            std::printf("%8.3f s  %s\n", double(us) / 1e6, event.toUtf8().constData());
        if (!events.isEmpty())
            std::fflush(stdout);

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

        // Runs every clock second now due, several after a slow pass; clockMs starts at 0, so the
        // first pass plays second 0 without a tick and keeps the clock just set from the host.
        while (ms >= clockMs) {
            clockMs += 1000;
            if (secondsRun > 0)
                controller.tick(1);
            // No frames during a session or while a dump goes out, so they never mix into the
            // settings.
            const bool streamFrames = options.frames && !controller.sessionOpen() && outgoing.isEmpty();
            if (streamFrames) {
                int waiting = 0;
                // Bytes still unread on the client's side; beyond StaleBacklog nobody is
                // listening, and flushing them lets a client that opens later start with current
                // frames.
                if (ioctl(slave, FIONREAD, &waiting) == 0 && waiting > StaleBacklog)
                    tcflush(slave, TCIFLUSH);
                // During the first malformedSeconds the variant follows the second, giving a
                // different fault each second.
                const QByteArray frame = secondsRun < options.malformedSeconds
                                             ? controller.malformedFrame(secondsRun, int(secondsRun))
                                             : controller.statusFrame(secondsRun, options.alarm);
                // A full buffer drops this frame; any other write error ends the loop.
                if (write(master, frame.constData(), size_t(frame.size())) < 0 && errno != EAGAIN)
                    break;
            }
            ++secondsRun;
        }
    }

    if (record)
        std::fclose(record);
    // The link is removed at exit, as the --link help says.
    if (!options.linkPath.isEmpty())
        unlink(options.linkPath.constData());
    close(slave);
    close(master);
    return 0;
}
