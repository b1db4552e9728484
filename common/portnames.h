#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace telvora::ports {

/// The folder where virtual ports (the simulator, socat or tty0tty links) are registered:
/// $XDG_RUNTIME_DIR/telvora/ports, or /tmp/telvora-<uid>/ports without XDG_RUNTIME_DIR.
/// With `create` the folder is made (mode 0700). Returns an empty text when the folder is
/// missing, or belongs to another user, or others may write to it.
QString virtualPortDir(bool create = false);

/// Names the port list may offer, in no particular order: "COM1".."COM16" on Windows;
/// on Linux the serial devices present ("ttyUSB0") and the virtual ports ("sim0").
QStringList candidatePortNames();

/// The device behind a port name, links resolved: "sim0" -> "/dev/pts/3", "ttyUSB0" -> "/dev/ttyUSB0".
QString devicePath(const QString& portName);

/// Opens the device for exclusive use and closes it at once; true when that worked.
bool probePort(const QString& portName);

/// One drop-down of the port list: for each candidate in order, a failed probe removes the
/// first entry equal to it, a successful one adds it if absent. `list` stays sorted as text.
void refreshPortList(QStringList& list, const QStringList& candidates,
                     const std::function<bool(const QString&)>& probe);

/// Where a name belongs in a list sorted as text.
int sortedInsertPosition(const QStringList& list, const QString& name);

} // namespace telvora::ports

namespace telvora::ports {

/// The drop-down handler's work on a real machine: probes every candidate, and also the
/// entries already listed, so a device that has disappeared leaves the list.
void discoverPorts(QStringList& list);

} // namespace telvora::ports
