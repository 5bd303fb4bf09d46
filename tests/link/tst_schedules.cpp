/*
 * Tests Schedules, which builds the sequences of writes, pauses and progress values sent to the
 * device, and play, which runs a Schedule against a line. RecordingLine records what play sends,
 * and that recording is compared with the schedule parse reads from the notation. The tests also
 * cover the slot stream built from a SettingsImage, the weekday digit, progress callbacks and
 * stopping at a failed write.
 */
#include "link/recordingline.h"
#include "link/schedule.h"
#include "link/serialport.h"
#include "settings/defaults.h"
#include "settings/settingsimage.h"

#include <QTest>

// Lets Schedule serve as a QTest data column.
Q_DECLARE_METATYPE(Schedule)

namespace {

// Expected schedules written as the protocol describes them: a number is a pause in
// milliseconds, any other token one write of its characters, "%n" a progress value.
Schedule parse(const QString& notation)
{
    Schedule s;
    // A single digit is a write, because clock and day digits go out one at a time. Only numbers
    // of two or more digits are pauses, so a one-digit pause cannot be written in this notation.
    // Empty tokens from repeated spaces are skipped.
    for (const QString& token : notation.split(u' ', Qt::SkipEmptyParts)) {
        if (token.startsWith(u'%'))
            s.progress(token.mid(1).toInt());
        else if (token.at(0).isDigit() && token.size() > 1)
            s.pause(token.toInt());
        else
            s.write(token.toLatin1());
    }
    return s;
}

// The characters each followed by 10 ms, in the notation above.
QString paced(const QString& text)
{
    // The trailing space lets results be concatenated directly: "ab" gives "a 10 b 10 ".
    QString out;
    for (const QChar c : text)
        out += c + QStringLiteral(" 10 ");
    return out;
}

// The wake-up frame is *, seven c and #, each followed by 10 ms. Read request, upload announcement
// and clock sync all start with it.
const QString WakeUp = QStringLiteral("* 10 c 10 c 10 c 10 c 10 c 10 c 10 c 10 # 10 ");

} // namespace

class TestSchedules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void operations_data();
    void operations();
    void goodbyeShape();
    void factoryResetEndsOnHash();

    void zeroFill_data();
    void zeroFill();
    void slotStreamOfDefaultImage();

    void playReportsProgressInOrder();
    void playStopsAtFailedWrite();

    void dayDigit_data();
    void dayDigit();
};

void TestSchedules::operations_data()
{
    QTest::addColumn<Schedule>("built");
    QTest::addColumn<QString>("expected");

    // Single digits in the notation are writes: the clock digits, the day digit.
    QTest::newRow("paced write") << Schedules::pacedWrite("ab#") << QStringLiteral("a 10 b 10 # 10");
    QTest::newRow("wake-up frame") << Schedules::wakeUpFrame() << WakeUp;
    // The connect signal is twenty exclamation marks, each followed by 10 ms.
    QTest::newRow("connect signal") << Schedules::connectSignal() << QStringLiteral("! 10 ").repeated(20);
    QTest::newRow("goodbye") << Schedules::goodbye()
                             << QStringLiteral("* 10 e 10 n 10 d 10 w 10 o 10 r 10 k 10 # 100 "
                                               "* 10 e 10 n 10 d 10 w 10 o 10 r 10 k 10 # 10");
    QTest::newRow("read request") << Schedules::readRequest() << WakeUp + paced(QStringLiteral("*getfrom#"));
    QTest::newRow("upload announcement")
        << Schedules::uploadAnnouncement() << WakeUp + paced(QStringLiteral("*catchit#"));
    // Clock sync sends hours, minutes and seconds as two digits each, then the weekday digit, then
    // # and a closing 200 ms pause. For 14:05:09 and day 3 that is 1 4 0 5 0 9 3.
    QTest::newRow("clock sync 14:05:09 Wednesday")
        << Schedules::clockSync(QTime(14, 5, 9), 3)
        << WakeUp + paced(QStringLiteral("*gettime")) +
               QStringLiteral("1 10 4 10 0 10 5 10 0 10 9 10 3 10 # 10 200");
    QTest::newRow("clock sync midnight Sunday")
        << Schedules::clockSync(QTime(0, 0, 0), 0)
        << WakeUp + paced(QStringLiteral("*gettime")) + QStringLiteral("0 10 ").repeated(7) +
               QStringLiteral("# 10 200");
    // Manual setting skips the wake-up frame and sends the six given digits plus the day digit as
    // they are.
    QTest::newRow("manual 123000 Sunday")
        << Schedules::manualClockSet(QStringLiteral("123000"), 0)
        << paced(QStringLiteral("*gettime")) + QStringLiteral("1 10 2 10 3 10 0 10 0 10 0 10 0 10 # 10 200");
    // All zeros sends nothing, but the closing 200 ms pause remains.
    QTest::newRow("manual 000000 sends nothing")
        << Schedules::manualClockSet(QStringLiteral("000000"), 3) << QStringLiteral("200");
    QTest::newRow("manual 093015 Saturday")
        << Schedules::manualClockSet(QStringLiteral("093015"), 6)
        << paced(QStringLiteral("*gettime")) + QStringLiteral("0 10 9 10 3 10 0 10 1 10 5 10 6 10 # 10 200");
    // Factory reset opens with a pause and ends on a bare # with nothing after it.
    QTest::newRow("factory reset") << Schedules::factoryReset()
                                   << QStringLiteral("10 * 10 c 10 c 10 c 10 c 10 c 10 c 10 c 10 # 300 "
                                                     "* 10 d 10 e 10 f 10 a 10 u 10 l 10 t 10 #");
}

