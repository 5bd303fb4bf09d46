// The controller session without a window: a pseudo-terminal as the controller's end, the
// settings the values without a window. What the link must do however the window shows it.

#include "tests/configurator/tst_linkcontroller.h"

#include "link/serialport.h"
#include "settings/settingscodec.h"
#include "settings/settingsimage.h"
#include "tests/support/recordingvalues.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <tuple>

namespace {

using Ms = std::chrono::milliseconds;

// The whole message a write that the probe line is told to fail throws; goodbyeFailingStillCloses
// compares it in full, not by prefix.
const QString WriteFailed = QStringLiteral("WriteFile function failed (win error code: 5)");
// Two "*endwork#" frames, 18 characters; the tests index failing writes into it from 1 and check
// that what the controller receives ends with it.
const QByteArray Goodbye("*endwork#*endwork#");

// A status frame as the controller streams it to the monitor: 18 lines, temperature and pH,
// the ten outputs, day, Wednesday 14:05:09 and the status code.
const QByteArray StatusFrame("25.3\r\n7.02\r\n101\r\n202\r\n203\r\n104\r\n105\r\n206\r\n207\r\n208\r\n"
                             "209\r\n110\r\n111\r\n103\r\n114\r\n105\r\n109\r\n111\r\n");

// A controller's image whose slots all differ from their neighbours, so a shift shows.
QList<QByteArray> heldLines()
{
    // Slot k holds (k * 7 + 3) % 1000, so neighbours always differ by 7 modulo 1000 and never
    // match: slot 0 is "3", slot 1 "10", slot 143 wraps to "4". A one-line shift in a decoded dump
    // therefore changes every slot after it.
    QList<QByteArray> lines;
    for (int k = 0; k < SettingsImage::SlotCount; ++k)
        lines.append(QByteArray::number((k * 7 + 3) % 1000));
    return lines;
}

// The lines as a dump; `at` >= 0 puts `inserted` before that line's text, `within` characters in.
QByteArray dumpText(const QList<QByteArray>& lines, int at = -1, const QByteArray& inserted = {},
                    int within = 0)
{
    // Every line, the last included, gets CR LF; a caller that wants the last line without its
    // break chops two characters.
    QByteArray text;
    for (int k = 0; k < lines.size(); ++k) {
        QByteArray line = lines[k];
        // With within 1, the text goes after the line's first character: lines "3", "10" with at 1
        // and inserted "x" give "3\r\n1x0\r\n". With within 0, it goes before the line.
        if (k == at)
            line.insert(within, inserted);
        text += line + "\r\n";
    }
    return text;
}

// Repeats one line `lines` times, each with CR LF; dumpOf(2048, "20") is 2048 * 4 bytes, all of
// the same number.
QByteArray dumpOf(int lines, const QByteArray& line = "1")
{
    QByteArray dump;
    for (int i = 0; i < lines; ++i)
        dump += line + "\r\n";
    return dump;
}

// A session connected over a pseudo-terminal, recording what it writes.
struct Session
{
    // The members are built in declaration order, so the port, probe line, image and editor exist
    // before session takes references to them. The session is also destroyed first.
    ControllerEnd controller;
    SerialPort port;
    ProbeLine line;
    SettingsImage image;
    RecordingValues editor;
    // The session gets the port and the probe line separately; the tests compare what the probe
    // line records, with its pauses, against Expected schedules.
    BlockingSession session{port, line, image, editor};

    Session()
    {
        port.setPort(controller.slavePath());
        // Kept short so the tests that wait for an unfinished dump to give up finish well inside
        // their 3000 ms wait.
        session.setDumpTimeout(300);
        // Wednesday 16 December 2026, 14:05:09.
        session.setClock(std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 16), QTime(14, 5, 9))));
    }
    // Closes the port explicitly, whatever state a test left it in, before the members go.
    ~Session() { port.close(); }
    bool connect()
    {
        // open() writes the connect signal; clearing the recording afterwards lets each test
        // compare only what its own call put on the line.
        session.open();
        line.clear();
        return session.isConnected();
    }
};

// A session whose line is the port itself, for what only the real line shows.
struct OnTheLine
{
    // Same members as Session but without a probe line: the port is passed as the line too, so
    // every character and its timing is what the pseudo-terminal's other end really receives.
    ControllerEnd controller;
    SerialPort port;
    SettingsImage image;
    RecordingValues editor;
    BlockingSession session{port, port, image, editor};

    OnTheLine() { port.setPort(controller.slavePath()); }
    ~OnTheLine() { port.close(); }
    // Returns references, so a structured binding of the result names the members themselves, not
    // copies.
    std::tuple<ControllerEnd&, SerialPort&, BlockingSession&> parts() { return {controller, port, session}; }
};

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that the slot of the
// same name reads with QFETCH.
class TestLinkSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectSendsSignal();
    void connectSignalIsPaced();
    void connectFailingToOpen();
    void closeSaysGoodbyeOnce();
    void closeWithPortClosed();
    void goodbyeFailingStillCloses_data();
    void goodbyeFailingStillCloses();
    void upload();
    void uploadFailingMidStream();
    void portVanishesMidUpload();
    void readRequest();
    void readThenSendBack();
    void readTakesOnlyTheAnswer_data();
    void readTakesOnlyTheAnswer();
    void answerJudged_data();
    void answerJudged();
    void readNeverTakesAFrame_data();
    void readNeverTakesAFrame();
    void charactersWithoutRequestDropped_data();
    void charactersWithoutRequestDropped();
    void clockSync();
    void factoryReset();
    void manualSetWithPortClosed();
    void goodbyeAtExit_data();
    void goodbyeAtExit();
    void dumpEndsRequestWhenComplete();
    void unfinishedDumpGivesUp_data();
    void unfinishedDumpGivesUp();
    void endlessDumpStaysBounded();
    void manualClockRefusesImpossibleTimes_data();
    void manualClockRefusesImpossibleTimes();
    void deviceLostEndsConnection();
    void operationStartsWithoutWaiting();
    void blockingFormKeepsEventsFlowing();
};

void TestLinkSession::connectSendsSignal()
{
    Session s;
    // Checks that the pseudo-terminal was created before anything is asked of it.
    QVERIFY(s.controller.isValid());

    s.session.open();

    // firstDifference gives an empty string when the recording matches the schedule, so comparing
    // with QString() passes only on an exact match. The same check is used throughout.
    QCOMPARE(firstDifference(s.line.recorded(), Expected::connectSignal()), QString());
    QVERIFY(s.session.isConnected());
}

