// The README's Mosquitto ACL, read from the README itself, on a real Mosquitto with a password
// file: each of its users may read and write what the README says and nothing else, any other
// user nothing at all; and under it the service, Home Assistant and the README's cron lines
// work against the real service on the simulator's link.

#include "tests/support/loopbackport.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <pwd.h>
#include <unistd.h>

namespace {

QString readText(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty string, which the readers below turn into an
    // empty ACL, no lines or no example.
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
}

// The fenced block after the README's sentence that introduces the ACL.
QString aclFromReadme()
{
    const QStringList lines = readText(QStringLiteral(README)).split(u'\n');
    // The three loops share i: first up to the introducing sentence, then to the opening fence,
    // then up to the closing fence.
    qsizetype i = 0;
    while (i < lines.size() && !lines.at(i).contains(QLatin1String("A Mosquitto ACL (`acl_file`)")))
        ++i;
    while (i < lines.size() && !lines.at(i).startsWith(QLatin1String("```")))
        ++i;
    QStringList acl;
    for (++i; i < lines.size() && !lines.at(i).startsWith(QLatin1String("```")); ++i)
        acl << lines.at(i);
    // Without a closing fence the result is empty, which fails the check in initTestCase.
    // Otherwise the lines are joined with a final line feed added.
    return i < lines.size() ? acl.join(u'\n') + u'\n' : QString();
}

// The README's crontab lines, without their times; cron itself takes "\%" as "%".
QStringList cronLinesFromReadme()
{
    // Matches only lines indented by four spaces that hold a minute, an hour and three stars, and
    // captures the command that follows.
    static const QRegularExpression crontab(QStringLiteral("^    \\d+ \\d+ \\* \\* \\* (.*)$"));
    QStringList commands;
    for (const QString& line : readText(QStringLiteral(README)).split(u'\n')) {
        if (const QRegularExpressionMatch m = crontab.match(line); m.hasMatch())
            commands << m.captured(1).replace(QLatin1String("\\%"), QLatin1String("%"));
    }
    return commands;
}

// The manual page's example for cron, as it reads on the screen.
QString cronLineFromManPage()
{
    const QString page = readText(QStringLiteral(MAN_DIR "/kelvor-settings.1"));
    // The marker ends with the roff requests that open the unfilled example, and the text is cut
    // from the marker's start.
    const qsizetype from = page.indexOf(QLatin1String("from cron:\n.PP\n.nf\n"));
    const qsizetype to = page.indexOf(QLatin1String("\n.fi"), from);
    if (from < 0 || to < 0)
        return {};
    // Taking from the fourth line drops "from cron:", ".PP" and ".nf", which leaves the example's
    // lines up to ".fi".
    QString text = page.mid(from, to - from).section(u'\n', 3);
    // Roff writes a minus as \- and a backslash as \e; undoing both gives the command as a reader
    // would type it.
    return text.replace(QLatin1String("\\-"), QLatin1String("-"))
        .replace(QLatin1String("\\e"), QLatin1String("\\"));
}

// Used both for the broker's password file and for the per-user password files.
struct User
{
    const char* name;
    const char* password;
};
constexpr User Service{"kelvor", "service-secret"};
constexpr User HomeAssistant{"homeassistant", "ha-secret"};
constexpr User Keeper{"keeper", "keeper-secret"};
constexpr User Other{"visitor", "visitor-secret"}; // in the password file, in no ACL entry
// This order is the column order of every Access row.
constexpr User Users[] = {Service, HomeAssistant, Keeper, Other};

// Who may do what with each topic of a service named acl1: "r" read, "w" write.
struct Access
{
    const char* topic;
    // Each entry is "r", "w", "rw" or empty, for the user at the same position in Users.
    const char* byUser[std::size(Users)]; // in the order of Users
};
// Seventeen topics for a service named acl1, times four users, make 68 cases. The last row is
// inside the tree but outside every grant, so no one may touch it.
constexpr Access Topics[] = {
    {"kelvor/acl1/state", {"w", "r", "r", ""}},
    {"kelvor/acl1/availability", {"w", "r", "r", ""}},
    {"kelvor/acl1/result", {"w", "", "r", ""}},
    {"kelvor/acl1/result/keeper-1", {"w", "", "r", ""}},
    {"kelvor/acl1/progress", {"w", "", "r", ""}},
    {"kelvor/acl1/command/clock", {"r", "w", "w", ""}},
    {"kelvor/acl1/command/read", {"r", "w", "w", ""}},
    {"kelvor/acl1/command/send", {"r", "", "w", ""}},
    {"kelvor/acl1/command/reset", {"r", "", "w", ""}},
    {"kelvor/acl1/command/history", {"r", "", "w", ""}},
    {"kelvor/acl1/command/set", {"r", "w", "w", ""}},
    {"kelvor/acl1/settings", {"w", "r", "r", ""}},
    {"homeassistant/number/kelvor_acl1/day_temperature_min/config", {"w", "r", "", ""}},
    {"homeassistant/status", {"r", "rw", "", ""}},
    {"homeassistant/sensor/kelvor_acl1/temperature/config", {"w", "r", "", ""}},
    {"homeassistant/button/kelvor_acl1/clock/config", {"w", "r", "", ""}},
    {"kelvor/acl1/elsewhere", {"", "", "", ""}},
};

struct Message
{
    QString topic;
    QByteArray payload;
};

// One MQTT 5 client, driven by the test until what it waits for has come.
class Client
{
public:
    // The client passes itself as userdata so the capture-less callbacks can find it again; a null
    // id with a clean session lets the library choose an id.
    Client() : m_mosq(mosquitto_new(nullptr, true, this))
    {
        // MQTT 5 makes the PUBACK carry a reason code, so a refused publish can be told from an
        // accepted one.
        mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
        mosquitto_connect_v5_callback_set(m_mosq,
                                          [](mosquitto*, void* self, int rc, int, const mosquitto_property*) {
                                              // m_connack leaves -1 only here, and that change is
                                              // what connect waits for.
                                              static_cast<Client*>(self)->m_connack = rc;
                                          });
        mosquitto_publish_v5_callback_set(
            m_mosq, [](mosquitto*, void* self, int mid, int reason, const mosquitto_property*) {
                // Keyed by message id, so each publish waits for its own answer.
                static_cast<Client*>(self)->m_pubacks[mid] = reason;
            });
        mosquitto_subscribe_v5_callback_set(
            m_mosq, [](mosquitto*, void* self, int mid, int, const int*, const mosquitto_property*) {
                static_cast<Client*>(self)->m_subacks.insert(mid);
            });
        mosquitto_message_v5_callback_set(
            m_mosq, [](mosquitto*, void* self, const mosquitto_message* m, const mosquitto_property*) {
                // Callbacks run only inside mosquitto_loop, which pump calls on the test's own
                // thread, so messages needs no lock.
                static_cast<Client*>(self)->messages.append(
                    {QString::fromUtf8(m->topic),
                     QByteArray(static_cast<const char*>(m->payload), m->payloadlen)});
            });
    }
    ~Client()
    {
        // Disconnects before destroying, so the broker sees a clean end rather than a dropped
        // link.
        mosquitto_disconnect(m_mosq);
        mosquitto_destroy(m_mosq);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The broker's answer to the connection, -1 for none.
    int connect(int port, const User& user)
    {
        mosquitto_username_pw_set(m_mosq, user.name, user.password);
        // A keepalive of 30 seconds. The CONNACK is handled only while pump runs the loop.
        if (mosquitto_connect(m_mosq, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS)
            return -1;
        // On timeout m_connack is still -1 and that is what is returned; a refusal comes back as
        // the broker's reason code, 128 or more.
        pump([this] { return m_connack >= 0; }, 10000);
        return m_connack;
    }
    // The reason of the broker's PUBACK (below 128 taken), -1 for none.
    int publish(const QString& topic, const QByteArray& payload, bool retain = false)
    {
        int mid = 0;
        // QoS 1, so the broker answers every publish with a PUBACK.
        if (mosquitto_publish(m_mosq, &mid, topic.toUtf8().constData(), int(payload.size()),
                              payload.constData(), 1, retain) != MOSQ_ERR_SUCCESS)
            return -1;
        pump([&] { return m_pubacks.count(mid) > 0; }, 10000);
        // The count check keeps operator[] from inserting a zero reason for an id that never got
        // an answer.
        return m_pubacks.count(mid) ? m_pubacks[mid] : -1;
    }
    // Mosquitto grants every subscription and keeps back what the user may not read.
    bool subscribe(const QString& filter)
    {
        int mid = 0;
        // QoS 1. Returns false when no SUBACK comes within 10 s.
        if (mosquitto_subscribe(m_mosq, &mid, filter.toUtf8().constData(), 1) != MOSQ_ERR_SUCCESS)
            return false;
        return pump([&] { return m_subacks.contains(mid); }, 10000);
    }
    // Whether a retained message on `topic` comes on subscribing: a second subscription's
    // answer comes after every message the first one brought.
    bool receivesRetained(const QString& topic)
    {
        messages.clear();
        // Nothing is ever published on the second filter; only its SUBACK is used as a marker.
        if (!subscribe(topic) || !subscribe(QStringLiteral("kelvor-test/after")))
            return false;
        return std::any_of(messages.cbegin(), messages.cend(),
                           [&](const Message& m) { return m.topic == topic; });
    }
    bool pump(const std::function<bool()>& done, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            // Each call waits up to 50 ms for one packet. After a loop error it sleeps 20 ms and
            // tries again until the deadline, without reconnecting.
            if (mosquitto_loop(m_mosq, 50, 1) != MOSQ_ERR_SUCCESS)
                QTest::qSleep(20);
        }
        return true;
    }
    QList<Message> received(const QRegularExpression& topic) const
    {
        QList<Message> found;
        for (const Message& m : messages) {
            // Searches the topics gathered since the last clear; the patterns passed in are
            // anchored with ^ and $.
            if (topic.match(m.topic).hasMatch())
                found << m;
        }
        return found;
    }

    // Public so a test can clear it before waiting for something new.
    QList<Message> messages;

private:
    mosquitto* m_mosq;
    int m_connack = -1;
    std::map<int, int> m_pubacks;
    QSet<int> m_subacks;
};

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // Asks the process to end, kills it if it has not finished within 10 s, then waits again.
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

// The simulator on a link of its own and the service on it, publishing as `kelvor`.
class ServiceOnSimulator
{
public:
    ServiceOnSimulator(const QString& folder, int brokerPort, const QString& passwordFile,
                       const QString& name)
    {
        const QString link = folder + QStringLiteral("/kelvor-port");
        m_simulator.start(QStringLiteral(SIM_EXE),
                          {QStringLiteral("--frames"), QStringLiteral("--link"), link});
        QDeadlineTimer deadline(20000);
        // Waits up to 20 s for the link file to exist, then starts the service even if it never
        // appeared.
        while (!QFileInfo::exists(link) && !deadline.hasExpired())
            QTest::qSleep(50);
        QDir().mkpath(folder + QStringLiteral("/logs"));
        // Keeps the service's standard error apart, for said().
        m_service.setProcessChannelMode(QProcess::SeparateChannels);
        // The service logs in as kelvor through the given password file and is given --commands
        // clock,read.
        m_service.start(QStringLiteral(HEADLESS_EXE),
                        {"--port", link, "--name", name, "--log-dir", folder + QStringLiteral("/logs"),
                         "--mqtt", QStringLiteral("mqtt://127.0.0.1:%1").arg(brokerPort), "--mqtt-user",
                         QLatin1String(Service.name), "--mqtt-password-file", passwordFile, "--commands",
                         "clock,read"});
    }
    ~ServiceOnSimulator()
    {
        // Stops the service before the simulator whose link it uses.
        stop(m_service);
        stop(m_simulator);
    }
    ServiceOnSimulator(const ServiceOnSimulator&) = delete;
    ServiceOnSimulator& operator=(const ServiceOnSimulator&) = delete;
    // Drains whatever the service wrote to standard error since the last call, for use in failure
    // messages.
    QString said() { return QString::fromUtf8(m_service.readAllStandardError()); }

private:
    QProcess m_simulator;
    QProcess m_service;
};

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Makes the parent folders first. True only when every byte was written.
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

} // namespace

class TestBrokerAcl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The library is set up once, before any Client is made, and cleaned up in
        // cleanupTestCase.
        mosquitto_lib_init();
        QVERIFY(m_dir.isValid());
        const QString acl = aclFromReadme();
        // The ACL must name the keeper user; otherwise the test stops here rather than run against
        // an empty ACL.
        QVERIFY2(acl.contains(QLatin1String("user keeper")), "no ACL found in the README");
        QVERIFY(writeFile(m_dir.filePath(QStringLiteral("acl")), acl.toUtf8()));

