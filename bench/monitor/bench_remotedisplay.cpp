// From a frame written to the service's port to the remote monitor's display showing it:
// kelvor-monitor-headless on a pseudo-terminal publishes to a local Mosquitto, the monitor
// window (offscreen) shows the controller through it. For scale, the same window on a local
// pseudo-terminal. Prints the median, the fastest and the slowest of each.
#include "controls/messages.h"
#include "controls/switch.h"
#include "link/serialport.h"
#include "monitor/monitorwindow.h"
#include "remote/remotecontroller.h"
#include "tests/monitor/brokerfixture.h"
#include "tests/monitor/headlessfixture.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Frames = 40;

struct Figures
{
    double median = 0;
    double fastest = 0;
    double slowest = 0;
    int missed = 0;
};

// Writes frames of distinct temperatures to `controller`, each once the last was shown.
Figures measure(PluggedController& controller, MonitorWindow& window)
{
    auto* temperature = window.findChild<QLabel*>(QStringLiteral("Label1"));
    std::vector<double> ms;
    Figures figures;
    QElapsedTimer timer;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QString shown;
    double elapsed = -1;
    // Connected after the window's own drawing, so the label already holds the frame here.
    const QMetaObject::Connection watch =
        QObject::connect(&window.session(), &MonitorSession::frameDecoded, &loop, [&] {
            if (temperature->text() == shown) {
                elapsed = double(timer.nsecsElapsed()) / 1e6;
                loop.quit();
            }
        });
    for (int i = 0; i < Frames; ++i) {
        shown = QStringLiteral("%1.%2").arg(20 + i / 10).arg(i % 10);
        elapsed = -1;
        limit.start(5000);
        timer.start();
        controller.send(frame({{0, shown}}));
        loop.exec();
        if (elapsed < 0)
            ++figures.missed;
        else
            ms.push_back(elapsed);
        QTest::qWait(100); // the port goes quiet between frames, as at one frame a second
    }
    QObject::disconnect(watch);
    if (ms.empty())
        return figures;
    std::sort(ms.begin(), ms.end());
    figures.median = ms[ms.size() / 2];
    figures.fastest = ms.front();
    figures.slowest = ms.back();
    return figures;
}

std::unique_ptr<MonitorWindow> openWindow(SerialPort& port, const QString& directory, const QString& portName,
                                          const Clock& clock)
{
    MonitorEnvironment environment;
    environment.directory = directory;
    environment.clock = &clock;
    environment.screenSize = QSize(1024, 768);
    environment.port = portName;
    auto window = std::make_unique<MonitorWindow>(port, environment);
    window->show();
    window->findChild<Switch*>(QStringLiteral("RxSwitch1"))->setOn(true);
    return window;
}

void print(const char* what, const Figures& figures)
{
    std::printf("%-44s median %7.2f ms  fastest %7.2f ms  slowest %7.2f ms  (%d frames, %d missed)\n", what,
                figures.median, figures.fastest, figures.slowest, Frames - figures.missed, figures.missed);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir config;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    Messages::setHook([](const Messages::Request& request) {
        std::fprintf(stderr, "box: %s\n", qPrintable(request.text));
        return QMessageBox::Ok;
    });
    QTemporaryDir dir;
    FixedClock clock;

    Broker broker;
    PluggedController remoteController(dir.filePath(QStringLiteral("ttySERVICE")));
    QProcess service;
    service.setStandardErrorFile(QProcess::nullDevice());
    service.start(QStringLiteral(HEADLESS_PROGRAM),
                  {"--port", remoteController.path(), "--log-dir", dir.filePath(QStringLiteral("service")),
                   "--mqtt", broker.url(), "--name", "bench"});
    if (!service.waitForStarted())
        return 1;
    SerialPort unusedPort;
    const QString remotePortName = QStringLiteral("mqtt://127.0.0.1:%1/bench").arg(broker.port());
    auto remote = openWindow(unusedPort, dir.path(), remotePortName, clock);
    if (!QTest::qWaitFor(
            [&] {
                const RemoteController* controller = remote->session().remoteController();
                return controller && controller->isOnline();
            },
            10000)) {
        std::fprintf(stderr, "the service did not come online\n");
        return 1;
    }
    print("frame on the service's port to remote display", measure(remoteController, *remote));
    remote.reset();
    service.terminate();
    service.waitForFinished(5000);

    PluggedController localController(dir.filePath(QStringLiteral("ttyLOCAL")));
    SerialPort port;
    auto local = openWindow(port, dir.path(), localController.path(), clock);
    QTest::qWait(200);
    print("frame on a local port to display", measure(localController, *local));
    return 0;
}