// On the real line: no character may arrive before the pauses ahead of it have passed.
void TestLinkSession::connectSignalIsPaced()
{
    OnTheLine s;
    auto [controller, port, session] = s.parts();

    // Both time points are taken just before the calls, so every bound below is measured from the
    // call and is a lower bound only.
    const auto opened = ControllerEnd::Clock::now();
    session.open();
    // Waiting for all 20 characters of the connect signal before taking the closing time keeps the
    // goodbye's timings separate from the connect signal's.
    QVERIFY(controller.waitFor(20));
    const auto closing = ControllerEnd::Clock::now();
    session.close();
    // 20 connect characters plus the 18 of the goodbye.
    QVERIFY(controller.waitFor(38));

    QCOMPARE(controller.received(), QByteArray(20, '!') + Goodbye);
    // Lower bounds only, counted from the call, whatever the reader's own delays.
    const auto at = controller.arrivals();
    // Whole milliseconds between two clock points, truncated.
    const auto since = [](auto from, auto to) { return std::chrono::duration_cast<Ms>(to - from).count(); };
    // The k-th "!" may arrive no sooner than 10 * k ms after open: "!" 0 at once, "!" 19 at 190 ms
    // or later.
    for (int k = 0; k < 20; ++k)
        QVERIFY2(since(opened, at.at(k)) >= 10 * k, qPrintable(QStringLiteral("\"!\" %1").arg(k)));
    for (int k = 0; k < 18; ++k) {
        // The goodbye's first frame, characters 0 to 8, keeps the 10 ms pace. The second frame
        // starts a further 100 ms later: character 9 at 80 + 100 = 180 ms, character 17 at 180 +
        // 80 = 260 ms.
        const int ahead = k < 9 ? 10 * k : 10 * 8 + 100 + 10 * (k - 9);
        QVERIFY2(since(closing, at.at(20 + k)) >= ahead, qPrintable(QStringLiteral("goodbye %1").arg(k)));
    }
}

void TestLinkSession::connectFailingToOpen()
{
    Session s;
    s.port.setPort(missingPort());

    try {
        s.session.open();
        QFAIL("opened a port that does not exist");
    } catch (const SerialError& e) {
        // Only the first line of the message is compared; anything after the first newline is free
        // to vary.
        QCOMPARE(QString::fromUtf8(e.what()).section(u'\n', 0, 0),
                 QStringLiteral("Unable to open com port (win error code: 2)"));
    }
    // A failed open puts nothing on the line and leaves the session disconnected.
    QVERIFY(s.line.recorded().steps().isEmpty());
    QVERIFY(!s.session.isConnected());

    // Trying again with a port that opens starts over.
    s.port.setPort(s.controller.slavePath());
    // The same session object is reused; only its port path changes.
    s.session.open();
    QCOMPARE(firstDifference(s.line.recorded(), Expected::connectSignal()), QString());
}

void TestLinkSession::closeSaysGoodbyeOnce()
{
    Session s;
    QVERIFY(s.connect());
    // The spy is made after connect(), so it counts only the ends that the close calls report.
    QSignalSpy ended(&s.session, &ControllerSession::connectionEnded);

    s.session.close();
    s.session.close(); // already closed: nothing more on the line

    // Only one goodbye is on the line, although close ran twice.
    QCOMPARE(firstDifference(s.line.recorded(), Expected::goodbye()), QString());
    QVERIFY(!s.port.isConnected());
    // Each close call reports connectionEnded, the second one too, even though it writes nothing.
    QCOMPARE(ended.size(), 2);
}

void TestLinkSession::closeWithPortClosed()
{
    Session s;
    QVERIFY(s.connect());
    s.port.close();
    QSignalSpy ended(&s.session, &ControllerSession::connectionEnded);

    // With the port already closed, close writes no goodbye but still reports the end once.
    s.session.close();

    QVERIFY(s.line.recorded().steps().isEmpty());
    QCOMPARE(ended.size(), 1);
}

void TestLinkSession::goodbyeFailingStillCloses_data()
{
    // failingWrite counts the goodbye's writes from 1, one character each: 9 is the first frame's
    // "#" and 10 the second frame's "*".
    QTest::addColumn<int>("failingWrite");
    QTest::newRow("first character") << 1;
    QTest::newRow("third character") << 3;
    QTest::newRow("first frame's #") << 9;
    QTest::newRow("second frame") << 10;
    QTest::newRow("last character") << 18;
}

// A port whose writes fail still ends closed; the failure is thrown after the end is reported.
void TestLinkSession::goodbyeFailingStillCloses()
{
    QFETCH(int, failingWrite);
    Session s;
    QVERIFY(s.connect());
    QSignalSpy ended(&s.session, &ControllerSession::connectionEnded);
    // The write numbered failingWrite throws; the ones before it go through and are recorded.
    s.line.failAtWrite(failingWrite);

    try {
        s.session.close();
        QFAIL("the failing write was not reported");
    } catch (const SerialError& e) {
        // Checked inside the handler: by the time the exception arrives, connectionEnded has
        // already been emitted once.
        QCOMPARE(QString::fromUtf8(e.what()), WriteFailed);
        QCOMPARE(ended.size(), 1);
    }

    // Everything before the failing write was sent: failingWrite 3 leaves "*e", and failingWrite 1
    // leaves nothing.
    QCOMPARE(s.line.recorded().bytes(), Goodbye.left(failingWrite - 1));
    QVERIFY(!s.port.isConnected());
    QCOMPARE(ended.size(), 1);
    // Connecting again starts over on a fresh port.
    QVERIFY(s.connect());
}