        const QString passwords = m_dir.filePath(QStringLiteral("passwords"));
        // Created empty so that mosquitto_passwd -b can add each user to it.
        QVERIFY(writeFile(passwords, {}));
        for (const User& user : Users) {
            QProcess add;
            add.start(QStringLiteral("mosquitto_passwd"),
                      {"-b", passwords, QLatin1String(user.name), QLatin1String(user.password)});
            QVERIFY(add.waitForFinished(20000));
            QVERIFY2(add.exitCode() == 0, add.readAllStandardError().constData());
        }
        // Each user also gets a file holding its password and a line feed, in the form
        // readPasswordFile reads; the service is given Service's file.
        for (const User& user : Users)
            QVERIFY(writeFile(passwordFile(user), QByteArray(user.password) + '\n'));

        m_port = loopback(0, false);
        QVERIFY(m_port > 0);
        // Anonymous logins are refused, so every connection goes through the password file and
        // then the ACL.
        QByteArray config = QStringLiteral("listener %1 127.0.0.1\nallow_anonymous false\npassword_file %2\n"
                                           "acl_file %3\n")
                                .arg(m_port)
                                .arg(passwords, m_dir.filePath(QStringLiteral("acl")))
                                .toUtf8();
        // Started as root, Mosquitto would become "mosquitto" and lose our private files.
        if (const passwd* user = ::getpwuid(::getuid()))
            config += QByteArray("user ") + user->pw_name + '\n';
        QVERIFY(writeFile(m_dir.filePath(QStringLiteral("mosquitto.conf")), config));
        m_broker.setProcessChannelMode(QProcess::MergedChannels);
        m_broker.start(QStringLiteral("mosquitto"),
                       {QStringLiteral("-c"), m_dir.filePath(QStringLiteral("mosquitto.conf"))});
        QVERIFY(m_broker.waitForStarted());
        // Retries for up to 10 s until the broker's port answers, and prints the broker's merged
        // output on failure.
        QTRY_VERIFY2_WITH_TIMEOUT(loopback(m_port, true) == m_port, m_broker.readAll().constData(), 10000);

