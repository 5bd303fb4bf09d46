#pragma once

#include "core/errors.h"
#include "link/line.h"
#include "link/portdiagnosis.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QSerialPort;

// Errors of the serial port, with the operating system's error number.
class SerialError : public KelvorError
{
public:
    using KelvorError::KelvorError;
    // "Unable to open com port (win error code: %d)", then the cause and remedy when known.
    static SerialError cannotOpen(int code, const QString& diagnosis = QString());
    // The same with the diagnosis of these facts, and the address of a KELVOR service among
    // the port's holders.
    static SerialError cannotOpen(int code, const PortDiagnosis::Facts& facts);
    static SerialError writeFailed(int code); // "WriteFile function failed (win error code: %d)"

    // Where the KELVOR service that holds the port publishes the controller; empty otherwise.
    QString serviceAddress() const { return m_serviceAddress; }

private:
    QString m_serviceAddress;
};

// The controller's serial port: 19200 baud, 8N1, DTR on, RTS off, no flow control,
// received NUL characters dropped. "COMn" names the n-th serial port of the system
// (/dev/ttyS<n-1> outside Windows); a name starting with "/" is a device path used as is.
class SerialPort : public QObject, public Line
{
    Q_OBJECT
public:
    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    // Takes effect at the next open.
    void setPort(const QString& name);
    QString port() const;
    static QString deviceFor(const QString& name);

    // Does nothing when already open. Throws SerialError; the port then stays closed.
    // The port is held exclusively: no one may open it after us, and a port that another
    // program already has open is refused.
    void open();
    // Does nothing when not open; no rxChar() follows.
    void close();
    bool isConnected() const;

    // Blocking write of all characters; an empty text sends nothing. Throws SerialError.
    // Between beginPlay() and endPlay() it may be called from another thread, alone with
    // pause(): it then writes to a descriptor of its own, which the owner's close (or a
    // vanished device) cannot take away or hand to another file meanwhile.
    void write(const QByteArray& data) override;
    // A blocking sleep on the calling thread; right after a write it is counted from the
    // moment the write ended, so the silence on the line is never shorter.
    void pause(int milliseconds) override;
    void beginPlay() override;
    void endPlay() override;

    // Characters already received, at most n, without waiting (NULs already dropped).
    QByteArray read(int n);
    int waiting() const;
    // Drops every character received so far, those the driver still holds included.
    void discardReceived();

Q_SIGNALS:
    // Raised on the GUI thread while open whenever received characters wait.
    void rxChar(int count);
    // Raised once when the device goes away while connected (adapter unplugged, the other
    // end of a pseudo-terminal closed). The port stays connected until closed.
    void deviceLost();

private:
    void takeReceived();
    void notify();
    int systemErrorCode(int savedErrno) const;
    [[noreturn]] void refuse(int code, const QString& device);
    bool hungUp() const;

    QSerialPort* m_port;
    QString m_name = QStringLiteral("COM1");
    QByteArray m_received;
    bool m_notifyQueued = false;
    bool m_connected = false;
    bool m_vanished = false;       // the device went away while connected
    qint64 m_writeEndedNs = -1;    // monotonic; -1 unless the last thing done was a write
    bool m_playing = false;        // between beginPlay() and endPlay()
    int m_playFd = -1;             // the descriptor writes use while playing
    int m_playError = 0;           // what writes fail with while playing without a descriptor
    qint64 m_wakeMarginNs = 80000; // how long before a pause's end its sleep ends (pause())
};
