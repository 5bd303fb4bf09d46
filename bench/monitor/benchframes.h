#pragma once

#include <QString>
#include <QStringList>
#include <pty.h>
#include <termios.h>

// A status frame for the monitor's benchmarks: the given temperature and status code,
// a fixed set of outputs, and the clock at second n of hour `hour`.
inline QString benchFrame(const QString& temperature, int n, const QString& status, int hour = 9)
{
    const QStringList lines = {temperature, QStringLiteral("7.02"),
                               // heater, CO2, pump, lights A and B, timers 1..3, fan, LED
                               QStringLiteral("101"), QStringLiteral("202"), QStringLiteral("103"),
                               QStringLiteral("204"), QStringLiteral("105"), QStringLiteral("206"),
                               QStringLiteral("107"), QStringLiteral("208"), QStringLiteral("109"),
                               QStringLiteral("210"),
                               QStringLiteral("111"), // day
                               QStringLiteral("103"), // Wednesday
                               QString::number(100 + hour), QString::number(100 + n / 60 % 60),
                               QString::number(100 + n % 60), status};
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// A raw pseudo-terminal: the benchmark writes frames to `master`, the monitor opens
// `slavePath`. Returns false when none can be had.
struct BenchPty
{
    int master = -1;
    int slave = -1;
    QString slavePath;
};

inline bool openBenchPty(BenchPty& pty)
{
    if (openpty(&pty.master, &pty.slave, nullptr, nullptr, nullptr) != 0)
        return false;
    termios raw{};
    tcgetattr(pty.slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(pty.slave, TCSANOW, &raw);
    pty.slavePath = QString::fromLocal8Bit(ptsname(pty.master));
    return true;
}
