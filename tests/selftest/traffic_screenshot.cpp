// Renders the traffic window beside the monitor, polling the simulated module, to PNGs:
// traffic_screenshot doc/screenshots/traffic.png [window.png]
#include "port/systemserialport.h"
#include "selftest/mainform.h"
#include "sim/module.h"
#include "sim/ptyserver.h"
#include "widgets/programwindow.h"
#include "widgets/trafficwindow.h"
#include "widgets/windowparts.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <cstdio>

using namespace telvora;
using namespace telvora::selftest;

int main(int argc, char** argv)
{
    // Has to happen before QApplication picks its platform plugin. A value already in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The second path is optional; without it just the traffic window is saved.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <traffic.png> [<window.png>]\n", argv[0]);
        return 2;
    }

    sim::Module module;
    for (int line : {21, 23, 26})
        module.setInputLevel(line, false);
    sim::PtyServer server(module);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return 1;
    }

    auto* form = new TMainForm(std::make_unique<SystemSerialPort>());
    Monitor& monitor = form->monitor();
    QStringList errors;
    // Collected instead of shown, so an error cannot block the unattended run.
    monitor.setErrorBox([&](const QString& text) { errors << text; });
    monitor.setPortDiscovery([&](QStringList& list) { list = QStringList{server.slavePath()}; });
    widgets::ProgramWindow window(form);
    // Attached before the port opens, so the traffic window works on the recorder that the monitor
    // fills from the first frame on.
    window.attachTraffic(monitor.recorder(), QStringLiteral("Demo Selftest"));
    window.show();
    // Opening the popup makes the form ask for the ports; before that, entry 0 may not exist.
    form->portCombo().showPopup();
    form->portCombo().hidePopup();
    form->portCombo().setCurrentIndex(0);
    // Entry 3 is 9600.
    form->findChild<QComboBox*>(QStringLiteral("ComboBaud"))->setCurrentIndex(3);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("OpenPort")), Qt::LeftButton);
    // Comes before trafficWindow() is used below.
    window.showTraffic();
    // These clicks put output commands among the polls in the recorded traffic.
    for (const char* out : {"out02", "out05"})
        QTest::mouseClick(form->findChild<QPushButton*>(QLatin1String(out)), Qt::LeftButton);
    // Runs the event loop for 3 s, so that polling fills the table.
    QTest::qWait(3000);
    // Errors can arrive at any time up to here, so they are checked once, before either picture is
    // written.
    if (!errors.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(errors.join('\n')));
        return 1;
    }
    widgets::TrafficWindow* traffic = window.trafficWindow();
    if (!traffic->grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    // The && keeps argv[2] untouched when no second path was given.
    if (argc > 2 && !window.grab().save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    window.close();
    return 0;
}
