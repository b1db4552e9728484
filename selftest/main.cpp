#include "files/filelimits.h"
#include "port/devicewatcher.h"
#include "port/portfactory.h"
#include "port/stopsignals.h"
#include "selftest/mainform.h"
#include "selftest/scandialog.h"
#include "selftest/sitenames.h"
#include "selftest/startup.h"
#include "version.h"
#include "widgets/desktopidentity.h"
#include "widgets/linesettingsdialog.h"
#include "widgets/networkportdialog.h"
#include "widgets/programwindow.h"

#include <QApplication>
#include <QTimer>

using namespace telvora;

int main(int argc, char** argv)
{
    ignoreFileSizeSignal();
    if (const std::optional<int> status = answeredBeforeStart(argc, argv, selftest::parseCommandLine))
        return *status;
    widgets::preferPlainImageTransfer();
    QApplication app(argc, argv);
    int badLine = 0;
    const std::optional<StartOptions> options = readStartOptions(selftest::parseCommandLine, &badLine);
    if (!options)
        return badLine;
    QApplication::setApplicationName(selftest::kProgramName);
    QApplication::setApplicationVersion(QLatin1String(kVersion));
    QApplication::setApplicationDisplayName(QStringLiteral("Demo Selftest"));
    widgets::setDesktopIdentity(QStringLiteral(TELVORA_DESKTOP_ID));

    ProgramSettings settings(selftest::kProgramName);
    LineChoices lineChoices(settings, options->line);
    auto* form = new selftest::TMainForm(
        makeSerialPort([&lineChoices](const QString& port) { return lineChoices.forPort(port); }));
    selftest::Monitor& monitor = form->monitor();
    widgets::ProgramWindow window(form);
    window.attachTraffic(monitor.recorder(), QApplication::applicationDisplayName());

    if (const std::optional<int> status = startSessionLog(
            monitor.recorder(), *options, selftest::kProgramName,
            [&window](const QString& message) { window.linkStatusBar()->showProblem(message); }))
        return *status;
    selftest::applyStartChoices(monitor, settings.lastConnection(), *options);
    selftest::rememberChoices(monitor, settings);
    window.bindReconnectSetting(settings, [&monitor](bool on) { monitor.setAutoReconnect(on); });
    selftest::addScanBusCommand(
        window.portMenu(), monitor, [] { return makeSerialPort(); }, &window);
    widgets::addNetworkPortCommand(window.portMenu(), &window, [&monitor](const QString& name) {
        // Listed now; picked unless a port is open.
        monitor.ComboPortDropDown();
        if (monitor.form().ComboPort().enabled())
            monitor.selectPort(name, true);
    });
    selftest::SiteNames siteNames(*form, monitor);
    selftest::addSiteCommands(window, monitor, siteNames, [] { return makeSerialPort(); });
    widgets::addLineSettings(window, lineChoices, monitor.link(),
                             [&monitor] { return monitor.selectedPortName(); });
    DeviceWatcher watcher;
    QObject::connect(&watcher, &DeviceWatcher::changed, &monitor, &selftest::Monitor::devicesChanged);

    // A signal closes the window as its Close button does.
    StopSignals stopSignals(StopSignals::Second::EndsProcess);
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &window, [&window] { window.close(); });
    window.show();
    if (options->open) {
        QTimer::singleShot(0, &monitor, [&monitor] {
            selftest::MonitorForm& form = monitor.form();
            openAtStart(
                form.OpenPort().enabled(), [&monitor] { monitor.OpenPortClick(); }, selftest::kProgramName,
                form.ComboPort().itemIndex() >= 0, !form.ComboBaud().text().isEmpty(), true,
                [&monitor](const QString& text) { monitor.showStartProblem(text); });
        });
    }
    return endSessionLog(monitor.recorder(), selftest::kProgramName, QApplication::exec());
}
