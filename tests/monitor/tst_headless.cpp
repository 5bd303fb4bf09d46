#include "controls/switch.h"
#include "core/errors.h"
#include "link/serialport.h"
#include "monitor/monitorwindow.h"
#include "tests/monitor/headlessfixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>

class TestHeadless : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commandLine_data();
    void commandLine();
    void logIsTheWindowsLog();
    void vanishedPortIsLoggedAgain();
    void logNotFinishedWhenPortVanishesIsSaid();
    void terminationFinishesTheLog_data();
    void terminationFinishesTheLog();
};

void TestHeadless::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // part of it; empty when accepted
    QTest::addColumn<QString>("name");

    const QString port = QStringLiteral("/dev/ttyUSB0");
    QTest::newRow("window") << QStringList{"--menu"} << ""
                            << "";
    QTest::newRow("name from port") << QStringList{"--headless", "--port", port} << ""
                                    << "ttyUSB0";
    QTest::newRow("name given") << QStringList{"--headless", "--port", port, "--name", "tank-2"} << ""
                                << "tank-2";
    QTest::newRow("mqtt") << QStringList{"--headless",
                                         "--port",
                                         port,
                                         "--mqtt",
                                         "mqtts://broker.lan:8884",
                                         "--mqtt-user",
                                         "kelvor",
                                         "--mqtt-password-file",
                                         "/etc/pw"}
                          << ""
                          << "ttyUSB0";
    QTest::newRow("no port") << QStringList{"--headless"} << "needs --port"
                             << "";
    QTest::newRow("value missing") << QStringList{"--headless", "--port"} << "--port needs a value"
                                   << "";
    QTest::newRow("unknown") << QStringList{"--headless", "--port", port, "--colour"}
                             << "unknown option --colour"
                             << "";
    QTest::newRow("password on command line")
        << QStringList{"--headless", "--port", port, "--mqtt", "mqtt://h", "--mqtt-password", "secret"}
        << "never taken from the command line"
        << "";
    QTest::newRow("topic wildcard in name")
        << QStringList{"--headless", "--port", port, "--name", "a/#"} << "may hold only"
        << "";
    QTest::newRow("other scheme") << QStringList{"--headless", "--port", port, "--mqtt", "http://h"}
                                  << "mqtt://HOST"
                                  << "";
    QTest::newRow("credentials in url")
        << QStringList{"--headless", "--port", port, "--mqtt", "mqtt://u:p@h"} << "mqtt://HOST"
        << "";
    QTest::newRow("user without broker")
        << QStringList{"--headless", "--port", port, "--mqtt-user", "u"} << "need --mqtt"
        << "";
}

void TestHeadless::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QFETCH(QString, name);

    HeadlessOptions options;
    QString said;
    const bool accepted = HeadlessOptions::parse(QStringList{"monitor"} + arguments, &options, &said);
    QCOMPARE(accepted, error.isEmpty());
    QVERIFY2(said.contains(error), qPrintable(said));
    if (accepted) {
        QCOMPARE(options.headless, arguments.contains("--headless"));
        QCOMPARE(options.name, name);
    }
    // A password never shows up in what is said back.
    QVERIFY(!said.contains(QStringLiteral("secret")));
}

// The same frames at the same clock through the window and through --headless.
void TestHeadless::logIsTheWindowsLog()
{
    QTemporaryDir windowDir;
    PluggedController windowController(windowDir.filePath(QStringLiteral("tty")));
    FixedClock windowClock;
    SerialPort windowPort;
    MonitorEnvironment environment;
    environment.directory = windowDir.path();
    environment.clock = &windowClock;
    environment.locale = QLocale(QLocale::Polish, QLocale::Poland);
    environment.screenSize = QSize(1024, 768);
    auto window = std::make_unique<MonitorWindow>(windowPort, environment);
    window->session().selectPort(windowController.path(), 1);
    window->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setEnabled(true);
    window->findChild<Switch*>(QStringLiteral("RxSwitch1"))->setOn(true);
    QVERIFY(window->session().isConnected());
    window->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(true);

    HeadlessRun headless;
    QVERIFY(headless.start());

    const QList<std::pair<int, QString>> frames = {
        {0, frame({{0, "24.8"}, {1, "6.95"}, {17, "211"}})},
        {20, frame({{0, "24.9"}, {16, "125"}})},             // same minute: no row
        {40, frame({{0, "25.0"}, {15, "131"}, {2, "301"}})}, // new minute, heater unchanged
        {10, frame({{0, "9.9"}, {15, "132"}})},              // invalid
        {65, frame({{0, "25.2"}, {15, "133"}, {17, "224"}})},
    };
    for (const auto& [seconds, text] : frames) {
        windowClock.time = windowClock.time.addSecs(seconds);
        headless.clock.time = windowClock.time;
        const QString temperature = text.section(QStringLiteral("\r\n"), 0, 0);
        const bool valid = temperature.size() == 4;
        windowController.send(text);
        headless.controller.send(text);
        if (valid) {
            QTRY_COMPARE(window->monitorState().temperatureText, temperature);
            QTRY_COMPARE(headless.monitor->session().state().temperatureText, temperature);
        } else {
            QTest::qWait(100);
        }
    }
    windowClock.time = windowClock.time.addSecs(7);
    headless.clock.time = windowClock.time;
    window->close();
    headless.monitor->stop();

    const QStringList windowLogs = QDir(windowDir.path()).entryList({"*.csv"}, QDir::Files);
    QCOMPARE(windowLogs.size(), 1);
    QCOMPARE(headless.logs(), windowLogs);
    QFile windowLog(windowDir.filePath(windowLogs[0]));
    QFile headlessLog(headless.dir.filePath("logs/" + windowLogs[0]));
    QVERIFY(windowLog.open(QIODevice::ReadOnly));
    QVERIFY(headlessLog.open(QIODevice::ReadOnly));
    const QByteArray bytes = windowLog.readAll();
    QCOMPARE(headlessLog.readAll(), bytes);
    QCOMPARE(bytes.count("\r\n"), 4); // header, first row, two new minutes
}

