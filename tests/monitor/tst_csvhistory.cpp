/*
 * Checks that CsvHistory reads the monitor's CSV logs into HistorySample values, and that
 * SeriesReduction turns those samples into plotted points and alarm periods. Most cases pair a
 * _data function, which builds rows or whole files, with a slot that writes the bytes to a
 * QTemporaryDir or passes them straight to readLog. The slot then compares each sample's time,
 * temperature, pH and alarm. Rows hold only a time of day, so many cases pin down how each row is
 * dated from the file name's creation moment: across midnight, after pauses and through
 * daylight-saving changes. The reduction cases use seeded random series, so every run sees the
 * same data.
 */
#include "status/csvhistory.h"
#include "status/csvlog.h"
#include "status/seriesreduction.h"
#include "tests/monitor/monitortestdata.h"

#include <QDir>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <bit>
#include <charconv>
#include <cstdio>

namespace {

// Locale given to CsvHistory in most cases; the fixed rows below write their decimals with a comma
// to match it.
const QLocale Polish(QLocale::Polish, QLocale::Poland);
// Three rows of one log: the first keeps its seconds, the later ones give only a minute, and
// Row2's 00:00 follows 23:59, so it belongs to the next day. Row1 is the only one with the alarm
// ON; ten 0/1 output fields follow the alarm field.
const QByteArray Row0 = "23:58:10;25,3;7,02;OFF;1;0;1;0;0;0;1;0;1;0\r\n";
const QByteArray Row1 = "23:59;26,1;6,95;ON;1;0;1;0;0;0;1;0;1;0\r\n";
const QByteArray Row2 = "00:00;24,8;7,10;OFF;0;0;1;0;0;0;1;0;1;0\r\n";

// Local-time milliseconds since the epoch for a moment in March 2024; the seconds default to 0, so
// at(1, 0, i) is minute i of 1 March.
qint64 at(int day, int h, int m, int s = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(h, m, s)).toMSecsSinceEpoch();
}

// Reports failure both when the file cannot be opened and when fewer bytes than given are written,
// so QVERIFY stops a case whose files were not set up.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Builds the state that CsvLog::logStep receives, with texts that use a decimal point and the same
// ten letters on every step; minute and previous are the controller's minute keys for this step
// and the step before.
MonitorState frameState(const QString& temperature, const QString& ph, int alarm, const QString& minute,
                        const QString& previous)
{
    MonitorState s;
    s.temperatureText = temperature;
    s.phText = ph;
    s.letters = {"G", "-", "C", "-", "L", "-", "B", "-", "2", "3"};
    s.temperatureAlarm = alarm;
    s.minuteKey = minute;
    s.previousMinuteKey = previous;
    return s;
}

} // namespace

// Each slot ending in _data supplies the rows for the slot of the same name without the suffix.
class TestCsvHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsFile_data();
    void readsFile();
    void readsRowsAsBefore_data();
    void readsRowsAsBefore();
    void readsNumbersExactly();
    void folderSkipsAndSorts();
    void readsWhatTheLogWrote_data();
    void readsWhatTheLogWrote();
    void datesRows_data();
    void datesRows();
    void reductionKeepsEveryExtreme_data();
    void reductionKeepsEveryExtreme();
    void reductionOfFewSamplesKeepsAll();
    void alarmPeriods_data();
    void alarmPeriods();
};

