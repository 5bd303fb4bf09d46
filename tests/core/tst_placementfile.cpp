/*
 * Exercises PlacementFile, which keeps a port name and a window's Left, Top, Width and Height as
 * five text lines. The read tests write raw bytes through pathWith to one path in a shared
 * temporary folder. They then check what the Reading reports: the kind of file found, how many
 * fields were taken before the first bad one, and the error text. frameOnScreen is given a Reading
 * built by hand and checks when its frame is kept, filled in from the current frame, or replaced
 * by the fallback. Further tests cover byte-exact writing, refusal of port names with control
 * characters, and the mapping between port names and the numbers 1 to 255.
 */
#include "core/errors.h"
#include "core/placementfile.h"
#include "tests/support/controlcharacters.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <sys/stat.h>

using Found = PlacementFile::Reading::Found;
// Registers Found with the meta-type system so it can be a data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Found)

class TestPlacementFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function; the folder lives as long as the test object, so a file left
    // by an earlier test is removed here and each test starts with nothing at m_path.
    void init();

    void read_data();
    void read();
    void readMissingFile();
    void readUnreadable();
    void readStopsAtWhatAFileCanHold();

    void frameOnScreen_data();
    void frameOnScreen();

    void writeIsByteExact();
    void writeIntoMissingFolder();
    void portNameWithControlCharactersNeverTaken_data();
    void portNameWithControlCharactersNeverTaken();

    void portNumberFromName_data();
    void portNumberFromName();
    void portNumberNonDigits_data();
    void portNumberNonDigits();

    void portArrows_data();
    void portArrows();

private:
    // Writes content to m_path, replacing whatever was there, and returns that path.
    QString pathWith(const QByteArray& content);
    // One temporary folder shared by all test functions and removed with its contents when the
    // object is destroyed.
    QTemporaryDir m_dir;
    QString m_path;
};

void TestPlacementFile::init()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("konfiguratorK2.ini"));
    QFile::remove(m_path);
}

QString TestPlacementFile::pathWith(const QByteArray& content)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the test file");
    file.write(content);
    // The QFile closes as it goes out of scope on return, so the bytes are on disk before the
    // caller reads the path.
    return m_path;
}

