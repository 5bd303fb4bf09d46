#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The serial ports the arrows step through: what the system has, USB adapters first,
// each by a name that survives replugging where the system gives one.
namespace PortList {

// A device node and, where udev made one, its stable link under /dev/serial/by-id.
struct Device
{
    QString node;   // e.g. /dev/ttyUSB0
    QString stable; // e.g. /dev/serial/by-id/usb-FTDI_..., empty when none
};

struct Port
{
    QString name;    // what is opened and kept in the placement file
    QString node;    // the device node behind it
    QString display; // short enough for the port field

    bool operator==(const Port&) const = default;
};

// The order and names of the ports for the given devices.
QList<Port> arrange(const QList<Device>& devices);
// A device node in a few characters: "/dev/ttyUSB0" -> "USB0", "/dev/ttyS0" -> "ttyS0".
QString shortName(const QString& node);

// The port after (step +1) or before (step -1) `current` in `ports`, wrapping round; a
// port not in the list steps to the first or the last. Empty when the list is.
QString step(const QList<Port>& ports, const QString& current, int step);

// One press of a port arrow from `current` (whose COM number is `number`): the next port
// present, or, with none present, the next COMn as the arrows always stepped.
struct Choice
{
    QString name;
    int number;
};
Choice press(const QList<Port>& ports, const QString& current, int number, int step);

// The port a first run (no placement file) offers: the first port present, as the arrows
// would step to it, or COM1 with none present.
Choice firstRun(const QList<Port>& ports);

// The number the arrows step from for a port named outside the window: n for COMn,
// else `current`.
int numberOf(const QString& name, int current);

// The ports present on this machine now.
QList<Port> present();
using Source = std::function<QList<Port>()>;

// How the port field shows a port name: COMn as it is, a path in its short form, a remote
// controller (mqtt://HOST[:PORT]/NAME) by its name.
QString displayName(const QString& name);
// The port field's hint: `hint` as it is for COMn, with the whole path or address below it
// for a path or a remote controller.
QString fieldHint(const QString& hint, const QString& name);

} // namespace PortList
