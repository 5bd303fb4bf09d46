#include "link/schedule.h"
#include "link/serialport.h"
#include "tests/support/ptyfixture.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <termios.h>
#include <thread>

class TestSerialPort : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deviceFor_data();
    void deviceFor();
    void openMissingDevice();
    void openTwiceAndCloseTwice();
    void openHeldByAnother();
    void openSetsLineSettings();

    void writesArriveByteExact();
    void writeWhileClosedFails();
    void writeAfterDeviceVanished_data();
    void writeAfterDeviceVanished();
    void playKeepsItsOwnDescriptor();

    void receptionDropsNul();
    void rxCharWaitsForEventLoop();
    void noRxCharAfterClose();

    void pacedWritesArriveApart();
    void pauseNeverShorter_data();
    void pauseNeverShorter();
};

void TestSerialPort::deviceFor_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("device");
    QTest::newRow("COM1") << QStringLiteral("COM1") << QStringLiteral("/dev/ttyS0");
    QTest::newRow("COM12") << QStringLiteral("COM12") << QStringLiteral("/dev/ttyS11");
    QTest::newRow("COM255") << QStringLiteral("COM255") << QStringLiteral("/dev/ttyS254");
    QTest::newRow("path") << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("/dev/ttyUSB0");
    QTest::newRow("COM0 as is") << QStringLiteral("COM0") << QStringLiteral("COM0");
    QTest::newRow("COMx as is") << QStringLiteral("COMx") << QStringLiteral("COMx");
    QTest::newRow("signed as is") << QStringLiteral("COM+3") << QStringLiteral("COM+3");
}

void TestSerialPort::deviceFor()
{
    QFETCH(QString, name);
    QFETCH(QString, device);
    QCOMPARE(SerialPort::deviceFor(name), device);
}

void TestSerialPort::openMissingDevice()
{
    SerialPort port;
    port.setPort(QStringLiteral("/nonexistent/ttyKELVOR"));
    try {
        port.open();
        QFAIL("no error raised");
    } catch (const SerialError& error) {
        // The system's words first; the cause in the user's words follows on further lines.
        QCOMPARE(error.text().section(u'\n', 0, 0),
                 QStringLiteral("Unable to open com port (win error code: %1)").arg(ENOENT));
    }
    QVERIFY(!port.isConnected());
}

void TestSerialPort::openTwiceAndCloseTwice()
{
    Pty pty;
    QVERIFY(pty.isValid());
    SerialPort port;
    port.setPort(pty.slavePath());
    QCOMPARE(port.port(), pty.slavePath());
    port.open();
    QVERIFY(port.isConnected());
    port.open();
    QVERIFY(port.isConnected());
    port.close();
    QVERIFY(!port.isConnected());
    port.close();
    QVERIFY(!port.isConnected());
}

void TestSerialPort::openHeldByAnother()
{
    Pty pty;
    SerialPort monitor;
    monitor.setPort(pty.slavePath());
    monitor.open();
    SerialPort configurator;
    configurator.setPort(pty.slavePath());
    try {
        configurator.open();
        QFAIL("a port held by another program opened");
    } catch (const SerialError& error) {
        // Busy or refused, as the system words it; never a made-up "not found".
        QVERIFY2(error.text() == SerialError::cannotOpen(EACCES).text() ||
                     error.text() == SerialError::cannotOpen(EBUSY).text(),
                 qPrintable(error.text()));
    }
    QVERIFY(!configurator.isConnected());
    // Once the other side lets go, the port opens.
    monitor.close();
    configurator.open();
    QVERIFY(configurator.isConnected());
}

// What the controller's line needs: 19200 baud, 8 data bits, no parity, one stop bit and
// no flow control of any kind.
void TestSerialPort::openSetsLineSettings()
{
    Pty pty;
    QVERIFY(pty.isValid());
    SerialPort port;
    port.setPort(pty.slavePath());
    port.open();

    termios t{};
    QCOMPARE(::tcgetattr(pty.master(), &t), 0);
    QCOMPARE(cfgetispeed(&t), speed_t(B19200));
    QCOMPARE(cfgetospeed(&t), speed_t(B19200));
    QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(t.c_iflag & (IXON | IXOFF | IXANY), tcflag_t(0));
    QVERIFY(t.c_cflag & CREAD);
}

