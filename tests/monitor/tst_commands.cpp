// The service carries out the controller's commands over MQTT: on the line exactly what the
// configurator's session does, one at a time, and nothing at all for what it refuses.

#include "link/controllersession.h"
#include "settings/defaults.h"
#include "settings/history.h"
#include "settings/settingsreport.h"
#include "settings/settingsvalues.h"
#include "tests/monitor/commandfixture.h"
#include "tests/monitor/headlessfixture.h"
#include "tests/support/blockingsession.h"

#include <atomic>
#include <csignal>
#include <thread>

namespace {

// Arguments handed to ServiceRun in several tests: they allow clock, read, send, reset and set, so
// that a refusal in those tests comes from the payload and not from the allowed list.
const QStringList AllCommands = {QStringLiteral("--commands"), QStringLiteral("clock,read,send,reset,set")};

// Compact JSON text of `object`, used to build send payloads whose "settings" member holds a whole
// settings file as one string with its CR LF pairs escaped.
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// An empty object when no message came, so a later value("result") or value("id") is undefined and
// the comparison fails instead of dereferencing an empty optional.
QJsonObject objectOf(const std::optional<MqttIncoming>& message)
{
    return message ? QJsonDocument::fromJson(message->payload).object() : QJsonObject();
}

// A settings file the window accepts, away from the defaults.
QByteArray acceptedSettings()
{
    // Starts from the defaults and changes three things (the day start, one programme time and one
    // checked day), so a send of this file differs from what the simulator already holds and a
    // history entry can be matched to it.
    SettingsValues values = SettingsValues::defaults();
    values.setValue(Setting::DayStart, 615);
    values.setProgrammeTime(100, Programmes::Edge::On, 101010);
    values.setDayChecked(100, 6, true);
    return settingsFileText(values);
}

// The same operation done by a controller session of its own on `port`, as the configurator
// does it; returns what it played. A read's settings file text goes to `readText`.
Schedule runLocally(const QString& port, const QString& command, const QByteArray& settingsText,
                    const QString& clockEntry, const QDate& clockDate, const QDateTime& now,
                    QByteArray* readText)
{
    // The session gets its own SerialPort on the simulator's port; the service's run must have let
    // go of that port before this is called.
    SerialPort serial;
    serial.setPort(port);
    TappedLine tap(serial);
    SettingsImage image;
    SettingsValues values;
    // Only a send needs values: the text is read into an image and decoded, as a loaded file would
    // be; every other command leaves `values` as constructed.
    if (command == u"send") {
        SettingsImage file;
        readWholeSettingsText(settingsText, file);
        DecodeSettings(file, values);
    }
    // The tap wraps the serial port, so every write and pause the session makes is recorded into
    // the Schedule this function returns.
    BlockingSession session(serial, tap, image, values);
    // The session's clock is fixed at `now`, the service run's own time, so a clock set from the
    // PC writes the same time both ways and the records can match.
    auto clock = std::make_unique<FixedClock>();
    clock->time = now;
    session.setClock(std::move(clock));
    // The spy must exist before open() and readSettings(), or a dumpComplete emitted during the
    // read would be missed.
    QSignalSpy complete(&session, &ControllerSession::dumpComplete);
    session.open();
    if (command == u"clock") {
        // An empty entry stands for the button press (PRESS), which sets the time from the clock
        // fixed above; otherwise the HHMMSS entry and the date go in by hand.
        if (clockEntry.isEmpty())
            session.setClockFromPc();
        else
            session.setClockByHand(clockEntry, clockDate);
        session.close();
    } else if (command == u"read") {
        session.readSettings();
        // A read gives up after 20 s without a complete dump and returns an empty Schedule, which
        // then fails the comparison with the service's record.
        if (!QTest::qWaitFor([&] { return !complete.isEmpty(); }, 20000))
            return {};
        session.close();
        // Slots 1 to LineCount, each followed by CR LF: the same shape as the "settings" text in
        // the service's read result, so the two can be compared byte for byte.
        for (int i = 1; i <= SettingsFile::LineCount; ++i)
            *readText += image.slot(i).toLatin1() + "\r\n";
    } else if (command == u"send") {
        session.sendSettings();
    } else if (command == u"reset") {
        session.factoryReset();
    }
    // The recorded writes and pauses, for firstScheduleDifference against what the service's tap
    // recorded.
    return tap.recorded();
}

// The record's span from its first to its last character, in milliseconds.
// Plays on the port until told to fail: then every write fails as an unplugged adapter's does.
class BreakableLine : public Line
{
public:
    // Wraps another line and passes everything through to it until `broken` is set.
    explicit BreakableLine(Line& line) : m_line(line) {}
    void write(const QByteArray& data) override
    {
        // Once broken, every later write throws a SerialError carrying "the line broke", the text
        // secondCommandInsideFirstOnesEnd looks for in the first result.
        if (broken)
            throw SerialError(QStringLiteral("the line broke"));
        m_line.write(data);
    }
    // Pauses go through even when broken; only writes fail.
    void pause(int milliseconds) override { m_line.pause(milliseconds); }
    // Atomic because the test sets it while the monitor may be using the line.
    std::atomic<bool> broken = false;

private:
    // Held by reference: the wrapped line must outlive this wrapper.
    Line& m_line;
};

} // namespace

// Each slot with a _data twin runs once per row added there; the others run once.
class TestCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void payloadReadWhole_data();
    void payloadReadWhole();
    void retainedOrEmptyRunsNothing_data();
    void retainedOrEmptyRunsNothing();
    void sameOnTheLineAsLocally_data();
    void sameOnTheLineAsLocally();
    void refusedWithNothingOnTheLine_data();
    void refusedWithNothingOnTheLine();
    void setRefusedAfterReading_data();
    void setRefusedAfterReading();
    void readSkipsFrameOnItsWay_data();
    void readSkipsFrameOnItsWay();
    void busyWhileAnotherRuns();
    void logStaysOpenAcrossCommand();
    void brokerGoneDuringCommand();
    void terminationFinishesTheGoodbye();
    void terminationAsReadEnds();
    void secondCommandInsideFirstOnesEnd();
};