void TestPlacementFile::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Found>("found");
    // fieldsRead counts the port name as the first field, so 5 means a whole record and 1 means
    // only the port name was taken.
    QTest::addColumn<int>("fieldsRead");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QList<int>>("numbers"); // the fields read after the port name
    QTest::addColumn<QString>("error");

    const QString none;
    // Whole records: every field is read and there is no error.
    QTest::newRow("five") << QByteArray("COM12\r\n-25\r\n0\r\n801\r\n642\r\n") << Found::FiveLines << 5
                          << "COM12" << QList<int>{-25, 0, 801, 642} << none;
    QTest::newRow("five, last unbroken") << QByteArray("COM1\r\n1\r\n2\r\n3\r\n4") << Found::FiveLines << 5
                                         << "COM1" << QList<int>{1, 2, 3, 4} << none;
    QTest::newRow("LF only") << QByteArray("COM1\n1\n2\n3\n4\n") << Found::FiveLines << 5 << "COM1"
                             << QList<int>{1, 2, 3, 4} << none;
    // Line ends may be LF, CR or CR LF, mixed within one file, and the last line needs no end at
    // all.
    QTest::newRow("lone CR") << QByteArray("COM1\r1\r2\n3\r\n4") << Found::FiveLines << 5 << "COM1"
                             << QList<int>{1, 2, 3, 4} << none;
    // Port-name bytes are decoded as Windows-1250, as the expected name shows.
    QTest::newRow("Windows-1250 port name")
        << QByteArray("COM\xb9\r\n1\r\n2\r\n3\r\n4\r\n") << Found::FiveLines << 5 << QStringLiteral("COMą")
        << QList<int>{1, 2, 3, 4} << none;
    // Each number must fit a 32-bit int, and both bounds are accepted.
    QTest::newRow("32-bit extremes") << QByteArray(
                                            "COM1\r\n-2147483648\r\n2147483647\r\n2147483647\r\n-1\r\n")
                                     << Found::FiveLines << 5 << "COM1"
                                     << QList<int>{INT_MIN, INT_MAX, INT_MAX, -1} << none;

    // Any line count other than five gives OtherLength with no field read; a trailing blank line
    // counts as a sixth line.
    QTest::newRow("empty") << QByteArray() << Found::OtherLength << 0 << none << QList<int>{} << none;
    QTest::newRow("four") << QByteArray("COM1\r\n1\r\n2\r\n3\r\n") << Found::OtherLength << 0 << none
                          << QList<int>{} << none;
    QTest::newRow("six") << QByteArray("COM1\r\n1\r\n2\r\n3\r\n4\r\n5\r\n") << Found::OtherLength << 0 << none
                         << QList<int>{} << none;
    QTest::newRow("five and a blank") << QByteArray("COM1\r\n1\r\n2\r\n3\r\n4\r\n\r\n") << Found::OtherLength
                                      << 0 << none << QList<int>{} << none;
    // Five lines, but more than a placement file can hold: not read.
    QTest::newRow("oversized") << QByteArray(PlacementFile::MaxSize, '1') + "\r\n1\r\n2\r\n3\r\n4"
                               << Found::OtherLength << 0 << none << QList<int>{} << none;

    // A bad line ends the reading; the fields before it are kept.
    QTest::newRow("bad left") << QByteArray("COM3\r\nabc\r\n2\r\n3\r\n4\r\n") << Found::FiveLines << 1
                              << "COM3" << QList<int>{} << "'abc' is not a valid integer value";
    // Spaces are not trimmed: port, Left and Top make 3 fields, Width stops the reading, and
    // Height stays 0.
    QTest::newRow("width with space")
        << QByteArray("COM3\r\n10\r\n20\r\n 3\r\n4\r\n") << Found::FiveLines << 3 << "COM3"
        << QList<int>{10, 20} << "' 3' is not a valid integer value";
    // An empty line is a bad number, not a zero.
    QTest::newRow("empty height") << QByteArray("COM3\r\n10\r\n20\r\n30\r\n\r\n") << Found::FiveLines << 4
                                  << "COM3" << QList<int>{10, 20, 30} << "'' is not a valid integer value";
    QTest::newRow("decimal point") << QByteArray("COM3\r\n1.5\r\n20\r\n30\r\n40\r\n") << Found::FiveLines << 1
                                   << "COM3" << QList<int>{} << "'1.5' is not a valid integer value";
    // 2147483648 is one past INT_MAX, so the Top line fails and only Left, 1, is kept.
    QTest::newRow("past 32 bits") << QByteArray("COM3\r\n1\r\n2147483648\r\n30\r\n40\r\n") << Found::FiveLines
                                  << 2 << "COM3" << QList<int>{1}
                                  << "'2147483648' is not a valid integer value";
    // Five blank lines still count as FiveLines: the empty port name is taken, then the empty Left
    // line ends the reading.
    QTest::newRow("all blank") << QByteArray("\r\n\r\n\r\n\r\n\r\n") << Found::FiveLines << 1 << ""
                               << QList<int>{} << "'' is not a valid integer value";
}

void TestPlacementFile::read()
{
    QFETCH(QByteArray, content);
    QFETCH(Found, found);
    QFETCH(int, fieldsRead);
    QFETCH(QString, port);
    QFETCH(QList<int>, numbers);
    QFETCH(QString, error);

    const PlacementFile::Reading reading = PlacementFile::read(pathWith(content));
    QCOMPARE(reading.found, found);
    QCOMPARE(reading.fieldsRead, fieldsRead);
    QCOMPARE(reading.placement.portName, port);
    const Placement& p = reading.placement;
    // Fields after the listed ones must still be 0, so a reading that stops leaves the later
    // fields untouched.
    const QList<int> fields{p.left, p.top, p.width, p.height};
    QCOMPARE(fields.mid(0, numbers.size()), numbers);
    for (qsizetype i = numbers.size(); i < fields.size(); ++i)
        QCOMPARE(fields.at(i), 0);
    // A reading without an error compares as an empty text.
    QCOMPARE(reading.error ? reading.error->text() : QString(), error);
}

void TestPlacementFile::readMissingFile()
{
    // With no file at the path, the reading reports NoFile instead of throwing.
    const PlacementFile::Reading reading = PlacementFile::read(m_path);
    QCOMPARE(reading.found, Found::NoFile);
    QCOMPARE(reading.fieldsRead, 0);
}

void TestPlacementFile::readUnreadable()
{
    // A folder stands at the path, so something exists there but cannot be read as a file; this
    // must throw FileError rather than report NoFile.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("konfiguratorK2.ini")));
    QVERIFY_THROWS_EXCEPTION(FileError, PlacementFile::read(m_path));
    // init removes only files, so the folder is removed here to free the path for later tests.
    QVERIFY(QDir(m_dir.path()).rmdir(QStringLiteral("konfiguratorK2.ini")));
}