void TestLinkSession::upload()
{
    Session s;
    QVERIFY(s.connect());
    s.editor.apply({QStringLiteral("lightAOn=1000"), QStringLiteral("tempDayMin=262")});
    SettingsImage encoded;
    // The expected slots come from encoding the same editor values into a separate image.
    EncodeSettings(encoded, s.editor, 0);
    QSignalSpy ended(&s.session, &ControllerSession::connectionEnded);
    QSignalSpy sent(&s.session, &ControllerSession::uploadSent);

    // The progress shown as each slot goes out: the value reported after the slot before it.
    int progress = -1;
    // The lambda keeps the last reported percentage; `this` is the receiver, which ties the
    // connection to the test object.
    connect(&s.session, &ControllerSession::uploadProgress, this, [&](int percent) { progress = percent; });
    QList<int> progressAtSlot;
    int written = 0;
    // Called once for each write. The first 18 writes are the two paced nine-character frames, so
    // write 18 is slot 0, and each slot goes out as a single three-character write.
    s.line.onWrite = [&](const QByteArray&) {
        const int slot = written++ - 18; // after the wake-up frame and "*catchit#"
        if (slot >= 0 && slot < SettingsImage::SlotCount)
            progressAtSlot << progress;
        // Reported once the last slot is out, before the goodbye.
        QCOMPARE(sent.size(), slot >= SettingsImage::SlotCount ? 1 : 0);
    };

    s.session.sendSettings();

    // The wake-up frame and "*catchit#", each paced; then each slot is one write followed by a
    // pause of 1; then the goodbye.
    Schedule expected = Expected::paced("*ccccccc#").append(Expected::paced("*catchit#"));
    QByteArray stream;
    for (int i = 0; i < SettingsImage::SlotCount; ++i) {
        // rightJustified pads to three characters with zeros, "75" becoming "075"; it does not cut
        // a longer value.
        const QByteArray filled = encoded.slot(i).rightJustified(3, u'0').toLatin1();
        expected.write(filled).pause(1);
        stream += filled;
    }
    expected.append(Expected::goodbye());
    QCOMPARE(firstDifference(s.line.recorded(), expected), QString());

    // 6144 characters of three-digit fields of the editor's values.
    QCOMPARE(stream.size(), 6144);
    QCOMPARE(stream.mid(0, 3), QByteArray("000"));         // slot 0, only reset
    QCOMPARE(stream.mid(3 * 3, 3), QByteArray("075"));     // a fixed slot
    // A two-slot value shows as adjacent fields: slots 14 and 15 read "010" and "000".
    QCOMPARE(stream.mid(3 * 14, 6), QByteArray("010000")); // light A on at 10:00
    // tempDayMin=262 appears as "026" in slot 30 and "002" in slot 31.
    QCOMPARE(stream.mid(3 * 30, 6), QByteArray("026002")); // 26.2 degrees

    QCOMPARE(progressAtSlot.size(), SettingsImage::SlotCount);
    // The value seen when slot i goes out is the one reported after slot i - 1, which is 100 * (i
    // - 1) / 2047, truncated. So slot 1024 sees 100 * 1023 / 2047 = 49 and slot 2047 sees 99. Only
    // after slot 2047 is 100 reported.
    QCOMPARE(progressAtSlot.at(0), -1); // nothing reported before the first slot
    QCOMPARE(progressAtSlot.at(1), 0);
    QCOMPARE(progressAtSlot.at(1024), 49);
    QCOMPARE(progressAtSlot.at(2047), 99);
    QCOMPARE(progress, 100);

    // The image keeps what was sent; the connection is over.
    for (int i = 0; i < SettingsImage::SlotCount; ++i)
        QCOMPARE(s.image.slot(i), encoded.slot(i).rightJustified(3, u'0'));
    QVERIFY(!s.port.isConnected());
    QCOMPARE(ended.size(), 1);
}

void TestLinkSession::uploadFailingMidStream()
{
    Session s;
    QVERIFY(s.connect());
    QSignalSpy progress(&s.session, &ControllerSession::uploadProgress);
    QSignalSpy ended(&s.session, &ControllerSession::connectionEnded);
    // Write 18 + 1001 is the 1001st slot write, so slot 1000 fails while slots 0 to 999 have gone
    // out.
    s.line.failAtWrite(18 + 1001); // slot 1000

    QVERIFY_THROWS_EXCEPTION(SerialError, s.session.sendSettings());

    // The two frames, then 1000 slots of three characters each.
    QCOMPARE(s.line.recorded().bytes().size(), 18 + 3 * 1000);
    QVERIFY(!progress.isEmpty());
    // The last report is the one after slot 999: 100 * 999 / 2047 = 48.
    QCOMPARE(progress.last().at(0).toInt(), 100 * 999 / 2047);
    // A failed upload leaves the port connected and reports no end, unlike a failed goodbye.
    QVERIFY(s.port.isConnected());
    QCOMPARE(ended.size(), 0);
}

// The port itself vanishing mid-stream: the write fails, and closing afterwards fails alike.
void TestLinkSession::portVanishesMidUpload()
{
    OnTheLine s;
    auto [controller, port, session] = s.parts();
    session.open();
    // The controller hangs up after the 20 connect characters, the two frames and 500 slots, so
    // the write fails partway through the stream.
    controller.hangUpAfter(20 + 18 + 1500);

    try {
        session.sendSettings();
        QFAIL("the vanished port was not reported");
    } catch (const SerialError& e) {
        // Only the message up to the code is fixed here; the code that follows is not compared.
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(
                     QStringLiteral("WriteFile function failed (win error code: ")),
                 e.what());
    }

    // close may throw or not; either way the port must end up disconnected.
    try {
        session.close();
    } catch (const SerialError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(QStringLiteral("WriteFile function failed")),
                 e.what());
    }
    QVERIFY(!port.isConnected());
}

void TestLinkSession::readRequest()
{
    Session s;
    QVERIFY(s.connect());
    s.session.readSettings();
    // A first read collects two lines, so the second request starts with a dump that is not empty.
    QVERIFY(s.controller.send("12\r\n34\r\n"));
    QTRY_COMPARE(s.session.dump().lineCount(), 2);
    s.line.clear();
    bool dumpEmptyBeforeSending = false;
    // Runs only on the first write of the second request, while nothing has been recorded yet, and
    // checks that the dump was already emptied by then.
    s.line.onWrite = [&](const QByteArray&) {
        if (s.line.recorded().steps().isEmpty())
            dumpEmptyBeforeSending = s.session.dump().lineCount() == 0;
    };

    s.session.readSettings();

    // A read request is the wake-up frame followed by "*getfrom#", each paced.
    QCOMPARE(
        firstDifference(s.line.recorded(), Expected::paced("*ccccccc#").append(Expected::paced("*getfrom#"))),
        QString());
    QVERIFY(dumpEmptyBeforeSending);
    // The request stays pending, and the connection stays open, until the answer comes.
    QVERIFY(s.session.isReadPending());
    QVERIFY(s.session.isConnected());
}

// A program without a window reads what the controller holds into the settings values and
// sends it back unchanged, three digits a slot.
void TestLinkSession::readThenSendBack()
{
    Session s;
    QVERIFY(s.connect());
    s.editor.apply(
        {QStringLiteral("fanCycle=1"), QStringLiteral("fanSpeed=128"), QStringLiteral("fanWork=1259"),
         QStringLiteral("lcdMode=1"), QStringLiteral("lcdMode.item=2"), QStringLiteral("tempCorrection=-3"),
         QStringLiteral("phDayMin=695"), QStringLiteral("on.143=235959"), QStringLiteral("day.143.6=1")});
    // The controller's dump is built from these first values, unpadded, one slot a line.
    SettingsImage held;
    EncodeSettings(held, s.editor, 0);
    QByteArray dump;
    for (int i = 0; i < SettingsImage::SlotCount; ++i)
        dump += held.slot(i).toLatin1() + "\r\n";
    // Edits made after the dump was taken; the read must overwrite them with the dump's values.
    s.editor.apply({QStringLiteral("fanSynchro=1"), QStringLiteral("fanCycle=0"),
                    QStringLiteral("fanSpeed=0"), QStringLiteral("on.143=0")});
    QSignalSpy complete(&s.session, &ControllerSession::dumpComplete);

    s.session.readSettings();
    QVERIFY(s.controller.send(dump));
    // QTRY_ waits, handling events, until the whole dump has arrived and been decoded.
    QTRY_COMPARE(complete.size(), 1);
    QCOMPARE(s.editor.state(QStringLiteral("fanSpeed")), QStringLiteral("fanSpeed=128"));
    QCOMPARE(s.editor.state(QStringLiteral("on.143")), QStringLiteral("on.143=235959"));
    s.line.clear();
    s.session.sendSettings();

    Schedule expected = Expected::paced("*ccccccc#").append(Expected::paced("*catchit#"));
    for (int i = 0; i < SettingsImage::SlotCount; ++i)
        expected.write(held.slot(i).rightJustified(3, u'0').toLatin1()).pause(1);
    expected.append(Expected::goodbye());
    QCOMPARE(firstDifference(s.line.recorded(), expected), QString());
    // Slot 79's field, 18 characters of frames plus 3 * 79 into the stream, carries the value
    // read, not the later fanCycle=0.
    QCOMPARE(s.line.recorded().bytes().mid(18 + 3 * 79, 3), QByteArray("001")); // fan mode CYKL
}

