/*
 * Tests the alarm notifier against a private session bus. initTestCase starts a dbus-daemon,
 * exports NotificationListener on it as the notification service under the connection name
 * "service", and points the configuration folder at a temporary directory. Each test builds an
 * AlarmNotifier on a second connection named "monitor", feeds status frames through
 * StatusFrameParser and compares what the listener recorded. init clears those records before
 * every test, and cleanupTestCase closes both connections and stops the daemon.
 */
#include "monitor/notifier.h"
#include "status/statusframe.h"
#include "tests/monitor/monitortestdata.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Stands in for the desktop's notification service and records what it is asked to show.
class NotificationListener : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Each Notify call appends here in arrival order, so index 0 is the first notification since
    // the last clear.
    QStringList summaries;
    QStringList bodies;
    QList<QVariantMap> hints;

public Q_SLOTS:
    // Returns the count of recorded summaries as the notification id, so ids start at 1 and grow
    // with each call.
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(appName);
        Q_UNUSED(replacesId);
        Q_UNUSED(icon);
        Q_UNUSED(actions);
        Q_UNUSED(timeout);
        summaries << summary;
        bodies << body;
        // The parameter named hints hides the member, hence this->.
        this->hints << hints;
        return uint(summaries.size());
    }
};

class TestNotifier : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void oneCallPerAlarmChange_data();
    void oneCallPerAlarmChange();
    void switchedOffSendsNothing();
    void nothingBreaksWithoutService();
    void choiceIsRemembered();
    void choiceFileMustBeSmallAndRegular_data();
    void choiceFileMustBeSmallAndRegular();
    void hintsNameTheMenuEntry();

private:
    // Feeds frames with these status codes; returns the summaries the service was asked
    // to show, up to a marker sent behind them on the same connection.
    QStringList notificationsFor(AlarmNotifier& notifier, const QStringList& codes);

    // Child dbus-daemon giving the tests a bus of their own; its address, read from its output,
    // goes into m_address.
    QProcess m_daemon;
    QString m_address;
    QTemporaryDir m_config;
    NotificationListener m_listener;
};

void TestNotifier::initTestCase()
{
    // The remembered choice goes to a configuration folder of the test's own.
    QVERIFY(m_config.isValid());
    // Set before any settings are touched, so the stored choice lands in m_config, under
    // kelvor/monitor.ini.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));

    // --nofork keeps the daemon a child that terminate() can stop, and --print-address=1 writes
    // its address to standard output.
    m_daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    QVERIFY2(m_daemon.waitForStarted(), "dbus-daemon did not start");
    // Waits until a whole line has arrived, allowing up to 10 s for each chunk of output.
    while (!m_daemon.canReadLine())
        QVERIFY2(m_daemon.waitForReadyRead(10000), "dbus-daemon gave no address");
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();

    QDBusConnection service = QDBusConnection::connectToBus(m_address, QStringLiteral("service"));
    QVERIFY(service.isConnected());
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &m_listener,
                                   QDBusConnection::ExportAllSlots));
    // The name is claimed only after the object is exported, so callers never reach the name
    // without the object.
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
}

void TestNotifier::cleanupTestCase()
{
    // Both named connections are closed before the daemon they talk to goes away.
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("monitor"));
    m_daemon.terminate();
    m_daemon.waitForFinished();
}

void TestNotifier::init()
{
    m_listener.summaries.clear();
    m_listener.bodies.clear();
    m_listener.hints.clear();
}

