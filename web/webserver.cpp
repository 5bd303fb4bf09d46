/*
 * Serves a small built-in page and a JSON API to browsers over HTTP or HTTPS on Qt sockets.
 * Listener hands each accepted descriptor to WebServer::accept, which wraps the socket in a
 * WebConnection; the connection buffers bytes, runs the parser and passes each whole request to
 * WebServer::handle. handle checks the Host and Origin headers and routes to login, logout, the
 * API or the static files. API calls need a live session cookie when a password is set; commands
 * are answered from the backend's callback, and /api/events becomes a server-sent event stream fed
 * by publishState and publishSettings. A periodic timer pings the streams and expires sessions and
 * login throttles.
 */
#include "web/webserver.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTcpServer>
#include <QUrl>

#include <algorithm>

namespace {

// One server-sent event; nothing for data not known yet.
QByteArray streamEvent(const char* name, const QByteArray& json)
{
    // Empty JSON gives an empty event, so openStream can join state and settings and leave out
    // whichever is not known yet. The name state with {"a":1} gives the line event: state, then
    // data: {"a":1}, then a blank line.
    return json.isEmpty() ? QByteArray() : "event: " + QByteArray(name) + "\ndata: " + json + "\n\n";
}

const QByteArray JsonType = QByteArrayLiteral("application/json");

const char* reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 421:
        return "Misdirected Request";
    case 422:
        return "Unprocessable Content";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Error";
    }
}

// The body of every refusal: an object with status "refused" and the reason.
QByteArray errorJson(const QString& reason)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("status"), QStringLiteral("refused")},
                                     {QStringLiteral("reason"), reason}})
        .toJson(QJsonDocument::Compact);
}

struct StaticFile
{
    const char* path;
    const char* resource;
    const char* type;
};

// The page: one document, its script and its style, built into the program.
constexpr StaticFile StaticFiles[] = {
    {"/", ":/web/index.html", "text/html; charset=utf-8"},
    {"/app.js", ":/web/app.js", "text/javascript; charset=utf-8"},
    {"/style.css", ":/web/style.css", "text/css; charset=utf-8"},
};

// Takes a Host header value and drops its port: "[::1]:8080" gives "::1" and "localhost:8080"
// gives "localhost". An unbracketed IPv6 address has several colons, so it is kept whole. A name
// that is neither localhost nor a loopback address, an empty one included, fails.
bool isLoopbackName(QByteArray host)
{
    // "[::1]:8080", "localhost:8080", "127.0.0.1"
    if (host.startsWith('[')) {
        const qsizetype end = host.indexOf(']');
        if (end < 0)
            return false;
        host = host.mid(1, end - 1);
    } else if (host.count(':') == 1) {
        host = host.left(host.indexOf(':'));
    }
    if (host.toLower() == "localhost")
        return true;
    const QHostAddress address(QString::fromLatin1(host));
    return !address.isNull() && address.isLoopback();
}

// Sessions are stored under this hash of the cookie, not under the cookie itself.
QByteArray sessionKey(const QByteArray& cookie)
{
    return QCryptographicHash::hash(cookie, QCryptographicHash::Sha256);
}

// Compares in time that does not depend on where the two differ.
bool samePassword(const QByteArray& given, const QByteArray& expected)
{
    // Hashing makes both sides 32 bytes whatever their lengths, so the loop always runs the same
    // number of steps and collects every differing bit.
    const QByteArray a = QCryptographicHash::hash(given, QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(expected, QCryptographicHash::Sha256);
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace

bool parseListenAddress(const QString& text, QHostAddress* address, quint16* port)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0 || text.size() - colon > 6)
        return false;
    QString host = text.left(colon);
    bool ok = false;
    const QString digits = text.mid(colon + 1);
    const uint number = digits.toUInt(&ok);
    // A first character that is not a digit, such as a sign, fails even if toUInt would take it.
    if (!ok || digits.isEmpty() || !digits.front().isDigit() || number > 65535)
        return false;
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(u':'))
        return false; // an IPv6 address goes in brackets
    if (host == u"localhost")
        host = QStringLiteral("127.0.0.1");
    const QHostAddress parsed(host);
    if (parsed.isNull())
        return false;
    *address = parsed;
    *port = quint16(number);
    return true;
}

