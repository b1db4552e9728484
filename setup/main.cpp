/*
 * Starts the setup program: settles the command line, builds the form and its window, starts the
 * session log and runs the event loop. The model inside the form is the common centre, to which
 * the start choices, the remembered settings, the device watcher and the optional opening of the
 * port are all attached. Several steps can end the program early with their own exit status.
 */
#include "files/filelimits.h"
#include "port/devicewatcher.h"
#include "port/portfactory.h"
#include "port/stopsignals.h"
#include "setup/mainform.h"
#include "setup/programmenus.h"
#include "setup/startup.h"
#include "version.h"
#include "widgets/desktopidentity.h"
#include "widgets/programwindow.h"

#include <QApplication>
#include <QTimer>

using namespace telvora;

int main(int argc, char** argv)
{
    ignoreFileSizeSignal();
    // Comes before QApplication is constructed, so a command line answered here needs no display.
    if (const std::optional<int> status =
            answeredBeforeStart(argc, argv, setup::parseCommandLine, setup::kProgramName))
        return *status;
    QApplication app(argc, argv);
    int badLine = 0;
    // Installs the language first: every text after it is made in that language.
    const std::optional<StartOptions> options =
        readStartOptions(setup::parseCommandLine, setup::kProgramName, &badLine);
    if (!options)
        return badLine;
    QApplication::setApplicationName(setup::kProgramName);
    QApplication::setApplicationVersion(QLatin1String(kVersion));
    widgets::setDesktopIdentity(QStringLiteral(TELVORA_DESKTOP_ID));

    ProgramSettings settings(setup::kProgramName);
    LineChoices lineChoices(settings, options->line);
    // The port factory's callback holds lineChoices by reference, so lineChoices must outlive the
    // form's serial port.
    auto* form = new setup::TMainForm(
        makeSerialPort([&lineChoices](const QString& port) { return lineChoices.forPort(port); }));
    setup::SetupModel& model = form->model();
    widgets::ProgramWindow window(form);
    setup::addProgramCommands(window, *form, settings, lineChoices);

    if (const std::optional<int> status = startSessionLog(
            model.recorder(), *options, setup::kProgramName,
            [&window](const QString& message) { window.linkStatusBar()->showProblem(message); }))
        return *status;
    setup::applyStartChoices(model, settings.lastConnection(), *options);
    setup::rememberChoices(model, settings);
    DeviceWatcher watcher;
    QObject::connect(&watcher, &DeviceWatcher::changed, &model, &setup::SetupModel::devicesChanged);

    // A signal closes the window as its Close button does.
    StopSignals stopSignals(StopSignals::Second::EndsProcess);
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &window, [&window] { window.close(); });
    window.show();
    if (options->open) {
        // The zero timer fires only once exec() below is running, so opening the port does not
        // hold up the start of the event loop.
        QTimer::singleShot(0, &model, [&model] {
            openAtStart(
                model.OpenPort().enabled(), [&model] { model.OpenPortClick(); }, setup::kProgramName,
                model.ComboPort().itemIndex() >= 0, true, false,
                [&model](const QString& text) { model.reportStartProblem(text); });
        });
    }
    // The argument is evaluated first: the log is ended after the event loop has returned, with
    // the loop's exit status.
    return endSessionLog(model.recorder(), setup::kProgramName, QApplication::exec());
}
