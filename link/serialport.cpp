#include "link/serialport.h"

#include "link/portdiagnosis.h"
#include "link/portlist.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSerialPort>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <utility>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

SerialError SerialError::cannotOpen(int code, const QString& diagnosis)
{
    QString text = QStringLiteral("Unable to open com port (win error code: %1)").arg(code);
    if (!diagnosis.isEmpty())
        text += u'\n' + diagnosis;
    return SerialError(text);
}

SerialError SerialError::cannotOpen(int code, const PortDiagnosis::Facts& facts)
{
    SerialError error = cannotOpen(code, PortDiagnosis::explain(facts));
    for (const PortDiagnosis::Holder& holder : facts.holders) {
        if (!holder.serviceAddress.isEmpty()) {
            error.m_serviceAddress = holder.serviceAddress;
            break;
        }
    }
    return error;
}

SerialError SerialError::writeFailed(int code)
{
    return SerialError(QStringLiteral("WriteFile function failed (win error code: %1)").arg(code));
}

SerialPort::SerialPort(QObject* parent) : QObject(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &SerialPort::takeReceived);
    // A vanished device (unplugged adapter, closed pseudo-terminal) keeps signalling; stop
    // listening to it, but stay connected until the owner closes, so that its next write
    // reports the failure.
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::NoError && m_connected && !m_vanished && m_port->isOpen() && hungUp()) {
            m_vanished = true;
            m_port->close();
            // Queued, so the owner never ends its connection inside Qt's error handling.
            QMetaObject::invokeMethod(this, &SerialPort::deviceLost, Qt::QueuedConnection);
        }
    });
}

bool SerialPort::hungUp() const
{
#ifdef Q_OS_UNIX
    pollfd p{int(m_port->handle()), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
#else
    return m_port->error() == QSerialPort::ResourceError;
#endif
}

SerialPort::~SerialPort() = default;

void SerialPort::setPort(const QString& name)
{
    m_name = name;
}

QString SerialPort::port() const
{
    return m_name;
}

QString SerialPort::deviceFor(const QString& name)
{
#ifdef Q_OS_WIN
    return name;
#else
    if (name.startsWith(u'/'))
        return name;
    if (name.startsWith(QLatin1String("COM"))) {
        bool ok = false;
        const int number = name.mid(3).toInt(&ok);
        if (ok && number >= 1 && name.mid(3).at(0).isDigit())
            return QStringLiteral("/dev/ttyS%1").arg(number - 1);
    }
    return name;
#endif
}

void SerialPort::open()
{
    if (m_connected)
        return;
    // A controller a service publishes is no device: the windows reach it through the service.
    if (m_name.startsWith(QLatin1String("mqtt://")) || m_name.startsWith(QLatin1String("mqtts://")))
        throw SerialError(
            QCoreApplication::translate("SerialPort", "Sterownik %1 jest dostępny tylko przez usługę.")
                .arg(PortList::displayName(m_name)));
    const QString device = deviceFor(m_name);
    m_port->setPortName(device);
    m_port->setBaudRate(QSerialPort::Baud19200);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    errno = 0;
    if (!m_port->open(QIODevice::ReadWrite)) {
        const int code = systemErrorCode(errno);
        m_port->clearError();
        refuse(code, device);
    }
#ifdef Q_OS_UNIX
    // Qt's lock file keeps out programs that honour lock files; the exclusive mode keeps
    // out every later opener, and a program that opened the port before us is found in
    // /proc, so that no two programs silently share the frames.
    const int fd = int(m_port->handle());
    ::ioctl(fd, TIOCEXCL);
    const QList<PortDiagnosis::Holder> others = PortDiagnosis::holders(device, fd);
    if (!others.isEmpty()) {
        m_port->close();
        m_port->clearError();
        // What was just found is the diagnosis: no second look through /proc.
        PortDiagnosis::Facts busy;
        busy.device = device;
        busy.exists = true;
        busy.accessible = true;
        busy.holders = others;
        throw SerialError::cannotOpen(EBUSY, busy);
    }
#endif
    // A pseudo-terminal or a bare adapter refuses modem control; that is no reason to fail.
    m_port->setDataTerminalReady(true);
    m_port->setRequestToSend(false);
    m_port->clearError();
    m_received.clear();
    m_connected = true;
    m_vanished = false;
}

void SerialPort::close()
{
    if (!m_connected)
        return;
    m_connected = false;
    m_vanished = false;
    if (m_port->isOpen())
        m_port->close();
    m_port->clearError();
    m_received.clear();
}

bool SerialPort::isConnected() const
{
    return m_connected;
}

#ifdef Q_OS_UNIX
namespace {

// How much earlier than a pause's end the thread asks to be woken, the rest waited out on the
// clock: it follows how late this machine's wake-ups come (some 50 us without timer slack, more
// in a virtual machine), within these bounds. A wake-up later than the largest margin is
// preemption, which no margin covers; it is not followed.
constexpr qint64 MinWakeMarginNs = 50000;
constexpr qint64 MaxWakeMarginNs = 300000;
constexpr qint64 WakeHeadroomNs = 20000;

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace
#endif

void SerialPort::write(const QByteArray& data)
{
    if (data.isEmpty())
        return;
    // While playing, only what beginPlay() took is read: the owner's state is not ours.
    if (m_playing && m_playError != 0)
        throw SerialError::writeFailed(m_playError);
    if (!m_playing && !m_connected)
        throw SerialError::writeFailed(EBADF);
    if (!m_playing && m_vanished)
        throw SerialError::writeFailed(EIO);
    // 100 ms per character plus a second, then the write counts as failed.
    const int timeout = 100 * int(data.size()) + 1000;
#ifdef Q_OS_UNIX
    // Straight to the descriptor: the slot stream is two thousand tiny writes, and Qt's
    // buffered path costs several times the 1 ms pause that follows each of them.
    const int fd = m_playing ? m_playFd : int(m_port->handle());
    QDeadlineTimer deadline(timeout);
    const char* next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, next, size_t(left));
        if (n > 0) {
            next += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            throw SerialError::writeFailed(errno);
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, int(deadline.remainingTime()));
        if (ready == 0)
            throw SerialError::writeFailed(ETIMEDOUT);
        if (ready < 0 && errno != EINTR)
            throw SerialError::writeFailed(errno);
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT))
            throw SerialError::writeFailed(EIO);
    }
    m_writeEndedNs = monotonicNs();
