/*
 * Drives a monitor window that reaches its controller through an MQTT broker, and checks the
 * history its chart asks of the service. Most tests build a Broker, then a ServiceWithLogs holding
 * three days of minute rows, then a Window on the broker's address, in that order. The window must
 * be online before its chart's request can go out. RemoteHistory's answered and failed signals,
 * caught by QSignalSpy, mark when an answer or a refusal has arrived. Results are compared with
 * summarizeHistory and SeriesReduction run over the same logs read locally, and Boxes records
 * every message box so a test can require none or exactly one.
 */
#include "controls/messages.h"
#include "controls/switch.h"
#include "link/serialport.h"
#include "monitor/chartwindow.h"
#include "monitor/monitorwindow.h"
#include "remote/remotecontroller.h"
#include "status/csvhistory.h"
#include "status/remotehistory.h"
#include "tests/monitor/brokerfixture.h"
#include "tests/monitor/headlessfixture.h"
#include "tests/monitor/historylogs.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

// Given both to the window and to CsvHistory, so the remote and local readings use one locale for
// numbers.
const QLocale Polish(QLocale::Polish, QLocale::Poland);
// One day in milliseconds, 86 400 000; the chart's opening range and the week button's span are
// checked against it.
constexpr qint64 DayMsecs = 24LL * 3600 * 1000;

// Replaces every message box with a hook that records its text and answers Ok, so tests run
// without a user and can count the boxes shown. Declared before the Window in a test, it is
// destroyed after it and still catches boxes shown while the window is torn down.
struct Boxes
{
    Boxes()
    {
        Messages::setHook([this](const Messages::Request& request) {
            texts << request.text;
            return QMessageBox::Ok;
        });
    }
    // Clears the hook so boxes after this object is gone are not recorded into freed memory.
    ~Boxes() { Messages::setHook({}); }
    QStringList texts;
};

// A monitor window in a folder of its own on the remote controller, its chart open.
struct Window
{
    explicit Window(const Broker& broker, const QString& name = QStringLiteral("tank1"))
    {
        MonitorEnvironment environment;
        environment.directory = dir.path();
        environment.clock = &clock;
        environment.locale = Polish;
        environment.screenSize = QSize(1024, 768);
        environment.chart = [] { return std::make_unique<ChartWindow>(); };
        environment.port = QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(broker.port()).arg(name);
        window = std::make_unique<MonitorWindow>(port, environment);
        // Keeps blinking from running on its own while the tests wait, so the display only changes
        // with what the test sends.
        window->blinkTimer()->stop();
    }
    bool connect()
    {
        // Turning the connect switch on starts the connection; the wait is true only once a
        // RemoteController exists and reports itself online, within 10 s.
        window->findChild<Switch*>(QStringLiteral("RxSwitch1"))->setOn(true);
        return QTest::qWaitFor(
            [&] {
                const RemoteController* remote = window->session().remoteController();
                return remote && remote->isOnline();
            },
            10000);
    }
    // Null until openChart has made the chart window.
    ChartWindow* chart() const { return dynamic_cast<ChartWindow*>(window->chartWindow()); }
    QString status() const { return chart()->findChild<QLabel*>(QStringLiteral("statusLabel"))->text(); }
    // The next answer of the service, once the chart has one.
    bool answered(QSignalSpy& spy, int count = 1)
    {
        // The spy counts every signal so far, so a second answer after a range button needs count
        // 2; up to 30 s since the service reads its logs before answering.
        return QTest::qWaitFor([&] { return spy.size() >= count; }, 30000);
    }

    QTemporaryDir dir;
    FixedClock clock;
    SerialPort port;
    // Declared last so it is destroyed before the folder, clock and port it was built with.
    std::unique_ptr<MonitorWindow> window;
};

