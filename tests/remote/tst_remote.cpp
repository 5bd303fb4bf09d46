#include "link/portdiagnosis.h"
#include "link/portlist.h"
#include "link/serialport.h"
#include "mqtt/commandprotocol.h"
#include "mqtt/mqttaddress.h"
#include "mqtt/mqttclient.h"
#include "mqtt/mqttpassword.h"
#include "mqtt/topics.h"
#include "remote/brokersettings.h"
#include "remote/remotemessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Eighteen line values in frame order, one per entry; frames() expects frameText to join them with
// CR LF and end with a CR LF.
const QStringList FrameLines = {"25.3", "7.02", "101", "202", "103", "204", "105", "206", "107",
                                "208",  "109",  "210", "111", "101", "109", "130", "105", "112"};

// Builds the compact JSON state with temperature and pH. The frame key is added only for a defined
// value, so QJsonValue::Undefined gives a state without one.
QByteArray stateWith(const QJsonValue& frame)
{
    QJsonObject state{{"temperature", 25.3}, {"ph", 7.02}};
    if (!frame.isUndefined())
        state.insert("frame", frame);
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

} // namespace

class TestRemote : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void addresses_data();
    void addresses();
    void frames_data();
    void frames();
    void availability();
    void progressMessages_data();
    void progressMessages();
    void refusalNotAllowed();
    void serviceOnTheCommandLine_data();
    void serviceOnTheCommandLine();
    void passwordOnlyForItsBroker();
    void unusableSettingsFile_data();
    void unusableSettingsFile();
    void passwordFile_data();
    void passwordFile();
    void portField();
    void serialPortRefusesRemote();

private:
    // Holds the user-scope INI files for the whole test case, so store() never writes to the real
    // user configuration.
    QTemporaryDir m_config;
};

void TestRemote::initTestCase()
{
    // This must run before any test stores or loads broker settings, so that every test uses the
    // temporary folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
}

void TestRemote::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    // url() fills in the default port: 1883 for mqtt and 8883 for mqtts, as the "tls" row shows.
    QTest::newRow("default port") << "mqtt://broker.lan/tank1" << true << "mqtt://broker.lan:1883/tank1"
                                  << "tank1";
    QTest::newRow("port") << "mqtt://127.0.0.1:1999/a_b-9" << true << "mqtt://127.0.0.1:1999/a_b-9"
                          << "a_b-9";
    QTest::newRow("tls") << "mqtts://broker.lan/tank1" << true << "mqtts://broker.lan:8883/tank1"
                         << "tank1";
    // A name is required and must be a single topic level: an empty name, a nested name, the
    // wildcard "+" and a 65-character name are all refused.
    QTest::newRow("no name") << "mqtt://broker.lan/" << false << ""
                             << "";
    QTest::newRow("no path") << "mqtt://broker.lan" << false << ""
                             << "";
    QTest::newRow("nested name") << "mqtt://broker.lan/a/b" << false << ""
                                 << "";
    QTest::newRow("wildcard") << "mqtt://broker.lan/+" << false << ""
                              << "";
    QTest::newRow("name too long") << "mqtt://h/" + QString(65, 'a') << false << ""
                                   << "";
    // Credentials and queries in the address are refused, so a user or password cannot be passed
    // through the URL.
    QTest::newRow("user info") << "mqtt://u:p@broker.lan/tank1" << false << ""
                               << "";
    QTest::newRow("query") << "mqtt://broker.lan/tank1?x=1" << false << ""
                           << "";
    QTest::newRow("no host") << "mqtt:///tank1" << false << ""
                             << "";
    QTest::newRow("other scheme") << "http://broker.lan/tank1" << false << ""
                                  << "";
    QTest::newRow("device") << "/dev/ttyUSB0" << false << ""
                            << "";
}

void TestRemote::addresses()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<MqttAddress> address = MqttAddress::parse(text);
    QCOMPARE(address.has_value(), valid);
    if (!valid)
        return;
    // QTEST compares the value with the current row's column of that name, without a QFETCH.
    QTEST(address->url(), "url");
    QTEST(address->name, "name");
    QFETCH(QString, name);
    // Topics put the name between "kelvor/" and the topic's last level, so "tank1" gives
    // "kelvor/tank1/state".
    QCOMPARE(Topics(address->name).state(), "kelvor/" + name + "/state");
    QCOMPARE(Topics(address->name).availability(), "kelvor/" + name + "/availability");
    // What a service was given with --mqtt names the same broker again.
    const std::optional<MqttAddress> again = MqttAddress::parse(address->brokerUrl() + "/" + name);
    QVERIFY(again && again->sameBroker(*address));
}

