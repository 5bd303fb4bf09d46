/*
 * Tests the history command end to end: parsing a chart's request, answering it from CSV logs read
 * with a Polish locale, writing the result as JSON and reading it back, and the service that
 * answers requests off the caller's thread. Most cases build a folder of logs in a temporary
 * directory and read it with CsvHistory, then set the answer from that whole reading against
 * SeriesReduction's own reduction or against the answer read log by log from the folder. Results
 * must survive a JSON round trip exactly and stay within MaxHistoryResultBytes, halving the
 * columns when they would not. Malformed results, overlong skipped names and slow reads each have
 * their own cases.
 */
#include "mqtt/mqttclient.h"
#include "status/csvhistory.h"
#include "status/historycommand.h"
#include "status/seriesreduction.h"
#include "tests/monitor/historylogs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every reader here uses this locale, so decimals in the rows are written with a comma, as in
// "25,3".
const QLocale Polish(QLocale::Polish, QLocale::Poland);
// Start of the logs LogFolder writes; ranges in answerIsWhatTheChartDraws are counted in
// milliseconds from it.
const QDateTime LogStart(QDate(2026, 12, 10), QTime(8, 0, 0));

qint64 msecs(const char* iso)
{
    // A trailing Z or an offset in the text fixes the instant, so the result does not depend on
    // the machine's time zone.
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// Three days of one row a minute in three logs.
struct LogFolder
{
    // With the defaults, 3 * 1440 rows a minute apart cover exactly three days from LogStart.
    LogFolder(qint64 rows = 3 * 1440, int stepSeconds = 60)
    {
        // HistoryLogs does the writing; only its step is changed, so the row values are its own
        // generated ones.
        HistoryLogs logs;
        logs.stepSeconds = stepSeconds;
        written = logs.write(dir.path(), LogStart, rows);
        // The whole folder is read once here, so each test can take its expected answer from this
        // reading.
        reading = CsvHistory(Polish).readFolder(dir.path());
    }
    // Kept for the life of the object, so the logs are still on disk when a HistoryService later
    // reads the same folder.
    QTemporaryDir dir;
    bool written = false;
    HistoryReading reading;
};

// Only start and end are compared, and the four-iterator std::equal also fails when the two lists
// differ in length.
bool samePeriods(const std::vector<SeriesReduction::Period>& a, const std::vector<SeriesReduction::Period>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.start == y.start && x.end == y.end; });
}

// A result that is valid in every field, so each case in malformedResultRefused can break exactly
// one key and nothing else.
QJsonObject validResultJson()
{
    HistoryResult result;
    // The `time` field is set here but never checked by any of these tests.
    result.time = QDateTime(QDate(2026, 12, 13), QTime(9, 30, 5));
    result.id = QStringLiteral("chart-1");
    HistorySummary& s = result.summary;
    s.from = msecs("2026-12-13T08:00:00Z");
    s.to = msecs("2026-12-13T09:00:00Z");
    s.intervals = 2;
    // The first temperature point lies a minute before `from`: it is the nearest row before the
    // range, which the answer carries along with the rows inside it.
    s.temperature = {{double(s.from - 60000), 25.3}, {double(s.from), 25.5}, {double(s.to), 24.9}};
    s.ph = {{double(s.from), 7.02}};
    // Two alarm stretches inside [from, to] that neither overlap nor run backwards.
    s.alarms = {{s.from, s.from + 60000}, {s.from + 120000, s.to}};
    // Rows a minute apart from 08:00 to 09:00, counting both ends, give 61.
    s.rows = 61;
    // One name is listed while three are counted; a count below the listed names is refused ("more
    // skipped than counted").
    s.skipped = {QStringLiteral("inne.csv")};
    s.skippedCount = 3;
    return QJsonDocument::fromJson(result.toJson()).object();
}