// The service's logs: three days up to the present minute, one row a minute.
struct ServiceWithLogs
{
    // The service is named tank1 on this broker, the name Window uses by default.
    explicit ServiceWithLogs(const Broker& broker) : run({"--mqtt", broker.url(), "--name", "tank1"})
    {
        const QDateTime now = QDateTime::currentDateTime();
        // The present minute with its seconds dropped, three days back, so the 4320 rows written
        // from it end one minute before the present minute.
        start = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())).addDays(-3);
        const QString logs = run.dir.filePath(QStringLiteral("logs"));
        // written records whether both the folder and the rows were made; startOnline returns
        // false at once when they were not.
        written = QDir().mkpath(logs) && HistoryLogs().write(logs, start, 3 * 1440);
        // Its own log of the frames below is dated long before.
        run.clock.time = QDateTime(QDate(2020, 1, 6), QTime(12, 0));
    }
    bool startOnline(Subscriber& subscriber)
    {
        // The service must start, take one frame whose temperature is 25.3 and be seen announcing
        // online; that frame adds one row of its own to the logs, dated by the clock set above.
        return written && run.start() && run.receive(frame(), "25.3") &&
               QTest::qWaitFor([&] { return subscriber.last("kelvor/tank1/availability") == "online"; },
                               10000);
    }
    HistoryReading reading() const
    {
        // Reads the very folder the service answers from, so its answers can be compared with a
        // local reading of identical rows.
        return CsvHistory(Polish).readFolder(run.dir.filePath(QStringLiteral("logs")));
    }

    HeadlessRun run;
    QDateTime start;
    bool written = false;
};

bool samePeriods(const std::vector<SeriesReduction::Period>& a, const std::vector<SeriesReduction::Period>& b)
{
    // Given both ranges, std::equal also fails on different lengths; only start and end are
    // compared, so any other field of a period is ignored.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.start == y.start && x.end == y.end; });
}

} // namespace

class TestRemoteHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void chartFromServiceEqualsLocalLogs();
    void askedRange_data();
    void askedRange();
    void serviceAnswersRequest_data();
    void serviceAnswersRequest();
    void answerAtTheLimit_data();
    void answerAtTheLimit();
    void brokerGoneWhileAsking();
    void silentServiceKeepsLiveData();

private:
    // Holds the settings written during the tests and is removed with the test object.
    QTemporaryDir m_config;
};

void TestRemoteHistory::initTestCase()
{
    // Points user-scope INI settings at the temporary folder, so no test reads or changes the
    // user's own settings.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
}

