/*
 * Runs the simulator and the headless service as separate processes and talks raw HTTP/1.1 to the
 * service's web page. A test constructs a ServiceRun, which starts the simulator on a link file in
 * a temporary folder, then the service on that link, and reads the listening port from the
 * service's standard error. send, get, post and login each open their own connection and rely on
 * that port being non-zero. readAnswer turns the received bytes into an HttpAnswer.
 */
#pragma once

// The service as a keeper runs it: kelvor-sim on a pseudo-terminal, kelvor-monitor-headless
// serving the page on a free loopback port, and HTTP spoken to it byte by byte.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

// A status of 0 means no whole answer arrived in time. The head holds the status line and the
// header lines, without the blank line that ends them.
struct HttpAnswer
{
    int status = 0;
    QByteArray head;
    QByteArray body;
    bool closed = false; // the server closed the connection after it

    QByteArray header(const QByteArray& name) const
    {
        // Splits on '\n' only, so each line keeps its '\r' until trimmed() removes it. The name
        // matches case-insensitively and the first match wins; for example "Content-Length: 12\r"
        // gives "12". A missing header gives an empty array.
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith(QByteArray(name.toLower() + ':')))
                return line.mid(name.size() + 1).trimmed();
        }
        return {};
    }
};

// Reads one answer from `socket` (its Content-Length body); status 0 when none came.
inline HttpAnswer readAnswer(QTcpSocket& socket, int timeoutMs = 10000)
{
    HttpAnswer answer;
    QByteArray bytes;
    QElapsedTimer timer;
    timer.start();
    while (!timer.hasExpired(timeoutMs)) {
        bytes += socket.readAll();
        // Nothing is parsed until the blank line ending the head has arrived. A missing
        // Content-Length reads as 0, so such an answer has an empty body.
        const qsizetype end = bytes.indexOf("\r\n\r\n");
        if (end >= 0) {
            answer.head = bytes.left(end);
            const qsizetype length = answer.header("Content-Length").toLongLong();
            // For example, with end 100 and length 12, the answer is whole at 116 bytes: the
            // 100-byte head, the 4-byte separator and the 12-byte body.
            if (bytes.size() >= end + 4 + length) {
                answer.body = bytes.mid(end + 4, length);
                // Takes characters 9 to 11 of the status line, so "HTTP/1.1 404 Not Found" gives
                // 404.
                answer.status = answer.head.mid(9, 3).toInt();
                break;
            }
        }
        // Gives up early once the peer has disconnected and nothing is left to read. Bytes already
        // read but incomplete leave the status at 0.
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        // The short wait keeps the deadline checked about every 100 ms.
        socket.waitForReadyRead(100);
    }
    // closed is set only when "Connection: close" was answered, no further data came within 2 s,
    // and the socket has left the connected state. The value comparison is case-sensitive.
    if (answer.status && answer.header("Connection") == "close")
        answer.closed = !socket.waitForReadyRead(2000) && socket.state() != QAbstractSocket::ConnectedState;
    return answer;
}