// Each row gives a file name, its bytes, whether readFile should report success, and the sample
// times expected from it.
void TestCsvHistory::readsFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QList<qint64>>("times");

    const QByteArray header = CsvLog::header();
    // The third time falls on 13 March because 00:00 comes after 23:59 in the same log.
    const QList<qint64> three = {at(12, 23, 58, 10), at(12, 23, 59), at(13, 0, 0)};
    QTest::newRow("own log across midnight")
        << "12.03.2024 {235810}.csv" << header + Row0 + Row1 + Row2 << true << three;
    // A name with a second date and time after the spaces still dates the rows from its first
    // part, so the times are the same three.
    QTest::newRow("finished log's name")
        << "12.03.2024 {235810}    13.03.2024 {000412}.csv" << header + Row0 + Row1 + Row2 << true << three;
    // A cut-off last line is dropped, but the file as a whole still counts as readable.
    QTest::newRow("truncated last line") << "12.03.2024 {235810}.csv" << header + Row0 + Row1 + "00:00;24,8;7"
                                         << true << QList<qint64>{three[0], three[1]};
    // Chopping two bytes removes the CR LF, and the row is still read.
    QTest::newRow("last row without its line end")
        << "12.03.2024 {235810}.csv" << header + Row0 + Row1 + Row2.chopped(2) << true << three;
    // A row whose temperature is not a number is skipped on its own; the rows around it keep their
    // times.
    QTest::newRow("bad row in between is left out")
        << "12.03.2024 {235810}.csv" << header + Row0 + "23:59;x;7,00;OFF;1;0;1;0;0;0;1;0;1;0\r\n" + Row2
        << true << QList<qint64>{three[0], three[2]};
    // Infinity, NaN, an exponent, two commas and a lone dash are all refused, each as one skipped
    // row.
    QTest::newRow("numbers the log never writes are left out")
        << "12.03.2024 {235810}.csv"
        << header + Row0 + "23:59;inf;7,00;OFF;1;0;1;0;0;0;1;0;1;0\r\n" +
               "23:59;25,3;nan;OFF;1;0;1;0;0;0;1;0;1;0\r\n" + "23:59;2e1;7,00;OFF;1;0;1;0;0;0;1;0;1;0\r\n" +
               "23:59;25,3,1;7,00;OFF;1;0;1;0;0;0;1;0;1;0\r\n" + "23:59;-;7,00;OFF;1;0;1;0;0;0;1;0;1;0\r\n" +
               Row2
        << true << QList<qint64>{three[0], three[2]};
    // A header with no rows is readable but gives no samples, unlike an empty file.
    QTest::newRow("header only") << "12.03.2024 {235810}.csv" << header << true << QList<qint64>{};
    QTest::newRow("empty file") << "12.03.2024 {235810}.csv" << QByteArray() << false << QList<qint64>{};
    // Column names spelled with non-ASCII letters and stored as UTF-8 do not match the bytes of
    // CsvLog::header(), so the whole file is refused.
    QTest::newRow("another encoding") << "12.03.2024 {235810}.csv"
                                      << QStringLiteral("Godzina;Temp.;PH;Alarm;Grzałka;Wiatrak;CO2;Pompka;"
                                                        "LED;Ośw. A;Ośw. B;Timer 1;Timer 2;Timer 3\r\n")
                                                 .toUtf8() +
                                             Row0
                                      << false << QList<qint64>{};
    QTest::newRow("another program's file")
        << "12.03.2024 {235810}.csv" << QByteArray("date,temp\n2024-03-12,25.3\n") << false
        << QList<qint64>{};
    // A valid header and row are not enough: without a date in the name the file is refused.
    QTest::newRow("name without a date") << "pomiary.csv" << header + Row0 << false << QList<qint64>{};
}

void TestCsvHistory::readsFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QFETCH(QList<qint64>, times);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(write(path, bytes));

    std::vector<HistorySample> samples;
    // A fresh reader built only from the locale is used for each row.
    QCOMPARE(CsvHistory(Polish).readFile(path, samples), readable);
    QList<qint64> got;
    for (const HistorySample& s : samples)
        got << s.msecs;
    QCOMPARE(got, times);
    // Every row above that yields samples starts with Row0, so the first sample's values can be
    // checked in all of them.
    if (!samples.empty()) {
        QCOMPARE(samples[0].temperature, 25.3f);
        QCOMPARE(samples[0].ph, 7.02f);
        QCOMPARE(samples[0].alarm, false);
    }
    // Only where the second sample is Row1's 23:59, which the bad-row case skips, is its alarm
    // expected on.
    if (samples.size() > 1 && samples[1].msecs == at(12, 23, 59))
        QCOMPARE(samples[1].alarm, true);
}

