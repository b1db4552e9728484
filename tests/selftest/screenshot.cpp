// Renders the monitor window, connected to the simulated module with some inputs and
// outputs lit, to a PNG: selftest_screenshot doc/screenshots/selftest.png
#include "port/systemserialport.h"
#include "selftest/mainform.h"
#include "sim/module.h"
#include "sim/ptyserver.h"
#include "widgets/ledshape.h"
#include "widgets/windowparts.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <cstdio>

using namespace telvora;
using namespace telvora::selftest;
using telvora::widgets::LedShape;

int main(int argc, char** argv)
{
    // Set before QApplication is built, which picks the platform plugin. A value from the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.png>\n", argv[0]);
        return 2;
    }

    sim::Module module;
    // Pulled low before the server starts, so the first poll already reads these levels.
    for (int line : {21, 23, 26, 27, 33, 36, 40})
        module.setInputLevel(line, false);
    sim::PtyServer server(module);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return 1;
    }

    TMainForm form(std::make_unique<SystemSerialPort>());
    QStringList errors;
    // Messages are collected instead of shown, so a failure cannot stop the run at a box nobody
    // closes. They are checked after the polling.
    form.monitor().setErrorBox([&](const QString& text) { errors << text; });
    form.monitor().setPortDiscovery([&](QStringList& list) { list = QStringList{server.slavePath()}; });
    form.show();
    // Opening the popup makes the form ask for the ports, so entry 0 exists from here on. It is
    // closed again to keep it out of the picture.
    form.portCombo().showPopup();
    form.portCombo().hidePopup();
    form.portCombo().setCurrentIndex(0);
    // Entry 3 is 9600.
    form.findChild<QComboBox*>(QStringLiteral("ComboBaud"))->setCurrentIndex(3);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("OpenPort")), Qt::LeftButton);
    for (const char* out : {"out02", "out05", "out06", "out11", "out18"})
        QTest::mouseClick(form.findChild<QPushButton*>(QLatin1String(out)), Qt::LeftButton);

    // Let a few polls show the inputs, then catch the moment a heartbeat LED is lit.
    QTest::qWait(1200);
    // Checks about every 5 ms, and qWait() keeps the event loop running so the LEDs can change.
    // After 2 s without a lit one the picture is taken anyway.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2000) {
        bool lime = false;
        for (int n = 1; n <= kHeartbeatCount; ++n)
            lime |= form.findChild<LedShape*>(heartbeatName(n))->colour() == LedColour::Lime;
        if (lime)
            break;
        QTest::qWait(5);
    }
    // Checked before the grab, so a failed open or poll ends with status 1 and leaves no
    // misleading picture.
    if (!errors.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(errors.join('\n')));
        return 1;
    }
    if (!form.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    // Closed while the server is still alive; `form` is also destroyed before `server`.
    form.close();
    return 0;
}