#else
    errno = 0;
    const qint64 written = m_port->write(data);
    bool done = written == data.size();
    while (done && m_port->bytesToWrite() > 0) {
        if (!m_port->waitForBytesWritten(timeout)) {
            done = false;
            break;
        }
    }
    if (!done || m_port->error() == QSerialPort::ResourceError ||
        m_port->error() == QSerialPort::WriteError) {
        const int code = systemErrorCode(errno);
        m_port->clearError();
        // Nothing unsent may leak out with a later write.
        m_port->clear(QSerialPort::Output);
        throw SerialError::writeFailed(code);
    }
#endif
}

void SerialPort::beginPlay()
{
    m_playing = true;
    m_playError = !m_connected ? EBADF : m_vanished ? EIO : 0;
#ifdef Q_OS_UNIX
    if (m_playError == 0) {
        m_playFd = ::fcntl(int(m_port->handle()), F_DUPFD_CLOEXEC, 0);
        if (m_playFd < 0)
            m_playError = errno;
    }
#endif
}

void SerialPort::endPlay()
{
#ifdef Q_OS_UNIX
    if (m_playFd >= 0)
        ::close(m_playFd);
#endif
    m_playFd = -1;
    m_playError = 0;
    m_playing = false;
}

void SerialPort::pause(int milliseconds)
{
    const qint64 writeEnded = std::exchange(m_writeEndedNs, -1);
    if (milliseconds <= 0)
        return;
#ifdef Q_OS_LINUX
    // The default 50 us timer slack adds a tenth to every 1 ms pause of the slot stream. The
    // thread that plays keeps the tight slack once it is set: three system calls less in each
    // of the stream's 2,048 pauses. Another thread gets its own slack back after each pause.
    static thread_local bool tightSlack = false;
    const bool lineThread = m_playing;
    int slack = 0;
    if (!tightSlack) {
        slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
        prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
        tightSlack = lineThread;
    }
    // Until a deadline from the write's end: what ran in between (the progress shown) is part
    // of the pause, not added to it.
    // At most half a millisecond is taken back, so a slow caller never cuts a long wait short.
    const qint64 now = monotonicNs();
    const qint64 start = writeEnded >= 0 ? std::max(writeEnded, now - 500000) : now;
    const qint64 deadline = start + qint64(milliseconds) * 1000000;
    // A sleeping thread wakes late even without slack: the last stretch is waited out on the
    // clock instead, a few per cent of a core for the length of an upload.
    const qint64 wake = deadline - m_wakeMarginNs;
    if (wake > now) {
        timespec until{time_t(wake / 1000000000), long(wake % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
        const qint64 late = monotonicNs() - wake;
        // Up at once to cover a later wake-up, down slowly after earlier ones.
        if (late + WakeHeadroomNs > m_wakeMarginNs && late <= MaxWakeMarginNs)
            m_wakeMarginNs = std::min(late + WakeHeadroomNs, MaxWakeMarginNs);
        else if (late + WakeHeadroomNs < m_wakeMarginNs)
            m_wakeMarginNs =
                std::max(m_wakeMarginNs - (m_wakeMarginNs - late - WakeHeadroomNs) / 16, MinWakeMarginNs);
    }
    while (monotonicNs() < deadline) {
    }
    if (slack > 0 && !tightSlack)
        prctl(PR_SET_TIMERSLACK, ulong(slack), 0, 0, 0);
#else
    QThread::msleep(ulong(milliseconds));
#endif
}

QByteArray SerialPort::read(int n)
{
    if (n <= 0)
        return QByteArray();
    QByteArray part = m_received.left(n);
    m_received.remove(0, part.size());
    return part;
}

int SerialPort::waiting() const
{
    return int(m_received.size());
}

void SerialPort::discardReceived()
{
    if (m_connected && m_port->isOpen())
        m_port->clear(QSerialPort::Input);
    m_received.clear();
}

void SerialPort::takeReceived()
{
    QByteArray data = m_port->readAll();
    data.removeIf([](char c) { return c == '\0'; });
    if (data.isEmpty())
        return;
    m_received.append(data);
    // readyRead can fire inside waitForBytesWritten, in the middle of a caller's write;
    // the handler must only run once the caller is back in the event loop.
    if (!m_notifyQueued) {
        m_notifyQueued = true;
        QMetaObject::invokeMethod(this, &SerialPort::notify, Qt::QueuedConnection);
    }
}

void SerialPort::notify()
{
    m_notifyQueued = false;
    if (m_connected && !m_received.isEmpty())
        Q_EMIT rxChar(int(m_received.size()));
}

void SerialPort::refuse(int code, const QString& device)
{
    throw SerialError::cannotOpen(code, PortDiagnosis::examine(device));
}

int SerialPort::systemErrorCode(int savedErrno) const
{
    // Qt's own steps (lock files, settings) leave errno behind too; trust it only where
    // Qt's error kind agrees with it.
    const auto either = [savedErrno](std::initializer_list<int> codes, int fallback) {
        return std::find(codes.begin(), codes.end(), savedErrno) != codes.end() ? savedErrno : fallback;
    };
    switch (m_port->error()) {
    case QSerialPort::DeviceNotFoundError:
        return either({ENOENT, ENODEV, ENXIO, ENOTDIR}, ENOENT);
    case QSerialPort::PermissionError:
        return either({EACCES, EPERM, EBUSY, EROFS}, EACCES);
    case QSerialPort::OpenError:
        return EBUSY;
    case QSerialPort::NotOpenError:
        return EBADF;
    case QSerialPort::TimeoutError:
        return ETIMEDOUT;
    default:
        return savedErrno != 0 ? savedErrno : EIO;
    }
}
