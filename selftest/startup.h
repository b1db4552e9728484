#pragma once

#include "selftest/monitor.h"
#include "windowcore/commandline.h"
#include "windowcore/settings.h"

namespace telvora::selftest {

inline const QString kProgramName = QStringLiteral("telvora-selftest");

/// The monitor's command line: --port, --rate, --id, --open, --help, --version.
CommandLine parseCommandLine(const QStringList& arguments);

/// Runs the port discovery once and preselects the remembered connection (its port only when
/// present), then the command line's choices over it. Opens nothing.
void applyStartChoices(Monitor& monitor, const RememberedConnection& remembered, const StartOptions& options);

/// Remembers port, rate and address in `settings` each time the user's Open succeeds.
void rememberChoices(Monitor& monitor, ProgramSettings& settings);

} // namespace telvora::selftest