// The chart on a remote controller draws, point for point, what it draws from the same logs
// read locally, and goes on with the live states.
void TestRemoteHistory::chartFromServiceEqualsLocalLogs()
{
    Broker broker;
    Subscriber subscriber(broker);
    ServiceWithLogs service(broker);
    QVERIFY(service.startOnline(subscriber));
    Boxes boxes;
    Window remote(broker);
    QVERIFY(remote.connect());
    // The spy is made before openChart, so the answer to the chart's first request cannot be
    // missed.
    QSignalSpy answers(&remote.window->remoteHistory(), &RemoteHistory::answered);
    remote.window->openChart();
    QVERIFY(remote.answered(answers));
    ChartWindow* chart = remote.chart();
    QVERIFY(chart->serviceHistory());
    const HistorySummary given = *chart->serviceHistory();
    QCOMPARE(given.to - given.from, DayMsecs); // the chart opens on a day
    QVERIFY(given.intervals > 100);

    const HistoryReading local = service.reading();
    // The 4320 written rows plus the one the service logged for the frame taken in startOnline.
    QCOMPARE(local.samples.size(), size_t(3 * 1440 + 1));
    // The service's summary must equal one made locally from the same rows, with the range and
    // interval count the service reports.
    QVERIFY(given == summarizeHistory(local, given.from, given.to, given.intervals));
    const qint64 rows =
        std::count_if(local.samples.begin(), local.samples.end(),
                      [&](const HistorySample& x) { return x.msecs >= given.from && x.msecs <= given.to; });
    // A day at one row a minute holds about 1440 rows; where the range's ends fall against the
    // minute rows can leave one out, hence at least 1439.
    QVERIFY(rows >= 1439);
    QCOMPARE(given.rows, rows);
    QVERIFY(given.alarms.size() > 2);
    // What the chart draws is what it reduces from the rows themselves.
    QCOMPARE(chart->timeRange(), std::pair(given.from, given.to));
    QCOMPARE(chart->temperatureSeries()->points(),
             SeriesReduction::reduce(local.samples, SeriesReduction::Value::Temperature, given.from, given.to,
                                     given.intervals));
    QCOMPARE(chart->phSeries()->points(), SeriesReduction::reduce(local.samples, SeriesReduction::Value::Ph,
                                                                  given.from, given.to, given.intervals));
    QVERIFY(samePeriods(chart->view()->alarmPeriods(),
                        SeriesReduction::alarmPeriods(local.samples, given.from, given.to)));
    // The status line carries the number of rows in the history.
    QCOMPARE(remote.status(), QStringLiteral("Pomiary: %1").arg(rows));

    // Live states go on after the history, timed by the window's clock.
    remote.clock.time = QDateTime::fromMSecsSinceEpoch(given.to + 30000);
    // The frame reaches the window 30 s after the history ends, so its point lands after the last
    // history row and stretches the time range to given.to + 30000.
    QVERIFY(service.run.receive(frame({{0, "26.6"}}), "26.6"));
    QVERIFY(QTest::qWaitFor([&] { return chart->samples().size() == 1; }, 10000));
    // Samples hold floats, so 26.6f is compared, and below the same float widened to double.
    QCOMPARE(chart->samples().back().temperature, 26.6f);
    QCOMPARE(chart->temperatureSeries()->points().last(), QPointF(double(given.to + 30000), double(26.6f)));
    QCOMPARE(chart->timeRange().second, given.to + 30000);
    // The live sample adds one to the count: rows + 1.
    QCOMPARE(remote.status(), QStringLiteral("Pomiary: %1").arg(rows + 1));
    // No message box appeared during the whole exchange.
    QCOMPARE(boxes.texts, QStringList());
}

void TestRemoteHistory::askedRange_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<qint64>("span"); // 0: from the first row
    QTest::newRow("hour") << "hourButton" << 3600LL * 1000;
    QTest::newRow("week") << "weekButton" << 7 * DayMsecs;
    QTest::newRow("everything") << "everythingButton" << 0LL;
}

// Each range button asks the service again for that range.
void TestRemoteHistory::askedRange()
{
    QFETCH(QString, button);
    QFETCH(qint64, span);
    Broker broker;
    Subscriber subscriber(broker);
    ServiceWithLogs service(broker);
    QVERIFY(service.startOnline(subscriber));
    Window remote(broker);
    QVERIFY(remote.connect());
    QSignalSpy answers(&remote.window->remoteHistory(), &RemoteHistory::answered);
    remote.window->openChart();
    QVERIFY(remote.answered(answers));
    // A click sends a new request at once; the status line says it is loading before any answer
    // has come.
    remote.chart()->findChild<QPushButton*>(button)->click();
    QVERIFY(remote.status().endsWith("Wczytywanie historii z usługi…"));
    // The second answer counted by the same spy, the first being the chart's opening one.
    QVERIFY(remote.answered(answers, 2));
    const HistorySummary given = *remote.chart()->serviceHistory();
    const HistoryReading local = service.reading();
    // Span 0 means the whole log, so the answer's start is checked against the earliest row, not
    // against a span before its end.
    if (span)
        QCOMPARE(given.to - given.from, span);
    else
        QCOMPARE(given.from, local.samples.front().msecs); // the service's own log of 2020
    QVERIFY(given == summarizeHistory(local, given.from, given.to, given.intervals));
    // The chart draws the summary's temperature points as they came.
    QCOMPARE(remote.chart()->temperatureSeries()->points(), given.temperature);
}

