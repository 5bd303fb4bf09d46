#include "core/errors.h"
#include "link/serialport.h"
#include "status/csvhistory.h"
#include "status/monitorsession.h"
#include "tests/monitor/monitortestdata.h"
#include "tests/support/writelimits.h"

#include "tests/support/ptyfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <termios.h>

namespace {

// A session in a folder of its own, connected to a pseudo-terminal that plays the controller.
struct Session
{
    Session()
        : session(port, dir.path(), clock, QLocale(QLocale::Polish, QLocale::Poland)),
          decoded(&session, &MonitorSession::frameDecoded), errors(&session, &MonitorSession::errorOccurred),
          connection(&session, &MonitorSession::connectedChanged)
    {
        // Raw mode, so the line discipline hands every byte over as sent.
        termios raw{};
        tcgetattr(pty.master(), &raw);
        cfmakeraw(&raw);
        tcsetattr(pty.master(), TCSANOW, &raw);
        session.selectPort(pty.slavePath(), 1);
    }
    bool connect() { return session.connectPort(); }
    // Sends text and waits until the frame showing `temperature` has been decoded.
    bool receive(const QString& text, const QString& temperature)
    {
        pty.send(text.toLatin1());
        return QTest::qWaitFor([&] { return session.state().temperatureText == temperature; }, 3000);
    }
    QString logName() const { return session.log().logName(); }

    Pty pty;
    QTemporaryDir dir;
    FixedClock clock;
    SerialPort port;
    MonitorSession session;
    QSignalSpy decoded;
    QSignalSpy errors;
    QSignalSpy connection;
};

} // namespace

class TestMonitorSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void portSteppingWraps_data();
    void portSteppingWraps();
    void portSteppingFollowsPresentPorts();
    void connectFailureChangesNothing();
    void framesDecodedAndLogged();
    void framesInSmallPiecesOverThePort();
    void uncheckAndCheckBeforeFrameKeepsFile();
    void disconnectWhileLogging();
    void loggingAgainStartsANewFile();
    void logErrorSwitchesLoggingOff();
    void logRetryPausesLogging();
    void dailyLogsTurnOverAtMidnight_data();
    void dailyLogsTurnOverAtMidnight();
    void silenceAfterTheFrameTimeout();
    void deviceLostEndsTheConnection();
};

void TestMonitorSession::portSteppingWraps_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("selected");

    QTest::newRow("down from 1") << 1 << false << "COM255";
    QTest::newRow("up from 255") << 255 << true << "COM1";
    QTest::newRow("up from 7") << 7 << true << "COM8";
    QTest::newRow("down from 12") << 12 << false << "COM11";
}

// The arrows go through the ports present, read afresh at each press: an adapter plugged
// in while the window is open is reachable, one unplugged is skipped.
void TestMonitorSession::portSteppingFollowsPresentPorts()
{
    FixedClock clock;
    SerialPort port;
    MonitorSession session(port, QDir::tempPath(), clock);
    const QString stable = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
    QList<PortList::Device> devices{{QStringLiteral("/dev/ttyS0"), QString()}};
    session.setPortSource([&] { return PortList::arrange(devices); });
    session.selectPort(QStringLiteral("COM1"), 1);

    session.stepPortUp(); // COM1 is ttyS0, the only port: stays
    QCOMPARE(session.portName(), QStringLiteral("/dev/ttyS0"));
    devices.append({QStringLiteral("/dev/ttyUSB0"), stable});
    session.stepPortUp();
    QCOMPARE(port.port(), stable);
    session.stepPortUp();
    QCOMPARE(session.portName(), QStringLiteral("/dev/ttyS0"));
    session.stepPortDown();
    QCOMPARE(session.portName(), stable);
    QCOMPARE(session.portNumber(), 1); // kept for when no port is left

    devices.clear();
    session.stepPortDown();
    QCOMPARE(session.portName(), QStringLiteral("COM255"));
}

void TestMonitorSession::portSteppingWraps()
{
    QFETCH(int, start);
    QFETCH(bool, up);
    QFETCH(QString, selected);

    FixedClock clock;
    SerialPort port;
    MonitorSession session(port, QDir::tempPath(), clock);
    session.setPortSource([] { return QList<PortList::Port>{}; }); // no port present
    session.selectPort(QStringLiteral("COM%1").arg(start), start);
    QSignalSpy shown(&session, &MonitorSession::portSelected);
    up ? session.stepPortUp() : session.stepPortDown();
    QCOMPARE(port.port(), selected);
    QCOMPARE(session.portName(), selected);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0][0].toString(), selected);
    QCOMPARE(QStringLiteral("COM%1").arg(session.portNumber()), selected);
}

