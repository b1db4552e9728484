// Renders the setup window after READ CONFIG against the simulated module to a PNG.
#include "port/systemserialport.h"
#include "setup/mainform.h"
#include "sim/module.h"
#include "sim/ptyserver.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so the default has to be set
    // before that. A platform chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("setup.png");
    QTextStream err(stderr);

    telvora::sim::Module module(telvora::sim::Mode::Setup);
    telvora::sim::Configuration config;
    config.idCode = 0x07;
    config.direction = {0x0F, 0x00, 0xF0, 0xFF, 0x3C};
    config.powerOnDefault = {0xFF, 0xA5, 0xFF, 0x00, 0xFF};
    module.setConfiguration(config);
    telvora::sim::PtyServer server(module);
    QString error;
    if (!server.start(&error)) {
        err << "simulator: " << error << Qt::endl;
        return 1;
    }

    telvora::setup::TMainForm form(std::make_unique<telvora::SystemSerialPort>());
    form.setMessageBox([&err](auto, const QString& text) { err << text << Qt::endl; });
    auto& model = form.model();
    // The simulator's end is the single port on offer, so index 0 below selects it whatever serial
    // ports the machine has.
    model.setPortDiscovery([&server](QStringList& list) { list = {server.slavePath()}; });
    form.show();
    model.ComboPortDropDown();
    model.ComboPortChange(0);
    model.OpenPortClick();
    model.ReadConfigClick();
    QApplication::processEvents();
    if (!form.grab().save(out)) {
        err << "cannot write " << out << Qt::endl;
        return 1;
    }
    // 0 means connected and saved, 1 that the simulator did not start or the image could not be
    // written, and 2 that the image was written although the status is not "Connect OK".
    return model.StatusConnect().text() == QLatin1String("Connect OK") ? 0 : 2;
}
