/*
 * Tests the chart window: reading history from CSV logs in a folder, skipping entries that are not
 * regular files of a log's size, range buttons and zoom, live samples, history given by the
 * service, wheel zoom limits, the status line's length, and the span the window opens on. Times
 * come from at(), minutes of one fixed day that the log names in these tests carry. make() builds
 * an odd entry of a chosen kind under a log's name. FifoWatchdog runs beside loadHistory, so that
 * a read stuck on a FIFO ends in a failed check rather than a hang.
 */
#include "monitor/chartwindow.h"
#include "status/csvlog.h"

#include <QApplication>
#include <QDateTimeAxis>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The locale the logs are read with; their rows write numbers with decimal commas, such as 25,0.
const QLocale Polish(QLocale::Polish, QLocale::Poland);
// One hour in milliseconds (3,600,000), the unit that timeRange() and the spans below use.
constexpr qint64 Hour = 3600 * 1000;

// Local time h:m on the one day the test logs are named for, in milliseconds since the epoch;
// at(9, 1) - at(8, 0) is 61 × 60,000 = 3,660,000.
qint64 at(int h, int m)
{
    return QDateTime(QDate(2024, 3, 12), QTime(h, m)).toMSecsSinceEpoch();
}

// True only when the file opens and every byte is written.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What lies in the log folder under a log's name.
enum class Entry
{
    LinkToZero,
    Fifo,
    LinkToFifo,
    Folder,
    // Extended to 40 << 30 bytes behind a single real row, so a reader that read the whole file
    // would take in about 40 GiB.
    SparseHuge,
    // OverLimit and AtLimit sit one byte apart, on either side of CsvHistory::MaxFileBytes: the
    // first must be skipped and the second read.
    OverLimit,
    AtLimit,
    LinkLoop,
    DanglingLink,
    LinkToLog,
};

// A readable log with a header and one row at 09:00, used wherever an entry should count as a log.
QByteArray otherLog()
{
    return CsvLog::header() + "09:00:00;26,0;7,00;OFF;1;0;1;0;0;0;1;0;1;0\r\n";
}

// Builds the entry of the given kind at path and returns false if any step fails, so the test
// stops before loading. Targets go into the same folder, and a FIFO target is named "fifo", the
// name FifoWatchdog opens.
bool make(Entry entry, const QString& path, const QTemporaryDir& dir)
{
    const QByteArray name = QFile::encodeName(path);
    switch (entry) {
    case Entry::LinkToZero:
        return QFile::link("/dev/zero", path);
    case Entry::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case Entry::LinkToFifo:
        return ::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600) == 0 &&
               QFile::link(dir.filePath("fifo"), path);
    case Entry::Folder:
        return QDir().mkdir(path);
    case Entry::SparseHuge:
        return write(path, otherLog()) && QFile::resize(path, 40LL << 30);
    case Entry::OverLimit:
        return write(path, otherLog()) && QFile::resize(path, CsvHistory::MaxFileBytes + 1);
    case Entry::AtLimit:
        return write(path, otherLog()) && QFile::resize(path, CsvHistory::MaxFileBytes);
    case Entry::LinkLoop:
        // A link to itself, so resolving it never ends in a file and opening it fails.
        return QFile::link(path, path);
    case Entry::DanglingLink:
        // Points at gone.csv, which is never created.
        return QFile::link(dir.filePath("gone.csv"), path);
    case Entry::LinkToLog:
        // The target's name, "log", does not look like a log; the test expects two samples, so its
        // row is counted once, through the link.
        return write(dir.filePath("log"), otherLog()) && QFile::link(dir.filePath("log"), path);
    }
    // Reached only for a value outside the enum.
    return false;
}

