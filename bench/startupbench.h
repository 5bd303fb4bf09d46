#pragma once

// Start-up timing shared by the window benchmarks: the program starts itself as a child
// once per kind of window and round, each child reports its first expose and ends, and
// the parent prints the medians and each kind's ratio to the reference kind.

#include "controls/fontwarmup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace StartupBench {

// Called once the window's first frame is painted. Under callgrind the profile is cut
// here, which is how --instructions counts what the start costs up to the window shown.
Q_NEVER_INLINE inline void markShown()
{
    static volatile int shown = 0;
    shown = shown + 1;
}

// Reports the window shown and ends the process. Shown is its first frame painted: the
// first expose (the window mapped) comes before any painting, so work moved into the first
// paint would not count there.
class ExposeWatch : public QObject
{
public:
    ExposeWatch(const QElapsedTimer& sinceMain, qint64 built, int widgets, QWidget* window)
        : m_sinceMain(sinceMain), m_built(built), m_widgets(widgets), m_window(window)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() && m_exposed < 0) {
            m_exposed = m_sinceMain.nsecsElapsed() / 1000;
            // The expose is painted before the next pass of the event loop.
            QTimer::singleShot(0, this, &ExposeWatch::painted);
        }
        return false;
    }

private:
    void painted()
    {
        markShown();
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        std::printf("shown %lld %lld %d %lld %lld\n",
                    static_cast<long long>(m_sinceMain.nsecsElapsed() / 1000),
                    static_cast<long long>(m_built), m_widgets,
                    static_cast<long long>(cpu.tv_sec) * 1000000 + cpu.tv_nsec / 1000,
                    static_cast<long long>(m_exposed));
        std::fflush(stdout);
        // A picture of what was shown, to check a change kept the look.
        const QString grab = qEnvironmentVariable("KELVOR_BENCH_GRAB");
        if (!grab.isEmpty() && m_window)
            m_window->grab().save(grab);
        QCoreApplication::quit();
    }

    const QElapsedTimer& m_sinceMain;
    qint64 m_built;
    int m_widgets;
    QWidget* m_window;
    qint64 m_exposed = -1;
};

// Builds the window of one kind; `argument` is what the parent passed on (a widget count).
using Build = std::function<std::unique_ptr<QWidget>(int argument)>;

struct Kind
{
    const char* name;
    Build build;
    bool takesWidgetCount = false; // gets the first kind's widget count as its argument
    bool warmsUpFonts = false;     // starts the font configuration early, as the program does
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
    double cpu = -1;     // CPU time of the child from its start to shown
    double exposed = -1; // main() to the first expose, before the first paint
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
    if (fields.size() != 6 || fields.at(0) != "shown") {
        std::fprintf(stderr, "child %s gave no expose: %s\n", kind, line.constData());
        return {};
    }
    return {total,
            fields.at(1).toDouble() / 1000,
            fields.at(2).toDouble() / 1000,
            fields.at(4).toDouble() / 1000,
            fields.at(5).toDouble() / 1000,
            fields.at(3).toInt()};
}

// Instructions from process start to the window shown, counted by callgrind: unlike the
// time, the same on a busy or uneven machine. Negative when valgrind is missing or fails.
inline double instructionsToShown(const char* kind, int argument)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("callgrind.out"));
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("valgrind"),
                  {QStringLiteral("-q"), QStringLiteral("--tool=callgrind"),
                   QStringLiteral("--dump-before=StartupBench::markShown*"),
                   QStringLiteral("--callgrind-out-file=") + out, QCoreApplication::applicationFilePath(),
                   QStringLiteral("--child"), QString::fromLatin1(kind), QString::number(argument)});
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return -1;
    // The first part holds what ran before the cut.
    QFile part(out + QStringLiteral(".1"));
    if (!part.open(QIODevice::ReadOnly))
        return -1;
    while (!part.atEnd()) {
        const QByteArray line = part.readLine().trimmed();
        if (line.startsWith("totals:"))
            return line.mid(7).trimmed().toDouble();
    }
    return -1;
}