// A payload is taken whole or refused with why: no pattern that matches a part, no text
// that is neither the button's payload nor a JSON object read as a bare press.
void TestCommands::payloadReadWhole_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("payload");
    // An empty reason means the payload must be accepted; otherwise it must be refused with a why
    // that contains this text.
    QTest::addColumn<QString>("reason"); // empty: accepted
    // The entry expected in the request, with the colons dropped: "12:00:05" gives "120005"; empty
    // for the press and for non-clock commands.
    QTest::addColumn<QString>("clockEntry");

    const QByteArray bom("\xef\xbb\xbf");
    // fromRawData wraps the literal's UTF-16 bytes without a copy; 10 bytes is 5 characters of 2
    // bytes each, with no terminator.
    const QByteArray utf16Press = QByteArray::fromRawData(reinterpret_cast<const char*>(u"PRESS"), 10);
    // 38 bytes is the 19 characters of {"time":"12:00:00"} at 2 bytes each.
    const QByteArray utf16Object =
        QByteArray::fromRawData(reinterpret_cast<const char*>(u"{\"time\":\"12:00:00\"}"), 38);

    QTest::newRow("the button's payload") << "clock" << QByteArray("PRESS") << ""
                                          << "";
    QTest::newRow("a time and a date")
        << "clock" << QByteArray(R"({"time":"12:00:05","date":"2026-12-15"})") << ""
        << "120005";
    // Blanks and CR LF around a JSON object are tolerated, unlike the line feed after PRESS
    // further down, which is refused.
    QTest::newRow("JSON with blanks around it") << "clock" << QByteArray(" {\"time\":\"12:00:05\"}\r\n") << ""
                                                << "120005";
    // Text that is neither PRESS nor JSON is taken for send as a bare settings file;
    // request.settings must then equal the payload unchanged.
    QTest::newRow("a settings file, bare") << "send" << QByteArray("1\r\n2\r\n") << ""
                                           << "";
    // Taken as a file, for the send's own check to refuse: not a JSON number.
    QTest::newRow("a settings file of one line") << "send" << QByteArray("1\r\n") << ""
                                                 << "";

    // The line feed inside the value makes it refused, though the rest reads as a time.
    QTest::newRow("time, line feed after it")
        << "clock" << QByteArray(R"({"time":"12:00:00\n"})") << "\"time\" must be HH:MM:SS"
        << "";
    QTest::newRow("time, digits of another script")
        << "clock" << QByteArray("{\"time\":\"12:\xd9\xa3\xd9\xa0:00\"}") << "\"time\" must be HH:MM:SS"
        << "";
    QTest::newRow("date, line feed after it")
        << "clock" << QByteArray(R"({"time":"12:00:00","date":"2026-12-15\n"})") << "\"date\" must be"
        << "";
    QTest::newRow("date, signed year")
        << "clock" << QByteArray(R"({"time":"12:00:00","date":"-2026-12-15"})") << "\"date\" must be"
        << "";
    QTest::newRow("a mark before an object") << "clock" << bom + R"({"time":"12:00:00"})"
                                             << "the payload begins with a byte order mark"
                                             << "";
    // The length 6 is given because the UTF-16 text holds zero bytes, which would end a QByteArray
    // built from a plain C string.
    QTest::newRow("a mark before a settings file")
        << "send" << QByteArray("\xff\xfe") + QByteArray("1\0\r\0\n\0", 6) << "byte order mark"
        << "";
    // Each kind of JSON that is not an object is named in the reason: null, an array, a number, a
    // text.
    QTest::newRow("null") << "clock" << QByteArray("null") << "JSON but not an object: null"
                          << "";
    QTest::newRow("an array") << "read" << QByteArray(R"([{"id":1}])") << "JSON but not an object: an array"
                              << "";
    QTest::newRow("a number") << "read" << QByteArray("1") << "JSON but not an object: a number"
                              << "";
    QTest::newRow("the button's payload quoted")
        << "clock" << QByteArray("\"PRESS\"") << "JSON but not an object: a text"
        << "";
    QTest::newRow("an array for send") << "send" << QByteArray("[]") << "JSON but not an object"
                                       << "";
    // The press spelled in UTF-16 is neither the ASCII word nor JSON, so it gets the general
    // reason.
    QTest::newRow("the button's payload in UTF-16")
        << "clock" << utf16Press << "the payload is neither PRESS nor a JSON object"
        << "";
    QTest::newRow("an object in UTF-16") << "clock" << utf16Object << "the payload is not a JSON object"
                                         << "";
    QTest::newRow("the button's payload and a line feed")
        << "read" << QByteArray("PRESS\n") << "neither PRESS nor a JSON object"
        << "";
    // The press is matched with its case: "press" is refused.
    QTest::newRow("other text") << "read" << QByteArray("press") << "neither PRESS nor a JSON object"
                                << "";
    // An empty payload has a reason of its own, for clock and for send alike.
    QTest::newRow("nothing") << "clock" << QByteArray() << "the payload is empty"
                             << "";
    QTest::newRow("nothing to send") << "send" << QByteArray() << "the payload is empty"
                                     << "";
}

void TestCommands::payloadReadWhole()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, payload);
    QFETCH(QString, reason);
    QFETCH(QString, clockEntry);

    CommandRequest request;
    QString why;
    // commandNamed is dereferenced unchecked: every command in the rows must be a known name.
    const bool accepted = parseCommandRequest(*commandNamed(command), payload, &request, &why);
    // Accepted exactly when the row expects no reason; the why is printed when this fails.
    QVERIFY2(accepted == reason.isEmpty(), qPrintable(why));
    // contains("") is true, so for accepted rows this passes; it checks the why only for refused
    // ones.
    QVERIFY2(why.contains(reason), qPrintable(why));
    // A why must fit on one line, as it is also written to standard error.
    QVERIFY(!why.contains(u'\n'));
    if (!accepted)
        return;
    QCOMPARE(request.clockEntry, clockEntry);
    // For send the settings are the payload's bytes as they came, CR LF included.
    if (command == u"send")
        QCOMPARE(request.settings, payload);
}

