#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <optional>

// The TELVORA remote I/O module as both programs and the simulator see it: its ports, its
// bit rates, its factory set-up, where the BIOS fields sit in a reply, and the status texts.
// A change of the module's layout touches this file only.
namespace telvora::module {

constexpr int kLineCount = 40;
constexpr int kPortCount = 5;
constexpr int kLinesPerPort = 8;
/// Parameter field meaning "all 40 lines".
constexpr int kAllLines = 99;

/// One port of the module; ports are always taken in this order (there is no P3).
struct PortRow {
    const char* name;       ///< "P0"
    int digit;              ///< 0, 1, 2, 4, 5
    int firstLine;          ///< line of bit 0
    int wholePortParameter; ///< 41..45: a level command or reply for the whole port
    int directionOperation; ///< monitor operation reading the port's direction byte
    int directionRegister;  ///< setup register of the direction byte
    int defaultRegister;    ///< setup register of the power-on default byte
};

inline constexpr std::array<PortRow, kPortCount> kPorts{{
    {"P0", 0, 1, 41, 5, 4, 9},
    {"P1", 1, 9, 42, 6, 5, 10},
    {"P2", 2, 17, 43, 7, 6, 11},
    {"P4", 4, 25, 44, 8, 7, 12},
    {"P5", 5, 33, 45, 9, 8, 13},
}};

inline const PortRow& port(int index)
{
    return kPorts.at(static_cast<size_t>(index));
}

/// Port index (0..4) and bit (0..7) of line 1..40.
constexpr int portOfLine(int line)
{
    return (line - 1) / kLinesPerPort;
}
constexpr int bitOfLine(int line)
{
    return (line - 1) % kLinesPerPort;
}

/// The port index whose whole-port parameter is `parameter`, if any.
std::optional<int> portOfWholePortParameter(int parameter);
/// The port index whose direction is read by monitor operation `operation`, if any.
std::optional<int> portOfDirectionOperation(int operation);

/// Module addresses of the monitor protocol, "01".."32".
constexpr int kFirstAddress = 1;
constexpr int kLastAddress = 32;

// Monitor operations.
constexpr int kOpBios = 0;
constexpr int kOpStatus = 1;
constexpr int kOpReadInput = 2;
constexpr int kOpReadOutput = 3;
constexpr int kOpWriteOutput = 4;

// Setup registers. Direction and default bytes sit in the port rows.
constexpr int kRegBios = 0;
constexpr int kRegStatus = 1;
constexpr int kRegIdCode = 2;
constexpr int kRegBaudRate = 3;
constexpr int kLastRegister = 13;

/// The stored bit rates, by the index the module keeps in its baud rate register.
inline constexpr std::array<qint32, 8> kBitRates{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
/// The same rates as the drop-down lists show them.
QStringList bitRateTexts();
/// Index of `rate` in kBitRates, if it is one of them.
std::optional<int> bitRateIndex(qint32 rate);

/// The setup protocol always runs at this rate.
constexpr qint32 kSetupLineRate = 9600;

/// Characters on the line per byte: start bit, 8 data bits, stop bit.
constexpr int kBitsPerByte = 10;
/// Every frame ends with CR LF on the wire.
constexpr int kFrameEndBytes = 2;
/// A command on the wire: "*AA:O,PP=VV" and CR LF, in both protocols.
constexpr int kCommandBytes = 11 + kFrameEndBytes;

/// Line time of `bytes` characters at `rate` bit/s, in microseconds; 0 for no rate.
constexpr qint64 lineTimeUs(qint64 bytes, qint32 rate)
{
    return rate > 0 ? bytes * kBitsPerByte * 1000000 / rate : 0;
}

/// Registers 02-13. The defaults are the factory set-up that SAVE CONFIG TO DEFAULT writes:
/// ID 01, 9600 bit/s, P0 and P1 outputs, P2 half and half, P4 and P5 inputs, every output high.
struct Configuration {
    quint8 idCode = 0x01;
    quint8 baudIndex = 3;
    std::array<quint8, kPortCount> direction{0x00, 0x00, 0xF0, 0xFF, 0xFF}; ///< bit set = input
    std::array<quint8, kPortCount> powerOnDefault{0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

    bool operator==(const Configuration& o) const
    {
        return idCode == o.idCode && baudIndex == o.baudIndex && direction == o.direction &&
               powerOnDefault == o.powerOnDefault;
    }
    bool operator!=(const Configuration& o) const { return !(*this == o); }
};

inline constexpr Configuration kFactoryConfiguration{};

/// The byte kept in port register `reg` (04..08 directions, 09..13 defaults); null for another register.
quint8* portRegisterByte(Configuration& config, int reg);
const quint8* portRegisterByte(const Configuration& config, int reg);

/// Lengths of a BIOS reply: operation width 1 (monitor) and 2 (setup).
constexpr int biosReplyLength(int opWidth)
{
    return 28 + opWidth;
}

/// The BIOS name (13 characters) and version (5 characters) of a BIOS reply.
struct BiosFields {
    QString name;
    QString version;
};
BiosFields biosFields(const QString& reply, int opWidth);

// Texts the windows show.
inline const QString kStatusReady = QStringLiteral("Ready");
inline const QString kStatusError = QStringLiteral("Error");
inline const QString kTimeOut = QStringLiteral("Time-Out");
inline const QString kUnknown = QStringLiteral("Unknown");
inline const QString kConnectOk = QStringLiteral("Connect OK");
inline const QString kDisconnect = QStringLiteral("Disconnect");

/// The status text for a status reply's value: "00" Ready, "01" Error, nothing for others.
std::optional<QString> statusText(const QString& value);

} // namespace telvora::module

namespace telvora {

/// A positive decimal bit rate ("9600", "14400").
std::optional<qint32> parseBitRate(const QString& text);
/// A module address "1".."32", with or without a leading zero ("01").
std::optional<int> parseAddress(const QString& text);

} // namespace telvora