void TestRemoteHistory::serviceAnswersRequest_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("failure"); // empty: answered
    // The 2019 range lies before every row in the folder, the earliest being the service's own
    // 2020 row.
    QTest::newRow("no rows in range") << "2019-03-01T00:00:00Z"
                                      << "2019-03-02T00:00:00Z"
                                      << "";
    QTest::newRow("from after to") << "2019-03-02T00:00:00Z"
                                   << "2019-03-01T00:00:00Z"
                                   << "usługa odmówiła (\"from\" is later than \"to\").";
}

// Through the controller's own connection, without any --commands: a range without rows
// is answered with none in it, a range that ends before it begins is refused with why.
void TestRemoteHistory::serviceAnswersRequest()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, failure);
    Broker broker;
    Subscriber subscriber(broker);
    ServiceWithLogs service(broker);
    QVERIFY(service.startOnline(subscriber));
    Window remote(broker);
    QVERIFY(remote.connect());
    // A RemoteHistory of the test's own, asked directly through the window's controller, so the
    // chart plays no part.
    RemoteHistory history;
    QSignalSpy answers(&history, &RemoteHistory::answered);
    QSignalSpy failures(&history, &RemoteHistory::failed);
    HistoryRequest request;
    request.from = QDateTime::fromString(from, Qt::ISODate).toMSecsSinceEpoch();
    request.to = QDateTime::fromString(to, Qt::ISODate).toMSecsSinceEpoch();
    // Echoed back as summary.intervals below.
    request.intervals = 50;
    history.ask(*remote.window->session().remoteController(), request);
    // Either signal ends the wait; the branches below check that only the expected one came.
    QVERIFY(QTest::qWaitFor([&] { return !answers.isEmpty() || !failures.isEmpty(); }, 30000));
    if (!failure.isEmpty()) {
        QCOMPARE(answers.size(), 0);
        QCOMPARE(failures.at(0).at(0).toString(), failure);
        return;
    }
    QCOMPARE(failures.size(), 0);
    const auto summary = answers.at(0).at(0).value<HistorySummary>();
    QCOMPARE(summary.rows, 0);
    // The summary starts where the request did, even without rows.
    QCOMPARE(summary.from, *request.from);
    QCOMPARE(summary.intervals, 50);
    // Only the nearest row after, so that a line reaches the edge.
    const HistoryReading local = service.reading();
    // The earliest row in the folder is the nearest after a 2019 range, so it is the single point.
    QCOMPARE(summary.temperature, (QList<QPointF>{{double(local.samples.front().msecs),
                                                   double(local.samples.front().temperature)}}));
    QVERIFY(summary.alarms.empty());
}

void TestRemoteHistory::answerAtTheLimit_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("taken");
    // Exactly MaxHistoryResultBytes is taken; one byte more is refused.
    QTest::newRow("at the limit") << MaxHistoryResultBytes << true;
    QTest::newRow("a byte over") << MaxHistoryResultBytes + 1 << false;
}