// A log under its name, finished or still being written, from rows "hh:mm[:ss];temp;ph;alarm".
bool writeLog(const QString& folder, const QString& name, const QStringList& rows)
{
    // The header comes first, because a file without it is not read as a log; with no rows the
    // file holds only the header.
    QByteArray bytes = CsvLog::header();
    for (const QString& row : rows)
        bytes += row.toLatin1() + ";1;0;1;0;0;0;1;0;1;0\r\n";
    QFile file(QDir(folder).filePath(name));
    // Fails if the file cannot be opened or is not written in full; QFile closes it when it goes
    // out of scope.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// `count` rows from `first` (hh:mm), one a minute, the first with its seconds; the values
// and the alarm wander with `seed`.
QStringList minuteRows(QTime first, int count, int seed)
{
    QStringList rows;
    for (int i = 0; i < count; ++i) {
        // Rows run on past midnight; for example 150 rows from 23:30 end at 01:59.
        const QTime time = first.addSecs(i * 60);
        // Only the first row carries seconds; the others show hh:mm, which the reader dates to the
        // start of that minute.
        rows << time.toString(i == 0 ? "HH:mm:ss" : "HH:mm") + ';' +
                    QString::fromLatin1(HistoryLogs::temperature(i * 3 + seed)) + ';' +
                    QString::fromLatin1(HistoryLogs::ph(i * 5 + seed)) + ';' +
                    ((i + seed) % 7 < 2 ? "ON" : "OFF");
    }
    return rows;
}

// Logs as a keeper's folder holds them, in Warsaw: finished ones, one still being written,
// one across midnight, two written at once, both turns of summer time, a gap of days,
// a log with no rows and files that are no logs.
bool writeVariedFolder(const QString& folder)
{
    // A finished log is named by its start and its end separated by four spaces; a log still being
    // written has only its start, as in "05.11.2026 {090000}.csv".
    const auto finished = [](const char* created, const char* ended) {
        return QStringLiteral("%1    %2.csv").arg(QLatin1String(created), QLatin1String(ended));
    };
    // The steps are joined with &&, so the first write that fails stops the rest and the folder is
    // reported as not written.
    return writeLog(folder, finished("27.03.2026 {080000}", "27.03.2026 {100000}"),
                    minuteRows(QTime(8, 0), 120, 1)) &&
           // Summer time begins at 02:00 on the 29th: the clock skips an hour.
           writeLog(folder, finished("28.03.2026 {233000}", "29.03.2026 {040000}"),
                    minuteRows(QTime(23, 30), 150, 2)) &&
           // ... and ends at 03:00 on 25 October: the hour after 02:00 comes twice.
           writeLog(folder, finished("25.10.2026 {013000}", "25.10.2026 {033000}"),
                    minuteRows(QTime(1, 30), 180, 3)) &&
           // No rows: the nearest row before what follows lies in a log before it.
           writeLog(folder, finished("26.10.2026 {060000}", "26.10.2026 {060500}"), {}) &&
           writeLog(folder, finished("01.11.2026 {235500}", "02.11.2026 {001000}"),
                    minuteRows(QTime(23, 55), 15, 4)) &&
           // The window and the service logging into one folder at once.
           writeLog(folder, finished("02.11.2026 {120000}", "02.11.2026 {130000}"),
                    minuteRows(QTime(12, 0), 61, 5)) &&
           writeLog(folder, finished("02.11.2026 {123000}", "02.11.2026 {124500}"),
                    minuteRows(QTime(12, 30), 16, 6)) &&
           // A row that moment twice: the first of a log begun in the minute the last ended.
           writeLog(folder, finished("02.11.2026 {130030}", "02.11.2026 {131000}"),
                    minuteRows(QTime(13, 0, 30), 10, 7)) &&
           writeLog(folder, "05.11.2026 {090000}.csv", minuteRows(QTime(9, 0), 200, 8)) &&
           // No header: no log.
           QFile(QDir(folder).filePath(finished("03.11.2026 {080000}", "03.11.2026 {090000}")))
               .open(QIODevice::WriteOnly) &&
           QFile(QDir(folder).filePath("04.11.2026 {100000}.csv")).open(QIODevice::WriteOnly) &&
           writeLog(folder, "inne.csv", minuteRows(QTime(9, 0), 3, 9));
}

} // namespace

class TestHistoryCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parsesRequest_data();
    void parsesRequest();
    void requestWrittenReadsBack();
    void answerIsWhatTheChartDraws_data();
    void answerIsWhatTheChartDraws();
    void resultStaysWithinLimit_data();
    void resultStaysWithinLimit();
    void malformedResultRefused_data();
    void malformedResultRefused();
    void folderAnswerIsTheReadingsAnswer_data();
    void folderAnswerIsTheReadingsAnswer();
    void logsOutOfTimeOrderAnswerAsTheReading_data();
    void logsOutOfTimeOrderAnswerAsTheReading();
    void skippedNamesShownOnOneShortLine_data();
    void skippedNamesShownOnOneShortLine();
    void serviceAnswersFromItsThread();
    void serviceGivesUpOnALongRead();
};

