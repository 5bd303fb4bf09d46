// The service's web page over HTTP: what it refuses, what it never says, and that its
// calls answer as the service's own state, history command and command dispatch do.
#include "link/schedule.h"
#include "status/csvhistory.h"
#include "status/historycommand.h"
#include "tests/monitor/historylogs.h"
#include "tests/support/simrecord.h"
#include "tests/web/webfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslSocket>
#include <QtTest>

#include <memory>
#include <vector>

// Runs the service as a child process for each test and talks HTTP to it over local sockets. Three
// tests share one run through shared(): refusedBeforeLogin, foreignOrigin and oversized. QtTest
// runs private slots in declaration order, so refusedBeforeLogin sees that run before anyone has
// logged in.
class TestWebService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row is a request that needs a session: five GETs and one command POST.
    void refusedBeforeLogin_data();
    void refusedBeforeLogin();
    void loginAndLogout();
    void wrongPasswordsSlowDown();
    void foreignOrigin_data();
    void foreignOrigin();
    void oversized_data();
    void oversized();
    void tooManyConnections();
    void secretNeverLogged();
    void stateAndCommands();
    void historyIsTheCommandsAnswer();
    void badSetRefused_data();
    void badSetRefused();
    void noLoginOnlyOnLoopback();
    void https();
    // Ends the shared service once every test has run, so it does not outlive the test case.
    void cleanupTestCase() { m_shared.reset(); }

private:
    // One service for the rows of a table.
    ServiceRun& shared()
    {
        // Created on first use and then kept, so every row and every test that calls shared()
        // talks to the same process and port.
        if (!m_shared)
            m_shared = std::make_unique<ServiceRun>();
        return *m_shared;
    }
    std::unique_ptr<ServiceRun> m_shared;
    // A session on the shared run, made by the first foreignOrigin row and reused by the later
    // rows. It stays valid because no row may end it.
    QByteArray m_sharedCookie;
};

void TestWebService::refusedBeforeLogin_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("state") << QByteArray("GET") << QByteArray("/api/state");
    QTest::newRow("info") << QByteArray("GET") << QByteArray("/api/info");
    QTest::newRow("settings") << QByteArray("GET") << QByteArray("/api/settings");
    QTest::newRow("history") << QByteArray("GET") << QByteArray("/api/history?points=10");
    QTest::newRow("live values") << QByteArray("GET") << QByteArray("/api/events");
    QTest::newRow("command") << QByteArray("POST") << QByteArray("/api/command/clock");
}

