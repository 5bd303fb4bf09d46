// Writes a year of one-minute monitor logs (one file a day) and times opening the chart
// on them: reading the folder, building the window and its first drawing. Reports the
// time and the growth of the process's peak memory. Optional argument: a folder in
// which to keep the logs (and, as a second argument, a screenshot path).
#include "bench/benchutil.h"
#include "monitor/chartwindow.h"
#include "status/csvlog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineSeries>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>

namespace {

const QLocale Polish(QLocale::Polish, QLocale::Poland);

long peakKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A day of rows as the monitor writes them: a daily swing, and an alarm now and then.
int writeYear(const QString& folder, const QDate& first, int days)
{
    const SystemClock clock;
    const CsvLog names(folder, clock, Polish);
    int rows = 0;
    for (int d = 0; d < days; ++d) {
        const QDate date = first.addDays(d);
        QFile file(folder + u'/' + names.fileDate(date) + QStringLiteral(" {000000}    ") +
                   names.fileDate(date) + QStringLiteral(" {235900}.csv"));
        if (!file.open(QIODevice::WriteOnly))
            return -1;
        QByteArray bytes = CsvLog::header();
        bytes.reserve(qsizetype(1440) * 48);
        for (int m = 0; m < 1440; ++m) {
            const double phase = (d * 1440 + m) / 1440.0 * 2 * M_PI;
            const bool alarm = d % 9 == 4 && m >= 600 && m < 690;
            const double temperature = 25 + 1.2 * std::sin(phase) + (alarm ? 6 : 0);
            const double ph = 7 + 0.15 * std::cos(phase * 3);
            char row[96];
            std::snprintf(row, sizeof row,
                          m == 0 ? "%02d:%02d:00;%04.1f;%4.2f;%s;1;0;1;0;1;0;0;1;0;0\r\n"
                                 : "%02d:%02d;%04.1f;%4.2f;%s;1;0;1;0;1;0;0;1;0;0\r\n",
                          m / 60, m % 60, temperature, ph, alarm ? "ON" : "OFF");
            QByteArray text(row);
            text.replace('.', ',');
            bytes += text;
            ++rows;
        }
        file.write(bytes);
    }
    return rows;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    QDir().mkpath(folder);
    const int rows = writeYear(folder, QDate(2025, 1, 1), 365);
    std::printf("wrote %d rows in 365 files\n", rows);

    const long before = peakKib();
    QElapsedTimer timer;
    timer.start();
    ChartWindow window;
    window.loadHistory(folder, Polish);
    const qint64 readMs = timer.elapsed();
    window.showRange(ChartWindow::Range::Everything);
    window.show();
    QCoreApplication::processEvents();
    const qint64 openMs = timer.elapsed();
    std::printf("samples %zu, drawn points %lld + %lld\n", window.samples().size(),
                qlonglong(window.temperatureSeries()->count()), qlonglong(window.phSeries()->count()));
    std::printf("chart open: read %lld ms, total %lld ms; peak memory grew %.1f MiB (peak %.1f MiB)\n",
                qlonglong(readMs), qlonglong(openMs), double(peakKib() - before) / 1024,
                double(peakKib()) / 1024);

    timer.restart();
    for (int i = 0; i < 20; ++i)
        window.zoomTime(i < 10 ? 0.7 : 1 / 0.7, window.samples()[window.samples().size() / 2].msecs);
    std::printf("zoom step: %.1f ms each\n", double(timer.elapsed()) / 20);

    if (argc > 2) {
        // Screenshots: a day with an alarm period and a zoomed hour of it.
        const qint64 alarmDay = QDateTime(QDate(2025, 1, 5), QTime(0, 0)).toMSecsSinceEpoch();
        window.resize(1000, 560);
        QCoreApplication::processEvents();
        const QString stem = QString::fromLocal8Bit(argv[2]);
        window.showPeriod(alarmDay, alarmDay + 24LL * 3600 * 1000);
        QCoreApplication::processEvents();
        window.grab().save(stem + QStringLiteral("-day.png"));
        window.showPeriod(alarmDay + (9 * 60 + 45) * 60000LL, alarmDay + (10 * 60 + 45) * 60000LL);
        QCoreApplication::processEvents();
        window.grab().save(stem + QStringLiteral("-hour.png"));
    }
    return 0;
}
