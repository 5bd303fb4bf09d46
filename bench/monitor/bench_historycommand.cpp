// Writes a week of monitor logs at one row a second (one file a day, 604,800 rows) and times
// the service's answer to a history request on them, as the service gives it on its thread:
// the folder read, the reduction and the result's JSON, for the week and for its last day at
// 2,000 columns. Reports the times, the result's size, the longest the event loop waited for a
// turn meanwhile, and the growth of the peak memory.
// Optional argument: a folder in which to keep the logs.
#include "monitor/historycommand.h"
#include "tests/monitor/historylogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

long peakKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    HistoryLogs logs;
    logs.stepSeconds = 1;
    logs.rowsPerFile = 86400;
    const QDateTime start(QDate(2026, 12, 6), QTime(0, 0));
    const qint64 rows = qint64(7) * 86400;
    if (!logs.write(folder, start, rows)) {
        std::fprintf(stderr, "cannot write the logs in %s\n", qPrintable(folder));
        return 1;
    }
    std::printf("wrote %lld rows in 7 files\n", rows);

    const QDateTime now = start.addDays(7);
    const long before = peakKib();
    for (const auto& [name, span] : {std::pair{"week", 7 * 86400'000LL}, std::pair{"day", 86400'000LL}}) {
        HistoryService service(folder, logs.locale);
        QSignalSpy answered(&service, &HistoryService::answered);
        HistoryRequest request;
        request.to = now.toMSecsSinceEpoch();
        request.from = *request.to - span;
        request.intervals = MaxHistoryIntervals;
        // A tick every 5 ms shows how long the event loop went without a turn meanwhile.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        QElapsedTimer timer;
        timer.start();
        sinceTick.start();
        ticker.start(5);
        service.ask(request, {}, now);
        if (!answered.wait(120000)) {
            std::fprintf(stderr, "no answer\n");
            return 1;
        }
        const qint64 ms = timer.elapsed();
        ticker.stop();
        const auto result = answered.at(0).at(0).value<HistoryResult>();
        const QByteArray json = result.toJson();
        std::printf("%s at %d columns: %lld ms from the request to the answer, %lld rows in range, "
                    "%lld result bytes, %d columns given; the event loop's longest wait for a turn %lld ms\n",
                    name, MaxHistoryIntervals, ms, result.summary.rows, qint64(json.size()),
                    result.summary.intervals, longestGap);
    }
    std::printf("peak memory grew by %ld KiB\n", peakKib() - before);
    return 0;
}
