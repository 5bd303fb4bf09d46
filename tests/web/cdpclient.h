/*
 * Starts a headless Chromium with a throwaway profile and drives it over the DevTools protocol for
 * browser tests. Browser launches the process, reads the WebSocket address Chromium prints on
 * stderr, and opens a browser-level DevToolsSocket. It then asks the HTTP endpoint /json/list for
 * the first page target and opens a second socket to it. isReady is true only when both sockets
 * opened. Each page helper (navigate, evaluate, screenshot) becomes one numbered call on the page
 * socket, which blocks while spinning the event loop until the matching answer arrives.
 */
#pragma once

// Debian's chromium, headless, driven over its DevTools protocol: one WebSocket to the
// browser (downloads) and one to its page (navigation, script, screenshots).

#include "tests/web/webfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

// Fixed location; the test's initTestCase skips everything when this file is not executable.
inline const QString ChromiumPath = QStringLiteral("/usr/bin/chromium");

// A request/answer wrapper over one DevTools WebSocket. Every call gets a fresh id, answers are
// stored by id as they arrive, and call waits for its own id.
class DevToolsSocket
{
public:
    bool open(const QString& url)
    {
        // Connected before open() so that no early message is lost. Messages without an id are
        // protocol events, and they are dropped here.
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            if (message.contains(QStringLiteral("id")))
                m_results.insert(message.value(QStringLiteral("id")).toInt(), message);
        });
        m_socket.open(QUrl(url));
        // Gives up after 10 s and returns false, which the Browser turns into isReady() == false.
        return QTest::qWaitFor([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 10000);
    }
    // The call's "result", or an object with "error" when it failed or timed out.
    QJsonObject call(const QString& method, const QJsonObject& params = {}, int timeoutMs = 20000)
    {
        // Ids start at 1 and increase per socket, so the browser socket and the page socket each
        // count on their own.
        const int id = ++m_next;
        m_socket.sendTextMessage(
            QString::fromUtf8(QJsonDocument(QJsonObject{{"id", id}, {"method", method}, {"params", params}})
                                  .toJson(QJsonDocument::Compact)));
        // qWaitFor keeps processing events while it waits, which is what lets textMessageReceived
        // fill m_results during this wait.
        if (!QTest::qWaitFor([&] { return m_results.contains(id); }, timeoutMs))
            return {{"error", QStringLiteral("no answer to %1").arg(method)}};
        const QJsonObject message = m_results.take(id);
        // Both a protocol error and a timeout come back as an object whose only key is "error", so
        // callers can test contains("error") either way.
        return message.contains(QStringLiteral("error")) ? QJsonObject{{"error", message.value("error")}}
                                                         : message.value(QStringLiteral("result")).toObject();
    }

private:
    QWebSocket m_socket;
    // Answers not yet taken, keyed by their id; call removes each one it returns.
    QHash<int, QJsonObject> m_results;
    int m_next = 0;
};