void TestWebService::refusedBeforeLogin()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    ServiceRun& run = shared();
    QVERIFY(run.port);
    // A POST carries an empty JSON object as its body, so the refusal cannot come from a missing
    // body.
    const HttpAnswer answer = method == "POST" ? run.post(path, "{}") : run.get(path);
    QCOMPARE(answer.status, 401);
    // A made-up cookie is no session either.
    const HttpAnswer guessed = method == "POST"
                                   ? run.post(path, "{}", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")
                                   : run.get(path, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    QCOMPARE(guessed.status, 401);
    // The shared run's stderr shows that the clock command never ran, not even for the POST row.
    QVERIFY(!run.stderrSoFar().contains("command clock"));
}

void TestWebService::loginAndLogout()
{
    ServiceRun run;
    QVERIFY(run.port);
    const HttpAnswer page = run.get("/");
    QCOMPARE(page.status, 200);
    QVERIFY(page.body.contains("<form id=\"login\""));
    // The login page forbids framing and sets a content policy that blocks everything by default.
    QCOMPARE(page.header("X-Frame-Options"), QByteArray("DENY"));
    QVERIFY(page.header("Content-Security-Policy").contains("default-src 'none'"));

    const HttpAnswer answer = run.post("/login", "password=correct+horse+7");
    QCOMPARE(answer.status, 200);
    const QByteArray setCookie = answer.header("Set-Cookie");
    QVERIFY(setCookie.contains("; HttpOnly"));
    QVERIFY(setCookie.contains("; SameSite=Strict"));
    // No Secure flag over plain HTTP; the https test checks that the flag does appear over TLS.
    QVERIFY(!setCookie.contains("Secure")); // plain HTTP
    // The header value starts with "kelvor_session=", which is 15 characters. The session value
    // runs from there to the first ';'. For "kelvor_session=abc; HttpOnly" that gives mid(15, 18 -
    // 15), which is "abc".
    const QByteArray cookie = setCookie.mid(15, setCookie.indexOf(';') - 15);
    // Requires a value of at least 40 bytes, so a short value fails the test.
    QVERIFY(cookie.size() >= 40);
    QCOMPARE(run.get("/api/info", cookie).status, 200);

    // A second login is a second session; logging one out leaves the other.
    const QByteArray other = run.login("correct horse 7");
    // login() returns an empty array when it fails. A non-empty value that differs from the first
    // cookie shows that a second, separate session was made.
    QVERIFY(!other.isEmpty() && other != cookie);
    QCOMPARE(run.post("/logout", {}, cookie).status, 200);
    QCOMPARE(run.get("/api/info", cookie).status, 401);
    QCOMPARE(run.get("/api/info", other).status, 200);
}

void TestWebService::wrongPasswordsSlowDown()
{
    ServiceRun run;
    QVERIFY(run.port);
    // Three near misses, including an empty password, each refused with 401 and no cookie. That
    // makes three failures in a row before the raw request below.
    for (const QByteArray& wrong :
         {QByteArray("correct horse"), QByteArray("correct horse 77"), QByteArray("")}) {
        // toPercentEncoding encodes spaces as %20, so the form body stays a single field.
        const HttpAnswer answer = run.post("/login", "password=" + wrong.toPercentEncoding());
        QCOMPARE(answer.status, 401);
        QVERIFY(answer.header("Set-Cookie").isEmpty());
    }
    // The fourth wrong one is answered late, by a timer: the server answers others meanwhile.
    QTcpSocket slow;
    slow.connectToHost(QStringLiteral("127.0.0.1"), run.port);
    QVERIFY(slow.waitForConnected(5000));
    const QByteArray body = "password=nope";
    slow.write("POST /login HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(run.port) + "\r\nOrigin: " +
               run.origin() + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QElapsedTimer timer;
    timer.start();
    // The service logs the fourth failure when it reads it. Waiting for that log line ensures the
    // slowed request has arrived before the others are sent.
    QTRY_VERIFY(run.stderrSoFar().contains("(4 in a row)"));
    // The delayed answer does not block the server: another connection is served at once.
    QCOMPARE(run.get("/").status, 200);
    // While slowed down, even the right password is refused unread.
    const HttpAnswer during = run.post("/login", "password=correct+horse+7");
    // While the pause lasts, a login gets 429 with a Retry-After of at least one second, whatever
    // its password.
    QCOMPARE(during.status, 429);
    QVERIFY(during.header("Retry-After").toInt() >= 1);
    const HttpAnswer late = readAnswer(slow);
    QCOMPARE(late.status, 401);
    // The slowed 401 comes back no sooner than 900 ms after it was sent.
    QVERIFY2(timer.elapsed() >= 900, QByteArray::number(timer.elapsed()).constData());
    // Once the pause is over, the right password gets in.
    QTRY_VERIFY_WITH_TIMEOUT(!run.login("correct horse 7").isEmpty(), 5000);
}

void TestWebService::foreignOrigin_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QList<QByteArray>>("headers");
    // Every row is a POST that carries a valid session cookie, but the Origin is foreign, opaque
    // or missing. Only the origin can cause the refusal.
    QTest::newRow("another site") << QByteArray("/api/command/clock")
                                  << QList<QByteArray>{"Origin: http://evil.example"};
    // The same host on another port counts as a different origin: port 1 is not the run's port.
    QTest::newRow("another port") << QByteArray("/api/command/clock")
                                  << QList<QByteArray>{"Origin: http://127.0.0.1:1"};
    QTest::newRow("an opaque origin")
        << QByteArray("/api/command/clock") << QList<QByteArray>{"Origin: null"};
    QTest::newRow("no origin") << QByteArray("/api/command/clock") << QList<QByteArray>{};
    QTest::newRow("logout from another site")
        << QByteArray("/logout") << QList<QByteArray>{"Origin: http://evil.example"};
    QTest::newRow("login from another site")
        << QByteArray("/login") << QList<QByteArray>{"Origin: http://evil.example"};
}

void TestWebService::foreignOrigin()
{
    QFETCH(QByteArray, path);
    QFETCH(QList<QByteArray>, headers);
    ServiceRun& run = shared();
    QVERIFY(run.port);
    // Logs in once for all rows, on the first row that gets here.
    if (m_sharedCookie.isEmpty())
        m_sharedCookie = run.login("correct horse 7");
    const QByteArray cookie = m_sharedCookie;
    QVERIFY(!cookie.isEmpty());
    // The login row sends the right password, so a 403 there can only come from the Origin.
    const QByteArray body = path == "/login" ? QByteArray("password=correct+horse+7") : QByteArray("{}");
    const HttpAnswer answer =
        run.send("POST", path, body, headers + QList<QByteArray>{"Cookie: kelvor_session=" + cookie});
    QCOMPARE(answer.status, 403);
    // No cookie is set, even on the login row, so a foreign site cannot start a session.
    QVERIFY(answer.header("Set-Cookie").isEmpty());
    // The session is still there, and nothing ran.
    QCOMPARE(run.get("/api/info", cookie).status, 200);
    QVERIFY(!run.stderrSoFar().contains("command clock"));
}

void TestWebService::oversized_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    // The 413 comes from the declared Content-Length alone; none of the announced body is ever
    // written.
    QTest::newRow("a body over the limit, said before it is sent")
        << QByteArray("POST /api/command/send HTTP/1.1\r\nHost: h\r\nContent-Length: 100000000\r\n\r\n")
        << 413;
    // The request sends 9000 filler bytes in a single header line.
    QTest::newRow("headers over the limit")
        << QByteArray("GET / HTTP/1.1\r\nHost: h\r\nX-Filler: " + QByteArray(9000, 'a') + "\r\n\r\n") << 431;
    // A 3000-character target in a request line with no headers after it.
    QTest::newRow("a target over the limit")
        << QByteArray("GET /" + QByteArray(3000, 'a') + " HTTP/1.1\r\n") << 414;
    // Bodies must be sized by Content-Length; a chunked transfer gets 501.
    QTest::newRow("a chunked body")
        << QByteArray("POST /login HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n") << 501;
    // Lines ended by a bare LF instead of CRLF are rejected as malformed.
    QTest::newRow("a bare line feed") << QByteArray("GET / HTTP/1.1\nHost: h\n\n\r\n\r\n") << 400;
    // Two Content-Length headers that disagree are rejected rather than one being chosen.
    QTest::newRow("two lengths")
        << QByteArray("POST /login HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab")
        << 400;
}