// One client's connection: its bytes until a request is whole, then one answer at a time.
class WebConnection : public QObject
{
public:
    // The server owns the connection and the connection owns the socket, so deleting a connection
    // deletes its socket.
    WebConnection(QTcpSocket* socket, WebServer& server)
        : QObject(&server), m_socket(socket), m_server(server), m_parser(server.m_options.limits)
    {
        socket->setParent(this);
        // What a client sends beyond one request stays in the system's buffers, not ours.
        socket->setReadBufferSize(server.m_options.limits.maxHeaderBytes +
                                  server.m_options.limits.maxBodyBytes);
        // Kept as text for log messages and as the key of the login throttle.
        m_client = socket->peerAddress().toString();
        m_timeout.setSingleShot(true);
        m_timeout.start(WebServer::RequestTimeout);
        // An idle connection is closed, but not one that streams or awaits a backend answer.
        // respond restarts the timer.
        connect(&m_timeout, &QTimer::timeout, this, [this] {
            if (!m_streaming && !m_waiting)
                close();
        });
        connect(socket, &QTcpSocket::readyRead, this, &WebConnection::readMore);
        connect(socket, &QTcpSocket::disconnected, this, &WebConnection::close);
        // A peer's orderly close is left to the disconnected signal.
        connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                close();
        });
        if (auto* ssl = qobject_cast<QSslSocket*>(socket)) {
            connect(ssl, &QSslSocket::sslErrors, this, [this] { close(); });
            connect(ssl, &QSslSocket::encrypted, this, &WebConnection::readMore);
        }
    }

    QString client() const { return m_client; }
    bool isStreaming() const { return m_streaming; }
    QByteArray streamSession() const { return m_streamSession; }
    // Bytes written but not yet sent. broadcast drops a stream whose backlog grows too large.
    qint64 backlog() const { return m_socket->bytesToWrite(); }

    void respond(int status, const QByteArray& type, const QByteArray& body,
                 const QList<QByteArray>& extraHeaders = {})
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
        if (!type.isEmpty())
            head += "Content-Type: " + type + "\r\n";
        // A HEAD answer carries no body and states a length of 0.
        head += "Content-Length: " + QByteArray::number(m_head ? 0 : body.size()) + "\r\n";
        head += securityHeaders();
        for (const QByteArray& h : extraHeaders)
            head += h + "\r\n";
        // After a refused request, or one that asked to close, the answer ends the connection.
        // disconnectFromHost lets the written bytes go out first.
        if (!m_keepAlive || m_failed)
            head += "Connection: close\r\n";
        head += "\r\n";
        m_socket->write(head);
        if (!m_head)
            m_socket->write(body);
        m_waiting = false;
        if (!m_keepAlive || m_failed) {
            m_socket->disconnectFromHost();
            return;
        }
        m_timeout.start(WebServer::RequestTimeout);
        // A request that came behind this one is taken now that this one is answered.
        QMetaObject::invokeMethod(this, &WebConnection::readMore, Qt::QueuedConnection);
    }
    void respondJson(int status, const QByteArray& json, const QList<QByteArray>& extraHeaders = {})
    {
        respond(status, JsonType, json, extraHeaders);
    }
    // The answer comes later; the connection reads nothing more until then.
    void wait() { m_waiting = true; }
    // The head has no Content-Length, so the body runs until the connection closes, and retry asks
    // the browser to reconnect after 3000 ms. From here on, readMore ignores input and the idle
    // timer is off.
    void startStream(const QByteArray& session, const QByteArray& first)
    {
        m_streaming = true;
        m_streamSession = session;
        m_timeout.stop();
        m_socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n" + securityHeaders() +
                        "\r\nretry: 3000\n\n");
        if (!first.isEmpty())
            send(first);
    }
    void send(const QByteArray& event) { m_socket->write(event); }
    // Runs at most once. abort drops anything unsent and the server forgets the connection.
    // Deletion waits for the event loop because close is called from this object's own signal
    // handlers.
    void close()
    {
        if (m_closed)
            return;
        m_closed = true;
        m_socket->abort();
        m_server.m_connections.removeOne(this);
        deleteLater();
    }