// Opens every FIFO of the folder for writing unless released in time, so that a reader
// waiting on one goes on and the test can fail instead of hanging.
class FifoWatchdog
{
public:
    // The thread waits up to 60 s for release(). If it is not released by then, it opens each FIFO
    // name for writing with O_NONBLOCK. Such an open succeeds only while a reader has the FIFO
    // open, so success shows that the chart sat waiting on it. The open also lets that reader's
    // blocked open return.
    explicit FifoWatchdog(const QString& folder)
        : m_thread([this, folder] {
              std::unique_lock lock(m_mutex);
              // The predicate form returns true once m_done is set, and then nothing is opened.
              if (m_released.wait_for(lock, std::chrono::seconds(60), [this] { return m_done; }))
                  return;
              for (const QString& name :
                   {QStringLiteral("fifo"), QStringLiteral("13.03.2024 {080000}.csv")}) {
                  const int fd =
                      ::open(QFile::encodeName(folder + u'/' + name).constData(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) {
                      m_blocked = true;
                      ::close(fd);
                  }
              }
          })
    {
    }
    ~FifoWatchdog() { release(); }
    // Sets m_done under the mutex so that the thread's predicate sees it, wakes the thread and
    // joins it. It returns whether any FIFO had a reader. A second call from the destructor skips
    // the join because the thread is no longer joinable.
    bool release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_released.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_blocked;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_done = false;
    // Written on the watchdog thread and read on the test thread.
    std::atomic<bool> m_blocked = false;
    // Declared last: members are built in declaration order, so the thread starts only after the
    // mutex, the condition and the flags it uses exist.
    std::thread m_thread;
};

} // namespace

// Lets Entry serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Entry)

class TestChartWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void historyAndSkippedFiles();
    void skipsWhatIsNotALog_data();
    void skipsWhatIsNotALog();
    void rangeButtons_data();
    void rangeButtons();
    void liveSamplesFollowTheNewest();
    void serviceHistoryThenLiveSamples();
    void wheelOutStaysBounded();
    void skippedFilesStayShortAndOnOneLine();
    void opensOnItsData_data();
    void opensOnItsData();
};

