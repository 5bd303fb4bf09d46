#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

// A pseudo-terminal whose slave the port under test opens; the test plays the controller
// on the master side.
class Pty
{
public:
    Pty()
    {
        char name[256] = {};
        int slave = -1;
        if (openpty(&m_master, &slave, name, nullptr, nullptr) == 0) {
            m_slavePath = QString::fromLocal8Bit(name);
            // Keeping the slave open ourselves would hide a closed port from the master.
            ::close(slave);
        }
    }
    ~Pty() { closeMaster(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    int master() const { return m_master; }

    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    bool send(const QByteArray& data)
    {
        return ::write(m_master, data.constData(), size_t(data.size())) == data.size();
    }

    // Reads until `count` bytes came or `timeoutMs` passed without any.
    QByteArray receive(int count, int timeoutMs = 3000)
    {
        QByteArray data;
        while (data.size() < count) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                break;
            char buf[4096];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            data.append(buf, n);
        }
        return data;
    }

private:
    int m_master = -1;
    QString m_slavePath;
};
