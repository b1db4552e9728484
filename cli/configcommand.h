#pragma once

#include "exitstatus.h"
#include "serialport.h"
#include "trafficlog.h"

#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>

namespace telvora::cli {

/// What `telvora config ...` gets from the program: the port, how to make it, where to write.
struct ConfigContext {
    QString portName;                                       ///< a name of the port list
    std::function<std::unique_ptr<SerialPort>()> makePort; ///< the real port, or a test's
    bool json = false;                                      ///< one JSON document on `out`
    QTextStream* out = nullptr;
    QTextStream* err = nullptr;
    int waitMs = 5000; ///< the setup protocol's reply wait; tests make it short
    traffic::LogWriter* log = nullptr; ///< gets the session's traffic (--log), when set
};

/// `telvora config read [-o FILE] | write FILE [--verify] | default | diff FILE`; `arguments`
/// start after "config". Returns the exit status.
int runConfigCommand(const QStringList& arguments, const ConfigContext& context);

} // namespace telvora::cli
