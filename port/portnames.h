#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class QSerialPortInfo;

namespace telvora::ports {

/// The folder where virtual ports (the simulator, socat or tty0tty links) are registered:
/// $XDG_RUNTIME_DIR/telvora/ports, or /tmp/telvora-<uid>/ports without XDG_RUNTIME_DIR.
/// With `create` the folder is made (mode 0700). Returns an empty text when the folder is
/// missing, or belongs to another user, or others may write to it.
QString virtualPortDir(bool create = false);

/// The folders the port list is read from; tests point them at fake trees.
struct PortRoots {
    QString dev = QStringLiteral("/dev");
    QString byId = QStringLiteral("/dev/serial/by-id");
    QString sysTty = QStringLiteral("/sys/class/tty");
    /// Empty: no virtual ports.
    QString virtualDir;

    /// The machine's folders, with the virtual port folder as it is now.
    static PortRoots system();
};

/// Names the port list may offer, as item texts, in no particular order: "COM1".."COM16" on
/// Windows; on Linux USB adapters by their stable name with the kernel name
/// ("usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0 (ttyUSB0)"), other serial devices by their
/// short name ("ttyS0") and the virtual ports ("sim0").
QStringList candidatePortNames(const PortRoots& roots = PortRoots::system());

/// The port name of an item text: "usb-X-if00-port0 (ttyUSB0)" -> "usb-X-if00-port0";
/// a plain name maps to itself.
QString portNameOf(const QString& itemText);

/// The first item whose port name is `portName`, or -1: a replugged adapter keeps its stable
/// name under a new kernel name.
int indexOfPort(const QStringList& items, const QString& portName);

/// The device behind a port name or item text, links resolved: "sim0" -> "/dev/pts/3",
/// "ttyUSB0" and "usb-X-if00-port0" -> "/dev/ttyUSB0". A by-id or virtual link whose device
/// is gone gives the link itself, so opening it fails as "no such file". A network port's
/// name ("tcp://gw1:4001") maps to itself.
QString devicePath(const QString& portName, const PortRoots& roots = PortRoots::system());

/// What is known of a port's device, for its tooltip.
struct PortFacts {
    QString devicePath;     ///< "/dev/ttyUSB0", "/dev/pts/3"
    bool isVirtual = false; ///< a link of the virtual port folder
    QString manufacturer;
    QString description;
    quint16 vendorId = 0; ///< 0: not a USB device
    quint16 productId = 0;
    QString serialNumber;
    QString driver; ///< the kernel driver's name, "ftdi_sio"
};

/// The facts of a port name or item text, read from the system's serial port information
/// and the sysfs tty folder.
PortFacts portFacts(const QString& portName, const PortRoots& roots = PortRoots::system());
/// The same with the system's serial port information read once for a whole list.
PortFacts portFacts(const QString& portName, const PortRoots& roots, const QList<QSerialPortInfo>& known);

/// The details text of a port: one "Label: value" line per known fact; for a virtual port
/// "Virtual port -> /dev/pts/3".
QString detailsText(const PortFacts& facts);

/// Opens the device for exclusive use and closes it at once; true when that worked.
bool probePort(const QString& portName, const PortRoots& roots = PortRoots::system());

/// One drop-down of the port list: for each candidate in order, a failed probe removes the
/// first entry equal to it, a successful one adds it if absent. `list` stays sorted as text.
void refreshPortList(QStringList& list, const QStringList& candidates,
                     const std::function<bool(const QString&)>& probe);

/// Where a name belongs in a list sorted as text.
int sortedInsertPosition(const QStringList& list, const QString& name);


} // namespace telvora::ports
