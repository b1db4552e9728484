#pragma once

#include "port/portnames.h"

#include <QHash>
#include <QStringList>

namespace telvora {

/// The port list a discovery edits: the item texts and, by item text, their details. A
/// discovery written for a plain QStringList edits the texts and leaves the details alone.
struct PortList : QStringList {
    using QStringList::operator=;
    QHash<QString, QString> details;
};

} // namespace telvora

namespace telvora::ports {

/// The drop-down handler's work on a real machine: probes every candidate, and also the
/// entries already listed, so a device that has disappeared leaves the list. An entry whose
/// port is now offered under another text (the adapter came back as ttyUSB1) gives way to it.
/// Network ports listed stay and the remembered ones are added; they are never probed.
void discoverPorts(QStringList& list, const PortRoots& roots = PortRoots::system());

/// Whether discoverPorts listed `portName` (a port name or item text) at some time in this
/// process: a port that is gone now, not one that never was.
bool wasListed(const QString& portName);
/// The same for serial devices alone.
void discoverSystemPorts(QStringList& list, const PortRoots& roots = PortRoots::system());

/// The same, and the details text of every listed entry by its text.
void discoverPorts(QStringList& list, QHash<QString, QString>& details,
                   const PortRoots& roots = PortRoots::system());

} // namespace telvora::ports