void TestSerialPort::writesArriveByteExact()
{
    Pty pty;
    SerialPort port;
    port.setPort(pty.slavePath());
    port.open();

    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    all += "*catchit#\r\n\r";
    // Pieces of varied size, as the frames and the slot stream write them.
    for (qsizetype at = 0, size = 1; at < all.size(); at += size, size = size % 5 + 1)
        port.write(all.mid(at, size));
    port.write(QByteArray());
    QCOMPARE(pty.receive(int(all.size())), all);
}

void TestSerialPort::writeWhileClosedFails()
{
    SerialPort port;
    QVERIFY_THROWS_EXCEPTION(SerialError, port.write("!"));
    // An empty write sends nothing and so cannot fail.
    port.write(QByteArray());
}

void TestSerialPort::writeAfterDeviceVanished_data()
{
    QTest::addColumn<bool>("eventsBetween");
    QTest::newRow("at once") << false;
    QTest::newRow("after the event loop ran") << true;
}

void TestSerialPort::writeAfterDeviceVanished()
{
    Pty pty;
    SerialPort port;
    port.setPort(pty.slavePath());
    port.open();
    port.write("*");
    QCOMPARE(pty.receive(1), QByteArray("*"));
    pty.closeMaster();
    QFETCH(bool, eventsBetween);
    if (eventsBetween) {
        // The hang-up is noticed in the event loop: the port stops listening to the dead
        // device (which would otherwise signal without end) yet stays connected.
        QTest::qWait(200);
        QVERIFY(port.isConnected());
        QSerialPort* device = port.findChild<QSerialPort*>();
        QVERIFY(device);
        QVERIFY(!device->isOpen());
    }
    try {
        port.write("e");
        QFAIL("a write to a vanished device reported success");
    } catch (const SerialError& error) {
        QCOMPARE(error.text(), QStringLiteral("WriteFile function failed (win error code: %1)").arg(EIO));
    }
    QVERIFY(port.isConnected());
    port.close();
    QVERIFY(!port.isConnected());
}

// The line's thread writes while the owner's thread may close the port (a vanished device)
// and open a file that takes the freed descriptor: the play's writes still reach the port,
// never the file; a play begun on a closed port fails as a closed port does.
void TestSerialPort::playKeepsItsOwnDescriptor()
{
    Pty pty;
    SerialPort port;
    port.setPort(pty.slavePath());
    port.open();
    const int portFd = int(port.findChild<QSerialPort*>()->handle());
    port.beginPlay();
    port.close();
    QTemporaryFile file;
    QVERIFY(file.open());
    QCOMPARE(::dup2(int(file.handle()), portFd), portFd);

    std::thread line([&port] {
        port.write("*catchit#");
        port.pause(1);
    });
    line.join();
    port.endPlay();
    ::close(portFd);

    QCOMPARE(pty.receive(9), QByteArray("*catchit#"));
    QCOMPARE(file.size(), 0);

    port.beginPlay();
    QString failure;
    std::thread closedLine([&port, &failure] {
        try {
            port.write("!");
        } catch (const SerialError& error) {
            failure = error.text();
        }
    });
    closedLine.join();
    port.endPlay();
    QCOMPARE(failure, QStringLiteral("WriteFile function failed (win error code: %1)").arg(EBADF));
}

void TestSerialPort::receptionDropsNul()
{
    Pty pty;
    SerialPort port;
    port.setPort(pty.slavePath());
    port.open();
    QSignalSpy spy(&port, &SerialPort::rxChar);

    QVERIFY(pty.send(QByteArray("\0a\0\0bc\r\n\0", 9)));
    QByteArray received;
    while (received.size() < 5 && spy.wait(3000)) {
        const int count = spy.takeFirst().at(0).toInt();
        QVERIFY(count >= 1);
        QCOMPARE(port.waiting(), count);
        received += port.read(count);
    }
    QCOMPARE(received, QByteArray("abc\r\n"));
    QCOMPARE(port.waiting(), 0);
    QCOMPARE(port.read(10), QByteArray());

    // Nothing but NULs raises no event at all.
    QVERIFY(pty.send(QByteArray("\0\0", 2)));
    QVERIFY(!spy.wait(300));
}