        // A retained message on each topic from one user who may write it, for the reads below.
        for (const Access& access : Topics) {
            // Only the first user in Users order that may write a topic seeds it. Rows that no one
            // may write get no retained message.
            for (size_t u = 0; u < std::size(Users); ++u) {
                if (!QByteArray(access.byUser[u]).contains('w'))
                    continue;
                Client writer;
                QCOMPARE(writer.connect(m_port, Users[u]), 0);
                // Retained, so every later subscriber is sent it straight away.
                QCOMPARE(writer.publish(QLatin1String(access.topic), "retained", true) < 128, true);
                break;
            }
        }
    }
    void cleanupTestCase()
    {
        stop(m_broker);
        mosquitto_lib_cleanup();
    }

    // Each user reads and writes what the ACL allows it and nothing else.
    void eachUserAllowedItsOwn_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<bool>("mayRead");
        QTest::addColumn<bool>("mayWrite");
        QTest::addColumn<bool>("written"); // whether anyone may write it, so that a read can be seen
        // One row per user and topic, named by user name and topic, e.g. "keeper
        // kelvor/acl1/state".
        for (const Access& access : Topics) {
            bool written = false;
            for (const char* rights : access.byUser)
                written = written || QByteArray(rights).contains('w');
            for (size_t u = 0; u < std::size(Users); ++u) {
                const QByteArray rights(access.byUser[u]);
                QTest::addRow("%s %s", Users[u].name, access.topic)
                    << int(u) << QString::fromLatin1(access.topic) << rights.contains('r')
                    << rights.contains('w') << written;
            }
        }
    }
    void eachUserAllowedItsOwn()
    {
        QFETCH(int, user);
        QFETCH(QString, topic);
        QFETCH(bool, mayRead);
        QFETCH(bool, mayWrite);
        QFETCH(bool, written);
        Client client;
        QCOMPARE(client.connect(m_port, Users[user]), 0);
        // Not retained, so the seeded retained message on the topic stays in place for the read
        // check below.
        const int reason = client.publish(topic, "test");
        QVERIFY2(reason >= 0, "no PUBACK");
        QCOMPARE(reason < 128, mayWrite);
        // A refusal must be exactly "not authorized", not some other error.
        if (!mayWrite)
            QCOMPARE(reason, int(MQTT_RC_NOT_AUTHORIZED));
        // Without a writer there is no retained message to see, so such a row only asserts that
        // the user has no read right.
        if (written)
            QCOMPARE(client.receivesRetained(topic), mayRead);
        else
            QVERIFY(!mayRead);
    }

    // No password, a wrong one or a user the file does not hold: not even connected.
    void strangersRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("no such user") << "stranger"
                                      << "any";
        QTest::newRow("wrong password") << "keeper"
                                        << "service-secret";
        QTest::newRow("no password") << "keeper"
                                     << "";
    }
    void strangersRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        const QByteArray user = name.toUtf8();
        const QByteArray secret = password.toUtf8();
        Client client;
        // An empty password is passed as null, so the client sends a user name alone.
        const int connack =
            client.connect(m_port, {user.constData(), password.isEmpty() ? nullptr : secret.constData()});
        // -1 (no answer) also fails here, since only a reason of 128 or more passes.
        QVERIFY2(connack >= 128, qPrintable(QString::number(connack)));
    }

    // The real service under the ACL: Home Assistant receives the discovery and the state, its
    // birth brings the discovery again, and its button reaches the controller.
    void homeAssistantUsesTheService()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        Client ha;
        QCOMPARE(ha.connect(m_port, HomeAssistant), 0);
        // Both watchers subscribe before the service starts, so its first messages reach them.
        QVERIFY(ha.subscribe(QStringLiteral("homeassistant/#")));
        QVERIFY(ha.subscribe(QStringLiteral("kelvor/tank2/state")));
        Client keeper;
        QCOMPARE(keeper.connect(m_port, Keeper), 0);
        QVERIFY(keeper.subscribe(QStringLiteral("kelvor/tank2/result")));

        ServiceOnSimulator service(folder.path(), m_port, passwordFile(Service), QStringLiteral("tank2"));
        static const QRegularExpression config(
            QStringLiteral("^homeassistant/\\w+/kelvor_tank2/\\w+/config$"));
        static const QRegularExpression state(QStringLiteral("^kelvor/tank2/state$"));
        // Counts button configs with a non-empty payload, repeats included; the wait below wants
        // exactly two.
        const auto buttons = [&] {
            int offered = 0;
            for (const Message& m : ha.received(config))
                offered += m.topic.startsWith(QLatin1String("homeassistant/button/")) && !m.payload.isEmpty();
            return offered;
        };
        // Waits up to 60 s, and shows the service's standard error on failure.
        QVERIFY2(ha.pump([&] { return buttons() == 2 && !ha.received(state).isEmpty(); }, 60000),
                 qPrintable(service.said()));
        // Every entity's discovery, one message each.
        QSet<QString> discovered;
        for (const Message& m : ha.received(config))
            discovered << m.topic;
        // At least 18 distinct config topics are required. The set is kept so it can be compared
        // with what the birth brings.
        QVERIFY2(discovered.size() >= 18,
                 qPrintable(QStringList(discovered.cbegin(), discovered.cend()).join(u' ')));
        QVERIFY(discovered.contains(QStringLiteral("homeassistant/sensor/kelvor_tank2/temperature/config")));

        // Cleared so that only configs sent after the birth count.
        ha.messages.clear();
        // Home Assistant's birth must be accepted with reason 0.
        QCOMPARE(ha.publish(QStringLiteral("homeassistant/status"), "online"), 0);
        QVERIFY2(ha.pump(
                     [&] {
                         QSet<QString> again;
                         for (const Message& m : ha.received(config))
                             again << m.topic;
                         // Succeeds only when the resent configs match the first set exactly, with
                         // none missing and none extra.
                         return again == discovered;
                     },
                     20000),
                 qPrintable(service.said()));

        // Home Assistant may write command/clock, and the keeper reads the answer on result.
        QVERIFY(ha.publish(QStringLiteral("kelvor/tank2/command/clock"), "PRESS") < 128);
        QVERIFY2(keeper.pump([&] { return !keeper.messages.isEmpty(); }, 60000), qPrintable(service.said()));
        // The first message on result is taken as the answer; it must name the clock command and
        // an ok result.
        const QJsonObject result = QJsonDocument::fromJson(keeper.messages.first().payload).object();
        QCOMPARE(result.value(QLatin1String("command")).toString(), QStringLiteral("clock"));
        QCOMPARE(result.value(QLatin1String("result")).toString(), QStringLiteral("ok"));
    }

    // The README's cron lines and the manual page's, run as cron runs them, with the keeper's
    // password in its home, against the service on the simulator's link; the broker of the
    // examples is this test's (without TLS).
    void cronLinesWork_data()
    {
        QTest::addColumn<QString>("command");
        const QStringList readme = cronLinesFromReadme();
        // Exactly two crontab lines, backup first and clock second, as the row names assume.
        QCOMPARE(readme.size(), 2);
        QTest::newRow("README backup") << readme.at(0);
        QTest::newRow("README clock") << readme.at(1);
        QTest::newRow("manual page backup") << cronLineFromManPage();
    }
    void cronLinesWork()
    {
        QFETCH(QString, command);
        // Captures the service name after the host. Replacing the match turns mqtts or mqtt into
        // plain mqtt on the local port, keeping the name through \1.
        static const QRegularExpression broker(QStringLiteral("mqtts?://broker\\.lan/(\\w+)"));
        const QRegularExpressionMatch url = broker.match(command);
        QVERIFY2(url.hasMatch(), qPrintable(command));
        // The line must log in as keeper, whose password is written into the home folder below.
        QVERIFY2(command.contains(QLatin1String("--mqtt-user keeper")), qPrintable(command));
        const QString name = url.captured(1);
        command.replace(broker, QStringLiteral("mqtt://127.0.0.1:%1/\\1").arg(m_port));

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString home = folder.filePath(QStringLiteral("home"));
        // The keeper's password is written to .config/kelvor/mqtt-password in the home, where the
        // line must find it once the environment variable is removed below.
        QVERIFY(writeFile(home + QStringLiteral("/.config/kelvor/mqtt-password"),
                          QByteArray(Keeper.password) + '\n'));
        // The backup target folder exists before the line runs.
        QVERIFY(QDir().mkpath(home + QStringLiteral("/kelvor-backup")));
        ServiceOnSimulator service(folder.path(), m_port, passwordFile(Service), name);
        // Online once the service's first frame is in (watched by another user, so that the
        // line meets the keeper's rights as they are).
        Client watcher;
        QCOMPARE(watcher.connect(m_port, HomeAssistant), 0);
        QVERIFY(watcher.subscribe(QStringLiteral("kelvor/%1/availability").arg(name)));
        // Waits until the last availability message reads online, so the line runs against a
        // service that is up.
        QVERIFY2(watcher.pump(
                     [&] {
                         return !watcher.messages.isEmpty() &&
                                watcher.messages.constLast().payload == "online";
                     },
                     60000),
                 qPrintable(service.said()));

        QProcess cron;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        // The settings tool's folder goes first on PATH, so the line's bare command name runs the
        // built tool.
        environment.insert(QStringLiteral("PATH"), QFileInfo(QStringLiteral(SETTINGS_EXE)).path() + u':' +
                                                       environment.value(QStringLiteral("PATH")));
        environment.remove(QStringLiteral("KELVOR_MQTT_PASSWORD"));
        cron.setProcessEnvironment(environment);
        cron.setWorkingDirectory(home);
        // Runs the line through /bin/sh -c with HOME as both home and working folder, as cron
        // does.
        cron.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        QVERIFY(cron.waitForFinished(120000));
        // Joins the line's standard error and the service's, for the failure message.
        const QString said = QString::fromUtf8(cron.readAllStandardError()) + service.said();
        QVERIFY2(cron.exitStatus() == QProcess::NormalExit && cron.exitCode() == 0,
                 qPrintable(command + u'\n' + said));
        if (command.contains(QLatin1String("kelvor-backup"))) {
            // A backup line must leave a .kvr file named for today's date in kelvor-backup, of at
            // least 2048 bytes.
            const QString backup =
                home +
                QStringLiteral("/kelvor-backup/%1.kvr").arg(QDate::currentDate().toString(Qt::ISODate));
            QVERIFY2(QFileInfo(backup).isFile(), qPrintable(backup + u'\n' + said));
            QVERIFY(QFileInfo(backup).size() > 2047);
        }
    }

private:
    // A per-user password file in the test's temporary folder, such as password-keeper.
    QString passwordFile(const User& user) const
    {
        return m_dir.filePath(QStringLiteral("password-") + QLatin1String(user.name));
    }

    // Holds the ACL, both kinds of password file and the broker's config for the whole run.
    QTemporaryDir m_dir;
    QProcess m_broker;
    // Set in initTestCase and shared by every test.
    int m_port = 0;
};

// Creates a QCoreApplication and runs every test slot.
QTEST_GUILESS_MAIN(TestBrokerAcl)
#include "tst_brokeracl.moc"
