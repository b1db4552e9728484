/*
 * Connects a program window's menus, settings and traffic view to the form's model; the callbacks
 * hold that model by reference, so the form must outlive them.
 */
#include "setup/programmenus.h"

#include "setup/filemenu.h"
#include "setup/mainform.h"
#include "widgets/linesettingsdialog.h"
#include "widgets/networkportdialog.h"
#include "widgets/programwindow.h"
#include "windowcore/settings.h"

namespace telvora::setup {

void addProgramCommands(widgets::ProgramWindow& window, TMainForm& form, ProgramSettings& settings,
                        LineChoices& lineChoices)
{
    SetupModel& model = form.model();
    addFileMenu(window, model);
    window.attachTraffic(model.recorder(), QStringLiteral("Setup Configuration"));
    window.bindReconnectSetting(settings, [&model](bool on) { model.setAutoReconnect(on); });
    window.bindLanguageSetting(settings);
    // The list is refreshed before the name is looked up. A disabled port list blocks the
    // selection while a port is open; `true` adds a name the list lacks.
    widgets::addNetworkPortCommand(window.portMenu(), &window, [&model](const QString& name) {
        model.ComboPortDropDown();
        if (model.ComboPort().enabled())
            model.selectPort(name, true);
    });
    widgets::addLineSettings(window, lineChoices, model.link(),
                             [&model] { return model.selectedPortName(); });
}

} // namespace telvora::setup