void TestWebService::oversized()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    ServiceRun& run = shared();
    QVERIFY(run.port);
    // A raw socket, because these requests are malformed on purpose and must reach the server byte
    // for byte.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), run.port);
    QVERIFY(socket.waitForConnected(5000));
    socket.write(request);
    const HttpAnswer answer = readAnswer(socket);
    QCOMPARE(answer.status, status);
    // After the error answer the server also closes the connection.
    QVERIFY(answer.closed);
    // The shared server keeps serving after each bad request.
    QCOMPARE(run.get("/").status, 200);
}

void TestWebService::tooManyConnections()
{
    ServiceRun run;
    QVERIFY(run.port);
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // Opens 32 connections that never send a request; the next one then gets 503.
    for (int i = 0; i < 32; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QStringLiteral("127.0.0.1"), run.port);
        QVERIFY(idle.back()->waitForConnected(5000));
    }
    // Gives the service time to accept all 32 before the test checks.
    QTest::qWait(300);
    const HttpAnswer refused = run.get("/");
    QCOMPARE(refused.status, 503);
    // An idle connection is dropped after the request time, and the place is free again.
    idle.front()->abort();
    QTRY_COMPARE_WITH_TIMEOUT(run.get("/").status, 200, 5000);
    // The remaining idle connections are dropped by the server within 20 seconds, without any
    // action from the client.
    QTRY_VERIFY_WITH_TIMEOUT(idle.back()->state() == QAbstractSocket::UnconnectedState, 20000);
}