// Whatever stands at the path (a huge file, a pipe that never ends), no more is read
// than a placement file can hold: the reading returns while the writer still has more.
void TestPlacementFile::readStopsAtWhatAFileCanHold()
{
    // A FIFO at the path: a reader that waited for the end of the stream would block until the
    // writer thread finished.
    QVERIFY(mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0);
    QSemaphore readerDone;
    // Set by the writer only when the reader has not finished within ten seconds after the flush,
    // that is, when the reading returned only because the pipe was closed.
    bool writerClosedFirst = false;
    QThread* writer = QThread::create([&] {
        QFile pipe(m_path);
        if (!pipe.open(QIODevice::WriteOnly))
            return;
        const QByteArray line = QByteArray(1000, '7') + "\r\n";
        // Writes lines of 1002 bytes until more than MaxSize bytes have gone out, so the stream
        // always holds more than the bound.
        for (qint64 written = 0; written <= PlacementFile::MaxSize; written += line.size())
            pipe.write(line);
        pipe.flush();
        // An unbounded reader waits for the end of the stream, which comes only here.
        if (!readerDone.tryAcquire(1, 10000))
            writerClosedFirst = true;
    });
    writer->start();
    // This open pairs with the writer's open of the FIFO; a bounded read returns once it has taken
    // what a placement file can hold, while the writer still has its end open.
    const PlacementFile::Reading reading = PlacementFile::read(m_path);
    // Lets the writer go, so it exits and closes its end.
    readerDone.release();
    // Twenty seconds covers the writer's ten-second wait with room to spare.
    QVERIFY(writer->wait(20000));
    delete writer;
    QVERIFY(!writerClosedFirst);
    // Data past the bound makes the reading OtherLength, like the oversized row.
    QCOMPARE(reading.found, Found::OtherLength);
    QVERIFY(QFile::remove(m_path));
}

void TestPlacementFile::frameOnScreen_data()
{
    QTest::addColumn<int>("fieldsRead");
    QTest::addColumn<QList<int>>("read"); // Left, Top, Width, Height in the file
    QTest::addColumn<QRect>("frame");

    // On a 1024 x 768 screen, over the designed 241, 159, 800 x 600; the fallback is 111, 42, 801 x 642.
    const QRect fallback(111, 42, 801, 642);
    // A frame is kept when it is no larger than the screen and its centre lies on the screen, even
    // if part of it hangs off, as Top -20 shows.
    QTest::newRow("on the screen") << 5 << QList<int>{10, -20, 900, 700} << QRect(10, -20, 900, 700);
    QTest::newRow("the whole screen") << 5 << QList<int>{0, 0, 1024, 768} << QRect(0, 0, 1024, 768);
    QTest::newRow("small") << 5 << QList<int>{5, 6, 7, 8} << QRect(5, 6, 7, 8);
    // The centre x is -400 + 800/2 = 0, the screen's first column, so the frame is kept; at -401
    // the centre is -1 and the fallback is used.
    QTest::newRow("centre on the left edge")
        << 5 << QList<int>{-400, 0, 800, 600} << QRect(-400, 0, 800, 600);
    QTest::newRow("centre past the left edge") << 5 << QList<int>{-401, 0, 800, 600} << fallback;
    // The centre y is 467 + 600/2 = 767, the last row of a 768-row screen; at 468 it is 768, one
    // row off.
    QTest::newRow("centre on the bottom edge")
        << 5 << QList<int>{0, 467, 800, 600} << QRect(0, 467, 800, 600);
    QTest::newRow("centre past the bottom edge") << 5 << QList<int>{0, 468, 800, 600} << fallback;
    // At Left 1024 the centre is 1424, past the right edge.
    QTest::newRow("off to the right") << 5 << QList<int>{1024, 0, 800, 600} << fallback;
    // A width or height larger than the screen's gives the fallback even when the centre is on the
    // screen.
    QTest::newRow("one pixel wider than the screen") << 5 << QList<int>{0, 0, 1025, 600} << fallback;
    QTest::newRow("one pixel taller than the screen") << 5 << QList<int>{0, 0, 800, 769} << fallback;
    // Extreme values, where Left plus half the width cannot be held in an int, must still end in
    // the fallback.
    QTest::newRow("largest width and height") << 5 << QList<int>{10, 20, INT_MAX, INT_MAX} << fallback;
    QTest::newRow("smallest width and height") << 5 << QList<int>{10, 20, INT_MIN, INT_MIN} << fallback;
    QTest::newRow("largest place") << 5 << QList<int>{INT_MAX, INT_MAX, 800, 600} << fallback;
    QTest::newRow("smallest place") << 5 << QList<int>{INT_MIN, INT_MIN, 800, 600} << fallback;
    // Width and height must be positive.
    QTest::newRow("no width") << 5 << QList<int>{10, 20, 0, 600} << fallback;
    QTest::newRow("negative height") << 5 << QList<int>{10, 20, 800, -1} << fallback;
    // Fields not read keep the current frame's.
    QTest::newRow("Left and Top read") << 3 << QList<int>{5, 6, 0, 0} << QRect(5, 6, 800, 600);
    // With only the port name read, the current frame comes back whole.
    QTest::newRow("port name only") << 1 << QList<int>{} << QRect(241, 159, 800, 600);
    // Top is taken from the current frame as 159, while Left INT_MIN puts the centre far off the
    // screen.
    QTest::newRow("Left read, off the screen") << 2 << QList<int>{INT_MIN} << fallback;
}