inline int countInstructions(const std::vector<Kind>& kinds, int widgets, double target)
{
    std::vector<double> counts;
    for (const Kind& kind : kinds) {
        const double count = instructionsToShown(kind.name, kind.takesWidgetCount ? widgets : 0);
        if (count < 0) {
            std::fprintf(stderr, "callgrind gave no count for %s (is valgrind installed?)\n", kind.name);
            return 1;
        }
        counts.push_back(count);
        std::printf("%-8s process start to shown %8.1f M instructions\n", kind.name, count / 1e6);
    }
    for (std::size_t k = 1; k < kinds.size(); ++k)
        std::printf("instructions %s / %s: %.2f%s\n", kinds[0].name, kinds[k].name, counts[0] / counts[k],
                    k == 1 ? qPrintable(QStringLiteral(" (time target at most %1)").arg(target)) : "");
    return 0;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Usage: <program> [rounds], or <program> --instructions to count instructions under callgrind
// instead of timing; KELVOR_BENCH_GRAB=file.png <program> --child <kind> 0 saves what was shown. The
// first kind is the one under test; the second is the reference its ratio is judged against; any further
// kinds are printed for scale.
inline int main(int argc, char** argv, const std::vector<Kind>& kinds, double target)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0) {
        for (const Kind& kind : kinds) {
            if (qstrcmp(argv[2], kind.name) != 0)
                continue;
            std::optional<FontWarmUp> fonts;
            if (kind.warmsUpFonts)
                fonts.emplace();
            QApplication app(argc, argv);
            if (fonts)
                fonts->wait();
            return runKind(sinceMain, kind, atoi(argv[3]));
        }
        return 2;
    }

    QCoreApplication app(argc, argv);
    const bool instructions = argc >= 2 && qstrcmp(argv[1], "--instructions") == 0;
    const int rounds = argc >= 2 && !instructions ? std::max(1, atoi(argv[1])) : 7;
    const std::size_t count = kinds.size();
    std::vector<std::vector<double>> total(count), inMain(count), built(count), cpu(count), exposed(count);
    // Each round's ratio of its own runs, which ran side by side: on a busy or uneven
    // machine the median of these moves less than the ratio of the medians.
    std::vector<std::vector<double>> roundRatio(count);
    int widgets = 0;
    // The first kind gives the widget count the others may take: one run before the rounds.
    const Run first = runChild(kinds[0].name, 0);
    if (first.total < 0)
        return 1;
    widgets = first.widgets;
    if (instructions)
        return countInstructions(kinds, widgets, target);
    for (int round = 0; round < rounds; ++round) {
        // Odd rounds run the kinds backwards, so neither always follows the other.
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t k = round % 2 ? count - 1 - i : i;
            const Run run = runChild(kinds[k].name, kinds[k].takesWidgetCount ? widgets : 0);
            if (run.total < 0)
                return 1;
            if (k == 0)
                widgets = run.widgets;
            total[k].push_back(run.total);
            inMain[k].push_back(run.inMain);
            built[k].push_back(run.built);
            cpu[k].push_back(run.cpu);
            exposed[k].push_back(run.exposed);
        }
        for (std::size_t k = 1; k < count; ++k)
            roundRatio[k].push_back(total[0].back() / total[k].back());
    }
    std::printf("platform: %s, %d rounds, medians\n",
                qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", "default")), rounds);
    for (std::size_t k = 0; k < count; ++k)
        std::printf("%-8s process start to shown %7.1f ms  (main() to shown %7.1f ms, built in %6.1f ms, "
                    "exposed at %6.1f ms; CPU %6.1f ms)\n",
                    kinds[k].name, median(total[k]), median(inMain[k]), median(built[k]), median(exposed[k]),
                    median(cpu[k]));
    for (std::size_t k = 1; k < count; ++k)
        std::printf("ratio %s / %s: %.2f, round by round %.2f, CPU %.2f%s\n", kinds[0].name, kinds[k].name,
                    median(total[0]) / median(total[k]), median(roundRatio[k]),
                    median(cpu[0]) / median(cpu[k]),
                    k == 1 ? qPrintable(QStringLiteral(" (target at most %1)").arg(target)) : "");
    std::printf("%s holds %d widgets\n", kinds[0].name, widgets);
    return 0;
}

} // namespace StartupBench
