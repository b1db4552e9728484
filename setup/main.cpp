#include "devicewatcher.h"
#include "mainform.h"
#include "programwindow.h"
#include "startup.h"
#include "systemserialport.h"
#include "version.h"

#include <QApplication>
#include <QTimer>

using namespace telvora;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(setup::kProgramName);
    QApplication::setApplicationVersion(QLatin1String(kVersion));
    QApplication::setDesktopFileName(QStringLiteral("telvora-setup"));

    const CommandLine commandLine = setup::parseCommandLine(QApplication::arguments());
    if (commandLine.exitStatus) {
        printMessage(commandLine);
        return *commandLine.exitStatus;
    }

    ProgramSettings settings(setup::kProgramName);
    auto* form = new setup::TMainForm(std::make_unique<SystemSerialPort>());
    setup::SetupModel& model = form->model();
    widgets::ProgramWindow window(form);

    setup::applyStartChoices(model, settings.lastConnection(), commandLine.options);
    setup::rememberChoices(model, settings);
    window.bindReconnectSetting(settings, [&model](bool on) { model.setAutoReconnect(on); });
    DeviceWatcher watcher;
    QObject::connect(&watcher, &DeviceWatcher::changed, &model, &setup::SetupModel::devicesChanged);

    window.show();
    if (commandLine.options.open) {
        QTimer::singleShot(0, &model, [&model] {
            if (model.OpenPort().enabled())
                model.OpenPortClick();
        });
    }
    return QApplication::exec();
}