void TestHistoryCommand::parsesRequest_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("valid");
    // The two range columns hold milliseconds since the epoch.
    QTest::addColumn<qint64>("from"); // -1: none
    QTest::addColumn<qint64>("to");
    QTest::addColumn<int>("intervals");
    QTest::addColumn<QString>("reason");

    const qint64 nine = msecs("2026-12-13T08:00:00Z");
    const qint64 ten = msecs("2026-12-13T09:00:00.250Z");
    // 09:00 at +01:00 is the same instant as 08:00Z, so the parsed `from` equals `nine`; the 250
    // ms in `to` are kept.
    QTest::newRow("range and points")
        << QByteArray(R"({"from":"2026-12-13T09:00:00+01:00","to":"2026-12-13T09:00:00.250Z","points":800})")
        << true << nine << ten << 800 << "";
    // An empty object asks for everything: no bounds and DefaultHistoryIntervals columns.
    QTest::newRow("everything") << QByteArray("{}") << true << qint64(-1) << qint64(-1)
                                << DefaultHistoryIntervals << "";
    QTest::newRow("empty payload") << QByteArray() << false << qint64(-1) << qint64(-1) << 0
                                   << "the payload is empty";
    QTest::newRow("blanks only") << QByteArray(" \n") << false << qint64(-1) << qint64(-1) << 0
                                 << "a history needs a JSON object";
    // A UTF-8 byte order mark before the object is refused and not skipped over.
    QTest::newRow("a mark before the object")
        << QByteArray("\xef\xbb\xbf{\"points\":10}") << false << qint64(-1) << qint64(-1) << 0
        << "the payload begins with a byte order mark";
    QTest::newRow("null") << QByteArray("null") << false << qint64(-1) << qint64(-1) << 0
                          << "the payload is JSON but not an object: null";
    QTest::newRow("an array") << QByteArray(R"([{"points":10}])") << false << qint64(-1) << qint64(-1) << 0
                              << "the payload is JSON but not an object: an array";
    // 2000 is accepted and 2001 refused below, so 2000 is the largest column count a request may
    // ask for.
    QTest::newRow("most points") << QByteArray(R"({"points":2000})") << true << qint64(-1) << qint64(-1)
                                 << 2000 << "";
    QTest::newRow("from after to") << QByteArray(
                                          R"({"from":"2026-12-13T10:00:00Z","to":"2026-12-13T09:00:00Z"})")
                                   << false << qint64(-1) << qint64(-1) << 0
                                   << "\"from\" is later than \"to\"";
    QTest::newRow("not a time") << QByteArray(R"({"from":"yesterday"})") << false << qint64(-1) << qint64(-1)
                                << 0 << "\"from\" must be an ISO 8601 time";
    // A time given as a number is refused even when it could be read as milliseconds; only ISO
    // 8601 text is accepted.
    QTest::newRow("time as a number") << QByteArray(R"({"to":1765619405000})") << false << qint64(-1)
                                      << qint64(-1) << 0 << "\"to\" must be an ISO 8601 time";
    QTest::newRow("no points") << QByteArray(R"({"points":0})") << false << qint64(-1) << qint64(-1) << 0
                               << "\"points\" must be a whole number from 1 to 2000";
    // Reasons are matched as prefixes, so this case checks only the start of the message.
    QTest::newRow("too many points") << QByteArray(R"({"points":2001})") << false << qint64(-1) << qint64(-1)
                                     << 0 << "\"points\" must be a whole number";
    QTest::newRow("fraction of points") << QByteArray(R"({"points":10.5})") << false << qint64(-1)
                                        << qint64(-1) << 0 << "\"points\" must be a whole number";
    QTest::newRow("unknown key") << QByteArray(R"({"since":"2026-12-13T09:00:00Z"})") << false << qint64(-1)
                                 << qint64(-1) << 0 << "\"since\" means nothing to history";
    QTest::newRow("not an object") << QByteArray("PRESS") << false << qint64(-1) << qint64(-1) << 0
                                   << "a history needs a JSON object";
    // A long id makes the payload too big to be read at all, before any of its keys are looked at.
    QTest::newRow("too long") << QByteArray(R"({"id":")") + QByteArray(5000, 'x') + "\"}" << false
                              << qint64(-1) << qint64(-1) << 0 << "the payload is larger than 4096 bytes";
}

void TestHistoryCommand::parsesRequest()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, valid);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(int, intervals);
    QFETCH(QString, reason);
    HistoryRequest request;
    QString why;
    QCOMPARE(parseHistoryRequest(payload, &request, &why), valid);
    if (!valid) {
        // On refusal only the start of the reason is checked, and the request's fields are left
        // unchecked.
        QVERIFY2(why.startsWith(reason), qPrintable(why));
        return;
    }
    // value_or(-1) turns a missing bound into the -1 the table uses for none.
    QCOMPARE(request.from.value_or(-1), from);
    QCOMPARE(request.to.value_or(-1), to);
    QCOMPARE(request.intervals, intervals);
}

void TestHistoryCommand::requestWrittenReadsBack()
{
    HistoryRequest request;
    request.id = QStringLiteral("chart-7");
    request.from = msecs("2026-12-13T08:00:00.125Z");
    request.to = msecs("2026-12-13T09:00:00Z");
    request.intervals = 733;
    HistoryRequest read;
    QString reason;
    // Milliseconds survive the trip: the .125 in `from` must come back unchanged.
    QVERIFY2(parseHistoryRequest(request.toJson(), &read, &reason), qPrintable(reason));
    QCOMPARE(read.id, request.id);
    QCOMPARE(read.from, request.from);
    QCOMPARE(read.to, request.to);
    QCOMPARE(read.intervals, 733);

    // A refusal still says whose request it was.
    QVERIFY(!parseHistoryRequest(R"({"id":"mine","points":-3})", &read, &reason));
    // The id is compared as a JSON value, so a number id, as in serviceAnswersFromItsThread, is
    // carried the same way as text.
    QCOMPARE(read.id, QJsonValue("mine"));
}

