#pragma once

#include "controller/controller.h"
#include "link/controllersession.h"

#include <QTimer>
#include <functional>

class Line;
class SerialPort;
class SettingsEditor;
class SettingsValues;
class SettingsImage;

// The controller on a local port, through a ControllerSession of its own: the connect
// signal, the operation's schedule and the goodbye, one step after the other as the session
// reports each one over. A failure on the line still lets the controller out of its session
// whenever the line takes the goodbye.
//
// A send sends the request's settings file, decoded into `settings` first, or what
// `settings` hold when the request carries none. A read decodes into `settings` and `image`
// as the dump arrives, and its result carries the settings file read. A set reads, applies
// its changes to what a configurator then holds, and sends that in the same session; a change
// the configurator's rules would not take as asked is refused after the read, nothing sent.
//
// A client that holds the connection itself (setHoldsConnection(), a window) connects and
// leaves with connectController() and leaveController(); its operations then run on the
// line as it is, and a read's result comes once its request is out, while the session
// reports the dump as it arrives, until it is whole or given up.
class LocalController : public Controller
{
    Q_OBJECT
public:
    LocalController(SerialPort& port, Line& line, SettingsImage& image, SettingsValues& settings,
                    QObject* parent = nullptr);
    // On a window's editor: a send's settings file reaches it as a read's dump would.
    LocalController(SerialPort& port, Line& line, SettingsImage& image, SettingsEditor& editor,
                    QObject* parent = nullptr);
    ~LocalController() override;

    // For what a window shows as the operation goes (the dump decoded piece by piece, the
    // connection's end) and the session's options.
    ControllerSession& session() { return m_session; }

    void start(const CommandRequest& request) override;
    bool isBusy() const override { return m_step != Step::Idle; }
    void abort(const QString& why) override;
    void connectController() override;
    void leaveController() override;
    void leaveAtExit() override;
    bool isConnected() const override { return m_session.isConnected(); }
    void setHoldsConnection(bool on) { m_holds = on; }

    // How long a read waits for the whole dump once its request is out.
    void setReadTimeout(int milliseconds) { m_readTimer.setInterval(milliseconds); }
    static constexpr int DefaultReadTimeout = 30000;

    // Why `request` cannot be carried out, judged before anything goes on the line; empty
    // when it can.
    static QString refusal(const CommandRequest& request);

private:
    enum class Step
    {
        Idle,
        Connecting,
        Leaving,
        Opening,
        Operating,
        Reading,
        Closing,
        Ending,
    };

    void sessionFinished(ControllerSession::Operation operation, const QString& error);
    void operate();
    void readEnded(const QString& failure);
    void changeAndSend();
    void closeThen(const QString& failure);
    void end(const QString& failure);
    void connectEnded(const QString& error);
    void announce(const std::function<void()>& signal);

    // True while a start is on the stack.
    struct Starting
    {
        explicit Starting(bool& flag) : m_flag(flag) { m_flag = true; }
        ~Starting() { m_flag = false; }
        Starting(const Starting&) = delete;
        Starting& operator=(const Starting&) = delete;
        bool& m_flag;
    };

    SettingsImage& m_image;
    SettingsEditor& m_settings;
    SettingsValues* m_values = nullptr;
    ControllerSession m_session;
    QTimer m_readTimer;
    Step m_step = Step::Idle;
    CommandRequest m_request;
    // The first failure of the running operation; its result says it.
    QString m_failure;
    QString m_abortedBecause;
    bool m_holds = false;
    bool m_starting = false;
    bool m_sending = false; // a set's read is over and its send on the line
    bool m_refused = false; // the result is a refusal, not a failure
};
