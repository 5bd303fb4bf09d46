#pragma once

// The service carrying out commands: kelvor-sim with its record as the controller, a real
// Mosquitto, a client that asks, and the service with its line tapped.

#include "link/recordingline.h"
#include "link/serialport.h"
#include "mqtt/commandprotocol.h"
#include "mqtt/mqttclient.h"
#include "service/headless.h"
#include "settings/settingscodec.h"
#include "settings/settingsfile.h"
#include "settings/settingsimage.h"
#include "tests/monitor/brokerfixture.h"
#include "tests/monitor/monitortestdata.h"
#include "tests/support/simrecord.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>
#include <optional>

#ifdef KELVOR_SIM
// kelvor-sim recording every character it receives.
class RecordedSimulator
{
public:
    explicit RecordedSimulator(const QStringList& extra = {})
    {
        m_record = m_dir.filePath(QStringLiteral("sim.rec"));
        m_process.start(QStringLiteral(KELVOR_SIM),
                        QStringList{QStringLiteral("--record"), m_record} + extra);
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(5000))
            m_port = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    ~RecordedSimulator()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    QString port() const { return m_port; }

    // Every character received so far, with when it came (microseconds since the start).
    QByteArray received(QList<qint64>* times = nullptr) const { return readSimulatorRecord(m_record, times); }
    // Waits until what came after the first `after` characters ends with the goodbye.
    bool waitForGoodbye(qsizetype after, int timeoutMs = 20000) const
    {
        return QTest::qWaitFor(
            [&] {
                const QByteArray r = received();
                return r.size() > after && r.endsWith("*endwork#*endwork#");
            },
            timeoutMs);
    }
    bool waitFor(const QByteArray& part, int timeoutMs = 10000) const
    {
        return QTest::qWaitFor([&] { return received().contains(part); }, timeoutMs);
    }

private:
    QTemporaryDir m_dir;
    QString m_record;
    QProcess m_process;
    QString m_port;
};
#endif

// Where two schedules part, or an empty text when they are the same.
inline QString firstScheduleDifference(const Schedule& actual, const Schedule& expected)
{
    const auto& a = actual.steps();
    const auto& e = expected.steps();
    const auto text = [](const ScheduleStep& step) {
        Schedule one;
        if (step.kind == ScheduleStep::Write)
            one.write(step.data);
        else
            one.pause(step.value);
        return one.describe();
    };
    for (qsizetype i = 0; i < qMin(a.size(), e.size()); ++i) {
        if (!(a[i] == e[i]))
            return QStringLiteral("step %1: %2, expected %3").arg(i).arg(text(a[i]), text(e[i]));
    }
    if (a.size() != e.size())
        return QStringLiteral("%1 steps, expected %2").arg(a.size()).arg(e.size());
    return {};
}

// An MQTT client that asks the service and collects what comes back.
class Commander
{
public:
    explicit Commander(const Broker& broker, const QString& name = QStringLiteral("tank"))
        : m_name(name),
          m_client(QStringLiteral("commander-%1").arg(QCoreApplication::applicationPid()), endpointOf(broker))
    {
        m_client.subscribe(QStringLiteral("kelvor/%1/result").arg(name));
        m_client.subscribe(QStringLiteral("reply/#"));
        QObject::connect(&m_client, &MqttClient::received,
                         [this](const MqttIncoming& m) { m_received << m; });
        m_subscribed = std::make_unique<QSignalSpy>(&m_client, &MqttClient::subscribed);
        m_client.start();
    }

