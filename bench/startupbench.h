#pragma once

// Start-up timing shared by the window benchmarks: the program starts itself as a child
// once per kind of window and round, each child reports its first expose and ends, and
// the parent prints the medians and each kind's ratio to the reference kind.

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace StartupBench {

// Reports the first expose of the window and ends the process.
class ExposeWatch : public QObject
{
public:
    ExposeWatch(const QElapsedTimer& sinceMain, qint64 built, int widgets, QWidget* window)
        : m_sinceMain(sinceMain), m_built(built), m_widgets(widgets), m_window(window)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() && !m_done) {
            m_done = true;
            std::printf("shown %lld %lld %d\n", static_cast<long long>(m_sinceMain.nsecsElapsed() / 1000),
                        static_cast<long long>(m_built), m_widgets);
            std::fflush(stdout);
            // A picture of what was shown, to check a change kept the look.
            const QString grab = qEnvironmentVariable("KELVOR_BENCH_GRAB");
            if (!grab.isEmpty() && m_window)
                m_window->grab().save(grab);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    const QElapsedTimer& m_sinceMain;
    qint64 m_built;
    int m_widgets;
    QWidget* m_window;
    bool m_done = false;
};

// Builds the window of one kind; `argument` is what the parent passed on (a widget count).
using Build = std::function<std::unique_ptr<QWidget>(int argument)>;

struct Kind
{
    const char* name;
    Build build;
    bool takesWidgetCount = false; // gets the first kind's widget count as its argument
};

// The child's side: time from main() to the first expose, the window built in between.
inline int runKind(const QElapsedTimer& sinceMain, const Kind& kind, int argument)
{
    QElapsedTimer build;
    build.start();
    std::unique_ptr<QWidget> window = kind.build(argument);
    const qint64 built = build.nsecsElapsed() / 1000;
    const int widgets = int(window->findChildren<QWidget*>().size());
    window->winId();
    ExposeWatch watch(sinceMain, built, widgets, window.get());
    window->windowHandle()->installEventFilter(&watch);
    window->show();
    return qApp->exec();
}

struct Run
{
    double total = -1; // ms from process start to shown, seen from outside
    double inMain = -1;
    double built = -1;
    int widgets = 0;
};

inline Run runChild(const char* kind, int argument)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), QString::fromLatin1(kind), QString::number(argument)});
    QByteArray line;
    while (!line.contains('\n') && process.waitForReadyRead(30000))
        line += process.readAllStandardOutput();
    const double total = double(timer.nsecsElapsed()) / 1e6;
    process.waitForFinished(30000);
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() != 4 || fields.at(0) != "shown") {
        std::fprintf(stderr, "child %s gave no expose: %s\n", kind, line.constData());
        return {};
    }
    return {total, fields.at(1).toDouble() / 1000, fields.at(2).toDouble() / 1000, fields.at(3).toInt()};
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Usage: <program> [rounds]; KELVOR_BENCH_GRAB=file.png <program> --child <kind> 0 saves what was shown. The
// first kind is the one under test; the second is the reference its ratio is judged against; any further
// kinds are printed for scale.
inline int main(int argc, char** argv, const std::vector<Kind>& kinds, double target)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        for (const Kind& kind : kinds)
            if (qstrcmp(argv[2], kind.name) == 0)
                return runKind(sinceMain, kind, atoi(argv[3]));
        return 2;
    }

    QCoreApplication app(argc, argv);
    const int rounds = argc >= 2 ? std::max(1, atoi(argv[1])) : 7;
    const std::size_t count = kinds.size();
    std::vector<std::vector<double>> total(count), inMain(count), built(count);
    int widgets = 0;
    for (int round = 0; round < rounds; ++round)
        for (std::size_t k = 0; k < count; ++k) {
            const Run run = runChild(kinds[k].name, kinds[k].takesWidgetCount ? widgets : 0);
            if (run.total < 0)
                return 1;
            if (k == 0)
                widgets = run.widgets;
            total[k].push_back(run.total);
            inMain[k].push_back(run.inMain);
            built[k].push_back(run.built);
        }
    std::printf("platform: %s, %d rounds, medians\n",
                qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", "default")), rounds);
    for (std::size_t k = 0; k < count; ++k)
        std::printf("%-8s process start to shown %7.1f ms  (main() to shown %7.1f ms, window built in "
                    "%6.1f ms)\n",
                    kinds[k].name, median(total[k]), median(inMain[k]), median(built[k]));
    for (std::size_t k = 1; k < count; ++k)
        std::printf("ratio %s / %s: %.2f%s\n", kinds[0].name, kinds[k].name,
                    median(total[0]) / median(total[k]),
                    k == 1 ? qPrintable(QStringLiteral(" (target at most %1)").arg(target)) : "");
    std::printf("%s holds %d widgets\n", kinds[0].name, widgets);
    return 0;
}

} // namespace StartupBench
