/*
 * Drives CsvLog through its logging steps with a fixed clock and temporary folders, and checks the
 * bytes it writes, the names it gives its files and the states it moves through. Each test builds
 * a MonitorState with state(), moves the shared clock between steps, and calls logStep for a
 * checked or unchecked frame or stopStep to close. Results are read back from disk with
 * contents(). Rows built by CsvLog::row are checked for locale separators, alarm text, and cells
 * that frame text cannot split or turn into formulas.
 */
#include "core/errors.h"
#include "status/csvlog.h"
#include "tests/monitor/monitortestdata.h"
#include "tests/support/writelimits.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds the state behind every expected row. The temperature and pH text use a point, which the
// Polish locale writes as a comma. In the expected rows each "-" letter becomes 0 and every other
// letter, the empty one included, becomes 1. The minute keys decide whether logStep sees a new
// minute, and an empty previous key is used for a log's first step.
MonitorState state(const QString& minuteKey, const QString& previousMinuteKey)
{
    MonitorState s;
    s.temperatureText = QStringLiteral("25.3");
    s.phText = QStringLiteral("7.02");
    s.letters = {"G", "-", "C", "-", "L", "-", "B", "-", "", "3"};
    s.minuteKey = minuteKey;
    s.previousMinuteKey = previousMinuteKey;
    return s;
}

// Returns a marker instead of an empty array when the file cannot be opened, so a missing log
// fails a comparison with a readable value rather than matching an empty expectation.
QByteArray contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Most expected rows rely on this locale's decimal comma and its ':' time separator.
const QLocale Polish(QLocale::Polish, QLocale::Poland);

} // namespace

// Each slot is one Qt Test case, and each *_data slot feeds rows to the slot of the same name.
class TestCsvLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void headerAndFirstRowBytes();
    void rowsOnlyOnNewMinutes();
    void states_data();
    void states();
    void namesAtCreationAndStop();
    void stopKeepsFolderHoldingCsv();
    void stopNeverReplacesALog();
    void fileDate_data();
    void fileDate();
    void rowFields_data();
    void rowFields();
    void creationErrorLeavesNothingToFinish();
    void failedRenameIsNotRetried();
    void fullDiskKeepsRowsWhole_data();
    void fullDiskKeepsRowsWhole();
    void frameTextCannotForgeCells_data();
    void frameTextCannotForgeCells();
};

// The file a spreadsheet opens: Windows-1250 bytes, CR LF, first row with seconds.
void TestCsvLog::headerAndFirstRowBytes()
{
    QTemporaryDir dir;
    FixedClock clock;
    CsvLog log(dir.path(), clock, Polish);
    // The first step has no previous minute, so it creates the file and writes the header, then a
    // row whose time carries the seconds of the clock's start time.
    log.logStep(true, state("09:30", ""));

    const QByteArray expected =
        "Godzina;Temp.;PH;Alarm;Grza\xb3ka;Wiatrak;CO2;Pompka;LED;O\x9cw. A;O\x9cw. B;"
        "Timer 1;Timer 2;Timer 3\r\n"
        "09:30:05;25,3;7,02;OFF;1;0;1;0;1;0;1;0;1;1\r\n";
    QCOMPARE(contents(log.logName()), expected);
    // header() must equal the file's first line with its CR LF: indexOf finds the first break, and
    // +2 keeps both bytes.
    QCOMPARE(CsvLog::header(), expected.left(expected.indexOf("\r\n") + 2));
}

void TestCsvLog::rowsOnlyOnNewMinutes()
{
    QTemporaryDir dir;
    FixedClock clock;
    CsvLog log(dir.path(), clock, Polish);
    MonitorState s = state("09:30", "");
    log.logStep(true, s);
    // Twenty seconds later the minute key is unchanged, so this step must add no row.
    clock.time = clock.time.addSecs(20);
    log.logStep(true, state("09:30", "09:30"));
    clock.time = clock.time.addSecs(40);
    // The key moves to a new minute and the pH alarm is set, so the row shows minutes only and ON.
    s = state("09:31", "09:30");
    s.phAlarm = 1;
    log.logStep(true, s);
    clock.time = clock.time.addSecs(61);
    log.logStep(true, state("09:32", "09:31"));

    const QList<QByteArray> lines = contents(log.logName()).split('\n');
    QCOMPARE(lines.size(), 5); // header, three rows, and the empty rest after the last break
    QCOMPARE(lines[1], QByteArray("09:30:05;25,3;7,02;OFF;1;0;1;0;1;0;1;0;1;1\r"));
    QCOMPARE(lines[2], QByteArray("09:31;25,3;7,02;ON;1;0;1;0;1;0;1;0;1;1\r"));
    QCOMPARE(lines[3], QByteArray("09:32;25,3;7,02;OFF;1;0;1;0;1;0;1;0;1;1\r"));
    // rowCounter starts at 1 and rises on every checked step, whether or not it writes a row, so
    // four steps give 5.
    QCOMPARE(log.rowCounter(), 5);
}