// One log of 120 one-minute rows, plus a file whose name holds markup and whose content is not a
// log. Its name must appear in the status line as written, next to the count of 120.
void TestChartWindow::historyAndSkippedFiles()
{
    QTemporaryDir dir;
    QFile log(dir.filePath("12.03.2024 {080000}.csv"));
    QVERIFY(log.open(QIODevice::WriteOnly));
    QByteArray bytes = CsvLog::header() + "08:00:00;25,0;7,00;OFF;1;0;1;0;0;0;1;0;1;0\r\n";
    // m runs from 1 to 119, giving the rows after 08:00. The hour is 8 + m / 60 and the minute m %
    // 60, both padded to two digits. So m = 61 is 09:01, the one row at 31,5 with the alarm ON.
    for (int m = 1; m < 120; ++m)
        bytes += QStringLiteral("%1:%2;%3;7,00;%4;1;0;1;0;0;0;1;0;1;0\r\n")
                     .arg(8 + m / 60, 2, 10, QLatin1Char('0'))
                     .arg(m % 60, 2, 10, QLatin1Char('0'))
                     .arg(m == 61 ? "31,5" : "25,0", m == 61 ? "ON" : "OFF")
                     .toLatin1();
    log.write(bytes);
    log.close();
    QFile other(dir.filePath("<b>inny<i>.csv"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("x,y\n");
    other.close();

    ChartWindow window;
    window.loadHistory(dir.path(), Polish);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.samples().size(), std::size_t(120));
    const QString status = window.findChild<QLabel*>("statusLabel")->text();
    QVERIFY2(status.contains("<b>inny<i>.csv") && status.contains("120"), qPrintable(status));

    // The lone peak is drawn whatever the width.
    window.showRange(ChartWindow::Range::Everything);
    window.resize(200, 300);
    QCoreApplication::processEvents();
    bool peak = false;
    // x must equal at(9, 1) exactly, while y is compared fuzzily because the series holds doubles.
    for (const QPointF& p : window.temperatureSeries()->points())
        peak = peak || (qint64(p.x()) == at(9, 1) && qFuzzyCompare(p.y(), 31.5));
    QVERIFY(peak);
}

// Only a regular file of a log's size is read; anything else named like a log is named as
// skipped, without waiting on it or reading more than a log can hold.
void TestChartWindow::skipsWhatIsNotALog_data()
{
    // read: whether the entry's row should be added to the one row of the real log.
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<bool>("read");
    QTest::newRow("link to /dev/zero") << Entry::LinkToZero << false;
    QTest::newRow("FIFO") << Entry::Fifo << false;
    QTest::newRow("link to a FIFO") << Entry::LinkToFifo << false;
    QTest::newRow("folder") << Entry::Folder << false;
    QTest::newRow("sparse file of 40 GB") << Entry::SparseHuge << false;
    QTest::newRow("log a byte over the limit") << Entry::OverLimit << false;
    QTest::newRow("link loop") << Entry::LinkLoop << false;
    QTest::newRow("dangling link") << Entry::DanglingLink << false;
    QTest::newRow("log at the limit") << Entry::AtLimit << true;
    QTest::newRow("link to a log") << Entry::LinkToLog << true;
}

void TestChartWindow::skipsWhatIsNotALog()
{
    QFETCH(Entry, entry);
    QFETCH(bool, read);
    QTemporaryDir dir;
    // The real log gives one sample, so the count is 1 when the entry is skipped and 2 when it is
    // read.
    QVERIFY(write(dir.filePath("12.03.2024 {080000}.csv"),
                  CsvLog::header() + "08:00:00;25,0;7,00;OFF;1;0;1;0;0;0;1;0;1;0\r\n"));
    // The log name for the following day; the watchdog also opens it by this name when the entry
    // is a FIFO.
    const QString name = QStringLiteral("13.03.2024 {080000}.csv");
    QVERIFY(make(entry, dir.filePath(name), dir));

    // Made before loading, so that a blocking open of a FIFO is released after 60 s and release()
    // then reports it.
    FifoWatchdog watchdog(dir.path());
    ChartWindow window;
    window.loadHistory(dir.path(), Polish);
    QVERIFY2(!watchdog.release(), "the chart waited on a FIFO");
    QCOMPARE(window.samples().size(), std::size_t(read ? 2 : 1));
    QCOMPARE(window.statusText().contains(name), !read);
}

void TestChartWindow::rangeButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<qint64>("span");
    QTest::newRow("hour") << "hourButton" << Hour;
    QTest::newRow("day") << "dayButton" << 24 * Hour;
    QTest::newRow("week") << "weekButton" << 7 * 24 * Hour;
    // Everything spans the first sample to the last: 06:00 to 11:00 is 5 hours.
    QTest::newRow("everything") << "everythingButton" << 5 * Hour;
}

void TestChartWindow::rangeButtons()
{
    QFETCH(QString, button);
    QFETCH(qint64, span);
    ChartWindow window;
    window.setSamples({{at(6, 0), 25, 7, false}, {at(11, 0), 26, 7.1f, false}});
    window.findChild<QPushButton*>(button)->click();
    // Each range ends at the newest sample, 11:00, and reaches back its whole span, even past the
    // oldest sample for a day or a week.
    QCOMPARE(window.timeRange(), (std::pair<qint64, qint64>{at(11, 0) - span, at(11, 0)}));
    // Halving the span around 10:00 narrows the view. Reset then returns to the range of the
    // button last clicked, not to a fixed default.
    window.zoomTime(0.5, at(10, 0));
    QVERIFY(window.timeRange().second - window.timeRange().first < span);
    window.findChild<QPushButton*>("resetButton")->click();
    QCOMPARE(window.timeRange(), (std::pair<qint64, qint64>{at(11, 0) - span, at(11, 0)}));
}

void TestChartWindow::liveSamplesFollowTheNewest()
{
    ChartWindow window;
    window.setSamples({{at(10, 0), 25, 7, false}});
    window.showRange(ChartWindow::Range::Hour);
    // With the view on the newest sample, a later sample moves it: the hour now ends at 10:05.
    window.addSample({at(10, 5), 26, 7, true});
    QCOMPARE(window.timeRange(), (std::pair<qint64, qint64>{at(10, 5) - Hour, at(10, 5)}));
    QCOMPARE(window.temperatureSeries()->count(), 2);
    // Looking back, the view stays where it is.
    window.zoomTime(0.5, at(9, 30));
    const auto held = window.timeRange();
    window.addSample({at(10, 6), 26, 7, false});
    QCOMPARE(window.timeRange(), held);
    // The view stayed still, yet the sample is kept: three in all.
    QCOMPARE(window.samples().size(), std::size_t(3));
}