private:
    QByteArray securityHeaders() const
    {
        QByteArray h = "Cache-Control: no-store\r\n"
                       "X-Content-Type-Options: nosniff\r\n"
                       "X-Frame-Options: DENY\r\n"
                       "Referrer-Policy: no-referrer\r\n"
                       "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; "
                       "connect-src 'self'; img-src 'self' data:; form-action 'self'; "
                       "frame-ancestors 'none'; base-uri 'none'\r\n";
        if (m_server.m_options.https())
            h += "Strict-Transport-Security: max-age=31536000\r\n";
        return h;
    }

    // Appends what has arrived and asks the parser about the whole buffer. It does nothing while
    // an answer is pending or a stream is open, so requests are answered one at a time, in order.
    void readMore()
    {
        if (m_closed || m_waiting || m_streaming)
            return;
        m_buffer += m_socket->readAll();
        // Bytes beyond what a request may hold are not kept.
        if (m_buffer.size() >
            m_server.m_options.limits.maxHeaderBytes + m_server.m_options.limits.maxBodyBytes) {
            // m_failed makes the answer close the connection.
            m_failed = true;
            m_keepAlive = false;
            respondJson(413, errorJson(QStringLiteral("the request is too large")));
            return;
        }
        if (m_buffer.isEmpty())
            return;
        HttpRequest request;
        qsizetype consumed = 0;
        switch (m_parser.parse(m_buffer, &request, &consumed)) {
        case HttpRequestParser::Outcome::NeedMore:
            return;
        case HttpRequestParser::Outcome::Failed:
            m_failed = true;
            m_keepAlive = false;
            m_buffer.clear();
            // The parser's status becomes the answer, with its reason phrase as the reason.
            respondJson(m_parser.status(), errorJson(QString::fromLatin1(reasonPhrase(m_parser.status()))));
            return;
        case HttpRequestParser::Outcome::Complete:
            break;
        }
        // What follows the request stays in the buffer for the readMore that respond queues.
        m_buffer.remove(0, consumed);
        m_keepAlive = request.keepAlive;
        m_head = request.method == "HEAD";
        // Every path of handle answers at once, marks the connection waiting, or starts a stream.
        m_server.handle(this, request);
    }

    QTcpSocket* m_socket;
    WebServer& m_server;
    HttpRequestParser m_parser;
    // Bytes read but not yet taken by a whole request.
    QByteArray m_buffer;
    QString m_client;
    QTimer m_timeout;
    QByteArray m_streamSession;
    bool m_keepAlive = true;
    bool m_head = false;
    bool m_failed = false;
    bool m_waiting = false;
    bool m_streaming = false;
    bool m_closed = false;
};

namespace {

// Lets the server build the socket itself from the accepted descriptor, a QSslSocket for HTTPS.
class Listener : public QTcpServer
{
public:
    explicit Listener(std::function<void(qintptr)> accept, QObject* parent)
        : QTcpServer(parent), m_accept(std::move(accept))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override { m_accept(descriptor); }

private:
    std::function<void(qintptr)> m_accept;
};

} // namespace

WebServer::WebServer(const WebOptions& options, WebBackend& backend, QObject* parent)
    : QObject(parent), m_options(options), m_backend(backend),
      m_server(new Listener([this](qintptr descriptor) { accept(descriptor); }, this))
{
    // Started by listen; each tick runs keepStreamsAlive.
    m_keepAlive.setInterval(KeepAliveInterval);
    connect(&m_keepAlive, &QTimer::timeout, this, &WebServer::keepStreamsAlive);
}

WebServer::~WebServer()
{
    for (WebConnection* connection : std::exchange(m_connections, {}))
        delete connection;
}

