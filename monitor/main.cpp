#include "link/serialport.h"
#include "monitor/headless.h"
#include "monitor/monitorwindow.h"
#include "packaging/launch/launchoptions.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

namespace {

ProgramInfo program()
{
    return {QStringLiteral("monitor"), QStringLiteral("Live monitor of the KELVOR II aquarium controller."),
            QStringLiteral("monitor"), HeadlessOptions::helpText()};
}

} // namespace

int main(int argc, char* argv[])
{
    // Answered before any window or display is needed.
    QString portChoice;
    if (const auto exitCode = handleCommandLine(program(), argc, argv, &portChoice))
        return *exitCode;

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    HeadlessOptions headless;
    QString error;
    if (!HeadlessOptions::parse(arguments, &headless, &error)) {
        QTextStream(stderr) << "monitor: " << error << '\n';
        return 2;
    }
    // No QGuiApplication at all: a service has no display.
    if (headless.headless)
        return runHeadless(argc, argv, headless);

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