// A command the broker keeps (published retained while the service listens) and an empty
// message (what removes a kept one) run nothing and get no result: one line on standard
// error says they were ignored, and the command after them is answered as ever.
void TestCommands::retainedOrEmptyRunsNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("retained");
    QTest::addColumn<QString>("said");

    // A retained message is one the broker kept and delivers on subscription; it must not run,
    // whatever its payload.
    QTest::newRow("retained press") << "clock" << QByteArray("PRESS") << true << "retained message";
    QTest::newRow("retained JSON") << "read" << QByteArray(R"({"id":"kept"})") << true << "retained message";
    // A retained empty message is what clears a kept command; it is reported as an empty message,
    // not as a retained one.
    QTest::newRow("removal of a retained command") << "clock" << QByteArray() << true << "empty message";
    QTest::newRow("empty") << "read" << QByteArray() << false << "empty message";
    QTest::newRow("empty history") << "history" << QByteArray() << false << "empty message";
}

void TestCommands::retainedOrEmptyRunsNothing()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, payload);
    QFETCH(bool, retained);
    QFETCH(QString, said);

    // --fast keeps the simulator quick; --frames makes it send status frames, so the service has
    // something to decode afterwards.
    RecordedSimulator sim({QStringLiteral("--fast"), QStringLiteral("--frames")});
    Broker broker;
    Commander commander(broker);
    QVERIFY(commander.waitUntilReady());
    ServiceRun run(sim.port(), broker, AllCommands);
    QVERIFY(run.startListening());

    // The topic ends in the command's name under the run's name "tank".
    const QString topic = QStringLiteral("kelvor/tank/command/") + command;
    // Published with the row's retained flag straight through the client, not through ask().
    QVERIFY(commander.client().publish(topic, payload, retained));
    // Delivered in order after it: once this one is answered, the first was dealt with.
    QVERIFY(commander.ask(QStringLiteral("reset"), R"({"id":"after"})"));
    const QJsonObject after = objectOf(commander.waitForResult(QStringLiteral("after")));
    QCOMPARE(after.value("result").toString(), QStringLiteral("refused"));

    // The first result is the one after: none came for what was ignored.
    QCOMPARE(objectOf(commander.resultOn(QStringLiteral("kelvor/tank/result"))).value("id"),
             QJsonValue("after"));
    QCOMPARE(run.results->size(), 1);
    // Exactly one line on standard error names the topic: the notice that the message was ignored.
    int lines = 0;
    for (const QList<QVariant>& call : std::as_const(*run.messages))
        lines += call.at(0).toString().contains(topic) ? 1 : 0;
    QCOMPARE(lines, 1);
    QVERIFY(run.said(said));
    QVERIFY(!run.monitor->isCommandRunning());
    // Frames keep being decoded after the ignored message, and the simulator received nothing.
    const qsizetype frames = run.frames->size();
    QVERIFY(run.waitForFrames(frames + 1));
    QCOMPARE(sim.received(), QByteArray());
}

void TestCommands::sameOnTheLineAsLocally_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("clockEntry");
    QTest::addColumn<QDate>("clockDate");

    QTest::newRow("clock, a button's bare payload") << "clock" << QByteArray("PRESS") << QString() << QDate();
    // The by-hand time is expected as the entry "140509" with the date beside it.
    QTest::newRow("clock by hand") << "clock"
                                   << QByteArray(R"({"id":"c-2","time":"14:05:09","date":"2026-12-15"})")
                                   << "140509" << QDate(2026, 12, 15);
    QTest::newRow("read") << "read" << QByteArray(R"({"id":"r-1"})") << QString() << QDate();
    // The settings file goes as a JSON string inside the object, with a numeric id.
    QTest::newRow("send") << "send"
                          << json({{"id", 7}, {"settings", QString::fromLatin1(acceptedSettings())}})
                          << QString() << QDate();
    // confirm must be "default"; other values are refused in the rows below.
    QTest::newRow("reset") << "reset" << QByteArray(R"({"id":"x","confirm":"default"})") << QString()
                           << QDate();
}

