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

    // For a client that holds the connection between operations, as a window does: connecting
    // (the connect signal on a local port; the broker and the service's word that the
    // controller is online) and leaving it (the goodbye; leaving the broker). Each ends with
    // exactly one connectFinished() or left(), never before it has returned. The operations
    // in between neither connect first nor say goodbye after, beyond the goodbye that a send
    // or a reset carries, which ends the connection.
    virtual void connectController() = 0;
    virtual void leaveController() = 0;
    // At the program's exit, while no operation runs: the goodbye, opening a local port for
    // it when closed. Returns once it is out, handling no events meanwhile, so nothing else
    // runs inside it; emits nothing. Never fails: the program ends all the same.
    virtual void leaveAtExit() = 0;
    virtual bool isConnected() const = 0;

Q_SIGNALS:
    // How far a send or read has come, in percent.
    void progress(int percent);
    // A send's settings reached the controller (before its finished()): `sent` as encoded.
    void uploaded(const SettingsImage& sent);
    // A set read the controller's settings whole (before its changes are judged).
    void downloaded(const SettingsImage& read);
    void finished(const CommandResult& result);

    // Ends connectController(): `error` is empty once connected. `offeredService` is the
    // address of a service that holds the local port, when that kept the port shut.
    void connectFinished(const QString& error, const QString& offeredService);
    // Ends leaveController(); the connection has ended even when `error` says the goodbye failed.
    void left(const QString& error);
    // The connection ended, by a goodbye or otherwise.
    void connectionEnded();
    // The connection went by itself (the device unplugged, the service or broker gone), with
    // why, after connectionEnded(). During an operation it is said after that one's result.
    void lost(const QString& reason);

protected:
    // The result of `request`, emitted once the caller's stack has unwound.
    void finishLater(const CommandResult& result);
    void connectFinishLater(const QString& error, const QString& offeredService = {});
    void leftLater(const QString& error);
    static CommandResult resultFor(const CommandRequest& request, CommandStatus status,
                                   const QString& reason = {});
};
