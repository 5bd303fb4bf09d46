#pragma once

#include "web/httprequest.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTimer>

#include <functional>

class QTcpServer;
class WebConnection;

// What the page asks of the program that serves it. The server only carries requests and
// answers; every operation is the program's own.
class WebBackend
{
public:
    virtual ~WebBackend() = default;
    // The newest state JSON, empty before the first frame.
    virtual QByteArray state() const = 0;
    // The controller's settings as last read or sent (a JSON object), empty while unknown.
    virtual QByteArray settings() const = 0;
    // What the page needs to know of the program: a JSON object.
    virtual QByteArray info() const = 0;
    // A command (or "history") with its JSON payload. `reply` gets the result's JSON exactly
    // once, possibly later; an empty one when there is no such command.
    using Reply = std::function<void(const QByteArray& json)>;
    virtual void request(const QString& name, const QByteArray& payload, Reply reply) = 0;
};

// "127.0.0.1:8080", "[::1]:8080", "localhost:8080", "0.0.0.0:0" (0: any free port).
bool parseListenAddress(const QString& text, QHostAddress* address, quint16* port);

struct WebOptions
{
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 0;
    // Empty: no login, and only loopback names are taken as the Host.
    QByteArray password;
    QSslCertificate certificate; // with the key: HTTPS
    QSslKey key;
    HttpLimits limits;
    int maxConnections = 32;
    int maxSessions = 16;
    int maxStreams = 8;

    bool https() const { return !certificate.isNull() && !key.isNull(); }
};

// The page and its calls over HTTP/1.1, with HTTPS when given a certificate. A request
// must come whole within RequestTimeout of the connection or of the previous answer; the
// live values go out as server-sent events.
class WebServer : public QObject
{
    Q_OBJECT
public:
    WebServer(const WebOptions& options, WebBackend& backend, QObject* parent = nullptr);
    ~WebServer() override;

    bool listen(QString* error);
    quint16 port() const;
    // A new state for every open live stream.
    void publishState(const QByteArray& json);
    // The controller's settings, newly read or sent, for every open live stream.
    void publishSettings(const QByteArray& json);

    int connectionCount() const { return int(m_connections.size()); }
    int sessionCount() const { return int(m_sessions.size()); }

    static constexpr int RequestTimeout = 15000;
    static constexpr int KeepAliveInterval = 15000;
    static constexpr qint64 SessionIdleLimit = qint64(12) * 3600 * 1000;
    // Wrong passwords a client may give before its answers slow down, doubling to MaxDelay.
    static constexpr int FreeAttempts = 3;
    static constexpr int MaxLoginDelay = 30000;
    static constexpr int MaxThrottledClients = 1024;
    static constexpr qint64 MaxStreamBacklog = 256 * 1024;
    static inline const QByteArray SessionCookie = QByteArrayLiteral("kelvor_session");

Q_SIGNALS:
    // One line for the service's log: never a password, a cookie or a body.
    void message(const QString& line);

private:
    struct Session
    {
        QElapsedTimer lastUse;
    };
    struct Throttle
    {
        int failures = 0;
        QElapsedTimer since;   // the last failure
        qint64 blockedFor = 0; // msecs from `since` during which attempts are refused unread
    };

    void accept(qintptr descriptor);
    void handle(WebConnection* connection, const HttpRequest& request);
    void serveApi(WebConnection* connection, const HttpRequest& request);
    void login(WebConnection* connection, const HttpRequest& request);
    void logout(WebConnection* connection, const HttpRequest& request);
    void command(WebConnection* connection, const QString& name, const QByteArray& payload);
    void openStream(WebConnection* connection, const QByteArray& session);
    bool isSameOrigin(const HttpRequest& request) const;
    bool isAllowedHost(const HttpRequest& request) const;
    // The session key of the request's cookie when it is a live session.
    QByteArray liveSession(const HttpRequest& request);
    QByteArray newSession();
    void broadcast(const QByteArray& event);
    void keepStreamsAlive();
    void expireThrottles();

    WebOptions m_options;
    WebBackend& m_backend;
    QTcpServer* m_server;
    QList<WebConnection*> m_connections;
    QHash<QByteArray, Session> m_sessions; // by the SHA-256 of the cookie's value
    QHash<QString, Throttle> m_throttles;  // by the client's address
    QTimer m_keepAlive;

    friend class WebConnection;
};