// Which rows a log gives and with what values, for rows the monitor never writes as well:
// each sample as "seconds after the creation/temperature/pH/alarm".
void TestCsvHistory::readsRowsAsBefore_data()
{
    // Bytes that follow CsvLog::header() in the log.
    QTest::addColumn<QByteArray>("rows"); // after the header
    QTest::addColumn<QStringList>("samples");

    // The ten output fields that come after the alarm in every well-formed row.
    const QByteArray outputs = ";1;0;1;0;0;0;1;0;1;0";
    // Joins the four leading fields and the outputs into one row with no line end, so each case
    // chooses its own.
    const auto row = [&](const QByteArray& time, const QByteArray& t, const QByteArray& ph,
                         const QByteArray& alarm = "OFF") -> QByteArray {
        return time + ';' + t + ';' + ph + ';' + alarm + outputs;
    };
    // The float values print with nine significant digits, so 25,3 shows as 25.2999992, the float
    // nearest to 25.3.
    QTest::newRow("CRLF, LF and no end on the last")
        << row("10:00:01", "25,3", "7,02") + "\r\n" + row("10:00:02", "25,4", "7,03", "ON") + "\n" +
               row("10:00:03", "-1,5", "0")
        << QStringList{"1/25.2999992/7.01999998/0", "2/25.3999996/7.03000021/1", "3/-1.5/0/0"};
    // The first row ends in CR CR LF, and the second has a bare CR in the middle of it, so neither
    // splits into a valid row; only the third row survives.
    QTest::newRow("a lone CR or one too many is no row end")
        << row("10:00:01", "25,3", "7,02") + "\r\r\n" + row("10:00:02", "25,3", "7,02") + "\r" + outputs +
               "\n" + row("10:00:03", "25,3", "7,02") + "\r\n"
        << QStringList{"3/25.2999992/7.01999998/0"};
    // A leading + or -, a missing integer or fraction part, leading zeros and a point instead of
    // the comma are accepted; -0 keeps its sign, and numbers of up to 14 digits are read.
    QTest::newRow("signs, separators and zeros")
        << row("10:00:01", "+2,5", "-0") + "\n" + row("10:00:02", ",5", "5,") + "\n" +
               row("10:00:03", "-,25", "007.50") + "\n" +
               row("10:00:04", "12345678901234", "0,000000000001") + "\n" +
               row("10:00:05", "-0,00000000001", "99999999999999") + "\n"
        << QStringList{"1/2.5/-0/0", "2/0.5/5/0", "3/-0.25/7.5/0", "4/1.2345679e+13/9.99999996e-13/0",
                       "5/-9.99999996e-12/1e+14/0"};
    // Only rows 11 and 12 pass: 15 characters, sign included, is the most accepted, so
    // "1234567890123456" and "+123456789012345" are refused. Spaces, hex, a lone comma and mixed
    // separators are refused as well.
    QTest::newRow("numbers not as written")
        << row("10:00:01", "", "7") + "\n" + row("10:00:02", "7", "-") + "\n" + row("10:00:03", "+-1", "7") +
               "\n" + row("10:00:04", "1-", "7") + "\n" + row("10:00:05", "1,2,3", "7") + "\n" +
               row("10:00:06", "1,2.3", "7") + "\n" + row("10:00:07", "1e3", "7") + "\n" +
               row("10:00:08", "inf", "7") + "\n" + row("10:00:09", " 1", "7") + "\n" +
               row("10:00:10", "1 ", "7") + "\n" + row("10:00:11", "123456789012345", "7") + "\n" +
               row("10:00:12", "+12345678901234", "7") + "\n" + row("10:00:13", "0x1", "7") + "\n" +
               row("10:00:14", ",", "7") + "\n" + row("10:00:15", "1234567890123456", "7") + "\n" +
               row("10:00:16", "+123456789012345", "7") + "\n"
        << QStringList{"11/1.23456788e+14/7/0", "12/1.2345679e+13/7/0"};
    // A row needs exactly fourteen fields. The alarm must be ON or OFF in capitals, and each
    // output a single 0 or 1; blank lines and lines of empty fields give nothing, so only 10:00:10
    // remains.
    QTest::newRow("fields missing, one too many, or not as written")
        << row("10:00:01", "1", "7").chopped(2) + "\n" + row("10:00:02", "1", "7") + ";0\n" +
               row("10:00:03", "1", "7") + ";\n" + row("10:00:04", "1", "7", "on") + "\n" +
               row("10:00:05", "1", "7", "") + "\n" + row("10:00:06", "1", "7", "ONN") + "\n" +
               "10:00:07;1;7;OFF;1;0;1;0;0;0;1;0;1;2\n" + "10:00:08;1;7;OFF;1;0;1;0;0;0;1;0;1;00\n" +
               "10:00:09;1;7;OFF;1;0;1;0;0;0;1;0;1;\n" + "\n" + ";;;;;;;;;;;;;\n" +
               row("10:00:10", "1", "7") + "\n"
        << QStringList{"10/1/7/0"};
    // Dots between the parts and one-digit parts are accepted. 1:2:3 comes before 10:01, so it is
    // dated the next day: 86400 + 3723 - 36000 = 54123 s after creation. The last row then falls
    // on that same next day, 86400 + 300 = 86700 s after creation.
    QTest::newRow("times with other separators, without seconds, or not times")
        << row("10.00.01", "1", "7") + "\n" + row("10:01", "2", "7") + "\n" + row("1:2:3", "3", "7") + "\n" +
               row("24:00", "4", "7") + "\n" + row("10:60", "5", "7") + "\n" + row("10:10:60", "6", "7") +
               "\n" + row("10", "7", "7") + "\n" + row("100:10", "8", "7") + "\n" + row("1:2:3:4", "9", "7") +
               "\n" + row("", "10", "7") + "\n" + row("x10h05m", "11", "7") + "\n"
        << QStringList{"1/1/7/0", "60/2/7/0", "54123/3/7/0", "86700/11/7/0"};
    // The header line repeated inside the log is passed over without ending the read.
    QTest::newRow("the header again in the middle")
        << row("10:00:01", "1", "7") + "\r\n" + CsvLog::header() + row("10:00:02", "2", "7") + "\r\n"
        << QStringList{"1/1/7/0", "2/2/7/0"};
    // 10:01 after 10:05 starts a new day, 86400 + 60 = 86460 s; the same time again does not.
    QTest::newRow("times going back are the next day's")
        << row("10:05:00", "1", "7") + "\n" + row("10:01:00", "2", "7") + "\n" + row("10:01", "3", "7") + "\n"
        << QStringList{"300/1/7/0", "86460/2/7/0", "86460/3/7/0"};
}