bool WebServer::listen(QString* error)
{
    if (m_options.https() && !QSslSocket::supportsSsl()) {
        *error = QStringLiteral("HTTPS is not available: no TLS library");
        return false;
    }
    if (!m_server->listen(m_options.address, m_options.port)) {
        *error = QStringLiteral("web: cannot listen on %1 port %2: %3")
                     .arg(m_options.address.toString())
                     .arg(m_options.port)
                     .arg(m_server->errorString());
        return false;
    }
    m_server->setMaxPendingConnections(m_options.maxConnections);
    m_keepAlive.start();
    // The message notes that without a password the page is served only under loopback names, as
    // isAllowedHost enforces.
    Q_EMIT message(
        QStringLiteral("web page at %1://%2:%3/%4")
            .arg(m_options.https() ? QStringLiteral("https") : QStringLiteral("http"),
                 m_options.address.protocol() == QAbstractSocket::IPv6Protocol
                     ? u'[' + m_options.address.toString() + u']'
                     : m_options.address.toString())
            .arg(m_server->serverPort())
            .arg(m_options.password.isEmpty() ? QStringLiteral(" (no login: loopback only)") : QString()));
    return true;
}

quint16 WebServer::port() const
{
    return m_server->serverPort();
}

void WebServer::accept(qintptr descriptor)
{
    QTcpSocket* socket = nullptr;
    if (m_options.https()) {
        auto* ssl = new QSslSocket;
        ssl->setLocalCertificate(m_options.certificate);
        ssl->setPrivateKey(m_options.key);
        ssl->setProtocol(QSsl::TlsV1_2OrLater);
        socket = ssl;
    } else {
        socket = new QTcpSocket;
    }
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Full: told so in plain words and closed, without reading what it sent.
    if (connectionCount() >= m_options.maxConnections) {
        // Over HTTPS nothing is written, since the TLS handshake has not been done.
        if (!m_options.https())
            socket->write(
                "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        // The socket is deleted once it disconnects, and aborted after 1000 ms if the peer does
        // not finish closing.
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(1000, socket, [socket] { socket->abort(); });
        return;
    }
    auto* connection = new WebConnection(socket, *this);
    m_connections.append(connection);
    // Encryption starts only after WebConnection has connected to sslErrors and encrypted, so
    // neither signal is missed.
    if (auto* ssl = qobject_cast<QSslSocket*>(socket))
        ssl->startServerEncryption();
}

// Checks run in order: the Host name, then the origin of a POST, then the routes. Every route ends
// in an answer, a wait or a stream.
void WebServer::handle(WebConnection* connection, const HttpRequest& request)
{
    if (!isAllowedHost(request))
        return connection->respondJson(421,
                                       errorJson(QStringLiteral("this page is reached by a loopback name")));
    const bool post = request.method == "POST";
    const bool get = request.method == "GET" || request.method == "HEAD";
    // A form or a script of another site can send a POST along with our cookie; a browser
    // always says where such a request comes from.
    if (post && !isSameOrigin(request)) {
        Q_EMIT message(
            QStringLiteral("web: a request from another site refused (%1)").arg(connection->client()));
        return connection->respondJson(403, errorJson(QStringLiteral("the request comes from another site")));
    }
    if (request.path == "/login")
        return post ? login(connection, request)
                    : connection->respondJson(405, errorJson(QStringLiteral("use POST")), {"Allow: POST"});
    if (request.path == "/logout")
        return post ? logout(connection, request)
                    : connection->respondJson(405, errorJson(QStringLiteral("use POST")), {"Allow: POST"});
    if (request.path.startsWith("/api/"))
        return serveApi(connection, request);
    // The path must match exactly. A built-in file that cannot be opened falls through to 404.
    for (const StaticFile& file : StaticFiles) {
        if (request.path != file.path)
            continue;
        if (!get)
            return connection->respondJson(405, errorJson(QStringLiteral("use GET")), {"Allow: GET, HEAD"});
        QFile resource(QString::fromLatin1(file.resource));
        if (!resource.open(QIODevice::ReadOnly))
            break;
        return connection->respond(200, file.type, resource.readAll());
    }
    connection->respondJson(404, errorJson(QStringLiteral("no such page")));
}

// Without a password no session is needed. /api/command/ followed by a name takes POST; every
// other call takes GET or HEAD.
void WebServer::serveApi(WebConnection* connection, const HttpRequest& request)
{
    const QByteArray session = liveSession(request);
    if (!m_options.password.isEmpty() && session.isEmpty())
        return connection->respondJson(401, errorJson(QStringLiteral("log in first")));
    const bool get = request.method == "GET" || request.method == "HEAD";
    const QByteArray path = request.path;
    if (path.startsWith("/api/command/")) {
        if (request.method != "POST")
            return connection->respondJson(405, errorJson(QStringLiteral("use POST")), {"Allow: POST"});
        // 13 is the length of "/api/command/", so "/api/command/set%20mode" names the command "set
        // mode".
        const QString name = QUrl::fromPercentEncoding(path.mid(13));
        return command(connection, name, request.body);
    }
    if (!get)
        return connection->respondJson(405, errorJson(QStringLiteral("use GET")), {"Allow: GET, HEAD"});
    if (path == "/api/state") {
        const QByteArray state = m_backend.state();
        // 503 until the backend has something to give.
        return state.isEmpty() ? connection->respondJson(
                                     503, errorJson(QStringLiteral("no frame from the controller yet")))
                               : connection->respondJson(200, state);
    }
    if (path == "/api/settings") {
        const QByteArray settings = m_backend.settings();
        return settings.isEmpty()
                   ? connection->respondJson(
                         503,
                         errorJson(QStringLiteral("the service has not read the controller's settings yet")))
                   : connection->respondJson(200, settings);
    }
    if (path == "/api/info")
        return connection->respondJson(200, m_backend.info());
    if (path == "/api/events")
        return openStream(connection, session);
    if (path == "/api/history") {
        // The history command's own request, from the query's fields.
        QJsonObject asked;
        for (const char* key : {"from", "to"}) {
            const QString value = HttpRequest::field(request.query, QLatin1String(key));
            if (!value.isEmpty())
                asked.insert(QLatin1String(key), value);
        }
        const QString points = HttpRequest::field(request.query, QStringLiteral("points"));
        if (!points.isEmpty()) {
            bool ok = false;
            const int n = points.toInt(&ok);
            // An integer goes as a number and anything else as the text, for the backend to judge:
            // points=200 gives 200, points=abc gives "abc".
            asked.insert(QStringLiteral("points"), ok ? QJsonValue(n) : QJsonValue(points));
        }
        return command(connection, QStringLiteral("history"),
                       QJsonDocument(asked).toJson(QJsonDocument::Compact));
    }
    connection->respondJson(404, errorJson(QStringLiteral("no such call")));
}

// The connection waits while the backend works, and the guard turns an answer to a connection that
// has since closed into nothing. An empty reply means no such command. Otherwise the result field
// picks the status: busy gives 409, refused gives 403 when allowed is false and 422 otherwise,
// error gives 502, and anything else gives 200.
void WebServer::command(WebConnection* connection, const QString& name, const QByteArray& payload)
{
    connection->wait();
    QPointer<WebConnection> guard(connection);
    m_backend.request(name, payload, [guard](const QByteArray& json) {
        if (!guard)
            return;
        if (json.isEmpty())
            return guard->respondJson(404, errorJson(QStringLiteral("no such command")));
        const QJsonObject result = QJsonDocument::fromJson(json).object();
        const QString status = result.value(QStringLiteral("result")).toString();
        int code = 200;
        if (status == QLatin1String("busy"))
            code = 409;
        else if (status == QLatin1String("refused"))
            code = result.value(QStringLiteral("allowed")) == QJsonValue(false) ? 403 : 422;
        else if (status == QLatin1String("error"))
            code = 502;
        guard->respondJson(code, json);
    });
}

// Counts the open streams and refuses a new one at maxStreams. The first event holds state and
// settings, whichever is known.
void WebServer::openStream(WebConnection* connection, const QByteArray& session)
{
    int streams = 0;
    for (const WebConnection* c : std::as_const(m_connections))
        streams += c->isStreaming() ? 1 : 0;
    if (streams >= m_options.maxStreams)
        return connection->respondJson(503, errorJson(QStringLiteral("too many live pages open")));
    connection->startStream(session, streamEvent("state", m_backend.state()) +
                                         streamEvent("settings", m_backend.settings()));
}

void WebServer::publishState(const QByteArray& json)
{
    broadcast(streamEvent("state", json));
}

void WebServer::publishSettings(const QByteArray& json)
{
    broadcast(streamEvent("settings", json));
}

void WebServer::broadcast(const QByteArray& event)
{
    // Walks a copy, because close removes the connection from m_connections.
    for (WebConnection* c : QList<WebConnection*>(m_connections)) {
        if (!c->isStreaming())
            continue;
        // A page that does not read what it is sent is not kept waiting for.
        if (c->backlog() > MaxStreamBacklog)
            c->close();
        else
            c->send(event);
    }
}

void WebServer::keepStreamsAlive()
{
    for (WebConnection* c : QList<WebConnection*>(m_connections)) {
        // A line starting with a colon is a comment in server-sent events: the browser ignores it,
        // but it still crosses the connection on each tick.
        if (c->isStreaming())
            c->send(": \n\n");
    }
    expireThrottles();
    // Sessions idle longer than SessionIdleLimit are removed here too, even if no request asks for
    // them again.
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (it->lastUse.hasExpired(SessionIdleLimit))
            it = m_sessions.erase(it);
        else
            ++it;
    }
}