QStringList TestNotifier::notificationsFor(AlarmNotifier& notifier, const QStringList& codes)
{
    // Hints are left alone here, so within one test they also keep the marker's; init clears them.
    m_listener.summaries.clear();
    m_listener.bodies.clear();
    StatusFrameParser parser;
    for (const QString& code : codes) {
        parser.feed(frame({{17, code}}), [&](const MonitorState& state, const FrameDisplay& display) {
            notifier.observe(state, display.clock);
        });
    }
    // Asking for the name "monitor" again returns the notifier's own connection, so the marker is
    // queued behind any calls it already sent and arrives after them.
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("monitor"));
    QDBusMessage marker =
        QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                       "org.freedesktop.Notifications", "Notify");
    // Arguments follow the Notify signature: app, replaces id, icon, summary, body, actions,
    // hints, timeout.
    marker << QString() << uint(0) << QString() << QStringLiteral("marker") << QString() << QStringList()
           << QVariantMap() << 0;
    bus.send(marker);
    // qWaitFor keeps the event loop running, which delivers the calls to the listener. On timeout
    // the one-entry list makes the comparison fail and name the cause.
    if (!QTest::qWaitFor([this] { return m_listener.summaries.contains(QStringLiteral("marker")); }))
        return {QStringLiteral("<no marker>")};
    QStringList summaries = m_listener.summaries;
    // The marker's own body stays at the end of bodies, after the body of every real notification.
    summaries.removeAll(QStringLiteral("marker"));
    return summaries;
}

void TestNotifier::oneCallPerAlarmChange_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("summaries");

    QTest::newRow("no alarm, many frames") << QStringList{"112", "112", "113", "112"} << QStringList{};
    QTest::newRow("temperature alarm over many frames")
        << QStringList{"112", "212", "212", "215", "212", "112", "112"}
        << QStringList{"Alarm temperatury", "Koniec alarmu temperatury"};
    QTest::newRow("pH alarm") << QStringList{"122", "122", "112"}
                              << QStringList{"Alarm pH", "Koniec alarmu pH"};
    QTest::newRow("both, then one ends")
        << QStringList{"222", "222", "212", "212", "112"}
        << QStringList{"Alarm temperatury", "Alarm pH", "Koniec alarmu pH", "Koniec alarmu temperatury"};
    // "109" and "225" sit between two "212" frames; only the first "212" yields a notification.
    QTest::newRow("invalid frames change nothing")
        << QStringList{"212", "109", "225", "212"} << QStringList{"Alarm temperatury"};
}

void TestNotifier::oneCallPerAlarmChange()
{
    QFETCH(QStringList, codes);
    QFETCH(QStringList, summaries);
    AlarmNotifier notifier(QDBusConnection::connectToBus(m_address, QStringLiteral("monitor")));
    QCOMPARE(notificationsFor(notifier, codes), summaries);
    if (!summaries.isEmpty()) {
        // The value and the controller's time, as the display shows them.
        QVERIFY2(m_listener.bodies.first().contains(summaries.first().endsWith("pH") ? "7.02" : "25.3 °C"),
                 qPrintable(m_listener.bodies.first()));
        QVERIFY2(m_listener.bodies.first().contains("pon 09:30:05"), qPrintable(m_listener.bodies.first()));
    }
}

void TestNotifier::switchedOffSendsNothing()
{
    AlarmNotifier notifier(QDBusConnection::connectToBus(m_address, QStringLiteral("monitor")));
    notifier.setEnabled(false);
    QCOMPARE(notificationsFor(notifier, {"212", "212"}), QStringList{});
    // Switched on while the alarm lasts: its end is told, its old start is not.
    notifier.setEnabled(true);
    QCOMPARE(notificationsFor(notifier, {"212", "112"}), QStringList{"Koniec alarmu temperatury"});
}

void TestNotifier::nothingBreaksWithoutService()
{
    // A bus that cannot be reached at all, and a bus on which no one serves notifications.
    AlarmNotifier unreachable(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                            QStringLiteral("nowhere")));
    AlarmNotifier unserved(QDBusConnection::connectToBus(m_address, QStringLiteral("monitor")));
    // Drops the listener's name so "monitor" has no one to call; it is claimed again at the end
    // for the tests that follow.
    QDBusConnection::connectToBus(m_address, QStringLiteral("service"))
        .unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    StatusFrameParser parser;
    int frames = 0;
    for (const char* code : {"212", "112", "212"}) {
        parser.feed(frame({{17, code}}), [&](const MonitorState& state, const FrameDisplay& display) {
            unreachable.observe(state, display.clock);
            unserved.observe(state, display.clock);
            ++frames;
        });
    }
    // Every frame reached both notifiers, so each observe call returned.
    QCOMPARE(frames, 3);
    // Leaves time for any stray call to arrive before checking that none did.
    QTest::qWait(100);
    QVERIFY(m_listener.summaries.isEmpty());
    QVERIFY(QDBusConnection::connectToBus(m_address, QStringLiteral("service"))
                .registerService(QStringLiteral("org.freedesktop.Notifications")));
}