// The simulator's record of the command through the service and of the same operation by a
// session of its own: the same characters, the same writes and pauses, and on the line at
// least as long as the pauses ask.
void TestCommands::sameOnTheLineAsLocally()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, payload);
    QFETCH(QString, clockEntry);
    QFETCH(QDate, clockDate);

    // One simulator serves both runs; its record holds the service's bytes first and the local
    // session's after them.
    RecordedSimulator sim({QStringLiteral("--fast"), QStringLiteral("--frames")});
    QVERIFY(!sim.port().isEmpty());
    Broker broker;
    Commander commander(broker);
    QVERIFY(commander.waitUntilReady());

    QByteArray viaService;
    QList<qint64> serviceTimes;
    Schedule serviceSchedule;
    QByteArray resultSettings;
    QDateTime now;
    {
        ServiceRun run(sim.port(), broker, AllCommands);
        // The run's fixed clock time is kept so the local session sets its clock to the same
        // moment.
        now = run.clock.time;
        QVERIFY(run.startListening());
        // Correlation data such as "corr-read", which must come back unchanged on the reply topic.
        const QByteArray correlation = "corr-" + command.toLatin1();
        QVERIFY(commander.ask(command, payload, {QStringLiteral("reply/test"), correlation}));

        const std::optional<MqttIncoming> result = commander.waitForResult();
        QVERIFY(result);
        const QJsonObject answer = objectOf(result);
        QCOMPARE(answer.value("command").toString(), command);
        QCOMPARE(answer.value("result").toString(), QStringLiteral("ok"));
        // The id is echoed as given; for the bare PRESS the payload is not JSON, the parsed object
        // is empty, and the result must have no id either.
        QCOMPARE(answer.value("id"), QJsonDocument::fromJson(payload).object().value("id"));
        // The result's time is the run's fixed clock, not the wall clock.
        QCOMPARE(QDateTime::fromString(answer.value("time").toString(), Qt::ISODate), now);
        QVERIFY(!result->retained);
        // The same result also goes to the response topic named in the request, carrying the
        // request's correlation data.
        const std::optional<MqttIncoming> reply =
            commander.waitForResult(QJsonValue(QJsonValue::Undefined), 10000, QStringLiteral("reply/test"));
        QVERIFY(reply);
        QCOMPARE(reply->response.correlationData, correlation);
        QCOMPARE(reply->payload, result->payload);
        // Only a read's result carries settings; for the other commands this stays empty.
        resultSettings = answer.value("settings").toString().toLatin1();

        // Waits for the goodbye counted from offset 0, the start of the simulator's record.
        QVERIFY(sim.waitForGoodbye(0));
        viaService = sim.received(&serviceTimes);
        serviceSchedule = run.tap->recorded();
        // Listening again: frames decoded after the goodbye.
        const qsizetype framesAtEnd = run.frames->size();
        QVERIFY(run.waitForFrames(framesAtEnd + 2));
        QVERIFY(!run.monitor->session().isFrameSilent());

        // Only a read (Download) and a send (Upload) leave a history entry; clock and reset leave
        // none.
        const QList<SettingsHistory::Entry> kept = SettingsHistory(run.monitor->historyFolder()).entries();
        if (command == u"read") {
            QCOMPARE(kept.size(), 1);
            QCOMPARE(kept.first().operation, SettingsHistory::Operation::Download);
            // The read's result and the kept file hold the same settings lines.
            QCOMPARE(settingsLinesOfText(resultSettings), readSettingsLines(kept.first().path, {}));
        } else if (command == u"send") {
            QCOMPARE(kept.size(), 1);
            QCOMPARE(kept.first().operation, SettingsHistory::Operation::Upload);
            QCOMPARE(readSettingsLines(kept.first().path, {}), settingsLinesOfText(acceptedSettings()));
        } else {
            QVERIFY(kept.isEmpty());
        }
        // Stopped here so the port is released before the block ends.
        run.monitor->stop();
    }

    // The record's length so far: everything after this offset belongs to the local session.
    const qsizetype before = viaService.size();
    QByteArray localRead;
    // The local send gets the same file text the service got inside its JSON.
    const QByteArray sent = command == u"send" ? acceptedSettings() : QByteArray();
    const Schedule localSchedule =
        runLocally(sim.port(), command, sent, clockEntry, clockDate, now, &localRead);
    QVERIFY(sim.waitForGoodbye(before));
    QList<qint64> allTimes;
    const QByteArray local = sim.received(&allTimes).mid(before);

    // Same characters on the line both ways, then the same writes and pauses in the same order.
    QCOMPARE(viaService, local);
    QCOMPARE(firstScheduleDifference(serviceSchedule, localSchedule), QString());
    // More than 20 writes, so the schedules are more than empty or trivial ones that would match
    // anyway.
    QVERIFY(serviceSchedule.writeCount() > 20);
    // Lower bounds only, as in the link's own tests: a late character can shorten one gap.
    const double pauses = pausesBetweenWrites(serviceSchedule);
    QVERIFY2(spanMs(serviceTimes) >= pauses - 5.0, qPrintable(QString::number(spanMs(serviceTimes))));
    QVERIFY2(spanMs(allTimes.mid(before)) >= pauses - 5.0,
             qPrintable(QString::number(spanMs(allTimes.mid(before)))));
    if (command == u"read") {
        QCOMPARE(resultSettings.size(), localRead.size());
        QCOMPARE(resultSettings, localRead);
        // Both as the simulator holds them: no status frame taken for the dump's head.
        SettingsImage factory;
        factory.reset(0);
        fillDefaultImage(factory);
        QByteArray held;
        for (int i = 1; i <= SettingsFile::LineCount; ++i)
            held += factory.slot(i).toLatin1() + "\r\n";
        QCOMPARE(resultSettings, held);
    }
}

void TestCommands::refusedWithNothingOnTheLine_data()
{
    QTest::addColumn<QString>("allowed");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("reason");

    // A setting no number: no window loads it.
    QByteArray letters = acceptedSettings();
    // The line that reads only "6" is turned into "x": +2 steps over the CR LF before it, so only
    // the digit is replaced.
    letters.replace(letters.indexOf("\r\n6\r\n") + 2, 1, "x");
    const QByteArray noNumber = json({{"id", "s-9"}, {"settings", QString::fromLatin1(letters)}});
    QByteArray shortFile = acceptedSettings();
    // Keeps the first line and its CR LF only, a file far short of its line count.
    shortFile.truncate(shortFile.indexOf("\r\n") + 2);

    // clock is refused when the allowed list leaves it out, whatever the payload.
    QTest::newRow("not allowed") << "read,send"
                                 << "clock" << QByteArray(R"({"id":"c-9"})") << "does not carry out clock";
    QTest::newRow("not allowed, bare") << "clock"
                                       << "reset" << QByteArray("PRESS") << "does not carry out reset";
    QTest::newRow("send, a setting no number") << "send"
                                               << "send" << noNumber << "not a number";
    QTest::newRow("send, not a whole file") << "send"
                                            << "send" << shortFile << "lines";
    QTest::newRow("send without settings") << "send"
                                           << "send" << QByteArray(R"({"id":1})") << "needs \"settings\"";
    QTest::newRow("reset without confirmation") << "reset"
                                                << "reset" << QByteArray(R"({"id":"z"})") << "confirm";
    QTest::newRow("reset, bare") << "reset"
                                 << "reset" << QByteArray("PRESS") << "confirm";
    QTest::newRow("reset, confirmed otherwise") << "reset"
                                                << "reset" << QByteArray(R"({"confirm":"yes"})") << "confirm";
    // Hour 24 is refused as not under 24; midnight is refused with a reason that names 00:00:00.
    QTest::newRow("clock, hour 24") << "clock"
                                    << "clock" << QByteArray(R"({"time":"24:00:00"})") << "under 24";
    QTest::newRow("clock, midnight") << "clock"
                                     << "clock" << QByteArray(R"({"time":"00:00:00"})") << "00:00:00";
    // An unknown key ("od") is refused rather than ignored.
    QTest::newRow("a key that means nothing") << "read"
                                              << "read" << QByteArray(R"({"od":1})") << "means nothing";
    QTest::newRow("clock, a mark before the object")
        << "clock"
        << "clock" << QByteArray("\xef\xbb\xbf{\"time\":\"12:00:00\"}") << "byte order mark";
    QTest::newRow("clock, JSON but not an object") << "clock"
                                                   << "clock" << QByteArray("null") << "not an object";
    QTest::newRow("broken JSON") << "read"
                                 << "read" << QByteArray("{\"id\":") << "not a JSON object";
    // One byte over MaxCommandPayload; the size is refused before the payload is read, so no id is
    // expected back.
    QTest::newRow("too large") << "send"
                               << "send" << QByteArray(MaxCommandPayload + 1, '1') << "larger than";
    QTest::newRow("set not allowed") << "clock,read,send,reset"
                                     << "set" << QByteArray(R"({"id":"s-1","changes":{"kh":3}})")
                                     << "does not carry out set";
    QTest::newRow("set, no changes") << "set"
                                     << "set" << QByteArray(R"({"id":"s-2"})") << "needs {\"changes\"";
    QTest::newRow("set, a name no setting has")
        << "set"
        << "set" << QByteArray(R"({"changes":{"tank_size":100,"kh":"3"}})")
        << "kh must be a number; no setting is named \"tank_size\"";
    QTest::newRow("set, more decimals than the setting")
        << "set"
        << "set" << QByteArray(R"({"changes":{"day_ph_min":7.005}})")
        << "day_ph_min takes at most 2 decimals";
    QTest::newRow("set, bare") << "set"
                               << "set" << QByteArray("PRESS") << "needs {\"changes\"";
    // Spaces over the limit: the size is checked before anything tells that this is no JSON.
    QTest::newRow("set too large") << "set"
                                   << "set" << QByteArray(MaxCommandPayload + 1, ' ') << "larger than";
}