void TestCsvHistory::readsRowsAsBefore()
{
    QFETCH(QByteArray, rows);
    QFETCH(QStringList, samples);
    // In UTC no zone offset or daylight-saving change enters the differences in seconds printed
    // below.
    const QDateTime created(QDate(2024, 3, 12), QTime(10, 0), Qt::UTC);
    std::vector<HistorySample> read;
    QVERIFY(CsvHistory(Polish, QTimeZone::utc()).readLog(CsvLog::header() + rows, created, read));
    QStringList got;
    for (const HistorySample& s : read) {
        // printf keeps the sign of a zero.
        char text[80];
        // The seconds since creation, then both floats to nine significant digits (enough to tell
        // any two floats apart), then the alarm as 0 or 1.
        std::snprintf(text, sizeof text, "%lld/%.9g/%.9g/%d", (s.msecs - created.toMSecsSinceEpoch()) / 1000,
                      double(s.temperature), double(s.ph), int(s.alarm));
        got << QString::fromLatin1(text);
    }
    QCOMPARE(got, samples);
}

// Every number reads as the nearest float to what is written, as the standard library's
// reading of it gives.
void TestCsvHistory::readsNumbersExactly()
{
    QByteArray rows;
    std::vector<float> expected;
    // A fixed seed gives the same 20000 numbers on every run.
    QRandomGenerator random(29);
    for (int i = 0; i < 20000; ++i) {
        QByteArray text;
        // The first 4000 rows cover every value with two decimals.
        if (i < 4000) {
            // Every -20,00 to 19,99.
            text = QByteArray::number(std::abs(i - 2000)).rightJustified(3, '0');
            text.insert(text.size() - 2, ',');
            if (i < 2000)
                text.prepend('-');
        } else {
            // Up to 15 characters: digits, a comma somewhere, a sign.
            const int digits = 1 + int(random.bounded(13));
            for (int d = 0; d < digits; ++d)
                text += char('0' + random.bounded(10));
            // The comma can land first or last, which gives forms such as ",5" and "5,".
            text.insert(int(random.bounded(digits + 1)), ',');
            if (random.bounded(2))
                text.prepend('-');
        }
        QByteArray point = text;
        point.replace(',', '.');
        float value = 0;
        // The expected value is the standard library's parse of the same text with a point; the
        // QVERIFY2 below requires the whole text to be used.
        const auto [end, error] = std::from_chars(point.constData(), point.constData() + point.size(), value);
        QVERIFY2(error == std::errc() && end == point.constData() + point.size(), text.constData());
        expected.push_back(value);
        // All rows share one time, and an equal time never moves to the next day, so every row is
        // read and the order is kept for the comparison.
        rows += "10:00:00;" + text + ";7;OFF;1;0;1;0;0;0;1;0;1;0\n";
    }
    std::vector<HistorySample> read;
    QVERIFY(
        CsvHistory(Polish, QTimeZone::utc())
            .readLog(CsvLog::header() + rows, QDateTime(QDate(2024, 3, 12), QTime(10, 0), Qt::UTC), read));
    QCOMPARE(read.size(), expected.size());
    for (size_t i = 0; i < read.size(); ++i) {
        // Bit for bit: the sign of a zero too.
        if (std::bit_cast<quint32>(read[i].temperature) != std::bit_cast<quint32>(expected[i]))
            QFAIL(qPrintable(QStringLiteral("row %1: %2 instead of %3")
                                 .arg(i)
                                 .arg(double(read[i].temperature), 0, 'g', 9)
                                 .arg(double(expected[i]), 0, 'g', 9)));
    }
}

