// CPU used by the monitor while connected to a pseudo-terminal. Usage:
// bench_monitor_cpu [seconds] [alarm|calm|silent]
//   alarm:  one frame a second with a temperature alarm and a blinking bell (the default)
//   calm:   one frame a second, nothing to blink
//   silent: no frames at all
//   bare:   for scale, no monitor: a bare window of its size blinks one text and one picture
//           at the monitor's blink phases (224 ms off, 240 ms on)
#include "bench/benchutil.h"
#include "bench/monitor/benchframes.h"
#include "controls/switch.h"
#include "link/serialport.h"
#include "monitor/monitorwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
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
    {"bare", nullptr, "bare window blinking a text and a picture"},
};

// What blinking costs on this machine without the monitor: a window of the monitor's size,
// one large text and one picture shown and hidden on the monitor's phases.
std::unique_ptr<QWidget> bareBlinker()
{
    auto window = std::make_unique<QWidget>();
    window->setFixedSize(MonitorWindow::ClientSize);
    auto* text = new QLabel(QStringLiteral("27.9\u00b0C"), window.get());
    QFont font = text->font();
    font.setPixelSize(40);
    font.setBold(true);
    text->setFont(font);
    text->setGeometry(10, 10, 200, 60);
    QPixmap bell(32, 32);
    bell.fill(Qt::red);
    auto* picture = new QLabel(window.get());
    picture->setPixmap(bell);
    picture->setGeometry(250, 20, 32, 32);
    auto* timer = new QTimer(window.get());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, window.get(), [text, picture, timer] {
        const bool show = !text->isVisible();
        text->setVisible(show);
        picture->setVisible(show);
        timer->start(show ? 240 : 224);
    });
    timer->start(240);
    return window;
}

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
            std::fprintf(stderr, "unknown mode %s: alarm, calm, silent or bare\n", argv[2]);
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
    std::unique_ptr<QWidget> bare;
    std::unique_ptr<MonitorWindow> window;
    if (qstrcmp(mode->name, "bare") == 0) {
        bare = bareBlinker();
        bare->show();
    } else {
        window = std::make_unique<MonitorWindow>(port, environment);
        window->show();
        window->findChild<Switch*>(QStringLiteral("RxSwitch1"))->setOn(true);
    }

    QTimer::singleShot(1000, [&] {
        const double startCpu = Bench::cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(seconds * 1000, [&, startCpu, wall, mode] {
            const double used = Bench::cpuSeconds() - startCpu;
            const double elapsed = wall.nsecsElapsed() / 1e9;
            std::printf("%s%s: %.3f s CPU in %.1f s = %.3f %% of one core\n",
                        bare ? "" : "monitor connected, ", mode->what, used, elapsed, 100.0 * used / elapsed);
            if (window)
                std::printf("last display: %s\n",
                            qPrintable(window->findChild<QLabel*>(QStringLiteral("Label14"))->text()));
            app.quit();
        });
    });
    const int result = app.exec();
    ::kill(writer, SIGTERM);
    ::waitpid(writer, nullptr, 0);
    return result;
}