// A window takes a result as long as the service may make it, and says why it takes none longer.
void TestRemoteHistory::answerAtTheLimit()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, taken);
    Broker broker;
    MqttEndpoint endpoint;
    QString error;
    QVERIFY(MqttEndpoint::fromUrl(broker.url(), &endpoint, &error));
    MqttClient service(QStringLiteral("service"), endpoint);
    // The fake service listens on the history command topic of a controller named big, the name
    // the window below uses.
    service.subscribe("kelvor/big/command/history");
    QSignalSpy subscribed(&service, &MqttClient::subscribed);
    // Answers with a result padded to `size` bytes on the topic the request names.
    QObject::connect(&service, &MqttClient::received, [&](const MqttIncoming& request) {
        HistoryRequest asked;
        QString reason;
        QVERIFY(parseHistoryRequest(request.payload, &asked, &reason));
        HistoryResult result;
        result.id = asked.id;
        result.time = QDateTime::currentDateTime();
        result.summary.from = *asked.from;
        result.summary.to = *asked.to;
        result.summary.intervals = asked.intervals;
        result.summary.temperature = {{double(*asked.from), 25.5}};
        QByteArray json = result.toJson();
        // Spaces go in before the last byte, growing the result to exactly size: a 300-byte result
        // with size 1000 gets 700 spaces.
        json.insert(json.size() - 1, QByteArray(size - json.size(), ' '));
        QCOMPARE(json.size(), size);
        // The reply goes to the response topic the request named, with its correlation data, so
        // the window can match it to its ask.
        QVERIFY(service.publish(request.response.responseTopic, json, false,
                                {{}, request.response.correlationData}));
    });
    service.start();
    // Waits for the subscription before announcing online, so no request can reach the broker
    // before the fake listens.
    QVERIFY(subscribed.wait(10000));
    QVERIFY(service.publish("kelvor/big/availability", "online"));

    Window remote(broker, "big");
    QVERIFY(remote.connect());
    RemoteHistory history;
    QSignalSpy answers(&history, &RemoteHistory::answered);
    QSignalSpy failures(&history, &RemoteHistory::failed);
    HistoryRequest request;
    // A one-day range ending now, with intervals left at the request's default.
    request.to = QDateTime::currentMSecsSinceEpoch();
    request.from = *request.to - DayMsecs;
    history.ask(*remote.window->session().remoteController(), request);
    QVERIFY(QTest::qWaitFor([&] { return !answers.isEmpty() || !failures.isEmpty(); }, 30000));
    if (taken) {
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.at(0).at(0).value<HistorySummary>().temperature,
                 (QList<QPointF>{{double(*request.from), 25.5}}));
    } else {
        QCOMPARE(failures.size(), 1);
        // The refusal gives its reason in words, naming the size limit.
        QCOMPARE(failures.at(0).at(0).toString(), "odpowiedź usługi jest dłuższa niż 128 KiB.");
    }
    // Stops the fake before the broker it uses goes out of scope.
    service.stop();
}

// The broker goes while the chart waits: said once in its status line; what it showed stays.
void TestRemoteHistory::brokerGoneWhileAsking()
{
    Broker broker;
    Subscriber subscriber(broker);
    ServiceWithLogs service(broker);
    QVERIFY(service.startOnline(subscriber));
    Boxes boxes;
    Window remote(broker);
    QVERIFY(remote.connect());
    RemoteHistory& history = remote.window->remoteHistory();
    QSignalSpy answers(&history, &RemoteHistory::answered);
    QSignalSpy failures(&history, &RemoteHistory::failed);
    remote.window->openChart();
    QVERIFY(remote.answered(answers));
    const HistorySummary before = *remote.chart()->serviceHistory();
    const QList<QPointF> drawn = remote.chart()->temperatureSeries()->points();

    // Nothing runs the event loop between the ask and the broker's end: the service never hears it.
    remote.chart()->findChild<QPushButton*>("weekButton")->click();
    // The ask is already pending right after the click, before any event loop turn.
    QVERIFY(history.isWaiting());
    broker.stop();
    // Up to 15 s for the loss of the broker to be noticed.
    QVERIFY(failures.wait(15000));
    // 1.5 s more to see that no second failure and no late answer follow.
    QTest::qWait(1500);
    QCOMPARE(failures.size(), 1);
    QCOMPARE(answers.size(), 1);
    // Either the broker's loss or the service losing its connection is reported first; both are
    // accepted.
    QVERIFY2(failures.at(0).at(0).toString().startsWith(
                 QStringLiteral("serwer MQTT 127.0.0.1:%1 nie odpowiada").arg(broker.port())) ||
                 failures.at(0).at(0).toString().startsWith("usługa nie ma połączenia"),
             qPrintable(failures.at(0).at(0).toString()));
    // The status keeps the row count of the history shown before, followed by the reason.
    QVERIFY2(remote.status().startsWith(
                 QStringLiteral("Pomiary: %1. Historia z usługi niedostępna: ").arg(before.rows)),
             qPrintable(remote.status()));
    // The summary from before is kept, not cleared.
    QVERIFY(*remote.chart()->serviceHistory() == before);
    QCOMPARE(remote.chart()->temperatureSeries()->points().size() > 0, true);
    // The window ended the connection as for an unplugged device, once; the chart stays usable.
    QCOMPARE(boxes.texts.size(), 1);
    // Asking again with no connection fails at once with a reason of its own, and the drawn series
    // stays as before.
    remote.chart()->findChild<QPushButton*>("dayButton")->click();
    QVERIFY2(
        remote.status().endsWith("Historia z usługi niedostępna: brak połączenia ze sterownikiem zdalnym."),
        qPrintable(remote.status()));
    QCOMPARE(remote.chart()->temperatureSeries()->points(), drawn);
}

