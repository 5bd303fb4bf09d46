#include "controls/switch.h"
#include "core/errors.h"
#include "core/printabletext.h"
#include "link/serialport.h"
#include "monitor/monitorwindow.h"
#include "mqtt/mqttpassword.h"
#include "tests/monitor/headlessfixture.h"
#include "tests/support/writelimits.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The service's lines begin with the name the package installs it as, which its unit starts.
const QByteArray ServiceLinePrefix = "kelvor-monitor-headless: ";

// A program of the monitor run for real, without any display, its standard error kept.
struct Service
{
    explicit Service(const QString& program = QStringLiteral(HEADLESS_PROGRAM)) : m_program(program)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("KELVOR_MQTT_PASSWORD"));
        process.setProcessEnvironment(environment);
    }
    ~Service()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // `beforeExec` runs in the child between fork and exec (limits, a signal mask).
    bool start(const QStringList& arguments, const std::function<void()>& beforeExec = {})
    {
        if (beforeExec)
            process.setChildProcessModifier(beforeExec);
        process.start(m_program, arguments);
        return process.waitForStarted();
    }
    // Waits until standard error holds `part`.
    bool says(const QByteArray& part, int timeout = 10000)
    {
        return QTest::qWaitFor(
            [&] {
                said += process.readAllStandardError();
                return said.contains(part);
            },
            timeout);
    }
    // How often standard error holds `part` by now.
    qsizetype count(const QByteArray& part)
    {
        said += process.readAllStandardError();
        return said.count(part);
    }
    bool finishes(int timeout = 10000)
    {
        const bool finished = process.waitForFinished(timeout);
        said += process.readAllStandardError();
        return finished;
    }
    bool endedCleanly() const
    {
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QProcess process;
    QByteArray said;

private:
    QString m_program;
};

// A valid frame at controller minute `minute` (from 00:00), with its own temperature.
QString minuteFrame(int minute, const QString& temperature)
{
    return frame({{0, temperature},
                  {14, QString::number(100 + minute / 60 % 24)},
                  {15, QString::number(100 + minute % 60)}});
}

// The logs in `folder`, each as its lines; every log must end with a whole row.
QMap<QString, QStringList> logRows(const QString& folder)
{
    QMap<QString, QStringList> logs;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (!bytes.endsWith("\r\n")) {
            logs.insert(name, {QStringLiteral("<cut short>")});
            continue;
        }
        QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
        lines.removeLast();
        logs.insert(name, lines);
    }
    return logs;
}

} // namespace

class TestHeadless : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commandLine_data();
    void commandLine();
    void remotePortRefusedByTheProgram();
    void passwordFileRefused_data();
    void passwordFileRefused();
    void passwordFileFirstLine_data();
    void passwordFileFirstLine();
    void refusedMqttClientIsAnError();
    void logIsTheWindowsLog();
    void vanishedPortIsLoggedAgain();
    void logNotFinishedWhenPortVanishesIsSaid();
    void logResumesAfterWriteErrors();
    void silentControllerIsSaidOnce();
    void heldPortIsOneEscapedLine();
    void terminationFinishesTheLog_data();
    void terminationFinishesTheLog();
    void signalBeforeTheLoopEndsTheProgram_data();
    void signalBeforeTheLoopEndsTheProgram();
    void fileSizeSignalIgnored_data();
    void fileSizeSignalIgnored();
    void fileSizeLimitKeepsRowsWhole();
};