// The answer holds what the local chart reduces from the same logs, and survives the trip
// through JSON to the last bit of every value.
void TestHistoryCommand::answerIsWhatTheChartDraws_data()
{
    QTest::addColumn<qint64>("from"); // -1: from the first row
    QTest::addColumn<qint64>("to");
    QTest::addColumn<int>("intervals");
    const qint64 start = LogStart.toMSecsSinceEpoch();
    // A day of 1440 rows in 800 columns, so each column reduces about two rows.
    QTest::newRow("a day in 800 columns") << start + 86400000 << start + 2 * 86400000 << 800;
    // An hour holds 61 rows, fewer than 800 columns, so every row should appear in the answer.
    QTest::newRow("an hour: every row") << start + 3600000 << start + 7200000 << 800;
    QTest::newRow("everything in 300") << qint64(-1) << start + 3 * 86400000 << 300;
    // Half an hour on either side of the end of the first day, where the first log meets the
    // second.
    QTest::newRow("across two logs") << start + 86400000 - 1800000 << start + 86400000 + 1800000 << 40;
    // Two hours to one hour before LogStart, so the range has no rows at all.
    QTest::newRow("no rows in range") << start - 7200000 << start - 3600000 << 100;
}

void TestHistoryCommand::answerIsWhatTheChartDraws()
{
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(int, intervals);
    const LogFolder folder;
    QVERIFY(folder.written);
    // 4320 rows: one for each minute of the three days.
    QCOMPARE(folder.reading.samples.size(), size_t(3 * 1440));
    HistoryRequest request;
    if (from >= 0)
        request.from = from;
    request.to = to;
    request.intervals = intervals;
    const HistoryResult result = answerHistory(request, folder.reading, QDateTime::currentDateTime());
    QCOMPARE(result.status, CommandStatus::Ok);
    const HistorySummary& s = result.summary;
    // With no `from` in the request, the answer starts at the first row read.
    const qint64 expectedFrom = from >= 0 ? from : folder.reading.samples.front().msecs;
    QCOMPARE(s.from, expectedFrom);
    QCOMPARE(s.intervals, intervals);
    const auto& samples = folder.reading.samples;
    // Values are compared exactly, so the answer must be the local chart's reduction itself and
    // not an approximation of it.
    QCOMPARE(s.temperature, SeriesReduction::reduce(samples, SeriesReduction::Value::Temperature,
                                                    expectedFrom, to, intervals));
    QCOMPARE(s.ph, SeriesReduction::reduce(samples, SeriesReduction::Value::Ph, expectedFrom, to, intervals));
    QVERIFY(samePeriods(s.alarms, SeriesReduction::alarmPeriods(samples, expectedFrom, to)));
    // Both ends are inclusive: an hour from 09:00 to 10:00 counts 61 rows.
    const qint64 rows = std::count_if(samples.begin(), samples.end(), [&](const HistorySample& x) {
        return x.msecs >= expectedFrom && x.msecs <= to;
    });
    QCOMPARE(s.rows, rows);

    HistoryResult read;
    QVERIFY(HistoryResult::fromJson(result.toJson(), &read));
    QCOMPARE(read.status, CommandStatus::Ok);
    // The whole summary must compare equal after going through JSON, which shows every double
    // comes back to the last bit.
    QVERIFY(read.summary == s);
}

void TestHistoryCommand::resultStaysWithinLimit_data()
{
    // Even rows take HistoryLogs' generated values; odd rows take these.
    QTest::addColumn<QByteArray>("temperature"); // what every other row says
    QTest::addColumn<QByteArray>("ph");
    QTest::addColumn<bool>("alarmEveryOtherRow");
    QTest::addColumn<bool>("halved");
    QTest::newRow("a week of usual rows") << QByteArray("25,3") << QByteArray("6,95") << false << false;
    // Numbers this long make the JSON too big at the full column count, so the columns must be
    // halved.
    QTest::newRow("longest numbers") << QByteArray("-12345678901234") << QByteArray("0,0000012345678")
                                     << false << true;
    // Joined where less than a column apart: one stretch.
    QTest::newRow("alarm every other row") << QByteArray("25,3") << QByteArray("6,95") << true << false;
}

