// The service unit as systemd reads it: an instance named by the port's escaped path expands
// to a command line that runs, and the unit keeps the service's exposure low. systemd itself
// need not run: the test expands the unit the way it does.

#include "tests/support/loopbackport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <map>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Section = std::multimap<QString, QString>;

// Section name to its settings, in the order given; comments and blank lines left out.
std::map<QString, Section> readUnit(const QString& path)
{
    std::map<QString, Section> unit;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return unit;
    QString section;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        unit[section].emplace(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return unit;
}

QString only(const Section& section, const QString& key)
{
    const auto [first, last] = section.equal_range(key);
    return first != last && std::next(first) == last ? first->second : QStringLiteral("<not once>");
}

// A path as `systemd-escape --path` writes it: "/" between parts becomes "-", and every byte
// but letters, digits, ":", "_" and a "." not in front is written \xNN.
QString escapePath(const QString& path)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    const QByteArray bytes = parts.join(u'/').toUtf8();
    QString escaped;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == ':' || c == '_' || (c == '.' && i > 0);
        if (c == '/')
            escaped += u'-';
        else if (plain)
            escaped += QLatin1Char(c);
        else
            escaped += QStringLiteral("\\x%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0'));
    }
    return escaped.isEmpty() ? QStringLiteral("-") : escaped;
}

// The instance read back: "-" is "/", \xNN the byte.
QString unescape(const QString& instance)
{
    QByteArray bytes;
    const QByteArray in = instance.toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in.at(i) == '-') {
            bytes += '/';
        } else if (in.at(i) == '\\' && i + 3 < in.size() && in.at(i + 1) == 'x') {
            bytes += char(in.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        } else {
            bytes += in.at(i);
        }
    }
    return QString::fromUtf8(bytes);
}

// The specifiers this unit may use, expanded for `instance`; an empty string for any other,
// which the test then has to learn.
QString expandSpecifiers(const QString& text, const QString& instance)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'%') {
            out += text.at(i);
            continue;
        }
        const QChar specifier = i + 1 < text.size() ? text.at(++i) : QChar();
        if (specifier == u'i')
            out += instance;
        else if (specifier == u'I')
            out += unescape(instance);
        else if (specifier == u'f')
            out += u'/' + unescape(instance);
        else if (specifier == u'%')
            out += u'%';
        else
            return {};
    }
    return out;
}

