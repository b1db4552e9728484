#pragma once

#include "setup/setupmodel.h"
#include "windowcore/commandline.h"
#include "windowcore/settings.h"

namespace telvora::setup {

inline const QString kProgramName = QStringLiteral("telvora-setup");

/// The setup tool's command line: --port, --open, --help, --version.
CommandLine parseCommandLine(const QStringList& arguments);

/// Runs the port discovery once and preselects the remembered port when present, then the
/// command line's port over it. Opens nothing.
void applyStartChoices(SetupModel& model, const RememberedConnection& remembered,
                       const StartOptions& options);

/// Remembers the port in `settings` each time the user's Open succeeds.
void rememberChoices(SetupModel& model, ProgramSettings& settings);

} // namespace telvora::setup
