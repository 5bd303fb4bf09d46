// Time from process start to the window shown (its first expose), for the Kelvor
// window and for a bare QWidget started the same way. Run without arguments: it
// starts itself as a child for each kind several times and prints the medians and
// their ratio. Use the platform under test, e.g. xvfb-run or QT_QPA_PLATFORM=offscreen.

#include "configurator/editorbehaviour.h"
#include "configurator/linkbehaviour.h"
#include "configurator/mainform.h"
#include "configurator/startup.h"
#include "controls/messages.h"
#include "link/serialport.h"
#include "settings/settingsimage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Reports the first expose of the window and ends the process.
class ExposeWatch : public QObject
{
public:
    ExposeWatch(const QElapsedTimer& sinceMain, qint64 built) : m_sinceMain(sinceMain), m_built(built) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() && !m_done) {
            m_done = true;
            std::printf("shown %lld %lld\n", static_cast<long long>(m_sinceMain.nsecsElapsed() / 1000),
                        static_cast<long long>(m_built));
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    const QElapsedTimer& m_sinceMain;
    qint64 m_built;
    bool m_done = false;
};

int child(int argc, char** argv, bool kelvor)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QApplication app(argc, argv);
    QTemporaryDir dir;

    std::unique_ptr<QWidget> window;
    SettingsImage image;
    SerialPort port;
    std::unique_ptr<LinkBehaviour> link;
    QElapsedTimer build;
    build.start();
    if (kelvor) {
        Messages::setApplicationTitle(Startup::applicationTitle());
        QApplication::setStyle(Startup::createStyle());
        auto form = std::make_unique<MainForm>(image);
        link = std::make_unique<LinkBehaviour>(*form, form->behaviour().editor(), port, port);
        form->startUp(dir.path(), QGuiApplication::primaryScreen()->size());
        window = std::move(form);
    } else {
        window = std::make_unique<QWidget>();
        window->resize(801, 600);
    }
    const qint64 built = build.nsecsElapsed() / 1000;
    window->winId();
    ExposeWatch watch(sinceMain, built);
    window->windowHandle()->installEventFilter(&watch);
    window->show();
    return app.exec();
}

struct Run
{
    double total; // ms from process start to shown, seen from outside
    double inMain;
    double built;
};

Run runChild(const QString& program, const QString& kind)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {QStringLiteral("--child"), kind});
    QByteArray line;
    while (!line.contains('\n') && process.waitForReadyRead(30000))
        line += process.readAllStandardOutput();
    const double total = timer.nsecsElapsed() / 1e6;
    process.waitForFinished(30000);
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() != 3 || fields.at(0) != "shown") {
        std::fprintf(stderr, "child %s gave no expose: %s\n", qPrintable(kind), line.constData());
        return {-1, -1, -1};
    }
    return {total, fields.at(1).toDouble() / 1000, fields.at(2).toDouble() / 1000};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv, qstrcmp(argv[2], "kelvor") == 0);

    QCoreApplication app(argc, argv);
    const int rounds = argc >= 2 ? std::max(1, atoi(argv[1])) : 7;
    std::vector<double> total[2], inMain[2], built[2];
    const QString kinds[2] = {QStringLiteral("bare"), QStringLiteral("kelvor")};
    for (int round = 0; round < rounds; ++round)
        for (int k = 0; k < 2; ++k) {
            const Run run = runChild(QCoreApplication::applicationFilePath(), kinds[k]);
            if (run.total < 0)
                return 1;
            total[k].push_back(run.total);
            inMain[k].push_back(run.inMain);
            built[k].push_back(run.built);
        }
    std::printf("platform: %s, %d rounds, medians\n",
                qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", "default")), rounds);
    for (int k = 0; k < 2; ++k)
        std::printf(
            "%-7s process start to shown %7.1f ms  (main() to shown %7.1f ms, window built in %6.1f ms)\n",
            qPrintable(kinds[k]), median(total[k]), median(inMain[k]), median(built[k]));
    std::printf("ratio kelvor / bare: %.2f\n", median(total[1]) / median(total[0]));
    return 0;
}