void TestSerialPort::rxCharWaitsForEventLoop()
{
    Pty pty;
    SerialPort port;
    port.setPort(pty.slavePath());
    port.open();
    bool inWrite = false;
    bool raisedInWrite = false;
    int total = 0;
    connect(&port, &SerialPort::rxChar, this, [&](int count) {
        raisedInWrite = raisedInWrite || inWrite;
        total += int(port.read(count).size());
    });

    // Characters arriving while a schedule is played wait until the caller returns.
    QVERIFY(pty.send("0123456789"));
    QThread::msleep(50);
    inWrite = true;
    for (int i = 0; i < 20; ++i) {
        port.write("!");
        QVERIFY(pty.send("x"));
        port.pause(1);
    }
    inWrite = false;
    QVERIFY(!raisedInWrite);
    QTRY_COMPARE(total, 30);
    QCOMPARE(pty.receive(20), QByteArray(20, '!'));
}

void TestSerialPort::noRxCharAfterClose()
{
    Pty pty;
    SerialPort port;
    port.setPort(pty.slavePath());
    port.open();
    QSignalSpy spy(&port, &SerialPort::rxChar);
    QVERIFY(pty.send("late"));
    QThread::msleep(50);
    // Let the port take the characters in, but close before the handler could run.
    port.write("x");
    port.close();
    QVERIFY(!spy.wait(300));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(port.waiting(), 0);
}

void TestSerialPort::pacedWritesArriveApart()
{
    Pty pty;
    SerialPort port;
    port.setPort(pty.slavePath());
    port.open();

    const QByteArray frame = QByteArrayLiteral("*getfrom#");
    using Clock = std::chrono::steady_clock;
    QList<Clock::time_point> arrivals;
    QByteArray received;
    std::atomic<bool> ready = false;
    std::thread reader([&] {
        ready = true;
        while (received.size() < frame.size()) {
            const QByteArray part = pty.receive(1);
            if (part.isEmpty())
                return;
            for (char c : part) {
                received.append(c);
                arrivals.append(Clock::now());
            }
        }
    });
    // The reader must already be waiting, or its start-up would shorten the first gap.
    while (!ready)
        QThread::msleep(1);
    QThread::msleep(20);
    play(Schedules::pacedWrite(frame), port);
    reader.join();

    QCOMPARE(received, frame);
    // Lower bounds only. The pseudo-terminal hands characters over through a kernel worker,
    // so a single late delivery can shorten one gap; the median and the whole span cannot
    // shrink that way by more than the first character's delay.
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    QList<double> gaps;
    for (qsizetype i = 1; i < arrivals.size(); ++i)
        gaps << ms(arrivals.at(i) - arrivals.at(i - 1));
    const QString shown = QStringLiteral("gaps (ms): %1").arg([&] {
        QStringList t;
        for (double g : gaps)
            t << QString::number(g, 'f', 1);
        return t.join(u' ');
    }());
    QList<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    QVERIFY2(sorted.at(sorted.size() / 2) >= 9.5, qPrintable(shown));
    QVERIFY2(ms(arrivals.last() - arrivals.first()) >= 10.0 * double(frame.size() - 1) - 5.0,
             qPrintable(shown));
}

void TestSerialPort::pauseNeverShorter_data()
{
    QTest::addColumn<bool>("afterWrite");
    QTest::addColumn<int>("busyMs"); // the caller's own work between the write and the pauses
    QTest::addColumn<QList<int>>("pauses");
    QTest::addColumn<int>("silenceMs"); // at least this long from the write's end

    QTest::newRow("alone") << false << 0 << QList<int>{30} << 30;
    QTest::newRow("right after a write") << true << 0 << QList<int>{30} << 30;
    QTest::newRow("two after a write") << true << 0 << QList<int>{20, 20} << 40;
    // Only half a millisecond of the caller's time counts as pause.
    QTest::newRow("slow caller") << true << 25 << QList<int>{30} << 54;
}

// A pause after a write is counted from the write's end, but the line is never silent for
// less than asked, and a pause never returns early.
void TestSerialPort::pauseNeverShorter()
{
    QFETCH(bool, afterWrite);
    QFETCH(int, busyMs);
    QFETCH(QList<int>, pauses);
    QFETCH(int, silenceMs);

    Pty pty;
    SerialPort port;
    port.setPort(pty.slavePath());
    port.open();
    if (afterWrite)
        port.write(QByteArrayLiteral("*"));
    QElapsedTimer silence;
    silence.start();
    QThread::msleep(ulong(busyMs));
    for (int pause : pauses)
        port.pause(pause);
    QVERIFY2(silence.nsecsElapsed() >= qint64(silenceMs) * 1000000,
             qPrintable(QString::number(silence.nsecsElapsed() / 1e6)));
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
