#pragma once

#include <QString>

#include <optional>

// The names of network ports (Ethernet gateways): what the programs list, remember and open.
namespace telvora::net {

/// How a gateway (serial device server) carries the line.
enum class Kind {
    Raw,     ///< "tcp://HOST:PORT": bytes as they are; the rate is set in the gateway
    Rfc2217, ///< "rfc2217://HOST:PORT": Telnet with the COM port option, the rate set from here
};

/// A network port name taken apart.
struct Address {
    Kind kind = Kind::Raw;
    QString host;
    quint16 port = 0;

    /// "tcp://gw1:4001", the name the programs list and remember.
    QString name() const;
    /// "raw TCP", "RFC 2217".
    QString kindText() const;
    bool operator==(const Address& other) const
    {
        return kind == other.kind && host == other.host && port == other.port;
    }
};

/// Whether `portName` is meant as a network port (starts with "tcp://" or "rfc2217://").
bool isNetworkPortName(const QString& portName);

/// Takes a network port name apart; on failure returns nothing and says why in `error`.
/// The host may be a name, an IPv4 address or an IPv6 address in brackets.
std::optional<Address> parse(const QString& portName, QString* error = nullptr);

} // namespace telvora::net