void TestWebService::secretNeverLogged()
{
    ServiceRun run;
    QVERIFY(run.port);
    // The failed login puts a second secret in the output, so the checks below cover wrong
    // passwords as well as the right one.
    QVERIFY(run.login("wrong secret 99").isEmpty());
    const QByteArray cookie = run.login("correct horse 7");
    QVERIFY(!cookie.isEmpty());
    QCOMPARE(run.post("/api/command/clock", "{}", cookie).status, 200);
    QCOMPARE(run.get("/api/history?points=10", cookie).status, 200);
    QCOMPARE(run.post("/logout", {}, cookie).status, 200);
    // Stopping the service and waiting for it means all of its output is in before the search.
    run.service.terminate();
    QVERIFY(run.service.waitForFinished(10000));
    // Searches stdout and stderr together.
    const QByteArray log = run.stderrSoFar() + run.service.readAllStandardOutput();
    QVERIFY(log.contains("web: logged in from 127.0.0.1"));
    QVERIFY(log.contains("command clock: ok"));
    // Each password is checked both as typed and as form-encoded, along with the session cookie.
    for (const QByteArray& secret : {QByteArray("correct horse 7"), QByteArray("correct+horse+7"),
                                     QByteArray("wrong secret 99"), QByteArray("wrong+secret+99"), cookie})
        QVERIFY2(!log.contains(secret), secret.constData());
    // Nor is the session anywhere in the log folder.
    for (const QFileInfo& file : QDir(run.dir.filePath(QStringLiteral("logs"))).entryInfoList(QDir::Files)) {
        QFile f(file.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains(cookie));
    }
}

void TestWebService::stateAndCommands()
{
    ServiceRun run;
    QVERIFY(run.port);
    const QByteArray cookie = run.login("correct horse 7");
    // Retried for up to five seconds until /api/state answers 200.
    QTRY_COMPARE_WITH_TIMEOUT(run.get("/api/state", cookie).status, 200, 5000);
    const QJsonObject state = QJsonDocument::fromJson(run.get("/api/state", cookie).body).object();
    QVERIFY(state.value("temperature").isDouble());
    QVERIFY(state.value("frame").isArray());
    QVERIFY(!state.value("controller_time").toString().isEmpty());

    const QJsonObject info = QJsonDocument::fromJson(run.get("/api/info", cookie).body).object();
    // The info answer lists exactly these three commands, in this order.
    QCOMPARE(info.value("commands").toArray(), QJsonArray({"clock", "read", "send"}));

    // The id sent with the command comes back in the answer, so the page can match answers to
    // calls.
    HttpAnswer answer = run.post("/api/command/clock", R"({"time":"12:00:05","id":"w1"})", cookie);
    QCOMPARE(answer.status, 200);
    QJsonObject result = QJsonDocument::fromJson(answer.body).object();
    QCOMPARE(result.value("result").toString(), "ok");
    QCOMPARE(result.value("id").toString(), "w1");
    // Same refusals as over MQTT: not allowed, not valid, no such command.
    answer = run.post("/api/command/reset", R"({"confirm":"default"})", cookie);
    QCOMPARE(answer.status, 403);
    QCOMPARE(QJsonDocument::fromJson(answer.body).object().value("allowed"), QJsonValue(false));
    // Hour 25 is invalid: 422, with a reason that names the hour.
    answer = run.post("/api/command/clock", R"({"time":"25:00:00"})", cookie);
    QCOMPARE(answer.status, 422);
    QVERIFY(QJsonDocument::fromJson(answer.body).object().value("reason").toString().contains("hour"));
    // An unknown command gets 404, and a GET on a command path gets 405.
    QCOMPARE(run.post("/api/command/format", "{}", cookie).status, 404);
    QCOMPARE(run.get("/api/command/clock", cookie).status, 405);

    // The backup: the settings file's text.
    answer = run.send("POST", "/api/command/read", "{}",
                      {"Origin: " + run.origin(), "Cookie: kelvor_session=" + cookie}, 60000);
    QCOMPARE(answer.status, 200);
    result = QJsonDocument::fromJson(answer.body).object();
    QCOMPARE(result.value("result").toString(), "ok");
    // The backup text is checked by an exact count of CRLF pairs, so it must arrive whole.
    QCOMPARE(result.value("settings").toString().count(QStringLiteral("\r\n")), 2047);
}

void TestWebService::badSetRefused_data()
{
    QTest::addColumn<QByteArray>("changes");
    QTest::addColumn<QString>("reason");
    // Read first: the rules are judged on what the controller holds.
    QTest::addColumn<bool>("read");
    QTest::newRow("not a number") << QByteArray(R"({"day_temperature_min":"26,5"})")
                                  << "day_temperature_min must be a number" << false;
    QTest::newRow("too many decimals")
        << QByteArray(R"({"day_ph_min":6.955})") << "day_ph_min takes at most 2 decimals" << false;
    // Here the reason is only checked to name the unknown key.
    QTest::newRow("no such setting") << QByteArray(R"({"day_temperature":26})") << "day_temperature" << false;
    QTest::newRow("out of range") << QByteArray(R"({"day_temperature_min":60})")
                                  << "day_temperature_min 60.0 °C is outside 15.0..49.0 °C" << true;
}

