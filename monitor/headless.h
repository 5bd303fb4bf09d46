#pragma once

#include "core/clock.h"
#include "monitor/monitorsession.h"

#include <QByteArray>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class MqttClient;
class MqttPublisher;
class QSocketNotifier;
class QTimer;
class SerialPort;

// What `monitor --headless` was told on its command line (and the password it read).
struct HeadlessOptions
{
    bool headless = false;
    QString port;
    QString logDirectory;
    QString name;
    QString mqttUrl;
    QString mqttUser;
    QString mqttPasswordFile;

    // Reads the arguments (argv[0] first). False with `error` set on a wrong command line;
    // without --headless nothing else is checked and the window starts as before.
    static bool parse(const QStringList& arguments, HeadlessOptions* options, QString* error);
    static QString helpText();
};

// The monitor without a window: the port given, logging always on, errors on standard
// error one line each, the port opened again when it comes back, and MQTT when asked.
class HeadlessMonitor : public QObject
{
    Q_OBJECT
public:
    HeadlessMonitor(const HeadlessOptions& options, const Clock& clock,
                    const QLocale& locale = QLocale::system(), QObject* parent = nullptr);
    ~HeadlessMonitor() override;

    // Reads the MQTT password (file, else KELVOR_MQTT_PASSWORD), makes the log folder,
    // starts MQTT and opens the port (or keeps trying). False with `error` when it cannot run.
    bool start(QString* error);
    // Closes the port, gives an unfinished log its final name, says "offline" and leaves the broker.
    void stop();

    MonitorSession& session() { return *m_session; }
    MqttPublisher* publisher() const { return m_publisher.get(); }

    static constexpr int PortRetryInterval = 3000;

Q_SIGNALS:
    void message(const QString& line);

private:
    void openPort();
    void portClosed(bool connected);
    void sessionError(const QString& text);
    bool startMqtt(QString* error);

    HeadlessOptions m_options;
    const Clock& m_clock;
    std::unique_ptr<SerialPort> m_port;
    std::unique_ptr<MonitorSession> m_session;
    std::unique_ptr<MqttClient> m_mqtt;
    std::unique_ptr<MqttPublisher> m_publisher;
    QTimer* m_retryTimer;
    bool m_portTroubleReported = false;
    bool m_opening = false; // an error now is the port refusing to open
    bool m_stopped = false;
};

// SIGTERM and SIGINT turned into a Qt signal through a self-pipe, so the handler itself
// only writes one byte.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void received(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
};

// The whole headless program; returns its exit code.
int runHeadless(int argc, char* argv[], const HeadlessOptions& options);
