#pragma once

#include "core/clock.h"
#include "core/errors.h"
#include "link/dumpbuffer.h"
#include "link/schedule.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>

class Line;
class LineWorker;
class SerialPort;
class SettingsEditor;
class SettingsImage;

// A typed time the controller's clock cannot hold.
class ClockEntryError : public KelvorError
{
public:
    using KelvorError::KelvorError;
};

// One conversation with the controller, without a window: connecting and the goodbye,
// sending and reading the settings, the clock and the factory reset.
//
// `port` is opened, closed and read; every write and pause goes through `line`, played on
// the session's line thread (LineWorker). In the program `line` is the port itself; a test
// may record the line instead. The settings sent and read are `settings`: the window's
// editor, or SettingsValues in a program without a window; they are only touched on the
// session's own thread.
//
// Each operation is started, returning at once, with operationFinished() when it is over;
// one runs at a time. What the port receives, and a device that went away, are taken once
// no operation runs.
class ControllerSession : public QObject
{
    Q_OBJECT
public:
    enum class Operation
    {
        None,
        Open,
        Close,
        SendSettings,
        ReadSettings,
        ClockFromPc,
        ClockByHand,
        FactoryReset,
    };
    Q_ENUM(Operation)

    // Silence after which an unfinished dump is given up.
    static constexpr int DefaultDumpTimeout = 3000;
    // Silence after the last slot's line that ends the answer: the controller sends the dump
    // without a break, so whatever follows at once belongs to the same answer.
    static constexpr int AnswerSettleTime = 250;

    ControllerSession(SerialPort& port, Line& line, SettingsImage& image, SettingsEditor& settings,
                      QObject* parent = nullptr);
    // Waits for an operation still on the line.
    ~ControllerSession() override;

    void setClock(std::unique_ptr<Clock> clock);
    // A service that owns the port keeps it open after the goodbye, to listen on; the
    // line sees the same bytes either way.
    void setKeepsPortOpen(bool on) { m_keepsPortOpen = on; }
    const Clock& clock() const { return *m_clock; }
    void setDumpTimeout(int milliseconds) { m_dumpTimeout = milliseconds; }

    bool isConnected() const;
    Operation operation() const { return m_operation; }
    bool isBusy() const { return m_operation != Operation::None; }
    // What ended the last operation that failed, as thrown; null after one that succeeded.
    std::exception_ptr lastFailure() const { return m_lastFailure; }

    // Each start returns false, and does nothing, while another operation runs. What needs no
    // line ends before its start returns (a port that will not open, a refused clock entry).
    bool startOpen();
    bool startClose();
    bool startSendSettings();
    bool startReadSettings();
    bool startClockFromPc();
    bool startClockByHand(const QString& entryText, const QDate& date);
    bool startFactoryReset();

    // What the starts do:
    // - open: opens the port and sends the connect signal;
    // - close: ends a pending read, says goodbye when the port is open and closes it;
    //   connectionEnded() follows even when the goodbye fails;
    // - send: encodes the settings into the image, streams it with uploadProgress(), then
    //   closes; uploadFinished() follows the goodbye, even a failed one;
    // - read: asks for the dump; the answer is judged once whole, and only a dump is decoded
    //   into the settings (dumpDecoded(), dumpComplete()); anything else is dumpFailed();
    // - clock by hand: `entryText` is the typed HHMMSS; only the day of week of `date` is
    //   sent. An hour of 24 or more, minutes or seconds of 60 or more fail it (ClockEntryError);
    // - factory reset: wake-up and "*default#", then closes; the settings keep their values.
    bool isReadPending() const { return m_readPending; }
    // A settings file was loaded: what arrives later is not a dump.
    void endReadRequest();
    const DumpBuffer& dump() const { return m_dump; }

    // The check a clock by hand makes before anything goes out. Throws ClockEntryError.
    static void checkClockEntry(const QString& entryText);

    // Program exit: the goodbye, opening the port for it when closed; returns once it is out,
    // handling no events meanwhile. Does nothing while an operation runs. Never throws.
    void sayGoodbyeAtExit();

Q_SIGNALS:
    // The operation is over; `error` is empty when it succeeded, else what ended it.
    void operationFinished(ControllerSession::Operation operation, const QString& error);
    void uploadProgress(int percent);
    // The last slot is out; the goodbye comes next.
    void uploadSent();
    // The connection has ended after an upload. `sent` is the image as encoded: the stream
    // fills the session's image with leading zeros in place ("1" went out as "001").
    void uploadFinished(const SettingsImage& sent);
    // The port is closed; the window shows the disconnected state.
    void connectionEnded();
    // The device went away; connectionEnded() has already followed.
    void connectionLost();
    // Characters of the dump arrived; `percent` follows the lines held.
    void dumpProgress(int percent);
    // The whole dump arrived and reached the settings.
    void dumpDecoded();
    // Follows dumpDecoded(); later characters are dropped.
    void dumpComplete();
    // The answer stopped short or was no dump; nothing of it was applied.
    void dumpFailed(const QString& message);
    // What arrived could not be decoded; the settings hold what was decoded before the error.
    void receiveFailed(const QString& message);

private:
    using Continuation = std::function<void(const std::exception_ptr& failure, int partsPlayed)>;

    bool begin(Operation operation);
    void playThen(const QList<Schedule>& parts, Continuation then,
                  std::function<void(int)> onPartPlayed = {});
    void finish(const std::exception_ptr& failure = nullptr);
    void takeDeferred();
    void endConnection(const std::exception_ptr& failure = nullptr);
    void encodeAndStream();

    void takeReceived(int count);
    void receive(int count);
    void dumpSilent();
    void loseConnection();

    SerialPort& m_port;
    SettingsImage& m_image;
    SettingsEditor& m_settings;
    std::unique_ptr<Clock> m_clock;
    DumpBuffer m_dump;
    QTimer m_dumpTimer;
    int m_dumpTimeout = DefaultDumpTimeout;
    bool m_readPending = false;
    bool m_receiving = false;
    bool m_keepsPortOpen = false;

    Operation m_operation = Operation::None;
    Continuation m_then;
    std::function<void(int)> m_onPartPlayed;
    int m_partsPlayed = 0;
    std::exception_ptr m_lastFailure;
    std::unique_ptr<SettingsImage> m_sent;
    // From an operation's start until what the port reported meanwhile is taken.
    bool m_holdingBack = false;
    // Left for when no operation runs.
    bool m_lostMeanwhile = false;
    bool m_silentMeanwhile = false;
    // Last: gone first, so nothing it reports reaches a session half destroyed.
    std::unique_ptr<LineWorker> m_worker;
};