void TestRemote::frames_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QString>("text"); // empty: ignored
    // The expected text: each line followed by CR LF, including the last one.
    const QString whole = FrameLines.join("\r\n") + "\r\n";
    QStringList withBreak = FrameLines;
    // A CR LF inside one entry would add a line to the frame text, so such a state gives no frame.
    withBreak[3] = "20\r\n2";
    QStringList withCr = FrameLines;
    // A bare CR at the end of an entry is not refused here, since the parser judges the line
    // later.
    withCr[3] = "202\r";
    QJsonArray numbers;
    for (int i = 0; i < 18; ++i)
        numbers.append(i);
    QStringList longLines = FrameLines;
    // One line of 1100 characters makes the frame too long, even though there are 18 entries.
    longLines[2] = QString(1100, '1');
    QTest::newRow("frame") << stateWith(QJsonArray::fromStringList(FrameLines)) << whole;
    // Whatever a valid frame held is passed on as it was: the parser judges it.
    QTest::newRow("lone CR kept") << stateWith(QJsonArray::fromStringList(withCr))
                                  << withCr.join("\r\n") + "\r\n";
    QTest::newRow("line break in a line") << stateWith(QJsonArray::fromStringList(withBreak)) << "";
    QTest::newRow("17 lines") << stateWith(QJsonArray::fromStringList(FrameLines.mid(1))) << "";
    QTest::newRow("19 lines") << stateWith(QJsonArray::fromStringList(FrameLines + QStringList{"1"})) << "";
    QTest::newRow("numbers") << stateWith(numbers) << "";
    QTest::newRow("no frame (older service)") << stateWith(QJsonValue::Undefined) << "";
    QTest::newRow("frame not a list") << stateWith(QJsonValue("25.3")) << "";
    QTest::newRow("longer than a frame") << stateWith(QJsonArray::fromStringList(longLines)) << "";
    QTest::newRow("not JSON") << QByteArray("online") << "";
    QTest::newRow("list") << QByteArray("[1,2]") << "";
    // The frame itself is valid, but 20000 trailing spaces make the whole message too large, so no
    // frame is taken.
    QTest::newRow("oversize") << stateWith(QJsonArray::fromStringList(FrameLines)) + QByteArray(20000, ' ')
                              << "";
}

void TestRemote::frames()
{
    QFETCH(QByteArray, state);
    QFETCH(QString, text);
    const std::optional<QString> frame = RemoteMessages::frameText(state);
    // An empty text column means the state must give no frame.
    QCOMPARE(frame.has_value(), !text.isEmpty());
    if (frame)
        QCOMPARE(*frame, text);
}

void TestRemote::progressMessages_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");

    // A progress message is taken only with whole counts, 0 ≤ done ≤ total, total above zero and a
    // known command; the id is optional, as "at the start" shows.
    QTest::newRow("read under way") << QByteArray(R"({"command":"read","id":"n","done":40,"total":100})")
                                    << true << 40 << 100;
    QTest::newRow("at the start") << QByteArray(R"({"command":"send","done":0,"total":100})") << true << 0
                                  << 100;
    QTest::newRow("at the end") << QByteArray(R"({"command":"send","done":100,"total":100})") << true << 100
                                << 100;
    QTest::newRow("past the end") << QByteArray(R"({"command":"read","done":101,"total":100})") << false << 0
                                  << 0;
    QTest::newRow("nothing to do") << QByteArray(R"({"command":"read","done":0,"total":0})") << false << 0
                                   << 0;
    QTest::newRow("negative") << QByteArray(R"({"command":"read","done":-1,"total":100})") << false << 0 << 0;
    QTest::newRow("fraction") << QByteArray(R"({"command":"read","done":40.5,"total":100})") << false << 0
                              << 0;
    // 1e300 is well-formed JSON but cannot be held as a whole count, so the message is refused.
    QTest::newRow("huge") << QByteArray(R"({"command":"read","done":1,"total":1e300})") << false << 0 << 0;
    QTest::newRow("count as text") << QByteArray(R"({"command":"read","done":"40","total":100})") << false
                                   << 0 << 0;
    QTest::newRow("unknown command") << QByteArray(R"({"command":"erase","done":1,"total":2})") << false << 0
                                     << 0;
    QTest::newRow("not JSON") << QByteArray("40%") << false << 0 << 0;
    // An id of 1100 characters makes the message longer than any accepted progress message.
    QTest::newRow("longer than any progress")
        << QByteArray(R"({"command":"read","done":1,"total":2,"id":")" + QByteArray(1100, 'x') + "\"}")
        << false << 0 << 0;
}