    bool waitUntilReady()
    {
        return QTest::qWaitFor([&] { return !m_subscribed->isEmpty(); }, 10000);
    }
    bool ask(const QString& command, const QByteArray& payload, const MqttResponseInfo& response = {})
    {
        return m_client.publish(QStringLiteral("kelvor/%1/command/%2").arg(m_name, command), payload, false,
                                response);
    }
    // The first message on `topic` whose JSON holds `id` (any when `id` is empty).
    std::optional<MqttIncoming> resultOn(const QString& topic,
                                         const QJsonValue& id = QJsonValue(QJsonValue::Undefined)) const
    {
        for (const MqttIncoming& m : m_received) {
            if (m.topic == topic &&
                (id.isUndefined() || QJsonDocument::fromJson(m.payload).object().value("id") == id))
                return m;
        }
        return std::nullopt;
    }
    // How many messages on the result topic carry `id`.
    qsizetype resultCount(const QJsonValue& id) const
    {
        const QString topic = QStringLiteral("kelvor/%1/result").arg(m_name);
        qsizetype n = 0;
        for (const MqttIncoming& m : m_received)
            n += m.topic == topic && QJsonDocument::fromJson(m.payload).object().value("id") == id;
        return n;
    }
    std::optional<MqttIncoming> waitForResult(const QJsonValue& id = QJsonValue(QJsonValue::Undefined),
                                              int timeoutMs = 20000, const QString& topic = {}) const
    {
        const QString on = topic.isEmpty() ? QStringLiteral("kelvor/%1/result").arg(m_name) : topic;
        if (!QTest::qWaitFor([&] { return resultOn(on, id).has_value(); }, timeoutMs))
            return std::nullopt;
        return resultOn(on, id);
    }
    MqttClient& client() { return m_client; }

private:
    QString m_name;
    MqttClient m_client;
    QList<MqttIncoming> m_received;
    std::unique_ptr<QSignalSpy> m_subscribed;
};

// The service on `port`, in a folder of its own, at a fixed clock, its line tapped.
struct ServiceRun
{
    ServiceRun(const QString& port, const Broker& broker, const QStringList& extra)
    {
        QString error;
        const QStringList arguments =
            QStringList{QStringLiteral("monitor"),   QStringLiteral("--headless"),
                        QStringLiteral("--port"),    port,
                        QStringLiteral("--log-dir"), dir.filePath(QStringLiteral("logs")),
                        QStringLiteral("--name"),    QStringLiteral("tank"),
                        QStringLiteral("--mqtt"),    broker.url()} +
            extra;
        parsed = HeadlessOptions::parse(arguments, &options, &error);
        monitor =
            std::make_unique<HeadlessMonitor>(options, clock, QLocale(QLocale::Polish, QLocale::Poland));
        tap = std::make_unique<TappedLine>(monitor->port());
        monitor->setCommandLine(*tap);
        messages = std::make_unique<QSignalSpy>(monitor.get(), &HeadlessMonitor::message);
        frames = std::make_unique<QSignalSpy>(&monitor->session(), &MonitorSession::frameDecoded);
        results = std::make_unique<QSignalSpy>(monitor.get(), &HeadlessMonitor::commandFinished);
    }
    bool start()
    {
        QString error;
        return parsed && monitor->start(&error);
    }
    // Started, its first frame judged and its command topic subscribed: ready for a command.
    bool startListening()
    {
        return start() && waitForFrames(1) &&
               QTest::qWaitFor([&] { return monitor->isListeningForCommands(); }, 10000);
    }
    bool waitForFrames(qsizetype count, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return frames->size() >= count; }, timeoutMs);
    }
    bool said(const QString& part) const
    {
        for (const QList<QVariant>& call : *messages) {
            if (call.at(0).toString().contains(part))
                return true;
        }
        return false;
    }
    // Rows in the service's CSV logs.
    qsizetype rows() const
    {
        qsizetype n = 0;
        const QDir logs(dir.filePath(QStringLiteral("logs")));
        for (const QString& name : logs.entryList(QDir::Files)) {
            QFile f(logs.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                n += f.readAll().count('\n');
        }
        return n;
    }

    QTemporaryDir dir;
    FixedClock clock;
    HeadlessOptions options;
    bool parsed = false;
    std::unique_ptr<HeadlessMonitor> monitor;
    std::unique_ptr<TappedLine> tap;
    std::unique_ptr<QSignalSpy> messages;
    std::unique_ptr<QSignalSpy> frames;
    std::unique_ptr<QSignalSpy> results;
};

// A whole settings file's text for `values`, as the configurator saves it.
inline QByteArray settingsFileText(const SettingsEditor& values)
{
    SettingsImage image;
    EncodeSettings(image, values, 0);
    QByteArray text;
    for (int i = 1; i <= SettingsFile::LineCount; ++i)
        text += image.slot(i).toLatin1() + "\r\n";
    return text;
}
