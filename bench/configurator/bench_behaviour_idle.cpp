// CPU time an idle configurator window costs: the window shown, nothing touched,
// for the number of seconds given (30 by default), measured with getrusage.

#include "mainform.h"
#include "settingsimage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>
#include <sys/resource.h>

namespace {
double cpuMillis()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30;
    SettingsImage image;
    MainForm form(image);
    form.show();

    // Let the first paint and the start-up settle before measuring.
    double startCpu = 0;
    QElapsedTimer wall;
    QTimer::singleShot(1000, [&] {
        startCpu = cpuMillis();
        wall.start();
        QTimer::singleShot(seconds * 1000, [&] { app.quit(); });
    });
    app.exec();
    const double cpu = cpuMillis() - startCpu;
    const double elapsed = double(wall.elapsed());
    QTextStream(stdout) << "Idle configurator window (" << QGuiApplication::platformName() << "): " << cpu
                        << " ms CPU in " << elapsed / 1000.0 << " s = " << 100.0 * cpu / elapsed
                        << " % of one core\n";
    return 0;
}