// The error is reported at once and nothing of the connection happens.
void TestMonitorSession::connectFailureChangesNothing()
{
    FixedClock clock;
    SerialPort port;
    MonitorSession session(port, QDir::tempPath(), clock);
    QSignalSpy errors(&session, &MonitorSession::errorOccurred);
    QSignalSpy connection(&session, &MonitorSession::connectedChanged);
    session.selectPort(QStringLiteral("/nonexistent/tty"), 1);
    QVERIFY(!session.connectPort());
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0][0].toString().startsWith(QStringLiteral("Unable to open com port (win error code: ")),
             qPrintable(errors[0][0].toString()));
    QVERIFY(!session.isConnected());
    QVERIFY(!port.isConnected());
    QCOMPARE(connection.size(), 0);
}

void TestMonitorSession::framesDecodedAndLogged()
{
    Session s;
    QVERIFY(s.pty.isValid());
    QVERIFY(s.connect());
    QCOMPARE(s.connection.size(), 1);
    QCOMPARE(s.connection[0][0].toBool(), true);

    s.session.setLogging(true);
    // Split mid-line, as a real port delivers it.
    const QString first = frame({{0, "24.8"}, {1, "6.95"}, {3, "102"}, {13, "105"}, {17, "211"}});
    s.pty.send(first.left(23).toLatin1());
    QTest::qWait(50);
    QVERIFY(s.receive(first.mid(23), "24.8"));
    const auto shown = s.decoded.last()[0].value<FrameDisplay>();
    QCOMPARE(shown.ph, QStringLiteral("6.95"));
    QCOMPARE(shown.strip, QStringLiteral("[GWCP--B-2-]"));
    QCOMPARE(shown.clock, QStringLiteral("pia 09:30:05"));
    QCOMPARE(int(shown.dayNight), int(DayNight::Day));

    s.clock.time = s.clock.time.addSecs(30);
    QVERIFY(s.receive(frame({{0, "24.9"}, {16, "135"}}), "24.9")); // same minute: no row
    s.clock.time = s.clock.time.addSecs(30);
    QVERIFY(s.receive(frame({{0, "25.0"}, {15, "131"}}), "25.0"));
    s.pty.send(frame({{0, "9.9"}, {15, "132"}}).toLatin1()); // invalid: no row, no new minute
    QTest::qWait(100);
    QVERIFY(s.receive(frame({{0, "25.2"}, {15, "133"}}), "25.2"));

    const QStringList rows = readLines(s.logName());
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[1], QStringLiteral("09:30:05;24,8;6,95;ON;1;1;1;1;0;0;1;0;1;0"));
    QCOMPARE(rows[2], QStringLiteral("09:31;25,0;7,02;OFF;1;1;0;1;0;0;1;0;1;0"));
    QCOMPARE(rows[3], QStringLiteral("09:31;25,2;7,02;OFF;1;1;0;1;0;0;1;0;1;0"));
    QCOMPARE(s.decoded.size(), 4);
    QCOMPARE(s.errors.size(), 0);
}

// The port hands the frames over a character at a time; every one is decoded and logged.
void TestMonitorSession::framesInSmallPiecesOverThePort()
{
    Session s;
    QVERIFY(s.connect());
    s.session.setLogging(true);
    QString stream;
    for (int minute = 0; minute < 5; ++minute)
        stream += frame({{0, QStringLiteral("2%1.0").arg(minute)}, {15, QString::number(130 + minute)}});
    for (const QChar c : stream) {
        s.pty.send(QString(c).toLatin1());
        QTest::qWait(1);
    }
    QVERIFY(QTest::qWaitFor([&] { return s.decoded.size() == 5; }, 5000));
    QCOMPARE(readLines(s.logName()).size(), 6);
    QCOMPARE(readLines(s.logName()).last(), QStringLiteral("09:30;24,0;7,02;OFF;1;1;0;1;0;0;1;0;1;0"));
}

