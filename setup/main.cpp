#include "devicewatcher.h"
#include "filemenu.h"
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
    // --help and --version need no display: answered before the application exists.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    if (const CommandLine early = setup::parseCommandLine(rawArguments); early.exitStatus == 0) {
        printMessage(early);
        return 0;
    }

    QApplication app(argc, argv);
    // Read again without the toolkit's own options (-platform ...).
    const CommandLine commandLine = setup::parseCommandLine(QApplication::arguments());
    if (commandLine.exitStatus) {
        printMessage(commandLine);
        return *commandLine.exitStatus;
    }
    QApplication::setApplicationName(setup::kProgramName);
    QApplication::setApplicationVersion(QLatin1String(kVersion));
    QApplication::setDesktopFileName(QStringLiteral("telvora-setup"));

    ProgramSettings settings(setup::kProgramName);
    auto* form = new setup::TMainForm(std::make_unique<SystemSerialPort>());
    setup::SetupModel& model = form->model();
    widgets::ProgramWindow window(form);
    setup::addFileMenu(window, model);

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