// The log's three states against a valid frame with the box checked or not.
// Steps: c = checked frame, same minute; n = checked frame, new minute; u = unchecked
// frame; s = stop step (switch off or close).
void TestCsvLog::states_data()
{
    QTest::addColumn<QString>("steps");
    // From the rows below, rowCounter is 1 when idle, an unchecked step sets it back to 1, and a
    // stop step leaves it as it is.
    QTest::addColumn<int>("rowCounter");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("renamed");
    QTest::addColumn<int>("rows"); // rows in the log file, header not counted

    QTest::newRow("idle, unchecked: stays idle") << "u" << 1 << true << 0 << false << 0;
    QTest::newRow("idle, checked: logging") << "c" << 2 << false << 1 << false << 1;
    QTest::newRow("logging, same minute") << "cc" << 3 << false << 1 << false << 1;
    QTest::newRow("logging, new minute") << "cn" << 3 << false << 1 << false << 2;
    QTest::newRow("logging, unchecked: stop, idle") << "cnu" << 1 << true << 1 << true << 2;
    QTest::newRow("logging, stopped: closed early") << "cs" << 2 << true << 1 << true << 1;
    QTest::newRow("closed early, new minute: a new file") << "csn" << 3 << false << 2 << false << 1;
    QTest::newRow("closed early, same minute: a new file") << "csc" << 3 << false << 2 << false << 1;
    QTest::newRow("new file after stop logs on") << "csnn" << 4 << false << 2 << false << 2;
    QTest::newRow("closed early, unchecked: idle, no second rename") << "csu" << 1 << true << 1 << true << 1;
    QTest::newRow("idle again, checked: a new file") << "cnuc" << 2 << false << 2 << false << 1;
}

void TestCsvLog::states()
{
    QFETCH(QString, steps);
    QFETCH(int, rowCounter);
    QFETCH(bool, finished);
    QFETCH(int, files);
    QFETCH(bool, renamed);
    QFETCH(int, rows);

    QTemporaryDir dir;
    FixedClock clock;
    CsvLog log(dir.path(), clock, Polish);
    // Each step moves the clock 61 seconds. The previous key is taken before 'n' raises the
    // minute, so only 'n' gives a new minute key, while 'c' and 'u' repeat the current one.
    int minute = 30;
    for (const QChar step : steps) {
        clock.time = clock.time.addSecs(61);
        const QString previous = QStringLiteral("09:%1").arg(minute);
        if (step == u'n')
            ++minute;
        const MonitorState s = state(QStringLiteral("09:%1").arg(minute), previous);
        if (step == u's')
            log.stopStep();
        else
            log.logStep(step != u'u', s);
    }
    QCOMPARE(log.rowCounter(), rowCounter);
    QCOMPARE(log.isFinished(), finished);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), files);
    if (files == 0)
        return;
    // A finished log's name has four spaces after the brace that closes its start time, so this
    // text marks a renamed file.
    QCOMPARE(log.logName().contains(QStringLiteral("}    ")), renamed);
    // One LF ends the header and one more ends each row.
    QCOMPARE(contents(log.logName()).count('\n'), rows + 1);
    QVERIFY(contents(log.logName()).startsWith(CsvLog::header()));
    // A finished log keeps exactly what it had when it was renamed.
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
        if (name.contains(QStringLiteral("}    ")))
            QVERIFY(contents(dir.filePath(name)).startsWith(CsvLog::header()));
    }
}

