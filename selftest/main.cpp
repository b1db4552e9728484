#include "desktopidentity.h"
#include "devicewatcher.h"
#include "filelimits.h"
#include "linesettingsdialog.h"
#include "mainform.h"
#include "networkportdialog.h"
#include "portfactory.h"
#include "programwindow.h"
#include "scandialog.h"
#include "sitenames.h"
#include "startup.h"
#include "version.h"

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
    onStopSignals(&window, [&window](int) { window.close(); });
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
