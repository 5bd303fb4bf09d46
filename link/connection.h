#pragma once

class SerialPort;

// Ending a connection the way the window's disconnect and exit handlers need it.
namespace Connection {

// Sends the goodbye sequence if the port is open and closes it. A write that fails skips
// the rest of the goodbye; the port is closed all the same and the error is rethrown
// afterwards, so the caller can still put the window into its disconnected state.
void sayGoodbye(SerialPort& port);

// Program exit: opens the port if it is closed, sends the goodbye and closes it again.
// Never throws: no port and no failing write may keep the window from closing.
void sayGoodbyeAtExit(SerialPort& port);

} // namespace Connection