struct ServiceRun
{
    // `password` empty: no --web-password-file.
    explicit ServiceRun(const QByteArray& password = "correct horse 7", const QStringList& extra = {},
                        const QString& logFolder = {}, const QStringList& simulatorExtra = {},
                        const QString& commands = QStringLiteral("clock,read,send"))
    {
        // The same path is the simulator's --link and the service's --port, so both processes
        // share one pseudo-terminal.
        const QString tty = dir.filePath(QStringLiteral("tty"));
        simulator.start(
            QStringLiteral(KELVOR_SIM),
            QStringList{QStringLiteral("--frames"), QStringLiteral("--fast"), QStringLiteral("--link"), tty} +
                simulatorExtra);
        // The service is started only after the simulator has written its first output. On any
        // failure the constructor returns with port still 0.
        if (!simulator.waitForStarted(5000) || !simulator.waitForReadyRead(5000))
            return;
        QStringList arguments{QStringLiteral("--port"),
                              tty,
                              QStringLiteral("--log-dir"),
                              logFolder.isEmpty() ? dir.filePath(QStringLiteral("logs")) : logFolder,
                              QStringLiteral("--web"),
                              QStringLiteral("127.0.0.1:0"),
                              QStringLiteral("--commands"),
                              commands};
        if (!password.isEmpty()) {
            QFile file(dir.filePath(QStringLiteral("web-password")));
            // The password is written with a trailing newline into the temporary folder; a failed
            // write leaves the service unstarted.
            if (!file.open(QIODevice::WriteOnly) || file.write(password + '\n') < 0)
                return;
            arguments << QStringLiteral("--web-password-file") << file.fileName();
        }
        service.start(QStringLiteral(HEADLESS_PROGRAM), arguments + extra);
        const QRegularExpression listening(QStringLiteral("web page at https?://127.0.0.1:(\\d+)/"));
        (void)QTest::qWaitFor(
            [&] {
                log += service.readAllStandardError();
                const auto match = listening.match(QString::fromUtf8(log));
                port = match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
                return port != 0 || service.state() == QProcess::NotRunning;
            },
            10000);
    }
    // The service is stopped before the simulator whose link it holds.
    ~ServiceRun()
    {
        service.terminate();
        service.waitForFinished(10000);
        simulator.terminate();
        simulator.waitForFinished(5000);
    }

    QByteArray origin() const { return "http://127.0.0.1:" + QByteArray::number(port); }
    QByteArray stderrSoFar()
    {
        log += service.readAllStandardError();
        return log;
    }

    // One request on a connection of its own.
    HttpAnswer send(const QByteArray& method, const QByteArray& path, const QByteArray& body = {},
                    const QList<QByteArray>& headers = {}, int timeoutMs = 10000)
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!socket.waitForConnected(5000))
            return {};
        // Every request asks for Connection: close, so readAnswer can report whether the server
        // really closed.
        QByteArray request = method + ' ' + path +
                             " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                             "\r\nConnection: close\r\n";
        for (const QByteArray& h : headers)
            request += h + "\r\n";
        // A POST always carries Content-Length, even "Content-Length: 0"; a GET without a body
        // carries none.
        if (!body.isEmpty() || method == "POST")
            request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        socket.write(request + "\r\n" + body);
        return readAnswer(socket, timeoutMs);
    }
    // A POST from the page itself.
    HttpAnswer post(const QByteArray& path, const QByteArray& body, const QByteArray& cookie = {})
    {
        // The Origin equals the service's own origin, as for a form sent from its page.
        QList<QByteArray> headers{"Origin: " + origin()};
        if (!cookie.isEmpty())
            headers << "Cookie: kelvor_session=" + cookie;
        return send("POST", path, body, headers);
    }
    HttpAnswer get(const QByteArray& path, const QByteArray& cookie = {})
    {
        return send("GET", path, {},
                    cookie.isEmpty() ? QList<QByteArray>{}
                                     : QList<QByteArray>{"Cookie: kelvor_session=" + cookie});
    }
    // Logs in; the session cookie's value, empty when refused.
    QByteArray login(const QByteArray& password)
    {
        // The password is percent-encoded, so "correct horse 7" goes as "correct%20horse%207".
        const HttpAnswer answer = post("/login", "password=" + password.toPercentEncoding());
        const QByteArray setCookie = answer.header("Set-Cookie");
        if (answer.status != 200 || !setCookie.startsWith("kelvor_session="))
            return {};
        // Takes the value between the 15-character "kelvor_session=" and the first ';'. With no
        // ';' the length is negative and mid returns the rest, so "kelvor_session=abc" gives
        // "abc".
        return setCookie.mid(15, setCookie.indexOf(';') - 15);
    }

    QTemporaryDir dir;
    QProcess simulator;
    QProcess service;
    QByteArray log;
    quint16 port = 0;
};
