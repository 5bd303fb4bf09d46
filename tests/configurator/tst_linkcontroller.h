#pragma once

// The controller's end of a pseudo-terminal, a fixed clock, a line that records, and the
// schedules written out by hand: what the link tests share, with or without a window.

#include "link/controllersession.h"
#include "link/recordingline.h"
#include "link/schedule.h"
#include "tests/support/blockingsession.h"
#include "tests/support/fixedclock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <thread>
#include <unistd.h>

// The controller's end of a pseudo-terminal: the port under test opens the slave, a thread
// reads everything that arrives with its arrival time, and the test can answer or hang up.
class ControllerEnd
{
public:
    using Clock = std::chrono::steady_clock;

    ControllerEnd()
    {
        char name[256] = {};
        int slave = -1;
        if (openpty(&m_master, &slave, name, nullptr, nullptr) != 0)
            return;
        m_slavePath = QString::fromLocal8Bit(name);
        // Holding the slave ourselves would hide a closed port from the master.
        ::close(slave);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_reader = std::thread([this] { readLoop(); });
    }
    ~ControllerEnd()
    {
        m_stop = true;
        if (m_reader.joinable())
            m_reader.join();
        hangUp();
    }
    ControllerEnd(const ControllerEnd&) = delete;
    ControllerEnd& operator=(const ControllerEnd&) = delete;

    bool isValid() const { return !m_slavePath.isEmpty(); }
    QString slavePath() const { return m_slavePath; }

    // Plays a controller that answers: after every piece that arrives, `reply` gets all that
    // arrived so far and returns what to send back at once. Set before the port opens.
    void answerWith(std::function<QByteArray(const QByteArray& receivedSoFar)> reply)
    {
        std::lock_guard lock(m_dataMutex);
        m_reply = std::move(reply);
    }

    // As answerWith(), but what `reply` returns goes out at the pace of a 19200-baud line, one
    // character about every half millisecond, before anything answerWith() returns.
    void answerPacedWith(std::function<QByteArray(const QByteArray& receivedSoFar)> reply)
    {
        std::lock_guard lock(m_dataMutex);
        m_pacedReply = std::move(reply);
    }

