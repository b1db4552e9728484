#pragma once

#include "cli/exitstatus.h"
#include "cli/run.h"
#include "port/serialport.h"
#include "traffic/trafficlog.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace telvora::cli {

/// What `telvora config ...` gets from the program: the port, how to make it, where to write.
struct ConfigContext {
    QString portName;                                      ///< a name of the port list
    std::function<std::unique_ptr<SerialPort>()> makePort; ///< the real port, or a test's
    Output* io = nullptr;                                  ///< text, or one JSON document
    int waitMs = 5000;                 ///< the first byte of a reply within this time; tests make it short
    /// How long an answer waits for a second, different reply to the same command.
    int restMarginMs = engine::Engine::kDefaultRestMarginMs;
    traffic::LogWriter* log = nullptr; ///< gets the session's traffic (--log), when set
    StopHook stopping;                 ///< Ctrl-C, SIGTERM, a test
};

/// `telvora config read [-o FILE] | write FILE [--verify] | default | diff FILE`; `arguments`
/// start after "config". Returns the exit status.
int runConfigCommand(const QStringList& arguments, const ConfigContext& context);

} // namespace telvora::cli
