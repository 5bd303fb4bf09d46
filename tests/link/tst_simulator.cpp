#include "link/linebuffer.h"
#include "link/schedule.h"
#include "link/serialport.h"
#include "settings/defaults.h"
#include "settings/programmes.h"
#include "settings/settingsimage.h"
#include "settings/settingstable.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Runs kelvor-sim and talks to it through a SerialPort, as the programs do.
class Simulator
{
public:
    explicit Simulator(const QStringList& arguments)
    {
        m_process.start(QStringLiteral(KELVOR_SIM), arguments);
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(5000))
            m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
        m_port.setPort(m_device);
    }
    ~Simulator()
    {
        m_port.close();
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    QString device() const { return m_device; }
    SerialPort& port() { return m_port; }
    QProcess& process() { return m_process; }

    // Collects what arrives until `done` holds or `timeoutMs` passes.
    LineBuffer collect(const std::function<bool(const LineBuffer&)>& done, int timeoutMs)
    {
        LineBuffer buffer;
        QObject context;
        QObject::connect(&m_port, &SerialPort::rxChar, &context,
                         [&](int count) { buffer.append(QString::fromLatin1(m_port.read(count))); });
        QElapsedTimer timer;
        timer.start();
        while (!done(buffer) && timer.elapsed() < timeoutMs)
            QTest::qWait(10);
        return buffer;
    }

    // The settings dump, complete once its 2048th line has ended.
    QStringList readDump(int timeoutMs)
    {
        play(Schedules::readRequest(), m_port);
        const LineBuffer dump = collect(
            [](const LineBuffer& b) {
                return b.lineCount() >= 2048 && b.text().endsWith(QLatin1String("\r\n"));
            },
            timeoutMs);
        QStringList lines;
        for (int i = 0; i < dump.lineCount(); ++i)
            lines << dump.line(i);
        return lines;
    }

    // The first whole status frame on the line, found by its shape.
    QStringList nextFrame(int timeoutMs)
    {
        QStringList frame;
        collect(
            [&](const LineBuffer& b) {
                for (int k = 0; k + 18 <= b.lineCount(); ++k) {
                    const QString first = b.line(k);
                    if (first.size() == 4 && first.at(2) == u'.' && b.line(k + 17).size() == 3 &&
                        (k + 18 < b.lineCount() || b.text().endsWith(QLatin1String("\r\n")))) {
                        for (int i = 0; i < 18; ++i)
                            frame << b.line(k + i);
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return frame;
    }

    // A frame sent after the clock was set to Wednesday 14:05: frames queued before may
    // still wait, and one of them reads hour 14 too when the host's clock does.
    QStringList frameAtHour14()
    {
        const auto setClock = [](const QStringList& frame) {
            return frame.at(13) == QLatin1String("103") && frame.at(14) == QLatin1String("114") &&
                   frame.at(15) == QLatin1String("105");
        };
        QStringList frame = nextFrame(4000);
        for (int tries = 0; tries < 3 && !frame.isEmpty() && !setClock(frame); ++tries)
            frame = nextFrame(4000);
        return frame;
    }

private:
    QProcess m_process;
    QString m_device;
    SerialPort m_port;
};

class TestSimulator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void uploadThenDump_data();
    void uploadThenDump();
    void factoryResetRestoresDefaults();
    void dumpKeepsLinePace();
    void clockAndFrames();
    void framesFollowImage();
    void framesPauseDuringSession();
    void forcedAlarmAndMalformedFrames();
    void recordFile();
    void logSaysWhatArrived();
    void linkRemovedOnTerminate();
};

void TestSimulator::uploadThenDump_data()
{
    QTest::addColumn<int>("idleMs");
    QTest::newRow("at once") << 0;
    // Longer than the silence that ends a slot stream, which counts from the announcement.
    QTest::newRow("after a while") << 2500;
}

void TestSimulator::uploadThenDump()
{
    QFETCH(int, idleMs);
    Simulator sim({QStringLiteral("--fast")});
    QVERIFY(!sim.device().isEmpty());
    QTest::qWait(idleMs);
    sim.port().open();
    play(Schedules::connectSignal(), sim.port());
    play(Schedules::uploadAnnouncement(), sim.port());

    SettingsImage image;
    for (int i = 0; i < SettingsImage::SlotCount; ++i)
        image.setSlot(i, QString::number((i * 7) % 1000));
    play(Schedules::slotStream(image), sim.port());
    play(Schedules::goodbye(), sim.port());
    sim.port().close();

    sim.port().open();
    const QStringList dump = sim.readDump(10000);
    QCOMPARE(dump.size(), 2048);
    for (int i = 0; i < SettingsImage::SlotCount; ++i)
        QCOMPARE(dump.at(i), QString::number((i * 7) % 1000));
}

void TestSimulator::factoryResetRestoresDefaults()
{
    Simulator sim({QStringLiteral("--fast")});
    sim.port().open();
    play(Schedules::uploadAnnouncement(), sim.port());
    SettingsImage ones;
    for (int i = 0; i < SettingsImage::SlotCount; ++i)
        ones.setSlot(i, QStringLiteral("1"));
    play(Schedules::slotStream(ones), sim.port());
    QCOMPARE(sim.readDump(10000).at(3), QStringLiteral("1"));

    play(Schedules::factoryReset(), sim.port());
    play(Schedules::goodbye(), sim.port());
    const QStringList dump = sim.readDump(10000);
    SettingsImage defaults;
    defaults.reset(0);
    fillDefaultImage(defaults);
    QCOMPARE(dump.size(), 2048);
    for (int i = 0; i < SettingsImage::SlotCount; ++i)
        QCOMPARE(dump.at(i), defaults.slot(i));
}

void TestSimulator::dumpKeepsLinePace()
{
    Simulator sim({});
    sim.port().open();
    QElapsedTimer timer;
    timer.start();
    const QStringList dump = sim.readDump(30000);
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(dump.size(), 2048);
    qint64 characters = 0;
    for (const QString& line : dump)
        characters += line.size() + 2;
    // No faster than 19200 baud can carry it (a lower bound only).
    QVERIFY2(double(elapsed) >= double(characters) / 1.92 * 0.95,
             qPrintable(QStringLiteral("%1 characters in %2 ms").arg(characters).arg(elapsed)));
}

void TestSimulator::clockAndFrames()
{
    Simulator sim({QStringLiteral("--frames")});
    sim.port().open();
    // Wednesday 14:05:09, by hand without a wake-up frame as the manual panel sends it.
    play(Schedules::manualClockSet(QStringLiteral("140509"), 3), sim.port());
    play(Schedules::goodbye(), sim.port());

    const QStringList frame = sim.frameAtHour14();
    QCOMPARE(frame.size(), 18);
    QCOMPARE(frame.at(13), QStringLiteral("103"));
    QCOMPARE(frame.at(14), QStringLiteral("114"));
    QCOMPARE(frame.at(15), QStringLiteral("105"));
    QVERIFY(frame.at(16).toInt() >= 109 && frame.at(16).toInt() < 115);

    // The form the monitor checks, against the default image at 14:05 (day, light A on,
    // light B on from 13:00 to 15:00, LED on from 09:00 to 21:00, no timer programme).
    QCOMPARE(frame.at(0).size(), 4);
    QCOMPARE(frame.at(0).at(2), u'.');
    QCOMPARE(frame.at(1).at(1), u'.');
    QCOMPARE(frame.at(12), QStringLiteral("111"));
    QCOMPARE(frame.at(5), QStringLiteral("104"));
    QCOMPARE(frame.at(6), QStringLiteral("105"));
    QCOMPARE(frame.at(7), QStringLiteral("206"));
    QCOMPARE(frame.at(11), QStringLiteral("110"));
    for (int i = 2; i <= 11; ++i)
        QVERIFY2(frame.at(i).toInt() % 100 == i - 1, qPrintable(frame.at(i)));
    const int status = frame.at(17).toInt();
    QVERIFY(status >= 110 && status <= 224);
}

void TestSimulator::framesFollowImage()
{
    Simulator sim({QStringLiteral("--frames")});
    sim.port().open();
    SettingsImage image;
    image.reset(0);
    fillDefaultImage(image);
    // Timer 1 on Wednesdays 14:00..15:00, timer 2 the same on Thursdays only, timer 3 later.
    const auto programme = [&](int j, int onHour, int offHour, int mask) {
        const int b = Programmes::firstSlot(j);
        image.setSlot(b, QString::number(onHour));
        image.setSlot(b + 3, QString::number(offHour));
        image.setSlot(b + 6, QString::number(mask));
    };
    programme(0, 14, 15, Programmes::dayWeight(3));
    programme(Programmes::PerTimer, 14, 15, Programmes::dayWeight(4));
    programme(2 * Programmes::PerTimer + 5, 15, 16, 127);
    // Night from 12:00, so that the night band and the pump apply.
    image.setSlot(65, QStringLiteral("6"));
    image.setSlot(67, QStringLiteral("12"));
    play(Schedules::uploadAnnouncement(), sim.port());
    play(Schedules::slotStream(image), sim.port());
    play(Schedules::manualClockSet(QStringLiteral("140509"), 3), sim.port());
    play(Schedules::goodbye(), sim.port());

    const QStringList frame = sim.frameAtHour14();
    QCOMPARE(frame.size(), 18);
    QCOMPARE(frame.at(7), QStringLiteral("106"));
    QCOMPARE(frame.at(8), QStringLiteral("207"));
    QCOMPARE(frame.at(9), QStringLiteral("208"));
    QCOMPARE(frame.at(12), QStringLiteral("211"));
    QCOMPARE(frame.at(4), QStringLiteral("103"));

    // Heater, fan, CO2 and the alarms agree with the readings and the night limits:
    // 25.0..27.0 degrees with 2.5 of alarm margin, pH 7.00..7.10 with 0.20.
    const int tenths = QString(frame.at(0)).remove(u'.').toInt();
    const int hundredths = QString(frame.at(1)).remove(u'.').toInt();
    QCOMPARE(frame.at(2), QString::number(tenths < 250 ? 101 : 201));
    QCOMPARE(frame.at(10), QString::number(tenths > 270 ? 109 : 209));
    QCOMPARE(frame.at(3), QString::number(hundredths > 710 ? 102 : 202));
    QCOMPARE(frame.at(17).at(0), (tenths < 225 || tenths > 295) ? u'2' : u'1');
    QCOMPARE(frame.at(17).at(1), (hundredths < 680 || hundredths > 730) ? u'2' : u'1');
}

void TestSimulator::framesPauseDuringSession()
{
    Simulator sim({QStringLiteral("--frames")});
    sim.port().open();
    QVERIFY(!sim.nextFrame(3000).isEmpty());
    play(Schedules::connectSignal(), sim.port());
    // What was under way drains; then nothing comes until the session ends.
    sim.collect([](const LineBuffer&) { return false; }, 300);
    const LineBuffer quiet = sim.collect([](const LineBuffer& b) { return b.lineCount() > 0; }, 2500);
    QCOMPARE(quiet.text(), QString());
    play(Schedules::goodbye(), sim.port());
    QVERIFY(!sim.nextFrame(3000).isEmpty());
}

void TestSimulator::forcedAlarmAndMalformedFrames()
{
    Simulator sim({QStringLiteral("--frames"), QStringLiteral("--alarm"), QStringLiteral("--malformed"),
                   QStringLiteral("1")});
    sim.port().open();
    // The first second sends a frame that fails the monitor's checks.
    const LineBuffer first = sim.collect([](const LineBuffer& b) { return b.lineCount() >= 18; }, 3000);
    QCOMPARE(first.line(0), QStringLiteral("9.5"));
    const QStringList frame = sim.nextFrame(4000);
    QCOMPARE(frame.size(), 18);
    QCOMPARE(frame.at(17).left(2), QStringLiteral("22"));
}

void TestSimulator::recordFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.tsv"));
    Simulator sim({QStringLiteral("--record"), path});
    sim.port().open();
    play(Schedules::pacedWrite("*a\x01#"), sim.port());
    const auto recordedLines = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
    };
    QTRY_COMPARE(recordedLines(), 4);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines.at(4).isEmpty());
    const QList<QByteArray> hex = {"2a", "61", "01", "23"};
    const QList<QByteArray> shown = {"*", "a", "", "#"};
    qint64 previous = -1;
    for (int i = 0; i < 4; ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        QCOMPARE(fields.size(), 3);
        bool ok = false;
        const qint64 us = fields.at(0).toLongLong(&ok);
        QVERIFY(ok);
        QVERIFY(us >= previous);
        previous = us;
        QCOMPARE(fields.at(1), hex.at(i));
        QCOMPARE(fields.at(2), shown.at(i));
    }
    // Three 10 ms pauses lie between the first and the last character.
    QVERIFY(previous - lines.at(0).split('\t').at(0).toLongLong() >= 25000);

    // The goodbye's long gap shows in the record (a lower bound; the pseudo-terminal may
    // hand a character over a little late).
    play(Schedules::goodbye(), sim.port());
    QTRY_COMPARE(recordedLines(), 4 + 18);
    QVERIFY(file.seek(0));
    const QList<QByteArray> all = file.readAll().split('\n');
    const qint64 hashAt = all.at(4 + 8).split('\t').at(0).toLongLong();
    const qint64 nextAt = all.at(4 + 9).split('\t').at(0).toLongLong();
    QCOMPARE(all.at(4 + 8).split('\t').at(2), QByteArray("#"));
    QCOMPARE(all.at(4 + 9).split('\t').at(2), QByteArray("*"));
    QVERIFY2(nextAt - hashAt >= 95000, qPrintable(QString::number(nextAt - hashAt)));
}