// A week of one row a minute asked in the most columns: longer values or an alarm at every
// other row give fewer columns, never a result longer than a window takes.
void TestHistoryCommand::resultStaysWithinLimit()
{
    QFETCH(QByteArray, temperature);
    QFETCH(QByteArray, ph);
    QFETCH(bool, alarmEveryOtherRow);
    QFETCH(bool, halved);
    QTemporaryDir dir;
    QByteArray bytes = CsvLog::header();
    const int rows = 7 * 1440;
    for (int i = 0; i < rows; ++i) {
        // QTime::addSecs wraps at midnight, so the time column starts again at 00:00 each day
        // while the file name gives the day the log began.
        const QTime time = QTime(0, 0).addSecs(i * 60);
        bytes += time.toString("HH:mm:ss").toLatin1() + ';' +
                 (i % 2 ? temperature : HistoryLogs::temperature(i)) + ';' +
                 (i % 2 ? ph : HistoryLogs::ph(i)) + ';' + (alarmEveryOtherRow && i % 2 ? "ON" : "OFF") +
                 ";1;0;1;0;0;0;1;0;1;0\r\n";
    }
    QFile file(dir.filePath(HistoryLogs().fileName(QDateTime(QDate(2026, 12, 6), QTime(0, 0)))));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    const HistoryReading reading = CsvHistory(Polish).readFolder(dir.path());
    // All 10080 rows of the week must be read, and none dropped, before the size of the answer is
    // judged.
    QCOMPARE(reading.samples.size(), size_t(rows));

    HistoryRequest request;
    // The most columns a request may ask for; request.from is left unset, so the range starts at
    // the first row.
    request.intervals = MaxHistoryIntervals;
    request.to = reading.samples.back().msecs;
    const HistoryResult result = answerHistory(request, reading, QDateTime::currentDateTime());
    const QByteArray json = result.toJson();
    QVERIFY2(json.size() <= MaxHistoryResultBytes, qPrintable(QString::number(json.size())));
    // The column count falls below the maximum only in the case marked as halved.
    QCOMPARE(result.summary.intervals < MaxHistoryIntervals, halved);
    // Halved only as far as needed.
    if (halved) {
        HistoryResult twice = result;
        // Doubling the columns that were chosen must overflow the limit, which shows they were
        // halved no further than needed.
        twice.summary =
            summarizeHistory(reading, result.summary.from, result.summary.to, result.summary.intervals * 2);
        QVERIFY(twice.toJson().size() > MaxHistoryResultBytes);
    }
    // Alarm stretches are joined until there are at most one more than there are columns.
    QVERIFY(result.summary.alarms.size() <= size_t(result.summary.intervals) + 1);
    if (alarmEveryOtherRow) {
        // With an alarm on each odd row, the raw periods are 5040 separate one-row stretches, more
        // than there are columns.
        QVERIFY(
            SeriesReduction::alarmPeriods(reading.samples, result.summary.from, result.summary.to).size() >
            size_t(result.summary.intervals));
        QCOMPARE(result.summary.alarms.size(), size_t(1));
        // Row 1 is the first alarm, and row 10079 is odd, so the alarm is on at the last row and
        // the joined stretch ends there.
        QCOMPARE(result.summary.alarms.front().start, reading.samples[1].msecs);
        QCOMPARE(result.summary.alarms.front().end, reading.samples.back().msecs);
    }
    HistoryResult read;
    QVERIFY(HistoryResult::fromJson(json, &read));
    QVERIFY(read.summary == result.summary);
    // The answer equals a plain summarizeHistory at the chosen column count, so shrinking only
    // changes the number of columns.
    QVERIFY(read.summary ==
            summarizeHistory(reading, result.summary.from, result.summary.to, result.summary.intervals));
}

void TestHistoryCommand::malformedResultRefused_data()
{
    QTest::addColumn<QByteArray>("json");
    const QJsonObject valid = validResultJson();
    // Copies the valid object, overwrites one key and writes it compactly.
    const auto changed = [&](const char* key, const QJsonValue& value) {
        QJsonObject object = valid;
        object.insert(QLatin1String(key), value);
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    };
    // A series is sent as parallel arrays of times "t" and values "v".
    const auto series = [](const QJsonArray& times, const QJsonArray& values) {
        return QJsonObject{{"t", times}, {"v", values}};
    };
    QTest::newRow("another command") << changed("command", "read");
    QTest::newRow("unknown result") << changed("result", "maybe");
    QTest::newRow("from after to") << changed("from", "2026-12-13T09:00:01Z");
    QTest::newRow("no from") << changed("from", QJsonValue());
    QTest::newRow("no columns") << changed("points", 0);
    QTest::newRow("too many columns") << changed("points", 2001);
    QTest::newRow("times back") << changed("temperature", series({0, 5000, -1}, {25.3, 25.4, 25.5}));
    // Seven points are more than two columns can account for, while the valid result's three
    // temperature points pass.
    QTest::newRow("more points than columns allow")
        << changed("ph", series({0, 1, 1, 1, 1, 1, 1}, {7, 7, 7, 7, 7, 7, 7}));
    QTest::newRow("times and values apart") << changed("ph", series({0, 1}, {7.0}));
    QTest::newRow("time with a fraction") << changed("ph", series({0.5}, {7.0}));
    // 1e39 is beyond the largest float, about 3.4e38.
    QTest::newRow("value no float holds") << changed("ph", series({0}, {1e39}));
    QTest::newRow("value a text") << changed("ph", series({0}, {"7"}));
    QTest::newRow("time past every date") << changed("ph", series({4e18}, {7.0}));
    // 3600001 ms is one millisecond more than the hour between `from` and `to`.
    QTest::newRow("alarm beyond the range") << changed("alarms", QJsonArray{QJsonArray{0, 3600001}});
    QTest::newRow("alarms overlapping")
        << changed("alarms", QJsonArray{QJsonArray{0, 5000}, QJsonArray{4000, 6000}});
    QTest::newRow("alarm ending first") << changed("alarms", QJsonArray{QJsonArray{5000, 4000}});
    QTest::newRow("more skipped than counted") << changed("skipped_count", 0);
    QTest::newRow("no rows") << changed("rows", QJsonValue());
    // The id alone is already MaxHistoryResultBytes characters long, so the whole result cannot
    // fit.
    QTest::newRow("longer than a window takes") << changed("id", QString(MaxHistoryResultBytes, u'x'));
    QTest::newRow("not JSON") << QByteArray("{\"command\":\"history\",");
}

