// `monitor --headless` on its own: without the window's libraries (Widgets, Gui, Charts,
// DBus) a service keeps only what it uses resident.
#include "core/commandline.h"
#include "service/headless.h"
#include "service/monitorprogram.h"

int main(int argc, char* argv[])
{
    // First of all: from here on a termination signal ends the program, and no signal that
    // it did not ask for (a file-size limit) does.
    TerminationSignals::install();
    CommandLine commandLine(headlessCommandLine());
    if (const auto exitCode = commandLine.start(argc, argv))
        return *exitCode;
    HeadlessOptions headless;
    QString error;
    if (!HeadlessOptions::fromCommandLine(commandLine, &headless, &error)) {
        writeServiceLine(error);
        return CommandLine::WrongUsage;
    }
    // Qt's own event loop instead of GLib's: sockets and timers behave the same, and GLib's
    // loop keeps pages of its library resident for nothing.
    qputenv("QT_NO_GLIB", "1");
    return runHeadless(argc, argv, headless);
}