void TestCsvHistory::folderSkipsAndSorts()
{
    QTemporaryDir dir;
    const QByteArray header = CsvLog::header();
    // By name the April log comes first; by time it is the later one.
    QVERIFY(write(dir.filePath("01.04.2024 {080000}.csv"),
                  header + "08:00:00;27,0;7,00;OFF;1;0;1;0;0;0;1;0;1;0\r\n"));
    QVERIFY(write(dir.filePath("31.03.2024 {080000}.csv"),
                  header + "08:00:00;26,0;7,00;OFF;1;0;1;0;0;0;1;0;1;0\r\n"));
    // A .csv file that is not a log, and a dated log that is empty, are both listed in skipped.
    QVERIFY(write(dir.filePath("inne.csv"), "a;b\r\n"));
    QVERIFY(write(dir.filePath("05.04.2024 {080000}.csv"), QByteArray()));
    // Files not ending in .csv are neither read nor listed.
    QVERIFY(write(dir.filePath("notatki.txt"), "not a log"));

    const HistoryReading reading = CsvHistory(Polish).readFolder(dir.path());
    QCOMPARE(reading.skipped, (QStringList{"05.04.2024 {080000}.csv", "inne.csv"}));
    QCOMPARE(reading.samples.size(), std::size_t(2));
    QCOMPARE(reading.samples[0].temperature, 26.0f);
    QCOMPARE(reading.samples[1].temperature, 27.0f);
    QVERIFY(reading.samples[0].msecs < reading.samples[1].msecs);

    // A folder that does not exist yields no samples.
    QCOMPARE(CsvHistory(Polish).readFolder(dir.filePath("missing")).samples.size(), std::size_t(0));
}

// Whatever the PC's date format, what the log writes reads back at the times it was written.
void TestCsvHistory::readsWhatTheLogWrote_data()
{
    // Each locale is used both to write the log and to read it back.
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("Polish") << Polish;
    QTest::newRow("US, slashes and a two-digit year") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
}

void TestCsvHistory::readsWhatTheLogWrote()
{
    QFETCH(QLocale, locale);
    QTemporaryDir dir;
    // The log takes its time from this clock, so each step is written at the moment set just
    // before it.
    FixedClock clock;
    // The log is created a minute before midnight, so its rows cross into the next day.
    clock.time = QDateTime(QDate(2026, 12, 13), QTime(23, 59, 5));
    CsvLog log(dir.path(), clock, locale);
    log.logStep(true, frameState("25.3", "7.02", 0, "09:30", ""));
    clock.time = QDateTime(QDate(2026, 12, 14), QTime(0, 0, 7));
    log.logStep(true, frameState("31.0", "6.50", 1, "09:31", "09:30"));
    clock.time = QDateTime(QDate(2026, 12, 14), QTime(0, 1, 2));
    log.logStep(true, frameState("25.0", "7.00", 0, "09:32", "09:31"));
    // The folder is read only after the log has been stopped.
    log.stopStep();

    const HistoryReading reading = CsvHistory(locale).readFolder(dir.path());
    QVERIFY2(reading.skipped.isEmpty(), qPrintable(reading.skipped.join(", ")));
    QCOMPARE(reading.samples.size(), std::size_t(3));
    const auto msecs = [](int day, int h, int m, int s) {
        return QDateTime(QDate(2026, 12, day), QTime(h, m, s)).toMSecsSinceEpoch();
    };
    QCOMPARE(reading.samples[0].msecs, msecs(13, 23, 59, 5));
    // The step at 00:00:07 gives a row with only the minute, so it reads back as 00:00:00 on the
    // 14th.
    QCOMPARE(reading.samples[1].msecs, msecs(14, 0, 0, 0));
    QCOMPARE(reading.samples[2].msecs, msecs(14, 0, 1, 0));
    QCOMPARE(reading.samples[1].temperature, 31.0f);
    QCOMPARE(reading.samples[1].ph, 6.5f);
    QCOMPARE(reading.samples[1].alarm, true);
}