void TestHistoryCommand::malformedResultRefused()
{
    QFETCH(QByteArray, json);
    HistoryResult result;
    // The untouched object must be accepted first, so each refusal below comes only from the one
    // change.
    QVERIFY(HistoryResult::fromJson(QJsonDocument(validResultJson()).toJson(), &result));
    QVERIFY(!HistoryResult::fromJson(json, &result));
}

void TestHistoryCommand::folderAnswerIsTheReadingsAnswer_data()
{
    QTest::addColumn<QString>("from"); // empty: from the first row
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("intervals");
    QTest::addColumn<QStringList>("skipped"); // what the folder's answer names
    // The two header-less logs and inne.csv: the whole reading names all three.
    const QStringList bad{"03.11.2026 {080000}    03.11.2026 {090000}.csv", "04.11.2026 {100000}.csv",
                          "inne.csv"};
    const QStringList badNames{"inne.csv"};
    // The ranges carry their offset: +02:00 during summer time and +01:00 outside it.
    QTest::newRow("everything") << ""
                                << "2026-11-06T00:00:00+01:00" << 2000 << bad;
    QTest::newRow("everything in few columns") << ""
                                               << "2026-11-06T00:00:00+01:00" << 7 << bad;
    // Ends before the two unreadable logs' time, so the folder's answer names only inne.csv.
    QTest::newRow("up to a gap") << ""
                                 << "2026-10-01T00:00:00+02:00" << 50 << badNames;
    QTest::newRow("in a gap of days") << "2026-04-10T00:00:00+02:00"
                                      << "2026-04-12T00:00:00+02:00" << 100 << badNames;
    // 00:30 at +01:00 to 03:30 at +02:00 is only two hours, though the clock shows three.
    QTest::newRow("summer time begins") << "2026-03-29T00:30:00+01:00"
                                        << "2026-03-29T03:30:00+02:00" << 40 << badNames;
    // 02:10 at +02:00 to 02:40 at +01:00 spans 90 minutes and covers both passes of the repeated
    // hour.
    QTest::newRow("summer time ends") << "2026-10-25T02:10:00+02:00"
                                      << "2026-10-25T02:40:00+01:00" << 12 << badNames;
    QTest::newRow("across midnight") << "2026-11-01T23:58:00+01:00"
                                     << "2026-11-02T00:03:00+01:00" << 2 << badNames;
    QTest::newRow("after a log with no rows") << "2026-11-01T00:00:00+01:00"
                                              << "2026-11-02T00:00:00+01:00" << 5 << badNames;
    QTest::newRow("two logs at once") << "2026-11-02T12:20:00+01:00"
                                      << "2026-11-02T13:05:00+01:00" << 9 << badNames;
    // From the 13:00 row closing the earlier log to the 13:00:30 row opening the next one.
    QTest::newRow("between two logs") << "2026-11-02T13:00:00+01:00"
                                      << "2026-11-02T13:00:30+01:00" << 3 << badNames;
    // Spans the times of both header-less logs, so they must be looked at and are named.
    QTest::newRow("over an unreadable log") << "2026-11-03T07:00:00+01:00"
                                            << "2026-11-04T12:00:00+01:00" << 10 << bad;
    QTest::newRow("before every row") << "2020-01-01T00:00:00Z"
                                      << "2020-01-02T00:00:00Z" << 10 << badNames;
    // A log still being written may hold rows of any time after its start: it is read.
    QTest::newRow("after every row") << "2027-01-01T00:00:00Z"
                                     << "2027-01-02T00:00:00Z" << 10 << bad;
    // Inside the log still being written, and its name alone does not say where it ends.
    QTest::newRow("the log being written") << "2026-11-05T10:00:00+01:00"
                                           << "2026-11-05T11:00:00+01:00" << 20 << bad;
}