// ExecStart's words: "$NAME" alone is split into words at white space, "${NAME}" is put in
// place as it is.
QStringList expandCommand(const QString& line, const std::map<QString, QString>& environment)
{
    static const QRegularExpression braced(QStringLiteral("\\$\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    static const QRegularExpression alone(QStringLiteral("^\\$([A-Za-z_][A-Za-z0-9_]*)$"));
    const auto value = [&](const QString& name) {
        const auto found = environment.find(name);
        return found == environment.end() ? QString() : found->second;
    };
    QStringList words;
    for (const QString& word : line.split(u' ', Qt::SkipEmptyParts)) {
        if (const QRegularExpressionMatch match = alone.match(word); match.hasMatch()) {
            words << value(match.captured(1)).split(u' ', Qt::SkipEmptyParts);
            continue;
        }
        QString expanded = word;
        for (QRegularExpressionMatch match = braced.match(expanded); match.hasMatch();
             match = braced.match(expanded))
            expanded.replace(match.capturedStart(), match.capturedLength(), value(match.captured(1)));
        words << expanded;
    }
    return words;
}

// The unit's settings that name the port, expanded for the instance of `port`.
struct Expanded
{
    QString bindsTo;
    QString deviceAllow;
    QString stateDirectory;
    QStringList environmentFiles; // in the order read
    QString execStart;            // before the environment
    QString wantedBy;
};

Expanded expand(const QString& port)
{
    const auto unit = readUnit(QStringLiteral(SERVICE_UNIT));
    const QString instance = escapePath(port);
    const auto get = [&](const char* section, const char* key) {
        const auto found = unit.find(QLatin1String(section));
        return found == unit.end() ? QString()
                                   : expandSpecifiers(only(found->second, QLatin1String(key)), instance);
    };
    QStringList environmentFiles;
    if (const auto service = unit.find(QStringLiteral("Service")); service != unit.end()) {
        const auto [first, last] = service->second.equal_range(QStringLiteral("EnvironmentFile"));
        for (auto it = first; it != last; ++it)
            environmentFiles << expandSpecifiers(it->second, instance);
    }
    return {get("Unit", "BindsTo"), get("Service", "DeviceAllow"), get("Service", "StateDirectory"),
            environmentFiles,       get("Service", "ExecStart"),   get("Install", "WantedBy")};
}

// A root for systemctl and systemd-analyze: the machine's own units, this unit installed, and
// an empty program where the unit starts one.
bool makeRoot(const QString& root)
{
    const QString units = root + QStringLiteral("/usr/lib/systemd/system");
    const QString program = root + QStringLiteral("/usr/bin/kelvor-monitor-headless");
    if (!QDir().mkpath(QFileInfo(units).path()) ||
        !QDir().mkpath(root + QStringLiteral("/etc/systemd/system")) ||
        !QDir().mkpath(QFileInfo(program).path()))
        return false;
    // The units' own links (aliases, .wants folders) as they are.
    QProcess copy;
    copy.start(QStringLiteral("cp"),
               {QStringLiteral("-a"), QStringLiteral("/usr/lib/systemd/system"), QFileInfo(units).path()});
    if (!copy.waitForFinished(60000) || copy.exitCode() != 0)
        return false;
    QFile empty(program);
    return QFile::copy(QStringLiteral(SERVICE_UNIT), units + QStringLiteral("/kelvor-monitor@.service")) &&
           empty.open(QIODevice::WriteOnly) && empty.write("#!/bin/sh\n") > 0 &&
           empty.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

struct Ran
{
    int exitCode = -1;
    QString out;
    QString err;
};

Ran runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    Ran ran;
    if (!process.waitForFinished(60000))
        return ran;
    ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.out = QString::fromUtf8(process.readAllStandardOutput());
    ran.err = QString::fromUtf8(process.readAllStandardError());
    return ran;
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

class TestServiceUnit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void escapesAsSystemd_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("instance");
        QTest::newRow("ttyUSB0") << "/dev/ttyUSB0"
                                 << "dev-ttyUSB0";
        QTest::newRow("by-id") << "/dev/serial/by-id/usb-1a86_USB2.0-Serial-if00-port0"
                               << "dev-serial-by\\x2did-usb\\x2d1a86_USB2.0\\x2dSerial\\x2dif00\\x2dport0";
        QTest::newRow("space and slashes") << "//dev/a b/"
                                           << "dev-a\\x20b";
    }
    void escapesAsSystemd()
    {
        QFETCH(QString, path);
        QFETCH(QString, instance);
        QCOMPARE(escapePath(path), instance);
        QCOMPARE(u'/' + unescape(instance), QDir::cleanPath(path));
        // Held to systemd's own escaping where the machine has it.
        const QString systemdEscape = QStandardPaths::findExecutable(QStringLiteral("systemd-escape"));
        if (!systemdEscape.isEmpty()) {
            QProcess escape;
            escape.start(systemdEscape, {QStringLiteral("--path"), path});
            QVERIFY(escape.waitForFinished(10000));
            QCOMPARE(QString::fromUtf8(escape.readAllStandardOutput()).trimmed(), instance);
        }
    }

    // Each instance depends on its device, may open that device only, logs into a folder
    // of its own and takes its MQTT name from the port.
    void expandsForThePort_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("stateDirectory");
        QTest::newRow("ttyUSB0") << "/dev/ttyUSB0"
                                 << "dev-ttyUSB0.device"
                                 << "kelvor-monitor/dev/ttyUSB0";
        QTest::newRow("by-id")
            << "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"
            << "dev-serial-by\\x2did-usb\\x2dFTDI_FT232R_USB_UART_A50285BI\\x2dif00\\x2dport0."
               "device"
            << "kelvor-monitor/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    }
    void expandsForThePort()
    {
        QFETCH(QString, port);
        QFETCH(QString, device);
        QFETCH(QString, stateDirectory);
        const Expanded unit = expand(port);
        QCOMPARE(unit.bindsTo, device);
        QCOMPARE(unit.deviceAllow, port + QStringLiteral(" rw"));
        QCOMPARE(unit.stateDirectory, stateDirectory);
        // The earlier name, which only systemd's escaping can type, and one a person can.
        QCOMPARE(unit.environmentFiles,
                 (QStringList{QStringLiteral("-/etc/default/kelvor-monitor-") + escapePath(port),
                              QStringLiteral("-/etc/kelvor-monitor") + port + QStringLiteral(".conf")}));
        const QStringList command = expandCommand(
            unit.execStart,
            {{QStringLiteral("STATE_DIRECTORY"), QStringLiteral("/var/lib/") + stateDirectory}});
        QCOMPARE(command, (QStringList{"/usr/bin/kelvor-monitor-headless", "--port", port, "--log-dir",
                                       QStringLiteral("/var/lib/") + stateDirectory}));
    }

    // An enabled instance is wanted by its device alone, the one it is bound to: it starts
    // whenever the device appears, at boot or on a replug, and never waits for a missing one.
    void installedForItsDevice_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("device");
        QTest::newRow("ttyUSB0") << "/dev/ttyUSB0"
                                 << "dev-ttyUSB0.device";
        QTest::newRow("by-id")
            << "/dev/serial/by-id/usb-1a86_USB2.0-Serial-if00-port0"
            << "dev-serial-by\\x2did-usb\\x2d1a86_USB2.0\\x2dSerial\\x2dif00\\x2dport0.device";
    }
    void installedForItsDevice()
    {
        QFETCH(QString, port);
        QFETCH(QString, device);
        const Expanded unit = expand(port);
        QCOMPARE(unit.wantedBy, device);
        QCOMPARE(unit.bindsTo, device);

        // Held to systemd's own reading where the machine has it.
        const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
        const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
        if (systemctl.isEmpty() && analyze.isEmpty())
            QSKIP("systemd is not installed: the unit was checked as read above");
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(makeRoot(root.path()));
        const QString instance = QStringLiteral("kelvor-monitor@%1.service").arg(escapePath(port));
        if (!systemctl.isEmpty()) {
            const Ran enabled = runTool(
                systemctl, {QStringLiteral("--root=") + root.path(), QStringLiteral("enable"), instance});
            QVERIFY2(enabled.exitCode == 0, qPrintable(enabled.err));
            const QDir etc(root.filePath(QStringLiteral("etc/systemd/system")));
            QStringList wants;
            for (const QString& folder : etc.entryList({QStringLiteral("*.wants")}, QDir::Dirs)) {
                for (const QString& link : QDir(etc.filePath(folder)).entryList(QDir::System | QDir::Files))
                    wants << folder + u'/' + link;
            }
            QCOMPARE(wants, QStringList{device + QStringLiteral(".wants/") + instance});
        }
        if (!analyze.isEmpty()) {
            const Ran verified = runTool(analyze, {QStringLiteral("verify"), QStringLiteral("--man=no"),
                                                   QStringLiteral("--root=") + root.path(), instance});
            QVERIFY2(verified.exitCode == 0, qPrintable(verified.err));
            QVERIFY2(verified.err.trimmed().isEmpty(), qPrintable(verified.err));
        }
    }

    // The expanded command, with the built program in place of the installed one, on the
    // simulator's link under a by-id name holding a dot: it logs into its state folder and
    // publishes under the name made from the port's.
    void runsOnTheSimulatorsLink()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString byId = scratch.filePath(QStringLiteral("dev/serial/by-id"));
        QVERIFY(QDir().mkpath(byId));
        const QString port = byId + QStringLiteral("/usb-1a86_USB2.0-Serial-if00-port0");

        const int brokerPort = loopback(0, false);
        QVERIFY(brokerPort > 0);
        QFile config(scratch.filePath(QStringLiteral("mosquitto.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(
            QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\n").arg(brokerPort).toLatin1());
        // Started as root, Mosquitto would become "mosquitto" and lose our private files.
        if (const passwd* user = ::getpwuid(::getuid()))
            config.write(QByteArray("user ") + user->pw_name + '\n');
        config.close();
        QProcess broker;
        broker.setStandardOutputFile(QProcess::nullDevice());
        broker.setStandardErrorFile(QProcess::nullDevice());
        broker.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), config.fileName()});
        QVERIFY(broker.waitForStarted());
        // A subscriber started before the broker listens gives up at once.
        QTRY_VERIFY_WITH_TIMEOUT(loopback(brokerPort, true) == brokerPort, 10000);

        QProcess simulator;
        simulator.start(QStringLiteral(SIM_EXE),
                        {QStringLiteral("--frames"), QStringLiteral("--link"), port});
        QVERIFY(simulator.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(port), 20000);

        const Expanded unit = expand(port);
        const QString stateDirectory = scratch.filePath(QStringLiteral("var/lib/") + unit.stateDirectory);
        QVERIFY(QDir().mkpath(stateDirectory));
        QStringList command =
            expandCommand(unit.execStart, {{QStringLiteral("STATE_DIRECTORY"), stateDirectory},
                                           {QStringLiteral("KELVOR_MONITOR_OPTIONS"),
                                            QStringLiteral("--mqtt mqtt://127.0.0.1:%1").arg(brokerPort)}});
        QCOMPARE(command.value(0), QStringLiteral("/usr/bin/kelvor-monitor-headless"));
        QCOMPARE(command.mid(1, 2), (QStringList{QStringLiteral("--port"), port}));
        command[0] = QStringLiteral(HEADLESS_EXE);

        QProcess subscriber;
        subscriber.start(QStringLiteral("mosquitto_sub"),
                         {"-h", "127.0.0.1", "-p", QString::number(brokerPort), "-v", "-C", "1", "-W", "60",
                          "-t", "kelvor/+/state"});
        QVERIFY(subscriber.waitForStarted());

        QProcess service;
        service.setWorkingDirectory(scratch.path());
        service.start(command.takeFirst(), command);
        QVERIFY(service.waitForStarted());
        const bool published = subscriber.waitForFinished(70000);
        const QString said = QString::fromUtf8(subscriber.readAllStandardOutput());
        QTRY_VERIFY_WITH_TIMEOUT(
            !QDir(stateDirectory).entryList({QStringLiteral("*.csv")}, QDir::Files).isEmpty(), 20000);
        stop(service);
        const QString serviceSaid = QString::fromUtf8(service.readAllStandardError());
        stop(simulator);
        stop(broker);
        QVERIFY2(published, qPrintable(serviceSaid));
        QVERIFY2(said.startsWith(QStringLiteral("kelvor/usb-1a86_USB2_0-Serial-if00-port0/state {")),
                 qPrintable(said + serviceSaid));
        QCOMPARE(service.exitStatus(), QProcess::NormalExit);
        QCOMPARE(service.exitCode(), 0);
    }

    // systemd's own rating of the unit, where the machine has systemd-analyze: 3.0 at most.
    void exposureIsLow()
    {
        const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
        if (analyze.isEmpty())
            QSKIP("systemd-analyze is not installed");
        QTemporaryDir scratch;
        const QString instance = scratch.filePath(QStringLiteral("kelvor-monitor@") +
                                                  escapePath(QStringLiteral("/dev/serial/by-id/usb-x-if00")) +
                                                  QStringLiteral(".service"));
        QVERIFY(QFile::copy(QStringLiteral(SERVICE_UNIT), instance));
        QProcess rating;
        rating.start(analyze, {QStringLiteral("security"), QStringLiteral("--offline=yes"),
                               QStringLiteral("--threshold=30"), QStringLiteral("--no-pager"), instance});
        QVERIFY(rating.waitForFinished(60000));
        const QString out = QString::fromUtf8(rating.readAllStandardOutput());
        const QString err = QString::fromUtf8(rating.readAllStandardError());
        static const QRegularExpression overall(
            QStringLiteral("Overall exposure level for .*: (\\d+\\.\\d)"));
        const QRegularExpressionMatch match = overall.match(out);
        QVERIFY2(match.hasMatch(), qPrintable(out + err));
        QVERIFY2(match.captured(1).toDouble() <= 3.0, qPrintable(match.captured(0)));
        QCOMPARE(rating.exitCode(), 0);
        // Nothing in the unit that systemd would ignore.
        QVERIFY2(err.trimmed().isEmpty(), qPrintable(err));
    }
};

QTEST_GUILESS_MAIN(TestServiceUnit)
#include "tst_serviceunit.moc"
