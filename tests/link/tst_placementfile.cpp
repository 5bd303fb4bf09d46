/*
 * Exercises PlacementFile, which stores a port name and four integers (left, top, width, height)
 * as five CRLF-terminated lines, along with its helpers that turn port numbers into names and step
 * through them. Each test writes raw bytes into one file inside a temporary folder through
 * pathWith, then checks what countLines, read, write or the port helpers return or throw. init
 * runs before every test and deletes that file, so a test expecting a missing file sees none even
 * when an earlier test created it. Failures are checked by exception type and text:
 * ConversionError for bad numbers, FileError for file problems.
 */
#include "errors.h"
#include "placementfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestPlacementFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void countLines_data();
    void countLines();
    void countMissingFile();

    void readFiveLines();
    void readBadNumber_data();
    void readBadNumber();
    void readMissingFile();

    void writeIsByteExact();
    void writeIntoMissingFolder();

    void portNumberFromName_data();
    void portNumberFromName();
    void portNumberNonDigits_data();
    void portNumberNonDigits();

    void portArrows_data();
    void portArrows();

private:
    // Overwrites m_path with exactly the given bytes, truncating earlier content, and returns the
    // path. If the file cannot be opened, qFatal aborts the whole run rather than failing one
    // test. The local QFile closes when the function returns, so the bytes are written before the
    // caller reads them.
    QString pathWith(const QByteArray& content);
    // Made once per test object, so every test shares one folder; only the file inside it is reset
    // between tests.
    QTemporaryDir m_dir;
    QString m_path;
};

void TestPlacementFile::init()
{
    // QTest calls init before each test function; removing the file here keeps the missing-file
    // tests independent of the order tests run in.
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
    return m_path;
}

// The rows fix how lines are counted. A last line without a break still counts ("five, last
// unbroken" gives 5), bare LF separates lines like CRLF, lines with no characters count, and an
// empty file gives 0 rather than an empty optional.
void TestPlacementFile::countLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("count");

    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("four") << QByteArray("COM1\r\n1\r\n2\r\n3\r\n") << 4;
    QTest::newRow("five") << QByteArray("COM1\r\n1\r\n2\r\n3\r\n4\r\n") << 5;
    QTest::newRow("five, last unbroken") << QByteArray("COM1\r\n1\r\n2\r\n3\r\n4") << 5;
    QTest::newRow("six") << QByteArray("COM1\r\n1\r\n2\r\n3\r\n4\r\n5\r\n") << 6;
    QTest::newRow("LF only") << QByteArray("COM1\n1\n2\n3\n4\n") << 5;
    QTest::newRow("empty lines count") << QByteArray("\r\n\r\n\r\n\r\n\r\n") << 5;
}

void TestPlacementFile::countLines()
{
    QFETCH(QByteArray, content);
    QFETCH(int, count);
    // countLines returns an empty optional only when the file cannot be read. Every row here
    // writes a file, so a value must be present.
    const std::optional<int> counted = PlacementFile::countLines(pathWith(content));
    QVERIFY(counted.has_value());
    QCOMPARE(*counted, count);
}

void TestPlacementFile::countMissingFile()
{
    QVERIFY(!PlacementFile::countLines(m_path).has_value());
}

void TestPlacementFile::readFiveLines()
{
    // Negative and zero values are accepted, and the first line comes back unchanged as the port
    // name.
    const Placement p = PlacementFile::read(pathWith("COM12\r\n-25\r\n0\r\n801\r\n642\r\n"));
    QCOMPARE(p.portName, QStringLiteral("COM12"));
    QCOMPARE(p.left, -25);
    QCOMPARE(p.top, 0);
    QCOMPARE(p.width, 801);
    QCOMPARE(p.height, 642);
}

// keptLeft and keptTop are the values parsed before the bad line. In "width with space", left 10
// and top 20 were read before ' 3' failed, while a bad left line leaves both at 0. The messages
// show that a leading space, an empty line and a decimal point are all rejected, with the
// offending text quoted.
void TestPlacementFile::readBadNumber_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("keptLeft");
    QTest::addColumn<int>("keptTop");

    QTest::newRow("left") << QByteArray("COM3\r\nabc\r\n2\r\n3\r\n4\r\n")
                          << QStringLiteral("'abc' is not a valid integer value") << 0 << 0;
    QTest::newRow("width with space") << QByteArray("COM3\r\n10\r\n20\r\n 3\r\n4\r\n")
                                      << QStringLiteral("' 3' is not a valid integer value") << 10 << 20;
    QTest::newRow("empty height") << QByteArray("COM3\r\n10\r\n20\r\n30\r\n\r\n")
                                  << QStringLiteral("'' is not a valid integer value") << 10 << 20;
    QTest::newRow("decimal point") << QByteArray("COM3\r\n1.5\r\n20\r\n30\r\n40\r\n")
                                   << QStringLiteral("'1.5' is not a valid integer value") << 0 << 0;
}