void TestHeadless::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // part of it; empty when accepted
    QTest::addColumn<QString>("name");

    const QString port = QStringLiteral("/dev/ttyUSB0");
    QTest::newRow("--headless left out") << QStringList{"--port", port} << ""
                                         << "ttyUSB0";
    QTest::newRow("name from port") << QStringList{"--headless", "--port", port} << ""
                                    << "ttyUSB0";
    QTest::newRow("name given") << QStringList{"--headless", "--port", port, "--name", "tank-2"} << ""
                                << "tank-2";
    // A port's udev name is made a name; a name given is taken only as it is.
    QTest::newRow("name from by-id port")
        << QStringList{"--port", "/dev/serial/by-id/usb-1a86_USB2.0-Serial-if00-port0"} << ""
        << "usb-1a86_USB2_0-Serial-if00-port0";
    QTest::newRow("name from port with spaces and wildcards")
        << QStringList{"--port", "/tmp/by id/tank #1+ż"} << ""
        << "tank__1__";
    QTest::newRow("name from long port: its end")
        << QStringList{"--port", "/dev/serial/by-id/usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_Controller_"
                                 "8a1b2c3d-if00-port0"}
        << ""
        << "n_Labs_CP2102N_USB_to_UART_Bridge_Controller_8a1b2c3d-if00-port0";
    QTest::newRow("name given with a dot")
        << QStringList{"--port", port, "--name", "tank.2"} << "may hold only"
        << "";
    QTest::newRow("port without a file name") << QStringList{"--port", "/dev/"} << "may hold only"
                                              << "";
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
    QTest::newRow("remote controller as port") << QStringList{"--headless", "--port", "mqtt://127.0.0.1/tank"}
                                               << "must be the controller's serial port"
                                               << "";
    QTest::newRow("remote controller over TLS as port")
        << QStringList{"--port", "MQTTS://broker.lan:8883/tank"} << "must be the controller's serial port"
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
        << QStringList{"--headless", "--port", port, "--mqtt-user", "u"} << "goes with --mqtt"
        << "";
    // The program answers --help before it reads the options; they are wrong all the same.
    QTest::newRow("help beside a wrong option")
        << QStringList{"--help", "--port", port, "--mqtt-user", "u"} << "goes with --mqtt"
        << "";
    // The whole name is checked: a pattern's "$" also matches before a final line feed.
    const struct
    {
        const char* row;
        QString name;
    } controlNames[] = {
        {"name ending in LF", QStringLiteral("tank\n")},
        {"name ending in CR LF", QStringLiteral("tank\r\n")},
        {"name with CR", QStringLiteral("ta\rnk")},
        {"name with tab", QStringLiteral("tank\t2")},
        {"name with escape", QStringLiteral("tank\x1b[2J")},
        {"name with NUL", QStringLiteral("tank") + QChar(0) + QStringLiteral("x")},
        {"name with line separator", QStringLiteral("tank") + QChar(0x2028)},
    };
    for (const auto& [row, name] : controlNames)
        QTest::newRow(row) << QStringList{"--headless", "--port", port, "--name", name} << "may hold only"
                           << "";
    QTest::newRow("port's name ending in LF")
        << QStringList{"--headless", "--port", "/dev/ttyUSB0\n"} << "may not hold control characters"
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
    // A password never shows up in what is said back, and what came from outside is printable.
    QVERIFY(!said.contains(QStringLiteral("secret")));
    QCOMPARE(printableText(said), said);
}

// The program on a remote controller would publish onto itself: refused as a wrong option,
// before anything is opened or published.
void TestHeadless::remotePortRefusedByTheProgram()
{
    QTemporaryDir dir;
    Service service;
    QVERIFY(service.start({"--port", "mqtt://127.0.0.1:1/tank", "--log-dir", dir.filePath("logs"), "--mqtt",
                           "mqtt://127.0.0.1:1", "--commands", "read"}));
    QVERIFY2(service.finishes(), service.said.constData());
    QCOMPARE(service.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.process.exitCode(), 2);
    QVERIFY2(service.said.contains("must be the controller's serial port"), service.said.constData());
    QCOMPARE(service.said.count('\n'), 1);
    QVERIFY(!QFileInfo::exists(dir.filePath("logs")));
}