void TestLinkSession::readTakesOnlyTheAnswer_data()
{
    // What the controller must have received before it pushes a status frame: the first "!", or
    // all 20.
    QTest::addColumn<QByteArray>("frameAfter");
    QTest::newRow("frame on its way at the connect signal") << QByteArray("!");
    QTest::newRow("frame on its way at the end of the connect signal") << QByteArray(20, '!');
}

// The controller answers only after the request's last "#"; a status frame it was sending when
// the connect signal went out must not become the first 18 slots of the dump. The controller
// here answers at once, so the dump's head must not be lost either.
void TestLinkSession::readTakesOnlyTheAnswer()
{
    QFETCH(QByteArray, frameAfter);
    OnTheLine s;
    auto [controller, port, session] = s.parts();
    s.editor.apply({QStringLiteral("fanCycle=1"), QStringLiteral("fanSpeed=128"), QStringLiteral("lcdMode=1"),
                    QStringLiteral("tempCorrection=-3"), QStringLiteral("phDayMin=695"),
                    QStringLiteral("on.143=235959")});
    SettingsImage held;
    EncodeSettings(held, s.editor, 0);
    QByteArray dump;
    for (int i = 0; i < SettingsImage::SlotCount; ++i)
        dump += held.slot(i).toLatin1() + "\r\n";
    s.editor.apply({QStringLiteral("fanSpeed=0"), QStringLiteral("on.143=0")});
    bool frameSent = false;
    bool dumpSent = false;
    // Each flag lets its answer go out only once, however often the callback runs: first the
    // status frame, then the dump once "*getfrom#" has arrived.
    controller.answerWith([&](const QByteArray& received) {
        QByteArray answer;
        if (!frameSent && received.contains(frameAfter)) {
            frameSent = true;
            answer += StatusFrame;
        }
        if (!dumpSent && received.contains("*getfrom#")) {
            dumpSent = true;
            answer += dump;
        }
        return answer;
    });
    QSignalSpy complete(&session, &ControllerSession::dumpComplete);

    session.open();
    session.readSettings();

    // Allows up to 15 s for the paced request and the whole dump to travel over the real line.
    QTRY_COMPARE_WITH_TIMEOUT(complete.size(), 1, 15000);
    int firstWrong = -1;
    // Finds the first slot that differs, so a shifted dump is reported where it starts.
    for (int i = 0; i < SettingsImage::SlotCount && firstWrong < 0; ++i) {
        if (s.image.slot(i) != held.slot(i))
            firstWrong = i;
    }
    QVERIFY2(firstWrong < 0,
             qPrintable(QStringLiteral("slot %1: got \"%2\", sent \"%3\"")
                            .arg(firstWrong)
                            .arg(s.image.slot(std::max(firstWrong, 0)), held.slot(std::max(firstWrong, 0)))));
    QCOMPARE(s.editor.state(QStringLiteral("fanSpeed")), QStringLiteral("fanSpeed=128"));
    QCOMPARE(s.editor.state(QStringLiteral("on.143")), QStringLiteral("on.143=235959"));
    // The frame's lines must not be counted into the dump: exactly one line a slot.
    QCOMPARE(session.dump().lineCount(), SettingsImage::SlotCount);
}

void TestLinkSession::answerJudged_data()
{
    using V = DumpBuffer::Verdict;
    QTest::addColumn<QByteArray>("answer");
    // Rows that are not a Dump still carry the slots; the test reads them only for a Dump.
    QTest::addColumn<QList<QByteArray>>("held"); // the slots a dump gives, for a Dump
    QTest::addColumn<int>("verdict");
    // The 0-based line the buffer blames, or -1 when it blames none.
    QTest::addColumn<int>("faultLine");
    const QList<QByteArray> held = heldLines();
    const QByteArray dump = dumpText(held);
    // Returns the row so values can be chained onto it with <<.
    const auto row = [](const QString& name) -> QTestData& { return QTest::newRow(qPrintable(name)); };

    row(QStringLiteral("a dump")) << dump << held << int(V::Dump) << -1;
    // A missing final CR LF still counts as a complete last line.
    row(QStringLiteral("the last line without its break")) << dump.chopped(2) << held << int(V::Dump) << -1;
    QList<QByteArray> wide = held;
    // Leading zeros, more than three digits and 2147483647 are all accepted as numbers.
    wide[5] = "007";
    wide[6] = "1234";
    wide[7] = "2147483647";
    row(QStringLiteral("leading zeros, four digits, the largest number"))
        << dumpText(wide) << wide << int(V::Dump) << -1;
    // Whatever part of a frame came ahead of the head, cut anywhere, even inside its CR LF.
    for (qsizetype cut = 0; cut < StatusFrame.size(); ++cut)
        row(QStringLiteral("a frame's tail from character %1").arg(cut))
            << QByteArray(StatusFrame.mid(cut) + dump) << held << int(V::Dump) << -1;

    const int at = 1000;
    // The frame's "25.3" cannot be a slot, so the fault is at the line where the frame begins.
    row(QStringLiteral("a frame between two lines"))
        << dumpText(held, at, StatusFrame) << held << int(V::NotADump) << at;
    row(QStringLiteral("a frame inside a line"))
        << dumpText(held, at, StatusFrame, 1) << held << int(V::NotADump) << at;
    // mid(12) drops "25.3\r\n7.02\r\n", leaving only whole-number lines. Nothing looks wrong
    // except the count, so the fault is the first line past LineCount.
    row(QStringLiteral("a frame's digits only, inside"))
        << dumpText(held, at, StatusFrame.mid(12)) << held << int(V::NotADump) << DumpBuffer::LineCount;
    // The dump itself is whole; the extra lines after it show at index LineCount.
    row(QStringLiteral("a frame after the dump"))
        << QByteArray(dump + StatusFrame) << held << int(V::NotADump) << DumpBuffer::LineCount;
    // At most one frame's lines can be taken as a head: with two frames ahead, the first line not
    // explained by that is LineCount + FrameLines.
    row(QStringLiteral("two frames ahead"))
        << QByteArray(StatusFrame + StatusFrame + dump) << held << int(V::NotADump)
        << DumpBuffer::LineCount + DumpBuffer::FrameLines;
    QByteArray changedFrame = StatusFrame;
    // One line of the frame is changed, so its tail no longer has a frame's shape and cannot be
    // dropped as one.
    changedFrame.replace("209\r\n", "2091\r\n");
    row(QStringLiteral("ahead, a frame's tail of a wrong shape"))
        << QByteArray(changedFrame.mid(12) + dump) << held << int(V::NotADump) << DumpBuffer::LineCount;
    const QList<std::pair<const char*, QByteArray>> foreign = {
        {"a lone CR", "1\r2"}, {"a lone LF", "1\n2"},
        {"a letter", "x1"},    {"a blank", " 12"},
        {"a sign", "-3"},      {"a decimal point", "25.3"},
        {"an empty line", ""}, {"a number past 32 bits", "2147483648"},
    };
    for (const auto& [name, text] : foreign) {
        QList<QByteArray> lines = held;
        lines[at] = text;
        row(QStringLiteral("%1 in a line").arg(QLatin1String(name)))
            << dumpText(lines) << held << int(V::NotADump) << at;
    }
    QList<QByteArray> lastForeign = held;
    // "1\r" without the final LF: a CR that ends no line, so the fault is the last line, LineCount
    // - 1.
    lastForeign.last() = "1\r";
    row(QStringLiteral("a lone CR ending the last line"))
        << dumpText(lastForeign).chopped(2) << held << int(V::NotADump) << DumpBuffer::LineCount - 1;
    // Dropping the first line leaves one line fewer than the count: Short, with no line blamed.
    row(QStringLiteral("one line short")) << dumpText(held.mid(1)) << held << int(V::Short) << -1;
    // Beyond the count, the first line must end a frame's line: "999" ends no status code.
    QList<QByteArray> noCode = held;
    // With one line too many, the first line would have to be a frame's last line; "999" cannot be
    // one, so the extra line is a fault at index LineCount.
    noCode.first() = "999";
    row(QStringLiteral("one line more"))
        << QByteArray(dumpText(noCode) + "5\r\n") << held << int(V::NotADump) << DumpBuffer::LineCount;
}

