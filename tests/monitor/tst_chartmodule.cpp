// The chart as the monitor program gets it: loaded from its module on first use.
#include "controls/messages.h"
#include "link/serialport.h"
#include "monitor/livechart.h"
#include "monitor/monitorwindow.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// Loads the chart module from a list of folders and checks the reason it gives when it cannot.
// Also checks that the monitor window reports a chart it cannot make and asks for it again the
// next time.
class TestChartModule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadsFromTheFirstFolderThatHoldsIt();
    void failsWithItsReason_data();
    void failsWithItsReason();
    void monitorSaysWhenTheChartCannotOpen();
};

void TestChartModule::loadsFromTheFirstFolderThatHoldsIt()
{
    // An empty folder comes first, so the load has to pass over a folder without the module and
    // take it from CHART_MODULE_DIR.
    QTemporaryDir empty;
    QString error;
    std::unique_ptr<LiveChart> chart =
        LiveChartModule::load({empty.path(), QStringLiteral(CHART_MODULE_DIR)}, &error);
    QVERIFY2(chart, qPrintable(error));
    QWidget* widget = chart->widget();
    QCOMPARE(widget->objectName(), QStringLiteral("chartWindow"));
    QVERIFY(widget->findChild<QWidget*>(QStringLiteral("chartView")));
    // The module's chart answers through the interface as the window uses it.
    HistoryRequest asked;
    int asks = 0;
    // Keeps the last request and counts the calls, so the test can show that one click asks
    // exactly once.
    chart->setHistoryWanted([&](const HistoryRequest& request) {
        asked = request;
        ++asks;
    });
    chart->setHistoryFromService(true);
    QVERIFY(chart->historyFromService());
    chart->addSample({QDateTime::currentMSecsSinceEpoch(), 21.5F, 7.1F, false});
    auto* weekButton = widget->findChild<QWidget*>(QStringLiteral("weekButton"));
    QVERIFY(weekButton);
    QTest::mouseClick(weekButton, Qt::LeftButton);
    QCOMPARE(asks, 1);
    QVERIFY(asked.from && asked.to);
    // The week button asks for 7 × 24 × 3600 × 1000 = 604,800,000 ms between from and to.
    QCOMPARE(*asked.to - *asked.from, qint64(7) * 24 * 3600 * 1000);
}

void TestChartModule::failsWithItsReason_data()
{
    QTest::addColumn<QByteArray>("content"); // of a file by the module's name; none when null
    QTest::addColumn<QString>("reason");
    // With no file the load reports "not found"; a file that is not a library fails with a message
    // naming the file.
    QTest::newRow("missing") << QByteArray() << QStringLiteral("not found");
    QTest::newRow("not a library") << QByteArray("not an ELF file")
                                   << QStringLiteral("kelvor-monitor-chart.so");
}

void TestChartModule::failsWithItsReason()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // A null array, not an empty one, marks the row where no file is written.
    if (!content.isNull()) {
        QFile file(dir.filePath(QStringLiteral("kelvor-monitor-chart.so")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QString error;
    QVERIFY(!LiveChartModule::load({dir.path()}, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestChartModule::monitorSaysWhenTheChartCannotOpen()
{
    QStringList messages;
    // The hook takes the place of the message box: it collects each text and answers Ok, so no
    // dialog waits for a click.
    Messages::setHook([&](const Messages::Request& request) {
        messages << request.text;
        return QMessageBox::Ok;
    });
    QTemporaryDir dir;
    SerialPort port;
    MonitorEnvironment environment;
    environment.directory = dir.path();
    environment.screenSize = QSize(1024, 768);
    environment.systemTray = [] { return false; };
    environment.localPorts = [] { return QList<PortList::Port>{}; };
    int made = 0;
    // A chart factory that always fails, counting how often the window calls it.
    environment.chart = [&made]() -> std::unique_ptr<LiveChart> {
        ++made;
        return nullptr;
    };
    MonitorWindow window(port, environment);
    window.openChart();
    QCOMPARE(messages, QStringList{QStringLiteral("Nie można otworzyć wykresu.")});
    QVERIFY(!window.chartWindow());
    // Asked again on the next opening, not given up for good.
    window.openChart();
    // Two calls show that the failure is not remembered. The hook is set back to empty afterwards.
    QCOMPARE(made, 2);
    Messages::setHook({});
}

QTEST_MAIN(TestChartModule)
#include "tst_chartmodule.moc"