// What a window takes for a gauge: whole counts within their total, nothing else.
void TestRemote::progressMessages()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, taken);
    QFETCH(int, done);
    QFETCH(int, total);

    CommandProgress progress;
    // On refusal, only the return value is checked; the fields of progress are not compared.
    QCOMPARE(CommandProgress::fromJson(json, &progress), taken);
    if (!taken)
        return;
    QCOMPARE(progress.done, done);
    QCOMPARE(progress.total, total);
    CommandProgress back;
    // What toJson writes must read back as the same command, id and counts.
    QVERIFY(CommandProgress::fromJson(progress.toJson(), &back));
    QCOMPARE(back.done, done);
    QCOMPARE(back.total, total);
    QCOMPARE(back.command, progress.command);
    QCOMPARE(back.id, progress.id);
}

// A window tells a command the service may not carry out from one it found wrong.
void TestRemote::refusalNotAllowed()
{
    CommandResult refused;
    refused.command = ControllerCommand::Clock;
    refused.status = CommandStatus::Refused;
    refused.reason = QStringLiteral("not allowed");
    refused.notAllowed = true;
    CommandResult back;
    // notAllowed must survive a round trip through toJson and fromJson.
    QVERIFY(CommandResult::fromJson(refused.toJson(), &back));
    QVERIFY(back.notAllowed);
    refused.notAllowed = false;
    // When notAllowed is false, toJson writes no "allowed" key at all.
    QVERIFY(!refused.toJson().contains("\"allowed\""));
    QVERIFY(CommandResult::fromJson(refused.toJson(), &back));
    QVERIFY(!back.notAllowed);
    // Only a refusal says so.
    QVERIFY(CommandResult::fromJson(R"({"command":"read","result":"ok","allowed":false})", &back));
    QVERIFY(!back.notAllowed);
}

void TestRemote::availability()
{
    using RemoteMessages::Availability;
    // Only the exact texts "online" and "offline" count: case, a trailing newline, an empty
    // payload and "1" all give Unknown.
    QCOMPARE(RemoteMessages::availability("online"), Availability::Online);
    QCOMPARE(RemoteMessages::availability("offline"), Availability::Offline);
    for (const QByteArray& other :
         {QByteArray(), QByteArray("Online"), QByteArray("online\n"), QByteArray("1")})
        QCOMPARE(RemoteMessages::availability(other), Availability::Unknown);
    // The name is taken only from a topic of the form prefix/name/availability, where the name is
    // a single non-empty level without spaces.
    QCOMPARE(Topics::nameOfAvailability("kelvor/tank1/availability", "kelvor"), "tank1");
    for (const char* topic : {"kelvor/tank1/state", "kelvor/a/b/availability", "other/tank1/availability",
                              "kelvor//availability", "kelvor/t k/availability"})
        QCOMPARE(Topics::nameOfAvailability(topic, "kelvor"), QString());
}