void TestPlacementFile::frameOnScreen()
{
    QFETCH(int, fieldsRead);
    QFETCH(QList<int>, read);
    QFETCH(QRect, frame);

    // The Reading is built by hand, so these rows test only the placing and not the parsing.
    PlacementFile::Reading reading;
    reading.found = Found::FiveLines;
    reading.fieldsRead = fieldsRead;
    // Pads short rows with zeros up to four fields; fieldsRead decides which of them count.
    read.resize(4);
    reading.placement = Placement{QStringLiteral("COM1"), read[0], read[1], read[2], read[3]};
    // After the reading come the frame 241, 159, 800 x 600 that fills unread fields, then the
    // screen, then the fallback.
    QCOMPARE(PlacementFile::frameOnScreen(reading, QRect(241, 159, 800, 600), QRect(0, 0, 1024, 768),
                                          QRect(111, 42, 801, 642)),
             frame);
}

void TestPlacementFile::writeIsByteExact()
{
    PlacementFile::write(m_path, Placement{QStringLiteral("COM1"), 111, -42, 801, 642});
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Each field becomes a decimal line, and every line, the last one included, ends in CR LF.
    QCOMPARE(file.readAll(), QByteArray("COM1\r\n111\r\n-42\r\n801\r\n642\r\n"));
    file.close();

    // Overwriting a longer file leaves nothing of it behind.
    pathWith("COM200\r\n123456\r\n123456\r\n123456\r\n123456\r\n123456\r\n");
    // The earlier file held six longer lines, so write must truncate rather than overwrite in
    // place.
    PlacementFile::write(m_path, Placement{QStringLiteral("COM7"), 0, 0, 425, 158});
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("COM7\r\n0\r\n0\r\n425\r\n158\r\n"));
    file.close();

    // The record built from a frame gives the same bytes, and reads back whole.
    PlacementFile::write(m_path, QStringLiteral("COM7"), QRect(0, 0, 425, 158));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("COM7\r\n0\r\n0\r\n425\r\n158\r\n"));
    file.close();
    // The written file reads back as a whole record.
    const PlacementFile::Reading back = PlacementFile::read(m_path);
    QCOMPARE(back.fieldsRead, 5);
    QCOMPARE(back.placement.portName, QStringLiteral("COM7"));
    QCOMPARE(back.placement.width, 425);
}

void TestPlacementFile::writeIntoMissingFolder()
{
    // write does not create missing folders; it throws FileError.
    QVERIFY_THROWS_EXCEPTION(FileError,
                             PlacementFile::write(m_dir.filePath(QStringLiteral("no/such/dir/monitorK2.ini")),
                                                  Placement{QStringLiteral("COM1"), 0, 0, 425, 158}));
}

// A port name with a control character is never written: the file as it was stays, and
// so it reads as five lines still. Nor is it taken from a file: such a file is left
// alone until closing rewrites it.
void TestPlacementFile::portNameWithControlCharactersNeverTaken_data()
{
    // The shared rows supply the name column fetched by the test.
    ControlCharacters::addRows(QStringLiteral("/dev/ttyUSB0"));
}