// After the device's path the simulator says what it received, one readable line each, in
// the order it came: the session, the clock, the upload's progress and what it brought,
// what was asked for, stray characters escaped, an upload cut short.
void TestSimulator::logSaysWhatArrived()
{
    Simulator sim({QStringLiteral("--fast")});
    sim.port().open();
    play(Schedules::connectSignal(), sim.port());
    play(Schedules::manualClockSet(QStringLiteral("143005"), 2), sim.port());
    SettingsImage image;
    image.reset(0);
    fillDefaultImage(image);
    constexpr int DayStart = SettingsTable::slotOf(Setting::DayStart);
    constexpr int NightStart = SettingsTable::slotOf(Setting::NightStart);
    image.setSlot(DayStart, QStringLiteral("7"));
    image.setSlot(DayStart + 1, QStringLiteral("30"));
    image.setSlot(NightStart, QStringLiteral("21"));
    image.setSlot(NightStart + 1, QStringLiteral("5"));
    play(Schedules::uploadAnnouncement(), sim.port());
    play(Schedules::slotStream(image), sim.port());
    play(Schedules::goodbye(), sim.port());
    play(Schedules::pacedWrite("ab\x01\\"), sim.port());
    play(Schedules::pacedWrite("*nonsense#*gettime99#"), sim.port());
    sim.readDump(10000);
    play(Schedules::uploadAnnouncement(), sim.port());
    play(Schedules::pacedWrite("0010"), sim.port());
    // Longer than the silence that drops an upload.
    QTest::qWait(2600);
    sim.process().terminate();
    QVERIFY(sim.process().waitForFinished(5000));

    // The device's path, the first line, was read at the start.
    const QStringList said = QString::fromUtf8(sim.process().readAllStandardOutput()).split(u'\n');
    const QStringList expected = {
        QStringLiteral("connect signal \"!\": session open"),
        QStringLiteral("\"*gettime1430052#\": clock set to 14:30:05, Tuesday"),
        QStringLiteral("\"*ccccccc#\": wake-up"),
        QStringLiteral("\"*catchit#\": settings upload announced, 6144 digits to follow"),
        QStringLiteral("settings upload: 512 of 2048 slots"),
        QStringLiteral("settings upload: 1024 of 2048 slots"),
        QStringLiteral("settings upload: 1536 of 2048 slots"),
        QStringLiteral("settings upload received whole, 2048 slots: day from 07:30, night from 21:05, "),
        QStringLiteral("\"*endwork#\": session closed"),
        QStringLiteral("\"*endwork#\": session closed"),
        QStringLiteral("4 character(s) outside any command, ignored: \"ab\\x01\\x5c\""),
        QStringLiteral("\"*nonsense#\": session open, unknown command, ignored"),
        QStringLiteral("\"*gettime99#\": unknown command, ignored"),
        QStringLiteral("\"*getfrom#\": settings asked for, 2048 lines sent back"),
        QStringLiteral("settings upload dropped after 2 s of silence, 4 of 6144 digits received"),
    };
    // Each line: seconds since start, then the event.
    static const QRegularExpression stamped(QStringLiteral("^ *\\d+\\.\\d{3} s  (.*)$"));
    qsizetype next = 0;
    for (qsizetype i = 0; i < said.size() && next < expected.size(); ++i) {
        const QRegularExpressionMatch match = stamped.match(said.at(i));
        QVERIFY2(match.hasMatch() || said.at(i).isEmpty(), qPrintable(said.at(i)));
        if (match.captured(1).startsWith(expected.at(next)))
            ++next;
    }
    QVERIFY2(
        next == expected.size(),
        qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(expected.value(next), said.join(u'\n'))));
}

void TestSimulator::linkRemovedOnTerminate()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("kelvor-tty"));
    QProcess process;
    process.start(QStringLiteral(KELVOR_SIM), {QStringLiteral("--link"), link});
    QVERIFY(process.waitForReadyRead(5000));
    const QString device = QString::fromLocal8Bit(process.readLine()).trimmed();
    QCOMPARE(QFileInfo(link).symLinkTarget(), device);

    // The link opens like the device itself.
    SerialPort port;
    port.setPort(link);
    port.open();
    port.close();

    // Closing its input is no reason to stop.
    process.closeWriteChannel();
    QVERIFY(!process.waitForFinished(500));
    process.terminate();
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
}

QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"