// A remote controller's history is drawn as the service reduced it, its alarms shaded and
// its values under the pointer; live samples go on after it, and the buttons ask again.
void TestChartWindow::serviceHistoryThenLiveSamples()
{
    ChartWindow window;
    // In this mode the range buttons emit historyWanted instead of reading a folder.
    window.setHistoryFromService(true);
    QSignalSpy wanted(&window, &ChartWindow::historyWanted);
    HistorySummary given;
    given.from = at(8, 0);
    given.to = at(10, 0);
    given.intervals = 100;
    // The 07:59 point lies before given.from. It is still drawn here; after the live sample below
    // it is dropped and the rest kept.
    given.temperature = {
        {double(at(7, 59)), 24.5}, {double(at(8, 0)), 25}, {double(at(9, 0)), 31.5}, {double(at(10, 0)), 25}};
    given.ph = {{double(at(8, 0)), 7}, {double(at(9, 1)), 6.5}, {double(at(10, 0)), 7}};
    given.alarms = {{at(9, 0), at(9, 10)}};
    given.rows = 3;
    given.skipped = {"inny.csv"};
    given.skippedCount = 1;
    window.setServiceHistory(given);
    // The view takes the summary's from and to as given: two hours.
    QCOMPARE(window.timeRange(), (std::pair<qint64, qint64>{at(8, 0), at(10, 0)}));
    QCOMPARE(window.temperatureSeries()->points(), given.temperature);
    QCOMPARE(window.phSeries()->points(), given.ph);
    QCOMPARE(window.view()->alarmPeriods().size(), std::size_t(1));
    QCOMPARE(window.view()->alarmPeriods().front().end, at(9, 10));
    QCOMPARE(window.findChild<QLabel*>("statusLabel")->text(),
             "Pomiary: 3. Pominięte pliki (nie można ich odczytać): inny.csv");
    // The pointer sits 20 s after 09:00. The text gives 09:00 and its 31,5. pH shows 6,50, the
    // value of its 09:01 point, and the alarm is shown because 09:00:20 falls within 09:00 to
    // 09:10.
    Q_EMIT window.view()->pointerMoved(QPointF(double(at(9, 0)) + 20000, 0));
    QCOMPARE(window.pointerText(), "12.03.2024 09:00:00   temperatura 31,5 °C   pH 6,50   alarm");

    window.addSample({at(9, 30), 20, 7, false}); // the history holds that time already
    // Not stored, since the service's history already covers 09:30.
    QVERIFY(window.samples().empty());
    // A later sample is kept. The view keeps the two-hour width of the summary but now ends at
    // 10:05. Its alarm opens a second shaded period, and the count becomes the summary's 3 rows
    // plus 1.
    window.addSample({at(10, 5), 26, 7.1f, true});
    QCOMPARE(window.samples().size(), std::size_t(1));
    QCOMPARE(window.timeRange(), (std::pair<qint64, qint64>{at(10, 5) - 2 * Hour, at(10, 5)}));
    QCOMPARE(window.temperatureSeries()->points(),
             (given.temperature.mid(1) + QList<QPointF>{{double(at(10, 5)), 26}}));
    QCOMPARE(window.view()->alarmPeriods().size(), std::size_t(2));
    QCOMPARE(window.findChild<QLabel*>("statusLabel")->text().left(11), "Pomiary: 4.");

    // One click, one request: an hour long, with a number of intervals from 1 to
    // MaxHistoryIntervals.
    window.findChild<QPushButton*>("hourButton")->click();
    QCOMPARE(wanted.size(), 1);
    const auto request = wanted.at(0).at(0).value<HistoryRequest>();
    QVERIFY(request.to && request.from);
    QCOMPARE(*request.to - *request.from, Hour);
    QVERIFY(request.intervals >= 1 && request.intervals <= MaxHistoryIntervals);
    // The problem is added to the end of the status line, after the count.
    window.showHistoryProblem("usługa nie odpowiedziała w ciągu 30 s.");
    QVERIFY(window.findChild<QLabel*>("statusLabel")
                ->text()
                .endsWith(". Historia z usługi niedostępna: usługa nie odpowiedziała w ciągu 30 s."));

    // Back to a local port: its folder's logs, and the buttons ask nothing.
    QTemporaryDir dir;
    // Loading a folder leaves service mode and drops the service's history. An empty folder gives
    // "Pomiary: 0", and a button click emits nothing, so the spy still holds one request.
    window.loadHistory(dir.path(), Polish);
    QVERIFY(!window.serviceHistory() && !window.historyFromService());
    QCOMPARE(window.findChild<QLabel*>("statusLabel")->text(), "Pomiary: 0");
    window.findChild<QPushButton*>("dayButton")->click();
    QCOMPARE(wanted.size(), 1);
}