void TestMonitorSession::uncheckAndCheckBeforeFrameKeepsFile()
{
    Session s;
    QVERIFY(s.connect());
    s.session.setLogging(true);
    QVERIFY(s.receive(frame(), "25.3"));
    const QString name = s.logName();
    s.session.setLogging(false);
    s.session.setLogging(true);
    QVERIFY(s.receive(frame({{0, "25.4"}, {15, "131"}}), "25.4"));
    QCOMPARE(s.logName(), name);
    QCOMPARE(readLines(name).size(), 3);
    QCOMPARE(QDir(s.dir.path()).entryList({"*.csv"}, QDir::Files).size(), 1);
}

void TestMonitorSession::disconnectWhileLogging()
{
    Session s;
    QVERIFY(s.connect());
    s.session.setLogging(true);
    QVERIFY(s.receive(frame(), "25.3"));
    const QString created = s.logName();

    QElapsedTimer pause;
    pause.start();
    QSignalSpy holding(&s.session, &MonitorSession::holdingChanged);
    s.session.disconnectPort();
    // The hold is a state: the call returns at once, the hold ends 600 ms later.
    QVERIFY(s.session.isHolding());
    QCOMPARE(holding.size(), 1);
    QVERIFY(holding.wait(3000));
    QVERIFY(pause.elapsed() >= 600);
    QVERIFY(!s.session.isHolding());
    QCOMPARE(holding.last().at(0).toBool(), false);
    QVERIFY(!s.session.isLogging());
    QVERIFY(!s.session.isConnected());
    QVERIFY(!s.port.isConnected());
    QCOMPARE(s.connection.last()[0].toBool(), false);
    QVERIFY(s.session.log().isFinished());
    QVERIFY(!QFile::exists(created));
    const QString finished = QFileInfo(s.logName()).fileName();
    QVERIFY2(finished.count(QStringLiteral("{093005}")) == 2 && finished.contains(QStringLiteral("}    ")),
             qPrintable(finished));
    QTest::qWait(20);
    QCOMPARE(s.errors.size(), 0);
}

// Connected again and logging again: the renamed log stays as it was, a new one begins.
void TestMonitorSession::loggingAgainStartsANewFile()
{
    Session s;
    QVERIFY(s.connect());
    s.session.setLogging(true);
    QVERIFY(s.receive(frame(), "25.3"));
    s.session.disconnectPort();
    const QString finished = s.logName();
    const QStringList finishedRows = readLines(finished);

    s.clock.time = s.clock.time.addSecs(120);
    QVERIFY(s.connect());
    s.session.setLogging(true);
    QVERIFY(s.receive(frame({{0, "26.1"}, {15, "132"}}), "26.1"));
    QCOMPARE(readLines(finished), finishedRows);
    QVERIFY(s.logName() != finished);
    const QStringList rows = readLines(s.logName());
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0], QString::fromLatin1(CsvLog::header()).chopped(2));
    QCOMPARE(rows[1], QStringLiteral("09:32:05;26,1;7,02;OFF;1;1;0;1;0;0;1;0;1;0"));
}

// A file error stops logging, is reported only after the receive handler, and frames keep coming.
void TestMonitorSession::logErrorSwitchesLoggingOff()
{
    Session s;
    QSignalSpy switchedOff(&s.session, &MonitorSession::loggingSwitchedOff);
    const QString date =
        QLocale(QLocale::Polish, QLocale::Poland).toString(QDate(2026, 12, 13), QLocale::ShortFormat);
    QVERIFY(QDir().mkdir(s.dir.path() + "/" + date + " {093005}.csv")); // the log's name is taken
    bool afterHandler = false;
    connect(&s.session, &MonitorSession::errorOccurred, this,
            [&] { afterHandler = s.session.state().previousMinuteKey == QStringLiteral("09:30"); });
    QVERIFY(s.connect());
    s.session.setLogging(true);
    s.pty.send(frame().toLatin1());
    QTRY_COMPARE(s.errors.size(), 1);
    QCOMPARE(s.errors[0][0].toString(), QStringLiteral("File access denied"));
    QVERIFY(afterHandler);
    QCOMPARE(switchedOff.size(), 1);
    QVERIFY(!s.session.isLogging());
    QVERIFY(s.receive(frame({{0, "22.2"}}), "22.2"));
    QCOMPARE(s.errors.size(), 1);
}

