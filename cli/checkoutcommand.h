#pragma once

#include "cli/run.h"
#include "port/serialport.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace telvora::traffic {
class LogWriter;
}

namespace telvora::cli {

/// What `telvora checkout` is given.
struct CheckoutContext {
    QString subcommand;           ///< "report": the site's report from the files there
    QString sitePath;
    QString moduleId;
    bool all = false;             ///< --all: every module of the site file
    QString port;                 ///< --port: another port than the site file's
    std::optional<qint32> rate;   ///< --rate: another rate than the site file's
    QString operatorName;         ///< --operator; the login name when empty
    QString folder;               ///< --dir: where the progress, evidence and report go
    bool startNew = false;        ///< --new: a new checkout over a finished one
    QString paper;                ///< --paper a4|letter
    Output* io = nullptr;
    std::function<std::unique_ptr<SerialPort>()> makePort;
    traffic::LogWriter* log = nullptr;
    StopHook stopping;
    int replyMs = 2500;
    int pollMs = 250;
    int inputWaitMs = 300000;
    int inFd = 0;                 ///< the operator's answers, one a line
    bool inIsTerminal = false;    ///< prompts end with "> "
};

/// The interactive loop check of one module of a site file; the exit status.
int runCheckoutCommand(const CheckoutContext& context);

/// The help text of `telvora checkout`.
QString checkoutHelp();

} // namespace telvora::cli