// A bad value is refused by the service itself, whatever the page checked: 422 with the
// reason, and no upload reaches the controller.
void TestWebService::badSetRefused()
{
    QFETCH(QByteArray, changes);
    QFETCH(QString, reason);
    QFETCH(bool, read);
    // The run gets a record path, and readSimulatorRecord later reads from it what reached the
    // controller.
    QTemporaryDir recordDir;
    const QString record = recordDir.filePath(QStringLiteral("sim.rec"));
    ServiceRun run("correct horse 7", {}, {}, {QStringLiteral("--record"), record},
                   QStringLiteral("read,set"));
    QVERIFY(run.port);
    const QByteArray cookie = run.login("correct horse 7");
    QTRY_COMPARE_WITH_TIMEOUT(run.get("/api/state", cookie).status, 200, 5000);
    // Nothing read yet: the page is told so.
    HttpAnswer answer = run.get("/api/settings", cookie);
    // Before any read there are no settings to serve: 503, with a reason saying they were not
    // read.
    QCOMPARE(answer.status, 503);
    QVERIFY(QJsonDocument::fromJson(answer.body).object().value("reason").toString().contains("not read"));

    answer = run.send("POST", "/api/command/set", R"({"changes":)" + changes + "}",
                      {"Origin: " + run.origin(), "Cookie: kelvor_session=" + cookie}, 60000);
    QCOMPARE(answer.status, 422);
    const QJsonObject result = QJsonDocument::fromJson(answer.body).object();
    QCOMPARE(result.value("result").toString(), QStringLiteral("refused"));
    QVERIFY2(result.value("reason").toString().contains(reason),
             qPrintable(result.value("reason").toString()));
    // The controller sees a read at most, then its goodbye; never an upload.
    const QByteArray received = readSimulatorRecord(record);
    // The check does not depend on the row: the upload announcement never reaches the controller.
    QVERIFY(!received.contains(Schedules::uploadAnnouncement().bytes()));
    // "*getfrom#" appears in the record exactly when the row's read column is true.
    QCOMPARE(received.contains("*getfrom#"), read);
    if (!read) {
        // For rows refused without a read, the controller receives nothing at all.
        QCOMPARE(received, QByteArray());
        return;
    }
    // The record must end with two "*endwork#" before its contents are final.
    QTRY_VERIFY_WITH_TIMEOUT(readSimulatorRecord(record).endsWith("*endwork#*endwork#"), 5000);
    // What was read is served as the settings topic carries it: the simulator's factory values.
    answer = run.get("/api/settings", cookie);
    QCOMPARE(answer.status, 200);
    const QJsonObject settings = QJsonDocument::fromJson(answer.body).object();
    // The settings now come from the read, and these values are compared exactly.
    QCOMPARE(settings.value("day_temperature_min").toDouble(), 25.0);
    QCOMPARE(settings.value("day_ph_max").toDouble(), 7.05);
    QCOMPARE(settings.value("fan_mode").toString(), QStringLiteral("synchro"));
}

// The chart's history is the history command's answer: same reduction, same alarm periods.
void TestWebService::historyIsTheCommandsAnswer()
{
    QTemporaryDir logs;
    HistoryLogs fixture;
    // Named and read as the service names them, in its locale.
    fixture.locale = QLocale::system();
    const QDateTime start(QDate(2026, 3, 2), QTime(8, 0));
    // The fixture writes 3000 records from start into the temporary folder, which the run is then
    // given as its history folder.
    QVERIFY(fixture.write(logs.path(), start, 3000));
    ServiceRun run("correct horse 7", {}, logs.path());
    QVERIFY(run.port);
    const QByteArray cookie = run.login("correct horse 7");
    // Asks for the window from one hour to forty hours after start, reduced to 300 points.
    const QDateTime from = start.addSecs(3600);
    const QDateTime to = start.addSecs(40 * 3600);
    const QByteArray query = "from=" + from.toString(Qt::ISODate).toLatin1() +
                             "&to=" + to.toString(Qt::ISODate).toLatin1() + "&points=300";
    const HttpAnswer answer = run.get("/api/history?" + query, cookie);
    QCOMPARE(answer.status, 200);

    // Builds the same request for the history command directly; points maps to intervals.
    HistoryRequest request;
    request.from = from.toMSecsSinceEpoch();
    request.to = to.toMSecsSinceEpoch();
    request.intervals = 300;
    const CsvHistory reader(fixture.locale);
    const std::optional<HistoryResult> expected =
        answerHistory(request, reader, logs.path(), QDateTime::currentDateTime());
    QVERIFY(expected);
    QJsonObject got = QJsonDocument::fromJson(answer.body).object();
    QJsonObject want = QJsonDocument::fromJson(expected->toJson()).object();
    // The time field is removed from both answers, so only the remaining fields are compared.
    got.remove("time");
    want.remove("time");
    // More than three alarm periods in the expected answer means the comparison really covers the
    // alarms.
    QVERIFY(want.value("alarms").toArray().size() > 3);
    QCOMPARE(got, want);

    // Its refusals are the command's too.
    const HttpAnswer refused = run.get("/api/history?points=0", cookie);
    QCOMPARE(refused.status, 422);
    QCOMPARE(QJsonDocument::fromJson(refused.body).object().value("result").toString(), "refused");
}

