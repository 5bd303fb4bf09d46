// Upload over a pseudo-terminal to a reader that drains it: wall time from the send button's
// handler to the port closed, against the pauses the protocol itself asks for.

#include "configurator/editorbehaviour.h"
#include "configurator/linkbehaviour.h"
#include "configurator/mainform.h"
#include "controls/messages.h"
#include "controls/switch.h"
#include "link/serialport.h"
#include "settings/settingsimage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// 18 paced characters of the announcement, 1 ms after each of the 2048 slots, the goodbye.
constexpr int MandatedPauseMs = 18 * 10 + 2048 * 1 + (17 * 10 + 100);
// Between the announcement's first byte and the goodbye's last: all but the pause after it.
constexpr int MandatedOnLineMs = MandatedPauseMs - 10;
constexpr int Runs = 5;

// CPU time of the whole process: the upload is played on the line's thread while the
// window's thread shows its progress (the drain's reader thread, waking every 20 ms or on
// data, is counted too).
double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The controller's end: reads whatever arrives so the port never waits for room.
class Drain
{
public:
    Drain()
    {
        char name[256] = {};
        int slave = -1;
        if (openpty(&m_master, &slave, name, nullptr, nullptr) != 0)
            return;
        ::close(slave);
        m_path = QString::fromLocal8Bit(name);
        m_thread = std::thread([this] {
            char buf[4096];
            while (!m_stop) {
                pollfd p{m_master, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
                    const ssize_t n = ::read(m_master, buf, sizeof buf);
                    if (n > 0) {
                        const qint64 now = monotonicNs();
                        if (m_firstNs < 0)
                            m_firstNs = now;
                        m_lastNs = now;
                        m_bytes += int(n);
                    }
                }
            }
        });
    }
    ~Drain()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_master >= 0)
            ::close(m_master);
    }
    QString path() const { return m_path; }
    int bytes() const { return m_bytes; }
    // What the controller saw of the last upload: its first byte to its last, in ms.
    double lineSpanMs() const { return double(m_lastNs - m_firstNs) / 1e6; }
    void restartSpan() { m_firstNs = -1; }

private:
    int m_master = -1;
    QString m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_bytes = 0;
    std::atomic<qint64> m_firstNs = -1;
    std::atomic<qint64> m_lastNs = -1;
};

// What this machine allows at best: the slot stream's 2,048 writes, each followed by 1 ms,
// played by a bare loop on the same pseudo-terminal. Waiting on the clock throughout is the
// floor of any pacing; a plain sleep is what pacing costs without care. Ratio to 2,048 ms.
double bareSlotLoop(const QString& path, bool waitOnClock)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    const int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    constexpr int Slots = 2048;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < Slots; ++i) {
        if (::write(fd, "000", 3) != 3)
            break;
        const qint64 deadline = clock.nsecsElapsed() + 1000000;
        if (waitOnClock) {
            while (clock.nsecsElapsed() < deadline) {
            }
        } else {
            const timespec pause{0, 1000000};
            clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, nullptr);
        }
    }
    const double ratio = double(clock.nsecsElapsed()) / (Slots * 1e6);
    prctl(PR_SET_TIMERSLACK, ulong(slack), 0, 0, 0);
    ::close(fd);
    return ratio;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QStringList errors;
    Messages::setHook([&](const Messages::Request& r) {
        errors << r.text;
        return QMessageBox::Ok;
    });

    Drain controller;
    if (controller.path().isEmpty()) {
        out << "no pseudo-terminal\n";
        return 1;
    }
    SettingsImage image;
    MainForm form(image);
    SerialPort port;
    LinkBehaviour link(form, form.behaviour().editor(), port, port);
    port.setPort(controller.path());
    auto* rxSwitch = form.control<Switch>(Control::ConnectionSwitch);
    // The handlers return at once: the operation has ended once the window is idle again.
    const auto settle = [&link] {
        while (link.isBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };

    QList<double> ratios;
    QList<double> lineRatios;
    for (int run = 0; run < Runs; ++run) {
        rxSwitch->setOn(true);
        settle();
        if (!port.isConnected()) {
            out << "cannot connect: " << errors.join(u"; ") << "\n";
            return 1;
        }
        // The connect signal is no part of the upload.
        controller.restartSpan();
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = processCpuMs();
        link.sendSettings();
        settle();
        const qint64 elapsed = timer.elapsed();
        const double cpu = processCpuMs() - cpuBefore;
        if (port.isConnected() || !errors.isEmpty()) {
            out << "upload did not end cleanly: " << errors.join(u"; ") << "\n";
            return 1;
        }
        const double ratio = double(elapsed) / MandatedPauseMs;
        ratios << ratio;
        const double onLine = controller.lineSpanMs() / MandatedOnLineMs;
        lineRatios << onLine;
        out << QStringLiteral("run %1: %2 ms for %3 ms of mandated pauses, ratio %4, %5 ms of CPU; on the "
                              "line, first byte to last %6 ms for %7 ms, ratio %8\n")
                   .arg(run + 1)
                   .arg(elapsed)
                   .arg(MandatedPauseMs)
                   .arg(ratio, 0, 'f', 3)
                   .arg(cpu, 0, 'f', 0)
                   .arg(controller.lineSpanMs(), 0, 'f', 1)
                   .arg(MandatedOnLineMs)
                   .arg(onLine, 0, 'f', 3);
        out.flush();
    }
    std::sort(ratios.begin(), ratios.end());
    out << QStringLiteral("upload ratio: best %1, median %2, worst %3 (target at most 1.02)\n")
               .arg(ratios.first(), 0, 'f', 3)
               .arg(ratios.at(ratios.size() / 2), 0, 'f', 3)
               .arg(ratios.last(), 0, 'f', 3);
    std::sort(lineRatios.begin(), lineRatios.end());
    out << QStringLiteral("on the line: best %1, median %2, worst %3\n")
               .arg(lineRatios.first(), 0, 'f', 3)
               .arg(lineRatios.at(lineRatios.size() / 2), 0, 'f', 3)
               .arg(lineRatios.last(), 0, 'f', 3);
    out << QStringLiteral(
               "this machine, 2,048 writes each followed by 1 ms: %1 waiting on the clock (the floor), "
               "%2 sleeping\n")
               .arg(bareSlotLoop(controller.path(), true), 0, 'f', 3)
               .arg(bareSlotLoop(controller.path(), false), 0, 'f', 3);
    return 0;
}
