#pragma once

#include "core/textcodec.h"
#include "link/portlist.h"
#include "remote/brokersettings.h"
#include "status/csvlog.h"
#include "status/statusframe.h"

#include <QObject>
#include <QStringDecoder>
#include <QTimer>
#include <memory>

class RemoteController;
class SerialPort;

// The monitor without its window: the port and its number, the frame parser with the
// alarm state it keeps, and the CSV log. A window, or any other front end, forwards the
// user's actions here and draws from the signals.
class MonitorSession : public QObject
{
    Q_OBJECT
public:
    MonitorSession(SerialPort& port, const QString& logDirectory, const Clock& clock,
                   const QLocale& locale = QLocale::system(), QObject* parent = nullptr);
    ~MonitorSession() override;

    // The port chosen before connecting: a name, and the number the arrows step from.
    void selectPort(const QString& name, int number);
    // Through the ports present, read afresh at each press; with none present through
    // COM1..COM255, where 255 wraps to 1.
    void stepPortUp();
    void stepPortDown();
    // Where the arrows find the ports present (the machine's own by default).
    void setPortSource(PortList::Source source) { m_portSource = std::move(source); }
    const PortList::Source& portSource() const { return m_portSource; }
    int portNumber() const { return m_portNumber; }
    QString portName() const;

    // Opens the selected port. On failure the error is reported and nothing else changes.
    // A remote controller's port (mqtt://HOST[:PORT]/NAME) connects to its service instead:
    // its states are taken as frames, and the service or the broker going away ends the
    // connection as a vanished device does.
    bool connectPort();
    // The broker and the user remote controllers are reached with.
    void setBrokerSettings(const BrokerSettings& settings) { m_broker = settings; }
    bool isRemote() const;
    RemoteController* remoteController() const { return m_remote.get(); }
    // Closes the port, finishes an unfinished log, switches logging off, then holds for
    // 600 ms as the controller's monitor always has: returns at once, and isHolding() says
    // when a front end takes the user's switch and log box again.
    void disconnectPort();
    bool isConnected() const { return m_connected; }

    // The log box, read by the log step at each valid frame.
    void setLogging(bool on);
    bool isLogging() const { return m_logging; }
    // A click on the log box holds 900 ms, as the controller's monitor always has; frames
    // keep arriving meanwhile.
    void holdAfterLogClick();
    bool isHolding() const { return m_hold.isActive(); }
    // What a failed log write does. Off (the window): logging switches off and the error is
    // reported. On (the service, where nobody checks the box again): the failed file is
    // finished, logging stays on and the next row starts a new file; logWriteFailed() and
    // logWriteResumed() say so once each.
    void setLogRetry(bool on) { m_logRetry = on; }
    // On (the service, which runs for months): a log is finished at the PC's midnight, as
    // the stop step finishes it, and the next row starts a new one, so that no file holds
    // more than a day and a day without frames shows as one without a file.
    void setDailyLogs(bool on);
    // Finishes a log begun before today; the midnight timer runs it, and so does the next row.
    void finishLogOfAnotherDay();

    // While the port is open, a stretch of this long without a valid frame makes the link
    // silent until the next valid frame.
    void setFrameTimeout(int milliseconds) { m_frameWatch.setInterval(milliseconds); }
    int frameTimeout() const { return m_frameWatch.interval(); }
    bool isFrameSilent() const { return m_frameSilent; }
    static constexpr int DefaultFrameTimeout = 10000;
    // How often a front end tries again a port whose device went away.
    static constexpr int PortRetryInterval = 3000;

    // At exit: closes the port and gives an unfinished log its final name.
    void finish();

    // While another conversation holds the line (a command of the service), what arrives is
    // left on the port for it and no frame is judged; the silence watch rests and the log
    // stays open. Resuming forgets the text of a frame begun before and takes what waits.
    void pauseForTransaction();
    void resumeAfterTransaction();
    bool isPausedForTransaction() const { return m_paused; }

    const MonitorState& state() const { return m_parser.state(); }
    const StatusFrameParser& parser() const { return m_parser; }
    const CsvLog& log() const { return m_log; }

    static QString deviceLostMessage();

Q_SIGNALS:
    void portSelected(const QString& name);
    // The port would not open because the KELVOR service holds it; it publishes the controller
    // at `address`. `text` is the error as errorOccurred() would have said it.
    void portHeldByService(const QString& text, const QString& address);
    void frameDecoded(const FrameDisplay& display);
    void connectedChanged(bool connected);
    // The device of the open local port went away; connectedChanged(false) follows.
    void deviceLost();
    // Logging went off without the user: a disconnection or a failed log file.
    void loggingSwitchedOff();
    void errorOccurred(const QString& text);
    // With log retry on: the first failed write of an outage, and the first row written after it.
    void logWriteFailed(const QString& text);
    void logWriteResumed(const QString& logName);
    // The open port went silent, or a valid frame came again (emitted before that frame's
    // frameDecoded), or a silent port was closed.
    void frameSilenceChanged(bool silent);
    // A hold began or ended.
    void holdingChanged(bool holding);

private:
    void receive(int count);
    void take(const QString& text);
    bool connectRemote();
    void endRemoteLink(const QString& reason, bool wasOnline);
    void dropRemote();
    void logStep(const MonitorState& state);
    void endLostLink();
    void stepPort(int step);
    void stopLog(bool reportLater);
    void reportLater(const QString& text);
    void setFrameSilent(bool silent);
    void hold(int milliseconds);
    void armMidnight();

    SerialPort& m_port;
    StatusFrameParser m_parser;
    CsvLog m_log;
    QStringDecoder m_decoder{TextCodec::Name};
    PortList::Source m_portSource = &PortList::present;
    int m_portNumber = 1;
    bool m_connected = false;
    bool m_logging = false;
    bool m_logRetry = false;
    bool m_logFailing = false; // a write failed and none has succeeded since
    QTimer m_frameWatch;
    bool m_frameSilent = false;
    bool m_paused = false;
    QTimer m_hold;
    const Clock& m_clock;
    bool m_dailyLogs = false;
    QTimer m_midnight;
    BrokerSettings m_broker;
    std::unique_ptr<RemoteController> m_remote;
};
