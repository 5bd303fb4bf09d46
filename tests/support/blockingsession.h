#pragma once

#include "link/controllersession.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <exception>
#include <functional>

// A session whose operations run to their end, as a test wants them: each waits, handling
// events, for the operation before it and for its own end, and throws what ended it.
class BlockingSession : public ControllerSession
{
public:
    using ControllerSession::ControllerSession;

    void open()
    {
        run([this] { return startOpen(); });
    }
    void close()
    {
        run([this] { return startClose(); });
    }
    void sendSettings()
    {
        run([this] { return startSendSettings(); });
    }
    void readSettings()
    {
        run([this] { return startReadSettings(); });
    }
    void setClockFromPc()
    {
        run([this] { return startClockFromPc(); });
    }
    void setClockByHand(const QString& entryText, const QDate& date)
    {
        run([&] { return startClockByHand(entryText, date); });
    }
    void factoryReset()
    {
        run([this] { return startFactoryReset(); });
    }

private:
    static void waitUntil(const std::function<bool()>& done)
    {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    void run(const std::function<bool()>& start)
    {
        waitUntil([this] { return !isBusy(); });
        bool done = false;
        std::exception_ptr failure;
        const QMetaObject::Connection heard = connect(this, &ControllerSession::operationFinished, this, [&] {
            done = true;
            failure = lastFailure();
        });
        if (start())
            waitUntil([&done] { return done; });
        disconnect(heard);
        if (failure)
            std::rethrow_exception(failure);
    }
};