class Browser
{
public:
    // Port 0 lets Chromium choose a free debugging port, which it reports on stderr. The Polish
    // --lang flag and the window size give every test the same starting language and layout.
    Browser()
    {
        m_process.start(ChromiumPath,
                        {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                         QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
                         QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                         QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                         QStringLiteral("--remote-debugging-port=0"),
                         QStringLiteral("--user-data-dir=") + m_profile.path(),
                         QStringLiteral("--lang=pl-PL"), QStringLiteral("--window-size=1100,1000"),
                         QStringLiteral("about:blank")});
        // Capture 1 is the whole browser WebSocket URL and capture 2 is only its port.
        const QRegularExpression listening(
            QStringLiteral("DevTools listening on (ws://127.0.0.1:(\\d+)/\\S+)"));
        QByteArray said;
        QString browserUrl;
        quint16 port = 0;
        (void)QTest::qWaitFor(
            [&] {
                // Stderr is accumulated rather than read line by line, because the announcement
                // may arrive in several pieces.
                said += m_process.readAllStandardError();
                const auto match = listening.match(QString::fromUtf8(said));
                if (match.hasMatch()) {
                    browserUrl = match.captured(1);
                    port = quint16(match.captured(2).toUInt());
                }
                // The wait ends as soon as a port appears or the process has exited, whichever
                // comes first, or after 30 s.
                return port != 0 || m_process.state() == QProcess::NotRunning;
            },
            30000);
        // On failure the last 300 bytes of stderr are logged, m_ready stays false, and the page
        // socket is never opened.
        if (!port || !m_browser.open(browserUrl)) {
            qWarning("no DevTools: %s", said.right(300).constData());
            return;
        }
        // The page that opened with the browser.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!socket.waitForConnected(5000))
            return;
        // A bare HTTP/1.1 request on a raw socket. When the status is not 200 the body is still
        // parsed; a body that is not an array finds no page, so the browser stays not ready.
        socket.write("GET /json/list HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
        const HttpAnswer list = readAnswer(socket);
        if (list.status != 200)
            qWarning("no DevTools list: %s", list.head.constData());
        for (const QJsonValue& target : QJsonDocument::fromJson(list.body).array()) {
            // The first target of type "page" is taken, which is the about:blank tab the browser
            // was started with.
            if (target[QStringLiteral("type")].toString() == u"page") {
                m_ready = m_page.open(target[QStringLiteral("webSocketDebuggerUrl")].toString());
                break;
            }
        }
        // A browser set to Polish, as a keeper in Poland has it.
        if (m_ready) {
            // The browser's own user agent is reused unchanged, and only Accept-Language is
            // overridden to Polish.
            const QString agent =
                m_browser.call(QStringLiteral("Browser.getVersion")).value("userAgent").toString();
            m_page.call(QStringLiteral("Emulation.setUserAgentOverride"),
                        {{"userAgent", agent}, {"acceptLanguage", "pl-PL,pl"}});
        }
    }
    // Waits up to 10 s for Chromium to exit after terminate(), so that it has let go of the
    // profile before m_profile is destroyed (members are destroyed after this body runs).
    ~Browser()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }

    bool isReady() const { return m_ready; }
    DevToolsSocket& page() { return m_page; }
    DevToolsSocket& browser() { return m_browser; }

    void navigate(const QString& url) { m_page.call(QStringLiteral("Page.navigate"), {{"url", url}}); }
    // A script's value in the page (promises awaited).
    QJsonValue evaluate(const QString& expression)
    {
        const QJsonObject result =
            m_page.call(QStringLiteral("Runtime.evaluate"),
                        {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}});
        return result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
    }
    // QJsonValue::toBool is true only for a JSON true, so the expression must evaluate to a
    // boolean; a truthy number or string never ends the wait.
    bool waitFor(const QString& expression, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return evaluate(expression).toBool(); }, timeoutMs);
    }
    // The id is pasted inside single quotes in the script, so it must not contain a quote or a
    // backslash.
    QString text(const QString& id)
    {
        return evaluate(QStringLiteral("document.getElementById('%1').textContent").arg(id)).toString();
    }
    void click(const QString& id)
    {
        evaluate(QStringLiteral("document.getElementById('%1').click()").arg(id));
    }
    // The page at this width, as a phone or a desktop shows it.
    void setWidth(int width, bool mobile)
    {
        m_page.call(
            QStringLiteral("Emulation.setDeviceMetricsOverride"),
            {{"width", width}, {"height", mobile ? 844 : 900}, {"deviceScaleFactor", 1}, {"mobile", mobile}});
    }
    QByteArray screenshot()
    {
        // The whole page, not only what the window shows of it.
        const QJsonObject size = m_page.call(QStringLiteral("Page.getLayoutMetrics"))
                                     .value(QStringLiteral("cssContentSize"))
                                     .toObject();
        // The clip covers the page's full CSS content size from the top-left corner at scale 1.
        const QJsonObject clip{{"x", 0},
                               {"y", 0},
                               {"width", size.value(QStringLiteral("width")).toDouble()},
                               {"height", size.value(QStringLiteral("height")).toDouble()},
                               {"scale", 1}};
        const QJsonObject shot =
            m_page.call(QStringLiteral("Page.captureScreenshot"),
                        {{"format", "png"}, {"captureBeyondViewport", true}, {"clip", clip}});
        // The PNG arrives as base64; a failed call has no "data" key and so returns an empty
        // array.
        return QByteArray::fromBase64(shot.value(QStringLiteral("data")).toString().toLatin1());
    }

private:
    // A fresh profile for each Browser, removed when the Browser is destroyed.
    QTemporaryDir m_profile;
    QProcess m_process;
    DevToolsSocket m_browser;
    DevToolsSocket m_page;
    bool m_ready = false;
};
