#pragma once

#include "service/headless.h"
#include "tests/monitor/monitortestdata.h"
#include "tests/support/ptyfixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <termios.h>

// A controller on a pseudo-terminal reached through a fixed path (a symlink), so that it
// can be unplugged and plugged in again as a new device at the same path.
class PluggedController
{
public:
    explicit PluggedController(const QString& path) : m_path(path) { plugIn(); }

    QString path() const { return m_path; }
    bool isValid() const { return m_pty && m_pty->isValid(); }

    void plugIn()
    {
        m_pty = std::make_unique<Pty>();
        // A program the test starts must not hold the far end of the line.
        ::fcntl(m_pty->master(), F_SETFD, FD_CLOEXEC);
        // Raw mode, so the line discipline hands every byte over as sent.
        termios raw{};
        tcgetattr(m_pty->master(), &raw);
        cfmakeraw(&raw);
        tcsetattr(m_pty->master(), TCSANOW, &raw);
        QFile::remove(m_path);
        QFile::link(m_pty->slavePath(), m_path);
    }
    void unplug()
    {
        m_pty.reset();
        QFile::remove(m_path);
    }
    bool send(const QString& text) { return m_pty && m_pty->send(text.toLatin1()); }
    // What the program wrote to the controller: `count` characters, or fewer after `timeoutMs`
    // of silence.
    QByteArray receive(int count, int timeoutMs = 3000)
    {
        return m_pty ? m_pty->receive(count, timeoutMs) : QByteArray();
    }

private:
    QString m_path;
    std::unique_ptr<Pty> m_pty;
};

// The headless monitor in a folder of its own on a plugged controller, at a fixed clock.
struct HeadlessRun
{
    explicit HeadlessRun(const QStringList& extraArguments = {})
        : controller(dir.filePath(QStringLiteral("ttyKELVOR")))
    {
        QString error;
        const QStringList arguments =
            QStringList{QStringLiteral("monitor"),   QStringLiteral("--headless"),
                        QStringLiteral("--port"),    controller.path(),
                        QStringLiteral("--log-dir"), dir.filePath(QStringLiteral("logs"))} +
            extraArguments;
        parsed = HeadlessOptions::parse(arguments, &options, &error);
        monitor =
            std::make_unique<HeadlessMonitor>(options, clock, QLocale(QLocale::Polish, QLocale::Poland));
        messages = std::make_unique<QSignalSpy>(monitor.get(), &HeadlessMonitor::message);
    }
    bool start()
    {
        QString error;
        return parsed && monitor->start(&error);
    }
    // Sends a frame and waits until it has been decoded.
    bool receive(const QString& text, const QString& temperature)
    {
        controller.send(text);
        return QTest::qWaitFor([&] { return monitor->session().state().temperatureText == temperature; },
                               3000);
    }
    QStringList logs() const
    {
        return QDir(dir.filePath(QStringLiteral("logs"))).entryList(QDir::Files, QDir::Name);
    }
    bool saidSomething(const QString& part) const
    {
        for (const QList<QVariant>& call : *messages) {
            if (call.at(0).toString().contains(part))
                return true;
        }
        return false;
    }

    QTemporaryDir dir;
    PluggedController controller;
    FixedClock clock;
    HeadlessOptions options;
    bool parsed = false;
    std::unique_ptr<HeadlessMonitor> monitor;
    std::unique_ptr<QSignalSpy> messages;
};
