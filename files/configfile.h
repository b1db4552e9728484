#pragma once

#include "protocol/modulefacts.h"
#include "protocol/wording.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// A module's stored set-up as a JSON file, for keeping, copying and comparing set-ups.
namespace telvora::config {

/// The value of "format" in every configuration file.
inline const QString kFormat = QStringLiteral("telvora-module-config");
/// The newest "version" this program reads and the one it writes.
constexpr int kVersion = 1;

/// The JSON text of `config`: bytes as two upper-case hexadecimal digits, the rate in bit/s.
QByteArray toJson(const module::Configuration& config);
/// The configuration in `json`; nullopt with `error` naming the offending key otherwise.
std::optional<module::Configuration> fromJson(const QByteArray& json, QString* error);

/// Reads a configuration file. Anything but a regular file is refused without opening it,
/// so a FIFO or a device never blocks the caller. Errors start with the file name.
std::optional<module::Configuration> readConfigFile(const QString& path, QString* error);
/// Writes the whole file or nothing: an existing file stays as it was when writing fails.
bool writeConfigFile(const QString& path, const module::Configuration& config, QString* error);

/// One register of the stored set-up (02..13) in two configurations.
struct RegisterDifference {
    int reg;
    QString name; ///< registerName() in English: "ID code", "Baud rate", "P2 direction"
    QString left; ///< as the window shows it: "07", "9600", "F0"
    QString right;
    bool differs;
};
/// Registers 02..13 of `left` and `right`, in register order.
std::vector<RegisterDifference> compareConfigurations(const module::Configuration& left,
                                                      const module::Configuration& right);
/// The names of the registers that differ, joined with ", "; empty when all agree.
QString differingRegisters(const std::vector<RegisterDifference>& rows, Speech speech = Speech::English);

/// A register of the stored set-up by name: "ID code", "Baud rate", "P2 direction", "P2 power-on
/// default"; empty for a register that is not one of them. English is what JSON output carries.
QString registerName(int reg, Speech speech = Speech::English);

} // namespace telvora::config
