#pragma once

#include "monitor.h"
#include "portnames.h"

#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>

namespace telvora::cli {

/// What the program decides from its surroundings; tests put in short waits and fake folders.
struct RunHooks {
    selftest::MonitorIntervals intervals{};
    /// The bus scanner's margin per probe.
    int scanMarginMs = 20;
    /// The folders `ports` reads; the machine's when unset.
    std::optional<ports::PortRoots> portRoots;
    bool outIsTerminal = false; ///< watch redraws in place
    bool errIsTerminal = false; ///< scan shows its progress line
    /// Called once `watch` runs, with the function that ends it (Ctrl-C, SIGTERM, a test).
    std::function<void(const std::function<void()>& stop)> watching;
    /// The setup protocol's reply wait of `config`.
    int configWaitMs = 5000;
};

/// Runs `telvora` with `arguments` (without the program's name); returns the exit status.
int runTelvora(const QStringList& arguments, QTextStream& out, QTextStream& err, const RunHooks& hooks = {});

} // namespace telvora::cli