// Read log by log into the columns, the answer is the one the whole reading gives, value for
// value: the nearest rows on either side, rows across midnight and summer time, logs
// written at once and the moments they share. Only the files it had no need to look at
// are not named.
void TestHistoryCommand::folderAnswerIsTheReadingsAnswer()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, intervals);
    QFETCH(QStringList, skipped);
    QTemporaryDir dir;
    QVERIFY(writeVariedFolder(dir.path()));
    // The Warsaw zone dates the local times in the rows, and so both changes of summer time.
    const CsvHistory reader(Polish, QTimeZone("Europe/Warsaw"));
    const HistoryReading reading = reader.readFolder(dir.path());
    // 752 rows from the eight logs that have rows; the empty log and the three skipped files add
    // none.
    QCOMPARE(reading.samples.size(), size_t(120 + 150 + 180 + 15 + 61 + 16 + 10 + 200));
    HistoryRequest request;
    if (!from.isEmpty())
        request.from = QDateTime::fromString(from, Qt::ISODate).toMSecsSinceEpoch();
    request.to = QDateTime::fromString(to, Qt::ISODate).toMSecsSinceEpoch();
    request.intervals = intervals;
    request.id = QStringLiteral("d");
    // `now` is the end of the range, so both answers are given at the same moment.
    const QDateTime now = QDateTime::fromString(to, Qt::ISODate);

    const HistoryResult whole = answerHistory(request, reading, now);
    // Reads the folder log by log; an empty optional fails the test.
    const std::optional<HistoryResult> folder = answerHistory(request, reader, dir.path(), now);
    QVERIFY(folder);
    QCOMPARE(folder->status, CommandStatus::Ok);
    const HistorySummary& a = folder->summary;
    const HistorySummary& b = whole.summary;
    QCOMPARE(a.from, b.from);
    QCOMPARE(a.to, b.to);
    QCOMPARE(a.intervals, b.intervals);
    QCOMPARE(a.rows, b.rows);
    QCOMPARE(a.temperature, b.temperature);
    QCOMPARE(a.ph, b.ph);
    QVERIFY(samePeriods(a.alarms, b.alarms));
    QCOMPARE(a.skipped, skipped);
    // The folder's count equals the names it lists, while the whole reading always names all
    // three.
    QCOMPARE(a.skippedCount, skipped.size());
    QCOMPARE(b.skipped, (QStringList{"03.11.2026 {080000}    03.11.2026 {090000}.csv",
                                     "04.11.2026 {100000}.csv", "inne.csv"}));
}

// A row without seconds is dated to its minute's start, before a row of the same minute
// with seconds above it; the PC's clock put back writes earlier times after later ones (a
// day later, unless within the same minute). Two such logs written at once, one still
// being written.
void TestHistoryCommand::logsOutOfTimeOrderAnswerAsTheReading_data()
{
    QTest::addColumn<QString>("from"); // empty: from the first row
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("intervals");
    QTest::newRow("everything") << ""
                                << "2026-11-03T00:00:00+01:00" << 2000;
    QTest::newRow("in few columns") << ""
                                    << "2026-11-03T00:00:00+01:00" << 3;
    QTest::newRow("the minutes where they cross") << "2026-11-02T10:00:00+01:00"
                                                  << "2026-11-02T10:03:00+01:00" << 4;
    QTest::newRow("the next day") << "2026-11-03T00:00:00+01:00"
                                  << "2026-11-03T12:00:00+01:00" << 10;
}

void TestHistoryCommand::logsOutOfTimeOrderAnswerAsTheReading()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, intervals);
    QTemporaryDir dir;
    // Written in file order, so the rows are not in time order: 10:00 comes after 10:00:40, and
    // 10:02:05 after 10:02:10.
    QVERIFY(writeLog(dir.path(), "02.11.2026 {100000}.csv",
                     {"10:00:40;25,0;7,00;OFF", "10:00;25,1;7,01;ON", "10:01:50;25,2;7,02;ON",
                      "10:01;25,3;7,03;OFF", "10:02:10;25,4;7,04;OFF", "10:02:05;25,5;7,05;ON",
                      "10:03;25,6;7,06;OFF"}));
    // A second log begun at 10:00:30 while the first was still being written, with the same kind
    // of disorder.
    QVERIFY(writeLog(
        dir.path(), "02.11.2026 {100030}    02.11.2026 {100400}.csv",
        {"10:00:30;26,0;6,90;ON", "10:01:50;26,1;6,91;OFF", "10:01;26,2;6,92;ON", "10:04;26,3;6,93;ON"}));
    const CsvHistory reader(Polish, QTimeZone("Europe/Warsaw"));
    const HistoryReading reading = reader.readFolder(dir.path());
    // 7 rows plus 4 rows: every row is read despite the disorder.
    QCOMPARE(reading.samples.size(), size_t(11));
    HistoryRequest request;
    if (!from.isEmpty())
        request.from = QDateTime::fromString(from, Qt::ISODate).toMSecsSinceEpoch();
    request.to = QDateTime::fromString(to, Qt::ISODate).toMSecsSinceEpoch();
    request.intervals = intervals;
    const QDateTime now = QDateTime::fromString(to, Qt::ISODate);

    const HistoryResult whole = answerHistory(request, reading, now);
    const std::optional<HistoryResult> folder = answerHistory(request, reader, dir.path(), now);
    QVERIFY(folder);
    QCOMPARE(folder->status, CommandStatus::Ok);
    // Only the fields the disorder could change are compared; skipped names are left out.
    QCOMPARE(folder->summary.from, whole.summary.from);
    QCOMPARE(folder->summary.rows, whole.summary.rows);
    QCOMPARE(folder->summary.temperature, whole.summary.temperature);
    QCOMPARE(folder->summary.ph, whole.summary.ph);
    QVERIFY(samePeriods(folder->summary.alarms, whole.summary.alarms));
}

