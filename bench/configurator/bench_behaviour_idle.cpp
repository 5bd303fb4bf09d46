// CPU time an idle configurator window costs: the window shown, nothing touched,
// for the number of seconds given (30 by default), measured with getrusage.

#include "bench/benchutil.h"
#include "configurator/mainform.h"
#include "settings/settingsimage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>
#include <sys/resource.h>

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
        startCpu = (Bench::cpuSeconds() * 1000.0);
        wall.start();
        QTimer::singleShot(seconds * 1000, [&] { app.quit(); });
    });
    app.exec();
    const double cpu = (Bench::cpuSeconds() * 1000.0) - startCpu;
    const double elapsed = double(wall.elapsed());
    QTextStream(stdout) << "Idle configurator window (" << QGuiApplication::platformName() << "): " << cpu
                        << " ms CPU in " << elapsed / 1000.0 << " s = " << 100.0 * cpu / elapsed
                        << " % of one core\n";
    return 0;
}