void TestCsvLog::namesAtCreationAndStop()
{
    QTemporaryDir dir;
    FixedClock clock;
    CsvLog log(dir.path(), clock, Polish);
    // The expected names use the locale's short date, so the test builds it the same way.
    const QString date = Polish.toString(QDate(2026, 12, 13), QLocale::ShortFormat);
    log.logStep(true, state("09:30", ""));
    // The start name is the date followed by the start time as hhmmss in braces, so 09:30:05 gives
    // {093005}.
    QCOMPARE(log.logName(), dir.path() + "/" + date + " {093005}.csv");
    QVERIFY(QFile::exists(log.logName()));

    clock.time = QDateTime(QDate(2026, 12, 14), QTime(7, 4, 9));
    log.stopStep();
    const QString stopDate = Polish.toString(QDate(2026, 12, 14), QLocale::ShortFormat);
    // Stopping renames the file: the start part is kept, then four spaces, then the stop date and
    // time, so 07:04:09 gives {070409}.
    QCOMPARE(log.logName(), dir.path() + "/" + date + " {093005}    " + stopDate + " {070409}.csv");
    // Only one file remains, so the rename left no copy behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(log.logName()).fileName()});
    QVERIFY(log.isFinished());
}

// Removing ".csv" from the whole path would send the log into another folder.
void TestCsvLog::stopKeepsFolderHoldingCsv()
{
    QTemporaryDir base;
    // The folder's own name ends in .csv.
    const QString folder = base.path() + "/logs.csv";
    QVERIFY(QDir().mkpath(folder));
    FixedClock clock;
    CsvLog log(folder, clock, Polish);
    log.logStep(true, state("09:30", ""));
    clock.time = clock.time.addSecs(3600);
    log.stopStep();
    QCOMPARE(QFileInfo(log.logName()).path(), folder);
    QVERIFY(QFile::exists(log.logName()));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
    // A name that begins with ".csv" would mean the new name was built from the path cut at the
    // folder's suffix.
    QVERIFY(!QFileInfo(log.logName()).fileName().startsWith(".csv"));
}

// Logs begun and finished within the same seconds: each keeps its rows under a name of its own.
void TestCsvLog::stopNeverReplacesALog()
{
    QTemporaryDir dir;
    FixedClock clock;
    CsvLog log(dir.path(), clock, Polish);
    QStringList finished;
    // All three logs start and stop at the same clock instant, so their base names are equal and
    // only a numbered suffix tells them apart.
    for (const char* temperature : {"21.0", "22.0", "23.0"}) {
        MonitorState s = state("09:30", "");
        s.temperatureText = QString::fromLatin1(temperature);
        log.logStep(true, s);
        log.stopStep();
        finished << QFileInfo(log.logName()).fileName();
    }
    const QString date = log.fileDate(clock.time.date());
    const QString name = date + " {093005}    " + date + " {093005}";
    // The second and third names get " (2)" and " (3)" before the extension.
    QCOMPARE(finished, QStringList({name + ".csv", name + " (2).csv", name + " (3).csv"}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    // The second file still holds its own 22,0 row, so no later stop overwrote it.
    QVERIFY(readLines(dir.filePath(finished[1])).value(1).contains(QStringLiteral(";22,0;")));
}

void TestCsvLog::fileDate_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("forbidden");

    // An empty forbidden string skips the check on the raw date. en_US must contain '/', so the
    // replacement is really exercised.
    QTest::newRow("pl_PL") << Polish << "";
    QTest::newRow("en_US uses /") << QLocale(QLocale::English, QLocale::UnitedStates) << "/";
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "";
}

void TestCsvLog::fileDate()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, forbidden);

    FixedClock clock;
    CsvLog log(QDir::tempPath(), clock, locale);
    const QString raw = locale.toString(QDate(2026, 12, 13), QLocale::ShortFormat);
    const QString safe = log.fileDate(QDate(2026, 12, 13));
    if (!forbidden.isEmpty())
        QVERIFY(raw.contains(forbidden));
    for (const QChar bad : QStringLiteral("/\\:*?\"<>|"))
        QVERIFY2(!safe.contains(bad), qPrintable(safe));
    // Only '/' is replaced, with '-'. The other checked characters must simply not occur in these
    // locales' dates.
    QCOMPARE(safe, QString(raw).replace(u'/', u'-'));
}

