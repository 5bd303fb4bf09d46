#pragma once

#include "mqtt/commandprotocol.h"

#include <QObject>

class SettingsImage;

// Every operation on the controller, whoever carries it out: a local port or a service over
// MQTT. One operation at a time; each start() ends with exactly one finished(), never before
// start() has returned, whatever else the event loop runs meanwhile. A start while another
// operation runs ends as Busy with nothing on the line.
class Controller : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start(const CommandRequest& request) = 0;
    virtual bool isBusy() const = 0;
    // Ends the running operation as soon as the line allows: a read stops waiting for the
    // dump and says goodbye; what is on the line already goes out whole. Its one result
    // then says `why`, unless it had succeeded already. Nothing happens while idle.
    virtual void abort(const QString& why) = 0;

Q_SIGNALS:
    // How far a send or read has come, in percent.
    void progress(int percent);
    // A send's settings reached the controller (before its finished()): `sent` as encoded.
    void uploaded(const SettingsImage& sent);
    // A set read the controller's settings whole (before its changes are judged).
    void downloaded(const SettingsImage& read);
    void finished(const CommandResult& result);

protected:
    // The result of `request`, emitted once the caller's stack has unwound.
    void finishLater(const CommandResult& result);
    static CommandResult resultFor(const CommandRequest& request, CommandStatus status,
                                   const QString& reason = {});
};