// What the controller answers is the dump only when it is one: numbers, one a line, one line a
// slot; a frame's tail ahead of the head is left out, and only when the count shows it.
void TestLinkSession::answerJudged()
{
    QFETCH(QByteArray, answer);
    QFETCH(QList<QByteArray>, held);
    QFETCH(int, verdict);
    QFETCH(int, faultLine);

    // Each answer is fed twice: whole in one append, then in 7-byte pieces, so line breaks and CR
    // LF pairs fall across piece boundaries.
    for (const qsizetype piece : {answer.size(), qsizetype(7)}) {
        DumpBuffer buffer;
        for (qsizetype at = 0; at < answer.size(); at += piece)
            buffer.append(QByteArrayView(answer).sliced(at, std::min(piece, answer.size() - at)));
        // Before the answer is over, the buffer may only say Pending or NotADump, never Dump or
        // Short.
        const auto whileComing = buffer.verdict(false);
        QVERIFY(whileComing == DumpBuffer::Verdict::Pending || whileComing == DumpBuffer::Verdict::NotADump);
        QCOMPARE(int(buffer.verdict(true)), verdict);
        QCOMPARE(buffer.faultLine(true), faultLine);
        // When NotADump shows early, it must name the same line the final verdict names.
        if (whileComing == DumpBuffer::Verdict::NotADump)
            QCOMPARE(buffer.faultLine(false), faultLine); // said as soon as it shows
        if (verdict != int(DumpBuffer::Verdict::Dump))
            continue;
        // For a Dump, every slot must equal the controller's slot, including the rows with a
        // frame's tail ahead.
        for (int k = 0; k < SettingsImage::SlotCount; ++k)
            QVERIFY2(buffer.slotText(k) == QString::fromLatin1(held[k]),
                     qPrintable(QStringLiteral("slot %1: %2").arg(k).arg(buffer.slotText(k))));
    }
}

void TestLinkSession::readNeverTakesAFrame_data()
{
    QTest::addColumn<QByteArray>("frameAfter"); // what the controller has received when it sends the frame
    QTest::addColumn<bool>("paced");
    QTest::addColumn<QByteArray>("dump");
    // Failure messages count lines from 1, so a fault at index at appears as at + 1.
    QTest::addColumn<int>("wrongLine"); // the line the error names, from 1; 0: the read succeeds
    const QByteArray dump = dumpText(heldLines());
    const QByteArray connect(20, '!');

    // The frame was on its way when the connect signal went out; at 19200 baud it takes about
    // 48 ms, so from the last few "!" on it is still arriving when the request starts.
    for (int k = 1; k <= 20; ++k)
        QTest::addRow("frame from \"!\" %d", k) << QByteArray(k, '!') << true << dump << 0;
    // Unpaced rows push the frame after the connect signal plus part of the read request, so it
    // arrives inside the request.
    for (const QByteArray& request :
         {QByteArray("*"), QByteArray("*ccccccc#*"), QByteArray("*ccccccc#*getfrom")})
        QTest::addRow("frame inside the request, after \"%s\"", request.constData())
            << QByteArray(connect + request) << false << dump << 0;
    // No received text starts with "never", so these rows send no frame at all.
    const QByteArray never("never");
    const int at = 700;
    QTest::newRow("frame inside the dump")
        << never << false << dumpText(heldLines(), at, StatusFrame) << at + 1;
    QTest::newRow("frame inside a line of the dump")
        << never << false << dumpText(heldLines(), at, StatusFrame, 1) << at + 1;
    // Numbers only: one line a slot no longer holds, counted once nothing more comes.
    QTest::newRow("frame's three-digit lines inside the dump")
        << never << false << dumpText(heldLines(), at, StatusFrame.mid(12)) << DumpBuffer::LineCount + 1;
    QTest::newRow("lone CR inside the dump")
        << never << false << dumpText(heldLines(), at, "\r", 1) << at + 1;
    QTest::newRow("lone LF inside the dump")
        << never << false << dumpText(heldLines(), at, "\n", 1) << at + 1;
}