// Every kind of password file that is no regular file with a usable first line: the
// service says why at once and ends, whatever the file would do to a plain read.
void TestHeadless::passwordFileRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("reason"); // part of the line said
    QTest::newRow("FIFO") << "fifo" << QByteArray("is not a regular file");
    QTest::newRow("link to /dev/zero") << "zero" << QByteArray("is not a regular file");
    QTest::newRow("folder") << "folder" << QByteArray("is not a regular file");
    QTest::newRow("NULs") << "nuls" << QByteArray("holds a NUL character");
    QTest::newRow("NUL inside the password") << "nul inside" << QByteArray("holds a NUL character");
    QTest::newRow("empty") << "empty" << QByteArray("is empty");
    QTest::newRow("empty first line") << "empty line" << QByteArray("is empty");
    QTest::newRow("one endless line") << "long" << QByteArray("is longer than 4096 bytes");
    QTest::newRow("missing") << "missing" << QByteArray("cannot read the password file");
}

void TestHeadless::passwordFileRefused()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, reason);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mqtt-password"));
    const std::map<QString, QByteArray> contents = {{"nuls", QByteArray(64, '\0')},
                                                    {"nul inside", QByteArray("pass\0word\n", 10)},
                                                    {"empty", QByteArray()},
                                                    {"empty line", QByteArray("\nsecret\n")},
                                                    {"long", QByteArray(1 << 20, 'a')}};
    if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (contents.count(kind)) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents.at(kind));
    }
    PluggedController controller(dir.filePath(QStringLiteral("ttyKELVOR")));
    Service service;
    QVERIFY(service.start({"--port", controller.path(), "--log-dir", dir.filePath("logs"), "--mqtt",
                           "mqtt://127.0.0.1:1", "--mqtt-user", "kelvor", "--mqtt-password-file", path}));
    QVERIFY2(service.finishes(), service.said.constData());
    QCOMPARE(service.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.process.exitCode(), 1);
    QVERIFY2(service.said.contains(reason), service.said.constData());
    QCOMPARE(service.said.count('\n'), 1);
}

void TestHeadless::passwordFileFirstLine_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("line") << QByteArray("Kelvor Pass 1\n") << QByteArray("Kelvor Pass 1");
    QTest::newRow("no line break") << QByteArray("Kelvor Pass 1") << QByteArray("Kelvor Pass 1");
    QTest::newRow("CR LF") << QByteArray("Kelvor Pass 1\r\n") << QByteArray("Kelvor Pass 1");
    QTest::newRow("second line ignored") << QByteArray("first\nsecond\0\n", 15) << QByteArray("first");
    QTest::newRow("spaces kept") << QByteArray(" p w \n") << QByteArray(" p w ");
    QTest::newRow("longest") << QByteArray(PasswordFile::MaxPasswordBytes, 'p') + "\r\n"
                             << QByteArray(PasswordFile::MaxPasswordBytes, 'p');
    QTest::newRow("one byte too long") << QByteArray(PasswordFile::MaxPasswordBytes + 1, 'p') + "\n"
                                       << QByteArray();
}

void TestHeadless::passwordFileFirstLine()
{
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, password);

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("mqtt-password")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    const PasswordFile read = readPasswordFile(file.fileName());
    QCOMPARE(read.ok(), !password.isEmpty());
    QCOMPARE(read.password, password);
    QCOMPARE(read.describe(file.fileName()).isEmpty(), !password.isEmpty());
}

