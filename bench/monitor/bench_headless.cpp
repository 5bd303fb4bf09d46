// The real `monitor --headless` publishing to a Mosquitto on loopback: its CPU and
// resident memory with one frame a second, then how many frames a second it decodes
// and publishes when the port streams as fast as it can.
// Usage: bench_headless [seconds at one frame a second]
#include "bench/monitor/benchframes.h"
#include "tests/support/loopbackport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Ticks of CPU (user + system) of a process.
double cpuSeconds(qint64 pid)
{
    // The fields are taken after the last ')', since the command name may hold spaces; counted
    // from there, indices 11 and 12 are utime and stime, which become seconds through the
    // clock-tick rate. An unreadable file gives 0.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Returns the text after "Name:" with its spaces collapsed, e.g. "VmRSS:   5120 kB" gives "5120
// kB"; a missing file or field gives an empty array.
QByteArray statusField(qint64 pid, const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(name + ':')))
            return line.mid(name.size() + 1).simplified();
    }
    return {};
}

pid_t startWriter(int master, bool flat)
{
    // The parent returns the child's pid; the child never returns: it writes frames until a write
    // fails or it is killed.
    const pid_t writer = fork();
    if (writer != 0)
        return writer;
    for (int n = 0;; ++n) {
        // The temperature cycles through 25.0 to 25.9 with n % 10.
        const QByteArray bytes =
            benchFrame(QStringLiteral("25.%1").arg(n % 10), n, QStringLiteral("112")).toLatin1();
        if (::write(master, bytes.constData(), size_t(bytes.size())) < 0)
            _exit(0);
        if (!flat)
            ::sleep(1);
        else
            ::usleep(200); // as fast as a pseudo-terminal takes it, frames kept whole
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    const QString program = QStringLiteral(MONITOR_PROGRAM);
    QTemporaryDir dir;
    // The port the broker listens on; it is written into its config and given to both clients.
    const int port = loopback(0, false);
    QFile config(dir.filePath(QStringLiteral("mosquitto.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    // Anonymous access is allowed because neither the subscriber nor the monitor gives
    // credentials.
    config.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\n").arg(port).toLatin1());
    config.close();
    QProcess broker;
    broker.setStandardErrorFile(QProcess::nullDevice());
    broker.start(QStringLiteral("mosquitto"), {"-c", config.fileName()});
    if (!broker.waitForStarted())
        return 1;
    // Gives the broker time to listen before any client connects.
    QTest::qWait(500);

    // The first round measures one frame a second for `seconds`; the second streams flat out for a
    // fixed 5 s.
    for (const bool flat : {false, true}) {
        BenchPty pty;
        if (!openBenchPty(pty))
            return 1;
        const int master = pty.master;
        const int slave = pty.slave;
        const QString slavePath = pty.slavePath;

        QProcess subscriber;
        int received = 0;
        // mosquitto_sub prints one line per message, so each line counts one published state.
        QObject::connect(&subscriber, &QProcess::readyReadStandardOutput, [&] {
            while (subscriber.canReadLine()) {
                subscriber.readLine();
                ++received;
            }
        });
        subscriber.start(QStringLiteral("mosquitto_sub"),
                         {"-h", "127.0.0.1", "-p", QString::number(port), "-t", "kelvor/bench/state"});
        QProcess monitor;
        monitor.setStandardErrorFile(QProcess::nullDevice());
        monitor.start(program,
                      {"--headless", "--port", slavePath, "--log-dir", dir.filePath("logs"), "--name",
                       "bench", "--mqtt", QStringLiteral("mqtt://127.0.0.1:%1").arg(port)});
        if (!monitor.waitForStarted())
            return 1;
        // Waits for the monitor to open the port before this process drops its slave descriptor
        // and frames begin.
        QTest::qWait(1000);
        ::close(slave);
        const pid_t writer = startWriter(master, flat);
        // Two seconds of warm-up are left out: the CPU and message baselines are taken only
        // afterwards.
        QTest::qWait(2000);
        const qint64 pid = monitor.processId();
        const double startCpu = cpuSeconds(pid);
        const int startReceived = received;
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(flat ? 5000 : seconds * 1000);
        const double used = cpuSeconds(pid) - startCpu;
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        // Only states received inside the measured window, e.g. 30 in 30 s at one frame a second.
        const int published = received - startReceived;
        if (!flat) {
            // Percent of one core is CPU over wall time, e.g. 0.3 s of CPU in 30 s gives 1 %.
            std::printf("headless + MQTT, 1 frame/s: %.2f s CPU in %.1f s = %.3f %% of one core; "
                        "resident %s (peak %s; of it anonymous %s, mapped files %s); %d states received\n",
                        used, elapsed, 100.0 * used / elapsed, statusField(pid, "VmRSS").constData(),
                        statusField(pid, "VmHWM").constData(), statusField(pid, "RssAnon").constData(),
                        statusField(pid, "RssFile").constData(), published);
        } else {
            std::printf("headless + MQTT, port streaming flat out: %.0f states/s received by a subscriber, "
                        "monitor at %.0f %% of one core\n",
                        published / elapsed, 100.0 * used / elapsed);
        }
        // Flushed before the children are stopped, so the line is out even when stdout is a pipe.
        std::fflush(stdout);
        ::kill(writer, SIGTERM);
        ::waitpid(writer, nullptr, 0);
        // The writer is reaped first; the monitor and subscriber then get bounded waits, and the
        // master is closed last.
        monitor.terminate();
        monitor.waitForFinished(5000);
        subscriber.terminate();
        subscriber.waitForFinished(3000);
        ::close(master);
    }
    // The broker serves both rounds and is stopped only after them.
    broker.terminate();
    broker.waitForFinished(5000);
    return 0;
}