// The rows hold only the PC's time of day; each is dated the first moment, not before the
// row above, at which the PC's clock read it. The controller's clock decides only where in
// the PC's minute its minute turns, and so when a row is written.
void TestCsvHistory::datesRows_data()
{
    // The name's date and time, without the .csv ending.
    QTest::addColumn<QString>("created"); // the name's date and time
    QTest::addColumn<QString>("rows");    // the rows' times
    QTest::addColumn<QString>("moments"); // when they were written, in Warsaw

    // 10:15 after 10:15:30 lies in the creation minute, so it is dated 10:15:00 on the same day,
    // not on the next one.
    QTest::newRow("controller 20 s ahead: its minute turns within the creation minute")
        << "12.03.2024 {101530}"
        << "10:15:30 10:15 10:16 10:17"
        << "2024-03-12T10:15:30+01:00 2024-03-12T10:15:00+01:00 2024-03-12T10:16:00+01:00 "
           "2024-03-12T10:17:00+01:00";
    QTest::newRow("controller 20 s behind: its minute turns in the next PC minute")
        << "12.03.2024 {101530}"
        << "10:15:30 10:16 10:17"
        << "2024-03-12T10:15:30+01:00 2024-03-12T10:16:00+01:00 2024-03-12T10:17:00+01:00";
    QTest::newRow("first row a second after the name, in the next minute")
        << "12.03.2024 {101559}"
        << "10:16:00 10:16 10:17"
        << "2024-03-12T10:16:00+01:00 2024-03-12T10:16:00+01:00 2024-03-12T10:17:00+01:00";
    // The first row is a second after the creation moment and past midnight, so it is on the 13th.
    QTest::newRow("created in the last second of a day")
        << "12.03.2024 {235959}"
        << "00:00:00 00:00 00:01"
        << "2024-03-13T00:00:00+01:00 2024-03-13T00:00:00+01:00 2024-03-13T00:01:00+01:00";
    QTest::newRow("midnight") << "12.03.2024 {235810}"
                              << "23:58:10 23:59 00:00 00:01"
                              << "2024-03-12T23:58:10+01:00 2024-03-12T23:59:00+01:00 "
                                 "2024-03-13T00:00:00+01:00 2024-03-13T00:01:00+01:00";
    // 23:59 after 23:59:30 is the same minute, so it stays on the 12th; 00:00 then starts the
    // 13th.
    QTest::newRow("midnight after a minute turned within the creation minute")
        << "12.03.2024 {235930}"
        << "23:59:30 23:59 00:00"
        << "2024-03-12T23:59:30+01:00 2024-03-12T23:59:00+01:00 2024-03-13T00:00:00+01:00";
    QTest::newRow("controller's clock fast: two rows in one PC minute, at midnight")
        << "12.03.2024 {235840}"
        << "23:58:40 23:59 23:59 00:00 00:00 00:01"
        << "2024-03-12T23:58:40+01:00 2024-03-12T23:59:00+01:00 2024-03-12T23:59:00+01:00 "
           "2024-03-13T00:00:00+01:00 2024-03-13T00:00:00+01:00 2024-03-13T00:01:00+01:00";
    QTest::newRow("controller's clock slow: a PC minute skipped at midnight")
        << "12.03.2024 {235840}"
        << "23:58:40 00:00 00:01"
        << "2024-03-12T23:58:40+01:00 2024-03-13T00:00:00+01:00 2024-03-13T00:01:00+01:00";
    // A row earlier in the day than the row above moves to the next day: 12:00 follows 00:00 and
    // 23:59 follows 12:00 on the same day, while 00:00 and 00:01 after 23:59 each start a new day.
    QTest::newRow("three midnights, with pauses in the frames")
        << "12.03.2024 {220000}"
        << "22:00:00 23:59 00:00 12:00 23:59 00:00 12:00 23:59 00:01"
        << "2024-03-12T22:00:00+01:00 2024-03-12T23:59:00+01:00 2024-03-13T00:00:00+01:00 "
           "2024-03-13T12:00:00+01:00 2024-03-13T23:59:00+01:00 2024-03-14T00:00:00+01:00 "
           "2024-03-14T12:00:00+01:00 2024-03-14T23:59:00+01:00 2024-03-15T00:01:00+01:00";
    QTest::newRow("the same minute after a pause is the same day")
        << "12.03.2024 {101530}"
        << "10:15:30 10:16 10:16"
        << "2024-03-12T10:15:30+01:00 2024-03-12T10:16:00+01:00 2024-03-12T10:16:00+01:00";
    // 03:00 directly after 01:59 stays on 31 March, at the +02:00 offset.
    QTest::newRow("summer time begins: the hour skipped")
        << "31.03.2024 {015910}"
        << "01:59:10 01:59 03:00 03:01"
        << "2024-03-31T01:59:10+01:00 2024-03-31T01:59:00+01:00 2024-03-31T03:00:00+02:00 "
           "2024-03-31T03:01:00+02:00";
    // When the clocks go back, 02:00 after 02:59 is read as the repeated hour at +01:00, not as
    // the next day; 00:00 after 03:00 does start the 28th.
    QTest::newRow("summer time ends: the hour put back is no new day")
        << "27.10.2024 {025830}"
        << "02:58:30 02:59 02:00 02:01 03:00 00:00"
        << "2024-10-27T02:58:30+02:00 2024-10-27T02:59:00+02:00 2024-10-27T02:00:00+01:00 "
           "2024-10-27T02:01:00+01:00 2024-10-27T03:00:00+01:00 2024-10-28T00:00:00+01:00";
    // A creation time inside the repeated hour is taken as its first pass, at +02:00.
    QTest::newRow("created in the hour put back: its first pass")
        << "27.10.2024 {023000}"
        << "02:30:00 02:31"
        << "2024-10-27T02:30:00+02:00 2024-10-27T02:31:00+02:00";
}