void TestCommands::setRefusedAfterReading_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("reason");
    // These payloads pass the first checks; they are refused only against the settings read from
    // the controller.
    QTest::newRow("out of range") << QByteArray(R"({"id":"r","changes":{"day_temperature_min":50}})")
                                  << "day_temperature_min 50.0 °C is outside 15.0..49.0 °C";
    // Changing kh with day_ph_min alone would move three other pH settings, and each is named with
    // its old and new value.
    QTest::newRow("a change the rules would carry further")
        << QByteArray(R"({"id":"r","changes":{"kh":10,"day_ph_min":7}})")
        << "day_ph_max would change from 7.05 pH to 7.30 pH with it, set from kh 10 (change it too); "
           "night_ph_min would change from 7.00 pH to 7.05 pH with it, set from kh 10 (change it too); "
           "night_ph_max would change from 7.10 pH to 7.35 pH with it, set from kh 10 (change it too)";
    // Refused because the simulator's held fan_mode is not cycle.
    QTest::newRow("a fan mode's setting in another mode")
        << QByteArray(R"({"id":"r","changes":{"fan_work":"02:00"}})")
        << "fan_work is kept only while fan_mode is cycle";
}

// Judged against what the controller holds: read (and kept), then only the goodbye.
void TestCommands::setRefusedAfterReading()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, reason);

    RecordedSimulator sim({QStringLiteral("--fast"), QStringLiteral("--frames")});
    Broker broker;
    Commander commander(broker);
    QVERIFY(commander.waitUntilReady());
    // Only set is allowed in this run.
    ServiceRun run(sim.port(), broker, {QStringLiteral("--commands"), QStringLiteral("set")});
    QVERIFY(run.startListening());
    QVERIFY(commander.ask(QStringLiteral("set"), payload));
    // Waits up to 30 s for id "r", enough for the read that comes first.
    const QJsonObject answer = objectOf(commander.waitForResult(QStringLiteral("r"), 30000));
    QCOMPARE(answer.value("result").toString(), QStringLiteral("refused"));
    QCOMPARE(answer.value("reason").toString(), reason);
    QVERIFY(sim.waitForGoodbye(0));
    // The same record a read leaves: nothing is written to the controller before the refusal.
    QCOMPARE(sim.received(), QByteArray(20, '!') + "*ccccccc#*getfrom#*endwork#*endwork#");
    const QList<SettingsHistory::Entry> kept = SettingsHistory(run.monitor->historyFolder()).entries();
    // The read made for judging is kept in the history as a download.
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().operation, SettingsHistory::Operation::Download);
}

void TestCommands::refusedWithNothingOnTheLine()
{
    QFETCH(QString, allowed);
    QFETCH(QString, command);
    QFETCH(QByteArray, payload);
    QFETCH(QString, reason);

    RecordedSimulator sim({QStringLiteral("--fast"), QStringLiteral("--frames")});
    Broker broker;
    Commander commander(broker);
    QVERIFY(commander.waitUntilReady());
    ServiceRun run(sim.port(), broker, {QStringLiteral("--commands"), allowed});
    QVERIFY(run.startListening());
    QVERIFY(commander.ask(command, payload));
    const QJsonObject answer = objectOf(commander.waitForResult());
    QCOMPARE(answer.value("result").toString(), QStringLiteral("refused"));
    QCOMPARE(answer.value("command").toString(), command);
    QVERIFY2(answer.value("reason").toString().contains(reason),
             qPrintable(answer.value("reason").toString()));
    // The expected id: for a payload within the limit, whatever its parse gives (undefined for
    // null or broken JSON); over the limit, none.
    const QJsonValue id = payload.size() <= MaxCommandPayload
                              ? QJsonDocument::fromJson(payload).object().value("id")
                              : QJsonValue(QJsonValue::Undefined);
    QCOMPARE(answer.value("id"), id);
    // Standard error names the command that was refused.
    QVERIFY(run.said(QStringLiteral("command %1").arg(command)));
    // Frames go on being judged, and nothing went to the controller.
    const qsizetype frames = run.frames->size();
    QVERIFY(run.waitForFrames(frames + 1));
    QCOMPARE(sim.received(), QByteArray());
}

void TestCommands::readSkipsFrameOnItsWay_data()
{
    // The frame goes out once the controller has received this much of the service's opening.
    QTest::addColumn<QByteArray>("frameAfter"); // what the controller has received when it sends the frame
    QTest::addColumn<bool>("paced");
    QTest::addColumn<int>("frameInDump"); // the dump's line the frame comes before; -1: none
    QTest::addColumn<bool>("ok");
    // The first row sends the whole frame as soon as the first '!' arrives.
    QTest::newRow("whole frame at the first \"!\"") << QByteArray("!") << false << -1 << true;
    // At 19200 baud the frame is still arriving when the request starts.
    QTest::newRow("frame from the last \"!\", paced") << QByteArray(20, '!') << true << -1 << true;
    QTest::newRow("frame inside the dump") << QByteArray("*getfrom#") << false << 900 << false;
}

