#pragma once

#include "port/serialport.h"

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

} // namespace telvora