void TestCsvLog::rowFields_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QList<int>>("alarms");
    QTest::addColumn<bool>("withSeconds");
    QTest::addColumn<QString>("row");

    // Seconds appear only when withSeconds is set, and either alarm flag on its own makes the
    // alarm cell ON.
    QTest::newRow("no alarm, seconds")
        << Polish << QList<int>{0, 0} << true << "08:05:09;25,3;7,02;OFF;1;0;1;0;1;0;1;0;1;1";
    QTest::newRow("temperature alarm")
        << Polish << QList<int>{1, 0} << false << "08:05;25,3;7,02;ON;1;0;1;0;1;0;1;0;1;1";
    QTest::newRow("pH alarm") << Polish << QList<int>{0, 1} << false
                              << "08:05;25,3;7,02;ON;1;0;1;0;1;0;1;0;1;1";
    // The time separator comes from the locale, so Finnish writes the time with dots.
    QTest::newRow("Finnish separator") << QLocale(QLocale::Finnish, QLocale::Finland) << QList<int>{0, 0}
                                       << true << "08.05.09;25,3;7,02;OFF;1;0;1;0;1;0;1;0;1;1";
}

void TestCsvLog::rowFields()
{
    QFETCH(QLocale, locale);
    QFETCH(QList<int>, alarms);
    QFETCH(bool, withSeconds);
    QFETCH(QString, row);

    FixedClock clock;
    CsvLog log(QDir::tempPath(), clock, locale);
    MonitorState s = state("08:05", "08:04");
    s.temperatureAlarm = alarms[0];
    s.phAlarm = alarms[1];
    // row() takes the time as an argument, so the clock plays no part here.
    QCOMPARE(log.row(s, QTime(8, 5, 9), withSeconds), row);
}

void TestCsvLog::creationErrorLeavesNothingToFinish()
{
    QTemporaryDir dir;
    FixedClock clock;
    // The folder is never created, so opening the log fails on the first step.
    CsvLog log(dir.path() + "/gone", clock, Polish);
    try {
        log.logStep(true, state("09:30", ""));
        QFAIL("no error for a missing folder");
    } catch (const FileError& e) {
        QCOMPARE(e.text(), QStringLiteral("File not found"));
    }
    // After a failed creation the log counts as finished and rowCounter stays 1, so nothing is
    // left half open.
    QVERIFY(log.isFinished());
    QCOMPARE(log.rowCounter(), 1);
    log.logStep(false, state("09:31", "09:30")); // must not try to rename what was never made
}

void TestCsvLog::failedRenameIsNotRetried()
{
    QTemporaryDir dir;
    FixedClock clock;
    CsvLog log(dir.path(), clock, Polish);
    log.logStep(true, state("09:30", ""));
    // Deleting the file makes the rename on the next unchecked step fail.
    QVERIFY(QFile::remove(log.logName()));
    // The failed rename throws once and leaves the log finished, so the following unchecked step
    // runs without throwing.
    QVERIFY_THROWS_EXCEPTION(FileError, log.logStep(false, state("09:31", "09:30")));
    QVERIFY(log.isFinished());
    QCOMPARE(log.rowCounter(), 1);
    log.logStep(false, state("09:32", "09:31"));
}

// Rows: a = the first row (with the header), b = a row on a new minute. The limit falls
// inside the last write; what was written before it stays byte for byte.
void TestCsvLog::fullDiskKeepsRowsWhole_data()
{
    QTest::addColumn<int>("rowsBefore"); // rows written before the limit is set
    QTest::addColumn<int>("spareBytes"); // how far the file may still grow

    QTest::newRow("full before the header") << 0 << 0;
    QTest::newRow("full inside the header") << 0 << 40;
    // The header size plus 10 puts the limit ten bytes into the first row.
    QTest::newRow("full inside the first row") << 0 << int(CsvLog::header().size()) + 10;
    QTest::newRow("full at the start of a row") << 1 << 0;
    QTest::newRow("full inside a row") << 1 << 12;
    // A row on a new minute is 41 bytes with its CR LF, so 40 spare bytes stop just before its LF.
    QTest::newRow("full before the last LF") << 1 << 40;
}

