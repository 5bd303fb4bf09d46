#pragma once

#include "core/clock.h"
#include "core/language.h"
#include "mqtt/commandprotocol.h"
#include "mqtt/mqttclient.h"
#include "mqtt/topics.h"
#include "status/clockdrift.h"
#include "status/monitorsession.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CommandRunner;
class HistoryService;
class ServiceWeb;
struct HistoryResult;
class Line;
class MqttClient;
class MqttPublisher;
class QSocketNotifier;
class QTimer;
class SerialPort;

class CommandLine;

// The drift threshold of --clock-sync: "off" 0, "auto" the default, "auto=SECONDS"; -1 when
// the value is none of these.
int clockSyncThreshold(const QString& value);
inline constexpr int MaxClockSyncThreshold = 86400;

// What `monitor --headless` was told on its command line.
struct HeadlessOptions
{
    bool headless = false; // --headless was given
    QString port;
    QString logDirectory;
    QString name;
    QString mqttUrl;
    QString mqttUser;
    QString mqttPasswordFile;
    // --commands: the commands the service carries out, none by default; Home Assistant is
    // offered buttons for them.
    AllowedCommands allowedCommands;
    int clockSyncSeconds = 0; // --clock-sync auto[=SECONDS]; 0: off
    // --web ADDRESS:PORT: the page is served there (port 0: any free one); empty: no page.
    QString webAddress;
    quint16 webPort = 0;
    QString webPasswordFile;
    QString webCertificate;
    QString webKey;
    // The language of the names in Home Assistant (--language); Polish unless asked.
    Language language = Language::Polish;
    TopicRoots roots = {};

    Topics topics() const { return Topics(name, roots); }

    // Reads the arguments (argv[0] first) as `kelvor-monitor-headless` does. False with
    // `error` set (one line) on a wrong command line.
    static bool parse(const QStringList& arguments, HeadlessOptions* options, QString* error);
    // The same from a command line read already against a table holding the service's options.
    static bool fromCommandLine(const CommandLine& commandLine, HeadlessOptions* options, QString* error);

    // The --web options of that command line, after the rest.
    static bool webFromCommandLine(const CommandLine& commandLine, HeadlessOptions* options, QString* error);

    // The MQTT password: from --mqtt-password-file, else from the environment. False with
    // `error` set when the file cannot give one.
    bool readPassword(QByteArray* password, QString* error) const;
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

    // Makes the log folder, reads the MQTT password, starts MQTT and opens the port (or
    // keeps trying). False with `error` when it cannot run.
    bool start(QString* error);
    // Closes the port, gives an unfinished log its final name, says "offline" and leaves the
    // broker. A read still waiting for its dump gives up first and says its goodbye, and its
    // result goes out; a schedule already playing ends with its goodbye before the rest.
    // stopped() follows, at once or when that transaction has ended.
    void stop();

    MonitorSession& session() { return *m_session; }
    SerialPort& port() { return *m_port; }
    MqttPublisher* publisher() const { return m_publisher.get(); }
    // Where the commands' writes and pauses go: the port unless set before start() (a test
    // taps the line this way).
    void setCommandLine(Line& line) { m_commandLine = &line; }
    bool isCommandRunning() const;
    // The broker has acknowledged the subscription to the command topics.
    bool isListeningForCommands() const { return m_listening; }
    QString commandTopic(ControllerCommand command) const { return m_topics.command(command); }
    QString resultTopic() const { return m_topics.result(); }
    // The settings read and sent by commands: "history" in the log folder.
    QString historyFolder() const;

    static constexpr int PortRetryInterval = MonitorSession::PortRetryInterval;

    // Results that waited for the broker are kept up to this many.
    static constexpr int MaxWaitingResults = 32;
    // A running command's progress goes out at most this often, its end always.
    static constexpr int MinProgressInterval = 250;

    HistoryService* historyService() const { return m_history.get(); }
    ServiceWeb* web() const { return m_web.get(); }