void WebServer::expireThrottles()
{
    for (auto it = m_throttles.begin(); it != m_throttles.end();) {
        // An entry lives 15 minutes after its last failure, or longer when its block is longer. A
        // block of 32 seconds still keeps the entry for 15 minutes.
        if (it->since.hasExpired(qMax<qint64>(it->blockedFor, 15 * 60 * 1000)))
            it = m_throttles.erase(it);
        else
            ++it;
    }
}

// Without a password, login always succeeds and sets no cookie.
void WebServer::login(WebConnection* connection, const HttpRequest& request)
{
    if (m_options.password.isEmpty())
        return connection->respondJson(200, QByteArrayLiteral("{\"status\":\"ok\"}"));
    const QString client = connection->client();
    auto found = m_throttles.find(client);
    if (found != m_throttles.end() && found->blockedFor > 0 && !found->since.hasExpired(found->blockedFor)) {
        // Seconds left, rounded up: a 4000 ms block checked 1500 ms in gives 3.
        const qint64 left = (found->blockedFor - found->since.elapsed() + 999) / 1000;
        return connection->respondJson(429,
                                       errorJson(QStringLiteral("too many wrong passwords; try again later")),
                                       {"Retry-After: " + QByteArray::number(left)});
    }
    const QByteArray password = HttpRequest::field(request.body, QStringLiteral("password")).toUtf8();
    if (!password.isEmpty() && samePassword(password, m_options.password)) {
        m_throttles.remove(client);
        const QByteArray cookie = newSession();
        // HttpOnly keeps the cookie from scripts, and SameSite=Strict keeps it off requests that
        // other sites start. Secure is added under HTTPS.
        QByteArray setCookie =
            "Set-Cookie: " + SessionCookie + '=' + cookie + "; Path=/; HttpOnly; SameSite=Strict";
        if (m_options.https())
            setCookie += "; Secure";
        Q_EMIT message(QStringLiteral("web: logged in from %1").arg(client));
        return connection->respondJson(200, QByteArrayLiteral("{\"status\":\"ok\"}"), {setCookie});
    }
    if (found == m_throttles.end()) {
        // The table is bounded: expired entries go first, and if it is still full, the entry at
        // begin() is dropped.
        if (m_throttles.size() >= MaxThrottledClients)
            expireThrottles();
        if (m_throttles.size() >= MaxThrottledClients)
            m_throttles.erase(m_throttles.begin());
        found = m_throttles.insert(client, {});
    }
    ++found->failures;
    found->since.start();
    // FreeAttempts failures cost nothing. Past them, the delay doubles from one second up to
    // MaxLoginDelay: one over gives 1000 ms, two gives 2000 ms, and six or more give 32000 ms
    // before the cap.
    const int over = found->failures - FreeAttempts;
    found->blockedFor =
        over <= 0 ? 0 : std::min<qint64>(MaxLoginDelay, qint64(1000) << std::min(over - 1, 5));
    Q_EMIT message(
        QStringLiteral("web: wrong password from %1 (%2 in a row)").arg(client).arg(found->failures));
    const QByteArray refusal = errorJson(QStringLiteral("wrong password"));
    if (found->blockedFor == 0)
        return connection->respondJson(401, refusal);
    // Slowed down by a timer: the answer waits, nothing else does.
    connection->wait();
    // The timer's context is the connection, so a connection closed in the meantime gets no answer
    // and no call on a deleted object.
    QTimer::singleShot(int(found->blockedFor), connection,
                       [connection, refusal] { connection->respondJson(401, refusal); });
}