void TestWebService::noLoginOnlyOnLoopback()
{
    QProcess service;
    // Asks to listen on all interfaces without a password file. The service must refuse to start.
    service.start(QStringLiteral(HEADLESS_PROGRAM), {QStringLiteral("--port"), QStringLiteral("/dev/null"),
                                                     QStringLiteral("--web"), QStringLiteral("0.0.0.0:0")});
    QVERIFY(service.waitForFinished(10000));
    // The service exits with code 2 and writes one line naming the option it is missing.
    QCOMPARE(service.exitCode(), 2);
    const QByteArray said = service.readAllStandardError();
    QCOMPARE(said.count('\n'), 1);
    QVERIFY(said.contains("--web-password-file"));

    // On loopback without a password: no login, but only loopback names as the host, so that
    // another site's name pointed at this host reaches nothing.
    ServiceRun run{QByteArray()};
    QVERIFY(run.port);
    // /api/state answers without any cookie.
    QTRY_COMPARE_WITH_TIMEOUT(run.get("/api/state").status, 200, 5000);
    // A request with no headers at all, not even Origin, is still served when the run has no
    // password.
    const HttpAnswer rebound = run.send("GET", "/api/state", {}, {});
    QCOMPARE(rebound.status, 200);
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), run.port);
    QVERIFY(socket.waitForConnected(5000));
    // A raw request with a foreign name in Host gets 421, even though it arrives on loopback.
    socket.write("GET /api/state HTTP/1.1\r\nHost: evil.example:" + QByteArray::number(run.port) +
                 "\r\n\r\n");
    QCOMPARE(readAnswer(socket).status, 421);
}

void TestWebService::https()
{
    QTemporaryDir keys;
    const QString certificate = keys.filePath(QStringLiteral("web.pem"));
    const QString key = keys.filePath(QStringLiteral("web.key"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"), key, QStringLiteral("-out"),
                   certificate});
    // The test is skipped, rather than failed, when openssl is not there or fails.
    if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0)
        QSKIP("no openssl to make a certificate with");
    ServiceRun run("correct horse 7",
                   {QStringLiteral("--web-certificate"), certificate, QStringLiteral("--web-key"), key});
    QVERIFY(run.port);
    // The startup log gives the page's address with the https scheme.
    QVERIFY(run.stderrSoFar().contains("web page at https://127.0.0.1:"));
    const quint16 port = run.port;
    QSslSocket socket;
    // The certificate is self-signed, so peer verification is turned off for this client.
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    QVERIFY(socket.waitForEncrypted(10000));
    const QByteArray body = "password=correct+horse+7";
    // The Origin must use the https scheme and the same port for the login to pass the origin
    // check.
    socket.write("POST /login HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                 "\r\nOrigin: https://127.0.0.1:" + QByteArray::number(port) +
                 "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    const HttpAnswer answer = readAnswer(socket);
    QCOMPARE(answer.status, 200);
    // Over TLS the session cookie ends with the Secure flag.
    QVERIFY(answer.header("Set-Cookie").endsWith("; Secure"));
    // Plain HTTP on that port gets nothing.
    QTcpSocket plain;
    plain.connectToHost(QStringLiteral("127.0.0.1"), port);
    QVERIFY(plain.waitForConnected(5000));
    plain.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // A status of 0 means no HTTP answer came back within three seconds.
    QCOMPARE(readAnswer(plain, 3000).status, 0);
}

// A test main that needs no GUI, so the tests run headless.
QTEST_GUILESS_MAIN(TestWebService)
#include "tst_webservice.moc"
