#include "connection.h"

#include "schedule.h"
#include "serialport.h"

namespace Connection {

void sayGoodbye(SerialPort& port)
{
    if (!port.isConnected())
        return;
    try {
        play(Schedules::goodbye(), port);
    } catch (const SerialError&) {
        port.close();
        throw;
    }
    port.close();
}

void sayGoodbyeAtExit(SerialPort& port)
{
    try {
        port.open();
        play(Schedules::goodbye(), port);
    } catch (const SerialError&) {
        // Nothing to report at exit: the window closes whatever the line does.
    }
    port.close();
}

} // namespace Connection