void TestSchedules::operations()
{
    QFETCH(Schedule, built);
    QFETCH(QString, expected);

    RecordingLine line;
    play(built, line);
    // The recording contains no progress steps and neither do these notations, so the two compare
    // directly; describe prints both when they differ.
    const Schedule wanted = parse(expected);
    QVERIFY2(line.recorded() == wanted,
             qPrintable(u"got:  " % line.recorded().describe() % u"\nwant: " % wanted.describe()));
}

// Goodbye sends *endwork# twice as 18 single-character writes. The pauses are seventeen of 10 ms
// plus one of 100 ms after the first #, so 170 + 100 = 270 ms. Writes and pauses alternate, which
// puts the first # at step 16 and its pause at step 17.
void TestSchedules::goodbyeShape()
{
    const Schedule goodbye = Schedules::goodbye();
    QCOMPARE(goodbye.bytes(), QByteArray("*endwork#*endwork#"));
    QCOMPARE(goodbye.writeCount(), 18);
    QCOMPARE(goodbye.totalPause(), 270);
    // The long gap sits right after the first "#".
    const QList<ScheduleStep>& steps = goodbye.steps();
    QCOMPARE(steps.at(16).data, QByteArray("#"));
    QCOMPARE(steps.at(17).value, 100);
}

void TestSchedules::factoryResetEndsOnHash()
{
    // The goodbye of the following disconnect must come with no pause in between.
    const Schedule reset = Schedules::factoryReset();
    QCOMPARE(reset.steps().last().kind, ScheduleStep::Write);
    QCOMPARE(reset.steps().last().data, QByteArray("#"));
    QCOMPARE(reset.steps().first().kind, ScheduleStep::Pause);
    QCOMPARE(reset.bytes(), QByteArray("*ccccccc#*default#"));
    // The leading pause plus those after * and the seven c make nine of 10 ms, then 300 follows
    // the first #. The second word has eight more 10 ms pauses and none after its final #, giving
    // 470 ms in total.
    QCOMPARE(reset.totalPause(), 10 * 9 + 300 + 10 * 8);
}

void TestSchedules::zeroFill_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("filled");
    // zeroFilled pads on the left with zeros to three characters and leaves longer text unchanged.
    QTest::newRow("one") << QStringLiteral("7") << QStringLiteral("007");
    QTest::newRow("two") << QStringLiteral("42") << QStringLiteral("042");
    QTest::newRow("three") << QStringLiteral("123") << QStringLiteral("123");
    QTest::newRow("four stays") << QStringLiteral("1234") << QStringLiteral("1234");
    QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("000");
    QTest::newRow("already filled") << QStringLiteral("075") << QStringLiteral("075");
    // An empty slot must still take its three places, or every later slot would shift.
    QTest::newRow("empty") << QString() << QStringLiteral("000");
}

void TestSchedules::zeroFill()
{
    QFETCH(QString, text);
    QFETCH(QString, filled);
    QCOMPARE(Schedules::zeroFilled(text), filled);

    // Slot 700 is set in a zeroed image, so its bytes start at 3 * 700 = 2100 in the stream. The
    // last comparison shows that slotStream also stores the filled text back into the image.
    SettingsImage image;
    image.reset(0);
    image.setSlot(700, text);
    const Schedule stream = Schedules::slotStream(image);
    QCOMPARE(stream.bytes().mid(3 * 700, filled.size()), filled.toLatin1());
    QCOMPARE(image.slot(700), filled);
}

