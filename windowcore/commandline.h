#pragma once

#include "port/linesettings.h"
#include "protocol/modulefacts.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

namespace telvora {

namespace traffic {
class Recorder;
}

/// Choices given on a window program's command line. They win over remembered ones.
struct StartOptions {
    QString port;               ///< --port: preselected, listed even when absent
    std::optional<qint32> rate; ///< --rate: any positive bit rate
    std::optional<int> address; ///< --id: module address 1..32
    bool open = false;          ///< --open: press Open once the window is shown
    QString logPath{};          ///< --log: append the session's traffic to this file
    LineOptionValues line{};    ///< --rs485, --rs485-config, --echo; checked
    QString language{};         ///< --lang: a supported code, or empty
};

/// The result of reading a command line: either run with `options`, or print `message`
/// (to standard output for status 0, else to standard error) and exit with `exitStatus`.
struct CommandLine {
    StartOptions options;
    std::optional<int> exitStatus;
    QString message;
    /// Options the line had that the program does not know (maybe the toolkit's own).
    QStringList unknownOptions;
};

/// What a program's command line offers besides --port, --open, --help and --version.
struct CommandLineOffer {
    QString program;                ///< "telvora-selftest", shown by --version
    QString description;            ///< first line of --help
    bool connectionChoices = false; ///< --rate and --id
};

/// Reads `arguments` (the program's name first). Unknown options and bad values end with
/// status 2 and a message naming the option and the accepted values.
CommandLine parseCommandLine(const QStringList& arguments, const CommandLineOffer& offer);

/// Prints `message` where it belongs: standard output for status 0, else standard error.
void printMessage(const CommandLine& commandLine);

/// A program's own reading of its command line (its options and texts).
using CommandLineReader = std::function<CommandLine(const QStringList& arguments)>;

/// The language `program` shows: --lang among `arguments`, else the one its user chose in
/// Help > Language, else the locale's. A --lang that names no language counts as absent here;
/// the command line's reading reports it.
QString chooseStartLanguage(const QStringList& arguments, const QString& program);

/// --help, --version and bad values need no display: answers them from `argv` before the
/// window's application exists (on a short-lived one without a display, for the catalogs of
/// the start language), and gives the exit status then. An unknown option may be the
/// toolkit's own (-platform ...): that waits for readStartOptions.
std::optional<int> answeredBeforeStart(int argc, char** argv, const CommandLineReader& read,
                                       const QString& program);

/// Installs the start language of `program`, then reads the application's arguments, the
/// toolkit's own options (-platform ...) taken out by then. A bad line prints its message and
/// gives nothing, with the exit status in `status`.
std::optional<StartOptions> readStartOptions(const CommandLineReader& read, const QString& program,
                                             int* status);

/// Starts the --log of `options`: every entry `recorder` appends from now on goes to the file.
/// Nothing without --log. A file that cannot be opened is a bad start value: its message goes to
/// standard error and the exit status (2) is given. A write that fails later is reported once,
/// on standard error and to `show` (the window's status bar); the program goes on.
std::optional<int> startSessionLog(traffic::Recorder& recorder, const StartOptions& options,
                                   const QString& program,
                                   const std::function<void(const QString&)>& show = {});

/// The end of a program with a --log: a log that lost lines says how many on standard error
/// (after `program`), and a status of 0 becomes 5. Returns the status to exit with.
int endSessionLog(const traffic::Recorder& recorder, const QString& program, int status);

/// What --open lacks when the window does not offer Open: the words for standard error and the
/// error box, or empty when nothing is missing. `rateChoice` is false for a program without a rate.
QString missingForOpen(bool portPicked, bool ratePicked, bool rateChoice = true);

/// --open on a started window: `press` when Open is offered, else what is missing goes to
/// standard error (after `program`) and to `box`.
void openAtStart(bool offered, const std::function<void()>& press, const QString& program, bool portPicked,
                 bool ratePicked, bool rateChoice, const std::function<void(const QString&)>& box);

/// Picks the start port of a window's model: the command line's (listed even when absent, so
/// that Open explains), else the remembered one when it is present.
template <typename Model>
void selectStartPort(Model& model, const QString& remembered, const StartOptions& options)
{
    model.ComboPortDropDown();
    if (!options.port.isEmpty())
        model.selectPort(options.port, true);
    else if (!remembered.isEmpty())
        model.selectPort(remembered, false);
}

} // namespace telvora
