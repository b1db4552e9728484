#pragma once

namespace telvora {
class LineChoices;
class ProgramSettings;
namespace widgets {
class ProgramWindow;
}
} // namespace telvora

namespace telvora::setup {

class TMainForm;

/// The setup tool's commands around its form, as the program shows them: the link's status
/// bar and traffic window, File (configurations, session log), Port (network port, line
/// settings, reconnect) and Help (language, about). Opens nothing.
void addProgramCommands(widgets::ProgramWindow& window, TMainForm& form, ProgramSettings& settings,
                        LineChoices& lineChoices);

} // namespace telvora::setup