void TestCsvHistory::datesRows()
{
    QFETCH(QString, created);
    QFETCH(QString, rows);
    QFETCH(QString, moments);
    QTemporaryDir dir;
    QByteArray bytes = CsvLog::header();
    for (const QString& time : rows.split(u' '))
        bytes += time.toLatin1() + ";25,3;7,02;OFF;1;0;1;0;0;0;1;0;1;0\r\n";
    const QString path = dir.filePath(created + ".csv");
    QVERIFY(write(path, bytes));

    std::vector<HistorySample> samples;
    // The Warsaw zone is passed in, so the result does not depend on the zone of the machine
    // running the case.
    QVERIFY(CsvHistory(Polish, QTimeZone("Europe/Warsaw")).readFile(path, samples));
    QStringList got;
    for (const HistorySample& s : samples)
        got << QDateTime::fromMSecsSinceEpoch(s.msecs, QTimeZone("Europe/Warsaw")).toString(Qt::ISODate);
    QCOMPARE(got.join(u' '), moments);
}

void TestCsvHistory::reductionKeepsEveryExtreme_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    // Index of the first sample at or after the range start.
    QTest::addColumn<int>("firstVisible"); // the range starts at this sample
    // 525600 minutes is 365 days of rows.
    QTest::newRow("a year into a window") << 525600 << 1000 << 0;
    QTest::newRow("uneven columns, part of the data") << 20000 << 333 << 5000;
    QTest::newRow("one column") << 5000 << 1 << 100;
}