void TestCsvLog::fullDiskKeepsRowsWhole()
{
    QFETCH(int, rowsBefore);
    QFETCH(int, spareBytes);

    QTemporaryDir dir;
    FixedClock clock;
    CsvLog log(dir.path(), clock, Polish);
    int minute = 30;
    // Each step's key is one minute after the previous one, so every step writes a row, and the
    // first one also creates the file and header.
    for (int i = 0; i < rowsBefore; ++i) {
        log.logStep(true,
                    state(QStringLiteral("09:%1").arg(minute + 1), QStringLiteral("09:%1").arg(minute)));
        ++minute;
    }
    // With no rows written, no file exists yet, so the expected content is empty.
    const QByteArray before = rowsBefore ? contents(log.logName()) : QByteArray();
    {
        // The limit lasts only for this block, so later writes have room again.
        FileSizeLimit limit(rlim_t(before.size() + spareBytes));
        QVERIFY(limit.isActive());
        QString error;
        try {
            log.logStep(true,
                        state(QStringLiteral("09:%1").arg(minute + 1), QStringLiteral("09:%1").arg(minute)));
        } catch (const FileError& e) {
            error = e.text();
        }
        // Named as a full disk is, not by its number.
        QCOMPARE(error, QStringLiteral("File too large"));
    }
    // A first write that does not fit leaves no file at all, not a header without rows, and the
    // log is finished.
    if (rowsBefore == 0) {
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
        QVERIFY(log.isFinished());
        return;
    }
    // The bytes from before the failed write are unchanged, so no partial row remains.
    QCOMPARE(contents(log.logName()), before);
    // With room again, the next row goes in whole.
    log.logStep(true,
                state(QStringLiteral("09:%1").arg(minute + 2), QStringLiteral("09:%1").arg(minute + 1)));
    QVERIFY(contents(log.logName()).startsWith(before));
    // Exactly one more CR LF means the new row follows the old content with nothing of the failed
    // write in between.
    QCOMPARE(contents(log.logName()).count("\r\n"), before.count("\r\n") + 1);
}

// Lines 0 and 1 go into the row as text; whatever they hold, the row keeps its 14 cells
// on one line, and a cell that a spreadsheet would run as a formula is made text.
void TestCsvLog::frameTextCannotForgeCells_data()
{
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<QString>("ph");
    QTest::addColumn<QString>("cells"); // fields 2 and 3 as written

    // Every '.' becomes the locale's decimal comma, in any text and not only in numbers.
    QTest::newRow("plain values") << "25.3"
                                  << "7.02"
                                  << "25,3;7,02";
    // A sign before a plain number is kept as it is. The formula rows show that a sign before
    // other text gets a leading apostrophe.
    QTest::newRow("negative temperature stays a number") << "-1.5"
                                                         << "7.02"
                                                         << "-1,5;7,02";
    QTest::newRow("signed plus stays a number") << "+1.5"
                                                << "7.02"
                                                << "+1,5;7,02";
    // A ';' becomes a space, so the pH text cannot add cells.
    QTest::newRow("semicolon") << "25.3"
                               << "7.0;1;1;1"
                               << "25,3;7,0 1 1 1";
    // A lone CR or LF also becomes a space, so the row stays on one line.
    QTest::newRow("lone CR and LF") << "2\r.3"
                                    << "7.0\n2"
                                    << "2 ,3;7,0 2";
    // A double quote becomes a space, so it cannot open a quoted cell.
    QTest::newRow("quote opening a cell") << "\"5.3"
                                          << "\"."
                                          << " 5,3; ,";
    QTest::newRow("formula =") << "=1.+"
                               << "7.02"
                               << "'=1,+;7,02";
    QTest::newRow("formula @") << "25.3"
                               << "@.HYPERLINK(x)"
                               << "25,3;'@,HYPERLINK(x)";
    QTest::newRow("formula -") << "-1.A"
                               << "-.1+1"
                               << "'-1,A;'-,1+1";
    // The first character after the blank is a decimal point, not '=', so no apostrophe is added.
    QTest::newRow("formula behind a blank") << "25.3"
                                            << " .=1"
                                            << "25,3; ,=1";
    // The quote becomes a blank, and the '=' after it still draws the apostrophe, which goes
    // before the blank.
    QTest::newRow("formula behind a removed quote") << "\"=.1"
                                                    << "7.02"
                                                    << "' =,1;7,02";
}

void TestCsvLog::frameTextCannotForgeCells()
{
    QFETCH(QString, temperature);
    QFETCH(QString, ph);
    QFETCH(QString, cells);

    FixedClock clock;
    CsvLog log(QDir::tempPath(), clock, Polish);
    MonitorState s = state("08:05", "08:04");
    s.temperatureText = temperature;
    s.phText = ph;
    const QString row = log.row(s, QTime(8, 5, 9), false);
    QCOMPARE(row, "08:05;" + cells + ";OFF;1;0;1;0;1;0;1;0;1;1");
    // Fourteen cells take exactly thirteen separators.
    QCOMPARE(row.count(u';'), 13);
    QVERIFY(!row.contains(u'\r') && !row.contains(u'\n'));
}

QTEST_GUILESS_MAIN(TestCsvLog)
#include "tst_csvlog.moc"