void TestNotifier::choiceIsRemembered()
{
    AlarmNotifier::storeEnabled(false);
    QVERIFY(!AlarmNotifier::storedEnabled());
    QVERIFY(QFile::exists(m_config.filePath(QStringLiteral("kelvor/monitor.ini"))));
    // Ends with the choice switched on.
    AlarmNotifier::storeEnabled(true);
    QVERIFY(AlarmNotifier::storedEnabled());
}

void TestNotifier::choiceFileMustBeSmallAndRegular_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("folder") << "folder";
    QTest::newRow("larger than any choice") << "large";
}

// A pipe would hold the window's start for as long as no one writes to it; the choice then
// stays as it is by default, and nothing replaces the file.
void TestNotifier::choiceFileMustBeSmallAndRegular()
{
    QFETCH(QString, kind);
    const QString path = m_config.filePath(QStringLiteral("kelvor/monitor.ini"));
    QFile::remove(path);
    // rmdir removes only an empty folder, such as one left by the "folder" row.
    QDir().rmdir(path);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    if (kind == u"pipe") {
        // mkfifo returns 0 on success.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path));
    } else {
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly));
        large.write("[notifications]\nenabled=false\n");
        // Valid settings text followed by 128 KiB of filler.
        large.write(QByteArray(128 * 1024, '#'));
    }
    // Kept so the type and size can be compared once the store and read are done.
    const QFileInfo before(path);

    std::atomic<bool> done{false};
    bool stored = false;
    // On its own thread so a blocking open of the pipe cannot stall the event loop; done is atomic
    // because the main thread polls it.
    std::thread reader([&] {
        AlarmNotifier::storeEnabled(false);
        stored = AlarmNotifier::storedEnabled();
        done = true;
    });
    const bool returned = QTest::qWaitFor([&] { return done.load(); }, 5000);
    if (!returned) {
        // Lets a reader stuck on the pipe go before failing.
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    // Joined before any QVERIFY can return early, since destroying a joinable std::thread calls
    // std::terminate.
    reader.join();
    QVERIFY2(returned, "the choice waited on the file");
    // True right after storing false: the file was not taken as the stored choice.
    QVERIFY(stored);
    const QFileInfo after(path);
    // For the pipe and folder rows isFile stays false; for the large row the file keeps its size.
    QCOMPARE(after.isFile(), before.isFile());
    QCOMPARE(after.size(), before.size());
}

// The desktop shows the notification under the monitor's menu entry: the hint names the
// entry's file, which the package installs.
void TestNotifier::hintsNameTheMenuEntry()
{
    AlarmNotifier notifier(QDBusConnection::connectToBus(m_address, QStringLiteral("monitor")));
    QCOMPARE(notificationsFor(notifier, {"112", "212"}), QStringList{"Alarm temperatury"});
    // Both hints come from this one notificationsFor call, because init cleared the list.
    QCOMPARE(m_listener.hints.size(), 2); // the alarm and the marker
    const QString entry = m_listener.hints.first().value(QStringLiteral("desktop-entry")).toString();
    QVERIFY(!entry.isEmpty());
    QVERIFY2(QFileInfo(QStringLiteral(KELVOR_SOURCE_DIR "/packaging/desktop/") + entry +
                       QStringLiteral(".desktop"))
                 .isFile(),
             qPrintable(entry));
}

// Runs without a GUI; the core event loop is enough to deliver the D-Bus calls.
QTEST_GUILESS_MAIN(TestNotifier)
#include "tst_notifier.moc"