void TestCsvHistory::reductionKeepsEveryExtreme()
{
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(int, firstVisible);
    QRandomGenerator random(12);
    std::vector<HistorySample> samples(static_cast<std::size_t>(count));
    const qint64 start = at(1, 0, 0);
    for (int i = 0; i < count; ++i) {
        HistorySample& s = samples[std::size_t(i)];
        // Minute rows with a gap now and then, and lone spikes.
        s.msecs = start + qint64(i) * 60000 + (i > count / 2 ? 3600000 : 0);
        // Temperatures from 25 to 26.9, and about one in 997 raised by 8 as a lone spike.
        s.temperature = float(25 + random.bounded(20) / 10.0 + (random.bounded(997) == 0 ? 8 : 0));
        // pH from 7 to 7.99, and about one in 991 lowered by 2.
        s.ph = float(7 + random.bounded(100) / 100.0 - (random.bounded(991) == 0 ? 2 : 0));
    }
    const qint64 from = samples[std::size_t(firstVisible)].msecs;
    // The range ends seven minutes before the last sample, so there is always data past its right
    // edge.
    const qint64 to = samples.back().msecs - 60000 * 7;

    for (const auto value : {SeriesReduction::Value::Temperature, SeriesReduction::Value::Ph}) {
        const QList<QPointF> points = SeriesReduction::reduce(samples, value, from, to, columns);
        // At most a low and a high point per column, plus one point beyond each edge.
        QVERIFY(points.size() <= 2 * columns + 2);
        // Points keyed by exact time and float value, so a match must keep both the time and the
        // value of the sample.
        QSet<QPair<qint64, float>> drawn;
        for (const QPointF& p : points)
            drawn.insert({qint64(p.x()), float(p.y())});
        QVERIFY(std::is_sorted(points.begin(), points.end(),
                               [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
        // Every column's smallest and largest value is drawn, at its own time.
        std::map<int, std::pair<HistorySample, HistorySample>> extremes;
        const auto get = [value](const HistorySample& s) {
            return value == SeriesReduction::Value::Temperature ? s.temperature : s.ph;
        };
        for (const HistorySample& s : samples) {
            if (s.msecs < from || s.msecs > to)
                continue;
            // The value of to - from is increased by 1 so that a sample at exactly to falls in the
            // last column: with from 0, to 999 and 10 columns, 999 * 10 / 1000 = 9.99 gives column
            // 9, not 10.
            const int column = int(double(s.msecs - from) * columns / (double(to - from) + 1));
            // The first sample seen in a column is both its low and its high until a later sample
            // beats one of them.
            auto [it, fresh] = extremes.try_emplace(column, s, s);
            if (!fresh) {
                if (get(s) < get(it->second.first))
                    it->second.first = s;
                if (get(s) > get(it->second.second))
                    it->second.second = s;
            }
        }
        for (const auto& [column, pair] : extremes) {
            QVERIFY2(drawn.contains({pair.first.msecs, get(pair.first)}),
                     qPrintable(QString::number(column)));
            QVERIFY2(drawn.contains({pair.second.msecs, get(pair.second)}),
                     qPrintable(QString::number(column)));
        }
        // The line reaches past both edges when there is data there.
        QVERIFY(points.last().x() > double(to));
        QCOMPARE(points.first().x() < double(from), firstVisible > 0);
    }
}

void TestCsvHistory::reductionOfFewSamplesKeepsAll()
{
    std::vector<HistorySample> samples;
    samples.reserve(10);
    for (int i = 0; i < 10; ++i)
        samples.push_back({at(1, 0, i), float(20 + i), 7, false});
    const QList<QPointF> points =
        SeriesReduction::reduce(samples, SeriesReduction::Value::Temperature, at(1, 0, 0), at(1, 0, 9), 800);
    // With 800 columns for ten samples, all ten come back unchanged, the fourth as (minute 3, 23).
    QCOMPARE(points.size(), 10);
    QCOMPARE(points[3], QPointF(double(at(1, 0, 3)), 23));
    // No samples give no points.
    QVERIFY(SeriesReduction::reduce({}, SeriesReduction::Value::Ph, 0, 10, 100).isEmpty());
}

void TestCsvHistory::alarmPeriods_data()
{
    // Each character is one minute from at(1, 0, 0), and a space leaves that minute without a row.
    QTest::addColumn<QString>("alarms"); // one letter a minute: 'A' alarm, '.' none, ' ' no row
    QTest::addColumn<int>("fromMinute");
    QTest::addColumn<int>("toMinute");
    QTest::addColumn<QList<int>>("periods"); // start and end minutes

    QTest::newRow("none") << "......" << 0 << 5 << QList<int>{};
    // The period ends at the next row without the alarm, minute 4.
    QTest::newRow("one, lasting to the next row") << "..AA.." << 0 << 5 << QList<int>{2, 4};
    QTest::newRow("two") << "A..AA." << 0 << 5 << QList<int>{0, 1, 3, 5};
    // An alarm still on at the last row ends at the range end, minute 5.
    QTest::newRow("still on at the end") << "...AAA" << 0 << 5 << QList<int>{3, 5};
    // An alarm already on before the range starts is cut at fromMinute, 2.
    QTest::newRow("begun before the range") << "AAAA.." << 2 << 5 << QList<int>{2, 4};
    // With no rows for minutes 3 to 8, the first period ends at minute 3 rather than at the next
    // row, minute 9.
    QTest::newRow("a pause in logging ends it") << ".AA      AA." << 0 << 11 << QList<int>{1, 3, 9, 11};
}

void TestCsvHistory::alarmPeriods()
{
    QFETCH(QString, alarms);
    QFETCH(int, fromMinute);
    QFETCH(int, toMinute);
    QFETCH(QList<int>, periods);
    std::vector<HistorySample> samples;
    for (int i = 0; i < alarms.size(); ++i) {
        if (alarms[i] != u' ')
            samples.push_back({at(1, 0, i), 25, 7, alarms[i] == u'A'});
    }
    QList<int> got;
    for (const auto& p : SeriesReduction::alarmPeriods(samples, at(1, 0, fromMinute), at(1, 0, toMinute)))
        got << int((p.start - at(1, 0, 0)) / 60000) << int((p.end - at(1, 0, 0)) / 60000);
    QCOMPARE(got, periods);
}

QTEST_GUILESS_MAIN(TestCsvHistory)
#include "tst_csvhistory.moc"
