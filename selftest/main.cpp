#include "devicewatcher.h"
#include "mainform.h"
#include "programwindow.h"
#include "scandialog.h"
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
    if (const CommandLine early = selftest::parseCommandLine(rawArguments); early.exitStatus == 0) {
        printMessage(early);
        return 0;
    }

    QApplication app(argc, argv);
    // Read again without the toolkit's own options (-platform ...).
    const CommandLine commandLine = selftest::parseCommandLine(QApplication::arguments());
    if (commandLine.exitStatus) {
        printMessage(commandLine);
        return *commandLine.exitStatus;
    }
    QApplication::setApplicationName(selftest::kProgramName);
    QApplication::setApplicationVersion(QLatin1String(kVersion));
    QApplication::setApplicationDisplayName(QStringLiteral("Demo Selftest"));
    QApplication::setDesktopFileName(QStringLiteral("telvora-selftest"));


    ProgramSettings settings(selftest::kProgramName);
    auto* form = new selftest::TMainForm(std::make_unique<SystemSerialPort>());
    selftest::Monitor& monitor = form->monitor();
    widgets::ProgramWindow window(form);

    selftest::applyStartChoices(monitor, settings.lastConnection(), commandLine.options);
    selftest::rememberChoices(monitor, settings);
    window.bindReconnectSetting(settings, [&monitor](bool on) { monitor.setAutoReconnect(on); });
    selftest::addScanBusCommand(window.portMenu(), monitor, [] { return std::make_unique<SystemSerialPort>(); },
                                &window);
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
