#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace telvora {

/// Choices given on a window program's command line. They win over remembered ones.
struct StartOptions {
    QString port;               ///< --port: preselected, listed even when absent
    std::optional<qint32> rate; ///< --rate: any positive bit rate
    std::optional<int> address; ///< --id: module address 1..32
    bool open = false;          ///< --open: press Open once the window is shown
};

/// The result of reading a command line: either run with `options`, or print `message`
/// (to standard output for status 0, else to standard error) and exit with `exitStatus`.
struct CommandLine {
    StartOptions options;
    std::optional<int> exitStatus;
    QString message;
};

/// What a program's command line offers besides --port, --open, --help and --version.
struct CommandLineSpec {
    QString program;                ///< "telvora-selftest", shown by --version
    QString description;            ///< first line of --help
    bool connectionChoices = false; ///< --rate and --id
};

/// Reads `arguments` (the program's name first). Unknown options and bad values end with
/// status 2 and a message naming the option and the accepted values.
CommandLine parseCommandLine(const QStringList& arguments, const CommandLineSpec& spec);

/// Prints `message` where it belongs: standard output for status 0, else standard error.
void printMessage(const CommandLine& commandLine);

/// A positive decimal bit rate ("9600", "14400").
std::optional<qint32> parseBitRate(const QString& text);
/// A module address "1".."32", with or without a leading zero ("01").
std::optional<int> parseAddress(const QString& text);

} // namespace telvora
