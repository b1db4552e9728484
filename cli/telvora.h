#pragma once

#include "portnames.h"
#include "run.h"
#include "serialport.h"

#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>
#include <optional>

namespace telvora::cli {

/// What the program decides from its surroundings; tests put in short waits, fake folders and
/// a module stand-in.
struct RunHooks {
    int replyMs = 2500;      ///< run mode: the first byte of a reply within this time
    int pollMs = 250;        ///< watch: the input poll
    int configWaitMs = 5000; ///< setup mode: the first byte of a reply within this time
    /// The rest margin: a reply's rest may come this much after its line time, and an answer
    /// is taken once this long passed without a second, different reply to the same command.
    int restMarginMs = engine::Engine::kDefaultRestMarginMs;
    /// The scan's default patience for a reply's first byte; --patience overrides it.
    int scanPatienceMs = 100;
    /// The folders `ports` reads; the machine's when unset.
    std::optional<ports::PortRoots> portRoots;
    int inputWaitMs = 300000; ///< checkout: an input that does not change within this time fails
    int inFd = 0;               ///< checkout: the operator's answers
    bool inIsTerminal = false;  ///< checkout: prompts for a person
    bool outIsTerminal = false; ///< watch redraws in place
    bool errIsTerminal = false; ///< scan shows its progress line
    /// watch: standard output's descriptor, written without ever blocking (lines it cannot
    /// take are dropped and counted); -1 writes to the stream given to runTelvora.
    int outFd = -1;
    /// Called once a command runs, with the function that stops it (Ctrl-C, SIGTERM, a test).
    StopHook stopping;
    /// The port behind --port; the system's serial port when unset.
    std::function<std::unique_ptr<SerialPort>()> makePort;
};

/// Runs `telvora` with `arguments` (without the program's name); returns the exit status.
int runTelvora(const QStringList& arguments, QTextStream& out, QTextStream& err, const RunHooks& hooks = {});

} // namespace telvora::cli
