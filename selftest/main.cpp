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
    QApplication::setApplicationName(selftest::kProgramName);
    QApplication::setApplicationVersion(QLatin1String(kVersion));
    QApplication::setApplicationDisplayName(QStringLiteral("Demo Selftest"));
    QApplication::setDesktopFileName(QStringLiteral("telvora-selftest"));

    const CommandLine commandLine = selftest::parseCommandLine(QApplication::arguments());
    if (commandLine.exitStatus) {
        printMessage(commandLine);
        return *commandLine.exitStatus;
    }

    ProgramSettings settings(selftest::kProgramName);
    auto* form = new selftest::TMainForm(std::make_unique<SystemSerialPort>());
    selftest::Monitor& monitor = form->monitor();
    widgets::ProgramWindow window(form);

    selftest::applyStartChoices(monitor, settings.lastConnection(), commandLine.options);
    selftest::rememberChoices(monitor, settings);
    window.bindReconnectSetting(settings, [&monitor](bool on) { monitor.setAutoReconnect(on); });
    DeviceWatcher watcher;
    QObject::connect(&watcher, &DeviceWatcher::changed, &monitor, &selftest::Monitor::devicesChanged);

    window.show();
    if (commandLine.options.open) {
        QTimer::singleShot(0, &monitor, [&monitor] {
            if (monitor.form().OpenPort().enabled())
                monitor.OpenPortClick();
        });
    }
    return QApplication::exec();
}
