/*
 * Connects a ready-made monitor form to the program window's menus, settings and traffic view. The
 * parts share one Monitor, taken from the form, and the port commands get the same makePort, so
 * scan and checkout open their ports the same way.
 */
#include "selftest/programmenus.h"

#include "selftest/mainform.h"
#include "selftest/scandialog.h"
#include "selftest/sitenames.h"
#include "widgets/linesettingsdialog.h"
#include "widgets/networkportdialog.h"
#include "widgets/programwindow.h"
#include "windowcore/settings.h"

#include <QApplication>

namespace telvora::selftest {

void addProgramCommands(widgets::ProgramWindow& window, TMainForm& form, ProgramSettings& settings,
                        LineChoices& lineChoices, SiteNames& siteNames,
                        const std::function<std::unique_ptr<SerialPort>()>& makePort)
{
    Monitor& monitor = form.monitor();
    window.attachTraffic(monitor.recorder(), QApplication::applicationDisplayName());
    // The callbacks hold the monitor by reference, so the form has to outlive the window's use of
    // them.
    window.bindReconnectSetting(settings, [&monitor](bool on) { monitor.setAutoReconnect(on); });
    window.bindLanguageSetting(settings);
    addScanBusCommand(window.portMenu(), monitor, makePort, &window);
    widgets::addNetworkPortCommand(window.portMenu(), &window, [&monitor](const QString& name) {
        // Listed now; picked unless a port is open.
        monitor.ComboPortDropDown();
        // The port list is enabled while no connection is open, so a port in use keeps its
        // selection.
        if (monitor.form().ComboPort().enabled())
            monitor.selectPort(name, true);
    });
    addSiteCommands(window, monitor, siteNames, makePort);
    widgets::addLineSettings(window, lineChoices, monitor.link(),
                             [&monitor] { return monitor.selectedPortName(); });
}

} // namespace telvora::selftest