    // Hangs up by itself once this many bytes have arrived (0: never).
    void hangUpAfter(int bytes) { m_hangUpAfter = bytes; }
    void hangUp()
    {
        std::lock_guard lock(m_fdMutex);
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    // Writes everything, handling events while the port's side is full.
    bool send(const QByteArray& data, int timeoutMs = 10000)
    {
        qsizetype done = 0;
        QDeadlineTimer deadline(timeoutMs);
        while (done < data.size()) {
            ssize_t n;
            {
                std::lock_guard lock(m_fdMutex);
                if (m_master < 0)
                    return false;
                n = ::write(m_master, data.constData() + done, size_t(data.size() - done));
            }
            if (n > 0) {
                done += n;
                continue;
            }
            if (deadline.hasExpired() || (n < 0 && errno != EAGAIN))
                return false;
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return true;
    }

    QByteArray received() const
    {
        std::lock_guard lock(m_dataMutex);
        return m_data;
    }
    QList<Clock::time_point> arrivals() const
    {
        std::lock_guard lock(m_dataMutex);
        return m_times;
    }
    void clear()
    {
        std::lock_guard lock(m_dataMutex);
        m_data.clear();
        m_times.clear();
    }
    // Waits, handling events, until `count` bytes arrived or `timeoutMs` passed.
    bool waitFor(int count, int timeoutMs = 5000) const
    {
        QDeadlineTimer deadline(timeoutMs);
        while (received().size() < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return received().size() >= count;
    }

private:
    void readLoop()
    {
        while (!m_stop) {
            int fd;
            {
                std::lock_guard lock(m_fdMutex);
                fd = m_master;
            }
            if (fd < 0)
                return;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
                continue;
            char buf[4096];
            ssize_t n;
            {
                std::lock_guard lock(m_fdMutex);
                n = m_master >= 0 ? ::read(m_master, buf, sizeof buf) : -1;
            }
            if (n <= 0)
                continue;
            const auto now = Clock::now();
            int total;
            QByteArray answer;
            QByteArray pacedAnswer;
            {
                std::lock_guard lock(m_dataMutex);
                for (ssize_t i = 0; i < n; ++i)
                    m_times.append(now);
                m_data.append(buf, n);
                total = int(m_data.size());
                if (m_pacedReply)
                    pacedAnswer = m_pacedReply(m_data);
                if (m_reply)
                    answer = m_reply(m_data);
            }
            for (qsizetype i = 0; i < pacedAnswer.size() && !m_stop; ++i) {
                sendFromReader(pacedAnswer.mid(i, 1));
                std::this_thread::sleep_for(std::chrono::microseconds(521));
            }
            if (!answer.isEmpty())
                sendFromReader(answer);
            if (m_hangUpAfter > 0 && total >= m_hangUpAfter)
                hangUp();
        }
    }

    // On the reader's thread, which must not handle the test thread's events: waits for room.
    void sendFromReader(const QByteArray& data)
    {
        QDeadlineTimer deadline(10000);
        qsizetype done = 0;
        while (done < data.size() && !deadline.hasExpired() && !m_stop) {
            std::lock_guard lock(m_fdMutex);
            if (m_master < 0)
                return;
            const ssize_t n = ::write(m_master, data.constData() + done, size_t(data.size() - done));
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN)
                return;
            pollfd p{m_master, POLLOUT, 0};
            ::poll(&p, 1, 5);
        }
    }

    int m_master = -1;
    QString m_slavePath;
    std::function<QByteArray(const QByteArray&)> m_reply;
    std::function<QByteArray(const QByteArray&)> m_pacedReply;
    std::thread m_reader;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_hangUpAfter = 0;
    mutable std::mutex m_fdMutex;
    mutable std::mutex m_dataMutex;
    QByteArray m_data;
    QList<Clock::time_point> m_times;
};

// A port name that opens nothing, of this process alone: test programs running side by side
// would otherwise meet on the same name's lock and see it busy instead of missing.
inline QString missingPort()
{
    return QStringLiteral("/dev/kelvor-no-such-port-%1").arg(QCoreApplication::applicationPid());
}

// A recording line that also lets the test look at the window at every write. The writes
// come from the line's own thread; the look is taken on the test's thread, which handles
// everything the session reported before the write, while the line waits for it.
class ProbeLine : public RecordingLine
{
public:
    std::function<void(const QByteArray&)> onWrite;

    void write(const QByteArray& data) override
    {
        if (onWrite) {
            QObject* testThread = QCoreApplication::instance();
            const auto look = [this, &data] { onWrite(data); };
            if (QThread::currentThread() == testThread->thread())
                look();
            else
                QMetaObject::invokeMethod(testThread, look, Qt::BlockingQueuedConnection);
        }
        RecordingLine::write(data);
    }
};

// The schedules written out by hand from the controller's protocol, independently of the link's
// own schedule builders, so a fault in either shows.
namespace Expected {

inline Schedule paced(const QByteArray& text, int lastPause = 10)
{
    Schedule s;
    for (qsizetype i = 0; i < text.size(); ++i)
        s.write(text.mid(i, 1)).pause(i + 1 == text.size() ? lastPause : 10);
    return s;
}

inline Schedule goodbye()
{
    return paced("*endwork#", 100).append(paced("*endwork#"));
}

inline Schedule connectSignal()
{
    Schedule s;
    for (int i = 0; i < 20; ++i)
        s.write("!").pause(10);
    return s;
}

// Pause before every character; `leading` puts one before the first too.
inline Schedule pausedBefore(const QByteArray& text, bool leading)
{
    Schedule s;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0 || leading)
            s.pause(10);
        s.write(text.mid(i, 1));
    }
    return s;
}

} // namespace Expected

// The first place where two schedules part, for a readable failure of a long comparison.
inline QString firstDifference(const Schedule& actual, const Schedule& expected)
{
    const auto& a = actual.steps();
    const auto& e = expected.steps();
    const auto text = [](const ScheduleStep& s) {
        Schedule one;
        if (s.kind == ScheduleStep::Write)
            one.write(s.data);
        else
            one.pause(s.value);
        return one.describe();
    };
    for (qsizetype i = 0; i < qMin(a.size(), e.size()); ++i) {
        if (!(a[i] == e[i]))
            return QStringLiteral("step %1: got %2, expected %3").arg(i).arg(text(a[i]), text(e[i]));
    }
    if (a.size() != e.size())
        return QStringLiteral("%1 steps, expected %2").arg(a.size()).arg(e.size());
    return QString();
}
