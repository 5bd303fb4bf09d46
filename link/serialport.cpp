#include "serialport.h"

#include <QSerialPort>
#include <QThread>

#include <cerrno>

SerialError SerialError::cannotOpen(int code)
{
    return SerialError(QStringLiteral("Unable to open com port (win error code: %1)").arg(code));
}

SerialError SerialError::writeFailed(int code)
{
    return SerialError(QStringLiteral("WriteFile function failed (win error code: %1)").arg(code));
}

SerialPort::SerialPort(QObject* parent) : QObject(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &SerialPort::takeReceived);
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
    if (m_port->isOpen())
        return;
    m_port->setPortName(deviceFor(m_name));
    m_port->setBaudRate(QSerialPort::Baud19200);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    errno = 0;
    if (!m_port->open(QIODevice::ReadWrite)) {
        const int code = systemErrorCode(errno);
        m_port->clearError();
        throw SerialError::cannotOpen(code);
    }
    // A pseudo-terminal or a bare adapter refuses modem control; that is no reason to fail.
    m_port->setDataTerminalReady(true);
    m_port->setRequestToSend(false);
    m_port->clearError();
    m_received.clear();
}

void SerialPort::close()
{
    if (!m_port->isOpen())
        return;
    m_port->close();
    m_port->clearError();
    m_received.clear();
}

bool SerialPort::isConnected() const
{
    return m_port->isOpen();
}

void SerialPort::write(const QByteArray& data)
{
    if (data.isEmpty())
        return;
    if (!m_port->isOpen())
        throw SerialError::writeFailed(EBADF);
    errno = 0;
    const qint64 written = m_port->write(data);
    // The same allowance the original component gives a write before it gives up.
    const int timeout = 100 * int(data.size()) + 1000;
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
}

void SerialPort::pause(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(ulong(milliseconds));
}

QByteArray SerialPort::read(int n)
{
    if (n <= 0)
        return QByteArray();
    const QByteArray part = m_received.left(n);
    m_received.remove(0, part.size());
    return part;
}

int SerialPort::waiting() const
{
    return int(m_received.size());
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
    if (m_port->isOpen() && !m_received.isEmpty())
        Q_EMIT rxChar(int(m_received.size()));
}

int SerialPort::systemErrorCode(int savedErrno) const
{
    if (savedErrno != 0)
        return savedErrno;
    switch (m_port->error()) {
    case QSerialPort::DeviceNotFoundError:
        return ENOENT;
    case QSerialPort::PermissionError:
        return EACCES;
    case QSerialPort::OpenError:
        return EBUSY;
    case QSerialPort::NotOpenError:
        return EBADF;
    case QSerialPort::TimeoutError:
        return ETIMEDOUT;
    default:
        return EIO;
    }
}