void TestHistoryCommand::skippedNamesShownOnOneShortLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // A plain log name is shown as it is.
    QTest::newRow("a log's name") << "13.03.2024 {080000}.csv"
                                  << "13.03.2024 {080000}.csv";
    // Control characters are shown as escapes, so a name always stays on one line.
    QTest::newRow("a line feed") << "a\nb.csv"
                                 << "a\\nb.csv";
    // The right-to-left override is escaped as well, so it cannot reorder the text around it.
    QTest::newRow("turned around") << "a\u202eb.csv"
                                   << "a\\u202eb.csv";
    // 76 characters plus ".csv" make 80, which is shown whole.
    QTest::newRow("at the bound") << QString(76, u'x') + ".csv" << QString(76, u'x') + ".csv";
    // 253 characters become 40 from the start, an ellipsis and the last 39 from the end: 80 in
    // all.
    QTest::newRow("over it") << QString(249, u'x') + ".csv"
                             << QString(40, u'x') + QChar(0x2026) + QString(35, u'x') + ".csv";
    // Escaped first, so that the bound holds for what is shown.
    QTest::newRow("escapes over it") << QString(60, u'\n') + ".csv"
                                     << QString("\\n").repeated(20) + QChar(0x2026) + "n" +
                                            QString("\\n").repeated(17) + ".csv";
}

void TestHistoryCommand::skippedNamesShownOnOneShortLine()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    // Checks both the exact text shown and that it never exceeds MaxSkippedNameChars.
    QCOMPARE(shownFileName(name), shown);
    QVERIFY(shownFileName(name).size() <= MaxSkippedNameChars);
}

void TestHistoryCommand::serviceAnswersFromItsThread()
{
    const LogFolder folder;
    QVERIFY(folder.written);
    // The service reads the folder itself on each request, with the same locale as LogFolder's
    // reading.
    HistoryService service(folder.dir.path(), Polish);
    QSignalSpy answered(&service, &HistoryService::answered);
    HistoryRequest request;
    request.id = 1;
    request.intervals = 500;
    const QDateTime now = LogStart.addDays(3);
    // Exactly MaxWaiting requests are taken, each with its own correlation data, the loop index.
    for (int i = 0; i < HistoryService::MaxWaiting; ++i)
        QVERIFY(service.ask(request, {QStringLiteral("kelvor/tank1/result/me"), QByteArray::number(i)}, now));
    // One more is refused at once, because none of the earlier requests has been answered yet.
    QVERIFY(!service.ask(request, {}, now)); // the fifth waits nowhere
    // The event loop must run for the answers to arrive; the test gives it up to 30 s.
    QVERIFY(QTest::qWaitFor([&] { return answered.size() == HistoryService::MaxWaiting; }, 30000));
    const HistoryResult expected = answerHistory(request, folder.reading, now);
    for (int i = 0; i < answered.size(); ++i) {
        // Each answer carries the result and the response info it was asked with.
        const auto result = answered.at(i).at(0).value<HistoryResult>();
        QCOMPARE(result.status, CommandStatus::Ok);
        QVERIFY(result.summary == expected.summary);
        // The i-th answer carries correlation data i, so answers arrive in the order they were
        // asked.
        QCOMPARE(answered.at(i).at(1).value<MqttResponseInfo>().correlationData, QByteArray::number(i));
    }
    // Once every answer has arrived nothing is being read any more, and a new request is accepted.
    QVERIFY(!service.isReading());
    QVERIFY(service.ask(request, {}, now));
}

void TestHistoryCommand::serviceGivesUpOnALongRead()
{
    const LogFolder folder;
    HistoryService service(folder.dir.path(), Polish);
    // With a limit of 0 s, any read of the logs runs over the limit.
    service.setReadLimit(0);
    QSignalSpy answered(&service, &HistoryService::answered);
    // An empty request and empty response info are still accepted; the time limit is what fails
    // it.
    QVERIFY(service.ask({}, {}, LogStart));
    QVERIFY(answered.wait(30000));
    const auto result = answered.at(0).at(0).value<HistoryResult>();
    QCOMPARE(result.status, CommandStatus::Error);
    // The reason gives the limit in whole seconds.
    QCOMPARE(result.reason, "the logs took longer than 0 s to read");
}

// QTest's main with a QCoreApplication, whose event loop the signal waits above depend on.
QTEST_GUILESS_MAIN(TestHistoryCommand)
#include "tst_historycommand.moc"