// A service that publishes states but never answers (one older than the history): the chart
// says so once when its wait ends, and draws the live states meanwhile and after.
void TestRemoteHistory::silentServiceKeepsLiveData()
{
    Broker broker;
    MqttEndpoint endpoint;
    QString error;
    QVERIFY(MqttEndpoint::fromUrl(broker.url(), &endpoint, &error));
    // A client that announces online and publishes states but never subscribes to history
    // requests, so every ask goes unanswered.
    MqttClient fake(QStringLiteral("old-service"), endpoint);
    fake.start();
    QVERIFY(QTest::qWaitFor([&] { return fake.isConnected(); }, 10000));
    QVERIFY(fake.publish("kelvor/old/availability", "online"));
    // Builds the state message: a JSON object whose frame field holds the lines of a frame split
    // on CRLF, empty pieces skipped.
    const auto publishState = [&](const QString& temperature) {
        QJsonArray lines;
        for (const QString& line : frame({{0, temperature}}).split("\r\n", Qt::SkipEmptyParts))
            lines.append(line);
        return fake.publish("kelvor/old/state", QJsonDocument(QJsonObject{{"frame", lines}}).toJson(), false);
    };

    Boxes boxes;
    Window remote(broker, "old");
    // Waits 3 s for an answer, a time the failure text then names.
    remote.window->remoteHistory().setAnswerTimeout(3000);
    QSignalSpy failures(&remote.window->remoteHistory(), &RemoteHistory::failed);
    remote.window->openChart(); // before connecting: the history is asked once it is online
    QVERIFY(remote.connect());
    // The request went out on its own once the connection came up.
    QVERIFY(remote.window->remoteHistory().isWaiting());
    // The window's clock is set to now, so the live sample is timed at the present.
    remote.clock.time = QDateTime::currentDateTime();
    QVERIFY(publishState("24.1"));
    QVERIFY(QTest::qWaitFor([&] { return remote.chart()->samples().size() == 1; }, 10000));
    // The 3 s timeout fires well within the 15 s wait, while live samples are already drawn.
    QVERIFY(failures.wait(15000));
    QCOMPARE(failures.at(0).at(0).toString(), "usługa nie odpowiedziała w ciągu 3 s.");
    QCOMPARE(remote.status(),
             "Pomiary: 1. Historia z usługi niedostępna: usługa nie odpowiedziała w ciągu 3 s.");
    // A minute later, so the second state gets its own time.
    remote.clock.time = remote.clock.time.addSecs(60);
    QVERIFY(publishState("24.2"));
    QVERIFY(QTest::qWaitFor([&] { return remote.chart()->samples().size() == 2; }, 10000));
    QCOMPARE(remote.chart()->temperatureSeries()->points().last().y(), double(24.2f));
    // Half a second more to check the timeout was reported only once.
    QTest::qWait(500);
    QCOMPARE(failures.size(), 1);
    QVERIFY(remote.status().startsWith("Pomiary: 2. Historia z usługi niedostępna: "));
    // A timeout is reported in the status line only, never in a box.
    QCOMPARE(boxes.texts, QStringList());
    fake.stop();
}

QTEST_MAIN(TestRemoteHistory)
#include "tst_remotehistory.moc"
