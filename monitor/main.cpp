#include "monitorwindow.h"
#include "serialport.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Monitor pracy KELVOR II"));
    QApplication::setApplicationDisplayName(QStringLiteral("Monitor pracy KELVOR II"));
    SerialPort port;
    MonitorEnvironment environment;
    environment.directory = QDir::currentPath();
    MonitorWindow window(port, environment);
    window.show();
    return app.exec();
}