// A status frame the controller was sending when the connect signal went out is no part of
// the read's answer: the settings come back as the controller holds them. One inside the
// dump makes it no dump: the read fails and nothing is kept.
void TestCommands::readSkipsFrameOnItsWay()
{
    QFETCH(QByteArray, frameAfter);
    QFETCH(bool, paced);
    QFETCH(int, frameInDump);
    QFETCH(bool, ok);
    Broker broker;
    Commander commander(broker);
    QVERIFY(commander.waitUntilReady());
    // A headless run whose controller side is driven by hand from this test.
    HeadlessRun run({QStringLiteral("--name"), QStringLiteral("tank"), QStringLiteral("--mqtt"), broker.url(),
                     QStringLiteral("--commands"), QStringLiteral("read")});
    QVERIFY(run.start());
    // The first frame is decoded, so the line is open before the command.
    QVERIFY(run.receive(frame(), "25.3"));
    QVERIFY(QTest::qWaitFor([&] { return run.monitor->isListeningForCommands(); }, 10000));
    SettingsImage held;
    EncodeSettings(held, SettingsValues::defaults(), 0);
    // Moved off the defaults so that a shift of one line in the answer changes the compared text.
    held.setSlot(1, QStringLiteral("7")); // away from the defaults, where a shift shows
    const QByteArray frameText = frame().toLatin1();
    QByteArray dump;
    QByteArray expected;
    // The dump holds every slot, but the expected settings only slots 1 to LineCount; with
    // frameInDump 900 the frame text comes just before slot 900.
    for (int i = 0; i < SettingsImage::SlotCount; ++i) {
        if (i == frameInDump)
            dump += frameText;
        dump += held.slot(i).toLatin1() + "\r\n";
        if (i >= 1 && i <= SettingsFile::LineCount)
            expected += held.slot(i).toLatin1() + "\r\n";
    }

    // The controller's side on a thread of its own: the service's thread is busy with the line.
    bool frameSent = false;
    bool dumpSent = false;
    // Captures the locals by reference; they are read only after join().
    std::thread controller([&] {
        QByteArray received;
        QDeadlineTimer deadline(20000);
        // Runs until the dump is sent or 20 s pass; each receive waits at most 100 ms for one
        // character.
        while (!dumpSent && !deadline.hasExpired()) {
            received += run.controller.receive(1, 100);
            // The frame goes out once, and only when no frame is placed inside the dump.
            if (!frameSent && received.contains(frameAfter) && frameInDump < 0) {
                frameSent = true;
                for (const char c : frameText) {
                    // Each character is sent alone; frameSent stays true only if every send
                    // succeeded.
                    frameSent = run.controller.send(QString(QLatin1Char(c))) && frameSent;
                    if (paced)
                        std::this_thread::sleep_for(std::chrono::microseconds(521));
                }
            }
            // The whole dump answers the request in one send, as soon as the request has been
            // seen.
            if (received.contains("*getfrom#"))
                dumpSent = run.controller.send(QString::fromLatin1(dump));
        }
    });
    QVERIFY(commander.ask(QStringLiteral("read"), R"({"id":"in-flight"})"));
    const std::optional<MqttIncoming> result = commander.waitForResult(QStringLiteral("in-flight"), 30000);
    // Joined before the checks, so the thread's flags are settled when read.
    controller.join();
    // A separate frame went out exactly in the rows that put none inside the dump.
    QCOMPARE(frameSent, frameInDump < 0);
    QVERIFY(dumpSent);

    const QJsonObject read = objectOf(result);
    const QList<SettingsHistory::Entry> kept = SettingsHistory(run.monitor->historyFolder()).entries();
    if (!ok) {
        QCOMPARE(read.value("result").toString(), QStringLiteral("error"));
        // For frameInDump 900 the reason must contain 901.
        QVERIFY2(read.value("reason").toString().contains(QString::number(frameInDump + 1)),
                 qPrintable(read.value("reason").toString()));
        // A failed read carries no settings and keeps nothing in the history.
        QVERIFY(!read.contains("settings"));
        QVERIFY(kept.isEmpty());
        return;
    }
    QCOMPARE(read.value("result").toString(), QStringLiteral("ok"));
    const QByteArray settings = read.value("settings").toString().toLatin1();
    // The first 40 bytes are compared first, so a failure shows the head, where a frame or a shift
    // would show.
    QCOMPARE(settings.left(40), expected.left(40));
    QCOMPARE(settings, expected);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().operation, SettingsHistory::Operation::Download);
}

// A clock asked for while a read waits for its dump gets busy at once and sends nothing; a
// history, which never touches the line, is answered meanwhile.
void TestCommands::busyWhileAnotherRuns()
{
    // At the line's pace the dump takes seconds.
    RecordedSimulator sim({QStringLiteral("--frames")});
    Broker broker;
    Commander commander(broker);
    QVERIFY(commander.waitUntilReady());
    ServiceRun run(sim.port(), broker, AllCommands);
    QVERIFY(run.startListening());

    QVERIFY(commander.ask(QStringLiteral("read"), R"({"id":"first"})"));
    // Seeing the dump request on the line shows the read is under way before the next command is
    // asked.
    QVERIFY(sim.waitFor("*getfrom#"));
    QVERIFY(run.monitor->isCommandRunning());
    QVERIFY(commander.ask(QStringLiteral("clock"), R"({"id":"second"})"));
    const QJsonObject busy = objectOf(commander.waitForResult(QStringLiteral("second")));
    QCOMPARE(busy.value("result").toString(), QStringLiteral("busy"));
    // set is answered busy too, with the command named in the result.
    QVERIFY(commander.ask(QStringLiteral("set"), R"({"id":"set","changes":{"kh":3}})"));
    const QJsonObject busySet = objectOf(commander.waitForResult(QStringLiteral("set")));
    QCOMPARE(busySet.value("result").toString(), QStringLiteral("busy"));
    QCOMPARE(busySet.value("command").toString(), QStringLiteral("set"));
    // history does not touch the line, so it is answered while the read still runs.
    QVERIFY(commander.ask(QStringLiteral("history"), R"({"id":"third","points":10})"));
    const QJsonObject history = objectOf(commander.waitForResult(QStringLiteral("third")));
    QCOMPARE(history.value("result").toString(), QStringLiteral("ok"));
    QVERIFY(run.monitor->isCommandRunning());
    // The read's own result has not been published yet.
    QVERIFY(!commander.resultOn(QStringLiteral("kelvor/tank/result"), QStringLiteral("first")));

    const QJsonObject read = objectOf(commander.waitForResult(QStringLiteral("first"), 30000));
    QCOMPARE(read.value("result").toString(), QStringLiteral("ok"));
    QVERIFY(sim.waitForGoodbye(0));
    QCOMPARE(sim.received(), QByteArray(20, '!') + "*ccccccc#*getfrom#*endwork#*endwork#");
}