void WebServer::logout(WebConnection* connection, const HttpRequest& request)
{
    // The session ends and any stream opened with it is closed. The cookie is cleared in the
    // answer even when there was no session.
    const QByteArray session = liveSession(request);
    if (!session.isEmpty()) {
        m_sessions.remove(session);
        for (WebConnection* c : QList<WebConnection*>(m_connections)) {
            if (c->isStreaming() && c->streamSession() == session)
                c->close();
        }
    }
    QByteArray clear = "Set-Cookie: " + SessionCookie + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict";
    if (m_options.https())
        clear += "; Secure";
    connection->respondJson(200, QByteArrayLiteral("{\"status\":\"ok\"}"), {clear});
}

// Looks the cookie up by its hash and returns that hash as the session's name. An expired session
// is removed on the spot; a live one has its idle clock restarted.
QByteArray WebServer::liveSession(const HttpRequest& request)
{
    const QByteArray cookie = request.cookie(SessionCookie);
    if (cookie.isEmpty())
        return {};
    QByteArray key = sessionKey(cookie);
    auto found = m_sessions.find(key);
    if (found == m_sessions.end())
        return {};
    if (found->lastUse.hasExpired(SessionIdleLimit)) {
        m_sessions.erase(found);
        return {};
    }
    found->lastUse.start();
    return key;
}

