#pragma once

#include "cli/run.h"
#include "port/portnames.h"
#include "port/serialport.h"

#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>
#include <optional>

namespace telvora::cli {

/// Runs `telvora` with `arguments` (without the program's name); returns the exit status.
int runTelvora(const QStringList& arguments, QTextStream& out, QTextStream& err, const RunHooks& hooks = {});

} // namespace telvora::cli