// The log is not finished by a command: rows pause during it and go on in the same file.
void TestCommands::logStaysOpenAcrossCommand()
{
    Broker broker;
    Commander commander(broker);
    QVERIFY(commander.waitUntilReady());
    HeadlessRun run({QStringLiteral("--name"), QStringLiteral("tank"), QStringLiteral("--mqtt"), broker.url(),
                     QStringLiteral("--commands"), QStringLiteral("clock")});
    // The command list parses to clock alone.
    QCOMPARE(run.options.allowedCommands, AllowedCommands{ControllerCommand::Clock});
    QVERIFY(run.start());
    QVERIFY(run.receive(frame(), "25.3"));
    QVERIFY(run.receive(frame({{0, "25.4"}, {15, "131"}}), "25.4"));
    QCOMPARE(run.logs().size(), 1);
    const QString log = run.dir.filePath(QStringLiteral("logs/") + run.logs().first());
    // Three lines after two decoded frames.
    QCOMPARE(readLines(log).size(), 3);
    QVERIFY(QTest::qWaitFor([&] { return run.monitor->isListeningForCommands(); }, 10000));

    // The bare press asks for the time to be set from the run's clock.
    QVERIFY(commander.ask(QStringLiteral("clock"), "PRESS"));
    QCOMPARE(objectOf(commander.waitForResult()).value("result").toString(), QStringLiteral("ok"));
    const QByteArray expected = QByteArray(20, '!') + "*ccccccc#*gettime0930050#*endwork#*endwork#";
    // The exact bytes of the clock command, read on the controller's side.
    QCOMPARE(run.controller.receive(int(expected.size()), 1000), expected);

    QVERIFY(run.receive(frame({{0, "25.5"}, {15, "132"}}), "25.5"));
    // Still one log file, the same one, with one more line after the command.
    QCOMPARE(run.logs(), QStringList{QFileInfo(log).fileName()});
    QCOMPARE(readLines(log).size(), 4);
}

// The broker goes away while a read waits for its dump: the read finishes on the line, is
// said on standard error, and its result reaches a subscriber once the broker is back.
void TestCommands::brokerGoneDuringCommand()
{
    RecordedSimulator sim({QStringLiteral("--frames")});
    QTemporaryDir store;
    // The broker keeps its sessions in `store`, so a restart does not lose them.
    Broker broker(QStringLiteral("allow_anonymous true\npersistence true\npersistence_location %1/\n")
                      .arg(store.path()));
    // A session the broker keeps across its restart, so that a result published while this
    // subscriber is away waits for it.
    auto keeper = std::make_unique<Subscriber>(broker, QStringList{QStringLiteral("kelvor/tank/result")},
                                               QStringList{QStringLiteral("-c"), QStringLiteral("-i"),
                                                           QStringLiteral("keeper"), QStringLiteral("-q"),
                                                           QStringLiteral("1")});
    Commander commander(broker);
    QVERIFY(commander.waitUntilReady());
    ServiceRun run(sim.port(), broker, AllCommands);
    QVERIFY(run.startListening());

    QVERIFY(commander.ask(QStringLiteral("read"), R"({"id":"away"})"));
    QVERIFY(sim.waitFor("*getfrom#"));
    // The keeper goes away before the broker stops, so the read's result is published while it is
    // away.
    keeper.reset();
    broker.stop();
    // The read finishes on the line with no broker; up to 30 s for its goodbye.
    QVERIFY(sim.waitForGoodbye(0, 30000));
    QTRY_VERIFY_WITH_TIMEOUT(run.said(QStringLiteral("command read (id away): ok")), 10000);
    QCOMPARE(sim.received(), QByteArray(20, '!') + "*ccccccc#*getfrom#*endwork#*endwork#");

    QVERIFY(broker.start());
    // The same client id, so the broker gives back the kept session and the result waiting in it.
    keeper = std::make_unique<Subscriber>(broker, QStringList{QStringLiteral("kelvor/tank/result")},
                                          QStringList{QStringLiteral("-c"), QStringLiteral("-i"),
                                                      QStringLiteral("keeper"), QStringLiteral("-q"),
                                                      QStringLiteral("1")});
    // The timeout is a multiple of MqttClient::FirstRetryDelay, leaving room for the service to
    // reconnect and publish.
    QTRY_COMPARE_WITH_TIMEOUT(keeper->lastJson(QStringLiteral("kelvor/tank/result")).value("id").toString(),
                              QStringLiteral("away"), MqttClient::FirstRetryDelay * 40);
    QCOMPARE(keeper->lastJson(QStringLiteral("kelvor/tank/result")).value("result").toString(),
             QStringLiteral("ok"));
}