    // A request from another client than MQTT (the web page), taken as one from MQTT is:
    // `reply` gets the result's JSON once, or an empty one when there is no such command.
    using ResultReply = std::function<void(const QByteArray& json)>;
    void takeRequest(const QString& name, const QByteArray& payload, const ResultReply& reply);

Q_SIGNALS:
    void message(const QString& line);
    void commandFinished(const CommandResult& result);
    void historyAnswered(const HistoryResult& result);
    void stopped();

private:
    void stopNow();
    void commandArrived(const MqttIncoming& incoming);
    void dispatch(const MqttIncoming& incoming, const ResultReply& reply);
    void controllerCommandAsked(ControllerCommand command, const MqttIncoming& incoming,
                                const ResultReply& reply);
    void startCommand(const CommandRequest& request, const MqttResponseInfo& response, const QString& trigger,
                      const ResultReply& reply = {});
    void publishResult(const CommandResult& result, const MqttResponseInfo& response);
    // A result that finds the broker away waits for it only when `keepWhileAway`.
    void publishPayload(const QByteArray& json, const MqttResponseInfo& response, bool keepWhileAway);
    void historyAsked(const MqttIncoming& incoming, const ResultReply& reply);
    void historyDone(HistoryResult result, const MqttResponseInfo& response);
    void publishWaitingResults();
    void publishProgress(const CommandProgress& progress);
    void judgeClock(const FrameDisplay& display);
    bool isResponseTopicAllowed(const QString& topic) const;
    void openPort();
    void portClosed(bool connected);
    void sessionError(const QString& text);
    void frameSilenceChanged(bool silent);
    bool startMqtt(QString* error);
    bool startWeb(QString* error);

    HeadlessOptions m_options;
    Topics m_topics;
    // What each command topic's last level runs.
    QHash<QString, std::function<void(const MqttIncoming&, const ResultReply&)>> m_dispatch;
    const Clock& m_clock;
    std::unique_ptr<SerialPort> m_port;
    std::unique_ptr<MonitorSession> m_session;
    std::unique_ptr<MqttClient> m_mqtt;
    std::unique_ptr<MqttPublisher> m_publisher;
    QTimer* m_retryTimer;
    Line* m_commandLine = nullptr;
    std::unique_ptr<CommandRunner> m_runner;
    std::unique_ptr<HistoryService> m_history;
    MqttResponseInfo m_runningResponse;
    ResultReply m_runningReply;
    // History answers owed to the page, by the correlation their request was given.
    QHash<QByteArray, ResultReply> m_historyReplies;
    QByteArray m_replyNonce;
    quint64 m_replyCount = 0;
    std::unique_ptr<ServiceWeb> m_web;
    struct WaitingResult
    {
        QString topic;
        QByteArray payload;
        QByteArray correlationData;
    };
    QList<WaitingResult> m_waitingResults;
    QElapsedTimer m_progressPace;
    std::unique_ptr<AutomaticClockSync> m_clockSync;
    bool m_listening = false;
    bool m_commandQueued = false; // taken, to start once the handler that took it has returned
    bool m_portTroubleReported = false;
    bool m_opening = false; // an error now is the port refusing to open
    bool m_stopped = false;
    bool m_stopWhenIdle = false;
};

// SIGTERM, SIGINT and SIGHUP end the service. install() takes them over at the program's
// first instruction: until an object of this class exists, nothing has been logged and the
// handler ends the process at once (exit code 0); while one exists, the handler writes one
// byte to a self-pipe and the event loop emits received(), so that the log is finished
// first. A file-size limit (SIGXFSZ) and a closed pipe (SIGPIPE) become errors of the call
// that met them instead of ending the program.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    static void install();

Q_SIGNALS:
    void received(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
};

// The whole headless program; returns its exit code.
int runHeadless(int argc, char* argv[], const HeadlessOptions& options);

// One line on standard error, the program's name first; outside text in it is made printable.
void writeServiceLine(const QString& line);