void TestHeadless::vanishedPortIsLoggedAgain()
{
    HeadlessRun run;
    QVERIFY(run.start());
    QVERIFY(run.monitor->session().isConnected());
    QVERIFY(run.receive(frame(), "25.3"));
    QCOMPARE(run.logs().size(), 1);
    const QString firstLog = run.logs().first();

    run.controller.unplug();
    QTRY_VERIFY(run.saidSomething(QStringLiteral("went away")));
    QVERIFY(!run.monitor->session().isConnected());
    // The first log was finished and renamed as at the switch-off.
    QCOMPARE(run.logs().size(), 1);
    QVERIFY(run.logs().first() != firstLog);
    QVERIFY(run.logs().first().contains(QStringLiteral("}    ")));
    QTest::qWait(HeadlessMonitor::PortRetryInterval + 500); // a failed attempt in between
    const qsizetype linesWhileAway = run.messages->size();

    run.clock.time = run.clock.time.addSecs(90);
    run.controller.plugIn();
    QTRY_VERIFY_WITH_TIMEOUT(run.monitor->session().isConnected(), HeadlessMonitor::PortRetryInterval * 2);
    QCOMPARE(run.messages->size(), linesWhileAway + 1); // one line for the return, none per attempt
    QVERIFY(run.receive(frame({{0, "26.1"}}), "26.1"));
    QCOMPARE(run.logs().size(), 2);
    run.monitor->stop();
    for (const QString& name : run.logs())
        QVERIFY2(name.contains(QStringLiteral("}    ")), qPrintable(name));
}

// The port going away finishes the log; when that fails, the failure is said, not taken
// for one more failed attempt to open the port.
void TestHeadless::logNotFinishedWhenPortVanishesIsSaid()
{
    HeadlessRun run;
    QVERIFY(run.start());
    QVERIFY(run.receive(frame(), "25.3"));
    QCOMPARE(run.logs().size(), 1);
    QVERIFY(QFile::remove(run.dir.filePath(QStringLiteral("logs/")) + run.logs().first()));

    run.controller.unplug();
    QTRY_VERIFY(run.saidSomething(QStringLiteral("went away")));
    QTRY_VERIFY2(run.saidSomething(FileError::fromErrno(ENOENT).text()),
                 qPrintable(run.messages->isEmpty() ? QString() : run.messages->last().at(0).toString()));
}

void TestHeadless::terminationFinishesTheLog_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("options"); // before --port
    QTest::addColumn<int>("signalNumber");
    const QString monitor = QStringLiteral(MONITOR_PROGRAM);
    const QString headless = QStringLiteral(HEADLESS_PROGRAM);
    QTest::newRow("monitor, SIGTERM") << monitor << QStringList{"--headless"} << int(SIGTERM);
    QTest::newRow("monitor, SIGINT") << monitor << QStringList{"--headless"} << int(SIGINT);
    // As the service starts it.
    QTest::newRow("headless program, SIGTERM") << headless << QStringList{} << int(SIGTERM);
}

// The real program, without any display. `monitor --headless` runs on as the small
// headless program, in the same process.
void TestHeadless::terminationFinishesTheLog()
{
    QFETCH(QString, program);
    QFETCH(QStringList, options);
    QFETCH(int, signalNumber);

    QTemporaryDir dir;
    PluggedController controller(dir.filePath(QStringLiteral("ttyKELVOR")));
    QProcess monitor;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    monitor.setProcessEnvironment(environment);
    monitor.start(program,
                  options + QStringList{"--port", controller.path(), "--log-dir", dir.filePath("logs")});
    QVERIFY(monitor.waitForStarted());
    QDir logs(dir.filePath(QStringLiteral("logs")));
    QByteArray said;
    QTRY_VERIFY2((said += monitor.readAllStandardError()).contains("open"), said.constData());
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(monitor.processId())).canonicalFilePath(),
             QFileInfo(QStringLiteral(HEADLESS_PROGRAM)).canonicalFilePath());
    controller.send(frame());
    QTRY_COMPARE(logs.entryList(QDir::Files).size(), 1);
    QVERIFY(!logs.entryList(QDir::Files).first().contains(QStringLiteral("}    ")));

    ::kill(pid_t(monitor.processId()), signalNumber);
    QVERIFY(monitor.waitForFinished(5000));
    QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(monitor.exitCode(), 0);
    const QStringList finished = logs.entryList(QDir::Files);
    QCOMPARE(finished.size(), 1);
    QVERIFY2(finished.first().contains(QStringLiteral("}    ")), qPrintable(finished.first()));
    QFile log(logs.filePath(finished.first()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll().count("\r\n"), 2);
}

QTEST_MAIN(TestHeadless)
#include "tst_headless.moc"
