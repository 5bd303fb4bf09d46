// kelvor-settings read, send and clock: on the controller's port as the configurator talks to
// it, and through the service over MQTT, with their exit statuses.

#include "settings/settingsreport.h"
#include "settings/settingsvalues.h"
#include "tests/monitor/commandfixture.h"
#include "tests/monitor/headlessfixture.h"

#include <QElapsedTimer>
#include <utility>

namespace {

struct Run
{
    int exitCode = -1;
    QString err;
};

// Runs the tool without blocking the event loop: the service under test lives on it.
Run settingsTool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(KELVOR_SETTINGS_TOOL), arguments);
    Run run;
    if (!process.waitForStarted(5000))
        return run;
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 90000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    QFile file(dir.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return file.fileName();
}

QByteArray acceptedSettings()
{
    SettingsValues values = SettingsValues::defaults();
    values.setValue(Setting::NightStart, 2215);
    return settingsFileText(values);
}

// A settings file no window loads: the day's hour (slot 65) is no number.
QByteArray refusedSettings()
{
    SettingsImage image;
    readWholeSettingsText(acceptedSettings(), image);
    image.setSlot(65, QStringLiteral("x"));
    QByteArray text;
    for (int i = 1; i <= SettingsFile::LineCount; ++i)
        text += image.slot(i).toLatin1() + "\r\n";
    return text;
}

// What differs between a settings file sent and the file read back.
QStringList differences(const QString& sent, const QString& read)
{
    SettingsImage back;
    readWholeSettingsFile(read, back);
    SettingsImage original;
    readWholeSettingsFile(sent, original);
    return diffSettings(back, original);
}

} // namespace

class TestSettingsCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onThePort();
    void throughTheService();
    void wrongCommandLines_data();
    void wrongCommandLines();
    void failsFast_data();
    void failsFast();
};

// Send, read back and set the clock on the simulator's port: what was sent is read back, and
// a file the configurator cannot load sends nothing.
void TestSettingsCommands::onThePort()
{
    RecordedSimulator sim({QStringLiteral("--fast")});
    QTemporaryDir dir;
    const QString refused = writeFile(dir, QStringLiteral("refused.kvr"), refusedSettings());
    Run r = settingsTool({QStringLiteral("send"), QStringLiteral("--port"), sim.port(), refused});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(QStringLiteral("not a number")), qPrintable(r.err));
    QCOMPARE(sim.received(), QByteArray());

    const QString sent = writeFile(dir, QStringLiteral("sent.kvr"), acceptedSettings());
    r = settingsTool({QStringLiteral("send"), QStringLiteral("--port"), sim.port(), sent});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(sim.waitForGoodbye(0));
    QCOMPARE(sim.received().size(), 20 + 18 + 3 * SettingsImage::SlotCount + 18);

    const QString read = dir.filePath(QStringLiteral("read.kvr"));
    r = settingsTool({QStringLiteral("read"), QStringLiteral("--port"), sim.port(), read});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(differences(sent, read), QStringList());

    const qsizetype before = sim.received().size();
    r = settingsTool({QStringLiteral("clock"), QStringLiteral("--port"), sim.port()});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(sim.waitForGoodbye(before));
    QVERIFY(sim.received().mid(before).startsWith(QByteArray(QByteArray(20, '!') + "*ccccccc#*gettime")));
}

// Through a service that allows read and send but not clock.
void TestSettingsCommands::throughTheService()
{
    RecordedSimulator sim({QStringLiteral("--fast"), QStringLiteral("--frames")});
    Broker broker;
    ServiceRun service(sim.port(), broker, {QStringLiteral("--commands"), QStringLiteral("read,send")});
    QVERIFY(service.start());
    QVERIFY(QTest::qWaitFor([&] { return service.monitor->isListeningForCommands(); }, 10000));
    const QString via = broker.url() + QStringLiteral("/tank");
    QTemporaryDir dir;

    const QString sent = writeFile(dir, QStringLiteral("sent.kvr"), acceptedSettings());
    Run r = settingsTool({QStringLiteral("send"), QStringLiteral("--via"), via, sent});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QString read = dir.filePath(QStringLiteral("read.kvr"));
    r = settingsTool({QStringLiteral("read"), QStringLiteral("--via"), via, read});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(differences(sent, read), QStringList());

    const qsizetype before = sim.received().size();
    r = settingsTool({QStringLiteral("clock"), QStringLiteral("--via"), via});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("refused: the service does not carry out clock")),
             qPrintable(r.err));
    const QString refused = writeFile(dir, QStringLiteral("refused.kvr"), refusedSettings());
    r = settingsTool({QStringLiteral("send"), QStringLiteral("--via"), via, refused});
    QCOMPARE(r.exitCode, 2);
    QTest::qWait(300);
    QCOMPARE(sim.received().size(), before);
}