// SIGTERM while an upload is on the line: the upload and its goodbye go out whole, then
// the service ends as a signal ends it.
void TestCommands::terminationFinishesTheGoodbye()
{
    RecordedSimulator sim({QStringLiteral("--frames")});
    Broker broker;
    Commander commander(broker);
    QVERIFY(commander.waitUntilReady());
    QTemporaryDir dir;
    QProcess service;
    // Standard error is kept apart so the service's own lines can be searched in it.
    service.setProcessChannelMode(QProcess::SeparateChannels);
    service.start(QStringLiteral(HEADLESS_PROGRAM), {"--port", sim.port(), "--log-dir", dir.path(), "--name",
                                                     "tank", "--mqtt", broker.url(), "--commands", "send"});
    QVERIFY(service.waitForStarted());
    QByteArray err;
    // Standard error is gathered until the port is open and logging.
    QVERIFY(QTest::qWaitFor(
        [&] {
            err += service.readAllStandardError();
            return err.contains("open, logging");
        },
        10000));
    // Subscribed once a command gets an answer.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // clock is not allowed in this run, so the probe is refused; any answer shows the
            // service is subscribed.
            commander.ask(QStringLiteral("clock"), R"({"id":"probe"})");
            return commander.waitForResult(QStringLiteral("probe"), 500).has_value();
        },
        10000));

    QVERIFY(commander.ask(QStringLiteral("send"),
                          json({{"id", "up"}, {"settings", QString::fromLatin1(acceptedSettings())}})));
    // The kill comes once the upload is under way on the line.
    QVERIFY(sim.waitFor("*catchit#"));
    ::kill(pid_t(service.processId()), SIGTERM);
    QVERIFY(service.waitForFinished(20000));
    err += service.readAllStandardError();
    // The service must end normally with exit code 0 after the signal.
    QCOMPARE(service.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.exitCode(), 0);

    const QByteArray received = sim.received();
    // 20 '!' characters, 18 characters of opening, 3 for each slot and 18 of goodbye: anything cut
    // short changes the count.
    QCOMPARE(received.size(), 20 + 18 + 3 * SettingsImage::SlotCount + 18);
    QVERIFY(received.endsWith("*endwork#*endwork#"));
    // The send's own line was written before the service ended.
    QVERIFY2(err.contains("command send (id up): ok"), err.constData());
    QCOMPARE(objectOf(commander.waitForResult(QStringLiteral("up"))).value("result").toString(),
             QStringLiteral("ok"));
}

// SIGTERM while a read says its goodbye, its dump complete: one goodbye on the line, and one
// result, the read's own, published before the service ends.
void TestCommands::terminationAsReadEnds()
{
    RecordedSimulator sim({QStringLiteral("--frames")});
    Broker broker;
    Commander commander(broker);
    QVERIFY(commander.waitUntilReady());
    QTemporaryDir dir;
    QProcess service;
    service.setProcessChannelMode(QProcess::SeparateChannels);
    service.start(QStringLiteral(HEADLESS_PROGRAM), {"--port", sim.port(), "--log-dir", dir.path(), "--name",
                                                     "tank", "--mqtt", broker.url(), "--commands", "read"});
    QVERIFY(service.waitForStarted());
    QVERIFY(QTest::qWaitFor(
        [&] {
            commander.ask(QStringLiteral("clock"), R"({"id":"probe"})");
            return commander.waitForResult(QStringLiteral("probe"), 500).has_value();
        },
        10000));

    QVERIFY(commander.ask(QStringLiteral("read"), R"({"id":"last"})"));
    // The '*' after the dump request is the start of the next write, so the dump is complete and
    // the goodbye has begun.
    QVERIFY(sim.waitFor("*getfrom#*", 30000));
    ::kill(pid_t(service.processId()), SIGTERM);
    QVERIFY(service.waitForFinished(20000));
    const QByteArray err = service.readAllStandardError();
    QCOMPARE(service.exitStatus(), QProcess::NormalExit);

    // One goodbye only, in spite of the signal during it.
    QCOMPARE(sim.received(), QByteArray(20, '!') + "*ccccccc#*getfrom#*endwork#*endwork#");
    // Exactly one line for the read on standard error, and it says ok.
    QVERIFY2(err.count("command read (id last): ") == 1, err.constData());
    QVERIFY2(err.contains("command read (id last): ok"), err.constData());
    QCOMPARE(objectOf(commander.waitForResult(QStringLiteral("last"))).value("result").toString(),
             QStringLiteral("ok"));
    // After 200 ms still one result for "last": no second one from the shutdown.
    QTest::qWait(200);
    QCOMPARE(commander.resultCount(QStringLiteral("last")), 1);
}

// A command that arrives while the one before ends (its line failed, the port is closing)
// gets a result of its own, and the first keeps its own.
void TestCommands::secondCommandInsideFirstOnesEnd()
{
    Broker broker;
    Commander commander(broker);
    QVERIFY(commander.waitUntilReady());
    HeadlessRun run({QStringLiteral("--name"), QStringLiteral("tank"), QStringLiteral("--mqtt"), broker.url(),
                     QStringLiteral("--commands"), QStringLiteral("clock")});
    // Wraps the monitor's own port, so writes reach the real line until it is broken.
    BreakableLine line(run.monitor->port());
    // Commands now write through the wrapper, while frames are still read from the port.
    run.monitor->setCommandLine(line);
    QVERIFY(run.start());
    QVERIFY(run.receive(frame(), "25.3"));
    QVERIFY(QTest::qWaitFor([&] { return run.monitor->isListeningForCommands(); }, 10000));

    // Broken before any command, so the first command's first write fails.
    line.broken = true;
    // The second is asked as the port closes under the first.
    QObject::connect(&run.monitor->session(), &MonitorSession::connectedChanged, &run.monitor->session(),
                     [&](bool connected) {
                         if (!connected)
                             commander.ask(QStringLiteral("clock"), R"({"id":"second"})");
                     });
    // The first command fails on its first write, and the port closes under it.
    QVERIFY(commander.ask(QStringLiteral("clock"), R"({"id":"first"})"));
    const QJsonObject first = objectOf(commander.waitForResult(QStringLiteral("first")));
    const QJsonObject second = objectOf(commander.waitForResult(QStringLiteral("second")));
    QCOMPARE(first.value("result").toString(), QStringLiteral("error"));
    QVERIFY2(first.value("reason").toString().contains(QStringLiteral("the line broke")),
             qPrintable(first.value("reason").toString()));
    QCOMPARE(second.value("id").toString(), QStringLiteral("second"));
    // The second is not ok: it came while the first was ending.
    QVERIFY(second.value("result").toString() != QStringLiteral("ok"));
    // After 700 ms, still exactly one result for each id.
    QTest::qWait(700);
    QCOMPARE(commander.resultCount(QStringLiteral("first")), 1);
    QCOMPARE(commander.resultCount(QStringLiteral("second")), 1);
}

// Builds main() with a QCoreApplication and no GUI, then runs every slot of TestCommands.
QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