void TestPlacementFile::readBadNumber()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(int, keptLeft);
    QFETCH(int, keptTop);

    // read fills this object through the pointer as it goes. After the exception it still holds
    // the port name and whichever numbers preceded the failing line.
    Placement partial;
    try {
        PlacementFile::read(pathWith(content), &partial);
        QFAIL("no error raised");
    } catch (const ConversionError& error) {
        QCOMPARE(error.text(), message);
    }
    // The caller shows what was read before the bad line.
    QCOMPARE(partial.portName, QStringLiteral("COM3"));
    QCOMPARE(partial.left, keptLeft);
    QCOMPARE(partial.top, keptTop);
}

void TestPlacementFile::readMissingFile()
{
    try {
        PlacementFile::read(m_path);
        QFAIL("no error raised");
    } catch (const FileError& error) {
        QCOMPARE(error.text(), QStringLiteral("File not found"));
    }
}

// Checks exact bytes: CRLF after every value, including the last. Writing over a six-line file
// must truncate it rather than leave its tail behind. The re-read and the line count of 5 confirm
// that write and read agree on the format.
void TestPlacementFile::writeIsByteExact()
{
    PlacementFile::write(m_path, Placement{QStringLiteral("COM1"), 111, -42, 801, 642});
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("COM1\r\n111\r\n-42\r\n801\r\n642\r\n"));
    file.close();

    // Overwriting a longer file leaves nothing of it behind.
    pathWith("COM200\r\n123456\r\n123456\r\n123456\r\n123456\r\n123456\r\n");
    PlacementFile::write(m_path, Placement{QStringLiteral("COM7"), 0, 0, 425, 158});
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("COM7\r\n0\r\n0\r\n425\r\n158\r\n"));
    file.close();

    const Placement back = PlacementFile::read(m_path);
    QCOMPARE(back.portName, QStringLiteral("COM7"));
    QCOMPARE(back.width, 425);
    QCOMPARE(PlacementFile::countLines(m_path), std::optional<int>(5));
}

void TestPlacementFile::writeIntoMissingFolder()
{
    // The folders in this path do not exist, and write must report that as FileError.
    QVERIFY_THROWS_EXCEPTION(FileError,
                             PlacementFile::write(m_dir.filePath(QStringLiteral("no/such/dir/monitorK2.ini")),
                                                  Placement{QStringLiteral("COM1"), 0, 0, 425, 158}));
}

// The rows show the rule. The characters after the first three are parsed as the number when there
// are one to three of them, and leading zeros drop (COM007 gives 7). Four digits, no remainder, an
// empty name or a device path keep the current number. The prefix itself is never compared, so
// XYZ42 still gives 42.
void TestPlacementFile::portNumberFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("number");

    QTest::newRow("COM7") << QStringLiteral("COM7") << 1 << 7;
    QTest::newRow("COM12") << QStringLiteral("COM12") << 1 << 12;
    QTest::newRow("COM123") << QStringLiteral("COM123") << 1 << 123;
    QTest::newRow("COM1234 keeps current") << QStringLiteral("COM1234") << 1 << 1;
    QTest::newRow("COM keeps current") << QStringLiteral("COM") << 5 << 5;
    QTest::newRow("empty keeps current") << QString() << 9 << 9;
    QTest::newRow("path keeps current") << QStringLiteral("/dev/ttyUSB0") << 1 << 1;
    QTest::newRow("prefix not examined") << QStringLiteral("XYZ42") << 1 << 42;
    QTest::newRow("leading zero") << QStringLiteral("COM007") << 1 << 7;
}

void TestPlacementFile::portNumberFromName()
{
    QFETCH(QString, name);
    QFETCH(int, current);
    QFETCH(int, number);
    QCOMPARE(PlacementFile::portNumberFromName(name, current), number);
}

// A short remainder that is not a plain digit string throws ConversionError quoting the remainder.
// A sign and a leading space count as non-digits.
void TestPlacementFile::portNumberNonDigits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("letter") << QStringLiteral("COMx") << QStringLiteral("'x' is not a valid integer value");
    QTest::newRow("sign") << QStringLiteral("COM-1") << QStringLiteral("'-1' is not a valid integer value");
    QTest::newRow("space") << QStringLiteral("COM 12")
                           << QStringLiteral("' 12' is not a valid integer value");
}

void TestPlacementFile::portNumberNonDigits()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    try {
        PlacementFile::portNumberFromName(name, 1);
        QFAIL("no error raised");
    } catch (const ConversionError& error) {
        QCOMPARE(error.text(), message);
    }
}

// Port numbers form a ring from 1 to 255: the next of 255 wraps to 1, the previous of 1 wraps to
// 255, and other numbers move by one.
void TestPlacementFile::portArrows_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("previous");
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
    // portName puts the number after COM, checked on the neighbour value so wrapped results are
    // covered too.
    QCOMPARE(PlacementFile::portName(next), QStringLiteral("COM%1").arg(next));
}

QTEST_GUILESS_MAIN(TestPlacementFile)
#include "tst_placementfile.moc"