void TestSettingsCommands::wrongCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("neither port nor service") << QStringList{"clock"} << "either --port PATH or --via URL";
    QTest::newRow("both") << QStringList{"clock", "--port", "/dev/null", "--via", "mqtt://127.0.0.1/tank"}
                          << "either --port PATH or --via URL";
    QTest::newRow("read without a file") << QStringList{"read", "--port", "/dev/null"} << "one settings file";
    QTest::newRow("port with show") << QStringList{"show", "--port", "/dev/null", "x.kvr"}
                                    << "--port and --via";
    QTest::newRow("password on the command line")
        << QStringList{"clock", "--via", "mqtt://127.0.0.1/tank", "--mqtt-password", "secret"}
        << "never taken from the command line";
    QTest::newRow("user without a service")
        << QStringList{"clock", "--port", "/dev/null", "--mqtt-user", "u"} << "goes with --via";
    QTest::newRow("no name") << QStringList{"clock", "--via", "mqtt://127.0.0.1"}
                             << "mqtt://HOST[:PORT]/NAME";
    QTest::newRow("broker not there")
        << QStringList{"clock", "--via", QStringLiteral("mqtt://127.0.0.1:%1/tank").arg(loopback(0, false))}
        << "not reachable";
}

void TestSettingsCommands::wrongCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const Run r = settingsTool(arguments);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(error), qPrintable(r.err));
    QVERIFY(!r.err.contains(QStringLiteral("secret")));
}

void TestSettingsCommands::failsFast_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");

    QTest::newRow("publish refused by the broker")
        << "clock"
        << "tank" << 1 << "the broker refused the command (reason 135: Not authorized)";
    QTest::newRow("no service announces the name")
        << "clock"
        << "nosuch" << 2 << "no service announces the controller \"nosuch\"";
    QTest::newRow("service offline") << "clock"
                                     << "gone" << 2 << "offline";
    QTest::newRow("no folder for the read") << "read"
                                            << "tank" << 2 << "does not exist";
}

// What cannot succeed is said at once, not after the minute a result may take: a broker
// refusing the command, a name nobody announces or one whose service is offline, and a read
// whose file could not be written (looked at before the controller is read).
void TestSettingsCommands::failsFast()
{
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    // Anyone may read, announce "tank" and "gone" and command "nosuch", but command no other.
    QTemporaryDir dir;
    QFile acl(dir.filePath(QStringLiteral("acl")));
    QVERIFY(acl.open(QIODevice::WriteOnly));
    acl.write("topic read kelvor/#\ntopic write kelvor/+/availability\ntopic write kelvor/nosuch/#\n");
    acl.close();
    Broker broker(QStringLiteral("allow_anonymous true\nacl_file %1\n").arg(acl.fileName()));
    for (const auto& [who, what] : {std::pair{"tank", "online"}, std::pair{"gone", "offline"}}) {
        QProcess pub;
        pub.start(QStringLiteral("mosquitto_pub"),
                  {"-p", QString::number(broker.port()), "-h", "127.0.0.1", "-r", "-q", "1", "-t",
                   QStringLiteral("kelvor/%1/availability").arg(who), "-m", what});
        QVERIFY(pub.waitForFinished(5000) && pub.exitCode() == 0);
    }
    QStringList arguments{command, QStringLiteral("--via"), broker.url() + u'/' + name};
    if (command == u"read")
        arguments << dir.filePath(QStringLiteral("missing/read.kvr"));
    QElapsedTimer clock;
    clock.start();
    const Run r = settingsTool(arguments);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(error), qPrintable(r.err));
    // Within seconds, against the minute the tool would otherwise wait for a result.
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TestSettingsCommands)
#include "tst_settingscommands.moc"
