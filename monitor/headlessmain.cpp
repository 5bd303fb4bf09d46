// `monitor --headless` on its own: without the window's libraries (Widgets, Gui, Charts,
// DBus) a service keeps only what it uses resident.
#include "monitor/headless.h"
#include "monitor/monitorprogram.h"

int main(int argc, char* argv[])
{
    // First of all: from here on a termination signal ends the program, and no signal that
    // it did not ask for (a file-size limit) does.
    TerminationSignals::install();
    if (const auto exitCode = handleCommandLine(monitorProgram(), argc, argv))
        return *exitCode;

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // This program only runs headless; the option may be given or left out.
    if (!arguments.contains(QStringLiteral("--headless")))
        arguments << QStringLiteral("--headless");
    HeadlessOptions headless;
    QString error;
    if (!HeadlessOptions::parse(arguments, &headless, &error)) {
        writeServiceLine(error);
        return 2;
    }
    // Qt's own event loop instead of GLib's: sockets and timers behave the same, and GLib's
    // loop keeps pages of its library resident for nothing.
    qputenv("QT_NO_GLIB", "1");
    return runHeadless(argc, argv, headless);
}
