/*
 * Shared helpers of every controller: each Later method queues its signal on this object, so it is
 * emitted only once the caller's stack has unwound, as the class's contract asks; resultFor fills
 * a result that echoes the request's command and id.
 */
#include "controller/controller.h"

void Controller::finishLater(const CommandResult& result)
{
    QMetaObject::invokeMethod(
        this, [this, result] { Q_EMIT finished(result); }, Qt::QueuedConnection);
}

void Controller::connectFinishLater(const QString& error, const QString& offeredService)
{
    QMetaObject::invokeMethod(
        this, [this, error, offeredService] { Q_EMIT connectFinished(error, offeredService); },
        Qt::QueuedConnection);
}

void Controller::leftLater(const QString& error)
{
    QMetaObject::invokeMethod(
        this, [this, error] { Q_EMIT left(error); }, Qt::QueuedConnection);
}

CommandResult Controller::resultFor(const CommandRequest& request, CommandStatus status,
                                    const QString& reason)
{
    CommandResult result;
    result.command = request.command;
    result.id = request.id;
    result.status = status;
    // An Ok result carries no reason, even when one is passed.
    if (status != CommandStatus::Ok)
        result.reason = reason;
    return result;
}
