// CPU used by the monitor while connected to a pseudo-terminal. Usage:
// bench_monitor_cpu [seconds] [alarm|calm|silent]
//   alarm:  one frame a second with a temperature alarm and a blinking bell (the default)
//   calm:   one frame a second, nothing to blink
//   silent: no frames at all
#include "bench/benchutil.h"
#include "bench/monitor/benchframes.h"
#include "controls/switch.h"
#include "link/serialport.h"
#include "monitor/monitorwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct Mode
{
    const char* name;
    const char* status; // nullptr: no frames
    const char* what;
};

constexpr Mode Modes[] = {
    {"alarm", "215", "1 frame/s, alarm blinking"},
    {"calm", "112", "1 frame/s, nothing to blink"},
    {"silent", nullptr, "no frames, nothing to blink"},
};

[[noreturn]] void writeFrames(int master, const Mode& mode)
{
    for (int n = 0;; ++n) {
        if (mode.status) {
            const QByteArray bytes =
                benchFrame(QStringLiteral("27.9"), n, QString::fromLatin1(mode.status), 14).toLatin1();
            if (::write(master, bytes.constData(), size_t(bytes.size())) < 0)
                _exit(0);
        }
        ::sleep(1);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    const Mode* mode = &Modes[0];
    if (argc > 2) {
        mode = nullptr;
        for (const Mode& m : Modes)
            if (qstrcmp(argv[2], m.name) == 0)
                mode = &m;
        if (!mode) {
            std::fprintf(stderr, "unknown mode %s: alarm, calm or silent\n", argv[2]);
            return 2;
        }
    }
    BenchPty pty;
    if (!openBenchPty(pty))
        return 1;
    const int master = pty.master;
    const QString slavePath = pty.slavePath;
    // The writer is a process of its own, so its work is not counted.
    const pid_t writer = fork();
    if (writer == 0)
        writeFrames(master, *mode);

    QApplication app(argc, argv);
    QTemporaryDir dir;
    QFile placement(dir.path() + "/monitorK2.ini");
    if (!placement.open(QIODevice::WriteOnly))
        return 1;
    placement.write(slavePath.toLocal8Bit() + "\r\n40\r\n40\r\n425\r\n158\r\n");
    placement.close();

    SerialPort port;
    MonitorEnvironment environment;
    environment.directory = dir.path();
    MonitorWindow window(port, environment);
    window.show();
    window.findChild<Switch*>(QStringLiteral("RxSwitch1"))->setOn(true);

    QTimer::singleShot(1000, [&] {
        const double startCpu = Bench::cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(seconds * 1000, [&, startCpu, wall, mode] {
            const double used = Bench::cpuSeconds() - startCpu;
            const double elapsed = wall.nsecsElapsed() / 1e9;
            std::printf("monitor connected, %s: %.3f s CPU in %.1f s = %.3f %% of one core\n", mode->what,
                        used, elapsed, 100.0 * used / elapsed);
            std::printf("last display: %s\n",
                        qPrintable(window.findChild<QLabel*>(QStringLiteral("Label14"))->text()));
            app.quit();
        });
    });
    const int result = app.exec();
    ::kill(writer, SIGTERM);
    ::waitpid(writer, nullptr, 0);
    return result;
}