// A controller that pushes a status frame at a chosen moment: the read gives the controller's
// settings, or fails and leaves the settings as they were; never other settings called done.
void TestLinkSession::readNeverTakesAFrame()
{
    QFETCH(QByteArray, frameAfter);
    QFETCH(bool, paced);
    QFETCH(QByteArray, dump);
    QFETCH(int, wrongLine);
    const bool ok = wrongLine == 0;
    OnTheLine s;
    auto [controller, port, session] = s.parts();
    std::atomic<bool> frameSent = false;
    bool dumpSent = false;
    // Sends the status frame once, as soon as what the controller has received starts with
    // frameAfter; frameAfter is captured by value.
    const auto frameWhen = [&, frameAfter](const QByteArray& received) {
        if (frameSent || !received.startsWith(frameAfter))
            return QByteArray();
        frameSent = true;
        return StatusFrame;
    };
    // In paced rows the frame comes from the paced answer; the plain answer below then adds only
    // the dump.
    if (paced)
        controller.answerPacedWith(frameWhen);
    controller.answerWith([&, paced](const QByteArray& received) {
        QByteArray answer = paced ? QByteArray() : frameWhen(received);
        // The dump goes out only when the received text ends with the request's final "*getfrom#".
        if (!dumpSent && received.endsWith("*getfrom#")) {
            dumpSent = true;
            answer += dump;
        }
        return answer;
    });
    // Every slot is set to "?" first, so a failed read can be seen to leave the image untouched.
    for (int k = 0; k < SettingsImage::SlotCount; ++k)
        s.image.setSlot(k, QStringLiteral("?"));
    QSignalSpy complete(&session, &ControllerSession::dumpComplete);
    QSignalSpy failed(&session, &ControllerSession::dumpFailed);

    session.open();
    session.readSettings();
    // Waits until the read ends, whether it completes or fails.
    QTRY_VERIFY_WITH_TIMEOUT(!session.isReadPending(), 15000);

    // Frame rows must really have sent their frame; "never" rows must not.
    QCOMPARE(frameSent.load(), frameAfter != "never");
    QCOMPARE(complete.size(), ok ? 1 : 0);
    QCOMPARE(failed.size(), ok ? 0 : 1);
    const QList<QByteArray> held = heldLines();
    if (ok) {
        for (int k = 0; k < SettingsImage::SlotCount; ++k)
            QVERIFY2(s.image.slot(k) == QString::fromLatin1(held[k]),
                     qPrintable(QStringLiteral("slot %1: got %2, the controller holds %3")
                                    .arg(k)
                                    .arg(s.image.slot(k), QString::fromLatin1(held[k]))));
        return;
    }
    // The failure text must name the 1-based line, in the parenthesized form built here.
    QVERIFY2(failed.first().first().toString().contains(QStringLiteral("(wiersz %1)").arg(wrongLine)),
             qPrintable(failed.first().first().toString()));
    // A failed read reaches neither the editor nor the image.
    QVERIFY(s.editor.calls().isEmpty());
    QCOMPARE(s.image.slot(0), QStringLiteral("?"));
}

void TestLinkSession::charactersWithoutRequestDropped_data()
{
    // Three ways to reach a state with no read pending: never asked, asked then reconnected, or
    // asked then ended by endReadRequest.
    QTest::addColumn<QString>("before");
    QTest::newRow("never asked") << "connect";
    QTest::newRow("asked, then reconnected") << "reconnect";
    QTest::newRow("asked, then the request ended") << "ended";
}

// Otherwise lines arriving at any time would be decoded as a dump.
void TestLinkSession::charactersWithoutRequestDropped()
{
    QFETCH(QString, before);
    Session s;
    QVERIFY(s.connect());
    if (before != u"connect")
        s.session.readSettings();
    if (before == u"reconnect") {
        s.session.close();
        QVERIFY(s.connect());
    } else if (before == u"ended") {
        s.session.endReadRequest();
    }
    QVERIFY(!s.session.isReadPending());
    QSignalSpy progress(&s.session, &ControllerSession::dumpProgress);
    QSignalSpy decoded(&s.session, &ControllerSession::dumpDecoded);
    int receiveEvents = 0;
    // Counting receive events shows that the controller's lines did reach the port.
    connect(&s.port, &SerialPort::rxChar, this, [&] { ++receiveEvents; });

    QVERIFY(s.controller.send(dumpOf(SettingsImage::SlotCount, "20")));
    QTRY_VERIFY(receiveEvents > 0);
    // After the first event, waits a while longer and until the port has nothing waiting, so all
    // 2048 lines have been handled.
    QTest::qWait(50);
    QTRY_COMPARE(s.port.waiting(), 0);

    // The dump stays empty and nothing is reported or decoded.
    QCOMPARE(s.session.dump().size(), 0);
    QVERIFY(progress.isEmpty());
    QVERIFY(decoded.isEmpty());
    QVERIFY(s.editor.calls().isEmpty());
}

void TestLinkSession::clockSync()
{
    Session s;
    QVERIFY(s.connect());

    s.session.setClockFromPc();

    // "1405093" is the fixed clock's 14:05:09 followed by the weekday digit 3, the same digit the
    // Wednesday row of manualClockRefusesImpossibleTimes uses. A pause of 200 follows the frame.
    Schedule expected = Expected::paced("*ccccccc#")
                            .append(Expected::paced("*gettime"))
                            .append(Expected::paced("1405093"))
                            .append(Expected::paced("#"))
                            .pause(200);
    QCOMPARE(firstDifference(s.line.recorded(), expected), QString());
    // Setting the clock leaves the connection open.
    QVERIFY(s.session.isConnected());
}

void TestLinkSession::factoryReset()
{
    Session s;
    QVERIFY(s.connect());
    // An editor value set before the reset, used to show the reset leaves it alone.
    s.editor.apply({QStringLiteral("dayStart=645")});
    QSignalSpy ended(&s.session, &ControllerSession::connectionEnded);

    s.session.factoryReset();

    // "*default#" ends without a pause: the goodbye's "*" follows at once.
    const Schedule expected = Expected::pausedBefore("*ccccccc#", true)
                                  .pause(300)
                                  .append(Expected::pausedBefore("*default#", false))
                                  .append(Expected::goodbye());
    QCOMPARE(firstDifference(s.line.recorded(), expected), QString());
    // A factory reset ends the connection.
    QVERIFY(!s.port.isConnected());
    QCOMPARE(ended.size(), 1);
    // The editor keeps 645 and gets no calls: the reset reaches only the controller.
    QCOMPARE(s.editor.value(Setting::DayStart), 645);
    QVERIFY(s.editor.calls().isEmpty());
}

// After a disconnect the port is closed: the manual clock set fails and nothing arrives.
void TestLinkSession::manualSetWithPortClosed()
{
    OnTheLine s;
    auto [controller, port, session] = s.parts();
    session.open();
    session.close();
    // Drops what open and close sent, so any later byte would show.
    controller.clear();

    try {
        session.setClockByHand(QStringLiteral("123000"), QDate(2026, 12, 13));
        QFAIL("a closed port took the clock");
    } catch (const SerialError& e) {
        // The write to the closed port fails with this exact message, and the controller hears
        // nothing within 20 ms.
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("WriteFile function failed (win error code: 9)"));
    }
    QTest::qWait(20);
    QVERIFY(controller.received().isEmpty());
}

