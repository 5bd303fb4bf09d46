// The controller session without a window: a pseudo-terminal as the controller's end, the
// editor a plain map. What the link must do however the window shows it.

#include "tst_linkcontroller.h"

#include "mapeditor.h"
#include "serialport.h"
#include "settingsimage.h"

#include <QSignalSpy>
#include <QTest>

namespace {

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
    ControllerEnd controller;
    SerialPort port;
    RecordingLine line;
    SettingsImage image;
    MapEditor editor;
    ControllerSession session{port, line, image, editor};

    Session()
    {
        port.setPort(controller.slavePath());
        session.setDumpTimeout(300);
    }
    ~Session() { port.close(); }
    bool connect()
    {
        session.open();
        line.clear();
        return session.isConnected();
    }
};

} // namespace

class TestLinkSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closeSaysGoodbyeOnce();
    void goodbyeFailingStillCloses();
    void goodbyeAtExit_data();
    void goodbyeAtExit();
    void dumpEndsRequestWhenComplete();
    void unfinishedDumpGivesUp_data();
    void unfinishedDumpGivesUp();
    void endlessDumpStaysBounded();
    void manualClockRefusesImpossibleTimes_data();
    void manualClockRefusesImpossibleTimes();
    void deviceLostEndsConnection();
};

void TestLinkSession::closeSaysGoodbyeOnce()
{
    Session s;
    QVERIFY(s.connect());
    QSignalSpy ended(&s.session, &ControllerSession::connectionEnded);

    s.session.close();
    s.session.close(); // already closed: nothing more on the line

    QCOMPARE(firstDifference(s.line.recorded(), Expected::goodbye()), QString());
    QVERIFY(!s.port.isConnected());
    QCOMPARE(ended.size(), 2);
}

void TestLinkSession::goodbyeFailingStillCloses()
{
    Session s;
    QVERIFY(s.connect());
    QSignalSpy ended(&s.session, &ControllerSession::connectionEnded);
    s.line.failAtWrite(3);

    QVERIFY_THROWS_EXCEPTION(SerialError, s.session.close());

    QCOMPARE(s.line.recorded().bytes(), QByteArray("*e"));
    QVERIFY(!s.port.isConnected());
    QCOMPARE(ended.size(), 1);
}

void TestLinkSession::goodbyeAtExit_data()
{
    QTest::addColumn<QString>("portState");
    QTest::addColumn<int>("failingWrite");
    QTest::addColumn<QByteArray>("sent");
    const QByteArray goodbye("*endwork#*endwork#");
    QTest::newRow("connected") << "open" << 0 << goodbye;
    QTest::newRow("closed: opened for the goodbye") << "closed" << 0 << goodbye;
    QTest::newRow("no port to open") << "missing" << 0 << QByteArray();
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
        s.port.setPort(QStringLiteral("/dev/kelvor-no-such-port"));
    s.line.failAtWrite(failingWrite);

    s.session.sayGoodbyeAtExit();

    QCOMPARE(s.line.recorded().bytes(), sent);
    if (sent.size() == 18)
        QCOMPARE(firstDifference(s.line.recorded(), Expected::goodbye()), QString());
    QVERIFY(!s.port.isConnected());
}

// A character arriving after the complete dump must not decode it again over later edits.
void TestLinkSession::dumpEndsRequestWhenComplete()
{
    Session s;
    QVERIFY(s.connect());
    QSignalSpy complete(&s.session, &ControllerSession::dumpComplete);
    s.session.readSettings();
    QVERIFY(s.controller.send(dumpOf(SettingsImage::SlotCount, "20") + "33\r\n"));
    QTRY_COMPARE(complete.size(), 1);
    QVERIFY(!s.session.isReadPending());
    QVERIFY(!s.editor.calls().isEmpty());

    s.editor.apply({});
    QSignalSpy decoded(&s.session, &ControllerSession::dumpDecoded);
    QVERIFY(s.controller.send("7\r\n"));
    QTRY_COMPARE(s.port.waiting(), 0);
    QTest::qWait(50);
    QCOMPARE(decoded.size(), 0);
    QVERIFY(s.editor.calls().isEmpty());
    QCOMPARE(s.session.dump().lineCount(), SettingsImage::SlotCount);
}

void TestLinkSession::unfinishedDumpGivesUp_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("failed");
    QTest::newRow("half a dump") << 1000 << true;
    QTest::newRow("one line short of decodable") << 2046 << true;
    QTest::newRow("decodable, last line missing") << 2047 << false;
}

// An unfinished dump ends the request after a silence; only one that was never decoded is a failure.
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

    QTRY_VERIFY_WITH_TIMEOUT(!s.session.isReadPending(), 3000);
    QCOMPARE(failures.size(), failed ? 1 : 0);
    QCOMPARE(decoded.isEmpty(), failed);
    if (failed)
        QCOMPARE(s.editor.calls(), QStringList());

    // Asking again works: a complete dump is decoded.
    s.session.readSettings();
    QVERIFY(s.controller.send(dumpOf(SettingsImage::SlotCount)));
    QTRY_VERIFY(s.session.dump().isComplete());
    QVERIFY(!s.session.isReadPending());
}

void TestLinkSession::endlessDumpStaysBounded()
{
    DumpBuffer dump;
    const QByteArray noise(100000, '5');
    for (int i = 0; i < 50; ++i)
        QCOMPARE(dump.append(noise), noise.size());
    QCOMPARE(dump.lineCount(), 1);
    QCOMPARE(dump.line(0).size(), DumpBuffer::MaxLineLength + 1); // cut, and marked so
    QVERIFY(dump.line(0).endsWith(u'…'));

    dump.clear();
    const QByteArray lines = dumpOf(5000, "12");
    QCOMPARE(dump.append(lines), 4 * 2048);
    QVERIFY(dump.isComplete());
    QCOMPARE(dump.append("1\r\n"), 0);
    QCOMPARE(dump.line(2047), QStringLiteral("12"));
    QCOMPARE(dump.line(2048), QString());

    // A lone CR stays in its line; a CR LF split between pieces still ends it.
    dump.clear();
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
    QTest::addColumn<bool>("refused");
    QTest::newRow("23:59:59") << "235959" << false;
    QTest::newRow("00:00:00 sends only the pause") << "000000" << false;
    QTest::newRow("hour 24") << "240000" << true;
    QTest::newRow("hour 99") << "996199" << true;
    QTest::newRow("minute 60") << "126000" << true;
    QTest::newRow("second 60") << "120060" << true;
}

void TestLinkSession::manualClockRefusesImpossibleTimes()
{
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    Session s;
    QVERIFY(s.connect());

    if (refused) {
        QVERIFY_THROWS_EXCEPTION(ClockEntryError, s.session.setClockByHand(typed, QDate(2026, 12, 13)));
        QVERIFY(s.line.recorded().steps().isEmpty());
        return;
    }
    s.session.setClockByHand(typed, QDate(2026, 12, 13));
    Schedule expected;
    if (typed.toInt() != 0)
        expected.append(Expected::paced("*gettime"))
            .append(Expected::paced(typed.toLatin1() + "0"))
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

    s.controller.hangUp();

    QTRY_COMPARE(lost.size(), 1);
    QCOMPARE(ended.size(), 1);
    QVERIFY(!s.port.isConnected());
    QVERIFY(!s.session.isReadPending());
    QVERIFY(s.line.recorded().steps().isEmpty()); // no goodbye to a device that is gone
    QTest::qWait(100);
    QCOMPARE(lost.size(), 1);
}

QTEST_GUILESS_MAIN(TestLinkSession)
#include "tst_linksession.moc"