void TestRemote::serviceOnTheCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("address");
    // The service's address is the --mqtt broker joined with the --name value.
    QTest::newRow("service") << QStringList{"/usr/bin/kelvor-monitor-headless",
                                            "--port",
                                            "/dev/ttyUSB0",
                                            "--mqtt",
                                            "mqtt://broker.lan",
                                            "--name",
                                            "tank1"}
                             << "mqtt://broker.lan/tank1";
    // The "=" forms, a trailing slash after the broker and the single-dash "-name" are all read as
    // the spaced forms are.
    QTest::newRow("equals forms") << QStringList{"kelvor-monitor-headless", "--port=/dev/ttyUSB0",
                                                 "--mqtt=mqtts://b:8884/", "-name=t2"}
                                  << "mqtts://b:8884/t2";
    // Without --name, the name is the last part of the --port path, here "ttyUSB0".
    QTest::newRow("named after its port")
        << QStringList{"kelvor-monitor-headless", "--port", "/dev/ttyUSB0", "--mqtt", "mqtt://b"}
        << "mqtt://b/ttyUSB0";
    // A monitor run with --headless counts as a service; without it (the "window" row) it does
    // not.
    QTest::newRow("monitor --headless")
        << QStringList{"/usr/bin/monitor", "--headless", "--port", "/dev/ttyS0",
                       "--mqtt",           "mqtt://b",   "--name", "x"}
        << "mqtt://b/x";
    QTest::newRow("no MQTT") << QStringList{"kelvor-monitor-headless", "--port", "/dev/ttyUSB0"} << "";
    QTest::newRow("window") << QStringList{"monitor", "--port", "/dev/ttyUSB0", "--mqtt", "mqtt://b"} << "";
    // A program other than the service gives no address, even with the same options.
    QTest::newRow("another program") << QStringList{"minicom", "--mqtt", "mqtt://b", "--name", "x"} << "";
    QTest::newRow("empty") << QStringList{} << "";
}

void TestRemote::serviceOnTheCommandLine()
{
    QFETCH(QStringList, arguments);
    QTEST(PortDiagnosis::serviceAddress(arguments), "address");
}

// The user and password go to the configured broker only; the settings file never holds the password.
void TestRemote::passwordOnlyForItsBroker()
{
    QTemporaryDir dir;
    const QString passwordFile = dir.filePath("password");
    QFile file(passwordFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Only the first line becomes the password; the second line is ignored.
    file.write("s3cret-word\nsecond line\n");
    file.close();

    // store() writes the URL, the user and the password file's path, but not the password itself,
    // as the check on the stored file below shows.
    BrokerSettings{"mqtt://broker.lan:1884", "kelvor", passwordFile}.store();
    const BrokerSettings settings = BrokerSettings::load();
    QCOMPARE(settings.url, "mqtt://broker.lan:1884");
    QCOMPARE(settings.user, "kelvor");
    QCOMPARE(settings.passwordFile, passwordFile);

    MqttEndpoint endpoint;
    QString error;
    // The address names the stored broker (same scheme, host and port), so the user and password
    // are given.
    QVERIFY(settings.endpointFor(*MqttAddress::parse("mqtt://broker.lan:1884/tank1"), &endpoint, &error));
    QCOMPARE(endpoint.user, "kelvor");
    QCOMPARE(endpoint.password, "s3cret-word");
    QCOMPARE(endpoint.port, 1884);
    // A different port (1883 by default), host or scheme is another broker, so no credentials go
    // there, yet endpointFor still succeeds.
    for (const char* other :
         {"mqtt://broker.lan/tank1", "mqtt://elsewhere:1884/tank1", "mqtts://broker.lan:1884/t"}) {
        QVERIFY(settings.endpointFor(*MqttAddress::parse(other), &endpoint, &error));
        QVERIFY2(endpoint.user.isEmpty() && endpoint.password.isEmpty(), qPrintable(other));
    }

    // Opens the same organisation and application pair that BrokerSettings stores under, to read
    // its raw file.
    QSettings stored(QSettings::IniFormat, QSettings::UserScope, "kelvor", "remote");
    QFile kept(stored.fileName());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QVERIFY(!kept.readAll().contains("s3cret"));

    // Without a file the variable gives it.
    qputenv(MqttPasswordVariable, "from-env");
    BrokerSettings{"mqtt://broker.lan:1884", "kelvor", ""}.endpointFor(
        *MqttAddress::parse("mqtt://broker.lan:1884/tank1"), &endpoint, &error);
    // The variable is removed before the comparison, so a failing check cannot leave it set for
    // later tests.
    qunsetenv(MqttPasswordVariable);
    QCOMPARE(endpoint.password, "from-env");
}

void TestRemote::unusableSettingsFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "FIFO";
    QTest::newRow("too large") << "large";
}

