#include "link/serialport.h"
#include "monitor/monitorwindow.h"
#include "packaging/launch/launchoptions.h"

#include <QApplication>
#include <QDir>

namespace {

const ProgramInfo Program{QStringLiteral("monitor"),
                          QStringLiteral("Live monitor of the KELVOR II aquarium controller."),
                          QStringLiteral("monitor")};

} // namespace

int main(int argc, char* argv[])
{
    // Answered before any window or display is needed.
    QString portChoice;
    if (const auto exitCode = handleCommandLine(Program, argc, argv, &portChoice))
        return *exitCode;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Monitor pracy KELVOR II"));
    QApplication::setApplicationDisplayName(QStringLiteral("Monitor pracy KELVOR II"));
    SerialPort port;
    MonitorEnvironment environment;
    environment.directory = QDir::currentPath();
    environment.port = portChoice;
    MonitorWindow window(port, environment);
    window.show();
    return app.exec();
}