// For the service: a failed write finishes the log and logging stays on; the first row
// that can be written again starts a new file. Each is said once.
void TestMonitorSession::logRetryPausesLogging()
{
    Session s;
    s.session.setLogRetry(true);
    QSignalSpy switchedOff(&s.session, &MonitorSession::loggingSwitchedOff);
    QSignalSpy failed(&s.session, &MonitorSession::logWriteFailed);
    QSignalSpy resumed(&s.session, &MonitorSession::logWriteResumed);
    QVERIFY(s.connect());
    s.session.setLogging(true);
    QVERIFY(s.receive(frame(), "25.3"));
    const QString first = s.logName();
    {
        FileSizeLimit full(0);
        QVERIFY(full.isActive());
        QVERIFY(s.receive(frame({{0, "25.4"}, {15, "131"}}), "25.4"));
        QVERIFY(s.receive(frame({{0, "25.5"}, {15, "132"}}), "25.5"));
    }
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed[0][0].toString(), QStringLiteral("File too large"));
    QVERIFY(s.session.isLogging());
    QVERIFY(s.session.log().isFinished());
    QVERIFY(!QFile::exists(first));
    QCOMPARE(resumed.size(), 0);

    s.clock.time = s.clock.time.addSecs(150);
    QVERIFY(s.receive(frame({{0, "25.6"}, {15, "132"}}), "25.6")); // no new minute: a new file all the same
    QCOMPARE(resumed.size(), 1);
    QCOMPARE(resumed[0][0].toString(), s.logName());
    QVERIFY(s.logName() != first);
    QCOMPARE(readLines(s.logName()).size(), 2);
    QVERIFY(s.receive(frame({{0, "25.7"}, {15, "133"}}), "25.7"));
    QCOMPARE(readLines(s.logName()).size(), 3);
    QCOMPARE(resumed.size(), 1);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(switchedOff.size(), 0);
    QTest::qWait(20);
    QCOMPARE(s.errors.size(), 0);
}

void TestMonitorSession::dailyLogsTurnOverAtMidnight_data()
{
    QTest::addColumn<bool>("daily");
    QTest::newRow("service: a file a day") << true;
    QTest::newRow("window: one file") << false;
}

// The service finishes its log at the PC's midnight with the end time in its name, and the
// next row starts the new day's file; the chart reads the rows of both, each on its day. A
// midnight without frames finishes the log all the same. The window keeps one file.
void TestMonitorSession::dailyLogsTurnOverAtMidnight()
{
    QFETCH(bool, daily);
    Session s;
    s.session.setLogRetry(daily);
    s.session.setDailyLogs(daily);
    const QDate first(2026, 12, 13);
    s.clock.time = QDateTime(first, QTime(23, 59, 30));
    QVERIFY(s.connect());
    s.session.setLogging(true);
    QVERIFY(s.receive(frame({{0, "25.3"}, {15, "131"}}), "25.3"));
    const QString before = s.logName();
    s.clock.time = QDateTime(first, QTime(23, 59, 50));
    QVERIFY(s.receive(frame({{0, "25.4"}, {15, "132"}}), "25.4"));
    s.clock.time = QDateTime(first.addDays(1), QTime(0, 0, 20));
    QVERIFY(s.receive(frame({{0, "25.5"}, {15, "133"}}), "25.5"));
    QCOMPARE(s.errors.size(), 0);

    const QString row1 = QStringLiteral("23:59:30;25,3;7,02;OFF;1;1;0;1;0;0;1;0;1;0");
    const QString row2 = QStringLiteral("23:59;25,4;7,02;OFF;1;1;0;1;0;0;1;0;1;0");
    const QString header = QString::fromLatin1(CsvLog::header()).chopped(2);
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    const QString day1 = polish.toString(first, QLocale::ShortFormat);
    const QString day2 = polish.toString(first.addDays(1), QLocale::ShortFormat);
    if (!daily) {
        QCOMPARE(s.logName(), before);
        QCOMPARE(readLines(before), (QStringList{header, row1, row2,
                                                 QStringLiteral("00:00;25,5;7,02;OFF;1;1;0;1;0;0;1;0;1;0")}));
        return;
    }
    const QString finished = s.dir.path() + QStringLiteral("/%1 {235930}    %2 {000020}.csv").arg(day1, day2);
    QVERIFY(!QFile::exists(before));
    QCOMPARE(readLines(finished), (QStringList{header, row1, row2}));
    QCOMPARE(s.logName(), s.dir.path() + QStringLiteral("/%1 {000020}.csv").arg(day2));
    QCOMPARE(readLines(s.logName()),
             (QStringList{header, QStringLiteral("00:00:20;25,5;7,02;OFF;1;1;0;1;0;0;1;0;1;0")}));

    // The chart reads both files, each row on its own day.
    const CsvHistory history(polish, QTimeZone::utc());
    const HistoryReading reading = history.readFolder(s.dir.path());
    QVERIFY(reading.skipped.isEmpty());
    QCOMPARE(reading.samples.size(), size_t(3));
    const auto at = [](const QDate& date, const QTime& time) {
        return QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch();
    };
    std::vector<qint64> moments;
    for (const HistorySample& sample : reading.samples)
        moments.push_back(sample.msecs);
    std::sort(moments.begin(), moments.end());
    QCOMPARE(moments, (std::vector<qint64>{at(first, QTime(23, 59)), at(first, QTime(23, 59, 30)),
                                           at(first.addDays(1), QTime(0, 0, 20))}));
    QCOMPARE(reading.samples.back().temperature, 25.5F);

    // No frame comes over the next midnight: the timer finishes the day's file by itself.
    const QString second = s.logName();
    s.clock.time = QDateTime(first.addDays(2), QTime(0, 0, 1));
    s.session.finishLogOfAnotherDay();
    QVERIFY(s.session.log().isFinished());
    const QString day3 = polish.toString(first.addDays(2), QLocale::ShortFormat);
    QVERIFY(QFile::exists(s.dir.path() + QStringLiteral("/%1 {000020}    %2 {000001}.csv").arg(day2, day3)));
    QVERIFY(!QFile::exists(second));
    QCOMPARE(s.errors.size(), 0);
}