void TestPlacementFile::portNameWithControlCharactersNeverTaken()
{
    QFETCH(QString, name);
    const QByteArray before("COM3\r\n1\r\n2\r\n300\r\n400\r\n");
    pathWith(before);
    // The name fails the printable check before any write is tried.
    QVERIFY(!PlacementFile::isPrintablePortName(name));
    // write throws before touching the file, so the earlier five lines must still be there
    // unchanged.
    QVERIFY_THROWS_EXCEPTION(KelvorError, PlacementFile::write(m_path, Placement{name, 0, 0, 425, 158}));
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // Spaces, slashes and non-ASCII letters do not make a name unprintable.
    QVERIFY(PlacementFile::isPrintablePortName(QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R ąę-if00")));

    // Written by hand, as far as a line can hold it.
    const QByteArray bytes = name.toLatin1();
    if (std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x20 || c == 0x7f; })) {
        pathWith(bytes + "\r\n1\r\n2\r\n300\r\n400\r\n");
        const PlacementFile::Reading reading = PlacementFile::read(m_path);
        // A file whose port line holds such a byte is not taken at all, so no field is read.
        QCOMPARE(reading.found, Found::OtherLength);
        QCOMPARE(reading.fieldsRead, 0);
    }
}

void TestPlacementFile::portNumberFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("number");

    // The rows show that the characters after the first three are parsed only when there are one
    // to three of them; a shorter or longer name, or a path, returns current unchanged.
    QTest::newRow("COM7") << QStringLiteral("COM7") << 1 << 7;
    QTest::newRow("COM12") << QStringLiteral("COM12") << 1 << 12;
    QTest::newRow("COM123") << QStringLiteral("COM123") << 1 << 123;
    QTest::newRow("COM1234 keeps current") << QStringLiteral("COM1234") << 1 << 1;
    QTest::newRow("COM keeps current") << QStringLiteral("COM") << 5 << 5;
    QTest::newRow("empty keeps current") << QString() << 9 << 9;
    QTest::newRow("path keeps current") << QStringLiteral("/dev/ttyUSB0") << 1 << 1;
    // The first three characters are skipped, whatever they are.
    QTest::newRow("prefix not examined") << QStringLiteral("XYZ42") << 1 << 42;
    // Leading zeros are accepted: 007 gives 7.
    QTest::newRow("leading zero") << QStringLiteral("COM007") << 1 << 7;
}

void TestPlacementFile::portNumberFromName()
{
    QFETCH(QString, name);
    QFETCH(int, current);
    QFETCH(int, number);
    QCOMPARE(PlacementFile::portNumberFromName(name, current), number);
}

void TestPlacementFile::portNumberNonDigits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // When the part after the first three characters is not all digits, a ConversionError quoting
    // that part is thrown; a sign or a space counts as a non-digit.
    QTest::newRow("letter") << QStringLiteral("COMx") << QStringLiteral("'x' is not a valid integer value");
    QTest::newRow("sign") << QStringLiteral("COM-1") << QStringLiteral("'-1' is not a valid integer value");
    QTest::newRow("space") << QStringLiteral("COM 12")
                           << QStringLiteral("' 12' is not a valid integer value");
}

void TestPlacementFile::portNumberNonDigits()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    // Only ConversionError is caught here; any other exception escapes and fails the test.
    try {
        PlacementFile::portNumberFromName(name, 1);
        QFAIL("no error raised");
    } catch (const ConversionError& error) {
        QCOMPARE(error.text(), message);
    }
}

void TestPlacementFile::portArrows_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("previous");
    // Numbers run from 1 to 255 and wrap both ways: 1 follows 255, and 255 comes before 1.
    QTest::newRow("1") << 1 << 2 << 255;
    QTest::newRow("2") << 2 << 3 << 1;
    QTest::newRow("128") << 128 << 129 << 127;
    QTest::newRow("254") << 254 << 255 << 253;
    QTest::newRow("255") << 255 << 1 << 254;
}

void TestPlacementFile::portArrows()
{
    QFETCH(int, number);
    QFETCH(int, next);
    QFETCH(int, previous);
    QCOMPARE(PlacementFile::nextPortNumber(number), next);
    QCOMPARE(PlacementFile::previousPortNumber(number), previous);
    // portName gives COM followed by the number, with no padding.
    QCOMPARE(PlacementFile::portName(next), QStringLiteral("COM%1").arg(next));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestPlacementFile)
#include "tst_placementfile.moc"