// A pipe or an outsized file where the settings belong is neither read nor written: the
// window starts without a broker instead of waiting for a writer or reading it whole.
void TestRemote::unusableSettingsFile()
{
    QFETCH(QString, kind);
    QTemporaryDir config;
    // Each row gets its own settings folder, so the FIFO or the large file never reaches m_config.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    const QString path = QSettings(QSettings::IniFormat, QSettings::UserScope, "kelvor", "remote").fileName();
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    if (kind == "FIFO") {
        // A FIFO in place of the INI file would block a read until a writer opens it.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[broker]\nurl=mqtt://broker.lan\n");
        // The header plus MaxFileBytes semicolons puts the file past the limit, so its url must be
        // ignored.
        file.write(QByteArray(BrokerSettings::MaxFileBytes, ';'));
        file.close();
    }
    const BrokerSettings loaded = BrokerSettings::load();
    // In both cases the settings load as if there were no broker.
    QVERIFY(loaded.url.isEmpty());
    BrokerSettings{"mqtt://other.lan", "kelvor", ""}.store();
    // store() leaves the FIFO in place rather than writing a file over it, while the large regular
    // file stays a file.
    QCOMPARE(QFileInfo(path).isFile(), kind != "FIFO");
    // Points the settings back at the test case's folder for the tests that follow.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
}

void TestRemote::passwordFile_data()
{
    QTest::addColumn<QByteArray>("content");  // written to a regular file unless "FIFO" or "folder"
    QTest::addColumn<QByteArray>("password"); // empty: refused
    QTest::newRow("one line") << QByteArray("pw") << QByteArray("pw");
    // The password ends at the first line end; here the CR of the CR LF is dropped as well.
    QTest::newRow("CR LF") << QByteArray("pw\r\nrest") << QByteArray("pw");
    QTest::newRow("empty") << QByteArray("") << QByteArray();
    QTest::newRow("empty first line") << QByteArray("\npw") << QByteArray();
    // A NUL byte anywhere refuses the password.
    QTest::newRow("NUL") << QByteArray("p\0w", 3) << QByteArray();
    // 4096 bytes is the longest accepted; one byte more is refused.
    QTest::newRow("longest") << QByteArray(4096, 'x') << QByteArray(4096, 'x');
    QTest::newRow("too long") << QByteArray(4097, 'x') << QByteArray();
    QTest::newRow("FIFO") << QByteArray("FIFO") << QByteArray();
    QTest::newRow("folder") << QByteArray("folder") << QByteArray();
}

void TestRemote::passwordFile()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("password");
    // "FIFO" and "folder" make the path a pipe or a folder instead of a file, and both must be
    // refused.
    if (content == "FIFO") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (content == "folder") {
        QVERIFY(QDir(dir.path()).mkdir("password"));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray got;
    QString error;
    const bool read = BrokerSettings::readPasswordFile(path, &got, &error);
    QFETCH(QByteArray, password);
    QCOMPARE(read, !password.isEmpty());
    QCOMPARE(got, password);
    // An error text is set exactly when reading failed.
    QCOMPARE(error.isEmpty(), read);
}

void TestRemote::portField()
{
    // A remote address shows as its controller name only.
    QCOMPARE(PortList::displayName("mqtt://broker.lan:1883/tank1"), "tank1");
    // The hint puts the full address on a second line below the given text.
    QCOMPARE(PortList::fieldHint("Wybierz", "mqtts://b:8883/t2"), "Wybierz\nmqtts://b:8883/t2");
}

// The configurator opens its port itself: a remote controller is refused with the reason,
// never tried as a device path.
void TestRemote::serialPortRefusesRemote()
{
    SerialPort port;
    port.setPort("mqtt://broker.lan/tank1");
    try {
        port.open();
        QFAIL("opened");
    } catch (const SerialError& error) {
        // The reason names the controller from the address, "tank1".
        QVERIFY2(error.text().startsWith("Sterownik tank1 jest dostępny tylko przez usługę"),
                 qPrintable(error.text()));
        // The error carries no service address here.
        QVERIFY(error.serviceAddress().isEmpty());
    }
    // After the refusal, the port stays closed.
    QVERIFY(!port.isConnected());
}

QTEST_GUILESS_MAIN(TestRemote)
#include "tst_remote.moc"
