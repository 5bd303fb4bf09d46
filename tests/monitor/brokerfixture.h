#pragma once

// A real Mosquitto started by a test on a free loopback port, and mosquitto_sub on it.

#include "mqtt/mqttclient.h"
#include "tests/support/loopbackport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <map>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

// A real Mosquitto on a free loopback port, stopped with the test.
class Broker
{
public:
    explicit Broker(const QString& extraConfig = {})
    {
        m_port = loopback(0, false);
        QFile config(m_dir.filePath(QStringLiteral("mosquitto.conf")));
        if (config.open(QIODevice::WriteOnly)) {
            config.write(QStringLiteral("listener %1 127.0.0.1\n").arg(m_port).toLatin1());
            // Started as root, Mosquitto would become "mosquitto" and lose our private files.
            if (const passwd* user = ::getpwuid(::getuid()))
                config.write(QByteArray("user ") + user->pw_name + '\n');
            config.write(extraConfig.isEmpty() ? "allow_anonymous true\n" : extraConfig.toUtf8());
            config.close();
        }
        start();
    }
    ~Broker() { stop(); }

    QString dir() const { return m_dir.path(); }
    int port() const { return m_port; }
    QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port); }

    bool start()
    {
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("mosquitto"),
                        {"-c", m_dir.filePath(QStringLiteral("mosquitto.conf"))});
        if (!m_process.waitForStarted())
            return false;
        return QTest::qWaitFor([&] { return loopback(m_port, true) == m_port; }, 5000);
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

private:
    QTemporaryDir m_dir;
    int m_port = 0;
    QProcess m_process;
};

// The broker as the service's MQTT client reaches it.
inline MqttEndpoint endpointOf(const Broker& broker)
{
    MqttEndpoint endpoint;
    QString error;
    MqttEndpoint::fromUrl(broker.url(), &endpoint, &error);
    return endpoint;
}

// mosquitto_sub on everything, keeping the last payload of each topic.
class Subscriber
{
public:
    // Every topic of the service and Home Assistant by default; `extra` goes to mosquitto_sub
    // as it is (a persistent session: -c -i ID -q 1).
    explicit Subscriber(const Broker& broker,
                        const QStringList& topics = {QStringLiteral("kelvor/#"),
                                                     QStringLiteral("homeassistant/#")},
                        const QStringList& extra = {})
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().chopped(1);
                const qsizetype blank = line.indexOf(' ');
                const QString topic = QString::fromUtf8(line.left(blank));
                m_last[topic] = line.mid(blank + 1);
                ++m_counts[topic];
            }
        });
        // An empty payload (a removed retained message) prints as the topic and a blank.
        QStringList arguments{"-h", "127.0.0.1", "-p", QString::number(broker.port()), "-F", "%t %p"};
        for (const QString& topic : topics)
            arguments << "-t" << topic;
        m_process.start(QStringLiteral("mosquitto_sub"), arguments + extra);
        m_process.waitForStarted();
    }
    ~Subscriber()
    {
        m_process.terminate();
        m_process.waitForFinished(3000);
    }

    QByteArray last(const QString& topic) const
    {
        const auto found = m_last.find(topic);
        return found == m_last.end() ? QByteArray() : found->second;
    }
    QJsonObject lastJson(const QString& topic) const { return QJsonDocument::fromJson(last(topic)).object(); }
    const std::map<QString, QByteArray>& all() const { return m_last; }
    int count(const QString& topic) const
    {
        const auto found = m_counts.find(topic);
        return found == m_counts.end() ? 0 : found->second;
    }

private:
    QProcess m_process;
    std::map<QString, QByteArray> m_last;
    std::map<QString, int> m_counts;
};
