#include "monitor/chartwindow.h"
#include "monitor/csvlog.h"

#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QLocale Polish(QLocale::Polish, QLocale::Poland);
constexpr qint64 Hour = 3600 * 1000;

qint64 at(int h, int m)
{
    return QDateTime(QDate(2024, 3, 12), QTime(h, m)).toMSecsSinceEpoch();
}

} // namespace

class TestChartWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void historyAndSkippedFiles();
    void rangeButtons_data();
    void rangeButtons();
    void liveSamplesFollowTheNewest();
};

void TestChartWindow::historyAndSkippedFiles()
{
    QTemporaryDir dir;
    QFile log(dir.filePath("12.03.2024 {080000}.csv"));
    QVERIFY(log.open(QIODevice::WriteOnly));
    QByteArray bytes = CsvLog::header() + "08:00:00;25,0;7,00;OFF;1;0;1;0;0;0;1;0;1;0\r\n";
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
    for (const QPointF& p : window.temperatureSeries()->points())
        peak = peak || (qint64(p.x()) == at(9, 1) && qFuzzyCompare(p.y(), 31.5));
    QVERIFY(peak);
}

void TestChartWindow::rangeButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<qint64>("span");
    QTest::newRow("hour") << "hourButton" << Hour;
    QTest::newRow("day") << "dayButton" << 24 * Hour;
    QTest::newRow("week") << "weekButton" << 7 * 24 * Hour;
    QTest::newRow("everything") << "everythingButton" << 5 * Hour;
}

void TestChartWindow::rangeButtons()
{
    QFETCH(QString, button);
    QFETCH(qint64, span);
    ChartWindow window;
    window.setSamples({{at(6, 0), 25, 7, false}, {at(11, 0), 26, 7.1f, false}});
    window.findChild<QPushButton*>(button)->click();
    QCOMPARE(window.timeRange(), (std::pair<qint64, qint64>{at(11, 0) - span, at(11, 0)}));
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
    window.addSample({at(10, 5), 26, 7, true});
    QCOMPARE(window.timeRange(), (std::pair<qint64, qint64>{at(10, 5) - Hour, at(10, 5)}));
    QCOMPARE(window.temperatureSeries()->count(), 2);
    // Looking back, the view stays where it is.
    window.zoomTime(0.5, at(9, 30));
    const auto held = window.timeRange();
    window.addSample({at(10, 6), 26, 7, false});
    QCOMPARE(window.timeRange(), held);
    QCOMPARE(window.samples().size(), std::size_t(3));
}

QTEST_MAIN(TestChartWindow)
#include "tst_chartwindow.moc"
