// A read of the controller's settings from the configurator window, on kelvor-sim's own port
// and through the service (kelvor-monitor-headless's code in this process, a Mosquitto on
// loopback): from the read button's handler to the settings in the window. The local read
// is timed in a window already connected (the read request and the dump) and as a whole
// session (switching on, the read, switching off), which is what the service's read is: the
// connect signal, the read and the goodbye. Medians of 5 rounds by default.
// Usage: bench_remoteread [rounds] [--line-pace]   (--line-pace: the dump at 19200 baud)

#include "tests/configurator/tst_linkwindow.h"
#include "tests/monitor/commandfixture.h"

#include "remote/brokersettings.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

bool dumpReached(LinkWindow& w)
{
    return QTest::qWaitFor([&] { return !w.link->isReadPending(); }, 60000);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rounds = 5;
    bool linePace = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--line-pace") == 0)
            linePace = true;
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }
    QStringList simOptions{QStringLiteral("--frames")};
    if (!linePace)
        simOptions << QStringLiteral("--fast");
    // History files go to a folder of the benchmark's own.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());

    std::vector<double> connected, session, remote;
    {
        // Without frames: one in flight at connecting would be taken into the local dump.
        RecordedSimulator sim(linePace ? QStringList{} : QStringList{QStringLiteral("--fast")});
        LinkWindow w;
        w.usePort(sim.port());
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer timer;
            timer.start();
            if (!w.switchOn()) {
                std::fprintf(stderr, "bench_remoteread: the simulator's port did not open\n");
                return 1;
            }
            const qint64 switchedOn = timer.nsecsElapsed();
            w.link->readSettings();
            if (!dumpReached(w)) {
                std::fprintf(stderr, "bench_remoteread: no dump on the local port\n");
                return 1;
            }
            const qint64 read = timer.nsecsElapsed();
            w.rxSwitch()->setOn(false);
            connected.push_back(double(read - switchedOn) / 1e6);
            session.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }

    RecordedSimulator sim(simOptions);
    Broker broker;
    ServiceRun service(sim.port(), broker, {QStringLiteral("--commands"), QStringLiteral("read")});
    if (!service.start() ||
        !QTest::qWaitFor([&] { return service.monitor->isListeningForCommands(); }, 10000) ||
        !service.waitForFrames(1)) {
        std::fprintf(stderr, "bench_remoteread: the service did not start\n");
        return 1;
    }
    LinkWindow w;
    BrokerSettings settings;
    settings.url = broker.url();
    w.link->setBrokerSource([settings] { return settings; });
    w.form.choosePort(broker.url() + QStringLiteral("/tank"));
    if (!w.switchOn()) {
        std::fprintf(stderr, "bench_remoteread: %s\n", qPrintable(w.messages.texts().join(u' ')));
        return 1;
    }
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        w.link->readSettings();
        remote.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!w.messages.requests.isEmpty()) {
            std::fprintf(stderr, "bench_remoteread: %s\n", qPrintable(w.messages.texts().join(u' ')));
            return 1;
        }
    }

    std::printf("read, %s dump, median of %d:\n", linePace ? "19200-baud" : "immediate", rounds);
    std::printf("  local, window connected:            %8.1f ms\n", median(connected));
    std::printf("  local, switch on + read + off:      %8.1f ms\n", median(session));
    std::printf("  through the service (MQTT loopback): %7.1f ms\n", median(remote));
    std::printf("  remote / local session:             %8.2f\n", median(remote) / median(session));
    return 0;
}
