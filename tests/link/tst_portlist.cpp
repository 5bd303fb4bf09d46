/*
 * Tests PortList, which turns found devices into an ordered list of ports, gives each a short
 * display name and steps from one port to the next. A Device carries a node and an optional stable
 * name. A Port carries the name to connect by, the device node and a display text. The tests
 * compare ports as name|node|display strings, so a mismatch shows every field at once.
 */
#include "link/portlist.h"

#include <QTest>

using PortList::Device;
using PortList::Port;

// Needed so QList<Device> and QList<Port> can serve as data-table columns.
Q_DECLARE_METATYPE(QList<Device>)
Q_DECLARE_METATYPE(QList<Port>)

namespace {

// Stable names live under this folder; the two constants below are sample stable names for USB
// adapters.
const QString ById = QStringLiteral("/dev/serial/by-id/");
const QString Ftdi = ById + QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
const QString Arduino = ById + QStringLiteral("usb-Arduino_Uno_7563331-if00");

// Three ports in order: one whose name is its node, one whose name is a stable path different from
// its node, and a built-in port last.
QList<Port> table()
{
    return {{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB0"), QStringLiteral("USB0")},
            {Ftdi, QStringLiteral("/dev/ttyUSB1"), QStringLiteral("USB1")},
            {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS0"), QStringLiteral("ttyS0")}};
}

} // namespace

class TestPortList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void arrange_data();
    void arrange();
    void shortName_data();
    void shortName();
    void step_data();
    void step();
};

void TestPortList::arrange_data()
{
    QTest::addColumn<QList<Device>>("devices");
    QTest::addColumn<QList<Port>>("ports");
    // dev leaves the stable name empty unless one is given; port builds an expected entry.
    const auto dev = [](const char* node, const QString& stable = QString()) {
        return Device{QString::fromLatin1(node), stable};
    };
    const auto port = [](const QString& name, const char* node, const char* display) {
        return Port{name, QString::fromLatin1(node), QString::fromLatin1(display)};
    };
    QTest::newRow("none") << QList<Device>{} << QList<Port>{};
    // Built-in ports sort by number, not as text, so ttyS10 comes after ttyS2.
    QTest::newRow("built-in ports only, in number order")
        << QList<Device>{dev("/dev/ttyS10"), dev("/dev/ttyS2"), dev("/dev/ttyS0")}
        << QList<Port>{port(QStringLiteral("/dev/ttyS0"), "/dev/ttyS0", "ttyS0"),
                       port(QStringLiteral("/dev/ttyS2"), "/dev/ttyS2", "ttyS2"),
                       port(QStringLiteral("/dev/ttyS10"), "/dev/ttyS10", "ttyS10")};
    // USB adapters, both ACM and USB nodes, come before the other ports. Each is named by its
    // stable path when it has one and by its node otherwise. Numbers compare numerically, so USB2
    // precedes USB10, and ttyAMA0 precedes ttyS0.
    QTest::newRow("USB adapters first, stable names where present")
        << QList<Device>{dev("/dev/ttyS0"), dev("/dev/ttyACM0", Arduino), dev("/dev/ttyUSB10"),
                         dev("/dev/ttyUSB2", Ftdi), dev("/dev/ttyAMA0")}
        << QList<Port>{port(Arduino, "/dev/ttyACM0", "ACM0"), port(Ftdi, "/dev/ttyUSB2", "USB2"),
                       port(QStringLiteral("/dev/ttyUSB10"), "/dev/ttyUSB10", "USB10"),
                       port(QStringLiteral("/dev/ttyAMA0"), "/dev/ttyAMA0", "ttyAMA0"),
                       port(QStringLiteral("/dev/ttyS0"), "/dev/ttyS0", "ttyS0")};
}

void TestPortList::arrange()
{
    QFETCH(QList<Device>, devices);
    QFETCH(QList<Port>, ports);
    const QList<Port> arranged = PortList::arrange(devices);
    QStringList got;
    for (const Port& p : arranged)
        got << p.name + u'|' + p.node + u'|' + p.display;
    QStringList expected;
    for (const Port& p : ports)
        expected << p.name + u'|' + p.node + u'|' + p.display;
    QCOMPARE(got, expected);
}

void TestPortList::shortName_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("display");
    // The rows show the rule. /dev/ is dropped, and for USB and ACM nodes the tty prefix goes too.
    // Other names under /dev keep the rest of the path, as in pts/7. A path outside /dev keeps
    // only its file name. displayName must give the same text for every row.
    QTest::newRow("usb serial") << "/dev/ttyUSB0"
                                << "USB0";
    QTest::newRow("usb modem class") << "/dev/ttyACM12"
                                     << "ACM12";
    QTest::newRow("built-in") << "/dev/ttyS3"
                              << "ttyS3";
    QTest::newRow("pseudo-terminal") << "/dev/pts/7"
                                     << "pts/7";
    QTest::newRow("outside /dev") << "/tmp/kelvor-link"
                                  << "kelvor-link";
}

void TestPortList::shortName()
{
    QFETCH(QString, node);
    QFETCH(QString, display);
    QCOMPARE(PortList::shortName(node), display);
    QCOMPARE(PortList::displayName(node), display);
}

void TestPortList::step_data()
{
    QTest::addColumn<QList<Port>>("ports");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("next");
    // step moves by direction and wraps at both ends. current matches a port by name or by node,
    // and COM1 stands for the first built-in port. A name matching nothing moves to the first port
    // going up and to the last going down. An empty list gives an empty string.
    QTest::newRow("up") << table() << "/dev/ttyUSB0" << 1 << Ftdi;
    QTest::newRow("down") << table() << Ftdi << -1 << "/dev/ttyUSB0";
    QTest::newRow("up wraps") << table() << "/dev/ttyS0" << 1 << "/dev/ttyUSB0";
    QTest::newRow("down wraps") << table() << "/dev/ttyUSB0" << -1 << "/dev/ttyS0";
    QTest::newRow("found by its node") << table() << "/dev/ttyUSB1" << 1 << "/dev/ttyS0";
    QTest::newRow("COM1 is the first built-in port") << table() << "COM1" << -1 << Ftdi;
    QTest::newRow("unknown steps up to the first") << table() << "COM7" << 1 << "/dev/ttyUSB0";
    QTest::newRow("unknown steps down to the last") << table() << "/dev/gone" << -1 << "/dev/ttyS0";
    QTest::newRow("empty list") << QList<Port>{} << "COM1" << 1 << "";
}

void TestPortList::step()
{
    QFETCH(QList<Port>, ports);
    QFETCH(QString, current);
    QFETCH(int, direction);
    QFETCH(QString, next);
    QCOMPARE(PortList::step(ports, current, direction), next);
}

QTEST_GUILESS_MAIN(TestPortList)
#include "tst_portlist.moc"