void TestLinkSession::goodbyeAtExit_data()
{
    // "open" connects first, "closed" leaves the port unopened, and "missing" points it at a port
    // that does not exist.
    QTest::addColumn<QString>("portState");
    QTest::addColumn<int>("failingWrite");
    QTest::addColumn<QByteArray>("sent");
    const QByteArray goodbye("*endwork#*endwork#");
    // failingWrite 0 fails no write in these rows; all 18 goodbye characters go out.
    QTest::newRow("connected") << "open" << 0 << goodbye;
    QTest::newRow("closed: opened for the goodbye") << "closed" << 0 << goodbye;
    QTest::newRow("no port to open") << "missing" << 0 << QByteArray();
    // The fourth write fails, leaving "*en" on the line.
    QTest::newRow("writes failing") << "open" << 4 << goodbye.left(3);
}

void TestLinkSession::goodbyeAtExit()
{
    QFETCH(QString, portState);
    QFETCH(int, failingWrite);
    QFETCH(QByteArray, sent);
    Session s;
    if (portState == u"open")
        QVERIFY(s.connect());
    if (portState == u"missing")
        s.port.setPort(missingPort());
    s.line.failAtWrite(failingWrite);

    // Called bare: even in the "writes failing" and "missing" rows, sayGoodbyeAtExit must not
    // throw.
    s.session.sayGoodbyeAtExit();

    QCOMPARE(s.line.recorded().bytes(), sent);
    // The goodbye's timing is checked only when all of it was sent.
    if (sent.size() == 18)
        QCOMPARE(firstDifference(s.line.recorded(), Expected::goodbye()), QString());
    // In every row the port ends closed.
    QVERIFY(!s.port.isConnected());
}

// A character arriving after the complete dump must not decode it again over later edits.
void TestLinkSession::dumpEndsRequestWhenComplete()
{
    Session s;
    QVERIFY(s.connect());
    QSignalSpy complete(&s.session, &ControllerSession::dumpComplete);
    s.session.readSettings();
    QVERIFY(s.controller.send(dumpOf(SettingsImage::SlotCount, "20")));
    QTRY_COMPARE(complete.size(), 1);
    // The request ends as soon as the dump completes.
    QVERIFY(!s.session.isReadPending());
    QVERIFY(!s.editor.calls().isEmpty());

    // An empty apply; after it, the editor must show no further calls.
    s.editor.apply({});
    QSignalSpy decoded(&s.session, &ControllerSession::dumpDecoded);
    // A stray line after the complete dump must not reach the editor or change the dump.
    QVERIFY(s.controller.send("7\r\n"));
    QTRY_COMPARE(s.port.waiting(), 0);
    QTest::qWait(50);
    QCOMPARE(decoded.size(), 0);
    QVERIFY(s.editor.calls().isEmpty());
    // The completed dump keeps exactly its 2048 lines.
    QCOMPARE(s.session.dump().lineCount(), SettingsImage::SlotCount);
}

void TestLinkSession::unfinishedDumpGivesUp_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("failed");
    // 2046 and 2047 lines fall short of a full dump, 2048 is complete; only the short rows must
    // fail.
    QTest::newRow("half a dump") << 1000 << true;
    QTest::newRow("one line short of decodable") << 2046 << true;
    QTest::newRow("last line missing") << 2047 << true;
    QTest::newRow("whole") << 2048 << false;
}

// An unfinished dump ends the request after a silence, as a failure, with nothing decoded.
void TestLinkSession::unfinishedDumpGivesUp()
{
    QFETCH(int, lines);
    QFETCH(bool, failed);
    Session s;
    QVERIFY(s.connect());
    QSignalSpy failures(&s.session, &ControllerSession::dumpFailed);
    QSignalSpy decoded(&s.session, &ControllerSession::dumpDecoded);
    s.session.readSettings();
    QVERIFY(s.controller.send(dumpOf(lines)));

    // Up to 3 s for the silence to end the request; the session's dump timeout is set far below
    // that.
    QTRY_VERIFY_WITH_TIMEOUT(!s.session.isReadPending(), 3000);
    QCOMPARE(failures.size(), failed ? 1 : 0);
    // A failure decodes nothing; a whole dump is decoded once.
    QCOMPARE(decoded.isEmpty(), failed);
    if (failed)
        QCOMPARE(s.editor.calls(), QStringList());

    // Asking again works: a complete dump is decoded.
    s.session.readSettings();
    QVERIFY(s.controller.send(dumpOf(SettingsImage::SlotCount)));
    QTRY_VERIFY(!s.session.isReadPending());
    QVERIFY(s.session.dump().isComplete());
    // One decode for this read, plus one more if the first read succeeded.
    QCOMPARE(decoded.size(), failed ? 1 : 2);
}

void TestLinkSession::endlessDumpStaysBounded()
{
    DumpBuffer dump;
    const QByteArray noise(100000, '5');
    // Five million characters with no line break are all taken, as append's return shows, yet kept
    // as one line.
    for (int i = 0; i < 50; ++i)
        QCOMPARE(dump.append(noise), noise.size());
    QCOMPARE(dump.lineCount(), 1);
    // That line is cut to MaxLineLength characters plus one "…" marking the cut.
    QCOMPARE(dump.line(0).size(), DumpBuffer::MaxLineLength + 1); // cut, and marked so
    QVERIFY(dump.line(0).endsWith(u'…'));

    dump.clear();
    const QByteArray lines = dumpOf(5000, "12");
    // The most lines the buffer holds: a dump plus one frame ahead.
    const int longest = DumpBuffer::LineCount + DumpBuffer::FrameLines;
    // Of 5000 four-byte lines, only the first `longest` are taken; append returns the bytes taken,
    // 4 * longest.
    QCOMPARE(dump.append(lines), 4 * longest);
    QVERIFY(dump.isFull());
    // Once full, the buffer takes nothing more.
    QCOMPARE(dump.append("1\r\n"), 0);
    QCOMPARE(dump.line(longest - 1), QStringLiteral("12"));
    QCOMPARE(dump.line(longest), QString());
    // Too many lines is known before the answer ends.
    QCOMPARE(dump.verdict(false), DumpBuffer::Verdict::NotADump);

    // A lone CR stays in its line; a CR LF split between pieces still ends it.
    dump.clear();
    // The first CR has a "2" after it and stays in the line; the last CR is held until the next
    // piece.
    dump.append("1\r2\r");
    QCOMPARE(dump.lineCount(), 1);
    dump.append("\n3");
    QCOMPARE(dump.lineCount(), 2);
    QCOMPARE(dump.line(0), QStringLiteral("1\r2"));
    QCOMPARE(dump.line(1), QStringLiteral("3"));
}

