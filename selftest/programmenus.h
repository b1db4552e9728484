#pragma once

#include "port/serialport.h"

#include <functional>
#include <memory>

namespace telvora {
class LineChoices;
class ProgramSettings;
namespace widgets {
class ProgramWindow;
}
} // namespace telvora

namespace telvora::selftest {

class SiteNames;
class TMainForm;

/// The monitor's commands around its form, as the program shows them: the link's status bar
/// and traffic window, File (site, checkout, session log), Port (scan, network port, line
/// settings, reconnect) and Help (language, about). Opens nothing.
void addProgramCommands(widgets::ProgramWindow& window, TMainForm& form, ProgramSettings& settings,
                        LineChoices& lineChoices, SiteNames& siteNames,
                        const std::function<std::unique_ptr<SerialPort>()>& makePort);

} // namespace telvora::selftest
