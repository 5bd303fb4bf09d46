/*
 * Builds the ordered list of serial ports for the port field and steps through it. present asks
 * the system for its ports and pairs each node with its stable /dev/serial/by-id link when one
 * exists. arrange then puts USB adapters first and the rest in natural name order. step and press
 * move from the current name to a neighbouring entry, and press falls back to numbered COM names
 * when no port is present. displayName and fieldHint shorten a stored name for display.
 */
#include "link/portlist.h"

#include "core/placementfile.h"
#include "link/serialport.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <utility>

namespace PortList {

namespace {

const QString DevPrefix = QStringLiteral("/dev/");
const QString StableFolder = QStringLiteral("/dev/serial/by-id");

// Kernel names of USB adapters, listed first, with the short form the field shows.
struct Kind
{
    const char* prefix;
    const char* shortPrefix;
};
const Kind UsbKinds[] = {{"ttyUSB", "USB"}, {"ttyACM", "ACM"}};

const Kind* usbKind(const QString& node)
{
    const QString base = node.startsWith(DevPrefix) ? node.mid(DevPrefix.size()) : node;
    for (const Kind& kind : UsbKinds)
        if (base.startsWith(QLatin1String(kind.prefix)))
            return &kind;
    return nullptr;
}

// Orders ttyS2 before ttyS10: the name without its trailing number, then the number.
std::pair<QString, qulonglong> naturalKey(const QString& node)
{
    qsizetype digits = node.size();
    // Example: "ttyS10" splits into "ttyS" and 10, and "ttyS2" into "ttyS" and 2, so ttyS2 sorts
    // first; a name without trailing digits gets 0.
    while (digits > 0 && node.at(digits - 1).isDigit())
        --digits;
    return {node.left(digits), node.mid(digits).toULongLong()};
}

} // namespace

QString shortName(const QString& node)
{
    // A /dev path loses just that prefix, so "/dev/ttyUSB0" becomes "USB0"; any other path keeps
    // only its file name.
    QString base = node.startsWith(DevPrefix) ? node.mid(DevPrefix.size()) : QFileInfo(node).fileName();
    if (const Kind* kind = usbKind(node))
        return QLatin1String(kind->shortPrefix) + base.mid(int(qstrlen(kind->prefix)));
    return base;
}

QList<Port> arrange(const QList<Device>& devices)
{
    QList<Device> sorted = devices;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Device& a, const Device& b) {
        const bool usbA = usbKind(a.node) != nullptr;
        const bool usbB = usbKind(b.node) != nullptr;
        if (usbA != usbB)
            return usbA;
        return naturalKey(a.node) < naturalKey(b.node);
    });
    QList<Port> ports;
    for (const Device& device : sorted)
        ports.append(
            {device.stable.isEmpty() ? device.node : device.stable, device.node, shortName(device.node)});
    return ports;
}

QString step(const QList<Port>& ports, const QString& current, int step)
{
    if (ports.isEmpty())
        return QString();
    const QString device = SerialPort::deviceFor(current);
    const auto at = std::find_if(ports.begin(), ports.end(), [&](const Port& port) {
        // An entry matches by its name or by its node equalling the device SerialPort::deviceFor
        // gives for current, so a stable link and its node find the same entry.
        return port.name == current || port.node == device;
    });
    if (at == ports.end())
        return step > 0 ? ports.first().name : ports.last().name;
    const qsizetype count = ports.size();
    // Adding count keeps the sum nonnegative: with 3 ports, stepping back from index 0 gives (0 -
    // 1 + 3) % 3 = 2.
    const qsizetype index = ((at - ports.begin()) + (step > 0 ? 1 : -1) + count) % count;
    return ports.at(index).name;
}

Choice press(const QList<Port>& ports, const QString& current, int number, int step)
{
    const QString next = PortList::step(ports, current, step);
    if (!next.isEmpty())
        return {next, number};
    // Reached only when no port is present: the number steps with the 1..255 wrap and becomes a
    // COM name.
    const int stepped =
        step > 0 ? PlacementFile::nextPortNumber(number) : PlacementFile::previousPortNumber(number);
    return {PlacementFile::portName(stepped), stepped};
}

Choice firstRun(const QList<Port>& ports)
{
    if (ports.isEmpty())
        return {PlacementFile::portName(1), 1};
    return {ports.first().name, 1};
}

int numberOf(const QString& name, int current)
{
    try {
        return name.startsWith(QLatin1String("COM")) ? PlacementFile::portNumberFromName(name, current)
                                                     : current;
    } catch (const KelvorError&) {
        return current;
    }
}

QList<Port> present()
{
    // Each stable link names the node it points at.
    QHash<QString, QString> stableOf;
    const QFileInfoList links =
        QDir(StableFolder).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links) {
        const QString target = link.canonicalFilePath();
        // Links are listed in name order, so the first link that points at a node wins.
        if (!target.isEmpty() && !stableOf.contains(target))
            stableOf.insert(target, link.absoluteFilePath());
    }
    QList<Device> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString node = info.systemLocation();
        devices.append({node, stableOf.value(QFileInfo(node).canonicalFilePath())});
    }
    return arrange(devices);
}

namespace {

// A controller a service publishes: mqtt://HOST[:PORT]/NAME or mqtts://...
bool isRemote(const QString& name)
{
    return name.startsWith(QLatin1String("mqtt://")) || name.startsWith(QLatin1String("mqtts://"));
}

} // namespace

QString displayName(const QString& name)
{
    if (isRemote(name))
        return name.mid(name.lastIndexOf(u'/') + 1);
    if (!name.startsWith(u'/'))
        return name;
    if (name.startsWith(StableFolder + u'/')) {
        // A by-id link is shown by the short name of the node it resolves to; when it does not
        // resolve, shortName is given the link path itself.
        const QString node = QFileInfo(name).canonicalFilePath();
        if (!node.isEmpty())
            return shortName(node);
    }
    return shortName(name);
}

QString fieldHint(const QString& hint, const QString& name)
{
    // Paths and service addresses get their full form on a second line, since displayName shortens
    // them; a plain name adds nothing.
    return name.startsWith(u'/') || isRemote(name) ? hint + u'\n' + name : hint;
}

} // namespace PortList
