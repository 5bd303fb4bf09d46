// Time from process start to the monitor's window shown (its first frame painted), against
// a bare window of the same size started the same way. Run without arguments (or with a
// number of rounds); use the platform under test, e.g. xvfb-run or QT_QPA_PLATFORM=offscreen.

#include "bench/startupbench.h"
#include "link/serialport.h"
#include "monitor/monitorwindow.h"

#include <QLabel>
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

// For scale: the bare window with one line of text, which starts the font system that
// the monitor's texts need and the bare window never does.
std::unique_ptr<QWidget> text(int)
{
    auto window = bare(0);
    auto* label = new QLabel(QStringLiteral("KELVOR II"), window.get());
    label->move(8, 8);
    return window;
}

} // namespace

int main(int argc, char** argv)
{
    return StartupBench::main(argc, argv, {{"monitor", monitor, false, true}, {"bare", bare}, {"text", text}},
                              1.3);
}