// libmosquitto refusing to make the client ends the start with the reason, never a run
// without MQTT. A name that the command line refuses gets this far only from inside.
void TestHeadless::refusedMqttClientIsAnError()
{
    HeadlessRun run({"--mqtt", "mqtt://127.0.0.1:1"});
    QVERIFY(run.parsed);
    HeadlessOptions options = run.options;
    options.name = QStringLiteral("tank\n");
    HeadlessMonitor monitor(options, run.clock);
    QString error;
    QVERIFY(!monitor.start(&error));
    QVERIFY2(error.contains(QStringLiteral("cannot create the MQTT client")), qPrintable(error));
    QVERIFY(!monitor.session().isConnected());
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

// A full disk, a file-size limit: the write fails, the service says so once, and the first
// row after the space is back starts a new log, which it says once too.
void TestHeadless::logResumesAfterWriteErrors()
{
    HeadlessRun run;
    QVERIFY(run.start());
    int minute = 9 * 60 + 30;
    QVERIFY(run.receive(minuteFrame(minute, "20.0"), "20.0"));
    const QString logs = run.dir.filePath(QStringLiteral("logs"));
    const QString firstLog = run.monitor->session().log().logName();
    const QByteArray before = readLines(firstLog).join(u'|').toLatin1();
    {
        FileSizeLimit full(0);
        QVERIFY(full.isActive());
        for (const char* temperature : {"20.1", "20.2", "20.3"}) {
            run.clock.time = run.clock.time.addSecs(60);
            QVERIFY(run.receive(minuteFrame(++minute, temperature), temperature));
        }
    }
    QCOMPARE(run.messages->size(), 2); // the port opened, the log stopped
    QVERIFY2(run.saidSomething(QStringLiteral("trying again at the next row")),
             qPrintable(run.messages->last().at(0).toString()));
    QVERIFY(run.monitor->session().isLogging());
    // The log that met the error was finished whole.
    QCOMPARE(run.logs().size(), 1);
    QVERIFY(run.logs().first().contains(QStringLiteral("}    ")));
    QCOMPARE(readLines(QDir(logs).filePath(run.logs().first())).join(u'|').toLatin1(), before);

    for (const char* temperature : {"20.4", "20.5"}) {
        run.clock.time = run.clock.time.addSecs(60);
        QVERIFY(run.receive(minuteFrame(++minute, temperature), temperature));
    }
    QCOMPARE(run.messages->size(), 3);
    QVERIFY(run.saidSomething(QStringLiteral("CSV logging resumed in")));
    QCOMPARE(run.logs().size(), 2);
    const QStringList resumed = readLines(run.monitor->session().log().logName());
    QCOMPARE(resumed.size(), 3); // header, the first row after the error, the next minute's
    QVERIFY(resumed[1].contains(QStringLiteral(";20,4;")));
    QVERIFY(resumed[2].contains(QStringLiteral(";20,5;")));
}

// The port stays open, the controller says nothing: said once, and once when frames return.
void TestHeadless::silentControllerIsSaidOnce()
{
    HeadlessRun run;
    run.monitor->session().setFrameTimeout(300);
    QVERIFY(run.start());
    QVERIFY(run.receive(frame(), "25.3"));
    QTRY_VERIFY(run.saidSomething(QStringLiteral("no valid frame from the controller")));
    QTest::qWait(1000);
    QCOMPARE(run.messages->size(), 2); // the port opened, then the silence
    QVERIFY(run.monitor->session().isConnected());
    run.controller.send(frame({{0, "9.9"}})); // not a valid frame
    QTest::qWait(200);
    QCOMPARE(run.messages->size(), 2);
    QVERIFY(run.receive(frame({{0, "26.6"}}), "26.6"));
    QCOMPARE(run.messages->size(), 3);
    QVERIFY(run.saidSomething(QStringLiteral("frames from the controller on")));
}

// A process that holds the port may have named itself with a line break; the service says
// why the port is refused on one line, that name escaped.
void TestHeadless::heldPortIsOneEscapedLine()
{
    QTemporaryDir dir;
    PluggedController controller(dir.filePath(QStringLiteral("ttyKELVOR")));
    const QString holderName = dir.filePath(QStringLiteral("evil\nmonitor: forged"));
    QVERIFY(QFile::link(QStringLiteral("/bin/sleep"), holderName));
    QProcess holder;
    holder.setStandardInputFile(controller.path());
    holder.start(holderName, {QStringLiteral("60")});
    QVERIFY(holder.waitForStarted());
    QTRY_VERIFY(QFile(QStringLiteral("/proc/%1/comm").arg(holder.processId())).open(QIODevice::ReadOnly) &&
                QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/0").arg(holder.processId())) ==
                    QFileInfo(controller.path()).canonicalFilePath());

    Service service;
    QVERIFY(service.start({"--port", controller.path(), "--log-dir", dir.filePath("logs")}));
    QVERIFY2(service.says("trying again"), service.said.constData());
    QTest::qWait(HeadlessMonitor::PortRetryInterval + 500); // another attempt, nothing more said
    QCOMPARE(service.count("\n"), 1);
    QVERIFY2(service.said.contains("evil\\nmonitor: f (PID "), service.said.constData());
    QVERIFY(service.said.startsWith(QByteArray(ServiceLinePrefix + "port ")));
    holder.kill();
    holder.waitForFinished();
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
    QTest::newRow("monitor, SIGHUP") << monitor << QStringList{"--headless"} << int(SIGHUP);
    // As the service starts it.
    QTest::newRow("headless program, SIGTERM") << headless << QStringList{} << int(SIGTERM);
    QTest::newRow("headless program, SIGINT") << headless << QStringList{} << int(SIGINT);
    QTest::newRow("headless program, SIGHUP") << headless << QStringList{} << int(SIGHUP);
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
    Service monitor(program);
    QVERIFY(
        monitor.start(options + QStringList{"--port", controller.path(), "--log-dir", dir.filePath("logs")}));
    QDir logs(dir.filePath(QStringLiteral("logs")));
    QVERIFY2(monitor.says("open"), monitor.said.constData());
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(monitor.process.processId())).canonicalFilePath(),
             QFileInfo(QStringLiteral(HEADLESS_PROGRAM)).canonicalFilePath());
    controller.send(frame());
    QTRY_COMPARE(logs.entryList(QDir::Files).size(), 1);
    QVERIFY(!logs.entryList(QDir::Files).first().contains(QStringLiteral("}    ")));

    ::kill(pid_t(monitor.process.processId()), signalNumber);
    QVERIFY(monitor.finishes(5000));
    QVERIFY2(monitor.endedCleanly(), monitor.said.constData());
    QVERIFY(monitor.said.contains("finishing the log"));
    // Every line names the program installed for the service, whichever was started.
    for (const QByteArray& line : monitor.said.trimmed().split('\n'))
        QVERIFY2(line.startsWith(ServiceLinePrefix), line.constData());
    const QStringList finished = logs.entryList(QDir::Files);
    QCOMPARE(finished.size(), 1);
    QVERIFY2(finished.first().contains(QStringLiteral("}    ")), qPrintable(finished.first()));
    QFile log(logs.filePath(finished.first()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll().count("\r\n"), 2);
}

