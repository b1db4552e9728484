/*
 * Starts the monitor program: it reads the command line, builds the form and its window, connects
 * the helpers around them and runs the event loop. The order matters, since options that need no
 * window are answered first, and settings and line choices exist before the form whose port
 * factory uses them. The loop's exit code passes through the session log's end to become the
 * program's status.
 */
#include "files/filelimits.h"
#include "port/devicewatcher.h"
#include "port/portfactory.h"
#include "port/stopsignals.h"
#include "selftest/mainform.h"
#include "selftest/programmenus.h"
#include "selftest/sitenames.h"
#include "selftest/startup.h"
#include "version.h"
#include "widgets/desktopidentity.h"
#include "widgets/programwindow.h"

#include <QApplication>
#include <QTimer>

using namespace telvora;

int main(int argc, char** argv)
{
    ignoreFileSizeSignal();
    // A command line answered here ends the program with that status before a QApplication is
    // made.
    if (const std::optional<int> status =
            answeredBeforeStart(argc, argv, selftest::parseCommandLine, selftest::kProgramName))
        return *status;
    widgets::preferPlainImageTransfer();
    QApplication app(argc, argv);
    int badLine = 0;
    // Installs the language first: every text after it is made in that language.
    const std::optional<StartOptions> options =
        readStartOptions(selftest::parseCommandLine, selftest::kProgramName, &badLine);
    // Without options there is nothing to start, and badLine, handed to the reader above, is the
    // exit status.
    if (!options)
        return badLine;
    QApplication::setApplicationName(selftest::kProgramName);
    QApplication::setApplicationVersion(QLatin1String(kVersion));
    QApplication::setApplicationDisplayName(QStringLiteral("Demo Selftest"));
    widgets::setDesktopIdentity(QStringLiteral(TELVORA_DESKTOP_ID));

    ProgramSettings settings(selftest::kProgramName);
    LineChoices lineChoices(settings, options->line);
    // The factory holds lineChoices by reference, so lineChoices has to outlive each use of the
    // port.
    auto* form = new selftest::TMainForm(
        makeSerialPort([&lineChoices](const QString& port) { return lineChoices.forPort(port); }));
    selftest::Monitor& monitor = form->monitor();
    widgets::ProgramWindow window(form);
    selftest::SiteNames siteNames(*form, monitor);
    selftest::addProgramCommands(window, *form, settings, lineChoices, siteNames,
                                 [] { return makeSerialPort(); });

    if (const std::optional<int> status = startSessionLog(
            monitor.recorder(), *options, selftest::kProgramName,
            [&window](const QString& message) { window.linkStatusBar()->showProblem(message); }))
        return *status;
    selftest::applyStartChoices(monitor, settings.lastConnection(), *options);
    selftest::rememberChoices(monitor, settings);
    // Locals are destroyed in reverse order, so the watcher and the stop signals go before the
    // window they act on.
    DeviceWatcher watcher;
    QObject::connect(&watcher, &DeviceWatcher::changed, &monitor, &selftest::Monitor::devicesChanged);

    // A signal closes the window as its Close button does.
    StopSignals stopSignals(StopSignals::Second::EndsProcess);
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &window, [&window] { window.close(); });
    window.show();
    if (options->open) {
        // The zero timer runs the opening from the event loop, after show(). The control states
        // are read at that moment, and the timer is dropped if the monitor is gone by then.
        QTimer::singleShot(0, &monitor, [&monitor] {
            selftest::MonitorForm& form = monitor.form();
            openAtStart(
                form.OpenPort().enabled(), [&monitor] { monitor.OpenPortClick(); }, selftest::kProgramName,
                form.ComboPort().itemIndex() >= 0, !form.ComboBaud().text().isEmpty(), true,
                [&monitor](const QString& text) { monitor.showStartProblem(text); });
        });
    }
    // exec() is an argument, so the whole event loop has ended before endSessionLog is entered.
    return endSessionLog(monitor.recorder(), selftest::kProgramName, QApplication::exec());
}
