#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Why a serial port will not open, in words a user can act on: the three usual causes
// on Linux are a device that belongs to a group the user is not in, a device another
// program holds, and an adapter that is not plugged in.
namespace PortDiagnosis {

struct Holder
{
    QString program;
    qint64 pid = 0;
    // For the KELVOR service publishing the controller on MQTT: where windows reach it
    // (mqtt://HOST[:PORT]/NAME); empty for any other program.
    QString serviceAddress;
};

// What was found out about a device that would not open.
struct Facts
{
    QString device;
    bool exists = false;
    bool accessible = false; // read and write allowed to this process
    QString group;           // the device's owning group
    QString user;
    bool userInGroup = false;    // per the group database
    bool sessionInGroup = false; // this process already carries the group
    QList<Holder> holders;       // other processes that have it open
    QStringList presentPorts;
};

// The cause and the remedy, Polish, one or more lines; empty when nothing is known.
QString explain(const Facts& facts);

// Other processes holding the character device `device` open, read from /proc; the
// descriptor `ownFd` of this process is not counted. The far end of a pseudo-terminal
// (the holder of its master) is no competitor and is left out.
QList<Holder> holders(const QString& device, int ownFd = -1);

// The address a KELVOR service started with these arguments (argv[0] first) publishes its
// controller at, as its own command line reads them; empty for another program or a service
// without MQTT.
QString serviceAddress(const QStringList& arguments);
// A process's arguments from /proc, at most MaxCommandLineBytes of them.
QStringList commandLineOf(qint64 pid);
inline constexpr qsizetype MaxCommandLineBytes = 65536;

// Looks at the device, its group, the user and /proc; a missing device gets the ports
// present instead.
Facts examine(const QString& device);

} // namespace PortDiagnosis
