#include "controls/desktopentry.h"
#include "controls/fontwarmup.h"
#include "core/commandline.h"
#include "link/serialport.h"
#include "monitor/monitorwindow.h"
#include "service/headless.h"
#include "service/monitorprogram.h"
#include "translations/translator.h"

#include <QApplication>
#include <QDir>
#include <QLocale>

#include <climits>
#include <csignal>
#include <string>
#include <unistd.h>

namespace {

// Hands a headless run to the small program next to this executable, with the arguments
// unchanged (argv[0] too) and without a shell. Returns only when that program cannot be started; the
// run then goes on in this process, with the same behaviour and more memory.
void execHeadlessProgram(char* argv[])
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return;
    std::string path(self, size_t(length));
    path.erase(path.rfind('/') + 1);
    path += HeadlessProgramName;
    ::execv(path.c_str(), argv);
}

} // namespace

int main(int argc, char* argv[])
{
    // A file-size limit (ulimit -f) fails the log's write instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);

    // Answered before any window or display is needed.
    CommandLine commandLine(monitorCommandLine());
    if (const auto exitCode = commandLine.start(argc, argv))
        return *exitCode;

    // No QGuiApplication at all: a service has no display.
    if (commandLine.isSet(QStringLiteral("headless"))) {
        execHeadlessProgram(argv);
        HeadlessOptions headless;
        QString error;
        if (!HeadlessOptions::parse(argumentList(argc, argv), &headless, &error)) {
            writeServiceLine(error);
            return CommandLine::WrongUsage;
        }
        return runHeadless(argc, argv, headless);
    }

    FontWarmUp fonts;
    QApplication app(argc, argv);
    DesktopEntry::apply(QLatin1String(DesktopEntry::MonitorId));
    fonts.wait();
    installTranslation(
        windowLanguage(commandLine.value(QStringLiteral("language")), QLocale::system().uiLanguages()));
    QApplication::setApplicationDisplayName(
        QCoreApplication::translate("MonitorWindow", "Monitor pracy KELVOR II"));
    SerialPort port;
    MonitorEnvironment environment;
    environment.directory = QDir::currentPath();
    environment.port = commandLine.value(QStringLiteral("port"));
    MonitorWindow window(port, environment);
    // Hidden in the tray, the window is no longer a reason to stay, nor is the chart alone:
    // the program ends when the monitor window itself closes, its log finished.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&window, &MonitorWindow::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    window.show();
    DesktopEntry::applyIcon(QLatin1String(DesktopEntry::MonitorId), window.windowHandle());
    return app.exec();
}
