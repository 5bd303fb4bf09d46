// Plays a whole upload (announcement, slot stream, goodbye) through SerialPort over a
// pseudo-terminal and compares the wall time with the pauses the protocol prescribes.

#include "link/schedule.h"
#include "link/serialport.h"
#include "settings/defaults.h"
#include "settings/settingsimage.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <poll.h>
#include <pty.h>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Defaults to 3 runs; a non-numeric argument reads as 0 and is raised to 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    SettingsImage image;
    image.reset(0);
    fillDefaultImage(image);
    // The three parts are played as one schedule in this order, and its byte count is what the
    // reader thread waits for before it stops.
    Schedule upload = Schedules::uploadAnnouncement();
    upload.append(Schedules::slotStream(image)).append(Schedules::goodbye());
    const qint64 expectedBytes = upload.bytes().size();
    // The sum of the prescribed pauses is the denominator of each run's ratio, so 1.0 would mean
    // the writes themselves took no time.
    const int pauses = upload.totalPause();

    std::printf("upload: %d writes, %lld characters, %d ms of pauses\n", upload.writeCount(),
                static_cast<long long>(expectedBytes), pauses);
    QList<double> ratios;
    for (int run = 0; run < runs; ++run) {
        int master = -1;
        int slave = -1;
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            std::perror("openpty");
            return 1;
        }
        ::close(slave);

        SerialPort port;
        port.setPort(QString::fromLocal8Bit(name));
        port.open();
        // The controller's side only drains the line. It starts once the port holds the
        // slave open, or the master would see a hang-up.
        std::atomic<qint64> received = 0;
        std::thread reader([&] {
            char buf[4096];
            // The drain stops on whichever comes first: all expected bytes received, 5 s without
            // data, or a read that fails or returns nothing.
            while (received < expectedBytes) {
                pollfd p{master, POLLIN, 0};
                if (poll(&p, 1, 5000) <= 0)
                    break;
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n <= 0)
                    break;
                received += n;
            }
        });

        int lastProgress = -1;
        QElapsedTimer timer;
        timer.start();
        // play runs the whole schedule before returning; lastProgress keeps only the last value it
        // reported.
        play(upload, port, [&](int value) { lastProgress = value; });
        const qint64 elapsedNs = timer.nsecsElapsed();
        // Joined before the master is closed, so the reader never polls a closed descriptor.
        reader.join();
        port.close();
        ::close(master);

        const double ms = double(elapsedNs) / 1e6;
        const double ratio = ms / pauses;
        ratios << ratio;
        std::printf("run %d: %.1f ms wall, ratio %.3f, %lld characters received, progress %d\n", run + 1, ms,
                    ratio, static_cast<long long>(received.load()), lastProgress);
    }
    // After sorting, the first ratio is the best; the median index is size/2, e.g. index 1 of 3
    // runs, or the upper middle of 4.
    std::sort(ratios.begin(), ratios.end());
    std::printf("ratio best %.3f, median %.3f (aim below 1.10)\n", ratios.first(),
                ratios.at(ratios.size() / 2));
    return 0;
}