// The port stays open and nothing valid comes: silent after the timeout, once; a valid
// frame ends it (before the frame itself is announced), and so does closing the port.
void TestMonitorSession::silenceAfterTheFrameTimeout()
{
    Session s;
    s.session.setFrameTimeout(300);
    QSignalSpy silence(&s.session, &MonitorSession::frameSilenceChanged);
    QStringList order;
    connect(&s.session, &MonitorSession::frameSilenceChanged, this,
            [&](bool silent) { order << (silent ? "silent" : "back"); });
    connect(&s.session, &MonitorSession::frameDecoded, this, [&] { order << "frame"; });
    QVERIFY(s.connect());
    QTRY_COMPARE(silence.size(), 1); // no frame since the port opened
    QVERIFY(s.session.isFrameSilent());
    QVERIFY(s.receive(frame(), "25.3"));
    QCOMPARE(order, QStringList({"silent", "back", "frame"}));
    QVERIFY(!s.session.isFrameSilent());

    // Frames that do not pass keep it silent; one pause is said once.
    QTRY_VERIFY(s.session.isFrameSilent());
    for (int i = 0; i < 3; ++i) {
        s.pty.send(frame({{0, "9.9"}}).toLatin1());
        QTest::qWait(150);
    }
    QTest::qWait(500);
    QCOMPARE(order, QStringList({"silent", "back", "frame", "silent"}));
    QVERIFY(s.session.isConnected());

    s.session.disconnectPort();
    QCOMPARE(order.last(), QStringLiteral("back"));
    QVERIFY(!s.session.isFrameSilent());
    QTest::qWait(500);
    QCOMPARE(silence.size(), 4);
    QCOMPARE(s.errors.size(), 0);
}

// The device goes away while logging: the connection ends as a disconnection does, the log
// gets its final name, and the reason is reported once.
void TestMonitorSession::deviceLostEndsTheConnection()
{
    Session s;
    QVERIFY(s.connect());
    s.session.setLogging(true);
    QVERIFY(s.receive(frame(), "25.3"));
    const QString created = s.logName();

    s.pty.closeMaster();
    QTRY_COMPARE(s.errors.size(), 1);
    QCOMPARE(s.errors[0][0].toString(), MonitorSession::deviceLostMessage());
    QVERIFY(!s.session.isConnected());
    QVERIFY(!s.port.isConnected());
    QVERIFY(!s.session.isLogging());
    QCOMPARE(s.connection.last()[0].toBool(), false);
    QVERIFY(s.session.log().isFinished());
    QVERIFY(!QFile::exists(created));
    QVERIFY(QFile::exists(s.logName()));
    QTest::qWait(300);
    QCOMPARE(s.errors.size(), 1);
    // The display keeps the last frame's state; a later disconnect by the user changes nothing.
    QCOMPARE(s.session.state().temperatureText, QStringLiteral("25.3"));
    s.session.disconnectPort();
    QTest::qWait(20);
    QCOMPARE(s.errors.size(), 1);
}

QTEST_GUILESS_MAIN(TestMonitorSession)
#include "tst_monitorsession.moc"
