#include "files/filelimits.h"
#include "port/devicewatcher.h"
#include "port/portfactory.h"
#include "port/stopsignals.h"
#include "setup/filemenu.h"
#include "setup/mainform.h"
#include "setup/startup.h"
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
    if (const std::optional<int> status = answeredBeforeStart(argc, argv, setup::parseCommandLine))
        return *status;
    QApplication app(argc, argv);
    int badLine = 0;
    const std::optional<StartOptions> options = readStartOptions(setup::parseCommandLine, &badLine);
    if (!options)
        return badLine;
    QApplication::setApplicationName(setup::kProgramName);
    QApplication::setApplicationVersion(QLatin1String(kVersion));
    widgets::setDesktopIdentity(QStringLiteral(TELVORA_DESKTOP_ID));

    ProgramSettings settings(setup::kProgramName);
    LineChoices lineChoices(settings, options->line);
    auto* form = new setup::TMainForm(
        makeSerialPort([&lineChoices](const QString& port) { return lineChoices.forPort(port); }));
    setup::SetupModel& model = form->model();
    widgets::ProgramWindow window(form);
    setup::addFileMenu(window, model);
    window.attachTraffic(model.recorder(), QStringLiteral("Setup Configuration"));

    if (const std::optional<int> status = startSessionLog(
            model.recorder(), *options, setup::kProgramName,
            [&window](const QString& message) { window.linkStatusBar()->showProblem(message); }))
        return *status;
    setup::applyStartChoices(model, settings.lastConnection(), *options);
    setup::rememberChoices(model, settings);
    window.bindReconnectSetting(settings, [&model](bool on) { model.setAutoReconnect(on); });
    widgets::addNetworkPortCommand(window.portMenu(), &window, [&model](const QString& name) {
        model.ComboPortDropDown();
        if (model.ComboPort().enabled())
            model.selectPort(name, true);
    });
    widgets::addLineSettings(window, lineChoices, model.link(),
                             [&model] { return model.selectedPortName(); });
    DeviceWatcher watcher;
    QObject::connect(&watcher, &DeviceWatcher::changed, &model, &setup::SetupModel::devicesChanged);

    // A signal closes the window as its Close button does.
    StopSignals stopSignals(StopSignals::Second::EndsProcess);
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &window, [&window] { window.close(); });
    window.show();
    if (options->open) {
        QTimer::singleShot(0, &model, [&model] {
            openAtStart(
                model.OpenPort().enabled(), [&model] { model.OpenPortClick(); }, setup::kProgramName,
                model.ComboPort().itemIndex() >= 0, true, false,
                [&model](const QString& text) { model.reportStartProblem(text); });
        });
    }
    return endSessionLog(model.recorder(), setup::kProgramName, QApplication::exec());
}