void TestLinkSession::manualClockRefusesImpossibleTimes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    // The argument is hhmmss followed by the weekday digit: Sunday 0, Saturday 6, Wednesday 3.
    QTest::addColumn<QByteArray>("argument"); // empty: only the pause
    QTest::addColumn<bool>("refused");
    const QDate sunday(2026, 12, 13);
    QTest::newRow("12:30:00 on a Sunday") << "123000" << sunday << QByteArray("1230000") << false;
    QTest::newRow("leading zero, Saturday")
        << "093005" << QDate(2026, 12, 19) << QByteArray("0930056") << false;
    QTest::newRow("23:59:59 on a Wednesday")
        << "235959" << QDate(2026, 12, 16) << QByteArray("2359593") << false;
    // 00:00:00 writes no frame, only the 200 pause.
    QTest::newRow("00:00:00 sends only the pause") << "000000" << sunday << QByteArray() << false;
    // Each refused row has an hour past 23, or a minute or second past 59.
    QTest::newRow("hour 24") << "240000" << sunday << QByteArray() << true;
    QTest::newRow("hour 99") << "996199" << sunday << QByteArray() << true;
    QTest::newRow("minute 60") << "126000" << sunday << QByteArray() << true;
    QTest::newRow("second 60") << "120060" << sunday << QByteArray() << true;
}

void TestLinkSession::manualClockRefusesImpossibleTimes()
{
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QFETCH(QByteArray, argument);
    QFETCH(bool, refused);
    Session s;
    QVERIFY(s.connect());

    if (refused) {
        // A refused time throws ClockEntryError before anything is written.
        QVERIFY_THROWS_EXCEPTION(ClockEntryError, s.session.setClockByHand(typed, date));
        QVERIFY(s.line.recorded().steps().isEmpty());
        return;
    }
    s.session.setClockByHand(typed, date);
    Schedule expected;
    // Frames only when there is an argument; the pause of 200 ends every accepted entry.
    if (!argument.isEmpty())
        expected.append(Expected::paced("*gettime"))
            .append(Expected::paced(argument))
            .append(Expected::paced("#"));
    expected.pause(200);
    QCOMPARE(firstDifference(s.line.recorded(), expected), QString());
}

void TestLinkSession::deviceLostEndsConnection()
{
    Session s;
    QVERIFY(s.connect());
    s.session.readSettings();
    QSignalSpy ended(&s.session, &ControllerSession::connectionEnded);
    QSignalSpy lost(&s.session, &ControllerSession::connectionLost);
    s.line.clear();

    // The controller end disappears while a read is pending.
    s.controller.hangUp();

    QTRY_COMPARE(lost.size(), 1);
    // Losing the device reports both connectionLost and connectionEnded, closes the port and ends
    // the pending read.
    QCOMPARE(ended.size(), 1);
    QVERIFY(!s.port.isConnected());
    QVERIFY(!s.session.isReadPending());
    QVERIFY(s.line.recorded().steps().isEmpty()); // no goodbye to a device that is gone
    // Waits and checks again: the loss is reported only once.
    QTest::qWait(100);
    QCOMPARE(lost.size(), 1);
}

// A program that must not wait (the service) starts an operation and hears of its end; one
// runs at a time, and what is refused meanwhile puts nothing on the line.
void TestLinkSession::operationStartsWithoutWaiting()
{
    OnTheLine s;
    auto [controller, port, session] = s.parts();
    session.open();
    QSignalSpy finished(&session, &ControllerSession::operationFinished);
    QSignalSpy sent(&session, &ControllerSession::uploadFinished);

    // Returns at once with the upload under way; progress comes through operationFinished and
    // uploadFinished.
    QVERIFY(session.startSendSettings());

    QVERIFY(session.isBusy());
    QCOMPARE(session.operation(), ControllerSession::Operation::SendSettings);
    // Connect signal, two frames and 6144 slot characters: not everything has arrived yet when the
    // start returns.
    QVERIFY(controller.received().size() < 20 + 18 + 6144);
    QVERIFY(sent.isEmpty());
    // While one operation runs, others are refused and return false.
    QVERIFY(!session.startClockFromPc());
    QVERIFY(!session.startClose());
    QVERIFY(!session.startReadSettings());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
    // operationFinished carries the operation and an error text that is empty on success.
    QCOMPARE(finished[0][0].value<ControllerSession::Operation>(),
             ControllerSession::Operation::SendSettings);
    QCOMPARE(finished[0][1].toString(), QString());
    QCOMPARE(sent.size(), 1);
    QVERIFY(!session.isBusy());
    QVERIFY(!port.isConnected());
    // A finished upload also sends the goodbye, so 18 more characters arrive, and none after them
    // within 50 ms.
    QVERIFY(controller.waitFor(20 + 18 + 6144 + 18));
    QTest::qWait(50);
    QCOMPARE(controller.received().size(), 20 + 18 + 6144 + 18);
    QVERIFY(controller.received().endsWith(Goodbye));

    // A failure is said as the blocking form would throw it.
    QVERIFY(session.startClockByHand(QStringLiteral("123000"), QDate(2026, 12, 13)));
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(finished[1][0].value<ControllerSession::Operation>(), ControllerSession::Operation::ClockByHand);
    QCOMPARE(finished[1][1].toString(), QStringLiteral("WriteFile function failed (win error code: 9)"));
    // 246000 is no valid time; the refusal comes through operationFinished, with the message
    // prefix checked.
    QVERIFY(session.startClockByHand(QStringLiteral("246000"), QDate(2026, 12, 13)));
    QTRY_COMPARE(finished.size(), 3);
    QVERIFY(finished[2][1].toString().startsWith(QStringLiteral("Niepoprawny czas: 246000.")));
}

// Without a window too: the calling thread handles its events while it waits for the line.
void TestLinkSession::blockingFormKeepsEventsFlowing()
{
    OnTheLine s;
    auto [controller, port, session] = s.parts();
    session.open();
    QVERIFY(controller.waitFor(20));
    QList<int> atTick;
    QTimer ticker;
    // Every 10 ms, records how much the controller has received, so any tick during sendSettings
    // shows that timers ran while it waited.
    QObject::connect(&ticker, &QTimer::timeout, [&] { atTick << int(controller.received().size()); });
    ticker.start(10);

    session.sendSettings();
    ticker.stop();

    // Past the connect signal, the frames and one slot, and short of the last slot: a tick here
    // fell inside the stream.
    const auto midStream = [](int bytes) { return bytes > 20 + 18 + 3 && bytes < 20 + 18 + 6144 - 3; };
    QVERIFY2(std::any_of(atTick.begin(), atTick.end(), midStream),
             qPrintable(QStringLiteral("%1 ticks, none in the stream").arg(atTick.size())));
    // The goodbye follows the stream, and the port ends closed.
    QVERIFY(controller.waitFor(20 + 18 + 6144 + 18));
    QVERIFY(!port.isConnected());
}

// Builds main around a QCoreApplication with no GUI. The .moc include below supplies the
// meta-object code for the Q_OBJECT class defined in this .cpp.
QTEST_GUILESS_MAIN(TestLinkSession)
#include "tst_linksession.moc"
