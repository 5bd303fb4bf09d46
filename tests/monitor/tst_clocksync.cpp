// The controller's clock kept right by the service: when it sets the clock by itself. Runs with
// TZ=Europe/Warsaw (see CMakeLists.txt).

#include "status/clockdrift.h"
#include "tests/monitor/commandfixture.h"
#include "tests/monitor/headlessfixture.h"

namespace {

QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toLocalTime();
}

// A valid frame whose clock reads `weekday` (0 Sunday) and `time`.
QString frameAt(int weekday, const QTime& time)
{
    return frame({{13, QString::number(100 + weekday)},
                  {14, QString::number(100 + time.hour())},
                  {15, QString::number(100 + time.minute())},
                  {16, QString::number(100 + time.second())}});
}

} // namespace

class TestClockSync : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void automaticSyncAcrossTheYear();
    void serviceSyncsByItself();
};

void TestClockSync::initTestCase()
{
    QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Warsaw"));
    // The last Sundays of March and October 2026 change the offset.
    QCOMPARE(utc("2026-03-29T00:59:59Z").offsetFromUtc(), 3600);
    QCOMPARE(utc("2026-03-29T01:00:00Z").offsetFromUtc(), 7200);
    QCOMPARE(utc("2026-10-25T01:00:00Z").offsetFromUtc(), 3600);
}

// One sync at each change of summer and winter time, none in between while the drift stays
// under the threshold, one when it passes it; never two within an hour, none while the line is
// busy (a change waits for it).
void TestClockSync::automaticSyncAcrossTheYear()
{
    struct Step
    {
        const char* hostUtc;
        qint64 drift;
        bool busy;
        const char* expected; // part of the reason, or nullptr for no sync
    };
    const Step steps[] = {
        {"2026-03-28T23:00:00Z", 5, false, nullptr},
        {"2026-03-29T00:59:00Z", 5, false, nullptr},
        {"2026-03-29T01:00:30Z", -3570, false, "summer time"},
        {"2026-03-29T01:10:00Z", 0, false, nullptr},
        {"2026-03-29T01:30:00Z", 59, false, nullptr},
        {"2026-03-29T01:40:00Z", 61, false, nullptr}, // within the hour
        {"2026-03-29T02:00:40Z", 61, false, "61 s ahead"},
        {"2026-03-29T02:30:00Z", -120, false, nullptr},
        {"2026-06-01T10:00:00Z", -60, false, nullptr},
        {"2026-06-01T10:00:01Z", -61, false, "61 s behind"},
        {"2026-10-25T00:30:00Z", 0, false, nullptr},
        {"2026-10-25T01:00:30Z", 3600, true, nullptr}, // busy: the change waits
        {"2026-10-25T01:01:00Z", 3600, false, "winter time"},
        {"2026-10-25T01:20:00Z", 0, false, nullptr},
        {"2026-10-25T03:00:00Z", 0, false, nullptr},
    };
    AutomaticClockSync sync;
    int syncs = 0;
    for (const Step& step : steps) {
        const QDateTime host = utc(step.hostUtc);
        const QString reason = sync.due(host, step.drift, step.busy);
        const QString shown = QStringLiteral("%1: \"%2\"").arg(QLatin1String(step.hostUtc), reason);
        if (step.expected) {
            QVERIFY2(reason.contains(QLatin1String(step.expected)), qPrintable(shown));
            sync.synced(host);
            ++syncs;
        } else {
            QVERIFY2(reason.isEmpty(), qPrintable(shown));
        }
    }
    QCOMPARE(syncs, 4);
}

// The service on a controller whose frames it judges at a fixed host clock: it sets the clock
// after the change to summer time, says so in one line and in a result message, and not again
// while the drift stays small.
void TestClockSync::serviceSyncsByItself()
{
    Broker broker;
    Commander commander(broker);
    QVERIFY(commander.waitUntilReady());
    HeadlessRun run({QStringLiteral("--name"), QStringLiteral("tank"), QStringLiteral("--mqtt"), broker.url(),
                     QStringLiteral("--clock-sync"), QStringLiteral("auto")});
    QVERIFY(run.parsed);
    QCOMPARE(run.options.clockSyncSeconds, AutomaticClockSync::DefaultThreshold);
    run.clock.time = utc("2026-03-29T00:58:00Z");
    QVERIFY(run.start());
    QVERIFY(run.receive(frameAt(0, QTime(1, 58, 10)), "25.3"));
    QTest::qWait(200);
    QCOMPARE(run.controller.receive(1, 200), QByteArray());

    // Summer time: the controller reads the new time already, the change alone asks for a sync.
    run.clock.time = utc("2026-03-29T01:00:10Z");
    run.controller.send(frameAt(0, QTime(3, 0, 10)));
    QTRY_VERIFY(run.saidSomething(QStringLiteral("automatic clock sync: ok")));
    QVERIFY(
        run.saidSomething(QStringLiteral("automatic clock sync: the host's clock changed to summer time")));
    const QByteArray expected = QByteArray(20, '!') + "*ccccccc#*gettime0300100#*endwork#*endwork#";
    QCOMPARE(run.controller.receive(int(expected.size()), 1000), expected);
    const QJsonObject result = QJsonDocument::fromJson(commander.waitForResult()->payload).object();
    QCOMPARE(result.value("command").toString(), QStringLiteral("clock"));
    QCOMPARE(result.value("trigger").toString(), QStringLiteral("auto"));
    QCOMPARE(result.value("result").toString(), QStringLiteral("ok"));

    // Off by 30 s a little later: under the threshold.
    run.clock.time = utc("2026-03-29T01:20:00Z");
    const qsizetype said = run.messages->size();
    QVERIFY(run.receive(frame({{0, "25.9"}, {13, "100"}, {14, "103"}, {15, "120"}, {16, "130"}}), "25.9"));
    QTest::qWait(200);
    QCOMPARE(run.controller.receive(1, 200), QByteArray());
    QCOMPARE(run.messages->size(), said);

    // Over an hour later and 61 s behind.
    run.clock.time = utc("2026-03-29T02:01:11Z");
    QVERIFY(run.receive(frame({{0, "26.0"}, {13, "100"}, {14, "104"}, {15, "100"}, {16, "110"}}), "26.0"));
    QTRY_VERIFY(run.saidSomething(QStringLiteral("61 s behind")));
    const auto syncsDone = [&] {
        qsizetype n = 0;
        for (const QList<QVariant>& call : *run.messages)
            n += call.at(0).toString() == QStringLiteral("automatic clock sync: ok");
        return n;
    };
    QTRY_COMPARE(syncsDone(), 2);
    const QByteArray again = QByteArray(20, '!') + "*ccccccc#*gettime0401110#*endwork#*endwork#";
    QCOMPARE(run.controller.receive(int(again.size()), 3000), again);
}

QTEST_GUILESS_MAIN(TestClockSync)
#include "tst_clocksync.moc"
