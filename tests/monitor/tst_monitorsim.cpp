/*
 * Runs the monitor window against a simulator process that prints its pseudo-terminal device path
 * as its first output line. start writes a placement file naming that device, builds the window on
 * it and switches the connection on. init installs a message hook that records every box's text,
 * and cleanup tears down in reverse. The two tests check decoded alarm frames, the clock, blinking
 * and the CSV log, and then that malformed frames change nothing until valid ones arrive.
 */
#include "controls/messages.h"
#include "controls/switch.h"
#include "link/serialport.h"
#include "monitor/monitorwindow.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

// The monitor against kelvor-sim, the controller simulator, over its pseudo-terminal.
class TestMonitorSim : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void alarmFramesShownAndLogged();
    void malformedFramesRejectedThenInStep();

private:
    // Starts the simulator and a monitor whose placement file names its device.
    void start(const QStringList& arguments);

    QTemporaryDir m_dir;
    QProcess m_sim;
    SerialPort m_port;
    std::unique_ptr<MonitorWindow> m_window;
    QStringList m_messages;
};

void TestMonitorSim::init()
{
    m_messages.clear();
    // Every box is answered with Ok and its text kept, so a test can assert that no box appeared.
    Messages::setHook([this](const Messages::Request& request) {
        m_messages << request.text;
        return QMessageBox::Ok;
    });
}

void TestMonitorSim::cleanup()
{
    // The window goes first, then the simulator, then the hook, so a box raised while closing is
    // still caught.
    if (m_window)
        m_window->close();
    m_window.reset();
    m_sim.terminate();
    // Waiting up to 3 s lets the simulator exit before the next test starts another.
    m_sim.waitForFinished(3000);
    Messages::setHook({});
}

void TestMonitorSim::start(const QStringList& arguments)
{
    m_sim.start(QStringLiteral(KELVOR_SIM), arguments);
    QVERIFY(m_sim.waitForStarted(3000));
    // Up to 5 s for the simulator to print its device line.
    QVERIFY(QTest::qWaitFor([this] { return m_sim.canReadLine(); }, 5000));
    const QString device = QString::fromLocal8Bit(m_sim.readLine()).trimmed();
    // An absolute path shows that the line is a device and not other output.
    QVERIFY(device.startsWith(u'/'));

    QFile placement(m_dir.path() + "/monitorK2.ini");
    QVERIFY(placement.open(QIODevice::WriteOnly));
    // Five CRLF lines: the device, then the position 20,30 and the size 425 by 158.
    placement.write(device.toLocal8Bit() + "\r\n20\r\n30\r\n425\r\n158\r\n");
    placement.close();

    MonitorEnvironment environment;
    environment.directory = m_dir.path();
    m_window = std::make_unique<MonitorWindow>(m_port, environment);
    // Turning the switch on opens the port, which the next check confirms.
    m_window->findChild<Switch*>(QStringLiteral("RxSwitch1"))->setOn(true);
    QVERIFY(m_port.isConnected());
}

void TestMonitorSim::alarmFramesShownAndLogged()
{
    start({"--frames", "--alarm"});
    m_window->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(true);
    auto* clock = m_window->findChild<QLabel*>(QStringLiteral("Label14"));
    // A non-empty minute key marks the first accepted frame.
    QVERIFY(QTest::qWaitFor([&] { return !m_window->monitorState().minuteKey.isEmpty(); }, 5000));
    QVERIFY2(QRegularExpression(QStringLiteral("^(nie|pon|wto|sro|czw|pia|sob) \\d\\d:\\d\\d:\\d\\d$"))
                 .match(clock->text())
                 .hasMatch(),
             qPrintable(clock->text()));
    const MonitorState& state = m_window->monitorState();
    QCOMPARE(state.temperatureAlarm, 1);
    QCOMPARE(state.phAlarm, 1);
    QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("Label3"))->text().size(), 12);

    QVERIFY(QFile::exists(m_window->log().logName()));
    // One tick moves the counter from 1 to 2, a phase where an alarmed value is drawn red.
    m_window->blinkTick();
    auto* temperature = m_window->findChild<QLabel*>(QStringLiteral("Label1"));
    QCOMPARE(temperature->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    // Switching off finishes the log, so the file is complete before it is read.
    m_window->findChild<Switch*>(QStringLiteral("RxSwitch1"))->setOn(false);
    QVERIFY(m_window->log().isFinished());
    const QStringList logs = QDir(m_dir.path()).entryList({"*.csv"}, QDir::Files);
    QCOMPARE(logs.size(), 1);
    QFile log(m_dir.path() + "/" + logs.first());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = log.readAll().split('\n');
    QVERIFY(rows.size() >= 3);
    // value(3) yields an empty array on a short row, so the check fails instead of reading out of
    // range.
    QVERIFY2(rows[1].split(';').value(3) == "ON", rows[1].constData());
    QVERIFY(m_messages.isEmpty());
}

void TestMonitorSim::malformedFramesRejectedThenInStep()
{
    // The 1.5 s wait lets the malformed frames arrive; none of them may set a minute key or the
    // clock.
    start({"--frames", "--malformed", "3"});
    QTest::qWait(1500);
    QVERIFY(m_window->monitorState().minuteKey.isEmpty());
    QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("Label14"))->text(), QStringLiteral("--- --:--:--"));
    QVERIFY(QTest::qWaitFor([&] { return !m_window->monitorState().minuteKey.isEmpty(); }, 10000));
    QVERIFY(m_window->findChild<QLabel*>(QStringLiteral("Label1"))->text().contains(u'.'));
}

QTEST_MAIN(TestMonitorSim)
#include "tst_monitorsim.moc"