void TestSchedules::slotStreamOfDefaultImage()
{
    SettingsImage image;
    image.reset(0);
    fillDefaultImage(image);

    const Schedule stream = Schedules::slotStream(image);
    const QByteArray bytes = stream.bytes();
    // 2048 slots of three characters give 6144 bytes. Each slot is one write and one 1 ms pause,
    // so the write count and the total pause are both 2048.
    QCOMPARE(bytes.size(), 6144);
    QCOMPARE(stream.writeCount(), 2048);
    QCOMPARE(stream.totalPause(), 2048);
    QCOMPARE(bytes.left(3), QByteArray("000"));
    QCOMPARE(bytes.mid(3 * 3, 3), QByteArray("075"));
    QCOMPARE(bytes.mid(3 * 22, 6), QByteArray("006095"));
    QCOMPARE(bytes.right(3), QByteArray("000"));

    // Every slot: one write of three characters, the gauge value, then 1 ms.
    QList<int> progress;
    const QList<ScheduleStep>& steps = stream.steps();
    QCOMPARE(steps.size(), 3 * 2048);
    for (int i = 0; i < 2048; ++i) {
        QCOMPARE(steps.at(3 * i).kind, ScheduleStep::Write);
        QCOMPARE(steps.at(3 * i).data.size(), 3);
        QCOMPARE(steps.at(3 * i + 1).kind, ScheduleStep::Progress);
        QCOMPARE(steps.at(3 * i + 2), (ScheduleStep{ScheduleStep::Pause, {}, 1}));
        progress << steps.at(3 * i + 1).value;
        // The filled text goes back into the image.
        QCOMPARE(image.slot(i).toLatin1(), steps.at(3 * i).data);
    }
    // Progress never decreases from 0 on the first slot: slot 1023 is at 49, slot 2046 at 99, and
    // only the last slot reaches 100.
    QCOMPARE(progress.at(0), 0);
    QCOMPARE(progress.at(1023), 49);
    QCOMPARE(progress.at(2046), 99);
    QCOMPARE(progress.at(2047), 100);
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));

    // The whole upload as a line sees it: announcement, stream, goodbye.
    RecordingLine line;
    play(Schedules::uploadAnnouncement().append(stream).append(Schedules::goodbye()), line);
    const QByteArray all = line.recorded().bytes();
    // Announcement and goodbye are 18 bytes each around the 6144 stream bytes, and the goodbye's
    // leading * follows the last slot directly.
    QCOMPARE(all.size(), 18 + 6144 + 18);
    QVERIFY(all.startsWith("*ccccccc#*catchit#000"));
    QCOMPARE(all.mid(18 + 6144, 1), QByteArray("*"));
}

void TestSchedules::playReportsProgressInOrder()
{
    Schedule s;
    // The calls chain on the same Schedule. Both progress values reach the callback in order,
    // while the recording equals the schedule with progress removed.
    s.write("a").progress(10).pause(5).progress(20).write("b");
    RecordingLine line;
    QList<int> seen;
    play(s, line, [&](int value) { seen << value; });
    QCOMPARE(seen, (QList<int>{10, 20}));
    QCOMPARE(line.recorded(), s.withoutProgress());
    // Without a callback the progress steps are skipped silently.
    line.clear();
    play(s, line);
    QCOMPARE(line.recorded().bytes(), QByteArray("ab"));
}

void TestSchedules::playStopsAtFailedWrite()
{
    RecordingLine line;
    // The fifth write fails, so play raises SerialError, whose text carries code 5, and stops.
    // Only *end (four writes) and the four 10 ms pauses after them are recorded: 40 ms.
    line.failAtWrite(5);
    try {
        play(Schedules::goodbye(), line);
        QFAIL("no error raised");
    } catch (const SerialError& error) {
        QCOMPARE(error.text(), QStringLiteral("WriteFile function failed (win error code: 5)"));
    }
    QCOMPARE(line.recorded().bytes(), QByteArray("*end"));
    QCOMPARE(line.recorded().totalPause(), 40);
}

void TestSchedules::dayDigit_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("digit");
    // dayDigit counts from Sunday as 0 to Saturday as 6; the leap-day row must give 4 for a
    // Thursday.
    QTest::newRow("Sunday") << QDate(2026, 12, 13) << 0;
    QTest::newRow("Monday") << QDate(2026, 12, 14) << 1;
    QTest::newRow("Wednesday") << QDate(2026, 12, 16) << 3;
    QTest::newRow("Saturday") << QDate(2026, 12, 19) << 6;
    QTest::newRow("leap day 2024 Thursday") << QDate(2024, 2, 29) << 4;
}

void TestSchedules::dayDigit()
{
    QFETCH(QDate, date);
    QFETCH(int, digit);
    QCOMPARE(Schedules::dayDigit(date), digit);
}

QTEST_GUILESS_MAIN(TestSchedules)
#include "tst_schedules.moc"