// The cookie is 32 random bytes from the system generator in URL-safe Base64 without padding, 43
// characters, and only its hash is kept.
QByteArray WebServer::newSession()
{
    // The least recently used one makes room.
    if (m_sessions.size() >= m_options.maxSessions) {
        auto oldest = m_sessions.begin();
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
            if (it->lastUse.elapsed() > oldest->lastUse.elapsed())
                oldest = it;
        }
        m_sessions.erase(oldest);
    }
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    QByteArray cookie = QByteArray(reinterpret_cast<const char*>(words), sizeof words)
                            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    Session session;
    session.lastUse.start();
    m_sessions.insert(sessionKey(cookie), session);
    return cookie;
}

bool WebServer::isAllowedHost(const HttpRequest& request) const
{
    // Without a login, a page of another site whose name is made to point at this host
    // would be "same origin": only loopback names are taken.
    return !m_options.password.isEmpty() || isLoopbackName(request.header("host"));
}

bool WebServer::isSameOrigin(const HttpRequest& request) const
{
    const QByteArray origin = request.header("origin");
    const QByteArray host = request.header("host").toLower();
    if (origin.isEmpty() || host.isEmpty())
        return false;
    const QUrl url(QString::fromLatin1(origin), QUrl::StrictMode);
    if (!url.isValid() || !url.path().isEmpty() || (url.scheme() != u"http" && url.scheme() != u"https"))
        return false;
    // Behind a proxy that ends TLS the page is https while this side is not: the host and
    // port must match, the scheme only when nothing stands between.
    QString authority = url.host(QUrl::FullyEncoded).toLower();
    if (authority.contains(u':'))
        authority = u'[' + authority + u']';
    if (url.port() >= 0)
        authority += u':' + QString::number(url.port());
    return authority.toLatin1() == host;
}
