// Time from process start to the monitor's window shown (its first expose), against a
// bare window of the same size started the same way. Run without arguments (or with a
// number of rounds); use the platform under test, e.g. xvfb-run or QT_QPA_PLATFORM=offscreen.

#include "bench/startupbench.h"
#include "link/serialport.h"
#include "monitor/monitorwindow.h"

#include <QTemporaryDir>

namespace {

// What the monitor's window needs besides itself, made before it and kept as long.
struct Needs
{
    QTemporaryDir dir;
    SerialPort port;
};

struct Monitor : Needs, MonitorWindow
{
    Monitor() : MonitorWindow(port, environment(dir.path())) {}
    static MonitorEnvironment environment(const QString& directory)
    {
        MonitorEnvironment environment;
        environment.directory = directory;
        return environment;
    }
};

std::unique_ptr<QWidget> monitor(int)
{
    return std::make_unique<Monitor>();
}

std::unique_ptr<QWidget> bare(int)
{
    auto window = std::make_unique<QWidget>();
    window->setFixedSize(MonitorWindow::ClientSize);
    return window;
}

} // namespace

int main(int argc, char** argv)
{
    return StartupBench::main(argc, argv, {{"monitor", monitor}, {"bare", bare}}, 1.3);
}