// The signal arrives before anything else runs (it waits, blocked, from the start): the
// program ends at once and cleanly, before its event loop, with nothing logged.
void TestHeadless::signalBeforeTheLoopEndsTheProgram_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestHeadless::signalBeforeTheLoopEndsTheProgram()
{
    QFETCH(int, signalNumber);

    QTemporaryDir dir;
    PluggedController controller(dir.filePath(QStringLiteral("ttyKELVOR")));
    Service service;
    QVERIFY(service.start({"--port", controller.path(), "--log-dir", dir.filePath("logs")}, [signalNumber] {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, signalNumber);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
    }));
    ::kill(pid_t(service.process.processId()), signalNumber);
    QVERIFY2(service.finishes(5000), service.said.constData());
    QVERIFY2(service.endedCleanly(), service.said.constData());
    QCOMPARE(service.said, QByteArray(ServiceLinePrefix + "signal " +
                                      QByteArray::number(signalNumber).rightJustified(2, '0') +
                                      " before the service ran: stopping\n"));
    QVERIFY(!service.said.contains("open"));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("logs"))));
}

// Both programs: a file-size limit must fail a write, never end the program.
void TestHeadless::fileSizeSignalIgnored_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("window") << QStringLiteral(MONITOR_PROGRAM) << QStringList{"-platform", "offscreen"};
    QTest::newRow("headless") << QStringLiteral(HEADLESS_PROGRAM)
                              << QStringList{"--port", "/dev/kelvor-none", "--log-dir", "logs"};
}