// However often the wheel turns out, the time axis keeps a valid range of bounded width
// and labels every tick.
void TestChartWindow::wheelOutStaysBounded()
{
    ChartWindow window;
    window.setSamples({{at(6, 0), 25, 7, false}, {at(11, 0), 26, 7.1f, false}});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* axis = qobject_cast<QDateTimeAxis*>(window.chart()->axes(Qt::Horizontal).first());
    QVERIFY(axis);
    // Collects the visible text items below the plot area other than the axis title: the time
    // axis's tick labels.
    const auto labels = [&] {
        QStringList texts;
        for (const QGraphicsItem* item : window.chart()->scene()->items()) {
            const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
            if (text && text->isVisible() && text->y() > window.chart()->plotArea().bottom() &&
                text->toPlainText() != axis->titleText())
                texts << text->toPlainText();
        }
        return texts;
    };
    // Left, middle and right of the plot.
    const QRectF plot = window.chart()->plotArea();
    for (const qreal x : {plot.left() + 1, plot.center().x(), plot.right() - 1}) {
        // Maps a point of the plot from chart coordinates through the scene into the view, so the
        // wheel events land on it.
        const QPointF position =
            window.view()->mapFromScene(window.chart()->mapToScene(QPointF(x, plot.center().y())));
        // Two hundred notches of -120 each, the wheel turned out.
        for (int notch = 0; notch < 200; ++notch) {
            QWheelEvent wheel(position, window.view()->viewport()->mapToGlobal(position), QPoint(),
                              QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(window.view()->viewport(), &wheel);
        }
        QCoreApplication::processEvents();
        const auto [from, to] = window.timeRange();
        QVERIFY(axis->min().isValid() && axis->max().isValid());
        // After zooming out, the width must be more than 100 years of 365 days and no more than
        // 1000 years of 366 days: wide, but with an upper bound.
        QVERIFY2(to - from > 100 * 365 * 24 * Hour && to - from <= 1000LL * 366 * 24 * Hour,
                 qPrintable(QString::number(to - from)));
        const QStringList texts = labels();
        QVERIFY2(texts.size() >= 2, qPrintable(texts.join(u'|')));
        for (const QString& text : texts)
            QVERIFY2(QDate::fromString(text, axis->format()).isValid(), qPrintable(texts.join(u'|')));
    }
}

// Ten names of 249 characters and one with a line feed: the status line shows a few of them,
// shortened and escaped, and counts them all, so the window stays within a small screen.
void TestChartWindow::skippedFilesStayShortAndOnOneLine()
{
    QTemporaryDir dir;
    QVERIFY(write(dir.filePath("12.03.2024 {080000}.csv"),
                  CsvLog::header() + "08:00:00;25,0;7,00;OFF;1;0;1;0;0;0;1;0;1;0\r\n"));
    // Ten names of 245 letters, 'a' to 'j', plus ".csv" (249 characters), each holding "x", which
    // is not a log.
    for (int i = 0; i < 10; ++i)
        QVERIFY(write(dir.filePath(QString(245, QChar(u'a' + i)) + ".csv"), "x"));
    QVERIFY(write(dir.filePath("0 pierwszy\ndrugi.csv"), "x"));

    ChartWindow window;
    window.loadHistory(dir.path(), Polish);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    const QString status = window.findChild<QLabel*>("statusLabel")->text();
    // The line feed in the name must appear as a backslash and an n, keeping the status on one
    // line.
    QVERIFY2(!status.contains(u'\n') && status.contains("0 pierwszy\\ndrugi.csv"), qPrintable(status));
    QVERIFY2(status.endsWith(" (razem 11)"), qPrintable(status));
    // No run of MaxSkippedNameChars letters 'a' may appear, so each long name is shortened.
    QVERIFY2(!status.contains(QString(MaxSkippedNameChars, u'a')), qPrintable(status));
    QVERIFY2(window.width() <= 1280 && window.minimumSizeHint().width() <= 1280,
             qPrintable(QString::number(window.width())));
    const QImage shot = window.grab().toImage();
    QVERIFY(shot.width() <= 1280);
    // For a look at it: KELVOR_TEST_SHOTS names a folder to keep the picture in.
    const QString shots = qEnvironmentVariable("KELVOR_TEST_SHOTS");
    if (!shots.isEmpty())
        QVERIFY(shot.save(QDir(shots).filePath("chart-skipped.png")));
}

void TestChartWindow::opensOnItsData_data()
{
    QTest::addColumn<int>("minutes"); // of the log, one row each
    QTest::addColumn<qint64>("span"); // shown on opening
    // The span is the log's length plus 5 minutes, at most a day. Three rows end at 00:02, so 2 +
    // 5 = 7 minutes. One row gives 5 minutes, 720 rows give 719 + 5 minutes, and 2880 rows are
    // capped at 24 hours.
    QTest::newRow("a new log's three rows") << 3 << 2 * 60000LL + 5 * 60000;
    QTest::newRow("a single row") << 1 << 5 * 60000LL;
    QTest::newRow("half a day") << 720 << 719 * 60000LL + 5 * 60000;
    QTest::newRow("two days: a day") << 2880 << 24 * Hour;
}

// A log shorter than the day the chart opens on fills the width rather than sitting at its
// right edge; the view then widens with the live rows up to a day, and the buttons show
// their whole range.
void TestChartWindow::opensOnItsData()
{
    QFETCH(int, minutes);
    QFETCH(qint64, span);
    QTemporaryDir dir;
    QByteArray bytes = CsvLog::header();
    for (int m = 0; m < minutes; ++m)
        bytes += QTime(0, 0).addSecs(m * 60).toString(m ? "HH:mm" : "HH:mm:ss").toLatin1() +
                 ";25,0;7,00;OFF;1;0;1;0;0;0;1;0;1;0\r\n";
    QVERIFY(write(dir.filePath("12.03.2024 {000000}.csv"), bytes));
    ChartWindow window;
    window.loadHistory(dir.path(), Polish);
    const qint64 newest = at(0, 0) + (minutes - 1) * 60000LL;
    QCOMPARE(window.timeRange(), (std::pair<qint64, qint64>{newest - span, newest}));

    window.addSample({newest + 60000, 26, 7, false});
    // A live row a minute later widens the view by that minute, up to a day; the three-row log
    // goes from 7 to 8 minutes.
    const qint64 widened = std::min(span + 60000, 24 * Hour);
    QCOMPARE(window.timeRange(), (std::pair<qint64, qint64>{newest + 60000 - widened, newest + 60000}));
    window.findChild<QPushButton*>("dayButton")->click();
    // The day button shows a whole day even when the data is shorter.
    QCOMPARE(window.timeRange(), (std::pair<qint64, qint64>{newest + 60000 - 24 * Hour, newest + 60000}));
}

QTEST_MAIN(TestChartWindow)
#include "tst_chartwindow.moc"
