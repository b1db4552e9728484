#pragma once

#include "serialport.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace telvora {

/// The port for `portName`: a NetworkPort for "tcp://" and "rfc2217://" names, else the
/// system's serial port.
std::unique_ptr<SerialPort> makeSerialPort(const QString& portName);

/// Whether a port of this name can be set to a rate: not a raw TCP gateway, whose rate is
/// set in the gateway (a scan there can only find the modules at that rate).
bool canSetRate(const QString& portName);

/// A port whose kind follows the name of each open: for programs that create their port
/// before the user picks one. With `lineFor`, each open takes the line settings it gives for
/// the port's name.
std::unique_ptr<SerialPort> makeSerialPort();
std::unique_ptr<SerialPort> makeSerialPort(std::function<LineSettings(const QString& portName)> lineFor);

using PortMaker = std::function<std::unique_ptr<SerialPort>()>;
/// A maker of ports that come with `settings`: made by `make`, or makeSerialPort() without one.
PortMaker portMakerWith(const LineSettings& settings, PortMaker make = {});

/// A network port the user added, as remembered for every program.
struct NetworkPortEntry {
    QString name;    ///< "tcp://gw1:4001"
    QString address; ///< what the host resolved to when last connected; empty when unknown
};

/// The network ports added with "Add network port...", shared by the programs: a settings
/// file "network-ports" beside the programs' own. Invalid names read back are left out.
class NetworkPortBook {
public:
    static QList<NetworkPortEntry> entries();
    /// Adds `name` or updates its address.
    static void remember(const NetworkPortEntry& entry);
    static void forget(const QString& name);
    /// The details text of a network port: its kind, host, port and the resolved address.
    static QString details(const QString& name);
};

} // namespace telvora