void TestHeadless::fileSizeSignalIgnored()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    QTemporaryDir dir;
    Service service(program);
    service.process.setWorkingDirectory(dir.path());
    QVERIFY(service.start(arguments));
    const QString status = QStringLiteral("/proc/%1/status").arg(service.process.processId());
    const quint64 bit = quint64(1) << (SIGXFSZ - 1);
    // The program may still be on its way from fork to exec: wait for its own state.
    QTRY_VERIFY(
        QFileInfo(QStringLiteral("/proc/%1/exe").arg(service.process.processId())).canonicalFilePath() ==
        QFileInfo(program).canonicalFilePath());
    const auto ignored = [&] {
        QFile file(status);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("SigIgn:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) & bit) != 0;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(ignored(), 10000);
}

// Under a file-size limit (LimitFSIZE=, ulimit -f) the service lives on: a row that does
// not fit is left out whole, said once, and the next row starts a new file.
void TestHeadless::fileSizeLimitKeepsRowsWhole()
{
    // One log holds the header, the first row and three more rows, not a fourth.
    MonitorState state;
    StatusFrameParser parser;
    parser.feed(minuteFrame(0, "20.0"),
                [&](const MonitorState& decoded, const FrameDisplay&) { state = decoded; });
    FixedClock clock;
    const CsvLog sizes(QString(), clock, QLocale::c());
    const qsizetype firstRow = sizes.row(state, clock.time.time(), true).size() + 2;
    const qsizetype row = sizes.row(state, clock.time.time(), false).size() + 2;
    const rlim_t limit = rlim_t(CsvLog::header().size() + firstRow + 3 * row + row / 2);

    QTemporaryDir dir;
    PluggedController controller(dir.filePath(QStringLiteral("ttyKELVOR")));
    Service service;
    QVERIFY(service.start({"--port", controller.path(), "--log-dir", dir.filePath("logs")}, [limit] {
        rlimit limited{limit, limit};
        setrlimit(RLIMIT_FSIZE, &limited);
    }));
    QVERIFY2(service.says("open"), service.said.constData());
    const int frames = 12; // four in a log, the fifth left out: two logs full, a third begun
    const auto logged = [&](const QString& temperature) {
        const QString cell = u';' + QString(temperature).replace(u'.', u',') + u';';
        for (const QStringList& lines : logRows(dir.filePath("logs"))) {
            if (lines.join(u'|').contains(cell))
                return true;
        }
        return false;
    };
    for (int i = 0; i < frames; ++i) {
        const QString temperature = QStringLiteral("2%1.%2").arg(i / 10).arg(i % 10);
        const qsizetype failures = service.said.count("CSV log:");
        controller.send(minuteFrame(i, temperature));
        // Each frame either makes a row or is said to be left out.
        QTRY_VERIFY2(service.process.state() == QProcess::Running &&
                         (service.count("CSV log:") > failures || logged(temperature)),
                     service.said.constData());
    }
    // The row reaches the file before its resumption reaches standard error.
    QTRY_COMPARE(service.count("CSV logging resumed"), 2);
    QCOMPARE(service.count("CSV log:"), 2);
    QVERIFY2(service.said.contains("CSV log: File too large"), service.said.constData());
    QTest::qWait(1100); // the last log's end gets a second of its own
    ::kill(pid_t(service.process.processId()), SIGTERM);
    QVERIFY(service.finishes());
    QVERIFY2(service.endedCleanly(), service.said.constData());

    const QMap<QString, QStringList> logs = logRows(dir.filePath("logs"));
    QCOMPARE(logs.size(), 3);
    int rows = 0;
    for (auto log = logs.begin(); log != logs.end(); ++log) {
        QVERIFY2(log.key().contains(QStringLiteral("}    ")), qPrintable(log.key()));
        QVERIFY(QFileInfo(dir.filePath("logs/" + log.key())).size() <= qint64(limit));
        QCOMPARE(log->first().toLatin1() + "\r\n", CsvLog::header());
        for (const QString& line : log->mid(1))
            QCOMPARE(line.count(u';'), 13);
        rows += int(log->size()) - 1;
    }
    QCOMPARE(rows, frames - 2);
}

QTEST_MAIN(TestHeadless)
#include "tst_headless.moc"
