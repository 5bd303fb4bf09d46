// The service's answer to a history request on one-row-a-second logs (a file a day, each
// finished but the last), as the service gives it on its thread: the folder read, the
// reduction to 2,000 columns and the result's JSON. Over 30 days: the last day and the
// whole range; over a year: the last day, and the whole year under a read limit of 1 s
// (how soon the limit ends the read). Each case runs in a process of its own, which reports
// its time and the CPU time it took, the result's size, the longest the event loop waited for a turn, and its
// peak resident memory before the request and after it.
//
//   bench_historycommand                     every case, in temporary folders
//   bench_historycommand ask FOLDER DAYS day|all [LIMIT_MS]
//                                            one case on a folder written before
//   bench_historycommand write FOLDER DAYS   writes such a folder (to count a case's
//                                            instructions under callgrind, say)
#include "bench/benchutil.h"
#include "status/historycommand.h"
#include "tests/monitor/historylogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

const QDateTime Start(QDate(2025, 12, 14), QTime(0, 0));

// The process's peak resident memory so far, in KiB.
long peakKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// `days` logs of a day each: one written, and linked (hard links) under each day's name
// (a row holds only its time of day), so that a year costs the disk one day.
bool writeDays(const QString& folder, int days)
{
    HistoryLogs logs;
    logs.stepSeconds = 1;
    logs.rowsPerFile = 86400;
    const QString source = QDir(folder).filePath(QStringLiteral("day"));
    if (!QDir().mkpath(source) || !logs.write(source, Start, 86400))
        return false;
    const QString written = QDir(source).filePath(logs.fileName(Start));
    for (int day = 0; day < days; ++day) {
        const QDateTime created = Start.addDays(day);
        QString name = logs.fileName(created);
        // Finished a second before the next begins; the last is still being written.
        if (day + 1 < days)
            name = name.chopped(4) + QStringLiteral("    ") + logs.fileName(created.addDays(1).addSecs(-1));
        if (::link(QFile::encodeName(written).constData(),
                   QFile::encodeName(QDir(folder).filePath(name)).constData()) != 0)
            return false;
    }
    return true;
}

int ask(const QString& folder, int days, bool wholeRange, int limit)
{
    const QDateTime now = Start.addDays(days);
    const long before = peakKib();
    HistoryService service(folder, HistoryLogs().locale);
    if (limit > 0)
        service.setReadLimit(limit);
    QSignalSpy answered(&service, &HistoryService::answered);
    HistoryRequest request;
    request.to = now.toMSecsSinceEpoch();
    if (!wholeRange)
        request.from = *request.to - 86400'000LL;
    request.intervals = MaxHistoryIntervals;
    // A tick every 5 ms shows how long the event loop went without a turn meanwhile.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    QElapsedTimer timer;
    const double cpuBefore = Bench::cpuSeconds();
    timer.start();
    sinceTick.start();
    ticker.start(5);
    service.ask(request, {}, now);
    if (!answered.wait(600000)) {
        std::fprintf(stderr, "no answer\n");
        return 1;
    }
    const qint64 ms = timer.elapsed();
    const double cpu = Bench::cpuSeconds() - cpuBefore;
    ticker.stop();
    const auto result = answered.at(0).at(0).value<HistoryResult>();
    const QByteArray json = result.toJson();
    std::printf(
        "%3d days, %s%s: %lld ms to the answer (%s; %.0f ms of CPU), %lld rows in range, %lld result bytes, "
        "%d columns; event loop's longest wait %lld ms; peak memory %ld KiB before, %ld KiB after\n",
        days, wholeRange ? "everything" : "last day",
        limit > 0 ? qPrintable(QStringLiteral(" under a %1 ms limit").arg(limit)) : "", ms,
        qPrintable(statusName(result.status)), cpu * 1000, result.summary.rows, qint64(json.size()),
        result.summary.intervals, longestGap, before, peakKib());
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("write"))
        return writeDays(args.at(2), args.at(3).toInt()) ? 0 : 1;
    if (args.size() >= 5 && args.at(1) == QLatin1String("ask"))
        return ask(args.at(2), args.at(3).toInt(), args.at(4) == QLatin1String("all"),
                   args.size() > 5 ? args.at(5).toInt() : 0);

    int status = 0;
    for (const int days : {30, 365}) {
        QTemporaryDir folder;
        if (!writeDays(folder.path(), days)) {
            std::fprintf(stderr, "cannot write the logs in %s\n", qPrintable(folder.path()));
            return 1;
        }
        QStringList cases[] = {{QStringLiteral("day")}, {QStringLiteral("all")}};
        if (days > 30)
            cases[1] << QStringLiteral("1000"); // a year read whole would take minutes
        for (const QStringList& wanted : cases) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(app.applicationFilePath(),
                        QStringList{QStringLiteral("ask"), folder.path(), QString::number(days)} + wanted);
            if (!child.waitForFinished(-1) || child.exitCode() != 0)
                status = 1;
        }
    }
    return status;
}
